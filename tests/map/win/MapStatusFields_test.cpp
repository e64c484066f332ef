// The five status fields of the map window, each as wide as the longest text it can show: the
// mouse moved over sea, the lowest and the highest elevation band and a coastline, a press on
// an object in edit mode and a click in vector mode set their texts, and each text's width
// stays within its field. On screens of 1600 x 1200, 1280 x 1024 and 1024 x 768 at the window's
// default size and at the screen's height, and on a real X server after the window manager
// resized the window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <filesystem>

#include "common/vx_small_screen.h"
#include "map/MP_ini.h"
#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "map/MapTopo.h"
#include "map/map_testutil.h"
#include "map/win/MP_start.h"
#include "map/win/map_window_fixture.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmesMap.h"
#include "support/HSstr1_test_run.h"
#include "support/win/win_drive.h"

namespace {
namespace fs = std::filesystem;
using namespace maptest;
using wintest::DriveWindow;

constexpr int16_t kLowest = -405, kHighest = 8800, kSeaFloor = -3000;

// True in the child that runs on a real X server with a window manager.
bool OnXServer() { return qEnvironmentVariableIsSet("VX_MAP_X_CHILD"); }

class MapStatusFields : public MapWindowFixture {
 protected:
  void SetUp() override {
    MapWindowFixture::SetUp();
    // Elevation tiles of the coarsest level: the lowest band in the west, the highest next to
    // it, the rest deep sea.
    const std::string folder = program_ + "MAP/";
    for (int32_t n = 1; n <= kTopoTileCount; ++n) {
      const int32_t column = (n - 1) % 6;
      const int16_t h = column == 0 ? kLowest : column == 1 ? kHighest : kSeaFloor;
      ASSERT_EQ(WriteTopoTile(folder + TopoTileName(n, 3), 3,
                              [h](int32_t, int16_t *out) { std::fill(out, out + TopoLevels[3].columns, h); }),
                0);
    }
  }

  // The window on this screen with the elevation shown, its height from the configuration.
  TAllMap *StartAt(int height) {
    MapCtx.ShowTopography = 1;
    MapCtx.Height = height;
    EXPECT_EQ(ReadWriteMapConfig(1), 0);
    ResetMapContext();
    return Start(ScreenWidth(), ScreenHeight());
  }

  // Every field's text within the field, every field inside the window and none over another.
  static void ExpectFieldsWhole(TAllMap *w, const std::string &state) {
    SCOPED_TRACE(state + " at " + std::to_string(w->width()) + " x " + std::to_string(w->height()));
    for (int i = 0; i < 5; ++i) {
      QLabel *f = w->StatusField(i);
      ASSERT_TRUE(f->isVisible());
      const int need = f->fontMetrics().horizontalAdvance(f->text());
      EXPECT_LE(need, f->contentsRect().width()) << "field " << i << " \"" << f->text().toStdString() << "\"";
      const QRect r(f->mapTo(w, QPoint(0, 0)), f->size());
      EXPECT_TRUE(w->rect().contains(r)) << "field " << i << " lies outside the window";
      for (int j = 0; j < i; ++j) {
        const QRect o(w->StatusField(j)->mapTo(w, QPoint(0, 0)), w->StatusField(j)->size());
        EXPECT_FALSE(r.intersects(o)) << "fields " << j << " and " << i << " overlap";
      }
    }
  }

  // A pixel of the map picture in the colour, away from the frame's edge; (-1, -1) if none.
  static QPoint PixelOf(TAllMap *w, vxgdi::Colour c) {
    const QImage &img = w->MapImage();
    const QRgb want = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    for (int y = img.height() / 4; y < img.height() * 3 / 4; ++y)
      for (int x = 4; x < img.width() - 4; ++x)
        if (img.pixel(x, y) == want && img.pixel(x + 1, y) == want && img.pixel(x, y + 1) == want) return {x, y};
    for (int y = 4; y < img.height() - 4; ++y)
      for (int x = 4; x < img.width() - 4; ++x)
        if (img.pixel(x, y) == want) return {x, y};
    return {-1, -1};
  }

  // The states that fill the fields, one after the other, each checked.
  void WalkTheStates(TAllMap *w) {
    ASSERT_TRUE(w->State().TopoDrawn);
    ExpectFieldsWhole(w, "drawn");
    const int bands = MapCtx.TopoBandCount;
    ASSERT_GT(bands, 2);
    const struct {
      const char *name;
      vxgdi::Colour colour;
      int field;
      std::string text;
    } hovers[] = {
        {"over the sea", MapCtx.SeaWaterColour, 2, MapMsgText(2080)},
        {"over the lowest band", MapCtx.TopoBands[0].Color, 2,
         IntStr(MapCtx.TopoBands[0].LowHeight) + " - " + IntStr(MapCtx.TopoBands[0].HighHeight) + " m"},
        {"over the highest band", MapCtx.TopoBands[bands - 1].Color, 2,
         IntStr(MapCtx.TopoBands[bands - 1].LowHeight) + " - " + IntStr(MapCtx.TopoBands[bands - 1].HighHeight) + " m"},
        {"over a coastline", MapCtx.ObjectTypes[1].Color, 3,
         MapCtx.Language == 1 ? MapCtx.ObjectTypes[1].EnglishName : MapCtx.ObjectTypes[1].GermanName},
    };
    for (const auto &h : hovers) {
      const QPoint at = PixelOf(w, h.colour);
      ASSERT_GE(at.x(), 0) << h.name;
      ASSERT_TRUE(DriveWindow::Move(w->MapArea(), at));
      ASSERT_TRUE(wintest::WaitUntil([&] { return ToWin1252(w->StatusField(h.field)->text()) == h.text; }))
          << h.name << ": \"" << w->StatusField(h.field)->text().toStdString() << "\"";
      EXPECT_FALSE(w->StatusField(0)->text().isEmpty());
      ExpectFieldsWhole(w, h.name);
    }
    // Edit mode: a press on an object names it with the position in field 4.
    MapObject o;
    o.X = static_cast<double>(Lon(-179.5));
    o.Y = static_cast<double>(Lat(-79.5));
    o.TypeNo = 128;
    o.Name = "Far";
    uint8_t rec[kMapObjectSize] = {};
    PackMapObject(o, rec);
    ListPut(MapObjects, ListCount(MapObjects) + 1, rec);
    ASSERT_TRUE(DriveWindow::Click(w->findChild<QToolButton *>(QStringLiteral("ImgEdit"))));
    ASSERT_TRUE(w->State().EditMode);
    const auto &f = w->State().LastFrame;
    const QPoint far(static_cast<int>((Lon(-179.5) - f[0]) * w->MapArea()->width() / f[2]),
                     static_cast<int>((Lat(-79.5) - f[1]) * w->MapArea()->height() / f[3]));
    ASSERT_TRUE(DriveWindow::Move(w->MapArea(), far));
    ASSERT_TRUE(DriveWindow::Press(w->MapArea(), far));
    EXPECT_TRUE(w->StatusField(4)->text().startsWith(QStringLiteral("Pos ")));
    EXPECT_TRUE(w->StatusField(4)->text().endsWith(QStringLiteral("W"))) << w->StatusField(4)->text().toStdString();
    ExpectFieldsWhole(w, "edit mode, a press on an object");
    ASSERT_TRUE(DriveWindow::Release(w->MapArea(), far));
    ASSERT_TRUE(DriveWindow::Click(w->findChild<QToolButton *>(QStringLiteral("ImgEdit"))));
    ASSERT_FALSE(w->State().EditMode);
    // Vector mode: the store full, a click says so in field 4.
    MapCtx.AskForVectorNames = false;
    ASSERT_TRUE(DriveWindow::Click(w->findChild<QToolButton *>(QStringLiteral("ImgVec"))));
    ASSERT_EQ(w->Vectors().Mode, 1);
    w->Vectors().Store.Count = 1020;
    const QPoint middle(w->MapArea()->width() / 2, w->MapArea()->height() / 2);
    ASSERT_TRUE(DriveWindow::Click(w->MapArea(), Qt::LeftButton, {}, middle));
    EXPECT_EQ(w->StatusField(4)->text(), QStringLiteral("Vector data overflow"));
    ExpectFieldsWhole(w, "vector mode, the store full");
    w->Vectors().Store.Count = 0;
    ASSERT_TRUE(DriveWindow::Click(w->findChild<QToolButton *>(QStringLiteral("ImgVec"))));
    ASSERT_EQ(w->Vectors().Mode, 0);
    // And the longest text each field can show.
    const std::array<std::vector<std::string>, 5> texts = w->StatusTexts();
    for (int i = 0; i < 5; ++i)
      for (const std::string &t : texts[i]) {
        QLabel *l = w->StatusField(i);
        EXPECT_LE(l->fontMetrics().horizontalAdvance(FromWin1252(t)), l->contentsRect().width())
            << "field " << i << " \"" << t << "\" at " << w->width() << " x " << w->height();
      }
  }

  // At the window's default size and at the screen's height.
  void OnThisScreen() {
    for (const int height : {580, ScreenHeight()}) {
      SCOPED_TRACE("configured height " + std::to_string(height));
      TAllMap *w = StartAt(height);
      ASSERT_NE(w, nullptr);
      WalkTheStates(w);
      win_.reset();
      FreeObjectArray();
    }
  }
};

TEST_F(MapStatusFields, EachTextWithinItsFieldOnA1600x1200Screen) {
  if (vxtest::InSmallScreenChild()) GTEST_SKIP() << "runs on its own screen";
  ASSERT_EQ(ScreenWidth(), 1600);
  OnThisScreen();
}

TEST_F(MapStatusFields, EachTextWithinItsFieldOnA1280x1024Screen) {
  if (!vxtest::InSmallScreenChild()) {
    vxtest::ExpectPassOnScreen("screen-1280x1024.json", "MapStatusFields.EachTextWithinItsFieldOnA1280x1024Screen");
    return;
  }
  ASSERT_EQ(ScreenWidth(), 1280);
  OnThisScreen();
}

TEST_F(MapStatusFields, EachTextWithinItsFieldOnA1024x768Screen) {
  if (!vxtest::InSmallScreenChild()) {
    vxtest::ExpectPassOnScreen("screen-1024x768.json", "MapStatusFields.EachTextWithinItsFieldOnA1024x768Screen");
    return;
  }
  ASSERT_EQ(ScreenWidth(), 1024);
  OnThisScreen();
}

// A program of this machine, or empty.
std::string Found(const char *name) {
  for (const char *dir : {"/usr/bin/", "/bin/"})
    if (fs::exists(std::string(dir) + name)) return std::string(dir) + name;
  return {};
}

// On Xvfb with openbox: the window manager resizes the window (as a person dragging its
// corner does), the window lays itself out again, and every text stays whole.
TEST_F(MapStatusFields, EachTextWithinItsFieldAfterTheWindowManagerResizedTheWindow) {
  if (!OnXServer()) {
    if (vxtest::InSmallScreenChild()) GTEST_SKIP() << "runs on its own screen";
    const std::string xvfb = Found("Xvfb"), openbox = Found("openbox");
    ASSERT_FALSE(xvfb.empty() || openbox.empty() || Found("xdotool").empty() || Found("xprop").empty())
        << "scripts/setup.sh test installs xvfb, openbox, xdotool and x11-utils";
    QProcess server;
    server.start(QString::fromStdString(xvfb), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(vxtest::kWindowMs));
    ASSERT_TRUE(wintest::WaitUntil([&] { return server.canReadLine(); }, vxtest::kWindowMs)) << "Xvfb gave no display";
    const QString display = ":" + QString::fromLatin1(server.readLine()).trimmed();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    QProcess wm;
    wm.setProcessEnvironment(env);
    wm.start(QString::fromStdString(openbox), {});
    ASSERT_TRUE(wm.waitForStarted(vxtest::kWindowMs));
    // The window manager is up once it has put its check window on the root window.
    // An openbox that ended (or an Xvfb that did) ends the wait: its exit and what it said are
    // then the failure's message.
    std::string lastProbe;
    const bool up = wintest::WaitUntil([&] {
      if (wm.state() == QProcess::NotRunning || server.state() == QProcess::NotRunning) return true;
      QProcess probe;
      probe.setProcessEnvironment(env);
      probe.setProcessChannelMode(QProcess::MergedChannels);
      probe.start(QString::fromStdString(Found("xprop")), {"-root", "_NET_SUPPORTING_WM_CHECK"});
      probe.waitForFinished(vxtest::kWindowMs);
      lastProbe = QString::fromLatin1(probe.readAll()).toStdString();
      return lastProbe.find("window id") != std::string::npos;
    }, vxtest::kWindowMs);
    ASSERT_TRUE(up && wm.state() != QProcess::NotRunning && server.state() != QProcess::NotRunning)
        << "openbox did not come up on " << display.toStdString() << "; openbox "
        << (wm.state() == QProcess::NotRunning ? "ended with " + std::to_string(wm.exitCode()) : std::string("runs"))
        << ", Xvfb " << (server.state() == QProcess::NotRunning ? "ended" : "runs") << "; xprop said: " << lastProbe
        << "; openbox said: " << QString::fromLocal8Bit(wm.readAllStandardError() + wm.readAllStandardOutput()).toStdString();
    QProcess child;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("VX_MAP_X_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=MapStatusFields.EachTextWithinItsFieldAfterTheWindowManagerResizedTheWindow"});
    ASSERT_TRUE(child.waitForFinished(vxtest::kWindowMs));
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    wm.terminate();
    wm.waitForFinished(vxtest::kWindowMs);
    server.terminate();
    server.waitForFinished(vxtest::kWindowMs);
    return;
  }
  TAllMap *w = StartAt(580);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, vxtest::kWindowMs));
  const QSize before = w->size();
  // The window manager's resize: a request to the X server that openbox carries out.
  std::string out;
  const std::string id = std::to_string(w->windowHandle()->winId());
  ASSERT_EQ(RunProgram({Found("xdotool"), "windowsize", id, "760", "820"}, out), 0) << out;
  ASSERT_TRUE(wintest::WaitUntil([&] { return w->height() != before.height() && !w->ResizePending(); }, vxtest::kStateMs))
      << w->width() << " x " << w->height();
  ASSERT_TRUE(wintest::WaitUntil([&] { return w->MapImage().size() == w->MapArea()->size(); }, vxtest::kStateMs));
  WalkTheStates(w);
  // Narrower than the fields need together: a second row, nothing cut.
  ASSERT_EQ(RunProgram({Found("xdotool"), "windowsize", id, "420", "500"}, out), 0) << out;
  ASSERT_TRUE(wintest::WaitUntil([&] { return w->height() < 600 && !w->ResizePending(); }, vxtest::kStateMs))
      << w->width() << " x " << w->height();
  ASSERT_TRUE(wintest::WaitUntil([&] { return w->MapImage().size() == w->MapArea()->size(); }, vxtest::kStateMs));
  ExpectFieldsWhole(w, "after a second resize");
  WalkTheStates(w);
}

}  // namespace
