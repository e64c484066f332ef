// Elevation tiles and background pictures. The band tiles TTILE1..TTILE36 of each level are
// plain signed 16-bit little-endian heights, rows from north to south, no header; the
// converter writes them with the writer here and the map reads them with the reader.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "map/MapCoord.h"
#include "platform/gdi/VxCanvas.h"
#include "support/HSfil2.h"

constexpr int kTopoTileCount = 36;
constexpr int16_t kTopoNoData = -9999;
constexpr int32_t kTopoTileMissing = -1;  // TopoTileReader::Open: no such file (nothing pushed)

// Levels 1..3 (entry 0 unused): 30 seconds, 5 minutes, 1 degree.
struct TopoLevelDef {
  const char *ext;
  int32_t cellSize;  // arc-seconds
  int32_t columns, rows;  // of one tile
  int64_t FileSize() const { return int64_t{columns} * rows * 2; }
};
extern const TopoLevelDef TopoLevels[4];

// Whole degrees of tile n (1..36, entry 0 unused): 60 of longitude by 30 of latitude.
struct TopoTileBounds {
  int32_t south, north, west, east;
};
extern const std::array<TopoTileBounds, kTopoTileCount + 1> TopoTiles;

// The tile of a 10-degree cell (row 0..17 from 90 N, column 0..35 from 180 W).
int32_t TopoTileOfCell(int32_t row10, int32_t column10);
// The tile whose data is shown at tile n with Display.Center: 180 degrees away.
int32_t CenteredTopoTile(int32_t n);
// "TTILE" n "." extension.
std::string TopoTileName(int32_t n, int32_t level);

// Writes a whole tile: row(r, heights) fills the columns of row r (north first). The file
// is replaced only when complete. 0 or a file error id (pushed, with the name).
int32_t WriteTopoTile(const std::string &name, int32_t level, const std::function<void(int32_t, int16_t *)> &row);

// The same for writers that may fail or stop while making rows (the converter): row gives
// 0 to go on or a code of its own (never one of the two below), which ends the write and
// is returned. Nothing is pushed; on any result but 0 the old file stays as it was.
constexpr int32_t kTopoWriteCreate = -101;  // the temporary file cannot be made, or a folder is in the way
constexpr int32_t kTopoWriteFile = -102;    // writing, closing or the final rename failed
int32_t FillTopoTile(const std::string &name, int32_t level, const std::function<int32_t(int32_t, int16_t *)> &row);

// One tile file open for reading rows; its size must be the level's exact size.
class TopoTileReader {
 public:
  TopoTileReader() = default;
  TopoTileReader(const TopoTileReader &) = delete;
  TopoTileReader &operator=(const TopoTileReader &) = delete;
  ~TopoTileReader() { Close(); }
  // 0, kTopoTileMissing (cannot be opened; nothing pushed), or a pushed error id: 60130301
  // for a size other than the level's, the file routine's error otherwise.
  int32_t Open(const std::string &name, int32_t level);
  // Row r (0 = north) into out (the level's columns). 0 or a pushed error id.
  int32_t ReadRow(int32_t r, int16_t *out);
  void Close();
  bool IsOpen() const { return open_; }

 private:
  BinFile file_;
  bool open_ = false;
  int32_t level_ = 0;
};

// Sets MapCtx.TopoLevel and TopoCellSize for the view.
void ChooseTopoLevel(const MapView &view);
// 0 = drawn (drawn tells whether cells were drawn); otherwise an error id is on the stack.
int32_t DrawTopography(const MapView &view, vxgdi::Canvas &canvas, void *owner, bool *drawn = nullptr);
// 0, or the warning 60140104 (pushed for each picture that cannot be loaded, the file name
// as text); the other pictures are drawn.
int32_t DrawBackgroundBitmaps(const MapView &view, vxgdi::Canvas &canvas);
