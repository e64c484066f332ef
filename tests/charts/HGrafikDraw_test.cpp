#include "charts/HGrafikDraw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "charts/HGrafikLib1.h"
#include "common/vx_tmpdir.h"
#include "support/HSstr1.h"

using namespace vxgdi;

namespace {

std::time_t FixedClock() {
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 4;
  tm.tm_mday = 3;
  tm.tm_hour = 9;
  tm.tm_min = 5;
  tm.tm_sec = 42;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The drawing records of a page in order, state records left out.
std::vector<std::string> Drawn(const Page &page) {
  std::vector<std::string> out;
  for (const Record &r : page.records) {
    if (auto t = std::get_if<RecText>(&r)) out.push_back("text " + t->text);
    else if (auto t = std::get_if<RecRectangle>(&r))
      out.push_back("rect " + std::to_string(t->r.left) + "," + std::to_string(t->r.top) + "," +
                    std::to_string(t->r.right) + "," + std::to_string(t->r.bottom));
    else if (auto t = std::get_if<RecLineTo>(&r))
      out.push_back("line " + std::to_string(t->p.x) + "," + std::to_string(t->p.y));
  }
  return out;
}

const Pen *PenBefore(const Page &page, size_t drawIndex) {
  const Pen *pen = nullptr;
  size_t n = 0;
  for (const Record &r : page.records) {
    if (auto p = std::get_if<RecPen>(&r)) pen = &p->pen;
    if (std::holds_alternative<RecRectangle>(r) || std::holds_alternative<RecLineTo>(r) ||
        std::holds_alternative<RecText>(r)) {
      if (n++ == drawIndex) return pen;
    }
  }
  return nullptr;
}

class ChartDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = PageSettings;
    ResetAllPageSettings();
    ResetChartRun();
    ChartClockHook = FixedClock;
    ComputePageGeometry(false);
  }
  void TearDown() override {
    PageSettings = saved_;
    ResetChartRun();
    ChartClockHook = savedClock_;
  }
  ChartPageSettings saved_;
  std::time_t (*savedClock_)() = ChartClockHook;
};

TEST_F(ChartDraw, BackgroundInItsOrder) {
  PageSettings.dateStamp = 1;
  PageSettings.raster = 100;  // 10 cm: few lines
  Page page = CreatePageMetafile();
  EXPECT_EQ(page.width, 2100);
  EXPECT_EQ(page.height, 2970);
  Canvas c(page);
  DrawPageBackground(c, false, -1, -1, -1);
  std::vector<std::string> d = Drawn(page);
  std::vector<std::string> want = {
      "rect 0,0,2100,2970",
      "text " + TodayText() + " 09:05",
      "rect 101,101,1999,2869",  // frame 3: half 1 inside the printable area
      "line 2100,1000", "text 90", "line 2100,2000", "text 190",
      "line 1000,2970", "text 90", "line 2000,2970", "text 190",
  };
  EXPECT_EQ(d, want);
  EXPECT_EQ(PenBefore(page, 0)->colour, kWhite);
  EXPECT_EQ(PenBefore(page, 2)->width, 3);
  EXPECT_EQ(PenBefore(page, 3)->colour, 8421504);
}

TEST_F(ChartDraw, AreaMarkWithoutFrame) {
  PageSettings.markArea = true;
  PageSettings.frameThickness = 0;
  Page page = CreatePageMetafile();
  Canvas c(page);
  DrawPageBackground(c, false, -1, -1, -1);
  EXPECT_EQ(Drawn(page), (std::vector<std::string>{"rect 0,0,2100,2970", "rect 100,100,2000,2870"}));
  const Pen *pen = PenBefore(page, 1);
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->colour, Rgb(255, 0, 0));
  EXPECT_EQ(pen->style, PenStyle::Dash);
  EXPECT_EQ(c.pen.style, PenStyle::Solid);
  // No fill: no area mark either.
  Page page2 = CreatePageMetafile();
  Canvas c2(page2);
  DrawPageBackground(c2, true, 500, 400, 0);
  EXPECT_TRUE(Drawn(page2).empty());
}

TEST_F(ChartDraw, DateStampIsHoursAndMinutes) {
  EXPECT_EQ(ChartStampTime(), "09:05");
}

TEST_F(ChartDraw, TextBoxLinesAndOverflow) {
  Page page = CreatePageMetafile();
  Canvas c(page);
  c.font.SetPoints(10);
  // "~" breaks even though the whole text fits.
  EXPECT_TRUE(DrawTextBox(c, "Alpha~Beta", false, 100, 50, 100, 200, true, 1, 1, false, false));
  EXPECT_EQ(Drawn(page), (std::vector<std::string>{"text Alpha", "text Beta"}));
  EXPECT_EQ(page.Find<RecText>(1)->p.y - page.Find<RecText>(0)->p.y, c.TextHeight("Beta"));

  // Too little height: overflow in red, the font colour restored, box outlined red.
  PageSettings.spaceBox = true;
  Page page2 = CreatePageMetafile();
  Canvas c2(page2);
  c2.font.SetPoints(10);
  int32_t lh = c2.TextHeight("Q");
  std::string words = "one two three four five six seven eight nine ten";
  EXPECT_FALSE(DrawTextBox(c2, words, false, c2.TextWidth("three four"), lh * 2.5, 0, 0, false, 1,
                           1, false, false));
  EXPECT_EQ(page2.Count<RecText>(), 2u);
  bool red = false;
  for (const Record &r : page2.records)
    if (auto t = std::get_if<RecTextColour>(&r)) red = red || t->colour == Rgb(255, 0, 0);
  EXPECT_TRUE(red);
  EXPECT_EQ(c2.font.colour, kBlack);
  const Pen *pen = PenBefore(page2, 2);
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->colour, Rgb(255, 0, 0));
  PageSettings.spaceBox = false;

  // More than 32 lines: what is left over counts as overflow.
  Page page3 = CreatePageMetafile();
  Canvas c3(page3);
  std::string many;
  for (int i = 0; i < 40; ++i) many += "w~";
  EXPECT_FALSE(DrawTextBox(c3, many, true, 1000, 100000, 0, 0, false, 1, 1, false, false));
  EXPECT_EQ(page3.Count<RecText>(), 32u);

  // Not even one character fits: nothing drawn.
  Page page4 = CreatePageMetafile();
  Canvas c4(page4);
  EXPECT_FALSE(DrawTextBox(c4, "W", false, 1, 100, 0, 0, false, 1, 1, false, false));
  EXPECT_EQ(page4.Count<RecText>(), 0u);
}

// Wrapped into a few lines of a narrow room, every line is a piece of the text (the last may
// end with the mark): never an empty line, never blanks standing for the mark.
TEST_F(ChartDraw, WrappedLinesArePiecesOfTheText) {
  Page page = CreatePageMetafile();
  Canvas c(page);
  c.font.SetPoints(10);
  const std::string texts[] = {std::string("Cot\v\0\0\0\0\0\0\0Ro", 14), "BoxDFGyoSho;ucture of A.DBF",
                               "Occurrences of the species", "a b c d e f g h", "W"};
  const int32_t w = c.TextWidth("W"), mark = c.TextWidth(std::string(1, kShortenedMark));
  for (const std::string &text : texts)
    for (int32_t room : {w, w + mark, 2 * w + mark, 3 * w + mark, 5 * w, 12 * w})
      for (int lines = 1; lines <= 8; ++lines) {
        SCOPED_TRACE(text + " in " + std::to_string(room) + " x " + std::to_string(lines));
        const std::vector<std::string> shown = WrapToRoom(c, text, room, lines);
        EXPECT_LE(static_cast<int>(shown.size()), lines);
        for (size_t i = 0; i < shown.size(); ++i) {
          std::string piece = shown[i];
          ASSERT_FALSE(piece.empty());
          if (piece.back() == kShortenedMark) {
            EXPECT_EQ(i + 1, shown.size()) << "the mark only on the last line";
            piece.pop_back();
          }
          EXPECT_FALSE(piece.empty());
          EXPECT_NE(piece.back(), ' ');
          EXPECT_NE(text.find(piece), std::string::npos) << piece;
          EXPECT_LE(c.TextWidth(shown[i]), room) << shown[i];
        }
      }
}

TEST_F(ChartDraw, RotatedTextKeepsTheFont) {
  Page page = CreatePageMetafile();
  Canvas c(page);
  c.font.style = kBold;
  Font before = c.font;
  DrawRotatedText(c, 100, 500, 90, "Up");
  const RecFont *f = page.Find<RecFont>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->font.escapement, 900);
  EXPECT_EQ(f->font.orientation, 900);
  EXPECT_EQ(f->font.Weight(), 400);
  EXPECT_EQ(c.font, before);
  EXPECT_EQ(c.brush.style, BrushStyle::Clear);
}

TEST_F(ChartDraw, AxisTicksSkipOverlappingLabels) {
  Page page = CreatePageMetafile();
  Canvas c(page);
  c.font.SetPoints(10);
  int32_t w = c.TextWidth("10");
  // Ticks 10 units apart: labels wider than that overlap; every other one is left out.
  double scale = (w + 25) / 2.0;  // two steps give a label width plus spacing
  DrawXAxisTicks(c, 100, 1000, 10, 20, 1, 10, scale, 20, 0);
  EXPECT_EQ(page.Count<RecLineTo>(), 11u);
  size_t labels = page.Count<RecText>();
  EXPECT_GT(labels, 1u);
  EXPECT_LT(labels, 11u);
  for (size_t i = 1; i < labels; ++i)
    EXPECT_GT(page.Find<RecText>(i)->p.x,
              page.Find<RecText>(i - 1)->p.x + c.TextWidth(page.Find<RecText>(i - 1)->text) + 20);
  // No step or a range within one step: nothing.
  Page empty = CreatePageMetafile();
  Canvas ce(empty);
  DrawXAxisTicks(ce, 100, 1000, 0, 10, 0, 10, 1, 20, 0);
  DrawYAxisTicks(ce, 100, 1000, 0, 1, 1, 1, 1, 20, 0, 0, 0);
  DrawYAxisTicks(ce, 100, 1000, 0, 10, 1, 10, 1, 20, 0, 2, 0);
  EXPECT_TRUE(empty.records.empty());
  // Y ticks start one step above Min; ExcludeMax leaves out the last.
  Page y = CreatePageMetafile();
  Canvas cy(y);
  DrawYAxisTicks(cy, 300, 1000, 0, 5, 1, 5, 10, 20, 0, 0, 300);
  EXPECT_EQ(y.Count<RecLineTo>(), 5u);
  Page y1 = CreatePageMetafile();
  Canvas cy1(y1);
  DrawYAxisTicks(cy1, 300, 1000, 0, 5, 1, 5, 10, 20, 0, 1, 300);
  EXPECT_EQ(y1.Count<RecLineTo>(), 4u);
}

// Y labels keep clear of tick and axis and of each other, whatever the margin: a label
// without room is left out; an axis moved in by the room the labels need keeps them all.
TEST_F(ChartDraw, YTickLabelsKeepClearOfTickAndAxis) {
  struct Case {
    double min, max, step;
    int32_t decimals;
    double scale;  // units per value
  } cases[] = {{-0.4, 0.2, 0.1, 1, 800}, {0, 5000, 1000, 2, 0.3}, {10, 27.5, 2.5, 1, 60},
               {0, 30, 0.25, 1, 60}, {-0.3, 1, 0.1, 1, 1000}};
  for (const int32_t margin : {0, 100, 250}) {
    for (const Case &k : cases) {
      SCOPED_TRACE(IntStr(margin) + " " + RealStr(k.min, 0, 2) + ".." + RealStr(k.max, 0, 2));
      PageGeometry.offsetX = margin;
      for (const bool moved : {false, true}) {
        Page page = CreatePageMetafile();
        Canvas c(page);
        c.font.SetPoints(10);
        const int32_t tick = 10, y0 = 2500;
        int32_t x0 = margin;
        if (moved) x0 += AxisRoomShortfall(YAxisLabelRoom(c, k.min, k.max, k.step, tick, k.decimals), x0);
        DrawYAxisTicks(c, x0, y0, k.min, k.max, k.step, k.max - k.min, k.scale, tick, k.decimals, 0, x0 - margin);
        const size_t ticks = page.Count<RecLineTo>();
        const size_t labels = page.Count<RecText>();
        int32_t above = y0 + 10;
        for (size_t i = 0; i < labels; ++i) {
          const RecText *t = page.Find<RecText>(i);
          const int32_t w = c.TextWidth(t->text), h = c.TextHeight(t->text);
          EXPECT_GE(t->p.x, 0) << t->text;
          EXPECT_LE(t->p.x + w, x0 - tick - 10) << t->text << " over tick or axis";
          EXPECT_LE(t->p.y + h, above) << t->text << " over the label below";
          above = t->p.y;
        }
        // Room made for them, labels are left out only where they would meet.
        const int32_t pitch = Nearest(k.step * k.scale);
        if (moved && pitch >= c.TextHeight("0")) EXPECT_EQ(labels, ticks);
        if (moved && ticks > 1) EXPECT_GT(labels, 0u);
      }
    }
  }
}

// Axis values beyond the digits a double holds are written with an exponent: 300 digits
// would need more room than the page has, and the axis moved in for them left the chart off
// the page. Values a double holds exactly keep their digits.
TEST_F(ChartDraw, AxisLabelsOfHugeValuesFitThePage) {
  ComputePageGeometry(false);
  Page probe = CreatePageMetafile();
  Canvas c(probe);
  c.font.SetPoints(10);
  struct Case {
    double min, max, step;
  } cases[] = {{-1e300, 1e300, 2.5e299}, {0, 1.2e300, 1e299}, {-1e20, 0, 2e19},
               {0, 1.7e308, 2e307}, {1e-300, 1e300, 1e299}};
  for (const Case &k : cases) {
    SCOPED_TRACE(RealStr(k.max, 0, 1));
    const int32_t room = YAxisLabelRoom(c, k.min, k.max, k.step, 10, 1);
    EXPECT_LT(room, PageGeometry.printWidth / 4);
    // The X axis keeps half its end labels' width free at either end: of the labels written.
    const int32_t end = XAxisEndRoom(c, k.min, k.max, k.step, 1);
    EXPECT_GE(end, c.TextWidth(ChartValueText(k.max, 1)) / 2);
    EXPECT_LT(end, PageGeometry.printWidth / 8);
    Page page = CreatePageMetafile();
    Canvas d(page);
    d.font.SetPoints(10);
    DrawXAxisTicks(d, 300, 2500, k.min, k.max, k.step, k.max - k.min, 1500 / (k.max - k.min), 10, 1);
    DrawYAxisTicks(d, 300 + room, 2500, k.min, k.max, k.step, k.max - k.min, 2000 / (k.max - k.min), 10, 1, 0, room);
    ASSERT_GT(page.Count<RecText>(), 0u);
    for (size_t i = 0; i < page.Count<RecText>(); ++i) {
      const std::string &t = page.Find<RecText>(i)->text;
      EXPECT_LE(t.size(), 12u) << t;
      double v = 0;
      EXPECT_EQ(ParseReal(t, v), 0) << t;  // still a number a reader takes
    }
  }
  // What a double holds exactly is written out.
  Page page = CreatePageMetafile();
  Canvas d(page);
  DrawXAxisTicks(d, 300, 2500, 0, 2e15, 1e15, 2e15, 1e-12, 10, 1);
  ASSERT_GE(page.Count<RecText>(), 2u);
  EXPECT_EQ(page.Find<RecText>(1)->text, "1000000000000000.0");
}

// Near the page bottom a label is kept while its height fits below the tick, however wide
// it is (wide labels used to vanish under small margins).
TEST_F(ChartDraw, AxisLabelsNearTheBottomNeedRoomForTheirHeight) {
  ComputePageGeometry(false);
  const int32_t pageH = PageGeometry.pageHeight;
  Page probe = CreatePageMetafile();
  Canvas cp(probe);
  cp.font.SetPoints(10);
  const int32_t th = cp.TextHeight("1000.00"), tw = cp.TextWidth("1000.00");
  ASSERT_GT(tw, th + 5);
  struct Case {
    int32_t room;  // space below tick and gap
    size_t labels;
  } cases[] = {{th + 3, 3}, {th, 0}, {th - 5, 0}};
  for (const Case &k : cases) {
    Page page = CreatePageMetafile();
    Canvas c(page);
    c.font.SetPoints(10);
    const int32_t y0 = pageH - 20 - 10 - k.room;
    DrawXAxisTicks(c, 500, y0, 1000, 1002, 1, 2, 600, 20, 2);
    EXPECT_EQ(page.Count<RecText>(), k.labels) << k.room;
  }
}

TEST_F(ChartDraw, CommentBoxShowsSixteenLines) {
  for (int i = 0; i < 18; ++i) AddCommentLine("#COMMENT line " + std::to_string(i));
  Page page = CreatePageMetafile();
  Canvas c(page);
  DrawCommentBox(c);
  EXPECT_EQ(page.Count<RecText>(), 16u);
  EXPECT_EQ(page.Find<RecRectangle>()->r.top, 60);
  PageSettings.showComments = false;
  Page page2 = CreatePageMetafile();
  Canvas c2(page2);
  DrawCommentBox(c2);
  EXPECT_TRUE(page2.records.empty());
}

TEST_F(ChartDraw, PageSavedAsWmfIsReadByWmf2svg) {
  VxTempDir dir("charts_wmf");
  ASSERT_TRUE(dir.Ok());
  Page page = CreatePageMetafile();
  Canvas c(page);
  DrawPageBackground(c, false, -1, -1, -1);
  c.TextOut(300, 300, "Chart");
  EXPECT_EQ(SavePageMetafile(page, "", 0, 0), 0);
  ASSERT_EQ(SavePageMetafile(page, dir.Path("page.emf"), 0, 0), 0);
  EXPECT_EQ(page.mmWidth, 21000);
  EXPECT_EQ(page.mmHeight, 29700);
  std::string wmf = dir.Path("page.WMF");
  std::string cmd = "/usr/bin/wmf2svg -o '" + dir.Path("page.svg") + "' '" + wmf + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir.Path("page.svg"));
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find("<svg"), std::string::npos);
  PageSettings.enhancedWmf = true;
  ASSERT_EQ(SavePageMetafile(page, dir.Path("page.wmf"), 1000, 2000), 0);
  std::ifstream emf(dir.Path("page.EMF"), std::ios::binary);
  EXPECT_TRUE(emf.good());
}

}  // namespace
