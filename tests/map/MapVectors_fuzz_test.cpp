// Runs the vector set fuzz target over sets made by the writer and mutations of them.
#include <gtest/gtest.h>

#include "common/vx_fuzz_seeds.h"
#include "fuzz/MapVectors_fuzz.cpp"
#include "map_testutil.h"

namespace {
using namespace maptest;

// Small sets of the writer in the target's layout; with VX_WRITE_SEEDS set they are also
// written there as a libFuzzer corpus.
std::vector<std::vector<uint8_t>> WriterSeeds(const std::string &folder) {
  std::vector<std::vector<uint8_t>> seeds;
  // Near 180 W, 80 N the index records come first: the sets stay small.
  const std::vector<std::vector<VectorLine>> sets = {
      {{1, {{Lon(-178), Lat(77)}, {Lon(-177), Lat(76)}, {Lon(-176), Lat(75.5)}}}},
      {{2, {{Lon(-180), Lat(76)}, {Lon(-174), Lat(76)}}}, {3, {{Lon(-178.5), Lat(78)}, {Lon(-178.4), Lat(77.5)}}}},
      {{4, {{Lon(-179), Lat(79)}, {Lon(-178.999), Lat(79)}}}},
  };
  for (const auto &lines : sets) {
    EXPECT_EQ(WriteVectorSet(folder, 3, lines), 0);
    seeds.push_back(map_vectors_fuzz::Pack(false, ReadAll(folder + "D3.TAB"), ReadAll(folder + "D3.SEG"),
                                           ReadAll(folder + "D3.VEC")));
  }
  const std::vector<std::vector<NamedPlace>> placeSets = {
      {{130, static_cast<int32_t>(Lon(-177)), static_cast<int32_t>(Lat(77)), "Ny"}},
      {{129, static_cast<int32_t>(Lon(-178)), static_cast<int32_t>(Lat(76)), "A"},
       {131, static_cast<int32_t>(Lon(-176.5)), static_cast<int32_t>(Lat(75.5)), std::string(64, 'n')}},
  };
  for (const auto &places : placeSets) {
    EXPECT_EQ(WritePlaceSet(folder, places), 0);
    seeds.push_back(map_vectors_fuzz::Pack(true, ReadAll(folder + "D4.TAB"), ReadAll(folder + "D4.SEG"), ""));
  }
  if (const char *out = std::getenv("VX_WRITE_SEEDS")) {
    for (size_t i = 0; i < seeds.size(); ++i) {
      std::ofstream f(std::string(out) + "/seed" + std::to_string(i) + ".bin", std::ios::binary);
      f.write(reinterpret_cast<const char *>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
    }
  }
  return seeds;
}

class MapVectorsFuzz : public MapFolderTest {};

TEST_F(MapVectorsFuzz, WriterSeeds) {
  const auto seeds = WriterSeeds(folder_);
  ASSERT_EQ(seeds.size(), 5u);
  for (const auto &s : seeds) MapVectorsFuzzOne(s.data(), s.size());
}

TEST_F(MapVectorsFuzz, MutatedSeeds) {
  const auto seeds = WriterSeeds(folder_);
  VxRunMutations(seeds, 68, 60, 9, [](const uint8_t *d, size_t n) { MapVectorsFuzzOne(d, n); });
}

}  // namespace
