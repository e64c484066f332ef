// The first stage on small tiles: block means, the three steps, their failures and the
// walk over all tiles.
#include <random>

#include "DT_testutil.h"

using namespace dttest;

namespace {

// Reference means written plainly, block by block.
std::vector<int16_t> Means(const std::vector<int16_t> &in, int cols, int rows, int n, int limit) {
  // The result has one cell for each block of n by n, row after row, so cols and rows must be
  // multiples of n. A block may miss up to limit cells and still get a mean.
  std::vector<int16_t> out;
  for (int r = 0; r < rows; r += n)
    for (int c = 0; c < cols; c += n) {
      int missing = 0;
      double sum = 0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          // Block row i and column j are offsets from the block's upper left cell, and a step down
          // is a whole input row of cols cells.
          const int16_t v = in[static_cast<size_t>(r + i) * cols + c + j];
          if (v == kDemNoData)
            ++missing;
          else
            sum += v;
        }
      // Exactly limit missing cells still give a mean, one more gives no data. As limit is below n
      // * n, the divisor cannot reach zero. Cutting toward zero matters for land below sea level:
      // -150 over 100 cells is -1.5 and becomes -1, not -2.
      out.push_back(missing > limit ? kDemNoData : static_cast<int16_t>(std::trunc(sum / (n * n - missing))));
    }
  return out;
}

// Heights with ocean patches, negative land and the extremes of the type.
std::vector<int16_t> Heights(int cols, int rows, unsigned seed) {
  // The numbers of mt19937 are fixed by the C++ standard, and the plain % keeps them so, where a
  // library distribution could differ between platforms.
  std::mt19937 rng(seed);
  std::vector<int16_t> v(static_cast<size_t>(cols) * rows);
  for (size_t i = 0; i < v.size(); ++i) {
    const unsigned k = rng() % 100;
    // About 30 cells in 100 are missing, the others run from -500 to 8499. That keeps most blocks
    // below the limit of one half, so real means are compared.
    v[i] = k < 30 ? kDemNoData : static_cast<int16_t>(static_cast<int>(rng() % 9000) - 500);
  }
  // The extremes replace whatever was drawn for the first three cells, so they are present with
  // each seed.
  v[0] = -32768;
  v[1] = 32767;
  v[2] = -1;
  return v;
}

// One block, described by its counts: the first missing cells are no data, and the list in valid
// is repeated over the rest.
struct BlockCase {
  const char *what;
  int n, limit, missing;
  std::vector<int16_t> valid;  // repeated to fill the cells that are not missing
  int16_t expected;
};

// Cases come in pairs around the limit, 50 and 51 of 100, 72 and 73 of 144. In the first, 50 cells
// repeat 3, 3, 3, 3, 4 and sum to 160, so the mean 3.2 becomes 3. The extremes need a sum wider
// than 16 bits: 144 times 32767 is 4718448.
TEST(DemBlockMean, Table) {
  const BlockCase cases[] = {
      {"50 of 100 missing: mean of the rest", 10, 50, 50, {3, 3, 3, 3, 4}, 3},
      {"51 of 100 missing: no data", 10, 50, 51, {5}, kDemNoData},
      {"72 of 144 missing: mean of the rest", 12, 72, 72, {10, 11, 10, 10}, 10},
      {"73 of 144 missing: no data", 12, 72, 73, {7}, kDemNoData},
      {"valid 1, 2, 2 only: no data", 10, 50, 97, {1, 2, 2}, kDemNoData},
      {"full block summing to -150 truncates to -1", 10, 50, 0, {-3, 0}, -1},
      {"full block summing to 199 truncates to 1", 10, 50, 0, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                                            2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                                            2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                                            2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                                            2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1},
       1},
      {"negative heights with ocean", 10, 50, 10, {-5}, -5},
      {"all missing", 12, 72, 144, {1}, kDemNoData},
      {"extremes do not overflow", 12, 72, 0, {32767}, 32767},
      {"negative extremes", 10, 50, 0, {-32768}, -32768},
  };
  for (const auto &c : cases) {
    // The block sits inside wider rows, so the stride counts.
    const int stride = 3 * c.n + 1;
    std::vector<int16_t> rows(static_cast<size_t>(stride) * c.n, 1234);
    int k = 0, placed = 0;
    for (int r = 0; r < c.n; ++r)
      for (int col = 0; col < c.n; ++col, ++k) {
        int16_t &cell = rows[static_cast<size_t>(r) * stride + c.n + col];
        // placed counts valid cells alone, so the pattern starts with its first value after the
        // missing cells, however many there are.
        cell = k < c.missing ? kDemNoData : c.valid[static_cast<size_t>(placed++) % c.valid.size()];
      }
    EXPECT_EQ(DemBlockMean(rows.data() + c.n, static_cast<size_t>(stride), c.n, c.limit), c.expected) << c.what;
  }
}

class DemConvert : public DemTest {
 protected:
  // Names the tile and its three outputs from one base and leaves the steps at their default,
  // which runs all three. Tests that skip a step change the job afterwards.
  DemJob Job(const std::string &base) {
    DemJob j;
    j.input = base + ".DEM";
    j.outputs = {base + ".S30", base + ".M05", base + ".G01"};
    return j;
  }
  const DemGeometry geo_ = SmallGeometry();
};

TEST_F(DemConvert, BothTileKindsThroughTheThreeSteps) {
  // The wide tiles and those of the southern row differ in width and height, so both shapes go
  // through each step.
  for (const bool wide : {true, false}) {
    const int cols = wide ? geo_.wideCols : geo_.southCols, rows = wide ? geo_.wideRows : geo_.southRows;
    const std::string base = wide ? "W180N90" : "W000S60";
    const auto heights = Heights(cols, rows, wide ? 1 : 2);
    // The input is written big-endian (true); the outputs are compared as little-endian (false).
    WriteBytes(base + ".DEM", Encode(heights, true));
    Recorder rec;
    ASSERT_EQ(ConvertDemTile(Job(base), rec.Progress(), geo_), 0) << base;
    // The 30-second set is the input, little-endian, every negative value unchanged.
    EXPECT_EQ(ReadBytes(base + ".S30"), Encode(heights, false)) << base;
    // The third set is a mean of means, so its expected cells are worked out from m05 and not from
    // the heights. Ten cells and then twelve make one G01 cell cover 120 by 120 input cells, which
    // is why the third gauge ends at rows / 120.
    const auto m05 = Means(heights, cols, rows, 10, 50);
    EXPECT_EQ(ReadLE(base + ".M05"), m05) << base;
    EXPECT_EQ(ReadLE(base + ".G01"), Means(m05, cols / 10, rows / 10, 12, 72)) << base;
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(rec.labels[static_cast<size_t>(s)], "Done.") << base << s;
      // The box of a finished step is off; that of a skipped or failed step stays on, as the tests
      // below check.
      EXPECT_FALSE(rec.boxes[static_cast<size_t>(s)]) << base << s;
      EXPECT_EQ(rec.gauge[static_cast<size_t>(s)], rec.gaugeMax[static_cast<size_t>(s)]) << base << s;
    }
    EXPECT_EQ(rec.gaugeMax[0], cols * rows * 2 / geo_.chunkBytes);
    EXPECT_EQ(rec.gaugeMax[1], rows / 10);
    EXPECT_EQ(rec.gaugeMax[2], rows / 120);
    EXPECT_EQ(rec.inputCleared, 0);
  }
  // The full list of the folder is compared, so a temporary file left behind would fail the test
  // as well.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"W000S60.DEM", "W000S60.G01", "W000S60.M05", "W000S60.S30",
                                                 "W180N90.DEM", "W180N90.G01", "W180N90.M05", "W180N90.S30"}));
}

TEST_F(DemConvert, UncheckedFirstStepConvertsAnExistingS30Alone) {
  const auto heights = Heights(geo_.wideCols, geo_.wideRows, 3);
  WriteBytes("T.S30", Encode(heights, false));
  DemJob job = Job("T");
  // With the first step off the S30 file is the input, and the missing T.DEM must not count as an
  // error.
  job.steps = {false, true, true};
  Recorder rec;
  ASSERT_EQ(ConvertDemTile(job, rec.Progress(), geo_), 0);
  EXPECT_FALSE(fs::exists("T.DEM"));
  EXPECT_EQ(rec.labels[0], "");
  EXPECT_TRUE(rec.boxes[0]);
  EXPECT_EQ(rec.labels[1], "Done.");
  EXPECT_EQ(ReadLE("T.M05"), Means(heights, geo_.wideCols, geo_.wideRows, 10, 50));
}

TEST_F(DemConvert, AnExistingOutputIsReplacedWhole) {
  const auto heights = Heights(geo_.southCols, geo_.southRows, 4);
  WriteBytes("T.DEM", Encode(heights, true));
  // The old file is filled with 7s and differs in size from a real set; comparing the whole file
  // shows that none of it survives.
  WriteBytes("T.S30", std::vector<uint8_t>(300000, 7));
  Recorder rec;
  ASSERT_EQ(ConvertDemTile(Job("T"), rec.Progress(), geo_), 0);
  EXPECT_EQ(ReadBytes("T.S30"), Encode(heights, false));
}

// The byte counts set up the files before the run: -1 leaves a file out, while 0 makes an empty
// one, which must give another code than a missing one.
struct FailCase {
  const char *what;
  std::array<bool, 3> steps;
  int64_t demBytes, s30Bytes, m05Bytes;  // -1: no such file
  std::array<const char *, 3> outputs;
  int code;
};

// An output under "none/" cannot be created because that folder does not exist. The size cases
// miss the right size by as little as one byte, so a check that merely looks for enough data, or
// for roughly the right size, would fail here.
TEST_F(DemConvert, FailuresEndTheConversionAndLeaveNoHalfFile) {
  const int64_t dem = geo_.S30Bytes(true), m05 = geo_.M05Bytes(true);
  const FailCase cases[] = {
      {"input missing", {true, true, true}, -1, -1, -1, {"T.S30", "T.M05", "T.G01"}, 1},
      {"input one byte short", {true, true, true}, dem - 1, -1, -1, {"T.S30", "T.M05", "T.G01"}, 3},
      {"input one chunk too long", {true, true, true}, dem + 360, -1, -1, {"T.S30", "T.M05", "T.G01"}, 3},
      {"empty input", {true, true, true}, 0, -1, -1, {"T.S30", "T.M05", "T.G01"}, 3},
      {"S30 cannot be created", {true, true, true}, dem, -1, -1, {"none/T.S30", "T.M05", "T.G01"}, 2},
      {"S30 missing", {false, true, true}, -1, -1, -1, {"T.S30", "T.M05", "T.G01"}, 5},
      {"S30 of another size", {false, true, true}, -1, dem - 2, -1, {"T.S30", "T.M05", "T.G01"}, 8},
      {"M05 cannot be created", {true, true, true}, dem, -1, -1, {"T.S30", "none/T.M05", "T.G01"}, 6},
      {"M05 missing", {false, false, true}, -1, -1, -1, {"T.S30", "T.M05", "T.G01"}, 10},
      {"M05 of another size", {false, false, true}, -1, -1, m05 + 2, {"T.S30", "T.M05", "T.G01"}, 12},
      {"G01 cannot be created", {true, true, true}, dem, -1, -1, {"T.S30", "T.M05", "none/T.G01"}, 11},
  };
  for (const auto &c : cases) {
    // Sets left by the case before would be taken as input by a case that skips steps, so each
    // case starts in an empty folder.
    for (const auto &e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    if (c.demBytes >= 0) WriteBytes("T.DEM", std::vector<uint8_t>(static_cast<size_t>(c.demBytes), 1));
    if (c.s30Bytes >= 0) WriteBytes("T.S30", std::vector<uint8_t>(static_cast<size_t>(c.s30Bytes), 1));
    if (c.m05Bytes >= 0) WriteBytes("T.M05", std::vector<uint8_t>(static_cast<size_t>(c.m05Bytes), 1));
    const auto before = Entries();
    DemJob job{"T.DEM", {c.outputs[0], c.outputs[1], c.outputs[2]}, c.steps};
    Recorder rec;
    EXPECT_EQ(ConvertDemTile(job, rec.Progress(), geo_), c.code) << c.what;
    // The code tells the step: up to 4 the first, 5 to 9 the second, from 10 the third. Code 8
    // thus has to appear in the second label.
    const int failing = c.code <= 4 ? 0 : c.code <= 9 ? 1 : 2;
    EXPECT_EQ(rec.labels[static_cast<size_t>(failing)], "Error " + std::to_string(c.code)) << c.what;
    EXPECT_TRUE(rec.boxes[static_cast<size_t>(failing)]) << c.what;
    EXPECT_EQ(rec.inputCleared, 1) << c.what;
    // Steps before the failing one left whole sets; the failing one left nothing.
    std::vector<std::string> expected = before;
    // Steps that were switched off wrote nothing and add no name. When M05 cannot be created, code
    // 6, the folder must hold T.DEM and T.S30 and nothing else.
    for (int s = 0; s < failing; ++s)
      if (c.steps[static_cast<size_t>(s)]) expected.push_back(c.outputs[static_cast<size_t>(s)]);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected) << c.what;
    if (failing >= 1 && c.steps[0]) {
      EXPECT_EQ(fs::file_size("T.S30"), static_cast<uintmax_t>(dem)) << c.what;
    }
  }
}

TEST_F(DemConvert, CancelLeavesNoOutput) {
  WriteBytes("T.DEM", Encode(Heights(geo_.wideCols, geo_.wideRows, 5), true));
  // Each value restarts from the same T.DEM, so the cancel falls at a later point of the same run.
  for (const int after : {0, 5, 165, 185}) {  // in the first, second and third step
    Recorder rec;
    rec.cancelAfter = after;
    EXPECT_EQ(ConvertDemTile(Job("T"), rec.Progress(), geo_), kDemCancelled) << after;
    // A cancel is not a failure: the input name stays, whereas an error clears it once.
    EXPECT_EQ(rec.inputCleared, 0);
    // Steps finished before the cancel keep their whole sets, so these are removed first; removing
    // one that does not exist is no error. What is left shows whether the interrupted step dropped
    // its own output.
    fs::remove("T.S30");
    fs::remove("T.M05");
    EXPECT_EQ(Entries(), std::vector<std::string>{"T.DEM"}) << after;
  }
}

// A point in a folder name does not count. In "/data/gtopo.v1/W180N90" the file name has none, so
// the extension is added and "gtopo.v1" stays. Both slash and backslash end the folder part.
TEST(DemOutputName, ExtensionChangesAtTheLastPointOfTheFileName) {
  const std::pair<const char *, const char *> cases[] = {
      {"W180N90.DEM", "W180N90.S30"},
      {"gtopo.v1/W180N90.DEM", "gtopo.v1/W180N90.S30"},
      {"gtopo.v1\\W180N90.DEM", "gtopo.v1\\W180N90.S30"},
      {"/data/gtopo.v1/W180N90", "/data/gtopo.v1/W180N90.S30"},
      {"a.b.dem", "a.b.S30"},
  };
  for (const auto &[in, out] : cases) EXPECT_EQ(DemOutputName(in, "S30"), out) << in;
}

// A match that differs just in case keeps the name as it was given. A file found in the start
// folder gets that folder in place of its own, so "elsewhere/" is dropped. With no match the name
// is unchanged.
TEST_F(DemTest, InputIsFoundCaseBlindThenInTheStartFolder) {
  fs::create_directory("prog");
  WriteBytes("prog/W180N90.DEM", {1, 2});
  ProgramDir = Path("prog");
  struct Case {
    const char *name;
    bool found;
    std::string result;
  } cases[] = {
      {"prog/w180n90.dem", true, "prog/w180n90.dem"},
      {"elsewhere/W180N90.DEM", true, Path("prog") + "/W180N90.DEM"},
      {"W180N90.DEM", true, Path("prog") + "/W180N90.DEM"},
      {"W140N90.DEM", false, "W140N90.DEM"},
      {"", false, ""},
  };
  for (const auto &c : cases) {
    // DemFindInput rewrites its argument, so each case works on a copy.
    std::string name = c.name;
    EXPECT_EQ(DemFindInput(name), c.found) << c.name;
    EXPECT_EQ(name, c.result) << c.name;
  }
  // Long names pass: no 8.3 rule.
  WriteBytes("a long tile name.DEM", {1, 2});
  std::string name = "A LONG TILE NAME.dem";
  EXPECT_TRUE(DemFindInput(name));
}

TEST_F(DemTest, WalkOverAllTilesConvertsThoseFoundAndGoesOn) {
  const DemGeometry geo = SmallGeometry();
  fs::create_directory("prog");
  ProgramDir = Path("prog");
  WriteBytes("W180N90.DEM", Encode(Heights(geo.wideCols, geo.wideRows, 6), true));
  WriteBytes("prog/W000S60.DEM", Encode(Heights(geo.southCols, geo.southRows, 7), true));
  Recorder rec;
  // The result counts the tiles that failed: 33 less the two that exist gives 31, and inputCleared
  // must agree with it.
  EXPECT_EQ(ConvertAllTiles(rec.Progress(), geo), 31);
  ASSERT_EQ(rec.inputs.size(), 33u);
  EXPECT_EQ(rec.inputs[0], "W180N90.DEM");
  EXPECT_EQ(rec.outputs[0], (std::array<std::string, 3>{"W180N90.S30", "W180N90.M05", "W180N90.G01"}));
  EXPECT_EQ(rec.inputs[1], "W140N90.DEM");
  // A tile that was not found shows its input name but no output names.
  EXPECT_EQ(rec.outputs[1], (std::array<std::string, 3>{}));
  // Tile 30 is the fourth of the southern row, at -180 + 60 * 3 = 0 degrees. It was found in the
  // start folder, and its outputs go beside it and not into the current folder.
  EXPECT_EQ(rec.inputs[30], Path("prog") + "/W000S60.DEM");
  EXPECT_EQ(rec.outputs[30][2], Path("prog") + "/W000S60.G01");
  EXPECT_EQ(rec.inputCleared, 31);
  EXPECT_EQ(rec.labels[0], "Error 1");  // the last tile is missing
  for (const char *f : {"W180N90.S30", "W180N90.M05", "W180N90.G01", "prog/W000S60.S30", "prog/W000S60.G01"})
    EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_EQ(fs::file_size("prog/W000S60.G01"), static_cast<uintmax_t>(geo.G01Bytes(false)));
}

TEST(GtopoTiles, RowsOfNineThenSixAndTheirBounds) {
  ASSERT_EQ(GtopoTiles.size(), 33u);
  // The first 27 tiles are three rows of nine, 40 degrees wide and 50 high. Tile 10 has west -180
  // + 40 * 1 = -140 and north 90 - 50 * 1 = 40, so it is W140N40.
  for (size_t i = 0; i < 27; ++i) {
    const GtopoTile &t = GtopoTiles[i];
    EXPECT_EQ(t.north - t.south, 50) << t.name;
    EXPECT_EQ(t.east - t.west, 40) << t.name;
    EXPECT_EQ(t.west, -180 + 40 * static_cast<int>(i % 9)) << t.name;
    EXPECT_EQ(t.north, 90 - 50 * static_cast<int>(i / 9)) << t.name;
  }
  // The last six tiles are wider and lower, 60 by 30 degrees, and close the gap from 60S to the
  // pole.
  for (size_t i = 27; i < 33; ++i) {
    const GtopoTile &t = GtopoTiles[i];
    EXPECT_EQ(t.west, -180 + 60 * static_cast<int>(i - 27)) << t.name;
    EXPECT_EQ(t.east - t.west, 60) << t.name;
    EXPECT_EQ(t.south, -90) << t.name;
    EXPECT_EQ(t.north, -60) << t.name;
  }
  // Names follow the north-west corner (W000 for the one at 0 degrees).
  for (const GtopoTile &t : GtopoTiles) {
    char name[32];
    // West 0 counts as W, but north 0 would count as N. A tile with west -180 and north -10 gives
    // W180S10, the numbers padded to three and two digits.
    std::snprintf(name, sizeof name, "%c%03d%c%02d", t.west <= 0 ? 'W' : 'E', std::abs(t.west), t.north < 0 ? 'S' : 'N',
                  std::abs(t.north));
    EXPECT_STREQ(t.name, name);
  }
}

}  // namespace
