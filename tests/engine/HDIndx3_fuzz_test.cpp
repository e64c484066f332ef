// Runs the index-file fuzz target over its seed corpus and over damaged copies of the seeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#define VX_FUZZ_NO_ENTRY
#include "fuzz/HDIndx3_fuzz.cpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::vector<uint8_t>> Seeds() {
  std::vector<std::vector<uint8_t>> out;
  for (const auto &f : fs::directory_iterator(fs::path(VX_FIXTURES) / "index")) {
    std::ifstream in(f.path(), std::ios::binary);
    out.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return out;
}

struct IndexFuzz : ::testing::Test {
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(fs::path(index_fuzz::ScratchName()).parent_path(), ec);
    FreeErrorStack();
  }
};

TEST_F(IndexFuzz, SeedCorpus) {
  auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 15u);
  int opened = 0;
  for (const auto &s : seeds) opened += index_fuzz::FuzzOne(s.data(), s.size()) ? 1 : 0;
  // The sound seeds open; the damaged ones, and number keys of the older layout, are refused.
  EXPECT_EQ(opened, 11);
}

TEST_F(IndexFuzz, DamagedSeeds) {
  auto seeds = Seeds();
  std::mt19937 rng(17);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> b = seeds[rng() % seeds.size()];
    if (b.empty()) continue;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < edits; ++k) {
      switch (rng() % 5) {
        case 0:  // a byte anywhere
          b[rng() % b.size()] = static_cast<uint8_t>(rng());
          break;
        case 1: {  // a page-header field: number, links or count
          size_t pages = b.size() > 1317 ? (b.size() - 1317) / 16384 : 0;
          if (pages == 0) break;
          size_t at = 1317 + (rng() % pages) * 16384 + 512 + (rng() % 14);
          if (at < b.size()) b[at] = static_cast<uint8_t>(rng() % 8);
          break;
        }
        case 2:  // key length, record count, collation, key type
          if (b.size() > 1316) b[1300 + rng() % 17] = static_cast<uint8_t>(rng());
          break;
        case 3:  // cut the file
          b.resize(rng() % b.size());
          break;
        default: {  // an entry's record number or key
          size_t at = 1317 + 527 + rng() % 200;
          if (at < b.size()) b[at] = static_cast<uint8_t>(rng());
        }
      }
      if (b.empty()) break;
    }
    IndexFuzzOne(b.data(), b.size());
  }
}

}  // namespace
