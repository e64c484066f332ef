// The line diagram without its window: the data and scale readers, the range scan, the
// point lists and the page it records.
#include "charts/PCurve4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "charts/HGrafikLib1.h"
#include "charts/comment_box_test_util.h"
#include "charts/LineDiagramParams.h"
#include "common/vx_tmpdir.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"

using namespace vxgdi;

namespace {

// Runs the diagram without a window: Load writes a data file and gives a fresh model, the test
// scans or draws it, and All, Lines and Text search what was recorded. Settings live in globals,
// so they are saved before and put back after each test.
class LineDiagramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copies must be taken before the resets below, or TearDown would put back the reset
    // values.
    savedPage_ = PageSettings;
    savedDiagram_ = LineDiagram;
    ResetAllPageSettings();
    ResetChartRun();
    LineDiagramInitialValues();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    // A fatal failure in SetUp keeps the test body from running, so no test works without its
    // folder.
    ASSERT_TRUE(dir_.Ok());
    ChartFiles.targetFile = dir_.Path("OUT.WMF");
  }
  // Runs after a failed test too, so settings changed by one test do not reach the next.
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    LineDiagram = savedDiagram_;
    ResetChartRun();
  }
  // Replaces m_ and returns a reference to it, so a reference from an earlier Load shows the new
  // model, while pointers got from All, Lines or Text no longer hold. The body follows two ";"
  // header lines. The global LineDiagram settings are not reset here.
  LineDiagramModel &Load(const std::string &body) {
    const std::string p = dir_.Path("L.MVQ");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // model reads it. Binary mode keeps the CR LF as written.
    std::ofstream(p, std::ios::binary) << ";C: Test\r\n;D: 3,L.CFG,,0,0,0\r\n" << body;
    m_ = LineDiagramModel{};
    m_.sourceFile = p;
    return m_;
  }
  std::string Write(const std::string &name, const std::string &body) {
    const std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary) << body;
    return p;
  }
  int32_t FirstError() { return ErrorSlot(1).id; }
  template <class R>
  std::vector<const R *> All() {
    std::vector<const R *> v;
    // Needs a page: lastPage is null after a drawing that stopped with an error, so call this only
    // once a drawing has succeeded. The pointers lead into that page's records.
    for (const Record &r : m_.lastPage->records)
      if (auto p = std::get_if<R>(&r)) v.push_back(p);
    return v;
  }
  // The graph lines' strokes as drawn (segments joined on the page).
  std::vector<const DrawnRun *> Lines() {
    std::vector<const DrawnRun *> v;
    for (const DrawnRun &r : m_.drawnRuns)
      if (!r.polygon) v.push_back(&r);
    return v;
  }
  // Compares the whole text and returns the first match, or null if the page has none.
  const RecText *Text(const std::string &s) {
    for (const RecText *t : All<RecText>())
      if (t->text == s) return t;
    return nullptr;
  }
  ChartPageSettings savedPage_;
  LineDiagramSettings savedDiagram_;
  VxTempDir dir_{"pcurv"};
  LineDiagramModel m_;
};

// One input line and what must come of it. The numbers are compared only where error is 0.
struct ParseCase {
  const char *text;
  CurveLineKind kind;
  double x, y1, y2, y3;
  int32_t error;
};

TEST_F(LineDiagramTest, LinesAsRead) {
  // The third row shows the finer rules: in "DATAX;1,5;2;;" the comma is a decimal sign, so x is
  // 1.5 and y1 is 2; the empty field closed by a semicolon is y2 = 0; nothing follows the last
  // semicolon, so y3 is missing.
  const ParseCase cases[] = {
      {"DATA;1;2;3;4", CurveLineKind::Data, 1, 2, 3, 4, 0},
      {"data;1;2", CurveLineKind::Data, 1, 2, kLdMissing, kLdMissing, 0},
      {"DATAX;1,5;2;;", CurveLineKind::Data, 1.5, 2, 0, kLdMissing, 0},  // empty field reads 0
      {"DATA;1;2;3", CurveLineKind::Data, 1, 2, 3, kLdMissing, 0},       // a y that ends the line
      {"DATA;1", CurveLineKind::Data, 1, kLdMissing, kLdMissing, kLdMissing, kLdXY1Missing},
      {"DATA", CurveLineKind::Data, kLdMissing, kLdMissing, kLdMissing, kLdMissing, kLdXY1Missing},
      {"DATA;a;2", CurveLineKind::Data, kLdMissing, kLdMissing, kLdMissing, kLdMissing, 1020101},
      {"DATA;1;2;zz", CurveLineKind::Data, 1, 2, kLdMissing, kLdMissing, 1020101},
      {"Reset", CurveLineKind::Reset, kLdMissing, kLdMissing, kLdMissing, kLdMissing, 0},
      {"FORMAT;2;P", CurveLineKind::Other, kLdMissing, kLdMissing, kLdMissing, kLdMissing, 0},
      {"LABEL1;x", CurveLineKind::Other, kLdMissing, kLdMissing, kLdMissing, kLdMissing, 0},
  };
  Load("");
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.text);
    ClearErrorStack();
    CurveLine l;
    const int32_t r = m_.ParseLineDiagramLine(c.text, l);
    EXPECT_EQ(r, c.error);
    EXPECT_EQ(l.kind, c.kind);
    // Only the kind and the error id are tested for a line that fails.
    if (c.error != 0) continue;
    EXPECT_EQ(l.x, c.x);
    EXPECT_EQ(l.y[0], c.y1);
    EXPECT_EQ(l.y[1], c.y2);
    EXPECT_EQ(l.y[2], c.y3);
  }
  // Number errors are passed on with the field's id.
  ClearErrorStack();
  CurveLine l;
  m_.ParseLineDiagramLine("DATA;1;2;3;q", l);
  // The unreadable "q" stands in the fourth number field, so the passed-on id names y3.
  EXPECT_EQ(ErrorSlot(1).passedOnId, kLdY3);
}

TEST_F(LineDiagramTest, TitlesNamesFormatsAndHashLines) {
  LineDiagramModel &m = Load(
      "LABEL HEAD;Kopf\r\nLABEL X;Zeit\r\nLABEL Y;Menge\r\nlabel x;klein\r\nLABEL     1;Eins\r\n"
      "LABEL     2;Zwei\r\nFORMAT;1;p\r\nFORMAT;300;P\r\nFORMAT;3;L\r\n#MIN\t2\r\n#max\t8\r\n"
      "#COMMENT eins\r\n#TEXTPT\t14\r\n#LINE2COLOR\tnonsense\r\nDATA;2;1\r\nDATA;8;3");
  // Emptied first, so the titles checked below can come only from the file.
  LineDiagram.header = LineDiagram.xLabel = LineDiagram.yLabel = "";
  ASSERT_EQ(m.ScanLineRanges(), 0);
  EXPECT_EQ(LineDiagram.header, "Kopf");
  EXPECT_EQ(LineDiagram.xLabel, "Zeit");  // lower-case "x" is no title line
  EXPECT_EQ(LineDiagram.yLabel, "Menge");
  EXPECT_EQ(m.lineNames[0], "Eins");
  EXPECT_EQ(m.lineNames[1], "Zwei");
  // "P" is stored as 2, in either case of the letter, and "L" as 1. FORMAT;300 names no line of
  // the diagram and passes without an error.
  EXPECT_EQ(m.formats[0], 2);
  EXPECT_EQ(m.formats[2], 1);
  EXPECT_EQ(m.fixedXMin, 2);
  EXPECT_EQ(m.fixedXMax, 8);
  EXPECT_EQ(LineDiagram.textPt, 14);
  EXPECT_EQ(LineDiagram.line2Color, kLine2ColourStart);  // a wrong value is dropped silently
  EXPECT_EQ(CommentLines.count, 1);
  // Fixed limits hold without rounding or margins.
  EXPECT_EQ(m.axes.xMin, 2);
  EXPECT_EQ(m.axes.xMax, 8);
  // "#" lines count only once.
  LineDiagram.textPt = 10;
  // Both values now differ from the file's. If the second scan applied the "#" lines again, textPt
  // would go back to 14 and the minimum to 2.
  m.fixedXMin.reset();
  ASSERT_EQ(m.ScanLineRanges(), 0);
  EXPECT_EQ(LineDiagram.textPt, 10);
  EXPECT_FALSE(m.fixedXMin.has_value());
}

TEST_F(LineDiagramTest, ScanRanges) {
  struct Case {
    const char *body;
    double xMin, xMax, yMin;
    int32_t error;
  };
  // Traced for the X axis: 0 to 100 is widened by 2, giving 102 at the top, and -2 at the bottom,
  // which is rounded to 0. With #MIN 5 the range is 10 - 5 = 5, so the top becomes 10 + 0.1 = 10.1
  // and the fixed 5 stays.
  const Case cases[] = {
      // y from 0; X widened by 2 % (the minimum then rounded to the step), X maximum kept.
      {"DATA;0;4\r\nDATA;100;6", 0, 102, 0, 0},
      // Negative values: the Y axis goes below 0.
      {"DATA;0;-4\r\nDATA;10;6", 0, 10.2, -4, 0},
      // A single fixed limit holds; the other is widened by 2 % of the range.
      {"#MIN\t5\r\nDATA;0;4\r\nDATA;10;6", 5, 10.1, 0, 0},
      {"", 0, 0, 0, kLdNoData},
      {"DATA;0;1\r\nDATA;0;2", 0, 0, 0, kLdXRangeEmpty},
      {"DATA;5;0\r\nDATA;6;0", 0, 0, 0, kLdYRangeEmpty},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    ClearErrorStack();
    LineDiagramModel &m = Load(c.body);
    EXPECT_EQ(m.ScanLineRanges(), c.error);
    if (c.error != 0) continue;
    EXPECT_NEAR(m.axes.xMin, c.xMin, 1e-9);
    EXPECT_NEAR(m.axes.xMax, c.xMax, 1e-9);
    EXPECT_NEAR(m.axes.yMin, c.yMin, 1e-9);
  }
}

// Values of any size are data: none stands for "no data line". Each row is drawn, its
// values inside the plot, and written as a WMF that wmf2svg reads back with its line.
TEST_F(LineDiagramTest, ValuesOfAnySizeAreCountedAndDrawn) {
  struct Case {
    const char *body;
    double low, high;  // the smallest and largest Y of the rows
  };
  // The rows lie just below, at and just above 2147483647, the largest signed 32-bit integer, then
  // reach 1e300, where the spread of 2e300 still fits a double, and go down to 1e-300. Where X is
  // the large value, low and high still describe Y.
  const Case cases[] = {
      {"DATA;1;2147483646\r\nDATA;2;2147483646\r\nDATA;3;2147483640", 2147483640, 2147483646},
      {"DATA;1;2147483647\r\nDATA;2;2147483647\r\nDATA;3;2147483645", 2147483645, 2147483647},
      {"DATA;1;2147483648\r\nDATA;2;2147483649\r\nDATA;3;2147483650", 2147483648, 2147483650},
      {"DATA;1;1.5e10\r\nDATA;2;2.5e10\r\nDATA;3;3e10", 1.5e10, 3e10},
      {"DATA;1;-1.5e10\r\nDATA;2;-2.5e10\r\nDATA;3;-3e10", -3e10, -1.5e10},
      {"DATA;1;1.5e10;-1.5e10\r\nDATA;2;2e10;-1e10", -1.5e10, 2e10},
      {"DATA;1;1e15\r\nDATA;2;2e15\r\nDATA;3;1e15", 1e15, 2e15},
      {"DATA;2147483648;1\r\nDATA;3e10;2\r\nDATA;1e15;3", 1, 3},  // on the X axis too
      {"DATA;1;1e300\r\nDATA;2;-1e300\r\nDATA;3;-0", -1e300, 1e300},
      {"DATA;1e300;1\r\nDATA;-1e300;2\r\nDATA;0;3", 1, 3},
      {"DATA;1;1e-300\r\nDATA;2;2e-300\r\nDATA;3;3e-300", 1e-300, 3e-300},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    ClearErrorStack();
    LineDiagramModel &m = Load(c.body);
    ASSERT_EQ(m.ScanLineRanges(), 0);
    EXPECT_GE(m.data.size(), 2u);
    EXPECT_LE(m.axes.yMin, c.low);
    EXPECT_GE(m.axes.yMax, c.high);
    ChartFiles.targetFile = dir_.Path("BIG.WMF");
    LineDiagram.lineLabel = true;  // the values at the points too
    ASSERT_EQ(m.DrawLineDiagram(1), 0);
    EXPECT_FALSE(ErrorPending());
    // Every value and axis label is a short text inside the page.
    for (const RecText *t : All<RecText>()) {
      // Written out in plain digits, 1e300 would take 301 characters, so this also checks that
      // large values get a short form.
      EXPECT_LE(t->text.size(), 20u) << t->text;
      EXPECT_LE(t->p.x + 1, PageGeometry.pageWidth) << t->text;
    }
    ASSERT_FALSE(Lines().empty());
    for (const DrawnRun *run : Lines()) {
      EXPECT_GE(run->points.size(), 2u);
      for (const Point &p : run->points) {
        // Page coordinates grow downwards: Y0, the axis, is the largest y allowed and offsetY, the
        // top, the smallest.
        EXPECT_LE(p.y, m.Y0());
        EXPECT_GE(p.y, PageGeometry.offsetY);
        EXPECT_GE(p.x, m.X0());
        EXPECT_LE(p.x, PageGeometry.offsetX + PageGeometry.printWidth);
      }
    }
    std::string svg;
    // Needs wmf2svg at this path; without it the test fails rather than skips.
    ASSERT_EQ(RunProgram({"/usr/bin/wmf2svg", "-o", "/dev/stdout", dir_.Path("BIG.WMF")}, svg), 0);
    // Any of the three elements will do, as the converter chooses how to write a line.
    EXPECT_TRUE(svg.find("<polyline") != std::string::npos || svg.find("<line") != std::string::npos ||
                svg.find("<path") != std::string::npos);
  }
  // A file without data lines still has none.
  ClearErrorStack();
  EXPECT_EQ(Load("LABEL HEAD;Nothing\r\n#MIN\t1\r\n").ScanLineRanges(), kLdNoData);
}

TEST_F(LineDiagramTest, ALimitLineOfTheOldEndValueFixesTheAxis) {
  // 2147483647 is a limit like any other (the reader takes ten characters, so the old
  // minimum -2147483647 cannot be written).
  LineDiagramModel &m = Load("#MIN\t-5\r\n#MAX\t2147483647\r\nDATA;0;1\r\nDATA;10;2");
  ASSERT_EQ(m.ScanLineRanges(), 0);
  ASSERT_TRUE(m.fixedXMax.has_value());
  EXPECT_EQ(*m.fixedXMax, 2147483647);
  // With both limits fixed, the data's own range of 0 to 10 plays no part.
  EXPECT_EQ(m.axes.xMin, -5);
  EXPECT_EQ(m.axes.xMax, 2147483647);
}

TEST_F(LineDiagramTest, NegativeValuesLieInsideThePlot) {
  LineDiagramModel &m = Load("DATA;0;-4\r\nDATA;10;-2");
  ASSERT_EQ(m.DrawLineDiagram(0), 0);
  // With every value below 0 the axis has to start at or below -4. Measured from 0 instead, the
  // points would fall below the axis line, which the loop below checks.
  EXPECT_LE(m.axes.yMin, -4);
  EXPECT_GE(m.axes.yMax, -2);
  for (const CurvePoint &p : m.points[0]) {
    EXPECT_LE(p.y, m.Y0());
    EXPECT_GE(p.y, PageGeometry.offsetY);
  }
}

TEST_F(LineDiagramTest, Y2AllZeroIsNotPresentAndMissingIsNot) {
  LineDiagramModel &m = Load("DATA;0;1;0\r\nDATA;1;2;0\r\nDATA;2;3");
  ASSERT_EQ(m.DrawLineDiagram(0), 0);
  EXPECT_FALSE(m.line2Present);
  EXPECT_FALSE(m.line3Present);
  EXPECT_EQ(Lines().size(), 1u);
}

// Only three graph lines are drawn: names and values of further ones are named in one
// warning a drawing, the three drawn as ever.
TEST_F(LineDiagramTest, LinesAboveThreeAreNamedOnceADrawing) {
  struct Case {
    const char *what, *body;
    const char *leftOut;  // "" no warning
  };
  const Case cases[] = {
      {"five lines", "LABEL     1;A\r\nLABEL     2;B\r\nLABEL     3;C\r\nLABEL     4;D\r\nLABEL     5;E\r\n"
                     "DATA;0;2;8;3;4;5\r\nDATA;5;6;4;2;1;7\r\n", "4, 5"},
      {"values of a sixth line only", "DATA;0;2;8;3\r\nDATA;5;6;4;2;;;9\r\n", "6"},
      {"a name of line 4 only", "LABEL     4;Late\r\nDATA;0;2\r\nDATA;5;6\r\n", "4"},
      {"empty fields after y3", "DATA;0;2;8;3;;\r\nDATA;5;6;4;2; ;\r\n", ""},
      {"three lines", "LABEL     3;C\r\nDATA;0;2;8;3\r\nDATA;5;6;4;2\r\n", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    LineDiagramModel &m = Load(c.body);
    // Drawn twice from one model: each drawing must give its own warning, neither lost nor doubled
    // through what the first one left behind.
    for (int drawing = 0; drawing < 2; ++drawing) {
      ASSERT_EQ(m.DrawLineDiagram(0), 0);
      if (*c.leftOut == 0) {
        EXPECT_FALSE(ErrorPending()) << ErrorSlot(1).extra;
        continue;
      }
      EXPECT_EQ(ErrorSlot(1).id, kLdLinesLeftOut);
      EXPECT_EQ(ErrorSlot(1).extra, c.leftOut);
      EXPECT_EQ(ErrorSlot(2).id, 0);  // once, however many lines name them
      // Empties the stack so that the second drawing's warning lands in slot 1 again.
      ClearErrorStack();
    }
  }
  LineDiagramModel &m = Load("LABEL     1;A\r\nLABEL     2;B\r\nLABEL     3;C\r\nLABEL     4;D\r\n"
                             "DATA;0;2;8;3;4\r\nDATA;5;6;4;2;1\r\n");
  ASSERT_EQ(m.DrawLineDiagram(0), 0);
  EXPECT_TRUE(m.line2Present);
  EXPECT_TRUE(m.line3Present);
  EXPECT_EQ(Lines().size(), 3u);
  EXPECT_EQ(m.lineNames[2], "C");
  EXPECT_NE(Text("C"), nullptr);
  EXPECT_EQ(Text("D"), nullptr);
  // A warning: shown, and the page is drawn.
  EXPECT_EQ(kLdLinesLeftOut % 100, 4);
}

TEST_F(LineDiagramTest, NamesOfLinesTenAndAboveAreNotTakenForTheFirstThree) {
  // The numbers are right-aligned, so "LABEL    11" ends in the same column as "LABEL     1". A
  // reader that took just the last digit would overwrite A with K and B with L.
  LineDiagramModel &m = Load("LABEL     1;A\r\nLABEL     2;B\r\nLABEL     3;C\r\nLABEL    11;K\r\nLABEL    12;L\r\n"
                             "DATA;0;2;8;3\r\nDATA;5;6;4;2\r\n");
  ClearErrorStack();
  ASSERT_EQ(m.DrawLineDiagram(0), 0);
  EXPECT_EQ(m.lineNames[0], "A");
  EXPECT_EQ(m.lineNames[1], "B");
  EXPECT_EQ(Text("K"), nullptr);
  EXPECT_EQ(ErrorSlot(1).id, kLdLinesLeftOut);
  EXPECT_EQ(ErrorSlot(1).extra, "11, 12");
}

TEST_F(LineDiagramTest, StepModePoints) {
  // Steps instead of slopes: the line keeps its height up to the next X and then jumps. Three
  // values give six points: the start, two for each later value and one that carries the last
  // value on.
  LineDiagram.rectangleMode = 1;
  // The maximum of 40 leaves room for the last step, which runs past the last value at 20.
  LineDiagramModel &m = Load("DATA;0;4\r\nDATA;10;6\r\nDATA;20;5\r\n#MIN\t0\r\n#MAX\t40");
  ASSERT_EQ(m.DrawLineDiagram(0), 0);
  // The width of one X unit on the page, rounded as a whole; the expected end point is PageX(20)
  // plus this, not PageX(21), which could round differently.
  const int32_t unit = static_cast<int32_t>(std::nearbyint(m.XScale()));
  const std::vector<CurvePoint> want = {
      {m.PageX(0), m.PageY(4)},  {m.PageX(10), m.PageY(4)}, {m.PageX(10), m.PageY(6)},
      {m.PageX(20), m.PageY(6)}, {m.PageX(20), m.PageY(5)}, {m.PageX(20) + unit, m.PageY(5)},
  };
  EXPECT_EQ(m.points[0], want);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0]->points.size(), 6u);
  EXPECT_EQ(lines[0]->points[5].x, m.PageX(20) + unit);
  // On the page: the last step ends one X unit past the last value.
  bool onPage = false;
  // Looks at the page's own records, as drawnRuns alone would not prove that the step reached the
  // page.
  for (const RecLineTo *l : All<RecLineTo>()) onPage |= l->p == Point{m.PageX(20) + unit, m.PageY(5)};
  EXPECT_TRUE(onPage);
  EXPECT_EQ(lines[0]->points[0].y, m.PageY(4));
}

TEST_F(LineDiagramTest, LastLineIsDrawnAndPointsSitAtTheirValues) {
  // The last row has no line end and must still be read; its point is checked as points[0][2].
  LineDiagramModel &m = Load("DATA;0;1;2\r\nDATA;5;3;4\r\nDATA;9;2;1");
  ASSERT_EQ(m.DrawLineDiagram(0), 0);
  ASSERT_EQ(m.points[0].size(), 3u);
  EXPECT_EQ(m.points[0][2], (CurvePoint{m.PageX(9), m.PageY(2)}));
  EXPECT_EQ(m.points[1][1], (CurvePoint{m.PageX(5), m.PageY(4)}));
  EXPECT_EQ(Lines().size(), 2u);  // line 3 never present
  // The origin lies 150 page units in from the left edge of the print area and 150 up from its
  // bottom edge.
  EXPECT_EQ(m.X0(), PageGeometry.offsetX + 150);
  EXPECT_EQ(m.Y0(), PageGeometry.offsetY + PageGeometry.printHeight - 150);
}

TEST_F(LineDiagramTest, MissingValueLeavesAGap) {
  LineDiagramModel &m = Load("DATA;0;1;2\r\nDATA;1;2;3\r\nDATA;2;3\r\nDATA;3;4;5\r\nDATA;4;5;6");
  ASSERT_EQ(m.DrawLineDiagram(0), 0);
  EXPECT_TRUE(m.points[1][2].gap);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);  // line 1 whole, line 2 in two runs
  for (const DrawnRun *l : lines)
    for (const Point &p : l->points) EXPECT_GE(p.y, PageGeometry.offsetY);  // never scaled as -999999
}

TEST_F(LineDiagramTest, ResetSeriesDrawnWithTheirOwnCounts) {
  LineDiagramModel &m = Load("DATA;0;1\r\nDATA;1;2\r\nDATA;2;3\r\nRESET\r\nDATA;0;3\r\nDATA;2;1");
  ASSERT_EQ(m.DrawLineDiagram(0), 0);
  // RESET starts a second series: its y1 values go to points[1] and its X may start again at 0.
  // The counts of 3 and 2 must stay apart, or the shorter series would be drawn with points it
  // does not have.
  EXPECT_EQ(m.firstSeriesCount, 3u);
  ASSERT_EQ(m.points[1].size(), 2u);
  EXPECT_EQ(m.points[1][0], (CurvePoint{m.PageX(0), m.PageY(3)}));
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->points.size(), 3u);
  EXPECT_EQ(lines[1]->points.size(), 2u);
}

TEST_F(LineDiagramTest, PolygonAndIndentionCloseOnTheAxis) {
  LineDiagramModel &m = Load("FORMAT;1;P\r\nDATA;0;1\r\nDATA;5;3\r\nDATA;9;2");
  ASSERT_EQ(m.DrawLineDiagram(0), 0);
  auto polys = All<RecPolygon>();
  ASSERT_EQ(polys.size(), 1u);
  // Three values plus a foot point on the axis at each end, which closes the filled area along Y0.
  ASSERT_EQ(polys[0]->points.size(), 5u);
  EXPECT_EQ(polys[0]->points.front(), (Point{m.PageX(0), m.Y0()}));
  EXPECT_EQ(polys[0]->points.back(), (Point{m.PageX(9), m.Y0()}));
  // Indention: the line ends where it first reaches the axis for good.
  LineDiagram.indention = 1;
  // Load refills m_, so the polygon pointers collected above must not be used from here on.
  Load("DATA;0;1\r\nDATA;5;0\r\nDATA;9;0");
  ASSERT_EQ(m_.DrawLineDiagram(0), 0);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The line reaches 0 at X = 5 and stays there, so the point at 9 is left out.
  EXPECT_EQ(lines[0]->points.size(), 3u);  // (0,Y0) (0,1) (5,0)
}

TEST_F(LineDiagramTest, ScaleFileAndRaster) {
  const std::string scale = Write("S.PSC", ";comment\r\nJan\t1\r\nFeb\t2\textra\r\nbad\tqq\r\n\r\nMar\t3");
  std::vector<ScaleEntry> e;
  ASSERT_EQ(ReadNamedScale(scale, e), 0);
  // Of the six lines three count: the comment, the unreadable number and the empty line are
  // skipped without an error, and the text after Feb's second tab is ignored.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[1].name, "Feb");
  EXPECT_EQ(e[2].value, 3);
  EXPECT_NE(ReadNamedScale(dir_.Path("NONE.PSC"), e), 0);
  // One entry is drawn: its name in the box and its raster line up to the point.
  LineDiagram.legendBox = 1;
  LineDiagram.drawRaster = 1;
  LineDiagramModel &m = Load("DATA;1;2\r\nDATA;2;5\r\nDATA;3;1");
  m.rasterFile = Write("ONE.PSC", "Feb\t2\r\n");
  ASSERT_EQ(m.DrawLineDiagram(0), 0);
  const RecText *t = Text("Feb");
  ASSERT_NE(t, nullptr);
  // The name stands 5 page units to the right of its raster line.
  EXPECT_EQ(t->p.x, m.PageX(2) + 5);
  // The raster line at X = 2 ends at the point drawn there, whose Y is 5.
  EXPECT_EQ(m.scale[0].highest, m.PageY(5));
}

TEST_F(LineDiagramTest, MissingScaleFileDrawsWithoutIt) {
  LineDiagramModel &m = Load("DATA;1;2\r\nDATA;2;5");
  m.rasterFile = dir_.Path("NONE.PSC");
  // A scale that cannot be read does not stop the drawing, unlike a data file that cannot be
  // opened.
  EXPECT_EQ(m.DrawLineDiagram(0), 0);
  EXPECT_NE(m.lastPage, nullptr);
  EXPECT_TRUE(m.scale.empty());
}

TEST_F(LineDiagramTest, TooManyPointsIsAnError) {
  std::string body;
  for (int i = 0; i < 6000; ++i) body += "DATA;" + IntStr(i) + ";1\r\n";
  // 6000 rows now give about 12000 points. The test shows that this many are refused, not where
  // the limit lies.
  LineDiagram.rectangleMode = 1;  // two points a line
  LineDiagramModel &m = Load(body);
  EXPECT_EQ(m.DrawLineDiagram(0), kLdTooManyPoints);
  const std::string full = Write("BIG.PSC", [] {
    std::string s;
    // One entry for each line, 10242 in all, more than a scale can hold.
    for (int i = 0; i < 10242; ++i) s += "n\t" + IntStr(i) + "\r\n";
    return s;
  }());
  std::vector<ScaleEntry> e;
  EXPECT_EQ(ReadNamedScale(full, e), kLdScaleFull);
}

TEST_F(LineDiagramTest, LegendAndLabels) {
  LineDiagram.lineLabel = 1;
  LineDiagramModel &m = Load("LABEL     1;Erste\r\nLABEL     2;Zweite\r\nDATA;0;1,5;2\r\nDATA;1;0;3");
  ASSERT_EQ(m.DrawLineDiagram(0), 0);
  EXPECT_NE(Text("Erste"), nullptr);
  EXPECT_NE(Text("Zweite"), nullptr);
  // Read with a decimal comma, written with a point.
  EXPECT_NE(Text("1.5"), nullptr);
  // Text searches the whole page, so an axis label reading exactly "0" would fail this check as
  // well.
  EXPECT_EQ(Text("0"), nullptr);  // zero values carry no label
}

TEST_F(LineDiagramTest, ErrorsStopTheDrawing) {
  struct Case {
    const char *body;
    int32_t error;
  };
  // A null body stands for a data file that does not exist: Load still writes its file, and the
  // model is then pointed at a name that is not there.
  for (const Case &c : {Case{"DATA;1\r\nDATA;2;3", kLdXY1Missing}, Case{"", kLdNoData}, Case{nullptr, 2070203}}) {
    ClearErrorStack();
    LineDiagramModel &m = Load(c.body ? c.body : "");
    if (!c.body) m.sourceFile = dir_.Path("NONE.MVQ");
    EXPECT_EQ(m.DrawLineDiagram(0), c.error);
    // No page is left behind, so All, and Text with it, must not be called after such an error.
    EXPECT_EQ(m.lastPage, nullptr);
    bool passedOn = false;  // the failed scan is passed on
    // Walks the stack up to its first empty slot, because the pass-on entry need not be in slot 1.
    for (int s = 1; s <= kErrorStackSlots && ErrorSlot(s).id != 0; ++s)
      passedOn |= ErrorSlot(s).passedOnId == kLdScanFailed;
    EXPECT_TRUE(passedOn);
  }
}

TEST_F(LineDiagramTest, WritesTheFileFormat) {
  // Format 0 writes an EMF, 1 and 4 a WMF. The target name ends in .WMF each time, so for 0 the
  // extension is changed and writtenFile tells the name really used.
  for (int f : {0, 1, 4}) {
    PageSettings.fileFormat = f;
    ChartFiles.targetFile = dir_.Path("OUT" + IntStr(f) + ".WMF");
    LineDiagramModel &m = Load("DATA;0;1\r\nDATA;1;2");
    ASSERT_EQ(m.DrawLineDiagram(1), 0);
    EXPECT_TRUE(std::filesystem::exists(m.writtenFile));
    EXPECT_EQ(m.writtenFile.substr(m.writtenFile.size() - 3), f == 0 ? "EMF" : "WMF");
  }
  PageSettings.fileFormat = 2;
  // Format 2 has no picture file here and is refused with its own error.
  EXPECT_EQ(Load("DATA;0;1\r\nDATA;1;2").DrawLineDiagram(1), kLdNoPicture);
  PageSettings.fileFormat = 1;
  ChartFiles.targetFile = dir_.Path("no/such/folder/X.WMF");
  // The folder is not created on the way; the failed write comes back as an error.
  EXPECT_EQ(Load("DATA;0;1\r\nDATA;1;2").DrawLineDiagram(1), kLdWritePage);
}

TEST_F(LineDiagramTest, ConfigurationFile) {
  ChartParams &p = LineDiagramParams();
  const std::string cfg = Write("L.CFG", "[ID]\r\nUnit-ID=78\r\n[Block 2]\r\nFileFormat=4\r\n[Block 4]\r\nLine2Color=65280\r\n");
  std::string name = cfg;
  ASSERT_TRUE(p.ReadCFGFile(name));
  // The 4 from the file is turned into 1 on reading.
  EXPECT_EQ(PageSettings.fileFormat, 1);
  EXPECT_EQ(LineDiagram.line2Color, 65280);
  // Defaults of a fresh window.
  LineDiagramInitialValues();
  EXPECT_EQ(LineDiagram.line2Color, kLine2ColourStart);
  EXPECT_EQ(LineDiagram.line3Color, kLine3ColourStart);
  EXPECT_EQ(PageSettings.leftInnerMargin, 15);
  EXPECT_EQ(PageSettings.frameThickness, 3);
  EXPECT_FALSE(PageSettings.showComments);
}

// The line diagram draws its comment box wherever the setting asks for it: on the screen
// and in written files, with or without margins.
TEST_F(LineDiagramTest, CommentBoxFollowsTheSettingInWrittenFiles) {
  // The helper calls this once for each file it wants, and the number gives each its own name, so
  // none overwrites another. The check inside is EXPECT because ASSERT needs a function that
  // returns nothing.
  commentbox::ExpectBoxAsSetInWrittenFiles([this](int n) {
    ChartFiles.targetFile = dir_.Path("C" + IntStr(n) + ".WMF");
    LineDiagramModel &m = Load("#COMMENT Fundort Kalkberg\r\nDATA;0;1\r\nDATA;1;2\r\n");
    EXPECT_EQ(m.DrawLineDiagram(1), 0);
    return m.writtenFile;
  });
}

}  // namespace
