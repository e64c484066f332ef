/*
 * Checks the command parser in two stages: ParseCommandLine splits a line into verb, clauses and
 * arguments, then CheckCommand finds the verb number, the output mode and target, and the compiled
 * FOR condition. The first fixture works without a work area, so a FOR clause that parses there
 * fails in the check. The second registers a work area with two fields, so conditions compile and
 * are tested on literal records. Both create the error stack before a test and free it afterwards.
 * A CommandObject passes through InitCommand, the parse, an optional check and DoneCommand, in
 * that order.
 */
#include "engine/HDCmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/hserr2.h"

namespace {

// One line with the results expected of it. The last three fields are compared only when
// parseError is 0; rows that fail to parse carry 0, 0 and 5 there as filler.
struct ParseCase {
  const char *line;
  int32_t parseError;
  const char *verb;
  // Clause words, separators and blanks outside protected text are gone: "LIST A, B FOR X=1, C"
  // becomes "LISTABX=1C".
  const char *text;  // normalised text
  // The order has to match the item numbers counted up from kCmdItemTo, because TableOfLines
  // compares entry c with item kCmdItemTo + c.
  std::vector<std::string> clauses;  // TO FROM WITH ON FOR RECORD
  std::vector<std::string> args;
  int32_t checkError;  // CheckCommand without a work area
  // Position in CommandTable, counted from 1; 0 when no entry matches, as for "DIS". A check that
  // fails for another reason still sets it: "DO" gives error 23030201 and number 6.
  int verbNumber;
  // Set by the suffix of the TO value: /A is 0, /O is 1, /B is 2 and /L is 3. /Q gives 5, and so
  // does a line with no suffix or with the rejected /X.
  int outputMode;
};

// Six entries are required even when all are empty, since the comparison loop indexes all six
// without looking at the size.
const std::vector<std::string> kNoClauses = {"", "", "", "", "", ""};

std::vector<std::string> Clauses(const char *to, const char *from, const char *with, const char *on,
                                 const char *forc, const char *rec) {
  return {to, from, with, on, forc, rec};
}

// Blanks and commas both end an argument, and a comma also ends a clause: in "LIST A, B FOR X=1,
// C" the FOR value is X=1 and C becomes the third argument. Quotes, brackets and a pair of \xF0
// bytes protect what they enclose, so LEFT(NAME, 3) stays one argument. A trailing comma opens an
// empty argument, which is why "ERASE A, B," has three. When a clause is repeated, the first value
// stays in place beside the error.
const ParseCase kCases[] = {
    // Line to verb, FOR value with quotes kept; without a work area the FOR clause cannot compile.
    {"list for name = 'Smith' and age > 30", 0, "LIST", "LISTNAME='Smith'&AGE>30",
     Clauses("", "", "", "", "NAME='Smith'&AGE>30", ""), {}, 23031001, 17, 5},
    {"LIST FOR A = 1", 0, "LIST", "LISTA=1", Clauses("", "", "", "", "A=1", ""), {}, 23031001, 17, 5},
    {"  ", 0, "", "", kNoClauses, {}, 0, 0, 5},
    {"; only a comment", 0, "", "", kNoClauses, {}, 0, 0, 5},
    {"DISP", 0, "DISP", "DISP", kNoClauses, {}, 0, 8, 5},
    {"DIS", 0, "DIS", "DIS", kNoClauses, {}, 23030101, 0, 5},
    {"DBAL X", 0, "DBAL", "DBALX", kNoClauses, {"X"}, 0, 104, 5},
    {"LIST FOR", 23010301, "LIST", "LIST", kNoClauses, {}, 0, 0, 5},
    {"LIST FOR A=1 FOR B=2", 23010201, "LIST", "LISTA=1", Clauses("", "", "", "", "A=1", ""), {}, 0, 0,
     5},
    {"LIST REC=5", 0, "LIST", "LISTREC=5", kNoClauses, {"REC=5"}, 0, 17, 5},
    // parsed as the RECORD clause, which no verb takes
    {"LIST REC 5", 0, "LIST", "LIST5", Clauses("", "", "", "", "", "5"), {}, 23030601, 17, 5},
    {"COPY TO X, Y", 0, "COPY", "COPYXY", Clauses("X", "", "", "", "", ""), {"Y"}, 0, 4, 5},
    {"COPY TO X , Y", 0, "COPY", "COPYXY", Clauses("X", "", "", "", "", ""), {"Y"}, 0, 4, 5},
    {"ERASE A, B,", 0, "ERASE", "ERASEAB", kNoClauses, {"A", "B", ""}, 0, 2, 5},
    {"LIST TO OUT.TXT/A", 0, "LIST", "LISTOUT.TXT/A", Clauses("OUT.TXT/A", "", "", "", "", ""), {}, 0,
     17, 0},
    {"LIST TO OUT.TXT/O", 0, "LIST", "LISTOUT.TXT/O", Clauses("OUT.TXT/O", "", "", "", "", ""), {}, 0,
     17, 1},
    {"LIST TO OUT.TXT/B", 0, "LIST", "LISTOUT.TXT/B", Clauses("OUT.TXT/B", "", "", "", "", ""), {}, 0,
     17, 2},
    {"LIST TO OUT.TXT/L", 0, "LIST", "LISTOUT.TXT/L", Clauses("OUT.TXT/L", "", "", "", "", ""), {}, 0,
     17, 3},
    {"LIST TO OUT.TXT/Q", 0, "LIST", "LISTOUT.TXT/Q", Clauses("OUT.TXT/Q", "", "", "", "", ""), {}, 0,
     17, 5},
    {"LIST TO OUT.TXT", 0, "LIST", "LISTOUT.TXT", Clauses("OUT.TXT", "", "", "", "", ""), {}, 0, 17, 5},
    {"LIST TO OUT.TXT/X", 0, "LIST", "LISTOUT.TXT/X", Clauses("OUT.TXT/X", "", "", "", "", ""), {},
     23030801, 17, 5},
    {"LIST TO 'OUT.TXT'/A", 0, "LIST", "LIST'OUT.TXT'/A", Clauses("'OUT.TXT'/A", "", "", "", "", ""),
     {}, 0, 17, 0},
    {"LIST TO 'MY FILE.TXT'", 0, "LIST", "LIST'MY FILE.TXT'",
     Clauses("'MY FILE.TXT'", "", "", "", "", ""), {}, 2010201, 17, 5},
    {"LIST TO PRINTER", 0, "LIST", "LISTPRINTER", Clauses("PRINTER", "", "", "", "", ""), {}, 0, 17, 5},
    {"LIST TO CON/A", 0, "LIST", "LISTCON/A", Clauses("CON/A", "", "", "", "", ""), {}, 0, 17, 0},
    {"LIST TO SCREEN", 0, "LIST", "LISTSCREEN", Clauses("SCREEN", "", "", "", "", ""), {}, 0, 17, 5},
    {"DO", 0, "DO", "DO", kNoClauses, {}, 23030201, 6, 5},
    {"QUIT X", 0, "QUIT", "QUITX", kNoClauses, {"X"}, 23030301, 20, 5},
    {"APPEND A B", 0, "APPEND", "APPENDAB", kNoClauses, {"A", "B"}, 23030401, 1, 5},
    {"LET A", 0, "LET", "LETA", kNoClauses, {"A"}, 23030501, 46, 5},
    {"LET A 1", 0, "LET", "LETA1", kNoClauses, {"A", "1"}, 0, 46, 5},
    {"USE X WITH Y", 0, "USE", "USEXY", Clauses("", "", "Y", "", "", ""), {"X"}, 23030601, 27, 5},
    {"INDEX TO X", 0, "INDEX", "INDEXX", Clauses("X", "", "", "", "", ""), {}, 23030701, 12, 5},
    {"INDEX ON NAME TO X", 0, "INDEX", "INDEXNAMEX", Clauses("X", "", "", "NAME", "", ""), {}, 0, 12, 5},
    {"REPLACE NAME WITH 'a, b'", 0, "REPLACE", "REPLACENAME'a, b'",
     Clauses("", "", "'a, b'", "", "", ""), {"NAME"}, 0, 22, 5},
    {"? LEFT(NAME, 3)", 0, "?", "?LEFT(NAME, 3)", kNoClauses, {"LEFT(NAME, 3)"}, 0, 44, 5},
    {"? 'a,b', \"c d\"", 0, "?", "?'a,b'\"c d\"", kNoClauses, {"'a,b'", "\"c d\""}, 0, 44, 5},
    {"? 'abc", 0, "?", "?", kNoClauses, {}, 23030201, 44, 5},
    {"? (1 + 2", 0, "?", "?", kNoClauses, {}, 23030201, 44, 5},
    {"? ((1,2),3) ; comment", 0, "?", "?((1,2),3)", kNoClauses, {"((1,2),3)"}, 0, 44, 5},
    {"? 'a;b' ; c", 0, "?", "?'a;b'", kNoClauses, {"'a;b'"}, 0, 44, 5},
    {"LIST FOR X MOD 2 = 0", 0, "LIST", "LISTX MOD 2=0", Clauses("", "", "", "", "X MOD 2=0", ""), {},
     23031001, 17, 5},
    {"LIST FOR A OR B", 0, "LIST", "LISTA|B", Clauses("", "", "", "", "A|B", ""), {}, 23031001, 17, 5},
    {"LIST FOR QBE", 0, "LIST", "LIST?", Clauses("", "", "", "", "?", ""), {}, 23031001, 17, 5},
    {"LIST A, B FOR X=1, C", 0, "LIST", "LISTABX=1C", Clauses("", "", "", "", "X=1", ""),
     {"A", "B", "C"}, 23031001, 17, 5},
    {"USE A\xF0" "B C\xF0" "D", 0, "USE", "USEA B CD", kNoClauses, {"A B C", "D"}, 0, 27, 5},
    {"USE A\xF0" "B C", 0, "USE", "USEA B C", kNoClauses, {"A B C"}, 0, 27, 5},
    {"SET FRO X", 0, "SET", "SETX", Clauses("", "X", "", "", "", ""), {}, 23030601, 24, 5},
    {"APPEND FROM X", 0, "APPEND", "APPENDX", Clauses("", "X", "", "", "", ""), {}, 0, 1, 5},
    {"ADDALIAS TO A FROM B", 0, "ADDALIAS", "ADDALIASAB", Clauses("A", "B", "", "", "", ""), {}, 0, 61,
     5},
    {"_DIR X", 0, "_DIR", "_DIRX", kNoClauses, {"X"}, 0, 26, 5},
    {"SORT", 0, "SORT", "SORT", kNoClauses, {}, 23030101, 0, 5},
    {"POSOBJ 1 2 3 4 5 6", 0, "POSOBJ", "POSOBJ123456", kNoClauses, {"1", "2", "3", "4", "5", "6"}, 0,
     71, 5},
    {"list  \t", 0, "LIST", "LIST\t", kNoClauses, {"\t"}, 0, 17, 5},
    {"list\0\0", 0, "LIST", "LIST", kNoClauses, {}, 0, 17, 5},
    // Code page 437 letters are upper-cased outside quotes only.
    {"? \x84 '\x84'", 0, "?", "?\x8E'\x84'", kNoClauses, {"\x8E", "'\x84'"}, 0, 44, 5},
};

class CommandParser : public ::testing::Test {
 protected:
  void SetUp() override { CreateErrorStack(); }
  void TearDown() override { FreeErrorStack(); }
};

TEST_F(CommandParser, TableOfLines) {
  for (const ParseCase &tc : kCases) {
    SCOPED_TRACE(tc.line);
    // All rows run in one test on one error stack, so the errors of earlier rows are cleared
    // first.
    ClearErrorStack();
    CommandObject cmd;
    InitCommand(cmd, nullptr);
    EXPECT_EQ(ParseCommandLine(cmd, tc.line), tc.parseError);
    EXPECT_EQ(CommandVerb(cmd), tc.verb);
    EXPECT_EQ(cmd.text, tc.text);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(CommandItemText(cmd, kCmdItemTo + c), tc.clauses[c]) << c;
    // Stops the test on a wrong count, before the loop below compares arguments one by one.
    ASSERT_EQ(CommandArgCount(cmd), static_cast<int>(tc.args.size()));
    // The expected vector counts from 0, CommandArg from 1.
    for (size_t a = 0; a < tc.args.size(); ++a) EXPECT_EQ(CommandArg(cmd, a + 1), tc.args[a]);
    if (tc.parseError == 0) {
      EXPECT_EQ(CheckCommand(cmd, nullptr), tc.checkError);
      EXPECT_EQ(CommandNumber(cmd), tc.verbNumber);
      EXPECT_EQ(CommandOutputMode(cmd), tc.outputMode);
    }
    DoneCommand(cmd);
    // DoneCommand must leave the object emptied, not merely release what it holds.
    EXPECT_TRUE(cmd.text.empty());
    EXPECT_EQ(cmd.verbNumber, 0);
  }
}

// The explicit length of 8 is needed: built from the bare literal, the string would end at the
// first zero byte. The zero bytes and blanks after the verb must leave neither text nor an error.
TEST_F(CommandParser, EmbeddedNulKeepsLineEnd) {
  CommandObject cmd;
  InitCommand(cmd, nullptr);
  EXPECT_EQ(ParseCommandLine(cmd, std::string("LIST\0\0  ", 8)), 0);
  EXPECT_EQ(cmd.text, "LIST");
  DoneCommand(cmd);
}

// The second TO raises the error, and its entry carries the word of the repeated clause, not the
// value "B".
TEST_F(CommandParser, ErrorsArePushedWithTheClauseWord) {
  CommandObject cmd;
  InitCommand(cmd, nullptr);
  EXPECT_EQ(ParseCommandLine(cmd, "LIST TO A TO B"), 23010201);
  int32_t id, passed, io;
  std::string text;
  ASSERT_TRUE(NextErrorEntry(id, passed, io, text));
  EXPECT_EQ(id, 23010201);
  EXPECT_EQ(text, "TO");
  DoneCommand(cmd);
}

// The limit is 26 arguments. One more makes the parse fail with 23010401 while the first 26 stay
// readable, and asking for a number past the end gives an empty string.
TEST_F(CommandParser, TwentySixArgumentsAndNoMore) {
  std::string line = "ERASE";
  for (int i = 1; i <= 26; ++i) line += " A" + std::to_string(i);
  CommandObject cmd;
  InitCommand(cmd, nullptr);
  EXPECT_EQ(ParseCommandLine(cmd, line), 0);
  EXPECT_EQ(CommandArgCount(cmd), 26);
  EXPECT_EQ(CommandArg(cmd, 26), "A26");
  EXPECT_EQ(CommandArg(cmd, 27), "");
  EXPECT_EQ(CheckCommand(cmd, nullptr), 0);
  DoneCommand(cmd);

  // The same object is used again, which needs a new InitCommand after each DoneCommand.
  InitCommand(cmd, nullptr);
  EXPECT_EQ(ParseCommandLine(cmd, line + " A27"), 23010401);
  EXPECT_EQ(CommandArgCount(cmd), 26);
  DoneCommand(cmd);

  InitCommand(cmd, nullptr);
  // The comma alone opens an empty 27th argument, so it fails just as " A27" does.
  EXPECT_EQ(ParseCommandLine(cmd, line + ","), 23010401);
  DoneCommand(cmd);
}

// Works out the expected number by scanning the table itself, so new verbs are covered without
// changing the test.
TEST_F(CommandParser, FourLetterAbbreviationsFindEveryLongVerb) {
  for (int e = 1; e <= kCommandTableSize; ++e) {
    std::string w = CommandTable[e].word;
    if (w.size() < 4) continue;
    std::string abbrev = w.substr(0, 4);
    // The last entry with these four letters wins.
    int expect = 0;
    // The scan runs on after a match so that a later entry overwrites an earlier one; stopping at
    // the first would expect the wrong number where two verbs share four letters.
    for (int k = 1; k <= kCommandTableSize; ++k) {
      std::string o = CommandTable[k].word;
      if (o == abbrev || (o.size() >= 4 && o.substr(0, 4) == abbrev)) expect = k;
    }
    CommandObject cmd;
    InitCommand(cmd, nullptr);
    ASSERT_EQ(ParseCommandLine(cmd, abbrev), 0);
    // The result is ignored because a bare verb may fail for lack of arguments; the verb number is
    // set all the same.
    CheckCommand(cmd, nullptr);
    EXPECT_EQ(CommandNumber(cmd), expect) << w;
    DoneCommand(cmd);
  }
}

// Verb numbers are positions in this table, so an entry inserted in the middle would shift the
// numbers after it. The four fixed positions catch that, and the loops compare every pair for
// duplicates.
TEST_F(CommandParser, TableHoldsEveryVerbOnce) {
  EXPECT_STREQ(CommandTable[1].word, "APPEND");
  EXPECT_STREQ(CommandTable[56].word, "XML");
  EXPECT_STREQ(CommandTable[57].word, "#####");
  EXPECT_STREQ(CommandTable[107].word, "ASSIGN");
  for (int e = 1; e <= kCommandTableSize; ++e)
    for (int k = e + 1; k <= kCommandTableSize; ++k) EXPECT_STRNE(CommandTable[e].word, CommandTable[k].word);
}

TEST_F(CommandParser, ArgumentsOfAnyLength) {
  std::string big(400, 'X');
  CommandObject cmd;
  InitCommand(cmd, nullptr);
  EXPECT_EQ(ParseCommandLine(cmd, "? '" + big + "'"), 0);
  // 400 letters and the two quotes, which stay part of the argument. CommandArgStr returns the
  // same argument cut to 255 characters.
  EXPECT_EQ(CommandArg(cmd, 1).size(), 402u);
  EXPECT_EQ(CommandArgStr(cmd, 1).size(), 255u);
  DoneCommand(cmd);
}

// The screen names give an empty target, the same as a line with no TO clause, while PRIN and
// PRINTER both become PRN.
TEST_F(CommandParser, OutputTargetNames) {
  struct {
    const char *line, *target;
  } cases[] = {{"LIST TO CON", ""},       {"LIST TO SCREEN", ""}, {"LIST TO PRIN", "PRN"},
               {"LIST TO PRINTER", "PRN"}, {"LIST TO F.TXT", "F.TXT"}, {"LIST", ""}};
  for (auto &c : cases) {
    CommandObject cmd;
    InitCommand(cmd, nullptr);
    ParseCommandLine(cmd, c.line);
    EXPECT_EQ(CheckCommand(cmd, nullptr), 0) << c.line;
    EXPECT_EQ(CommandOutputTarget(cmd), c.target) << c.line;
    DoneCommand(cmd);
  }
}

// The value 'OUT.TXT'/B is split in the check: the name loses its quotes, and the suffix goes into
// the output mode as 2.
TEST_F(CommandParser, QuotedTargetLosesItsQuotesAndSuffix) {
  CommandObject cmd;
  InitCommand(cmd, nullptr);
  ParseCommandLine(cmd, "LIST TO 'OUT.TXT'/B");
  EXPECT_EQ(CheckCommand(cmd, nullptr), 0);
  EXPECT_EQ(CommandOutputTarget(cmd), "OUT.TXT");
  EXPECT_EQ(CommandOutputMode(cmd), 2);
  DoneCommand(cmd);
}

// Empty text counts as no condition and succeeds with a null expression. Any other text needs a
// work area, and the failure leaves the pointer null too.
TEST_F(CommandParser, ForClauseNeedsAWorkArea) {
  NExType *e = nullptr;
  EXPECT_EQ(NewCompiledExpr("", nullptr, nullptr, 0, e), 0);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(NewCompiledExpr("A=1", nullptr, nullptr, 0, e), 23031001);
  EXPECT_EQ(e, nullptr);
}

TEST_F(CommandParser, DoneFreesTheFileNameList) {
  CommandObject cmd;
  InitCommand(cmd, nullptr);
  ParseCommandLine(cmd, "ERASE A");
  // The command takes over this list: the test never deletes it and expects DoneCommand to reset
  // the pointer.
  cmd.fileNames = new CommandFileNames();
  (*cmd.fileNames)[0] = "A.DBF";
  DoneCommand(cmd);
  EXPECT_EQ(cmd.fileNames, nullptr);
  EXPECT_EQ(CommandArgCount(cmd), 0);
}

}  // namespace

// FOR conditions compiled against a work area whose names the symbol table resolves.
#include "engine/HDDEF.h"
#include "engine/HDSym.h"
#include "engine/NPScan.h"

namespace {

// Registers one table by hand, with no file opened. Field offsets count from 1 and the deletion
// mark takes the first byte, so X covers bytes 2 to 5 and NAME bytes 6 to 11, which gives the
// record length of 11.
class CommandForClause : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateErrorStack();
    ASSERT_TRUE(InitSymbolTable());
    area_.fieldCount = 2;
    area_.fileName = "/tmp/T.DBF";
    FieldDesc x;
    x.name = "X";
    x.type = ftNumeric;
    x.length = 4;
    x.offset = 2;
    FieldDesc name;
    name.name = "NAME";
    name.type = ftChar;
    name.length = 6;
    name.offset = 6;
    area_.fields = {x, name};
    area_.recordLength = 11;
    WorkAreaTable[5] = &area_;
  }
  void TearDown() override {
    // The global table must let go of area_ before the fixture is destroyed, or it would keep a
    // pointer to a dead object.
    WorkAreaTable[5] = nullptr;
    FreeSymbolTable();
    FreeErrorStack();
  }
  WorkArea area_;
};

// With X = 5, x div 2 is 2, so the name decides the result. In the OR row "Jones" is not part of
// 'xSmithx', but 1 SHL 1 is 2, so the right side makes it hold. NAME matches 'Smith' although the
// field ends in a blank.
TEST_F(CommandForClause, WordOperatorsCompileAndHold) {
  struct {
    const char *line;
    const char *record;  // deletion mark, X (4), NAME (6)
    int32_t holds;       // TestExprCondition: 0 holds, 1 does not
  } cases[] = {
      {"LIST FOR X MOD 2 = 0", "    4Smith ", 0},
      {"LIST FOR X MOD 2 = 0", "    5Smith ", 1},
      {"list for x div 2 = 2 and name = 'Smith'", "    5Smith ", 0},
      {"list for x div 2 = 2 and name = 'Smith'", "    5Jones ", 1},
      {"LIST FOR NAME IN 'xSmithx' OR X SHL 1 = 2", "    1Jones ", 0},
      {"COUNT FOR NAME = 'Smith' TO OUT.TXT", "    1Smith ", 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.line);
    CommandObject cmd;
    InitCommand(cmd, &area_);
    ASSERT_EQ(ParseCommandLine(cmd, c.line), 0);
    ASSERT_EQ(CheckCommand(cmd, nullptr), 0);
    ASSERT_NE(cmd.forExpr, nullptr);
    EXPECT_EQ(ExprResultKind(*cmd.forExpr), kExInteger);
    uint8_t rec[11];
    // Copies exactly 11 bytes, the record length, leaving out the literal's closing zero.
    std::memcpy(rec, c.record, 11);
    SetExprRecord(*cmd.forExpr, &area_, rec);
    EXPECT_EQ(TestExprCondition(*cmd.forExpr), c.holds);
    DoneCommand(cmd);
    EXPECT_EQ(cmd.forExpr, nullptr);
  }
}

// In mode 0 the star is an ordinary character, so 'Sm*' does not match "Smith". Modes 1 and 2
// treat it as a wildcard; mode 1 respects case and mode 2 ignores it.
TEST_F(CommandForClause, SearchModeSettingDecidesHowTextsCompare) {
  struct {
    int32_t mode;
    const char *line;
    int32_t holds;  // on the record "Smith": 0 holds, 1 does not
  } cases[] = {
      {0, "LIST FOR NAME = 'Sm*'", 1},
      {1, "LIST FOR NAME = 'Sm*'", 0},
      {1, "LIST FOR NAME = 'sm*'", 1},
      {2, "LIST FOR NAME = 'sm*'", 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.mode);
    SCOPED_TRACE(c.line);
    // Set before the line is compiled and left alone until the condition has been tested, so both
    // steps see the same mode.
    SearchMode = c.mode;
    CommandObject cmd;
    InitCommand(cmd, &area_);
    ASSERT_EQ(ParseCommandLine(cmd, c.line), 0);
    ASSERT_EQ(CheckCommand(cmd, nullptr), 0);
    ASSERT_NE(cmd.forExpr, nullptr);
    uint8_t rec[11];
    std::memcpy(rec, "    4Smith ", 11);
    SetExprRecord(*cmd.forExpr, &area_, rec);
    EXPECT_EQ(TestExprCondition(*cmd.forExpr), c.holds);
    DoneCommand(cmd);
  }
  // The setting is global, so it goes back to 0 for the tests that follow.
  SearchMode = 0;
}

// These lines parse without error because the parser keeps the condition as text; the faults
// appear only when CheckCommand compiles it, and no expression may be left behind.
TEST_F(CommandForClause, CompileErrorsArePassedOn) {
  for (const char *line : {"LIST FOR X +", "LIST FOR NOSUCH = 1", "LIST FOR X = = 1", "LIST FOR NAME + 1"}) {
    SCOPED_TRACE(line);
    ClearErrorStack();
    CommandObject cmd;
    InitCommand(cmd, &area_);
    ASSERT_EQ(ParseCommandLine(cmd, line), 0);
    int32_t r = CheckCommand(cmd, nullptr);
    EXPECT_NE(r, 0);
    EXPECT_EQ(cmd.forExpr, nullptr);
    // The stack may hold several entries for one failure, so it is read to its end and a single
    // entry with 23031300 in its passed field is enough.
    bool passedOn = false;
    int32_t id, passed, io;
    std::string text;
    while (NextErrorEntry(id, passed, io, text)) passedOn |= passed == 23031300;
    EXPECT_TRUE(passedOn);
    DoneCommand(cmd);
  }
}

}  // namespace
