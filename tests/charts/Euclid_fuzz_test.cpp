// Runs the characteristic-file reader's fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/Euclid_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "Euclid");
}

TEST(EuclidFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 6u);
  for (const auto &s : seeds) euclid_fuzz::EuclidFuzzOne(s.data(), s.size());
}

TEST(EuclidFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 205, 60, 0, [](const uint8_t *d, size_t n) { euclid_fuzz::EuclidFuzzOne(d, n); });
}

}  // namespace
