// MRVMap's map window offscreen: the start checks, the world page on the map area, keys,
// spinners, mouse bands and the close that stores the frame.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>

#include "map/MP_ini.h"
#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "map/MapStart.h"
#include "common/vx_small_screen.h"
#include "map/map_testutil.h"
#include "map/win/map_window_fixture.h"
#include "map/win/MP_frame.h"
#include "map/win/MP_inf.h"
#include "map/win/MP_start.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/win/HWError3.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include <QMenu>
#include <QCheckBox>
#include <QPlainTextEdit>
#include "common/vx_deadlines.h"

namespace {
namespace fs = std::filesystem;
using namespace maptest;

using MapWindow = MapWindowFixture;

// Each case breaks one start condition and expects the matching error number both from StartError
// and in the last message box. The window is built with a screen size passed through Env, so the
// too-small screen needs no real one. No start may leave a configuration file behind.
TEST_F(MapWindow, StartChecks) {
  struct Case {
    const char *name;
    int w, h;
    // A file below the program folder that is moved away for the case, or null where the screen
    // size alone causes the error.
    const char *remove;
    int error;
  } cases[] = {
      {"small screen", 1024, 767, nullptr, 3},
      {"no map messages", 1600, 1200, "MMAP222.MSG", 5},
      {"no map error names", 1600, 1200, "mrvmap.ERR", 6},
      {"no map data", 1600, 1200, "MAP/D0.TAB", 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.remove) fs::rename(program_ + c.remove, program_ + c.remove + ".away");
    // Emptied before the window is built, so that the back entry below can come from this case
    // alone.
    Boxes().clear();
    {
      TAllMap w(nullptr, Env(c.w, c.h));
      EXPECT_EQ(w.StartError(), c.error);
    }
    ASSERT_FALSE(Boxes().empty());
 EXPECT_EQ(Boxes().back(), "Error " + std::to_string(c.error) + " occurred while starting the GIS.");
    // A start that failed must not store settings, or the next start would read a configuration
    // made from a half-loaded map.
    EXPECT_FALSE(fs::exists(dir_.Path("user") + "/MrvMap.cfg"));
    // The file goes back before the next case, which would otherwise stop at this case's check and
    // report the wrong number.
    if (c.remove) fs::rename(program_ + c.remove + ".away", program_ + c.remove);
    // The object array, the error names and the vector lists are global and outlive the window, so
    // what one start loaded has to be freed before the next case starts. A start that stops early
    // may not have registered every list, hence the test before freeing.
    FreeObjectArray();
    FreeErrorNames();
    for (RecordList &l : VectorIndexLists)
      if (IsListRegistered(l)) FreeRecordList(l);
  }
}

TEST_F(MapWindow, HeightClampedAndStoredAtClose) {
  // A configuration asking for 1000 pixels on a 900-pixel screen.
  MapCtx.Height = 1000;
  // The call with 1 writes the context to the configuration file. The reset after it then wipes
  // the 1000 from memory, so the window can learn the height from the file alone.
  ASSERT_EQ(ReadWriteMapConfig(1), 0);
  ResetMapContext();
  win_ = std::make_unique<TAllMap>(nullptr, Env(1600, 900));
  TAllMap *w = win_.get();
  ASSERT_EQ(w->StartError(), 0);
  // The height is limited to the screen height less 35: 900 - 35 = 865. The clamped value also
  // replaces the one in the context, which is what the close writes.
  EXPECT_EQ(w->height(), 865);
  EXPECT_EQ(MapCtx.Height, 865);
  // Destroying the window stores the configuration, so the file must be read after this line.
  win_.reset();
  const std::string cfg = ReadAll(dir_.Path("user") + "/MrvMap.cfg");
  EXPECT_NE(cfg.find("865"), std::string::npos);
}

TEST_F(MapWindow, WorldPageOnTheMapArea) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  const QImage img = w->MapImage();
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), w->MapArea()->size());
  EXPECT_EQ(w->MapArea()->width(), w->MapArea()->height());
  const QImage shot = w->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString(dir_.Path("world.png"))));
  if (const char *keep = std::getenv("VX_KEEP_SHOT")) shot.save(QString::fromLocal8Bit(keep));
  // Count the sea colour and the coast colour on the area.
  const vxgdi::Colour sea = MapCtx.SeaWaterColour;
  // A vxgdi colour holds red in its lowest byte and blue in the third, the reverse of a QRgb, so
  // the bytes are taken apart and put together again. Without this, red and blue would change
  // places and the exact pixel comparisons would fail.
  const QRgb seaRgb = qRgb(sea & 0xFF, (sea >> 8) & 0xFF, (sea >> 16) & 0xFF);
  const vxgdi::Colour coast = MapCtx.ObjectTypes[1].Color;
  const QRgb coastRgb = qRgb(coast & 0xFF, (coast >> 8) & 0xFF, (coast >> 16) & 0xFF);
  int seaPixels = 0, coastPixels = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      seaPixels += img.pixel(x, y) == seaRgb;
      coastPixels += img.pixel(x, y) == coastRgb;
    }
  // Sea has to cover more than a quarter of the image. This and the coast count catch a blank or
  // single-coloured page before single places are looked at.
  EXPECT_GT(seaPixels, img.width() * img.height() / 4);
  EXPECT_GT(coastPixels, 1000);
  // Known places: open ocean in the sea colour (the coastlines are drawn on it, land is not
  // filled), and the coast colour where the coastline crosses the equator.
  struct Place {
    const char *name;
    double lon, lat;
    // Chooses the check: false wants exactly the sea colour at the pixel, true wants a coast pixel
    // close to it.
    bool coast;
  } places[] = {
      {"mid-Atlantic", -30, 0, false},     {"South Indian Ocean", 80, -45, false},
      {"North Pacific", -170, 35, false},  {"Gabon coast", 9.35, 0, true},
      {"Ecuador coast", -80.1, 0, true},   {"Somalia coast", 42.55, -0.4, true},
  };
  // LastFrame holds the left edge, top edge, width and height of the frame last drawn, in
  // arc-seconds.
  const auto &f = w->State().LastFrame;
  for (const Place &p : places) {
    SCOPED_TRACE(p.name);
    // The inverse of PixelToMap: the distance from the frame's left edge, scaled by image width
    // over frame width. With the world from 0 to 1296000 and 30 W at 648000 - 30 * 3600 = 540000,
    // an image 480 pixels wide gives x = 540000 * 480 / 1296000 = 200.
    const int x = static_cast<int>((Lon(p.lon) - f[0]) * img.width() / f[2]);
    const int y = static_cast<int>((Lat(p.lat) - f[1]) * img.height() / f[3]);
    ASSERT_TRUE(img.rect().contains(x, y));
    if (!p.coast) {
      EXPECT_EQ(img.pixel(x, y), seaRgb);
      continue;
    }
    // A coastline is thin and the listed positions are rounded, so a square of 9 by 9 pixels
    // around the place is searched. The valid test keeps the search inside the image near its
    // borders.
    int near = 0;
    for (int py = y - 4; py <= y + 4; ++py)
      for (int px = x - 4; px <= x + 4; ++px) near += img.valid(px, py) && img.pixel(px, py) == coastRgb;
    EXPECT_GT(near, 0) << x << "," << y;
  }
}

// The share of the map area on screen that is not white: a drawn world map is mostly sea
// and land, a blank area white.
double DrawnShareOfTheMap(TAllMap *w) {
  const QImage shot = w->MapArea()->grab().toImage();
  int drawn = 0, all = 0;
  for (int y = 0; y < shot.height(); y += 3)
    for (int x = 0; x < shot.width(); x += 3, ++all) drawn += shot.pixel(x, y) != qRgb(255, 255, 255);
  return all ? static_cast<double>(drawn) / all : 0;
}

// Shown, the window draws the map at once, the splash box over it; the first click on the
// world tool draws the world without the splash box.
TEST_F(MapWindow, MapDrawnWhenShownSplashOnlyOnTheFirstDrawing) {
  win_ = std::make_unique<TAllMap>(nullptr, Env());
  TAllMap *w = win_.get();
  ASSERT_EQ(w->StartError(), 0);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, vxtest::kWindowMs));
  EXPECT_FALSE(w->MapImage().isNull());
  EXPECT_GT(DrawnShareOfTheMap(w), 0.5);
  EXPECT_EQ(w->State().DataState, 2);  // the splash box was drawn
  // The splash box is mostly white, so more than 0.6 of the middle is white with it. After the
  // click on the world tool the same measure must fall below 0.2.
  EXPECT_GT(WhiteShareInTheMiddle(w->MapImage()), 0.6);
  wintest::DriveWindow d(w);
  ASSERT_TRUE(d.Click(QStringLiteral("ImageWorld")));
  EXPECT_GT(DrawnShareOfTheMap(w), 0.5);
  EXPECT_LT(WhiteShareInTheMiddle(w->MapImage()), 0.2);
}

// At its default size every tool lies inside the window (the strip takes a second row),
// and the map area stays square.
TEST_F(MapWindow, EveryToolInsideAtTheDefaultSize) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->height(), 580);
  EXPECT_LT(w->width(), 600);
  EXPECT_EQ(w->MapArea()->width(), w->MapArea()->height());
  for (const char *name : {"ImagePlus", "ImageMinus", "ImageWorld", "spinDetDown", "spinDetUp", "LbDetails",
                           "SpinRasterDown", "SpinRasterUp", "LbRaster1", "LbRaster2", "ImgTop", "SpinTopoDown",
                           "SpinTopoUp", "ImgVec", "ImgEdit"}) {
    auto *t = w->findChild<QWidget *>(QString::fromLatin1(name));
    ASSERT_NE(t, nullptr) << name;
    // A tool may sit inside another container, so its corner is mapped to window coordinates
    // before it is compared with the window's rectangle.
    const QRect r(t->mapTo(w, QPoint(0, 0)), t->size());
    EXPECT_TRUE(w->rect().contains(r)) << name << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                                       << r.height() << " in " << w->width() << "x" << w->height();
    EXPECT_LE(r.bottom(), w->MapArea()->y()) << name;  // above the map
    // The labels in the list take no clicks, so the test for being reachable by the mouse is made
    // for tool buttons alone.
    if (qobject_cast<QToolButton *>(t)) {
      EXPECT_EQ(wintest::WhyNotClickable(t, t->rect().center()), "") << name;
    }
  }
  wintest::SaveShot(w, "map_window_default_size");
}

// Edit > Frame: the dialog in the middle of the screen.
TEST_F(MapWindow, FrameDialogCentred) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  QRect at;
  // The answer is set up before the menu is used, because the modal dialog holds up the menu call
  // until it is closed. The callback runs while the dialog is open, notes its position and presses
  // Cancel. Done then confirms that a dialog was really met.
  wintest::ModalAnswer a("TMapFrame", [&](QWidget *d) {
    at = d->geometry();
    wintest::DriveWindow(d).Click(static_cast<TMapFrame *>(d)->CancelButton());
  });
  wintest::DriveWindow d(w);
  // The menu and action texts are read from the window itself, so the path through the menu holds
  // whatever language the texts are in.
  ASSERT_TRUE(d.ChooseMenu({w->findChild<QMenu *>(QStringLiteral("MnEdit1"))->title(),
                            w->findChild<QAction *>(QStringLiteral("MnFrame1"))->text()}));
  ASSERT_TRUE(a.Done());
  // A centre computed from an odd width or height is rounded, so two pixels of difference are
  // allowed.
  EXPECT_NEAR(at.center().x(), ScreenWidth() / 2, 2);
  EXPECT_NEAR(at.center().y(), ScreenHeight() / 2, 2);
}

TEST_F(MapWindow, KeysChangeTheFrame) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  // A reference, so every later read of v gives the frame as the last key left it.
  MapView &v = w->View();
  const int64_t dx0 = v.DX;
  // Zooming in comes first: it makes the frame narrower than the world and so leaves room for the
  // arrow keys to move it.
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Equal));
  EXPECT_LT(v.DX, dx0);
  const int64_t x1 = v.X1;
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Right));
  EXPECT_GT(v.X1, x1);
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Left));
  // Left must undo Right exactly. A rounding error in the step would let the frame drift with
  // repeated keys.
  EXPECT_EQ(v.X1, x1);
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Minus));
  EXPECT_GT(v.DX, 0);
  const bool bar = w->State().ScaleBarShown;
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_F2));
  EXPECT_NE(w->State().ScaleBarShown, bar);
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Plus, Qt::KeypadModifier));
  const int64_t zoomed = v.DX;
  // Control+R alone resets the frame, as tested further down. With Shift added it must not, so the
  // width stays at the zoomed value.
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier));  // nothing
  EXPECT_EQ(v.DX, zoomed);
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_W, Qt::ControlModifier));
  // The whole world runs from 0 to 360 * 3600 = 1296000 arc-seconds.
  EXPECT_EQ(v.X1, 0);
  EXPECT_EQ(v.X2, 1296000);
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Equal));
  // The frame is zoomed in just before, as a reset from the world frame would prove nothing.
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_R, Qt::ControlModifier));  // reset: the world again
  EXPECT_EQ(v.X2 - v.X1, 1296000);
}

// DataState is 1 before the first drawing and 2 after it with the splash box. The first key moves
// it from 1 to 2 and is used up by that, so the frame width stays. Once the window is shown, the
// same key zooms.
TEST_F(MapWindow, FirstKeyBeforeTheFirstDrawingOnlyDrawsThenKeysAct) {
  win_ = std::make_unique<TAllMap>(nullptr, Env());
  TAllMap *w = win_.get();
  ASSERT_EQ(w->StartError(), 0);
  ASSERT_EQ(w->State().DataState, 1);  // not shown, so not drawn yet
  MapView &v = w->View();
  const int64_t dx0 = v.DX;
  QTest::keyClick(w, Qt::Key_Equal, Qt::ShiftModifier);  // with a modifier too; no window shown yet
  EXPECT_EQ(w->State().DataState, 2);
  EXPECT_EQ(v.DX, dx0);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, vxtest::kWindowMs));
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Equal));
  ASSERT_LT(v.DX, dx0);
  struct Case {
    const char *name;
    Qt::Key key;
    // A pointer to the frame member the key should move, so one loop can test both axes.
    int64_t MapView::*edge;
    // The expected direction of the change: -1 smaller, +1 larger, 0 unchanged. Y grows
    // southwards, so Up gives -1.
    int sign;
  } cases[] = {
      {"up", Qt::Key_Up, &MapView::Y1, -1},
      {"down", Qt::Key_Down, &MapView::Y1, +1},
      {"right", Qt::Key_Right, &MapView::X1, +1},
      {"left", Qt::Key_Left, &MapView::X1, -1},
      {"space", Qt::Key_Space, &MapView::X1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t before = v.*c.edge;
    EXPECT_TRUE(wintest::DriveWindow(w).Key(c.key));
    // The two comparisons yield the sign of the change. From 500 to 400 it is 0 - 1 = -1, with no
    // change 0 - 0 = 0. The size of a step is left open.
    EXPECT_EQ((v.*c.edge > before) - (v.*c.edge < before), c.sign);
  }
  // Alt+X closes the window, which stores the map data and the configuration and frees the
  // window itself.
  QPointer<TAllMap> closing(win_.release());
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_X, Qt::AltModifier));
  EXPECT_TRUE(wintest::WaitUntil([&] { return closing.isNull(); }));
  EXPECT_TRUE(fs::exists(dir_.Path("user") + "/MrvMap.cfg"));
}

TEST_F(MapWindow, StartInGerman) {
  // Whatever the system language of the process, the map's language picks the texts.
  Language = 1;
  // 0 is German and 1 English. The process language is set to the other value, and the map's
  // choice goes through the configuration file, so German texts can come from the stored setting
  // alone.
  MapCtx.Language = 0;
  ASSERT_EQ(ReadWriteMapConfig(1), 0);
  ResetMapContext();
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(MapCtx.Language, 0);
  EXPECT_EQ(MsgText(2066), "&Beenden");
  EXPECT_EQ(w->findChild<QAction *>(QStringLiteral("MnExit"))->text(), QStringLiteral("&Beenden"));
}

TEST_F(MapWindow, StartLoadsTheFileList) {
  // Two objects, one to a line: name, then degrees, minutes, seconds and hemisphere for latitude
  // and for longitude. Site B lies one degree north and one degree west of Site A.
  WriteAll(program_ + "SITES.PTM", "129,,empty,Site A,0,0,0,N,30,0,0,W\r\n129,,empty,Site B,1,0,0,N,31,0,0,W\r\n");
  // The file is entered in the stored list, not loaded here. The start has to read the list back
  // from the configuration and load the file itself.
  MapCtx.FileList[1] = program_ + "SITES.PTM";
  ASSERT_EQ(ReadWriteMapConfig(1), 0);
  ResetMapContext();
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ListCount(MapObjects), 2);
  EXPECT_EQ(MapCtx.LoadedFileCount, 1);
  EXPECT_EQ(MapCtx.LoadedFiles[0], MsgText(2180));
}

TEST_F(MapWindow, StatusBarUnderTheCursor) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  // The scale field is filled by the start, before the mouse has moved.
  EXPECT_TRUE(w->StatusField(1)->text().startsWith(QStringLiteral(" 1 : ")));
  const QImage img = w->MapImage();
  const vxgdi::Colour coast = MapCtx.ObjectTypes[1].Color;
  const QRgb coastRgb = qRgb(coast & 0xFF, (coast >> 8) & 0xFF, (coast >> 16) & 0xFF);
  const vxgdi::Colour sea = MapCtx.SeaWaterColour;
  const QRgb seaRgb = qRgb(sea & 0xFF, (sea >> 8) & 0xFF, (sea >> 16) & 0xFF);
  QPoint onCoast(-1, -1), onSea(-1, -1);
  // Both loop conditions test the found point, so the search ends at the first coast pixel,
  // counted row by row from the top. The start value -1 means none found yet.
  for (int y = 0; y < img.height() && onCoast.x() < 0; ++y)
    for (int x = 0; x < img.width() && onCoast.x() < 0; ++x)
      if (img.pixel(x, y) == coastRgb) onCoast = QPoint(x, y);
  const auto &f = w->State().LastFrame;
  onSea = QPoint(static_cast<int>((Lon(-30) - f[0]) * img.width() / f[2]),
                 static_cast<int>((Lat(0) - f[1]) * img.height() / f[3]));
  ASSERT_GE(onCoast.x(), 0);
  // Confirms that the computed point for 0 N 30 W is plain sea. If an object were drawn there, the
  // name field could not be expected to be empty later.
  ASSERT_EQ(img.pixel(onSea), seaRgb);
  EXPECT_TRUE(wintest::DriveWindow::Move(w->MapArea(), QPoint(onSea.x(), onSea.y())));  // a move after a resize redraws first
  EXPECT_TRUE(wintest::DriveWindow::Move(w->MapArea(), QPoint(onCoast.x(), onCoast.y())));
  EXPECT_EQ(w->StatusField(3)->text(), QStringLiteral("Coastline"));  // English names with language 1
  EXPECT_TRUE(w->StatusField(0)->text().contains(QStringLiteral(" * ")));
  // Moving back from the coast to the sea shows that the name field is cleared once nothing lies
  // under the cursor, not left with the last name.
  EXPECT_TRUE(wintest::DriveWindow::Move(w->MapArea(), QPoint(onSea.x(), onSea.y())));
  EXPECT_TRUE(w->StatusField(3)->text().isEmpty());
  // Near 0 N 30 W, with the degree sign of the screen texts.
  const QString position = w->StatusField(0)->text();
  // PositionText gives its text in Windows-1252, where the degree sign is a single byte, so it is
  // converted before the comparison with the label's Unicode text.
  EXPECT_EQ(position, FromWin1252(w->PositionText(onSea.x(), onSea.y())));
  EXPECT_TRUE(position.contains(QStringLiteral("\u00B0"))) << position.toStdString();
  EXPECT_TRUE(position.endsWith(QLatin1Char('W'))) << position.toStdString();
  EXPECT_FALSE(position.contains(QStringLiteral("180"))) << position.toStdString();
}

TEST_F(MapWindow, Spinners) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  // Counts the clicks that changed the factor. Twenty clicks are more than the range allows, so
  // the count shows both the number of steps and that further clicks at the end do nothing.
  int down = 0;
  for (int i = 0; i < 20; ++i) {
    const double before = w->State().DetailFactor;
    EXPECT_TRUE(wintest::DriveWindow(w).Click("spinDetDown"));
    down += w->State().DetailFactor != before;
  }
  EXPECT_EQ(down, 7);
  // 0.0078125 is 1/128, that is 2 to the power of -7, which fits the seven changes counted.
  EXPECT_DOUBLE_EQ(w->State().DetailFactor, 0.0078125);
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(wintest::DriveWindow(w).Click("spinDetUp"));
  // The upper end is 1024, or 2 to the power of 10, and the label shows the exponent 10 in place
  // of the factor. Thirty clicks again go past the end.
  EXPECT_DOUBLE_EQ(w->State().DetailFactor, 1024);
  EXPECT_EQ(w->DetailLabel()->text(), QStringLiteral("10"));

  MapView &v = w->View();
  // The steps are set directly to the value under test, in arc-seconds. 144000, which is 40
  // degrees, is the coarsest: a click on Down leaves it.
  v.LongGridStep = v.LatGridStep = 144000;
  EXPECT_TRUE(wintest::DriveWindow(w).Click("SpinRasterDown"));
  EXPECT_EQ(v.LongGridStep, 144000);
  v.LongGridStep = v.LatGridStep = 300;
  EXPECT_TRUE(wintest::DriveWindow(w).Click("SpinRasterDown"));
  // Down means a coarser grid, so the step grows from 300 to 600. Up from the same 300 gives the
  // finer 144.
  EXPECT_EQ(v.LongGridStep, 600);
  EXPECT_EQ(w->RasterLabel(1)->text(), QStringLiteral("X: 600"));
  v.LongGridStep = v.LatGridStep = 300;
  EXPECT_TRUE(wintest::DriveWindow(w).Click("SpinRasterUp"));
  EXPECT_EQ(v.LatGridStep, 144);

  MapCtx.ShowTopography = 1;
  MapCtx.TopographyQuality = 100;
  EXPECT_TRUE(wintest::DriveWindow(w).Click("SpinTopoDown"));
  // 100 is the lowest quality, so Down keeps it. Up then goes to the next entry, 225, and the
  // label shows a step number, 9, not the quality itself.
  EXPECT_EQ(MapCtx.TopographyQuality, 100);
  EXPECT_TRUE(wintest::DriveWindow(w).Click("SpinTopoUp"));
  EXPECT_EQ(MapCtx.TopographyQuality, 225);
  EXPECT_EQ(w->TopoLabel()->text(), QStringLiteral("9"));
}

TEST_F(MapWindow, BandSelectsAFrame) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  // The smallest width is fixed here, and snapping is switched off, since rounding to grid lines
  // would shift the selected edges away from the pressed point.
  MapCtx.MinFrameSelect = 5;
  MapCtx.SnapToGrid = 0;
  const int64_t dx0 = w->View().DX;
  // 5 pixels wide selects nothing, 6 does.
  EXPECT_TRUE(wintest::DriveWindow::Press(w->MapArea(), QPoint(100, 100)));
  EXPECT_TRUE(wintest::DriveWindow::Move(w->MapArea(), QPoint(105, 105)));
  EXPECT_TRUE(wintest::DriveWindow::Release(w->MapArea(), QPoint(105, 105)));
  EXPECT_EQ(w->View().DX, dx0);
  // A left edge of 0 means that no band is open, so the release has cleared the one that was too
  // small.
  EXPECT_EQ(w->Band().left(), 0);
  EXPECT_TRUE(wintest::DriveWindow::Press(w->MapArea(), QPoint(100, 100)));
  EXPECT_TRUE(wintest::DriveWindow::Move(w->MapArea(), QPoint(300, 300)));
  int64_t ex = 0, ey = 0;
  // The map position of the pressed pixel is taken before the release. The release changes the
  // frame, and the same pixel would then stand for another place.
  w->PixelToMap(100, 100, ex, ey);
  EXPECT_TRUE(wintest::DriveWindow::Release(w->MapArea(), QPoint(300, 300)));
  EXPECT_LT(w->View().DX, dx0);
  // The new left edge has to lie within one frame width of the pressed point. The test leaves room
  // for the frame being fitted to the shape of the map area.
  EXPECT_LE(std::llabs(w->View().X1 - ex), w->View().DX);
}

TEST_F(MapWindow, MousePositionsIn64Bits) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  // The last drawn frame is overwritten with a plain square of 1296000 units from 0, so the
  // expected positions depend on the area's size alone.
  w->State().LastFrame[0] = 0;
  w->State().LastFrame[1] = 0;
  w->State().LastFrame[2] = 1296000;
  w->State().LastFrame[3] = 1296000;
  int64_t mx = 0, my = 0;
  w->PixelToMap(w->MapArea()->width() - 1, w->MapArea()->height() - 1, mx, my);
  // The last pixel lies one pixel's worth of map short of the right edge. With 500 pixels that is
  // 499 * 1296000 / 500 = 1293408, which is 1296000 - 2592. The further 2 allows for rounding.
  EXPECT_GT(mx, 1296000 - 1296000 / w->MapArea()->width() - 2);
  EXPECT_LT(mx, 1296000);
  EXPECT_GT(my, 0);
}

TEST_F(MapWindow, MousePositionsOnA3840x2160Screen) {
  // The screen size belongs to the whole process, so the test runs itself again in a child process
  // with a screen of 3840 by 2160. The parent only judges that run and returns. The code below is
  // for the child.
  if (!vxtest::InSmallScreenChild()) {
    vxtest::ExpectPassOnScreen("screen-3840x2160.json", "MapWindow.MousePositionsOnA3840x2160Screen");
    return;
  }
  ASSERT_EQ(ScreenWidth(), 3840);
  ASSERT_EQ(ScreenHeight(), 2160);
  MapCtx.Height = 2160;
  MapCtx.Width = 3840;
  ASSERT_EQ(ReadWriteMapConfig(1), 0);
  ResetMapContext();
  TAllMap *w = Start(ScreenWidth(), ScreenHeight());
  ASSERT_NE(w, nullptr);
  // The same limit as on smaller screens: 2160 - 35 = 2125.
  EXPECT_EQ(w->height(), 2125);
  const int side = w->MapArea()->width();
  ASSERT_GT(side, 1700);  // x times the world's 1296000 arc-seconds passes 2^31 from x 1657 on
  // Control+W draws the whole world, so the width in LastFrame is 1296000, as the sums below need.
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_W, Qt::ControlModifier));
  const auto &f = w->State().LastFrame;
  ASSERT_EQ(f[2], 1296000);
  int64_t mx = 0, my = 0;
  w->PixelToMap(side - 1, side - 1, mx, my);
  // The expected value is computed in 64 bits. For a side of 2000 the product is 1999 * 1296000 =
  // 2590704000, more than the 2147483647 an int can hold; divided by 2000 it gives 1295352.
  EXPECT_EQ(mx, int64_t{side - 1} * f[2] / side + f[0]);
  EXPECT_GT(mx, 1296000 - 1296000 / side - 2);
  EXPECT_EQ(my, int64_t{side - 1} * f[3] / w->MapArea()->height() + f[1]);
  // A band in the far corner of the map area selects a frame there.
  const int x1 = side - 300, y1 = side / 2, x2 = side - 100, y2 = side / 2 + 200;
  int64_t ex = 0, ey = 0;
  w->PixelToMap(x1, y1, ex, ey);
  EXPECT_TRUE(wintest::DriveWindow::Press(w->MapArea(), QPoint(x1, y1)));
  EXPECT_TRUE(wintest::DriveWindow::Move(w->MapArea(), QPoint(x2, y2)));
  EXPECT_TRUE(wintest::DriveWindow::Release(w->MapArea(), QPoint(x2, y2)));
  EXPECT_LT(w->View().DX, 1296000 / 4);
  EXPECT_LE(std::llabs(w->View().X1 - ex), w->View().DX);
  EXPECT_GT(w->View().X1, 1000000);
}

TEST_F(MapWindow, CloseStoresTheFrame) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Equal));
  const int64_t x1 = w->View().X1, y1 = w->View().Y1;
  win_.reset();
  ASSERT_TRUE(fs::exists(dir_.Path("user") + "/MrvMap.cfg"));
  // The objects and the context are cleared between the two windows, so the second one can get its
  // frame from the stored file alone and not from what was left in memory.
  FreeObjectArray();
  ResetMapContext();
  TAllMap *again = Start();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->View().X1, x1);
  EXPECT_EQ(again->View().Y1, y1);
}

TEST_F(MapWindow, ObjectTypeFileChange) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  const std::string folder = program_ + "MAP/";
  fs::copy_file(folder + "MRVMAP.MPT", folder + "OTHER.MPT");
  // A file holding nothing but a comment line counts as unreadable, because it yields no object
  // types.
  WriteAll(folder + "EMPTY.MPT", "; no types\r\n");
  WriteAll(folder + "EMPTY2.MPT", "; no types either\r\n");
  struct Case {
    const char *name, *current, *next;
    // The expected return value. Choosing the file already in use also gives true, although
    // nothing is loaded.
    bool used;
    const char *after;
  } cases[] = {
      {"a readable file is used", "MRVMAP.MPT", "OTHER.MPT", true, "OTHER.MPT"},
      {"an unreadable file leaves the old one", "MRVMAP.MPT", "EMPTY.MPT", false, "MRVMAP.MPT"},
      {"the same file is nothing to do", "MRVMAP.MPT", "MRVMAP.MPT", true, "MRVMAP.MPT"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MapCtx.MapConfigFile = c.current;
    // Loads the case's starting table again, since the case before may have switched to another
    // file.
    ASSERT_TRUE(ReadObjectTypes(w, c.current));
    Shown().clear();
    EXPECT_EQ(ChangeObjectTypeFile(c.next, w), c.used);
    EXPECT_EQ(MapCtx.MapConfigFile, c.after);
    EXPECT_TRUE(MapCtx.ObjectTypesLoaded);
    EXPECT_EQ(Shown().size(), c.used ? 0u : 1u);  // the failed file was reported
    // The reported error stays on the stack until it is cleared, and would otherwise be carried
    // into the next case.
    ClearErrorStack();
  }
  // The file in use cannot be read any more: a failing new one still leaves its table.
  ASSERT_TRUE(ReadObjectTypes(w, "MRVMAP.MPT"));
  const std::string firstType = MapCtx.ObjectTypes[1].EnglishName;
  // The current file name now points to a file without types, while the table in memory is still
  // good. After the failed change the old table must therefore have been kept in memory; reading
  // the old file again could not bring it back.
  MapCtx.MapConfigFile = "EMPTY2.MPT";
  Shown().clear();
  EXPECT_FALSE(ChangeObjectTypeFile("EMPTY.MPT", w));
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_EQ(MapCtx.MapConfigFile, "EMPTY2.MPT");
  EXPECT_TRUE(MapCtx.ObjectTypesLoaded);
  // The name of the first type shows that the table still has its contents, not just that the
  // loaded flag is set.
  EXPECT_EQ(MapCtx.ObjectTypes[1].EnglishName, firstType);
  ClearErrorStack();
}

// Switches from English to German, fails to switch back while the message file is missing, and
// succeeds once it has returned. The failure must change neither the language number nor the
// texts.
TEST_F(MapWindow, LanguageChangeReloadsTheMessages) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(MapCtx.Language, 1);
  const std::string english = MsgText(2066);
  EXPECT_TRUE(ChangeMapLanguage(0, w));
  EXPECT_EQ(MapCtx.Language, 0);
  EXPECT_NE(MsgText(2066), english);
  EXPECT_FALSE(MsgText(2066).empty());
  // Another language whose map messages cannot be loaded: shown, and the language and
  // messages in use stay.
  const std::string german = MsgText(2066);
  fs::rename(program_ + "MMAP222.MSG", program_ + "MMAP222.away");
  Shown().clear();
  EXPECT_FALSE(ChangeMapLanguage(1, w));
  // The file is put back before the checks, so a failing ASSERT cannot leave the program folder
  // without its messages.
  fs::rename(program_ + "MMAP222.away", program_ + "MMAP222.MSG");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(ShownIds().back(), (std::vector<int32_t>{62030101}));
  EXPECT_EQ(MapCtx.Language, 0);
  EXPECT_EQ(MsgText(2066), german);
  ClearErrorStack();
  EXPECT_TRUE(ChangeMapLanguage(1, w));
  EXPECT_EQ(MsgText(2066), english);
}

TEST_F(MapWindow, UnloadClearsTheFiles) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  // The entry is made by hand, so no file has to be read. Control+U must clear the count, the name
  // and the modified mark together; a mark left behind would pass to the next file loaded into
  // that place.
  MapCtx.LoadedFileCount = 1;
  MapCtx.LoadedFiles[1] = "a.ptm";
  MapCtx.FileModified[1] = true;
  EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_U, Qt::ControlModifier));
  EXPECT_EQ(MapCtx.LoadedFileCount, 0);
  EXPECT_TRUE(MapCtx.LoadedFiles[1].empty());
  EXPECT_FALSE(MapCtx.FileModified[1]);
}

TEST_F(MapWindow, MenuOpensRightAfterTheOptionsOpenedByAltO) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  ExpectMenuOpensRightAfterOptions(w);
}

}  // namespace

namespace {
using maptest::MapTest;

// The dialog is tested on its own, with no map window: it writes to the MapFrame passed to it.
class FrameDialog : public MapTest {};

// Edges are numbered 0 north, 1 south, 2 east and 3 west. The frame counts arc-seconds from 180 W
// and from 90 N, so a northern latitude is 324000 - degrees * 3600: 10 N gives 288000 and 10 S
// gives 360000.
TEST_F(FrameDialog, EdgesAndOk) {
  struct Edge {
    // One edge as entered in its fields. Hemisphere 0 is north or east, 1 is south for the
    // latitudes.
    int deg, min, sec, hemi;
  };
  struct Case {
    const char *name;
    Edge n, s, e, w;
    bool ok;
    // Expected top and bottom edge. They are compared only if the input is accepted, so the
    // refused cases carry 0.
    int64_t y1, y2;
  } cases[] = {
      {"10 N north edge", {10, 0, 0, 0}, {10, 0, 0, 1}, {20, 0, 0, 0}, {10, 0, 0, 0}, true, 288000, 360000},
      {"north south of south: swapped", {10, 0, 0, 1}, {10, 0, 0, 0}, {20, 0, 0, 0}, {10, 0, 0, 0}, true, 288000,
       360000},
      {"85 N", {85, 0, 0, 0}, {10, 0, 0, 1}, {20, 0, 0, 0}, {10, 0, 0, 0}, false, 0, 0},
      {"minutes 61", {10, 61, 0, 0}, {10, 0, 0, 1}, {20, 0, 0, 0}, {10, 0, 0, 0}, false, 0, 0},
      {"minutes 60", {10, 60, 0, 0}, {10, 0, 0, 1}, {20, 0, 0, 0}, {10, 0, 0, 0}, true, 284400, 360000},
      {"equal east and west", {10, 0, 0, 0}, {10, 0, 0, 1}, {10, 0, 0, 0}, {10, 0, 0, 0}, false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MapFrame f;
    TMapFrame d(nullptr, f);
    // The frame is judged after all four edges are set. Sixty minutes are still accepted and
    // carried over: 10 degrees 60 minutes is 11 degrees, or 324000 - 39600 = 284400.
    for (int e = 0; e < 4; ++e) {
      const Edge &x = e == 0 ? c.n : e == 1 ? c.s : e == 2 ? c.e : c.w;
      d.SetEdge(e, x.deg, x.min, x.sec, x.hemi);
    }
    EXPECT_EQ(d.OkButton()->isEnabled(), c.ok);
    if (c.ok) {
      // The frame is already filled while the edges are set; OK has not been pressed here.
      EXPECT_EQ(f.Y1, c.y1);
      EXPECT_EQ(f.Y2, c.y2);
      EXPECT_EQ(f.X1, 648000 + 10 * 3600);
      EXPECT_EQ(f.X2, 648000 + 20 * 3600);
    }
    // Refused input shows only in the disabled button and puts no entry on the error stack.
    EXPECT_TRUE(StackIds().empty());
  }
  // A field that is no number keeps OK off.
  MapFrame f;
  TMapFrame d(nullptr, f);
  // A valid frame is entered first, so that OK is on and the one bad field must be what turns it
  // off.
  d.SetEdge(0, 10, 0, 0, 0);
  d.SetEdge(1, 10, 0, 0, 1);
  d.SetEdge(2, 20, 0, 0, 0);
  d.SetEdge(3, 10, 0, 0, 0);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, vxtest::kWindowMs));
  ASSERT_TRUE(d.OkButton()->isEnabled());
  // Field takes the edge and then the part, here the minutes of the east edge.
  EXPECT_TRUE(wintest::DriveWindow(&d).ClickAndReplace(d.Field(2, 1), QStringLiteral("x")));
  EXPECT_FALSE(d.OkButton()->isEnabled());
}

// In bitmap mode a valid frame is not enough. The test adds the name and then the file, and OK
// comes on with the last of the three.
TEST_F(FrameDialog, BitmapModeNeedsNameAndFile) {
  MapFrame f;
  std::string file, name;
  TMapFrame d(nullptr, f, &file, &name);
  d.SetBitmapMode();
  d.SetEdge(0, 10, 0, 0, 0);
  d.SetEdge(1, 10, 0, 0, 1);
  d.SetEdge(2, 20, 0, 0, 0);
  d.SetEdge(3, 10, 0, 0, 0);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, vxtest::kWindowMs));
  EXPECT_FALSE(d.OkButton()->isEnabled());
  EXPECT_TRUE(wintest::DriveWindow(&d).ClickAndReplace(d.NameEdit(), QStringLiteral("Alps")));
  EXPECT_FALSE(d.OkButton()->isEnabled());
  // The path is taken as given. Its folder, with the final slash, is remembered as the place for
  // the next import.
  d.ChooseFile("/pics/alps.jpg");
  EXPECT_TRUE(d.OkButton()->isEnabled());
  EXPECT_EQ(file, "/pics/alps.jpg");
  EXPECT_EQ(name, "Alps");
  EXPECT_EQ(MapCtx.LastMapImportDir, "/pics/");
  // A long path is shown whole: the dialog grows to hold it.
  const std::string path = "/home/researcher/Pictures/Geological survey of Franconia 1:25000/sheet 6233 Ebermannstadt.jpg";
  d.ChooseFile(path);
  auto *label = d.findChild<QLabel *>(QStringLiteral("LbFile"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(ToWin1252(label->text()), "File : " + path);
  // The label's text could hold the whole path and still be cut off on screen, so its width in the
  // label's font is measured against the room inside the label.
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
  EXPECT_TRUE(d.rect().contains(label->geometry()));
  EXPECT_TRUE(d.rect().contains(d.OkButton()->geometry()));
}

TEST_F(MapWindow, FrameDialogOkSetsTheFrameCancelLeavesIt) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  // Cancel is tried first, while the frame is still the one from the start; OK changes it.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    // A copy, not a reference, since it has to keep the values from before the dialog.
    const MapView before = w->View();
    wintest::ModalAnswer a("TMapFrame", [ok](QWidget *w) {
      // All four edges are filled in for both answers, so Cancel has real input to throw away.
      auto *d = static_cast<TMapFrame *>(w);
      d->SetEdge(0, 50, 0, 0, 0);
      d->SetEdge(1, 40, 0, 0, 0);
      d->SetEdge(2, 20, 0, 0, 0);
      d->SetEdge(3, 10, 0, 0, 0);
      EXPECT_TRUE(wintest::DriveWindow::Click(ok ? d->OkButton() : d->CancelButton()));
    });
    ASSERT_TRUE(wintest::DriveWindow(w).ChooseMenu({w->findChild<QMenu *>(QStringLiteral("MnEdit1"))->title(),
                                                    w->findChild<QAction *>(QStringLiteral("MnFrame1"))->text()}));
    ASSERT_TRUE(a.Done());
    if (ok) {
      // 50 N is 324000 - 180000 = 144000 and 10 E is 648000 + 36000 = 684000.
      EXPECT_EQ(w->View().Y1, 324000 - 50 * 3600);
      EXPECT_EQ(w->View().X1, 648000 + 10 * 3600);
    } else {
      EXPECT_EQ(w->View().X1, before.X1);
      EXPECT_EQ(w->View().DX, before.DX);
    }
  }
}

// The first keys typed in the frame dialog just opened replace the north edge it shows, as a
// value typed into a field entered by Tab does; Enter confirms the frame.
TEST_F(MapWindow, FrameDialogFirstKeysReplaceTheNorthEdge) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  // One value of two digits and one of a single digit. If the typed text were added to the old one
  // or overwrote just part of it, the north field would not read exactly as typed.
  for (const char *typed : {"45", "7"}) {
    SCOPED_TRACE(typed);
    QString north, minutes;
    // Noted in the callback and checked after the dialog is closed.
    bool focused = false, closedByEnter = false;
    wintest::ModalAnswer a("TMapFrame", [&](QWidget *dialog) {
      auto *d = static_cast<TMapFrame *>(dialog);
      wintest::DriveWindow drive(d);
      focused = QApplication::focusWidget() == d->Field(0, 0);
      EXPECT_TRUE(drive.Type(QString::fromLatin1(typed)));
      EXPECT_TRUE(drive.Key(Qt::Key_Tab));
      EXPECT_TRUE(drive.Type(QStringLiteral("30")));
      north = d->Field(0, 0)->text();
      minutes = d->Field(0, 1)->text();
      // Enter confirms, as OK does.
      EXPECT_TRUE(d->OkButton()->isEnabled());
      EXPECT_TRUE(drive.Key(Qt::Key_Return));
      closedByEnter = !d->isVisible();
      // If Enter did not close the dialog, it is ended here, since the menu call below would
      // otherwise wait for it without end.
      if (d->isVisible()) wintest::GiveUp(d);
    });
    ASSERT_TRUE(wintest::DriveWindow(w).ChooseMenu({w->findChild<QMenu *>(QStringLiteral("MnEdit1"))->title(),
                                                    w->findChild<QAction *>(QStringLiteral("MnFrame1"))->text()}));
    ASSERT_TRUE(a.Done());
    EXPECT_TRUE(focused);
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(north, QString::fromLatin1(typed));
    EXPECT_EQ(minutes, QStringLiteral("30"));
    // The typed degrees and 30 minutes together: 45 gives 324000 - 163800 = 160200, and 7 gives
    // 324000 - 27000 = 297000.
    EXPECT_EQ(w->View().Y1, 324000 - (std::atoi(typed) * 3600 + 30 * 60));
  }
}
}  // namespace

namespace {
TEST(MapFatalStop, DeadlyErrorBoxThenExitCode) {
  // In this style the child process starts the test program anew instead of carrying on from a
  // fork, which matters as Qt may have started threads by then.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EQ(MapFatalStopText(601),
            "Under the circumstances reported previously, the application cannot be continued and has to be close "
            "(Error 601).");
  // The child process shows the box (caught) and ends with the code; the status keeps 601 mod 256.
  EXPECT_EXIT(
      {
        MsgBoxHook = [](const std::string &caption, const std::string &, int, intptr_t) {
          std::fputs(caption.c_str(), stderr);
          return 1;
        };
        MapFatalStop(601);
      },
      ::testing::ExitedWithCode(601 & 0xFF), "Deadly Error");
}

TEST(MapErrorDialog, FixedLayout) {
  // Set before the dialog is built, as the positions are checked straight after construction. The
  // flag is global, so it is switched back once the dialog is gone, or later error dialogs would
  // get this layout too.
  ErrorDialogFixedLayout = true;
  {
    TErrorMes d(nullptr);
    EXPECT_EQ(d.Label1->y(), 10);
    EXPECT_EQ(d.Fehler->y(), 55);
    EXPECT_EQ(d.Label2->y(), 55);
    EXPECT_EQ(d.Zusatz->y(), 100);
    EXPECT_EQ(d.Label3->y(), 100);
    EXPECT_EQ(d.OKBut->y(), 150);
    EXPECT_EQ(d.DetailBut->y(), 150);
    EXPECT_EQ(d.cb1->y(), 215);
    // The closed dialog ends 60 pixels below the button row, which begins at 150. The button's own
    // height depends on the style and is therefore read from it.
    EXPECT_EQ(d.height(), 150 + d.OKBut->height() + 60);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, vxtest::kWindowMs));
    EXPECT_TRUE(wintest::DriveWindow::Click(d.DetailBut));
    // Details opens the dialog to a fixed height. The text runs from 255 to 655, and the lower
    // buttons follow 20 pixels further down at 675.
    EXPECT_EQ(d.height(), 800);
    EXPECT_EQ(d.DetailTxt->y(), 255);
    EXPECT_EQ(d.DetailTxt->height(), 400);
    EXPECT_EQ(d.CloseBut->y(), 675);
    EXPECT_EQ(d.BtZW->y(), 675);
  }
  ErrorDialogFixedLayout = false;
}
}  // namespace

namespace {
// The information box needs the test folder from the base class but no map window.
class MapInfo : public MapTest {};

TEST_F(MapInfo, AddressOpensThroughTheDesktop) {
  // A stand-in for xdg-open records what it was asked to open.
  const std::string bin = dir_.Path("bin");
  fs::create_directories(bin);
  const std::string log = dir_.Path("opened.txt");
  // printf writes the argument without a line end, so the log can be compared with the address as
  // it is.
  WriteAll(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + log + "'\n");
  // The script must be executable, or the search through PATH would pass over it.
  fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The folder goes in front of the old PATH, so this xdg-open is found before an installed one,
  // while the shell's other programs stay reachable. The old value is put back below for the tests
  // that follow.
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  {
    TMrvMapInfo box(nullptr);
    EXPECT_EQ(box.Caption(), "Information");
    EXPECT_EQ(box.Address()->text().toStdString(), TMrvMapInfo::kAddress);
    box.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&box, vxtest::kWindowMs));
    EXPECT_TRUE(wintest::DriveWindow::Click(box.Address()));
    // The opened program runs as a process of its own and may finish after the click returns. The
    // loop waits for its log for up to 100 * 50 ms, about 5 seconds.
    for (int i = 0; i < 100 && !fs::exists(log); ++i) QTest::qWait(50);
  }
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(ReadAll(log), TMrvMapInfo::kAddress);
}
}  // namespace

namespace {
// With lines every 36000 units, an edge goes to the nearest one: 100000 to 108000, 150000 to
// 144000 and 10000 to 0. In the first case 100000 and 110000 both go to 108000, which would leave
// a frame without height, so the whole frame stays unrounded, its X edges included.
TEST(MapBand, GridSnapping) {
  struct Case {
    const char *name;
    int64_t y1, y2;
    bool snap;
    MapFrame want;
  } cases[] = {
      {"both round to one line: unrounded", 100000, 110000, true, {10000, 100000, 100000, 110000}},
      {"rounded", 100000, 150000, true, {0, 108000, 108000, 144000}},
      {"snapping off", 100000, 150000, false, {10000, 100000, 100000, 150000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const MapFrame f = BandFrame(10000, c.y1, 100000, c.y2, 36000, 36000, c.snap);
    EXPECT_EQ(f.X1, c.want.X1);
    EXPECT_EQ(f.Y1, c.want.Y1);
    EXPECT_EQ(f.X2, c.want.X2);
    EXPECT_EQ(f.Y2, c.want.Y2);
  }
}

TEST_F(MapWindow, EditModeMovesAnObject) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  MapObject o;
  // The object is put in the middle of the frame, so it is drawn at the middle of the map area,
  // where the mouse will press.
  o.X = static_cast<double>(w->View().X1 + w->View().DX / 2);
  o.Y = static_cast<double>(w->View().Y1 + w->View().DY / 2);
  o.TypeNo = 221;
  o.Name = "Here";
  o.FileIndex = 1;
  uint8_t rec[kMapObjectSize] = {};
  PackMapObject(o, rec);
  // Lists count from 1, so writing at the count plus one appends the record, and the new count is
  // the object's number.
  ListPut(MapObjects, ListCount(MapObjects) + 1, rec);
  const int32_t n = ListCount(MapObjects);
  ASSERT_GE(n, 1);
  ASSERT_TRUE(wintest::DriveWindow::Click(w->findChild<QToolButton *>(QStringLiteral("ImgEdit"))));
  ASSERT_TRUE(w->State().EditMode);
  const int cx = w->MapArea()->width() / 2, cy = w->MapArea()->height() / 2;
  // Nothing near the corner: no band starts.
  EXPECT_TRUE(wintest::DriveWindow::Press(w->MapArea(), QPoint(3, 3)));
  EXPECT_EQ(w->Band().left(), 0);
  EXPECT_TRUE(wintest::DriveWindow::Release(w->MapArea(), QPoint(3, 3)));
  // The press picks up the object nearest the mouse and the release 40 pixels further on both axes
  // drops it. Both coordinates must grow, as X runs east and Y runs south.
  EXPECT_TRUE(wintest::DriveWindow::Press(w->MapArea(), QPoint(cx, cy)));
  EXPECT_EQ(w->SelectedObject(), n);
  EXPECT_EQ(w->StatusField(4)->text().left(4), QStringLiteral("Pos "));
  EXPECT_TRUE(wintest::DriveWindow::Release(w->MapArea(), QPoint(cx + 40, cy + 40)));
  EXPECT_EQ(w->SelectedObject(), 0);
  const MapObject moved = GetMapObject(n);
  EXPECT_GT(moved.X, o.X);
  EXPECT_GT(moved.Y, o.Y);
  // The mark is set for the file the object belongs to, given by its FileIndex of 1.
  EXPECT_TRUE(MapCtx.FileModified[1]);
}

// Each label's text fits the label, and the labels in a row do not touch.
void ExpectTextsWhole(TAllMap *w) {
  std::vector<QLabel *> labels;
  for (int i = 0; i < 5; ++i) labels.push_back(w->StatusField(i));
  for (const char *name : {"LbDetails", "LbRaster1", "LbRaster2", "LbTopo"})
    labels.push_back(w->findChild<QLabel *>(QString::fromLatin1(name)));
  for (QLabel *l : labels) {
    ASSERT_NE(l, nullptr);
    if (!l->isVisible() || l->text().isEmpty()) continue;
    const int need = l->fontMetrics().horizontalAdvance(l->text());
    EXPECT_LE(need, l->contentsRect().width()) << l->objectName().toStdString() << " \"" << l->text().toStdString()
                                               << "\" in " << w->width() << " x " << w->height();
    EXPECT_LE(l->mapTo(w, QPoint(l->width(), 0)).x(), w->width()) << l->objectName().toStdString();
  }
  QLabel *x = w->RasterLabel(1), *y = w->RasterLabel(2);
  // The grid labels may stand one above the other, where they cannot touch. In one row, the gap is
  // measured from the end of the X text, not from the edge of its label, and has to be at least 4
  // pixels.
  if (x->y() == y->y()) {
    const int endOfX = x->x() + x->fontMetrics().horizontalAdvance(x->text());
    EXPECT_GE(y->x() - endOfX, 4) << "grid labels touch";
  }
}

TEST_F(MapWindow, TextsWholeAtEverySizeAndGridLabelsFollowTheFrame) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  // Builds the expected label texts from the frame's present grid steps at every call, so it can
  // be used again after each change.
  auto steps = [w] {
    return std::make_pair(QStringLiteral("X: %1").arg(w->View().LongGridStep),
                          QStringLiteral("Y: %1").arg(w->View().LatGridStep));
  };
  EXPECT_EQ(w->RasterLabel(1)->text(), steps().first);
  EXPECT_EQ(w->RasterLabel(2)->text(), steps().second);
  ExpectTextsWhole(w);
  // View > Zoom in: a finer grid, and its labels with it.
  const int64_t before = w->View().LongGridStep;
  wintest::DriveWindow d(w);
  ASSERT_TRUE(d.ChooseMenu({w->findChild<QMenu *>(QStringLiteral("MnView"))->title(),
                            w->findChild<QAction *>(QStringLiteral("MnReduce"))->text()}));
  ASSERT_NE(w->View().LongGridStep, before);
  EXPECT_EQ(w->RasterLabel(1)->text(), steps().first);
  EXPECT_EQ(w->RasterLabel(2)->text(), steps().second);
  EXPECT_TRUE(d.Click(QStringLiteral("SpinRasterDown")));
  EXPECT_EQ(w->RasterLabel(1)->text(), steps().first);
  // The same texts at larger sizes, the scale with its full number.
  for (const QSize size : {QSize(919, 950), QSize(1600, 1165)}) {
    SCOPED_TRACE(size.width());
    w->resize(size);
    QTest::qWait(100);
    // Drawing after a resize is put off, so the labels are checked when no resize is waiting any
    // more.
    ASSERT_TRUE(wintest::WaitUntil([&] { return !w->ResizePending(); }));
    ExpectTextsWhole(w);
    EXPECT_EQ(w->StatusField(1)->text(), QStringLiteral(" 1 : %1").arg(w->View().FrameMetres));
  }
  // And back to the default size with the widest scale and position.
  w->resize(519, 580);
  ASSERT_TRUE(wintest::WaitUntil([&] { return !w->ResizePending(); }));
  // The widest texts are set by hand, as the frame shown would not produce them, and they must fit
  // at the smallest size tested here.
  w->StatusField(1)->setText(QStringLiteral(" 1 : 40000000"));
  w->StatusField(0)->setText(QString::fromUtf8("79\u00B059'59\" S * 179\u00B059'59\" W"));
  ExpectTextsWhole(w);
}

// A resize draws the map again at the new size without waiting for the mouse.
TEST_F(MapWindow, ResizeDrawsAtTheNewSize) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  const QSize first = w->MapImage().size();
  w->resize(919, 950);
  // The image keeps its old size until the delayed drawing has run. Waiting for it to match the
  // area, with no mouse event sent, shows that the resize alone brings the drawing about.
  ASSERT_TRUE(wintest::WaitUntil([&] { return w->MapImage().size() == w->MapArea()->size(); }));
  EXPECT_GT(w->MapImage().width(), first.width());
  EXPECT_FALSE(w->ResizePending());
  EXPECT_GT(DrawnShareOfTheMap(w), 0.5);
}

// File > Map script: the dialog opens in the working folder; the shipped sample, copied to a
// folder of its own, reads its points from beside it and writes its picture there, with the
// program folder read-only.
TEST_F(MapWindow, SampleScriptFindsItsFilesBesideIt) {
  const std::string work = dir_.Path("work") + "/", copy = dir_.Path("copy") + "/";
  fs::create_directories(work);
  fs::create_directories(copy);
  for (const char *f : {"SITES.MSF", "SITES.PTM"})
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "samples" / f, copy + f);
  // The working folder differs from both the script's folder and the program folder, so a file
  // looked for or written in the wrong place shows up.
  fs::current_path(work);
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  size_t files = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator(program_)) ++files;
  // Write permission is taken away after the entries are counted. The count is compared again at
  // the end, which also catches a new file where permission bits do not hold, as for root.
  fs::permissions(program_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const int32_t objects = ListCount(MapObjects);
  QString startFolder;
  wintest::ModalAnswer answer("MapFileDialog", [&](QWidget *dialog) {
    auto *files = static_cast<QFileDialog *>(dialog);
    startFolder = files->directory().absolutePath();
    files->setDirectory(QString::fromStdString(copy));  // the user goes to the copy's folder
    wintest::DriveWindow dd(dialog);
    ASSERT_TRUE(dd.ClickAndType(QStringLiteral("fileNameEdit"), QStringLiteral("SITES.MSF")));
    dd.Key(Qt::Key_Return);
  });
  EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(w->Action("Script")));
  // Waits for the picture as well as for the dialog, since the script runs on after the dialog has
  // closed.
  ASSERT_TRUE(wintest::WaitUntil([&] { return answer.Done() && fs::exists(copy + "SITESMAP.JPG"); }));
  // Given back before the checks, so that the test folder can be removed even if one of them
  // fails.
  fs::permissions(program_, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(fs::canonical(startFolder.toStdString()), fs::canonical(work));
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  EXPECT_EQ(ListCount(MapObjects), objects + 4);  // the four sample sites
  std::string out;
  // An outside program reads the picture's format and size, which shows that it is a real JPEG
  // with the measures of the map area and not just a file of that name.
  ASSERT_EQ(RunProgram({"/usr/bin/identify", "-format", "%m %w %h", copy + "SITESMAP.JPG"}, out), 0) << out;
  EXPECT_EQ(out, "JPEG " + std::to_string(w->MapArea()->width()) + " " + std::to_string(w->MapArea()->height()));
  size_t after = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator(program_)) ++after;
  EXPECT_EQ(after, files) << "nothing new in the program folder";
  EXPECT_FALSE(fs::exists(work + "SITESMAP.JPG"));
}
}  // namespace
