/*
 * Drives the chart window helpers with real Qt widgets and compares sizes, texts and written files
 * with exact values. The helpers take much of their input from shared globals such as PageSettings
 * and ChartFiles, so a test sets these first, calls the helper, and then reads back the widgets or
 * globals. The fixture saves the page settings, resets the run state and puts a fixed screen size
 * in place of the real one, which keeps the pixel numbers the same on each machine.
 */
#include "charts/win/HGrafikWin.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/HSfil2.h"
#include "support/hserr2.h"
#include "support/win/win_test_util.h"

namespace {

// What TestScreen reports. It is a global because the hook is a plain function pointer and cannot
// carry state; SetUp puts it back to 1600 x 1200, since a test may have changed it.
QSize g_screen(1600, 1200);
QSize TestScreen() { return g_screen; }

class ChartWin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old settings and hook are saved before the assertion below can fail, because TearDown
    // still runs after a failed SetUp and writes both back.
    saved_ = PageSettings;
    savedHook_ = ChartScreenSizeHook;
    ChartScreenSizeHook = TestScreen;
    g_screen = QSize(1600, 1200);
    ResetAllPageSettings();
    ResetChartRun();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = saved_;
    ChartScreenSizeHook = savedHook_;
    ResetChartRun();
  }
  ChartPageSettings saved_;
  QSize (*savedHook_)() = nullptr;
};

TEST_F(ChartWin, SetupNeedsABigEnoughScreen) {
  QWidget form;
  QLabel title(&form);
  // A refusal must leave the form alone: the geometry set on the next line is still there after
  // the call.
  g_screen = QSize(999, 1000);
  form.setGeometry(5, 5, 300, 200);
  EXPECT_FALSE(SetupChartWindow(&form, &title, false));
  EXPECT_EQ(form.geometry(), QRect(5, 5, 300, 200));
  g_screen = QSize(1600, 1200);
  // Style 3 combines two flags, so the form's font must come out both bold and italic.
  PageSettings.globalFontStyle = 3;
  EXPECT_TRUE(SetupChartWindow(&form, &title, false));
  EXPECT_EQ(form.width(), 1200);   // wider than 1500: three quarters
  EXPECT_EQ(form.height(), 1150);  // up to 1200 high: minus 50
  EXPECT_TRUE(form.font().bold());
  EXPECT_TRUE(form.font().italic());
  EXPECT_TRUE(form.windowTitle().startsWith("Morvachart "));
  EXPECT_TRUE(title.text().startsWith("Morvanta/Graph "));
  EXPECT_TRUE(SetupChartWindow(&form, &title, true));
  EXPECT_TRUE(form.windowTitle().startsWith("Morvachart / Plugin for Vendrix "));
  EXPECT_TRUE(title.text().startsWith("Morvanta/Graph Plugin "));
  EXPECT_EQ(title.y(), 12);
}

TEST_F(ChartWin, FitChartWindowAppliesBounds) {
  QWidget w;
  int32_t width = 900, height = 700, left = 0, top = 0;
  // Width and height go in and come back through the same variables. 900 x 700 is too small and
  // becomes 1200 x 900, while 1100 x 850 further down stays. So 1200 replaces a width that is too
  // small; it is not itself the lower bound.
  FitChartWindow(width, height, left, top, &w);
  EXPECT_EQ(width, 1200);
  EXPECT_EQ(height, 900);
  EXPECT_EQ(w.geometry(), QRect(0, 0, 1200, 900));
  width = 1100;
  height = 850;
  FitChartWindow(width, height, left, top, &w);
  EXPECT_EQ(width, 1100);
}

TEST_F(ChartWin, PanelsAndPaperAspect) {
  QWidget form;
  form.resize(1400, 1000);
  QWidget bevel(&form), box(&bevel), panel(&form), chart(&form), box2(&form);
  LayoutChartPanel(&form, &bevel, &box);
  EXPECT_EQ(bevel.geometry(), QRect(466, 4, 924, 954));
  EXPECT_EQ(box.geometry(), QRect(470, 8, 916, 942));
  panel.setGeometry(4, 4, 462, 900);
  PageSettings.format = 2;  // A4 upright: the height limits
  FitPaintBoxToPaper(&form, &chart, &panel, &box2);
  // The chart starts 10 pixels right of the panel's edge (4 + 462 + 10 = 476). The paper then gets
  // 16 pixels less than the chart each way, 868 x 972. Upright, 972 * 210 / 297 gives a width of
  // 687, which fits into 868; in landscape the full 868 gives a height of 614.
  EXPECT_EQ(chart.geometry(), QRect(476, 4, 884, 988));
  EXPECT_EQ(box2.height(), 972);
  EXPECT_EQ(box2.width(), qRound(972 * 210 / 297.0));
  PageSettings.format = 3;  // landscape: the width limits
  FitPaintBoxToPaper(&form, &chart, &panel, &box2);
  EXPECT_EQ(box2.width(), 868);
  EXPECT_EQ(box2.height(), qRound(868 * 210 / 297.0));
}

TEST_F(ChartWin, FileLabelsAndOutputName) {
  QLabel in, out, cfg;
  QLineEdit focus, edit;
  ChartFiles.sourceFile = "/home/user/data/charts/abcdefghijk/x.txt";
  ChartFiles.cfgFile = "bars.cfg";
  // Besides filling the labels, this call derives the target name from the source name by changing
  // its extension.
  ShowFileLabels(&in, &out, &cfg, &focus);
  EXPECT_TRUE(in.text().startsWith("In : /ho..."));
  EXPECT_EQ(ChartFiles.targetFile, "/home/user/data/charts/abcdefghijk/x.WMF");
  EXPECT_TRUE(out.text().startsWith("Out: /ho..."));
  EXPECT_TRUE(cfg.text().endsWith("bars.cfg"));
  PageSettings.fileFormat = 2;
  edit.setText("/d/a.txt");
  SetOutputExtension(&edit);
  EXPECT_EQ(edit.text(), "/d/a.JPG");
  // An empty edit must not turn into a bare extension, and the target name from the previous call
  // is kept.
  edit.clear();
  SetOutputExtension(&edit);
  EXPECT_EQ(edit.text(), "");
  EXPECT_EQ(ChartFiles.targetFile, "/d/a.JPG");
}

TEST_F(ChartWin, PaintBoxImageIsAJpgOfTheBox) {
  VxTempDir dir("charts_img");
  ASSERT_TRUE(dir.Ok());
  ComputePageGeometry(false);
  auto page = std::make_shared<vxgdi::Page>(CreatePageMetafile());
  vxgdi::Canvas c(*page);
  DrawPageBackground(c, false, -1, -1, -1);
  VxPageBox box;
  // The saved picture takes its pixel size from the widget, which is why identify must report 210
  // by 297 below.
  box.resize(210, 297);
  box.SetPage(page);
  PageSettings.fileFormat = 2;
  std::string jpg = dir.Path("shot.jpg");
  EXPECT_EQ(SavePaintBoxImage(&box, jpg, 0, 0), 0);
  std::string cmd = "identify -format '%m %w %h' '" + jpg + "' > '" + dir.Path("id.txt") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  FILE *f = std::fopen(dir.Path("id.txt").c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  std::fclose(f);
  EXPECT_STREQ(buf, "JPEG 210 297");
  // Other formats write nothing; a write error lands on the error stack.
  PageSettings.fileFormat = 1;
  EXPECT_EQ(SavePaintBoxImage(&box, dir.Path("none.jpg"), 0, 0), 0);
  PageSettings.fileFormat = 3;
  EXPECT_NE(SavePaintBoxImage(&box, dir.Path("no/such/dir/x.bmp"), 0, 0), 0);
  EXPECT_TRUE(ErrorPending());
}

// A picked name with an umlaut comes back in the files' encoding, so the rest of the
// window finds the file; cancelling gives "".
TEST_F(ChartWin, OpenFilePickerAnswersInTheFilesEncoding) {
  VxTempDir dir("charts_pick");
  ASSERT_TRUE(dir.Ok());
  // The name on disk is UTF-8, with two bytes for the umlaut; the content is 7 bytes long, which
  // the size check below relies on.
  std::ofstream(dir.Path("Fundst\xC3\xA4tte.MVQ")) << "1;1;1\r\n";
  std::string picked = "x";
  {
    // The answer is set up before the call, because the picker blocks until it is closed. The
    // block ends its life before the second answer waits for the same dialog name.
    wintest::ModalAnswer a("ChartOpenFile",
                           [&](QWidget *d) { wintest::AnswerFileDialog(d, dir.Path("Fundst\xC3\xA4tte.MVQ")); });
    picked = AskChartOpenFile(nullptr, QStringLiteral("Daten (*.MVQ)"), QString::fromStdString(dir.Path()));
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(picked, dir.Path("Fundst\xE4tte.MVQ"));
  // Finding the 7 bytes shows that the one-byte umlaut in the picked name leads back to the UTF-8
  // file.
  EXPECT_EQ(FileSizeOf(picked, true), 7);
  wintest::ModalAnswer b("ChartOpenFile", [](QWidget *d) { static_cast<QDialog *>(d)->reject(); });
  EXPECT_EQ(AskChartOpenFile(nullptr, QStringLiteral("Daten (*.MVQ)")), "");
  EXPECT_TRUE(b.Done());
}

}  // namespace
