/*
 * Converts small marked texts with ConvertTextFile and compares the whole document written, the
 * returned code and the error stack. The fixtures build on each other: ConvertTest puts a readable
 * RTF table into a temporary folder, WindowTest adds fakes for the file question and the progress
 * window, and HtmlTest adds a table of tags. Most tests go through Convert(), which writes SRC.TXT
 * afresh and runs the converter on it. The fakes report to the running test through the global
 * g_seen, so that pointer has to be set before their hooks are. The last test stands apart and
 * looks up error names by procedure and position.
 */
#include "textout/WDM20W2.h"

#include <gtest/gtest.h>

#include "support/HSTxt4.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "tests/common/vx_kill.h"
#include "textout_test_util.h"

using namespace textout_test;

namespace {

// One markup case. In the source a run ends with a bar and two digits for its character format,
// and the paragraph ends with a bar and one hex digit for its paragraph format: "Title |02|1" is
// the run "Title " in character format 2, closing a paragraph of format 1. A case that expects an
// error leaves the body empty, as no document may be written then.
struct Case {
  const char *name;
  std::string source;
  std::string body;  // the document between the table head and the closing "}"
  int32_t error;     // 0: body holds
};

// The two parts of the 300-character run in long_run_split_after_240: 241 characters are written
// plain before the format code is reached, and the remaining 59 get format 2. They stand before
// kRtfCases because its initializer copies them, and globals of one file are initialized in the
// order of their definition.
const std::string kA241(241, 'a'), kA59(59, 'a');

// The markup cases, converted to RTF with the readable table.
const std::vector<Case> kRtfCases = {
    {"two_paragraphs_share_one_pard", "Title |02|1\r\nText |01|1\r\n",
     "\\pard\\plain P1 {C2 Title }\r\n\\par \r\nText \\par \r\n", 0},
    {"format_change_starts_a_pard", "a|01|1\r\nb|01|2\r\nc|01|2\r\n",
     "\\pard\\plain P1 a\\par \r\n\\pard\\plain P2 b\\par \r\nc\\par \r\n", 0},
    {"doubled_escape_is_one_bar", "a||b|01|1", "\\pard\\plain P1 a|b\\par \r\n", 0},
    {"escape_letter_digit_kept", "x|a1y|01|1", "\\pard\\plain P1 x|a1y\\par \r\n", 0},
    {"blanks_around_the_digits", "x| 2|1", "\\pard\\plain P1 {C2 x}\r\n\\par \r\n", 0},
    {"paragraph_digit_not_hex", "x|01|g", "", kConvErrMarkup},
    {"digit_then_letter_is_invalid", "x|1a|1", "", kConvErrMarkup},
    {"trailing_text_is_a_paragraph", "a|01|1b\r\n", "\\pard\\plain P1 a\\par \r\nb\\par \r\n", 0},
    {"text_before_any_paragraph_joins_next", "abc\r\ndef|01|1\r\n", "\\pard\\plain P1 abcdef\\par \r\n", 0},
    {"empty_lines_skipped", "\r\n\r\na|01|1\r\n\r\n", "\\pard\\plain P1 a\\par \r\n", 0},
    {"escape_at_line_end_dropped", "x|01|1ab|", "\\pard\\plain P1 x\\par \r\nab\\par \r\n", 0},
    {"toggle_2_gives_format_4", "pre\x02" "bold\x02|01|1", "\\pard\\plain P1 pre{C4 bold}\r\n\\par \r\n", 0},
    {"toggle_23_gives_format_2", "\x17x\x17|01|1", "\\pard\\plain P1 {C2 x}\r\n\\par \r\n", 0},
    {"toggle_4_gives_format_3", "\x04x\x04|01|1", "\\pard\\plain P1 {C3 x}\r\n\\par \r\n", 0},
    {"toggle_19_gives_format_5", "\x13x\x13|01|1", "\\pard\\plain P1 {C5 x}\r\n\\par \r\n", 0},
    {"toggles_cleared_by_a_paragraph", "\x02x|01|1\r\n\x02y\x02|01|1",
     "\\pard\\plain P1 x\\par \r\n{C4 y}\r\n\\par \r\n", 0},
    {"control_1_sets_paragraph_1", "a\x01" "b\r\n", "\\pard\\plain P1 ab\\par \r\n", 0},
    {"reset_writes_nothing", "#reset#|01|3\r\nx\r\n", "\\pard\\plain P3 x\\par \r\n", 0},
    {"long_run_split_after_240", std::string(300, 'a') + "|02|1",
     "\\pard\\plain P1 " + kA241 + "{C2 " + kA59 + "}\r\n\\par \r\n", 0},
    {"character_format_21", "x|21|1", "", kConvErrCharFormat},
    {"character_format_void", "x|06|1", "", kConvErrCharVoid},
    {"paragraph_format_void", "x|01|4", "", kConvErrParaVoid},
    {"paragraph_format_hex_a_void", "x|01|A", "", kConvErrParaVoid},
    {"format_00_is_plain", "x|00|1", "\\pard\\plain P1 x\\par \r\n", 0},
    {"ctrl_z_ends_the_source", "a|01|1\r\nb\x1a|01|1\r\nc|01|1", "\\pard\\plain P1 a\\par \r\nb\\par \r\n", 0},
    {"cr_without_lf_stays", "a\rb|01|1", "\\pard\\plain P1 a\rb\\par \r\n", 0},
    {"lf_alone_is_a_character", "a\nb|01|1", "\\pard\\plain P1 a\nb\\par \r\n", 0},
    // a raw path and braces become text; the escapes the system writes itself pass
    {"backslash_and_braces_escaped", "C:\\DATA\\new{x}|01|1",
     "\\pard\\plain P1 C:\\\\DATA\\\\new\\{x\\}\\par \r\n", 0},
    {"escaped_text_passes", "caf\\'E9 \\\\ \\{ \\}|02|1", "\\pard\\plain P1 {C2 caf\\'E9 \\\\ \\{ \\}}\r\n\\par \r\n",
     0},
    {"code_page_437_as_windows_1252", "caf\x82 \x84|01|1", "\\pard\\plain P1 caf\\'E9 \\'E4\\par \r\n", 0},
    {"line_of_8193_characters", std::string(8193, 'a') + "|01|1", "", kConvErrLineLong},
    {"line_of_8192_characters", std::string(8192 - 5, 'a') + "|01|1",
     "\\pard\\plain P1 " + std::string(8187, 'a') + "\\par \r\n", 0},
};

struct ConvertTest : TempDirTest {
  void SetUp() override {
    TempDirTest::SetUp();
    // Convert() names this table "T" by default; its entries print as P1, C2 and so on, which
    // makes the expected bodies readable.
    WriteReadableTable(dir);
  }
  // Writes the source and converts it quietly with long names allowed. An empty target is handed
  // on as an empty name instead of the folder's path, because the converter takes that as the
  // order to replace the source. Tests that need the end message, the short name rule or an
  // existing source call ConvertTextFile themselves.
  int32_t Convert(const std::string &source, const std::string &target = "OUT.RTF", uint8_t mode = kConvertReplace,
                  int32_t kind = kConvertRtf, const std::string &table = "T") {
    WriteAll(Path("SRC.TXT"), source);
    return ConvertTextFile(Path("SRC.TXT"), target.empty() ? "" : Path(target),
                           kind == kConvertHtml ? Path(table) : Path(table), kind, mode, nullptr, true, true);
  }
};

TEST_F(ConvertTest, MarkupCases) {
  for (const Case &c : kRtfCases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder and one error stack. Without these two resets a failing case
    // would find the document of the case before it, or pass on an error left over from there.
    std::filesystem::remove(Path("OUT.RTF"));
    ClearErrorStack();
    const int32_t r = Convert(c.source);
    EXPECT_EQ(r, c.error);
    if (c.error == 0) {
      // The comparison covers the file from its first to its last byte, so a stray line end or a
      // missing closing brace fails too.
      EXPECT_EQ(ReadAll(Path("OUT.RTF")), std::string(kTableHead) + "\r\n" + c.body + "}");
    } else {
      EXPECT_FALSE(std::filesystem::exists(Path("OUT.RTF")));
      EXPECT_TRUE(ErrorPending());
    }
  }
}

TEST_F(ConvertTest, InvalidMarkupNamesLineAndRun) {
  // The assertion ends the test when the code differs, since the slots read below would then
  // describe another error or none.
  ASSERT_EQ(Convert("ok|01|1\r\nab|01|x\r\n"), kConvErrMarkup);
  EXPECT_EQ(ErrorSlot(1).id, kConvErrMarkup);
  // Lines count from 1, and the text after the equals sign is the run before the bad code: "ab"
  // from the second line, whose paragraph digit x is not a hex digit.
  EXPECT_EQ(ErrorSlot(1).extra, "Line : 2 = ab");
}

TEST_F(ConvertTest, VoidCharacterFormatNamesFormatAndRun) {
  ASSERT_EQ(Convert("word|07|1"), kConvErrCharVoid);
  EXPECT_EQ(ErrorSlot(1).extra, "7 in \"word\"");
  // The first slot names the format and its run, while the second carries the number under which
  // the error was passed on.
  EXPECT_EQ(ErrorSlot(2).passedOnId, 80100800);
}

TEST_F(ConvertTest, PlainTextOverflowingTheParagraphIsAnError) {
  std::string src;
  // 200 lines of 240 characters make 48000, which is more than the 40960 that the error reports as
  // the limit.
  for (int i = 0; i < 200; ++i) src += std::string(240, 'a') + "\r\n";  // no paragraph end: one paragraph
  EXPECT_EQ(Convert(src + "|01|1"), kConvErrParagraphFull);
  EXPECT_EQ(ErrorSlot(1).extra, "40960");
}

TEST_F(ConvertTest, FormattedTextOverflowingTheParagraphIsAnError) {
  std::string src;
  // The same overflow by way of formatted runs. At 230 characters each run stays below the length
  // at which a long run is split, so each one reaches its |02 whole; 200 of them make 46000
  // characters before the format codes are added.
  for (int i = 0; i < 200; ++i) src += std::string(230, 'a') + "|02\r\n";
  EXPECT_EQ(Convert(src + "|01|1"), kConvErrParagraphFull);
}

// A table is two files: L.FCH holds the document head and L.WDM the format entries, one to a line.
// The head has over 300 characters and the first entry over 150, and both must come out
// unshortened in the document.
TEST_F(ConvertTest, TableLinesAreReadWhole) {
  const std::string longHead = "{\\rtf1\\ansi" + std::string(300, ' ') + "\\deff0";
  const std::string longEntry = std::string(150, ' ') + "\\b ";
  WriteAll(Path("L.FCH"), longHead + "\r\n");
  std::string wdm = "P1" + longEntry + "\r\n";
  // With the P1 line this fills all 41 lines that a table may have; TableOf42LinesStops adds one
  // more.
  for (int i = 2; i <= 41; ++i) wdm += "VOID\r\n";
  WriteAll(Path("L.WDM"), wdm);
  ASSERT_EQ(Convert("x|01|1", "OUT.RTF", kConvertReplace, kConvertRtf, "L"), 0);
  EXPECT_EQ(ReadAll(Path("OUT.RTF")), longHead + "\r\n\\pard\\plain P1" + longEntry + "x\\par \r\n}");
}

TEST_F(ConvertTest, TableOf42LinesStops) {
  std::string wdm = ReadAll(Path("T.WDM")) + "VOID\r\n";
  WriteAll(Path("T.WDM"), wdm);
  EXPECT_EQ(Convert("x|01|1"), kConvErrRtfTableLong);
  EXPECT_FALSE(std::filesystem::exists(Path("OUT.RTF")));
}

TEST_F(ConvertTest, ShortTableLeavesTheRestVoid) {
  // The file holds paragraph format 1 alone. Formats without a line count as VOID, so a short
  // table loads without an error and fails only when a text uses one of the missing formats.
  WriteAll(Path("T.WDM"), "P1 \r\n");
  EXPECT_EQ(Convert("x|01|1"), 0);
  EXPECT_EQ(Convert("x|01|2"), kConvErrParaVoid);
}

TEST_F(ConvertTest, MissingTableOrSourceFails) {
  EXPECT_NE(Convert("x|01|1", "OUT.RTF", kConvertReplace, kConvertRtf, "NONE"), 0);
  EXPECT_EQ(ErrorSlot(1).passedOnId, 80020100);
  // The stack is emptied so that slot 1 belongs to the missing source below and not to the missing
  // table above.
  ClearErrorStack();
  // Called directly because Convert() would create the source file first.
  EXPECT_NE(ConvertTextFile(Path("MISSING.TXT"), Path("OUT.RTF"), Path("T"), kConvertRtf, 1, nullptr, true, true), 0);
  EXPECT_EQ(ErrorSlot(1).passedOnId, 80100300);
  EXPECT_FALSE(std::filesystem::exists(Path("OUT.RTF")));
}

TEST_F(ConvertTest, EmptySourceGivesHeadAndClose) {
  EXPECT_EQ(Convert(""), 0);
  EXPECT_EQ(ReadAll(Path("OUT.RTF")), std::string(kTableHead) + "\r\n}");
}

// The document takes the place of the text it was made from, so SRC.TXT holds RTF afterwards and
// the marked text is gone.
TEST_F(ConvertTest, EmptyTargetReplacesTheSource) {
  EXPECT_EQ(Convert("x|01|1", ""), 0);
  EXPECT_EQ(ReadAll(Path("SRC.TXT")), std::string(kTableHead) + "\r\n\\pard\\plain P1 x\\par \r\n}");
}

TEST_F(ConvertTest, FailureKeepsTheOldTargetAndLeavesNothingBehind) {
  WriteAll(Path("OUT.RTF"), "old");
  // Convert() will write SRC.TXT anyway. Creating it before the folder is listed keeps it out of
  // the difference, so an extra entry afterwards can only be something the failed conversion left
  // behind.
  WriteAll(Path("SRC.TXT"), "");
  const auto before = Entries();
  EXPECT_EQ(Convert("x|06|1"), kConvErrCharVoid);
  EXPECT_EQ(ReadAll(Path("OUT.RTF")), "old");
  EXPECT_EQ(Entries(), before);
}

TEST_F(ConvertTest, BackupModeKeepsTheOldTarget) {
  WriteAll(Path("OUT.RTF"), "old");
  EXPECT_EQ(Convert("x|01|1", "OUT.RTF", kConvertBackup), 0);
  EXPECT_EQ(ReadAll(Path("OUT.BAK")), "old");
  EXPECT_NE(ReadAll(Path("OUT.RTF")), "old");
}

// Converts the source once undisturbed to learn the finished document, then repeats the conversion
// with a kill at each change to a file. Whatever the moment, OUT.RTF must hold the complete old or
// the complete new text, never a part of one and never nothing.
TEST_F(ConvertTest, AKilledConversionLeavesTheOldOrTheNewDocument) {
  std::string source;
  for (int i = 0; i < 2000; ++i) source += "line " + std::to_string(i) + "|01|1\r\n";
  ASSERT_EQ(Convert(source, "NEW.RTF"), 0);
  const std::string whole = ReadAll(Path("NEW.RTF"));
  std::filesystem::remove(Path("NEW.RTF"));
  const int points = vxkill::KillAtEachFileChange(
      [&] {
        // The run before may have replaced the target and left a backup, so both are put back to
        // the start.
        WriteAll(Path("OUT.RTF"), "old");
        std::filesystem::remove(Path("OUT.BAK"));
      },
      [&] {
        // _exit ends the process at once, without exit handlers or destructors, and its code 3
        // marks a conversion that failed by itself.
        if (Convert(source, "OUT.RTF", kConvertBackup) != 0) _exit(3);
      },
      [&](int point) {
        SCOPED_TRACE(testing::Message() << "kill point " << point);
        const std::string now = ReadAll(Path("OUT.RTF"));
        EXPECT_TRUE(now == "old" || now == whole) << now.size() << " bytes";
        // Point 0 stands for the run that was not killed, so here the new document and the backup
        // must both be complete.
        if (point == 0) {
          EXPECT_EQ(now, whole);
          EXPECT_EQ(ReadAll(Path("OUT.BAK")), "old");
        }
      });
  // With too few kill points the checks above would say little about the steps between the old and
  // the new file.
  EXPECT_GE(points, 3);
}

TEST_F(ConvertTest, UnknownKindsDoNothing) {
  // A kind the converter does not know is no error: it returns 0 and creates no target.
  EXPECT_EQ(Convert("x|01|1", "OUT.DOC", kConvertReplace, 7), 0);
  EXPECT_EQ(Convert("x|01|1", "OUT.DOC", kConvertReplace, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("OUT.DOC")));
}

TEST_F(ConvertTest, CancelledModeKeepsTheTarget) {
  WriteAll(Path("OUT.RTF"), "old");
  EXPECT_EQ(Convert("x|01|1", "OUT.RTF", kConvertCancel), kConvErrTargetKept);
  EXPECT_EQ(ErrorSlot(1).extra, Path("OUT.RTF"));
  EXPECT_EQ(ReadAll(Path("OUT.RTF")), "old");
}

TEST_F(ConvertTest, TargetNamesHeldToTheShortRuleUnlessLongNames) {
  WriteAll(Path("SRC.TXT"), "x|01|1");
  // The stem has 14 letters. With the last argument false the name is refused and no file appears;
  // with true the same call succeeds.
  EXPECT_NE(ConvertTextFile(Path("SRC.TXT"), Path("LONGTARGETNAME.RTF"), Path("T"), kConvertRtf, 1, nullptr, true,
                            false),
            0);
  EXPECT_FALSE(std::filesystem::exists(Path("LONGTARGETNAME.RTF")));
  EXPECT_EQ(ConvertTextFile(Path("SRC.TXT"), Path("LONGTARGETNAME.RTF"), Path("T"), kConvertRtf, 1, nullptr, true,
                            true),
            0);
}

// ---- the windows: the existing-file question and the progress window

struct Seen {
  int asked = 0;
  std::string askName;
  int32_t askFlags = -1;
  // Set by the test before the conversion: what AskFake gives as the user's answer. The fields
  // around it are filled by the fakes.
  uint8_t answer = kFileAnswerCancel;
  int started = 0;
  int32_t caption = 0, label1 = 0, label3 = 0, total = 0;
  std::vector<std::pair<int32_t, int32_t>> steps;
  // The number of progress steps that are allowed before StepCount reports a cancel; a negative
  // value never cancels.
  int cancelAt = -1;
  // The value -1 means that the window was never ended, which differs from 0, the message number
  // of a silent end.
  int32_t endMsg = -1, endCaption = -1, endCount = -1;
  std::string endText;
};
// The hooks are free functions without a context argument, so they find the running test's record
// here. It is null outside a WindowTest.
Seen *g_seen = nullptr;

class FakeCount : public CountWindowLink {
 public:
  bool StepCount(int32_t &counter, int32_t second) override {
    g_seen->steps.emplace_back(counter, second);
    // The step is recorded before it is judged. With cancelAt = 1 the first call sees size 1 and
    // returns true, and the second sees size 2 and returns false, which stops the conversion.
    return g_seen->cancelAt < 0 || static_cast<int>(g_seen->steps.size()) <= g_seen->cancelAt;
  }
  void EndCount(int32_t endMsg, int32_t captionMsg, int32_t count, const std::string &text) override {
    g_seen->endMsg = endMsg;
    g_seen->endCaption = captionMsg;
    g_seen->endCount = count;
    g_seen->endText = text;
  }
};

// Stands in for opening the progress window. The caller owns the returned object and may destroy
// it at any time, so FakeCount keeps nothing itself and writes to g_seen.
std::unique_ptr<CountWindowLink> StartFake(WindowHandle, int32_t caption, int32_t label1, int32_t label3, int32_t,
                                           int32_t, int32_t total, bool, const std::string &) {
  ++g_seen->started;
  g_seen->caption = caption;
  g_seen->label1 = label1;
  g_seen->label3 = label3;
  g_seen->total = total;
  return std::make_unique<FakeCount>();
}

void AskFake(WindowHandle, const std::string &fileName, const std::string *, int32_t flags, uint8_t &answer, int32_t,
             int32_t *) {
  ++g_seen->asked;
  g_seen->askName = fileName;
  g_seen->askFlags = flags;
  // The answer goes back through the reference parameter, as the function returns nothing.
  answer = g_seen->answer;
}

struct WindowTest : ConvertTest {
  Seen seen;
  void SetUp() override {
    ConvertTest::SetUp();
    // The record has to be in place before the hooks, because the fakes use g_seen without a null
    // check.
    g_seen = &seen;
    StartCountHook_Set(&StartFake);
    AskFileHook_Set(&AskFake);
  }
  void TearDown() override {
    // Taken down in reverse: the hooks go first, so that no fake can be called once g_seen is
    // null. Later tests then run without the fakes.
    StartCountHook_Set(nullptr);
    AskFileHook_Set(nullptr);
    g_seen = nullptr;
    ConvertTest::TearDown();
  }
};

TEST_F(WindowTest, AskModeCancelKeepsTheTarget) {
  WriteAll(Path("OUT.RTF"), "old");
  seen.answer = kFileAnswerCancel;
  EXPECT_EQ(Convert("x|01|1", "OUT.RTF", kConvertAsk), kConvErrTargetKept);
  EXPECT_EQ(seen.asked, 1);
  EXPECT_EQ(seen.askName, Path("OUT.RTF"));
  EXPECT_EQ(seen.askFlags & 2, 0);  // no append button
  EXPECT_EQ(ReadAll(Path("OUT.RTF")), "old");
  // The question comes before the progress window, so a refusal means that no window was opened.
  EXPECT_EQ(seen.started, 0);
}

TEST_F(WindowTest, AskModeReplaceKeepsABackup) {
  WriteAll(Path("OUT.RTF"), "old");
  // Answering overwrite in ask mode also saves the old target as OUT.BAK, as the backup mode does.
  seen.answer = kFileAnswerOverwrite;
  EXPECT_EQ(Convert("x|01|1", "OUT.RTF", kConvertAsk), 0);
  EXPECT_EQ(ReadAll(Path("OUT.BAK")), "old");
}

TEST_F(WindowTest, AskModeWithoutTargetDoesNotAsk) {
  EXPECT_EQ(Convert("x|01|1", "OUT.RTF", kConvertAsk), 0);
  EXPECT_EQ(seen.asked, 0);
}

TEST_F(WindowTest, ProgressCountsBlocksAndEndsWithTheLineCount) {
  std::string src;
  for (int i = 0; i < 1000; ++i) src += "line " + std::to_string(i) + "|01|1\r\n";
  WriteAll(Path("SRC.TXT"), src);
  // Called directly because Convert() asks for a quiet run, and a quiet run ends without the
  // message checked below.
  ASSERT_EQ(ConvertTextFile(Path("SRC.TXT"), Path("OUT.RTF"), Path("T"), kConvertRtf, 1, nullptr, false, true), 0);
  EXPECT_EQ(seen.caption, 161);
  EXPECT_EQ(seen.label1, 162);
  EXPECT_EQ(seen.label3, 163);
  // The total counts bytes of the source. The 1000 lines have 12 fixed characters and one to three
  // digits each, 14890 bytes in all, which is one full block of 10240 and a second of 4650.
  EXPECT_EQ(seen.total, static_cast<int32_t>(src.size()));
  ASSERT_GE(seen.steps.size(), 2u);
  EXPECT_EQ(seen.steps[0].first, 10240);
  EXPECT_EQ(seen.endMsg, 173);
  EXPECT_EQ(seen.endCaption, 430);
  // The final count is in lines, not in the bytes that the steps count.
  EXPECT_EQ(seen.endCount, 1000);
  EXPECT_EQ(seen.endText, Path("OUT.RTF"));
}

TEST_F(WindowTest, QuietEndsSilently) {
  EXPECT_EQ(Convert("x|01|1"), 0);
  // Quiet silences only the end message: the window is still started and can still cancel.
  EXPECT_EQ(seen.started, 1);
  EXPECT_EQ(seen.endMsg, 0);
}

TEST_F(WindowTest, ProgressCancelStopsAndKeepsTheTarget) {
  WriteAll(Path("OUT.RTF"), "old");
  std::string src;
  // 2000 lines of 11 bytes make 22000, so a third block is still unread when the second one is
  // cancelled.
  for (int i = 0; i < 2000; ++i) src += "line|01|1\r\n";
  seen.cancelAt = 1;  // the second block
  EXPECT_EQ(Convert(src), kConvErrCancelled);
  EXPECT_EQ(ErrorSlot(1).id, kConvErrCancelled);
  EXPECT_EQ(ReadAll(Path("OUT.RTF")), "old");
  EXPECT_EQ(seen.endMsg, 0);
}

// ---- HTML

struct HtmlTest : ConvertTest {
  void SetUp() override {
    ConvertTest::SetUp();
    // Each entry is a letter, a number, the opening tag and the closing tag; the cases below show
    // a for paragraph formats and z for character formats. The comment line, the empty line and
    // the blanks around the second entry must all be tolerated.
    WriteAll(Path("H.TAB"), "; test table\r\n\r\na;1;<P>;</P>\r\n  a;2;<H2>;</H2>  \r\nz;2;<B>;</B>\r\n");
  }
  int32_t Html(const std::string &source) {
    // A failed conversion must not leave the document of an earlier call to be read as its own.
    std::filesystem::remove(Path("OUT.HTM"));
    return Convert(source, "OUT.HTM", kConvertReplace, kConvertHtml, "H.TAB");
  }
  // Gives the text between the body tags, where 8 is the length of the opening tag with its line
  // end. If a tag is missing the whole file is returned, so the failed comparison shows what was
  // written.
  std::string Body() {
    std::string all = ReadAll(Path("OUT.HTM"));
    size_t a = all.find("<BODY>\r\n"), b = all.rfind("</BODY>");
    return a == std::string::npos || b == std::string::npos ? all : all.substr(a + 8, b - a - 8);
  }
};

// A paragraph format without an entry comes out as H4, although the test table has no such tag,
// while a character format without one leaves its text plain. Bytes above 127 become numeric
// references by way of code page 437: 0x82 is é and gives 233. Tags and ampersands in the source
// pass unchanged.
TEST_F(HtmlTest, Cases) {
  const struct {
    const char *name;
    std::string source, body;
  } cases[] = {
      {"paragraph", "x|01|1", "<P>x</P>\r\n"},
      {"character_and_paragraph", "b|02|2", "<H2><B>b</B></H2>\r\n"},
      {"no_entry_uses_entry_0", "x|01|3", "<H4>x</H4>\r\n"},
      {"character_format_without_entry_plain", "x|05|1", "<P>x</P>\r\n"},
      {"code_page_437_references", "\x82\x80\xe1|01|1", "<P>&#233;&#199;&#223;</P>\r\n"},
      {"tags_pass", "<I>tag</I> & more|01|1", "<P><I>tag</I> & more</P>\r\n"},
      {"two_paragraphs", "a|01|1\r\nb|01|1", "<P>a</P>\r\n<P>b</P>\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Html(c.source), 0);
    EXPECT_EQ(Body(), c.body);
  }
  // Reads what the last case wrote; the frame around the body is checked once, for that document.
  const std::string all = ReadAll(Path("OUT.HTM"));
  EXPECT_EQ(all.substr(0, 16), "<HTML>\r\n<HEAD>\r\n");
  EXPECT_EQ(all.substr(all.size() - 16), "</BODY>\r\n</HTML>");
}

TEST_F(HtmlTest, OverflowIsAnError) {
  std::string src;
  for (int i = 0; i < 200; ++i) src += std::string(240, 'a') + "\r\n";
  EXPECT_EQ(Html(src + "|01|1"), kConvErrParagraphFull);
  EXPECT_FALSE(std::filesystem::exists(Path("OUT.HTM")));
}

TEST_F(HtmlTest, TableErrors) {
  std::string big;
  // 32 paragraph entries are one too many. The same text is cut below to show that 31 still load.
  for (int i = 1; i <= 32; ++i) big += "a;" + std::to_string(i) + ";<P>;</P>\r\n";
  WriteAll(Path("H.TAB"), big);
  EXPECT_EQ(Html("x|01|1"), kConvErrHtmlTableLong);
  // The number field holds a letter, which is a different error from a table that is too long.
  WriteAll(Path("H.TAB"), "a;x;<P>;</P>\r\n");
  EXPECT_EQ(Html("x|01|1"), 80010200);
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra.empty(), false);
  // Cuts the text where the last entry begins, leaving entries 1 to 31.
  big.resize(big.rfind("a;32"));
  WriteAll(Path("H.TAB"), big);
  EXPECT_EQ(Html("x|01|1"), 0);
}

TEST_F(HtmlTest, AppendModeKeepsTheOldText) {
  WriteAll(Path("OUT.HTM"), "old\r\n");
  WriteAll(Path("SRC.TXT"), "x|01|1");
  // Html() cannot be used here, as it deletes the target first. The append adds a complete
  // document, with its own head, behind the old text.
  ASSERT_EQ(ConvertTextFile(Path("SRC.TXT"), Path("OUT.HTM"), Path("H.TAB"), kConvertHtml, kConvertAppend, nullptr,
                            true, true),
            0);
  const std::string all = ReadAll(Path("OUT.HTM"));
  EXPECT_EQ(all.substr(0, 13), "old\r\n<HTML>\r\n");
}

// An append to a target that is there but cannot be read (a failing disk, no rights) is refused
// and the target kept: never taken for a missing one and replaced by the new text alone.
TEST_F(HtmlTest, AppendToATargetThatCannotBeReadKeepsIt) {
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    // Counts the runs in which the failed read made the conversion return an error.
    int told = 0;
    vxkill::FailAtEachRead(
        [&] {
          WriteAll(Path("OUT.HTM"), "old\r\n");
          WriteAll(Path("SRC.TXT"), "x|01|1");
          // Each run starts with the same target, source and empty error stack, whatever the run
          // before it did.
          ClearErrorStack();
        },
        [&] {
          return ConvertTextFile(Path("SRC.TXT"), Path("OUT.HTM"), Path("H.TAB"), kConvertHtml, kConvertAppend,
                                 nullptr, true, true);
        },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          const std::string all = ReadAll(Path("OUT.HTM"));
          // A conversion may succeed in spite of the failed read, but then the old text must still
          // stand in front of the new document.
          if (result == 0) {
            EXPECT_EQ(all.substr(0, 13), "old\r\n<HTML>\r\n");
            return;
          }
          ++told;
          EXPECT_EQ(all, "old\r\n");
        },
        err, 2000);
    // If no failure ever reached the converter, the check for an untouched target would never have
    // run.
    EXPECT_GT(told, 0);
  }
}

}  // namespace

namespace {

// Start check 9 loads the converter's error names from the program folder.
TEST(ConverterErrorNames, LoadFromTheProgramFolder) {
  // The lookups need the loaded names, so the test ends here if the file cannot be read.
  ASSERT_TRUE(LoadConverterErrorFile());
  const struct {
    int procedure, position;
    int32_t message;
  } cases[] = {{10, 17, 1250}, {4, 2, 1251}, {4, 7, 1252}, {13, 1, 31}, {2, 7, 1256}, {15, 5, 1261}};
  for (const auto &c : cases) {
    // Starts at 0 for each case, so a lookup that finds nothing cannot pass with the number of the
    // case before.
    int32_t number = 0;
    std::string text;
    LookupErrorName(80, c.procedure, c.position, number, text);
    EXPECT_EQ(number, c.message) << c.procedure << "," << c.position << " " << text;
  }
  // The names stay loaded after the lookups, so they are released for the tests that follow.
  FreeErrorNames();
}

}  // namespace
