// Runs the converter's fuzz target over its seed corpus and over mutations of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "fuzz/WDM20W2_fuzz.cpp"

namespace {

// Reads each file whole and in binary, so that bytes such as 0, 26 and CR LF arrive unchanged. The
// directory order is unspecified, so the order of the seeds can differ between machines.
std::vector<std::vector<uint8_t>> Seeds() {
  namespace fs = std::filesystem;
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto &f : fs::directory_iterator(fs::path(VX_FIXTURES) / "textout" / "fuzz")) {
    std::ifstream in(f.path(), std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return seeds;
}

struct WdmFuzz : ::testing::Test {
  void TearDown() override {
    std::filesystem::remove_all(wdm_fuzz::Root());
    FreeErrorStack();
  }
};

TEST_F(WdmFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  // An empty folder would otherwise let the loop below pass without one input.
  EXPECT_GE(seeds.size(), 16u);
  for (const auto &s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
}

TEST_F(WdmFuzz, MutatedSeeds) {
  const auto seeds = Seeds();
  // The fixed seed repeats the same random numbers in each run, so a failing mutation comes back
  // as long as the files are listed in the same order.
  std::mt19937 rng(41);
  const uint8_t interesting[] = {'|', '\\', '{', '}', 1, 2, 4, 19, 23, 26, '\r', '\n', ',', '\t', '0', '9', 'F', 0x82,
                                 0x31, 0xBE, 0xDC, 27, 28, 138, 0xFF, 0};
  for (const auto &seed : seeds) {
    for (int round = 0; round < 40; ++round) {
      std::vector<uint8_t> m = seed;
      const int edits = 1 + static_cast<int>(rng() % 4);
      // The size check keeps the remainder below from dividing by zero when one byte is left.
      for (int e = 0; e < edits && m.size() > 1; ++e) {
        // Position 0 is never picked, so the seed's first byte survives the edits: with 5 bytes,
        // at lies in 1 to 4.
        const size_t at = 1 + rng() % (m.size() - 1);
        switch (rng() % 5) {
          case 0: m[at] = static_cast<uint8_t>(rng()); break;
          case 1: m[at] = interesting[rng() % sizeof interesting]; break;
          case 2: m.resize(at); break;
          case 3: m.erase(m.begin() + static_cast<std::ptrdiff_t>(at)); break;
          default: m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), interesting[rng() % sizeof interesting]); break;
        }
      }
      LLVMFuzzerTestOneInput(m.data(), m.size());
    }
  }
}

}  // namespace
