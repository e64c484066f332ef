// Runs the program compiler's fuzz target over its seed corpus and over generated programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "fuzz/HDPrgComp_fuzz.cpp"

// Feeds the fuzz target, whose source is included above, with stored seed files and then with
// random programs. Besides not crashing, each test requires ProgramDepth to be back at 0.
TEST(ProgramCompilerFuzz, SeedCorpus) {
  namespace fs = std::filesystem;
  int n = 0;
  for (const auto &f : fs::directory_iterator(fs::path(VX_FIXTURES) / "fuzz" / "HDPrgComp")) {
    // Binary mode keeps line ends and control bytes as stored.
    std::ifstream in(f.path(), std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.data()), data.size());
    ++n;
  }
  // Catches a seed folder that has lost its files, which would otherwise pass unnoticed.
  EXPECT_GE(n, 20);
  EXPECT_EQ(ProgramDepth, 0);
  FreeErrorStack();
}

TEST(ProgramCompilerFuzz, GeneratedPrograms) {
  // Programs built from the characters and words the compiler treats specially.
  const std::string pieces[] = {" ", "\t", ",", "'", "\"", "(", ")", ";", ":", "\n", "\r\n", "#i ", "#I",
                                "#COMMENT", "OFF", "JMP ", "CALL ", "L", "ONERROR", "MOV ", "A", "1", "\x01",
                                "INC.PRF", "\x1a", std::string(1, '\0')};
  // The fixed seed gives the same 800 programs on each run, so a failure can be repeated.
  std::mt19937 rng(24);
  for (int round = 0; round < 800; ++round) {
    std::string text;
    // Counts pieces, not bytes; 0 gives an empty program.
    int len = static_cast<int>(rng() % 60);
    for (int k = 0; k < len; ++k) {
      if (rng() % 6 == 0) text += static_cast<char>(rng() % 256);
      else text += pieces[rng() % std::size(pieces)];
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(text.data()), text.size());
  }
  EXPECT_EQ(ProgramDepth, 0);
  FreeErrorStack();
}
