// The record-marking services of the display module, the progress window of a record walk,
// and ADD and RESET typed in the command language.
#include "tests/commands/HDCom_testutil.h"

namespace comtest {
namespace {

struct MarksTest : CommandTest {
  std::string Marks(WorkArea *a) {
    std::string m;
    std::vector<uint8_t> b(static_cast<size_t>(a->recordLength));
    for (int32_t r = 1; r <= a->recordCount; ++r) {
      EXPECT_EQ(ReadRecord(a, r, b.data()), 0);
      m += static_cast<char>(b[0]);
    }
    return m;
  }
  // A table of a NUM field (the links) with the marks given.
  void MakeLinks(const fs::path &path, const std::vector<std::string> &links, const std::string &marks) {
    std::vector<RawField> f = {{"LINK", 'N', 5, 0}};
    std::vector<std::string> recs;
    for (size_t i = 0; i < links.size(); ++i) recs.push_back(Rec(f, {links[i]}, marks[i] == '*'));
    tabletest::WriteBytes(path, tabletest::BuildDbf(f, recs));
  }
};

TEST_F(MarksTest, DeleteFolderTablesMarksOnlyTablesOfTheCurrentFolder) {
  fs::create_directories(dir_ / "SUB");
  MakeLinks(dir_ / "ONE.DBF", {"1", "2"}, "  ");
  MakeLinks(dir_ / "TWO.DBF", {"1"}, " ");
  MakeLinks(dir_ / "SUB" / "OTHER.DBF", {"1", "2"}, "  ");
  RunAll({"SELECT 1", "USE ONE", "SELECT 2", "USE TWO", "SELECT 3", "USE SUB/OTHER"});
  ASSERT_EQ(DeleteFolderTables(nullptr), 0);
  EXPECT_EQ(Marks(WorkAreaTable[1]), "**");
  EXPECT_EQ(Marks(WorkAreaTable[2]), "*");
  EXPECT_EQ(Marks(WorkAreaTable[3]), "  ");
}

TEST_F(MarksTest, RecallFollowsPointFieldsAndEndsOnCycles) {
  // A links to B, B links back to A.
  MakeLinks(dir_ / "A.DBF", {"2", "0", "9"}, "***");
  MakeLinks(dir_ / "B.DBF", {"1", "3", "0"}, "***");
  RunAll({"SELECT 1", "USE A", "SELECT 2", "USE B"});
  WorkArea *a = WorkAreaTable[1], *b = WorkAreaTable[2];
  for (WorkArea *w : {a, b}) w->Field(1).type = ftPoint;
  a->Field(1).linkedArea = 2;
  b->Field(1).linkedArea = 1;
  int32_t depth = 0;
  // Record 3 of A links to a record B does not have.
  EXPECT_NE(RecallLinkedRecords(a, depth), 0);
  ClearErrorStack();
  RunAll({"SELECT 1", "RECALL 3", "REPLACE 3 LINK WITH 0", "DELETE ALL", "SELECT 2", "DELETE ALL"});
  depth = 0;
  ASSERT_EQ(RecallLinkedRecords(a, depth), 0);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(Marks(a), "   ");
  // B's record 2 came back through A's first record; its link to A leads nowhere new.
  EXPECT_EQ(Marks(b), "* *");
}

// A progress window that records what the walk shows and cancels after a number of steps.
struct ScriptedCount : CountWindowLink {
  static inline int32_t label3 = -1, endMessage = -1, endCount = -1, steps = 0, cancelAfter = 0;
  bool StepCount(int32_t &, int32_t) override { return cancelAfter == 0 || ++steps < cancelAfter; }
  void EndCount(int32_t msg, int32_t, int32_t count, const std::string &) override {
    endMessage = msg;
    endCount = count;
  }
};

TEST_F(MarksTest, ProgressWindowShowsTheSelectedCountAndCancels) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  StartCountHook_Set([](WindowHandle, int32_t, int32_t, int32_t label3, int32_t, int32_t, int32_t, bool,
                        const std::string &) -> std::unique_ptr<CountWindowLink> {
    ScriptedCount::label3 = label3;
    return std::make_unique<ScriptedCount>();
  });
  ASSERT_EQ(Run("DELETE FOR AGE > 60"), 0);
  EXPECT_EQ(ScriptedCount::label3, 250);
  EXPECT_EQ(ScriptedCount::endMessage, 246);
  EXPECT_EQ(ScriptedCount::endCount, 2);
  ASSERT_EQ(Run("RECALL ALL"), 0);
  EXPECT_EQ(ScriptedCount::label3, 0);
  EXPECT_EQ(ScriptedCount::endMessage, 247);
  EXPECT_EQ(ScriptedCount::endCount, 3);

  ScriptedCount::cancelAfter = 3;
  EXPECT_EQ(Run("DELETE ALL"), 33011100);
  EXPECT_EQ(PassedOn(33011100), 32014005);
  EXPECT_EQ(ScriptedCount::endMessage, 0);
  ScriptedCount::cancelAfter = 0;
  StartCountHook_Set(nullptr);
  // What was marked before the cancel stays marked.
  std::string m;
  std::vector<uint8_t> b(static_cast<size_t>(area->recordLength));
  for (int32_t r = 1; r <= 3; ++r) {
    ReadRecord(area, r, b.data());
    m += static_cast<char>(b[0]);
  }
  EXPECT_EQ(m, "***");
}

TEST_F(MarksTest, AddRecordsAndResetTypedAsCommands) {
  MakePeople();
  MakePeople("COPYTO.DBF");
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  ASSERT_EQ(Run("ADD RECORDS TO COPYTO FOR CITY = 'Kiel'"), 0);
  ASSERT_EQ(Run("USE COPYTO"), 0);
  EXPECT_EQ(area->recordCount, 10);
  EXPECT_EQ(Run("ADD SDF TO X"), 33015201);
  ClearErrorStack();
  memo.lines.clear();
  ASSERT_EQ(Run("RESET"), 0);
  EXPECT_EQ(area, nullptr);
  EXPECT_EQ(WorkAreaTable[1], nullptr);
  EXPECT_FALSE(memo.lines.empty());
}

}  // namespace
}  // namespace comtest
