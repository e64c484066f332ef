// Word-processor documents (128-byte pages, identifier 0xBE31) written from marked text and
// from WordStar text, and read back to plain and WordStar text.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/hserr2.h"
#include "textout/WDM20W2.h"
#include "textout_test_util.h"

using namespace textout_test;

namespace {

// Reads two bytes, low byte first. The casts matter because char may be signed, and a byte such as
// 0xBE would otherwise widen to a negative number.
uint32_t U16(const std::string &d, size_t at) {
  return static_cast<uint8_t>(d[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8);
}
uint32_t U32(const std::string &d, size_t at) { return U16(d, at) | (U16(d, at + 2) << 16); }

// Back reads whatever OUT.DOC holds, so it follows a Convert that kept the default target.
struct DocTest : TempDirTest {
  // Converts bytes with a kind; the target is OUT.<ext>.
  int32_t Convert(const std::string &source, int32_t kind, const std::string &target = "OUT.DOC",
                  const std::string &table = "C:\\WORD\\NORMAL.DFV", uint8_t mode = kConvertReplace) {
    WriteAll(Path("SRC.IN"), source);
    return ConvertTextFile(Path("SRC.IN"), Path(target), table, kind, mode, nullptr, true, true);
  }
  // A document from marked text, read back with kind 3 or 4.
  std::string Back(int32_t kind) {
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns a string.
    EXPECT_EQ(ConvertTextFile(Path("OUT.DOC"), Path("BACK.TXT"), "", kind, kConvertReplace, nullptr, true, true), 0);
    return ReadAll(Path("BACK.TXT"));
  }
};

// Header, pages and FODs of the smallest document.
TEST_F(DocTest, EmptyTextGivesNinePages) {
  ASSERT_EQ(Convert("", kConvertDoc), 0);
  const std::string d = ReadAll(Path("OUT.DOC"));
  // Nine pages of 128 bytes: header, character page, paragraph page, closing page and five
  // fillers, with no text page between.
  ASSERT_EQ(d.size(), 1152u);
  EXPECT_EQ(d.substr(0, 6), std::string("\x31\xBE\x00\x00\x00\xAB", 6));
  // Text starts at 128, right after the header, so an end of 128 means none.
  EXPECT_EQ(U32(d, 14), 128u);  // text end
  EXPECT_EQ(U16(d, 18), 2u);    // first paragraph page
  for (size_t at : {20, 22, 24, 26, 28, 106}) EXPECT_EQ(U16(d, at), 4u) << at;
  EXPECT_EQ(d.substr(30, 19), "C:\\WORD\\NORMAL.DFV" + std::string(1, '\0'));
  // character page 1: starts at 128, one default FOD ending at 128
  EXPECT_EQ(U32(d, 128), 128u);
  EXPECT_EQ(U32(d, 132), 128u);
  // The offset 0xFFFF stands for default properties, with no record on the page.
  EXPECT_EQ(U16(d, 136), 0xFFFFu);
  // The last byte of a format page counts its entries.
  EXPECT_EQ(static_cast<uint8_t>(d[128 + 127]), 1);
  EXPECT_EQ(d.substr(128 + 97, 4), "\x01\x03\x01\x05");
  EXPECT_EQ(d.substr(128 + 125, 2), "\x01\x21");
  // paragraph page 2 likewise, its property records at 113
  EXPECT_EQ(U32(d, 256), 128u);
  EXPECT_EQ(U32(d, 260), 128u);
  EXPECT_EQ(U16(d, 264), 0xFFFFu);
  EXPECT_EQ(static_cast<uint8_t>(d[256 + 127]), 1);
  EXPECT_EQ(d.substr(256 + 113, 2), "\x01\x3F");
  EXPECT_EQ(d.substr(256 + 125, 2), "\x01\x4B");
  // closing page, then five filler pages
  EXPECT_EQ(d.substr(384, 24), std::string("\x12\0\x13\0\x14\0\x15\0\x16\0\x17\0\x18\0\x20\0\x28\0\0\0\0\0\0\0", 24));
  EXPECT_EQ(d.substr(408, 16), "01.01.8001.01.80");
  EXPECT_EQ(d.substr(424, 4), std::string("\x12\0\0\0", 4));
  // The closing page has used 44 bytes, 384 to 427, which leaves 84 to fill before the five pages.
  EXPECT_EQ(d.substr(428), std::string(84 + 5 * 128, '\xDC'));
}

TEST_F(DocTest, TextOfOnePageNeedsNoPadding) {
  // 126 characters and the CR LF make exactly 128 bytes.
  ASSERT_EQ(Convert(std::string(126, 'x') + "|01|1", kConvertDoc), 0);
  const std::string d = ReadAll(Path("OUT.DOC"));
  EXPECT_EQ(U32(d, 14), 256u);
  EXPECT_EQ(d.substr(128, 128), std::string(126, 'x') + "\r\n");
  EXPECT_EQ(U32(d, 256), 128u);  // the character page follows the text directly
  EXPECT_EQ(U32(d, 260), 256u);
  // Character format n has the offset 2n + 91, counted from byte 4 of the page: 93 for format 1
  // leads to byte 97, where the records begin.
  EXPECT_EQ(U16(d, 264), 2 * 1 + 91u);
  EXPECT_EQ(U16(d, 18), 3u);
  EXPECT_EQ(U16(d, 20), 5u);
  // Still nine pages: the text page is matched by one filler page fewer.
  EXPECT_EQ(d.size(), 9 * 128u);
}

TEST_F(DocTest, TextIsPaddedToAPage) {
  ASSERT_EQ(Convert("Hello|01|1", kConvertDoc), 0);
  const std::string d = ReadAll(Path("OUT.DOC"));
  EXPECT_EQ(U32(d, 14), 135u);
  EXPECT_EQ(d.substr(128, 7), "Hello\r\n");
  EXPECT_EQ(d.substr(135, 121), std::string(121, '\xDC'));
  // one run of format 1 and the closing default run
  EXPECT_EQ(U32(d, 260), 135u);
  EXPECT_EQ(U16(d, 264), 93u);
  // An entry is 6 bytes, a 4-byte end and a 2-byte offset, so the second starts at 256 + 4 + 6 =
  // 266.
  EXPECT_EQ(U32(d, 266), 135u);
  EXPECT_EQ(U16(d, 270), 0xFFFFu);
  EXPECT_EQ(static_cast<uint8_t>(d[256 + 127]), 2);
  // paragraph format 1 has property offset 109
  EXPECT_EQ(U16(d, 384 + 8), 109u);
}

TEST_F(DocTest, SixteenAlternatingRunsStartASecondCharacterPage) {
  std::string src;
  for (int k = 0; k < 8; ++k) src += "a|02b|03";
  ASSERT_EQ(Convert(src + "x|01|1", kConvertDoc), 0);
  const std::string d = ReadAll(Path("OUT.DOC"));
  const size_t page1 = 256, page2 = 384;
  // Fifteen entries reach byte 4 + 15 * 6 = 94 and the records begin at 97. The 3 bytes between
  // cannot hold a sixteenth entry and are filled with 0xDC.
  EXPECT_EQ(static_cast<uint8_t>(d[page1 + 127]), 15);
  EXPECT_EQ(U32(d, page1 + 4 + 6 * 14), 128 + 15u);  // fifteenth run's end
  EXPECT_EQ(d.substr(page1 + 94, 4), "\xDC\xDC\xDC\x01");
  // A page opens with the position where the one before it ended, here 128 + 15 = 143.
  EXPECT_EQ(U32(d, page2), 128 + 15u);
  EXPECT_EQ(U16(d, page2 + 8), 2 * 3 + 91u);  // the sixteenth run, format 3
  EXPECT_EQ(U16(d, 18), 4u);                  // text, two character pages
  EXPECT_EQ(Back(kConvertDocText), "ababababababababx\r\n");
}

TEST_F(DocTest, FormatsOutOfRangeLeaveTheOldTarget) {
  // One case each for character format 16, paragraph format 8 and character format 0; the ranges
  // are 1 to 15 and 1 to 7.
  for (const char *src : {"x|16|1", "x|01|8", "x|00|1"}) {
    SCOPED_TRACE(src);
    WriteAll(Path("OUT.DOC"), "old");
    EXPECT_EQ(Convert(src, kConvertDoc), kConvErrDocFormat);
    EXPECT_EQ(ReadAll(Path("OUT.DOC")), "old");
    ClearErrorStack();
  }
  // No half-written or temporary file may stay behind after a refusal.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"OUT.DOC", "SRC.IN"}));
  EXPECT_EQ(Convert("x|15|7", kConvertDoc), 0);  // the highest formats
}

TEST_F(DocTest, LongTableNameStopsBeforeThePageCount) {
  const std::string name(100, 'N');
  ASSERT_EQ(Convert("x|01|1", kConvertDoc, "OUT.DOC", name), 0);
  const std::string d = ReadAll(Path("OUT.DOC"));
  // The name has room from byte 30 to 94, so 65 of its 100 characters are kept; zeros follow up to
  // the page number at 106.
  EXPECT_EQ(d.substr(30, 65), std::string(65, 'N'));
  EXPECT_EQ(d.substr(95, 11), std::string(11, '\0'));
  EXPECT_EQ(U16(d, 106), U16(d, 20));
}

TEST_F(DocTest, TooManyFormatPagesIsAnError) {
  std::string src;
  // 30721 repeats give 61442 runs. At 15 to a page, 4096 pages hold 61440, so the last two runs
  // need one page too many.
  for (int k = 0; k < 4096 * 15 / 2 + 1; ++k) src += k % 500 == 499 ? "a|02b|03\r\n" : "a|02b|03";
  WriteAll(Path("OUT.DOC"), "old");
  EXPECT_EQ(Convert(src, kConvertDoc), kConvErrDocPages);
  EXPECT_EQ(ReadAll(Path("OUT.DOC")), "old");
}

// Kind 3 returns the text bytes; kind 4 the WordStar form of them.
TEST_F(DocTest, ReadBackAsPlainAndWordStarText) {
  struct Case {
    const char *name;
    std::string marked, plain, wordStar;
  };
  // Formats 2 and 5 switch with the codes 0x02 and 0x13, format 1 has none, and high characters
  // stand between 0x1B and 0x1C. Some literals are split because a hex escape would swallow a
  // following a, b or c as a further digit.
  const std::vector<Case> cases = {
      {"paragraphs_end_in_cr_lf", "Hello|01|1World|02|1", "Hello\r\nWorld\r\n", "Hello\r\n\x02World\x02\r\n"},
      {"format_5_run_in_code_19", "x\xFA|01ab|05c|01|1", "x\xFA" "abc\r\n", "x\xA0\x13" "ab\x13" "c\r\n"},
      {"bell_and_page_break", "a\x07\x0c|01|1", "a\x07\x0c\r\n", "a\x8d\r\x8a\r\n"},
      {"high_characters_escaped", "\x81\x80\xFF|01|1", "\x81\x80\xFF\r\n", "\x1b\x81\x1c\x1b\x80\x1c\x1b\xFF\x1c\r\n"},
      {"escape_dropped", "a\x1b" "b|01|1", "a\x1b" "b\r\n", "ab\r\n"},
      {"format_above_10_writes_no_code", "ab|12c|01|1", "abc\r\n", "abc\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Convert(c.marked, kConvertDoc), 0);
    EXPECT_EQ(Back(kConvertDocText), c.plain);
    EXPECT_EQ(Back(kConvertDocWordStar), c.wordStar);
  }
}

// WordStar clears its switches at a CR: a run's switch closes before each CR and opens again
// after it, so kind 2 reads kind 4's text back to the same document without overlaps.
TEST_F(DocTest, SwitchesCloseBeforeTheCrAndSurviveTheRoundTrip) {
  struct Case {
    const char *name;
    std::string marked, wordStar;
  };
  const std::vector<Case> cases = {
      {"bold_line_then_italic_run", "Bold line|02|1Plain |01italic|03 end|01|1",
       "\x02" "Bold line\x02\r\nPlain \x04italic\x04 end\r\n"},
      {"run_at_line_start", "Bold|02 rest|01|1", "\x02" "Bold\x02 rest\r\n"},
      {"run_at_line_end", "Start |01end|05|1next|01|1", "Start \x13" "end\x13\r\nnext\r\n"},
      {"run_across_paragraphs", "a|01bc|02|1de|02f|01|1", "a\x02" "bc\x02\r\n\x02" "de\x02" "f\r\n"},
      {"empty_run", "a|01|0|02|0b|01|1", "ab\r\n"},
      {"every_line_a_run", "x|02|1y|02|1", "\x02x\x02\r\n\x02y\x02\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Convert(c.marked, kConvertDoc), 0);
    // Both texts are taken now because the second Convert overwrites OUT.DOC.
    const std::string plain = Back(kConvertDocText);
    const std::string ws = Back(kConvertDocWordStar);
    EXPECT_EQ(ws, c.wordStar);
    // A return of 0 alone could hide an error that was only noted, so the count of pushed errors
    // must not move either.
    const uint32_t pushed = ErrorPushCount();
    ASSERT_EQ(Convert(ws, kConvertWordStarDoc), 0);
    EXPECT_EQ(ErrorPushCount(), pushed);
    EXPECT_EQ(Back(kConvertDocText), plain);
    EXPECT_EQ(Back(kConvertDocWordStar), ws);
  }
}

TEST_F(DocTest, HighCharactersMayTripleTheText) {
  ASSERT_EQ(Convert(std::string(3000, '\xB0') + "|01|1", kConvertDoc), 0);
  const std::string ws = Back(kConvertDocWordStar);
  // Each of the 3000 characters becomes three bytes, the escape pair around it, and the CR LF adds
  // 2.
  EXPECT_EQ(ws.size(), 3 * 3000 + 2u);
}

TEST_F(DocTest, ASourceThatIsNoDocumentIsRefused) {
  // The first two bytes are right, but the identifier is compared as four bytes, so 0x1BE31 is
  // refused and reported in decimal.
  WriteAll(Path("OUT.DOC"), std::string("\x31\xBE\x01\x00", 4) + std::string(200, '\0'));
  EXPECT_EQ(ConvertTextFile(Path("OUT.DOC"), Path("BACK.TXT"), "", kConvertDocText, 1, nullptr, true, true),
            kConvErrNotDoc);
  EXPECT_EQ(ErrorSlot(1).extra, std::to_string(0x1BE31));
  EXPECT_FALSE(std::filesystem::exists(Path("BACK.TXT")));
  WriteAll(Path("OUT.DOC"), "{\\rtf1}");
  EXPECT_EQ(ConvertTextFile(Path("OUT.DOC"), Path("BACK.TXT"), "", kConvertDocWordStar, 1, nullptr, true, true),
            kConvErrNotDoc);
}

// Damaged documents: every offset is checked against the file.
TEST_F(DocTest, DamagedDocumentsAreRefused) {
  ASSERT_EQ(Convert("Hello|02|1", kConvertDoc), 0);
  const std::string good = ReadAll(Path("OUT.DOC"));
  // Overwrites bytes without changing the length, so all other offsets in the document still hold.
  auto with = [&](size_t at, const std::string &bytes) {
    std::string d = good;
    d.replace(at, bytes.size(), bytes);
    return d;
  };
  struct Case {
    const char *name;
    std::string doc;
    int32_t kind, error;
  };
  // The document has 1152 bytes with its character page at 256. A text end of 0x10000 lies past
  // the file and 0x10 inside the header. 0x480 is 1152 itself: it passes as a text end but leaves
  // no room for the character page, hence the different error.
  const std::vector<Case> cases = {
      {"text_end_past_the_file", with(14, std::string("\0\0\1\0", 4)), kConvertDocText, kConvErrDocTextEnd},
      {"text_end_inside_the_header", with(14, std::string("\x10\0\0\0", 4)), kConvertDocText, kConvErrDocTextEnd},
      {"short_header", good.substr(0, 16), kConvertDocText, kConvErrDocTextEnd},
      {"text_end_at_the_file_end", with(14, std::string("\x80\x04\0\0", 4)), kConvertDocWordStar, kConvErrDocFods},
      {"first_page_not_at_128", with(256, std::string("\x81\0\0\0", 4)), kConvertDocWordStar, kConvErrDocFirstPage},
      {"property_offset_past_the_file", with(256 + 8, "\xF0\xFF") .substr(0, 384), kConvertDocWordStar,
       kConvErrDocFods},
      {"fods_run_off_the_end", good.substr(0, 256 + 8), kConvertDocWordStar, kConvErrDocFods},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(Path("BAD.DOC"), c.doc);
    EXPECT_EQ(ConvertTextFile(Path("BAD.DOC"), Path("BACK.TXT"), "", c.kind, 1, nullptr, true, true), c.error);
    EXPECT_FALSE(std::filesystem::exists(Path("BACK.TXT")));
    ClearErrorStack();
  }
}

// WordStar text to a document and back.
TEST_F(DocTest, WordStarToDocumentAndBack) {
  struct Case {
    const char *name;
    std::string ws, text, back;  // back: kind 4 of the document
  };
  // With 29999 characters the CR is byte 30000 and its LF comes after it, so the pair is split at
  // the window's end.
  const std::string window(29999, 'a');
  // The way back need not give the source again: 0xE1 loses its high bit and stays "a". The string
  // with a zero byte needs its length of 11 stated, or it would end at that byte.
  const std::vector<Case> cases = {
      {"lines", "Hello\r\nWorld\r\n", "Hello\r\nWorld\r\n", "Hello\r\nWorld\r\n"},
      {"text_after_the_last_cr", "Hello\r\nWorld", "Hello\r\nWorld", "Hello\r\nWorld"},
      {"bold_switch", "a\x02" "bold\x02" "c\r\n", "abold" "c\r\n", "a\x02" "bold\x02" "c\r\n"},
      {"switch_19_is_format_5", "\x13x\x13\r\n", "x\r\n", "\x13x\x13\r\n"},
      {"high_bit_cleared", "\xE1\xE2\r\n", "ab\r\n", "ab\r\n"},
      {"escaped_byte_kept", "\x1b\x82\x1c\r\n", "\x82\r\n", "\x1b\x82\x1c\r\n"},
      {"soft_page_after_cr", "a\r\x8a" "b\r\n", "a\r\n\x0c" "b\r\n", "a\r\n\r\x8a" "b\r\n"},
      {"dropped_and_mapped_bytes", std::string("a\0\x15\x0f\x1e\x1f\x8d\xa0" "b\r\n", 11),
       "a\xFF\x1F\xC4" "b\r\n", "a\x1b\xFF\x1c\x1F\x1b\xC4\x1c" "b\r\n"},
      {"cr_at_a_window_end", window + "\r\nb", window + "\r\nb", window + "\r\nb"},
      {"long_line_in_runs", std::string(600, 'z') + "\r\n", std::string(600, 'z') + "\r\n",
       std::string(600, 'z') + "\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Convert(c.ws, kConvertWordStarDoc), 0);
    EXPECT_EQ(Back(kConvertDocText), c.text);
    EXPECT_EQ(Back(kConvertDocWordStar), c.back);
  }
}

TEST_F(DocTest, OverlappingWordStarSwitchesLeaveTheOldTarget) {
  WriteAll(Path("OUT.DOC"), "old");
  // Switch 0x13 opens and closes while 0x02 is still open, and such nesting is refused.
  EXPECT_EQ(Convert("\x02" "a\x13" "b\x13\x02\r\n", kConvertWordStarDoc), kConvErrWsOverlap);
  EXPECT_EQ(ReadAll(Path("OUT.DOC")), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"OUT.DOC", "SRC.IN"}));
}

TEST_F(DocTest, ExistingTargetModes) {
  ASSERT_EQ(Convert("x|01|1", kConvertDoc), 0);
  WriteAll(Path("BACK.TXT"), "old");
  // Called directly because Back always replaces. Backup mode moves the old text to BACK.BAK;
  // append mode then adds a second copy after the first.
  ASSERT_EQ(ConvertTextFile(Path("OUT.DOC"), Path("BACK.TXT"), "", kConvertDocText, kConvertBackup, nullptr, true,
                            true),
            0);
  EXPECT_EQ(ReadAll(Path("BACK.BAK")), "old");
  EXPECT_EQ(ReadAll(Path("BACK.TXT")), "x\r\n");
  ASSERT_EQ(ConvertTextFile(Path("OUT.DOC"), Path("BACK.TXT"), "", kConvertDocText, kConvertAppend, nullptr, true,
                            true),
            0);
  EXPECT_EQ(ReadAll(Path("BACK.TXT")), "x\r\nx\r\n");
}

}  // namespace
