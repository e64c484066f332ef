// Programs that pick records with RSUB, RSEL and MSELECT, against a scripted selection dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "commands/HDPrgSelect.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "support/HSstr1.h"
#include "tests/commands/HDPrg_testutil.h"

namespace {

struct Asked {
  int calls = 0;
  ProgramSelection seen;
  uint8_t *buffer = nullptr;
  std::function<int32_t(ProgramSelection &)> answer;
};
Asked g_asked;

int32_t ScriptedSelect(ProgramSelection &s) {
  ++g_asked.calls;
  g_asked.seen = s;
  return g_asked.answer ? g_asked.answer(s) : 0;
}

class SelectStatementTest : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    g_asked = Asked{};
    ProgramSelectHook = ScriptedSelect;
    SelectDialogWidth = 0;
    keepHeight_ = StrLibScreenHeight;
    StrLibScreenHeight = 1000;
    using tabletest::RawField;
    using comtest::Rec;
    const std::vector<RawField> towns = {{"TOWN", 'C', 10, 0}};
    const std::vector<RawField> people = {{"NAME", 'C', 12, 0}, {"TOWNNO", 'N', 6, 0}};
    tabletest::WriteBytes(dir_ / "TOWNS.DBF",
                          tabletest::BuildDbf(towns, {Rec(towns, {"Bonn"}), Rec(towns, {"Kiel"}), Rec(towns, {"Ulm"})}));
    tabletest::WriteBytes(dir_ / "PEOPLE.DBF",
                          tabletest::BuildDbf(people, {Rec(people, {"Anna", "1"}), Rec(people, {"Bert", "3"}),
                                                       Rec(people, {"Cleo", "2"}), Rec(people, {"Dora", "1"})}));
    WriteFile("PEOPLE.VX2", "POINT TOWNNO TO TOWNS\r\nCHOOSE TOWNNO WITH TOWN , 0\r\nKEY UPCASE(NAME) , 1\r\n");
    tabletest::WriteBytes(dir_ / "PLAIN.DBF", tabletest::BuildDbf(people, {Rec(people, {"Emil", "0"})}));
  }
  void TearDown() override {
    ProgramSelectHook_Reset();
    SelectDialogWidth = 0;
    StrLibScreenHeight = keepHeight_;
    ProgramTest::TearDown();
  }
  void Open(const std::string &table) {
    area = nullptr;
    ASSERT_EQ(OpenTableByFlags(table, area, otBase, nullptr), 0);
    ASSERT_NE(area, nullptr);
  }
  // The error of the program's last failing statement (captured; 0 when none).
  int32_t ErrorOf(const std::string &text) {
    ReleaseSymbols(nullptr, false, 1041);
    EXPECT_EQ(RunText("#ERROR 2\n" + text), 0) << text;
    return std::stoi(Sym("LASTERROR"));
  }
  // Element i of the integer array A.
  static int32_t Element(int32_t i) {
    ExprValue v;
    EXPECT_EQ(ReadArrayElement(kSymbolCodeBase + FindSymbolSlot("A", nullptr), i, v), 0);
    return v.integerValue;
  }
  int keepHeight_ = 0;
};

TEST_F(SelectStatementTest, ErrorsAskNothing) {
  struct Case {
    const char *program;
    int32_t error;
  };
  const std::string defs = "DEFINE S,I,1041,,-1\nDEFINE A[3],I,1041\n";
  area = nullptr;
  for (const Case &c : {Case{"RSUB 'x',TOWNNO,S", 7901}, Case{"RSEL 'x',S,0,''", 12201},
                        Case{"MSELECT 'x',A,0", 18901}})
    EXPECT_EQ(ErrorOf(defs + c.program), c.error) << c.program;
  Open("PLAIN");
  for (const Case &c : {Case{"RSEL 'x',S,0,''", 12203}, Case{"MSELECT 'x',A,0", 18903}})
    EXPECT_EQ(ErrorOf(defs + c.program), c.error) << c.program;
  Open("PEOPLE");
  const Case cases[] = {
      {"RSUB &NOSUCH,TOWNNO,S", 7902},
      {"RSUB 'x',NOSUCH,S", 7903},
      {"RSEL &NOSUCH,S,0,''", 12202},
      {"RSEL 'x',S,0,&NOSUCH", 12206},
      {"MSELECT &NOSUCH,A,0", 18902},
  };
  for (const Case &c : cases) EXPECT_EQ(ErrorOf(defs + c.program), c.error) << c.program;
  EXPECT_EQ(Sym("S"), "-1");
  // A KEY number whose compiled expression is gone.
  const uint16_t key = area->keyExpr;
  area->keyExpr = 999;
  EXPECT_EQ(ErrorOf(defs + "RSEL 'x',S,0,''"), 12204);
  EXPECT_EQ(ErrorOf(defs + "MSELECT 'x',A,0"), 18907);
  area->keyExpr = key;
  EXPECT_EQ(g_asked.calls, 0);

  // A symbol that cannot take the number: asked, then the assignment fails.
  EXPECT_EQ(ErrorOf("RSUB 'x',TOWNNO,NOSUCH"), 7904);
  EXPECT_EQ(ErrorOf("RSEL 'x',NOSUCH,0,''"), 12205);
  EXPECT_EQ(g_asked.calls, 2);
}

// 18904 to 18906 end the run at once, before the dialog.
TEST_F(SelectStatementTest, MselectWithoutAnIntegerArrayEndsTheRun) {
  Open("PEOPLE");
  struct Case {
    const char *program;
    const char *error;
  };
  // The report names the statement and the step that failed.
  for (const Case &c : {Case{"MSELECT 'x',NOSUCH,0", "18904"}, Case{"DEFINE A,I,1041\nMSELECT 'x',A,0", "18905"},
                        Case{"DEFINE A[3],C,1041\nMSELECT 'x',A,0", "18906"}}) {
    ReleaseSymbols(nullptr, false, 1041);
    std::string report;
    EXPECT_EQ(RunText(std::string("#ERROR 2\nDEFINE AFTER,I,1041,,0\n") + c.program + "\nMOV AFTER,1", &report), 1)
        << c.program;
    EXPECT_EQ(prgtest::ReportLines(report)[2], MsgText(1642) + " = MSELECT") << c.program;
    EXPECT_EQ(prgtest::ReportLines(report)[3], MsgText(1641) + " = " + c.error) << c.program;
    EXPECT_EQ(Sym("AFTER"), "0") << c.program;
  }
  EXPECT_EQ(g_asked.calls, 0);
}

// RSUB follows the field's link; the caption loses its quotes and comes in the Windows code
// page; New only with "1"; half the screen high; headless a user who cancels.
TEST_F(SelectStatementTest, RsubAssignsTheChosenRecord) {
  Open("PEOPLE");
  g_asked.answer = [](ProgramSelection &) { return 3; };
  EXPECT_EQ(ErrorOf("DEFINE S,I,1041,,-1\nRSUB 'Stadt f\x81r',townno,S,1"), 0);
  EXPECT_EQ(Sym("S"), "3");
  const ProgramSelection &s = g_asked.seen;
  EXPECT_EQ(s.area, area);
  EXPECT_EQ(s.field, 2);
  EXPECT_EQ(s.caption, "Stadt f\xFCr");
  EXPECT_TRUE(s.newAllowed);
  EXPECT_FALSE(s.multi);
  EXPECT_EQ(s.height, 500);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.searchText, "");

  for (const char *flag : {"0", "", "11"}) {
    EXPECT_EQ(ErrorOf(std::string("DEFINE S,I,1041,,-1\nRSUB '',TOWNNO,S,") + flag), 0);
    EXPECT_FALSE(g_asked.seen.newAllowed) << flag;
    EXPECT_EQ(g_asked.seen.caption, "") << flag;
  }

  ProgramSelectHook_Reset();
  EXPECT_EQ(ErrorOf("DEFINE S,I,1041,,-1\nRSUB 'x',TOWNNO,S"), 0);
  EXPECT_EQ(Sym("S"), "0");
}

// Every selection statement opens the dialog as wide as a selection statement last left it.
TEST_F(SelectStatementTest, TheDialogWidthIsRemembered) {
  Open("PEOPLE");
  g_asked.answer = [](ProgramSelection &s) {
    s.width += 40;
    return 1;
  };
  EXPECT_EQ(ErrorOf("DEFINE S,I,1041\nDEFINE A[3],I,1041\nRSUB 'x',TOWNNO,S\nRSEL 'x',S,0,''\nMSELECT 'x',A,0"), 0);
  EXPECT_EQ(g_asked.calls, 3);
  EXPECT_EQ(g_asked.seen.width, 80);
  EXPECT_EQ(SelectDialogWidth, 120);
}

// RSEL lists the current table by its KEY expression through the program's buffer; the
// program's record and buffer are as they were afterwards.
TEST_F(SelectStatementTest, RselListsTheCurrentTable) {
  Open("PEOPLE");
  g_asked.answer = [this](ProgramSelection &s) {
    g_asked.buffer = s.buffer;
    std::memset(s.buffer, 'X', static_cast<size_t>(area->recordLength));
    area->currentRecord = 4;
    return 4;
  };
  EXPECT_EQ(ErrorOf("DEFINE S,I,1041,,-1\nDEFINE N,C,1041,,''\nGO 2\nRSEL 'Wer?',S,1,'ber'\nMOV N,NAME"), 0);
  EXPECT_EQ(Sym("S"), "4");
  EXPECT_EQ(Sym("N"), "Bert");
  EXPECT_EQ(area->currentRecord, 2);
  const ProgramSelection &s = g_asked.seen;
  EXPECT_EQ(s.area, area);
  EXPECT_EQ(s.field, 0);
  EXPECT_EQ(s.lineExpr, PrjExpression(area->keyExpr));
  EXPECT_NE(g_asked.buffer, nullptr);
  EXPECT_EQ(s.caption, "Wer?");
  EXPECT_EQ(s.searchText, "ber");
  EXPECT_TRUE(s.newAllowed);
  EXPECT_FALSE(s.multi);

  // One pair of quotes goes.
  EXPECT_EQ(ErrorOf("DEFINE S,I,1041,,-1\nRSEL 'x',S,0,'\"B\"'"), 0);
  EXPECT_EQ(g_asked.seen.searchText, "\"B\"");
  EXPECT_FALSE(g_asked.seen.newAllowed);
}

// MSELECT: the chosen records up to the first 0, then the record returned; none returned
// (Cancel) is the user break and stores nothing; an array too short for them gives 18908.
TEST_F(SelectStatementTest, MselectFillsTheArray) {
  Open("PEOPLE");
  g_asked.answer = [](ProgramSelection &s) {
    s.chosen = {2, 4, 0, 3};
    return 2;
  };
  EXPECT_EQ(ErrorOf("DEFINE A[4],I,1041\nMSELECT 'Welche?',A,1"), 0);
  EXPECT_EQ(Element(1), 2);
  EXPECT_EQ(Element(2), 4);
  EXPECT_EQ(Element(3), 2);
  EXPECT_EQ(ArrayElementsWritten(SymbolSlot(FindSymbolSlot("A", nullptr))->arrayNumber), 3);
  const ProgramSelection &s = g_asked.seen;
  EXPECT_TRUE(s.multi);
  EXPECT_EQ(s.field, 0);
  EXPECT_EQ(s.searchText, "1");
  EXPECT_TRUE(s.newAllowed);
  EXPECT_EQ(s.caption, "Welche?");

  EXPECT_EQ(ErrorOf("DEFINE A[2],I,1041\nMSELECT 'x',A,0"), 18908);
  EXPECT_EQ(g_asked.seen.searchText, "0");
  EXPECT_FALSE(g_asked.seen.newAllowed);
  EXPECT_EQ(Element(2), 4);

  g_asked.answer = [](ProgramSelection &s) {
    s.chosen = {3, 0};
    return 0;
  };
  EXPECT_EQ(ErrorOf("DEFINE A[3],I,1041\nMSELECT 'x',A,0"), 99);
  EXPECT_EQ(ArrayElementsWritten(SymbolSlot(FindSymbolSlot("A", nullptr))->arrayNumber), 0);
}

}  // namespace
