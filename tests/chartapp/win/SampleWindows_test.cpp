// The chart windows of the shipped samples as a person meets them: the output field writes
// the kind of file its name names (or says which kinds the window writes), and every window
// comes up inside the screen, whatever its size, with MGraph2's window back after it.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "chartapp/ChartKinds.h"
#include "chartapp/ChartRun.h"
#include "chartapp/win/MGMain.h"
#include "chartapp/win/PSvg.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/ChartWindows.h"
#include "charts/win/HGrafikWin.h"
#include "common/vx_small_screen.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxForm.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSFileList.h"
#include "support/HSReg1.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "tests/chartapp/mgraph_saved_state.h"
#include "tests/chartapp/win/sample_folder.h"

namespace fs = std::filesystem;

namespace {

std::vector<int32_t> g_errorIds;
std::vector<std::string> g_errorExtras;
std::vector<std::string> g_boxes;

// The samples copied to a folder of their own, MGraph2's chart windows installed, error
// dialogs and boxes recorded, English messages.
class SampleWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    saved_ = std::make_unique<SavedMGraphState>();
    for (int c = 0; c < kChartWindowClassCount; ++c) factories_[c] = GetChartWindowFactory(static_cast<ChartWindowClass>(c));
    savedScreen_ = ChartScreenSizeHook;
    InstallChartWindows();
    InstallSvgWindow();
    ChartRunInMGraph2 = true;
    Language = 1;
    ErrorDialogHook = [](void *, const std::string &, const std::string &extra, bool) {
      g_errorIds.push_back(ErrorSlot(1).id);
      g_errorExtras.push_back(extra);
    };
    MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
      g_boxes.push_back(caption + "|" + text);
      return kIdOk;
    };
    g_errorIds.clear();
    g_errorExtras.clear();
    g_boxes.clear();
    StartSampleFolder(dir_.Path());
    fs::create_directories(dir_.Path("out"));
  }
  void TearDown() override {
    for (int c = 0; c < kChartWindowClassCount; ++c) SetChartWindowFactory(static_cast<ChartWindowClass>(c), factories_[c]);
    ChartScreenSizeHook = savedScreen_;
    ResetChartRun();
    saved_.reset();
  }

  // The window class that opens the sample.
  std::string WindowOf(const std::string &sample) {
    if (sample.ends_with(".SVG")) return "TSvg";
    std::string caption;
    int kind = 0;
    ReadChartCaption(dir_.Path(sample), caption, 255, kind, 1, true);
    const ChartKindRow *row = FindChartKind(kind, true);
    return row && row->className ? row->className : "";
  }

  VxTempDir dir_{"samplewin"};
  std::unique_ptr<SavedMGraphState> saved_;
  std::array<ChartWindowFactory, kChartWindowClassCount> factories_{};
  QSize (*savedScreen_)() = nullptr;
};

std::string Head(const fs::path &file, size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

// Whether the file's first bytes are those of the kind (EMF, WMF, JPG, BMP, HTM).
bool IsKind(const fs::path &file, const std::string &kind) {
  const std::string h = Head(file, 64);
  if (kind == "EMF") return h.size() >= 44 && h.substr(0, 4) == std::string("\x01\0\0\0", 4) && h.substr(40, 4) == " EMF";
  if (kind == "WMF") return h.substr(0, 4) == "\xD7\xCD\xC6\x9A";
  if (kind == "JPG") return h.substr(0, 3) == "\xFF\xD8\xFF";
  if (kind == "BMP") return h.substr(0, 2) == "BM";
  return UpperCopy(h).find("<TABLE") != std::string::npos;  // the table's HTML, to paste into a page
}

// The files of the folder whose names begin with stem (pages get a number after it).
std::vector<fs::path> Written(const std::string &folder, const std::string &stem) {
  std::vector<fs::path> found;
  for (const auto &e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind(stem, 0) == 0) found.push_back(e.path());
  return found;
}

std::string Lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct OutputCase {
  const char *sample;
  const char *edit;    // the output field
  const char *write;   // the button that writes; nullptr: the window hands its name on
  std::vector<std::string> kinds;  // what Write writes
  std::vector<const char *> first = {};  // buttons that open the window with the field
  const char *inner = nullptr;           // that window
};

const std::vector<std::string> kPages = {"EMF", "WMF", "JPG", "BMP"};
const std::vector<std::string> kMetafiles = {"EMF", "WMF"};

const OutputCase kOutputs[] = {
    {"RANGES.MVQ", "etfile", "BtWrite", kPages},
    {"TAXATIME.MVQ", "etfile", "Button2", kPages},
    {"POLYGON.MVQ", "etfile", "Button2", kPages},
    {"LINES.MVQ", "etfile", "Button2", kPages},
    {"GRAIN.MVQ", "etfile", "Button2", kPages},
    {"VECTOR.MVQ", "etfile", "Button2", kPages},
    {"TABLE.MVQ", "etfile", "Button2", {"EMF", "WMF", "JPG", "BMP", "HTM"}},
    {"POINTS.MVQ", "etfile", "Button2", kMetafiles},
    {"SECTION.MVQ", "etfile", "Button2", kMetafiles},
    {"PLATE.MVQ", "etfile", "Button2", {"JPG", "BMP"}},
    {"DRAWING.SVG", "ezfile", "Button2", kMetafiles},
    {"TAXA.MVQ", "ezfile", "Button2", kMetafiles, {"Button1"}, "Tdendrogramm"},
    {"FACTORS.MVQ", "etfile", nullptr, {}},
    {"PRESENCE.MVQ", "etfile", nullptr, {}},
};

// Each kind the window writes, named in the output field, is written as that kind; a name
// without an extension takes one; another kind is refused by name and nothing is written.
TEST_F(SampleWindows, OutputFieldWritesTheKindItNames) {
  for (const OutputCase &c : kOutputs) {
    SCOPED_TRACE(c.sample);
    const std::string out = dir_.Path("out") + "/" + FileNamePart(NameWithoutExt(c.sample)) + "_";
    auto check = [&](QWidget *w) {
      wintest::DriveWindow d(w);
      auto *edit = d.Find<QLineEdit>(c.edit);
      ASSERT_NE(edit, nullptr);
      for (const std::string &kind : c.kinds) {
        SCOPED_TRACE(kind);
        const std::string stem = FileNamePart(out) + Lower(kind);
        ASSERT_TRUE(d.ClickAndReplace(edit, QString::fromStdString(out + Lower(kind) + "." + Lower(kind))));
        ASSERT_TRUE(d.Click(c.write));
        EXPECT_EQ(g_errorIds, std::vector<int32_t>{});
        const auto files = Written(dir_.Path("out"), stem);
        ASSERT_FALSE(files.empty()) << "nothing written";
        for (const fs::path &f : files) EXPECT_TRUE(IsKind(f, kind)) << f;
        g_errorIds.clear();
      }
      // Another kind: the name stays, the window says what it writes.
      const std::string png = out + "shot.png";
      ASSERT_TRUE(d.ClickAndReplace(edit, QString::fromStdString(png)));
      if (c.write) {
        ASSERT_TRUE(d.Click(c.write));
        ASSERT_EQ(g_errorIds, std::vector<int32_t>{kChartOutputKind});
        EXPECT_NE(g_errorExtras[0].find(c.kinds.back()), std::string::npos) << g_errorExtras[0];
        EXPECT_TRUE(Written(dir_.Path("out"), FileNamePart(out) + "shot").empty());
        g_errorIds.clear();
        g_errorExtras.clear();
      } else {
        ASSERT_TRUE(d.Key(Qt::Key_Tab));
      }
      EXPECT_EQ(ToWin1252(edit->text()), png);
      // No extension: the name takes the window's kind.
      ASSERT_TRUE(d.ClickAndReplace(edit, QString::fromStdString(out + "plain")));
      ASSERT_TRUE(d.Key(Qt::Key_Tab));
      const std::string named = ToWin1252(edit->text());
      EXPECT_EQ(named.rfind(out + "plain.", 0), 0u) << named;
      EXPECT_GT(named.size(), (out + "plain.").size());
    };
    wintest::ModalAnswer chart(WindowOf(c.sample).c_str(), [&](QWidget *w) {
      if (!c.inner) {
        check(w);
      } else {
        wintest::DriveWindow d(w);
        for (size_t i = 0; i + 1 < c.first.size(); ++i) ASSERT_TRUE(d.Click(c.first[i]));
        wintest::ModalAnswer inner(c.inner, [&](QWidget *p) {
          check(p);
          wintest::DriveWindow(p).CloseByFrame();
        });
        ASSERT_TRUE(d.Click(c.first.back()));
        EXPECT_TRUE(inner.Done());
      }
      wintest::DriveWindow(w).CloseByFrame();
    });
    EXPECT_EQ(RunChartFile(nullptr, dir_.Path(c.sample), false), 0);
    EXPECT_TRUE(chart.Done());
    EXPECT_EQ(g_boxes, std::vector<std::string>{});
    g_errorIds.clear();
    g_errorExtras.clear();
    ClearErrorStack();
  }
}

// The chart samples that show a window of their own.
std::vector<std::string> ChartSamples() {
  std::vector<std::string> samples;
  for (const auto &e : fs::directory_iterator(fs::path(VX_SOURCE_DIR) / "data" / "samples")) {
    const std::string ext = UpperCopy(e.path().extension().string());
    if (ext == ".MVQ" || ext == ".SVG") samples.push_back(e.path().filename().string());
  }
  std::sort(samples.begin(), samples.end());
  return samples;
}

// Run on the screen of the process (the test below starts it on each screen size): MGraph2
// started with each sample as its argument shows its own window first, then the chart's,
// inside the screen; on a screen too small it says start error 3 and shows nothing.
TEST_F(SampleWindows, EverySampleInsideTheScreen) {
  if (!vxtest::InSmallScreenChild()) GTEST_SKIP() << "runs on each screen size from OnEveryScreenSize";
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  MGraphStartEnv env;
  env.programFolder = std::string(VX_BIN_DIR) + "/";
  env.screenWidth = ScreenWidth();
  env.screenHeight = ScreenHeight();
  ChartScreenSizeHook = [] { return QGuiApplication::primaryScreen()->size(); };
  const bool fits = screen.width() >= kMGraphMinScreenWidth && screen.height() >= kMGraphMinScreenHeight;
  for (const std::string &s : ChartSamples()) {
    SCOPED_TRACE(s);
    g_boxes.clear();
    FreeErrorNames();  // a start loads them again, as the program does once
    if (!fits) {
      QPointer<Tpmainmenu> main = new Tpmainmenu(nullptr, {"mgraph2", dir_.Path(s)}, &env);
      EXPECT_EQ(main->StartError(), 3);
      ASSERT_EQ(g_boxes.size(), 1u);
      EXPECT_NE(g_boxes[0].find("Error 3. See manual for details."), std::string::npos);
      delete main.data();
      continue;
    }
    bool mapped = false;
    QRect seen;
    wintest::ModalAnswer chart(WindowOf(s).c_str(), [&](QWidget *w) {
      mapped = w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
      seen = w->frameGeometry();
      wintest::DriveWindow(w).CloseByFrame();
    });
    QPointer<Tpmainmenu> main = new Tpmainmenu(nullptr, {"mgraph2", dir_.Path(s)}, &env);
    ASSERT_EQ(main->StartError(), 0);
    main->show();
    EXPECT_TRUE(screen.contains(main->frameGeometry()));
    EXPECT_TRUE(wintest::WaitUntil([&] { return chart.Done(); })) << "no chart window";
    EXPECT_TRUE(mapped);
    EXPECT_TRUE(screen.contains(seen)) << seen.x() << "," << seen.y() << " " << seen.width() << "x" << seen.height();
    // MGraph2's window is back.
    EXPECT_TRUE(wintest::WaitUntil([&] { return main && main->isVisible(); }));
    EXPECT_EQ(g_boxes, std::vector<std::string>{});
    delete main.data();
    ClearErrorStack();
  }
}

TEST_F(SampleWindows, OnEveryScreenSize) {
  if (vxtest::InSmallScreenChild()) GTEST_SKIP();
  for (const char *config : {"screen-1024x768.json", "screen-1280x1024.json", "screen-1366x768.json", "screen-1600x1200.json"}) {
    SCOPED_TRACE(config);
    vxtest::ExpectPassOnScreen(config, "SampleWindows.EverySampleInsideTheScreen");
  }
}

// A form larger than the screen, or placed past its edge, is shown inside its free area.
TEST(FormOnScreen, AFormComesUpInsideTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char *what;
    QRect asked;
  } cases[] = {
      {"taller", QRect(0, 0, 400, screen.height() + 300)},
      {"wider and taller", QRect(0, 0, screen.width() + 100, screen.height() + 100)},
      {"past the right and bottom", QRect(screen.width() - 100, screen.height() - 50, 600, 400)},
      {"left of the screen", QRect(-300, -20, 500, 300)},
      {"already inside", QRect(10, 20, 300, 200)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TForm f(nullptr, "TFitted");
    f.setMinimumSize(c.asked.width() / 2, c.asked.height() / 2);
    f.setGeometry(c.asked);
    f.show();
    EXPECT_TRUE(wintest::WaitUntil([&] { return f.isVisible(); }));
    EXPECT_TRUE(screen.contains(f.frameGeometry())) << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
    if (screen.contains(c.asked)) EXPECT_EQ(f.geometry(), c.asked);
    f.hide();
  }
}

}  // namespace
