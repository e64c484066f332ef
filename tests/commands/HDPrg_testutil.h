// Shared set-up of the program tests: the command fixture plus the messages, LASTERROR,
// the interpreter's globals and hooks, and helpers that compile or run program text.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/HAMain2.h"
#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "support/HSmes3.h"
#include "tests/commands/HDCom_testutil.h"

namespace prgtest {

inline std::vector<std::string> &BoxTexts() {
  static std::vector<std::string> texts;
  return texts;
}
inline int BoxAnswer = 7;  // No
inline int RecordingMsgBox(const std::string &caption, const std::string &text, int, intptr_t) {
  BoxTexts().push_back(caption + "|" + text);
  return BoxAnswer;
}

// Splits an error report at its LF CR pairs.
inline std::vector<std::string> ReportLines(const std::string &report) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t at = report.find("\n\r", from);
    out.push_back(report.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + 2;
  }
}

class ProgramTest : public comtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_EQ(LoadMessageFile(std::string(VX_FIXTURES) + "/../../data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_EQ(DefineLastErrorSymbol(), 0);
    savedMaxLine_ = MaxLine;
    savedMaxLabel_ = MaxLabel;
    MaxLine = 5000;
    MaxLabel = 512;
    AllowPool = false;
    RunNumberCounter = 20000;
    ActiveShell = 0;
    TerminateRequested = false;
    BoxTexts().clear();
    BoxAnswer = 7;
    MsgBoxHook = RecordingMsgBox;
  }
  void TearDown() override {
    ProgramMessagesHook = [](HProgram &) {};
    TraceStepHook = [](ProgramRun &) {};
    SelectFileHook = [](const std::string &, WindowHandle) { return std::string(); };
    StatusFlag = ListFlag = StepFlag = EchoFlag = false;
    OutputFormat = 0;
    MaxLine = savedMaxLine_;
    MaxLabel = savedMaxLabel_;
    RunNumberCounter = 20000;
    ActiveShell = 0;
    TerminateRequested = false;
    ClearMessageTable();
    CommandTest::TearDown();
  }

  // Compiles text as NAME.PRF in a fresh window.
  bool Compile(HProgram &prog, const std::string &text, CompileResult &cr, TextMemoLink *memo = nullptr,
               const std::string &name = "T.PRF") {
    WriteFile(name, text);
    return !CompileFile(prog, name, cr, memo);
  }

  // Runs text as T.PRF; the memo receives the run's lines.
  uint8_t RunText(const std::string &text, std::string *report = nullptr) {
    WriteFile("T.PRF", text);
    HProgram prog;
    std::string err;
    uint8_t *buffer = nullptr;
    NExType *filter = nullptr;
    uint8_t r = InterpretProgram(prog, "T.PRF", area, buffer, filter, "", &memo, err, false, true, false, false,
                                 false);
    if (report) *report = err;
    return r;
  }

  // Runs T.PRF in prog (compiled already or not) without a memo.
  uint8_t RunIn(HProgram &prog, std::string &err, uint8_t *&buffer, NExType *&filter, bool interactive = false) {
    return InterpretProgram(prog, "T.PRF", area, buffer, filter, "", nullptr, err, false, true, interactive, false,
                            false);
  }
  uint8_t RunIn(HProgram &prog, std::string &err, bool interactive = false) {
    uint8_t *buffer = nullptr;
    NExType *filter = nullptr;
    return RunIn(prog, err, buffer, filter, interactive);
  }

  // Runs T.PRF as written before, writing nothing else (for jobs whose file changes are counted):
  // InterpretProgram's result, its report in report.
  int32_t RunWrittenProgram(std::string *report = nullptr) {
    HProgram prog;
    std::string err;
    const uint8_t r = RunIn(prog, err);
    if (report) *report = err;
    return r;
  }

  // Value of a symbol as text ("" when there is none).
  static std::string Sym(const std::string &name) {
    int32_t slot = FindSymbolSlot(name, nullptr);
    if (slot == 0) return "<none>";
    const SymbolEntry &e = *SymbolSlot(slot);
    if (e.value.kind == kExString) return e.value.stringValue;
    if (e.value.kind == kExInteger) return std::to_string(e.value.integerValue);
    return RealStr(e.value.realValue, 0, -1);
  }

  int32_t savedMaxLine_ = 0, savedMaxLabel_ = 0;
};

}  // namespace prgtest
