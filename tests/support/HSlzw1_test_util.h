// What the tests of the code stream and the volumes share.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/HSlzw1.h"

namespace lzwtest {

// The bytes coded whole by the in-memory coder, as a volume of them must be.
inline std::vector<uint8_t> CodedWhole(const std::vector<uint8_t> &image) {
  std::vector<uint8_t> out(image.size() * 3 / 2 + 16);
  int32_t n = static_cast<int32_t>(out.size());
  EXPECT_EQ(LzwCompress(image.data(), out.data(), static_cast<int32_t>(image.size()), n), 0);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace lzwtest
