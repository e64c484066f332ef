// Index files held against a model: a sorted multiset of (key, record) pairs under the same
// comparison, checked after every step and after close and reopen; plus the file layout,
// the page chain, seeks, unique stepping, numeric keys, the bulk build and damaged files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/HDIndx3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/HSbytes.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> FileBytes(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
// Truncates and rewrites the existing file in place instead of replacing it, so a handle already
// open on that file sees the new bytes. The test that changes a page under an open index depends
// on this.
void WriteFileBytes(const fs::path &p, const std::vector<uint8_t> &b) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}
uint32_t U32(const std::vector<uint8_t> &b, size_t at) { return GetLE32(b.data() + at); }
void SetU32(std::vector<uint8_t> &b, size_t at, uint32_t v) { PutLE32(b.data() + at, v); }
// Page numbers start at 1 and are positions in the file: page 1 begins right after the header,
// page 2 one kIndexPageSize later. A page number of 0 is not valid here, because n - 1 would wrap
// around.
size_t PageAt(uint32_t n) { return kIndexHeaderSize + static_cast<size_t>(n - 1) * kIndexPageSize; }

// Bytes compare as unsigned, so '\x84' sorts after 'z' when ASCIISort is 1. With another setting
// each byte is first replaced by its CollationTable weight, and two different letters with the
// same weight then count as equal. When one key is a prefix of the other, the shorter sorts first.
int CompareText(const std::string &a, const std::string &b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (ASCIISort != 1) x = CollationTable[x], y = CollationTable[y];
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

struct Pair {
  std::string key;  // padded to the key length
  int32_t rec;
};
// Orders by key and then by record number, the same tie-break the index uses for equal keys.
// Walking the model therefore gives the exact record sequence the index must step through.
struct PairLess {
  bool operator()(const Pair &a, const Pair &b) const {
    int c = CompareText(a.key, b.key);
    return c != 0 ? c < 0 : a.rec < b.rec;
  }
};
using Model = std::multiset<Pair, PairLess>;

class IndexFileTest : public ::testing::Test {
 protected:
  // Works inside a fresh temporary folder, so the tests can use plain relative names such as
  // "M.NDX" without meeting files of another run. The old working directory has to be read before
  // the change, as TearDown goes back to it.
  void SetUp() override {
    char tmpl[] = "/tmp/vxidxXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
    CreateErrorStack();
    ASCIISort = 1;
  }
  // A failed fatal assertion leaves a test early, possibly with the index open and the globals
  // changed. Hence the index is closed first, ASCIISort and BufferSizeMB get their usual values
  // back for the next test, and the process leaves the folder before it is deleted.
  void TearDown() override {
    if (h_.fileOpen) CloseIndexFile(&h_, false, 0);
    ASCIISort = 1;
    BufferSizeMB = 8;
    FreeErrorStack();
    fs::current_path(oldCwd_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The header filled in here is thrown away; tests go on by calling Open, which reads it back
  // from the file. The table name must match the one Open passes, or the open is refused.
  int32_t Create(const std::string &name, int32_t keyLength, uint8_t keyType = 0) {
    IndexHeader hd;
    return CreateIndexFile(&hd, "NAME", name, keyType, keyLength, "PEOPLE.DBF");
  }
  // The defaults suit a file that Create has just made: unfinished indexes are accepted and the
  // record count is not compared. Pass unfinished = false to require that an earlier Close
  // completed the index.
  int32_t Open(const std::string &name, int64_t cache = 4 * kIndexPageSize, bool unfinished = true,
               bool countCheck = false, int32_t count = 0) {
    return OpenIndexFile(&h_, name, countCheck, false, count, false, unfinished, cache, "PEOPLE.DBF");
  }
  // The count ends up in the header, where a later open with countCheck compares it with the
  // table's count.
  int32_t Close(int32_t count = 0) { return CloseIndexFile(&h_, false, count); }

  // Record 0 marks the end of the index. The size cap ends the loop if a damaged chain or a
  // failing step would otherwise repeat records without end. The checks are EXPECT because fatal
  // assertions cannot be used in a function that returns a value.
  std::vector<int32_t> Forward() {
    std::vector<int32_t> out;
    int32_t r = 0;
    EXPECT_EQ(IndexFirst(&h_, r), 0);
    while (r != 0 && out.size() < 1000000) {
      out.push_back(r);
      EXPECT_EQ(IndexNext(&h_, r), 0);
    }
    return out;
  }
  std::vector<int32_t> Backward() {
    std::vector<int32_t> out;
    // With the cursor at 0, IndexPrev starts from the last entry, so no separate call is needed to
    // reach the end.
    h_.cursor = 0;
    int32_t r = 0;
    EXPECT_EQ(IndexPrev(&h_, r), 0);
    while (r != 0 && out.size() < 1000000) {
      out.push_back(r);
      EXPECT_EQ(IndexPrev(&h_, r), 0);
    }
    return out;
  }
  static std::vector<int32_t> Records(const Model &m) {
    std::vector<int32_t> out;
    for (const Pair &p : m) out.push_back(p.rec);
    return out;
  }
  // Reads the key length from the open handle's header, so an index must have been opened first. A
  // string longer than the key length is cut.
  std::string Pad(std::string s) const {
    s.resize(static_cast<size_t>(h_.header.keyLength), ' ');
    return s;
  }

  // One handle serves each open in a test, so a test must close the index, or have had the open
  // refused, before it opens the next.
  IndexHandle h_;
  fs::path dir_, oldCwd_;
};

// ---------------------------------------------------------------- the model

struct ModelCase {
  int32_t keyLength;
  // Copied to the global ASCIISort before the file is created, since an index opens only under the
  // collation it was made with.
  uint8_t asciiSort;
  int steps;
  // Page-cache bytes: four pages, so that seeks also read pages outside the cache, or room
  // for every page, so that all are served from the cache once read.
  int64_t cache = 4 * kIndexPageSize;
};

class IndexModelTest : public IndexFileTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(IndexModelTest, RandomInsertReplaceDeleteMatchesSortedMultiset) {
  const ModelCase c = GetParam();
  ASCIISort = c.asciiSort;
  ASSERT_EQ(Create("M.NDX", c.keyLength), 0);
  ASSERT_EQ(Open("M.NDX"), 0);
  ASSERT_EQ(Close(0), 0);  // a finished, empty index
  ASSERT_EQ(Open("M.NDX", c.cache, false), 0);
  // Letters whose byte order and collation order differ; few of them, so keys repeat.
  const char alphabet[] = {'a', 'B', 'b', 'A', 'z', ' ', '\x84', '\x8E', '0', '9'};
  // The seed depends on key length and collation but not on cache size. Cases that differ only in
  // cache, such as the two with length 240 and ASCIISort 1 (seed 240 * 31 + 1 = 7441), therefore
  // replay the same operations, and a failure in just one of them points at the caching.
  std::mt19937 rng(static_cast<uint32_t>(c.keyLength * 31 + c.asciiSort));
  auto randomKey = [&] {
    std::string k;
    // One to three letters, a space among them, so "a" and "a " become the same key once padded.
    size_t n = 1 + rng() % 3;
    for (size_t i = 0; i < n; ++i) k += alphabet[rng() % sizeof alphabet];
    return k;
  };
  Model model;
  int32_t nextRec = 1;
  for (int step = 0; step < c.steps; ++step) {
    // Values 0 to 4 insert, 5 to 7 replace and 8 to 9 delete, so the index grows by about three
    // keys in ten steps while still losing some. An empty model forces an insert because there is
    // nothing to replace or delete.
    unsigned op = rng() % 10;
    if (model.empty() || op < 5) {
      std::string k = randomKey();
      // Record numbers are not reused, even after a delete, so no two pairs in the model are
      // identical and the expected order has no ambiguity.
      int32_t rec = nextRec++;
      ASSERT_EQ(InsertIndexKey(&h_, k, rec), 0);
      model.insert({Pad(k), rec});
    } else {
      auto it = model.begin();
      std::advance(it, static_cast<long>(rng() % model.size()));
      // Copied before the erase, which invalidates the iterator. The copied key is already padded,
      // while inserts pass the bare text, so the run covers both forms of argument.
      Pair old = *it;
      model.erase(it);
      if (op < 8) {
        std::string k = randomKey();
        ASSERT_EQ(ReplaceIndexKey(&h_, old.key, k, old.rec), 0) << step;
        model.insert({Pad(k), old.rec});
      } else {
        ASSERT_EQ(DeleteIndexKey(&h_, old.key, old.rec), 0) << step;
      }
    }
    // Comparing the whole sequence after each step pins a fault to the operation that caused it,
    // instead of finding it many steps later.
    ASSERT_EQ(Forward(), Records(model)) << "step " << step;
    if (step % 25 == 0) {
      std::vector<int32_t> back = Records(model);
      std::reverse(back.begin(), back.end());
      ASSERT_EQ(Backward(), back) << "step " << step;
      // Inexact seeks land on the first pair at or after the key.
      for (int s = 0; s < 5; ++s) {
        std::string k = randomKey();
        // Records start at 1, so a pair with record 0 sorts before each pair of equal key. The
        // result is the first pair with this key or, if there is none, the first with a greater
        // key.
        auto it = model.lower_bound({Pad(k), 0});
        // The record argument is read as well as written: a non-zero value takes part in the
        // search as the tie-break among equal keys. It is set to 0 before each seek so that the
        // first of the equal keys is found.
        int32_t r = 0;
        ASSERT_EQ(SeekIndexKey(&h_, k, false, r), 0);
        EXPECT_EQ(r, it == model.end() ? 0 : it->rec) << k;
        if (it != model.end()) {
          // Stepping goes on from the place found, both ways.
          auto after = std::next(it);
          ASSERT_EQ(IndexNext(&h_, r), 0);
          EXPECT_EQ(r, after == model.end() ? 0 : after->rec) << k;
          r = 0;
          // IndexNext has moved the position, so the seek is repeated before stepping the other
          // way.
          ASSERT_EQ(SeekIndexKey(&h_, k, false, r), 0);
          ASSERT_EQ(IndexPrev(&h_, r), 0);
          EXPECT_EQ(r, it == model.begin() ? 0 : std::prev(it)->rec) << k;
        }
        r = 0;
        ASSERT_EQ(SeekIndexKey(&h_, k, true, r), 0);
        // Equality is judged under the active collation, not byte by byte, so a key whose letters
        // differ but weigh the same is an exact match too.
        bool exact = it != model.end() && CompareText(it->key, Pad(k)) == 0;
        EXPECT_EQ(r, exact ? it->rec : 0) << k;
      }
    }
    // Reopens at steps 399, 799 and so on, so that later operations run on pages read back from
    // disk. The count passed to Close is not compared here, as these opens leave countCheck off.
    if (step % 400 == 399) {
      ASSERT_EQ(Close(nextRec), 0);
      ASSERT_EQ(Open("M.NDX", c.cache, false), 0);
      ASSERT_EQ(Forward(), Records(model)) << "after reopen at step " << step;
    }
  }
  // An entry takes the key plus five bytes. With key length 3 a page has room for more than 1,900
  // entries, more than the run leaves, so a split is expected just of the long keys.
  if (c.keyLength > 100) EXPECT_GT(h_.pageCount, 2u) << "the run should split pages";
  ASSERT_EQ(Close(nextRec), 0);
  ASSERT_EQ(Open("M.NDX", 64 * kIndexPageSize, false), 0);
  EXPECT_EQ(Forward(), Records(model));
  int64_t size = static_cast<int64_t>(fs::file_size("M.NDX"));
  // The file is the header followed by whole pages; a remainder would mean a page was written
  // short or at the wrong offset.
  EXPECT_EQ((size - kIndexHeaderSize) % kIndexPageSize, 0);
}

INSTANTIATE_TEST_SUITE_P(KeyLengthsAndCollations, IndexModelTest,
                         ::testing::Values(ModelCase{240, 1, 3000}, ModelCase{240, 0, 3000},
                                           ModelCase{3, 1, 2000}, ModelCase{120, 0, 1500},
                                           ModelCase{240, 1, 3000, 64 << 20}, ModelCase{120, 0, 1500, 64 << 20},
                                           ModelCase{5, 0, 2000, 64 << 20}));

// ---------------------------------------------------------------- layout and the Part's cases

TEST_F(IndexFileTest, NewIndexIsAHeaderFirstInsertMakesPageOne) {
  ASSERT_EQ(Create("N.NDX", 10), 0);
  auto b = FileBytes("N.NDX");
  // Creating an index writes no page, which is why pageCount is 0 on the first open below.
  ASSERT_EQ(b.size(), static_cast<size_t>(kIndexHeaderSize));
  EXPECT_EQ(U32(b, 0), kIndexUnfinished);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[4])), "NAME");
  // The table name is stored as a length byte followed by the characters, without the ".DBF"
  // extension: 6, then "PEOPLE".
  EXPECT_EQ(b[1284], 6);
  EXPECT_EQ(std::string(b.begin() + 1285, b.begin() + 1291), "PEOPLE");
  EXPECT_EQ(U32(b, 1300), 10u);
  // The record count stays at -1 until a Close stores a real one. This is how a header that was
  // just created can be told from that of an empty table, whose count is 0.
  EXPECT_EQ(static_cast<int32_t>(U32(b, 1304)), -1);
  EXPECT_EQ(static_cast<int32_t>(U32(b, 1308)), -1);
  EXPECT_EQ(U32(b, 1312), 1u);
  ASSERT_EQ(Open("N.NDX"), 0);
  EXPECT_EQ(h_.pageCount, 0u);
  ASSERT_EQ(InsertIndexKey(&h_, "SMITH", 4), 0);
  // The new page is still in memory after the insert; the file grows by one page when the index is
  // closed.
  EXPECT_EQ(fs::file_size("N.NDX"), static_cast<uintmax_t>(kIndexHeaderSize));
  ASSERT_EQ(Close(9), 0);
  b = FileBytes("N.NDX");
  ASSERT_EQ(b.size(), static_cast<size_t>(kIndexHeaderSize + kIndexPageSize));
  EXPECT_EQ(U32(b, 0), kIndexFinished);
  EXPECT_EQ(U32(b, 1304), 9u);
  EXPECT_GE(static_cast<int32_t>(U32(b, 1308)), 0);
  // Offsets within a page: the first key at 0, the page number at 512, the previous link at 516,
  // the next link at 520, the entry count at 524 and the entries from 527. An entry is a length
  // byte, the padded key and a four-byte record number, so with key length 10 the record number is
  // at 527 + 1 + 10 = 538.
  size_t p = PageAt(1);
  EXPECT_EQ(U32(b, p + 512), 1u);
  EXPECT_EQ(b[p + 524], 1);
  EXPECT_EQ(b[p + 527], 10);  // the entry's length byte
  EXPECT_EQ(std::string(b.begin() + static_cast<long>(p) + 528, b.begin() + static_cast<long>(p) + 538), "SMITH     ");
  EXPECT_EQ(U32(b, p + 538), 4u);
  EXPECT_EQ(b[p], 10);  // first key as a short string
}

TEST_F(IndexFileTest, AscendingInsertOfOneMoreThanAPageSplitsPageOne) {
  ASSERT_EQ(Create("S.NDX", 80), 0);
  // With key length 80 an entry takes 1 + 80 + 4 = 85 bytes. 527 + 186 * 85 = 16,337 fits in a
  // page of 16,384 bytes, while a 187th entry would end at 16,422.
  ASSERT_EQ(IndexEntriesPerPage(80), 186);
  ASSERT_EQ(Open("S.NDX"), 0);
  for (int i = 1; i <= 187; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "K%04d", i);
    ASSERT_EQ(InsertIndexKey(&h_, k, i), 0);
  }
  ASSERT_EQ(Close(187), 0);
  auto b = FileBytes("S.NDX");
  ASSERT_EQ(b.size(), static_cast<size_t>(kIndexHeaderSize + 2 * kIndexPageSize));
  EXPECT_EQ(U32(b, PageAt(1) + 520), 2u);  // page 1 next
  EXPECT_EQ(U32(b, PageAt(2) + 516), 1u);  // page 2 previous
  // The full page of 186 entries is halved at 93. The new key is the greatest, so it joins the
  // upper half, which makes 94 on page 2.
  EXPECT_EQ(b[PageAt(1) + 524], 93);
  EXPECT_EQ(b[PageAt(2) + 524], 94);
  ASSERT_EQ(Open("S.NDX"), 0);
  std::vector<int32_t> want(187);
  for (int i = 0; i < 187; ++i) want[static_cast<size_t>(i)] = i + 1;
  EXPECT_EQ(Forward(), want);
}

TEST_F(IndexFileTest, SmithAndSmitSeeks) {
  ASSERT_EQ(Create("P.NDX", 10), 0);
  ASSERT_EQ(Open("P.NDX"), 0);
  // Inserted out of key order, so that the seeks cannot pass merely because the entries lie in the
  // order they arrived.
  ASSERT_EQ(InsertIndexKey(&h_, "SMITHSON", 2), 0);
  ASSERT_EQ(InsertIndexKey(&h_, "SMITH", 1), 0);
  ASSERT_EQ(InsertIndexKey(&h_, "JONES", 3), 0);
  ASSERT_EQ(Close(3), 0);
  ASSERT_EQ(Open("P.NDX", 4 * kIndexPageSize, false), 0);
  struct Case {
    const char *key;
    bool exact;
    int32_t rec;
  } cases[] = {{"SMITH", false, 1}, {"SMITH", true, 1}, {"SMIT", false, 1}, {"SMIT", true, 0},
               {"SMITHS", false, 2}, {"A", false, 3},  {"ZZ", false, 0},  {"SMITHSON", true, 2}};
  for (const Case &c : cases) {
    // Starts at 0 so that no record tie-break takes part. A seek without a match also gives 0, as
    // for an exact "SMIT" or for "ZZ" beyond the last key.
    int32_t r = 0;
    ASSERT_EQ(SeekIndexKey(&h_, c.key, c.exact, r), 0) << c.key;
    EXPECT_EQ(r, c.rec) << c.key << (c.exact ? " exact" : "");
  }
  // A seek sets the stepping position: next after SMITH is SMITHSON.
  int32_t r = 0;
  ASSERT_EQ(SeekIndexKey(&h_, "SMIT", false, r), 0);
  ASSERT_EQ(IndexNext(&h_, r), 0);
  EXPECT_EQ(r, 2);
}

// With room in the cache, a seek keeps the page it read: the second round of seeks is served
// from memory (the file's pages are blanked under it) and sees the changes made since.
TEST_F(IndexFileTest, SeeksServePagesTheCacheHoldsAndSeeTheirChanges) {
  ASSERT_EQ(Create("F.NDX", 80), 0);
  ASSERT_EQ(Open("F.NDX"), 0);
  constexpr int n = 2000;
  // 7919 shares no factor with 100,000, so the 2,000 keys are distinct, and they arrive scattered
  // over the key range: 13 gives 102,947 and so "K02947". Splits thus happen throughout the chain
  // and not just at its end.
  auto key = [](int i) {
    char k[16];
    std::snprintf(k, sizeof k, "K%05d", (i * 7919) % 100000);
    return std::string(k);
  };
  for (int i = 1; i <= n; ++i) ASSERT_EQ(InsertIndexKey(&h_, key(i), i), 0);
  ASSERT_EQ(Close(n), 0);
  ASSERT_EQ(Open("F.NDX", 64 << 20, false), 0);
  // 2,000 keys at 186 to a page need at least 11 pages, well beyond the four-page cache that Open
  // uses by default.
  ASSERT_GT(h_.pageCount, 10u);
  // Seeking each key once brings each page that holds keys into the cache before the file is
  // blanked.
  for (int i = 1; i <= n; ++i) {
    int32_t r = 0;
    ASSERT_EQ(SeekIndexKey(&h_, key(i), true, r), 0);
    ASSERT_EQ(r, i) << key(i);
  }
  {
    // Opening for both reading and writing keeps the existing contents, so the header and file
    // size stay as they are and just the pages turn to zeros. A blanked page has number 0, which a
    // load would refuse, so an answer from disk cannot pass unnoticed. The block closes the
    // stream, and so flushes it, before the next index call.
    std::fstream f("F.NDX", std::ios::binary | std::ios::in | std::ios::out);
    const std::string blank(static_cast<size_t>(h_.pageCount) * kIndexPageSize, '\0');
    f.seekp(kIndexHeaderSize);
    f.write(blank.data(), static_cast<std::streamsize>(blank.size()));
  }
  // A key moved, one gone, one new: each seek answers as the index now stands.
  ASSERT_EQ(ReplaceIndexKey(&h_, key(5), "A0001", 5), 0);
  ASSERT_EQ(DeleteIndexKey(&h_, key(6), 6), 0);
  ASSERT_EQ(InsertIndexKey(&h_, "Z0001", n + 1), 0);
  for (int i = 1; i <= n; ++i) {
    int32_t r = 0;
    ASSERT_EQ(SeekIndexKey(&h_, key(i), true, r), 0);
    EXPECT_EQ(r, i == 5 || i == 6 ? 0 : i) << key(i);
  }
  for (const auto &[k, rec] : {std::pair<std::string, int32_t>{"A0001", 5}, {"Z0001", n + 1}}) {
    int32_t r = 0;
    ASSERT_EQ(SeekIndexKey(&h_, k, true, r), 0);
    EXPECT_EQ(r, rec) << k;
  }
  int32_t r = 0;
  // "A0001" sorts before the keys starting with K, so the replaced key of record 5 has moved to
  // the front of the chain.
  ASSERT_EQ(IndexFirst(&h_, r), 0);
  EXPECT_EQ(r, 5);
}

TEST_F(IndexFileTest, EqualKeysStepByRecordNumberAndUniqueReturnsTheFirst) {
  ASSERT_EQ(Create("E.NDX", 6), 0);
  ASSERT_EQ(Open("E.NDX"), 0);
  // Added as 7, 3, 5 but expected back as 3, 5, 7: the order among equal keys comes from the
  // record number, not from the order of insertion.
  for (int32_t rec : {7, 3, 5}) ASSERT_EQ(InsertIndexKey(&h_, "SAME", rec), 0);
  ASSERT_EQ(InsertIndexKey(&h_, "OTHER", 9), 0);
  ASSERT_EQ(Close(9), 0);
  ASSERT_EQ(Open("E.NDX", 4 * kIndexPageSize, false), 0);
  EXPECT_EQ(Forward(), (std::vector<int32_t>{9, 3, 5, 7}));
  // Unique mode acts on stepping alone. The entries stay in the file, and the full list is back
  // once the mode is off.
  SetIndexUniqueOn(&h_);
  EXPECT_EQ(Forward(), (std::vector<int32_t>{9, 3}));
  SetIndexUniqueOff(&h_);
  EXPECT_EQ(Forward().size(), 4u);
  // The record-number tie-break finds each record's own place.
  int32_t r = 5;
  ASSERT_EQ(SeekIndexKey(&h_, "SAME", false, r), 0);
  EXPECT_EQ(r, 5);
  ASSERT_EQ(IndexNext(&h_, r), 0);
  EXPECT_EQ(r, 7);
  // Saving and restoring the position.
  int32_t cursor = 0;
  uint32_t page = 0;
  // The saved position is that of record 7. After IndexFirst has moved away and the position is
  // restored, the step back must give 5, the record before 7.
  GetIndexPosition(&h_, cursor, page);
  ASSERT_EQ(IndexFirst(&h_, r), 0);
  ASSERT_EQ(SetIndexPosition(&h_, cursor, page), 0);
  ASSERT_EQ(IndexPrev(&h_, r), 0);
  EXPECT_EQ(r, 5);
}

TEST_F(IndexFileTest, RecordCountCheckAndRefusals) {
  ASSERT_EQ(Create("C.NDX", 6), 0);
  // A new header (count -1) passes the check.
  ASSERT_EQ(Open("C.NDX", 4 * kIndexPageSize, true, true, 50), 0);
  ASSERT_EQ(Close(0), 0);
  // Count 0 passes while the table is empty; records added since make it stale.
  EXPECT_EQ(Open("C.NDX", 4 * kIndexPageSize, false, true, 50), 21021305);
  // The Close(0) above stored a count of 0, which matches a table of 0 records but not the 50
  // tried just before.
  ASSERT_EQ(Open("C.NDX", 4 * kIndexPageSize, false, true, 0), 0);
  ASSERT_EQ(Close(12), 0);
  ASSERT_EQ(Open("C.NDX", 4 * kIndexPageSize, false, true, 12), 0);
  ASSERT_EQ(Close(12), 0);
  EXPECT_EQ(Open("C.NDX", 4 * kIndexPageSize, false, true, 13), 21021305);
  // A refused open leaves the handle closed, so the same handle can be used for the next attempt.
  EXPECT_FALSE(h_.fileOpen);
  // The collation is part of the index: a file built under ASCIISort 1 is in the wrong order for
  // the other setting and is refused. The setting is put back before the next open for the same
  // reason.
  ASCIISort = 0;
  EXPECT_EQ(Open("C.NDX", 4 * kIndexPageSize, false), 21021401);
  ASCIISort = 1;
  EXPECT_EQ(OpenIndexFile(&h_, "C.NDX", false, false, 0, false, false, 65536, "OTHER.DBF"), 21020401);
  // Check-only keeps the header and closes the file.
  ASSERT_EQ(OpenIndexFile(&h_, "C.NDX", true, true, 12, false, false, 65536, "PEOPLE.DBF"), 0);
  EXPECT_FALSE(h_.fileOpen);
  EXPECT_EQ(IndexKeyExprText(h_.header), "NAME");
  // An unfinished index opens only when accepted.
  ASSERT_EQ(Create("U.NDX", 6), 0);
  EXPECT_EQ(Open("U.NDX", 65536, false), 21020401);
  // Key lengths from 1 to 250 are accepted; 251 and 0 lie just outside both ends of the range.
  EXPECT_EQ(Create("X.NDX", 251), 21010201);
  EXPECT_EQ(Create("X.NDX", 0), 21010201);
  EXPECT_EQ(CreateIndexFile(nullptr, "K", "X.NDX", 0, 5, "T.DBF"), 21010101);
}

TEST_F(IndexFileTest, PrevFromTheStartWithPageOneEmptyAndUnlinkingAMiddlePage) {
  ASSERT_EQ(Create("D.NDX", 80), 0);
  ASSERT_EQ(Open("D.NDX"), 0);
  // Three pages in key order 1, 3, 2 after two splits of ascending keys.
  int n = 0;
  // Key 187 splits page 1 into 93 and 94 entries. Page 2 then fills up at key 279, and key 280
  // splits it the same way. Page 1 ends with keys 1 to 93, page 2 with 94 to 186 and page 3 with
  // 187 to 280.
  for (int i = 1; i <= 186 + 94; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "K%04d", i);
    ASSERT_EQ(InsertIndexKey(&h_, k, ++n), 0);
  }
  ASSERT_EQ(Close(n), 0);
  ASSERT_EQ(Open("D.NDX", 4 * kIndexPageSize, false), 0);
  ASSERT_EQ(h_.pageCount, 3u);
  ASSERT_EQ(h_.chain, (std::vector<uint32_t>{1, 2, 3}));
  // Empty page 1: it stays first in the chain.
  for (int i = 1; i <= 93; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "K%04d", i);
    ASSERT_EQ(DeleteIndexKey(&h_, k, i), 0);
  }
  // Page 1 is the start of the chain, so it is kept with no entries instead of being unlinked.
  // Stepping in both directions has to pass over it.
  EXPECT_EQ(h_.pages[1].count, 0);
  int32_t r = 0;
  h_.cursor = 0;
  ASSERT_EQ(IndexPrev(&h_, r), 0);
  EXPECT_EQ(r, n);
  EXPECT_EQ(Forward().front(), 94);
  // Empty the middle page: stepping passes from page 1 to page 3.
  for (int i = 94; i <= 186; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "K%04d", i);
    ASSERT_EQ(DeleteIndexKey(&h_, k, i), 0);
  }
  // Unlike page 1, an emptied page further on is taken out of the chain. Page 3 keeps its number
  // and its place in the file, so only the links of its neighbours change, as the bytes read after
  // the close show.
  EXPECT_EQ(h_.chain, (std::vector<uint32_t>{1, 3}));
  ASSERT_EQ(Close(n), 0);
  auto b = FileBytes("D.NDX");
  EXPECT_EQ(U32(b, PageAt(1) + 520), 3u);
  EXPECT_EQ(U32(b, PageAt(3) + 516), 1u);
  ASSERT_EQ(Open("D.NDX", 4 * kIndexPageSize, false), 0);
  auto f = Forward();
  ASSERT_EQ(f.size(), static_cast<size_t>(n - 186));
  EXPECT_EQ(f.front(), 187);
  // Deleting what is not there.
  EXPECT_EQ(DeleteIndexKey(&h_, "K0001", 1), 21070401);
  // K0200 is in the index, but for record 200. A key that is found without the given record gets a
  // different id from a key that is missing altogether.
  EXPECT_EQ(DeleteIndexKey(&h_, "K0200", 3), 21070501);
}

TEST_F(IndexFileTest, NumericKeysOrderAsNumbersNegativesIncluded) {
  const std::vector<std::string> values = {"12.5", "-3", "0", "-100.25", "7", "1000000", "-0.5", "3.14159", "-99999"};
  for (uint8_t type : {uint8_t{1}, uint8_t{2}}) {
    std::string name = type == 1 ? "R.NDX" : "I.NDX";
    ASSERT_EQ(Create(name, 5, type), 0);
    ASSERT_EQ(Open(name), 0);
    // The requested length of 5 is not used for number keys: type 1 gets 30 and type 2 gets 12.
    EXPECT_EQ(h_.header.keyLength, type == 1 ? 30 : 12);
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(InsertIndexKey(&h_, values[i], static_cast<int32_t>(i + 1)), 0);
    // Text that is not a number is refused and leaves nothing behind, as the order checked below
    // holds just the nine values.
    EXPECT_EQ(InsertIndexKey(&h_, "abc", 99), 21190201);
    ASSERT_EQ(Close(9), 0);
    ASSERT_EQ(Open(name, 65536, false), 0);
    std::vector<int32_t> order(values.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i + 1);
    // Type 2 keeps whole numbers, so "-0.5" (record 7) becomes 0 and ties with "0" (record 3). The
    // stable sort leaves ties in record order, 3 before 7, which is the order of equal keys in the
    // index.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      double x = std::stod(values[static_cast<size_t>(a - 1)]), y = std::stod(values[static_cast<size_t>(b - 1)]);
      if (type == 2) x = std::trunc(x), y = std::trunc(y);
      return x < y;
    });
    EXPECT_EQ(Forward(), order) << name;
    int32_t r = 0;
    ASSERT_EQ(SeekIndexKey(&h_, "-3", true, r), 0);
    EXPECT_EQ(r, 2);
    r = 0;
    ASSERT_EQ(SeekIndexKey(&h_, "5", false, r), 0);
    EXPECT_EQ(r, 5);  // 7 is the first key at or after 5
    EXPECT_EQ(SeekIndexKey(&h_, "x", false, r), 21040201);
    // -1000000 is below -99999, the smallest value so far, so the entry must move to the front. A
    // comparison of the digits as text could miss that.
    ASSERT_EQ(ReplaceIndexKey(&h_, "7", "-1000000", 5), 0);
    ASSERT_EQ(IndexFirst(&h_, r), 0);
    EXPECT_EQ(r, 5);
    ASSERT_EQ(Close(9), 0);
  }
}

// A bulk build (collected and sorted) and a key-by-key build step in the same order.
TEST_F(IndexFileTest, BulkBuildAndKeyByKeyBuildAgreeUnderBothCollations) {
  std::mt19937 rng(5);
  const char letters[] = {'a', 'A', 'b', 'B', '\x81', '\x9A', ' ', 'Z'};
  std::vector<std::string> keys;
  // Two letters out of eight give 64 possible keys, so about 47 records share each one, and the
  // order among equal keys decides most of the result.
  for (int i = 0; i < 3000; ++i) {
    std::string k;
    for (int j = 0; j < 2; ++j) k += letters[rng() % sizeof letters];
    keys.push_back(k);
  }
  for (uint8_t sort : {uint8_t{1}, uint8_t{0}}) {
    ASCIISort = sort;
    // Key by key; collected and sorted in memory; sorted in runs of 1,024 keys and merged.
    std::vector<int32_t> orders[3];
    for (int bulk = 0; bulk < 3; ++bulk) {
      ASSERT_EQ(Create("B.NDX", 12), 0);
      ASSERT_EQ(Open("B.NDX"), 0);
      if (bulk) {
        // A budget of 0 still allows 1,024 keys in memory, fewer than the 3,000 here, which forces
        // the build through run files. A chunkLimit of 0 means that the keys fit and no runs are
        // needed.
        BufferSizeMB = bulk == 1 ? 8 : 0;
        // Has to come after the open and before the first insert, as it switches the inserts from
        // placing keys in pages to collecting them.
        ASSERT_EQ(PrepareBulkBuild(&h_, static_cast<int32_t>(keys.size())), 0);
        ASSERT_EQ(h_.buildState, 1);
        ASSERT_EQ(h_.chunkLimit, bulk == 1 ? 0 : 1024);
      }
      // Record numbers above 255 make the big-endian record bytes differ in collation weight.
      for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(InsertIndexKey(&h_, keys[i], static_cast<int32_t>(i + 1)), 0);
      ASSERT_EQ(Close(static_cast<int32_t>(keys.size())), 0);
      ASSERT_EQ(Open("B.NDX", 65536, false), 0);
      orders[bulk] = Forward();
      ASSERT_EQ(Close(static_cast<int32_t>(keys.size())), 0);
    }
    // Checked first, since three builds that lost the same keys would still agree with each other.
    ASSERT_EQ(orders[0].size(), keys.size());
    EXPECT_EQ(orders[0], orders[1]) << "ASCIISort " << int(sort);
    EXPECT_EQ(orders[0], orders[2]) << "ASCIISort " << int(sort);
    std::string folder;
    GetTempFolder(folder);
    // Run files must be gone once the build is closed. The process id in the prefix keeps files of
    // other test processes in the shared temporary folder from failing the check.
    for (const auto &f : fs::directory_iterator(folder))
      EXPECT_NE(f.path().filename().string().rfind("VXRUN" + std::to_string(getpid()) + "_", 0), 0u) << f.path();
    Model m;
    // Ten spaces bring the two-letter keys to the key length of 12, as the index stores them.
    for (size_t i = 0; i < keys.size(); ++i) m.insert({keys[i] + std::string(10, ' '), static_cast<int32_t>(i + 1)});
    EXPECT_EQ(orders[1], Records(m));
  }
}

// Equal keys come out by record number whatever order the records were collected in: long
// shared key beginnings, record numbers beyond 65,535, text and number keys, in memory and
// through runs.
TEST_F(IndexFileTest, BulkBuildOrdersEqualKeysByRecordInAnyCollectionOrder) {
  std::mt19937 rng(17);
  std::vector<int32_t> records(2500);
  // The numbers run from 65,000 to 72,497 and pass 65,535 between i = 178 (65,534) and i = 179
  // (65,537), so a record number held or compared in 16 bits would come out in the wrong place.
  for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<int32_t>(65000 + 3 * i);
  std::shuffle(records.begin(), records.end(), rng);
  struct Case {
    uint8_t keyType;
    int32_t keyLength;
    std::vector<std::string> values;
  };
  const std::vector<Case> cases = {
      {0, 40, {"SAME BEGINNING OF A LONG KEY 1", "SAME BEGINNING OF A LONG KEY 2", "SAME BEGINNING"}},
      {2, 12, {"-7", "12", "3", "12000"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.keyType));
    std::vector<int32_t> orders[3];
    for (int bulk = 0; bulk < 3; ++bulk) {
      ASSERT_EQ(Create("E.NDX", c.keyLength, c.keyType), 0);
      ASSERT_EQ(Open("E.NDX"), 0);
      if (bulk) {
        BufferSizeMB = bulk == 1 ? 8 : 0;
        ASSERT_EQ(PrepareBulkBuild(&h_, static_cast<int32_t>(records.size())), 0);
      }
      for (size_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(InsertIndexKey(&h_, c.values[i % c.values.size()], records[i]), 0);
      ASSERT_EQ(Close(), 0);
      ASSERT_EQ(Open("E.NDX", 65536, false), 0);
      orders[bulk] = Forward();
      ASSERT_EQ(Close(), 0);
    }
    ASSERT_EQ(orders[0].size(), records.size());
    EXPECT_EQ(orders[0], orders[1]);
    EXPECT_EQ(orders[0], orders[2]);
    // The model compares padded text, which does not order numbers by value. For number keys the
    // key-by-key build serves as the reference instead.
    if (c.keyType == 0) {
      Model m;
      for (size_t i = 0; i < records.size(); ++i) {
        std::string k = c.values[i % c.values.size()];
        k.resize(static_cast<size_t>(c.keyLength), ' ');
        m.insert({k, records[i]});
      }
      EXPECT_EQ(orders[1], Records(m));
    }
  }
  BufferSizeMB = 8;
}

// Sorted keys fill the pages they leave behind (nine tenths), in memory and through runs.
TEST_F(IndexFileTest, BulkBuildLeavesPagesAtLeastHalfFull) {
  std::mt19937 rng(11);
  std::vector<std::string> keys(20000);
  for (auto &k : keys) {
    k.resize(30);
    for (char &c : k) c = static_cast<char>('A' + rng() % 26);
  }
  // A budget of 8 sorts in memory, and 0 goes through runs; both must fill pages equally well.
  for (int32_t budget : {8, 0}) {
    SCOPED_TRACE(budget);
    BufferSizeMB = budget;
    ASSERT_EQ(Create("F.NDX", 30), 0);
    ASSERT_EQ(Open("F.NDX"), 0);
    ASSERT_EQ(PrepareBulkBuild(&h_, static_cast<int32_t>(keys.size())), 0);
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(InsertIndexKey(&h_, keys[i], static_cast<int32_t>(i + 1)), 0);
    ASSERT_EQ(Close(static_cast<int32_t>(keys.size())), 0);
    ASSERT_EQ(Open("F.NDX", 65536, false), 0);
    // Key length 30 makes 35-byte entries, 453 to a page. 20,000 keys then meet the 0.85 bound
    // with at most 51 pages, while pages split in half would need nearly twice as many.
    const double fill = static_cast<double>(keys.size()) / (static_cast<double>(h_.pageCount) * h_.entriesPerPage);
    EXPECT_GE(fill, 0.85) << h_.pageCount << " pages";
    EXPECT_EQ(Forward().size(), keys.size());
    ASSERT_EQ(Close(static_cast<int32_t>(keys.size())), 0);
  }
  BufferSizeMB = 8;
}

TEST_F(IndexFileTest, BulkBuildBeyondTheBudgetSortsInRuns) {
  ASSERT_EQ(Create("G.NDX", 91), 0);
  ASSERT_EQ(Open("G.NDX"), 0);
  BufferSizeMB = 1;  // 1 MiB / (91 + 9) = 10485 keys held at once
  // One key under the limit of 10,485 stays in memory, and one over it (10,486) sets chunkLimit.
  // No keys are inserted between the two calls, so the second simply replaces the first plan.
  ASSERT_EQ(PrepareBulkBuild(&h_, 10484), 0);
  EXPECT_EQ(h_.buildState, 1);
  EXPECT_EQ(h_.chunkLimit, 0);
  ASSERT_EQ(PrepareBulkBuild(&h_, 10486), 0);
  EXPECT_EQ(h_.buildState, 1);
  EXPECT_EQ(h_.chunkLimit, 10485);
  ASSERT_EQ(CloseIndexFile(&h_, true, 0), 0);
}

// ---------------------------------------------------------------- damaged files

class DamagedIndexTest : public IndexFileTest {
 protected:
  // Ascending keys split the last page at keys 187, 280 and 373, which leaves 93, 93, 93 and 121
  // entries on pages 1 to 4. The damage offsets in the tests rely on this layout.
  std::vector<uint8_t> Good() {
    EXPECT_EQ(Create("G.NDX", 80), 0);
    EXPECT_EQ(Open("G.NDX"), 0);
    for (int i = 1; i <= 400; ++i) {
      char k[8];
      std::snprintf(k, sizeof k, "K%04d", i);
      EXPECT_EQ(InsertIndexKey(&h_, k, i), 0);
    }
    EXPECT_EQ(Close(400), 0);
    return FileBytes("G.NDX");
  }
  int32_t OpenBytes(const std::vector<uint8_t> &b) {
    WriteFileBytes("BAD.NDX", b);
    // Errors from the previous case are dropped, so that a pending error after the open can only
    // come from this file.
    ClearErrorStack();
    return Open("BAD.NDX", 4 * kIndexPageSize, true);
  }
};

TEST_F(DamagedIndexTest, EachDamageGivesItsErrorId) {
  const auto good = Good();
  ASSERT_EQ(good.size(), static_cast<size_t>(kIndexHeaderSize + 4 * kIndexPageSize));  // chain 1, 2, 3, 4
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    int32_t id;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", {}, 21020300});
  cases.push_back({"half a header", std::vector<uint8_t>(good.begin(), good.begin() + 600), 21020300});
  // The bytes after the header no longer make up whole pages.
  cases.push_back({"truncated page", std::vector<uint8_t>(good.begin(), good.end() - 100), 21020501});
  auto b = good;
  SetU32(b, 0, 0x12345678);
  cases.push_back({"wrong signature", b, 21020401});
  b = good;
  SetU32(b, 1300, 0);
  cases.push_back({"key length 0", b, 21021501});
  b = good;
  SetU32(b, 1300, 251);
  cases.push_back({"key length 251", b, 21021501});
  b = good;
  b[1316] = 7;
  cases.push_back({"key type 7", b, 21021501});
  b = good;
  // Page 2 now claims to be number 5; the stored number has to agree with the page's position in
  // the file.
  SetU32(b, PageAt(2) + 512, 5);
  cases.push_back({"page number mismatch", b, 21021100});
  b = good;
  SetU32(b, PageAt(1) + 520, 99);
  cases.push_back({"next link beyond the pages", b, 21021601});
  b = good;
  SetU32(b, PageAt(2) + 516, 70000);
  cases.push_back({"previous link beyond the pages", b, 21021601});
  b = good;
  // Both bytes of the count are set, giving 65,535 against the 186 entries a page can hold.
  // Trusting such a count would lead reads past the end of the page.
  b[PageAt(1) + 524] = 0xFF;
  b[PageAt(1) + 525] = 0xFF;
  cases.push_back({"entry count beyond a page", b, 21021601});
  b = good;
  // Chain 1 -> 2 -> 3 -> 2: a cycle.
  SetU32(b, PageAt(3) + 520, 2);
  cases.push_back({"cycle", b, 21021701});
  b = good;
  // A page that names itself is caught by the check of its own links, so it gets the link error
  // and not the id of the longer cycle above.
  SetU32(b, PageAt(1) + 520, 1);
  cases.push_back({"page linked to itself", b, 21021601});
  b = good;
  // Both links stay within the four pages, so checking pages one at a time finds nothing. Only
  // following the chain shows that page 2, reached from page 1, names page 3 as its previous page.
  SetU32(b, PageAt(3) + 516, 1);
  SetU32(b, PageAt(2) + 516, 3);
  cases.push_back({"back link mismatch", b, 21021701});
  for (const Case &c : cases) {
    EXPECT_EQ(OpenBytes(c.bytes), c.id) << c.what;
    // A refused file must leave the handle closed, which also lets the next case overwrite and
    // open the same file.
    EXPECT_FALSE(h_.fileOpen) << c.what;
    EXPECT_TRUE(ErrorPending()) << c.what;
  }
  // The good file still opens.
  EXPECT_EQ(OpenBytes(good), 0);
  EXPECT_EQ(Forward().size(), 400u);
}

TEST_F(DamagedIndexTest, APageChangedAfterOpenIsCaughtOnLoad) {
  auto good = Good();
  ASSERT_EQ(OpenBytes(good), 0);
  // The file changes under the open index: page 3's number no longer matches.
  auto b = good;
  // 2 is a valid page number but not the one for this position, so the damage shows only when the
  // number is compared with the page asked for. The checks made at open have already passed.
  SetU32(b, PageAt(3) + 512, 2);
  WriteFileBytes("BAD.NDX", b);
  int32_t r = 0;
  int32_t e = 0;
  std::vector<int32_t> seen;
  e = IndexFirst(&h_, r);
  while (e == 0 && r != 0 && seen.size() < 1000) {
    seen.push_back(r);
    e = IndexNext(&h_, r);
  }
  EXPECT_EQ(e, 21050200);
  // Pages 1 and 2 hold the first 186 records and page 3 the next ones, so stepping has to stop
  // with the error before it has delivered all 400.
  EXPECT_LT(seen.size(), 400u);
}

}  // namespace
