// The program compiler: lines, operands, labels, includes, comment mode and every error kind.
#include <gtest/gtest.h>

#include "tests/commands/HDPrg_testutil.h"
#include "tests/common/vx_kill.h"

namespace {

using prgtest::ProgramTest;

// Compiles small program texts and checks the statements, operands, jump targets, labels, includes
// and error reports that come out. A table drives the CompilerTable test, one row per language
// rule, with the expected statements written in a short notation that the test body parses. The
// separate tests after it cover size limits, source names, failing reads and list names, and some
// also run the compiled program to show that its jumps and statements work. Statement numbers
// count from 1 throughout.
struct CompileCase {
  const char *what;
  std::string source;
  bool memo;
  int32_t kind;                 // the last recorded error kind, 0 = none
  std::string message;          // first error text (no memo) or every memo line joined by "|"
  int32_t statements;           // number of statements compiled, -1 = not checked
  std::vector<std::string> ops;  // "n:k=text": operand k of statement n; "n#opcode"; "n@jump"
};

// Puts "|" between lines, so two messages a and b become "a|b" and an empty memo gives "", which
// matches a row that expects no message.
std::string Joined(const std::vector<std::string> &lines) {
  std::string s;
  for (const auto &l : lines) s += (s.empty() ? "" : "|") + l;
  return s;
}

// ProgramTest already is a gtest fixture, so only the parameter interface is added to it.
class CompilerTable : public ProgramTest, public ::testing::WithParamInterface<CompileCase> {};

TEST_P(CompilerTable, Compiles) {
  const CompileCase &c = GetParam();
  // Both includes are written for every row, whether or not its source names them.
  WriteFile("INC1.PRF", "MOV A,1\n:INLAB\n");
  WriteFile("BAD.PRF", "JMP X\nFOO 1\n");
  HProgram prog;
  CompileResult cr;
  // Without a memo the compiler stops at the first error and leaves it in cr.errorText; with one
  // it goes on and adds a line for each error.
  bool ok = Compile(prog, c.source, cr, c.memo ? &memo : nullptr);
  EXPECT_EQ(ok, c.kind == 0) << c.what;
  EXPECT_EQ(cr.kind, c.kind) << c.what;
  EXPECT_EQ(c.memo ? Joined(memo.lines) : cr.errorText, c.message) << c.what;
  if (c.statements >= 0) EXPECT_EQ(prog.StatementCount(), c.statements) << c.what;
  for (const std::string &o : c.ops) {
    // The first of the three marks decides the kind of check, so the expected text may contain the
    // same characters later. For "1:2= (B, C)" the statement is 1, the operand 2 and the text "
    // (B, C)" with its leading blank.
    const size_t sep = o.find_first_of(":#@");
    const int n = std::stoi(o.substr(0, sep));
    // Has to be an ASSERT, because the next line dereferences the statement with that number.
    ASSERT_LE(n, prog.StatementCount()) << c.what << " " << o;
    const ProgramStatement &st = *prog.Statement(n);
    if (o[sep] == '#') {
      EXPECT_EQ(std::to_string(st.opcode), o.substr(sep + 1)) << c.what << " " << o;
    } else if (o[sep] == '@') {
      EXPECT_EQ(std::to_string(st.jumpTarget), o.substr(sep + 1)) << c.what << " " << o;
    } else {
      const size_t eq = o.find('=');
      const std::string k = o.substr(sep + 1, eq - sep - 1);
      // "T" stands for the whole operand text before it is split; a number picks one operand.
      const std::string got = k == "T" ? std::string(st.OperandText()) : OperandAt(st, std::stoi(k));
      EXPECT_EQ(got, o.substr(eq + 1)) << c.what << " " << o;
    }
  }
}

// One character over the limit of 255. Dropping the first character gives the longest operand text
// that is still accepted.
const std::string kLong(256, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, CompilerTable,
    ::testing::Values(
        CompileCase{"empty file", "", false, 0, "", 0, {}},
        CompileCase{"CR LF and LF lines, blank line becomes a comment",
                    "MOV A,1\r\n\r\n  \tMOV B,2\n", false, 0, "", 3,
                    {"1#10", "2#0", "2:T=;", "3:1=B", "3:2=2"}},
        CompileCase{"lower-case jump finds a mixed-case label; comment after the label cut",
                    "jmp ende ; to the end\n:EnDe\n", false, 0, "", 2,
                    {"1#23", "1:T=ENDE", "1@2"}},
        CompileCase{"a label line is statement n; the jump targets n",
                    "MOV A,1\nMOV A,2\n:L3\nJMP L3\n", false, 0, "", 4, {"4@3"}},
        CompileCase{"';' inside double quotes ends the statement: quote not closed",
                    "CON \"a;b\"\n", false, kCeQuote, "T.PRF @ 1 : Quote not closed : CON", 1, {}},
        CompileCase{"';' inside single quotes stays in the operand", "CON 'a;b' ; note\n", false, 0, "", 1,
                    {"1:T='a;b'"}},
        CompileCase{"operands are split outside quotes and parentheses and not trimmed",
                    "OUT a, (b, c), 'd,e'\n", false, 0, "", 1, {"1:1=A", "1:2= (B, C)", "1:3= 'd,e'", "1:4="}},
        CompileCase{"upper case only outside quotes", "OUT a+'bc'+\"de\"\n", false, 0, "", 1,
                    {"1:T=A+'bc'+\"de\""}},
        CompileCase{"unknown keyword: stored with opcode 0", "FOO 1\n", false, kCeUnknownKeyword,
                    "T.PRF @ 1 : Unknown statement : FOO", 1, {"1#0"}},
        CompileCase{"#i directly followed by the name loses its first character", "#iINC1.PRF\n", false,
                    kCeIncludeMissing, "T.PRF @ 1File not found or not usable : NC1.PRF", 0, {}},
        CompileCase{"#i after a blank is a statement with keyword #I", " #i INC1.PRF\n", false,
                    kCeUnknownKeyword, "T.PRF @ 1 : Unknown statement : #I", 1, {}},
        CompileCase{"an include is compiled once; its statements carry its index",
                    "#i INC1.PRF\n#I INC1.PRF\nJMP INLAB\n", false, 0, "", 3, {"1#10", "3@2"}},
        CompileCase{"an error inside an include names the include", "MOV A,1\n#i BAD.PRF\n", false,
                    kCeUnknownKeyword, "BAD.PRF @ 2 : Unknown statement : FOO", 3, {}},
        CompileCase{"comment mode covers labels until #COMMENT OFF",
                    "#COMMENT\nMOV A,1\n:L\n#COMMENT OFF\nMOV B,2\n", false, 0, "", 5,
                    {"2#0", "2:T=;MOV A,1", "3#0", "5#10"}},
        CompileCase{"label defined twice", ":A\n:a\n", false, kCeLabelTwice,
                    "T.PRF @ 2 : Label defined twice : A", 2, {}},
        CompileCase{"parentheses not balanced", "MOV A,(1\n", false, kCeParentheses,
                    "T.PRF @ 1 : Parentheses not balanced : MOV", 1, {}},
        CompileCase{"jump to an unknown label", "JMP NOWHERE\n", false, kCeUnknownLabel,
                    "Label not found : NOWHERE (T.PRF @ 1)", 1, {}},
        CompileCase{"ten operands fit", "OUT 1,2,3,4,5,6,7,8,9,10\n", false, 0, "", 1, {"1:10=10"}},
        CompileCase{"eleven operands: reported at the 11th separator and at the end",
                    "OUT 1,2,3,4,5,6,7,8,9,10,11\n", true, kCeTooManyOperands,
                    "T.PRF @ 1 : Parameter overflow.|T.PRF @ 1 : Parameter overflow.", 1, {}},
        CompileCase{"twelve operands: twice more for the further separator",
                    "OUT 1,2,3,4,5,6,7,8,9,10,11,12\n", true, kCeTooManyOperands,
                    "T.PRF @ 1 : Parameter overflow.|T.PRF @ 1 : Parameter overflow.|"
                    "T.PRF @ 1 : Parameter overflow.|T.PRF @ 1 : Parameter overflow.",
                    1, {}},
        CompileCase{"an operand text over 255 characters is refused", "OUT " + kLong + "\n", false,
                    kCeLineTooLong, "T.PRF @ 1 : Statement line longer than 255 characters : OUT", 1, {"1#0"}},
        CompileCase{"255 characters are kept whole", "OUT " + kLong.substr(1) + "\n", false, 0, "", 1,
                    {"1:1=" + std::string(255, 'X')}},
        CompileCase{"a long comment line is no error", ";" + kLong + "\n", false, 0, "", 1, {}},
        CompileCase{"memo mode records every error and skips jump resolution",
                    "FOO\nMOV A,(1\nJMP NOWHERE\n", true, kCeParentheses,
                    "T.PRF @ 1 : Unknown statement : FOO|T.PRF @ 2 : Parentheses not balanced : MOV", 3, {}},
        CompileCase{"first-error mode stops at the first error", "FOO\nMOV A,(1\nMOV B,1\n", false,
                    kCeUnknownKeyword, "T.PRF @ 1 : Unknown statement : FOO", 1, {}},
        CompileCase{"ONERROR sets the handler index", "MOV A,1\n:OnError\nMOV A,2\n", false, 0, "", 3, {}}));

TEST_F(ProgramTest, CompilerKeepsHandlerIndexAndSourceNames) {
  WriteFile("INC1.PRF", "MOV A,1\n");
  HProgram prog;
  CompileResult cr;
  ASSERT_TRUE(Compile(prog, "MOV B,1\n#i inc1.prf\n:ONERROR\nRET\n", cr));
  // MOV B is statement 1, the included MOV A is 2, the label is 3 and RET is 4: the handler index
  // points at the statement after the label.
  EXPECT_EQ(prog.errorHandlerIndex, 4);
  EXPECT_EQ(prog.includeCount, 1);
  EXPECT_EQ(prog.sourceFiles[0], "T.PRF");
  // The name is kept as the include line spells it, although the file was written as INC1.PRF.
  EXPECT_EQ(prog.sourceFiles[1], "inc1.prf");
  EXPECT_EQ(prog.Statement(2)->fileIndex, 1);
  EXPECT_EQ(prog.Statement(2)->sourceLine, 1);
  EXPECT_EQ(prog.Statement(3)->sourceLine, 3);
  EXPECT_EQ(prog.labels.Count, 1);
  EXPECT_EQ(prog.Label(1)->Name(), "ONERROR");
}

TEST_F(ProgramTest, MissingProgramFileIsKindOne) {
  HProgram prog;
  CompileResult cr;
  // CompileFile returns true on failure, the reverse of Compile.
  EXPECT_TRUE(CompileFile(prog, "NOPE.PRF", cr, nullptr));
  EXPECT_EQ(cr.kind, kCeOpen);
  EXPECT_EQ(cr.errorText, "File not found or not usable : NOPE.PRF");
  EXPECT_EQ(cr.heading, "File cannot be opened");
  EXPECT_FALSE(prog.compiled);
}

// A program file (or an include) whose read fails part-way is not compiled: the statements
// before the failure would run alone, the run told done with the rest left undone.
TEST_F(ProgramTest, AProgramReadOnlyInPartIsNotRun) {
  std::string inc, text = "DEFINE K,I,1041,,0\n#i PART.INC\n";
  for (int i = 0; i < 1500; ++i) inc += "INC K ; a comment that makes the file long enough for several reads\n";
  for (int i = 0; i < 1500; ++i) text += "INC K ; a comment that makes the file long enough for several reads\n";
  WriteFile("PART.INC", inc);
  WriteFile("T.PRF", text);
  // Runs without any failure first: 1500 increments from the include and 1500 from the program
  // itself make 3000, the value that later tells a complete run from a partial one.
  for (int again = 0; again < 2; ++again) {
    ReleaseSymbols(nullptr, false, 1041);
    std::string rep;
    ASSERT_EQ(RunWrittenProgram(&rep), 0) << rep;
    ASSERT_EQ(Sym("K"), "3000");
  }
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachRead(
        [&] {
          WriteFile("PART.INC", inc);
          WriteFile("T.PRF", text);
          ReleaseSymbols(nullptr, false, 1041);
          ClearErrorStack();
        },
        [&] { return static_cast<int32_t>(RunWrittenProgram()); },
        [&](int point, int32_t r) {
          // A run that reports an error may have stopped early, so K is checked only when the run
          // claims success.
          if (r != 0) ++told;
          else EXPECT_EQ(Sym("K"), "3000") << point;
        },
        err, 200);
    // These two counts make sure that reads really were made to fail and that the failures were
    // reported; without them the check above could pass with nothing tested.
    EXPECT_GT(points, 4);
    EXPECT_GT(told, 4);
  }
}

TEST_F(ProgramTest, MaxLineLimitsStatements) {
  // The limit is inclusive: five statements compile and the sixth is refused.
  MaxLine = 5;
  std::string five;
  for (int i = 0; i < 5; ++i) five += "MOV A,1\n";
  {
    HProgram prog;
    CompileResult cr;
    EXPECT_TRUE(Compile(prog, five, cr));
    EXPECT_EQ(prog.StatementCount(), 5);
  }
  {
    HProgram prog;
    CompileResult cr;
    EXPECT_FALSE(Compile(prog, five + "MOV A,1\n", cr));
    EXPECT_EQ(cr.kind, kCeTooManyLines);
    EXPECT_EQ(cr.errorText, "The program has more lines than allowed (MaxLine)");
  }
}

// A label the full list cannot take is a compile error at its line; the labels that fit run.
TEST_F(ProgramTest, MaxLabelLimitsLabels) {
  // The loop and the line numbers expected below are built on this value, so a changed limit stops
  // the test here.
  ASSERT_EQ(MaxLabel, 512);
  std::string labels;
  for (int i = 0; i < 512; ++i) labels += ":L" + std::to_string(i) + "\n";
  {
    HProgram prog;
    CompileResult cr;
    // L511 is the last label that fits. Jumping to it and reaching the DEFINE shows that the final
    // slot of the list is usable.
    ASSERT_TRUE(Compile(prog, "JMP L511\n" + labels + "DEFINE Z,I,1041,,7\n", cr)) << cr.errorText;
    EXPECT_EQ(prog.labels.Count, 512);
    std::string err;
    EXPECT_EQ(RunIn(prog, err), 0) << err;
    EXPECT_EQ(Sym("Z"), "7");
  }
  {
    HProgram prog;
    CompileResult cr;
    EXPECT_FALSE(Compile(prog, labels + ":L512\nCON 'x'\n", cr));
    EXPECT_EQ(cr.kind, kCeTooManyLabels);
    EXPECT_EQ(cr.line, 513);
    EXPECT_EQ(cr.errorText, "T.PRF @ 513 : The program has more labels than allowed (MaxLabel) : :L512");
    EXPECT_EQ(cr.heading, "Too many labels");
    EXPECT_EQ(ErrorCursor(), 0) << "nothing left on the error stack for a later run to show";
  }
  // With a memo every label too many is named.
  memo.lines.clear();
  HProgram prog;
  CompileResult cr;
  // Two labels too many give two memo lines, since compiling goes on after the first.
  EXPECT_FALSE(Compile(prog, labels + ":A\n:B\n", cr, &memo));
  EXPECT_EQ(Joined(memo.lines), "T.PRF @ 513 : The program has more labels than allowed (MaxLabel) : :A|"
                                "T.PRF @ 514 : The program has more labels than allowed (MaxLabel) : :B");
}

// Jump targets and line numbers beyond 65,535 keep their value.
TEST_F(ProgramTest, JumpTargetsBeyondSixteenBits) {
  // Leaves room for the 70003 statements: the jump, 70000 comments, the label and the DEFINE.
  MaxLine = 70010;
  std::string text = "JMP FAR\n";
  for (int i = 0; i < 70000; ++i) text += ";\n";
  text += ":FAR\nDEFINE Z,I,1041,,7\n";
  HProgram prog;
  CompileResult cr;
  ASSERT_TRUE(Compile(prog, text, cr)) << cr.errorText;
  // Cut to 16 bits the target would be 70002 - 65536 = 4466, a comment line from which the run
  // would still fall through to the DEFINE. The stored target is therefore checked directly and
  // not just through Z.
  EXPECT_EQ(prog.Statement(1)->jumpTarget, 70002);
  EXPECT_EQ(prog.Statement(70003)->sourceLine, 70003);
  std::string err;
  EXPECT_EQ(RunIn(prog, err), 0);
  EXPECT_EQ(Sym("Z"), "7");
}

TEST_F(ProgramTest, SeventeenthIncludeIsACompileError) {
  std::string text;
  // Each include holds a single statement, so the statement count below also tells how many
  // includes were taken in.
  for (int i = 1; i <= 17; ++i) {
    WriteFile("I" + std::to_string(i) + ".PRF", "MOV A," + std::to_string(i) + "\n");
    text += "#i I" + std::to_string(i) + ".PRF\n";
  }
  HProgram prog;
  CompileResult cr;
  EXPECT_FALSE(Compile(prog, text, cr));
  EXPECT_EQ(cr.kind, kCeTooManyIncludes);
  EXPECT_EQ(cr.errorText, "T.PRF @ 17 : More than 16 include files : I17.PRF");
  EXPECT_EQ(prog.includeCount, 16);
  // The refused include adds nothing, while the sixteen before it stay compiled.
  EXPECT_EQ(prog.StatementCount(), 16);
}

TEST_F(ProgramTest, IncludeFoundBesideTheProgram) {
  std::filesystem::create_directory(dir_ / "sub");
  WriteFile("sub/MAIN.PRF", "#i PART.PRF\nJMP P\n");
  WriteFile("sub/PART.PRF", ":P\n");
  HProgram prog;
  CompileResult cr;
  // False means success here. JMP P can be resolved only through the label in PART.PRF, so success
  // shows that the file beside MAIN.PRF was found and compiled.
  EXPECT_FALSE(CompileFile(prog, "sub/MAIN.PRF", cr, nullptr)) << cr.errorText;
  EXPECT_EQ(prog.sourceFiles[1], "PART.PRF");
}

TEST_F(ProgramTest, ListNamesStayUniqueWhenWindowsCloseOutOfOrder) {
  auto a = std::make_unique<HProgram>();
  auto b = std::make_unique<HProgram>();
  EXPECT_EQ(ListName(a->statements), "Profil1");
  EXPECT_EQ(ListName(b->statements), "Profil2");
  EXPECT_EQ(ProgramDepth, 2);
  // Leaves a depth of 1 while Profil2 is still in use. A name built from the depth alone would
  // give the next program Profil2 again and clash with b.
  a.reset();  // the first window closes while the second lives
  auto c = std::make_unique<HProgram>();
  EXPECT_EQ(ProgramDepth, 2);
  // The new list has to be valid as well as differently named, as a clash could also show up as a
  // list that was not created.
  EXPECT_TRUE(IsListValid(c->statements));
  EXPECT_NE(ListName(c->statements), ListName(b->statements));
  EXPECT_NE(ListName(c->labels), ListName(b->labels));
  b.reset();
  c.reset();
  EXPECT_EQ(ProgramDepth, 0);
}

TEST_F(ProgramTest, KeywordTableIsComplete) {
  // The position in the table is the opcode, so these samples catch an entry inserted or removed
  // before them, which would shift the later opcodes.
  EXPECT_STREQ(StatementKeywords[0], "[comment]");
  EXPECT_STREQ(StatementKeywords[24], "CALL");
  EXPECT_STREQ(StatementKeywords[117], "TXT.GO");
  EXPECT_STREQ(StatementKeywords[166], "#VERSION");
  EXPECT_STREQ(StatementKeywords[191], "IMG.INFO");
  // Compares each pair once and starts at 1, leaving out the comment placeholder at 0. Two equal
  // keywords would leave it unclear which opcode a statement gets.
  for (int i = 1; i < kOpcodeCount; ++i)
    for (int k = i + 1; k < kOpcodeCount; ++k) EXPECT_STRNE(StatementKeywords[i], StatementKeywords[k]);
}

}  // namespace
