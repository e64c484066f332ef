// The start screen: start sequence on a large and a small screen, first start and start
// counter, language flags, the chain of windows it opens, Quit, TERM and the exit.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/HAMain2.h"
#include "commands/HAMain2_testutil.h"
#include "commands/HDSettings.h"
#include "commands/win/HAMain2.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/win/HWhooks.h"
#include "support/win/HWpos.h"

namespace fs = std::filesystem;

namespace {

using starttest::Slurp;

std::string SettingInFile(const fs::path &file, int n) {
  std::istringstream in(Slurp(file));
  std::string line;
  const std::string prefix = std::to_string(n) + "\t";
  while (std::getline(in, line)) {
    // getline cuts at the line feed only, so the carriage return of a CRLF line would stay on the
    // value and "1" would not compare equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return "<none>";
}

std::string ShotPath(const std::string &name) {
  // The pictures go beside the folder of the binaries, not into the scratch folder, which TearDown
  // deletes.
  const fs::path dir = fs::path(VX_BIN_DIR).parent_path() / "screenshots";
  fs::create_directories(dir);
  return (dir / (name + ".png")).string();
}

// Splits the cases by screen width: below 1200 the start is expected to end in error 13, from 1200
// on it is expected to succeed. Tests that need one of the two skip themselves on the other.
bool Small() { return ScreenWidth() < 1200; }

// A window of the chain as the later modules will open it.
TForm *MakeChained(QWidget *owner) {
  // The object name is how the tests find this window among the top level widgets, so it must stay
  // the same as in their loops.
  auto *w = new TForm(owner, "TChainedFake");
  w->SetCloseAction(CloseAction::Free);
  w->resize(300, 200);
  return w;
}
// The start value differs from any argument a test passes, so a factory that was never called
// shows up as a failed comparison.
std::string idePending = "<not called>";
TForm *MakeIde(QWidget *owner, const std::string &pending) {
  idePending = pending;
  return MakeChained(owner);
}
// The fixture does not reset this counter. One test installs a hook that counts here, and it
// expects exactly one call.
int launcherShown = 0;

std::string boxCaption, boxText;
// Stands in for the message box: it keeps the last caption and text for the test and answers OK at
// once, so no modal box waits for a user who is not there.
int FakeBox(const std::string &caption, const std::string &text, int, intptr_t) {
  boxCaption = caption;
  boxText = text;
  return kIdOk;
}

// Each test gets a scratch home and its own start screen. SetUp puts the global state into a known
// condition before a window exists, and TearDown closes what is left, takes the hooks out and
// restores environment and working folder before it deletes the scratch folder.
class StartScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = fs::current_path();
    // Process number and test name make the folder unique, so a child process started by a test
    // does not share the folder of its parent.
    dir_ = fs::temp_directory_path() / ("vx_startwin_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    starttest::MakeScratchHome(dir_, env_);
    InstallWindowHooks();
    TerminateRequested = false;
    ActiveShell = 0;
    // Language 1 is English here: the tests expect "&Quit" after a start and after a click on the
    // English flag.
    Language = 1;
    savedBox_ = MsgBoxHook;
    MsgBoxHook = FakeBox;
    boxCaption.clear();
    boxText.clear();
  }
  void TearDown() override {
    // A test that has already quit leaves the pointer null, and then there is nothing to close.
    // Otherwise the close must come first, while hooks and scratch home are still in place for the
    // exit procedure.
    if (screen_) {
      screen_->Close();
      Flush();
    }
    CreateCommandWindowHook = nullptr;
    CreateLauncherHook = nullptr;
    CreateIdeWindowHook = nullptr;
    LauncherShownHook = nullptr;
    MsgBoxHook = savedBox_;
    RemoveWindowHooks();
    env_.Restore();
    ClearMessageTable();
    fs::current_path(cwd_);
    fs::remove_all(dir_);
  }
  // processEvents alone does not deliver a deleteLater posted outside a running event loop. The
  // deferred deletes are therefore sent by name, with a round of events before them to let closes
  // happen and one after them for what the deletion posts.
  static void Flush() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
  TVX2Base *Open() {
    screen_ = new TVX2Base(nullptr);
    screen_->show();
    QApplication::processEvents();
    return screen_;
  }
  fs::path SettingsFile() const { return dir_ / "config" / "Vendrix" / "Vendrix26.dat"; }

  // Turns null as soon as the window is deleted. The tests read that as the sign that the start
  // screen has really ended, not merely been hidden.
  QPointer<TVX2Base> screen_;
  fs::path cwd_, dir_;
  MsgBoxHookFn savedBox_ = nullptr;
  starttest::ScopedEnv env_;
};

TEST_F(StartScreenTest, StartsWithItsButtonsAndFlagsOnScreen) {
  if (Small()) GTEST_SKIP() << "a large screen case";
  // Of the three window factories only this one is set, which is why further down BT_CL is
  // expected enabled and BT_MRV and BT_IDE disabled.
  CreateCommandWindowHook = MakeChained;
  TVX2Base *s = Open();
  EXPECT_EQ(s->StartError(), 0);
  EXPECT_EQ(s->width(), 812);
  EXPECT_EQ(s->height(), 600);
  // The window is centred with whole number division: on a screen 1920 wide the left edge is (1920
  // - 812) / 2 = 554.
  EXPECT_EQ(s->x(), (ScreenWidth() - 812) / 2);
  EXPECT_EQ(s->y(), (ScreenHeight() - 600) / 2);
  EXPECT_EQ(s->palette().color(QPalette::Window), QColor(0, 170, 0));
  EXPECT_TRUE(s->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(s->Label3->isVisible());
  EXPECT_EQ(GetText(s->Label3), MsgText(453));
  for (QLabel *im : {s->ImGer, s->ImEng, s->ImSpa}) EXPECT_TRUE(im->isVisible());
  // The tags count from 1 and Language from 0. The German flag has tag 1 and sets Language 0,
  // English 2 and 1, Spanish 3 and 2.
  EXPECT_EQ(Tag(s->ImGer), 1);
  EXPECT_EQ(Tag(s->ImEng), 2);
  EXPECT_EQ(Tag(s->ImSpa), 3);
  EXPECT_EQ(GetText(s->BT_CL), MsgText(451));
  EXPECT_EQ(GetText(s->BT_QUIT), "&Quit");
  EXPECT_EQ(GetText(s->BT_MRV), "&Morvanta");
  EXPECT_EQ(GetText(s->BT_IDE), "&Interpreter");
  EXPECT_NE(GetText(s->Label1).find("Morvanta Database"), std::string::npos);
  // rfind with start position 0 can match only at the very beginning, so this checks that the
  // label starts with the version.
  EXPECT_EQ(GetText(s->Label1).rfind("VDX " + std::to_string(VersionMajor) + "." + std::to_string(VersionMinor), 0), 0u);
  EXPECT_FALSE(GetText(s->Label2).empty());
  EXPECT_EQ(ProgramName, "Vendrix");
  // Only the windows that are built into the program can be opened.
  EXPECT_TRUE(s->BT_CL->isEnabled());
  EXPECT_FALSE(s->BT_MRV->isEnabled());
  EXPECT_FALSE(s->BT_IDE->isEnabled());
  EXPECT_TRUE(s->BT_QUIT->isEnabled());
  // One column, one step apart.
  const int step = SystemBtHeight + ByDpi(5);
  QPushButton *col[] = {s->BT_CL, s->BT_MRV, s->BT_IDE, s->BT_QUIT};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(col[k]->y(), s->BT_CL->y() + k * step);
    EXPECT_EQ(col[k]->height(), SystemBtHeight);
    EXPECT_EQ(col[k]->x(), s->BT_CL->x());
  }
  ASSERT_TRUE(s->grab().save(QString::fromStdString(ShotPath("TVX2Base"))));
}

TEST_F(StartScreenTest, SmallScreenGivesStartError13AndOnlyQuit) {
  if (!Small()) GTEST_SKIP() << "a small screen case";
  CreateCommandWindowHook = MakeChained;
  TVX2Base *s = Open();
  EXPECT_EQ(s->StartError(), 13);
  EXPECT_TRUE(s->Label3->isVisible());
  EXPECT_EQ(GetText(s->Label3), "Error 13 occurred while starting the system.");
  EXPECT_FALSE(s->BT_CL->isEnabled());
  EXPECT_FALSE(s->BT_MRV->isEnabled());
  EXPECT_FALSE(s->BT_IDE->isEnabled());
  EXPECT_TRUE(s->BT_QUIT->isEnabled());
  for (QLabel *im : {s->ImGer, s->ImEng, s->ImSpa}) EXPECT_FALSE(im->isVisible());
  // The name is set by a start that gets through. This check therefore needs a process in which no
  // full start ran before it.
  EXPECT_NE(ProgramName, "Vendrix");
  ASSERT_TRUE(s->grab().save(QString::fromStdString(ShotPath("TVX2Base_error13"))));
  // Quit still ends through the exit procedure.
  QTest::mouseClick(s->BT_QUIT, Qt::LeftButton);
  Flush();
  EXPECT_TRUE(screen_.isNull());
  EXPECT_TRUE(fs::exists(SettingsFile()));
}

TEST_F(StartScreenTest, SmallScreenRunsTheSmallScreenCases) {
  // The variable marks the child process. Without this check the child would match its own filter
  // and start another child, and so on.
  if (Small() || std::getenv("VX_STARTWIN_CHILD")) GTEST_SKIP() << "already on the small screen";
  const std::string out = (dir_ / "small.out").string();
  // The screen size is fixed when the Qt platform plugin loads, so it cannot be changed inside
  // this process. The same test program is run again with the offscreen platform and a
  // configuration for 1024x768.
  const int rc = starttest::RunChild(QCoreApplication::applicationFilePath().toStdString(),
                         {{"QT_QPA_PLATFORM", std::string("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR +
                                                  "/screen-1024x768.json"},
                          {"VX_STARTWIN_CHILD", "small"}},
                         "StartScreenTest.SmallScreen*:StartScreenTest.FirstStart*", out);
  const std::string text = Slurp(out);
  EXPECT_EQ(rc, 0) << text;
  // The filter matches three tests: the error 13 case, this one, which skips itself in the child,
  // and the first start case. Two passes are left. The exit code alone would not show it if one of
  // them had been skipped as well.
  EXPECT_NE(text.find("[  PASSED  ] 2 tests"), std::string::npos) << text;
}

TEST_F(StartScreenTest, FirstStartSetsSizesAndTheCounterGrowsOnEveryStart) {
  TVX2Base *s = Open();
  EXPECT_EQ(Run26, 1);
  EXPECT_EQ(FormSize, FontSizeClass(ScreenHeight()));
  EXPECT_EQ(SystemBtHeight, ByDpi(36));
  // The division comes first and drops the remainder: 1366 / 4 * 3 is 341 * 3 = 1023, while 1366 *
  // 3 / 4 would give 1024.
  EXPECT_EQ(WWidth, ScreenWidth() / 4 * 3);
  EXPECT_EQ(s->BT_QUIT->height(), SystemBtHeight);
  // Setting 6 holds the form size. It is changed before the exit writes the file, so that the
  // second start shows whether it reads 9 or works the size out again from the screen height.
  ASSERT_EQ(SetSettingText(6, "9"), 0);
  QTest::mouseClick(s->BT_QUIT, Qt::LeftButton);
  Flush();
  ASSERT_TRUE(screen_.isNull());
  EXPECT_EQ(SettingInFile(SettingsFile(), 13), "1");
  EXPECT_TRUE(SystemStopped());

  // The second start reads the counter and does no first-start work.
  Open();
  EXPECT_EQ(Run26, 2);
  EXPECT_EQ(FormSize, 9);
  screen_->Close();
  Flush();
  EXPECT_EQ(SettingInFile(SettingsFile(), 13), "2");
  EXPECT_EQ(SettingInFile(SettingsFile(), 6), "9");
}

TEST_F(StartScreenTest, FlagsSwitchTheLanguage) {
  if (Small()) GTEST_SKIP() << "a large screen case";
  TVX2Base *s = Open();
  ASSERT_EQ(s->StartError(), 0);
  const std::pair<QLabel *, const char *> cases[] = {{s->ImGer, "&Beenden"}, {s->ImSpa, "&Salir"}, {s->ImEng, "&Quit"}};
  // The expected Language after each click, in the order of cases: German 0, Spanish 2, English 1.
  // Each step changes the language, so a click without effect cannot pass.
  int lang[] = {0, 2, 1};
  int i = 0;
  for (auto [flag, quit] : cases) {
    QTest::mouseClick(flag, Qt::LeftButton);
    EXPECT_EQ(Language, lang[i++]);
    EXPECT_EQ(GetText(s->BT_QUIT), quit);
    EXPECT_EQ(GetText(s->BT_MRV), "&" + MsgText(600));
  }
  // Back to German, so that the value 0 expected in the file differs from the 1 that SetUp gave
  // Language.
  QTest::mouseClick(s->ImGer, Qt::LeftButton);
  ASSERT_TRUE(s->grab().save(QString::fromStdString(ShotPath("TVX2Base_german"))));
  s->Close();
  Flush();
  EXPECT_EQ(SettingInFile(SettingsFile(), 26), "0");
}

TEST_F(StartScreenTest, ChildLanguageSwitchWithoutMessageFile) {
  // This case deletes a message file from the program folder, so it runs only where the parent
  // test has made a private copy of that folder.
  if (!std::getenv("VX_STARTWIN_CHILD") || std::string(std::getenv("VX_STARTWIN_CHILD")) != "msg")
    GTEST_SKIP() << "runs only as a child";
  TVX2Base *s = Open();
  ASSERT_EQ(s->StartError(), 0);
  // The file goes after a good start: the start itself needs its messages, and only the later
  // switch to German is meant to miss them.
  fs::remove(fs::path(ProgramFolder()) / "VENDRIX2.MSG");
  QTest::mouseClick(s->ImGer, Qt::LeftButton);
  Flush();
  EXPECT_EQ(boxCaption, "Ooops!");
  EXPECT_EQ(boxText.rfind("Cannot find message file ; VENDRIX2.MSG. Error ", 0), 0u) << boxText;
  // The program ends, through the exit procedure, in the language it had.
  EXPECT_TRUE(screen_.isNull());
  EXPECT_TRUE(SystemStopped());
  // The switch failed, so the file must hold the English 1 from before the click and not the
  // German 0.
  EXPECT_EQ(SettingInFile(SettingsFile(), 26), "1");
}

TEST_F(StartScreenTest, FailedLanguageSwitchEndsThroughTheExitProcedure) {
  if (std::getenv("VX_STARTWIN_CHILD")) GTEST_SKIP() << "already the child";
  if (Small()) GTEST_SKIP() << "a large screen case";
  const fs::path self = QCoreApplication::applicationFilePath().toStdString();
  const fs::path bin = self.parent_path();
  const fs::path folder = dir_ / "prog";
  fs::create_directories(folder);
  // The child looks for its message files in its own program folder. A copy of the program in the
  // scratch folder lets it delete one without touching the files the other tests use.
  fs::copy_file(self, folder / self.filename());
  for (const auto &e : fs::directory_iterator(bin)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".MSG" || ext == ".ERR") fs::copy_file(e.path(), folder / e.path().filename());
  }
  const std::string out = (dir_ / "child.out").string();
  const int rc = starttest::RunChild((folder / self.filename()).string(), {{"VX_STARTWIN_CHILD", "msg"}},
                         "StartScreenTest.ChildLanguageSwitchWithoutMessageFile", out);
  const std::string text = Slurp(out);
  EXPECT_EQ(rc, 0) << text;
  // A skipped test also ends with exit code 0. Only the count of one passed test proves that the
  // child case ran.
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

TEST_F(StartScreenTest, ButtonsOpenTheChainAndItsCloseShowsTheStartScreenAgain) {
  if (Small()) GTEST_SKIP() << "a large screen case";
  CreateCommandWindowHook = MakeChained;
  CreateLauncherHook = MakeChained;
  CreateIdeWindowHook = MakeIde;
  LauncherShownHook = [](TForm *) { ++launcherShown; };
  TVX2Base *s = Open();
  ASSERT_EQ(s->StartError(), 0);

  // A program named at the start waits here until a window is opened. The interpreter receives it,
  // and the variable must be empty afterwards so that it is not run a second time.
  PendingProgramArg = "run.prf";
  QTest::mouseClick(s->BT_IDE, Qt::LeftButton);
  EXPECT_EQ(idePending, "run.prf");
  EXPECT_TRUE(PendingProgramArg.empty());
  EXPECT_EQ(ActiveShell, 3);
  EXPECT_FALSE(s->isVisible());
  EXPECT_FALSE(s->isEnabled());
  auto *w = qobject_cast<TForm *>(QApplication::activeWindow());
  QWidget *top = nullptr;
  // The chained window is searched by name and visibility, because an earlier one may still be
  // listed until its deletion is done.
  for (QWidget *t : QApplication::topLevelWidgets())
    if (t->objectName() == "TChainedFake" && t->isVisible()) top = t;
  ASSERT_NE(top, nullptr);
  (void)w;
  // Closing the chained window is what brings the start screen back, visible and enabled again.
  static_cast<TForm *>(top)->Close();
  Flush();
  EXPECT_TRUE(s->isVisible());
  EXPECT_TRUE(s->isEnabled());

  // The command window first: the pending program is dropped.
  PendingProgramArg = "run.prf";
  QTest::mouseClick(s->BT_CL, Qt::LeftButton);
  EXPECT_EQ(ActiveShell, 2);
  EXPECT_TRUE(PendingProgramArg.empty());
  for (QWidget *t : QApplication::topLevelWidgets())
    if (t->objectName() == "TChainedFake" && t->isVisible()) static_cast<TForm *>(t)->Close();
  Flush();

  fs::create_directories(dir_ / "config" / "Vendrix");
  // The file is written only now, after the start, so the size 77 must have been read later than
  // that. The base is stored as DEMO and asked for as demo, so the lookup must ignore case.
  std::ofstream(dir_ / "config" / "Vendrix" / "BASES.DAT") << "DEMO\t77\r\n";
  QTest::mouseClick(s->BT_MRV, Qt::LeftButton);
  EXPECT_EQ(ActiveShell, 1);
  EXPECT_EQ(BaseSize("demo"), 77);
  EXPECT_EQ(launcherShown, 1);
  for (QWidget *t : QApplication::topLevelWidgets())
    if (t->objectName() == "TChainedFake" && t->isVisible()) static_cast<TForm *>(t)->Close();
  Flush();
  EXPECT_TRUE(s->isVisible());
}

TEST_F(StartScreenTest, TermEndsTheProgramWhenTheStartScreenIsShownAgain) {
  TVX2Base *s = Open();
  // TERM arrives while the start screen is hidden behind another window. The request is only a
  // flag, and showing the screen again is the moment at which it takes effect.
  s->hide();
  TerminateRequested = true;
  s->show();
  Flush();
  EXPECT_TRUE(screen_.isNull());
  EXPECT_TRUE(SystemStopped());
  // The settings file is written on the way out, so its existence shows that the program did not
  // end without its exit procedure.
  EXPECT_TRUE(fs::exists(SettingsFile()));
  TerminateRequested = false;
}

TEST_F(StartScreenTest, EscapeQuits) {
  TVX2Base *s = Open();
  QTest::keyClick(s, Qt::Key_Escape);
  Flush();
  EXPECT_TRUE(screen_.isNull());
  EXPECT_TRUE(fs::exists(SettingsFile()));
}

// An Esc held down in the window closed before it (its press closed that window) reaches the
// start screen only as the keyboard's repeats: they are no Quit. A press of its own is.
TEST_F(StartScreenTest, TheRepeatsOfAnEscHeldDownElsewhereDoNotQuit) {
  TVX2Base *s = Open();
  // The native window handle exists only once the widget has been shown, which Open has done.
  QWindow *w = s->windowHandle();
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 20 && screen_; ++i) {
    // The last argument marks the event as an automatic repeat, which QTest::keyClick cannot do.
    // The loop stops early if a repeat closes the window.
    qt_handleKeyEvent(w, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), true);
    Flush();
  }
  qt_handleKeyEvent(w, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  Flush();
  ASSERT_FALSE(screen_.isNull()) << "a repeat quit Vendrix";
  EXPECT_TRUE(s->isVisible());
  // The counterpart: a fresh press without the repeat mark must still quit, so ignoring Esc
  // altogether would fail here.
  QTest::keyClick(s, Qt::Key_Escape);
  Flush();
  EXPECT_TRUE(screen_.isNull());
}

}  // namespace
