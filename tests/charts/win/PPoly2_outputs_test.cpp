// The polygon chart's written pages read back by other programs: WMF by libwmf, EMF by
// emf2svg, rasterised by librsvg and compared with the Qt replay of the same page; the
// polygons' vertices and fills stand in the EMF reader's picture where the model put them.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "charts/HGrafikLib1.h"
#include "charts/PPoly2.h"
#include "charts/PolygonParams.h"
#include "charts/win/chart_outputs_util.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/hserr2.h"

namespace {

using chartout::Difference;

class PolygonOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedPolygon_ = Polygon;
    ResetAllPageSettings();
    ResetChartRun();
    PolygonInitialValues();
    PageSettings.format = 2;  // A4
    PageSettings.frameThickness = 0;
    PageSettings.leftMargin = PageSettings.bottomMargin = 25;
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    m_.kind = 20;
    m_.scaleFile = Write("P.PSC", "Late\t-10\r\nMiddle\t-20\r\nEarly\t-30\r\nFirst\t-40\r\n");
    m_.dataFile = Write("P.MVQ",
                        ";D: 20\r\nLABEL HEAD;Outside readers\r\nPOINT 0;-1\r\nLABEL NAME;Blue\r\nPOINT -10;2\r\n"
                        "POINT -20;3\r\nPOINT -30;1\r\nPOINT 0;-1\r\nLABEL NAME;Red\r\nPOINT 0;5\r\nPOINT -10;6\r\n"
                        "POINT -20;6\r\nPOINT -30;4\r\n");
    PolygonColours[0] = 0xFF0000;  // blue
    PolygonColours[1] = 0x0000FF;  // red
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
  static std::string ReadText(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::vector<vxgdi::Point> Numbers(const std::string &text) {
    std::vector<vxgdi::Point> v;
    const std::regex pair(R"(([-0-9.]+),([-0-9.]+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pair); it != std::sregex_iterator(); ++it)
      v.push_back({int(std::lround(std::stod((*it)[1]))), int(std::lround(std::stod((*it)[2])))});
    return v;
  }
  // emf2svg keeps page units: each filled path is a polygon's vertex list, in drawing order.
  void CheckEmfShapes(const std::string &body) {
    const std::regex path(R"re(<path d="([^"]*) Z" stroke="#000000"[^>]*fill="#([0-9A-F]{6})")re");
    std::vector<std::pair<std::vector<vxgdi::Point>, std::string>> got;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), path); it != std::sregex_iterator(); ++it)
      if ((*it)[2] != "FFFFFF") got.push_back({Numbers((*it)[1]), (*it)[2]});
    ASSERT_EQ(got.size(), m_.shapes.size());
    const char *fills[] = {"FF0000", "0000FF"};  // polygon 1 red under polygon 0 blue
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, m_.shapes[i].vertices);
      EXPECT_EQ(got[i].second, fills[i]);
    }
  }
  // libwmf scales the drawing into its own box: mapped back through the axes, the
  // polygons' corners stand within a unit or two of the model's.
  void CheckWmfShapes(const std::string &body) {
    const std::regex line(R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)")re");
    std::vector<std::array<double, 4>> lines;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), line); it != std::sregex_iterator(); ++it)
      lines.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    ASSERT_GE(lines.size(), 2u);
    // The Y axis from (X0, YTop) down to (X0, Y0), the X axis on to its right end.
    const double sx = (lines[1][2] - lines[1][0]) / (m_.Right() - m_.X0());
    const double sy = (lines[0][3] - lines[0][1]) / (m_.Y0() - m_.YTop());
    const double tx = lines[0][0] - sx * m_.X0(), ty = lines[0][3] - sy * m_.Y0();
    const std::regex polygon(R"re(<polygon points="([^"]*)"\s*style="[^"]*fill:(\w+);)re");
    std::vector<std::string> fills;
    size_t i = 0;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), polygon); it != std::sregex_iterator(); ++it, ++i) {
      fills.push_back((*it)[2]);
      const std::string pts = (*it)[1];
      std::vector<std::pair<double, double>> v;
      const std::regex pair(R"(([-0-9.]+),([-0-9.]+))");
      for (auto p = std::sregex_iterator(pts.begin(), pts.end(), pair); p != std::sregex_iterator(); ++p)
        v.push_back({(std::stod((*p)[1]) - tx) / sx, (std::stod((*p)[2]) - ty) / sy});
      ASSERT_LT(i, m_.shapes.size());
      ASSERT_EQ(v.size(), m_.shapes[i].vertices.size());
      for (size_t k = 0; k < v.size(); ++k) {
        EXPECT_NEAR(v[k].first, m_.shapes[i].vertices[k].x, 2.0);
        EXPECT_NEAR(v[k].second, m_.shapes[i].vertices[k].y, 2.0);
      }
    }
    EXPECT_EQ(fills, (std::vector<std::string>{"red", "blue"}));
  }
  ChartPageSettings savedPage_;
  PolygonSettings savedPolygon_;
  VxTempDir dir_{"ppolyout"};
  PolygonChartModel m_;
};

TEST_F(PolygonOutputs, MetafilesOpenInOtherProgramsAndLookLikeTheReplay) {
  for (int format : {1, 0}) {
    const bool emf = format == 0;
    SCOPED_TRACE(emf ? "EMF" : "WMF");
    PageSettings.fileFormat = format;
    ChartFiles.targetFile = dir_.Path("OUT.WMF");
    ASSERT_EQ(m_.DrawPolygonChart(true), 0);
    ASSERT_TRUE(std::filesystem::exists(m_.writtenFile));
    const std::string svg = dir_.Path(emf ? "emf.svg" : "wmf.svg");
    if (emf) chartout::Run({"/usr/bin/emf2svg-conv", "-i", m_.writtenFile, "-o", svg});
    else chartout::Run({"/usr/bin/wmf2svg", "-o", svg, m_.writtenFile});
    ASSERT_TRUE(std::filesystem::exists(svg));
    std::string body = ReadText(svg);
    if (emf) CheckEmfShapes(body);
    else CheckWmfShapes(body);
    // libwmf fills every polygon half transparent; opaque, its picture is the page's.
    if (!emf) {
      body = std::regex_replace(body, std::regex("fill-opacity:0\\.5; "), "");
      std::ofstream(svg, std::ios::binary | std::ios::trunc) << body;
    }
    const std::string png = svg + ".png";
    chartout::Run({"/usr/bin/rsvg-convert", "-w", "840", "-b", "white", "-o", png, svg});
    const std::string replay = dir_.Path(emf ? "qt_emf.png" : "qt_wmf.png");
    ASSERT_TRUE(RenderPage(*m_.lastPage, 840, 1188).save(QString::fromStdString(replay)));
    // A control the measure must tell apart: the page without its polygons.
    auto bare = std::make_shared<vxgdi::Page>(*m_.lastPage);
    std::erase_if(bare->records, [](const vxgdi::Record &r) { return std::holds_alternative<vxgdi::RecPolygon>(r); });
    ASSERT_TRUE(RenderPage(*bare, 840, 1188).save(QString::fromStdString(dir_.Path("bare.png"))));
    const double same = Difference(png, replay), other = Difference(png, dir_.Path("bare.png"));
    std::printf("%s: difference to the replay %.4f, to the page without polygons %.4f\n", emf ? "EMF" : "WMF", same,
                other);
    EXPECT_LT(same, 0.03);
    EXPECT_LT(same, other * 0.5);
  }
}

}  // namespace
