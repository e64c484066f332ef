// Record-scope commands over scopes and FOR conditions: listings to files and to the echo
// window, marks, replacements, counts, sums, report forms and XML export.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "engine/HDIbuild.h"
#include "tests/commands/HDCom_testutil.h"
#include "tests/common/vx_kill.h"

namespace comtest {
namespace {

using tabletest::ProgramAvailable;
using tabletest::RunProgram;

struct ScopeTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    MakePeople();
    ASSERT_EQ(Run("USE PEOPLE"), 0);
    memo.lines.clear();
  }
  // Marks of all records, "*" or " ".
  std::string Marks() {
    std::string m;
    std::vector<uint8_t> b(static_cast<size_t>(area->recordLength));
    for (int32_t r = 1; r <= area->recordCount; ++r) {
      EXPECT_EQ(ReadRecord(area, r, b.data()), 0);
      m += static_cast<char>(b[0]);
    }
    return m;
  }
  // The extra text of the entry id on the error stack.
  static std::string ExtraOf(int32_t id) {
    for (int i = 1; i <= kErrorStackSlots; ++i)
      if (ErrorSlot(i).id == id) return ErrorSlot(i).extra;
    return "(not on the stack)";
  }
  std::string Field(int32_t rec, int field) {
    std::vector<uint8_t> b(static_cast<size_t>(area->recordLength));
    EXPECT_EQ(ReadRecord(area, rec, b.data()), 0);
    std::string t;
    GetFieldText(area, b.data(), field, t, 255);
    return t;
  }
};

// ogrinfo's answer to an SQL query on a table, "" when it failed.
std::string OgrQuery(const fs::path &dbf, const std::string &sql) {
  std::string out;
  if (RunProgram({"ogrinfo", "-ro", "-q", "-dialect", "SQLite", "-sql", sql, dbf.string()}, out) != 0) return {};
  return out;
}

TEST_F(ScopeTest, ListWritesHeaderAndRecordsWithTheDelimiter) {
  ASSERT_EQ(Run("LIST TO OUT.TXT"), 0);
  std::vector<std::string> want = {
      "RECNO\tNAME\tAGE\tWEIGHT\tCITY\t", "1  \tAnna\t34\t61.5\tBonn\t",  "2  \tBert\t51\t80.25\tBerlin\t",
      "3 *\tCleo\t27\t55\tBonn\t",       "4  \tDora\t65\t70\tKiel\t",    "5  \tEmil\t8\t30.1\t\t",
      "6  \tFritz\t42\t90\tBerlin\t",    "7  \tGerd\t19\t75.75\tBonn\t", "8  \tHanna\t88\t50\tKiel\t"};
  EXPECT_EQ(ReadLines(dir_ / "OUT.TXT"), want);

  // A blank as delimiter: an empty value adds nothing.
  ListDelim = 32;
  ASSERT_EQ(Run("LIST NAME, CITY FOR RECNO = 5 TO OUT2.TXT"), 0);
  EXPECT_EQ(ReadLines(dir_ / "OUT2.TXT"), (std::vector<std::string>{"RECNO NAME CITY ", "5   Emil "}));
}

TEST_F(ScopeTest, ListForGoesToTheEchoWindow) {
  ASSERT_EQ(Run("LIST ALL NAME, AGE FOR AGE > 40 AND CITY <> 'Kiel'"), 0);
  EXPECT_EQ(EchoLines(), (std::vector<std::string>{"RECNO\tNAME\tAGE\t", "2  \tBert\t51\t", "6  \tFritz\t42\t"}));
}

TEST_F(ScopeTest, ScreenLinesAreWindows1252OnceWhateverTheChannelSetting) {
  ASSERT_EQ(Run("REPLACE 1 NAME WITH 'M\xFCller'"), 0);  // typed in Windows-1252
  EXPECT_EQ(Field(1, 1), "M\x81ller");                  // stored in code page 437
  for (bool convert : {true, false}) {
    ConvertToANSI = convert;
    EchoLines().clear();
    ASSERT_EQ(Run("LIST NAME FOR RECNO = 1"), 0);
    ASSERT_EQ(EchoLines().size(), 2u);
    EXPECT_EQ(EchoLines()[1], "1  \tM\xFCller\t") << convert;
  }
}

TEST_F(ScopeTest, DeletedRecordsAreSkippedWhenShowDelIsOff) {
  ShowDel = 0;
  ASSERT_EQ(Run("LIST NAME TO OUT.TXT"), 0);
  auto lines = ReadLines(dir_ / "OUT.TXT");
  EXPECT_EQ(lines.size(), 8u);
  for (auto &l : lines) EXPECT_EQ(l.find("Cleo"), std::string::npos);
  RunAll({"DEFINE N N", "COUNT TO N", "? N"});
  EXPECT_EQ(std::stod(memo.lines.back().substr(4)), 7.0);
  ASSERT_EQ(Run("RECALL ALL"), 0);
  EXPECT_EQ(Marks(), "  *     ");
}

TEST_F(ScopeTest, DeleteNumberMarksOnlyThatRecord) {
  ASSERT_EQ(Run("RECALL ALL"), 0);
  ASSERT_EQ(Run("DELETE 5"), 0);
  EXPECT_EQ(Marks(), "    *   ");
  ASSERT_EQ(Run("DELETE FOR CITY = 'Bonn'"), 0);
  EXPECT_EQ(Marks(), "* * * * ");
  ASSERT_EQ(Run("RECALL 3"), 0);
  EXPECT_EQ(Marks(), "*   * * ");
  ASSERT_EQ(Run("DELETE"), 0);
  EXPECT_EQ(Marks(), "********");
  ASSERT_EQ(Run("RECALL ALL FOR AGE < 30"), 0);
  EXPECT_EQ(Marks(), "** * * *");
  ASSERT_EQ(Run("USE"), 0);
  // The marks are in the file, and GDAL still reads every record of it.
  auto bytes = tabletest::ReadBytes(dir_ / "PEOPLE.DBF");
  std::string onDisk;
  for (int r = 0; r < 8; ++r) onDisk += static_cast<char>(bytes[161 + 32 * r]);
  EXPECT_EQ(onDisk, "** * * *");
  std::string out = OgrQuery(dir_ / "PEOPLE.DBF", "SELECT COUNT(*) FROM PEOPLE WHERE AGE < 30");
  EXPECT_NE(out.find("= 3"), std::string::npos) << out;
}

TEST_F(ScopeTest, MarksNeedATableOpenForWriting) {
  ASSERT_EQ(Run("USE PEOPLE SHARED"), 0);
  EXPECT_EQ(Run("DELETE 1"), 33011100);
  EXPECT_EQ(PassedOn(33011100), 32010301);
  ClearErrorStack();
  EXPECT_EQ(Run("REPLACE NAME WITH 'x'"), 33013100);
  EXPECT_EQ(PassedOn(33013100), 32010301);
}

TEST_F(ScopeTest, ReplaceWritesFieldsThatGdalReads) {
  ASSERT_EQ(Run("REPLACE ALL CITY WITH 'Wien'"), 0);
  ASSERT_EQ(Run("REPLACE 2 CITY WITH 'Rom'"), 0);
  ASSERT_EQ(Run("REPLACE AGE WITH AGE + 1 FOR NAME = 'Dora'"), 0);
  EXPECT_EQ(Field(2, 4), "Rom");
  EXPECT_EQ(Field(4, 2), " 66");
  struct Case {
    const char *line;
    int32_t inner;
  } bad[] = {{"REPLACE AGE WITH 'x'", 32012001},
             {"REPLACE RECNO WITH 1", 32011901},
             {"REPLACE AGE+1 WITH 1", 32011901},
             {"REPLACE CITY WITH 'x' + ", 32011600}};
  for (const Case &c : bad) {
    ClearErrorStack();
    EXPECT_EQ(Run(c.line), 33013100) << c.line;
    EXPECT_EQ(PassedOn(33013100), c.inner) << c.line;
  }
  ASSERT_EQ(Run("USE"), 0);
  std::string out = OgrQuery(dir_ / "PEOPLE.DBF", "SELECT COUNT(*) FROM PEOPLE WHERE CITY = 'Wien'");
  EXPECT_NE(out.find("= 6"), std::string::npos) << out;  // record 3 is deleted, record 2 is Rome
  out = OgrQuery(dir_ / "PEOPLE.DBF", "SELECT AGE FROM PEOPLE WHERE NAME = 'Dora'");
  EXPECT_NE(out.find("AGE (Integer) = 66"), std::string::npos) << out;
}

// The command line parts its arguments at blanks, so a target typed with blanks is several
// words: it is refused as a whole, as the same target without blanks is, and never cut to one
// of its words (nor two names taken for a record number and a field). Nothing is stored.
TEST_F(ScopeTest, AReplaceTargetOfSeveralWordsIsRefusedNotCutToOne) {
  struct Case {
    const char *line;
    const char *quoted;  // the target the error names
  } refused[] = {
      {"REPLACE AGE + 1 WITH 3", "AGE + 1"},
      {"REPLACE AGE+1 WITH 3", "AGE+1"},
      {"REPLACE AGE - 1 WITH 3", "AGE - 1"},
      {"REPLACE AGE -1 WITH 3", "AGE -1"},
      {"REPLACE AGE * 2 WITH 3 FOR NAME = 'Anna'", "AGE * 2"},
      {"REPLACE 2 AGE + 1 WITH 3", "AGE + 1"},
      {"REPLACE ALL AGE + 1 WITH 3", "AGE + 1"},
      {"REPLACE NAME CITY WITH 'x'", "NAME CITY"},
      {"REPLACE NAME, CITY WITH 'x'", "NAME CITY"},
      {"REPLACE 2 NAME CITY WITH 'x'", "NAME CITY"},
  };
  auto columns = [&] {
    std::string all;
    for (int32_t r = 1; r <= area->recordCount; ++r) all += Field(r, 1) + "/" + Field(r, 2) + "/" + Field(r, 4) + ";";
    return all;
  };
  const std::string before = columns();
  for (const Case &c : refused) {
    SCOPED_TRACE(c.line);
    ClearErrorStack();
    EXPECT_EQ(Run(c.line), 33013100);
    EXPECT_EQ(PassedOn(33013100), 32011901);
    std::string extra = "(not on the stack)";
    for (int i = 1; i <= kErrorStackSlots; ++i)
      if (ErrorSlot(i).id == 32011901) extra = ErrorSlot(i).extra;
    EXPECT_EQ(extra, c.quoted);
    EXPECT_EQ(columns(), before);
  }
  // Blanks in the WITH value and in the condition are no concern: clauses are one value.
  ClearErrorStack();
  RunAll({"REPLACE 2 AGE WITH 3", "REPLACE ALL CITY WITH 'A' + 'B'", "REPLACE AGE WITH AGE + 1 FOR NAME = 'Anna'"});
  ASSERT_EQ(Run("USE"), 0);
  std::string rows;
  if (!tabletest::RunDbfread("print([(r['NAME'], r['AGE'], r['CITY']) for r in dbfread.DBF(sys.argv[1])])",
                             (dir_ / "PEOPLE.DBF").string(), rows))
    GTEST_SKIP() << "python3-dbfread is not installed";
  EXPECT_EQ(rows,
            "[('Anna', 35, 'AB'), ('Bert', 3, 'AB'), ('Dora', 65, 'AB'), ('Emil', 8, 'AB'), ('Fritz', 42, 'AB'), "
            "('Gerd', 19, 'AB'), ('Hanna', 88, 'AB')]\n");
}

// A RECORD clause has nothing that reads it: accepted, it left the scope at every record, so
// REPLACE wrote and DELETE marked the whole table. It is refused before anything runs.
TEST_F(ScopeTest, ARecordClauseIsRefusedNotTakenForEveryRecord) {
  const char *lines[] = {
      "REPLACE AGE WITH 5 RECORD 4", "REPLACE CITY WITH 'z' REC 4", "REPLACE 2 AGE WITH 7 RECORD 3",
      "REPLACE AGE WITH 1 FOR AGE > 30 RECORD 2", "DELETE REC 4", "DELETE FOR AGE > 0 REC 4", "RECALL REC 4",
      "LIST NAME REC 4", "COUNT REC 4", "SUM AGE REC 4", "XML NAME REC 4 TO XR4", "XML REC 4 TO XR4",
  };
  auto state = [&] {
    std::string all = Marks() + ";";
    for (int32_t r = 1; r <= area->recordCount; ++r) all += Field(r, 2) + "/" + Field(r, 4) + ";";
    return all;
  };
  const std::string before = state();
  for (const char *l : lines) {
    SCOPED_TRACE(l);
    ClearErrorStack();
    memo.lines.clear();
    EchoLines().clear();
    EXPECT_EQ(Run(l), 33015900);
    EXPECT_EQ(PassedOn(33015900), 23030601);
    std::string extra = "(not on the stack)";
    for (int i = 1; i <= kErrorStackSlots; ++i)
      if (ErrorSlot(i).id == 23030601) extra = ErrorSlot(i).extra;
    EXPECT_EQ(extra, "RECORD");
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(EchoLines().empty());
    EXPECT_FALSE(fs::exists(dir_ / "XR4"));
  }
  // The record number before the field still names one record.
  ASSERT_EQ(Run("REPLACE 4 AGE WITH 5"), 0);
  int fives = 0;
  for (int32_t r = 1; r <= area->recordCount; ++r) fives += Field(r, 2) == "  5";
  EXPECT_EQ(Field(4, 2), "  5");
  EXPECT_EQ(fives, 1);
}

// Blanks part the items of a listing or a sum: an expression typed with blanks is several
// items, and one that is no expression on its own is refused before anything is written.
TEST_F(ScopeTest, ItemsTypedWithBlanksAreSeveralAndAPieceThatIsNoExpressionIsRefused) {
  struct Case {
    const char *line;
    int32_t place, inner;  // 0: runs
    const char *quoted;    // the item the error names
    const char *file;      // written only when the line runs
  } cases[] = {
      {"SUM AGE + 1", 33012700, 32016000, "+", nullptr},
      {"SUM AGE+1", 0, 0, "", nullptr},
      {"LIST NAME + 'x' TO L1.TXT", 33012700, 32015700, "+", "L1.TXT"},
      {"LIST NAME+'x' TO L2.TXT", 0, 0, "", "L2.TXT"},
      {"LIST AGE - 1 TO L3.TXT", 33012700, 32015700, "-", "L3.TXT"},
      {"XML NAME + 'x' TO X1.XML", 33012700, 32015700, "+", "X1.XML"},
      {"? 1 + 2", 33015300, 12061601, "(+)", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ClearErrorStack();
    memo.lines.clear();
    EchoLines().clear();
    ASSERT_EQ(Run(c.line), c.place);
    if (std::string(c.line).starts_with("SUM"))
      EXPECT_EQ(EchoLines().size(), c.place == 0 ? 1u : 0u);
    if (c.place != 0) {
      EXPECT_EQ(PassedOn(c.place), c.inner);
      // the entry that names the item: the command's own for ?, else the walk's
      const int32_t naming = c.place == 33015300 ? c.place : c.inner;
      std::string extra = "(not on the stack)";
      for (int i = 1; i <= kErrorStackSlots; ++i)
        if (ErrorSlot(i).id == naming) extra = ErrorSlot(i).extra;
      EXPECT_EQ(extra, c.quoted);
    }
    if (c.file) EXPECT_EQ(fs::exists(dir_ / c.file), c.place == 0);
    if (c.line == std::string("SUM AGE+1")) EXPECT_EQ(EchoLines().front().substr(0, 11), "AGE+1 = 342");
  }
  EXPECT_EQ(ReadLines(dir_ / "L2.TXT").front(), "RECNO\tNAME+'x'\t");
  // "? 1 + 2" wrote the line of its first item and stopped at the second.
  EXPECT_EQ(memo.lines, std::vector<std::string>{"1 = 1"});
}

// An error that quotes what was typed (a WITH value, a target, an item, a condition, a key)
// quotes it as it was typed, though the line runs in the tables' code page; a report form's
// items, read from the file in that code page, are quoted in the window's as well.
TEST_F(ScopeTest, ErrorsQuoteTheTextAsItWasTyped) {
  WriteFile("BADITEM.RFM", "Title\r\nAGE+'K\x94ln'\r\n");
  WriteFile("BADVAL.RFM", "Title\r\nVAL(NAME + 'K\x94ln')\r\n");
  struct Case {
    const char *line;  // typed, Windows-1252
    int32_t place;     // the entry that quotes it
    const char *quoted;
  } cases[] = {
      {"REPLACE CITY WITH 'K\xF6ln' + ", 32011600, "'K\xF6ln'"},
      {"REPLACE AGE+'\x80' WITH 1", 32011800, "AGE+'\x80'"},
      {"REPLACE '\x8A' WITH 'x'", 32011901, "'\x8A'"},
      {"REPLACE WEIGHT WITH VAL(NAME + 'K\xF6ln')", 32013400, "VAL(NAME + 'K\xF6ln')"},
      {"SUM AGE+'K\xF6ln'", 32016000, "AGE+'K\xF6ln'"},
      {"SUM VAL(NAME + 'K\xF6ln')", 32016200, "VAL(NAME + 'K\xF6ln')"},
      {"LIST AGE+'K\xF6ln'", 32015700, "AGE+'K\xF6ln'"},
      {"LIST NAME FOR AGE > VAL(NAME + '\x9E')", 32013700, "VAL(NAME + '\x9E')"},
      {"FORM FROM BADITEM TO OUT.TXT", 32011200, "AGE+'K\xF6ln'"},
      {"FORM FROM BADVAL TO OUT.TXT", 32012900, "VAL(NAME + 'K\xF6ln')"},
      {"INDEX ON AGE+'K\xF6ln' TO PX", 25021500, "AGE+'K\xF6ln'"},
  };
  InitIndexBuilding();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ClearErrorStack();
    EXPECT_NE(Run(c.line), 0);
    std::string extra = "(not on the stack)", stack;
    for (int i = 1; i <= kErrorStackSlots; ++i) {
      if (ErrorSlot(i).id == c.place) extra = ErrorSlot(i).extra;
      if (ErrorSlot(i).id != 0) stack += std::to_string(ErrorSlot(i).id) + " " + ErrorSlot(i).extra + " | ";
    }
    EXPECT_NE(extra.find(c.quoted), std::string::npos) << extra << "; " << stack;
  }
}

// A name no field, symbol or system variable has, and a symbol DEFINE does not find, are
// quoted as typed wherever the error stack passes them on.
TEST_F(ScopeTest, ErrorsQuoteUnknownNamesAsTyped) {
  struct Case {
    const char *line;    // typed, Windows-1252
    const char *quoted;  // as typed
    const char *stored;  // the same in the tables' code page, which no entry may show
  } cases[] = {
      {"? \xD6L", "\xD6L", "\x99L"},
      {"DEFINE GR\xD6\xDF" "E", "GR\xD6\xDF" "E", "GR\x99\xE1" "E"},
      {"DEFINE \xD6L C", "\xD6L", "\x99L"},
      {"? \xD6L(1)", "\xD6L", "\x99L"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ClearErrorStack();
    EXPECT_NE(Run(c.line), 0);
    std::string stack;
    int quoting = 0;
    for (int i = 1; i <= kErrorStackSlots; ++i) {
      const ErrorEntry &e = ErrorSlot(i);
      if (e.id == 0) continue;
      stack += std::to_string(e.id) + "/" + std::to_string(e.passedOnId) + " " + e.extra + " | ";
      if (e.extra.find(c.quoted) != std::string::npos) ++quoting;
      EXPECT_EQ(e.extra.find(c.stored), std::string::npos) << stack;
    }
    EXPECT_GE(quoting, 1) << stack;
  }
}

// Fields and names spelt with letters beyond ASCII are read, written, counted, summed and
// indexed by their whole names, in lists, conditions, values and keys alike, typed in either
// case; a name no one has is named whole.
TEST_F(ScopeTest, NamesWithLettersBeyondAsciiAreTakenWhole) {
  // HÖHE, STRAßE and ÉTÉ in the table's code page.
  std::vector<RawField> f = {{"H\x99HE", 'N', 4, 0}, {"STRA\xE1" "E", 'C', 10, 0}, {"\x90T\x90", 'N', 3, 0}};
  tabletest::WriteBytes(dir_ / "UML.DBF", tabletest::BuildDbf(f, {Rec(f, {"12", "Weg", "5"}), Rec(f, {"40", "Gasse", "7"}),
                                                                 Rec(f, {"7", "Ufer", "1"})}));
  InitIndexBuilding();
  ASSERT_EQ(Run("USE UML"), 0);
  struct Case {
    const char *line;  // typed, Windows-1252
    std::vector<std::string> shown;  // the echo lines, else the memo's last line
  } cases[] = {
      {"LIST H\xF6he, STRA\xDF" "E, \xC9T\xC9 FOR H\xD6HE > 10",
       {"RECNO\tH\xD6HE\tSTRA\xDF" "E\t\xC9T\xC9\t", "1  \t12\tWeg\t5\t", "2  \t40\tGasse\t7\t"}},
      {"SUM H\xD6HE+\xC9T\xC9", {"H\xD6HE+\xC9T\xC9 = 72 (\xD8 24) @ 3 record(s)."}},
      {"DEFINE N N", {}},
      {"COUNT TO N FOR STRA\xDF" "E = 'Weg' OR \xE9t\xE9 = 1", {}},
      {"? N", {"N = 2"}},
      {"DEFINE GR\xD6\xDF" "E N", {}},
      {"LET GR\xD6\xDF" "E 3", {}},
      {"? gr\xF6\xDF" "e*2", {"GR\xD6\xDF" "E*2 = 6"}},
      {"INDEX ON STRA\xDF" "E TO STRX", {}},
      {"LIST STRA\xDF" "E", {"RECNO\tSTRA\xDF" "E\t", "2  \tGasse\t", "3  \tUfer\t", "1  \tWeg\t"}},
      {"REPLACE \xC9T\xC9 WITH H\xD6HE + \xC9T\xC9 FOR STRA\xDF" "E = 'Gasse'", {}},
      {"REPLACE 3 STRA\xDF" "E WITH 'M\xFChle'", {}},
      {"DELETE FOR H\xD6HE < 10", {}},
  };
  auto stack = [] {
    std::string all;
    for (int i = 1; i <= kErrorStackSlots; ++i)
      if (ErrorSlot(i).id != 0) all += std::to_string(ErrorSlot(i).id) + " " + ErrorSlot(i).extra + " | ";
    return all;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    memo.lines.clear();
    EchoLines().clear();
    ClearErrorStack();
    ASSERT_EQ(Run(c.line), 0) << stack();
    if (c.shown.empty()) continue;
    if (c.line[0] == '?') EXPECT_EQ(memo.lines, c.shown);
    else EXPECT_EQ(EchoLines(), c.shown);
  }
  EXPECT_EQ(Marks(), "  *");
  // A name no field or symbol has is named whole, as typed.
  for (const char *unknown : {"H\xD6HEN", "\xC9T\xC9\xC9", "STRA\xDF" "EN", "GR\xD6\xDF" "ER"}) {
    SCOPED_TRACE(unknown);
    ClearErrorStack();
    EXPECT_EQ(Run(std::string("? ") + unknown), 33015300);
    std::string named = "(not on the stack)";
    for (int i = 1; i <= kErrorStackSlots; ++i)
      if (ErrorSlot(i).passedOnId == 12050200) named = ErrorSlot(i).extra;
    EXPECT_EQ(named, unknown);
  }
  ASSERT_EQ(Run("USE"), 0);
  std::string rows;
  if (!tabletest::RunDbfread("t = dbfread.DBF(sys.argv[1], encoding='cp437')\n"
                             "print([(r['H\\xd6HE'], r['STRA\\xdfE'], r['\\xc9T\\xc9']) for r in t], len(t.deleted))",
                             (dir_ / "UML.DBF").string(), rows))
    GTEST_SKIP() << "python3-dbfread is not installed";
  EXPECT_EQ(rows, "[(12, 'Weg', 5), (40, 'Gasse', 47)] 1\n");
  rows.clear();
  tabletest::RunDbfread("t = dbfread.DBF(sys.argv[1], encoding='cp437')\n"
                        "print([r['STRA\\xdfE'] for r in t.deleted] == ['M\\xfchle'])",
                        (dir_ / "UML.DBF").string(), rows);
  EXPECT_EQ(rows, "True\n");
}

TEST_F(ScopeTest, CountLandsInTheSymbol) {
  RunAll({"DEFINE N N", "COUNT TO N FOR AGE > 40", "? N"});
  EXPECT_EQ(std::stod(memo.lines.back().substr(4)), 4.0);
  RunAll({"COUNT TO N FOR CITY = 'Bonn'", "? N"});
  EXPECT_EQ(std::stod(memo.lines.back().substr(4)), 3.0);
  EXPECT_EQ(Run("COUNT TO NOSYMBOL"), 33016700);
  EXPECT_EQ(PassedOn(33016700), 32015500);
}

// A word no part of the command reads is refused before anything runs, naming it: passed
// over, it left COUNT counting, DELETE marking and FORM printing every record, PACK packing
// the table in use, DEFINE without the value typed and SET INDEX without the second index.
// The words these commands do read (ALL, a record number, an option and its value) work.
TEST_F(ScopeTest, WordsACommandDoesNotReadAreRefusedNotPassedOver) {
  InitIndexBuilding();
  WriteFile("CARD.RFM", "Title line\r\nNAME 1 CITY\r\n");
  RunAll({"DEFINE N N", "LET N 99", "INDEX ON NAME TO A", "INDEX ON CITY TO B", "FREE"});
  const uint8_t carry = CarryOn;
  struct Case {
    const char *line;
    const char *named;  // the word the refusal names
  } refused[] = {
      {"COUNT AGE > 30", "AGE"},
      {"COUNT AGE>30", "AGE>30"},
      {"COUNT NEXT 5", "NEXT"},
      {"COUNT 3", "3"},
      {"COUNT ALL AGE > 30", "AGE"},
      {"COUNT AGE > 30 TO N", "AGE"},
      {"COUNT AGE > 30 FOR CITY = 'Bonn' TO N", "AGE"},
      {"DELETE AGE>30", "AGE>30"},
      {"DELETE NAME", "NAME"},
      {"DELETE 99999999999", "99999999999"},
      {"DELETE REST", "REST"},
      {"DELETE NEXT", "NEXT"},
      {"DELETE RECNO()=4", "RECNO()=4"},
      {"RECALL REST", "REST"},
      {"RECALL X", "X"},
      {"FORM X FROM CARD TO X.TXT", "X"},
      {"PACK PEOPLE", "PEOPLE"},
      {"DEFINE M N 5", "5"},
      {"SET INDEX TO A, B", "B"},
      {"SET CARRY ONN X", "X"},
  };
  auto state = [&] {
    std::string all = Marks() + ";" + std::to_string(area->recordCount) + ";";
    for (int32_t r = 1; r <= area->recordCount; ++r) all += Field(r, 2) + ";";
    return all;
  };
  const std::string before = state();
  for (const Case &c : refused) {
    SCOPED_TRACE(c.line);
    ClearErrorStack();
    memo.lines.clear();
    EchoLines().clear();
    EXPECT_EQ(Run(c.line), 33015900);
    EXPECT_EQ(PassedOn(33015900), 23030301);
    EXPECT_EQ(ExtraOf(23030301), c.named);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(EchoLines().empty());
    EXPECT_EQ(area->masterIndex, nullptr);
    EXPECT_EQ(CarryOn, carry);
  }
  EXPECT_FALSE(fs::exists(dir_ / "X.TXT"));
  EXPECT_EQ(FindSymbolSlot("M", nullptr), 0);
  RunAll({"? N"});
  EXPECT_EQ(memo.lines.back(), "N = 99");

  // What they read still works.
  RunAll({"COUNT TO N", "? N"});
  EXPECT_EQ(memo.lines.back(), "N = 8");
  RunAll({"COUNT ALL FOR AGE > 30 TO N", "? N"});
  EXPECT_EQ(memo.lines.back(), "N = 5");
  RunAll({"DELETE 5", "DELETE ALL FOR AGE > 80", "RECALL 3"});
  EXPECT_EQ(Marks(), "    *  *");
  RunAll({"FORM 4 FROM CARD TO ONE.TXT", "FORM ALL FROM CARD TO ALL.TXT FOR AGE > 60"});
  EXPECT_EQ(ReadLines(dir_ / "ONE.TXT"), (std::vector<std::string>{"Dora\tKiel"}));
  EXPECT_EQ(ReadLines(dir_ / "ALL.TXT"), (std::vector<std::string>{"Dora\tKiel", "Hanna\tKiel"}));
  RunAll({"DEFINE M C", "SET CARRY ONN", "SET INDEX TO B"});
  EXPECT_EQ(CarryOn, 1);
  EXPECT_NE(area->masterIndex, nullptr);
  RunAll({"FREE", "PACK"});
  ASSERT_EQ(Run("USE"), 0);
  std::string rows;
  if (!tabletest::RunDbfread("print([(r['NAME'], r['AGE']) for r in dbfread.DBF(sys.argv[1])])",
                             (dir_ / "PEOPLE.DBF").string(), rows))
    GTEST_SKIP() << "python3-dbfread is not installed";
  EXPECT_EQ(rows, "[('Anna', 34), ('Bert', 51), ('Cleo', 27), ('Dora', 65), ('Fritz', 42), ('Gerd', 19)]\n");
}

TEST_F(ScopeTest, SumWritesSumsAveragesAndCounts) {
  ASSERT_EQ(Run("SUM AGE, WEIGHT FOR CITY = 'Berlin'"), 0);
  auto lines = EchoLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "AGE = 93 (\xD8 46.5) @ 2 record(s).");
  EXPECT_EQ(lines[1], "WEIGHT = 170.25 (\xD8 85.125) @ 2 record(s).");
  EchoLines().clear();
  ASSERT_EQ(Run("SUM AGE FOR AGE > 100"), 0);
  EXPECT_EQ(EchoLines(), (std::vector<std::string>{"AGE = 0 @ 0 records."}));
  EXPECT_EQ(Run("SUM NAME"), 33012700);
  EXPECT_EQ(PassedOn(33012700), 32016000);
}

// A report form whose read fails is not taken for a shorter form: the report is refused rather
// than written without the form's later lines.
TEST_F(ScopeTest, AReportFormReadOnlyInPartIsRefused) {
  std::string form = "Title line\r\n";
  for (int i = 0; i < 200; ++i) form += "; " + std::string(250, 'c') + "\r\n";
  form += "NAME 1 CITY\r\n";
  const std::vector<std::string> whole = {"Anna\tBonn", "Bert\tBerlin"};
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachRead(
        [&] {
          WriteFile("LONG.RFM", form);
          fs::remove(dir_ / "LONG.TXT");
          ClearErrorStack();
        },
        [&] { return Run("FORM FROM LONG TO LONG.TXT FOR RECNO < 3"); },
        [&](int point, int32_t r) {
          if (r != 0) ++told;
          else EXPECT_EQ(ReadLines(dir_ / "LONG.TXT"), whole) << point;
        },
        err, 100);
    EXPECT_GT(points, 1);
    EXPECT_GT(told, 1);
  }
}

TEST_F(ScopeTest, ReportFormsPrintItemsTabsAndJoinedLines) {
  WriteFile("CARD.RFM", "Title line\r\n; a comment\r\nNAME 1 CITY\r\nAGE \\\r\n'yrs'\r\n\r\n");
  ASSERT_EQ(Run("FORM FROM CARD TO CARD.TXT FOR RECNO < 3"), 0) << PassedOn(33012600) << " " << PassedOn(32011200);
  EXPECT_EQ(ReadLines(dir_ / "CARD.TXT"),
            (std::vector<std::string>{"Anna\tBonn", "34yrs", "", "Bert\tBerlin", "51yrs", ""}));
  ASSERT_EQ(Run("FORM 4 FROM CARD TO ONE.TXT"), 0);
  EXPECT_EQ(ReadLines(dir_ / "ONE.TXT"), (std::vector<std::string>{"Dora\tKiel", "65yrs", ""}));

  // An item written "#NAME" becomes "(<tab>,NAME)", which the expression language refuses.
  WriteFile("HASH.RFM", "T\r\n#NAME\r\n");
  EXPECT_EQ(Run("FORM 1 FROM HASH TO HASH.TXT"), 33012600);
  EXPECT_TRUE(OnStack(32011200));
  ClearErrorStack();
  std::string big = "Title\r\n";
  for (int i = 0; i < 256; ++i) big += "NAME\r\n";
  WriteFile("BIG.RFM", big);
  EXPECT_EQ(Run("FORM FROM BIG TO BIG.TXT"), 33012600) << PassedOn(33012600);
  EXPECT_EQ(PassedOn(33012600), 32010700);
}

// Runs xmllint on a file; its exit code.
int XmlLint(const fs::path &file, std::string &out) { return RunProgram({"xmllint", "--noout", file.string()}, out); }

TEST_F(ScopeTest, XmlExportIsWellFormedAndEscaped) {
  ASSERT_TRUE(ProgramAvailable("xmllint"));
  ASSERT_EQ(Run("REPLACE 1 CITY WITH 'a<b & c>'"), 0);
  ASSERT_EQ(Run("REPLACE 2 CITY WITH 'K\xF6ln'"), 0);  // o umlaut, typed in Windows-1252
  ASSERT_EQ(Run("XML FOR RECNO < 6 TO OUT.XML"), 0);
  std::string out;
  EXPECT_EQ(XmlLint(dir_ / "OUT.XML", out), 0) << out;
  std::string text = ReadText(dir_ / "OUT.XML");
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vendrix>\r\n<title>", 0), 0u);
  EXPECT_NE(text.find("<CITY>a&#60;b &amp; c&#62;</CITY>"), std::string::npos);
  EXPECT_NE(text.find("<CITY>K&#246;ln</CITY>"), std::string::npos);
  // Record 5 has no city: no element.
  size_t five = text.find("<record_number>5");
  ASSERT_NE(five, std::string::npos);
  EXPECT_EQ(text.find("<CITY>", five), std::string::npos);
  EXPECT_NE(text.find("</Vendrix>"), std::string::npos);
  for (unsigned char c : text) EXPECT_LT(c, 128);
}

TEST_F(ScopeTest, ListShowsNumbersWithTheDigitsTheFieldHolds) {
  std::vector<RawField> f = {{"AMOUNT", 'N', 10, 2}};
  tabletest::WriteBytes(dir_ / "SUMS.DBF", tabletest::BuildDbf(f, {Rec(f, {"-9999999.90"}), Rec(f, {"123456.78"}),
                                                                   Rec(f, {"0.10"}), Rec(f, {"12.00"})}));
  ASSERT_EQ(Run("USE SUMS"), 0);
  ASSERT_EQ(Run("LIST TO SUMS.TXT"), 0);
  EXPECT_EQ(ReadLines(dir_ / "SUMS.TXT"),
            (std::vector<std::string>{"RECNO\tAMOUNT\t", "1  \t-9999999.9\t", "2  \t123456.78\t", "3  \t0.1\t",
                                      "4  \t12\t"}));
}

// The title names the table as its file is spelled on disk, so it can be opened from there.
TEST_F(ScopeTest, XmlTitleIsThePathOnDisk) {
  fs::create_directories(dir_ / "Field_Data");
  MakePeople("Field_Data/Birds.dbf");
  ASSERT_EQ(Run("USE FIELD_DATA/BIRDS"), 0);
  ASSERT_EQ(Run("XML TO OUT.XML"), 0);
  const std::string text = ReadText(dir_ / "OUT.XML");
  const size_t from = text.find("<title>"), to = text.find("</title>");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const std::string title = text.substr(from + 7, to - from - 7);
  EXPECT_EQ(title.substr(title.size() - std::string("/Field_Data/Birds.dbf").size()), "/Field_Data/Birds.dbf");
  EXPECT_TRUE(fs::equivalent(title, dir_ / "Field_Data" / "Birds.dbf")) << title;
}

TEST_F(ScopeTest, XmlElementNamesStayWellFormed) {
  ASSERT_TRUE(ProgramAvailable("xmllint"));
  std::vector<RawField> f = {{"1ST", 'C', 4, 0}, {"A&B", 'C', 4, 0}, {"\x8E" "X", 'C', 4, 0}};
  tabletest::WriteBytes(dir_ / "ODD.DBF", tabletest::BuildDbf(f, {Rec(f, {"x", "\x80", "\x01z"})}));
  ASSERT_EQ(Run("USE ODD"), 0);
  ASSERT_EQ(Run("XML TO ODD.XML"), 0);
  std::string out;
  EXPECT_EQ(XmlLint(dir_ / "ODD.XML", out), 0) << out << ReadText(dir_ / "ODD.XML");
  std::string text = ReadText(dir_ / "ODD.XML");
  EXPECT_NE(text.find("<_1ST>x</_1ST>"), std::string::npos);
  EXPECT_NE(text.find("<A_B>&#199;</A_B>"), std::string::npos);  // code 128 is C cedilla
  EXPECT_NE(text.find("<_X>z</_X>"), std::string::npos);
}

TEST(XmlText, EscapesMarkupAndEverythingOutsideAscii) {
  struct Case {
    std::string in, out;
  } cases[] = {{"plain", "plain"}, {"a&b", "a&amp;b"}, {"<>", "&#60;&#62;"}, {"\x84", "&#228;"},
               {"x\r\ny", "x\r\ny"}, {"\"'", "\"'"},     {std::string("a\0b", 3), "ab"}};
  for (const Case &c : cases) EXPECT_EQ(XmlEscapedText(c.in), c.out) << c.in;
  EXPECT_EQ(XmlElementName("record_number"), "record_number");
  EXPECT_EQ(XmlElementName("STR(AGE)"), "STR_AGE_");
  EXPECT_EQ(XmlElementName(""), "_");
}

}  // namespace
}  // namespace comtest

namespace comtest {
namespace {

// Conditions and columns that the walk reads from the record bytes must give what the
// evaluator gives; "AND 1 = 1" and "+0" make the evaluator do the same work.
struct DirectReadTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    std::vector<RawField> f = {{"NAME", 'C', 8, 0}, {"NUM", 'N', 5, 0}, {"REAL", 'N', 8, 2}};
    std::vector<std::string> values[] = {
        {"Bonn", "12", "1.50"},   {" Bonn", "-3", "-0.25"}, {"bonn", "", ""},        {"Bonnx", "00012", "12"},
        {"B\x81rg", "1.5", "3."}, {"", "-0", "-0"},         {"Bonn  ", "+4", "1e2"}, {"Zz", "99999", " 7.125"},
        {std::string("Bo\0n", 4), "x", "--1"},              {"\xE1", " 7 ", "  .5"}};
    std::vector<std::string> recs;
    for (auto &v : values) recs.push_back(Rec(f, v));
    tabletest::WriteBytes(dir_ / "ODD.DBF", tabletest::BuildDbf(f, recs));
    ASSERT_EQ(Run("USE ODD"), 0);
    ASSERT_EQ(Run("DEFINE N N"), 0);
    memo.lines.clear();
  }
  // The count, or -1 when the command failed.
  double Count(const std::string &cond) {
    if (Run("COUNT TO N FOR " + cond) != 0) {
      ClearErrorStack();
      return -1;
    }
    EXPECT_EQ(Run("? N"), 0);
    return std::stod(memo.lines.back().substr(4));
  }
};

TEST_F(DirectReadTest, ConditionsCountAsTheEvaluatorDoes) {
  const char *conds[] = {"NAME = 'Bonn'", "NAME <> 'Bonn'", "NAME > 'Bonn'", "NAME >= 'B'",  "NAME < 'Bonnx'",
                         "'Bonn' < NAME", "NAME <= ''",     "NAME > '\x80'", "NUM = 12",     "NUM > 0",
                         "NUM < 1.5",     "NUM >= -3",      "REAL > 1.4",    "REAL = 12",    "0.5 <= REAL",
                         "NUM > 1 AND REAL < 10", "NAME = 'Zz' OR NUM = -3",
                         // Ranges of one number field, read once for both tests.
                         "NUM >= 0 AND NUM < 50", "NUM < 0 OR NUM > 12", "0 <= NUM AND 13 > NUM",
                         "NUM > 5 AND NUM <= 99999", "NUM = 12 AND NUM >= 12", "12 = NUM AND 12 <= NUM",
                         "NUM > 12 AND NUM < 13", "NUM >= 13 AND NUM <= 12", "NUM <> 12 AND NUM > 0",
                         "0 < NUM AND 12 >= NUM", "NUM >= -3 AND NUM < 2147483647",
                         // Functions of a string field with constant arguments.
                         "UPCASE(NAME) = 'BONN'", "UPCASE(NAME) > '\x80'", "SUBSTR(NAME,2,3) = 'onn'",
                         "SUBSTR(NAME,5) = 'x'", "SUBSTR(NAME,1,2) < 'Bo'", "SUBSTR(NAME,9,1) = ''",
                         "SUBSTR(NAME) = 'B'", "SUBSTR(NAME,1,4) = 'Bonn' AND REAL > 1",
                         // Right sides that cannot change what the left side decided.
                         "NUM > 0 AND NAME = 'Bonn'", "NUM = 12 OR NAME = 'Zz'",
                         "REAL > 1 AND NAME > 'B' AND UPCASE(NAME) = 'BONN'"};
  // Record 9 holds no numbers: number conditions fail on it both ways.
  for (int round = 0; round < 2; ++round) {
    int counted = 0;
    for (const char *c : conds) {
      std::string slow = std::string("(") + c + ") AND 1 = 1";
      EXPECT_EQ(Count(c), Count(slow)) << c << " round " << round;
      NExType *fast = nullptr, *full = nullptr;
      ASSERT_EQ(NewCompiledExpr(c, area, nullptr, 0, fast), 0);
      ASSERT_EQ(NewCompiledExpr(slow, area, nullptr, 0, full), 0);
      EXPECT_TRUE(IsDirectCondition(*fast, area)) << c;
      EXPECT_FALSE(IsDirectCondition(*full, area)) << c;
      FreeCompiledExpr(fast);
      FreeCompiledExpr(full);
      counted += Count(c) >= 0;
    }
    EXPECT_EQ(counted, round == 0 ? 15 : 39);
    ASSERT_EQ(Run("REPLACE 9 NUM WITH 1"), 0);
    ASSERT_EQ(Run("REPLACE 9 REAL WITH 1.0"), 0);
  }
}

uint8_t FullTextElsewhere(std::string_view words, WorkArea *a, uint8_t *rec, int32_t mode, int32_t caseFlag) {
  return FullTextMatch(words, a, rec, mode, caseFlag);
}

// An AND whose right side is a full-text test that cannot fail: its left side is tested on
// the bytes, and turns records down without the evaluator. With the full-text test behind
// another address every record goes to the evaluator.
TEST_F(DirectReadTest, LeftSideOfAFullTextAndCountsAsTheEvaluatorDoes) {
  InitIndexBuilding();
  const char *conds[] = {"NUM > 1 AND FULLTEXT('bonn',1)",
                         "NAME = 'Bonn' AND FULLTEXT('onn',1,1)",
                         "NUM > 1 AND REAL < 10 AND FULLTEXT('b',1)",
                         "NAME >= 'B' AND (FULLTEXT('b',1) OR FULLTEXT('z',1))",
                         "NUM < 0 AND FULLTEXT('b',1) AND FULLTEXT('x',1)",
                         // Right sides that may fail or are no full-text test: the evaluator.
                         "NUM > 100 AND NUM + 1 > 0",
                         "NAME = 'Zz' AND FULLTEXT('b',300)",
                         "NAME = 'Zz' AND FULLTEXT('b',1.0)",
                         "NAME = 'Zz' AND FULLTEXT('b',1,-1)",
                         "NAME = 'Zz' OR FULLTEXT('b',1)"};
  for (int round = 0; round < 2; ++round) {
    std::vector<double> fast, slow;
    for (const char *c : conds) fast.push_back(Count(c));
    FullTextHook = FullTextElsewhere;
    for (const char *c : conds) slow.push_back(Count(c));
    FullTextHook = FullTextMatch;
    EXPECT_EQ(fast, slow) << "round " << round;
    // Record 9 holds no number: conditions on NUM fail before the repair, FULLTEXT's bad
    // arguments fail where the left side holds.
    EXPECT_EQ(fast, round == 0 ? std::vector<double>({-1, 3, -1, 8, -1, -1, -1, -1, -1, 8})
                               : std::vector<double>({3, 3, 2, 8, 0, 1, -1, -1, -1, 8}));
    ASSERT_EQ(Run("REPLACE 9 NUM WITH 1"), 0);
    ASSERT_EQ(Run("REPLACE 9 REAL WITH 1.0"), 0);
  }
}

// The walk makes the words ready once: lists with empty words, case, modes, characters
// that upcase, and words that are no text must count as through the evaluator.
TEST_F(DirectReadTest, FullTextWordsMadeReadyCountAsTheEvaluatorDoes) {
  InitIndexBuilding();
  const char *conds[] = {"NAME >= 'B' AND FULLTEXT('BONN,onn',1)", "NAME >= 'B' AND FULLTEXT('bonn,',1)",
                         "NAME >= 'B' AND FULLTEXT('',1)",         "NAME >= 'B' AND FULLTEXT(',x',1)",
                         "NAME >= 'B' AND FULLTEXT('Bonn',1,1)",   "NAME >= 'B' AND FULLTEXT('bonn',1,1)",
                         "NAME >= 'B' AND FULLTEXT('bonn',3)",     "NAME >= 'B' AND FULLTEXT('bonn',2)",
                         "NAME >= 'B' AND FULLTEXT('\x81',1)",     "NAME >= 'B' AND FULLTEXT('\x81',1,1)",
                         "NAME >= 'B' AND FULLTEXT(12,1)",
                         "NAME <> 'Zz' AND (FULLTEXT('b',1) AND FULLTEXT('nn',1,1))"};
  std::vector<double> fast, slow;
  for (const char *c : conds) fast.push_back(Count(c));
  FullTextHook = FullTextElsewhere;
  for (const char *c : conds) slow.push_back(Count(c));
  FullTextHook = FullTextMatch;
  EXPECT_EQ(fast, slow);
  EXPECT_EQ(fast, std::vector<double>({5, 5, 9, 1, 4, 1, 0, 5, 0, 0, -1, 5}));
}

// = and <> decided by the field's first byte: blanks and NULs before or after the text.
TEST_F(DirectReadTest, TextEqualityCountsAsTheEvaluatorDoes) {
  std::vector<RawField> f = {{"NAME", 'C', 6, 0}, {"NUM", 'N', 3, 0}};
  const std::string names[] = {std::string("\0Bonn", 5), std::string(6, '\0'), std::string("Bonn\0\0", 6),
                               "  Bonn", "Bonn", "bonn", "xBonn", std::string("\0 Bonn", 6), "B", "Bonnie"};
  std::vector<std::string> recs;
  for (const std::string &n : names) recs.push_back(Rec(f, {n, "1"}));
  tabletest::WriteBytes(dir_ / "PADS.DBF", tabletest::BuildDbf(f, recs));
  ASSERT_EQ(Run("USE PADS"), 0);
  struct Case {
    const char *cond;
    double want;
  } cases[] = {{"NAME = 'Bonn'", 5},   {"NAME <> 'Bonn'", 5}, {"'Bonn' = NAME", 5}, {"'Bonn' <> NAME", 5},
               {"NAME = 'B'", 1},      {"NAME = ' Bonn'", 0}, {"NAME = 'onn'", 0},  {"NAME = 'Bonnie'", 1},
               {"NAME = 'Bonn' AND NUM = 1", 5}, {"NAME <> 'bonn' OR NUM = 2", 9}};
  for (const Case &c : cases) {
    NExType *e = nullptr;
    ASSERT_EQ(NewCompiledExpr(c.cond, area, nullptr, 0, e), 0);
    EXPECT_TRUE(IsDirectCondition(*e, area)) << c.cond;
    FreeCompiledExpr(e);
    EXPECT_EQ(Count(c.cond), c.want) << c.cond;
    EXPECT_EQ(Count(std::string("(") + c.cond + ") AND 1 = 1"), c.want) << c.cond;
  }
}

TEST_F(DirectReadTest, ColumnsListAsTheEvaluatorDoes) {
  ASSERT_EQ(Run("REPLACE 9 NUM WITH 1"), 0);
  ASSERT_EQ(Run("REPLACE 9 REAL WITH 1.0"), 0);
  ASSERT_EQ(Run("LIST NAME, NUM, REAL FOR NUM <> 99999 TO FAST.TXT"), 0) << PassedOn(33012700);
  ASSERT_EQ(Run("LIST STR(RECNO), NAME+'', NUM+0, REAL+0.0 FOR NUM <> 99999 AND 1 = 1 TO SLOW.TXT"), 0);
  EXPECT_EQ(ReadLines(dir_ / "FAST.TXT").size(), 10u);
  auto fast = ReadLines(dir_ / "FAST.TXT"), slow = ReadLines(dir_ / "SLOW.TXT");
  ASSERT_EQ(fast.size(), slow.size());
  for (size_t i = 1; i < fast.size(); ++i) {
    std::string recno = fast[i].substr(0, fast[i].find('\t') - 2);
    EXPECT_EQ(fast[i], slow[i].substr(0, slow[i].find('\t') + 1) + slow[i].substr(slow[i].find('\t') + 1 + recno.size() + 1)) << i;
  }
}

}  // namespace
}  // namespace comtest

namespace comtest {
namespace {

// The walk's condition reads a record where it lies in the block the walk read; with the
// name fetch behind another address it gets a copy in the record buffer instead. Both ways
// must count, list and fail alike, also across the block bounds and on a table that another
// program changes between two blocks.
int32_t FetchThroughCopy(int32_t code, WorkArea *a, uint8_t *rec, ExprValue &value) {
  return FetchNameValue(code, a, rec, value);
}

// Runs at a given record of the walk's progress.
std::function<void()> g_atStep;
int32_t g_stepAt = 0;
struct StepAction : CountWindowLink {
  bool StepCount(int32_t &counter, int32_t) override {
    if (counter == g_stepAt && g_atStep) g_atStep();
    return true;
  }
  void EndCount(int32_t, int32_t, int32_t, const std::string &) override {}
};

struct InPlaceTest : CommandTest {
  // 3836 bytes a record: 273 records to a block of the walk, 600 records in three blocks.
  std::vector<RawField> fields = {{"NAME", 'C', 20, 0}, {"NUM", 'N', 5, 0}};
  static constexpr int kRecords = 600;
  void SetUp() override {
    CommandTest::SetUp();
    InitIndexBuilding();  // FULLTEXT, as the program sets it
    for (int i = 1; i <= 15; ++i) fields.push_back({"PAD" + std::to_string(i), 'C', 254, 0});
  }
  void TearDown() override {
    FetchNameValueHook = FetchNameValue;
    StartCountHook_Set(nullptr);
    g_atStep = nullptr;
    g_stepAt = 0;
    ShowDel = 1;
    CommandTest::TearDown();
  }
  std::string Record(int i, int badAt) {
    const char *names[4] = {"alpha", "beta", "alpha beta", "gamma"};
    std::string num = i == badAt ? "x 9" : std::to_string(i % 50);
    return Rec(fields, {names[i % 4], num, "p" + std::to_string(i)}, i % 7 == 0);
  }
  fs::path Table() const { return dir_ / "WIDE.DBF"; }
  void WriteTable(int badAt) {
    std::vector<std::string> recs;
    for (int i = 1; i <= kRecords; ++i) recs.push_back(Record(i, badAt));
    tabletest::WriteBytes(Table(), tabletest::BuildDbf(fields, recs));
  }
  int64_t RecordAt(int i) const { return 32 * static_cast<int64_t>(fields.size()) + 33 + int64_t(i - 1) * 3836; }

  // What one command gives: its id, the error listing, N, the record the area is on, the file.
  int written_ = -1;  // the bad record of the table on disk; -1 rewrite it
  std::string Outcome(const std::string &command, int badAt) {
    if (written_ != badAt || g_atStep) WriteTable(badAt);
    written_ = g_atStep ? -1 : badAt;
    if (Run("USE WIDE") != 0) return "USE failed";
    EXPECT_EQ(area->recordLength, 3836);
    Run("DEFINE N N");
    ClearErrorStack();
    std::error_code ec;
    fs::remove(dir_ / "OUT.TXT", ec);
    const int32_t id = Run(command);
    std::string errors;
    WriteErrorDetails(errors);
    memo.lines.clear();
    Run("? N");
    std::string out = std::to_string(id) + "|" + errors + "|" + (memo.lines.empty() ? "" : memo.lines.back()) + "|" +
                      std::to_string(area->currentRecord) + "|" + ReadText(dir_ / "OUT.TXT");
    Run("USE");
    return out;
  }
  // The outcome read in place, after checking that the copy gives the same.
  std::string BothWays(const std::string &command, int badAt = 0) {
    FetchNameValueHook = FetchThroughCopy;
    const std::string copied = Outcome(command, badAt);
    FetchNameValueHook = FetchNameValue;
    const std::string inPlace = Outcome(command, badAt);
    EXPECT_EQ(inPlace, copied) << command << " bad at " << badAt << " ShowDel " << int(ShowDel);
    return inPlace;
  }
};

TEST_F(InPlaceTest, CountsListsAndErrorsAsWithACopy) {
  const char *conds[] = {"NAME = 'beta' AND 1 = 1",
                         "RECNO > 270 AND RECNO < 280 AND NAME <> 'gamma'",
                         "NUM > 20 AND FULLTEXT('alpha',1)",
                         "GRAW(2,5) = 'alpha' AND RECNO > 540",
                         "DELETED = 1 OR NUM = 3",
                         "NUM >= 0"};
  // The bad number sits on the last record of the first block, the first of the second or the
  // last of the table; 0: none.
  for (int badAt : {0, 273, 274, 600})
    for (uint8_t showDel : {0, 1}) {
      ShowDel = showDel;
      for (const char *c : conds) {
        BothWays(std::string("COUNT TO N FOR ") + c, badAt);
        BothWays(std::string("LIST NAME, NUM FOR ") + c + " TO OUT.TXT", badAt);
      }
    }
  // The cases above take the paths they are meant to.
  ShowDel = 1;
  const std::string all = BothWays("COUNT TO N FOR NUM >= 0");
  EXPECT_NE(all.find("|N = 600|600|"), std::string::npos) << all;
  const std::string failed = BothWays("COUNT TO N FOR NUM >= 0", 400);
  EXPECT_EQ(failed.substr(0, failed.find('|')), "33016700") << failed;
  EXPECT_NE(failed.find("[x 9]"), std::string::npos) << failed;
  EXPECT_NE(failed.find("|400|"), std::string::npos) << failed;
  const std::string some = BothWays("COUNT TO N FOR RECNO > 270 AND RECNO < 280 AND NAME <> 'gamma'");
  EXPECT_NE(some.find("|N = 6|"), std::string::npos) << some;
}

TEST_F(InPlaceTest, ATableChangedBetweenBlocksReadsAsWithACopy) {
  StartCountHook_Set([](WindowHandle, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool,
                        const std::string &) -> std::unique_ptr<CountWindowLink> { return std::make_unique<StepAction>(); });
  // In the second block: the third is read after the change.
  g_stepAt = 300;
  const std::string cond = "COUNT TO N FOR NAME = 'beta' AND 1 = 1";
  const std::string unchanged = BothWays(cond);
  struct Case {
    const char *what;
    std::function<void(int fd)> change;
  };
  const Case cases[] = {
      {"shrinks", [&](int fd) { ASSERT_EQ(::ftruncate(fd, RecordAt(501)), 0); }},
      {"grows",
       [&](int fd) {
         const std::string more = Record(1, 0) + Record(5, 0);
         ASSERT_EQ(::pwrite(fd, more.data(), more.size(), RecordAt(kRecords + 1)), static_cast<ssize_t>(more.size()));
       }},
      {"changes a later record",
       [&](int fd) {
         const std::string r = Record(562, 0).replace(1, 20, std::string("beta") + std::string(16, ' '));
         ASSERT_EQ(::pwrite(fd, r.data(), r.size(), RecordAt(562)), static_cast<ssize_t>(r.size()));
       }},
      {"changes an earlier record",
       [&](int fd) {
         const std::string r = Record(3, 0).replace(1, 20, std::string("beta") + std::string(16, ' '));
         ASSERT_EQ(::pwrite(fd, r.data(), r.size(), RecordAt(3)), static_cast<ssize_t>(r.size()));
       }},
  };
  std::vector<std::string> outcomes;
  for (const Case &c : cases) {
    g_atStep = [&] {
      const int fd = ::open(Table().c_str(), O_RDWR);
      ASSERT_GE(fd, 0);
      c.change(fd);
      ::close(fd);
    };
    outcomes.push_back(BothWays(cond));
  }
  // Shrunk: the third block cannot be read; grown: the walk keeps the count it began with;
  // a change behind the walk is seen, one before it is not.
  EXPECT_EQ(outcomes[0].substr(0, outcomes[0].find('|')), "33016700") << outcomes[0];
  EXPECT_NE(outcomes[0].find("[547]"), std::string::npos) << outcomes[0];
  EXPECT_EQ(outcomes[1], unchanged);
  EXPECT_NE(outcomes[2], unchanged);
  EXPECT_EQ(outcomes[3], unchanged);
}

}  // namespace
}  // namespace comtest
