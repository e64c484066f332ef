// A position that FIND leaves pending belongs to the order it was found in: whatever
// replaces, reopens or drops that order drops it, and the next command walks the whole
// table once. Read back with python3-dbfread.
#include "tests/commands/exchange_testutil.h"

namespace comtest {
namespace {

struct PendingCase {
  const char *find;     // the FIND that leaves the position
  const char *program;  // a called program that moves the position afterwards, or none
  const char *reorder;  // what replaces, reopens or drops the order afterwards, or nothing
  const char *command;  // what then walks the table
};

const std::vector<RawField> kSpFields = {{"GENUS", 'C', 10, 0}, {"YEAR", 'N', 4, 0}, {"THICK", 'N', 8, 2}};

class PendingFindTable : public ExchangeFixture, public ::testing::WithParamInterface<PendingCase> {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    const auto &f = kSpFields;
    tabletest::WriteBytes(dir_ / "SP.DBF",
                          tabletest::BuildDbf(f, {Rec(f, {"Ammonites", "1801", "3.50"}),
                                                  Rec(f, {"Belemnite", "1805", "1.20"}),
                                                  Rec(f, {"Crinoid", "1810", "7.00"}),
                                                  Rec(f, {"Zeilleria", "1819", "2.10"}),
                                                  Rec(f, {"Dactylio", "1830", "5.00"})}));
    tabletest::WriteBytes(dir_ / "MORE.DBF", tabletest::BuildDbf(f, {Rec(f, {"Ostrea", "1840", "4.00"})}));
    WriteFile("PGO.PRF", "GO 2\n");
    WriteFile("PSKIP.PRF", "SKIP\n");
    WriteFile("PFIND.PRF", "INDEX GENUS,SPP,O\nFIND 'Cr'\n");
    WriteFile("PREIDX.PRF", "REIDX\n");
    RunAll({"USE SP", "INDEX ON THICK TO SPT", "INDEX ON GENUS TO SPG"});
    // An index file of the same key: SPG is kept and opened again, SPT built again.
    savedQuestion_ = IndexExistsQuestionHook;
    IndexExistsQuestionHook = [](const std::string &text, const std::string &, bool, const std::string &,
                                 void *) { return text.find("SPG") != std::string::npos ? 0 : 2; };
    // A structure change that adds a field and keeps the rest.
    savedEditor_ = FieldListEditorHook;
    FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
      text = "GENUS,C,10\r\nYEAR,N,4,0\r\nTHICK,N,8,2\r\nNOTE,C,6\r\n";
      changed = true;
      return true;
    };
  }
  void TearDown() override {
    IndexExistsQuestionHook = savedQuestion_;
    FieldListEditorHook = savedEditor_;
    ExchangeFixture::TearDown();
  }
  IndexExistsQuestionFn savedQuestion_ = nullptr;
  FieldListEditorFn savedEditor_ = nullptr;
};

TEST_P(PendingFindTable, TheWholeTableOnce) {
  const PendingCase &c = GetParam();
  ASSERT_EQ(Run(c.find), 0);
  if (c.program) ASSERT_EQ(Run(std::string("CALL ") + c.program), 0) << c.program;
  if (*c.reorder) ASSERT_EQ(Run(c.reorder), 0) << c.reorder;
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->pendingFind, 0) << "the position is still pending";
  std::vector<int> years = {1801, 1805, 1810, 1819, 1830};
  if (std::string(c.reorder).starts_with("APPEND")) years.push_back(1840);
  const std::string command = c.command;
  EchoLines().clear();
  if (command == "COUNT") {
    RunAll({"DEFINE N N", "COUNT TO N", "? N"});
    EXPECT_EQ(std::stod(memo.lines.back().substr(4)), static_cast<double>(years.size()));
    return;
  }
  if (command == "DELETE") {
    RunAll({"DELETE ALL FOR YEAR <> 1810", "PACK"});
    years = {1810};
  } else {
    ASSERT_EQ(Run(command), 0) << command;
  }
  if (command.starts_with("LIST")) {
    ASSERT_EQ(EchoLines().size(), years.size() + 1);  // the heading and every record
    return;
  }
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  const bool copy = command.starts_with("COPY");
  if (command.starts_with("REPLACE"))
    for (int &y : years) ++y;
  std::string want = "[";
  for (size_t i = 0; i < years.size(); ++i) want += (i ? ", " : "") + std::to_string(years[i]);
  want += "]\n";
  std::string out;
  if (!tabletest::RunDbfread("print(sorted(r['YEAR'] for r in dbfread.DBF(sys.argv[1])))",
                             (dir_ / (copy ? "OUT.DBF" : "SP.DBF")).string(), out))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(out, want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PendingFindTable, ::testing::ValuesIn([] {
      std::vector<PendingCase> v;
      const std::vector<const char *> reorders = {"INDEX ON YEAR TO SPY", "INDEX ON GENUS TO SPG",
                                                  "INDEX ON THICK TO SPT", "SET INDEX TO SPT",
                                                  "USE SP", "USE SP EXCLUSIVE",
                                                  "FREE", "CALL PREIDX", "MODIFY STRUCTURE",
                                                  "APPEND FIELDS FROM MORE"};
      const std::vector<const char *> commands = {"LIST GENUS, THICK", "COUNT", "REPLACE ALL YEAR WITH YEAR + 1",
                                                  "COPY TO OUT", "DELETE"};
      // A typed FIND: a hit, a key between two, a key past the last.
      for (const char *find : {"FIND Z", "FIND Ca", "FIND ZZ"})
        for (const char *reorder : reorders)
          for (const char *command : commands) v.push_back(PendingCase{find, nullptr, reorder, command});
      // A program that moves the position after a typed FIND, with or without a change of order.
      for (const char *program : {"PGO", "PSKIP", "PFIND"})
        for (const char *reorder : {"", "INDEX ON YEAR TO SPY", "USE SP", "MODIFY STRUCTURE", "APPEND FIELDS FROM MORE"})
          for (const char *command : commands) v.push_back(PendingCase{"FIND Da", program, reorder, command});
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
  tabletest::WriteBytes(dir_ / "T.DBF", tabletest::BuildDbf(kSpFields, {}));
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
