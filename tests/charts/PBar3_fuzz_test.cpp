// Runs the percentage-bar reader's fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/PBar3_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "PBar3");
}

TEST(PercentBarFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 8u);
  for (const auto &s : seeds) pbar_fuzz::PercentBarFuzzOne(s.data(), s.size());
}

TEST(PercentBarFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 84, 40, 0, [](const uint8_t *d, size_t n) { pbar_fuzz::PercentBarFuzzOne(d, n); });
}

}  // namespace
