// APPEND FROM tables and text files: field matching and conversion, the text readers,
// refusals, the header record count as GDAL sees it, and a write failure half-way.
#include <gtest/gtest.h>

#include "commands/hdapp4_testutil.h"
#include "engine/NPScan.h"
#include "support/HSTxt4.h"

using namespace bulktest;

namespace {

// A record is 22 bytes: the deletion mark, NAME in 8, AMOUNT in 10 and EXTRA in 3. The tests spell
// records out byte for byte, so a change of a width here means respacing kSourceRecords and the
// expected texts below.
const std::vector<RawField> kSourceFields = {{"NAME", 'C', 8, 0}, {"AMOUNT", 'N', 10, 2}, {"EXTRA", 'C', 3, 0}};
// The first byte is the deletion mark, so Baker is a deleted record. Cole's negative AMOUNT is
// what the condition test filters out.
const std::vector<std::string> kSourceRecords = {
    " Adams        12.50abc",
    "*Baker      1234.56def",
    " Cole         -3.00ghi",
};

// Adds nothing to BulkTest; it only gives these tests a suite name of their own.
class AppendTest : public BulkTest {};

// The target record is 17 bytes: mark, AMOUNT in 7, NAME in 4, CODE in 5. 12.50 becomes "   12.5",
// 1234.56 is rounded to " 1234.6", Adams is cut to Adam, and CODE stays blank because no source
// field has that name. Baker's deletion mark travels with the record.
TEST_F(AppendTest, FieldsMatchedByNameWithNumbersFittedToTheTarget) {
  Put("SRC.DBF", kSourceFields, kSourceRecords);
  // AMOUNT narrower with one decimal, NAME shorter, CODE not in the source.
  WorkArea *t = Put("TGT.DBF", {{"AMOUNT", 'N', 7, 1}, {"NAME", 'C', 4, 0}, {"CODE", 'N', 5, 0}},
                    {" 99999.9Zed      "});
  ASSERT_EQ(AppendFromFile(t, "SRC", nullptr, nullptr, 0, afFields), 0);
  TableBytes b = ReadTable(dir_ / "TGT.DBF");
  ASSERT_EQ(b.records.size(), 4u);
  EXPECT_EQ(b.records[1], "    12.5Adam     ");
  EXPECT_EQ(b.records[2], "* 1234.6Bake     ");
  EXPECT_EQ(b.records[3], "    -3.0Cole     ");
  EXPECT_EQ(b.headerCount, 4u);
  EXPECT_EQ(t->recordCount, 4);
  // The append must hand the table back in the mode it was opened in, still open for further
  // changes.
  EXPECT_EQ(t->fileMode, 2);
}

// Each field meets a target of another width or type. In the first record T's text "42" becomes
// the right-aligned number "  42", and M's 0.50 becomes the left-aligned text "0.50 ". In the
// second, "x1" is no number, so the numeric T is left blank rather than filled with a partial
// value.
TEST_F(AppendTest, NumberTooWideAndTextToNumberAndBack) {
  Put("SRC.DBF", {{"N", 'N', 8, 0}, {"T", 'C', 6, 0}, {"M", 'N', 6, 2}}, {"   123456  42    0.50", "       12 x1       -1"});
  WorkArea *t = Put("TGT.DBF", {{"N", 'N', 3, 0}, {"T", 'N', 4, 0}, {"M", 'C', 5, 0}}, {});
  ASSERT_EQ(AppendFromFile(t, "SRC", nullptr, nullptr, 0, afFields), 0);
  TableBytes b = ReadTable(dir_ / "TGT.DBF");
  ASSERT_EQ(b.records.size(), 2u);
  // 123456 does not fit three places: marked, never cut to 123 or 456.
  EXPECT_EQ(b.records[0], " ***  420.50 ");
  EXPECT_EQ(b.records[1], "  12    -1   ");
}

// With ShowDel at 1 all three source records arrive, Baker still marked deleted; with 0 Baker is
// left out and two remain.
TEST_F(AppendTest, DeletedRecordsFollowTheShowDeletedSetting) {
  for (uint8_t show : {1, 0}) {
    SCOPED_TRACE(show);
    ShowDel = show;
    Put("SRC.DBF", kSourceFields, kSourceRecords);
    WorkArea *t = Put("TGT.DBF", kSourceFields, {});
    ASSERT_EQ(AppendFromFile(t, "SRC", nullptr, nullptr, 0, afRecords), 0);
    TableBytes b = ReadTable(dir_ / "TGT.DBF");
    EXPECT_EQ(b.records.size(), show ? 3u : 2u);
    if (show) {
      EXPECT_EQ(b.records[1], kSourceRecords[1]);
    }
    // Both tables are closed before the next pass writes files of the same names again.
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
  }
}

// AMOUNT exists only in the source, so the condition can be answered only from the source's
// record. 12.50 and 1234.56 pass, -3.00 does not; Baker passes although it is deleted.
TEST_F(AppendTest, ConditionReadsTheSourceFields) {
  Put("SRC.DBF", kSourceFields, kSourceRecords);
  WorkArea *t = Put("TGT.DBF", {{"NAME", 'C', 8, 0}}, {});
  NExType cond;
  WorkArea *src = nullptr;
  ASSERT_EQ(OpenTable("SRC", src, false, true, nullptr, 0, 0), 0);
  // The expression is bound to the source's work area and its record buffer, so the source has to
  // be open before the condition can be compiled. DoneExpr releases it only after the append has
  // finished with it.
  InitExpr(cond, src, src->buffer1.data(), 0, nullptr);
  ASSERT_EQ(CompileExpr(cond, "AMOUNT > 0"), 0);
  ASSERT_EQ(AppendFromFile(t, "SRC", &cond, nullptr, 0, afFields), 0);
  DoneExpr(cond);
  TableBytes b = ReadTable(dir_ / "TGT.DBF");
  ASSERT_EQ(b.records.size(), 2u);
  EXPECT_EQ(b.records[0], " Adams   ");
  EXPECT_EQ(b.records[1], "*Baker   ");
  // The source was open in a work area of its own: it is closed there afterwards.
  EXPECT_FALSE(src->HasTableFile());
}

// Records copied in file order are built block by block; a condition makes the walk go
// one record at a time. Both must write the same bytes.
TEST_F(AppendTest, BlockCopyWritesTheSameBytesAsTheRecordByRecordWalk) {
  // Every record is exactly 43 bytes: mark, ID right-aligned in 8, NAME in 30, YEAR in 4. For i =
  // 14 that is "*", "      14", "Name14" with 24 blanks, and "1814". Each seventh record, from 0
  // on, is deleted, which makes 10,000 of them spread over all blocks.
  std::vector<std::string> many;
  for (int i = 0; i < 70000; ++i) {
    std::string n = std::to_string(i);
    many.push_back((i % 7 == 0 ? "*" : " ") + std::string(8 - n.size(), ' ') + n + "Name" + n +
                   std::string(26 - n.size(), ' ') + std::to_string(1800 + i % 200));
  }
  const std::vector<RawField> manyFields = {{"ID", 'N', 8, 0}, {"NAME", 'C', 30, 0}, {"YEAR", 'N', 4, 0}};
  // Each case gives the block copy a different way of building the target record: fields in the
  // same place, dropped, inserted, reordered or converted. A new kind of field mapping belongs
  // here as a further case, since the two walks must agree on it too.
  struct Case {
    const char *name;
    std::vector<RawField> sourceFields;
    std::vector<std::string> records;
    std::vector<RawField> targetFields;
    int format;
    uint8_t showDeleted;
    size_t cutBytes;  // taken off the source file's end
  } cases[] = {
      // 70,000 records of 43 bytes: several read blocks and spool flushes.
      {"same layout, field added", manyFields, many, {{"ID", 'N', 8, 0}, {"NAME", 'C', 30, 0}, {"YEAR", 'N', 4, 0},
                                                     {"FAMILY", 'C', 30, 0}}, afFields, 1, 0},
      {"deleted left out", manyFields, many, {{"ID", 'N', 8, 0}, {"NAME", 'C', 30, 0}, {"YEAR", 'N', 4, 0}}, afFields,
       0, 0},
      {"field removed and added between", manyFields, many, {{"ID", 'N', 8, 0}, {"NEW", 'L', 1, 0}, {"YEAR", 'N', 4, 0}},
       afFields, 1, 0},
      {"reordered, converted, shortened", kSourceFields, kSourceRecords,
       {{"EXTRA", 'C', 2, 0}, {"AMOUNT", 'N', 7, 1}, {"NAME", 'C', 4, 0}, {"CODE", 'N', 5, 0}}, afFields, 1, 0},
      {"number to text and text to number",
       {{"N", 'N', 8, 0}, {"T", 'C', 6, 0}, {"M", 'N', 6, 2}},
       {"   123456  42    0.50", "       12 x1       -1"},
       {{"N", 'N', 3, 0}, {"T", 'N', 4, 0}, {"M", 'C', 5, 0}}, afFields, 1, 0},
      {"memo block numbers copied as they are", {{"NAME", 'C', 4, 0}, {"NOTE", 'M', 10, 0}},
       {" Abc          1", " Def           "}, {{"NOTE", 'M', 10, 0}, {"NAME", 'C', 4, 0}}, afFields, 1, 0},
      {"whole records, other writers' empty markers blanked",
       {{"D", 'D', 8, 0}, {"N", 'N', 4, 0}, {"C", 'C', 3, 0}},
       {" 00000000****abc", " 20240131  12def", "*        ****ghi"},
       {{"D", 'D', 8, 0}, {"N", 'N', 4, 0}, {"C", 'C', 3, 0}}, afRecords, 1, 0},
      {"file shorter than its header says", manyFields, many, {{"NAME", 'C', 30, 0}, {"ID", 'N', 8, 0}}, afFields, 1,
       43 * 1000 + 20},
  };
  // ShowDel is global and each case sets it, so the value found here is put back at the end.
  const uint8_t showBefore = ShowDel;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ShowDel = c.showDeleted;
    std::vector<uint8_t> source = BuildDbf(c.sourceFields, c.records);
    // The header keeps its count of 70,000 while the data shrinks. In the last case 3,010,000
    // bytes less 43,020 leave 2,966,980, which is 68,999 whole records and 23 bytes of a torn one.
    source.resize(source.size() - c.cutBytes);
    TableBytes result[2];
    int32_t id[2] = {};
    // Walk 0 passes no condition and takes the block copy; walk 1 passes one and goes record by
    // record. Source and target are written anew each time, so the condition is the only
    // difference between the runs.
    for (int walk = 0; walk < 2; ++walk) {
      WriteBytes(dir_ / "SRC.DBF", source);
      WorkArea *t = Put("TGT.DBF", c.targetFields, {});
      WorkArea *src = nullptr;
      ASSERT_EQ(OpenTable("SRC", src, false, true, nullptr, 0, 0), 0);
      // True for every record, so it filters nothing and serves only to force the slower walk. It
      // is compiled in both walks to keep their preparation alike.
      NExType always;
      InitExpr(always, src, src->buffer1.data(), 0, nullptr);
      ASSERT_EQ(CompileExpr(always, "1 = 1"), 0);
      ClearErrorStack();
      id[walk] = AppendFromFile(t, "SRC", walk == 1 ? &always : nullptr, nullptr, 0, c.format);
      DoneExpr(always);
      result[walk] = ReadTable(dir_ / "TGT.DBF");
      WorkArea *none = nullptr;
      CloseAllWorkAreas(none);
    }
    EXPECT_EQ(id[0], id[1]);
    EXPECT_EQ(id[0], 0);
    // The torn last record is left out.
    if (c.cutBytes) EXPECT_EQ(result[0].records.size(), 68999u);
    EXPECT_EQ(result[0].headerCount, result[1].headerCount);
    EXPECT_EQ(result[0].size, result[1].size);
    ASSERT_EQ(result[0].records.size(), result[1].records.size());
    // ASSERT stops at the first differing record; otherwise one shifted byte could report tens of
    // thousands of lines. The check for an empty result after it keeps two equally empty tables
    // from counting as agreement.
    for (size_t i = 0; i < result[0].records.size(); ++i) ASSERT_EQ(result[0].records[i], result[1].records[i]) << i;
    EXPECT_FALSE(result[0].records.empty());
  }
  ShowDel = showBefore;
}

TEST_F(AppendTest, Refusals) {
  Put("SRC.DBF", kSourceFields, kSourceRecords);
  Put("EMPTY.DBF", kSourceFields, {});
  Put("OTHER.DBF", {{"CODE", 'N', 5, 0}}, {"     1"});
  // One record is enough to show that a refused append added nothing. The same open table serves
  // all the cases, so each refusal must also leave it usable for the next.
  WorkArea *t = Put("TGT.DBF", kSourceFields, {kSourceRecords[0]});
  struct Case {
    const char *source;
    int format;
    int32_t id;
  } cases[] = {
      {"TGT", afFields, 26030701},
      {"EMPTY", afFields, 26030801},
      {"OTHER", afFields, 26030901},
      {"OTHER", afRecords, 26031001},
      {"MISSING", afFields, 26030600},
      {"MISSING.TXT", afSdf, 26032300},
  };
  // TGT is the target itself, EMPTY has no records, and OTHER shares no field name with the
  // target. With afRecords the same OTHER is refused under another id, as whole records need
  // matching layouts. The missing table and the missing text file have ids of their own as well.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    ClearErrorStack();
    EXPECT_EQ(AppendFromFile(t, c.source, nullptr, nullptr, 0, c.format), c.id);
    EXPECT_TRUE(t->HasTableFile());
    EXPECT_EQ(ReadTable(dir_ / "TGT.DBF").records.size(), 1u);
  }
  // Here the target is opened with mode 0 instead of 2, and the append is refused for that before
  // OTHER's unmatched fields are reported.
  WorkArea *ro = nullptr;
  ASSERT_EQ(OpenTable("SRC", ro, false, true, nullptr, 0, 0), 0);
  ClearErrorStack();
  EXPECT_EQ(AppendFromFile(ro, "OTHER", nullptr, nullptr, 0, afFields), 26030101);
}

TEST_F(AppendTest, SdfFixedColumns) {
  // In this format a line is cut by the widths of the target's fields: the first 10 columns are
  // NAME, the next 4 CODE. CODE is a character field, so 0042 keeps its zeros and 7 stays at the
  // left.
  WorkArea *t = Put("TGT.DBF", {{"NAME", 'C', 10, 0}, {"CODE", 'C', 4, 0}}, {});
  fs::copy_file(fs::path(VX_FIXTURES) / "append/people.sdf", dir_ / "people.sdf");
  ASSERT_EQ(AppendFromFile(t, "people.sdf", nullptr, nullptr, 0, afSdf), 0);
  TableBytes b = ReadTable(dir_ / "TGT.DBF");
  // The empty line makes no record; ^Z ends the input.
  ASSERT_EQ(b.records.size(), 4u);
  EXPECT_EQ(b.records[0], " Adams     0042");
  EXPECT_EQ(b.records[1], " Baker     1234");
  EXPECT_EQ(b.records[2], " Cole          ");
  EXPECT_EQ(b.records[3], " Dunn      7   ");
  EXPECT_EQ(b.headerCount, 4u);
}

// In the texts, \x1a takes in every hex digit that follows it, so the character after it must not
// be one of 0-9 or a-f. Here a backslash or the end of the literal follows.
TEST_F(AppendTest, TextLineEnds) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::string> records;
  } cases[] = {
      {"final line without CR LF", "ab\r\ncd", {" ab ", " cd "}},
      {"CR LF then ^Z", "ab\r\ncd\r\n\x1a", {" ab ", " cd "}},
      {"CR LF at the end", "ab\r\ncd\r\n", {" ab ", " cd "}},
      {"after ^Z nothing", "ab\x1a\r\ncd\r\n", {" ab "}},
      // LF and a lone CR end a line as CR LF does: Linux tools write LF.
      {"lone CR ends a line", "a\rb\r\n", {" a  ", " b  "}},
      {"lone LF ends a line", "a\nb\r\n", {" a  ", " b  "}},
      {"CR at the end", "ab\r", {" ab "}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WorkArea *t = Put("T.DBF", {{"X", 'C', 3, 0}}, {});
    WriteBytes(dir_ / "in.txt", std::vector<uint8_t>(c.text.begin(), c.text.end()));
    ASSERT_EQ(AppendFromFile(t, "in.txt", nullptr, nullptr, 0, afSdf), 0);
    EXPECT_EQ(ReadTable(dir_ / "T.DBF").records, c.records);
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
  }
}

TEST_F(AppendTest, CdfDelimitedFields) {
  WorkArea *t = Put("TGT.DBF", {{"NAME", 'C', 10, 0}, {"QTY", 'C', 4, 0}}, {});
  fs::copy_file(fs::path(VX_FIXTURES) / "append/people.cdf", dir_ / "people.cdf");
  ASSERT_EQ(AppendFromFile(t, "people.cdf", nullptr, nullptr, 0, afCdf), 0);
  TableBytes b = ReadTable(dir_ / "TGT.DBF");
  ASSERT_EQ(b.records.size(), 5u);
  // Builds the expected 15-byte record: a blank deletion mark, NAME filled to 10 and QTY to 4. QTY
  // is a character field, so "  3" keeps its leading blanks and "-5.5" its form.
  auto rec = [](std::string name, std::string qty) {
    name.resize(10, ' ');
    qty.resize(4, ' ');
    return " " + name + qty;
  };
  EXPECT_EQ(b.records[0], rec("Smith, J.", "12"));
  EXPECT_EQ(b.records[1], rec("A", ""));
  EXPECT_EQ(b.records[2], rec("Dollar", "7"));
  EXPECT_EQ(b.records[3], rec("Quoted", "  3"));
  EXPECT_EQ(b.records[4], rec("Plain text", "-5.5"));
}

TEST_F(AppendTest, CdfWithTheTabAsDelimiter) {
  // 9 is the tab's character code. With it as the delimiter the comma is ordinary data, so the
  // line gives "x,y" and "z" instead of splitting after x.
  AppendCdfMarker = 9;
  WorkArea *t = Put("TGT.DBF", {{"A", 'C', 3, 0}, {"B", 'C', 3, 0}}, {});
  std::string text = "x,y\tz\r\n";
  WriteBytes(dir_ / "in.tab", std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_EQ(AppendFromFile(t, "in.tab", nullptr, nullptr, 0, afCdf), 0);
  EXPECT_EQ(ReadTable(dir_ / "TGT.DBF").records, std::vector<std::string>{" x,yz  "});
}

// Records are 3 bytes, so the file must end 6 bytes after the header: the old mark is overwritten
// and no new one is added. Without a mark the last byte is the record's own "b", which a cut made
// regardless would lose.
TEST_F(AppendTest, EndOfFileMarkIsCutOnlyWhenPresent) {
  for (bool mark : {true, false}) {
    SCOPED_TRACE(mark);
    std::vector<uint8_t> b = BuildDbf({{"X", 'C', 2, 0}}, {" ab"});
    if (mark) b.push_back(0x1A);
    WriteBytes(dir_ / "T.DBF", b);
    WorkArea *t = nullptr;
    ASSERT_EQ(OpenTable("T", t, false, true, nullptr, 0, 2), 0);
    WriteBytes(dir_ / "in.txt", {'c', 'd'});
    ASSERT_EQ(AppendFromFile(t, "in.txt", nullptr, nullptr, 0, afSdf), 0);
    TableBytes r = ReadTable(dir_ / "T.DBF");
    EXPECT_EQ(r.records, (std::vector<std::string>{" ab", " cd"}));
    EXPECT_EQ(r.size, static_cast<size_t>(r.headerLength) + 6);
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
  }
}

TEST_F(AppendTest, GdalReadsEveryAppendedRecord) {
  std::string out;
  // ogrinfo is required, not optional: without it the test fails instead of being skipped.
  ASSERT_EQ(RunProgram({"ogrinfo", "--version"}, out), 0) << "gdal-bin is needed (scripts/setup.sh test)";
  std::vector<std::string> recs;
  for (int i = 0; i < 2500; ++i) {
    std::string n = std::to_string(i);
    recs.push_back(" R" + std::string(7 - n.size(), '0') + n + std::string(10 - n.size(), ' ') + n);
  }
  Put("SRC.DBF", {{"NAME", 'C', 8, 0}, {"NUM", 'N', 10, 0}}, recs);
  WorkArea *t = Put("TGT.DBF", {{"NUM", 'N', 12, 2}, {"NAME", 'C', 8, 0}}, {"         1.00FIRST   "});
  ASSERT_EQ(AppendFromFile(t, "SRC", nullptr, nullptr, 0, afFields), 0);
  // Read while the table is still open, as another program would.
  EXPECT_EQ(GdalCount(dir_ / "TGT.DBF"), 2501);
  std::string listing = GdalListing(dir_ / "TGT.DBF");
  EXPECT_NE(listing.find("NAME (String) = R0002499"), std::string::npos);
  EXPECT_NE(listing.find("NUM (Real) = 2499"), std::string::npos) << listing.substr(listing.size() - 400);
}

TEST_F(AppendTest, WriteFailureHalfWayKeepsEveryOldRecordAndAWholeFile) {
  // 300,000 records of 11 bytes are 3,300,000 bytes, more than one spool flush and less than two.
  std::vector<std::string> recs(300000, " 0123456789");
  Put("SRC.DBF", {{"X", 'C', 10, 0}}, recs);
  WorkArea *t = Put("TGT.DBF", {{"X", 'C', 10, 0}}, {" old1      ", " old2      "});
  static int s_writes = 0;
  // A static is initialized only once per process, so the count is set back here in case the test
  // is run repeatedly.
  s_writes = 0;
  // The spool flushes every 2,096,640 bytes: the failure comes after one block is out.
  RewriteFaultHook = [](int p) { return p == rpAppendWrite && ++s_writes > 250000; };
  EXPECT_EQ(AppendFromFile(t, "SRC", nullptr, nullptr, 0, afRecords), 26031600);
  TableBytes b = ReadTable(dir_ / "TGT.DBF");
  // The test does not fix how many new records got out before the failure. It fixes the rule
  // instead: the old records come first and unchanged, the header counts exactly the records
  // present, and the size leaves no room for a torn one.
  ASSERT_GE(b.records.size(), 2u);
  EXPECT_EQ(b.records[0], " old1      ");
  EXPECT_EQ(b.records[1], " old2      ");
  EXPECT_EQ(b.headerCount, b.records.size());
  EXPECT_EQ(b.size, b.headerLength + b.records.size() * b.recordLength);
  EXPECT_TRUE(t->HasTableFile());
  // The open work area must agree with the file as well, or the next append would start from a
  // wrong record count.
  EXPECT_EQ(t->recordCount, static_cast<int32_t>(b.records.size()));
}

// A progress window that records what it is shown and cancels at a given step.
struct ScriptedCount : CountWindowLink {
  // Static because the append owns the window it gets from the hook; the test reads the results
  // after the call, when it holds no window to ask. A cancelAt of 0 never cancels, as steps is 1
  // at the first comparison, and an endMsg still at -1 means EndCount was not called.
  static inline int steps = 0, cancelAt = 0, endMsg = -1, endCount = -1, caption = 0;
  // Returning false is the cancel: with cancelAt at 700 the 700th step stops the append.
  bool StepCount(int32_t &, int32_t) override { return ++steps != cancelAt; }
  void EndCount(int32_t msg, int32_t, int32_t count, const std::string &) override {
    endMsg = msg;
    endCount = count;
  }
};

TEST_F(AppendTest, ProgressWindowEndsWithTheCountOrCancels) {
  // The hook makes a new window for each append that asks for one and notes the caption it was
  // given.
  StartCountHook_Set([](WindowHandle, int32_t captionMsg, int32_t, int32_t, int32_t, int32_t, int32_t, bool,
                        const std::string &) -> std::unique_ptr<CountWindowLink> {
    ScriptedCount::caption = captionMsg;
    return std::make_unique<ScriptedCount>();
  });
  struct Case {
    int records, mode, cancelAt;
    int32_t result;
    int endMsg, endCount;
  } cases[] = {
      {1500, 2, 0, 0, 185, 1500},    // end message with the count
      {1500, 1, 0, 0, 0, 1500},      // no end message
      {1500, 2, 700, 26031805, 0, 700},
      {999, 2, 0, 0, -1, -1},        // a small source shows no window
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.records * 10 + c.mode);
    // The counters outlive each window, so they are set back before every case; steps left over
    // from the previous one would make the cancel come at the wrong record.
    ScriptedCount::steps = 0;
    ScriptedCount::cancelAt = c.cancelAt;
    ScriptedCount::endMsg = ScriptedCount::endCount = -1;
    Put("SRC.DBF", {{"X", 'C', 2, 0}}, std::vector<std::string>(static_cast<size_t>(c.records), " ab"));
    WorkArea *t = Put("TGT.DBF", {{"X", 'C', 2, 0}}, {});
    ClearErrorStack();
    EXPECT_EQ(AppendFromFile(t, "SRC", nullptr, nullptr, c.mode, afRecords), c.result);
    EXPECT_EQ(ScriptedCount::endMsg, c.endMsg);
    EXPECT_EQ(ScriptedCount::endCount, c.endCount);
    if (c.endMsg >= 0) EXPECT_EQ(ScriptedCount::caption, 184);
    // A cancelled append keeps what it wrote before, with a header that says so.
    TableBytes b = ReadTable(dir_ / "TGT.DBF");
    EXPECT_EQ(b.headerCount, b.records.size());
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
  }
  // The hook is global; left in place, it would give later tests' appends this scripted window.
  StartCountHook_Set(nullptr);
}

}  // namespace
