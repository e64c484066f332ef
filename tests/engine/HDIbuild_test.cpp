// Index building, opening an area's index, record writes keeping it in step, FIND, ERASE and
// FULLTEXT, on real tables with key expressions compiled by the expression module.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>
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
#include "engine/NPScan.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace fs = std::filesystem;

namespace {

// Runs index building, seeking, erasing and full-text search against one small table in the
// scratch folder. MakePeople writes the rows through WriteRecord, Build makes an index in the
// area's master slot, and Order reads its record numbers back, so a test compares plain lists of
// record numbers. Later WriteRecord calls update the index that is open there, which is why many
// tests depend on whether it is open or closed at that moment. The hooks and limits a test changes
// are global to the process and are put back in TearDown.
class IndexBuildTest : public indextest::IndexedTableTest {
 protected:
  // The base class closes the index and the table and restores only the hooks it saved. The rest
  // have no saved copy, so they get fixed values here; a new test that changes another global must
  // add it.
  void TearDown() override {
    IndexedTableTest::TearDown();
    IndexProgressHooks = {[](const std::string &, const std::string &, int32_t) {}, [](int32_t) { return true; },
                          [] {}};
    IndexExistsQuestionHook = [](const std::string &, const std::string &, bool, const std::string &, void *) {
      return 3;
    };
    FullTextMemoSearchHook = [](WorkArea *, const uint8_t *, int, const std::string &) { return false; };
    IndexLevel2 = 512;
    IndexCount = 1000;
    ASCIISort = 1;
  }

  // PEOPLE: NAME C 20, CITY C 20, AGE N 5, WEIGHT N 7.2; rows are (name, city, age, weight).
  void MakePeople(const std::vector<std::vector<std::string>> &rows) {
    // A record is 1 + 20 + 20 + 5 + 7 = 53 bytes, and Row must produce exactly this layout.
    area_ = MakeTable("PEOPLE.DBF", {{"NAME", ftChar, 20, 0}, {"CITY", ftChar, 20, 0}, {"AGE", ftNumeric, 5, 0},
                                     {"WEIGHT", ftNumeric, 7, 2}});
    ASSERT_NE(area_, nullptr);
    // Writing at recordCount + 1 appends, so the rows get the record numbers 1, 2, 3 and so on in
    // list order.
    for (const auto &r : rows) ASSERT_EQ(WriteRecord(area_, area_->recordCount + 1, Row(r).data()), 0);
  }
  // Cuts before it pads, so n - s.size() cannot wrap below zero. With right set the blanks go in
  // front, as numeric fields need: "7" in width 5 becomes four blanks and the 7.
  static std::string Fit(std::string s, size_t n, bool right = false) {
    s.resize(std::min(s.size(), n));
    return right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
  }
  static std::vector<uint8_t> Row(const std::vector<std::string> &r) {
    // The leading blank is the record's delete mark, meaning not deleted, so NAME starts at offset
    // 1. Columns a row leaves out become a blank city, age 0 and weight 0.00.
    std::string t = " " + Fit(r[0], 20) + Fit(r.size() > 1 ? r[1] : "", 20) + Fit(r.size() > 2 ? r[2] : "0", 5, true) +
                    Fit(r.size() > 3 ? r[3] : "0.00", 7, true);
    return {t.begin(), t.end()};
  }
  // The defaults rebuild the file and leave it open as the master index. With reuse false the file
  // is made but the master slot stays empty.
  int32_t Build(const std::string &name, const std::string &key, int mode = 1, bool reuse = true, bool raw = true,
                int32_t keyLength = 0) {
    return BuildIndex(area_, area_->masterIndex, area_->masterKey, nullptr, mode, false, reuse, keyLength, name, key,
                      raw);
  }
};

// A given length grows by 1 (80 to 81, 250 to 251) and a sampled one by 11 (20 to 31, 238 to 249).
// At 239 the sampled length grows by only 1, to 240. A sampled 0 gives 65, and a given 251 comes
// down to 249.
TEST_F(IndexBuildTest, KeyLengthRule) {
  struct Case {
    int32_t l;
    bool given;
    int32_t want;
  } cases[] = {{20, false, 31}, {80, true, 81}, {0, false, 65}, {251, true, 249}, {238, false, 249},
               {239, false, 240}, {250, true, 251}, {1, true, 2}};
  for (const Case &c : cases) EXPECT_EQ(BuildKeyLength(c.l, c.given), c.want) << c.l;
}

TEST_F(IndexBuildTest, BuildOpensInKeyOrderAndSamplesTheKeyLength) {
  MakePeople({{"SMITHSONIAN INSTITUTE", "BONN"}, {"JONES", "ULM"}, {"SMITH", "KIEL"}, {"ADAMS", "BONN"}, {"SMITH", "AACHEN"}});
  ASSERT_EQ(Build("NAME.NDX", "NAME"), 0);
  ASSERT_NE(area_->masterIndex, nullptr);
  // The first name has 21 characters and is cut to the field's 20, and 20 + 11 = 31.
  EXPECT_EQ(area_->masterIndex->header.keyLength, 31);
  EXPECT_EQ(area_->masterIndex->header.signature, kIndexFinished);
  EXPECT_EQ(area_->masterIndex->header.recordCount, 5);
  // Records 3 and 5 share the key SMITH and stand in record-number order; the longer SMITHSONIAN
  // key follows both.
  EXPECT_EQ(Order(), (std::vector<int32_t>{4, 2, 3, 5, 1}));
  // A given length of 80 gives 81; without reuse and raw keys the new index is not opened.
  ASSERT_EQ(Build("CITY.NDX", "CITY", 1, false, false, 80), 0);
  EXPECT_EQ(area_->masterIndex, nullptr);
  // The area has no index open, so the file is opened directly to read its header.
  IndexHandle probe;
  ASSERT_EQ(OpenIndexFile(&probe, "CITY.NDX", true, true, 5, false, false, 65536, area_->fileName), 0);
  EXPECT_EQ(probe.header.keyLength, 81);
}

TEST_F(IndexBuildTest, EmptyTableGivesAUsableEmptyIndex) {
  MakePeople({});
  ASSERT_EQ(Build("E.NDX", "NAME"), 0);
  ASSERT_TRUE(fs::exists("E.NDX"));
  // With no records there are no key pages, so the file is its header alone. The two writes below
  // then have to put the first keys into it.
  EXPECT_EQ(fs::file_size("E.NDX"), static_cast<uintmax_t>(kIndexHeaderSize));
  ASSERT_NE(area_->masterIndex, nullptr);
  EXPECT_EQ(Order(), std::vector<int32_t>{});
  ASSERT_EQ(WriteRecord(area_, 1, Row({"ZED"}).data()), 0);
  ASSERT_EQ(WriteRecord(area_, 2, Row({"ABE"}).data()), 0);
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 1}));
  // The index took both writes, so closing stamps the new record count, without which the checked
  // open that follows would refuse it.
  ASSERT_EQ(CloseAreaIndex(area_, area_->masterIndex, area_->masterKey, true, true), 0);
  ASSERT_EQ(OpenAreaIndex(area_, area_->masterIndex, area_->masterKey, true, false, "E.NDX", false, true), 0);
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 1}));
}

TEST_F(IndexBuildTest, WritesMoveChangedKeysAndLeaveOthers) {
  MakePeople({{"CARL"}, {"ANNA"}, {"BERT"}});
  ASSERT_EQ(Build("N.NDX", "NAME"), 0);
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 3, 1}));
  ASSERT_EQ(WriteRecord(area_, 2, Row({"ZOE"}).data()), 0);  // the key changes: the record moves
  EXPECT_EQ(Order(), (std::vector<int32_t>{3, 1, 2}));
  // The order alone could not show whether an unchanged key was left in place, so the page count
  // is compared as well.
  uint32_t pages = area_->masterIndex->pageCount;
  ASSERT_EQ(WriteRecord(area_, 3, Row({"BERT", "ROME", "44"}).data()), 0);  // only other fields
  EXPECT_EQ(Order(), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(area_->masterIndex->pageCount, pages);
  ASSERT_EQ(WriteRecord(area_, 4, Row({"AARON"}).data()), 0);  // appended
  EXPECT_EQ(Order(), (std::vector<int32_t>{4, 3, 1, 2}));
  // Reopened from the file, the same order.
  ASSERT_EQ(OpenAreaIndex(area_, area_->masterIndex, area_->masterKey, true, false, "N.NDX", false, true), 0);
  EXPECT_EQ(Order(), (std::vector<int32_t>{4, 3, 1, 2}));
}

TEST_F(IndexBuildTest, FailedIndexUpdateIsReportedAndTheKeyIndexMarkedForRebuild) {
  MakePeople({{"CARL", "", "5"}, {"ANNA", "", "7"}});
  ASSERT_EQ(Build("PEOPLE.SFX", "AGE"), 0);
  ASSERT_NE(area_->masterIndex, nullptr);
  // Starts from a value other than 255, so the 255 expected below can only come from the failed
  // write.
  area_->keyIndexState = 1;
  ASSERT_EQ(area_->masterIndex->header.keyType, 2);
  ClearErrorStack();
  // Keys the numeric index cannot hold make the update fail.
  IndexHooks.keyText = [](WorkArea *, NExType *, const uint8_t *rec, std::string &key) -> int32_t {
    // Returns four characters of NAME, "DORA", as the key although the index was built on the
    // numeric AGE.
    key.assign(reinterpret_cast<const char *>(rec) + 1, 4);
    return 0;
  };
  int32_t e = WriteRecord(area_, 1, Row({"DORA"}).data());
  // Put back right after the failing write, so that the opens and the rebuild below do not get the
  // bad key.
  IndexHooks.keyText = savedServices_.keyText;
  EXPECT_NE(e, 0);
  EXPECT_TRUE(ErrorPending());
  EXPECT_EQ(area_->masterIndex, nullptr);
  // The record stands; the key index stays on disk, refused as unfinished and flagged for its rebuild.
  std::vector<uint8_t> rec(static_cast<size_t>(area_->recordLength));
  ASSERT_EQ(ReadRecord(area_, 1, rec.data()), 0);
  EXPECT_EQ(std::string(rec.begin() + 1, rec.begin() + 5), "DORA");
  ASSERT_TRUE(fs::exists("PEOPLE.SFX"));
  EXPECT_EQ(area_->keyIndexState, 255);
  IndexHandle probe;
  // The low-level open reports the unfinished mark with its own code, while OpenAreaIndex below
  // turns it into 25010800, the code it also gives for a stale index.
  EXPECT_EQ(OpenIndexFile(&probe, "PEOPLE.SFX", true, true, 2, false, false, 65536, area_->fileName), 21020401);
  EXPECT_EQ(OpenAreaIndex(area_, area_->masterIndex, area_->masterKey, true, true, "PEOPLE.SFX", false, true), 25010800);
  // The rebuild takes it back.
  ClearErrorStack();
  EXPECT_EQ(Build("PEOPLE.SFX", "AGE", 1, true, true), 0);
  // Rewriting record 1 without an age set it to 0, so it comes before record 2 with 7.
  EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2}));
}

TEST_F(IndexBuildTest, NumericKeysOrderAsNumbers) {
  // Compared as right-aligned text, the ages would run 0, 5, -3, -12, 100; as numbers they run
  // -12, -3, 0, 5, 100, which is records 2, 5, 3, 1, 4.
  MakePeople({{"A", "", "5", "-2.50"}, {"B", "", "-12", "3.25"}, {"C", "", "0", "-100.00"}, {"D", "", "100", "0.75"},
              {"E", "", "-3", "-0.01"}});
  ASSERT_EQ(Build("AGE.NDX", "AGE"), 0);
  EXPECT_EQ(area_->masterIndex->header.keyType, 2);
  EXPECT_EQ(area_->masterIndex->header.keyLength, 12);
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 5, 3, 1, 4}));
  ASSERT_EQ(Build("W.NDX", "WEIGHT"), 0);
  // A field with decimals gets key type 1 and length 30, where the whole-number AGE got type 2 and
  // length 12.
  EXPECT_EQ(area_->masterIndex->header.keyType, 1);
  EXPECT_EQ(area_->masterIndex->header.keyLength, 30);
  EXPECT_EQ(Order(), (std::vector<int32_t>{3, 1, 5, 4, 2}));
  // The value sought is passed as text even when the keys are numeric.
  ASSERT_EQ(SeekKey(area_, area_->masterIndex, "-0.01", true), 0);
  EXPECT_EQ(area_->pendingFind, 5);
}

TEST_F(IndexBuildTest, BulkAndKeyByKeyBuildsAgreeUnderBothCollations) {
  // The fixed seed gives the same rows on every run with a given library.
  std::mt19937 rng(3);
  // The literals are split after the hex escapes because b, e, B and E are hex digits and would
  // otherwise be read as part of the escape. Ten names over 900 rows give many equal keys, which
  // is where two build methods could differ in order.
  const char *names[] = {"smith", "Smith", "SMITH", "\x81" "ber", "\x9A" "BER", "ober", "Ober", "zed", "Zed", "\x84"};
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 900; ++i) rows.push_back({names[rng() % std::size(names)]});
  MakePeople(rows);
  for (uint8_t sort : {uint8_t{1}, uint8_t{0}}) {
    ASCIISort = sort;
    std::vector<int32_t> orders[2];
    for (int bulk = 0; bulk < 2; ++bulk) {
      // 900 records lie above the limit of 10 and below 100000, so the two passes take different
      // build paths.
      IndexLevel2 = bulk ? 10 : 100000;
      ASSERT_EQ(Build("$B.NDX", "NAME"), 0);
      orders[bulk] = Order();
    }
    ASSERT_EQ(orders[0].size(), 900u);
    EXPECT_EQ(orders[0], orders[1]) << "ASCIISort " << int(sort);
    // Agreement alone would not prove the order right, so each neighbouring pair is checked too:
    // no key may be less than the one before it, and equal keys must have rising record numbers.
    for (size_t i = 1; i < orders[1].size(); ++i) {
      // Record numbers start at 1 and rows at 0, hence the - 1. The temporary from Row lives until
      // the end of the full expression, by which time the string has copied the 20 name bytes.
      std::string a(reinterpret_cast<const char *>(Row(rows[static_cast<size_t>(orders[1][i - 1] - 1)]).data()) + 1, 20);
      std::string b(reinterpret_cast<const char *>(Row(rows[static_cast<size_t>(orders[1][i] - 1)]).data()) + 1, 20);
      ASSERT_FALSE(KeyLessStr(b, a)) << i;
      if (KeyEqualStr(a, b)) ASSERT_LT(orders[1][i - 1], orders[1][i]);
    }
  }
}

TEST_F(IndexBuildTest, ExistingIndexKeptRebuiltOrRefusedByMode) {
  MakePeople({{"B"}, {"A"}});
  ASSERT_EQ(Build("K.NDX", "NAME"), 0);
  ASSERT_EQ(CloseAreaIndex(area_, area_->masterIndex, area_->masterKey, true, true), 0);
  // Taken after the close, since closing may still write the header.
  auto before = tabletest::ReadBytes(Path("K.NDX"));
  auto mtime = fs::last_write_time("K.NDX");
  // Mode 0, same key, reuse: the old index stays untouched and is opened.
  ASSERT_EQ(Build("K.NDX", "NAME", 0), 0);
  ASSERT_NE(area_->masterIndex, nullptr);
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 1}));
  ASSERT_EQ(CloseAreaIndex(area_, area_->masterIndex, area_->masterKey, true, true), 0);
  EXPECT_EQ(tabletest::ReadBytes(Path("K.NDX")), before);
  // A rebuild from the same records could give identical bytes, so the write time is checked as
  // well.
  EXPECT_EQ(fs::last_write_time("K.NDX"), mtime);
  // Modes 3 and 6 refuse; mode 5 asks and the answer decides.
  EXPECT_EQ(Build("K.NDX", "NAME", 3), 25020805);
  EXPECT_EQ(Build("K.NDX", "NAME", 6), 25020909);
  // Static, because the hook's lambda captures nothing and could not reach ordinary locals.
  static std::string asked;
  static bool continueEnabled;
  IndexExistsQuestionHook = [](const std::string &q, const std::string &, bool enabled, const std::string &,
                               void *) {
    asked = q;
    continueEnabled = enabled;
    return 2;
  };
  ASSERT_EQ(Build("K.NDX", "NAME", 5), 0);
  EXPECT_NE(asked.find("K.NDX"), std::string::npos);
  EXPECT_TRUE(continueEnabled);
  // Another key: continuing is not offered.
  ASSERT_EQ(Build("K.NDX", "CITY", 5), 0);
  EXPECT_FALSE(continueEnabled);
  // A name beginning with '$' is never asked about.
  asked.clear();
  ASSERT_EQ(Build("$K.NDX", "NAME", 5), 0);
  // The first build only creates the file; this second one finds it there and must still not ask.
  ASSERT_EQ(Build("$K.NDX", "NAME", 5), 0);
  EXPECT_TRUE(asked.empty());
}

TEST_F(IndexBuildTest, StoppedBuildFailsAndDeletesItsFile) {
  std::vector<std::vector<std::string>> rows(30, std::vector<std::string>{"X"});
  MakePeople(rows);
  IndexCount = 10;
  static int steps;
  steps = 0;
  // Lets four calls go on and stops the build at the fifth.
  IndexProgressHooks.step = [](int32_t) { return ++steps < 5; };
  EXPECT_EQ(Build("S.NDX", "NAME"), 25022305);
  EXPECT_FALSE(fs::exists("S.NDX"));
  EXPECT_EQ(area_->masterIndex, nullptr);
  // A key that does not compile: no file is left either.
  EXPECT_EQ(Build("Q.NDX", "NAME +"), 25021500);
  EXPECT_FALSE(fs::exists("Q.NDX"));
  EXPECT_EQ(Build("", "NAME"), 25020301);
  EXPECT_EQ(BuildIndex(nullptr, area_->masterIndex, area_->masterKey, nullptr, 1, false, true, 0, "A.NDX", "NAME",
                       true),
            25020401);
}

TEST_F(IndexBuildTest, FindSetsThePendingPosition) {
  MakePeople({{"SMITHSON"}, {"JONES"}, {"SMITH"}});
  ASSERT_EQ(Build("F.NDX", "NAME"), 0);
  // With the last argument false the start of a key is enough. The order is JONES, SMITH,
  // SMITHSON, so the first match is record 3.
  ASSERT_EQ(SeekKey(area_, area_->masterIndex, "SMIT", false), 0);
  EXPECT_EQ(area_->pendingFind, 3);
  int32_t r = 0;
  // The first step after a find returns the pending record itself and clears it, whatever r held;
  // only the next call moves on, to record 1.
  ASSERT_EQ(NextRecNo(area_, area_->masterIndex, r), 0);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(area_->pendingFind, 0);
  ASSERT_EQ(NextRecNo(area_, area_->masterIndex, r), 0);
  EXPECT_EQ(r, 1);
  // No key equals SMIT in full. Not finding a key is no error: the call returns 0 and the pending
  // position becomes 0.
  ASSERT_EQ(SeekKey(area_, area_->masterIndex, "SMIT", true), 0);
  EXPECT_EQ(area_->pendingFind, 0);
  ASSERT_EQ(SeekKey(area_, area_->masterIndex, "ZZZ", false), 0);
  EXPECT_EQ(area_->pendingFind, 0);
  // A scope start without a scope record takes the pending position.
  ASSERT_EQ(SeekKey(area_, area_->masterIndex, "JONES", true), 0);
  std::vector<uint8_t> buf(static_cast<size_t>(area_->recordLength));
  ASSERT_EQ(ScopeFirstRecNo(area_, buf.data(), area_->masterIndex, r, smFrom, 0, area_->masterKey), 0);
  EXPECT_EQ(r, 2);
  // An entry naming a record beyond the table.
  ASSERT_EQ(InsertIndexKey(area_->masterIndex, "AAA", 99), 0);
  // The table has three records, so the entry for record 99 is reported as an error and not left
  // as a pending position.
  EXPECT_EQ(SeekKey(area_, area_->masterIndex, "AAA", true), 25030501);
  IndexHandle *none = nullptr;
  EXPECT_EQ(SeekKey(area_, none, "A", true), 25030301);
  // Area and index are both null here, and the code is the one for the area, which is therefore
  // checked first.
  EXPECT_EQ(SeekKey(nullptr, none, "A", true), 25030101);
}

TEST_F(IndexBuildTest, OpenAreaIndexRefusesAndCloses) {
  MakePeople({{"A"}, {"B"}});
  IndexHandle *ix = nullptr;
  NExType *key = nullptr;
  EXPECT_EQ(OpenAreaIndex(area_, ix, key, true, false, "MISSING.NDX", false, true), 25011001);
  EXPECT_EQ(ix, nullptr);
  ASSERT_EQ(Build("O.NDX", "NAME", 1, false, true), 0);
  ASSERT_EQ(WriteRecord(area_, 3, Row({"C"}).data()), 0);  // no index open: O.NDX goes stale
  EXPECT_EQ(OpenAreaIndex(area_, ix, key, true, false, "O.NDX", false, true), 25010800);
  EXPECT_EQ(ix, nullptr);
  // With the fourth argument false the record count is not compared, so the index opens although
  // its header says 2 and the table has 3.
  ASSERT_EQ(OpenAreaIndex(area_, ix, key, false, false, "O.NDX", false, true), 0);
  ASSERT_NE(ix, nullptr);
  ASSERT_NE(key, nullptr);
  // An empty name only closes.
  ASSERT_EQ(OpenAreaIndex(area_, ix, key, false, false, "", false, true), 0);
  EXPECT_EQ(ix, nullptr);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(OpenAreaIndex(nullptr, ix, key, false, false, "O.NDX", false, true), 25010101);
  // Through the symbol table's hook.
  ASSERT_EQ(OpenIndexHook(area_, area_->masterIndex, area_->masterKey, false, false, "O.NDX", false, true), 0);
  // Record 3 is missing from the order because it was written while this index was closed.
  EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2}));
}

TEST_F(IndexBuildTest, EraseStopsAtTheFirstFailure) {
  for (const char *n : {"A.TXT", "B.TXT"}) tabletest::WriteBytes(Path(n), {1, 2, 3});
  // A directory under a file's name cannot be erased as a file, which provides the failure in the
  // second list.
  fs::create_directory(Path("DIR.TXT"));
  // A name that does not exist counts as no failure, so B.TXT after it is still erased.
  EXPECT_EQ(EraseFiles(3, {"A.TXT", "NONE.TXT", "B.TXT"}), 0);
  EXPECT_FALSE(fs::exists("A.TXT"));
  EXPECT_FALSE(fs::exists("B.TXT"));
  tabletest::WriteBytes(Path("C.TXT"), {1});
  tabletest::WriteBytes(Path("D.TXT"), {1});
  EXPECT_EQ(EraseFiles(3, {"C.TXT", "DIR.TXT", "D.TXT"}), 25040100);
  EXPECT_FALSE(fs::exists("C.TXT"));
  EXPECT_TRUE(fs::exists("D.TXT"));
}

TEST_F(IndexBuildTest, FullTextOverFieldsAndMemos) {
  MakePeople({{"Abc Miller", "def town"}});
  std::vector<uint8_t> rec(static_cast<size_t>(area_->recordLength));
  ASSERT_EQ(ReadRecord(area_, 1, rec.data()), 0);
  // The words are separated by commas and each must be found; empty words are skipped. Mode 1
  // searches the plain fields, 3 only memos and 2 both; caseFlag 1 makes case count. With the
  // fields "Abc Miller" and "def town", r, \x1A and d in a row match across the field border,
  // while "R DE" does not.
  struct Case {
    const char *words;
    int mode, caseFlag;
    uint8_t want;
  } cases[] = {{"ABC,DEF", 1, 0, 1}, {"ABC,XYZ", 1, 0, 0}, {"XYZ,ABC", 1, 0, 0}, {"miller", 1, 0, 1},
               {"miller", 1, 1, 0},  {"Miller", 1, 1, 1},  {"ABC", 3, 0, 0},     {"R DE", 2, 0, 0},
               {"", 1, 0, 1},        {"", 3, 0, 1},        {"abc,", 1, 0, 1},    {",xyz", 1, 0, 0},
               {"c m,r\x1A", 2, 0, 1}, {"r\x1A" "d", 1, 0, 1}, {"ABC,town", 1, 1, 0}, {"ABC,town", 1, 0, 1}};
  for (const Case &c : cases) {
    EXPECT_EQ(FullTextHook(c.words, area_, rec.data(), c.mode, c.caseFlag), c.want) << c.words << " " << c.mode;
    // The same with the words made ready once.
    const FullTextWords w = PrepareFullTextWords(c.words, c.mode, c.caseFlag);
    EXPECT_EQ(FullTextMatchPrepared(w, area_, rec.data()), c.want) << c.words << " " << c.mode;
  }
  // The city field stands in for a memo: only modes other than 1 search it, and only through the memo search.
  area_->Field(2).type = ftMemo;
  // Only the field's type changes; the record still holds "def town". In mode 1 the word must
  // therefore stay unfound even though its bytes are there, and modes 2 and 3 find it through this
  // hook.
  FullTextMemoSearchHook = [](WorkArea *, const uint8_t *, int, const std::string &w) { return UpperCopy(w) == "TOWN"; };
  EXPECT_EQ(FullTextMatch("town", area_, rec.data(), 1, 0), 0);
  EXPECT_EQ(FullTextMatch("town", area_, rec.data(), 3, 0), 1);
  EXPECT_EQ(FullTextMatch("town", area_, rec.data(), 2, 0), 1);
  EXPECT_EQ(FullTextMatch("abc", area_, rec.data(), 3, 0), 0);
  EXPECT_EQ(FullTextMatch("abc", area_, rec.data(), 2, 0), 1);
  // Prepared words take only what needs no memo search.
  EXPECT_EQ(FullTextMatchPrepared(PrepareFullTextWords("town", 1, 0), area_, rec.data()), 0);
  EXPECT_EQ(FullTextMatchPrepared(PrepareFullTextWords("abc", 1, 0), area_, rec.data()), 1);
  // -1 means the prepared words cannot decide this record, which is different from 0 for not
  // found.
  EXPECT_EQ(FullTextMatchPrepared(PrepareFullTextWords("town", 2, 0), area_, rec.data()), -1);
  EXPECT_EQ(FullTextMatchPrepared(PrepareFullTextWords("town", 3, 0), area_, rec.data()), -1);
  area_->Field(2).type = ftPoint;
  // Mode 3 looks only at memos and the table now has none, so 0 is certain. Mode 1 would need the
  // point field's text, so the next line expects -1.
  EXPECT_EQ(FullTextMatchPrepared(PrepareFullTextWords("abc", 3, 0), area_, rec.data()), 0);
  EXPECT_EQ(FullTextMatchPrepared(PrepareFullTextWords("abc", 1, 0), area_, rec.data()), -1);
  area_->Field(2).type = ftChar;
  // More than 3,700 bytes of text gives 2.
  std::vector<FieldDesc> keep = area_->fields;
  // Each copy describes the same NAME bytes, so 400 times the 10 characters of "Abc Miller" gives
  // at least 4,000, past the limit. The field count has to follow the vector.
  for (int i = 0; i < 400; ++i) area_->fields.push_back(area_->fields[0]);
  area_->fieldCount = static_cast<uint16_t>(area_->fields.size());
  // The result is 2 even though the word stands in the very first field.
  EXPECT_EQ(FullTextMatch("abc", area_, rec.data(), 1, 0), 2);
  EXPECT_EQ(FullTextMatchPrepared(PrepareFullTextWords("abc", 1, 0), area_, rec.data()), 2);
  area_->fields = keep;
  area_->fieldCount = static_cast<uint16_t>(keep.size());
}

}  // namespace

namespace {

TEST_F(IndexBuildTest, AnIndexOpenedHereIsKeptInStepWithoutAStartUpCall) {
  IndexHooks.insert = [](IndexHandle *, const std::string &, int32_t) -> int32_t { return 20190101; };
  IndexHooks.replace = [](IndexHandle *, const std::string &, const std::string &, int32_t) -> int32_t {
    return 20190101;
  };
  MakePeople({{"B"}, {"A"}});
  ASSERT_EQ(Build("S.NDX", "NAME"), 0);
  ASSERT_EQ(WriteRecord(area_, 3, Row({"AA"}).data()), 0);
  // The write before this one adds a new key and this one changes B to C, so both adding and
  // replacing are exercised.
  ASSERT_EQ(WriteRecord(area_, 1, Row({"C"}).data()), 0);
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 3, 1}));
}

TEST_F(IndexBuildTest, FullTextReadsTheShowTextOfPointFields) {
  MakePeople({{"Smith", "Linked town"}});
  std::vector<uint8_t> rec(static_cast<size_t>(area_->recordLength));
  ASSERT_EQ(ReadRecord(area_, 1, rec.data()), 0);
  auto *show = new NExType();
  InitExpr(*show, area_, nullptr, 0, nullptr);
  ASSERT_EQ(CompileExpr(*show, "CITY"), 0);
  PrjList.push_back({show, 1, 8});
  area_->Field(2).type = ftPoint;
  // The size after the push is the new entry's position counted from 1, so a first entry gets 1
  // and 0 is left for a field without a show expression.
  area_->Field(2).showExpr = static_cast<uint16_t>(PrjList.size());
  EXPECT_EQ(FullTextMatch("LINKED", area_, rec.data(), 1, 0), 1);
  EXPECT_EQ(FullTextMatch("LINKED", area_, rec.data(), 3, 0), 0);
  // The field stops referring to the entry and the entry leaves the list before the expression is
  // freed, so nothing points to deleted memory when the table is closed.
  area_->Field(2).type = ftChar;
  area_->Field(2).showExpr = 0;
  PrjList.pop_back();
  DoneExpr(*show);
  delete show;
}

}  // namespace
