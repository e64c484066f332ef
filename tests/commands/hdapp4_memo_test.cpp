// Memos of records appended from another table (APPEND FROM, ADD RECORDS): the text is
// stored anew in the target's memo file, the target's own memos stay as they were.
#include <gtest/gtest.h>

#include "commands/hdapp4_testutil.h"
#include "engine/HDMemo.h"
#include "support/HSbytes.h"

using namespace bulktest;

namespace {

constexpr int kNoteField = 2;
const std::vector<RawField> kFields = {{"NAME", 'C', 6, 0}, {"NOTE", 'M', 10, 0}};

// A memo file holding each text from block 1 on, each in whole blocks after its end mark.
std::vector<uint8_t> MemoFile(const std::vector<std::string> &texts) {
  std::vector<uint8_t> b(512, 0);
  for (const std::string &t : texts) {
    size_t at = b.size();
    b.insert(b.end(), t.begin(), t.end());
    b.push_back(0x1A);
    b.push_back(0x1A);
    b.resize(at + (t.size() + 2 + 511) / 512 * 512, 0);
  }
  uint32_t next = static_cast<uint32_t>(b.size() / 512);
  PutLE32(b.data(), next);
  return b;
}

std::string Rec(const std::string &name, const std::string &block) {
  return " " + name + std::string(6 - name.size(), ' ') + std::string(10 - block.size(), ' ') + block;
}

const std::string kLong = std::string(700, 'L') + "end";

class AppendMemoTest : public BulkTest {
 protected:
  // SRC: three records, the second without a memo; TGT: two records with memos of its own.
  WorkArea *Tables() {
    WriteBytes(dir_ / "SRC.DBT", MemoFile({"source one", kLong}));
    Put("SRC.DBF", kFields, {Rec("A", "1"), Rec("B", ""), Rec("C", "2")});
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    WriteBytes(dir_ / "TGT.DBT", MemoFile({"target one", "target two"}));
    return Put("TGT.DBF", kFields, {Rec("X", "1"), Rec("Y", "2")});
  }
  // The memo of the target's record n, or "<error id>".
  std::string Memo(WorkArea *t, int32_t n) {
    std::vector<uint8_t> rec(static_cast<size_t>(t->recordLength));
    if (int32_t r = ReadRecord(t, n, rec.data()); r != 0) return "<error " + std::to_string(r) + ">";
    std::vector<uint8_t> buf(kMemoBufferSize);
    int32_t length = kMemoBufferSize;
    if (int32_t r = ReadMemo(t, rec.data(), kNoteField, buf.data(), length); r != 0)
      return "<error " + std::to_string(r) + ">";
    return {buf.begin(), buf.begin() + length};
  }
  void ExpectCopied(WorkArea *t) {
    ASSERT_EQ(t->recordCount, 5);
    EXPECT_EQ(Memo(t, 1), "target one");
    EXPECT_EQ(Memo(t, 2), "target two");
    EXPECT_EQ(Memo(t, 3), "source one");
    EXPECT_EQ(Memo(t, 4), "");
    EXPECT_EQ(Memo(t, 5), kLong);
    TableBytes b = ReadTable(dir_ / "TGT.DBF");
    ASSERT_EQ(b.records.size(), 5u);
    EXPECT_EQ(b.records[3], Rec("B", "")) << "an empty memo stays empty";
    // The source's memos are unchanged.
    EXPECT_EQ(ReadBytes(dir_ / "SRC.DBT"), MemoFile({"source one", kLong}));
  }
};

TEST_F(AppendMemoTest, AppendFromStoresTheSourceMemosInTheTargetMemoFile) {
  for (int format : {afFields, afRecords}) {
    SCOPED_TRACE(format);
    WorkArea *t = Tables();
    ASSERT_EQ(AppendFromFile(t, "SRC", nullptr, nullptr, 0, format, true), 0);
    ExpectCopied(t);
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
  }
}

TEST_F(AppendMemoTest, AddRecordsStoresTheSourceMemosInTheTargetMemoFile) {
  Tables();
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  WorkArea *src = nullptr;
  ASSERT_EQ(OpenTable("SRC", src, false, true, nullptr, 0, 0), 0);
  ASSERT_EQ(CopyRecordsTo(src, "TGT", nullptr, nullptr, 0, afRecords, true), 0);
  WorkArea *t = nullptr;
  ASSERT_EQ(OpenTable("TGT", t, false, true, nullptr, 0, 2), 0);
  ExpectCopied(t);
}

// A source memo that cannot be read fails the append before any record points at it.
TEST_F(AppendMemoTest, UnreadableSourceMemoFailsTheAppend) {
  WorkArea *t = Tables();
  fs::remove(dir_ / "SRC.DBT");
  ClearErrorStack();
  EXPECT_NE(AppendFromFile(t, "SRC", nullptr, nullptr, 0, afFields, true), 0);
  EXPECT_TRUE(OnStack(26033900));
  EXPECT_EQ(ReadTable(dir_ / "TGT.DBF").records.size(), 2u);
  EXPECT_EQ(Memo(t, 1), "target one");
  EXPECT_EQ(Memo(t, 2), "target two");
}

// What an outside reader sees after the append.
TEST_F(AppendMemoTest, DbfreadReadsTheAppendedMemos) {
  std::string out;
  if (RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, out) != 0)
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  WriteBytes(dir_ / "SRC.DBT", MemoFile({"source one", kLong}));
  WriteBytes(dir_ / "SRC.DBF", BuildDbf(kFields, {Rec("A", "1"), Rec("B", ""), Rec("C", "2")}, 0x83));
  WriteBytes(dir_ / "TGT.DBT", MemoFile({"target one"}));
  WriteBytes(dir_ / "TGT.DBF", BuildDbf(kFields, {Rec("X", "1")}, 0x83));
  WorkArea *t = nullptr;
  ASSERT_EQ(OpenTable("TGT", t, false, true, nullptr, 0, 2), 0);
  ASSERT_EQ(AppendFromFile(t, "SRC", nullptr, nullptr, 0, afFields, true), 0);
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  const char *script =
      "import sys, dbfread\n"
      "for r in dbfread.DBF(sys.argv[1], encoding='cp437'):\n"
      "    m = r['NOTE'] or ''\n"
      "    print(r['NAME'], len(m), m[-10:])\n";
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script, Path("TGT.DBF")}, out), 0) << out;
  EXPECT_EQ(out,
            "X 10 target one\n"
            "A 10 source one\n"
            "B 0 \n"
            "C 703 LLLLLLLend\n");
}

// A structure change rebuilds the table block by block and keeps the memo file: every record,
// deleted ones too, still names its own memo, read back by dbfread.
TEST_F(AppendMemoTest, StructureChangeKeepsEveryRecordsMemo) {
  std::string out;
  if (RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, out) != 0)
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  WriteBytes(dir_ / "SRC.DBT", MemoFile({"source one", kLong}));
  WriteBytes(dir_ / "SRC.DBF",
             BuildDbf(kFields, {Rec("A", "1"), Rec("B", ""), "*" + Rec("C", "2").substr(1)}, 0x83));
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("SRC", a, false, true, nullptr, 0, 2), 0);
  const std::vector<FieldItem> items = {{"NOTE", ftMemo, 10, 0}, {"FAMILY", ftChar, 5, 0}, {"NAME", ftChar, 6, 0}};
  ASSERT_EQ(ModifyStructure(a, "", false, "", nullptr, 3, &items, true), 0);
  EXPECT_EQ(ReadTable(dir_ / "SRC.DBF").records,
            (std::vector<std::string>{"          1     A     ", "                B     ",
                                      "*         2     C     "}));
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  const char *script =
      "import sys, dbfread\n"
      "for r in dbfread.DBF(sys.argv[1], encoding='cp437', load=True, ignore_missing_memofile=False):\n"
      "    m = r['NOTE'] or ''\n"
      "    print(r['NAME'], repr(r['FAMILY']), len(m), m[-10:])\n"
      "for r in dbfread.DBF(sys.argv[1], encoding='cp437').deleted:\n"
      "    m = r['NOTE'] or ''\n"
      "    print('deleted', r['NAME'], len(m), m[-10:])\n";
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script, Path("SRC.DBF")}, out), 0) << out;
  EXPECT_EQ(out,
            "A '' 10 source one\n"
            "B '' 0 \n"
            "deleted C 703 LLLLLLLend\n");
}

}  // namespace
