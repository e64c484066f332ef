// Runs the factor and adjustment readers' fuzz target over its seed corpus and mutations.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/PFactor_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "PFactor");
}

TEST(FactorFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 8u);
  for (const auto &s : seeds) factor_fuzz::FactorFuzzOne(s.data(), s.size());
}

TEST(FactorFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 57, 40, 0, [](const uint8_t *d, size_t n) { factor_fuzz::FactorFuzzOne(d, n); });
}

}  // namespace
