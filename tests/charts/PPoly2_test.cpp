// The polygon chart without its window: scale and data readers, the count table, totals,
// bands and polygons as vertex lists, the colour slots in the configuration file and the
// page it records.
#include "charts/PPoly2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "charts/ChartIni.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "charts/comment_box_test_util.h"
#include "charts/PolygonParams.h"
#include "common/vx_tmpdir.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using namespace vxgdi;

namespace {

// Scale points: 0 (value 0), A -10, B -20, C -30, then -10000.
const char *const kScale = "; time scale\r\nA\t-10\r\nB\t-20\r\nC\t-30\r\n";

class PolygonChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedPolygon_ = Polygon;
    ResetAllPageSettings();
    ResetChartRun();
    PolygonInitialValues();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    ChartFiles.targetFile = dir_.Path("OUT.WMF");
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    Polygon = savedPolygon_;
    PolygonColours.fill(kPolygonUnsetColour);
    ResetChartRun();
  }
  std::string Write(const std::string &name, const std::string &body) {
    const std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary) << body;
    return p;
  }
  PolygonChartModel &Load(int kind, const std::string &data, const std::string &scale = kScale) {
    m_ = PolygonChartModel{};
    m_.kind = kind;
    m_.scaleFile = Write("T.PSC", scale);
    m_.dataFile = Write("T.MVQ", ";C: Test\r\n;D: " + IntStr(kind) + ",T.CFG,T.PSC,0,0,0\r\n" + data);
    return m_;
  }
  bool Pushed(int32_t id) {
    for (int i = 1; i <= 32; ++i)
      if (ErrorSlot(i).id == id) return true;
    return false;
  }
  template <class R>
  std::vector<const R *> All() {
    std::vector<const R *> v;
    for (const Record &r : m_.lastPage->records)
      if (auto p = std::get_if<R>(&r)) v.push_back(p);
    return v;
  }
  const RecText *Text(const std::string &s) {
    for (const RecText *t : All<RecText>())
      if (t->text == s) return t;
    return nullptr;
  }
  ChartPageSettings savedPage_;
  PolygonSettings savedPolygon_;
  VxTempDir dir_{"ppoly"};
  PolygonChartModel m_;
};

// Counts[band][point] and the totals of small time files, computed by hand.
struct CountCase {
  const char *name;
  const char *data;
  std::map<std::pair<int, int>, int> counts;  // (band, point) -> count; all others 0
  std::array<int, 5> totals;                   // points 0..4
  double xMin, xMax, yMax;
};

const CountCase kCountCases[] = {
    // From -25 lies in (-30, -20]: band 3, present at -10 and -20.
    {"inside", "DATA -25;-5\r\n", {{{3, 1}, 1}, {{3, 2}, 1}}, {0, 1, 1, 0, 0}, -20, -10, 1},
    // From equal to a scale value: that point's band, and counted at the point.
    {"on a point", "DATA -20;-20\r\n", {{{2, 2}, 1}}, {0, 0, 1, 0, 0}, -20, -20, 1},
    // Above 0 and below the last value: band 0, which only point 0 totals.
    {"above the scale", "DATA 5;10\r\n", {}, {0, 0, 0, 0, 0}, 2147483647, -2147483647, 0},
    {"below the scale", "DATA -40;-25\r\n", {{{0, 3}, 1}}, {0, 0, 0, 0, 0}, 2147483647, -2147483647, 0},
    // From > To: counted nowhere, still data.
    {"reversed", "DATA -5;-25\r\n", {}, {0, 0, 0, 0, 0}, 2147483647, -2147483647, 0},
    {"mixed",
     "DATA -25;-5\r\nDATA -15;0\r\nDATA -20;-20\r\nDATA -12,5;-10\r\n",
     {{{3, 1}, 1}, {{3, 2}, 1}, {{2, 0}, 1}, {{2, 1}, 2}, {{2, 2}, 1}},
     {1, 3, 2, 0, 0}, -20, 0, 3},
    // The closing point -10000 is counted too (it needs its own column).
    {"to the end", "DATA -20000;0\r\n", {{{0, 0}, 1}, {{0, 1}, 1}, {{0, 2}, 1}, {{0, 3}, 1}, {{0, 4}, 1}},
     {1, 0, 0, 0, 0}, 0, 0, 1},
};

TEST_F(PolygonChartTest, CountTableOfTimeData) {
  for (const CountCase &c : kCountCases) {
    SCOPED_TRACE(c.name);
    ClearErrorStack();
    PolygonChartModel &m = Load(2, c.data);
    ASSERT_EQ(m.ReadChartData(), 0);
    EXPECT_FALSE(m.stale);
    ASSERT_EQ(m.scaleCount, 3);
    EXPECT_EQ(m.points[4].value, kPgLastValue);
    for (int r = 0; r < kPgRows; ++r)
      for (int t = 0; t < kPgPoints; ++t) {
        auto it = c.counts.find({r, t});
        EXPECT_EQ(m.counts[r][t], it == c.counts.end() ? 0 : it->second) << "band " << r << " point " << t;
      }
    for (int t = 0; t < 5; ++t) EXPECT_EQ(m.points[t].total, c.totals[t]) << "point " << t;
    EXPECT_EQ(m.xMin, c.xMin);
    EXPECT_EQ(m.xMax, c.xMax);
    EXPECT_EQ(m.yMax, c.yMax);
  }
}

TEST_F(PolygonChartTest, ScaleNamesValuesAndColours) {
  Polygon.autoColor = false;
  PolygonColours[1] = 0;  // 0 counts as unset for the scale
  PolygonColours[2] = 0x123456;
  Load(2, "DATA -25;0\r\n",
       "A\t-10\tFF\r\nB\t-20,5\t#00FF00 green\r\nC\t-30\t0000FF\r\n;note\r\n\r\n-40\r\n"
       "Averyveryverylongnamepast20\t-50\t-1\r\n");
  ASSERT_EQ(m_.ReadChartData(), 0);
  ASSERT_EQ(m_.scaleCount, 5);
  EXPECT_EQ(m_.points[2].value, -20.5);
  EXPECT_EQ(m_.points[4].name, "");
  EXPECT_EQ(m_.points[4].value, -40);
  EXPECT_EQ(m_.points[5].name, "Averyveryverylongnam");
  EXPECT_EQ(PolygonColours[0], 0xFF);       // red in the lowest byte
  EXPECT_EQ(PolygonColours[1], 0x00FF00);   // a zero slot takes it
  EXPECT_EQ(PolygonColours[2], 0x123456);   // a set slot keeps its colour
  EXPECT_EQ(PolygonColours[4], kPolygonUnsetColour);  // -1 is no colour
  // Kind 2: one list entry per scale line, with the slot's colour.
  ASSERT_EQ(m_.colourList.size(), 5u);
  EXPECT_EQ(m_.colourList[0], "A (#FF)");
  EXPECT_EQ(m_.colourList[3], "");
  EXPECT_EQ(WithColourSuffix("B (#FF00)", 0xABCDEF), "B (#ABCDEF)");
}

TEST_F(PolygonChartTest, ScaleOfTwoHundredFiftyLinesFits) {
  std::string scale;
  for (int i = 1; i <= 260; ++i) scale += "P" + IntStr(i) + "\t-" + IntStr(i * 10) + "\r\n";
  Load(2, "DATA -2500;0\r\nDATA -20000;0\r\n", scale);
  ASSERT_EQ(m_.ReadChartData(), 0);
  EXPECT_EQ(m_.scaleCount, 250);  // later lines ignored
  EXPECT_EQ(m_.points[250].value, -2500);
  EXPECT_EQ(m_.points[251].value, kPgLastValue);
  EXPECT_EQ(m_.counts[250][250], 1);
  EXPECT_EQ(m_.counts[0][251], 1);  // the closing point has its column
  EXPECT_EQ(m_.DrawPolygonChart(false), 0);
  EXPECT_EQ(m_.shapes.size(), 251u);
}

TEST_F(PolygonChartTest, ReadingErrors) {
  struct Case {
    const char *data;
    int32_t id;
  } cases[] = {
      {"DATA x;-10\r\n", kPgFirstNumber},
      {"DATA -10;y\r\n", kPgSecondNumber},
      {"POINT 0;-1\r\nPOINT -10;z\r\n", kPgSecondNumber},
      {"POINT -10;5\r\n", kPgPointOutsidePolygon},
      {"; nothing\r\nX -10\r\n", kPgNoData},
      {"POINT 0;-1\r\nPOINT -30;4\r\n", kPgNoData},  // the last scale point never matches
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.data);
    ClearErrorStack();
    Load(20, c.data);
    EXPECT_EQ(m_.ReadChartData(), c.id);
    EXPECT_TRUE(m_.stale);
    EXPECT_EQ(m_.DrawPolygonChart(false), kPgReadFailed);
    EXPECT_TRUE(Pushed(c.id));
    EXPECT_EQ(m_.lastPage, nullptr);  // nothing drawn
  }
  std::string many;
  for (int i = 0; i < 252; ++i) many += "POINT 0;-1\r\nPOINT -10;1\r\n";
  Load(20, many);
  EXPECT_EQ(m_.ReadChartData(), kPgTooManyPolygons);
  std::string most;
  for (int i = 0; i < 251; ++i) most += "POINT 0;-1\r\nPOINT -10;" + IntStr(i + 1) + "\r\n";
  Load(20, most);
  EXPECT_EQ(m_.ReadChartData(), 0);
  EXPECT_EQ(m_.polygonIndex, 250);
  EXPECT_EQ(m_.counts[250][1], 251);
}

TEST_F(PolygonChartTest, MissingFilesGoToTheErrorStack) {
  Load(2, "DATA -25;0\r\n");
  m_.scaleFile = dir_.Path("NONE.PSC");
  EXPECT_EQ(m_.DrawPolygonChart(false), kPgReadFailed);
  EXPECT_TRUE(Pushed(kPgScaleOpen));
  ClearErrorStack();
  Load(2, "DATA -25;0\r\n");
  m_.dataFile = dir_.Path("NONE.MVQ");
  EXPECT_EQ(m_.ReadChartData(), kPgDataOpen);
  EXPECT_TRUE(Pushed(kPgDataOpen));
  // Without a scale nothing is read: an empty chart with empty ranges.
  ClearErrorStack();
  m_ = PolygonChartModel{};
  m_.dataFile = dir_.Path("NONE.MVQ");
  EXPECT_NE(m_.DrawPolygonChart(false), 0);
  EXPECT_TRUE(Pushed(kPgXRangeEmpty));
  EXPECT_TRUE(Pushed(kPgYRangeEmpty));
  EXPECT_NE(m_.lastPage, nullptr);
  EXPECT_TRUE(m_.stale);
}

TEST_F(PolygonChartTest, HashLinesOnlyAtTheFirstReading) {
  Load(2, "#Header\tmy title\r\n#TextPt\t12\r\n#Nonsense\t5\r\n#TextPt\tbad\r\nDATA -25;0\r\n");
  bool told = false;
  m_.paramsRead = [&] { told = true; };
  ASSERT_EQ(m_.ReadChartData(), 0);
  EXPECT_EQ(Polygon.header, "MY TITLE");  // values arrive upper-cased
  EXPECT_EQ(Polygon.textPt, 12);          // the wrong value after it is dropped
  EXPECT_TRUE(told);
  EXPECT_FALSE(m_.firstReading);
  EXPECT_EQ(ErrorCursor(), 0);
  Polygon.header = "kept";
  m_.stale = true;
  ASSERT_EQ(m_.ReadChartData(), 0);
  EXPECT_EQ(Polygon.header, "kept");
}

TEST_F(PolygonChartTest, MinAndMaxOnlyNarrow) {
  struct Case {
    const char *lines;
    double xMin, xMax;
  } cases[] = {
      {"", -30, 0},
      {"#MIN;-20\r\n#MAX;-10\r\n", -20, -10},
      {"#MIN;-20\r\n", -30, 0},            // MIN without MAX
      {"#MIN;-50\r\n#MAX;10\r\n", -30, 0},  // would widen
      {"#max;-5\r\n#min;-60\r\n", -30, -5},
      // Limits past 2^31, each alone: no pair, no narrowing (no end value stands for "unset").
      {"#MIN;-3e9\r\n", -30, 0},
      {"#MAX;3e9\r\n", -30, 0},
      {"#MIN;-2147483647\r\n", -30, 0},
      {"#MAX;2147483647\r\n", -30, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    Load(2, std::string(c.lines) + "DATA -30;0\r\n");
    ASSERT_EQ(m_.ReadChartData(), 0);
    EXPECT_EQ(m_.xMin, c.xMin);
    EXPECT_EQ(m_.xMax, c.xMax);
  }
}

TEST_F(PolygonChartTest, LabelLines) {
  Load(20, "LABEL HEAD;Title\r\nLABEL X;Years\r\nLABEL Y;Taxa\r\nPOINT 0;-1\r\nLABEL NAME;First\r\n"
           "POINT -10;5\r\nPOINT 0;-1\r\nLABEL NAME;Second\r\nPOINT -20;2\r\n");
  ASSERT_EQ(m_.ReadChartData(), 0);
  EXPECT_EQ(Polygon.header, "Title");
  EXPECT_EQ(Polygon.xLabel, "Years");
  EXPECT_EQ(Polygon.yLabel, "Taxa");
  EXPECT_EQ(m_.colourList, (std::vector<std::string>{"First", "Second"}));
}

TEST_F(PolygonChartTest, TimeBandsAsVertexLists) {
  Load(2, "DATA -25;-5\r\nDATA -15;0\r\nDATA -20;-20\r\n");
  PolygonColours[0] = 0x0000FF;
  PolygonColours[1] = 0x00FF00;
  PolygonColours[2] = 0xFF0000;
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  // Totals: point 0: 1, point 1: 2, point 2: 2.
  ASSERT_EQ(m_.shapes.size(), 4u);
  auto X = [&](double v) { return m_.PageX(v); };
  auto Y = [&](double c) { return m_.PageY(c); };
  const int32_t y0 = m_.Y0();
  // Band 0 (nothing of its own): V0, V1 at point 1, then the stacks of bands 0..3 at 1 and 0.
  EXPECT_EQ(m_.shapes[0].vertices,
            (std::vector<Point>{{X(-10), y0}, {X(-10), Y(2)}, {X(0), Y(1)}, {X(0), y0}}));
  EXPECT_EQ(m_.shapes[0].colour, kPgBandZeroColour);  // a colour of its own
  // Band 2 (from -20..-10): its outline and the points above it.
  EXPECT_EQ(m_.shapes[2].vertices,
            (std::vector<Point>{{X(-30), y0}, {X(-30), Y(0)}, {X(-20), Y(2)}, {X(-10), Y(2)}, {X(0), Y(1)},
                                {X(0), y0}}));
  EXPECT_EQ(m_.shapes[2].colour, 0x00FF00);
  EXPECT_EQ(m_.shapes[3].vertices,
            (std::vector<Point>{{X(-10000), y0}, {X(-10000), Y(0)}, {X(-20), Y(1)}, {X(-10), Y(1)}, {X(-10), y0}}));
  // Recorded as filled polygons in this order, outlined in black.
  const auto polys = All<RecPolygon>();
  ASSERT_EQ(polys.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(polys[i]->points, m_.shapes[i].vertices);
}

TEST_F(PolygonChartTest, StepOutlines) {
  Load(2, "DATA -25;-5\r\nDATA -15;0\r\n");
  Polygon.block = true;
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  auto X = [&](double v) { return m_.PageX(v); };
  auto Y = [&](double c) { return m_.PageY(c); };
  const int32_t y0 = m_.Y0();
  // Band 2 holds its height up to the next point; V0 and V1 move to the third vertex.
  EXPECT_EQ(m_.shapes[2].vertices, (std::vector<Point>{{X(-20), y0},
                                                       {X(-20), y0},
                                                       {X(-20), Y(1)},
                                                       {X(-10), Y(1)},
                                                       {X(-10), Y(2)},
                                                       {X(0), Y(2)},
                                                       {X(0), Y(1)},
                                                       {X(0), y0}}));
  // The last band has no steps.
  EXPECT_EQ(m_.shapes[3].vertices,
            (std::vector<Point>{{X(-20), y0}, {X(-20), y0}, {X(-20), Y(1)}, {X(-10), Y(1)}, {X(-10), y0}}));
}

TEST_F(PolygonChartTest, PolygonsKeepEveryPointAndCloseOnTheAxis) {
  Load(20, "POINT 0;-1\r\nLABEL NAME;First\r\nPOINT -10;5\r\nPOINT -20;3\r\n"
           "POINT 0;-1\r\nLABEL NAME;Second\r\nPOINT -10;2\r\nPOINT 0;-5\r\n");
  PolygonColours[0] = 0x0000FF;
  PolygonColours[1] = 0x00FF00;
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  auto X = [&](double v) { return m_.PageX(v); };
  auto Y = [&](double c) { return m_.PageY(c); };
  const int32_t y0 = m_.Y0();
  ASSERT_EQ(m_.shapes.size(), 2u);
  // Polygon 1 first (painted under), its negative point 0 left out.
  EXPECT_EQ(m_.shapes[0].index, 1);
  EXPECT_EQ(m_.shapes[0].vertices,
            (std::vector<Point>{{X(-10), y0}, {X(-10), Y(2)}, {X(-20), Y(0)}, {X(-30), Y(0)}, {X(-30), y0}}));
  EXPECT_EQ(m_.shapes[1].vertices, (std::vector<Point>{{X(0), y0},
                                                       {X(0), Y(0)},
                                                       {X(-10), Y(5)},
                                                       {X(-20), Y(3)},
                                                       {X(-30), Y(0)},
                                                       {X(-30), y0}}));
  EXPECT_EQ(m_.shapes[1].colour, 0x0000FF);
  EXPECT_EQ(m_.points[1].total, 5);
  EXPECT_EQ(m_.xMin, -20);
  EXPECT_EQ(m_.xMax, -10);
}

TEST_F(PolygonChartTest, LegendOnlyForMoreThanOnePolygon) {
  Polygon.leftLegend = true;
  Load(20, "POINT 0;-1\r\nLABEL NAME;Only\r\nPOINT -10;5\r\n");
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  EXPECT_FALSE(m_.legendDrawn);
  EXPECT_EQ(Text("Only"), nullptr);
  Load(20, "POINT 0;-1\r\nLABEL NAME;One\r\nPOINT -10;5\r\nPOINT 0;-1\r\nLABEL NAME;Two\r\nPOINT -20;4\r\n");
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  EXPECT_TRUE(m_.legendDrawn);
  ASSERT_NE(Text("One"), nullptr);
  ASSERT_NE(Text("Two"), nullptr);
  // Polygon u at Y0 - (axis height div count) x u, the last at the axis's top, inside the
  // frame: each name at its row's height.
  const int32_t left = InsideFrame().left + 50, q = Text("One")->p.y - Text("Two")->p.y;
  EXPECT_EQ(Text("One")->p.x, left);
  EXPECT_EQ(Text("Two")->p.x, left);
  EXPECT_EQ(q, m_.Y0() - m_.YTop());
  // Time data never has a legend.
  Load(2, "DATA -25;0\r\n");
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  EXPECT_FALSE(m_.legendDrawn);
}

TEST_F(PolygonChartTest, YRangeAndNothingCovered) {
  Load(2, "DATA -25;-5\r\nDATA -15;0\r\nDATA -20;-20\r\n");
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  EXPECT_EQ(m_.bottom, 0);
  // 2 with 7 % headroom rounds to a step, then 10 x trunc(top / 10 + 3).
  EXPECT_EQ(m_.top, 30);
  Load(2, "DATA 5;10\r\n");
  m_.DrawPolygonChart(false);
  EXPECT_EQ(m_.top, 30);
  EXPECT_TRUE(Pushed(kPgXRangeEmpty));
  ClearErrorStack();
  // A user-fixed maximum holds.
  Load(2, "DATA -25;-5\r\n");
  m_.overridden[4] = true;
  m_.overrides[4] = 4;
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  EXPECT_EQ(m_.top, 4);
}

TEST_F(PolygonChartTest, PercentMode) {
  Polygon.scale100 = true;
  Polygon.yLabel = "Taxa";
  Load(2, "DATA -25;-5\r\nDATA -15;0\r\nDATA -20;-20\r\n");
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  EXPECT_EQ(m_.bottom, 0);
  EXPECT_EQ(m_.top, 110);
  EXPECT_EQ(Polygon.yLabel, "Taxa (%)");
  auto X = [&](double v) { return m_.PageX(v); };
  const int32_t y0 = m_.Y0();
  const int32_t full = y0 - static_cast<int32_t>(std::nearbyint(100 * m_.YScale()));
  // Band 3 at point 1: 1 of 2 items, at point 2: 1 of 2.
  EXPECT_EQ(m_.shapes[3].vertices,
            (std::vector<Point>{{X(-10000), y0}, {X(-10000), y0}, {X(-20), m_.PercentY(1, 2)},
                                {X(-10), m_.PercentY(1, 2)}, {X(-10), y0}}));
  // Band 0 reaches the full height wherever items are.
  EXPECT_EQ(m_.shapes[0].vertices[1], (Point{X(-10), full}));
  EXPECT_EQ(m_.shapes[0].vertices[2], (Point{X(0), full}));
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  EXPECT_EQ(Polygon.yLabel, "Taxa (%)");  // not marked twice
  Polygon.scale100 = false;
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  EXPECT_EQ(Polygon.yLabel, "Taxa");
}

TEST_F(PolygonChartTest, NameStrip) {
  Polygon.box = true;
  Polygon.boxWidth = 2;
  Load(2, "DATA -50;0\r\n", "A\t-10\r\n-\t-20\r\n=X\t-30\r\nDDDD\t-40\r\nE\t-50\r\n");
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  EXPECT_NE(Text("A"), nullptr);
  EXPECT_NE(Text("DDDD"), nullptr);
  EXPECT_EQ(Text("-"), nullptr);
  EXPECT_EQ(Text("=X"), nullptr);
  EXPECT_EQ(Text("E"), nullptr);  // at the left end of the axis: outside the strip
  // Separators only at the named points A and DDDD.
  std::vector<int32_t> separators;
  Point at{};
  for (const Record &r : m_.lastPage->records) {
    if (auto mv = std::get_if<RecMoveTo>(&r)) at = mv->p;
    if (auto ln = std::get_if<RecLineTo>(&r); ln && ln->p.x == at.x && at.y > m_.Y0() + 10)
      separators.push_back(at.x);
  }
  EXPECT_EQ(separators, (std::vector<int32_t>{m_.PageX(-10), m_.PageX(-40)}));
}

TEST_F(PolygonChartTest, ValueLabelsAndRaster) {
  Polygon.lineLabel = true;
  Polygon.drawRaster = true;
  Polygon.rasterWidth = 3;
  Load(2, "DATA -25;-5\r\nDATA -15;0\r\nDATA -20;-20\r\n");
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  // Totals 2 at -10 and -20 (0 lies on the right end and is left out).
  ASSERT_NE(Text("2"), nullptr);
  const RecText *label = nullptr;
  for (const RecText *t : All<RecText>())
    if (t->text == "2" && t->p.y < m_.PageY(2)) label = t;
  ASSERT_NE(label, nullptr);
}

// A kind-2 chart at the start margins of a new chart (10 mm): labels wider than the room
// left of the axis start at the page edge; none is dropped.
TEST_F(PolygonChartTest, YValueLabelsWiderThanTheMarginAreKept) {
  PageSettings.leftMargin = 10;
  Polygon.decPointY = 3;
  std::string data;
  for (int i = 0; i < 6; ++i) data += "DATA -25;-5\r\nDATA -15;0\r\n";
  Load(2, data);
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  int labels = 0;
  for (int k = 1; k <= 12; ++k)
    if (const RecText *t = Text(RealStr(k, 0, 3))) {
      ++labels;
      EXPECT_GE(t->p.x, 0);
    }
  EXPECT_GE(labels, 2);
}

TEST_F(PolygonChartTest, ColoursRoundTrip) {
  const std::string cfg = dir_.Path("P.CFG");
  PolygonColours[0] = 255;
  PolygonColours[7] = 0x00FF00;
  PolygonColours[250] = 0;
  Polygon.rasterWidth = 2.5;
  ASSERT_TRUE(PolygonParams().WriteCFGFile(cfg));
  ChartIni ini;
  ASSERT_TRUE(ini.Load(cfg));
  EXPECT_EQ(ini.Get("COLOURS", "COL0", "?"), "255");
  EXPECT_EQ(ini.Get("COLOURS", "COL7", "?"), "65280");
  EXPECT_EQ(ini.Get("COLOURS", "COL250", "?"), "0");
  EXPECT_FALSE(ini.Has("COLOURS", "COL1"));  // unset slots are not written
  EXPECT_EQ(ini.Get("Block 4", "Line1Color", "?"), "0");
  EXPECT_EQ(ini.Get("ID", "Unit-ID", "?"), "79");
  EXPECT_EQ(ini.Get("Block 4", "RasterWidth", "?"), "2.5");
  PolygonInitialValues();
  PolygonColours[7] = 0x123456;  // a set slot keeps its colour
  std::string name = cfg;
  ASSERT_TRUE(PolygonParams().ReadCFGFile(name));
  EXPECT_EQ(PolygonColours[0], 255);
  EXPECT_EQ(PolygonColours[7], 0x123456);
  EXPECT_EQ(PolygonColours[1], 0);  // missing key
  EXPECT_EQ(PolygonColours[250], 0);
  EXPECT_EQ(Polygon.rasterWidth, 2.5);
  // A file of another chart is refused and its colours are not taken.
  const std::string other = Write("O.CFG", "[ID]\r\nUnit-ID=78\r\n[COLOURS]\r\nCOL3=99\r\n");
  PolygonColours.fill(kPolygonUnsetColour);
  name = other;
  EXPECT_FALSE(PolygonParams().ReadCFGFile(name));
  EXPECT_EQ(PolygonColours[3], kPolygonUnsetColour);
  ClearErrorStack();
}

TEST_F(PolygonChartTest, StartValues) {
  PageSettings.fileFormat = 3;
  PolygonInitialValues();
  EXPECT_EQ(PageSettings.format, 0);
  EXPECT_EQ(PageSettings.topMargin, 10);
  EXPECT_EQ(PageSettings.frameThickness, 5);
  EXPECT_EQ(PageSettings.fileFormat, 3);  // kept
  EXPECT_EQ(Polygon.textPt, 14);
  EXPECT_EQ(Polygon.header, "header");
  EXPECT_FALSE(Polygon.autoColor);
  EXPECT_EQ(PolygonColours[5], kPolygonUnsetColour);
  std::string text;
  EXPECT_EQ(PolygonParams().GetParam(45, text), 79050201);
  EXPECT_EQ(PolygonParams().SetParam(-1, "1"), 79040101);
  EXPECT_EQ(PolygonParams().SetParam(17, "x"), 79040301);
  EXPECT_EQ(PolygonParams().SetParam(0, "78"), 79040401);
  ClearErrorStack();
}

TEST_F(PolygonChartTest, AutoColours) {
  Polygon.autoColor = true;
  Load(2, "DATA -10;0\r\n", "A\t-10\tFF\r\n");
  ASSERT_EQ(m_.DrawPolygonChart(false), 0);
  EXPECT_EQ(PolygonColours[0], AutoColours[0]);
  EXPECT_EQ(PolygonColours[33], AutoColours[1]);
}

TEST_F(PolygonChartTest, WritesPages) {
  Load(20, "POINT 0;-1\r\nPOINT -10;5\r\n");
  for (int format : {0, 1}) {
    PageSettings.fileFormat = format;
    ASSERT_EQ(m_.DrawPolygonChart(true), 0);
    EXPECT_EQ(m_.writtenFile, dir_.Path(format == 0 ? "OUT.EMF" : "OUT.WMF"));
    EXPECT_GT(std::filesystem::file_size(m_.writtenFile), 100u);
  }
  PageSettings.fileFormat = 2;
  EXPECT_EQ(m_.DrawPolygonChart(true), kPgNoPicture);
  ClearErrorStack();
  PageSettings.fileFormat = 4;  // nothing written
  EXPECT_EQ(m_.DrawPolygonChart(true), 0);
  EXPECT_TRUE(m_.writtenFile.empty());
  PageSettings.fileFormat = 1;
  ChartFiles.targetFile = dir_.Path("no/such/folder/OUT.WMF");
  EXPECT_EQ(m_.DrawPolygonChart(true), kPgWritePage);
  ClearErrorStack();
}

// The polygon chart draws its comment box wherever the setting asks for it: on the screen
// and in written files, with or without margins; the size label stays on the screen.
TEST_F(PolygonChartTest, CommentBoxFollowsTheSettingInWrittenFiles) {
  commentbox::ExpectBoxAsSetInWrittenFiles([this](int) {
    Load(20, "#COMMENT Fundort Kalkberg\r\nPOINT 0;-1\r\nPOINT -10;5\r\n");
    EXPECT_EQ(m_.DrawPolygonChart(true), 0);
    if (m_.lastPage)
      for (const RecText *t : All<RecText>()) EXPECT_EQ(t->text.find(" x "), std::string::npos) << t->text;
    return m_.writtenFile;
  });
}

}  // namespace
