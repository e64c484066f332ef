/*
 * Drives the bar chart window with simulated keys and clicks and checks what it leaves in its
 * edits, the global settings, the model and the written files. The fixture saves the globals the
 * window works on, points the user folder at a temporary one and puts everything back after the
 * window is deleted. Most tests go through Open, which writes a data file, gives the window its
 * file names and shows it without a modal loop. The last test takes the dispatcher's way instead,
 * where the window has to load, write and close by itself.
 */
#include "charts/win/PChart3b.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "chartapp/ChartRun.h"
#include "charts/BarChartParams.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/HGrafikWin.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/win_test_util.h"

using wintest::ModalAnswer;

namespace {

// Stands in for the real screen, so that window sizes do not depend on the machine the test runs
// on.
QSize BigScreen() { return QSize(1600, 1200); }

// Selecting first makes the new text replace the old one. The finishing signal is sent by hand, as
// it would otherwise wait for Return or a loss of focus, and it is what makes the window take the
// value.
void Type(QLineEdit *e, const char *text) {
  e->selectAll();
  QTest::keyClicks(e, QString::fromLatin1(text));
  emit e->editingFinished();
}

class BarChartWindow : public ::testing::Test {
 protected:
  // All globals are saved before the first ASSERT. TearDown also runs after a failed SetUp, and
  // would otherwise write unset values back.
  void SetUp() override {
    savedPage_ = PageSettings;
    savedBar_ = BarChart;
    savedHook_ = ChartScreenSizeHook;
    savedUserData_ = UserDataDir;
    savedLanguage_ = Language;
    // The captions checked below follow this number: 1 gives English, 0 German and 2 Spanish.
    Language = 1;
    savedRunHook_ = ChartWindowHook;
    ChartScreenSizeHook = BigScreen;
    ResetAllPageSettings();
    ResetChartRun();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    UserDataDir = dir_.Path();
    ASSERT_EQ(LoadMessageFile("MVQ24.MSG", kMessagesReset, 'E'), 0);
    raster_ = Write("t.psc", "A,10\nB,20\nC,30\nD,40\n;\n");
  }
  void TearDown() override {
    // The window goes first, while the globals it may still use have the test's values. Deleting a
    // null pointer does nothing, so tests that open no window are fine.
    delete w_.data();
    ClearErrorStack();
    PageSettings = savedPage_;
    BarChart = savedBar_;
    ChartScreenSizeHook = savedHook_;
    UserDataDir = savedUserData_;
    Language = savedLanguage_;
    ChartWindowHook = savedRunHook_;
    ResetChartRun();
    ClearMessageTable();
  }
  std::string Write(const std::string &name, const std::string &text) {
    std::string p = dir_.Path(name);
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // path is returned. Binary mode keeps the line ends as given.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // Records with one text column, a start from 10 to 29 and an end of 35, so the start stays below
  // the end for any n.
  std::string Records(int n) {
    std::string body;
    for (int i = 0; i < n; ++i) body += "Taxon " + std::to_string(i) + "\t" + std::to_string(10 + i % 20) + "\t35\n";
    return body;
  }
  // An open window on a data file, shown without its modal loop.
  TChart3b *Open(const std::string &body) {
    // The first line names the chart kind, the settings file and the raster file; the body follows
    // it.
    const std::string data = Write("t.dat", ";D:1,T.CFG,t.psc\n" + body);
    w_ = new TChart3b(nullptr, true);
    // The names must be set before the controls are filled and the window is shown. Running the
    // events afterwards gives the window the chance to load and draw, so callers find a finished
    // page.
    w_->DataFileName = data;
    w_->RasterFileName = raster_;
    ChartFiles.targetFile = dir_.Path("t.WMF");
    w_->ParamsToControls();
    w_->show();
    QApplication::processEvents();
    return w_;
  }
  ChartPageSettings savedPage_;
  BarChartSettings savedBar_;
  QSize (*savedHook_)() = nullptr;
  std::string savedUserData_;
  uint8_t savedLanguage_ = 1;
  ChartWindowFn savedRunHook_ = nullptr;
  VxTempDir dir_{"barwin"};
  std::string raster_;
  // A guarded pointer: it turns null when the window is deleted elsewhere, so TearDown cannot
  // delete it twice.
  QPointer<TChart3b> w_;
};

TEST_F(BarChartWindow, LoadsShowsAndPagesThrough) {
  // One of the 11 lines is the head row, so 25 records make pages of 10, 10 and 5.
  TChart3b *w = Open("#LinesPerPage\t11\n" + Records(25));  // 10 records a page
  ASSERT_TRUE(w->DataLoaded);
  EXPECT_TRUE(w->BtShow->isEnabled());
  EXPECT_EQ(w->Model.currentPage, 1);
  EXPECT_EQ(w->Model.chartPageCount, 3);
  ASSERT_NE(w->PaintBox1->page(), nullptr);
  EXPECT_EQ(GetText(w->Label23), "1 / 3 page(s)");
  // The keys go to a button on purpose: paging has to work while a child has the focus. Before the
  // first page and past the last one they change nothing.
  QTest::keyClick(w->BtFormat, Qt::Key_PageUp);
  EXPECT_EQ(w->Model.currentPage, 1);
  QTest::keyClick(w->BtFormat, Qt::Key_PageDown);
  QTest::keyClick(w->BtFormat, Qt::Key_PageDown);
  EXPECT_EQ(w->Model.currentPage, 3);
  QTest::keyClick(w->BtFormat, Qt::Key_PageDown);
  EXPECT_EQ(w->Model.currentPage, 3);
  // The edits show the range found in the data: the smallest start, 10, and the largest end, 35.
  EXPECT_EQ(GetText(w->ewv), "10");
  EXPECT_EQ(GetText(w->ewb), "35");
  EXPECT_FALSE(w->xt1->isEnabled());  // one text column
}

TEST_F(BarChartWindow, LinesPerPageHeadRowsAndRange) {
  TChart3b *w = Open(Records(5));
  Type(w->elpp, "512");
  EXPECT_EQ(BarChart.linesPerPage, 50);
  Type(w->ekz, "3");
  EXPECT_EQ(BarChart.headLines, 3);
  // With three head rows, 3 lines a page would leave no line for a record, so the old 50 comes
  // back. 4 leaves one and is taken. The head rows have to be set first for this limit to apply.
  Type(w->elpp, "3");
  EXPECT_EQ(GetText(w->elpp), "50");
  Type(w->elpp, "4");
  EXPECT_EQ(BarChart.linesPerPage, 4);
  Type(w->ekz, "4");  // at most lines per page - 1
  EXPECT_EQ(BarChart.headLines, 3);
  Type(w->ewv, "100");
  EXPECT_EQ(GetText(w->ewv), "10");  // 100 is not below 35
  // Raising the upper end to 50 works, but 100 is still not below it, so the lower end stays at
  // 10.
  Type(w->ewb, "50");
  Type(w->ewv, "100");
  EXPECT_DOUBLE_EQ(w->Model.valueMin, 10);
  EXPECT_DOUBLE_EQ(w->Model.valueMax, 50);
  // A line of thickness zero counts as none, so its check box loses its mark.
  Type(w->elth, "0");
  EXPECT_FALSE(w->xtl->isChecked());
}

TEST_F(BarChartWindow, JpgInThePageDialogRenamesTheTarget) {
  TChart3b *w = Open(Records(3));
  EXPECT_EQ(GetText(w->BtWrite), "&Write WMF file (^W)");
  ModalAnswer a("TFormat2", [](QWidget *d) {
    auto *f = static_cast<TFormat2 *>(d);
    EXPECT_FALSE(f->rbHTM->isEnabled());
    QTest::mouseClick(f->rbJPG, Qt::LeftButton);
    QTest::mouseClick(f->Button1, Qt::LeftButton);
  });
  w->BtFormatClick();
  EXPECT_TRUE(a.Done());
  // Choosing a format in the dialog changes the ending of the target and, with it, the caption of
  // the write button.
  EXPECT_EQ(UpperCopy(ExtPart(ChartFiles.targetFile)), "JPG");
  EXPECT_EQ(GetText(w->BtWrite), "&Write JPG file (^W)");
  Language = 0;
  // A new language reaches the caption only when the controls are filled again.
  w->ParamsToControls();
  EXPECT_EQ(GetText(w->BtWrite), "JPG &schreiben (^W)");
  Language = 2;
  w->ParamsToControls();
  EXPECT_EQ(GetText(w->BtWrite), "&Escribir JPG (^W)");
  // Pictures are written from the shown page.
  w->BtWriteClick();
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("t.JPG")));
}

TEST_F(BarChartWindow, ReadOnlyConfigurationStaysUntouched) {
  const std::string cfg = Write("RO.CFG", "[ID]\nUnit-ID=74\n");
  ASSERT_EQ(chmod(cfg.c_str(), 0444), 0);
  TChart3b *w = Open(Records(3));
  // Set after Open, so the window did not load this file but has it as its target when it closes.
  w->CfgFileName = cfg;
  w->Close();
  QApplication::processEvents();
  std::ifstream in(cfg);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "[ID]\nUnit-ID=74\n");
  chmod(cfg.c_str(), 0644);
}

TEST_F(BarChartWindow, ScreenshotShowsABarInItsColourAtItsPlace) {
  // One thick bar from 15 to 30. The colour number 255 has its low byte filled, which is red.
  TChart3b *w = Open("#ChartLineThickness\t40\nRed taxon\t15\t30\t255\n");
  QApplication::processEvents();
  const QImage img = w->PaintBox1->grab().toImage();
  wintest::SaveShot(w, "bar_chart_window");
  // The page need not fill the paint box, so its place inside the box is added to the scaled
  // point.
  const QRect r = w->PaintBox1->PageRect();
  const vxgdi::Page &p = *w->PaintBox1->page();
  const double sx = double(r.width()) / p.width, sy = double(r.height()) / p.height;
  const int32_t x = (w->Model.ValueToX(15) + w->Model.ValueToX(30)) / 2;
  // The record sits in the second line, below the head row. From that line's lower edge the frame
  // is taken off and then 20, half the bar's thickness of 40, which hits the middle of the bar.
  const int32_t y = w->Model.lineHeight * 2 + PageGeometry.offsetY - PageSettings.frameThickness - 20;
  const QColor c = img.pixelColor(r.x() + int(x * sx), r.y() + int(y * sy));
  EXPECT_GT(c.red(), 200);
  EXPECT_LT(c.green(), 60);
  EXPECT_LT(c.blue(), 60);
}

TEST_F(BarChartWindow, UnattendedRunWritesEveryPageAndCloses) {
  InstallBarChartWindow();
  BarChart.linesPerPage = 11;
  Write("t.dat", ";D:1,U.CFG,t.psc\n#LinesPerPage\t11\n" + Records(15));
  QElapsedTimer clock;
  clock.start();
  // Nothing answers the window here, so with the last argument true it has to close itself; if it
  // did not, this call would not return.
  EXPECT_EQ(RunChartFile(nullptr, dir_.Path("t.dat"), true), 0);
  // The run must not flash by: the window stays for at least 300 milliseconds.
  EXPECT_GE(clock.elapsed(), 300);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("t_1.WMF")));
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("t_2.WMF")));
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("U.CFG")));  // written at close
  // A data file that does not load closes the window without writing.
  Write("bad.dat", ";D:1,U.CFG,t.psc\nno separator here\n");
  // The run still reports 0. Both names are checked because a chart of one page is written without
  // a number and a longer one with it.
  EXPECT_EQ(RunChartFile(nullptr, dir_.Path("bad.dat"), true), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("bad.WMF")));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("bad_1.WMF")));
}

}  // namespace
