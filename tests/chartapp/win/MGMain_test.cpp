// MGraph2's main window through Qt (offscreen, 1600 x 1200): the file list with captions
// and kinds, charts run through a stub window, the load button, the language switch, the
// start error box, saving on every way out, the redraw on reactivation and a screenshot.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "chartapp/ChartRun.h"
#include "chartapp/MGraphMain.h"
#include "chartapp/win/MGMain.h"
#include "charts/HGrafikLib1.h"
#include "commands/HDSettings.h"
#include "chartapp/mgraph_saved_state.h"
#include "common/vx_tmpdir.h"
#include "platform/os/osfile.h"
#include "platform/qt/VxText.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_runs;     // data files the stub chart window was opened on
std::vector<std::string> g_errors;   // error dialogs shown
std::vector<std::string> g_boxes;    // message boxes: caption|text
std::vector<std::string> g_redraws;  // chart windows redrawn
// The pointer clears itself when the window is destroyed, so a test may delete the window and
// TearDown then finds null instead of deleting it twice.
QPointer<Tpmainmenu> g_main;
// Stays true when no chart ran at all, so it proves something only together with an entry in
// g_runs.
bool g_mainHiddenWhileShown = true;

// Stands in for a chart window and returns from ShowModal at once, so a run goes on without a user
// closing anything. The name serves only the redraw record; stubs made by the factory all carry
// the default one.
class StubChart : public ChartWindow {
 public:
  explicit StubChart(const char *name = "Tpdiagr2") : name_(name) {}
  void SetSourceFile(const std::string &n) override { source_ = n; }
  void ShowModal() override {
    // Only the file name is kept, so expected lists need not contain the temporary folder.
    g_runs.push_back(FileNamePart(source_));
    if (g_main && g_main->isVisible()) g_mainHiddenWhileShown = false;
  }
  void Redraw() override { g_redraws.push_back(name_); }

 private:
  const char *name_;
  std::string source_;
};
ChartWindow *MakeStub(void *) { return new StubChart; }

// Message and extra text are joined into one string, so a test can look for a file name without
// knowing which of the two holds it.
void RecordError(void *, const std::string &message, const std::string &extra, bool) {
  g_errors.push_back(message + " | " + extra);
}
// Answers as if OK had been pressed, so no box waits for a user during the test.
int RecordBox(const std::string &caption, const std::string &text, int, intptr_t) {
  g_boxes.push_back(caption + "|" + text);
  return kIdOk;
}

std::string g_pickFolder, g_pickFile;
// Answers as a user who picked a file: the result is true and the choice comes from the two
// globals above, which a test must set before it presses the load button.
bool FakeFileSelect(QWidget *, std::string &folder, std::string &file, std::string &shown) {
  folder = g_pickFolder;
  file = g_pickFile;
  shown = "picked " + file;
  return true;
}

std::string Slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Carriage returns are stripped and empty lines dropped, so a saved list compares directly with
// plain paths: "a.mvq\r\n" gives the single entry "a.mvq".
std::vector<std::string> Lines(const fs::path &p) {
  std::istringstream in(Slurp(p));
  std::vector<std::string> out;
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty()) out.push_back(l);
  }
  return out;
}

std::string ShotPath(const std::string &name) {
  // The pictures go beside the program folder, not into it: /x/bin gives /x/screenshots.
  const fs::path dir = fs::path(VX_BIN_DIR).parent_path() / "screenshots";
  fs::create_directories(dir);
  return (dir / (name + ".png")).string();
}

// Gives each test a fresh user-data folder and replaces dialogs and the chart window by recorders.
// Tests prepare env_, the list and the settings file first and call Open afterwards, because the
// window reads them as it starts. The hooks and the chart factory are global, so TearDown must
// undo them for the tests that follow.
class MGraphWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    // Made before any hook or folder is changed, and released last in TearDown, once the window is
    // gone.
    saved_ = std::make_unique<SavedMGraphState>();
    home_ = fs::path(dir_.Path()) / "home";
    fs::create_directories(home_ / "Vendrix");
    // Must be set before a window is created, since the start takes its list and settings from the
    // Vendrix folder below this one.
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    ErrorDialogHook = RecordError;
    MsgBoxHook = RecordBox;
    savedSelect_ = MGraphFileSelectHook;
    savedFontDialog_ = MGraphFontDialogHook;
    MGraphFileSelectHook = FakeFileSelect;
    SetChartWindowFactory(cwPdiagr2, MakeStub);
    g_runs.clear();
    g_errors.clear();
    g_boxes.clear();
    g_redraws.clear();
    g_mainHiddenWhileShown = true;
    FreeErrorNames();
    env_.programFolder = std::string(VX_BIN_DIR) + "/";
    // A size that passes the start check; a test wanting a failure changes env_ before it calls
    // Open.
    env_.screenWidth = 1600;
    env_.screenHeight = 1200;
  }
  void TearDown() override {
    // The window goes first, while the stub factory and the hooks are still in place.
    if (g_main) delete g_main.data();
    SetChartWindowFactory(cwPdiagr2, nullptr);
    MGraphFileSelectHook = savedSelect_;
    MGraphFontDialogHook = savedFontDialog_;
    saved_.reset();
  }
  // A chart data file of kind 6 with captions in three languages (padded past 50 bytes).
  std::string Chart(const std::string &name, const std::string &caption, const char *descriptor = ";D: 6,A.CFG,,0,0,0") {
    const std::string p = dir_.Path(name);
    // The plain caption is the second line, the one shown in English; for "A" the file begins with
    // "A (de)", "A", "A (es)". The unnamed stream closes at the end of the statement, so the file
    // is complete when its path is returned.
    std::ofstream(p, std::ios::binary) << ";C: " << caption << " (de)\r\n;C: " << caption << "\r\n;C: " << caption
                                       << " (es)\r\n" << descriptor << "\r\n1 2 3 4 5 6 7 8 9 10\r\n";
    return p;
  }
  void WriteList(const std::vector<std::string> &files) {
    std::ofstream out(home_ / "Vendrix" / "MGRAPH2.PCK", std::ios::binary);
    for (const std::string &f : files) out << f << "\r\n";
  }
  // A window with a start error is returned unshown. Whoever opens a second window in one test
  // must delete the first, because g_main is simply overwritten.
  Tpmainmenu *Open(std::vector<std::string> args = {"mgraph2"}) {
    g_main = new Tpmainmenu(nullptr, args, &env_);
    if (g_main->StartError() == 0) {
      g_main->show();
      // Lets work queued by the start run now; tests with a file on the command line read g_runs
      // right after Open.
      QApplication::processEvents();
    }
    return g_main;
  }
  fs::path Pck() const { return home_ / "Vendrix" / "MGRAPH2.PCK"; }
  fs::path IniFile() const { return home_ / "Vendrix" / "MGRAPH.INI"; }

  VxTempDir dir_{"mgwin"};
  fs::path home_;
  MGraphStartEnv env_;
  std::unique_ptr<SavedMGraphState> saved_;
  MGraphFileSelectFn savedSelect_ = nullptr;
  void (*savedFontDialog_)(QWidget *, QFont &) = nullptr;
};

TEST_F(MGraphWindow, ListsThreeFilesWithCaptionAndKind) {
  const std::string a = Chart("points.mvq", "Points of the samples");
  // The text replaces the ;D: line, so the file has a caption but no kind, and the window shows
  // "[?]" for it.
  const std::string b = Chart("nodesc.mvq", "No descriptor", "; nothing");
  const std::string c = Chart("euclid.mvq", "Taxonomy run", ";D: 80,E.CFG,,0,0,0");
  WriteList({a, b, c});
  Tpmainmenu *w = Open();
  ASSERT_EQ(w->StartError(), 0);
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w->size(), QSize(892, 619));
  EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0, 128, 0));
  ASSERT_EQ(w->Lb1->count(), 3);
  EXPECT_TRUE(w->Button3->isEnabled());
  // Nothing has been clicked yet: the first entry is already chosen when the window appears.
  EXPECT_EQ(GetText(w->lwerte), "Points of the samples [Diagram]");
  EXPECT_TRUE(w->Label3->text().contains(QChar(0x2022))) << w->Label3->text().toStdString();
  EXPECT_TRUE(w->Label1->text().startsWith("Morvanta/Graph "));
  // The label must be at least as wide as its text needs, or the title would be cut off.
  EXPECT_GE(w->Label1->width(), w->Label1->sizeHint().width());
  EXPECT_EQ(w->cbLang->currentIndex(), 1);
  // Setting the row from code emits no click in Qt, so the click handler is called by hand.
  w->Lb1->setCurrentRow(1);
  w->Lb1Click();
  EXPECT_EQ(GetText(w->lwerte), "No descriptor [?]");
  w->Lb1->setCurrentRow(2);
  w->Lb1Click();
  EXPECT_EQ(GetText(w->lwerte), "Taxonomy run [Numerical Taxonomy]");
  ASSERT_TRUE(w->grab().save(QString::fromStdString(ShotPath("Tpmainmenu"))));

  // German: captions of line 1, kind names and buttons in German.
  w->cbLang->setCurrentIndex(0);
  EXPECT_EQ(Language, 0);
  EXPECT_EQ(GetText(w->Button3), "&Grafik anzeigen");
  EXPECT_EQ(GetText(w->Button2), "&Beenden");
  // Row 2 was current before the switch, yet the first file's caption is expected: changing the
  // language goes back to the top entry.
  EXPECT_EQ(GetText(w->lwerte), "Points of the samples (de) [Diagramm]");
  ASSERT_TRUE(w->grab().save(QString::fromStdString(ShotPath("Tpmainmenu_de"))));
}

TEST_F(MGraphWindow, FirstStartHasAnEmptyListAndSavesOnExit) {
  Tpmainmenu *w = Open();
  ASSERT_EQ(w->StartError(), 0);
  EXPECT_EQ(w->Lb1->count(), 0);
  EXPECT_FALSE(w->Button3->isEnabled());
  // Focus is checked only if the window is active; where the platform did not activate it, the
  // condition holds without saying anything about focus.
  EXPECT_EQ(QApplication::focusWidget() == w->Button1 || !w->isActiveWindow(), true);
  EXPECT_EQ(OsCurrentFolder(), (home_ / "Vendrix").string());
  QTest::mouseClick(w->Button2, Qt::LeftButton);
  QApplication::processEvents();
  const std::string ini = Slurp(IniFile());
  EXPECT_NE(ini.find("Unit-ID=75"), std::string::npos);
  // The saved path ends in a slash, while the current folder compared above has none.
  EXPECT_NE(ini.find("SourcePath=" + (home_ / "Vendrix").string() + "/"), std::string::npos) << ini;
  EXPECT_TRUE(fs::exists(Pck()));
  // The registry holds the chart font for Vendrix.
  EXPECT_NE(Slurp(home_ / "Vendrix" / "VendrixRegistry.txt").find("MGRAPH.FONT.CORRECTION"), std::string::npos);
}

TEST_F(MGraphWindow, AnyCloseSavesLikeTheExitButton) {
  const std::string a = Chart("a.mvq", "A");
  WriteList({a});
  Tpmainmenu *w = Open();
  w->close();  // the window manager's close, Alt+F4
  QApplication::processEvents();
  EXPECT_TRUE(fs::exists(IniFile()));
  // The list file existed before the start, so its content is compared; for the settings file,
  // absent until then, existence is proof enough.
  EXPECT_EQ(Lines(Pck()), std::vector<std::string>{a});
}

TEST_F(MGraphWindow, StartErrorShowsTheWarningAndSavesNothing) {
  // Only the height is lowered; the width of 1600 stays, so the error comes from the height alone.
  env_.screenHeight = 768;
  Tpmainmenu *w = Open();
  EXPECT_EQ(w->StartError(), 3);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Warning|Programme could not be started.\r\nError 3. See manual for details.");
  // Deleting the window is a way out too, and it must not write the files after a failed start.
  delete w;
  EXPECT_FALSE(fs::exists(IniFile()));
  EXPECT_FALSE(fs::exists(Pck()));
}

TEST_F(MGraphWindow, ListOf200LoadsWholeAndSaves129) {
  std::vector<std::string> files;
  for (int i = 0; i < 200; ++i) {
    files.push_back(dir_.Path("f" + std::to_string(i) + ".mvq"));
    std::ofstream(files.back()) << ";C: x\r\n";
  }
  WriteList(files);
  Tpmainmenu *w = Open();
  EXPECT_EQ(w->Lb1->count(), 200);
  w->Button2Click();
  const auto saved = Lines(Pck());
  ASSERT_EQ(saved.size(), 129u);
  EXPECT_EQ(saved.front(), files.front());
  // 129 entries are indexes 0 to 128, so files 129 to 199 are the ones left out of the saved list.
  EXPECT_EQ(saved.back(), files[128]);
}

TEST_F(MGraphWindow, LoadedFileGoesOnTopOnceAndRuns) {
  std::vector<std::string> files;
  for (int i = 0; i < 32; ++i) files.push_back(Chart("c" + std::to_string(i) + ".mvq", "C"));
  WriteList(files);
  Tpmainmenu *w = Open();
  ASSERT_EQ(w->Lb1->count(), 32);
  // The same file under another spelling of its name replaces the old entry.
  g_pickFolder = dir_.Path();
  g_pickFile = "C5.MVQ";
  // The copy makes the new spelling exist on disk as well, as file names here are case-sensitive.
  fs::copy_file(files[5], dir_.Path("C5.MVQ"));
  w->Button1Click();
  // The old c5.mvq entry leaves 31 others, and C5.MVQ is added on top of them.
  ASSERT_EQ(w->Lb1->count(), 31 + 1);
  EXPECT_EQ(ToWin1252(w->Lb1->item(0)->text()), dir_.Path("C5.MVQ"));
  EXPECT_EQ(SourcePath, dir_.Path() + "/");
  EXPECT_EQ(g_runs, std::vector<std::string>{"C5.MVQ"});
  EXPECT_TRUE(g_mainHiddenWhileShown);
  EXPECT_TRUE(w->isVisible());
  // A new file pushes the last one out.
  g_pickFile = "new.mvq";
  Chart("new.mvq", "New");
  w->Button1Click();
  // The new entry would make 33; the count stays at 32.
  EXPECT_EQ(w->Lb1->count(), 32);
  EXPECT_EQ(ToWin1252(w->Lb1->item(0)->text()), dir_.Path("new.mvq"));
}

TEST_F(MGraphWindow, SelectedFilesRunInTurnAndAnErrorDoesNotStopThem) {
  const std::string a = Chart("one.mvq", "One");
  const std::string b = Chart("two.mvq", "Two", "; no descriptor");
  const std::string c = Chart("three.mvq", "Three");
  WriteList({a, b, c});
  Tpmainmenu *w = Open();
  for (int i = 0; i < 3; ++i) w->Lb1->item(i)->setSelected(true);
  QTest::mouseClick(w->Button3, Qt::LeftButton);
  // The file without a ;D: line never reaches the stub window; it gives the one recorded error,
  // and the third file still runs.
  EXPECT_EQ(g_runs, (std::vector<std::string>{"one.mvq", "three.mvq"}));
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_NE(g_errors[0].find("two.mvq"), std::string::npos) << g_errors[0];
  EXPECT_EQ(SourcePath, dir_.Path() + "/");
  EXPECT_TRUE(w->isVisible());
  // Enter runs the current entry; a double click too, showing the caption alone.
  g_runs.clear();
  w->Lb1->setCurrentRow(2);
  QTest::keyClick(w->Lb1, Qt::Key_Return);
  EXPECT_EQ(w->Lb1->currentRow(), 0);  // shown again: item 0 selected
  // The run before has moved the selection back to row 0, so the row is chosen again.
  w->Lb1->setCurrentRow(2);
  w->Lb1DblClick();
  EXPECT_EQ(g_runs, (std::vector<std::string>{"three.mvq", "three.mvq"}));
  EXPECT_EQ(GetText(w->lwerte), "Three");
}

TEST_F(MGraphWindow, FileOnTheCommandLineRunsAtStart) {
  const std::string a = Chart("cmd.mvq", "Cmd");
  Open({"mgraph2", a});
  EXPECT_EQ(g_runs, std::vector<std::string>{"cmd.mvq"});
  // An SVG drawing reaches the converter unread; without it the run reports so.
  g_errors.clear();
  // The first window must go before Open replaces g_main, or nothing would delete it.
  delete g_main.data();
  Open({"mgraph2", dir_.Path("drawing.svg")});
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_NE(g_errors[0].find("drawing.svg"), std::string::npos);
}

// "mgraph2 P.MVQ" typed in the file's folder: the name counts from there, not from the
// user-data folder the start moves to.
TEST_F(MGraphWindow, RelativeFileOnTheCommandLineCountsFromTheStartFolder) {
  Chart("P.MVQ", "Relative");
  fs::create_directories(dir_.Path("sub"));
  Chart("sub/Q.MVQ", "In a subfolder");
  for (const char *arg : {"P.MVQ", "sub/Q.MVQ", "./P.MVQ"}) {
    SCOPED_TRACE(arg);
    g_runs.clear();
    g_errors.clear();
    // Repeated in each pass, because the previous start has moved the current folder to the
    // user-data folder.
    ASSERT_EQ(ChangeDir(dir_.Path("")), 0);
    Open({"mgraph2", arg});
    EXPECT_EQ(g_runs, std::vector<std::string>{FileNamePart(arg)});
    // The streamed g_errors[0] is evaluated only when the check fails, so an empty list is not
    // indexed.
    EXPECT_TRUE(g_errors.empty()) << g_errors[0];
    delete g_main.data();
  }
}

TEST_F(MGraphWindow, LanguageFiveKeepsTheBoxEmptyAndTextsGerman) {
  // Written before Open, so the start reads a language that has no entry in the box.
  std::ofstream(IniFile(), std::ios::binary) << "[ID]\r\nUnit-ID=75\r\n[Main]\r\nLanguage=5\r\n";
  Tpmainmenu *w = Open();
  EXPECT_EQ(Language, 5);
  EXPECT_EQ(w->cbLang->currentIndex(), -1);
  EXPECT_EQ(GetText(w->Button3), "&Grafik anzeigen");
  w->Button2Click();
  // The number is saved as it was read, not replaced by the German the texts fall back to.
  EXPECT_NE(Slurp(IniFile()).find("Language=5"), std::string::npos);
}

TEST_F(MGraphWindow, ReactivationRedrawsTheOpenChartOnceInOrder) {
  Tpmainmenu *w = Open();
  StubChart bars("TChBar"), diagram("Tpdiagr2"), bar3b("TChart3b"), factor("TFactor");
  // The table is filled in another order than the redraws are expected in, so the result shows the
  // order of the redraw, not of these lines.
  OpenChartWindows[cwChart3b] = &bar3b;
  OpenChartWindows[cwPdiagr2] = &diagram;
  OpenChartWindows[cwChBar] = &bars;
  OpenChartWindows[cwFactor] = &factor;  // not redrawn here
  // Both activations come before events are processed, and three redraws are expected, not six:
  // the requests are merged into one.
  w->FormActivate();
  w->FormActivate();
  QApplication::processEvents();
  EXPECT_EQ(g_redraws, (std::vector<std::string>{"TChBar", "Tpdiagr2", "TChart3b"}));
  // The stubs live on this test's stack, so the table must let go of them before they end.
  OpenChartWindows.fill(nullptr);
}

// Kept outside the test because the dialog hook is a plain function pointer, which takes only a
// lambda without captures.
int g_fontDialogs = 0;

// Enter on the language box, as a person confirms the language chosen with the arrows, presses
// none of the window's buttons (the default one opened a file or the font dialog).
TEST_F(MGraphWindow, EnterOnTheLanguageBoxPressesNoButton) {
  g_fontDialogs = 0;
  MGraphFontDialogHook = [](QWidget *, QFont &) { ++g_fontDialogs; };
  Tpmainmenu *w = Open();
  std::vector<std::string> pressed;
  for (QPushButton *b : w->findChildren<QPushButton *>())
    QObject::connect(b, &QPushButton::clicked, w, [&pressed, b] { pressed.push_back(b->objectName().toStdString()); });
  w->activateWindow();
  w->cbLang->setFocus();
  QApplication::processEvents();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Up, Qt::Key_Return}) {
    // The key goes to whatever has the focus at that moment, as on a real keyboard; if Enter moved
    // the focus to a button, the next key would press it and be noticed.
    QTest::keyClick(QApplication::focusWidget(), key);
    QApplication::processEvents();
  }
  EXPECT_EQ(Language, 0);  // the arrow chose German
  EXPECT_EQ(pressed, std::vector<std::string>{});
  EXPECT_EQ(g_fontDialogs, 0);
  w->Button4->setFocus();
  QTest::keyClick(w->Button4, Qt::Key_Return);
  EXPECT_EQ(g_fontDialogs, 1);  // a button's own Enter still presses it
}

TEST_F(MGraphWindow, FontDialogSetsTheChartFont) {
  MGraphFontDialogHook = [](QWidget *, QFont &f) {
    f.setFamily("DejaVu Serif");
    f.setPointSize(14);
    f.setBold(true);
  };
  Tpmainmenu *w = Open();
  w->Button4Click();
  EXPECT_EQ(PageSettings.globalFontName, "DejaVu Serif");
  EXPECT_EQ(PageSettings.globalFontSize, 14);
  // Bold alone gives style 1.
  EXPECT_EQ(PageSettings.globalFontStyle, 1);
  EXPECT_EQ(SystemFont, "DejaVu Serif");
  EXPECT_EQ(w->font().pointSize(), 14);
  w->Button2Click();
  // The size reaches the settings file through the exit button, so it is looked for only after
  // that.
  EXPECT_NE(Slurp(IniFile()).find("GlobalFontSize=14"), std::string::npos);
}

}  // namespace
