// Runs the picture decoders' fuzz target over its seed corpus (small ImageMagick files)
// and over mutations of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "fuzz/VxPicture_fuzz.cpp"

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  namespace fs = std::filesystem;
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto &f : fs::directory_iterator(fs::path(VX_FIXTURES) / "pictures" / "fuzz")) {
    std::ifstream in(f.path(), std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return seeds;
}

TEST(PictureFuzz, SeedCorpus) {
  const auto seeds = Seeds();
  EXPECT_GE(seeds.size(), 10u);
  for (const auto &s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
}

TEST(PictureFuzz, MutatedSeeds) {
  const auto seeds = Seeds();
  std::mt19937 rng(27);
  for (const auto &seed : seeds) {
    for (int round = 0; round < 150; ++round) {
      std::vector<uint8_t> m = seed;
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits && m.size() > 1; ++e) {
        const size_t at = rng() % m.size();
        switch (rng() % 4) {
          case 0: m[at] = static_cast<uint8_t>(rng()); break;
          case 1: m[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
          case 2: m.resize(at); break;
          default: m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
        }
      }
      LLVMFuzzerTestOneInput(m.data(), m.size());
    }
  }
}

}  // namespace
