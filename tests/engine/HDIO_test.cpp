// Record input/output: reads, writes and appends by number, the record cache, scopes, the
// master index kept in step.
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "HDUSE_testutil.h"
#include "platform/os/oschange.h"
#include "support/HSbytes.h"
#include "tests/common/vx_file_size_limit.h"
#include "tests/common/vx_kill.h"

using namespace tabletest;

namespace {

class RecordIoTest : public TableTest {
 protected:
  // A table of n records "  <6-digit number>" in one C field of 6.
  WorkArea *Numbered(const std::string &name, int n, uint8_t mode = 2) {
    std::vector<std::string> recs;
    for (int i = 1; i <= n; ++i) {
      char buf[16];
      snprintf(buf, sizeof buf, " %06d", i);
      recs.push_back(buf);
    }
    WriteBytes(dir_ / name, BuildDbf({{"N", 'C', 6, 0}}, recs));
    WorkArea *a = nullptr;
    EXPECT_EQ(OpenTable(name, a, false, false, nullptr, 0, mode), 0);
    return a;
  }
  static std::string Read(WorkArea *a, int32_t n) {
    std::vector<uint8_t> buf(static_cast<size_t>(a->recordLength));
    if (ReadRecord(a, n, buf.data()) != 0) return "<error>";
    return {buf.begin(), buf.end()};
  }
  // Record n as the file holds it now.
  std::string OnDisk(const std::string &name, int32_t n, int recLen, int headerLength) {
    auto b = ReadBytes(dir_ / name);
    size_t at = static_cast<size_t>(headerLength + (n - 1) * recLen);
    if (at + static_cast<size_t>(recLen) > b.size()) return "<none>";
    return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + recLen);
  }
  static uint32_t HeaderCount(const std::vector<uint8_t> &b) {
    return GetLE32(b.data() + 4);
  }
};

TEST_F(RecordIoTest, ReadAndAppendAtTheEnd) {
  WorkArea *a = Numbered("T.DBF", 3);
  EXPECT_EQ(Read(a, 2), " 000002");
  EXPECT_EQ(a->currentRecord, 2);
  std::vector<uint8_t> buf(7);
  EXPECT_EQ(ReadRecord(a, 4, buf.data()), 20020201);
  // Shown as the file is spelled on disk.
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, ShownFileName(a) + " : 4");
  EXPECT_EQ(ReadRecord(a, 0, buf.data()), 20020201);
  EXPECT_EQ(a->currentRecord, 2) << "a failed read leaves the current record";
  EXPECT_EQ(ReadRecord(a, 1, nullptr), 20020701);
  EXPECT_EQ(ReadRecord(nullptr, 1, buf.data()), 20020101);

  ASSERT_EQ(WriteRecord(a, 4, Record(" 000004").data()), 0);
  EXPECT_EQ(a->recordCount, 4);
  EXPECT_EQ(Read(a, 4), " 000004");
  // The header's count is current at once, before the table is closed.
  EXPECT_EQ(HeaderCount(ReadBytes(dir_ / "T.DBF")), 4u);
}

// Records another program appended while the table was open (as a second Vendrix, a script
// or a second work area on the same file does): an append of this one would go over the first
// of them. It is refused with its own error, and every record stays; opened again, the table
// takes the append after them. Bytes short of a whole record after the last one (a lone end
// mark, a torn write) are no record and take the append as before.
TEST_F(RecordIoTest, AnAppendGoesOverNoRecordAnotherProgramAdded) {
  const struct Row {
    const char *name;
    int addedElsewhere;  // whole records another writer put after the third
    std::string tail;    // bytes after them
  } rows[] = {{"one record added elsewhere", 1, "\x1a"},
              {"three records added elsewhere", 3, ""},
              {"none added, an end mark", 0, "\x1a"},
              {"none added, half a record", 0, " HAL"}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    WorkArea *a = Numbered("T.DBF", 3);
    ASSERT_NE(a, nullptr);
    const int hl = a->headerLength;
    // The other writer: records after the third, the header's count with them.
    std::vector<uint8_t> b = ReadBytes(dir_ / "T.DBF");
    b.resize(static_cast<size_t>(hl + 3 * 7));
    for (int i = 1; i <= r.addedElsewhere; ++i) {
      const std::string rec = " OTHER" + std::to_string(i);
      b.insert(b.end(), rec.begin(), rec.end());
    }
    b.insert(b.end(), r.tail.begin(), r.tail.end());
    PutLE32(b.data() + 4, static_cast<uint32_t>(3 + r.addedElsewhere));
    {
      std::ofstream f(dir_ / "T.DBF", std::ios::binary | std::ios::in | std::ios::out);
      f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    if (r.addedElsewhere > 0) {
      EXPECT_EQ(WriteRecord(a, 4, Record(" MINE  ").data()), 20031200);
      EXPECT_EQ(WriteRecordThrough(a, 4, Record(" MINE  ").data()), 20031200);
      EXPECT_EQ(a->recordCount, 3);
      for (int i = 1; i <= r.addedElsewhere; ++i)
        EXPECT_EQ(OnDisk("T.DBF", 3 + i, 7, hl), " OTHER" + std::to_string(i)) << i;
      // Changes to the records it knows still go in.
      ASSERT_EQ(WriteRecord(a, 2, Record(" TWO   ").data()), 0);
      ASSERT_EQ(CloseWorkArea(a, true), 0);
      EXPECT_EQ(HeaderCount(ReadBytes(dir_ / "T.DBF")), static_cast<uint32_t>(3 + r.addedElsewhere));
      ASSERT_EQ(OpenTable("T.DBF", a, false, false, nullptr, 0, 2), 0);
    }
    const int32_t next = 4 + r.addedElsewhere;
    ASSERT_EQ(a->recordCount, next - 1);
    ASSERT_EQ(WriteRecord(a, next, Record(" MINE  ").data()), 0);
    ASSERT_EQ(CloseWorkArea(a, true), 0);
    EXPECT_EQ(OnDisk("T.DBF", next, 7, hl), " MINE  ");
    for (int i = 1; i <= r.addedElsewhere; ++i) EXPECT_EQ(OnDisk("T.DBF", 3 + i, 7, hl), " OTHER" + std::to_string(i));
    if (r.addedElsewhere > 0) EXPECT_EQ(OnDisk("T.DBF", 2, 7, hl), " TWO   ");
    EXPECT_EQ(HeaderCount(ReadBytes(dir_ / "T.DBF")), static_cast<uint32_t>(next));
  }
}

// The same while the record window holds the end of the table: it reads up to the file's end,
// so it holds the record the other program added, and an append would go into it.
TEST_F(RecordIoTest, AnAppendGoesOverNoRecordAnotherProgramAddedThatTheWindowHolds) {
  WorkArea *a = Numbered("T.DBF", 200);
  ASSERT_NE(a, nullptr);
  const int hl = a->headerLength;
  ASSERT_EQ(SetupRecordCache(a, 50, 0, 1), 0);
  {
    std::fstream f(dir_ / "T.DBF", std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(hl + 200 * 7);
    f << " OTHER1" << '\x1a';
    f.seekp(4);
    const char count[4] = {static_cast<char>(201 & 0xFF), static_cast<char>(201 >> 8), 0, 0};
    f.write(count, 4);
  }
  EXPECT_EQ(Read(a, 195), " 000195");
  ASSERT_TRUE(a->cacheList && a->cacheStart + a->cacheList->Count > 201) << "the window holds the record added";
  EXPECT_EQ(WriteRecordThrough(a, 201, Record(" MINE  ").data()), 20031200);
  EXPECT_EQ(WriteRecord(a, 201, Record(" MINE  ").data()), 20031200);
  EXPECT_EQ(a->recordCount, 200);
  ASSERT_EQ(CloseWorkArea(a, true), 0);
  EXPECT_EQ(OnDisk("T.DBF", 201, 7, hl), " OTHER1");
  EXPECT_EQ(HeaderCount(ReadBytes(dir_ / "T.DBF")), 201u);
}

TEST_F(RecordIoTest, WritesOutsideTheTableChangeNothing) {
  WorkArea *a = Numbered("T.DBF", 3);
  auto before = ReadBytes(dir_ / "T.DBF");
  EXPECT_EQ(WriteRecord(a, 0, Record(" xxxxxx").data()), 20030201);
  EXPECT_EQ(WriteRecord(a, 5, Record(" xxxxxx").data()), 20030201);
  EXPECT_EQ(WriteRecord(a, -1, Record(" xxxxxx").data()), 20030201);
  EXPECT_EQ(WriteRecord(a, 1, nullptr), 20030701);
  EXPECT_EQ(ReadBytes(dir_ / "T.DBF"), before);
  EXPECT_EQ(a->recordCount, 3);
  EXPECT_EQ(a->recordsWritten, 0);
}

TEST_F(RecordIoTest, DeletionMarkIsNormalised) {
  WorkArea *a = Numbered("T.DBF", 3);
  ASSERT_EQ(WriteRecord(a, 1, Record("D000009").data()), 0);
  ASSERT_EQ(WriteRecord(a, 2, Record("*000008").data()), 0);
  EXPECT_EQ(Read(a, 1), " 000009");
  EXPECT_EQ(Read(a, 2), "*000008");
  EXPECT_TRUE(IsRecordDeleted(a, reinterpret_cast<const uint8_t *>("*000008")));
}

TEST_F(RecordIoTest, ReadOnlyTableRefusesWrites) {
  WorkArea *a = Numbered("T.DBF", 3, 0);
  auto before = ReadBytes(dir_ / "T.DBF");
  EXPECT_EQ(WriteRecord(a, 1, Record(" 999999").data()), 20030101);
  EXPECT_EQ(WriteRecord(a, 4, Record(" 999999").data()), 20030101);
  EXPECT_EQ(ReadBytes(dir_ / "T.DBF"), before);
  EXPECT_EQ(a->recordCount, 3);
  EXPECT_EQ(Read(a, 1), " 000001");
}

TEST_F(RecordIoTest, CloseSetsHeaderCountAndDate) {
  WorkArea *a = Numbered("T.DBF", 2);
  ASSERT_EQ(WriteRecord(a, 3, Record(" 000003").data()), 0);
  ASSERT_EQ(CloseWorkArea(a, true), 0);
  auto b = ReadBytes(dir_ / "T.DBF");
  uint8_t yy, mm, dd;
  TodayBytes(yy, mm, dd);
  EXPECT_EQ(HeaderCount(b), 3u);
  EXPECT_EQ(b[1], yy);
  EXPECT_EQ(b[2], mm);
  EXPECT_EQ(b[3], dd);
  EXPECT_EQ(b[32 + 32], 0x0D) << "the terminator of another writer stays";
}

TEST_F(RecordIoTest, UnchangedTableKeepsItsHeader) {
  WorkArea *a = Numbered("T.DBF", 2);
  auto before = ReadBytes(dir_ / "T.DBF");
  EXPECT_EQ(Read(a, 1), " 000001");
  ASSERT_EQ(CloseWorkArea(a, true), 0);
  EXPECT_EQ(ReadBytes(dir_ / "T.DBF"), before);
}

TEST_F(RecordIoTest, CacheWindowPlacement) {
  WorkArea *a = Numbered("T.DBF", 1000);
  ASSERT_EQ(SetupRecordCache(a, 100, 0, 1), 0);
  ASSERT_EQ(a->cacheSize, 100);
  EXPECT_EQ(a->cacheStart, 0) << "filled by the first read";
  EXPECT_EQ(Read(a, 5), " 000005");
  EXPECT_EQ(a->cacheStart, 1);
  EXPECT_EQ(a->cacheList->Count, 100);
  // A jump is read alone: the window stays.
  EXPECT_EQ(Read(a, 500), " 000500");
  EXPECT_EQ(a->cacheStart, 1);
  EXPECT_EQ(a->cacheList->Count, 100);
  EXPECT_EQ(a->currentRecord, 500);
  // A step from there starts a walk: the window moves to it, a little behind.
  EXPECT_EQ(Read(a, 501), " 000501");
  EXPECT_EQ(a->cacheStart, 491);
  EXPECT_EQ(Read(a, 495), " 000495");
  EXPECT_EQ(a->cacheStart, 491) << "a read inside the window does not move it";
  // A walk on past its end takes it along; one back before its start too, the window then
  // ending a little after the record.
  EXPECT_EQ(Read(a, 590), " 000590");
  EXPECT_EQ(Read(a, 591), " 000591");
  EXPECT_EQ(a->cacheStart, 581);
  EXPECT_EQ(Read(a, 582), " 000582");
  EXPECT_EQ(Read(a, 580), " 000580");
  EXPECT_EQ(a->cacheStart, 491);
  EXPECT_EQ(a->cacheList->Count, 100);
  EXPECT_EQ(Read(a, 999), " 000999");
  EXPECT_EQ(Read(a, 1000), " 001000");
  EXPECT_EQ(a->cacheStart, 990);
  EXPECT_EQ(a->cacheList->Count, 11) << "cut at the file's end";
  EXPECT_EQ(ListName(*a->cacheList).substr(0, 2), "CA");
}

// A table the window can hold is read whole at the first read, wherever it is.
TEST_F(RecordIoTest, AWindowThatHoldsTheTableReadsItOnce) {
  WorkArea *a = Numbered("T.DBF", 300);
  ASSERT_EQ(SetupRecordCache(a, 0, 80, 1), 0);
  ASSERT_EQ(a->cacheSize, 300);
  EXPECT_EQ(Read(a, 250), " 000250");
  EXPECT_EQ(a->cacheStart, 1);
  EXPECT_EQ(a->cacheList->Count, 300);
  for (int32_t n : {17, 299, 1, 300, 150}) {
    char want[16];
    snprintf(want, sizeof want, " %06d", n);
    EXPECT_EQ(Read(a, n), want);
    EXPECT_EQ(a->cacheStart, 1);
  }
  // A record added is read from the file.
  ASSERT_EQ(WriteRecord(a, 301, Record(" ADDED ").data()), 0);
  EXPECT_EQ(Read(a, 301), " ADDED ");
  EXPECT_EQ(Read(a, 2), " 000002");
}

// Records outside the window in every order a walk takes, on tables smaller and larger than
// the window, records of odd and even length: each read gives what the file holds, with the
// changes made through the window and the records added. A walk in file order, either way,
// keeps the window on the record it reached; records in scattered order leave it where it is.
TEST_F(RecordIoTest, WalksInEveryOrderReadWhatTheFileHolds) {
  struct Walk {
    const char *name;
    std::function<std::vector<int32_t>(int32_t)> order;
    bool windowFollows, windowStays;
  };
  const Walk walks[] = {
      {"file order", [](int32_t n) { std::vector<int32_t> v; for (int32_t i = 1; i <= n; ++i) v.push_back(i); return v; },
       true, false},
      {"reverse file order", [](int32_t n) { std::vector<int32_t> v; for (int32_t i = n; i >= 1; --i) v.push_back(i); return v; },
       true, false},
      {"every third record", [](int32_t n) { std::vector<int32_t> v; for (int32_t i = 2; i <= n; i += 3) v.push_back(i); return v; },
       true, false},
      // Steps of 37 around the table: never within a few records of the last one read.
      {"scattered", [](int32_t n) {
         std::vector<int32_t> v;
         for (int32_t k = 0; k < n; ++k) v.push_back(static_cast<int32_t>((static_cast<int64_t>(k) * 37) % n) + 1);
         return v;
       }, false, true},
      // Pairs of neighbours, each pair elsewhere (ties of a key in file order).
      {"pairs", [](int32_t n) {
         std::vector<int32_t> v;
         for (int32_t k = 0; 2 * k + 2 <= n; ++k) {
           const int32_t at = static_cast<int32_t>((static_cast<int64_t>(k) * 53) % (n / 2)) * 2 + 1;
           v.push_back(at);
           v.push_back(at + 1);
         }
         return v;
       }, false, false},
  };
  for (const int width : {6, 7}) {
    for (const int32_t records : {150, 2000}) {  // the window holds 200
      for (const Walk &w : walks) {
        SCOPED_TRACE(testing::Message() << w.name << ", " << records << " records of " << width + 1 << " bytes");
        auto text = [&](int32_t n, char tag) {
          char buf[32];
          snprintf(buf, sizeof buf, "%c%0*d", tag, width, n);
          return std::string(buf);
        };
        std::vector<std::string> recs;
        for (int32_t i = 1; i <= records; ++i) recs.push_back(text(i, i % 7 == 0 ? '*' : ' '));
        WriteBytes(dir_ / "W.DBF", BuildDbf({{"N", 'C', static_cast<uint8_t>(width), 0}}, recs));
        WorkArea *a = nullptr;
        ASSERT_EQ(OpenTable("W.DBF", a, false, false, nullptr, 0, 2), 0);
        ASSERT_EQ(SetupRecordCache(a, 200, 0, 3), 0);
        ASSERT_EQ(a->cacheSize, std::min(records, 200));
        // Changes inside the window (not yet in the file) and outside it, and two records added.
        ASSERT_EQ(Read(a, 3), recs[2]);
        std::map<int32_t, std::string> changed;
        for (int32_t n : {5, 9, records / 2, records - 1}) {
          changed[n] = text(n + 500000, ' ');
          ASSERT_EQ(WriteRecord(a, n, Record(changed[n]).data()), 0) << n;
        }
        for (int32_t n : {records + 1, records + 2}) {
          changed[n] = text(n, ' ');
          ASSERT_EQ(WriteRecord(a, n, Record(changed[n]).data()), 0) << n;
        }
        const int32_t all = records + 2;
        const std::vector<int32_t> order = w.order(all);
        auto want = [&](int32_t n) { return changed.count(n) ? changed[n] : recs[static_cast<size_t>(n - 1)]; };
        ASSERT_EQ(Read(a, order[0]), want(order[0]));
        const int32_t start = a->cacheStart, count = a->cacheList->Count;
        for (int32_t n : order) {
          ASSERT_EQ(Read(a, n), want(n)) << n;
          ASSERT_EQ(a->currentRecord, n);
          if (w.windowFollows && n != order[0]) {
            ASSERT_TRUE(a->cacheStart <= n && n < a->cacheStart + a->cacheList->Count) << n;
          }
          if (w.windowStays && records > 200) {
            ASSERT_EQ(a->cacheStart, start) << n;
            ASSERT_EQ(a->cacheList->Count, count) << n;
          }
        }
        // What the file holds once the table is closed, as another reader sees it.
        ASSERT_EQ(CloseWorkArea(a, true), 0);
        std::string out;
        if (!RunDbfread("t = dbfread.DBF(sys.argv[1])\n"
                        "print(' '.join(r['N'] for r in t.records))\n"
                        "print(' '.join(r['N'] for r in t.deleted))",
                        Path("W.DBF"), out))
          GTEST_SKIP() << "python3-dbfread missing";
        std::string shown, deleted;
        for (int32_t n = 1; n <= all; ++n) {
          std::string &to = want(n)[0] == '*' ? deleted : shown;
          to += (to.empty() ? "" : " ") + want(n).substr(1);
        }
        EXPECT_EQ(out, shown + "\n" + deleted + "\n");
      }
    }
  }
}

TEST_F(RecordIoTest, WritesInsideTheWindowReachTheDiskAtFlushAndClose) {
  WorkArea *a = Numbered("T.DBF", 200);
  int hl = a->headerLength;
  ASSERT_EQ(SetupRecordCache(a, 50, 0, 1), 0);
  ASSERT_EQ(Read(a, 20), " 000020");  // window 10..59
  ASSERT_EQ(WriteRecord(a, 30, Record(" CHANGE").data()), 0);
  EXPECT_EQ(a->cacheChanged, 1);
  EXPECT_EQ(OnDisk("T.DBF", 30, 7, hl), " 000030") << "not on disk before the flush";
  EXPECT_EQ(Read(a, 30), " CHANGE");
  ASSERT_EQ(FlushRecordCache(a), 0);
  EXPECT_EQ(a->cacheChanged, 0);
  EXPECT_EQ(OnDisk("T.DBF", 30, 7, hl), " CHANGE");

  // A record read alone elsewhere leaves the window as it is; moving it writes it back first.
  ASSERT_EQ(WriteRecord(a, 31, Record(" MOVED ").data()), 0);
  EXPECT_EQ(Read(a, 150), " 000150");
  EXPECT_EQ(OnDisk("T.DBF", 31, 7, hl), " 000031");
  EXPECT_EQ(Read(a, 31), " MOVED ");
  EXPECT_EQ(Read(a, 150), " 000150");
  EXPECT_EQ(Read(a, 151), " 000151");
  EXPECT_EQ(OnDisk("T.DBF", 31, 7, hl), " MOVED ");

  // Writes outside the window go to the file at once; appends too.
  ASSERT_EQ(WriteRecord(a, 2, Record(" DIRECT").data()), 0);
  EXPECT_EQ(OnDisk("T.DBF", 2, 7, hl), " DIRECT");
  ASSERT_EQ(WriteRecord(a, 201, Record(" APPEND").data()), 0);
  EXPECT_EQ(a->recordCount, 201);
  EXPECT_EQ(Read(a, 201), " APPEND");

  ASSERT_EQ(WriteRecord(a, 160, Record(" ATCLOS").data()), 0);
  ASSERT_EQ(CloseWorkArea(a, true), 0);
  EXPECT_EQ(OnDisk("T.DBF", 160, 7, hl), " ATCLOS");
  EXPECT_EQ(HeaderCount(ReadBytes(dir_ / "T.DBF")), 201u);
}

TEST_F(RecordIoTest, AWriteThroughIsOnDiskAndTheCacheStillReads) {
  WorkArea *a = Numbered("T.DBF", 200);
  const int hl = a->headerLength;
  ASSERT_EQ(SetupRecordCache(a, 50, 0, 1), 0);
  EXPECT_EQ(Read(a, 20), " 000020");
  ASSERT_EQ(WriteRecordThrough(a, 30, Record(" SAVED ").data()), 0);
  EXPECT_EQ(OnDisk("T.DBF", 30, 7, hl), " SAVED ");
  EXPECT_EQ(a->cacheList->Record(30 - a->cacheStart + 1)[1], 'S') << "the window holds it too";
  EXPECT_EQ(Read(a, 30), " SAVED ");
  // Outside the window and appended, as a plain write.
  ASSERT_EQ(WriteRecordThrough(a, 150, Record(" FAR   ").data()), 0);
  ASSERT_EQ(WriteRecordThrough(a, 201, Record(" NEW   ").data()), 0);
  EXPECT_EQ(OnDisk("T.DBF", 150, 7, hl), " FAR   ");
  EXPECT_EQ(OnDisk("T.DBF", 201, 7, hl), " NEW   ");
  EXPECT_EQ(HeaderCount(ReadBytes(dir_ / "T.DBF")), 201u);
  // A read-only table is refused as by the plain write.
  ASSERT_EQ(CloseWorkArea(a, true), 0);
  a = Numbered("R.DBF", 3, 0);
  EXPECT_EQ(WriteRecordThrough(a, 2, Record(" NO    ").data()), 20030101);
  EXPECT_EQ(OnDisk("R.DBF", 2, 7, hl), " 000002");
}

// A record saved through (as a form saves it) while the window holds the table: another
// program then changes a record next to it in place. The window had nothing else of its own
// to write, so the close writes nothing back over that change; a record changed in the window
// only (not through) is still written at the close.
TEST_F(RecordIoTest, AWriteThroughPutsBackNoRecordAnotherProgramChanged) {
  for (const bool cachedChangeToo : {false, true}) {
    SCOPED_TRACE(cachedChangeToo ? "a change held in the window too" : "only the write through");
    WorkArea *a = Numbered("T.DBF", 200);
    const int hl = a->headerLength;
    ASSERT_EQ(SetupRecordCache(a, 50, 0, 1), 0);
    EXPECT_EQ(Read(a, 20), " 000020");
    // The window holds the records written and the one changed elsewhere.
    ASSERT_TRUE(a->cacheList && a->cacheStart <= 30 && 40 < a->cacheStart + a->cacheList->Count);
    if (cachedChangeToo) ASSERT_EQ(WriteRecord(a, 40, Record(" HELD  ").data()), 0);
    ASSERT_EQ(WriteRecordThrough(a, 30, Record(" SAVED ").data()), 0);
    {
      std::fstream f(dir_ / "T.DBF", std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(hl + 30 * 7);
      f << " OTHER ";
    }
    ASSERT_EQ(CloseWorkArea(a, true), 0);
    EXPECT_EQ(OnDisk("T.DBF", 30, 7, hl), " SAVED ");
    if (cachedChangeToo) {
      EXPECT_EQ(OnDisk("T.DBF", 40, 7, hl), " HELD  ");
    } else {
      EXPECT_EQ(OnDisk("T.DBF", 31, 7, hl), " OTHER ");
      EXPECT_EQ(OnDisk("T.DBF", 40, 7, hl), " 000040");
    }
  }
}

// A write the file refuses (a full disk) is reported, and the record stays as the file has
// it: the cache gives the old record back and writes nothing of the refused one later, when
// the table closes with room on the disk again. Inside and at the edge of the window.
TEST_F(RecordIoTest, AWriteThroughTheFileRefusesLeavesTheOldRecord) {
  WorkArea *a = Numbered("T.DBF", 200);
  const int hl = a->headerLength;
  ASSERT_EQ(SetupRecordCache(a, 50, 0, 1), 0);
  ASSERT_EQ(Read(a, 20), " 000020");
  const int32_t first = a->cacheStart, last = a->cacheStart + a->cacheList->Count - 1;
  for (int32_t n : {30, first, last}) {
    SCOPED_TRACE(n);
    ClearErrorStack();
    {
      FileSizeLimit full(static_cast<rlim_t>(hl));
      ASSERT_TRUE(full.set);
      EXPECT_EQ(WriteRecordThrough(a, n, Record(" LOST  ").data()), 20031000);
    }
    char want[16];
    snprintf(want, sizeof want, " %06d", n);
    EXPECT_EQ(Read(a, n), want);
    EXPECT_EQ(OnDisk("T.DBF", n, 7, hl), want);
  }
  // A good write after the refused ones is kept.
  ASSERT_EQ(WriteRecordThrough(a, 31, Record(" SAVED ").data()), 0);
  ASSERT_EQ(CloseWorkArea(a, true), 0);
  for (int32_t n : {30, first, last}) {
    char want[16];
    snprintf(want, sizeof want, " %06d", n);
    EXPECT_EQ(OnDisk("T.DBF", n, 7, hl), want) << n;
  }
  EXPECT_EQ(OnDisk("T.DBF", 31, 7, hl), " SAVED ");
  EXPECT_EQ(HeaderCount(ReadBytes(dir_ / "T.DBF")), 200u);
}

// A record added when the disk fills part way through it: the file ends as it did (its end
// mark too), so that no reader finds half a record after the last; with room again it is
// added whole. With and without an end mark, the limit anywhere inside the new record.
TEST_F(RecordIoTest, AnAppendTheDiskStopsPartWayLeavesTheFileAsItWas) {
  for (const bool endMark : {false, true}) {
    for (const int into : {0, 1, 3, 6}) {
      SCOPED_TRACE(testing::Message() << "end mark " << endMark << ", bytes written " << into);
      std::vector<std::string> recs{" 000001", " 000002", " 000003"};
      std::vector<uint8_t> table = BuildDbf({{"N", 'C', 6, 0}}, recs);
      if (endMark) table.push_back(0x1A);
      WriteBytes(dir_ / "A.DBF", table);
      WorkArea *a = nullptr;
      ASSERT_EQ(OpenTable("A.DBF", a, false, false, nullptr, 0, 2), 0);
      const int hl = a->headerLength;
      ClearErrorStack();
      {
        FileSizeLimit full(static_cast<rlim_t>(hl + 3 * 7 + into));
        ASSERT_TRUE(full.set);
        EXPECT_EQ(WriteRecord(a, 4, Record(" LOST  ").data()), 20031000);
      }
      EXPECT_EQ(ReadBytes(dir_ / "A.DBF"), table);
      EXPECT_EQ(a->recordCount, 3);
      ClearErrorStack();
      ASSERT_EQ(WriteRecord(a, 4, Record(" SAVED ").data()), 0);
      ASSERT_EQ(CloseWorkArea(a, true), 0);
      const auto after = ReadBytes(dir_ / "A.DBF");
      EXPECT_EQ(after.size(), static_cast<size_t>(hl + 4 * 7));
      EXPECT_EQ(OnDisk("A.DBF", 4, 7, hl), " SAVED ");
      EXPECT_EQ(HeaderCount(after), 4u);
    }
  }
}

// A program killed after a save and before the table closes: the saved record is in the file.
TEST_F(RecordIoTest, ASavedRecordSurvivesAKillBeforeTheTableCloses) {
  const std::vector<uint8_t> table = [&] {
    Numbered("K.DBF", 300);
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    return ReadBytes(dir_ / "K.DBF");
  }();
  const int points = vxkill::KillAtEachFileChange(
      [&] { WriteBytes(dir_ / "K.DBF", table); },
      [&] {
        WorkArea *a = nullptr;
        if (OpenTable("K.DBF", a, false, false, nullptr, 0, 2) != 0) _exit(4);
        if (SetupRecordCache(a, 100, 0, 1) != 0 || Read(a, 10) != " 000010") _exit(5);
        if (WriteRecordThrough(a, 40, Record(" SAVED ").data()) != 0) _exit(3);
        if (WriteRecordThrough(a, 301, Record(" ADDED ").data()) != 0) _exit(3);
        // The job ends here, the table never closed.
      },
      [&](int point) {
        SCOPED_TRACE(testing::Message() << "kill point " << point);
        const std::vector<uint8_t> now = ReadBytes(dir_ / "K.DBF");
        const int hl = 32 + 32 + 1;
        const std::string rec40 = OnDisk("K.DBF", 40, 7, hl);
        EXPECT_TRUE(rec40 == " 000040" || rec40 == " SAVED ") << rec40;
        if (point == 0) {
          EXPECT_EQ(rec40, " SAVED ");
          EXPECT_EQ(OnDisk("K.DBF", 301, 7, hl), " ADDED ");
          EXPECT_EQ(HeaderCount(now), 301u);
        }
      });
  EXPECT_GE(points, 2);
}

// The area reads the file it opened, through the handle it keeps: no name is looked up again
// when the window moves, so a table of the same name elsewhere, or the name taken away,
// changes nothing.
TEST_F(RecordIoTest, WindowMovesReadTheAreasOwnFile) {
  fs::create_directories(dir_ / "prog");
  ProgramDir = (dir_ / "prog").string();
  WorkArea *a = Numbered("T.DBF", 100);
  ASSERT_EQ(SetupRecordCache(a, 20, 0, 1), 0);
  ASSERT_EQ(Read(a, 1), " 000001");
  WriteBytes(dir_ / "prog" / "T.DBF", BuildDbf({{"N", 'C', 6, 0}}, std::vector<std::string>(100, " OTHER!")));
  fs::rename(dir_ / "T.DBF", dir_ / "GONE.DBF");
  ClearErrorStack();
  OsFailAtLookup(1, EIO);  // any look at a name from here on fails
  for (int32_t n : {80, 81, 82, 40, 39, 38, 100}) {
    char want[16];
    snprintf(want, sizeof want, " %06d", n);
    EXPECT_EQ(Read(a, n), want);
  }
  EXPECT_EQ(OsLookupsLeft(), 1) << "no name was looked up";
  OsFailAtLookup(0, 0);
  EXPECT_EQ(TopError(), 0);
  fs::rename(dir_ / "GONE.DBF", dir_ / "T.DBF");
}

TEST_F(RecordIoTest, CacheSetupLimits) {
  WorkArea *a = Numbered("T.DBF", 1000);
  EXPECT_EQ(SetupRecordCache(a, 0, 0, 1), 0);
  EXPECT_EQ(a->cacheSize, 0) << "no records and no percent";
  EXPECT_EQ(SetupRecordCache(a, 0, 101, 1), 0);
  EXPECT_EQ(a->cacheSize, 0);
  EXPECT_EQ(SetupRecordCache(a, 0, 80, 1), 0);
  EXPECT_EQ(a->cacheSize, 1000) << "80 % of the budget holds the whole table";
  EXPECT_EQ(SetupRecordCache(a, 500, 0, 1), 0);
  EXPECT_EQ(a->cacheSize, 250) << "a smaller window in mode 1 takes the quarter rule";
  ASSERT_EQ(Read(a, 600), " 000600");
  EXPECT_EQ(SetupRecordCache(a, 700, 0, 1), 0);
  EXPECT_EQ(a->cacheStart, 590) << "a window of the quarter size is kept as it is";
  EXPECT_EQ(SetupRecordCache(a, 0, 0, 0), 0);
  EXPECT_EQ(a->cacheSize, 1000) << "mode 0 caches the whole table";
  EXPECT_EQ(SetupRecordCache(a, 5, 0, 3), 0);
  EXPECT_EQ(a->cacheSize, 1000) << "mode 3 keeps a window";
  ASSERT_EQ(DropRecordCache(a), 0);
  EXPECT_EQ(a->cacheSize, 0);
  EXPECT_EQ(a->cacheList, nullptr);

  WorkArea *small = Numbered("S.DBF", 10);
  EXPECT_EQ(SetupRecordCache(small, 10, 0, 1), 0);
  EXPECT_EQ(small->cacheSize, 0) << "below 15 records no window";
  NoCacheMemory = 1;
  EXPECT_EQ(SetupRecordCache(a, 100, 0, 1), 0);
  EXPECT_EQ(a->cacheSize, 0);

  int32_t bytes, records;
  RecordCacheLimits(a, bytes, records);
  EXPECT_EQ(bytes, 2096640);
  EXPECT_EQ(records, 2096640 / 7);
}

TEST_F(RecordIoTest, LargeRecordsShrinkTheWindowToTheBudget) {
  // 4,000 bytes a record: 60,397,920 / 4,000 = 15,099 records at most.
  std::vector<RawField> f(16, RawField{"F", 'C', 250, 0});
  for (size_t i = 0; i < f.size(); ++i) f[i].name = "F" + std::to_string(i);
  std::vector<std::string> recs(16000, " " + std::string(3999, 'x'));
  WriteBytes(dir_ / "BIG.DBF", BuildDbf(f, recs));
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("BIG", a, false, false, nullptr, 0, 2), 0);
  ASSERT_EQ(a->recordLength, 4001);
  ASSERT_EQ(SetupRecordCache(a, 16000, 0, 2), 0);
  EXPECT_GT(a->cacheSize, 0);
  EXPECT_LE(static_cast<int64_t>(a->cacheSize) * 4001, kCacheBudget);
  EXPECT_LT(a->cacheSize, 16000);
}

TEST_F(RecordIoTest, FlushAllAndFileMode) {
  WorkArea *a = Numbered("A.DBF", 30);
  WorkArea *b = Numbered("B.DBF", 30, 0);
  ASSERT_EQ(SetupRecordCache(a, 30, 0, 0), 0);
  ASSERT_EQ(Read(a, 1), " 000001");
  ASSERT_EQ(WriteRecord(a, 3, Record(" FLUSHD").data()), 0);
  ASSERT_EQ(FlushAllRecordCaches(), 0);
  EXPECT_EQ(OnDisk("A.DBF", 3, 7, a->headerLength), " FLUSHD");
  EXPECT_EQ(WorkAreaFileMode(a), 2);
  EXPECT_EQ(WorkAreaFileMode(b), 0);
  EXPECT_EQ(WorkAreaFileMode(nullptr), 255);
}

TEST_F(RecordIoTest, NaturalOrderStepping) {
  WorkArea *a = Numbered("T.DBF", 3);
  int32_t r = -5;
  ASSERT_EQ(FirstRecNo(a, nullptr, r), 0);
  EXPECT_EQ(r, 1);
  std::vector<int32_t> seen;
  for (r = 0; NextRecNo(a, nullptr, r) == 0 && r != 0;) seen.push_back(r);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
  r = 3;
  PrevRecNo(a, nullptr, r);
  EXPECT_EQ(r, 2);
  r = 1;
  PrevRecNo(a, nullptr, r);
  EXPECT_EQ(r, 0);
  a->pendingFind = 3;
  r = 1;
  PrevRecNo(a, nullptr, r);
  EXPECT_EQ(r, 0) << "a step back ignores the pending FIND position";
  NextRecNo(a, nullptr, r);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(a->pendingFind, 0);
}

std::vector<int32_t> ScopeRun(WorkArea *a, int mode, int32_t s, int direction = 0) {
  std::vector<int32_t> out;
  int32_t r = 0;
  std::vector<uint8_t> buf(static_cast<size_t>(a->recordLength));
  if (ScopeFirstRecNo(a, buf.data(), nullptr, r, mode, s, nullptr) != 0) return {-1};
  int guard = 0;
  while (r != 0 && ++guard < 100) {
    out.push_back(r);
    if (ScopeNextRecNo(a, nullptr, direction, r, mode, s) != 0) return {-1};
  }
  return out;
}

TEST_F(RecordIoTest, ScopeModesWithoutIndex) {
  WorkArea *a = Numbered("T.DBF", 6);
  struct Case {
    int mode;
    int32_t s;
    std::vector<int32_t> want;
  } cases[] = {
      {smEqual, 3, {3}},
      {smAfter, 3, {4, 5, 6}},
      {smBefore, 3, {1, 2}},
      {smBefore, 1, {}},
      {smFrom, 3, {3, 4, 5, 6}},
      {smUpTo, 3, {1, 2, 3}},
      {smFromOn, 3, {3, 4, 5, 6}},
      {smNotEqual, 3, {1, 2, 4, 5, 6}},
      {smNotEqual, 1, {2, 3, 4, 5, 6}},
      {smEqual, 0, {1, 2, 3, 4, 5, 6}},  // no scope record: the whole table
      {smAfter, 6, {}},
  };
  for (auto &c : cases) {
    std::vector<int32_t> got = ScopeRun(a, c.mode, c.s);
    if (c.mode == smAfter && c.s == 6) {
      // Starts past the end: the caller's read of record 7 fails.
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0], 7);
      continue;
    }
    EXPECT_EQ(got, c.want) << "mode " << c.mode << " s " << c.s;
  }
  int32_t r = 0;
  ScopeNextRecNo(a, nullptr, 2, r = 4, smFrom, 1);
  EXPECT_EQ(r, 0) << "direction 2 stops";
  r = 6;
  ScopeNextRecNo(a, nullptr, 1, r, smFromOn, 3);
  EXPECT_EQ(r, 5);
  a->pendingFind = 5;
  std::vector<uint8_t> buf(7);
  ScopeFirstRecNo(a, buf.data(), nullptr, r, smFrom, 0, nullptr);
  EXPECT_EQ(r, 5);
  EXPECT_EQ(a->pendingFind, 0);
}

// An index held in a map, standing in for the index files.
struct FakeIndex {
  std::multimap<std::string, int32_t> entries;
  int inserts = 0, replaces = 0, closes = 0;
  bool failInsert = false;
  bool deleted = false;
};
FakeIndex *Fake(IndexHandle *h) { return reinterpret_cast<FakeIndex *>(h); }

class IndexedTest : public RecordIoTest {
 protected:
  void SetUp() override {
    RecordIoTest::SetUp();
    saved_ = IndexHooks;
    savedFreeExpr_ = FreeExprHook;
    IndexHooks.keyText = [](WorkArea *, NExType *, const uint8_t *rec, std::string &key) -> int32_t {
      key.assign(reinterpret_cast<const char *>(rec) + 1, 3);  // first three characters
      return 0;
    };
    IndexHooks.insert = [](IndexHandle *h, const std::string &k, int32_t rec) -> int32_t {
      if (Fake(h)->failInsert) return 21010101;
      Fake(h)->entries.emplace(k, rec);
      ++Fake(h)->inserts;
      return 0;
    };
    IndexHooks.replace = [](IndexHandle *h, const std::string &o, const std::string &k, int32_t rec) -> int32_t {
      auto &m = Fake(h)->entries;
      for (auto it = m.begin(); it != m.end(); ++it)
        if (it->first == o && it->second == rec) {
          m.erase(it);
          break;
        }
      m.emplace(k, rec);
      ++Fake(h)->replaces;
      return 0;
    };
    IndexHooks.close = [](IndexHandle *h, bool keep) -> int32_t {
      ++Fake(h)->closes;
      Fake(h)->deleted = !keep;
      return 0;
    };
    IndexHooks.free = [](IndexHandle *) {};
    IndexHooks.fileName = [](IndexHandle *) { return std::string("T.NDX"); };
    IndexHooks.pages = [](IndexHandle *) -> int32_t { return 1; };
    IndexHooks.first = [](IndexHandle *h, int32_t &rec) -> int32_t {
      rec = Fake(h)->entries.empty() ? 0 : Fake(h)->entries.begin()->second;
      return 0;
    };
    IndexHooks.next = [](IndexHandle *h, int32_t &rec) -> int32_t {
      auto &m = Fake(h)->entries;
      if (rec == 0) return rec = m.empty() ? 0 : m.begin()->second, 0;
      for (auto it = m.begin(); it != m.end(); ++it)
        if (it->second == rec) {
          ++it;
          rec = it == m.end() ? 0 : it->second;
          return 0;
        }
      rec = 0;
      return 0;
    };
    IndexHooks.prev = [](IndexHandle *h, int32_t &rec) -> int32_t {
      auto &m = Fake(h)->entries;
      int32_t before = 0;
      for (auto &e : m) {
        if (e.second == rec) break;
        before = e.second;
      }
      rec = before;
      return 0;
    };
    IndexHooks.find = [](IndexHandle *h, const std::string &key, int32_t tie, int32_t &rec) -> int32_t {
      auto &m = Fake(h)->entries;
      for (auto &e : m)
        if (e.first > key || (e.first == key && e.second >= tie)) return rec = e.second, 0;
      rec = 0;
      return 0;
    };
    FreeExprHook = [](NExType *) {};
  }
  void TearDown() override {
    RecordIoTest::TearDown();
    IndexHooks = saved_;
    // Left in place, the stand-in would leak every key expression later tests compile.
    FreeExprHook = savedFreeExpr_;
  }
  // Table of names, indexed on their first three letters.
  WorkArea *Indexed(FakeIndex &ix) {
    WriteBytes(dir_ / "I.DBF", BuildDbf({{"NAME", 'C', 6, 0}}, {" delta ", " alpha ", " charly", " bravo "}));
    WorkArea *a = nullptr;
    EXPECT_EQ(OpenTable("I", a, false, false, nullptr, 0, 2), 0);
    ix.entries = {{"del", 1}, {"alp", 2}, {"cha", 3}, {"bra", 4}};
    a->masterIndex = reinterpret_cast<IndexHandle *>(&ix);
    return a;
  }
  IndexServices saved_{};
  void (*savedFreeExpr_)(NExType *) = nullptr;
};

TEST_F(IndexedTest, IndexFollowsWrites) {
  FakeIndex ix;
  WorkArea *a = Indexed(ix);
  ASSERT_EQ(WriteRecord(a, 1, Record(" delTA!").data()), 0);
  EXPECT_EQ(ix.replaces, 0) << "key unchanged: index untouched";
  ASSERT_EQ(WriteRecord(a, 1, Record(" echo  ").data()), 0);
  EXPECT_EQ(ix.replaces, 1);
  EXPECT_EQ(ix.entries.count("del"), 0u);
  EXPECT_EQ(ix.entries.find("ech")->second, 1);
  ASSERT_EQ(WriteRecord(a, 5, Record(" foxtr ").data()), 0);
  EXPECT_EQ(ix.inserts, 1);
  EXPECT_EQ(ix.entries.find("fox")->second, 5);
  a->masterIndex = nullptr;
}

TEST_F(IndexedTest, FailedIndexUpdateDropsTheIndexButKeepsTheRecord) {
  FakeIndex ix;
  WorkArea *a = Indexed(ix);
  ix.failInsert = true;
  a->pendingFind = 2;
  EXPECT_EQ(WriteRecord(a, 5, Record(" golf  ").data()), 20030800);
  EXPECT_EQ(a->masterIndex, nullptr);
  EXPECT_EQ(ix.closes, 1);
  EXPECT_TRUE(ix.deleted);
  EXPECT_EQ(a->pendingFind, 0);
  EXPECT_EQ(a->recordCount, 5);
  EXPECT_EQ(Read(a, 5), " golf  ");
}

TEST_F(IndexedTest, IndexOrderAndScopes) {
  FakeIndex ix;
  WorkArea *a = Indexed(ix);
  std::vector<int32_t> order;
  int32_t r = 0;
  ASSERT_EQ(FirstRecNo(a, a->masterIndex, r), 0);
  for (; r != 0; NextRecNo(a, a->masterIndex, r)) order.push_back(r);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 4, 3, 1}));  // alpha bravo charly delta

  // Scope from record 4 (bravo) starts at its place in key order.
  std::vector<uint8_t> buf(7);
  std::vector<int32_t> from;
  ASSERT_EQ(ScopeFirstRecNo(a, buf.data(), a->masterIndex, r, smFrom, 4, nullptr), 0);
  while (r != 0) {
    from.push_back(r);
    ScopeNextRecNo(a, a->masterIndex, 0, r, smFrom, 4);
  }
  EXPECT_EQ(from, (std::vector<int32_t>{4, 3, 1}));
  r = 1;
  ASSERT_EQ(PrevRecNo(a, a->masterIndex, r), 0);
  EXPECT_EQ(r, 3);

  IndexHandle *ih = a->masterIndex;
  NExType *k = nullptr;
  a->pendingFind = 4;
  ASSERT_EQ(CloseAreaIndex(a, ih, k, true, true), 0);
  EXPECT_EQ(ih, nullptr);
  EXPECT_EQ(a->pendingFind, 0);
  EXPECT_FALSE(ix.deleted);
  a->masterIndex = nullptr;
}

TEST_F(IndexedTest, CloseAllIndexesKeepsFilesAndDropsWindows) {
  FakeIndex ix;
  WorkArea *a = Indexed(ix);
  ASSERT_EQ(SetupRecordCache(a, 0, 0, 0), 0);
  EXPECT_EQ(a->cacheSize, 0) << "four records: below the smallest window";
  ASSERT_EQ(CloseAllIndexes(), 0);
  EXPECT_EQ(a->masterIndex, nullptr);
  EXPECT_EQ(ix.closes, 1);
  EXPECT_FALSE(ix.deleted);
}

TEST_F(IndexedTest, TableWithLargeIndexIsCachedOnlyWhole) {
  FakeIndex ix;
  WorkArea *a = Numbered("W.DBF", 1000);
  a->masterIndex = reinterpret_cast<IndexHandle *>(&ix);
  IndexHooks.pages = [](IndexHandle *) -> int32_t { return 3; };
  ASSERT_EQ(SetupRecordCache(a, 0, 10, 1), 0);
  EXPECT_EQ(a->cacheSize, 1000);
  ASSERT_EQ(RebuildRecordCaches(), 0);
  EXPECT_EQ(a->cacheSize, 1000);
  a->masterIndex = nullptr;
}

}  // namespace

namespace {

class RecordIoMoreTest : public TableTest {};

TEST_F(RecordIoMoreTest, OpenWithCacheFlagBuildsTheWindowFirst) {
  std::vector<std::string> recs(100, " x");
  WriteBytes(dir_ / "C.DBF", BuildDbf({{"A", 'C', 1, 0}}, recs));
  static int windowAtDefinition = -1;
  ReadTableDefinitionHook = [](WorkArea *a, int, void *) -> int32_t {
    windowAtDefinition = a->cacheSize;
    return 0;
  };
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTableByFlags("C", a, otBase | otCacheFirst | otNoSearch, nullptr), 0);
  EXPECT_EQ(windowAtDefinition, 100);
  ReadTableDefinitionHook = [](WorkArea *, int, void *) -> int32_t { return 0; };
}

TEST_F(RecordIoMoreTest, PendingErrorSkipsTheHeaderDateButNotTheRecords) {
  WriteBytes(dir_ / "P.DBF", BuildDbf({{"A", 'C', 1, 0}}, {" x"}));
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("P", a, false, false, nullptr, 0, 2), 0);
  ASSERT_EQ(WriteRecord(a, 2, reinterpret_cast<const uint8_t *>(" y")), 0);
  PushErr(24010101);
  ASSERT_EQ(CloseWorkArea(a, true), 0);
  auto b = ReadBytes(dir_ / "P.DBF");
  EXPECT_EQ(b[1], 124) << "date as before";
  EXPECT_EQ(b[4], 2) << "the count was kept current by the append";
  EXPECT_EQ(b.back(), 'y');
}

}  // namespace
