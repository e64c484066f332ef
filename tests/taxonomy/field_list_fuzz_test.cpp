// Runs the fuzz target of the field-list files over its seed corpus and over mutations.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/vx_fuzz_seeds.h"
#include "tests/engine/HDUSE_testutil.h"

#define VX_FUZZ_NO_ENTRY
#include "fuzz/HDSfld2_fuzz.cpp"

namespace {

// Feeds seeds and mutated seeds to the field-list fuzz target against one four-field table, which
// stays open and is shared by all inputs.
class FieldListFuzz : public tabletest::TableTest {};

TEST_F(FieldListFuzz, SeedCorpusAndMutations) {
  WorkArea *area = MakeTable("FUZZ.DBF", {{"GENUS", ftChar, 10, 0},
                                          {"SPECIES", ftChar, 10, 0},
                                          {"NOTE", ftChar, 10, 0},
                                          {"FAMILY", ftNumeric, 6, 0}});
  ASSERT_NE(area, nullptr);
  // Changed in memory only, after the table was made with a numeric field.
  area->Field(4).type = ftPoint;
  // Brackets, parentheses and blanks in the aliases give the reader names containing punctuation.
  area->Field(2).alias = {"Art [neu]", "Species (sp.)", "Especie"};
  const auto seeds = VxReadSeeds(std::filesystem::path(VX_FIXTURES) / "fuzz" / "HDSfld2");
  ASSERT_GE(seeds.size(), 5u);
  for (const auto &s : seeds) EXPECT_EQ(FuzzFieldListFile(area, s.data(), s.size()), 0);
  // The 0 leaves no leading byte fixed, so mutations may change the text from its start.
  VxRunMutations(seeds, 5110, 200, 0, [area](const uint8_t *d, size_t n) { FuzzFieldListFile(area, d, n); });
}

}  // namespace
