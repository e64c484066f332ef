// APPEND FROM, COPY, COMPRESS, PACK, CREATE and MODIFY STRUCTURE as typed command lines.
#include "commands/hdapp4.h"
#include "engine/HDIbuild.h"
#include "engine/HDStruct.h"
#include "tests/commands/HDCom_testutil.h"
#include "tests/commands/hdapp4_testutil.h"
#include "platform/os/oschange.h"

#include <unistd.h>

namespace comtest {
namespace {

class BulkCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    InitIndexBuilding();
    InstallCommandHooks();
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

// The structure editors' captions name the table as it is spelled on disk, in a folder of
// mixed case opened by an upper-case name: MODIFY STRUCTURE the whole path, EDIT STRUCTURE
// the file name.
TEST_F(BulkCommandTest, StructureCaptionsNameTheTableAsOnDisk) {
  static std::vector<std::string> titles;
  titles.clear();
  const fs::path folder = dir_ / "Data Mixed" / "Pics";
  fs::create_directories(folder);
  MakePeople("Data Mixed/Pics/Find.Dbf");
  FieldListEditorHook = [](void *, const std::string &title, int32_t, std::string &, bool &) {
    titles.push_back(title);
    return false;  // left without a change
  };
  std::string typed = (folder / "FIND").string();
  for (char &ch : typed) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  ASSERT_EQ(OpenTable(typed, area, false, true, nullptr, 0, 2), 0);
  Run("MODIFY STRUCTURE");
  Run("EDIT STRUCTURE");
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], (folder / "Find.Dbf").string());
  EXPECT_TRUE(fs::exists(titles[0])) << titles[0];
  EXPECT_EQ(titles[1], "Find.Dbf");
  EXPECT_TRUE(fs::exists(folder / titles[1]));
}

// A file no change may reach: immutable for root (chattr +i stops even the writes of a
// descriptor opened before), undone when it goes.
struct Immutable {
  std::string path;
  bool on = false;
  explicit Immutable(std::string p) : path(std::move(p)) {
    std::string out;
    on = tabletest::RunProgram({"chattr", "+i", path}, out) == 0;
  }
  void Off() {
    std::string out;
    if (on) tabletest::RunProgram({"chattr", "-i", path}, out);
    on = false;
  }
  ~Immutable() { Off(); }
};

// Records deleted just now are marked in the table's cache only. A job that closes the table to
// work on its file (PACK, MODIFY STRUCTURE, another table opened in its area, APPEND) and cannot
// write them keeps them: the job fails with the table open, and a later CLOSE writes the marks, or
// tells that it could not. Never a DELETE undone without a word.
TEST_F(BulkCommandTest, AJobThatCannotWriteTheCachedMarksKeepsThem) {
  std::vector<RawField> f = {{"NAME", 'C', 8, 0}, {"AGE", 'N', 3, 0}};
  std::vector<std::string> recs;
  std::string marks;
  for (int i = 1; i <= 40; ++i) {
    recs.push_back(Rec(f, {"P" + std::to_string(i), std::to_string(i)}));
    marks += i > 30 ? '*' : ' ';
  }
  const std::vector<uint8_t> table = tabletest::BuildDbf(f, recs);
  const std::string file = (dir_ / "MANY.DBF").string();
  const auto marksOnDisk = [&] {
    std::string out;
    if (!tabletest::RunDbfread("t = dbfread.DBF(sys.argv[1])\n"
                               "print(''.join('*' if r in t.deleted else ' ' for r in "
                               "sorted(list(t.records) + list(t.deleted), key=lambda r: r['AGE'])))",
                               file, out))
      return std::string("no dbfread");
    return out.substr(0, out.find('\n'));
  };
  struct Case {
    const char *job;
    bool immutable;  // else the job's first file change fails with EIO
    bool lockedAtClose;
  };
  const Case cases[] = {
      {"PACK", false, false},  {"PACK", true, false},  {"PACK", true, true},
      {"MODIFY STRUCTURE", false, false}, {"MODIFY STRUCTURE", true, false},
      {"USE OTHER", false, false}, {"USE OTHER", true, true},
      {"APPEND RECORDS FROM OTHER", false, false}, {"APPEND RECORDS FROM OTHER", true, false},
      {"APPEND SDF FROM MORE.SDF", false, false}, {"APPEND SDF FROM MORE.SDF", true, true},
  };
  FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
    text = "NAME,C,10\r\nAGE,N,3,0\r\n";
    changed = true;
    return true;
  };
  const bool root = geteuid() == 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.job) + (c.immutable ? ", the table immutable" : ", EIO at the first change") +
                 (c.lockedAtClose ? ", still at CLOSE" : ""));
    if (c.immutable && !root) continue;
    for (const auto &e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    tabletest::WriteBytes(dir_ / "MANY.DBF", table);
    tabletest::WriteBytes(dir_ / "OTHER.DBF", table);
    std::ofstream(dir_ / "MORE.SDF", std::ios::binary) << "Q1       41\r\nQ2       42\r\n";
    ClearErrorStack();
    RunAll({"USE MANY", "DELETE FOR AGE > 30"});
    ASSERT_NE(area, nullptr);
    ASSERT_GT(area->cacheSize, 0);
    ASSERT_EQ(marksOnDisk(), std::string(40, ' ')) << "the marks are in the cache only";
    {
      Immutable lock(c.immutable ? file : std::string("/nonexistent"));
      if (c.immutable) ASSERT_TRUE(lock.on);
      else OsFailAtChange(1, EIO);
      EXPECT_NE(Run(c.job), 0);
      OsFailAtChange(0, 0);
      EXPECT_TRUE(ErrorPending());
      ClearErrorStack();
      ASSERT_NE(area, nullptr);
      EXPECT_TRUE(area->HasTableFile());
      if (!c.lockedAtClose) lock.Off();
      const int32_t closed = Run("CLOSE");
      if (c.lockedAtClose) {
        // Not written: the close says so.
        EXPECT_NE(closed, 0);
        EXPECT_EQ(marksOnDisk(), std::string(40, ' '));
        continue;
      }
      EXPECT_EQ(closed, 0);
    }
    EXPECT_EQ(marksOnDisk(), marks);
  }
}

TEST_F(BulkCommandTest, DemonstrationTablesThroughDeletePackCopyAndModify) {
  for (const char *f : {"SPECIES.DBF", "SPECIES.DBT", "SPECIES.FIX"})
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data/demo" / f, dir_ / f);
  RunAll({"USE SPECIES", "SET INDEX TO SPECIES", "DELETE FOR YEAR < 1900", "PACK"});
  ASSERT_NE(area, nullptr);
  int32_t kept = area->recordCount;
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 48);
  EXPECT_EQ(bulktest::GdalCount(dir_ / "SPECIES.DBF"), kept);
  ASSERT_NE(area->masterIndex, nullptr);
  int32_t r = 0, seen = 0;
  ASSERT_EQ(FirstRecNo(area, area->masterIndex, r), 0);
  while (r != 0 && seen <= kept) {
    ASSERT_LE(r, kept);
    ++seen;
    ASSERT_EQ(NextRecNo(area, area->masterIndex, r), 0);
  }
  EXPECT_EQ(seen, kept);

  RunAll({"COPY TO NOTES2"});
  EXPECT_EQ(tabletest::ReadBytes(dir_ / "NOTES2.DBT"), tabletest::ReadBytes(dir_ / "SPECIES.DBT"));
  EXPECT_EQ(bulktest::GdalCount(dir_ / "NOTES2.DBF"), kept);

  FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
    text.replace(text.find("GENUS,C,16"), 10, "GENUS,C,20");
    changed = true;
    return true;
  };
  RunAll({"MODIFY STRUCTURE"});
  EXPECT_EQ(area->recordCount, kept);
  EXPECT_EQ(bulktest::GdalCount(dir_ / "SPECIES.DBF"), kept);
  EXPECT_TRUE(fs::exists(dir_ / "SPECIES.~DBF1"));
  EXPECT_TRUE(fs::exists(dir_ / "SPECIES.~1"));
}

}  // namespace
}  // namespace comtest
