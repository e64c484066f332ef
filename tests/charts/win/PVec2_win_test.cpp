// The vector drawing window offscreen: pages by the keys, reload, writing every page, the
// log memo, the box switches, a configuration of another unit, and chart kind 33.
#include "charts/win/PVec2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "chartapp/ChartRun.h"
#include "charts/ChartIni.h"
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
#include "charts/win/chart_window_fixture.h"
#include "support/HSstr1_test_run.h"

using wintest::ModalAnswer;

namespace {


const char *kData =
    ";D: 33,VEC.CFG\nGOTO\t10,10\nFILL\t60,30,0.5,black,red\nGOTO\t10,60\nTEXT\tVector page one,14\n"
    "JUMP\t1\nPAGE\nGOTO\t20,20\nCIRCLE\t15,1,blue,yellow\nPAGE\t3\nGOTO\t5,5\nRECT\t40,40,1\n";

// The drawing lies in the temporary folder itself and configuration files in its "user" subfolder,
// so the tests write the latter as "user/NAME.CFG".
class VectorWindow : public ChartWindowTest<TVec> {
 protected:
  VectorWindow() : ChartWindowTest(cwVec, "vecwin") {}
  void SetUp() override {
    ChartWindowTest::SetUp();
    Keep(VectorSettings);
    data_ = Write("VEC.TXT", kData);
  }
  // A test that opens a second window deletes the first one through w_ beforehand, because w_ then
  // stands for the new window.
  TVec *Open(const std::string &cfg = "VEC.CFG") {
    Prepare(new TVec(nullptr, true), data_, cfg);
    return Show();
  }
  std::string data_;
};

TEST_F(VectorWindow, PagesKeysMemoAndWriting) {
  TVec *w = Open();
  w->Button1Click();
  ASSERT_NE(w->PaintBox1->page(), nullptr);
  EXPECT_EQ(w->Drawing.pageCount, 3);
  const QString memo = w->Memo1->toPlainText();
  // The number is padded to five places, and the line is quoted with its tab as it stands in the
  // file.
  EXPECT_TRUE(memo.contains("    6 : Unknown command : JUMP\t1")) << memo.toStdString();
  EXPECT_TRUE(memo.contains("Reading ..."));
  QTest::keyClick(w, Qt::Key_PageDown);
  EXPECT_EQ(w->Drawing.currentPage, 2);
  QTest::keyClick(w, Qt::Key_PageDown);
  // From page 1 the three presses go 2, 3, 3: the last one finds no further page and must leave
  // the number alone.
  QTest::keyClick(w, Qt::Key_PageDown);
  EXPECT_EQ(w->Drawing.currentPage, 3);
  QTest::keyClick(w, Qt::Key_PageUp);
  EXPECT_EQ(w->Drawing.currentPage, 2);
  // Ctrl+R reads the file again: now one page.
  Write("VEC.TXT", "GOTO\t10,10\nLINE\t50,50\n");
  // Page 2 was showing, but the new text has no "PAGE" line, so the current page has to come back
  // to 1 along with the count.
  QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(w->Drawing.pageCount, 1);
  EXPECT_EQ(w->Drawing.currentPage, 1);
  // Ctrl+W writes the page.
  QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
  // A drawing of one page is written under the plain name; three pages get numbered names, VEC_1
  // to VEC_3.
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("VEC.WMF")));
  // The box switches.
  w->cb1->click();
  EXPECT_TRUE(VectorSettings.outerLimits);
  w->cb2->click();
  EXPECT_TRUE(PageSettings.spaceBox);
  // The unknown command is reported in the memo alone and must not raise a message box.
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(VectorWindow, ScreenshotShowsTheDrawing) {
  TVec *w = Open();
  w->resize(1000, 800);
  w->Button1Click();
  QApplication::processEvents();
  const QImage img = w->grab().toImage();
  std::filesystem::create_directories(std::string(VX_BIN_DIR) + "/../screenshots");
  img.save(QString::fromStdString(std::string(VX_BIN_DIR) + "/../screenshots/vector_window.png"));
  // The paint box is grabbed by itself, so that red elsewhere in the window cannot add to the
  // count. The red comes from the fill on page 1.
  const QImage box = w->PaintBox1->grab().toImage();
  int red = 0;
  for (int y = 0; y < box.height(); ++y)
    for (int x = 0; x < box.width(); ++x) {
      const QColor c = box.pixelColor(x, y);
      red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
  EXPECT_GT(red, 50);
}

TEST_F(VectorWindow, ConfigurationOfAnotherUnitIsRefused) {
  Write("user/OTHER.CFG", "[ID]\r\nUnit-ID=70\r\n[Block 2]\r\nFormat=0\r\n");
  PageSettings.format = 2;
  // Made without Open, so that the test calls ReadCFGFile itself and sees its result. The format
  // is noted after construction and must survive the refused file, which carries Format=0 and unit
  // 70 where this window writes 86.
  w_ = new TVec(nullptr, true);
  const int32_t format = PageSettings.format;
  std::string name = "OTHER.CFG";
  EXPECT_FALSE(w_->ReadCFGFile(name));
  EXPECT_EQ(PageSettings.format, format);
  ASSERT_FALSE(dialogIds.empty());
  EXPECT_EQ(dialogIds[0], 70070401);
}

// EXPECT is used because ASSERT cannot stand in a function that returns a value. After a failed
// run the caller goes on with whatever output came back.
std::string RunTool(const std::vector<std::string> &args) {
  std::string out;
  EXPECT_EQ(RunProgram(args, out), 0) << args[0] << " (scripts/setup.sh test installs it)";
  return out;
}

TEST_F(VectorWindow, PagesTwoAndThreePrintedToPdf) {
  TVec *w = Open();
  w->Button1Click();
  ASSERT_EQ(w->Drawing.pageCount, 3);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir_.Path("vec.pdf")));
  printer.setPageSize(QPageSize(QPageSize::A4));
  // Without the PageRange setting the numbers in setFromTo would not mark a selection. Pages 2 to
  // 3 make two sheets, which pdfinfo must count.
  printer.setPrintRange(QPrinter::PageRange);
  printer.setFromTo(2, 3);
  ASSERT_EQ(w->PrintVectorPages(printer), 0);
  const std::string info = RunTool({"/usr/bin/pdfinfo", dir_.Path("vec.pdf")});
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find(" pts (A4)\n"), std::string::npos) << info;
  // Printing goes through pages 2 and 3 but must leave the page shown in the window where it was.
  EXPECT_EQ(w->Drawing.currentPage, 1);
  // Poppler's pictures: the yellow circle of page 2 on the first sheet, none on the second.
  RunTool({"/usr/bin/pdftoppm", "-r", "20", "-png", dir_.Path("vec.pdf"), dir_.Path("sheet")});
  auto yellow = [&](int sheet) {
    const QImage img(QString::fromStdString(dir_.Path("sheet-" + std::to_string(sheet) + ".png")));
    // An image that failed to load has width and height 0 and would count 0 yellow pixels, which
    // is just what the second sheet expects. This check keeps a missing picture from passing
    // there.
    EXPECT_FALSE(img.isNull()) << sheet;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        // White paper is also high in red and green; the low blue is what sets yellow apart.
        n += c.red() > 200 && c.green() > 200 && c.blue() < 80;
      }
    return n;
  };
  // At 20 dots per inch a millimetre is about 0.8 pixel, so 20 pixels are a patch of some 32
  // square millimetres.
  EXPECT_GT(yellow(1), 20);
  EXPECT_EQ(yellow(2), 0);
}

TEST_F(VectorWindow, JpgAndBmpPagesPassIdentify) {
  TVec *w = Open();
  for (int format : {2, 3}) {
    PageSettings.fileFormat = format;
    // One click writes the whole drawing, not just the page shown, hence three files for each
    // format.
    w->Button2Click();
    for (int i = 1; i <= 3; ++i) {
      const std::string name = dir_.Path("VEC_" + std::to_string(i) + (format == 2 ? ".JPG" : ".BMP"));
      ASSERT_TRUE(std::filesystem::exists(name)) << name;
      const std::string info = RunTool({"/usr/bin/identify", name});
      // The leading space keeps the file name's own extension from matching. " BMP" has no space
      // after it because identify may add a version, as in BMP3.
      EXPECT_NE(info.find(format == 2 ? " JPEG " : " BMP"), std::string::npos) << info;
    }
  }
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(VectorWindow, NothingIsDrawnUntilTheWindowShows) {
  // Prepare without Show leaves the window hidden, with its file names already set. Showing it
  // then has to read and draw by itself, with no click on Button1.
  Prepare(new TVec(nullptr, true), data_, "VEC.CFG");
  ASSERT_EQ(w_->CfgFileName, "VEC.CFG");
  w_->resize(1100, 850);  // placing the window draws nothing either
  QApplication::processEvents();
  EXPECT_EQ(w_->PaintBox1->page(), nullptr);
  EXPECT_FALSE(w_->Drawing.loaded);
  EXPECT_TRUE(w_->Memo1->toPlainText().isEmpty());
  w_->show();
  QApplication::processEvents();
  EXPECT_NE(w_->PaintBox1->page(), nullptr);
  EXPECT_TRUE(w_->Drawing.loaded);
  EXPECT_TRUE(w_->Memo1->toPlainText().contains("Drawing ..."));
}

// The placement rows keep the width under "FormHeight" and the height under "FormWidth".
TEST_F(VectorWindow, PlacementRowsHoldTheWidthUnderFormHeight) {
  TVec *w = Open();
  w->resize(1000, 800);
  QApplication::processEvents();
  // Width and height must differ here, or exchanged rows would go unnoticed. Both also lie above
  // the window's minimum of 800 by 700, which would otherwise override them.
  ASSERT_EQ(w->width(), 1000);
  ASSERT_EQ(w->height(), 800);
  w->Close();
  QApplication::processEvents();
  ChartIni ini;
  ASSERT_TRUE(ini.Load(dir_.Path("user/VEC.CFG")));
  EXPECT_EQ(ini.Get("PSystem", "FormHeight", ""), "1000");
  EXPECT_EQ(ini.Get("PSystem", "FormWidth", ""), "800");
  EXPECT_EQ(ini.Get("ID", "Unit-ID", ""), "86");
  delete w_.data();
  // Read back, the same rows give a window 1100 wide and 850 high.
  Write("user/SIZE.CFG",
        "[ID]\r\nUnit-ID=86\r\n[PSystem]\r\nFormHeight=1100\r\nFormWidth=850\r\nFormX=20\r\nFormY=30\r\n");
  // A second configuration name is used so that the sizes read cannot be those the first window
  // wrote at closing.
  TVec *again = Open("SIZE.CFG");
  EXPECT_EQ(again->width(), 1100);
  EXPECT_EQ(again->height(), 850);
}

TEST_F(VectorWindow, CaptionsComeFromTheMessageFile) {
  TVec *w = Open();
  EXPECT_EQ(GetText(w->cb1), "Lines inside the outer limits");
  EXPECT_EQ(GetText(w->cb2), "Outline the text boxes");
  EXPECT_EQ(GetText(w->Button1), "&Show");
  EXPECT_EQ(GetText(w->Button2), "&Write WMF file (^W)");
  EXPECT_EQ(GetText(w->Button3), "E&xit");
  EXPECT_EQ(GetText(w->Button4), "&Format");
  EXPECT_EQ(GetText(w->BtReload), "&Reload (^R)");
  EXPECT_EQ(GetText(w->BtPrint), "&Print (^P)");
  EXPECT_EQ(GetText(w->bsfile), "Edit");
  EXPECT_EQ(GetText(w->Label2), "Vector (V.2)");
  EXPECT_EQ(GetText(w->Label3), "Data file");
  EXPECT_EQ(GetText(w->Label4), "Output file");
  EXPECT_EQ(GetText(w->Label6), "Page 1 of 3 (Page Up/Down)");
  QTest::keyClick(w, Qt::Key_PageDown);
  EXPECT_EQ(GetText(w->Label6), "Page 2 of 3 (Page Up/Down)");
  // With no "PAGE" line the label changes to its wording for a single page, without numbers.
  Write("VEC.TXT", "GOTO\t10,10\n");
  w->BtReload->click();
  EXPECT_EQ(GetText(w->Label6), "One page");
  EXPECT_TRUE(w->isMinimized() || w->minimumSize() == QSize(800, 700));
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(VectorWindow, WriteButtonNamesTheFormatInTheLanguage) {
  struct Case {
    uint8_t language;
    char letter;
    int32_t format;
    const char *caption;
  } cases[] = {{0, 'D', 1, "WMF &schreiben (^W)"},
               {1, 'E', 0, "&Write EMF file (^W)"},
               {2, 'S', 2, "&Escribir JPG (^W)"}};
  for (const Case &c : cases) {
    Language = c.language;
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesMerge, c.letter), 0);
    // The old window goes before the next opens, so each one is built after its language's
    // messages are loaded. In the first round w_ is still null and the delete does nothing.
    delete w_.data();
    TVec *w = Open();
    PageSettings.fileFormat = c.format;
    // The format is set after opening, so the caption changes only once ParamsToControls carries
    // the setting over to the button.
    w->ParamsToControls();
    EXPECT_EQ(GetText(w->Button2), c.caption);
  }
  // The window of the last case, Spanish, is still open here. The accented letters are single
  // bytes (ED is í, E1 is á); a hex escape swallows following hex digits, so a letter from a to f
  // right after one would need a split string.
  EXPECT_EQ(GetText(w_->cb1), "L\xEDneas dentro de los l\xEDmites exteriores");
  EXPECT_EQ(GetText(w_->Label6), "P\xE1gina 1 de 3 (Re P\xE1g/Av P\xE1g)");
}

TEST_F(VectorWindow, ButtonsNeedASourceFile) {
  // Neither Prepare nor Show is called, so the source name is empty at first and ParamsToControls
  // alone decides the buttons' state.
  w_ = new TVec(nullptr, true);
  w_->ParamsToControls();
  for (QPushButton *b : {w_->Button1, w_->Button2, w_->BtPrint, w_->BtReload}) EXPECT_FALSE(b->isEnabled());
  w_->SourceFileName = data_;
  w_->ParamsToControls();
  for (QPushButton *b : {w_->Button1, w_->Button2, w_->BtPrint, w_->BtReload}) EXPECT_TRUE(b->isEnabled());
}

// The page dialog offers no HTML page; the format chosen there names the target and the
// write button.
TEST_F(VectorWindow, PageDialogSetsTheTargetsExtension) {
  TVec *w = Open();
  // Starts as true so that a dialog that never appears fails the test.
  bool htmlOffered = true;
  // The answer has to be in place before the click, because the click does not return until the
  // modal dialog is closed.
  ModalAnswer a("TFormat2", [&](QWidget *d) {
    auto *f = static_cast<TFormat2 *>(d);
    htmlOffered = f->rbHTM->isEnabled();
    f->rbJPG->click();
    f->Button1->click();
  });
  w->Button4->click();
  EXPECT_TRUE(a.Done());
  EXPECT_FALSE(htmlOffered);
  EXPECT_EQ(PageSettings.fileFormat, 2);
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("VEC.JPG"));
  EXPECT_EQ(GetText(w->etfile), dir_.Path("VEC.JPG"));
  EXPECT_EQ(GetText(w->Button2), "&Write JPG file (^W)");
}

TEST_F(VectorWindow, PrintButtonAndCtrlPAskForThePages) {
  TVec *w = Open();
  // The same object answers both ways of asking, so its count goes from 1 after the button to 2
  // after Ctrl+P. The range offered is that of the whole drawing, 1 to 3.
  CancelPrintDialog answer;
  w->BtPrint->click();
  EXPECT_EQ(answer.shown, 1);
  EXPECT_EQ(answer.pagesFrom, 1);
  EXPECT_EQ(answer.pagesTo, 3);
  QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(answer.shown, 2);
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(VectorWindow, EditOfAMissingSourceFileIsReported) {
  TVec *w = Open();
  const std::string missing = dir_.Path("GONE.TXT");
  w->esfile->setText(QString::fromStdString(missing));
  w->bsfile->click();
  ASSERT_EQ(dialogIds.size(), 1u);
  EXPECT_EQ(dialogIds[0], kVectorOpenPassedOn);
}

// The text box outlines switch draws the boxes' frames; the outer limits switch moves a
// thick outline inside its rectangle.
TEST_F(VectorWindow, BoxSwitchesChangeTheDrawing) {
  Write("VEC.TXT", "GOTO\t20,20\nTEXTBOX\tA few words,60,20\nGOTO\t20,60\nRECT\t40,20,2\n");
  TVec *w = Open();
  // The page is fetched anew at each use, since every switch draws it again and an earlier pointer
  // could be out of date.
  auto page = [&] { return w->PaintBox1->page(); };
  // The rectangles come in drawing order, so the one from "RECT", the last command, is at the
  // back.
  auto rectangles = [&] {
    std::vector<vxgdi::Rect> out;
    for (const vxgdi::Record &r : page()->records)
      if (const auto *rect = std::get_if<vxgdi::RecRectangle>(&r)) out.push_back(rect->r);
    return out;
  };
  const size_t plainRecords = page()->records.size();
  const auto plain = rectangles();
  w->cb2->click();
  EXPECT_GT(page()->records.size(), plainRecords);
  w->cb2->click();
  EXPECT_EQ(page()->records.size(), plainRecords);
  w->cb1->click();
  const auto inset = rectangles();
  // The switch may move outlines but not add or drop them, or the last entries of the two lists
  // would not be the same rectangle. The outlines of the text boxes were switched off again for
  // the same reason.
  ASSERT_EQ(inset.size(), plain.size());
  ASSERT_FALSE(plain.empty());
  // The 2 mm pen moves the last rectangle 1 mm (10 units) inside on every side.
  EXPECT_EQ(inset.back().left - plain.back().left, 10);
  EXPECT_EQ(inset.back().top - plain.back().top, 10);
  // The right edge moves the other way, so the terms are exchanged; with 10 units off each side
  // the rectangle is 20 units narrower.
  EXPECT_EQ(plain.back().right - inset.back().right, 10);
}

TEST_F(VectorWindow, KindThirtyThreeOpensTheWindow) {
  InstallVectorWindow();
  QWidget owner;
  bool opened = false;
  // RunChartFile returns only after the window closes, so the answer checks the file name and then
  // sends Escape. The kind comes from the ";D: 33" line of the data, and the window's slot must be
  // empty again afterwards.
  ModalAnswer a("TVec", [&](QWidget *d) {
    auto *w = static_cast<TVec *>(d);
    opened = w->SourceFileName == data_;
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_EQ(RunChartFile(&owner, data_, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(opened);
  EXPECT_EQ(OpenChartWindows[cwVec], nullptr);
}

}  // namespace
