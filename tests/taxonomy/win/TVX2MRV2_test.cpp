// The launcher from the start screen: its list with the demonstration base and a template,
// the buttons, an open that runs the start program with the launcher disabled, a refused
// open, and Esc keeping the list of bases.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/HAMain2.h"
#include "commands/HAMain2_testutil.h"
#include "commands/HDSettings.h"
#include "commands/win/HAMain2.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWhooks.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/win/HAMorvanta4.h"
#include "tests/taxonomy/win/demo_launcher_testutil.h"

namespace fs = std::filesystem;

namespace {

using starttest::Slurp;

std::string ShotPath(const std::string &name) {
  const fs::path dir = fs::path(VX_BIN_DIR).parent_path() / "screenshots";
  fs::create_directories(dir);
  return (dir / (name + ".png")).string();
}

std::vector<std::string> g_boxes;
int FakeBox(const std::string &caption, const std::string &text, int, intptr_t) {
  g_boxes.push_back(caption + "|" + text);
  return kIdOk;
}

// What the launcher looked like while the start program opened its tables.
QPointer<TVX2MRV2> g_launcher;
std::vector<std::string> g_duringRun;
int32_t WatchFormAliases(WorkArea *, void *) {
  if (g_launcher)
    g_duringRun.push_back(std::string(g_launcher->ListBox1->isEnabled() ? "list" : "-") +
                          (g_launcher->BtOeffnen->isEnabled() ? "open" : "-") +
                          (g_launcher->Memo1->isVisible() ? "memo" : "-"));
  return 0;
}

int g_screens = 0;
void *FakeMainScreen(const MainScreenHandover &) {
  ++g_screens;
  return &g_screens;
}

class LauncherWindowTest : public demowin::DemoLauncherTest {
 protected:
  void SetUp() override {
    SetUpDemo("vxl");
    // A template of new bases below the working folder.
    fs::create_directories(dir_ / "work" / "#MRV19");
    fs::copy(dir_ / "bases" / "MRVDEMO", dir_ / "work" / "#MRV19", fs::copy_options::recursive);
    fs::rename(dir_ / "work" / "#MRV19" / "MRVDEMO.MRV", dir_ / "work" / "#MRV19" / "MRVTEMPL.MRV");
    starttest::Spit(dir_ / "config" / "Vendrix" / "MRV2.PCK",
                    "Demonstration base | " + DemoStart() + " (Morvanta)\r\nGone | /no/such/base/X.MRV\r\n");
    savedBox_ = MsgBoxHook;
    MsgBoxHook = FakeBox;
    g_boxes.clear();
    g_duringRun.clear();
    g_screens = 0;
    savedAliases_ = LoadFormAliasesHook;
  }
  void TearDown() override {
    LoadFormAliasesHook = savedAliases_;
    MsgBoxHook = savedBox_;
    DemoLauncherTest::TearDown();
  }
  // The launcher, watched through the forms' hook while a start program opens tables.
  TVX2MRV2 *OpenLauncher() {
    g_launcher = DemoLauncherTest::OpenLauncher();
    return g_launcher;
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < launcher_->ListBox1->count(); ++i) out.push_back(ToWin1252(launcher_->ListBox1->item(i)->text()));
    return out;
  }

  MsgBoxHookFn savedBox_ = nullptr;
  int32_t (*savedAliases_)(WorkArea *, void *) = nullptr;
};

TEST_F(LauncherWindowTest, MorvantaOnTheStartScreenOpensTheLauncher) {
  if (ScreenWidth() < 1200) GTEST_SKIP() << "a large screen case";
  TVX2MRV2 *l = OpenLauncher();
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->isVisible());
  EXPECT_FALSE(start_->isVisible());
  EXPECT_EQ(ActiveShell, 1);
  EXPECT_EQ(GetText(l->Label1), MsgText(600));
  EXPECT_EQ(GetText(l->BtOeffnen), MsgText(750));
  EXPECT_EQ(GetText(l->BtSuchen), MsgText(225));
  EXPECT_EQ(l->palette().color(QPalette::Window), QColor(0, 170, 0));
  EXPECT_EQ(GetText(l->Label2).rfind("V. ", 0), 0u);
  // The stored base stays, the one whose start file is gone is dropped, the walk adds the template.
  const std::vector<std::string> items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], "Demonstration base | " + DemoStart() + " (Morvanta)");
  EXPECT_EQ(items[1], "Morvanta Structure SR 19 | " + (dir_ / "work" / "#MRV19" / "MRVTEMPL.MRV").string());
  EXPECT_EQ(l->ListBox1->currentRow(), 0);
  EXPECT_TRUE(l->BtOeffnen->isEnabled());
  EXPECT_TRUE(l->BtNeu->isEnabled());  // NEWBASE.PRF lies beside the base
  EXPECT_FALSE(l->BtSiko->isEnabled());
  EXPECT_FALSE(l->BtOpt->isEnabled());
  EXPECT_TRUE(l->ListBox1->hasFocus() || QApplication::focusWidget() == l->ListBox1);
  // The template: Open disabled, New enabled.
  l->ListBox1->setCurrentRow(1);
  EXPECT_FALSE(l->BtOeffnen->isEnabled());
  EXPECT_TRUE(l->BtNeu->isEnabled());
  // Enter on a template opens nothing.
  QTest::keyClick(l->ListBox1, Qt::Key_Return);
  EXPECT_TRUE(l->isVisible());
  EXPECT_EQ(g_screens, 0);
  // Delete leaves a template in the list.
  QTest::keyClick(l->ListBox1, Qt::Key_Delete);
  EXPECT_EQ(Items().size(), 2u);
  l->ListBox1->setCurrentRow(1);
  const QImage shot = l->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString(ShotPath("TVX2MRV2"))));
  EXPECT_EQ(QColor(shot.pixel(4, shot.height() / 2)), QColor(0, 170, 0));
}

TEST_F(LauncherWindowTest, OpeningRunsTheStartProgramWithTheLauncherDisabled) {
  if (ScreenWidth() < 1200) GTEST_SKIP() << "a large screen case";
  TVX2MRV2 *l = OpenLauncher();
  ASSERT_NE(l, nullptr);
  LoadMainScreenHook = FakeMainScreen;
  LoadFormAliasesHook = WatchFormAliases;
  starttest::Spit(dir_ / "bases" / "MRVDEMO" / "MRVDEMO.MRV",
                  "OPEN GENERA,8\r\nOPEN SPECIES,8\r\nOUTL 'opened'\r\nMOV APP,'MORVANTA'\r\nMOV SR,19\r\n");
  l->ListBox1->setCurrentRow(0);
  QTest::mouseClick(l->BtOeffnen, Qt::LeftButton);
  Flush();
  ASSERT_EQ(g_duringRun.size(), 2u);
  for (const std::string &s : g_duringRun) EXPECT_EQ(s, "--memo");
  EXPECT_EQ(g_screens, 1);
  EXPECT_EQ(BaseAppId, "Morvanta");
  EXPECT_EQ(BaseRelease, 19);
  EXPECT_EQ(BaseKey, "bases>MRVDEMO");
  // The launcher steps back for the base's main screen.
  EXPECT_FALSE(l->isVisible());
  EXPECT_FALSE(l->isEnabled());
  EXPECT_FALSE(l->Memo1->isVisible());
  EXPECT_EQ(Items()[0], "Demonstration base | " + DemoStart() + " (Morvanta)");
  EXPECT_NE(WorkAreaOfTableName("GENERA"), 0);
}

TEST_F(LauncherWindowTest, RefusedOpenLeavesTheLauncherAsItWas) {
  if (ScreenWidth() < 1200) GTEST_SKIP() << "a large screen case";
  TVX2MRV2 *l = OpenLauncher();
  ASSERT_NE(l, nullptr);
  LoadMainScreenHook = FakeMainScreen;
  starttest::Spit(dir_ / "bases" / "MRVDEMO" / "MRVDEMO.MRV",
                  "OPEN GENERA,8\r\nOPEN SPECIES,8\r\nMOV APP,'MORVANTA'\r\nMOV SR,18\r\n");
  l->ListBox1->setCurrentRow(0);
  QTest::keyClick(l->ListBox1, Qt::Key_Return);
  Flush();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find(MsgText(839) + "18"), std::string::npos) << g_boxes[0];
  EXPECT_EQ(g_screens, 0);
  EXPECT_TRUE(l->isVisible());
  EXPECT_TRUE(l->ListBox1->isEnabled());
  EXPECT_TRUE(l->BtOeffnen->isEnabled());
  EXPECT_EQ(WorkAreaOfTableName("GENERA"), 0);
  EXPECT_EQ(BaseAppId, "");
  EXPECT_EQ(BaseRelease, 0);
}

TEST_F(LauncherWindowTest, EscKeepsTheListOfBases) {
  if (ScreenWidth() < 1200) GTEST_SKIP() << "a large screen case";
  TVX2MRV2 *l = OpenLauncher();
  ASSERT_NE(l, nullptr);
  SetBaseSize("bases>MRVDEMO", 3);
  QTest::keyClick(l->ListBox1, Qt::Key_Escape);
  Flush();
  EXPECT_TRUE(launcher_.isNull());
  EXPECT_TRUE(start_->isVisible());
  EXPECT_TRUE(start_->isEnabled());
  EXPECT_NE(Slurp(dir_ / "config" / "Vendrix" / "BASES.DAT").find("BASES>MRVDEMO\t3"), std::string::npos);
  const std::string pck = Slurp(dir_ / "config" / "Vendrix" / "MRV2.PCK");
  EXPECT_NE(pck.find("Morvanta Structure SR 19"), std::string::npos);
  EXPECT_EQ(pck.find("/no/such/base"), std::string::npos);
  EXPECT_EQ(FindSymbolSlot("SR", nullptr), 0);  // the launcher's symbols went with it
}

// A list of bases that cannot be read (here a folder in its place): the launcher opens with no
// bases and the person is told the list cannot be read, naming it; Esc leaves it as it was.
TEST_F(LauncherWindowTest, AListOfBasesThatCannotBeReadIsTold) {
  if (ScreenWidth() < 1200) GTEST_SKIP() << "a large screen case";
  const fs::path pck = dir_ / "config" / "Vendrix" / "MRV2.PCK";
  fs::remove(pck);
  fs::create_directory(pck);
  static std::vector<std::string> shown;
  shown.clear();
  const ErrorDialogFn keptHook = ErrorDialogHook;
  ErrorDialogHook = [](void *, const std::string &message, const std::string &extra, bool) {
    shown.push_back(message + "|" + extra);
  };
  TVX2MRV2 *l = OpenLauncher();
  ErrorDialogHook = keptHook;
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind(MsgText(930) + "|", 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find("MRV2.PCK"), std::string::npos) << shown[0];
  // Only the template the walk finds; the list itself is kept.
  const std::vector<std::string> items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].rfind("Morvanta Structure SR 19 | ", 0), 0u) << items[0];
  QTest::keyClick(l->ListBox1, Qt::Key_Escape);
  Flush();
  EXPECT_TRUE(launcher_.isNull());
  EXPECT_TRUE(fs::is_directory(pck));
  EXPECT_TRUE(fs::is_empty(pck));
}

}  // namespace
