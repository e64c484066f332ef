// The chart samples that ship beside the programs, opened as MGraph2 opens them: every
// chart data file and the SVG drawing run through the dispatcher into the real chart
// windows, and none of them answers with an error or a message box. Then one sample of each
// family opened as a person does, with MGraph2's load button and file dialog or as the
// program's argument: the chart window comes up with its drawing.
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chartapp/ChartKinds.h"
#include "chartapp/ChartRun.h"
#include "chartapp/win/MGMain.h"
#include "chartapp/win/PSvg.h"
#include "charts/HGrafikFormat.h"
#include "charts/HGrafikLib1.h"
#include "charts/LineDiagramParams.h"
#include "charts/PDendro2.h"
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
#include "support/win/HWFileSelect3.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "tests/chartapp/mgraph_saved_state.h"
#include "tests/chartapp/win/real_chart_windows.h"
#include "tests/chartapp/win/sample_folder.h"
#include "tests/charts/page_texts.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_errors;
std::vector<std::string> g_boxes;
std::vector<std::string> g_windows;  // the modal windows that came up, by class

class ChartSamples : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    savedDialog_ = ErrorDialogHook;
    savedBox_ = MsgBoxHook;
    savedScreen_ = ChartScreenSizeHook;
    savedXY_ = XYFormatDialogHook;
    savedWindowHook_ = ChartWindowHook;
    savedUserData_ = UserDataDir;
    savedLanguage_ = Language;
    cwd_ = fs::current_path();
    windows_ = std::make_unique<RealChartWindows>();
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
    CreateRegistry();
    StartSampleFolder(dir_.Path());
    if (HasFatalFailure()) return;
    fs::current_path(dir_.Path());
  }
  void TearDown() override {
    fs::current_path(cwd_);
    windows_.reset();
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
  std::unique_ptr<RealChartWindows> windows_;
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

// A drawn page: an empty one has no ink, the sparest sample (a dendrogram of four leaves)
// about 0.2 %.
constexpr double kInked = 0.001;
// Share of the page's pixels, as the box shows it, that differ from its most common colour.
double Ink(VxPageBox *box) {
  const QImage shot = box->grab(box->PageRect()).toImage();
  QHash<QRgb, int> count;
  int all = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) {
      ++count[shot.pixel(x, y)];
      ++all;
    }
  int most = 0;
  for (int n : count) most = std::max(most, n);
  return all ? 1.0 - static_cast<double>(most) / all : 0;
}

// MGraph2's main window on the sample copy, with the real chart windows.
class ChartSamplesOpened : public ChartSamples {
 protected:
  void SetUp() override {
    ChartSamples::SetUp();
    if (HasFatalFailure()) return;
    saved_ = std::make_unique<SavedMGraphState>();
    env_ = SampleStartEnv(dir_.Path());
  }
  void TearDown() override {
    delete main_.data();
    saved_.reset();
    ChartSamples::TearDown();
  }
  // A case begins with no errors or boxes left from the one before; the kind's window row.
  const ChartKindRow *BeginCase(int kind) {
    g_errors.clear();
    g_boxes.clear();
    ClearErrorStack();
    return FindChartKind(kind, true);
  }
  // MGraph2 started with args; up and shown.
  Tpmainmenu *Start(const std::vector<std::string> &args) {
    FreeErrorNames();  // a start loads them again, as the program does once
    main_ = new Tpmainmenu(nullptr, args, &env_);
    EXPECT_EQ(main_->StartError(), 0);
    main_->show();
    EXPECT_TRUE(wintest::WaitUntil([&] { return main_ && main_->isVisible(); }));
    return main_;
  }

  // What the chart window showed once it had drawn; the window is then closed by its frame.
  struct Shown {
    bool up = false;
    int boxes = 0;
    double ink = 0;
    std::vector<std::shared_ptr<const vxgdi::Page>> pages;  // as the window showed them
  };
  static void NoteDrawing(QWidget *w, Shown &shown) {
    shown.up = true;
    wintest::WaitUntil([&] {
      shown.boxes = 0;
      shown.ink = 0;
      for (VxPageBox *box : w->findChildren<VxPageBox *>()) {
        if (!box->isVisible() || !box->page()) continue;
        ++shown.boxes;
        shown.ink = std::max(shown.ink, Ink(box));
      }
      return shown.ink > kInked;
    });
    shown.pages.clear();
    for (VxPageBox *box : w->findChildren<VxPageBox *>())
      if (box->isVisible() && box->page()) shown.pages.push_back(box->page());
  }
  // Answers the chart window of the class. An analysis window draws in a window of its own:
  // its buttons run are clicked in turn, the last opens the drawn window.
  static std::unique_ptr<wintest::ModalAnswer> AnswerChart(const char *windowClass, Shown &shown,
                                                           const std::vector<const char *> &run, const char *drawn) {
    return std::make_unique<wintest::ModalAnswer>(windowClass, [&shown, run, drawn](QWidget *w) {
      wintest::DriveWindow d(w);
      if (run.empty()) {
        NoteDrawing(w, shown);
      } else {
        for (size_t i = 0; i + 1 < run.size(); ++i) ASSERT_TRUE(d.Click(run[i]));
        wintest::ModalAnswer inner(drawn, [&](QWidget *p) {
          NoteDrawing(p, shown);
          wintest::DriveWindow(p).CloseByFrame();
        });
        ASSERT_TRUE(d.Click(run.back()));
        EXPECT_TRUE(inner.Done());
      }
      d.CloseByFrame();
    });
  }

  std::unique_ptr<SavedMGraphState> saved_;
  MGraphStartEnv env_;
  QPointer<Tpmainmenu> main_;
};

struct SampleCase {
  const char *file;
  int kind;
  bool byArgument;  // else through the load button's file dialog
  std::vector<const char *> run = {};  // an analysis window's buttons, the last opens the drawing
  const char *drawn = nullptr;         // the window that then draws
};

// One sample of each family: bars and ranges, points and lines, polygons, factors and
// clusters, tables, vector drawings.
const SampleCase kOpened[] = {
    {"RANGES.MVQ", 1, false},  {"TAXATIME.MVQ", 2, true},  {"POINTS.MVQ", 6, true},
    {"LINES.MVQ", 3, false},   {"POLYGON.MVQ", 20, false}, {"FACTORS.MVQ", 60, true, {"Button1", "BtDiagr"}, "Tpdiagr2"},
    {"TAXA.MVQ", 80, false, {"Button1"}, "Tdendrogramm"},   {"TABLE.MVQ", 31, false},   {"VECTOR.MVQ", 33, true},
    {"DRAWING.SVG", 32, true},
};

TEST_F(ChartSamplesOpened, EachFamilyShowsItsDrawing) {
  for (const SampleCase &c : kOpened) {
    SCOPED_TRACE(c.file);
    const ChartKindRow *row = BeginCase(c.kind);
    ASSERT_NE(row, nullptr);
    Shown shown;
    std::unique_ptr<wintest::ModalAnswer> chart;
    if (c.byArgument) {
      delete main_.data();
      chart = AnswerChart(row->className, shown, c.run, c.drawn);
      Start({"mgraph2", dir_.Path(c.file)});
    } else {
      if (!main_) Start({"mgraph2"});
      SourcePath = dir_.Path() + "/";
      std::string listed;
      wintest::ModalAnswer dialog("TFileSelect", [&](QWidget *w) {
        auto *d = static_cast<TFileSelect *>(w);
        wintest::DriveWindow drive(w);
        QListWidget *list = d->ListBox1;
        // The list shows captions: the row is found by the file name shown below it.
        for (int i = 0; i < list->count(); ++i) {
          ASSERT_TRUE(drive.ClickRow(list, i));
          const std::string name = GetText(d->eRealName);
          if (name.size() >= std::string(c.file).size() && name.ends_with(c.file)) {
            listed = ToWin1252(list->item(i)->text());
            break;
          }
        }
        ASSERT_FALSE(listed.empty()) << "not listed";
        chart = AnswerChart(row->className, shown, c.run, c.drawn);
        drive.Click(d->Button1);
      });
      ASSERT_TRUE(wintest::DriveWindow(main_).Click(main_->Button1));
      EXPECT_TRUE(dialog.Done());
      // The chosen file goes on top of MGraph2's list.
      ASSERT_GT(main_->Lb1->count(), 0);
      EXPECT_EQ(ToWin1252(main_->Lb1->item(0)->text()), dir_.Path(c.file));
    }
    ASSERT_TRUE(chart);
    // A file named on the command line runs once MGraph2's window shows.
    EXPECT_TRUE(wintest::WaitUntil([&] { return chart->Done(); })) << "no window " << row->className;
    EXPECT_TRUE(shown.up);
    EXPECT_GT(shown.boxes, 0);
    EXPECT_GT(shown.ink, kInked);
    EXPECT_EQ(g_errors, std::vector<std::string>{});
    EXPECT_EQ(g_boxes, std::vector<std::string>{});
    EXPECT_TRUE(wintest::WaitUntil([&] { return main_ && main_->isVisible(); }));  // back after the chart
    if (c.byArgument) delete main_.data();
  }
}

// Every sample opened as its program argument, as a researcher opens it, and its page read as
// a reader reads it: no text over another, and what each sample is there to show.
struct PageCase {
  const char *file;
  int kind;
  std::vector<const char *> run = {};
  const char *drawn = nullptr;
};
const PageCase kPages[] = {
    {"RANGES.MVQ", 1},   {"TAXATIME.MVQ", 2}, {"LINES.MVQ", 3},    {"PRESENCE.MVQ", 4, {"Button1"}, "Tdendrogramm"},
    {"ADJUST.MVQ", 5, {"Button2"}, "TChart3b"},                   {"POINTS.MVQ", 6},  {"SECTION.MVQ", 7},
    {"GRAIN.MVQ", 8},    {"BASE.MVQ", 10},    {"SIMILAR.MVQ", 11, {"Button1"}, "Tdendrogramm"},
    {"POLYGON.MVQ", 20}, {"PLATE.MVQ", 30},   {"TABLE.MVQ", 31},   {"DRAWING.SVG", 32},
    {"VECTOR.MVQ", 33},  {"FACTORS.MVQ", 60, {"Button1", "BtDiagr"}, "Tpdiagr2"},
    {"TAXA.MVQ", 80, {"Button1"}, "Tdendrogramm"},
};

// The records of a page that draw with a pen or brush of this colour.
bool UsesColour(const vxgdi::Page &page, int32_t colour, bool brush) {
  for (const vxgdi::Record &r : page.records) {
    if (auto p = std::get_if<vxgdi::RecPen>(&r); p && !brush && p->pen.colour == colour) return true;
    if (auto b = std::get_if<vxgdi::RecBrush>(&r);
        b && brush && b->brush.colour == colour && b->brush.style == vxgdi::BrushStyle::Solid)
      return true;
  }
  return false;
}

const pagetexts::Ink *Find(const std::vector<pagetexts::Ink> &texts, const std::string &t) {
  for (const pagetexts::Ink &i : texts)
    if (i.text == t) return &i;
  return nullptr;
}

TEST_F(ChartSamplesOpened, EverySamplePageReadsAsDrawn) {
  // A comment line over the point diagram's header.
  {
    std::ifstream in(dir_.Path("POINTS.MVQ"), std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    std::ofstream(dir_.Path("NOTED.MVQ"), std::ios::binary) << body.str() << "#COMMENT Measured by hand\r\n";
  }
  std::vector<PageCase> cases(std::begin(kPages), std::end(kPages));
  cases.push_back({"NOTED.MVQ", 6});
  for (const PageCase &c : cases) {
    SCOPED_TRACE(c.file);
    const ChartKindRow *row = BeginCase(c.kind);
    ASSERT_NE(row, nullptr);
    Shown shown;
    delete main_.data();
    std::unique_ptr<wintest::ModalAnswer> chart = AnswerChart(row->className, shown, c.run, c.drawn);
    Start({"mgraph2", dir_.Path(c.file)});
    // The file named on the command line runs once MGraph2's window shows.
    EXPECT_TRUE(wintest::WaitUntil([&] { return chart->Done(); })) << "no window " << row->className;
    EXPECT_EQ(g_errors, std::vector<std::string>{});
    EXPECT_EQ(g_boxes, std::vector<std::string>{});
    ASSERT_FALSE(shown.pages.empty()) << "no page shown";
    const vxgdi::Page &page = *shown.pages.front();
    const std::vector<pagetexts::Ink> texts = pagetexts::TextsOf(page);
    EXPECT_EQ(pagetexts::Meeting(texts), std::vector<std::string>{});
    const std::string file = c.file;
    if (file == "DRAWING.SVG") {
      EXPECT_TRUE(UsesColour(page, 0xC8E6F0, true)) << "the box filled #f0e6c8";
      EXPECT_TRUE(UsesColour(page, 0x004080, false)) << "the ring drawn #804000";
    } else if (file == "ADJUST.MVQ") {
      std::ifstream in(dir_.Path("ADJUST-Ad.MVQ"), std::ios::binary);
      std::vector<std::string> rows;
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != ';' && line[0] != '#') rows.push_back(line);
      }
      EXPECT_EQ(rows, (std::vector<std::string>{"Jurassic\tArietites\t-199.00\t-191.00\t-1\t1",
                                                "Jurassic\tAsteroceras\t-199.00\t-191.00\t-1\t1",
                                                "Jurassic\tUptonia\t-199.00\t-191.00\t-1\t1",
                                                "Jurassic\tUptonia\t-191.00\t-183.00\t-1\t1"}));
    } else if (file == "BASE.MVQ") {
      // A row for each further link: the occurrences under the genera, the localities beside
      // the occurrences, every name whole in its box.
      const pagetexts::Ink *genera = Find(texts, "Genera"), *occ = Find(texts, "Occurrences"),
                           *loc = Find(texts, "Localities"), *species = Find(texts, "Species");
      ASSERT_TRUE(genera && occ && loc && species);
      EXPECT_EQ(genera->top, species->top);
      EXPECT_GT(occ->top, genera->bottom);
      EXPECT_EQ(loc->top, occ->top);
      EXPECT_LT(occ->right, loc->left);
    } else if (file == "LINES.MVQ") {
      EXPECT_TRUE(UsesColour(page, LineDiagram.line1Color, false));
      EXPECT_TRUE(UsesColour(page, LineDiagram.line2Color, false));
      EXPECT_NE(LineDiagram.line1Color, LineDiagram.line2Color) << "the legend tells the lines apart";
    } else if (file == "PRESENCE.MVQ") {
      EXPECT_TRUE(UsesColour(page, Dendrogram.legendLineCol, false)) << "the level scale";
    } else if (file == "NOTED.MVQ") {
      EXPECT_NE(Find(texts, "Shell size"), nullptr);
      EXPECT_NE(Find(texts, "Measured by hand"), nullptr);
    } else if (file == "GRAIN.MVQ") {
      EXPECT_NE(Find(texts, "Core A"), nullptr);
      EXPECT_NE(Find(texts, "Core B"), nullptr);
    } else if (file == "PLATE.MVQ") {
      EXPECT_NE(Find(texts, "10 mm"), nullptr) << "the scale bar's label";
    }
  }
}

}  // namespace
