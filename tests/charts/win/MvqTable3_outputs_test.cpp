// The table typesetter's written pages read back by other programs: WMF by libwmf, EMF by
// emf2svg, rasterised by librsvg and compared with the Qt replay; JPG and BMP by identify.
#include <gtest/gtest.h>

#include <filesystem>

#include "charts/HGrafikLib1.h"
#include "charts/MvqTable3.h"
#include "charts/win/MvqTable3.h"
#include "charts/win/chart_outputs_util.h"
#include "charts/win/chart_window_fixture.h"
#include "platform/qt/VxPagePlayer.h"

namespace {

using chartout::Difference;

class TableOutputs : public ChartWindowTest<TPTabs> {
 protected:
  TableOutputs() : ChartWindowTest(cwPTabs, "tabout") {}
  void SetUp() override {
    ChartWindowTest::SetUp();
    // The tests change the global TableSettings, so it is handed to Keep once the base class is
    // set up.
    Keep(TableSettings);
  }
};

TEST_F(TableOutputs, MetafilesOpenInOtherProgramsAndLookLikeTheReplay) {
  PageSettings.showComments = false;
  TableSettings.lineHeight = 58;
  TableSettings.textPt = 12;
  // Rows down to the bottom of the printable area, so that the drawing spans the page.
  std::string text = "Species\tSite\tCount\nCarex\tNorth\t12\n\tSouth\t7\nWide cell\t\t5\n";
  for (int i = 0; i < 41; ++i) text += "Juncus " + std::to_string(i) + "\tEast\t" + std::to_string(i * 3) + "\n";
  // SET PAGE starts a second page, hence the two files T_1 and T_2 expected for each format.
  const std::string src = Write("T.MVQ", text + "SET PAGE\nTypha\tWest\t9\n");
  TypesetTable t;
  for (bool emf : {false, true}) {
    SCOPED_TRACE(emf ? "EMF" : "WMF");
    PageSettings.fileFormat = emf ? 0 : 1;
    // The target is called T.WMF in both rounds: the page number is put in before the extension,
    // and the extension follows fileFormat, so the EMF round writes T_1.EMF.
    ASSERT_EQ(t.WriteAll(src, dir_.Path("T.WMF"), nullptr), 0);
    for (const char *n : {"T_1", "T_2"})
      EXPECT_TRUE(std::filesystem::exists(dir_.Path(std::string(n) + (emf ? ".EMF" : ".WMF")))) << n;
    const std::string written = dir_.Path(emf ? "T_1.EMF" : "T_1.WMF");
    const std::string svg = dir_.Path(emf ? "emf.svg" : "wmf.svg");
    if (emf) chartout::Run({"/usr/bin/emf2svg-conv", "-i", written, "-o", svg});
    else chartout::Run({"/usr/bin/wmf2svg", "-o", svg, written});
    const std::string png = svg + ".png";
    chartout::Run({"/usr/bin/rsvg-convert", "-w", "840", "-b", "white", "-o", png, svg});
    vxgdi::Page page;
    TablePageInfo info;
    // Draws page 1 again into memory with the same settings as the written file, so that
    // differences come from the file and its reader.
    ASSERT_EQ(t.DrawTablePage(src, page, 1, true, false, info), 0);
    const std::string replay = dir_.Path(emf ? "qt_emf.png" : "qt_wmf.png");
    // 840 x 1188 is four times 210 x 297, the same width as the picture made by rsvg-convert.
    ASSERT_TRUE(RenderPage(page, 840, 1188).save(QString::fromStdString(replay)));
    vxgdi::Page bare = page;  // a control the measure must tell apart
    bare.records.resize(bare.records.size() / 2);
    ASSERT_TRUE(RenderPage(bare, 840, 1188).save(QString::fromStdString(dir_.Path("bare.png"))));
    const double same = Difference(png, replay), other = Difference(png, dir_.Path("bare.png"));
    std::printf("%s: difference to the replay %.4f, to the half page %.4f\n", emf ? "EMF" : "WMF", same, other);
    EXPECT_LT(same, 0.05);
    // The second limit is relative: if the half page differs by 0.06, the replay must stay below
    // 0.042, although 0.05 would pass the first limit.
    EXPECT_LT(same, other * 0.7);
  }
}

TEST_F(TableOutputs, PicturesAtThePaintBoxSize) {
  const std::string src = Write("P.MVQ", "a\tb\nc\td\n");
  Prepare(new TPTabs(nullptr, true), src, "P.CFG");
  Show();
  // The page is drawn first, because the pictures are taken at the size of the paint box.
  w_->Button1Click();
  for (int format : {2, 3}) {
    PageSettings.fileFormat = format;
    ChartFiles.targetFile = dir_.Path(format == 2 ? "P.JPG" : "P.BMP");
    w_->Button2Click();
    const std::string info = chartout::Run({"/usr/bin/identify", ChartFiles.targetFile});
    const std::string size = std::to_string(w_->PaintBox1->width()) + "x" + std::to_string(w_->PaintBox1->height());
    // " BMP" has no closing blank, so that a longer format name such as BMP3 is accepted too.
    EXPECT_NE(info.find(format == 2 ? " JPEG " : " BMP"), std::string::npos) << info;
    EXPECT_NE(info.find(" " + size + " "), std::string::npos) << info << " " << size;
  }
  // No message may have come up while drawing or saving.
  EXPECT_TRUE(dialogIds.empty());
}

}  // namespace
