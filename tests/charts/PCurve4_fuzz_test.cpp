// Runs the line diagram readers' fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/PCurve4_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "PCurve4");
}

TEST(LineDiagramFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 8u);
  for (const auto &s : seeds) pcurv_fuzz::LineDiagramFuzzOne(s.data(), s.size());
}

TEST(LineDiagramFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 60, 40, 0,
                 [](const uint8_t *d, size_t n) { pcurv_fuzz::LineDiagramFuzzOne(d, n); });
}

}  // namespace
