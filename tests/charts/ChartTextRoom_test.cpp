// Room for text on written chart pages: the XY diagrams (points, lines, polygons and taxa in
// time) at margins of 0, 10 and 25 mm and over value ranges of every width, written as WMF and
// read back by libwmf's wmf2svg. No two texts meet and none crosses an axis. The dendrogram and
// the charts laid out in a grid keep their texts clear of the comment box. Many percentage bars
// stay above their legend; narrow range chart columns keep a head each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "charts/BarChartParams.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "charts/LineDiagramParams.h"
#include "charts/MvqTable3.h"
#include "charts/PBar3.h"
#include "charts/PChart3b.h"
#include "charts/PCurve4.h"
#include "charts/PDendro2.h"
#include "charts/PDia2.h"
#include "charts/PPoly2.h"
#include "charts/PointDiagramParams.h"
#include "charts/dendrogram_test_util.h"
#include "charts/page_room.h"
#include "charts/PolygonParams.h"
#include "charts/chart_run_fixture.h"
#include "common/vx_tmpdir.h"
#include "platform/gdi/VxCanvas.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"

using namespace vxgdi;

namespace {

// A text as the reader placed it, in page units (0.1 mm): its ink from the cap line to the
// descender.
struct PlacedText {
  std::string text;
  double left, top, right, bottom;
};

// The page's axes: the Y axis at x from top to y, the X axis at y from x to right.
struct Axes {
  int32_t x, y, top, right;
};

std::string Slurp(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The page's texts with ink, in the order written.
std::vector<const RecText *> InkedTexts(const Page &page) {
  std::vector<const RecText *> ours;
  for (const Record &r : page.records)
    if (auto t = std::get_if<RecText>(&r); t && t->text.find_first_not_of(' ') != std::string::npos) ours.push_back(t);
  return ours;
}

// A reader's scale and shift across (shown = k * x + dx), from the page's first text and the
// one farthest from it; shownX: where the reader put each of them (at least two).
std::pair<double, double> AcrossFit(const std::vector<const RecText *> &ours, const std::vector<double> &shownX) {
  size_t far = 1;
  for (size_t i = 1; i < ours.size(); ++i)
    if (std::abs(ours[i]->p.x - ours[0]->p.x) > std::abs(ours[far]->p.x - ours[0]->p.x)) far = i;
  const double k = (shownX[far] - shownX[0]) / (ours[far]->p.x - ours[0]->p.x);
  return {k, shownX[0] - k * ours[0]->p.x};
}

// The texts of a written WMF as wmf2svg draws them, brought back to page units. The reader
// scales the drawn extent to its picture: the places of the page's first text and the one
// farthest from it across give scale and shift.
std::vector<PlacedText> TextsOfWmf(const std::string &wmf, const std::string &svg, const Page &page) {
  std::string out;
  EXPECT_EQ(RunProgram({"/usr/bin/wmf2svg", "-o", svg, wmf}, out), 0) << "wmf2svg (libwmf-bin)";
  const std::string s = Slurp(svg);
  struct Glyphs {
    std::string text;
    double x, base, size, right;  // reader's units; right: the next glyph's place
  };
  std::vector<Glyphs> glyphs;
  const std::regex text(
      R"re(<text [^>]*font-size:([0-9.]+);[^>]*transform="matrix\(([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\)"\s*>([^<]*)</text>)re");
  for (auto i = std::sregex_iterator(s.begin(), s.end(), text); i != std::sregex_iterator(); ++i) {
    EXPECT_NEAR(std::stod((*i)[2]), 1, 1e-6) << (*i)[8] << ": only upright texts here";
    const std::string t = (*i)[8];
    if (t.find_first_not_of(' ') != std::string::npos)
      glyphs.push_back({t, std::stod((*i)[6]), std::stod((*i)[7]), std::stod((*i)[1]), 0});
  }
  // The page's own texts, in the order written; the reader may write one a glyph at a time:
  // its glyphs, blanks left out, are gathered up to the text.
  const std::vector<const RecText *> ours = InkedTexts(page);
  auto inked = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    return t;
  };
  std::vector<Glyphs> shown;
  size_t at = 0;
  for (const RecText *t : ours) {
    const std::string want = inked(t->text);
    if (at >= glyphs.size()) break;
    Glyphs g = glyphs[at++];
    while (inked(g.text) != want && inked(g.text).size() < want.size() && at < glyphs.size())
      g.text += glyphs[at++].text;
    shown.push_back(g);
  }
  std::vector<PlacedText> texts;
  if (shown.size() != ours.size() || at != glyphs.size() || ours.size() < 2) {
    ADD_FAILURE() << "the reader shows " << glyphs.size() << " glyphs, " << shown.size() << " of " << ours.size()
                  << " texts";
    return texts;
  }
  // Across: the first text and the one farthest from it. Down, the reader scales a little
  // differently: a line through all baselines (a cell's baseline lies 0.905 em below its top).
  std::vector<double> xs;
  for (const auto &g : shown) xs.push_back(g.x);
  const auto [k, dx] = AcrossFit(ours, xs);
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    const double u = ours[i]->p.y + 0.905 * shown[i].size / k, v = shown[i].base;
    n += 1, sx += u, sy += v, sxx += u * u, sxy += u * v;
  }
  const double ky = (n * sxy - sx * sy) / (n * sxx - sx * sx), dy = (sy - ky * sx) / n;
  for (size_t i = 0; i < shown.size(); ++i)
    EXPECT_NEAR((shown[i].base - dy) / ky - 0.905 * shown[i].size / k, ours[i]->p.y, 8)
        << ours[i]->text << ": the reader places it where it was written";
  Page probe;
  Canvas c(probe);
  c.font.name = "Arial";
  for (size_t i = 0; i < shown.size(); ++i) {
    const Glyphs &g = shown[i];
    EXPECT_EQ(inked(g.text), inked(ours[i]->text)) << "the reader's text " << i;
    const double size = g.size / k, x = (g.x - dx) / k, base = (g.base - dy) / ky;
    c.font.height = Nearest(size);
    texts.push_back({ours[i]->text, x, base - 0.72 * size, x + c.TextWidth(ours[i]->text), base + 0.2 * size});
  }
  return texts;
}

// The texts of a written EMF as emf2svg-conv draws them: in page units, each at its baseline
// in its font's size, in the order the page writes them; sizes, when given, gets those sizes.
std::vector<PlacedText> TextsOfEmf(const std::string &emf, const std::string &svg, const Page &page,
                                   std::vector<double> *sizes = nullptr) {
  std::string out;
  EXPECT_EQ(RunProgram({"/usr/bin/emf2svg-conv", "-i", emf, "-o", svg}, out), 0) << "emf2svg-conv";
  const std::string s = Slurp(svg);
  const std::regex text(
      R"re(<text [^>]* x="([-0-9.]+)" y="([-0-9.]+)" font-size="([0-9.]+)" ><!\[CDATA\[([^\]]*)\]\]></text>)re");
  const std::vector<const RecText *> ours = InkedTexts(page);
  Page probe;
  Canvas c(probe);
  c.font.name = "Arial";
  std::vector<PlacedText> texts;
  for (auto i = std::sregex_iterator(s.begin(), s.end(), text); i != std::sregex_iterator(); ++i) {
    if (std::string((*i)[4]).find_first_not_of(' ') == std::string::npos) continue;
    if (texts.size() >= ours.size()) break;
    const RecText &t = *ours[texts.size()];
    const double x = std::stod((*i)[1]), base = std::stod((*i)[2]), size = std::stod((*i)[3]);
    c.font.height = Nearest(size);
    texts.push_back({t.text, x, base - 0.72 * size, x + c.TextWidth(t.text), base + 0.2 * size});
    if (sizes) sizes->push_back(size);
  }
  EXPECT_EQ(texts.size(), ours.size()) << "the reader shows every text of the page";
  return texts;
}

// The texts of a written WMF as LibreOffice draws them, in page units, in the order the page
// writes them. It fits the picture into its own page's printable area at one scale both ways:
// the first text and the one farthest from it across give scale and shift; a text's baseline
// lies 0.905 em below the top it was written at. A page of texts alone is read here, not by
// libwmf: libwmf takes the picture's bounds from what it finds drawn and sizes fonts by them,
// so on a page without lines the texts' sizes follow where the texts stand (a table's came
// out ten times too large), where LibreOffice gives the sizes the EMF readers give.
struct ReadTexts {
  std::vector<PlacedText> texts;
  std::vector<double> sizes;  // each text's font size in page units
};
ReadTexts TextsOfWmfByLibreOffice(const std::string &wmf, const std::string &dir, const Page &page) {
  std::filesystem::create_directories(dir);
  std::string out;
  EXPECT_EQ(RunProgram({"/usr/bin/soffice", "-env:UserInstallation=file://" + dir + "/profile", "--headless",
                        "--convert-to", "svg", "--outdir", dir, wmf},
                       out),
            0)
      << "LibreOffice: " << out;
  const std::string s = Slurp(dir + "/" + std::filesystem::path(wmf).stem().string() + ".svg");
  const std::regex text(
      R"re(font-size="([0-9.]+)px"[^>]*><tspan class="TextPosition" x="([-0-9.]+)" y="([-0-9.]+)"><tspan [^>]*>([^<]*)</tspan>)re");
  struct Shown {
    double x, base, size;
  };
  std::vector<Shown> shown;
  for (auto i = std::sregex_iterator(s.begin(), s.end(), text); i != std::sregex_iterator(); ++i)
    if (std::string((*i)[4]).find_first_not_of(' ') != std::string::npos)
      shown.push_back({std::stod((*i)[2]), std::stod((*i)[3]), std::stod((*i)[1])});
  const std::vector<const RecText *> ours = InkedTexts(page);
  ReadTexts read;
  if (shown.size() != ours.size() || ours.size() < 2) {
    ADD_FAILURE() << "LibreOffice shows " << shown.size() << " of " << ours.size() << " texts";
    return read;
  }
  std::vector<double> xs;
  for (const auto &g : shown) xs.push_back(g.x);
  const auto [k, dx] = AcrossFit(ours, xs);
  double dy = 0;
  for (size_t i = 0; i < shown.size(); ++i) dy += shown[i].base - k * ours[i]->p.y - 0.905 * shown[i].size;
  dy /= static_cast<double>(shown.size());
  Page probe;
  Canvas c(probe);
  c.font.name = "Arial";
  for (size_t i = 0; i < shown.size(); ++i) {
    const double size = shown[i].size / k, x = (shown[i].x - dx) / k, base = (shown[i].base - dy) / k;
    EXPECT_NEAR(base - 0.905 * size, ours[i]->p.y, 8) << ours[i]->text << ": LibreOffice places it where it was written";
    EXPECT_NEAR(x, ours[i]->p.x, 8) << ours[i]->text;
    c.font.height = Nearest(size);
    read.texts.push_back({ours[i]->text, x, base - 0.72 * size, x + c.TextWidth(ours[i]->text), base + 0.2 * size});
    read.sizes.push_back(size);
  }
  return read;
}

// Everything wrong with the page's texts, one line each; a page without axes (a) is only
// checked for texts that meet.
std::vector<std::string> Crowded(const std::vector<PlacedText> &texts, const Axes *axes) {
  std::vector<std::string> faults;
  auto meets = [](const PlacedText &p, const PlacedText &q) {
    return p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom;
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    const PlacedText &p = texts[i];
    for (size_t j = i + 1; j < texts.size(); ++j)
      if (meets(p, texts[j])) faults.push_back("\"" + p.text + "\" meets \"" + texts[j].text + "\"");
    if (p.left < -1 || p.top < -1) faults.push_back("\"" + p.text + "\" off the page");
    if (!axes) continue;
    const Axes &a = *axes;
    // The reader's scaling leaves a unit either way.
    if (p.left + 1 < a.x && a.x < p.right - 1 && p.top < a.y && a.top < p.bottom)
      faults.push_back("\"" + p.text + "\" crosses the Y axis at " + std::to_string(p.left) + ".." +
                       std::to_string(p.right) + " / " + std::to_string(a.x));
    if (p.top + 1 < a.y && a.y < p.bottom - 1 && p.left < a.right && a.x < p.right)
      faults.push_back("\"" + p.text + "\" crosses the X axis");
  }
  if (!axes) return faults;
  const Axes &a = *axes;
  // The value labels are there: left of the Y axis and under the X axis.
  int left = 0, under = 0;
  for (const PlacedText &p : texts) {
    left += p.right <= a.x && p.top >= a.top - 50 && p.bottom <= a.y + 20;
    under += p.top >= a.y && p.left >= a.x - 200 && p.right <= a.right + 200;
  }
  if (left < 3) faults.push_back("Y axis without its values");
  if (under < 3) faults.push_back("X axis without its values");
  return faults;
}

struct Range {
  const char *what;
  double x1, x2, y1, y2;
};
// The widths researchers' data bring: small counts, measurements of 10 to 27.5, factor
// loadings down to -0.3, thousands, and a long axis of small steps.
const Range kRanges[] = {
    {"counts", 0, 10, 0, 8},          {"lengths", 12, 21, 10, 27.5},  {"loadings", -0.3, 0.9, -0.3, 0.8},
    {"thousands", 0, 5000, 0, 4500},  {"tenths to 30", 0, 3, 0.2, 30},
};
const int32_t kMargins[] = {0, 10, 25};

// Five data lines spread over the range, each "<lead>x;y<tail>".
std::string Spread(const Range &r, const std::string &lead, const std::string &tail) {
  std::string body;
  for (int i = 0; i <= 4; ++i)
    body += lead + RealStr(r.x1 + (r.x2 - r.x1) * i / 4, 0, 3) + ";" +
            RealStr(r.y1 + (r.y2 - r.y1) * ((i * 3) % 5) / 4, 0, 3) + tail + "\r\n";
  return body;
}

class ChartTextRoom : public ChartRunFixture {
 protected:
  ChartTextRoom() : ChartRunFixture("textroom") {}
  void SetUp() override {
    savedPoints_ = PointDiagram;
    savedLines_ = LineDiagram;
    savedPolygon_ = Polygon;
    ChartRunFixture::SetUp();
  }
  void TearDown() override {
    PointDiagram = savedPoints_;
    LineDiagram = savedLines_;
    Polygon = savedPolygon_;
    PolygonColours.fill(kPolygonUnsetColour);
    ChartRunFixture::TearDown();
  }
  void Margins(int32_t mm) {
    PageSettings.topMargin = PageSettings.bottomMargin = PageSettings.leftMargin = PageSettings.rightMargin = mm;
    PageSettings.leftInnerMargin = 0;
    PageSettings.bottomInnerMargin = 0;
    ChartFiles.targetFile = dir_.Path("OUT.WMF");
    std::filesystem::remove(ChartFiles.targetFile);
  }
  // The written page's faults.
  std::vector<std::string> Check(const std::shared_ptr<const Page> &page, const Axes &a) {
    return Check(page, &a);
  }
  std::vector<std::string> Check(const std::shared_ptr<const Page> &page, const Axes *a) {
    page_ = page;
    EXPECT_TRUE(std::filesystem::exists(dir_.Path("OUT.WMF")));
    texts_ = TextsOfWmf(dir_.Path("OUT.WMF"), dir_.Path("OUT.svg"), *page_);
    EXPECT_GT(texts_.size(), 4u) << "a page with its value labels";
    return Crowded(texts_, a);
  }
  // The faults of the page written as OUT.EMF, read by emf2svg-conv.
  std::vector<std::string> CheckEmf(const std::shared_ptr<const Page> &page) {
    page_ = page;
    texts_ = TextsOfEmf(dir_.Path("OUT.EMF"), dir_.Path("OUT.svg"), *page_);
    EXPECT_GT(texts_.size(), 4u);
    return Crowded(texts_, nullptr);
  }
  // The faults of the page written as OUT.WMF, read by LibreOffice.
  std::vector<std::string> CheckWmfByLibreOffice(const std::shared_ptr<const Page> &page) {
    page_ = page;
    texts_ = TextsOfWmfByLibreOffice(dir_.Path("OUT.WMF"), dir_.Path("lo"), *page_).texts;
    EXPECT_GT(texts_.size(), 4u);
    return Crowded(texts_, nullptr);
  }
  // The texts of the last page checked that stand in the comment box but are not its lines.
  std::vector<std::string> UnderTheCommentBox() const {
    Page probe;
    Canvas c(probe);
    const Rect box = CommentBoxRect(c);
    std::vector<std::string> under;
    for (const PlacedText &t : texts_) {
      bool line = false;
      for (int i = 0; i < CommentLines.Stored(); ++i) line |= CommentLines.lines[static_cast<size_t>(i)] == t.text;
      if (!line && t.left < box.right && box.left < t.right && t.top < box.bottom && box.top < t.bottom)
        under.push_back(t.text);
    }
    return under;
  }

  PointDiagramSettings savedPoints_;
  LineDiagramSettings savedLines_;
  PolygonSettings savedPolygon_;
  std::shared_ptr<const Page> page_;
  std::vector<PlacedText> texts_;
};

TEST_F(ChartTextRoom, PointDiagrams) {
  for (int32_t mm : kMargins)
    for (const Range &r : kRanges) {
      SCOPED_TRACE(std::string(r.what) + ", margins " + IntStr(mm) + " mm");
      PointDiagramInitialValues();
      Margins(mm);
      PointDiagram.header = "Shell size";
      PointDiagram.xLabel = "Length (mm)";
      PointDiagram.yLabel = "Width (mm)";
      PointDiagramModel m;
      m.sourceFile = Write("P.MVQ", ";C: Test\r\n;D: 6,P.CFG,,0,0,0\r\n" + Spread(r, "DATA POINT;", ";;$0000FF"));
      ASSERT_EQ(m.DrawDiagram(1), 0);
      const Axes a{m.PageX(m.axes.xMin), m.PageY(m.axes.yMin), m.YTop(), m.PageX(m.axes.xMax)};
      EXPECT_EQ(Check(m.lastPage, a), std::vector<std::string>{});
    }
}

TEST_F(ChartTextRoom, LineDiagrams) {
  for (int32_t mm : kMargins)
    for (const Range &r : kRanges) {
      SCOPED_TRACE(std::string(r.what) + ", margins " + IntStr(mm) + " mm");
      LineDiagramInitialValues();
      Margins(mm);
      const std::string body =
          "LABEL HEAD;Specimens per bed\r\nLABEL X;Bed\r\nLABEL Y;Count\r\n" + Spread(r, "DATA;", "");
      LineDiagramModel m;
      m.sourceFile = Write("L.MVQ", ";C: Test\r\n;D: 3,L.CFG,,0,0,0\r\n" + body);
      ASSERT_EQ(m.DrawLineDiagram(1), 0);
      const Axes a{m.PageX(m.axes.xMin), m.PageY(m.axes.yMin), m.YTop(), m.PageX(m.axes.xMax)};
      EXPECT_EQ(Check(m.lastPage, a), std::vector<std::string>{});
    }
}

// Taxa in time and polygons, on the shipped time scale: the samples at every margin, the
// polygons also with their legend left of the value labels.
TEST_F(ChartTextRoom, PolygonCharts) {
  const std::string samples = std::string(VX_SOURCE_DIR) + "/data/samples/";
  const struct {
    const char *file;
    bool leftLegend;
  } cases[] = {{"TAXATIME.MVQ", false}, {"POLYGON.MVQ", false}, {"POLYGON.MVQ", true}};
  for (const auto &k : cases)
    for (int32_t mm : kMargins) {
      const std::string file = k.file;
      SCOPED_TRACE(file + (k.leftLegend ? " with the left legend" : "") + ", margins " + IntStr(mm) + " mm");
      PolygonInitialValues();
      Polygon.leftLegend = k.leftLegend;
      Margins(mm);
      PolygonChartModel m;
      m.kind = file == "POLYGON.MVQ" ? 20 : 2;
      m.dataFile = samples + file;
      m.scaleFile = samples + "TIMESCAL.PSC";
      ASSERT_EQ(m.DrawPolygonChart(true), 0);
      const Axes a{m.X0(), m.Y0(), m.YTop(), m.PageX(m.right)};
      EXPECT_EQ(Check(m.lastPage, a), std::vector<std::string>{});
    }
}

// A dendrogram with its comment box (the coefficient and the level kind): the level scale's
// labels stand clear of the box at every margin.
TEST_F(ChartTextRoom, DendrogramScaleClearOfTheCommentBox) {
  struct Kept {
    DendrogramSettings settings = Dendrogram;
    ~Kept() { Dendrogram = settings; }
  } kept;
  const std::string mergeList = Write("T.CLT", MergeLine(1, 2, 0.9) + MergeLine(3, 4, 0.8) + MergeLine(5, 6, 0.7) +
                                                   MergeLine(1, 3, 0.5) + MergeLine(1, 5, 0.2));
  for (int32_t mm : kMargins) {
    SCOPED_TRACE("margins " + IntStr(mm) + " mm");
    DendrogramParams().LoadDefaults();
    Margins(mm);
    PageSettings.showComments = true;
    PageSettings.enhancedWmf = false;
    CommentLines = CommentLineList{};
    CommentLines.lines[0] = "Simple matching coefficient";
    CommentLines.count = 1;
    DendrogramModel m;
    m.mergeListName = mergeList;
    ASSERT_EQ(m.ShowPage(1, true, false, true), 0);
    EXPECT_EQ(Check(m.lastPage, nullptr), std::vector<std::string>{});
    EXPECT_EQ(UnderTheCommentBox(), std::vector<std::string>{});
  }
}

// Charts laid out in a grid from the top of the page, the sample with a comment line: the
// bar chart and the percentage bars draw the box on the screen only (that page written here
// to be read), the table on the screen and in its files. The grid starts below the box: its
// texts stay clear of the box and of each other at every margin.
TEST_F(ChartTextRoom, GridChartsStartBelowTheCommentBox) {
  struct Kept {
    BarChartSettings bar = BarChart;
    PercentBarSettings percent = PercentBar;
    TableSettingsRec table = TableSettings;
    ~Kept() {
      BarChart = bar;
      PercentBar = percent;
      TableSettings = table;
    }
  } kept;
  const std::string samples = std::string(VX_SOURCE_DIR) + "/data/samples/";
  const std::string comment = "#COMMENT Kalkberg, collected 1987 to 1991\r\n";
  // The sample with the comment line after its descriptor.
  auto commented = [&](const std::string &file, const std::string &more) {
    std::string body = Slurp(samples + file);
    const size_t d = body.find(";D:");
    const size_t eol = body.find('\n', d) + 1;
    return Write(file, body.insert(eol, comment + more));
  };
  // A page as shown, written as a WMF to be read.
  auto written = [&](const Page &shown) {
    auto page = std::make_shared<Page>(shown);
    EXPECT_EQ(SavePageMetafile(*page, dir_.Path("OUT.WMF"), 0, 0), 0);
    return std::shared_ptr<const Page>(page);
  };
  // Each kind's defaults, then the page's settings (set), then its page.
  using Kind = std::function<std::shared_ptr<const Page>(const std::function<void()> &set)>;
  const Kind kinds[] = {
      [&](const std::function<void()> &set) -> std::shared_ptr<const Page> {  // bar chart, titled
        BarChartParams().LoadDefaults();
        set();
        BarChartModel m;
        m.dataFileName = commented("RANGES.MVQ", "#TITLE\tSpecies\r\n");
        m.rasterFileName = samples + "BEDS.PSC";
        EXPECT_EQ(m.LoadChartData(), 0);
        EXPECT_EQ(m.DrawChart(1, false, false), 0);
        return m.lastPage ? written(*m.lastPage) : nullptr;
      },
      [&](const std::function<void()> &set) -> std::shared_ptr<const Page> {  // percentage bars
        PercentBarInitialValues();
        set();
        PercentChartModel m;
        ChartFiles.sourceFile = commented("GRAIN.MVQ", "");
        EXPECT_EQ(m.DrawPercentChart(false), 0);
        return m.lastPage ? written(*m.lastPage) : nullptr;
      },
      [&](const std::function<void()> &set) -> std::shared_ptr<const Page> {  // table, as written
        TableParams().LoadDefaults();
        set();
        TypesetTable t;
        auto page = std::make_shared<Page>();
        TablePageInfo info;
        EXPECT_EQ(t.DrawTablePage(commented("TABLE.MVQ", ""), *page, 1, true, false, info), 0);
        std::string name = dir_.Path("OUT.WMF");
        EXPECT_EQ(t.WritePage(*page, info, name), 0);
        PageSettings.fileFormat = 0;
        name = dir_.Path("OUT.EMF");
        EXPECT_EQ(t.WritePage(*page, info, name), 0);
        return page;
      },
  };
  const char *names[] = {"bar chart", "percentage bars", "table"};
  for (size_t k = 0; k < std::size(kinds); ++k)
    for (int32_t mm : kMargins) {
      SCOPED_TRACE(std::string(names[k]) + ", margins " + IntStr(mm) + " mm");
      const std::shared_ptr<const Page> page = kinds[k]([&] {
        Margins(mm);
        PageSettings.showComments = true;
        PageSettings.enhancedWmf = false;
        PageSettings.fileFormat = 1;
      });
      ASSERT_NE(page, nullptr);
      ASSERT_EQ(CommentLines.Stored(), 1);
      // The table draws texts alone, which libwmf cannot size: its WMF is read by LibreOffice,
      // its EMF by emf2svg-conv.
      if (k == 2) {
        EXPECT_EQ(CheckEmf(page), std::vector<std::string>{});
        EXPECT_EQ(UnderTheCommentBox(), std::vector<std::string>{});
        EXPECT_EQ(CheckWmfByLibreOffice(page), std::vector<std::string>{});
      } else {
        EXPECT_EQ(Check(page, nullptr), std::vector<std::string>{});
      }
      EXPECT_EQ(UnderTheCommentBox(), std::vector<std::string>{});
    }
}

// The table's written WMF read by LibreOffice and its EMF by emf2svg-conv give its texts the
// same sizes, at every text size and margin, and their texts stay apart.
TEST_F(ChartTextRoom, TableWmfTextsSizedAsTheEmfGivesThem) {
  struct Kept {
    TableSettingsRec table = TableSettings;
    ~Kept() { TableSettings = table; }
  } kept;
  const std::string src = Write("SIZES.MVQ", "Species\tLocality\tSpecimens\nArietites bucklandi\tKalkberg\t12\n"
                                             "Uptonia jamesoni\tSteinbruch Ost\t7\nAsteroceras\t\t1234567\n");
  for (int32_t pt : {8, 12, 20})
    for (int32_t mm : kMargins) {
      SCOPED_TRACE(IntStr(pt) + " pt, margins " + IntStr(mm) + " mm");
      TableParams().LoadDefaults();
      TableSettings.textPt = pt;
      TableSettings.lineHeight = 0;  // rows as high as the text
      Margins(mm);
      PageSettings.showComments = false;
      TypesetTable t;
      auto page = std::make_shared<Page>();
      TablePageInfo info;
      ASSERT_EQ(t.DrawTablePage(src, *page, 1, true, false, info), 0);
      PageSettings.fileFormat = 1;
      std::string name = dir_.Path("OUT.WMF");
      ASSERT_EQ(t.WritePage(*page, info, name), 0);
      PageSettings.fileFormat = 0;
      name = dir_.Path("OUT.EMF");
      ASSERT_EQ(t.WritePage(*page, info, name), 0);
      std::vector<double> emf;
      TextsOfEmf(dir_.Path("OUT.EMF"), dir_.Path("OUT.svg"), *page, &emf);
      const ReadTexts wmf = TextsOfWmfByLibreOffice(dir_.Path("OUT.WMF"), dir_.Path("lo"), *page);
      ASSERT_EQ(wmf.sizes.size(), emf.size());
      ASSERT_EQ(emf.size(), 11u);  // every cell but the empty one
      for (size_t i = 0; i < emf.size(); ++i)
        EXPECT_NEAR(wmf.sizes[i], emf[i], 0.03 * emf[i]) << wmf.texts[i].text;
      EXPECT_EQ(Crowded(wmf.texts, nullptr), std::vector<std::string>{});
    }
}

// The taxa in time: the Y step follows the axis as drawn, a label every few millimetres,
// not 120 labels up a top raised to 30.
TEST_F(ChartTextRoom, TaxaInTimeStepFollowsTheRaisedTop) {
  PolygonInitialValues();
  Margins(10);
  PolygonChartModel m;
  m.kind = 2;
  m.dataFile = std::string(VX_SOURCE_DIR) + "/data/samples/TAXATIME.MVQ";
  m.scaleFile = std::string(VX_SOURCE_DIR) + "/data/samples/TIMESCAL.PSC";
  ASSERT_EQ(m.DrawPolygonChart(false), 0);
  const double ticks = (m.top - m.bottom) / m.yStep;
  EXPECT_GE(ticks, 4) << m.yStep;
  EXPECT_LE(ticks, 2.0 * Polygon.helpLineYNum) << m.yStep;
}

}  // namespace

// Percentage bars, more than fit at their set height, on every paper and legend height: every
// bar and its title stand between the top and the legend line, the legend on no bar, no text
// off the page, and every bar is drawn where the thinnest bars with their titles fit.
TEST_F(ChartTextRoom, ManyPercentBarsStayAboveTheLegend) {
  struct Kept {
    PercentBarSettings percent = PercentBar;
    ~Kept() { PercentBar = percent; }
  } kept;
  const std::string ae = "\xC4";
  for (int bars : {3, 16, 25, 32})
    for (int32_t format : {0, 1, 2, 4})
      for (int32_t legend : {0, 33, 60})
        for (int32_t caption : {0, 1}) {
          SCOPED_TRACE(IntStr(bars) + " bars, paper " + PaperFormats[static_cast<size_t>(format)].name + ", legend " +
                       IntStr(legend) + " %, caption " + IntStr(caption));
          std::string body = ";C: Many bars\r\n;D: 8,MANYB.CFG,,0,0,0\r\n";
          for (int l = 1; l <= 8; ++l) body += "L " + IntStr(l) + ",K" + ae + "rnchen-Fraktion " + IntStr(l) + "\r\n";
          for (int t = 1; t <= bars; ++t) {
            body += "T " + IntStr(t) + ",Bohrkern " + ae + IntStr(t) + (t % 3 == 0 ? std::string(60, 'x') : "") + "\r\n";
            for (int l = 1; l <= 8; ++l) body += "V " + IntStr(t) + "," + IntStr(l) + "," + IntStr(1 + (t * l) % 7) + "\r\n";
          }
          PercentBarInitialValues();
          Margins(10);
          PageSettings.format = format;
          PercentBar.legend = legend;
          PercentBar.caption = caption;
          PercentChartModel m;
          ChartFiles.sourceFile = Write("MANYB.MVQ", body);
          ClearErrorStack();
          ASSERT_EQ(m.DrawPercentChart(false), 0);
          // Bars left out are named in a notice; a drawing of all of them says nothing.
          if (m.barsDrawn < bars) {
            ASSERT_TRUE(ErrorPending());
            EXPECT_EQ(ErrorSlot(1).id, kPbBarsLeftOut);
            EXPECT_EQ(ErrorSlot(1).extra, (m.barsDrawn + 1 == bars ? IntStr(bars) : IntStr(m.barsDrawn + 1) + "-" + IntStr(bars)) +
                                              " (" + IntStr(bars - m.barsDrawn) + ")");
          } else {
            EXPECT_FALSE(ErrorPending());
          }
          ClearErrorStack();
          ASSERT_NE(m.lastPage, nullptr);
          const PageGeometryRec &g = PageGeometry;
          const int32_t legendLine = g.offsetY + g.printHeight - static_cast<int32_t>(std::lround(g.printHeight * legend / 100.0));
          for (const DrawnSegment &d : m.drawn) {
            EXPECT_GE(d.box.top, g.offsetY) << "bar " << d.bar;
            EXPECT_LE(d.box.bottom, legendLine) << "bar " << d.bar;
          }
          // A segment's label stands centred on its segment however narrow, over its neighbours:
          // only what it meets beyond its own bar counts here.
          std::vector<std::string> faults;
          for (const std::string &f : pageroom::Faults(pageroom::FromPage(*m.lastPage))) {
            const size_t second = f.find(" \"", 1);
            const bool label = f.compare(f.find('"', 1) - 1, 1, "%") == 0;
            const bool other = second != std::string::npos && f[f.find('"', second + 2) - 1] != '%';
            if (!label || other) faults.push_back(f);
          }
          EXPECT_EQ(faults, std::vector<std::string>{});
          // The thinnest bar holds its label; with its title below it fits this often.
          Page probe;
          Canvas c(probe);
          SetChartFont(c, PercentBar.perTextFont, RoundedFontSize(PercentBar.perTextPt), 0);
          const int32_t zero = c.TextHeight("0");
          SetChartFont(c, PercentBar.legendTextFont, RoundedFontSize(PercentBar.legendTextPt), 0);
          const int32_t least = std::max(10, zero) + zero + PercentBar.barDistance / 8 + 20 + c.TextHeight("Ag");
          if (int64_t{least} * bars * 3 / 2 <= legendLine - g.offsetY - 2 * PercentBar.innerTop) {
            EXPECT_EQ(m.barsDrawn, bars);
          }
        }
}

// A range chart with many narrow columns on every paper, with one or two head rows and texts
// of every length: every column keeps a head, whole or shortened with the mark, none crossing
// a line or another text. Heads too wide to lie across their column stand upright in more rows.
TEST_F(ChartTextRoom, NarrowRangeColumnsKeepTheirHeads) {
  struct Kept {
    BarChartSettings bar = BarChart;
    ~Kept() { BarChart = bar; }
  } kept;
  const std::string names[] = {"Bed A", "Schicht Oberer Grenzhorizont mit Hartgrund", "\xC4", "Xy",
                               "Kalkbank mit Ammoniten"};
  // Columns on each paper, down to about a line of text wide, with narrow margins (10 mm) and
  // the usual ones (25 mm left, 15 mm right): the legend column gives way below its set width
  // where the columns would be narrower than a line.
  struct Case {
    int columns;
    std::vector<int32_t> formats;
    int32_t margin;  // 0: the usual margins
  };
  const Case cases[] = {{4, {0, 2, 3, 4}, 10},  {12, {0, 2, 3, 4}, 10}, {24, {2, 3, 4}, 10}, {30, {3, 4}, 10},
                        {40, {5}, 10},          {12, {0, 2}, 0},        {24, {1, 2, 3, 4}, 0}, {30, {3, 4}, 0},
                        {40, {3, 5}, 0}};
  for (const auto &[columns, formats, margin] : cases)
    for (int32_t format : formats)
      for (int32_t headLines : {1, 2})
      for (bool shortEnd : {false, true}) {  // the range ending just past the last column line
        SCOPED_TRACE(IntStr(columns) + " columns, paper " + PaperFormats[static_cast<size_t>(format)].name + ", " +
                     IntStr(headLines) + " head rows, margin " + IntStr(margin) + (shortEnd ? ", short end" : ""));
        std::string raster, body = ";C: Many ranges\r\n;D: 1,MANYR.CFG,MANYR.PSC\r\n";
        std::vector<std::string> heads;
        for (int i = 0; i < columns; ++i) {
          const std::string name = names[static_cast<size_t>(i) % std::size(names)] + " " + IntStr(i);
          heads.push_back(name);
          raster += name + "," + IntStr(i * 5) + "\r\n";
        }
        std::vector<std::string> records;
        for (int i = 0; i < 12; ++i) {
          records.push_back(std::string(i % 3 == 0 ? "Arietites bucklandi var. longissima M\xFCller 1923 " : "Psiloceras ") + IntStr(i));
          const int end = shortEnd ? std::min(i * columns * 5 / 11 + 4, (columns - 1) * 5 + 2) : i * columns * 5 / 11 + 4;
          body += records.back() + "\t" + IntStr(std::min(i * columns * 5 / 11, end)) + "\t" + IntStr(end) + "\r\n";
        }
        BarChartParams().LoadDefaults();
        Margins(10);
        if (margin == 0) {
          PageSettings.leftMargin = 25;
          PageSettings.rightMargin = PageSettings.bottomMargin = 15;
          PageSettings.topMargin = 20;
        }
        PageSettings.format = format;
        BarChart.headLines = headLines;
        BarChartModel m;
        m.rasterFileName = Write("MANYR.PSC", raster);
        m.dataFileName = Write("MANYR.MVQ", body);
        ASSERT_EQ(m.LoadChartData(), 0);
        ASSERT_EQ(m.DrawChart(1, false, false), 0);
        ASSERT_NE(m.lastPage, nullptr);
        const pageroom::Drawn d = pageroom::FromPage(*m.lastPage);
        EXPECT_EQ(pageroom::Faults(d), std::vector<std::string>{});
        EXPECT_EQ(pageroom::NotWhole(d, heads), std::vector<std::string>{});
        // The legend column, narrowed for the heads, keeps every record name's start.
        EXPECT_EQ(pageroom::NotWhole(d, records), std::vector<std::string>{});
        EXPECT_TRUE(pageroom::Shows({d}, records[0]));
        EXPECT_TRUE(pageroom::Shows({d}, records[1]));
        // Every column inside the chart's range keeps its head; one at the page's edge has no
        // room there.
        const int32_t edge = PageGeometry.offsetX + PageGeometry.printWidth - 50;
        for (size_t i = 0; i < heads.size(); ++i)
          if (m.raster[i].value >= m.valueMin && m.raster[i].value <= m.valueMax && m.ValueToX(m.raster[i].value) < edge) {
            EXPECT_TRUE(pageroom::Shows({d}, heads[i])) << heads[i];
          }
        EXPECT_LT(m.headRows, m.rowsPerPage) << "a record row below the heads";
      }
}
