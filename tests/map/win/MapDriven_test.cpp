// The map window driven as a person does: the View menu's zoom items, the options' OK and the
// detail spinner, each clicked through the event loop; the scale read from the status bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>

#include "map/MapContext.h"
#include "map/MapCoord.h"
#include "map/MapObjects.h"
#include "map/map_testutil.h"
#include "map/win/MP_opt.h"
#include "map/win/MP_start.h"
#include "map/win/map_window_fixture.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"

namespace {
using namespace maptest;

using MapDriven = MapWindowFixture;

// The scale the status bar shows (" 1 : N").
int64_t ScaleShown(TAllMap *w) {
  const QString t = w->StatusField(1)->text();
  const qsizetype colon = t.indexOf(':');
  return colon < 0 ? -1 : t.mid(colon + 1).trimmed().toLongLong();
}

bool Drawn(const TAllMap *w, const std::string &text) {
  for (const auto &r : w->MapPage().records)
    if (auto *t = std::get_if<vxgdi::RecText>(&r); t && t->text == text) return true;
  return false;
}

TEST_F(MapDriven, ZoomItemsDoWhatTheirTextsSay) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  QAction *out = w->findChild<QAction *>(QStringLiteral("MnEnlarge"));
  QAction *in = w->findChild<QAction *>(QStringLiteral("MnReduce"));
  ASSERT_TRUE(out && in);
  EXPECT_TRUE(out->text().contains(QStringLiteral("Zoom out"))) << out->text().toStdString();
  EXPECT_TRUE(in->text().contains(QStringLiteral("Zoom in"))) << in->text().toStdString();
  const QString view = w->findChild<QMenu *>(QStringLiteral("MnView"))->title();
  wintest::DriveWindow d(w);
  const int64_t world = ScaleShown(w);
  ASSERT_GT(world, 0);
  ASSERT_TRUE(d.ChooseMenu({view, in->text()}));
  ASSERT_TRUE(wintest::WaitUntil([&] { return ScaleShown(w) != world; }, wintest::kStateMs));
  const int64_t closer = ScaleShown(w);
  EXPECT_LT(closer, world);
  ASSERT_TRUE(d.ChooseMenu({view, out->text()}));
  ASSERT_TRUE(wintest::WaitUntil([&] { return ScaleShown(w) != closer; }, wintest::kStateMs));
  EXPECT_GT(ScaleShown(w), closer);
}

// A new user's OK without a change keeps the elevation's quality the field shows rounded.
TEST_F(MapDriven, OptionsOkWithoutAChangeKeepsTheElevation) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  MapCtx.ShowTopography = 1;
  MapCtx.TopographyQuality = 100;
  wintest::ModalAnswer a("MapOptions", [](QWidget *dlg) {
    wintest::DriveWindow(dlg).Click(static_cast<TMapOptions *>(dlg)->OkButton());
  });
  wintest::DriveWindow d(w);
  ASSERT_TRUE(d.ChooseMenu({w->findChild<QAction *>(QStringLiteral("MnOptions2"))->text()}));
  ASSERT_TRUE(wintest::WaitUntil([&] { return a.Done(); }, wintest::kStateMs));
  EXPECT_EQ(MapCtx.TopographyQuality, 100);
  EXPECT_EQ(w->TopoLabel()->text(), QStringLiteral("4"));
}

// The detail factor divides the scale in real arithmetic: halving it hides a town the frame
// shows, doubling it shows a town the frame hides.
TEST_F(MapDriven, DetailSpinnerStepsChangeWhatIsShown) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  const std::string file = dir_.Path("town.ptm");
  WriteAll(file, "220,-1,empty,Smalltown,50,0,0,N,10,0,0,E\r\n");
  ASSERT_TRUE(LoadPointFile(file, nullptr, false));
  const double showFrom = MapCtx.ObjectTypes[220].ShowFrom;
  ASSERT_GT(showFrom, 0);
  MapView &v = w->View();
  // A frame round the town at a wanted scale, the width found from the scale of a 1-degree frame.
  auto frameAt = [&](double scale) {
    auto set = [&](double deg) {
      const double h = deg / 2 * 3600;
      ASSERT_EQ(SetMapFrame(v, MapFrame{static_cast<int64_t>(Lon(10) - h), static_cast<int64_t>(Lat(50) - h),
                                        static_cast<int64_t>(Lon(10) + h), static_cast<int64_t>(Lat(50) + h)},
                            false, true, true),
                0);
      w->RedrawMap();
    };
    set(1);
    const double perDegree = static_cast<double>(ScaleShown(w));
    ASSERT_GT(perDegree, 0);
    set(scale / perDegree);
  };
  wintest::DriveWindow d(w);
  QToolButton *down = w->findChild<QToolButton *>(QStringLiteral("spinDetDown"));
  QToolButton *up = w->findChild<QToolButton *>(QStringLiteral("spinDetUp"));
  ASSERT_TRUE(down && up);

  frameAt(showFrom * 0.7);
  ASSERT_LT(ScaleShown(w), showFrom);
  EXPECT_TRUE(Drawn(w, "Smalltown"));
  ASSERT_TRUE(d.Click(down));
  ASSERT_TRUE(wintest::WaitUntil([&] { return w->DetailLabel()->text() == QStringLiteral("-1"); }, wintest::kStateMs));
  EXPECT_FALSE(Drawn(w, "Smalltown")) << "factor 0.5 at 1 : " << ScaleShown(w);
  ASSERT_TRUE(d.Click(down));
  EXPECT_FALSE(Drawn(w, "Smalltown"));
  ASSERT_TRUE(d.Click(up));
  ASSERT_TRUE(d.Click(up));
  EXPECT_TRUE(Drawn(w, "Smalltown"));

  // The scale comes in steps: the first frame between ShowFrom and twice it.
  for (double f = 1.2; f < 4 && !(ScaleShown(w) > showFrom && ScaleShown(w) < 2 * showFrom); f += 0.2)
    frameAt(showFrom * f);
  ASSERT_GT(ScaleShown(w), showFrom);
  ASSERT_LT(ScaleShown(w), 2 * showFrom);
  EXPECT_FALSE(Drawn(w, "Smalltown"));
  ASSERT_TRUE(d.Click(up));
  EXPECT_TRUE(Drawn(w, "Smalltown")) << "factor 2 at 1 : " << ScaleShown(w);
  ASSERT_TRUE(d.Click(down));
}
}  // namespace

namespace {
using namespace maptest;

// A step up from quality 0 (no elevation) redraws, so the elevation comes back at once.
TEST_F(MapDriven, TopographySpinnerUpFromZeroRedraws) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  MapCtx.ShowTopography = 1;
  MapCtx.TopographyQuality = 0;
  w->RedrawMap();
  QToolButton *up = w->findChild<QToolButton *>(QStringLiteral("SpinTopoUp"));
  ASSERT_NE(up, nullptr);
  const int32_t before = w->State().RedrawCount;
  ASSERT_TRUE(wintest::DriveWindow(w).Click(up));
  EXPECT_EQ(MapCtx.TopographyQuality, 125);
  EXPECT_GT(w->State().RedrawCount, before);
  MapCtx.ShowTopography = 0;
}
}  // namespace

namespace {
using namespace maptest;

// A map script chosen in the File menu's open dialog reads a point file with a named line as the
// map's own export writes it and writes a JPEG: the name at its point, the line from there on.
TEST_F(MapDriven, ScriptFromTheFileMenuDrawsANamedLine) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  const std::string points = dir_.Path("named.ptm"), script = dir_.Path("named.msf");
  const std::string picture = dir_.Path("named");
  WriteAll(points,
           "154,-1,-1#-1#,Named line,10,0,0,N,10,0,0,E\r\n151,-1,-1#-1#,,10,0,0,N,10,0,0,E,1\r\n"
           "151,-1,-1#-1#,,20,0,0,N,30,0,0,E,2\r\n151,-1,-1#-1#,,0,0,0,N,40,0,0,E,2\r\n");
  WriteAll(script, "READ " + points + "\r\nframe 35,0,0,n,5,0,0,s,5,0,0,w,45,0,0,e\r\nWRITE " + picture + ",JPG\r\n");
  wintest::ModalAnswer open("MapFileDialog", [&](QWidget *d) { wintest::AnswerFileDialog(d, script); });
  wintest::DriveWindow drive(w);
  ASSERT_TRUE(drive.ChooseMenu({w->findChild<QMenu *>(QStringLiteral("MnFile1"))->title(),
                                w->findChild<QAction *>(QStringLiteral("Script"))->text()}));
  ASSERT_TRUE(wintest::WaitUntil([&] { return open.Done() && fs::exists(picture + ".JPG"); }, wintest::kStateMs));
  EXPECT_EQ(MapObjects.Count, 4);
  const QImage jpg(QString::fromStdString(picture + ".JPG"));
  ASSERT_FALSE(jpg.isNull());
  // No stray line from the left edge: the red line's leftmost pixel is near 10 E.
  int left = jpg.width();
  for (int y = 0; y < jpg.height(); ++y)
    for (int x = 0; x < jpg.width(); ++x) {
      const QRgb p = jpg.pixel(x, y);
      // The line's bright red, not the borders' dark red.
      if (qRed(p) > 200 && qRed(p) - qGreen(p) > 70 && qRed(p) - qBlue(p) > 70) left = std::min(left, x);
    }
  ASSERT_LT(left, jpg.width()) << "no line drawn";
  EXPECT_GT(left, jpg.width() * 15 / 100) << "the line's leftmost pixel, 10 E lies near 30 % of the width";
}
}  // namespace
