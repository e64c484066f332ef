// The map window in its plug-in build, started through the hook that the database
// program's search window calls: the records of a point file on the world map.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <filesystem>

#include "map/MP_ini.h"
#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "map/MapPlugin.h"
#include "map/map_testutil.h"
#include "map/win/MP_start.h"
#include "map/win/map_window_fixture.h"
#include "platform/qt/VxText.h"
#include "support/win/win_drive.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "tests/support/shipped_messages.h"

namespace {
namespace fs = std::filesystem;
using namespace maptest;

constexpr auto CancelBox = CatchBoxAnswer<kIdCancel>;

class MapPlugin : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    ASSERT_TRUE(fs::exists(std::string(VX_BIN_DIR) + "/map/D0.TAB")) << "the build makes the sets with gmt";
    data_ = dir_.Path("MAP") + "/";
    fs::copy(std::string(VX_BIN_DIR) + "/map", data_, fs::copy_options::recursive);
    hook_ = MapPluginHook;
    box_ = MsgBoxHook;
    MsgBoxHook = CancelBox;
    Boxes().clear();
    caller_.show();
  }
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MapPluginHook = hook_;
    MsgBoxHook = box_;
    FreeObjectArray();
    FreeErrorNames();
    MapTest::TearDown();
  }
  MapPluginStart Start(const std::string &pointFile) {
    MapPluginStart s;
    s.owner = &caller_;
    s.dataFolder = data_;
    s.pointFile = pointFile;
    s.closed = [this] { ++closed_; };
    return s;
  }
  // The plug-in started with no point file, shown and past its splash box.
  QPointer<TAllMap> ShownWithNoPoints() {
    InstallMapPlugin();
    const MapPluginResult r = MapPluginHook(Start(""));
    EXPECT_EQ(r.startError, 0) << (Boxes().empty() ? "" : Boxes().front());
    QPointer<TAllMap> w = static_cast<TAllMap *>(r.window);
    if (!w || !QTest::qWaitForWindowExposed(w)) return nullptr;
    QTest::keyClick(w, Qt::Key_Space);
    return w;
  }
  std::string data_;
  TForm caller_{nullptr, "TSearch"};
  int closed_ = 0;
  MapPluginFn hook_ = nullptr;
  MsgBoxHookFn box_ = nullptr;
};

// Pixels within r pixels of (x, y) that differ between two pictures of the same size.
int DifferentNear(const QImage &a, const QImage &b, int x, int y, int r) {
  int n = 0;
  for (int py = std::max(0, y - r); py <= std::min(a.height() - 1, y + r); ++py)
    for (int px = std::max(0, x - r); px <= std::min(a.width() - 1, x + r); ++px) n += a.pixel(px, py) != b.pixel(px, py);
  return n;
}

TEST_F(MapPlugin, WithoutTheWindowLibraryNothingStarts) {
  EXPECT_EQ(MapPluginHook(Start("")).startError, kMapPluginNoWindow);
  EXPECT_EQ(MapPluginHook(Start("")).window, nullptr);
}

TEST_F(MapPlugin, FoundRecordsShowOnTheWorldMap) {
  // A map configuration that the plug-in must not read: the plug-in keeps its own size.
  MapCtx.Height = 700;
  ASSERT_EQ(ReadWriteMapConfig(1), 0);
  const std::string cfg = ReadAll(dir_.Path("user") + "/MrvMap.cfg");
  ResetMapContext();
  // Two sample sites in open ocean.
  const std::string finds = dir_.Path("FINDS.PTM");
  WriteAll(finds,
           "; found records\r\n"
           "129,,empty,Site A,0,0,0,N,30,0,0,W\r\n"
           "129,,empty,Site B,30,0,0,S,90,0,0,E\r\n");
  InstallMapPlugin();
  const MapPluginResult r = MapPluginHook(Start(finds));
  ASSERT_EQ(r.startError, 0) << (Boxes().empty() ? "" : Boxes().front());
  QPointer<TAllMap> w = static_cast<TAllMap *>(r.window);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->IsPlugin());
  ReadVersionInfo();
  EXPECT_EQ(w->Caption(), "Morvanta/Map Plugin for Vendrix " + std::to_string(VersionMajor) + "." +
                              std::to_string(VersionMinor));
  EXPECT_TRUE(w->MenuBar()->isVisibleTo(w));  // the map program's menus
  EXPECT_EQ(w->height(), 580);
  EXPECT_EQ(ListCount(MapObjects), 2);
  EXPECT_EQ(w->View().DX, 1296000);  // the world
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, vxtest::kWindowMs));
  w->RedrawMap();
  w->RedrawMap();
  QTest::keyClick(w, Qt::Key_Space);  // past the splash box
  const QImage shown = w->MapImage();
  // The same map without the objects: the symbols were drawn where the sites lie.
  w->Unload();
  const QImage empty = w->MapImage();
  ASSERT_EQ(shown.size(), empty.size());
  const auto &f = w->State().LastFrame;
  struct Site {
    int64_t x, y;
  } sites[] = {{Lon(-30), Lat(0)}, {Lon(90), Lat(-30)}};
  for (const Site &s : sites) {
    const int px = static_cast<int>((s.x - f[0]) * shown.width() / f[2]);
    const int py = static_cast<int>((s.y - f[1]) * shown.height() / f[3]);
    EXPECT_GT(DifferentNear(shown, empty, px, py, 4), 0) << px << "," << py;
  }
  EXPECT_EQ(DifferentNear(shown, empty, shown.width() / 2, 10, 8), 0);  // the Arctic stays as it was
  caller_.setEnabled(false);  // as the search window does while its map is open
  w->Close();
  EXPECT_EQ(closed_, 1);
  EXPECT_TRUE(caller_.isEnabled());
  EXPECT_TRUE(caller_.isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(w);
  EXPECT_FALSE(IsListRegistered(MapObjects));
  EXPECT_EQ(ReadAll(dir_.Path("user") + "/MrvMap.cfg"), cfg);  // no configuration written
}

// Shown, the plug-in draws the finds at once, the splash box only on this first drawing; the
// world tool draws them again without it.
TEST_F(MapPlugin, FindsDrawnWhenShownSplashOnlyOnTheFirstDrawing) {
  const std::string finds = dir_.Path("FINDS.PTM");
  WriteAll(finds, "129,,empty,Site B,30,0,0,S,90,0,0,E\r\n129,,empty,Site C,50,0,0,N,150,0,0,W\r\n");
  InstallMapPlugin();
  const MapPluginResult r = MapPluginHook(Start(finds));
  ASSERT_EQ(r.startError, 0) << (Boxes().empty() ? "" : Boxes().front());
  QPointer<TAllMap> w = static_cast<TAllMap *>(r.window);
  ASSERT_TRUE(w);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, vxtest::kWindowMs));
  const QImage first = w->MapImage();
  ASSERT_FALSE(first.isNull());
  EXPECT_GT(WhiteShareInTheMiddle(first), 0.6);
  wintest::DriveWindow d(w);
  ASSERT_TRUE(d.Click(QStringLiteral("ImageWorld")));
  const QImage world = w->MapImage();
  EXPECT_LT(WhiteShareInTheMiddle(world), 0.2);
  // The same map without the objects (Ctrl+U): the symbols were in both drawings.
  ASSERT_TRUE(d.Key(Qt::Key_U, Qt::ControlModifier));
  const QImage empty = w->MapImage();
  ASSERT_EQ(first.size(), empty.size());
  const auto &f = w->State().LastFrame;
  for (const auto &[x, y] : {std::pair{Lon(90), Lat(-30)}, std::pair{Lon(-150), Lat(50)}}) {
    const int px = static_cast<int>((x - f[0]) * first.width() / f[2]);
    const int py = static_cast<int>((y - f[1]) * first.height() / f[3]);
    EXPECT_GT(DifferentNear(first, empty, px, py, 4), 0) << px << "," << py;
    EXPECT_GT(DifferentNear(world, empty, px, py, 4), 0) << px << "," << py;
  }
  w->Close();
}

// The finds' map has the map program's menus: Alt+F opens File, and File > Write > BMP
// writes the map to a picture that ImageMagick reads.
TEST_F(MapPlugin, MenusWriteTheMapOfTheFinds) {
  const std::string finds = dir_.Path("FINDS.PTM");
  WriteAll(finds, "129,,empty,Site B,30,0,0,S,90,0,0,E\r\n");
  InstallMapPlugin();
  const MapPluginResult r = MapPluginHook(Start(finds));
  ASSERT_EQ(r.startError, 0) << (Boxes().empty() ? "" : Boxes().front());
  QPointer<TAllMap> w = static_cast<TAllMap *>(r.window);
  ASSERT_TRUE(w);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, vxtest::kWindowMs));
  QMenuBar *bar = w->MenuBar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_GE(w->MapArea()->y(), bar->geometry().bottom());  // the map below the menus
  QStringList menus;
  for (QAction *a : bar->actions()) menus << a->objectName();
  EXPECT_TRUE(menus.contains(QStringLiteral("MnOptions2")));
  wintest::DriveWindow d(w);
  QMenu *file = w->findChild<QMenu *>(QStringLiteral("MnFile1"));
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(d.Key(Qt::Key_F, Qt::AltModifier));
  EXPECT_TRUE(wintest::WaitUntil([&] { return file->isVisible(); }, wintest::kStateMs));
  ASSERT_TRUE(d.Key(Qt::Key_Escape));
  ASSERT_TRUE(wintest::WaitUntil([&] { return !file->isVisible(); }, wintest::kStateMs));
  const std::string out = dir_.Path("FINDS.BMP");
  const auto saved = MapFileDialogHook;
  MapFileDialogHook = [&out](QWidget *, const MapFileQuestion &) { return out; };
  const bool chosen = d.ChooseAction(w->findChild<QAction *>(QStringLiteral("WriteBMP")));
  MapFileDialogHook = saved;
  ASSERT_TRUE(chosen);
  ASSERT_TRUE(wintest::WaitUntil([&] { return fs::exists(out); }, wintest::kStateMs));
  std::string identified;
  EXPECT_EQ(RunProgram({"/usr/bin/identify", "-format", "%m", out}, identified), 0) << identified;
  EXPECT_EQ(identified.rfind("BMP", 0), 0u) << identified;  // BMP3: a Windows bitmap
  w->Close();
}

// In Vendrix's map too, a menu opens by a click right after the Options dialog that Alt+O
// opened went.
TEST_F(MapPlugin, MenuOpensRightAfterTheOptionsOpenedByAltO) {
  QPointer<TAllMap> w = ShownWithNoPoints();
  ASSERT_TRUE(w);
  ExpectMenuOpensRightAfterOptions(w);
  w->Close();
}

// Vendrix's map is the same window: with a menu of its bar open, or an item of the bar lit by
// the arrows, Left and Right go along the bar; out of the bar they move the map again.
TEST_F(MapPlugin, ArrowsStayInTheMenuBarWhileThePersonIsInIt) {
  QPointer<TAllMap> w = ShownWithNoPoints();
  ASSERT_TRUE(w);
  ExpectArrowsStayInTheMenuBar(w);
  w->Close();
}

// Vendrix holds the chart texts when the search window starts the map: afterwards the charts
// still read theirs and the map's menus show the map's, though both files use the numbers.
TEST_F(MapPlugin, ChartsAndMapKeepTheirOwnTexts) {
  using msgtest::ShippedText;
  const uint8_t language = Language;
  Language = 1;
  ASSERT_TRUE(LoadSystemMessages(true));
  InstallMapPlugin();
  const MapPluginResult r = MapPluginHook(Start(""));
  ASSERT_EQ(r.startError, 0) << (Boxes().empty() ? "" : Boxes().front());
  QPointer<TAllMap> w = static_cast<TAllMap *>(r.window);
  ASSERT_TRUE(w);
  struct Item {
    int number;
    const char *action;
  } items[] = {{2072, "MnReduce"}, {2083, "MnLoadBGM"}, {2065, ""}, {2107, ""}};
  for (const Item &i : items) {
    SCOPED_TRACE(i.number);
    const std::string chart = ShippedText("MVQ24.MSG", i.number), map = ShippedText("MMAP222.MSG", i.number);
    ASSERT_FALSE(chart.empty());
    ASSERT_FALSE(map.empty());
    EXPECT_EQ(MsgText(i.number), chart);
    if (*i.action) {
      auto *a = w->findChild<QAction *>(QString::fromLatin1(i.action));
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(ToWin1252(a->text()), map);
    }
  }
  auto *write = w->findChild<QAction *>(QStringLiteral("WriteVec"));
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(ToWin1252(write->text()), ShippedText("MMAP222.MSG", 2076));
  w->Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Closed, the map leaves the chart texts as they were.
  EXPECT_EQ(MsgText(2072), ShippedText("MVQ24.MSG", 2072));
  Language = language;
  ClearMessageTable();
}

TEST_F(MapPlugin, FailedStartIsReportedAndTheCallerGoesOn) {
  InstallMapPlugin();
  fs::remove(data_ + "D0.TAB");
  const MapPluginResult r = MapPluginHook(Start(""));
  EXPECT_EQ(r.startError, 9);
  EXPECT_EQ(r.window, nullptr);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), "Error 9 occurred while starting the GIS.");
  EXPECT_EQ(closed_, 0);
  EXPECT_TRUE(caller_.isEnabled());
  EXPECT_TRUE(caller_.isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget *top : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TAllMap *>(top), nullptr);
  EXPECT_FALSE(IsListRegistered(MapObjects));
  for (RecordList &l : VectorIndexLists) EXPECT_FALSE(IsListRegistered(l));
  // Nothing of the failed start is in the way of the next one.
  fs::copy_file(std::string(VX_BIN_DIR) + "/map/D0.TAB", data_ + "D0.TAB");
  const MapPluginResult again = MapPluginHook(Start(""));
  ASSERT_EQ(again.startError, 0);
  static_cast<TAllMap *>(again.window)->Close();
}
TEST_F(MapPlugin, TheOpenWindowShowsOnlyTheLatestPoints) {
  const std::string finds = dir_.Path("$temp3.PTM"), other = dir_.Path("OTHER.PTM");
  WriteAll(finds, "129,,empty,Site A,0,0,0,N,30,0,0,W\r\n");
  WriteAll(other, "129,,empty,Site C,10,0,0,N,10,0,0,E\r\n129,,empty,Site D,20,0,0,N,20,0,0,E\r\n");
  InstallMapPlugin();
  const MapPluginResult r = MapPluginHook(Start(finds));
  ASSERT_EQ(r.startError, 0);
  EXPECT_EQ(ListCount(MapObjects), 1);
  // A second output into another file: the earlier points go.
  MapPluginStart next = Start(other);
  next.reuse = r.window;
  ASSERT_EQ(MapPluginHook(next).window, r.window);
  EXPECT_EQ(ListCount(MapObjects), 2);
  // The same file name written again: its new points, not refused as loaded before.
  WriteAll(finds, "129,,empty,Site A,0,0,0,N,30,0,0,W\r\n129,,empty,Site B,30,0,0,S,90,0,0,E\r\n"
                  "129,,empty,Site E,5,0,0,S,5,0,0,E\r\n");
  next = Start(finds);
  next.reuse = r.window;
  ASSERT_EQ(MapPluginHook(next).window, r.window);
  EXPECT_EQ(ListCount(MapObjects), 3);
  static_cast<TAllMap *>(r.window)->Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A new window starts with no loaded file names: the same file loads again.
  const MapPluginResult again = MapPluginHook(Start(finds));
  ASSERT_EQ(again.startError, 0);
  EXPECT_EQ(ListCount(MapObjects), 3);
  static_cast<TAllMap *>(again.window)->Close();
}
// The map opens in front of the search window that asked for it, the first time and when the
// open map shows the next output.
TEST_F(MapPlugin, TheMapComesInFrontOfTheSearchWindow) {
  const std::string finds = dir_.Path("FINDS.PTM");
  WriteAll(finds, "129,,empty,Site A,0,0,0,N,30,0,0,W\r\n");
  InstallMapPlugin();
  caller_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&caller_, vxtest::kWindowMs));
  const MapPluginResult r = MapPluginHook(Start(finds));
  ASSERT_EQ(r.startError, 0);
  QPointer<TAllMap> w = static_cast<TAllMap *>(r.window);
  ASSERT_TRUE(w);
  EXPECT_TRUE(QTest::qWaitForWindowActive(w, vxtest::kWindowMs));
  EXPECT_EQ(QApplication::activeWindow(), w.data());
  caller_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&caller_, vxtest::kWindowMs));
  MapPluginStart next = Start(finds);
  next.reuse = r.window;
  ASSERT_EQ(MapPluginHook(next).window, r.window);
  EXPECT_TRUE(QTest::qWaitForWindowActive(w, vxtest::kWindowMs));
  w->Close();
}

TEST_F(MapPlugin, APointFileThatDoesNotLoadLeavesTheMapHidden) {
  InstallMapPlugin();
  const MapPluginResult r = MapPluginHook(Start(dir_.Path("MISSING.PTM")));
  ASSERT_EQ(r.startError, 0);
  QPointer<TAllMap> w = static_cast<TAllMap *>(r.window);
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(ListCount(MapObjects), 0);
  // The next output into a file that loads shows the same window.
  const std::string finds = dir_.Path("FINDS.PTM");
  WriteAll(finds, "129,,empty,Site A,0,0,0,N,30,0,0,W\r\n");
  MapPluginStart next = Start(finds);
  next.reuse = w.data();
  ASSERT_EQ(MapPluginHook(next).window, w.data());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(ListCount(MapObjects), 1);
  w->Close();
}

}  // namespace
