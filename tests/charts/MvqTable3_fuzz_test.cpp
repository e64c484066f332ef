// Runs the table reader's fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/MvqTable3_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "MvqTable3");
}

// The seeds are joined into one text and searched for the SET keywords, so a keyword without a
// seed fails here instead of being left to chance mutations. A new keyword needs a seed and an
// entry in the list.
TEST(TableFuzz, SeedCorpusCoversEveryKeyword) {
  const auto seeds = Seeds();
  ASSERT_FALSE(seeds.empty());
  std::string all;
  for (const auto &s : seeds) {
    table_fuzz::TableFuzzOne(s.data(), s.size());
    all.append(s.begin(), s.end());
  }
  for (const char *k : {"FONT", "FSIZE", "FSTYLE", "FCOLOUR", "WIDTH", "PAGE", "VERTICAL", "FCX", "FCY", "IPATH", "ALIGN"})
    EXPECT_NE(all.find(std::string("SET ") + k), std::string::npos) << k;
}

TEST(TableFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 59, 40, 0, [](const uint8_t *d, size_t n) { table_fuzz::TableFuzzOne(d, n); });
}

}  // namespace
