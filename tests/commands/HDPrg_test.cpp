// Program runs: the loop with its error modes and handler, the end of a run, run numbers,
// the directives and the entries RunProgramFile and CALL.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/HDIO.h"
#include "engine/NPScan.h"
#include "platform/os/osend.h"
#include "tests/commands/HDPrg_testutil.h"

namespace {

using prgtest::BoxTexts;
using prgtest::ProgramTest;
using prgtest::ReportLines;

// ---- error modes x handler x kind of error

enum Trigger { kPlain, kAtOnce, kBreak };

struct LoopCase {
  int mode;  // #ERROR 0, 1 (the question answers Yes) or 2
  bool handler;
  Trigger trigger;
  uint8_t result;
  const char *after;    // AFTER: the statement after the failing one ran ("1") or not ("0")
  const char *handled;  // H: the handler's first statement ran
  const char *lastError;
};

class LoopTable : public ProgramTest, public ::testing::WithParamInterface<LoopCase> {};

bool g_breakArmed = false;

TEST_P(LoopTable, Runs) {
  const LoopCase &c = GetParam();
  prgtest::BoxAnswer = 6;  // Yes
  g_breakArmed = false;
  ProgramMessagesHook = [](HProgram &) {
    if (g_breakArmed) RequestBreak();
  };
  std::string trigger = c.trigger == kPlain    ? "RET"
                        : c.trigger == kAtOnce ? "MOV N,1.5"
                                               : "#PROGRAM ON";
  if (c.trigger == kBreak) g_breakArmed = true;
  std::string text = "DEFINE AFTER,I,1041,,0\nDEFINE H,I,1041,,0\nDEFINE N,I,1041,,0\n#ERROR " +
                     std::to_string(c.mode) + "\n" + trigger + "\nMOV AFTER,1\nEXIT\n";
  if (c.handler) text += ":ONERROR\nMOV H,1\nMOV H,2\n";
  std::string report;
  EXPECT_EQ(RunText(text, &report), c.result);
  EXPECT_EQ(Sym("AFTER"), c.after);
  EXPECT_EQ(Sym("H"), c.handled);
  EXPECT_EQ(Sym("LASTERROR"), c.lastError);
  if (c.result == 1) {
    // The report names the failing statement, also when a handler ran after it.
    auto lines = ReportLines(report);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "Place = T.PRF @ 5");
    EXPECT_EQ(lines[2], c.trigger == kPlain ? "Statement = RET" : "Statement = MOV");
    EXPECT_EQ(lines[3], c.trigger == kPlain ? "Error number = 2501" : "Error number = 1004");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopTable,
    ::testing::Values(
        // stop
        LoopCase{0, false, kPlain, 1, "0", "0", "0"}, LoopCase{0, false, kAtOnce, 1, "0", "0", "0"},
        LoopCase{0, false, kBreak, 2, "0", "0", "0"},
        // stop with a handler: it runs; the run still ends with the first error
        LoopCase{0, true, kPlain, 1, "0", "2", "0"}, LoopCase{0, true, kAtOnce, 1, "0", "0", "0"},
        // ask, answered Yes: the run goes on; an error that ends the run asks nothing
        LoopCase{1, false, kPlain, 0, "1", "0", "0"}, LoopCase{1, false, kAtOnce, 1, "0", "0", "0"},
        LoopCase{1, true, kPlain, 0, "1", "0", "0"}, LoopCase{1, true, kAtOnce, 1, "0", "0", "0"},
        // capture: LASTERROR takes the error, the handler is never entered
        LoopCase{2, false, kPlain, 0, "1", "0", "2501"}, LoopCase{2, false, kAtOnce, 1, "0", "0", "0"},
        LoopCase{2, true, kPlain, 0, "1", "0", "2501"}, LoopCase{2, true, kAtOnce, 1, "0", "0", "0"},
        // a user break is no error: in every mode, handler or not, the run ends at once,
        // nothing asks, captures or handles it
        LoopCase{0, true, kBreak, 2, "0", "0", "0"}, LoopCase{1, false, kBreak, 2, "0", "0", "0"},
        LoopCase{1, true, kBreak, 2, "0", "0", "0"}, LoopCase{2, false, kBreak, 2, "0", "0", "0"},
        LoopCase{2, true, kBreak, 2, "0", "0", "0"}));

// ---- stop requests: {the window's break, an end signal} x {where it comes} x {error mode}

namespace stop {
bool signal = false;   // RequestProgramEnd, as the signal handler does; else the window's break (Esc)
int atN = 0;           // the pump asks to stop once N has this value (0: never)
HProgram *running = nullptr;
void Request() {
  if (signal) RequestProgramEnd();
  else if (running) RequestBreak();
}
}  // namespace stop

struct StopCase {
  const char *mode;  // #ERROR operand
  bool handler;
  bool nested;     // the loop's body three CALLs deep
  bool inQuestion; // the request comes while a REQ box shows; the box's close answers No
  bool signal;
};

class StopTable : public ProgramTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  void TearDown() override {
    ClearProgramEndRequest();
    stop::running = nullptr;
    ProgramTest::TearDown();
  }
};

TEST_P(StopTable, EndsAtOnceAsUserBreak) {
  const StopCase &c = GetParam();
  tabletest::WriteBytes(dir_ / "LOGT.DBF", tabletest::BuildDbf({{"K", 'N', 8, 0}}, {}));
  stop::signal = c.signal;
  stop::atN = c.inQuestion ? 0 : 3;
  ProgramMessagesHook = [](HProgram &p) {
    stop::running = &p;
    if (stop::atN && Sym("N") == std::to_string(stop::atN)) stop::Request();
  };
  MsgBoxHook = [](const std::string &, const std::string &, int, intptr_t) {
    stop::Request();
    return 7;  // what the box's close answers
  };
  // The body writes one record per pass; a guard ends the run should the stop be missed.
  const std::string body = "INC N\nCMP N,20\nJAE Z\n" +
                           std::string(c.inQuestion ? "REQ 'Continue?',4,A\nAPB\nMOV K,A\nFLSH\n" : "") +
                           "APB\nMOV K,N\nFLSH\n";
  // A #STATUS ON run looks at its window after every statement; the question case must be
  // seen without it.
  std::string text = std::string(c.inQuestion ? "" : "#STATUS ON\n") +
                     "FILE LOGT\nDEFINE N,I,1041,,0\nDEFINE A,I,1041,,0\nDEFINE H,I,1041,,0\n#ERROR " + c.mode +
                     "\n:L\n";
  if (c.nested) text += "CALL P1\nJMP L\n:P1\nCALL P2\nRET\n:P2\nCALL P3\nRET\n:P3\n" + body + "RET\n";
  else text += body + "JMP L\n";
  text += ":Z\nEXIT\n";
  if (c.handler) text += ":ONERROR\nMOV H,1\n";
  WriteFile("T.PRF", text);
  HProgram prog;
  stop::running = &prog;
  std::string err;
  uint8_t *buffer = nullptr;
  NExType *filter = nullptr;
  EXPECT_EQ(InterpretProgram(prog, "T.PRF", area, buffer, filter, "", &memo, err, true, true, false, false, false), 2);
  ASSERT_GE(memo.lines.size(), 2u);
  EXPECT_EQ(memo.lines[memo.lines.size() - 2], "---");
  EXPECT_EQ(memo.lines.back(), "User break.");
  for (const std::string &l : memo.lines) EXPECT_EQ(l.find("Captured"), std::string::npos) << l;
  EXPECT_EQ(Sym("LASTERROR"), "0");
  EXPECT_EQ(Sym("H"), "0");
  EXPECT_EQ(Sym("A"), "0");  // the answer the box's close made up is not stored
  EXPECT_TRUE(err.empty()) << err;
  std::string rows;
  if (!tabletest::RunDbfread("print([r['K'] for r in dbfread.DBF(sys.argv[1])])", (dir_ / "LOGT.DBF").string(), rows))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  // Asked once N was 3: the two passes before wrote their records, nothing came after.
  EXPECT_EQ(rows, c.inQuestion ? "[]\n" : "[1, 2]\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopTable,
    ::testing::ValuesIn([] {
      std::vector<StopCase> v;
      for (const char *mode : {"ON", "1", "OFF"})
        for (bool handler : {false, true})
          for (bool nested : {false, true})
            for (bool question : {false, true})
              for (bool signal : {false, true}) v.push_back(StopCase{mode, handler, nested, question, signal});
      return v;
    }()));

// ---- a stop that comes while the run waits for the person: {the user's break, the end
// request} x {the step panel before an APB, the #ERROR 1 question (what its close answers)}.
// The statement after the wait does not run, the run ends as a user break with no report.

enum class WaitAt { kStepPanel, kQuestionYes, kQuestionNo };

struct WaitStopCase {
  bool signal;
  WaitAt at;
};

class WaitStopTable : public ProgramTest, public ::testing::WithParamInterface<WaitStopCase> {
 protected:
  void TearDown() override {
    ClearProgramEndRequest();
    ProgramTest::TearDown();
  }
  static void Request() {
    if (GetParam().signal) RequestProgramEnd();
    else EXPECT_TRUE(RequestBreak());
  }
};

TEST_P(WaitStopTable, TheStatementAfterTheWaitDoesNotRun) {
  const WaitStopCase &c = GetParam();
  tabletest::WriteBytes(dir_ / "LOGT.DBF", tabletest::BuildDbf({{"K", 'N', 8, 0}}, {}));
  if (c.at == WaitAt::kStepPanel) {
    // The panel stands before each statement; before the APB it closes by the stop, its
    // action still 0.
    TraceStepHook = [](ProgramRun &run) {
      const ProgramStatement &st = *run.prog.Statement(run.index);
      if (std::string_view(StatementKeywords[st.opcode]) == "APB") Request();
    };
    WriteFile("T.PRF", "FILE LOGT\nDEFINE N,I,1041,,0\nINC N\nAPB\nMOV K,N\nFLSH\n");
  } else {
    MsgBoxHook = [](const std::string &, const std::string &, int, intptr_t) {
      Request();
      return GetParam().at == WaitAt::kQuestionYes ? 6 : 7;
    };
    WriteFile("T.PRF", "#ERROR 1\nFILE LOGT\nFILE NOSUCHTAB\nAPB\nMOV K,11\nFLSH\n");
  }
  HProgram prog;  // its window's creation sets the trace flags off
  if (c.at == WaitAt::kStepPanel) StatusFlag = StepFlag = true;
  std::string err;
  uint8_t *buffer = nullptr;
  NExType *filter = nullptr;
  EXPECT_EQ(InterpretProgram(prog, "T.PRF", area, buffer, filter, "", &memo, err, true, true, true, false, false), 2);
  ASSERT_GE(memo.lines.size(), 2u);
  EXPECT_EQ(memo.lines.back(), "User break.");
  EXPECT_TRUE(err.empty()) << err;
  EXPECT_EQ(StopRequested(), c.signal);  // a break is over with the run that it hit
  std::string rows;
  if (!tabletest::RunDbfread("print([r['K'] for r in dbfread.DBF(sys.argv[1])])", (dir_ / "LOGT.DBF").string(), rows))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(rows, "[]\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitStopTable, ::testing::ValuesIn([] {
                           std::vector<WaitStopCase> v;
                           for (bool signal : {false, true})
                             for (WaitAt at : {WaitAt::kStepPanel, WaitAt::kQuestionYes, WaitAt::kQuestionNo})
                               v.push_back(WaitStopCase{signal, at});
                           return v;
                         }()));

// A stop that holds when a run starts (a form's program run while the form closes by a stop)
// runs no statement; a break is over once the outermost run has ended, and one asked for
// when nothing runs is no break at all.
TEST_F(ProgramTest, AStopBeforeTheRunRunsNoStatementAndABreakEndsWithItsRun) {
  tabletest::WriteBytes(dir_ / "LOGT.DBF", tabletest::BuildDbf({{"K", 'N', 8, 0}}, {}));
  EXPECT_FALSE(RequestBreak());
  EXPECT_FALSE(StopRequested());
  {
    StopScope typed;  // a typed command
    EXPECT_TRUE(RequestBreak());
    EXPECT_EQ(RunText("FILE LOGT\nAPB\nMOV K,1\nFLSH\n"), 2);
    EXPECT_EQ(memo.lines, (std::vector<std::string>{"---", "User break."}));
    EXPECT_TRUE(StopRequested()) << "the break holds until the typed command has ended";
  }
  EXPECT_FALSE(StopRequested());
  memo.lines.clear();
  RequestProgramEnd();
  EXPECT_EQ(RunText("FILE LOGT\nAPB\nMOV K,1\nFLSH\n"), 2);
  EXPECT_TRUE(ProgramEndRequested()) << "the end request holds until the program ends";
  EXPECT_FALSE(RequestBreak() && !ProgramEndRequested());
  ClearProgramEndRequest();
  std::string rows;
  if (!tabletest::RunDbfread("print([r['K'] for r in dbfread.DBF(sys.argv[1])])", (dir_ / "LOGT.DBF").string(), rows))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(rows, "[]\n");
}

// ---- end of a run

TEST_F(ProgramTest, EmptyProgramEndsAtOnce) {
  EXPECT_EQ(RunText(""), 0);
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"---", "OK."}));
}

TEST_F(ProgramTest, ReportHasFiveLines) {
  std::string report;
  // The RET after the label returns to the CALL; its second pass has nothing to return to.
  EXPECT_EQ(RunText("#VERSION 2.1b\nDEFINE A,I\nCALL L\n:L\nRET\nRET\n", &report), 1);
  // Nothing was pushed, so no cause line follows.
  EXPECT_EQ(report, "T.PRF\n\rPlace = T.PRF @ 5\n\rStatement = RET\n\rError number = 2501\n\rVersion = 2.1B");
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"---", "Error.", "T.PRF", "Place = T.PRF @ 5",
                                                  "Statement = RET", "Error number = 2501", "Version = 2.1B"}));
}

TEST_F(ProgramTest, CompileErrorReport) {
  std::string report;
  EXPECT_EQ(RunText("MOV A,1\nFOO 2\n", &report), 1);
  EXPECT_EQ(report,
            "T.PRF\n\rPlace = T.PRF @ 2\n\rCompile error = Unknown statement\n\rError number = 4\n\rVersion = unknown");
  // The memo shows the compile error, then the end lines and the report.
  ASSERT_GE(memo.lines.size(), 3u);
  EXPECT_EQ(memo.lines[0], "T.PRF @ 2 : Unknown statement : FOO");
  EXPECT_EQ(memo.lines[1], "---");
  EXPECT_EQ(memo.lines[2], "Error.");
}

TEST_F(ProgramTest, TimingLinesOnlyInTheInterpreterShell) {
  const std::string loop = "DEFINE I,I\n:L\nINC I\nCMP I,20000\nJB L\n";
  EXPECT_EQ(RunText(loop), 0);
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"---", "OK."}));
  memo.lines.clear();
  ActiveShell = 3;
  EXPECT_EQ(RunText(loop), 0);
  ASSERT_GE(memo.lines.size(), 3u);
  EXPECT_EQ(memo.lines[2], "60001 ops");
  if (memo.lines.size() > 3) {
    ASSERT_EQ(memo.lines.size(), 5u);
    EXPECT_TRUE(memo.lines[3].starts_with("0h 0min ")) << memo.lines[3];
    EXPECT_TRUE(memo.lines[3].ends_with("s")) << memo.lines[3];
    EXPECT_TRUE(memo.lines[4].ends_with(" op/ms")) << memo.lines[4];
  }
  memo.lines.clear();
  EXPECT_EQ(RunText("RET\n"), 1);
  EXPECT_EQ(memo.lines[1], "Error.");
  EXPECT_EQ(memo.lines.size(), 7u);  // no timing after an error
}

// A run of more than 2^31 (and 2^32) statements goes on counting: both counts are set near
// the limits after the first statement, where the status flag lets the window look in.
TEST_F(ProgramTest, OperationCountsGoPastThirtyTwoBits) {
  ActiveShell = 3;
  ProgramMessagesHook = [](HProgram &p) {
    if (p.opCount != 1) return;
    p.opCount = INT32_MAX - 1;
    p.run->ops = UINT32_MAX - 1;
  };
  WriteFile("T.PRF", "#STATUS ON\nDEFINE I,I\n:L\nINC I\nCMP I,5\nJB L\n");
  HProgram prog;
  std::string err;
  uint8_t *buffer = nullptr;
  NExType *filter = nullptr;
  ASSERT_EQ(InterpretProgram(prog, "T.PRF", area, buffer, filter, "", &memo, err, false, true, false, false, false),
            0)
      << err;
  // 17 statements: the first counted before the jump of the counts, 16 after it.
  EXPECT_EQ(prog.opCount, int64_t{INT32_MAX} + 15);
  ASSERT_GE(memo.lines.size(), 3u);
  EXPECT_EQ(memo.lines[2], "4294967310 ops");
}

// Window messages run while a program loops, about every 100 ms: after quick statements,
// and soon after slow ones too (here a system variable that takes 20 ms to read).
namespace pump {
std::vector<std::chrono::steady_clock::time_point> calls;
int slowReads = 0;
SystemVariableFn savedHook = nullptr;
}  // namespace pump

TEST_F(ProgramTest, MessagesRunWhileAProgramLoops) {
  using Clock = std::chrono::steady_clock;
  pump::calls.clear();
  ProgramMessagesHook = [](HProgram &) {
    pump::calls.push_back(Clock::now());
    if (pump::calls.size() == 3) RequestBreak();
  };
  const auto start = Clock::now();
  EXPECT_EQ(RunText(":L\nJMP L\n"), 2);
  ASSERT_EQ(pump::calls.size(), 3u);
  EXPECT_GE(pump::calls[2] - start, std::chrono::milliseconds(250));

  // Quick statements for a while, then only slow ones.
  pump::savedHook = SystemVariableHook;
  pump::slowReads = 0;
  SystemVariableHook = [](int32_t number, ExprValue &value) {
    if (number != 3) return pump::savedHook(number, value);
    ++pump::slowReads;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    value.integerValue = 1;
    return true;
  };
  pump::calls.clear();
  EXPECT_EQ(RunText("DEFINE I,I\nDEFINE X,I\n:L\nINC I\nCMP I,30000\nJB L\n:M\nMOV X,T\nJMP M\n"), 2);
  SystemVariableHook = pump::savedHook;
  ASSERT_EQ(pump::calls.size(), 3u);
  // Between two looks at most a few slow reads went by, however quick the loop was before.
  EXPECT_LE(pump::slowReads, 25) << pump::slowReads;
}

TEST_F(ProgramTest, RunNumbersCycle) {
  RunNumberCounter = 21990;
  std::vector<int32_t> seen;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(RunText(""), 0);
    seen.push_back(RunNumberCounter);
  }
  std::vector<int32_t> want;
  for (int n = 21991; n <= 22000; ++n) want.push_back(n);
  for (int n = 20001; n <= 20010; ++n) want.push_back(n);
  EXPECT_EQ(seen, want);
}

TEST_F(ProgramTest, RunSymbolsGoAtTheEnd) {
  EXPECT_EQ(RunText("DEFINE MINE,I,,,5\nDEFINE KEPT,I,1041,,6\n#VAR\n"), 0);
  EXPECT_EQ(Sym("MINE"), "<none>");
  EXPECT_EQ(Sym("KEPT"), "6");
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"MINE = 5", "---", "OK."}));
}

TEST_F(ProgramTest, UnknownOpcodeEndsWithNinety) {
  HProgram prog;
  CompileResult cr;
  ASSERT_TRUE(Compile(prog, "DEFINE Q,I,1041,,0\nMOV Q,1\n", cr));
  prog.Statement(2)->opcode = 200;
  std::string err;
  EXPECT_EQ(RunIn(prog, err), 1);
  EXPECT_EQ(ReportLines(err)[3], "Error number = 90");
  EXPECT_EQ(Sym("Q"), "0");
}

TEST_F(ProgramTest, QuestionShowsIndexMinusOneAndNoStops) {
  prgtest::BoxAnswer = 7;
  std::string report;
  EXPECT_EQ(RunText("#ERROR 1\nDEFINE A,I\nRET\nDEFINE AFTER,I,1041,,1\n", &report), 1);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Question|Statement 2 failed with error 2501 - continue the program?");
  EXPECT_EQ(ReportLines(report)[1], "Place = T.PRF @ 3");
  EXPECT_EQ(Sym("AFTER"), "<none>");
}

TEST_F(ProgramTest, CaptureKeepsTheLastError) {
  EXPECT_EQ(RunText("#ERROR OFF\nRET\nINC NOSUCH\nDEC NOSUCH\n"), 0);
  EXPECT_EQ(Sym("LASTERROR"), "18703");
  // In mode 2 the status flag adds a memo line per captured error.
  memo.lines.clear();
  EXPECT_EQ(RunText("#ERROR 2\n#STATUS ON\nRET\n"), 0);
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"Captured Error 2501", "---", "OK."}));
}

TEST_F(ProgramTest, JumpToALabelOnTheLastLine) {
  EXPECT_EQ(RunText("DEFINE A,I,1041,,0\nJMP END\nMOV A,1\n:END"), 0);
  EXPECT_EQ(Sym("A"), "0");
}

TEST_F(ProgramTest, SecondRunInTheSameWindowDoesNotCompileAgain) {
  WriteFile("T.PRF", "DEFINE C,I,1041,,0\n");
  HProgram prog;
  std::string err;
  EXPECT_EQ(RunIn(prog, err), 0);
  WriteFile("T.PRF", "FOO\n");  // would not compile
  EXPECT_EQ(RunIn(prog, err), 1);  // C is defined twice now: DEFINE fails, the compiled copy ran again
  EXPECT_EQ(ReportLines(err)[2], "Statement = DEFINE");
}

TEST_F(ProgramTest, HandlerUsedOnceAndBackForTheNextRun) {
  const std::string text = "DEFINE H,I,1041,,0\nRET\nEXIT\n:ONERROR\nINC H\nRET\n";
  std::string report;
  EXPECT_EQ(RunText(text, &report), 1);
  EXPECT_EQ(Sym("H"), "1");  // the second RET inside the handler ends the run
  EXPECT_EQ(ReportLines(report)[1], "Place = T.PRF @ 2");
}

// ---- directives

TEST_F(ProgramTest, DirectivesSetTheGlobals) {
  struct Case {
    std::string text;
    bool status, list, step, echo;
    uint8_t format;
  };
  const Case cases[] = {
      {"#DEBUG ON\n", true, true, true, false, 0},
      {"#DEBUG ON\n#DEBUG OFF\n", true, true, false, false, 0},
      {"#STATUS\n#PROGRAM X\n#ECHO\n", true, true, false, true, 0},
      {"#ECHO ON\n#ECHO OFF\n", false, false, false, false, 0},
      {"#FORMAT R\n", false, false, false, false, 2},
      {"#FORMAT c\n", false, false, false, false, 8},
      {"#FORMAT 7\n", false, false, false, false, 7},
      {"#FORMAT 9\n", false, false, false, false, 0},
      {"#FORMAT Q\n", false, false, false, false, 0},
      {"#FORMAT &'W'\n", false, false, false, false, 1},
      {"#PROGRESS SHOW\n#REFR\n#COMMENT OFF\n", false, false, false, false, 0},  // nothing to show headless
  };
  for (const Case &c : cases) {
    StatusFlag = ListFlag = StepFlag = EchoFlag = false;
    OutputFormat = 5;
    EXPECT_EQ(RunText(c.text), 0) << c.text;
    EXPECT_EQ(StatusFlag, c.status) << c.text;
    EXPECT_EQ(ListFlag, c.list) << c.text;
    EXPECT_EQ(StepFlag, c.step) << c.text;
    EXPECT_EQ(EchoFlag, c.echo) << c.text;
    EXPECT_EQ(OutputFormat, c.format) << c.text;
  }
  StatusFlag = ListFlag = StepFlag = EchoFlag = false;
  std::string report;
  EXPECT_EQ(RunText("#FORMAT &NOSUCH\n", &report), 1);
  EXPECT_EQ(ReportLines(report)[3], "Error number = 501");
}

TEST_F(ProgramTest, TraceStepOnlyForInteractiveRunsWithAFlag) {
  static int steps = 0;
  steps = 0;
  TraceStepHook = [](ProgramRun &) { ++steps; };
  WriteFile("T.PRF", "#STATUS ON\nDEFINE A,I\nINC A\n");
  for (bool interactive : {false, true}) {
    HProgram prog;
    std::string err;
    EXPECT_EQ(RunIn(prog, err, interactive), 0);
  }
  EXPECT_EQ(steps, 2);  // directives (opcode below 9) are not traced
}

// ---- RunProgramFile and CALL

TEST_F(ProgramTest, RunProgramFileMissingFileShowsABox) {
  uint8_t *buffer = nullptr;
  EXPECT_FALSE(RunProgramFile(area, buffer, "NOPE.PRF", &memo, nullptr, false, true, false, "", false, false));
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Error|File not found or not usable : NOPE.PRF.");
  EXPECT_TRUE(memo.lines.empty());
  EXPECT_EQ(ProgramDepth, 0);
}

TEST_F(ProgramTest, RunProgramFileReportsAFailedRun) {
  WriteFile("BAD.PRF", "RET\n");
  uint8_t *buffer = nullptr;
  EXPECT_FALSE(RunProgramFile(area, buffer, "BAD.PRF", &memo, nullptr, false, true, false, "", false, false));
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_TRUE(BoxTexts()[0].starts_with("Error : BAD.PRF|BAD.PRF\n\rPlace = BAD.PRF @ 1")) << BoxTexts()[0];
  EXPECT_FALSE(ErrorPending());
  StatusFlag = true;
  WriteFile("OK.PRF", "DEFINE X,I,1041,,3\n");
  EXPECT_TRUE(RunProgramFile(area, buffer, "OK.PRF", nullptr, nullptr, false, true, false, "", false, false));
  EXPECT_FALSE(StatusFlag);  // every run starts with the trace flags off
  EXPECT_EQ(Sym("X"), "3");
}

TEST_F(ProgramTest, WindowShownOnlyForInteractiveRunsWhileDebuggingIsAllowed) {
  static std::vector<bool> shown;
  shown.clear();
  auto *const oldHook = ProgramWindowHook;
  ProgramWindowHook = [](HProgram &, bool visible) { shown.push_back(visible); };
  WriteFile("OK.PRF", "RELE\n");
  uint8_t *buffer = nullptr;
  for (bool allowed : {false, true}) {
    DebugAllowed = allowed;
    for (bool interactive : {false, true})
      EXPECT_TRUE(RunProgramFile(area, buffer, "OK.PRF", nullptr, nullptr, false, true, interactive, "", false, false));
  }
  DebugAllowed = false;
  ProgramWindowHook = oldHook;
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}

TEST_F(ProgramTest, CallRunsAProgramFromATypedLine) {
  WriteFile("PROG.PRF", "DEFINE FROMPRG,C,1041,,done\n");
  EXPECT_EQ(Run("CALL PROG"), 0);
  EXPECT_EQ(Sym("FROMPRG"), "DONE");
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"---", "OK."}));
}

TEST_F(ProgramTest, CallFromACommandFile) {
  WriteFile("PROG.PRF", "DEFINE FROMPRG,I,1041,,1\n");
  WriteFile("JOB.HPR", "CALL PROG.PRF\n");
  EXPECT_EQ(Run("DO JOB"), 0);
  EXPECT_EQ(Sym("FROMPRG"), "1");
}

TEST_F(ProgramTest, CallSeesTheCurrentRecord) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  std::vector<uint8_t> record(static_cast<size_t>(area->recordLength) + 1);
  ASSERT_EQ(ReadRecord(area, 2, record.data()), 0);
  WriteFile("PROG.PRF", "DEFINE N,N,1041,,0\nMOV N,AGE\n");
  EXPECT_EQ(Run("CALL PROG"), 0);
  EXPECT_EQ(Sym("N"), "51");
  EXPECT_NE(area, nullptr);
}

TEST_F(ProgramTest, CallWithAMaskPicksTheFile) {
  static std::vector<std::string> masks;
  masks.clear();
  SelectFileHook = [](const std::string &mask, WindowHandle) {
    masks.push_back(mask);
    return std::string("PICKED");
  };
  WriteFile("PICKED.PRF", "DEFINE P,I,1041,,1\n");
  EXPECT_EQ(Run("CALL ?"), 0);
  EXPECT_EQ(Sym("P"), "1");
  EXPECT_EQ(Run("RELEASE P"), 0);
  EXPECT_EQ(Run("CALL *.X"), 0);
  EXPECT_EQ(masks, (std::vector<std::string>{"*.PRF", "*.X"}));
  EXPECT_EQ(Sym("P"), "1");
  // Cancelled: nothing runs.
  SelectFileHook = [](const std::string &, WindowHandle) { return std::string(); };
  memo.lines.clear();
  EXPECT_EQ(Run("CALL ?"), 0);
  EXPECT_TRUE(memo.lines.empty());
}

TEST_F(ProgramTest, CallOfAMissingProgram) {
  // The run shows its own message; the line failed all the same, with nothing more to show.
  EXPECT_EQ(Run("CALL NOTHERE"), 33017500);
  EXPECT_TRUE(ShownByTheCommand(ErrorCauseId()));
  ClearErrorStack();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Error|File not found or not usable : NOTHERE.PRF.");
}

// Nobody saw the error stack of a CALLed run: its box names the whole error number and the
// cause, and the memo gets the same lines.
TEST_F(ProgramTest, FailedCallNamesTheWholeErrorAndItsCause) {
  ASSERT_TRUE(LoadScannerErrors());  // as at the start check: the expression errors have their texts
  struct Case {
    const char *program, *error, *cause, *causeEnd;
  };
  const Case cases[] = {
      {"DEFINE Y,I,1041,,0\nCON 10/Y\n", "Error number = 4401", "Cause = Division by zero", ""},
      {"FILE NOSUCH\n", "Error number = 4205", "Cause = File not found or not readable [", "NOSUCH.DBF]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program);
    WriteFile("FAILS.PRF", c.program);
    BoxTexts().clear();
    memo.lines.clear();
    EXPECT_EQ(Run("CALL FAILS"), 33017500);
    // The run's stack went into its report: only the line's failure, shown already, is left.
    EXPECT_TRUE(ShownByTheCommand(ErrorCauseId()));
    ClearErrorStack();
    ASSERT_EQ(BoxTexts().size(), 1u);
    const std::string &box = BoxTexts()[0];
    ASSERT_TRUE(box.starts_with("Error : FAILS.PRF|")) << box;
    const auto lines = ReportLines(box.substr(box.find('|') + 1));
    ASSERT_EQ(lines.size(), 6u) << box;
    EXPECT_EQ(lines[3], c.error);
    EXPECT_TRUE(lines[5].starts_with(c.cause) && lines[5].ends_with(c.causeEnd)) << lines[5];
    ASSERT_GE(memo.lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(memo.lines.end() - 6, memo.lines.end()), lines);
  }
}

}  // namespace
