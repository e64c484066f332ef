/*
 * Turns a style sheet in memory into its three text files and reads the .FDN description, or the
 * older .FD form, back. Writing checks the sheet first and then builds the lines of each file by
 * walking the slots, so the output follows slot order and not the order of the format list. Both
 * readers empty the sheet through OpenDescription and pass each format value to SetAttribute,
 * which keeps one set of attribute numbers for both forms. Failures go onto the error stack and
 * their id is returned; a reader that fails midway leaves the sheet partly filled.
 */
#include "textout/RTFSheet.h"

#include <climits>
#include <cmath>

#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// A tiny private push until the shared helper exists: id with its text, returned.
int32_t PushSheetErr(int32_t id, const std::string &text) {
  // Receives a result from PushErrorText that is not needed here; returning id lets callers push
  // and return in one statement.
  int32_t r = 0;
  PushErrorText(id, 0, r, text);
  return id;
}

std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// Free-form real, always with a point: a comma would split the .FDN field.
std::string Real(double x) { return RealStr(x, 0, -1, false); }

// Whole numbers for control words, held inside the 32-bit range (a value read from a file
// may be anything).
int32_t Clamped(double x) {
  // NaN is the one value that differs from itself. It and the two limits are handled before the
  // cast, because converting a double outside the int32_t range is undefined in C++.
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}
// Cuts towards zero, so 708.66 gives 708 and -1.9 gives -1. Round goes to the nearest whole number
// instead, and the two are not interchangeable: the control words depend on which one is used.
int32_t Trunc(double x) { return Clamped(std::trunc(x)); }
int32_t Round(double x) { return Clamped(std::nearbyint(x)); }

// Language of a format (1..5) as an RTF language id.
int32_t FormatLanguageCode(int lang) {
  // Index 0 means no language; the result 0 makes CharacterWords leave out \lang.
  static const int32_t codes[] = {0, 1031, 1033, 2057, 1036, 1034};
  return lang >= 1 && lang <= 5 ? codes[lang] : 0;
}

// Document language (1..6) as the \deflang id: "none" counts as German.
int32_t DocumentLanguageCode(int lang) {
  // Numbers are one higher here than in a format: 2057 is language 4 of the document but language
  // 3 of a format.
  static const int32_t codes[] = {1031, 1031, 1033, 2057, 1036, 1034};
  return lang >= 1 && lang <= 6 ? codes[lang - 1] : 1031;
}

// Grid colour 1..15 to its entry of the .FCH colour table. Silver (8) is entry 16.
int32_t ColourTableIndex(int32_t grid) {
  // The results are positions in the \colortbl that FchLines writes, so the two must change
  // together. Grid colour 9, for example, gives 6, the entry with red 255 and nothing else. A
  // colour outside 1 to 15 gives 0, and no \cf is written.
  static const int32_t map[] = {0, 13, 11, 14, 9, 12, 10, 15, 16, 6, 4, 7, 2, 5, 3, 8};
  return grid >= 1 && grid <= 15 ? map[grid] : 0;
}

// Adds word and the position for each item of a comma list given in centimetres: 2,4.5 with \tx
// becomes \tx1133\tx2551. Empty items and items that are no number are dropped without an error,
// so an empty list adds nothing.
void AppendTabs(std::string &out, const std::string &list, const char *word) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    double cm = 0;
    std::string item = list.substr(start, comma - start);
    TrimStr(item);
    if (!item.empty() && ParseReal(item, cm) == 0) out += word + std::to_string(Trunc(cm / 0.017639 * 10));
    start = comma + 1;
  }
}

// The format in slot 1..41, or nullptr for an empty slot.
const StyleFormat *SlotFormat(const StyleSheet &sheet, int slot) {
  // Paragraph formats take the first slots and character formats the rest, each counted from 1. A
  // format with number 0 is therefore not found, and of two formats with the same type and number
  // the first in the list wins.
  const bool para = slot <= kSheetParagraphSlots;
  const int number = para ? slot : slot - kSheetParagraphSlots;
  for (const StyleFormat &f : sheet.formats)
    if ((f.type == kFormatParagraph) == para && f.number == number) return &f;
  return nullptr;
}

// The on/off attributes of a format: .FDN attribute number, field, comment, and the RTF
// word of the character flags.
struct FlagAttribute {
  int n;
  uint8_t StyleFormat::*field;
  const char *comment;
  const char *word;
};
// One table serves the .FDN writer, the reader and the RTF words. The numbers are part of the file
// format and must stay as they are; the row order is the order of the output. A row without a word
// is skipped by CharacterWords.
const FlagAttribute kFlags[] = {
    {19, &StyleFormat::widowControl, "; paragraph control", nullptr},
    {20, &StyleFormat::keepTogether, "; keep paragraphs together", nullptr},
    {21, &StyleFormat::keepNext, "; do not separate paragraphs", nullptr},
    {26, &StyleFormat::italic, "; font is italic", "\\i"},
    {27, &StyleFormat::bold, "; font is bold", "\\b"},
    {28, &StyleFormat::smallCaps, "; font is in small capitals", "\\scaps"},
    {29, &StyleFormat::caps, "; font is in capitals", "\\caps"},
    {30, &StyleFormat::hidden, "; font is hidden", "\\v"},
    {31, &StyleFormat::underline, "; font is underlined", "\\ul"},
    {32, &StyleFormat::doubleUnderline, "; font is double underlined", "\\uldb"},
    {33, &StyleFormat::dottedUnderline, "; font is underlined with dots", "\\uld"},
    {34, &StyleFormat::superscript, "; font in super script", "\\super"},
    {35, &StyleFormat::subscript, "; font in sub script", "\\sub"},
    {38, &StyleFormat::lineLeft, "; line left", nullptr},
    {39, &StyleFormat::lineRight, "; line right", nullptr},
    {40, &StyleFormat::lineTop, "; line top", nullptr},
    {41, &StyleFormat::lineBottom, "; line bottom", nullptr},
};

// A null result tells SetAttribute that n is not an on/off attribute and belongs to its switch.
const FlagAttribute *FlagOf(int n) {
  for (const FlagAttribute &a : kFlags)
    if (a.n == n) return &a;
  return nullptr;
}

}  // namespace

void DefaultSheetFonts(StyleSheet &sheet) {
  // The first entry is the standard font, whose name comes from the message table, so messages
  // must be loaded. Font numbers count from 1: Arial is font 3 and becomes \f2 in RTF.
  sheet.fonts = {{MsgText(1757), ""},
                 {"Times New Roman", "froman"},
                 {"Arial", "fswiss"},
                 {"Courier", "fmodern"},
                 {"Wingdings", "fnil"}};
}

// Gives a line such as a  1 Normal. The limit of 28 includes the five characters before the name,
// which leaves 23 for the name itself.
std::string FormatDisplayLine(const StyleFormat &format) {
  std::string s(1, format.type == kFormatParagraph ? 'a' : 'z');
  s += IntStr(format.number, 3);
  s += ' ';
  s += format.name;
  return Cut(s, 28);
}

void NewStyleSheet(StyleSheet &sheet) {
  sheet = StyleSheet();
  DefaultSheetFonts(sheet);
  StyleFormat ch;
  ch.type = kFormatCharacter;
  ch.name = "Default Paragraph Font";
  ch.number = 1;
  ch.basedOn = 0;
  ch.fontSize = 0;
  StyleFormat normal;
  normal.name = "Normal";
  normal.number = 1;
  normal.basedOn = 0;
  // The character format comes first in the list. Normal does not set a type and so relies on the
  // default of StyleFormat being a paragraph. displayLines must keep one line for each format, at
  // the same index.
  sheet.formats = {ch, normal};
  for (const StyleFormat &f : sheet.formats) sheet.displayLines.push_back(FormatDisplayLine(f));
}

// Used for both .FCH and .WDM. RTF counts paragraph styles from 0, so format 1 is style 0 and
// every reference is reduced by one. If several alignments are set, the first in the order left,
// right, centre, justified is written.
std::string ParagraphWords(const StyleFormat &f) {
  std::string w;
  if (f.basedOn > 0) w += "\\sbasedon" + std::to_string(int64_t{f.basedOn} - 1);
  if (f.alignLeft) w += "\\ql";
  else if (f.alignRight) w += "\\qr";
  else if (f.alignCenter) w += "\\qc";
  else if (f.alignJustify) w += "\\qj";
  // Dividing by 0.017639 turns millimetres into twips, the unit of RTF: 12.5 becomes \li708.
  // Negative indents are kept, as a hanging first line needs one, while spacing is written only
  // above 0.
  if (f.indentFirst != 0) w += "\\fi" + std::to_string(Trunc(f.indentFirst / 0.017639));
  if (f.indentLeft != 0) w += "\\li" + std::to_string(Trunc(f.indentLeft / 0.017639));
  if (f.indentRight != 0) w += "\\ri" + std::to_string(Trunc(f.indentRight / 0.017639));
  // Points to twips, 20 to the point: 6 becomes \sb120.
  if (f.spaceBefore > 0) w += "\\sb" + std::to_string(Trunc(f.spaceBefore * 20));
  if (f.spaceAfter > 0) w += "\\sa" + std::to_string(Trunc(f.spaceAfter * 20));
  AppendTabs(w, f.tabsLeft, "\\tx");
  // RTF states the kind of a tab stop before its position, so the kind is repeated in front of
  // each \tx.
  AppendTabs(w, f.tabsRight, "\\tqr\\tx");
  AppendTabs(w, f.tabsCenter, "\\tqc\\tx");
  AppendTabs(w, f.tabsDecimal, "\\tqdec\\tx");
  // With \slmult1 the value counts 240 to a line, so 360 is one and a half lines and 480 is two. A
  // negative \sl means an exact height: 14.5 points become \sl-290. Other kinds write nothing and
  // leave single spacing.
  switch (f.lineSpacing) {
    case 2: w += "\\sl360\\slmult1"; break;
    case 3: w += "\\sl480\\slmult1"; break;
    case 4: w += "\\sl-" + std::to_string(Round(f.exactSpacing * 20)) + "\\slmult0"; break;
    default: break;
  }
  if (f.widowControl) w += "\\widctlpar";
  if (f.keepTogether) w += "\\keep";
  if (f.keepNext) w += "\\keepn";
  // Each border word needs its own style, width and distance after it, so the common part is built
  // once and added to every side.
  const std::string border = "\\brdrs\\brdrw" + std::to_string(Round(f.lineThickness * 15)) + "\\brsp" +
                             std::to_string(Round(f.lineDistance * 15));
  // Lines take precedence: with both flags set, the frame is not written.
  if (f.lines) {
    if (f.lineLeft) w += "\\brdrl" + border;
    if (f.lineRight) w += "\\brdrr" + border;
    if (f.lineBottom) w += "\\brdrb" + border;
    if (f.lineTop) w += "\\brdrt" + border;
  } else if (f.frame) {
    w += "\\box" + border;
  }
  // The blank ends the last control word; without it, text placed after it could be read as part
  // of that word.
  return w + " ";
}

std::string CharacterWords(const StyleFormat &f) {
  std::string w;
  // Font entry 3 becomes \f2, which matches the numbers in the \fonttbl of FchLines.
  if (f.font != 0) w += "\\f" + std::to_string(f.font - 1);
  // RTF gives sizes in half points, so 14.5 becomes \fs29. Size 0 means not set.
  if (f.fontSize != 0) w += "\\fs" + std::to_string(Trunc(f.fontSize * 2));
  for (const FlagAttribute &a : kFlags)
    if (a.word && f.*a.field) w += a.word;
  if (int32_t cf = ColourTableIndex(f.colour)) w += "\\cf" + std::to_string(cf);
  if (int32_t lang = FormatLanguageCode(f.language)) w += "\\lang" + std::to_string(lang);
  return w + " ";
}

// Guards the writers: only the first problem is pushed, with the count or the format's name as its
// text. Number 0 passes, but such a format has no slot and is left out of the files.
int32_t CheckStyleSheet(const StyleSheet &sheet) {
  if (sheet.formats.size() > static_cast<size_t>(kSheetMaxFormats))
    return PushSheetErr(kSheetErrTooMany, std::to_string(sheet.formats.size()));
  if (sheet.fonts.size() > static_cast<size_t>(kSheetMaxFonts))
    return PushSheetErr(kSheetErrFonts, std::to_string(sheet.fonts.size()));
  for (const StyleFormat &f : sheet.formats) {
    const int top = f.type == kFormatParagraph ? kSheetParagraphSlots : kSheetCharacterSlots;
    if (f.number < 0 || f.number > top) return PushSheetErr(kSheetErrSlot, f.name);
    if (f.font > kSheetMaxFonts) return PushSheetErr(kSheetErrFonts, f.name);
  }
  return 0;
}

std::vector<std::string> FdnLines(const StyleSheet &sheet, const std::string &fileName) {
  std::vector<std::string> out;
  // Without a comment the file name takes its place, so the same sheet gives a different first
  // line under another name.
  std::string comment = sheet.comment.empty() ? fileName : sheet.comment;
  // The comment is stored in the OEM character set; CommentOf turns it back when reading.
  TranslateStr(comment, kAnsiToOem);
  // A comment that already starts with ;C: does not get the mark twice. The version text added at
  // the end is cut off again by CommentOf.
  out.push_back((comment.rfind(";C:", 0) == 0 ? "" : ";C: ") + comment + " / Version 2");
  out.push_back("; Create RTF Style Sheets 2.6 - Vendrix for Linux");
  out.push_back("; General and page");
  const char *general[] = {"; standard language", "; standard font", "; left margin", "; right margin",
                           "; top margin", "; bottom margin", "; page format"};
  // The order must match the cases 1 to 7 in ReadStyleSheetFdn. Margins are rounded because that
  // reader takes the third field as an integer, so 19.6 is stored as 20.
  const int32_t values[] = {sheet.language, sheet.standardFont, Round(sheet.margins[0]), Round(sheet.margins[1]),
                            Round(sheet.margins[2]), Round(sheet.margins[3]), sheet.pageFormat};
  for (int i = 0; i < 7; ++i)
    out.push_back("G," + std::to_string(i + 1) + "," + std::to_string(values[i]) + "\t" + general[i]);
  out.emplace_back();
  out.push_back("; Fonts");
  // The standard entry is not written, so the numbers start at 2. The 0 in the third field holds a
  // place: the reader expects a number there on each G, T and F line.
  for (size_t i = 1; i < sheet.fonts.size(); ++i)
    out.push_back("T," + std::to_string(i + 1) + ",0," + sheet.fonts[i].family + "," + sheet.fonts[i].name);
  out.emplace_back();
  out.push_back("; Formats ... (total " + std::to_string(sheet.formats.size()) + ")");
  // Counts the formats written and not the slots, so the F numbers have no gaps. In a new sheet
  // Normal is format 1 and Default Paragraph Font is format 2, although the list holds them the
  // other way round.
  int k = 0;
  for (int slot = 1; slot <= kSheetSlots; ++slot) {
    const StyleFormat *f = SlotFormat(sheet, slot);
    if (!f) continue;
    ++k;
    const bool para = f->type == kFormatParagraph;
    out.push_back("; Format \"" + f->name + "\" is No " + std::to_string(f->number));
    // Writes a line such as F,1,3,Normal followed by a tab and the comment; the reader cuts the
    // line at its first tab.
    auto attr = [&](int n, const std::string &value, const char *comment) {
      out.push_back("F," + std::to_string(k) + "," + std::to_string(n) + "," + value + "\t" + comment);
    };
    auto flagLines = [&](int from, int to) {
      for (const FlagAttribute &a : kFlags)
        if (a.n >= from && a.n <= to && f->*a.field) attr(a.n, "1", a.comment);
    };
    // The type must come before number 5, because the reader uses it to decide which range the
    // number may have.
    attr(1, para ? "1" : "0", para ? "; is paragraph" : "; is character");
    attr(3, f->name, "; name");
    // Values of 0 are left out here and below, since FormatAt starts such fields at 0 when the
    // file is read.
    if (f->basedOn != 0) attr(4, std::to_string(f->basedOn), "; based on");
    attr(5, std::to_string(f->number), "; number ");
    if (para) {
      const uint8_t align[] = {f->alignLeft, f->alignRight, f->alignCenter, f->alignJustify};
      const char *alignText[] = {"; alignment left", "; alignment right", "; alignment central",
                                 "; alignment block"};
      for (int i = 0; i < 4; ++i)
        if (align[i]) attr(6 + i, "1", alignText[i]);
      const double reals[] = {f->indentFirst, f->indentLeft, f->indentRight, f->spaceBefore, f->spaceAfter};
      const char *realText[] = {"; indent first line", "; indent left", "; indent right", "; space before (pt)",
                                "; space after (pt)"};
      for (int i = 0; i < 5; ++i)
        if (reals[i] != 0) attr(10 + i, Real(reals[i]), realText[i]);
      const std::string *tabs[] = {&f->tabsLeft, &f->tabsRight, &f->tabsCenter, &f->tabsDecimal};
      const char *tabText[] = {"; tabs left (cm)", "; tabs right (cm)", "; tabs central (cm)",
                               "; tabs decimal (cm)"};
      for (int i = 0; i < 4; ++i)
        if (!tabs[i]->empty()) attr(15 + i, *tabs[i], tabText[i]);
      flagLines(19, 21);
    }
    if (f->language != 0) attr(22, std::to_string(f->language), "; language");
    if (para && f->nextFormat != 0) attr(23, std::to_string(f->nextFormat), "; next paragraph");
    attr(24, std::to_string(f->font), "; font number according to table");
    if (f->fontSize != 0) attr(25, Real(f->fontSize), "; font size (pt)");
    flagLines(26, 35);
    if (f->colour != 0) attr(36, std::to_string(f->colour), "; font colour");
    if (f->lines || f->frame) {
      // 1 stands for lines and 2 for a frame, with lines first as in ParagraphWords. The sides are
      // written for lines only, while distance and thickness serve both.
      attr(37, f->lines ? "1" : "2", "; 1=lines 2=frame");
      if (f->lines) {
        flagLines(38, 41);
      }
      attr(42, Real(f->lineDistance), "; line distance (pt)");
      attr(43, Real(f->lineThickness), "; line thickness (pt)");
    }
    // One attribute holds two things: a spacing kind as it is, or an exact height times ten. 14.5
    // points are stored as 145, and the reader takes values from 10 upwards as a height.
    attr(44, f->lineSpacing == 4 ? Real(f->exactSpacing * 10) : std::to_string(f->lineSpacing), "; line distance");
    out.emplace_back();
  }
  return out;
}

std::vector<std::string> FchLines(const StyleSheet &sheet) {
  std::vector<std::string> out;
  // The group opened here is not closed by these lines, so the text of a document can follow them.
  // \deff counts fonts from 0: standard font 4 is \deff3.
  out.push_back("{\\rtf1\\ansi \\deff" + std::to_string(int64_t{sheet.standardFont} - 1) + "\\deflang" +
                std::to_string(DocumentLanguageCode(sheet.language)));
  out.push_back("{\\fonttbl");
  for (size_t i = 1; i < sheet.fonts.size(); ++i)
    out.push_back("{\\f" + std::to_string(i) + "\\" + sheet.fonts[i].family + "\\fcharset0\\fprq2 " +
                  sheet.fonts[i].name + ";}");
  out.push_back("}");
  // Entry 0 is the empty one before the first semicolon and means automatic colour. The order of
  // the rest is what ColourTableIndex relies on.
  out.push_back("{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;\\red0\\green255\\blue0;");
  out.push_back("\\red255\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;\\red255\\green255\\blue255;");
  out.push_back("\\red0\\green0\\blue128;\\red0\\green128\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue128;");
  out.push_back("\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;\\red192\\green192\\blue192;}");
  out.push_back("{\\stylesheet");
  for (int slot = 1; slot <= kSheetSlots; ++slot) {
    const StyleFormat *f = SlotFormat(sheet, slot);
    if (!f) continue;
    std::string line = "{";
    if (f->type == kFormatParagraph) {
      // Normal is style 0, the RTF default, and needs no \s word.
      if (f->number != 1) line += "\\s" + std::to_string(f->number - 1) + " ";
      line += ParagraphWords(*f);
      // Only a format with a named font brings its character words. With the standard font, size,
      // emphasis and colour are left out here, though WdmLines writes them.
      if (f->font > 1) line += CharacterWords(*f);
      if (f->basedOn > 0) line += "\\sbasedon" + std::to_string(int64_t{f->basedOn} - 1);
      // Without a next format, the format names itself. The subtraction is done in 64 bits because
      // the number may come unchecked from a file, where the smallest int32_t would overflow.
      line += "\\snext" + std::to_string(int64_t{f->nextFormat != 0 ? f->nextFormat : f->number} - 1);
    } else {
      // Character styles start at 20, so number 1 is \cs20 and number 2 is \cs21. The \* lets
      // readers that do not know the word skip the group.
      line += "\\*\\cs" + std::to_string(f->number + 19) + " \\additive";
      if (f->font > 1) line += CharacterWords(*f);
      // Here the addition needs 64 bits: 2147483647 plus 19 does not fit into int32_t.
      if (f->basedOn > 0) line += "\\sbasedon" + std::to_string(int64_t{f->basedOn} + 19);
    }
    out.push_back(line + " " + f->name + ";}");
  }
  out.push_back("}");
  out.push_back("{\\info");
  out.push_back("{\\operator Vendrix}");
  out.push_back("{\\vern022}");
  out.push_back("}");
  static const char *paper[] = {"\\paperw11907\\paperh16840", "\\paperw12240\\paperh15840",
                                "\\paperw10885\\paperh15420"};
  // A page format outside 1 to 3, as a file may contain, falls back to the first size instead of
  // reading beyond the array.
  out.push_back(paper[sheet.pageFormat >= 1 && sheet.pageFormat <= 3 ? sheet.pageFormat - 1 : 0]);
  std::string margins;
  const char *words[] = {"\\margl", "\\margr", "\\margt", "\\margb"};
  // Millimetres to twips: 25 gives 1417 and 20 gives 1134. The order of the words must match that
  // of sheet.margins.
  for (int i = 0; i < 4; ++i) margins += words[i] + std::to_string(Round(sheet.margins[i] * 56.6928));
  out.push_back(margins);
  out.push_back("\\deftab708\\widowctrl");
  out.push_back("\\ftnbj\\aenddoc\\hyphhotz425\\hyphcaps0\\formshade ");
  out.push_back("\\fet0\\sectd \\linex0\\headery709\\footery709\\colsx709\\endnhere");
  return out;
}

std::vector<std::string> WdmLines(const StyleSheet &sheet) {
  std::vector<std::string> out;
  // The position of a line is its slot number, so an empty slot still writes a line. Leaving it
  // out would move all later formats to wrong slots.
  for (int slot = 1; slot <= kSheetSlots; ++slot) {
    const StyleFormat *f = SlotFormat(sheet, slot);
    if (!f) {
      out.emplace_back("VOID");
    } else if (f->type == kFormatParagraph) {
      out.push_back((f->number != 1 ? "\\s" + std::to_string(f->number - 1) : std::string()) + ParagraphWords(*f) +
                    CharacterWords(*f));
    } else {
      out.push_back((f->number != 21 ? "\\cs" + std::to_string(f->number + 19) : std::string()) +
                    CharacterWords(*f));
    }
  }
  return out;
}

namespace {

int32_t WriteLines(const std::vector<std::string> &lines, const std::string &name, bool longNames) {
  // Every line, the last one included, ends in CR LF, and the whole text goes to the file in one
  // call.
  std::string text;
  for (const std::string &l : lines) text += l + "\r\n";
  return WriteBufferToFile(text.data(), name, static_cast<int64_t>(text.size()), kWriteNew, longNames);
}

}  // namespace

int32_t WriteStyleSheetFiles(const StyleSheet &sheet, const std::string &name, bool longNames) {
  // Checked before anything is built, so a sheet that breaks a limit touches no file.
  if (int32_t r = CheckStyleSheet(sheet)) return r;
  // The extension given is replaced: MINE.FD leads to MINE.FDN, MINE.FCH and MINE.WDM.
  const std::string base = NameWithoutExt(name);
  struct {
    std::string file;
    std::vector<std::string> lines;
    int32_t id;
  } files[] = {{base + ".FDN", FdnLines(sheet, FileNamePart(base + ".FDN")), kSheetErrFdnWrite},
               {base + ".FCH", FchLines(sheet), kSheetErrFchWrite},
               {base + ".WDM", WdmLines(sheet), kSheetErrWdmWrite}};
  // A failed file does not stop the others. For each failure the cause is pushed first and then
  // the id of that file, and the caller receives the id of the first one.
  int32_t first = 0;
  for (const auto &f : files) {
    int32_t r = WriteLines(f.lines, f.file, longNames);
    if (r != 0) {
      int32_t pushed = 0;
      PushErrorText(r, 0, pushed, f.file);
      PushSheetErr(f.id, f.file);  // error ids: 80140103, 80140203, 80140303
      if (first == 0) first = f.id;
    }
  }
  return first;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Field n of a line as an integer; false when it is no number.
bool IntField(const std::string &line, int n, int32_t &value) {
  return ReadLineField(line, ',', 'L', n, value, false) == 0;
}

// The text after the third comma, without the "," appended to the line.
std::string RestAfterThirdComma(const std::string &line) {
  // For F,1,15,2,4.5, the result is 2,4.5: the commas inside the value stay and only the one
  // appended by the reader is removed. With fewer than three commas the result is empty.
  size_t p = 0;
  for (int i = 0; i < 3 && p != std::string::npos; ++i) {
    p = line.find(',', p);
    if (p != std::string::npos) ++p;
  }
  if (p == std::string::npos) return {};
  std::string rest = line.substr(p);
  if (!rest.empty() && rest.back() == ',') rest.pop_back();
  return rest;
}

// Formats read from a file start empty: the file names every value that is set.
StyleFormat &FormatAt(StyleSheet &sheet, int k) {
  // Numbers may skip ahead; the formats in between are then created empty. displayLines grows in
  // step. The reference returned is valid until the list grows again.
  while (sheet.formats.size() < static_cast<size_t>(k)) {
    StyleFormat f;
    // These fields are set to 0 explicitly so that the defaults of a new format do not show up as
    // values the file never named.
    f.basedOn = 0;
    f.alignLeft = 0;
    f.widowControl = 0;
    f.fontSize = 0;
    f.lineSpacing = 0;
    sheet.formats.push_back(f);
    sheet.displayLines.emplace_back();
  }
  return sheet.formats[static_cast<size_t>(k - 1)];
}

void SetFontEntry(StyleSheet &sheet, int entry, const std::string &family, const std::string &name) {
  // Entry 1 is kept for the standard font, so the entries from the file begin behind it. Skipped
  // entries stay blank, and a repeated number replaces the earlier font.
  if (sheet.fonts.empty()) sheet.fonts.push_back({MsgText(1757), ""});
  while (sheet.fonts.size() < static_cast<size_t>(entry)) sheet.fonts.push_back({});
  sheet.fonts[static_cast<size_t>(entry - 1)] = {Cut(name, 50), Cut(family, 20)};
}

// Sets attribute n of a format from its value text; false when a number is out of its slots.
bool SetAttribute(StyleSheet &sheet, StyleFormat &f, int n, const std::string &text) {
  std::string t = TrimmedCopy(text);
  int32_t iv = 0;
  double rv = 0;
  ParseReal(t, rv);  // no number reads as 0, as the editor's fields do
  if (ParseInt(t, iv) != 0) iv = 0;
  const uint8_t set = iv != 0 ? 1 : 0;
  // The on/off attributes are settled by the table, so the switch below sees only the others.
  if (const FlagAttribute *flag = FlagOf(n)) {
    f.*flag->field = set;
    return true;
  }
  switch (n) {
    case 1: f.type = set ? kFormatParagraph : kFormatCharacter; break;
    // Names and tab lists use the text as read, while numbers use the trimmed copy.
    case 3: f.name = Cut(text, 30); break;
    case 4: f.basedOn = iv; break;
    case 5: {
      // The limit depends on the type already set, so attribute 1 has to be read before this one.
      // The highest number of each type is tracked for both readers.
      const int top = f.type == kFormatParagraph ? kSheetParagraphSlots : kSheetCharacterSlots;
      if (iv < 0 || iv > top) return false;
      f.number = iv;
      int32_t &high = f.type == kFormatParagraph ? sheet.highestParagraph : sheet.highestCharacter;
      if (iv > high) high = iv;
      break;
    }
    case 6: case 7: case 8: case 9:
      // A 1 selects one alignment and clears the other three; a 0 changes nothing. An .FD lists
      // all four in turn, so a later 0 must not undo an earlier 1.
      if (set) {
        f.alignLeft = n == 6;
        f.alignRight = n == 7;
        f.alignCenter = n == 8;
        f.alignJustify = n == 9;
      }
      break;
    case 10: f.indentFirst = rv; break;
    case 11: f.indentLeft = rv; break;
    case 12: f.indentRight = rv; break;
    case 13: f.spaceBefore = rv; break;
    case 14: f.spaceAfter = rv; break;
    case 15: f.tabsLeft = Cut(text, 75); break;
    case 16: f.tabsRight = Cut(text, 80); break;
    case 17: f.tabsCenter = Cut(text, 80); break;
    case 18: f.tabsDecimal = Cut(text, 80); break;
    case 22: f.language = static_cast<uint16_t>(iv); break;
    case 23: f.nextFormat = iv; break;
    case 24:
      // Tested before the cast to 16 bits, where 65537 would turn into font 1.
      if (iv < 0 || iv > kSheetMaxFonts) return false;
      f.font = static_cast<uint16_t>(iv);
      break;
    case 25: f.fontSize = rv; break;
    case 36: f.colour = iv; break;
    case 37:
      // Any value other than 1 or 2 clears both flags.
      f.lines = iv == 1;
      f.frame = iv == 2;
      break;
    case 42: f.lineDistance = rv; break;
    case 43: f.lineThickness = rv; break;
    case 44:
      // Undoes the encoding of FdnLines: 145 becomes exact spacing of 14.5 points, while 2 stays a
      // spacing kind.
      if (rv >= 10) {
        f.lineSpacing = 4;
        f.exactSpacing = rv / 10;
      } else {
        f.lineSpacing = iv;
      }
      break;
    // Unknown numbers are ignored and count as success, so they do not stop the reading.
    default: break;
  }
  return true;
}

// The comment of a ";C:" first line: after "/ Version" is cut, Windows-1252.
std::string CommentOf(const std::string &line, bool reduceBlanks) {
  // Skips the ;C: mark, so ;C: MINE.FDN / Version 2 gives MINE.FDN. The right end is trimmed after
  // the cut, which removes the blank before the slash.
  std::string c = line.substr(3);
  TrimStrLeft(c);
  size_t v = c.find("/ Version");
  if (v != std::string::npos) c.resize(v);
  TrimStrRight(c);
  if (reduceBlanks)
    for (size_t p; (p = c.find("  ")) != std::string::npos;) c.erase(p, 1);
  TranslateStr(c, kOemToAnsi);
  return c;
}

// Opens a description to read and empties the sheet's formats and fonts (the standard entry
// stays): 0 or openError (pushed).
int32_t OpenDescription(StyleSheet &sheet, std::string &name, bool longNames, TextFile &file, int32_t openError) {
  // The sheet is emptied only after the file is open, so a file that cannot be opened leaves it as
  // it was.
  if (int32_t r = OpenTextFile(name, file, false, longNames, 0)) {
    int32_t pushed = 0;
    PushErrorText(r, 0, pushed, name);
    return PushSheetErr(openError, name);
  }
  sheet.formats.clear();
  sheet.displayLines.clear();
  // Both counters restart at 1 and are raised by SetAttribute. Language, margins, page format and
  // comment are not reset and keep their old values unless the file names them.
  sheet.highestParagraph = sheet.highestCharacter = 1;
  if (sheet.fonts.empty()) sheet.fonts.push_back({MsgText(1757), ""});
  sheet.fonts.resize(1);  // the file names the others
  return 0;
}

}  // namespace

int32_t ReadStyleSheetFdn(StyleSheet &sheet, std::string name, bool longNames) {
  TextFile file;
  if (int32_t r = OpenDescription(sheet, name, longNames, file, kSheetErrFdnOpen)) return r;
  std::string line;
  bool first = true;
  int32_t result = 0;
  while (result == 0 && ReadTextLine(file, line, std::string::npos)) {
    // Read before the line is cut at the tab, and only from the first line of the file.
    if (first && line.rfind(";C:", 0) == 0) sheet.comment = CommentOf(line, false);
    first = false;
    size_t tab = line.find('\t');
    if (tab != std::string::npos) line.resize(tab);
    // Ends the last field with a comma like the others. It also turns an empty line into a lone
    // comma, so line[0] exists and the kind test skips it.
    line += ',';
    const char kind = line[0];
    if (kind != 'G' && kind != 'T' && kind != 'F') continue;
    int32_t f2 = 0, f3 = 0;
    if (!IntField(line, 2, f2) || !IntField(line, 3, f3)) {
      result = PushSheetErr(kSheetErrFdnField, line);
      break;
    }
    if (kind == 'G') {
      switch (f2) {
        case 1: sheet.language = f3; break;
        case 2: sheet.standardFont = f3; break;
        // Numbers 3 to 6 are left, right, top and bottom, stored at index 0 to 3.
        case 3: case 4: case 5: case 6: sheet.margins[f2 - 3] = f3; break;
        case 7: sheet.pageFormat = f3; break;
        default: break;
      }
    } else if (kind == 'T') {
      // Font 1 is the standard entry and cannot be replaced by a file.
      if (f2 < 2 || f2 > kSheetMaxFonts) {
        result = PushSheetErr(kSheetErrFdnFont, line);
        break;
      }
      std::string family, fontName;
      ReadLineField(line, ',', 'S', 4, family, true);
      ReadLineField(line, ',', 'S', 5, fontName, true);
      SetFontEntry(sheet, f2, family, fontName);
    } else {
      // Must come before FormatAt, which would otherwise create formats up to any number the line
      // contains.
      if (f2 < 1 || f2 > kSheetMaxFormats) {
        result = PushSheetErr(kSheetErrFdnFormat, line);
        break;
      }
      StyleFormat &f = FormatAt(sheet, f2);
      std::string value;
      // Names, tab lists and reals take the rest of the line: a comma is part of the value.
      const bool whole = f3 == 3 || (f3 >= 10 && f3 <= 18) || f3 == 25 || f3 == 42 || f3 == 43 || f3 == 44;
      if (whole) value = RestAfterThirdComma(line);
      else ReadLineField(line, ',', 'S', 4, value, true);
      if (!SetAttribute(sheet, f, f3, value)) {
        result = PushSheetErr(kSheetErrFdnSlot, line);
        break;
      }
      // Rebuilt after each attribute, since type, number and name arrive on separate lines.
      sheet.displayLines[static_cast<size_t>(f2 - 1)] = FormatDisplayLine(f);
    }
  }
  // Errors leave the loop by break, so the file is closed here in every case.
  CloseFileQuiet(file);
  return result;
}

int32_t ReadStyleSheetFd(StyleSheet &sheet, std::string name, bool longNames) {
  TextFile file;
  if (int32_t r = OpenDescription(sheet, name, longNames, file, kSheetErrFdOpen)) return r;
  std::string line;
  bool first = true;
  // The next value line (label, colon, one character, value); false at the end.
  auto nextValue = [&](std::string &value, std::string *raw) {
    // Empty and ; lines are passed over. The value starts two places after the colon, so Language:
    // 4 gives 4; the limit with std::min makes a line that ends in its colon give an empty value.
    while (ReadTextLine(file, line, std::string::npos)) {
      if (first && line.rfind(";C:", 0) == 0) sheet.comment = CommentOf(line, true);
      first = false;
      if (raw) *raw = line;
      if (line.empty() || line[0] == ';') continue;
      size_t colon = line.find(':');
      value = colon == std::string::npos ? std::string() : line.substr(std::min(colon + 2, line.size()));
      return true;
    }
    return false;
  };
  // Numeric values may be whole or real numbers.
  auto number = [&](const std::string &value, int32_t &n) {
    double x = 0;
    if (ParseReal(TrimmedCopy(value), x) != 0) return false;
    n = Round(x);
    return true;
  };
  std::string value;
  int32_t n = 0;
  // Values are known by their order alone: first the language, then the standard font. A missing
  // or unreadable one ends the reading.
  if (!nextValue(value, nullptr) || !number(value, n)) goto fail;
  sheet.language = n;
  if (!nextValue(value, nullptr) || !number(value, n)) goto fail;
  sheet.standardFont = n;
  // Fonts: after the "; Fonts" line, "family,name" lines up to an empty or ";" line.
  while (ReadTextLine(file, line, std::string::npos))
    if (line.rfind("; Fonts", 0) == 0) break;
  {
    // The braces keep entry in a scope of its own: the gotos above jump past this place, and C++
    // forbids a jump over an initialised variable into its scope. Raised before use, it gives the
    // first font entry 2.
    int entry = 1;
    while (ReadTextLine(file, line, std::string::npos) && !line.empty() && line[0] != ';') {
      if (++entry > kSheetMaxFonts) {
        CloseFileQuiet(file);
        return PushSheetErr(kSheetErrFdFonts, line);
      }
      size_t comma = line.find(',');
      // Without a comma the whole line is taken as the family and the name stays empty.
      SetFontEntry(sheet, entry, TrimmedCopy(line.substr(0, comma)),
                   Cut(comma == std::string::npos ? std::string() : line.substr(comma + 1), 25));
    }
  }
  // Formats of 36 value lines; value i is attribute i + 1 of the .FDN, but for the type
  // ("0" character) and the ignored value 1.
  for (int k = 1;; ++k) {
    // The end of the file is normal only here, between two formats; inside a format it is an
    // error.
    if (!nextValue(value, nullptr)) break;
    // Tested after a value was found, so a file with exactly kSheetMaxFormats formats still ends
    // without an error.
    if (k > kSheetMaxFormats) {
      CloseFileQuiet(file);
      return PushSheetErr(kSheetErrFdFormats, line);
    }
    StyleFormat &f = FormatAt(sheet, k);
    f.type = TrimmedCopy(value) == "0" ? kFormatCharacter : kFormatParagraph;
    for (int i = 1; i < 36; ++i) {
      if (!nextValue(value, nullptr)) goto fail;
      if (i == 1) continue;
      // The name and the four tab lists are text. The other values must be numbers, which is
      // checked here because SetAttribute would read anything else as 0.
      const bool text = i == 2 || (i >= 14 && i <= 17);
      if (!text && !number(value, n)) goto fail;
      if (!SetAttribute(sheet, f, i + 1, text ? value : TrimmedCopy(value))) goto fail;
    }
    sheet.displayLines[static_cast<size_t>(k - 1)] = FormatDisplayLine(f);
  }
  CloseFileQuiet(file);
  return 0;
fail:
  CloseFileQuiet(file);
  // The error text is the last line read, which is the one that could not be used or the end of a
  // file that was too short.
  return PushSheetErr(kSheetErrFdValue, line);
}
