// Runs the vector drawing's fuzz target over its seed corpus and mutations of it.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/PVec2_fuzz.cpp"

namespace {

// Reads the stored seed files and passes each to VectorFuzzOne, first unchanged and then as
// mutated by VxRunMutations.
std::vector<std::vector<uint8_t>> Seeds() {
  return VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "PVec2");
}

TEST(VectorDrawingFuzz, SeedCorpusCoversEveryCommand) {
  const auto seeds = Seeds();
  std::string all;
  for (const auto &s : seeds) {
    vec_fuzz::VectorFuzzOne(s.data(), s.size());
    all.append(s.begin(), s.end());
  }
  // The tab keeps a longer keyword from counting for the shorter one it begins with: POLYGONCLOSE
  // does not stand in for POLYGON.
  for (int c = 1; c <= kVectorCommandCount; ++c)
    EXPECT_NE(all.find(std::string(VectorKeyword(c)) + "\t"), std::string::npos) << VectorKeyword(c);
}

TEST(VectorDrawingFuzz, MutatedSeeds) {
  VxRunMutations(Seeds(), 62, 40, 0, [](const uint8_t *d, size_t n) { vec_fuzz::VectorFuzzOne(d, n); });
}

}  // namespace
