// The factor analysis and the bar chart adjustment windows, opened through the dispatcher
// (kinds 60 and 5), offscreen: Start twice, the diagram in the point diagram window, the
// adjusted file in the bar chart window, and the accuracy edit.
#include "charts/win/PFactor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/PChart3b.h"
#include "charts/win/PChartv.h"
#include "charts/win/PCorr.h"
#include "charts/win/PEuclid.h"
#include "charts/win/PDia2.h"
#include "common/vx_file_text.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "common/vx_deadlines.h"

using wintest::DriveWindow;
using wintest::ModalAnswer;

namespace {

// Kept outside the fixture because the error hook is a plain function and cannot reach the
// fixture's members.
int dialogs = 0;
// Stands in for the error dialog, so an error is counted and the test does not wait for someone to
// close a dialog.
void CountDialog(void *, const std::string &, const std::string &, bool) { ++dialogs; }

// Runs the windows against process-wide state: error hook, user directory, message table and chart
// run. SetUp puts these into a known condition and TearDown undoes it, so the tests do not depend
// on their order.
class AnalysisWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old values are saved before the first ASSERT. TearDown runs even when SetUp fails there,
    // and it would otherwise restore empty values.
    savedDialog_ = ErrorDialogHook;
    savedUserData_ = UserDataDir;
    ErrorDialogHook = CountDialog;
    dialogs = 0;
    ASSERT_TRUE(dir_.Ok());
    std::filesystem::create_directories(dir_.Path("user"));
    UserDataDir = dir_.Path("user");
    ResetChartRun();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    // Reset first, then merge: the second file adds to the texts of the first. The letter E picks
    // English, while some captions checked below are German all the same.
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesMerge, 'E'), 0);
    // The factor window opens the point diagram window for its chart, so that one is installed as
    // well as the two that the dispatcher opens.
    InstallFactorWindow();
    InstallPointDiagramWindow();
    InstallBarAdjustWindow();
  }
  void TearDown() override {
    ErrorDialogHook = savedDialog_;
    UserDataDir = savedUserData_;
    ClearErrorStack();
    ResetChartRun();
    ClearMessageTable();
  }
  // Returns the full path, which the tests pass to the dispatcher and compare with what the
  // windows show.
  std::string Write(const std::string &name, const std::string &text) {
    VxWriteFile(dir_.Path(name), text);
    return dir_.Path(name);
  }
  VxTempDir dir_{"anawin"};
  decltype(ErrorDialogHook) savedDialog_;
  std::string savedUserData_;
};

TEST_F(AnalysisWindows, FactorRunsTwiceAndOpensTheDiagram) {
  std::string text = ";C: Factors\r\n;D: 60,FA.CFG\r\n#1;Laenge\r\n#2;Breite\r\n#3;Hoehe\r\n#4;Gewicht\r\n";
  // Eight cases of four variables. The 99 in the last case counts as missing, so the fourth
  // variable has 7 values.
  const double v[8][4] = {{1, 2, 3, 4}, {2, 3, 3, 5}, {3, 5, 4, 6}, {4, 4, 6, 8},
                          {5, 7, 5, 9}, {6, 6, 8, 9}, {7, 9, 7, 12}, {8, 8, 9, 99}};
  // Each value becomes a line of case, variable and value, both numbered from 1: r 0 and c 1 give
  // case 1, variable 2, value 2.
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 4; ++c) text += IntStr(r + 1) + ";" + IntStr(c + 1) + ";" + RealStr(v[r][c], 0, 1) + "\r\n";
  const std::string data = Write("FA.MVQ", text);
  QWidget owner;
  std::string first, second, headOfDiagram;
  bool diagramShown = false, backAfter = false;
  ModalAnswer a("TFactor", [&](QWidget *d) {
    auto *w = static_cast<TFactor *>(d);
    EXPECT_EQ(GetText(w->esfile), data);
    EXPECT_TRUE(w->Button1->isEnabled());
    EXPECT_FALSE(w->BtDiagr->isEnabled());
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    // Cell takes page, column and row; row 0 holds the headings, so these are values of the first
    // three variables.
    first = w->Cell(8, 6, 1) + "|" + w->Cell(8, 7, 2) + "|" + w->Cell(8, 8, 3);
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    // The same cells after a second Start. Values added to those of the first run, and not
    // replacing them, would change the result.
    second = w->Cell(8, 6, 1) + "|" + w->Cell(8, 7, 2) + "|" + w->Cell(8, 8, 3);
    EXPECT_EQ(w->MPage->tabText(w->MPage->currentIndex()), "2.Faktor");
    EXPECT_EQ(w->Cell(8, 6, 0), "1.Faktor");
    EXPECT_EQ(w->Cell(8, 8, 0), "Kommun.");
    EXPECT_EQ(w->Cell(1, 10, 0), "Anzahl");
    EXPECT_EQ(w->Cell(1, 10, 4), "7");  // the 99 is missing
    EXPECT_EQ(w->Cell(3, 0, 1), "Laenge");
    wintest::SaveShot(w, "factor_analysis_2_faktor");
    ASSERT_TRUE(w->BtDiagr->isEnabled());
    // Has to exist before the click below, because the click runs the diagram's modal loop and
    // returns after the diagram has closed.
    ModalAnswer b("Tpdiagr2", [&](QWidget *p) {
      auto *pd = static_cast<Tpdiagr2 *>(p);
      diagramShown = pd->SourceFileName == dir_.Path("FA_D.MVQ");
      EXPECT_FALSE(w->isVisible());
      QTest::keyClick(pd, Qt::Key_Escape);
    });
    QTest::mouseClick(w->BtDiagr, Qt::LeftButton);
    EXPECT_TRUE(b.Done());
    backAfter = w->isVisible() && w->isEnabled();
    // The first 200 characters are enough, since the kind and label lines checked below stand at
    // the head of the file.
    headOfDiagram = VxReadFile(dir_.Path("FA_D.MVQ")).substr(0, 200);
    QTest::mouseClick(w->Button4, Qt::LeftButton);
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  // Shows that the handler ran. Without it both strings would be empty and the comparison that
  // follows would still hold.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  EXPECT_TRUE(diagramShown);
  EXPECT_TRUE(backAfter);
  // The diagram file names kind 6 and a configuration of its own, MVQFAC.CFG, not the FA.CFG of
  // the analysis.
  EXPECT_NE(headOfDiagram.find(";D: 6,MVQFAC.CFG,,0,0,0\r\nLABEL X;f1"), std::string::npos) << headOfDiagram;
  EXPECT_EQ(OpenChartWindows[cwFactor], nullptr);
  EXPECT_EQ(dialogs, 0);
}

// A source picked under a name with an umlaut is taken (the window reads it in the files'
// encoding).
TEST_F(AnalysisWindows, FactorTakesAPickedSourceWithAnUmlaut) {
  const std::string data = Write("FA.MVQ", ";D: 60\r\n#1;a\r\n#2;b\r\n1;1;1\r\n1;2;2\r\n");
  // The file name is given in UTF-8, where the umlaut takes the two bytes C3 A4.
  const std::string other = Write("Fundst\xC3\xA4tte.MVQ", ";D: 60\r\n#1;a\r\n#2;b\r\n1;1;1\r\n1;2;2\r\n");
  QWidget owner;
  std::string shown;
  ModalAnswer a("TFactor", [&](QWidget *d) {
    auto *w = static_cast<TFactor *>(d);
    // Prepared before the click, which opens the file dialog and waits in it.
    ModalAnswer pick("ChartOpenFile", [&](QWidget *f) { wintest::AnswerFileDialog(f, other); });
    QTest::mouseClick(w->bsfile, Qt::LeftButton);
    EXPECT_TRUE(pick.Done());
    shown = GetText(w->esfile);
    QTest::mouseClick(w->Button4, Qt::LeftButton);
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  // The window holds the name in a one-byte encoding, so the umlaut is the single byte E4. A plain
  // comparison with the variable other would fail.
  EXPECT_EQ(shown, dir_.Path("Fundst\xE4tte.MVQ"));
}

// On the 1600 x 1200 test screen the 900 x 640 window stands in the middle.
TEST_F(AnalysisWindows, FactorWindowIsCentredOnTheScreen) {
  TFactor w(nullptr);
  EXPECT_EQ(w.size(), QSize(900, 640));
  // (1600 - 900) / 2 is 350 and (1200 - 640) / 2 is 280.
  EXPECT_EQ(w.pos(), QPoint(350, 280));
}

TEST_F(AnalysisWindows, FactorErrorIsShownOnce) {
  const std::string data = Write("BAD.MVQ", ";D: 60\r\n1;17;3\r\n");
  QWidget owner;
  ModalAnswer a("TFactor", [&](QWidget *d) {
    auto *w = static_cast<TFactor *>(d);
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    EXPECT_FALSE(w->BtDiagr->isEnabled());
    QTest::mouseClick(w->Button4, Qt::LeftButton);
  });
  // The dispatcher still returns 0: the data error belongs to the window, which reports it, and
  // not to the opening of the window.
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_EQ(dialogs, 1);
}

// A bad line after good ones: Start shows the error and the values read, the window stays.
TEST_F(AnalysisWindows, FactorBadLineAfterGoodOnesKeepsTheValuesRead) {
  // The comma and letter in the last line make it the bad one; the three lines before it are good.
  const std::string data = Write("BADEND.MVQ", ";D: 60\r\n1;1;1\r\n1;2;2\r\n2;1;3\r\n2;2;3,4x\r\n");
  QWidget owner;
  ModalAnswer a("TFactor", [&](QWidget *d) {
    DriveWindow w(d);
    ASSERT_TRUE(w.Click("Button1"));
    auto *f = static_cast<TFactor *>(d);
    EXPECT_FALSE(f->BtDiagr->isEnabled());
    // A heading row and two cases make at least three rows. Without this check and the next, a
    // missing cell would be used as a null pointer.
    ASSERT_GE(f->Grid[1]->rowCount(), 3);
    ASSERT_NE(f->Grid[1]->item(2, 1), nullptr);
    EXPECT_EQ(f->Grid[1]->item(2, 1)->text().toStdString(), "3.0");
    EXPECT_TRUE(w.Click("Button4"));
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(dialogs, 1);
}

TEST_F(AnalysisWindows, AdjustmentWritesAndOpensTheBarChart) {
  // Five raster entries, 5 apart from -130 to -150. The ranges in the data file are positive and
  // do not all fall on these values.
  const std::string raster = Write("R.PSC", "; raster\r\na\t-130\r\nb\t-135\r\nc\t-140\r\nd\t-145\r\ne\t-150\r\n");
  const std::string data = Write("BA.MVQ", ";C: BA.MVQ : Ranges\r\n;D: 5,BA.CFG,R.PSC\r\nA\tx\t145\t131\r\n"
                                           "A\tx\t142\t132\r\nB\ty\t149\t136\r\n");
  QWidget owner;
  bool barShown = false;
  ModalAnswer a("TChartv", [&](QWidget *d) {
    auto *w = static_cast<TChartv *>(d);
    EXPECT_TRUE(w->cbx->isChecked());
    // The result goes to a name of its own, derived from BA.MVQ, so the source is not overwritten.
    EXPECT_EQ(GetText(w->etfile), dir_.Path("BA-Ad.MVQ"));
    // 0.005 is refused and the accuracy in force is shown as it is.
    w->eRaster->setText("0.005");
    // setText does not send this signal, so the test sends it to make the window check the entry.
    emit w->eRaster->editingFinished();
    EXPECT_EQ(GetText(w->eRaster), "0.02");
    // The edit could show the old figure while the refused one was stored, so the value in force
    // is checked too.
    EXPECT_EQ(w->Accuracy, 0.02);
    ModalAnswer b("TChart3b", [&](QWidget *p) {
      auto *bar = static_cast<TChart3b *>(p);
      // The bar chart has to get the adjusted file, not the source, together with the raster file
      // named in the source's ;D line.
      barShown = bar->DataFileName == dir_.Path("BA-Ad.MVQ") && bar->RasterFileName == raster;
      wintest::SaveShot(bar, "bar_chart_adjusted");
      QTest::keyClick(bar, Qt::Key_Escape);
    });
    QTest::mouseClick(w->Button2, Qt::LeftButton);
    EXPECT_TRUE(b.Done());
    QTest::mouseClick(w->Button3, Qt::LeftButton);
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(barShown);
  const std::string out = VxReadFile(dir_.Path("BA-Ad.MVQ"));
  // The two lines for A and x end up as one range whose limits are raster entries c and b, -140
  // and -135.
  EXPECT_NE(out.find("A\tx\t-140.00\t-135.00\t-1\t2"), std::string::npos) << out;
  EXPECT_NE(out.find(";C: BA-Ad.MVQ : Ranges / angepaszt"), std::string::npos) << out;
  EXPECT_EQ(OpenChartWindows[cwChartv], nullptr);
  EXPECT_EQ(dialogs, 0);
}

// As a person runs them: the factor window after Start, Diagramm and the diagram's Quit, and
// the adjustment window after Write and the bar chart's Exit, are back in their runs.
TEST_F(AnalysisWindows, FactorAndAdjustmentWindowsComeBack) {
  std::string factors = ";C: Factors\r\n;D: 60,FB.CFG\r\n#1;Laenge\r\n#2;Breite\r\n#3;Hoehe\r\n";
  const double v[6][3] = {{1, 2, 3}, {2, 3, 3}, {3, 5, 4}, {4, 4, 6}, {5, 7, 5}, {6, 6, 8}};
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 3; ++c) factors += IntStr(r + 1) + ";" + IntStr(c + 1) + ";" + RealStr(v[r][c], 0, 1) + "\r\n";
  // The ;D line names R.PSC without a directory; it lies beside the data files.
  Write("R.PSC", "; raster\r\na\t-130\r\nb\t-135\r\nc\t-140\r\nd\t-145\r\ne\t-150\r\n");
  // Run is the button to press before the inner window can be opened, or null where none is
  // needed. The text of the first row points into factors, so that string must not change once the
  // table is built.
  struct Case {
    const char *window, *file, *text, *run, *inner, *innerQuit, *quit;
  } cases[] = {
      {"TFactor", "FB.MVQ", factors.c_str(), "Button1", "Tpdiagr2", "Button3", "Button4"},
      {"TChartv", "BB.MVQ", ";D: 5,BB.CFG,R.PSC\r\nA\tx\t145\t131\r\nB\ty\t149\t136\r\n", nullptr, "TChart3b",
       "BtExit", "Button3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.window);
    const std::string data = Write(c.file, c.text);
    QWidget owner;
    bool back = false;
    ModalAnswer a(c.window, [&](QWidget *d) {
      DriveWindow drive(d);
      if (c.run) ASSERT_TRUE(drive.Click(c.run));
      ModalAnswer inner(c.inner, [&](QWidget *p) { DriveWindow(p).Click(c.innerQuit); });
      // Returns after the inner window has been closed, so the checks that follow see the outer
      // window as the user finds it.
      ASSERT_TRUE(drive.Click(c.run ? "BtDiagr" : "Button2"));
      EXPECT_TRUE(inner.Done());
      // Visible and enabled is not enough: the window must also still be in its own modal loop,
      // waiting for the user's next click.
      back = d->isVisible() && d->isEnabled() && static_cast<TForm *>(d)->InModalLoop();
      drive.Click(c.quit);
    });
    EXPECT_EQ(RunChartFile(&owner, data, false), 0);
    EXPECT_TRUE(a.Done());
    EXPECT_TRUE(back);
  }
  EXPECT_EQ(OpenChartWindows[cwFactor], nullptr);
  EXPECT_EQ(OpenChartWindows[cwChartv], nullptr);
  EXPECT_EQ(dialogs, 0);
}

TEST_F(AnalysisWindows, AdjustmentWithoutRasterFileOpensNothing) {
  const std::string data = Write("NR.MVQ", ";D: 5,BA.CFG\r\nA\tx\t145\t131\r\n");
  QWidget owner;
  // The ;D line has no third field for the raster file. The dispatcher returns its code before a
  // window opens, so no ModalAnswer is set up to close one.
  EXPECT_EQ(RunChartFile(&owner, data, false), kChartRunNoRasterFile);
}

}  // namespace

namespace {

// Enter in one of the analysis windows presses its own default (Start, Cluster, Write), never
// a "..." button that comes first in the Tab order and never nothing. The handlers are taken
// off: the press is what is checked, without the analyses' own files.
TEST_F(AnalysisWindows, EnterPressesTheWindowsOwnDefault) {
  // Make is a function and not a ready window, so a window comes into being when its row is
  // reached and is gone before the next.
  struct Row {
    const char *window;
    std::function<TForm *()> make;
    const char *edit;        // where the person types before Enter
    const char *defaultButton;
  };
  const Row rows[] = {
      {"TCorrelation", [] { return static_cast<TForm *>(new TCorrelation(nullptr)); }, "etfile", "Button1"},
      {"TEuclid", [] { return static_cast<TForm *>(new TEuclid(nullptr)); }, "etfile", "Button1"},
      {"TFactor", [] { return static_cast<TForm *>(new TFactor(nullptr)); }, "etfile", "Button1"},
      {"TChartv", [] { return static_cast<TForm *>(new TChartv(nullptr)); }, "eRaster", "Button2"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.window);
    std::unique_ptr<TForm> w(r.make());
    std::vector<std::pair<QPushButton *, std::unique_ptr<QSignalSpy>>> spies;
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
      // Drops every connection of the clicked signal. It must come before the spy is made, since
      // the spy is itself a connection and would be cut off as well, leaving its count at 0.
      QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
      b->setEnabled(true);  // Start stands ready whatever the data
      spies.emplace_back(b, std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
    }
    w->show();
    // Clicks and keys need a window that is really on the screen, so a window that does not appear
    // in time ends the test here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), vxtest::kWindowMs));
    DriveWindow d(w.get());
    auto *edit = d.Find<QLineEdit>(QString::fromLatin1(r.edit));
    ASSERT_NE(edit, nullptr);
    // Puts the focus in the edit as a person would, so that Enter starts from there and not from a
    // button.
    ASSERT_TRUE(d.Click(edit));
    ASSERT_TRUE(d.Key(Qt::Key_Return));
    // The default button must have been pressed exactly once and the others not at all, which
    // catches a wrong button, a double press and no press.
    for (auto &[b, spy] : spies)
      EXPECT_EQ(spy->count(), b->objectName() == QString::fromLatin1(r.defaultButton) ? 1 : 0)
          << b->objectName().toStdString();
    w->hide();
  }
}

}  // namespace
