// COPY STRUCTURE TO, COPY TO, COMPRESS TO and PACK: output modes, field lists and
// conditions, memo files, backups, GDAL's view, and failures and kills half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "commands/hdapp4_testutil.h"
#include "engine/HDIbuild.h"
#include "engine/HDMemo.h"
#include "engine/NPScan.h"
#include "support/HSTxt4.h"
#include "tests/common/vx_kill.h"

using namespace bulktest;

namespace {

// A record is one mark byte plus 6 + 3 + 4 bytes of fields, 14 in all: " Anna   31Bonn" is a blank
// mark, "Anna  ", " 31" and "Bonn". Change a width here and the texts in kRecords must change with
// it.
const std::vector<RawField> kFields = {{"NAME", 'C', 6, 0}, {"AGE", 'N', 3, 0}, {"TOWN", 'C', 4, 0}};
// Bert and Dora carry the deletion mark '*', so a plain copy has five records and a pack leaves
// three: Anna, Cora and Emil. The expected texts and counts of many tests below rest on this.
const std::vector<std::string> kRecords = {
    " Anna   31Bonn", "*Bert   42Kiel", " Cora    7Ulm ", "*Dora   55Gera", " Emil   19Hof ",
};

class CopyTest : public BulkTest {
 protected:
  // Writes the file anew at each call, so a test that loops gets the five records back whatever
  // the round before did to them.
  WorkArea *People() { return Put("PEOPLE.DBF", kFields, kRecords); }
};

// Each mode meets a target that already exists. A refusal must leave it unchanged byte for byte;
// both modes that go ahead must keep it as .SIK and put an empty table with the source's fields in
// its place.
TEST_F(CopyTest, CopyStructureOutputModes) {
  WorkArea *a = People();
  std::vector<uint8_t> older = BuildDbf({{"OLD", 'C', 2, 0}}, {" xy"});
  struct Case {
    int mode;
    int32_t id;
    bool sik;  // the older file kept as .SIK
  } cases[] = {
      {omRefuse, 26050401, false},
      {omRefuseQuiet, 26050609, false},
      {omAsk, 26050705, false},  // the headless question answers Cancel
      {omOverwrite, 0, true},
      {omBackup, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    // A backup left by the case before would otherwise satisfy the .SIK check of this one.
    fs::remove(dir_ / "EMPTY.SIK");
    WriteBytes(dir_ / "EMPTY.DBF", older);
    ClearErrorStack();
    EXPECT_EQ(CopyStructure(a, "EMPTY", c.mode, nullptr), c.id);
    TableBytes b = ReadTable(dir_ / "EMPTY.DBF");
    if (c.id != 0) {
      EXPECT_EQ(ReadBytes(dir_ / "EMPTY.DBF"), older);
      continue;
    }
    EXPECT_EQ(b.fields, (std::vector<std::string>{"NAME,C,6,0", "AGE,N,3,0", "TOWN,C,4,0"}));
    EXPECT_TRUE(b.records.empty());
    EXPECT_EQ(ReadBytes(dir_ / "EMPTY.SIK"), older);
  }
  // The question answered with "overwrite".
  AskFileHook_Set([](void *, const std::string &, const std::string *, int32_t, uint8_t &answer, int32_t,
                     int32_t *) { answer = kFileAnswerOverwrite; });
  // EMPTY.DBF is there from the last case of the loop, so the question does come up. The hook
  // answers through its reference parameter, and the copy then goes on as if overwriting had been
  // asked for.
  EXPECT_EQ(CopyStructure(a, "EMPTY", omAsk, nullptr), 0);
  // The hook is set outside the fixture and would go on answering in later tests.
  AskFileHook_Set(nullptr);
}

// The field list sets both the choice and the order of the target's columns, and "town" finds TOWN
// in spite of its case. AGE > 18 drops only Cora, who is 7; Bert and Dora pass although deleted
// and keep their marks.
TEST_F(CopyTest, CopyWithFieldListAndCondition) {
  WorkArea *a = People();
  NExType cond;
  // The condition is bound to this area and its record buffer, so it must be compiled after the
  // table is open and released only after the copy has used it.
  InitExpr(cond, a, a->buffer1.data(), 0, nullptr);
  ASSERT_EQ(CompileExpr(cond, "AGE > 18"), 0);
  ASSERT_EQ(CopyTable(a, "ADULTS", omOverwrite, nullptr, 0, &cond, {"town", "NAME"}, 2), 0);
  DoneExpr(cond);
  TableBytes b = ReadTable(dir_ / "ADULTS.DBF");
  EXPECT_EQ(b.fields, (std::vector<std::string>{"TOWN,C,4,0", "NAME,C,6,0"}));
  // Records shrink to 1 + 4 + 6 = 11 bytes, with TOWN ahead of NAME.
  EXPECT_EQ(b.records, (std::vector<std::string>{" BonnAnna  ", "*KielBert  ", "*GeraDora  ", " Hof Emil  "}));
  EXPECT_EQ(b.headerCount, 4u);
  EXPECT_EQ(GdalCount(dir_ / "ADULTS.DBF"), 4);
  // The source is open again, read-write, and the copy is closed.
  EXPECT_TRUE(a->HasTableFile());
  EXPECT_EQ(a->fileMode, 2);
  // Zero means that no work area holds a table of that name.
  EXPECT_EQ(WorkAreaOfTableName("ADULTS"), 0);
}

// Without a condition or a field list the records come over unchanged, deleted ones included, and
// GDAL's count of 5 includes those too.
TEST_F(CopyTest, CopyWholeTable) {
  WorkArea *a = People();
  ASSERT_EQ(CopyTable(a, "ALL", omOverwrite, nullptr, 0, nullptr, {}, 0), 0);
  EXPECT_EQ(ReadTable(dir_ / "ALL.DBF").records, kRecords);
  EXPECT_EQ(GdalCount(dir_ / "ALL.DBF"), 5);
}

// NAME is a known field and WEIGHT is not. The whole list has to be checked before the target is
// made, or a table with half the fields would stay behind.
TEST_F(CopyTest, UnknownFieldWritesNoTarget) {
  WorkArea *a = People();
  EXPECT_EQ(CopyTable(a, "PART", omOverwrite, nullptr, 0, nullptr, {"NAME", "WEIGHT"}, 2), 26060801);
  EXPECT_TRUE(OnStack(26060801));
  EXPECT_FALSE(fs::exists(dir_ / "PART.DBF"));
}

// Two refusals with their own ids: copying a table without records, and compressing a table on
// which no index has been opened.
TEST_F(CopyTest, CopyRefusals) {
  WorkArea *empty = Put("EMPTY.DBF", kFields, {});
  EXPECT_EQ(CopyTable(empty, "X", omOverwrite, nullptr, 0, nullptr, {}, 0), 26060201);
  WorkArea *a = People();
  EXPECT_EQ(CompressTable(a, "X", omOverwrite, nullptr, 0, nullptr, {}, 0), 26080301);
  EXPECT_FALSE(fs::exists(dir_ / "X.DBF"));
}

TEST_F(CopyTest, CopyTakesTheMemoFileAlong) {
  WriteBytes(dir_ / "NOTES.DBF", BuildDbf({{"ID", 'N', 2, 0}, {"TEXT", 'M', 10, 0}}, {"  1         1"}));
  std::vector<uint8_t> memo(1024, 0);
  memo[0] = 2;
  std::string body = "kept text\x1a\x1a";
  memo.insert(memo.end(), body.begin(), body.end());
  WriteBytes(dir_ / "NOTES.DBT", memo);
  std::vector<uint8_t> olderMemo = {1, 2, 3};
  // Only a memo file lies under the target's name, with no COPY.DBF beside it. It must be kept all
  // the same, under a name of its own.
  WriteBytes(dir_ / "COPY.DBT", olderMemo);
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("NOTES", a, false, true, nullptr, 0, 2), 0);
  ASSERT_EQ(CopyTable(a, "COPY", omOverwrite, nullptr, 0, nullptr, {}, 0), 0);
  EXPECT_EQ(ReadBytes(dir_ / "COPY.DBT"), memo);
  // An older memo file of the target's name is not overwritten.
  EXPECT_EQ(ReadBytes(dir_ / "COPY.~DBT1"), olderMemo);
}

// COPY TO with memos and COPY STRUCTURE TO, each file change failing in turn (EIO, ENOSPC): a
// job told done without a warning has its new files in place at once, where other programs and
// a backup look; one whose files wait in the hidden folder beside the target says so (a warning
// with the disk's answer), and the next open of the target puts them in place.
TEST_F(CopyTest, ACopyWhoseFilesCouldNotAllGoInSaysSo) {
  std::vector<uint8_t> memo(1024, 0);
  memo[0] = 2;
  const std::string body = "kept text\x1a\x1a";
  memo.insert(memo.end(), body.begin(), body.end());
  // Looks for a folder whose name begins with ".~" in the test directory, which is where files
  // wait that could not be put in place.
  const auto hiddenFolder = [&] {
    for (const auto &e : fs::directory_iterator(dir_))
      if (e.is_directory() && e.path().filename().string().rfind(".~", 0) == 0) return true;
    return false;
  };
  struct Job {
    const char *what;
    // The id each job leaves on the error stack when it returns 0 but some of its files are still
    // waiting.
    int32_t warning;
    std::function<int32_t(WorkArea *&)> run;
    std::function<void()> checkInPlace;  // the target's files as the job made them
  };
  const Job jobs[] = {
      {"COPY TO", 26062206, [](WorkArea *&a) { return CopyTable(a, "COPY", omOverwrite, nullptr, 0, nullptr, {}, 0); },
       [&] {
         EXPECT_EQ(ReadBytes(dir_ / "COPY.DBT"), memo);
         EXPECT_EQ(ReadTable(dir_ / "COPY.DBF").records.size(), 1u);
       }},
      {"COPY STRUCTURE TO", 26051206, [](WorkArea *&a) { return CopyStructure(a, "COPY", omOverwrite, nullptr); },
       [&] {
         EXPECT_TRUE(fs::exists(dir_ / "COPY.DBT"));
         EXPECT_TRUE(ReadTable(dir_ / "COPY.DBF").records.empty());
       }},
  };
  for (const Job &job : jobs) {
    for (const int err : {EIO, ENOSPC}) {
      SCOPED_TRACE(std::string(job.what) + " " + std::to_string(err));
      WorkArea *a = nullptr;
      // Count how the successful runs ended. Both must be above zero at the end, or the walk has
      // not met one of the two outcomes and proves nothing about it.
      int warned = 0, atOnce = 0;
      const int points = vxkill::FailAtEachFileChange(
          [&] {
            // The pointer is left from the pass before and its area may be closed by now, hence
            // the question. The area has to be closed before its files are deleted below.
            if (a && IsOpenWorkArea(a)) CloseWorkArea(a, true);
            a = nullptr;
            // Uses remove_all because a hidden folder with files in it may be left from the pass
            // before, which a plain remove would refuse.
            for (const auto &e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
            WriteBytes(dir_ / "NOTES.DBF", BuildDbf({{"ID", 'N', 2, 0}, {"TEXT", 'M', 10, 0}}, {"  1         1"}));
            WriteBytes(dir_ / "NOTES.DBT", memo);
            ASSERT_EQ(OpenTable("NOTES", a, false, true, nullptr, 0, 2), 0);
            // Whatever stands on the stack afterwards then comes from the job itself.
            ClearErrorStack();
          },
          [&] { return job.run(a); },
          [&](int point, int32_t result) {
            SCOPED_TRACE(point);
            if (result != 0) {
              ClearErrorStack();
              return;  // told failed: the kill and failure walks look at those
            }
            // Other warnings may come with it (the source not opened again).
            int slot = 0;
            // The whole stack is searched, since the job's warning need not be in the first slot
            // when others were raised with it.
            for (int i = 1; i <= kErrorStackSlots; ++i)
              if (ErrorSlot(i).id == job.warning) slot = i;
            if (slot != 0) {
              ++warned;
              EXPECT_NE(ErrorSlot(slot).ioResult, 0);
              EXPECT_NE(ErrorSlot(slot).extra.find("COPY"), std::string::npos) << ErrorSlot(slot).extra;
              // Must be looked at before COPY is opened, since that open moves the waiting files
              // in and would hide what the warning was about.
              EXPECT_TRUE(hiddenFolder());
              ClearErrorStack();
              WorkArea *copy = nullptr;
              ASSERT_EQ(OpenTable("COPY", copy, false, true, nullptr, 0, 2), 0);
              CloseWorkArea(copy, true);
            } else {
              ++atOnce;
              // The reverse of the check above: without a warning nothing may be waiting, since
              // the caller has not been told to open the target again.
              EXPECT_FALSE(hiddenFolder()) << "told done, but files wait in the hidden folder";
            }
            // Reached on both ways, at once or after the open has finished the work, so the target
            // must come out the same in either case.
            job.checkInPlace();
            ClearErrorStack();
          },
          err);
      if (a && IsOpenWorkArea(a)) CloseWorkArea(a, true);
      // Guards against a walk that finds hardly any file changes and so passes without testing
      // anything.
      EXPECT_GT(points, 5);
      EXPECT_GT(atOnce, 0);
      EXPECT_GT(warned, 0) << "no change kept a file back";
    }
  }
}

// A copy over an older table and memo file of the target's name: cut at any file change, the
// target is the older table with its older memo file, or the copy with its own; never the one
// with the other's memo file.
TEST_F(CopyTest, CopyOverATableWithMemosIsOldOrNewAfterAKillAnywhere) {
  const std::vector<RawField> fields = {{"ID", 'N', 2, 0}, {"TEXT", 'M', 10, 0}};
  // Builds a memo file of two 512-byte blocks. The text starts at offset 512, which is block 1,
  // the number held in the TEXT field of the first record of both tables, and two 0x1A bytes end
  // it.
  auto memoFile = [](const std::string &text) {
    std::vector<uint8_t> memo(512, 0);
    memo[0] = 2;
    memo.resize(512 + 512, 0);
    std::copy(text.begin(), text.end(), memo.begin() + 512);
    memo[512 + text.size()] = 0x1A;
    memo[512 + text.size() + 1] = 0x1A;
    return memo;
  };
  const std::vector<uint8_t> newTable = BuildDbf(fields, {"  1         1"}, 0x83), newMemo = memoFile("new text");
  // Both first records point to block 1, so a table paired with the wrong memo file would still
  // read a text without an error. Only the differing texts and tables give such a mixture away.
  const std::vector<uint8_t> oldTable = BuildDbf(fields, {"  7         1", "  8          "}, 0x83),
                             oldMemo = memoFile("old text");
  auto reset = [&] {
    for (const auto &e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    WriteBytes(dir_ / "NOTES.DBF", newTable);
    WriteBytes(dir_ / "NOTES.DBT", newMemo);
    WriteBytes(dir_ / "COPY.DBF", oldTable);
    WriteBytes(dir_ / "COPY.DBT", oldMemo);
  };
  // Sums up the target as the memo text of record 1, a slash, and 1 if COPY.DBF is the old table
  // or 0 if not. "old text/1" and "new text/0" are matching pairs; "old text/0" or "new text/1"
  // would be a table with the other's memo file.
  auto memoOf = [&](const char *table) {
    WorkArea *a = nullptr;
    EXPECT_EQ(OpenTable(table, a, false, true, nullptr, 0, 0), 0);
    // The lambda returns a string, so a fatal assertion cannot be used in it. This text matches
    // neither allowed result and makes the caller's check fail instead.
    if (!a) return std::string("<no table>");
    std::vector<uint8_t> rec(static_cast<size_t>(a->recordLength));
    std::vector<uint8_t> text(100);
    // Goes in as the room in the buffer and comes back as the length of the text, which the string
    // below is cut to.
    int32_t length = 100;
    EXPECT_EQ(ReadRecord(a, 1, rec.data()), 0);
    EXPECT_EQ(ReadMemo(a, rec.data(), 2, text.data(), length), 0);
    const std::string out(text.begin(), text.begin() + length);
    CloseWorkArea(a, false);
    // The table is compared only after it has been opened and closed, because opening may first
    // put waiting files in place.
    return out + "/" + std::to_string(ReadBytes(dir_ / "COPY.DBF") == oldTable);
  };
  const int points = vxkill::KillAtEachFileChange(
      reset,
      [] {
        WorkArea *a = nullptr;
        if (OpenTable("NOTES", a, false, true, nullptr, 0, 2) == 0)
          CopyTable(a, "COPY", omOverwrite, nullptr, 0, nullptr, {}, 0);
      },
      [&](int point) {
        const std::string now = memoOf("COPY");
        // Point 0 must show the finished copy. At the other points either pair will do, but no
        // mixture.
        if (point == 0) EXPECT_EQ(now, "new text/0");
        else EXPECT_TRUE(now == "old text/1" || now == "new text/0") << point << ": " << now;
        ClearErrorStack();
      });
  EXPECT_GT(points, 5);
}

// The keys in order are Bonn (Bert, Dora), Hof (Emil) and Kiel (Anna, Cora). The first record of
// each is kept, so Dora and Cora drop out and the target stands in town order, not file order.
TEST_F(CopyTest, CompressKeepsTheFirstRecordOfEachKeyInIndexOrder) {
  InitIndexBuilding();
  WorkArea *a = Put("VISITS.DBF", kFields,
                    {" Anna   31Kiel", " Bert   42Bonn", " Cora    7Kiel", " Dora   55Bonn", " Emil   19Hof "});
  // Building writes the index file, and the separate open after it makes it the area's active
  // index; the compression needs both, in this order.
  ASSERT_EQ(BuildIndex(a, a->masterIndex, a->masterKey, nullptr, 2, false, false, 0, Path("VT.NDX"), "TOWN", false),
            0);
  ASSERT_EQ(OpenAreaIndex(a, a->masterIndex, a->masterKey, false, false, Path("VT.NDX"), false, false), 0);
  ASSERT_EQ(CompressTable(a, "TOWNS", omOverwrite, nullptr, 0, nullptr, {"TOWN", "NAME"}, 2), 0);
  EXPECT_EQ(ReadTable(dir_ / "TOWNS.DBF").records,
            (std::vector<std::string>{" BonnBert  ", " Hof Emil  ", " KielAnna  "}));
  EXPECT_EQ(GdalCount(dir_ / "TOWNS.DBF"), 3);
}

// COPY through an active index over tables smaller and larger than the record window, records
// of odd and even length, keys in file order, in reverse file order and scattered with ties,
// deleted records shown or hidden, with and without a condition: the copy holds every record
// that passes, in key order, as another reader of tables sees it.
TEST_F(CopyTest, ACopyThroughAnIndexHasEveryRecordInKeyOrder) {
  InitIndexBuilding();
  struct Order {
    const char *name;
    // Gives the key of record i in a table of n records. The same function fills the KEY field and
    // sorts the expected result.
    std::function<int(int32_t i, int32_t n)> key;
  };
  // The scattered keys take only the values 0 to 10, so ties are many: records 1 and 12 both get 4
  // (37 % 11 and 444 % 11).
  const Order orders[] = {
      {"file order", [](int32_t i, int32_t) { return i; }},
      {"reverse file order", [](int32_t i, int32_t n) { return n - i; }},
      {"scattered with ties", [](int32_t i, int32_t) { return static_cast<int>(i * 37 % 11); }},
  };
  // With the mark, KEY and NUM the records are 16 and 17 bytes long, one even and one odd length.
  for (const int nameLength : {6, 7}) {
    const std::vector<RawField> fields = {{"NAME", 'C', static_cast<uint8_t>(nameLength), 0}, {"KEY", 'C', 5, 0},
                                          {"NUM", 'N', 4, 0}};
    for (const int32_t records : {40, 1500}) {  // the window holds 64
      for (const Order &o : orders) {
        for (const bool showDeleted : {true, false}) {
          for (const bool condition : {false, true}) {
            SCOPED_TRACE(testing::Message() << o.name << ", " << records << " records of " << nameLength + 10
                                            << " bytes, deleted " << (showDeleted ? "shown" : "hidden")
                                            << (condition ? ", FOR NUM > 250" : ""));
            std::vector<std::string> recs;
            for (int32_t i = 1; i <= records; ++i) {
              char key[8], num[8];
              // Zero-padded to the width of KEY, so that the order of the texts is the order of
              // the numbers: "00009" comes before "00010".
              snprintf(key, sizeof key, "%05d", o.key(i, records));
              // NUM starts over at 1000, so record 1100 holds 100 and fails NUM > 250, although
              // its number is larger.
              snprintf(num, sizeof num, "%4d", i % 1000);
              std::string name = "n" + std::to_string(i);
              name.resize(static_cast<size_t>(nameLength), ' ');
              recs.push_back(std::string(1, i % 5 == 0 ? '*' : ' ') + name + key + num);
            }
            WorkArea *a = Put("KEYED.DBF", fields, recs);
            ASSERT_NE(a, nullptr);
            ASSERT_EQ(BuildIndex(a, a->masterIndex, a->masterKey, nullptr, 2, false, false, 0, Path("KEYED.NDX"), "KEY",
                                 false),
                      0);
            // The window is set to 64 records before the index is opened. A table of 40 then lies
            // wholly inside it, while one of 1500 has to be read through it in parts.
            ASSERT_EQ(DropRecordCache(a), 0);
            ASSERT_EQ(SetupRecordCache(a, 64, 0, 3), 0);
            ASSERT_EQ(OpenAreaIndex(a, a->masterIndex, a->masterKey, false, false, Path("KEYED.NDX"), false, false), 0);
            ASSERT_EQ(a->cacheSize, std::min(records, 64)) << "the window stays as it was";
            ShowDel = showDeleted ? 1 : 0;
            NExType cond;
            if (condition) {
              InitExpr(cond, a, a->buffer1.data(), 0, nullptr);
              ASSERT_EQ(CompileExpr(cond, "NUM > 250"), 0);
            }
            ClearErrorStack();
            ASSERT_EQ(CopyTable(a, "OUT", omOverwrite, nullptr, 0, condition ? &cond : nullptr, {}, 0), 0);
            if (condition) DoneExpr(cond);
            // ShowDel is shared state; it is set back at once so that the next round and later
            // tests do not hide deleted records.
            ShowDel = 1;
            std::vector<int32_t> order(static_cast<size_t>(records));
            for (int32_t i = 0; i < records; ++i) order[static_cast<size_t>(i)] = i + 1;
            // The sort must be stable: records with equal keys are expected in the order of their
            // numbers, so 1 comes before 12 in the scattered case.
            std::stable_sort(order.begin(), order.end(),
                             [&](int32_t x, int32_t y) { return o.key(x, records) < o.key(y, records); });
            std::vector<std::string> want;
            std::string shown, deleted;
            for (int32_t i : order) {
              const std::string &r = recs[static_cast<size_t>(i - 1)];
              // Repeats the copy's two filters on the record number. With 40 records no NUM
              // exceeds 250, so with the condition the copy must succeed and hold no records.
              if ((!showDeleted && r[0] == '*') || (condition && i % 1000 <= 250)) continue;
              want.push_back(r);
              std::string &to = r[0] == '*' ? deleted : shown;
              to += (to.empty() ? "" : " ") + std::to_string(i);
            }
            EXPECT_EQ(ReadTable(dir_ / "OUT.DBF").records, want);
            std::string out;
            // The other reader gives live and deleted records as two lists, so the order is
            // checked within each. When it cannot be run, this check is passed over and the
            // comparison of the raw records still stands.
            if (RunDbfread("t = dbfread.DBF(sys.argv[1])\n"
                           "print(' '.join(r['NAME'][1:] for r in t.records))\n"
                           "print(' '.join(r['NAME'][1:] for r in t.deleted))",
                           Path("OUT.DBF"), out))
              EXPECT_EQ(out, shown + "\n" + deleted + "\n");
            // The next round writes KEYED.DBF and its index again, so no area may still have them
            // open.
            WorkArea *none = nullptr;
            CloseAllWorkAreas(none);
            fs::remove(dir_ / "OUT.DBF");
          }
        }
      }
    }
  }
}

class PackTest : public CopyTest {};

// The records keep their file order, and the old table must survive byte for byte as PEOPLE.~1
// while the temporary $$$VX2.DBF is gone.
TEST_F(PackTest, KeepsUndeletedRecordsInOrderAndTheOldDataAsBackup) {
  WorkArea *a = People();
  std::vector<uint8_t> before = ReadBytes(dir_ / "PEOPLE.DBF");
  ASSERT_EQ(PackTable(a, 0, nullptr), 0);
  // PackTable sets the caller's pointer: after success it is the packed table's area, while a
  // refused pack can leave it null, so it must be checked before use.
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->recordCount, 3);
  TableBytes b = ReadTable(dir_ / "PEOPLE.DBF");
  EXPECT_EQ(b.records, (std::vector<std::string>{" Anna   31Bonn", " Cora    7Ulm ", " Emil   19Hof "}));
  EXPECT_EQ(b.headerCount, 3u);
  EXPECT_EQ(GdalCount(dir_ / "PEOPLE.DBF"), 3);
  EXPECT_EQ(ReadBytes(dir_ / "PEOPLE.~1"), before);
  EXPECT_FALSE(fs::exists(dir_ / "$$$VX2.DBF"));
  // A second pack keeps the first backup and takes the next name.
  ASSERT_EQ(PackTable(a, 0, nullptr), 0);
  EXPECT_EQ(ReadBytes(dir_ / "PEOPLE.~1"), before);
  // The second pack has no deleted record to drop, yet it still rewrites the table and makes a
  // backup.
  EXPECT_TRUE(fs::exists(dir_ / "PEOPLE.~2"));
}

TEST_F(PackTest, RefusalsLeaveTheTableWhole) {
  WorkArea *none = nullptr;
  EXPECT_EQ(PackTable(none, 0, nullptr), 26070101);

  WorkArea *a = People();
  std::vector<uint8_t> before = ReadBytes(dir_ / "PEOPLE.DBF");
  // Takes up the backup names ~1 to ~99, so the pack finds none free. It must give up rather than
  // write over one, which the one-byte sizes show further down.
  for (int n = 1; n <= 99; ++n) WriteBytes(dir_ / ("PEOPLE.~" + std::to_string(n)), {'x'});
  EXPECT_EQ(PackTable(a, 0, nullptr), 26070500);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(ReadBytes(dir_ / "PEOPLE.DBF"), before);
  for (int n = 1; n <= 99; ++n) EXPECT_EQ(ReadBytes(dir_ / ("PEOPLE.~" + std::to_string(n))).size(), 1u);

  WorkArea *e = Put("EMPTY.DBF", kFields, {});
  std::vector<uint8_t> empty = ReadBytes(dir_ / "EMPTY.DBF");
  EXPECT_EQ(PackTable(e, 0, nullptr), 26071000);
  EXPECT_EQ(ReadBytes(dir_ / "EMPTY.DBF"), empty);
  EXPECT_FALSE(fs::exists(dir_ / "$$$VX2.DBF"));

  WorkArea *base = Put("BASE.DBF", kFields, kRecords);
  // Marks the area as based on another only for this call; the value is put back so that the
  // teardown closes an ordinary area.
  base->baseArea = 1;
  EXPECT_EQ(PackTable(base, 0, nullptr), 26070300);
  base->baseArea = 0;
}

// A temporary file from an earlier run may hold the only copy of someone's records, so the pack
// moves it to a backup name instead of writing over it.
TEST_F(PackTest, LeftoverTemporaryFileIsKept) {
  std::vector<uint8_t> leftover = BuildDbf(kFields, {" Zoe    99Rom "});
  WriteBytes(dir_ / "$$$VX2.DBF", leftover);
  WorkArea *a = People();
  ASSERT_EQ(PackTable(a, 0, nullptr), 0);
  EXPECT_EQ(ReadBytes(dir_ / "$$$VX2.~1"), leftover);
}

TEST_F(PackTest, InjectedFailureAtEachStepLosesNothing) {
  for (int point : {rpAppendWrite, rpRecordsCopied, rpBackupMade}) {
    SCOPED_TRACE(point);
    WorkArea *a = People();
    std::vector<uint8_t> before = ReadBytes(dir_ / "PEOPLE.DBF");
    // Static, so that the lambda can read it without capturing anything.
    static int s_point = 0;
    s_point = point;
    RewriteFaultHook = [](int p) { return p == s_point; };
    ClearErrorStack();
    EXPECT_NE(PackTable(a, 0, nullptr), 0);
    // Reset before the checks, so that no later rewrite fails by it.
    RewriteFaultHook = [](int) { return false; };
    EXPECT_EQ(ReadBytes(dir_ / "PEOPLE.DBF"), before);
    EXPECT_FALSE(fs::exists(dir_ / "$$$VX2.DBF"));
    // After a failure at rpBackupMade too the backup name must be free again, with the old data
    // back under the table's own name.
    EXPECT_FALSE(fs::exists(dir_ / "PEOPLE.~1"));
    WorkArea *none = nullptr;
    // A failed pack may have set the pointer to null, so everything is closed without it before
    // the next round writes PEOPLE.DBF again.
    CloseAllWorkAreas(none);
  }
}

TEST_F(PackTest, KilledAtEachStepLeavesAWholeTable) {
  const std::vector<std::string> packed = {" Anna   31Bonn", " Cora    7Ulm ", " Emil   19Hof "};
  for (int point : {rpAppendWrite, rpRecordsCopied, rpBackupMade, rpReplaced}) {
    SCOPED_TRACE(point);
    // A backup from the round before would take the name PEOPLE.~1 and push this round's backup to
    // ~2.
    for (const auto &e : fs::directory_iterator(dir_)) fs::remove(e.path());
    WriteBytes(dir_ / "PEOPLE.DBF", BuildDbf(kFields, kRecords));
    std::vector<uint8_t> before = ReadBytes(dir_ / "PEOPLE.DBF");
    bool killed = RunUntilKilledAt(point, [] {
      WorkArea *a = nullptr;
      if (OpenTable("PEOPLE", a, false, true, nullptr, 0, 2) == 0) PackTable(a, 0, nullptr);
    });
    // Shows that the pack did reach the point; otherwise the checks below would look at a pack
    // that had simply finished or failed.
    ASSERT_TRUE(killed);
    // The table's name holds either the old table or the packed one; never less.
    TableBytes now = ReadTable(dir_ / "PEOPLE.DBF");
    // From rpReplaced on the packed table stands under the name and the old one is its backup. At
    // the earlier points, even once the backup is made, the name must still hold the old bytes.
    if (point == rpReplaced) {
      EXPECT_EQ(now.records, packed);
      EXPECT_EQ(ReadBytes(dir_ / "PEOPLE.~1"), before);
    } else {
      EXPECT_EQ(ReadBytes(dir_ / "PEOPLE.DBF"), before);
    }
    EXPECT_EQ(now.headerCount, now.records.size());
    EXPECT_GT(GdalCount(dir_ / "PEOPLE.DBF"), 0);
  }
}

// Packing moves Cora from record 3 to 2 and Emil from 5 to 3, so index entries from before would
// point to wrong or absent records.
TEST_F(PackTest, OpenIndexFilesAreBuiltAgainForTheNewRecordNumbers) {
  InitIndexBuilding();
  WorkArea *a = People();
  ASSERT_EQ(BuildIndex(a, a->masterIndex, a->masterKey, nullptr, 2, false, false, 0, Path("BYTOWN.NDX"), "TOWN",
                       false),
            0);
  ASSERT_EQ(OpenAreaIndex(a, a->masterIndex, a->masterKey, false, false, Path("BYTOWN.NDX"), false, false), 0);
  ASSERT_EQ(PackTable(a, 0, nullptr), 0);
  ASSERT_NE(a->masterIndex, nullptr);
  // In key order: Bonn (Anna), Hof (Emil), Ulm (Cora), each under its new number.
  std::vector<std::string> names;
  std::vector<uint8_t> rec(static_cast<size_t>(a->recordLength));
  int32_t r = 0;
  ASSERT_EQ(FirstRecNo(a, a->masterIndex, r), 0);
  // Zero ends the walk; the limit of 10 stops it should the index lead round in a circle.
  while (r != 0 && names.size() < 10) {
    // An entry that still had Emil's old number 5 would fail here, before a record past the end is
    // read.
    ASSERT_LE(r, 3);
    ASSERT_EQ(ReadRecord(a, r, rec.data()), 0);
    names.emplace_back(reinterpret_cast<const char *>(rec.data()) + 1, 4);
    ASSERT_EQ(NextRecNo(a, a->masterIndex, r), 0);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Anna", "Emil", "Cora"}));
}

// A copy stopped at its counter (Esc or Cancel) writes no target and leaves nothing open:
// the next copies, to another name or the same, are whole.
struct CancellingCount : CountWindowLink {
  // Static because the copy makes the object through the hook and the test has no hold on it. A
  // cancelAt of 0 cancels nothing, since steps is at least 1 when the two are compared.
  static inline int steps = 0, cancelAt = 0;
  bool StepCount(int32_t &, int32_t) override { return ++steps != cancelAt; }
  void EndCount(int32_t, int32_t, int32_t, const std::string &) override {}
};

TEST_F(CopyTest, ACopyCancelledAtItsCounterLeavesTheNextCopiesWhole) {
  StartCountHook_Set([](WindowHandle, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool,
                        const std::string &) -> std::unique_ptr<CountWindowLink> {
    return std::make_unique<CancellingCount>();
  });
  std::vector<std::string> many;
  // i % 90 + 10 stays between 10 and 99, so AGE has two digits throughout and the records keep
  // their 14 bytes.
  for (int i = 0; i < 3000; ++i) many.push_back(" n" + std::to_string(1000 + i) + "  " + std::to_string(i % 90 + 10) + "Hof ");
  WorkArea *a = Put("MANY.DBF", kFields, many);
  for (int cancelAt : {1, 3, 5}) {
    SCOPED_TRACE(cancelAt);
    CancellingCount::steps = 0;
    CancellingCount::cancelAt = cancelAt;
    ClearErrorStack();
    EXPECT_NE(CopyTable(a, "CUT", omOverwrite, nullptr, 2, nullptr, {}, 0), 0);
    EXPECT_FALSE(fs::exists(dir_ / "CUT.DBF"));
    // The copy works in an area named $$$CPY; one left open after the cancel would stand in the
    // way of the next copy.
    EXPECT_EQ(WorkAreaOfTableName("$$$CPY"), 0);
    ASSERT_TRUE(a->HasTableFile());
    CancellingCount::cancelAt = 0;
    // CUT is the name the cancelled copy was to have, OTHER a fresh one; both must get all 3000
    // records.
    for (const char *again : {"CUT", "OTHER"}) {
      SCOPED_TRACE(again);
      ClearErrorStack();
      EXPECT_EQ(CopyTable(a, again, omOverwrite, nullptr, 2, nullptr, {}, 0), 0);
      EXPECT_EQ(ReadTable(dir_ / (std::string(again) + ".DBF")).records, many);
      EXPECT_EQ(WorkAreaOfTableName("$$$CPY"), 0);
    }
    // The next round expects no CUT.DBF after its cancel, so this round's must go.
    fs::remove(dir_ / "CUT.DBF");
    fs::remove(dir_ / "OTHER.DBF");
  }
  StartCountHook_Set(nullptr);
}

}  // namespace
