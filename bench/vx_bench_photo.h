// A picture like a photograph for the picture benchmarks: soft shapes and grain, so that the
// JPEG coder has work like with a real photograph.
#pragma once
#include <cstdint>
#include <random>

#include "platform/gdi/VxPicture.h"

inline vxgdi::Picture VxBenchPhoto(int32_t w, int32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  vxgdi::Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int grain = static_cast<int>(rng() % 24);
      const uint32_t r = static_cast<uint32_t>((x * 200 / w + grain + (y / 97 % 2) * 30) & 255);
      const uint32_t g = static_cast<uint32_t>((y * 180 / h + grain + (x / 131 % 3) * 20) & 255);
      const uint32_t b = static_cast<uint32_t>(((x + y) * 150 / (w + h) + grain) & 255);
      p.pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  return p;
}
