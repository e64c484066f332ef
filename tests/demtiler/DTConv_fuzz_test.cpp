// Runs the converter's fuzz target over its seed corpus and over mutations of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "fuzz/DTConv_fuzz.cpp"

namespace {

// Each file of the folder is one seed, read whole as bytes. The order is whatever the file system
// gives.
std::vector<std::vector<uint8_t>> Seeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto &f : std::filesystem::directory_iterator(std::filesystem::path(VX_FIXTURES) / "fuzz" / "demtiler")) {
    std::ifstream in(f.path(), std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return seeds;
}

struct DemFuzz : ::testing::Test {
  void TearDown() override {
    // The overload with an error code does not throw for a failed removal, so clean-up cannot fail
    // a test.
    std::error_code ec;
    std::filesystem::remove_all(dem_fuzz::Root(), ec);
  }
};

TEST_F(DemFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  // Without this check an empty seed folder would pass, since the loop below would run no input.
  EXPECT_GE(seeds.size(), 10u);
  for (const auto &s : seeds) EXPECT_EQ(LLVMFuzzerTestOneInput(s.data(), s.size()), 0);
}

TEST_F(DemFuzz, MutatedSeeds) {
  const auto seeds = Seeds();
  // A fixed seed repeats the same edits on each run, as long as the seed files come in the same
  // order.
  std::mt19937 rng(71);
  for (const auto &seed : seeds) {
    for (int round = 0; round < 30; ++round) {
      std::vector<uint8_t> m = seed;
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits && !m.empty(); ++e) {
        const size_t at = rng() % m.size();
        switch (rng() % 4) {
          case 0: m[at] = static_cast<uint8_t>(rng()); break;
          case 1: m[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
          // Cuts the input at a random place but keeps at least 3 bytes; a shorter input grows to
          // 3 with zeros.
          case 2: m.resize(std::max<size_t>(at, 3)); break;
          default: m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
        }
      }
      LLVMFuzzerTestOneInput(m.data(), m.size());
    }
  }
}

}  // namespace
