// Runs the map configuration readers' fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"
#include "fuzz/MapConfig_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "MapConfig");
}

TEST(MapConfigFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 6u);
  for (const auto &s : seeds) MapConfigFuzzOne(s.data(), s.size());
}

TEST(MapConfigFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 62, 120, 1, [](const uint8_t *d, size_t n) { MapConfigFuzzOne(d, n); });
}

}  // namespace
