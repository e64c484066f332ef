// PACK builds its open index files again: the rebuilt index must be the one INDEX ON made
// (same key length, keys as typed), however often the table is packed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "commands/hdapp4_testutil.h"
#include "engine/HDIbuild.h"
#include "engine/HDIO.h"
#include "engine/HDIndx3.h"
#include "support/hserr2.h"
#include "tests/common/vx_kill.h"

using namespace bulktest;

namespace {

const std::vector<RawField> kFields = {{"NAME", 'C', 6, 0}, {"TOWN", 'C', 4, 0}};
// Lower-case "bonn" sorts after "Ulm" when keys are kept as typed.
const std::vector<std::string> kRecords = {
    " Anna  bonn", "*Bert  Kiel", " Cora  Ulm ", " Emil  Hof ",
};

class ReindexTest : public BulkTest {
 protected:
  std::vector<std::string> NamesInIndexOrder(WorkArea *a) {
    std::vector<std::string> names;
    std::vector<uint8_t> rec(static_cast<size_t>(a->recordLength));
    int32_t r = 0;
    EXPECT_EQ(FirstRecNo(a, a->masterIndex, r), 0);
    while (r != 0 && names.size() < 10) {
      EXPECT_EQ(ReadRecord(a, r, rec.data()), 0);
      names.emplace_back(reinterpret_cast<const char *>(rec.data()) + 1, 4);
      EXPECT_EQ(NextRecNo(a, a->masterIndex, r), 0);
    }
    return names;
  }
};

TEST_F(ReindexTest, PackKeepsKeyLengthAndKeysAsTyped) {
  InitIndexBuilding();
  WorkArea *a = Put("TOWNS.DBF", kFields, kRecords);
  // As INDEX ON builds it: length from the keys, keys as typed.
  ASSERT_EQ(BuildIndex(a, a->masterIndex, a->masterKey, nullptr, 2, false, true, 0, Path("TOWNS.NDX"), "TOWN", true),
            0);
  ASSERT_NE(a->masterIndex, nullptr);
  const int32_t length = a->masterIndex->header.keyLength;
  const std::vector<std::string> order = {"Emil", "Cora", "Anna"};
  EXPECT_EQ(NamesInIndexOrder(a), (std::vector<std::string>{"Emil", "Bert", "Cora", "Anna"}));
  for (int pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(PackTable(a, 0, nullptr), 0);
    ASSERT_NE(a->masterIndex, nullptr);
    EXPECT_EQ(a->masterIndex->header.keyLength, length);
    EXPECT_EQ(NamesInIndexOrder(a), order);
  }
}

// A pack whose index rebuild fails, or that cannot open the packed table again, leaves no index
// file that an open takes with the old record numbers. Each file change and each read of the
// pack failing in turn: every run told done holds the packed records, and its index file is
// either the rebuilt one, open in key order, or one no open takes, even one without the
// record-count check (marked unfinished, or gone), with the warning saying what was not done;
// INDEX ON then builds it again.
TEST_F(ReindexTest, AFailedRebuildLeavesNoIndexWithTheOldRecordNumbers) {
  InitIndexBuilding();
  namespace fs = std::filesystem;
  WorkArea *a = nullptr;
  const std::vector<std::string> packed = {"Emil", "Cora", "Anna"};
  const auto reset = [&] {
    if (a && IsOpenWorkArea(a)) CloseWorkArea(a, true);
    a = nullptr;
    for (const auto &e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    ClearErrorStack();
    a = Put("TOWNS.DBF", kFields, kRecords);
    ASSERT_EQ(BuildIndex(a, a->masterIndex, a->masterKey, nullptr, 2, false, true, 0, Path("TOWNS.NDX"), "TOWN", true),
              0);
  };
  const auto job = [&] {
    ClearErrorStack();
    return PackTable(a, 0, nullptr);
  };
  struct Walk {
    const char *what;
    int (*run)(const std::function<void()> &, const std::function<int32_t()> &,
               const std::function<void(int, int32_t)> &, int, int);
    int err;
  };
  const Walk walks[] = {{"changes", vxkill::FailAtEachFileChange, EIO},
                        {"changes", vxkill::FailAtEachFileChange, ENOSPC},
                        {"reads", vxkill::FailAtEachRead, EIO},
                        {"reads", vxkill::FailAtEachRead, EACCES}};
  for (const Walk &w : walks) {
    int warned = 0;
    const auto check = [&](int point, int32_t result) {
      SCOPED_TRACE(std::string(w.what) + " " + std::to_string(w.err) + " point " + std::to_string(point));
      if (result != 0) return;  // told failed: the pack's own walk rows look at those
      if (!a || !IsOpenWorkArea(a)) {
        EXPECT_EQ(ErrorCauseId(), 26071604);
        ClearErrorStack();
        a = nullptr;
        ASSERT_EQ(OpenTable(Path("TOWNS.DBF"), a, false, true, nullptr, 0, 2), 0);
      } else if (a->masterIndex) {
        EXPECT_EQ(a->recordCount, 3);
        EXPECT_EQ(NamesInIndexOrder(a), packed);
        return;
      } else {
        EXPECT_EQ(ErrorCauseId(), 26071704);
      }
      ++warned;
      EXPECT_EQ(a->recordCount, 3);
      if (fs::exists(dir_ / "TOWNS.NDX")) {
        IndexHandle *ix = nullptr;
        NExType *key = nullptr;
        EXPECT_NE(OpenAreaIndex(a, ix, key, false, false, Path("TOWNS.NDX"), false, false), 0)
            << "an index with the old record numbers opens";
        if (ix) CloseAreaIndex(a, ix, key, true, false);
      }
      ClearErrorStack();
      ASSERT_EQ(BuildIndex(a, a->masterIndex, a->masterKey, nullptr, 2, false, true, 0, Path("TOWNS.NDX"), "TOWN", true),
                0);
      EXPECT_EQ(NamesInIndexOrder(a), packed);
    };
    EXPECT_GT(w.run(reset, job, check, w.err, 5000), 0);
    if (std::string(w.what) == "changes") EXPECT_GT(warned, 0) << "no point failed the rebuild alone";
  }
  if (a && IsOpenWorkArea(a)) CloseWorkArea(a, true);
  ClearErrorStack();
}

}  // namespace
