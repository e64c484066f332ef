/*
 * Drives a fixed-capacity record list through creation, indexed access, sorting, file transfer and
 * buffered spooling, then checks the raw block allocator beneath. Lists live in a process-wide
 * registry with unique names, so a list that outlives its test takes a slot and a name from later
 * ones. Records count from 1. Creation, sorting and file calls return a numeric code with 0 for
 * success, while put and get report through the error stack that the fixture builds before a test
 * body and frees after it.
 */
#include "support/HSuh58.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/HSbytes.h"

namespace fs = std::filesystem;

namespace {

struct ListTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    ASSERT_TRUE(CreateErrorStack());
    // Test name and process id together keep parallel test processes out of one another's
    // directory. A reused id could still meet old files, which is why the directory is removed
    // before it is created.
    dir = fs::temp_directory_path() /
          ("vx_lists_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    FreeErrorStack();
    fs::remove_all(dir);
  }
  std::string Path(const char *name) const { return (dir / name).string(); }
  // Binary mode keeps line endings as they are on disk. A file that cannot be opened gives an
  // empty string, the same as an empty file.
  static std::string Slurp(const std::string &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Replaces any earlier content. The stream closes on return, so the bytes are in the file before
  // the next call opens it.
  static void Spit(const std::string &p, const std::string &text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
  }
};

// Reads the first four bytes of record i as a little-endian int32, so the record size must be at
// least 4.
int32_t Rec(const RecordList &l, int i) { return GetLEI32(l.Record(i)); }

// The size limit applies to capacity times record size: 1025 * 65536 = 67174400 is refused, while
// 1024 * 65536 = 67108864 equals kMaxListBytes and passes. Capacity 0 gives 1040401, the code
// GetBlock returns for a request of zero bytes.
TEST_F(ListTest, CreationErrors) {
  struct Case {
    const char *name;
    int32_t capacity, recordSize, expected;
  } cases[] = {
      {"", 10, 4, 4020301},           {"X", 10, 1048577, 4020201}, {"X", 10, 0, 4020101},
      {"X", 1025, 65536, 4020401},    {"X", -1, 4, 4020401},       {"X", 0, 4, 1040401},
  };
  for (const auto &c : cases) {
    RecordList l;
    EXPECT_EQ(CreateRecordList(l, c.name, c.capacity, c.recordSize, 1), c.expected) << c.name << c.capacity;
    EXPECT_FALSE(IsListValid(l));
    // A failed creation leaves no registry entry behind.
    for (int i = 1; i <= kListRegistrySize; ++i) {
      // Declared inside the loop so that a slot which sets no name cannot show the name of the
      // slot before it.
      std::string n;
      ListRegistryEntry(i, &n);
      EXPECT_NE(n, "X");
    }
  }
  RecordList big;
  EXPECT_EQ(CreateRecordList(big, "BIG", 1024, 65536, 1), 0);
  EXPECT_EQ(big.Capacity * static_cast<int64_t>(big.RecSize), kMaxListBytes);
}

TEST_F(ListTest, NamesAndDescriptorsAreUnique) {
  RecordList a, b;
  ASSERT_EQ(CreateRecordList(a, "SYSErrorsT", 5, 8, 1), 0);
  EXPECT_EQ(CreateRecordList(b, "SYSErrorsT", 5, 8, 1), 4020601);
  // "Other" is a free name, so the refusal comes from the descriptor, which already owns a list.
  // The checks below show that this list keeps its name and registration.
  EXPECT_EQ(CreateRecordList(a, "Other", 5, 8, 1), 4020501);
  EXPECT_EQ(CreateRecordList(b, "syserrorst", 5, 8, 1), 0);  // case counts
  EXPECT_TRUE(IsListRegistered(a));
  EXPECT_EQ(ListName(a), "SYSErrorsT");
  EXPECT_EQ(a.Kind, 1);
  EXPECT_EQ(a.LiveMark, 'W');
}

TEST_F(ListTest, SlotsAreTakenFromTheTopAndNamesCutTo32) {
  // Finds the highest free slot instead of assuming the last one, because other lists may already
  // be registered.
  int top = 0;
  for (int i = kListRegistrySize; i >= 1 && top == 0; --i)
    if (!ListRegistryEntry(i)) top = i;
  ASSERT_GT(top, 1);
  RecordList a, b;
  ASSERT_EQ(CreateRecordList(a, std::string(40, 'N'), 1, 1, 1), 0);
  ASSERT_EQ(CreateRecordList(b, "B", 1, 1, 1), 0);
  EXPECT_EQ(a.Slot, top);
  // The slot right below may be taken, so b is just required to be lower, not to be top - 1.
  EXPECT_LT(b.Slot, top);
  EXPECT_EQ(ListName(a), std::string(32, 'N'));
  // The cut name is the one compared.
  RecordList c;
  EXPECT_EQ(CreateRecordList(c, std::string(33, 'N'), 1, 1, 1), 4020601);
}

TEST_F(ListTest, RegistryHolds256Lists) {
  // Held by pointer so that descriptors stay at one address while the vector grows.
  std::vector<std::unique_ptr<RecordList>> lists;
  int32_t r = 0;
  // Runs until creation fails, so the last descriptor pushed is the refused one. The number of
  // rounds depends on how many slots were free at the start.
  while (r == 0) {
    lists.push_back(std::make_unique<RecordList>());
    r = CreateRecordList(*lists.back(), "L" + std::to_string(lists.size()), 1, 1, 1);
  }
  EXPECT_EQ(r, 4020701);
  int live = 0;
  for (int i = 1; i <= kListRegistrySize; ++i) live += ListRegistryEntry(i) != nullptr;
  EXPECT_EQ(live, kListRegistrySize);
  lists.clear();  // descriptors going away free their lists
  for (int i = 1; i <= kListRegistrySize; ++i) {
    std::string n;
    ListRegistryEntry(i, &n);
    // rfind with position 0 tests for a prefix: it gives 0 for a name starting with L and npos
    // otherwise.
    EXPECT_EQ(n.rfind("L", 0), std::string::npos) << n;
  }
}

// Index 0 means the next record. After a get of record 2, two index-0 gets read record 3 (33) and
// record 4, which was not yet written. Reading past Count moves Position but leaves Count alone.
TEST_F(ListTest, PutAndGetByIndex) {
  RecordList l;
  ASSERT_EQ(CreateRecordList(l, "PG", 10, 4, 1), 0);
  for (int32_t v : {11, 22, 33}) ListPut(l, 0, &v);
  EXPECT_EQ(l.Count, 3);
  EXPECT_EQ(l.Position, 3);
  int32_t v = 0;
  ListGet(l, 2, &v);
  EXPECT_EQ(v, 22);
  EXPECT_EQ(l.Position, 2);
  ListGet(l, 0, &v);
  EXPECT_EQ(v, 33);
  ListGet(l, 0, &v);  // beyond Count, within Capacity: the zero-filled block
  EXPECT_EQ(v, 0);
  EXPECT_EQ(l.Count, 3);
  int32_t w = 77;
  // Writing past Count raises it to the index written, from 3 to 10 here, so the skipped records
  // now count as part of the list.
  ListPut(l, 10, &w);
  EXPECT_EQ(l.Count, 10);
  ListToEnd(l);
  EXPECT_TRUE(ListAtEnd(l));
  ListRewind(l);
  EXPECT_EQ(l.Position, 0);
  EXPECT_FALSE(ListAtEnd(l));
  EXPECT_EQ(ListCount(l), 10);
  // Put and get hand back no code, so a pending error is the sign that one of the calls above went
  // wrong.
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ListTest, IndexBeyondCapacityIsReportedThroughTheHook) {
  RecordList l;
  ASSERT_EQ(CreateRecordList(l, "EDGE", 10, 4, 1), 0);
  int32_t v = 5, got = 99;
  ListPut(l, 11, &v);
  EXPECT_EQ(l.Count, 0);
  ListGet(l, 11, &got);
  EXPECT_EQ(got, 99);
  // A refused get still moves Position when the index is positive, and the index-0 get below goes
  // on from there to 12. A negative index leaves Position where it was.
  EXPECT_EQ(l.Position, 11);
  ListGet(l, 0, &got);  // the next index-0 get reports again
  EXPECT_EQ(l.Position, 12);
  ListGet(l, -1, &got);
  EXPECT_EQ(l.Position, 12);
  ListPut(l, -3, &v);
  // The texts read operation, list name, index. Puts give 1, gets give 2, or 3 for a negative
  // index. The third text holds 12, not 0, because index 0 is resolved before the range check.
  const char *texts[] = {"1/EDGE/11", "2/EDGE/11", "2/EDGE/12", "3/EDGE/-1", "1/EDGE/-3"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ErrorSlot(i + 1).id, 4120101);
    EXPECT_EQ(ErrorSlot(i + 1).extra, texts[i]);
  }
  EXPECT_EQ(got, 99);
  // Reports before any hook is installed are dropped.
  FreeErrorStack();
  // The buffer stays untouched without an error stack too, so the range check does not depend on
  // reporting.
  ListGet(l, 50, &got);
  EXPECT_EQ(got, 99);
}

// A descriptor without a list is caught by put and get through the error stack, and by the other
// calls through their return codes. ListSort uses the same code here as for a bad range or key.
TEST_F(ListTest, AListThatIsNotAliveIsNeverTouched) {
  RecordList l;
  int32_t v = 1;
  ListPut(l, 1, &v);
  ListGet(l, 1, &v);
  EXPECT_EQ(ErrorSlot(1).id, 4120101);
  EXPECT_EQ(ListMoveBytes(l, &v, 4, 1, 1), 4030101);
  EXPECT_EQ(ListSort(l, 1, 1, 1, 0), 4080101);
}

TEST_F(ListTest, TruncateKeepsOrZeroFills) {
  RecordList l;
  ASSERT_EQ(CreateRecordList(l, "TR", 8, 4, 1), 0);
  for (int32_t v = 1; v <= 6; ++v) ListPut(l, 0, &v);
  // The index names the first record to drop, so 5 keeps records 1 to 4, and 1 empties the list.
  // Position goes back to 0.
  ListTruncate(l, 5);
  EXPECT_EQ(l.Count, 4);
  EXPECT_EQ(l.Position, 0);
  EXPECT_EQ(Rec(l, 4), 4);
  ListTruncate(l, 20);  // beyond the capacity: nothing changes
  EXPECT_EQ(l.Count, 4);
  ListTruncate(l, 1);
  EXPECT_EQ(l.Count, 0);
  // Reads the whole capacity, past Count, because later index-0 gets may reach these records and
  // expect zeros.
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(Rec(l, i), 0);
}

TEST_F(ListTest, MoveBytesStaysInsideTheBlock) {
  RecordList l;
  ASSERT_EQ(CreateRecordList(l, "MB", 4, 8, 1), 0);
  char in[16] = "abcdefghijklmno", out[16] = {};
  // The block is 4 * 8 = 32 bytes and record 3 starts at byte 16, so 16 bytes end exactly at its
  // end. A move may span several records. The last argument is 1 to copy into the list and 0 to
  // copy out.
  EXPECT_EQ(ListMoveBytes(l, in, 16, 3, 1), 0);
  EXPECT_EQ(std::memcmp(l.Record(3), "abcdefgh", 8), 0);
  EXPECT_EQ(ListMoveBytes(l, out, 16, 3, 0), 0);
  EXPECT_EQ(std::string(out, 15), "abcdefghijklmno");
  // 17 bytes from record 3 end one past the block, and index 5 starts right at its end. The other
  // rows start before the block, have a negative length, or exceed the full 32 bytes.
  struct {
    int32_t bytes, index;
  } outside[] = {{17, 3}, {1, 5}, {1, 0}, {-1, 1}, {33, 1}, {8, -100}};
  for (const auto &o : outside) EXPECT_EQ(ListMoveBytes(l, in, o.bytes, o.index, 1), 4030201) << o.bytes << o.index;
  char all[32];
  EXPECT_EQ(ListMoveBytes(l, all, 32, 1, 0), 0);
  EXPECT_EQ(std::memcmp(all + 16, "abcdefgh", 8), 0);
}

TEST_F(ListTest, SortByEachKeyType) {
  RecordList l;
  ASSERT_EQ(CreateRecordList(l, "SORT", 6, 12, 1), 0);
  // byte at 1, word at 2, int32 at 4, short string at 8
  struct R {
    uint8_t b;
    // 65535 would sort first if read as signed, and 256 would come before 1 if the little-endian
    // bytes were compared in storage order.
    uint16_t w;
    int32_t i;
    std::string s;
  } rows[] = {{5, 300, -7, "dd"}, {1, 2, 100, "a"}, {9, 65535, 0, "b"},
              {3, 256, -100000, "ab"}, {7, 1, 5, ""}, {2, 1000, 6, "c"}};
  auto fill = [&] {
    // Emptying first makes the index-0 puts start again at record 1.
    ListTruncate(l, 1);
    for (const R &r : rows) {
      uint8_t rec[12] = {};
      rec[0] = r.b;
      PutLE16(rec + 1, r.w);
      PutLE32(rec + 3, static_cast<uint32_t>(r.i));
      rec[7] = static_cast<uint8_t>(r.s.size());
      std::memcpy(rec + 8, r.s.data(), r.s.size());
      ListPut(l, 0, rec);
    }
  };
  // Turns the key column into text so that one expected-value type serves the four key types. Key
  // positions count from 1 while these offsets count from 0, so key position 4 is p + 3.
  auto column = [&](int keyType) {
    std::vector<std::string> out;
    for (int i = 1; i <= l.Count; ++i) {
      const uint8_t *p = l.Record(i);
      switch (keyType) {
        case 0: out.push_back(std::to_string(p[0])); break;
        case 1: out.push_back(std::to_string(GetLE16(p + 1))); break;
        case 2: {
          out.push_back(std::to_string(GetLEI32(p + 3)));
          break;
        }
        default: out.push_back(std::string(reinterpret_cast<const char *>(p + 8), p[7])); break;
      }
    }
    return out;
  };
  struct {
    int keyPos, keyType;
    std::vector<std::string> expected;
  } cases[] = {
      {1, 0, {"1", "2", "3", "5", "7", "9"}},
      {2, 1, {"1", "2", "256", "300", "1000", "65535"}},
      {4, 2, {"-100000", "-7", "0", "5", "6", "100"}},
      {8, 3, {"", "a", "ab", "b", "c", "dd"}},
  };
  for (const auto &c : cases) {
    // Refilled for each key type, so that a sort does not start from the order left by the
    // previous one.
    fill();
    EXPECT_EQ(ListSort(l, 1, kSortToCount, c.keyPos, c.keyType), 0);
    EXPECT_EQ(column(c.keyType), c.expected) << "key type " << c.keyType;
  }
  // A length byte larger than the record is read only up to the record's end.
  fill();
  // Text starts at offset 8 of a 12-byte record, leaving 4 bytes. Length 255 is therefore compared
  // as "bbbb", which lands between "b" and "dd". The stored length byte moves with its record
  // unchanged.
  l.Record(6)[7] = 255;
  std::memcpy(l.Record(6) + 8, "bbbb", 4);
  EXPECT_EQ(ListSort(l, 1, kSortToCount, 8, 3), 0);
  std::vector<std::string> texts;
  for (int i = 1; i <= 6; ++i)
    texts.emplace_back(reinterpret_cast<const char *>(l.Record(i) + 8), std::min<int>(l.Record(i)[7], 4));
  EXPECT_EQ(texts, (std::vector<std::string>{"", "a", "ab", "b", "bbbb", "dd"}));
  EXPECT_EQ(l.Record(5)[7], 255);
  fill();
  EXPECT_EQ(ListSort(l, 3, 3, 1, 0), 0);  // one record: nothing to do
  EXPECT_EQ(column(0), (std::vector<std::string>{"5", "1", "9", "3", "7", "2"}));
  // Records 2 to 4 hold 1, 9, 3 and become 1, 3, 9, while the records outside the range stay in
  // place.
  EXPECT_EQ(ListSort(l, 2, 4, 1, 0), 0);  // part of the list
  EXPECT_EQ(column(0), (std::vector<std::string>{"5", "1", "3", "9", "7", "2"}));
}

TEST_F(ListTest, SortRefusesRangesAndKeysOutsideTheList) {
  RecordList l;
  ASSERT_EQ(CreateRecordList(l, "SR", 4, 4, 1), 0);
  // The key must fit in the 4-byte record: an int32 at position 2 would need bytes 2 to 5, and a
  // word at 4 would need byte 5. Key type 7 is not one of the four types.
  struct {
    int32_t from, to, keyPos, keyType;
  } bad[] = {{1, 0, 1, 0}, {3, 2, 1, 0}, {0, 2, 1, 0}, {1, 5, 1, 0}, {1, 2, 0, 0},
             {1, 2, 2, 2}, {1, 2, 4, 1}, {1, 2, 1, 7}};
  for (const auto &b : bad) EXPECT_EQ(ListSort(l, b.from, b.to, b.keyPos, b.keyType), 4080101) << b.from << b.to;
  // Nothing was put, so Count is 0, yet 1 to 2 is accepted: the range is checked against the
  // capacity.
  EXPECT_EQ(ListSort(l, 1, 2, 1, 2), 0);
}

// A full 64 MiB list in any order, many equal keys included, sorts without deep recursion.
TEST_F(ListTest, SortsA64MiBList) {
  RecordList l;
  // 2^20 records of 64 bytes make 67108864 bytes, the largest list that can be created.
  const int32_t n = 1 << 20;
  ASSERT_EQ(CreateRecordList(l, "BIGSORT", n, 64, 1), 0);
  std::mt19937 rng(7);
  for (int pattern = 0; pattern < 4; ++pattern) {
    for (int32_t i = 1; i <= n; ++i) {
      // The patterns are descending, ascending, random with just 16 distinct keys, and one key
      // throughout. The fixed seed makes the random one repeatable.
      int32_t key = pattern == 0 ? n - i : pattern == 1 ? i : pattern == 2 ? static_cast<int32_t>(rng() % 16) : 42;
      PutLE32(l.Record(i) + 4, static_cast<uint32_t>(key));
    }
    // Writing through Record does not change Count, and kSortToCount takes its upper bound from
    // it.
    l.Count = n;
    ASSERT_EQ(ListSort(l, 1, kSortToCount, 5, 2), 0);
    for (int32_t i = 2; i <= n; ++i) {
      const int32_t a = GetLEI32(l.Record(i - 1) + 4), b = GetLEI32(l.Record(i) + 4);
      ASSERT_LE(a, b) << "pattern " << pattern << " at " << i;
    }
  }
}

// An order that makes the middle record the largest of every part, so each partition
// splits off one record: recursing into both parts would go 8000 calls deep. The sort
// runs on a thread with a 256 KiB stack.
TEST_F(ListTest, WorstCaseOrderSortsOnASmallStack) {
  const int32_t n = 8000;
  std::vector<int32_t> label(n + 1), value(n + 1);
  for (int32_t i = 1; i <= n; ++i) label[i] = i;
  // Plays the sort's swaps on labels that remember original positions: the middle record gets the
  // largest remaining value, then moves to the end. For n = 3, value[2] = 3, then value[1] = 2,
  // then value[3] = 1, giving the order 2, 3, 1.
  for (int32_t hi = n; hi >= 1; --hi) {
    int32_t mid = 1 + (hi - 1) / 2;
    value[label[mid]] = hi;
    std::swap(label[mid], label[hi]);
  }
  // Static, like result, because a lambda passed as a plain function pointer cannot capture
  // locals.
  static RecordList l;
  ASSERT_EQ(CreateRecordList(l, "WORST", n, 4, 1), 0);
  for (int32_t i = 1; i <= n; ++i) ListPut(l, i, &value[i]);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 256 KiB over 8000 nested calls would leave about 32 bytes for each, too little for a stack
  // frame per record.
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t t;
  static int32_t result;
  // A value ListSort does not return on success, so a thread that did not finish the sort cannot
  // pass for one that did.
  result = -1;
  ASSERT_EQ(pthread_create(&t, &attr, [](void *) -> void * {
    result = ListSort(l, 1, kSortToCount, 1, 2);
    return nullptr;
  }, nullptr), 0);
  // Joining comes before any look at result or the list, since the thread writes both.
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(result, 0);
  // The values are 1 to n once each, so record i must hold exactly i. This also catches lost or
  // doubled records, which an order check would miss.
  for (int32_t i = 1; i <= n; ++i) ASSERT_EQ(Rec(l, i), i);
  // The static descriptor outlives the test, so its list must be freed by hand. Otherwise "WORST"
  // would stay registered and a repeated run in the same process would be refused.
  FreeRecordList(l);
}

TEST_F(ListTest, SaveAndLoadFile) {
  RecordList l, m;
  ASSERT_EQ(CreateRecordList(l, "SAVE", 10, 100, 1), 0);
  for (int i = 1; i <= 7; ++i) {
    std::vector<uint8_t> r(100, static_cast<uint8_t>(i));
    ListPut(l, 0, r.data());
  }
  std::string p = Path("DATA.BIN");
  ASSERT_EQ(ListSaveFile(l, p, 1, false), 0);
  // Seven records of 100 bytes: the file holds Count records, not the capacity of 10.
  EXPECT_EQ(fs::file_size(p), 700u);
  ASSERT_EQ(CreateRecordList(m, "LOAD", 10, 100, 1), 0);
  int64_t offset = 0;
  // A record count of 0 loads everything from the offset on.
  ASSERT_EQ(ListLoadFile(m, p, 0, offset), 0);
  EXPECT_EQ(m.Count, 7);
  EXPECT_EQ(std::memcmp(m.Data, l.Data, 700), 0);
  // A window of records: 5 from byte 500 reach the end, so 2 are read and the offset is 0.
  offset = 500;
  ASSERT_EQ(ListLoadFile(m, p, 5, offset), 0);
  EXPECT_EQ(m.Count, 2);
  EXPECT_EQ(offset, 0);
  // Byte 500 is where the sixth record starts, and its bytes were filled with 6.
  EXPECT_EQ(m.Record(1)[0], 6);
  offset = 100;
  ASSERT_EQ(ListLoadFile(m, p, 3, offset), 0);
  // Three records from byte 100 end at 400, before the end of the file, so the offset comes back
  // as the place to continue.
  EXPECT_EQ(offset, 400);
  EXPECT_EQ(m.Count, 3);
  // A partial last record counts as one.
  Spit(Path("PART.BIN"), std::string(250, 'x'));
  offset = 0;
  ASSERT_EQ(ListLoadFile(m, Path("PART.BIN"), 0, offset), 0);
  EXPECT_EQ(m.Count, 3);
  EXPECT_EQ(m.Position, 0);
  // More than the list holds is refused before anything is read.
  RecordList small;
  ASSERT_EQ(CreateRecordList(small, "SMALL", 5, 100, 1), 0);
  offset = 0;
  // The whole file has 7 records and the list holds 5. Asking for 6 outright, as below, gives a
  // different code.
  EXPECT_EQ(ListLoadFile(small, p, 0, offset), 3020201);
  EXPECT_EQ(ListLoadFile(small, p, 6, offset), 4040301);
  RecordList none;
  EXPECT_EQ(ListLoadFile(none, p, 0, offset), 4040101);
  EXPECT_EQ(ListSaveFile(none, p, 1, false), 4050101);
  EXPECT_EQ(ListLoadFile(m, Path("MISSING.BIN"), 0, offset), 2040203);
  // Save in mode 0 appends, mode 3 refuses.
  ASSERT_EQ(ListSaveFile(l, p, 0, false), 0);
  // The second save adds another 700 bytes behind the first.
  EXPECT_EQ(fs::file_size(p), 1400u);
  EXPECT_EQ(ListSaveFile(l, p, 3, false), 3030101);
}

// A record is a length byte followed by up to RecSize - 1 characters. CR LF and a bare LF both end
// a line, an empty line still makes a record, and the last line needs no line end. Five lines
// after the existing record give Count 6.
TEST_F(ListTest, LoadTextAppendsShortStrings) {
  Spit(Path("LINES.TXT"), "one\r\ntwo two\nthree\n\nfour");
  RecordList l;
  ASSERT_EQ(CreateRecordList(l, "TXT", 10, 5, 1), 0);
  int32_t v = 0;
  uint8_t first[5] = {3, 'z', 'z', 'z', 0};
  ListPut(l, 0, first);
  EXPECT_EQ(ListLoadText(Path("LINES.TXT"), l), 0);
  EXPECT_EQ(l.Count, 6);
  EXPECT_EQ(l.Position, 0);
  auto text = [&](int i) { return std::string(reinterpret_cast<const char *>(l.Record(i) + 1), l.Record(i)[0]); };
  EXPECT_EQ(text(1), "zzz");
  EXPECT_EQ(text(2), "one");
  EXPECT_EQ(text(3), "two ");  // cut to RecSize - 1
  EXPECT_EQ(text(4), "thre");
  EXPECT_EQ(text(5), "");
  EXPECT_EQ(text(6), "four");
  RecordList full;
  ASSERT_EQ(CreateRecordList(full, "FULL", 2, 8, 1), 0);
  EXPECT_EQ(ListLoadText(Path("LINES.TXT"), full), 4070301);
  // The lines that fitted stay in the list even though the call returns an error.
  EXPECT_EQ(full.Count, 2);
  EXPECT_EQ(full.Position, 0);
  EXPECT_EQ(ListLoadText(Path("NONE.TXT"), full), 2070203);
  RecordList none;
  EXPECT_EQ(ListLoadText(Path("LINES.TXT"), none), 4070101);
  (void)v;
}

TEST_F(ListTest, SpoolKeepsTheOrderOfWrites) {
  std::string p = Path("SPOOL.DAT");
  Spit(p, "old");
  SpoolFile s;
  ASSERT_EQ(OpenSpool(s, 10, p, 1, 1, false), 0);
  EXPECT_EQ(s.bufferSize, 8);
  EXPECT_EQ(ListName(s.buffer).rfind("$SP", 0), 0u);
  EXPECT_EQ(fs::file_size(p), 0u);  // mode 1 empties the file
  // Three and four bytes make 7, which fits the 8-byte buffer, so nothing reaches the file yet.
  EXPECT_EQ(SpoolWrite(s, "abc", 3, false), 0);
  EXPECT_EQ(SpoolWrite(s, "defg", 4, false), 0);
  EXPECT_EQ(fs::file_size(p), 0u);  // still buffered
  // The 7 waiting bytes must go out before this block, or the file would start with H.
  EXPECT_EQ(SpoolWrite(s, "HIJKLMNOPQRSTUVWXYZ", 19, false), 0);  // larger than the buffer
  EXPECT_EQ(Slurp(p), "abcdefgHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(SpoolWrite(s, "12345", 5, false), 0);
  // 5 + 4 = 9 exceeds 8, so "12345" is written first and "6789" waits until CloseSpool writes it.
  EXPECT_EQ(SpoolWrite(s, "6789", 4, false), 0);  // does not fit: the buffer goes first
  EXPECT_EQ(CloseSpool(s, false), 0);
  EXPECT_EQ(Slurp(p), "abcdefgHIJKLMNOPQRSTUVWXYZ123456789");
  EXPECT_FALSE(IsListValid(s.buffer));
  EXPECT_EQ(SpoolWrite(s, "x", 1, false), 4100101);
  EXPECT_EQ(CloseSpool(s, false), 4110101);

  // Mode 0 appends; mode 3 refuses an existing file and leaves no buffer behind.
  ASSERT_EQ(OpenSpool(s, 16, p, 1, 0, false), 0);
  EXPECT_EQ(SpoolWrite(s, "+", 1, false), 0);
  EXPECT_EQ(CloseSpool(s, false), 0);
  EXPECT_EQ(Slurp(p), "abcdefgHIJKLMNOPQRSTUVWXYZ123456789+");
  // The failed open must give up its buffer list, which would otherwise hold a registry slot and a
  // name.
  EXPECT_EQ(OpenSpool(s, 16, p, 1, 3, false), 3030101);
  EXPECT_FALSE(IsListValid(s.buffer));
  EXPECT_EQ(s.bufferSize, 0);
  // Buffers are numbered on: two open spools have two names.
  SpoolFile a, b;
  ASSERT_EQ(OpenSpool(a, 8, Path("A.DAT"), 1, 1, false), 0);
  ASSERT_EQ(OpenSpool(b, 8, Path("B.DAT"), 1, 1, false), 0);
  // The buffers are registered lists, and a name already in use is refused, so a shared name would
  // make the second open fail.
  EXPECT_NE(ListName(a.buffer), ListName(b.buffer));
  EXPECT_EQ(CloseSpool(a, false), 0);
  EXPECT_EQ(CloseSpool(b, false), 0);
}

TEST(MemoryBlocks, GetAndFree) {
  // Starts as non-null so that the null check below proves the failed call cleared it.
  void *p = reinterpret_cast<void *>(1);
  EXPECT_EQ(GetBlock(p, 0), 1040401);
  EXPECT_EQ(p, nullptr);
  uint8_t *q = nullptr;
  ASSERT_EQ(GetBlock(q, 1000), 0);
  // Lists rely on this zero fill: reading a record that was not yet written gives zeros.
  EXPECT_TRUE(std::all_of(q, q + 1000, [](uint8_t c) { return c == 0; }));
  EXPECT_EQ(FreeBlock(q, 1000), 0);
  // FreeBlock clears the caller's pointer, which is what turns the second call into one that does
  // nothing.
  EXPECT_EQ(q, nullptr);
  EXPECT_EQ(FreeBlock(q, 1000), 0);  // nil: nothing
}

}  // namespace
