// The device context's drawing rules as one table: calls on a fresh canvas and the
// records they leave on the page (text advances are checked in the font tests).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/VxCanvas.h"
#include "platform/gdi/VxFonts.h"

using namespace vxgdi;

namespace {

// The page as lines, text records without their advances.
std::vector<std::string> Lines(const Page &page) {
  std::vector<std::string> out;
  for (const Record &r : page.records) {
    std::string s = Describe(r);
    // Advances depend on the font's measured widths, so a text record is rebuilt from its position
    // and string alone. Other records keep the form Describe gives them.
    if (const auto *t = std::get_if<RecText>(&r)) s = "TEXT " + std::to_string(t->p.x) + "," + std::to_string(t->p.y) + " \"" + t->text + "\"";
    out.push_back(s);
  }
  return out;
}

// One row of the table. The records must match the whole page in order, state records included, so
// a call that writes one line too many fails its row as surely as one that writes too few.
struct CanvasCase {
  const char *name;
  std::function<void(Canvas &)> calls;
  std::vector<std::string> records;
};

// Writes the "x,y" of an expected record whose x is known only after measuring text.
std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

TEST(Canvas, RulesAsRecorded) {
  Font arial;
  // Measured with a default Font, the one a fresh canvas starts with, so the rows can expect the
  // pen at 10 + wAb after text drawn at x 10.
  const int wAb = TextWidth(arial, "Ab");
  auto picture = std::make_shared<Picture>();
  picture->width = 16;
  picture->height = 12;
  picture->pixels.assign(16 * 12, 0xFF0000FFu);
  const CanvasCase cases[] = {
      {"a line leaves out its end point and leaves the pen there",
       [](Canvas &c) { c.MoveTo(10, 10); c.LineTo(50, 10); },
       {"MOVETO 10,10", "PEN 000000 1 SOLID", "LINETO 50,10"}},
      {"a rectangle keeps its exclusive right and bottom edges",
       [](Canvas &c) { c.Rectangle(0, 0, 100, 50); },
       {"PEN 000000 1 SOLID", "BRUSH FFFFFF SOLID", "RECTANGLE 0,0,100,50"}},
      {"state is recorded only when it changed",
       [](Canvas &c) {
         // The first rectangle writes pen and brush, the second finds both unchanged and writes
         // only itself. The two pen changes after it come out as a single PEN record, just before
         // the third rectangle needs it.
         c.Rectangle(0, 0, 10, 10);
         c.Rectangle(0, 0, 20, 20);
         c.pen.width = 5;
         c.pen.colour = Rgb(255, 0, 0);
         c.Rectangle(0, 0, 30, 30);
       },
       {"PEN 000000 1 SOLID", "BRUSH FFFFFF SOLID", "RECTANGLE 0,0,10,10", "RECTANGLE 0,0,20,20",
        "PEN 0000FF 5 SOLID", "RECTANGLE 0,0,30,30"}},
      {"a pie runs from radial 1 to radial 2",
       [](Canvas &c) { c.brush.colour = 0x00FF00; c.Pie(0, 0, 200, 200, 100, 0, 0, 100); },
       {"PEN 000000 1 SOLID", "BRUSH 00FF00 SOLID", "PIE 0,0,200,200 100,0 0,100"}},
      {"an arc has no brush",
       [](Canvas &c) { c.Arc(0, 0, 200, 100, 200, 50, 0, 50); },
       {"PEN 000000 1 SOLID", "ARC 0,0,200,100 200,50 0,50"}},
      {"polygon, polyline, ellipse, round rectangle",
       [](Canvas &c) {
         c.Polygon({{0, 0}, {100, 0}, {50, 80}});
         c.Polyline({{0, 0}, {10, 10}, {20, 0}});
         c.Ellipse(5, 5, 25, 15);
         c.RoundRect(0, 0, 40, 30, 8, 6);
       },
       {"PEN 000000 1 SOLID", "BRUSH FFFFFF SOLID", "POLYGON 0,0 100,0 50,80", "POLYLINE 0,0 10,10 20,0",
        "ELLIPSE 5,5,25,15", "ROUNDRECT 0,0,40,30 8,6"}},
      {"fewer than two points draw nothing",
       [](Canvas &c) { c.Polyline({{1, 1}}); c.Polygon({}); },
       {}},
      {"text on a solid brush is opaque, the pen ends behind it",
       [](Canvas &c) { c.brush.colour = 0x00FFFF; c.TextOut(10, 20, "Ab"); },
       {"FONT Arial 35 w400 s0 e0 o0", "TEXTCOLOUR 000000", "BKMODE OPAQUE", "BKCOLOUR 00FFFF", "TEXT 10,20 \"Ab\"",
        "MOVETO " + At(10 + wAb, 20)}},
      {"text on a clear brush is transparent",
       [](Canvas &c) { c.brush.style = BrushStyle::Clear; c.font.colour = 0xFF0000; c.TextOut(0, 0, "Ab"); },
       {"FONT Arial 35 w400 s0 e0 o0", "TEXTCOLOUR FF0000", "BKMODE TRANSPARENT", "TEXT 0,0 \"Ab\"",
        "MOVETO " + At(wAb, 0)}},
      {"rotated text turns about its top-left point, a bold font weighs 700",
       [](Canvas &c) {
         // The pen ends at x 100 + the width and still at y 200: it advances as if the text were
         // not turned. The expected width comes from a bold font without the angle, and 10 points
         // give the height of 35 that a default font has.
         c.font.escapement = c.font.orientation = 900;
         c.font.style = kBold;
         c.font.SetPoints(10);
         c.TextOut(100, 200, "Ab");
       },
       {"FONT Arial 35 w700 s1 e900 o900", "TEXTCOLOUR 000000", "BKMODE OPAQUE", "BKCOLOUR FFFFFF",
        "TEXT 100,200 \"Ab\"", "MOVETO " + At(100 + TextWidth([] { Font f; f.style = kBold; return f; }(), "Ab"), 200)}},
      {"dashed and dotted hair lines fill their gaps with the background",
       [](Canvas &c) {
         c.pen.style = PenStyle::Dash;
         c.MoveTo(0, 0);
         c.LineTo(100, 0);
         c.pen.style = PenStyle::Dot;
         // A clear brush turns the background off, so BKMODE TRANSPARENT follows without a
         // BKCOLOUR. The second line needs no MOVETO, as the pen already stands at 100,0.
         c.brush.style = BrushStyle::Clear;
         c.LineTo(100, 100);
       },
       {"MOVETO 0,0", "PEN 000000 1 DASH", "BKMODE OPAQUE", "BKCOLOUR FFFFFF", "LINETO 100,0", "PEN 000000 1 DOT",
        "BKMODE TRANSPARENT", "LINETO 100,100"}},
      {"one clip, save and restore",
       [](Canvas &c) {
         // Save first writes the full state, font and text colours too, though nothing has been
         // drawn yet.
         c.Save();
         c.pen.width = 9;
         c.SetClipRect({1, 1, 2100, 2970});
         c.Rectangle(0, 0, 10, 10);
         // The pen is 1 wide again after this, and the canvas knows it: the next rectangle writes
         // no PEN record.
         c.Restore();
         c.Rectangle(0, 0, 10, 10);
         c.ClearClip();
       },
       {"PEN 000000 1 SOLID", "BRUSH FFFFFF SOLID", "FONT Arial 35 w400 s0 e0 o0", "TEXTCOLOUR 000000",
        "BKMODE OPAQUE", "BKCOLOUR FFFFFF", "SAVE", "CLIP 1,1,2100,2970", "PEN 000000 9 SOLID", "RECTANGLE 0,0,10,10",
        "RESTORE", "RECTANGLE 0,0,10,10", "CLIPNONE"}},
      {"fill without outline, picture stretched with a transparent colour",
       [&](Canvas &c) {
         c.brush.colour = 0x808080;
         // Only the brush is written, since a fill has no outline.
         c.FillRect({0, 0, 50, 50});
         c.StretchDraw({0, 0, 160, 120}, picture, 0xFF00FF);
         // A null picture leaves no record.
         c.StretchDraw({0, 0, 1, 1}, nullptr);
       },
       {"BRUSH 808080 SOLID", "FILLRECT 0,0,50,50", "PICTURE 0,0,160,120 16x12 FF00FF"}},
  };
  for (const CanvasCase &k : cases) {
    // Each row gets its own page and canvas. On a shared canvas, state left by one row would
    // suppress the PEN and BRUSH records the next row expects.
    Page page{2100, 2970, 21000, 29700, {}};
    Canvas c(page);
    k.calls(c);
    EXPECT_EQ(Lines(page), k.records) << k.name << "\n" << Describe(page);
  }
}

TEST(Canvas, PenPositionAfterTextAndRestore) {
  Page page;
  Canvas c(page);
  c.MoveTo(5, 6);
  c.Save();
  c.TextOut(100, 50, "Hello");
  // Text moves the pen right by its width and leaves y at 50.
  EXPECT_EQ(c.PenPos(), (Point{100 + c.TextWidth("Hello"), 50}));
  c.pen.colour = 0x0000FF;
  c.Restore();
  EXPECT_EQ(c.PenPos(), (Point{5, 6}));
  EXPECT_EQ(c.pen.colour, kBlack);
  c.Restore();  // more restores than saves do nothing
  // Two Restore calls but one Save, so only one record reaches the page.
  EXPECT_EQ(page.Count<RecRestore>(), 1u);
}

TEST(Canvas, ColoursAreBgrWithMinusOneNotGiven) {
  EXPECT_EQ(Rgb(255, 0, 0), 0x0000FF);
  // Red sits in the lowest byte: 0x12 + (0x34 << 8) + (0x56 << 16) = 0x563412.
  EXPECT_EQ(Rgb(0x12, 0x34, 0x56), 0x563412);
  EXPECT_EQ(RedOf(0x563412), 0x12);
  EXPECT_EQ(GreenOf(0x563412), 0x34);
  EXPECT_EQ(BlueOf(0x563412), 0x56);
  // Negative, so it can't equal a colour made of three bytes.
  EXPECT_EQ(kNoColour, -1);
  Page page;
  Canvas c(page);
  c.pen.colour = kNoColour;
  c.LineTo(1, 1);
  // The pen is the first record because LineTo without a MoveTo writes no MOVETO. The missing
  // colour is shown as -1, not as hex digits.
  EXPECT_EQ(Describe(page.records[0]), "PEN -1 1 SOLID");
}

TEST(Canvas, FontSizeInPointsIsTenthsOfMillimetres) {
  Font f;
  f.SetPoints(10);
  EXPECT_EQ(f.height, 35);  // 10 x 254 / 72 = 35.3
  f.SetPoints(72);
  EXPECT_EQ(f.height, 254);
  // Checked at 72 points because 254 is exact there, while the 35 for 10 points is already
  // rounded.
  EXPECT_NEAR(f.Points(), 72.0, 1e-9);
}

TEST(Canvas, TextRecordKeepsItsAdvances) {
  Page page;
  Canvas c(page);
  c.font.SetPoints(12);
  c.TextOut(0, 0, "Wolf");
  const RecText *t = page.Find<RecText>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->advances, TextAdvances(c.font, "Wolf"));
  int sum = 0;
  for (int a : t->advances) sum += a;
  // The advances must add up to the measured width, or the pen position after a text would
  // disagree with where its last character ends.
  EXPECT_EQ(sum, c.TextWidth("Wolf"));
  // The height comes from the font's metrics, not from how tall the "x" itself is.
  EXPECT_EQ(c.TextHeight("x"), GetFontMetrics(c.font).Height());
}

}  // namespace
