// Objects drawn with the mouse: the store of pending vector points, their take-over into
// the object array "history", and the export of objects as a point file (.PTM).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "map/MapContext.h"
#include "map/MapCoord.h"
#include "map/MapObjects.h"

constexpr int32_t kVectorStoreSize = 1024;
// Room kept free: a click may add a label point and a vertex, and the store never fills.
constexpr int32_t kVectorStoreReserve = 5;
constexpr int32_t kVectorLabelType = 154;  // the label point carrying a line's or polygon's name
constexpr int32_t kVectorEndType = 151;    // a vector ending with this type ends vector mode

enum VectorVertexFlag : int32_t { kVectorSinglePoint = 0, kVectorFirstVertex = 1, kVectorNextVertex = 2 };

struct VectorPoint {
  int64_t X = 0, Y = 0;  // arc-seconds, stored coordinates (the Pacific shift taken off)
  int32_t TypeNo = 0;
  int32_t VertexFlag = kVectorSinglePoint;
  int32_t Color = -1, FillColor = -1, Width = -1;  // -1: the type's
  std::string Name;
};

struct VectorStore {
  std::array<VectorPoint, kVectorStoreSize + 1> Points;  // entries 1..Count
  int32_t Count = 0;
  void Clear();
  // True when another click must be refused ("Vector data overflow").
  bool Full() const { return Count + kVectorStoreReserve > kVectorStoreSize; }
};

// The stored position of a click at (px, py) in a map area of width x height pixels
// showing the view's frame.
void VectorPositionAt(const MapView &view, int32_t px, int32_t py, int32_t width, int32_t height, int64_t &x,
                      int64_t &y);

// Appends the pending points to "history" as objects without a file (FileIndex 0) and
// empties the store. When "history" has no room for all of them nothing is taken over,
// the points stay pending and kTakeOverNoRoom is pushed. endsVectorMode tells whether
// the last point taken over had the type kVectorEndType.
int32_t TakeOverVector(VectorStore &store, bool &endsVectorMode);

// The point-file line of an object (the loader's format). A comma or line break in the
// name would split the line: it is replaced, and nameChanged tells so.
std::string MapObjectLine(const MapObject &o, bool *nameChanged = nullptr);

// Writes the objects of "history" whose FileIndex is selected to fileName (a comment line
// before the 1st and every 10th object). append adds to an existing file, except when the
// file is one of the selected source files: it is then written new, or its objects would
// be there twice. Returns 0 or the first error pushed; written counts the objects.
int32_t ExportMapObjects(const std::string &fileName, const std::array<bool, kMaxLoadedFiles + 1> &selected,
                         bool append, int32_t *written = nullptr);

constexpr int32_t kExportCreateFailed = 63010100;
constexpr int32_t kExportOpenFailed = 63010200;
constexpr int32_t kExportAppendFailed = 63010300;
constexpr int32_t kExportWriteFailed = 63010500;
constexpr int32_t kExportNameChanged = 63010404;
constexpr int32_t kTakeOverNoRoom = 63030101;

// What the vector name dialog answered: a type of 0 is a cancel.
struct VectorNameAnswer {
  int32_t Type = 0;
  std::string Name;
  int32_t Color = -1, FillColor = -1, Width = -1;
};

enum class VectorClick { Overflow, Added, AskName };

// The drawing of vectors in a map window: the store and the window's vector fields.
struct DrawnVectors {
  VectorStore Store;
  int32_t Mode = 0;  // 0 off, 1 drawing, 2 taken over
  int32_t Type = 0;  // type of the vector being drawn, 0 none
  int32_t Kind = 0;  // DataType of Type

  // A left click at the stored position (x, y). Added: the point is pending (a further
  // vertex, or a point without a name); AskName: the point is pending and the name dialog
  // must answer through Answer; Overflow: nothing added.
  VectorClick Click(int64_t x, int64_t y);
  // The dialog's answer for the point of the last AskName; a type of 0 drops the point
  // and ends vector mode.
  void Answer(const VectorNameAnswer &answer);
  // The vector switch. Returns 0 or the error of a refused take-over (the points stay
  // pending and drawing goes on).
  int32_t Toggle(bool editMode);
  // Export done (or reset): vector mode ends; the points stay unless discard.
  void EndMode(bool discard);
};

// One item of the name dialog's type list: the user types (class 10) from 128 on.
struct VectorTypeItem {
  int32_t Number = 0;
  std::string Text;  // "140 River (Line )"
};
std::vector<VectorTypeItem> VectorTypeItems(int32_t language);
// The item to preselect: the type chosen last when it is listed, else the first.
int VectorTypePreselect(const std::vector<VectorTypeItem> &items, int32_t recVecType);
// Points and texts may be named one by one (the dialog's check box).
bool VectorTypeNamedSingly(int32_t type);
