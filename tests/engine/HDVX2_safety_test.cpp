// Definition files written over an existing one: a write that fails part-way (the disk
// fills up) leaves the old definition whole, never a cut one that refuses the base.
#include <signal.h>
#include <sys/resource.h>

#include <csignal>

#include "HDUSE_testutil.h"
#include "engine/HDSym.h"
#include "engine/HDVX2.h"
#include "tests/common/vx_kill.h"
#include "tests/common/vx_file_size_limit.h"

using namespace tabletest;

namespace {

// Opens a small table with its .VX2 definition, has WriteTableDefinition write it out again and
// checks what is then on disk. One test lets the write run into a file size limit, one kills it at
// successive file changes, and one closes the base and reads the written file back to compare
// aliases that hold quote marks. The fixture adds the symbol table and the reader and expression
// hooks to TableTest, and they must be in place before a table is opened.
class DefinitionWriteSafetyTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    ASSERT_TRUE(InitSymbolTable());
    ReadTableDefinitionHook = ReadTableDefinition;
    FreeExprHook = [](NExType *e) {
      if (!e) return;
      DoneExpr(*e);
      delete e;
    };
    ShowWarningErrors = 0;
  }
  void TearDown() override {
    // The work areas are closed first, while the symbol table still exists, in the reverse order
    // of SetUp.
    TableTest::TearDown();
    FreeSymbolTable();
  }
  std::string Text(const std::string &name) {
    auto b = ReadBytes(dir_ / name);
    return {b.begin(), b.end()};
  }
  // The bytes go out in binary mode, so the texts must carry their own \r\n.
  void Put(const std::string &name, const std::string &text) { WriteBytes(dir_ / name, {text.begin(), text.end()}); }
};

TEST_F(DefinitionWriteSafetyTest, FailedWriteKeepsTheOldDefinition) {
  WriteBytes(dir_ / "W.DBF", BuildDbf({{"A", 'C', 5, 0}, {"M", 'M', 10, 0}}, {}));
  // The 30-letter aliases add 90 bytes to the definition, which helps it outgrow the limit set
  // below.
  Put("W.VX2", "DBALIAS \"" + std::string(30, 'x') + "\",\"" + std::string(30, 'y') + "\"\r\nFALIAS A \"" +
                   std::string(30, 'a') + "\"\r\nMEMO M FROM WM , 1\r\n");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTableByFlags("W", a, otBase, nullptr), 0);
  const std::string old = "; the definition as it was\r\nMEMO M FROM WM , 1\r\n";
  for (int mode : {1, 2}) {
    Put("OUT.VX2", old);
    std::error_code ec;
    fs::remove(dir_ / "OUT.BAK", ec);
    {
      // The old text is 48 bytes, so the limit is 148: room for the old file but not for the new
      // one. The inner block ends the limit before the file is read back.
      FileSizeLimit limit(old.size() + 100);
      EXPECT_NE(WriteTableDefinition(a, Path("OUT"), nullptr, mode), 0) << "mode " << mode;
    }
    ClearErrorStack();
    EXPECT_EQ(Text("OUT.VX2"), old) << "mode " << mode;
  }
  // Without a limit the same write replaces the file (mode 2 keeping the old one as .BAK).
  Put("OUT.VX2", old);
  ASSERT_EQ(WriteTableDefinition(a, Path("OUT"), nullptr, 2), 0);
  EXPECT_EQ(Text("OUT.BAK"), old);
  const std::string written = Text("OUT.VX2");
  // The writer puts a tab after MEMO and adds .DBT, so this text cannot come from the old file.
  EXPECT_NE(written.find("MEMO\tM FROM WM.DBT , 1\r\n"), std::string::npos);
  EXPECT_NE(written.find("; --- END OF STANDARD ---\r\n"), std::string::npos);
}

TEST_F(DefinitionWriteSafetyTest, AKilledWriteLeavesTheOldOrTheNewDefinition) {
  WriteBytes(dir_ / "W.DBF", BuildDbf({{"A", 'C', 5, 0}, {"M", 'M', 10, 0}}, {}));
  Put("W.VX2", "FALIAS A \"" + std::string(30, 'a') + "\"\r\nMEMO M FROM WM , 1\r\n");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTableByFlags("W", a, otBase, nullptr), 0);
  const std::string old = "; the definition as it was\r\nMEMO M FROM WM , 1\r\n";
  for (int mode : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    const int points = vxkill::KillAtEachFileChange(
        [&] {
          Put("OUT.VX2", old);
          std::error_code ec;
          fs::remove(dir_ / "OUT.BAK", ec);
        },
        [&] {
          // _exit ends the process at once, without destructors or exit handlers, and code 3 marks
          // a write that failed by itself.
          if (WriteTableDefinition(a, Path("OUT"), nullptr, mode) != 0) _exit(3);
        },
        [&](int point) {
          SCOPED_TRACE(testing::Message() << "kill point " << point);
          const std::string now = Text("OUT.VX2");
          // The end marker is the last line written, so finding it means the new file is not cut
          // short.
          const bool isNew = now.find("; --- END OF STANDARD ---\r\n") != std::string::npos;
          EXPECT_TRUE(now == old || isNew) << now;
          // Point 0 is held to the finished result, including the .BAK of mode 2.
          if (point == 0) {
            EXPECT_TRUE(isNew);
            if (mode == 2) EXPECT_EQ(Text("OUT.BAK"), old);
          }
        });
    // Guards against a pass in which hardly any kill took place.
    EXPECT_GE(points, 3);
  }
}

}  // namespace

namespace {

TEST_F(DefinitionWriteSafetyTest, AliasesWithQuotesReadBack) {
  WriteBytes(dir_ / "Q.DBF", BuildDbf({{"A", 'C', 5, 0}}, {}));
  // Each alias holds one kind of quote mark at most, so the other kind can enclose it.
  Put("Q.VX2", "DBALIAS 'Length (\")','Breite \"x\"',\"it's\"\r\nFALIAS A 'Say \"hi\"',\"O'Brien\"\r\n");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTableByFlags("Q", a, otBase, nullptr), 0);
  ASSERT_EQ(a->tableAlias[0], "Length (\")");
  ASSERT_EQ(a->Field(1).alias[0], "Say \"hi\"");
  ASSERT_EQ(WriteTableDefinition(a, Path("Q2"), nullptr, 1), 0);
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  // The written file takes the place of the one read first, so opening Q again tests the writer's
  // quoting.
  fs::rename(dir_ / "Q2.VX2", dir_ / "Q.VX2");
  a = nullptr;
  ASSERT_EQ(OpenTableByFlags("Q", a, otBase, nullptr), 0) << Text("Q.VX2");
  EXPECT_EQ(a->tableAlias[0], "Length (\")");
  EXPECT_EQ(a->tableAlias[1], "Breite \"x\"");
  EXPECT_EQ(a->tableAlias[2], "it's");
  EXPECT_EQ(a->Field(1).alias[0], "Say \"hi\"");
  EXPECT_EQ(a->Field(1).alias[1], "O'Brien");
}

}  // namespace
