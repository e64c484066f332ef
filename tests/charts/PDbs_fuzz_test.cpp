// Runs the structure file's fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/PDbs_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "PDbs");
}

TEST(StructureFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 8u);
  for (const auto &s : seeds) pdbs_fuzz::StructureFuzzOne(s.data(), s.size());
}

TEST(StructureFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 61, 40, 0, [](const uint8_t *d, size_t n) { pdbs_fuzz::StructureFuzzOne(d, n); });
}

}  // namespace
