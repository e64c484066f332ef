// The chart windows of the shipped samples as a person meets them: the output field writes
// the kind of file its name names (or says which kinds the window writes), and every window
// comes up inside the screen, whatever its size, with MGraph2's window back after it.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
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
#include "platform/qt/VxEndSignal.h"
#include "platform/qt/VxForm.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSFileList.h"
#include "support/HSReg1.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"
#include "support/win/HWError3.h"
#include "support/win/HWMsgBox.h"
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

// An EMF as another program reads it: emf2svg-conv makes a picture with something drawn.
bool OtherReaderDraws(const fs::path &emf) {
  std::string out;
  const fs::path svg = fs::path(emf).replace_extension(".svg");
  if (RunProgram({"/usr/bin/emf2svg-conv", "-i", emf.string(), "-o", svg.string()}, out) != 0) return false;
  const std::string picture = Head(svg, 1 << 20);
  fs::remove(svg);
  return picture.find("<svg") != std::string::npos &&
         (picture.find("<path") != std::string::npos || picture.find("<text") != std::string::npos);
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
    {"BASE.MVQ", "etfile", "Button2", kMetafiles},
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
        // The extension as typed, in any letter case or its long form, is the file's.
        std::vector<std::string> spellings = {Lower(kind), kind, kind.substr(0, 1) + Lower(kind.substr(1))};
        if (kind == "JPG") spellings.push_back("jpeg");
        if (kind == "HTM") spellings.push_back("html");
        for (size_t i = 0; i < spellings.size(); ++i) {
          const std::string &ext = spellings[i];
          SCOPED_TRACE(ext);
          const std::string stem = FileNamePart(out) + Lower(kind) + std::to_string(i);
          ASSERT_TRUE(d.ClickAndReplace(edit, QString::fromStdString(out + Lower(kind) + std::to_string(i) + "." + ext)));
          // Written with the mouse, or by its keys while the focus is still in the field: Ctrl+W
          // where the button names it, and the button's Alt key.
          auto *button = d.Find<QPushButton>(c.write);
          ASSERT_NE(button, nullptr);
          if (i % 2 == 1) ASSERT_TRUE(d.Click(c.write));
          else if (i == 0 && button->text().contains(QStringLiteral("^W"))) ASSERT_TRUE(d.Key(Qt::Key_W, Qt::ControlModifier));
          else ASSERT_TRUE(d.Key(Qt::Key_W, Qt::AltModifier));
          // A button's Alt key clicks it a moment later, as a person sees it pressed.
          EXPECT_TRUE(wintest::WaitUntil([&] { return !Written(dir_.Path("out"), stem).empty(); }));
          EXPECT_EQ(g_errorIds, std::vector<int32_t>{});
          EXPECT_EQ(ToWin1252(edit->text()), out + Lower(kind) + std::to_string(i) + "." + ext);
          const auto files = Written(dir_.Path("out"), stem);
          ASSERT_FALSE(files.empty()) << "nothing written";
          for (const fs::path &f : files) {
            EXPECT_TRUE(f.filename().string().ends_with("." + ext)) << f;
            EXPECT_TRUE(IsKind(f, kind)) << f;
            if (kind == "EMF" && i == 0) EXPECT_TRUE(OtherReaderDraws(f)) << f;
          }
          g_errorIds.clear();
        }
      }
      // A folder that is not there: said with the file and the folder, nothing written.
      if (c.write) {
        const std::string missing = dir_.Path("out") + "/Sub/" + "x." + Lower(c.kinds.front());
        ASSERT_TRUE(d.ClickAndReplace(edit, QString::fromStdString(missing)));
        ASSERT_TRUE(d.Click(c.write));
        ASSERT_EQ(g_errorIds, std::vector<int32_t>{kChartOutputFolder});
        EXPECT_NE(g_errorExtras[0].find(dir_.Path("out") + "/Sub"), std::string::npos) << g_errorExtras[0];
        EXPECT_FALSE(fs::exists(dir_.Path("out") + "/Sub"));
        g_errorIds.clear();
        g_errorExtras.clear();
        // A blank field shows the name in force again.
        ASSERT_TRUE(d.ClickAndReplace(edit, QString()));
        ASSERT_TRUE(d.Key(Qt::Key_Tab));
        EXPECT_FALSE(edit->text().trimmed().isEmpty());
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

struct HandedOnCase {
  const char *sample;
  std::vector<const char *> clicks;  // the last opens the chart window
  const char *before;                // a window an earlier click opens, closed as it comes
  const char *chart, *chartEdit;     // the chart window and its output field
};

const HandedOnCase kHandedOn[] = {
    {"PRESENCE.MVQ", {"Button1"}, nullptr, "Tdendrogramm", "ezfile"},
    {"SIMILAR.MVQ", {"Button1"}, nullptr, "Tdendrogramm", "ezfile"},
    {"FACTORS.MVQ", {"Button1", "BtDiagr"}, nullptr, "Tpdiagr2", "etfile"},
    {"TAXA.MVQ", {"Button1"}, nullptr, "Tdendrogramm", "ezfile"},
    {"TAXA.MVQ", {"Button1", "Button3"}, "Tdendrogramm", "Tpdiagr2", "etfile"},
};

// The analysis windows hand the output name the person typed on to the chart window they
// open, instead of the name they would make of the data file.
TEST_F(SampleWindows, TypedOutputNameGoesToTheChartWindowOpened) {
  for (const HandedOnCase &c : kHandedOn) {
    SCOPED_TRACE(std::string(c.sample) + " " + c.chart);
    const std::string typed = dir_.Path("out") + "/kept_" + c.chart + ".wmf";
    std::string shown;
    wintest::ModalAnswer analysis(WindowOf(c.sample).c_str(), [&](QWidget *w) {
      wintest::DriveWindow d(w);
      ASSERT_TRUE(d.ClickAndReplace(d.Find<QLineEdit>("etfile"), QString::fromStdString(typed)));
      for (size_t i = 0; i + 1 < c.clicks.size(); ++i) {
        std::unique_ptr<wintest::ModalAnswer> first;
        if (c.before)
          first = std::make_unique<wintest::ModalAnswer>(c.before, [](QWidget *p) { wintest::DriveWindow(p).CloseByFrame(); });
        ASSERT_TRUE(d.Click(c.clicks[i]));
        if (first) EXPECT_TRUE(first->Done());
      }
      wintest::ModalAnswer chart(c.chart, [&](QWidget *p) {
        wintest::DriveWindow cd(p);
        if (auto *edit = cd.Find<QLineEdit>(c.chartEdit)) shown = ToWin1252(edit->text());
        cd.CloseByFrame();
      });
      ASSERT_TRUE(d.Click(c.clicks.back()));
      EXPECT_TRUE(chart.Done());
      d.CloseByFrame();
    });
    EXPECT_EQ(RunChartFile(nullptr, dir_.Path(c.sample), false), 0);
    EXPECT_TRUE(analysis.Done());
    EXPECT_EQ(shown, typed);
    EXPECT_EQ(g_errorIds, std::vector<int32_t>{});
    g_errorIds.clear();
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

// What a run of MGraph2's window met, in order: the modal windows answered (a box by its
// text, other windows by their class) and how each came up.
struct MGraphRunSeen {
  std::vector<std::string> modal;
  bool mainFirst = true;    // MGraph2's window had been on the screen before each of them
  bool onTop = true;        // each was the window in front
  bool mapped = true;       // each was shown and exposed
  bool inside = true;       // each lay inside the screen's free area
  bool mainBack = false;    // MGraph2's window showed again after the last
  bool endedByItself = false;
  int rc = -1;
};

// Whether a window has been shown.
struct ShowSeen : QObject {
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Show) shown = true;
    return false;
  }
  bool shown = false;
};

// MGraph2's window started with file as its argument and run as the program runs it, in its
// own message loop until the window is gone. Boxes are answered by OK, error boxes by their
// OK button, the chart window by its frame's close button; once MGraph2's window is back
// and alone, it is closed by its frame too.
MGraphRunSeen RunMGraph2Window(const std::string &file, const MGraphStartEnv &env) {
  MGraphRunSeen seen;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QPointer<Tpmainmenu> main = new Tpmainmenu(nullptr, {"mgraph2", file}, &env);
  if (main->StartError() != 0) {
    ADD_FAILURE() << "start error " << main->StartError();
    delete main.data();
    return seen;
  }
  main->SetCloseAction(CloseAction::Free);
  ShowSeen mainShown;
  main->installEventFilter(&mainShown);
  bool closing = false;
  QPointer<QWidget> answered, coming;
  QElapsedTimer since, comingSince;
  since.start();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (closing) return;
    QWidget *m = QApplication::activeModalWidget();
    if (m && m != answered && m->isVisible()) {
      // A busy machine may take a moment to activate it.
      if (m != coming) {
        coming = m;
        comingSince.start();
      }
      if (QApplication::activeWindow() != m && comingSince.elapsed() < 2000) return;
      answered = m;
      auto *box = qobject_cast<QMessageBox *>(m);
      seen.modal.push_back(box ? "box: " + ToWin1252(box->text()) : m->metaObject()->className());
      seen.mainFirst = seen.mainFirst && mainShown.shown;
      seen.onTop = seen.onTop && QApplication::activeWindow() == m;
      seen.mapped = seen.mapped && m->windowHandle() && m->windowHandle()->isExposed();
      seen.inside = seen.inside && screen.contains(m->frameGeometry());
      seen.mainBack = false;
      // From a queued call: an answer that opens another modal window must not hold this tick.
      QPointer<QWidget> w(m);
      QTimer::singleShot(0, m, [w] {
        if (!w) return;
        if (auto *b = qobject_cast<QMessageBox *>(w.data())) wintest::DriveWindow::Click(b->button(QMessageBox::Ok));
        else if (w->objectName() == QLatin1String("TErrorMes")) wintest::DriveWindow(w).Click("OKBut");
        else wintest::DriveWindow(w).CloseByFrame();
      });
      return;
    }
    if (!m && main && main->isVisible() && main->windowHandle() && main->windowHandle()->isExposed() &&
        !seen.modal.empty()) {
      seen.mainBack = true;
      closing = true;
      wintest::DriveWindow(main).CloseByFrame();
      return;
    }
    if (since.elapsed() > wintest::kStateMs) {
      ADD_FAILURE() << "MGraph2 did not come back; last " << (m ? m->objectName().toStdString() : std::string("none"));
      closing = true;
      if (m) wintest::GiveUp(m);
      if (main) main->Close();
    }
  });
  tick.start(5);
  seen.rc = RunMainWindow(main);
  tick.stop();
  seen.endedByItself = !closing;
  return seen;
}

// MGraph2's window first, each window met in front, mapped and inside the screen, MGraph2's
// window back after them and the program ended by its closing only.
void ExpectShownInTurn(const MGraphRunSeen &seen) {
  EXPECT_TRUE(seen.mainFirst);
  EXPECT_TRUE(seen.onTop);
  EXPECT_TRUE(seen.mapped);
  EXPECT_TRUE(seen.inside);
  EXPECT_TRUE(seen.mainBack);
  EXPECT_FALSE(seen.endedByItself);
  EXPECT_EQ(seen.rc, 0);
}

MGraphStartEnv ScreenStartEnv() {
  MGraphStartEnv env;
  env.programFolder = std::string(VX_BIN_DIR) + "/";
  env.screenWidth = ScreenWidth();
  env.screenHeight = ScreenHeight();
  return env;
}

bool ScreenFitsMGraph2() {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  return screen.width() >= kMGraphMinScreenWidth && screen.height() >= kMGraphMinScreenHeight;
}

// On a screen too small MGraph2 says start error 3 and shows nothing.
void ExpectStartError3(const std::string &file, const MGraphStartEnv &env) {
  QPointer<Tpmainmenu> main = new Tpmainmenu(nullptr, {"mgraph2", file}, &env);
  EXPECT_EQ(main->StartError(), 3);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("Error 3. See manual for details."), std::string::npos);
  delete main.data();
}

// Run on the screen of the process (the test below starts it on each screen size): MGraph2
// started with each sample as its argument shows its own window first, then the chart's,
// inside the screen, and its own again after it.
TEST_F(SampleWindows, EverySampleInsideTheScreen) {
  if (!vxtest::InSmallScreenChild()) GTEST_SKIP() << "runs on each screen size from OnEveryScreenSize";
  const MGraphStartEnv env = ScreenStartEnv();
  ChartScreenSizeHook = [] { return QGuiApplication::primaryScreen()->size(); };
  for (const std::string &s : ChartSamples()) {
    SCOPED_TRACE(s);
    g_boxes.clear();
    FreeErrorNames();  // a start loads them again, as the program does once
    if (!ScreenFitsMGraph2()) {
      ExpectStartError3(dir_.Path(s), env);
      continue;
    }
    const MGraphRunSeen seen = RunMGraph2Window(dir_.Path(s), env);
    EXPECT_EQ(seen.modal, std::vector<std::string>{WindowOf(s)});
    ExpectShownInTurn(seen);
    EXPECT_EQ(g_boxes, std::vector<std::string>{});
    ClearErrorStack();
  }
}

// A point diagram of one line with two values: the notice and the error box come in front
// of MGraph2's shown window, and answering them ends neither the chart run nor the program.
TEST_F(SampleWindows, NoticeBeforeTheChartEndsNothing) {
  if (!vxtest::InSmallScreenChild()) GTEST_SKIP() << "runs on each screen size from OnEveryScreenSize";
  const MGraphStartEnv env = ScreenStartEnv();
  ChartScreenSizeHook = [] { return QGuiApplication::primaryScreen()->size(); };
  const std::string file = dir_.Path("P.MVQ");
  std::ofstream(file, std::ios::binary) << ";D: 6,,,0,0,0\r\n1,2\r\n";
  FreeErrorNames();
  if (!ScreenFitsMGraph2()) {
    ExpectStartError3(file, env);
    return;
  }
  // The boxes as the program shows them.
  MsgBoxHook = ShowWindowMsgBox;
  ErrorDialogHook = ShowErrorDialog;
  const MGraphRunSeen seen = RunMGraph2Window(file, env);
  // The notice that a new configuration file is made, the error box about the data, then
  // the chart window.
  ASSERT_EQ(seen.modal.size(), 3u) << ::testing::PrintToString(seen.modal);
  EXPECT_EQ(seen.modal[0].rfind("box: The chart data file names no configuration file.", 0), 0u) << seen.modal[0];
  EXPECT_EQ(seen.modal[1], "TErrorMes");
  EXPECT_EQ(seen.modal[2], "Tpdiagr2");
  ExpectShownInTurn(seen);
}

TEST_F(SampleWindows, OnEveryScreenSize) {
  if (vxtest::InSmallScreenChild()) GTEST_SKIP();
  for (const char *config : {"screen-1024x768.json", "screen-1280x1024.json", "screen-1366x768.json", "screen-1600x1200.json"}) {
    SCOPED_TRACE(config);
    vxtest::ExpectPassOnScreen(config, "SampleWindows.EverySampleInsideTheScreen:SampleWindows.NoticeBeforeTheChartEndsNothing");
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
