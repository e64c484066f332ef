// Program output: the nine formats, the output file and memo, STRM's exists letters, CON.
#include <gtest/gtest.h>

#include "commands/HDPrgOut.h"
#include "support/HSTxt4.h"
#include "tests/commands/HDPrg_testutil.h"
#include "tests/common/vx_kill.h"

namespace {

using comtest::ReadText;
using prgtest::ProgramTest;
namespace fs = std::filesystem;

class ProgramOutput : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    savedCvt_ = ConvertTextFileHook;
  }
  void TearDown() override {
    ConvertTextFileHook = savedCvt_;
    AskFileHook_Set(nullptr);
    ProgramTest::TearDown();
  }
  std::string Out(const std::string &name = "OUT.TXT") { return ReadText(dir_ / name); }
  // The memo without the end-of-run lines.
  std::vector<std::string> MemoOutput() {
    std::vector<std::string> l = memo.lines;
    while (!l.empty() && l.back() != "---") l.pop_back();
    if (!l.empty()) l.pop_back();
    return l;
  }
  ConvertTextFileFn savedCvt_ = nullptr;
  // The statement error a program ends with (captured, so the run goes on; 0 when none).
  int32_t ErrorOf(const std::string &text) {
    EXPECT_EQ(RunText("#ERROR 2\n" + text), 0) << text;
    return std::stoi(Sym("LASTERROR"));
  }
};

// One line with an accented character (code page 437 a-umlaut 0x84), a '|' code and the
// character 180, written in each format.
struct FormatCase {
  char letter;
  std::string bytes;
};

class Formats : public ProgramOutput, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Formats, WriteTheLine) {
  const std::string program = std::string("#FORMAT ") + GetParam().letter +
                              "\nSTRM OUT.TXT,O\nOUTPL 'a\x84|02b\xB4'\n";
  ASSERT_EQ(RunText(program), 0);
  EXPECT_EQ(Out(), GetParam().bytes) << GetParam().letter;
}

INSTANTIATE_TEST_SUITE_P(Cases, Formats,
                         ::testing::Values(FormatCase{'P', "a\x84|02b\xB4\r\n"},
                                           FormatCase{'W', "a\x84|02b\xB4\r\n"},
                                           FormatCase{'R', "a\\'E4|02b\\'B4\r\n"},
                                           FormatCase{'H', "a&#228;b&#180;\r\n"},
                                           FormatCase{'S', "a\\'84|02b\\'B4\r\n"},
                                           FormatCase{'N', "a\xE4\xA6" "02b\xB4\r\n"},
                                           FormatCase{'A', "a\x84|02b'\r\n"},
                                           FormatCase{'L', "a&#228;|02b&#180;\r\n"},
                                           FormatCase{'C', "a\xD7\xB3" "02b\xB4\r\n"}));

TEST_F(ProgramOutput, MemoEchoShowsFormatNTextOnce) {
  // Format N writes Windows-1252 already: the memo shows the same umlaut, not a second
  // conversion of it.
  ASSERT_EQ(RunText("#FORMAT N\nOUTPL '\x81'\n"), 0);
  EXPECT_EQ(MemoOutput(), (std::vector<std::string>{"\xFC"}));
  memo.lines.clear();
  ASSERT_EQ(RunText("#FORMAT P\nOUTPL '\x81'\n"), 0);
  EXPECT_EQ(MemoOutput(), (std::vector<std::string>{"\xFC"}));
}

struct OutCase {
  const char *what;
  std::string program;
  std::string bytes;  // OUT.TXT
};

class OutFile : public ProgramOutput, public ::testing::WithParamInterface<OutCase> {};

TEST_P(OutFile, Bytes) {
  ASSERT_EQ(RunText("STRM OUT.TXT,O\n" + GetParam().program), 0) << GetParam().what;
  EXPECT_EQ(Out(), GetParam().bytes) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutFile,
    ::testing::Values(
        OutCase{"OUT joins", "OUT 'a'\nOUT 1+2\n", "a3"},
        OutCase{"OUTL ends the line", "OUTL 'a'\nOUTL 'b'\n", "a\r\nb\r\n"},
        OutCase{"CR LF at the end becomes the line end", "OUT 'a'+CHR(13)+CHR(10)\nOUT 'b'\n", "a\r\nb"},
        OutCase{"second operand only in word formats", "OUTL 'a','x'\n", "a\r\n"},
        OutCase{"format R: markup after the text, then the line end", "#FORMAT R\nOUTL 'a',|p1\n", "a|P1\r\n"},
        OutCase{"format R: empty value writes nothing", "#FORMAT R\nOUTL '',|P1\nOUT 'z'\n", "z"},
        OutCase{"format W: OUT writes the markup without line end", "#FORMAT W\nOUT 'a',<B>\nOUT 'c'\n",
                "a<B>c"},
        OutCase{"format S: the markup goes through the format too", "#FORMAT S\nOUTL 'a',\\PAR\n",
                "a\\\\PAR\r\n"},
        OutCase{"format A with markup: the line ends after operand 1", "#FORMAT A\nOUTL 'a','x'\n", "a\r\n"},
        OutCase{"OUTP writes the text as it stands", "OUTP 'x+1'\nOUTPL ''\n", "x+1\r\n"},
        OutCase{"STRM A appends", "OUTL 'one'\nSTRM OUT.TXT,A\nOUTL 'two'\n", "one\r\ntwo\r\n"},
        OutCase{"STRM O starts anew", "OUTL 'one'\nSTRM OUT.TXT,O\nOUTL 'two'\n", "two\r\n"},
        OutCase{"STRM CON: output to the memo only", "OUTL 'one'\nSTRM CON\nOUTL 'two'\n", "one\r\n"},
        OutCase{"the expression is compiled once and evaluated each time",
                "DEFINE I,I,,,0\n:L\nINC I\nOUT I\nCMP I,3\nJB L\n", "123"}));

TEST_F(ProgramOutput, StrmBackupKeepsTheOldFile) {
  WriteFile("OUT.TXT", "old\r\n");
  ASSERT_EQ(RunText("STRM OUT.TXT,B\nOUTL 'new'\n"), 0);
  EXPECT_EQ(Out(), "new\r\n");
  EXPECT_EQ(Out("OUT.BAK"), "old\r\n");
}

// The output file's last lines are written by its close at the run's end: a disk that fills up
// or fails there fails the run, which is told done only with every line in the file.
TEST_F(ProgramOutput, AnOutputFileNotWrittenWholeAtTheRunsEndFailsTheRun) {
  const std::string old = "old\r\n\x1a";
  struct Mode {
    const char *letter;
    std::string whole;       // OUT.TXT of a run told done
    std::string emptiedToo;  // told failed: the old file, or this ("-": none)
  };
  // O writes over the file in place: the old one is gone once it is emptied.
  const Mode modes[] = {{"A", "old\r\none\r\ntwo\r\n", "-"}, {"O", "one\r\ntwo\r\n", ""}, {"B", "one\r\ntwo\r\n", "-"}};
  for (const Mode &m : modes) {
    for (const int err : {ENOSPC, EIO}) {
      SCOPED_TRACE(std::string(m.letter) + " " + std::to_string(err));
      int told = 0;
      const int points = vxkill::FailAtEachFileChange(
          [&] {
            fs::remove(dir_ / "OUT.BAK");
            WriteFile("OUT.TXT", old);
            WriteFile("T.PRF", std::string("STRM OUT.TXT,") + m.letter + "\nOUTL 'one'\nOUTL 'two'\n");
            ClearErrorStack();
          },
          [&] { return RunWrittenProgram(); },
          [&](int point, int32_t result) {
            if (result == 0) {
              EXPECT_EQ(Out(), m.whole) << point;
            } else {
              ++told;
              EXPECT_TRUE(Out() == old || Out() == m.emptiedToo) << point << " " << ::testing::PrintToString(Out());
            }
          },
          err, 100);
      EXPECT_GT(points, 1);
      EXPECT_GT(told, 0);
    }
  }
}

// The next STRM closes the output file, which writes its last lines: a disk that fills up or
// fails there fails that statement, and a run that catches it and goes on is not told every
// line in the file. Whatever STRM comes next: another file, CON or none.
TEST_F(ProgramOutput, AnOutputFileNotWrittenWholeAtTheNextStrmFailsTheStatement) {
  const std::string old = "old\r\n\x1a";
  const std::string whole = "old\r\none\r\ntwo\r\n";
  const char *nexts[] = {"STRM OTHER.TXT,O", "STRM CON", "STRM ''"};
  for (const char *next : nexts) {
    for (const int err : {ENOSPC, EIO}) {
      SCOPED_TRACE(std::string(next) + " " + std::to_string(err));
      int told = 0;
      const int points = vxkill::FailAtEachFileChange(
          [&] {
            fs::remove(dir_ / "OTHER.TXT");
            WriteFile("OUT.TXT", old);
            WriteFile("T.PRF", "#ERROR 2\nSTRM OUT.TXT,A\nOUTL 'one'\nOUTL 'two'\n" + std::string(next) + "\n");
            ClearErrorStack();
          },
          [&] {
            HProgram prog;
            std::string report;
            const int32_t r = static_cast<int32_t>(RunIn(prog, report));
            return r != 0 ? r : std::stoi(Sym("LASTERROR"));
          },
          [&](int point, int32_t result) {
            // An OUTL that failed may be followed by lines written after its take-back.
            if (result == 0) {
              EXPECT_EQ(Out(), whole) << point;
            } else if (result == 1903) {
              ++told;
              EXPECT_EQ(Out(), old) << point;
            }
          },
          err, 100);
      EXPECT_GT(points, 1);
      EXPECT_GT(told, 0);
    }
  }
}

TEST_F(ProgramOutput, StrmAsksAndHeadlessCancels) {
  WriteFile("OUT.TXT", "old\r\n");
  EXPECT_EQ(ErrorOf("STRM OUT.TXT\nOUTL 'new'\n"), 99);
  EXPECT_EQ(Out(), "old\r\n");
  // The question answers overwrite.
  AskFileHook_Set([](WindowHandle, const std::string &, const std::string *, int32_t, uint8_t &answer, int32_t,
                     int32_t *) { answer = kFileAnswerOverwrite; });
  ASSERT_EQ(RunText("STRM OUT.TXT,?\nOUTL 'new'\n"), 0);
  EXPECT_EQ(Out(), "new\r\n");
}

TEST_F(ProgramOutput, StrmDefaultTargetAndErrors) {
  WriteFile("T.PRF", "STRM DEFAULT,O\nOUTL 'd'\n");
  HProgram prog;
  std::string err;
  uint8_t *buffer = nullptr;
  NExType *filter = nullptr;
  ASSERT_EQ(InterpretProgram(prog, "T.PRF", area, buffer, filter, "DEF.TXT", nullptr, err, false, true, false, false,
                             false),
            0);
  EXPECT_EQ(Out("DEF.TXT"), "d\r\n");
  EXPECT_EQ(prog.outputTarget, "DEF.TXT");
  EXPECT_EQ(ErrorOf("STRM NOFOLDER/X.TXT,O\n"), 1902);
  std::string report;
  EXPECT_EQ(RunText("#ERROR 2\nSTRM &NOSUCH+1,O\nOUTL 'never'\n", &report), 1);  // 1901 ends the run
  EXPECT_EQ(prgtest::ReportLines(report)[3], "Error number = 1901");
}

TEST_F(ProgramOutput, MemoLinesAndEcho) {
  ASSERT_EQ(RunText("OUT 'a'\nOUT 'b'\nOUTL 'c'\nOUTL 'd'\nOUT 'a'+CHR(13)+CHR(10)\nOUT 'e'\n"), 0);
  // A line end begins the next memo line before the text; a CR LF at the end of a text
  // starts its line, and the next OUT continues it.
  EXPECT_EQ(MemoOutput(), (std::vector<std::string>{"ab", "c", "d", "ae"}));
  memo.lines.clear();
  ASSERT_EQ(RunText("STRM OUT.TXT,O\nOUTL 'f'\n#ECHO ON\nOUTL 'g'\n"), 0);
  EXPECT_EQ(Out(), "f\r\ng\r\n");
  EXPECT_EQ(MemoOutput(), (std::vector<std::string>{"g"}));
}

TEST_F(ProgramOutput, ConAndConx) {
  memo.lines = {"before"};
  // CONX leaves its line open: the next CON or CONX replaces it.
  ASSERT_EQ(RunText("CON 'a'\nCONX 'b'\nCONX 'c'\nCON 'd'\nCON 'e'\n"), 0);
  EXPECT_EQ(MemoOutput(), (std::vector<std::string>{"before", "a", "d", "e"}));
  memo.lines = {"before"};
  ASSERT_EQ(RunText("CON 'a'\nCON ''\nCON 'b'\n"), 0);
  EXPECT_EQ(MemoOutput(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(ErrorOf("CON NOSUCH+\n"), 4401);
}

TEST_F(ProgramOutput, ValueOperandAmpersandAlone) {
  // The empty expression decides: the evaluator's refusal is the statement's error, and a
  // failed STRM operand ends the run at once.
  std::string report;
  const uint8_t r = RunText("#ERROR 2\nSTRM &,O\n", &report);
  if (r == 1) EXPECT_EQ(prgtest::ReportLines(report)[3], "Error number = 1901");
  else EXPECT_EQ(r, 0);
}

TEST_F(ProgramOutput, CvtOnlyInWordFormatsAndItsErrors) {
  EXPECT_EQ(RunText("CVT A.TXT,T,B.TXT,O\n"), 0);  // format 0: nothing
  EXPECT_EQ(ErrorOf("#FORMAT R\nCVT CON,T,B.TXT,O\n"), 2703);
  EXPECT_EQ(ErrorOf("#FORMAT R\nCVT A.TXT,,B.TXT,O\n"), 2704);
  EXPECT_EQ(ErrorOf("#FORMAT R\nCVT A.TXT,T,B.TXT,X\n"), 2705);
  // Without the converter the hook's own error.
  EXPECT_EQ(ErrorOf("#FORMAT R\nCVT A.TXT,T,B.TXT,O\n"), 2706);
}

struct CvtCall {
  std::string source, target, table;
  int32_t kind = 0;
  uint8_t mode = 0;
  bool quiet = false;
};
CvtCall lastCvt;

TEST_F(ProgramOutput, CvtPassesKindsAndExtensions) {
  ConvertTextFileHook = [](std::string s, std::string t, std::string tb, int32_t k, uint8_t m, WindowHandle, bool q,
                           bool) {
    lastCvt = {s, t, tb, k, m, q};
    return 0;
  };
  EXPECT_EQ(RunText("#FORMAT W\nCVT A.TXT,STYLE.X,,B,1\n"), 0);
  EXPECT_EQ(lastCvt.target, "A.DOC");
  EXPECT_EQ(lastCvt.table, "STYLE.DFV");
  EXPECT_EQ(lastCvt.kind, 1);
  EXPECT_EQ(lastCvt.mode, 2);
  EXPECT_TRUE(lastCvt.quiet);
  EXPECT_EQ(RunText("#FORMAT S\nCVT A.TXT,STYLE,OUT.TXT\n"), 0);
  EXPECT_EQ(lastCvt.source, "A.TXT");
  EXPECT_EQ(lastCvt.target, "OUT.RTF");
  EXPECT_EQ(lastCvt.table, "STYLE.WDM");
  EXPECT_EQ(lastCvt.kind, 6);
  EXPECT_EQ(lastCvt.mode, 5);
  EXPECT_FALSE(lastCvt.quiet);
}

}  // namespace
