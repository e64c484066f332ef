// Runs the form-reading fuzz target over its seed corpus (the fixture form files) and over
// mutations of the seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#define VX_FUZZ_NO_ENTRY
#include "fuzz/HDFrRW2_fuzz.cpp"

namespace {

// Collects the .FRM files of the fixture folder and its subfolders as raw bytes, so line ends and
// odd characters reach the reader unchanged.
std::vector<std::vector<uint8_t>> FormSeeds() {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto &f : fs::recursive_directory_iterator(fs::path(VX_FIXTURES) / "forms"))
    if (f.is_regular_file() && f.path().extension() == ".FRM") files.push_back(f.path());
  // Directory order may differ between machines; sorting keeps each seed at the same index for the
  // random choice below.
  std::sort(files.begin(), files.end());
  std::vector<std::vector<uint8_t>> out;
  for (const auto &p : files) {
    std::ifstream in(p, std::ios::binary);
    out.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return out;
}

class FormFuzz : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitSymbolTable()); }
  void TearDown() override {
    FreeSymbolTable();
    FreeErrorStack();
  }
};

TEST_F(FormFuzz, SeedCorpus) {
  auto seeds = FormSeeds();
  // Guards against a wrong fixture path, with which the loop would pass without reading anything.
  EXPECT_GE(seeds.size(), 40u);
  for (auto &s : seeds) FuzzLoadForm(s.data(), s.size());
}

// No result is checked: a round passes if the reader returns. The fixed random seed repeats the
// same 600 inputs each run.
TEST_F(FormFuzz, MutatedSeeds) {
  auto seeds = FormSeeds();
  std::mt19937 rng(34);
  const char *words[] = {"1024", "960", "FLDID PHOTO,", "POSOBJ 1024,", "\r\n", "\"", "'", ",", "#", "; END OF STANDARD",
                         "256", "-1", "$FFFFFFFF", "LABEL 962,", "NEXT 1024,", "CONN 5,FFUZZ,SITE,NAME,20"};
  for (int round = 0; round < 600; ++round) {
    std::vector<uint8_t> d = seeds[rng() % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < edits; ++k) {
      // Position 0 serves an empty input too, where inserting is still possible.
      size_t at = d.empty() ? 0 : rng() % d.size();
      switch (rng() % 4) {
        case 0:
          if (!d.empty()) d[at] = static_cast<uint8_t>(rng());
          break;
        // Cuts the rest off and may leave nothing, which is why overwriting a byte tests for empty
        // input.
        case 1: d.resize(at); break;
        case 2: d.insert(d.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
        default: {
          std::string w = words[rng() % (sizeof words / sizeof *words)];
          d.insert(d.begin() + static_cast<long>(at), w.begin(), w.end());
          break;
        }
      }
    }
    FuzzLoadForm(d.data(), d.size());
  }
}

}  // namespace
