// RTF style sheets: the format records of a sheet and its three files. <name>.FDN is the
// editable description (the older .FD is still read), <name>.FCH the RTF head that the
// converter puts in front of every document, <name>.WDM the 41 control-word lines, one per
// format, that the converter puts in front of each paragraph and character run.
//
// Slot order of .FCH styles and .WDM lines: slot p (1..20) is the paragraph format with
// number p, slot 20 + c (21..41) the character format with number c (1..21).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kSheetMaxFormats = 40;
constexpr int kSheetMaxFonts = 32;
constexpr int kSheetParagraphSlots = 20;
constexpr int kSheetCharacterSlots = 21;
constexpr int kSheetSlots = kSheetParagraphSlots + kSheetCharacterSlots;  // 41 .WDM lines

enum : uint16_t { kFormatParagraph = 1, kFormatCharacter = 2 };

struct StyleFormat {
  uint16_t type = kFormatParagraph;
  std::string name;     // up to 30 characters
  int32_t basedOn = 1;  // another format of the same type, 0 none
  int32_t number = 0;   // 1..20 paragraph, 1..21 character
  uint8_t alignLeft = 1, alignRight = 0, alignCenter = 0, alignJustify = 0;
  double indentFirst = 0, indentLeft = 0, indentRight = 0;  // mm
  double spaceBefore = 0, spaceAfter = 0;                   // pt
  std::string tabsLeft, tabsRight, tabsCenter, tabsDecimal; // cm, comma-separated
  uint8_t widowControl = 1, keepTogether = 0, keepNext = 0;
  uint16_t language = 0;  // 0 none, 1 German, 2 English (NA), 3 English (GB), 4 French, 5 Spanish
  int32_t nextFormat = 0;
  uint16_t font = 1;  // index in the font table, 1 = the standard entry
  double fontSize = 12;
  uint8_t italic = 0, bold = 0, smallCaps = 0, caps = 0, hidden = 0, underline = 0,
          doubleUnderline = 0, dottedUnderline = 0, superscript = 0, subscript = 0;
  int32_t colour = 0;  // 0..15 of the 16-colour grid
  uint8_t lines = 0, frame = 0;
  uint8_t lineRight = 0, lineLeft = 0, lineTop = 0, lineBottom = 0;
  double lineDistance = 0, lineThickness = 0;  // pt
  int32_t lineSpacing = 1;                     // 1 single, 2 one and a half, 3 double, 4 exact
  double exactSpacing = 0;                     // pt
};

struct SheetFont {
  std::string name;    // up to 50 characters
  std::string family;  // RTF family word without "\", up to 20 characters
};

struct StyleSheet {
  std::vector<StyleFormat> formats;  // at most 40
  int32_t highestParagraph = 1, highestCharacter = 1;
  std::vector<std::string> displayLines;  // one per format
  std::vector<SheetFont> fonts;           // entry 1 is fonts[0]; at most 32
  int32_t language = 2;                   // 1..6: none, 1031, 1033, 2057, 1036, 1034
  int32_t standardFont = 2;
  double margins[4] = {25, 20, 20, 20};   // left, right, top, bottom, mm
  int32_t pageFormat = 1;                 // 1 A4, 2 Letter, 3 D4
  std::string comment;                    // Windows-1252
};

// Error ids of the style-sheet files (unit 80).
constexpr int32_t kSheetErrFdnWrite = 80140103;     // .FDN not written (text: name)
constexpr int32_t kSheetErrFchWrite = 80140203;     // .FCH not written
constexpr int32_t kSheetErrWdmWrite = 80140303;     // .WDM not written
// error ids: 80140401, 80140501, 80140601, 80150103, 80150201, 80150301, 80150401, 80150501, 80160103, 80160201
// error ids: 80160301, 80160401
constexpr int32_t kSheetErrTooMany = 80140401;      // more than 40 formats
constexpr int32_t kSheetErrSlot = 80140501;         // a number outside its slots (text: name)
constexpr int32_t kSheetErrFonts = 80140601;        // more than 32 fonts or a font number beyond them
constexpr int32_t kSheetErrFdnOpen = 80150103;      // .FDN missing or unreadable
constexpr int32_t kSheetErrFdnField = 80150201;     // a G, T or F line without its numbers (text: line)
constexpr int32_t kSheetErrFdnFormat = 80150301;    // format number outside 1..40 (text: line)
constexpr int32_t kSheetErrFdnFont = 80150401;      // font entry outside 2..32 (text: line)
constexpr int32_t kSheetErrFdnSlot = 80150501;      // number outside the slots (text: line)
constexpr int32_t kSheetErrFdOpen = 80160103;       // .FD missing or unreadable
constexpr int32_t kSheetErrFdValue = 80160201;      // a numeric value that is no number (text: line)
constexpr int32_t kSheetErrFdFormats = 80160301;    // more than 40 formats
constexpr int32_t kSheetErrFdFonts = 80160401;      // more than 32 fonts

// The default font table: entry 1 the standard entry, then Times New Roman, Arial, Courier,
// Wingdings.
void DefaultSheetFonts(StyleSheet &sheet);
// A new sheet: default fonts and general values, the formats "Default Paragraph Font"
// (character 1) and "Normal" (paragraph 1).
void NewStyleSheet(StyleSheet &sheet);
// "a  1 Normal": 'a' paragraph or 'z' character, the number right-aligned in 3 places, a
// blank and the name (28 characters at most).
std::string FormatDisplayLine(const StyleFormat &format);

// The three files' texts, lines without their CR LF.
std::vector<std::string> FdnLines(const StyleSheet &sheet, const std::string &fileName);
std::vector<std::string> FchLines(const StyleSheet &sheet);
std::vector<std::string> WdmLines(const StyleSheet &sheet);
// The words the converter puts in front of a format's text (.WDM line of its slot).
std::string ParagraphWords(const StyleFormat &format);
std::string CharacterWords(const StyleFormat &format);

// Checks the limits every file depends on: 0 or an error id (pushed).
int32_t CheckStyleSheet(const StyleSheet &sheet);
// Writes <name>.FDN, .FCH and .WDM (the extension of name is replaced). Each file is
// written whole or not at all; the first failure is pushed and returned, the others are
// still tried.
int32_t WriteStyleSheetFiles(const StyleSheet &sheet, const std::string &name, bool longNames);

// Reads a .FDN description into sheet (the general values and fonts it names replace the
// sheet's, formats are cleared first). 0 or an error id (pushed); what was read before a
// failure stays.
int32_t ReadStyleSheetFdn(StyleSheet &sheet, std::string name, bool longNames);
// Reads the older .FD description; margins and page format keep their values.
int32_t ReadStyleSheetFd(StyleSheet &sheet, std::string name, bool longNames);
