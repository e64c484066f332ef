// Pictures as masks of drawn pixels, compared by how many pixels of one have a pixel of the
// other near them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace maptest {

// Pixels of a picture, true where something is drawn.
struct Mask {
  int width = 0, height = 0;
  std::vector<uint8_t> on;
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[y * width + x]; }
  size_t Count() const { return static_cast<size_t>(std::count(on.begin(), on.end(), 1)); }
};

// Share of a's pixels that have a pixel of b within 2 pixels (b moved by dx first).
inline double Near(const Mask &a, const Mask &b, int dx = 0) {
  size_t hit = 0, all = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (!a.At(x, y)) continue;
      ++all;
      bool found = false;
      for (int j = -2; j <= 2 && !found; ++j)
        for (int i = -2; i <= 2 && !found; ++i) found = i * i + j * j <= 4 && b.At(x + i - dx, y + j);
      hit += found;
    }
  return all ? static_cast<double>(hit) / static_cast<double>(all) : 0;
}

}  // namespace maptest
