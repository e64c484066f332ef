// The converter against GDAL (Debian gdal-bin) and numpy (python3-numpy, seen by
// /usr/bin/python3): full-size synthetic tiles, and mosaics of the sets and band tiles.
#include <cmath>
#include <sstream>

#include "DTBand_test.h"
#include "map/MapContext.h"
#include "map/MapTopo.h"
#include "map/map_pageutil.h"
#include "map/map_testutil.h"

using namespace dttest;

namespace {

// GDAL's tools are run by their bare names, Python by its full path, so a different python3
// earlier in the search path, perhaps without numpy, is not picked up.
const char *const kPython = "/usr/bin/python3";
const std::string kSynth = std::string(VX_SOURCE_DIR) + "/tests/demtiler/gtopo_synth.py";

// An EHdr header for a little-endian set: cells of cellSeconds from the north-west corner.
void WriteHeader(const fs::path &set, int cols, int rows, double west, double north, int cellSeconds) {
  // ULXMAP and ULYMAP name the centre of the first cell, not its corner, hence the half cell: with
  // west -180 and 300 seconds the cell is 0.08333 degrees and ULXMAP is -179.95833. 17 digits keep
  // a double exact; the default six would write 1/120 as 0.00833333, and the error would grow
  // along a row of thousands of cells.
  std::ostringstream h;
  h.precision(17);
  const double cell = cellSeconds / 3600.0;
  h << "BYTEORDER I\nLAYOUT BIL\nNROWS " << rows << "\nNCOLS " << cols << "\nNBANDS 1\nNBITS 16\n"
    << "BANDROWBYTES " << cols * 2 << "\nTOTALROWBYTES " << cols * 2 << "\nNODATA -9999\n"
    << "ULXMAP " << west + cell / 2 << "\nULYMAP " << north - cell / 2 << "\nXDIM " << cell << "\nYDIM " << cell << "\n";
  // The extension is replaced, not appended, so W180N90.S30 and W180N90.M05 in one folder would
  // share W180N90.hdr. Callers keep such sets in separate folders or write the header again before
  // each read.
  fs::path p = set;
  p.replace_extension(".hdr");
  const std::string text = h.str();
  WriteBytes(p, std::vector<uint8_t>(text.begin(), text.end()));
}

// Both tools are required: where one is missing the tests fail in SetUp instead of being skipped.
class DemGdal : public DemTest {
 protected:
  void SetUp() override {
    DemTest::SetUp();
    std::string out;
    ASSERT_EQ(RunProgram({"gdalinfo", "--version"}, out), 0) << "gdal-bin is needed (scripts/setup.sh test)";
    ASSERT_EQ(RunProgram({kPython, "-c", "import numpy"}, out), 0) << "python3-numpy is needed: " << out;
  }
  // Runs a program; a failure is reported with its output.
  std::string Run(const std::vector<std::string> &args) {
    std::string out;
    const int rc = RunProgram(args, out);
    EXPECT_EQ(rc, 0) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << out;
    return out;
  }
  // Cuts the text from "Checksum=" to the end of its line. Where gdalinfo prints none, the answer
  // is "none", which a caller must rule out before it compares two sums, or two unreadable files
  // would count as equal.
  std::string Checksum(const fs::path &p) {
    const std::string out = Run({"gdalinfo", "-checksum", p.string()});
    const size_t at = out.find("Checksum=");
    return at == std::string::npos ? "none" : out.substr(at, out.find('\n', at) - at);
  }
  // GDAL's average over blocks of a Float32 copy of set, against ours where the block
  // is under the limit.
  void AverageAgrees(const fs::path &set, int outCols, int outRows, const fs::path &ours, const fs::path &mask,
                     const std::string &what) {
    // Averaging an Int16 file would give whole numbers again; the Float32 copy keeps the fraction,
    // so the comparison decides how it is dropped.
    Run({"gdal_translate", "-q", "-ot", "Float32", "-of", "ENVI", set.string(), Path("f32.raw")});
    Run({"gdal_translate", "-q", "-r", "average", "-outsize", std::to_string(outCols), std::to_string(outRows), "-of",
         "ENVI", Path("f32.raw"), Path("avg.raw")});
    // The script prints two numbers, the blocks that differ and the blocks compared. If it prints
    // nothing, wrong stays -1 and checked stays 0, so both expectations below fail.
    std::istringstream result(Run({kPython, kSynth, "avgcheck", Path("avg.raw"), ours.string(), mask.string()}));
    int wrong = -1, checked = 0;
    result >> wrong >> checked;
    EXPECT_EQ(wrong, 0) << what;
    // A mask that left out nearly every block would make the comparison pass without proof. For
    // 480 x 600 blocks more than 72,000 must have been compared.
    EXPECT_GT(checked, outCols * outRows / 4) << what;
    // The copy takes four bytes a cell, 115,200,000 bytes for a tile of 4800 x 6000.
    fs::remove(Path("f32.raw"));
  }
};

// Sizes are in 30-second cells, 120 to the degree, and west and north in whole degrees: 4800 x
// 6000 cells cover 40 x 50 degrees.
struct FullTile {
  const char *name;
  int cols, rows, west, north;
};

class DemGdalFullTile : public DemGdal, public ::testing::WithParamInterface<FullTile> {};

// The script makes the input together with the expected means and masks; the converter then writes
// its three sets from the same input. Each set is checked against a second source: the 30-second
// set against GDAL's own conversion, the means against the script's files and against GDAL's
// averages.
TEST_P(DemGdalFullTile, AgreesWithGdalAndNumpy) {
  const FullTile &t = GetParam();
  // One folder for each kind, because the sets of a tile differ only in extension and would
  // otherwise share one header file.
  for (const char *d : {"gtopo", "s30", "m05", "g01", "gdal"}) fs::create_directories(dir_ / d);
  const std::string n = t.name;
  const fs::path dem = dir_ / "gtopo" / (n + ".DEM");
  Run({kPython, kSynth, "make", dem.string(), std::to_string(t.cols), std::to_string(t.rows), "71", Path("exp.M05"),
       Path("exp.G01"), Path("mask.M05"), Path("mask.G01")});
  const fs::path s30 = dir_ / "s30" / (n + ".S30"), m05 = dir_ / "m05" / (n + ".M05"), g01 = dir_ / "g01" / (n + ".G01");
  DemJob job{dem.string(), {s30.string(), m05.string(), g01.string()}, {true, true, true}};
  Recorder rec;
  ASSERT_EQ(ConvertDemTile(job, rec.Progress()), 0) << n;

  // The 30-second set holds the same heights as the input, little-endian.
  WriteHeader(s30, t.cols, t.rows, t.west, t.north, 30);
  const std::string demSum = Checksum(dem);
  EXPECT_NE(demSum, "none");
  EXPECT_EQ(Checksum(s30), demSum) << n;
  // Equal checksums show equal heights only; the byte comparison with GDAL's EHdr file also
  // settles the byte order and the length.
  Run({"gdal_translate", "-q", "-of", "EHdr", dem.string(), Path("gdal/t.bil")});
  std::string out;
  EXPECT_EQ(RunProgram({"cmp", Path("gdal/t.bil"), s30.string()}, out), 0) << n << out;

  // The means are numpy's, with the no-data rule.
  EXPECT_EQ(RunProgram({"cmp", Path("exp.M05"), m05.string()}, out), 0) << n << out;
  EXPECT_EQ(RunProgram({"cmp", Path("exp.G01"), g01.string()}, out), 0) << n << out;
  // A 5-minute cell stands for 10 x 10 input cells and takes two bytes, hence cells / 50:
  // 28,800,000 / 50 = 576,000. A 1-degree cell stands for 120 x 120, hence cells / 7200, here
  // 4,000.
  EXPECT_EQ(fs::file_size(m05), static_cast<uintmax_t>(t.cols * t.rows / 50));
  EXPECT_EQ(fs::file_size(g01), static_cast<uintmax_t>(t.cols * t.rows / 7200));

  // GDAL's average of the valid cells, truncated, wherever the block is under the limit.
  AverageAgrees(dem, t.cols / 10, t.rows / 10, m05, Path("mask.M05"), n + " 5 minutes");
  // The 5-minute set is the source of the next average, so GDAL needs its header first. The
  // 1-degree means are compared with averages of 12 x 12 five-minute means, not of the input,
  // since truncating in two stages can give another result than one.
  WriteHeader(m05, t.cols / 10, t.rows / 10, t.west, t.north, 300);
  AverageAgrees(m05, t.cols / 120, t.rows / 120, g01, Path("mask.G01"), n + " 1 degree");
}

// A tile of the rows 90N..10S and one of the row 60S.
INSTANTIATE_TEST_SUITE_P(Tiles, DemGdalFullTile,
                         ::testing::Values(FullTile{"W180N90", 4800, 6000, -180, 90},
                                           FullTile{"W000S60", 7200, 3600, 0, -60}),
                         [](const ::testing::TestParamInfo<FullTile> &info) { return std::string(info.param.name); });

// Windows in degrees: west, north, east, south.
struct Window {
  double west, north, east, south;
};

class DemGdalMosaic : public DemGdal, public ::testing::WithParamInterface<int> {};

// The same heights reach GDAL by two ways, as the per-tile sets and as the 36 band tiles built
// from them. Each way becomes one virtual mosaic, and every window cut from both must hold the
// same bytes.
TEST_P(DemGdalMosaic, SetsAndBandTilesAgreeWindowByWindow) {
  const int level = GetParam();
  const int cell = level == 2 ? 300 : 3600;
  const World world(level);
  const fs::path folder = dir_ / ("level" + std::to_string(level));
  fs::create_directories(folder);
  world.WriteTiles(folder);
  Recorder rec;
  ASSERT_EQ(BuildBandLevel(folder.string(), level, rec.Progress()), 0);
  // Both command lines begin with the output file; the loops below append the inputs, and the
  // commands run only when all headers are written.
  std::vector<std::string> sets{"gdalbuildvrt", "-q", Path("sets.vrt")}, bands{"gdalbuildvrt", "-q", Path("bands.vrt")};
  for (const GtopoTile &t : GtopoTiles) {
    const fs::path set = folder / (std::string(t.name) + "." + DemLevelExt(level));
    WriteHeader(set, (t.east - t.west) * world.perDegree, (t.north - t.south) * world.perDegree, t.west, t.north, cell);
    sets.push_back(set.string());
  }
  // The whole world first, then three regions that each cross edges of the band tiles, such as
  // 120W with 60N and 30N in the second window.
  std::vector<Window> windows{{-180, 90, 180, -90}, {-150, 70, -90, 20}, {-10, -50, 10, -75}, {95, 45, 145, -15}};
  for (int n = 1; n <= 36; ++n) {
    // Band tiles are numbered by row from the north-west, six to a row, each 60 x 30 degrees: n =
    // 8 gives k = 1 and j = 1, so its corner is 120W 60N. The numbers with n % 7 == 1 (1, 8, 15,
    // 22, 29, 36) run down the diagonal, one in each row and column.
    const int k = (n - 1) / 6, j = (n - 1) % 6;
    const fs::path band = folder / ("TTILE" + std::to_string(n) + "." + DemLevelExt(level));
    WriteHeader(band, 60 * world.perDegree, 30 * world.perDegree, -180 + 60 * j, 90 - 30 * k, cell);
    bands.push_back(band.string());
    // At level 3 one band tile of each band row; the whole world covers the others.
    if (level == 3 && n % 7 == 1) windows.push_back({-180.0 + 60 * j, 90.0 - 30 * k, -120.0 + 60 * j, 60.0 - 30 * k});
  }
  Run(sets);
  Run(bands);
  for (const auto &w : windows) {
    std::vector<std::vector<uint8_t>> cut;
    for (const char *vrt : {"sets.vrt", "bands.vrt"}) {
      Run({"gdal_translate", "-q", "-projwin", std::to_string(w.west), std::to_string(w.north), std::to_string(w.east),
           std::to_string(w.south), "-of", "ENVI", Path(vrt), Path("cut.raw")});
      // Both cuts use the same file name, so the first must be read before the second overwrites
      // it.
      cut.push_back(ReadBytes(Path("cut.raw")));
    }
    // The size is checked apart from the contents, since two cuts that were both empty would be
    // equal. At one cell per degree the world is 360 x 180 = 64,800 cells, 129,600 bytes.
    const size_t cells = static_cast<size_t>((w.east - w.west) * (w.north - w.south)) * world.perDegree *
                         world.perDegree;
    EXPECT_EQ(cut[0].size(), cells * 2) << level << " " << w.west << " " << w.north;
    EXPECT_TRUE(cut[0] == cut[1]) << level << " " << w.west << " " << w.north;
  }
}

// Levels 2 and 3; level 1 (1.5 GB of sets) is checked by hand the same way.
INSTANTIATE_TEST_SUITE_P(Levels, DemGdalMosaic, ::testing::Values(2, 3));

// End to end: band tiles made here, drawn by the map, against the height GDAL reads from
// the per-tile sets at the same place.
class DemGdalMap : public DemGdal {
 protected:
  void SetUp() override {
    DemGdal::SetUp();
    ResetMapContext();
    MapCtx.SourcePath = dir_.string() + "/";
    // Each height gets a colour of its own, so a cell drawn from a neighbouring height shows up as
    // a wrong colour.
    for (int32_t h = kLowestHeight; h <= kHighestHeight; ++h) MapCtx.HeightColour[h - kLowestHeight] = Palette(h);
    MapCtx.AdaptToCdr = false;
  }
  void TearDown() override {
    ClearErrorStack();
    ResetMapContext();
    DemGdal::TearDown();
  }
  static vxgdi::Colour Palette(int32_t h) { return 0x100000 + h - kLowestHeight; }
  vxgdi::Colour Expected(int32_t h) const {
    return h == kDemNoData || h > kHighestHeight || h < -407 ? MapCtx.SeaWaterColour : Palette(h);
  }
  // The height in the per-tile set that holds the place, as GDAL reads it.
  int32_t GdalHeight(int level, double lon, double lat) {
    for (const GtopoTile &t : GtopoTiles) {
      // West and south edges belong to the tile, east and north edges to its neighbour, so a place
      // on a seam is looked up in one tile only.
      if (lon < t.west || lon >= t.east || lat < t.south || lat >= t.north) continue;
      const int per = 3600 / TopoLevels[level].cellSize;
      const fs::path set = dir_ / (std::string(t.name) + "." + DemLevelExt(level));
      // Levels 2 and 3 lie in the same folder and share the header name, so the header is written
      // for this level just before each read.
      WriteHeader(set, (t.east - t.west) * per, (t.north - t.south) * per, t.west, t.north, TopoLevels[level].cellSize);
      std::istringstream v(Run({"gdallocationinfo", "-valonly", "-geoloc", set.string(), std::to_string(lon),
                                std::to_string(lat)}));
      int32_t h = 0;
      v >> h;
      return h;
    }
    ADD_FAILURE() << "no tile at " << lon << " " << lat;
    return 0;
  }
};

TEST_F(DemGdalMap, TheMapColoursBandTilesWithTheHeightGdalReads) {
  for (const int level : {2, 3}) {
    World(level).WriteTiles(dir_);
    ASSERT_EQ(BuildBandLevel(dir_.string(), level, Recorder().Progress()), 0) << level;
  }
  struct Place {
    double lon, lat;
  };
  struct Case {
    const char *what;
    // The quality is the input and the level the expected choice: 10 must lead to level 3 and 100
    // to level 2.
    int level, quality;
    MapFrame frame;
    std::vector<Place> places;
  } cases[] = {
      {"corner of four band tiles, 1 degree", 3, 10, {maptest::Lon(-124), maptest::Lat(64), maptest::Lon(-116), maptest::Lat(56)},
       {{-120.5, 60.5}, {-119.5, 59.5}, {-123.5, 63.5}, {-116.5, 56.5}, {-121.5, 57.5}}},
      {"rows 90N and 40N meet inside a band tile", 3, 10, {maptest::Lon(-102), maptest::Lat(44), maptest::Lon(-94), maptest::Lat(36)},
       {{-100.5, 40.5}, {-99.5, 39.5}, {-95.5, 43.5}, {-101.5, 36.5}}},
      {"row 60S copied", 3, 10, {maptest::Lon(116), maptest::Lat(-56), maptest::Lon(124), maptest::Lat(-64)},
       {{119.5, -60.5}, {120.5, -59.5}, {123.5, -63.5}}},
      {"5 minutes across a tile seam", 2, 100, {maptest::Lon(18), maptest::Lat(-8), maptest::Lon(23), maptest::Lat(-12)},
       {{19.96, -9.96}, {20.04, -10.04}, {22.5, -8.5}, {18.3, -11.7}}},
  };
  for (const Case &c : cases) {
    MapCtx.TopographyQuality = c.quality;
    MapView v;
    v.PaperWidth = v.PaperHeight = 2000;
    v.Aspect = 1;
    ASSERT_EQ(SetMapFrame(v, c.frame, false, true, false), 0) << c.what;
    vxgdi::Page page{2000, 2000, 0, 0, {}};
    vxgdi::Canvas canvas(page);
    bool drawn = false;
    ASSERT_EQ(DrawTopography(v, canvas, nullptr, &drawn), 0) << c.what;
    ASSERT_TRUE(drawn) << c.what;
    EXPECT_EQ(MapCtx.TopoLevel, c.level) << c.what;
    const auto rects = maptest::FilledRects(page);
    for (const Place &p : c.places) {
      // The centre of the cell that holds the place.
      const double per = 3600.0 / TopoLevels[c.level].cellSize;
      // floor, not a cast, keeps negative places in their cell: latitude -9.96 at 12 cells per
      // degree is -119.52, which floors to -120 and gives the centre -9.95833; a cast would give
      // -119, the next cell. Away from the cell's edges, rounding to paper units cannot easily
      // pick a neighbour's colour.
      const double lon = (std::floor(p.lon * per) + 0.5) / per, lat = (std::floor(p.lat * per) + 0.5) / per;
      int64_t x = maptest::Lon(lon), y = maptest::Lat(lat);
      // The call turns x and y from map coordinates into paper coordinates in place; the colour
      // lookup below relies on that.
      ASSERT_TRUE(PointToPaper(v, x, y)) << c.what;
      const int32_t h = GdalHeight(c.level, lon, lat);
      EXPECT_EQ(maptest::ColourAt(rects, static_cast<int32_t>(x), static_cast<int32_t>(y)), Expected(h))
          << c.what << " at " << lon << " " << lat << " height " << h;
    }
  }
}

}  // namespace
