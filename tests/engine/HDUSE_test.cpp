// Work areas and table files: layout on disk, opening, reuse, refusal of bad tables, aliases.
#include "HDUSE_testutil.h"
#include "engine/HDSym.h"
#include "support/HSbytes.h"

#include <functional>

#include "platform/os/oschange.h"
#include "platform/os/osnames.h"

using namespace tabletest;

namespace {

// Exercises work areas through small table files: the tests write a DBF with BuildDbf or MakeTable
// into the fixture's folder, open it into a WorkArea pointer, and compare fields, slots, error ids
// and the bytes left on disk. OpenTable returns 0 or an error id, and a refused open is expected
// to leave a null pointer null. Much of the state is global, such as WorkAreaTable, the error
// stack, Language and the hooks, so loops over bad input clear the error stack for each case, and
// several tests set a harmless hook back at their end.
const std::vector<FieldSpec> kGoldenFields = {
    {"NAME", ftChar, 10, 0}, {"QTY", ftNumeric, 5, 1}, {"BORN", ftDate, 8, 0}, {"OK", ftLogical, 1, 0}};

class WorkAreaTest : public TableTest {};

TEST_F(WorkAreaTest, CreatedTableMatchesHandWrittenBytes) {
  WorkArea *a = MakeTable("GOLD.DBF", kGoldenFields);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->recordCount, 0);
  auto r1 = Record(" K\x94ln        1.520240131T");
  auto r2 = Record("*Bee        12.019991231F");
  ASSERT_EQ(r1.size(), 25u);
  ASSERT_EQ(WriteRecord(a, 1, r1.data()), 0);
  ASSERT_EQ(WriteRecord(a, 2, r2.data()), 0);
  ASSERT_EQ(CloseWorkArea(a, true), 0);

  auto expected = ReadHexFixture(fs::path(VX_FIXTURES) / "dbf" / "golden.hex");
  // The header carries the current day in bytes 1 to 3, so the fixture's own date is replaced
  // before the comparison; everything else must match byte for byte.
  TodayBytes(expected[1], expected[2], expected[3]);
  EXPECT_EQ(ReadBytes(dir_ / "GOLD.DBF"), expected);
}

TEST_F(WorkAreaTest, NewTableHasVersionDateTerminatorAndNoRecords) {
  WorkArea *a = MakeTable("NEW.DBF", {{"A", ftChar, 3, 0}, {"B", ftNumeric, 4, 0}});
  ASSERT_EQ(CloseWorkArea(a, true), 0);
  auto b = ReadBytes(dir_ / "NEW.DBF");
  // 32 header bytes, two descriptors of 32 and the terminator make 97, which also shows that no
  // end-of-file byte is written. The assertion guards the fixed indexes below.
  ASSERT_EQ(b.size(), 32u * 2 + 33);
  uint8_t yy, mm, dd;
  TodayBytes(yy, mm, dd);
  EXPECT_EQ(b[0], 0x03);
  EXPECT_EQ(b[1], yy);
  EXPECT_EQ(b[2], mm);
  EXPECT_EQ(b[3], dd);
  EXPECT_EQ(b[4] | b[5] | b[6] | b[7], 0);
  EXPECT_EQ(b[32 * 2 + 32], 0x0D);
  EXPECT_EQ(b[32 + 11], 'C');
  EXPECT_EQ(b[64 + 11], 'N');
}

TEST_F(WorkAreaTest, OpenReadsFieldsAsStored) {
  WriteBytes(dir_ / "F.DBF", BuildDbf({{"name", 'C', 4, 3}, {"QTY", 'N', 6, 2}, {"D", 'D', 8, 0},
                                       {"L", 'L', 1, 0}, {"M", 'M', 10, 0}, {"FL", 'F', 5, 2}, {"I", 'I', 4, 0}},
                                      {std::string(" abcd") + "  1.25" + "20200101" + "T" + "         1" + " 1.00" +
                                       "   7"}));
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("f", a, false, false, nullptr, 0, 0), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->fieldCount, 7);
  EXPECT_EQ(a->recordLength, 1 + 4 + 6 + 8 + 1 + 10 + 5 + 4);
  EXPECT_EQ(a->recordCount, 1);
  struct Want {
    int n;
    const char *name;
    uint8_t type, length, decimals;
    // Offsets count from 1 with the deletion mark as byte 1, so the first field sits at 2 and each
    // next one adds the length before it: 2 + 4 = 6, 6 + 6 = 12, up to 36 for the last, which ends
    // at 39, the record length.
    uint16_t offset;
  } want[] = {{1, "name", ftChar, 4, 0, 2},   {2, "QTY", ftNumeric, 6, 2, 6}, {3, "D", ftDate, 8, 0, 12},
              {4, "L", ftLogical, 1, 0, 20}, {5, "M", ftMemo, 10, 0, 21},    {6, "FL", ftChar, 5, 0, 31},
              {7, "I", ftChar, 4, 0, 36}};
  for (auto &w : want) {
    SCOPED_TRACE(w.name);
    const FieldDesc &f = a->Field(w.n);
    EXPECT_EQ(f.name, w.name);
    EXPECT_EQ(f.type, w.type);
    EXPECT_EQ(f.length, w.length);
    EXPECT_EQ(f.decimals, w.decimals);
    EXPECT_EQ(f.offset, w.offset);
  }
  EXPECT_EQ(a->Field(5).memoFile, "F");
  EXPECT_EQ(a->tableAlias[0], "F");
  EXPECT_EQ(a->fileMode, 0);
  EXPECT_EQ(a->buffer1.size(), 39u);
  // Names match case-blind, whatever case the writer stored.
  EXPECT_EQ(FieldNumber(a, "name"), 1);
  EXPECT_EQ(FieldNumber(a, "NAME"), 1);
  EXPECT_EQ(FieldNumber(a, "Name"), 1);
  EXPECT_EQ(FieldNumber(a, "qty"), 2);
  EXPECT_EQ(FieldNameByNumber(a, 1), "name");
  EXPECT_EQ(FieldInfoText(a, 2), "QTY,N,6,2");
  EXPECT_EQ(FieldInfoText(a, 3), "D,D,8");
  EXPECT_EQ(FieldInfoText(a, 8), "");
  EXPECT_EQ(FieldNameByNumber(a, 5), "M");
  EXPECT_EQ(FieldNameByNumber(a, 0), "");
  EXPECT_EQ(FieldOffsetByName(a, "D"), 12);
  EXPECT_EQ(FieldLengthByName(a, "QTY"), 6);
  EXPECT_EQ(FieldOffsetByName(nullptr, "D"), 0);
  EXPECT_EQ(FieldLengthByName(a, "NOPE"), 0);
}

TEST_F(WorkAreaTest, FileNameIsUpperCaseFullPath) {
  WriteBytes(dir_ / "lower.dbf", BuildDbf({{"A", 'C', 2, 0}}, {" xy"}));
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("Lower.txt", a, false, false, nullptr, 0, 2), 0);
  std::string want = dir_.string() + "/LOWER.DBF";
  for (auto &c : want) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(a->fileName, want);
  EXPECT_EQ(WorkAreaByFileName(want), a);
  // Only the bare name counts for this lookup: drive and folder differ from those of the open
  // file, and it still matches.
  EXPECT_EQ(WorkAreaOfTableName("c:\\else\\lower.dbf"), WorkAreaNumber(a));
  EXPECT_TRUE(TableNameInUse("LOWER"));
}

// One damaged table: the bytes to write, the id OpenTable must return, and the detail text that
// some entry on the error stack must carry under that same id.
struct BadCase {
  const char *what;
  std::vector<uint8_t> bytes;
  int32_t id;
  const char *text;  // nullptr: not checked
};

std::vector<uint8_t> WithHeaderLength(std::vector<uint8_t> b, uint16_t hl) {
  PutLE16(b.data() + 8, hl);
  return b;
}
std::vector<uint8_t> WithCount(std::vector<uint8_t> b, uint32_t c) {
  PutLE32(b.data() + 4, c);
  return b;
}

TEST_F(WorkAreaTest, BadTablesAreRefusedAndLeaveNoArea) {
  // Two fields give a header of 32 * 2 + 33 = 97 bytes, and two records of 8 bytes bring the file
  // to 113. Several cases below play on these sizes.
  auto good = BuildDbf({{"A", 'C', 3, 0}, {"B", 'N', 4, 1}}, {" abc 1.0", " def 2.0"});
  std::vector<uint8_t> many = BuildDbf(std::vector<RawField>(246, RawField{"X", 'C', 1, 0}), {});
  std::vector<uint8_t> lengths = good;
  lengths[32 + 16] = 9;  // field A claims 9 bytes, the record holds 3
  // Eight records make the file at least 161 bytes long, so a false header length of 129 can still
  // be read in full and fails on the layout (24051301). The 113 bytes of the good table end before
  // 129 and fail as a short read (24051200).
  auto longer = BuildDbf({{"A", 'C', 3, 0}, {"B", 'N', 4, 1}}, std::vector<std::string>(8, " abc 1.0"));
  std::vector<uint8_t> shortDescriptors(good.begin(), good.begin() + 40);
  // The detail text reads fields/records, with the field count derived from the header length: 64
  // yields 0 fields, 32 * 246 + 33 yields 246. The latter length is far beyond the end of the good
  // table, yet the expected id is the one for counts out of range, so that check has to come
  // before the descriptors are read. The version case reports its byte in decimal, 30h as 48.
  std::vector<BadCase> cases = {
      {"empty file", {}, 24050800, nullptr},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 20), 24050800, nullptr},
      {"header length below 65", WithHeaderLength(good, 64), 24051001, "0/2"},
      {"header length of 246 fields", WithHeaderLength(good, 32 * 246 + 33), 24051001, nullptr},
      {"246 fields", many, 24051001, "246/0"},
      {"record count beyond the limit", WithCount(good, 2000000001u), 24051001, "2/2000000001"},
      {"record count past 2^31", WithCount(good, 2200000000u), 24051001, "2/2200000000"},
      {"version 30h", BuildDbf({{"A", 'C', 3, 0}}, {}, 0x30), 24050901, "48"},
      {"field lengths overrun the record", lengths, 24051301, nullptr},
      {"descriptors cut short", shortDescriptors, 24051200, nullptr},
      {"header length disagrees with the fields", WithHeaderLength(longer, 32 * 3 + 33), 24051301, nullptr},
      {"header length beyond a small file", WithHeaderLength(good, 32 * 3 + 33), 24051200, nullptr},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    WriteBytes(dir_ / "BAD.DBF", c.bytes);
    WorkArea *a = nullptr;
    EXPECT_EQ(OpenTable("BAD", a, false, false, nullptr, 0, 2), c.id);
    EXPECT_EQ(a, nullptr);
    int slot, freeSlot;
    FindWorkAreaSlot(nullptr, slot, freeSlot);
    EXPECT_EQ(freeSlot, 1) << "a failed open leaves no area behind";
    if (c.text) {
      bool seen = false;
      for (int i = 1; i <= kErrorStackSlots; ++i)
        if (ErrorSlot(i).id == c.id && ErrorSlot(i).extra == c.text) seen = true;
      EXPECT_TRUE(seen);
    }
  }
}

TEST_F(WorkAreaTest, VersionBytesAccepted) {
  for (uint8_t v : {0x03, 0x83, 0xFF}) {
    WriteBytes(dir_ / "V.DBF", BuildDbf({{"A", 'C', 1, 0}}, {" x"}, v));
    WorkArea *a = nullptr;
    EXPECT_EQ(OpenTable("V", a, false, false, nullptr, 0, 2), 0) << int(v);
    ASSERT_NE(a, nullptr);
    // A rewritten header keeps its version byte.
    ASSERT_EQ(WriteRecord(a, 2, Record(" y").data()), 0);
    ASSERT_EQ(CloseWorkArea(a, true), 0);
    // The append of record 2 changed the count, so the header has been written anew by now, and
    // the original version byte has to survive that.
    EXPECT_EQ(ReadBytes(dir_ / "V.DBF")[0], v);
  }
}

TEST_F(WorkAreaTest, RecordCountComesFromFileSize) {
  // The header claims 1000 records, but the size decides: 65 header bytes, 9 record bytes and 1
  // trailing byte make 75, and (75 - 65) / 3 gives 3 with 1 left over.
  auto b = WithCount(BuildDbf({{"A", 'C', 2, 0}}, {" ab", " cd", "*ef"}), 1000);
  b.push_back(0x1A);  // end-of-file byte of other writers
  WriteBytes(dir_ / "C.DBF", b);
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("C", a, false, false, nullptr, 0, 2), 0);
  EXPECT_EQ(a->recordCount, 3);
  ASSERT_EQ(CloseWorkArea(a, false), 0);
  b.back() = 'x';  // a partial last record
  WriteBytes(dir_ / "C.DBF", b);
  ASSERT_EQ(OpenTable("C", a, false, false, nullptr, 0, 2), 0);
  EXPECT_EQ(a->recordCount, 3);
}

// A file that holds more records than a table can reach is refused whole and left alone:
// opened short, a count would miss its last records and a rewrite would drop them.
TEST_F(WorkAreaTest, MoreRecordsThanTheLimitAreRefusedNotCut) {
  constexpr int64_t kRecords = 2200000000;
  // A header count of 5 is within the limit, so in the second round the refusal has to come from
  // the file size alone.
  for (uint32_t headerCount : {static_cast<uint32_t>(kRecords), 5u}) {
    SCOPED_TRACE(headerCount);
    ClearErrorStack();
    std::vector<uint8_t> b = WithCount(BuildDbf({{"A", 'C', 1, 0}}, {}), headerCount);
    WriteBytes(dir_ / "BIG.DBF", b);
    // A record takes 2 bytes, its mark and one character, so the size comes to about 4.4 GB and
    // passes the unsigned 32-bit range too.
    const uintmax_t size = b.size() + static_cast<uintmax_t>(kRecords) * 2;
    fs::resize_file(dir_ / "BIG.DBF", size);  // sparse: no disk space taken
    WorkArea *a = nullptr;
    EXPECT_EQ(OpenTable("BIG", a, false, false, nullptr, 0, 2), 24051001);
    EXPECT_EQ(a, nullptr);
    bool named = false;
    for (int i = 1; i <= kErrorStackSlots; ++i)
      named |= ErrorSlot(i).id == 24051001 && ErrorSlot(i).extra == "1/2200000000";
    EXPECT_TRUE(named);
    EXPECT_EQ(fs::file_size(dir_ / "BIG.DBF"), size);
  }
  fs::remove(dir_ / "BIG.DBF");
}

TEST_F(WorkAreaTest, HeaderDateIsADayNumber) {
  WriteBytes(dir_ / "D.DBF", BuildDbf({{"A", 'C', 1, 0}}, {}));  // 15 June 2024
  auto b = ReadBytes(dir_ / "D.DBF");
  b[1] = 100;  // 1 January 2000
  b[2] = 1;
  b[3] = 1;
  WriteBytes(dir_ / "D.DBF", b);
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("D", a, false, false, nullptr, 0, 0), 0);
  // Year byte 100 means 1900 + 100. The day number takes 1 January of year 0 as day 1: 366 days
  // for the leap year 0 and 730120 from there to this date make 730486.
  EXPECT_EQ(a->headerDate, 730486);
}

TEST_F(WorkAreaTest, AllocWorkAreaSlots) {
  WorkArea *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(AllocWorkArea(a, 7), 0);
  EXPECT_EQ(WorkAreaNumber(a), 7);
  ASSERT_EQ(AllocWorkArea(b, 7), 0);  // taken: lowest free
  EXPECT_EQ(WorkAreaNumber(b), 1);
  ASSERT_EQ(AllocWorkArea(c, 250), 0);  // never on request
  EXPECT_EQ(WorkAreaNumber(c), 2);
  int slot, freeSlot;
  FindWorkAreaSlot(a, slot, freeSlot);
  EXPECT_EQ(slot, 7);
  EXPECT_EQ(freeSlot, 3);
  EXPECT_TRUE(IsOpenWorkArea(a));
  EXPECT_EQ(WorkAreaFileMode(a), 255);  // no table file
  std::vector<WorkArea *> rest;
  // Three areas are taken, so this loop fills the rest. Number 250, which was not granted on
  // request, goes out last as the only slot still free.
  for (int i = 0; i < kWorkAreaSlots - 3; ++i) {
    WorkArea *x = nullptr;
    ASSERT_EQ(AllocWorkArea(x, 0), 0);
    rest.push_back(x);
  }
  EXPECT_EQ(WorkAreaNumber(rest.back()), 250);
  WorkArea *full = nullptr;
  EXPECT_EQ(AllocWorkArea(full, 0), 24010101);
  EXPECT_EQ(full, nullptr);
  ASSERT_EQ(CloseWorkArea(b, true), 0);
  EXPECT_EQ(b, nullptr);
  EXPECT_FALSE(IsOpenWorkArea(nullptr));
}

TEST_F(WorkAreaTest, ReopenSameModeReusesAreaOtherModeClosesIt) {
  WriteBytes(dir_ / "R.DBF", BuildDbf({{"A", 'C', 1, 0}}, {" x"}));
  WorkArea *a = nullptr, *b = nullptr;
  ASSERT_EQ(OpenTable("R", a, false, false, nullptr, 0, 2), 0);
  ASSERT_EQ(OpenTable("r.dbf", b, false, false, nullptr, 0, 2), 0);
  EXPECT_EQ(a, b);
  WorkArea *same = a;
  ASSERT_EQ(OpenTable("R", same, false, false, nullptr, 0, 2), 0);  // the very area: flush only
  EXPECT_EQ(same, a);
  WorkArea *ro = nullptr;
  // The last argument is the file mode, 0 for read only and 2 for read and write. Asking for
  // another mode opens the table in a new area and shuts the file in the old one.
  ASSERT_EQ(OpenTable("R", ro, false, false, nullptr, 0, 0), 0);
  EXPECT_NE(ro, a);
  // The old area keeps its slot, so pointers to it stay valid, but it has lost its file and its
  // field list.
  EXPECT_TRUE(IsOpenWorkArea(a));
  EXPECT_FALSE(a->HasTableFile());
  EXPECT_EQ(a->fieldCount, 0);
  EXPECT_EQ(WorkAreaFileMode(ro), 0);
}

TEST_F(WorkAreaTest, SameTableNameInAnotherFolderIsRefused) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  WriteBytes(dir_ / "a" / "X.DBF", BuildDbf({{"A", 'C', 1, 0}}, {}));
  WriteBytes(dir_ / "b" / "X.DBF", BuildDbf({{"A", 'C', 1, 0}}, {}));
  WorkArea *a = nullptr, *b = nullptr;
  ASSERT_EQ(OpenTable((dir_ / "a" / "X.DBF").string(), a, false, false, nullptr, 0, 2), 0);
  // The folders differ, but the shared bare name X is enough for a refusal, so a lookup by bare
  // name can mean only one open table.
  EXPECT_EQ(OpenTable((dir_ / "b" / "X.DBF").string(), b, false, false, nullptr, 0, 2), 24052001);
  EXPECT_EQ(b, nullptr);
}

TEST_F(WorkAreaTest, FieldNameThatIsAGlobalSymbolBlocksTheOpen) {
  WriteBytes(dir_ / "S.DBF", BuildDbf({{"ID", 'N', 3, 0}, {"NAME", 'C', 5, 0}}, {}));
  // The hook answers only to the exact text Name, so the open has to ask in that form although the
  // file stores NAME. The detail text repeats the form asked about.
  GlobalSymbolExistsHook = [](const std::string &n) { return n == "Name"; };
  WorkArea *a = nullptr;
  EXPECT_EQ(OpenTable("S", a, false, false, nullptr, 0, 2), 24053001);
  EXPECT_EQ(ErrorSlot(1).extra, "Name");
  EXPECT_EQ(a, nullptr);

  // Reuse of an open table checks its fields against the symbols again.
  GlobalSymbolExistsHook = [](const std::string &) { return false; };
  ASSERT_EQ(OpenTable("S", a, false, false, nullptr, 0, 2), 0);
  // On reuse the stored spelling NAME has to be asked about, and the id differs from that of a
  // first open.
  GlobalSymbolExistsHook = [](const std::string &n) { return n == "NAME"; };
  WorkArea *b = nullptr;
  EXPECT_EQ(OpenTable("S", b, false, false, nullptr, 0, 2), 24053101);
  EXPECT_EQ(b, nullptr);
  EXPECT_TRUE(a->HasTableFile());
  // Switches the symbol check off: the hook still reports NAME, yet the open table is now shared.
  CheckConflicts = 0;
  EXPECT_EQ(OpenTable("S", b, false, false, nullptr, 0, 2), 0);
  EXPECT_EQ(b, a);
}

TEST_F(WorkAreaTest, MainWithoutBaseAreaOpensMainDbf) {
  WriteBytes(dir_ / "MAIN.DBF", BuildDbf({{"A", 'C', 1, 0}}, {}));
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("MAIN", a, false, false, nullptr, 0, 2), 0);
  EXPECT_EQ(BareTableName(a->fileName), "MAIN");
  EXPECT_EQ(a->baseArea, 0);
}

TEST_F(WorkAreaTest, BaseAreasOpenWithDefinitionAndCloseOnlyTogether) {
  WriteBytes(dir_ / "B1.DBF", BuildDbf({{"A", 'C', 1, 0}}, {" x"}));
  WriteBytes(dir_ / "B2.DBF", BuildDbf({{"A", 'C', 1, 0}}, {" y"}));
  // The lambda below captures nothing, so its counter needs static storage; the assignment after
  // it resets the count when the test is repeated in one process.
  static int definitions = 0;
  definitions = 0;
  ReadTableDefinitionHook = [](WorkArea *, int, void *) -> int32_t {
    ++definitions;
    return 0;
  };
  WorkArea *a = nullptr, *b = nullptr;
  // otBase makes the table part of the base: its definition is read on opening, once for each of
  // the two tables, and the first base area gets number 1.
  ASSERT_EQ(OpenTableByFlags("B1", a, otBase | otNoSearch, nullptr), 0);
  ASSERT_EQ(OpenTableByFlags("B2", b, otBase | otNoSearch | otReadOnly, nullptr), 0);
  EXPECT_EQ(definitions, 2);
  EXPECT_EQ(a->baseArea, 1);
  EXPECT_EQ(b->fileMode, 0);
  EXPECT_EQ(WorkAreaNumber(a), 1);
  WorkArea *main = nullptr;
  // With a base open, the name main stands for the first base area; no MAIN.DBF is written here.
  ASSERT_EQ(OpenTable("main", main, false, false, nullptr, 0, 2), 0);
  EXPECT_EQ(main, a);

  EXPECT_EQ(CloseTableFile(a, false), 24060201);
  EXPECT_TRUE(a->HasTableFile());
  WorkArea *keep = a;
  EXPECT_EQ(CloseWorkArea(keep, true), 24020301);
  EXPECT_TRUE(IsOpenWorkArea(a));

  AddAliasList.push_back({1, "X", 1});
  WorkArea *var = a;
  ASSERT_EQ(CloseBaseWorkAreas(var), 0);
  EXPECT_EQ(var, nullptr);
  EXPECT_FALSE(IsOpenWorkArea(a));
  EXPECT_FALSE(IsOpenWorkArea(b));
  EXPECT_TRUE(AddAliasList.empty());
  ReadTableDefinitionHook = [](WorkArea *, int, void *) -> int32_t { return 0; };
}

TEST_F(WorkAreaTest, FailedDefinitionClosesAllBaseAreas) {
  WriteBytes(dir_ / "B1.DBF", BuildDbf({{"A", 'C', 1, 0}}, {}));
  WriteBytes(dir_ / "B2.DBF", BuildDbf({{"A", 'C', 1, 0}}, {}));
  WorkArea *a = nullptr, *b = nullptr;
  ASSERT_EQ(OpenTableByFlags("B1", a, otBase | otNoSearch, nullptr), 0);
  ReadTableDefinitionHook = [](WorkArea *, int, void *) -> int32_t { return PushErr(24090301); };
  EXPECT_EQ(OpenTableByFlags("B2", b, otBase | otNoSearch, nullptr), 24051600);
  EXPECT_EQ(b, nullptr);
  // One failed definition takes down the whole base, so the first table, which opened without
  // trouble, is closed as well.
  EXPECT_FALSE(IsOpenWorkArea(a));
  int slot, freeSlot;
  FindWorkAreaSlot(nullptr, slot, freeSlot);
  EXPECT_EQ(freeSlot, 1);
  ReadTableDefinitionHook = [](WorkArea *, int, void *) -> int32_t { return 0; };
}

TEST_F(WorkAreaTest, FormAliasFailureIsOnlyANotice) {
  WriteBytes(dir_ / "FA.DBF", BuildDbf({{"A", 'C', 1, 0}}, {}));
  // Sets the alias at index 1 and then fails. The open still returns 0, and the error pushed here
  // must not stay pending.
  LoadFormAliasesHook = [](WorkArea *a, void *) -> int32_t {
    a->tableAlias[1] = "Alias";
    return PushErr(31010101);
  };
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("FA", a, false, false, nullptr, otFormAliases, 2), 0);
  EXPECT_EQ(TableAlias(a), "FA");
  EXPECT_FALSE(ErrorPending());
  LoadFormAliasesHook = [](WorkArea *, void *) -> int32_t { return 0; };
}

TEST_F(WorkAreaTest, TableFoundInProgramFolderIsOpenedThere) {
  fs::create_directories(dir_ / "prog");
  WriteBytes(dir_ / "prog" / "P.DBF", BuildDbf({{"A", 'C', 1, 0}}, {" p"}));
  std::string prog = (dir_ / "prog").string();
  ProgramDir = prog;
  WorkArea *a = nullptr;
  EXPECT_EQ(OpenTable("P", a, false, false, nullptr, 0, 2), 24050300);  // no search
  ClearErrorStack();
  ASSERT_EQ(OpenTable("P", a, false, true, nullptr, 0, 2), 0);
  EXPECT_EQ(a->foundElsewhere, 1);
  std::string want = prog + "/P.DBF";
  for (auto &c : want) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(a->fileName, want);
}

TEST_F(WorkAreaTest, LongFileNameIsRefused) {
  WriteBytes(dir_ / "LONGNAME9.DBF", BuildDbf({{"A", 'C', 1, 0}}, {}));
  WorkArea *a = nullptr;
  // The file exists and is a good table, but its nine-character name exceeds the eight of a DOS
  // file name. The id of the inner error is kept in passedOnId.
  EXPECT_EQ(OpenTable("LONGNAME9", a, false, false, nullptr, 0, 2), 24050300);
  EXPECT_EQ(ErrorSlot(1).passedOnId, 2010601);
}

TEST_F(WorkAreaTest, AliasesByLanguage) {
  WriteBytes(dir_ / "AL.DBF", BuildDbf({{"NAME", 'C', 1, 0}}, {}));
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("AL", a, false, false, nullptr, 0, 2), 0);
  struct Case {
    int lang;
    // Index 0 is German, 1 English, 2 Spanish. Table and field fall back differently: a table goes
    // down through the lower indexes, so Spanish tries English and then German, while a field
    // tries English at most and then uses its own name.
    std::array<std::string, 3> table, field;
    std::string wantTable, wantField;
  } cases[] = {
      {0, {"Tabelle", "", ""}, {"Name_de", "", ""}, "Tabelle", "Name_de"},
      {1, {"Tabelle", "Table", ""}, {"Name_de", "Name_en", ""}, "Table", "Name_en"},
      {2, {"Tabelle", "Table", "Tabla"}, {"Name_de", "Name_en", "Nombre"}, "Tabla", "Nombre"},
      {2, {"Tabelle", "Table", ""}, {"Name_de", "Name_en", ""}, "Table", "Name_en"},
      // Spanish with only the German alias: the table keeps it, the field falls back to its name.
      {2, {"Tabelle", "", ""}, {"Name_de", "", ""}, "Tabelle", "NAME"},
      {1, {"Tabelle", "", ""}, {"Name_de", "", ""}, "Tabelle", "NAME"},
      {0, {"Tabelle", "Table", "Tabla"}, {"", "Name_en", "Nombre"}, "Tabelle", "NAME"},
  };
  for (auto &c : cases) {
    Language = static_cast<uint8_t>(c.lang);
    a->tableAlias = c.table;
    a->Field(1).alias = c.field;
    EXPECT_EQ(TableAlias(a), c.wantTable) << c.lang;
    EXPECT_EQ(FieldAlias(a, 1), c.wantField) << c.lang;
  }
  EXPECT_EQ(TableAlias(nullptr), "");
  EXPECT_EQ(FieldAlias(a, 0), "");
  EXPECT_EQ(FieldAlias(nullptr, 1), "");
}

TEST_F(WorkAreaTest, AddAliasFoundOnlyForItsArea) {
  WriteBytes(dir_ / "A1.DBF", BuildDbf({{"F1", 'C', 1, 0}, {"F2", 'C', 1, 0}}, {}));
  WriteBytes(dir_ / "A2.DBF", BuildDbf({{"G1", 'C', 1, 0}}, {}));
  WorkArea *a = nullptr, *b = nullptr;
  ASSERT_EQ(OpenTable("A1", a, false, false, nullptr, 0, 2), 0);
  ASSERT_EQ(OpenTable("A2", b, false, false, nullptr, 0, 2), 0);
  AddAliasList.push_back({static_cast<uint8_t>(WorkAreaNumber(a)), "SECOND", 2});
  EXPECT_EQ(FieldNumber(a, "second"), 2);
  EXPECT_EQ(FieldNumber(b, "SECOND"), 0);
  EXPECT_EQ(FieldOffsetByName(a, "SECOND"), 3);
  EXPECT_EQ(FieldNumber(nullptr, "F1"), 0);
}

TEST_F(WorkAreaTest, DeletionMarks) {
  // An area without a file or a slot is enough here, since the answer depends on the record's
  // first byte and on neither pointer being null.
  WorkArea a;
  uint8_t live[] = " x", gone[] = "*x";
  EXPECT_TRUE(IsRecordDeleted(&a, gone));
  EXPECT_FALSE(IsRecordDeleted(&a, live));
  EXPECT_FALSE(IsRecordDeleted(nullptr, gone));
  EXPECT_FALSE(IsRecordDeleted(&a, nullptr));
  EXPECT_TRUE(RecordVisible('*'));
  ShowDel = 0;
  EXPECT_FALSE(RecordVisible('*'));
  EXPECT_TRUE(RecordVisible(' '));
}

TEST_F(WorkAreaTest, NormalizeTableNames) {
  std::string cwd = fs::current_path().string();
  for (auto &c : cwd) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  // An extension is looked for only after the last folder separator, so the dots in data.d and
  // dir.x stay. A drive without a path gets a root backslash, and a name with a leading backslash
  // is appended to the current folder with that backslash as the separator.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"people", cwd + "/PEOPLE.DBF"},
      {"people.txt", cwd + "/PEOPLE.DBF"},
      {"\\sub\\x", cwd + "\\SUB\\X.DBF"},
      {"c:name", "C:\\NAME.DBF"},
      {"c:\\data.d\\x", "C:\\DATA.D\\X.DBF"},
      {"/abs/dir.x/t.dbf", "/ABS/DIR.X/T.DBF"},
      // names are in the code page of names: its letters upper-cased, its quote mark no letter
      {"k\xe4se", cwd + "/K\xc4SE.DBF"},
      {"k\x84se", cwd + "/K\x84SE.DBF"},
  };
  for (auto &c : cases) {
    std::string n = c.in;
    EXPECT_EQ(NormalizeTableName(n), 0);
    EXPECT_EQ(n, c.out) << c.in;
  }
  std::string e = "plain";
  // Expansion alone changes neither the case nor the extension, and a name with a drive is left as
  // it is.
  ExpandTablePath(e);
  EXPECT_EQ(e, fs::current_path().string() + "/plain");
  e = "c:plain";
  ExpandTablePath(e);
  EXPECT_EQ(e, "c:plain");
}

TEST_F(WorkAreaTest, RewrittenHeaderKeepsAnUnusualHeaderLength) {
  // One padding byte after the terminator: records start at 32 x 1 + 34.
  auto b = BuildDbf({{"A", 'C', 2, 0}}, {});
  b.push_back(0);
  b[8] = 66;
  const std::string recs = " ab cd";
  b.insert(b.end(), recs.begin(), recs.end());
  WriteBytes(dir_ / "H.DBF", b);
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("H", a, false, false, nullptr, 0, 2), 0);
  ASSERT_EQ(a->recordCount, 2);
  // The append rewrites the header. If that stored the usual 65, each record would be read one
  // byte too early after the table is reopened.
  ASSERT_EQ(WriteRecord(a, 3, Record(" ef").data()), 0);
  ASSERT_EQ(CloseWorkArea(a, true), 0);
  ASSERT_EQ(OpenTable("H", a, false, false, nullptr, 0, 2), 0);
  EXPECT_EQ(a->headerLength, 66);
  ASSERT_EQ(a->recordCount, 3);
  std::vector<uint8_t> buf(3);
  for (int n = 1; n <= 3; ++n) {
    ASSERT_EQ(ReadRecord(a, n, buf.data()), 0);
    EXPECT_EQ(std::string(buf.begin(), buf.end()), " " + std::string("abcdef").substr((n - 1) * 2, 2));
  }
}

TEST_F(WorkAreaTest, CloseAllWorkAreasReleasesSymbolsAndEmptiesLists) {
  WriteBytes(dir_ / "C1.DBF", BuildDbf({{"A", 'C', 1, 0}}, {}));
  WriteBytes(dir_ / "C2.DBF", BuildDbf({{"A", 'C', 1, 0}}, {}));
  static std::vector<int> owners;
  owners.clear();
  ReleaseOwnerSymbolsHook = [](int owner) -> int32_t {
    owners.push_back(owner);
    return 0;
  };
  WorkArea *a = nullptr, *b = nullptr;
  ASSERT_EQ(OpenTable("C1", a, false, false, nullptr, 0, 2), 0);
  // One of the areas belongs to the base: CloseWorkArea refuses such an area on its own, but
  // closing everything must include it.
  ASSERT_EQ(OpenTableByFlags("C2", b, otBase | otNoSearch, nullptr), 0);
  PrjList.push_back({nullptr, 1, 0});
  AdmitLocalPrj = 1;
  WorkArea *var = a;
  ASSERT_EQ(CloseAllWorkAreas(var), 0);
  EXPECT_EQ(var, nullptr);
  EXPECT_EQ(owners, (std::vector<int>{1, 2}));
  EXPECT_TRUE(PrjList.empty());
  EXPECT_EQ(AdmitLocalPrj, 0);
  for (int i = 1; i <= kWorkAreaSlots; ++i) EXPECT_EQ(WorkAreaTable[static_cast<size_t>(i)], nullptr);
  ReleaseOwnerSymbolsHook = [](int) -> int32_t { return 0; };
}

TEST_F(WorkAreaTest, InitWorkAreaTableLoadsBothErrorNameFiles) {
  static std::vector<std::string> loaded;
  loaded.clear();
  LoadErrorNamesHook = [](const std::string &n) -> int32_t {
    loaded.push_back(n);
    return n == "VENDRIX" ? 5010101 : 0;
  };
  EXPECT_EQ(InitWorkAreaTable(), 5010101);
  EXPECT_EQ(loaded, (std::vector<std::string>{"VENDRIX"}));  // the second only after the first
  LoadErrorNamesHook = [](const std::string &n) -> int32_t {
    loaded.push_back(n);
    return 0;
  };
  loaded.clear();
  EXPECT_EQ(InitWorkAreaTable(), 0);
  EXPECT_EQ(loaded, (std::vector<std::string>{"VENDRIX", "MGRAPH"}));
  LoadErrorNamesHook = [](const std::string &) -> int32_t { return 0; };
}

}  // namespace

namespace {

// Runs the open against a live symbol table: the hook gets its start-up value back in place of
// what the base fixture left there, so names defined with DefineSymbol can block a field.
class WorkAreaSymbolTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    saved_ = GlobalSymbolExistsHook;
    GlobalSymbolExistsHook = savedDefault_;
    ASSERT_TRUE(InitSymbolTable());
  }
  // The symbol table is freed last, so the base teardown still runs while it exists.
  void TearDown() override {
    GlobalSymbolExistsHook = saved_;
    TableTest::TearDown();
    FreeSymbolTable();
  }
  bool (*saved_)(const std::string &) = nullptr;
  // As a static member it is read once at program start, before a test can replace the hook; a
  // plain member would take whatever value is current when the fixture object is built.
  static inline bool (*savedDefault_)(const std::string &) = GlobalSymbolExistsHook;
};

TEST_F(WorkAreaSymbolTest, GlobalSymbolsOfTheSymbolTableBlockFieldNames) {
  WriteBytes(dir_ / "S.DBF", BuildDbf({{"NAME", 'C', 5, 0}}, {}));
  ASSERT_EQ(DefineSymbol(nullptr, "NAME", "N", 0, 0), 0);
  WorkArea *a = nullptr;
  EXPECT_EQ(OpenTable("S", a, false, false, nullptr, 0, 2), 24053001);
  EXPECT_EQ(a, nullptr);
  ClearErrorStack();
  // A symbol of a work area (not global) does not.
  ASSERT_EQ(DefineSymbol(nullptr, "NAME", "", 0, 0), 0);
  WorkArea *other = nullptr;
  ASSERT_EQ(AllocWorkArea(other, 0), 0);
  ASSERT_EQ(DefineSymbol(other, "NAME", "N", 0, WorkAreaNumber(other)), 0);
  EXPECT_EQ(OpenTable("S", a, false, false, nullptr, 0, 2), 0);
}

}  // namespace

namespace {

// A change of a table's files that a cut run left marked ready is finished as the table opens.
// A file of the set that cannot go in is named, with the disk's answer, not the table: the table
// may well be in already, and the file that refused is the one to look at.
TEST_F(WorkAreaTest, AReadySetThatCannotGoInNamesTheFileThatRefused) {
  // One way to make the form refuse: block sets it up, unblock takes it away, and io is the result
  // code the error entry has to carry.
  struct Case {
    const char *what;
    std::function<void()> block, unblock;  // the old form made to refuse the new one
    int32_t io;
  };
  const fs::path frm = dir_ / "SPECIES.FRM";
  std::string out;
  // The table goes in before the form, so change number 2 in the injected failure is the form's
  // move.
  const Case cases[] = {
      {"a folder in the form's place", [&] { fs::remove(frm); fs::create_directory(frm); },
       [&] { fs::remove(frm); }, kOsAccessDenied},
      {"the form immutable", [&] { RunProgram({"chattr", "+i", frm.string()}, out); },
       [&] { RunProgram({"chattr", "-i", frm.string()}, out); }, kOsAccessDenied},
      {"the disk fails at the form's move", [] { OsFailAtChange(2, EIO); }, [] { OsFailAtChange(0, 0); },
       kOsGeneralFailure},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Setting the immutable flag needs root, so this case is passed over for other users.
    if (std::string(c.what) == "the form immutable" && geteuid() != 0) continue;
    for (const auto &e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    WorkArea *made = MakeTable("SPECIES.DBF", {{"NAME", ftChar, 8, 0}});
    ASSERT_EQ(CloseWorkArea(made, true), 0);
    const auto table = ReadBytes(dir_ / "SPECIES.DBF");
    WriteBytes(frm, {'o', 'l', 'd'});
    // The new files wait in this folder. The table's copy equals the one already in place, so only
    // the form's content shows whether the set went in.
    fs::create_directory(dir_ / ".~SPECIES.set");
    WriteBytes(dir_ / ".~SPECIES.set" / "SPECIES.DBF", table);
    WriteBytes(dir_ / ".~SPECIES.set" / "SPECIES.FRM", {'n', 'e', 'w'});
    ClearErrorStack();
    c.block();
    WorkArea *a = nullptr;
    const int32_t r = OpenTable("SPECIES", a, false, true, nullptr, 0, 2);
    // Read before unblock, which does file work of its own and could change the value.
    const int32_t io = LastIOResult;
    // Comes before the checks and the retry, which needs the form's place free again.
    c.unblock();
    EXPECT_EQ(r, 24053202);
    EXPECT_EQ(ErrorCauseId(), 24053202);
    const ErrorEntry &cause = ErrorSlot(1);
    EXPECT_EQ(UpperCopy(fs::path(cause.extra).filename().string()), "SPECIES.FRM") << cause.extra;
    EXPECT_EQ(fs::path(cause.extra).parent_path(), dir_) << cause.extra;
    EXPECT_EQ(cause.ioResult, c.io) << io;
    // The form waits in the ready folder; the next open puts it in.
    EXPECT_TRUE(fs::exists(dir_ / ".~SPECIES.set" / "SPECIES.FRM"));
    ClearErrorStack();
    if (fs::is_directory(frm)) fs::remove(frm);
    // The retry needs no repair by hand: the form still waiting in the set goes in, and the set
    // folder disappears once it is done.
    ASSERT_EQ(OpenTable("SPECIES", a, false, true, nullptr, 0, 2), 0);
    EXPECT_EQ(ReadBytes(frm), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_FALSE(fs::exists(dir_ / ".~SPECIES.set"));
    CloseWorkArea(a, false);
  }
}

}  // namespace
