// The form window's controller: which record is shown next, when the buffer is written,
// what the caller finds in its result, the Save button and the caption.
#include <algorithm>
#include <string>
#include <vector>

#include "commands/HDSettings.h"
#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "engine/NPScan.h"
#include "forms/HDForm6.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// Field bytes of field f inside a record buffer.
uint8_t *FieldBytes(const WorkArea *area, uint8_t *buffer, int f) { return buffer + area->Field(f).offset - 1; }

// Both buffers follow the record length. A change of length fills them with blanks and so drops
// the earlier values, while a matching length leaves them alone. At least one byte is held, even
// for a record length of 0.
void EnsureExtraBuffers(WorkArea *area) {
  const size_t n = static_cast<size_t>(std::max(area->recordLength, 1));
  if (area->buffer1.size() != n) area->buffer1.assign(n, ' ');
  if (area->buffer2.size() != n) area->buffer2.assign(n, ' ');
}

// Labels, pages, frames, images, replace rules and ShowImage boxes never take the focus.
bool TakesInput(int type) {
  switch (type) {
    case fotUndefined: case fotLabel: case fotPage: case fotBevel: case fotImage: case fotReplace: case fotShowImage:
      return false;
    // A type not listed above counts as taking input, so a new kind of object that must stay out
    // of the focus chain has to be added to the list.
    default: return true;
  }
}

// Zero bytes count as blank too, because a record buffer that was never filled with text may hold
// either.
bool IsBlank(const uint8_t *p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t c) { return c == ' ' || c == 0; });
}

}  // namespace

// Overwrites the whole record, including the deletion mark in byte 0, with buffer1, which
// SaveClick and MoveClick fill. With freshly sized buffers the result is a blank record. The
// caller has to bring the controls up to date afterwards.
void CopyPreviousRecord(WorkArea *area, uint8_t *buffer) {
  if (!area || !buffer || area->recordLength <= 0) return;
  EnsureExtraBuffers(area);
  std::copy(area->buffer1.begin(), area->buffer1.end(), buffer);
  // Blanks, not zero bytes: a blank memo number is "no memo" to every reader.
  for (int f = 1; f <= area->fieldCount; ++f)
    if (area->Field(f).type == ftMemo) std::fill_n(FieldBytes(area, buffer, f), area->Field(f).length, ' ');
}

// Collects in buffer2 the last value that was not blank, field by field, so CopyValue can reach
// further back than one record. If record 5 has "Bonn" in a field and record 6 leaves it blank,
// buffer2 still holds "Bonn" after both. The typed values must already be in the record buffer, so
// call ControlsToRecord first.
void FormSession::RememberFieldValues() {
  if (mode.design || !area || !buffer || area->recordLength <= 0) return;
  EnsureExtraBuffers(area);
  for (int f = 1; f <= area->fieldCount; ++f) {
    const FieldDesc &fd = area->Field(f);
    // A memo field holds the number of a memo and not its text, so it is no value to repeat in
    // another record.
    if (fd.type == ftMemo) continue;
    const uint8_t *p = FieldBytes(area, buffer, f);
    if (IsBlank(p, fd.length)) continue;
    // A link of "0" stands for no link, but its bytes are not blank and pass IsBlank. It has to be
    // read as text to be left out, else it would replace the last real link.
    if (fd.type == ftRelate || fd.type == ftPoint) {
      std::string t;
      if (GetFieldText(area, buffer, f, t, 255) != 0) continue;
      if (TrimmedCopy(t) == "0") continue;
    }
    std::copy(p, p + fd.length, FieldBytes(area, area->buffer2.data(), f));
  }
}

// Acts only when the state really turns, so repeated calls cost nothing and leave the buttons as
// they are. A display-only window never turns Save on, except in the layout editor. While
// appending, Next follows Save: there is no going on to another new record before something was
// entered in this one.
void FormSession::SetSaveState(bool isChanged) {
  if (isChanged && !saveEnabled && (!mode.displayOnly || mode.design)) {
    saveEnabled = true;
    cancelCaptionMsg = 179;
    if (mode.append && nextVisible) nextEnabled = true;
  } else if (!isChanged && saveEnabled) {
    saveEnabled = false;
    cancelCaptionMsg = 170;
    if (mode.append) nextEnabled = false;
  }
}

void FormSession::SetFormCaption() {
  if (mode.design || !area) return;
  const std::string alias = TranslatedCopy(TableAlias(area), kOemToAnsi);
  if (mode.query) {
    windowCaption = MsgText(353) + " " + alias;
    return;
  }
  // A caption set from elsewhere is used once. It is cleared here, so the following call builds
  // the usual caption with the record number again.
  if (!caption.empty()) {
    windowCaption = caption;
    caption.clear();
    return;
  }
  const bool deleted = buffer && buffer[0] == '*';
  if (mode.append)
    windowCaption = MsgText(354) + " " + alias + " : " + std::to_string(record);
  else
    windowCaption = alias + " : " + std::to_string(record) + "/" + std::to_string(area->recordCount);
  // The deletion mark has two forms: a bare "*" directly after the record number, or message 725
  // at the very end, after the key text. BetterDelInfo picks one, so both never appear together.
  if (deleted && !BetterDelInfo) windowCaption += "*";
  // The record's key text stands for the title.
  if (NExType *title = area->keyExpr && buffer ? PrjExpression(area->keyExpr) : nullptr) {
    // A key expression that fails only costs the caption its last part. The error list is put back
    // as it was, so that a caption never causes an error box.
    const std::vector<ErrorEntry> before = PendingErrors();
    SetExprRecord(*title, area, buffer);
    std::string t;
    if (EvaluateExprText(*title, t, 255) == 0) windowCaption += " = " + TrimmedCopy(TranslatedCopy(t, kOemToAnsi));
    else RestoreErrors(before);
  }
  if (deleted && BetterDelInfo) windowCaption += MsgText(725);
}

// Brings the window to its starting state for the record now in the buffer. It clears changed, so
// a caller that has a change to keep must set it again afterwards, as Anzeigen does for replace
// rules.
void FormSession::PrepareFormShow() {
  SetFormCaption();
  if (direction == 3 || mode.design) backVisible = nextVisible = false;
  if (mode.append) backVisible = false;
  if (!mode.design && !mode.query) FillPageLists(1);
  changed = false;
  saveEnabled = true;  // so that SetSaveState turns it off and recaptions Cancel
  SetSaveState(false);
  // From here on AnyChange and AnyExit react to the controls; before this the filling of the
  // controls must not count as typing. A result of -1 means that no button has decided yet.
  ready = true;
  result = -1;
}

// The one place where records are written, read and left. Mode 1 opens on startRecord, 2 writes
// and closes, 3 leaves without writing, 4 writes and moves one step in direction. The order is
// fixed: write the old record, choose the next number, read it, run the entry program, fill the
// controls. Returns 0 or the error; a failed write returns the value also kept in saveError.
int32_t FormSession::Anzeigen(int displayMode) {
  int32_t err = 0;
  bool found = false;
  const bool moving = displayMode == 4;
  // One step in the direction from record; 0 when the scope ends.
  auto step = [&](int32_t &r) {
    // A failing step sets the number to 0 as well as err, so that the loop below cannot go on with
    // a record number that was not confirmed.
    if (int32_t e = ScopeNextRecNo(area, area->masterIndex, direction, r, scopeMode, scopeRecord)) {
      err = PushErr(31070300, e, std::to_string(r));
      r = 0;
    }
  };
  if (displayMode == 1) {
    record = startRecord;
    startRecord = 0;
  } else if (displayMode == 2 || displayMode == 4) {
    // Writing needs a change, permission and a real record number. An unchanged record is not
    // written, which spares the table a needless write on mere browsing.
    if (!mode.displayOnly && !mode.query && changed && mode.writeBack && record > 0) {
      if (int32_t e = WriteRecordThrough(area, record, buffer)) {
        // A record that could not be written stays in the window as typed, still changed:
        // the person can save again or cancel; closing would lose what was typed.
        saveError = PushErr(31070200, e, std::to_string(record));
        ShowError(owner, ShowWarningErrors != 0, false);
        open = true;
        return saveError;
      }
      saveError = 0;
    }
    if (displayMode == 2) record = 0;
    if (moving) {
      // A new record is numbered one past the last: with 40 records it is 41. The buffer is
      // blanked first, so nothing of the record before remains unless CarryOn and the table's own
      // flag both ask for it.
      if (mode.append) {
        std::fill_n(buffer, area->recordLength, ' ');
        record = area->recordCount + 1;
        if (CarryOn == 1 && area->carryOnFlag) CopyPreviousRecord(area, buffer);
        found = true;
      } else {
        // previousRecord keeps the last real position. It is the way back when the scope ends, and
        // the starting point when record is 0.
        if (record > 0)
          previousRecord = record;
        else
          record = previousRecord;
        step(record);
      }
    }
  }
  // Read, and skip what the FOR condition refuses.
  if (displayMode != 2 && displayMode != 3 && !mode.append && record > 0 && !err) {
    while (record > 0 && !err) {
      if (int32_t e = ReadRecord(area, record, buffer)) {
        err = PushErr(31070400, e, std::to_string(record));
        break;
      }
      if (!condition) {
        found = true;
        break;
      }
      // The condition is evaluated on the buffer just read, so the read must come first.
      // TestExprCondition gives 0 for accepted and 1 for refused; any other value is an error and
      // ends the search.
      SetExprRecord(*condition, area, buffer);
      int32_t t = TestExprCondition(*condition);
      if (t == 0) {
        found = true;
        break;
      }
      if (t != 1) {
        err = PushErr(31070500, t, std::to_string(record));
        break;
      }
      // The number is kept because step changes it, and sets it to 0 on an error. The message has
      // to name the record from which the step was tried.
      const int32_t at = record;
      step(record);
      if (err) err = PushErr(31070600, err, std::to_string(at));
    }
    // Having moved on one way, there is a record to return to the other way: direction 0 is
    // forward and opens Back, direction 1 is back and opens Next.
    if (found && moving) {
      if (direction == 0 && backVisible) backEnabled = true;
      if (direction == 1 && nextVisible) nextEnabled = true;
    }
  }
  if (displayMode == 1 && mode.append && record > 0) found = true;
  if (displayMode != 2 && displayMode != 3 && !err) {
    // The scope ended without a match. The buffer may by now hold a record the condition refused:
    // from record 7, with 8 and 9 refused, it holds 9. Reading record 7 again makes buffer and
    // record number agree.
    if (!found && previousRecord > 0 && moving) {
      record = previousRecord;
      if (int32_t e = ReadRecord(area, record, buffer)) err = PushErr(31070400, e, std::to_string(record));
    }
    bool entryRan = false;
    // The entry program runs before RecordToControls, so what it puts into the record is seen in
    // the window.
    if (!err && mode.runEntryProgram && !mode.query && record > 0 && area->baseArea && (found || moving))
      entryRan = RunEntryProgram();
    if (!err && record > 0 && (found || moving))
      if (int32_t e = RecordToControls()) err = PushErr(31070700, e, std::to_string(record));
    // The record just read is unchanged: a rule that changes it is a change to save, shown
    // with Save enabled as when it runs on entering a field.
    bool rulesChanged = false;
    if (!err && entryRan && layout.hasReplaceRules) {
      changed = false;
      ApplyReplaceRules(0, 0, false);
      rulesChanged = changed;
    }
    if (!err && found && form)
      for (FormObject &o : form->objects)
        if (o.ObjType == fotListBox) o.NeedsFill = 1;
    if (!err && (found || moving)) {
      PrepareFormShow();
      // PrepareFormShow has just cleared changed and turned Save off, therefore the rules' change
      // is set again only after it.
      if (rulesChanged) {
        changed = true;
        SetSaveState(true);
      }
      RefreshActingObjects();
    }
  }
  if (displayMode == 3) {
    PushErr(31070105);
    record = 0;
  }
  ShowError(owner, ShowWarningErrors != 0, false);
  // What becomes of the window: an error closes it, a record found keeps it open, and a move that
  // found nothing stays on the old record and disables the button of that direction. Modes 2 and 3
  // reach the last branch and close.
  if (err) {
    open = false;
  } else if (found) {
    open = true;
  } else if (moving) {
    if (direction == 0) nextEnabled = false;
    if (direction == 1) backEnabled = false;
    open = true;
  } else {
    open = false;
  }
  return err;
}

// Called for each edit in a control. Changes made while the session is not ready, or in a disabled
// control, do not count. Types outside the list leave changed as it was, and SetSaveState then
// merely repeats the present state.
void FormSession::AnyChange(int object) {
  if (!ready || mode.displayOnly || object < 1 || object > kFormSlots) return;
  const FormControlView &v = view[static_cast<size_t>(object)];
  if (!v.enabled) return;
  switch (form ? form->Obj(object).ObjType : 0) {
    case fotCharField: case fotNumField: case fotLogField: case fotGraphField: case fotComboBox: case fotDateField: {
      changed = true;
      const int f = form->Obj(object).FieldNo;
      // An edit in a field used by a key marks the state of the key index with 255; deleting such
      // a field's value in KeyDown sets the same mark.
      if (area && f >= 1 && f <= area->fieldCount && area->Field(f).reindexFlag) area->keyIndexState = 255;
      break;
    }
    default: break;
  }
  SetSaveState(changed);
}

void TellValueRefused(const WorkArea *area, int field, int message, const std::string &value, void *owner) {
  ShowMsgBox(MsgText(423), MsgText(message) + " " + FieldNameByNumber(area, field) + ": " + value, kMbOk,
             reinterpret_cast<intptr_t>(owner));
}

// Tries the number on a blank record of its own, so the real buffer is never touched. The answer
// is that of PutFieldText, and errors from the trial are taken back, since a number that does not
// fit is an answer here and no failure.
bool RecordNumberFits(const WorkArea *area, int field, int32_t record) {
  if (!area || field < 1 || field > area->fieldCount || area->recordLength < 1) return false;
  std::vector<uint8_t> scratch(static_cast<size_t>(area->recordLength), ' ');
  const std::vector<ErrorEntry> before = PendingErrors();
  const bool fits = PutFieldText(area, scratch.data(), field, std::to_string(record), 255) == 0;
  RestoreErrors(before);
  return fits;
}

// Checks and settles a field when the focus leaves it. False means that a value was refused and
// the old one is back; callers such as KeyDown then stop before saving or moving. An object with
// nothing to check gives true.
bool FormSession::AnyExit(int object) {
  if (!ready || !form || object < 1 || object > kFormSlots) return true;
  FormControlView &v = view[static_cast<size_t>(object)];
  const FormObject &o = form->Obj(object);
  if (!v.enabled) return true;
  const bool bound = area && o.FieldNo >= 1 && o.FieldNo <= area->fieldCount;
  bool kept = true;
  // A value its field cannot take is refused with a word naming the field, and the field
  // holds again what it held when it was entered: nothing typed goes away unseen.
  auto refuse = [&](int message) {
    // The message comes first, while the control still holds the refused text it quotes. Then the
    // old text returns to the control, and from there to the record, so that both agree.
    TellValueRefused(area, o.FieldNo, message, TrimmedCopy(v.text), owner);
    v.text = v.entryText;
    ControlsToRecord(object, false);
    kept = false;
  };
  if (o.ObjType == fotDateField) {
    // An empty date is allowed. Without a table field behind the control, a wrong date just goes
    // back to the old text without a message.
    if (!TrimmedCopy(v.text).empty() && !IsValidDateText(v.text)) {
      if (bound) {
        refuse(1792);
      } else {
        v.text = v.entryText;
      }
    }
  } else if (o.ObjType == fotNumField && bound) {
    std::string t = v.text;
    // A decimal comma is accepted as typed: "3,5" is read as 3.5. Only the copy is changed, so a
    // refusal still shows the person's own text.
    std::replace(t.begin(), t.end(), ',', '.');
    const std::string trimmed = TrimmedCopy(t);
    double x = 0;
    if (trimmed.empty()) {
      // nothing to check
    } else if (ParseReal(trimmed, x) != 0) {
      refuse(1791);
    } else {
      const FieldDesc &fd = area->Field(o.FieldNo);
      // The number is laid out as the field would store it. In a field of length 5 with 2
      // decimals, 12.5 becomes "12.50" and fits, while 1234.5 becomes "1234.50", 7 characters, and
      // is refused.
      const std::string formatted = RealStr(x, fd.length, fd.decimals, false);
      if (formatted.size() > fd.length) {
        // Stored, it would be cut to another number.
        refuse(2351);
      } else if (NumFieldLeftAlign != 1 && formatted != v.text) {
        v.text = formatted;
      }
    }
  } else if (o.ObjType == fotComboBox) {
    AnyChange(object);
  }
  if (o.ObjType == fotGraphField && bound) ControlsToRecord(object, true);
  // The field event needs a change and must not have run already for this visit. The flag is
  // cleared after the test, so it holds back one exit only.
  if (bound && o.FieldEvent && !layout.eventProgram.empty() && changed && !fieldEventDone)
    RunFieldEvent(object, o.FieldNo);
  fieldEventDone = false;
  // A field of the table's key goes into the record at once, so that the caption shows it.
  if (bound && changed && buffer && area->Field(o.FieldNo).reindexFlag) {
    TypedToRecord();
    SetFormCaption();
  }
  // Replace rules come last, because they work with the value as it stands after the check, the
  // formatting and the field event.
  if (layout.hasReplaceRules) ApplyReplaceRules(object, 0, false);
  return kept;
}

int FormSession::FirstObjectOnPage(int page) const {
  if (!form) return 0;
  for (int u = 1; u <= kFormSlots; ++u) {
    const FormObject &o = form->Obj(u);
    if (o.Page != page || !TakesInput(o.ObjType) || !layout.Spec(u)) continue;
    // The first input object by number decides. If it is disabled, the chain of links from it
    // gives the answer, which can be 0 when no enabled object is reached.
    return view[static_cast<size_t>(u)].enabled ? u : NeighbourObject(u, true);
  }
  return 0;
}

void FormSession::SaveClick() {
  // The layout editor: Save with nothing changed counts as cancel.
  if (mode.design) {
    result = saveEnabled ? 1 : 0;
    open = false;
    return;
  }
  const uint8_t keepDirection = direction;
  // 2 is neither of the two directions MoveClick uses. Where storing or writing fails, the old
  // direction returns, since the window goes on.
  direction = 2;
  if (saveEnabled) {
    // A value that cannot be stored, or a write that fails, keeps the window open on what
    // was typed: nothing is written and the caller is not told of a save.
    if (ControlsToRecord(0, false) != 0) {
      direction = keepDirection;
      return;
    }
    // Stands after ControlsToRecord, so that the typed values are in the buffer and are
    // remembered.
    RememberFieldValues();
    // The exit program may keep the window on the record.
    if (!RunExitProgram(true)) return;
    if (Anzeigen(2) != 0) {
      direction = keepDirection;
      return;
    }
    result = 1;
  } else {
    RunExitProgram(false);
    Anzeigen(3);
    result = 0;
  }
  // The record just left becomes the previous record for CopyPreviousRecord and CopyValue. A
  // failed save has returned above and never gets this far.
  if (!mode.design && area && buffer && area->recordLength > 0) {
    EnsureExtraBuffers(area);
    std::copy(buffer, buffer + area->recordLength, area->buffer1.begin());
  }
}

void FormSession::CancelClick() {
  result = 0;
  if (mode.design) {
    open = false;
    return;
  }
  // With writeBack off, the writing branch of Anzeigen is closed, whatever the exit program may
  // have changed in the record.
  mode.writeBack = false;
  RunExitProgram(false);
  Anzeigen(3);
}

// Stores the controls, runs the exit program, then lets Anzeigen write and step. The result is 1
// during this, and goes back to its former value if the record cannot be stored or written.
void FormSession::MoveClick(bool back) {
  direction = back ? 1 : 0;
  const int32_t keepResult = result;
  result = 1;
  // What cannot be stored keeps the window on the record as typed.
  if (changed && ControlsToRecord(0, false) != 0) {
    result = keepResult;
    return;
  }
  RememberFieldValues();
  if (!RunExitProgram(changed)) return;
  std::vector<uint8_t> previous;
  if (area && buffer && area->recordLength > 0) {
    EnsureExtraBuffers(area);
    // buffer1 must take the record before Anzeigen runs: Anzeigen overwrites the buffer with the
    // next record, and for a new record may copy from buffer1. The old content is kept for a write
    // that fails.
    previous = area->buffer1;
    std::copy(buffer, buffer + area->recordLength, area->buffer1.begin());
  }
  // A record that was not written is not the previous record of the next one.
  if (const int32_t e = Anzeigen(4); e != 0 && e == saveError) {
    if (!previous.empty()) area->buffer1 = previous;
    result = keepResult;
  }
}

// ---------------------------------------------------------------- keys

bool FormHelpLineShown = false;

namespace {
// Stands in until a real question box is installed. Its answer 2 is neither 6 nor 7, so
// EscapePressed does nothing and the window stays open.
int NoQuestion(int, int, int, int, void *, int &) { return 2; }
}  // namespace

int (*AskFormQuestionHook)(int, int, int, int, void *, int &) = NoQuestion;

// Follows the links of the objects until it meets an enabled input object on the same page. If
// field 3 leads to label 4, the search goes on by number to 5. Gives 0 when it leaves the slots or
// comes back to the start; the caller then leaves the focus alone.
int FormSession::NeighbourObject(int object, bool forward) const {
  if (!form || object < 1 || object > kFormSlots) return 0;
  const int page = form->Obj(object).Page;
  int u = object;
  bool byNumber = false;
  // Both directions are bounded: a ring of links that never returns to the start must end.
  for (int steps = 0; steps < 200; ++steps) {
    // An object that takes no input (a label between two fields) passes on to the next number.
    if (byNumber) u += forward ? 1 : -1;
    else u = forward ? form->Obj(u).NextObject : form->Obj(u).PrevObject;
    if (u < 1 || u > kFormSlots || u == object) return 0;
    const FormObject &o = form->Obj(u);
    // Only objects that take no input, or have no layout, are passed by number. A disabled field,
    // or one on another page, still has links of its own, and those are followed.
    byNumber = !TakesInput(o.ObjType) || !layout.Spec(u);
    if (!byNumber && o.Page == page && view[static_cast<size_t>(u)].enabled) return u;
  }
  return 0;
}

// Fetches an earlier value for one field: first the last one that was not blank from buffer2, then
// the one of the previous record from buffer1. A value equal to the present one is dropped, as
// copying it would change nothing. True means that something was copied and the focus may have
// moved on.
bool FormSession::CopyValue(int object) {
  if (!form || !area || !buffer || object < 1 || object > kFormSlots) return false;
  const FormObject &o = form->Obj(object);
  const int f = o.FieldNo;
  if (f < 1 || f > area->fieldCount || f > kMaxTableFields) return false;
  EnsureExtraBuffers(area);
  std::string current, value;
  GetFieldText(area, buffer, f, current, 255);
  GetFieldText(area, area->buffer2.data(), f, value, 255);
  if (TrimmedCopy(value) == TrimmedCopy(current)) value.clear();
  if (TrimmedCopy(value).empty()) {
    GetFieldText(area, area->buffer1.data(), f, value, 255);
    if (TrimmedCopy(value) == TrimmedCopy(current)) value.clear();
  }
  // Set before the value is known to be of use, so the plus sign is held back from the text even
  // when there is nothing to copy.
  swallowPlus = true;
  if (TrimmedCopy(value).empty()) {
    SetFormCaption();
    return false;
  }
  FormControlView &v = view[static_cast<size_t>(object)];
  const std::string ansi = TranslatedCopy(value, kOemToAnsi);
  switch (o.ObjType) {
    case fotCharField: case fotNumField: v.text = ansi; break;
    // The field of a combobox holds the item's number, so the text also gives the index. Text that
    // is no number leaves the index as it was.
    case fotComboBox: {
      v.text = ansi;
      int32_t n = 0;
      if (ParseInt(TrimmedCopy(ansi), n) == 0) v.itemIndex = n;
      break;
    }
    case fotLogField: v.checked = (ansi == "T" || ansi == "1") ? 1 : 0; break;
    case fotDateField: {
      std::string shown = TrimmedCopy(ansi);
      const bool digits = shown.size() == 8 && std::all_of(shown.begin(), shown.end(), [](char c) { return c >= '0' && c <= '9'; });
      // Only eight digits count as a stored date. A blank or damaged one is not shown, and the
      // control keeps its text.
      if (!digits || DbfDateToText(shown) != 0) return false;
      v.text = shown;
      break;
    }
    case fotPointField:
      // A link lives in RunValue and not in the text of the control, so it is put there and
      // TypedToRecord takes it into the record.
      if (TrimmedCopy(ansi) == "0") return false;
      if (ParseInt(TrimmedCopy(ansi), form->Obj(object).RunValue) != 0) return false;
      TypedToRecord();
      break;
    default: return false;
  }
  changed = true;
  SetSaveState(true);
  if (int next = NeighbourObject(object, true)) focus = next;
  return true;
}

// True tells the caller that the key is used up; false lets the control treat it as an ordinary
// key. wholeSelected matters only for deleting in number fields.
bool FormSession::KeyDown(int key, int object, bool wholeSelected) {
  if (mode.design) return false;
  const bool onObject = object >= 1 && object <= kFormSlots && form && layout.Spec(object);
  const FormObject *o = onObject ? &form->Obj(object) : nullptr;
  const bool writable = o && !o->ReadOnly && view[static_cast<size_t>(object)].enabled;
  switch (key) {
    case fkBackspace: case fkDelete: {
      if (!writable || mode.displayOnly) return false;
      const int t = o->ObjType;
      if (t != fotNumField && t != fotListBox && t != fotMemoField && t != fotPointField && t != fotLogField &&
          t != fotComboBox)
        return false;
      // With only part of the number selected, the key is a normal edit and belongs to the
      // control.
      if (t == fotNumField && !wholeSelected) return false;
      // The record is shown again below: what was typed in the other fields goes in first.
      TypedToRecord();
      if (t == fotNumField) {
        FormControlView &v = view[static_cast<size_t>(object)];
        // The number becomes 0: a change to save like any edit.
        if (!TrimmedCopy(v.text).empty()) changed = true;
        v.text.clear();
        // The value on entering becomes 0 as well, so a later refusal in AnyExit cannot bring back
        // the deleted number.
        v.entryText = "0";
        // While ready is off, AnyChange and AnyExit return at once, so storing the empty number
        // does not set off the handling of an edit.
        ready = false;
        ControlsToRecord(object, false);
        ready = true;
        if (changed && area && o->FieldNo >= 1 && o->FieldNo <= area->fieldCount && area->Field(o->FieldNo).reindexFlag)
          area->keyIndexState = 255;
      } else if (t == fotListBox) {
        if (o->DeleteAction) RunListAction(o->DeleteAction);
        return true;
      } else if (t == fotMemoField || t == fotPointField || t == fotLogField || t == fotComboBox) {
        if (area && o->FieldNo >= 1 && o->FieldNo <= area->fieldCount) {
          if (PutFieldText(area, buffer, o->FieldNo, "0", 255) != 0) ShowError(owner, true, false);
          // A logical field is emptied with a blank, which overwrites the "0" just stored, so it
          // is neither true nor false.
          if (t == fotLogField) std::fill_n(buffer + area->Field(o->FieldNo).offset - 1, 1, ' ');
          if (area->Field(o->FieldNo).reindexFlag) area->keyIndexState = 255;
        }
        if (t == fotPointField) form->Obj(object).RunValue = 0;
        changed = true;
      } else {
        return false;
      }
      RecordToControls();
      if (o->FieldEvent && !layout.eventProgram.empty() && o->FieldNo > 0) RunFieldEvent(object, o->FieldNo);
      SetSaveState(changed);
      return true;
    }
    case fkPageUp:
      if (o && o->ObjType == fotListBox) return false;
      if (!backVisible || !backEnabled) return false;
      // On a later page the key only brings the first page back: the record stays.
      if (page > 1) {
        page = 1;
        return true;
      }
      if (onObject && !AnyExit(object)) return true;
      MoveClick(true);
      return true;
    case fkPageDown:
      if (o && o->ObjType == fotListBox) return false;
      // Without a Next button the key means finish: the field is checked and the window saved.
      if (!nextVisible) {
        if (saveEnabled && onObject && !AnyExit(object)) return true;
        SaveClick();
        return true;
      }
      if (!nextEnabled) return false;
      if (page > 1) {
        page = 1;
        return true;
      }
      if (onObject && !AnyExit(object)) return true;
      MoveClick(false);
      return true;
    case fkUp: case fkDown: {
      if (!onObject || o->ObjType == fotListBox) return false;
      if (int u = NeighbourObject(object, key == fkDown)) focus = u;
      return true;
    }
    case fkNumPlus:
      if (!writable || o->FieldNo < 1 || o->FieldNo > kMaxTableFields || mode.displayOnly) return false;
      // The key counts as used even when no value was found, as the plus sign must not land in the
      // field.
      CopyValue(object);
      return true;
    case fkInsert: {
      if (!onObject || !view[static_cast<size_t>(object)].enabled || mode.query || mode.displayOnly) return false;
      if (o->ObjType == fotListBox) {
        if (!o->InsertAction) return false;
        RunListAction(o->InsertAction);
        return true;
      }
      if (o->ObjType != fotPointField) return false;
      // What was typed elsewhere goes into the record first, because RecordToControls below fills
      // all controls from it.
      TypedToRecord();
      if (EditLinkedRecord(area, buffer, o->FieldNo, o->ReadOnly, mode.displayOnly, mode.connections, owner)) {
        changed = true;
        SetSaveState(true);
      }
      RecordToControls();
      return true;
    }
    case fkF2: {
      if (!writable || o->ObjType != fotCharField || mode.displayOnly) return false;
      const FormControlSpec *spec = layout.Spec(object);
      FormControlView &v = view[static_cast<size_t>(object)];
      const int32_t code = PickCharacterHook(v.fontName.empty() ? spec->fontName : v.fontName, owner);
      if (code < 32 || code > 255) return true;
      // A caret outside the text, for instance after the text was shortened, means the end. The
      // caret then moves behind the new character, so several can be picked in a row.
      const size_t at = caret < 0 || static_cast<size_t>(caret) > v.text.size() ? v.text.size() : static_cast<size_t>(caret);
      v.text.insert(at, 1, static_cast<char>(code));
      caret = static_cast<int>(at + 1);
      AnyChange(object);
      return true;
    }
    case fkF3: {
      if (!mode.query || !onObject || o->ObjType != fotCharField) return false;
      if (!area || o->FieldNo < 1 || o->FieldNo > area->fieldCount) return false;
      const ScreenClass &c = FormSizeClasses[static_cast<size_t>(std::clamp(layout.geo.sizeClass, 0, 13))];
      FormControlView &v = view[static_cast<size_t>(object)];
      // The choice list needs at least five characters typed and a size class of 1024 by 768 or
      // more.
      if (v.text.size() < 5 || c.width < 1024 || c.height < 768) return false;
      std::string text = v.text;
      ShowChoiceList(area, o->FieldNo, text, owner);
      // Closing the list without a choice keeps what was typed.
      if (!text.empty()) {
        v.text = text;
        changed = true;
        SetSaveState(true);
      }
      return true;
    }
    case fkF7:
      if (!writable) return false;
      TypedToRecord();
      ApplyReplaceRules(object, o->FieldNo, true);
      if (int u = NeighbourObject(object, true)) focus = u;
      return true;
    case fkF1:
      // The switch is shared by all form windows and handed to this one's layout, so a window
      // opened later can take up the same setting.
      FormHelpLineShown = !FormHelpLineShown;
      layout.helpShown = FormHelpLineShown;
      return true;
    case fkF8:
      if (mode.query || mode.append || mode.displayOnly || !buffer) return false;
      buffer[0] = buffer[0] == '*' ? ' ' : '*';
      SetFormCaption();
      changed = true;
      SetSaveState(true);
      return true;
    case fkF10: case fkF12: {
      // Read before SaveClick, which can change it. With nothing to save, the window is left but
      // the key is passed on to the caller.
      const bool swallow = saveEnabled;
      // A value refused on leaving the field keeps the window open to look at it.
      if (saveEnabled && onObject && !AnyExit(object)) return true;
      SaveClick();
      return swallow;
    }
    case fkAltC:
      if (mode.displayOnly || !area || !buffer) return false;
      CopyPreviousRecord(area, buffer);
      RecordToControls();
      changed = true;
      SetSaveState(true);
      SetFormCaption();
      return true;
    case fkEsc:
      EscapePressed();
      return true;
    default: return false;
  }
}

void FormSession::EscapePressed() {
  // Without a change, in the layout editor, in a query, or once the person has asked for no more
  // questions, Escape cancels directly.
  if (RequestSave != 0 || mode.design || !changed || mode.query) {
    CancelClick();
    return;
  }
  int check = RequestSave != 0 ? 1 : 0;
  const int answer = AskFormQuestionHook(359, 368, 373, 382, owner, check);
  // The tick in the box is kept only with a real answer, 6 for yes or 7 for no. Closing the box
  // with any other answer changes nothing and leaves the form open.
  if (answer == 6 || answer == 7) RequestSave = check;
  if (answer == 6) {
    if (focus && !AnyExit(focus)) return;
    SaveClick();
  } else if (answer == 7) {
    CancelClick();
  }
}
