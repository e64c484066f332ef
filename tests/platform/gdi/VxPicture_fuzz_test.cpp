// Runs the picture decoders' fuzz target over its seed corpus (small ImageMagick files)
// and over mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"
#include "fuzz/VxPicture_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "pictures" / "fuzz");
}

TEST(PictureFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 10u);
  for (const auto &s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
}

TEST(PictureFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 27, 150, 0, [](const uint8_t *d, size_t n) { LLVMFuzzerTestOneInput(d, n); });
}

}  // namespace
