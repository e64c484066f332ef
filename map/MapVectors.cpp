/*
 * Writes coastlines and places as sets of three files and draws or reads them back through an
 * index. A record number combines a cell of the globe with an object type; the TAB record of that
 * number gives an offset and a count in SEG, and for lines each SEG header points to its vertices
 * in VEC. Lines are cut at cell borders when written, so that drawing can visit just the cells
 * inside the frame. Drawing and place lookup take the index from VectorIndexLists and find nothing
 * when it is not registered, while SEG and VEC are read from disk.
 */
#include "map/MapVectors.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "map/MP_open.h"
#include "map/MapContext.h"
#include "platform/gdi/VxLeBytes.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/hserr2.h"

using vxgdi::Canvas;
using vxgdi::Point;

// Cell edges in degrees, by set number. Record numbers depend on them, so a change here no longer
// fits files already written.
const int32_t VectorCellSize[5] = {30, 20, 10, 5, 5};

namespace {

// Vertices are stored as signed 16-bit offsets from the first point of their segment, so none may
// lie farther from it than this.
constexpr int32_t kMaxOriginOffset = 32767;

// Cells are numbered down each column, with 128 numbers a cell: size 30, column 2, row 1, type 5
// gives (6 * 2 + 1) * 128 + 5 = 1669. Line type 128 takes the number that type 0 of the next cell
// would have, which no line uses.
int32_t RecordNumber(int32_t size, int64_t column, int64_t row, int32_t type) {
  return static_cast<int32_t>(((180 / size) * column + row) * 128 + type);
}

// The far edge belongs to the last cell: 1296000 arc-seconds at size 30 gives 12, clamped to 11.
int64_t CellOf(int64_t v, int32_t size, int64_t cells) {
  return std::clamp<int64_t>(v / 3600 / size, 0, cells - 1);
}

int32_t WriteBytes(const std::string &name, const std::vector<uint8_t> &bytes) {
  if (WriteBufferToFile(bytes.data(), name, static_cast<int64_t>(bytes.size()), kWriteNew, true) != 0)
    return PushErr(2060203, 0, name);
  return 0;
}

int32_t Le32(const uint8_t *p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}
uint16_t LeU16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Index record k sits at byte (k - 1) x 6; records between hold no segments.
void AppendIndexRecord(vxgdi::LeWriter &tab, int32_t &next, int32_t record, size_t offset, size_t count) {
  // Records must come in rising order, which the callers' std::map gives. With next 1 and record
  // 3, two empty records go out first and next ends at 4.
  for (; next < record; ++next) {
    tab.I32(0);
    tab.U16(0);
  }
  tab.I32(static_cast<int32_t>(offset));
  tab.U16(static_cast<uint32_t>(count));
  ++next;
}

// A part of a line within one cell, except that its last point may lie just over the border.
struct Piece {
  int32_t type;
  std::vector<MapPoint> points;
};

// An open set file with its size, read only inside that size.
struct SetFile {
  // The destructor closes the file, so a SetFile must not be copied: each copy would close it
  // again.
  BinFile file;
  int64_t size = 0;
  bool open = false;
  ~SetFile() {
    if (open) CloseFileQuiet(file);
  }
  int32_t Open(std::string name, int32_t passedOn) {
    if (int32_t r = OpenBinFile(name, file, false, true, 0)) return PushErr(r, passedOn, name);
    open = true;
    size = BinFileSize(file);
    return 0;
  }
  // Segments of a cell lie one after the other: reads go through a window of the file, so
  // that a world map costs a few reads instead of two a segment.
  int32_t Read(int64_t at, void *buffer, int64_t count, int32_t passedOn) {
    if (!Holds(at, count)) {  // the file routine says what is wrong
      if (int32_t r = SeekFile(file, at)) return Fail(r, passedOn);
      if (int32_t r = BlockRead(file, buffer, count)) return Fail(r, passedOn);
      return 0;
    }
    if (at < windowAt || at + count > windowAt + static_cast<int64_t>(window.size())) {
      // The window starts at the wanted byte and holds at least count bytes, usually 256 KB. Holds
      // was checked before, so the cut at the end of the file cannot go below count.
      window.resize(static_cast<size_t>(std::min(std::max(count, kWindow), size - at)));
      windowAt = at;
      if (int32_t r = SeekFile(file, at)) return Fail(r, passedOn);
      if (int32_t r = BlockRead(file, window.data(), static_cast<int64_t>(window.size()))) return Fail(r, passedOn);
    }
    std::copy_n(window.data() + (at - windowAt), count, static_cast<uint8_t *>(buffer));
    return 0;
  }
  int32_t Fail(int32_t r, int32_t passedOn) {
    // A failed read may leave the window half filled; emptied, it cannot serve later reads.
    window.clear();
    return PushErr(r, passedOn, file.name);
  }
  static constexpr int64_t kWindow = 262144;
  std::vector<uint8_t> window;
  int64_t windowAt = 0;
  bool Holds(int64_t at, int64_t count) const { return at >= 0 && count >= 0 && at + count <= size; }
};

}  // namespace

// Shortens long edges, cuts the lines into pieces, groups these by record number and builds all
// three files in memory. A record with too many pieces is therefore refused before any file is
// written.
int32_t WriteVectorSet(const std::string &folder, int n, const std::vector<VectorLine> &lines) {
  const int32_t size = VectorCellSize[n];
  const int64_t cols = 360 / size, rows = 180 / size;
  std::map<int32_t, std::vector<Piece>> byRecord;
  auto cellOf = [&](const MapPoint &p) {
    return std::make_pair(CellOf(p.x, size, cols), CellOf(p.y, size, rows));
  };
  for (const VectorLine &line : lines) {
    if (line.points.size() < 2 || line.type < 1 || line.type > 128) continue;
    // Edges are kept short enough that a vertex always reaches its segment's origin.
    std::vector<MapPoint> dense{line.points[0]};
    for (size_t i = 1; i < line.points.size(); ++i) {
      const MapPoint a = dense.back(), p = line.points[i];
      // Gives steps of at most 16383: an edge of 40000 gets 40000 / 16383 + 1 = 3 steps of about
      // 13333. The last step lands exactly on p.
      const int64_t steps = std::max(std::llabs(p.x - a.x), std::llabs(p.y - a.y)) / (kMaxOriginOffset / 2) + 1;
      for (int64_t s = 1; s <= steps; ++s) dense.push_back({a.x + (p.x - a.x) * s / steps, a.y + (p.y - a.y) * s / steps});
    }
    Piece piece{line.type, {dense[0]}};
    // Files the piece under the cell of its first point. The piece is not emptied; the code after
    // each call in the loop starts the next one from a shared point, so the line stays joined.
    auto flush = [&] {
      if (piece.points.size() < 2) return;
      const auto [c, r] = cellOf(piece.points[0]);
      byRecord[RecordNumber(size, c, r, piece.type)].push_back(piece);
    };
    for (size_t i = 1; i < dense.size(); ++i) {
      const MapPoint p = dense[i];
      // A piece ends on the border of its cell, so every cell the line passes draws its part.
      for (int guard = 0; guard < 8 && cellOf(piece.points.back()) != cellOf(p); ++guard) {
        const MapPoint a = piece.points.back();
        const auto [ca, ra] = cellOf(a);
        const auto [cp, rp] = cellOf(p);
        // t is the fraction of the way from a to p where the first border is met. 2 lies beyond
        // the edge's end, so a real crossing replaces it.
        double t = 2;
        int64_t bx = -1, by = -1;
        if (cp != ca) {
          bx = (cp > ca ? ca + 1 : ca) * size * 3600;
          t = static_cast<double>(bx - a.x) / static_cast<double>(p.x - a.x);
        }
        if (rp != ra) {
          const int64_t b = (rp > ra ? ra + 1 : ra) * size * 3600;
          const double ty = static_cast<double>(b - a.y) / static_cast<double>(p.y - a.y);
          if (ty < t) t = ty, by = b, bx = -1;
        }
        MapPoint q{a.x + std::llround(t * static_cast<double>(p.x - a.x)),
                   a.y + std::llround(t * static_cast<double>(p.y - a.y))};
        // Rounding could leave q on the old side, so the crossed coordinate is set outright to lie
        // in the cell being entered. At border 108000 with size 30, eastward q.x is 108000, column
        // 1; westward it is 107999, column 0.
        if (bx >= 0) q.x = cp > ca ? bx : bx - 1;
        if (by >= 0) q.y = rp > ra ? by : by - 1;
        piece.points.push_back(q);
        flush();
        piece.points = {q};
      }
      const MapPoint &o = piece.points[0];
      if (std::llabs(p.x - o.x) > kMaxOriginOffset || std::llabs(p.y - o.y) > kMaxOriginOffset) {
        flush();
        // The last point is at most one step from p, so p is within reach of the new origin.
        piece.points = {piece.points.back()};
      }
      if (p.x == piece.points.back().x && p.y == piece.points.back().y) continue;  // ended on the border
      piece.points.push_back(p);
      if (piece.points.size() >= static_cast<size_t>(kMaxSegmentVertices)) {
        flush();
        piece.points = {p};
      }
    }
    flush();
  }
  vxgdi::LeWriter tab, seg, vec;
  int32_t next = 1;
  for (const auto &[record, pieces] : byRecord) {
    if (pieces.size() > static_cast<size_t>(kMaxSegmentHeaders)) return PushErr(60030301, 0, std::to_string(pieces.size()));
    // The offset is the size of SEG before this record's headers are added; vec.Size() below works
    // the same way.
    AppendIndexRecord(tab, next, record, seg.Size(), pieces.size());
    for (const Piece &p : pieces) {
      int64_t x1 = INT64_MAX, x2 = INT64_MIN, y1 = INT64_MAX, y2 = INT64_MIN;
      for (const MapPoint &q : p.points) {
        x1 = std::min(x1, q.x), x2 = std::max(x2, q.x), y1 = std::min(y1, q.y), y2 = std::max(y2, q.y);
      }
      const MapPoint o = p.points[0];
      seg.U16(static_cast<uint32_t>(p.points.size()));
      // The box is kept in whole degrees, rounded down, the unit in which DrawCoastlines compares
      // it with the frame.
      seg.U16(static_cast<uint32_t>(x1 / 3600));
      seg.U16(static_cast<uint32_t>(x2 / 3600));
      seg.U16(static_cast<uint32_t>(y1 / 3600));
      seg.U16(static_cast<uint32_t>(y2 / 3600));
      seg.I32(static_cast<int32_t>(o.x));
      seg.I32(static_cast<int32_t>(o.y));
      seg.I32(static_cast<int32_t>(vec.Size()));
      for (const MapPoint &q : p.points) {
        // The first pair is 0, 0, since the origin is the first point itself.
        vec.I16(q.x - o.x);
        vec.I16(q.y - o.y);
      }
    }
  }
  const std::string base = folder + "D" + std::to_string(n);
  if (int32_t r = WriteBytes(base + ".TAB", tab.bytes)) return r;
  if (int32_t r = WriteBytes(base + ".SEG", seg.bytes)) return r;
  return WriteBytes(base + ".VEC", vec.bytes);
}

int32_t WritePlaceSet(const std::string &folder, const std::vector<NamedPlace> &places) {
  std::map<int32_t, std::vector<const NamedPlace *>> byRecord;
  for (const NamedPlace &p : places) {
    if (p.type < 128 || p.type > 255) continue;
    const int32_t record = RecordNumber(5, CellOf(p.x, 5, 72), CellOf(p.y, 5, 36), p.type - 128);
    // Record 0 (cell 0, 0, type 128, beyond 80 N) cannot be addressed: it means no places.
    if (record >= 1) byRecord[record].push_back(&p);
  }
  vxgdi::LeWriter tab, seg;
  int32_t next = 1;
  for (const auto &[record, list] : byRecord) {
    if (list.size() > static_cast<size_t>(kMaxPlacesPerRecord))
      return PushErr(60090401, 0, std::to_string(list.size()));
    AppendIndexRecord(tab, next, record, seg.Size(), list.size());
    for (const NamedPlace *p : list) {
      seg.I32(p->x);
      seg.I32(p->y);
      // A place takes 73 bytes: two coordinates, a length byte and 64 name bytes padded with
      // zeros. Longer names are cut.
      const std::string name = p->name.substr(0, 64);
      seg.U8(static_cast<uint32_t>(name.size()));
      for (size_t i = 0; i < 64; ++i) seg.U8(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    }
  }
  const std::string base = folder + "D4";
  if (int32_t r = WriteBytes(base + ".TAB", tab.bytes)) return r;
  if (int32_t r = WriteBytes(base + ".SEG", seg.bytes)) return r;
  // Places have no vertices; the empty file gives this set the same three files as a line set.
  return WriteBytes(base + ".VEC", {});
}

vxgdi::PenStyle PenStyleOf(int32_t attribute) {
  switch (attribute) {
    case 1: return vxgdi::PenStyle::Dash;
    case 2: return vxgdi::PenStyle::Dot;
    case 3: return vxgdi::PenStyle::DashDot;
    case 4: return vxgdi::PenStyle::DashDotDot;
    case 5: return vxgdi::PenStyle::Clear;
    default: return vxgdi::PenStyle::Solid;
  }
}

// A factor of 0 leaves the frame's metres as they are. 500000 m with factor 2 counts as 250000,
// which is then held against a type's ShowTo and ShowFrom.
double VisibilityScale(const MapView &view, double detailFactor) {
  const double metres = static_cast<double>(view.FrameMetres);
  return detailFactor != 0 ? metres / detailFactor : metres;
}

int32_t LineWidthOf(const MapView &view, int32_t type) {
  const ObjectTypeDef &t = MapCtx.ObjectTypes[type];
  int32_t width = t.Size;
  // Applies up to 100 m a unit and never narrows the set width: an ObjectSize of 30 at 4 m a unit
  // gives 7, which replaces a Size of 2. The cap of 10000 keeps the conversion to an integer in
  // range.
  if (MapCtx.AdaptLinesToObjectsize != 0 && t.ObjectSize != 0 && view.MetresPerUnit > 0 && view.MetresPerUnit <= 100) {
    const double w = std::trunc(t.ObjectSize / view.MetresPerUnit);
    if (w > width) width = static_cast<int32_t>(std::min(w, 10000.0));
  }
  return width;
}

// Narrows the stretch t0 to t1 of the segment against the four edges in turn (Liang-Barsky). With
// a width of 100, a level line from x -50 to 150 gets t0 = 0.25 and t1 = 0.75 and becomes 0 to
// 100. On false the end points are unchanged.
bool ClipToDrawing(const MapView &view, double &ax, double &ay, double &bx, double &by) {
  const double w = static_cast<double>(view.DrawWidth), h = static_cast<double>(view.DrawHeight);
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax, w - ax, ay, h - ay};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: the segment is either wholly outside it or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  const double sx = ax, sy = ay;
  ax = sx + t0 * dx, ay = sy + t0 * dy;
  bx = sx + t1 * dx, by = sy + t1 * dy;
  return true;
}

// A clipped point can lie exactly on the right or bottom edge, one past the last pixel, and is
// pulled back. The offset is added afterwards, as the cap counts from the drawing's own corner.
vxgdi::Point LinePoint(const MapView &view, double px, double py) {
  const int64_t x = std::min<int64_t>(std::llround(px), std::max<int64_t>(0, view.DrawWidth - 1));
  const int64_t y = std::min<int64_t>(std::llround(py), std::max<int64_t>(0, view.DrawHeight - 1));
  return Point{static_cast<int32_t>(x) + view.OffsetX, static_cast<int32_t>(y) + view.OffsetY};
}

void ClippedPath::Start(double x, double y) {
  // The pen stays down: a piece that goes on where the last one ended needs no move.
  lastX_ = x, lastY_ = y;
}

void ClippedPath::To(double x, double y) {
  auto paperX = [&](double v) { return (v - view_.X1) * view_.DrawWidth / view_.DX; };
  auto paperY = [&](double v) { return (v - view_.Y1) * view_.DrawHeight / view_.DY; };
  double ax = paperX(lastX_), ay = paperY(lastY_), bx = paperX(x), by = paperY(y);
  // Moved on even when the segment turns out to be outside, so that the next one starts from the
  // right place.
  lastX_ = x, lastY_ = y;
  if (view_.DX <= 0 || view_.DY <= 0 || !ClipToDrawing(view_, ax, ay, bx, by)) {
    down_ = false;
    return;
  }
  const Point a = LinePoint(view_, ax, ay), b = LinePoint(view_, bx, by);
  // Compared as paper points after clipping, so a line that comes back into the frame elsewhere
  // gets its own move.
  if (!down_ || !(a == at_)) canvas_.MoveTo(a.x, a.y);
  canvas_.LineTo(b.x, b.y);
  at_ = b;
  down_ = true;
}

int32_t DrawCoastlines(const MapView &view, Canvas &canvas, double detailFactor) {
  const double w = VisibilityScale(view, detailFactor);
  // Set 0 serves whenever the detailed sets are not available or switched off.
  const int n = (MapCtx.DetailSetsAvailable && MapCtx.ShowVectorSet4) ? std::clamp(view.CoastLevel, 0, 3) : 0;
  const int32_t size = VectorCellSize[n];
  const std::string base = MapCtx.SourcePath + "D" + std::to_string(n);
  SetFile seg, vec;
  if (int32_t r = seg.Open(base + ".SEG", 60030100)) return r;
  if (int32_t r = vec.Open(base + ".VEC", 60030100)) return r;
  RecordList &index = VectorIndexLists[n];
  const int32_t indexCount = IsListRegistered(index) ? ListCount(index) : 0;
  const int64_t fx1 = view.X1 / 3600, fx2 = view.X2 / 3600, fy1 = view.Y1 / 3600, fy2 = view.Y2 / 3600;
  const int64_t cols = 360 / size, rows = 180 / size;
  std::vector<uint8_t> headers;
  std::vector<uint8_t> vertices(kMaxSegmentVertices * 4);
  ClippedPath path(view, canvas);
  // The upper limits matter at the map's edge, where 360 / 30 = 12 would name a thirteenth column.
  for (int64_t col = fx1 / size; col <= std::min(fx2 / size, cols - 1); ++col) {
    for (int64_t row = fy1 / size; row <= std::min(fy2 / size, rows - 1); ++row) {
      for (int32_t t = 1; t <= 128; ++t) {
        const ObjectTypeDef &type = MapCtx.ObjectTypes[t];
        // The scale range includes ShowTo but not ShowFrom, so types with adjoining ranges are not
        // both shown at the limit.
        if (!type.Show || type.DataType != 1 || !(type.ShowTo <= w && w < type.ShowFrom)) continue;
        const int64_t c = MapColumn(col, size);
        const int32_t record = RecordNumber(size, c, row, t);
        // The writer ends the table at the last record that has segments, so a higher number means
        // there is nothing to draw.
        if (record < 1 || record > indexCount) continue;
        uint8_t rec[kVectorIndexRecord];
        ListGet(index, record, rec);
        const int32_t offset = Le32(rec);
        const int32_t count = LeU16(rec + 4);
        if (count == 0) continue;
        // Count and offset come from the file, so both are checked before the header buffer is
        // sized and read.
        if (count > kMaxSegmentHeaders) return PushErr(60030301, 0, std::to_string(count));
        if (!seg.Holds(offset, int64_t{count} * kSegmentHeaderSize)) return PushErr(60030301, 0, std::to_string(offset));
        canvas.pen = vxgdi::Pen{type.Color, LineWidthOf(view, t), PenStyleOf(type.Attribute)};
        headers.resize(static_cast<size_t>(count) * kSegmentHeaderSize);
        if (int32_t r = seg.Read(offset, headers.data(), static_cast<int64_t>(headers.size()), 60030200)) return r;
        for (int32_t h = 0; h < count; ++h) {
          const uint8_t *p = headers.data() + static_cast<size_t>(h) * kSegmentHeaderSize;
          int64_t bx1 = LeU16(p + 2), bx2 = LeU16(p + 4);
          const int64_t by1 = LeU16(p + 6), by2 = LeU16(p + 8);
          int64_t ox = Le32(p + 10);
          const int64_t oy = Le32(p + 14);
          // Vertices are offsets from the origin, so shifting the origin moves the segment in one
          // piece. The shift can reverse the order of the box's edges, hence the swap.
          if (MapCtx.Center) {
            bx1 = ViewX(bx1 * 3600) / 3600;
            bx2 = ViewX(bx2 * 3600) / 3600;
            if (bx1 > bx2) std::swap(bx1, bx2);
            ox = ViewX(ox);
          }
          // A coarse test in whole degrees that spares reading the vertices; ClipToDrawing makes
          // the exact cut.
          if (by2 < fy1 || by1 > fy2 || bx2 < fx1 || bx1 > fx2) continue;
          const int32_t nv = LeU16(p);
          // The buffer has room for kMaxSegmentVertices points, so a larger count must be refused
          // before the read.
          if (nv < 1 || nv > kMaxSegmentVertices) return PushErr(60030401, 0, std::to_string(nv));
          const int32_t at = Le32(p + 18);
          if (!vec.Holds(at, int64_t{nv} * 4)) return PushErr(60030401, 0, std::to_string(at));
          if (int32_t r = vec.Read(at, vertices.data(), int64_t{nv} * 4, 60030200)) return r;
          for (int32_t v = 0; v < nv; ++v) {
            const uint8_t *q = vertices.data() + static_cast<size_t>(v) * 4;
            const double x = static_cast<double>(ox + static_cast<int16_t>(LeU16(q)));
            const double y = static_cast<double>(oy + static_cast<int16_t>(LeU16(q + 2)));
            if (v == 0) path.Start(x, y);
            else path.To(x, y);
          }
        }
      }
    }
  }
  return 0;
}

// Gives 0 and an empty list when the record is outside the index, the index is not registered or
// the record has no places. The file is opened only once the index shows something to read.
int32_t ReadPlaceRecord(int32_t record, std::vector<NamedPlace> &places, const std::string &segName) {
  places.clear();
  RecordList &index = VectorIndexLists[4];
  if (record < 1 || !IsListRegistered(index) || record > ListCount(index)) return 0;
  uint8_t rec[kVectorIndexRecord];
  ListGet(index, record, rec);
  const int32_t offset = Le32(rec);
  const int32_t count = LeU16(rec + 4);
  if (count == 0) return 0;
  if (count > kMaxPlacesPerRecord) return PushErr(60090401, 0, std::to_string(count));
  SetFile seg;
  if (int32_t r = seg.Open(segName, 60090100)) return r;
  if (!seg.Holds(offset, int64_t{count} * kPlaceRecordSize)) return PushErr(60090201, 0, std::to_string(offset));
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * kPlaceRecordSize);
  if (int32_t r = seg.Read(offset, bytes.data(), static_cast<int64_t>(bytes.size()), 60090300)) return r;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t *p = bytes.data() + static_cast<size_t>(i) * kPlaceRecordSize;
    // A length byte can say up to 255, but the name field has 64.
    const size_t len = std::min<size_t>(p[8], 64);
    // Undoes the numbering of WritePlaceSet: record 171522 leaves 2 when divided by 128, so the
    // type is 130.
    places.push_back({static_cast<int32_t>(128 + (record % 128)), Le32(p), Le32(p + 4),
                      std::string(reinterpret_cast<const char *>(p + 9), len)});
  }
  return 0;
}
