// The form window's state, its values and the entry points that open it.
#include "forms/HDForm6.h"

#include <algorithm>
#include <vector>

#include "commands/HDSettings.h"
#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "engine/NPScan.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// Moves values between a record buffer and the view model of a form's controls, and opens the form
// window for paging through a table, appending to it or editing one record. An entry point
// attaches table and buffer to a FormSession, loads the form definition, builds the layout, fills
// the views and then gives the session to FormWindowHook. RecordReader fills a view from the
// buffer and RecordWriter puts it back, both through the session they refer to. The pending error
// stack is shared with callers, so code that drops errors takes a snapshot first and restores it.
// The breadcrumb list is shared by nested forms, so a successful push needs its pop before the
// entry point returns.
int32_t DefineFormSymbols() {
  for (const char *name : {"LBPARAM", "IMPARAM"})
    if (int32_t r = DefineSymbol(nullptr, name, "I", 0, kOwnerFormRuntime)) return r;
  return 0;
}

namespace {

// Serves three purposes: the TextColour value that marks a field holding its own colour, the mask
// for 24 colour bits, and the operand that gives the complementary font colour.
constexpr int32_t kWhite = 0xFFFFFF;

bool NoPicture(FormSession &, int, const std::string &, std::string &) { return false; }

// A result of -1 means that no button has answered yet; 0 is the answer for closing without a
// save. A result already set is left alone.
void HeadlessWindow(FormSession &s) {
  // A user who closes the window at once.
  if (s.result == -1) s.result = 0;
}

std::vector<std::string> &Breadcrumbs() {
  static std::vector<std::string> list;
  return list;
}

// Falls back to the digits of the number, so an error text can be built even for a field number
// outside the table.
std::string FieldNameOf(const WorkArea *area, int field) {
  return field >= 1 && field <= area->fieldCount ? FieldNameByNumber(area, field) : std::to_string(field);
}

}  // namespace

std::vector<ErrorEntry> PendingErrors() { return PendingErrorEntries(); }

// The last two digits of an id are its class: 31080405 leaves 5 and is dropped, while 31080300
// leaves 0 and is shown. EditRecordWithForm pushes that first id when its window closes without a
// save.
int ShowErrorsAfterRecordWindow(void *owner) {
  std::vector<ErrorEntry> kept;
  for (const ErrorEntry &e : PendingErrors())
    if (e.id % 100 != 5) kept.push_back(e);
  RestoreErrors(kept);
  return ShowError(owner, true, false);
}

// Each entry as it was pushed: pushed again, it would take the last I/O result of now.
void RestoreErrors(const std::vector<ErrorEntry> &list) { SetPendingErrorEntries(list); }

void (*FormWindowHook)(FormSession &session) = HeadlessWindow;
bool (*FormPictureHook)(FormSession &session, int imageObject, const std::string &fileName,
                        std::string &info) = NoPicture;

// ---------------------------------------------------------------- breadcrumb

bool PushBreadcrumb(const std::string &aliasAnsi) {
  auto &list = Breadcrumbs();
  // A refused push must not be popped later, or the entry of an outer form would go; PushAlias
  // keeps this answer for PopAlias.
  if (static_cast<int>(list.size()) >= kBreadcrumbMax) return false;
  std::string oem = TranslatedCopy(aliasAnsi, kAnsiToOem);
  // The limit of 40 applies to the translated OEM text, which is the form the list holds.
  if (oem.size() > 40) oem.resize(40);
  list.push_back(oem);
  return true;
}

void PopBreadcrumb() {
  if (!Breadcrumbs().empty()) Breadcrumbs().pop_back();
}

// Entries run from the outermost form to the innermost: Orders opened first and Customers from
// within it read as "Orders > Customers".
std::string BreadcrumbText() {
  std::string t;
  for (const auto &e : Breadcrumbs()) {
    if (!t.empty()) t += " > ";
    t += TranslatedCopy(e, kOemToAnsi);
  }
  return t;
}

int BreadcrumbDepth() { return static_cast<int>(Breadcrumbs().size()); }

// ---------------------------------------------------------------- record <-> view

namespace {

// The picture of a graph field, and its description in the symbol "ImageInfo". A failed
// assignment takes back only its own errors.
void ShowGraphPicture(FormSession &s, const FormObject &o, const std::string &fileText) {
  std::string info;
  std::string file = TrimmedCopy(fileText);
  // The image belonging to a graph field is the object two above its LinkedObject. When the hook
  // shows nothing, ImageInfo keeps its former value.
  if (!FormPictureHook(s, o.LinkedObject + 2, file, info)) return;
  // Taken after the hook has run, so errors the hook pushed are part of the snapshot and survive
  // the restore.
  const std::vector<ErrorEntry> before = PendingErrors();
  std::string quoted = info;
  // The description is assigned as a quoted expression, so a quote inside it would end the literal
  // early.
  quoted.erase(std::remove(quoted.begin(), quoted.end(), '"'), quoted.end());
  if (AssignSymbol(s.area, s.buffer, false, "\"" + quoted + "\"", "ImageInfo") != 0) RestoreErrors(before);
}

// Fills one object's view from the record; each case one small step.
struct RecordReader {
  FormSession &s;

  // The caller passes the id to report, which tells the kinds of object apart; the error of the
  // read itself goes along as the inner one.
  int32_t FieldText(const FormObject &o, std::string &text, int32_t failId) {
    text.clear();
    if (int32_t e = GetFieldText(s.area, s.buffer, o.FieldNo, text, 255)) return PushErr(failId, e, FieldNameOf(s.area, o.FieldNo));
    return 0;
  }

  int32_t Edit(int n, FormObject &o, FormControlView &v) {
    std::string t;
    if (int32_t e = FieldText(o, t, 31030500)) return e;
    // FontNo 0 marks text stored in the OEM character set. Text with another font number is shown
    // byte for byte, and RecordWriter::Edit makes the same distinction on the way back.
    if (o.FontNo == 0) TranslateStr(t, kOemToAnsi);
    v.invalid = false;
    v.keepStored = false;
    if (o.ObjType == fotDateField) {
      // The conversion works in place, so the original is kept for the message and for display
      // when it fails.
      std::string raw = t;
      if (DbfDateToText(t) != 0) {
        // The stored text stays visible and untouched; the other controls still fill.
        PushErr(31031100, 0, raw);
        t = raw;
        v.invalid = true;
        v.keepStored = true;
      }
    }
    // Removes leading blanks only: "   12" becomes "12", and a field of nothing but blanks becomes
    // empty.
    if (o.ObjType == fotNumField) t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
    v.text = t;
    // RecordWriter::Edit falls back to this text when a typed number or date turns out to be
    // invalid.
    v.entryText = t;
    if (s.mode.displayOnly) v.enabled = false;
    v.fontName.clear();
    // A FontNo above 32 names a field that holds the font's index: 35 reads field 3. An index that
    // is no number or lies outside 0 to 16 leaves the name empty, and the layout's font applies.
    if (o.FontNo > 32) {
      std::string f;
      if (int32_t e = GetFieldText(s.area, s.buffer, o.FontNo - 32, f, 255)) return PushErr(31030600, e, FieldNameOf(s.area, o.FontNo - 32));
      int32_t k = 0;
      if (ParseInt(TrimmedCopy(f), k) == 0 && k >= 0 && k <= 16) v.fontName = FormFonts[static_cast<size_t>(k)];
    }
    v.colourSet = false;
    // White as text colour means that the field's own text is a hexadecimal colour, used as the
    // background. The font gets the complement: 0000FF is paired with FFFF00. Unreadable text
    // counts as white.
    if (o.TextColour == kWhite) {
      std::string h;
      if (int32_t e = GetFieldText(s.area, s.buffer, o.FieldNo, h, 255)) return PushErr(31030700, e, FieldNameOf(s.area, o.FieldNo));
      int32_t c = kWhite;
      // ParseHex answers true on success, whereas ParseInt and ParseReal answer 0.
      if (!ParseHex(TrimmedCopy(h), c)) c = kWhite;
      v.colourSet = true;
      v.colour = c & kWhite;
      v.fontColour = kWhite ^ v.colour;
    }
    if (o.ObjType == fotGraphField) ShowGraphPicture(s, o, t);
    (void)n;
    return 0;
  }


  int32_t Memo(const FormObject &o, FormControlView &v) {
    std::string t;
    if (int32_t e = FieldText(o, t, 31031000)) return e;
    t = TrimmedCopy(t);
    // Bold tells the user that a memo exists; an empty field or "0" means there is none.
    v.bold = !t.empty() && t != "0";
    v.enabled = v.bold || !s.mode.displayOnly;
    return 0;
  }

  // The record number goes into RunValue of the form object and only its display text into the
  // view. RecordWriter stores RunValue, so the two must stay in step. Text that is no number
  // counts as 0, no link.
  int32_t Reference(FormObject &o, FormControlView &v) {
    std::string t;
    if (int32_t e = FieldText(o, t, 31030900)) return e;
    int32_t rec = 0;
    if (ParseInt(TrimmedCopy(t), rec) != 0) rec = 0;
    o.RunValue = rec;
    v.text = Display(o, rec);
    v.entryText = v.text;
    v.readOnly = o.ReadOnly || s.mode.displayOnly;
    return 0;
  }

  // The SHOW expression of the field for the record, else the record number.
  std::string Display(const FormObject &o, int32_t rec) {
    const std::string number = rec ? std::to_string(rec) : "";
    if (rec == 0 || o.FieldNo < 1 || o.FieldNo > s.area->fieldCount) return number;
    NExType *e = s.area->Field(o.FieldNo).showExpr ? PrjExpression(s.area->Field(o.FieldNo).showExpr) : nullptr;
    if (!e) return number;
    // The expression is bound to this session's table and buffer before each evaluation, so it
    // reads the record being edited.
    SetExprRecord(*e, s.area, s.buffer);
    std::string t;
    // A failing expression is reported at once and replaced by the record number; no error is
    // returned, so the remaining controls still fill.
    if (int32_t err = EvaluateExprText(*e, t, 255)) {
      PushErr(31040100, err, FieldNameOf(s.area, o.FieldNo));
      ShowError(s.owner, true, false);
      return number;
    }
    if (o.FontNo == 0) TranslateStr(t, kOemToAnsi);
    TrimStrRight(t);
    return t;
  }

  int32_t Logical(const FormObject &o, FormControlView &v) {
    v.checked = 0;
    std::string t;
    if (int32_t e = FieldText(o, t, 31030800)) return e;
    t = TrimmedCopy(t);
    if (t == "1" || t == "T" || t == "t") v.checked = 1;
    if (s.mode.displayOnly) v.enabled = false;
    return 0;
  }

  // Returns no error because each failure ends in a usable view: a failed read counts as entry 0,
  // while text that is no number counts as out of range.
  void Combo(const FormObject &o, const FormControlSpec &spec, FormControlView &v) {
    std::string t;
    v.keepStored = false;
    if (GetFieldText(s.area, s.buffer, o.FieldNo, t, 255) != 0) t = "0";
    int32_t k = -1;
    if (ParseInt(TrimmedCopy(t), k) != 0) k = -1;
    // With three items the values 0 to 2 are accepted; 3 or -1 goes on to the message below.
    if (k >= 0 && k < static_cast<int32_t>(spec.items.size())) {
      v.itemIndex = k;
      return;
    }
    // Out of range: shown disabled, and the stored value stays on save.
    ShowMsgBox(MsgText(423), MsgText(348) + " " + FieldNameOf(s.area, o.FieldNo), kMbOk, 0);
    v.itemIndex = -1;
    v.enabled = false;
    // Without this flag RecordWriter::Object would store the index -1 over the original value.
    v.keepStored = true;
  }

  int32_t Object(int n) {
    FormObject &o = s.form->Obj(n);
    const FormControlSpec *spec = s.layout.Spec(n);
    if (!spec) return 0;
    if (o.ObjType >= kFormObjectTypeCount) return PushErr(31030401, 0, "Object " + std::to_string(n));
    FormControlView &v = s.view[static_cast<size_t>(n)];
    // Reset from the layout for each record before the type's own step runs, so a combo box
    // disabled by one record's bad value is usable again on the next.
    v.enabled = spec->enabled;
    v.readOnly = spec->readOnly;
    switch (o.ObjType) {
      case fotCharField: case fotNumField: case fotGraphField: case fotDateField: return Edit(n, o, v);
      case fotMemoField: return Memo(o, v);
      case fotPointField: return Reference(o, v);
      case fotLogField: return Logical(o, v);
      case fotComboBox: Combo(o, *spec, v); return 0;
      default: return 0;
    }
  }
};

// Writes one object's view into the record.
struct RecordWriter {
  FormSession &s;
  bool showPicture = false;

  int32_t failed = 0;  // the first value that could not be stored

  // A failure is pushed and the first id remembered, but the caller goes on, so one bad value does
  // not keep the other controls from being written.
  void Put(const FormObject &o, const std::string &text, int32_t failId) {
    if (int32_t e = PutFieldText(s.area, s.buffer, o.FieldNo, text, 255)) {
      PushErr(failId, e, FieldNameOf(s.area, o.FieldNo));
      if (!failed) failed = failId;
    }
  }

  // A greyed check box stores "not known" (a blank), which the field text routine would
  // turn into true.
  void Unknown(const FormObject &o) {
    // This path writes into the buffer directly instead of through PutFieldText, so it has to
    // check the field number itself.
    if (o.FieldNo < 1 || o.FieldNo > s.area->fieldCount) {
      PushErr(31150200, 0, std::to_string(o.FieldNo));
      if (!failed) failed = 31150200;
      return;
    }
    const FieldDesc &f = s.area->Field(o.FieldNo);
    // Field offsets count from 1: a field at offset 5 starts at buffer index 4.
    std::fill_n(s.buffer + f.offset - 1, f.length, static_cast<uint8_t>(' '));
  }

  void Edit(const FormObject &o, FormControlView &v) {
    if (v.keepStored) return;
    std::string t = v.text;
    if (o.ObjType == fotDateField) {
      // An invalid date gives way to the text the control had on entry. An emptied control is
      // accepted and clears the date, as does a text that still cannot be converted.
      if (!TrimmedCopy(t).empty() && !IsValidDateText(t)) t = v.entryText;
      if (TextToDbfDate(t) != 0) t.clear();
    } else if (o.ObjType == fotNumField) {
      // A comma is taken as the decimal sign: "3,5" becomes 3.5. "1,234.5" turns into "1.234.5",
      // which does not parse, so the entry text is used, and 0 if that fails as well.
      std::replace(t.begin(), t.end(), ',', '.');
      double x = 0;
      std::string trimmed = TrimmedCopy(t);
      if (!trimmed.empty()) {
        if (ParseReal(trimmed, x) != 0) {
          t = v.entryText;
          std::replace(t.begin(), t.end(), ',', '.');
          if (ParseReal(TrimmedCopy(t), x) != 0) x = 0;
        }
        // A field number outside the table skips the formatting and is left for Put to report.
        if (o.FieldNo >= 1 && o.FieldNo <= s.area->fieldCount) {
          const FieldDesc &f = s.area->Field(o.FieldNo);
          // The file always takes the point, whatever the decimal setting shows.
          t = RealStr(x, f.length, f.decimals, false);
        }
      }
    }
    // Translation comes last, after the date and number steps have worked on the displayed text.
    if (o.FontNo == 0) TranslateStr(t, kAnsiToOem);
    Put(o, t, 31150100);
    // Passes the view's text, because t may already be in the OEM character set.
    if (showPicture && o.ObjType == fotGraphField) ShowGraphPicture(s, o, v.text);
  }

  void Object(int n) {
    FormObject &o = s.form->Obj(n);
    if (!s.layout.Spec(n)) return;
    FormControlView &v = s.view[static_cast<size_t>(n)];
    switch (o.ObjType) {
      case fotCharField: case fotNumField: case fotGraphField: case fotDateField: Edit(o, v); break;
      // The view shows the text of a SHOW expression, so the record number has to come from
      // RunValue.
      case fotPointField: Put(o, std::to_string(o.RunValue), 31150300); break;
      case fotLogField:
        if (v.checked == 2) Unknown(o);
        else Put(o, v.checked ? "1" : "0", 31150200);
        break;
      case fotComboBox:
        if (!v.keepStored) Put(o, std::to_string(v.itemIndex), 31150400);
        break;
      // Memo fields end here too: their control is no text editor, and the stored reference stays
      // as it is.
      default: break;
    }
  }
};

}  // namespace

int32_t FormSession::RecordToControls() {
  if (!area) return PushErr(31030101);
  if (area->fileName.empty()) return PushErr(31030201);
  if (!form) return PushErr(31030301);
  // While ready is off, EnterObject applies no replace rules, so filling the views is not mistaken
  // for work by the user. It is switched on again even when a control failed.
  ready = false;
  RecordReader r{*this};
  int32_t res = 0;
  // Stops at the first failure; controls later in the layout then keep the view of the record
  // before.
  for (const auto &spec : layout.controls)
    if ((res = r.Object(spec.object)) != 0) break;
  ready = true;
  return res;
}

void FormSession::ShowComputedField(int object) {
  if (!form || !area || !buffer || object < 1 || object > kFormSlots || !layout.Spec(object)) return;
  if (form->Obj(object).ObjType != fotPointField) return;
  // Restores the earlier state instead of setting true, since the call may come while the session
  // is not ready.
  const bool keep = ready;
  ready = false;
  RecordReader r{*this};
  r.Object(object);
  ready = keep;
}

int32_t FormSession::ControlsToRecord(int object, bool showPicture) {
  // Nothing is written in design mode or while a program runs, and the answer is 0, the same as
  // after a good write.
  if (mode.design || programRunning || !form || !area || !buffer) return 0;
  RecordWriter w{*this, showPicture};
  // An object number outside 1 to kFormSlots, such as 0, means every control of the layout.
  if (object > 0 && object <= kFormSlots) {
    w.Object(object);
  } else {
    for (const auto &spec : layout.controls) w.Object(spec.object);
  }
  // Shows whatever is pending, including errors pushed before this write; the return value covers
  // this write alone.
  if (ErrorPending()) ShowError(owner, true, false);
  return w.failed;
}

void FormSession::TypedToRecord() {
  if (mode.design || programRunning || !form || !area || !buffer) return;
  // Only this write's own errors are dropped.
  const std::vector<ErrorEntry> before = PendingErrors();
  RecordWriter w{*this, false};
  for (const auto &spec : layout.controls) w.Object(spec.object);
  if (w.failed) RestoreErrors(before);
}

// Keeps the pointers without copying the record, so the buffer must outlive every use of the
// session. The entry points here declare theirs before the FormSession.
void FormSession::Attach(WorkArea *workArea, uint8_t *recordBuffer, void *ownerWindow, int x, int y) {
  area = workArea;
  buffer = recordBuffer;
  owner = ownerWindow;
  left = x;
  top = y;
}

void FormSession::EnterObject(int object) {
  if (object < 1 || object > kFormSlots) return;
  FormControlView &v = view[static_cast<size_t>(object)];
  v.entryText = v.text;
  // The entry text is kept in any state, but the rules run only once the views are filled and
  // outside design mode.
  if (ready && !mode.design && layout.hasReplaceRules) ApplyReplaceRules(object, 0, false);
}

// ---------------------------------------------------------------- entry points

namespace {

void ScreenOf(int &w, int &h) { FormScreenSizeHook(w, h); }

// A failed build has already freed the form definition, so callers return without calling
// FreeFormDef. After a good build each exit has to free it.
int32_t Build(FormSession &s, const DisabledFields *disabled) {
  int w = 0, h = 0;
  ScreenOf(w, h);
  return BuildFormLayout(s.form, s.area, s.mode, w, h, s.left, s.top, disabled, s.layout);
}

void PushAlias(FormSession &s) {
  if (!BreadCrumb || s.mode.query || s.mode.append || s.mode.design) return;
  std::string alias = TranslatedCopy(TableAlias(s.area), kOemToAnsi);
  // The alias is passed on in the Windows character set because PushBreadcrumb translates to OEM
  // itself.
  s.breadcrumbPushed = PushBreadcrumb(alias);
}

void PopAlias(FormSession &s) {
  if (s.breadcrumbPushed) PopBreadcrumb();
  // Clearing the flag makes a second call harmless to the entries of outer forms.
  s.breadcrumbPushed = false;
}

bool ShowStack(void *owner) { return ShowError(owner, ShowWarningErrors != 0, false) != 0; }

// A window closed after a save that failed (and none that worked since) did not do its
// work: the command that opened it gets the failure again to report, never OK. The window
// showed it already.
int32_t UnsavedAtClose(const FormSession &s, bool keepOpenError, bool &shown) {
  if (!s.saveError) return 0;
  shown = true;
  return keepOpenError ? PushErr(s.saveError, 0, s.area ? s.area->fileName : std::string()) : 0;
}

}  // namespace

namespace {

// ShowTableForm; keepOpenError: an error that keeps the window from opening stays on the
// stack and is returned. shown: an error was shown.
int32_t TableForm(WorkArea *area, int32_t scopeRecord, int scopeMode, const std::string &recordText,
                  NExType *condition, bool displayOnly, const std::string &caption, void *owner, int top, int left,
                  bool keepOpenError, bool &shown) {
  shown = false;
  // Either shows the stack here or leaves it for the caller, depending on keepOpenError; the id is
  // returned in both cases.
  auto fail = [&](int32_t id, int32_t inner, const std::string &text) {
    PushErr(id, inner, text);
    if (!keepOpenError) shown = ShowStack(owner);
    return id;
  };
  if (!area) return fail(31060101, 0, "");
  if (!area->HasTableFile()) return fail(31060201, 0, "");
  if (area->recordCount < 1) return fail(31060401, 0, area->fileName);
  if (area->fileMode == 0) {
    // A table open read-only is shown, never edited.
    PushAndShowError(31060301, 0, owner, area->fileName);
    displayOnly = true;
  }
  std::string rt = TrimmedCopy(recordText);
  // "ALL" drops the caller's scope, and a positive number such as "17" selects record 17 through
  // scope mode 4. Empty text, "0" or a word leaves the scope as it was passed.
  if (UpperCopy(rt) == "ALL") {
    scopeMode = 0;
    scopeRecord = 0;
  } else if (!rt.empty()) {
    int32_t n = 0;
    if (ParseInt(rt, n) == 0 && n > 0) {
      scopeMode = 4;
      scopeRecord = n;
    }
  }
  // At least one byte, because data() of an empty vector may be null.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(area->recordLength, 1)));
  if (area->cacheSize == 0)
    if (int32_t e = SetupRecordCache(area, 0, 80, 1)) return fail(31060500, e, area->fileName);
  FormSession s;
  s.Attach(area, buffer.data(), owner, left, top);
  if (int32_t e = LoadFormDef(area, s.form, owner, false, 0)) return fail(31060700, e, area->fileName);
  int32_t first = 0;
  if (int32_t e = ScopeFirstRecNo(area, s.buffer, area->masterIndex, first, scopeMode, scopeRecord, area->masterKey)) {
    // From here until Build takes over, the loaded definition has to be freed on the way out.
    FreeFormDef(s.form);
    return fail(31060800, e, area->fileName);
  }
  s.condition = condition;
  s.scopeMode = scopeMode;
  s.scopeRecord = scopeRecord;
  s.mode.runEntryProgram = true;
  s.mode.connections = true;
  s.mode.displayOnly = displayOnly;
  s.mode.writeBack = true;
  if (int32_t e = Build(s, nullptr)) return fail(31060900, e, area->fileName);
  s.startRecord = first;
  s.direction = 0;
  s.caption = caption;
  s.result = -1;
  PushAlias(s);
  // The first record of the scope; navigation takes over from here.
  s.Anzeigen(1);
  // Anzeigen leaves open false when there is no record to stay on; the window is then skipped, but
  // the breadcrumb and the form are still cleaned up.
  if (s.open) FormWindowHook(s);
  PopAlias(s);
  FreeFormDef(s.form);
  // The stack is shown before UnsavedAtClose pushes the save failure again, so that entry stays
  // pending for the command that opened the window.
  shown = ShowStack(owner);
  return UnsavedAtClose(s, keepOpenError, shown);
}

int32_t AppendForm(WorkArea *area, const std::string &caption, void *owner, int left, int top, bool keepOpenError) {
  auto fail = [&](int32_t id, int32_t inner, const std::string &text) {
    PushErr(id, inner, text);
    if (!keepOpenError) ShowStack(owner);
    return id;
  };
  if (!area) return fail(31090101, 0, "");
  if (!area->HasTableFile()) return fail(31090201, 0, "");
  // Stricter than TableForm, which turns only mode 0 into display; appending needs mode 2.
  if (area->fileMode != 2) return fail(31090301, 0, area->fileName);
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(area->recordLength, 1)), ' ');
  FormSession s;
  s.Attach(area, buffer.data(), owner, left, top);
  if (int32_t e = LoadFormDef(area, s.form, owner, false, 0)) return fail(31090500, e, area->fileName);
  s.mode.append = true;
  s.mode.connections = true;
  s.mode.writeBack = true;
  s.mode.runEntryProgram = true;
  if (int32_t e = Build(s, nullptr)) return fail(31090600, e, area->fileName);
  // The new record gets the number after the last one: in a table of 120 records the window starts
  // at 121.
  s.startRecord = s.record = area->recordCount + 1;
  s.direction = 0;
  s.result = -1;
  s.caption = caption;
  // Needs both the global setting and the table's own flag, and must happen before the first
  // display so that the copied values appear.
  if (CarryOn == 1 && area->carryOnFlag) CopyPreviousRecord(area, s.buffer);
  s.Anzeigen(1);
  // A linked append into this table meanwhile is refused.
  area->appendInProgress = 1;
  if (s.open) FormWindowHook(s);
  area->appendInProgress = 0;
  FreeFormDef(s.form);
  bool shown = ShowStack(owner);
  return UnsavedAtClose(s, keepOpenError, shown);
}

}  // namespace

// Returns whether an error was shown and discards the id. Mind the argument order: the table forms
// take top before left, the append forms left before top.
bool ShowTableForm(WorkArea *area, int32_t scopeRecord, int scopeMode, const std::string &recordText,
                   NExType *condition, bool displayOnly, const std::string &caption, void *owner, int top,
                   int left) {
  bool shown = false;
  TableForm(area, scopeRecord, scopeMode, recordText, condition, displayOnly, caption, owner, top, left, false, shown);
  return shown;
}

// Returns the id and discards the shown flag. Errors before the window opens stay on the stack.
int32_t OpenTableForm(WorkArea *area, int32_t scopeRecord, int scopeMode, const std::string &recordText,
                      NExType *condition, bool displayOnly, const std::string &caption, void *owner, int top,
                      int left) {
  bool shown = false;
  return TableForm(area, scopeRecord, scopeMode, recordText, condition, displayOnly, caption, owner, top, left, true,
                   shown);
}

void AppendWithForm(WorkArea *area, const std::string &caption, void *owner, int left, int top) {
  AppendForm(area, caption, owner, left, top, false);
}

int32_t OpenAppendForm(WorkArea *area, const std::string &caption, void *owner, int left, int top) {
  return AppendForm(area, caption, owner, left, top, true);
}

int32_t EditRecordWithForm(WorkArea *area, uint8_t *recordBuffer, void *owner, const std::string &caption,
                           int32_t &result, int32_t recordNumber, bool connectionsAllowed, bool displayOnly,
                           bool queryMode, bool writeBack, bool appendMode, int top, int left, int spare,
                           const DisabledFields *disabledFields) {
  (void)spare;
  // Set first, so that each early return reports the record as not saved.
  result = 0;
  FormSession s;
  s.Attach(area, recordBuffer, owner, left, top);
  if (int32_t e = LoadFormDef(area, s.form, owner, queryMode, 0)) return PushErr(31080100, e);
  s.mode.query = queryMode;
  s.mode.writeBack = writeBack;
  s.mode.append = appendMode;
  s.mode.displayOnly = displayOnly;
  s.mode.connections = connectionsAllowed;
  s.mode.runEntryProgram = true;
  s.record = s.startRecord = recordNumber;
  s.caption = caption;
  if (int32_t e = Build(s, disabledFields)) return PushErr(31080200, e);
  // The views are filled before the entry program runs; a failure here ends the call before the
  // breadcrumb is pushed, so only the form needs freeing.
  if (int32_t e = s.RecordToControls()) {
    FreeFormDef(s.form);
    return PushErr(31080300, e);
  }
  PushAlias(s);
  // Direction 3 switches navigation off, as the window holds just the caller's record.
  s.direction = 3;
  // As in the paging window: outside query mode a base table's entry program prepares the
  // record, and counts and pictures show from the start.
  if (!queryMode && area->baseArea && s.RunEntryProgram()) {
    if (int32_t e = s.RecordToControls()) {
      PopAlias(s);
      FreeFormDef(s.form);
      return PushErr(31080300, e);
    }
    if (s.layout.hasReplaceRules) s.ApplyReplaceRules(0, 0, false);
  }
  s.PrepareFormShow();
  s.RefreshActingObjects();
  s.open = true;
  FormWindowHook(s);
  if (s.result == -1) s.result = 0;
  result = s.result;
  // Leaving without a save is also recorded as an error of class 05, although the function returns
  // 0. A caller should look at result and clear the entry, as ShowErrorsAfterRecordWindow does.
  if (result == 0) PushErr(31080405, 0, area && !area->fileName.empty() ? area->fileName : "");
  PopAlias(s);
  FreeFormDef(s.form);
  return 0;
}
