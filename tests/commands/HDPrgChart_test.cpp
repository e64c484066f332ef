// Chart statements of programs against a scripted chart dispatcher.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/HSstr1.h"
#include "tests/commands/HDPrg_testutil.h"

namespace {

namespace fs = std::filesystem;
using comtest::ShownErrors;

// Runs short GRAPH, VECDRAW and VECCHRT programs while lambdas stand in for the chart hooks and
// log what they are asked to do. The lambdas capture nothing, so script and results meet in the
// variables below: a test sets the inputs, runs a program through ErrorOf, then reads the log.
// SetUp puts these variables back to their defaults, and InstallScript must come before the first
// run that expects a recorded call.
struct ChartCall {
  std::string file;
  bool batch = false;
};
std::vector<ChartCall> calls;
bool windowVisible = true;
// Holds the values passed to showWindow. The scripted dispatcher hides the window by writing
// windowVisible directly, so that change does not appear here.
std::vector<bool> visibilitySet;
// An empty path leaves the current folder alone.
fs::path wanderTo;
int32_t chartResult = 0;

class ChartStatementTest : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    savedWidth_ = StrLibScreenWidth;
    savedHeight_ = StrLibScreenHeight;
    StrLibScreenWidth = 1600;
    StrLibScreenHeight = 1200;
    calls.clear();
    visibilitySet.clear();
    windowVisible = true;
    wanderTo.clear();
    chartResult = 0;
  }
  // The hooks and the screen size are globals, so they must be put back or they would leak into
  // later tests.
  void TearDown() override {
    ProgramChartHooks_Reset();
    StrLibScreenWidth = savedWidth_;
    StrLibScreenHeight = savedHeight_;
    ProgramTest::TearDown();
  }
  // A dispatcher that hides the program window and changes the folder, as a chart window may.
  static void InstallScript() {
    ProgramChartHooks.run = [](void *, const std::string &file, bool batch) -> int32_t {
      calls.push_back({file, batch});
      windowVisible = false;
      if (!wanderTo.empty()) fs::current_path(wanderTo);
      return chartResult == 0 ? 0 : PushErr(chartResult, 0, "kind 99");
    };
    ProgramChartHooks.windowShown = [](HProgram &) { return windowVisible; };
    ProgramChartHooks.showWindow = [](HProgram &, bool v) {
      visibilitySet.push_back(v);
      windowVisible = v;
    };
  }
  // Under "#ERROR 2" a failing statement leaves its code in LASTERROR and the run itself still
  // returns 0. Symbols of owner 1041 outlive a run, so those of the previous program are released
  // first.
  int32_t ErrorOf(const std::string &text) {
    ReleaseSymbols(nullptr, false, 1041);
    EXPECT_EQ(RunText("#ERROR 2\n" + text), 0) << text;
    return std::stoi(Sym("LASTERROR"));
  }
  int savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(ChartStatementTest, OperandsAndScreenSize) {
  InstallScript();
  struct Case {
    const char *program;
    int width, height;
    int32_t error;
    const char *file;  // the file the dispatcher got; nullptr when it was not called
    bool batch;
  };
  // Both limits are inclusive: 1024 by 800 passes, while a width of 1023 or a height of 799 is
  // refused. Codes ending in 001 mean no file operand, 002 an unknown symbol, 003 too small a
  // screen. Quotes around a literal name reach the dispatcher unchanged.
  const Case cases[] = {
      {"GRAPH PIE.CHT", 1600, 1200, 0, "PIE.CHT", false},
      {"VECDRAW PLAN.VEC,1", 1024, 800, 0, "PLAN.VEC", true},
      {"VECCHRT 'CH.DAT',0", 1280, 1024, 0, "'CH.DAT'", false},
      {"DEFINE CF,C,1041,,'sub/a.cht'\nGRAPH &CF", 1600, 1200, 0, "sub/a.cht", false},
      {"GRAPH PIE.CHT", 1000, 900, 123003, nullptr, false},
      {"GRAPH PIE.CHT", 1600, 799, 123003, nullptr, false},
      {"GRAPH PIE.CHT", 0, 0, 123003, nullptr, false},  // no screen at all
      {"VECDRAW PIE.CHT", 1023, 1200, 61003, nullptr, false},
      {"VECCHRT PIE.CHT", 800, 600, 176003, nullptr, false},
      {"GRAPH ,1", 1600, 1200, 123001, nullptr, false},
      {"VECDRAW &NOSUCH", 1600, 1200, 61002, nullptr, false},
  };
  for (const Case &c : cases) {
    calls.clear();
    StrLibScreenWidth = c.width;
    StrLibScreenHeight = c.height;
    EXPECT_EQ(ErrorOf(c.program), c.error) << c.program;
    if (c.file) {
      ASSERT_EQ(calls.size(), 1u) << c.program;
      EXPECT_EQ(calls[0].file, c.file) << c.program;
      EXPECT_EQ(calls[0].batch, c.batch) << c.program;
    } else {
      EXPECT_TRUE(calls.empty()) << c.program;
    }
  }
}

TEST_F(ChartStatementTest, ChartErrorsAreShownAndTheRunGoesOn) {
  InstallScript();
  // The dispatcher's error goes to the dialog, so LASTERROR stays 0 and the MOV after GRAPH still
  // runs.
  chartResult = 69010701;
  ShownErrors().clear();
  EXPECT_EQ(ErrorOf("DEFINE N,I,1041,,0\nGRAPH ODD.CHT\nMOV N,5"), 0);
  EXPECT_EQ(Sym("N"), "5");
  ASSERT_EQ(ShownErrors().size(), 1u);
  EXPECT_EQ(ShownErrors()[0], "kind 99");

  // Without the chart program the statements say so in the dialog and go on too.
  ProgramChartHooks_Reset();
  ShownErrors().clear();
  EXPECT_EQ(ErrorOf("DEFINE N,I,1041,,0\nGRAPH ODD.CHT\nMOV N,6"), 0);
  EXPECT_EQ(Sym("N"), "6");
  ASSERT_EQ(ShownErrors().size(), 1u);
  EXPECT_EQ(ShownErrors()[0], "ODD.CHT");
}

TEST_F(ChartStatementTest, FolderAndVisibilityComeBack) {
  InstallScript();
  const fs::path here = fs::current_path();
  fs::create_directory(here / "elsewhere");
  for (bool visible : {true, false}) {
    windowVisible = visible;
    visibilitySet.clear();
    wanderTo = here / "elsewhere";
    EXPECT_EQ(ErrorOf("GRAPH PIE.CHT"), 0);
    EXPECT_EQ(fs::current_path(), here);
    EXPECT_EQ(windowVisible, visible);
    // One showWindow call is expected even when the window was hidden beforehand, and it carries
    // the starting state.
    EXPECT_EQ(visibilitySet, std::vector<bool>{visible});
  }
}

}  // namespace
