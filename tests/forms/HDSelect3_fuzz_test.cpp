// Runs the recent-selection counting fuzz target over its seed corpus and over mutations of
// the seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#define VX_FUZZ_NO_ENTRY
#include "fuzz/HDSelect3_fuzz.cpp"

// Each seed runs once unchanged and then 200 times with a single byte replaced or appended. Each
// mutation starts from a fresh copy of the seed, so changes do not add up.
TEST(RecentFuzz, SeedCorpusAndMutations) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto &f : fs::directory_iterator(fs::path(VX_FIXTURES) / "fuzz" / "HDSelect3")) files.push_back(f.path());
  // Directory order is unspecified; sorting gives each file the same mutations from the fixed
  // generator seed on every run.
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 5u);
  std::mt19937 rng(37);
  for (const auto &p : files) {
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(FuzzCountRecent(seed.data(), seed.size()), 0) << p;
    for (int i = 0; i < 200; ++i) {
      std::vector<uint8_t> m = seed;
      // An empty seed must take the append branch, since the other one would compute a remainder
      // by zero.
      if (m.empty() || rng() % 4 == 0) m.push_back(static_cast<uint8_t>(rng()));
      else m[rng() % m.size()] = static_cast<uint8_t>(rng());
      EXPECT_EQ(FuzzCountRecent(m.data(), m.size()), 0);
    }
  }
}
