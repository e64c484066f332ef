// Every chart and analysis window in German, English and Spanish, each page of its tabs: no
// two controls share an Alt letter (the second would only take the focus, or press neither).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chartapp/ChartRun.h"
#include "chartapp/MGraphMain.h"
#include "chartapp/win/MGMain.h"
#include "chartapp/win/PSvg.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/HGrafikWin.h"
#include "charts/win/MvqTable3.h"
#include "charts/win/PBar3.h"
#include "charts/win/PChart3b.h"
#include "charts/win/PChartv.h"
#include "charts/win/PCorr.h"
#include "charts/win/PCurve4.h"
#include "charts/win/PDbs.h"
#include "charts/win/PDendro2.h"
#include "charts/win/PDia2.h"
#include "charts/win/PEuclid.h"
#include "charts/win/PFactor.h"
#include "charts/win/PFig.h"
#include "charts/win/PGeo.h"
#include "charts/win/PPoly2.h"
#include "charts/win/PVec2.h"
#include "common/vx_file_text.h"
#include "common/vx_tmpdir.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/hserr2.h"
#include "tests/chartapp/mgraph_saved_state.h"
#include "tests/support/win/win_alt_letters.h"
#include "tests/support/win/win_test_util.h"

namespace {

// Takes the place of the error dialog during the test: a real message box would wait for a person
// and hold up the run.
void NoBox(void *, const std::string &, const std::string &, bool) {}
QSize BigScreen() { return QSize(1600, 1200); }

// Each letter once among what the window shows, on every page of each of its tabs.
void ExpectOneControlEachLetter(QWidget *w, const std::string &what) {
  // Pending events are worked off first, so that a page just clicked is on show before its letters
  // are gathered. A letter with two names in its list fails, and the message names both controls.
  const auto check = [&](const std::string &page) {
    QApplication::processEvents();
    for (const auto &[k, who] : wintest::AltLetters(w))
      EXPECT_EQ(who.size(), 1) << what << page << ": Alt+" << QString(k).toStdString() << ": "
                               << who.join(", ").toStdString();
  };
  // A window without tabs gets its one check here; with tabs, this covers the pages it opens with.
  check("");
  for (QTabWidget *tabs : w->findChildren<QTabWidget *>()) {
    if (!tabs->isVisible()) continue;
    for (int i = 0; i < tabs->count(); ++i) {
      // A page that is disabled or hidden cannot be reached by a click: the page before it would
      // stay up and be checked twice.
      if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
      QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
      check(", page " + std::to_string(i));
    }
  }
}

TEST(ChartWindowAltLetters, NoTwoControlsOfAWindowShareALetter) {
  VxTempDir dir("altletters");
  ASSERT_TRUE(dir.Ok());
  // The hooks and the user data folder are globals shared with other tests, so their values are
  // kept here and put back at the end.
  const auto savedDialog = ErrorDialogHook;
  const auto savedScreen = ChartScreenSizeHook;
  const std::string savedUserData = UserDataDir;
  ErrorDialogHook = NoBox;
  ChartScreenSizeHook = BigScreen;
  UserDataDir = dir.Path("");
  ASSERT_TRUE(CreateErrorStack());
  InstallBarChartWindow();
  InstallPolygonWindow();
  InstallLineDiagramWindow();
  InstallCorrelationWindow();
  InstallBarAdjustWindow();
  InstallPointDiagramWindow();
  InstallGeoSectionWindow();
  InstallPercentBarWindow();
  InstallStructureWindow();
  InstallDendrogramWindow();
  InstallFigureWindow();
  InstallTableWindow();
  InstallVectorWindow();
  InstallFactorWindow();
  InstallEuclidWindow();
  InstallSvgWindow();
  // The first line of the data file names BARS.CFG and BARS.PSC. Just the second is written here,
  // and RunChartFile must still return 0.
  const std::string bars = dir.Path("BARS.DAT");
  VxWriteFile(bars, ";D:1,BARS.CFG,BARS.PSC\nRed taxon\t15\t30\t255\n");
  VxWriteFile(dir.Path("BARS.PSC"), "Bed A,10\n");
  for (char language : {'D', 'E', 'S'}) {
    // The order matters: the first file is loaded with kMessagesReset, the second is merged into
    // what is then there.
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, language), 0);
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesMerge, language), 0);
    const std::string lang(1, language);
    int seen = 0;
    for (int c = 0; c < kChartWindowClassCount; ++c) {
      const auto cls = static_cast<ChartWindowClass>(c);
      const std::string name = ChartWindowClassName(cls);
      const ChartWindowFactory make = GetChartWindowFactory(cls);
      if (!make || cls == cwChartv) continue;  // the adjustment frees itself as it closes: opened by its own tests
      // Starts each window from the same settings, so that nothing set by the window before it
      // decides which controls are shown.
      ResetAllPageSettings();
      ResetChartRun();
      QWidget owner;
      // Must be set up before ShowModal, which does not return until the window is closed; the
      // closing is done in here.
      wintest::ModalAnswer answer(name.c_str(), [&](QWidget *w) {
        ExpectOneControlEachLetter(w, name + " (" + lang + ")");
        w->close();
      });
      ChartWindow *w = make(&owner);
      ASSERT_NE(w, nullptr) << name;
      w->ShowModal();
      EXPECT_TRUE(answer.Done()) << name;
      seen += answer.Done();
      // A window that frees itself is already gone after closing, so deleting it here would free
      // it twice.
      if (!w->FreesItself()) delete w;
    }
    // Classes without a factory are skipped silently above; this lower bound keeps the loop from
    // passing with hardly any window opened.
    EXPECT_GE(seen, 14);
    // The bar chart opens through the dispatcher's hook.
    ResetChartRun();
    wintest::ModalAnswer answer("TChart3b", [&](QWidget *w) {
      ExpectOneControlEachLetter(w, "TChart3b (" + lang + ")");
      w->close();
    });
    EXPECT_EQ(RunChartFile(nullptr, bars, false), 0);
    EXPECT_TRUE(answer.Done());
  }
  // MGraph2's main window, each language chosen in its box as a person chooses it.
  {
    const std::string home = dir.Path("home");
    std::filesystem::create_directories(home);
    SavedMGraphState saved;
    ErrorDialogHook = NoBox;
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);  // no settings of another run
    MGraphStartEnv env;
    env.programFolder = std::string(VX_BIN_DIR) + "/";
    env.screenWidth = 1600;
    env.screenHeight = 1200;
    auto w = std::make_unique<Tpmainmenu>(nullptr, std::vector<std::string>{"mgraph2"}, &env);
    ASSERT_EQ(w->StartError(), 0);
    w->show();
    QApplication::processEvents();
    const char *names[] = {"D", "E", "S"};
    // The box index is also the index into names: 0 is D, 1 is E, 2 is S. The ASSERT makes sure
    // the choice has reached Language, since otherwise the former language's letters would be
    // checked again under the new name.
    for (int language : {0, 2, 1}) {
      w->cbLang->setCurrentIndex(language);
      ASSERT_EQ(Language, language);
      ExpectOneControlEachLetter(w.get(), std::string("Tpmainmenu (") + names[language] + ")");
    }
  }
  SetChartWindowFactory(cwSvg, nullptr);
  ClearErrorStack();
  ResetChartRun();
  ClearMessageTable();
  ErrorDialogHook = savedDialog;
  ChartScreenSizeHook = savedScreen;
  UserDataDir = savedUserData;
}

}  // namespace
