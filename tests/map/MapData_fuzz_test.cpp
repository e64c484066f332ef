// Runs the map data readers' fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"
#include "fuzz/MapData_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "MapData");
}

TEST(MapDataFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 10u);
  for (const auto &s : seeds) MapDataFuzzOne(s.data(), s.size());
}

TEST(MapDataFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 61, 100, 1, [](const uint8_t *d, size_t n) { MapDataFuzzOne(d, n); });
}

}  // namespace
