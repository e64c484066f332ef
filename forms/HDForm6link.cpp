// Reference fields of the form window: the record selection, linked records edited or
// appended in their own form with the key of a new record, typed characters on references,
// the F3 choice list, and the commands that open forms.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "engine/HDIndx3.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "engine/NPScan.h"
#include "forms/HDForm6.h"
#include "forms/HDForm6edit.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// Adapts SelectLinkedRecordHook to the wider signature of SelectReferenceHook by dropping the
// query flag.
int32_t AskLinkedRecord(WorkArea *area, int field, const std::string &startText, bool, void *owner) {
  return SelectLinkedRecordHook(area, field, startText, owner);
}
int32_t NoCharacter(const std::string &, void *) { return -1; }
std::string NoChoice(const std::vector<std::string> &, void *) { return {}; }

std::string AliasOf(WorkArea *area) { return TranslatedCopy(TableAlias(area), kOemToAnsi); }

// Keys of a selection index: Windows code page, plain-ASCII look-alikes, upper case.
std::string SelectionKey(std::string key) {
  // The order matters: the look-alike table expects Windows characters, so the OEM text is
  // converted first, and upper case is made from the plain letters last.
  TranslateStr(key, kOemToAnsi);
  TranslateStr(key, kAnsiToAscii);
  UpcaseStr(key);
  return key;
}

// The key of a new record into the given index, else into the table's key index file.
// error ids: 31050400, 31050500, 31050600
int32_t InsertNewKey(WorkArea *area, uint8_t *buffer, IndexHandle *index, NExType *keyExpression, int32_t record) {
  // An index handed in by the caller is used and left open. Otherwise the table's SFX file is
  // opened for this one key and closed again, provided UpdateKeys is set and the file exists.
  IndexHandle *ix = index;
  NExType *ixKey = nullptr;
  bool opened = false;
  if (!ix && UpdateKeys) {
    std::string sfx = area->fileName;
    ForceExt(sfx, "SFX");
    if (FileFound(sfx, false, false)) {
      // Only the errors of this attempt are dropped; what was pending before stays.
      const std::vector<ErrorEntry> before = PendingErrors();
      if (OpenIndexHook(area, ix, ixKey, false, false, sfx, false, false) == 0 && ix) opened = true;
      else ix = nullptr;
      // A key file that cannot be opened is not an error for the new record; the state 255 set
      // below records that the key was not stored.
      RestoreErrors(before);
    }
  }
  if (!ix) {
    area->keyIndexState = 255;
    return 0;
  }
  // The caller's expression comes first, then the table's own. With neither no key can be built,
  // so the state becomes 255 and no error is raised.
  NExType *expr = keyExpression ? keyExpression : (area->keyExpr ? PrjExpression(area->keyExpr) : nullptr);
  int32_t err = 0;
  std::string key;
  if (!expr) {
    area->keyIndexState = 255;
  } else {
    // Binds the expression to the buffer of the new record, so the key is computed from these
    // values.
    SetExprRecord(*expr, area, buffer);
    if (int32_t e = EvaluateExprText(*expr, key, 255)) err = PushErr(31050400, e, std::to_string(record));
  }
  if (!err && expr)
    if (int32_t e = InsertIndexKey(ix, SelectionKey(key), record)) err = PushErr(31050500, e, key);
  // The same hook with an empty file name closes the index. This also runs after a failed insert,
  // and an earlier error is kept over one from closing.
  if (opened)
    if (int32_t e = OpenIndexHook(area, ix, ixKey, false, false, "", false, false); e && !err)
      err = PushErr(31050600, e, "Index");
  return err;
}

}  // namespace

// These three pointers are called without a null test. The defaults for the character and choice
// lists return "nothing chosen", so the form code works without windows.
int32_t (*SelectReferenceHook)(WorkArea *, int, const std::string &, bool, void *) = AskLinkedRecord;
int32_t (*PickCharacterHook)(const std::string &, void *) = NoCharacter;
std::string (*ChoiceListHook)(const std::vector<std::string> &, void *) = NoChoice;

// ---------------------------------------------------------------- linked records

// error ids: 31050100, 31050701, 31050801
int32_t AppendRecordWithForm(WorkArea *area, uint8_t *recordBuffer, IndexHandle *index, bool useCarryOn,
                             const DisabledFields *disabledFields, int spare, int left, int top, int32_t &result,
                             int32_t &newRecordNumber, bool connectionsAllowed, const std::string &caption,
                             void *owner, NExType *keyExpression) {
  result = 0;
  newRecordNumber = 0;
  if (!area || !area->HasTableFile() || !recordBuffer) return PushErr(31050801);
  // The flag blocks a second append to the same table while its form is still open, for example
  // through a chain of references leading back to it.
  if (area->appendInProgress) {
    ShowMsgBox(MsgText(423), MsgText(349) + " \"" + AliasOf(area) + "\"", kMbOk, reinterpret_cast<intptr_t>(owner));
    return PushErr(31050701, 0, area->fileName);
  }
  // Fills the buffer from the previous record only if the global setting, the table's flag and the
  // caller all agree.
  if (CarryOn == 1 && area->carryOnFlag && useCarryOn) CopyPreviousRecord(area, recordBuffer);
  // The number the record will get if it is saved. After the form closes it is compared with
  // recordCount, so a form that reports success without a stored record counts as not saved.
  const int32_t number = area->recordCount + 1;
  // From here on there is no early return, so the reset at the end is reached on every normal
  // path.
  area->appendInProgress = 1;
  int32_t err = 0;
  // The position is passed with top before left, the reverse of this function's own parameters.
  if (int32_t e = EditRecordWithForm(area, recordBuffer, owner, caption, result, number, connectionsAllowed, false,
                                     false, true, true, top, left, spare, disabledFields))
    err = PushErr(31050100, e, area->fileName);
  // A key only for a record the table now holds.
  if (!err && result == 1 && number <= area->recordCount) {
    newRecordNumber = number;
    // If storing the key fails, the error is returned while result stays 1 and newRecordNumber
    // stays set, because the record itself is already in the table.
    err = InsertNewKey(area, recordBuffer, index, keyExpression, number);
  } else {
    result = 0;
  }
  area->appendInProgress = 0;
  return err;
}

// error ids: 31170200, 31170300, 31170400, 31170500, 31170700, 35170101
bool EditLinkedRecord(WorkArea *area, uint8_t *recordBuffer, int field, bool readOnly, bool displayOnly,
                      bool connectionsAllowed, void *owner) {
  if (!area || !recordBuffer || field < 1 || field > area->fieldCount) return false;
  bool linked = false;
  // Each exit after the argument check goes through this, so collected errors are shown before the
  // function returns.
  auto done = [&] {
    ShowErrorsAfterRecordWindow(owner);
    return linked;
  };
  std::string text;
  if (int32_t e = GetFieldText(area, recordBuffer, field, text, 255)) {
    PushErr(31170700, e, area->Field(field).name);
    return done();
  }
  const int link = area->Field(field).linkedArea;
  WorkArea *target = link >= 1 && link <= kWorkAreaSlots ? WorkAreaTable[static_cast<size_t>(link)] : nullptr;
  if (!target || !target->HasTableFile()) {
    PushErr(35170101, 0, area->Field(field).name);
    return done();
  }
  int32_t record = 0;
  text = TrimmedCopy(text);
  // Blank text skips the parsing and leaves record at 0, which leads to the append branch.
  if (!text.empty() && ParseInt(text, record) != 0) {
    PushErr(31170200, 0, text);
    return done();
  }
  std::vector<uint8_t> buffer;
  try {
    // Filled with blanks, so a new record starts out empty; at least one byte is allotted.
    buffer.assign(static_cast<size_t>(std::max(target->recordLength, 1)), ' ');
  } catch (const std::bad_alloc &) {
    PushErr(31170300);
    return done();
  }
  if (record != 0) {
    if (int32_t e = ReadRecord(target, record, buffer.data())) {
      PushErr(31170400, e, std::to_string(record));
      return done();
    }
    int32_t result = 0;
    EditRecordWithForm(target, buffer.data(), owner, "", result, record, connectionsAllowed, displayOnly, false, false,
                       false, 0, 0, 0, nullptr);
    // The form was called without write-back, so the changed buffer reaches the table only here,
    // and only when the form reports 1.
    if (result == 1)
      if (int32_t e = WriteRecordThrough(target, record, buffer.data())) PushErr(31170500, e, std::to_string(record));
  } else if (!readOnly && !displayOnly) {
    int32_t result = 0, added = 0;
    AppendRecordWithForm(target, buffer.data(), nullptr, true, nullptr, 0, 0, 0, result, added, true, "", owner,
                         nullptr);
    if (result == 1 && added > 0 && !RecordNumberFits(area, field, added)) {
      // The new record stays in its table; the field keeps what it held.
      TellValueRefused(area, field, 2351, std::to_string(added), owner);
    } else if (result == 1 && added > 0) {
      // Changes only the caller's record buffer; writing that record to its table is left to the
      // caller.
      if (int32_t e = PutFieldText(area, recordBuffer, field, std::to_string(added), 255))
        PushErr(31170700, e, area->Field(field).name);
      else
        linked = true;
    }
  }
  return done();
}

// Returns true only when a record was chosen and its number fits the field. In the other cases the
// control is redrawn from the record, which also removes a character typed ahead.
bool FormSession::SelectReferenceValue(int object, const std::string &startText) {
  if (!form || !area || object < 1 || object > kFormSlots) return false;
  FormObject &o = form->Obj(object);
  const int32_t chosen = SelectReferenceHook(area, o.FieldNo, startText, mode.query, owner);
  if (chosen > 0 && !RecordNumberFits(area, o.FieldNo, chosen)) {
    // Cut to the field's width the number would link another record: the field keeps its
    // record, and the person is told as for a number typed too wide.
    TellValueRefused(area, o.FieldNo, 2351, std::to_string(chosen), owner);
    ShowComputedField(object);
    return false;
  }
  if (chosen > 0) {
    // The value must go into the record before the field event runs, so that the event sees the
    // new reference.
    o.RunValue = chosen;
    TypedToRecord();
    changed = true;
    if (o.FieldEvent && !layout.eventProgram.empty()) {
      RunFieldEvent(object, o.FieldNo);
      fieldEventDone = true;
    }
  }
  ShowComputedField(object);
  return chosen > 0;
}

// Returns true when the key has been dealt with and false when the control should handle it
// itself. Read-only objects and design mode leave every key alone.
bool FormSession::KeyPress(char ch, int object) {
  if (mode.design || !form || object < 1 || object > kFormSlots || !layout.Spec(object)) return false;
  const FormObject &o = form->Obj(object);
  if (o.ReadOnly) return false;
  const bool editable = !mode.displayOnly;
  const bool reference = o.ObjType == fotPointField && view[static_cast<size_t>(object)].enabled;
  const bool enter = ch == '\r' || ch == '\n';
  auto moveOn = [&] {
    if (int next = NeighbourObject(object, true)) focus = next;
  };
  // These keys open the selection without a start text. The focus moves on only after a choice,
  // but the key counts as used either way.
  if (reference && editable && (enter || ch == ' ' || ch == kCtrlV)) {
    if (SelectReferenceValue(object, "")) {
      SetSaveState(changed);
      moveOn();
    }
    return true;
  }
  if (enter) {
    if (o.ObjType == fotListBox) {
      ListDblClick(object);
      return true;
    }
    moveOn();
    return true;
  }
  // The cast keeps characters above 127 from being negative, so accented letters also start a
  // selection.
  if (reference && editable && static_cast<uint8_t>(ch) > 32) {
    // Type-ahead: the character is the start of the selection.
    view[static_cast<size_t>(object)].text = std::string(1, ch);
    if (SelectReferenceValue(object, std::string(1, ch))) {
      // A changed reference in a field with reindexFlag sets the same state 255 that InsertNewKey
      // uses for a key that was not stored.
      if (o.FieldNo >= 1 && o.FieldNo <= area->fieldCount && area->Field(o.FieldNo).reindexFlag)
        area->keyIndexState = 255;
      moveOn();
      SetSaveState(true);
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- choice list

bool ChoiceListEntries(WorkArea *area, int field, const std::string &text, std::vector<std::string> &entries) {
  // Returns false only when a record cannot be read. A missing table or wrong field number gives
  // true with an empty list.
  entries.clear();
  if (!area || field < 1 || field > area->fieldCount) return true;
  // The search text is converted to the code page of the table and to upper case, since the field
  // contents are compared in that form.
  const std::string wanted = UpperCopy(TranslatedCopy(text, kAnsiToOem));
  const FieldDesc &fd = area->Field(field);
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(area->recordLength, 1)));
  std::unordered_set<std::string> seen;
  std::vector<std::string> found;  // code page 437
  std::string value, upper;
  for (int32_t r = 1; r <= area->recordCount; ++r) {
    if (ReadRecord(area, r, buffer.data()) != 0) return false;
    // Field offsets count from 1, hence the - 1.
    const char *p = reinterpret_cast<const char *>(buffer.data()) + fd.offset - 1;
    value.assign(p, fd.length);
    TrimStr(value);
    upper = value;
    UpcaseStr(upper);
    // Matches the text anywhere in the value; an empty search text matches every record.
    if (upper.find(wanted) == std::string::npos) continue;
    // Values that differ only in case appear once, in the spelling of the first record that has
    // them.
    if (seen.insert(upper).second) found.push_back(value);
  }
  // Sorting comes before the conversion to Windows characters because CollationTable is indexed
  // with the bytes of the table's code page.
  std::sort(found.begin(), found.end(), [](const std::string &a, const std::string &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return CollationTable[static_cast<uint8_t>(x)] < CollationTable[static_cast<uint8_t>(y)];
    });
  });
  entries.reserve(found.size());
  for (const std::string &v : found) entries.push_back(TranslatedCopy(v, kOemToAnsi));
  return true;
}

void ShowChoiceList(WorkArea *area, int field, std::string &text, void *owner) {
  // Tables of up to 20 records get no choice list, and text keeps what was typed.
  if (!area || area->recordCount <= 20) return;
  std::vector<std::string> entries;
  ShowHourglass();
  const bool read = ChoiceListEntries(area, field, text, entries);
  HideHourglass();
  // Cleared only after the search has used it, so a read error or an empty list hands back an
  // empty text.
  text.clear();
  if (!read) {
    ShowError(owner, true, false);
    return;
  }
  if (!entries.empty()) text = ChoiceListHook(entries, owner);
}

// ---------------------------------------------------------------- commands

namespace {
// Gives EditRecordWithForm the signature of the command hook, filling in 0 and no disabled fields
// for the last two arguments.
int32_t EditRecordForCommands(WorkArea *area, uint8_t *recordBuffer, void *owner, const std::string &caption,
                              int32_t &result, int32_t recordNumber, bool connectionsAllowed, bool displayOnly,
                              bool queryMode, bool writeBack, bool appendMode, int top, int left) {
  return EditRecordWithForm(area, recordBuffer, owner, caption, result, recordNumber, connectionsAllowed,
                            displayOnly, queryMode, writeBack, appendMode, top, left, 0, nullptr);
}
}  // namespace

// Connects the commands to the form windows; it has to run before a command uses FormEntryHooks to
// reach them.
void InstallFormCommandHooks() {
  FormEntryHooks.editRecord = EditRecordForCommands;
  FormEntryHooks.showTable = OpenTableForm;
  FormEntryHooks.append = OpenAppendForm;
  FormEntryHooks.exportForm = ExportFormFile;
}
