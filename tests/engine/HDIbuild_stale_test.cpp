// An index that missed records is never trusted: one made while its table was empty and
// records added without it, or one whose update failed in a record write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDIbuild_fixture.h"
#include "engine/HDUSE_testutil.h"
#include "support/hserr2.h"

namespace {

class StaleIndexTest : public indextest::IndexedTableTest {
 protected:
  static std::vector<uint8_t> Row(const std::string &name) {
    std::string t = " " + name + std::string(10 - name.size(), ' ');
    return {t.begin(), t.end()};
  }
  int32_t Open(const std::string &name) {
    return OpenAreaIndex(area_, area_->masterIndex, area_->masterKey, true, false, name, false, true);
  }
};

TEST_F(StaleIndexTest, IndexOfAnEmptyTableIsStaleOnceRecordsWereAddedWithoutIt) {
  area_ = MakeTable("T.DBF", {{"NAME", ftChar, 10, 0}});
  ASSERT_NE(area_, nullptr);
  ASSERT_EQ(BuildIndex(area_, area_->masterIndex, area_->masterKey, nullptr, 1, false, true, 0, "E.NDX", "NAME", true),
            0);
  ASSERT_EQ(CloseAreaIndex(area_, area_->masterIndex, area_->masterKey, true, true), 0);
  // Still empty: the index opens.
  ASSERT_EQ(Open("E.NDX"), 0);
  ASSERT_EQ(CloseAreaIndex(area_, area_->masterIndex, area_->masterKey, true, true), 0);
  // Records added while the index was not open.
  ASSERT_EQ(WriteRecord(area_, 1, Row("ZED").data()), 0);
  ASSERT_EQ(WriteRecord(area_, 2, Row("ABE").data()), 0);
  EXPECT_NE(Open("E.NDX"), 0) << "an index without the new records is not used";
  EXPECT_EQ(area_->masterIndex, nullptr);
  ClearErrorStack();
  // INDEX ON keeping an index with the same key rebuilds this one instead.
  ASSERT_EQ(BuildIndex(area_, area_->masterIndex, area_->masterKey, nullptr, 0, false, true, 0, "E.NDX", "NAME", true),
            0);
  ASSERT_NE(area_->masterIndex, nullptr);
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 1}));
  int32_t found = 0;
  ASSERT_EQ(SeekKey(area_, area_->masterIndex, "ABE", true), 0);
  found = area_->pendingFind;
  EXPECT_EQ(found, 2);
}

// A record write whose new key cannot be worked out must not leave the table silently
// without its key index: the index stays on disk marked unfinished and the key index is
// flagged for its rebuild, as after any other failed index update.
TEST_F(StaleIndexTest, UnworkableKeyKeepsTheKeyIndexAndFlagsItForRebuild) {
  area_ = MakeTable("T.DBF", {{"NAME", ftChar, 10, 0}});
  ASSERT_NE(area_, nullptr);
  ASSERT_EQ(WriteRecord(area_, 1, Row("12").data()), 0);
  ASSERT_EQ(WriteRecord(area_, 2, Row("7").data()), 0);
  // The table's key index, on a key that only numbers give.
  ASSERT_EQ(BuildIndex(area_, area_->masterIndex, area_->masterKey, nullptr, 1, false, true, 0, Path("T.SFX"),
                       "VAL(NAME)", true),
            0);
  ASSERT_NE(area_->masterIndex, nullptr);
  area_->keyIndexState = 1;
  ClearErrorStack();

  EXPECT_NE(WriteRecord(area_, 3, Row("abc").data()), 0) << "the key of this record cannot be worked out";
  EXPECT_EQ(area_->masterIndex, nullptr);
  EXPECT_TRUE(tabletest::fs::exists(dir_ / "T.SFX")) << "the key index is kept for its rebuild, not deleted";
  EXPECT_EQ(area_->keyIndexState, 255) << "the key index is flagged as missing";
  ClearErrorStack();
  // Nothing trusts the index any more.
  EXPECT_NE(OpenAreaIndex(area_, area_->masterIndex, area_->masterKey, true, false, Path("T.SFX"), false, true), 0);
  ClearErrorStack();
}

}  // namespace

namespace {

// The record count an index file's header holds.
int32_t HeaderCount(const tabletest::fs::path &file) {
  const std::vector<uint8_t> bytes = tabletest::ReadBytes(file);
  if (bytes.size() < static_cast<size_t>(kIndexHeaderSize)) return -2;
  IndexHeader h;
  DecodeIndexHeader(bytes.data(), h);
  return h.recordCount;
}

// Only an index that took every record write since it was opened, and matched its table
// then, is closed with the table's record count in its header; any other keeps the header
// it had, so that the record-count check refuses it later.
TEST_F(StaleIndexTest, OnlyAnIndexThatTookEveryWriteIsStampedWhole) {
  struct Case {
    const char *what;
    bool master;       // opened as the index the record writes keep up to date
    bool stale;        // a record was added while the index was closed
    int appended;      // records appended while it is open
    bool exchanged;    // made the master only after the writes
    int32_t expected;  // header count after the close (the table then has 2 + stale + appended)
  } cases[] = {
      {"master index, writes taken", true, false, 2, false, 4},
      {"master index, no writes", true, false, 0, false, 2},
      {"second index, writes missed", false, false, 2, false, 2},
      {"second index made master after the writes", false, false, 1, true, 2},
      {"stale index opened without the check, no writes", true, true, 0, false, 2},
      {"stale index opened without the check, writes taken", true, true, 1, false, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    area_ = MakeTable("T.DBF", {{"NAME", ftChar, 10, 0}});
    ASSERT_NE(area_, nullptr);
    ASSERT_EQ(WriteRecord(area_, 1, Row("ZED").data()), 0);
    ASSERT_EQ(WriteRecord(area_, 2, Row("ABE").data()), 0);
    ASSERT_EQ(BuildIndex(area_, area_->masterIndex, area_->masterKey, nullptr, 1, false, true, 0, "N.NDX", "NAME",
                         true),
              0);
    ASSERT_EQ(CloseAreaIndex(area_, area_->masterIndex, area_->masterKey, true, true), 0);
    ASSERT_EQ(HeaderCount(dir_ / "N.NDX"), 2);
    if (c.stale) ASSERT_EQ(WriteRecord(area_, area_->recordCount + 1, Row("OLE").data()), 0);
    IndexHandle *&ix = c.master ? area_->masterIndex : area_->secondIndex;
    NExType *&key = c.master ? area_->masterKey : area_->secondKey;
    ASSERT_EQ(OpenAreaIndex(area_, ix, key, false, false, "N.NDX", false, true), 0);
    for (int i = 0; i < c.appended; ++i)
      ASSERT_EQ(WriteRecord(area_, area_->recordCount + 1, Row("NEW" + std::to_string(i)).data()), 0);
    if (c.exchanged) {
      std::swap(area_->masterIndex, area_->secondIndex);
      std::swap(area_->masterKey, area_->secondKey);
      ASSERT_EQ(WriteRecord(area_, 1, Row("ZOE").data()), 0) << "a write it takes does not make up for one missed";
    }
    ASSERT_EQ(CloseAreaIndex(area_, area_->masterIndex, area_->masterKey, true, true), 0);
    ASSERT_EQ(CloseAreaIndex(area_, area_->secondIndex, area_->secondKey, true, false), 0);
    EXPECT_EQ(HeaderCount(dir_ / "N.NDX"), c.expected);
    const bool whole = c.expected == area_->recordCount;
    ClearErrorStack();
    EXPECT_EQ(OpenAreaIndex(area_, area_->masterIndex, area_->masterKey, true, false, "N.NDX", false, true) == 0,
              whole);
    ClearErrorStack();
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    area_ = nullptr;
    tabletest::fs::remove(dir_ / "T.DBF");
    tabletest::fs::remove(dir_ / "N.NDX");
  }
}

}  // namespace
