/*
 * Turns a text file of drawing commands into records and replays them onto a page canvas.
 * VectorDrawing::Read sends each usable line through ParseVectorLine, which fills one record per
 * line and carries the page number and text delimiter forward in a VectorReading. Replay then
 * walks the records for currentPage, holding position, line, fill and font in a ReplayState, so a
 * command's effect depends on the ones before it. DrawPage sets up geometry, background and
 * clipping around Replay and can save the result, while WritePages repeats that for every page.
 * Page setup comes from the global PageSettings and VectorSettings, which "#" lines change through
 * VectorParams. Problems in single lines go to memo and don't stop the reading or drawing.
 */
#include "charts/PVec2.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "charts/ChartParams.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "charts/SvgColours.h"
#include "platform/gdi/VxMetafile.h"
#include "platform/gdi/VxPicture.h"
#include "support/HSTxt4.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using namespace vxgdi;

// VectorParams binds parameter rows straight to these fields, so a "#" line in a drawing changes
// them for the whole program.
VectorSettingsRec VectorSettings;

namespace {

// The position plus one is the command number that ParseVectorLine switches on, so this order has
// to match the kVec constants: GOTO is 1, LINE is 2, RRECT is 21. A keyword inserted in the middle
// would shift all those after it.
constexpr const char *kKeywords[kVectorCommandCount] = {
    "GOTO", "LINE", "RECT", "FILL", "TEXT", "CIRCLE", "TEXTBOX", "IMAGE", "SETLINETHICKNESS", "SETLINECOLOUR",
    "SETFONTCOLOUR", "SETFILLCOLOUR", "SETFONT", "SETFONTSIZE", "SETFONTSTYLE", "SETLIMCHAR", "PAGE",
    "POLYGON", "POLYGONCLOSE", "TIMAGE", "RRECT"};

std::string Upper(std::string_view s) {
  std::string u(s);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 would give where char is signed.
  for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Strips spaces only, so tabs stay, and returns a view into the caller's text.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The operand text split at ",": fields 1..n.
struct Fields {
  // Views into the operand text, so the line must outlive the Fields object.
  std::vector<std::string_view> f;
  explicit Fields(std::string_view text) {
    // Empty text gives no fields at all, whereas "5,,7" gives three with a blank second one, and a
    // trailing comma adds a blank last field.
    if (text.empty()) return;
    size_t start = 0;
    for (;;) {
      const size_t comma = text.find(',', start);
      f.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  // Tells an absent field from a blank one. At returns an empty view for both, so callers that
  // treat them differently have to ask here first.
  bool Has(int i) const { return i >= 1 && i <= static_cast<int>(f.size()); }
  std::string_view At(int i) const { return Has(i) ? f[static_cast<size_t>(i - 1)] : std::string_view(); }
};

// Missing is kept apart from Bad so that each command can decide whether a field may be left out.
enum class Got { Missing, Ok, Bad };

// A real field: missing (absent or blank), a number, or no number.
Got Real(const Fields &fl, int i, double &out) {
  const std::string_view t = TrimBlanks(fl.At(i));
  if (t.empty()) return Got::Missing;
  double v = 0;
  // Infinity and NaN count as bad. The output is written only for a good number, so on any other
  // result the record keeps the value it had.
  if (ParseReal(t, v) != 0 || !std::isfinite(v)) return Got::Bad;
  out = v;
  return Got::Ok;
}

// Like Real, with the same three results and the same untouched output unless the field is good.
Got Int(const Fields &fl, int i, int32_t &out) {
  const std::string_view t = TrimBlanks(fl.At(i));
  if (t.empty()) return Got::Missing;
  // Whole numbers only: "2.5" is no integer.
  const size_t digits = t.find_first_not_of("0123456789", t.front() == '-' || t.front() == '+' ? 1 : 0);
  int32_t v = 0;
  // npos means that nothing but digits follows the optional sign. A lone sign also gets past this
  // test and is left to ParseInt.
  if (digits != std::string_view::npos || ParseInt(t, v) != 0) return Got::Bad;
  out = v;
  return Got::Ok;
}

// Page positions in 0.1 mm from reals of any size: clamped before the conversion.
int32_t Px(double v) {
  // Only NaN is unequal to itself. It has to be caught first because clamp would pass it on to
  // lround, whose result is then unspecified.
  if (!(v == v)) return 0;
  // The limit of 1e9 stays below the int32_t maximum of about 2.1e9, so the cast can't overflow.
  return static_cast<int32_t>(std::lround(std::clamp(v, -1.0e9, 1.0e9)));
}

// Handles a "#" line that AddCommentLine didn't take: key, tab, value. The caller guarantees at
// least the "#", which substr(1) skips. Unknown keys and lines without a tab are passed over, but
// settingsInFile is set even for them.
bool ParseSettingsLine(std::string_view line, VectorReading &reading) {
  reading.settingsInFile = true;
  const std::string body = Upper(line.substr(1, 100));
  const size_t tab = body.find('\t');
  if (tab == std::string::npos) return true;
  const std::string key = body.substr(0, tab);
  // The value comes from the upper-cased body, so lower-case letters in it don't survive.
  const std::string value = body.substr(tab + 1, 80);
  ChartParams &params = VectorParams();
  for (int row = 1; row <= 22; ++row) {
    // Both sides are upper-cased, which makes the key case-insensitive; the first matching row
    // wins.
    if (Upper(params.Def(row).key) == key) {
      params.SetParam(row, value);
      ClearErrorStack();  // a bad value is ignored without a message
      break;
    }
  }
  return true;
}

}  // namespace

const char *VectorKeyword(int command) {
  // Command numbers start at 1; anything outside the table gives an empty string instead of
  // reading past it.
  return command >= 1 && command <= kVectorCommandCount ? kKeywords[command - 1] : "";
}

// Returns -1 for empty text, which Replay takes as "keep the current colour". Other text is tried
// as a hex number, then as an SVG colour name, and becomes black if neither fits. The text isn't
// trimmed here.
int32_t VectorColour(std::string_view text) {
  if (text.empty()) return -1;
  int32_t n = 0;
  if (ParseHex(text, n)) return n;
  if (const SvgColourName *c = FindSvgColour(Upper(text))) return Rgb(c->r, c->g, c->b);
  return kBlack;
}

// Parses one line into rec, whose lineNo the caller has already set. For example "line", a tab and
// "50,20,0.3,red" gives command 2 with x 50, y 20, thickness 0.3 and the line colour red.
// Settings, delimiter and page changes go into reading and so affect the lines that follow.
int ParseVectorLine(std::string_view line, VectorRecord &rec, VectorReading &reading) {
  if (!line.empty() && line.front() == '#') {
    if (!AddCommentLine(line)) ParseSettingsLine(line, reading);
    return kVecParsed;
  }
  while (!line.empty() && (line.front() == ' ' || line.front() == '\0')) line.remove_prefix(1);
  while (!line.empty() && line.front() == '\t') line.remove_prefix(1);
  const size_t tab = line.find('\t');
  // Without a tab, tab is npos and substr takes the whole line, so a command without operands is
  // still recognised.
  const std::string word = Upper(line.substr(0, tab));
  const std::string_view operands = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
  int command = 0;
  for (int i = 1; i <= kVectorCommandCount; ++i)
    if (word == kKeywords[i - 1]) command = i;
  if (command == 0) return kVecUnknown;
  const int32_t lineNo = rec.lineNo;
  // Everything but the line number goes back to its default, so fields not given in this line can
  // be told from given ones during Replay.
  rec = VectorRecord{};
  rec.lineNo = lineNo;
  rec.command = command;
  // The record gets the page in force before the line is handled; a PAGE command therefore moves
  // only the lines after it.
  rec.page = reading.page;

  Fields fl(operands);
  // Required real, optional real (missing 0), thickness (never an error).
  auto need = [&](int i, double &out) { return Real(fl, i, out) == Got::Ok; };
  // A blank or absent field passes and leaves the target as it was, so callers set the default
  // beforehand.
  auto opt = [&](int i, double &out) { return Real(fl, i, out) != Got::Bad; };
  // An absent or unreadable field leaves the record's default thickness, but a field that is
  // present and blank means 0: "50,20,,red" asks for thickness 0.
  auto thickness = [&](int i) {
    if (!fl.Has(i)) return;
    if (TrimBlanks(fl.At(i)).empty()) { rec.thickness = 0; return; }
    double t = 0;
    if (Real(fl, i, t) == Got::Ok) rec.thickness = t;
  };
  // An absent field reads as empty text and so becomes -1.
  auto colour = [&](int i) { return VectorColour(fl.At(i)); };

  switch (command) {
    case kVecGoto: case kVecLine: case kVecPolygon:
      if (!need(1, rec.x) || !need(2, rec.y)) return kVecFormatError;
      if (command == kVecLine) {
        thickness(3);
        rec.lineColour = colour(4);
      }
      return kVecParsed;
    case kVecRect: case kVecFill: case kVecRRect:
      if (!need(1, rec.x) || !need(2, rec.y)) return kVecFormatError;
      thickness(3);
      rec.lineColour = colour(4);
      if (command == kVecFill && fl.Has(5)) rec.fillColour = colour(5);
      // Only an unreadable corner value is an error; a missing one keeps the default.
      if (command == kVecRRect && Int(fl, 5, rec.corner) == Got::Bad) return kVecFormatError;
      return kVecParsed;
    case kVecCircle:
      // The number is the radius; the centre is the position of the last GOTO.
      if (!need(1, rec.number)) return kVecFormatError;
      thickness(2);
      rec.lineColour = colour(3);
      rec.fillColour = colour(4);
      return kVecParsed;
    // The text may be enclosed in the current delimiter, which lets it contain commas. Both forms
    // end up in "more" with the text as field 1, so the fields after it are read the same way.
    case kVecText: case kVecTextBox: {
      // The text, then the further fields as fields 2, 3, ...
      std::string_view rest = operands;
      bool further = true;
      Fields more(std::string_view{});
      if (!rest.empty() && rest.front() == reading.delimiter) {
        const size_t close = rest.find(reading.delimiter, 1);
        // If the closing delimiter is absent, the text runs to the end of the line and no further
        // fields are read.
        rec.text = std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        further = !rest.empty();
        if (further && rest.front() == ',') rest.remove_prefix(1);
        // With the double quote as delimiter, the operands "A, b",12,Arial leave 12,Arial as the
        // tail. The blank placeholder puts 12 in field 2 and Arial in field 3, as in the
        // undelimited form.
        more.f.push_back(std::string_view());  // field 1: the text
        Fields tail(rest);
        more.f.insert(more.f.end(), tail.f.begin(), tail.f.end());
      } else {
        // Undelimited text ends at the first comma and must not be empty; a delimited empty text
        // is accepted.
        if (!fl.Has(1) || fl.At(1).empty()) return kVecFormatError;
        rec.text = std::string(fl.At(1));
        more = fl;
      }
      rec.text = rec.text.substr(0, 255);
      // With nothing after the closing delimiter, the remaining fields keep the record's defaults.
      if (!further) return kVecParsed;
      // Index of the font size: 2 for TEXT, or 4 for TEXTBOX, whose fields 2 and 3 are the
      // required width and height of the box.
      int i = 2;
      if (command == kVecTextBox) {
        if (Real(more, 2, rec.x) != Got::Ok || Real(more, 3, rec.y) != Got::Ok) return kVecFormatError;
        i = 4;
      }
      if (Real(more, i, rec.fontSize) == Got::Bad) return kVecFormatError;
      // Replay ignores a size of 0, so a negative, zero or missing size keeps the current font
      // size.
      if (rec.fontSize <= 0) rec.fontSize = 0;
      rec.fontName = std::string(more.At(i + 1)).substr(0, 79);
      rec.fontColour = VectorColour(more.At(i + 2));
      // Once further fields are read, a missing style means 0 and not "keep": Replay leaves the
      // style alone only for -1.
      rec.fontStyle = 0;
      if (Int(more, i + 3, rec.fontStyle) == Got::Bad) return kVecFormatError;
      // The rotation angle in degrees, which only TEXT takes.
      if (command == kVecText && Real(more, i + 4, rec.number) == Got::Bad) return kVecFormatError;
      return kVecParsed;
    }
    case kVecImage: case kVecTImage:
      if (!fl.Has(1) || fl.At(1).empty()) return kVecFormatError;
      rec.text = std::string(fl.At(1)).substr(0, 255);
      // The width on the page, which is required because Replay derives the height from it.
      if (!need(2, rec.number)) return kVecFormatError;
      // Replay draws a frame only for a thickness above 0, so leaving this field out gives a
      // picture without one.
      rec.thickness = 0;
      if (!opt(3, rec.thickness)) return kVecFormatError;
      rec.lineColour = VectorColour(fl.At(4));
      if (rec.lineColour == -1) rec.lineColour = kBlack;  // an empty frame colour is black
      // The height of the space for the picture; Replay uses it to centre an IMAGE vertically.
      if (!opt(5, rec.y)) return kVecFormatError;
      return kVecParsed;
    case kVecSetLineThickness:
      if (!need(1, rec.thickness)) return kVecFormatError;
      return kVecParsed;
    case kVecSetLineColour: case kVecSetFontColour: case kVecSetFillColour: {
      // The field must be present but may be blank, which gives -1 and changes nothing in Replay.
      if (!fl.Has(1)) return kVecFormatError;
      const int32_t c = colour(1);
      (command == kVecSetLineColour ? rec.lineColour : command == kVecSetFontColour ? rec.fontColour : rec.fillColour) = c;
      return kVecParsed;
    }
    case kVecSetFont:
      if (!fl.Has(1) || fl.At(1).empty()) return kVecFormatError;
      rec.fontName = std::string(fl.At(1)).substr(0, 79);
      return kVecParsed;
    case kVecSetFontSize:
      if (!need(1, rec.fontSize)) return kVecFormatError;
      if (rec.fontSize <= 0) rec.fontSize = 0;
      return kVecParsed;
    case kVecSetFontStyle:
      // Unlike in TEXT, a missing style is an error here, since the command has nothing else to
      // say.
      if (Int(fl, 1, rec.fontStyle) != Got::Ok) return kVecFormatError;
      return kVecParsed;
    case kVecSetLimChar:
      // The first character is taken as it stands, even a comma or blank; without operands the old
      // delimiter stays.
      if (!operands.empty()) reading.delimiter = operands.front();
      return kVecParsed;
    // Without an operand PAGE goes to the next page, with a number it jumps there, also backwards.
    // Several stretches of the text can thus add to the same page.
    case kVecPage: {
      if (operands.empty()) {
        reading.page = std::min(reading.page + 1, kVectorMaxLines);
      } else {
        int32_t p = 0;
        if (Int(fl, 1, p) != Got::Ok) return kVecFormatError;
        reading.page = std::clamp(p, 1, kVectorMaxLines);
      }
      // This is the highest page reached, not the number of PAGE lines: PAGE 5 followed by PAGE 2
      // still leaves at least 5 pages.
      reading.pageCount = std::max(reading.pageCount, reading.page);
      return kVecParsed;
    }
    case kVecPolygonClose:
      thickness(1);
      rec.lineColour = colour(2);
      if (fl.Has(3)) {
        // NOFILL stands in place of the fill colour and makes Replay draw an open outline; without
        // field 3 the current fill colour is used.
        if (Upper(TrimBlanks(fl.At(3))) == "NOFILL")
          rec.noFill = 1;
        else
          rec.fillColour = colour(3);
      }
      return kVecParsed;
    default:
      return kVecUnknown;
  }
}

// The table is built once, at the first call, and the same object is returned from then on. Its
// targets point into the global settings, so setting a row changes the setting itself.
ChartParams &VectorParams() {
  static ChartParams params = [] {
    ChartPageSettings &p = PageSettings;
    std::vector<ChartParamDef> defs = {
        {"ID", "Unit-ID", 'I', "86"},
        {"Block 2", "Format", 'I', "2", 0, kPaperFormatCount - 1},
        {"Block 2", "empty", 'I', "0"},
        {"Block 2", "TopMargin", 'I', "20"},
        {"Block 2", "BottomMargin", 'I', "15"},
        {"Block 2", "LeftMargin", 'I', "25"},
        {"Block 2", "RightMargin", 'I', "15"},
        {"Block 2", "FrameThickness", 'I', "0"},
        {"Block 2", "empty2", 'B', "0"},
        {"Block 2", "NoFillRect", 'B', "0"},
        {"Block 2", "FrameColour", 'B', "0"},
    };
    // Each target belongs to the definition at the same position, and monostate marks a row
    // without a variable. A row added to one list needs its partner at the same place in the
    // other.
    std::vector<ChartParamTarget> targets = {
        std::monostate{}, &p.format, std::monostate{}, &p.topMargin, &p.bottomMargin, &p.leftMargin,
        &p.rightMargin, &p.frameThickness, std::monostate{}, &p.noFillRect, &p.frameColour,
    };
    // Extends both lists, so it has to stay between the two blocks to keep the rows in step.
    AppendPlacementRows(defs, targets, true, "1000", "800", "50", "50");
    defs.insert(defs.end(), {
                                {"Block 2", "NoMargins", 'I', "0"},
                                {"Block 2", "JpgQuality", 'I', "100"},
                                {"Block 2", "PaperColour", 'I', "$FFFFFF"},
                                {"Block 2", "FileFormat", 'I', "1", 0, 4},
                                {"Block 3", "OuterLimits", 'I', "0"},
                                {"PSystem", "Comments", 'I', "0"},
                                {"PSystem", "DateStamp", 'I', "0"},
                                {"Block 3", "SpaceBox", 'I', "0"},
                            });
    targets.insert(targets.end(), {&p.noMargins, &p.jpgQuality, &p.paperColour, &p.fileFormat,
                                   &VectorSettings.outerLimits, &p.showComments, &p.dateStamp,
                                   &VectorSettings.spaceBox});
    ChartParamOptions o;
    o.errorUnit = 70;
    o.setProcedure = 7;
    o.getProcedure = 8;
    return ChartParams(kVectorUnit, std::move(defs), std::move(targets), o);
  }();
  return params;
}

// Replaces the records, memo and comment lines with those of the file. If the file can't be
// opened, it returns before touching any of them, so the previous drawing remains.
int32_t VectorDrawing::Read(const std::string &fileName) {
  std::string name = fileName;
  TextFile f;
  const int32_t r = OpenTextFile(name, f, false, true, 0);
  if (r != 0) return PushErr(kVectorOpenPassedOn, r, fileName);
  CommentLines = CommentLineList{};
  memo.clear();
  memo.push_back("Reading ...");
  // Record 0 is a placeholder, which makes a record's index equal to its line number. Replay
  // starts at 1 and DrawPage subtracts one when counting for the same reason.
  records.assign(1, VectorRecord{});
  VectorReading reading;  // the delimiter is the double quote at the start of every reading
  std::string line;
  int32_t n = 0;
  while (ReadTextLine(f, line, 255)) {
    // Tested before counting, so exactly kVectorMaxLines lines are kept and the extra one just
    // read is dropped.
    if (n == kVectorMaxLines) {
      memo.push_back("Maximal line number reached");
      break;
    }
    ++n;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    // Blank lines and ";" lines get a record too, or the index would no longer match the line
    // number.
    records.emplace_back();
    // The reference holds only for this pass, because the next emplace_back may move the vector's
    // contents.
    VectorRecord &rec = records.back();
    rec.lineNo = n;
    if (line.empty() || line.front() == ';') continue;
    const int res = ParseVectorLine(line, rec, reading);
    if (res == kVecUnknown) {
      rec = VectorRecord{};
      rec.lineNo = n;
      memo.push_back(IntStr(n, 5) + " : Unknown command : " + line);
    } else if (res == kVecFormatError) {
      memo.push_back(IntStr(n, 5) + " : Format error : " + line);
    }
  }
  CloseFileQuiet(f);
  memo.push_back(IntStr(n, 0) + " lines.");
  // A reading decides the page count: a shorter file after a reload has fewer pages.
  pageCount = reading.pageCount;
  // Comes after the new pageCount, so that a page which no longer exists isn't left selected.
  currentPage = std::clamp(currentPage, 1, pageCount);
  settingsInFile = reading.settingsInFile;
  loaded = true;
  return 0;
}

namespace {

// What Replay last set on the canvas; x and y are page positions in 0.1 mm including the offset.
// The starting values must agree with the canvas setup in Replay, because a style equal to the
// stored one isn't applied again: thickness 0.5 goes with pen width 5, size 10 with SetPoints of
// 10.
struct ReplayState {
  double x = 0, y = 0;
  double thickness = 0.5;
  Colour lineColour = kBlack, fillColour = kWhite;
  double fontSize = 10;
  int32_t fontStyle = 0;
  std::string fontName = "Arial";
  Colour fontColour = kBlack;
  std::vector<Point> polygon;
};

}  // namespace

// Goes through the records of all pages on every call. Drawing and positioning commands act only
// on currentPage, but the SET commands act regardless of page, so a page starts with the styles
// set before it in the text.
void VectorDrawing::Replay(Canvas &c, bool quiet) {
  ReplayState s;
  c.pen = Pen{};
  c.pen.width = 5;
  c.brush = Brush{};
  c.font = Font{};
  c.font.SetPoints(std::lround(10 * PageSettings.fontCorrection));
  const double ox = PageGeometry.offsetX, oy = PageGeometry.offsetY;
  auto lineStyle = [&](const VectorRecord &r) {
    // Negative thickness and colour -1 mean "not given". A style passed with a drawing command
    // stays in force for later commands.
    if (r.thickness >= 0 && r.thickness != s.thickness) {
      s.thickness = r.thickness;
      // Millimetres to 0.1 mm: a thickness of 0.3 gives a pen width of 3.
      c.pen.width = Px(r.thickness * 10);
    }
    if (r.lineColour != -1 && r.lineColour != s.lineColour) {
      s.lineColour = r.lineColour;
      c.pen.colour = r.lineColour;
    }
  };
  auto fill = [&](const VectorRecord &r) {
    if (r.fillColour != -1) s.fillColour = r.fillColour;
    c.brush.colour = s.fillColour;
    // RECT and the text commands leave the brush clear, so the solid style has to be restored
    // before each filled shape.
    c.brush.style = BrushStyle::Solid;
  };
  auto font = [&](const VectorRecord &r) {
    if (r.fontSize > 0 && r.fontSize != s.fontSize) {
      s.fontSize = r.fontSize;
      // The cap of 10000 keeps absurd sizes from the file out of the font calculation.
      c.font.SetPoints(static_cast<double>(std::lround(std::min(r.fontSize, 10000.0) * PageSettings.fontCorrection)));
    }
    if (r.fontStyle != -1 && r.fontStyle != s.fontStyle) {
      s.fontStyle = r.fontStyle;
      SetFontStyleFlags(c.font, r.fontStyle);
    }
    if (!r.fontName.empty() && r.fontName != s.fontName) c.font.name = s.fontName = r.fontName;
    if (r.fontColour != -1 && r.fontColour != s.fontColour) c.font.colour = s.fontColour = r.fontColour;
  };
  // With outerLimits on, shapes shrink by half the line width so that the line's outer edge meets
  // the given size; thickness 0.5 gives 2.5 units per side. It reads the stored thickness, so
  // lineStyle has to run first.
  auto inset = [&] { return VectorSettings.outerLimits ? s.thickness * 10 / 2 : 0.0; };
  // Draws IMAGE and TIMAGE at the current position. Each failure adds a memo line and skips just
  // this picture.
  auto picture = [&](const VectorRecord &r) {
    const bool transparent = r.command == kVecTImage;
    std::string name = r.text;
    const int kind = ::PictureKind(name);
    std::error_code ec;
    const bool found = std::filesystem::is_regular_file(name, ec);
    if (transparent && (!found || kind != 1)) {
      memo.push_back(IntStr(r.lineNo, 5) + " : Image format not BMP or image file not found : " + name);
      return;
    }
    if (!found) {
      memo.push_back(IntStr(r.lineNo, 5) + " : Image file not found : " + name);
      return;
    }
    if (kind == 0) {
      memo.push_back(IntStr(r.lineNo, 5) + " : Unknown file format : " + name);
      return;
    }
    int32_t pw = 0, ph = 0;
    std::shared_ptr<Picture> pic;
    Page meta;
    // These kinds are metafiles: this reading only supplies the size, and PlayMetafileFile draws
    // from the file further down.
    if (kind == 2 || kind == 5) {
      if (ReadMetafileFile(name, meta) != 0 || meta.width <= 0 || meta.height <= 0) {
        memo.push_back(IntStr(r.lineNo, 5) + " : Graph error : " + name);
        return;
      }
      pw = meta.width;
      ph = meta.height;
    } else {
      pic = std::make_shared<Picture>();
      if (ReadPictureFile(name, *pic) != 0 || pic->Empty()) {
        memo.push_back(IntStr(r.lineNo, 5) + " : Graph error : " + name);
        return;
      }
      pw = pic->width;
      ph = pic->height;
    }
    // Only a warning; the picture is still drawn.
    if (pw > 1000 || ph > 1000) {
      memo.push_back(IntStr(r.lineNo, 5) + " : Graph warning error : " + name +
                     (transparent ? " - the image is too large" : " - large image"));
      memo.push_back(IntStr(r.lineNo, 5) + " : X=" + IntStr(pw) + " Y=" + IntStr(ph));
    }
    const double w10 = r.number * 10;
    double top = s.y;
    // Keeps the proportions: 400 by 200 pixels at a width of 80 mm gives w10 = 800 and a height of
    // 400, which is 40 mm.
    const double scaledH = std::round(ph * w10 / pw);
    // Centres the picture when the given height exceeds the scaled one: 60 mm against 40 mm moves
    // it down by (600 - 400) / 2 = 100 units. TIMAGE isn't centred.
    if (!transparent && r.y > 0 && r.y * 10 > scaledH) top += std::round((r.y * 10 - scaledH) / 2);
    const Rect rect{Px(s.x), Px(top), Px(s.x + w10), Px(top + scaledH)};
    if (pic) {
      Colour clear = kNoColour;
      if (transparent) {
        // The bottom-left pixel's colour is the one left out.
        const uint32_t p = pic->At(0, pic->height - 1);
        clear = Rgb((p >> 16) & 255, (p >> 8) & 255, p & 255);
      }
      c.StretchDraw(rect, pic, clear);
    } else {
      // The playback is bracketed because s goes on assuming the pen, brush and font that were set
      // before it.
      c.Save();
      if (PlayMetafileFile(name, c, rect) != 0) memo.push_back(IntStr(r.lineNo, 5) + " : Graph error : " + name);
      c.Restore();
    }
    if (r.thickness > 0) {
      lineStyle(r);
      c.brush.style = BrushStyle::Clear;
      c.Rectangle(Px(s.x), Px(s.y), rect.right, rect.bottom);
    }
  };

  const size_t count = records.size();
  for (size_t i = 1; i < count; ++i) {
    const VectorRecord &r = records[i];
    const bool here = r.page == currentPage;
    switch (r.command) {
      case kVecGoto:
        if (!here) break;
        // Only GOTO changes s.x and s.y. LINE moves just the canvas's own pen position, so a RECT,
        // CIRCLE or TEXT after it is still placed at the last GOTO.
        s.x = r.x * 10 + ox;
        s.y = r.y * 10 + oy;
        c.MoveTo(Px(s.x), Px(s.y));
        break;
      case kVecLine:
        if (!here) break;
        lineStyle(r);
        c.LineTo(Px(r.x * 10 + ox), Px(r.y * 10 + oy));
        break;
      case kVecRect: case kVecFill: case kVecRRect: {
        if (!here) break;
        lineStyle(r);
        if (r.command == kVecRect)
          c.brush.style = BrushStyle::Clear;
        else
          fill(r);
        // Has to follow lineStyle, which may just have changed the thickness.
        const double d = inset();
        const int32_t l = Px(s.x + d), t = Px(s.y + d), rr = Px(s.x + r.x * 10 - d), b = Px(s.y + r.y * 10 - d);
        if (r.command == kVecRRect) {
          c.RoundRect(l, t, rr, b, Px(r.corner * 10.0), Px(r.corner * 10.0));
        } else if (c.pen.width < 1) {
          c.FillRect({l, t, rr, b});
        } else {
          c.Rectangle(l, t, rr, b);
        }
        break;
      }
      case kVecCircle: {
        if (!here) break;
        lineStyle(r);
        fill(r);
        const double d = inset(), rad = r.number * 10;
        c.Ellipse(Px(s.x - rad + d), Px(s.y - rad + d), Px(s.x + rad - d), Px(s.y + rad - d));
        break;
      }
      case kVecText:
        if (!here) break;
        font(r);
        c.brush.style = BrushStyle::Clear;
        // An angle that rounds to 0 takes the plain text path. Others are reduced to one turn, so
        // 400 becomes 40.
        if (std::lround(std::clamp(r.number, -1e6, 1e6)) != 0)
          DrawRotatedText(c, Px(s.x), Px(s.y), static_cast<int32_t>(std::lround(std::fmod(r.number, 360.0))), r.text);
        else
          c.TextOut(Px(s.x), Px(s.y), r.text);
        break;
      case kVecTextBox:
        if (!here) break;
        font(r);
        c.brush.style = BrushStyle::Clear;
        // A false result is reported as a box too small for its text.
        if (!DrawTextBox(c, r.text, quiet, std::clamp(r.x, -1e8, 1e8), std::clamp(r.y, -1e8, 1e8), s.x, s.y, true,
                         0.95, 0.95, false, false))
          memo.push_back(IntStr(r.lineNo, 5) + " : Box too small : " + r.text);
        break;
      case kVecImage: case kVecTImage:
        if (here) picture(r);
        break;
      case kVecSetLineThickness: case kVecSetLineColour:
        lineStyle(r);
        break;
      case kVecSetFontColour: case kVecSetFont: case kVecSetFontSize: case kVecSetFontStyle:
        font(r);
        break;
      case kVecSetFillColour:
        if (r.fillColour != -1 && r.fillColour != s.fillColour) c.brush.colour = s.fillColour = r.fillColour;
        break;
      case kVecPolygon:
        if (!here) break;
        // The first POLYGON after a GOTO or a close makes the current position the first vertex,
        // so a GOTO and two POLYGON lines already form a triangle.
        if (s.polygon.empty()) s.polygon.push_back({Px(s.x), Px(s.y)});
        if (static_cast<int>(s.polygon.size()) > kVectorMaxPolygonPoints)
          memo.push_back(IntStr(r.lineNo, 5) + " : Polygone : too many points");
        else
          s.polygon.push_back({Px(r.x * 10 + ox), Px(r.y * 10 + oy)});
        break;
      case kVecPolygonClose:
        if (!here) break;
        if (s.polygon.size() >= 3) {
          if (r.thickness > 0) lineStyle(r);
          if (r.noFill) {
            // Polyline doesn't close itself, so the first vertex is repeated; Polygon in the other
            // branch closes on its own.
            s.polygon.push_back(s.polygon.front());
            c.Polyline(s.polygon);
          } else {
            if (r.fillColour != -1 && r.fillColour != s.fillColour) c.brush.colour = s.fillColour = r.fillColour;
            c.Polygon(s.polygon);
          }
        } else {
          memo.push_back(IntStr(r.lineNo, 5) + " : Polygone points below 3");
        }
        // Emptied after a failure too, so the next polygon doesn't inherit these points.
        s.polygon.clear();
        break;
      default:
        break;
    }
  }
}

// Draws currentPage into page and, when write is set, saves it to fileName for file formats 0 and
// 1. Read should have run before, since the records come from there.
int32_t VectorDrawing::DrawPage(Page &page, bool write, bool print, const std::string &fileName) {
  // Dropping the margins applies only to printing and writing; the screen still shows them.
  const bool noMargins = PageSettings.noMargins && (print || write);
  // Must come before Replay, which takes the page offsets from PageGeometry.
  ComputePageGeometry(noMargins);
  page = CreatePageMetafile();
  Canvas c(page);
  DrawPageBackground(c, (write && PageSettings.fileFormat < 2) || print, -1, -1, -1);
  SetPageClip(c, PageSettings.noMargins, print, write);
  // The memo isn't cleared here, so messages of each drawing follow those of the reading and of
  // earlier drawings.
  memo.push_back("Drawing ...");
  Replay(c, write || print);
  memo.push_back(IntStr(static_cast<int32_t>(records.empty() ? 0 : records.size() - 1), 0) + " lines.");
  if (PageSettings.showComments) DrawCommentBox(c);
  c.ClearClip();
  // For formats above 1 nothing is saved here: the caller gets the drawn page and 0.
  if (!write || PageSettings.fileFormat > 1) return 0;
  // The size is passed only when the margins are dropped; otherwise both values are 0.
  const int32_t w = noMargins ? PageGeometry.printWidth * 10 : 0;
  const int32_t h = noMargins ? PageGeometry.printHeight * 10 : 0;
  // The setting is global, so it is switched for this one save, on for format 0 and off for format
  // 1, and then put back.
  const bool enhanced = PageSettings.enhancedWmf;
  PageSettings.enhancedWmf = PageSettings.fileFormat == 0;
  const int32_t r = SavePageMetafile(page, fileName, w, h);
  PageSettings.enhancedWmf = enhanced;
  return r;
}

// messages: 2083, 2350
int32_t VectorDrawing::EachPage(WindowHandle owner, const std::function<int32_t(int32_t)> &write) {
  // Calls write for pages 1 to pageCount with currentPage set to match. A failing page doesn't
  // stop the others, and the first error is the one returned. Afterwards currentPage stays at the
  // last page handled. The progress window appears only for more than one page.
  std::unique_ptr<CountWindowLink> progress;
  if (pageCount > 1) progress = StartCountWindow(owner, 2350, 2083, 0, CountStep(pageCount), 0, pageCount, false, "");
  int32_t result = 0;
  for (int32_t i = 1; i <= pageCount; ++i) {
    currentPage = i;
    const int32_t r = write(i);
    if (r != 0 && result == 0) result = r;
    int32_t counter = i;
    // Asked after the page is written, so cancelling keeps the pages done so far. An earlier write
    // error takes precedence over the cancel code.
    if (progress && !progress->StepCount(counter, 0)) {
      PushErr(kVectorWriteCancelled, 0, IntStr(i) + "/" + IntStr(pageCount));
      if (result == 0) result = kVectorWriteCancelled;
      break;
    }
  }
  if (progress) progress->EndCount(0, 0, 0, std::string());
  return result;
}

int32_t VectorDrawing::WritePages(const std::string &targetFile, WindowHandle owner) {
  const std::string name = NameOfKind(targetFile, PageSettings.fileFormat == 0 ? 0 : 1);
  return EachPage(owner, [&](int32_t i) {
    Page page;
    // The page number goes into the file name only when there are several pages, so they don't
    // overwrite each other.
    return DrawPage(page, true, false, pageCount == 1 ? name : NumberedName(name, i));
  });
}
