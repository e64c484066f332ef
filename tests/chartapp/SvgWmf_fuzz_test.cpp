// Runs the fuzz targets of the SVG reader and the metafile lister over their seed corpora
// and mutations of the seeds.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"
#include "fuzz/SvgConvert_fuzz.cpp"
#include "fuzz/WmfList_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds(const char *name) {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / name);
}

TEST(SvgConvertFuzz, SeedCorpus) {
  const auto seeds = Seeds("SvgConvert");
  EXPECT_GE(seeds.size(), 5u);
  for (const auto &s : seeds) svg_fuzz::SvgConvertFuzzOne(s.data(), s.size());
}

TEST(SvgConvertFuzz, MutatedSeeds) {
  VxRunMutations(Seeds("SvgConvert"), 86, 80, 0,
                 [](const uint8_t *d, size_t n) { svg_fuzz::SvgConvertFuzzOne(d, n); });
}

TEST(WmfListFuzz, SeedCorpus) {
  const auto seeds = Seeds("WmfList");
  EXPECT_GE(seeds.size(), 3u);
  for (const auto &s : seeds) wmf_fuzz::WmfListFuzzOne(s.data(), s.size());
}

TEST(WmfListFuzz, MutatedSeeds) {
  VxRunMutations(Seeds("WmfList"), 87, 120, 0,
                 [](const uint8_t *d, size_t n) { wmf_fuzz::WmfListFuzzOne(d, n); });
}

}  // namespace
