// The vector drawing's written pages read back by other programs: WMF by libwmf, EMF by
// emf2svg, rasterised by librsvg and compared with the Qt replay of the same page.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "charts/HGrafikLib1.h"
#include "charts/PVec2.h"
#include "charts/win/chart_outputs_util.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/hserr2.h"

namespace {

using chartout::Difference;

TEST(VectorDrawingOutputs, MetafilesOpenInOtherProgramsAndLookLikeTheReplay) {
  const ChartPageSettings saved = PageSettings;
  ResetAllPageSettings();
  ResetChartRun();
  PageSettings.format = 2;  // A4
  PageSettings.frameThickness = 0;
  PageSettings.showComments = false;
  ASSERT_TRUE(CreateErrorStack());
  ClearErrorStack();
  VxTempDir dir("vecout");
  ASSERT_TRUE(dir.Ok());
  const std::string src = dir.Path("D.TXT");
  std::ofstream(src, std::ios::binary)
      << "GOTO\t10,10\nFILL\t60,40,1,black,lime\nGOTO\t100,30\nCIRCLE\t20,0.5,navy,red\n"
         "GOTO\t20,80\nRECT\t150,60,2,blue\nGOTO\t30,160\nPOLYGON\t90,160\nPOLYGON\t60,220\n"
         "POLYGONCLOSE\t0.3,black,orange\nGOTO\t110,170\nRRECT\t60,40,0.5,purple,5\n"
         "GOTO\t20,250\nLINE\t180,250,3,green\nGOTO\t30,60\nTEXT\tVector drawing,24\n";
  VectorDrawing d;
  ASSERT_EQ(d.Read(src), 0);
  for (bool emf : {false, true}) {
    SCOPED_TRACE(emf ? "EMF" : "WMF");
    PageSettings.fileFormat = emf ? 0 : 1;
    ASSERT_EQ(d.WritePages(dir.Path("D.WMF")), 0);
    const std::string written = dir.Path(emf ? "D.EMF" : "D.WMF");
    ASSERT_TRUE(std::filesystem::exists(written));
    const std::string svg = dir.Path(emf ? "emf.svg" : "wmf.svg");
    if (emf) chartout::Run({"/usr/bin/emf2svg-conv", "-i", written, "-o", svg});
    else chartout::Run({"/usr/bin/wmf2svg", "-o", svg, written});
    const std::string png = svg + ".png";
    chartout::Run({"/usr/bin/rsvg-convert", "-w", "840", "-b", "white", "-o", png, svg});
    vxgdi::Page page;
    d.DrawPage(page, true, false, dir.Path("again.X"));
    const std::string replay = dir.Path(emf ? "qt_emf.png" : "qt_wmf.png");
    ASSERT_TRUE(RenderPage(page, 840, 1188).save(QString::fromStdString(replay)));
    // A control the measure must tell apart: the page with half its records.
    vxgdi::Page bare = page;
    bare.records.resize(bare.records.size() / 2);
    ASSERT_TRUE(RenderPage(bare, 840, 1188).save(QString::fromStdString(dir.Path("bare.png"))));
    const double same = Difference(png, replay), other = Difference(png, dir.Path("bare.png"));
    std::printf("%s: difference to the replay %.4f, to the half page %.4f\n", emf ? "EMF" : "WMF", same, other);
    EXPECT_LT(same, 0.045);  // emf2svg draws text and round corners a little apart
    EXPECT_LT(same, other * 0.7);
  }
  ClearErrorStack();
  PageSettings = saved;
  ResetChartRun();
}

}  // namespace
