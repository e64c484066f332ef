// The command executor on real tables: typed lines, one at a time.
#include "engine/HDVX2.h"
#include "tests/commands/HDCom_testutil.h"

namespace comtest {
namespace {

// Types single command lines into the executor through Run and checks three results: the id that
// comes back, the lines left in the memo, and the state of the work areas. The fixture's area
// pointer goes into each call by way of ExecuteCommandLine, and SELECT, CLOSE or QUIT can move it
// or set it to null, so the lines of a test build on one another. Tests that go on after an
// expected failure clear the error stack, which keeps entries of one line from being taken for
// those of the next.
TEST_F(CommandTest, UseListsTheFieldsAndOpensInTheChosenMode) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->fileMode, 2);
  // USE writes one memo line per field: name, type letter, length, and the decimals after a comma
  // where there are some, so WEIGHT with 6 and 2 shows as 6,2.
  ASSERT_EQ(memo.lines.size(), 4u);
  EXPECT_EQ(memo.lines[0], "NAME           C    12");
  EXPECT_EQ(memo.lines[1], "AGE            N     3");
  EXPECT_EQ(memo.lines[2], "WEIGHT         N     6,2");
  EXPECT_EQ(Run("USE"), 0);
  // USE without a name closes the table but keeps the area, so area may still be dereferenced
  // here.
  EXPECT_FALSE(area->HasTableFile());

  struct Case {
    const char *line;
    int32_t result;
    // A mode of -1 skips the mode check, for the line that is refused.
    int mode;
  } cases[] = {{"USE PEOPLE EXCLUSIVE", 0, 2}, {"USE PEOPLE SHARED", 0, 0}, {"USE PEOPLE X", 33013601, -1}};
  for (const Case &c : cases) {
    ClearErrorStack();
    EXPECT_EQ(Run(c.line), c.result) << c.line;
    if (c.mode >= 0) EXPECT_EQ(area->fileMode, c.mode) << c.line;
    // Closes the table between cases, so that each mode comes from a fresh opening.
    Run("USE");
  }
  EXPECT_EQ(Run("USE NOSUCH"), 33013800);
}

TEST_F(CommandTest, SelectTakesLettersNumbersAndNext) {
  ASSERT_EQ(Run("SELECT B"), 0);
  EXPECT_EQ(area, WorkAreaTable[2]);
  ASSERT_EQ(Run("SELECT 7"), 0);
  EXPECT_EQ(area, WorkAreaTable[7]);
  // Numbers below 1 or above 250 are refused, and so is a word of two letters, all with the same
  // id.
  for (const char *bad : {"SELECT 0", "SELECT 251", "SELECT XY"}) {
    ClearErrorStack();
    EXPECT_EQ(Run(bad), 33014001) << bad;
  }
  // With area 7 current, NEXT gives area 1 and not 8: it does not count on from the current area.
  ASSERT_EQ(Run("SELECT NEXT"), 0);
  EXPECT_EQ(area, WorkAreaTable[1]);
}

TEST_F(CommandTest, SymbolsAreDefinedAssignedShownAndReleased) {
  // FX is bound to the expression X*2 and not to a value. With X at 3 it shows 6; after LET X 5
  // below it shows 10 without being defined again.
  RunAll({"DEFINE X N", "LET X 1+2", "? X", "DEFINE S S", "LET S 'ab'+'cd'", "? S", "DEFINE FX N", "FUNCTION FX X*2", "? FX"});
  ASSERT_EQ(memo.lines.size(), 3u);
  EXPECT_EQ(memo.lines[0].substr(0, 4), "X = ");
  EXPECT_EQ(std::stod(memo.lines[0].substr(4)), 3.0);
  EXPECT_EQ(memo.lines[1], "S = abcd");
  // The label "FX = " has five characters; cutting four leaves a leading blank, which std::stod
  // skips.
  EXPECT_EQ(std::stod(memo.lines[2].substr(4)), 6.0);
  RunAll({"LET X 5", "? FX"});
  EXPECT_EQ(std::stod(memo.lines.back().substr(4)), 10.0);
  // DEFINE with a name but no type removes the symbol, so the next ? X fails as it does for a
  // released one.
  EXPECT_EQ(Run("DEFINE X"), 0);
  EXPECT_EQ(Run("? X"), 33015300);
  ClearErrorStack();
  EXPECT_EQ(Run("RELEASE S"), 0);
  EXPECT_EQ(Run("? S"), 33015300);
}

TEST_F(CommandTest, QuestionMarkEvaluatesEachArgument) {
  ASSERT_EQ(Run("? 1+2"), 0);
  ASSERT_EQ(memo.lines.size(), 1u);
  EXPECT_EQ(memo.lines[0].substr(0, 6), "1+2 = ");
  memo.lines.clear();
  // Blanks separate the arguments, so this line has three. The first is shown as "1 = ", then the
  // lone + fails, and what was already written stays in the memo.
  EXPECT_EQ(Run("? 1 + 2"), 33015300);
  ASSERT_EQ(memo.lines.size(), 1u);
  EXPECT_EQ(memo.lines[0].substr(0, 4), "1 = ");
}

// Reals show the digits a double holds, not the noise of its binary value.
TEST_F(CommandTest, QuestionMarkShowsReadableNumbers) {
  // As a double, 0.1+0.2 is 0.30000000000000004, and 1/3 has no finite form; the texts expected
  // here are rounded to twelve digits with trailing zeros dropped.
  const std::pair<const char *, const char *> cases[] = {
      {"? 123456.78", "123456.78 = 123456.78"}, {"? 1/3", "1/3 = 0.333333333333"},
      {"? 0.1+0.2", "0.1+0.2 = 0.3"},           {"? 2.5*4", "2.5*4 = 10"},
      {"? 1/8", "1/8 = 0.125"},
  };
  for (const auto &[line, shown] : cases) {
    memo.lines.clear();
    ASSERT_EQ(Run(line), 0) << line;
    ASSERT_EQ(memo.lines.size(), 1u) << line;
    EXPECT_EQ(memo.lines[0], shown);
  }
}

TEST_F(CommandTest, ClsClearsTheScreenAndWritesNothing) {
  // The memo is filled first, since an empty one would pass even if CLS did nothing.
  memo.lines = {"USE PEOPLE", "NAME  C  12", "OK"};
  ASSERT_EQ(Run("CLS"), 0);
  EXPECT_TRUE(memo.lines.empty());
  // With a table open too: no status listing follows.
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  ASSERT_EQ(Run("CLS"), 0);
  EXPECT_TRUE(memo.lines.empty());
}

TEST_F(CommandTest, ParserAndRefusedVerbs) {
  EXPECT_EQ(Run("DIRS"), 33015900);
  // The id returned belongs to the executor's own entry; the cause is the id which that entry
  // passes on.
  EXPECT_EQ(PassedOn(33015900), 23030101);
  ClearErrorStack();
  for (const char *line : {"_DIR", "LDFORM X", "__WAIT", "#####", "SHRTLIST 1"}) {
    ClearErrorStack();
    EXPECT_EQ(Run(line), 33015801) << line;
  }
  ClearErrorStack();
  // The word that switches UNIQUE on is ONN. With ON the line ends with another id than the one
  // SetOptions expects for ONN without an index.
  EXPECT_EQ(Run("SET UNIQUE ON"), 33015800);
  ClearErrorStack();
  EXPECT_EQ(Run("DO"), 33015900);
}

TEST_F(CommandTest, SetOptions) {
  CarryOn = 0;
  ASSERT_EQ(Run("SET CARRY ONN"), 0);
  EXPECT_EQ(CarryOn, 1);
  ASSERT_EQ(Run("SET CARRY OFF"), 0);
  EXPECT_EQ(CarryOn, 0);
  EXPECT_EQ(Run("SET SCREEN"), 33013501);
  ClearErrorStack();
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  // A table is open but no index is, and UNIQUE needs a master index; with one the same line
  // succeeds.
  EXPECT_EQ(Run("SET UNIQUE ONN"), 33013401);
}

TEST_F(CommandTest, OptionsMatchWholeWordsOrTheirFirstFourLetters) {
  // The result is the position in the list counted from 1, with 0 for no match. STR is too short,
  // and MEMOR is neither the whole word nor its first four letters.
  EXPECT_EQ(LookupOption("STRU", DisplayOptions, 9), 3);
  EXPECT_EQ(LookupOption("STRUCTURE", DisplayOptions, 9), 3);
  EXPECT_EQ(LookupOption("STR", DisplayOptions, 9), 0);
  EXPECT_EQ(LookupOption("MEMOR", DisplayOptions, 9), 0);
  EXPECT_EQ(LookupOption("CARR", SetOptions, 4), 4);
}

TEST_F(CommandTest, CdRefusedWithATableOpenAndJoinsBlanks) {
  fs::create_directories(dir_ / "MY DATA");
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  EXPECT_EQ(Run("CD MY DATA"), 33017301);
  EXPECT_EQ(fs::current_path(), dir_);
  ClearErrorStack();
  ASSERT_EQ(Run("USE"), 0);
  // The folder name reaches CD as two words, which are put together again with a blank.
  ASSERT_EQ(Run("CD MY DATA"), 0);
  EXPECT_EQ(fs::current_path(), dir_ / "MY DATA");
  EXPECT_EQ(Run("CD NOWHERE"), 33015700);
}

TEST_F(CommandTest, DisplayAndEditAnswers) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  // Each of these verbs answers with an id of its own, so the id alone tells which one refused.
  EXPECT_EQ(Run("DISPLAY CONFIG"), 33011700);
  ClearErrorStack();
  EXPECT_EQ(Run("EDIT NONSENSE"), 33012000);
  ClearErrorStack();
  EXPECT_EQ(Run("MODIFY TABLE"), 33014301);
  ClearErrorStack();
  EXPECT_EQ(Run("APPEND XYZ"), 33010501);
  ClearErrorStack();
  EXPECT_EQ(Run("ADD XYZ TO B"), 33015201);
}

// What APPEND takes is named when the line gives something else.
TEST_F(CommandTest, AppendWithoutAFormatNamesTheFormats) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  // The id depends on where the line goes wrong: 33010201 when FROM comes first, 33010501 when
  // another word does. The extra text repeats the line in capitals, hence X.CSV, and ends with the
  // formats.
  const struct {
    const char *line;
    int32_t id;
    const char *extra;
  } cases[] = {
      {"APPEND FROM x.csv DELIMITED", 33010201, "FROM X.CSV DELIMITED (FIELDS, RECORDS, SDF, CDF)"},
      {"APPEND DELIMITED FROM x.csv", 33010501, "DELIMITED (FIELDS, RECORDS, SDF, CDF)"},
      {"APPEND FROM x.csv", 33010201, "FROM X.CSV (FIELDS, RECORDS, SDF, CDF)"},
  };
  for (const auto &c : cases) {
    ClearErrorStack();
    EXPECT_EQ(Run(c.line), c.id) << c.line;
    EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, c.extra) << c.line;
  }
  ClearErrorStack();
}

// DISPLAY PROJECT writes the definition of the base table; read back as its definition it
// gives the same aliases and links.
TEST_F(CommandTest, DisplayProjectWritesTheDefinitionOfABaseTable) {
  ReadTableDefinitionHook = ReadTableDefinition;
  for (const char *f : {"SPECIES.DBF", "SPECIES.DBT", "SPECIES.VX2", "SPECIES.FRM", "GENERA.DBF", "GENERA.VX2",
                        "GENERA.FRM"})
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "MRVDEMO" / f, dir_ / f);
  struct Seen {
    std::array<std::string, 3> table;
    std::vector<std::string> fields;  // name, three aliases, linked table
  };
  auto seen = [&] {
    Seen s;
    s.table = area->tableAlias;
    for (int i = 1; i <= area->fieldCount; ++i) {
      const FieldDesc &f = area->Field(i);
      // The link is kept as the file name of the linked table, so the comparison does not depend
      // on which area number that table gets on each opening. A linkedArea of 0 means no link and
      // leaves the last part empty.
      const WorkArea *linked = f.linkedArea ? WorkAreaTable[f.linkedArea] : nullptr;
      s.fields.push_back(f.name + "|" + f.alias[0] + "|" + f.alias[1] + "|" + f.alias[2] + "|" +
                         (linked ? FileNamePart(linked->fileName) : std::string()));
    }
    return s;
  };
  ASSERT_EQ(Run("OPEN SPECIES"), 0);
  const Seen before = seen();
  // Checks that aliases and a link were really read; two empty definitions would compare equal
  // below.
  ASSERT_EQ(before.table[1], "Species");
  ASSERT_NE(std::find(before.fields.begin(), before.fields.end(), "GENUS|Gattung|Genus|G\xE9nero|GENERA.DBF"),
            before.fields.end());
  ASSERT_EQ(Run("DISPLAY PROJECT TO AGAIN"), 0);
  ASSERT_TRUE(fs::exists(dir_ / "AGAIN.VX2"));
  ASSERT_EQ(Run("CLOSE ALL"), 0);
  // The written definition replaces the one OPEN read before, so the second opening has to get its
  // aliases and links from it.
  fs::copy_file(dir_ / "AGAIN.VX2", dir_ / "SPECIES.VX2", fs::copy_options::overwrite_existing);
  ASSERT_EQ(Run("OPEN SPECIES"), 0);
  const Seen after = seen();
  EXPECT_EQ(after.table, before.table);
  EXPECT_EQ(after.fields, before.fields);
  ASSERT_EQ(Run("CLOSE ALL"), 0);
}

TEST_F(CommandTest, CloseAndQuitLeaveNoAreaBehind) {
  MakePeople();
  MakePeople("OTHER.DBF");
  RunAll({"SELECT 3", "USE PEOPLE", "SELECT 4", "USE OTHER"});
  ASSERT_EQ(Run("CLOSE 4"), 0);
  // Area 4 was the current one, so closing it also sets the caller's pointer to null.
  EXPECT_EQ(area, nullptr);
  EXPECT_EQ(WorkAreaTable[4], nullptr);
  // Closing a number that holds no table succeeds and leaves the current area alone.
  RunAll({"SELECT 3", "CLOSE 99", "CLOSE 200"});
  EXPECT_EQ(area, WorkAreaTable[3]);
  EXPECT_EQ(Run("CLOSE X"), 33014900);
  ClearErrorStack();
  // Run keeps its quit flag to itself, so this call passes its own to see it set.
  bool quit = false;
  ASSERT_EQ(ExecuteCommandLine(area, quit, "QUIT", &memo, nullptr), 0);
  EXPECT_TRUE(quit);
  EXPECT_EQ(area, nullptr);
  EXPECT_EQ(WorkAreaTable[3], nullptr);
}

TEST_F(CommandTest, OpenMakesTheCurrentAreaABaseArea) {
  MakePeople();
  ASSERT_EQ(Run("SELECT 2"), 0);
  ASSERT_EQ(Run("OPEN PEOPLE"), 0);
  ASSERT_EQ(area, WorkAreaTable[2]);
  EXPECT_EQ(area->baseArea, 1);
  EXPECT_EQ(area->fileMode, 2);
  // A base area closes only with the base.
  EXPECT_EQ(Run("CLOSE"), 33014800);
  ClearErrorStack();
  ASSERT_EQ(Run("CLOSE BASE"), 0);
  EXPECT_EQ(area, nullptr);
  EXPECT_EQ(WorkAreaTable[2], nullptr);
  ASSERT_EQ(Run("SELECT 2"), 0);
  EXPECT_EQ(Run("OPEN PEOPLE X"), 33016600);
  ClearErrorStack();
  // The word after the name chooses the mode: 32 gives fileMode 0, as USE with SHARED does, while
  // OPEN without it gives 2.
  ASSERT_EQ(Run("OPEN PEOPLE 32"), 0);
  EXPECT_EQ(area->fileMode, 0);
}

TEST_F(CommandTest, CdQuestionMarkAsksForTheFolder) {
  fs::create_directories(dir_ / "PICKED");
  SelectFolderHook = [](const std::string &, WindowHandle) { return std::string("PICKED"); };
  ASSERT_EQ(Run("CD ?"), 0);
  // An empty answer stands for a dialog left without a choice: CD ? then succeeds and stays in the
  // folder.
  SelectFolderHook = [](const std::string &, WindowHandle) { return std::string(); };
  EXPECT_EQ(fs::current_path(), dir_ / "PICKED");
  ASSERT_EQ(Run("CD ?"), 0);
  EXPECT_EQ(fs::current_path(), dir_ / "PICKED");
}

}  // namespace
}  // namespace comtest
