// What the tests of the chart windows share: every setting, hook and factory a test may
// change is kept and put back, a 1600 x 1200 screen, error dialogs and message boxes
// recorded instead of shown, a temporary folder with its user-data folder, English
// messages, a clean error stack and dispatcher, and the window under test freed at the end.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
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
#include "support/win/win_test_util.h"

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
    screenSize = QSize(1600, 1200);
    ChartScreenSizeHook = [] { return screenSize; };
    dialogs = 0;
    dialogIds.clear();
    dialogExtras.clear();
    ErrorDialogHook = [](void *, const std::string &, const std::string &extra, bool) {
      ++dialogs;
      dialogIds.push_back(ErrorSlot(1).id);
      dialogExtras.push_back(extra);
    };
    boxes.clear();
    MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
      boxes.push_back(caption + "|" + text);
      return kIdOk;
    };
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

  // The screen the windows are fitted to; the error dialogs shown (count, ids and extra
  // texts) and the message boxes answered OK (caption|text).
  static inline QSize screenSize;
  static inline int dialogs = 0;
  static inline std::vector<int32_t> dialogIds;
  static inline std::vector<std::string> dialogExtras;
  static inline std::vector<std::string> boxes;

  // Types into an edit as the user does and leaves it.
  static void Type(QLineEdit *e, const char *text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QString::fromLatin1(text));
    emit e->editingFinished();
  }
  static std::string ReadAll(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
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

// Answers the print dialog once it shows: cancel.
class CancelPrintDialog : public QObject {
 public:
  CancelPrintDialog() {
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (auto *d = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()); d && d->isVisible()) {
        ++shown;
        pagesFrom = d->minPage();
        pagesTo = d->maxPage();
        d->reject();
      }
    });
    timer_.start(5);
  }
  int shown = 0, pagesFrom = 0, pagesTo = 0;

 private:
  QTimer timer_;
};
