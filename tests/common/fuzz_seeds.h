// The seed corpus of a fuzz target: every file of tests/fixtures/fuzz/<name>.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<std::vector<uint8_t>> FuzzSeeds(const std::string &name) {
  namespace fs = std::filesystem;
  std::vector<std::vector<uint8_t>> out;
  for (const auto &f : fs::directory_iterator(fs::path(VX_FIXTURES) / "fuzz" / name)) {
    std::ifstream in(f.path(), std::ios::binary);
    out.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return out;
}
