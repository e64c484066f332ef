// Elevation tiles: the layout, the level choice, the cells drawn in their palette colours,
// the fall-back to coarser levels; background pictures told by their content.
#include "map/MapTopo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "map/MapContext.h"
#include "map_pageutil.h"
#include "map_testutil.h"
#include "platform/gdi/VxPicture.h"

namespace {
using namespace maptest;
using vxgdi::Page;

// Expected wherever a height is missing, below -407 or above 8760, and where the coarsest level
// has no tile.
constexpr vxgdi::Colour kSea = 16765136;
// Each height gets a colour of its own, so a drawn colour tells exactly which height was read. The
// heights used here stay near 0x100000, far from kSea.
vxgdi::Colour Palette(int32_t h) { return 0x100000 + h - kLowestHeight; }

// Tests write small synthetic tiles into the folder, draw a frame onto a recorded page and read
// the filled rectangles back. MapCtx is shared global state, so SetUp puts the palette and the
// settings in place before each test.
class MapTopo : public MapFolderTest {
 protected:
  void SetUp() override {
    MapFolderTest::SetUp();
    // The palette array starts at index 0 for kLowestHeight, so negative heights need the shift.
    for (int32_t h = kLowestHeight; h <= kHighestHeight; ++h) MapCtx.HeightColour[h - kLowestHeight] = Palette(h);
    MapCtx.TopographyQuality = 1000;
    MapCtx.AdaptToCdr = false;
  }
  // Row 0 is the northern edge of the tile and column 0 the western one; the writer asks for one
  // whole row at a time.
  void Tile(int32_t n, int32_t level, const std::function<int16_t(int32_t, int32_t)> &height) {
    const int32_t cols = TopoLevels[level].columns;
    ASSERT_EQ(WriteTopoTile(folder_ + TopoTileName(n, level), level,
                            [&](int32_t r, int16_t *out) {
                              for (int32_t k = 0; k < cols; ++k) out[k] = height(r, k);
                            }),
              0);
  }
  void Flat(int32_t n, int32_t level, int16_t h) {
    Tile(n, level, [h](int32_t, int32_t) { return h; });
  }
  // Paper of 2000 by 2000 units makes an 8-degree frame 250 units a degree, the scale behind the
  // rectangles expected below. A failed frame is only an EXPECT, since gtest's ASSERT cannot be
  // used in a function that returns a value.
  MapView View(const MapFrame &f) {
    MapView v;
    v.PaperWidth = v.PaperHeight = 2000;
    v.Aspect = 1;
    EXPECT_EQ(SetMapFrame(v, f, false, true, false), 0);
    return v;
  }
  // Starts with a fresh page and a cleared flag, so At and FilledRects see the last drawing only
  // and drawn_ cannot be left over from an earlier one.
  int32_t Draw(const MapView &v) {
    page_ = Page{2000, 2000, 0, 0, {}};
    vxgdi::Canvas canvas(page_);
    drawn_ = false;
    return DrawTopography(v, canvas, nullptr, &drawn_);
  }
  // The colour drawn at the centre of the map cell (in degrees east and north) of size s.
  std::optional<vxgdi::Colour> At(const MapView &v, double lon, double lat) {
    // PointToPaper works in place: x and y go in as arc seconds and come out as paper units.
    int64_t x = Lon(lon), y = Lat(lat);
    EXPECT_TRUE(PointToPaper(v, x, y));
    return ColourAt(FilledRects(page_), static_cast<int32_t>(x), static_cast<int32_t>(y));
  }
  Page page_;
  bool drawn_ = false;
};

TEST_F(MapTopo, LayoutOfTheTiles) {
  // A tile spans 60 by 30 degrees with 2 bytes a cell. At 30 seconds that is 7200 * 3600 * 2 =
  // 51840000 bytes, at 5 minutes 720 * 360 * 2 and at 1 degree 60 * 30 * 2.
  EXPECT_EQ(TopoLevels[1].FileSize(), 51840000);
  EXPECT_EQ(TopoLevels[2].FileSize(), 518400);
  EXPECT_EQ(TopoLevels[3].FileSize(), 3600);
  struct Row {
    int32_t n, south, north, west, east;
  };
  // Tiles count from 1 at the north-west corner, six to a row, so tile 8 is the second of the
  // second row.
  for (const Row &r : {Row{1, 60, 90, -180, -120}, Row{8, 30, 60, -120, -60}, Row{36, -90, -60, 120, 180}}) {
    EXPECT_EQ(TopoTiles[r.n].south, r.south) << r.n;
    EXPECT_EQ(TopoTiles[r.n].north, r.north) << r.n;
    EXPECT_EQ(TopoTiles[r.n].west, r.west) << r.n;
    EXPECT_EQ(TopoTiles[r.n].east, r.east) << r.n;
  }
  // 10-degree cells: x = 1296000 (the east edge) lies in column 35, not 36.
  EXPECT_EQ(TopoTileOfCell(0, 0), 1);
  EXPECT_EQ(TopoTileOfCell(0, 1296000 / 36000), 6);
  EXPECT_EQ(TopoTileOfCell(17, 1296000 / 36000), 36);
  // Three 10-degree rows and six columns make a tile: row 3 and column 6 give 3 / 3 * 6 + 6 / 6 +
  // 1 = 8.
  EXPECT_EQ(TopoTileOfCell(3, 6), 8);
  // With Display.Center the tile 180 degrees away: n + 3 in the western columns, n - 3 in the eastern.
  for (auto [n, c] : std::vector<std::pair<int, int>>{{1, 4}, {3, 6}, {4, 1}, {6, 3}, {31, 34}, {36, 33}})
    EXPECT_EQ(CenteredTopoTile(n), c) << n;
  EXPECT_EQ(TopoTileName(12, 2), "TTILE12.M05");
  EXPECT_EQ(TopoTileName(1, 1), "TTILE1.S30");

  // Row and column weigh differently, so swapped indices show up, and row 0 gives negative values
  // that test the sign.
  Tile(5, 3, [](int32_t r, int32_t k) { return static_cast<int16_t>(r * 100 - k); });
  const std::string bytes = ReadAll(folder_ + "TTILE5.G01");
  ASSERT_EQ(bytes.size(), 3600u);
  const auto at = [&](int r, int k) {
    // Cells lie row by row, low byte first. The casts to uint8_t keep a byte above 127 from
    // spreading its sign over the high byte.
    const size_t o = (static_cast<size_t>(r) * 60 + k) * 2;
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[o]) | static_cast<uint8_t>(bytes[o + 1]) << 8);
  };
  EXPECT_EQ(at(0, 1), -1);
  EXPECT_EQ(at(29, 59), 2841);
  TopoTileReader reader;
  ASSERT_EQ(reader.Open(folder_ + "TTILE5.G01", 3), 0);
  std::vector<int16_t> row(60);
  ASSERT_EQ(reader.ReadRow(7, row.data()), 0);
  EXPECT_EQ(row[3], 697);
  // A missing tile has a result of its own and leaves the error stack empty, as the drawing treats
  // it as a reason to fall back and not as a failure.
  EXPECT_EQ(reader.Open(folder_ + "TTILE6.G01", 3), kTopoTileMissing);
  EXPECT_TRUE(StackIds().empty());
}

TEST_F(MapTopo, LevelChoice) {
  struct Row {
    const char *name;
    MapFrame frame;
    int32_t quality;
    bool finest;
    int32_t level;
  };
  // The level in these cases is the finest one with no more cells across the frame than the
  // quality. 40 degrees are 4800 cells of 30 seconds, too many for 1000, but 480 of 5 minutes; 8
  // degrees at quality 10 need the 1-degree cells. Turning the finest data off rules out level 1.
  const Row rows[] = {
      {"world at 1000", {0, kFrameTop, kWorldWidth, kFrameBottom}, 1000, true, 3},
      {"5 x 4 degrees at 1000", {Lon(10), Lat(52), Lon(15), Lat(48)}, 1000, true, 1},
      {"5 x 4 degrees, finest data off", {Lon(10), Lat(52), Lon(15), Lat(48)}, 1000, false, 2},
      {"40 degrees: 480 5-minute cells", {Lon(0), Lat(50), Lon(40), Lat(20)}, 1000, true, 2},
      {"8 degrees at 10", {Lon(10), Lat(52), Lon(18), Lat(44)}, 10, true, 3},
  };
  for (const Row &r : rows) {
    MapCtx.TopographyQuality = r.quality;
    MapCtx.ShowFinestTopoData = r.finest;
    ChooseTopoLevel(View(r.frame));
    EXPECT_EQ(MapCtx.TopoLevel, r.level) << r.name;
    EXPECT_EQ(MapCtx.TopoCellSize, TopoLevels[r.level].cellSize) << r.name;
  }
}

// An 8-degree frame drawn at level 3 from tile 10 (0..60 E, 30..60 N).
class MapTopoCells : public MapTopo {
 protected:
  void SetUp() override {
    MapTopo::SetUp();
    // Eight degrees are 96 cells at 5 minutes but 8 at 1 degree, so quality 10 forces level 3, the
    // only level with a file here.
    MapCtx.TopographyQuality = 10;
    // Row 8 (52..51 N), columns 10..15 (10..16 E): the colour cases; everything else 100 m.
    Tile(10, 3, [](int32_t r, int32_t k) -> int16_t {
      // The values sit on both sides of the two limits, -407 and 8760, which still count as land.
      const int16_t row8[] = {0, -9999, -408, -407, 8761, 8760};
      return r == 8 && k >= 10 && k < 16 ? row8[k - 10] : 100;
    });
  }
  // Built with the fixture object, before SetUp runs, so it cannot rely on anything SetUp stores
  // in MapCtx.
  MapView view_ = View({Lon(10), Lat(52), Lon(18), Lat(44)});
};

TEST_F(MapTopoCells, ColoursOfHeights) {
  ASSERT_EQ(Draw(view_), 0);
  EXPECT_TRUE(drawn_);
  EXPECT_EQ(MapCtx.TopoLevel, 3);
  struct Row {
    const char *name;
    double lon;
    vxgdi::Colour colour;
  };
  const Row rows[] = {{"0 m", 10.5, Palette(0)},          {"no data", 11.5, kSea},
                      {"-408 m", 12.5, kSea},              {"-407 m", 13.5, Palette(-407)},
                      {"above 8760 m", 14.5, kSea},        {"8760 m", 15.5, Palette(8760)},
                      {"100 m", 16.5, Palette(100)}};
  for (const Row &r : rows) EXPECT_EQ(At(view_, r.lon, 51.5), r.colour) << r.name;
  EXPECT_EQ(At(view_, 17.5, 44.5), Palette(100));
  // Equal neighbours of a row are one rectangle: row 8 has six, every other row one.
  const auto rects = FilledRects(page_);
  // Merging goes by colour, not by height: no data and -408 become one sea rectangle. Row 8 is
  // then 0, sea, -407, sea, 8760 and 100, and the frame has seven more rows.
  EXPECT_EQ(rects.size(), 6u + 7u);
  for (const FilledRect &f : rects) EXPECT_FALSE(f.outlined);
  EXPECT_EQ(rects.back().r, (vxgdi::Rect{0, 1750, 2000, 2000}));
}

TEST_F(MapTopoCells, OutlinedForDrawingProgramsAndStoppedByTheCellLimit) {
  MapCtx.AdaptToCdr = true;
  ASSERT_EQ(Draw(view_), 0);
  for (const FilledRect &f : FilledRects(page_)) {
    EXPECT_TRUE(f.outlined);
    EXPECT_EQ(f.pen, f.colour);
  }
  MapCtx.AdaptToCdr = false;
  // The limit counts cells before merging, so three cells leave two rectangles, and reaching it is
  // no error.
  MapCtx.MaxCellNumber = 3;  // 0 m, then two sea cells merged
  ASSERT_EQ(Draw(view_), 0);
  const auto rects = FilledRects(page_);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[1].colour, kSea);
  EXPECT_EQ(rects[1].r.right, 750);  // three cells of 250 units
}

TEST_F(MapTopoCells, CentredMapReadsTheTileHalfAWorldAway) {
  MapCtx.Center = true;
  // The frame lies in tile 10, which holds mostly 100 m; seeing 300 m proves that tile 10 - 3 = 7
  // was read instead.
  Flat(7, 3, 300);  // 180..120 W: shown at 0..60 E
  ASSERT_EQ(Draw(view_), 0);
  EXPECT_EQ(At(view_, 10.5, 51.5), Palette(300));
  EXPECT_EQ(At(view_, 17.5, 44.5), Palette(300));
}

TEST_F(MapTopo, EastEdgeAndMissingCoarsestTiles) {
  MapCtx.TopographyQuality = 10;
  Flat(12, 3, 50);  // 120..180 E, 30..60 N
  // The frame ends exactly at x = 1296000, which would be the start of a cell column 360 that does
  // not exist; the last column is 359 and must reach the paper's edge.
  const MapView v = View({Lon(172), Lat(52), kWorldWidth, Lat(44)});
  ASSERT_EQ(Draw(v), 0);
  EXPECT_EQ(At(v, 179.5, 51.5), Palette(50));
  EXPECT_EQ(FilledRects(page_).back().r.right, 2000);
  // No level-3 file at all: the sea.
  const MapView south = View({Lon(10), Lat(-52), Lon(18), Lat(-60)});
  ASSERT_EQ(Draw(south), 0);
  EXPECT_EQ(At(south, 12.5, -55.5), kSea);
}

TEST_F(MapTopo, FallsBackToTheNextLevelWithFilesOfLevelsTwoAndThree) {
  Flat(10, 2, 700);
  Flat(10, 3, 900);
  // 5 degrees are 600 cells of 30 seconds, so level 1 is chosen first, though it has no file. The
  // differing heights of the other two levels show that the fall-back stops at level 2.
  const MapView v = View({Lon(10), Lat(52), Lon(15), Lat(48)});
  ChooseTopoLevel(v);
  EXPECT_EQ(MapCtx.TopoLevel, 1);
  ASSERT_EQ(Draw(v), 0);
  EXPECT_EQ(MapCtx.TopoLevel, 2);
  EXPECT_EQ(MapCtx.TopoCellSize, 300);
  EXPECT_EQ(At(v, 12, 50), Palette(700));
  EXPECT_EQ(FilledRects(page_).size(), 48u);  // one a row of 5 minutes
  EXPECT_TRUE(StackIds().empty());
}

// The 30-second tile of 180..120 W exists, the one east of it not: the first row finds the
// gap, and the drawing starts again at 5 minutes with nothing of the first pass and a cell
// counter from 0.
TEST_F(MapTopo, FallBackStartsWithAnEmptyLayerAndAFreshCellCounter) {
  Flat(7, 1, 100);
  Flat(7, 2, 200);
  Flat(8, 2, 200);
  const MapView v = View({Lon(-123), Lat(52), Lon(-118), Lat(48)});
  // Counting both edge cells, 123..118 W and 52..48 N give 61 * 49 = 2989 cells, barely more than
  // the 60 * 48 = 2880 inside the frame. Cells still counted from the first pass would use up the
  // limit before the last row.
  const int64_t cells = (v.X2 / 300 - v.X1 / 300 + 1) * (v.Y2 / 300 - v.Y1 / 300 + 1);
  MapCtx.MaxCellNumber = static_cast<int32_t>(cells);
  ASSERT_EQ(Draw(v), 0);
  EXPECT_EQ(MapCtx.TopoLevel, 2);
  const auto rects = FilledRects(page_);
  ASSERT_FALSE(rects.empty());
  for (const FilledRect &f : rects) {
    EXPECT_EQ(f.colour, Palette(200));
    // A 5-minute row is 2000 / 48, about 41 units high, a 30-second row only about 4.
    EXPECT_GT(f.r.Height(), 30);  // 5-minute rows only
  }
  EXPECT_EQ(rects.back().r.bottom, 2000);
}

TEST_F(MapTopo, TileOfAnotherSizeIsAnErrorNamingTheFile) {
  MapCtx.TopographyQuality = 10;
  // One byte short, one byte long and empty: the size must match exactly, and an empty file is not
  // taken for a missing one, which would be drawn as sea.
  for (size_t size : {3599u, 3601u, 0u}) {
    WriteAll(folder_ + "TTILE10.G01", std::string(size, '\0'));
    ClearErrorStack();
    EXPECT_EQ(Draw(View({Lon(10), Lat(52), Lon(18), Lat(44)})), 60130301) << size;
    ASSERT_EQ(StackIds(), std::vector<int32_t>{60130301});
    EXPECT_NE(ErrorSlot(1).extra.find("TTILE10.G01"), std::string::npos);
    EXPECT_TRUE(FilledRects(page_).empty());
  }
  ClearErrorStack();
}

TEST_F(MapTopo, NothingWithoutAViewOrQuality) {
  Flat(10, 3, 100);
  MapView v = View({Lon(10), Lat(52), Lon(18), Lat(44)});
  MapCtx.TopographyQuality = 0;
  EXPECT_EQ(Draw(v), 0);
  // No record of any kind may be on the page, which is stricter than finding no filled rectangles.
  EXPECT_TRUE(page_.records.empty());
  MapCtx.TopographyQuality = 10;
  v.Ready = false;
  EXPECT_EQ(Draw(v), 0);
  EXPECT_TRUE(page_.records.empty());
  EXPECT_FALSE(drawn_);
}

// Pictures: a BMP named .JPEG, a JPEG named .Jpg, a text file and a missing file.
TEST_F(MapTopo, BackgroundPicturesByContent) {
  const vxgdi::Picture pic = PlainPicture(40, 20, 0xFF3366CCu);
  ASSERT_EQ(vxgdi::WriteBmpFile(pic, folder_ + "a.JPEG"), 0);
  ASSERT_EQ(vxgdi::WriteJpegFile(pic, 90, folder_ + "b.Jpg"), 0);
  WriteAll(folder_ + "c.bmp", "no picture");
  const MapView v = View({Lon(10), Lat(52), Lon(18), Lat(44)});
  struct Bg {
    const char *file;
    MapFrame box;
  };
  const Bg bgs[] = {{"a.JPEG", {Lon(11), Lat(51), Lon(13), Lat(50)}},
                    {"b.Jpg", {Lon(14), Lat(49), Lon(16), Lat(48)}},
                    {"c.bmp", {Lon(11), Lat(47), Lon(12), Lat(46)}},
                    {"d.bmp", {Lon(11), Lat(47), Lon(12), Lat(46)}},
                    {"a.JPEG", {Lon(30), Lat(51), Lon(32), Lat(50)}},   // outside the frame
                    {"a.JPEG", {Lon(17), Lat(45), Lon(21), Lat(43)}}};  // reaching out of it
  MapCtx.BitmapCount = 0;
  // Slots are used from 1, as the counter is raised before it serves as index.
  for (const Bg &b : bgs)
    MapCtx.Backgrounds[static_cast<size_t>(++MapCtx.BitmapCount)] = {b.box.X1, b.box.Y1, b.box.X2, b.box.Y2,
                                                                     folder_ + b.file};
  page_ = Page{2000, 2000, 0, 0, {}};
  {
    vxgdi::Canvas canvas(page_);
    // An unreadable picture does not stop the others: both failures are stacked, and the last
    // entry is still drawn.
    EXPECT_EQ(DrawBackgroundBitmaps(v, canvas), 60140104);
  }
  EXPECT_EQ(StackIds(), (std::vector<int32_t>{60140104, 60140104}));
  EXPECT_NE(ErrorSlot(1).extra.find("c.bmp"), std::string::npos);
  EXPECT_NE(ErrorSlot(2).extra.find("d.bmp"), std::string::npos);
  ClearErrorStack();
  ASSERT_EQ(page_.Count<vxgdi::RecPicture>(), 3u);
  const auto *a = page_.Find<vxgdi::RecPicture>(0);
  // At 250 units a degree from 10 E and 52 N, the box 11..13 E, 51..50 N becomes 250..750 by
  // 250..500.
  EXPECT_EQ(a->r, (vxgdi::Rect{250, 250, 750, 500}));
  EXPECT_EQ(a->picture->width, 40);
  EXPECT_EQ(a->transparent, 0xFFFFFF);  // Display.TransparentColor without its palette flag
  EXPECT_EQ(page_.Find<vxgdi::RecPicture>(1)->r, (vxgdi::Rect{1000, 750, 1500, 1000}));
  // Only the part inside the frame, so that nothing reaches beyond the paper.
  const auto *c = page_.Find<vxgdi::RecPicture>(2);
  EXPECT_EQ(c->r, (vxgdi::Rect{1750, 1750, 2000, 2000}));
  // The picture has 40 pixels for 4 degrees and 20 for 2, so the one degree each way inside the
  // frame keeps 10 by 10 pixels.
  EXPECT_EQ(c->picture->width, 10);
  EXPECT_EQ(c->picture->height, 10);
  EXPECT_EQ(c->picture->At(0, 0), 0xFF3366CCu);

  MapCtx.BitMapsTransparent = false;
  // Only the first entry counts now, so the unreadable files are not reached and the result is 0.
  MapCtx.BitmapCount = 1;
  page_ = Page{2000, 2000, 0, 0, {}};
  {
    vxgdi::Canvas canvas(page_);
    EXPECT_EQ(DrawBackgroundBitmaps(v, canvas), 0);
  }
  EXPECT_EQ(page_.Find<vxgdi::RecPicture>(0)->transparent, vxgdi::kNoColour);
  MapCtx.Center = true;  // pictures are not shifted: not drawn at all
  page_ = Page{2000, 2000, 0, 0, {}};
  {
    vxgdi::Canvas canvas(page_);
    EXPECT_EQ(DrawBackgroundBitmaps(v, canvas), 0);
  }
  EXPECT_TRUE(page_.records.empty());
}

}  // namespace
