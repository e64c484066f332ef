// Programs that read and write the numbered settings and the settings registry.
#include <gtest/gtest.h>

#include "commands/HDSettings.h"
#include "support/HSReg1.h"
#include "support/HSstr1.h"
#include "tests/commands/HDPrg_testutil.h"

namespace {

// Runs programs that read, name and change numbered settings with GSYS, NSYS and SSYS, and that
// store and read registry entries with the REG statements. Settings and registry are shared by the
// whole process, so the fixture resets both before and after each test and starts with a newly
// created registry. Besides the error number and the result symbols, the tests look at
// MemoFontSize and the registry directly to see what a statement really stored.
class SystemStatementTest : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ResetSettingsToStartValues();
    FreeRegistry();
    ASSERT_TRUE(CreateRegistry());
  }
  void TearDown() override {
    FreeRegistry();
    ResetSettingsToStartValues();
    ProgramTest::TearDown();
  }
  // The error of the program's last failing statement (captured; 0 when none).
  int32_t ErrorOf(const std::string &text) {
    // Each program starts without symbols and must DEFINE the ones it uses; Sym then reads what
    // this run left.
    ReleaseSymbols(nullptr, false, 1041);
    EXPECT_EQ(RunText("#ERROR 2\n" + text), 0) << text;
    return std::stoi(Sym("LASTERROR"));
  }
};

TEST_F(SystemStatementTest, SettingsByNumber) {
  struct Case {
    const char *program;
    int32_t error;
    const char *symbol;  // S afterwards ("" skips the check)
  };
  // The setting number is an expression, so 60+2 reads setting 62. A refused number leaves S at
  // its 'x'. For SSYS, text as the number gives 11002, but the unknown number 999 gives 11004, the
  // same as an unusable value.
  const Case cases[] = {
      {"DEFINE S,C,1041,,''\nGSYS 62,S", 0, "10"},
      {"DEFINE S,C,1041,,''\nGSYS 60+2,S", 0, "10"},
      {"DEFINE S,C,1041,,''\nNSYS 62,S", 0, "HDFRM.MemoFontSize"},
      {"DEFINE S,C,1041,,''\nSSYS 62,14\nGSYS 62,S", 0, "14"},
      {"DEFINE S,C,1041,,''\nSSYS 62,14\nSSYS 62,'default'\nGSYS 62,S", 0, "10"},
      // A setting number that is no number is refused, not read as some setting.
      {"DEFINE S,C,1041,,'x'\nGSYS 'abc',S", 10902, "x"},
      {"DEFINE S,C,1041,,'x'\nGSYS 0,S", 10902, "x"},
      {"DEFINE S,C,1041,,'x'\nGSYS 165,S", 10902, "x"},
      {"GSYS 62,NOSUCH", 10903, ""},
      {"GSYS NOSUCH,S", 10901, ""},
      {"DEFINE S,C,1041,,'x'\nNSYS 'abc',S", 16102, "x"},
      {"DEFINE S,C,1041,,'x'\nNSYS 999,S", 16102, "x"},
      {"NSYS 62,NOSUCH", 16103, ""},
      {"SSYS NOSUCH,5", 11001, ""},
      {"SSYS 'abc',5", 11002, ""},
      {"SSYS 62,&NOSUCH", 11003, ""},
      {"SSYS 62,lots", 11004, ""},
      {"SSYS 999,5", 11004, ""},
  };
  for (const Case &c : cases) {
    // A value written by SSYS outlives its program and would otherwise carry over into the next
    // row.
    ResetSettingsToStartValues();
    EXPECT_EQ(ErrorOf(c.program), c.error) << c.program;
    if (*c.symbol) {
      EXPECT_EQ(Sym("S"), c.symbol) << c.program;
    }
  }
  ResetSettingsToStartValues();
  EXPECT_EQ(ErrorOf("SSYS 62,12"), 0);
  EXPECT_EQ(MemoFontSize, 12);
}

TEST_F(SystemStatementTest, RegistryEntriesKeepTheirKind) {
  // The results start at -1 and 'x', so a 0 or an empty string afterwards shows that the read did
  // assign.
  const std::string defs = "DEFINE N,I,1041,,7\nDEFINE I,I,1041,,-1\nDEFINE R,N,1041,,-1\nDEFINE S,C,1041,,'x'\n";
  // Reading an entry as another kind is no error: the integer 7 reads as real 0 and as an empty
  // string. The name is stored in upper case, so count and COUNT are one entry.
  EXPECT_EQ(ErrorOf(defs + "REG.WRITE count,N\nREG.RINT COUNT,I\nREG.RREAL count,R\nREG.RSTR count,S"), 0);
  EXPECT_EQ(Sym("I"), "7");
  EXPECT_EQ(Sym("R"), RealStr(0.0, 0, -1));
  EXPECT_EQ(Sym("S"), "");
  EXPECT_TRUE(RegistryChanged);
  int32_t n = 0;
  EXPECT_TRUE(GetRegistryInt("COUNT", n));
  EXPECT_EQ(n, 7);

  // A real is not rounded to an integer: 2.5 reads as 0, not 2.
  EXPECT_EQ(ErrorOf(defs + "DEFINE X,N,1041,,2.5\nREG.WRITE share,X\nREG.RREAL share,R\nREG.RINT share,I"), 0);
  EXPECT_EQ(Sym("R"), "2.5");
  EXPECT_EQ(Sym("I"), "0");

  // A name that was never written reads as empty or 0, also without an error.
  EXPECT_EQ(ErrorOf(defs + "REG.RSTR never,S\nREG.RINT never,I"), 0);
  EXPECT_EQ(Sym("S"), "");
  EXPECT_EQ(Sym("I"), "0");
}

TEST_F(SystemStatementTest, RegistryStringsAreNeverEvaluated) {
  // Written by a program, a string with double quotes inside reads back unchanged.
  EXPECT_EQ(ErrorOf("DEFINE G,C,1041,,''\nMOV G,'say '+CHR(34)+'hi'+CHR(34)+' twice'\nDEFINE S,C,1041,,''\n"
                    "REG.WRITE greet,G\nREG.RSTR greet,S"),
            0);
  EXPECT_EQ(Sym("S"), "say \"hi\" twice");
  std::string stored;
  ASSERT_TRUE(GetRegistryStr("GREET", stored));
  // REG.WRITE adds one outer pair of quotes and leaves the inner ones undoubled.
  EXPECT_EQ(stored, "\"say \"hi\" twice\"");

  // Text edited into the file is taken as it stands, never computed.
  struct Case {
    const char *stored;
    const char *read;
  };
  // Outer blanks go first, then one enclosing pair of quotes. The sum of "a" and "b" therefore
  // loses just its first and last quote, and a single quote stays because it has no partner.
  for (const Case &c : {Case{"\"plain\"", "plain"}, Case{"1+2", "1+2"}, Case{"\"a\"+\"b\"", "a\"+\"b"},
                        Case{"  \"x\"  ", "x"}, Case{"\"", "\""}, Case{"", ""}}) {
    ASSERT_TRUE(PutRegistryStr("EDITED", c.stored));
    EXPECT_EQ(ErrorOf("DEFINE S,C,1041,,'-'\nREG.RSTR edited,S"), 0) << c.stored;
    EXPECT_EQ(Sym("S"), c.read) << c.stored;
  }
}

TEST_F(SystemStatementTest, RegistryErrors) {
  EXPECT_EQ(ErrorOf("REG.WRITE k,NOSUCH"), 18002);
  EXPECT_EQ(ErrorOf("REG.RINT k,NOSUCH"), 17702);
  EXPECT_EQ(ErrorOf("REG.RREAL k,NOSUCH"), 17802);
  EXPECT_EQ(ErrorOf("REG.RSTR k,NOSUCH"), 17902);
  EXPECT_EQ(ErrorOf("DEFINE I,I,1041\nREG.RINT &NOSUCH,I"), 17701);
  EXPECT_EQ(ErrorOf("DEFINE I,I,1041\nREG.WRITE &NOSUCH,I"), 18001);
  // Statements that fail must not mark the registry as changed.
  EXPECT_FALSE(RegistryChanged);

  // Fills the registry to its last place, so a new name gives 18005, while E5 can still go from 5
  // to 3.
  for (int i = 0; i < kRegistryCapacity; ++i) ASSERT_TRUE(PutRegistryInt("E" + std::to_string(i), i));
  EXPECT_EQ(ErrorOf("DEFINE I,I,1041,,3\nREG.WRITE onemore,I"), 18005);
  EXPECT_EQ(ErrorOf("DEFINE I,I,1041,,3\nREG.WRITE E5,I"), 0);  // an existing entry is replaced
  int32_t n = 0;
  EXPECT_TRUE(GetRegistryInt("E5", n));
  EXPECT_EQ(n, 3);
}

}  // namespace
