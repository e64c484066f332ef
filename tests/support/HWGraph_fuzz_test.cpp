// Runs the image box's and the copies' fuzz target over the picture seeds and mutations.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"
#define VX_FUZZ_NO_ENTRY
#include "fuzz/HWGraph_fuzz.cpp"

namespace {

TEST(GraphFuzz, SeedsAndMutations) {
  const auto seeds = VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "pictures" / "fuzz");
  ASSERT_GE(seeds.size(), 10u);
  const std::string keepFile = LastPictureFile, keepSize = LastPictureSize;
  for (const auto &s : seeds) graph_fuzz::Run(s.data(), s.size());
  VxRunMutations(seeds, 29, 30, 0, [](const uint8_t *d, size_t n) { graph_fuzz::Run(d, n); });
  LastPictureFile = keepFile;
  LastPictureSize = keepSize;
  std::filesystem::remove_all(graph_fuzz::Folder());
}

}  // namespace
