// Program statements for symbols, flags and control flow: definitions and assignments,
// comparisons, jumps, calls and the end of a run.
#include <charconv>
#include <cstring>
#include <new>

#include "commands/HAMain2.h"
#include "commands/HDPrg.h"
#include "commands/HDPrgAsk.h"
#include "commands/hdseq3.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

void FreeCache(NExType *&e) {
  if (!e) return;
  DoneExpr(*e);
  delete e;
  e = nullptr;
}

// ---- symbols

void DoDefine(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!run.OperandValue(OperandAt(st, 1), name)) {
    run.errorCode = 901;
    return;
  }
  name = UpperCopy(name);
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') {
    run.errorCode = 908;
    return;
  }
  int32_t owner = run.runNumber;
  if (const std::string o = OperandAt(st, 3); !o.empty() && UpperCopy(o) != "DEFAULT") {
    if (ParseInt(o, owner) != 0) {
      run.errorCode = 902;
      return;
    }
  }
  const std::string type = OperandAt(st, 2);
  if (type.empty()) {
    run.errorCode = 906;
    return;
  }
  int32_t length = 0;
  if (const std::string l = OperandAt(st, 4); !l.empty() && ParseInt(l, length) != 0) {
    run.errorCode = 903;
    return;
  }
  if (name.back() == ']') {
    const size_t open = name.find('[');
    if (open == std::string::npos || ParseInt(name.substr(open + 1, name.size() - open - 2), length) != 0) {
      run.errorCode = 909;
      return;
    }
    name.resize(open);
  }
  if (length == 1 || length > kMaxArrayLength) {
    run.errorCode = 910;
    return;
  }
  if (name.find_first_not_of("%ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_") != std::string::npos) {
    run.errorCode = 911;
    return;
  }
  if ((run.currentArea && FieldNumber(run.currentArea, name) > 0) || name == "RECCOUNT" || name == "RECNO" ||
      name == "FIELDCOUNT" || name == "FILENAME" || name == "DELETED") {
    run.errorCode = 907;
    return;
  }
  if (DefineSymbol(run.currentArea, name, type, length, owner) != 0) {
    run.errorCode = 904;
    return;
  }
  const std::string value = OperandAt(st, 5);
  if (value.empty()) return;
  // A text value is stored as it stands; building a quoted expression from it would break
  // on a quote inside the text.
  const int32_t r = type == "C" && value[0] != '\'' ? StoreSymbolText(name, value)
                                                    : AssignSymbol(nullptr, nullptr, false, value, name);
  if (r != 0) run.errorCode = 905;
}

// A whole number (the evaluated root) into an N field without decimals goes straight into
// the record, as the same right-aligned digits the text path writes; any other value, and a
// number that does not fit, takes the text path, which reports it.
bool MoveWholeNumber(ProgramRun &run, const ProgramStatement &st, const ExprNode &root) {
  const int slot = (st.targetCode - kFieldCodeBase) >> 8, f = st.targetCode & 0xFF;
  const WorkArea *t = slot >= 1 && slot <= kWorkAreaSlots ? WorkAreaTable[static_cast<size_t>(slot)] : nullptr;
  if (!t || t->fileMode != 2 || f < 1 || f > t->fieldCount || !run.recordBuffer) return false;
  const FieldDesc &fd = t->Field(f);
  if (fd.type != ftNumeric || fd.decimals != 0 || fd.length < 1 || fd.length > 20) return false;
  int64_t n = 0;
  if (root.type == kExInteger) n = root.value.integerValue;
  else if (root.type == kExReal && root.value.realValue >= -1e15 && root.value.realValue <= 1e15 &&
           root.value.realValue == static_cast<double>(static_cast<int64_t>(root.value.realValue)))
    n = static_cast<int64_t>(root.value.realValue);
  else
    return false;
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  const size_t len = static_cast<size_t>(end - digits);
  if (len > fd.length) return false;
  uint8_t *at = run.recordBuffer + fd.offset - 1;
  std::memset(at, ' ', fd.length - len);
  std::memcpy(at + (fd.length - len), digits, len);
  return true;
}

// A compiled move of arithmetic of number symbols and literals into a number symbol: the
// number goes in as it is, reading no record and writing no text.
inline bool QuickMove(const ProgramStatement &st) {
  uint8_t kind = 0;
  int32_t whole = 0;
  double real = 0.0;
  return st.targetCode < kFieldCodeBase && QuickNumberValue(*st.cachedExprB, kind, whole, real) &&
         StoreSymbolWholeNumber(st.targetCode, kind, whole, real);
}

// Any other compiled move. The source is evaluated once; a whole number goes into a number
// field or symbol as it is, anything else as the text the value reads as.
void MoveEvaluated(ProgramRun &run, ProgramStatement &st) {
  NExType &value = *st.cachedExprB;
  SetExprRecord(*st.cachedExprA, run.currentArea, run.recordBuffer);
  SetExprRecord(value, run.currentArea, run.recordBuffer);
  if (int32_t e = EvaluateRoot(value); e != 0) {
    PushErr(e, 12110100, ExprShownText(value.text));  // as EvaluateExprText reports it
    run.errorCode = 1005;
    return;
  }
  const ExprNode &root = *value.root;
  if (root.type != kExString &&
      (st.targetCode >= kFieldCodeBase
           ? MoveWholeNumber(run, st, root)
           : StoreSymbolWholeNumber(st.targetCode, root.type, root.value.integerValue, root.value.realValue)))
    return;
  std::string text;
  ExprRootText(value, text, 255);
  if (StoreNameValue(st.targetCode, run.currentArea, run.recordBuffer, text) != 0) run.errorCode = 1006;
}

// MOV/PUT take target and source as written; MMOV/MPUT compute both and compile anew each
// time.
void MoveValue(ProgramRun &run, ProgramStatement &st, std::string_view target, std::string_view source) {
  if (!st.cachedExprB) {
    NExType *a = new (std::nothrow) NExType;
    NExType *b = new (std::nothrow) NExType;
    if (!a || !b) {
      delete a;
      delete b;
      run.errorCode = 1001;
      run.endNow = true;
      return;
    }
    InitExpr(*a, run.currentArea, run.recordBuffer, 0, nullptr);
    InitExpr(*b, run.currentArea, run.recordBuffer, 0, nullptr);
    st.cachedExprA = a;
    st.cachedExprB = b;
    if (CompileExpr(*b, source) != 0 || CompileExpr(*a, target) != 0) {
      run.errorCode = 1002;
      run.endNow = true;
      return;
    }
    if (int c = CheckReplaceTarget(*a, *b); c != 0) {
      run.errorCode = c == 1 ? 1003 : 1004;
      run.endNow = true;
      return;
    }
    st.targetCode = ExprOperandCode(*a);
  }
  if (!QuickMove(st)) MoveEvaluated(run, st);
}

// The operand texts are needed only for the first compile.
void DoMove(ProgramRun &run, ProgramStatement &st) {
  if (!st.cachedExprB) MoveValue(run, st, OperandAt(st, 1), OperandAt(st, 2));
  else if (!QuickMove(st)) MoveEvaluated(run, st);
}

void DoMoveComputed(ProgramRun &run, ProgramStatement &st) {
  FreeCache(st.cachedExprA);
  FreeCache(st.cachedExprB);
  std::string target, source;
  if (!run.OperandValue(OperandAt(st, 1), target)) {
    run.errorCode = 7611;
    return;
  }
  if (!run.OperandValue(OperandAt(st, 2), source)) {
    run.errorCode = 7612;
    return;
  }
  MoveValue(run, st, target, source);
}

void DoStore(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!run.OperandValue(OperandAt(st, 1), name)) {
    run.errorCode = 3001;
    return;
  }
  if (!st.cachedExprB) {
    const auto fail = [&](int32_t code) {
      run.errorCode = code;
      run.endNow = true;
    };
    const int32_t slot = FindSymbolSlot(name, nullptr);
    if (slot == 0) return fail(3002);
    const SymbolEntry &e = *SymbolSlot(slot);
    if (e.arrayNumber == 0) return fail(3003);
    // Allocation 3004, compilation 3005.
    if (int32_t r = run.CacheOperandExpr(st, 3003, OperandAt(st, 2)); r != 0) return fail(r);
    if (int32_t r = run.CacheOperandExpr(st, 3003, OperandAt(st, 3), true); r != 0) return fail(r);
    if (ExprResultKind(*st.cachedExprA) != e.value.kind) return fail(3006);
    st.targetCode = e.arrayNumber;
  }
  SetExprRecord(*st.cachedExprB, run.currentArea, run.recordBuffer);
  SetExprRecord(*st.cachedExprA, run.currentArea, run.recordBuffer);
  ExprValue index, value;
  if (EvaluateExpr(*st.cachedExprB, index) != 0) {
    run.errorCode = 3007;
    return;
  }
  const int32_t i = index.kind == kExInteger ? index.integerValue
                    : index.kind == kExReal && index.realValue >= -2147483648.0 && index.realValue <= 2147483647.0
                        ? static_cast<int32_t>(index.realValue)
                        : 0;
  if (EvaluateExpr(*st.cachedExprA, value) != 0) {
    run.errorCode = 3008;
    return;
  }
  // An index outside the array is left on the error stack, so the run reports error 80.
  SetArrayElement(st.targetCode, i, value);
}

void DoFunction(ProgramRun &run, ProgramStatement &st) {
  if (AssignSymbol(run.currentArea, run.recordBuffer, true, OperandAt(st, 2), OperandAt(st, 1)) != 0)
    run.errorCode = 9601;
}

// The slot of the symbol INC or DEC names. A name as written that finds the same slot from
// every area is looked up once, and again only after the symbol table changed.
int32_t StepSlot(ProgramRun &run, ProgramStatement &st, int32_t base) {
  if (st.symbolGeneration == SymbolTableGeneration && st.targetCode > 0) {
    ArraySyntaxStatus = 0;  // as the lookup of a plain name of no array leaves it
    return st.targetCode;
  }
  const std::string operand = OperandAt(st, 1);
  if (operand.empty()) {
    run.errorCode = base + 1;
    return 0;
  }
  std::string computed;
  if (operand[0] == '&' && !run.OperandValue(operand, computed)) {
    run.errorCode = base + 2;
    return 0;
  }
  const int32_t slot = FindSymbolSlot(operand[0] == '&' ? computed : operand, run.currentArea);
  if (slot == 0) {
    run.errorCode = base + 3;
    return 0;
  }
  if (operand[0] != '&' && operand.back() != ']' && SymbolSlotFoundEverywhere(slot)) {
    st.targetCode = slot;
    st.symbolGeneration = SymbolTableGeneration;
  }
  return slot;
}

// INC and DEC: base 18600 or 18700.
void StepInteger(ProgramRun &run, ProgramStatement &st, int32_t base, int32_t step) {
  const int32_t slot = StepSlot(run, st, base);
  if (slot == 0) return;
  SymbolEntry &e = *SymbolSlot(slot);
  if (e.value.kind != kExInteger) {
    run.errorCode = base + 4;
  } else if (e.arrayNumber != 0) {
    run.errorCode = base + 5;
  } else if ((step > 0 && e.value.integerValue >= 2147483647) || (step < 0 && e.value.integerValue <= -2147483647)) {
    run.errorCode = base + 6;
  } else {
    e.value.integerValue += step;
    e.formula = 0;
    e.OweWholeNumberText();
  }
}

void DoInc(ProgramRun &run, ProgramStatement &st) { StepInteger(run, st, 18600, 1); }
void DoDec(ProgramRun &run, ProgramStatement &st) { StepInteger(run, st, 18700, -1); }

void DoInArray(ProgramRun &run, ProgramStatement &st) {
  std::string sought;
  if (!run.OperandValue(OperandAt(st, 1), sought)) {
    run.errorCode = 15101;
    return;
  }
  const int32_t slot = FindSymbolSlot(OperandAt(st, 2), nullptr);
  if (slot == 0) {
    run.errorCode = 15102;
    return;
  }
  const SymbolEntry &e = *SymbolSlot(slot);
  if (e.arrayNumber == 0) {
    run.errorCode = 15103;
    return;
  }
  ExprValue want;
  want.kind = e.value.kind;
  if ((want.kind == kExInteger && ParseInt(sought, want.integerValue) != 0) ||
      (want.kind == kExReal && ParseReal(sought, want.realValue) != 0)) {
    run.errorCode = 15104;
    return;
  }
  want.stringValue = sought;
  run.equal = false;
  const int32_t last = std::max<int32_t>(1, ArrayElementsWritten(e.arrayNumber));
  for (int32_t i = 1; i <= last && i <= e.arrayLength; ++i) {
    ExprValue v;
    if (ReadArrayElement(kSymbolCodeBase + slot, i, v) != 0) break;
    const bool same = v.kind == kExString    ? v.stringValue == want.stringValue
                      : v.kind == kExInteger ? v.integerValue == want.integerValue
                                             : v.realValue == want.realValue;
    if (same) {
      run.equal = true;
      break;
    }
  }
}

void DoSymbolExists(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!run.OperandValue(OperandAt(st, 1), name)) {
    run.errorCode = 8701;
    return;
  }
  run.equal = FindSymbolSlot(name, run.currentArea) != 0;
}

// ---- comparisons

// One side of a comparison into its root node: a literal is there already and arithmetic
// of number symbols is computed as it stands; anything else is evaluated.
bool SideValue(NExType &e) {
  ExprNode &n = *e.root;
  if (n.code == 0 && n.argCount == 0) return true;
  uint8_t kind = 0;
  int32_t whole = 0;
  double real = 0.0;
  if (QuickNumberValue(e, kind, whole, real)) {
    if (kind == kExInteger) n.value.integerValue = whole;
    else n.value.realValue = real;
    return true;
  }
  return EvaluateRoot(e) == 0;
}

// One side's number without the tree or the record: a number literal as it stands, or
// arithmetic of number symbols; false where only the tree can tell.
inline bool QuickSide(NExType &e, uint8_t &kind, int32_t &whole, double &real) {
  const ExprNode &n = *e.root;
  if (n.code != 0 || n.argCount != 0) return QuickNumberValue(e, kind, whole, real);
  if (n.type == kExString) return false;
  kind = n.type;
  whole = n.value.integerValue;
  real = n.value.realValue;
  return true;
}

// Two numbers as the expression's "=" and ">" compare them: -1, 0 or 1.
int CompareNumbers(uint8_t lk, int32_t li, double lx, uint8_t rk, int32_t ri, double rx) {
  if (lk == kExInteger && rk == kExInteger) return li < ri ? -1 : li > ri;
  const double x = lk == kExInteger ? li : lx;
  const double y = rk == kExInteger ? ri : rx;
  return x < y ? -1 : x > y ? 1 : 0;
}

// The comparison is compiled whole first, so that it is refused exactly when the combined
// expression would be; then each side is kept on its own (B and A) and the two values are
// compared here as the expression's "=" and ">" compare them. Each side is evaluated once.
void DoCompare(ProgramRun &run, ProgramStatement &st) {
  if (!st.cachedExprB) {
    const std::string a = OperandAt(st, 1), b = OperandAt(st, 2);
    if (a.empty()) {
      run.errorCode = 6803;
      return;
    }
    if (b.empty()) {
      run.errorCode = 6804;
      return;
    }
    const std::string text = "IFF((" + a + ")=(" + b + "),1,IFF((" + a + ")>(" + b + "),2,0))";
    if (int32_t r = run.CacheOperandExpr(st, 6800, text); r != 0) {
      run.errorCode = r;
      return;
    }
    FreeCache(st.cachedExprB);
    int32_t r = run.CacheOperandExpr(st, 6800, a);
    if (r == 0) r = run.CacheOperandExpr(st, 6800, b, true);
    if (r != 0) {
      FreeCache(st.cachedExprB);
      run.errorCode = r;
      return;
    }
  }
  NExType &left = *st.cachedExprB, &right = *st.cachedExprA;
  int c = 0;
  uint8_t lk = 0, rk = 0;
  int32_t li = 0, ri = 0;
  double lx = 0.0, rx = 0.0;
  if (QuickSide(left, lk, li, lx) && QuickSide(right, rk, ri, rx)) {
    c = CompareNumbers(lk, li, lx, rk, ri, rx);
  } else {
    run.equal = run.above = false;
    SetExprRecord(left, run.currentArea, run.recordBuffer);
    SetExprRecord(right, run.currentArea, run.recordBuffer);
    if (!SideValue(left) || !SideValue(right)) {
      run.errorCode = 6805;
      return;
    }
    const ExprNode &l = *left.root, &r = *right.root;
    if (l.type == kExString || r.type == kExString) {
      if (l.type != r.type) {
        run.errorCode = 6805;
        return;
      }
      c = l.value.stringValue.compare(r.value.stringValue);
    } else {
      c = CompareNumbers(l.type, l.value.integerValue, l.value.realValue, r.type, r.value.integerValue,
                         r.value.realValue);
    }
  }
  run.equal = c == 0;
  run.above = c > 0;
}

void DoCondition(ProgramRun &run, ProgramStatement &) {
  if (!run.filter) {
    run.equal = true;
    return;
  }
  SetExprRecord(*run.filter, run.currentArea, run.recordBuffer);
  const int32_t r = TestExprCondition(*run.filter);
  if (r == 0) run.equal = true;
  else if (r == 1) run.equal = false;
  else run.errorCode = 2001;
}

// ---- jumps, calls, end

void JumpIf(ProgramRun &run, const ProgramStatement &st, bool cond) {
  if (cond) run.index = st.jumpTarget;
}
void DoJmp(ProgramRun &run, ProgramStatement &st) { JumpIf(run, st, true); }
void DoJe(ProgramRun &run, ProgramStatement &st) { JumpIf(run, st, run.equal); }
void DoJne(ProgramRun &run, ProgramStatement &st) { JumpIf(run, st, !run.equal); }
void DoJa(ProgramRun &run, ProgramStatement &st) { JumpIf(run, st, run.above); }
void DoJae(ProgramRun &run, ProgramStatement &st) { JumpIf(run, st, run.above || run.equal); }
void DoJb(ProgramRun &run, ProgramStatement &st) { JumpIf(run, st, !run.above && !run.equal); }
void DoJbe(ProgramRun &run, ProgramStatement &st) { JumpIf(run, st, !run.above || run.equal); }

void DoJnf(ProgramRun &run, ProgramStatement &st) {
  if (!run.currentArea) {
    run.errorCode = 1201;
    return;
  }
  JumpIf(run, st, !run.currentArea->secondIndex || !run.found);
  run.found = false;
}

void DoJneof(ProgramRun &run, ProgramStatement &st) {
  JumpIf(run, st, !run.eof);
  run.eof = false;
  if (UserBreakOnLabel(run)) run.errorCode = 99;
}

void DoCall(ProgramRun &run, ProgramStatement &st) {
  if (run.callDepth >= kCallStackDepth) {
    run.errorCode = 2401;
    return;
  }
  run.callStack[static_cast<size_t>(run.callDepth++)] = run.index;
  run.index = st.jumpTarget;
}

void DoReturn(ProgramRun &run, ProgramStatement &) {
  if (run.callDepth == 0) {
    run.errorCode = 2501;
    return;
  }
  run.index = run.callStack[static_cast<size_t>(--run.callDepth)];
}

void DoExit(ProgramRun &run, ProgramStatement &) {
  ReleaseSymbols(nullptr, false, run.runNumber);
  run.exitRun = true;
}

void DoTerminate(ProgramRun &, ProgramStatement &) { TerminateRequested = true; }
void DoWait(ProgramRun &, ProgramStatement &) { ShowHourglass(); }
void DoWork(ProgramRun &, ProgramStatement &) { HideHourglass(); }

void DoClearCaches(ProgramRun &run, ProgramStatement &) {
  FreeStatementCaches(run.prog);
  if (run.freeFilterAtEnd) FreeCache(run.filter);
}

void DoRelease(ProgramRun &run, ProgramStatement &) { run.MemoLine("RELE command has no effect."); }

}  // namespace

const StatementRow kFlowRows[] = {
    {9, DoDefine},        {10, DoMove},        {29, DoMove},        {76, DoMoveComputed}, {77, DoMoveComputed},
    {30, DoStore},        {96, DoFunction},    {186, DoInc},        {187, DoDec},         {151, DoInArray},
    {87, DoSymbolExists}, {68, DoCompare},     {20, DoCondition},   {23, DoJmp},          {70, DoJe},
    {104, DoJne},         {15, DoJa},          {72, DoJae},         {16, DoJb},           {73, DoJbe},
    {12, DoJnf},          {13, DoJneof},       {24, DoCall},        {25, DoReturn},       {17, DoExit},
    {163, DoExit},        {141, DoTerminate},  {137, DoWait},       {150, DoWork},        {139, DoClearCaches},
    {71, DoRelease},
};
const size_t kFlowRowCount = std::size(kFlowRows);
