// The listings as typed commands: DIR, DISPLAY FILES/STRUCTURE/STATUS/MEMORY/BASE, and the
// file of DISPLAY MEMORY run back with DO.
#include "tests/commands/HDCom_testutil.h"

#include "commands/hddsp2.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "support/HSmes3.h"

namespace {

using comtest::EchoLines;
using comtest::ReadLines;

class TypedListingTest : public comtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_EQ(LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
  }
  void TearDown() override {
    ClearMessageTable();
    CommandTest::TearDown();
  }
};

TEST_F(TypedListingTest, DirAndDisplayFilesListTheTablesOfTheFolder) {
  MakePeople();
  ASSERT_EQ(Run("DIR"), 0);
  ASSERT_EQ(EchoLines().size(), 1u);
  EXPECT_EQ(EchoLines()[0].substr(0, 14 + MsgText(317).size()), "PEOPLE.DBF    " + MsgText(317));
  ASSERT_EQ(Run("dir to d1.txt"), 0);
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  ASSERT_EQ(Run("DISPLAY FILES TO D2.TXT"), 0);
  EXPECT_NE(ReadLines(dir_ / "D1.TXT")[0].find(MsgText(317)), std::string::npos);
  EXPECT_NE(ReadLines(dir_ / "D2.TXT")[0].find(MsgText(316) + " (Task  1)"), std::string::npos);
}

TEST_F(TypedListingTest, DisplayStructureStatusAndBase) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  ASSERT_EQ(Run("DISPLAY STRUCTURE TO S.TXT"), 0);
  auto s = ReadLines(dir_ / "S.TXT");
  ASSERT_GE(s.size(), 8u);
  EXPECT_EQ(s[3], "NAME\t\tC\t    12");
  EXPECT_EQ(s[5], "WEIGHT\t\tN\t     6,2");
  ASSERT_EQ(Run("DISP STAT TO ST.TXT"), 0);
  auto st = ReadLines(dir_ / "ST.TXT");
  ASSERT_EQ(st.size(), 6u);
  EXPECT_EQ(st[5].substr(0, 10), " ->    1 :");
  // Not a base area: nothing written, no error.
  ASSERT_EQ(Run("DISPLAY BASE TO B.TXT"), 0);
  EXPECT_FALSE(comtest::fs::exists(dir_ / "B.TXT"));
  EXPECT_EQ(Run("DISPLAY CONFIG"), 33011700);
}

TEST_F(TypedListingTest, StatusShowsTheMasterIndexAndResetWritesTheStatusIntoTheMemo) {
  MakePeople();
  InstallIndexServices();
  ASSERT_EQ(InstallCommandHooks(), 0);
  RunAll({"USE PEOPLE", "INDEX ON NAME TO PEOPLE", "DISPLAY STATUS TO ST.TXT"});
  auto st = ReadLines(dir_ / "ST.TXT");
  ASSERT_EQ(st.size(), 7u);
  const std::string head = "           Index ";
  ASSERT_EQ(st[6].substr(0, head.size()), head);
  ASSERT_NE(area->masterIndex, nullptr);
  EXPECT_EQ(st[6].substr(head.size()), "PEOPLE.FIX on NAME, C, " + IntStr(area->masterIndex->header.keyLength) +
                                           " created " + TodayText());
  ASSERT_EQ(Run("RESET"), 0);
  ASSERT_EQ(memo.lines.size(), 5u);  // the head lines: no work area is left
  EXPECT_EQ(memo.lines[0].rfind(MsgText(300), 0), 0u);
  EXPECT_EQ(memo.lines[4], MsgText(302) + "0");
}

// The file written by DISPLAY MEMORY TO is a command file that makes the symbols again.
TEST_F(TypedListingTest, DisplayMemoryFileRunsAsACommandFile) {
  RunAll({"DEFINE BASEVAL R", "LET BASEVAL 20+1", "DEFINE NOTE S", "LET NOTE 'Two words, one comma'",
          "DEFINE DOUBLED R", "FUNCTION DOUBLED BASEVAL*2", "DISPLAY MEMORY TO MEM.HPR"});
  auto lines = ReadLines(dir_ / "MEM.HPR");
  ASSERT_FALSE(lines.empty());
  RunAll({"RELEASE BASEVAL", "RELEASE NOTE", "RELEASE DOUBLED"});
  ASSERT_EQ(FindSymbolSlot("DOUBLED", nullptr), 0);
  ASSERT_EQ(Run("DO MEM.HPR"), 0);
  memo.lines.clear();
  ASSERT_EQ(Run("? DOUBLED"), 0);
  ASSERT_EQ(memo.lines.size(), 1u);
  EXPECT_NE(memo.lines[0].find("42"), std::string::npos) << memo.lines[0];
  memo.lines.clear();
  ASSERT_EQ(Run("? NOTE"), 0);
  EXPECT_NE(memo.lines[0].find("Two words, one comma"), std::string::npos) << memo.lines[0];
}

// Texts with letters beyond ASCII make the same symbols again: the file holds the lines as they
// are typed, the code page DO reads a command file in (the memo shows Windows-1252).
TEST_F(TypedListingTest, DisplayMemoryFileKeepsLettersBeyondAscii) {
  RunAll({"DEFINE CITY S", "LET CITY 'K\xF6ln \xFC""ber M\xFC""nchen'", "DEFINE UNIT S", "LET UNIT '\xB0""C, \xE9t\xE9'",
          "DISPLAY MEMORY TO MEM.HPR"});
  const std::string file = comtest::ReadText(dir_ / "MEM.HPR");
  EXPECT_NE(file.find("K\xF6ln \xFC""ber M\xFC""nchen"), std::string::npos) << file;
  RunAll({"RELEASE CITY", "RELEASE UNIT"});
  ASSERT_EQ(Run("DO MEM.HPR"), 0);
  for (const auto &[symbol, shown] : {std::pair<std::string, std::string>{"CITY", "K\xF6ln \xFC""ber M\xFC""nchen"},
                                      {"UNIT", "\xB0""C, \xE9t\xE9"}}) {
    memo.lines.clear();
    ASSERT_EQ(Run("? " + symbol), 0);
    ASSERT_EQ(memo.lines.size(), 1u);
    EXPECT_NE(memo.lines[0].find(shown), std::string::npos) << memo.lines[0];
  }
}

}  // namespace
