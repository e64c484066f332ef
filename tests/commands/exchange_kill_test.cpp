// COPY, PACK with an open index and a structure change killed at random moments in a child
// process: afterwards the table (or its backup) is whole, every record and memo reads, and
// a killed PACK is followed by a working INDEX ON.
#include "engine/HDIbuild.h"
#include "engine/HDMemo.h"
#include "tests/commands/exchange_testutil.h"
#include "tests/commands/hdapp4_testutil.h"
#include "tests/common/vx_kill.h"

namespace comtest {
namespace {

using tabletest::ReadBytes;
using tabletest::WriteBytes;

// A fixture builds one table with memos, and keeps both its file bytes and its rows as read
// through the engine. Each test hands KillAtRandom a job of typed commands and a check. The folder
// is put back from the saved bytes, the job runs and may be cut short, then the check compares
// what is left with the saved state. A check accepts the state before the command or the state
// after it, since the kill can fall on either side, and fails on a mixture.
constexpr int32_t kRecords = 1500;

// One record as the engine reads it. Comparing text instead of raw bytes lets a copied, packed or
// restructured table be matched although its memos may sit elsewhere in the memo file.
struct Row {
  std::string name;
  std::string memo;
  bool deleted = false;
  bool operator==(const Row &o) const { return name == o.name && memo == o.memo && deleted == o.deleted; }
};

class KillTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    MakeBig();
  }
  void TearDown() override {
    // Puts back an editor that changes nothing, so the field list set by the structure test cannot
    // reach a later test.
    FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &, bool &) { return false; };
    ExchangeFixture::TearDown();
  }

  // BIG.DBF: NAME C 10, N N 8, NOTE M 10; every third record deleted, every record with a memo.
  void MakeBig() {
    std::vector<RawField> f = {{"NAME", 'C', 10, 0}, {"N", 'N', 8, 0}, {"NOTE", 'M', 10, 0}};
    std::vector<std::string> recs;
    // 7919 and 1500 share no factor, so the names are R0 to R1499 in scrambled order without
    // duplicates: record 1 is R419, record 1500 is R0. Records 3, 6, 9 and so on are marked
    // deleted, which leaves 1000 live.
    for (int32_t i = 1; i <= kRecords; ++i)
      recs.push_back(Rec(f, {"R" + std::to_string((i * 7919) % kRecords), std::to_string(i), ""}, i % 3 == 0));
    WriteBytes(dir_ / "BIG.DBF", tabletest::BuildDbf(f, recs));
    WriteBytes(dir_ / "BIG.DBT", std::vector<uint8_t>(512, 0));
    WorkArea *a = nullptr;
    ASSERT_EQ(OpenTable("BIG", a, false, true, nullptr, 0, 2), 0);
    std::vector<uint8_t> buf(static_cast<size_t>(a->recordLength));
    for (int32_t i = 1; i <= kRecords; ++i) {
      ASSERT_EQ(ReadRecord(a, i, buf.data()), 0);
      // Text lengths run from 7 bytes (record 1) to 708 (record 1399), so some memos are longer
      // than 512 bytes.
      const std::string text = "memo " + std::to_string(i) + std::string(static_cast<size_t>(i % 700), 'm');
      ASSERT_EQ(BufferToMemo(a, buf.data(), 3, reinterpret_cast<const uint8_t *>(text.data()),
                             static_cast<int32_t>(text.size())),
                0);
      // Written after the memo call, so that the record on disk carries the memo field as that
      // call left it in the buffer.
      ASSERT_EQ(WriteRecord(a, i, buf.data()), 0);
    }
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    // The bytes are taken only after the close, when the engine no longer holds the files.
    dbf_ = ReadBytes(dir_ / "BIG.DBF");
    dbt_ = ReadBytes(dir_ / "BIG.DBT");
    rows_ = Rows("BIG");
    ASSERT_EQ(rows_.size(), static_cast<size_t>(kRecords));
  }
  // Back to the table as made, nothing else in the folder.
  void Reset() {
    for (const auto &e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    WriteBytes(dir_ / "BIG.DBF", dbf_);
    WriteBytes(dir_ / "BIG.DBT", dbt_);
  }
  // Every record of a table with its memo, read through the engine.
  std::vector<Row> Rows(const std::string &table) {
    std::vector<Row> out;
    WorkArea *a = nullptr;
    EXPECT_EQ(OpenTable(table, a, false, true, nullptr, 0, 0), 0) << table;
    // A failed open is recorded above and gives an empty list, which then differs from the
    // expected rows.
    if (!a) return out;
    std::vector<uint8_t> buf(static_cast<size_t>(a->recordLength));
    std::vector<uint8_t> text(kMemoBufferSize);
    for (int32_t i = 1; i <= a->recordCount; ++i) {
      EXPECT_EQ(ReadRecord(a, i, buf.data()), 0) << i;
      Row r;
      EXPECT_EQ(GetFieldText(a, buf.data(), 1, r.name, 255), 0);
      // Goes in as the room in the buffer and comes back as the memo's length, so it must be set
      // again for each record.
      int32_t length = kMemoBufferSize;
      // The memo is taken from the last field, so a table passed to Rows must end with its memo
      // field.
      EXPECT_EQ(ReadMemo(a, buf.data(), a->fieldCount, text.data(), length), 0) << table << " " << i;
      r.memo.assign(text.begin(), text.begin() + length);
      r.deleted = buf[0] == '*';
      out.push_back(r);
    }
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    // The close was given a local pointer, so the global one is cleared here to keep it from
    // naming a closed work area.
    area = nullptr;
    return out;
  }
  // The rows a pack should leave: those without a deletion mark, in their old order.
  std::vector<Row> Live() const {
    std::vector<Row> live;
    for (const Row &r : rows_)
      if (!r.deleted) live.push_back(r);
    return live;
  }
  // Kills job at random moments over its run; check looks at the folder after each.
  void KillAtRandom(const std::function<void()> &job, const std::function<void()> &check) {
    int round = 0;
    const int killed = vxkill::KillAtRandom([this] { Reset(); }, job,
                                            [&] {
                                              SCOPED_TRACE(round++);
                                              check();
                                              ClearErrorStack();
                                            },
                                            20);
    // Without this the test could pass on runs that all finished before the kill.
    EXPECT_GE(killed, 4) << "too few runs were cut short";
  }

  IndexExistsQuestionFn saved_ = IndexExistsQuestionHook;
  std::vector<uint8_t> dbf_, dbt_;
  std::vector<Row> rows_;
};

TEST_F(KillTest, CopyLeavesTheSourceWholeAndNoPartialTarget) {
  KillAtRandom(
      [this] {
        Run("USE BIG");
        Run("COPY TO DUP");
      },
      [this] {
        EXPECT_EQ(ReadBytes(dir_ / "BIG.DBF"), dbf_);
        EXPECT_EQ(ReadBytes(dir_ / "BIG.DBT"), dbt_);
        if (fs::exists(dir_ / "DUP.DBF")) {
          // The copy keeps the records (marks too) and their memos.
          EXPECT_EQ(Rows("DUP"), rows_);
        }
      });
}

TEST_F(KillTest, PackWithAnIndexLeavesAWholeTableAndIndexOnWorks) {
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("BIG", a, false, true, nullptr, 0, 2), 0);
  ASSERT_EQ(BuildIndex(a, a->masterIndex, a->masterKey, nullptr, 2, false, false, 0, Path("BYNAME.FIX"), "NAME",
                       false),
            0);
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  // Reset empties the folder, the index included, so the job writes these bytes back before it
  // opens the table.
  const std::vector<uint8_t> index = ReadBytes(dir_ / "BYNAME.FIX");
  KillAtRandom(
      [this, &index] {
        WriteBytes(dir_ / "BYNAME.FIX", index);
        Run("USE BIG");
        Run("SET INDEX TO BYNAME");
        Run("PACK");
      },
      [this] {
        // Rows opens the table first, so the byte comparison below sees the file as that open left
        // it.
        std::vector<Row> now = Rows("BIG");
        if (ReadBytes(dir_ / "BIG.DBF") != dbf_) {
          EXPECT_EQ(now, Live()) << "packed";
          EXPECT_EQ(ReadBytes(dir_ / "BIG.~1"), dbf_) << "the old table is kept";
        } else {
          EXPECT_EQ(now, rows_);
        }
        // A whole index is asked about (and replaced here); one the kill left unfinished is
        // built again without a question.
        std::vector<uint8_t> left = ReadBytes(dir_ / "BYNAME.FIX");
        // The mark is the first four bytes, read in little-endian order; the size test keeps a
        // shorter file from being read past its end.
        const bool unfinished = left.size() >= 4 && GetLE32(left.data()) == kIndexUnfinished;
        static bool s_asked = false;
        // The initialiser of a static runs once only, so the flag must be cleared for each round.
        s_asked = false;
        IndexExistsQuestionHook = [](const std::string &, const std::string &, bool, const std::string &, void *) {
          s_asked = true;
          return 2;
        };
        ASSERT_EQ(Run("USE BIG"), 0);
        EXPECT_EQ(Run("INDEX ON NAME TO BYNAME"), 0);
        IndexExistsQuestionHook = saved_;
        if (unfinished) EXPECT_FALSE(s_asked);
        // R1 is record 179 (179 * 7919 = 1417501, remainder 1). 179 is not a multiple of 3, so the
        // record is there whether or not the pack went through.
        EXPECT_EQ(Run("FIND R1"), 0);
        WorkArea *none = nullptr;
        CloseAllWorkAreas(none);
        area = nullptr;
      });
}

TEST_F(KillTest, StructureChangeLeavesAWholeTable) {
  KillAtRandom(
      [this] {
        // Stands in for the user's editing: NAME grows from 10 to 12 characters, the other two
        // fields stay as they are.
        FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
          text = "NAME,C,12\r\nN,N,8,0\r\nNOTE,M,10\r\n";
          changed = true;
          return true;
        };
        Run("USE BIG");
        Run("MODIFY STRUCTURE");
      },
      [this] {
        bulktest::TableBytes t = bulktest::ReadTable(dir_ / "BIG.DBF");
        if (t.fields.size() == 3 && t.fields[0] == "NAME,C,12,0") {
          EXPECT_TRUE(fs::exists(dir_ / "BIG.~DBF1")) << "the old table is kept";
        } else {
          EXPECT_EQ(ReadBytes(dir_ / "BIG.DBF"), dbf_);
        }
        std::vector<Row> now = Rows("BIG");
        std::vector<Row> want = rows_;
        // The count picks the expected rows: 1000 means the change went through, and any other
        // number is held against all 1500, so a partly filled table fails.
        if (now.size() == Live().size()) want = Live();  // the change drops deleted records
        EXPECT_EQ(now, want);
      });
}

}  // namespace
}  // namespace comtest
