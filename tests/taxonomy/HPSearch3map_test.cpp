// The search window's map behind a fake map window: the data folder, the size, a new window
// or the open one with only the latest points, a failed start and the close callback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "commands/HDSettings.h"
#include "map/MapPlugin.h"
#include "support/HSmes3.h"
#include "taxonomy/HPSearch3map.h"
#include "tests/engine/HDUSE_testutil.h"

namespace {

namespace fs = std::filesystem;

// A map window as the plug-in keeps it: its points and the names of the files it loaded
// (a name loaded before is not loaded again until the objects are emptied).
struct FakeMap {
  std::vector<std::string> points, loaded;
  std::function<void()> closed;
  void Load(const std::string &file) {
    for (const auto &n : loaded)
      if (n == file) return;
    loaded.push_back(file);
    std::ifstream in(file);
    std::string l;
    while (std::getline(in, l)) points.push_back(l);
  }
};

struct FakeState {
  int starts = 0, reuses = 0, failWith = 0;
  std::vector<std::unique_ptr<FakeMap>> windows;
  MapPluginStart last;
} g_fake;

MapPluginResult FakeStart(const MapPluginStart &start) {
  g_fake.last = start;
  if (auto *open = static_cast<FakeMap *>(start.reuse)) {
    ++g_fake.reuses;
    open->points.clear();
    open->loaded.clear();
    open->Load(start.pointFile);
    return {0, open};
  }
  ++g_fake.starts;
  if (g_fake.failWith) return {g_fake.failWith, nullptr};
  g_fake.windows.push_back(std::make_unique<FakeMap>());
  FakeMap *w = g_fake.windows.back().get();
  w->closed = start.closed;
  w->Load(start.pointFile);
  return {0, w};
}

class SearchMap : public tabletest::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    savedHook_ = MapPluginHook;
    MapPluginHook = FakeStart;
    savedX_ = MapXSize;
    savedY_ = MapYSize;
    savedPath_ = MapDataPath;
    MapXSize = 800;
    MapYSize = 600;
    g_fake = FakeState{};
  }
  void TearDown() override {
    MapPluginHook = savedHook_;
    MapXSize = savedX_;
    MapYSize = savedY_;
    MapDataPath = savedPath_;
    g_fake = FakeState{};
    TableTest::TearDown();
  }
  static void Points(const std::string &file, const std::string &text) { std::ofstream(file) << text; }

  MapPluginFn savedHook_ = nullptr;
  int32_t savedX_ = 0, savedY_ = 0;
  std::string savedPath_;
};

TEST(PluginDataFolder, StartFolderStandsForTheDefault) {
  struct Case {
    const char *setting, *start, *want;
  } cases[] = {
      {"MAP\\", "/opt/vendrix/", "/opt/vendrix/MAP/"},
      {"MAP/", "/opt/vendrix", "/opt/vendrix/MAP/"},
      {"map\\", "/opt/vendrix/", "map\\"},  // only the default as written
      {"MAP", "/opt/vendrix/", "MAP"},
      {"/data/maps/", "/opt/vendrix/", "/data/maps/"},
      {"D:\\MAPS\\", "/opt/vendrix/", "D:\\MAPS\\"},
  };
  for (const Case &c : cases) EXPECT_EQ(PluginMapDataFolder(c.setting, c.start), c.want) << c.setting;
}

TEST_F(SearchMap, StartsWithTheSettingsAndTheScreen) {
  MapDataPath = "MAP\\";
  MapXSize = 500;
  Points("A.PTM", "a1\n");
  SearchMapLink map;
  int owner = 0;
  ASSERT_TRUE(map.ShowPoints("A.PTM", &owner, 1280, 1024));
  EXPECT_TRUE(map.IsOpen());
  EXPECT_EQ(g_fake.last.owner, &owner);
  EXPECT_EQ(g_fake.last.dataFolder, ProgramFolder() + "MAP/");
  EXPECT_EQ(g_fake.last.width, 960);
  EXPECT_EQ(MapXSize, 960);
  EXPECT_EQ(g_fake.last.height, 600);
  EXPECT_EQ(g_fake.last.pointFile, "A.PTM");
  EXPECT_EQ(g_fake.last.reuse, nullptr);
}

TEST_F(SearchMap, TwoOutputsInARowShowOnlyTheLatestPoints) {
  Points("A.PTM", "a1\na2\n");
  Points("B.PTM", "b1\n");
  SearchMapLink map;
  ASSERT_TRUE(map.ShowPoints("A.PTM", nullptr, 1600, 1200));
  ASSERT_TRUE(map.ShowPoints("B.PTM", nullptr, 1600, 1200));
  EXPECT_EQ(g_fake.starts, 1);
  EXPECT_EQ(g_fake.reuses, 1);
  auto *w = static_cast<FakeMap *>(map.Window());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->points, (std::vector<std::string>{"b1"}));
}

TEST_F(SearchMap, AReusedFileNameShowsItsNewPoints) {
  SearchMapLink map;
  Points("$temp3.PTM", "old\n");
  ASSERT_TRUE(map.ShowPoints("$temp3.PTM", nullptr, 1600, 1200));
  Points("$temp3.PTM", "new1\nnew2\n");
  ASSERT_TRUE(map.ShowPoints("$temp3.PTM", nullptr, 1600, 1200));
  auto *w = static_cast<FakeMap *>(map.Window());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->points, (std::vector<std::string>{"new1", "new2"}));
}

TEST_F(SearchMap, AFailedStartLeavesTheSearchUsable) {
  Points("A.PTM", "a1\n");
  SearchMapLink map;
  g_fake.failWith = 9;
  EXPECT_FALSE(map.ShowPoints("A.PTM", nullptr, 1600, 1200));
  EXPECT_FALSE(map.IsOpen());
  EXPECT_EQ(map.Window(), nullptr);
  EXPECT_TRUE(fs::exists("A.PTM"));  // the point file stays on disk
  // The next map output tries a new window.
  g_fake.failWith = 0;
  EXPECT_TRUE(map.ShowPoints("A.PTM", nullptr, 1600, 1200));
  EXPECT_EQ(g_fake.starts, 2);
  EXPECT_EQ(g_fake.reuses, 0);
}

TEST_F(SearchMap, ClosingTheMapAndTheSearchWindowInEitherOrder) {
  Points("A.PTM", "a1\n");
  {
    SearchMapLink map;
    ASSERT_TRUE(map.ShowPoints("A.PTM", nullptr, 1600, 1200));
    g_fake.windows.back()->closed();  // the user closes the map window
    EXPECT_FALSE(map.IsOpen());
    ASSERT_TRUE(map.ShowPoints("A.PTM", nullptr, 1600, 1200));
    EXPECT_EQ(g_fake.starts, 2);  // a new window, not the closed one
    EXPECT_TRUE(map.IsOpen());
  }
  // The search window went first: the map's later close sets nothing.
  ASSERT_TRUE(g_fake.windows.back()->closed);
  g_fake.windows.back()->closed();
}

TEST_F(SearchMap, WithoutAMapWindowNothingStarts) {
  MapPluginHook = savedHook_;  // the core's default: no window library
  SearchMapLink map;
  EXPECT_FALSE(map.ShowPoints("A.PTM", nullptr, 1600, 1200));
  EXPECT_FALSE(map.IsOpen());
}

}  // namespace
