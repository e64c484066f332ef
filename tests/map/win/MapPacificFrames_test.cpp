// Frames in the normal view and with the Pacific in the middle, given as a person gives them:
// typed in Edit > Frame ..., a band dragged on the map, a FRAME line of a script run from the
// File menu; each across 0, across 180 or across neither. The longitudes are the map's labels'
// in both views: where the view shows the frame whole, an area inside it is drawn where GMT
// puts it and Edit > Frame ... reads back the frame's corner labels; where it cannot, the
// dialog keeps OK off and names the view that shows it, and a script draws in that view and
// puts the window's own back at its end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <unistd.h>

#include "map/MP_ini.h"
#include "map/MapContext.h"
#include "map/MapLayers.h"
#include "map/MapObjects.h"
#include "map/map_testutil.h"
#include "map/win/MP_frame.h"
#include "map/win/MP_start.h"
#include "map/win/map_mask.h"
#include "map/win/map_window_fixture.h"
#include "platform/gdi/VxCanvas.h"
#include "platform/qt/VxText.h"
#include "support/HSmesMap.h"
#include "support/HSstr1_test_run.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"

namespace {
namespace fs = std::filesystem;
using namespace maptest;
using wintest::DriveWindow;
using wintest::ModalAnswer;

constexpr vxgdi::Colour kAreaColour = 0x13579B;  // a brown no type or band of the map draws
constexpr int32_t kAreaType = 300;               // an area type of the user's: no named place has it

// A frame or an area by its edges, in the labels' degrees (east and north positive); west to
// east runs eastward.
struct Edges {
  double west, east, south, north;
};

struct Place {
  const char *name;
  Edges frame, area;
  bool acrossZero, acrossDateLine;
  Edges band;  // dragged on the world map, whose grid is 40 degrees: the frame it gives still holds the area
};

const Place kPlaces[] = {
    {"across 0", {-10, 20, 36, 52}, {0, 10, 40, 48}, true, false, {-10, 20, 36, 52}},
    {"across 180", {160, -170, -10, 10}, {175, -175, -5, 5}, false, true, {160, -170, -10, 10}},
    {"across neither", {100, 140, -40, -10}, {105, 135, -30, -20}, false, false, {95, 145, -55, 15}},
};

std::string Dms(double deg, char pos, char neg) {
  const int minutes = static_cast<int>(std::lround(std::abs(deg) * 60));
  return std::to_string(minutes / 60) + "," + std::to_string(minutes % 60) + ",0," + (deg < 0 ? neg : pos);
}

// The areas of all places as a point file.
std::string AreasFile() {
  std::string text;
  for (const Place &p : kPlaces) {
    const Edges &a = p.area;
    const double corners[4][2] = {{a.west, a.south}, {a.east, a.south}, {a.east, a.north}, {a.west, a.north}};
    for (int i = 0; i < 4; ++i)
      text += std::to_string(kAreaType) + ",-1,-1#-1#,," + Dms(corners[i][1], 'N', 'S') + "," + Dms(corners[i][0], 'E', 'W') + "," +
              (i == 0 ? "1" : "2") + "\r\n";
  }
  return text;
}

// GMT's east edge: past 180 when the frame crosses it.
double GmtEast(const Edges &e) { return e.east <= e.west ? e.east + 360 : e.east; }

class MapPacificFrames : public MapWindowFixture {
 protected:
  void SetUp() override {
    MapWindowFixture::SetUp();
    for (const char *name : {"GMT_TMPDIR", "GMT_SESSION_NAME"}) {
      const char *old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    setenv("GMT_TMPDIR", dir_.Path("").c_str(), 1);
    setenv("GMT_SESSION_NAME", ("vxframes" + std::to_string(getpid())).c_str(), 1);
    work_ = dir_.Path("work") + "/";
    fs::create_directories(work_);
    WriteAll(work_ + "AREAS.PTM", AreasFile());
  }
  void TearDown() override {
    for (const auto &[name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    MapWindowFixture::TearDown();
  }

  // The window in the view, the areas loaded with Ctrl+O and drawn at every scale.
  TAllMap *Open(bool pacific) {
    TAllMap *w = Start();
    if (!w) return nullptr;
    if (pacific) ChooseView(w, true);
    ObjectTypeDef &t = MapCtx.ObjectTypes[kAreaType];
    t.DataType = 5, t.EnglishName = "Test area", t.GermanName = "Testgebiet";
    t.Show = true, t.ShowTo = 0, t.ShowFrom = INT_MAX, t.Color = kAreaColour, t.LabelColor = kAreaColour, t.Size = 1;
    ModalAnswer open("MapFileDialog", [this](QWidget *d) { wintest::AnswerFileDialog(d, work_ + "AREAS.PTM"); });
    QTest::keyClick(w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(wintest::WaitUntil([&] { return open.Done() && ListCount(MapObjects) == 12; }));
    return w;
  }

  static void ChooseMenu(TAllMap *w, const char *menu, const char *item) {
    ASSERT_TRUE(DriveWindow(w).ChooseMenu({w->findChild<QMenu *>(QString::fromLatin1(menu))->title(),
                                           w->Action(item)->text()}));
  }

  // Edit > Frame ... with the edges typed as a person types them; the dialog's OK state and
  // note are kept, then OK (when it can be pressed) or Cancel.
  struct Typed {
    bool ok = false;
    QString note;
  };
  // In bitmap mode (Edit > Register background picture ...) `more` gives the name and the
  // picture after the edges.
  Typed TypeFrame(TAllMap *w, const Edges &e, const char *item = "MnFrame1",
                  const std::function<void(TMapFrame *)> &more = {}) {
    Typed typed;
    ModalAnswer a("TMapFrame", [&](QWidget *dialog) {
      auto *d = static_cast<TMapFrame *>(dialog);
      DriveWindow drive(d);
      const struct {
        double deg;
        const char *pos, *neg;
      } edges[4] = {{e.north, "N", "S"}, {e.south, "N", "S"}, {e.east, "E", "W"}, {e.west, "E", "W"}};
      for (int k = 0; k < 4; ++k) {
        const int minutes = static_cast<int>(std::lround(std::abs(edges[k].deg) * 60));
        EXPECT_TRUE(drive.ClickAndReplace(d->Field(k, 0), QString::number(minutes / 60)));
        EXPECT_TRUE(drive.ClickAndReplace(d->Field(k, 1), QString::number(minutes % 60)));
        EXPECT_TRUE(drive.ClickAndReplace(d->Field(k, 2), QStringLiteral("0")));
        // Tab to the hemisphere list and its letter.
        const QString letter = QString::fromLatin1(edges[k].deg < 0 ? edges[k].neg : edges[k].pos);
        EXPECT_TRUE(drive.Key(Qt::Key_Tab));
        EXPECT_EQ(QApplication::focusWidget(), d->Hemisphere(k));
        EXPECT_TRUE(drive.Type(letter));
        EXPECT_EQ(d->Hemisphere(k)->currentText(), letter);
      }
      if (more) more(d);
      typed.ok = d->OkButton()->isEnabled();
      typed.note = d->ViewNote()->text();
      EXPECT_TRUE(DriveWindow::Click(typed.ok ? d->OkButton() : d->CancelButton()));
    });
    ChooseMenu(w, "MnEdit1", item);
    EXPECT_TRUE(a.Done());
    return typed;
  }

  // Edit > Frame ... read and cancelled: the four edges as the dialog shows them, each turned
  // into the label text of that coordinate (north, west, east, south).
  std::vector<std::string> ReadBack(TAllMap *w) {
    std::vector<std::string> texts(4);
    ModalAnswer a("TMapFrame", [&](QWidget *dialog) {
      auto *d = static_cast<TMapFrame *>(dialog);
      const int order[4] = {0, 3, 2, 1};  // the dialog's north, south, east, west as the labels go
      for (int k = 0; k < 4; ++k) {
        const int e = order[k];
        int32_t value = 0;
        EXPECT_EQ(DmsToArcSec(d->Field(e, 0)->text().toInt(), d->Field(e, 1)->text().toInt(),
                              d->Field(e, 2)->text().toInt(), d->Hemisphere(e)->currentText().at(0).toLatin1(), value),
                  0);
        ArcSecToText(value, e < 2, true, false, -1, false, texts[k]);
      }
      EXPECT_TRUE(DriveWindow::Click(d->CancelButton()));
    });
    ChooseMenu(w, "MnEdit1", "MnFrame1");
    EXPECT_TRUE(a.Done());
    return texts;
  }

  // The corner labels the map's frame layer writes for the view (north, west, east, south).
  static std::vector<std::string> CornerLabels(const MapView &v) {
    vxgdi::Page page;
    page.width = static_cast<int32_t>(v.DrawWidth);
    page.height = static_cast<int32_t>(v.DrawHeight);
    vxgdi::Canvas canvas(page);
    const bool shown = MapCtx.ObjectTypes[122].Show;
    MapCtx.ObjectTypes[122].Show = true;
    DrawFrame(v, canvas, vxgdi::kWhite, false, false);
    MapCtx.ObjectTypes[122].Show = shown;
    std::vector<std::string> texts;
    for (const auto &r : page.records)
      if (const auto *t = std::get_if<vxgdi::RecText>(&r)) texts.push_back(t->text);
    return texts;
  }

  // The frame the view shows, in the labels' degrees.
  static Edges ShownEdges(const MapView &v) {
    const MapFrame f = FrameAsRead(v);
    auto lon = [](int64_t x) { return (static_cast<double>(x) - 648000) / 3600; };
    auto lat = [](int64_t y) { return (324000 - static_cast<double>(y)) / 3600; };
    return {lon(f.X1), lon(f.X2), lat(f.Y2), lat(f.Y1)};
  }

  // The area's pixels in a picture of the map, against GMT's plot of the areas on the frame at
  // the picture's size (a linear projection: the map stretches its frame onto the square).
  void ExpectAreaWhereGmtPutsIt(const QImage &img, const Edges &frame, const std::string &what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(img.isNull());
    const int w = img.width(), h = img.height();
    Mask drawn{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
    const QRgb area = qRgb(kAreaColour & 0xFF, (kAreaColour >> 8) & 0xFF, (kAreaColour >> 16) & 0xFF);
    // The fill's pixels: a line that happens to pass in its colour has few neighbours in it.
    auto isArea = [&](int x, int y) { return img.valid(x, y) && img.pixel(x, y) == area; };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int around = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) around += isArea(x + i, y + j);
        drawn.on[y * w + x] = isArea(x, y) && around >= 6;
      }
    std::string rows;
    for (const Place &p : kPlaces) {
      const Edges &a = p.area;
      rows += ">\n" + std::to_string(a.west) + " " + std::to_string(a.south) + "\n" + std::to_string(a.east) + " " +
              std::to_string(a.south) + "\n" + std::to_string(a.east) + " " + std::to_string(a.north) + "\n" +
              std::to_string(a.west) + " " + std::to_string(a.north) + "\n";
    }
    const std::string data = dir_.Path("areas.txt"), out = dir_.Path("gmt_areas");
    WriteAll(data, rows);
    char region[128], size[64];
    std::snprintf(region, sizeof region, "-R%.4f/%.4f/%.4f/%.4f", frame.west, GmtEast(frame), frame.south, frame.north);
    std::snprintf(size, sizeof size, "-JX%.2fid/%.2fid", w / 100.0, h / 100.0);
    std::string log;
    ASSERT_EQ(RunProgram({"/usr/bin/gmt", "begin", out, "png", "E100"}, log), 0) << log;
    ASSERT_EQ(RunProgram({"/usr/bin/gmt", "plot", data, "-A", "-Gblack", region, size, "-B+n+g254"}, log), 0) << log;
    ASSERT_EQ(RunProgram({"/usr/bin/gmt", "end"}, log), 0) << log;
    QImage g(QString::fromStdString(out + ".png"));
    ASSERT_FALSE(g.isNull());
    if (g.size() != img.size()) g = g.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    Mask gmt{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) gmt.on[y * w + x] = qGray(g.pixel(x, y)) < 128;
    if (const char *keep = std::getenv("VX_KEEP_FRAMES")) {
      static int n = 0;
      img.save(QString::fromLocal8Bit(keep) + QString::number(++n) + "_map.png");
      g.save(QString::fromLocal8Bit(keep) + QString::number(n) + "_gmt.png");
    }
    const double a = Near(drawn, gmt), b = Near(gmt, drawn);
    std::printf("%s: area near GMT %.3f, GMT near area %.3f (%zu / %zu pixels)\n", what.c_str(), a, b, drawn.Count(),
                gmt.Count());
    EXPECT_GT(gmt.Count(), 500u);
    EXPECT_GE(a, 0.98);
    EXPECT_GE(b, 0.98);
  }

  // The frame shown is read back by Edit > Frame ... as its corner labels.
  void ExpectReadBackAsTheLabels(TAllMap *w) {
    const std::vector<std::string> labels = CornerLabels(w->View());
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(ReadBack(w), labels);
  }

  // A script of the frame and a picture of it, run from the File menu.
  QImage RunFrameScript(TAllMap *w, const Edges &e) {
    const std::string script = work_ + "FRAME.MSF", picture = work_ + "FRAMED.BMP";
    fs::remove(picture);
    WriteAll(script, "FRAME " + Dms(e.south, 'N', 'S') + "," + Dms(e.north, 'N', 'S') + "," + Dms(e.west, 'E', 'W') +
                         "," + Dms(e.east, 'E', 'W') + "\r\nREFRESH\r\nWRITE FRAMED,BMP\r\n");
    ModalAnswer open("MapFileDialog", [&](QWidget *d) { wintest::AnswerFileDialog(d, script); });
    EXPECT_TRUE(DriveWindow(w).ChooseAction(w->Action("Script")));
    EXPECT_TRUE(wintest::WaitUntil([&] { return open.Done() && fs::exists(picture); }));
    return QImage(QString::fromStdString(picture));
  }

  std::string work_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Typed in Edit > Frame ...: in the view that shows the frame whole it becomes the map, its
// longitudes those typed; across the view's own edge OK stays off and the note names the view.
TEST_F(MapPacificFrames, TypedInTheFrameDialog) {
  for (const bool pacific : {false, true}) {
    SCOPED_TRACE(pacific ? "Pacific view" : "normal view");
    TAllMap *w = Open(pacific);
    ASSERT_NE(w, nullptr);
    for (const Place &p : kPlaces) {
      SCOPED_TRACE(p.name);
      ChooseMenu(w, "MnView", "MnWorld");
      const MapView before = w->View();
      const Typed typed = TypeFrame(w, p.frame);
      const bool whole = pacific ? !p.acrossZero : !p.acrossDateLine;
      EXPECT_EQ(typed.ok, whole);
      if (!whole) {
        EXPECT_EQ(ToWin1252(typed.note), MapMsgText(pacific ? 1895 : 1894));
        EXPECT_EQ(w->View().X1, before.X1);
        EXPECT_EQ(w->View().DX, before.DX);
        continue;
      }
      EXPECT_TRUE(typed.note.isEmpty());
      const Edges shown = ShownEdges(w->View());
      EXPECT_DOUBLE_EQ(shown.west, p.frame.west);
      EXPECT_DOUBLE_EQ(shown.east, p.frame.east);
      EXPECT_DOUBLE_EQ(shown.south, p.frame.south);
      EXPECT_DOUBLE_EQ(shown.north, p.frame.north);
      ExpectAreaWhereGmtPutsIt(w->MapImage(), shown, "the window");
      ExpectReadBackAsTheLabels(w);
    }
    win_.reset();
    FreeObjectArray();
    ResetMapContext();
  }
}

// A band dragged round the place, where the view shows it whole: the frame it gives (on the
// grid, in the paper's proportions) holds the area, which is drawn where GMT puts it, and
// Edit > Frame ... reads back its corner labels.
TEST_F(MapPacificFrames, BandDraggedAndReadBack) {
  for (const bool pacific : {false, true}) {
    SCOPED_TRACE(pacific ? "Pacific view" : "normal view");
    TAllMap *w = Open(pacific);
    ASSERT_NE(w, nullptr);
    for (const Place &p : kPlaces) {
      if (pacific ? p.acrossZero : p.acrossDateLine) continue;  // the view's own edge: no band crosses it
      SCOPED_TRACE(p.name);
      ChooseMenu(w, "MnView", "MnWorld");
      const auto &f = w->State().LastFrame;
      const int side = w->MapArea()->width();
      auto px = [&](double lon) {
        return static_cast<int>((ViewX(static_cast<int64_t>(std::lround(648000 + lon * 3600))) - f[0]) * side / f[2]);
      };
      auto py = [&](double lat) { return static_cast<int>((static_cast<int64_t>(324000 - lat * 3600) - f[1]) * side / f[3]); };
      const QPoint from(px(p.band.west), py(p.band.north)), to(px(p.band.east), py(p.band.south));
      ASSERT_LT(from.x(), to.x());
      ASSERT_TRUE(DriveWindow::Press(w->MapArea(), from));
      ASSERT_TRUE(DriveWindow::Move(w->MapArea(), (from + to) / 2));
      ASSERT_TRUE(DriveWindow::Move(w->MapArea(), to));
      ASSERT_TRUE(DriveWindow::Release(w->MapArea(), to));
      ASSERT_LT(w->View().DX, kWorldWidth / 2) << "a band's frame";
      const Edges shown = ShownEdges(w->View());
      // The area inside the frame: its west edge east of the frame's, its east edge west of it.
      auto east = [&](double a, double b) { return std::fmod(b - a + 720, 360) < 180; };
      EXPECT_TRUE(east(shown.west, p.area.west)) << shown.west;
      EXPECT_TRUE(east(p.area.east, shown.east)) << shown.east;
      EXPECT_LT(shown.south, p.area.south);
      EXPECT_GT(shown.north, p.area.north);
      ExpectAreaWhereGmtPutsIt(w->MapImage(), shown, "the window");
      ExpectReadBackAsTheLabels(w);
    }
    win_.reset();
    FreeObjectArray();
    ResetMapContext();
  }
}

// A FRAME line of a script run from the File menu: the picture it writes shows the frame, in
// the view that shows it whole, with the area where GMT puts it; afterwards the window is in
// its own view again.
TEST_F(MapPacificFrames, FrameLineOfAScript) {
  for (const bool pacific : {false, true}) {
    SCOPED_TRACE(pacific ? "Pacific view" : "normal view");
    TAllMap *w = Open(pacific);
    ASSERT_NE(w, nullptr);
    for (const Place &p : kPlaces) {
      SCOPED_TRACE(p.name);
      const QImage written = RunFrameScript(w, p.frame);
      EXPECT_TRUE(Boxes().empty()) << Boxes().front();
      ExpectAreaWhereGmtPutsIt(written, p.frame, "the script's picture");
      EXPECT_EQ(MapCtx.Center, pacific) << "the window's view is back";
      const bool whole = pacific ? !p.acrossZero : !p.acrossDateLine;
      if (whole) {
        const Edges shown = ShownEdges(w->View());
        EXPECT_DOUBLE_EQ(shown.west, p.frame.west);
        EXPECT_DOUBLE_EQ(shown.east, p.frame.east);
      } else {
        EXPECT_EQ(w->View().DX, kWorldWidth) << "the world in the window's view";
      }
      ExpectReadBackAsTheLabels(w);
    }
    win_.reset();
    FreeObjectArray();
    ResetMapContext();
  }
}

// The shipped sample script in either view: its frame crosses 0, so in the Pacific view it
// draws in the normal view, and both pictures show western Europe alike; the window is back in
// its own view after each.
TEST_F(MapPacificFrames, TheSampleScriptWritesEuropeInEitherView) {
  for (const char *f : {"SITES.MSF", "SITES.PTM"})
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "samples" / f, work_ + f);
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  std::vector<QImage> pictures;
  for (const bool pacific : {false, true}) {
    SCOPED_TRACE(pacific ? "Pacific view" : "normal view");
    if (pacific) ChooseView(w, true);
    fs::remove(work_ + "SITESMAP.JPG");
    ModalAnswer open("MapFileDialog", [&](QWidget *d) { wintest::AnswerFileDialog(d, work_ + "SITES.MSF"); });
    EXPECT_TRUE(DriveWindow(w).ChooseAction(w->Action("Script")));
    ASSERT_TRUE(wintest::WaitUntil([&] { return open.Done() && fs::exists(work_ + "SITESMAP.JPG"); }));
    EXPECT_EQ(MapCtx.Center, pacific);
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    pictures.emplace_back(QString::fromStdString(work_ + "SITESMAP.JPG"));
    ASSERT_FALSE(pictures.back().isNull());
  }
  ASSERT_EQ(pictures[0].size(), pictures[1].size());
  // Europe's coasts: many pixels in the coastline's colour (the North Pacific there has few).
  const vxgdi::Colour coast = MapCtx.ObjectTypes[1].Color;
  int coastPixels = 0, differing = 0;
  for (int y = 0; y < pictures[0].height(); ++y)
    for (int x = 0; x < pictures[0].width(); ++x) {
      const QRgb c = pictures[1].pixel(x, y), n = pictures[0].pixel(x, y);
      coastPixels += std::abs(qRed(c) - static_cast<int>(coast & 0xFF)) < 40 &&
                     std::abs(qGreen(c) - static_cast<int>((coast >> 8) & 0xFF)) < 40 &&
                     std::abs(qBlue(c) - static_cast<int>((coast >> 16) & 0xFF)) < 40;
      differing += std::abs(qGray(c) - qGray(n)) > 24;
    }
  EXPECT_GT(coastPixels, pictures[1].width() * 2) << "the coasts of western Europe";
  EXPECT_LT(differing, pictures[1].width()) << "the same map in either view";
}

// Edit mode in the Pacific view: a press on an object near the date line picks it, and the
// release puts it where the position under the mouse reads, in the labels' longitudes.
TEST_F(MapPacificFrames, EditModeMovesAnObjectAcrossTheDateLine) {
  TAllMap *w = Open(true);
  ASSERT_NE(w, nullptr);
  WriteAll(work_ + "POINT.PTM", "128,,empty,Here," + Dms(10, 'N', 'S') + "," + Dms(175, 'E', 'W') + "\r\n");
  ModalAnswer open("MapFileDialog", [this](QWidget *d) { wintest::AnswerFileDialog(d, work_ + "POINT.PTM"); });
  ASSERT_TRUE(DriveWindow(w).ChooseAction(w->Action("MnLoadText")));
  ASSERT_TRUE(wintest::WaitUntil([&] { return open.Done() && ListCount(MapObjects) == 13; }))
      << ListCount(MapObjects) << " " << open.Done() << (Boxes().empty() ? "" : Boxes().front()) << (maptest::Shown().empty() ? "" : maptest::Shown().front());
  const int32_t n = ListCount(MapObjects);
  ASSERT_TRUE(DriveWindow::Click(w->findChild<QToolButton *>(QStringLiteral("ImgEdit"))));
  ASSERT_TRUE(w->State().EditMode);
  const auto &f = w->State().LastFrame;
  const int side = w->MapArea()->width();
  auto at = [&](double lon, double lat) {
    return QPoint(static_cast<int>((ViewX(static_cast<int64_t>(std::lround(648000 + lon * 3600))) - f[0]) * side / f[2]),
                  static_cast<int>((static_cast<int64_t>(324000 - lat * 3600) - f[1]) * side / f[3]));
  };
  const QPoint from = at(175, 10), to = at(-172, 20);
  ASSERT_TRUE(DriveWindow::Move(w->MapArea(), from));
  ASSERT_TRUE(DriveWindow::Press(w->MapArea(), from));
  EXPECT_EQ(w->SelectedObject(), n);
  EXPECT_EQ(ToWin1252(w->StatusField(4)->text()), "Pos " + std::to_string(n) + " - " + w->PositionText(from.x(), from.y()));
  ASSERT_TRUE(DriveWindow::Move(w->MapArea(), to));
  const std::string read = w->PositionText(to.x(), to.y());
  ASSERT_TRUE(DriveWindow::Release(w->MapArea(), to));
  const MapObject moved = GetMapObject(n);
  std::string lat, lon;
  ArcSecToText(static_cast<int32_t>(moved.Y), true, true, false, -1, false, lat);
  ArcSecToText(static_cast<int32_t>(moved.X), false, true, false, -1, false, lon);
  EXPECT_EQ(lat + " * " + lon, read);
  EXPECT_NEAR(moved.X, static_cast<double>(Lon(-172)), 2 * 3600.0 * 360 / side);
  EXPECT_TRUE(MapCtx.FileModified[MapCtx.LoadedFileCount]);
}

// The frame is kept at the close as the labels read it: the Pacific view starts again on it;
// a start in the normal view, which cannot show it whole, shows the world.
TEST_F(MapPacificFrames, TheFrameKeptAtTheCloseComesBack) {
  TAllMap *w = Open(true);
  ASSERT_NE(w, nullptr);
  const Place &p = kPlaces[1];  // across 180
  ASSERT_TRUE(TypeFrame(w, p.frame).ok);
  const MapView shown = w->View();
  win_.reset();
  EXPECT_EQ(MapCtx.FrameX1, Lon(p.frame.west));
  EXPECT_EQ(MapCtx.FrameX2, Lon(p.frame.east));
  FreeObjectArray();
  ResetMapContext();
  w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(MapCtx.Center);
  EXPECT_EQ(w->View().X1, shown.X1);
  EXPECT_EQ(w->View().X2, shown.X2);
  EXPECT_EQ(w->View().Y1, shown.Y1);
  // The same configuration in the normal view.
  win_.reset();
  MapCtx.Center = false;
  MapCtx.FrameX1 = static_cast<int32_t>(Lon(p.frame.west));
  MapCtx.FrameX2 = static_cast<int32_t>(Lon(p.frame.east));
  ASSERT_EQ(ReadWriteMapConfig(1), 0);
  FreeObjectArray();
  ResetMapContext();
  w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(MapCtx.Center);
  EXPECT_EQ(w->View().X1, 0);
  EXPECT_EQ(w->View().X2, kWorldWidth);
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

// A background picture is registered for a frame typed in the labels' longitudes in either
// view and lies where they say; one across 180 keeps OK off with its note in both views.
TEST_F(MapPacificFrames, ABackgroundPictureTypedInEitherView) {
  const std::string picture = work_ + "PLACE.JPG";
  WriteAll(picture, "");
  for (const bool pacific : {false, true}) {
    SCOPED_TRACE(pacific ? "Pacific view" : "normal view");
    TAllMap *w = Open(pacific);
    ASSERT_NE(w, nullptr);
    for (const Place &p : kPlaces) {
      SCOPED_TRACE(p.name);
      const int before = MapCtx.BitmapCount;
      const Typed typed = TypeFrame(w, p.frame, "MnRegisterBitmap", [&](TMapFrame *d) {
        EXPECT_TRUE(DriveWindow(d).ClickAndReplace(d->NameEdit(), QStringLiteral("Place")));
        d->ChooseFile(picture);
      });
      EXPECT_EQ(typed.ok, !p.acrossDateLine);
      if (p.acrossDateLine) {
        EXPECT_EQ(ToWin1252(typed.note), MapMsgText(1897));
        EXPECT_EQ(MapCtx.BitmapCount, before);
        continue;
      }
      EXPECT_TRUE(typed.note.isEmpty());
      ASSERT_EQ(MapCtx.BitmapCount, before + 1);
      const BackgroundBitmap &b = MapCtx.Backgrounds[static_cast<size_t>(before + 1)];
      EXPECT_EQ(b.X1, Lon(p.frame.west));
      EXPECT_EQ(b.X2, Lon(p.frame.east));
      EXPECT_EQ(b.Y1, Lat(p.frame.north));
      EXPECT_EQ(b.Y2, Lat(p.frame.south));
    }
    win_.reset();
    FreeObjectArray();
    ResetMapContext();
  }
}

}  // namespace
