// Index commands through the executor: INDEX ON, SET INDEX, FIND, SET UNIQUE, FREE and ERASE,
// and record scopes that follow the master index.
#include "engine/HDIbuild.h"
#include "support/HSmes3.h"
#include "tests/commands/HDCom_testutil.h"

namespace comtest {
namespace {

struct IndexCommandTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    InitIndexBuilding();
    ProgramDir = VX_BIN_DIR;
    ASSERT_EQ(InstallCommandHooks(), 0);
    MakePeople();
    ASSERT_EQ(Run("USE PEOPLE"), 0);
  }
  std::vector<std::string> Listed(const std::string &line) {
    EchoLines().clear();
    EXPECT_EQ(Run(line), 0) << line;
    std::vector<std::string> recs;
    for (size_t i = 1; i < EchoLines().size(); ++i) recs.push_back(EchoLines()[i].substr(0, EchoLines()[i].find(' ')));
    return recs;
  }
};

TEST_F(IndexCommandTest, StartCheckLoadsTheErrorNames) {
  int32_t msg = 0;
  std::string text;
  LookupErrorName(33, 1, 58, msg, text);
  EXPECT_EQ(msg, 32);
  EXPECT_EQ(text, "ExecuteCommandLine: parse the line or refused verb");
}

TEST_F(IndexCommandTest, ScopesFollowTheMasterIndex) {
  ASSERT_EQ(Run("INDEX ON CITY TO CITIES"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "CITIES.FIX"));
  EXPECT_EQ(Listed("LIST NAME"), (std::vector<std::string>{"5", "2", "6", "1", "3", "7", "4", "8"}));
  ASSERT_EQ(Run("FIND Kiel"), 0);
  EXPECT_EQ(Listed("LIST NAME"), (std::vector<std::string>{"4", "8"}));
  ASSERT_EQ(Run("SET UNIQUE ONN"), 0);
  EXPECT_EQ(Listed("LIST CITY"), (std::vector<std::string>{"5", "2", "1", "4"}));
  ASSERT_EQ(Run("SET UNIQUE"), 0);
  EXPECT_EQ(Listed("LIST CITY FOR AGE > 40").size(), 4u);

  ASSERT_EQ(Run("FREE"), 0);
  EXPECT_EQ(area->masterIndex, nullptr);
  EXPECT_EQ(Listed("LIST NAME").front(), "1");
  ASSERT_EQ(Run("SET INDEX TO CITIES"), 0);
  EXPECT_NE(area->masterIndex, nullptr);
  EXPECT_EQ(Listed("LIST NAME").front(), "5");
  // A search without a hit succeeds, and says so.
  ASSERT_EQ(LoadMessageFile(std::string(VX_FIXTURES) + "/../../data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
  memo.lines.clear();
  EXPECT_EQ(Run("FIND Nowhere"), 0);
  EXPECT_EQ(memo.lines, std::vector<std::string>{"No record with the key NOWHERE"});
  memo.lines.clear();
  ASSERT_EQ(Run("FIND Kiel"), 0);
  EXPECT_TRUE(memo.lines.empty());
  ClearMessageTable();
  ASSERT_EQ(Run("FREE"), 0);
  ASSERT_EQ(Run("ERASE CITIES.FIX"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "CITIES.FIX"));
  EXPECT_EQ(Run("FIND Kiel"), 33012100);
  EXPECT_EQ(Run("INDEX 0Z ON NAME TO X"), 33012300);
}

// FIND goes to the first key at or after the text. Only a key that begins with the text is a
// hit: otherwise the memo says there is no record with the key, and the position the search
// found stays (scopes go on from there; past the last key there is none).
TEST_F(IndexCommandTest, FindSaysWhenTheKeyFoundDoesNotBeginWithTheText) {
  ASSERT_EQ(Run("INDEX ON CITY TO CITIES"), 0);
  ASSERT_EQ(LoadMessageFile(std::string(VX_FIXTURES) + "/../../data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
  const struct {
    const char *line;
    bool hit;
    std::vector<std::string> listed;  // LIST NAME from the position found
  } cases[] = {
      // Keys keep the case of the records (byte order: Berlin, Bonn, Kiel); the typed text
      // arrives in capitals and is compared without regard to case.
      {"FIND Kiel", true, {"4", "8"}},
      {"FIND K", true, {"4", "8"}},
      {"FIND B", true, {"2", "6", "1", "3", "7", "4", "8"}},
      {"FIND Ber", true, {"2", "6", "1", "3", "7", "4", "8"}},
      {"FIND C", false, {"4", "8"}},
      {"FIND Bonn", false, {"2", "6", "1", "3", "7", "4", "8"}},  // BONN sorts before Berlin
      {"FIND Z", false, {"5", "2", "6", "1", "3", "7", "4", "8"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    memo.lines.clear();
    ASSERT_EQ(Run(c.line), 0);
    std::string key = std::string(c.line).substr(5);
    for (char &ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(memo.lines, c.hit ? std::vector<std::string>{} : std::vector<std::string>{"No record with the key " + key});
    EXPECT_EQ(Listed("LIST NAME"), c.listed);
  }
  // A number key is a hit only when it is the number typed.
  ASSERT_EQ(Run("INDEX ON AGE TO AGES"), 0);
  memo.lines.clear();
  ASSERT_EQ(Run("FIND 51"), 0);
  EXPECT_TRUE(memo.lines.empty());
  ASSERT_EQ(Run("FIND 50"), 0);
  EXPECT_EQ(memo.lines, std::vector<std::string>{"No record with the key 50"});
  EXPECT_EQ(Listed("LIST NAME"), (std::vector<std::string>{"2", "4", "8"}));
  ClearMessageTable();
}

}  // namespace
}  // namespace comtest
