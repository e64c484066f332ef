// What the tests of the chart windows share: every setting, hook and factory a test may
// change is kept and put back, a temporary folder with its user-data folder, English
// messages, a clean error stack and dispatcher, and the window under test freed at the end.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/HGrafikWin.h"
#include "common/vx_tmpdir.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

template <class Window>
class ChartWindowTest : public ::testing::Test {
 protected:
  // kind: the dispatcher's window the test may install; folder: the temporary folder's prefix.
  ChartWindowTest(ChartWindowClass kind, const char *folder) : kind_(kind), dir_(folder) {}

  void SetUp() override {
    Keep(PageSettings);
    Keep(ChartScreenSizeHook);
    Keep(UserDataDir);
    Keep(Language);
    Keep(ErrorDialogHook);
    Keep(MsgBoxHook);
    const ChartWindowFactory factory = GetChartWindowFactory(kind_);
    restore_.push_back([this, factory] { SetChartWindowFactory(kind_, factory); });
    Language = 1;
    ResetAllPageSettings();
    ResetChartRun();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    std::filesystem::create_directories(dir_.Path("user"));
    UserDataDir = dir_.Path("user");
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesMerge, 'E'), 0);
  }
  void TearDown() override {
    delete w_.data();
    ClearErrorStack();
    for (auto r = restore_.rbegin(); r != restore_.rend(); ++r) (*r)();
    restore_.clear();
    ResetChartRun();
    ClearMessageTable();
  }

  // A global the test changes gets its value back at the end.
  template <class T>
  void Keep(T &global) {
    restore_.push_back([&global, saved = global] { global = saved; });
  }
  std::string Write(const std::string &name, const std::string &text) {
    std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string User(const std::string &n) { return dir_.Path("user") + "/" + n; }
  // The window as the dispatcher holds it before its modal loop: the source, the target
  // named after it (WMF) and the configuration read; a read that failed leaves its name
  // unset unless keepCfgName.
  Window *Prepare(Window *w, const std::string &source, const std::string &cfg, bool keepCfgName = false) {
    w_ = w;
    w->SourceFileName = source;
    ChartFiles.targetFile = source.empty() ? "" : NameWithoutExt(source) + ".WMF";
    std::string name = cfg;
    const bool read = w->ReadCFGFile(name);
    if (read || keepCfgName) w->CfgFileName = read ? name : cfg;
    if (read) w->ParamsToControls();
    return w;
  }
  // Shown without the modal loop.
  Window *Show() {
    w_->show();
    QApplication::processEvents();
    return w_;
  }

  ChartWindowClass kind_;
  VxTempDir dir_;
  QPointer<Window> w_;

 private:
  std::vector<std::function<void()>> restore_;
};
