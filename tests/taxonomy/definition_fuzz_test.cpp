// Runs the fuzz targets of the definition files and of the launcher's list entries over
// their seed corpora and over mutations of the seeds.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/vx_fuzz_seeds.h"
#include "tests/engine/HDUSE_testutil.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/HAMorvanta4_fuzz.cpp"
#include "fuzz/HPMain4_fuzz.cpp"

namespace {

class DefinitionFuzz : public tabletest::TableTest {};

TEST_F(DefinitionFuzz, SeedCorpusAndMutations) {
  const auto seeds = VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "HPMain4");
  ASSERT_GE(seeds.size(), 5u);
  for (const auto &s : seeds) EXPECT_EQ(FuzzDefinitionFiles(s.data(), s.size()), 0);
  // The first byte picks the reader and stays.
  VxRunMutations(seeds, 48, 150, 1, [](const uint8_t *d, size_t n) { FuzzDefinitionFiles(d, n); });
}

TEST_F(DefinitionFuzz, LauncherEntries) {
  const auto seeds = VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "HAMorvanta4");
  ASSERT_GE(seeds.size(), 5u);
  for (const auto &s : seeds) EXPECT_EQ(FuzzLauncherEntry(s.data(), s.size()), 0);
  VxRunMutations(seeds, 4848, 400, 0, [](const uint8_t *d, size_t n) { FuzzLauncherEntry(d, n); });
}

}  // namespace
