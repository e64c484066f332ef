// Record walks that change what they walk over, and record numbers and scope words that
// must not widen a change to every record.
#include "engine/HDIbuild.h"
#include "tests/commands/HDCom_testutil.h"

namespace comtest {
namespace {

// Runs commands against a fresh eight-record PEOPLE table and checks what is stored afterwards.
// The helpers read the records back in record-number order, so an active index cannot hide a
// record that was missed or changed twice. One group of tests changes the key the walk is ordered
// by; the other gives bad record numbers or scopes and compares the whole table before and after.
struct SafetyTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    InitIndexBuilding();
    ProgramDir = VX_BIN_DIR;
    ASSERT_EQ(InstallCommandHooks(), 0);
    MakePeople();
    ASSERT_EQ(Run("USE PEOPLE"), 0);
    memo.lines.clear();
  }
  // Every record as stored, mark included.
  std::vector<std::string> Records() {
    std::vector<std::string> out;
    std::vector<uint8_t> b(static_cast<size_t>(area->recordLength));
    for (int32_t r = 1; r <= area->recordCount; ++r) {
      // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
      EXPECT_EQ(ReadRecord(area, r, b.data()), 0);
      out.emplace_back(b.begin(), b.end());
    }
    return out;
  }
  // Field numbers start at 1: 1 is NAME and 4 is CITY. Deleted records are included.
  std::vector<std::string> Column(int field) {
    std::vector<std::string> out;
    std::vector<uint8_t> b(static_cast<size_t>(area->recordLength));
    for (int32_t r = 1; r <= area->recordCount; ++r) {
      EXPECT_EQ(ReadRecord(area, r, b.data()), 0);
      std::string t;
      GetFieldText(area, b.data(), field, t, 255);
      out.push_back(t);
    }
    return out;
  }
  std::string Marks() {
    std::string m;
    for (const std::string &r : Records()) m += r[0];
    return m;
  }
};

TEST_F(SafetyTest, ReplaceInTheOrderOfItsOwnKeyChangesEveryRecordOnce) {
  ASSERT_EQ(Run("INDEX ON CITY TO CITIES"), 0);
  // Each new key sorts after the old ones, so a walk following the live index could meet a record
  // again or lose its place.
  ASSERT_EQ(Run("REPLACE ALL CITY WITH 'Zurich'"), 0);
  EXPECT_EQ(Column(4), std::vector<std::string>(8, "Zurich"));

  ASSERT_EQ(Run("INDEX ON NAME TO NAMES"), 0);
  // Unlike a constant, this value shows a second visit: Anna would become Annaxx. The LEN
  // condition stops such growth.
  ASSERT_EQ(Run("REPLACE ALL NAME WITH NAME + 'x' FOR LEN(NAME) < 9"), 0);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Annax", "Bertx", "Cleox", "Dorax", "Emilx", "Fritzx", "Gerdx",
                                                 "Hannax"}));
  // The index follows the new keys.
  EchoLines().clear();
  ASSERT_EQ(Run("LIST NAME FOR RECNO < 3"), 0);
  ASSERT_EQ(EchoLines().size(), 3u);
  EXPECT_EQ(EchoLines()[1].substr(0, 1), "1");
  EXPECT_EQ(EchoLines()[2].substr(0, 1), "2");
}

TEST_F(SafetyTest, MarksInTheOrderOfAKeyThatReadsTheMarkReachEveryRecord) {
  // The mark is part of the key, so marking a record moves it within the order being walked.
  ASSERT_EQ(Run("INDEX ON STR(DELETED) + NAME TO DELS"), 0);
  ASSERT_EQ(Run("DELETE ALL"), 0);
  EXPECT_EQ(Marks(), "********");
  ASSERT_EQ(Run("RECALL ALL"), 0);
  EXPECT_EQ(Marks(), "        ");
}

TEST_F(SafetyTest, RecordNumbersBelowOneAreRefusedAndChangeNothing) {
  const std::vector<std::string> before = Records();
  struct Case {
    const char *line;
    int32_t id;
  } cases[] = {
      {"REPLACE 0 CITY WITH 'Nowhere'", 33013100}, {"REPLACE -1 CITY WITH 'Nowhere'", 33013100},
      {"DELETE 0", 33011100},                      {"DELETE -2", 33011100},
      {"RECALL 0", 33011100},                      {"REPLACE 0.4 CITY WITH 'Nowhere'", 33013100},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Run(c.line), c.id) << c.line;
    EXPECT_EQ(PassedOn(c.id), 32012500) << c.line;
    // Emptied so that the next case cannot pass on entries left by this one.
    ClearErrorStack();
    // Record 3 starts out deleted, so a RECALL that reached every record would show here too.
    EXPECT_EQ(Records(), before) << c.line;
  }
  // Beyond the last record fails the same way.
  EXPECT_EQ(Run("DELETE 9"), 33011100);
  EXPECT_EQ(PassedOn(33011100), 32012500);
  ClearErrorStack();
  EXPECT_EQ(Records(), before);
}

TEST_F(SafetyTest, ReplaceWithMoreThanAScopeBeforeTheFieldChangesNothing) {
  const std::vector<std::string> before = Records();
  EXPECT_NE(Run("REPLACE NEXT 2 CITY WITH 'x'"), 0);
  ClearErrorStack();
  EXPECT_EQ(Records(), before);
  // A scope word or number before the field still names the field.
  ASSERT_EQ(Run("REPLACE 2 CITY WITH 'x'"), 0);
  // Index 1 is record 2; record 1 keeping Bonn shows the number limited the change.
  EXPECT_EQ(Column(4)[1], "x");
  EXPECT_EQ(Column(4)[0], "Bonn");
}

}  // namespace
}  // namespace comtest
