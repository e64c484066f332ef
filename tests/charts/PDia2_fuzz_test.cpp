// Runs the point diagram reader's fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/PDia2_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "PDia2");
}

TEST(PointDiagramFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 10u);
  for (const auto &s : seeds) pdia_fuzz::PointDiagramFuzzOne(s.data(), s.size());
}

TEST(PointDiagramFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 55, 40, 0,
                 [](const uint8_t *d, size_t n) { pdia_fuzz::PointDiagramFuzzOne(d, n); });
}

}  // namespace
