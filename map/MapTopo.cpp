/*
 * Stores heights as tile files and paints them, along with background pictures, onto a canvas.
 * Tile numbers come from positions in arc-seconds, counted east from 180 W and south from 90 N.
 * The write side fills a temporary file row by row and swaps it in at the end; the read side
 * accepts only files of a level's exact size. Drawing heights picks a level for the view, gathers
 * runs of equal colour over the frame, and starts again one level coarser when a tile file is
 * missing, so no height cell reaches the canvas before a pass has ended. The chosen level and cell
 * size stay in MapCtx.
 */
#include "map/MapTopo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "map/MapContext.h"
#include "platform/gdi/VxPicture.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using vxgdi::Canvas;
using vxgdi::Colour;

// Cell size times columns is 216000 arc-seconds (60 degrees) at each real level, and times rows
// 108000 (30 degrees): 300 x 720 and 300 x 360 for M05. The drawing code relies on this when it
// finds a cell's place inside a tile by plain subtraction.
const TopoLevelDef TopoLevels[4] = {
    {"", 0, 0, 0}, {"S30", 30, 7200, 3600}, {"M05", 300, 720, 360}, {"G01", 3600, 60, 30}};

namespace {

// Tiles run west to east in six bands from the north. Tile 10 has band 1 and column 3, which gives
// 30 to 60 N and 0 to 60 E.
constexpr TopoTileBounds BoundsOf(int n) {
  const int band = (n - 1) / 6, column = (n - 1) % 6;
  return {90 - 30 * (band + 1), 90 - 30 * band, -180 + 60 * column, -180 + 60 * (column + 1)};
}

constexpr std::array<TopoTileBounds, kTopoTileCount + 1> MakeBounds() {
  std::array<TopoTileBounds, kTopoTileCount + 1> t{};
  for (int n = 1; n <= kTopoTileCount; ++n) t[n] = BoundsOf(n);
  return t;
}

int16_t Le16(const uint8_t *p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

}  // namespace

const std::array<TopoTileBounds, kTopoTileCount + 1> TopoTiles = MakeBounds();

// Three cell rows make a band and six cell columns a tile: row 4, column 19 gives 6 * 1 + 3 + 1 =
// 10. The clamps put the far edges, such as row 18 at 90 S, into the last tile.
int32_t TopoTileOfCell(int32_t row10, int32_t column10) {
  row10 = std::clamp(row10, 0, 17);
  column10 = std::clamp(column10, 0, 35);
  return 6 * (row10 / 3) + column10 / 6 + 1;
}

int32_t CenteredTopoTile(int32_t n) {
  // The tile half a turn away in the same band: columns are 60 degrees wide.
  const int32_t column = (n - 1) % 6;
  // The middle of the column is shifted, so the division lands well inside the target column; n -
  // column is the first tile of the band less its column 0. For tile 1, 108000 moves to 756000,
  // which is column 3 and so tile 4.
  return n - column + static_cast<int32_t>(CenterShift(int64_t{column} * 216000 + 108000) / 216000);
}

std::string TopoTileName(int32_t n, int32_t level) {
  return "TTILE" + std::to_string(n) + "." + TopoLevels[std::clamp(level, 1, 3)].ext;
}

int32_t FillTopoTile(const std::string &name, int32_t level, const std::function<int32_t(int32_t, int16_t *)> &row) {
  const TopoLevelDef &l = TopoLevels[std::clamp(level, 1, 3)];
  OsFile out;
  // A folder in the way fails here, not at the rename after all the work.
  if (name.empty() || OsFolderExists(name)) return kTopoWriteCreate;
  if (out.CreateTempBeside(name) != 0) return kTopoWriteCreate;
  std::vector<int16_t> heights(static_cast<size_t>(l.columns));
  std::vector<uint8_t> bytes(heights.size() * 2);
  int32_t result = 0;
  for (int32_t r = 0; r < l.rows && result == 0; ++r) {
    // Cells the callback leaves alone are stored as no data instead of keeping the previous row's
    // heights.
    std::fill(heights.begin(), heights.end(), kTopoNoData);
    if ((result = row(r, heights.data())) != 0) break;
    for (size_t k = 0; k < heights.size(); ++k) {
      // The cast keeps the two's complement bits: -9999 becomes 0xD8F1, written as F1 D8.
      const auto v = static_cast<uint16_t>(heights[k]);
      bytes[2 * k] = static_cast<uint8_t>(v & 255);
      bytes[2 * k + 1] = static_cast<uint8_t>(v >> 8);
    }
    size_t put = 0;
    if (out.Write(bytes.data(), bytes.size(), put) != 0 || put != bytes.size()) result = kTopoWriteFile;
  }
  // The path is taken while the file is still open, and the file is closed before the rename. A
  // close error counts only if nothing failed earlier, so the caller gets the first cause.
  const std::string temp = out.NativePath();
  if (out.Close() != 0 && result == 0) result = kTopoWriteFile;
  if (result == 0 && OsReplaceWith(temp, name) == 0) return 0;
  OsDeleteFile(temp);
  return result != 0 ? result : kTopoWriteFile;
}

int32_t WriteTopoTile(const std::string &name, int32_t level, const std::function<void(int32_t, int16_t *)> &row) {
  const int32_t r = FillTopoTile(name, level, [&](int32_t n, int16_t *heights) {
    row(n, heights);
    return 0;
  });
  // Whatever code the fill gives, the caller sees the one pushed error 60130401.
  return r == 0 ? 0 : PushErr(60130401, 0, name);
}

int32_t TopoTileReader::Open(const std::string &name, int32_t level) {
  Close();
  std::string found = name;
  if (OpenBinFile(found, file_, false, true, 0) != 0) return kTopoTileMissing;
  open_ = true;
  level_ = std::clamp(level, 1, 3);
  // A tile of another size would be read short or at the wrong rows.
  if (BinFileSize(file_) != TopoLevels[level_].FileSize()) {
    Close();
    return PushErr(60130301, 0, name);
  }
  return 0;
}

// Rows have equal length, so row 5 of level 3 starts at byte 5 * 60 * 2 = 600. r must lie within
// the level's rows.
int32_t TopoTileReader::ReadRow(int32_t r, int16_t *out) {
  const TopoLevelDef &l = TopoLevels[level_];
  std::vector<uint8_t> bytes(static_cast<size_t>(l.columns) * 2);
  if (int32_t e = SeekFile(file_, int64_t{r} * l.columns * 2)) return PushErr(e, 60130200, file_.name);
  if (int32_t e = BlockRead(file_, bytes.data(), static_cast<int64_t>(bytes.size()))) return PushErr(e, 60130200, file_.name);
  for (int32_t k = 0; k < l.columns; ++k) out[k] = Le16(&bytes[2 * static_cast<size_t>(k)]);
  return 0;
}

void TopoTileReader::Close() {
  if (open_) CloseFileQuiet(file_);
  open_ = false;
}

// Takes the finest level whose cell steps across the view stay within TopographyQuality in both
// directions. With a quality of 500, a view 36000 arc-seconds wide and high needs 1200 steps at
// level 1 but 120 at level 2, so level 2 is taken. If none fits, level 3 stays.
void ChooseTopoLevel(const MapView &view) {
  int32_t level = 3;
  for (int32_t l = 1; l <= 3; ++l) {
    const int64_t s = TopoLevels[l].cellSize;
    if (view.X2 / s - view.X1 / s <= MapCtx.TopographyQuality && view.Y2 / s - view.Y1 / s <= MapCtx.TopographyQuality) {
      level = l;
      break;
    }
  }
  if (level == 1 && !MapCtx.ShowFinestTopoData) level = 2;
  MapCtx.TopoLevel = level;
  MapCtx.TopoCellSize = TopoLevels[level].cellSize;
}

namespace {

struct TopoRect {
  Colour colour;
  vxgdi::Rect r;
};

// No data and heights outside -407 to kHighestHeight take the sea colour and so never index the
// table, which counts from kLowestHeight.
Colour HeightColourOf(int32_t h) {
  if (h == kTopoNoData || h > kHighestHeight || h < -407) return MapCtx.SeaWaterColour;
  return MapCtx.HeightColour[static_cast<size_t>(h - kLowestHeight)];
}

// One pass over the frame at one level; the rectangles are kept until the pass is done, so
// that a fall-back to a coarser level starts from an empty layer.
class TopoPass {
 public:
  enum Result { kDone, kFallBack, kError };
  TopoPass(const MapView &view, int32_t level) : v_(view), level_(level), l_(TopoLevels[level]) {}

  // Walks the cells row by row and joins neighbours of one colour into a run. Both loops include
  // the cell at X2 and Y2; where that cell only begins on the frame's edge, its rectangle has no
  // width or height and Flush drops it.
  Result Run() {
    const int64_t s = l_.cellSize;
    row_.resize(static_cast<size_t>(l_.columns));
    for (int64_t row = v_.Y1 / s; row <= v_.Y2 / s; ++row) {
      for (int64_t col = v_.X1 / s; col <= v_.X2 / s; ++col) {
        const int64_t x = col * s, y = row * s;
        const int32_t shown = TopoTileOfCell(static_cast<int32_t>(y / 36000), static_cast<int32_t>(x / 36000));
        const int32_t tile = MapCtx.Center ? CenteredTopoTile(shown) : shown;
        if (tile != tile_) {
          // The run is closed before the file changes. A frame over two tiles side by side comes
          // back here on every row, as one tile is open at a time.
          Flush();
          if (Result r = OpenTile(tile); r != kDone) return r;
        }
        // The shifted tile lies exactly 180 degrees away: its rows and columns are the shown tile's.
        const int64_t band = (shown - 1) / 6, column = (shown - 1) % 6;
        // At level 3, row 35 in band 1 gives 35 - 30 = 5. The clamp keeps an edge cell, whose tile
        // number was clamped too, on the tile's last row or column.
        const int32_t r = static_cast<int32_t>(std::clamp<int64_t>(row - band * l_.rows, 0, l_.rows - 1));
        const int32_t k = static_cast<int32_t>(std::clamp<int64_t>(col - column * l_.columns, 0, l_.columns - 1));
        if (r != rowRead_) {
          if (!missing_ && (error_ = reader_.ReadRow(r, row_.data())) != 0) return Stop(kError);
          if (missing_) std::fill(row_.begin(), row_.end(), kTopoNoData);
          rowRead_ = r;
        }
        // The limit counts cells over the whole pass; once it is exceeded the pass ends as done
        // and keeps the rectangles gathered so far.
        if (++cells_ > MapCtx.MaxCellNumber) return Stop(kDone);
        const Colour c = HeightColourOf(row_[static_cast<size_t>(k)]);
        if (runOpen_ && c == runColour_ && y == runY_) {
          runX2_ = x + s;
        } else {
          Flush();
          runOpen_ = true, runColour_ = c, runX1_ = x, runX2_ = x + s, runY_ = y;
        }
      }
      Flush();
    }
    return Stop(kDone);
  }
  const std::vector<TopoRect> &Rects() const { return rects_; }
  int32_t Error() const { return error_; }

 private:
  Result OpenTile(int32_t tile) {
    tile_ = tile;
    // The row number held belongs to the former tile; without the reset its heights would be shown
    // for the same row of the new one.
    rowRead_ = -1;
    missing_ = false;
    const int32_t r = reader_.Open(MapCtx.SourcePath + TopoTileName(tile, level_), level_);
    if (r == kTopoTileMissing) {
      if (level_ < 3) return kFallBack;
      missing_ = true;  // no coarser level: the tile shows as sea
      return kDone;
    }
    error_ = r;
    return r == 0 ? kDone : kError;
  }
  Result Stop(Result r) {
    // Without this the run still open would be lost when the pass ends inside a row.
    Flush();
    reader_.Close();
    return r;
  }
  // A cell's right edge and the next cell's left edge come from the same formula, so the rounded
  // rectangles meet without a gap. The clamp cuts cells that reach over the frame.
  int64_t PaperX(int64_t x) const { return (std::clamp(x, v_.X1, v_.X2) - v_.X1) * v_.DrawWidth / v_.DX; }
  int64_t PaperY(int64_t y) const { return (std::clamp(y, v_.Y1, v_.Y2) - v_.Y1) * v_.DrawHeight / v_.DY; }
  void Flush() {
    if (!runOpen_) return;
    runOpen_ = false;
    const vxgdi::Rect r{static_cast<int32_t>(PaperX(runX1_)), static_cast<int32_t>(PaperY(runY_)),
                        static_cast<int32_t>(PaperX(runX2_)), static_cast<int32_t>(PaperY(runY_ + l_.cellSize))};
    if (r.right > r.left && r.bottom > r.top) rects_.push_back({runColour_, r});
  }

  const MapView &v_;
  int32_t level_;
  const TopoLevelDef &l_;
  TopoTileReader reader_;
  std::vector<int16_t> row_;
  std::vector<TopoRect> rects_;
  int32_t tile_ = 0, rowRead_ = -1, error_ = 0;
  bool missing_ = false;
  int64_t cells_ = 0;
  bool runOpen_ = false;
  Colour runColour_ = 0;
  int64_t runX1_ = 0, runX2_ = 0, runY_ = 0;
};

}  // namespace

int32_t DrawTopography(const MapView &view, Canvas &canvas, void *owner, bool *drawn) {
  if (drawn) *drawn = false;
  if (!view.Ready || MapCtx.TopographyQuality == 0 || view.DX <= 0 || view.DY <= 0) return 0;
  ChooseTopoLevel(view);
  // Ends at level 3 at the latest, since a pass there treats a missing tile as sea. After a read
  // error the rectangles gathered before it are still drawn, then the error is returned.
  for (;;) {
    TopoPass pass(view, MapCtx.TopoLevel);
    const TopoPass::Result r = pass.Run();
    if (r == TopoPass::kFallBack) {
      ++MapCtx.TopoLevel;
      MapCtx.TopoCellSize = TopoLevels[MapCtx.TopoLevel].cellSize;
      continue;
    }
    for (const TopoRect &t : pass.Rects()) {
      canvas.brush = vxgdi::Brush{t.colour, vxgdi::BrushStyle::Solid};
      if (MapCtx.AdaptToCdr) {
        // Outlined in the fill colour, so that drawing programs show no gaps between cells.
        canvas.pen = vxgdi::Pen{t.colour, 1, vxgdi::PenStyle::Solid};
        canvas.Rectangle(t.r);
      } else {
        canvas.FillRect(t.r);
      }
    }
    if (drawn) *drawn = !pass.Rects().empty();
    return r == TopoPass::kError ? pass.Error() : 0;
  }
}

namespace {

// The part of the picture inside the frame, sampled into a picture no larger than that part,
// so that no paper coordinate leaves the drawing however far the map is zoomed in.
std::shared_ptr<const vxgdi::Picture> VisiblePart(const vxgdi::Picture &pic, double bx1, double by1, double bx2,
                                                  double by2, double ix1, double iy1, double ix2, double iy2) {
  // The scales are picture pixels per arc-second. A picture 1000 wide over 0 to 2000, seen from
  // 500 to 1500, gives 0.5 and a part 500 wide; its column 0 samples 501, which is source column
  // 250.
  const double sx = pic.width / (bx2 - bx1), sy = pic.height / (by2 - by1);
  const int32_t w = std::max(1, static_cast<int32_t>(std::ceil((ix2 - ix1) * sx)));
  const int32_t h = std::max(1, static_cast<int32_t>(std::ceil((iy2 - iy1) * sy)));
  auto out = std::make_shared<vxgdi::Picture>();
  out->width = std::min(w, pic.width);
  out->height = std::min(h, pic.height);
  out->pixels.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height));
  for (int32_t j = 0; j < out->height; ++j) {
    const double my = iy1 + (j + 0.5) * (iy2 - iy1) / out->height;
    const int32_t py = std::clamp(static_cast<int32_t>((my - by1) * sy), 0, pic.height - 1);
    for (int32_t i = 0; i < out->width; ++i) {
      const double mx = ix1 + (i + 0.5) * (ix2 - ix1) / out->width;
      const int32_t px = std::clamp(static_cast<int32_t>((mx - bx1) * sx), 0, pic.width - 1);
      out->pixels[static_cast<size_t>(j) * out->width + i] = pic.At(px, py);
    }
  }
  return out;
}

}  // namespace

int32_t DrawBackgroundBitmaps(const MapView &view, Canvas &canvas) {
  if (MapCtx.Center || view.DX <= 0 || view.DY <= 0) return 0;
  int32_t result = 0;
  for (int32_t i = 1; i <= std::min(MapCtx.BitmapCount, kBackgroundMax); ++i) {
    const BackgroundBitmap &b = MapCtx.Backgrounds[static_cast<size_t>(i)];
    // Corners may be stored in either order, so they are sorted before the overlap test. A picture
    // that only touches the frame is skipped.
    const int64_t bx1 = std::min(b.X1, b.X2), bx2 = std::max(b.X1, b.X2);
    const int64_t by1 = std::min(b.Y1, b.Y2), by2 = std::max(b.Y1, b.Y2);
    if (!(bx1 < view.X2 && bx2 > view.X1 && by1 < view.Y2 && by2 > view.Y1)) continue;
    // Told by the content (BMP, JPEG or GIF), whatever the name's extension says.
    vxgdi::Picture pic;
    std::string name = b.FileName;
    if (!FileFound(name, false, true) || vxgdi::ReadPictureFile(name, pic) != 0 || pic.Empty()) {
      result = PushErr(60140104, 0, b.FileName);
      continue;
    }
    const int64_t ix1 = std::max(bx1, view.X1), ix2 = std::min(bx2, view.X2);
    const int64_t iy1 = std::max(by1, view.Y1), iy2 = std::min(by2, view.Y2);
    // A picture wholly inside the frame is handed on as it is; only a cut one is resampled.
    auto shown = ix1 == bx1 && ix2 == bx2 && iy1 == by1 && iy2 == by2
                     ? std::make_shared<const vxgdi::Picture>(std::move(pic))
                     : VisiblePart(pic, static_cast<double>(bx1), static_cast<double>(by1), static_cast<double>(bx2),
                                   static_cast<double>(by2), static_cast<double>(ix1), static_cast<double>(iy1),
                                   static_cast<double>(ix2), static_cast<double>(iy2));
    int64_t l = ix1, t = iy1, r = ix2, btm = iy2;
    PointToPaper(view, l, t);
    PointToPaper(view, r, btm);
    const Colour transparent = MapCtx.BitMapsTransparent ? (MapCtx.TransparentColor & 0xFFFFFF) : vxgdi::kNoColour;
    canvas.StretchDraw({static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(btm)},
                       shown, transparent);
  }
  return result;
}
