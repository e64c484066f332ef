// Program runs: the window state, the execution loop, the directives, the end-of-run report
// and the entry that runs a program file from anywhere.
#include "commands/HDPrg.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "commands/HAMain2.h"
#include "commands/HDPrgAlbum.h"
#include "commands/HDPrgAsk.h"
#include "commands/HDPrgOut.h"
#include "commands/HDSettings.h"
#include "engine/HDCmd.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "platform/os/osend.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

int32_t ProgramDepth = 0;
bool DebugAllowed = false;
uint8_t OutputFormat = 0;
int32_t RunNumberCounter = 20000;

namespace {
void NoMessages(HProgram &) {}
void NoTrace(ProgramRun &) {}
void NoWindow(HProgram &, bool) {}

// A list name that no living list has: windows may close out of order, so the number of
// windows alive can repeat a name still in use.
std::vector<HProgram *> &LivePrograms() {
  static std::vector<HProgram *> live;
  return live;
}

std::string FreeListName(const std::string &stem, int32_t n) {
  for (;; ++n) {
    std::string wanted = stem + IntStr(n), name;
    bool used = false;
    for (int k = 1; k <= kListRegistrySize && !used; ++k)
      if (ListRegistryEntry(k, &name) && name == wanted) used = true;
    if (!used) return wanted;
  }
}
}  // namespace

void (*ProgramMessagesHook)(HProgram &) = NoMessages;
void (*TraceStepHook)(ProgramRun &) = NoTrace;
void (*ProgramWindowHook)(HProgram &, bool) = NoWindow;
void (*RecordAppendedHook)() = [] {};

HProgram::HProgram() {
  StatusFlag = ListFlag = StepFlag = EchoFlag = false;
  OutputFormat = 0;
  ++ProgramDepth;
  CreateRecordList(statements, FreeListName("Profil", ProgramDepth), std::max<int32_t>(MaxLine, 1),
                   static_cast<int32_t>(sizeof(ProgramStatement)));
  CreateRecordList(labels, FreeListName("ProfilLab", ProgramDepth), std::max<int32_t>(MaxLabel, 1),
                   static_cast<int32_t>(sizeof(ProgramLabel)));
  LivePrograms().push_back(this);
}

HProgram::~HProgram() {
  auto &live = LivePrograms();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  FreeStatementCaches(*this);
  --ProgramDepth;
  FreeRecordList(statements);
  FreeRecordList(labels);
}

// ---- run helpers

void ProgramRun::MemoLine(std::string line) const {
  if (!outputMemo) return;
  TranslateLongStr(line, kOemToAnsi);
  outputMemo->AddLine(line);
}

bool ProgramRun::OperandValue(const std::string &operand, std::string &result, size_t maxLength) {
  if (!operand.empty() && operand[0] == '&')
    return EvaluateTextOnce(currentArea, recordBuffer, operand.substr(1), result, maxLength) == 0;
  result = operand.substr(0, maxLength);
  return true;
}

bool ProgramRun::TextOperandValue(const std::string &operand, std::string &result) {
  if (!OperandValue(operand, result)) return false;
  result = TrimmedCopy(result);
  UnquoteStr(result);
  return true;
}

bool ProgramRun::FileOperandValue(const std::string &operand, std::string &name) {
  if (!OperandValue(operand, name)) return false;
  name = FileNameFromText(name);
  return true;
}

int32_t ProgramRun::CacheOperandExpr(ProgramStatement &st, int32_t base, std::string_view text, bool cacheA) {
  NExType *&cache = cacheA ? st.cachedExprA : st.cachedExprB;
  NExType *e = new (std::nothrow) NExType;
  if (!e) return base + 1;
  InitExpr(*e, currentArea, recordBuffer, 0, nullptr);
  if (CompileExpr(*e, text) != 0) {
    DoneExpr(*e);
    delete e;
    return base + 2;
  }
  cache = e;
  return 0;
}

void FreeStatementCaches(HProgram &prog) {
  for (int32_t i = 1; i <= prog.statements.Count; ++i) {
    ProgramStatement *st = prog.Statement(i);
    for (NExType **c : {&st->cachedExprA, &st->cachedExprB}) {
      if (*c) {
        DoneExpr(**c);
        delete *c;
        *c = nullptr;
      }
    }
  }
}

// ---- storing results

namespace {
// The text a symbol keeps for listings: the value written as an expression would be.
std::string ValueListingText(const ExprValue &v) {
  if (v.kind == kExInteger) return IntStr(v.integerValue);
  if (v.kind == kExReal) return RealStr(v.realValue, 0, -1);
  const char q = v.stringValue.find('\'') == std::string::npos ? '\'' : '"';
  return std::string(1, q) + v.stringValue + q;
}
}  // namespace

// error ids: 22050101, 22050801, 22050901
int32_t StoreSymbolValue(const std::string &name, const ExprValue &value, WorkArea *area) {
  const int32_t slot = FindSymbolSlot(name, area);
  if (slot == 0) return PushErr(22050101, 0, UpperCopy(name));
  SymbolEntry &e = *SymbolSlot(slot);
  if (e.arrayNumber != 0 || e.value.kind == kExChain) return PushErr(22050801, 0, e.name);
  ExprValue v = value;
  if (v.kind != e.value.kind) {
    if (v.kind == kExInteger && e.value.kind == kExReal) {
      v.realValue = v.integerValue;
    } else if (v.kind == kExReal && e.value.kind == kExInteger) {
      const double r = std::nearbyint(v.realValue);
      if (!(r >= -2147483648.0 && r <= 2147483647.0)) return PushErr(22050901, 0, e.name);
      v.integerValue = static_cast<int32_t>(r);
    } else if (e.value.kind == kExString) {
      v.stringValue = ValueListingText(v);
    } else {
      return PushErr(22050801, 0, e.name);
    }
    v.kind = e.value.kind;
  }
  if (v.kind == kExString && v.stringValue.size() > kExStringMax) v.stringValue.resize(kExStringMax);
  v.chain = e.value.chain;
  if (e.expr) DoneExpr(*e.expr);
  e.value = std::move(v);
  e.formula = 0;
  e.SetText(ValueListingText(e.value).substr(0, kExStringMax));
  return 0;
}

int32_t StoreSymbolText(const std::string &name, const std::string &text, WorkArea *area) {
  ExprValue v;
  v.kind = kExString;
  v.stringValue = text;
  return StoreSymbolValue(name, v, area);
}

int32_t StoreSymbolInt(const std::string &name, int32_t n, WorkArea *area) {
  ExprValue v;
  v.kind = kExInteger;
  v.integerValue = n;
  return StoreSymbolValue(name, v, area);
}

// ---- directives

namespace {

bool IsOff(const ProgramStatement &st) { return st.OperandText() == "OFF"; }

void DoDebug(ProgramRun &, ProgramStatement &st) {
  StepFlag = !IsOff(st);
  if (StepFlag) StatusFlag = ListFlag = true;
}
void DoEcho(ProgramRun &, ProgramStatement &st) { EchoFlag = !IsOff(st); }
void DoProgramListing(ProgramRun &, ProgramStatement &st) { ListFlag = !IsOff(st); }
void DoStatus(ProgramRun &, ProgramStatement &st) { StatusFlag = !IsOff(st); }
// The memo repaints itself when the window library shows it.
void DoRefresh(ProgramRun &, ProgramStatement &) {}
// The progress bar belongs to the visible window; a run without one has nothing to show.
void DoProgress(ProgramRun &, ProgramStatement &) {}

void DoErrorMode(ProgramRun &run, ProgramStatement &st) {
  const std::string_view t = st.OperandText();
  if (t == "OFF" || t == "2") {
    run.errorMode = 2;
    if (StoreSymbolInt("LASTERROR", 0) != 0) run.errorCode = 401;
  } else if (t == "1") {
    run.errorMode = 1;
  } else {
    run.errorMode = 0;
  }
}

void DoFormat(ProgramRun &run, ProgramStatement &st) {
  std::string v;
  if (!run.OperandValue(OperandAt(st, 1), v)) {
    run.errorCode = 501;
    return;
  }
  const char c = v.empty() ? ' ' : UpperOemChar(v[0]);
  static constexpr std::string_view kLetters = "PWRHSNALC";
  if (c >= '0' && c <= '8') OutputFormat = static_cast<uint8_t>(c - '0');
  else if (size_t k = kLetters.find(c); k != std::string_view::npos && c != ' ') OutputFormat = static_cast<uint8_t>(k);
  else OutputFormat = 0;
}

void DoVariables(ProgramRun &run, ProgramStatement &) {
  if (!run.outputMemo) return;
  int32_t position = 0;
  for (;;) {
    std::string line;
    NextSymbolLine(line, 255, position, run.runNumber);
    if (line == "<EOF>") break;
    run.MemoLine(line);
  }
}

void DoVersion(ProgramRun &run, ProgramStatement &st) { run.programVersion = OperandAt(st, 1); }

// error ids: 33300101
void NotAvailable(ProgramRun &, ProgramStatement &st) {
  PushErr(33300101, 0, StatementKeywords[st.opcode]);
}

using Dispatch = std::array<StatementHandler, kOpcodeCount>;

const Dispatch &DispatchTable() {
  static const Dispatch table = [] {
    Dispatch t;
    t.fill(NotAvailable);
    t[kOpComment] = t[kOpCommentMode] = t[kOpTxtGo] = nullptr;
    struct Group {
      const StatementRow *rows;
      size_t count;
    };
    for (const Group &g : {Group{kDirectiveRows, kDirectiveRowCount}, Group{kFlowRows, kFlowRowCount},
                              Group{kOutputRows, kOutputRowCount}, Group{kFileRows, kFileRowCount},
                              Group{kTableRows, kTableRowCount},
                              Group{kDialogRows, kDialogRowCount}, Group{kSystemRows, kSystemRowCount},
                              Group{kPictureRows, kPictureRowCount}, Group{kChartRows, kChartRowCount},
                              Group{kFormRows, kFormRowCount}, Group{kSelectRows, kSelectRowCount},
                              Group{kAlbumRows, kAlbumRowCount}})
      for (size_t i = 0; i < g.count; ++i) t[g.rows[i].opcode] = g.rows[i].run;
    return t;
  }();
  return table;
}

}  // namespace

const StatementRow kDirectiveRows[] = {
    {1, DoDebug},     {2, DoEcho},       {4, DoErrorMode}, {5, DoFormat},     {6, DoProgramListing},
    {7, DoRefresh},   {8, DoStatus},     {124, DoProgress}, {164, DoVariables}, {166, DoVersion},
};
const size_t kDirectiveRowCount = std::size(kDirectiveRows);

// ---- the run

namespace {

// Milliseconds as "0h 0min 1.005s".
std::string ElapsedText(int64_t ms) {
  const int64_t h = ms / 3600000, m = ms % 3600000 / 60000, s = ms % 60000 / 1000, r = ms % 1000;
  std::string frac = std::to_string(r);
  frac.insert(0, 3 - frac.size(), '0');
  return std::to_string(h) + "h " + std::to_string(m) + "min " + std::to_string(s) + "." + frac + "s";
}

// One step of the loop after a statement failed, by error mode (steps 8 of the loop).
void HandleError(ProgramRun &run) {
  switch (run.errorMode) {
    case 1: {
      // messages: 359, 425, 426, 427
      std::string text = MsgText(425) + IntStr(run.index - 1) + " " + MsgText(426) + IntStr(run.errorCode) +
                         " " + MsgText(427);
      const int answer = ShowMsgBox(MsgText(359), text, kMbYesNo, 0);
      if (StopRequested()) break;  // closed by a stop: no answer, the loop ends the run
      if (answer == kIdYes) {
        run.errorCode = 0;
        ClearErrorStack();
      } else {
        --run.index;
      }
      break;
    }
    case 2: {
      if (StoreSymbolInt("LASTERROR", run.errorCode) != 0) run.errorCode = 70;
      if (StatusFlag && run.outputMemo) run.MemoLine("Captured Error " + IntStr(run.errorCode));
      ClearErrorStack();
      run.errorCode = 0;
      break;
    }
    default:
      --run.index;
      break;
  }
}

// Window messages run at least this often, flags or not: without them a program in an
// endless loop could be neither seen, broken by Esc or its window's close, nor ended.
constexpr int64_t kPumpIntervalMs = 100;
// Statements between two looks at the clock (the stop request is looked at after each).
constexpr uint32_t kClockEvery = 8;

// Milliseconds of a monotonic clock that is cheap to read: the coarse clock is a few
// milliseconds behind at most, plenty for the pump's interval, and costs a fraction of the
// exact one, which a loop of quick statements would feel.
int64_t PumpClockMs() {
  timespec t{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0) clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A stop request is no error the program may catch, ask about or handle: the run ends as a
// user break in every error mode (two plain reads).
bool StopTaken(ProgramRun &run) {
  if (!StopRequested()) return false;
  run.stopped = true;
  run.errorCode = 99;
  return true;
}

void RunLoop(ProgramRun &run, const Dispatch &dispatch) {
  HProgram &prog = run.prog;
  const int32_t count = prog.StatementCount();
  int64_t lastPump = PumpClockMs();
  uint32_t sinceClock = 0;
  do {
    if (run.errorCode >= 1) {
      run.savedError = run.errorCode;
      run.errorCode = 0;
      run.savedIndex = run.index;
      run.index = run.handlerIndex;
      run.handlerIndex = -1;
    }
    if (run.index > count || run.index < 1) break;
    // A stop that came before the run or while the handler was entered runs no statement.
    if (StopTaken(run)) break;
    ProgramStatement &st = *prog.Statement(run.index);
    if (st.opcode >= 9 && run.interactive && (StatusFlag || StepFlag)) {
      TraceStepHook(run);
      // Halt in the step panel, or a stop while it was open: the statement does not run.
      if (StopTaken(run)) break;
    }
    if (st.opcode != 0) {
      ++run.ops;
      ++prog.opCount;
    }
    if (run.errorCode == 0) {
      if (st.opcode >= kOpcodeCount) run.errorCode = 90;
      else if (StatementHandler h = dispatch[st.opcode]) h(run, st);
    }
    if (run.endNow || run.exitRun) break;
    if (StatusFlag || ListFlag) {
      ProgramMessagesHook(prog);
      lastPump = PumpClockMs();
      sinceClock = 0;
    } else if (++sinceClock >= kClockEvery) {
      sinceClock = 0;
      if (PumpClockMs() - lastPump >= kPumpIntervalMs) {
        ProgramMessagesHook(prog);
        lastPump = PumpClockMs();
      }
    }
    // Looked at after every statement: also a statement that failed because the stop closed
    // its dialog or cancelled its counter ends the run as a break, not as its error.
    if (StopTaken(run)) break;
    if (ErrorPending() && run.errorCode == 0 && run.handlerIndex >= 0) run.errorCode = 80;
    if (run.errorCode >= 1) {
      HandleError(run);
      // The question closed by a stop gave no answer.
      if (StopTaken(run)) break;
    }
    ++run.index;
  } while (run.errorCode == 0 || run.handlerIndex >= 1);
}

void AddReportToMemo(ProgramRun &run, const std::string &report) {
  size_t from = 0;
  for (;;) {
    size_t at = report.find("\n\r", from);
    std::string piece = report.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (run.outputMemo) run.outputMemo->AddLine(piece);
    if (at == std::string::npos) break;
    from = at + 2;
  }
}

// messages: 424, 1640, 1641, 1642, 1644
std::string BuildReport(ProgramRun &run, const std::string &fileName, bool compileFailed, const CompileResult &cr) {
  HProgram &prog = run.prog;
  std::string where, what, code;
  if (compileFailed) {
    where = prog.sourceFiles[static_cast<size_t>(std::clamp(cr.fileIndex, 0, kMaxIncludes))] + " @ " + IntStr(cr.line);
    what = MsgText(1640) + " = " + cr.heading;
    code = IntStr(cr.kind);
  } else {
    std::string keyword, file;
    int32_t line = 0;
    if (run.index >= 1 && run.index <= prog.StatementCount()) {
      const ProgramStatement &st = *prog.Statement(run.index);
      keyword = st.opcode < kOpcodeCount ? StatementKeywords[st.opcode] : IntStr(st.opcode);
      file = prog.sourceFiles[static_cast<size_t>(std::clamp(st.fileIndex, 0, kMaxIncludes))];
      line = st.sourceLine;
    }
    where = file + " @ " + IntStr(line);
    what = MsgText(1642) + " = " + keyword;
    code = IntStr(run.errorCode);
  }
  const std::string sep = "\n\r";
  std::string report = fileName + sep + MsgText(1644) + " = " + where + sep + what + sep + MsgText(1641) + " = " +
                       code + sep + MsgText(424) + " = " + run.programVersion;
  if (report.size() > 255) report.resize(255);
  return report;
}

// The name as a full path, spelled as on disk when the file is there.
std::string FullProgramPath(const std::string &fileName) {
  std::string path = fileName;
  if (std::string native; OsResolveExisting(fileName, native, OsWant::File) == kOsOk) path = OsToSystemName(native);
  if (path.empty() || IsDirSep(path[0])) return path;
  return OsCurrentFolder() + "/" + path;
}

void CleanUp(ProgramRun &run) {
  FreeStatementCaches(run.prog);
  if (run.freeFilterAtEnd && run.filter) {
    DoneExpr(*run.filter);
    delete run.filter;
    run.filter = nullptr;
  }
  if (run.closeAllAtEnd) CloseAllWorkAreas(run.currentArea);
  CheckConflicts = 1;
  ReleaseSymbols(nullptr, false, run.runNumber);
  CloseTextChannel(run.outputChannel, false, false);
  ClearErrorStack();
}

}  // namespace

// messages: 1645, 1646, 1883
uint8_t InterpretProgram(HProgram &prog, const std::string &fileName, WorkArea *&currentArea,
                         uint8_t *&recordBuffer, NExType *&filter, const std::string &defaultTarget,
                         TextMemoLink *outputMemo, std::string &errorText, bool closeAllAtEnd,
                         bool freeFilterAtEnd, bool interactive, bool skipNameCheck, bool searchFolders) {
  // A break of this run holds until the outermost typed command or run has ended whole.
  StopScope stopScope(true);
  ProgramRun run(prog, currentArea, recordBuffer, filter);
  run.defaultTarget = defaultTarget;
  run.outputMemo = outputMemo;
  run.closeAllAtEnd = closeAllAtEnd;
  run.freeFilterAtEnd = freeFilterAtEnd;
  run.interactive = interactive;
  run.skipNameCheck = skipNameCheck;
  run.searchFolders = searchFolders;

  prog.lastTick = 0;
  if (RunNumberCounter == 22000) RunNumberCounter = 20000;
  run.runNumber = ++RunNumberCounter;
  BeginTableRun(run);

  prog.opCount = 0;
  errorText.clear();
  prog.programFile = fileName;
  prog.programPath = FullProgramPath(fileName);
  InitTextChannel(run.outputChannel, 0);
  prog.run = &run;

  CompileResult cr;
  bool compileFailed = false;
  if (!prog.compiled && !CompileProgram(prog, cr, outputMemo)) {
    compileFailed = true;
    run.errorCode = std::max(cr.kind, 1);
  }
  if (!compileFailed) {
    run.handlerIndex = prog.errorHandlerIndex;
    prog.tableSlots.fill(nullptr);
    run.index = 1;
    prog.fieldList.clear();
    run.startTime = std::chrono::steady_clock::now();
    RunLoop(run, DispatchTable());
    if (run.handlerIndex == -1 && !run.stopped) {
      run.errorCode = run.savedError;
      run.index = run.savedIndex;
    }
  }
  // The text file and the output file are closed before the run is told done: lines that could
  // not be written (taken back by the close) fail it.
  if (run.textFile.Close() != 0 && run.errorCode == 0) run.errorCode = 11801;
  if (run.outputChannel.file.os.IsOpen() && CloseTextChannel(run.outputChannel, false, false) != 0 &&
      run.errorCode == 0)
    run.errorCode = 1903;

  HideHourglass();
  if (outputMemo) {
    run.MemoLine("---");
    run.MemoLine(run.errorCode == 0 ? "OK." : run.errorCode == 99 ? kUserBreakLine : "Error.");
    if (ActiveShell == 3 && run.errorCode == 0) {
      const uint64_t ops = run.OperationCount();
      run.MemoLine(std::to_string(ops) + " ops");
      // Measured on a monotonic clock: a run over midnight or a clock change keeps its time.
      const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - run.startTime).count();
      if (ms > 0) {
        run.MemoLine(ElapsedText(ms));
        run.MemoLine(RealStr(static_cast<double>(ops) / static_cast<double>(ms), 0, -1) + " op/ms");
      }
    }
  }

  uint8_t result = 0;
  if (run.errorCode == 99) {
    result = 2;
  } else if (run.errorCode != 0) {
    result = 1;
    errorText = BuildReport(run, fileName, compileFailed, cr);
    const bool showStack = StatusFlag || prog.reportErrors;
    // Nobody sees the stack: the report names its cause before it is cleared.
    std::string text, extra;
    bool warning = false;
    if (!showStack && GetErrorCause(text, extra, warning))
      errorText += "\n\r" + MsgText(1883) + " = " + text + (extra.empty() ? "" : " [" + extra + "]");
    AddReportToMemo(run, errorText);
    if (showStack) {
      ShowError(prog.ownerComponent, true, false);
    } else {
      ClearErrorStack();
    }
  }

  EndTableRun(run, fileName);
  CleanUp(run);
  prog.run = nullptr;
  return result;
}

bool ProgramSystemValue(int32_t number, ExprValue &value) {
  switch (number) {
    case 12: value.integerValue = OutputFormat; return true;
    case 14: {
      value.stringValue.clear();
      const auto &live = LivePrograms();
      for (auto it = live.rbegin(); it != live.rend(); ++it)
        if ((*it)->run) {
          value.stringValue = TextFromFileName((*it)->programPath.substr(0, 255));
          break;
        }
      return true;
    }
    default: return false;
  }
}

void SetRunOptions(HProgram &prog, uint8_t outputFormat, bool reportErrors) {
  OutputFormat = outputFormat;
  prog.reportErrors = reportErrors;
}

// messages: 153, 172
bool RunProgramFile(WorkArea *&currentArea, uint8_t *&recordBuffer, const std::string &fileName,
                    TextMemoLink *outputMemo, WindowHandle owner, bool reportErrors, bool freeFilterAtEnd,
                    bool interactive, const std::string &defaultTarget, bool skipNameCheck,
                    bool searchFolders) {
  std::string name = fileName;
  if (!FileFound(name, searchFolders, true)) {
    ShowMsgBox(MsgText(172), MsgText(153) + " : " + fileName + ".", kMbOk, 0);
    return false;
  }
  std::string errorText;
  NExType *filter = nullptr;
  auto prog = std::make_unique<HProgram>();
  SetRunOptions(*prog, 0, reportErrors);
  prog->ownerComponent = owner;
  StatusFlag = ListFlag = StepFlag = EchoFlag = false;
  const bool visible = interactive && DebugAllowed;
  if (visible) ProgramWindowHook(*prog, true);
  const uint8_t result = InterpretProgram(*prog, name, currentArea, recordBuffer, filter, defaultTarget,
                                          outputMemo, errorText, false, freeFilterAtEnd, interactive,
                                          skipNameCheck, searchFolders);
  if (visible) ProgramWindowHook(*prog, false);
  if (filter) {
    DoneExpr(*filter);
    delete filter;
  }
  if (result == 1) {
    ShowMsgBox(MsgText(172) + " : " + name, errorText, kMbOk, 0);
    ClearErrorStack();
    return false;
  }
  return true;
}
