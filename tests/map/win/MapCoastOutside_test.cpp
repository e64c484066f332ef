// The map data folder the build makes from GSHHG data, checked from outside: its coastline
// sets drawn for the world and for a 10-degree frame and replayed to an image, against the
// same lines (the GeoJSON the build writes beside the sets) rasterised by gdal_rasterize.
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
#include "platform/gdi/VxCanvas.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/HSstr1_test_run.h"

namespace {
namespace fs = std::filesystem;
using namespace maptest;

const std::string kGeoJson = std::string(VX_BIN_DIR) + "/../mapsets";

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
    auto deg = [](int64_t s) { return std::to_string(static_cast<double>(s) / 3600.0); };
    const std::string out = dir_.Path(set + ".bil");
    std::string log;
    EXPECT_EQ(RunProgram({"/usr/bin/gdal_rasterize", "-q", "-l", set, "-burn", "1", "-init", "0", "-ot", "Byte",
                          "-of", "EHdr", "-te", deg(v.X1 - kWorldWidth / 2), deg(kWorldWidth / 4 - v.Y2),
                          deg(v.X2 - kWorldWidth / 2), deg(kWorldWidth / 4 - v.Y1), "-ts", std::to_string(width),
                          std::to_string(height), kGeoJson + "/" + set + ".geojson", out},
                         log),
              0)
        << "gdal_rasterize (gdal-bin, scripts/setup.sh test)";
    std::ifstream in(out, std::ios::binary);
    Mask m{width, height, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
    EXPECT_EQ(m.on.size(), static_cast<size_t>(width) * height);
    m.on.resize(static_cast<size_t>(width) * height);
    return m;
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
