// Percentage bars and pies without their window: the data reader, the segment and pie
// geometry, the pie grid, the legend block, the settings file and the written pages.
#include "charts/PBar3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "charts/ChartIni.h"
#include "charts/HGrafikLib1.h"
#include "charts/comment_box_test_util.h"
#include "common/vx_tmpdir.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// Each box is kept as "caption|text", the form the tests rebuild from MsgText. It stands at
// namespace scope, so the hook lambda in SetUp can fill it without capturing anything.
std::vector<std::string> Boxes;

class PercentBarTest : public ::testing::Test {
 protected:
  // The shared settings are copied before the resets below; copied afterwards, TearDown would put
  // back the reset values and lose what was there before the test. A failed ASSERT here keeps the
  // test body from running, but TearDown still follows, and by then the copies are complete.
  void SetUp() override {
    savedPage_ = PageSettings;
    savedBar_ = PercentBar;
    savedHook_ = MsgBoxHook;
    savedDecimal_ = DecimalType;
    savedUser_ = UserDataDir;
    ResetAllPageSettings();
    ResetChartRun();
    PercentBarInitialValues();
    // Comments stay off so that the comment box adds no records to the pages that tests count and
    // measure. CommentBoxOnlyOnTheScreenWithMargins turns them on for itself.
    PageSettings.showComments = false;
    Boxes.clear();
    // Answering OK at once lets a drawing that meets a message run on without a user. The number
    // and the type of the box are ignored.
    MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
      Boxes.push_back(caption + "|" + text);
      return kIdOk;
    };
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesMerge, 'E'), 0);
  }
  // The settings, the hook and the user directory are shared by the whole test program, so a value
  // left behind would change the outcome of whichever test runs next.
  void TearDown() override {
    ClearErrorStack();
    ClearMessageTable();
    PageSettings = savedPage_;
    PercentBar = savedBar_;
    MsgBoxHook = savedHook_;
    DecimalType = savedDecimal_;
    UserDataDir = savedUser_;
    ResetChartRun();
  }
  // The chart run's data file holds these lines.
  void Data(const std::string &text) {
    ChartFiles.sourceFile = dir_.Path("P.MVQ");
    std::ofstream(ChartFiles.sourceFile, std::ios::binary) << ";C: Test\r\n;D: 8,PBAR.CFG,,0,0,0\r\n" << text;
  }
  // Returns copies in drawing order, so the segments of one drawing can still be compared after
  // the model has drawn again. An empty result means that nothing was drawn for that bar.
  std::vector<DrawnSegment> OfBar(int bar) const {
    std::vector<DrawnSegment> out;
    for (const DrawnSegment &s : m_.drawn)
      if (s.bar == bar) out.push_back(s);
    return out;
  }
  ChartPageSettings savedPage_;
  PercentBarSettings savedBar_;
  MsgBoxHookFn savedHook_ = nullptr;
  int32_t savedDecimal_ = 0;
  std::string savedUser_;
  VxTempDir dir_{"pbar"};
  // One model serves the whole test. Once it has read bars, later drawings reuse them, so a test
  // can change a setting and redraw without the file being read again.
  PercentChartModel m_;
};

TEST_F(PercentBarTest, SegmentsShareTheBarWidthAndAreLabelledInPercent) {
  // The values 1, 1 and 2 sum to 4, which gives shares of 25, 25 and 50 percent.
  Data("L 1,Sand,$0000FF\r\nL 2,Silt,$00FF00\r\nL 3,Clay,$FF0000\r\nT 1,Core A\r\nV 1,1,1\r\nV 1,2,1\r\nV 1,3,2\r\n");
  PercentBar.caption = 1;
  struct Case {
    int decimalType;
    const char *quarter, *half;
  } cases[] = {{0, "25.0%", "50.0%"}, {1, "25,0%", "50,0%"}};
  // The second round draws from the data read in the first, so the decimal comma must come from
  // making the labels and not from reading the file.
  for (const Case &c : cases) {
    DecimalType = c.decimalType;
    ASSERT_EQ(m_.DrawPercentChart(false), 0);
    const std::vector<DrawnSegment> s = OfBar(1);
    ASSERT_EQ(s.size(), 3u);
    const PageGeometryRec &g = PageGeometry;
    // The inner margin is taken off on both sides, so w is the length that the three segments
    // share.
    const int32_t left = g.offsetX + PercentBar.innerLeft, w = g.printWidth - 2 * PercentBar.innerLeft;
    EXPECT_EQ(s[0].box.left, left);
    // Segment edges are whole units while a quarter of w need not be, so one unit of difference is
    // allowed.
    EXPECT_NEAR(s[0].box.right - s[0].box.left, w / 4.0, 1);
    EXPECT_NEAR(s[1].box.right - s[1].box.left, w / 4.0, 1);
    EXPECT_NEAR(s[2].box.right - s[2].box.left, w / 2.0, 1);
    // Neighbours must share the edge exactly. Rounding each width on its own could leave a gap or
    // an overlap here that the tolerances above would let pass.
    EXPECT_EQ(s[1].box.left, s[0].box.right);
    EXPECT_NEAR(s[2].box.right, left + w, 1);
    EXPECT_EQ(s[0].label, c.quarter);
    EXPECT_EQ(s[1].label, c.quarter);
    EXPECT_EQ(s[2].label, c.half);
    EXPECT_EQ(s[0].box.top, g.offsetY + PercentBar.innerTop);
    EXPECT_EQ(s[0].box.bottom - s[0].box.top, PercentBar.barHeight);
  }
  // Caption 2 labels a segment with its value as read, in place of its share.
  PercentBar.caption = 2;
  ASSERT_EQ(m_.DrawPercentChart(false), 0);
  EXPECT_EQ(OfBar(1)[2].label, "2");
  EXPECT_EQ(m_.data.bars[1].title, "Core A");
  EXPECT_EQ(m_.data.legend[3].colour, 0xFF0000);
}

TEST_F(PercentBarTest, LegendLinesWithoutColourTakeTheAutomaticColoursInTurn) {
  std::string text;
  // Entry i takes colour (i - 1) mod 32: entry 32 gets index 31 and entry 33 gets index 0.
  for (int i = 1; i <= 33; ++i) text += "L " + IntStr(i) + ",Entry " + IntStr(i) + "\r\n";
  // "$" marks a hex colour, plain digits are decimal, and unreadable text gives 0. A field holding
  // just a blank counts as no colour. Entries 40 to 42 bring their own colour field and do not
  // move the automatic count on, so entry 43 takes index 1, the one after entry 33.
  text += "L 40,Hex,$FF\r\nL 41,Decimal,12\r\nL 42,Broken,abc\r\nL 43,Spaced, \r\nV 1,1,5\r\n";
  Data(text);
  ASSERT_EQ(m_.ReadChartData(), 0);
  EXPECT_EQ(m_.data.legend[1].colour, AutoColours[0]);
  EXPECT_EQ(m_.data.legend[2].colour, AutoColours[1]);
  EXPECT_EQ(m_.data.legend[32].colour, AutoColours[31]);
  EXPECT_EQ(m_.data.legend[33].colour, AutoColours[0]);  // the 33rd starts again
  EXPECT_EQ(m_.data.legend[40].colour, 255);
  EXPECT_EQ(m_.data.legend[41].colour, 12);
  EXPECT_EQ(m_.data.legend[42].colour, 0);
  EXPECT_EQ(m_.data.legend[43].colour, AutoColours[1]);
  EXPECT_EQ(m_.data.legend[1].name, "Entry 1");
  // A new reading counts from the first colour again.
  ASSERT_EQ(m_.ReadChartData(), 0);
  EXPECT_EQ(m_.data.legend[1].colour, AutoColours[0]);
}

TEST_F(PercentBarTest, AutomaticPieGridByCountAndPaper) {
  struct Case {
    // The grids are listed for the call with false; true exchanges columns and rows. Each grid has
    // room for its count, with cells left over where the shape needs it: 7 pies get 4 x 2 = 8
    // cells, 31 get 7 x 5 = 35. For 11 and 12 the false form is the one with more rows than
    // columns.
    int n, columns, rows;
  } cases[] = {{1, 1, 1},  {2, 2, 1},  {3, 3, 1},  {4, 2, 2},  {5, 3, 2},  {6, 3, 2},  {7, 4, 2},
               {8, 4, 2},  {9, 5, 2},  {10, 5, 2}, {11, 3, 4}, {12, 3, 4}, {13, 5, 3}, {15, 5, 3},
               {16, 4, 4}, {17, 5, 4}, {20, 5, 4}, {21, 6, 5}, {30, 6, 5}, {31, 7, 5}, {32, 7, 5}};
  for (const Case &c : cases) {
    int columns = 0, rows = 0;
    AutoPieGrid(c.n, false, columns, rows);
    EXPECT_EQ(columns, c.columns) << c.n;
    EXPECT_EQ(rows, c.rows) << c.n;
    AutoPieGrid(c.n, true, columns, rows);
    EXPECT_EQ(columns, c.rows) << c.n;
    EXPECT_EQ(rows, c.columns) << c.n;
  }
  // Five pies: 2 x 3 on upright A4 (format 2), 3 x 2 on landscape (format 3).
  std::string text = "L 1,A,$FF\r\n";
  for (int b = 1; b <= 5; ++b) text += "V " + IntStr(b) + ",1,1\r\n";
  Data(text);
  PercentBar.pieChart = 1;
  struct Paper {
    int format, columns, rows;
  } papers[] = {{2, 2, 3}, {3, 3, 2}, {0, 2, 3}};
  for (const Paper &p : papers) {
    PageSettings.format = p.format;
    // The drawing writes the grid it chose back into these two fields. Without setting them to 0
    // again, the next paper would take the previous grid as one set by hand.
    m_.pieRows = m_.pieColumns = 0;
    ASSERT_EQ(m_.DrawPercentChart(false), 0);
    EXPECT_EQ(m_.pieColumns, p.columns) << p.format;
    EXPECT_EQ(m_.pieRows, p.rows) << p.format;
    EXPECT_EQ(m_.drawn.size(), 5u);
  }
  // One of the two set and the other 0: an automatic grid, never a division by 0.
  PageSettings.format = 2;
  m_.pieRows = 3;
  m_.pieColumns = 0;
  ASSERT_EQ(m_.DrawPercentChart(false), 0);
  EXPECT_EQ(m_.pieColumns, 2);
  EXPECT_EQ(m_.pieRows, 3);
  // A grid set by hand that holds fewer cells than pies draws only the first ones.
  m_.pieRows = 1;
  // One row of two columns gives two cells for five pies, so bars 1 and 2 are drawn, and the call
  // still returns 0.
  m_.pieColumns = 2;
  ASSERT_EQ(m_.DrawPercentChart(false), 0);
  EXPECT_EQ(m_.drawn.size(), 2u);
  EXPECT_EQ(m_.drawn[1].bar, 2);
}

TEST_F(PercentBarTest, PiesRunCounterClockwiseFromTheTop) {
  // Bar 1 sums to 4, so its values 1, 1 and 2 turn through 90, 90 and 180 degrees. Bar 2 has one
  // value, which is its whole sum.
  Data("L 1,A,$FF\r\nL 2,B,$FF00\r\nL 3,C,$FF0000\r\nV 1,1,1\r\nV 1,2,1\r\nV 1,3,2\r\nV 2,1,4\r\n");
  PercentBar.pieChart = 1;
  // At 100 percent the circle fills its cell, so the box of a segment also gives the position of
  // the cell. The later check with 80 percent measures against this box.
  PercentBar.piePercent = 100;
  PercentBar.caption = 1;
  ASSERT_EQ(m_.DrawPercentChart(false), 0);
  const std::vector<DrawnSegment> s = OfBar(1);
  ASSERT_EQ(s.size(), 3u);
  const vxgdi::Rect box = s[0].box;
  // The centre is derived from the box and the radius. Page y grows downwards, so cy - r is the
  // top of the circle and cy + r its bottom.
  const int32_t r = (box.right - box.left) / 2, cx = box.left + r, cy = box.top + r;
  EXPECT_EQ(box.right - box.left, m_.cellSize);
  // 25 % from the top to the left, 25 % on to the bottom, 50 % round the right to the top.
  EXPECT_EQ(s[0].from, (vxgdi::Point{cx, cy - r}));
  EXPECT_EQ(s[0].to, (vxgdi::Point{cx - r, cy}));
  EXPECT_EQ(s[1].from, s[0].to);
  EXPECT_EQ(s[1].to, (vxgdi::Point{cx, cy + r}));
  EXPECT_EQ(s[2].to, (vxgdi::Point{cx, cy - r}));
  EXPECT_DOUBLE_EQ(s[2].sweep, 180);
  // Pie labels carry the share without a percent sign, unlike the labels of bars.
  EXPECT_EQ(s[0].label, "25.0");
  EXPECT_EQ(s[2].label, "50.0");
  // Two pies on upright paper: the second stands in the cell below; a single value fills
  // its circle.
  const std::vector<DrawnSegment> second = OfBar(2);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].box.top - box.top, m_.cellSize);
  EXPECT_EQ(second[0].box.left, box.left);
  // A full circle starts and ends at the same point, so the two points alone could not tell it
  // from an empty slice; the sweep does.
  EXPECT_DOUBLE_EQ(second[0].sweep, 360);
  EXPECT_EQ(second[0].label, "100.0");
  // A diameter of 80 % sits in the middle of its cell.
  PercentBar.piePercent = 80;
  ASSERT_EQ(m_.DrawPercentChart(false), 0);
  const vxgdi::Rect inner = OfBar(1)[0].box;
  // With a cell of 1000 units the diameter is 800 and the circle starts (1000 - 800) / 2 = 100
  // units inside the cell.
  const int32_t d = m_.cellSize * 80 / 100;
  EXPECT_EQ(inner.right - inner.left, d);
  EXPECT_EQ(inner.left - box.left, (m_.cellSize - d) / 2);
}

TEST_F(PercentBarTest, PiePointIsMeasuredFromTheTopCounterClockwise) {
  struct Case {
    double degrees;
    vxgdi::Point p;
  } cases[] = {{0, {100, 0}}, {90, {0, 100}}, {180, {100, 200}}, {270, {200, 100}}, {360, {100, 0}}};
  for (const Case &c : cases) EXPECT_EQ(PiePoint(100, 100, 100, c.degrees), c.p) << c.degrees;
}

TEST_F(PercentBarTest, AFileWithoutBarsIsReadAgainAtEveryDrawing) {
  // A bar count of 0 is what makes the next drawing read the file, so a legend without values
  // counts as not read yet.
  Data("L 1,A,$FF\r\n");
  ASSERT_EQ(m_.DrawPercentChart(false), 0);
  EXPECT_EQ(m_.data.barCount, 0);
  Data("L 1,A,$FF\r\nV 1,1,3\r\n");
  ASSERT_EQ(m_.DrawPercentChart(false), 0);
  EXPECT_EQ(m_.data.barCount, 1);
  // Once bars were read the file is not read again.
  Data("L 1,A,$FF\r\nV 1,1,3\r\nV 2,1,3\r\n");
  ASSERT_EQ(m_.DrawPercentChart(false), 0);
  EXPECT_EQ(m_.data.barCount, 1);
}

TEST_F(PercentBarTest, ReadingErrorsNameTheLine) {
  struct Case {
    const char *text;
    // When a field cannot be read, id is the error of the field reader and passedOn the number the
    // chart reader adds for that kind of line. When the chart reader refuses a number itself, its
    // own error is the id and passedOn is 0.
    int32_t id, passedOn;
    const char *extra;
  } cases[] = {
      {"V 1,x,3\r\n", 1030201, kPbValueLine, "Chart kind 8, line 3: V 1,x,3"},
      {"V 1,2\r\n", 1030401, kPbValueLine, "Chart kind 8, line 3: V 1,2"},
      {"L x,Name\r\n", 1030201, kPbLegendLine, "Chart kind 8, line 3: L x,Name"},
      {"L 1\r\n", 1030401, kPbLegendLine, "Chart kind 8, line 3: L 1"},
      {"T x,Title\r\n", 1010101, kPbTitleLine, "Chart kind 8, line 3: T x,Title"},
      {"\r\nL 0,Zero\r\n", kPbLegendBelowOne, 0, "Chart kind 8, line 4: L 0,Zero"},
      {"V 0,1,3\r\n", kPbBarBelowOne, 0, "Chart kind 8, line 3: V 0,1,3"},
      {"V 1,0,3\r\n", kPbSegmentLegend, 0, "Chart kind 8, line 3: V 1,0,3"},
      {"V 1,129,3\r\n", kPbSegmentLegend, 0, "Chart kind 8, line 3: V 1,129,3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Slot 1 holds the first entry, so errors of the previous case must go before this one is
    // checked.
    ClearErrorStack();
    // A good value line follows the bad one. A reader that merely skipped the bad line would reach
    // it and count a bar, which the check for 0 bars would show.
    Data(std::string(c.text) + "V 2,1,1\r\n");
    const int32_t r = m_.DrawPercentChart(false);
    EXPECT_NE(r, 0);
    EXPECT_EQ(ErrorSlot(1).id, c.id);
    EXPECT_EQ(ErrorSlot(1).passedOnId, c.passedOn);
    EXPECT_EQ(ErrorSlot(1).extra, c.extra);
    EXPECT_EQ(m_.data.barCount, 0);  // the reading stopped at the line
  }
  ClearErrorStack();
  ChartFiles.sourceFile = dir_.Path("MISSING.MVQ");
  EXPECT_NE(m_.DrawPercentChart(false), 0);
  EXPECT_EQ(ErrorSlot(1).passedOnId, kPbOpen);
  EXPECT_EQ(ErrorSlot(1).extra, ChartFiles.sourceFile);
  EXPECT_EQ(m_.lastPage, nullptr);  // nothing drawn
}

TEST_F(PercentBarTest, A129thSegmentIsRefused) {
  std::string text = "L 1,A,$FF\r\n";
  for (int i = 0; i < 129; ++i) text += "V 1,1,1\r\n";
  Data(text);
  EXPECT_EQ(m_.ReadChartData(), kPbTooManySegments);
  EXPECT_EQ(m_.data.bars[1].segments.size(), 128u);
  EXPECT_EQ(ErrorSlot(1).extra, "Chart kind 8, line 132: V 1,1,1");
}

TEST_F(PercentBarTest, NegativeValuesAreLeftOutWithAWarning) {
  // Leaving out -1 makes the sum 5 and the shares 60 and 40 percent. Counted in, the sum would be
  // 4, and the drawn 3/4 and 2/4 would run past the end of the bar. The refusal is a warning, so
  // the drawing returns 0.
  Data("L 1,A,$FF\r\nL 2,B,$FF00\r\nL 3,C,$FF0000\r\nV 1,1,3\r\nV 1,2,-1\r\nV 1,3,2\r\n");
  ASSERT_EQ(m_.DrawPercentChart(false), 0);
  EXPECT_EQ(ErrorSlot(1).id, kPbNegativeValue);
  EXPECT_EQ(ErrorSlot(1).extra, "Chart kind 8, line 7: V 1,2,-1");
  const std::vector<DrawnSegment> s = OfBar(1);
  ASSERT_EQ(s.size(), 2u);
  const PageGeometryRec &g = PageGeometry;
  const int32_t end = g.offsetX + PercentBar.innerLeft + g.printWidth - 2 * PercentBar.innerLeft;
  // 3 and 2 of 5, and no segment past the bar's end.
  EXPECT_NEAR(s[0].box.right - s[0].box.left, (end - s[0].box.left) * 0.6, 1);
  EXPECT_NEAR(s[1].box.right, end, 1);
}

TEST_F(PercentBarTest, ABarSummingToZeroIsSkippedAndClosesTheWindow) {
  // A sum of 0 gives no share to divide by, so bar 1 cannot be drawn. Bar 2 shows that the bars
  // after it still are.
  Data("L 1,A,$FF\r\nV 1,1,0\r\nV 1,1,0\r\nV 2,1,4\r\n");
  int closes = 0;
  m_.closeRequested = [&closes] { ++closes; };
  // The file is read in the first round only, since bar data is then present. The box coming up
  // again in the second round therefore belongs to drawing, not to reading.
  for (int pie : {0, 1}) {
    SCOPED_TRACE(pie);
    Boxes.clear();
    closes = 0;
    PercentBar.pieChart = pie;
    PercentBar.caption = 1;
    ASSERT_EQ(m_.DrawPercentChart(false), 0);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], MsgText(423) + "|" + MsgText(2037));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(OfBar(1).empty());
    ASSERT_EQ(OfBar(2).size(), 1u);  // the drawing goes on
    // The search is for "100" because the bar label ends in a percent sign and the pie label does
    // not.
    EXPECT_NE(OfBar(2)[0].label.find("100"), std::string::npos);
  }
}

TEST_F(PercentBarTest, NumbersBeyondTheTablesShowTheirMessageOncePerWindow) {
  // Legend numbers above 128 and bar numbers above 32 are passed over and reading goes on to the
  // good lines. Two lines of each kind stand here, yet each kind shows one box. A value line that
  // names legend 129 is different: that is an error and ends the reading.
  Data("L 129,Far\r\nL 130,Farther\r\nV 33,1,1\r\nV 40,1,1\r\nL 1,A,$FF\r\nV 1,1,1\r\n");
  ASSERT_EQ(m_.ReadChartData(), 0);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], MsgText(423) + "|" + MsgText(2330));
  EXPECT_EQ(Boxes[1], MsgText(423) + "|" + MsgText(2038));
  EXPECT_EQ(m_.data.barCount, 1);
  ASSERT_EQ(m_.ReadChartData(), 0);
  EXPECT_EQ(Boxes.size(), 2u);  // not again for this window
  // What was already shown is remembered in the model, so a second model shows both messages once
  // more.
  PercentChartModel other;
  ASSERT_EQ(other.ReadChartData(), 0);
  EXPECT_EQ(Boxes.size(), 4u);
}

TEST_F(PercentBarTest, HashLinesSetParametersAsWrittenAndGatherComments) {
  // Keys match in any mix of case, and an unknown key is ignored. A number is rounded to a whole
  // one, so 12.6 is stored as 13. Unusable values are replaced without leaving an error behind, so
  // a bad parameter line cannot stop a chart.
  Data("#PieChart\t1\r\n#pertextfont\tTimes New Roman\r\n#Legend\t12.6\r\n#Columns\t9\r\n#Unknown\t3\r\n"
       "#COMMENT First note\r\n#BarHeight\tabc\r\nL 1,A,$FF\r\nV 1,1,1\r\n");
  int read = 0;
  m_.paramsRead = [&read] { ++read; };
  ASSERT_EQ(m_.ReadChartData(), 0);
  EXPECT_EQ(PercentBar.pieChart, 1);
  EXPECT_EQ(PercentBar.perTextFont, "Times New Roman");
  EXPECT_EQ(PercentBar.legend, 13);
  EXPECT_EQ(PercentBar.columns, 2);  // out of range: the default
  EXPECT_EQ(PercentBar.barHeight, 100);
  // The callback comes once for the whole reading and not once for each parameter line.
  EXPECT_EQ(read, 1);
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(CommentLines.count, 1);
}

TEST_F(PercentBarTest, LegendBlockListsTheNamedEntriesInColumns) {
  // The numbers have gaps on purpose: entries are placed by their order among the named ones, so
  // entry 4 is the third box and leaves no hole for number 3.
  Data("L 1,One,$FF\r\nL 2,Two,$FF00\r\nL 4,Four,$FF0000\r\nL 7,Seven\r\nL 9,Nine\r\nV 1,1,1\r\n");
  PercentBar.columns = 2;
  PercentBar.legend = 30;
  PercentBar.legYValue = 50;
  ASSERT_EQ(m_.DrawPercentChart(false), 0);
  // Five named entries in two columns: three rows, filled column by column.
  std::vector<vxgdi::RecRectangle> boxes;
  for (const vxgdi::Record &r : m_.lastPage->records)
    if (const auto *x = std::get_if<vxgdi::RecRectangle>(&r)) boxes.push_back(*x);
  const PageGeometryRec &g = PageGeometry;
  // The legend block is the lowest 30 percent of the print height, rounded as a whole before it is
  // subtracted. The expected top has to follow the same steps to match exactly.
  const int32_t q = static_cast<int32_t>(std::nearbyint(g.printHeight * 0.3));
  const int32_t top = g.offsetY + g.printHeight - q + PercentBar.innerTop;
  std::vector<vxgdi::Rect> legend;
  for (const auto &b : boxes)
    if (b.r.top >= top && b.r.bottom - b.r.top == PercentBar.legYValue) legend.push_back(b.r);
  ASSERT_EQ(legend.size(), 5u);
  const int32_t x1 = g.offsetX + PercentBar.innerLeft, x2 = x1 + g.printWidth / 2;
  EXPECT_EQ(legend[0].left, x1);
  EXPECT_EQ(legend[2].left, x1);
  EXPECT_EQ(legend[3].left, x2);
  EXPECT_EQ(legend[0].top, top);
  EXPECT_EQ(legend[3].top, top);
  EXPECT_GT(legend[1].top, legend[0].top);
  EXPECT_LE(legend[1].top - legend[0].top, 2 * PercentBar.legYValue);
  // No legend when the block is too low for a box.
  PercentBar.legend = 1;
  ASSERT_EQ(m_.DrawPercentChart(false), 0);
  int count = 0;
  for (const vxgdi::Record &r : m_.lastPage->records)
    if (const auto *x = std::get_if<vxgdi::RecRectangle>(&r); x && x->r.bottom - x->r.top == PercentBar.legYValue)
      ++count;
  EXPECT_EQ(count, 0);
}

TEST_F(PercentBarTest, SettingsFileKeepsTheWindowSizeUnderExchangedKeys) {
  UserDataDir = dir_.Path("");
  ChartWindowBounds = {1000, 800, 20, 30};
  PercentBar.legend = 25;
  PercentBar.piePercent = 75;
  ASSERT_TRUE(PercentBarParams().WriteCFGFile("PBAR.CFG"));
  ChartIni ini;
  ASSERT_TRUE(ini.Load(dir_.Path("PBAR.CFG")));
  // The width of 1000 is stored under FormHeight and the height of 800 under FormWidth, and
  // reading exchanges them back. Changing one side alone would swap the window's sides and misread
  // files already saved.
  EXPECT_EQ(ini.Get("PSystem", "FormHeight", ""), "1000");
  EXPECT_EQ(ini.Get("PSystem", "FormWidth", ""), "800");
  EXPECT_EQ(ini.Get("ID", "Unit-ID", ""), "84");
  EXPECT_EQ(ini.Get("Block 3", "ShowValues", ""), "0");
  EXPECT_EQ(ini.Get("Block 2", "PaperColour", ""), "16777215");
  EXPECT_EQ(ini.Get("Block 4", "Legend", ""), "25");
  // Both values are overwritten first, so what is checked after reading can only have come from
  // the file.
  ChartWindowBounds = {};
  PercentBar.piePercent = 90;
  std::string name = "PBAR.CFG";
  ASSERT_TRUE(PercentBarParams().ReadCFGFile(name));
  EXPECT_EQ(ChartWindowBounds.formWidth, 1000);
  EXPECT_EQ(ChartWindowBounds.formHeight, 800);
  EXPECT_EQ(PercentBar.piePercent, 75);
  EXPECT_EQ(PercentBarParams().Count(), kPercentBarParamCount);
  // A pie size outside 50..100 is stored as 90; a legend height is held whole.
  ini.Set("Block 3", "PiePercent", "30");
  ini.Set("Block 4", "Legend", "20.4");
  ASSERT_EQ(ini.Save(dir_.Path("PBAR.CFG")), 0);
  PercentBarParams().ReadCFGFile(name);
  ClearErrorStack();
  EXPECT_EQ(PercentBar.piePercent, 90);
  EXPECT_EQ(PercentBar.legend, 20);
  // Errors are reported under the bar chart's numbers.
  EXPECT_EQ(PercentBarParams().SetParam(0, "76"), 74080401);
  EXPECT_EQ(PercentBarParams().SetParam(3, "x"), 74080301);
  ClearErrorStack();
}

TEST_F(PercentBarTest, WrittenPagesTakeTheExtensionOfTheFileFormat) {
  Data("L 1,A,$FF\r\nV 1,1,1\r\nV 1,1,3\r\n");
  ChartFiles.targetFile = dir_.Path("OUT.WMF");
  struct Case {
    int format;
    // The target name ends in .WMF for both formats, so the .EMF case shows that the extension is
    // replaced according to the format.
    const char *ext;
  } cases[] = {{1, ".WMF"}, {0, ".EMF"}};
  for (const Case &c : cases) {
    PageSettings.fileFormat = c.format;
    ASSERT_EQ(m_.DrawPercentChart(true), 0);
    EXPECT_EQ(std::filesystem::path(m_.writtenFile).extension(), c.ext);
    EXPECT_TRUE(std::filesystem::exists(m_.writtenFile));
  }
  EXPECT_FALSE(PageSettings.enhancedWmf);  // restored after the EMF
  PageSettings.fileFormat = 2;  // a picture needs the window
  EXPECT_EQ(m_.DrawPercentChart(true), kPbNoPicture);
  ClearErrorStack();
  int images = 0;
  // The model leaves picture formats to this callback; while it is unset, they end with
  // kPbNoPicture. Returning 0 reports success.
  m_.writeImage = [&images](const std::string &name) {
    ++images;
    std::ofstream(name) << "x";
    return 0;
  };
  ASSERT_EQ(m_.DrawPercentChart(true), 0);
  EXPECT_EQ(images, 1);
  EXPECT_EQ(std::filesystem::path(m_.writtenFile).extension(), ".JPG");
  PageSettings.fileFormat = 4;
  // Format 4 succeeds without writing a file here. The empty name also shows that the .JPG name of
  // the previous run was cleared.
  ASSERT_EQ(m_.DrawPercentChart(true), 0);
  EXPECT_TRUE(m_.writtenFile.empty());
  // Without margins the written file is the printable area's size.
  PageSettings.fileFormat = 1;
  PageSettings.noMargins = true;
  ASSERT_EQ(m_.DrawPercentChart(true), 0);
  EXPECT_EQ(m_.lastPage->mmWidth, PageGeometry.pageWidth * 10);
}

// The comment box and the size label are screen help: on the screen with margins only,
// never in a written file (with or without margins), read back from the file.
TEST_F(PercentBarTest, CommentBoxOnlyOnTheScreenWithMargins) {
  Data("#COMMENT Fundort Kalkberg\r\nL 1,A,$FF\r\nV 1,1,1\r\nV 1,1,3\r\n");
  PageSettings.showComments = true;
  ChartFiles.targetFile = dir_.Path("OUT.WMF");
  // The first two cases draw on the screen and differ in the margins. The other four write both
  // metafile formats with and without margins, and the comment must be missing from the page as
  // well as from the file.
  struct Case {
    int format;
    bool write, noMargins, shown;
  } cases[] = {{1, false, false, true}, {1, false, true, false}, {1, true, false, false},
               {1, true, true, false},  {0, true, false, false}, {0, true, true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + std::to_string(c.write) + std::to_string(c.noMargins));
    PageSettings.fileFormat = c.format;
    PageSettings.noMargins = c.noMargins;
    ASSERT_EQ(m_.DrawPercentChart(c.write), 0);
    ASSERT_NE(m_.lastPage, nullptr);
    EXPECT_EQ(commentbox::PageShows(*m_.lastPage, "Fundort Kalkberg"), c.shown);
    if (!c.write) continue;
    ASSERT_TRUE(std::filesystem::exists(m_.writtenFile));
    EXPECT_FALSE(commentbox::FileShows(m_.writtenFile, "Fundort Kalkberg"));
    // Without this count, a file that could not be read back would also seem to contain no
    // comment, and the check above would prove nothing.
    EXPECT_GT(commentbox::FileTextCount(m_.writtenFile), 0);  // read back whole
  }
}

}  // namespace
