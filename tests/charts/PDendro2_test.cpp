/*
 * Feeds small merge lists to the dendrogram model and checks what comes out at each stage: the
 * returned error code, the layout file, the recorded page and the written picture files. Show
 * writes the list as t.CLT and runs ShowPage; the layout file then gives rows and joining lines as
 * text, while Read turns the recorded page into shapes that can be searched. Options are set in
 * the globals Dendrogram and PageSettings, so they have to be in place before the call that draws.
 * Label files share the stem "t" with the list and must exist before the drawing that is to use
 * them.
 */
#include "charts/PDendro2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "charts/ChartIni.h"
#include "charts/dendrogram_test_util.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"

using namespace vxgdi;
namespace fs = std::filesystem;

namespace {

// Halves go to the even neighbour under the default rounding mode, so 2.5 gives 2 and 3.5 gives 4;
// expected coordinates have to be computed this way to match exactly.
int32_t Nearest(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

// Binary mode keeps carriage returns, so comparisons see the bytes as written. A file that cannot
// be opened gives an empty string, not a failure.
std::string ReadAll(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A newline at the end adds no empty element: "4\n9\n" gives {"4", "9"}. Empty lines in between
// are kept, which is why some callers test for empty before looking at the first character.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  size_t a = 0;
  while (a < text.size()) {
    size_t e = text.find('\n', a);
    // A last line without a newline ends at the end of the text; a then becomes size + 1 and the
    // loop stops.
    if (e == std::string::npos) e = text.size();
    std::string l = text.substr(a, e - a);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
    a = e + 1;
  }
  return out;
}

// The recorded drawing of a page: texts, lines and polygons with the pen or brush in force.
struct Drawn {
  std::vector<RecText> texts;
  // Runs parallel to texts: entry i is the height of the font selected when text i was recorded.
  std::vector<int32_t> textHeight;
  std::vector<std::pair<Point, Point>> lines;
  // Runs parallel to lines, so tests can tell grid, tree and separating lines apart by colour and
  // width.
  std::vector<Pen> linePen;
  std::vector<std::vector<Point>> polygons;
  // Runs parallel to polygons, with the fill colour in force for each.
  std::vector<Colour> polygonBrush;
  std::vector<Rect> rects;
};

// Replays the records in order. Brush, pen, font and position are running state, so a shape gets
// whatever was selected last before it.
Drawn Read(const Page &p) {
  Drawn d;
  Brush brush;
  Pen pen;
  Font font;
  Point pos;
  for (const Record &r : p.records) {
    if (auto b = std::get_if<RecBrush>(&r)) brush = b->brush;
    else if (auto q = std::get_if<RecPen>(&r)) pen = q->pen;
    else if (auto f = std::get_if<RecFont>(&r)) font = f->font;
    else if (auto t = std::get_if<RecText>(&r)) {
      d.texts.push_back(*t);
      d.textHeight.push_back(font.height);
    } else if (auto t = std::get_if<RecPolygon>(&r)) {
      d.polygons.push_back(t->points);
      d.polygonBrush.push_back(brush.colour);
    } else if (auto t = std::get_if<RecRectangle>(&r)) {
      d.rects.push_back(t->r);
    } else if (auto t = std::get_if<RecMoveTo>(&r)) {
      pos = t->p;
    } else if (auto t = std::get_if<RecLineTo>(&r)) {
      d.lines.push_back({pos, t->p});
      d.linePen.push_back(pen);
      // The end of one line is the start of the next, so a move followed by two line records gives
      // two connected segments.
      pos = t->p;
    }
  }
  return d;
}

// Matches the whole text and returns the first hit in drawing order. The pointer leads into
// d.texts, so on a temporary Drawn the result may only be compared with null.
const RecText *FindText(const Drawn &d, const std::string &s) {
  for (const RecText &t : d.texts)
    if (t.text == s) return &t;
  return nullptr;
}

// Adds to the shared fixture the step from merge list text to drawn page, and readers for the
// layout file and the error stack.
class DendrogramTest : public DendrogramFixture {
 protected:
  // Reads, lays out and draws page 1 (or the page given) of a merge list.
  int32_t Show(const std::string &body, int page = 1, bool write = false, bool all = false) {
    // The stem "t" decides the names the tests look for afterwards: t.TMP for the layout, t.SEL
    // for the selection, t.LST and t.SHL for labels.
    m_.mergeListName = Write("t.CLT", body);
    ChartFiles.targetFile = dir_.Path("t.WMF");
    return m_.ShowPage(page, write, true, all);
  }
  // Read from disk at each call, so it shows the layout of the latest drawing.
  std::vector<std::string> Layout() { return Lines(ReadAll(m_.layoutFileName)); }
  // Items in the order of their rows.
  std::vector<int> ItemsByRow() {
    // The row is put first in the pair so that sorting orders by row, although the "N" line names
    // the item first: "N;3;1" becomes {1, 3}.
    std::vector<std::pair<int, int>> rows;
    for (const std::string &l : Layout())
      if (!l.empty() && l[0] == 'N') {
        int item = 0, row = 0;
        std::sscanf(l.c_str(), "N;%d;%d", &item, &row);
        rows.push_back({row, item});
      }
    std::sort(rows.begin(), rows.end());
    std::vector<int> items;
    for (auto &[r, i] : rows) items.push_back(i);
    return items;
  }
  // The ids on the error stack in push order; the stack is emptied.
  std::vector<int32_t> Errors() {
    std::vector<int32_t> ids;
    // Slots count from 1; an id of 0 marks a slot without an entry.
    for (int i = 1; i <= kErrorStackSlots; ++i)
      if (ErrorSlot(i).id != 0) ids.push_back(ErrorSlot(i).id);
    ClearErrorStack();
    return ids;
  }
};

// ---------------------------------------------------------------------------------------------
// Merge list and layout.
struct LayoutCase {
  const char *name;
  std::string body;
  std::vector<int> items;  // by row
  // Expected result of ShowPage. When it is not 0, items is not looked at.
  int32_t error;
};

TEST_F(DendrogramTest, MergeListsAndLayouts) {
  // A cluster is named by its first item, so the last line joins {1, 2} and {3, 4}, not the single
  // items 1 and 3.
  const std::string three = MergeLine(1, 2, 0.9) + MergeLine(3, 4, 0.8) + MergeLine(1, 3, 0.5);
  const std::string threeSim = MergeLine(1, 2, 0.9, true) + MergeLine(3, 4, 0.8, true) + MergeLine(1, 3, 0.5, true);
  const LayoutCase cases[] = {
      {"cluster engine columns", three, {1, 2, 3, 4}, 0},
      {"similarity analysis columns", threeSim, {1, 2, 3, 4}, 0},
      {"several trees, the last line's first", MergeLine(1, 2, 0.9) + MergeLine(3, 4, 0.8) + MergeLine(5, 6, 0.7),
       {5, 6, 3, 4, 1, 2}, 0},
      {"empty lines are skipped", "\n" + MergeLine(1, 2, 0.9) + "   \n" + MergeLine(1, 3, 0.4), {1, 2, 3}, 0},
      {"a merge at level 0 is a merge", MergeLine(1, 2, 0) + MergeLine(1, 3, -0.5), {1, 2, 3}, 0},
      {"an item joined with itself merges nothing", MergeLine(1, 2, 0.9) + MergeLine(1, 1, 0.8), {1, 2}, 0},
      {"a comma as decimal point", "    1    2     0,50000\n", {1, 2}, 0},
      {"a level that is no number", "    1    2   abc\n", {}, kDendroReadFailed},
      {"an item that is no number", "    x    2     0.50000\n", {}, kDendroReadFailed},
  };
  for (const LayoutCase &c : cases) {
    SCOPED_TRACE(c.name);
    ClearErrorStack();
    // A fresh model for each case, because a model keeps state between readings, such as
    // paramLinesAllowed, which is cleared after the first one.
    m_ = DendrogramModel{};
    EXPECT_EQ(Show(c.body), c.error);
    // After a failed reading there is no layout that belongs to this case, so the row checks are
    // left out.
    if (c.error != 0) continue;
    EXPECT_EQ(ItemsByRow(), c.items);
    EXPECT_EQ(m_.leafCount, static_cast<int32_t>(c.items.size()));
  }
  // The three merges: rows 1..4 on the page, the last V line joins items 2 and 4.
  m_ = DendrogramModel{};
  ASSERT_EQ(Show(three), 0);
  std::map<int, int> rowOf;
  for (const std::string &l : Layout())
    if (l[0] == 'N') {
      int item = 0, row = 0;
      std::sscanf(l.c_str(), "N;%d;%d", &item, &row);
      rowOf[item] = row;
      EXPECT_EQ(m_.PageRow(row, 1), item);
    }
  // Each "V" line overwrites the one before, which leaves the last merge, at level 0.5. It runs
  // from row 2 to row 4 because a joined cluster continues from the row of its lower member: {1,
  // 2} from row 2 and {3, 4} from row 4.
  std::string lastV;
  for (const std::string &l : Layout())
    if (l[0] == 'V') lastV = l;
  EXPECT_EQ(lastV, "V;   0.500;" + std::to_string(rowOf[2]) + ";" + std::to_string(rowOf[4]));
  // The closing "L" line starts from the row of the whole tree, again that of its lowest item, and
  // gives the level with two decimals where "V" has three.
  EXPECT_EQ(Layout().back(), "L;  0.50;" + std::to_string(rowOf[4]));
  EXPECT_DOUBLE_EQ(m_.minLevel, 0.5);
  EXPECT_DOUBLE_EQ(m_.maxLevel, 0.9);
  // Levels past 9999999 are levels like any other.
  m_ = DendrogramModel{};
  ASSERT_EQ(Show(MergeLine(1, 2, 2e7) + MergeLine(1, 3, 3e7)), 0);
  EXPECT_DOUBLE_EQ(m_.minLevel, 2e7);
  EXPECT_DOUBLE_EQ(m_.maxLevel, 3e7);
  m_ = DendrogramModel{};
  ASSERT_EQ(Show(MergeLine(1, 2, -2e7) + MergeLine(1, 3, -3e7)), 0);
  EXPECT_DOUBLE_EQ(m_.minLevel, -3e7);
  EXPECT_DOUBLE_EQ(m_.maxLevel, -2e7);
}

TEST_F(DendrogramTest, NodeCapacityAndALongChain) {
  // 5120 items in one chain: 10239 nodes, laid out without a deep call stack.
  std::string chain;
  // Levels fall evenly from 0.99998 at item 2 to 0.94880 at item 5120, so each merge adds one leaf
  // to the cluster named 1.
  for (int i = 2; i <= kDendrogramItemsMax; ++i) chain += MergeLine(1, i, 1.0 - i * 1e-5);
  ASSERT_EQ(Show(chain), 0);
  // 5120 leaves and 5119 merges make 10239 nodes.
  EXPECT_EQ(m_.nodes.size(), 10239u);
  EXPECT_EQ(m_.leafCount, kDendrogramItemsMax);
  const std::vector<int> items = ItemsByRow();
  EXPECT_EQ(items.front(), 1);
  EXPECT_EQ(items.back(), kDendrogramItemsMax);
  // One item more needs more nodes than there are.
  ClearErrorStack();
  // 5121 items would need 10241 nodes. The call returns the general reading error; the exact cause
  // has to be looked up on the error stack.
  EXPECT_EQ(Show(chain + MergeLine(1, kDendrogramItemsMax + 1, 0.001)), kDendroReadFailed);
  const std::vector<int32_t> ids = Errors();
  EXPECT_NE(std::find(ids.begin(), ids.end(), kDendroTooManyNodes), ids.end());
}

TEST_F(DendrogramTest, ParameterLinesAtTheFirstReadingOnly) {
  // Keys are given in mixed case on purpose. The unit number and the unknown key must neither stop
  // the reading nor raise an error, since Show still has to return 0.
  const std::string body = "#LinesPerPage\t7.6\n#COMMENT from the data\n#Unit-ID\t71\n#NoSuchKey\t3\n#logvalue\t1\n#TEXTFONT\tcourier\n" +
                           MergeLine(1, 2, 0.9);
  bool refreshed = false;
  m_.paramsToControls = [&] { refreshed = true; };
  ASSERT_EQ(Show(body), 0);
  EXPECT_TRUE(refreshed);
  EXPECT_EQ(Dendrogram.linesPerPage, 7);  // cut, not rounded
  EXPECT_TRUE(Dendrogram.logValue);
  EXPECT_EQ(Dendrogram.textFont, "COURIER");  // the whole line is upper-cased
  // The comment from the data lands at index 2, behind the line at index 1 that names the kind of
  // axis.
  EXPECT_EQ(CommentLines.count, 3);
  EXPECT_EQ(CommentLines.lines[2], "from the data");
  EXPECT_FALSE(m_.paramLinesAllowed);
  // Later readings look at no "#" line.
  Dendrogram.linesPerPage = 40;
  refreshed = false;
  ASSERT_EQ(m_.ShowPage(1, false, false), 0);
  EXPECT_EQ(Dendrogram.linesPerPage, 40);
  EXPECT_EQ(CommentLines.count, 3);
  EXPECT_FALSE(refreshed);
}

TEST_F(DendrogramTest, LeafOrderAndTheLayoutFile) {
  // The model writes through this pointer while it draws, and the test keeps ownership, so the
  // vector must live until the last drawing. Entry item - 1 receives the item's position, counted
  // from 1.
  std::vector<int32_t> order(10240, 0);
  m_.leafOrder = order.data();
  ASSERT_EQ(Show(MergeLine(3, 1, 0.9) + MergeLine(2, 4, 0.8) + MergeLine(3, 2, 0.5)), 0);
  // The list joins 3 with 1, 2 with 4, then both pairs, which gives the row order 3, 1, 2, 4.
  EXPECT_EQ(order[2], 1);  // item 3 first
  EXPECT_EQ(order[0], 2);
  EXPECT_EQ(order[1], 3);
  EXPECT_EQ(order[3], 4);
  // There is no item 5, so its entry keeps the 0 it started with.
  EXPECT_EQ(order[4], 0);
  EXPECT_EQ(m_.layoutFileName, dir_.Path("t.TMP"));
  // The work file goes by the name it was written under only.
  const std::string other = Write("elsewhere.TMP", "x");
  m_.DeleteLayoutFile();
  EXPECT_FALSE(fs::exists(dir_.Path("t.TMP")));
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(DendrogramTest, SelectionFileListsTheMarkedLeavesAscending) {
  ASSERT_EQ(Show(Balanced(12)), 0);
  EXPECT_TRUE(m_.WriteSelectionFile());
  EXPECT_FALSE(fs::exists(m_.SelectionFileName()));  // nothing marked, nothing written
  // Marks are indexed from 1, and there are 12 leaves here.
  m_.marks[9] = m_.marks[4] = 1;
  m_.marks[13] = 1;  // past the leaves: not written
  EXPECT_TRUE(m_.WriteSelectionFile());
  EXPECT_EQ(Lines(ReadAll(dir_.Path("t.SEL"))), (std::vector<std::string>{"4", "9"}));
}

// ---------------------------------------------------------------------------------------------
// Pages.
TEST_F(DendrogramTest, PagesAndTheirFiles) {
  Dendrogram.linesPerPage = 30;  // rows that hold their labels
  struct PageCase {
    int items;
    int pages;
    std::vector<std::string> files;
  };
  // 70 items at 30 rows fill 30 + 30 + 10. The counts 60 and 30 fill their last page exactly and
  // must not add an empty one. A single page takes the target name without a number.
  const PageCase cases[] = {
      {70, 3, {"t_1.WMF", "t_2.WMF", "t_3.WMF"}},
      {60, 2, {"t_1.WMF", "t_2.WMF"}},
      {30, 1, {"t.WMF"}},
  };
  for (const PageCase &c : cases) {
    SCOPED_TRACE(c.items);
    // Files of the previous case are removed, or they would satisfy the existence checks below.
    for (const auto &e : fs::directory_iterator(dir_.Path()))
      if (e.path().extension() == ".WMF") fs::remove(e.path());
    ASSERT_EQ(Show(Balanced(c.items), 1, true, true), 0);
    EXPECT_EQ(m_.pages, c.pages);
    ASSERT_EQ(m_.writtenFiles.size(), c.files.size());
    for (size_t i = 0; i < c.files.size(); ++i) {
      EXPECT_EQ(m_.writtenFiles[i], dir_.Path(c.files[i]));
      EXPECT_TRUE(fs::exists(dir_.Path(c.files[i])));
    }
  }
  // EMF when the enhanced format is set.
  PageSettings.enhancedWmf = true;
  ASSERT_EQ(Show(Balanced(20), 1, true, true), 0);
  EXPECT_TRUE(fs::exists(dir_.Path("t.EMF")));
}

TEST_F(DendrogramTest, AllPagesIsAFlagNotAPageNumber) {
  Dendrogram.linesPerPage = 5;
  std::string body;
  // 5120 items at 5 rows a page make exactly 1024 pages. The chain keeps the items in number
  // order, so page p ends with item 5 * p.
  for (int i = 2; i <= kDendrogramItemsMax; ++i) body += MergeLine(1, i, 1.0 - i * 1e-5);
  ASSERT_EQ(Show(body, 1024), 0);
  EXPECT_EQ(m_.pages, 1024);
  EXPECT_EQ(m_.currentPage, 1024);
  const Drawn d = Read(*m_.lastPage);
  EXPECT_NE(FindText(d, IntStr(kDendrogramItemsMax)), nullptr);  // the last item on the last page
  ASSERT_EQ(m_.ShowPage(255, false, false), 0);
  EXPECT_NE(FindText(Read(*m_.lastPage), IntStr(255 * 5)), nullptr);  // page 255 is a page like any other
}

TEST_F(DendrogramTest, GridSteps) {
  // The step is worked out only when grid lines or their labels are wanted, so the line length
  // must not be 0 here.
  Dendrogram.legendLineLen = 50;
  struct StepCase {
    double low, high, step;
  };
  // Each step in the table is 1, 2 or 5 times a power of ten. The ranges 1 to 8 and -5 to 2 both
  // span 7 and share the step 2, while a span of 150 gives 100. When both levels are 0 there is
  // still a usable step of 0.2.
  const StepCase cases[] = {
      {1, 8, 2}, {10, 160, 100}, {0.1, 0.9, 0.2}, {2, 4, 0.5}, {0, 1500, 1000}, {-5, 2, 2}, {0, 0, 0.2},
  };
  for (const StepCase &c : cases) {
    SCOPED_TRACE(c.high - c.low);
    ASSERT_EQ(Show(MergeLine(1, 2, c.high) + MergeLine(1, 3, c.low)), 0);
    EXPECT_DOUBLE_EQ(m_.gridStep, c.step);
  }
  // Grid lines every 2 units from 0, never at 0, each one at its level.
  ASSERT_EQ(Show(MergeLine(1, 2, 8) + MergeLine(1, 3, 1)), 0);
  const Drawn d = Read(*m_.lastPage);
  // Grid lines are picked out by pen colour: 0x00EE00 is the 60928 that ParameterTable reads from
  // row 25.
  std::vector<int32_t> xs;
  for (size_t i = 0; i < d.lines.size(); ++i)
    if (d.linePen[i].colour == 0x00EE00) xs.push_back(d.lines[i].first.x);
  // Levels run from 1 to 8 with step 2, and the highest level, 8, gets no grid line either.
  EXPECT_EQ(xs, (std::vector<int32_t>{m_.LevelX(2), m_.LevelX(4), m_.LevelX(6)}));
  // Without lines or labels there is no step.
  Dendrogram.legendLineLen = 0;
  Dendrogram.verticalLabel = false;
  ASSERT_EQ(Show(MergeLine(1, 2, 8)), 0);
  EXPECT_EQ(m_.gridStep, 0);
}

TEST_F(DendrogramTest, LogarithmicAxis) {
  Dendrogram.logValue = true;
  Dendrogram.verticalLabel = true;
  ASSERT_EQ(Show(MergeLine(1, 2, 0.82) + MergeLine(1, 3, 0.037)), 0);
  // The range is widened to whole powers of ten: 0.037 goes down to 0.01 and 0.82 up to 1, which
  // makes two decades.
  EXPECT_DOUBLE_EQ(m_.rangeFrom, 0.01);
  EXPECT_DOUBLE_EQ(m_.rangeTo, 1);
  EXPECT_EQ(m_.decades, 2);
  EXPECT_EQ(CommentLines.lines[1], "(log10)");
  const Drawn d = Read(*m_.lastPage);
  const RecText *t = FindText(d, "0.1");
  ASSERT_NE(t, nullptr);  // the only grid label: neither the start nor the end
  // 0.1 is one of two decades from the start, so it lies at half the axis width; the label stands
  // 10 units to the right of that.
  EXPECT_EQ(t->p.x, m_.x0 + Nearest(m_.axisWidth / 2) + 10);
  EXPECT_EQ(FindText(d, "0.01"), nullptr);
  // A level of 0 has no place on a log axis: refused with a warning, the linear axis drawn.
  ClearErrorStack();
  m_ = DendrogramModel{};
  Dendrogram.logValue = true;
  ASSERT_EQ(Show(MergeLine(1, 2, 0.82) + MergeLine(1, 3, 0)), 0);
  // The drawing itself succeeds, so the warning on the stack and the cleared option are what tell
  // the caller.
  EXPECT_EQ(Errors(), (std::vector<int32_t>{kDendroLogRefused}));
  EXPECT_FALSE(Dendrogram.logValue);
  EXPECT_EQ(m_.decades, 0);
  EXPECT_EQ(CommentLines.lines[1], "(linear)");
}

TEST_F(DendrogramTest, AllLevelsZeroAndNegativeLevels) {
  ASSERT_EQ(Show(MergeLine(1, 2, 0) + MergeLine(1, 3, 0)), 0);
  // With equal levels the range is 0; a scale taken straight from it could not place any point.
  EXPECT_GT(m_.scale, 0);
  EXPECT_EQ(m_.leafCount, 3);
  const Drawn d = Read(*m_.lastPage);
  for (const auto &[a, b] : d.lines) EXPECT_TRUE(a.x >= 0 && b.x >= 0 && a.x < 3000 && b.x < 3000);
  // Negative levels lie between the left edge and the axis end.
  ASSERT_EQ(Show(MergeLine(1, 2, 2) + MergeLine(1, 3, -3)), 0);
  // The lowest level marks the left edge, here -3 and not 0.
  EXPECT_EQ(m_.LevelX(-3), m_.x0);
  EXPECT_LT(m_.LevelX(2), m_.axisEndX);
}

// ---------------------------------------------------------------------------------------------
// Labels.
TEST_F(DendrogramTest, LabelPartsAndColourBands) {
  // Line i labels item i. A semicolon splits off the right-hand part, and "$" starts a colour
  // code.
  Write("t.LST", "Alpha;right part\nBeta$0000FF\nGamma\nDelta\n");
  ASSERT_EQ(Show(MergeLine(1, 2, 0.9) + MergeLine(3, 4, 0.8) + MergeLine(1, 3, 0.5)), 0);
  const Drawn d = Read(*m_.lastPage);
  const PageGeometryRec &g = PageGeometry;
  const RecText *alpha = FindText(d, "Alpha");
  const RecText *right = FindText(d, "right part");
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(alpha->p.x, m_.labelX);
  // The right part is aligned by its end, so its end is rebuilt from the start position and the
  // advances of its characters, then compared with a point 10 units inside the print width.
  int32_t rightEnd = right->p.x;
  for (int32_t a : right->advances) rightEnd += a;
  EXPECT_NEAR(rightEnd, g.printWidth + m_.x0 - 10, 2);
  // The second part in its own size.
  for (size_t i = 0; i < d.texts.size(); ++i)
    if (d.texts[i].text == "right part") EXPECT_EQ(d.textHeight[i], Nearest(Nearest(8 * PageSettings.fontCorrection) * 254 / 72.0));
  // "$0000FF": a red band under the row, the code not shown.
  EXPECT_NE(FindText(d, "Beta"), nullptr);
  for (const RecText &t : d.texts) EXPECT_EQ(t.text.find('$'), std::string::npos);
  ASSERT_EQ(d.polygons.size(), 1u);
  // The last two hex digits of the code hold the red part.
  EXPECT_EQ(d.polygonBrush[0], Rgb(255, 0, 0));
  // Beta belongs to item 2, which sits in row 2. The band reaches half a row above and below that
  // row's line, and from the left edge to the end of the axis.
  const int32_t y = 2 * m_.rowHeight + m_.rowsTop;
  EXPECT_EQ(d.polygons[0][0], (Point{m_.x0, y - m_.rowHeight / 2}));
  EXPECT_EQ(d.polygons[0][2], (Point{m_.axisEndX, y + m_.rowHeight / 2}));
  // Items past the label list show their number.
  EXPECT_EQ(FindText(d, "5"), nullptr);
}

TEST_F(DendrogramTest, NumberedAndAlternativeLabelsAcrossPages) {
  Dendrogram.linesPerPage = 5;
  Dendrogram.renumLabel = true;
  std::string alt;
  for (int i = 1; i <= 12; ++i) alt += "alt " + std::to_string(i) + "\n";
  ASSERT_EQ(Show(Balanced(12), 2), 0);
  Drawn d = Read(*m_.lastPage);
  // Numbering runs on across pages: at 5 rows a page, page 2 shows 6 to 10.
  for (int k = 6; k <= 10; ++k) EXPECT_NE(FindText(d, "(" + std::to_string(k) + ")"), nullptr) << k;
  EXPECT_EQ(FindText(d, "(5)"), nullptr);
  EXPECT_EQ(FindText(d, "(11)"), nullptr);
  // Alternative labels, read once the layout finds them.
  Write("t.SHL", alt);
  Dendrogram.alternativeLabel = true;
  ASSERT_EQ(m_.ShowPage(1, false, false), 0);
  ASSERT_TRUE(m_.altLabelsLoaded);
  const std::vector<int> items = ItemsByRow();
  d = Read(*m_.lastPage);
  // With renumbering on, the brackets hold the row, padded to three places, while the text still
  // follows the item in that row.
  EXPECT_NE(FindText(d, "[  3] alt " + std::to_string(items[2])), nullptr);
  Dendrogram.renumLabel = false;
  ASSERT_EQ(m_.ShowPage(1, false, false), 0);
  d = Read(*m_.lastPage);
  // With renumbering off, the brackets hold the item number instead.
  EXPECT_NE(FindText(d, "[" + IntStr(items[0], 3) + "] alt " + std::to_string(items[0])), nullptr);
  // Without the file the choice is cleared.
  fs::remove(dir_.Path("t.SHL"));
  bool told = false;
  m_.altLabelsMissing = [&] { told = true; };
  // A missing file is no error: the call returns 0, the callback is told and the option goes off.
  ASSERT_EQ(m_.ShowPage(1, false, false), 0);
  EXPECT_TRUE(told);
  EXPECT_FALSE(Dendrogram.alternativeLabel);
}

TEST_F(DendrogramTest, LabelListsUpToTheItemCapacity) {
  std::string labels;
  for (int i = 1; i <= 10000; ++i) labels += "Taxon " + std::to_string(i) + "\n";
  Write("t.LST", labels);
  std::string body;
  // Fifty separate pairs, items 4500 to 4599. Only 100 rows are drawn, but label 4599 must be
  // found, so labels are looked up by item number and not by row.
  for (int i = 4500; i < 4600; i += 2) body += MergeLine(i, i + 1, 0.5, true);
  Dendrogram.linesPerPage = 200;
  ASSERT_EQ(Show(body), 0) << ::testing::PrintToString(Errors());
  EXPECT_EQ(m_.labels.size(), 10000u);
  EXPECT_NE(FindText(Read(*m_.lastPage), "Taxon 4599"), nullptr);
  // More lines than a list holds.
  labels.clear();
  // Counting from 0 up to and including the maximum writes one line too many.
  for (int i = 0; i <= kDendrogramLabelsMax; ++i) labels += "x\n";
  Write("t.LST", labels);
  ClearErrorStack();
  EXPECT_EQ(Show(body), kDendroLabelsFailed);
  // A label list named by the creator must exist.
  m_.labelFile = "missing.LST";
  ClearErrorStack();
  EXPECT_EQ(m_.ShowPage(1, false, false), kDendroLabelsFailed);
}

TEST_F(DendrogramTest, RowsAtThePageEdges) {
  Dendrogram.linesPerPage = 5;
  // Without grid lines, the vertical lines found below belong to the tree.
  Dendrogram.legendLineLen = 0;  // the tree's lines only
  ASSERT_EQ(Show(Balanced(12), 1), 0);
  Drawn d = Read(*m_.lastPage);
  const int32_t h = m_.rowHeight;
  // Labels of rows 1..5 only; H lines down to row 6.
  EXPECT_EQ(FindText(d, IntStr(ItemsByRow()[5])), nullptr);
  int32_t lowest = 0;
  for (size_t i = 0; i < d.lines.size(); ++i)
    if (d.lines[i].first.y == d.lines[i].second.y) lowest = std::max(lowest, d.lines[i].first.y);
  // The horizontal lines reach one row past the five labelled ones, so that a branch leading over
  // the page edge stays visible.
  EXPECT_EQ(lowest, 6 * h + m_.rowsTop);
  // A vertical line that goes on to the next page ends at row 6; on the next page it starts at row 1.
  int32_t longest = 0;
  for (const auto &[a, b] : d.lines)
    if (a.x == b.x) longest = std::max(longest, b.y);
  EXPECT_EQ(longest, 6 * h + m_.rowsTop);
  ASSERT_EQ(m_.ShowPage(2, false, false), 0);
  d = Read(*m_.lastPage);
  bool fromRow1 = false;
  // One vertical line that starts at row 1 and runs downwards is enough.
  for (const auto &[a, b] : d.lines) fromRow1 |= a.x == b.x && a.y == h + m_.rowsTop && b.y > a.y;
  EXPECT_TRUE(fromRow1);
}

TEST_F(DendrogramTest, NoLabelShareDrawsNoLabels) {
  Dendrogram.legende = 0;
  // Row numbers and a mark are both switched on so that their absence below comes from the label
  // share of 0 alone.
  Dendrogram.renumLabel = true;
  ASSERT_EQ(Show(Balanced(6)), 0);
  m_.marks[2] = 1;
  ASSERT_EQ(m_.ShowPage(1, false, false), 0);
  const Drawn d = Read(*m_.lastPage);
  for (const RecText &t : d.texts) EXPECT_EQ(t.text.find('('), std::string::npos) << t.text;
  for (const Pen &p : d.linePen) EXPECT_NE(p.colour, Rgb(255, 0, 0));
}

TEST_F(DendrogramTest, DynamicSizeShortensThePage) {
  Dendrogram.linesPerPage = 60;
  Dendrogram.dynamicSize = true;
  PageSettings.frameThickness = 4;
  std::string labels;
  for (int i = 1; i <= 20; ++i) labels += "L" + std::to_string(i) + "\n";
  Write("t.LST", labels);
  ASSERT_EQ(Show(Balanced(20)), 0);
  // The height covers the 20 item rows and two more, instead of the 60 rows set.
  EXPECT_EQ(PageGeometry.printHeight, 22 * m_.rowHeight + m_.rowsTop - m_.y0);
  const Drawn d = Read(*m_.lastPage);
  ASSERT_FALSE(d.rects.empty());
  // The frame is the last rectangle recorded. Its line is 4 thick, so its centre lies 2 inside the
  // page edge.
  EXPECT_EQ(d.rects.back().bottom, PageGeometry.printHeight + m_.y0 - 2);  // the frame
}

TEST_F(DendrogramTest, ThresholdMarksAndSeparatingLines) {
  Dendrogram.renumLabel = true;
  Dendrogram.linesPerPage = 20;
  ASSERT_EQ(Show(Balanced(12)), 0);
  m_.subdivisionThreshold = 3;
  // Clearing this flag makes the next drawing derive the marks from the threshold; that drawing
  // sets it again.
  m_.marksConfirmed = false;
  m_.ClearMarks();
  ASSERT_EQ(m_.ShowPage(1, false, false), 0);
  EXPECT_TRUE(m_.marksConfirmed);
  // The upper end of every vertical line that spans more than 3 rows.
  std::set<int> expected;
  for (const std::string &l : Layout())
    if (l[0] == 'V') {
      double lv;
      int r1, r2;
      std::sscanf(l.c_str(), "V;%lf;%d;%d", &lv, &r1, &r2);
      // The span must exceed the threshold: with 3, rows 2 to 5 are not marked but rows 2 to 6
      // are. Subtracting firstRow turns a layout row into a mark index that starts at 1. Being a
      // set, expected counts lines that start in the same row once.
      if (r2 - r1 > 3) expected.insert(r1 - m_.firstRow + 1);
    }
  ASSERT_FALSE(expected.empty());
  std::set<int> marked;
  for (int k = 1; k <= 12; ++k)
    if (m_.marks[static_cast<size_t>(k)]) marked.insert(k);
  EXPECT_EQ(marked, expected);
  // The separating lines come with the next drawing.
  ASSERT_EQ(m_.ShowPage(1, false, false), 0);
  const Drawn d = Read(*m_.lastPage);
  int red = 0;
  // Separating lines are told from the tree by the red pen of width 2.
  for (size_t i = 0; i < d.lines.size(); ++i) red += d.linePen[i].colour == Rgb(255, 0, 0) && d.linePen[i].width == 2;
  EXPECT_EQ(red, static_cast<int>(expected.size()));
}

TEST_F(DendrogramTest, WrittenPagesAreNeverPaperFilled) {
  // The format left behind must not matter: the file written below is still a WMF.
  PageSettings.fileFormat = 2;  // JPG, left by another chart
  PageSettings.paperColour = Rgb(255, 255, 0);
  ASSERT_EQ(Show(Balanced(4), 1, true, true), 0);
  EXPECT_TRUE(fs::exists(dir_.Path("t.WMF")));
  for (const Record &r : m_.lastPage->records)
    if (auto b = std::get_if<RecBrush>(&r)) EXPECT_NE(b->brush.colour, Rgb(255, 255, 0));
  // The shown page has its paper.
  ASSERT_EQ(m_.ShowPage(1, false, false), 0);
  bool paper = false;
  for (const Record &r : m_.lastPage->records)
    if (auto b = std::get_if<RecBrush>(&r)) paper |= b->brush.colour == Rgb(255, 255, 0);
  EXPECT_TRUE(paper);
}

TEST_F(DendrogramTest, FailuresArePassedOn) {
  m_.mergeListName = dir_.Path("none.CLT");
  EXPECT_EQ(m_.ShowPage(1, false, false), kDendroReadFailed);
  // The exact cause is pushed first and the general reading error on top of it, so both can be
  // shown.
  EXPECT_EQ(Errors(), (std::vector<int32_t>{kDendroListOpen, kDendroReadFailed}));
  // A layout file that cannot be created (its folder is a file).
  Write("sub", "x");
  m_.mergeListName = dir_.Path("sub") + "/t.CLT";
  EXPECT_EQ(m_.ShowPage(1, false, false), kDendroReadFailed);
}

// ---------------------------------------------------------------------------------------------
// Parameters and the configuration file.
TEST_F(DendrogramTest, ParameterTable) {
  ChartParams &p = DendrogramParams();
  EXPECT_EQ(p.Count(), kDendrogramParamCount);
  std::string text;
  // Reading and writing have error ids of their own, and so do an index below the table and one
  // above it.
  EXPECT_EQ(p.GetParam(-1, text), 70080101);
  EXPECT_EQ(p.GetParam(35, text), 70080201);
  EXPECT_EQ(p.SetParam(-1, "1"), 70070101);
  EXPECT_EQ(p.SetParam(35, "1"), 70070201);
  EXPECT_EQ(p.SetParam(2, "abc"), 70070301);
  // Row 0 holds the unit number and refuses that of another chart. BAD.CFG in ConfigurationFiles
  // fails through the same number.
  EXPECT_EQ(p.SetParam(0, "74"), 70070401);
  ClearErrorStack();
  EXPECT_EQ(p.SetParam(13, "7.6"), 0);
  EXPECT_EQ(Dendrogram.lineThick, 7);
  // Any number but 0 should switch the option on, and it reads back as "1", not as the "2" given.
  EXPECT_EQ(p.SetParam(8, "2"), 0);
  EXPECT_TRUE(Dendrogram.renumLabel);
  ASSERT_EQ(p.GetParam(8, text), 0);
  EXPECT_EQ(text, "1");
  // This row accepts a value without an error but keeps nothing, so it reads back empty.
  EXPECT_EQ(p.SetParam(21, "whatever"), 0);
  ASSERT_EQ(p.GetParam(21, text), 0);
  EXPECT_EQ(text, "");
  ASSERT_EQ(p.GetParam(25, text), 0);
  EXPECT_EQ(text, "60928");
  ASSERT_EQ(p.GetParam(7, text), 0);
  // This value lives in PageSettings, not in Dendrogram, so setting it affects the page settings
  // that charts share.
  EXPECT_EQ(text, IntStr(PageSettings.frameThickness));
}

TEST_F(DendrogramTest, ConfigurationFiles) {
  UserDataDir = dir_.Path();
  // The three results used in this test are 1 for a missing file, 0 for a file read and 2 for one
  // that failed.
  EXPECT_EQ(DendrogramReadCfg("PDENDRO.CFG"), 1);
  EXPECT_FALSE(fs::exists(dir_.Path("PDENDRO.CFG")));  // not created
  Dendrogram.legende = 33;
  // The folder is dropped, Windows separators included, and the file goes to UserDataDir.
  ASSERT_TRUE(DendrogramParams().WriteCFGFile("C:\\somewhere\\D.CFG"));
  ChartIni ini;
  ASSERT_TRUE(ini.Load(dir_.Path("D.CFG")));
  EXPECT_EQ(ini.Get("Block 4", "Legende", ""), "33");
  // The fallback "x" tells a key written with an empty value from a key that was not written.
  EXPECT_EQ(ini.Get("Block 5", "VerticalLines", "x"), "");
  // Changed after writing, so that the 33 below can only come from the file.
  Dendrogram.legende = 5;
  EXPECT_EQ(DendrogramReadCfg("D.CFG"), 0);
  EXPECT_EQ(Dendrogram.legende, 33);
  // A file that failed to read is not written back.
  Write("BAD.CFG", "[ID]\nUnit-ID=74\n[Block 4]\nLegende=10\n");
  EXPECT_EQ(DendrogramReadCfg("BAD.CFG"), 2);
  ClearErrorStack();
  EXPECT_FALSE(DendrogramParams().WriteCFGFile("BAD.CFG"));
  // The refused write must leave the other chart's file as it was, byte for byte.
  EXPECT_EQ(ReadAll(dir_.Path("BAD.CFG")), "[ID]\nUnit-ID=74\n[Block 4]\nLegende=10\n");
}

// ---------------------------------------------------------------------------------------------
// Written pages read by other programs.
TEST_F(DendrogramTest, WrittenPagesOpenInOtherPrograms) {
  Write("t.LST", "Alpha\nBeta\nGamma\nDelta\nEpsilon\nZeta\n");
  for (bool emf : {false, true}) {
    PageSettings.enhancedWmf = emf;
    ASSERT_EQ(Show(Balanced(6), 1, true, true), 0);
    ASSERT_EQ(m_.writtenFiles.size(), 1u);
    const std::string svg = dir_.Path(emf ? "emf.svg" : "wmf.svg");
    std::string out;
    // The converters run as separate programs from these fixed paths, so the test fails where they
    // are not installed.
    if (emf) ASSERT_EQ(RunProgram({"/usr/bin/emf2svg-conv", "-i", m_.writtenFiles[0], "-o", svg}, out), 0) << out;
    else ASSERT_EQ(RunProgram({"/usr/bin/wmf2svg", "-o", svg, m_.writtenFiles[0]}, out), 0) << out;
    const std::string text = ReadAll(svg);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    size_t lines = 0;
    // "<line" does not match inside "<polyline", because the bracket is part of the search, so no
    // element is counted twice.
    for (const char *tag : {"<line", "<path", "<polyline"})
      for (size_t p = text.find(tag); p != std::string::npos; p = text.find(tag, p + 1)) ++lines;
    EXPECT_GE(lines, 5u) << svg;  // the tree's lines
    EXPECT_NE(text.find(emf ? "Gamma" : "G"), std::string::npos) << svg;
  }
}

}  // namespace
