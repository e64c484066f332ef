// The table typesetter's core: reading table sources, the layout of a page (widths, spans,
// prefixes, row heights, rules and frame) and the HTML table, checked by xmllint.
#include "charts/MvqTable3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "charts/ChartIni.h"
#include "charts/ChartLineError.h"
#include "charts/HGrafikLib1.h"
#include "charts/chart_run_fixture.h"
#include "charts/comment_box_test_util.h"
#include "charts/page_texts.h"
#include "common/vx_kill.h"
#include "common/vx_tmpdir.h"
#include "platform/gdi/VxPicture.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"

using namespace vxgdi;

namespace {

struct DrawnText {
  std::string text;
  Font font;
  Point p;
};

// The texts of a page with the font each was drawn in.
std::vector<DrawnText> Texts(const Page &page) {
  // Records come in drawing order, and font and colour are state that holds until changed. A
  // colour record alters just the colour of the running font, whereas a later font record replaces
  // the whole of it, colour included.
  std::vector<DrawnText> out;
  Font font;
  for (const Record &r : page.records) {
    if (const auto *f = std::get_if<RecFont>(&r)) font = f->font;
    if (const auto *tc = std::get_if<RecTextColour>(&r)) font.colour = tc->colour;
    if (const auto *t = std::get_if<RecText>(&r)) out.push_back({t->text, font, t->p});
  }
  return out;
}

// Gives the first match or nullptr. The pointer leads into the vector passed in, so the vector
// must be a named variable that outlives it.
const DrawnText *FindText(const std::vector<DrawnText> &texts, const std::string &s) {
  for (const DrawnText &t : texts)
    if (t.text == s) return &t;
  return nullptr;
}

// The straight lines of a page (from, to).
std::vector<std::pair<Point, Point>> Lines(const Page &page) {
  // A line starts where the pen was left, by a move or by the line before it. Updating the
  // position after both kinds of record turns a chain of lines into separate segments with the
  // right starting points.
  std::vector<std::pair<Point, Point>> out;
  Point at;
  for (const Record &r : page.records) {
    if (const auto *m = std::get_if<RecMoveTo>(&r)) at = m->p;
    if (const auto *l = std::get_if<RecLineTo>(&r)) {
      out.push_back({at, l->p});
      at = l->p;
    }
  }
  return out;
}

// Table settings and language are globals that the tests overwrite, so both are saved before
// anything changes them and restored afterwards. The defaults are loaded after the base class has
// set up, and each test then changes the few values it is about.
class TableTest : public ChartRunFixture {
 protected:
  TableTest() : ChartRunFixture("table") {}
  void SetUp() override {
    savedTable_ = TableSettings;
    savedLanguage_ = Language;
    // 1 selects the English texts that the tests compare, such as "Page 3 of 3 pages."; 0 gives
    // the German ones.
    Language = 1;
    ChartRunFixture::SetUp();
    TableParams().LoadDefaults();
    // Keeps the comment box out of the page, so that its text and lines do not turn up among those
    // of the table.
    PageSettings.showComments = false;
  }
  void TearDown() override {
    TableSettings = savedTable_;
    Language = savedLanguage_;
    ChartRunFixture::TearDown();
  }
  static std::string ReadAll(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Reads text as a source and draws page pageNo on the screen.
  TablePageInfo Draw(TypesetTable &t, const std::string &text, Page &page, int32_t pageNo = 1) {
    TablePageInfo info;
    // The source is written to the same T.MVQ on each call, so a second Draw replaces the first
    // one's file. The first false asks for a screen page; tests about saving pass true there and
    // call DrawTablePage themselves.
    EXPECT_EQ(t.DrawTablePage(Write("T.MVQ", text), page, pageNo, false, false, info), 0);
    return info;
  }

 private:
  TableSettingsRec savedTable_;
  uint8_t savedLanguage_ = 1;
};

// A tab closes a cell and does not open a new one at the end of the line: "a\tb\t" has two cells,
// and "a\t\t" has two as well, the second being empty. A line with just a tab is one empty cell.
TEST_F(TableTest, LinesSplitIntoCells) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"a\tb", {"a", "b"}},       {"a\tb\t", {"a", "b"}},  {"a\t\tb", {"a", "", "b"}},
      {"a\t\t", {"a", ""}},       {"\t", {""}},            {"one", {"one"}},
  };
  for (const auto &[line, cells] : cases) EXPECT_EQ(SplitTableLine(line), cells) << line;
}

TEST_F(TableTest, ReadsRowsPagesSettingsAndComments) {
  TypesetTable t;
  // Lines starting with a semicolon, the unknown key #Nokey and the empty last line make neither a
  // row nor an error, so two rows remain. The page break is recognised in either case and with
  // text after a comma.
  const std::string src = Write("R.MVQ",
                                ";C: Table\n;D: 31,TAB.CFG\n#COMMENT\tnote\n#TextPt\t12\n#Nokey\t1\n"
                                "a\tb\tc\r\nSET PAGE\nd\nset page,ignored\n\n");
  ASSERT_EQ(t.Read(src), 0);
  EXPECT_EQ(t.RowCount(), 2);
  EXPECT_EQ(t.columnCount, 3);
  EXPECT_EQ(t.pageCount, 3);  // a break after the last row makes an empty page
  // This vector counts from 0, so its first entry belongs to row 1. Cell counts rows and columns
  // from 1.
  EXPECT_EQ(t.rowPage, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(t.Cell(1, 3), "c");
  // Row 2 has a single cell; columns it lacks read as empty text.
  EXPECT_EQ(t.Cell(2, 2), "");
  EXPECT_EQ(TableSettings.textPt, 12);
  EXPECT_TRUE(t.paramsChanged);
  EXPECT_EQ(CommentLines.count, 1);
  EXPECT_FALSE(ErrorPending());
  Page page;
  TablePageInfo info;
  // The empty third page still counts as drawn, unlike a source without rows, which leaves drawn
  // false. PageLabel then refers to this page and builds its text when called, so the change of
  // language below needs no new drawing.
  ASSERT_EQ(t.DrawTablePage(src, page, 3, false, false, info), 0);
  EXPECT_TRUE(info.drawn);
  EXPECT_EQ(info.rows, 0);
  EXPECT_EQ(t.PageLabel(), "Page 3 of 3 pages.");
  Language = 0;
  EXPECT_EQ(t.PageLabel(), "Seite 3 von 3 Seiten.");
}

TEST_F(TableTest, OnlySettingsLinesDrawNothing) {
  TypesetTable t;
  Page page;
  const TablePageInfo info = Draw(t, "SET WIDTH,1,300\n#TextPt\t9\n", page);
  EXPECT_FALSE(info.drawn);
  EXPECT_TRUE(page.records.empty());
  EXPECT_EQ(t.PageLabel(), "One page.");
}

TEST_F(TableTest, WidthsAreNormalisedAndNeverCompound) {
  struct Case {
    std::string text;
    std::vector<int32_t> perMille;
  };
  // Widths are scaled to a total of 1000: three columns of 300 add up to 900, and 300 * 1000 / 900
  // gives 333. Columns without a width share evenly. The pair of 2000000000 adds up to more than a
  // signed 32-bit number holds and must still come out as 500 each.
  const std::vector<Case> cases = {
      {"SET WIDTH,1,0\na\n", {0}},
      {"SET WIDTH,1,300\nSET WIDTH,2,300\nSET WIDTH,3,300\na\tb\tc\n", {333, 333, 333}},
      {"SET WIDTH,1,2\nSET WIDTH,2,400\na\tb\n", {2, 444}},
      {"a\tb\tc\td\n", {250, 250, 250, 250}},
      {"SET WIDTH,1,2000000000\nSET WIDTH,2,2000000000\na\tb\n", {500, 500}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.text);
    TypesetTable t;
    Page page;
    Draw(t, k.text, page);
    for (size_t i = 0; i < k.perMille.size(); ++i) EXPECT_EQ(t.columns[i + 1].width, k.perMille[i]) << i + 1;
    // Copied, because the redraw works on the same object and computes the widths anew. If it
    // scaled widths that were already scaled, they would drift from one redraw to the next. Column
    // 1 sits at index 1, hence the extra element.
    const std::array<int32_t, kTableMaxColumns + 1> first = t.columnWidth10;
    Draw(t, k.text, page);  // a redraw keeps the widths
    EXPECT_EQ(t.columnWidth10, first);
    // Rounding moves a column by at most half a unit, so n columns differ from the print width by
    // at most n / 2. For three columns that is 1.5, and as the sums are whole numbers a tolerance
    // of 1 is enough.
    EXPECT_NEAR(t.SpanWidth(1, t.columnCount), PageGeometry.printWidth, t.columnCount / 2);  // each rounded
    // A span that ends before it starts is empty and has no width.
    EXPECT_EQ(t.SpanWidth(2, 1), 0);
  }
  TypesetTable one;
  Page page;
  Draw(one, "SET WIDTH,1,0\na\n", page);
  // A lone column fills the print width even though its per mille value is 0.
  EXPECT_EQ(one.columnWidth10[1], PageGeometry.printWidth);
}

TEST_F(TableTest, FormattingLinesSetColumnStyles) {
  TypesetTable t;
  ASSERT_EQ(t.Read(Write("S.MVQ",
                         "SET font,1,Times New Roman\nSET FSIZE,2,14.5\nSET FSTYLE,2,3\nSET FCOLOUR,1,$FF\n"
                         "SET FCOLOUR,2,255\nSET VERTICAL,3,1\nSET VERTICAL,2,0\nSET FCX,1,2.5\nSET FCY,1,0.5\n"
                         "SET ALIGN,2,right\nSET IPATH,pics\\\nSET FONT,2,A,B\na\tb\tc\n")),
            0);
  EXPECT_EQ(t.columns[1].fontName, "TIMES NEW ROMAN");
  EXPECT_DOUBLE_EQ(t.columns[2].fontSize, 14.5);
  EXPECT_EQ(t.columns[2].fontStyle, 3);
  // $FF is hexadecimal and gives the same colour as the decimal 255 set for column 2.
  EXPECT_EQ(t.columns[1].colour, 255);
  EXPECT_EQ(t.columns[2].colour, 255);
  EXPECT_EQ(t.columns[3].vertical, 1);
  EXPECT_EQ(t.columns[2].vertical, 0);
  EXPECT_DOUBLE_EQ(t.columns[1].widthScale, 1);  // 2.5 is out of range and ignored
  EXPECT_DOUBLE_EQ(t.columns[1].heightScale, 0.5);
  // The alignment is kept as one capital letter, whatever the case of the word in the source.
  EXPECT_EQ(t.columns[2].align, 'R');
  EXPECT_EQ(t.columns[2].fontName, "A,B");  // the value may hold commas
  // A relative folder is put behind the test's folder. The given part is stored in capitals, so
  // the picture lookup has to cope with a case that differs from the disk.
  EXPECT_EQ(t.picturePath, dir_.Path("") + "PICS\\");
  EXPECT_FALSE(ErrorPending());
}

// A bad SET line ends the reading, so row "c" is not read. Read returns the id of the formatting
// step, while the stack may hold the id of the routine that failed first: "SET WIDTH,a,3" returns
// 85010400, but the entry on the stack is 1010101 from converting the number.
TEST_F(TableTest, FormattingErrorsStopTheReading) {
  struct Case {
    std::string line;
    int32_t id;
    int32_t cause;  // the id on the stack (a routine's own id when passed on)
  };
  const std::vector<Case> cases = {
      {"SET XYZ,1", 85010300, 85010300},       {"SET WIDTH,a,3", 85010400, 1010101},
      {"SET WIDTH,0,3", 85010401, 85010401},    {"SET WIDTH,-2,3", 85010402, 85010402},
      {"SET WIDTH,33,3", 85010801, 85010801},   {"SET WIDTH,1,", 85011001, 85011001},
      {"SET FONT,1", 85011001, 85011001},       {"SET FSTYLE,1,bold", 85010500, 1010101},
      {"SET FCOLOUR,1,$XYZ", 85010600, 85010600}, {"SET FSIZE,1,big", 85010900, 1020101},
      {"SET FCX,1,abc", 85010900, 1020101},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.line);
    // An entry left by the case before would otherwise be taken for this one's cause.
    ClearErrorStack();
    TypesetTable t;
    EXPECT_EQ(t.Read(Write("E.MVQ", "a\tb\n" + k.line + "\nc\n")), k.id);
    EXPECT_EQ(t.RowCount(), 1);  // the rows before the error stay
    ASSERT_TRUE(ErrorPending());
    int32_t id = 0, passed = 0, io = 0;
    std::string text;
    ASSERT_TRUE(NextErrorEntry(id, passed, io, text));
    EXPECT_EQ(id, k.cause);
    EXPECT_EQ(text, ChartLineErrorText(31, 2, k.line));
  }
  ClearErrorStack();
  TypesetTable t;
  EXPECT_EQ(t.Read(dir_.Path("missing.MVQ")), 85010100);
  std::string many;
  for (int i = 0; i < 33; ++i) many += "x\t";
  many += "y";
  EXPECT_EQ(t.Read(Write("W.MVQ", "a\n" + many + "\n")), 85011101);  // rows of 33 cells are refused
  // The refused row is not stored, and the row read before it stays.
  EXPECT_EQ(t.RowCount(), 1);
  ClearErrorStack();
}

TEST_F(TableTest, AtMost10239RowsAreRead) {
  std::string text;
  for (int i = 0; i < kTableMaxRows; ++i) text += "r\n";
  TypesetTable t;
  EXPECT_EQ(t.Read(Write("M.MVQ", text)), 0);
  EXPECT_EQ(t.RowCount(), kTableMaxRows);
  // Exactly kTableMaxRows rows were accepted above; one line more fails, and the error text names
  // that line, number 10240.
  EXPECT_EQ(t.Read(Write("M.MVQ", text + "x\n")), 85010700);
  int32_t id = 0, passed = 0, io = 0;
  std::string extra;
  ASSERT_TRUE(NextErrorEntry(id, passed, io, extra));
  EXPECT_EQ(extra, ChartLineErrorText(31, 10240, "x"));
  ClearErrorStack();
}

TEST_F(TableTest, CellPrefixesFontsAndTitleRows) {
  TableSettings.title = 1;
  TableSettings.textStyle = 0;
  TableSettings.lineHeight = 100;
  TypesetTable t;
  Page page;
  // The first row is a title row because title is 1. Prefixes between exclamation marks apply to
  // their own cell: S sets the style, P the points and C the colour with blue first, so 0000FF is
  // red. A backslash with its digits drops out of the text, leaving "AB", and a leading bar turns
  // the text upright.
  Draw(t, "SET font,1,Times New Roman\nSET FSTYLE,2,2\n!S1!Total\tNext\n!C0000FF!!P14!Red\tplain\nA\\12345B\t|Up\n",
       page);
  const auto texts = Texts(page);
  const DrawnText *total = FindText(texts, "Total");
  ASSERT_NE(total, nullptr);
  EXPECT_TRUE(total->font.style & kBold);
  EXPECT_EQ(total->font.name, "Arial");  // a title row keeps the standard font
  const DrawnText *next = FindText(texts, "Next");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->font.style, 0);  // the column's italic does not reach title rows
  const DrawnText *red = FindText(texts, "Red");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->font.colour, Rgb(255, 0, 0));
  Font f14;
  // A size given in a prefix is multiplied by the font correction and rounded before it becomes a
  // height, so the expected height has to be made the same way.
  f14.SetPoints(std::nearbyint(14 * PageSettings.fontCorrection));
  EXPECT_EQ(red->font.height, f14.height);
  EXPECT_EQ(red->font.name, "TIMES NEW ROMAN");
  const DrawnText *plain = FindText(texts, "plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->font.style, kItalic);
  EXPECT_NE(FindText(texts, "AB"), nullptr);
  const DrawnText *up = FindText(texts, "Up");
  ASSERT_NE(up, nullptr);
  // The escapement counts tenths of a degree, so 900 is a quarter turn.
  EXPECT_EQ(up->font.escapement, 900);
  // The upper-cased name still finds the font: it measures as Times New Roman, not Arial.
  Page scratch;
  Canvas c(scratch);
  c.font.height = 100;
  c.font.name = "TIMES NEW ROMAN";
  const int32_t upper = c.TextWidth("Typeset tables");
  c.font.name = "Times New Roman";
  EXPECT_EQ(upper, c.TextWidth("Typeset tables"));
  c.font.name = "Arial";
  EXPECT_NE(upper, c.TextWidth("Typeset tables"));
}

TEST_F(TableTest, EmptyFirstCellsContinueTheCellsAbove) {
  TableSettings.lineHeight = 80;
  PageSettings.frameThickness = 0;
  TypesetTable t;
  Page page;
  // Empty cells at the start of a row continue the cells above, so z stands alone in row 2 while a
  // and b reach down into it. Empty cells after a filled one widen it, so "wide" covers columns 1
  // and 2. With rows of 80 the rules lie at 80, 160 and 240 below the offset.
  Draw(t, "a\tb\tc\n\t\tz\nwide\t\tf\n", page);
  const PageGeometryRec &g = PageGeometry;
  const auto lines = Lines(page);
  auto has = [&](Point a, Point b) {
    // The match is exact and includes the direction, so a rule that is too long, split in two or
    // drawn backwards is not found.
    for (const auto &l : lines)
      if (l.first == a && l.second == b) return true;
    return false;
  };
  const int32_t x2 = g.offsetX + t.SpanWidth(1, 1), x3 = g.offsetX + t.SpanWidth(1, 2);
  const int32_t right = g.offsetX + g.printWidth;
  EXPECT_TRUE(has({x3, g.offsetY + 80}, {right, g.offsetY + 80}));   // under row 1: from column 3
  EXPECT_TRUE(has({g.offsetX, g.offsetY + 160}, {right, g.offsetY + 160}));
  // Column 2's rule runs down beside a and b and stops where "wide" spans across it.
  EXPECT_TRUE(has({x2, g.offsetY}, {x2, g.offsetY + 160}));
  // Column 3 starts a cell of its own in all three rows, so its rule runs the full 240.
  EXPECT_TRUE(has({x3, g.offsetY}, {x3, g.offsetY + 240}));
}

// A row set lower than its text grows to hold it with its margins, the rules and the frame
// beside it: no text meets a rule; a row set high enough keeps its height.
TEST_F(TableTest, RowsHoldTheirText) {
  PageSettings.frameThickness = 4;
  TableSettings.lineThickness = 2;
  for (int32_t set : {20, 50, 120}) {
    SCOPED_TRACE("row height " + IntStr(set));
    TableSettings.lineHeight = set;
    TypesetTable t;
    Page page;
    const TablePageInfo info = Draw(t, "Ag\tBy\nCq\tDj\nEp\tFg\n", page);
    // The least height is measured on a page of its own with the table's corrected font size, so
    // that the probe leaves no records on the page under test.
    const int32_t needed = [&] {
      Page probe;
      Canvas c(probe);
      c.font.SetPoints(Nearest(TableSettings.textPt * PageSettings.fontCorrection));
      return c.TextHeight("Test") + 2 * TableSettings.upperInnerMargin + 4;
    }();
    EXPECT_EQ(info.lineHeight, std::max<double>(set, needed));
    std::vector<pagetexts::Ink> inks;
    for (const pagetexts::Ink &i : pagetexts::TextsOf(page))
      if (i.text.size() == 2) inks.push_back(i);  // the cells, not the size label
    ASSERT_EQ(inks.size(), 6u);
    // Widens the line by 2 to both sides, half the frame's thickness of 4, which also covers the
    // rules of 2. A text meets the line when it overlaps this band in height and also lies within
    // the line's length; min and max are needed because a line may be drawn in either direction.
    for (const auto &l : Lines(page))
      if (l.first.y == l.second.y)  // a rule or the frame across
        for (const pagetexts::Ink &i : inks)
          EXPECT_FALSE(i.top <= l.first.y + 2 && l.first.y - 2 <= i.bottom && i.left < std::max(l.first.x, l.second.x) &&
                       std::min(l.first.x, l.second.x) < i.right)
              << i.text << " meets the line at " << l.first.y;
  }
}

TEST_F(TableTest, PictureCellsAndTheirMarks) {
  Picture pic;
  pic.width = 20;
  pic.height = 10;
  pic.pixels.assign(200, 0xFF0000FF);
  ASSERT_EQ(WriteBmpFile(pic, dir_.Path("P.BMP")), 0);
  Write("N.TXT", "text");
  Write("BAD.JPG", "no picture");
  TableSettings.lineHeight = 80;
  TableSettings.leftInnerMargin = 5;
  TypesetTable t;
  Page page;
  // A row each: a line is read up to 255 characters, and four paths under a long temporary
  // folder would not fit one line.
  Draw(t,
       "\\\\" + dir_.Path("P.BMP") + "\n\\\\" + dir_.Path("none.bmp") + "\n\\\\" + dir_.Path("N.TXT") + "\n\\\\" +
           dir_.Path("BAD.JPG") + "\n",
       page);
  // One cell in four gives a picture. The others draw a text in its place, each for its own
  // reason: the file is not there, the extension is not a picture's, or the extension fits but the
  // content cannot be read.
  ASSERT_EQ(page.Count<RecPicture>(), 1u);
  const RecPicture *p = page.Find<RecPicture>();
  // The row of 80 less an inner margin of 5 above and below leaves 70, and the picture of 20 by 10
  // is twice as wide as high, so it becomes 140 wide.
  EXPECT_EQ(p->r.Height(), 70);  // one row high, less the margins
  EXPECT_EQ(p->r.Width(), 140);  // the aspect ratio kept
  const auto texts = Texts(page);
  EXPECT_NE(FindText(texts, "No file."), nullptr);
  EXPECT_NE(FindText(texts, "Unknown format."), nullptr);
  EXPECT_NE(FindText(texts, "Graph error."), nullptr);
  // With a picture folder, the name's own folders are dropped.
  TypesetTable u;
  Page page2;
  Draw(u, "SET IPATH," + dir_.Path("") + "\n\\\\C:\\ELSEWHERE\\P.BMP\n", page2);
  EXPECT_EQ(page2.Count<RecPicture>(), 1u);
}

// SET IPATH with a Windows-style folder: the HTML table names the picture the page shows,
// as it lies on disk, so a browser finds it.
TEST_F(TableTest, HtmlPictureIsTheFileTheDrawingFound) {
  Picture pic;
  pic.width = 4;
  pic.height = 2;
  pic.pixels.assign(8, 0xFF00FF00);
  std::filesystem::create_directories(dir_.Path("pics"));
  ASSERT_EQ(WriteBmpFile(pic, dir_.Path("pics/plate1.bmp")), 0);
  TableSettings.lineHeight = 50;
  TypesetTable t;
  Page page;
  // Reading and drawing come before WriteHtml, which takes no source of its own and works from
  // what this object holds.
  Draw(t, "SET IPATH,pics\\\n\\\\plate1.bmp\tplate\n", page);
  ASSERT_EQ(page.Count<RecPicture>(), 1u);
  const std::string name = dir_.Path("T.HTM");
  ASSERT_EQ(t.WriteHtml(name), 0);
  const std::string html = ReadAll(name);
  const size_t at = html.find("SRC=\"");
  ASSERT_NE(at, std::string::npos) << html;
  // Five characters, SRC=" itself, are skipped, and the name ends at the next quote.
  const std::string src = html.substr(at + 5, html.find('"', at + 5) - at - 5);
  // The source names the folder with a backslash, and it is stored in capitals. The name written
  // must be the path found on the disk, as a browser on a system that tells case apart would not
  // find PICS\.
  EXPECT_EQ(src, dir_.Path("pics/plate1.bmp"));
  std::ifstream in(src, std::ios::binary);
  EXPECT_TRUE(in.good()) << src;
  Picture back;
  EXPECT_EQ(ReadPictureFile(src, back), 0);
  EXPECT_EQ(back.width, 4);
}

TEST_F(TableTest, AutomaticRowHeightWorksPerPageAndKeepsTheSettings) {
  // Less than a row of text needs, so the height is worked out from the text and the number of
  // rows on the page.
  TableSettings.lineHeight = 5;
  std::string text;
  for (int i = 0; i < 150; ++i) text += "row\t" + std::to_string(i) + "\n";
  text += "SET PAGE\nlast\t1\n";
  TypesetTable t;
  Page page;
  const TablePageInfo crowded = Draw(t, text, page, 1);
  EXPECT_LE(150 * crowded.lineHeight, PageGeometry.printHeight);
  // To fit 150 rows the page gives up its inner margin and shrinks the text. These values go into
  // info alone; the settings must stay as they are, or the next page would start from the shrunken
  // ones.
  EXPECT_EQ(crowded.upperMargin, 0);
  EXPECT_LT(crowded.textPt, 10);
  // Page 2 has a single row and is drawn after the crowded page with the same object, so a full
  // margin and 10 points show that nothing was carried over.
  const TablePageInfo roomy = Draw(t, text, page, 2);
  EXPECT_EQ(roomy.upperMargin, 5);
  EXPECT_EQ(roomy.textPt, 10);
  EXPECT_EQ(TableSettings.upperInnerMargin, 5);
  EXPECT_EQ(TableSettings.textPt, 10);
  const std::string cfg = dir_.Path("T.CFG");
  // The configuration is written after the shrunken page was drawn, so a value that had leaked
  // into the settings would end up in the file.
  ASSERT_TRUE(TableParams().WriteCFGFile(cfg));
  ChartIni ini;
  ASSERT_TRUE(ini.Load(cfg));
  EXPECT_EQ(ini.Get("Block 3", "TextPt", ""), "10");
  EXPECT_EQ(ini.Get("Block 3", "UpperInnerMargin", ""), "5");
  // A table that cannot fit stops at the smallest size.
  std::string huge;
  for (int i = 0; i < kTableMaxRows; ++i) huge += "x\n";
  // Even with the rows far too many for the page, drawing succeeds; the text stops shrinking at
  // kTableSmallestPt.
  const TablePageInfo tiny = Draw(t, huge, page, 1);
  EXPECT_EQ(tiny.textPt, kTableSmallestPt);
}

TEST_F(TableTest, FrameAndSavingSize) {
  PageSettings.frameThickness = 4;
  PageSettings.noMargins = true;
  TableSettings.lineHeight = 80;
  TypesetTable t;
  Page page;
  TablePageInfo info;
  const std::string src = Write("F.MVQ", "a\nb\nc\n");
  ASSERT_EQ(t.DrawTablePage(src, page, 1, true, false, info), 0);
  // Three rows of 80 make 240 tenths of a millimetre, and the saving size is in hundredths, hence
  // the factor of 10.
  EXPECT_EQ(info.saveHeight, 240 * 10);  // the page cut to its rows
  EXPECT_EQ(info.saveWidth, PageGeometry.pageWidth * 10);
  const auto lines = Lines(page);
  ASSERT_GE(lines.size(), 4u);
  // The frame's line is drawn half its thickness of 4 inside the edge, at 240 - 2, so that the
  // whole stroke stays within the cut page.
  EXPECT_EQ(lines[lines.size() - 2].second.y, PageGeometry.offsetY + 240 - 2);  // the frame's bottom
}

// On the screen a table without a saving size names the paint box's size at the top right,
// never "0 x 0"; written, it has no size label.
TEST_F(TableTest, ScreenSizeLabelGivesThePaintBoxSize) {
  TypesetTable t;
  t.paintWidth = 617;
  t.paintHeight = 872;
  Page page;
  const TablePageInfo info = Draw(t, "a\tb\nc\td\n", page);
  // A product of 0 means that there is no saving size, which is the case in which the paint box's
  // size is used for the label.
  ASSERT_EQ(static_cast<int64_t>(info.saveWidth) * info.saveHeight, 0);
  const auto texts = Texts(page);
  EXPECT_NE(FindText(texts, "617 x 872"), nullptr);
  EXPECT_EQ(FindText(texts, "0 x 0"), nullptr);
  Page written;
  TablePageInfo out;
  ASSERT_EQ(t.DrawTablePage(Write("W.MVQ", "a\tb\n"), written, 1, true, false, out), 0);
  for (const DrawnText &d : Texts(written)) EXPECT_EQ(d.text.find(" x "), std::string::npos) << d.text;
}

TEST_F(TableTest, HtmlTable) {
  PageSettings.htmlDpi = 300;
  TableSettings.lineHeight = 50;
  TypesetTable t;
  Page page;
  // "a" spans the empty cell after it, "::" parts a link's text from its target, the tilde becomes
  // a blank and bytes above ASCII become numeric entities, with \x80 as the euro sign. A quote is
  // escaped in the link's target but left alone in its text. The picture's height is the row
  // height in pixels: 50 tenths of a millimetre at 300 dpi are 5 / 25.4 * 300 = 59.
  Draw(t, "a\t\tb\nHome::index.htm\t\xE4\t\x80~x\n\\\\pic.jpg\t\"q\"::x\"y.htm\tz\n", page);
  const std::string name = dir_.Path("T.HTM");
  ASSERT_EQ(t.WriteHtml(name), 0);
  const std::string html = ReadAll(name);
  EXPECT_EQ(html,
            "<TABLE BORDER=1 CELLPADDING=5 CELLSPACING=1>\r\n"
            "\r\n<TR ALIGN=LEFT><TD VALIGN=CENTER COLSPAN=2>a<TD VALIGN=CENTER WIDTH=33%>b</TR>\r\n"
            "\r\n<TR ALIGN=LEFT><TD VALIGN=CENTER WIDTH=33%><A HREF=\"index.htm\">Home</A> "
            "<TD VALIGN=CENTER WIDTH=33%>&#228;<TD VALIGN=CENTER WIDTH=33%>&#8364; x</TR>\r\n"
            "\r\n<TR ALIGN=LEFT><TD VALIGN=CENTER WIDTH=33%><IMG SRC=\"pic.jpg\" height=59>"
            "<TD VALIGN=CENTER WIDTH=33%><A HREF=\"x&quot;y.htm\">\"q\"</A> <TD VALIGN=CENTER WIDTH=33%>z</TR>\r\n"
            "\r\n</TABLE><P>\r\n");
  // A folder that does not exist makes the write fail with this id; the entry is then cleared from
  // the stack.
  EXPECT_EQ(t.WriteHtml(dir_.Path("no/such/folder/T.HTM")), 85020101);
  ClearErrorStack();
}

// A page written over an old one on a disk that fills up or fails at any change: told, the old
// page byte for byte, or the new one whole; nothing left beside it.
TEST_F(TableTest, AnHtmlPageNotWrittenWholeLeavesTheOldOne) {
  TypesetTable t;
  Page page;
  Draw(t, "a\t\tb\nHome::index.htm\t\xE4\t\x80~x\n", page);
  std::filesystem::create_directories(dir_.Path("out"));
  const std::string name = dir_.Path("out/T.HTM");
  ASSERT_EQ(t.WriteHtml(name), 0);
  // A write without trouble gives the content that any successful round below is compared with.
  const std::string whole = ReadAll(name);
  const std::string old = "<P>the old page</P>\r\n";
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int told = 0;
    // The first function puts the old page back and clears the errors, the second writes, and the
    // third judges the result. Resetting matters, since a round that succeeds leaves the new page
    // in place.
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          std::ofstream(name, std::ios::binary) << old;
          ClearErrorStack();
        },
        [&] { return t.WriteHtml(name); },
        [&](int point, int32_t r) {
          SCOPED_TRACE(point);
          if (r == 0) {
            EXPECT_EQ(ReadAll(name), whole);
          } else {
            ++told;
            EXPECT_EQ(r, 85020101);
            EXPECT_TRUE(ErrorPending());
            EXPECT_EQ(ReadAll(name), old);
          }
          // Counts the entries of the folder: T.HTM must be the sole one, so a temporary file left
          // behind after a failure is noticed.
          EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path("out")),
                                  std::filesystem::directory_iterator()),
                    1);
        },
        err, 100);
    // Guards the test itself: with no failure point reached, or none reported, the checks above
    // would pass without having shown anything.
    EXPECT_GT(points, 1);
    EXPECT_GT(told, 0);
  }
  ClearErrorStack();
}

TEST_F(TableTest, HtmlCellIsCutBeforeConversion) {
  const std::string cell(300, '\xE4');
  std::string expected;
  for (int i = 0; i < 255; ++i) expected += "&#228;";
  // The limit of 255 applies to the cell's own characters, not to the entities made from them. The
  // result is 255 * 6 = 1530 characters long, and no entity is cut in the middle.
  EXPECT_EQ(TableHtmlText(cell), expected);
  EXPECT_EQ(TableHtmlText("<B>bold</B> & more"), "<B>bold</B> & more");  // markup passes
}

TEST_F(TableTest, RowSpansInHtml) {
  TypesetTable t;
  Page page;
  Draw(t, "a\tb\tc\n\tx\ty\n\tq\tr\nd\te\tf\n", page);
  const std::string name = dir_.Path("S.HTM");
  ASSERT_EQ(t.WriteHtml(name), 0);
  // The two rows under "a" start with an empty cell, so "a" covers three rows; "d" fills the first
  // column again and ends the span.
  EXPECT_NE(ReadAll(name).find("<TD VALIGN=CENTER WIDTH=33% ROWSPAN=3>a"), std::string::npos);
}

TEST_F(TableTest, EveryPageWrittenAndHtmlFilesReadByXmllint) {
  PageSettings.fileFormat = 4;
  TypesetTable t;
  const std::string src =
      Write("X.MVQ", "Head\t\tRight\nA & B\t\xE4\t<I>c</I>\nSET PAGE\nx\ty\tz\n\\\\p.gif\tl::a b.htm\t\n");
  // File format 4 writes HTM files, so the WMF extension of the target is replaced, and with two
  // pages the page number is added to the name.
  ASSERT_EQ(t.WriteAll(src, dir_.Path("OUT.WMF"), nullptr), 0);
  for (const char *n : {"OUT_1.HTM", "OUT_2.HTM"}) {
    SCOPED_TRACE(n);
    const std::string file = dir_.Path(n);
    ASSERT_TRUE(std::filesystem::exists(file));
    std::string out;
    EXPECT_EQ(RunProgram({"/usr/bin/xmllint", "--html", "--noout", file}, out), 0);
    auto count = [&](const std::string &xpath) {
      std::string o;
      EXPECT_EQ(RunProgram({"/usr/bin/xmllint", "--html", "--xpath", xpath, file}, o), 0);
      while (!o.empty() && (o.back() == '\n' || o.back() == ' ')) o.pop_back();
      return o;
    };
    // Both files hold the rows of the whole table, not those of one page: 2 + 2 rows and 5 + 5
    // cells. The two wide cells are "Head" and the link "l", which takes in the missing third
    // column.
    EXPECT_EQ(count("count(//tr)"), "4");
    EXPECT_EQ(count("count(//td)"), "10");
    EXPECT_EQ(count("count(//td[@colspan])"), "2");
    EXPECT_EQ(count("count(//a)"), "1");
  }
  // With several pages the target name without a number is not written.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("OUT.HTM")));
  // One page: the target name itself.
  const std::string one = Write("O.MVQ", "a\tb\n");
  PageSettings.fileFormat = 1;
  ASSERT_EQ(t.WriteAll(one, dir_.Path("ONE.WMF"), nullptr), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("ONE.WMF")));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("ONE_1.WMF")));
}

// The table draws its comment box wherever the setting asks for it: on the screen and in
// written files, with or without margins.
TEST_F(TableTest, CommentBoxFollowsTheSettingInWrittenFiles) {
  const std::string src = Write("C.MVQ", "#COMMENT Fundort Kalkberg\nGenus\tSpecies\nAmmonites\tplanus\n");
  commentbox::ExpectBoxAsSetInWrittenFiles([&](int n) {
    // The helper changes the page settings between calls, so the extension follows the current
    // file format, and n keeps the files of the calls apart.
    TypesetTable t;
    const std::string target = dir_.Path("C" + IntStr(n) + (PageSettings.fileFormat == 0 ? ".EMF" : ".WMF"));
    EXPECT_EQ(t.WriteAll(src, target, nullptr), 0);
    // Shows that the table itself reached the file, so a missing comment box cannot be explained
    // by an empty page.
    EXPECT_TRUE(commentbox::FileShows(target, "Ammonites"));
    return target;
  });
}

}  // namespace
