// Percentage bars and pies written as WMF and EMF and read back by other programs: libwmf's
// wmf2svg and emf2svg-conv find the segments at 25/25/50 % of the bar and the slices' end
// points where the model put them, and librsvg's rendering of their SVG looks like the Qt
// replay of the same page.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "charts/HGrafikLib1.h"
#include "charts/PBar3.h"
#include "charts/win/chart_outputs_util.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/hserr2.h"

namespace {

using chartout::Difference;
using chartout::Slurp;

class PercentBarOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedBar_ = PercentBar;
    ResetAllPageSettings();
    ResetChartRun();
    PercentBarInitialValues();
    PageSettings.showComments = false;
    PercentBar.legend = 0;  // only the chart's own shapes
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    ChartFiles.sourceFile = dir_.Path("P.MVQ");
    std::ofstream(ChartFiles.sourceFile, std::ios::binary)
        << ";D: 8,PBAR.CFG\r\nL 1,Red,$0000FF\r\nL 2,Green,$00FF00\r\nL 3,Blue,$FF0000\r\nT 1,Core A\r\n"
           "V 1,1,1\r\nV 1,2,1\r\nV 1,3,2\r\n";
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    PercentBar = savedBar_;
    ResetChartRun();
  }
  // Writes the page in the format and converts it to SVG with the outside reader.
  std::string WriteAndRead(bool emf) {
    PageSettings.fileFormat = emf ? 0 : 1;
    ChartFiles.targetFile = dir_.Path(emf ? "OUT.EMF" : "OUT.WMF");
    EXPECT_EQ(m_.DrawPercentChart(true), 0);
    EXPECT_TRUE(std::filesystem::exists(m_.writtenFile));
    const std::string svg = dir_.Path(emf ? "emf.svg" : "wmf.svg");
    if (emf) chartout::Run({"/usr/bin/emf2svg-conv", "-i", m_.writtenFile, "-o", svg});
    else chartout::Run({"/usr/bin/wmf2svg", "-o", svg, m_.writtenFile});
    return svg;
  }
  // The rendering of the reader's SVG against the Qt replay, and against a page without
  // its chart (a control the measure must tell apart).
  void CompareWithReplay(const std::string &svg, const char *tag) {
    // emf2svg writes clip-path twice on a path, which librsvg refuses as XML: once is kept.
    const std::string fixed = svg + ".fixed.svg";
    std::ofstream(fixed, std::ios::binary)
        << std::regex_replace(Slurp(svg), std::regex(R"re(<path  clip-path="[^"]*")re"), "<path ");
    const std::string png = svg + ".png";
    chartout::Run({"/usr/bin/rsvg-convert", "-w", "840", "-b", "white", "-o", png, fixed});
    const std::string replay = dir_.Path(std::string(tag) + "_qt.png");
    ASSERT_TRUE(RenderPage(*m_.lastPage, 840, 1188).save(QString::fromStdString(replay)));
    auto bare = std::make_shared<vxgdi::Page>(*m_.lastPage);
    bare->records.resize(bare->records.size() / 3);
    const std::string barePng = dir_.Path(std::string(tag) + "_bare.png");
    ASSERT_TRUE(RenderPage(*bare, 840, 1188).save(QString::fromStdString(barePng)));
    const double same = Difference(png, replay), other = Difference(png, barePng);
    std::printf("%s: difference to the replay %.4f, to the bare page %.4f\n", tag, same, other);
    EXPECT_LT(same, 0.05);
    EXPECT_LT(same, other * 0.7);
  }
  ChartPageSettings savedPage_;
  PercentBarSettings savedBar_;
  VxTempDir dir_{"pbarout"};
  PercentChartModel m_;
};

// The bar's segments in the reader's SVG, by their fill colours: x and width.
struct SvgRect {
  double x = 0, width = 0;
};
std::map<std::string, std::vector<SvgRect>> RectsByFill(const std::string &body, bool emf) {
  std::map<std::string, std::vector<SvgRect>> out;
  const std::regex rect(emf ? R"re(<rect x="([0-9.]+)" y="[0-9.]+" width="([0-9.]+)"[^>]*?fill="#([0-9A-Fa-f]{6})")re"
                            : R"re(<rect x="([0-9.]+)" y="[0-9.]+" width="([0-9.]+)"[^>]*?fill:([a-z]+))re");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), rect); it != std::sregex_iterator(); ++it)
    out[(*it)[3]].push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  return out;
}

TEST_F(PercentBarOutputs, SegmentsLieAtAQuarterAQuarterAndAHalfOfTheBar) {
  for (bool emf : {false, true}) {
    SCOPED_TRACE(emf ? "EMF" : "WMF");
    const std::string svg = WriteAndRead(emf);
    const auto rects = RectsByFill(Slurp(svg), emf);
    const char *fills[3] = {emf ? "FF0000" : "red", emf ? "00FF00" : "lime", emf ? "0000FF" : "blue"};
    SvgRect seg[3];
    for (int i = 0; i < 3; ++i) {
      auto f = rects.find(fills[i]);
      ASSERT_NE(f, rects.end()) << fills[i] << "\n" << Slurp(svg).substr(0, 3000);
      ASSERT_EQ(f->second.size(), 1u);
      seg[i] = f->second[0];
    }
    const double total = seg[0].width + seg[1].width + seg[2].width;
    EXPECT_NEAR(seg[0].width / total, 0.25, 0.003);
    EXPECT_NEAR(seg[1].width / total, 0.25, 0.003);
    EXPECT_NEAR(seg[2].width / total, 0.50, 0.003);
    EXPECT_NEAR(seg[1].x, seg[0].x + seg[0].width, total * 0.003);
    EXPECT_NEAR(seg[2].x, seg[1].x + seg[1].width, total * 0.003);
    if (emf) {
      // emf2svg keeps page units: the model's own places.
      const std::vector<DrawnSegment> &d = m_.drawn;
      ASSERT_EQ(d.size(), 3u);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(seg[i].x, d[i].box.left, 1);
        EXPECT_NEAR(seg[i].width, d[i].box.right - d[i].box.left, 1);
      }
    }
    CompareWithReplay(svg, emf ? "bars_emf" : "bars_wmf");
  }
}

TEST_F(PercentBarOutputs, EmfSlicesEndWhereTheModelPutThem) {
  PercentBar.pieChart = 1;
  const std::string svg = WriteAndRead(true);
  const std::string body = Slurp(svg);
  // emf2svg writes a pie as: move to the start, arc to the end, line to the centre.
  const std::regex pie(
      R"re(d="M [0-9.]+,[0-9.]+ M ([0-9.]+),([0-9.]+) A ([0-9.]+),[0-9.]+ 0 [01] [01] ([0-9.]+),([0-9.]+) L ([0-9.]+),([0-9.]+) Z "[^>]*?fill="#([0-9A-F]{6})")re");
  std::map<std::string, std::vector<double>> slices;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), pie); it != std::sregex_iterator(); ++it) {
    std::vector<double> v;
    for (int k = 1; k <= 7; ++k) v.push_back(std::stod((*it)[k]));
    slices[(*it)[8]] = v;
  }
  ASSERT_EQ(slices.size(), 3u) << body.substr(0, 4000);
  const char *fills[3] = {"FF0000", "00FF00", "0000FF"};
  ASSERT_EQ(m_.drawn.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(fills[i]);
    const std::vector<double> &v = slices[fills[i]];
    ASSERT_EQ(v.size(), 7u);
    const DrawnSegment &d = m_.drawn[static_cast<size_t>(i)];
    EXPECT_NEAR(v[0], d.from.x, 1);
    EXPECT_NEAR(v[1], d.from.y, 1);
    EXPECT_NEAR(v[3], d.to.x, 1);
    EXPECT_NEAR(v[4], d.to.y, 1);
    EXPECT_NEAR(v[2], (d.box.right - d.box.left) / 2.0, 1);
    EXPECT_NEAR(v[5], (d.box.left + d.box.right) / 2.0, 1);
    EXPECT_NEAR(v[6], (d.box.top + d.box.bottom) / 2.0, 1);
  }
  // From the top counter-clockwise: the first slice ends at the left, the second at the
  // bottom, the third back at the top.
  const std::vector<double> &red = slices["FF0000"], &green = slices["00FF00"], &blue = slices["0000FF"];
  EXPECT_NEAR(red[0], red[5], 1);
  EXPECT_LT(red[1], red[6]);
  EXPECT_NEAR(red[4], red[6], 1);
  EXPECT_LT(red[3], red[5]);
  EXPECT_NEAR(green[3], green[5], 1);
  EXPECT_GT(green[4], green[6]);
  EXPECT_NEAR(blue[3], red[0], 1);
  EXPECT_NEAR(blue[4], red[1], 1);
  CompareWithReplay(svg, "pies_emf");
}

// libwmf's SVG output misplaces pies; its raster output (wmf2gd) is used for the WMF
// slices: each slice's middle shows its colour.
TEST_F(PercentBarOutputs, WmfSlicesShowTheirColoursInTheirPlaces) {
  PercentBar.pieChart = 1;
  PageSettings.fileFormat = 1;
  ChartFiles.targetFile = dir_.Path("PIE.WMF");
  ASSERT_EQ(m_.DrawPercentChart(true), 0);
  const std::string png = dir_.Path("pie_wmf.png");
  chartout::Run({"/usr/bin/wmf2gd", "-t", "png", "-o", png, m_.writtenFile});
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  // The picture holds the drawing's extent: the page frame, drawn inside the printable area.
  const PageGeometryRec &g = PageGeometry;
  const double sx = img.width() / double(g.printWidth), sy = img.height() / double(g.printHeight);
  double start = 0;
  const int32_t wants[3] = {0x0000FF, 0x00FF00, 0xFF0000};
  ASSERT_EQ(m_.drawn.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const DrawnSegment &d = m_.drawn[static_cast<size_t>(i)];
    const int32_t cx = (d.box.left + d.box.right) / 2, cy = (d.box.top + d.box.bottom) / 2;
    const vxgdi::Point p = PiePoint(cx, cy, (d.box.right - d.box.left) / 4.0, start + d.sweep / 2);
    start += d.sweep;
    const QColor c = img.pixelColor(int((p.x - g.offsetX) * sx), int((p.y - g.offsetY) * sy));
    EXPECT_EQ(c.red(), vxgdi::RedOf(wants[i])) << i;
    EXPECT_EQ(c.green(), vxgdi::GreenOf(wants[i])) << i;
    EXPECT_EQ(c.blue(), vxgdi::BlueOf(wants[i])) << i;
  }
}

}  // namespace
