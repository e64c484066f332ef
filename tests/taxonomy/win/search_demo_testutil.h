// The demonstration base listed in the launcher, with its main screen and search window
// installed: the set-up of the search window tests. Message boxes go to the hook the test
// gives; what a test opened is closed again.
#pragma once
#include "tests/taxonomy/win/demo_launcher_testutil.h"

#include <QPointer>

#include "support/HSmes3.h"
#include "taxonomy/win/HPMain4.h"
#include "taxonomy/win/HPSearch3.h"

namespace demowin {

class SearchDemoTest : public DemoLauncherTest {
 protected:
  // prefix as for SetUpDemo; box answers the message boxes for the test's length.
  void SetUpSearchDemo(const std::string &prefix, MsgBoxHookFn box) {
    SetUpDemo(prefix);
    starttest::Spit(dir_ / "config" / "Vendrix" / "MRV2.PCK", "Demonstration base | " + DemoStart() + " (Morvanta)\r\n");
    InstallMainScreen();
    InstallSearchWindow();
    InstallSearchOutput();
    savedBox_ = MsgBoxHook;
    MsgBoxHook = box;
  }
  // Closes the search window and the main screen; once only. A test whose closing windows
  // write settings or show errors calls it before putting its own hooks back.
  void CloseSearchDemo() {
    if (search_) search_->Close();
    Flush();
    if (screen_) screen_->BtCloseClick();
    Flush();
    search_ = nullptr;
    screen_ = nullptr;
  }
  void TearDown() override {
    CloseSearchDemo();
    OpenSearchWindowHook = nullptr;
    SearchOutputHook = nullptr;
    MsgBoxHook = savedBox_;
    DemoLauncherTest::TearDown();
  }

  QPointer<TMRV1BXL> screen_;
  QPointer<TMRV2XL> search_;
  MsgBoxHookFn savedBox_ = nullptr;
};

}  // namespace demowin
