/*
 * Checks the conversions between degrees and arc seconds, and the map view built on them: frame,
 * zoom, pan, coast level, scale bar and paper coordinates. Map x counts arc seconds eastward from
 * 180 W (0 to 1296000) and y counts them southward from the north pole (0 to 648000), so the
 * expected numbers can be worked out by hand. Most tests build a view with Paper, give it a frame
 * through SetMapFrame or SetWorldFrame, and then read the derived fields. The settings in MapCtx
 * and the error stack are shared with the tested functions, so tests set Center or Aspect before a
 * call and clear the stack before counting errors.
 */
#include "map/MapCoord.h"

#include <gtest/gtest.h>

#include <cmath>

#include "map/MapContext.h"
#include "map/map_testutil.h"
#include "support/HSstr1_test_run.h"

namespace {
using namespace maptest;

class MapCoord : public MapTest {
 protected:
  // Aspect has to match the two sizes, because the frame code reads it as a separate field. Both
  // sides are cast before dividing: in integers 2000 by 1500 would give 1 instead of 1.333.
  MapView Paper(int64_t w, int64_t h) {
    MapView v;
    v.PaperWidth = w;
    v.PaperHeight = h;
    v.Aspect = static_cast<double>(w) / static_cast<double>(h);
    return v;
  }
};

// The default of -1 for seconds means that there is no fractional value and the whole value is
// written. With seconds at 0 or more the text comes from seconds, and value no longer matters, as
// the calls below that pass 0 for it show.
std::string Text(int32_t value, bool lat, bool hemi, bool comma, double seconds = -1, bool shift = false) {
  std::string t;
  ArcSecToText(value, lat, hemi, comma, seconds, shift, t);
  return t;
}

// North and west count down from the middle, south and east count up: 48 30 30 is 174630 seconds,
// so N gives 324000 - 174630 = 149370 and S gives 324000 + 174630 = 498630. Exactly 60 minutes or
// 60 seconds is accepted and 61 is refused. 180 W and 180 E are the same meridian but land on
// opposite edges, 0 and 1296000.
TEST_F(MapCoord, DegreesToArcSeconds) {
  struct Row {
    int32_t deg, min, sec;
    char hemi;
    int32_t err, value;
  };
  const Row rows[] = {
      {48, 30, 30, 'N', 0, 149370}, {48, 30, 30, 'S', 0, 498630}, {10, 0, 0, 'E', 0, 684000},
      {10, 0, 0, 'W', 0, 612000},   {0, 60, 0, 'E', 0, 651600},   {0, 0, 60, 'E', 0, 648060},
      {90, 0, 0, 'N', 0, 0},        {180, 0, 0, 'W', 0, 0},       {90, 0, 0, 'S', 0, 648000},
      {180, 0, 0, 'E', 0, 1296000}, {0, 61, 0, 'E', 60010201, 0}, {0, 0, 61, 'E', 60010201, 0},
      {-1, 0, 0, 'E', 60010201, 0}, {91, 0, 0, 'N', 60010201, 0}, {181, 0, 0, 'W', 60010201, 0},
      {91, 0, 0, 'S', 60010201, 0}, {181, 0, 0, 'E', 60010201, 0}, {1, 0, 0, 'n', 60010101, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.deg) + " " + std::to_string(r.min) + " " + std::to_string(r.sec) + r.hemi);
    ClearErrorStack();
    // A start value that no conversion gives, so that a refused input can be seen to leave the
    // result untouched.
    int32_t v = -5;
    EXPECT_EQ(DmsToArcSec(r.deg, r.min, r.sec, r.hemi, v), r.err);
    if (r.err != 0) {
      EXPECT_EQ(v, -5);
      EXPECT_EQ(StackIds(), std::vector<int32_t>{r.err});
      // A lower-case letter is refused with an id of its own, and the letter travels in the
      // error's extra text.
      if (r.hemi == 'n') {
        EXPECT_EQ(ErrorSlot(1).extra, "n");
      }
      continue;
    }
    EXPECT_EQ(v, r.value);
    Dms d;
    const bool lat = r.hemi == 'N' || r.hemi == 'S';
    ArcSecToDms(v, lat, d);
    // 0 60 0 E has the same value as 1 0 0 E, so the fields of such a row can't come back as they
    // were given. The two rows that end at 0 are left out as well.
    if (r.min < 60 && r.sec < 60 && v != 0) {
      EXPECT_EQ(d.Deg, r.deg);
      EXPECT_EQ(d.Min, r.min);
      EXPECT_EQ(d.Sec, r.sec);
      EXPECT_EQ(d.Hemisphere, r.hemi);
    }
  }
}

// In the north and west a fraction makes the value smaller: 48 30 30.75 N is 324000 - 174630.75 =
// 149369.25. Cut to a whole number that is 149369, which reads as 31 seconds, so the text has to
// be made from the real value to show 30.750.
TEST_F(MapCoord, FractionsFollowTheHemisphere) {
  double y = 0;
  ASSERT_EQ(DmsToArcSecReal(48, 30, 'N', 30.75, y), 0);
  EXPECT_DOUBLE_EQ(y, 149369.25);
  const double fractions[] = {0.25, 0.5, 0.75, 0.999};
  const char hemis[] = {'N', 'S', 'E', 'W'};
  for (char h : hemis) {
    for (double f : fractions) {
      SCOPED_TRACE(std::string(1, h) + std::to_string(f));
      const bool lat = h == 'N' || h == 'S';
      double v = 0;
      ASSERT_EQ(DmsToArcSecReal(48, 30, h, 30 + f, v), 0);
      const std::string digits = std::to_string(static_cast<int>(std::lround(f * 1000)));
      // The fraction is written with three digits, so shorter numbers are filled with zeros on the
      // left.
      const std::string suffix = "." + std::string(3 - digits.size(), '0') + digits;
      EXPECT_EQ(Text(static_cast<int32_t>(v), lat, true, true, v), "48,30,30" + suffix + "," + h);
      // The literal is split after the degree sign because a hex escape takes in every hex digit
      // that follows, and the 30 would become part of it.
      EXPECT_EQ(Text(static_cast<int32_t>(v), lat, true, false, v),
                " 48\xB0" "30'30" + suffix + "\"" + h);
    }
  }
  // No suffix when the fraction rounds to nothing; 59.9996 seconds carry into the minute.
  double v = 0;
  ASSERT_EQ(DmsToArcSecReal(48, 30, 'N', 59.9996, v), 0);
  EXPECT_EQ(Text(0, true, true, true, v), "48,31, 0,N");
  ASSERT_EQ(DmsToArcSecReal(48, 30, 'E', 0.0002, v), 0);
  EXPECT_EQ(Text(0, false, true, true, v), "48,30, 0,E");
  // A fraction with whole seconds 0 is kept in the display form.
  ASSERT_EQ(DmsToArcSecReal(48, 30, 'S', 0.5, v), 0);
  EXPECT_EQ(Text(0, true, true, false, v), " 48\xB0" "30' 0.500\"S");
  // Beyond the pole or the date line even by a fraction: refused.
  ClearErrorStack();
  EXPECT_EQ(DmsToArcSecReal(90, 0, 'N', 0.5, v), 60010201);
  EXPECT_EQ(DmsToArcSecReal(180, 0, 'W', 0.25, v), 60010201);
  EXPECT_EQ(DmsToArcSecReal(91, 0, 'N', 0, v), 60010201);
  EXPECT_EQ(DmsToArcSecReal(1, 0, 'x', 0, v), 60010101);
}

// The comma form keeps all parts, with the seconds two characters wide. The display form pads the
// degrees to three, drops minutes and seconds when both are 0, but keeps 0 minutes when seconds
// follow, as in 10 degrees 0' 5" E. On the equator it leaves out the hemisphere letter, while the
// comma form still writes N.
TEST_F(MapCoord, TextForms) {
  struct Row {
    int32_t value;
    bool lat, hemi, comma;
    const char *text;
  };
  const Row rows[] = {
      {90000, true, true, true, "65,0, 0,N"},
      {90000, true, true, false, " 65\xB0N"},
      {324000, true, true, false, "  0\xB0"},
      {324000, true, true, true, "0,0, 0,N"},
      {149370, true, true, false, " 48\xB0" "30'30\"N"},
      {149400, true, false, false, " 48\xB0" "30'"},
      {684005, false, true, false, " 10\xB0 0' 5\"E"},
      {0, false, true, true, "180,0, 0,W"},
  };
  for (const Row &r : rows) EXPECT_EQ(Text(r.value, r.lat, r.hemi, r.comma), r.text) << r.value;
  // The degree sign is the single byte 176 right behind the three-character degrees. A two-byte
  // UTF-8 sign would fail here.
  EXPECT_EQ(static_cast<unsigned char>(Text(90000, true, true, false)[3]), 176);
}

// With Center set and shift asked for, a longitude label moves by half the world: 684000 + 648000
// - 1296000 = 36000, which is 170 W. Latitudes stay as they are, and so does a longitude when
// shift is false.
TEST_F(MapCoord, CenterShift) {
  MapCtx.Center = true;
  EXPECT_EQ(Text(0, false, true, false, -1, true), "  0\xB0");
  EXPECT_EQ(Text(684000, false, true, false, -1, true), "170\xB0W");
  EXPECT_EQ(Text(684000, false, true, false, -1, false), " 10\xB0" "E");
  EXPECT_EQ(Text(90000, true, true, false, -1, true), " 65\xB0N");
  // Exactly half the world goes to the right edge, 1296000, and not round to 0. One second more
  // wraps to 1.
  EXPECT_EQ(CenterShift(int64_t{648000}), 1296000);
  EXPECT_EQ(CenterShift(int64_t{648001}), 1);
  EXPECT_DOUBLE_EQ(CenterShift(700000.5), 52000.5);
}

// A frame as a person gives it, in the labels' longitudes, west edge to east edge running
// eastward: which view shows it whole, and where it lies there.
TEST_F(MapCoord, FramesInTheLabelsLongitudes) {
  struct Row {
    const char *name;
    double west, east;  // degrees east
    bool pacific;       // the view shown
    FrameFit fit;
    int64_t x1, x2;     // the view's x when it fits
  } rows[] = {
      {"Europe across 0, normal view", -10, 20, false, FrameFit::Here, Lon(-10), Lon(20)},
      {"Europe across 0, Pacific view", -10, 20, true, FrameFit::Normal, 0, 0},
      {"160 E to 170 W across 180, normal view", 160, -170, false, FrameFit::Pacific, 0, 0},
      {"160 E to 170 W across 180, Pacific view: 30 degrees", 160, -170, true, FrameFit::Here, 160 * 3600,
       190 * 3600},
      {"Australia, normal view", 100, 140, false, FrameFit::Here, Lon(100), Lon(140)},
      {"Australia, Pacific view", 100, 140, true, FrameFit::Here, 100 * 3600, 140 * 3600},
      {"the Americas, Pacific view", -170, -30, true, FrameFit::Here, 190 * 3600, 330 * 3600},
      {"10 E eastward round to 5 E crosses both", 10, 5, false, FrameFit::Nowhere, 0, 0},
      {"the same in the Pacific view", 10, 5, true, FrameFit::Nowhere, 0, 0},
      {"180 W to 180 E: the normal world", -180, 180, false, FrameFit::Here, 0, kWorldWidth},
      {"180 E to 180 W: the normal world too", 180, -180, false, FrameFit::Here, 0, kWorldWidth},
      {"180 W to 180 E in the Pacific view", -180, 180, true, FrameFit::Normal, 0, 0},
      {"0 to 0: the Pacific world", 0, 0, true, FrameFit::Here, 0, kWorldWidth},
      {"0 to 0 in the normal view", 0, 0, false, FrameFit::Pacific, 0, 0},
      {"west 180 E in the Pacific view starts in its middle", 180, -150, true, FrameFit::Here, 180 * 3600,
       210 * 3600},
      {"east edge on 0 in the Pacific view: its right side", 150, 0, true, FrameFit::Here, 150 * 3600, kWorldWidth},
      {"west edge on 0 in the Pacific view: its left side", 0, 30, true, FrameFit::Here, 0, 30 * 3600},
      {"east edge on 0 in the normal view", -30, 0, false, FrameFit::Here, Lon(-30), Lon(0)},
      {"equal edges", 20, 20, false, FrameFit::Equal, 0, 0},
      {"equal edges, Pacific view", 20, 20, true, FrameFit::Equal, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // The edges go in as normal map longitudes whichever view is shown. In the Pacific view x
    // counts from 0 degrees eastward, so 170 W becomes 190 * 3600 there.
    MapFrame f{Lon(r.west), Lat(10), Lon(r.east), Lat(-10)};
    EXPECT_EQ(LongitudesToView(f, r.pacific), r.fit);
    EXPECT_EQ(f.Y1, Lat(10));
    EXPECT_EQ(f.Y2, Lat(-10));
    // The edges are converted only when the frame fits the view shown. With another answer they
    // keep their values, so the caller can still use them for the other view.
    if (r.fit != FrameFit::Here) {
      EXPECT_EQ(f.X1, Lon(r.west)) << "left as given";
      continue;
    }
    EXPECT_EQ(f.X1, r.x1);
    EXPECT_EQ(f.X2, r.x2);
    // Read back from the view in the labels' longitudes, the same edges.
    MapCtx.Center = r.pacific;
    MapView v = Paper(2000, 2000);
    ASSERT_EQ(SetMapFrame(v, f, false, true, false), 0);
    const MapFrame read = FrameAsRead(v);
    auto same = [](int64_t a, int64_t b) { return (a - b) % kWorldWidth == 0; };  // 180 W is 180 E
    EXPECT_TRUE(same(read.X1, Lon(r.west))) << read.X1;
    EXPECT_TRUE(same(read.X2, Lon(r.east))) << read.X2;
    MapFrame again = read;
    EXPECT_EQ(LongitudesToView(again), FrameFit::Here);
    EXPECT_EQ(again.X1, v.X1);
    EXPECT_EQ(again.X2, v.X2);
    MapCtx.Center = false;
  }
}

// The one half turn: the view's x and the map's x, and which cell column the view shows.
TEST_F(MapCoord, ViewAndMapLongitudes) {
  // Half a turn applied twice leads back to the start, so MapX undoes ViewX in both views. The
  // sample points keep off the two edges and the middle, where one meridian has two valid x values
  // and the plain remainder would pick just one of them.
  for (const bool pacific : {false, true}) {
    MapCtx.Center = pacific;
    for (const int64_t x : {int64_t{1}, Lon(-90), Lon(0) - 1, Lon(0) + 1, Lon(90), kWorldWidth - 1}) {
      EXPECT_EQ(MapX(ViewX(x)), x);
      EXPECT_EQ(ViewX(x), pacific ? (x + kWorldWidth / 2) % kWorldWidth : x);
    }
    // 5-degree columns: the view's column 0 is 0 to 5 E in the Pacific view, the map's 36.
    for (int64_t c = 0; c < 72; ++c) EXPECT_EQ(MapColumn(c, 5), pacific ? (c + 36) % 72 : c);
    for (int64_t c = 0; c < 6; ++c) EXPECT_EQ(MapColumn(c, 60), pacific ? (c + 3) % 6 : c);
  }
  MapCtx.Center = false;
}

// The full width goes with y from 36000 to 612000, which is 80 N to 80 S. Both grid steps are
// 144000, or 40 degrees: nine across the width and four down the height of 576000.
TEST_F(MapCoord, WorldFrameOnFourToThree) {
  MapView v = Paper(2000, 1500);
  ASSERT_TRUE(SetWorldFrame(v));
  EXPECT_EQ(v.X1, 0);
  EXPECT_EQ(v.Y1, 36000);
  EXPECT_EQ(v.X2, 1296000);
  EXPECT_EQ(v.Y2, 612000);
  EXPECT_EQ(v.LongGridStep, 144000);
  EXPECT_EQ(v.LatGridStep, 144000);
  EXPECT_EQ(v.CoastLevel, 0);
  EXPECT_TRUE(v.Ready);
  EXPECT_EQ(v.DrawWidth, 2000);
}

// Swapped corners are put in order, values outside the world are clamped, and equal edges are
// refused. Clamping comes before the comparison: y from -10 to 0 becomes 0 to 0 and is refused as
// a line. Snapping moves 100000 to 56 * 1800 = 100800 and 120000 to 67 * 1800 = 120600.
TEST_F(MapCoord, FrameCases) {
  struct Row {
    const char *name;
    MapFrame in;
    bool snap, grid;
    int32_t err;
    MapFrame out;
  };
  const Row rows[] = {
      {"swapped corners", {400000, 300000, 300000, 200000}, false, false, 0, {300000, 200000, 400000, 300000}},
      {"x1 = x2", {300000, 100000, 300000, 200000}, false, false, 60040101, {}},
      {"y1 = y2", {300000, 100000, 400000, 100000}, false, false, 60040201, {}},
      {"configured default clamps y2", {0, 3600, 1296000, 644400}, false, true, 0, {0, 3600, 1296000, 612000}},
      {"snap by 1800", {0, 100000, 1296000, 120000}, true, true, 0, {0, 100800, 1296000, 120600}},
      {"clamped to a line", {-5, -10, 1296000, 0}, false, false, 60040201, {}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    MapView v = Paper(2000, 2000);
    ASSERT_TRUE(SetWorldFrame(v));
    ClearErrorStack();
    // The result of SetMapFrame must depend on its own checks and not on whether the stack already
    // holds something. The earlier entry also has to survive.
    PushErr(1010101);  // someone else's error, pushed before
    const int32_t e = SetMapFrame(v, r.in, r.snap, r.grid, false);
    EXPECT_EQ(e, r.err);
    if (e != 0) {
      // A refused frame leaves the view not ready although its old edges stay. The id is on the
      // stack twice, once where it was raised and once where SetMapFrame passed it on.
      EXPECT_FALSE(v.Ready);
      EXPECT_EQ(StackIds(), (std::vector<int32_t>{1010101, r.err, r.err}));
      EXPECT_EQ(ErrorSlot(3).passedOnId, 60100100);
      EXPECT_EQ(v.X1, 0);  // the old frame stays
      EXPECT_EQ(v.X2, 1296000);
      continue;
    }
    EXPECT_TRUE(v.Ready);
    EXPECT_EQ(StackIds(), std::vector<int32_t>{1010101});
    EXPECT_EQ(v.X1, r.out.X1);
    EXPECT_EQ(v.Y1, r.out.Y1);
    EXPECT_EQ(v.X2, r.out.X2);
    EXPECT_EQ(v.Y2, r.out.Y2);
    EXPECT_EQ(v.DX, r.out.X2 - r.out.X1);
    EXPECT_EQ(v.DY, r.out.Y2 - r.out.Y1);
  }
  ClearErrorStack();
  // The x edges are swapped in place before the frame is refused, so the caller's frame can change
  // even on an error.
  MapFrame f{10, 20, 5, 30};
  EXPECT_EQ(ValidateFrame(f), 60040301);
  EXPECT_EQ(f.X1, 5);
}

// The frame is a square of 36000 on paper twice as wide as high. Growing doubles the width to
// 72000, shrinking halves the height to 18000, and Aspect 0 leaves the square alone even though
// the last argument asks for the correction.
TEST_F(MapCoord, AspectCorrection) {
  MapView v = Paper(2000, 1000);  // 2:1
  MapCtx.Aspect = 2;               // grow
  ASSERT_EQ(SetMapFrame(v, MapFrame{360000, 180000, 396000, 216000}, false, true, true), 0);
  EXPECT_EQ(v.DX, 72000);  // the square frame grew to the paper's proportions
  EXPECT_EQ(v.DY, 36000);
  MapCtx.Aspect = 1;  // shrink
  ASSERT_EQ(SetMapFrame(v, MapFrame{360000, 180000, 396000, 216000}, false, true, true), 0);
  EXPECT_EQ(v.DX, 36000);
  EXPECT_EQ(v.DY, 18000);
  MapCtx.Aspect = 0;
  ASSERT_EQ(SetMapFrame(v, MapFrame{360000, 180000, 396000, 216000}, false, true, true), 0);
  EXPECT_EQ(v.DY, 36000);
  // Grown past the west edge: pushed back into the world.
  MapCtx.Aspect = 2;
  ASSERT_EQ(SetMapFrame(v, MapFrame{0, 180000, 36000, 216000}, false, true, true), 0);
  EXPECT_EQ(v.X1, 0);
  EXPECT_EQ(v.DX, 72000);
}

// Zooming keeps the centre: the frame from 108000 to 144000 has its middle at 126000, so 25
// percent gives a width of 9000 starting at 126000 - 4500 = 121500.
TEST_F(MapCoord, ZoomCases) {
  MapView v = Paper(2000, 2000);
  EXPECT_EQ(ZoomView(v, 25), 60050101);
  ASSERT_EQ(SetMapFrame(v, MapFrame{108000, 108000, 144000, 144000}, false, true, false), 0);
  ASSERT_EQ(ZoomView(v, 25), 0);
  EXPECT_EQ(v.X1, 121500);
  EXPECT_EQ(v.DX, 9000);
  EXPECT_EQ(v.DY, 9000);
  ASSERT_EQ(ZoomView(v, 0), 0);  // the last percentage again
  // A plain quarter of 9000 would be 2250. The width needn't be the exact percentage, which is why
  // the last check of this test asks only for more than three times the width.
  EXPECT_EQ(v.DX, 2160);
  ClearErrorStack();
  // Above 400 percent the zoom is refused, the frame stays, and the stored percentage reads 100
  // afterwards.
  EXPECT_EQ(ZoomView(v, 401), 60050201);
  EXPECT_EQ(MapCtx.ZoomPercent, 100);
  EXPECT_EQ(v.DX, 2160);
  ASSERT_EQ(ZoomView(v, 400), 0);
  EXPECT_GT(v.DX, 2160 * 3);
}

// The key codes 37, 38, 39 and 40 move the frame west, north, east and south. A view without a
// frame is refused first, then one whose grid step is 0, since that step is the distance of a pan.
TEST_F(MapCoord, PanCases) {
  MapView v = Paper(2000, 1500);
  EXPECT_EQ(PanView(v, 39, false, nullptr), 60080101);
  ASSERT_TRUE(SetWorldFrame(v));
  v.LongGridStep = 0;
  EXPECT_EQ(PanView(v, 39, false, nullptr), 60080201);
  ASSERT_EQ(SetMapFrame(v, MapFrame{1224000, 108000, 1296000, 144000}, false, true, false), 0);
  ClearErrorStack();
  // Reaching the edge of the world counts as a warning: the id is returned, but nothing stays
  // pending and nothing is shown unless ShowWarningErrors is set.
  EXPECT_EQ(PanView(v, 39, false, nullptr), 60080501);
  EXPECT_FALSE(ErrorPending());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(v.X2, 1296000);
  ShowWarningErrors = 1;
  EXPECT_EQ(PanView(v, 39, true, nullptr), 60080501);
  EXPECT_EQ(Shown().size(), 1u);
  // Taken before the pan, because setting the moved frame may work out the grid step anew.
  const int64_t step = v.LongGridStep;
  ASSERT_EQ(PanView(v, 37, false, nullptr), 0);
  EXPECT_EQ(v.X1, 1224000 - step);
  ASSERT_EQ(PanView(v, 40, true, nullptr), 0);
  // This pan moves the frame by 36000, its own height, so the new top edge lies on the old bottom
  // edge.
  EXPECT_EQ(v.Y1, 144000);
  EXPECT_EQ(PanView(v, 13, false, nullptr), 0);
  ASSERT_EQ(SetMapFrame(v, MapFrame{0, 36000, 72000, 72000}, false, true, false), 0);
  EXPECT_EQ(PanView(v, 37, false, nullptr), 60080301);
  // The way north is closed at 36000, or 80 N, although SetMapFrame accepts frames that begin
  // nearer the pole.
  EXPECT_EQ(PanView(v, 38, false, nullptr), 60080401);
  ASSERT_EQ(SetMapFrame(v, MapFrame{0, 576000, 72000, 612000}, false, true, false), 0);
  EXPECT_EQ(PanView(v, 40, false, nullptr), 60080601);
}

// The level follows the width of the frame: below 5 degrees it is 3, below 10 it is 2, below 60 it
// is 1, and from 60 on it is 0. The rows sit on both sides of each limit.
TEST_F(MapCoord, CoastLevels) {
  const std::pair<int, int> rows[] = {{4, 3}, {5, 2}, {9, 2}, {10, 1}, {59, 1}, {60, 0}};
  for (auto [deg, level] : rows) {
    MapView v = Paper(2000, 2000);
    ASSERT_EQ(SetMapFrame(v, MapFrame{648000, 200000, 648000 + deg * 3600, 300000}, false, false, false), 0);
    EXPECT_EQ(v.CoastLevel, level) << deg;
  }
}

// At one metre per second of arc, dx is also the width in metres. The bar is the shortest step
// that reaches a twentieth of it: 6000 / 20 = 300 gives 500 m. Beyond the longest step the bar
// stays at 4000 km. For 2500 m the whole-number value is 2, but the text keeps 2.5.
TEST_F(MapCoord, ScaleBar) {
  struct Row {
    int64_t dx;
    int32_t length, value;
    const char *unit, *text;
  };
  const Row rows[] = {
      {6000, 500, 500, "m", "500 m"},          // W / 20 = 300 m
      {60000, 5000, 5, "km", "5 km"},          // W / 20 = 3000 m
      {40000, 2500, 2, "km", "2.5 km"},        // the 2500 m bar
      {30, 0, 0, "m", "0 m"},                  // t <= 2: no length
      {1000000000, 4000000, 4000, "km", "4000 km"},
  };
  for (const Row &r : rows) {
    MapView v;
    v.DX = r.dx;
    v.DrawWidth = 2000;
    v.MetresPerSecond = 1;
    ComputeScaleBar(v);
    EXPECT_EQ(v.ScaleBarMetres, r.length) << r.dx;
    EXPECT_EQ(v.ScaleBarValue, r.value) << r.dx;
    EXPECT_EQ(v.ScaleBarUnit, r.unit) << r.dx;
    EXPECT_EQ(ScaleBarText(v), r.text) << r.dx;
    // The product is taken in 64 bits: 4000000 * 2000 is more than 32 bits hold.
    EXPECT_EQ(v.ScaleBarLength, static_cast<int32_t>(int64_t{r.length} * 2000 / r.dx));
  }
  MapView v;
  v.DX = 6000;
  v.DrawWidth = 2000;
  v.MetresPerSecond = 1;
  ComputeScaleBar(v);
  ComputeFrameMetres(v);
  EXPECT_EQ(v.ScaleBarLength, 166);
  // Integer division counts whole bars: 500 * 2000 / 6000 is cut to 166, 2000 / 166 is 12, and 12
  // bars of 500 m make 6000.
  EXPECT_EQ(v.FrameMetres, 2000 / 166 * 500);
  v.MetresPerSecond = 0.0001;  // narrower than a metre: no bar, no division by 0
  ComputeScaleBar(v);
  EXPECT_EQ(v.ScaleBarLength, 0);
  ComputeFrameMetres(v);
  EXPECT_EQ(v.FrameMetres, 0);
  v.MetresPerSecond = 0;
  ComputeScaleBar(v);
  EXPECT_EQ(v.ScaleBarUnit, "");
  EXPECT_EQ(ScaleBarText(v), "");
}

TEST_F(MapCoord, MetresPerSecondAgreesWithGeod) {
  // Frames whose edges' mean latitude is 0, 30, 48, 60 and 75 degrees north.
  const int lats[] = {0, 30, 48, 60, 75};
  std::string input;
  // Each line asks for the distance between two points one arc second apart on the same parallel,
  // which is what MetresPerSecond states for a frame whose mean latitude is m.
  for (int m : lats) input += std::to_string(m) + "N 0E " + std::to_string(m) + "N 0d0'1\"E\n";
  const std::string file = dir_.Path("geod.txt");
  WriteAll(file, input);
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/geod", "+R=6377338.569692246", "-I", "-F", "%.6f", file}, out), 0);
  std::stringstream s(out);
  constexpr int32_t steps[] = {4000000, 2000000, 1000000, 500000, 250000, 100000, 50000, 25000, 10000, 5000,
                               2500,    1000,    500,     250,    100,    50,     25,    10,    5,     2};
  for (int m : lats) {
    std::string a, b;
    double metres = 0;
    // The inverse mode prints two azimuths before the distance, so the first two words are read
    // and dropped.
    ASSERT_TRUE(s >> a >> b >> metres);
    MapView v = Paper(2000, 2000);
    const int64_t y = 324000 - m * 3600;
    ASSERT_EQ(SetMapFrame(v, MapFrame{600000, y - 3600, 600000 + 7200, y + 3600}, false, true, false), 0);
    EXPECT_NEAR(v.MetresPerSecond, metres, 2e-6) << m;
    // The bar is the shortest step at least a twentieth of the frame's width.
    const double t = v.DX * metres / 20;
    EXPECT_GE(v.ScaleBarMetres, t) << m;
    // The steps run from long to short, so the first one below the bar is its next shorter
    // neighbour. On the equator the frame is about 222600 m wide, a twentieth is about 11130 m,
    // the bar is 25000 and the neighbour 10000 is too short.
    for (int32_t st : steps)
      if (st < v.ScaleBarMetres) {
        EXPECT_LT(st, t) << m;
        break;
      }
  }
}

// Paper x is (x - X1) * 2000 / DX and y works the same way with the height: (324000 - 36000) *
// 1500 / 576000 = 750. A point outside the frame is refused and its y keeps the map value.
TEST_F(MapCoord, PaperConversion) {
  MapView v = Paper(2000, 1500);
  ASSERT_TRUE(SetWorldFrame(v));
  int64_t x = 648000, y = 324000;
  ASSERT_TRUE(PointToPaper(v, x, y));
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(y, 750);
  x = 0, y = 36000;
  ASSERT_TRUE(PointToPaper(v, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  x = 5, y = 10;
  EXPECT_FALSE(PointToPaper(v, x, y));
  EXPECT_EQ(y, 10);
  int64_t ax, ay, bx, by;
  // A segment needs both ends, so an end outside is converted as well: -36000 * 1500 / 576000 =
  // -93.75, cut to -93. The second segment lies wholly above the frame and is refused.
  ASSERT_TRUE(SegmentToPaper(v, 648000, 0, 648000, 324000, ax, ay, bx, by));
  EXPECT_EQ(ay, -93);  // outside the frame: the canvas clips
  EXPECT_EQ(by, 750);
  EXPECT_FALSE(SegmentToPaper(v, 0, 0, 100, 30000, ax, ay, bx, by));
}

}  // namespace
