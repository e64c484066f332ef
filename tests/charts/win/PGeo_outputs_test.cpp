// The section's written pages read back by other programs: WMF by libwmf, EMF by emf2svg,
// rasterised by librsvg and compared with the Qt replay of the same page; the layer
// rectangles keep their heights (thickness x drawn height / metres per column) in the
// readers' pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "charts/HGrafikLib1.h"
#include "charts/PGeo.h"
#include "charts/win/chart_outputs_util.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

using chartout::Difference;
using chartout::Slurp;

class GeoOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedGeo_ = GeoSection;
    savedLanguage_ = Language;
    Language = 1;
    ResetAllPageSettings();
    ResetChartRun();
    GeoInitialValues();
    PageSettings.format = 2;  // A4
    PageSettings.topMargin = 30;
    GeoSection.colums = 2;
    GeoSection.backGroundColour = true;
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    Write("PATTERN.PAR", "#\n0,0,100,0,1\n#\n0,0,100,100,1\n0,100,100,0,1\n");
    Write("LITHOL.PAR", "Sandstone\t1\t00FFFF\nMarl\t2\tC0C0C0\n");
    Write("BIOGENE.PAR", "#\nCIRCLE,10,10,0,90,90\nGOTO,50,10\nLINE,50,90,1\n");
    Write("S.MVQ",
          ";C: outside readers\n;D: 7\nN;Quarry wall\nD;1;6;0;00FFFF;1;Sand\nD;2;9;30;C0C0C0;2;Marl\n"
          "D;3;12;0;00C000;0;Lime\nB;2;Brachiopods\nO;2;1/3,-1/2\nS;Q1;1;1;4\nS;Q2;3;2;0\n");
    m_.sourceFile = dir_.Path("S.MVQ");
    ASSERT_EQ(m_.ReadChartData(), 0);
    ComputePageGeometry(false);
    GeoLayout l;
    ASSERT_EQ(ComputeGeoLayout(l), 0);
    GeoSection.scale = l.avail / 20;  // 20 m a column
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    GeoSection = savedGeo_;
    Language = savedLanguage_;
    ResetChartRun();
  }
  void Write(const std::string &name, const std::string &body) {
    std::ofstream(dir_.Path(name), std::ios::binary) << body;
  }
  ChartPageSettings savedPage_;
  GeoSectionSettings savedGeo_;
  uint8_t savedLanguage_ = 1;
  VxTempDir dir_{"pgeoout"};
  GeoSectionModel m_;
};

TEST_F(GeoOutputs, MetafilesOpenInOtherProgramsAndLookLikeTheReplay) {
  for (int format : {1, 0}) {
    const bool emf = format == 0;
    SCOPED_TRACE(emf ? "EMF" : "WMF");
    PageSettings.fileFormat = format;
    ChartFiles.targetFile = dir_.Path("PROFIL.WMF");
    ASSERT_EQ(m_.WriteAllPages(), 0);
    ASSERT_EQ(m_.writtenFiles.size(), 2u);  // 27 m in two columns of 20 m, and the legend
    const GeoLayout &l = m_.layout;
    ASSERT_NEAR(l.mpc, 20, 1e-9);
    m_.DrawSection("", false, 1);
    const std::string file = m_.writtenFiles[0];
    const std::string svg = dir_.Path(emf ? "emf.svg" : "wmf.svg");
    const std::string body = chartout::MetafileToSvg(file, emf, svg);
    ASSERT_FALSE(body.empty());
    // The layers' rectangles in the reader's text, by their fill colours.
    // libwmf names the colours and scales the page to its drawn extent: the frame, drawn
    // at half its pen inside the printable area, gives the scale.
    double scale = 1;
    if (!emf) {
      std::smatch frame;
      ASSERT_TRUE(std::regex_search(body, frame, std::regex(R"re(<rect x="[0-9.]+" y="[0-9.]+" width="[0-9.]+" height="([0-9.]+)")re")));
      scale = std::stod(frame[1]) / (PageGeometry.printHeight - 2 * (PageSettings.frameThickness / 2));
    }
    struct Layer {
      const char *fill;
      double metres;
    } layers[] = {{emf ? "ffff00" : "yellow", 6}, {emf ? "c0c0c0" : "silver", 9}};
    for (const Layer &ly : layers) {
      SCOPED_TRACE(ly.fill);
      const double want = ly.metres * l.avail / l.mpc;
      std::vector<double> heights;
      if (emf) {
        // emf2svg keeps page units.
        const std::regex rect(R"re(<rect [^>]*?height="([0-9.]+)" +fill="#)re" + std::string(ly.fill) + "\"",
                              std::regex::icase);
        for (auto it = std::sregex_iterator(body.begin(), body.end(), rect); it != std::sregex_iterator(); ++it)
          heights.push_back(std::stod((*it)[1]));
      } else {
        const std::regex rect(R"re(<rect[^>]*?height="([0-9.]+)"[^>]*?fill:)re" + std::string(ly.fill),
                              std::regex::icase);
        for (auto it = std::sregex_iterator(body.begin(), body.end(), rect); it != std::sregex_iterator(); ++it)
          heights.push_back(std::stod((*it)[1]));
      }
      ASSERT_FALSE(heights.empty()) << body.substr(0, 3000);
      double best = 1e9;
      for (double h : heights) best = std::min(best, std::fabs(h / scale - want));
      EXPECT_LT(best, 2.5) << "wanted " << want;
    }
    const std::string png = svg + ".png";
    chartout::Run({"/usr/bin/rsvg-convert", "-w", "840", "-b", "white", "-o", png, svg});
    const std::string replay = dir_.Path(emf ? "qt_emf.png" : "qt_wmf.png");
    ASSERT_TRUE(RenderPage(*m_.lastPage, 840, 1188).save(QString::fromStdString(replay)));
    // A control the measure must tell apart: the page without most of its drawing.
    auto bare = std::make_shared<vxgdi::Page>(*m_.lastPage);
    bare->records.resize(bare->records.size() / 4);
    ASSERT_TRUE(RenderPage(*bare, 840, 1188).save(QString::fromStdString(dir_.Path("bare.png"))));
    const double same = Difference(png, replay), other = Difference(png, dir_.Path("bare.png"));
    std::printf("%s: difference to the replay %.4f, to the bare page %.4f\n", emf ? "EMF" : "WMF", same, other);
    EXPECT_LT(same, 0.05);
    EXPECT_LT(same, other);
  }
}

}  // namespace
