#include "map/MapOptions.h"

#include <gtest/gtest.h>

#include "map/MapContext.h"
#include "map/map_testutil.h"

namespace {

TEST(MapOptionValues, ShownAndStored) {
  int32_t stored = -7;
  EXPECT_TRUE(TopoQualityStored(42, stored));
  EXPECT_EQ(stored, 1000);
  EXPECT_EQ(TopoQualityShown(stored), 40);
  for (int32_t bad : {0, 101, -5}) {
    stored = -7;
    EXPECT_FALSE(TopoQualityStored(bad, stored));
    EXPECT_FALSE(HistoryStored(bad, stored));
    EXPECT_EQ(stored, -7);  // unchanged
  }
  EXPECT_TRUE(HistoryStored(10, stored));
  EXPECT_EQ(stored, 10240);
  EXPECT_EQ(HistoryShown(10240), 10);
  EXPECT_EQ(TransparentColorShown(50331647), 0xFFFFFF);
  EXPECT_EQ(TransparentColorStored(0xFFFFFF), 50331647);
  EXPECT_EQ(TransparentColorStored(0x123456), 0x02123456);
  const struct {
    const char *text;
    int32_t quality;
  } jpeg[] = {{"", 100}, {"abc", 100}, {"0", 1}, {"-3", 1}, {"101", 100}, {"75", 75}, {" 60 ", 60}};
  for (const auto &c : jpeg) EXPECT_EQ(JpegQualityFromText(c.text), c.quality) << c.text;
}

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
  LayerChoice c({1, 2, -3, 4, -5, 6, 7, 8});
  EXPECT_EQ(c.Selected(), (std::vector<int32_t>{2, 4, 6, 7, 8}));
  EXPECT_EQ(c.Available(), (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(c.Add(1), 0);  // 5 moves; the list keeps a selection
  EXPECT_EQ(c.Selected().back(), 5);
  EXPECT_EQ(c.Add(0), -1);
  EXPECT_FALSE(c.CanAll());
  EXPECT_FALSE(c.CanAdd(0));
  EXPECT_EQ(c.Up(0), 0);  // the first cannot go up
  EXPECT_EQ(c.Down(0), 1);
  EXPECT_EQ(c.Remove(6), 5);  // the last removed: the new last is selected
  EXPECT_EQ(c.Entries(), (std::array<int32_t, 8>{1, 4, 2, 6, 7, 8, 5, -3}));
  c.None();
  EXPECT_FALSE(c.CanNone());
  EXPECT_FALSE(c.CanUp(0));
  EXPECT_EQ(c.Entries(), (std::array<int32_t, 8>{1, -4, -2, -6, -7, -8, -5, -3}));
  c.All();
  EXPECT_EQ(c.Entries(), (std::array<int32_t, 8>{1, 4, 2, 6, 7, 8, 5, 3}));
}

// The dialog works on its own lists: what the caller configured changes only with OK.
TEST(LayerDialog, NoneThenCancelLeavesTheLayers) {
  const std::array<int32_t, 8> configured{1, 2, 3, 4, 5, 6, 7, 8};
  LayerChoice c(configured);
  c.None();
  EXPECT_EQ(configured, (std::array<int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  LayerChoice damaged({1, 0, 99, -3, 2, 4, 4, 6});
  EXPECT_EQ(damaged.Entries(), (std::array<int32_t, 8>{1, 2, 4, 6, -3, -5, -7, -8}));
}
}  // namespace

namespace {
using namespace maptest;

class ObjectTypeFile : public MapFolderTest {};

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
