// Per-tile sets of all 33 tiles cut from one made-up world at a level, and the band
// tiles cut from the same world by latitude and longitude.
#pragma once
#include "DT_testutil.h"

namespace dttest {

struct World {
  int level, perDegree;  // cells per degree
  std::vector<int16_t> cells;  // 180 x 360 degrees from 90N and 180W

  explicit World(int lv) : level(lv), perDegree(3600 / (lv == 1 ? 30 : lv == 2 ? 300 : 3600)) {
    const int rows = 180 * perDegree, cols = 360 * perDegree;
    cells.resize(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const uint32_t h = static_cast<uint32_t>(r) * 2654435761u ^ static_cast<uint32_t>(c) * 40503u;
        cells[static_cast<size_t>(r) * cols + c] = (h >> 7) % 11 == 0 ? kDemNoData : static_cast<int16_t>((h >> 3) % 9000) - 400;
      }
  }
  int Cols() const { return 360 * perDegree; }

  // The cells of north..south, west..east (degrees) as one little-endian set.
  std::vector<int16_t> Cut(int north, int south, int west, int east) const {
    std::vector<int16_t> v;
    v.reserve(static_cast<size_t>((north - south) * (east - west)) * perDegree * perDegree);
    for (int r = (90 - north) * perDegree; r < (90 - south) * perDegree; ++r) {
      const auto row = cells.begin() + static_cast<std::ptrdiff_t>(r) * Cols();
      v.insert(v.end(), row + (west + 180) * perDegree, row + (east + 180) * perDegree);
    }
    return v;
  }
  std::vector<int16_t> Tile(const GtopoTile &t) const { return Cut(t.north, t.south, t.west, t.east); }
  std::vector<int16_t> Band(int n) const {
    const int k = (n - 1) / 6, j = (n - 1) % 6;
    return Cut(90 - 30 * k, 60 - 30 * k, -180 + 60 * j, -120 + 60 * j);
  }
  // Writes the per-tile sets into folder (all but the names in skip).
  void WriteTiles(const fs::path &folder, const std::vector<std::string> &skip = {}) const {
    for (const GtopoTile &t : GtopoTiles) {
      if (std::find(skip.begin(), skip.end(), t.name) != skip.end()) continue;
      WriteBytes(folder / (std::string(t.name) + "." + DemLevelExt(level)), Encode(Tile(t), false));
    }
  }
};

}  // namespace dttest
