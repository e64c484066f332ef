/*
 * Checks how a style sheet in memory becomes RTF control words and how it survives being written
 * to files and read again. WdmLines and FchLines give the text of two of the files directly, while
 * the file tests write all three into a scratch folder and read the .FDN, or an older .FD, back. A
 * fresh sheet has its character format at index 0 and "Normal" at index 1, so cases change
 * formats[1]. Reading an .FDN sorts paragraphs before characters, which moves "Normal" to index 0.
 */
#include "textout/RTFSheet.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "textout_test_util.h"

using namespace textout_test;

namespace {

bool HasLine(const std::vector<std::string> &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A search backwards from position 0 can match only at the start, so this is a prefix test.
bool HasLineStarting(const std::vector<std::string> &lines, const std::string &start) {
  for (const std::string &l : lines)
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

// Control words carry the number less one, so paragraph 3 gives \s2. With basedOn 0 no \sbasedon
// is written: the case paragraph_3 expects \ql right after \s2.
StyleFormat Paragraph(int number, const std::string &name) {
  StyleFormat f;
  f.type = kFormatParagraph;
  f.number = number;
  f.name = name;
  f.basedOn = 0;
  return f;
}

// Starts from Paragraph and then overwrites type and size, so those two lines must follow the
// call.
StyleFormat Character(int number, const std::string &name) {
  StyleFormat f = Paragraph(number, name);
  f.type = kFormatCharacter;
  f.fontSize = 0;
  return f;
}

TEST(StyleSheet, NewSheetFormatsAndWdm) {
  StyleSheet s;
  NewStyleSheet(s);
  ASSERT_EQ(s.formats.size(), 2u);
  EXPECT_EQ(s.displayLines, (std::vector<std::string>{"z  1 Default Paragraph Font", "a  1 Normal"}));
  EXPECT_EQ(s.fonts.size(), 5u);
  EXPECT_EQ(s.fonts[3].name, "Courier");
  EXPECT_EQ(s.fonts[3].family, "fmodern");
  const auto wdm = WdmLines(s);
  ASSERT_EQ(wdm.size(), 41u);
  EXPECT_EQ(wdm[0], "\\ql\\widctlpar \\f0\\fs24 ");
  for (int i = 1; i < 20; ++i) EXPECT_EQ(wdm[i], "VOID") << i;
  EXPECT_EQ(wdm[20], "\\cs20\\f0 ");
  for (int i = 21; i < 41; ++i) EXPECT_EQ(wdm[i], "VOID") << i;
  const auto fch = FchLines(s);
  EXPECT_EQ(fch[0], "{\\rtf1\\ansi \\deff1\\deflang1031");
  EXPECT_TRUE(HasLine(fch, "{\\f1\\froman\\fcharset0\\fprq2 Times New Roman;}"));
  EXPECT_TRUE(HasLine(fch, "{\\ql\\widctlpar \\snext0 Normal;}"));
  EXPECT_TRUE(HasLine(fch, "{\\*\\cs20 \\additive Default Paragraph Font;}"));
  EXPECT_TRUE(HasLine(fch, "\\paperw11907\\paperh16840"));
}

// One format changed, and what its files must then hold.
struct WordCase {
  const char *name;
  // Runs on a sheet fresh from NewStyleSheet, so it need only set what differs.
  std::function<void(StyleSheet &)> change;
  int wdmLine;           // 1..41, 0: none
  // Left empty, this and the next field fit whatever the line holds.
  std::string wdmStart;  // the .WDM line begins with it
  std::string contains;  // the .WDM line holds it
  std::string fchLine;   // a .FCH line begins with it ("" none)
};

// Tabs are in centimetres, turned into twips (1440 to the inch) with the fraction dropped: 2 gives
// 1133.86 and so \tx1133, 4.5 gives \tx2551. Language numbers differ between sheet and format:
// Spanish is 6 for the sheet but 5 for a format. Character 21 is the exception among the
// characters, as its .WDM line has no \cs although its .FCH line still says \cs40.
const std::vector<WordCase> kWordCases = {
    {"paragraph_3", [](StyleSheet &s) { s.formats.push_back(Paragraph(3, "Three")); }, 3, "\\s2\\ql", "", "{\\s2 "},
    {"character_2", [](StyleSheet &s) { s.formats.push_back(Character(2, "Two")); }, 22, "\\cs21\\f0", "",
     "{\\*\\cs21 \\additive"},
    {"character_21_has_no_cs", [](StyleSheet &s) { s.formats.push_back(Character(21, "Last")); }, 41, "\\f0 ", "",
     "{\\*\\cs40 \\additive"},
    {"margins", [](StyleSheet &) {}, 0, "", "", "\\margl1417\\margr1134\\margt1134\\margb1134"},
    {"tabs_left", [](StyleSheet &s) { s.formats[1].tabsLeft = "2,4.5"; }, 1, "", "\\tx1133\\tx2551", ""},
    {"tab_that_is_no_number_skipped", [](StyleSheet &s) { s.formats[1].tabsLeft = "2,x,4.5"; }, 1, "",
     "\\tx1133\\tx2551", ""},
    {"tabs_right_centre_decimal",
     [](StyleSheet &s) {
       s.formats[1].tabsRight = "1";
       s.formats[1].tabsCenter = "1";
       s.formats[1].tabsDecimal = "1";
     },
     1, "", "\\tqr\\tx566\\tqc\\tx566\\tqdec\\tx566", ""},
    {"exact_spacing",
     [](StyleSheet &s) {
       // lineSpacing 4 selects the exact height in points: 12 times 20 twips is 240, and RTF marks
       // an exact height by the minus sign.
       s.formats[1].lineSpacing = 4;
       s.formats[1].exactSpacing = 12;
     },
     1, "", "\\sl-240\\slmult0", ""},
    {"double_spacing", [](StyleSheet &s) { s.formats[1].lineSpacing = 3; }, 1, "", "\\sl480\\slmult1", ""},
    {"indents_and_space",
     [](StyleSheet &s) {
       // Indents are in millimetres, unlike the tabs: 10 gives 566 twips. The space before and
       // after is in points, 20 twips each, so 3.5 gives 70.
       s.formats[1].indentFirst = -10;
       s.formats[1].indentLeft = 10;
       s.formats[1].spaceBefore = 6;
       s.formats[1].spaceAfter = 3.5;
     },
     1, "", "\\fi-566\\li566\\sb120\\sa70", ""},
    {"centred", [](StyleSheet &s) {
       // A new format is left-aligned, so that flag has to be cleared before another alignment is
       // set.
       s.formats[1].alignLeft = 0;
       s.formats[1].alignCenter = 1;
     }, 1, "\\qc", "", ""},
    {"emphasis", [](StyleSheet &s) {
       s.formats[1].italic = s.formats[1].bold = s.formats[1].underline = 1;
     }, 1, "", "\\i\\b\\ul", ""},
    {"colour_1", [](StyleSheet &s) { s.formats[1].colour = 1; }, 1, "", "\\cf13", ""},
    {"colour_7_grey", [](StyleSheet &s) { s.formats[1].colour = 7; }, 1, "", "\\cf15", ""},
    {"colour_8_silver", [](StyleSheet &s) { s.formats[1].colour = 8; }, 1, "", "\\cf16", ""},
    {"language_english_gb", [](StyleSheet &s) { s.formats[1].language = 3; }, 1, "", "\\lang2057", ""},
    {"language_french", [](StyleSheet &s) { s.formats[1].language = 4; }, 1, "", "\\lang1036", ""},
    {"language_spanish", [](StyleSheet &s) { s.formats[1].language = 5; }, 1, "", "\\lang1034", ""},
    {"lines_left_and_top",
     [](StyleSheet &s) {
       // Thickness and distance both count 15 twips to the unit, and each side repeats them after
       // its own word.
       s.formats[1].lines = 1;
       s.formats[1].lineLeft = s.formats[1].lineTop = 1;
       s.formats[1].lineThickness = 1;
       s.formats[1].lineDistance = 2;
     },
     1, "", "\\brdrl\\brdrs\\brdrw15\\brsp30\\brdrt\\brdrs\\brdrw15\\brsp30", ""},
    {"frame",
     [](StyleSheet &s) {
       // A frame is one \box for all four sides, so thickness and distance appear once.
       s.formats[1].frame = 1;
       s.formats[1].lineThickness = 1;
       s.formats[1].lineDistance = 2;
     },
     1, "", "\\box\\brdrs\\brdrw15\\brsp30", ""},
    {"font_above_1_in_the_style_line",
     [](StyleSheet &s) {
       // Font 3 is \f2 and basedOn 2 is \sbasedon1. In a fresh sheet the .FCH line of "Normal" has
       // no font words; a font above 1 brings \f2\fs24 into it, where 24 is 12 points in
       // half-points.
       s.formats[1].font = 3;
       s.formats[1].basedOn = 2;
     },
     1, "\\sbasedon1\\ql", "\\f2\\fs24 ", "{\\sbasedon1\\ql\\widctlpar \\f2\\fs24 \\sbasedon1\\snext0 Normal;}"},
    {"document_language_spanish", [](StyleSheet &s) { s.language = 6; }, 0, "", "", "{\\rtf1\\ansi \\deff1\\deflang1034"},
    {"letter_paper", [](StyleSheet &s) { s.pageFormat = 2; }, 0, "", "", "\\paperw12240\\paperh15840"},
};

TEST(StyleSheet, ControlWordCases) {
  for (const WordCase &c : kWordCases) {
    SCOPED_TRACE(c.name);
    StyleSheet s;
    NewStyleSheet(s);
    c.change(s);
    const auto wdm = WdmLines(s);
    ASSERT_EQ(wdm.size(), 41u);
    if (c.wdmLine > 0) {
      const std::string &l = wdm[static_cast<size_t>(c.wdmLine - 1)];
      EXPECT_EQ(l.rfind(c.wdmStart, 0), 0u) << l;
      EXPECT_NE(l.find(c.contains), std::string::npos) << l;
      // The closing blank ends the last control word, so that text placed after it is not read as
      // part of the word.
      EXPECT_EQ(l.back(), ' ');
    }
    if (!c.fchLine.empty()) EXPECT_TRUE(HasLineStarting(FchLines(s), c.fchLine));
  }
}

struct SheetFiles : TempDirTest {};

// A sheet that sets every attribute somewhere.
StyleSheet RichSheet() {
  // The formats are added as paragraph 2, character 3, paragraph 15, which is not slot order, and
  // several measures have fractions, so a round trip also shows the sorting and the writing of
  // reals.
  StyleSheet s;
  NewStyleSheet(s);
  s.comment = "Report sheet";
  s.language = 5;
  s.standardFont = 3;
  s.margins[0] = 30;
  s.pageFormat = 3;
  s.fonts.push_back({"Symbol", "ftech"});
  StyleFormat p = Paragraph(2, "Body");
  p.basedOn = 1;
  p.alignLeft = 0;
  p.alignJustify = 1;
  p.indentFirst = -4.5;
  p.indentLeft = 4.5;
  p.indentRight = 1.25;
  p.spaceBefore = 6;
  p.spaceAfter = 2.5;
  p.tabsLeft = "2,4.5";
  p.tabsRight = "16";
  p.tabsCenter = "8";
  p.tabsDecimal = "12.5";
  p.keepTogether = p.keepNext = 1;
  p.language = 1;
  p.nextFormat = 1;
  p.font = 3;
  p.fontSize = 10.5;
  p.lines = 1;
  p.lineLeft = p.lineRight = p.lineTop = p.lineBottom = 1;
  p.lineDistance = 1.5;
  p.lineThickness = 0.75;
  p.lineSpacing = 4;
  p.exactSpacing = 12;
  StyleFormat c = Character(3, "Marked");
  c.basedOn = 1;
  c.font = 6;
  c.fontSize = 9;
  c.italic = c.bold = c.smallCaps = c.hidden = c.doubleUnderline = c.superscript = 1;
  c.colour = 8;
  c.lineSpacing = 1;
  StyleFormat framed = Paragraph(15, "Framed");
  framed.frame = 1;
  framed.lineSpacing = 2;
  framed.alignLeft = 0;
  framed.alignRight = 1;
  framed.caps = framed.underline = framed.dottedUnderline = framed.subscript = 1;
  s.formats.push_back(p);
  s.formats.push_back(c);
  s.formats.push_back(framed);
  // The display lines run parallel to the formats, and NewStyleSheet filled them for its own two
  // only, so they are built anew.
  s.displayLines.clear();
  for (const StyleFormat &f : s.formats) s.displayLines.push_back(FormatDisplayLine(f));
  return s;
}

TEST_F(SheetFiles, FdnRoundTrip) {
  const StyleSheet s = RichSheet();
  // The extension given is replaced by that of each file: RICH.FD yields RICH.FDN, RICH.FCH and
  // RICH.WDM.
  ASSERT_EQ(WriteStyleSheetFiles(s, Path("RICH.FD"), true), 0);
  for (const char *ext : {"FDN", "FCH", "WDM"}) EXPECT_TRUE(std::filesystem::exists(Path(std::string("RICH.") + ext)));
  StyleSheet back;
  // The target already holds five fonts and two formats. The counts of 6 and 5 below show that
  // reading replaces them instead of adding to them.
  NewStyleSheet(back);
  ASSERT_EQ(ReadStyleSheetFdn(back, Path("RICH.FDN"), true), 0);
  EXPECT_EQ(back.comment, "Report sheet");
  EXPECT_EQ(back.language, 5);
  EXPECT_EQ(back.standardFont, 3);
  EXPECT_EQ(back.margins[0], 30);
  EXPECT_EQ(back.pageFormat, 3);
  ASSERT_EQ(back.fonts.size(), 6u);
  EXPECT_EQ(back.fonts[5].name, "Symbol");
  EXPECT_EQ(back.fonts[5].family, "ftech");
  ASSERT_EQ(back.formats.size(), 5u);
  // slot order: paragraphs 1, 2, 15, then characters 1, 3
  EXPECT_EQ(back.displayLines,
            (std::vector<std::string>{"a  1 Normal", "a  2 Body", "a 15 Framed", "z  1 Default Paragraph Font",
                                      "z  3 Marked"}));
  const StyleFormat &p = back.formats[1];
  EXPECT_EQ(p.alignJustify, 1);
  EXPECT_EQ(p.alignLeft, 0);
  EXPECT_DOUBLE_EQ(p.indentFirst, -4.5);
  EXPECT_DOUBLE_EQ(p.indentRight, 1.25);
  EXPECT_DOUBLE_EQ(p.spaceAfter, 2.5);
  EXPECT_EQ(p.tabsLeft, "2,4.5");
  EXPECT_EQ(p.tabsDecimal, "12.5");
  // RichSheet never sets this, so it is the default of a new format that has come through the
  // file.
  EXPECT_EQ(p.widowControl, 1);
  EXPECT_EQ(p.keepNext, 1);
  EXPECT_EQ(p.lineSpacing, 4);
  EXPECT_DOUBLE_EQ(p.exactSpacing, 12);
  EXPECT_DOUBLE_EQ(p.fontSize, 10.5);
  EXPECT_DOUBLE_EQ(p.lineThickness, 0.75);
  EXPECT_EQ(back.formats[4].colour, 8);
  EXPECT_EQ(back.highestParagraph, 15);
  EXPECT_EQ(back.highestCharacter, 3);
  // written again, the three files are the same bytes
  ASSERT_EQ(WriteStyleSheetFiles(back, Path("AGAIN.FDN"), true), 0);
  EXPECT_EQ(ReadAll(Path("AGAIN.FCH")), ReadAll(Path("RICH.FCH")));
  EXPECT_EQ(ReadAll(Path("AGAIN.WDM")), ReadAll(Path("RICH.WDM")));
  // The names differ but the bytes can agree, because this sheet has a comment of its own. A fresh
  // sheet gets its file name in the first line, as FdnLayout shows, and two such files would
  // differ there.
  std::string a = ReadAll(Path("AGAIN.FDN")), b = ReadAll(Path("RICH.FDN"));
  EXPECT_EQ(a, b);
}

TEST_F(SheetFiles, ExactSpacingIsWrittenTimesTen) {
  StyleSheet s;
  NewStyleSheet(s);
  s.formats[1].lineSpacing = 4;
  s.formats[1].exactSpacing = 12;
  ASSERT_EQ(WriteStyleSheetFiles(s, Path("EX"), true), 0);
  const auto fdn = SplitCrLf(ReadAll(Path("EX.FDN")));
  // One field carries both values: 120 is read back as lineSpacing 4 with exactSpacing 12, while a
  // small number such as the 1 below is the kind of spacing itself.
  EXPECT_TRUE(HasLine(fdn, "F,1,44,120\t; line distance"));  // "Normal", the first slot
  EXPECT_TRUE(HasLine(fdn, "F,2,44,1\t; line distance"));
  StyleSheet back;
  ASSERT_EQ(ReadStyleSheetFdn(back, Path("EX.FDN"), true), 0);
  EXPECT_EQ(back.formats[0].lineSpacing, 4);
  EXPECT_DOUBLE_EQ(back.formats[0].exactSpacing, 12);
}

TEST_F(SheetFiles, FdnLayout) {
  StyleSheet s;
  NewStyleSheet(s);
  ASSERT_EQ(WriteStyleSheetFiles(s, Path("NEW.FDN"), true), 0);
  const auto fdn = SplitCrLf(ReadAll(Path("NEW.FDN")));
  ASSERT_GE(fdn.size(), 20u);
  EXPECT_EQ(fdn[0], ";C: NEW.FDN / Version 2");
  EXPECT_EQ(fdn[1].rfind("; Create RTF Style Sheets 2.6", 0), 0u);
  EXPECT_EQ(fdn[2], "; General and page");
  EXPECT_EQ(fdn[3], "G,1,2\t; standard language");
  EXPECT_EQ(fdn[5], "G,3,25\t; left margin");
  EXPECT_EQ(fdn[9], "G,7,1\t; page format");
  EXPECT_EQ(fdn[10], "");
  EXPECT_EQ(fdn[11], "; Fonts");
  // Font lines start at number 2, and Times New Roman is \f1 in the .FCH. Font number n thus sits
  // at fonts[n - 2] and is written as \f(n - 1).
  EXPECT_EQ(fdn[12], "T,2,0,froman,Times New Roman");
  EXPECT_EQ(fdn[17], "; Formats ... (total 2)");
  EXPECT_EQ(fdn[18], "; Format \"Normal\" is No 1");
  // The third part of an F line is the field and the fourth its value; field 1 tells a paragraph
  // (1) from a character format (0).
  EXPECT_EQ(fdn[19], "F,1,1,1\t; is paragraph");
  EXPECT_TRUE(HasLine(fdn, "F,2,1,0\t; is character"));
  EXPECT_TRUE(HasLine(fdn, "F,1,25,12\t; font size (pt)"));
}

TEST_F(SheetFiles, RealsAlwaysWithAPointAndReadWithEither) {
  const int32_t saved = DecimalType;
  DecimalType = 1;
  StyleSheet s;
  NewStyleSheet(s);
  s.formats[1].indentLeft = 2.5;
  const int32_t r = WriteStyleSheetFiles(s, Path("PT"), true);
  // DecimalType is shared by the whole program, so it is put back before the ASSERT, which would
  // leave the test at once on a failure.
  DecimalType = saved;
  ASSERT_EQ(r, 0);
  std::string fdn = ReadAll(Path("PT.FDN"));
  EXPECT_NE(fdn.find("F,1,11,2.5\t; indent left"), std::string::npos);
  // an older file written with the comma
  const size_t at = fdn.find("F,1,11,2.5");
  // The comma also separates the fields, so the reader finds 2 and 5 as two parts and has to join
  // them to 2.5.
  fdn.replace(at, 10, "F,1,11,2,5");
  WriteAll(Path("PT.FDN"), fdn);
  StyleSheet back;
  ASSERT_EQ(ReadStyleSheetFdn(back, Path("PT.FDN"), true), 0);
  EXPECT_DOUBLE_EQ(back.formats[0].indentLeft, 2.5);
}

TEST_F(SheetFiles, OtherLinesIgnoredAndALetterFormatFails) {
  // Unknown letters, stray words and blank lines are passed over, but an F line whose format
  // number is a letter ends the reading. The F,2 line after it is never reached, so one format
  // remains.
  WriteAll(Path("X.FDN"),
           ";C: test / Version 2\r\nG,1,4\r\nX,1,2\r\nfoo\r\n\r\nF,1,1,1\r\nF,1,5,1\r\nF,1,3,One\r\n"
           "F,a,3,Bad\r\nF,2,1,1\r\n");
  StyleSheet s;
  EXPECT_EQ(ReadStyleSheetFdn(s, Path("X.FDN"), true), kSheetErrFdnField);
  EXPECT_EQ(s.language, 4);
  ASSERT_EQ(s.formats.size(), 1u);  // what was read before stays
  EXPECT_EQ(s.formats[0].name, "One");
  EXPECT_EQ(s.displayLines[0], "a  1 One");
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, "F,a,3,Bad,");
}

TEST_F(SheetFiles, MissingFileIsNoLoad) {
  StyleSheet s;
  EXPECT_EQ(ReadStyleSheetFdn(s, Path("NONE.FDN"), true), kSheetErrFdnOpen);
  EXPECT_EQ(ReadStyleSheetFd(s, Path("NONE.FD"), true), kSheetErrFdOpen);
}

TEST_F(SheetFiles, NumbersBeyondTheTablesAreRefused) {
  // The number after F counts formats in the file, 1 to 40, while field 5 is the slot, up to 20
  // for a paragraph and 21 for a character. That is why 21 fails after F,1,1,1 but fits after
  // F,1,1,0. Fonts run from 2 to 32.
  const struct {
    const char *name;
    std::string fdn;
    int32_t error;
  } reads[] = {
      {"format_41", "F,41,1,1\r\n", kSheetErrFdnFormat},
      {"format_0", "F,0,1,1\r\n", kSheetErrFdnFormat},
      {"font_33", "T,33,0,fnil,X\r\n", kSheetErrFdnFont},
      {"font_1", "T,1,0,fnil,X\r\n", kSheetErrFdnFont},
      {"character_22", "F,1,1,0\r\nF,1,5,22\r\n", kSheetErrFdnSlot},
      {"paragraph_21", "F,1,1,1\r\nF,1,5,21\r\n", kSheetErrFdnSlot},
      {"format_font_33", "F,1,1,1\r\nF,1,24,33\r\n", kSheetErrFdnSlot},
      {"character_21_fits", "F,1,1,0\r\nF,1,5,21\r\n", 0},
      {"font_32_fits", "T,32,0,fnil,X\r\n", 0},
  };
  for (const auto &c : reads) {
    SCOPED_TRACE(c.name);
    WriteAll(Path("B.FDN"), c.fdn);
    StyleSheet s;
    EXPECT_EQ(ReadStyleSheetFdn(s, Path("B.FDN"), true), c.error);
  }
  // Formats numbered 0 take no slot, so the resized sheets test the count alone: 41 is refused and
  // 40 passes.
  const struct {
    const char *name;
    std::function<void(StyleSheet &)> change;
    int32_t error;
  } writes[] = {
      {"41_formats", [](StyleSheet &s) { s.formats.resize(41, Paragraph(0, "x")); }, kSheetErrTooMany},
      {"33_fonts", [](StyleSheet &s) { s.fonts.resize(33); }, kSheetErrFonts},
      {"font_number_33", [](StyleSheet &s) { s.formats[1].font = 33; }, kSheetErrFonts},
      {"character_22", [](StyleSheet &s) { s.formats.push_back(Character(22, "x")); }, kSheetErrSlot},
      {"paragraph_21", [](StyleSheet &s) { s.formats.push_back(Paragraph(21, "x")); }, kSheetErrSlot},
      {"40_formats_fit", [](StyleSheet &s) { s.formats.resize(40, Paragraph(0, "x")); }, 0},
  };
  for (const auto &c : writes) {
    SCOPED_TRACE(c.name);
    StyleSheet s;
    NewStyleSheet(s);
    c.change(s);
    // The file of an earlier case must go first, or its presence would say nothing about this one.
    // A refused sheet must leave no .FDN at all.
    std::filesystem::remove(Path("W.FDN"));
    EXPECT_EQ(WriteStyleSheetFiles(s, Path("W"), true), c.error);
    EXPECT_EQ(std::filesystem::exists(Path("W.FDN")), c.error == 0);
  }
}

TEST_F(SheetFiles, AFileThatCannotBeWrittenIsReported) {
  StyleSheet s;
  NewStyleSheet(s);
  EXPECT_EQ(WriteStyleSheetFiles(s, Path("NOFOLDER/X"), true), kSheetErrFdnWrite);
  EXPECT_TRUE(ErrorPending());
  // only .WDM blocked: the others are written, the failure still reported
  std::filesystem::create_directory(Path("Y.WDM"));
  ClearErrorStack();
  EXPECT_EQ(WriteStyleSheetFiles(s, Path("Y"), true), kSheetErrWdmWrite);
  EXPECT_TRUE(std::filesystem::exists(Path("Y.FDN")));
  EXPECT_TRUE(std::filesystem::exists(Path("Y.FCH")));
}

TEST_F(SheetFiles, OlderFdFixture) {
  StyleSheet s;
  // The older format carries no margins or page format, so the values checked below come from this
  // call; fonts and formats are replaced.
  NewStyleSheet(s);
  ASSERT_EQ(ReadStyleSheetFd(s, std::string(VX_FIXTURES) + "/textout/OLD.FD", true), 0);
  EXPECT_EQ(s.comment, "Old sheet of 1998");
  EXPECT_EQ(s.language, 4);
  EXPECT_EQ(s.standardFont, 3);
  EXPECT_EQ(s.margins[0], 25);  // margins and page format keep their values
  EXPECT_EQ(s.pageFormat, 1);
  ASSERT_EQ(s.fonts.size(), 4u);
  EXPECT_EQ(s.fonts[1].name, "Times New Roman");
  EXPECT_EQ(s.fonts[3].name, "Courier New Extra Long Fo");
  EXPECT_EQ(s.fonts[3].family, "fmodern");
  ASSERT_EQ(s.formats.size(), 2u);
  EXPECT_EQ(s.displayLines, (std::vector<std::string>{"a  1 Normal", "z  2 Strong"}));
  const StyleFormat &p = s.formats[0];
  EXPECT_EQ(p.alignCenter, 1);
  EXPECT_EQ(p.alignLeft, 0);
  EXPECT_DOUBLE_EQ(p.indentFirst, -5);
  EXPECT_DOUBLE_EQ(p.indentLeft, 5.5);
  EXPECT_DOUBLE_EQ(p.spaceBefore, 6);
  EXPECT_EQ(p.tabsLeft, "2,4.5");
  EXPECT_EQ(p.tabsRight, "");
  EXPECT_EQ(p.widowControl, 1);
  EXPECT_EQ(p.keepTogether, 0);
  EXPECT_EQ(p.keepNext, 1);
  EXPECT_EQ(p.language, 4);
  EXPECT_EQ(p.font, 2);
  EXPECT_DOUBLE_EQ(p.fontSize, 11);
  const StyleFormat &c = s.formats[1];
  EXPECT_EQ(c.type, kFormatCharacter);
  EXPECT_EQ(c.number, 2);
  EXPECT_EQ(c.bold, 1);
  EXPECT_EQ(c.underline, 1);
  EXPECT_EQ(c.italic, 0);
  EXPECT_EQ(c.colour, 8);
  EXPECT_EQ(WdmLines(s)[21], "\\cs21\\f2\\b\\ul\\cf16 ");
}

TEST_F(SheetFiles, FdValueThatIsNoNumberFails) {
  std::string fd = ReadAll(std::string(VX_FIXTURES) + "/textout/OLD.FD");
  // Both texts have 8 characters, so the rest of the file is unchanged. Should the fixture lose
  // "Size: 11", replace throws for the position not found.
  fd.replace(fd.find("Size: 11"), 8, "Size: xx");
  WriteAll(Path("BAD.FD"), fd);
  StyleSheet s;
  EXPECT_EQ(ReadStyleSheetFd(s, Path("BAD.FD"), true), kSheetErrFdValue);
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, "Size: xx");
}

// The shipped table of the numerical-taxonomy report is what the writer makes of its sheet.
TEST_F(SheetFiles, ShippedExam14MatchesItsSheet) {
  const std::string data = std::string(VX_SOURCE_DIR) + "/data/";
  StyleSheet s;
  NewStyleSheet(s);
  ASSERT_EQ(ReadStyleSheetFdn(s, data + "EXAM14.FDN", true), 0);
  // Written to the scratch folder, never over the shipped files. An intended change in what the
  // writer produces makes this test fail until the three files in data are renewed as well.
  ASSERT_EQ(WriteStyleSheetFiles(s, Path("EXAM14"), true), 0);
  for (const char *ext : {".FDN", ".FCH", ".WDM"}) {
    SCOPED_TRACE(ext);
    EXPECT_EQ(ReadAll(Path(std::string("EXAM14") + ext)), ReadAll(data + "EXAM14" + ext));
  }
  // the report's formats: paragraphs 1, 2, 3, 6 and characters 2, 3, 5, 6
  const auto wdm = WdmLines(s);
  for (int slot : {1, 2, 3, 6, 22, 23, 25, 26}) EXPECT_NE(wdm[static_cast<size_t>(slot - 1)], "VOID") << slot;
}

}  // namespace
