/*
 * Turns degrees into map coordinates and back, and fixes which part of the world a MapView shows.
 * Coordinates are arc-seconds counted east from 180 W and south from 90 N, so Greenwich is 648000
 * and the equator 324000; MapCtx.Center shifts view longitudes by half a turn. SetMapFrame checks,
 * snaps and fits a frame, then derives ground scale, scale bar and coast level. SetWorldFrame,
 * ZoomView and PanView go through it, and the paper conversions use the spans and drawing size it
 * stored.
 */
#include "map/MapCoord.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "map/MapContext.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
struct SnapStep {
  int64_t minSpan, step;
};
// Ordered from large to small, as SnapStepFor takes the first row whose minSpan is not above the
// span: a span of 100000 snaps to 7200.
constexpr SnapStep kSnapSteps[] = {{324000, 36000}, {164000, 18000}, {72000, 7200}, {36000, 3600},
                                   {18000, 1800},   {9000, 900},     {3600, 600},   {1800, 180},
                                   {900, 60},       {450, 30},       {180, 15}};
// The falling order matters twice: GridStepFor returns the coarsest step that fits, and
// StepGridSteps moves to a neighbour.
constexpr int64_t kGridSteps[] = {144000, 108000, 72000, 54000, 36000, 18000, 14400, 7200,
                                  3600,   1800,   1200,  900,   600,   300,   144,   120,
                                  60,     30,     15,    10,    5,     2,     1};
constexpr int32_t kScaleBarSteps[] = {4000000, 2000000, 1000000, 500000, 250000, 100000, 50000,
                                      25000,   10000,   5000,    2500,   1000,   500,    250,
                                      100,     50,      25,      10,     5,      2};
constexpr char kDegreeSign = static_cast<char>(176);

int64_t SnapStepFor(int64_t span) {
  for (const SnapStep &s : kSnapSteps)
    if (s.minSpan <= span) return s.step;
  return 1;
}

void StoreFrame(MapView &v, const MapFrame &f) {
  v.Y1 = f.Y1, v.X1 = f.X1, v.Y2 = f.Y2, v.X2 = f.X2;
  v.DY = v.Y2 - v.Y1;
  v.DX = v.X2 - v.X1;
}

// Puts the corners in order in place and returns the finding without pushing it, so that
// SetMapFrame can drop 60040301 and mend the frame.
int32_t CheckFrame(MapFrame &f) {
  if (f.X1 > f.X2) std::swap(f.X1, f.X2);
  if (f.X1 == f.X2) return 60040101;
  if (f.Y1 > f.Y2) std::swap(f.Y1, f.Y2);
  if (f.Y1 == f.Y2) return 60040201;
  if (f.X1 < 0 || f.X2 > kWorldWidth || f.Y1 < kFrameTop || f.Y2 > kFrameBottom) return 60040301;
  return 0;
}

// Wants span / step within three of target. For a span of 72000 and a target of 6, 36000 gives 2
// and is passed over, 18000 gives 4 and is taken.
int64_t GridStepFor(int64_t span, int32_t target) {
  for (int64_t g : kGridSteps) {
    const int64_t n = span / g;
    if (n >= target - 3 && n <= target + 3) return g;
  }
  return 1;
}
}  // namespace

// Minutes and seconds of 60 are accepted. 10 degrees 30 minutes are 37800 seconds, so N gives
// 324000 - 37800 = 286200 and E gives 685800. arcSec keeps its value on a refusal.
int32_t DmsToArcSec(int32_t deg, int32_t min, int32_t sec, char hemisphere, int32_t &arcSec) {
  if (deg < 0 || min < 0 || min > 60 || sec < 0 || sec > 60) return PushErr(60010201);
  const int64_t t = int64_t{deg} * 3600 + min * 60 + sec;
  int64_t r = 0;
  bool latitude = false;
  switch (hemisphere) {
    case 'E': r = 648000 + t; break;
    case 'W': r = 648000 - t; break;
    case 'N': r = 324000 - t; latitude = true; break;
    case 'S': r = 324000 + t; latitude = true; break;
    default: return PushErr(60010101, 0, std::string(1, hemisphere));
  }
  // North of 90 N or west of 180 W would be negative: no place on the map.
  if (r < 0 || r > (latitude ? kWorldBottom : kWorldWidth)) return PushErr(60010201);
  arcSec = static_cast<int32_t>(r);
  return 0;
}

int32_t DmsToArcSecReal(int32_t deg, int32_t min, char hemisphere, double sec, double &arcSec) {
  if (!std::isfinite(sec) || sec < 0 || sec > 60) return PushErr(60010201);
  const double s = std::nearbyint(sec);
  int32_t whole = 0;
  const int32_t r = DmsToArcSec(deg, min, static_cast<int32_t>(s), hemisphere, whole);
  if (r != 0) return r;
  // The fraction lies toward the pole or the date line like the seconds themselves.
  const double frac = (hemisphere == 'N' || hemisphere == 'W') ? s - sec : sec - s;
  const double v = whole + frac;
  const bool latitude = hemisphere == 'N' || hemisphere == 'S';
  // The rest can step over the edge though the whole part passed: 90 degrees and 0.4 seconds N
  // ends at -0.4.
  if (v < 0 || v > (latitude ? kWorldBottom : kWorldWidth)) return PushErr(60010201);
  arcSec = v;
  return 0;
}

void ArcSecToDms(int32_t value, bool isLatitude, Dms &dms) {
  int32_t v = 0;
  if (isLatitude) {
    dms.Hemisphere = value > 324000 ? 'S' : 'N';
    v = value > 324000 ? value - 324000 : 324000 - value;
  } else {
    dms.Hemisphere = value > 648000 ? 'E' : 'W';
    v = value > 648000 ? value - 648000 : 648000 - value;
  }
  dms.Deg = v / 3600;
  dms.Min = (v - dms.Deg * 3600) / 60;
  dms.Sec = v % 60;
}

// The two world edges are one meridian: 0 and 1296000 both give 648000, and 648000 gives 1296000,
// so 0 returns from a round trip as 1296000. EdgeInView settles this for frame edges.
int64_t CenterShift(int64_t x) { return x <= 648000 ? x + 648000 : x - 648000; }
double CenterShift(double x) { return x <= 648000 ? x + 648000 : x - 648000; }

int64_t ViewX(int64_t mapX) { return MapCtx.Center ? CenterShift(mapX) : mapX; }
double ViewX(double mapX) { return MapCtx.Center ? CenterShift(mapX) : mapX; }
// Half a turn is its own inverse.
int64_t MapX(int64_t viewX) { return ViewX(viewX); }
double MapX(double viewX) { return ViewX(viewX); }

int64_t MapColumn(int64_t viewColumn, int64_t cellDegrees) {
  if (!MapCtx.Center || cellDegrees <= 0) return viewColumn;
  // The middle of the column, so that no edge lands on the seam.
  const int64_t cell = cellDegrees * 3600;
  // With cells of 15 degrees, column 12 starts at 648000, which would shift to 1296000 and column
  // 24, past the last one; its middle 675000 shifts to 27000 and column 0.
  return MapX(viewColumn * cell + cell / 2) / cell;
}

namespace {
// A frame edge in a view: on the view's own edge, the west edge is its left side and the
// east edge its right side.
int64_t EdgeInView(int64_t mapX, bool east, bool center) {
  const int64_t x = center ? CenterShift(mapX) : mapX;
  if (x == 0 || x == kWorldWidth) return east ? kWorldWidth : 0;
  return x;
}
bool Fits(const MapFrame &f, bool center, int64_t &x1, int64_t &x2) {
  x1 = EdgeInView(f.X1, false, center);
  x2 = EdgeInView(f.X2, true, center);
  return x1 < x2;
}
}  // namespace

// Rewrites frame when it fits the asked view; otherwise frame is untouched. Map longitudes 1200000
// to 100000 cross the date line: uncentred they do not rise, centred they become 552000 to 748000,
// so the uncentred view answers Pacific.
FrameFit LongitudesToView(MapFrame &frame, bool center) {
  if (frame.X1 < 0 || frame.X1 > kWorldWidth || frame.X2 < 0 || frame.X2 > kWorldWidth) return FrameFit::Equal;
  int64_t x1 = 0, x2 = 0;
  if (Fits(frame, center, x1, x2)) {
    frame.X1 = x1;
    frame.X2 = x2;
    return FrameFit::Here;
  }
  if (Fits(frame, !center, x1, x2)) return center ? FrameFit::Normal : FrameFit::Pacific;
  // One meridian for both edges: the whole world only where it is the view's edge.
  return (frame.X1 - frame.X2) % kWorldWidth == 0 ? FrameFit::Equal : FrameFit::Nowhere;
}

FrameFit LongitudesToView(MapFrame &frame) { return LongitudesToView(frame, MapCtx.Center); }

// In a centred view X1 can come out larger than X2, when the frame crosses the date line;
// LongitudesToView accepts that when the frame is restored.
MapFrame FrameAsRead(const MapView &view) { return MapFrame{MapX(view.X1), view.Y1, MapX(view.X2), view.Y2}; }

// With seconds at -1 the whole number in value is shown; otherwise seconds is the full coordinate
// with its fraction and value is ignored.
void ArcSecToText(int32_t value, bool isLatitude, bool withHemisphere, bool commaFormat, double seconds,
                  bool shiftPacific, std::string &text) {
  const bool shift = MapCtx.Center && !isLatitude && shiftPacific;
  Dms d;
  int64_t milli = 0;
  if (seconds == -1) {
    ArcSecToDms(shift ? static_cast<int32_t>(MapX(int64_t{value})) : value, isLatitude, d);
  } else {
    // Split once in thousandths, so 59.9996 seconds carry into the minute and the fraction
    // of a northern or western coordinate is counted from the equator or the meridian.
    const double c = shift ? MapX(seconds) : seconds;
    const int64_t m = std::llround(c * 1000);
    const int64_t centre = isLatitude ? 324000000 : 648000000;
    const char high = isLatitude ? 'S' : 'E', low = isLatitude ? 'N' : 'W';
    d.Hemisphere = m > centre ? high : low;
    const int64_t a = m > centre ? m - centre : centre - m;
    milli = a % 1000;
    const int64_t t = a / 1000;
    d.Deg = static_cast<int32_t>(t / 3600);
    d.Min = static_cast<int32_t>(t % 3600 / 60);
    d.Sec = static_cast<int32_t>(t % 60);
  }
  std::string suffix;
  if (milli != 0) {
    // The blanks of the padding must become zeros: 5 thousandths read .005.
    suffix = IntStr(static_cast<int32_t>(milli), 3);
    std::replace(suffix.begin(), suffix.end(), ' ', '0');
    suffix = "." + suffix;
  }
  if (commaFormat) {
    text = IntStr(d.Deg) + "," + IntStr(d.Min) + "," + IntStr(d.Sec, 2) + suffix + "," + d.Hemisphere;
    return;
  }
  bool zero = false;
  if (d.Sec != 0 || milli != 0)
    text = IntStr(d.Deg, 3) + kDegreeSign + IntStr(d.Min, 2) + "'" + IntStr(d.Sec, 2) + suffix + "\"";
  else if (d.Min != 0)
    text = IntStr(d.Deg, 3) + kDegreeSign + IntStr(d.Min) + "'";
  else {
    text = IntStr(d.Deg, 3) + kDegreeSign;
    zero = d.Deg == 0;
  }
  if (withHemisphere && !zero) text += d.Hemisphere;
}

// Stricter than SetMapFrame: a frame outside the world is refused here, not clamped. The corners
// may come back swapped.
int32_t ValidateFrame(MapFrame &frame) {
  const int32_t r = CheckFrame(frame);
  return r ? PushErr(r) : 0;
}

// The loop runs at most twice: an aspect correction yields a new frame that goes through check,
// clamp and snapping again, and corrected stops a second one. Ready is set only at the end, so a
// refused frame leaves the view not ready.
int32_t SetMapFrame(MapView &view, const MapFrame &frameIn, bool snapToGrid, bool computeGrid,
                    bool adjustAspect) {
  MapFrame f = frameIn;
  view.Ready = false;
  bool corrected = false;
  for (;;) {
    // Only the outside-the-world finding is dropped: the clamp below mends it, and what
    // others pushed before stays on the stack.
    int32_t r = CheckFrame(f);
    if (r != 0 && r != 60040301) {
      PushErr(r);
      return PushErr(r, 60100100);
    }
    if (f.X1 < 0 || f.X1 > kWorldWidth) f.X1 = 0;
    if (f.Y1 < 0 || f.Y1 > kFrameBottom) f.Y1 = 0;
    if (f.Y2 < 0 || f.Y2 > kFrameBottom) f.Y2 = kFrameBottom;
    if (f.X2 < 0 || f.X2 > kWorldWidth) f.X2 = kWorldWidth;
    // A frame the clamp squeezed to a line would divide by zero later.
    r = f.X1 >= f.X2 ? 60040101 : f.Y1 >= f.Y2 ? 60040201 : 0;
    if (r != 0) {
      PushErr(r);
      return PushErr(r, 60100100);
    }
    view.DrawWidth = view.PaperWidth;
    view.DrawHeight = view.PaperHeight;
    StoreFrame(view, f);
    if (snapToGrid) {
      int64_t s = SnapStepFor(view.DY);
      // Rounds to the nearest multiple: a span of 100000 has the step 7200, and 200000 becomes
      // 201600. Each axis takes its step from its own span.
      view.Y1 = (view.Y1 + s / 2) / s * s;
      view.Y2 = (view.Y2 + s / 2) / s * s;
      view.DY = view.Y2 - view.Y1;
      s = SnapStepFor(view.DX);
      view.X1 = (view.X1 + s / 2) / s * s;
      view.X2 = (view.X2 + s / 2) / s * s;
      view.DX = view.X2 - view.X1;
      if (view.DX <= 0 || view.DY <= 0) {  // snapped onto one grid line
        r = view.DX <= 0 ? 60040101 : 60040201;
        PushErr(r);
        return PushErr(r, 60100100);
      }
    }
    const int32_t mode = MapCtx.Aspect;
    if (adjustAspect && !corrected && mode != 0 && view.Aspect > 0) {
      // Above 1 the frame is too wide for view.Aspect, below 1 too tall. A tenth either way is let
      // pass, and frames whose mean side reaches AspectLimit keep their shape.
      const double ratio = (static_cast<double>(view.DX) / static_cast<double>(view.DY)) / view.Aspect;
      if ((ratio < 0.9 || ratio > 1.1) && (view.DY + view.DX) / 2 < MapCtx.AspectLimit) {
        MapFrame c{view.X1, view.Y1, view.X2, view.Y2};
        const int64_t dx = view.DX, dy = view.DY;
        // Mode 1 shortens the side that is too long, another mode lengthens the short one. A
        // square of 40000 with an Aspect of 1.6 has the ratio 0.625: mode 2 adds 12000 left and
        // right for a width of 64000.
        if (ratio > 1 && mode == 1) {
          const int64_t d = (dx - static_cast<int64_t>(dx / ratio)) / 2;
          c.X1 += d, c.X2 -= d;
        } else if (ratio > 1) {
          const int64_t d = (static_cast<int64_t>(dy * ratio) - dy) / 2;
          c.Y1 -= d, c.Y2 += d;
        } else if (mode == 1) {
          const int64_t d = (dy - static_cast<int64_t>(dy * ratio)) / 2;
          c.Y1 += d, c.Y2 -= d;
        } else {
          const int64_t d = (static_cast<int64_t>(dx / ratio) - dx) / 2;
          c.X1 -= d, c.X2 += d;
        }
        // A lengthened frame that passes the world's edge is moved inward at full size; if it is
        // too long even then, the clamp of the next round cuts it.
        if (c.X1 < 0) c.X2 += -c.X1, c.X1 = 0;
        if (c.Y1 < kFrameTop) c.Y2 += kFrameTop - c.Y1, c.Y1 = kFrameTop;
        if (c.X2 > kWorldWidth) c.X1 -= c.X2 - kWorldWidth, c.X2 = kWorldWidth;
        if (c.Y2 > kFrameBottom) c.Y1 -= c.Y2 - kFrameBottom, c.Y2 = kFrameBottom;
        f = c;
        corrected = true;
        continue;
      }
    }
    break;
  }
  // Edge latitudes in whole degrees, north positive. A second of longitude shrinks with the cosine
  // of their mean m, written as sin(90 - m): 50 N to 30 N gives m = 40 and about 0.77 of the
  // length at the equator.
  const int64_t a = 90 - (view.Y1 + 1800) / 3600;
  const int64_t b = 90 - (view.Y2 + 1800) / 3600;
  const int64_t m = std::llabs(a + b) / 2;
  view.MetresPerSecond = std::sin((90 - m) * M_PI / 180) * kEarthRadius * 2 * M_PI / 1296000;
  if (computeGrid) ComputeGridSteps(view);
  ComputeScaleBar(view);
  const int64_t w = view.DX / 3600;
  view.CoastLevel = w < 5 ? 3 : w < 10 ? 2 : w < 60 ? 1 : 0;
  view.Ready = true;
  return 0;
}

void ComputeGridSteps(MapView &view) {
  view.LongGridStep = GridStepFor(view.DX, MapCtx.MinLongGrid);
  view.LatGridStep = GridStepFor(view.DY, MapCtx.MinLatGrid);
}

void ComputeScaleBar(MapView &view) {
  view.ScaleBarLength = 0;
  view.ScaleBarMetres = 0;
  if (view.MetresPerSecond == 0) {
    view.ScaleBarValue = 0;
    view.ScaleBarUnit.clear();
    view.MetresPerUnit = 0;
    return;
  }
  const double w = static_cast<double>(view.DX) * view.MetresPerSecond;
  view.MetresPerUnit = view.DrawWidth > 0 ? w / static_cast<double>(view.DrawWidth) : 0;
  // The bar is to be at least a twentieth of the width: 900000 metres give t = 45000, 25000 is the
  // first step below it, so the one before, 50000, is taken. At 40 metres or less no step is below
  // t and the length stays 0.
  const double t = w / 20;
  int32_t length = 0;
  for (size_t i = 1; i < std::size(kScaleBarSteps); ++i) {
    if (kScaleBarSteps[i] < t) {
      length = kScaleBarSteps[i - 1];
      break;
    }
  }
  // Near the poles a frame can be narrower than a metre: no bar rather than a division by 0.
  const double whole = std::trunc(w);
  if (whole >= 1)
    view.ScaleBarLength = static_cast<int32_t>(std::trunc(static_cast<double>(length) * view.DrawWidth / whole));
  view.ScaleBarMetres = length;
  if (length > 2000) {
    // Whole kilometres, so 2500 gives 2; ScaleBarMetres keeps the exact length, from which
    // ScaleBarText makes 2.5 km.
    view.ScaleBarValue = length / 1000;
    view.ScaleBarUnit = "km";
  } else {
    view.ScaleBarValue = length;
    view.ScaleBarUnit = "m";
  }
}

void ComputeFrameMetres(MapView &view) {
  if (view.ScaleBarLength < 1) {
    view.FrameMetres = 0;
    return;
  }
  // Integer division counts whole bars: a width of 1850 with a bar of 100 for 50 km gives 18 bars,
  // 900000 metres.
  const int64_t v = view.DrawWidth / view.ScaleBarLength * view.ScaleBarValue * (view.ScaleBarUnit == "km" ? 1000 : 1);
  view.FrameMetres = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

std::string ScaleBarText(const MapView &view) {
  if (view.ScaleBarUnit.empty()) return "";
  if (view.ScaleBarUnit != "km") return IntStr(view.ScaleBarValue) + " m";
  const int32_t m = view.ScaleBarMetres;
  std::string t = IntStr(m / 1000);
  if (m % 1000 != 0) {
    std::string frac = IntStr(m % 1000, 3);
    std::replace(frac.begin(), frac.end(), ' ', '0');
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    t += "." + frac;
  }
  return t + " km";
}

bool SetWorldFrame(MapView &view) {
  view.DY = view.DX = 0;
  view.Ready = false;
  const int32_t r = SetMapFrame(view, MapFrame{0, kFrameTop, kWorldWidth, kFrameBottom}, true, true, true);
  view.CoastLevel = 0;
  MapCtx.BitmapCount = 0;
  return r == 0;
}

// Takes view coordinates and overwrites them on success alone. The frame's edges count as inside,
// so X2 lands on DrawWidth itself.
bool PointToPaper(const MapView &view, int64_t &x, int64_t &y) {
  if (view.DX <= 0 || view.DY <= 0) return false;
  if (x < view.X1 || x > view.X2 || y < view.Y1 || y > view.Y2) return false;
  x = (x - view.X1) * view.DrawWidth / view.DX;
  y = (y - view.Y1) * view.DrawHeight / view.DY;
  return true;
}

// Drops a segment only if its bounding box misses the frame. The ends are not clipped, so they can
// lie off the paper, even at negative positions.
bool SegmentToPaper(const MapView &view, int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t &pax,
                    int64_t &pay, int64_t &pbx, int64_t &pby) {
  if (view.DX <= 0 || view.DY <= 0) return false;
  if (std::max(ax, bx) < view.X1 || std::min(ax, bx) > view.X2 || std::max(ay, by) < view.Y1 ||
      std::min(ay, by) > view.Y2)
    return false;
  pax = (ax - view.X1) * view.DrawWidth / view.DX;
  pay = (ay - view.Y1) * view.DrawHeight / view.DY;
  pbx = (bx - view.X1) * view.DrawWidth / view.DX;
  pby = (by - view.Y1) * view.DrawHeight / view.DY;
  return true;
}

int32_t ZoomView(MapView &view, int32_t percent) {
  if (!view.Ready) return PushErr(60050101);
  if (percent != 0) MapCtx.ZoomPercent = percent;
  const int32_t p = MapCtx.ZoomPercent;
  if (p < 1 || p > 400) {
    // The refused value was already stored; without the reset the next call with percent 0 would
    // meet it again.
    MapCtx.ZoomPercent = 100;
    return PushErr(60050201, 0, IntStr(p));
  }
  // Each side moves by (p - 100) / 200 of the span, so the new span is p percent of the old: 400
  // adds 1.5 spans on each side.
  int64_t dy = static_cast<int64_t>(std::trunc((p - 100) * (static_cast<double>(view.DY) / 25) / 8));
  int64_t dx = static_cast<int64_t>(std::trunc((p - 100) * (static_cast<double>(view.DX) / 25) / 8));
  if (dy == 0) dy = 1;
  if (dx == 0) dx = 1;
  const MapFrame f{view.X1 - dx, view.Y1 - dy, view.X2 + dx, view.Y2 + dy};
  const int32_t r = SetMapFrame(view, f, true, true, true);
  return r ? PushErr(r, 60050200) : 0;
}

// key takes the Windows arrow key codes 37 to 40 for left, up, right and down; another key changes
// nothing and returns 0. A move across the world's edge is refused whole, not shortened.
int32_t PanView(MapView &view, int key, bool byPage, void *owner) {
  if (!view.Ready) return PushErr(60080101);
  if (view.LongGridStep == 0 || view.LatGridStep == 0) return PushErr(60080201);
  const int64_t ew = byPage ? view.DX : view.LongGridStep;
  const int64_t ns = byPage ? view.DY : view.LatGridStep;
  MapFrame f{view.X1, view.Y1, view.X2, view.Y2};
  int32_t refusal = 0;
  switch (key) {
    case 37:
      if (f.X1 - ew < 0) refusal = 60080301;
      else f.X1 -= ew, f.X2 -= ew;
      break;
    case 38:
      if (f.Y1 - ns < kFrameTop) refusal = 60080401;
      else f.Y1 -= ns, f.Y2 -= ns;
      break;
    case 39:
      if (f.X2 + ew > kWorldWidth) refusal = 60080501;
      else f.X1 += ew, f.X2 += ew;
      break;
    case 40:
      if (f.Y2 + ns > kFrameBottom) refusal = 60080601;
      else f.Y1 += ns, f.Y2 += ns;
      break;
    default:
      return 0;
  }
  if (refusal != 0) {
    PushAndShowError(refusal, 0, owner, "");
    return refusal;
  }
  // Without snapping, fitting or new grid steps the frame keeps its exact size, and steps chosen
  // through StepGridSteps survive the move.
  const int32_t r = SetMapFrame(view, f, false, false, false);
  return r ? PushErr(r, 60080700) : 0;
}

// Moves each grid step one place in kGridSteps: finer turns 36000 into 18000. A step at the end of
// the table or missing from it stays, and the result is true if either moved.
bool StepGridSteps(MapView &view, bool finer) {
  constexpr int n = static_cast<int>(std::size(kGridSteps));
  bool moved = false;
  for (int64_t *step : {&view.LongGridStep, &view.LatGridStep}) {
    for (int i = 0; i < n; ++i) {
      if (kGridSteps[i] != *step) continue;
      if (!finer && i > 0) {
        *step = kGridSteps[i - 1];
        moved = true;
      } else if (finer && i + 1 < n) {
        *step = kGridSteps[i + 1];
        moved = true;
      }
      break;
    }
  }
  return moved;
}
