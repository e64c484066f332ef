// The second stage at the levels 2 and 3 (level 1 is the same code with more rows).
#include "DTBand_test.h"
#include "map/MapTopo.h"

using namespace dttest;

namespace {

// Cuts the cells from (included) to to (excluded) out of one row of a tile stored row after row.
// Positions count cells, not bytes, and rowLen must be the tile's full width or the wrong row is
// read.
std::vector<int16_t> Slice(const std::vector<int16_t> &v, size_t rowLen, size_t row, size_t from, size_t to) {
  return std::vector<int16_t>(v.begin() + static_cast<std::ptrdiff_t>(row * rowLen + from),
                              v.begin() + static_cast<std::ptrdiff_t>(row * rowLen + to));
}

// The first part is taken by value, so the appending works on a copy and the caller's slice stays
// as it was.
std::vector<int16_t> Join(std::vector<int16_t> a, const std::vector<int16_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The extension carries the level: Band(13, 3) is TTILE13.G01, and at level 2 the same tile ends
// in M05.
std::string Band(int n, int level) { return "TTILE" + std::to_string(n) + "." + DemLevelExt(level); }

TEST_F(DemTest, BandTilesAreTheWorldCutByLatitudeAndLongitude) {
  for (const int level : {2, 3}) {
    const World world(level);
    world.WriteTiles(dir_);
    Recorder rec;
    ASSERT_EQ(BuildBandLevel(dir_.string(), level, rec.Progress()), 0) << level;
    EXPECT_EQ(rec.labels[static_cast<size_t>(level - 1)], "Done.");
    EXPECT_EQ(rec.gauge[static_cast<size_t>(level - 1)], 4);
    EXPECT_EQ(rec.gaugeMax[static_cast<size_t>(level - 1)], 4);
    // Tiles are numbered along rows of six, each 60 degrees wide and 30 high, from 90N 180W. The
    // expected cells come straight from the world and not from the 33 sets, so a set joined at the
    // wrong place shows up.
    for (int n = 1; n <= 36; ++n) EXPECT_EQ(ReadLE(dir_ / Band(n, level)), world.Band(n)) << level << " " << n;
  }
  // Nothing but the sets and the band tiles: no temporary file is left.
  EXPECT_EQ(Entries().size(), 2u * (33 + 36));
}

TEST_F(DemTest, TheMapsTileReaderReadsTheBandTiles) {
  const World world(3);
  world.WriteTiles(dir_);
  ASSERT_EQ(BuildBandLevel(dir_.string(), 3, Recorder().Progress()), 0);
  const TopoLevelDef &l = TopoLevels[3];
  std::vector<int16_t> row(static_cast<size_t>(l.columns));
  for (int n = 1; n <= 36; ++n) {
    TopoTileReader reader;
    // The name comes from the map's own TopoTileName, so the test also fails if the map and the
    // band stage disagree on file names.
    ASSERT_EQ(reader.Open((dir_ / TopoTileName(n, 3)).string(), 3), 0) << n;
    const std::vector<int16_t> band = world.Band(n);
    for (int32_t r = 0; r < l.rows; ++r) {
      ASSERT_EQ(reader.ReadRow(r, row.data()), 0) << n << " " << r;
      ASSERT_EQ(row, Slice(band, static_cast<size_t>(l.columns), static_cast<size_t>(r), 0, static_cast<size_t>(l.columns)))
          << n << " " << r;
    }
  }
}

// At level 3 a cell is one degree, so rows and columns can be read as degrees: a set of the upper
// rows is 40 by 50 cells and a band tile 60 by 30. One band tile therefore takes one and a half
// sets across.
TEST_F(DemTest, BandTileRowsAtLevelThree) {
  const World world(3);
  world.WriteTiles(dir_);
  // The folder is given with a trailing slash here and without one elsewhere; both forms have to
  // work.
  ASSERT_EQ(BuildBandLevel(dir_.string() + "/", 3, Recorder().Progress()), 0);
  auto tile = [&](const char *name) { return ReadLE(dir_ / (std::string(name) + ".G01")); };
  const auto w180n90 = tile("W180N90"), w140n90 = tile("W140N90"), w100n90 = tile("W100N90");
  const auto w180n40 = tile("W180N40"), w140n40 = tile("W140N40");
  const auto t1 = ReadLE(dir_ / "TTILE1.G01"), t2 = ReadLE(dir_ / "TTILE2.G01"), t7 = ReadLE(dir_ / "TTILE7.G01");
  ASSERT_EQ(t1.size(), 60u * 30);
  ASSERT_EQ(t7.size(), 60u * 30);
  // The band is held by reference, so the tiles read above must outlive the table of cases.
  struct Case {
    const char *what;
    const std::vector<int16_t> &band;
    size_t bandRow;
    std::vector<int16_t> expected;
  } cases[] = {
      {"TTILE1 row 0: W180N90 whole, first half of W140N90", t1, 0,
       Join(Slice(w180n90, 40, 0, 0, 40), Slice(w140n90, 40, 0, 0, 20))},
      {"TTILE1 last row", t1, 29, Join(Slice(w180n90, 40, 29, 0, 40), Slice(w140n90, 40, 29, 0, 20))},
      {"TTILE2 row 0: second half of W140N90, W100N90 whole", t2, 0,
       Join(Slice(w140n90, 40, 0, 20, 40), Slice(w100n90, 40, 0, 0, 40))},
      {"TTILE7 row 0: row 30 of the row 90N", t7, 0, Join(Slice(w180n90, 40, 30, 0, 40), Slice(w140n90, 40, 30, 0, 20))},
      {"TTILE7 row 19: last row of the row 90N", t7, 19,
       Join(Slice(w180n90, 40, 49, 0, 40), Slice(w140n90, 40, 49, 0, 20))},
      {"TTILE7 row 20: first row of the row 40N", t7, 20,
       Join(Slice(w180n40, 40, 0, 0, 40), Slice(w140n40, 40, 0, 0, 20))},
  };
  for (const auto &c : cases) EXPECT_EQ(Slice(c.band, 60, c.bandRow, 0, 60), c.expected) << c.what;
  // The sets of the southern row are 60 degrees wide and 30 high, the same cut as band tiles 31 to
  // 36, so the files must match byte for byte.
  static const char *const south[6] = {"W180S60", "W120S60", "W060S60", "W000S60", "E060S60", "E120S60"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(ReadBytes(dir_ / Band(31 + i, 3)), ReadBytes(dir_ / (std::string(south[i]) + ".G01"))) << south[i];
}

TEST_F(DemTest, AMissingSetEndsItsLevelAndTheNextLevelStillRuns) {
  // The missing set is the middle one of the third group, E060 to E140, which feeds the band tiles
  // in columns 5 and 6.
  World(2).WriteTiles(dir_, {"E100N90"});
  World(3).WriteTiles(dir_);
  WriteBytes(dir_ / "TTILE5.M05", {1, 2, 3});  // an older band tile stays as it was
  Recorder rec;
  BuildBandTiles(dir_.string(), rec.Progress());
  EXPECT_EQ(rec.labels[0], "Error 11");  // no 30-second sets at all
  EXPECT_EQ(rec.labels[1], "Error 12");
  EXPECT_EQ(rec.gauge[1], 2);  // after two groups
  EXPECT_EQ(rec.labels[2], "Done.");
  for (int n = 1; n <= 30; ++n) {
    // Columns count from 0 here: tile 5 gives (5 - 1) % 6 = 4 and belongs to the third group, tile
    // 4 gives 3 and does not. Tile 5 still exists because of the older file written above.
    const bool groupThree = (n - 1) % 6 >= 4;
    EXPECT_EQ(fs::exists(dir_ / Band(n, 2)), !groupThree || n == 5) << n;
    EXPECT_TRUE(fs::exists(dir_ / Band(n, 3))) << n;
  }
  EXPECT_EQ(ReadBytes(dir_ / "TTILE5.M05"), (std::vector<uint8_t>{1, 2, 3}));
  // The southern row comes after the groups, so a level that ended in the third group has not
  // reached it.
  EXPECT_FALSE(fs::exists(dir_ / Band(31, 2)));
  // Each band tile written is whole, and nothing temporary is left.
  EXPECT_EQ(fs::file_size(dir_ / Band(4, 2)), 720u * 360 * 2);
  for (const auto &e : Entries()) EXPECT_NE(e[0], '.') << e;
}

// A full set here has 4000 bytes, 50 rows of 80. Cutting to 4000 - 80 thus loses just the last
// row, and cutting to 80 leaves just the first.
TEST_F(DemTest, ShortSetsAndMissingSouthTilesGiveTheirCodes) {
  struct Case {
    const char *what;
    const char *tile;
    size_t keepBytes;  // the set is cut to this size; 0 removes it
    int code;
  } cases[] = {
      {"first source of a western column short", "W180N90", 4000 - 80, 1},
      {"second source of a western column short", "W140N90", 100, 3},
      // An eastern column's first source is the western one's second: 3 comes first.
      {"middle tile of a group short", "W140N40", 3000, 3},
      {"second source of an eastern column short", "W100S10", 80, 8},
      {"first source missing", "W180N40", 0, 11},
      {"row 60S tile missing", "E120S60", 0, 19},
  };
  const World world(3);
  for (const auto &c : cases) {
    // Band tiles and the damaged set of the case before must go, or they could hide what this case
    // does.
    for (const auto &e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    world.WriteTiles(dir_);
    const fs::path set = dir_ / (std::string(c.tile) + ".G01");
    if (c.keepBytes == 0)
      fs::remove(set);
    else
      fs::resize_file(set, c.keepBytes);
    Recorder rec;
    EXPECT_EQ(BuildBandLevel(dir_.string(), 3, rec.Progress()), c.code) << c.what;
    EXPECT_EQ(rec.labels[2], "Error " + std::to_string(c.code)) << c.what;
    for (const auto &e : Entries()) EXPECT_NE(e[0], '.') << c.what << " " << e;
  }
}

TEST_F(DemTest, BandTileThatCannotBeCreatedGivesItsBandsCode) {
  const World world(3);
  // A folder under the target's name makes creating the file fail on any system, without touching
  // access rights.
  world.WriteTiles(dir_);
  // A folder where band tile 13 (band 3 of the first column) would go.
  fs::create_directory(dir_ / "TTILE13.G01");
  Recorder rec;
  EXPECT_EQ(BuildBandLevel(dir_.string(), 3, rec.Progress()), 15);
  // The bands are made from north to south: tile 7, one band above the failure, stays, and tile
  // 19, one below, is not begun.
  EXPECT_TRUE(fs::exists(dir_ / "TTILE7.G01"));
  EXPECT_FALSE(fs::exists(dir_ / "TTILE19.G01"));
}

TEST_F(DemTest, CancelledBandStageLeavesNoTemporaryFile) {
  World(3).WriteTiles(dir_);
  Recorder rec;
  rec.cancelAfter = 70;
  BuildBandTiles(dir_.string(), rec.Progress());
  // Neither "Done." nor an error: a cancelled level keeps its running label. The other levels have
  // no sets in this folder, so the cancel falls in level 3.
  EXPECT_EQ(rec.labels[2], "...");
  for (const auto &e : Entries()) EXPECT_NE(e[0], '.') << e;
}

}  // namespace
