// The point diagram's written pages read back by other programs: WMF by libwmf, EMF by
// emf2svg, rasterised by librsvg and compared with the Qt replay of the same page; the
// circle of the point 1#3;2 lies at x = 2 in page millimetres in every reader's picture.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "charts/HGrafikLib1.h"
#include "charts/PDia2.h"
#include "charts/PointDiagramParams.h"
#include "charts/win/chart_outputs_util.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/hserr2.h"

namespace {

using chartout::Difference;

class PointDiagramOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedDiagram_ = PointDiagram;
    ResetAllPageSettings();
    ResetChartRun();
    PointDiagramInitialValues();
    PageSettings.format = 2;           // A4
    PageSettings.frameThickness = 0;   // the axes are the only long black lines
    PageSettings.bottomMargin = 30;
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    const std::string data = dir_.Path("D.MVQ");
    std::ofstream(data, std::ios::binary)
        << ";D: 6,,,0,0,0\r\nLABEL HEAD;Outside readers\r\nLABEL X;Length\r\nLABEL Y;Width\r\n"
           "DATA POINT;1#3;2;A;$0000FF\r\nDATA POINT;6;5;B;$00A000\r\nDATA POINT;9;1;C;$00A000\r\n"
           "DATA AREA;4#7;0,5#1,5;Area;$808080\r\nDATA LINE;0#10;4#5;L;$FF0000;20\r\n";
    m_.sourceFile = data;
    PointDiagram.pointSize = 60;
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    PointDiagram = savedDiagram_;
    ResetChartRun();
  }
  ChartPageSettings savedPage_;
  PointDiagramSettings savedDiagram_;
  VxTempDir dir_{"pdiaout"};
  PointDiagramModel m_;
};

// Where the red circle's centre lies, in page mm, measured against the axes of the picture:
// the Y axis is the column and the X axis the row with the most inked grey pixels. A reader
// smooths a thin line over two pixel columns, each then only light grey: counting dark pixels
// alone lets the value labels' right-aligned last digits outweigh the Y axis.
double RedCentreMm(const QImage &img, double axisLeftMm, double axisLengthMm) {
  auto inked = [](const QColor &c) {
    const int hi = std::max({c.red(), c.green(), c.blue()}), lo = std::min({c.red(), c.green(), c.blue()});
    return hi < 230 && hi - lo < 40;
  };
  std::vector<int> col(img.width()), row(img.height());
  double sumX = 0;
  int red = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (inked(c)) ++col[x], ++row[y];
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) sumX += x, ++red;
    }
  EXPECT_GT(red, 20);
  const int axisX = int(std::max_element(col.begin(), col.end()) - col.begin());
  const int axisY = int(std::max_element(row.begin(), row.end()) - row.begin());
  int right = axisX;
  for (int x = axisX; x < img.width(); ++x)
    if (inked(img.pixelColor(x, axisY))) right = x;
  EXPECT_GT(right - axisX, img.width() / 2);
  return axisLeftMm + (sumX / std::max(red, 1) - axisX) * axisLengthMm / (right - axisX);
}

TEST_F(PointDiagramOutputs, MetafilesOpenInOtherProgramsAndLookLikeTheReplay) {
  for (bool emf : {false, true}) {
    SCOPED_TRACE(emf ? "EMF" : "WMF");
    PageSettings.enhancedWmf = emf;
    ChartFiles.targetFile = dir_.Path("OUT.WMF");
    ASSERT_EQ(m_.DrawDiagram(1), 0);
    ASSERT_TRUE(std::filesystem::exists(m_.writtenFile));
    const std::string svg = dir_.Path(emf ? "emf.svg" : "wmf.svg");
    if (emf) chartout::Run({"/usr/bin/emf2svg-conv", "-i", m_.writtenFile, "-o", svg});
    else chartout::Run({"/usr/bin/wmf2svg", "-o", svg, m_.writtenFile});
    const std::string png = svg + ".png";
    chartout::Run({"/usr/bin/rsvg-convert", "-w", "840", "-b", "white", "-o", png, svg});
    const std::string replay = dir_.Path(emf ? "qt_emf.png" : "qt_wmf.png");
    ASSERT_TRUE(RenderPage(*m_.lastPage, 840, 1188).save(QString::fromStdString(replay)));
    // A control the measure must tell apart: the page without its items and labels.
    auto bare = std::make_shared<vxgdi::Page>(*m_.lastPage);
    bare->records.resize(bare->records.size() / 2);
    ASSERT_TRUE(RenderPage(*bare, 840, 1188).save(QString::fromStdString(dir_.Path("bare.png"))));
    const double same = Difference(png, replay), other = Difference(png, dir_.Path("bare.png"));
    std::printf("%s: difference to the replay %.4f, to the bare page %.4f\n", emf ? "EMF" : "WMF", same, other);
    EXPECT_LT(same, 0.03);
    EXPECT_LT(same, other * 0.7);
    // The circle of 1#3;2 at x = 2, in page mm, as the reader drew it and as the model placed it.
    const double wantMm = m_.PageX(2) / 10.0;
    const double axisLeftMm = m_.PageX(m_.axes.xMin) / 10.0;
    const double axisLengthMm = (m_.PageX(m_.axes.xMax) - m_.PageX(m_.axes.xMin)) / 10.0;
    QImage read(QString::fromStdString(png));
    ASSERT_FALSE(read.isNull());
    EXPECT_NEAR(RedCentreMm(read, axisLeftMm, axisLengthMm), wantMm, 1.0);
    EXPECT_NEAR(RedCentreMm(QImage(QString::fromStdString(replay)), axisLeftMm, axisLengthMm), wantMm, 1.0);
    EXPECT_NEAR((wantMm - axisLeftMm) / axisLengthMm * (m_.axes.xMax - m_.axes.xMin) + m_.axes.xMin, 2.0, 0.01);
  }
}

}  // namespace
