// Runs the text editor's fuzz target over its seed corpus, files at the size limits and
// mutations of the seeds.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>

#include "common/fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/HWTEdit2_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() { return FuzzSeeds("HWTEdit2"); }

struct EditFuzz : ::testing::Test {
  void SetUp() override {
    saved_ = ErrorDialogHook;
    ErrorDialogHook = nullptr;  // nothing shown
  }
  void TearDown() override {
    ErrorDialogHook = saved_;
    std::filesystem::remove_all(std::filesystem::path(tedit_fuzz::File()).parent_path());
    FreeErrorStack();
  }
  ErrorDialogFn saved_ = nullptr;
};

TEST_F(EditFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  // The loop below also passes on an empty list, so a corpus that was not found has to fail here.
  EXPECT_GE(seeds.size(), 11u);
  for (const auto &s : seeds) tedit_fuzz::Run(s.data(), s.size());
}

TEST_F(EditFuzz, FilesAtTheLimits) {
  auto file = [](const std::string &body) {
    std::vector<uint8_t> d{2};
    d.insert(d.end(), body.begin(), body.end());
    return d;
  };
  std::string lfLines;
  // 21,000 lines of 3 bytes make 63,000, under the load limit of 64,496; with CR LF they take
  // about 84,000.
  for (int i = 0; i < 21000; ++i) lfLines += "ab\n";  // loads, too long once stored with CR LF
  // 64,496 bytes are the most a load accepts and 64,497 the first size refused; the .WS body fits
  // as a file but grows in the conversion.
  for (const auto &d : {file(std::string(64496, 'x')), file(std::string(64497, 'x')), file(lfLines),
                        file(".WS\x01\x01" + std::string(64000, '\x01'))})
    tedit_fuzz::Run(d.data(), d.size());
}

TEST_F(EditFuzz, MutatedSeeds) {
  const auto seeds = Seeds();
  // The fixed seed gives the same mutations for the same corpus, so a failure can be repeated.
  std::mt19937 rng(23);
  for (const auto &seed : seeds) {
    for (int round = 0; round < 60; ++round) {
      std::vector<uint8_t> m = seed;
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits && m.size() > 1; ++e) {
        // Byte 0 is never edited, cut off or moved. The size check in the loop keeps the divisor
        // above zero; with 5 bytes the position runs from 1 to 4.
        const size_t at = 1 + rng() % (m.size() - 1);
        switch (rng() % 4) {
          case 0: m[at] = static_cast<uint8_t>(rng()); break;
          case 1: m[at] = static_cast<uint8_t>(std::array<int, 6>{1, 2, 10, 13, 26, 138}[rng() % 6]); break;
          case 2: m.resize(at); break;
          default: m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
        }
      }
      tedit_fuzz::Run(m.data(), m.size());
    }
  }
}

}  // namespace
