// Record selection statements of programs: RSUB picks a record of the table a field links
// to, RSEL one and MSELECT several records of the current table by its KEY expression.
#include "commands/HDPrgSelect.h"

#include <cstring>

#include "commands/HDPrg.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "platform/os/osend.h"
#include "support/HSstr1.h"

namespace {

int32_t NoSelection(ProgramSelection &) { return 0; }

// A value operand without one pair of enclosing quotes; false when it cannot be computed.
bool UnquotedValue(ProgramRun &run, const ProgramStatement &st, int i, std::string &out) {
  return run.TextOperandValue(OperandAt(st, i), out);
}

// Program text is in the DOS code page, the dialog's in the Windows one.
std::string ToWindows(std::string s) {
  TranslateLongStr(s, kOemToAnsi);
  return s;
}

ProgramSelection StartSelection(const ProgramRun &run, const std::string &caption) {
  ProgramSelection s;
  s.area = run.currentArea;
  s.caption = ToWindows(caption);
  s.height = StrLibScreenHeight / 2;
  s.width = SelectDialogWidth;
  s.owner = run.prog.ownerComponent;
  return s;
}

int32_t RunSelection(ProgramSelection &s) {
  const int32_t chosen = ProgramSelectHook(s);
  SelectDialogWidth = s.width;
  return chosen;
}

// The dialog lists the current table through the program's record buffer: the program's
// record and its buffer are as they were afterwards.
int32_t SelectOwnRecord(ProgramRun &run, ProgramSelection &s) {
  WorkArea *area = run.currentArea;
  const int32_t record = area->currentRecord;
  const auto bytes = static_cast<size_t>(area->recordLength);
  std::vector<uint8_t> scratch;
  if (!run.recordBuffer) scratch.assign(bytes, ' ');
  uint8_t *buffer = run.recordBuffer ? run.recordBuffer : scratch.data();
  const std::vector<uint8_t> kept(buffer, buffer + bytes);
  s.buffer = buffer;
  const int32_t chosen = RunSelection(s);
  std::memcpy(buffer, kept.data(), bytes);
  area->currentRecord = record;
  return chosen;
}

bool HasArea(const ProgramRun &run) { return run.currentArea && run.currentArea->HasTableFile(); }

void DoRsub(ProgramRun &run, ProgramStatement &st) {
  if (!HasArea(run)) return void(run.errorCode = 7901);
  std::string caption;
  if (!UnquotedValue(run, st, 1, caption)) return void(run.errorCode = 7902);
  const int field = FieldNumber(run.currentArea, TrimmedCopy(OperandAt(st, 2)));
  if (field < 1) return void(run.errorCode = 7903);
  ProgramSelection s = StartSelection(run, caption);
  s.field = field;
  s.newAllowed = OperandAt(st, 4) == "1";
  const int32_t chosen = RunSelection(s);
  if (StopRequested()) return;  // closed by the stop: no choice
  if (StoreSymbolInt(TrimmedCopy(OperandAt(st, 3)), chosen, run.currentArea) != 0) run.errorCode = 7904;
}

// The compiled KEY expression of the current table; 0 or the statement's error.
int32_t KeyExpression(const ProgramRun &run, NExType *&key, int32_t noNumber, int32_t noExpression) {
  const int n = run.currentArea->keyExpr;
  if (n == 0) return noNumber;
  key = PrjExpression(n);
  return key ? 0 : noExpression;
}

void DoRsel(ProgramRun &run, ProgramStatement &st) {
  if (!HasArea(run)) return void(run.errorCode = 12201);
  std::string caption, search;
  if (!UnquotedValue(run, st, 1, caption)) return void(run.errorCode = 12202);
  if (!UnquotedValue(run, st, 4, search)) return void(run.errorCode = 12206);
  NExType *key = nullptr;
  if (int32_t e = KeyExpression(run, key, 12203, 12204)) return void(run.errorCode = e);
  ProgramSelection s = StartSelection(run, caption);
  s.lineExpr = key;
  s.searchText = ToWindows(search);
  s.newAllowed = OperandAt(st, 3) == "1";
  const int32_t chosen = SelectOwnRecord(run, s);
  if (StopRequested()) return;
  if (StoreSymbolInt(TrimmedCopy(OperandAt(st, 2)), chosen, run.currentArea) != 0) run.errorCode = 12205;
}

void DoMselect(ProgramRun &run, ProgramStatement &st) {
  if (!HasArea(run)) return void(run.errorCode = 18901);
  std::string caption;
  if (!UnquotedValue(run, st, 1, caption)) return void(run.errorCode = 18902);
  if (run.currentArea->keyExpr == 0) return void(run.errorCode = 18903);
  // The array is checked before the user is asked; these errors end the run.
  const int32_t slot = FindSymbolSlot(TrimmedCopy(OperandAt(st, 2)), nullptr);
  const SymbolEntry *e = slot != 0 ? SymbolSlot(slot) : nullptr;
  int32_t err = 0;
  if (!e) err = 18904;
  else if (e->arrayNumber == 0) err = 18905;
  else if (e->value.kind != kExInteger) err = 18906;
  if (err != 0) {
    run.errorCode = err;
    run.endNow = true;
    return;
  }
  const int32_t arrayNumber = e->arrayNumber;
  NExType *key = nullptr;
  if (int32_t k = KeyExpression(run, key, 18903, 18907)) return void(run.errorCode = k);
  const std::string flag = OperandAt(st, 3);
  ProgramSelection s = StartSelection(run, caption);
  s.lineExpr = key;
  s.searchText = ToWindows(flag);
  s.newAllowed = flag == "1";
  s.multi = true;
  const int32_t chosen = SelectOwnRecord(run, s);
  if (StopRequested()) return;
  // Nothing returned (Cancel): the user break, the array as it was, so a program tells it
  // from a choice.
  if (chosen == 0) return void(run.errorCode = 99);
  std::vector<int32_t> numbers;
  for (int32_t r : s.chosen) {
    if (r == 0) break;
    numbers.push_back(r);
  }
  numbers.push_back(chosen);
  ExprValue v;
  v.kind = kExInteger;
  for (size_t i = 0; i < numbers.size(); ++i) {
    v.integerValue = numbers[i];
    if (SetArrayElement(arrayNumber, static_cast<int32_t>(i + 1), v) != 0) return void(run.errorCode = 18908);
  }
  // No record of an earlier, larger choice stays behind the ones chosen now.
  EmptyArrayFrom(arrayNumber, static_cast<int32_t>(numbers.size()) + 1);
}

}  // namespace

int32_t (*ProgramSelectHook)(ProgramSelection &) = NoSelection;
void ProgramSelectHook_Reset() { ProgramSelectHook = NoSelection; }
int SelectDialogWidth = 0;

const StatementRow kSelectRows[] = {{79, DoRsub}, {122, DoRsel}, {189, DoMselect}};
const size_t kSelectRowCount = std::size(kSelectRows);
