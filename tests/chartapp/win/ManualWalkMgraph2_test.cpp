// MGraph2's manual walked as a user walks it: a fresh home without settings, the working
// folder the start script makes, the samples copied as getting started copies them, then
// every sample in the manual's order opened through MGraph2's own window, its buttons
// pressed and what they write checked; once on a first start and once on a later one.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chartapp/ChartRun.h"
#include "chartapp/win/MGMain.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/HGrafikWin.h"
#include "commands/manual_blocks_testutil.h"
#include "common/vx_tmpdir.h"
#include "platform/os/osfile.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"
#include "support/win/HWError3.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "tests/chartapp/mgraph_saved_state.h"
#include "tests/chartapp/win/mgraph2_drive.h"
#include "tests/chartapp/win/real_chart_windows.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDocs = fs::path(VX_SOURCE_DIR) / "docs";

std::string Slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The visible button whose caption (without its accelerator) is the manual's word.
QPushButton *ButtonCalled(QWidget *w, const std::string &caption) {
  for (QPushButton *b : w->findChildren<QPushButton *>())
    if (b->isVisible() && ToWin1252(QString(b->text()).remove('&')) == caption) return b;
  return nullptr;
}

// A button the manual names in an analysis window, and the window it opens (none: it writes).
struct Press {
  const char *caption;
  const char *opens = nullptr;
  const char *inOpened = nullptr;  // a button then pressed in the window opened
};

// A sample of a section, in the manual's order: the window that shows it, its output field
// and write button (a chart that writes), or the buttons of an analysis.
struct SectionCase {
  const char *file;
  const char *window;
  const char *edit = nullptr;
  const char *write = nullptr;
  std::vector<Press> presses = {};
  std::vector<const char *> written = {};  // files the presses write beside the sample
  const char *picture = nullptr;           // output named after this picture
};

// The file of page n of a chart written under name (SECTION.WMF: SECTION_1.WMF).
std::string PageFile(const std::string &name, int n) {
  const fs::path p(name);
  return (p.parent_path() / (p.stem().string() + "_" + std::to_string(n) + p.extension().string())).string();
}

const SectionCase kSections[] = {
    {"RANGES.MVQ", "TChart3b", "etfile", "BtWrite"},
    {"TAXATIME.MVQ", "TPpolygon", "etfile", "Button2"},
    {"POLYGON.MVQ", "TPpolygon", "etfile", "Button2"},
    {"LINES.MVQ", "Tpcurv", "etfile", "Button2"},
    {"PRESENCE.MVQ", "TCorrelation", nullptr, nullptr, {{"Start", "Tdendrogramm"}}},
    {"SIMILAR.MVQ", "TCorrelation", nullptr, nullptr, {{"Start", "Tdendrogramm"}}},
    {"ADJUST.MVQ", "TChartv", nullptr, nullptr, {{"Write", "TChart3b"}}},
    {"POINTS.MVQ", "Tpdiagr2", "etfile", "Button2"},
    {"SECTION.MVQ", "TPGeoChart", "etfile", "Button2"},
    {"GRAIN.MVQ", "TChBar", "etfile", "Button2"},
    {"BASE.MVQ", "TDBStru"},
    {"PLATE.MVQ", "Tpfig", "etfile", "Button2", {}, {}, "SHELL"},
    {"TABLE.MVQ", "TPTabs", "etfile", "Button2"},
    {"DRAWING.SVG", "TSvg", "ezfile", "Button2"},
    {"VECTOR.MVQ", "TVec", "etfile", "Button2"},
    {"FACTORS.MVQ", "TFactor", nullptr, nullptr, {{"Start"}, {"Diagramm", "Tpdiagr2"}}, {"FACTORS_D.MVQ"}},
    // The report follows once the dendrogram is written.
    {"TAXA.MVQ", "TEuclid", nullptr, nullptr, {{"Cluster", "Tdendrogramm", "Button2"}, {"Chart"}, {"Diagram", "Tpdiagr2"}},
     {"TAXA.WMF", "TAXA.RTF", "TAXA_Chart.MVQ", "TAXA_Diagramm.MVQ"}},
};

class ManualWalkMgraph2 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    const char *h = std::getenv("HOME");
    hadHome_ = h != nullptr;
    home_ = h ? h : "";
    session_ = std::make_unique<MGraph2Session>();
    // What a fresh process has: default page settings, no chart run, an empty error stack.
    ResetAllPageSettings();
    ResetChartRun();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    // A user's first start: a home of its own, no settings anywhere.
    const fs::path home = dir_.Path("home");
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    work_ = home / "Documents" / "Vendrix";
    samples_ = work_ / "samples";
    env_.programFolder = std::string(VX_BIN_DIR) + "/";
    env_.screenWidth = 1600;
    env_.screenHeight = 1200;
  }
  void TearDown() override {
    delete main_.data();
    ResetChartRun();
    session_.reset();  // puts the page settings, hooks and folders back
    if (hadHome_) setenv("HOME", home_.c_str(), 1);
    else unsetenv("HOME");
  }

  // The start script's working folder, and getting started's copy step as written, run from
  // the checkout; this build's programs stand where a release build puts them.
  void CopySamples() {
    fs::create_directories(work_);
    std::string copy;
    for (const std::string &l : manualtest::Lines(Slurp(kDocs / "getting-started.md")))
      if (l.find("cp -r build/release/bin/samples") != std::string::npos) copy = l.substr(l.find("cp -r"));
    ASSERT_FALSE(copy.empty()) << "getting started shows no copy step";
    copy.replace(copy.find("build/release/bin"), 17, fs::relative(VX_BIN_DIR, VX_SOURCE_DIR).string());
    std::string out;
    ASSERT_EQ(RunProgram({"/bin/sh", "-c", "cd \"$0\" && " + copy, VX_SOURCE_DIR}, out), 0) << copy;
    ASSERT_TRUE(fs::exists(samples_ / "RANGES.MVQ")) << copy;
  }

  // MGraph2 started as the start script starts it, in the working folder.
  void Start(const std::vector<std::string> &args) {
    delete main_.data();
    ASSERT_EQ(ChangeDir(work_.string()), 0);
    StartMGraph2(main_, args, &env_);
  }

  // "Load another file": the dialog's row whose file name shown below it is the file.
  void Load(const std::string &file) {
    bool listed = false;
    wintest::ModalAnswer dialog("TFileSelect", [&](QWidget *w) {
      auto *d = static_cast<TFileSelect *>(w);
      wintest::DriveWindow drive(w);
      // Over the folder list to the samples: up with "..", down by name.
      for (int step = 0; step < 12; ++step) {
        const fs::path here = fs::path(OsCurrentFolder());
        if (here == samples_) break;
        const std::string rel = fs::relative(samples_, here).string();
        const std::string next = rel.rfind("..", 0) == 0 ? ".." : rel.substr(0, rel.find('/'));
        const QList<QListWidgetItem *> rows = d->DLB1->findItems(QString::fromStdString(next), Qt::MatchExactly);
        ASSERT_FALSE(rows.empty()) << "no folder " << next << " in " << here;
        ASSERT_TRUE(drive.DoubleClickRow(d->DLB1, d->DLB1->row(rows[0])));
      }
      for (int i = 0; i < d->ListBox1->count() && !listed; ++i) {
        ASSERT_TRUE(drive.ClickRow(d->ListBox1, i));
        const std::string name = GetText(d->eRealName);
        listed = name.ends_with(file) && !std::isalnum(static_cast<unsigned char>(name[name.size() - file.size() - 1]));
      }
      ASSERT_TRUE(listed) << file << " is not listed";
      drive.Click(d->Button1);
    });
    ASSERT_EQ(ButtonCalled(main_, "Load another file"), main_->Button1);
    ASSERT_TRUE(wintest::DriveWindow(main_).Click(main_->Button1));
    EXPECT_TRUE(dialog.Done());
  }

  // What a section's window does when the user works in it, then closes it.
  void WorkIn(QWidget *w, const SectionCase &c) {
    wintest::DriveWindow d(w);
    if (c.edit) {
      // The output field names the chart data file beside it; Write writes that file.
      auto *edit = d.Find<QLineEdit>(c.edit);
      ASSERT_NE(edit, nullptr);
      std::string out = ToWin1252(edit->text());
      if (c.picture) {
        // The figure composer names each image after its picture, in the current folder
        // (the user-data folder), with "_" before the extension when that file is there.
        EXPECT_EQ(out, std::string(c.picture) + (later_ ? "_" : "") + ".JPG");
        out = (userData_ / out).string();
      } else {
        EXPECT_EQ(fs::path(out).parent_path(), samples_) << out;
        EXPECT_EQ(fs::path(out).stem().string(), fs::path(c.file).stem().string()) << out;
      }
      ASSERT_TRUE(d.Click(c.write));
      // A chart of several pages writes a file a page, the page's number after the name.
      std::vector<std::string> pages;
      for (int n = 1; n < 10 && fs::exists(PageFile(out, n)); ++n) pages.push_back(PageFile(out, n));
      EXPECT_TRUE((fs::exists(out) && fs::file_size(out) > 0) || !pages.empty()) << out << " not written";
    }
    for (const Press &p : c.presses) {
      SCOPED_TRACE(p.caption);
      QPushButton *b = ButtonCalled(w, p.caption);
      ASSERT_NE(b, nullptr) << "no button " << p.caption;
      std::string target;
      if (auto *edit = d.Find<QLineEdit>("etfile")) target = ToWin1252(edit->text());
      std::unique_ptr<wintest::ModalAnswer> opened;
      if (p.opens)
        opened = std::make_unique<wintest::ModalAnswer>(p.opens, [&p](QWidget *o) {
          wintest::DriveWindow drive(o);
          if (p.inOpened) {
            EXPECT_TRUE(drive.Click(p.inOpened));
          }
          drive.CloseByFrame();
        });
      ASSERT_TRUE(wintest::DriveWindow::Click(b));
      if (opened) {
        EXPECT_TRUE(wintest::WaitUntil([&] { return opened->Done(); })) << "no window " << p.opens;
      }
      // The adjustment writes a bar chart (kind 1) under its output name, then opens it.
      if (std::string(c.window) == "TChartv") {
        const std::vector<std::string> lines = manualtest::Lines(Slurp(target));
        ASSERT_GE(lines.size(), 2u) << target;
        EXPECT_EQ(lines[1].rfind(";D: 1,", 0), 0u) << target << ": " << lines[1];
      }
    }
    // Written beside the sample: the charts as their kinds, the report as RTF.
    for (const char *f : c.written) {
      const std::vector<std::string> lines = manualtest::Lines(Slurp(samples_ / f));
      ASSERT_GE(lines.size(), 2u) << f << " not written";
      const fs::path ext = fs::path(f).extension();
      if (ext == ".RTF") {
        EXPECT_EQ(lines[0].rfind("{\\rtf", 0), 0u) << f;
      } else if (ext == ".MVQ") {
        const char *kind = f == std::string("TAXA_Chart.MVQ") ? ";D: 1," : ";D: 6,";  // a bar chart, else a diagram
        EXPECT_EQ(lines[1].rfind(kind, 0), 0u) << f << ": " << lines[1];
      }
    }
    d.CloseByFrame();
  }

  // The manual's way through on one start; later: the settings and list of a first one are there.
  void Walk(bool later) {
    CopySamples();
    if (HasFatalFailure()) return;
    later_ = later;
    userData_ = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Vendrix";
    const fs::path &userData = userData_;
    EXPECT_EQ(fs::exists(userData / "MGRAPH.INI"), later);

    // The samples shown are the files copied (the chart files in Windows-1252).
    int shown = 0;
    for (const manualtest::Block &b : manualtest::Blocks(Slurp(kDocs / "mgraph2.md"))) {
      if (b.info.size() != 2 || b.info[0] != "sample") continue;
      std::string text = Slurp(samples_ / b.info[1]);
      if (!b.info[1].ends_with(".SVG")) text = FromWin1252(text).toStdString();
      EXPECT_EQ(manualtest::Lines(text), b.lines) << b.info[1];
      ++shown;
    }
    EXPECT_EQ(shown, 24);

    // Started with a file: its chart comes up; its configuration, named without a folder, is
    // made in the user-data folder, MGraph2's current folder.
    ErrorBoxes boxes;
    {
      bool up = false;
      wintest::ModalAnswer chart("TChart3b", [&](QWidget *w) {
        up = true;
        wintest::DriveWindow(w).CloseByFrame();
      });
      Start({"mgraph2", (samples_ / "RANGES.MVQ").string()});
      if (HasFatalFailure()) return;
      EXPECT_TRUE(wintest::WaitUntil([&] { return chart.Done(); }));
      EXPECT_TRUE(up);
      EXPECT_TRUE(wintest::WaitUntil([&] { return main_ && main_->isVisible(); }));
      EXPECT_TRUE(fs::exists(userData / "RANGES.CFG"));
    }
    if (later) {
      // The list keeps what was loaded, the last first; Show chart opens it again.
      ASSERT_GT(main_->Lb1->count(), 0);
      EXPECT_EQ(ToWin1252(main_->Lb1->item(0)->text()), (samples_ / "TAXA.MVQ").string());
      EXPECT_EQ(ToWin1252(main_->lwerte->text()), "TAXA.MVQ : four species [Numerical Taxonomy]");
      wintest::ModalAnswer chart("TEuclid", [](QWidget *w) { wintest::DriveWindow(w).CloseByFrame(); });
      ASSERT_EQ(ButtonCalled(main_, "Show chart"), main_->Button3);
      ASSERT_TRUE(wintest::DriveWindow(main_).Click(main_->Button3));
      EXPECT_TRUE(wintest::WaitUntil([&] { return chart.Done(); }));
    } else {
      EXPECT_EQ(main_->Lb1->count(), 0);
      EXPECT_EQ(ToWin1252(main_->lwerte->text()), "[No file]");
    }
    EXPECT_EQ(boxes.said, std::vector<std::string>{});
    boxes.said.clear();

    // Load another file: the chart opens, the list shows its caption and kind.
    {
      wintest::ModalAnswer chart("TChart3b", [](QWidget *w) { wintest::DriveWindow(w).CloseByFrame(); });
      Load("RANGES.MVQ");
      if (HasFatalFailure()) return;
      EXPECT_TRUE(wintest::WaitUntil([&] { return chart.Done(); }));
      EXPECT_TRUE(wintest::WaitUntil([&] { return main_ && main_->isVisible(); }));
      ASSERT_TRUE(wintest::DriveWindow::ClickRow(main_->Lb1, 0));
      EXPECT_EQ(ToWin1252(main_->lwerte->text()), "Ranges of ammonite species in the Kalkberg section [Bar Chart]");
      // Show chart shows the chart of the file chosen in the list.
      wintest::ModalAnswer again("TChart3b", [](QWidget *w) { wintest::DriveWindow(w).CloseByFrame(); });
      ASSERT_TRUE(wintest::DriveWindow(main_).Click(main_->Button3));
      EXPECT_TRUE(wintest::WaitUntil([&] { return again.Done(); }));
    }
    EXPECT_EQ(boxes.said, std::vector<std::string>{});
    boxes.said.clear();

    // A bad line: the box names kind, line number and line, in the chart's and in a named file.
    {
      std::vector<std::string> lines = manualtest::Lines(Slurp(samples_ / "LINES.MVQ"));
      ASSERT_GE(lines.size(), 4u);
      lines[3] = "DATA;a;b;c";
      std::ofstream bad(samples_ / "LINESBAD.MVQ", std::ios::binary);
      for (const std::string &l : lines) bad << l << "\r\n";
    }
    fs::create_directories(samples_ / "bad");
    fs::copy_file(samples_ / "RANGES.MVQ", samples_ / "bad" / "RANGES.MVQ", fs::copy_options::overwrite_existing);
    std::ofstream(samples_ / "bad" / "BEDS.PSC", std::ios::binary) << "Bed A,10\r\nBed B,20\r\nBed C,x\r\nBed D,40\r\n;\r\n";
    const struct {
      fs::path file;
      const char *window;
      const char *said;
    } bad[] = {
        {samples_ / "LINESBAD.MVQ", "Tpcurv", "Invalid number | Chart kind 3, line 4: DATA;a;b;c"},
        {samples_ / "bad" / "RANGES.MVQ", "TChart3b", "Invalid number | Chart kind 1, BEDS.PSC line 3: Bed C,x"},
        {samples_ / "BEDS.PSC", "none",
         "Chart: no ;D: line, or a value that is no number | a chart file begins ;C:title and ;D:kind,name.CFG; line 1: "
         "\"Bed A,10\" (BEDS.PSC)"},
    };
    for (const auto &b : bad) {
      SCOPED_TRACE(b.file.string());
      QPointer<QWidget> chartWindow;
      QTimer closer;
      QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible() && w->objectName() == b.window) wintest::DriveWindow(w).CloseByFrame();
      });
      closer.start(20);
      Start({"mgraph2", b.file.string()});
      if (HasFatalFailure()) return;
      EXPECT_TRUE(wintest::WaitUntil([&] { return !boxes.said.empty() && !QApplication::activeModalWidget(); }));
      ASSERT_FALSE(boxes.said.empty());
      EXPECT_EQ(boxes.said[0], b.said);
      boxes.said.clear();
    }

    // The vector drawing does not stop at a faulty line: its window lists it with its number.
    {
      std::vector<std::string> lines = manualtest::Lines(Slurp(samples_ / "VECTOR.MVQ"));
      ASSERT_GE(lines.size(), 6u);
      lines[5] = "TEXT";
      std::ofstream bad(samples_ / "VECBAD.MVQ", std::ios::binary);
      for (const std::string &l : lines) bad << l << "\r\n";
    }
    {
      std::string listed;
      wintest::ModalAnswer chart("TVec", [&](QWidget *w) {
        auto *memo = wintest::DriveWindow(w).Find<QPlainTextEdit>("Memo1");
        if (memo) listed = ToWin1252(memo->toPlainText());
        wintest::DriveWindow(w).CloseByFrame();
      });
      Start({"mgraph2", (samples_ / "VECBAD.MVQ").string()});
      if (HasFatalFailure()) return;
      EXPECT_TRUE(wintest::WaitUntil([&] { return chart.Done(); }));
      EXPECT_NE(listed.find("\n    6 : Format error : TEXT\n"), std::string::npos) << listed;
      EXPECT_EQ(boxes.said, std::vector<std::string>{});
      boxes.said.clear();
    }

    // A chart data file an editor saved as UTF-8, converted with the manual's command as
    // written, is the shipped Windows-1252 file again, and its chart opens without a box.
    {
      std::ofstream(samples_ / "in.mvq", std::ios::binary) << FromWin1252(Slurp(samples_ / "TABLE.MVQ")).toStdString();
      std::string command;
      for (const std::string &l : manualtest::Lines(Slurp(kDocs / "mgraph2.md")))
        if (const size_t at = l.find("`iconv "); at != std::string::npos) command = l.substr(at + 1, l.find('`', at + 1) - at - 1);
      ASSERT_EQ(command, "iconv -f UTF-8 -t WINDOWS-1252 in.mvq > out.mvq");
      std::string out;
      ASSERT_EQ(RunProgram({"/bin/sh", "-c", "cd \"$0\" && " + command, samples_.string()}, out), 0) << command;
      EXPECT_EQ(Slurp(samples_ / "out.mvq"), Slurp(samples_ / "TABLE.MVQ"));
      wintest::ModalAnswer chart("TPTabs", [](QWidget *w) { wintest::DriveWindow(w).CloseByFrame(); });
      Start({"mgraph2", (samples_ / "out.mvq").string()});
      if (HasFatalFailure()) return;
      EXPECT_TRUE(wintest::WaitUntil([&] { return chart.Done(); }));
      EXPECT_EQ(boxes.said, std::vector<std::string>{});
      boxes.said.clear();
    }

    // Every section's sample, in the manual's order, as its window shows it.
    Start({"mgraph2"});
    if (HasFatalFailure()) return;
    for (const SectionCase &c : kSections) {
      SCOPED_TRACE(c.file);
      bool up = false;
      wintest::ModalAnswer chart(c.window, [&](QWidget *w) {
        up = true;
        WorkIn(w, c);
      });
      if (std::string(c.file).ends_with(".MVQ")) {
        Load(c.file);
      } else {
        // The load button lists chart data files: a drawing is opened as MGraph2's argument.
        Start({"mgraph2", (samples_ / c.file).string()});
      }
      if (HasFatalFailure()) return;
      EXPECT_TRUE(wintest::WaitUntil([&] { return chart.Done(); })) << "no window " << c.window;
      EXPECT_TRUE(up);
      EXPECT_TRUE(wintest::WaitUntil([&] { return main_ && main_->isVisible(); }));
      EXPECT_EQ(boxes.said, std::vector<std::string>{});
      boxes.said.clear();
    }

    // The way out that keeps the settings and the list.
    ASSERT_TRUE(wintest::DriveWindow(main_).Click(main_->Button2));
    EXPECT_TRUE(wintest::WaitUntil([&] { return !main_ || !main_->isVisible(); }));
    EXPECT_TRUE(fs::exists(userData / "MGRAPH.INI"));
    EXPECT_TRUE(fs::exists(userData / "MGRAPH2.PCK"));
  }

  VxTempDir dir_{"walkmgraph2"};
  std::unique_ptr<MGraph2Session> session_;
  bool hadHome_ = false;
  std::string home_;
  fs::path work_, samples_, userData_;
  bool later_ = false;
  MGraphStartEnv env_;
  QPointer<Tpmainmenu> main_;
};

TEST_F(ManualWalkMgraph2, FirstStartThenALaterOne) {
  for (bool later : {false, true}) {
    SCOPED_TRACE(later ? "later start" : "first start");
    Walk(later);
    if (HasFatalFailure()) return;
  }
}

// The start checks the manual's table names, each made to fail as a user meets it: a file
// missing from the program folder, a small screen, a user-data folder that cannot be made.
TEST_F(ManualWalkMgraph2, StartErrorsAsTheTableNamesThem) {
  const struct {
    const char *what;
    const char *missing;  // from the program folder
    int width, height;
    bool noUserData;
    int n;
  } cases[] = {
      {"no HSYSTEM.ERR", "HSYSTEM.ERR", 1600, 1200, false, 2},
      {"no VENDRIX2.MSG", "VENDRIX2.MSG", 1600, 1200, false, 2},
      {"no MVQ24.MSG", "MVQ24.MSG", 1600, 1200, false, 2},
      {"screen 1024 x 899", nullptr, 1024, 899, false, 3},
      {"screen 1023 x 900", nullptr, 1023, 900, false, 3},
      {"no MGRAPH.ERR", "MGRAPH.ERR", 1600, 1200, false, 4},
      {"user-data folder is a file", nullptr, 1600, 1200, true, 8},
      {"all there", nullptr, 1024, 900, false, 0},
  };
  static std::vector<std::string> said;
  MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
    said.push_back(caption + " | " + text);
    return kIdOk;
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    said.clear();
    const fs::path program = dir_.Path(std::string("program") + std::to_string(&c - cases));
    fs::create_directories(program);
    for (const char *f : {"HSYSTEM.ERR", "VENDRIX2.MSG", "MVQ24.MSG", "MGRAPH.ERR"})
      if (!c.missing || std::string(f) != c.missing) fs::copy_file(fs::path(VX_BIN_DIR) / f, program / f);
    const fs::path config = dir_.Path("config") + std::to_string(&c - cases);
    fs::create_directories(config);
    if (c.noUserData) std::ofstream(config / "Vendrix") << "a file where the folder goes";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    MGraphStartEnv env;
    env.programFolder = program.string() + "/";
    env.screenWidth = c.width;
    env.screenHeight = c.height;
    FreeErrorNames();
    std::unique_ptr<Tpmainmenu> main(new Tpmainmenu(nullptr, {"mgraph2"}, &env));
    EXPECT_EQ(main->StartError(), c.n);
    if (c.n == 0) {
      EXPECT_EQ(said, std::vector<std::string>{});
    } else {
      EXPECT_EQ(said, std::vector<std::string>{"Warning | Programme could not be started.\r\nError " + std::to_string(c.n) +
                                                ". See manual for details."});
    }
  }
}

}  // namespace
