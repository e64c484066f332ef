// Program statements for symbols, flags and control flow, as small programs with the
// symbols they leave behind.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/HDIO.h"
#include "tests/commands/HDPrg_testutil.h"

namespace {

using prgtest::ProgramTest;
using prgtest::ReportLines;

// Which of the six conditional jumps jump after a comparison: one letter each, y or n, in
// the order JE JNE JA JAE JB JBE.
std::string JumpProbe(const std::string &compare) {
  // R is defined ahead of the compare lines, so a case can name it, as SX R does, and nothing
  // stands between the flags those lines leave and the first jump. Owner 1041 keeps R for reading
  // after the run.
  std::string text = "DEFINE R,C,1041,,''\n" + compare + "\n";
  const char *jumps[] = {"JE", "JNE", "JA", "JAE", "JB", "JBE"};
  // The six jumps run one after another on the flags of a single comparison, so the MOV and JMP
  // between them must leave the flags alone. If either touched them, the later letters would
  // describe that statement and not the comparison.
  for (int k = 0; k < 6; ++k) {
    const std::string l = "L" + std::to_string(k), e = "E" + std::to_string(k);
    // For JE this gives JE L0, MOV R,R+'n', JMP E0, :L0, MOV R,R+'y', :E0. A jump not taken falls
    // into the 'n' and skips the 'y', so each jump adds exactly one letter. The number in the
    // labels keeps the six blocks apart within one program.
    text += std::string(jumps[k]) + " " + l + "\nMOV R,R+'n'\nJMP " + e + "\n:" + l + "\nMOV R,R+'y'\n:" + e + "\n";
  }
  return text;
}

// A flag-setting text together with the jumps expected to follow from it.
struct FlagCase {
  // May hold several lines separated by newlines, such as DEFINEs its operands need. The flags
  // probed are those left after the last of them.
  const char *compare;
  // Six letters in the order JumpProbe tries the jumps. After an equal comparison JE, JAE and JBE
  // jump, which reads ynnyny.
  const char *jumps;
};

class Jumps : public ProgramTest, public ::testing::WithParamInterface<FlagCase> {};

// The program builds its answer in R one letter at a time, so a mismatch shows which of the jumps
// went wrong by its position in the string.
TEST_P(Jumps, FollowTheFlags) {
  EXPECT_EQ(RunText(JumpProbe(GetParam().compare)), 0);
  EXPECT_EQ(Sym("R"), GetParam().jumps) << GetParam().compare;
}

// Just three patterns occur: ynnyny for equal, nyyynn for above and nynnyy for below. Statements
// that search or test use the same flags: a hit reads as equal, while a miss, as with SX NOSUCH or
// INARRAY 8, reads as below, so JB and JBE jump after it too.
INSTANTIATE_TEST_SUITE_P(Cases, Jumps,
                         ::testing::Values(FlagCase{"CMP 'A','B'", "nynnyy"},   // below
                                           FlagCase{"CMP 'B','A'", "nyyynn"},   // above
                                           FlagCase{"CMP 'A','A'", "ynnyny"},   // equal
                                           FlagCase{"CMP 2+2,4", "ynnyny"},
                                           FlagCase{"CMP 10,9.5", "nyyynn"},
                                           FlagCase{"DEFINE X,N,1041,,2.5\nCMP X,2.5", "ynnyny"},
                                           FlagCase{"DEFINE X,N,1041,,2.5\nCMP 3,X", "nyyynn"},
                                           FlagCase{"DEFINE X,I,1041,,3\nDEFINE Y,N,1041,,3\nCMP X,Y", "ynnyny"},
                                           FlagCase{"DEFINE X,I,1041,,3\nDEFINE FX,I,1041\nFNC FX,X+1\nCMP FX,4",
                                                    "ynnyny"},
                                           FlagCase{"DEFINE S,C,1041,,abc\nCMP S,'abd'", "nynnyy"},
                                           FlagCase{"CMP 'ab','a'", "nyyynn"},
                                           FlagCase{";start of the run", "ynnyny"},  // Equal starts true
                                           FlagCase{"CND", "ynnyny"},             // no filter: Equal
                                           FlagCase{"SX R", "ynnyny"},
                                           FlagCase{"SX NOSUCH", "nynnyy"},
                                           FlagCase{"DEFINE ARR[3],I,1041\nSTOR ARR,2,7\nINARRAY 7,ARR",
                                                    "ynnyny"},
                                           FlagCase{"DEFINE ARR[3],I,1041\nSTOR ARR,2,7\nINARRAY 8,ARR",
                                                    "nynnyy"}));

// Programs and the symbols (owner 1041, so they outlive the run) they leave.
struct SymbolCase {
  // Printed with a failed check to tell the cases apart, as they share one test body.
  const char *what;
  // Symbols to be looked at afterwards need owner 1041 in their DEFINE. One defined without an
  // owner, like the loop counter K in some cases, is gone when the run ends; the EXIT case checks
  // this with MINE.
  std::string text;
  uint8_t result;
  std::vector<std::pair<std::string, std::string>> symbols;
  std::string errorLine;  // the report's error-number line when the result is 1
};

class Symbols : public ProgramTest, public ::testing::WithParamInterface<SymbolCase> {};

// The symbols are compared after failed runs as well, which is how the cases show what an error
// leaves behind: INC at the maximum must report 18606 and still leave 2147483647.
TEST_P(Symbols, Leave) {
  const SymbolCase &c = GetParam();
  std::string report;
  EXPECT_EQ(RunText(c.text, &report), c.result) << c.what << "\n" << report;
  for (const auto &[name, value] : c.symbols) EXPECT_EQ(Sym(name), value) << c.what << " " << name;
  // The error number is expected on the fourth line of the report. Cases with result 0 carry an
  // empty errorLine, which is not compared.
  if (c.result == 1) EXPECT_EQ(ReportLines(report)[3], c.errorLine) << c.what;
}

// The loop cases rest on worked sums. 1 to 100000 adds up to 5000050000, beyond 32 bits. With
// K*100000 the integer sum is 2132100000 at K=206; step 207 would make it 2152800000, above
// 2147483647, so S keeps the former value while K is already 207. From 9007199254740980, adding 1
// to 8 gives 9007199254741016; in doubles the fifth step rounds up by one and the seventh down by
// one, so the exact and the rounded sum agree.
INSTANTIATE_TEST_SUITE_P(
    Cases, Symbols,
    ::testing::Values(
        SymbolCase{"DEFINE with an initial value of each type",
                   "DEFINE S,C,1041,,abc\nDEFINE I,I,1041,,2*21\nDEFINE N,N,1041,,1.5\nDEFINE Q,S,1041,,'x'+'y'\n", 0,
                   {{"S", "ABC"}, {"I", "42"}, {"N", "1.5"}, {"Q", "xy"}}, ""},
        SymbolCase{"a C value holding both quote kinds is stored as it stands",
                   "DEFINE S,C,1041,,\"it's\"\nDEFINE TT,C,1041\nMOV TT,S\n", 0,
                   {{"S", "\"it's\""}, {"TT", "\"it's\""}}, ""},
        SymbolCase{"DEFINE with a computed name", "DEFINE &'N'+'1',I,1041,,3\n", 0, {{"N1", "3"}}, ""},
        SymbolCase{"DEFINE of an array by suffix", "DEFINE A[10],I,1041\nSTOR A,10,5\nDEFINE X,I,1041,,A[10]\n", 0,
                   {{"X", "5"}}, ""},
        SymbolCase{"DEFINE with suffix 1", "DEFINE A[1],I,1041\n", 1, {{"A", "<none>"}}, "Error number = 910"},
        SymbolCase{"DEFINE RECNO", "DEFINE RECNO,I,1041\n", 1, {}, "Error number = 907"},
        SymbolCase{"DEFINE of a bad name", "DEFINE 1X,I\n", 1, {}, "Error number = 908"},
        SymbolCase{"DEFINE with a bad character", "DEFINE A-B,I\n", 1, {}, "Error number = 911"},
        SymbolCase{"DEFINE without a type", "DEFINE A\n", 1, {}, "Error number = 906"},
        SymbolCase{"DEFINE with a bad owner", "DEFINE A,I,X\n", 1, {}, "Error number = 902"},
        SymbolCase{"DEFINE twice", "DEFINE A,I,1041\nDEFINE A,I,1041\n", 1, {{"A", "0"}}, "Error number = 904"},
        SymbolCase{"DEFINE with a bad initial value keeps the symbol", "DEFINE A,I,1041,,'x'\n", 1, {{"A", "0"}},
                   "Error number = 905"},
        SymbolCase{"MOV and PUT of expressions", "DEFINE A,I,1041\nDEFINE B,N,1041\nMOV A,6*7\nPUT B,A*0.25\n", 0,
                   {{"A", "42"}, {"B", "10.5"}}, ""},
        SymbolCase{"MOV of an integer into a real symbol", "DEFINE B,N,1041\nMOV B,7\n", 0, {{"B", "7"}}, ""},
        SymbolCase{"MOV of a real into an integer symbol ends the run at once",
                   "#ERROR OFF\nDEFINE A,I,1041\nMOV A,1.5\nMOV A,2\n", 1, {{"A", "0"}}, "Error number = 1004"},
        // LASTERROR is a real symbol: a captured number goes into a real one; an integer symbol
        // refuses it as any real, and the run ends at once.
        SymbolCase{"LASTERROR moved into a real symbol",
                   "#ERROR OFF\nDEFINE E,N,1041\nJNF X\n:X\nMOV E,LASTERROR\n", 0, {{"E", "1201"}}, ""},
        SymbolCase{"LASTERROR moved into an integer symbol ends the run at once",
                   "#ERROR OFF\nDEFINE E,I,1041\nJNF X\n:X\nMOV E,LASTERROR\n", 1, {{"E", "0"}},
                   "Error number = 1004"},
        SymbolCase{"MOV into a name that is no field or symbol", "MOV 1+1,2\n", 1, {}, "Error number = 1003"},
        SymbolCase{"MOV of an unknown name", "MOV NOSUCH,2\n", 1, {}, "Error number = 1002"},
        SymbolCase{"MMOV computes target and source",
                   "DEFINE A,I,1041\nDEFINE NAME,C,1041,,A\nDEFINE SRC,C,1041,,'40+2'\nMMOV &NAME,&SRC\n", 0,
                   {{"A", "42"}}, ""},
        SymbolCase{"MPUT in a loop compiles anew each time",
                   "DEFINE A,I,1041\nDEFINE K,I\n:L\nINC K\nMPUT A,&'K*10'\nCMP K,3\nJB L\n", 0, {{"A", "30"}}, ""},
        SymbolCase{"STOR with index 0 leaves error 80", "DEFINE A[3],I,1041\nSTOR A,0,1\n", 1, {}, "Error number = 80"},
        SymbolCase{"STOR into no array ends at once", "DEFINE A,I,1041\nSTOR A,1,1\n", 1, {}, "Error number = 3003"},
        SymbolCase{"STOR of a value of another kind", "DEFINE A[3],I,1041\nSTOR A,1,'x'\n", 1, {}, "Error number = 3006"},
        SymbolCase{"STOR of an unknown symbol", "STOR NOSUCH,1,1\n", 1, {}, "Error number = 3002"},
        SymbolCase{"FNC keeps a formula", "DEFINE A,I,1041,,1\nDEFINE FF,I,1041\nFNC FF,A*2\nMOV A,5\n"
                   "DEFINE X,I,1041\nMOV X,FF\n", 0, {{"X", "10"}}, ""},
        SymbolCase{"INC and DEC", "DEFINE A,I,1041,,5\nINC A\nINC A\nDEC A\n", 0, {{"A", "6"}}, ""},
        SymbolCase{"INC at the maximum stays", "DEFINE A,I,1041,,2147483647\nINC A\n", 1, {{"A", "2147483647"}},
                   "Error number = 18606"},
        SymbolCase{"DEC at the minimum stays", "DEFINE A,I,1041,,-2147483647\nDEC A\n", 1, {{"A", "-2147483647"}},
                   "Error number = 18706"},
        SymbolCase{"INC of a real symbol", "DEFINE A,N,1041\nINC A\n", 1, {}, "Error number = 18604"},
        SymbolCase{"INC of an array", "DEFINE A[2],I,1041\nINC A\n", 1, {}, "Error number = 18605"},
        SymbolCase{"INC of nothing", "INC NOSUCH\n", 1, {}, "Error number = 18603"},
        SymbolCase{"INC of a computed name", "DEFINE A7,I,1041\nINC &'A'+'7'\n", 0, {{"A7", "1"}}, ""},
        SymbolCase{"INARRAY on an unknown array", "INARRAY 1,NOSUCH\n", 1, {}, "Error number = 15102"},
        SymbolCase{"INARRAY on a plain symbol", "DEFINE A,I,1041\nINARRAY 1,A\n", 1, {}, "Error number = 15103"},
        SymbolCase{"INARRAY with a value of another kind", "DEFINE A[2],I,1041\nINARRAY X,A\n", 1, {},
                   "Error number = 15104"},
        SymbolCase{"INARRAY of a text finds exactly that text",
                   "DEFINE A[3],C,1041\nDEFINE R,I,1041\nSTOR A,1,'ab'\nSTOR A,2,'abc'\nINARRAY &'abc',A\nJNE X\n"
                   "MOV R,1\n:X\nINARRAY &'a',A\nJE Y\nMOV R,R+1\n:Y\n",
                   0, {{"R", "2"}}, ""},
        SymbolCase{"INARRAY reads only the elements written so far",
                   "DEFINE A[5],I,1041\nDEFINE R,I,1041\nSTOR A,1,4\nINARRAY 0,A\nJE X\nMOV R,1\n:X\n", 0,
                   {{"R", "1"}}, ""},
        SymbolCase{"INARRAY over reals",
                   "DEFINE A[3],N,1041\nDEFINE R,I,1041\nSTOR A,1,1.5\nSTOR A,2,2.5\nINARRAY 2.5,A\nJNE X\nMOV R,1\n:X\n",
                   0, {{"R", "1"}}, ""},
        SymbolCase{"CMP with an empty operand", "CMP ,1\n", 1, {}, "Error number = 6803"},
        SymbolCase{"CMP that cannot compile", "CMP NOSUCH,1\n", 1, {}, "Error number = 6802"},
        SymbolCase{"CALL nests eight deep",
                   "DEFINE D,I,1041\nCALL A1\nEXIT\n:A1\nCALL A2\nRET\n:A2\nCALL A3\nRET\n:A3\nCALL A4\nRET\n"
                   ":A4\nCALL A5\nRET\n:A5\nCALL A6\nRET\n:A6\nCALL A7\nRET\n:A7\nCALL A8\nRET\n:A8\nINC D\nRET\n",
                   0, {{"D", "1"}}, ""},
        SymbolCase{"the ninth CALL fails",
                   "CALL A1\nEXIT\n:A1\nCALL A2\n:A2\nCALL A3\n:A3\nCALL A4\n:A4\nCALL A5\n:A5\nCALL A6\n"
                   ":A6\nCALL A7\n:A7\nCALL A8\n:A8\nCALL A9\n:A9\nRET\n",
                   1, {}, "Error number = 2401"},
        SymbolCase{"RET continues after the CALL",
                   "DEFINE S,C,1041\nCALL SUB\nMOV S,S+'b'\nEXIT\n:SUB\nMOV S,S+'a'\nRET\n", 0, {{"S", "ab"}},
                   ""},
        SymbolCase{"EXIT ends the run and releases its symbols",
                   "DEFINE MINE,I\nDEFINE K,I,1041,,1\nEXIT\nMOV K,2\n", 0, {{"MINE", "<none>"}, {"K", "1"}}, ""},
        SymbolCase{"FREE is EXIT", "DEFINE K,I,1041,,1\nFREE\nMOV K,2\n", 0, {{"K", "1"}}, ""},
        SymbolCase{"CAO lets every statement compile again",
                   "DEFINE A,I,1041\nDEFINE K,I\n:L\nINC K\nMOV A,A+K\nCAO\nCMP K,3\nJB L\n", 0, {{"A", "6"}}, ""},
        SymbolCase{"a loop's sum past 2^31 stays exact in a number symbol",
                   "DEFINE S,N,1041\nDEFINE I,I\n:L\nINC I\nMOV S,S+I\nCMP I,100000\nJB L\n", 0,
                   {{"S", "5000050000"}}, ""},
        SymbolCase{"a loop's sum of negative numbers",
                   "DEFINE S,N,1041\nDEFINE I,I\n:L\nDEC I\nMOV S,S+I\nCMP I,0-100000\nJA L\n", 0,
                   {{"S", "-5000050000"}}, ""},
        SymbolCase{"a loop's sum with decimals",
                   "DEFINE S,N,1041\nDEFINE R,N,1041\nDEFINE I,I\n:L\nINC I\nMOV S,S+I*0.5\nMOV R,R+0.1\n"
                   "CMP I,10\nJB L\n",
                   0, {{"S", "27.5"}, {"R", "1"}}, ""},
        SymbolCase{"a loop's whole-number sum of a real past 2^53",
                   "DEFINE S,N,1041,,9007199254740980\nDEFINE I,I\n:L\nINC I\nMOV S,S+I\nCMP I,8\nJB L\n", 0,
                   {{"S", "9007199254741016"}}, ""},
        SymbolCase{"a loop's integer sum stops where it leaves 32 bits",
                   "DEFINE S,I,1041\nDEFINE K,I,1041\n:L\nINC K\nMOV S,S+K*100000\nCMP K,1000\nJB L\n", 1,
                   {{"S", "2132100000"}, {"K", "207"}}, "Error number = 1005"},
        SymbolCase{"a number moved into a text symbol in a loop ends the run at once",
                   "DEFINE S,C,1041\nDEFINE I,I,1041\n:L\nINC I\nMOV S,I*2\nCMP I,3\nJB L\n", 1,
                   {{"S", ""}, {"I", "1"}}, "Error number = 1004"},
        SymbolCase{"a loop comparing a real symbol",
                   "DEFINE S,N,1041\nDEFINE I,I,1041\n:L\nINC I\nMOV S,S+0.25\nCMP S,2\nJB L\n", 0,
                   {{"S", "2"}, {"I", "8"}}, ""},
        SymbolCase{"JNF without a table", "JNF X\n:X\n", 1, {}, "Error number = 1201"},
        SymbolCase{"JNEOF jumps while EOF is not set", "DEFINE R,I,1041\nJNEOF X\nMOV R,1\n:X\n", 0, {{"R", "0"}},
                   ""}));

TEST_F(ProgramTest, ReleAndTermAndCursor) {
  // Static, so that the lambda below can write to it without a capture.
  static int cursor = 0;
  cursor = 0;
  auto *const oldHook = HourglassHook;
  // Records the last call: 1 for on, 2 for off. A value still at 0 means the hook was not called
  // since the last reset.
  HourglassHook = [](bool on) { cursor = on ? 1 : 2; };
  EXPECT_EQ(RunText("RELE\nWAIT\nTERM\n"), 0);
  // The whole memo is compared, so WAIT must add no line of its own here.
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"RELE command has no effect.", "---", "OK."}));
  // TERM leaves a request flag that is still set once the run has returned.
  EXPECT_TRUE(TerminateRequested);
  EXPECT_EQ(cursor, 2);  // the end of the run sets the default cursor back
  cursor = 0;
  // Here WAIT is the last statement, so no later statement of the program can account for the
  // final 2; it has to come from the end of the run.
  EXPECT_EQ(RunText("WAIT\nWORK\nWAIT\n"), 0);
  EXPECT_EQ(cursor, 2);
  // The hook is global, so the former one goes back for the tests that follow.
  HourglassHook = oldHook;
}

TEST_F(ProgramTest, ConditionUsesTheRunFilter) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  // CND takes its answer from the filter handed to the run, and JE then picks the letter. R starts
  // empty, so an unchanged R would match neither expected value.
  WriteFile("T.PRF", "DEFINE R,C,1041,,''\nCND\nJE Y\nMOV R,'n'\nEXIT\n:Y\nMOV R,'y'\n");
  // The two conditions are opposite for record 1, whose AGE is 34, so a CND that ignored the
  // filter would fail one of them.
  for (const auto &[cond, want] : std::vector<std::pair<std::string, std::string>>{{"AGE > 30", "y"},
                                                                                     {"AGE < 30", "n"}}) {
    HProgram prog;
    // Allocated with new because the run takes it over: RunIn receives the pointer by reference
    // and leaves it null. Each pass therefore needs a new one.
    auto *filter = new NExType;
    // The expression is set up with the open table's area before compiling, so that the field name
    // AGE can be resolved.
    InitExpr(*filter, area, nullptr, 0, nullptr);
    ASSERT_EQ(CompileExpr(*filter, cond), 0);
    // The buffer is one byte larger than the record length.
    std::vector<uint8_t> record(static_cast<size_t>(area->recordLength) + 1);
    // The filter is evaluated against this buffer, so it must hold the record before the program
    // starts.
    ASSERT_EQ(ReadRecord(area, 1, record.data()), 0);
    uint8_t *buffer = record.data();
    std::string err;
    EXPECT_EQ(RunIn(prog, err, buffer, filter), 0);
    EXPECT_EQ(filter, nullptr);  // freed at the end as asked
    EXPECT_EQ(Sym("R"), want) << cond;
    // R outlives the run through its owner. Left in place, it would make the DEFINE of the next
    // pass fail as a second definition.
    ASSERT_EQ(Run("RELEASE R"), 0);
  }
}

TEST_F(ProgramTest, CaoFreesTheFilterWhenAsked) {
  // The CAO has to come before the CND. With the filter 1=2 still in force, CND would not hold and
  // R would end as 'n'.
  WriteFile("T.PRF", "CAO\nDEFINE R,C,1041,,''\nCND\nJE Y\nMOV R,'n'\nEXIT\n:Y\nMOV R,'y'\n");
  HProgram prog;
  auto *filter = new NExType;
  // No area is given, since 1=2 names no field; the record buffer below can be null for the same
  // reason.
  InitExpr(*filter, nullptr, nullptr, 0, nullptr);
  ASSERT_EQ(CompileExpr(*filter, "1=2"), 0);
  uint8_t *buffer = nullptr;
  std::string err;
  EXPECT_EQ(RunIn(prog, err, buffer, filter), 0);
  EXPECT_EQ(filter, nullptr);
  EXPECT_EQ(Sym("R"), "y");  // the condition was gone, so CND held
}

// The program works on a copy of record 1 held by the test. Reading the record a second time from
// the table then shows whether MOV wrote anything through.
TEST_F(ProgramTest, MovIntoAFieldChangesTheBufferOnly) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  std::vector<uint8_t> record(static_cast<size_t>(area->recordLength) + 1);
  ASSERT_EQ(ReadRecord(area, 1, record.data()), 0);
  uint8_t *buffer = record.data();
  // The first MOV reads and writes the same field, so 34 becomes 35. The second value is quoted
  // with double quotes because it holds a single one.
  WriteFile("T.PRF", "MOV AGE,AGE+1\nMOV NAME,\"It's\"\n");
  HProgram prog;
  std::string err;
  NExType *filter = nullptr;
  EXPECT_EQ(RunIn(prog, err, buffer, filter), 0) << err;
  // The fields begin at byte 1. NAME fills 12 bytes, its text padded with blanks, and AGE the next
  // 3, right-aligned: 12 + 3 makes the 15 compared here.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(record.data()) + 1, 15), "It's         35");
  std::vector<uint8_t> onDisk(record.size());
  ASSERT_EQ(ReadRecord(area, 1, onDisk.data()), 0);
  // AGE starts at byte 13, after byte 0 and the 12 of NAME, and still reads 34 in the table.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(onDisk.data()) + 13, 3), " 34");
}

}  // namespace

namespace {

using prgtest::ProgramTest;

// MOV into a number symbol keeps a whole number as a number; what it stores must be what the
// value's text stores (StoreNameValue of EvaluateExprText's text), value and text alike, and
// a failure must be the same failure.
struct MoveCase {
  // Either N or I, placed as it stands into the DEFINE of both the target and its counterpart.
  const char *type;  // of the target
  // An expression over I = 41, N = 2.5 and BIG = 4503599627370495, the symbols the test defines
  // for each pass.
  const char *source;
};

class MoveNumbers : public ProgramTest, public ::testing::WithParamInterface<MoveCase> {};

// Each source goes two ways: by a MOV in a program into TGT, and through its text into ALT. The
// expected result is computed by the second way, not written in the table, so a new case needs
// just a type and an expression.
TEST_P(MoveNumbers, StoreWhatTheirTextStores) {
  const MoveCase &c = GetParam();
  const uint8_t savedDecimal = DecimalType;
  // DecimalType may change how a number is written as text, so both settings are tried. The
  // sources keep their decimal point in either.
  for (const uint8_t decimal : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(std::string(c.type) + " := " + c.source + (decimal ? " (comma)" : ""));
    DecimalType = decimal;
    // BIG is 2^52 - 1, so BIG+1 is 2^52 and BIG*2+2 is 2^53, the point past which a double no
    // longer holds each whole number.
    const std::string defines = "DEFINE I,I,1041,,41\nDEFINE N,N,1041,,2.5\nDEFINE BIG,N,1041,,4503599627370495\n";
    std::string report;
    const uint8_t r = RunText(defines + "DEFINE TGT," + c.type + ",1041\nMOV TGT," + c.source + "\n", &report);
    // Errors of the MOV are dropped first, so that the reference way starts with an empty stack.
    ClearErrorStack();
    // The same value through its text, into a symbol of the same type.
    ASSERT_EQ(Run(std::string("DEFINE ALT ") + c.type), 0);
    const int32_t slot = FindSymbolSlot("ALT", nullptr);
    std::string text;
    int32_t want = 0;
    // The failing step decides the number the program has to report: 1005 when the expression
    // cannot be evaluated, 1006 when its text cannot be stored in the symbol. A want of 0 means
    // both steps worked.
    if (EvaluateTextOnce(nullptr, nullptr, c.source, text, 255) != 0) want = 1005;
    else if (StoreNameValue(kSymbolCodeBase + slot, nullptr, nullptr, text) != 0) want = 1006;
    ClearErrorStack();
    if (want == 0) {
      EXPECT_EQ(r, 0) << report;
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(prgtest::ReportLines(report)[3], "Error number = " + std::to_string(want));
    }
    // Both slots are looked up by name at this point, after the last DEFINE of the pass.
    const SymbolEntry &t = *SymbolSlot(FindSymbolSlot("TGT", nullptr)), &o = *SymbolSlot(FindSymbolSlot("ALT", nullptr));
    // Kind and both number members are compared even after a failure, so a refused MOV must leave
    // TGT just like a symbol whose store failed or was not tried.
    EXPECT_EQ(t.value.kind, o.value.kind);
    EXPECT_EQ(t.value.integerValue, o.value.integerValue);
    // Compared byte by byte, because == treats 0.0 and -0.0 as equal. The source 0.0*(0-1) is a
    // case where the sign of zero could differ.
    EXPECT_EQ(std::memcmp(&t.value.realValue, &o.value.realValue, sizeof(double)), 0)
        << t.value.realValue << " " << o.value.realValue;
    if (want == 0) EXPECT_EQ(t.Text(), o.Text());
    // The second pass defines the same names again and would fail on any still present.
    for (const char *name : {"TGT", "ALT", "I", "N", "BIG"}) ASSERT_EQ(Run(std::string("RELEASE ") + name), 0);
  }
  // A global setting, put back for later tests.
  DecimalType = savedDecimal;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveNumbers,
    ::testing::Values(MoveCase{"N", "I+1"}, MoveCase{"N", "N+I"}, MoveCase{"N", "N*4"}, MoveCase{"N", "0.1+0.2"},
                      MoveCase{"N", "N/3"}, MoveCase{"N", "(0-N)*2"}, MoveCase{"N", "0.0*(0-1)"}, MoveCase{"N", "123456.78"},
                      MoveCase{"N", "BIG+1"}, MoveCase{"N", "BIG*2+2"}, MoveCase{"N", "BIG*4"},
                      MoveCase{"N", "1000000.0*1000000000000.0"}, MoveCase{"N", "2.0^80"},
                      MoveCase{"N", "10.0^300*10.0^8"}, MoveCase{"N", "I*I*I*I"}, MoveCase{"N", "0-2147483647-1"},
                      MoveCase{"I", "I+1"}, MoveCase{"I", "(0-I)*7"}, MoveCase{"I", "2147483647"},
                      MoveCase{"I", "2147483647+I"}, MoveCase{"I", "0"}, MoveCase{"I", "0-I-I"},
                      MoveCase{"I", "I*1000000000"}, MoveCase{"N", "0-BIG-BIG"}, MoveCase{"N", "I*1000000000"},
                      MoveCase{"N", "BIG*BIG"}));

// INC keeps the slot of its symbol while the symbol table stays as it is: a symbol released
// and defined anew elsewhere, another in its old slot, is still the one counted.
TEST_F(ProgramTest, IncFindsItsSymbolAfterTheTableChanged) {
  // One HProgram serves all three runs. A new one for each would carry nothing over from the run
  // before, and the test would no longer exercise a kept slot.
  HProgram prog;
  WriteFile("T.PRF", "INC X\nINC X\n");
  ASSERT_EQ(Run("DEFINE X I"), 0);
  std::string err;
  ASSERT_EQ(RunIn(prog, err), 0) << err;
  EXPECT_EQ(Sym("X"), "2");
  const int32_t first = FindSymbolSlot("X", nullptr);
  ASSERT_EQ(Run("RELEASE X"), 0);
  // Y is defined before X on purpose, so that it gets the slot just freed and X has to go
  // elsewhere.
  ASSERT_EQ(Run("DEFINE Y I"), 0);
  ASSERT_EQ(Run("DEFINE X I"), 0);
  // Checks the setup itself: if Y were in another slot, the run below would prove nothing about a
  // stale one.
  ASSERT_EQ(FindSymbolSlot("Y", nullptr), first);  // Y took the slot X had
  ASSERT_EQ(RunIn(prog, err), 0) << err;
  // The new X starts at 0 and is counted twice. Counting by the old slot would give X = 0 and Y =
  // 2 instead.
  EXPECT_EQ(Sym("X"), "2");
  EXPECT_EQ(Sym("Y"), "0");
  // The number INC leaves reads as its digits wherever the symbol is listed.
  int32_t position = 0;
  std::string line;
  // Each call yields one line and moves position on. The loop ends at X's line or at <EOF>, so a
  // missing X fails the comparison below and does not loop forever.
  do NextSymbolLine(line, 255, position, 0);
  while (line != "<EOF>" && line.rfind("X = ", 0) != 0);
  EXPECT_EQ(line, "X = 2");
  ASSERT_EQ(Run("RELEASE X"), 0);
  ASSERT_EQ(Run("RELEASE Y"), 0);
  // With both symbols released the statement has to look X up again and fail, although the same
  // program has counted it before.
  EXPECT_EQ(RunIn(prog, err), 1);  // no X: the statement's error, not another symbol's count
}

// A symbol released and defined anew while the loop runs (from the window, between two
// statements), now whole numbers: the loop goes on with the new symbol, as the tree would.
namespace redefine {
// Kept outside the test so that the hook's lambda, which captures nothing, can count in it.
int32_t stepsSeen = 0;
}  // namespace redefine

TEST_F(ProgramTest, LoopGoesOnWithASymbolDefinedAnew) {
  redefine::stepsSeen = 0;
  ProgramMessagesHook = [](HProgram &p) {
    // After the MOV of the fifth step.
    if (p.run->index != 6 || ++redefine::stepsSeen != 5) return;
    ASSERT_EQ(ReleaseSymbols(nullptr, false, 1042), 0);
    ASSERT_EQ(DefineSymbol(nullptr, "S", "I", 0, 1042), 0);
  };
  EXPECT_EQ(RunText("#STATUS ON\nDEFINE S,N,1042\nDEFINE I,I\n:L\nINC I\nMOV S,S+I\nCMP I,10\nJB L\n"), 0);
  // Ten rounds show that replacing S neither ended the loop early nor disturbed I.
  EXPECT_EQ(redefine::stepsSeen, 10);
  const int32_t slot = FindSymbolSlot("S", nullptr);
  // Slot 0 means the name was not found.
  ASSERT_NE(slot, 0);
  // The value must be held as an integer, following the new definition and not the real symbol the
  // loop began with.
  EXPECT_EQ(SymbolSlot(slot)->value.kind, kExInteger);
  EXPECT_EQ(Sym("S"), "40");  // 6 + 7 + 8 + 9 + 10
  // The symbol's own text must agree with the number the loop left in it.
  EXPECT_EQ(SymbolSlot(slot)->Text(), "40");
  // S would otherwise outlive the test, as its owner keeps it past the end of the run.
  ReleaseSymbols(nullptr, false, 1042);
}

}  // namespace
