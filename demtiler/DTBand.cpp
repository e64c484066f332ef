#include "demtiler/DTBand.h"

#include <vector>

#include "demtiler/DTFile.h"
#include "map/MapTopo.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"

using demtiler::ReadAll;

const char *DemLevelExt(int level) { return level >= 1 && level <= 3 ? TopoLevels[level].ext : ""; }

namespace {

// What the codes of a column mean on its side.
struct Side {
  bool east;
  int readFirst, readSecond, writeFirst, writeSecond;
};
constexpr Side kWest{false, 1, 3, 4, 5};
constexpr Side kEast{true, 7, 8, 9, 10};

// One part of a band tile: so many degrees of rows from the sources of one tile row
// (0 = 90N, 1 = 40N, 2 = 10S). Each tile row spans 50 degrees, so the rows continue
// across the switches without gap.
struct Piece {
  int degrees, tileRow;
};
struct BandPlan {
  Piece pieces[2];
  int count;
};
constexpr BandPlan kBands[5] = {
    {{{30, 0}}, 1}, {{{20, 0}, {10, 1}}, 2}, {{{30, 1}}, 1}, {{{10, 1}, {20, 2}}, 2}, {{{30, 2}}, 1},
};

struct Column {
  const std::string &folder;
  int level;
  const DemProgress &progress;
  int32_t cols;         // values of one source row
  int32_t rowsPerDegree;
  std::vector<uint8_t> first, second;  // one row of each source

  std::string TileName(int no) const {
    return folder + GtopoTiles[static_cast<size_t>(no - 1)].name + "." + DemLevelExt(level);
  }

  int Open(int tile, OsFile &a, OsFile &b) const {
    a.Close();
    b.Close();
    if (a.Open(TileName(tile), kOsRead) != kOsOk) return 11;
    if (b.Open(TileName(tile + 1), kOsRead) != kOsOk) return 12;
    return 0;
  }

  // One band row: a whole source row and half of the other, side by side.
  int CopyRow(const Side &side, OsFile &a, OsFile &b, int16_t *out) {
    if (progress.cancelled && progress.cancelled()) return kDemCancelled;
    const size_t whole = static_cast<size_t>(cols) * 2;
    if (!ReadAll(a, first.data(), whole)) return side.readFirst;
    if (!ReadAll(b, second.data(), whole)) return side.readSecond;
    const size_t half = static_cast<size_t>(cols) / 2;
    auto put = [&out](const std::vector<uint8_t> &src, size_t from, size_t n) {
      for (size_t k = from; k < from + n; ++k)
        *out++ = static_cast<int16_t>(static_cast<uint16_t>(src[2 * k] | (src[2 * k + 1] << 8)));
    };
    if (!side.east) {
      put(first, 0, static_cast<size_t>(cols));
      put(second, 0, half);
    } else {
      put(first, half, half);
      put(second, 0, static_cast<size_t>(cols));
    }
    return 0;
  }

  // The five band tiles b, b + 6, ... b + 24 from the tiles s, s + 1 and those below them.
  int Build(const Side &side, int s, int b) {
    OsFile srcA, srcB;
    int row = 0;
    if (int r = Open(s, srcA, srcB)) return r;
    for (int band = 0; band < 5; ++band) {
      const BandPlan &plan = kBands[band];
      const int32_t switchAt = plan.pieces[0].degrees * rowsPerDegree;
      const int32_t r = FillTopoTile(folder + TopoTileName(b + 6 * band, level), level, [&](int32_t n, int16_t *out) {
        if (plan.count > 1 && n == switchAt && plan.pieces[1].tileRow != row) {
          row = plan.pieces[1].tileRow;
          if (int e = Open(s + 9 * row, srcA, srcB)) return e;
        }
        return CopyRow(side, srcA, srcB, out);
      });
      if (r == kTopoWriteCreate) return 13 + band;
      if (r == kTopoWriteFile) return side.east ? side.writeSecond : side.writeFirst;
      if (r != 0) return r;
    }
    return 0;
  }
};

}  // namespace

int BuildBandLevel(const std::string &folderIn, int level, const DemProgress &progress) {
  if (level < 1 || level > 3) return 0;
  const int step = level - 1;
  std::string folder = folderIn;
  if (!folder.empty() && !OsIsSeparator(folder.back())) folder += '/';
  const char *ext = DemLevelExt(level);
  auto label = [&](const std::string &t) {
    if (progress.label) progress.label(step, t);
  };
  auto gauge = [&](int32_t pos) {
    if (progress.gauge) progress.gauge(step, pos);
  };
  label("...");
  if (progress.gaugeMax) progress.gaugeMax(step, 4);
  gauge(0);

  const int c = TopoLevels[level].cellSize;
  Column col{folder, level, progress, 144000 / c, 3600 / c, {}, {}};
  col.first.resize(static_cast<size_t>(col.cols) * 2);
  col.second.resize(col.first.size());
  static constexpr int kGroups[3][2] = {{1, 1}, {4, 3}, {7, 5}};
  for (int g = 0; g < 3; ++g) {
    const int t = kGroups[g][0], b = kGroups[g][1];
    int r = col.Build(kWest, t, b);
    if (r == 0) r = col.Build(kEast, t + 1, b + 1);
    if (r == kDemCancelled) return r;
    if (r != 0) {
      label("Error " + std::to_string(r));
      return r;
    }
    gauge(g + 1);
  }
  // The tiles of the row 60S are band tiles as they are.
  for (int i = 0; i < 6; ++i) {
    if (progress.cancelled && progress.cancelled()) return kDemCancelled;
    const std::string from = folder + GtopoTiles[27 + static_cast<size_t>(i)].name + "." + ext;
    const std::string to = folder + TopoTileName(31 + i, level);
    if (OsCopyFile(from, to, false) != kOsOk) {
      label("Error 19");
      return 19;
    }
  }
  gauge(4);
  label("Done.");
  return 0;
}

void BuildBandTiles(const std::string &folder, const DemProgress &progress) {
  for (int level = 1; level <= 3; ++level)
    if (BuildBandLevel(folder, level, progress) == kDemCancelled) return;
}
