// Closing all work areas (program exit, closing a base) must close every table even when
// one of them fails: a stop at the first failure would drop the cached records of the rest.
#include <fcntl.h>
#include <unistd.h>

#include "HDUSE_testutil.h"
#include "engine/HDIO.h"

using namespace tabletest;

namespace {

class CloseAllTest : public TableTest {
 protected:
  // A table with 200 records and a cache window of 50, record 2 changed in the cache only.
  WorkArea *TableWithCachedChange(const std::string &name, char fill) {
    WorkArea *a = MakeTable(name, {{"NAME", ftChar, 8, 0}});
    for (int n = 1; n <= 200; ++n) {
      std::vector<uint8_t> r = Record(" rec" + std::string(n < 10 ? "0000" : n < 100 ? "000" : "00") + std::to_string(n));
      EXPECT_EQ(WriteRecord(a, n, r.data()), 0);
    }
    EXPECT_EQ(SetupRecordCache(a, 50, 0, 1), 0);
    std::vector<uint8_t> buf(static_cast<size_t>(a->recordLength));
    EXPECT_EQ(ReadRecord(a, 1, buf.data()), 0);  // loads the cache window
    std::vector<uint8_t> changed = Record(" " + std::string(8, fill));
    EXPECT_EQ(WriteRecord(a, 2, changed.data()), 0);
    return a;
  }
  std::string OnDisk(const std::string &name, int32_t n, int32_t recordLength, int32_t headerLength) {
    std::vector<uint8_t> b = ReadBytes(dir_ / name);
    size_t off = static_cast<size_t>(headerLength + (n - 1) * recordLength);
    if (off + static_cast<size_t>(recordLength) > b.size()) return "<short>";
    return std::string(b.begin() + static_cast<long>(off), b.begin() + static_cast<long>(off + recordLength));
  }
};

TEST_F(CloseAllTest, AFailingTableDoesNotKeepTheOthersFromClosing) {
  WorkArea *first = TableWithCachedChange("FIRST.DBF", 'a');
  WorkArea *second = TableWithCachedChange("SECOND.DBF", 'b');
  const int32_t rl = second->recordLength, hl = second->headerLength;
  // The first table's file can no longer be written: its cached change cannot go out.
  int ro = ::open(Path("FIRST.DBF").c_str(), O_RDONLY);
  ASSERT_GE(ro, 0);
  ASSERT_GE(::dup2(ro, first->tableFile), 0);
  ::close(ro);

  ASSERT_NE(OnDisk("SECOND.DBF", 2, rl, hl), " bbbbbbbb");  // still only in the cache
  WorkArea *current = second;
  EXPECT_NE(CloseAllWorkAreas(current), 0);
  EXPECT_EQ(current, nullptr);
  for (int i = 1; i <= kWorkAreaSlots; ++i) EXPECT_EQ(WorkAreaTable[static_cast<size_t>(i)], nullptr) << i;
  EXPECT_EQ(OnDisk("SECOND.DBF", 2, rl, hl), " bbbbbbbb");
}

}  // namespace
