// Program statements on tables: choosing the current table, moving through its records,
// reading and writing records, the program's own index and filter, whole-table operations
// and the run's field list. Each table that becomes current gets a record buffer of its
// own record length; the caller's buffer is never freed here.
#include <algorithm>
#include <cstring>
#include <new>

#include "commands/HDBrowse.h"
#include "commands/HDPrg.h"
#include "commands/hdapp4.h"
#include "commands/hdseq3.h"
#include "engine/HDCmd.h"
#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/HDStruct.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "platform/os/osnames.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// A whole number written as one (sign and digits, blanks around allowed).
bool WholeNumber(const std::string &text, int32_t &n) {
  std::string t = TrimmedCopy(text);
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  // The ten digit limit keeps stoll from throwing on a long text and counts leading zeros too:
  // "+0000000012" passes, "00000000012" is refused.
  if (i >= t.size() || t.size() - i > 10 || t.find_first_not_of("0123456789", i) != std::string::npos) return false;
  const long long v = std::stoll(t);
  // Ten digits can still exceed 32 bits, such as 9999999999, so the range is checked before the
  // cast. On failure n keeps the value the caller gave it.
  if (v < -2147483647LL - 1 || v > 2147483647LL) return false;
  n = static_cast<int32_t>(v);
  return true;
}

// Null counts as having no table, so statements may pass the current area unchecked. The area must
// also be open before its table file is asked for.
bool HasTable(const WorkArea *a) { return a && IsOpenWorkArea(a) && a->HasTableFile(); }
bool TableWithBuffer(const ProgramRun &run) { return HasTable(run.currentArea) && run.recordBuffer; }

// ---- record buffers

uint8_t *NewRunBuffer(ProgramRun &run, int32_t length) {
  // One byte more than the record, set to zero below, ends the buffer: length 100 takes 101 bytes,
  // 100 blanks and the zero. A negative length is treated as 0.
  const size_t n = static_cast<size_t>(std::max(length, 0)) + 1;
  std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[n]);
  if (!p) return nullptr;
  // Blanks, not zero bytes: a record of zero bytes written out reads as garbage elsewhere.
  std::memset(p.get(), ' ', n - 1);
  p[n - 1] = 0;
  // The list is the owner; the current buffer and the parked entries are plain pointers into it.
  // Erasing a list entry frees the memory, so such a pointer has to be cleared along with it.
  run.ownedBuffers.push_back(std::move(p));
  return run.ownedBuffers.back().get();
}

// Frees a buffer of the run; the caller's buffer is only let go.
void ReleaseBuffer(ProgramRun &run, uint8_t *p) {
  if (!p) return;
  // A pointer that is not in the run's list belongs to the caller, and nothing happens to it. This
  // lookup is what keeps the two kinds of buffer apart, so no other code should delete a record
  // buffer.
  auto it = std::find_if(run.ownedBuffers.begin(), run.ownedBuffers.end(),
                         [p](const std::unique_ptr<uint8_t[]> &b) { return b.get() == p; });
  if (it != run.ownedBuffers.end()) run.ownedBuffers.erase(it);
}

void DropRecordBuffer(ProgramRun &run) {
  // Pointer and length are cleared together. Code that limits a copy by bufferLength relies on the
  // two changing as a pair.
  ReleaseBuffer(run, run.recordBuffer);
  run.recordBuffer = nullptr;
  run.bufferLength = 0;
}

void ClearParked(ProgramRun &run, size_t n) {
  ParkedBuffer &p = run.savedBuffers[n];
  // A parked pointer that is also the current buffer must survive, so only the entry is emptied
  // then. Otherwise the run would go on with freed memory.
  if (p.data && p.data != run.recordBuffer) ReleaseBuffer(run, p.data);
  p = ParkedBuffer();
}

void FreeAllParked(ProgramRun &run) {
  for (size_t n = 1; n <= kWorkAreaSlots; ++n) ClearParked(run, n);
}

void BindFilter(ProgramRun &run) {
  // The filter holds on to the area and buffer it was last given. After a change of either it has
  // to be bound again, or it would be evaluated on a freed buffer or on the record of another
  // table. Without a current area it gets null for both.
  if (run.filter) SetExprRecord(*run.filter, run.currentArea, run.currentArea ? run.recordBuffer : nullptr);
}

// A work area the run may use: still in the table of work areas.
bool LiveArea(const WorkArea *a) {
  const int n = a ? WorkAreaNumber(a) : 0;
  // The range test comes before the lookup, so a number outside 1..kWorkAreaSlots cannot index the
  // table. The entry must then be this same pointer.
  return n >= 1 && n <= kWorkAreaSlots && WorkAreaTable[static_cast<size_t>(n)] == a;
}

// The record window of a walk: SKIP and RESET read through it, as the typed commands do.
void UseRecordWindow(WorkArea *a) {
  if (!a || a->cacheSize > 0 || a->recordCount < kCacheMinRecords) return;
  int32_t bytes = 0, records = 0;
  RecordCacheLimits(a, bytes, records);
  // A window that cannot be set up does not fail the statement: the error is dropped and the walk
  // goes on without it.
  if (SetupRecordCache(a, records, 0, 3) != 0) ClearErrorStack();
}

// After a routine that may have replaced or reshaped the current table: the buffer fits
// the table it serves, or a new one is attached.
bool RefitBuffer(ProgramRun &run, WorkArea *before, const std::string &fileBefore) {
  // The area and file name must have been noted before the routine ran. Both are compared, since
  // the same area can hold another file afterwards. The buffer stays when table and area are the
  // same and the record still fits; if not, it is parked or dropped and AttachRecordBuffer
  // supplies the next one.
  WorkArea *now = run.currentArea;
  if (run.recordBuffer && now == before && HasTable(now) && now->fileName == fileBefore &&
      now->recordLength <= run.bufferLength)
    return true;
  if (run.recordBuffer) {
    if (before && LiveArea(before) && HasTable(before) && before->fileName == fileBefore && before != now) {
      WorkArea *keep = run.currentArea;
      // ParkRecordBuffer files the buffer under the current area, so the old area is made current
      // for that one call. This happens only when the old table is still open in an area that is
      // no longer the current one.
      run.currentArea = before;
      ParkRecordBuffer(run);
      run.currentArea = keep;
    } else {
      DropRecordBuffer(run);
    }
  }
  return AttachRecordBuffer(run);
}

// Exchanges the master and second index of an area.
void SwapIndexes(WorkArea *a) {
  a->pendingFind = 0;  // it belongs to the master order, which changes
  std::swap(a->masterIndex, a->secondIndex);
  std::swap(a->masterKey, a->secondKey);
}

void NoteSwap(ProgramRun &run, WorkArea *a) {
  const int n = WorkAreaNumber(a);
  if (n < 1 || n > kWorkAreaSlots) return;
  std::string &s = run.swappedIndexes[static_cast<size_t>(n)];
  // The entry works as a toggle: the first exchange stores the file name and the second clears it.
  // After three exchanges the name is there, and one more exchange restores the order, so no count
  // is needed.
  s = s.empty() ? a->fileName : std::string();
}

// Every exchange the run did not take back is undone, so the master index is the
// table's own again before the program's indexes close.
void UndoIndexSwaps(ProgramRun &run) {
  for (size_t n = 1; n <= kWorkAreaSlots; ++n) {
    std::string &s = run.swappedIndexes[n];
    if (s.empty()) continue;
    WorkArea *a = WorkAreaTable[n];
    // The file name is compared because the area may have been given another table since the
    // exchange; that table's indexes must not be swapped.
    if (a && HasTable(a) && a->fileName == s) SwapIndexes(a);
    s.clear();
  }
}

void CloseProgramIndexes() {
  for (int n = 1; n <= kWorkAreaSlots; ++n) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(n)];
    // The second index of every open area is closed, not just that of the current one, as a
    // program may have opened indexes on several tables.
    if (a && IsOpenWorkArea(a)) CloseAreaIndex(a, a->secondIndex, a->secondKey, true, true);
  }
}

// The run forgets what it knew of a table that is closing in area a.
void ForgetArea(ProgramRun &run, const WorkArea *a) {
  const int n = a ? WorkAreaNumber(a) : 0;
  if (n < 1 || n > kWorkAreaSlots) return;
  ClearParked(run, static_cast<size_t>(n));
  run.swappedIndexes[static_cast<size_t>(n)].clear();
}

// Opens a table into the current area (which may close the non-base table there); the run
// forgets what it kept for a table that went. False when the open failed.
bool OpenIntoCurrent(ProgramRun &run, const std::string &name, int flags, bool byFlags) {
  // The open gets the current area by reference and may change it, so the area, its number and its
  // file name are taken first.
  WorkArea *const before = run.currentArea;
  const int number = before ? WorkAreaNumber(before) : 0;
  const std::string fileBefore = before ? before->fileName : std::string();
  const int32_t r = byFlags ? OpenTableByFlags(name, run.currentArea, flags, run.prog.ownerComponent)
                            : OpenTable(name, run.currentArea, false, true, run.prog.ownerComponent, flags, 2);
  // True when the old area is gone or holds another file. Its parked buffer and its note of an
  // exchange then describe a table that is no longer there.
  if (number >= 1 && number <= kWorkAreaSlots && !(LiveArea(before) && before->fileName == fileBefore)) {
    ClearParked(run, static_cast<size_t>(number));
    run.swappedIndexes[static_cast<size_t>(number)].clear();
  }
  return r == 0;
}

// Reads record r into the buffer; false on failure.
bool ReadInto(ProgramRun &run, int32_t r) { return ReadRecord(run.currentArea, r, run.recordBuffer) == 0; }

// First record in the order of the program's index (record order without one), read.
// 0, 1 finding it, 2 reading it.
int FirstInOrder(ProgramRun &run) {
  // Callers add the result to an error number: 2101 + 1 = 2102 for finding and 2101 + 2 = 2103 for
  // reading. An empty table gives 0 and leaves the buffer as it was.
  WorkArea *a = run.currentArea;
  if (!HasTable(a) || a->recordCount <= 0 || !run.recordBuffer) return 0;
  int32_t r = 0;
  if (FirstRecNo(a, a->secondIndex, r) != 0) return 1;
  // A record number outside the table means there is nothing to read, which is no error.
  if (r < 1 || r > a->recordCount) return 0;
  return ReadInto(run, r) ? 0 : 2;
}

std::string UnquotedOnce(std::string t) {
  t = TrimmedCopy(t);
  // Just the outer pair goes, and only when both ends carry the same quote: '"A"' becomes "A" with
  // its double quotes. The size test keeps a lone quote from being taken as both ends.
  if (t.size() >= 2 && (t[0] == '\'' || t[0] == '"') && t.back() == t[0]) t = t.substr(1, t.size() - 2);
  return t;
}

// ---- choosing the current table

void DoFile(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!run.FileOperandValue(OperandAt(st, 1), name)) {
    run.errorCode = 4201;
    return;
  }
  std::string slot;
  if (!run.OperandValue(OperandAt(st, 2), slot)) {
    run.errorCode = 4207;
    return;
  }
  // The result of SelectTableFile is already a complete error number (4203, 4205 to 4207), so it
  // is stored unchanged. An empty name is passed on too: it means that no table is to be current.
  if (int32_t r = SelectTableFile(run, TrimmedCopy(name), TrimmedCopy(slot)); r != 0) run.errorCode = r;
}

void DoOpen(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!run.FileOperandValue(OperandAt(st, 1), name) || TrimmedCopy(name).empty()) {
    run.errorCode = 3301;
    return;
  }
  int32_t flags = 0;
  // An empty second operand leaves the flags at 0; anything else must be a whole number from 0 to
  // 255.
  if (const std::string f = OperandAt(st, 2); !f.empty() && (!WholeNumber(f, flags) || flags < 0 || flags > 255)) {
    run.errorCode = 3302;
    return;
  }
  if (run.currentArea) DropRecordBuffer(run);
  // otBase is added whatever the operand says, so this statement asks for a base table each time.
  if (!OpenIntoCurrent(run, TrimmedCopy(name), flags | otBase, true)) {
    run.errorCode = 3304;
    return;
  }
  if (!AttachRecordBuffer(run)) run.errorCode = 3305;
}

// SLF and TSK: the area a must be a usable one; base 6900 or 7500.
void SwitchTo(ProgramRun &run, WorkArea *a, int32_t base) {
  // The buffer is parked before the current area changes, because it is filed under that area.
  // Going from area 2 to 5 and back to 2 thus returns the same buffer, with changes not yet
  // written. Selecting the area that is already current parks the buffer and takes it straight
  // back.
  if (run.currentArea) ParkRecordBuffer(run);
  run.currentArea = a;
  if (!AttachRecordBuffer(run)) run.errorCode = base + 4;
}

void DoSelectSlot(ProgramRun &run, ProgramStatement &st) {
  std::string v;
  if (!run.OperandValue(OperandAt(st, 1), v)) {
    run.errorCode = 6901;
    return;
  }
  int32_t n = 0;
  if (!WholeNumber(v, n)) {
    run.errorCode = 6902;
    return;
  }
  WorkArea *a = n >= 1 && n <= kTableSlotCount ? run.prog.tableSlots[static_cast<size_t>(n)] : nullptr;
  // A slot whose table closed, or whose area holds another table now, is empty.
  if (!a || !LiveArea(a) || !HasTable(a) || a->fileName != run.prog.tableSlotFiles[static_cast<size_t>(n)]) {
    run.errorCode = 6903;
    return;
  }
  SwitchTo(run, a, 6900);
}

void DoTakeArea(ProgramRun &run, ProgramStatement &st) {
  std::string v;
  if (!run.OperandValue(OperandAt(st, 1), v)) {
    run.errorCode = 7501;
    return;
  }
  int32_t n = 0;
  if (!WholeNumber(v, n)) {
    run.errorCode = 7502;
    return;
  }
  // Unlike the slot selection above, this accepts an area that holds no table; only an unused
  // number is refused.
  WorkArea *a = n >= 1 && n <= kWorkAreaSlots ? WorkAreaTable[static_cast<size_t>(n)] : nullptr;
  if (!a) {
    run.errorCode = 7503;
    return;
  }
  SwitchTo(run, a, 7500);
}

void DoNewArea(ProgramRun &run, ProgramStatement &) {
  if (run.currentArea) ParkRecordBuffer(run);
  else DropRecordBuffer(run);
  // The allocation fills in the current area by reference, so the old pointer is removed first. No
  // buffer is attached here: the area has no table yet, and the statement that opens one attaches
  // it.
  run.currentArea = nullptr;
  if (AllocWorkArea(run.currentArea, 0) != 0) {
    run.currentArea = nullptr;
    run.errorCode = 10701;
  }
  // This also runs when the allocation failed; the filter then lets go of the previous area and
  // buffer.
  BindFilter(run);
}

// CLB and CLA: the base tables (and with all, every table) closed; no current table.
void CloseTables(ProgramRun &run, bool all) {
  // The order matters: parked buffers and index exchanges are found through the areas, so they are
  // dealt with while the areas still exist. The exchanges are undone before the second indexes
  // close, or a table's own index would be closed in their place.
  FreeAllParked(run);
  UndoIndexSwaps(run);
  CloseProgramIndexes();
  DropRecordBuffer(run);
  if (CloseBaseWorkAreas(run.currentArea) != 0) run.errorCode = all ? 14701 : 4001;
  // The remaining tables are closed only when the base tables closed without error, so 14702
  // cannot replace 14701.
  if (all && run.errorCode == 0 && CloseAllWorkAreas(run.currentArea) != 0) run.errorCode = 14702;
  // The current area is forgotten even after a failed close, and the filter is then bound to
  // nothing.
  run.currentArea = nullptr;
  BindFilter(run);
}
void DoCloseBase(ProgramRun &run, ProgramStatement &) { CloseTables(run, false); }
void DoCloseAll(ProgramRun &run, ProgramStatement &) { CloseTables(run, true); }

void DoTableOpen(ProgramRun &run, ProgramStatement &st) {
  std::string v;
  if (!run.FileOperandValue(OperandAt(st, 1), v)) {
    run.errorCode = 10301;
    return;
  }
  const std::string bare = BareTableName(TrimmedCopy(v));
  // The answer goes into the run's equal flag and the current table stays as it is. An empty name
  // answers false and is not an error.
  run.equal = !bare.empty() && WorkAreaOfTableName(bare) != 0;
}

void DoCarryOn(ProgramRun &run, ProgramStatement &st) {
  if (!HasTable(run.currentArea)) {
    run.errorCode = 14601;
    return;
  }
  std::string v;
  if (!run.OperandValue(OperandAt(st, 1), v)) {
    run.errorCode = 14602;
    return;
  }
  run.equal = run.currentArea->carryOnFlag != 0;
}

// ---- moving through records

void DoReset(ProgramRun &run, ProgramStatement &) {
  if (!TableWithBuffer(run)) {
    run.errorCode = 2101;
    return;
  }
  // The window is prepared only for a walk in record order; with a program index, that index sets
  // the order.
  if (!run.currentArea->secondIndex) UseRecordWindow(run.currentArea);
  if (int r = FirstInOrder(run); r != 0) run.errorCode = 2101 + r;
}

void DoSkip(ProgramRun &run, ProgramStatement &) {
  WorkArea *a = run.currentArea;
  if (!TableWithBuffer(run)) {
    run.errorCode = 4303;
    return;
  }
  // The end flag is cleared on each skip, so it tells about this skip alone and not about an
  // earlier one.
  run.eof = false;
  if (!a->secondIndex && a->cacheSize == 0) UseRecordWindow(a);
  int32_t r = a->currentRecord;
  if (NextRecNo(a, a->secondIndex, r) != 0) {
    run.errorCode = 4301;
    return;
  }
  // Past the last record nothing is read: the buffer keeps the record it held, and the program
  // learns of the end through eof and not through an error.
  if (r <= 0 || r > a->recordCount) {
    run.eof = true;
    return;
  }
  if (!ReadInto(run, r)) run.errorCode = 4302;
}

void DoGo(ProgramRun &run, ProgramStatement &st) {
  // The compiled expression stays with the statement, so a GO inside a loop compiles its operand
  // only the first time.
  if (!st.cachedExprB) {
    if (int32_t r = run.CacheOperandExpr(st, 2600, OperandAt(st, 1)); r != 0) {
      run.errorCode = r;
      return;
    }
  }
  // The cached expression may have been compiled while another table or buffer was current, so it
  // is bound again before each evaluation.
  SetExprRecord(*st.cachedExprB, run.currentArea, run.recordBuffer);
  ExprValue v;
  if (EvaluateExpr(*st.cachedExprB, v) != 0) {
    run.errorCode = 2603;
    return;
  }
  int32_t n = 0;
  // A real is taken only when it is whole and fits 32 bits: 12.0 goes to record 12, while 12.5
  // ends in error 2604. Other kinds of value, strings among them, are refused as well.
  if (v.kind == kExInteger) n = v.integerValue;
  else if (v.kind == kExReal && v.realValue == static_cast<double>(static_cast<int64_t>(v.realValue)) &&
           v.realValue >= -2147483648.0 && v.realValue <= 2147483647.0)
    n = static_cast<int32_t>(v.realValue);
  else {
    run.errorCode = 2604;
    return;
  }
  if (!TableWithBuffer(run) || !ReadInto(run, n)) run.errorCode = 2605;
}

void DoFind(ProgramRun &run, ProgramStatement &st) {
  WorkArea *a = run.currentArea;
  if (!a) {
    run.errorCode = 1105;
    return;
  }
  // This test comes before the one for an index: on an empty table the answer is "not found" even
  // when no index is open.
  if (!HasTable(a) || a->recordCount <= 0 || !run.recordBuffer) {
    run.found = false;
    return;
  }
  if (!a->secondIndex) {
    run.errorCode = 1101;
    return;
  }
  if (!st.cachedExprB && run.CacheOperandExpr(st, 1100, OperandAt(st, 1)) != 0) {
    run.errorCode = 1102;
    return;
  }
  // As in DoGo, the cached expression is bound to the present table and buffer each time.
  SetExprRecord(*st.cachedExprB, a, run.recordBuffer);
  std::string key;
  if (EvaluateExprText(*st.cachedExprB, key, 255) != 0) {
    run.errorCode = 1102;
    return;
  }
  if (SeekKey(a, a->secondIndex, key, false) != 0) {
    run.errorCode = 1103;
    return;
  }
  // The seek leaves the number of the record it found in pendingFind, or 0 for none. A miss ends
  // the statement without an error and leaves the buffer alone.
  run.found = a->pendingFind != 0;
  if (!run.found) return;
  const int32_t r = a->pendingFind;
  // The hit is taken over here and cleared, so that no later statement meets it as a find still
  // waiting.
  a->pendingFind = 0;
  if (!ReadInto(run, r)) run.errorCode = 1104;
}

void DoIndexMark(ProgramRun &run, ProgramStatement &) {
  if (!run.currentArea || !run.currentArea->secondIndex) {
    run.errorCode = 16901;
    return;
  }
  // The run has a single place for a position: a second mark replaces the first, whichever table
  // it was made on.
  GetIndexPosition(run.currentArea->secondIndex, run.indexCursor, run.indexPage);
}

void DoIndexBack(ProgramRun &run, ProgramStatement &) {
  if (!run.currentArea || !run.currentArea->secondIndex) {
    run.errorCode = 17001;
    return;
  }
  // Only the position in the index is set; no record is read, so the buffer still shows the record
  // it had.
  if (SetIndexPosition(run.currentArea->secondIndex, run.indexCursor, run.indexPage) != 0) run.errorCode = 17002;
}

void DoReloadCaches(ProgramRun &run, ProgramStatement &) {
  if (RebuildRecordCaches() != 0) run.errorCode = 5001;
}

// ---- reading and writing records

void DoFlush(ProgramRun &run, ProgramStatement &) {
  if (!TableWithBuffer(run)) {
    run.errorCode = 4901;
    return;
  }
  WorkArea *a = run.currentArea;
  // The number must lie inside the table, because writing to recordCount + 1 is how AppendBuffer
  // adds a record. With 10 records, 11 is refused here.
  if (a->currentRecord < 1 || a->currentRecord > a->recordCount) {
    run.errorCode = 4902;
    return;
  }
  if (WriteRecord(a, a->currentRecord, run.recordBuffer) != 0) run.errorCode = 4903;
}

void AppendBuffer(ProgramRun &run) {
  if (!TableWithBuffer(run)) {
    run.errorCode = 4801;
    return;
  }
  WorkArea *a = run.currentArea;
  // Writing one past the end adds the record and raises the count: with 10 records number 11 is
  // written, and the read below then asks for 11.
  if (WriteRecord(a, a->recordCount + 1, run.recordBuffer) != 0) {
    run.errorCode = 4802;
    return;
  }
  // The hook is called only after a successful write, and before the record is read back.
  RecordAppendedHook();
  if (!ReadInto(run, a->recordCount)) run.errorCode = 4803;
}

void BlankBuffer(ProgramRun &run) {
  // The shorter of the two lengths is cleared, since a buffer taken back from parking can be
  // longer than the record. Only the buffer changes; nothing is written to the file.
  if (run.recordBuffer && run.currentArea)
    std::memset(run.recordBuffer, ' ', static_cast<size_t>(std::min(run.bufferLength, run.currentArea->recordLength)));
}

void DoAppendRecord(ProgramRun &run, ProgramStatement &) { AppendBuffer(run); }

void DoAppendBlank(ProgramRun &run, ProgramStatement &) {
  // Without a current area the statement does nothing; AppendBuffer on its own would report 4801.
  if (!run.currentArea) return;
  BlankBuffer(run);
  AppendBuffer(run);
}

void DoClear(ProgramRun &run, ProgramStatement &) {
  if (!run.currentArea) {
    run.errorCode = 8901;
    return;
  }
  BlankBuffer(run);
}

void SetMark(ProgramRun &run, uint8_t mark) {
  if (!TableWithBuffer(run)) {
    run.errorCode = 3401;
    return;
  }
  // The first byte of a record is its deletion mark. The whole buffer is written with it, so other
  // changes made to the record and not yet flushed reach the table too.
  run.recordBuffer[0] = mark;
  if (WriteRecord(run.currentArea, run.currentArea->currentRecord, run.recordBuffer) != 0) run.errorCode = 3402;
}
void DoSetDeleted(ProgramRun &run, ProgramStatement &) { SetMark(run, '*'); }
void DoClearDeleted(ProgramRun &run, ProgramStatement &) { SetMark(run, ' '); }

void DoQueryDeleted(ProgramRun &run, ProgramStatement &) {
  if (!run.currentArea || !run.recordBuffer) {
    run.errorCode = 3601;
    return;
  }
  // The answer comes from the buffer, so it reflects a mark that the program has not written yet.
  run.equal = run.recordBuffer[0] == '*';
}

size_t RecordBytes(const ProgramRun &run) {
  // The result never exceeds the buffer, whatever the record length has become. The caller must
  // have checked that there is a current area.
  return static_cast<size_t>(std::max(0, std::min(run.bufferLength, run.currentArea->recordLength)));
}

void DoSaveRecord(ProgramRun &run, ProgramStatement &) {
  if (!run.currentArea || !run.recordBuffer) {
    run.errorCode = 18301;
    return;
  }
  // The copy is kept in the work area, so each table has its own and it outlasts a change of
  // table. DoCopyRecord instead keeps one copy for the whole run.
  run.currentArea->buffer2.assign(run.recordBuffer, run.recordBuffer + RecordBytes(run));
}

void DoRestoreRecord(ProgramRun &run, ProgramStatement &) {
  if (!run.currentArea || !run.recordBuffer) {
    run.errorCode = 18401;
    return;
  }
  const std::vector<uint8_t> &b = run.currentArea->buffer2;
  // The saved bytes stay, so a record can be restored repeatedly. When nothing was saved the
  // length is 0 and the buffer is unchanged. The table itself is not written.
  std::memcpy(run.recordBuffer, b.data(), std::min(b.size(), RecordBytes(run)));
}

void DoCopyRecord(ProgramRun &run, ProgramStatement &) {
  if (!run.currentArea || !run.recordBuffer) {
    run.errorCode = 15201;
    return;
  }
  // Running out of memory becomes the statement's error 15202 and does not leave the program run
  // as an exception.
  try {
    run.recordCopy.assign(run.recordBuffer, run.recordBuffer + RecordBytes(run));
  } catch (const std::bad_alloc &) {
    run.errorCode = 15202;
    return;
  }
  run.hasRecordCopy = true;
}

void DoRestoreCopy(ProgramRun &run, ProgramStatement &) {
  if (!run.currentArea) {
    run.errorCode = 15301;
    return;
  }
  if (!run.hasRecordCopy || !run.recordBuffer) return;
  // The copy may come from a table with another record length, so the shorter length counts: 80
  // copied bytes replace the first 80 of a 120 byte record and the other 40 stay. The copy is used
  // up afterwards, and a second restore does nothing.
  std::memcpy(run.recordBuffer, run.recordCopy.data(), std::min(run.recordCopy.size(), RecordBytes(run)));
  run.recordCopy.clear();
  run.hasRecordCopy = false;
}

// ---- indexes and filters

void DoUseIndex(ProgramRun &run, ProgramStatement &st) {
  WorkArea *a = run.currentArea;
  if (!a) return;
  std::string name = FileNameFromText(TrimmedCopy(OperandAt(st, 1)));
  // Without a name the statement closes the program's index and the table is walked in record
  // order again.
  if (name.empty()) {
    if (CloseAreaIndex(a, a->secondIndex, a->secondKey, true, true) != 0) run.errorCode = 2801;
    return;
  }
  ForceExt(name, "FIX");
  if (OpenIndexHook(a, a->secondIndex, a->secondKey, true, false, name, false, true) != 0) {
    run.errorCode = 2802;
    return;
  }
  // The first record in the new order is read at once, so that buffer and index agree. Its
  // failures become 2803 and 2804.
  if (int r = FirstInOrder(run); r != 0) run.errorCode = 2802 + r;
}

void DoIndex(ProgramRun &run, ProgramStatement &st) {
  WorkArea *a = run.currentArea;
  // Without a table or without records no index is built, and this is not reported as an error.
  if (!HasTable(a) || a->recordCount < 1) return;
  std::string key;
  if (!run.OperandValue(OperandAt(st, 1), key)) {
    run.errorCode = 4101;
    return;
  }
  key = TrimmedCopy(key);
  if (key.empty()) {
    if (CloseAreaIndex(a, a->secondIndex, a->secondKey, true, true) != 0) run.errorCode = 4102;
    return;
  }
  std::string file = FileNameFromText(TrimmedCopy(OperandAt(st, 2)));
  ForceExt(file, "FIX");
  const std::string letter = UpperCopy(TrimmedCopy(OperandAt(st, 3)).substr(0, 1));
  // Only the first letter counts, in either case: "over" gives 1, "u" gives 0, and an empty
  // operand or another letter gives 5.
  const int mode = letter == "O" ? 1 : letter == "U" ? 0 : 5;
  int32_t keyLength = 0;
  // A missing or unreadable key length is passed on as 0 and is not an error.
  if (!WholeNumber(OperandAt(st, 4), keyLength)) keyLength = 0;
  if (int32_t r = BuildIndexHook(a, a->secondIndex, a->secondKey, run.prog.ownerComponent, mode, false, true,
                                 keyLength, file, key, false);
      r != 0) {
    // The build's id says whether the user stopped it.
    run.errorCode = (r % 100) & 4 ? 99 : 4103;
    return;
  }
  // A build that left the new index closed: it is opened as the program's index.
  if (!a->secondIndex && OpenIndexHook(a, a->secondIndex, a->secondKey, true, false, file, false, true) != 0) {
    run.errorCode = 4103;
    return;
  }
  if (TrimmedCopy(OperandAt(st, 5)) == "1" && a->secondIndex) SetIndexUniqueOn(a->secondIndex);
  ProgramMessagesHook(run.prog);
  if (int r = FirstInOrder(run); r != 0) run.errorCode = 4103 + r;
}

void DoExchangeIndexes(ProgramRun &run, ProgramStatement &) {
  if (!run.currentArea) {
    run.errorCode = 14901;
    return;
  }
  // Doing the exchange and noting it belong together: without the note, the end of the run could
  // not put the table's own index back.
  SwapIndexes(run.currentArea);
  NoteSwap(run, run.currentArea);
}

void DoReindexLater(ProgramRun &run, ProgramStatement &) {
  if (!run.currentArea) {
    run.errorCode = 9301;
    return;
  }
  run.currentArea->keyIndexState = 255;
}

void DoSetFilter(ProgramRun &run, ProgramStatement &st) {
  if (!HasTable(run.currentArea)) {
    run.errorCode = 5601;
    return;
  }
  // The old filter goes before the new one is compiled, so a filter that does not compile leaves
  // the run with none.
  FreeCompiledExpr(run.filter);
  // The whole operand text is taken, not operand 1, so that commas inside the expression do not
  // cut it short.
  const std::string text = UnquotedOnce(std::string(st.OperandText()));
  if (int32_t r = NewCompiledExpr(text, run.currentArea, run.prog.ownerComponent, 0, run.filter); r != 0) {
    run.filter = nullptr;
    run.errorCode = (r % 100) & 4 ? 99 : 5603;
    return;
  }
  BindFilter(run);
}

void DoClearFilter(ProgramRun &run, ProgramStatement &) { FreeCompiledExpr(run.filter); }

// ---- table operations

// The target of CPS, CPY, CMPR, ADDF and ADDR; false when the statement failed.
bool CopyTarget(ProgramRun &run, ProgramStatement &st, std::string &target) {
  // The five statements share the numbers 5401 to 5403 for these checks; each has its own number
  // only for the routine's failure.
  if (!HasTable(run.currentArea)) {
    run.errorCode = 5401;
    return false;
  }
  const std::string op = OperandAt(st, 1);
  if (TrimmedCopy(op).empty()) {
    run.errorCode = 5402;
    return false;
  }
  if (!run.FileOperandValue(op, target)) {
    run.errorCode = 5403;
    return false;
  }
  target = TrimmedCopy(target);
  // The copy routines read the table file: the record window's changes go there first.
  FlushRecordCache(run.currentArea);
  return true;
}

int OutputModeOf(const ProgramStatement &st) {
  const std::string l = UpperCopy(TrimmedCopy(OperandAt(st, 2)).substr(0, 1));
  // An empty operand or an unknown letter asks the user; files are replaced without a question
  // only after an explicit O.
  return l == "A" ? omRefuse : l == "O" ? omOverwrite : l == "B" ? omBackup : omAsk;
}

void RoutineResult(ProgramRun &run, int32_t r, int32_t code) {
  // The last two digits of the routine's result carry a bit of value 4 when the user stopped it,
  // reported as 99. A result of 1204 gives 4 and so 99; 1203 gives 3, without that bit, and
  // becomes the statement's own code.
  if (r != 0) run.errorCode = (r % 100) & 4 ? 99 : code;
}

void DoCopyStructure(ProgramRun &run, ProgramStatement &st) {
  std::string target;
  if (!CopyTarget(run, st, target)) return;
  WorkArea *a = run.currentArea;
  RoutineResult(run, CopyStructure(a, target, OutputModeOf(st), run.prog.ownerComponent), 4704);
}

void CopyOrCompress(ProgramRun &run, ProgramStatement &st, bool compress) {
  std::string target;
  if (!CopyTarget(run, st, target)) return;
  WorkArea *a = run.currentArea;
  // The name is noted first because the routine gets the area itself and may change what it holds;
  // RefitBuffer compares the two afterwards.
  const std::string file = a->fileName;
  const int n = static_cast<int>(run.prog.fieldList.size());
  const int32_t r = compress ? CompressTable(a, target, OutputModeOf(st), run.prog.ownerComponent, kProgressWindow,
                                             run.filter, run.prog.fieldList, n)
                             : CopyTable(a, target, OutputModeOf(st), run.prog.ownerComponent, kProgressWindow,
                                         run.filter, run.prog.fieldList, n);
  RoutineResult(run, r, compress ? 6004 : 5404);
  RefitBuffer(run, a, file);
}
void DoCopy(ProgramRun &run, ProgramStatement &st) { CopyOrCompress(run, st, false); }
void DoCompress(ProgramRun &run, ProgramStatement &st) { CopyOrCompress(run, st, true); }

void AddRecordsTo(ProgramRun &run, ProgramStatement &st, int format, int32_t code) {
  std::string target;
  if (!CopyTarget(run, st, target)) return;
  WorkArea *a = run.currentArea;
  // The append would close its source afterwards: held like a base table for the call, the
  // current table stays open under the program.
  const uint8_t wasBase = a->baseArea;
  a->baseArea = 1;
  const int32_t r = CopyRecordsTo(a, target, run.filter, run.prog.ownerComponent, kProgressWindow, format);
  // The area may be gone after the call, so the flag is put back only while the area is still in
  // the table. The former value is restored, so a real base table stays one.
  if (LiveArea(a)) a->baseArea = wasBase;
  RoutineResult(run, r, code);
}
void DoAddFields(ProgramRun &run, ProgramStatement &st) { AddRecordsTo(run, st, afFields, 5804); }
void DoAddRecords(ProgramRun &run, ProgramStatement &st) { AddRecordsTo(run, st, afRecords, 5904); }

void DoPack(ProgramRun &run, ProgramStatement &) {
  if (!HasTable(run.currentArea)) {
    run.errorCode = 5501;
    return;
  }
  WorkArea *before = run.currentArea;
  const std::string file = before->fileName;
  FlushRecordCache(before);
  // The area is passed by reference and may be replaced, also when packing fails. The buffer is
  // therefore fitted again in both cases.
  if (PackTable(run.currentArea, kProgressWindow, run.prog.ownerComponent) != 0) run.errorCode = 5502;
  RefitBuffer(run, before, file);
}

void DoCreateTable(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!run.FileOperandValue(OperandAt(st, 1), name) || TrimmedCopy(name).empty()) {
    run.errorCode = 18101;
    return;
  }
  WorkArea *before = run.currentArea;
  const std::string file = before ? before->fileName : std::string();
  void *owner = run.prog.ownerComponent;
  // A nonzero result can also mean that things were left as they were; CreateLeftAsItWas picks
  // that out, and it is not an error of the program.
  if (int32_t r = CreateNewTable(run.currentArea, TrimmedCopy(name), owner, true); r != 0 && !CreateLeftAsItWas(r))
    run.errorCode = 18102;
  // The new table gets a buffer of its own record length.
  if (run.currentArea && HasTable(run.currentArea)) RefitBuffer(run, before, file);
}

void DoAddField(ProgramRun &run, ProgramStatement &st) {
  WorkArea *a = run.currentArea;
  if (!HasTable(a)) {
    run.errorCode = 3801;
    return;
  }
  if (a->baseArea == 1) {
    run.errorCode = 3802;
    return;
  }
  std::string text;
  if (!run.OperandValue(std::string(st.OperandText()), text) || TrimmedCopy(text).empty()) {
    run.errorCode = 3803;
    return;
  }
  text = UnquotedOnce(text);
  FlushRecordCache(a);
  const int n = WorkAreaNumber(a);
  // A new field changes the record length, so both the current and the parked buffer of this area
  // go before the structure changes. The area number is taken earlier because the call may replace
  // the current area.
  DropRecordBuffer(run);
  if (n >= 1 && n <= kWorkAreaSlots) ClearParked(run, static_cast<size_t>(n));
  if (ModifyStructure(run.currentArea, std::string(), false, text, run.prog.ownerComponent, 0, nullptr, false) != 0) {
    run.errorCode = 3805;
    return;
  }
  if (!AttachRecordBuffer(run)) run.errorCode = 3806;
}

// A field name other readers take: 1..10 characters of A-Z, 0-9 and _, a letter first.
bool ValidFieldName(const std::string &name) {
  // Only capital letters pass, so the caller converts the name first: "YEAR_2" is valid, "2ND" is
  // not.
  if (name.empty() || name.size() > 10 || name[0] < 'A' || name[0] > 'Z') return false;
  return name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos;
}

void DoRenameField(ProgramRun &run, ProgramStatement &st) {
  WorkArea *a = run.currentArea;
  // Each refusal in this statement is silent: no table, a base table, an unknown field, an invalid
  // name or one already in use leave the structure unchanged and set no error.
  if (!HasTable(a) || a->baseArea == 1) return;
  const int field = FieldNumber(a, TrimmedCopy(OperandAt(st, 1)));
  const std::string name = UpperCopy(TrimmedCopy(OperandAt(st, 2)));
  if (field < 1 || field > a->fieldCount || !ValidFieldName(name)) return;
  // The field being renamed is compared too, so giving it the name it already has changes nothing
  // and does not mark the structure as changed.
  for (int i = 1; i <= a->fieldCount; ++i)
    if (SameFieldName(a->Field(i).name, name)) return;
  a->Field(field).name = name;
  // The name changes only in memory here; the flag records that the structure now differs.
  a->structureChanged = 1;
}

void DoDeleteFolder(ProgramRun &run, ProgramStatement &) {
  if (run.currentArea) FlushAllRecordCaches();
  if (DeleteFolderTables(run.prog.ownerComponent) != 0) run.errorCode = 10503;
}

void DoRecallLinked(ProgramRun &run, ProgramStatement &) {
  if (!run.currentArea) {
    run.errorCode = 10601;
    return;
  }
  if (run.currentArea->baseArea != 1) {
    run.errorCode = 10602;
    return;
  }
  FlushAllRecordCaches();
  int32_t depth = 0;
  if (RecallLinkedRecords(run.currentArea, depth) != 0) run.errorCode = 10603;
}

// ---- fields

void DoFieldExists(ProgramRun &run, ProgramStatement &st) {
  if (!HasTable(run.currentArea)) {
    run.errorCode = 3901;
    return;
  }
  std::string name;
  if (!run.OperandValue(OperandAt(st, 1), name)) {
    run.errorCode = 3902;
    return;
  }
  run.equal = FieldNumber(run.currentArea, TrimmedCopy(name)) > 0;
}

void DoFieldNumber(ProgramRun &run, ProgramStatement &st) {
  if (!run.currentArea) {
    run.errorCode = 15401;
    return;
  }
  std::string name;
  if (!run.OperandValue(OperandAt(st, 1), name)) {
    run.errorCode = 15402;
    return;
  }
  // An unknown field is stored as 0 and is not an error, so the program can test the symbol.
  const int n = std::max(0, FieldNumber(run.currentArea, TrimmedCopy(name)));
  if (StoreSymbolInt(OperandAt(st, 2), n, run.currentArea) != 0) run.errorCode = 15403;
}

std::string FieldDescription(const WorkArea *a, int n) {
  // A number outside the table gives an empty text, so a program can count upwards until nothing
  // comes back.
  if (n < 1 || n > a->fieldCount || n > static_cast<int>(a->fields.size())) return {};
  static constexpr char kLetters[] = "CNDLMFGRH";
  const FieldDesc &f = a->Field(n);
  // The type number picks the letter, and numbers above 8 are shown as C. A field AMOUNT of type 1
  // and length 8 begins "AMOUNT,N,8,"; the comma at the end stays when no decimals or linked table
  // follow.
  std::string t = f.name + "," + (f.type < 9 ? kLetters[f.type] : 'C') + "," + std::to_string(f.length) + ",";
  if (f.type == ftPoint) {
    const WorkArea *linked = f.linkedArea >= 1 ? WorkAreaTable[f.linkedArea] : nullptr;
    if (linked) t += TextFromFileName(linked->fileName);
  } else if (f.type == ftNumeric) {
    t += std::to_string(f.decimals);
  }
  return t;
}

void DoFieldDescription(ProgramRun &run, ProgramStatement &st) {
  if (!run.currentArea) {
    run.errorCode = 7401;
    return;
  }
  std::string v;
  if (!run.OperandValue(OperandAt(st, 1), v)) {
    run.errorCode = 7402;
    return;
  }
  int32_t n = 0;
  if (!WholeNumber(v, n)) {
    run.errorCode = 7403;
    return;
  }
  if (StoreSymbolText(OperandAt(st, 2), FieldDescription(run.currentArea, n), run.currentArea) != 0)
    run.errorCode = 7404;
}

void DoClearFieldList(ProgramRun &run, ProgramStatement &) { run.prog.fieldList.clear(); }

void DoFillFieldList(ProgramRun &run, ProgramStatement &) {
  if (!HasTable(run.currentArea)) {
    run.errorCode = 5201;
    return;
  }
  run.prog.fieldList.clear();
  // Fields beyond kFieldListSize are left out without an error, whereas adding a single name to a
  // full list is refused with 5302.
  for (int i = 1; i <= run.currentArea->fieldCount && i <= kFieldListSize; ++i)
    run.prog.fieldList.push_back(run.currentArea->Field(i).name);
}

void DoAddToFieldList(ProgramRun &run, ProgramStatement &st) {
  const std::string name = TrimmedCopy(OperandAt(st, 1));
  if (name.empty()) {
    run.errorCode = 5301;
    return;
  }
  if (run.prog.fieldList.size() >= static_cast<size_t>(kFieldListSize)) {
    run.errorCode = 5302;
    return;
  }
  // The name is not checked against the current table and may be in the list already.
  run.prog.fieldList.push_back(name.substr(0, 128));
}

void DoDropFromFieldList(ProgramRun &run, ProgramStatement &st) {
  const std::string name = TrimmedCopy(OperandAt(st, 1));
  if (name.empty()) {
    run.errorCode = 6201;
    return;
  }
  auto &l = run.prog.fieldList;
  // The comparison is exact, including upper and lower case, and only the first match goes; a name
  // added twice has to be dropped twice. A name not in the list is no error.
  if (auto it = std::find(l.begin(), l.end(), name); it != l.end()) l.erase(it);
}

}  // namespace

// ---- buffers and the current table

bool AttachRecordBuffer(ProgramRun &run) {
  WorkArea *a = run.currentArea;
  // A buffer still current at this point is given up. A caller that wants to keep its contents has
  // to call ParkRecordBuffer first.
  if (run.recordBuffer) DropRecordBuffer(run);
  if (!a) {
    BindFilter(run);
    return true;
  }
  const int n = WorkAreaNumber(a);
  if (n >= 1 && n <= kWorkAreaSlots) {
    ParkedBuffer &p = run.savedBuffers[static_cast<size_t>(n)];
    // Only the table the buffer was parked for gets it back, and only while it fits.
    if (p.data && p.area == a && p.fileName == a->fileName && p.length >= a->recordLength) {
      run.recordBuffer = p.data;
      run.bufferLength = p.length;
      // The entry is emptied as the buffer becomes current, so that a later ClearParked has no
      // second pointer to it.
      p = ParkedBuffer();
      BindFilter(run);
      return true;
    }
    // A parked buffer that did not match belongs to another table or is too short, for example 80
    // bytes for a record of 100, and is freed before a blank one is made.
    ClearParked(run, static_cast<size_t>(n));
  }
  run.recordBuffer = NewRunBuffer(run, a->recordLength);
  run.bufferLength = run.recordBuffer ? a->recordLength : 0;
  BindFilter(run);
  return run.recordBuffer != nullptr;
}

void ParkRecordBuffer(ProgramRun &run) {
  // The current area must be set and must still be the one the buffer belongs to; callers change
  // it afterwards.
  const int n = WorkAreaNumber(run.currentArea);
  if (n >= 1 && n <= kWorkAreaSlots && run.recordBuffer) {
    ClearParked(run, static_cast<size_t>(n));
    // The area, file name and length stored here are what AttachRecordBuffer checks before it
    // gives the buffer back. The caller's own buffer can be parked as well, since releasing it
    // does not free it.
    run.savedBuffers[static_cast<size_t>(n)] =
        ParkedBuffer{run.recordBuffer, run.currentArea, run.currentArea->fileName, run.bufferLength};
    run.recordBuffer = nullptr;
    run.bufferLength = 0;
  } else {
    DropRecordBuffer(run);
  }
}

int32_t SelectTableFile(ProgramRun &run, const std::string &fileName, const std::string &slotText) {
  // This is a reference to the run's current area, so what the open and close calls do to that
  // area shows here at once.
  WorkArea *&cur = run.currentArea;
  if (fileName.empty()) {
    if (!cur) return 0;
    // A base table stays open and is only no longer current, with its buffer parked for a return.
    // Another table is closed below.
    if (cur->baseArea == 1) {
      ParkRecordBuffer(run);
      cur = nullptr;
      BindFilter(run);
      return 0;
    }
    DropRecordBuffer(run);
    // The area is forgotten before the close, while its number can still be found; a parked buffer
    // or exchange note would otherwise wait for whatever table comes next.
    ForgetArea(run, cur);
    if (CloseTableFile(cur, false) != 0) return 4203;
    BindFilter(run);
    return 0;
  }
  std::string name = fileName;
  // Only a name without a folder gets the table path; one with a slash or backslash is used as
  // given.
  if (name.find_first_of("\\/") == std::string::npos) ExpandTablePath(name);
  if (cur && HasTable(cur)) {
    // A base table remains open beside the new one, so its record is kept. Another table may be
    // closed by the open, so its buffer goes.
    if (cur->baseArea == 1) ParkRecordBuffer(run);
    else DropRecordBuffer(run);
  } else {
    DropRecordBuffer(run);
  }
  if (!OpenIntoCurrent(run, name, 0, false)) return 4205;
  if (!AttachRecordBuffer(run)) return 4206;
  if (!slotText.empty() && slotText != "0") {
    int32_t slot = 0;
    // Slots 1 to kTableSlotCount - 1 can be assigned. The number is checked last, so after error
    // 4207 the new table is already current.
    if (!WholeNumber(slotText, slot) || slot < 1 || slot > kTableSlotCount - 1) return 4207;
    run.prog.tableSlots[static_cast<size_t>(slot)] = cur;
    // The file name is kept beside the area so that DoSelectSlot can tell when the area has since
    // been given another table.
    run.prog.tableSlotFiles[static_cast<size_t>(slot)] = cur->fileName;
  }
  return 0;
}

void BeginTableRun(ProgramRun &run) {
  // What the caller handed over is noted before the run changes it; EndTableRun compares with it
  // and restores from it. Without a table startFile is not set here, and an empty startFile tells
  // EndTableRun that there is no table to return to.
  run.startBuffer = run.recordBuffer;
  run.startArea = run.currentArea;
  run.bufferLength = 0;
  if (HasTable(run.currentArea)) {
    run.startFile = run.currentArea->fileName;
    run.startLength = run.currentArea->recordLength;
    // The caller's buffer is taken to hold one record of the current table; this length limits
    // what is copied back into it at the end.
    run.bufferLength = run.startBuffer ? run.startLength : 0;
    if (!run.recordBuffer) AttachRecordBuffer(run);
  }
  run.prog.tableSlotFiles.fill(std::string());
}

// messages: 1645, 1646
void EndTableRun(ProgramRun &run, const std::string &fileName) {
  // The record window's changes reach the file whatever happens next.
  FlushAllRecordCaches();
  if (!run.startFile.empty()) {
    const std::string now = run.currentArea && HasTable(run.currentArea) ? FileNamePart(ShownFileName(run.currentArea)) : "";
    const std::string was = FileNamePart(OsShownPaths(run.startFile));
    // The note about a changed table appears only after a run without error, when both sides have
    // a buffer and there is an output memo to write to.
    if (run.recordBuffer != run.startBuffer && run.recordBuffer && run.startBuffer && now != was && run.outputMemo &&
        run.errorCode == 0)
      // Messages and names are screen text already: no conversion from the program's code page.
      run.outputMemo->AddLine(MsgText(1645) + " " + MsgText(1646) + fileName + " / In : " + was + " - Out : " + now);
    // The caller's table current again, also after CLA or a run that left no buffer.
    if (!HasTable(run.currentArea) || run.currentArea->fileName != run.startFile) {
      // A table that can no longer be opened does not turn the finished run into a failed one; the
      // error is dropped.
      if (SelectTableFile(run, run.startFile, std::string()) != 0) ClearErrorStack();
      WorkArea *a = run.currentArea;
      // The buffer attached a moment ago may be blank or out of date, so the current record is
      // read into it before it can be copied to the caller.
      if (run.recordBuffer && HasTable(a) && a->currentRecord >= 1 && a->currentRecord <= a->recordCount &&
          ReadRecord(a, a->currentRecord, run.recordBuffer) != 0)
        ClearErrorStack();
    } else if (!run.recordBuffer) {
      AttachRecordBuffer(run);
    }
  }
  // This waits until the caller's table is current again. The exchanges come first, since closing
  // takes the second index of each area.
  UndoIndexSwaps(run);
  CloseProgramIndexes();
  // The caller's own buffer goes back to the caller, with the record when it still fits.
  if (run.recordBuffer != run.startBuffer) {
    // The record is copied only when the same table is current and fits: with a caller's buffer of
    // 120 bytes a record of 100 is copied, while one of 130 leaves the run without a buffer. In
    // the remaining cases the caller gets the buffer back with its contents untouched.
    if (run.startBuffer && run.recordBuffer && run.currentArea && HasTable(run.currentArea) &&
        run.currentArea->fileName == run.startFile && run.currentArea->recordLength <= run.startLength) {
      std::memcpy(run.startBuffer, run.recordBuffer, static_cast<size_t>(run.currentArea->recordLength));
      DropRecordBuffer(run);
      run.recordBuffer = run.startBuffer;
    } else if (run.startBuffer && !run.startFile.empty() && run.currentArea &&
               run.currentArea->fileName == run.startFile && run.currentArea->recordLength > run.startLength) {
      DropRecordBuffer(run);  // the table grew beyond what the caller's buffer holds
    } else {
      DropRecordBuffer(run);
      run.recordBuffer = run.startBuffer;
    }
  }
  // By now the current buffer is the caller's or null, so clearing the list frees nothing that is
  // still in use. The parked entries are emptied before it, as they point into the same memory.
  FreeAllParked(run);
  run.ownedBuffers.clear();
  // The filter may still point to a buffer freed above, so it is bound to the final one.
  BindFilter(run);
}

// The rows are not in order of their numbers, so a lookup cannot rely on sorting. The count below
// is taken from the array and follows when a row is added.
const StatementRow kTableRows[] = {
    {42, DoFile},           {33, DoOpen},          {69, DoSelectSlot},      {75, DoTakeArea},
    {107, DoNewArea},       {40, DoCloseBase},     {147, DoCloseAll},       {103, DoTableOpen},
    {146, DoCarryOn},       {21, DoReset},         {43, DoSkip},            {26, DoGo},
    {11, DoFind},           {169, DoIndexMark},    {170, DoIndexBack},      {50, DoReloadCaches},
    {49, DoFlush},          {90, DoAppendRecord},  {48, DoAppendBlank},     {89, DoClear},
    {34, DoSetDeleted},     {35, DoClearDeleted},  {36, DoQueryDeleted},    {183, DoSaveRecord},
    {184, DoRestoreRecord}, {152, DoCopyRecord},   {153, DoRestoreCopy},    {28, DoUseIndex},
    {41, DoIndex},          {149, DoExchangeIndexes}, {93, DoReindexLater}, {56, DoSetFilter},
    {57, DoClearFilter},    {47, DoCopyStructure}, {54, DoCopy},            {60, DoCompress},
    {58, DoAddFields},      {59, DoAddRecords},    {55, DoPack},            {181, DoCreateTable},
    {38, DoAddField},       {131, DoRenameField},  {105, DoDeleteFolder},   {106, DoRecallLinked},
    {39, DoFieldExists},    {154, DoFieldNumber},  {74, DoFieldDescription}, {51, DoClearFieldList},
    {52, DoFillFieldList},  {53, DoAddToFieldList}, {62, DoDropFromFieldList}, {80, RunBrowseStatement},
};
const size_t kTableRowCount = std::size(kTableRows);
