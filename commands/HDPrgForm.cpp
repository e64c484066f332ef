// Form statements of programs: EDM opens the memo editor on a memo field of the current table.
#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "engine/HDMemo.h"
#include "engine/HDUSE.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"

namespace {

// An error id whose last two digits have the bit of value 4 set means the user cancelled.
bool IsCancelId(int32_t id) { return (id % 100 & 4) != 0; }

// messages: 355
void DoEditMemo(ProgramRun &run, ProgramStatement &st) {
  WorkArea *area = run.currentArea;
  if (!area || !area->HasTableFile()) return void(run.errorCode = 12101);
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
    {121, DoEditMemo},
};
const size_t kFormRowCount = std::size(kFormRows);
