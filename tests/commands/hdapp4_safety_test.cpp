// Copies whose target is the open table itself.
#include "commands/hdapp4.h"
#include "engine/HDIbuild.h"
#include "tests/commands/HDCom_testutil.h"
#include "tests/commands/hdapp4_testutil.h"

namespace comtest {
namespace {

struct CopySelfTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    InitIndexBuilding();
    InstallCommandHooks();
    MakePeople();
    ASSERT_EQ(Run("USE PEOPLE"), 0);
    before_ = tabletest::ReadBytes(dir_ / "PEOPLE.DBF");
  }
  std::vector<uint8_t> before_;
};

TEST_F(CopySelfTest, CopyOntoTheOpenTableIsRefusedAndKeepsIt) {
  struct Case {
    const char *line;
    int32_t id, passedOn;
  } cases[] = {
      {"COPY TO PEOPLE/O", 33010900, 26061801},
      {"COPY NAME, AGE TO PEOPLE/B", 33010900, 26061801},
      {"COPY STRUCTURE TO PEOPLE/O", 33010800, 26051101},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Run(c.line), c.id) << c.line;
    EXPECT_EQ(PassedOn(c.id), c.passedOn) << c.line;
    ClearErrorStack();
    EXPECT_EQ(tabletest::ReadBytes(dir_ / "PEOPLE.DBF"), before_) << c.line;
    EXPECT_FALSE(fs::exists(dir_ / "PEOPLE.SIK")) << c.line;
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->recordCount, 8) << c.line;
  }
  // The table still takes changes into its own file.
  ASSERT_EQ(Run("REPLACE 1 CITY WITH 'Ulm'"), 0);
  ASSERT_EQ(Run("USE"), 0);
  EXPECT_EQ(bulktest::ReadTable(dir_ / "PEOPLE.DBF").records[0].substr(22, 3), "Ulm");
}

}  // namespace
}  // namespace comtest

namespace {

using namespace bulktest;

class AppendTailTest : public BulkTest {};

// Whatever follows the last whole record (an end-of-file mark, the torn rest of a record
// from a crash, a mark after records the header does not count yet), new records start on
// a record boundary.
TEST_F(AppendTailTest, RecordsAppendedAfterAnOddTailStartOnARecordBoundary) {
  struct Case {
    std::vector<uint8_t> tail;
    std::vector<std::string> records;
  } cases[] = {
      {{0x1A}, {" ab", " cd"}},
      {{'z', 'z'}, {" ab", " cd"}},
      {{' ', 'e', 'f', 0x1A}, {" ab", " ef", " cd"}},
      {{' ', 'e', 'f', 'z'}, {" ab", " ef", " cd"}},
      {{}, {" ab", " cd"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tail.size());
    std::vector<uint8_t> b = BuildDbf({{"X", 'C', 2, 0}}, {" ab"});
    b.insert(b.end(), c.tail.begin(), c.tail.end());
    WriteBytes(dir_ / "T.DBF", b);
    WorkArea *t = nullptr;
    ASSERT_EQ(OpenTable("T", t, false, true, nullptr, 0, 2), 0);
    WriteBytes(dir_ / "in.txt", {'c', 'd'});
    ASSERT_EQ(AppendFromFile(t, "in.txt", nullptr, nullptr, 0, afSdf), 0);
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    TableBytes r = ReadTable(dir_ / "T.DBF");
    EXPECT_EQ(r.records, c.records);
    EXPECT_EQ(r.headerCount, c.records.size());
    EXPECT_EQ(r.size, static_cast<size_t>(r.headerLength) + 3 * c.records.size());
  }
}

}  // namespace

namespace comtest {
namespace {

struct CreateOverTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    InstallCommandHooks();
    FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
      text = "CODE,N,6,0\r\n";
      changed = true;
      return true;
    };
  }
  void TearDown() override {
    FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &, bool &) { return false; };
    CommandTest::TearDown();
  }
};

// A file of the name that does not open as a table (another program's format, a damaged
// header) is someone's data: CREATE must not write an empty table over it.
TEST_F(CreateOverTest, CreateKeepsAFileOfTheNameThatDoesNotOpen) {
  MakePeople("OTHER.DBF");
  std::vector<uint8_t> b = tabletest::ReadBytes(dir_ / "OTHER.DBF");
  b[0] = 0x30;  // a version this program does not open
  tabletest::WriteBytes(dir_ / "OTHER.DBF", b);
  EXPECT_EQ(Run("CREATE OTHER"), 33011000);
  EXPECT_EQ(PassedOn(33011000), 29040800);
  EXPECT_EQ(PassedOn(29040800), 24050901);
  ClearErrorStack();
  EXPECT_EQ(tabletest::ReadBytes(dir_ / "OTHER.DBF"), b);
  // A new name is still created.
  ASSERT_EQ(Run("CREATE FRESH"), 0);
  EXPECT_EQ(bulktest::ReadTable(dir_ / "FRESH.DBF").fields, std::vector<std::string>{"CODE,N,6,0"});
}

}  // namespace
}  // namespace comtest

namespace comtest {
namespace {

struct CompressStepTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    InitIndexBuilding();
    InstallCommandHooks();
    MakePeople();
    RunAll({"USE PEOPLE", "INDEX ON CITY TO CITIES", "DEFINE N N"});
  }
  int Count() {
    EXPECT_EQ(Run("COUNT TO N"), 0);
    EXPECT_EQ(Run("? N"), 0);
    return std::stoi(memo.lines.back().substr(4));
  }
};

// COMPRESS steps the master index uniquely only for its own copy: a COMPRESS that fails
// before the copy leaves every record reachable through the index again.
TEST_F(CompressStepTest, FailedCompressLeavesTheIndexSteppingAsItWas) {
  ASSERT_EQ(Count(), 8);
  RunAll({"COPY STRUCTURE TO TAKEN"});
  EXPECT_NE(Run("COMPRESS TO TAKEN"), 0);
  ClearErrorStack();
  ASSERT_NE(area->masterIndex, nullptr);
  EXPECT_EQ(Count(), 8);
  // Unique stepping switched on by the user stays on.
  RunAll({"SET UNIQUE ONN"});
  EXPECT_EQ(Count(), 4);
  EXPECT_NE(Run("COMPRESS TO TAKEN"), 0);
  ClearErrorStack();
  EXPECT_EQ(Count(), 4);
}

}  // namespace
}  // namespace comtest
