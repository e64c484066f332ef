// The map data folder the build makes from GSHHG data, checked from outside: its coastline
// sets drawn for the world and for a 10-degree frame and replayed to an image, and the map
// window's own picture as a person opens it and drags a frame, against the same lines (the
// GeoJSON the build writes beside the sets) rasterised by gdal_rasterize.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapLayers.h"
#include "map/MapVectors.h"
#include "map/map_testutil.h"
#include "map/win/map_mask.h"
#include "map/win/map_shipped.h"
#include "map/win/map_window_fixture.h"
#include "platform/gdi/VxCanvas.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/HSstr1_test_run.h"
#include "support/win/win_drive.h"

namespace {
namespace fs = std::filesystem;
using namespace maptest;

const std::string kGeoJson = std::string(VX_BIN_DIR) + "/../mapsets";

// The set's lines rasterised by gdal_rasterize over the frame x1, y1 - x2, y2 (map
// coordinates) at width x height pixels; out is the raster file it writes. type: only the
// lines of that object type (1 coastlines), 0 all.
Mask RasterisedLines(const std::string &set, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int width,
                     int height, const std::string &out, int type = 0) {
  auto deg = [](int64_t s) { return std::to_string(static_cast<double>(s) / 3600.0); };
  std::vector<std::string> args{"/usr/bin/gdal_rasterize", "-q", "-l", set, "-burn", "1", "-init", "0", "-ot", "Byte",
                                "-of", "EHdr", "-te", deg(x1 - kWorldWidth / 2), deg(kWorldWidth / 4 - y2),
                                deg(x2 - kWorldWidth / 2), deg(kWorldWidth / 4 - y1), "-ts", std::to_string(width),
                                std::to_string(height)};
  if (type) args.insert(args.end(), {"-where", "type=" + std::to_string(type)});
  args.insert(args.end(), {kGeoJson + "/" + set + ".geojson", out});
  std::string log;
  EXPECT_EQ(RunProgram(args, log), 0)
      << "gdal_rasterize (gdal-bin, scripts/setup.sh test)";
  std::ifstream in(out, std::ios::binary);
  Mask m{width, height, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
  EXPECT_EQ(m.on.size(), static_cast<size_t>(width) * height);
  m.on.resize(static_cast<size_t>(width) * height);
  return m;
}

// The shipped folder's copy, opened in the normal view.
class CoastOutside : public ShippedMapTest {
 protected:
  void SetUp() override {
    ShippedMapTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(kGeoJson + "/D1.geojson")) << "the build writes the lines beside the sets";
  }
  MapView Open(const MapFrame &f, int width, int height) { return OpenShipped(false, f, width, height); }
  Mask Drawn(const MapView &v, int width, int height) {
    vxgdi::Page page;
    page.width = static_cast<int32_t>(v.DrawWidth);
    page.height = static_cast<int32_t>(v.DrawHeight);
    vxgdi::Canvas canvas(page);
    EXPECT_EQ(DrawCoastlines(v, canvas, 0), 0);
    const QImage img = RenderPage(page, width, height);
    Mask m{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) m.on[y * width + x] = img.pixel(x, y) != qRgb(255, 255, 255);
    return m;
  }
  Mask Reference(const MapView &v, const std::string &set, int width, int height) {
    return RasterisedLines(set, v.X1, v.Y1, v.X2, v.Y2, width, height, dir_.Path(set + ".bil"));
  }
};

struct OutsideCase {
  const char *name;
  MapFrame frame;
  int width, height;
  const char *set;  // the set the frame picks, and its GeoJSON
  size_t leastPixels;
};

TEST_F(CoastOutside, DrawnSetsMatchTheLinesRasterisedByGdal) {
  const OutsideCase cases[] = {
      {"world", {0, kFrameTop, kWorldWidth, kFrameBottom}, 1800, 800, "D0", 20000},
      {"Alps and Adriatic, 10 degrees", {Lon(6), Lat(48), Lon(16), Lat(38)}, 1000, 1000, "D1", 5000},
  };
  for (const OutsideCase &c : cases) {
    SCOPED_TRACE(c.name);
    MapView v = Open(c.frame, c.width, c.height);
    EXPECT_EQ(v.CoastLevel, c.set[1] - '0');
    const Mask drawn = Drawn(v, c.width, c.height);
    const Mask ref = Reference(v, c.set, c.width, c.height);
    EXPECT_GT(drawn.Count(), c.leastPixels);
    EXPECT_GT(ref.Count(), c.leastPixels);
    EXPECT_GE(Near(drawn, ref), 0.95);
    EXPECT_GE(Near(ref, drawn), 0.95);
    // The measure can fail: the same lines 6 pixels to the east are mostly too far.
    EXPECT_LT(Near(drawn, ref, 6), 0.8);
    CloseMapData(v, nullptr);
  }
}

// As a person sees them: the map window as it opens (the world, its splash box taken away by a
// key) and after a band dragged on its map area round the Alps and the Adriatic. The pixels in
// the coast colour of the window's picture against the coastlines of the set it drew,
// rasterised over the frame it shows (rivers, borders, labels and the scale box are drawn
// over some of them).
class CoastInTheWindow : public MapWindowFixture {
 protected:
  void OpenedAndDragged(int screenWidth, int screenHeight) {
    TAllMap *w = Start(screenWidth, screenHeight);
    ASSERT_NE(w, nullptr);
    CoastAsDrawn(w, "world as it opens", 5000);
    const auto &f = w->State().LastFrame;
    QWidget *area = w->MapArea();
    auto at = [&](double lon, double lat) {
      return QPoint(static_cast<int>((Lon(lon) - f[0]) * area->width() / f[2]),
                    static_cast<int>((Lat(lat) - f[1]) * area->height() / f[3]));
    };
    const int64_t worldWidth = w->View().DX;
    const QPoint from = at(6, 48), to = at(16, 38);
    ASSERT_TRUE(wintest::DriveWindow::Press(area, from));
    ASSERT_TRUE(wintest::DriveWindow::Move(area, (from + to) / 2));
    ASSERT_TRUE(wintest::DriveWindow::Move(area, to));
    ASSERT_TRUE(wintest::DriveWindow::Release(area, to));
    ASSERT_LT(w->View().DX, worldWidth / 4);
    CoastAsDrawn(w, "a band round the Alps and the Adriatic", 1000);
  }
  void CoastAsDrawn(TAllMap *w, const std::string &name, size_t leastPixels) {
    SCOPED_TRACE(name);
    const vxgdi::Colour coast = MapCtx.ObjectTypes[1].Color;
    const QRgb coastRgb = qRgb(coast & 0xFF, (coast >> 8) & 0xFF, (coast >> 16) & 0xFF);
    const QImage img = w->MapImage();
    ASSERT_FALSE(img.isNull());
    const int width = img.width(), height = img.height();
    Mask drawn{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) drawn.on[y * width + x] = img.pixel(x, y) == coastRgb;
    const auto &f = w->State().LastFrame;
    const std::string set = "D" + std::to_string(w->View().CoastLevel);
    const Mask ref = RasterisedLines(set, f[0], f[1], f[0] + f[2], f[1] + f[3], width, height,
                                     dir_.Path(set + "_" + std::to_string(width) + ".bil"), 1);
    EXPECT_GT(drawn.Count(), leastPixels);
    EXPECT_GT(ref.Count(), leastPixels);
    EXPECT_GE(Near(drawn, ref), 0.9) << set;
    EXPECT_GE(Near(ref, drawn), 0.9) << set;
    EXPECT_LT(Near(drawn, ref, 6), 0.8) << set;  // the measure tells lines moved 6 pixels apart
  }
};

TEST_F(CoastInTheWindow, OpenedAndDraggedFramesShowTheLinesGdalRasterises) {
  for (const QSize screen : {QSize(1600, 1200), QSize(1024, 768)}) {
    SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
    // Each row starts as a first start does: no window, no frame kept by the row before.
    win_.reset();
    FreeObjectArray();
    ResetMapContext();
    fs::remove(dir_.Path("user") + "/MrvMap.cfg");
    OpenedAndDragged(screen.width(), screen.height());
  }
}

TEST_F(CoastOutside, FolderOpensWithDetailSetsAndPlaces) {
  MapView v = Open({0, kFrameTop, kWorldWidth, kFrameBottom}, 1800, 800);
  EXPECT_TRUE(MapCtx.DetailSetsAvailable);
  for (int n = 0; n < kVectorSetCount; ++n) EXPECT_GT(ListCount(VectorIndexLists[n]), 0) << n;
  // The shipped types draw at world scale: coastlines, lake shores, rivers and borders.
  const double w = VisibilityScale(v, 0);
  for (int t = 1; t <= 4; ++t) {
    const ObjectTypeDef &d = MapCtx.ObjectTypes[t];
    EXPECT_TRUE(d.Show && d.ShowTo <= w && w < d.ShowFrom) << t;
  }
  // Vienna: type 221 in the 5-degree cell of 16.37 E, 48.21 N.
  std::vector<NamedPlace> places;
  const int32_t col = static_cast<int32_t>(Lon(16.37) / 3600 / 5), row = static_cast<int32_t>(Lat(48.21) / 3600 / 5);
  ASSERT_EQ(ReadPlaceRecord((36 * col + row) * 128 + (221 - 128), places, folder_ + "/D4.SEG"), 0);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0].name, "Vienna");
  // The detail layer labels the capitals of the world frame.
  vxgdi::Page page;
  vxgdi::Canvas canvas(page);
  ASSERT_EQ(DrawDetailLayer(v, canvas, 0, 0), 0);
  std::vector<std::string> labels;
  for (const vxgdi::Record &r : page.records)
    if (auto *t = std::get_if<vxgdi::RecText>(&r)) labels.push_back(t->text);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Vienna"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Canberra"), labels.end());
  CloseMapData(v, nullptr);
}

}  // namespace
