// MRVMap's manual walked as a user walks it: MRVMap started as ./run.sh starts it for a new
// user (fresh home and settings folder), the samples copied with getting started's command
// line, then the manual's menu table read against the window's menus, the sample point file
// loaded with Ctrl+O, a file of no known kind refused with a box quoting its first line, the
// frame dialog opened from the Edit menu, the sample map script run from the File menu (its
// picture read back by ImageMagick) and File > Reset. Runs on a first start and a later one,
// which finds the map configuration the first one kept; any other box fails it.
// Sentences the walk does not run are each the subject of a test: the frame's edges,
// MapWindow.FrameDialogOkSetsTheFrameCancelLeavesIt; the point file fields and script commands,
// MapScript_test.cpp and MapObjects_test.cpp; drawn vectors, MapDrawnVectors_test.cpp; the
// export as a point file, MapExportReload_test.cpp; the zoom items, MapDriven.ZoomItemsDoWhatTheirTextsSay.
#include "tests/common/manual_walk.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <regex>

#include "map/MapObjects.h"
#include "map/MapStart.h"
#include "map/win/MP_edt.h"
#include "map/win/MP_frame.h"
#include "map/win/MP_start.h"
#include "map/win/MP_vec.h"
#include "platform/qt/VxScreen.h"
#include "support/HSuh58.h"
#include "support/win/HWError3.h"
#include "support/win/HWhooks.h"
#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;
using wintest::ModalAnswer;

// A caption as the manual writes it: no '&'.
std::string Plain(const QString &text) { return QString(text).remove('&').toStdString(); }

// The rows of the manual's menu table: "File > Load > Text file ... (Ctrl+O)" as its parts.
std::vector<std::vector<std::string>> MenuRows() {
  std::vector<std::vector<std::string>> rows;
  for (const std::string &l : manualwalk::Lines(manualwalk::Manual("mrvmap.md"))) {
    if (l.rfind("| File >", 0) != 0 && l.rfind("| Edit >", 0) != 0) continue;
    const std::string path = l.substr(2, l.find(" |", 2) - 2);
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
      const size_t next = path.find(" > ", at);
      parts.push_back(path.substr(at, next - at));
      if (next == std::string::npos) break;
      at = next + 3;
    }
    rows.push_back(parts);
  }
  return rows;
}

// The action under a menu path of the window's menu bar, or nullptr.
QAction *MenuItem(QMenuBar *bar, const std::vector<std::string> &path, const std::string &item) {
  QList<QAction *> actions = bar->actions();
  for (const std::string &menu : path) {
    QAction *found = nullptr;
    for (QAction *a : actions)
      if (a->menu() && Plain(a->text()) == menu) found = a;
    if (!found) return nullptr;
    actions = found->menu()->actions();
  }
  for (QAction *a : actions)
    if (!a->menu() && Plain(a->text()) == item) return a;
  return nullptr;
}

std::vector<std::string> g_boxes;

void WalkChild() {
  // What the map program sets at its start.
  StrLibInit();
  const MsgBoxHookFn savedBox = MsgBoxHook;
  InstallWindowHooks();
  MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
    g_boxes.push_back(caption + " | " + text);
    return kIdOk;
  };
  InstallMapBusyCursor();
  InstallMapObjectExport();
  InstallObjectTypeProperties();
  ErrorDialogFixedLayout = true;
  manualwalk::Answerer answers;
  manualwalk::CopySamples();
  if (::testing::Test::HasFatalFailure()) return;
  const fs::path samples = fs::path(manualwalk::WorkFolder()) / "samples";
  fs::remove(samples / "SITESMAP.JPG");

  MapStartEnv env;
  env.programFolder = ProgramFolder();
  env.screenWidth = ScreenWidth();
  env.screenHeight = ScreenHeight();
  QPointer<TAllMap> map = new TAllMap(nullptr, env);
  ASSERT_EQ(map->StartError(), 0) << (g_boxes.empty() ? "" : g_boxes.front());
  map->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
  QTest::keyClick(map, Qt::Key_Space);  // the first key takes the splash box away
  wintest::DriveWindow drive(map);

  // The manual's menu table: every item where it says, Ctrl+O on the text file item.
  const std::vector<std::vector<std::string>> rows = MenuRows();
  EXPECT_GE(rows.size(), 7u);
  for (std::vector<std::string> row : rows) {
    std::string last = row.back();
    row.pop_back();
    std::string shortcut;
    if (const size_t p = last.find(" (Ctrl+"); p != std::string::npos) {
      shortcut = last.substr(p + 2, last.size() - p - 3);
      last = last.substr(0, p);
    }
    std::vector<std::string> items;
    for (size_t at = 0;;) {  // "WMF, BMP, JPG": three items
      const size_t next = last.find(", ", at);
      items.push_back(last.substr(at, next - at));
      if (next == std::string::npos) break;
      at = next + 2;
    }
    for (const std::string &item : items) {
      QAction *a = MenuItem(map->MenuBar(), row, item);
      if (!a)  // the menu shows the key after the text: "Text file ... (^O)"
        for (QAction *b : map->findChildren<QAction *>())
          if (Plain(b->text()).rfind(item + " (", 0) == 0 && MenuItem(map->MenuBar(), row, Plain(b->text())) == b) a = b;
      ASSERT_NE(a, nullptr) << "no menu item " << item;
      if (!shortcut.empty()) EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromStdString(shortcut))) << item;
    }
  }
  const MapView world = map->View();

  // Ctrl+O loads the sample point file: its four objects.
  const int32_t before = ListCount(MapObjects);
  {
    ModalAnswer open("MapFileDialog", [&](QWidget *d) { wintest::AnswerFileDialog(d, (samples / "SITES.PTM").string()); });
    QTest::keyClick(map, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(wintest::WaitUntil([&] { return open.Done(); }));
  }
  ASSERT_TRUE(wintest::WaitUntil([&] { return ListCount(MapObjects) == before + 4; }));

  // A file of none of the kinds is refused with a box quoting its first line.
  {
    const std::string first = manualwalk::Lines(starttest::Slurp(samples / "SITES.CDF")).front();
    ModalAnswer open("MapFileDialog", [&](QWidget *d) { wintest::AnswerFileDialog(d, (samples / "SITES.CDF").string()); });
    ASSERT_TRUE(drive.ChooseAction(map->Action("MnLoadText")));
    ASSERT_TRUE(wintest::WaitUntil([&] { return open.Done() && g_boxes.size() + answers.unexpected.size() > 0; }))
        << "no box";
    // The box comes as a message box or as the error dialog.
    const std::string box = g_boxes.empty() ? answers.unexpected.front() : g_boxes.front();
    EXPECT_EQ(g_boxes.size() + answers.unexpected.size(), 1u);
    // The start of the line, 40 characters, as the manual says.
    const std::string quoted = "line 1: \"" + QString::fromStdString(first).left(40).toStdString() + "...\"";
    EXPECT_NE(box.find(quoted), std::string::npos) << box;
    EXPECT_NE(box.find("expects a .PTM point file"), std::string::npos) << box;
    EXPECT_EQ(ListCount(MapObjects), before + 4);
    g_boxes.clear();
    answers.unexpected.clear();
  }

  // Edit > Frame ...: the frame dialog; OK without a change keeps the frame.
  {
    const MapView shown = map->View();
    ModalAnswer frame("TMapFrame", [](QWidget *d) {
      wintest::DriveWindow::Click(static_cast<TMapFrame *>(d)->OkButton());
    });
    ASSERT_TRUE(drive.ChooseAction(map->Action("MnFrame1")));
    ASSERT_TRUE(wintest::WaitUntil([&] { return frame.Done(); }));
    EXPECT_EQ(map->View().X1, shown.X1);
    EXPECT_EQ(map->View().DX, shown.DX);
  }

  // File > Map script ...: the sample script; its picture stands beside it.
  {
    ModalAnswer open("MapFileDialog", [&](QWidget *d) { wintest::AnswerFileDialog(d, (samples / "SITES.MSF").string()); });
    ASSERT_TRUE(drive.ChooseAction(map->Action("Script")));
    ASSERT_TRUE(wintest::WaitUntil([&] { return open.Done() && fs::exists(samples / "SITESMAP.JPG"); }, 30000));
  }
  EXPECT_EQ(ListCount(MapObjects), 4) << "CLEAN, then the four sample sites";
  std::string out;
  ASSERT_EQ(manualwalk::Spawn(samples.string(), {}, {"/usr/bin/identify", "-format", "%m", "SITESMAP.JPG"}, out), 0) << out;
  EXPECT_EQ(out, "JPEG");

  // File > Reset: the whole world again.
  ASSERT_TRUE(drive.ChooseAction(map->Action("MnReset")));
  ASSERT_TRUE(wintest::WaitUntil([&] { return map->View().DX == world.DX && map->View().X1 == world.X1; }));

  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
  ASSERT_TRUE(drive.CloseByFrame());
  ASSERT_TRUE(wintest::WaitUntil([&] { return map.isNull() || !map->isVisible(); }));
  delete map.data();
  MsgBoxHook = savedBox;
}

TEST(ManualWalk, MrvmapManualWordForWord) {
  if (manualwalk::InChild()) {
    WalkChild();
    return;
  }
  manualwalk::RunAsNewUser("ManualWalk.MrvmapManualWordForWord", [](const fs::path &, const fs::path &config) {
    EXPECT_TRUE(fs::exists(config / "Vendrix" / "MrvMap.cfg")) << "the map configuration was not kept";
  });
}

}  // namespace
