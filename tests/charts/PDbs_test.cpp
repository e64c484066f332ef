// The database-structure chart without its window: the line filter, the page, row and
// column layout of the boxes and connectors, the page count, the written page files and
// the settings table "PDBS.CFG".
#include "charts/PDbs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "charts/ChartIni.h"
#include "charts/ChartLineError.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "charts/page_texts.h"
#include "common/vx_tmpdir.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

using vxgdi::Page;
using vxgdi::Pen;

// What a page draws in one pen: rectangles, lines (from the move before them) and texts.
struct Drawn {
  std::vector<vxgdi::Rect> rects;
  std::vector<std::pair<vxgdi::Point, vxgdi::Point>> lines;
  std::vector<std::string> texts;
};
Drawn DrawnWith(const Page &page, int32_t width, vxgdi::Colour colour) {
  Drawn d;
  Pen pen;
  vxgdi::Point at;
  for (const vxgdi::Record &r : page.records) {
    const bool mine = pen.width == width && pen.colour == colour;
    if (auto p = std::get_if<vxgdi::RecPen>(&r)) pen = p->pen;
    else if (auto m = std::get_if<vxgdi::RecMoveTo>(&r)) at = m->p;
    else if (auto l = std::get_if<vxgdi::RecLineTo>(&r)) {
      if (mine) d.lines.push_back({at, l->p});
      at = l->p;
    } else if (auto x = std::get_if<vxgdi::RecRectangle>(&r)) {
      if (mine) d.rects.push_back(x->r);
    } else if (auto t = std::get_if<vxgdi::RecText>(&r)) {
      d.texts.push_back(t->text);
    }
  }
  return d;
}

class StructureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedStructure_ = Structure;
    savedColumns_ = ColumnCount;
    savedUser_ = UserDataDir;
    ResetAllPageSettings();
    ResetChartRun();
    StructureInitialValues();
    ColumnCount = kStructureStartColumns;
    // Pens told apart by their widths.
    Structure.chartLineThickness = 17;
    Structure.columLineThickness = 3;
    Structure.chartLineColor = vxgdi::Rgb(200, 0, 0);
    Structure.columLineColor = vxgdi::Rgb(0, 0, 200);
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    UserDataDir.clear();
    m_.showPageCount = [this](int32_t n) { counts_.push_back(n); };
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    Structure = savedStructure_;
    ColumnCount = savedColumns_;
    UserDataDir = savedUser_;
    ResetChartRun();
  }
  std::string Write(const std::string &name, const std::string &body) {
    std::ofstream(dir_.Path(name), std::ios::binary) << body;
    return dir_.Path(name);
  }
  // A structure file with the lines given, after the caption and descriptor.
  std::string Structure_(const std::vector<std::string> &lines, const std::string &name = "B.MVQ") {
    std::string body = ";C: Base structure of B.DBF\r\n;D: 10,BASE.CFG,,0,0,0\r\n";
    for (const std::string &l : lines) body += l + "\r\n";
    return Write(name, body);
  }
  int32_t Show(const std::string &file, int32_t page = 1) {
    m_.sourceFile = file;
    return m_.DrawStructurePages(page, false);
  }
  Drawn Boxes() const { return DrawnWith(*m_.lastPage, 17, Structure.chartLineColor); }
  Drawn Connectors() const { return DrawnWith(*m_.lastPage, 3, Structure.columLineColor); }
  int32_t X(int k) const { return k * PageGeometry.printWidth / ColumnCount + PageGeometry.offsetX; }
  int32_t Top(int q) const {
    const int32_t h = m_.rowHeight;
    return (q % m_.rowsPerPage) * h + PageGeometry.offsetY + h * 75 / 300;
  }
  int32_t Mid(int q) const { return Top(q) + m_.rowHeight * 75 / 200; }
  int32_t ColW() const { return PageGeometry.printWidth / ColumnCount; }

  ChartPageSettings savedPage_;
  StructureSettings savedStructure_;
  int32_t savedColumns_ = 5;
  std::string savedUser_;
  VxTempDir dir_{"pdbs"};
  StructureChart m_;
  std::vector<int32_t> counts_;
};

TEST(StructureLines, FilterOfEachLine) {
  struct Case {
    const char *raw;
    StructureLine kind;
    const char *text;
  } cases[] = {
      {"C+", StructureLine::Open, "C+"},          {"C-", StructureLine::Close, "C-"},
      {"S+", StructureLine::FirstLink, "S+"},     {"R+", StructureLine::NextLink, "R+"},
      {"R-", StructureLine::RowBack, "R-"},       {"\t\tC-", StructureLine::Close, "C-"},
      {"C+ ", StructureLine::Box, "C+ "},         {"c+", StructureLine::Box, "c+"},
      {"r-", StructureLine::Box, "r-"},           {"", StructureLine::Skip, ""},
      {"\t\t\t", StructureLine::Skip, ""},        {";C: caption", StructureLine::Skip, ";C: caption"},
      {"\t;note", StructureLine::Skip, ";note"},  {".First site", StructureLine::Skip, ".First site"},
      {"\t.Field", StructureLine::Skip, ".Field"}, {"Taxa", StructureLine::Box, "Taxa"},
      {" C+", StructureLine::Box, " C+"},         {"\tSites\t", StructureLine::Box, "Sites\t"},
  };
  for (const Case &c : cases) {
    std::string line = c.raw;
    EXPECT_EQ(ClassifyStructureLine(line), c.kind) << c.raw;
    EXPECT_EQ(line, c.text) << c.raw;
  }
}

TEST_F(StructureTest, TheRootAloneIsOneBoxOnOnePage) {
  ASSERT_EQ(Show(Structure_({"C+", "Taxa", "C-"})), 0);
  EXPECT_EQ(m_.pageCount, 1);
  EXPECT_EQ(counts_, std::vector<int32_t>{1});
  EXPECT_EQ(m_.currentPage, 1);
  // A4, margins 20/15 mm: 2620 in rows that hold the box font, fewer than the 50 set.
  EXPECT_EQ(PageGeometry.printHeight, 2620);
  EXPECT_LT(m_.rowsPerPage, 50);
  EXPECT_EQ(m_.rowHeight, 2620 / m_.rowsPerPage - 1);
  const Drawn b = Boxes();
  ASSERT_EQ(b.rects.size(), 1u);
  const int32_t bx = X(0) + ColW() * 60 / 300, h = m_.rowHeight;
  EXPECT_EQ(b.rects[0], (vxgdi::Rect{bx, Top(0), bx + ColW() * 60 / 100, Top(0) + h * 75 / 100}));
  EXPECT_EQ(b.texts, std::vector<std::string>{"Taxa"});
  // The name's ink inside the box's pen.
  const std::vector<pagetexts::Ink> inks = pagetexts::TextsOf(*m_.lastPage);
  ASSERT_EQ(inks.size(), 1u);
  const int32_t pen = Structure.chartLineThickness / 2;
  EXPECT_GT(inks[0].top, b.rects[0].top + pen);
  EXPECT_LT(inks[0].bottom, b.rects[0].bottom - pen);
  EXPECT_GT(inks[0].left, b.rects[0].left + pen);
  EXPECT_LT(inks[0].right, b.rects[0].right - pen);
  EXPECT_TRUE(Connectors().lines.empty());
  EXPECT_EQ(ColumnCount, 5);
}

// What DISPLAY BASE writes for a base with two links to one table that links back.
TEST_F(StructureTest, LinksRunFromTheBoxToTheNextColumnAndDownTheColumnEdge) {
  ASSERT_EQ(Show(Structure_({"C+", "Taxa", "S+", ".First site", "C+", "Sites", "S+", ".Taxon", "C+", "Taxa", "C-",
                             "C-", "R+", ".Second site", "C+", "Sites", "C-", "C-"})),
            0);
  const Drawn b = Boxes();
  ASSERT_EQ(b.rects.size(), 4u);
  EXPECT_EQ(b.texts, (std::vector<std::string>{"Taxa", "Sites", "Taxa", "Sites"}));
  const int32_t o = ColW() * 60 / 300, w = ColW() * 60 / 100;
  // Columns 0, 1, 2 on row 0, and column 1 on row 1.
  const std::pair<int, int> at[] = {{0, 0}, {1, 0}, {2, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b.rects[i].left, X(at[i].first) + o) << i;
    EXPECT_EQ(b.rects[i].top, Top(at[i].second)) << i;
  }
  const Drawn c = Connectors();
  using L = std::pair<vxgdi::Point, vxgdi::Point>;
  const std::vector<L> want = {
      {{X(1), Mid(0)}, {X(0) + o + w, Mid(0)}},  // S+ of Taxa
      {{X(1), Mid(0)}, {X(1) + o, Mid(0)}},      // stub into Sites
      {{X(2), Mid(0)}, {X(1) + o + w, Mid(0)}},  // S+ of Sites
      {{X(2), Mid(0)}, {X(2) + o, Mid(0)}},      // stub into Taxa
      {{X(1), Mid(1)}, {X(1), Mid(0)}},          // R+: up to the link before
      {{X(1), Mid(1)}, {X(1) + o, Mid(1)}},      // stub into the second Sites
  };
  EXPECT_EQ(c.lines, want);
  EXPECT_EQ(m_.pageCount, 1);
}

TEST_F(StructureTest, MarkersWithABlankOrInLowerCaseAreBoxTextsAndFieldLinesNeverShow) {
  ASSERT_EQ(Show(Structure_({"C+", "Taxa", "C+ ", "s+", "\t\t", "\t.Hidden", ".Field", "; note", "C-"})), 0);
  EXPECT_EQ(Boxes().texts, (std::vector<std::string>{"Taxa", "C+ ", "s+"}));
  EXPECT_EQ(Boxes().rects.size(), 3u);
}

TEST_F(StructureTest, ColumnsAreFiveForAShallowFileAndRaisedOnceForTheWholeDrawing) {
  ASSERT_EQ(Show(Structure_({"C+", "A", "S+", "C+", "B", "C-", "C-"}, "S.MVQ")), 0);
  EXPECT_EQ(ColumnCount, 5);
  const std::string shallow = dir_.Path("S.MVQ");
  // Seven levels: every box of the drawing, the first included, is a seventh wide.
  std::vector<std::string> deep;
  for (int i = 0; i < 7; ++i) deep.insert(deep.end(), {"C+", "L" + IntStr(i), "S+"});
  for (int i = 0; i < 7; ++i) deep.push_back("C-");
  ASSERT_EQ(Show(Structure_(deep, "D.MVQ")), 0);
  EXPECT_EQ(ColumnCount, 7);
  const Drawn b = Boxes();
  ASSERT_EQ(b.rects.size(), 7u);
  for (const vxgdi::Rect &r : b.rects) EXPECT_EQ(r.Width(), PageGeometry.printWidth / 7 * 60 / 100);
  // Never lowered: the shallow file now takes seven columns as well.
  ASSERT_EQ(Show(shallow), 0);
  EXPECT_EQ(ColumnCount, 7);
  EXPECT_EQ(Boxes().rects[0].Width(), PageGeometry.printWidth / 7 * 60 / 100);
  EXPECT_EQ(StructureColumnsNeeded(dir_.Path("D.MVQ")), 7);
  EXPECT_EQ(StructureColumnsNeeded(dir_.Path("NONE.MVQ")), 0);
}

// Root plus n further links: n + 1 rows.
std::vector<std::string> Rows(int n) {
  std::vector<std::string> l = {"C+", "Root", "S+", ".f", "C+", "Row 0", "C-"};
  for (int i = 1; i <= n; ++i) l.insert(l.end(), {"R+", ".f", "C+", "Row " + IntStr(i), "C-"});
  l.push_back("C-");
  return l;
}

TEST_F(StructureTest, TheTwentyFirstRowStartsPageTwoAndWritingMakesOneFileAPage) {
  Structure.linesPerPage = 20;  // rows that hold the box font
  const std::string file = Structure_(Rows(20));
  ChartFiles.targetFile = dir_.Path("B.WMF");
  // A write before any drawing counts the pages as it draws the first: every page is written.
  m_.sourceFile = file;
  ASSERT_EQ(m_.DrawStructurePages(-1, true), 0);
  EXPECT_EQ(m_.writtenFiles, (std::vector<std::string>{dir_.Path("B_1.WMF"), dir_.Path("B_2.WMF")}));
  for (const std::string &f : m_.writtenFiles) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  for (const std::string &f : m_.writtenFiles) std::filesystem::remove(f);
  counts_.clear();
  ASSERT_EQ(Show(file), 0);
  EXPECT_EQ(m_.pageCount, 2);
  EXPECT_EQ(counts_, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Boxes().texts.back(), "Row 19");  // page 1: rows 0..19
  ASSERT_EQ(Show(file, 2), 0);
  EXPECT_EQ(m_.currentPage, 2);
  EXPECT_EQ(Boxes().texts, std::vector<std::string>{"Row 20"});
  EXPECT_EQ(Boxes().rects[0].top, Top(20));  // the first row of page 2
  ASSERT_EQ(m_.DrawStructurePages(-1, true), 0);
  EXPECT_EQ(m_.currentPage, 0);
  EXPECT_EQ(m_.writtenFiles, (std::vector<std::string>{dir_.Path("B_1.WMF"), dir_.Path("B_2.WMF")}));
  for (const std::string &f : m_.writtenFiles) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  // One page: the target name alone, EMF when the enhanced format is chosen.
  PageSettings.enhancedWmf = true;
  ASSERT_EQ(Show(Structure_(Rows(3), "ONE.MVQ")), 0);
  ChartFiles.targetFile = dir_.Path("ONE.WMF");
  ASSERT_EQ(m_.DrawStructurePages(-1, true), 0);
  EXPECT_EQ(m_.writtenFiles, std::vector<std::string>{dir_.Path("ONE.EMF")});
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("ONE.EMF")));
}

TEST_F(StructureTest, ALinkAcrossAPageBreakRunsToTheBottomAndOnFromTheTop) {
  Structure.linesPerPage = 2;
  const std::string file = Structure_(Rows(2));  // rows 0, 1 on page 1, row 2 on page 2
  ASSERT_EQ(Show(file), 0);
  ASSERT_EQ(m_.pageCount, 2);
  const int32_t bottom = PageGeometry.offsetY + PageGeometry.printHeight;
  const auto &p1 = Connectors().lines;
  ASSERT_FALSE(p1.empty());
  EXPECT_EQ(p1.back(), (std::pair<vxgdi::Point, vxgdi::Point>{{X(1), bottom}, {X(1), Mid(1)}}));
  ASSERT_EQ(Show(file, 2), 0);
  const auto &p2 = Connectors().lines;
  ASSERT_EQ(p2.size(), 2u);  // the vertical line and the stub into row 2's box
  EXPECT_EQ(p2[0], (std::pair<vxgdi::Point, vxgdi::Point>{{X(1), Mid(2)}, {X(1), PageGeometry.offsetY}}));
}

TEST_F(StructureTest, MorePagesThanAByteHoldsCountOn) {
  Structure.linesPerPage = 1;
  const std::string file = Structure_(Rows(299));
  ASSERT_EQ(Show(file), 0);
  EXPECT_EQ(m_.pageCount, 300);
  ASSERT_EQ(Show(file, 257), 0);
  EXPECT_EQ(Boxes().texts, std::vector<std::string>{"Row 256"});
}

// Levels too many for boxes that keep the start of their names on one page: the columns go
// on pages side by side, every box shows its name (whole, or its start with the mark) inside
// it, clear of the frame, and every link stays on the page.
TEST_F(StructureTest, DeepStructuresKeepEveryNameOnPagesSideBySide) {
  const std::vector<std::string> names = {"Vorkommen der Ammoniten im Kalkberg-Profil",
                                          "Lokalit\xe4ten",
                                          "Sammlungen des Museums f\xfcr Naturkunde",
                                          "Taxa",
                                          "Gattungen",
                                          "Arten",
                                          "Unterarten",
                                          "Belege",
                                          "Fotografien",
                                          "Literaturstellen",
                                          "Zeitschriften",
                                          "Autoren",
                                          "Ab",
                                          "Sammlungsnummern",
                                          "Inventare"};
  struct Case {
    int levels, format, rows;
    bool branch;  // a second link on the next row of every level
    int32_t margin = -1, frame = 5;  // -1: the usual margins
  };
  const Case cases[] = {{12, 2, 50, false}, {12, 2, 50, true},          {15, 3, 20, true},
                        {8, 2, 50, false},  {12, 1, 50, false},         {15, 0, 119, true},
                        {12, 4, 50, true},  {12, 2, 50, true, 0, 0},    {12, 0, 50, true, 25, 100},
                        {12, 5, 1, true, 10, 30}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.levels << " levels, format " << k.format << ", " << k.rows << " rows"
                                    << (k.branch ? ", branched" : "") << ", margins " << k.margin << ", frame " << k.frame);
    ColumnCount = kStructureStartColumns;
    StructureInitialValues();
    Structure.chartLineColor = vxgdi::Rgb(200, 0, 0);
    Structure.columLineColor = vxgdi::Rgb(0, 0, 200);
    PageSettings.format = k.format;
    PageSettings.frameThickness = k.frame;
    if (k.margin >= 0)
      PageSettings.topMargin = PageSettings.bottomMargin = PageSettings.leftMargin = PageSettings.rightMargin = k.margin;
    Structure.linesPerPage = k.rows;
    Structure.chartLineThickness = 17;
    std::vector<std::string> lines;
    for (int i = 0; i < k.levels; ++i) {
      lines.insert(lines.end(), {"C+", names[static_cast<size_t>(i)]});
      if (i + 1 < k.levels) lines.insert(lines.end(), {"S+", ".Link" + IntStr(i)});
    }
    for (int i = k.levels - 1; i >= 0; --i) {
      lines.push_back("C-");
      if (k.branch && i > 0) lines.insert(lines.end(), {"R+", ".Other", "C+", "Zweig " + IntStr(i), "C-"});
    }
    const std::string file = Structure_(lines, "DEEP.MVQ");
    ASSERT_EQ(Show(file), 0);
    const int32_t pages = m_.pageCount;
    // Twelve levels and more do not keep their names in boxes of one line on these papers.
    if (k.levels >= 12 && k.rows >= 20) EXPECT_GE(m_.columnBands, 2);
    EXPECT_EQ(pages % m_.columnBands, 0);
    const int32_t X0 = PageGeometry.offsetX, right = X0 + PageGeometry.printWidth;
    const int32_t Y0 = PageGeometry.offsetY, bottom = Y0 + PageGeometry.printHeight;
    const int32_t inner = right - PageSettings.frameThickness / 2, pen = Structure.chartLineThickness / 2;
    auto inkless = [](std::string t) {
      t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
      return t;
    };
    std::multiset<std::string> shown;  // each box's lines joined, blanks left out
    for (int32_t page = 1; page <= pages; ++page) {
      SCOPED_TRACE(testing::Message() << "page " << page);
      ASSERT_EQ(Show(file, page), 0);
      const Drawn b = Boxes();
      const std::vector<pagetexts::Ink> inks = pagetexts::TextsOf(*m_.lastPage);
      size_t placed = 0;
      for (size_t i = 0; i < b.rects.size(); ++i) {
        const vxgdi::Rect &r = b.rects[i];
        EXPECT_LT(r.right + pen, inner);
        EXPECT_GT(r.left - pen, X0);
        for (size_t j = 0; j < i; ++j) {
          const vxgdi::Rect &q = b.rects[j];
          EXPECT_FALSE(r.left < q.right && q.left < r.right && r.top < q.bottom && q.top < r.bottom);
        }
        // Its lines inside its pen, top to bottom.
        std::string joined;
        for (const pagetexts::Ink &t : inks) {
          if ((t.left + t.right) / 2 < r.left || (t.left + t.right) / 2 > r.right || (t.top + t.bottom) / 2 < r.top ||
              (t.top + t.bottom) / 2 > r.bottom)
            continue;
          ++placed;
          EXPECT_GT(t.left, r.left + pen) << t.text;
          EXPECT_LT(t.right, r.right - pen) << t.text;
          EXPECT_GT(t.top, r.top + pen) << t.text;
          EXPECT_LT(t.bottom, r.bottom - pen) << t.text;
          joined += t.text;
        }
        EXPECT_FALSE(joined.empty()) << "box " << i;
        shown.insert(inkless(joined));
      }
      EXPECT_EQ(placed, inks.size());  // no text outside a box
      for (const auto &[a, z] : Connectors().lines) {
        EXPECT_TRUE(a.x >= X0 && a.x <= right && z.x >= X0 && z.x <= right) << a.x << " " << z.x;
        EXPECT_TRUE(a.y >= Y0 && a.y <= bottom && z.y >= Y0 && z.y <= bottom);
        // No line runs into a box: it ends on its edge.
        for (const vxgdi::Rect &r : b.rects)
          if (a.y == z.y && a.y > r.top && a.y < r.bottom)
            EXPECT_FALSE(std::max(a.x, z.x) > r.left + 1 && std::min(a.x, z.x) < r.right - 1);
      }
    }
    // Every name on exactly one page: whole, or its start (at least three characters) and the mark.
    std::multiset<std::string> want;
    for (int i = 0; i < k.levels; ++i) want.insert(inkless(names[static_cast<size_t>(i)]));
    if (k.branch)
      for (int i = 1; i < k.levels; ++i) want.insert(inkless("Zweig " + IntStr(i)));
    ASSERT_EQ(shown.size(), want.size());
    for (const std::string &t : shown) {
      std::string start = t;
      if (!start.empty() && start.back() == kShortenedMark) start.pop_back();
      if (start != t) EXPECT_GE(start.size(), kShortestKept) << t;
      const auto it = std::find_if(want.begin(), want.end(), [&](const std::string &n) {
        return start == t ? n == t : n.rfind(start, 0) == 0 && n.size() > start.size();
      });
      ASSERT_NE(it, want.end()) << t;
      want.erase(it);
    }
  }
}

TEST_F(StructureTest, GroupsDeeperThanTheLevelsOrClosedBelowTheRootAreRefused) {
  std::vector<std::string> deep;
  for (int i = 0; i < 33; ++i) deep.insert(deep.end(), {"C+", "L" + IntStr(i)});
  const std::string file = Structure_(deep);
  ASSERT_EQ(Show(file), kDbsTooDeep);
  int32_t id = 0, passed = 0, io = 0;
  std::string extra;
  ASSERT_TRUE(NextErrorEntry(id, passed, io, extra));
  EXPECT_EQ(id, kDbsTooDeep);
  EXPECT_EQ(extra, ChartLineErrorText(10, 67, "C+"));  // two descriptor lines, then the 33rd "C+"
  EXPECT_EQ(ColumnCount, 32);  // the 32 levels drawn
  // On pages side by side: 32 columns on one would leave boxes too narrow for any name.
  size_t boxes = Boxes().rects.size();
  EXPECT_LT(boxes, 32u);
  ClearErrorStack();
  for (int32_t page = 2; page <= m_.pageCount; ++page) {
    EXPECT_EQ(Show(file, page), kDbsTooDeep);
    boxes += Boxes().rects.size();
    ClearErrorStack();
  }
  EXPECT_EQ(boxes, 32u);
  // The next file starts from five.
  ColumnCount = kStructureStartColumns;
  ASSERT_EQ(Show(Structure_({"C+", "Root", "C-", "C-", "Late"})), kDbsBelowRoot);
  ASSERT_TRUE(NextErrorEntry(id, passed, io, extra));
  EXPECT_EQ(extra, ChartLineErrorText(10, 6, "C-"));
  EXPECT_EQ(Boxes().texts, std::vector<std::string>{"Root"});
}

// A link after the deepest group would join a level that is not there: refused as a group
// too deep, and the levels drawn before it stay.
TEST_F(StructureTest, ALinkBelowTheDeepestGroupIsRefused) {
  m_.sourceFile = VX_FIXTURES "/fuzz/PDbs/deep_link.mvq";
  ASSERT_EQ(m_.DrawStructurePages(1, false), kDbsTooDeep);
  int32_t id = 0, passed = 0, io = 0;
  std::string extra;
  ASSERT_TRUE(NextErrorEntry(id, passed, io, extra));
  EXPECT_EQ(id, kDbsTooDeep);
  EXPECT_EQ(extra, ChartLineErrorText(10, 34, "R+"));  // the descriptor, 32 lines "C+", then the link
}

TEST_F(StructureTest, ASourceThatCannotBeOpened) {
  m_.sourceFile = dir_.Path("MISSING.MVQ");
  EXPECT_EQ(m_.OpenSource(), kDbsSourceOpen);
  int32_t id = 0, passed = 0, io = 0;
  std::string extra;
  ASSERT_TRUE(NextErrorEntry(id, passed, io, extra));
  EXPECT_EQ(extra, m_.sourceFile);
  ClearErrorStack();
  EXPECT_EQ(m_.DrawStructurePages(1, false), kDbsSourceOpen);
}

TEST_F(StructureTest, LongLinesAreCutAndAnEmptyFileIsOneEmptyPage) {
  ASSERT_EQ(Show(Structure_({"C+", std::string(300, 'x'), "C-"})), 0);
  // The line read is cut to 255 characters, what its box shows to the box: as many lines
  // as it holds, the last shortened with the mark.
  const std::vector<std::string> shown = Boxes().texts;
  ASSERT_FALSE(shown.empty());
  std::string all;
  for (const std::string &t : shown) all += t;
  EXPECT_LT(all.size(), 255u);
  EXPECT_EQ(all, std::string(all.size() - 1, 'x') + kShortenedMark);
  ASSERT_EQ(Show(Write("E.MVQ", "")), 0);
  EXPECT_EQ(m_.pageCount, 1);
  EXPECT_TRUE(Boxes().rects.empty());
}

// ---------------------------------------------------------------------------------------------
TEST_F(StructureTest, SettingsTableRows) {
  ChartParams &t = StructureParams();
  ASSERT_EQ(t.Count(), kStructureParamCount);
  std::string v;
  const std::pair<int, const char *> got[] = {{0, "82"}, {1, "2"}, {2, "50"}, {3, "20"}, {8, "5"},
                                              {14, "0"}, {17, "Arial"}, {18, "0"}, {19, "12"}, {21, "Arial"}};
  for (const auto &[row, text] : got) {
    ASSERT_EQ(t.GetParam(row, v), 0);
    EXPECT_EQ(v, text) << row;
  }
  // Numbers are cut, not rounded; "$" is no number; a value outside its range takes the default.
  EXPECT_EQ(t.SetParam(2, "7.9"), 0);
  EXPECT_EQ(Structure.linesPerPage, 7);
  EXPECT_EQ(t.SetParam(11, "$FF"), 74080301);
  EXPECT_EQ(t.SetParam(14, "text"), 74080301);
  EXPECT_EQ(t.SetParam(14, "9"), 0);
  ASSERT_EQ(t.GetParam(14, v), 0);
  EXPECT_EQ(v, "0");
  ClearErrorStack();
  EXPECT_EQ(t.SetParam(2, "0"), 0);
  EXPECT_EQ(Structure.linesPerPage, 50);
  EXPECT_EQ(t.SetParam(2, "120"), 0);
  EXPECT_EQ(Structure.linesPerPage, 50);
  EXPECT_EQ(t.SetParam(7, "3"), 0);
  EXPECT_TRUE(PageSettings.noFillRect);
  EXPECT_EQ(t.GetParam(22, v), 74090201);
  ClearErrorStack();
}

TEST_F(StructureTest, ConfigurationFiles) {
  UserDataDir = dir_.Path("user");
  std::filesystem::create_directories(UserDataDir);
  // Missing: nothing read, nothing created.
  EXPECT_FALSE(StructureLoadCfg("PDBS.CFG"));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("user/PDBS.CFG")));
  // Without the section ID: the row reads its default 82.
  std::ofstream(dir_.Path("user/A.CFG")) << "[Block 2]\nLinesPerPage=30\n[Block 5]\nHeading=7\nLegend=99\n";
  EXPECT_TRUE(StructureLoadCfg("/elsewhere/A.CFG"));  // the folder is dropped
  EXPECT_EQ(Structure.linesPerPage, 30);
  ASSERT_TRUE(StructureParams().WriteCFGFile("A.CFG"));
  ChartIni ini;
  ASSERT_TRUE(ini.Load(dir_.Path("user/A.CFG")));
  EXPECT_EQ(ini.Get("Block 5", "Heading", "?"), "0");
  EXPECT_EQ(ini.Get("Block 5", "Legend", "?"), "0");
  EXPECT_EQ(ini.Get("ID", "Unit-ID", "?"), "82");
  EXPECT_EQ(ini.Get("Block 5", "BoxTextPt", "?"), "11");  // missing: the table's default
  // Another chart's file fails at row 0 and is never written over.
  static std::vector<int32_t> shown;
  shown.clear();
  const ErrorDialogFn savedDialog = ErrorDialogHook;
  ErrorDialogHook = [](void *, const std::string &, const std::string &, bool) { shown.push_back(ErrorSlot(1).id); };
  const std::string other = "[ID]\nUnit-ID=74\n[Block 2]\nLinesPerPage=9\n";
  std::ofstream(dir_.Path("user/B.CFG")) << other;
  EXPECT_FALSE(StructureLoadCfg("B.CFG"));
  ErrorDialogHook = savedDialog;
  EXPECT_EQ(shown, std::vector<int32_t>{74080401});
  EXPECT_EQ(Structure.linesPerPage, 30);
  EXPECT_FALSE(StructureParams().WriteCFGFile("B.CFG"));
  std::ifstream in(dir_.Path("user/B.CFG"));
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), other);
}

TEST(StructureErrors, EveryErrorHasItsName) {
  std::ifstream in(std::string(VX_SOURCE_DIR) + "/data/MGRAPH.ERR");
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int32_t id : std::initializer_list<int32_t>{kDbsSourceOpen, kDbsTooDeep, kDbsBelowRoot, 74080301, 74080401, 74090201}) {
    int32_t cls, procedure, position, unit;
    SplitErrorId(id, cls, procedure, position, unit);
    const std::string key = "\n" + IntStr(unit) + "," + IntStr(procedure) + "," + IntStr(position) + ",";
    EXPECT_NE(all.find(key), std::string::npos) << id;
  }
}

}  // namespace
