// Runs the similarity readers' fuzz target over its seed corpus and mutations.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/PCorr_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "PCorr");
}

TEST(SimilarityFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 8u);
  for (const auto &s : seeds) corr_fuzz::CorrFuzzOne(s.data(), s.size());
}

TEST(SimilarityFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 46, 40, 0, [](const uint8_t *d, size_t n) { corr_fuzz::CorrFuzzOne(d, n); });
}

}  // namespace
