// APPEND FROM, COPY, COMPRESS, PACK, CREATE and MODIFY STRUCTURE as typed command lines.
#include "commands/hdapp4.h"
#include "engine/HDStruct.h"
#include "tests/commands/HDCom_testutil.h"
#include "tests/commands/hdapp4_testutil.h"

namespace comtest {
namespace {

class BulkCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    InstallAppendHooks();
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

}  // namespace
}  // namespace comtest
