// Form statements of programs: EDT, DSP and EDTM show the current table in its data-entry
// form, EDM opens the memo editor on a memo field of the current table.
#include <algorithm>
#include <vector>

#include "commands/HDCom.h"
#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "engine/HDIO.h"
#include "engine/HDMemo.h"
#include "engine/HDUSE.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

namespace {

// An error id whose last two digits have the bit of value 4 set means the user cancelled.
bool IsCancelId(int32_t id) { return (id % 100 & 4) != 0; }

bool HasCurrentTable(const ProgramRun &run) { return run.currentArea && run.currentArea->HasTableFile(); }

// The forms open at the program's owner window when setting 90 asks for it, else at 0, 0.
void FormPosition(const ProgramRun &run, int &left, int &top) {
  int32_t l = 0, t = 0;
  if (OpenWithinFrame != 0 && run.prog.ownerComponent) WindowOrigin(run.prog.ownerComponent, l, t);
  left = l;
  top = t;
}

// The program's record buffer in the table's form. Returns the form's error id; saved is
// true when the user left with Save. Without the form runtime: as a user who cancels.
int32_t EditBufferInForm(ProgramRun &run, bool displayOnly, bool &saved) {
  saved = false;
  if (!FormEntryHooks.editRecord || !run.recordBuffer) return 0;
  WorkArea *area = run.currentArea;
  const int32_t record = area->currentRecord;
  int left = 0, top = 0;
  FormPosition(run, left, top);
  int32_t result = 0;
  // Save writes the record itself, so the buffer and the file agree afterwards.
  const int32_t err = FormEntryHooks.editRecord(area, run.recordBuffer, run.prog.ownerComponent, "", result, record,
                                                !displayOnly, displayOnly, false, true, false, top, left);
  area->currentRecord = record;
  saved = err == 0 && result == 1;
  return err;
}

// A cancel is told to the run by 99: the notices the window pushed for it ("not saved") are no
// errors, and left pending, a later box of the run (its handler's) would show one in place of
// its own error. What was pending before the window stays.
void DropCancelNotices(size_t pendingBefore) {
  std::vector<ErrorEntry> entries = PendingErrorEntries();
  if (entries.size() <= pendingBefore) return;
  const auto from = entries.begin() + static_cast<std::ptrdiff_t>(pendingBefore);
  entries.erase(std::remove_if(from, entries.end(), [](const ErrorEntry &e) { return IsCancelId(e.id); }),
                entries.end());
  SetPendingErrorEntries(entries);
}

void DoEditRecord(ProgramRun &run, ProgramStatement &) {
  if (!HasCurrentTable(run)) return void(run.errorCode = 8801);
  const size_t pendingBefore = PendingErrorEntries().size();
  bool saved = false;
  const int32_t err = EditBufferInForm(run, false, saved);
  if (err != 0) run.errorCode = IsCancelId(err) ? 99 : 8802;
  else if (!saved) run.errorCode = 99;
  if (run.errorCode == 99) DropCancelNotices(pendingBefore);
}

void DoShowRecord(ProgramRun &run, ProgramStatement &) {
  if (!HasCurrentTable(run)) return void(run.errorCode = 16201);
  bool saved = false;
  EditBufferInForm(run, true, saved);
  ClearErrorStack();
}

void DoEditTable(ProgramRun &run, ProgramStatement &) {
  if (!HasCurrentTable(run)) return void(run.errorCode = 9101);
  if (!FormEntryHooks.showTable) return;
  WorkArea *area = run.currentArea;
  const int32_t record = area->currentRecord;
  int left = 0, top = 0;
  FormPosition(run, left, top);
  const std::string from = record > 0 ? std::to_string(record) : std::string();
  if (FormEntryHooks.showTable(area, 0, 0, from, run.filter, false, "", run.prog.ownerComponent, top, left) != 0)
    ShowError(run.prog.ownerComponent, ShowWarningErrors != 0, false);
  area->currentRecord = record;
  // The form may have saved the current record: the buffer takes what the file now holds,
  // so that a later write of the buffer keeps the user's changes.
  if (run.recordBuffer && record >= 1 && record <= area->recordCount) ReadRecord(area, record, run.recordBuffer);
}

// messages: 355
void DoEditMemo(ProgramRun &run, ProgramStatement &st) {
  if (!HasCurrentTable(run)) return void(run.errorCode = 12101);
  WorkArea *area = run.currentArea;
  const int field = FieldNumber(area, TrimmedCopy(OperandAt(st, 1)));
  if (field < 1 || field > area->fieldCount) return void(run.errorCode = 12102);
  if (area->Field(field).type != ftMemo) return void(run.errorCode = 12103);
  const std::string caption = MsgText(355) + "\"" + TranslatedCopy(FieldAlias(area, field), kOemToAnsi) + "\"";
  bool editable = true;
  WorkArea *a = area;
  const int32_t err =
      EditMemoField(a, run.recordBuffer, field, 0, MemoFontSize, caption, editable, run.prog.ownerComponent);
  if (err != 0) run.errorCode = IsCancelId(err) ? 99 : 12104;
}

}  // namespace

const StatementRow kFormRows[] = {
    {88, DoEditRecord},
    {162, DoShowRecord},
    {91, DoEditTable},
    {121, DoEditMemo},
};
const size_t kFormRowCount = std::size(kFormRows);
