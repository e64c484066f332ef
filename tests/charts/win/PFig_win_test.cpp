// The figure composer window offscreen: window size by screen, edits, keys, the written
// pictures read back by ImageMagick, the error paths and chart kind 30 of the dispatcher.
#include "charts/win/PFig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/HGrafikWin.h"
#include "charts/win/chart_outputs_util.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/win_test_util.h"
#include "charts/win/chart_window_fixture.h"

using wintest::ModalAnswer;

namespace {


const std::string kConvert = "/usr/bin/convert";

// Plate writes a figure file into the temporary folder, Open builds a window on it without running
// a modal loop, and the tests then drive that window directly. What they check comes from its
// controls, from globals such as Figure and PageSettings, or from the pictures it wrote.
class FigureWindow : public ChartWindowTest<Tpfig> {
 protected:
  FigureWindow() : ChartWindowTest(cwPfig, "pfigwin") {}
  void SetUp() override {
    ChartWindowTest::SetUp();
    // The edits write straight into the global Figure, so it is handed to Keep before a test can
    // open a window.
    Keep(Figure);
    // Inputs made by ImageMagick: a blue landscape JPEG, a portrait GIF, a green BMP.
    chartout::Run({kConvert, "-size", "400x300", "xc:#2060c0", dir_.Path("land.jpg")});
    // The side ratios matter later: 400x300 must come out as 4:3 and 200x400 as 1:2 in the sizes
    // of the written pictures.
    chartout::Run({kConvert, "-size", "200x400", "xc:#c02020", dir_.Path("port.gif")});
    chartout::Run({kConvert, "-size", "300x300", "xc:#20a040", "BMP3:" + dir_.Path("square.bmp")});
  }
  // The usual plate: a scaled figure with letter and bar, an unscaled landscape, a portrait.
  std::string Plate() {
    // Each Q line starts one image, so this makes three. Z gives the target without an extension;
    // the window adds .JPG or .BMP by the chosen file format. The first line carries the chart
    // kind that RunChartFile goes by.
    return Write("PLATE.MVQ", ";D: 30\nS\t50\nQ\tland.jpg\n4\tA\n2\t10\nZ\t" + dir_.Path("out1") +
                                  "\nS\t0\nQ\tland.jpg\nZ\t" + dir_.Path("out2") + "\nQ\tport.gif\nZ\t" +
                                  dir_.Path("out3") + "\n");
  }
  // Opened as the dispatcher opens it, shown without its modal loop.
  Tpfig *Open(const std::string &source, const std::string &cfg = "FIG.CFG") {
    // Source and configuration names are set before ParamsToControls, the last step before the
    // window is shown.
    w_ = new Tpfig(nullptr, false);
    w_->SourceFileName = source;
    SetText(w_->esfile, source);
    w_->CfgFileName = cfg;
    w_->ParamsToControls();
    return Show();
  }
};

TEST_F(FigureWindow, WindowSizeByScreenHeight) {
  struct Case {
    QSize screen, window;
  } cases[] = {{{1600, 1200}, {1280, 750}}, {{1024, 768}, {1024, 645}}, {{800, 600}, {800, 565}}};
  // The screen size has to be set before Open, because the window takes its size while it is being
  // opened. Width is 1280 on the 1600 screen and the full screen width on the two smaller ones.
  for (const Case &c : cases) {
    screenSize = c.screen;
    Tpfig *w = Open(Plate());
    EXPECT_EQ(w->size(), c.window) << c.screen.width();
    EXPECT_TRUE(w->isVisible());  // no screen is refused
    // WriteButtonWritesTheImagesInTurn builds on the square box: it uses the width alone as the
    // side of the plate.
    EXPECT_EQ(w->PaintBox1->width(), w->PaintBox1->height());
    EXPECT_EQ(w->windowTitle(), "Figure");
    // The next Open puts a new window into w_, so this one is deleted first or it would be lost.
    delete w_.data();
  }
}

TEST_F(FigureWindow, ShowsTheFirstImageAndStepsWithPageKeys) {
  Tpfig *w = Open(Plate());
  // The streamed front() is evaluated only when the check fails, and then the list has at least
  // one entry.
  EXPECT_TRUE(dialogIds.empty()) << dialogIds.front();
  ASSERT_NE(w->PaintBox1->page(), nullptr);
  EXPECT_EQ(GetText(w->Label17), "Image 1/3");
  EXPECT_EQ(GetText(w->Ed[0]), "50");
  EXPECT_EQ(GetText(w->etfile), dir_.Path("out1") + ".JPG");
  EXPECT_EQ(GetText(w->LbBarFont), "Arial / 10 pt");
  EXPECT_FALSE(w->esfile->isEnabled());
  // Only the fixed part of the caption is compared, as the numbers around it depend on the picture
  // size.
  EXPECT_NE(GetText(w->Label18).find(" px ("), std::string::npos);
  QTest::keyClick(w, Qt::Key_PageDown);
  EXPECT_EQ(GetText(w->Label17), "Image 2/3");
  EXPECT_EQ(GetText(w->Ed[0]), "0");
  QTest::keyClick(w, Qt::Key_PageDown);
  QTest::keyClick(w, Qt::Key_PageDown);  // stays on the last
  EXPECT_EQ(GetText(w->Label17), "Image 3/3");
  // Three presses from image 3 give 2, 1 and 1 again: the first image is a stop, not a wrap to the
  // last.
  QTest::keyClick(w, Qt::Key_PageUp);
  QTest::keyClick(w, Qt::Key_PageUp);
  QTest::keyClick(w, Qt::Key_PageUp);
  EXPECT_EQ(GetText(w->Label17), "Image 1/3");
  wintest::SaveShot(w, "figure_window");
  // The shown figure: blue picture, white letter box bottom right, black bar bottom left.
  const QImage img = w->PaintBox1->grab().toImage();
  const QRect r = w->PaintBox1->PageRect();
  // Maps the figure's 500 x 500 grid to pixels of the grabbed box. With a page rectangle 400
  // pixels wide, x = 480 lands 384 pixels from its left edge. Multiplying before dividing keeps
  // the integer result exact to the pixel.
  auto at = [&](int32_t x, int32_t y) { return img.pixelColor(r.x() + x * r.width() / 500, r.y() + y * r.height() / 500); };
  EXPECT_GT(at(480, 450).lightness(), 240);
  EXPECT_LT(at(25, 460).lightness(), 40);
  EXPECT_GT(at(250, 250).blue(), 150);
}

TEST_F(FigureWindow, EditsRefuseBadValues) {
  Tpfig *w = Open(Plate());
  struct Case {
    int tag;
    const char *text, *shown;
  } cases[] = {
      {1, "0.5", "0.5"}, {1, "x", "0.5"},  {2, "12,5", "12.5"}, {3, "4.7", "4"}, {6, "30", "30"},
      {7, "55", "55"},   {7, "0", "55"},   {7, "101", "55"},    {7, "abc", "55"}, {4, "", "6"},
  };
  // The rows run in order and build on each other: "x" must bring back the 0.5 of the row before,
  // and 0, 101 and "abc" must each bring back the accepted 55. A decimal comma is taken as a
  // point, while edit 3 cuts 4.7 to 4.
  for (const Case &c : cases) {
    Type(w->Ed[c.tag], c.text);
    EXPECT_EQ(GetText(w->Ed[c.tag]), c.shown) << c.tag << " " << c.text;
  }
  EXPECT_EQ(Figure.frameThick, 0.5);
  EXPECT_EQ(PageSettings.jpgQuality, 55);
  // BMP: no quality, and the target's extension follows.
  w->cbf->click();
  EXPECT_FALSE(w->Ed[7]->isEnabled());
  EXPECT_EQ(GetText(w->Ed[7]), "");
  EXPECT_EQ(PageSettings.fileFormat, 3);
  EXPECT_EQ(GetText(w->etfile), dir_.Path("out1") + ".BMP");
  w->cbf->click();
  EXPECT_TRUE(w->Ed[7]->isEnabled());
  // The edit was empty while BMP was chosen, so 55 can only return from the kept setting.
  EXPECT_EQ(GetText(w->Ed[7]), "55");
  // Leaving the target edit sets the target only.
  const std::string source = w->SourceFileName;
  // The text typed is the path of a valid figure file, the case in which source and target could
  // most easily be mixed up.
  Type(w->etfile, Plate().c_str());
  EXPECT_EQ(w->SourceFileName, source);
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("PLATE.MVQ"));
}

// Returns format, width, height and quality separated by blanks, for example "JPEG 600 450 80".
std::string Identify(const std::string &file) {
  return chartout::Run({"/usr/bin/identify", "-format", "%m %w %h %Q", file});
}
// ImageMagick gives each channel as 0 to 1; the expression scales it to 0..255 and prints red,
// green and blue as three whole numbers.
QColor Pixel(const std::string &file, int x, int y) {
  const std::string s = chartout::Run(
      {kConvert, file, "-format", "%[fx:int(255*p{" + IntStr(x) + "," + IntStr(y) + "}.r)] %[fx:int(255*p{" + IntStr(x) +
                                      "," + IntStr(y) + "}.g)] %[fx:int(255*p{" + IntStr(x) + "," + IntStr(y) + "}.b)]",
       "info:"});
  // Output that cannot be parsed leaves the zeros, so it reads as black.
  int r = 0, g = 0, b = 0;
  sscanf(s.c_str(), "%d %d %d", &r, &g, &b);
  return QColor(r, g, b);
}

TEST_F(FigureWindow, WriteButtonWritesTheImagesInTurn) {
  Tpfig *w = Open(Plate());
  Type(w->Ed[7], "80");
  const int p = w->PaintBox1->width();
  // A click writes the shown image and moves on to the next. On the last image it writes and
  // stays, so three clicks make three files and end at 3/3.
  w->Button2->click();
  EXPECT_EQ(GetText(w->Label17), "Image 2/3");
  w->Button2->click();
  w->Button2->click();
  EXPECT_EQ(GetText(w->Label17), "Image 3/3");
  EXPECT_TRUE(dialogIds.empty());
  // With p = 600 the files are 600x600, 600x450 and 300x600: the scaled figure fills the square
  // plate, while the unscaled ones keep their picture's shape within it.
  EXPECT_EQ(Identify(dir_.Path("out1.JPG")), "JPEG " + IntStr(p) + " " + IntStr(p) + " 80");
  EXPECT_EQ(Identify(dir_.Path("out2.JPG")), "JPEG " + IntStr(p) + " " + IntStr(p * 3 / 4) + " 80");
  EXPECT_EQ(Identify(dir_.Path("out3.JPG")), "JPEG " + IntStr(p / 2) + " " + IntStr(p) + " 80");
  // The letter box, the bar and the frame where the figure's geometry puts them.
  const std::string f = dir_.Path("out1.JPG");
  auto px = [&](int x, int y) { return Pixel(f, x * p / 500, y * p / 500); };
  EXPECT_GT(px(480, 450).lightness(), 230);  // box 460..500 x 440..500
  EXPECT_LT(px(70, 460).lightness(), 40);    // bar 20..120 x 440..480
  EXPECT_LT(Pixel(f, 0, p / 2).lightness(), 90);  // the frame on the left edge
  EXPECT_GT(px(250, 250).blue(), 150);       // the picture
  // BMP.
  w->cbf->click();
  w->Button2->click();
  // Only three letters are compared, since ImageMagick can add a version number to the format
  // name.
  EXPECT_EQ(Identify(dir_.Path("out3.BMP")).substr(0, 3), "BMP");
  // Writing again: the existing file is kept.
  w->cbf->click();
  w->Button2->click();
  // Image 3 is still the current one and out3.JPG exists from the first round, so the new file
  // gets an underscore before the extension.
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("out3_.JPG")));
}

TEST_F(FigureWindow, PictureThatCannotBeOpenedLeavesTheWindow) {
  Tpfig *w = Open(Write("MISS.MVQ", "Q\tnothere.jpg\n"));
  ASSERT_FALSE(dialogIds.empty());
  EXPECT_EQ(dialogExtras.back(), "nothere.jpg");
  EXPECT_EQ(w->PaintBox1->page(), nullptr);
  // Runs whatever is queued, so that a close requested during opening would have taken effect
  // before visibility is checked.
  QApplication::processEvents();
  EXPECT_TRUE(w->isVisible());
}

TEST_F(FigureWindow, PictureThatCannotBeDecodedWarnsByName) {
  // The file starts with the BMP signature but has no usable header behind it, so it can be opened
  // and still not be decoded.
  Write("junk.bmp", "BM but no picture");
  Tpfig *w = Open(Write("JUNK.MVQ", "S\t50\nQ\tland.jpg\n2\t10\nQ\tjunk.bmp\n2\t10\n"));
  // Opening shows image 1 only; the warning for image 2 is due when that image is stepped to.
  EXPECT_TRUE(dialogIds.empty());
  QTest::keyClick(w, Qt::Key_PageDown);
  EXPECT_EQ(GetText(w->Label17), "Image 2/2");
  ASSERT_EQ(dialogIds.size(), 1u);
  EXPECT_EQ(dialogIds[0], kFigPictureUnread);
  EXPECT_EQ(dialogExtras[0], "junk.bmp");
  // The plate without its picture is still shown: bar on white.
  ASSERT_NE(w->PaintBox1->page(), nullptr);
  EXPECT_EQ(w->PaintBox1->page()->Count<vxgdi::RecPicture>(), 0u);
  // Stepping back to the good picture must add no further message.
  QTest::keyClick(w, Qt::Key_PageUp);
  EXPECT_EQ(dialogIds.size(), 1u);
}

TEST_F(FigureWindow, FigureFileErrorClosesTheWindow) {
  Tpfig *w = Open(Write("BAD.MVQ", "Q\tland.jpg\nK\tx\n"));
  ASSERT_EQ(dialogIds.size(), 1u);
  EXPECT_EQ(dialogIds[0], kFigUnknownKey);
  // The window closes through the event queue, so it is still up until the events are processed.
  QApplication::processEvents();
  EXPECT_FALSE(w->isVisible());
}

TEST_F(FigureWindow, ConfigurationFileOfAnotherKindKeepsTheName) {
  Tpfig *w = Open(Plate(), "FIG.CFG");
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("user/FIG.CFG")));  // made when missing
  Write("user/OTHER.CFG", "[ID]\r\nUnit-ID=80\r\n");
  // The typed file exists but carries a different Unit-ID, so the edit and CfgFileName must both
  // fall back to the former name.
  Type(w->ecfile, "OTHER.CFG");
  EXPECT_EQ(GetText(w->ecfile), "FIG.CFG");
  EXPECT_EQ(w->CfgFileName, "FIG.CFG");
  ASSERT_FALSE(dialogIds.empty());
  EXPECT_EQ(dialogIds.back(), 78040401);
}

TEST_F(FigureWindow, KindThirtyOfTheDispatcherOpensTheWindow) {
  InstallFigureWindow();
  const std::string data = Plate();
  QWidget owner;
  bool shown = false;
  // Set up before RunChartFile, which does not return until the window's modal loop ends. The
  // Escape sent from here ends it, and the result is kept in shown to be checked afterwards.
  ModalAnswer a("Tpfig", [&](QWidget *d) {
    auto *w = static_cast<Tpfig *>(d);
    shown = w->PaintBox1->page() != nullptr && w->Composer.count == 3;
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(shown);
  EXPECT_TRUE(dialogIds.empty());
}

}  // namespace
