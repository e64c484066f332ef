// Runs the fuzz target of the restore over its seed corpus and over mutations of the seeds.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/HPRestore2_fuzz.cpp"

namespace {

TEST(RestoreFuzz, SeedCorpusAndMutations) {
  const auto seeds = VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "HPRestore2");
  ASSERT_GE(seeds.size(), 6u);
  for (const auto &s : seeds) EXPECT_EQ(FuzzRestore(s.data(), s.size()), 0);
  // The two leading bytes (volumes present, kind) are mutated too: any set of volumes.
  VxRunMutations(seeds, 52, 15, 0, [](const uint8_t *d, size_t n) { FuzzRestore(d, n); });
}

}  // namespace
