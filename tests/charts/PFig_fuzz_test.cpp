// Runs the figure file reader's fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/PFig_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "PFig");
}

TEST(FigureFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 8u);
  for (const auto &s : seeds) pfig_fuzz::FigureFuzzOne(s.data(), s.size());
}

TEST(FigureFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 63, 40, 0, [](const uint8_t *d, size_t n) { pfig_fuzz::FigureFuzzOne(d, n); });
}

}  // namespace
