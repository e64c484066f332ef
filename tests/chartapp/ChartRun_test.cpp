/*
 * Runs small chart data files through RunChartFile and checks how the ";D:" line settles the chart
 * kind, the configuration name and the second file, and which errors are left on the stack. Each
 * file is written to a temporary folder, a recording hook takes the place of the chart window and
 * another that of the message box. The tests then compare the return value with what the hooks saw
 * and with ChartFiles and the other globals. Because the run works on global state, the fixture
 * saves the hooks and page settings, resets the run before and after each test, and puts the saved
 * values back.
 */
#include "chartapp/ChartRun.h"

#include <gtest/gtest.h>

#include <fstream>

#include "charts/HGrafikLib1.h"
#include "common/vx_tmpdir.h"
#include "support/HSReg1.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

namespace {

int g_calls = 0;
int g_kind = -1;
std::string g_text;
// Answers 0, the result of a chart that ran well, so a nonzero return in a test comes from the run
// itself.
int32_t RecordingWindow(int kind, void *, const std::string &, bool) {
  ++g_calls;
  g_kind = kind;
  return 0;
}
// Keeps the text and answers OK at once, so a run that asks does not wait for a user.
int RecordingBox(const std::string &, const std::string &text, int flags, intptr_t) {
  g_text = text;
  return kIdOk;
}

class ChartRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    // The stack has to exist before it can be cleared or looked at.
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    CreateRegistry();
    savedPage_ = PageSettings;
    savedHook_ = ChartWindowHook;
    savedBox_ = MsgBoxHook;
    MsgBoxHook = RecordingBox;
    g_calls = 0;
    g_kind = -1;
    g_text.clear();
    ResetChartRun();
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    ChartWindowHook = savedHook_;
    MsgBoxHook = savedBox_;
    // Reset here and not at the end of the test that sets it, so a fatal failure there cannot
    // carry the mode into the next test.
    ChartRunInMGraph2 = false;
    ResetChartRun();
  }
  // Binary mode keeps the line ends as the test spells them; a text stream on Windows would turn
  // "\r\n" into "\r\r\n".
  std::string Write(const std::string &name, const std::string &text) {
    std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  VxTempDir dir_{"chartrun"};
  ChartPageSettings savedPage_;
  ChartWindowFn savedHook_ = nullptr;
  MsgBoxHookFn savedBox_ = nullptr;
};

struct RunCase {
  const char *text;
  int32_t result;  // with no window linked
  int kind;        // handed to the window, -1 none
};

// Each text runs twice: first with the hook as the fixture found it, where even a good descriptor
// ends in kChartRunNoWindow, then with the recording window, which shows the kind handed over. The
// number 262 is 256 + 6, so it arrives as kind 6.
TEST_F(ChartRun, DescriptorTable) {
  const RunCase cases[] = {
      {";C: Title\r\n1,2,3\r\n", kChartRunNoDescriptor, -1},
      {"", kChartRunNoDescriptor, -1},
      {";C:x\r\n;D: abc,A.CFG,,0,0,0\r\n", kChartRunKindNoNumber, -1},
      {";D:\r\n", kChartRunKindNoNumber, -1},
      {";D: 262,A.CFG,,0,0,0\r\n", kChartRunNoWindow, 6},  // low 8 bits
      {";D:6,A.CFG\r\n", kChartRunNoWindow, 6},           // blank not needed
      {";D: 1,A.CFG,,0,0,0\r\n", kChartRunNoSecondFile, -1},
      {";D: 4,A.CFG,,0,0,0\r\n", kChartRunNoMatrixFile, -1},
      {";D: 5,A.CFG,,0,0,0\r\n", kChartRunNoRasterFile, -1},
      // Numbers that name no chart say so instead of answering as if a chart had run.
      {";D:,A.CFG,,0,0,0\r\n", kChartRunNoWindow, -1},
      {";D: 9,A.CFG,,0,0,0\r\n", kChartRunNoWindow, -1},
      {";D: 255,A.CFG,,0,0,0\r\n", kChartRunNoWindow, -1},
      {";D: 32,A.CFG,,0,0,0\r\n", kChartRunNoWindow, -1},  // SVG only in MGraph2
      {";D: 34,A.CFG,,0,0,0\r\n", kChartRunNoWindow, -1},  // WMF listing only in MGraph2
  };
  int n = 0;
  for (const RunCase &c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh name per case, c0.mvq, c1.mvq and so on, keeps one case's file from being read by
    // another.
    std::string file = Write("c" + std::to_string(n++) + ".mvq", c.text);
    ClearErrorStack();
    EXPECT_EQ(RunChartFile(nullptr, file, false), c.result);
    if (c.result != 0) EXPECT_EQ(ErrorSlot(1).id, c.result);
    ChartWindowHook = RecordingWindow;
    // Set back to -1 so that a case which reaches no window cannot pass on the kind of the case
    // before.
    g_kind = -1;
    int32_t r = RunChartFile(nullptr, file, false);
    EXPECT_EQ(g_kind, c.kind);
    if (c.kind >= 0) EXPECT_EQ(r, 0);
    ChartWindowHook = savedHook_;
  }
}

// A file that is no chart data file is answered with what its first lines should be and
// the line that was read instead.
TEST_F(ChartRun, UnreadableFileQuotesItsLine) {
  // The quote is cut at 40 characters: ";C:" and 37 of the 60 x make 40, then come the three dots.
  // An empty file quotes an empty line.
  struct {
    std::string text;
    int32_t id;
    int message;
    std::string quoted;
  } cases[] = {
      {"Stage,Count\r\nAalenian,12\r\n", kChartRunNoDescriptor, 2000, "Stage,Count"},
      {"", kChartRunNoDescriptor, 2000, ""},
      {";C: Counts\r\n;D: five,BAR.CFG\r\n", kChartRunKindNoNumber, 2001, ";D: five,BAR.CFG"},
      {";C:" + std::string(60, 'x') + "\r\n", kChartRunNoDescriptor, 2000,
       ";C:" + std::string(37, 'x') + "..."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = Write("plain.txt", c.text);
    ClearErrorStack();
    EXPECT_EQ(RunChartFile(nullptr, file, false), c.id);
    EXPECT_EQ(ErrorSlot(1).id, c.id);
    // The file is named without its folder, so the expected text does not depend on where the
    // temporary folder lies.
    EXPECT_EQ(ErrorSlot(1).extra, MsgText(c.message) + " \"" + c.quoted + "\" (plain.txt)");
  }
}

// The return value is left open apart from being nonzero, since it comes from the failed opening;
// kChartRunOpen is recorded as the place that passed it on.
TEST_F(ChartRun, MissingFilePassesTheOpenErrorOn) {
  int32_t r = RunChartFile(nullptr, dir_.Path("none.mvq"), false);
  EXPECT_NE(r, 0);
  EXPECT_EQ(ErrorSlot(1).passedOnId, kChartRunOpen);
}

TEST_F(ChartRun, FileNamesOfTheRun) {
  ChartWindowHook = RecordingWindow;
  // The old comment line and the width of 5 are planted so that the checks below can show that a
  // run clears both.
  AddCommentLine("#COMMENT old");
  ChartWindowBounds.formWidth = 5;
  std::string file = Write("bars.mvq", ";C: x\r\n;D: 1,MY.CFG,raster.txt,0,0,0\r\n");
  EXPECT_EQ(RunChartFile(nullptr, file, true), 0);
  EXPECT_EQ(g_kind, 1);
  EXPECT_EQ(ChartFiles.sourceFile, file);
  EXPECT_EQ(ChartFiles.cfgFile, "MY.CFG");
  EXPECT_EQ(ChartFiles.secondFile, dir_.Path("raster.txt"));  // beside the data file
  EXPECT_EQ(CommentLines.count, 0);
  EXPECT_EQ(ChartWindowBounds.formWidth, 0);
  // The descriptor names its configuration, so no box has a reason to appear.
  EXPECT_TRUE(g_text.empty());
  // A second file with a folder stays as written; kind 4 never places it.
  file = Write("corr.mvq", ";D: 4,C.CFG,matrix.txt,0,0,0\r\n");
  EXPECT_EQ(RunChartFile(nullptr, file, false), 0);
  EXPECT_EQ(ChartFiles.secondFile, "matrix.txt");
  file = Write("bars2.mvq", ";D: 1,C.CFG,/other/r.txt,0,0,0\r\n");
  EXPECT_EQ(RunChartFile(nullptr, file, false), 0);
  EXPECT_EQ(ChartFiles.secondFile, "/other/r.txt");
}

// An empty second field takes the data file's name with the ending CFG and no folder, and outside
// a batch run the user is told in the box.
TEST_F(ChartRun, EmptyConfigurationFieldGetsTheDataName) {
  ChartWindowHook = RecordingWindow;
  std::string file = Write("diagram.mvq", ";D: 6,,,0,0,0\r\n");
  EXPECT_EQ(RunChartFile(nullptr, file, false), 0);
  EXPECT_EQ(ChartFiles.cfgFile, "diagram.CFG");
  EXPECT_NE(g_text.find("diagram.CFG"), std::string::npos);
}

TEST_F(ChartRun, ChartFontFromTheRegistry) {
  ChartWindowHook = RecordingWindow;
  std::string file = Write("d.mvq", ";D: 6,A.CFG\r\n");
  EXPECT_EQ(RunChartFile(nullptr, file, false), 0);
  EXPECT_EQ(PageSettings.globalFontName, SystemFont);
  // With no font values stored, the correction is 1.31; the 0.15 stored below arrives as 1.5, ten
  // times the stored number.
  EXPECT_NEAR(PageSettings.fontCorrection, 1.31, 1e-12);
  PutRegistryStr("MGRAPH.FONT.NAME", "Courier New");
  PutRegistryInt("MGRAPH.FONT.SIZE", 12);
  PutRegistryReal("MGRAPH.FONT.CORRECTION", 0.15);
  EXPECT_EQ(RunChartFile(nullptr, file, false), 0);
  EXPECT_EQ(PageSettings.globalFontName, "Courier New");
  EXPECT_EQ(PageSettings.globalFontSize, 12);
  EXPECT_NEAR(PageSettings.fontCorrection, 1.5, 1e-12);
  // Drops the font values stored above and leaves a fresh registry behind.
  FreeRegistry();
  CreateRegistry();
}

TEST_F(ChartRun, MGraph2TakesSvgAndWmfByName) {
  ChartRunInMGraph2 = true;
  ChartWindowHook = RecordingWindow;
  // Neither file exists: they are not read.
  EXPECT_EQ(RunChartFile(nullptr, dir_.Path("drawing.svg"), false), 0);
  EXPECT_EQ(g_kind, 32);
  // Without the lister the listing kind has no window either.
  g_kind = -1;
  // The file does not exist, so an answer of no window and not an open error shows that the
  // upper-case ending was recognised by name alone.
  EXPECT_EQ(RunChartFile(nullptr, dir_.Path("x.WMF"), false), kChartRunNoWindow);
  EXPECT_EQ(g_kind, -1);
  ClearErrorStack();
  // Vendrix's build reads the same name for a descriptor.
  ChartRunInMGraph2 = false;
  // Now the file must exist, because it is opened and its first line is searched for a descriptor.
  std::string svg = Write("pic.svg", "<svg/>\r\n");
  EXPECT_EQ(RunChartFile(nullptr, svg, false), kChartRunNoDescriptor);
}

// The third argument, true, marks the batch run. The missing name is left on the error stack as a
// warning, while the run still returns 0 and reaches the window.
TEST_F(ChartRun, BatchRunWarnsInsteadOfTheBox) {
  ChartWindowHook = RecordingWindow;
  std::string file = Write("unattended.mvq", ";D: 6,,,0,0,0\r\n");
  EXPECT_EQ(RunChartFile(nullptr, file, true), 0);
  EXPECT_TRUE(g_text.empty());  // no box
  EXPECT_EQ(ChartFiles.cfgFile, "unattended.CFG");
  EXPECT_EQ(ErrorSlot(1).id, kChartRunNoCfgName);
  EXPECT_EQ(g_kind, 6);
}

}  // namespace
