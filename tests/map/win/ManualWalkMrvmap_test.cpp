// MRVMap's manual walked as a user walks it: MRVMap started as ./run.sh starts it for a new
// user (fresh home and settings folder), the samples copied with getting started's command
// line, then the manual's menu table read against the window's menus; "Moving about the map"
// done as written (a band dragged, a band to the left, above or too small dropped, the wheel
// doing nothing, View > Zoom in, Zoom out and World, the + and - tools and keys, Ctrl+W, the
// arrows, also at the world's edge, F2 and the height legend); the sample point
// file loaded with Ctrl+O, a file of no known kind refused with a box quoting its first line,
// fields 13 and 14 of a point file drawn as the table says; the frame dialog opened from the
// Edit menu; "The Pacific in the middle" (a frame across 180 refused in the normal view with
// the view named, taken in the Pacific view); the sample map script run from the File menu in
// the Pacific view (its picture read back by ImageMagick, the view back after it); File >
// Unload, File > Reset and Ctrl+R unloading the files. Runs on a first start and a later one,
// which finds the map configuration the first one kept; any other box fails it.
// Sentences the walk does not run are each the subject of a test: the frame's edges,
// MapWindow.FrameDialogOkSetsTheFrameCancelLeavesIt; frames in both views typed, dragged and
// scripted, and a background picture's frame, MapPacificFrames_test.cpp; areas round a pole and across the date line,
// MapGmt.AreasFillWhereGmtFillsThem; field 15, the real-size symbol rows of MapLayers_test.cpp; the point
// file fields and script commands, MapScript_test.cpp and MapObjects_test.cpp; drawn vectors,
// MapDrawnVectors_test.cpp; the export as a point file, MapExportReload_test.cpp.
#include "tests/common/manual_walk.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QWheelEvent>
#include <fstream>
#include <regex>

#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "map/MapRedraw.h"
#include "map/MapStart.h"
#include "map/win/MP_edt.h"
#include "map/win/MP_frame.h"
#include "map/win/MP_start.h"
#include "map/win/MP_vec.h"
#include "map/win/map_window_fixture.h"
#include "platform/qt/VxScreen.h"
#include "support/HSuh58.h"
#include "support/win/HWError3.h"
#include "support/win/HWhooks.h"
#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;
using wintest::ModalAnswer;
using maptest::ChooseView;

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

// The texts of the map's picture.
std::vector<std::string> PageTexts(TAllMap *map) {
  std::vector<std::string> texts;
  for (const auto &r : map->MapPage().records)
    if (const auto *t = std::get_if<vxgdi::RecText>(&r)) texts.push_back(t->text);
  return texts;
}
bool Shows(TAllMap *map, const std::string &text) {
  const std::vector<std::string> t = PageTexts(map);
  return std::find(t.begin(), t.end(), text) != t.end();
}
// The height legend is on the picture: its labels are.
bool LegendShown(TAllMap *map) {
  int found = 0;
  for (int i = 0; i < MapCtx.TopoBandCount; ++i)
    found += Shows(map, LegendLabel(MapCtx.TopoBands[i].LowHeight));
  return found >= 3;
}

// A band from a to b on the map area, in the mouse's steps.
void Band(TAllMap *map, QPoint a, QPoint b) {
  ASSERT_TRUE(wintest::DriveWindow::Press(map->MapArea(), a));
  ASSERT_TRUE(wintest::DriveWindow::Move(map->MapArea(), (a + b) / 2));
  ASSERT_TRUE(wintest::DriveWindow::Move(map->MapArea(), b));
  ASSERT_TRUE(wintest::DriveWindow::Release(map->MapArea(), b));
}

void WalkMoving(TAllMap *map, wintest::DriveWindow &drive, manualwalk::Answerer &answers) {
  (void)answers;
  const MapView world = map->View();
  const int side = map->MapArea()->width();
  // A band dragged right and down becomes the frame.
  Band(map, QPoint(side / 2, side / 3), QPoint(side * 3 / 4, side / 2));
  EXPECT_LT(map->View().DX, world.DX / 2);
  EXPECT_GT(map->View().X1, world.X1);
  const MapView banded = map->View();
  // Left of or above the press point, or no wider than 5 pixels: nothing changes.
  for (const auto &[a, b] : {std::pair{QPoint(side / 2, side / 2), QPoint(side / 4, side * 3 / 4)},
                             std::pair{QPoint(side / 2, side / 2), QPoint(side * 3 / 4, side / 4)},
                             std::pair{QPoint(side / 2, side / 2), QPoint(side / 2 + 5, side / 2 + 40)}}) {
    Band(map, a, b);
    EXPECT_EQ(map->View().X1, banded.X1);
    EXPECT_EQ(map->View().DX, banded.DX);
  }
  // The wheel does nothing.
  for (const int turn : {120, -120}) {
    const QPointF at(side / 2, side / 2);
    QWheelEvent wheel(at, map->MapArea()->mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(map->MapArea(), &wheel);
    EXPECT_EQ(map->View().X1, banded.X1);
    EXPECT_EQ(map->View().DX, banded.DX);
  }
  // View > World, then Zoom in (a quarter of the width) and Zoom out (four times).
  auto menu = [&](const char *item) { ASSERT_TRUE(drive.ChooseAction(map->Action(item))); };
  menu("MnWorld");
  EXPECT_EQ(map->View().DX, world.DX);
  menu("MnReduce");
  const int64_t in = map->View().DX;
  EXPECT_NEAR(static_cast<double>(in), world.DX / 4.0, world.DX / 16.0);
  menu("MnEnlarge");
  EXPECT_NEAR(static_cast<double>(map->View().DX), in * 4.0, in / 2.0);
  // The + and - tools and keys do the same; Ctrl+W the world.
  ASSERT_TRUE(wintest::DriveWindow::Click(map->findChild<QToolButton *>(QStringLiteral("ImagePlus"))));
  EXPECT_NEAR(static_cast<double>(map->View().DX), world.DX / 4.0, world.DX / 16.0);
  // The keys as the manual names them: = and + on the number pad in, - out.
  ASSERT_TRUE(drive.Key(Qt::Key_Equal));
  EXPECT_NEAR(static_cast<double>(map->View().DX), world.DX / 16.0, world.DX / 64.0);
  ASSERT_TRUE(drive.Key(Qt::Key_Minus));
  EXPECT_NEAR(static_cast<double>(map->View().DX), world.DX / 4.0, world.DX / 16.0);
  ASSERT_TRUE(drive.Key(Qt::Key_Plus, Qt::KeypadModifier));
  EXPECT_NEAR(static_cast<double>(map->View().DX), world.DX / 16.0, world.DX / 64.0);
  ASSERT_TRUE(drive.Key(Qt::Key_Minus, Qt::KeypadModifier));
  EXPECT_NEAR(static_cast<double>(map->View().DX), world.DX / 4.0, world.DX / 16.0);
  ASSERT_TRUE(wintest::DriveWindow::Click(map->findChild<QToolButton *>(QStringLiteral("ImageMinus"))));
  ASSERT_TRUE(drive.Key(Qt::Key_W, Qt::ControlModifier));
  EXPECT_EQ(map->View().DX, world.DX);
  // The arrows move the frame by one grid step.
  menu("MnReduce");
  const MapView zoomed = map->View();
  ASSERT_TRUE(drive.Key(Qt::Key_Right));
  EXPECT_EQ(map->View().X1, zoomed.X1 + zoomed.LongGridStep);
  ASSERT_TRUE(drive.Key(Qt::Key_Down));
  EXPECT_EQ(map->View().Y1, zoomed.Y1 + zoomed.LatGridStep);
  // At the edge of the world they do nothing.
  menu("MnWorld");
  ASSERT_TRUE(drive.Key(Qt::Key_Left));
  ASSERT_TRUE(drive.Key(Qt::Key_Up));
  EXPECT_EQ(map->View().X1, world.X1);
  EXPECT_EQ(map->View().Y1, world.Y1);
  // F2 takes the scale bar away and brings it back.
  const std::string bar = ScaleBarText(map->View());
  EXPECT_TRUE(Shows(map, bar)) << bar;
  ASSERT_TRUE(drive.Key(Qt::Key_F2));
  EXPECT_FALSE(Shows(map, bar));
  ASSERT_TRUE(drive.Key(Qt::Key_F2));
  EXPECT_TRUE(Shows(map, bar));
  // The legend: on the drawing after the elevation is switched on, gone with the next; F2
  // bringing the scale bar back draws it once more.
  QToolButton *topo = map->findChild<QToolButton *>(QStringLiteral("ImgTop"));
  if (topo->isChecked()) ASSERT_TRUE(wintest::DriveWindow::Click(topo));
  ASSERT_FALSE(topo->isChecked());
  EXPECT_FALSE(LegendShown(map));
  ASSERT_TRUE(wintest::DriveWindow::Click(topo));
  EXPECT_TRUE(LegendShown(map));
  ASSERT_TRUE(drive.Key(Qt::Key_Space));
  EXPECT_FALSE(LegendShown(map));
  ASSERT_TRUE(drive.Key(Qt::Key_F2));
  EXPECT_FALSE(LegendShown(map));
  ASSERT_TRUE(drive.Key(Qt::Key_F2));
  EXPECT_TRUE(LegendShown(map));
  ASSERT_TRUE(wintest::DriveWindow::Click(topo));
  answers.unexpected.clear();  // a missing elevation tile is told in a box of its own
  g_boxes.clear();
}

// The line segments of a colour on the picture.
int LinesOf(TAllMap *map, vxgdi::Colour colour) {
  int n = 0;
  vxgdi::Colour pen = -1;
  for (const auto &r : map->MapPage().records) {
    if (const auto *p = std::get_if<vxgdi::RecPen>(&r)) pen = p->pen.colour;
    if (std::holds_alternative<vxgdi::RecLineTo>(r) && pen == colour) ++n;
  }
  return n;
}

void WalkFields13And14(TAllMap *map, wintest::DriveWindow &drive, const fs::path &folder) {
  const vxgdi::Colour colour = MapCtx.ObjectTypes[151].Color;
  const struct {
    const char *name, *text;
    int segments;
  } files[] = {
      // Field 13 = 1 begins a line: two lines, of two segments and one.
      {"two lines", "151,,empty,,10,0,0,N,10,0,0,E,1\n151,,empty,,20,0,0,N,20,0,0,E,2\n151,,empty,,10,0,0,N,30,0,0,E,2\n"
                    "151,,empty,,10,0,0,S,10,0,0,E,1\n151,,empty,,20,0,0,S,30,0,0,E,2\n", 3},
      // Field 14 decides a segment of exactly 180: 0 goes over 0, one segment ...
      {"half a turn, 14 = 0", "151,,empty,,0,0,0,N,90,0,0,W,1,0\n151,,empty,,0,0,0,N,90,0,0,E,2,0\n", 1},
      // ... 1 crosses the date line: two pieces ending at the map's edges.
      {"half a turn, 14 = 1", "151,,empty,,0,0,0,N,90,0,0,W,1,1\n151,,empty,,0,0,0,N,90,0,0,E,2,1\n", 2},
  };
  ASSERT_TRUE(drive.ChooseAction(map->Action("MnWorld")));
  // Drawn vectors show on frames under 100 km: the detail tool shows them on the world.
  QToolButton *more = map->findChild<QToolButton *>(QStringLiteral("spinDetUp"));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(wintest::DriveWindow::Click(more));
  for (const auto &f : files) {
    SCOPED_TRACE(f.name);
    const fs::path file = folder / "LINES.PTM";
    std::ofstream(file) << f.text;
    ASSERT_TRUE(drive.ChooseAction(map->Action("UnloadU1")));
    ModalAnswer open("MapFileDialog", [&](QWidget *d) { wintest::AnswerFileDialog(d, file.string()); });
    ASSERT_TRUE(drive.ChooseAction(map->Action("MnLoadText")));
    ASSERT_TRUE(wintest::WaitUntil([&] { return open.Done() && ListCount(MapObjects) > 0; }));
    EXPECT_EQ(LinesOf(map, colour), f.segments);
    fs::remove(file);
  }
  ASSERT_TRUE(drive.ChooseAction(map->Action("UnloadU1")));
  QToolButton *less = map->findChild<QToolButton *>(QStringLiteral("spinDetDown"));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(wintest::DriveWindow::Click(less));
}

void WalkPacific(TAllMap *map, wintest::DriveWindow &drive) {
  auto type = [&](bool expectOk, QString *note) {
    ModalAnswer frame("TMapFrame", [&](QWidget *w) {
      auto *d = static_cast<TMapFrame *>(w);
      wintest::DriveWindow dd(d);
      const int values[4] = {10, 10, 170, 160};
      const char *letters[4] = {"N", "S", "W", "E"};  // north, south, east, west
      for (int e = 0; e < 4; ++e) {
        EXPECT_TRUE(dd.ClickAndReplace(d->Field(e, 0), QString::number(values[e])));
        EXPECT_TRUE(dd.ClickAndReplace(d->Field(e, 1), QStringLiteral("0")));
        EXPECT_TRUE(dd.ClickAndReplace(d->Field(e, 2), QStringLiteral("0")));
        EXPECT_TRUE(dd.Key(Qt::Key_Tab));
        EXPECT_TRUE(dd.Type(QString::fromLatin1(letters[e])));
      }
      EXPECT_EQ(d->OkButton()->isEnabled(), expectOk);
      *note = d->ViewNote()->text();
      wintest::DriveWindow::Click(expectOk ? d->OkButton() : d->CancelButton());
    });
    ASSERT_TRUE(drive.ChooseAction(map->Action("MnFrame1")));
    ASSERT_TRUE(wintest::WaitUntil([&] { return frame.Done(); }));
  };
  // The normal view: west 160 E, east 170 W crosses 180; OK off, the dialog says which view.
  QString note;
  type(false, &note);
  EXPECT_TRUE(note.contains(QStringLiteral("180"))) << note.toStdString();
  EXPECT_TRUE(note.contains(QStringLiteral("Map with Europe in the middle"))) << note.toStdString();
  // With the Pacific in the middle: a frame 30 degrees wide.
  ChooseView(map, true);
  type(true, &note);
  EXPECT_TRUE(note.isEmpty());
  EXPECT_EQ(map->View().DX, 30 * 3600);
}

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
  ASSERT_TRUE(QTest::qWaitForWindowExposed(map, vxtest::kWindowMs));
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
  // "Moving about the map": the band, the zoom items, tools and keys, the arrows, F2.
  WalkMoving(map, drive, answers);
  if (::testing::Test::HasFatalFailure()) return;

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

  // Fields 13 and 14 of a point file, as the table says.
  WalkFields13And14(map, drive, samples);
  if (::testing::Test::HasFatalFailure()) return;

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

  // "The Pacific in the middle": a frame across 180 typed there; in the normal view OK stays
  // off and the dialog names the view. The sample script then runs in the Pacific view.
  WalkPacific(map, drive);
  if (::testing::Test::HasFatalFailure()) return;

  // File > Map script ...: the sample script; its picture stands beside it. Its frame crosses
  // 0: drawn in the normal view, the window's own view back after it.
  {
    ModalAnswer open("MapFileDialog", [&](QWidget *d) { wintest::AnswerFileDialog(d, (samples / "SITES.MSF").string()); });
    ASSERT_TRUE(drive.ChooseAction(map->Action("Script")));
    ASSERT_TRUE(wintest::WaitUntil([&] { return open.Done() && fs::exists(samples / "SITESMAP.JPG"); }, wintest::kStateMs));
  }
  EXPECT_EQ(ListCount(MapObjects), 4) << "CLEAN, then the four sample sites";
  EXPECT_TRUE(MapCtx.Center) << "the window's view is back after the script";
  std::string out;
  ASSERT_EQ(manualwalk::Spawn(samples.string(), {}, {"/usr/bin/identify", "-format", "%m", "SITESMAP.JPG"}, out), 0) << out;
  EXPECT_EQ(out, "JPEG");

  // Back to the normal view (a reset), the sites loaded again.
  ChooseView(map, false);
  {
    ModalAnswer open("MapFileDialog", [&](QWidget *d) { wintest::AnswerFileDialog(d, (samples / "SITES.PTM").string()); });
    ASSERT_TRUE(drive.ChooseAction(map->Action("MnLoadText")));
    ASSERT_TRUE(wintest::WaitUntil([&] { return open.Done() && ListCount(MapObjects) == 4; }));
  }
  // File > Unload: the sites go, the frame stays.
  {
    const MapView before = map->View();
    ASSERT_TRUE(drive.ChooseAction(map->Action("UnloadU1")));
    EXPECT_EQ(ListCount(MapObjects), 0);
    EXPECT_EQ(map->View().X1, before.X1);
    EXPECT_EQ(map->View().DX, before.DX);
  }
  // File > Reset: every loaded file unloaded, the start list (empty here) loaded again, the
  // whole world; Ctrl+R does the same.
  {
    ModalAnswer open("MapFileDialog", [&](QWidget *d) { wintest::AnswerFileDialog(d, (samples / "SITES.PTM").string()); });
    ASSERT_TRUE(drive.ChooseAction(map->Action("MnLoadText")));
    ASSERT_TRUE(wintest::WaitUntil([&] { return open.Done() && ListCount(MapObjects) == 4; }));
  }
  ASSERT_TRUE(drive.Key(Qt::Key_Equal));
  ASSERT_TRUE(drive.ChooseAction(map->Action("MnReset")));
  ASSERT_TRUE(wintest::WaitUntil([&] { return map->View().DX == world.DX && map->View().X1 == world.X1; }));
  EXPECT_EQ(ListCount(MapObjects), 0) << "the sites unloaded";
  {
    ModalAnswer open("MapFileDialog", [&](QWidget *d) { wintest::AnswerFileDialog(d, (samples / "SITES.PTM").string()); });
    ASSERT_TRUE(drive.ChooseAction(map->Action("MnLoadText")));
    ASSERT_TRUE(wintest::WaitUntil([&] { return open.Done() && ListCount(MapObjects) == 4; }));
  }
  ASSERT_TRUE(drive.Key(Qt::Key_R, Qt::ControlModifier));
  EXPECT_EQ(ListCount(MapObjects), 0) << "Ctrl+R";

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
