// Record input/output where records could be lost or land in the wrong place: tables
// beyond 4 GiB, and a table whose name gains a twin in another case while it is open.
#include <fcntl.h>
#include <unistd.h>

#include "HDUSE_testutil.h"
#include "support/HSbytes.h"

using namespace tabletest;

namespace {

class RecordSafetyTest : public TableTest {
 protected:
  static std::string Read(WorkArea *a, int32_t n) {
    std::vector<uint8_t> buf(static_cast<size_t>(a->recordLength));
    if (ReadRecord(a, n, buf.data()) != 0) return "<error>";
    return {buf.begin(), buf.end()};
  }
  // Bytes of the file at a 64-bit offset, read past the table layer.
  std::string At(const std::string &name, int64_t offset, size_t len) {
    std::string out(len, '\0');
    int fd = ::open((dir_ / name).c_str(), O_RDONLY);
    if (fd < 0) return "<no file>";
    ssize_t got = ::pread(fd, out.data(), len, static_cast<off_t>(offset));
    ::close(fd);
    if (got != static_cast<ssize_t>(len)) return "<short>";
    return out;
  }
  static std::string Rec(char c, int32_t len) {
    std::string r(static_cast<size_t>(len), c);
    r[0] = ' ';
    return r;
  }
};

// Record number x record length passes 2 GiB and 4 GiB: every offset must be 64-bit.
TEST_F(RecordSafetyTest, TablesBeyondFourGigabytesKeepEveryRecordInItsPlace) {
  WorkArea *a = MakeTable("BIG.DBF", {{"A", ftChar, 250, 0}, {"B", ftChar, 250, 0}, {"C", ftChar, 250, 0},
                                      {"D", ftChar, 250, 0}});
  ASSERT_NE(a, nullptr);
  const int32_t rl = a->recordLength;
  const int64_t hl = a->headerLength;
  ASSERT_EQ(rl, 1001);
  ASSERT_EQ(CloseWorkArea(a, true), 0);
  const int32_t count = 5000000;  // 5,005,000,000 bytes of records, sparse on disk
  fs::resize_file(dir_ / "BIG.DBF", static_cast<uintmax_t>(hl + static_cast<int64_t>(count) * rl));

  WorkArea *b = nullptr;
  ASSERT_EQ(OpenTable("BIG", b, false, false, nullptr, 0, 2), 0);
  ASSERT_EQ(b->recordCount, count);
  auto offsetOf = [&](int64_t n) { return hl + (n - 1) * rl; };

  // Direct writes, an append and reads without a window.
  const std::string middle = Rec('x', rl);
  ASSERT_EQ(WriteRecord(b, 2200000, reinterpret_cast<const uint8_t *>(middle.data())), 0);
  const std::string last = Rec('z', rl);
  ASSERT_EQ(WriteRecord(b, count + 1, reinterpret_cast<const uint8_t *>(last.data())), 0);
  EXPECT_EQ(b->recordCount, count + 1);
  EXPECT_EQ(At("BIG.DBF", offsetOf(2200000), static_cast<size_t>(rl)), middle);
  EXPECT_EQ(At("BIG.DBF", offsetOf(count + 1), static_cast<size_t>(rl)), last);
  EXPECT_EQ(Read(b, count + 1), last);
  EXPECT_EQ(Read(b, 2200000), middle);

  // The window near the end: loaded, changed and written back at 64-bit offsets.
  ASSERT_EQ(SetupRecordCache(b, 0, 80, 1), 0);
  ASSERT_GT(b->cacheSize, 0);
  EXPECT_EQ(Read(b, count - 5), std::string(static_cast<size_t>(rl), '\0'));
  EXPECT_EQ(b->cacheStart, count - 15);
  const std::string inWindow = Rec('w', rl);
  ASSERT_EQ(WriteRecord(b, count - 3, reinterpret_cast<const uint8_t *>(inWindow.data())), 0);
  EXPECT_EQ(b->cacheChanged, 1);
  ASSERT_EQ(CloseWorkArea(b, true), 0);
  EXPECT_EQ(At("BIG.DBF", offsetOf(count - 3), static_cast<size_t>(rl)), inWindow);
  EXPECT_EQ(At("BIG.DBF", offsetOf(count + 1), static_cast<size_t>(rl)), last);
  auto head = At("BIG.DBF", 4, 4);
  uint32_t stored = GetLE32(reinterpret_cast<const uint8_t *>(head.data()));
  EXPECT_EQ(stored, static_cast<uint32_t>(count + 1));
}

// The window reload opens the table again by its name; a file of the same name in
// another case that appeared meanwhile must not take the open table's place.
TEST_F(RecordSafetyTest, WindowReloadStaysOnTheAreasOwnFileWhenACaseTwinAppears) {
  std::vector<std::string> recs;
  for (int i = 1; i <= 100; ++i) {
    char buf[16];
    snprintf(buf, sizeof buf, " %06d", i);
    recs.push_back(buf);
  }
  WriteBytes(dir_ / "t.dbf", BuildDbf({{"N", 'C', 6, 0}}, recs));
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("t", a, false, false, nullptr, 0, 2), 0);
  ASSERT_EQ(SetupRecordCache(a, 20, 0, 1), 0);
  ASSERT_EQ(Read(a, 1), " 000001");
  const auto twin = BuildDbf({{"N", 'C', 6, 0}}, std::vector<std::string>(100, " OTHER!"));
  WriteBytes(dir_ / "T.DBF", twin);

  EXPECT_EQ(Read(a, 80), " 000080");
  ASSERT_EQ(WriteRecord(a, 81, reinterpret_cast<const uint8_t *>(" MINE! ")), 0);
  EXPECT_EQ(Read(a, 10), " 000010");  // moves the window: the change is written back
  ASSERT_EQ(CloseWorkArea(a, true), 0);

  auto mine = ReadBytes(dir_ / "t.dbf");
  const size_t hl = 32 + 32 + 1;
  ASSERT_GE(mine.size(), hl + 81 * 7);
  EXPECT_EQ(std::string(mine.begin() + static_cast<long>(hl + 80 * 7), mine.begin() + static_cast<long>(hl + 81 * 7)),
            " MINE! ");
  EXPECT_EQ(ReadBytes(dir_ / "T.DBF"), twin) << "the other table is untouched";
}

}  // namespace
