// Information listings: DIR, DISPLAY STATUS, STRUCTURE, MEMORY and BASE, and the count of
// filled values, on small tables in a scratch folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "commands/hddsp2.h"
#include "engine/HDCmd.h"
#include "engine/HDSym.h"
#include "engine/HDUSE_testutil.h"
#include "support/HSTxt4.h"

namespace {

using tabletest::FieldSpec;
namespace fs = std::filesystem;

// Lines the screen listing shows, caught from the echo window.
std::vector<std::string> g_echo;
// Collects listing lines in g_echo rather than in itself, because the listing owns the window
// through a unique_ptr and the lines must outlive it.
class CaptureEcho : public EchoWindowLink {
 public:
  bool AddEchoText(const std::string &text, bool) override {
    g_echo.push_back(text);
    return true;
  }
  void CloseEcho(bool) override {}
};
std::unique_ptr<EchoWindowLink> OpenCapture(WindowHandle, int32_t, int32_t, bool) {
  return std::make_unique<CaptureEcho>();
}

// Reads in binary and strips one CR per line by hand, so CRLF and LF files compare alike. A final
// line break adds no empty line, and a file that cannot be opened gives an empty vector.
std::vector<std::string> FileLines(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Pads with blanks to n characters but never cuts: the max keeps a text that is already longer
// whole.
std::string Padded(std::string s, size_t n) {
  s.resize(std::max(n, s.size()), ' ');
  return s;
}

// Fixture for the listings: each test gets its own folder, the English messages, a symbol table
// and an echo window that records lines. Expected texts are built with MsgText, so the tests
// depend on message numbers and layout rather than wording.
class ListingTest : public tabletest::TableTest {
 protected:
  // The base class sets up first, as the rest builds on it. A failed ASSERT here makes the test
  // body be skipped, while TearDown still runs.
  void SetUp() override {
    TableTest::SetUp();
    ASSERT_EQ(LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_TRUE(InitSymbolTable());
    InstallFieldInfoHooks();
    g_echo.clear();
    OpenEchoHook_Set(&OpenCapture);
  }
  // Undoes SetUp in reverse, with the base class last.
  void TearDown() override {
    OpenEchoHook_Set(nullptr);
    FreeSymbolTable();
    ClearMessageTable();
    TableTest::TearDown();
  }
  // A table with records given as whole record texts (without the mark).
  WorkArea *Table(const std::string &name, const std::vector<FieldSpec> &fields,
                  const std::vector<std::string> &records) {
    WorkArea *a = MakeTable(name, fields);
    // The blank put in front is the deletion mark byte of an unmarked record, so callers write
    // only the field texts. Each record goes one past the current count, which appends it.
    for (const std::string &r : records) EXPECT_EQ(WriteRecord(a, a->recordCount + 1, Record(" " + r).data()), 0);
    return a;
  }
  // Slots are numbered from 1, so slot 0 is not looked at.
  static int AreasInUse() {
    int n = 0;
    for (int i = 1; i <= kWorkAreaSlots; ++i) n += WorkAreaTable[static_cast<size_t>(i)] != nullptr;
    return n;
  }
};

TEST_F(ListingTest, DirInAFolderWithoutTablesWritesOnlyTheNoTableLine) {
  ASSERT_EQ(ListTableFiles("DIR.TXT", kTxtCreate, 1, nullptr), 0);
  EXPECT_EQ(FileLines(Path("DIR.TXT")), std::vector<std::string>{MsgText(321)});
}

TEST_F(ListingTest, DirShowsOpenUnopenedAndDamagedTables) {
  WorkArea *open = Table("OPEN.DBF", {{"NAME", ftChar, 8, 0}}, {"Abel    ", "Bohr    "});
  WorkArea *other = Table("OTHER.DBF", {{"N", ftNumeric, 4, 0}}, {"   1", "   2", "   3"});
  WorkArea *gone = other;
  // Closed before the listing, so the file is in the folder but in no work area and must show as
  // unopened.
  ASSERT_EQ(CloseWorkArea(gone, true), 0);
  std::ofstream(Path("BROKEN.DBF"), std::ios::binary) << "not a table";
  // Taken after the setup, so that the comparison at the end sees only areas the listing itself
  // leaves behind.
  const int before = AreasInUse();

  ASSERT_EQ(ListTableFiles("", 5, 1, nullptr), 0);
  EXPECT_FALSE(ErrorPending());
  ASSERT_EQ(g_echo.size(), 3u);
  // Sorted by name: BROKEN, OPEN, OTHER.
  EXPECT_EQ(g_echo[0], Padded("BROKEN.DBF", 14) + MsgText(315));
  // Both tables are made in this test, so the header date of the open one also serves for the
  // closed one.
  const std::string date = "   " + DateText(open->headerDate);
  // The name fills 14 columns, and the state with its task number runs to column 40. The record
  // count follows, right-aligned in 8 columns.
  EXPECT_EQ(g_echo[1], Padded(Padded("OPEN.DBF", 14) + MsgText(316) + " (Task" + IntStr(WorkAreaNumber(open), 3) + ")",
                              40) + "       2 " + MsgText(165) + date);
  EXPECT_EQ(g_echo[2], Padded(Padded("OTHER.DBF", 14) + MsgText(317), 40) + "       3 " + MsgText(165) + date);
  // The table opened for the listing is closed again; the open one stays.
  EXPECT_EQ(AreasInUse(), before);
  EXPECT_TRUE(open->HasTableFile());
}

// The progress windows started, with what they were given and how far they came.
struct CountSeen {
  int32_t caption = 0, step = 0, total = 0, last = 0;
};
// One entry per progress window started, so its size also tells whether a second window was
// opened.
std::vector<CountSeen> g_counts;
int32_t g_cancelAt = 0;  // 0: never
// Holds an index into g_counts, not a reference, because a later push_back may move the entries.
class ScriptedCount : public CountWindowLink {
 public:
  explicit ScriptedCount(size_t i) : i_(i) {}
  // Notes the counter and returns false, which cancels, once it reaches g_cancelAt. With 40, steps
  // 1 to 39 go on and step 40 ends the walk.
  bool StepCount(int32_t &counter, int32_t) override {
    g_counts[i_].last = counter;
    return g_cancelAt == 0 || counter < g_cancelAt;
  }
  void EndCount(int32_t, int32_t, int32_t, const std::string &) override {}

 private:
  size_t i_;
};
// The entry is added first, so the new window's index is the size less one.
std::unique_ptr<CountWindowLink> StartScripted(WindowHandle, int32_t caption, int32_t, int32_t, int32_t step, int32_t,
                                               int32_t total, bool, const std::string &) {
  g_counts.push_back({caption, step, total, 0});
  return std::make_unique<ScriptedCount>(g_counts.size() - 1);
}

TEST_F(ListingTest, DirOfManyTablesShowsItsProgressAndCanBeCancelled) {
  WorkArea *a = Table("T000.DBF", {{"NAME", ftChar, 8, 0}}, {"Abel    "});
  // Closed so that the file is not held open while it is copied 149 times.
  ASSERT_EQ(CloseWorkArea(a, true), 0);
  constexpr int kTables = 150;
  for (int i = 1; i < kTables; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "T%03d.DBF", i);
    fs::copy_file(Path("T000.DBF"), Path(name));
  }
  StartCountHook_Set(&StartScripted);
  // Restores the hook and the cancel point in a destructor, because a failed ASSERT leaves the
  // test at once.
  struct Restore {
    ~Restore() {
      StartCountHook_Set(nullptr);
      g_cancelAt = 0;
    }
  } restore;
  struct Case {
    const char *name;
    std::string to;
    int32_t cancelAt, result;
    size_t windows, lines;
  };
  // Cancelling at 40 still gives 40 lines: the line of the table at which the walk is cancelled
  // has already been written.
  const Case cases[] = {
      {"on the screen", "", 0, 0, 1, kTables},
      {"cancelled", "", 40, 27010605, 1, 40},
      // A listing to a file counts in the channel's own window: no second one.
      {"to a file", "DIR.TXT", 0, 0, 1, kTables},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_counts.clear();
    g_echo.clear();
    g_cancelAt = c.cancelAt;
    // The cancelled case leaves errors behind; they must not reach the next case.
    ClearErrorStack();
    EXPECT_EQ(ListTableFiles(c.to, kTxtCreate, 1, nullptr), c.result);
    // An ASSERT, since the lines below read g_counts[0].
    ASSERT_EQ(g_counts.size(), c.windows);
    EXPECT_EQ(g_counts[0].caption, 313);
    const size_t lines = c.to.empty() ? g_echo.size() : FileLines(Path(c.to)).size();
    EXPECT_EQ(lines, c.lines);
    if (c.to.empty()) {
      EXPECT_EQ(g_counts[0].total, kTables);
      EXPECT_EQ(g_counts[0].step, CountStep(kTables));
      EXPECT_EQ(g_counts[0].last, c.cancelAt ? c.cancelAt : kTables);
      EXPECT_EQ(g_echo[0].substr(0, 8), "T000.DBF");
    }
  }
  g_cancelAt = 0;
  ClearErrorStack();
  // A few tables list without a progress window.
  for (int i = kDirCountFrom - 1; i < kTables; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "T%03d.DBF", i);
    fs::remove(Path(name));
  }
  g_counts.clear();
  EXPECT_EQ(ListTableFiles("", kTxtCreate, 1, nullptr), 0);
  EXPECT_TRUE(g_counts.empty());
}

TEST_F(ListingTest, StatusMarksCurrentBaseAndClosedAreas) {
  WorkArea *a = Table("A.DBF", {{"NAME", ftChar, 5, 0}}, {"x    "});
  WorkArea *b = Table("B.DBF", {{"NAME", ftChar, 5, 0}}, {});
  WorkArea *c = Table("C.DBF", {{"NAME", ftChar, 5, 0}}, {});
  // The base mark is set by hand, without opening a base, and is taken back below before the
  // fixture closes the areas.
  b->baseArea = 1;
  // Closes only the table file; the area keeps its slot and must still be listed, as closed.
  ASSERT_EQ(CloseTableFile(c, false), 0);
  const int na = WorkAreaNumber(a), nb = WorkAreaNumber(b);
  const int nc = AreaSlotNumber(c);
  std::vector<std::string> lines;
  ASSERT_EQ(ListStatus(a, "", 5, &lines, nullptr, 0), 0);
  // Five head lines, then one line for each of the three areas.
  ASSERT_EQ(lines.size(), 8u);
  // rfind with position 0 tests only the start of the line, so whatever follows the message is
  // left open.
  EXPECT_EQ(lines[0].rfind(MsgText(300), 0), 0u);
  EXPECT_EQ(lines[1], MsgText(301) + OsCurrentFolder());
  EXPECT_EQ(lines[3], MsgText(299) + IntStr(SymbolTableUsage()) + "%");
  EXPECT_EQ(lines[4], MsgText(302) + "1");
  // The arrow marks the area passed to ListStatus. The name is padded to 50 columns before the
  // record count.
  EXPECT_EQ(lines[5], " ->   " + IntStr(na, 2) + " : " + Padded(ShownFileName(a), 50) + "R:      1 C:" +
                          IntStr(a->cacheSize, 7));
  // The exclamation mark stands for the base area.
  EXPECT_EQ(lines[6].substr(0, 10), "     !" + IntStr(nb, 2) + " :");
  EXPECT_EQ(lines[7], "     " + IntStr(nc, 3) + "   (CLOSED)");
  b->baseArea = 0;
  // The same lines go to a file.
  ASSERT_EQ(ListStatus(a, "ST.TXT", kTxtCreate, nullptr, nullptr, 1), 0);
  EXPECT_EQ(FileLines(Path("ST.TXT")).size(), 8u);
}

// Paths are shown as the files are spelled on disk, where case matters; a path longer than
// its column keeps a blank before the record count.
TEST_F(ListingTest, StatusAndStructureShowThePathOnDisk) {
  // The two folders and the file name alone take 55 characters, so the path exceeds the 50-column
  // field wherever the scratch folder lies.
  const fs::path folder = dir_ / "Survey 2024" / "Wetland_Plots_of_the_Upper_Valley";
  fs::create_directories(folder);
  fs::current_path(folder);
  WorkArea *a = Table("Plots.dbf", {{"NAME", ftChar, 5, 0}}, {"x    "});
  const std::string shown = ShownFileName(a);
  ASSERT_GT(shown.size(), 50u);
  // Ten characters, the slash and the file name, must keep their mixed case.
  EXPECT_EQ(shown.substr(shown.size() - 10), "/Plots.dbf");
  // Compares the files, not the spelling, so a scratch folder reached through a link still
  // matches.
  EXPECT_TRUE(fs::equivalent(shown, folder / "Plots.dbf")) << shown;
  EXPECT_NE(a->fileName, shown);  // the name the areas compare stays upper case

  std::vector<std::string> lines;
  ASSERT_EQ(ListStatus(a, "", 5, &lines, nullptr, 0), 0);
  ASSERT_EQ(lines.size(), 6u);
  // With the name past its column there is no padding, only the single blank before R:.
  EXPECT_EQ(lines[5], " ->   " + IntStr(WorkAreaNumber(a), 2) + " : " + shown + " R:      1 C:" +
                          IntStr(a->cacheSize, 7));

  ASSERT_EQ(ListTableStructure(a, "S.TXT", kTxtCreate, nullptr, 1), 0);
  // Index 5 holds for a table of one field: two heading lines, a blank, the field, a blank, then
  // the table line.
  EXPECT_EQ(FileLines((folder / "S.TXT").string())[5], MsgText(214) + shown + " EXCLUSIV");
}

// Digits are grouped by threes from the right with a point between groups, and no group is padded
// at the front: 1234567 becomes 1.234.567. The cases cover zero, the last number without a point
// and both sides of a full leading group.
TEST_F(ListingTest, FilledCountsAreGroupedByThousands) {
  const std::pair<int32_t, const char *> cases[] = {
      {0, "0"}, {999, "999"}, {1234, "1.234"}, {123456, "123.456"}, {1234567, "1.234.567"}, {12345678, "12.345.678"}};
  for (const auto &[n, text] : cases) EXPECT_EQ(GroupedCountText(n), text) << n;
}

TEST_F(ListingTest, StructureListsFieldsAndTheTable) {
  WorkArea *a = Table("S.DBF", {{"NAME", ftChar, 20, 0}, {"AMOUNT", ftNumeric, 10, 2}, {"SEEN", ftDate, 8, 0},
                                {"OK", ftLogical, 1, 0}},
                      {});
  ASSERT_EQ(ListTableStructure(a, "S.TXT", kTxtCreate, nullptr, 1), 0);
  auto lines = FileLines(Path("S.TXT"));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], MsgText(318));
  EXPECT_EQ(lines[1], MsgText(319));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "NAME\t\tC\t    20");
  // Lengths are right-aligned in six columns, and decimals follow after a comma. A field without
  // decimals shows the length alone.
  EXPECT_EQ(lines[4], "AMOUNT\t\tN\t    10,2");
  EXPECT_EQ(lines[5], "SEEN\t\tD\t     8");
  EXPECT_EQ(lines[6], "OK\t\tL\t     1");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], MsgText(214) + ShownFileName(a) + " EXCLUSIV");
  EXPECT_EQ(lines[9], "DBC              :       " + IntStr(WorkAreaNumber(a)));
  // The record length is the mark byte plus the fields: 1 + 20 + 10 + 8 + 1 = 40.
  EXPECT_EQ(lines[10], Padded(MsgText(221), 16) + " :      40");
  EXPECT_EQ(lines[11], Padded(MsgText(165), 16) + " :       0" + MsgText(322) + IntStr(a->cacheSize, 7));
  // Read-only tables are SHARED; an area without a table lists nothing.
  a->fileMode = 0;
  ASSERT_EQ(ListTableStructure(a, "S2.TXT", kTxtCreate, nullptr, 1), 0);
  EXPECT_EQ(FileLines(Path("S2.TXT"))[8], MsgText(214) + ShownFileName(a) + " SHARED");
  // Put back before the fixture closes the table, since the mode was changed only for the listing.
  a->fileMode = 2;
  // A null area is no error: the call returns 0 and does not even create the file.
  ASSERT_EQ(ListTableStructure(nullptr, "S3.TXT", kTxtCreate, nullptr, 1), 0);
  EXPECT_FALSE(fs::exists(Path("S3.TXT")));
}

TEST_F(ListingTest, ListingToAFolderThatDoesNotExistFailsWithTheOpenPlace) {
  WorkArea *a = Table("S.DBF", {{"NAME", ftChar, 20, 0}}, {});
  // The two listings report different codes for the same failure, so the code tells which one
  // could not open its file.
  EXPECT_EQ(ListTableStructure(a, "NOWHERE/S.TXT", kTxtCreate, nullptr, 1), 27020100);
  EXPECT_EQ(ListTableFiles("NOWHERE/D.TXT", kTxtCreate, 1, nullptr), 27010100);
  int32_t id = 0, passed = 0, io = 0;
  std::string extra;
  ASSERT_TRUE(NextErrorEntry(id, passed, io, extra));
  // The error entry carries the path, so the user can see which name failed.
  EXPECT_NE(extra.find("NOWHERE"), std::string::npos);
}

// Both an area without the base mark and a null area return 0, and the output file is not created.
TEST_F(ListingTest, BaseExportOfAnOrdinaryAreaWritesNothing) {
  WorkArea *a = Table("A.DBF", {{"NAME", ftChar, 5, 0}}, {});
  EXPECT_EQ(ExportBaseStructure(a, "BASE.TXT", kTxtCreate, nullptr, 1), 0);
  EXPECT_EQ(ExportBaseStructure(nullptr, "BASE.TXT", kTxtCreate, nullptr, 1), 0);
  EXPECT_FALSE(fs::exists(Path("BASE.TXT")));
}

// A has two point fields to B, and B has one back to A. This covers both a link back to a table
// still being written and a second link to one already finished.
TEST_F(ListingTest, BaseExportFollowsPointFieldsAndEndsCycles) {
  WorkArea *a = Table("A.DBF", {{"TOB1", ftNumeric, 6, 0}, {"NAME", ftChar, 5, 0}, {"TOB2", ftNumeric, 6, 0}}, {});
  WorkArea *b = Table("B.DBF", {{"TOA", ftNumeric, 6, 0}}, {});
  a->baseArea = 1;
  a->tableAlias[1] = "Taxa";
  b->tableAlias[1] = "Sites";
  // Selects the aliases at index 1, the ones filled in here.
  Language = 1;
  a->Field(1).type = ftPoint;
  a->Field(1).linkedArea = static_cast<uint8_t>(WorkAreaNumber(b));
  a->Field(1).alias[1] = "First site";
  a->Field(3).type = ftPoint;
  a->Field(3).linkedArea = static_cast<uint8_t>(WorkAreaNumber(b));
  a->Field(3).alias[1] = "Second site";
  b->Field(1).type = ftPoint;
  b->Field(1).linkedArea = static_cast<uint8_t>(WorkAreaNumber(a));
  b->Field(1).alias[1] = "Taxon";
  ASSERT_EQ(ExportBaseStructure(a, "BASE.TXT", kTxtCreate, nullptr, 1), 0);
  a->baseArea = 0;
  // A table's fields are written only the first time it is met. Under Taxon, Taxa appears again as
  // C+ and C- with nothing between, which ends the cycle; Sites does the same under Second site.
  // S+ comes before the first point field of a table and R+ before the next. NAME is no point
  // field and is left out.
  const std::vector<std::string> want = {
      ";C: Base structure of A.DBF", ";D: 10,BASE.CFG,,0,0,0", "C+", "Taxa", "S+", ".First site", "C+", "Sites",
      "S+", ".Taxon", "C+", "Taxa", "C-", "C-", "R+", ".Second site", "C+", "Sites", "C-", "C-"};
  EXPECT_EQ(FileLines(Path("BASE.TXT")), want);
}

TEST_F(ListingTest, MemoryListingNamesTypesTextsAndOwners) {
  WorkArea *a = Table("A.DBF", {{"NAME", ftChar, 5, 0}}, {});
  a->tableAlias[0] = "Arten";
  ASSERT_EQ(DefineSymbol(nullptr, "TOTAL", "R", 0, kOwnerCommandWindow), 0);
  ASSERT_EQ(AssignSymbol(nullptr, nullptr, false, "1+2", "TOTAL"), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "LIBVAR", "S", 0, kOwnerBase), 0);
  ASSERT_EQ(DefineSymbol(a, "LOCAL", "I", 0, WorkAreaNumber(a)), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "TWICE", "R", 0, kOwnerCommandWindow), 0);
  // The true stores the expression as a function, which the listing shows inside FUNCTION( ),
  // unlike the plain assignment to TOTAL.
  ASSERT_EQ(AssignSymbol(nullptr, nullptr, true, "TOTAL*2", "TWICE"), 0);
  std::vector<std::string> lines;
  ASSERT_EQ(ListMemoryVariables("", 5, 0, &lines, nullptr), 0);
  ASSERT_EQ(lines.size(), 4u);
  // The listing shows the assigned text, 1+2, not its result 3.
  EXPECT_EQ(lines[0], "TOTAL : REAL = 1+2 | 1041");
  // A symbol that was never assigned has no equals part.
  EXPECT_EQ(lines[1], "LIBVAR : STRING | LIB APPL");
  // An area's own symbol names its owner by the table alias.
  EXPECT_EQ(lines[2], "LOCAL : INTEGER | TAB \"Arten\"");
  EXPECT_EQ(lines[3], "TWICE : REAL = FUNCTION(TOTAL*2) | 1041");
}

// Owners with a text of their own show it; 1041, the command window, has none and shows its
// number.
TEST_F(ListingTest, OwnerTextsOfTheLibraryOwners) {
  const std::pair<int32_t, const char *> cases[] = {
      {1050, "LIB APPL"}, {1030, "LIB DB_PRG"}, {2000, "LIB DB_PRG USER"}, {1031, "LIB DB_FRM"}, {1041, "1041"}};
  for (const auto &[owner, text] : cases) {
    std::string t;
    OwnerText(owner, t);
    EXPECT_EQ(t, text);
  }
}

// The file of DISPLAY MEMORY TO is read back line by line through the command parser, as a
// command file would be, and the symbols are made again from the parsed arguments.
TEST_F(ListingTest, MemoryFileRecreatesTheSymbols) {
  ASSERT_EQ(DefineSymbol(nullptr, "TOTAL", "R", 0, kOwnerCommandWindow), 0);
  ASSERT_EQ(AssignSymbol(nullptr, nullptr, false, "1+2", "TOTAL"), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "GREETING", "S", 0, kOwnerCommandWindow), 0);
  ASSERT_EQ(AssignSymbol(nullptr, nullptr, false, "'Good day, all'", "GREETING"), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "TWICE", "R", 0, kOwnerCommandWindow), 0);
  ASSERT_EQ(AssignSymbol(nullptr, nullptr, true, "TOTAL * 2", "TWICE"), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "EMPTY", "I", 0, kOwnerCommandWindow), 0);
  ASSERT_EQ(ListMemoryVariables("MEM.PRG", kTxtCreate, 1, nullptr, nullptr), 0);
  const auto lines = FileLines(Path("MEM.PRG"));
  // Three symbols with a value take two lines each, and EMPTY, never assigned, only its DEFINE: 3
  // * 2 + 1 = 7.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "DEFINE TOTAL,REAL");
  EXPECT_EQ(lines[1], "LET TOTAL,1+2");
  EXPECT_EQ(lines[2], "DEFINE GREETING,STRING");
  EXPECT_EQ(lines[3], "LET GREETING,'Good day, all'");
  EXPECT_EQ(lines[4], "DEFINE TWICE,REAL");
  // The parentheses keep an expression with blanks together as one argument, since blanks also
  // separate arguments.
  EXPECT_EQ(lines[5], "FUNCTION TWICE,(TOTAL * 2)");
  EXPECT_EQ(lines[6], "DEFINE EMPTY,INTEGER");

  // The symbols must be gone first, or the values checked at the end could be the old ones.
  ASSERT_EQ(ReleaseSymbols(nullptr, false, kOwnerCommandWindow), 0);
  ASSERT_EQ(FindSymbolSlot("TOTAL", nullptr), 0);
  // The order of the file matters: a symbol's DEFINE comes before the line that gives it a value.
  for (const std::string &line : lines) {
    CommandObject cmd;
    InitCommand(cmd, nullptr);
    ASSERT_EQ(ParseCommandLine(cmd, line), 0) << line;
    ASSERT_EQ(CheckCommand(cmd, nullptr), 0) << line;
    const std::string verb = CommandVerb(cmd);
    if (verb == "DEFINE") {
      EXPECT_EQ(DefineSymbol(nullptr, CommandArg(cmd, 1), CommandArg(cmd, 2), 0, kOwnerCommandWindow), 0) << line;
    } else {
      // A comma or blank inside a text must not split it: the greeting has both and still has to
      // arrive as one argument.
      ASSERT_EQ(CommandArgCount(cmd), 2) << line;
      // The arguments change places: the command names the symbol first, while AssignSymbol takes
      // the expression first.
      EXPECT_EQ(AssignSymbol(nullptr, nullptr, verb == "FUNCTION", CommandArg(cmd, 2), CommandArg(cmd, 1)), 0)
          << line;
    }
    DoneCommand(cmd);
  }
  std::string value;
  ASSERT_EQ(EvaluateTextOnce(nullptr, nullptr, "TWICE", value, 255), 0);
  // (1 + 2) * 2 = 6, so TWICE was restored as a function that reads the restored TOTAL. Trimmed
  // because only the number matters here, not its padding.
  EXPECT_EQ(TrimmedCopy(value), "6");
  ASSERT_EQ(EvaluateTextOnce(nullptr, nullptr, "GREETING", value, 255), 0);
  EXPECT_EQ(value, "Good day, all");
}

TEST_F(ListingTest, FilledValuesCountOnlyMeaningfulValues) {
  // Each record is 4 + 3 + 1 characters. The first counts 3 values (Abel, 1, T), the second none
  // (blank, 0, ?) and the third 2 (Cy, 5), which makes 5.
  Table("F.DBF", {{"NAME", ftChar, 4, 0}, {"N", ftNumeric, 3, 0}, {"OK", ftLogical, 1, 0}},
        {"Abel  1T", "      0?", "Cy    5 "});
  // Names: 2; numbers other than 0: 2; logicals other than "?" and empty: 1.
  EXPECT_EQ(FilledValueCount(false), 5);
  // Tables of the pool folder count only when asked for.
  PoolPath = OsCurrentFolder() + "/";
  fs::create_directory(Path("sub"));
  fs::current_path(Path("sub"));
  EXPECT_EQ(FilledValueCount(false), 0);
  EXPECT_EQ(FilledValueCount(true), 5);
}

}  // namespace
