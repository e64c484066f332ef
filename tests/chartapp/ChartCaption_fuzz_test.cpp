// Runs the chart-file reading fuzz target over its seed corpus and mutations of the seeds.
#include <gtest/gtest.h>

#include <random>

#include "common/fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/ChartCaption_fuzz.cpp"

namespace {

// The count check keeps a missing corpus from passing as an empty loop. The runs themselves assert
// nothing here; a crash in the target is the failure.
TEST(ChartCaptionFuzz, SeedCorpus) {
  const auto seeds = FuzzSeeds("ChartCaption");
  EXPECT_GE(seeds.size(), 6u);
  for (const auto &s : seeds) caption_fuzz::Run(s.data(), s.size());
}

TEST(ChartCaptionFuzz, MutatedSeeds) {
  // The fixed seed repeats the same mutations on each run.
  std::mt19937 rng(64);
  const char pieces[] = ";CD: ,\r\n0123456789.-abc\x1a";
  for (const auto &seed : FuzzSeeds("ChartCaption")) {
    for (int round = 0; round < 60; ++round) {
      std::vector<uint8_t> d = seed;
      // Erasing can empty the data, and the modulo below needs a size above zero.
      for (int k = 0; k < 4 && !d.empty(); ++k) {
        const size_t at = rng() % d.size();
        switch (rng() % 3) {
          // The minus one leaves out the string's closing zero byte.
          case 0: d[at] = static_cast<uint8_t>(pieces[rng() % (sizeof pieces - 1)]); break;
          case 1: d.erase(d.begin() + static_cast<std::ptrdiff_t>(at)); break;
          default: d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
        }
      }
      caption_fuzz::Run(d.data(), d.size());
    }
  }
}

}  // namespace
