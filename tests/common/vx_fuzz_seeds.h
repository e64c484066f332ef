// Seed corpora of the fuzz targets, run as tests: the seeds as they are, and each seed
// mutated a number of rounds (bytes changed, bits flipped, cut short, bytes inserted).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

inline std::vector<std::vector<uint8_t>> VxReadSeeds(const std::filesystem::path &dir) {
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto &f : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(f.path(), std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return seeds;
}

// firstMutable keeps the leading bytes as they are (a mode byte, say).
template <class Fn>
void VxRunMutations(const std::vector<std::vector<uint8_t>> &seeds, unsigned rngSeed, int rounds, size_t firstMutable,
                    Fn run) {
  std::mt19937 rng(rngSeed);
  for (const auto &seed : seeds) {
    for (int round = 0; round < rounds; ++round) {
      std::vector<uint8_t> m = seed;
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits && m.size() > firstMutable; ++e) {
        const size_t at = firstMutable + rng() % (m.size() - firstMutable);
        switch (rng() % 4) {
          case 0: m[at] = static_cast<uint8_t>(rng()); break;
          case 1: m[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
          case 2: m.resize(at); break;
          default: m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
        }
      }
      run(m.data(), m.size());
    }
  }
}
