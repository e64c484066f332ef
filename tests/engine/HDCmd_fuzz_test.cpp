// Runs the command parser's fuzz target over its seed corpus and over generated lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "fuzz/HDCmd_fuzz.cpp"

// Each seed file is one input, passed to the target as raw bytes with its length, so zero bytes
// inside a seed count as data.
TEST(CommandParserFuzz, SeedCorpus) {
  namespace fs = std::filesystem;
  int n = 0;
  for (const auto &f : fs::directory_iterator(fs::path(VX_FIXTURES) / "fuzz" / "HDCmd")) {
    std::ifstream in(f.path(), std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.data()), data.size());
    ++n;
  }
  // Without this count, a nearly empty corpus directory would pass without testing anything.
  EXPECT_GT(n, 10);
  FreeErrorStack();
}

TEST(CommandParserFuzz, GeneratedLines) {
  // Lines built from the characters and words the parser treats specially.
  const std::string pieces[] = {" ", ",", "\xF0", "'", "\"", "(", ")", ";", "TO", "FOR", "REC", "FROM",
                                "WITH", "ON", "AND", "OR", "QBE", "/A", "/X", "A", "1", "LIST", "?", "\0"};
  // The fixed seed repeats the same 20000 lines on each run, so a failure can be reproduced.
  std::mt19937 rng(12);
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    int len = static_cast<int>(rng() % 40);
    for (int k = 0; k < len; ++k) {
      // About one step in five adds a raw byte from 0 to 255; the rest add a piece.
      if (rng() % 5 == 0) line += static_cast<char>(rng() % 256);
      else line += pieces[rng() % std::size(pieces)];
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(line.data()), line.size());
  }
  FreeErrorStack();
}
