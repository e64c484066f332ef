// Runs the metafile reader's fuzz target over its seed corpus (our own files, plain and
// placeable WMF and EMF written by LibreOffice) and over mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"
#include "fuzz/VxMetafile_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "metafiles" / "fuzz");
}

TEST(MetafileFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 7u);
  for (const auto &s : seeds) MetafileFuzzOne(s.data(), s.size());
}

TEST(MetafileFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 28, 150, 0, [](const uint8_t *d, size_t n) { MetafileFuzzOne(d, n); });
}

}  // namespace
