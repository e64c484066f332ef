// APPEND FROM, COPY, COMPRESS, PACK, CREATE and MODIFY STRUCTURE as typed command lines.
#include "commands/hdapp4.h"
#include "engine/HDIbuild.h"
#include "engine/HDStruct.h"
#include "tests/commands/HDCom_testutil.h"
#include "tests/commands/hdapp4_testutil.h"

namespace comtest {
namespace {

class BulkCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    InitIndexBuilding();
    InstallCommandHooks();
  }
  void TearDown() override {
    FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &, bool &) { return false; };
    CommandTest::TearDown();
  }
};

TEST_F(BulkCommandTest, CopyPackAndAppendFromTypedLines) {
  MakePeople();
  RunAll({"USE PEOPLE", "COPY TO OLDER FOR AGE > 40", "COPY STRUCTURE TO EMPTY", "PACK"});
  bulktest::TableBytes older = bulktest::ReadTable(dir_ / "OLDER.DBF");
  EXPECT_EQ(older.records.size(), 4u);  // Bert, Dora, Fritz, Hanna
  EXPECT_TRUE(bulktest::ReadTable(dir_ / "EMPTY.DBF").records.empty());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->recordCount, 7);
  EXPECT_TRUE(fs::exists(dir_ / "PEOPLE.~1"));

  WriteFile("more.txt", "Ida           23\r\nJan           71\r\n");
  ASSERT_EQ(Run("APPEND SDF FROM more.txt"), 0);
  EXPECT_EQ(area->recordCount, 9);
  EXPECT_EQ(bulktest::GdalCount(dir_ / "PEOPLE.DBF"), 9);
  ASSERT_EQ(Run("APPEND FIELDS FROM OLDER"), 0);
  EXPECT_EQ(area->recordCount, 13);
  EXPECT_EQ(Run("APPEND FIELDS FROM PEOPLE"), 33010400);
  EXPECT_EQ(PassedOn(33010400), 26030701);
}

TEST_F(BulkCommandTest, CreateAndModifyStructureThroughTheEditor) {
  FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
    text = "CODE,N,6,0\r\nLABEL,C,20\r\n";
    changed = true;
    return true;
  };
  ASSERT_EQ(Run("CREATE PARTS"), 0);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(bulktest::ReadTable(dir_ / "PARTS.DBF").fields, (std::vector<std::string>{"CODE,N,6,0", "LABEL,C,20,0"}));
  MakePeople();
  RunAll({"USE PEOPLE"});
  FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
    text = "NAME,C,12\r\nCITY,C,10\r\n";
    changed = true;
    return true;
  };
  ASSERT_EQ(Run("MODIFY STRUCTURE"), 0);
  EXPECT_EQ(area->recordCount, 8);
  EXPECT_EQ(bulktest::ReadTable(dir_ / "PEOPLE.DBF").fields, (std::vector<std::string>{"NAME,C,12,0", "CITY,C,10,0"}));
  EXPECT_TRUE(fs::exists(dir_ / "PEOPLE.~DBF1"));
}

// The structure editors' captions name the table as it is spelled on disk, in a folder of
// mixed case opened by an upper-case name: MODIFY STRUCTURE the whole path, EDIT STRUCTURE
// the file name.
TEST_F(BulkCommandTest, StructureCaptionsNameTheTableAsOnDisk) {
  static std::vector<std::string> titles;
  titles.clear();
  const fs::path folder = dir_ / "Data Mixed" / "Pics";
  fs::create_directories(folder);
  MakePeople("Data Mixed/Pics/Find.Dbf");
  FieldListEditorHook = [](void *, const std::string &title, int32_t, std::string &, bool &) {
    titles.push_back(title);
    return false;  // left without a change
  };
  std::string typed = (folder / "FIND").string();
  for (char &ch : typed) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  ASSERT_EQ(OpenTable(typed, area, false, true, nullptr, 0, 2), 0);
  Run("MODIFY STRUCTURE");
  Run("EDIT STRUCTURE");
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], (folder / "Find.Dbf").string());
  EXPECT_TRUE(fs::exists(titles[0])) << titles[0];
  EXPECT_EQ(titles[1], "Find.Dbf");
  EXPECT_TRUE(fs::exists(folder / titles[1]));
}

TEST_F(BulkCommandTest, DemonstrationTablesThroughDeletePackCopyAndModify) {
  for (const char *f : {"SPECIES.DBF", "SPECIES.DBT", "SPECIES.FIX"})
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data/demo" / f, dir_ / f);
  RunAll({"USE SPECIES", "SET INDEX TO SPECIES", "DELETE FOR YEAR < 1900", "PACK"});
  ASSERT_NE(area, nullptr);
  int32_t kept = area->recordCount;
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 48);
  EXPECT_EQ(bulktest::GdalCount(dir_ / "SPECIES.DBF"), kept);
  ASSERT_NE(area->masterIndex, nullptr);
  int32_t r = 0, seen = 0;
  ASSERT_EQ(FirstRecNo(area, area->masterIndex, r), 0);
  while (r != 0 && seen <= kept) {
    ASSERT_LE(r, kept);
    ++seen;
    ASSERT_EQ(NextRecNo(area, area->masterIndex, r), 0);
  }
  EXPECT_EQ(seen, kept);

  RunAll({"COPY TO NOTES2"});
  EXPECT_EQ(tabletest::ReadBytes(dir_ / "NOTES2.DBT"), tabletest::ReadBytes(dir_ / "SPECIES.DBT"));
  EXPECT_EQ(bulktest::GdalCount(dir_ / "NOTES2.DBF"), kept);

  FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
    text.replace(text.find("GENUS,C,16"), 10, "GENUS,C,20");
    changed = true;
    return true;
  };
  RunAll({"MODIFY STRUCTURE"});
  EXPECT_EQ(area->recordCount, kept);
  EXPECT_EQ(bulktest::GdalCount(dir_ / "SPECIES.DBF"), kept);
  EXPECT_TRUE(fs::exists(dir_ / "SPECIES.~DBF1"));
  EXPECT_TRUE(fs::exists(dir_ / "SPECIES.~1"));
}

}  // namespace
}  // namespace comtest
