// Room for every text of every chart, as a person gets the chart: a data file of each kind
// with texts of 1, 20 and 95 characters in every place the kind shows one, opened through
// MGraph2's dispatcher into its real window on papers A5, A4 and A3 with margins of 0, 10
// and 25 mm, on screens of 1280 x 1024 and 1600 x 1200; the page the window shows and every
// page its Write button writes (read back by libwmf's wmf2svg) have no text that meets
// another text, a line or a filled shape, and each of the chart's texts whole or ending in
// the mark. The product of kinds, texts, papers and margins is covered with every paper and
// margin pair for each kind and text, the pairs shared between the two screens.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chartapp/ChartRun.h"
#include "chartapp/win/PSvg.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "charts/PGeo.h"
#include "charts/win/ChartWindows.h"
#include "charts/win/HGrafikWin.h"
#include "common/vx_tmpdir.h"
#include "platform/gdi/VxMetafile.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "tests/chartapp/mgraph_saved_state.h"
#include "tests/chartapp/win/sample_folder.h"
#include "tests/charts/page_room.h"

namespace fs = std::filesystem;

namespace {

std::vector<int32_t> g_errors;
std::vector<std::string> g_boxes;

// A text of n characters for the place tag names: the tag's first letter alone, or the tag
// and words of a section's description, no blank at its end.
std::string Text(size_t n, const std::string &tag) {
  static const char *const words[] = {"marl",   "with",  "ammonites", "from",  "the",  "lower", "lias",   "of",
                                      "bed",    "seven", "quarry",    "north", "face", "grey",  "shale",  "and",
                                      "nodules", "above", "the",      "hard",  "band", "near",  "stream", "cut"};
  if (n == 1) return tag.substr(0, 1);
  std::string t = tag;
  for (size_t i = 0; t.size() < n; ++i) t += std::string(" ") + words[(i * 7 + tag.size()) % std::size(words)];
  t.resize(n);
  if (t.back() == ' ') t.back() = 'x';
  return t;
}

// One kind's files for a text length: the data file and the files beside it, the texts the
// chart shows as they are given, and how its window is driven.
struct KindFiles {
  std::map<std::string, std::string> files;  // name in the folder: content
  std::vector<std::string> own;
  std::vector<std::string> shown;  // of them, those the chart always shows
};

struct KindCase {
  int kind;
  const char *window;
  std::vector<const char *> run;  // an analysis window's buttons; the last opens the drawing
  const char *drawn;              // that window
  const char *write;              // the drawing window's Write button ("^W": its key Ctrl+W)
  const char *field;              // its output field
  std::function<KindFiles(size_t n)> make;
};

std::string Lines(const std::vector<std::string> &lines) {
  std::string s;
  for (const std::string &l : lines) s += l + "\r\n";
  return s;
}

const KindCase kKinds[] = {
    {1, "TChart3b", {}, nullptr, "^W", "etfile",
     [](size_t n) {
       KindFiles k;
       std::vector<std::string> data = {";C: Ranges", ";D: 1,K1.CFG,K1.PSC", "#TITLE\t" + Text(n, "Title species")};
       const double from[] = {10, 10, 16, 24, 30}, to[] = {18, 14, 27, 33, 40};
       for (int i = 0; i < 5; ++i) {
         const std::string name = Text(n, std::string(1, static_cast<char>('A' + i)) + "species");
         data.push_back(name + "\t" + IntStr(static_cast<int32_t>(from[i])) + "\t" + IntStr(static_cast<int32_t>(to[i])));
         k.own.push_back(CutToSlot(name, 80));  // as a data line holds it
       }
       k.files["K1.MVQ"] = Lines(data);
       k.files["K1.PSC"] = Lines({Text(n, "Lower bed") + "\t10", Text(n, "Middle bed") + "\t20", Text(n, "Upper bed") + "\t30", ";"});
       k.own.push_back(Text(n, "Title species"));
       for (const char *t : {"Lower bed", "Middle bed", "Upper bed"}) k.own.push_back(CutToSlot(Text(n, t), 47));
       k.shown = k.own;
       return k;
     }},
    {2, "TPpolygon", {}, nullptr, "Button2", "etfile",
     [](size_t n) {
       KindFiles k;
       k.files["K2.MVQ"] = Lines({";C: Taxa in time", ";D: 2,K2.CFG,K2.PSC", "LABEL HEAD;" + Text(n, "Heading taxa"),
                                  "LABEL X;" + Text(n, "Xtitle age"), "LABEL Y;" + Text(n, "Ytitle count"),
                                  "DATA -25;-5", "DATA -15;0", "DATA -20;-20"});
       k.files["K2.PSC"] = Lines({Text(n, "Late stage") + "\t-10\tFF", Text(n, "Middle stage") + "\t-20\tFF00",
                                  Text(n, "Early stage") + "\t-30\tFF0000"});
       for (const char *t : {"Heading taxa", "Xtitle age", "Ytitle count", "Late stage", "Middle stage", "Early stage"})
         k.own.push_back(Text(n, t));
       k.shown.assign(k.own.begin(), k.own.begin() + 3);  // the scale's names only in its strip, off at start
       return k;
     }},
    {3, "Tpcurv", {}, nullptr, "Button2", "etfile",
     [](size_t n) {
       KindFiles k;
       k.files["K3.MVQ"] = Lines({";C: Lines", ";D: 3,K3.CFG,,0,0,0", "LABEL HEAD;" + Text(n, "Heading lines"),
                                  "LABEL X;" + Text(n, "Xtitle bed"), "LABEL Y;" + Text(n, "Ytitle count"),
                                  "LABEL     1;" + Text(n, "First line"), "LABEL     2;" + Text(n, "Second line"),
                                  "LABEL     3;" + Text(n, "Third line"), "DATA;0;2;8;5", "DATA;5;6;4;3", "DATA;10;4;2;7"});
       for (const char *t : {"Heading lines", "Xtitle bed", "Ytitle count", "First line", "Second line", "Third line"})
         k.own.push_back(Text(n, t));
       k.shown = k.own;
       return k;
     }},
    {4, "TCorrelation", {"Button1"}, "Tdendrogramm", "Button2", "ezfile",
     [](size_t n) {
       KindFiles k;
       k.files["K4.MVQ"] = Lines({";C: Presence", ";D: 4,K4.CFG,K4.LST,0,0,0", "    1    1", "    1    2", "    1    3",
                                  "    2    2", "    2    3", "    2    4", "    3    1", "    3    4", "    4    1",
                                  "    4    2", "    4    4"});
       std::vector<std::string> names;
       for (const char *t : {"Kalkberg", "Hohlenstein", "Steinbruch", "Jokulsa"}) names.push_back(Text(n, t));
       k.files["K4.LST"] = Lines(names);
       k.own = k.shown = names;
       return k;
     }},
    {6, "Tpdiagr2", {}, nullptr, "Button2", "etfile",
     [](size_t n) {
       KindFiles k;
       k.files["K6.MVQ"] = Lines({";C: Points", ";D: 6,K6.CFG,,0,0,0", "LABEL HEAD;" + Text(n, "Heading shells"),
                                  "LABEL X;" + Text(n, "Xtitle length"), "LABEL Y;" + Text(n, "Ytitle width"),
                                  "DATA POINT;12;8;" + Text(n, "Apoint") + ";$0000FF",
                                  "DATA POINT;15;9;" + Text(n, "Bpoint") + ";$0000FF",
                                  "DATA POINT;21;13;" + Text(n, "Cpoint") + ";$FF0000",
                                  "DATA POINT;18;12;" + Text(n, "Dpoint") + ";$FF0000",
                                  "DATA LINE;12#15;10#11;" + Text(n, "Eline"), "DATA AREA;19#22;8#10;" + Text(n, "Farea")});
       for (const char *t : {"Heading shells", "Xtitle length", "Ytitle width", "Apoint", "Bpoint", "Cpoint", "Dpoint",
                             "Eline", "Farea"})
         k.own.push_back(Text(n, t));
       k.shown.assign(k.own.begin(), k.own.end() - 1);  // areas are labelled only when asked
       return k;
     }},
    {7, "TPGeoChart", {}, nullptr, "Button2", "etfile",
     [](size_t n) {
       KindFiles k;
       k.files["K7.MVQ"] = Lines({";C: Section", ";D: 7,K7.CFG", "N;" + Text(n, "Name cliff"),
                                  "D;1;10;0;C0C0C0;1;" + Text(n, "Marl layer"), "D;2;4;20;FFFF00;2;" + Text(n, "Sandstone"),
                                  "D;3;6;0;FFFFFF;1;" + Text(n, "Upper marl"), "B;3;" + Text(n, "Belemnites"), "B;2;" + Text(n, "Ammonites"), "O;2;1/3",
                                  "S;" + Text(n, "Sample one") + ";1;2;4"});
       k.files["LITHOL.PAR"] = Lines({Text(n, "Lmarl") + "\t1\tC0C0C0", Text(n, "Lsandstone") + "\t2\tFFFF00"});
       for (const char *t : {"Name cliff", "Lmarl", "Lsandstone"}) k.own.push_back(Text(n, t));
       // As the slots hold them.
       for (const char *t : {"Marl layer", "Sandstone", "Upper marl"}) k.own.push_back(CutToSlot(Text(n, t), 15));
       for (const char *t : {"Belemnites", "Ammonites"}) k.own.push_back(CutToSlot(Text(n, t), 11));
       k.own.push_back(CutToSlot(Text(n, "Sample one"), 23));
       // The name only in the title band of a top margin over 16 mm, the fossils as symbols.
       k.shown = {k.own[1], k.own[2], k.own[3], k.own[4], k.own[5], k.own.back()};
       return k;
     }},
    {8, "TChBar", {}, nullptr, "Button2", "etfile",
     [](size_t n) {
       KindFiles k;
       k.files["K8.MVQ"] = Lines({";C: Grain", ";D: 8,K8.CFG,,0,0,0", "L 1," + Text(n, "Sand grains"), "L 2," + Text(n, "Silt grains"),
                                  "L 3," + Text(n, "Clay grains"), "T 1," + Text(n, "Core A"), "V 1,1,5", "V 1,2,3", "V 1,3,2",
                                  "T 2," + Text(n, "Core B"), "V 2,1,2", "V 2,2,4", "V 2,3,4"});
       for (const char *t : {"Sand grains", "Silt grains", "Clay grains", "Core A", "Core B"}) k.own.push_back(Text(n, t));
       k.shown = k.own;
       return k;
     }},
    {10, "TDBStru", {}, nullptr, "Button2", "etfile",
     [](size_t n) {
       KindFiles k;
       k.files["K10.MVQ"] = Lines({";C: Base", ";D: 10,K10.CFG,,0,0,0", "C+", Text(n, "Species table"), "S+", ".Genus", "C+",
                                   Text(n, "Genera table"), "C-", "R+", ".Occurrences", "C+", Text(n, "Occurrences"), "C-",
                                   "C-"});
       for (const char *t : {"Species table", "Genera table", "Occurrences"}) k.own.push_back(Text(n, t));
       k.shown = k.own;
       return k;
     }},
    {20, "TPpolygon", {}, nullptr, "Button2", "etfile",
     [](size_t n) {
       KindFiles k;
       k.files["K20.MVQ"] = Lines({";C: Polygons", ";D: 20,K20.CFG,K20.PSC", "LABEL HEAD;" + Text(n, "Heading diversity"),
                                   "POINT 0;-1", "LABEL NAME;" + Text(n, "Brachiopods"), "POINT -10;2", "POINT -20;2",
                                   "POINT 0;-1", "LABEL NAME;" + Text(n, "Bivalves"), "POINT 0;6", "POINT -10;6",
                                   "POINT -20;6"});
       k.files["K20.PSC"] = Lines({Text(n, "Late stage") + "\t-10\tFF", Text(n, "Middle stage") + "\t-20\tFF00",
                                   Text(n, "Early stage") + "\t-30\tFF0000"});
       for (const char *t : {"Heading diversity", "Brachiopods", "Bivalves", "Late stage", "Middle stage", "Early stage"})
         k.own.push_back(Text(n, t));
       k.shown = {k.own[0]};  // the polygons' names only in the left legend, off at start
       return k;
     }},
    {31, "TPTabs", {}, nullptr, "Button2", "etfile",
     [](size_t n) {
       KindFiles k;
       const std::string a = Text(n, "Arietites"), b = Text(n, "Kalkberg"), c = Text(n, "Uptonia"), d = Text(n, "Steinbruch");
       k.files["K31.MVQ"] = Lines({";C: Table", ";D: 31,K31.CFG", "#" + Text(n, "Title finds") + "\t1",
                                   "!S1!" + Text(n, "Species") + "\t" + Text(n, "Locality") + "\tSpecimens",
                                   a + "\t" + b + "\t12", c + "\t" + d + "\t3"});
       for (const char *t : {"Title finds", "Species", "Locality"}) k.own.push_back(Text(n, t));
       for (const std::string &t : {a, b, c, d}) k.own.push_back(t);
       k.shown.assign(k.own.begin() + 1, k.own.end());
       return k;
     }},
    {60, "TFactor", {"Button1", "BtDiagr"}, "Tpdiagr2", "Button2", "etfile",
     [](size_t n) {
       KindFiles k;
       std::vector<std::string> data = {";C: Measurements", ";D: 60,K60.CFG", "#1;" + Text(n, "Length"),
                                        "#2;" + Text(n, "Width"), "#3;" + Text(n, "Height")};
       const int values[5][3] = {{12, 8, 5}, {15, 9, 6}, {21, 13, 9}, {18, 12, 7}, {25, 14, 11}};
       for (int i = 0; i < 5; ++i)
         for (int v = 0; v < 3; ++v) data.push_back(IntStr(i + 1) + ";" + IntStr(v + 1) + ";" + IntStr(values[i][v]));
       k.files["K60.MVQ"] = Lines(data);
       for (const char *t : {"Length", "Width", "Height"}) k.own.push_back(Text(n, t));
       k.shown = k.own;
       return k;
     }},
};

struct Paper {
  const char *name;
  int format;
};
const Paper kPapers[] = {{"A5", 0}, {"A4", 2}, {"A3", 4}};
const int kMargins[] = {0, 10, 25};
const size_t kLengths[] = {1, 20, 95};

// Which paper and margin pairs a screen takes: together the two take all nine.
bool ScreenTakes(int screenIndex, int paper, int margin) {
  static const bool first[3][3] = {{true, false, true}, {false, true, false}, {true, false, true}};
  return first[paper][margin] == (screenIndex == 0);
}

class TextRoomWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    saved_ = std::make_unique<SavedMGraphState>();
    for (int c = 0; c < kChartWindowClassCount; ++c) factories_[c] = GetChartWindowFactory(static_cast<ChartWindowClass>(c));
    savedScreen_ = ChartScreenSizeHook;
    ChartScreenSizeHook = [] { return QGuiApplication::primaryScreen()->size(); };
    InstallChartWindows();
    InstallSvgWindow();
    ChartRunInMGraph2 = true;
    Language = 1;
    ErrorDialogHook = [](void *, const std::string &, const std::string &, bool) { g_errors.push_back(ErrorSlot(1).id); };
    MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
      g_boxes.push_back(caption + "|" + text);
      return kIdOk;
    };
    g_errors.clear();
    g_boxes.clear();
    StartSampleFolder(dir_.Path());
  }
  void TearDown() override {
    for (int c = 0; c < kChartWindowClassCount; ++c) SetChartWindowFactory(static_cast<ChartWindowClass>(c), factories_[c]);
    ChartScreenSizeHook = savedScreen_;
    ResetChartRun();
    saved_.reset();
  }

  // Every configuration a run may read gets the paper and the margins.
  void Configure(int format, int margin) {
    const std::string block = "[Block 2]\r\nFormat=" + IntStr(format) + "\r\nTopMargin=" + IntStr(margin) +
                              "\r\nBottomMargin=" + IntStr(margin) + "\r\nLeftMargin=" + IntStr(margin) +
                              "\r\nRightMargin=" + IntStr(margin) + "\r\n";
    for (const KindCase &k : kKinds) std::ofstream(dir_.Path("user/K" + IntStr(k.kind) + ".CFG"), std::ios::binary) << block;
    for (const char *cfg : {"PDENDRO.CFG", "ES63DIA.CFG", "MVQFAC.CFG"})
      std::ofstream(dir_.Path(std::string("user/") + cfg), std::ios::binary) << block;
  }

  // What is wrong with a drawn page: its texts and their room.
  static std::vector<std::string> Faults(const pageroom::Drawn &d, const std::vector<std::string> &own) {
    std::vector<std::string> f = pageroom::Faults(d);
    for (const std::string &s : pageroom::NotWhole(d, own)) f.push_back(s);
    return f;
  }

  // The kind opened with texts of n characters: the shown page and every written page checked.
  void Check(const KindCase &k, size_t n) {
    const KindFiles files = k.make(n);
    for (const auto &[name, content] : files.files) std::ofstream(dir_.Path(name), std::ios::binary) << content;
    const std::string data = dir_.Path("K" + IntStr(k.kind) + ".MVQ");
    const std::string outDir = dir_.Path("out");
    fs::remove_all(outDir);
    fs::create_directories(outDir);
    std::vector<std::shared_ptr<const vxgdi::Page>> shown;
    auto act = [&](QWidget *w) {
      wintest::DriveWindow d(w);
      // The page the window shows once it has drawn.
      EXPECT_TRUE(wintest::WaitUntil([&] {
        shown.clear();
        for (VxPageBox *box : w->findChildren<VxPageBox *>())
          if (box->isVisible() && box->page()) shown.push_back(box->page());
        return !shown.empty();
      })) << "nothing shown";
      auto *edit = d.Find<QLineEdit>(k.field);
      ASSERT_NE(edit, nullptr);
      ASSERT_TRUE(d.ClickAndReplace(edit, QString::fromStdString(outDir + "/page.wmf")));
      if (std::string(k.write) == "^W") {
        ASSERT_TRUE(d.Key(Qt::Key_Tab));  // the name is taken when the field is left
        ASSERT_TRUE(d.Key(Qt::Key_W, Qt::ControlModifier));
      } else {
        ASSERT_TRUE(d.Click(k.write));
      }
      d.CloseByFrame();
    };
    std::unique_ptr<wintest::ModalAnswer> chart;
    if (k.run.empty()) {
      chart = std::make_unique<wintest::ModalAnswer>(k.window, act);
    } else {
      chart = std::make_unique<wintest::ModalAnswer>(k.window, [&](QWidget *w) {
        wintest::DriveWindow d(w);
        for (size_t i = 0; i + 1 < k.run.size(); ++i) ASSERT_TRUE(d.Click(k.run[i]));
        wintest::ModalAnswer inner(k.drawn, act);
        ASSERT_TRUE(d.Click(k.run.back()));
        EXPECT_TRUE(inner.Done()) << "no window " << k.drawn;
        d.CloseByFrame();
      });
    }
    EXPECT_EQ(RunChartFile(nullptr, data, false), 0);
    EXPECT_TRUE(chart->Done()) << "no window " << k.window;
    // The section's slots hold 15 characters of a layer's name, 11 of a fossil text, 23 of a
    // sample's: a longer one is cut, and the chart says so.
    if (k.kind == 7 && n > 11) {
      EXPECT_FALSE(g_errors.empty());
      EXPECT_EQ(g_errors, std::vector<int32_t>(g_errors.size(), kGeoTextCut));
    } else {
      EXPECT_EQ(g_errors, std::vector<int32_t>{});
    }
    EXPECT_EQ(g_boxes, std::vector<std::string>{});
    g_errors.clear();
    g_boxes.clear();
    ClearErrorStack();
    ASSERT_FALSE(shown.empty());
    std::vector<pageroom::Drawn> pages;  // every page shown or written
    for (const auto &page : shown) {
      pages.push_back(pageroom::FromPage(*page));
      EXPECT_EQ(Faults(pages.back(), files.own), std::vector<std::string>{}) << "shown";
    }
    int written = 0;
    for (const auto &e : fs::directory_iterator(outDir)) {
      if (UpperCopy(e.path().extension().string()) != ".WMF") continue;
      ++written;
      SCOPED_TRACE(e.path().filename().string());
      vxgdi::Page page;
      ASSERT_EQ(vxgdi::ReadMetafileFile(e.path().string(), page), 0);
      pages.push_back(pageroom::FromPage(page));
      EXPECT_EQ(Faults(pages.back(), files.own), std::vector<std::string>{}) << "written";
      // The reader places texts by two of them apart across: a page with fewer is not read.
      if (pageroom::InkedTexts(page).size() < 2) continue;
      const pageroom::ReadBack rb = pageroom::WmfAsDrawn(e.path().string(), outDir + "/read.svg", page);
      EXPECT_EQ(rb.error, "");
      EXPECT_EQ(Faults(rb.drawn, files.own), std::vector<std::string>{}) << "read by wmf2svg";
    }
    EXPECT_GT(written, 0) << "nothing written";
    // None of the texts the chart shows is left out.
    std::vector<std::string> missing;
    for (const std::string &t : files.shown)
      if (!pageroom::Shows(pages, t)) missing.push_back(t);
    EXPECT_EQ(missing, std::vector<std::string>{});
  }

  // Every kind and text length on this screen's share of papers and margins.
  void OnThisScreen(int screenIndex) {
    // VX_TEXT_ROOM_KINDS (",6,7,") narrows the run to those kinds when looking at one.
    const std::string only = qEnvironmentVariable("VX_TEXT_ROOM_KINDS").toStdString();
    for (const KindCase &k : kKinds)
      for (size_t n : kLengths)
        for (int p = 0; p < 3; ++p)
          for (int m = 0; m < 3; ++m) {
            if (!ScreenTakes(screenIndex, p, m)) continue;
            if (!only.empty() && only.find("," + IntStr(k.kind) + ",") == std::string::npos) continue;
            SCOPED_TRACE("kind " + IntStr(k.kind) + ", " + IntStr(static_cast<int32_t>(n)) + " characters, " +
                         kPapers[p].name + ", margins " + IntStr(kMargins[m]) + " mm");
            Configure(kPapers[p].format, kMargins[m]);
            Check(k, n);
          }
  }

  VxTempDir dir_{"textroom"};
  std::unique_ptr<SavedMGraphState> saved_;
  std::array<ChartWindowFactory, kChartWindowClassCount> factories_{};
  QSize (*savedScreen_)() = nullptr;
};

// The screen of this test program (a child started by the tests below).
TEST_F(TextRoomWindows, EveryKindOnThisScreen) {
  const QByteArray screen = qgetenv("VX_TEXT_ROOM_SCREEN");
  if (screen.isEmpty()) GTEST_SKIP() << "runs on each screen from the tests below";
  OnThisScreen(screen == "1" ? 1 : 0);
}

// The test above in a child on a screen of that size, a few kinds to a child so that each
// stays well inside the test's time limit on a loaded machine.
struct ScreenShare {
  const char *config;
  const char *index;
  const char *kinds;  // as VX_TEXT_ROOM_KINDS takes them
};

class TextRoomScreens : public ::testing::TestWithParam<ScreenShare> {};

TEST_P(TextRoomScreens, EveryKindFits) {
  const ScreenShare &s = GetParam();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", QString("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/" + s.config);
  env.insert("VX_TEXT_ROOM_SCREEN", s.index);
  env.insert("VX_TEXT_ROOM_KINDS", s.kinds);
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TextRoomWindows.EveryKindOnThisScreen"});
  ASSERT_TRUE(p.waitForFinished(-1));  // the test runner's own limit bounds it
  const std::string out = QString::fromLocal8Bit(p.readAll()).toStdString();
  EXPECT_EQ(p.exitCode(), 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// Kinds 4, 6 and 7 take longest (together over 1400 s at load 50): one to a child.
const ScreenShare kShares[] = {
    {"screen-1280x1024.json", "0", ",1,2,3,"}, {"screen-1280x1024.json", "0", ",4,"},
    {"screen-1280x1024.json", "0", ",6,"},     {"screen-1280x1024.json", "0", ",7,"},
    {"screen-1280x1024.json", "0", ",8,10,"},  {"screen-1280x1024.json", "0", ",20,31,60,"},
    {"screen-1600x1200.json", "1", ",1,2,3,"}, {"screen-1600x1200.json", "1", ",4,"},
    {"screen-1600x1200.json", "1", ",6,"},     {"screen-1600x1200.json", "1", ",7,"},
    {"screen-1600x1200.json", "1", ",8,10,"},  {"screen-1600x1200.json", "1", ",20,31,60,"},
};

// A kind left out of the shares would never be checked on a screen.
TEST(TextRoomShares, EveryKindOnEveryScreen) {
  for (const char *index : {"0", "1"})
    for (const KindCase &k : kKinds) {
      bool found = false;
      for (const ScreenShare &s : kShares)
        found = found || (std::string(s.index) == index &&
                          std::string(s.kinds).find("," + IntStr(k.kind) + ",") != std::string::npos);
      EXPECT_TRUE(found) << "kind " << k.kind << " on screen " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, TextRoomScreens, ::testing::ValuesIn(kShares),
                         [](const ::testing::TestParamInfo<ScreenShare> &i) {
                           std::string name = std::string(i.param.index[0] == '0' ? "At1280x1024" : "At1600x1200") + "_Kinds";
                           for (const char *c = i.param.kinds; *c; ++c)
                             name += *c == ',' ? (c[1] ? "_" : "") : std::string(1, *c);
                           return name;
                         });

}  // namespace
