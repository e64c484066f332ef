/*
 * Loads range data and a raster from small files, draws bar chart pages and checks the recorded
 * drawing calls instead of pixels. Load writes both files and has the model read them, which fills
 * its lines, value range and title; DrawChart then works from these and leaves the page in
 * m_.lastPage. Read turns the records of that page into lists of shapes with the colours in force.
 * BarChart and PageSettings are shared settings that DrawChart depends on, and directives in a
 * data file can change them during Load.
 */
#include "charts/PChart3b.h"

#include "charts/bar_chart_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "charts/BarChartParams.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "common/vx_tmpdir.h"
#include "support/hserr2.h"

using namespace vxgdi;

namespace {

// The fixture base supplies the model m_, the temporary directory and Write, which stores a text
// as a file and returns its name.
class BarChartTest : public BarChartFixture {
 protected:
  // A raster of three columns and a data file of the given body.
  int32_t Load(const std::string &body, const std::string &raster = "A,10\nB,20\nC,30\n;\n") {
    // Both names are set at each call because a failed raster load empties the raster name. The
    // ";D:" line put before the body names the same raster file.
    m_.rasterFileName = Write("t.psc", raster);
    m_.dataFileName = Write("t.dat", ";D:1,T.CFG,t.psc\n" + body);
    return m_.LoadChartData();
  }
  std::vector<int32_t> Errors() {
    std::vector<int32_t> ids;
    int32_t id, passed, io;
    std::string text;
    while (NextErrorEntry(id, passed, io, text)) ids.push_back(id);
    return ids;
  }
};

TEST_F(BarChartTest, StripQuotes) {
  EXPECT_EQ(StripQuotes("'abc'"), "abc");
  EXPECT_EQ(StripQuotes("\"a\""), "a");
  EXPECT_EQ(StripQuotes("abc"), "abc");
  // A lone quote is the opening and the closing one at once; removing one character from each end
  // must not reach past the text.
  EXPECT_EQ(StripQuotes("'"), "");
}

TEST_F(BarChartTest, RasterFileReadToItsLastLine) {
  // A tab or a comma separates name and value, and blank lines and lines starting with ";" give no
  // column. The last line has no line end, which must not lose it.
  m_.rasterFileName = Write("r.psc", "; scale\nJurassic\t201.3\n\nCretaceous\t145.0\nPaleogene\t66");
  ASSERT_EQ(m_.ReadRasterFile(), 0);
  ASSERT_EQ(m_.raster.size(), 3u);  // the last line counts
  EXPECT_EQ(m_.raster[0].name, "Jurassic");
  EXPECT_DOUBLE_EQ(m_.raster[1].value, 145.0);
  EXPECT_EQ(m_.raster[2].name, "Paleogene");
  m_.rasterFileName = Write("bad.psc", "X,abc\n");
  EXPECT_NE(m_.ReadRasterFile(), 0);
  m_.rasterFileName = dir_.Path("none.psc");
  EXPECT_EQ(m_.ReadRasterFile(), kBarRasterOpen);
  std::string many;
  // The raster has a fixed limit, and 513 columns exceed it; the reader reports this instead of
  // cutting the list short silently.
  for (int i = 0; i < 513; ++i) many += "c" + std::to_string(i) + "," + std::to_string(i) + "\n";
  m_.rasterFileName = Write("many.psc", many);
  EXPECT_EQ(m_.ReadRasterFile(), kBarRasterFull);
}

// One reading with its expected result. When error is not 0, the text columns and the range are
// not compared, so their zeros in such a row mean nothing.
struct ReaderCase {
  const char *name;
  const char *body;
  int32_t error;
  int textColumns;
  double min, max;
};

TEST_F(BarChartTest, ReaderCases) {
  // The range runs from the smallest to the largest value unless directives set it: #MIN 65 with
  // #MAX 145 wins over data from 1 to 200, and #MIN 0 alone lowers just the start. Where every
  // value is 10, the range is widened by 1 on each side to 9..11, so that scaling has a width to
  // divide by.
  const ReaderCase cases[] = {
      {"one text column", "Taxon a\t12.5\t15.0\nTaxon b\t20\t40\n", 0, 1, 12.5, 40},
      {"two text columns", "Taxon a\tAuthor\t12.5\t15.0\n", 0, 2, 12.5, 15},
      {"commas", "x,1,2\ny,3,9\n", 0, 1, 1, 9},
      {"min max directives change nothing", "#MIN\t5000\n#MAX\t0\nx\t1\t2\n", 0, 1, 1, 2},
      {"min max set the range", "#MIN\t65\n#MAX\t145\nx\t1\t200\n", 0, 1, 65, 145},
      {"min 0", "#MIN\t0\nx\t10\t20\n", 0, 1, 0, 20},
      {"one value everywhere", "x\t10\t10\n", 0, 1, 9, 11},
      // Values past 10^9 are values: the range is theirs.
      {"values past 10^9", "x\t2e9\t3e9\ny\t2.5e9\t4e9\n", 0, 1, 2e9, 4e9},
      {"values below -10^9", "x\t-4e9\t-3e9\n", 0, 1, -4e9, -3e9},
      {"data line is the last line", ";C:x\nx\t1\t2", 0, 1, 1, 2},
      {"no data line", ";C:only\n#TITLE x\n", kBarDataNoLine, 0, 0, 0},
      {"no separator", "just text\n", kBarDataNoSeparator, 0, 0, 0},
  };
  for (const ReaderCase &c : cases) {
    SCOPED_TRACE(c.name);
    ClearErrorStack();
    EXPECT_EQ(Load(c.body), c.error);
    if (c.error != 0) continue;
    EXPECT_EQ(m_.textColumns, c.textColumns);
    EXPECT_DOUBLE_EQ(m_.valueMin, c.min);
    EXPECT_DOUBLE_EQ(m_.valueMax, c.max);
  }
}

TEST_F(BarChartTest, FullListAndFieldErrors) {
  std::string many;
  // The loop includes kBarChartLinesMax itself and so writes one line more than the list holds.
  for (size_t i = 0; i <= kBarChartLinesMax; ++i) many += "x,1,2\n";
  EXPECT_EQ(Load(many), kBarDataFull);
  ClearErrorStack();
  EXPECT_EQ(Load("x\t1\t2\ny\tz\t3\n"), 1030201);  // the field reader's error, passed on
  EXPECT_NE(Load("x\t1\t2\ny\t2\n"), 0);  // a missing value ends reading
  ClearErrorStack();
  // Load is bypassed here because it would set the raster name to a file that exists. The data
  // file has no ";D:" line either, so the missing name set here is the one tried.
  m_.rasterFileName = dir_.Path("none.psc");
  m_.dataFileName = Write("t.dat", "x\t1\t2\n");
  EXPECT_EQ(m_.LoadChartData(), kBarRasterFailed);
  EXPECT_EQ(m_.rasterFileName, "");
}

TEST_F(BarChartTest, ColoursStylesAndMultipleLines) {
  // A colour may be decimal (255) or hex without a prefix (FF00), and -1 is kept as it is. A
  // missing style is stored as -1, which stays distinct from 0, the style that draws no bar.
  // Quotes are removed before texts are compared, so 'a' repeats a.
  ASSERT_EQ(Load("a\t1\t2\t255\t3\nb\t1\t2\tFF00\na\t1\t2\t-1\t0\n'a'\t2\t3\n"), 0);
  ASSERT_EQ(m_.lines.size(), 4u);
  EXPECT_EQ(m_.lines[0].colour, 255);
  EXPECT_EQ(m_.lines[0].style, 3);
  EXPECT_EQ(m_.lines[1].colour, 0xFF00);
  EXPECT_EQ(m_.lines[1].style, -1);
  EXPECT_EQ(m_.lines[2].colour, -1);
  EXPECT_EQ(m_.lines[2].style, 0);
  EXPECT_EQ(m_.lines[3].text1, "a");
  EXPECT_TRUE(m_.multipleLines);
  ASSERT_EQ(Load("a\t1\t2\nb\t1\t2\n"), 0);
  EXPECT_FALSE(m_.multipleLines);
}

TEST_F(BarChartTest, DirectivesSetParametersTitleAndMargins) {
  // Directive names match in any mix of case. The title keeps its ";" at this stage; it is split
  // into two parts when the page is drawn. #MRG tells whether there are margins while the setting
  // says there are none, so 0 turns noMargins on.
  ASSERT_EQ(Load("#lInEsPeRpAgE\t30\n#TITLE Ranges;Stages\n#MRG\t0\nx\t1\t2\n"), 0);
  EXPECT_EQ(BarChart.linesPerPage, 30);
  EXPECT_EQ(m_.titleText, "Ranges;Stages");
  EXPECT_TRUE(PageSettings.noMargins);
  EXPECT_TRUE(m_.directivesRead);
  // A parameter can also be named by its number: #2 sets the lines per page just as the name does
  // above. The unknown directive is passed over without failing the load.
  ASSERT_EQ(Load("#2\t40\n#MRG\t1\n#UNKNOWN\t5\n#COMMENT hello\nx\t1\t2\n"), 0);
  EXPECT_EQ(BarChart.linesPerPage, 40);
  EXPECT_FALSE(PageSettings.noMargins);
  EXPECT_EQ(CommentLines.lines[0], "hello");
}

// A range file read again (a redraw, or after the adjustment is written) shows its comment
// once; two different comments stay two.
TEST_F(BarChartTest, CommentOfAFileReadTwiceIsShownOnce) {
  const char *const body = "#COMMENT Fundort Kalkberg\n#COMMENT second\nx\t1\t2\n";
  ASSERT_EQ(Load(body), 0);
  ASSERT_EQ(Load(body), 0);
  EXPECT_EQ(CommentLines.count, 2);
  EXPECT_EQ(CommentLines.lines[0], "Fundort Kalkberg");
  EXPECT_EQ(CommentLines.lines[1], "second");
}

TEST_F(BarChartTest, ReversedRangeWarnsAndIsNotDrawn) {
  // With all data shown, a range cannot be hidden for lying outside the scale, so the reversed
  // order is the one reason left for hiding the first line.
  BarChart.showAllData = true;
  ASSERT_EQ(Load("a\t5\t2\nb\t1\t3\n"), 0);
  std::vector<int32_t> ids = Errors();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0], kBarDataReversed);
  // The end comes first in these calls and the start second: the line "5 2" is asked as (2, 5) and
  // the line "1 3" as (3, 1).
  EXPECT_FALSE(m_.RangeVisible(2, 5));
  EXPECT_TRUE(m_.RangeVisible(3, 1));
}

// ---------------------------------------------------------------------------------------------
// The recorded drawing of a page.
struct Drawn {
  // The lists run in pairs with equal indexes: textColour belongs to texts, rectBrush to rects and
  // linePen to lines. Read must therefore add to both lists of a pair together.
  std::vector<RecText> texts;
  std::vector<Rect> rects;
  std::vector<Colour> rectBrush;
  std::vector<Colour> textColour;
  std::vector<Rect> ellipses;
  std::vector<std::pair<Point, Point>> lines;
  std::vector<Colour> linePen;
};

// Replays the records in order. Brush, pen and text colour records just change the current state,
// and each later shape is stored with the state it was drawn in. Fonts and polygons are passed
// over; tests that need them go through the page records themselves.
Drawn Read(const Page &p) {
  Drawn d;
  Brush brush;
  Pen pen;
  Colour textColour = 0;
  Point pos;
  for (const Record &r : p.records) {
    if (auto b = std::get_if<RecBrush>(&r)) brush = b->brush;
    else if (auto q = std::get_if<RecPen>(&r)) pen = q->pen;
    else if (auto t = std::get_if<RecTextColour>(&r)) textColour = t->colour;
    else if (auto t = std::get_if<RecText>(&r)) {
      d.texts.push_back(*t);
      d.textColour.push_back(textColour);
    } else if (auto t = std::get_if<RecRectangle>(&r)) {
      d.rects.push_back(t->r);
      d.rectBrush.push_back(brush.colour);
    } else if (auto t = std::get_if<RecEllipse>(&r)) {
      d.ellipses.push_back(t->r);
    } else if (auto t = std::get_if<RecMoveTo>(&r)) {
      pos = t->p;
    } else if (auto t = std::get_if<RecLineTo>(&r)) {
      // A line starts where the last move or line ended and leaves the position at its own end, so
      // one move followed by several lines gives connected pieces.
      d.lines.push_back({pos, t->p});
      d.linePen.push_back(pen.colour);
      pos = t->p;
    }
  }
  return d;
}

bool HasText(const Drawn &d, const std::string &s) {
  for (const RecText &t : d.texts)
    if (t.text == s) return true;
  return false;
}

TEST_F(BarChartTest, BarsSitAtTheirValuesAndRows) {
  BarChart.linesPerPage = 10;
  BarChart.headLines = 1;
  BarChart.lineLegend = false;
  // Without a frame and line legend nothing is drawn as a rectangle after the bars, so they can be
  // taken from the end of the list.
  PageSettings.frameThickness = 0;
  ASSERT_EQ(Load("a\t10\t20\t255\nb\t15\t30\n"), 0);
  ASSERT_EQ(m_.DrawChart(1, false, false), 0);
  const Drawn d = Read(*m_.lastPage);
  const PageGeometryRec &g = PageGeometry;
  EXPECT_EQ(m_.lineHeight, g.printHeight / 10);
  ASSERT_GE(d.rects.size(), 3u);  // background, two bars
  // the bars are the last two rectangles
  const Rect a = d.rects[d.rects.size() - 2], b = d.rects.back();
  EXPECT_EQ(a.left, m_.ValueToX(10));
  EXPECT_EQ(a.right, m_.ValueToX(20));
  EXPECT_EQ(b.left, m_.ValueToX(15));
  EXPECT_EQ(b.right, m_.ValueToX(30));
  EXPECT_EQ(d.rectBrush[d.rects.size() - 2], 255);
  EXPECT_EQ(d.rectBrush.back(), 0);
  const int32_t shift = 20, v = 5, c = 3;
  // With one head row the first bar belongs to row 2 and the second to row 3. The bar's centre
  // lies shift units above the lower edge of its row, and its edges lie c units to either side:
  // the top of a is the centre less 3, the bottom of b the centre plus 3.
  EXPECT_EQ(a.top, m_.lineHeight * 2 + g.offsetY - shift - c);
  EXPECT_EQ(b.bottom, m_.lineHeight * 3 + g.offsetY - shift + c);
  (void)v;
  // The range is 10 to 30, so 10 falls on the left edge of the chart area and 30 on its right
  // edge, a full chartWidth further. The 15 where bar b starts lies a quarter of the way across.
  EXPECT_EQ(m_.ValueToX(10), m_.legendWidth + g.offsetX);
  EXPECT_EQ(m_.ValueToX(30), m_.legendWidth + g.offsetX + m_.chartWidth);
  EXPECT_TRUE(HasText(d, "A"));
  EXPECT_TRUE(HasText(d, "a"));
  EXPECT_EQ(m_.chartPageCount, 1);
}

// Text records with the font escapement they were written in.
std::vector<std::pair<std::string, int32_t>> TextsWithAngle(const Page &p) {
  std::vector<std::pair<std::string, int32_t>> out;
  int32_t angle = 0;
  for (const Record &r : p.records) {
    // A font record stays in force until the next one, so each text gets the angle of the last
    // font set before it, or 0 if there was none.
    if (auto f = std::get_if<RecFont>(&r)) angle = f->font.escapement;
    else if (auto t = std::get_if<RecText>(&r)) out.push_back({t->text, angle});
  }
  return out;
}

TEST_F(BarChartTest, HeadRowsTitleSeparatorsHeadingsGroupLinesScaleAndFrame) {
  BarChart.headLines = 2;
  BarChart.textHeadings = true;
  BarChart.separateByLine = true;
  BarChart.divLineColor = Rgb(0, 0, 255);
  BarChart.primaNotaLineTh = 4;
  BarChart.primaNotaFrequ = 2;
  BarChart.linesPerPage = 30;
  PageSettings.frameThickness = 6;
  PageSettings.frameColour = Rgb(0, 128, 0);
  // The four lines form two groups of equal texts, which the headings, separators and group lines
  // depend on. The marks at the start of raster names steer the head: "=" moves a name to the
  // second head row, "-" and "#" suppress the text.
  ASSERT_EQ(Load("#TITLE Taxa;Stages\nGenus a\t10\t20\nGenus a\t12\t25\nGenus b\t15\t30\nGenus b\t11\t18\n",
                 "Lower,10\n=Sub,15\n-,20\n#,25\nUpper,30\n;\n"),
            0);
  ASSERT_EQ(m_.DrawChart(1, false, false), 0);
  const Page &page = *m_.lastPage;
  const Drawn d = Read(page);
  const PageGeometryRec &g = PageGeometry;
  // This takes the legend column at its set percentage. It holds because the texts here are short;
  // a wide legend text would make the column grow and move its edge.
  const int32_t L = g.printWidth * BarChart.legend / 100 + g.offsetX;
  // Head texts: first row, "=" in the second row, "-" and "#" none; the title in two parts.
  const auto texts = TextsWithAngle(page);
  // Dividing the distance from the top by the line height gives the row, counted from 0. A text
  // that was not drawn gives -1, which matches no expected row.
  auto rowOf = [&](const std::string &s) {
    for (const RecText &t : d.texts)
      if (t.text == s) return (t.p.y - g.offsetY) / m_.lineHeight;
    return -1;
  };
  EXPECT_EQ(rowOf("Lower"), 0);
  EXPECT_EQ(rowOf("Sub"), 1);
  EXPECT_FALSE(HasText(d, "-"));
  EXPECT_FALSE(HasText(d, "#"));
  // The title is split at ";": the first part goes to the lower head row and the second to the
  // upper one.
  EXPECT_EQ(rowOf("Taxa"), 1);
  EXPECT_EQ(rowOf("Stages"), 0);
  // The diagonal line from the corner to the head area's end at the legend edge.
  bool diagonal = false;
  for (const auto &[a, b] : d.lines)
    diagonal |= a == Point{g.offsetX, g.offsetY} && b == Point{L, m_.lineHeight * 2 + g.offsetY};
  EXPECT_TRUE(diagonal);
  // Headings: each new text once as a heading, then its legend text.
  int genusA = 0;
  for (const RecText &t : d.texts) genusA += t.text == "Genus a";
  EXPECT_EQ(genusA, 3);  // heading and two legend texts
  // One blue separator line before the second group; black group lines of width 4.
  int blue = 0;
  // One line for two groups shows that the separator stands between groups and not before the
  // first.
  for (size_t i = 0; i < d.lines.size(); ++i) blue += d.linePen[i] == Rgb(0, 0, 255);
  EXPECT_EQ(blue, 1);
  bool groupLine = false;
  for (const Record &r : page.records)
    if (auto pen = std::get_if<RecPen>(&r)) groupLine |= pen->pen.width == 4 && pen->pen.colour == kBlack;
  EXPECT_TRUE(groupLine);
  // The scale sample: a white box with "10 " at the bottom right, and the green frame.
  EXPECT_TRUE(HasText(d, "10 "));
  const int32_t R = g.offsetX + g.printWidth, B = g.offsetY + g.printHeight;
  bool box = false;
  for (const Rect &r : d.rects) box |= r.left == R - 200 && r.right == R - 20;
  EXPECT_TRUE(box);
  bool frame = false;
  for (const Record &r : page.records)
    if (auto poly = std::get_if<RecPolygon>(&r))
      frame |= poly->points.size() == 4 && poly->points[2] == Point{R, B};
  EXPECT_TRUE(frame);
  bool framePen = false;
  for (const Record &r : page.records)
    if (auto pen = std::get_if<RecPen>(&r)) framePen |= pen->pen.width == 6 && pen->pen.colour == Rgb(0, 128, 0);
  EXPECT_TRUE(framePen);
}

TEST_F(BarChartTest, VerticalHeadTextsAreRotated) {
  BarChart.verticalHeadLine = true;
  BarChart.headLines = 3;
  ASSERT_EQ(Load("x\t10\t30\n", "Lower,10\n=Upper,20\n;\n"), 0);
  ASSERT_EQ(m_.DrawChart(1, false, false), 0);
  int rotated = 0;
  // The escapement counts tenths of a degree, so 900 is text running upwards. "Upper" is found
  // without its "=", which is a mark and not part of the text.
  for (const auto &[text, angle] : TextsWithAngle(*m_.lastPage))
    if (text == "Lower" || text == "Upper") rotated += angle == 900;
  EXPECT_EQ(rotated, 2);
}

TEST_F(BarChartTest, PagesAreCountedAndWrittenAsFiles) {
  BarChart.linesPerPage = 5;  // head row + 4 records a page
  std::string body;
  for (int i = 0; i < 10; ++i) body += "t" + std::to_string(i) + "\t10\t20\n";
  ASSERT_EQ(Load(body), 0);
  ASSERT_EQ(m_.DrawChart(1, false, false), 0);
  // Four records fit on a page, so ten need three pages, filled with 4, 4 and 2.
  EXPECT_EQ(m_.chartPageCount, 3);
  ChartFiles.targetFile = dir_.Path("out.WMF");
  PageSettings.fileFormat = 1;
  // Page -1 together with writing produces every page in one call. Each file takes the target name
  // with "_" and the page number before the extension.
  ASSERT_EQ(m_.DrawChart(-1, true, false), 0);
  ASSERT_EQ(m_.writtenFiles.size(), 3u);
  EXPECT_EQ(m_.writtenFiles[0], dir_.Path("out_1.WMF"));
  for (const std::string &f : m_.writtenFiles) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  PageSettings.fileFormat = 0;
  ASSERT_EQ(m_.DrawChart(-1, true, false), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("out_3.EMF")));
  PageSettings.fileFormat = 4;
  // Format 4 is refused with an error of its own here, whereas the percentage bars accept it and
  // write nothing.
  EXPECT_EQ(m_.DrawChart(-1, true, false), kBarNoHtml);
  PageSettings.fileFormat = 2;
  EXPECT_NE(m_.DrawChart(-1, true, false), 0);  // no window to render pictures
}

// The comment box and the size label are screen help: on the screen with margins only,
// never in a written file (with or without margins) nor on a bare page.
TEST_F(BarChartTest, CommentBoxOnlyOnTheScreenWithMargins) {
  PageSettings.showComments = true;
  ChartFiles.targetFile = dir_.Path("c.WMF");
  PageSettings.fileFormat = 1;
  struct Case {
    bool write, noMargins, shown;
  } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
  for (const Case &k : cases) {
    SCOPED_TRACE(std::to_string(k.write) + std::to_string(k.noMargins));
    // The file is read again for each case. The same comment is not gathered twice, so the cases
    // do not add to each other.
    ASSERT_EQ(Load("#COMMENT Fundort Kalkberg\na\t1\t2\nb\t2\t3\n"), 0);
    PageSettings.noMargins = k.noMargins;
    ASSERT_EQ(m_.DrawChart(k.write ? -1 : 1, k.write, false), 0);
    ASSERT_NE(m_.lastPage, nullptr);
    bool comment = false, size = false;
    for (const Record &r : m_.lastPage->records)
      if (auto t = std::get_if<RecText>(&r)) {
        comment |= t->text == "Fundort Kalkberg";
        // The size label is recognised by the " x " between its two measures; no other text in
        // this chart contains it.
        size |= t->text.find(" x ") != std::string::npos;
      }
    EXPECT_EQ(comment, k.shown);
    EXPECT_EQ(size, k.shown);
  }
}

TEST_F(BarChartTest, StyleZeroDrawsNoBarAndAveragesAreEllipses) {
  BarChart.lineLegend = false;
  ASSERT_EQ(Load("a\t10\t20\t-1\t0\n"), 0);
  ASSERT_EQ(m_.DrawChart(1, false, false), 0);
  Drawn d = Read(*m_.lastPage);
  // Style 0 still records a rectangle, but its top and bottom coincide. The bar therefore stays
  // the last rectangle in the list, and it has no height to show.
  EXPECT_EQ(d.rects.back().top, d.rects.back().bottom);  // thickness 0
  BarChart.showAverage = true;
  ASSERT_EQ(Load("a\t10\t20\n"), 0);
  ASSERT_EQ(m_.DrawChart(1, false, false), 0);
  d = Read(*m_.lastPage);
  ASSERT_EQ(d.ellipses.size(), 1u);
  EXPECT_LE(d.ellipses[0].top, d.ellipses[0].bottom);
}

TEST_F(BarChartTest, SumChartLinesShareARowAndAutoColours) {
  BarChart.sumChartLines = true;
  BarChart.barColorAuto = true;
  BarChart.lineLegend = false;
  // The two "a" lines must share a row and a colour, while "b" gets the next of each. Automatic
  // colours thus go by text and not by line: "b" is the third line but takes the second colour.
  ASSERT_EQ(Load("a\t10\t12\na\t15\t20\nb\t12\t14\n"), 0);
  ASSERT_EQ(m_.DrawChart(1, false, false), 0);
  const Drawn d = Read(*m_.lastPage);
  const size_t n = d.rects.size();
  ASSERT_GE(n, 3u);
  EXPECT_EQ(d.rects[n - 3].top, d.rects[n - 2].top);  // one row for both "a"
  EXPECT_NE(d.rects[n - 2].top, d.rects[n - 1].top);
  EXPECT_EQ(d.rectBrush[n - 3], AutoColours[0]);
  EXPECT_EQ(d.rectBrush[n - 1], AutoColours[1]);
  int as = 0;
  for (const RecText &t : d.texts) as += t.text == "a";
  EXPECT_EQ(as, 1);
}

// A legend text stays in the legend column, never under a bar: the column grows to hold the
// widest text, up to half the print width; a text wider than that is shortened with the mark.
// Never red, on the screen or written.
TEST_F(BarChartTest, LegendTextsStayInTheirColumn) {
  const std::string wide(120, 'W');
  const struct {
    const char *what;
    std::string text;
    bool whole;
  } cases[] = {
      {"fits the set column", "ab", true},
      {"the column grows", "a longer legend text than five percent", true},
      {"wider than half the page", "a legend text " + wide, false},
  };
  for (const auto &c : cases)
    for (bool written : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (written ? ", written" : ", on screen"));
      BarChart.legend = 5;
      BarChart.lineLegend = false;
      // The text is cut to 80 characters before it is written, matching the 80 given to CutToSlot
      // below. The long case is thus shortened twice: first to the stored length, then to the
      // width of the column.
      ASSERT_EQ(Load(c.text.substr(0, 80) + "\t10\t20\n"), 0);
      ChartFiles.targetFile = dir_.Path("L.WMF");
      ASSERT_EQ(m_.DrawChart(written ? -1 : 1, written, false), 0);
      const Drawn d = Read(*m_.lastPage);
      // The edge is taken from the width the drawing arrived at, not from the 5 percent set,
      // because the column may have grown up to half the print width.
      const int32_t L = PageGeometry.offsetX + m_.legendWidth;
      EXPECT_GE(m_.legendWidth, PageGeometry.printWidth * 5 / 100);
      EXPECT_LE(m_.legendWidth, PageGeometry.printWidth / 2);
      const RecText *shown = nullptr;
      for (size_t i = 0; i < d.texts.size(); ++i)
        if (d.texts[i].text.rfind("a", 0) == 0) {
          shown = &d.texts[i];
          EXPECT_EQ(d.textColour[i], BarChart.legendTextColor);
        }
      ASSERT_NE(shown, nullptr);
      int32_t right = shown->p.x;
      // Adding up the advances of the characters gives the right end of the text as drawn, without
      // measuring the font again.
      for (int32_t a : shown->advances) right += a;
      EXPECT_LT(right, L) << "ends left of the column line";
      const std::string expected = CutToSlot(c.text, 80);
      if (c.whole) {
        EXPECT_EQ(shown->text, expected);
      } else {
        ASSERT_GT(shown->text.size(), kShortestKept);
        EXPECT_EQ(shown->text.back(), kShortenedMark);
        // The mark replaces the end of the text, so everything before the last character must
        // still be the beginning of the stored text.
        EXPECT_EQ(expected.compare(0, shown->text.size() - 1, shown->text, 0, shown->text.size() - 1), 0);
      }
      // The bar starts right of the column line.
      ASSERT_FALSE(d.rects.empty());
      EXPECT_GE(d.rects.back().left, L);
    }
}

TEST_F(BarChartTest, BlankSeparationNeverFallsBelowTheLastRow) {
  BarChart.linesPerPage = 4;  // head + 3 rows
  BarChart.separateByBlank = true;
  BarChart.lineLegend = false;
  PageSettings.frameThickness = 0;
  // The rows needed are a, a, a blank and b, which is four, and the page has room for three below
  // the head. So b has to move to a second page instead of being drawn below the last row.
  ASSERT_EQ(Load("a\t10\t20\na\t10\t20\nb\t10\t20\n"), 0);
  ASSERT_EQ(m_.DrawChart(1, false, false), 0);
  EXPECT_EQ(m_.chartPageCount, 2);
  const Drawn d = Read(*m_.lastPage);
  const int32_t lastBaseline = m_.lineHeight * 4 + PageGeometry.offsetY;
  // The background is as wide as the print area and reaches below the last row by design, so it is
  // left out by its width.
  for (const Rect &r : d.rects)
    if (r.right - r.left < PageGeometry.printWidth) EXPECT_LE(r.top, lastBaseline);
}

TEST_F(BarChartTest, ZeroLinesPerPageAndZeroRangeDoNotDivideByZero) {
  ASSERT_EQ(Load("a\t10\t10\n"), 0);
  // The line height comes from dividing by the lines per page, so 0 has to be replaced before
  // that. Three head rows add the case of a head larger than the page setting allows.
  BarChart.linesPerPage = 0;
  BarChart.headLines = 3;
  EXPECT_EQ(m_.DrawChart(1, false, false), 0);
  // The range is set directly because loading would have widened 10..10 to 9..11 and hidden the
  // case. Without any width, a value falls on the left edge of the chart area.
  m_.valueMin = m_.valueMax = 5;
  EXPECT_EQ(m_.ValueToX(5), m_.legendWidth + PageGeometry.offsetX);
}

}  // namespace
