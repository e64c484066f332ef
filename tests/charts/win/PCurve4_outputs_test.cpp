// The line diagram's written pages read back by other programs: WMF by libwmf, EMF by
// emf2svg, rasterised by librsvg and compared with the Qt replay of the same page; the red
// step line runs from x = 0 to one X unit past the last value, in page millimetres, in
// every reader's picture.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "charts/HGrafikLib1.h"
#include "charts/LineDiagramParams.h"
#include "charts/PCurve4.h"
#include "charts/win/chart_outputs_util.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/hserr2.h"

namespace {

using chartout::Difference;

class LineDiagramOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedDiagram_ = LineDiagram;
    ResetAllPageSettings();
    ResetChartRun();
    LineDiagramInitialValues();
    PageSettings.format = 2;  // A4
    PageSettings.frameThickness = 0;
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    const std::string data = dir_.Path("L.MVQ");
    std::ofstream(data, std::ios::binary)
        << ";D: 3\r\nLABEL HEAD;Outside readers\r\nLABEL X;Days\r\n#MIN\t0\r\n#MAX\t40\r\n"
           "DATA;0;4;1\r\nDATA;10;6;2\r\nDATA;20;5;3\r\n";
    m_.sourceFile = data;
    LineDiagram.rectangleMode = 1;
    LineDiagram.line1Color = 0x0000FF;  // red
    LineDiagram.line2Color = 0x808080;
    LineDiagram.lineThickness = 15;
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    LineDiagram = savedDiagram_;
    ResetChartRun();
  }
  ChartPageSettings savedPage_;
  LineDiagramSettings savedDiagram_;
  VxTempDir dir_{"pcurvout"};
  LineDiagramModel m_;
};

// The red pixels' left and right ends in page mm, measured against the axes of the picture:
// the Y axis is the column and the X axis the row with the most dark pixels.
std::pair<double, double> RedExtentMm(const QImage &img, double axisLeftMm, double axisLengthMm) {
  std::vector<int> col(img.width()), row(img.height());
  int left = img.width(), right = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.lightness() < 60) ++col[x], ++row[y];
      if (c.red() - c.green() > 60 && c.red() - c.blue() > 60) left = std::min(left, x), right = std::max(right, x);
    }
  EXPECT_GE(right, 0);
  const int axisX = int(std::max_element(col.begin(), col.end()) - col.begin());
  const int axisY = int(std::max_element(row.begin(), row.end()) - row.begin());
  int end = axisX;
  for (int x = axisX; x < img.width(); ++x)
    if (img.pixelColor(x, axisY).lightness() < 60) end = x;
  EXPECT_GT(end - axisX, img.width() / 2);
  const double mmPerPixel = axisLengthMm / (end - axisX);
  return {axisLeftMm + (left - axisX) * mmPerPixel, axisLeftMm + (right - axisX) * mmPerPixel};
}

TEST_F(LineDiagramOutputs, MetafilesOpenInOtherProgramsAndLookLikeTheReplay) {
  for (int format : {1, 0}) {
    const bool emf = format == 0;
    SCOPED_TRACE(emf ? "EMF" : "WMF");
    PageSettings.fileFormat = format;
    ChartFiles.targetFile = dir_.Path("OUT.WMF");
    ASSERT_EQ(m_.DrawLineDiagram(1), 0);
    ASSERT_TRUE(std::filesystem::exists(m_.writtenFile));
    const std::string svg = dir_.Path(emf ? "emf.svg" : "wmf.svg");
    if (emf) chartout::Run({"/usr/bin/emf2svg-conv", "-i", m_.writtenFile, "-o", svg});
    else chartout::Run({"/usr/bin/wmf2svg", "-o", svg, m_.writtenFile});
    ASSERT_TRUE(std::filesystem::exists(svg));
    const std::string png = svg + ".png";
    chartout::Run({"/usr/bin/rsvg-convert", "-w", "840", "-b", "white", "-o", png, svg});
    const std::string replay = dir_.Path(emf ? "qt_emf.png" : "qt_wmf.png");
    ASSERT_TRUE(RenderPage(*m_.lastPage, 840, 1188).save(QString::fromStdString(replay)));
    // A control the measure must tell apart: the page without its graph lines and titles.
    auto bare = std::make_shared<vxgdi::Page>(*m_.lastPage);
    bare->records.resize(bare->records.size() / 2);
    ASSERT_TRUE(RenderPage(*bare, 840, 1188).save(QString::fromStdString(dir_.Path("bare.png"))));
    const double same = Difference(png, replay), other = Difference(png, dir_.Path("bare.png"));
    std::printf("%s: difference to the replay %.4f, to the bare page %.4f\n", emf ? "EMF" : "WMF", same, other);
    EXPECT_LT(same, 0.03);
    // emf2svg draws every pen one unit wide, so the thick lines weigh little in its picture.
    if (!emf) EXPECT_LT(same, other * 0.7);
    if (emf) {
      // emf2svg keeps page units: the red strokes join exactly the model's step points.
      std::ifstream in(svg);
      std::stringstream text;
      text << in.rdbuf();
      const std::string body = text.str();
      std::set<std::pair<int, int>> ends;
      const std::regex stroke(R"re(<path d="M ([-0-9.]+),([-0-9.]+) L ([-0-9.]+),([-0-9.]+) " stroke="#FF0000")re");
      for (auto it = std::sregex_iterator(body.begin(), body.end(), stroke); it != std::sregex_iterator(); ++it) {
        ends.insert({int(std::stod((*it)[1])), int(std::stod((*it)[2]))});
        ends.insert({int(std::stod((*it)[3])), int(std::stod((*it)[4]))});
      }
      std::set<std::pair<int, int>> want;
      for (const CurvePoint &p : m_.points[0]) want.insert({p.x, p.y});
      EXPECT_EQ(ends, want);
      continue;
    }
    // The step line from x = 0 to 20 + one unit, in page mm.
    const double axisLeftMm = m_.X0() / 10.0, axisLengthMm = (m_.Right() - m_.X0()) / 10.0;
    const double wantLeft = m_.PageX(0) / 10.0, wantRight = (m_.PageX(20) + std::nearbyint(m_.XScale())) / 10.0;
    for (const std::string &pic : {png, replay}) {
      SCOPED_TRACE(pic);
      QImage img(QString::fromStdString(pic));
      ASSERT_FALSE(img.isNull());
      const auto [left, right] = RedExtentMm(img, axisLeftMm, axisLengthMm);
      // Within the round caps of the 1.5 mm pen and the reader's trimming.
      EXPECT_NEAR(left, wantLeft, 2.5);
      EXPECT_NEAR(right, wantRight, 2.5);
    }
  }
}

}  // namespace

