// A scratch home with the demonstration base beside the program, the start screen and its
// launcher of bases, for the window tests of the launcher and of an opened base.
#pragma once
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "commands/HAMain2.h"
#include "commands/HAMain2_testutil.h"
#include "commands/HDSettings.h"
#include "commands/win/HAMain2.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "platform/qt/VxScreen.h"
#include "support/HSmes3.h"
#include "support/win/HWhooks.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/win/HAMorvanta4.h"
#include "tests/support/win/win_test_util.h"

namespace demowin {

namespace fs = std::filesystem;

// Where a window test saves its screenshot: build/<kind>/screenshots/<name>_<w>x<h>.png.
inline std::string ShotPath(const std::string &name) {
  const fs::path dir = fs::path(VX_BIN_DIR).parent_path() / "screenshots";
  fs::create_directories(dir);
  return (dir / (name + "_" + std::to_string(ScreenWidth()) + "x" + std::to_string(ScreenHeight()) + ".png")).string();
}

// A click on the launcher's Options button: inOptions runs while the options window shows,
// and its Cancel closes the window unless inOptions did. The launcher is back afterwards.
inline void WithOptions(QWidget *launcher, const std::function<void(QWidget *)> &inOptions) {
  QPointer<QWidget> shown;
  wintest::ModalAnswer options("TMRV6", [&](QWidget *w) {
    shown = w;
    inOptions(w);
    if (shown && shown->isVisible()) {
      EXPECT_TRUE(wintest::DriveWindow(w).Click("BtAbbr"));
    }
  });
  ASSERT_TRUE(wintest::DriveWindow::Click(launcher->findChild<QWidget *>(QStringLiteral("BtOpt"))));
  EXPECT_TRUE(options.Done());
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shown.isNull());
  EXPECT_TRUE(launcher->isVisible());
}

// The page of the tabs that holds the control, brought up by a click on its tab (a control on
// a hidden page takes no click).
inline void ShowPageOf(QTabWidget *pages, QWidget *control) {
  for (int i = 0; i < pages->count(); ++i)
    if (pages->widget(i)->isAncestorOf(control) && pages->currentIndex() != i) {
      ASSERT_TRUE(wintest::DriveWindow::Click(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center()));
      QApplication::processEvents();
    }
}

class DemoLauncherTest : public ::testing::Test {
 protected:
  // prefix names the scratch folder (kept short, so that screenshots show whole paths).
  void SetUpDemo(const std::string &prefix) {
    cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() / (prefix + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config" / "Vendrix");
    fs::create_directories(dir_ / "home" / "Documents");
    env_.Set("XDG_CONFIG_HOME", (dir_ / "config").string());
    env_.Set("HOME", (dir_ / "home").string());
    fs::create_directories(dir_ / "bases");
    fs::copy(fs::path(VX_SOURCE_DIR) / "data" / "MRVDEMO", dir_ / "bases" / "MRVDEMO", fs::copy_options::recursive);
    fs::create_directories(dir_ / "work");
    InstallWindowHooks();
    InstallLauncherWindow();
    Language = 1;
    savedDefinition_ = ReadTableDefinitionHook;
  }
  void TearDown() override {
    if (launcher_) {
      launcher_->setEnabled(true);
      launcher_->Close();
      Flush();
    }
    if (start_) {
      start_->Close();
      Flush();
    }
    CreateLauncherHook = nullptr;
    LauncherShownHook = nullptr;
    LoadMainScreenHook = nullptr;
    ShowMainScreenHook = nullptr;
    ReadTableDefinitionHook = savedDefinition_;
    RemoveWindowHooks();
    env_.Restore();
    ClearMessageTable();
    ClearOpenedBase();
    BaseAppId = BaseFolderName = "NONE";
    fs::current_path(cwd_);
    fs::remove_all(dir_);
  }
  static void Flush() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
  std::string DemoStart() const { return (dir_ / "bases" / "MRVDEMO" / "MRVDEMO.MRV").string(); }
  // The start screen, then its library button; with language 0, 1 or 2 its flag first (on
  // the start screen that is up, when the launcher was closed back to it).
  TVX2MRV2 *OpenLauncher(int language = -1) {
    if (language < 0 || !start_) {
      start_ = new TVX2Base(nullptr);
      start_->show();
      QApplication::processEvents();
      EXPECT_EQ(start_->StartError(), 0);
    }
    launcher_ = nullptr;
    if (language >= 0) {
      QWidget *flag = language == 0 ? start_->ImGer : language == 1 ? start_->ImEng : start_->ImSpa;
      QTest::mouseClick(flag, Qt::LeftButton);
      Flush();
      EXPECT_EQ(Language, language);
    }
    EXPECT_TRUE(start_->BT_MRV->isEnabled());
    WorkingDir = (dir_ / "work").string();
    // Tables of a base carry their definitions.
    ReadTableDefinitionHook = ReadTableDefinition;
    QTest::mouseClick(start_->BT_MRV, Qt::LeftButton);
    Flush();
    for (QWidget *t : QApplication::topLevelWidgets())
      if (auto *l = qobject_cast<TVX2MRV2 *>(t)) launcher_ = l;
    return launcher_;
  }

  QPointer<TVX2Base> start_;
  QPointer<TVX2MRV2> launcher_;
  fs::path cwd_, dir_;
  int32_t (*savedDefinition_)(WorkArea *, int, void *) = nullptr;
  starttest::ScopedEnv env_;
};

}  // namespace demowin
