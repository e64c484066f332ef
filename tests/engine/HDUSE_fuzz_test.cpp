// Runs the table-opening fuzz target over its seed corpus and over mutations of the seeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#define VX_FUZZ_NO_ENTRY
#include "fuzz/HDUSE_fuzz.cpp"

namespace {

// Feeds the files of the seed folder to FuzzOpenTable, first as stored, then as 1500 damaged
// copies with up to four edits each. The tests compare no result, so trouble shows as a crash or
// as whatever FuzzOpenTable itself reports.
std::vector<std::vector<uint8_t>> Seeds() {
  namespace fs = std::filesystem;
  std::vector<std::vector<uint8_t>> out;
  for (const auto &f : fs::directory_iterator(fs::path(VX_FIXTURES) / "fuzz" / "HDUSE")) {
    std::ifstream in(f.path(), std::ios::binary);
    out.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return out;
}

TEST(TableOpenFuzz, SeedCorpus) {
  auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 10u);
  for (auto &s : seeds) FuzzOpenTable(s.data(), s.size());
  FreeErrorStack();
}

TEST(TableOpenFuzz, MutatedSeeds) {
  auto seeds = Seeds();
  std::mt19937 rng(9);
  for (int round = 0; round < 1500; ++round) {
    std::vector<uint8_t> d = seeds[rng() % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < edits && !d.empty(); ++k) {
      // About two edits in three fall within the first 200 bytes, where the header and first
      // descriptors lie. A cut at 0 empties the data and ends the loop.
      size_t at = rng() % (rng() % 3 == 0 ? d.size() : std::min<size_t>(d.size(), 200));
      switch (rng() % 3) {
        case 0: d[at] = static_cast<uint8_t>(rng()); break;
        case 1: d.resize(at); break;
        default: d.insert(d.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
      }
    }
    FuzzOpenTable(d.data(), d.size());
  }
  FreeErrorStack();
}

}  // namespace
