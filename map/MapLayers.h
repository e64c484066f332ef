// The layers of a map drawing besides coastlines and elevation: frame, grid, polygons, the
// detail layer (named places of set D4 and the objects of the object array) and the points
// of a vector being digitised. Everything is clipped to the drawing here, in map code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "map/MapVectors.h"
#include "platform/gdi/VxCanvas.h"

constexpr int64_t kMaxGridLines = 1000;  // per direction; a denser grid is left out

void DrawFrame(const MapView &view, vxgdi::Canvas &canvas, vxgdi::Colour fillColour, bool asRectangle, bool noLabels);
// 0, or the warning 60120104 when a direction would need more than 1000 lines. GridSpacing
// is the distance of the first two meridians on the paper.
int32_t DrawGrid(MapView &view, vxgdi::Canvas &canvas);
int32_t DrawPolygons(const MapView &view, vxgdi::Canvas &canvas, double detailFactor);
int32_t DrawDetailLayer(const MapView &view, vxgdi::Canvas &canvas, double detailFactor, int32_t editMode);
// Symbol and label of one point at paper position (x, y) (without the offsets).
void DrawPointObject(const MapView &view, vxgdi::Canvas &canvas, double w, int32_t x, int32_t y, int32_t type,
                     int32_t colour, int32_t size, int32_t realSize, std::string label);
// The vertices of the vector being digitised, numbered from 1.
void DrawVectorPoints(const MapView &view, vxgdi::Canvas &canvas, const std::vector<MapPoint> &points,
                      vxgdi::Colour outline);
