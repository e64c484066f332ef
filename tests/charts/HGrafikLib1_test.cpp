/*
 * Runs the page layer's functions over tables of cases: paper geometry, axis steps, font style
 * flags, comment lines, window placement and file names. The layer works on globals: PageSettings
 * is read by ComputePageGeometry, which leaves its result in PageGeometry, while CommentLines and
 * ChartFiles gather what belongs to one chart run. Tests therefore write the globals freely and
 * rely on the fixture to reset them. Within a test the state carries over, so the order of the
 * checks matters where lines are counted or a target name is kept.
 */
#include "charts/HGrafikLib1.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// PageSettings is copied before the reset and put back at the end. ResetChartRun runs on both
// sides, because a comment line left over from another test would shift the counts and indexes
// checked here.
class PageLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    ResetAllPageSettings();
    ResetChartRun();
  }
  void TearDown() override {
    PageSettings = savedPage_;
    ResetChartRun();
  }
  ChartPageSettings savedPage_;
};

// Margins are in millimetres, the wanted sizes in tenths: A4 is 210 mm wide, so pageWidth is 2100,
// and margins of 10 mm on both sides leave a printWidth of 1900.
struct GeometryCase {
  int format;
  int top, bottom, left, right;
  bool noMargins;
  PageGeometryRec want;  // printW, printH, pageW, pageH, offX, offY
};

// With noMargins the margins still come off the paper, but the page shrinks to the printed area
// and the offsets drop to 0. Format 3 shows the unequal case: 2970 - 250 - 150 = 2570 across and
// 2100 - 200 - 150 = 1750 down, starting at 250, 200.
TEST_F(PageLayer, PageGeometryTable) {
  const GeometryCase cases[] = {
      {2, 10, 10, 10, 10, false, {1900, 2770, 2100, 2970, 100, 100}},
      {2, 10, 10, 10, 10, true, {1900, 2770, 1900, 2770, 0, 0}},
      {3, 20, 15, 25, 15, false, {2570, 1750, 2970, 2100, 250, 200}},
      {0, 0, 0, 0, 0, false, {1485, 2100, 1485, 2100, 0, 0}},  // 148.5 mm
      {1, 5, 5, 5, 5, true, {2000, 1385, 2000, 1385, 0, 0}},
      {12, 10, 10, 10, 10, false, {1800, 1800, 2000, 2000, 100, 100}},
  };
  for (const GeometryCase &c : cases) {
    SCOPED_TRACE(c.format);
    PageSettings.format = c.format;
    PageSettings.topMargin = c.top;
    PageSettings.bottomMargin = c.bottom;
    PageSettings.leftMargin = c.left;
    PageSettings.rightMargin = c.right;
    ComputePageGeometry(c.noMargins);
    EXPECT_EQ(PageGeometry.printWidth, c.want.printWidth);
    EXPECT_EQ(PageGeometry.printHeight, c.want.printHeight);
    EXPECT_EQ(PageGeometry.pageWidth, c.want.pageWidth);
    EXPECT_EQ(PageGeometry.pageHeight, c.want.pageHeight);
    EXPECT_EQ(PageGeometry.offsetX, c.want.offsetX);
    EXPECT_EQ(PageGeometry.offsetY, c.want.offsetY);
  }
}

TEST_F(PageLayer, PaperTableAndConstants) {
  ASSERT_EQ(PaperFormats.size(), 13u);
  EXPECT_STREQ(PaperFormats[2].name, "A4");
  EXPECT_STREQ(PaperFormats[12].name, "Wild format");
  EXPECT_EQ(PaperFormats[9].width, 279);
  EXPECT_STREQ(OutputExtensions[4], "HTM");
  EXPECT_EQ(AutoColours[0], vxgdi::Rgb(255, 0, 0));
  EXPECT_EQ(AutoColours[31], vxgdi::Rgb(0x93, 0x70, 0xDB));
  // A format outside the table never indexes past it.
  PageSettings.format = 13;
  // 13 is the first index past the table's last entry, 12, and falls back to A4.
  EXPECT_STREQ(CurrentPaper().name, "A4");
}

struct StepCase {
  double min, max;
  int divisions;
  bool snap;
  double step, wantMin, wantMax;
};

TEST_F(PageLayer, NiceAxisStepTable) {
  const StepCase cases[] = {
      {0, 37, 5, false, 5, 0, 37},      // 7.4 -> 7 -> 5
      {3, 47, 5, false, 10, 3, 47},     // 8.8 -> 9 -> 10
      {3, 47, 5, true, 10, 0, 50},      // limits to the nearest multiples
      {0, 48, 5, false, 10, 0, 48},     // 9.6 -> 10
      {0, 1, 4, false, 0.2, 0, 1},      // 2.5 -> 2 (halves to even), then scaled
      {0, 0.7, 2, false, 0.25, 0, 0.7},  // 0.35: 3.5 -> 4 -> 2.5, then scaled
      {0, 1000, 5, false, 200, 0, 1000},
      {10, 10, 5, true, 1, 10, 10},  // no range: step 1, limits left
      {0, 10, 0, true, 1, 0, 10},    // no divisions
      {0, 10, -3, true, 1, 0, 10},
  };
  for (const StepCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " / " << c.divisions);
    double step = -1, mn = c.min, mx = c.max;
    // The maximum is passed before the minimum, and both are changed in place when snapping: 3..47
    // with step 10 becomes 0..50. The step starts at -1 so that the cases without a range or
    // divisions prove that 1 is really written.
    NiceAxisStep(step, mx, mn, c.divisions, c.snap);
    EXPECT_NEAR(step, c.step, 1e-12);
    EXPECT_NEAR(mn, c.wantMin, 1e-12);
    EXPECT_NEAR(mx, c.wantMax, 1e-12);
  }
}

TEST_F(PageLayer, FontStyleFlagsRoundTrip) {
  using namespace vxgdi;
  struct Case {
    int flags;
    uint8_t style;
  } cases[] = {{0, 0}, {-5, 0}, {1, kBold}, {2, kItalic}, {3, kBold | kItalic},
               {4, kUnderline}, {8, kStrikeOut}, {15, kBold | kItalic | kUnderline | kStrikeOut}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    Font f;
    // Starting from an underlined font shows that the flags replace the old style: 0 and the
    // negative value must clear it.
    f.style = kUnderline;
    SetFontStyleFlags(f, c.flags);
    EXPECT_EQ(f.style, c.style);
    // The sum comes back, so a stored style reads the same after the next write.
    EXPECT_EQ(FontStyleFlags(f), c.flags < 0 ? 0 : c.flags);
  }
}

TEST_F(PageLayer, CommentLines) {
  struct Case {
    const char *line;
    bool isComment;
  } cases[] = {{"#COMMENT first", true}, {"#comment second", true}, {"#CoMmEnT", true},
               {"#COMMEN", false},       {"COMMENT x", false},      {"", false},
               {" #COMMENT x", false}};
  for (const Case &c : cases) EXPECT_EQ(AddCommentLine(c.line), c.isComment) << c.line;
  EXPECT_EQ(CommentLines.count, 3);
  EXPECT_EQ(CommentLines.lines[0], "first");
  EXPECT_EQ(CommentLines.lines[1], "second");
  // The keyword alone still counts as a comment and takes a slot with empty text.
  EXPECT_EQ(CommentLines.lines[2], "");
  // Three lines are already in, so i is also the index of each new line. The count goes on to 20
  // while storage ends at 16 lines, which makes n15 the last one kept.
  for (int i = 3; i < 20; ++i) EXPECT_TRUE(AddCommentLine("#COMMENT n" + std::to_string(i)));
  EXPECT_EQ(CommentLines.count, 20);
  EXPECT_EQ(CommentLines.Stored(), 16);
  EXPECT_EQ(CommentLines.lines[15], "n15");
  // Cut to 80 characters.
  ResetChartRun();
  EXPECT_TRUE(AddCommentLine("#COMMENT " + std::string(100, 'x')));
  EXPECT_EQ(CommentLines.lines[0].size(), 80u);
}

TEST_F(PageLayer, WindowFitting) {
  struct Case {
    int w, h, x, y, sw, sh;
    int ww, wh, wx, wy;
  } cases[] = {
      {900, 700, 0, 0, 1600, 1200, 1200, 900, 0, 0},      // enlarged to 3/4 of the screen
      {1100, 750, 50, 50, 1600, 1200, 1100, 900, 50, 50},  // wide enough: kept
      {1000, 800, 0, 0, 1280, 1024, 1000, 800, 0, 0},     // 960 and 768 too small: kept
      {1000, 750, 0, 0, 1280, 1024, 1000, 800, 0, 0},     // below the minimum: the minimum
      {0, 0, 0, 0, 1280, 1024, 1000, 800, 0, 0},          // nothing stored
      {160, 160, 0, 0, 1280, 1024, 1000, 800, 0, 0},
      {0, 0, 0, 0, 1024, 800, 1000, 760, 0, 0},           // the smallest screen
      {0, 0, 0, 0, 1600, 1200, 1200, 900, 0, 0},
      {1200, 900, 700, 400, 1600, 1200, 1200, 900, 400, 260},  // moved onto the screen
      {2000, 1500, 10, 10, 1600, 1200, 1600, 1160, 0, 0},      // then shrunk
  };
  // The minimum is 1000 by 800, and 40 units of the screen's height stay free. A side below the
  // minimum becomes three quarters of the screen if that is enough, otherwise the minimum. At 700,
  // 400 a window of 1200 by 900 moves to 1600 - 1200 = 400 and 1200 - 40 - 900 = 260.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.w);
    int32_t w = c.w, h = c.h, x = c.x, y = c.y;
    FitWindowBounds(w, h, x, y, c.sw, c.sh);
    EXPECT_EQ(w, c.ww);
    EXPECT_EQ(h, c.wh);
    EXPECT_EQ(x, c.wx);
    EXPECT_EQ(y, c.wy);
  }
  int32_t w = 900, h = 700, x = 0, y = 0;
  KeepOnScreen(w, h, x, y, 1600, 1200);  // never enlarges
  EXPECT_EQ(w, 900);
  EXPECT_EQ(h, 700);
}

TEST_F(PageLayer, FileLabels) {
  EXPECT_EQ(FileLabelText("In", "/d/a.txt"), "In: /d/a.txt");
  std::string path40 = "/home/user/data/charts/abcdefghijk/x.txt";
  ASSERT_EQ(path40.size(), 40u);
  // A label and path of more than 35 characters are shortened: here "me/user" gives way to three
  // dots. The shortened form also pads the label to three characters, so "In" and "Out" line up.
  EXPECT_EQ(FileLabelText("In", path40), "In : /ho..." + path40.substr(10));
  std::string out = FileLabelText("Out", path40);
  EXPECT_EQ(out, "Out: /ho..." + path40.substr(10));
  // 31 characters of name make 35: kept whole.
  std::string p31(31, 'a');
  EXPECT_EQ(FileLabelText("In", p31), "In: " + p31);
  EXPECT_EQ(FileLabelText("In", p31 + "b").substr(0, 5), "In : ");

  ChartFiles.sourceFile = "/d/bars.txt";
  PageSettings.fileFormat = 2;
  TargetFromSource();
  EXPECT_EQ(ChartFiles.targetFile, "/d/bars.JPG");
  PageSettings.fileFormat = 0;
  // The call also stores its result as the target file. The empty name further down is the
  // exception: it returns empty and leaves the last target standing.
  EXPECT_EQ(OutputNameFor("/d/x.wmf"), "/d/x.EMF");  // another kind: replaced
  EXPECT_EQ(ChartFiles.targetFile, "/d/x.EMF");
  EXPECT_EQ(OutputNameFor("/d/x.Emf"), "/d/x.Emf");  // of the kind: kept as typed
  EXPECT_EQ(OutputNameFor(""), "");
  EXPECT_EQ(ChartFiles.targetFile, "/d/x.Emf");
}

TEST_F(PageLayer, ResetPageSettingsKeepsChartFont) {
  PageSettings.format = 5;
  PageSettings.fileFormat = 3;
  PageSettings.raster = 5;
  PageSettings.fontCorrection = 2;
  PageSettings.globalFontName = "Courier";
  PageSettings.markArea = true;
  // Format and file format go back to their defaults, while the other four fields set above
  // survive.
  ResetPageSettings();
  EXPECT_EQ(PageSettings.format, 2);
  EXPECT_EQ(PageSettings.fileFormat, 1);
  EXPECT_EQ(PageSettings.raster, 5);
  EXPECT_EQ(PageSettings.fontCorrection, 2);
  EXPECT_EQ(PageSettings.globalFontName, "Courier");
  EXPECT_TRUE(PageSettings.markArea);
}

}  // namespace
