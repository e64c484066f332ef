// The vector drawing without its window: the command parser, colours, the reading of a
// file and the replay of its pages onto the recorded page.
#include "charts/PVec2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "charts/SvgColours.h"
#include "charts/chart_run_fixture.h"
#include "common/vx_tmpdir.h"
#include "support/HSTxt4.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"

using namespace vxgdi;

namespace {

// Feeds small drawings written as command text through the parser, the file reading and the page
// replay, and compares memo lines and recorded drawing calls with values worked out by hand. Drawn
// writes the text to a file, lets Read turn it into records, picks the page and has DrawPage
// replay it; Of then pulls out the records of one type. Positions are expected in tenths of a
// millimetre plus the offsets in PageGeometry, which the tests read after drawing. The settings
// are globals, so the fixture resets them around each test.
class VectorDrawingTest : public ChartRunFixture {
 protected:
  VectorDrawingTest() : ChartRunFixture("vec") {}
  void SetUp() override {
    ChartRunFixture::SetUp();
    VectorSettings = {};
    // Set after the base SetUp, so that nothing it puts into the page settings can override this.
    PageSettings.showComments = false;
  }
  // A test may leave VectorSettings changed, as the loop over outerLimits does by ending on true;
  // without the reset the next test would start from that.
  void TearDown() override {
    VectorSettings = {};
    ChartRunFixture::TearDown();
  }
  // The records of the page drawn for a drawing of these lines.
  Page Drawn(VectorDrawing &d, const std::string &text, int page = 1) {
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value;
    // drawing goes on after a failed reading. Each call overwrites the same D.TXT, so calling
    // twice on one VectorDrawing acts as a reload.
    EXPECT_EQ(d.Read(Write("D.TXT", text)), 0);
    d.currentPage = page;
    Page p;
    d.DrawPage(p, false, false, "");
    return p;
  }
  // Returns copies in drawing order, so back() is the last call of that type and the result
  // doesn't depend on the page staying alive.
  template <class R>
  static std::vector<R> Of(const Page &p) {
    std::vector<R> out;
    for (const Record &r : p.records)
      if (const R *x = std::get_if<R>(&r)) out.push_back(*x);
    return out;
  }
  // Compares whole lines, so the expected texts also pin the line number's padding to five places,
  // as in "    3 : " and "  261 : ".
  static bool MemoHas(const VectorDrawing &d, const std::string &s) {
    for (const std::string &l : d.memo)
      if (l == s) return true;
    return false;
  }
};

// A result of 0 means the line was accepted, 1 an unknown command and 2 a format error. After a 2
// the operands read before the bad one stay in the record: "LINE\t30" still gives x 30.
struct ParseCase {
  const char *line;
  int result;
  VectorRecord expected;  // command, x, y, thickness, number, colours, font, text, style
};

// The defaults are the values of a record whose operands were not given: -1 for thickness, colours
// and font style, where 0 is a real value, and 0 or empty for the rest.
VectorRecord R(int32_t command, double x = 0, double y = 0, double thickness = -1, double number = 0,
               int32_t lineColour = -1, int32_t fillColour = -1, std::string fontName = "", double fontSize = 0,
               int32_t fontColour = -1, std::string text = "", int32_t fontStyle = -1, uint8_t noFill = 0,
               int32_t corner = 0) {
  VectorRecord r;
  r.command = command;
  r.x = x;
  r.y = y;
  r.thickness = thickness;
  r.number = number;
  r.lineColour = lineColour;
  r.fillColour = fillColour;
  r.fontName = fontName;
  r.fontSize = fontSize;
  r.fontColour = fontColour;
  r.text = text;
  r.fontStyle = fontStyle;
  r.noFill = noFill;
  r.corner = corner;
  return r;
}

// Colours hold red in the lowest byte, so the text 0000FF in a drawing is red, not blue.
constexpr int32_t kRed = 0x0000FF;

TEST_F(VectorDrawingTest, ParserTableOverAllCommands) {
  // The rows also fix less obvious rules. An empty operand differs from an unreadable one:
  // "LINE\t30,20," sets thickness 0, while "thick" leaves it at -1. For pictures the width goes
  // into number and the height into y. Leading blanks and the case of a keyword don't matter, but
  // the tab must follow it directly, so "GOTO \t1,2" is unknown.
  const std::vector<ParseCase> cases = {
      {"GOTO\t10,20", 0, R(1, 10, 20)},
      {"GOTO\t10", 2, R(1, 10)},
      {"GOTO\tx,20", 2, R(1)},
      {"LINE\t30,20,1.5,red", 0, R(2, 30, 20, 1.5, 0, kRed)},
      {"LINE\t30", 2, R(2, 30)},
      {"LINE\t30,2y", 2, R(2, 30)},
      {"LINE\t30,20,thick", 0, R(2, 30, 20)},
      {"LINE\t30,20,", 0, R(2, 30, 20, 0)},
      {"RECT\t30,20,1,0000FF", 0, R(3, 30, 20, 1, 0, kRed)},
      {"RECT\t30", 2, R(3, 30)},
      {"RECT\tw,20", 2, R(3)},
      {"FILL\t30,20,0.2,black,lime", 0, R(4, 30, 20, 0.2, 0, 0, 0x00FF00)},
      {"FILL\t30", 2, R(4, 30)},
      {"FILL\t30,z", 2, R(4, 30)},
      {"TEXT\tHello,12,Times,blue,1,45", 0, R(5, 0, 0, -1, 45, -1, -1, "Times", 12, 0xFF0000, "Hello", 1)},
      {"TEXT", 2, R(5)},
      {"TEXT\tHello,big", 2, R(5, 0, 0, -1, 0, -1, -1, "", 0, -1, "Hello", -1)},
      {"TEXT\t\"a, b\"", 0, R(5, 0, 0, -1, 0, -1, -1, "", 0, -1, "a, b", -1)},
      {"TEXT\t\"a, b\" ,14", 0, R(5, 0, 0, -1, 0, -1, -1, "", 14, -1, "a, b", 0)},
      {"TEXT\tHi,-3", 0, R(5, 0, 0, -1, 0, -1, -1, "", 0, -1, "Hi", 0)},
      {"CIRCLE\t5,0.3,red,yellow", 0, R(6, 0, 0, 0.3, 5, kRed, 0x00FFFF)},
      {"CIRCLE", 2, R(6)},
      {"CIRCLE\tr", 2, R(6)},
      {"TEXTBOX\t\"one, two\",40,10,9,Arial,green,2", 0,
       R(7, 40, 10, -1, 0, -1, -1, "Arial", 9, 0x008000, "one, two", 2)},
      {"TEXTBOX\tone,40", 2, R(7, 40, 0, -1, 0, -1, -1, "", 0, -1, "one")},
      {"TEXTBOX\tone,40,h", 2, R(7, 40, 0, -1, 0, -1, -1, "", 0, -1, "one")},
      {"IMAGE\tpic.bmp,50,0.5,red,30", 0, R(8, 0, 30, 0.5, 50, kRed, -1, "", 0, -1, "pic.bmp")},
      {"IMAGE\tpic.bmp,50", 0, R(8, 0, 0, 0, 50, 0, -1, "", 0, -1, "pic.bmp")},
      {"IMAGE\tpic.bmp", 2, R(8, 0, 0, -1, 0, -1, -1, "", 0, -1, "pic.bmp")},
      {"IMAGE\tpic.bmp,50,x", 2, R(8, 0, 0, 0, 50, -1, -1, "", 0, -1, "pic.bmp")},
      {"SETLINETHICKNESS\t0.7", 0, R(9, 0, 0, 0.7)},
      {"SETLINETHICKNESS", 2, R(9)},
      {"SETLINETHICKNESS\tx", 2, R(9)},
      {"SETLINECOLOUR\tNavy", 0, R(10, 0, 0, -1, 0, 0x800000)},
      {"SETLINECOLOUR", 2, R(10)},
      {"SETFONTCOLOUR\t$FF", 0, R(11, 0, 0, -1, 0, -1, -1, "", 0, 255)},
      {"SETFONTCOLOUR", 2, R(11)},
      {"SETFILLCOLOUR\tnosuchword", 0, R(12, 0, 0, -1, 0, -1, 0)},
      {"SETFILLCOLOUR", 2, R(12)},
      {"SETFONT\tCourier New", 0, R(13, 0, 0, -1, 0, -1, -1, "Courier New")},
      {"SETFONT", 2, R(13)},
      {"SETFONTSIZE\t14", 0, R(14, 0, 0, -1, 0, -1, -1, "", 14)},
      {"SETFONTSIZE", 2, R(14)},
      {"SETFONTSIZE\tbig", 2, R(14)},
      {"SETFONTSTYLE\t3", 0, R(15, 0, 0, -1, 0, -1, -1, "", 0, -1, "", 3)},
      {"SETFONTSTYLE", 2, R(15)},
      {"SETFONTSTYLE\t1.5", 2, R(15)},
      {"SETLIMCHAR\t'", 0, R(16)},
      {"PAGE", 0, R(17)},
      {"PAGE\tx", 2, R(17)},
      {"POLYGON\t1,2", 0, R(18, 1, 2)},
      {"POLYGON\t1", 2, R(18, 1)},
      {"POLYGON\t1,q", 2, R(18, 1)},
      {"POLYGONCLOSE\t0.4,red,NoFill", 0, R(19, 0, 0, 0.4, 0, kRed, -1, "", 0, -1, "", -1, 1)},
      {"POLYGONCLOSE", 0, R(19)},
      {"POLYGONCLOSE\t,,blue", 0, R(19, 0, 0, 0, 0, -1, 0xFF0000)},
      {"TIMAGE\tt.bmp,20,0,,7", 0, R(20, 0, 7, 0, 20, 0, -1, "", 0, -1, "t.bmp")},
      {"TIMAGE", 2, R(20)},
      {"TIMAGE\tt.bmp,w", 2, R(20, 0, 0, -1, 0, -1, -1, "", 0, -1, "t.bmp")},
      {"RRECT\t30,20,0.5,red,3", 0, R(21, 30, 20, 0.5, 0, kRed, -1, "", 0, -1, "", -1, 0, 3)},
      {"RRECT\t30", 2, R(21, 30)},
      {"RRECT\t30,20,0.5,red,2.5", 2, R(21, 30, 20, 0.5, 0, kRed)},
      {"rect\t1,2", 0, R(3, 1, 2)},
      {"  \tGOTO\t1,2", 0, R(1, 1, 2)},
      {"GOTO \t1,2", 1, R(0)},
      {"JUMP\t1,2", 1, R(0)},
      {"GOTO\t 1 , 2 ", 0, R(1, 1, 2)},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.line);
    // A new reading for each row, so that a page or delimiter set by one row can't change how the
    // next is parsed.
    VectorReading reading;
    VectorRecord rec;
    EXPECT_EQ(ParseVectorLine(c.line, rec, reading), c.result);
    // For an unknown command only the return value counts; the R(0) in those rows is never
    // compared.
    if (c.result == 1) continue;
    const VectorRecord &e = c.expected;
    EXPECT_EQ(rec.command, e.command);
    EXPECT_DOUBLE_EQ(rec.x, e.x);
    EXPECT_DOUBLE_EQ(rec.y, e.y);
    EXPECT_DOUBLE_EQ(rec.thickness, e.thickness);
    EXPECT_DOUBLE_EQ(rec.number, e.number);
    EXPECT_EQ(rec.lineColour, e.lineColour);
    EXPECT_EQ(rec.fillColour, e.fillColour);
    EXPECT_EQ(rec.fontName, e.fontName);
    EXPECT_DOUBLE_EQ(rec.fontSize, e.fontSize);
    EXPECT_EQ(rec.fontColour, e.fontColour);
    EXPECT_EQ(rec.text, e.text);
    EXPECT_EQ(rec.fontStyle, e.fontStyle);
    EXPECT_EQ(rec.noFill, e.noFill);
    EXPECT_EQ(rec.corner, e.corner);
    // Holds for the PAGE row too: its record carries the page it leaves, while the reading has
    // already moved on.
    EXPECT_EQ(rec.page, 1);
  }
}

TEST_F(VectorDrawingTest, ReadingStateAcrossLines) {
  // One reading is shared by all the lines below, because page, delimiter and settings mark have
  // to carry over from line to line.
  VectorReading reading;
  VectorRecord rec;
  // PAGE 5 and then PAGE without operand.
  EXPECT_EQ(ParseVectorLine("PAGE\t5", rec, reading), 0);
  EXPECT_EQ(reading.page, 5);
  EXPECT_EQ(reading.pageCount, 5);
  EXPECT_EQ(ParseVectorLine("PAGE\t2", rec, reading), 0);
  EXPECT_EQ(ParseVectorLine("PAGE", rec, reading), 0);
  EXPECT_EQ(reading.page, 3);
  // pageCount keeps the highest page seen: going back to page 2 and on to 3 leaves it at 5.
  EXPECT_EQ(reading.pageCount, 5);
  // Both forms hold the page at its limit.
  EXPECT_EQ(ParseVectorLine("PAGE\t100000", rec, reading), 0);
  // The page already stands at the limit of 100000, so this step would make it 100001 if it were
  // not held.
  EXPECT_EQ(ParseVectorLine("PAGE", rec, reading), 0);
  EXPECT_EQ(reading.page, kVectorMaxLines);
  EXPECT_EQ(reading.pageCount, kVectorMaxLines);
  reading.page = 3;
  EXPECT_EQ(ParseVectorLine("GOTO\t1,1", rec, reading), 0);
  EXPECT_EQ(rec.page, 3);
  // The delimiter: after SETLIMCHAR the double quote is an ordinary character.
  EXPECT_EQ(ParseVectorLine("SETLIMCHAR\t'", rec, reading), 0);
  EXPECT_EQ(reading.delimiter, '\'');
  EXPECT_EQ(ParseVectorLine("TEXT\t'x, y',12", rec, reading), 0);
  EXPECT_EQ(rec.text, "x, y");
  EXPECT_EQ(ParseVectorLine("TEXT\t\"x, y\"", rec, reading), 2);  // " y\"" is no size
  EXPECT_EQ(rec.text, "\"x");
  // A delimited text without its closing delimiter keeps the rest of the line.
  EXPECT_EQ(ParseVectorLine("TEXT\t'open, text", rec, reading), 0);
  EXPECT_EQ(rec.text, "open, text");
  // Settings lines mark the reading.
  EXPECT_FALSE(reading.settingsInFile);
  // Even a key that doesn't exist is accepted with 0 and counts as a settings line.
  EXPECT_EQ(ParseVectorLine("#NoSuchKey\t1", rec, reading), 0);
  EXPECT_TRUE(reading.settingsInFile);
}

TEST_F(VectorDrawingTest, Colours) {
  // Six hex digits are read as blue, green, red, with or without a leading #. An unknown word
  // gives 0, which is black, while empty text and -1 give -1, no colour.
  const std::vector<std::pair<const char *, int32_t>> cases = {
      {"0000FF", Rgb(255, 0, 0)}, {"FF0000", Rgb(0, 0, 255)}, {"00FF00", Rgb(0, 255, 0)},
      {"#102030", 0x102030},       {"$FF", 255},                {"RED", Rgb(255, 0, 0)},
      {"red", Rgb(255, 0, 0)},     {"Red", Rgb(255, 0, 0)},     {"nosuchword", 0},
      {"", -1},                    {"grey", Rgb(128, 128, 128)}, {"DarkSlateGrey", Rgb(47, 79, 79)},
      {"-1", -1},
  };
  for (const auto &[text, value] : cases) EXPECT_EQ(VectorColour(text), value) << text;
  // GREY right after GRAY; every word gives its table value.
  int gray = -1;
  for (int i = 0; i < kSvgColourCount; ++i) {
    const SvgColourName &c = SvgColourNames[i];
    if (std::string(c.name) == "GRAY") gray = i;
    // Names made of hex digits alone are left out of the comparison, since such text can also be
    // read as a number.
    const bool hex = std::string(c.name).find_first_not_of("0123456789ABCDEF") == std::string::npos;
    if (!hex) {
      EXPECT_EQ(VectorColour(c.name), Rgb(c.r, c.g, c.b)) << c.name;
    }
  }
  // Stops here if GRAY is missing; with gray still at -1 the next check would look at entry 0.
  ASSERT_GE(gray, 0);
  EXPECT_STREQ(SvgColourNames[gray + 1].name, "GREY");
  EXPECT_STREQ(SvgColourNames[7].name, "BLACK");
}

TEST_F(VectorDrawingTest, ColourWordsEqualWebcolorsSvgTable) {
  std::string out;
  // Takes the reference table from the Python package, one line per colour with the name and three
  // decimal values. A missing package makes the program fail, and the test stops with the hint
  // below.
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import webcolors\nfor n, h in webcolors.CSS3_NAMES_TO_HEX.items():\n"
                        "  r, g, b = webcolors.hex_to_rgb(h)\n  print(n.upper(), r, g, b)\n"},
                       out),
            0)
      << "python3-webcolors (scripts/setup.sh test installs it)";
  std::istringstream in(out);
  std::string name;
  int count = 0;
  while (in >> name) {
    int r, g, b;
    in >> r >> g >> b;
    ++count;
    EXPECT_EQ(VectorColour(name), Rgb(r, g, b)) << name;
  }
  // Without the count, empty or cut-off output would pass, as the loop would then compare little
  // or nothing.
  EXPECT_EQ(count, 147);
}

TEST_F(VectorDrawingTest, GotoLineDrawsAt10mmOffsetsAndContinues) {
  VectorDrawing d;
  const Page p = Drawn(d, "GOTO\t10,20\nLINE\t30,20\nLINE\t30,40\n");
  const int32_t ox = PageGeometry.offsetX, oy = PageGeometry.offsetY;
  // With an offset of 0 the sums below would hold even if the drawing forgot to add it.
  EXPECT_GT(ox, 0);
  const auto moves = Of<RecMoveTo>(p);
  const auto lines = Of<RecLineTo>(p);
  ASSERT_FALSE(moves.empty());
  ASSERT_EQ(lines.size(), 2u);
  // Neither LINE adds a move of its own, so the last recorded move is the one from GOTO.
  EXPECT_EQ(moves.back().p, (Point{100 + ox, 200 + oy}));
  EXPECT_EQ(lines[0].p, (Point{300 + ox, 200 + oy}));  // 20 mm long
  EXPECT_EQ(lines[1].p, (Point{300 + ox, 400 + oy}));  // from the first line's end
  const auto pens = Of<RecPen>(p);
  ASSERT_FALSE(pens.empty());
  // No thickness was given, so this is the starting value of 0.5 mm.
  EXPECT_EQ(pens.back().pen.width, 5);
}

TEST_F(VectorDrawingTest, RectWithOuterLimitsLiesInside) {
  for (bool outer : {false, true}) {
    VectorSettings.outerLimits = outer;
    VectorDrawing d;
    const Page p = Drawn(d, "GOTO\t10,10\nRECT\t30,20,1\n");
    const int32_t x = 100 + PageGeometry.offsetX, y = 100 + PageGeometry.offsetY;
    const auto rects = Of<RecRectangle>(p);
    ASSERT_FALSE(rects.empty());
    // With outer limits the 1 mm line, 10 units wide, is moved in by half its width. The left side
    // goes from x to x + 5 and the right from x + 300 to x + 295, so the line's outer edge fits
    // the given size.
    const int32_t dd = outer ? 5 : 0;
    EXPECT_EQ(rects.back().r, (Rect{x + dd, y + dd, x + 300 - dd, y + 200 - dd})) << outer;
    EXPECT_EQ(Of<RecPen>(p).back().pen.width, 10);
  }
}

TEST_F(VectorDrawingTest, StateOfEveryPageDrawingOfTheShownPageOnly) {
  VectorDrawing d;
  const std::string text =
      "GOTO\t1,1\nSETLINECOLOUR\tred\nLINE\t5,5\nPAGE\nSETLINETHICKNESS\t2\nGOTO\t2,2\nLINE\t9,9\n"
      "PAGE\t4\nCIRCLE\t3\n";
  Page p1 = Drawn(d, text, 1);
  EXPECT_EQ(d.pageCount, 4);
  // Page 2 also has a LINE, so a count of one shows that other pages are not drawn.
  EXPECT_EQ(Of<RecLineTo>(p1).size(), 1u);
  EXPECT_TRUE(Of<RecEllipse>(p1).empty());
  Page p2;
  d.currentPage = 2;
  // Drawn again from the records already read; changing currentPage is enough to show another
  // page.
  d.DrawPage(p2, false, false, "");
  const auto lines = Of<RecLineTo>(p2);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].p.x, 90 + PageGeometry.offsetX);
  // Drawing page 2 still runs through the commands of page 1 for their effect: red comes from
  // there, the 2 mm thickness from page 2 itself.
  EXPECT_EQ(Of<RecPen>(p2).back().pen, (Pen{kRed, 20, PenStyle::Solid}));  // colour of page 1
  Page p3;
  d.currentPage = 3;
  d.DrawPage(p3, false, false, "");
  // PAGE 4 jumps over page 3, which exists and counts but stays empty.
  EXPECT_TRUE(Of<RecLineTo>(p3).empty());
  Page p4;
  d.currentPage = 4;
  d.DrawPage(p4, false, false, "");
  const auto circles = Of<RecEllipse>(p4);
  ASSERT_EQ(circles.size(), 1u);
  // The operand of CIRCLE is the radius: 3 mm gives a diameter of 60 units.
  EXPECT_EQ(circles[0].r.right - circles[0].r.left, 60);
}

TEST_F(VectorDrawingTest, MemoOfFaultsAndFaultyRecordStillDrawn) {
  VectorDrawing d;
  const Page p = Drawn(d, "; a comment\n\nJUMP\t1,2\nGOTO \t1,2\nGOTO\t15\nLINE\t25,0\n   \n");
  EXPECT_TRUE(MemoHas(d, "    3 : Unknown command : JUMP\t1,2"));
  EXPECT_TRUE(MemoHas(d, "    4 : Unknown command : GOTO \t1,2"));
  EXPECT_TRUE(MemoHas(d, "    5 : Format error : GOTO\t15"));
  EXPECT_TRUE(MemoHas(d, "7 lines."));
  EXPECT_EQ(d.memo.front(), "Reading ...");
  // GOTO 15 moved to X 15, Y 0.
  const auto moves = Of<RecMoveTo>(p);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().p, (Point{150 + PageGeometry.offsetX, PageGeometry.offsetY}));
  // Entry 0 is unused and comment, blank and unknown lines take an entry too, so records[n]
  // belongs to line n: 7 lines give 8 entries.
  EXPECT_EQ(d.records.size(), 8u);
  EXPECT_EQ(d.records[5].command, kVecGoto);
  EXPECT_EQ(d.records[3].command, 0);
}

TEST_F(VectorDrawingTest, EveryReadingStartsWithTheDoubleQuote) {
  VectorDrawing d;
  Drawn(d, "SETLIMCHAR\t'\nTEXT\t'a, b'\n");
  EXPECT_EQ(d.records[2].text, "a, b");
  // A second reading (a reload) reads the same file the same way, and a file without
  // SETLIMCHAR is read with the double quote.
  Drawn(d, "SETLIMCHAR\t'\nTEXT\t'a, b'\n");
  EXPECT_EQ(d.records[2].text, "a, b");
  // If the single quote from the reading before were still in force, the text would end at the
  // comma, as "c with its leading quote.
  Drawn(d, "TEXT\t\"c, d\"\n");
  EXPECT_EQ(d.records[1].text, "c, d");
}

TEST_F(VectorDrawingTest, ReloadOfAShorterFileResetsThePageCount) {
  VectorDrawing d;
  Drawn(d, "PAGE\t5\nGOTO\t1,1\n");
  EXPECT_EQ(d.pageCount, 5);
  // Read thus runs while the current page lies beyond the two pages of the new file; Drawn sets it
  // to 1 only afterwards.
  d.currentPage = 5;
  Drawn(d, "GOTO\t1,1\nPAGE\nGOTO\t1,1\n", 1);
  EXPECT_EQ(d.pageCount, 2);
}

TEST_F(VectorDrawingTest, ReadingStopsAfter100000Lines) {
  std::string text;
  text.reserve(1200000);
  for (int i = 0; i < kVectorMaxLines + 5; ++i) text += "GOTO\t1,1\n";
  VectorDrawing d;
  ASSERT_EQ(d.Read(Write("BIG.TXT", text)), 0);
  // The five lines past the limit are not stored; the one extra entry is the unused entry 0.
  EXPECT_EQ(d.records.size(), static_cast<size_t>(kVectorMaxLines + 1));
  EXPECT_TRUE(MemoHas(d, "Maximal line number reached"));
  EXPECT_TRUE(MemoHas(d, "100000 lines."));
}

TEST_F(VectorDrawingTest, FormatSettingsLineSwitchesThePaper) {
  // Starts from a format other than 0, so that the change made by the file can be seen.
  PageSettings.format = 2;
  const int32_t top = PageSettings.topMargin;
  VectorDrawing d;
  Drawn(d, "#FORMAT\t0\n#Comment a note\n#TopMargin\tbad\nGOTO\t1,1\n");
  EXPECT_EQ(PageSettings.format, 0);
  EXPECT_EQ(PageSettings.topMargin, top);  // a bad value is ignored
  EXPECT_TRUE(d.settingsInFile);
  EXPECT_EQ(CommentLines.count, 1);
  // The bad margin is dropped silently: it leaves no error behind for the caller to show.
  EXPECT_FALSE(ErrorPending());
}

TEST_F(VectorDrawingTest, CoordinatesFarOutsideAreClamped) {
  VectorDrawing d;
  // Each of these is too large for a 32-bit coordinate, and C++ leaves converting such a double to
  // an integer undefined, so the values must be limited first.
  const Page p = Drawn(d, "GOTO\t1e300,-1e300\nLINE\t4e9,5\nRECT\t1e200,1e200\nCIRCLE\t1e30\n");
  const auto lines = Of<RecLineTo>(p);
  ASSERT_EQ(lines.size(), 1u);
  // A coordinate that overflowed would typically come out negative.
  EXPECT_GT(lines[0].p.x, 0);
}

// A position of two hundred nines reaches the text box held at the edge of the plane.
TEST_F(VectorDrawingTest, TextBoxAfterAFarGotoIsHeld) {
  std::ifstream in(VX_FIXTURES "/fuzz/PVec2/goto_nines.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  VectorDrawing d;
  const Page p = Drawn(d, text.str());
  const auto texts = Of<RecText>(p);
  // Also catches a seed file that could not be opened, since an empty drawing has no texts.
  ASSERT_FALSE(texts.empty());
  // The limit is met exactly, with no page offset on top of it.
  for (const RecText &t : texts) EXPECT_EQ(t.p.x, 1000000000) << t.text;
}

TEST_F(VectorDrawingTest, PolygonLimits) {
  VectorDrawing d;
  // The current position is the first point of a polygon, so this one has only two, from GOTO and
  // POLYGON, and is refused with a memo line.
  std::string text = "GOTO\t1,1\nPOLYGON\t2,2\nPOLYGONCLOSE\nGOTO\t0,0\n";
  for (int i = 0; i < 257; ++i) text += "POLYGON\t" + std::to_string(i % 50) + ",3\n";
  text += "POLYGONCLOSE\t0.2,red,blue\nPOLYGON\t1,1\nPOLYGON\t2,1\nPOLYGONCLOSE\t,,nofill\n";
  const Page p = Drawn(d, text);
  EXPECT_TRUE(MemoHas(d, "    3 : Polygone points below 3"));
  EXPECT_TRUE(MemoHas(d, "  261 : Polygone : too many points"));
  const auto polys = Of<RecPolygon>(p);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].points.size(), 257u);
  const auto open = Of<RecPolyline>(p);
  ASSERT_EQ(open.size(), 1u);
  // With nofill the outline is a polyline, which doesn't close by itself: start, two points and
  // the start again.
  EXPECT_EQ(open[0].points.size(), 4u);
  EXPECT_EQ(open[0].points.front(), open[0].points.back());
}

TEST_F(VectorDrawingTest, TextAndTextBoxOverflow) {
  VectorDrawing d;
  // The empty operands of the last TEXT keep their places, so that 90 is read as the angle, the
  // sixth operand.
  const Page p = Drawn(d, "GOTO\t10,10\nTEXT\tHello,12,Arial,red,1\nGOTO\t10,30\n"
                          "TEXTBOX\t\"a long text that never fits, no\",5,3\nTEXT\tTurned,,,,,90\n");
  EXPECT_TRUE(MemoHas(d, "    4 : Box too small : a long text that never fits, no"));
  const auto texts = Of<RecText>(p);
  // The lower bound leaves open how much of the text in the too small box is drawn.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Hello");
  EXPECT_EQ(texts[0].p, (Point{100 + PageGeometry.offsetX, 100 + PageGeometry.offsetY}));
}

TEST_F(VectorDrawingTest, PicturesScaledToTheWidth) {
  const std::string pics = std::string(VX_FIXTURES) + "/pictures/";
  // A metafile picture of 400 x 200 units.
  Page meta{400, 200, 4000, 2000, {}};
  {
    Canvas c(meta);
    // Blue marks the metafile's content, so that it can be found again on the page at the end.
    c.brush.colour = Rgb(0, 0, 255);
    c.Rectangle(0, 0, 400, 200);
  }
  const std::string emf = dir_.Path("P.EMF"), wmf = dir_.Path("P.WMF");
  // The switch selects the kind of metafile written, so it must be changed between the two saves.
  PageSettings.enhancedWmf = true;
  ASSERT_EQ(SavePageMetafile(meta, emf, 0, 0), 0);
  PageSettings.enhancedWmf = false;
  ASSERT_EQ(SavePageMetafile(meta, wmf, 0, 0), 0);
  // A picture of 1200 x 10 pixels gives the warning and is drawn.
  Picture wide;
  wide.width = 1200;
  wide.height = 10;
  wide.pixels.assign(12000, 0xFF00FF00u);
  ASSERT_EQ(WriteBmpFile(wide, dir_.Path("WIDE.BMP")), 0);
  std::string text = "GOTO\t10,10\n";
  for (const std::string &f : {pics + "rgb24.bmp", pics + "base.gif", pics + "base.jpg"})
    text += "IMAGE\t" + f + ",32,0.3,,40\n";
  text += "IMAGE\t" + emf + ",40\nIMAGE\t" + wmf + ",40\nIMAGE\t" + dir_.Path("WIDE.BMP") + ",60\n";
  // D.TXT is the drawing itself, which Drawn has just written: a file that exists but is no
  // picture. The line before it names a file that doesn't exist, and the two get different
  // messages.
  text += "IMAGE\t" + dir_.Path("MISSING.BMP") + ",10\nIMAGE\t" + dir_.Path("D.TXT") + ",10\n";
  text += "TIMAGE\t" + pics + "base.gif,10\nTIMAGE\t" + pics + "rgb24.bmp,16\n";
  VectorDrawing d;
  const Page p = Drawn(d, text);
  const int32_t x = 100 + PageGeometry.offsetX, y = 100 + PageGeometry.offsetY;
  const auto pictures = Of<RecPicture>(p);
  // The two metafiles leave no picture record because they are played as drawing calls; the
  // missing file, D.TXT and the GIF given to TIMAGE leave none either.
  ASSERT_EQ(pictures.size(), 5u);  // three raster pictures, the wide one, the TIMAGE
  // 16 x 12 pixels at 32 mm: 24 mm high, centred in 40 mm.
  EXPECT_EQ(pictures[0].r, (Rect{x, y + 80, x + 320, y + 80 + 240}));
  EXPECT_EQ(pictures[3].r.right - pictures[3].r.left, 600);
  // The height follows from the width: 600 units for 1200 pixels makes 10 pixels 5 units high.
  EXPECT_EQ(pictures[3].r.bottom - pictures[3].r.top, 5);
  // TIMAGE gives its picture a transparent colour, which IMAGE does not.
  EXPECT_NE(pictures[4].transparent, kNoColour);
  EXPECT_EQ(pictures[0].transparent, kNoColour);
  EXPECT_TRUE(MemoHas(d, "    7 : Graph warning error : " + dir_.Path("WIDE.BMP") + " - large image"));
  EXPECT_TRUE(MemoHas(d, "    7 :  X=1200 Y=10") || MemoHas(d, "    7 : X=1200 Y=10"));
  EXPECT_TRUE(MemoHas(d, "    8 : Image file not found : " + dir_.Path("MISSING.BMP")));
  EXPECT_TRUE(MemoHas(d, "    9 : Unknown file format : " + dir_.Path("D.TXT")));
  EXPECT_TRUE(MemoHas(d, "   10 : Image format not BMP or image file not found : " + pics + "base.gif"));
  // The metafiles are played into their rectangles: blue fills there.
  int blueRects = 0;
  for (const Record &r : p.records)
    if (const auto *b = std::get_if<RecBrush>(&r)) blueRects += b->brush.colour == Rgb(0, 0, 255);
  // One blue fill for each of the EMF and the WMF.
  EXPECT_GE(blueRects, 2);
  // Frames of 0.3 mm around the three first pictures.
  EXPECT_GE(Of<RecRectangle>(p).size(), 3u);
}

TEST_F(VectorDrawingTest, WritingPagesNamesThemByNumber) {
  VectorDrawing d;
  ASSERT_EQ(d.Read(Write("D.TXT", "GOTO\t1,1\nLINE\t5,5\nPAGE\nCIRCLE\t3\nPAGE\nRECT\t4,4\n")), 0);
  ASSERT_EQ(d.pageCount, 3);
  PageSettings.fileFormat = 1;
  // With several pages each name gets its page number before the extension, and the plain name is
  // not written.
  EXPECT_EQ(d.WritePages(dir_.Path("D.WMF")), 0);
  for (const char *n : {"D_1.WMF", "D_2.WMF", "D_3.WMF"}) EXPECT_TRUE(std::filesystem::exists(dir_.Path(n))) << n;
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("D.WMF")));
  // WritePages moves currentPage along as it writes and leaves it on the last page.
  EXPECT_EQ(d.currentPage, 3);
  VectorDrawing one;
  ASSERT_EQ(one.Read(Write("E.TXT", "GOTO\t1,1\nLINE\t5,5\n")), 0);
  PageSettings.fileFormat = 0;
  // A single page gets no number, and file format 0 changes the extension to EMF.
  EXPECT_EQ(one.WritePages(dir_.Path("E.WMF")), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("E.EMF")));
}

// The pages a file asks for are written one by one under a progress window that can stop
// them; what was written stays, the rest is not begun.
std::vector<int32_t> g_stepped;
// The count at which StepCount asks to stop; 0 lets it run to the end.
int32_t g_stopAfter = 0;
class PageCount : public CountWindowLink {
 public:
  // Returning false stops the writing after the page being counted: with a stop at 3, page 3 is
  // still written and page 4 is not begun.
  bool StepCount(int32_t &counter, int32_t) override {
    g_stepped.push_back(counter);
    return g_stopAfter == 0 || counter < g_stopAfter;
  }
  void EndCount(int32_t, int32_t, int32_t, const std::string &) override {}
};
int32_t g_total = 0;
// Takes the place of the progress window. It keeps the announced total for the test to check, and
// the caller owns the returned link.
std::unique_ptr<CountWindowLink> StartPageCount(WindowHandle, int32_t caption, int32_t, int32_t, int32_t, int32_t,
                                                int32_t total, bool, const std::string &) {
  EXPECT_EQ(caption, 2350);
  g_total = total;
  return std::make_unique<PageCount>();
}

TEST_F(VectorDrawingTest, WritingManyPagesShowsProgressAndCanBeCancelled) {
  StartCountHook_Set(&StartPageCount);
  // Runs on every way out, including an ASSERT that leaves the test early; otherwise later tests
  // would still write under this hook.
  struct Restore {
    ~Restore() {
      StartCountHook_Set(nullptr);
      g_stopAfter = 0;
    }
  } restore;
  std::ifstream in(VX_FIXTURES "/fuzz/PVec2/page_past_limit.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  VectorDrawing d;
  ASSERT_EQ(d.Read(Write("P.TXT", text.str())), 0);
  EXPECT_EQ(d.pageCount, kVectorMaxLines);  // not one page more
  PageSettings.fileFormat = 1;
  g_stopAfter = 3;
  g_stepped.clear();
  EXPECT_EQ(d.WritePages(dir_.Path("P.WMF")), kVectorWriteCancelled);
  EXPECT_EQ(g_total, kVectorMaxLines);
  EXPECT_EQ(g_stepped, (std::vector<int32_t>{1, 2, 3}));
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(std::filesystem::exists(dir_.Path("P_" + std::to_string(i) + ".WMF")), i <= 3) << i;
  ClearErrorStack();
  // Pages run to the end when nobody stops them.
  ASSERT_EQ(d.Read(Write("Q.TXT", "GOTO\t1,1\nPAGE\t4\nLINE\t5,5\n")), 0);
  g_stopAfter = 0;
  g_stepped.clear();
  EXPECT_EQ(d.WritePages(dir_.Path("Q.WMF")), 0);
  // Pages 2 and 3 hold no commands but are counted and written like the others.
  EXPECT_EQ(g_stepped, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("Q_4.WMF")));
}

TEST_F(VectorDrawingTest, MissingFileIsReported) {
  VectorDrawing d;
  EXPECT_EQ(d.Read(dir_.Path("NONE.TXT")), kVectorOpenPassedOn);
  EXPECT_FALSE(d.loaded);
  // The failure shows in three places: the return code, the loaded flag and an entry on the error
  // stack.
  EXPECT_TRUE(ErrorPending());
}

}  // namespace
