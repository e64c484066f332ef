#include "map/MapLayers.h"

#include <algorithm>
#include <cmath>

#include "map/MapContext.h"
#include "map/MapDrawnObjects.h"
#include "map/MapObjects.h"
#include "map/MapVectors.h"
#include "support/HSfil2.h"
#include "support/hserr2.h"

using vxgdi::Canvas;
using vxgdi::Point;

namespace {

const ObjectTypeDef &TypeOf(int32_t t) {
  static const ObjectTypeDef none;
  return t >= 1 && t <= kObjectTypeCount ? MapCtx.ObjectTypes[t] : none;
}

void LabelFont(Canvas &canvas, const ObjectTypeDef &t) {
  canvas.font.name = t.TextFont.empty() ? "Arial" : t.TextFont;
  canvas.font.SetPoints(std::trunc(t.Size * 1.31));
  canvas.font.colour = t.LabelColor;
  canvas.font.style = static_cast<uint8_t>(t.Attribute & 15);
}

void TypePen(Canvas &canvas, const ObjectTypeDef &t) {
  canvas.pen = vxgdi::Pen{t.Color, t.Size, PenStyleOf(t.Attribute)};
}

double PaperX(const MapView &v, double x) { return (x - static_cast<double>(v.X1)) * v.DrawWidth / v.DX; }
double PaperY(const MapView &v, double y) { return (y - static_cast<double>(v.Y1)) * v.DrawHeight / v.DY; }
double ShownX(double x) { return ViewX(x); }

// Sutherland-Hodgman against the drawing 0..DrawWidth x 0..DrawHeight.
std::vector<Point> ClipPolygon(const MapView &v, const std::vector<std::pair<double, double>> &in) {
  std::vector<std::pair<double, double>> poly = in;
  const double w = static_cast<double>(v.DrawWidth), h = static_cast<double>(v.DrawHeight);
  for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
    auto inside = [&](const std::pair<double, double> &p) {
      return edge == 0 ? p.first >= 0 : edge == 1 ? p.first <= w : edge == 2 ? p.second >= 0 : p.second <= h;
    };
    auto cross = [&](const std::pair<double, double> &a, const std::pair<double, double> &b) {
      const double t = edge == 0 ? (0 - a.first) / (b.first - a.first)
                       : edge == 1 ? (w - a.first) / (b.first - a.first)
                       : edge == 2 ? (0 - a.second) / (b.second - a.second)
                                   : (h - a.second) / (b.second - a.second);
      return std::make_pair(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second));
    };
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const auto &a = poly[(i + poly.size() - 1) % poly.size()], &b = poly[i];
      if (inside(b)) {
        if (!inside(a)) out.push_back(cross(a, b));
        out.push_back(b);
      } else if (inside(a)) {
        out.push_back(cross(a, b));
      }
    }
    poly = std::move(out);
  }
  std::vector<Point> pts;
  for (const auto &p : poly)
    pts.push_back({static_cast<int32_t>(std::lround(p.first)) + v.OffsetX, static_cast<int32_t>(std::lround(p.second)) + v.OffsetY});
  return pts;
}

// The label point of a named line or polygon is a text by its number, whatever the table says:
// an older object-type table made it a line type, which drew it as a stray vertex.
const ObjectTypeDef &DrawnTypeOf(int32_t type, ObjectTypeDef &scratch) {
  const ObjectTypeDef &t = TypeOf(type);
  if (type != kVectorLabelType || t.DataType == 4) return t;
  scratch = t;
  scratch.DataType = 4;
  scratch.Size = 8;  // a line type's Size is its pen width, far too small for a label
  return scratch;
}

constexpr double kHalfTurn = 648000, kFullTurn = 1296000;

// The way from one longitude to the next, signed: the shorter way round, whatever view shows it.
// Half a turn either way is ambiguous; the view the line was drawn in settles it (its Centred
// flag): drawn in the normal view it does not cross the date line, drawn centred it does.
double WayRound(double ax, double bx, bool drawnCentred) {
  double d = bx - ax;
  while (d > kFullTurn) d -= kFullTurn;
  while (d < -kFullTurn) d += kFullTurn;
  if (d > kHalfTurn || (d == kHalfTurn && drawnCentred)) d -= kFullTurn;
  else if (d < -kHalfTurn || (d == -kHalfTurn && drawnCentred)) d += kFullTurn;
  return d;
}

// One segment of a line between two stored positions, the shorter way round. Where that way
// crosses the seam of the view shown, it is drawn as two pieces that end at the map's edges at
// the latitude where it crosses, never across the whole map.
void LineSegment(ClippedPath &path, double ax, double ay, double bx, double by, bool drawnCentred) {
  const double d = WayRound(ax, bx, drawnCentred);
  double sa = ShownX(ax);
  // A start on the seam belongs to the edge the segment leaves from.
  if (sa == kFullTurn && d > 0) sa = 0;
  if (sa == 0 && d < 0) sa = kFullTurn;
  const double sb = sa + d;
  path.Start(sa, ay);
  if (sb >= 0 && sb <= kFullTurn) {
    path.To(sb, by);
    return;
  }
  const double edge = sb > kFullTurn ? kFullTurn : 0;
  const double ym = ay + (edge - sa) / d * (by - ay);
  path.To(edge, ym);
  path.Start(kFullTurn - edge, ym);
  path.To(sb > kFullTurn ? sb - kFullTurn : sb + kFullTurn, by);
}

// An area as x (the view's, unwrapped) and y of its corners.
using Shape = std::vector<std::pair<double, double>>;

// A ring that goes round a pole (its longitudes run a whole turn, `turn` signed) as the area
// GMT fills: the cap between the ring and the pole on the side of its mean latitude, closed
// along the frame's edge toward that pole. The ring is cut where it crosses the view's seam,
// so that the sides that close it lie on the map's left and right edges.
Shape PolarCap(const Shape &ring, double turn) {
  const size_t n = ring.size();
  Shape q = ring;
  q.emplace_back(ring.front().first + turn, ring.front().second);
  double meanY = 0;
  for (size_t i = 0; i < n; ++i) meanY += ring[i].second / static_cast<double>(n);
  // The equator is y 324000; 90 N is y 0, 90 S y 648000.
  const double pole = meanY < kWorldBottom / 2 ? 0 : static_cast<double>(kWorldBottom);
  for (size_t i = 0; i < n; ++i) {
    const double a = q[i].first, b = q[i + 1].first;
    const double seam = std::floor(std::max(a, b) / kFullTurn) * kFullTurn;
    if (seam <= std::min(a, b)) continue;
    const double ys = q[i].second + (seam - a) / (b - a) * (q[i + 1].second - q[i].second);
    Shape cap{{seam, ys}};
    for (size_t j = i + 1; j <= n; ++j) cap.push_back(q[j]);
    for (size_t j = 1; j <= i; ++j) cap.emplace_back(q[j].first + turn, q[j].second);
    cap.emplace_back(seam + turn, ys);
    cap.emplace_back(seam + turn, pole);
    cap.emplace_back(seam, pole);
    return cap;
  }
  return ring;
}

bool InsideDrawing(const MapView &v, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return left + v.OffsetX > 0 && top + v.OffsetY > 0 && right + v.OffsetX < v.DrawWidth && bottom + v.OffsetY < v.DrawHeight;
}

}  // namespace

void DrawFrame(const MapView &view, Canvas &canvas, vxgdi::Colour fillColour, bool asRectangle, bool noLabels) {
  canvas.brush.style = vxgdi::BrushStyle::Clear;
  const ObjectTypeDef &line = TypeOf(121);
  if (line.Show) {
    int64_t x1 = view.X1, y1 = view.Y1, x2 = view.X2, y2 = view.Y2;
    if (PointToPaper(view, x1, y1) && PointToPaper(view, x2, y2)) {
      TypePen(canvas, line);
      if (asRectangle) {
        const int32_t l = static_cast<int32_t>(x1) + view.OffsetX, t = static_cast<int32_t>(y1) + view.OffsetY;
        const int32_t r = static_cast<int32_t>(x2) + view.OffsetX, b = static_cast<int32_t>(y2) + view.OffsetY;
        canvas.brush = vxgdi::Brush{fillColour, vxgdi::BrushStyle::Solid};
        canvas.Rectangle(l, t, r, b);
        canvas.brush.style = vxgdi::BrushStyle::Clear;
      } else {
        // Lines: the east and south sides in the last column and row of the drawing.
        const Point nw = LinePoint(view, static_cast<double>(x1), static_cast<double>(y1));
        const Point se = LinePoint(view, static_cast<double>(x2), static_cast<double>(y2));
        canvas.MoveTo(nw.x, nw.y);
        canvas.LineTo(se.x, nw.y);
        canvas.LineTo(se.x, se.y);
        canvas.LineTo(nw.x, se.y);
        canvas.LineTo(nw.x, nw.y);
      }
    }
  }
  const ObjectTypeDef &labels = TypeOf(122);
  if (noLabels || !labels.Show) return;
  LabelFont(canvas, labels);
  const int32_t m = MapCtx.RasterMargin;
  auto text = [&](int64_t value, bool lat) {
    std::string s;
    ArcSecToText(static_cast<int32_t>(value), lat, true, false, -1, MapCtx.Center, s);
    return s;
  };
  // North and west at the top and left corners, east and south at the right ones.
  const std::string north = text(view.Y1, true), south = text(view.Y2, true);
  const std::string west = text(view.X1, false), east = text(view.X2, false);
  const int32_t left = view.OffsetX + m, top = view.OffsetY + m;
  const int32_t right = view.OffsetX + static_cast<int32_t>(view.DrawWidth) - m;
  const int32_t bottom = view.OffsetY + static_cast<int32_t>(view.DrawHeight) - m;
  canvas.TextOut(left, top, north);
  canvas.TextOut(left, bottom - canvas.TextHeight(west), west);
  canvas.TextOut(right - canvas.TextWidth(east), top, east);
  canvas.TextOut(right - canvas.TextWidth(south), bottom - canvas.TextHeight(south), south);
}

int32_t DrawGrid(MapView &view, Canvas &canvas) {
  if (view.LongGridStep == 0 || view.LatGridStep == 0 || view.DX <= 0 || view.DY <= 0) return 0;
  int32_t result = 0;
  const int32_t m = MapCtx.RasterMargin;
  for (int dir = 0; dir < 2; ++dir) {
    const bool meridians = dir == 0;
    const int64_t step = meridians ? view.LongGridStep : view.LatGridStep;
    const int64_t from = meridians ? view.X1 : view.Y1, to = meridians ? view.X2 : view.Y2;
    const int64_t first = (from + 1 + step - 1) / step * step;  // strictly inside the frame
    if (step < 0 || (to - 1 >= first && (to - 1 - first) / step + 1 > kMaxGridLines)) {
      result = PushErr(60120104, 0, std::to_string(step));
      continue;
    }
    const ObjectTypeDef &line = TypeOf(meridians ? 125 : 123);
    const ObjectTypeDef &label = TypeOf(meridians ? 127 : 124);
    LabelFont(canvas, label);
    TypePen(canvas, line);
    canvas.brush.style = vxgdi::BrushStyle::Clear;
    if (meridians) view.GridSpacing = 0;
    int count = 0;
    for (int64_t c = first; c <= to - 1; c += step, ++count) {
      int64_t ax, ay, bx, by;
      const bool ok = meridians ? SegmentToPaper(view, c, view.Y2, c, view.Y1, ax, ay, bx, by)
                                : SegmentToPaper(view, view.X1, c, view.X2, c, ax, ay, bx, by);
      if (!ok) continue;
      if (line.Show) {
        canvas.MoveTo(static_cast<int32_t>(ax) + view.OffsetX, static_cast<int32_t>(ay) + view.OffsetY);
        canvas.LineTo(static_cast<int32_t>(bx) + view.OffsetX, static_cast<int32_t>(by) + view.OffsetY);
      }
      if (meridians) {
        if (count == 0) view.GridSpacing = static_cast<double>(ax);
        else if (count == 1) view.GridSpacing = static_cast<double>(ax) - view.GridSpacing;
      }
      if (label.Show) {
        std::string s;
        ArcSecToText(static_cast<int32_t>(c), !meridians, true, false, -1, MapCtx.Center, s);
        if (meridians) canvas.TextOut(static_cast<int32_t>(ax) + view.OffsetX + 5, view.OffsetY + m, s);
        else canvas.TextOut(view.OffsetX + m, static_cast<int32_t>(ay) + view.OffsetY + 5, s);
      }
    }
  }
  return result;
}

int32_t DrawPolygons(const MapView &view, Canvas &canvas, double detailFactor) {
  if (!IsListRegistered(MapObjects) || view.DX <= 0 || view.DY <= 0) return 0;
  const double w = VisibilityScale(view, detailFactor);
  // Stored longitudes and, beside them, the shown x of each vertex taken the shorter way round
  // from the one before: an area across the seam of the view stays whole and is drawn once more
  // a full turn to the other side, so that the map's edges cut it into two slivers.
  struct Vertex {
    double raw, x, y;
  };
  std::vector<Vertex> buffer;
  vxgdi::Pen pen;
  vxgdi::Brush brush;
  bool centred = false;
  auto draw = [&](const Shape &shape, double shift) {
    std::vector<std::pair<double, double>> paper;
    for (const auto &[x, y] : shape) paper.emplace_back(std::trunc(PaperX(view, x + shift)), std::trunc(PaperY(view, y)));
    const std::vector<Point> pts = ClipPolygon(view, paper);
    if (pts.size() >= 2) canvas.Polygon(pts);
  };
  auto flush = [&] {
    if (buffer.size() >= 2) {
      canvas.pen = pen;
      canvas.brush = brush;
      Shape shape;
      for (const Vertex &p : buffer) shape.emplace_back(p.x, p.y);
      const double turn = buffer.back().x + WayRound(buffer.back().raw, buffer.front().raw, centred) - buffer.front().x;
      if (std::abs(turn) > 1) shape = PolarCap(shape, turn);
      double low = shape.front().first, high = low;
      for (const auto &p : shape) low = std::min(low, p.first), high = std::max(high, p.first);
      const double x1 = static_cast<double>(view.X1), x2 = static_cast<double>(view.X2);
      for (double k = std::floor((x1 - high) / kFullTurn); k <= std::ceil((x2 - low) / kFullTurn); ++k)
        if (low + k * kFullTurn < x2 && high + k * kFullTurn > x1) draw(shape, k * kFullTurn);
    }
    buffer.clear();
  };
  int32_t polygonType = 0, polygonFile = 0;
  const int32_t count = ListCount(MapObjects);
  for (int32_t i = 1; i <= count; ++i) {
    const MapObject o = GetMapObject(i);
    const ObjectTypeDef &t = TypeOf(o.TypeNo);
    if (!t.Show || t.DataType != 5 || !(t.ShowTo <= w && w <= t.ShowFrom)) continue;
    // A vertex only goes on with the polygon of its own type and file; else it begins a new one.
    if (o.Value13 == 1 || buffer.empty() || o.TypeNo != polygonType || o.FileIndex != polygonFile) {
      flush();
      polygonType = o.TypeNo;
      polygonFile = o.FileIndex;
      centred = o.Centred == 1;
      pen = vxgdi::Pen{o.Id == -1 ? t.Color : o.Id, o.Ref1 >= 1 ? o.Ref1 : t.Size, vxgdi::PenStyle::Solid};
      brush = vxgdi::Brush{o.Ref2 >= 0 ? o.Ref2 : t.LabelColor, vxgdi::BrushStyle::Solid};
      buffer.push_back({o.X, ShownX(o.X), o.Y});
    } else {
      buffer.push_back({o.X, buffer.back().x + WayRound(buffer.back().raw, o.X, centred), o.Y});
    }
  }
  flush();
  return 0;
}

void DrawPointObject(const MapView &view, Canvas &canvas, double w, int32_t x, int32_t y, int32_t type,
                     int32_t colour, int32_t size, int32_t realSize, std::string label) {
  ObjectTypeDef scratch;
  const ObjectTypeDef &t = DrawnTypeOf(type, scratch);
  if (colour == -1) colour = t.Color;
  int32_t hx = 0, hy = 0;
  const int32_t ox = view.OffsetX, oy = view.OffsetY;
  if (t.DataType == 2 && t.SymbolNum > 0 && t.ShowTo <= w && w < t.ShowFrom) {
    const int32_t kind = t.SymbolNum / 256;
    if (kind == 0) {
      canvas.font.name = t.SymbolFont.empty() ? "Arial" : t.SymbolFont;
      canvas.font.SetPoints(std::trunc(t.SymbolSize * 1.31));
      canvas.font.style = static_cast<uint8_t>(t.SymbolStyle & 15);
      canvas.font.colour = t.Color;
      canvas.brush = vxgdi::Brush{MapCtx.BackGroundColour, vxgdi::BrushStyle::Solid};
      const std::string ch(1, static_cast<char>(t.SymbolNum));
      hx = canvas.TextWidth(ch) / 2;
      hy = canvas.TextHeight(ch) / 2;
      if (InsideDrawing(view, x - hx, y - hy, x + hx, y + hy)) canvas.TextOut(ox + x - hx, oy + y - hy, ch);
    } else if (kind == 1) {
      canvas.pen = vxgdi::Pen{colour, 1, vxgdi::PenStyle::Solid};
      // A point on the east or south edge in the last pixel, not past it.
      const Point p = LinePoint(view, x, y);
      canvas.MoveTo(p.x, p.y);
      canvas.LineTo(p.x + 1, p.y);
    } else if (kind >= 2 && kind <= 5) {
      int32_t h = size == -1 ? t.SymbolSize : size;
      int32_t width = 2;
      if (realSize > 0 && view.MetresPerUnit > 0) {
        h = static_cast<int32_t>(std::min(std::trunc(realSize / 2.0 / view.MetresPerUnit), 1e6));
        width = h <= 100 ? h / 10 : 10;
      }
      hx = hy = h + 1;
      const bool filled = kind == 3 || kind == 5;
      canvas.pen = vxgdi::Pen{colour, width, vxgdi::PenStyle::Solid};
      canvas.brush = vxgdi::Brush{colour, filled ? vxgdi::BrushStyle::Solid : vxgdi::BrushStyle::Clear};
      if (InsideDrawing(view, x - h, y - h, x + h, y + h)) {
        if (kind <= 3) canvas.Ellipse(ox + x - h, oy + y - h, ox + x + h, oy + y + h);
        else canvas.Rectangle(ox + x - h, oy + y - h, ox + x + h, oy + y + h);
      }
    } else if (kind == 6 || kind == 7) {
      const int32_t h = t.SymbolSize;
      hx = hy = h + 1;
      canvas.pen = vxgdi::Pen{colour, 1, vxgdi::PenStyle::Solid};
      canvas.brush = vxgdi::Brush{kind == 6 ? vxgdi::kWhite : colour, vxgdi::BrushStyle::Solid};
      canvas.Polygon({{ox + x, oy + y - h}, {ox + x + h, oy + y}, {ox + x, oy + y + h}, {ox + x - h, oy + y}});
    }
  }
  canvas.brush.style = vxgdi::BrushStyle::Clear;
  if (label.empty() || !(t.LabelShow || t.DataType == 4) || !(t.LabelTo <= w && w < t.LabelFrom)) return;
  LabelFont(canvas, t);
  // Cut from the front until it fits beside the symbol.
  while (!label.empty() && ox + x + hx + canvas.TextWidth(label) > view.DrawWidth) label.erase(0, 1);
  if (!label.empty() && oy + y + hy + canvas.TextHeight(label) < view.DrawHeight)
    canvas.TextOut(ox + x + hx, oy + y + hy, label);
}

int32_t DrawDetailLayer(const MapView &view, Canvas &canvas, double detailFactor, int32_t editMode) {
  if (view.DX <= 0 || view.DY <= 0) return 0;
  canvas.pen.style = vxgdi::PenStyle::Solid;
  canvas.brush.style = vxgdi::BrushStyle::Clear;
  const double w = VisibilityScale(view, detailFactor);
  int32_t result = 0;
  if (MapCtx.DetailSetsAvailable && MapCtx.ShowVectorSet4) {
    const std::string seg = MapCtx.SourcePath + "D4.SEG";
    std::string probe = seg;
    if (!FileFound(probe, false, true)) return PushErr(2040203, 60090100, seg);
    std::vector<NamedPlace> places;
    const int64_t c1 = view.X1 / 3600 / 5, c2 = std::min<int64_t>(view.X2 / 3600 / 5, 71);
    const int64_t r1 = view.Y1 / 3600 / 5, r2 = std::min<int64_t>(view.Y2 / 3600 / 5, 35);
    for (int64_t col = c1; col <= c2 && result == 0; ++col)
      for (int64_t row = r1; row <= r2 && result == 0; ++row)
        for (int32_t t = 128; t <= 255 && result == 0; ++t) {
          const ObjectTypeDef &d = TypeOf(t);
          const bool visible = d.ShowTo <= w && w < d.ShowFrom;
          const bool labelled = d.DataType == 2 && d.LabelTo <= w && w < d.LabelFrom;
          if (!d.Show || !(visible || labelled)) continue;
          const int64_t c = MapColumn(col, 5);
          if ((result = ReadPlaceRecord(static_cast<int32_t>((36 * c + row) * 128 + (t - 128)), places, seg)) != 0) break;
          for (const NamedPlace &p : places) {
            int64_t x = ViewX(int64_t{p.x}), y = p.y;
            if (PointToPaper(view, x, y))
              DrawPointObject(view, canvas, w, static_cast<int32_t>(x), static_cast<int32_t>(y), t, -1, -1, 0, p.name);
          }
        }
  }
  if (!IsListRegistered(MapObjects)) return result;
  ClippedPath path(view, canvas);
  // The line being drawn: a vertex goes on from the one before only within the same line.
  bool lineOpen = false;
  MapObject line;
  ObjectTypeDef scratch;
  const int32_t count = ListCount(MapObjects);
  for (int32_t i = 1; i <= count; ++i) {
    const MapObject o = GetMapObject(i);
    const ObjectTypeDef &t = DrawnTypeOf(o.TypeNo, scratch);
    if (!t.Show || t.DataType == 5 || !(t.ShowTo <= w && w <= t.ShowFrom)) {
      lineOpen = false;
      continue;
    }
    const double x = ShownX(o.X);
    if (t.DataType == 1) {
      if (o.Value13 == 1 || !lineOpen || o.TypeNo != line.TypeNo || o.FileIndex != line.FileIndex) {
        canvas.pen = vxgdi::Pen{o.Id == -1 ? t.Color : o.Id, o.Ref1 >= 1 ? o.Ref1 : LineWidthOf(view, o.TypeNo),
                                vxgdi::PenStyle::Solid};
        path.Start(x, o.Y);
        line = o;
        lineOpen = true;
      } else {
        LineSegment(path, line.X, line.Y, o.X, o.Y, line.Centred == 1);
        line.X = o.X;
        line.Y = o.Y;
      }
      if (editMode == 1) {
        const int32_t px = static_cast<int32_t>(std::trunc(PaperX(view, x))) + view.OffsetX;
        const int32_t py = static_cast<int32_t>(std::trunc(PaperY(view, o.Y))) + view.OffsetY;
        const int32_t r = MapCtx.EditPointSize;
        if (InsideDrawing(view, px - view.OffsetX - r, py - view.OffsetY - r, px - view.OffsetX + r, py - view.OffsetY + r)) {
          const vxgdi::Pen keep = canvas.pen;
          canvas.brush = vxgdi::Brush{vxgdi::kWhite, vxgdi::BrushStyle::Solid};
          canvas.Ellipse(px - r, py - r, px + r, py + r);
          canvas.brush.style = vxgdi::BrushStyle::Clear;
          canvas.pen = keep;
        }
      }
      continue;
    }
    lineOpen = false;
    if (x < view.X1 || x > view.X2 || o.Y < view.Y1 || o.Y > view.Y2) continue;
    DrawPointObject(view, canvas, w, static_cast<int32_t>(std::trunc(PaperX(view, x))),
                    static_cast<int32_t>(std::trunc(PaperY(view, o.Y))), o.TypeNo, o.Id, o.Ref1, o.Value15, o.Name);
  }
  return result;
}

void DrawVectorPoints(const MapView &view, Canvas &canvas, const std::vector<MapPoint> &points, vxgdi::Colour outline) {
  if (view.DX <= 0 || view.DY <= 0) return;
  const int32_t r = MapCtx.EditPointSize;
  canvas.font = vxgdi::Font{};
  canvas.font.name = "Arial";
  canvas.font.SetPoints(std::trunc(8 * 1.31));
  for (size_t i = 0; i < points.size(); ++i) {
    const double x = ShownX(static_cast<double>(points[i].x));
    const int32_t px = static_cast<int32_t>(std::trunc(PaperX(view, x))) + view.OffsetX;
    const int32_t py = static_cast<int32_t>(std::trunc(PaperY(view, static_cast<double>(points[i].y)))) + view.OffsetY;
    canvas.pen = vxgdi::Pen{outline, 1, vxgdi::PenStyle::Solid};
    canvas.brush = vxgdi::Brush{vxgdi::kWhite, vxgdi::BrushStyle::Solid};
    canvas.Ellipse(px - r, py - r, px + r, py + r);
    canvas.brush.style = vxgdi::BrushStyle::Clear;
    canvas.TextOut(px + r, py + r, std::to_string(i + 1));
  }
}
