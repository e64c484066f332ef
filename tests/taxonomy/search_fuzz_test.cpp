// Runs the fuzz target of the search's outside text over its seed corpus and over mutations
// of the seeds.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/vx_fuzz_seeds.h"
#include "tests/engine/HDUSE_testutil.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/HPSearch3_fuzz.cpp"

namespace {

class SearchFuzz : public tabletest::TableTest {};

TEST_F(SearchFuzz, SeedCorpusAndMutations) {
  const auto seeds = VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "HPSearch3");
  ASSERT_GE(seeds.size(), 5u);
  for (const auto &s : seeds) EXPECT_EQ(FuzzSearchValues(s.data(), s.size()), 0);
  // The first byte picks the channel and stays.
  VxRunMutations(seeds, 5050, 400, 1, [](const uint8_t *d, size_t n) { FuzzSearchValues(d, n); });
}

}  // namespace
