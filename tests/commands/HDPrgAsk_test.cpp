// Statements that ask the user, run as small programs against scripted dialogs, and the
// rules of the program dialogs on their models.
#include <gtest/gtest.h>

#include <functional>

#include "commands/HDPrgAsk.h"
#include "support/HSRunBreak.h"
#include "support/HSstr1.h"
#include "tests/commands/HDPrg_testutil.h"
#include "tests/common/vx_kill.h"

namespace {

using prgtest::ProgramTest;
using prgtest::ReportLines;

// ---- scripted dialogs

struct Script {
  // The installed hook passes copies of caption and label here, so a script may only change the
  // statement's text; edits to the other two are lost.
  std::function<bool(std::string &caption, std::string &label, std::string &text, int32_t left, int32_t top)> input;
  std::function<void(const std::string &caption, const std::string &text, int32_t mask, int32_t &answer,
                     int32_t &ticked)>
      request;
  std::function<bool(OptionDialogModel &)> options;
  std::function<bool(OptionListModel &)> optionList;
  std::function<bool(ChoiceListModel &)> choiceList;
  std::function<bool(RecordListModel &)> recordList;
  std::function<int32_t(int32_t, int32_t, int32_t)> date;
  std::function<bool(uint32_t &)> colour;
  std::function<std::string(const std::string &, bool)> folder;
  std::function<bool(const FilePickRequest &, std::vector<FileSelectPick> &)> files;
  // Raised by each hook before it forwards. Tests compare it to prove that a refused statement
  // opened no dialog.
  int calls = 0;
};
// The hook lambdas capture nothing and reach the running test's Script through this pointer. It
// points into the fixture, so it is valid only between SetUp and TearDown.
Script *script = nullptr;

// Routes the program's dialogs to the current Script. A hook calls its handler without checking
// that the test set one: an empty std::function throws std::bad_function_call, so a dialog the
// test did not expect cannot pass as an answered one.
void InstallScript() {
  AskInputTextHook_Set([](const std::string &caption, const std::string &label, std::string &text, int32_t,
                          WindowHandle, int32_t left, int32_t top, bool, bool, int32_t, int32_t, int32_t) {
    ++script->calls;
    std::string c = caption, l = label;
    const bool ok = script->input(c, l, text, left, top);
    // Acts as a user who moved the box before closing it. The next box should open at this place:
    // a box opened at -1,-1 leaves 9,19, and one opened there leaves 19,39.
    LastInputLeft = left + 10;
    LastInputTop = top + 20;
    return ok;
  });
  ShowRequestHook_Set([](WindowHandle, const std::string &caption, const std::string &text, int32_t mask,
                         int32_t &answer, int32_t &ticked) {
    ++script->calls;
    script->request(caption, text, mask, answer, ticked);
  });
  ProgramDialogHooks h;
  // The comma operator counts the call first and then returns the handler's own result. The window
  // handle is dropped, since no real window is opened.
  h.optionDialog = [](OptionDialogModel &m, WindowHandle) { return ++script->calls, script->options(m); };
  h.optionList = [](OptionListModel &m, WindowHandle) { return ++script->calls, script->optionList(m); };
  h.choiceList = [](ChoiceListModel &m, WindowHandle) { return ++script->calls, script->choiceList(m); };
  h.recordList = [](RecordListModel &m, WindowHandle) { return ++script->calls, script->recordList(m); };
  h.date = [](int32_t d, int32_t f, int32_t y, WindowHandle) { return ++script->calls, script->date(d, f, y); };
  h.colour = [](uint32_t &c, WindowHandle) { return ++script->calls, script->colour(c); };
  h.folder = [](const std::string &s, bool drives, WindowHandle) {
    return ++script->calls, script->folder(s, drives);
  };
  h.files = [](const FilePickRequest &r, std::vector<FileSelectPick> &p, WindowHandle) {
    return ++script->calls, script->files(r, p);
  };
  ProgramDialogHooks_Set(h);
}

class AskTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    script = &s;
    InstallScript();
    // Zero stands for no remembered place, and the first dialog of a test is then handed -1.
    // Without the reset, a place left by another test would show up in the expected positions.
    LastOptionLeft = LastOptionTop = 0;
  }
  void TearDown() override {
    // The hooks go before script is cleared, so no installed lambda is left that would dereference
    // a null pointer.
    AskInputTextHook_Set(nullptr);
    ShowRequestHook_Set(nullptr);
    ProgramDialogHooks_Set({});
    LastInputLeft = LastInputTop = 0;
    LastOptionLeft = LastOptionTop = 0;
    script = nullptr;
    ProgramTest::TearDown();
  }
  // The error the program's last failing statement gave (captured; 0 when none).
  int32_t ErrorOf(const std::string &text) {
    // One test runs many programs that define the same names, so symbols kept from the previous
    // run are released first. Otherwise a later check could read an old value.
    ReleaseSymbols(nullptr, false, 1041);
    // With the #ERROR 2 line in front, a failing statement is noted in LASTERROR and the run goes
    // on. RunText must therefore return 0 even for programs that are meant to fail; anything else
    // means the run itself was ended.
    EXPECT_EQ(RunText("#ERROR 2\n" + text), 0) << text;
    return std::stoi(Sym("LASTERROR"));
  }
  // The error that ended the run ("" when it ended well).
  std::string EndError(const std::string &text) {
    ReleaseSymbols(nullptr, false, 1041);
    std::string report;
    // No #ERROR 2 is added here, so an error normally stops the run. A failed run with an empty
    // report is a user break, while an error leaves a report.
    if (RunText(text, &report) == 0) return "";
    if (report.empty()) return "break";
    // The fourth report line carries the number, as in "Error number = 13402"; the third names the
    // statement.
    return ReportLines(report)[3];
  }
  // GoogleTest builds a new fixture for each test, so handlers and the call count start empty
  // every time.
  Script s;
};

// ---- boxes and input

TEST_F(AskTest, KbdStoresTheAnswerAsTextOrNumber) {
  std::string seenCaption, seenLabel, seenText;
  s.input = [&](std::string &caption, std::string &label, std::string &text, int32_t, int32_t) {
    seenCaption = caption;
    seenLabel = label;
    seenText = text;
    // The quote inside the answer shows that a text answer is stored as typed and not parsed as a
    // quoted operand.
    text = "it's new";
    return true;
  };
  EXPECT_EQ(ErrorOf("DEFINE S,C,1041,,'old'\nKBD 'Your name?',S"), 0);
  EXPECT_EQ(Sym("S"), "it's new");
  EXPECT_EQ(seenCaption, "Input");
  EXPECT_EQ(seenLabel, "Your name?");
  EXPECT_EQ(seenText, "old");

  // With "N" the answer is taken as an expression; an empty one is 0.
  struct Case {
    const char *answer;
    const char *stored;
  };
  // N starts at 9, so the 0 stored for an empty answer cannot be mistaken for a symbol left alone.
  for (const Case &c : {Case{"", "0"}, Case{"2+3", "5"}, Case{"-7", "-7"}}) {
    s.input = [&](std::string &, std::string &, std::string &text, int32_t, int32_t) {
      text = c.answer;
      return true;
    };
    EXPECT_EQ(ErrorOf("DEFINE N,I,1041,,9\nKBD 'How many?',N,N"), 0) << c.answer;
    EXPECT_EQ(Sym("N"), c.stored) << c.answer;
  }
}

TEST_F(AskTest, KbdCancelIsAUserBreakAndThePlaceIsRemembered) {
  std::vector<std::pair<int32_t, int32_t>> places;
  s.input = [&](std::string &, std::string &, std::string &, int32_t left, int32_t top) {
    places.emplace_back(left, top);
    // The size is taken after the push: calls one and two see 1 and 2 and accept, call three sees
    // 3 and cancels.
    return places.size() < 3;
  };
  // The break ends the run at the third KBD, so the MOV behind it is not reached and S keeps 'x'.
  // The two accepted boxes did not change the text either.
  EXPECT_EQ(EndError("DEFINE S,C,1041,,'x'\nKBD 'a',S\nKBD 'b',S\nKBD 'c',S\nMOV S,'after'"), "break");
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0], std::make_pair(-1, -1));  // centred at first
  EXPECT_EQ(places[1], std::make_pair(9, 19));
  EXPECT_EQ(places[2], std::make_pair(19, 39));
  EXPECT_EQ(Sym("S"), "x");

  struct Case {
    const char *operands;
    int32_t error;
  };
  s.input = [](std::string &, std::string &, std::string &, int32_t, int32_t) { return true; };
  // Empty operands hold their place. In the first three cases the bad value is the sixth, seventh
  // and eighth operand, and each has its own error number. The last two cases fail on a name that
  // does not exist, once as the target and once in the prompt.
  for (const Case &c : {Case{"'a',S,,,,x", 3203}, Case{"'a',S,,,,1,y", 3204}, Case{"'a',S,,,,1,2,z", 3205},
                        Case{"'a',NOSUCH", 3202}, Case{"&NOSUCH,S", 3201}})
    EXPECT_EQ(ErrorOf(std::string("DEFINE S,C,1041,,x\nKBD ") + c.operands), c.error) << c.operands;
}

TEST_F(AskTest, ReqStoresTheButtonOfTheBox) {
  struct Case {
    const char *flags;
    int answer;
    const char *caption;
  };
  // REQ is answered by the test utility's message box and not by Script. The caption follows from
  // the flags: 0 gives "Notice", the other values tried give "Question". The two rounds with 36
  // differ only in the answer, which shows that the stored number comes from the box.
  for (const Case &c : {Case{"36", 6, "Question"}, Case{"36", 7, "Question"}, Case{"0", 1, "Notice"},
                        Case{"2", 3, "Question"}, Case{"5", 4, "Question"}}) {
    // The recorded texts are cleared in each round, so the size check below means exactly one box
    // for this statement.
    prgtest::BoxTexts().clear();
    prgtest::BoxAnswer = c.answer;
    EXPECT_EQ(ErrorOf(std::string("DEFINE A,I,1041,,0\nREQ 'Go on?',") + c.flags + ",A"), 0);
    EXPECT_EQ(Sym("A"), std::to_string(c.answer));
    ASSERT_EQ(prgtest::BoxTexts().size(), 1u);
    EXPECT_EQ(prgtest::BoxTexts()[0], std::string(c.caption) + "|Go on?");
  }
  EXPECT_EQ(ErrorOf("DEFINE A,I,1041,,0\nREQ 'x',yes,A"), 7802);
}

TEST_F(AskTest, XreqSplitsCaptionAndTextAtTheMark) {
  // The program's text is in code page 437; its mark becomes character 167.
  std::string mark(1, '\x15');
  TranslateLongStr(mark, kOemToAnsi);
  // A fatal check, because the split tested below depends on this translation.
  ASSERT_EQ(mark, "\xA7");
  std::string caption, text;
  int32_t mask = 0;
  s.request = [&](const std::string &c, const std::string &t, int32_t m, int32_t &answer, int32_t &ticked) {
    caption = c;
    text = t;
    mask = m;
    answer = kReqYes;
    ticked = 1;
  };
  // The escape \x15 ends at the S only because S is no hexadecimal digit. A text starting with A
  // to F would be swallowed into the escape and needs a split literal.
  EXPECT_EQ(ErrorOf("DEFINE A,I,1041,,0\nDEFINE TK,I,1041,,0\nXREQ 'Backup\x15Save now?',22,A,TK"), 0);
  EXPECT_EQ(caption, "Backup");
  EXPECT_EQ(text, "Save now?");
  EXPECT_EQ(mask, 22);
  EXPECT_EQ(Sym("A"), "2");
  EXPECT_EQ(Sym("TK"), "1");

  EXPECT_EQ(ErrorOf("XREQ 'Plain',0"), 0);  // no symbols: nothing stored
  EXPECT_EQ(caption, "Notice");
  // Mask 0 reaches the dialog as 1. Without a mark in the text the caption is chosen from the
  // mask: "Notice" here, "Question" for 6 below.
  EXPECT_EQ(mask, 1);
  EXPECT_EQ(ErrorOf("XREQ 'Plain',6"), 0);
  EXPECT_EQ(caption, "Question");

  const int before = s.calls;
  // 256 and -1 lie just outside the accepted range and x is no number; the three share one error.
  for (const char *bad : {"256", "-1", "x"}) EXPECT_EQ(ErrorOf(std::string("XREQ 'a',") + bad), 16803) << bad;
  EXPECT_EQ(s.calls, before);  // no box for a bad mask

  // The escape answer is not stored like a button. It ends the run as a user break.
  s.request = [](const std::string &, const std::string &, int32_t, int32_t &answer, int32_t &) { answer = kReqEsc; };
  EXPECT_EQ(EndError("XREQ 'a',1"), "break");
}

// ---- option dialog

TEST(OptionDialogRules, MasksAndOneOfMany) {
  OptionDialogModel m;
  m.count = 3;
  // Bit n-1 belongs to box n, so 5 (binary 101) ticks boxes 1 and 3. The -1 applied next changes
  // nothing, although it has every bit set.
  m.ApplyMask(5);
  EXPECT_EQ(m.Mask(), 5);
  m.ApplyMask(-1);
  EXPECT_EQ(m.Mask(), 5);
  m.SetEnabled(2, false);
  m.SetChecked(1, false);
  m.ApplyMask(7);  // box 2 is disabled: its bit is skipped
  EXPECT_EQ(m.Mask(), 5);
  m.SetChecked(1, false);
  // Only box 3 is ticked before this (mask 4), and the click adds box 2, giving 6. Click does not
  // look at the enabled flag, unlike ApplyMask above.
  m.Click(2);
  EXPECT_EQ(m.Mask(), 6);

  OptionDialogModel x;
  x.count = 4;
  x.exclusive = true;
  // Bits are applied from box 1 upwards and each tick clears the one before: 1, then 2, then 4
  // remains, which is 0b1000.
  x.ApplyMask(0b1011);  // several bits: the last of them stays
  EXPECT_EQ(x.Mask(), 0b1000);
  x.ApplyMask(0);  // cannot clear the ticked box
  EXPECT_EQ(x.Mask(), 0b1000);
  x.Click(4);  // clicking the ticked box leaves it ticked
  EXPECT_EQ(x.Mask(), 0b1000);
  // In an exclusive dialog the tick moves only when another box is ticked; box 4 is cleared as box
  // 2 takes over.
  x.Click(2);
  EXPECT_EQ(x.Mask(), 0b0010);
  // Box numbers run from 1 to count, here 4, so both 9 and 0 fall outside and leave the mask as it
  // was.
  x.SetChecked(9, true);  // not created: ignored
  x.SetChecked(0, true);
  EXPECT_EQ(x.Mask(), 0b0010);

  // A caption in single quotes loses them; code page 437 becomes Windows-1252.
  x.SetCaption(1, "'Stra\xE1" "e'");
  x.SetCaption(2, "plain'");
  x.SetCaption(5, "none");
  // Byte E1 in code page 437 and DF in Windows-1252 are the same letter, the German sharp s. The
  // literals are split because the e that follows would otherwise be read as part of the
  // hexadecimal escape.
  EXPECT_EQ(x.labels[0], "Stra\xDF" "e");
  // Quotes are stripped only as a pair, so a lone closing quote stays part of the caption.
  EXPECT_EQ(x.labels[1], "plain'");
  // Box 5 does not exist in a dialog of 4, so its caption was dropped and did not land in the last
  // label.
  EXPECT_EQ(x.labels[3], "");
}

TEST_F(AskTest, OptExeStartsFromTheMaskAndStoresTheTicks) {
  OptionDialogModel seen;
  s.options = [&](OptionDialogModel &m) {
    // The copy is taken before the clicks, so seen holds what the statements set up, not what the
    // user made of it.
    seen = m;
    m.Click(1);  // 1 and 3 ticked: now 3
    m.Click(2);  // now 2 and 3
    LastOptionLeft = 120;
    LastOptionTop = 80;
    return true;
  };
  // OPT.EXE M uses the symbol both ways: its 5 is the start mask and the result is written back.
  // OPT.RES and OPT.ONE run after the dialog has closed, so the ticks must outlive it. R2 and ONE
  // start at 9 so that an unwritten symbol shows.
  EXPECT_EQ(ErrorOf("DEFINE M,I,1041,,5\nDEFINE R2,I,1041,,9\nDEFINE ONE,I,1041,,9\n"
                    "OPT.INI 3,''\nOPT.LBL 1,'First'\nOPT.LBL 2,'Second'\nOPT.EXE M\n"
                    "OPT.RES 2,R2\nOPT.ONE ONE\n"),
            0);
  EXPECT_EQ(seen.count, 3);
  EXPECT_EQ(seen.Mask(), 5);
  EXPECT_EQ(seen.caption, "Options of T.PRF");
  EXPECT_EQ(seen.labels[0], "First");
  EXPECT_EQ(seen.labels[1], "Second");
  EXPECT_EQ(seen.left, -1);
  EXPECT_EQ(Sym("M"), "6");
  EXPECT_EQ(Sym("R2"), "1");
  // Boxes 2 and 3 are both ticked; OPT.ONE gives the lower number.
  EXPECT_EQ(Sym("ONE"), "2");

  // The next dialog of the run opens where the last one closed.
  EXPECT_EQ(ErrorOf("OPT.INI 2,'Twice'\nOPT.EXE\nOPT.INI 2,'Twice'\nOPT.ENB 1,0\nOPT.SET 2,1\nOPT.EXE\n"), 0);
  // The program opens two dialogs and seen is overwritten by each, so these checks concern the
  // second one.
  EXPECT_EQ(seen.caption, "Twice");
  EXPECT_EQ(seen.left, 120);
  EXPECT_EQ(seen.top, 80);
  EXPECT_FALSE(seen.enabled[0]);
  EXPECT_TRUE(seen.checked[1]);

  // A handler returning false is the user cancelling, which ends the run as a break.
  s.options = [](OptionDialogModel &) { return false; };
  EXPECT_EQ(EndError("OPT.INI 2,'x'\nOPT.EXE"), "break");
}

TEST_F(AskTest, OptionStatementErrors) {
  struct Case {
    const char *program;
    int32_t error;
  };
  // No options handler is set, so each case must fail before a dialog would open. OPT.LBL,
  // OPT.SET, OPT.ENB and OPT.EXE without a preceding OPT.INI have errors of their own. In the last
  // case two statements fail and LASTERROR keeps the later one: 10004 replaces 10102.
  for (const Case &c : {
           Case{"OPT.INI 25,'x'", 9802}, Case{"OPT.INI 0,'x'", 9802}, Case{"OPT.INI a,'x'", 9802},
           Case{"OPT.INI 2,'x',0,0,wide", 9804}, Case{"OPT.LBL 1,'x'", 9904}, Case{"OPT.SET 1,1", 10004},
           Case{"OPT.ENB 1,1", 10805}, Case{"OPT.EXE", 10104}, Case{"OPT.INI 2,'x'\nOPT.SET a,1", 10001},
           Case{"OPT.INI 2,'x'\nOPT.ENB 1,b", 10804}, Case{"DEFINE R,I\nOPT.RES 25,R", 10201},
           Case{"DEFINE R,I\nOPT.RES 0,R", 10201}, Case{"OPT.WR 'o.txt'", 16001}, Case{"OPT.RD 'o.txt'", 15901},
           Case{"DEFINE S,C,,,abc\nOPT.INI 2,'x'\nOPT.EXE S", 10102},
           // the dialog is gone after OPT.EXE, even after its error
           Case{"DEFINE S,C,,,abc\nOPT.INI 2,'x'\nOPT.EXE S\nOPT.SET 1,1", 10004},
       })
    EXPECT_EQ(ErrorOf(c.program), c.error) << c.program;
}

TEST_F(AskTest, OptionFilesRoundTrip) {
  WriteFile("IN.OPT", "; ticks\n1,1\n\n3,1\n2,0\n");
  s.options = [](OptionDialogModel &) { return true; };
  EXPECT_EQ(ErrorOf("OPT.INI 3,'x'\nOPT.RD IN.OPT\nOPT.EXE\nOPT.WR OUT.OPT"), 0);
  // Comment and blank lines are skipped on reading and the order of the lines does not matter.
  // Writing gives one line for each box in number order, with CR LF ends.
  EXPECT_EQ(comtest::ReadText(dir_ / "OUT.OPT"), "1,1\r\n2,0\r\n3,1\r\n");
  WriteFile("BAD.OPT", "1,1\nx,1\n2,1\n");
  // The bad second line makes the statement fail, although the lines around it are valid. A
  // missing file has a different number, 15903.
  EXPECT_EQ(ErrorOf("OPT.INI 3,'x'\nOPT.RD BAD.OPT"), 15904);
  EXPECT_EQ(ErrorOf("OPT.INI 3,'x'\nOPT.RD NONE.OPT"), 15903);
}

// OPT.WR over an options file on a disk that fills up or fails: told failed, the old file stays
// byte for byte (never emptied or cut short). OPT.RD of a file whose read fails part-way is an
// error, never an end with the later boxes unset, which OPT.WR would then write back.
TEST_F(AskTest, OptionFilesOnAFailingDisk) {
  s.options = [](OptionDialogModel &) { return true; };
  const std::string old = "1,0\r\n2,1\r\n3,0\r\n";
  const std::string whole = "1,1\r\n2,0\r\n3,1\r\n";
  // Carries its own #ERROR 2 because it goes through RunText directly. ErrorOf would report a test
  // failure when the injected fault hits the reading of the program itself.
  const std::string program = "#ERROR 2\nOPT.INI 3,'x'\nOPT.RD IN.OPT\nOPT.EXE\nOPT.WR OUT.OPT\n";
  auto run = [&]() -> int32_t {
    // The negative value keeps a failed run apart from the positive statement errors that the
    // checks below look for.
    if (const int32_t r = RunText(program); r != 0) return -r;  // the program itself not read
    return std::stoi(Sym("LASTERROR"));
  };
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          // Both files are written anew for each failure point, because an earlier round may have
          // replaced OUT.OPT.
          WriteFile("IN.OPT", "; ticks\n1,1\n\n3,1\n2,0\n");
          WriteFile("OUT.OPT", old);
        },
        run,
        [&](int point, int32_t r) {
          const std::string now = comtest::ReadText(dir_ / "OUT.OPT");
          // Success may be told only when the complete new content is there. A result of 0 with
          // the old or a partial file would be a lost write that nobody hears of.
          if (r == 0) EXPECT_EQ(now, whole) << point;
          if (r == 16003) {
            ++told;
            EXPECT_EQ(now, old) << point;
          }
        },
        err, 100);
    // Guards against an empty test: with no failure point, or none that reached OPT.WR, the checks
    // above would pass without having checked anything.
    EXPECT_GT(points, 0);
    EXPECT_GT(told, 0);
  }
  std::string lines = "; ticks\n";
  // Adds roughly 180,000 bytes of comments in front of the ticks. A read that breaks off among
  // them has seen no box yet, so treating the fault as the end of the file would look like a valid
  // file with nothing ticked.
  for (int i = 0; i < 3000; ++i) lines += "; a comment line long enough to need more than one read " + std::to_string(i) + "\n";
  lines += "1,1\n3,1\n2,0\n";
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachRead(
        [&] {
          WriteFile("IN.OPT", lines);
          WriteFile("OUT.OPT", old);
        },
        run,
        [&](int point, int32_t r) {
          const std::string now = comtest::ReadText(dir_ / "OUT.OPT");
          // If the fault were taken for the end of the file, OPT.WR would store missing ticks and
          // the run would still give 0; the comparison with the whole file catches that.
          if (r == 0) EXPECT_EQ(now, whole) << point;
          if (r == 15903) ++told;
        },
        err, 200);
    EXPECT_GT(points, 1);
    // More than one failing point must end in OPT.RD's own error, so a fault at the very start of
    // reading is not enough to pass.
    EXPECT_GT(told, 1);
  }
}

// ---- ordered option list

TEST(OptionListRules, ArrowsSwapsAndDisabledLines) {
  // Entries are counted from 1 and lines from 0, so line n belongs to entries[n + 1]. Slot 0 stays
  // unused in this test.
  OptionListBuffer entries{};
  OptionListModel m;
  m.entries = &entries;
  for (int i = 1; i <= 4; ++i) {
    entries[static_cast<size_t>(i)] = {"E" + std::to_string(i), i, 0, 1};
    m.lines.push_back({"E" + std::to_string(i), false});
  }
  entries[3].enabled = 0;  // line 2
  m.selected = 0;
  EXPECT_FALSE(m.UpAllowed());
  EXPECT_TRUE(m.DownAllowed());
  m.MoveDown();
  EXPECT_EQ(m.selected, 1);
  EXPECT_EQ(entries[1].number, 2);
  EXPECT_EQ(entries[2].number, 1);
  EXPECT_EQ(m.lines[1].text, "E1");
  EXPECT_FALSE(m.DownAllowed());  // the next line is disabled: nothing moves past it
  // The selected line is itself disabled here, so it can move neither way even though its
  // neighbours are enabled.
  m.selected = 2;
  EXPECT_FALSE(m.UpAllowed());
  EXPECT_FALSE(m.DownAllowed());
  m.selected = 3;
  EXPECT_FALSE(m.UpAllowed());
  EXPECT_FALSE(m.DownAllowed());  // last line

  entries[3].checked = 1;
  // The return value is the tick the line must show afterwards, not whether something changed:
  // false was asked for and the entry's true comes back.
  EXPECT_TRUE(m.TickChanged(2, false));  // a disabled line keeps its tick
  EXPECT_TRUE(m.TickChanged(0, true));
  m.Accept();
  EXPECT_EQ(entries[1].checked, 1);
  EXPECT_EQ(entries[3].checked, 1);
  EXPECT_EQ(entries[4].checked, 0);
}

TEST_F(AskTest, OlExeShowsTheEntriesAndStoresTheOrderedMask) {
  OptionListModel seen;
  s.optionList = [&](OptionListModel &m) {
    // Copies the lines as they were first shown. The entries member is a pointer and still refers
    // to the live list, so the checks below read only the copied lines.
    seen = m;
    m.TickChanged(2, true);  // entry 3 ticked, entry 1 cleared
    m.TickChanged(0, false);
    m.selected = 2;
    m.MoveUp();  // entry 3 to line 1
    LastOptionLeft = 33;
    LastOptionTop = 44;
    return true;
  };
  EXPECT_EQ(ErrorOf("DEFINE M,I,1041,,1\nDEFINE C,I,1041,,0\nDEFINE P,I,1041,,0\n"
                    "OL.INI 3,'Order','Pick and sort'\nOL.LBL 1,'Alpha',0\nOL.LBL 2,'Beta',0\n"
                    "OL.LBL 3,'Gamma',7\nOL.EXE M\nOL.RES 7,C,P"),
            0);
  EXPECT_EQ(seen.caption, "Order");
  EXPECT_EQ(seen.label, "Pick and sort");
  ASSERT_EQ(seen.lines.size(), 3u);
  EXPECT_EQ(seen.lines[0].text, "Alpha");
  EXPECT_TRUE(seen.lines[0].ticked);  // from the start mask
  EXPECT_EQ(seen.lines[2].text, "Gamma");
  EXPECT_EQ(seen.selected, 0);
  EXPECT_EQ(Sym("M"), "2");  // entry at line 1 (Gamma) is ticked
  EXPECT_EQ(Sym("C"), "1");
  EXPECT_EQ(Sym("P"), "2");

  // Texts stay for the run; an entry never labelled is empty; the place is remembered.
  EXPECT_EQ(ErrorOf("OL.INI 2,'a','b'\nOL.LBL 1,'Kept',0\nOL.EXE\nOL.INI 3,'a','b'\nOL.ENB 2,0\nOL.EXE"), 0);
  // The program shows two lists and these checks see the second, with three lines. 'Kept' was set
  // under the first OL.INI of this run, while Beta and Gamma belong to the run before and are
  // gone.
  ASSERT_EQ(seen.lines.size(), 3u);
  EXPECT_EQ(seen.lines[0].text, "Kept");
  EXPECT_EQ(seen.lines[1].text, "");
  EXPECT_EQ(seen.lines[2].text, "");
  EXPECT_EQ(seen.left, 33);
  EXPECT_EQ(seen.top, 44);
}

TEST_F(AskTest, OptionListErrors) {
  struct Case {
    const char *program;
    int32_t error;
  };
  // Both a count of 17 and an entry number of 17 are refused. OL.RES 9 fails because no entry
  // carries the number 9.
  for (const Case &c : {
           Case{"OL.INI 17,'a','b'", 12502}, Case{"OL.INI 0,'a','b'", 12502}, Case{"OL.LBL 1,'x',0", 12601},
           Case{"OL.INI 2,'a','b'\nOL.LBL 17,'x',0", 12607}, Case{"OL.INI 2,'a','b'\nOL.ENB 17,1", 12703},
           Case{"OL.INI 2,'a','b'\nOL.ENB 1,256", 12705}, Case{"OL.INI 2,'a','b'\nOL.SET 0,1", 12703},
           Case{"OL.INI 2,'a','b'\nOL.SET 1,-1", 12705}, Case{"OL.EXE", 12901}, Case{"DEFINE R,I\nOL.RES 1,R", 13001},
           Case{"DEFINE R,I\nOL.INI 2,'a','b'\nOL.RES 9,R", 13004},
       })
    EXPECT_EQ(ErrorOf(c.program), c.error) << c.program;

  // All entries disabled: no window at all.
  EXPECT_EQ(ErrorOf("OL.INI 2,'a','b'\nOL.ENB 1,0\nOL.ENB 2,0\nOL.EXE"), 12904);
  // The counter has run since the start of the test, so this also shows that none of the error
  // cases above opened a dialog.
  EXPECT_EQ(s.calls, 0);
  s.optionList = [](OptionListModel &) { return false; };
  EXPECT_EQ(EndError("OL.INI 2,'a','b'\nOL.EXE"), "break");
}

// ---- choice list

TEST_F(AskTest, ChoiceList) {
  ChoiceListModel seen;
  s.choiceList = [&](ChoiceListModel &m) {
    seen = m;
    // The chosen number counts from 1 while lines is indexed from 0, so number 2 goes with
    // lines[1].
    m.chosenNumber = 2;
    m.chosenText = m.lines[1];
    return true;
  };
  EXPECT_EQ(ErrorOf("DEFINE N,I,1041,,9\nDEFINE TX,C,1041,,'x'\nLS.INI ''\nLS.ADD 'one'\nLS.ADD 'two'\n"
                    "LS.SIZE 500,400\nLS.EXE N,TX"),
            0);
  EXPECT_EQ(seen.caption, "Options of T.PRF");
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(seen.width, 500);
  EXPECT_EQ(seen.height, 400);
  EXPECT_EQ(Sym("N"), "2");
  EXPECT_EQ(Sym("TX"), "two");

  // An empty list is not shown and chooses nothing; without a list nothing happens.
  s.calls = 0;
  EXPECT_EQ(ErrorOf("DEFINE N,I,1041,,9\nLS.INI 'x'\nLS.EXE N"), 0);
  // N started at 9, so the 0 was written: an empty list counts as a choice of nothing.
  EXPECT_EQ(Sym("N"), "0");
  EXPECT_EQ(s.calls, 0);
  EXPECT_EQ(ErrorOf("DEFINE N,I,1041,,9\nLS.ADD 'a'\nLS.EXE N\nLS.INI 'x'\nLS.FREE\nLS.EXE N"), 0);
  // With no list, either before LS.INI or after LS.FREE, LS.EXE does not touch the symbol. LS.ADD
  // without a list is not an error either.
  EXPECT_EQ(Sym("N"), "9");
  EXPECT_EQ(ErrorOf("LS.INI 'x'\nLS.SIZE 10,y"), 16501);
}

// ---- record list

TEST_F(AskTest, RecordListTicksGiveTheirRecordNumbers) {
  RecordListModel seen;
  s.recordList = [&](RecordListModel &m) {
    seen = m;
    // Lines are counted from 0, so the first and third records are ticked.
    m.TickChanged(0, true);
    m.TickChanged(2, true);
    return true;
  };
  EXPECT_EQ(ErrorOf("DEFINE R1,I,1041,,-1\nDEFINE R2,I,1041,,-1\nDEFINE R3,I,1041,,-1\n"
                    "RL.INI 'Records',3\nRL.ADD 11,'eleven'\nRL.ADD 5+7,'twelve'\nRL.ADD 13,'thirteen'\n"
                    "RL.EXE\nRL.RES R1\nRL.RES R2\nRL.RES R3"),
            0);
  EXPECT_EQ(seen.caption, "Records");
  EXPECT_EQ(seen.columns, 3);
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"eleven", "twelve", "thirteen"}));
  // Each RL.RES takes the next ticked record, giving 11 and then 13, and 0 once none is left. The
  // symbols start at -1 so that this 0 is seen to be stored.
  EXPECT_EQ(Sym("R1"), "11");
  EXPECT_EQ(Sym("R2"), "13");
  EXPECT_EQ(Sym("R3"), "0");

  // A list without lines and no list at all are told apart: 13502 here, 13501 below.
  EXPECT_EQ(ErrorOf("RL.INI 'x'\nRL.EXE"), 13502);
  EXPECT_EQ(ErrorOf("RL.EXE"), 13501);
  EXPECT_EQ(ErrorOf("RL.ADD 1,'a'"), 13401);
  EXPECT_EQ(ErrorOf("RL.INI 'x'\nRL.ADD 'a','b'"), 13406);
  EXPECT_EQ(ErrorOf("DEFINE R,I\nRL.RES R"), 13601);
  s.recordList = [](RecordListModel &) { return false; };
  EXPECT_EQ(EndError("RL.INI 'x'\nRL.ADD 1,'a'\nRL.EXE"), "break");
}

TEST_F(AskTest, RecordListHoldsAtMost1025Lines) {
  std::string report;
  // The loop adds lines for CNT 0 to 1024, which makes 1025, and ends when CNT reaches 1025. The
  // RL.ADD behind it is the first one too many. Errors are not captured here, so the run returns 1
  // and leaves a report.
  EXPECT_EQ(RunText("DEFINE CNT,I,,,0\nRL.INI 'x'\n:L\nRL.ADD CNT,'line'\nINC CNT\nCMP CNT,1025\nJB L\n"
                    "RL.ADD 0,'one more'\n",
                    &report),
            1);
  EXPECT_EQ(ReportLines(report)[2], "Statement = RL.ADD");
  EXPECT_EQ(ReportLines(report)[3], "Error number = 13402");
}

// ---- controls lent by host windows

class FakeListBox : public HostListBox {
 public:
  void Clear() override { items.clear(); }
  void Add(const std::string &t) override { items.push_back(t); }
  int Count() const override { return static_cast<int>(items.size()); }
  int SelectedIndex() const override { return selected; }
  void SetSelectedIndex(int i) override { selected = i; }
  bool OwnerDrawnFixed() const override { return ownerDrawn; }
  std::vector<std::string> items;
  int selected = -1;
  // Selects whether LB.ADD doubles ampersands; the test switches it to cover both kinds of list
  // box.
  bool ownerDrawn = false;
};

class FakeLabel : public HostLabel {
 public:
  std::string Text() const override { return text; }
  void SetText(const std::string &t) override { text = t; }
  std::string text;
};

// Does nothing with pictures. It only provides a control of a third kind, to check that a
// reference is accepted by the matching statement alone.
class FakePicture : public HostPicture {
 public:
  void *View() const override { return nullptr; }
  bool ShowFile(const std::string &, void *) override { return false; }
  void SetHint(const std::string &) override {}
};

TEST_F(AskTest, ListBoxOfAHost) {
  FakeListBox lb;
  lb.ownerDrawn = true;
  // A program can only hold numbers, so the control is published and the returned reference is
  // written into the program text.
  const int32_t ref = PublishHostControl(&lb);
  const std::string toc = "DEFINE H,I,,," + std::to_string(ref) + "\nLB.TOC H\n";
  EXPECT_EQ(ErrorOf("DEFINE I,I,1041,,0\nDEFINE C,I,1041,,0\n" + toc +
                    "LB.ADD 'x'\nLB.CLR\nLB.ADD 'Salt & pepper'\nLB.ADD 'R&'\nLB.ADD 'A&&B'\nLB.SEL 1\nLB.IDX I\nLB.CAP C"),
            0);
  // In an owner-drawn box every ampersand is doubled, even one that is already paired: 'A&&B' ends
  // up with four. The 'x' added first was removed by LB.CLR.
  EXPECT_EQ(lb.items, (std::vector<std::string>{"Salt && pepper", "R&&", "A&&&&B"}));
  EXPECT_EQ(Sym("I"), "1");
  EXPECT_EQ(Sym("C"), "3");

  lb.ownerDrawn = false;
  lb.items.clear();
  EXPECT_EQ(ErrorOf(toc + "LB.SEL 4\nLB.ADD 'a&b'"), 0);
  // The 1 is left from the first program: LB.SEL 4 found no items and changed nothing, without an
  // error.
  EXPECT_EQ(lb.selected, 1);  // an empty list keeps its selection
  EXPECT_EQ(lb.items, (std::vector<std::string>{"a&b"}));

  WithdrawHostControl(ref);
  // The same number is tried again after the withdrawal, so a reference that once worked must not
  // reach the old object.
  EXPECT_EQ(ErrorOf(toc), 8104);  // the host has gone
}

TEST_F(AskTest, ControlReferencesComeOnlyFromTheHostTable) {
  FakeLabel label;
  FakePicture picture;
  const int32_t labelRef = PublishHostControl(&label), pictureRef = PublishHostControl(&picture);
  const std::string l = std::to_string(labelRef), p = std::to_string(pictureRef);
  struct Case {
    std::string program;
    int32_t error;
  };
  // Besides unknown numbers, a live reference of the wrong kind is refused: a label's number given
  // to LB.TOC gives 8104 as well. LAB.TOC 0 lets go of the label, so the LAB.CAP after it fails as
  // if none had been chosen.
  for (const Case &c : {
           Case{"LB.TOC 123456", 8104}, Case{"LB.TOC " + l, 8104}, Case{"LAB.TOC " + p, 8104},
           Case{"IMG.TOC " + l, 8104}, Case{"IMG.TOC 'abc'", 8104}, Case{"LB.TOC NOSUCH", 8102},
           Case{"LB.CLR", 8201}, Case{"LB.ADD 'a'", 8303}, Case{"LB.SEL 1", 8403}, Case{"DEFINE I,I\nLB.IDX I", 8501},
           Case{"DEFINE I,I\nLB.CAP I", 8601}, Case{"LAB.CAP 'a'", 9503}, Case{"LAB.TOC " + l + "\nLAB.TOC 0\nLAB.CAP 'a'", 9503},
           Case{"LAB.TOC " + l + "\nLAB.CAP 'Done'", 0}, Case{"IMG.TOC " + p, 0},
       })
    EXPECT_EQ(ErrorOf(c.program), c.error) << c.program;
  // Only the case that attaches the label and keeps it can have written this text.
  EXPECT_EQ(label.text, "Done");
  // The controls are local objects, so their references must leave the host table before the test
  // returns; the table would otherwise point at destroyed objects.
  WithdrawHostControl(labelRef);
  WithdrawHostControl(pictureRef);
}

TEST_F(AskTest, JneofEndsTheRunWhenTheLabelShowsTheUserBreak) {
  FakeLabel label;
  const int32_t ref = PublishHostControl(&label);
  const std::string program = "DEFINE K,I,1041,,0\nLAB.TOC " + std::to_string(ref) +
                              "\nJNEOF L\nMOV K,100\n:L\nINC K\n";
  EXPECT_EQ(EndError(program), "");
  // The jump skips the MOV, so INC turns 0 into 1. Without the jump K would be 101.
  EXPECT_EQ(Sym("K"), "1");  // jumped
  label.text = kUserBreakText;
  EXPECT_EQ(EndError(program), "break");
  // The run ended at JNEOF itself: neither the MOV nor the INC was reached.
  EXPECT_EQ(Sym("K"), "0");
  WithdrawHostControl(ref);
}

// ---- pickers

TEST_F(AskTest, SelDateRangesAndAnswers) {
  int32_t seenDay = -1, seenFirst = -1, seenYears = -1;
  s.date = [&](int32_t day, int32_t first, int32_t years) {
    seenDay = day;
    seenFirst = first;
    seenYears = years;
    // The answer lies outside the ten years from 2001 offered below. It is stored as it comes, so
    // the range check concerns the start date and not the answer.
    return DayNumber(24, 12, 2030);
  };
  const std::string start = std::to_string(DayNumber(1, 6, 2005));
  // The start date is in 2005 and ten years from 1990 end before it, so the statement fails and
  // the calendar is not opened.
  EXPECT_EQ(ErrorOf("DEFINE D,I,1041,," + start + "\nSELDATE D,1990,10"), 13206);
  EXPECT_EQ(s.calls, 0);
  EXPECT_EQ(ErrorOf("DEFINE D,I,1041,," + start + "\nSELDATE D,2001,10"), 0);
  EXPECT_EQ(seenFirst, 2001);
  EXPECT_EQ(seenYears, 10);
  EXPECT_EQ(Sym("D"), std::to_string(DayNumber(24, 12, 2030)));
  // First years after 2020 are in the calendar's range too.
  const std::string later = std::to_string(DayNumber(1, 6, 2100));
  EXPECT_EQ(ErrorOf("DEFINE D,I,1041,," + later + "\nSELDATE D,2090,20"), 0);
  // Both operands are within their own limits, but the start date of 2100 lies far before 9990.
  EXPECT_EQ(ErrorOf("DEFINE D,I,1041,," + later + "\nSELDATE D,9990,2000"), 13206);
  EXPECT_EQ(ErrorOf("DEFINE D,I,1041,,0\nSELDATE D"), 0);
  // A symbol holding 0 has no date yet, and the calendar opens on today.
  EXPECT_EQ(seenDay, DateValue(TodayText()));
  EXPECT_EQ(seenFirst, 0);  // the calendar's own range

  struct Case {
    const char *operands;
    int32_t error;
  };
  // The edges of the operands: first years 0 and 10000 are refused, and so are spans of 0 and 2021
  // years.
  for (const Case &c : {Case{"", 13201}, Case{"NOSUCH", 13202}, Case{"S", 13203}, Case{"D,0", 13204},
                        Case{"D,10000", 13204}, Case{"D,1990,0", 13205}, Case{"D,1990,2021", 13205}})
    EXPECT_EQ(ErrorOf(std::string("DEFINE D,I,,,0\nDEFINE S,C,,,abc\nSELDATE ") + c.operands), c.error) << c.operands;

  s.date = [](int32_t, int32_t, int32_t) { return 0; };  // cancelled
  EXPECT_EQ(ErrorOf("DEFINE D,I,1041,," + start + "\nSELDATE D"), 0);
  // Cancelling the calendar is no user break, unlike most dialogs here: the run goes on and the
  // start date is replaced by 0.
  EXPECT_EQ(Sym("D"), "0");
}

TEST_F(AskTest, SelColStoresRedGreenBlue) {
  std::vector<uint32_t> offered;
  s.colour = [&](uint32_t &c) {
    offered.push_back(c);
    c = 0x00336699;  // blue 0x33, green 0x66, red 0x99
    return true;
  };
  EXPECT_EQ(ErrorOf("DEFINE C,I,1041,,0\nDEFINE H,C,1041,,'x'\nSELCOL C\nSELCOL H,H"), 0);
  EXPECT_EQ(Sym("C"), std::to_string(0x336699));
  // The same value as above, stored as six hexadecimal digits instead of a decimal number.
  EXPECT_EQ(Sym("H"), "336699");
  EXPECT_EQ(offered, (std::vector<uint32_t>{0, 0x336699}));  // opens with the last choice
  s.colour = [](uint32_t &c) {
    // Changes the colour and then cancels, to show that a value left behind by a cancelled dialog
    // is not stored. C keeps its 7 and the run is not broken off.
    c = 0xFF;
    return false;
  };
  EXPECT_EQ(ErrorOf("DEFINE C,I,1041,,7\nSELCOL C"), 0);
  EXPECT_EQ(Sym("C"), "7");
}

TEST_F(AskTest, DselReadsAndFillsOneSymbol) {
  std::string start;
  bool drives = false;
  s.folder = [&](const std::string &st, bool d) {
    start = st;
    drives = d;
    return std::string("/data/maps/");
  };
  EXPECT_EQ(ErrorOf("DEFINE FN,C,1041,,'/home/'\nDSEL FN"), 0);
  EXPECT_EQ(start, "/home/");
  EXPECT_TRUE(drives);
  EXPECT_EQ(Sym("FN"), "/data/maps/");
  // Computed name; empty value: the working folder.
  const std::string saved = WorkingDir;
  // WorkingDir is global to the process, so it is put back right after the run, before anything is
  // checked.
  WorkingDir = "/work/here/";
  // N holds the name FN, so &N makes DSEL read and fill FN. The second operand 0 turns the drives
  // off; they are on when it is left out.
  EXPECT_EQ(ErrorOf("DEFINE FN,C,1041,,''\nDEFINE N,C,1041,,FN\nDSEL &N,0"), 0);
  WorkingDir = saved;
  EXPECT_EQ(start, "/work/here/");
  EXPECT_FALSE(drives);
  EXPECT_EQ(ErrorOf("DSEL"), 14201);
  EXPECT_EQ(ErrorOf("DSEL NOSUCH"), 14202);
  EXPECT_EQ(ErrorOf("DEFINE N,C,,,''\nDSEL &N"), 14203);
  // An empty path is how the folder dialog reports a cancel.
  s.folder = [](const std::string &, bool) { return std::string(); };
  EXPECT_EQ(EndError("DEFINE FN,C,,,''\nDSEL FN"), "break");
}

TEST_F(AskTest, FselCancelledUnderCapturedErrorsGoesOn) {
  FilePickRequest seen;
  s.files = [&](const FilePickRequest &r, std::vector<FileSelectPick> &) {
    seen = r;
    return false;
  };
  std::string report;
  // LASTERROR is copied to K inside the program, which also proves that the statement after the
  // cancelled FSEL still ran. The cancel shows up as 99.
  EXPECT_EQ(RunText("#ERROR 2\nDEFINE FN,C,1041,,'x'\nDEFINE K,N,1041,,0\nFSEL 'FN','*.DBF','/tmp/',MY.PCK,1\n"
                    "MOV K,LASTERROR\n",
                    &report),
            0)
      << report;
  EXPECT_EQ(Sym("K"), "99");
  EXPECT_EQ(seen.fileName, "*.DBF");
  EXPECT_EQ(seen.folder, "/tmp/");
  EXPECT_EQ(seen.pickFile, "MY.PCK");
  EXPECT_TRUE(seen.compact);
  EXPECT_FALSE(seen.multi);
  // The same cancel without #ERROR 2 ends the run.
  EXPECT_EQ(EndError("DEFINE FN,C,,,x\nFSEL 'FN','*.*'"), "break");

  s.files = [](const FilePickRequest &, std::vector<FileSelectPick> &p) {
    // Folder and name come back separately and are joined for the symbol; the folder brings its
    // own closing slash.
    p = {{"/data/", "birds.dbf"}};
    return true;
  };
  EXPECT_EQ(ErrorOf("DEFINE FN,C,1041,,'x'\nFSEL 'FN','*.*'"), 0);
  EXPECT_EQ(Sym("FN"), "/data/birds.dbf");
  EXPECT_EQ(ErrorOf("FSEL"), 138001);
  EXPECT_EQ(ErrorOf("FSEL '','*.*'"), 13804);
}

TEST_F(AskTest, MfselFillsTheArrayUntilItIsFull) {
  size_t count = 3;
  s.files = [&](const FilePickRequest &r, std::vector<FileSelectPick> &p) {
    EXPECT_TRUE(r.multi);
    p.clear();
    for (size_t i = 1; i <= count; ++i) p.push_back({"/d/", "f" + std::to_string(i) + ".txt"});
    return true;
  };
  // Reads an element of A after the run. The slot is looked up on each call because every program
  // defines the array anew.
  auto element = [](int i) {
    ExprValue v;
    EXPECT_EQ(ReadArrayElement(kSymbolCodeBase + FindSymbolSlot("A", nullptr), i, v), 0);
    return v.stringValue;
  };
  EXPECT_EQ(EndError("DEFINE A[3],C,1041\nMFSEL A,'*.txt'"), "");
  EXPECT_EQ(element(1), "/d/f1.txt");
  EXPECT_EQ(element(3), "/d/f3.txt");

  count = 4;
  // Too many files end the run with a report although #ERROR 2 is set, which is why EndError is
  // used and not ErrorOf.
  EXPECT_EQ(EndError("#ERROR 2\nDEFINE A[3],C,1041\nMFSEL A,'*.txt'"), "Error number = 18806");
  EXPECT_EQ(element(3), "/d/f3.txt");  // the first three stay stored

  count = 1;
  // Only one file is picked, so elements 2 and 3 must be cleared; 'old' is planted in element 2 to
  // make a skipped clearing visible.
  EXPECT_EQ(EndError("DEFINE A[3],C,1041\nSTOR A,2,'old'\nMFSEL A,'*.txt'"), "");
  EXPECT_EQ(element(1), "/d/f1.txt");
  EXPECT_EQ(element(2), "");  // emptied: a value from before is no chosen file
  EXPECT_EQ(element(3), "");

  s.calls = 0;
  // An unknown name, a plain symbol and an integer array are refused before the dialog opens, so
  // the user does not pick files that cannot be stored.
  for (const char *p : {"MFSEL NOSUCH,'*'", "DEFINE X,C\nMFSEL X,'*'", "DEFINE N[3],I\nMFSEL N,'*'"})
    EXPECT_NE(EndError(std::string("#ERROR 2\n") + p), "") << p;  // these end the run at once
  EXPECT_EQ(s.calls, 0);
  s.files = [](const FilePickRequest &, std::vector<FileSelectPick> &) { return false; };
  EXPECT_EQ(EndError("DEFINE A[3],C\nMFSEL A,'*'"), "break");
}

}  // namespace
