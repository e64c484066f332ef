// A position that FIND leaves pending belongs to the order it was found in: whatever
// replaces, reopens or drops that order drops it, and the next command walks the whole
// table once. Read back with python3-dbfread.
#include "engine/HDIbuild.h"
#include "tests/commands/HDCom_testutil.h"

namespace comtest {
namespace {

struct PendingCase {
  const char *find;     // the FIND that leaves the position
  const char *reorder;  // what replaces, reopens or drops the order afterwards
  const char *command;  // what then walks the table
};

class PendingFindTable : public CommandTest, public ::testing::WithParamInterface<PendingCase> {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    InitIndexBuilding();
    ProgramDir = VX_BIN_DIR;
    ASSERT_EQ(InstallCommandHooks(), 0);
    const std::vector<RawField> f = {{"GENUS", 'C', 10, 0}, {"YEAR", 'N', 4, 0}, {"THICK", 'N', 8, 2}};
    tabletest::WriteBytes(dir_ / "SP.DBF",
                          tabletest::BuildDbf(f, {Rec(f, {"Ammonites", "1801", "3.50"}),
                                                  Rec(f, {"Belemnite", "1805", "1.20"}),
                                                  Rec(f, {"Crinoid", "1810", "7.00"}),
                                                  Rec(f, {"Zeilleria", "1819", "2.10"}),
                                                  Rec(f, {"Dactylio", "1830", "5.00"})}));
    RunAll({"USE SP", "INDEX ON THICK TO SPT", "INDEX ON GENUS TO SPG"});
    // An index file of the same key: SPG is kept and opened again, SPT built again.
    savedQuestion_ = IndexExistsQuestionHook;
    IndexExistsQuestionHook = [](const std::string &text, const std::string &, bool, const std::string &,
                                 void *) { return text.find("SPG") != std::string::npos ? 0 : 2; };
  }
  void TearDown() override {
    IndexExistsQuestionHook = savedQuestion_;
    CommandTest::TearDown();
  }
  IndexExistsQuestionFn savedQuestion_ = nullptr;
};

TEST_P(PendingFindTable, TheWholeTableOnce) {
  const PendingCase &c = GetParam();
  ASSERT_EQ(Run(c.find), 0);
  ASSERT_EQ(Run(c.reorder), 0) << c.reorder;
  const std::string command = c.command;
  EchoLines().clear();
  if (command == "COUNT") {
    RunAll({"DEFINE N N", "COUNT TO N", "? N"});
    EXPECT_EQ(std::stod(memo.lines.back().substr(4)), 5.0);
    return;
  }
  ASSERT_EQ(Run(command), 0) << command;
  if (command.starts_with("LIST")) {
    ASSERT_EQ(EchoLines().size(), 6u);  // the heading and five records
    return;
  }
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  const bool copy = command.starts_with("COPY");
  std::string out;
  if (!tabletest::RunDbfread("print(sorted(r['YEAR'] for r in dbfread.DBF(sys.argv[1])))",
                             (dir_ / (copy ? "OUT.DBF" : "SP.DBF")).string(), out))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(out, copy ? "[1801, 1805, 1810, 1819, 1830]\n" : "[1802, 1806, 1811, 1820, 1831]\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, PendingFindTable, ::testing::ValuesIn([] {
                           std::vector<PendingCase> v;
                           for (const char *find : {"FIND Z", "FIND Ca", "FIND ZZ"})
                             for (const char *reorder :
                                  {"INDEX ON YEAR TO SPY", "INDEX ON GENUS TO SPG", "INDEX ON THICK TO SPT",
                                   "SET INDEX TO SPT", "USE SP", "USE SP INDEX SPG", "FREE"})
                               for (const char *command : {"LIST GENUS, THICK", "COUNT", "REPLACE ALL YEAR WITH YEAR + 1",
                                                           "COPY TO OUT"})
                                 v.push_back(PendingCase{find, reorder, command});
                           return v;
                         }()));

// Without a change of order the position stands: LIST goes on from the record found.
TEST_F(PendingFindTable, KeptWhileTheOrderStands) {
  ASSERT_EQ(Run("FIND Da"), 0);
  EchoLines().clear();
  ASSERT_EQ(Run("LIST GENUS"), 0);
  ASSERT_EQ(EchoLines().size(), 3u);  // Dactylio, Zeilleria
}

// Another table appended from the one a FIND left pending takes every record once, from the
// first in its order.
TEST_F(PendingFindTable, AppendFromTheTableFoundInTakesEveryRecordOnce) {
  const std::vector<RawField> f = {{"GENUS", 'C', 10, 0}, {"YEAR", 'N', 4, 0}, {"THICK", 'N', 8, 2}};
  tabletest::WriteBytes(dir_ / "T.DBF", tabletest::BuildDbf(f, {}));
  ASSERT_EQ(Run("FIND Da"), 0);
  RunAll({"SELECT 2", "USE T"});
  ASSERT_EQ(Run("APPEND FIELDS FROM SP"), 0);
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  std::string out;
  if (!tabletest::RunDbfread("print(sorted(r['YEAR'] for r in dbfread.DBF(sys.argv[1])))", (dir_ / "T.DBF").string(),
                             out))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(out, "[1801, 1805, 1810, 1819, 1830]\n");
}

}  // namespace
}  // namespace comtest
