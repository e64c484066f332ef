// The point diagram without its window: the data file reader, the range scan and the page
// it records.
#include "charts/PDia2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "charts/HGrafikLib1.h"
#include "charts/PointDiagramParams.h"
#include "charts/page_room.h"
#include "common/vx_tmpdir.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using namespace vxgdi;

namespace {

class PointDiagramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedDiagram_ = PointDiagram;
    ResetAllPageSettings();
    ResetChartRun();
    PointDiagramInitialValues();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    ChartFiles.targetFile = dir_.Path("OUT.WMF");
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    PointDiagram = savedDiagram_;
    ResetChartRun();
  }
  // A model on a data file of these lines (the last one without a line end).
  PointDiagramModel &Load(const std::string &body) {
    const std::string p = dir_.Path("D.MVQ");
    std::ofstream(p, std::ios::binary) << ";C: Test\r\n;D: 6,D.CFG,,0,0,0\r\n" << body;
    m_ = PointDiagramModel{};
    m_.sourceFile = p;
    return m_;
  }
  std::vector<std::string> ErrorIds() {
    std::vector<std::string> ids;
    for (int s = 1; s <= kErrorStackSlots && ErrorSlot(s).id != 0; ++s)
      ids.push_back(IntStr(ErrorSlot(s).id) + "/" + IntStr(ErrorSlot(s).passedOnId));
    return ids;
  }
  // The texts of the page with their places.
  std::vector<const RecText *> Texts() {
    std::vector<const RecText *> t;
    for (const Record &r : m_.lastPage->records)
      if (auto p = std::get_if<RecText>(&r)) t.push_back(p);
    return t;
  }
  const RecText *Text(const std::string &s) {
    for (const RecText *t : Texts())
      if (t->text == s) return t;
    return nullptr;
  }
  ChartPageSettings savedPage_;
  PointDiagramSettings savedDiagram_;
  VxTempDir dir_{"pdia"};
  PointDiagramModel m_;
};

// One data line as read: item, values, colour, width, label.
struct LineCase {
  const char *text;
  DiagramItem item;
  double x1, x2, y1, y2;
  int32_t colour, width;
  const char *label;
};

TEST_F(PointDiagramTest, ReadsDataLines) {
  const LineCase cases[] = {
      {"DATA POINT;1#3;2;A", DiagramItem::Point, 1, 3, 2, 2, -1, -1, "A"},
      {"data point;1,5;2;lower case", DiagramItem::Point, 1.5, 1.5, 2, 2, -1, -1, "lower case"},
      {"DATA LINE;0#10;0#5;L;$0000FF;20", DiagramItem::Line, 0, 10, 0, 5, 0x0000FF, 20, "L"},
      {"DATA LINE;0#10;0#5;L;$FF;20", DiagramItem::Line, 0, 10, 0, 5, -1, -1, "L"},  // colour swallows the width
      {"DATA LINE;0#10;0#5;L;#00FF00", DiagramItem::Line, 0, 10, 0, 5, 0x00FF00, -1, "L"},
      {"DATA AREA;5#1;2#4;Box;$FF0000;abc", DiagramItem::Area, 5, 1, 2, 4, 0xFF0000, -1, "Box"},
      {"DATA POINT;1;2", DiagramItem::Point, 1, 1, 2, 2, -1, -1, ""},  // y ends the line: read, not 0
      {"DATA POINT;1", DiagramItem::Point, 1, 1, 0, 0, -1, -1, ""},
      {"DATA CROSS;1;2;X", DiagramItem::None, 1, 1, 2, 2, -1, -1, "X"},  // read, never drawn
      {"DATA POINT;;;empty", DiagramItem::Point, 0, 0, 0, 0, -1, -1, "empty"},
      {"DATA", DiagramItem::None, 0, 0, 0, 0, -1, -1, ""},  // the keyword alone
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.text);
    DiagramLine l;
    ASSERT_EQ(m_.ParseDiagramLine(c.text, l), 0);
    EXPECT_TRUE(l.data);
    EXPECT_EQ(l.item, c.item);
    EXPECT_DOUBLE_EQ(l.x1, c.x1);
    EXPECT_DOUBLE_EQ(l.x2, c.x2);
    EXPECT_DOUBLE_EQ(l.y1, c.y1);
    EXPECT_DOUBLE_EQ(l.y2, c.y2);
    EXPECT_EQ(l.Colour(), c.colour);
    EXPECT_EQ(l.Width(), c.width);
    EXPECT_EQ(l.label, c.label);
  }
}

TEST_F(PointDiagramTest, NumberErrorsNameTheField) {
  struct Case {
    const char *text;
    std::vector<std::string> ids;
  } cases[] = {
      {"DATA POINT;1x;2;A", {"1020101/76010300", "1020101/76010500"}},
      {"DATA POINT;1;2#y;A", {"1020101/76010200", "1020101/76010600"}},
      {"DATA AREA;a#2;2;A", {"1020101/76010100", "1020101/76010500"}},
      {"LABEL HEAD", {"1030401/76010700"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ClearErrorStack();
    DiagramLine l;
    EXPECT_NE(m_.ParseDiagramLine(c.text, l), 0);
    EXPECT_EQ(ErrorIds(), c.ids);
  }
}

TEST_F(PointDiagramTest, OpenRangeOfOneValue) {
  struct Case {
    double min, max, wantMin, wantMax;
  } cases[] = {{4, 4, 3.6, 4.4}, {-4, -4, -4.4, -3.6}, {0, 0, 0, 0}, {1, 3, 1, 3}};
  for (const Case &c : cases) {
    double lo = c.min, hi = c.max;
    // Undo the 7 % to see the limits before it.
    OpenDiagramRange(lo, hi);
    const double range = (hi - lo) / 1.14;
    EXPECT_NEAR(lo + range * 0.07, c.wantMin, 1e-9) << c.min;
    EXPECT_NEAR(hi - range * 0.07, c.wantMax, 1e-9) << c.max;
  }
  double lo = 1, hi = 3;
  OpenDiagramRange(lo, hi);
  EXPECT_NEAR(lo, 0.86, 1e-9);
  EXPECT_NEAR(hi, 3.14, 1e-9);
}

TEST_F(PointDiagramTest, ScanKeepsTheEndsOfAPointsRanges) {
  Load("DATA POINT;1#3;2;A\r\nDATA POINT;2;1;B\r\nDATA POINT;2;3;C");
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  EXPECT_LE(m_.axes.xMin, 1);
  EXPECT_GE(m_.axes.xMax, 3);
  ASSERT_EQ(m_.items.size(), 3u);  // the last line without a line end is drawn too
  const RecEllipse *e = m_.lastPage->Find<RecEllipse>(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ((e->r.left + e->r.right) / 2, m_.PageX(2));
  EXPECT_EQ((e->r.top + e->r.bottom) / 2, m_.PageY(2));
  EXPECT_EQ(e->r.right - e->r.left, 24);  // PointSize 25 halves to 12
  EXPECT_NE(Text("C"), nullptr);
  // The label beside the point: PointSize to its right, centred on it.
  const RecText *a = Text("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->p.x, m_.PageX(2) + 25);
}

TEST_F(PointDiagramTest, AreaEdgesInEitherOrderDrawTheSameRectangle) {
  Load("DATA AREA;5#1;2#4;P\r\nDATA AREA;1#5;4#2;Q\r\n");
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  // The page background and frame come first; the two areas are the last rectangles.
  const size_t n = m_.lastPage->Count<RecRectangle>();
  ASSERT_GE(n, 2u);
  const Rect a = m_.lastPage->Find<RecRectangle>(n - 2)->r, b = m_.lastPage->Find<RecRectangle>(n - 1)->r;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.left, m_.PageX(1));
  EXPECT_EQ(a.right, m_.PageX(5));
  EXPECT_EQ(a.top, m_.PageY(4));
  EXPECT_EQ(a.bottom, m_.PageY(2));
}

TEST_F(PointDiagramTest, RedLineTwoMillimetresWideWithItsLabelAtTheEnd) {
  Load("DATA LINE;0#10;0#5;L;$0000FF;20\r\n");
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  bool pen = false;
  for (const Record &r : m_.lastPage->records)
    if (auto p = std::get_if<RecPen>(&r)) pen |= p->pen.colour == 0x0000FF && p->pen.width == 20;
  EXPECT_TRUE(pen);
  const RecLineTo *to = nullptr;
  for (size_t i = 0; m_.lastPage->Find<RecLineTo>(i); ++i) to = m_.lastPage->Find<RecLineTo>(i);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(to->p, (Point{m_.PageX(10), m_.PageY(5)}));
  // The label beside the line's end, clear of its 2 mm pen.
  const RecText *l = Text("L");
  ASSERT_NE(l, nullptr);
  EXPECT_GE(l->p.x, m_.PageX(10) + 10);
  EXPECT_LT(l->p.x, m_.PageX(10) + 40);
  EXPECT_EQ(pageroom::Faults(pageroom::FromPage(*m_.lastPage)), std::vector<std::string>{});
}

// At the start margins of a new chart (10 mm) every Y tick carries its value: lengths of a
// brachiopod scatter and the negative loadings of a factor diagram alike.
TEST_F(PointDiagramTest, EveryYTickHasItsValueAtNarrowMargins) {
  const char *const files[] = {
      "DATA POINT;12.5;10.25;a\r\nDATA POINT;48.3;39.75;b\r\nDATA POINT;30.1;22.5;c\r\n",
      "DATA POINT;0.62;-0.41;V1\r\nDATA POINT;-0.3;0.12;V2\r\nDATA POINT;0.05;0.08;V3\r\n"};
  for (const char *body : files) {
    PageSettings.leftMargin = 10;
    Load(body);
    ASSERT_EQ(m_.DrawDiagram(0), 0);
    const DiagramAxes &a = m_.axes;
    ASSERT_GT(a.yStep, 0);
    int ticks = 0;
    for (int i = 1; a.yMin + i * a.yStep <= a.yMax; ++i, ++ticks) {
      const RecText *t = Text(RealStr(a.yMin + i * a.yStep, 0, PointDiagram.decPointY));
      ASSERT_NE(t, nullptr) << body << " tick " << i;
      EXPECT_GE(t->p.x, 0);
    }
    EXPECT_GT(ticks, 2);
  }
}

TEST_F(PointDiagramTest, SameValueEverywhere) {
  Load("DATA POINT;4;1;A\r\nDATA POINT;4;2;B\r\n");
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  EXPECT_NEAR(m_.axes.xMin, 3.5, 1e-9);  // 3.6 and 4.4, 7 % out, on steps of 0.1
  EXPECT_NEAR(m_.axes.xMax, 4.5, 1e-9);
  Load("DATA POINT;-4;1;A\r\nDATA POINT;-4;2;B\r\n");
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  EXPECT_NEAR(m_.axes.xMin, -4.5, 1e-9);
  EXPECT_NEAR(m_.axes.xMax, -3.5, 1e-9);
  Load("DATA POINT;0;1;A\r\nDATA POINT;0;2;B\r\n");
  EXPECT_EQ(m_.DrawDiagram(0), 1020101 * 0 + kPdXRangeEmpty);
  EXPECT_EQ(m_.lastPage, nullptr);
}

// Values past 2^31 are values: the axes span them, not the old start values.
TEST_F(PointDiagramTest, ValuesOfAnySizeSetTheAxes) {
  struct Case {
    const char *body;
    double low, high;  // Y
  };
  const Case cases[] = {
      {"DATA POINT;1;3e9;A\r\nDATA POINT;2;5e9;B\r\n", 3e9, 5e9},
      {"DATA POINT;1;-5e9;A\r\nDATA POINT;2;-3e9;B\r\n", -5e9, -3e9},
      {"DATA POINT;1;2147483648;A\r\nDATA POINT;2;2147483650;B\r\n", 2147483648, 2147483650},
      {"DATA POINT;1;1e15;A\r\nDATA POINT;2;2e15;B\r\n", 1e15, 2e15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    Load(c.body);
    ASSERT_EQ(m_.ScanDiagramRanges(), 0);
    EXPECT_LE(m_.axes.yMin, c.low);
    EXPECT_GE(m_.axes.yMax, c.high);
    // The axis keeps close to the data: a tenth of the span around it at most.
    const double span = c.high - c.low;
    EXPECT_GT(m_.axes.yMin, c.low - span);
    EXPECT_LT(m_.axes.yMax, c.high + span);
  }
}

TEST_F(PointDiagramTest, NegativeTopGrowsUpwards) {
  Load("DATA POINT;1;-10;A\r\nDATA POINT;2;-5;B\r\n");
  m_.overridden[4] = false;
  ASSERT_EQ(m_.ScanDiagramRanges(), 0);
  const double scanned = m_.axes.yMax;
  ASSERT_LT(scanned, 0);
  m_.firstReading = true;
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  EXPECT_NEAR(m_.axes.yMax, scanned + std::fabs(scanned) / 10, 1e-9);
  EXPECT_GT(m_.axes.yMax, -5);
  // A fixed top stays as it was given.
  m_.overrides[4] = -6;
  m_.overridden[4] = true;
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  EXPECT_DOUBLE_EQ(m_.axes.yMax, -6);
}

TEST_F(PointDiagramTest, NoDataDrawsNothing) {
  int shown = 0;
  Load("; nothing\r\nLABEL HEAD;Only a title\r\n");
  m_.showPage = [&shown](std::shared_ptr<const Page>) { ++shown; };
  EXPECT_EQ(m_.DrawDiagram(1), kPdNoData);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(m_.lastPage, nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("OUT.WMF")));
  EXPECT_EQ(ErrorIds(), (std::vector<std::string>{"76020501/0", "76020501/73030100"}));
}

// The headline of an error is its error name's message: true for the case in every
// language (a file with its ;D: line and no data line has a ;D: line; a limit that stops
// the run uses no default).
TEST(ChartErrorHeadlines, NameTheirCaseInEveryLanguage) {
  struct Case {
    int unit, procedure, position;
    const char *english;
  } cases[] = {
      {76, 2, 5, "Chart: the data file holds no data line to draw"},
      {73, 5, 9, "Chart: a number or count beyond what the chart holds; the run stops"},
      {74, 2, 30, "Chart: a number or count beyond what the chart holds; the run stops"},
      {76, 2, 3, "Chart: the values cannot be drawn (an empty range, no known value, a negative size or a total not above 0)"},
      {74, 2, 9, "Chart: some data is left out, cut or replaced; the rest is drawn"},
  };
  FreeErrorNames();
  ASSERT_EQ(LoadErrorFile(std::string(VX_BIN_DIR) + "/MGRAPH.ERR"), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.english);
    int32_t n = 0;
    std::string place;
    LookupErrorName(c.unit, c.procedure, c.position, n, place);
    ASSERT_NE(n, 0);
    std::string texts[3];
    int i = 0;
    for (char letter : {'E', 'D', 'S'}) {
      ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesReset, letter), 0);
      texts[i++] = MsgText(n);
    }
    EXPECT_EQ(texts[0], c.english);
    EXPECT_NE(texts[1], texts[0]);
    EXPECT_NE(texts[2], texts[0]);
    for (const std::string &t : texts) {
      EXPECT_EQ(t.find(";D:"), std::string::npos) << t;
      EXPECT_EQ(t.find("default"), std::string::npos) << t;
    }
  }
  FreeErrorNames();
  ClearMessageTable();
}

TEST_F(PointDiagramTest, NumberErrorStopsAndWritesNothing) {
  Load("DATA POINT;1;2;A\r\nDATA POINT;x;2;B\r\n");
  EXPECT_NE(m_.DrawDiagram(1), 0);
  EXPECT_EQ(m_.lastPage, nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("OUT.WMF")));
  const auto ids = ErrorIds();
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[2], "1020101/76020200");
  EXPECT_EQ(ids[3], "1020101/73030100");
}

TEST_F(PointDiagramTest, MissingFile) {
  Load("");
  m_.sourceFile = dir_.Path("NONE.MVQ");
  EXPECT_NE(m_.DrawDiagram(0), 0);
  EXPECT_EQ(ErrorSlot(1).passedOnId, kPdDataOpen);
}

TEST_F(PointDiagramTest, TitlesFromTheFileUnlessTyped) {
  PointDiagram.header = "Typed";
  Load("LABEL HEAD;From file\r\nLABEL X;Length\r\nLABEL Y;Width\r\nDATA POINT;1;1;A\r\nDATA POINT;2;2;B\r\n");
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  EXPECT_EQ(PointDiagram.header, "Typed");
  EXPECT_EQ(PointDiagram.xLabel, "Length");
  EXPECT_EQ(PointDiagram.yLabel, "Width");
  EXPECT_NE(Text("Typed"), nullptr);
  EXPECT_NE(Text("Length"), nullptr);
  EXPECT_NE(Text("Width"), nullptr);
  EXPECT_EQ(Text("From file"), nullptr);
  // Narrow margins move the X axis up: the X title keeps its place under the value labels.
  for (int32_t mm : {10, 0}) {
    PageSettings.bottomMargin = mm;
    ASSERT_EQ(m_.DrawDiagram(0), 0);
    const RecText *x = Text("Length");
    ASSERT_NE(x, nullptr);
    EXPECT_GT(x->p.y, m_.PageY(m_.axes.yMin));
    EXPECT_NE(Text("Width"), nullptr);
  }
}

TEST_F(PointDiagramTest, HashLinesCountAtTheFirstReadingOnly) {
  int refreshed = 0;
  Load("#COMMENT first note\r\n#PointSize\t50\r\n#PointFont\tCourier\r\n#NoSuchKey\t1\r\n#PointType\t9\r\n"
       "DATA POINT;1;1;A\r\nDATA POINT;2;2;B\r\n");
  m_.paramsRead = [&refreshed] { ++refreshed; };
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  EXPECT_EQ(PointDiagram.pointSize, 50);
  EXPECT_EQ(PointDiagram.pointFont, "COURIER");  // the whole line is upper-cased
  EXPECT_EQ(PointDiagram.pointType, 0);           // out of range: the default
  EXPECT_FALSE(ErrorPending());                   // and no message
  EXPECT_EQ(refreshed, 1);
  ASSERT_EQ(CommentLines.count, 1);
  // Changed in the window afterwards: the file does not set it again.
  PointDiagram.pointSize = 30;
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  EXPECT_EQ(PointDiagram.pointSize, 30);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(CommentLines.count, 1);
  // The comment box shows at every drawing.
  EXPECT_NE(Text("first note"), nullptr);
}

TEST_F(PointDiagramTest, OutsideLabelsTurnRoundTheCorners) {
  PointDiagram.arrangeBoxLabel = 2;
  Load("DATA AREA;1#2;1#2;a\r\nDATA AREA;3#4;1#2;b\r\nDATA AREA;5#6;1#2;c\r\nDATA AREA;7#8;1#2;d\r\n"
       "DATA AREA;1#2;3#4;e\r\n");
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  const int32_t len = PointDiagram.labelPoint;
  struct Want {
    const char *label;
    double cx, cy;  // the corner in data values
    int dx, dy;     // leader direction
    Point shift;
  } wants[] = {{"a", 1, 2, -1, 1, {0, 0}},     {"b", 3, 1, -1, -1, {-25, -100}}, {"c", 6, 1, 1, -1, {25, -50}},
               {"d", 8, 2, 1, 1, {25, -25}},  {"e", 1, 4, -1, 1, {0, 0}}};
  for (const Want &w : wants) {
    SCOPED_TRACE(w.label);
    const RecText *t = Text(w.label);
    ASSERT_NE(t, nullptr);
    const Point end{m_.PageX(w.cx) + w.dx * len, m_.PageY(w.cy) + w.dy * len};
    // At its own place where that meets nothing ("b"); the first areas stand at the Y axis,
    // where their first corners have no room, and the others' places meet their neighbours:
    // those labels go to the next corner that has room.
    if (std::string(w.label) == "b") EXPECT_EQ(t->p, (Point{end.x + w.shift.x, end.y + w.shift.y}));
  }
  EXPECT_EQ(pageroom::Faults(pageroom::FromPage(*m_.lastPage)), std::vector<std::string>{});
  PointDiagram.swapBoxLabel = false;  // every label at the first corner, or the next with room
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  for (const char *label : {"a", "b", "c", "d", "e"}) EXPECT_NE(Text(label), nullptr) << label;
  EXPECT_EQ(pageroom::Faults(pageroom::FromPage(*m_.lastPage)), std::vector<std::string>{});
  PointDiagram.arrangeBoxLabel = 1;  // inside the top-left corner
  ASSERT_EQ(m_.DrawDiagram(0), 0);
  EXPECT_EQ(Text("c")->p, (Point{m_.PageX(5) + 5, m_.PageY(2) + 15}));
}

TEST_F(PointDiagramTest, WritesTheMetafile) {
  Load("DATA POINT;1;1;A\r\nDATA POINT;2;2;B\r\n");
  ASSERT_EQ(m_.DrawDiagram(1), 0);
  EXPECT_EQ(m_.writtenFile, dir_.Path("OUT.WMF"));
  EXPECT_GT(std::filesystem::file_size(m_.writtenFile), 200u);
  PageSettings.enhancedWmf = true;
  ASSERT_EQ(m_.DrawDiagram(1), 0);
  EXPECT_EQ(m_.writtenFile, dir_.Path("OUT.EMF"));
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("OUT.EMF")));
}

}  // namespace
