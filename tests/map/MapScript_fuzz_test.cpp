// Runs the map script reader's fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"
#include "fuzz/MapScript_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "MapScript");
}

TEST(MapScriptFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 5u);
  for (const auto &s : seeds) MapScriptFuzzOne(s.data(), s.size());
}

TEST(MapScriptFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 72, 150, 0, [](const uint8_t *d, size_t n) { MapScriptFuzzOne(d, n); });
}

}  // namespace
