// Objects of the form window that act: form programs (entry, exit, event, list, action,
// picture and replace programs), replace rules, lists and their action buttons, ShowImage
// boxes, memo and picture buttons, reference double-clicks and connection buttons.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "engine/HDMemo.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "forms/HDConnect4.h"
#include "forms/HDForm6.h"
#include "support/HSHost.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWGraph.h"
#include "support/hserr2.h"

namespace {

// Default for FormAlbumHook: a click on a picture does nothing until another function is put in.
void NoAlbum(const std::string &, void *) {}
// Default for FormPictureFileHook: the empty name makes GraphButtonClick return before it changes
// anything.
std::string NoPictureFile(bool, std::string &, void *) { return {}; }

// ---- controls lent to programs: the view model stands behind them, so they work with and
// without a window, and a program only ever holds a small number from the host table.

class ViewListHost : public HostListBox {
 public:
  explicit ViewListHost(FormControlView &v) : v_(v) {}
  // The selection goes with the items, so no index is left pointing into an empty list.
  void Clear() override {
    v_.items.clear();
    v_.selected = -1;
  }
  void Add(const std::string &text) override { v_.items.push_back(text); }
  int Count() const override { return static_cast<int>(v_.items.size()); }
  int SelectedIndex() const override { return v_.selected; }
  // An index outside the list clears the selection: with 3 items, 2 is kept, while 3 and -1 both
  // give -1.
  void SetSelectedIndex(int index) override { v_.selected = index >= 0 && index < Count() ? index : -1; }
  bool OwnerDrawnFixed() const override { return false; }

 private:
  FormControlView &v_;
};

class ViewLabelHost : public HostLabel {
 public:
  explicit ViewLabelHost(FormControlView &v) : v_(v) {}
  std::string Text() const override { return v_.caption; }
  // captionSet has to go with the text: ShowConnectionCount takes v.caption when it is set and the
  // object's own caption otherwise.
  void SetText(const std::string &text) override {
    v_.caption = text;
    v_.captionSet = true;
  }

 private:
  FormControlView &v_;
};

class ViewPictureHost : public HostPicture {
 public:
  ViewPictureHost(FormSession &s, int object) : s_(s), object_(object) {}
  // Null as long as there is no form or no window control; ShowFile decides by this whether to
  // show the picture now or keep its name.
  void *View() const override { return s_.form ? s_.form->Obj(object_).Control : nullptr; }
  bool ShowFile(const std::string &fileName, void *owner) override {
    if (!s_.form) return false;
    std::string info;
    if (View()) return FormPictureHook(s_, object_, fileName, info);
    // The entry program of the first record runs before the window exists.
    std::string &kept = s_.view[static_cast<size_t>(object_)].pendingPicture;
    // Cleared before the check, so a file that cannot be shown leaves no older name waiting for
    // the window.
    kept.clear();
    // Checked and read as the box would; the window shows it when it is built.
    HeldPictureView pending;
    if (!ShowPictureWith(pending, 0, 0, fileName, owner, "", 0)) return false;
    kept = fileName;
    return true;
  }
  void SetHint(const std::string &text) override { s_.view[static_cast<size_t>(object_)].hint = text; }

 private:
  FormSession &s_;
  int object_;
};

// A symbol the form defines for a program and releases afterwards. A symbol of that name
// the user had already is put aside meanwhile and comes back as it was.
class ProgramSymbol {
 public:
  // Puts an existing symbol of this name aside and defines a fresh one of the given type. If that
  // definition fails, ok_ stays false and SetText and SetInt report failure without storing
  // anything.
  ProgramSymbol(std::string name, const char *type, int32_t owner) : name_(std::move(name)) {
    if (const int32_t slot = FindSymbolSlot(name_, nullptr)) {
      SymbolEntry &e = *SymbolSlot(slot);
      saved_ = true;
      value_ = e.value;
      text_ = e.Text();
      formula_ = e.formula;
      // The parsed expression is moved, not copied, so it has one owner: this object until the
      // destructor hands it back.
      expr_ = std::move(e.expr);
      owner_ = e.owner;
      type_ = TypeLetter(e.value.kind);
      // Everything worth keeping must be out of the entry before this call gives it up.
      DefineSymbol(nullptr, name_, "", 0, 0);
    }
    ok_ = DefineSymbol(nullptr, name_, type, 0, owner) == 0;
  }
  // Releases the program's symbol first, then defines the user's again under its old type and
  // owner. The slot is looked up anew because the entry is a new one, and the saved parts are
  // written straight into it, so nothing is evaluated on the way back.
  ~ProgramSymbol() {
    if (FindSymbolSlot(name_, nullptr)) DefineSymbol(nullptr, name_, "", 0, 0);
    if (!saved_ || DefineSymbol(nullptr, name_, type_, 0, owner_) != 0) return;
    const int32_t slot = FindSymbolSlot(name_, nullptr);
    if (!slot) return;
    SymbolEntry &e = *SymbolSlot(slot);
    e.value = value_;
    e.SetText(text_);
    e.formula = formula_;
    e.expr = std::move(expr_);
  }
  ProgramSymbol(const ProgramSymbol &) = delete;
  ProgramSymbol &operator=(const ProgramSymbol &) = delete;

  bool SetText(const std::string &t) { return ok_ && StoreSymbolText(name_, t) == 0; }
  bool SetInt(int32_t n) { return ok_ && StoreSymbolInt(name_, n) == 0; }
  // The value as text ("" when there is none).
  std::string Text() const {
    // Looked up at each call, since a program may have released the symbol or defined it again in
    // the meantime.
    const int32_t slot = FindSymbolSlot(name_, nullptr);
    if (!slot) return {};
    const ExprValue &v = SymbolSlot(slot)->value;
    if (v.kind == kExString) return v.stringValue;
    if (v.kind == kExInteger) return std::to_string(v.integerValue);
    if (v.kind == kExReal) return RealStr(v.realValue, 0, -1);
    return SymbolSlot(slot)->Text();
  }

 private:
  // Gives the type under which a saved symbol is defined again; kinds other than integer and real
  // come back as "C".
  static const char *TypeLetter(uint8_t kind) {
    switch (kind) {
      case kExInteger: return "I";
      case kExReal: return "R";
      default: return "C";
    }
  }
  std::string name_;
  bool ok_ = false, saved_ = false;
  ExprValue value_;
  std::string text_;
  uint8_t formula_ = 0;
  std::unique_ptr<NExType> expr_;
  int32_t owner_ = 0;
  const char *type_ = "C";
};

// The symbols of the form runtime exist from the start; a run without the start checks
// defines them here.
bool SetFormSymbol(const char *name, int32_t value) {
  // An existing symbol keeps its definition and owner and just gets the new value.
  if (!FindSymbolSlot(name, nullptr) && DefineSymbol(nullptr, name, "I", 0, kOwnerFormRuntime) != 0) return false;
  return StoreSymbolInt(name, value) == 0;
}

// Takes off one pair of equal quotes after trimming: 'a.jpg' becomes a.jpg, while a name with
// different quotes at its ends stays as it is. The size check keeps a lone quote from counting as
// both ends.
std::string Unquoted(std::string t) {
  t = TrimmedCopy(t);
  if (t.size() >= 2 && (t.front() == '\'' || t.front() == '"') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
  return t;
}

// Expects the extension in capitals and without the dot; ShowImageObject converts it before the
// call.
bool IsPictureExtension(const std::string &ext) {
  return ext == "JPG" || ext == "GIF" || ext == "BMP" || ext == "EMF" || ext == "WMF";
}

// Used with a stable sort, so entries that differ in case alone keep the order in which the
// program added them.
bool CaseBlindLess(const std::string &a, const std::string &b) { return UpperCopy(a) < UpperCopy(b); }

}  // namespace

void (*FormAlbumHook)(const std::string &, void *) = NoAlbum;
std::string (*FormPictureFileHook)(bool, std::string &, void *) = NoPictureFile;

FormSession::~FormSession() {
  // The session owns the lent controls. Each reference is withdrawn before its control is deleted,
  // so the host table does not keep a pointer to freed memory.
  for (LentControl &c : lent_) {
    WithdrawHostControl(c.reference);
    delete c.control;
  }
}

// Returns the number under which a program can reach the object, or 0 if it is not on the layout
// or is of a type that is not lent. The control is made on the first request; later requests get
// the same number.
int32_t FormSession::ControlReference(int object) {
  if (!form || object < 1 || object > kFormSlots || !layout.Spec(object)) return 0;
  for (const LentControl &c : lent_)
    if (c.object == object) return c.reference;
  HostControl *c = nullptr;
  FormControlView &v = view[static_cast<size_t>(object)];
  switch (form->Obj(object).ObjType) {
    case fotListBox: c = new ViewListHost(v); break;
    case fotLabel: c = new ViewLabelHost(v); break;
    case fotShowImage: case fotImage: c = new ViewPictureHost(*this, object); break;
    default: return 0;
  }
  // From here on lent_ owns the control, and the session's destructor withdraws and deletes it.
  lent_.push_back({object, c, PublishHostControl(c)});
  return lent_.back().reference;
}

// ---------------------------------------------------------------- form programs

bool FormSession::RunFormProgram(const std::string &programFile, uint8_t *recordBuffer) {
  // The old values are kept rather than reset to fixed ones, so a run started inside another run
  // does not end the outer one's state. While programRunning is set, AnyDbClick and
  // ApplyReplaceRules return at once.
  const bool keepBack = backEnabled, keepNext = nextEnabled, keepRunning = programRunning;
  programRunning = true;
  if (nextVisible) backEnabled = nextEnabled = false;
  // Local copies go into the call, so whatever happens to these two pointers there, area still
  // points to the same work area.
  WorkArea *a = area;
  uint8_t *b = recordBuffer;
  const bool ok = RunProgramFile(a, b, programFile, nullptr, owner, ShowProfilError != 0, true, false, "", false,
                                 AllowPool);
  programRunning = keepRunning;
  if (nextVisible) {
    backEnabled = keepBack;
    nextEnabled = keepNext;
  }
  return ok;
}

// Looks for a program named after the table, so orders.dbf leads to orders.ENT, and runs it on the
// current record. mode.runEntryProgram ends up true after a successful run and false in all other
// cases; RefreshActingObjects relies on it to leave object 198 alone.
bool FormSession::RunEntryProgram() {
  mode.runEntryProgram = false;
  if (!area || !form) return false;
  // Without the file the flag stays off: the program is looked for once per window.
  std::string file = NameWithoutExt(FileNamePart(area->fileName)) + ".ENT";
  if (!FileFound(file, true, true)) return false;
  area->currentRecord = record;
  int32_t picture = 0, label = 0;
  // Objects 198 and 199 are the fixed places for the entry program's picture and label. If one is
  // absent or of another type, its reference stays 0 and the program is given that 0.
  if (form->Obj(198).ObjType == fotShowImage && layout.Spec(198)) {
    view[198].picture.clear();
    picture = ControlReference(198);
  }
  if (form->Obj(199).ObjType == fotLabel && layout.Spec(199)) label = ControlReference(199);
  // Must live until the name has been read below: its destructor releases the symbol and brings
  // back one the user had.
  ProgramSymbol imageName("LASTIMAGENAME", "C", kOwnerLauncher);
  imageName.SetText("");
  SetFormSymbol("LBPARAM", label);
  SetFormSymbol("IMPARAM", picture);
  const bool ok = RunFormProgram(file, buffer);
  if (ok) {
    mode.runEntryProgram = true;
    if (picture) {
      view[198].picture = Unquoted(imageName.Text());
      form->Obj(198).ReplaceText = view[198].picture;
    }
  }
  return ok;
}

// Returns false in one case: the form is being left and the program ends with RETURN at 0. On
// leaving, RETURN starts at 1, so a program that does not touch it allows the exit; otherwise it
// starts at 0 and the result is not used to refuse.
bool FormSession::RunExitProgram(bool leaving) {
  if (mode.query || mode.design || !area) return true;
  std::string file = area->fileName;
  ForceExt(file, "EXT", 255);
  if (!FileFound(file, false, true)) return true;
  bool allow = true;
  {
    // A "RETURN" of the user's own keeps its value across the run.
    ProgramSymbol ret("RETURN", "I", 0);
    // If the symbol cannot be set, the program is not run and the exit is allowed.
    if (!ret.SetInt(leaving ? 1 : 0)) {
      ClearErrorStack();
      return true;
    }
    RunFormProgram(file, buffer);
    int32_t n = 1;
    // Text that does not parse as a number counts as permission, so a RETURN left as other text
    // does not hold the user in the form.
    if (ParseInt(TrimmedCopy(ret.Text()), n) == 0 && n == 0 && leaving) allow = false;
  }
  return allow;
}

void FormSession::RunFieldEvent(int object, int field) {
  if (mode.design || !form || !area || object < 1 || object > kFormSlots || !layout.Spec(object)) return;
  // The program reads the record and the record is shown again after it: everything typed
  // goes in first, not only this field.
  TypedToRecord();
  // IMFIELD tells programs which field the event came from. It is stored before the test for an
  // event program, so it is kept up to date even when none is set.
  if (FindSymbolSlot("IMFIELD", nullptr) && StoreSymbolInt("IMFIELD", field) != 0) {
    ShowError(owner, true, false);
    eventsOn = false;
    return;
  }
  if (!eventsOn || layout.eventProgram.empty()) return;
  area->currentRecord = record;
  if (RunFormProgram(layout.eventProgram, buffer)) {
    // The program worked on the record buffer itself, so the controls are filled from it again and
    // the record counts as changed.
    RecordToControls();
    changed = true;
    SetSaveState(true);
  } else {
    // A failing event program switches events off, so the same failure does not come back with
    // each further field.
    eventsOn = false;
  }
}

// ---------------------------------------------------------------- pictures

void FormSession::ShowImageObject(int object) {
  if (!form || object < 1 || object > kFormSlots || !layout.Spec(object)) return;
  FormObject &o = form->Obj(object);
  if (o.ObjType != fotShowImage || mode.displayOnly || mode.design || mode.append) return;
  FormControlView &v = view[static_cast<size_t>(object)];
  // Emptied first: if neither branch below applies, no old name is left for ShowImageClick to
  // open.
  v.picture.clear();
  const std::string ext = UpperCopy(ExtPart(o.FileName));
  // A picture file is shown directly. A PRF or LBA file is run as a program instead; it reaches
  // the box through IMPARAM and leaves the picture's name in LASTIMAGENAME.
  if (IsPictureExtension(ext)) {
    std::string info;
    FormPictureHook(*this, object, o.FileName, info);
    v.picture = o.FileName;
  } else if (ext == "PRF" || ext == "LBA") {
    ProgramSymbol imageName("LASTIMAGENAME", "C", kOwnerLauncher);
    imageName.SetText("");
    SetFormSymbol("IMPARAM", ControlReference(object));
    RunFormProgram(o.FileName, buffer);
    v.picture = Unquoted(imageName.Text());
  }
  o.ReplaceText = v.picture;
}

void FormSession::ShowImageClick(int object) {
  if (!form || object < 1 || object > kFormSlots) return;
  const std::string &file = view[static_cast<size_t>(object)].picture;
  if (!file.empty()) FormAlbumHook(file, owner);
}

void FormSession::GraphButtonClick(int object) {
  if (!form || !area || object < 1 || object > kFormSlots || mode.displayOnly) return;
  // LinkedObject is the number of the object whose text receives the file name, not a field number
  // of the table.
  const int field = form->Obj(object).LinkedObject;
  if (field < 1 || field > kFormSlots || !layout.Spec(field)) return;
  // The hook works on a copy of the folder, so GraphicDirectory changes after a file was chosen
  // and stays as it was on a cancel.
  std::string folder = GraphicDirectory;
  const std::string file = FormPictureFileHook(GraphExtendedSelect == 1, folder, owner);
  if (file.empty()) return;
  GraphicDirectory = folder;
  view[static_cast<size_t>(field)].text = file;
  // The name was put into the control's text alone; this step carries it into the record buffer.
  ControlsToRecord(0, true);
  changed = true;
  SetSaveState(true);
}

// ---------------------------------------------------------------- memo buttons, check boxes

void FormSession::MemoClick(int object) {
  if (!form || !area || !buffer || object < 1 || object > kFormSlots) return;
  const int field = form->Obj(object).FieldNo;
  if (field < 1 || field > area->fieldCount) return;
  const std::string caption =
      MsgText(355) + "\"" + TranslatedCopy(FieldAlias(area, field), kOemToAnsi) + "\"";
  bool editable = !mode.displayOnly;
  WorkArea *a = area;
  // The record is shown again after the memo: what was typed goes in first.
  TypedToRecord();
  const int32_t err = EditMemoField(a, buffer, field, 0, MemoFontSize, caption, editable, owner);
  const bool shown = err != 0 && ShowError(owner, true, false) != 0;
  // An error that was shown, or a memo opened for reading, leaves the record unmarked.
  if (!shown && editable && !mode.displayOnly) {
    changed = true;
    SetSaveState(true);
    RecordToControls();
    // Runs after the memo is in the record, so rules that read the field see its new content. No
    // field is forced, so rules of kind 3 and programs of kind 20 stay out.
    ApplyReplaceRules(0, 0, false);
  }
}

void FormSession::CheckBoxClick(int) {
  // Before ready is set, a click does not mark the record as changed.
  if (!ready || mode.displayOnly) return;
  changed = true;
  SetSaveState(true);
}

void FormSession::AnyDbClick(int object) {
  if (!form || mode.displayOnly || programRunning || object < 1 || object > kFormSlots || !layout.Spec(object)) return;
  // The flag swallows a single double-click and is then used up.
  if (ignoreListDblClick) {
    ignoreListDblClick = false;
    return;
  }
  FormObject &o = form->Obj(object);
  if (o.ObjType != fotPointField) return;
  // With RunValue set, the double-click edits the linked record; otherwise it picks a value for
  // the reference, provided the field is not read-only.
  if (o.RunValue != 0) {
    if (mode.query) return;
    TypedToRecord();
    if (EditLinkedRecord(area, buffer, o.FieldNo, o.ReadOnly, mode.displayOnly, mode.connections, owner)) {
      changed = true;
      SetSaveState(true);
    }
    // Done even when the edit reports no change, so that the computed field and the controls match
    // the record again.
    ShowComputedField(object);
    RecordToControls();
  } else if (!o.ReadOnly) {
    if (SelectReferenceValue(object, "")) SetSaveState(true);
  }
}

// ---------------------------------------------------------------- lists

void FormSession::FillListBox(int object) {
  if (mode.design || !form || !area || !buffer || object < 1 || object > kFormSlots || !layout.Spec(object)) return;
  FormObject &o = form->Obj(object);
  if (o.ObjType != fotListBox) return;
  // Option 4 lets a list fill in query mode. Option 8 fills it on each call even when NeedsFill is
  // 0, and option 16 keeps the program's order. Options 24, which is 8 + 16, thus means refilled
  // each time and unsorted.
  if (mode.query && !(o.Options & 4)) return;
  if (!o.NeedsFill && !(o.Options & 8)) return;
  // The program finds the list through LBPARAM; without that number it could not add to it, so the
  // fill is given up.
  if (!SetFormSymbol("LBPARAM", ControlReference(object))) {
    ClearErrorStack();
    return;
  }
  FormControlView &v = view[static_cast<size_t>(object)];
  // A refill starts from an empty list whatever the program does.
  v.items.clear();
  v.selected = -1;
  ShowHourglass();
  // The list program gets a copy of the record, so what it does to the fields does not reach the
  // form's buffer.
  std::vector<uint8_t> copy(buffer, buffer + std::max(area->recordLength, 0));
  const int32_t keep = area->currentRecord;
  area->currentRecord = record;
  if (!o.FileName.empty()) RunFormProgram(o.FileName, copy.data());
  const FormControlSpec *spec = layout.Spec(object);
  const bool combo = spec && spec->kind == FormControlKind::SimpleCombo;
  v.sorted = combo || !(o.Options & 16);
  if (v.sorted) std::stable_sort(v.items.begin(), v.items.end(), CaseBlindLess);
  v.columns = !combo && (o.Options & 32) ? 2 : 1;
  // The program may have chosen an entry and then emptied the list; an index past the end is
  // dropped here.
  if (v.selected >= static_cast<int>(v.items.size())) v.selected = -1;
  o.NeedsFill = 0;
  area->currentRecord = keep;
  HideHourglass();
  // The action buttons must follow the new selection, which is usually gone after a refill.
  ListClick(object);
  ClearErrorStack();
}

void FormSession::FillPageLists(int page) {
  if (mode.design || mode.query || !form) return;
  for (const FormControlSpec &spec : layout.controls) {
    const FormObject &o = form->Obj(spec.object);
    // Option 1 marks the lists that fill along with their page; FillListBox still decides whether
    // a fill is due.
    if (o.ObjType == fotListBox && o.Page == page && (o.Options & 1)) FillListBox(spec.object);
  }
}

// Enables the list's action buttons while an entry is selected. Buttons with option 4 work without
// an entry and are left as they are.
void FormSession::ListClick(int object) {
  if (!form || object < 1 || object > kFormSlots) return;
  const bool selected = view[static_cast<size_t>(object)].selected >= 0;
  for (const FormControlSpec &spec : layout.controls) {
    const FormObject &b = form->Obj(spec.object);
    if (b.ObjType == fotListAction && b.ListObject == object && !(b.Options & 4))
      view[static_cast<size_t>(spec.object)].enabled = selected;
  }
}

void FormSession::ListDblClick(int object) {
  if (!form || object < 1 || object > kFormSlots) return;
  FormObject &o = form->Obj(object);
  // DblClickAction is the object number of a list action. Without one, the double-click refills
  // the list, and NeedsFill is set because FillListBox could otherwise skip it.
  if (o.DblClickAction) {
    RunListAction(o.DblClickAction);
  } else {
    o.NeedsFill = 1;
    FillListBox(object);
  }
}

void FormSession::RunListAction(int object) {
  if (mode.design || !form || !area || !buffer || object < 1 || object > kFormSlots) return;
  const FormObject &o = form->Obj(object);
  if (o.ObjType != fotListAction) return;
  // The program gets the record as typed; a value that cannot be stored stops the action.
  if (ControlsToRecord(0, true) != 0) return;
  // A list number out of range becomes 0: the action then runs without PARAM1S and PARAM1 and
  // refills no list of its own.
  const int list = o.ListObject >= 1 && o.ListObject <= kFormSlots ? o.ListObject : 0;
  // Declared outside the block below so that the symbols last through the program run; they are
  // released when the method returns.
  std::unique_ptr<ProgramSymbol> text, number;
  if (list) {
    const FormControlView &lv = view[static_cast<size_t>(list)];
    const bool chosen = lv.selected >= 0 && lv.selected < static_cast<int>(lv.items.size());
    if (!chosen && !(o.Options & 4)) return;
    const std::string entry = chosen ? lv.items[static_cast<size_t>(lv.selected)] : std::string();
    // The entry goes in as a value: whatever quotes it holds, nothing of it is evaluated.
    text = std::make_unique<ProgramSymbol>("PARAM1S", "C", 0);
    if (!text->SetText(entry)) return void(ClearErrorStack());
    // A number after a star near the end of the entry becomes PARAM1. For "Miller, Anna *1207" the
    // last ten characters are "Anna *1207", so PARAM1 is 1207. Without a star PARAM1 is not set up
    // here, and a star followed by something that is no number stops the action.
    const std::string tail = entry.size() > 10 ? entry.substr(entry.size() - 10) : entry;
    const size_t star = tail.rfind('*');
    if (star != std::string::npos) {
      int32_t n = 0;
      number = std::make_unique<ProgramSymbol>("PARAM1", "I", 0);
      if (ParseInt(TrimmedCopy(tail.substr(star + 1, 8)), n) != 0 || !number->SetInt(n)) return void(ClearErrorStack());
    }
  }
  // The program works on a copy; its changes reach the form's buffer with option 1 alone.
  std::vector<uint8_t> copy(buffer, buffer + std::max(area->recordLength, 0));
  if (o.Options & 64) {
    const bool isNew = record > area->recordCount;
    int answer = 6;
    int32_t error = 0;
    // Answer 6 saves the record. A new record has to be saved for the action to go on, while an
    // existing one may go on unsaved after another answer.
    if (!AskSaveRecord(answer, error, isNew) || error || (isNew && answer != 6)) return void(ClearErrorStack());
    // Taken again because saving first moves the typed values into the buffer, and the program
    // should see the record as it is now.
    copy.assign(buffer, buffer + std::max(area->recordLength, 0));
  }
  area->currentRecord = record;
  FormControlView &bv = view[static_cast<size_t>(object)];
  const bool keepEnabled = bv.enabled;
  // Options above 255 grey the button during the run, so it is not shown as available before its
  // own program has ended. Options 257 does this and, through option 1, also takes over the
  // record.
  if (o.Options > 255) bv.enabled = false;
  RunFormProgram(o.FileName, copy.data());
  if (o.Options > 255) bv.enabled = keepEnabled;
  if (o.Options & 1) {
    std::copy(copy.begin(), copy.end(), buffer);
    changed = true;
    if (o.Options & 16) SetSaveState(true);
  }
  // The button's own list is refilled unless option 2 forbids it. Option 32 replaces this with a
  // refill of the lists on the button's page that have option 1, done below.
  if (list && !(o.Options & 2) && !(o.Options & 32)) {
    form->Obj(list).NeedsFill = 1;
    FillListBox(list);
  }
  RecordToControls();
  if (o.Options & 32)
    for (const FormControlSpec &spec : layout.controls) {
      FormObject &l = form->Obj(spec.object);
      if (l.ObjType == fotListBox && l.Page == o.Page && (l.Options & 1)) {
        l.NeedsFill = 1;
        FillListBox(spec.object);
      }
    }
  ClearErrorStack();
}

// ---------------------------------------------------------------- replace rules

void FormSession::ApplyReplaceRules(int, int forcedField, bool forced) {
  // Rules do not run while a program is running, so a program that changes fields does not set
  // them off in the middle of its work.
  if (mode.design || programRunning || !form || !area || !buffer) return;
  // Rules without a target field run after every control was written.
  std::vector<int> untargeted;
  for (int n = 1; n <= kFormSlots; ++n) {
    FormObject &o = form->Obj(n);
    if (o.ObjType != fotReplace || o.ReplaceKind == 0) continue;
    // Kind 20 runs a program and needs no expression; the other kinds are skipped without one.
    if (!o.ReplaceExpr && o.ReplaceKind != 20) continue;
    if (mode.query && o.ReplaceKind != 3) continue;
    const int f = o.FieldNo;
    if (f < 1 || f > area->fieldCount) {
      if (o.ReplaceKind != 20) untargeted.push_back(n);
      continue;
    }
    // The field as the user has it now.
    TypedToRecord();
    std::string current;
    GetFieldText(area, buffer, f, current, 255);
    const std::string now = TrimmedCopy(current);
    const bool onTarget = forced && forcedField == f;
    bool apply = false;
    // Kind 1 applies on each pass, 2 to an empty field, 4 to an empty or "0" field, and 3 when its
    // field is forced; forcing also triggers 2 and 4. Kind 10 applies once the record has changed,
    // and a rule with a lower object number can cause that in the same pass.
    switch (o.ReplaceKind) {
      case 1: apply = true; break;
      case 2: apply = now.empty() || onTarget; break;
      case 3: apply = onTarget; break;
      case 4: apply = now.empty() || now == "0" || onTarget; break;
      case 10: apply = changed; break;
      case 20:
        if (onTarget) {
          area->currentRecord = record;
          // Kept for comparison, so a program that leaves the record as it was does not mark it as
          // changed.
          const std::vector<uint8_t> before(buffer, buffer + std::max(area->recordLength, 0));
          if (RunFormProgram(o.ReplaceText, buffer)) {
            RecordToControls();
            // What the program changed is shown and saved like a rule's value.
            if (!std::equal(before.begin(), before.end(), buffer)) {
              changed = true;
              SetSaveState(true);
            }
          }
        }
        continue;
      default: continue;
    }
    if (!apply) continue;
    SetExprRecord(*o.ReplaceExpr, area, buffer);
    TypedToRecord();
    GetFieldText(area, buffer, f, current, 255);
    std::string result;
    if (EvaluateExprText(*o.ReplaceExpr, result, 255) != 0) {
      // A rule that cannot be evaluated stays off for the window's life.
      o.ObjType = fotUndefined;
      ShowError(owner, true, false);
      continue;
    }
    const FieldDesc &fd = area->Field(f);
    // Cut before the comparison below: a 12-character result for a 10-character field would
    // otherwise differ from the stored text on each pass and mark the record as changed again and
    // again.
    if (static_cast<int>(result.size()) > fd.length) result.resize(static_cast<size_t>(fd.length));
    if (TrimmedCopy(result) == TrimmedCopy(current)) {
      ShowError(owner, true, false);
      continue;
    }
    if (PutFieldText(area, buffer, f, result, 255) != 0) {
      o.ObjType = fotUndefined;
      ShowError(owner, true, false);
      continue;
    }
    // The controls must show the new value before the next rule runs, as TypedToRecord would
    // otherwise write their old text back over it. This also lets later rules build on the result.
    RecordToControls();
    changed = true;
    SetSaveState(true);
  }
  if (untargeted.empty()) return;
  TypedToRecord();
  for (int n : untargeted) {
    FormObject &o = form->Obj(n);
    SetExprRecord(*o.ReplaceExpr, area, buffer);
    ExprValue value;
    bool ok = EvaluateExpr(*o.ReplaceExpr, value) == 0;
    // A target below 1 puts the value into the symbol named in FileName; a target from 1 to
    // kFormSlots makes it that object's caption.
    if (ok && o.ReplaceTarget < 1) {
      // The value itself goes into the symbol; data is never read as an expression.
      ok = StoreSymbolValue(o.FileName, value) == 0;
    } else if (ok && o.ReplaceTarget <= kFormSlots) {
      std::string t = value.kind == kExString    ? value.stringValue
                      : value.kind == kExInteger ? std::to_string(value.integerValue)
                                                 : RealStr(value.realValue, 0, -1);
      TranslateStr(t, kOemToAnsi);
      // A single & in a button caption marks the next letter as its shortcut, so R&D is written as
      // R&&D to appear as R&D.
      if (form->Obj(o.ReplaceTarget).ObjType == fotListAction) {
        std::string doubled;
        for (char c : t) {
          doubled += c;
          if (c == '&') doubled += '&';
        }
        t = doubled;
      }
      FormControlView &tv = view[static_cast<size_t>(o.ReplaceTarget)];
      tv.caption = t;
      tv.captionSet = true;
    }
    if (!ok) {
      o.ObjType = fotUndefined;
      ClearErrorStack();
    }
  }
}

// ---------------------------------------------------------------- connections

// error ids: 31100100
bool FormSession::AskSaveRecord(int &answer, int32_t &error, bool forced) {
  error = 0;
  // With nothing changed and no force there is no question, and answer keeps what the caller put
  // in; the callers here start with 6.
  if (!forced && !changed) return true;
  if (!area || !buffer) return false;
  const bool isNew = record > area->recordCount;
  // Once ConnRequestSave is set, the question is skipped and the caller's preset answer stands.
  if (ConnRequestSave == 0) {
    int check = 0;
    answer = AskFormQuestionHook(359, isNew ? 372 : 379, 373, 374, owner, check);
    // The check box counts with answers 6 and 7 alone, so breaking off the question does not
    // switch it off for later.
    if (answer == 6 || answer == 7) ConnRequestSave = check;
  }
  // True means that the caller may go on, not that the record was saved; callers that need it
  // saved must also look at answer.
  if (answer != 6) return true;
  // Nothing is written of a record that cannot be stored as typed.
  if (int32_t e = ControlsToRecord(0, true)) {
    error = e;
    return false;
  }
  if (int32_t e = WriteRecordThrough(area, record, buffer)) {
    error = saveError = PushErr(31100100, e, std::to_string(record));
    ShowError(owner, true, false);
    return false;
  }
  saveError = 0;
  area->appendInProgress = 0;
  return true;
}

// Saves the record if needed, gathers the request from the object's option bits and opens the
// connection panel. Connections hang on the record number, so a new record must be stored first;
// an existing one may go on with its changes unsaved.
void FormSession::OpenConnection(int object) {
  if (!form || !area || !buffer || object < 1 || object > kFormSlots) return;
  const FormObject &o = form->Obj(object);
  if (o.ObjType != fotConnect) return;
  const bool isNew = record > area->recordCount;
  int answer = 6;
  if (isNew || changed) {
    int32_t error = 0;
    if (!AskSaveRecord(answer, error, isNew) || error) return;
    if (isNew && answer != 6) return;
  }
  ConnectionRequest r;
  r.ownerRecord = record;
  // For a connection object FieldNo holds packed fields rather than one field number;
  // CountConnections passes it on in the same way.
  r.packedFields = o.FieldNo;
  r.newAllowed = !mode.displayOnly;
  r.readOnly = mode.displayOnly;
  r.spare = o.FontNo;
  r.caption = ObjectCaption(o);
  r.ownerWindow = owner;
  r.pictureMode = o.Options & 2;
  r.editAfterAdd = o.Options & 1;
  // With option 4 the table's name marks the owner: orders.dbf gives ORDERS, cut to 20 characters.
  if (o.Options & 4) r.ownerMark = UpperCopy(NameWithoutExt(FileNamePart(area->fileName))).substr(0, 20);
  r.executeButton = o.Options & 8;
  r.singleConnection = o.Options & 32;
  r.ownerLeft = layout.geo.left;
  r.ownerTop = layout.geo.top;
  r.ownerWidth = layout.geo.width;
  r.ownerHeight = layout.geo.height;
  {
    // The block ends the panel's life before the count below is taken.
    ConnectionPanel panel;
    if (panel.Setup(r) == 0) {
      if (int32_t e = panel.Fill()) PushErr(36010300, e, std::to_string(panel.lines.size()));
    }
    if (ShowError(owner, true, false) == 0) ConnectionPanelHook(panel);
  }
  if (ExtCountMode) ShowConnectionCount(object);
}

void FormSession::ShowConnectionCount(int object) {
  if (!form || object < 1 || object > kFormSlots || !layout.Spec(object)) return;
  FormControlView &v = view[static_cast<size_t>(object)];
  if (!mode.connections) {
    v.enabled = false;
    return;
  }
  std::string caption = v.captionSet ? v.caption : ObjectCaption(form->Obj(object));
  // A count shown before goes first.
  if (!caption.empty() && caption.back() == ')') {
    const size_t open = caption.rfind(" (");
    int32_t n = 0;
    // For "Orders (3)" the bracket is found at 6, the text between is "3", and the caption is cut
    // to "Orders". "Orders (old)" stays whole because "old" is no number. Without this step the
    // counts would pile up.
    if (open != std::string::npos && ParseInt(caption.substr(open + 2, caption.size() - open - 3), n) == 0)
      caption.resize(open);
  }
  const int32_t n = CountConnections(object);
  v.bold = n > 0;
  // A count of 0 adds nothing, so the caption falls back to its plain text and loses its bold
  // type.
  if (n > 0) caption += " (" + std::to_string(n) + ")";
  v.caption = caption;
  v.captionSet = true;
}

int32_t FormSession::CountConnections(int object) {
  if (!form || !area || object < 1 || object > kFormSlots) return 0;
  // A new record lies past recordCount and gives 0, as nothing can be connected to it before it is
  // stored.
  if (!CheckConnections || record < 1 || record > area->recordCount) return 0;
  const FormObject &o = form->Obj(object);
  std::string folder, table;
  if (o.Options & 4) {
    // Trailing separators are removed so that the last folder's name remains: data/shop/orders.dbf
    // gives the folder "shop" and the table "ORDERS".
    std::string dir = DirPart(area->fileName);
    while (!dir.empty() && IsDirSep(dir.back())) dir.pop_back();
    folder = FileNamePart(dir);
    table = UpperCopy(NameWithoutExt(FileNamePart(area->fileName)));
  }
  return CountConnectedRecords(record, o.FieldNo, folder, table);
}

void FormSession::RefreshActingObjects() {
  if (!form || mode.design) return;
  for (const FormControlSpec &spec : layout.controls) {
    switch (form->Obj(spec.object).ObjType) {
      case fotConnect: ShowConnectionCount(spec.object); break;
      // After a successful entry program, object 198 shows that program's picture, and a refresh
      // here would replace it.
      case fotShowImage: if (spec.object != 198 || !mode.runEntryProgram) ShowImageObject(spec.object); break;
      default: break;
    }
  }
}
