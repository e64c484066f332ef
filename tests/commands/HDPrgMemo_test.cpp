// Memo output of programs: OUTTEXT (also through a RELATE link), WRMEMO and RDMEMO.
#include <gtest/gtest.h>

#include "commands/HDPrgOut.h"
#include "engine/HDMemo.h"
#include "tests/commands/HDPrg_testutil.h"
#include "tests/engine/HDSym_fixture.h"

namespace {

using comtest::ReadText;

// A memo file whose block 1 holds text and its end mark.
void WriteDbt(const std::filesystem::path &path, const std::string &text) {
  // Block 0 is the header: 512 zero bytes whose first four take the number of the next free block,
  // lowest byte first. The text follows at offset 512, which is block 1.
  std::string file(512, '\0');
  // The extra 1 counts the end mark and 511 rounds up to whole blocks: 205 characters need one
  // block and give 2, while 512 characters spill into a second block and give 3.
  const uint32_t next = 1 + static_cast<uint32_t>((text.size() + 1 + 511) / 512);
  for (int i = 0; i < 4; ++i) file[static_cast<size_t>(i)] = static_cast<char>((next >> (8 * i)) & 0xFF);
  file += text;
  file += '\x1A';
  file.resize(512 * next, '\0');
  std::ofstream(path, std::ios::binary) << file;
}

class ProgramMemo : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // NOTES holds "1", the block WriteDbt fills. The last number of REL matches the area opened as
    // 2 below; that of BAD is 3, which this fixture never opens.
    main_ = symtest::OpenTestTable(1, dir_ / "MAIN.DBF",
                                   {{"NAME", ftChar, 10}, {"NOTES", ftMemo, 10}, {"REL", ftRelate, 6, 0, 2},
                                    {"BAD", ftRelate, 6, 0, 3}, {"WORD", ftChar, 6}},
                                   {{"x", "1", "1", "1", "abc"}});
    other_ = symtest::OpenTestTable(2, dir_ / "OTHER.DBF", {{"NOTE2", ftMemo, 10}}, {{"1"}});
    // Run hands this buffer to the interpreter as the current record, so it must hold record 1
    // before a program starts.
    symtest::LoadRecord(main_, 1, main_->buffer1.data());
  }
  void TearDown() override {
    symtest::CloseTestTable(1);
    symtest::CloseTestTable(2);
    ProgramTest::TearDown();
  }
  // The statement error the program ends with (captured; 0 when none).
  int32_t Run(const std::string &text) {
    // With this line a failing statement still lets InterpretProgram return 0, and its error
    // number is picked up from LASTERROR.
    WriteFile("T.PRF", "#ERROR 2\n" + text);
    HProgram prog;
    std::string err;
    WorkArea *a = main_;
    uint8_t *buffer = main_->buffer1.data();
    NExType *filter = nullptr;
    EXPECT_EQ(InterpretProgram(prog, "T.PRF", a, buffer, filter, "", &memo, err, false, false, false, false, false),
              0)
        << err;
    return std::stoi(Sym("LASTERROR"));
  }
  WorkArea *main_ = nullptr, *other_ = nullptr;
};

TEST_F(ProgramMemo, OutTextWritesTheWholeMemo) {
  // 201 characters: written in pieces of 200 and 1; the CR LF pairs at the end are dropped.
  const std::string text(201, 'm');
  WriteDbt(dir_ / "MAIN.DBT", text + "\r\n\r\n");
  EXPECT_EQ(Run("STRM OUT.TXT,O\nOUTTEXT NOTES\n"), 0);
  EXPECT_EQ(ReadText(dir_ / "OUT.TXT"), text);
}

TEST_F(ProgramMemo, OutTextThroughARelateLinkAndPastTheOldLimit) {
  // Longer than the 65,520 bytes the memo buffer once held: nothing is cut.
  std::string text;
  // The numbered lines differ from each other, so a lost, repeated or swapped piece would show in
  // the comparison.
  for (int i = 0; text.size() < 70000; ++i) text += "line " + std::to_string(i) + "\r\n";
  // The text must not finish with CR LF, because OUTTEXT drops that and the file would no longer
  // equal it.
  text += "end";
  WriteDbt(dir_ / "OTHER.DBT", text);
  EXPECT_EQ(Run("STRM LONG.TXT,O\nOUTTEXT REL.NOTE2\n"), 0);
  EXPECT_EQ(ReadText(dir_ / "LONG.TXT"), text);
}

TEST_F(ProgramMemo, WrMemoWritesALongMemoWhole) {
  std::string text;
  for (int i = 0; text.size() < 70000; ++i) text += "row " + std::to_string(i) + "\r\n";
  WriteDbt(dir_ / "MAIN.DBT", text);
  EXPECT_EQ(Run("WRMEMO NOTES,LONG.TXT\n"), 0);
  EXPECT_EQ(ReadText(dir_ / "LONG.TXT"), text);
}

TEST_F(ProgramMemo, OutTextErrors) {
  WriteDbt(dir_ / "MAIN.DBT", "x");
  // Before the dot, an unknown field, a field that is no link and a link to an unopened table each
  // have their own error. Behind a link, a missing field and a non-memo field share 1818.
  struct {
    const char *spec;
    int32_t error;
  } cases[] = {{"NOSUCH", 1818}, {"NAME", 1819},      {"NOSUCH.NOTE2", 1811}, {"NAME.NOTE2", 1812},
               {"BAD.NOTE2", 1813}, {"REL.NOSUCH", 1818}, {"REL.NAME", 1818}};
  for (const auto &c : cases) EXPECT_EQ(Run(std::string("OUTTEXT ") + c.spec + "\n"), c.error) << c.spec;
}

TEST_F(ProgramMemo, WriteAndReadMemoFiles) {
  WriteDbt(dir_ / "MAIN.DBT", "first\r\nsecond");
  EXPECT_EQ(Run("WRMEMO NOTES,M.TXT\n"), 0);
  EXPECT_NE(ReadText(dir_ / "M.TXT").find("first\r\nsecond"), std::string::npos);
  std::ofstream(dir_ / "IN.TXT", std::ios::binary) << "new text\r\n";
  // OUTTEXT runs in the same program, so it shows the memo just read in; it also drops the CR LF
  // that ends IN.TXT.
  EXPECT_EQ(Run("RDMEMO NOTES,IN.TXT\nSTRM OUT.TXT,O\nOUTTEXT NOTES\n"), 0);
  EXPECT_EQ(ReadText(dir_ / "OUT.TXT"), "new text");
  EXPECT_EQ(Run("WRMEMO ,M.TXT\n"), 14301);
  EXPECT_EQ(Run("WRMEMO NOTES,M.TXT,X\n"), 14304);
  EXPECT_EQ(Run("RDMEMO NOTES,M.TXT,256\n"), 14404);
  EXPECT_EQ(Run("RDMEMO NAME,M.TXT\n"), 14419);
}

// EDM: the memo editor on a memo field of the current table, its caption and font size.
TEST_F(ProgramMemo, EditMemoOpensTheEditor) {
  WriteDbt(dir_ / "MAIN.DBT", "first\r\nsecond");
  // Static, so that the hook's lambda can reach it without a capture; it is therefore reset by
  // hand.
  static MemoEditSession seen;
  seen = MemoEditSession();
  const MemoEditorFn saved = MemoEditorHook;
  MemoEditorHook = [](MemoEditSession &s) {
    seen.caption = s.caption;
    seen.editable = s.editable;
    seen.lines = s.lines;
    seen.fontSize = s.fontSize;
  };
  const int32_t savedSize = MemoFontSize;
  MemoFontSize = 13;
  EXPECT_EQ(Run("EDM notes"), 0);
  EXPECT_EQ(seen.caption, MsgText(355) + "\"NOTES\"");
  EXPECT_TRUE(seen.editable);
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(seen.fontSize, 13);
  MemoFontSize = savedSize;
  // The hook and the font size are globals, so both are put back before the error cases.
  MemoEditorHook = saved;

  EXPECT_EQ(Run("EDM NOSUCH"), 12102);
  EXPECT_EQ(Run("EDM NAME"), 12103);
  EXPECT_EQ(Run("EDM REL"), 12103);
  ReleaseSymbols(nullptr, false, 1041);
  // RunText is used because Run would pass main_ as the current table.
  EXPECT_EQ(RunText("#ERROR 2\nEDM NOTES"), 0);  // no current table
  EXPECT_EQ(Sym("LASTERROR"), "12101");
}

}  // namespace
