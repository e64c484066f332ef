// Runs the text-source reader's fuzz target over its seed corpus, files at the limits of a
// record and mutations of the seeds.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>

#include "common/fuzz_seeds.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/hdapp4text_fuzz.cpp"

namespace {

// Fixture for the fuzz runs: it clears the error dialog hook so that a rejected input cannot stop
// the run, then restores the saved hook and empties the error stack. The tests pass only byte
// buffers; text_fuzz::Run does the rest.
struct TextReaderFuzz : ::testing::Test {
  void SetUp() override {
    saved_ = ErrorDialogHook;
    ErrorDialogHook = nullptr;  // nothing shown
  }
  void TearDown() override {
    ErrorDialogHook = saved_;
    // The whole folder holding the target's working file goes, not just the file.
    std::filesystem::remove_all(std::filesystem::path(text_fuzz::File()).parent_path());
    FreeErrorStack();
  }
  ErrorDialogFn saved_ = nullptr;
};

TEST_F(TextReaderFuzz, SeedCorpus) {
  const auto seeds = FuzzSeeds("hdapp4text");
  EXPECT_GE(seeds.size(), 12u);
  for (const auto &s : seeds) text_fuzz::Run(s.data(), s.size());
}

TEST_F(TextReaderFuzz, RecordsAtTheLimits) {
  // Builds one input: a mode byte, then the text.
  auto file = [](uint8_t mode, const std::string &body) {
    std::vector<uint8_t> d{mode};
    d.insert(d.end(), body.begin(), body.end());
    return d;
  };
  const std::string quotes(9000, '"');  // quotes past the bytes a line keeps
  for (const auto &d : {file(1, std::string(2048, 'x') + "\r\n" + std::string(2049, 'y')),
                        file(1, "\"" + std::string(8300, 'a') + "\"\",b\r\nc"), file(1, "\"" + quotes + "\r\nz\r\n"),
                        file(1, std::string(3000, '\xE4') + "," + std::string(3000, '\x81')),
                        file(0, std::string(70000, '\n')), file(1, std::string(70000, '"')),
                        file(1, "\xEF\xBB\xBF" + std::string(5000, '\xC3'))})
    text_fuzz::Run(d.data(), d.size());
}

TEST_F(TextReaderFuzz, MutatedSeeds) {
  const auto seeds = FuzzSeeds("hdapp4text");
  // The fixed seed gives the same mutations on each run, so a failure can be repeated.
  std::mt19937 rng(29);
  for (const auto &seed : seeds) {
    for (int round = 0; round < 60; ++round) {
      std::vector<uint8_t> m = seed;
      const int edits = 1 + static_cast<int>(rng() % 4);
      // A cut can leave only the mode byte; stopping there also keeps the modulus below from being
      // zero.
      for (int e = 0; e < edits && m.size() > 1; ++e) {
        // Positions start at 1, so the mode byte is never edited: with 5 bytes, at is 1 to 4.
        const size_t at = 1 + rng() % (m.size() - 1);
        switch (rng() % 4) {
          case 0: m[at] = static_cast<uint8_t>(rng()); break;
          case 1: m[at] = static_cast<uint8_t>(std::array<int, 8>{'"', ',', '\'', '$', 10, 13, 26, 0xC3}[rng() % 8]); break;
          case 2: m.resize(at); break;
          default: m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
        }
      }
      text_fuzz::Run(m.data(), m.size());
    }
  }
}

}  // namespace
