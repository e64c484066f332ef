// Runs the polygon chart readers' fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/PPoly2_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "PPoly2");
}

TEST(PolygonChartFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 8u);
  for (const auto &s : seeds) ppoly_fuzz::PolygonFuzzOne(s.data(), s.size());
}

TEST(PolygonChartFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 60, 40, 0, [](const uint8_t *d, size_t n) { ppoly_fuzz::PolygonFuzzOne(d, n); });
}

}  // namespace
