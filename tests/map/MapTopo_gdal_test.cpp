// GDAL reads the elevation tiles (through EHdr headers written beside them) and says which
// height lies at a longitude and latitude; the drawn cell there has that height's colour.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "map/MapContext.h"
#include "map/MapTopo.h"
#include "map_pageutil.h"
#include "map_testutil.h"
#include "support/HSstr1_test_run.h"

namespace {
using namespace maptest;
namespace fs = std::filesystem;

constexpr vxgdi::Colour kSea = 16765136;
vxgdi::Colour Palette(int32_t h) { return 0x200000 + h - kLowestHeight; }

// Heights of a cell centre: hills, lowlands below sea level and sea without data.
int16_t Field(double lon, double lat) {
  const double h = std::round(2000 * std::sin(lon * M_PI / 12) * std::cos(lat * M_PI / 140)) - 300;
  return h < -450 ? kTopoNoData : static_cast<int16_t>(h);
}

class MapTopoGdal : public MapFolderTest {
 protected:
  void SetUp() override {
    MapFolderTest::SetUp();
    for (int32_t h = kLowestHeight; h <= kHighestHeight; ++h) MapCtx.HeightColour[h - kLowestHeight] = Palette(h);
    MapCtx.TopographyQuality = 1000;
  }
  // Tile n of a level, and GDAL's view of it: the same bytes under an EHdr header (one folder
  // a level, as the header is named after the tile without its extension).
  void Tile(int32_t n, int32_t level) {
    const TopoLevelDef &l = TopoLevels[level];
    const TopoTileBounds &b = TopoTiles[n];
    const double s = l.cellSize / 3600.0;
    ASSERT_EQ(WriteTopoTile(folder_ + TopoTileName(n, level), level,
                            [&](int32_t r, int16_t *out) {
                              for (int32_t k = 0; k < l.columns; ++k)
                                out[k] = Field(b.west + (k + 0.5) * s, b.north - (r + 0.5) * s);
                            }),
              0);
    const std::string gdal = dir_.Path(std::string("gdal") + l.ext);
    fs::create_directories(gdal);
    fs::create_symlink(folder_ + TopoTileName(n, level), gdal + "/" + TopoTileName(n, level));
    WriteAll(gdal + "/TTILE" + std::to_string(n) + ".HDR",
             "BYTEORDER I\nLAYOUT BIL\nNROWS " + std::to_string(l.rows) + "\nNCOLS " + std::to_string(l.columns) +
                 "\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\nULXMAP " + std::to_string(b.west + s / 2) +
                 "\nULYMAP " + std::to_string(b.north - s / 2) + "\nXDIM " + std::to_string(s) + "\nYDIM " +
                 std::to_string(s) + "\nNODATA -9999\n");
  }
  int32_t GdalHeight(int32_t level, double lon, double lat) {
    const int32_t n = TopoTileOfCell(static_cast<int32_t>(Lat(lat) / 36000), static_cast<int32_t>(Lon(lon) / 36000));
    const std::string file = dir_.Path(std::string("gdal") + TopoLevels[level].ext) + "/" + TopoTileName(n, level);
    std::string out;
    EXPECT_EQ(RunProgram({"/usr/bin/gdallocationinfo", "-valonly", "-geoloc", file, std::to_string(lon),
                          std::to_string(lat)},
                         out),
              0)
        << "gdallocationinfo (gdal-bin) is needed";
    return std::atoi(out.c_str());
  }
  // The frame drawn at the level it chose; every point's cell in GDAL's height colour.
  void Check(const MapFrame &frame, int32_t level, const std::vector<std::pair<double, double>> &points) {
    MapView v;
    v.PaperWidth = v.PaperHeight = 2000;
    v.Aspect = 1;
    ASSERT_EQ(SetMapFrame(v, frame, false, true, false), 0);
    vxgdi::Page page{2000, 2000, 0, 0, {}};
    vxgdi::Canvas canvas(page);
    ASSERT_EQ(DrawTopography(v, canvas, nullptr), 0);
    ASSERT_EQ(MapCtx.TopoLevel, level);
    const auto rects = FilledRects(page);
    const double s = TopoLevels[level].cellSize / 3600.0;
    int sea = 0, land = 0;
    for (auto [lon, lat] : points) {
      // The centre of the cell the point lies in.
      lon = (std::floor(lon / s) + 0.5) * s;
      lat = (std::floor(lat / s) + 0.5) * s;
      const int32_t h = GdalHeight(level, lon, lat);
      const bool isSea = h == kTopoNoData || h < -407 || h > kHighestHeight;
      (isSea ? sea : land)++;
      int64_t x = Lon(lon), y = Lat(lat);
      ASSERT_TRUE(PointToPaper(v, x, y)) << lon << " " << lat;
      EXPECT_EQ(ColourAt(rects, static_cast<int32_t>(x), static_cast<int32_t>(y)), isSea ? kSea : Palette(h))
          << "level " << level << " at " << lon << " " << lat << ", GDAL says " << h;
    }
    EXPECT_GT(sea, 0);
    EXPECT_GT(land, 2);
  }
};

TEST_F(MapTopoGdal, CellsHaveTheColourOfGdalsHeight) {
  // 5 minutes: 20..40 E, 55..40 N lies in tile 10; finest data off takes level 2.
  Tile(10, 2);
  MapCtx.ShowFinestTopoData = false;
  Check({Lon(20), Lat(55), Lon(40), Lat(40)}, 2,
        {{20.3, 54.9}, {21.37, 53.2}, {24.9, 50.05}, {27.61, 47.7}, {30.02, 44.4}, {33.3, 50.5}, {35.55, 42.2},
         {38.9, 41.3}, {39.95, 40.1}, {29.1, 52.8}, {22.2, 41.7}, {36.7, 54.4}});
  // 1 degree: the world, from all 36 tiles.
  for (int32_t n = 1; n <= kTopoTileCount; ++n) Tile(n, 3);
  MapCtx.ShowFinestTopoData = true;
  Check({0, kFrameTop, kWorldWidth, kFrameBottom}, 3,
        {{-179.5, 79.5}, {-120.2, 10.7}, {-75.3, -33.6}, {-10.5, 60.2}, {0.4, 0.4}, {12.8, 47.3}, {55.5, -20.5},
         {101.1, 30.9}, {140.6, -79.2}, {179.6, -45.5}, {179.9, 75.1}, {-30.5, -65.5}, {66.6, 45.4}, {-60.1, 20.2}});
}

}  // namespace
