// The chart samples that ship beside the programs, opened as MGraph2 opens them: every
// chart data file and the SVG drawing run through the dispatcher into the real chart
// windows, and none of them answers with an error or a message box.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "chartapp/ChartRun.h"
#include "chartapp/win/PSvg.h"
#include "charts/HGrafikFormat.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/ChartWindows.h"
#include "charts/win/HGrafikWin.h"
#include "common/vx_tmpdir.h"
#include "support/HSFileList.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_errors;
std::vector<std::string> g_boxes;
std::vector<std::string> g_windows;  // the modal windows that came up, by class

class ChartSamples : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    for (int c = 0; c < kChartWindowClassCount; ++c) factories_[c] = GetChartWindowFactory(static_cast<ChartWindowClass>(c));
    savedDialog_ = ErrorDialogHook;
    savedBox_ = MsgBoxHook;
    savedScreen_ = ChartScreenSizeHook;
    savedXY_ = XYFormatDialogHook;
    savedWindowHook_ = ChartWindowHook;
    savedUserData_ = UserDataDir;
    savedLanguage_ = Language;
    cwd_ = fs::current_path();
    InstallChartWindows();
    InstallSvgWindow();
    ChartRunInMGraph2 = true;
    Language = 1;
    ChartScreenSizeHook = [] { return QSize(1600, 1200); };
    ErrorDialogHook = [](void *, const std::string &m, const std::string &extra, bool) {
      g_errors.push_back(m + " | " + extra);
    };
    MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
      g_boxes.push_back(caption + "|" + text);
      return kIdOk;
    };
    g_errors.clear();
    g_boxes.clear();
    g_windows.clear();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    CreateRegistry();
    ResetAllPageSettings();
    ResetChartRun();
    fs::create_directories(dir_.Path("user"));
    UserDataDir = dir_.Path("user");
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesMerge, 'E'), 0);
    // A copy, as a user makes one: the charts write their configurations beside the data.
    for (const auto &e : fs::directory_iterator(fs::path(VX_BIN_DIR) / "samples"))
      fs::copy(e.path(), fs::path(dir_.Path()) / e.path().filename());
    fs::current_path(dir_.Path());
  }
  void TearDown() override {
    fs::current_path(cwd_);
    for (int c = 0; c < kChartWindowClassCount; ++c) SetChartWindowFactory(static_cast<ChartWindowClass>(c), factories_[c]);
    ErrorDialogHook = savedDialog_;
    MsgBoxHook = savedBox_;
    ChartScreenSizeHook = savedScreen_;
    XYFormatDialogHook = savedXY_;
    ChartWindowHook = savedWindowHook_;
    UserDataDir = savedUserData_;
    Language = savedLanguage_;
    ChartRunInMGraph2 = false;
    ResetChartRun();
    ClearMessageTable();
    ClearErrorStack();
  }

  // Runs a sample; every modal window that comes up is let draw and then closed.
  int32_t Open(const std::string &name) {
    QTimer closer;
    QPointer<QWidget> seen;
    int shownFor = 0;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      QWidget *w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      if (w != seen) {
        seen = w;
        shownFor = 0;
        g_windows.push_back(w->metaObject()->className());
        return;
      }
      if (++shownFor == 10) w->close();  // about 300 ms on the screen, drawn by then
    });
    closer.start(30);
    const int32_t r = RunChartFile(nullptr, dir_.Path(name), false);
    closer.stop();
    return r;
  }

  VxTempDir dir_{"chartsamples"};
  std::array<ChartWindowFactory, kChartWindowClassCount> factories_{};
  decltype(ErrorDialogHook) savedDialog_ = nullptr;
  MsgBoxHookFn savedBox_ = nullptr;
  QSize (*savedScreen_)() = nullptr;
  decltype(XYFormatDialogHook) savedXY_ = nullptr;
  ChartWindowFn savedWindowHook_ = nullptr;
  std::string savedUserData_;
  uint8_t savedLanguage_ = 0;
  fs::path cwd_;
};

TEST_F(ChartSamples, EverySampleOpensItsChartWithoutAMessage) {
  std::vector<std::string> samples;
  for (const auto &e : fs::directory_iterator(fs::path(VX_SOURCE_DIR) / "data" / "samples")) {
    const std::string ext = UpperCopy(e.path().extension().string());
    if (ext == ".MVQ" || ext == ".SVG") samples.push_back(e.path().filename().string());
  }
  std::sort(samples.begin(), samples.end());
  ASSERT_EQ(samples.size(), 17u);
  std::vector<int> kinds;
  for (const std::string &s : samples) {
    SCOPED_TRACE(s);
    g_errors.clear();
    g_boxes.clear();
    g_windows.clear();
    ClearErrorStack();
    std::string caption;
    int kind = 0;
    ReadChartCaption(dir_.Path(s), caption, 255, kind, 1, true);
    kinds.push_back(s.ends_with(".SVG") ? 32 : kind);
    if (!s.ends_with(".SVG")) EXPECT_FALSE(caption.empty());  // a drawing has no caption line
    EXPECT_EQ(Open(s), 0);
    EXPECT_EQ(g_errors, std::vector<std::string>{});
    EXPECT_EQ(g_boxes, std::vector<std::string>{});
    EXPECT_FALSE(g_windows.empty()) << "no chart window came up";
  }
  std::sort(kinds.begin(), kinds.end());
  // Every kind MGraph2 names has its sample.
  EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 20, 30, 31, 32, 33, 60, 80}));
}

}  // namespace
