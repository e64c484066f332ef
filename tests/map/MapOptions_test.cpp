/*
 * Checks the logic behind the map options dialog without opening it: conversions between shown and
 * stored values, the lists of files and layers, and the files for object types and palettes.
 * ReadMapOptions fills a form from the current settings and ApplyMapOptions writes it back, so the
 * tests edit the form between the two calls. A rejected number leaves its setting as it was. A
 * table or palette file that fails must leave the earlier one in force, which is why those tests
 * load a good file first.
 */
#include "map/MapOptions.h"

#include <gtest/gtest.h>

#include "map/MapContext.h"
#include "map/map_testutil.h"

namespace {

// Quality goes down to a step of 5 and each step stores 125: 42 becomes 40, which is 8 steps or
// 1000, and 1000 is shown as 40 again.
TEST(MapOptionValues, ShownAndStored) {
  int32_t stored = -7;
  EXPECT_TRUE(TopoQualityStored(42, stored));
  EXPECT_EQ(stored, 1000);
  EXPECT_EQ(TopoQualityShown(stored), 40);
  // 1 to 4 would come out as 0 (the elevation off): they store the least step instead.
  for (int32_t low : {1, 4}) {
    EXPECT_TRUE(TopoQualityStored(low, stored));
    EXPECT_EQ(stored, 125) << low;
  }
  EXPECT_TRUE(TopoQualityStored(5, stored));
  EXPECT_EQ(stored, 125);
  for (int32_t bad : {0, 101, -5}) {
    // -7 is a marker that no conversion here yields, so finding it afterwards proves that neither
    // refused call wrote to the output.
    stored = -7;
    EXPECT_FALSE(TopoQualityStored(bad, stored));
    EXPECT_FALSE(HistoryStored(bad, stored));
    EXPECT_EQ(stored, -7);  // unchanged
  }
  EXPECT_TRUE(HistoryStored(10, stored));
  // History is entered in units of 1024, so 10 is stored as 10240.
  EXPECT_EQ(stored, 10240);
  EXPECT_EQ(HistoryShown(10240), 10);
  // 50331647 is 0x02FFFFFF. The stored form carries 2 in the top byte, and the shown colour is the
  // lower three bytes.
  EXPECT_EQ(TransparentColorShown(50331647), 0xFFFFFF);
  EXPECT_EQ(TransparentColorStored(0xFFFFFF), 50331647);
  EXPECT_EQ(TransparentColorStored(0x123456), 0x02123456);
  const struct {
    const char *text;
    int32_t quality;
  } jpeg[] = {{"", 100}, {"abc", 100}, {"0", 1}, {"-3", 1}, {"101", 100}, {"75", 75}, {" 60 ", 60}};
  // Numbers are limited to 1 to 100, whereas text that is no number gives 100 and not the lower
  // limit. Spaces around the number are ignored.
  for (const auto &c : jpeg) EXPECT_EQ(JpegQualityFromText(c.text), c.quality) << c.text;
}

// A file directly in the program folder is listed by its bare name, with or without a slash after
// the folder. One in a subfolder keeps its full path, and so does /opt/mrvx, which merely begins
// with the same letters.
TEST(MapOptionValues, AlwaysLoadedFilesFromTheProgramFolderByName) {
  EXPECT_EQ(AlwaysLoadedListName("/opt/mrv/CITIES.PTM", "/opt/mrv/"), "CITIES.PTM");
  EXPECT_EQ(AlwaysLoadedListName("/opt/mrv/CITIES.PTM", "/opt/mrv"), "CITIES.PTM");
  EXPECT_EQ(AlwaysLoadedListName("/opt/mrv/sub/A.PTM", "/opt/mrv/"), "/opt/mrv/sub/A.PTM");
  EXPECT_EQ(AlwaysLoadedListName("/opt/mrvx/A.PTM", "/opt/mrv/"), "/opt/mrvx/A.PTM");
  std::vector<std::string> list;
  for (int i = 1; i <= 8; ++i) ASSERT_TRUE(AddAlwaysLoadedFile(list, "/opt/mrv/F" + std::to_string(i) + ".PTM", "/opt/mrv"));
  EXPECT_EQ(list.front(), "F1.PTM");
  EXPECT_FALSE(AddAlwaysLoadedFile(list, "/data/NINTH.PTM", "/opt/mrv"));  // the configuration keeps eight
  EXPECT_EQ(list.size(), 8u);
}

TEST(LayerDialog, ListsMovesAndEntries) {
  // A negative entry is a layer that is not selected. Layer 1 appears in neither list but stays in
  // front in Entries.
  LayerChoice c({1, 2, -3, 4, -5, 6, 7, 8});
  EXPECT_EQ(c.Selected(), (std::vector<int32_t>{2, 4, 6, 7, 8}));
  EXPECT_EQ(c.Available(), (std::vector<int32_t>{3, 5}));
  // The argument is a position in the available list, not a layer number. Position 1 is layer 5,
  // which goes to the end of the selected list, and the result 0 is the position to select next.
  EXPECT_EQ(c.Add(1), 0);  // 5 moves; the list keeps a selection
  EXPECT_EQ(c.Selected().back(), 5);
  // Layer 3 was the last one available, so no position is left to select and the result is -1.
  EXPECT_EQ(c.Add(0), -1);
  EXPECT_FALSE(c.CanAll());
  EXPECT_FALSE(c.CanAdd(0));
  EXPECT_EQ(c.Up(0), 0);  // the first cannot go up
  EXPECT_EQ(c.Down(0), 1);
  EXPECT_EQ(c.Remove(6), 5);  // the last removed: the new last is selected
  // Selected layers come first in their drawing order and the others follow as negatives. Down
  // swapped 2 and 4, and Remove took away 3, which stood at position 6.
  EXPECT_EQ(c.Entries(), (std::array<int32_t, 8>{1, 4, 2, 6, 7, 8, 5, -3}));
  c.None();
  EXPECT_FALSE(c.CanNone());
  EXPECT_FALSE(c.CanUp(0));
  EXPECT_EQ(c.Entries(), (std::array<int32_t, 8>{1, -4, -2, -6, -7, -8, -5, -3}));
  c.All();
  // All takes the layers in the order that None left them, so the earlier arrangement of 2 and 4
  // survives the round trip.
  EXPECT_EQ(c.Entries(), (std::array<int32_t, 8>{1, 4, 2, 6, 7, 8, 5, 3}));
}

// The dialog works on its own lists: what the caller configured changes only with OK.
TEST(LayerDialog, NoneThenCancelLeavesTheLayers) {
  const std::array<int32_t, 8> configured{1, 2, 3, 4, 5, 6, 7, 8};
  LayerChoice c(configured);
  c.None();
  EXPECT_EQ(configured, (std::array<int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  // 0 and 99 are dropped and the second 4 is ignored. The layers 5, 7 and 8 that the list lacks
  // are added as not selected, so the result holds each of the eight layers once.
  LayerChoice damaged({1, 0, 99, -3, 2, 4, 4, 6});
  EXPECT_EQ(damaged.Entries(), (std::array<int32_t, 8>{1, 2, 4, 6, -3, -5, -7, -8}));
}
}  // namespace

namespace {
using namespace maptest;

class ObjectTypeFile : public MapFolderTest {};

// The two files differ in the sixth field, where BAD.MPT has XYZ in place of a number. Type 3 must
// still have DataClass 0 afterwards, so the fields read before the failure leave no trace in the
// table.
TEST_F(ObjectTypeFile, AFileThatFailsKeepsTheOldTable) {
  WriteAll(folder_ + "GOOD.MPT", "2;1;River#Fluss;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n");
  WriteAll(folder_ + "BAD.MPT", "3;1;Road#Strasse;Line;1;XYZ;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n");
  ASSERT_TRUE(ApplyObjectTypeFile(nullptr, "GOOD.MPT"));
  EXPECT_EQ(MapCtx.MapConfigFile, "GOOD.MPT");
  EXPECT_EQ(MapCtx.ObjectTypes[2].EnglishName, "River");
  EXPECT_FALSE(ApplyObjectTypeFile(nullptr, "BAD.MPT"));
  EXPECT_EQ(Shown().size(), 1u);  // the failure is reported
  EXPECT_EQ(MapCtx.MapConfigFile, "GOOD.MPT");
  EXPECT_TRUE(MapCtx.ObjectTypesLoaded);
  EXPECT_EQ(MapCtx.ObjectTypes[2].EnglishName, "River");
  EXPECT_EQ(MapCtx.ObjectTypes[3].DataClass, 0);
}
}  // namespace

namespace {
using namespace maptest;

// What Apply and OK write: the form as the dialog's controls would hold it.
TEST_F(MapTest, ApplyWritesTheForm) {
  // An edit changes the form and the check reads the settings after the apply. Both are plain
  // function pointers, so the lambdas cannot capture anything and work on the form or on global
  // state.
  struct Case {
    const char *name;
    void (*edit)(MapOptionsForm &f);
    bool (*check)();
  } cases[] = {
      {"quality 42 is stored as 1000 and shown as 40",
       [](MapOptionsForm &f) { f.numbers[static_cast<int>(OptionNumber::TopoQuality)] = "42"; },
       [] { return MapCtx.TopographyQuality == 1000 && ReadMapOptions(true).numbers[static_cast<int>(OptionNumber::TopoQuality)] == "40"; }},
      {"OK without a change keeps a quality the field shows rounded",
       [](MapOptionsForm &) {},
       [] { return MapCtx.TopographyQuality == 100 && MapCtx.MaxDrawHistory == 10240 && MapCtx.AspectLimit == 108000; }},
      {"a quality typed as 3 stores 125, not 0",
       [](MapOptionsForm &f) { f.numbers[static_cast<int>(OptionNumber::TopoQuality)] = "3"; },
       [] { return MapCtx.TopographyQuality == 125; }},
      {"a history of 0 changes nothing", [](MapOptionsForm &f) { f.history = "0"; },
       [] { return MapCtx.MaxDrawHistory == 10240; }},
      {"a history of 101 changes nothing", [](MapOptionsForm &f) { f.history = "101"; },
       [] { return MapCtx.MaxDrawHistory == 10240; }},
      {"a history of 20 is stored in units of 1024", [](MapOptionsForm &f) { f.history = "20"; },
       [] { return MapCtx.MaxDrawHistory == 20480; }},
      {"JPEG quality 0 becomes 1", [](MapOptionsForm &f) { f.jpegQuality = "0"; },
       [] { return MapCtx.JPGQuality == 1; }},
      {"JPEG quality 150 becomes 100", [](MapOptionsForm &f) { f.jpegQuality = "150"; },
       [] { return MapCtx.JPGQuality == 100; }},
      {"JPEG quality that is no number becomes 100", [](MapOptionsForm &f) { f.jpegQuality = "high"; },
       [] { return MapCtx.JPGQuality == 100; }},
      {"the transparent colour is stored with its flag",
       [](MapOptionsForm &f) { f.transparentColour = 0x123456; },
       [] {
         return MapCtx.TransparentColor == 0x02123456 && ReadMapOptions(true).transparentColour == 0x123456;
       }},
      {"cells and point size outside their ranges change nothing",
       [](MapOptionsForm &f) {
         f.numbers[static_cast<int>(OptionNumber::MaxCellNumber)] = "1";
         f.numbers[static_cast<int>(OptionNumber::EditPointSize)] = "50";
       },
       [] { return MapCtx.MaxCellNumber == 500000 && MapCtx.EditPointSize == 15; }},
      {"cells in thousands, the aspect limit in degrees",
       [](MapOptionsForm &f) {
         // Cells are entered in thousands, so 20 gives 20000. The aspect limit is kept in
         // arc-seconds, so 10 degrees give 36000.
         f.numbers[static_cast<int>(OptionNumber::MaxCellNumber)] = "20";
         f.numbers[static_cast<int>(OptionNumber::AspectLimit)] = "10";
       },
       [] { return MapCtx.MaxCellNumber == 20000 && MapCtx.AspectLimit == 36000; }},
      {"the file list is written from the top, the rest cleared",
       [](MapOptionsForm &f) { f.files = {"A.PTM", "/data/B.PTM"}; },
       [] {
         return MapCtx.FileList[1] == "A.PTM" && MapCtx.FileList[2] == "/data/B.PTM" && MapCtx.FileList[3].empty();
       }},
      {"a pool folder of two characters is stored empty", [](MapOptionsForm &f) { f.poolPath = "C:"; },
       [] { return PoolPath.empty(); }},
      {"flags and layers", [](MapOptionsForm &f) {
         f.center = true;
         f.showFinestTopoData = false;
         f.showWarningErrors = true;
         f.layers = {1, 3, 2, -4, 5, 6, 7, 8};
       },
       [] {
         return MapCtx.Center && !MapCtx.ShowFinestTopoData && ShowWarningErrors == 1 &&
                MapCtx.Layer == std::array<int32_t, 8>{1, 3, 2, -4, 5, 6, 7, 8};
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ResetMapContext();
    // A low typed quality stores 125, so 100 can survive the row without a change only if an
    // untouched field is not written back.
    MapCtx.TopographyQuality = 100;
    // Gives the file list something to lose: the row with two files must empty this third place.
    MapCtx.FileList[3] = "OLD.PTM";
    // PoolPath and ShowWarningErrors stand outside MapCtx, so they are set by hand. A pool path
    // that is not empty makes its clearing visible.
    PoolPath = "/pool/";
    ShowWarningErrors = 0;
    MapOptionsForm f = ReadMapOptions(true);
    c.edit(f);
    ApplyMapOptions(f, nullptr);
    EXPECT_TRUE(c.check());
    // Numbers out of range are skipped silently; applying the form shows no message in any row.
    EXPECT_TRUE(Shown().empty());
  }
}

// Most rows sit at or near a limit of their field. An empty field is as invalid as text that is no
// number, while spaces around a number are accepted.
TEST(MapOptionValues, NumberFieldRanges) {
  const struct {
    OptionNumber field;
    const char *text;
    bool valid;
  } cases[] = {{OptionNumber::PlusEnlarge, "10", true},   {OptionNumber::PlusEnlarge, "91", false},
               {OptionNumber::MinusReduce, "119", false}, {OptionNumber::MinusReduce, "1000", true},
               {OptionNumber::RasterMargin, "0", true},   {OptionNumber::MinLatGrid, "11", false},
               {OptionNumber::TopoQuality, "abc", false}, {OptionNumber::TopoQuality, "", false},
               {OptionNumber::EditPointSize, " 49 ", true}};
  for (const auto &c : cases)
    EXPECT_EQ(OptionNumberValid(c.field, c.text), c.valid) << static_cast<int>(c.field) << " " << c.text;
}

class Palette : public MapFolderTest {};

TEST_F(Palette, AFailingPaletteKeepsTheOldColours) {
  WriteAll(folder_ + "GOOD.PAL", "0\t10\t20\t30\r\n100\t40\t50\t60\r\n");
  // The first line is good and the second fails at x, so colours applied while still reading would
  // already have replaced the first band.
  WriteAll(folder_ + "BAD.PAL", "0\t1\t2\t3\r\n100\tx\t5\t6\r\n");
  ASSERT_TRUE(ApplyTopoPalette(nullptr, "GOOD.PAL"));
  const auto colours = MapCtx.HeightColour;
  const int32_t bands = MapCtx.TopoBandCount;
  ASSERT_EQ(bands, 2);
  for (const char *bad : {"BAD.PAL", "MISSING.PAL"}) {
    SCOPED_TRACE(bad);
    // Cleared for each file, so that the unreadable palette and the missing one must each give
    // exactly one report.
    Shown().clear();
    EXPECT_FALSE(ApplyTopoPalette(nullptr, bad));
    EXPECT_EQ(Shown().size(), 1u);  // reported
    EXPECT_EQ(MapCtx.TopoPalFile, "GOOD.PAL");
    EXPECT_EQ(MapCtx.TopoBandCount, bands);
    EXPECT_TRUE(MapCtx.HeightColour == colours);
    // The first number of a palette line is the lowest byte: 10 + 5120 + 1966080 = 1971210.
    // BAD.PAL would have put 1, 2 and 3 here.
    EXPECT_EQ(MapCtx.TopoBands[0].Color, 10 + 256 * 20 + 65536 * 30);
    ClearErrorStack();
  }
}
}  // namespace
