// The vector drawing window offscreen: pages by the keys, reload, writing every page, the
// log memo, the box switches, a configuration of another unit, and chart kind 33.
#include "charts/win/PVec2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/HGrafikWin.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/win_test_util.h"
#include "support/HSstr1_test_run.h"

using wintest::ModalAnswer;

namespace {

QSize BigScreen() { return QSize(1600, 1200); }
std::vector<int32_t> dialogIds;
void CountDialog(void *, const std::string &, const std::string &, bool) { dialogIds.push_back(ErrorSlot(1).id); }
int AnswerOk(const std::string &, const std::string &, int, intptr_t) { return kIdOk; }

const char *kData =
    ";D: 33,VEC.CFG\nGOTO\t10,10\nFILL\t60,30,0.5,black,red\nGOTO\t10,60\nTEXT\tVector page one,14\n"
    "JUMP\t1\nPAGE\nGOTO\t20,20\nCIRCLE\t15,1,blue,yellow\nPAGE\t3\nGOTO\t5,5\nRECT\t40,40,1\n";

class VectorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedHook_ = ChartScreenSizeHook;
    savedUserData_ = UserDataDir;
    savedDialog_ = ErrorDialogHook;
    savedBox_ = MsgBoxHook;
    savedFactory_ = GetChartWindowFactory(cwVec);
    ChartScreenSizeHook = BigScreen;
    ErrorDialogHook = CountDialog;
    MsgBoxHook = AnswerOk;
    dialogIds.clear();
    ResetAllPageSettings();
    ResetChartRun();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    std::filesystem::create_directories(dir_.Path("user"));
    UserDataDir = dir_.Path("user");
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesMerge, 'E'), 0);
    data_ = Write("VEC.TXT", kData);
  }
  void TearDown() override {
    delete w_.data();
    ClearErrorStack();
    PageSettings = savedPage_;
    ChartScreenSizeHook = savedHook_;
    UserDataDir = savedUserData_;
    ErrorDialogHook = savedDialog_;
    MsgBoxHook = savedBox_;
    SetChartWindowFactory(cwVec, savedFactory_);
    ResetChartRun();
    ClearMessageTable();
  }
  std::string Write(const std::string &name, const std::string &text) {
    std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  TVec *Open(const std::string &cfg = "VEC.CFG") {
    w_ = new TVec(nullptr, true);
    w_->SourceFileName = data_;
    ChartFiles.targetFile = NameWithoutExt(data_) + ".WMF";
    std::string name = cfg;
    if (w_->ReadCFGFile(name)) {
      w_->CfgFileName = name;
      w_->ParamsToControls();
    }
    w_->show();
    QApplication::processEvents();
    return w_;
  }
  ChartPageSettings savedPage_;
  QSize (*savedHook_)() = nullptr;
  std::string savedUserData_;
  ErrorDialogFn savedDialog_ = nullptr;
  MsgBoxHookFn savedBox_ = nullptr;
  ChartWindowFactory savedFactory_ = nullptr;
  VxTempDir dir_{"vecwin"};
  std::string data_;
  QPointer<TVec> w_;
};

TEST_F(VectorWindow, PagesKeysMemoAndWriting) {
  TVec *w = Open();
  w->Button1Click();
  ASSERT_NE(w->PaintBox1->page(), nullptr);
  EXPECT_EQ(w->Drawing.pageCount, 3);
  const QString memo = w->Memo1->toPlainText();
  EXPECT_TRUE(memo.contains("    6 : Unknown command : JUMP\t1")) << memo.toStdString();
  EXPECT_TRUE(memo.contains("Reading ..."));
  QTest::keyClick(w, Qt::Key_PageDown);
  EXPECT_EQ(w->Drawing.currentPage, 2);
  QTest::keyClick(w, Qt::Key_PageDown);
  QTest::keyClick(w, Qt::Key_PageDown);
  EXPECT_EQ(w->Drawing.currentPage, 3);
  QTest::keyClick(w, Qt::Key_PageUp);
  EXPECT_EQ(w->Drawing.currentPage, 2);
  // Ctrl+R reads the file again: now one page.
  Write("VEC.TXT", "GOTO\t10,10\nLINE\t50,50\n");
  QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(w->Drawing.pageCount, 1);
  EXPECT_EQ(w->Drawing.currentPage, 1);
  // Ctrl+W writes the page.
  QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("VEC.WMF")));
  // The box switches.
  w->cb1->click();
  EXPECT_TRUE(VectorSettings.outerLimits);
  w->cb2->click();
  EXPECT_TRUE(PageSettings.spaceBox);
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
  w_ = new TVec(nullptr, true);
  const int32_t format = PageSettings.format;
  std::string name = "OTHER.CFG";
  EXPECT_FALSE(w_->ReadCFGFile(name));
  EXPECT_EQ(PageSettings.format, format);
  ASSERT_FALSE(dialogIds.empty());
  EXPECT_EQ(dialogIds[0], 70070401);
}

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
  printer.setPrintRange(QPrinter::PageRange);
  printer.setFromTo(2, 3);
  ASSERT_EQ(w->PrintVectorPages(printer), 0);
  const std::string info = RunTool({"/usr/bin/pdfinfo", dir_.Path("vec.pdf")});
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find(" pts (A4)\n"), std::string::npos) << info;
  EXPECT_EQ(w->Drawing.currentPage, 1);
}

TEST_F(VectorWindow, JpgAndBmpPagesPassIdentify) {
  TVec *w = Open();
  for (int format : {2, 3}) {
    PageSettings.fileFormat = format;
    w->Button2Click();
    for (int i = 1; i <= 3; ++i) {
      const std::string name = dir_.Path("VEC_" + std::to_string(i) + (format == 2 ? ".JPG" : ".BMP"));
      ASSERT_TRUE(std::filesystem::exists(name)) << name;
      const std::string info = RunTool({"/usr/bin/identify", name});
      EXPECT_NE(info.find(format == 2 ? " JPEG " : " BMP"), std::string::npos) << info;
    }
  }
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(VectorWindow, KindThirtyThreeOpensTheWindow) {
  InstallVectorWindow();
  QWidget owner;
  bool opened = false;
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
