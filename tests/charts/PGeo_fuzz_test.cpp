// Runs the section file and pattern file readers' fuzz target over its seed corpus and
// mutations of it (the first byte, which picks the file, stays).
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/PGeo_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "PGeo");
}

TEST(GeoFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 8u);
  int modes[4] = {};
  for (const auto &s : seeds) {
    ASSERT_FALSE(s.empty());
    ++modes[s[0] % 4];
    pgeo_fuzz::GeoFuzzOne(s.data(), s.size());
  }
  for (int n : modes) EXPECT_GE(n, 2);  // every file has seeds
}

TEST(GeoFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 58, 30, 1, [](const uint8_t *d, size_t n) { pgeo_fuzz::GeoFuzzOne(d, n); });
}

}  // namespace
