// Runs the cluster engine readers' fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/ClusterEngine_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "ClusterEngine");
}

TEST(ClusterEngineFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 8u);
  for (const auto &s : seeds) cluster_fuzz::ClusterFuzzOne(s.data(), s.size());
}

TEST(ClusterEngineFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 71, 40, 1,
                 [](const uint8_t *d, size_t n) { cluster_fuzz::ClusterFuzzOne(d, n); });
}

}  // namespace
