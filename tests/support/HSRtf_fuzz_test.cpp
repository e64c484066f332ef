// Runs the RTF reader's fuzz target over its seed corpus and mutations of the seeds.
#include <gtest/gtest.h>

#include <random>

#include "common/fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/HSRtf_fuzz.cpp"

namespace {

TEST(RtfFuzz, SeedCorpus) {
  const auto seeds = FuzzSeeds("HSRtf");
  EXPECT_GE(seeds.size(), 7u);
  for (const auto &s : seeds) rtf_fuzz::Run(s.data(), s.size());
}

TEST(RtfFuzz, MutatedSeeds) {
  std::mt19937 rng(30);
  const char pieces[] = "{}\\'u-0123456789abcdefpar bin uc*";
  for (const auto &seed : FuzzSeeds("HSRtf")) {
    for (int round = 0; round < 200; ++round) {
      std::vector<uint8_t> d = seed;
      for (int k = 0; k < 4 && !d.empty(); ++k) {
        const size_t at = rng() % d.size();
        switch (rng() % 3) {
          case 0: d[at] = static_cast<uint8_t>(pieces[rng() % (sizeof pieces - 1)]); break;
          case 1: d.erase(d.begin() + static_cast<std::ptrdiff_t>(at)); break;
          default: d.resize(at); break;  // cut anywhere, also inside an escape
        }
      }
      rtf_fuzz::Run(d.data(), d.size());
    }
  }
}

}  // namespace
