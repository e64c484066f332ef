// CVT of a program with the text converter behind its hook: a marked-up report written in
// output format R becomes an RTF document that unrtf reads.
#include <gtest/gtest.h>

#include "commands/HDPrgOut.h"
#include "engine/HDUSE_testutil.h"
#include "tests/commands/HDPrg_testutil.h"
#include "textout/RTFSheet.h"
#include "textout/WDM20W2.h"

namespace {

using comtest::ReadText;

// Puts the text converter behind ConvertTextFileHook for one test and hands back the hook it
// found, so tests run afterwards are not affected.
class ProgramCvt : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    saved_ = ConvertTextFileHook;
    ConvertTextFileHook = ConvertTextFile;
    // Both programs name TWO as their table, so a fresh sheet is written under that name before
    // one runs.
    StyleSheet s;
    NewStyleSheet(s);
    ASSERT_EQ(WriteStyleSheetFiles(s, Path("TWO"), true), 0);
  }
  void TearDown() override {
    ConvertTextFileHook = saved_;
    ProgramTest::TearDown();
  }
  ConvertTextFileFn saved_ = nullptr;
};

TEST_F(ProgramCvt, ReportBecomesAnRtfDocument) {
  // The statement names OUT.TXT, but with output format R the result is looked for in OUT.RTF.
  ASSERT_EQ(RunText("#FORMAT R\nSTRM SRC.TXT,O\nOUTL 'Plain start',|01|1\nOUTL 'Path C:\\DATA\\x{y} caf\x82',|01|1\n"
                    "STRM\nCVT SRC.TXT,TWO,OUT.TXT,O\n"),
            0);
  const std::string rtf = ReadText(dir_ / "OUT.RTF");
  ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
  std::string text;
  ASSERT_EQ(tabletest::RunProgram({"unrtf", "--text", (dir_ / "OUT.RTF").string()}, text), 0) << text;
  EXPECT_NE(text.find("Plain start"), std::string::npos) << text;
  // The report holds é as the DOS byte 0x82; it must come out as 0xE9, its Latin-1 code.
  EXPECT_NE(text.find("Path C:\\DATA\\x{y} caf\xE9"), std::string::npos) << text;  // unrtf writes Latin-1
}

TEST_F(ProgramCvt, ConverterErrorIsTheStatementsError) {
  std::string report;
  EXPECT_EQ(RunText("#FORMAT S\nCVT NOSUCH.TXT,TWO,OUT.TXT,O\n", &report), 1);
  // The converter's own number has to reach the report's fourth line, while the run returns 1.
  EXPECT_EQ(prgtest::ReportLines(report)[3], "Error number = 2706");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "OUT.RTF"));
}

}  // namespace
