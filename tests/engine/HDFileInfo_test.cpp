// What the file selection dialog shows of tables: aliases and structures, without
// changing open work areas or leaving errors behind.
#include "HDUSE_testutil.h"
#include "engine/HDFileInfo.h"

using namespace tabletest;

namespace {

class FileInfoTest : public TableTest {
 protected:
  // Writes two records of 29 bytes: the deletion mark, then fields of 10, 6, 4 and 8. Only QTY has
  // decimals, so both ways of showing a numeric field occur.
  void WriteTable(const std::string &name) {
    WriteBytes(dir_ / name, BuildDbf({{"NAME", 'C', 10, 0}, {"QTY", 'N', 6, 2}, {"N", 'N', 4, 0}, {"D", 'D', 8, 0}},
                                     {std::string(" abcdefghij  1.25   720200101"), std::string(" x           0.00   120200102")}));
  }
};

TEST_F(FileInfoTest, StructureOfAClosedTable) {
  WriteTable("PLANTS.DBF");
  std::vector<std::string> lines;
  ASSERT_TRUE(TableStructureLines(Path("PLANTS.DBF"), lines));
  // Path, record count and a separator come first, then one line per field. The decimals are added
  // only where there are some: "QTY,N,6,2" but "N,N,4".
  const std::vector<std::string> want = {Path("PLANTS.DBF"), "2 records", "---", "NAME,C,10", "QTY,N,6,2", "N,N,4",
                                         "D,D,8"};
  EXPECT_EQ(lines, want);
  // Closed again: no work area holds it.
  EXPECT_EQ(WorkAreaByFileName(Path("PLANTS.DBF")), nullptr);
  EXPECT_FALSE(ErrorPending());
}

// The alias is the file name without directory and extension, and asking for it leaves no work
// area open.
TEST_F(FileInfoTest, AliasOfAClosedTableIsItsName) {
  WriteTable("PLANTS.DBF");
  std::string alias;
  ASSERT_TRUE(FileTableAlias(Path("PLANTS.DBF"), alias));
  EXPECT_EQ(alias, "PLANTS");
  EXPECT_EQ(WorkAreaByFileName(Path("PLANTS.DBF")), nullptr);
}

TEST_F(FileInfoTest, OpenWorkAreaGivesItsAliasAndStaysOpen) {
  WriteTable("PLANTS.DBF");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("PLANTS", a, false, false, nullptr, 0, 2), 0);
  // One alias per language; Language = 1 selects the second, "Plants".
  a->tableAlias = {"Pflanzen", "Plants", "Plantas"};
  Language = 1;
  std::string alias;
  ASSERT_TRUE(FileTableAlias(Path("PLANTS.DBF"), alias));
  EXPECT_EQ(alias, "Plants");
  std::vector<std::string> lines;
  ASSERT_TRUE(TableStructureLines(Path("PLANTS.DBF"), lines));
  // The user's read-write area is neither closed nor reopened read-only.
  EXPECT_TRUE(IsOpenWorkArea(a));
  EXPECT_TRUE(a->HasTableFile());
  EXPECT_EQ(a->fileMode, 2);
  EXPECT_EQ(a->tableAlias[1], "Plants");
}

// On failure the two calls treat their output differently: the alias keeps its old value, while
// the list of lines is emptied.
TEST_F(FileInfoTest, BrokenTableIsRefusedAndItsErrorsDropped) {
  WriteBytes(dir_ / "BAD.DBF", std::vector<uint8_t>{0x42, 1, 2, 3});
  std::string alias = "unchanged";
  EXPECT_FALSE(FileTableAlias(Path("BAD.DBF"), alias));
  EXPECT_EQ(alias, "unchanged");
  std::vector<std::string> lines{"old"};
  EXPECT_FALSE(TableStructureLines(Path("BAD.DBF"), lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(ErrorPending());
}

// Dropping the errors of a failed call must not clear the whole stack: the one pushed beforehand
// has to remain as entry 1.
TEST_F(FileInfoTest, ErrorsPendingBeforeStay) {
  WriteBytes(dir_ / "BAD.DBF", std::vector<uint8_t>{0x42, 1, 2, 3});
  PushErr(12345601);
  std::string alias;
  EXPECT_FALSE(FileTableAlias(Path("BAD.DBF"), alias));
  EXPECT_TRUE(ErrorPending());
  EXPECT_EQ(ErrorSlot(1).id, 12345601);
}

}  // namespace
