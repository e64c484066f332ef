// The options window's tools as a person uses them from the launcher: the launcher stays
// hidden while the options run, whatever tool ran meanwhile.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "forms/HDForm6edit.h"
#include "forms/win/HDForm6edit.h"
#include "platform/qt/VxText.h"
#include "support/HSstr1.h"
#include "support/win/HWFileSelect3.h"
#include "taxonomy/win/HPOptions3.h"
#include "tests/support/win/win_test_util.h"
#include "tests/taxonomy/win/demo_launcher_testutil.h"

namespace {

namespace fs = std::filesystem;
using wintest::DriveWindow;
using wintest::ModalAnswer;

// A click on the tab of the options window's page.
bool ClickTab(QWidget *options, int page) {
  QTabBar *bar = options->findChild<QTabWidget *>()->tabBar();
  return DriveWindow::Click(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
}

class OptionsDriveTest : public demowin::DemoLauncherTest {
 protected:
  void SetUp() override {
    SetUpDemo("vxd");
    keptEditor_ = LayoutEditorWindowHook;
    InstallOptionsWindow();
    InstallLayoutEditorHooks();
    ASSERT_NE(OpenLauncher(), nullptr);
    for (const char *f : {"SPECIES.DBF", "SPECIES.DBT", "SPECIES.FRM"})
      fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "demo" / f, dir_ / "work" / f);
  }
  void TearDown() override {
    OpenOptionsWindowHook = nullptr;
    LayoutEditorWindowHook = keptEditor_;
    DemoLauncherTest::TearDown();
  }
  // Options from the launcher, the Tools page, then inOptions; Cancel closes the options.
  void WithOptions(const std::function<void(QWidget *)> &inOptions) {
    ASSERT_TRUE(launcher_->BtOpt->isEnabled());
    ModalAnswer options("TMRV6", [&](QWidget *w) {
      ASSERT_TRUE(ClickTab(w, 2));
      inOptions(w);
      DriveWindow(w).Click("BtAbbr");
    });
    ASSERT_TRUE(DriveWindow(launcher_).Click("BtOpt"));
    EXPECT_TRUE(options.Done());
    EXPECT_TRUE(launcher_->isVisible());
    EXPECT_TRUE(launcher_->isEnabled());
  }
  void (*keptEditor_)(LayoutEditor &) = nullptr;
};

TEST_F(OptionsDriveTest, TheLauncherStaysHiddenUntilTheOptionsCloseAfterATool) {
  bool launcherHidden = false, optionsBack = false;
  WithOptions([&](QWidget *options) {
    ModalAnswer structure("TMRV8", [](QWidget *w) { DriveWindow(w).Click("BtExit"); });
    ASSERT_TRUE(DriveWindow(options).Click("BtNewField"));
    EXPECT_TRUE(structure.Done());
    launcherHidden = !launcher_->isVisible();
    optionsBack = options->isVisible() && static_cast<TForm *>(options)->InModalLoop();
  });
  EXPECT_TRUE(launcherHidden);
  EXPECT_TRUE(optionsBack);
}

}  // namespace
