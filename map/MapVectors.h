// The vector sets of the map data folder: coastlines, borders and rivers in D0..D3 (index
// .TAB, segment headers .SEG, vertices .VEC) and the named places of D4. The writer makes the
// sets from whole lines; the drawing reads them back cell by cell and checks every offset and
// count against the file sizes before it reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "map/MapCoord.h"
#include "platform/gdi/VxCanvas.h"

constexpr int32_t kSegmentHeaderSize = 22;
constexpr int32_t kPlaceRecordSize = 73;
constexpr int32_t kMaxSegmentHeaders = 15000;
constexpr int32_t kMaxSegmentVertices = 1000;
constexpr int32_t kMaxPlacesPerRecord = 1800;
extern const int32_t VectorCellSize[5];  // degrees

struct MapPoint {
  int64_t x = 0, y = 0;  // arc-seconds
};

// A line of one vector type (1..128) in map coordinates.
struct VectorLine {
  int32_t type = 1;
  std::vector<MapPoint> points;
};

// A named place of set D4, type 128..255.
struct NamedPlace {
  int32_t type = 128;
  int32_t x = 0, y = 0;
  std::string name;  // up to 64 characters
};

// Writes D<setNumber>.TAB/.SEG/.VEC into folder (ends in a separator). Lines are cut at the
// cell edges, at 1000 vertices and where a vertex lies more than 32767 arc-seconds from its
// segment's origin; consecutive pieces share their end vertex. 0 or a file error id.
int32_t WriteVectorSet(const std::string &folder, int setNumber, const std::vector<VectorLine> &lines);
// Writes D4.TAB and D4.SEG (and an empty D4.VEC); record k at byte (k - 1) x 6.
int32_t WritePlaceSet(const std::string &folder, const std::vector<NamedPlace> &places);

// Pen style of an object type's Attribute.
vxgdi::PenStyle PenStyleOf(int32_t attribute);
// The frame width used for visibility: FrameMetres, divided by detailFactor when not 0, in real
// arithmetic so that factors below 1 show less detail instead of none at all.
double VisibilityScale(const MapView &view, double detailFactor);
// Pen width of a line type: Size, or the width of ObjectSize at the view's scale.
int32_t LineWidthOf(const MapView &view, int32_t type);

// Clips the paper segment a-b (0.1 mm, before the offsets) to the drawing 0..DrawWidth x
// 0..DrawHeight. False when nothing of it is inside.
bool ClipToDrawing(const MapView &view, double &ax, double &ay, double &bx, double &by);

// Draws map-coordinate polylines clipped to the drawing, keeping their direction.
// A point of a line on the paper, rounded; on the right or bottom edge of the drawing (x of
// X2, y of Y2) it takes the last unit inside, so that the line lands in the last column or
// row of pixels and not just past them.
vxgdi::Point LinePoint(const MapView &view, double px, double py);

class ClippedPath {
 public:
  ClippedPath(const MapView &view, vxgdi::Canvas &canvas) : view_(view), canvas_(canvas) {}
  void Start(double x, double y);  // map coordinates
  void To(double x, double y);

 private:
  const MapView &view_;
  vxgdi::Canvas &canvas_;
  double lastX_ = 0, lastY_ = 0;
  bool down_ = false;  // the pen stands at the last drawn paper point
  vxgdi::Point at_;
};

// 0 = drawn; otherwise an error id is on the error stack.
int32_t DrawCoastlines(const MapView &view, vxgdi::Canvas &canvas, double detailFactor);

// The named places of one D4 index record (1-based); 0 or an error id on the stack.
int32_t ReadPlaceRecord(int32_t record, std::vector<NamedPlace> &places, const std::string &segName);
