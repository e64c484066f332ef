/*
 * Reads a tab-separated text file into rows of cells, lays the rows out as ruled pages and writes
 * them as metafiles, pictures or HTML. Reading sorts lines into SET commands, comments, parameter
 * lines and table rows, and stamps each row with its page number. Drawing works from those rows
 * and from the shared PageSettings, TableSettings and PageGeometry, which parameter lines in the
 * source can change. A page is therefore drawn after a reading, and column widths are worked out
 * after the page geometry. Empty cells steer the layout: they let neighbouring text spread and
 * decide where rules are broken.
 */
#include "charts/MvqTable3.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "charts/ChartLineError.h"
#include "charts/ChartParams.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "platform/gdi/VxPicture.h"
#include "platform/os/osnames.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using namespace vxgdi;

TableSettingsRec TableSettings;

namespace {


// A word's position plus 1 is its Keyword value, so both lists must keep the same order, and the
// loop bound of 11 in Apply must match their length.
constexpr const char *kKeywords[] = {"FONT",  "FSIZE",    "FSTYLE", "FCOLOUR", "WIDTH", "PAGE",
                                     "VERTICAL", "FCX", "FCY",    "IPATH",   "ALIGN"};
enum Keyword : int { kwFont = 1, kwSize, kwStyle, kwColour, kwWidth, kwPage, kwVertical, kwFcx, kwFcy, kwPath, kwAlign };

// Cell returns a reference to this string, so it has to outlive the call.
const std::string kEmpty;

// The separator stays on the result, so a file name can be appended directly: C:\DATA\T.TXT gives
// C:\DATA\, and a bare name gives nothing.
std::string FolderOfName(const std::string &name) {
  const size_t p = name.find_last_of("\\/");
  return p == std::string::npos ? std::string() : name.substr(0, p + 1);
}

// One "SET" line (the text after "SET " as read): 0, or the id of the error it pushed.
struct SetLine {
  // The references point at Read's own variables, so a SetLine must not outlive the line it
  // handles. Sharing page is what lets a break reach the rows read after it.
  TypesetTable &t;
  const std::string &raw;  // the whole line before upper-casing, for error texts
  int32_t lineNo;
  const std::string &source;
  int32_t &page;

  std::string Where() const { return ChartLineErrorText(31, lineNo, raw); }
  int32_t Own(int32_t id) const {
    int32_t r = 0;
    PushErrorText(id, 0, r, Where());
    return id;
  }
  // Pushes the cause together with the table's own id and returns the latter, so the caller sees
  // which part of the SET line failed.
  int32_t PassedOn(int32_t routineId, int32_t id) const {
    int32_t r = 0;
    PushErrorText(routineId, id, r, Where());
    return id;
  }

  int32_t Apply() {
    // Upper-casing covers the operands as well, so font names and folders arrive in capitals and a
    // lower-case alignment letter still matches. Read has already tested for "SET ", so skipping
    // four characters stays inside the line.
    const std::string rest = UpperCopy(std::string_view(raw).substr(4));
    if (rest == "PAGE") return Break();
    const size_t comma = rest.find(',');
    const std::string word = rest.substr(0, comma);
    int kw = 0;
    for (int i = 0; i < 11; ++i)
      if (word == kKeywords[i]) kw = i + 1;
    if (kw == 0) {
      return Own(kTableUnknownKeyword);
    }
    if (kw == kwPage) return Break();
    std::string operands = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    // IPATH has no column number: the rest of the line is the folder, commas included. No
    // separator is added at its end, so the operand must bring its own.
    if (kw == kwPath) {
      // Names with a drive or from the root stand as written; others lie beside the source.
      const bool absolute = (operands.size() >= 2 && operands[1] == ':') ||
                            (!operands.empty() && (operands[0] == '\\' || operands[0] == '/'));
      t.picturePath = absolute ? operands : FolderOfName(source) + operands;
      return 0;
    }
    // The other keywords take a column and a value: "SET WIDTH,3,250" leaves "3,250" here, split
    // into column 3 and value "250". The column must pass the range checks before it indexes
    // columns, whose entry 0 is not reachable this way.
    const size_t c2 = operands.find(',');
    int32_t col = 0;
    if (int32_t e = ParseInt(operands.substr(0, c2), col)) return PassedOn(e, kTableColumnNoNumber);
    if (col == 0) return Own(kTableColumnZero);
    if (col < 0) return Own(kTableColumnNegative);
    if (col > kTableMaxColumns) return Own(kTableColumnAbove32);
    const std::string value = c2 == std::string::npos ? std::string() : operands.substr(c2 + 1);
    if (value.empty()) return Own(kTableNoValue);
    TableColumnStyle &s = t.columns[static_cast<size_t>(col)];
    double real = 0;
    int32_t n = 0;
    switch (kw) {
      case kwFont: s.fontName = value.substr(0, kTableCellMax); return 0;
      case kwSize: case kwFcx: case kwFcy:
        if (int32_t e = ParseReal(value, real)) return PassedOn(e, kTableRealValue);
        if (!std::isfinite(real)) return PassedOn(1020101, kTableRealValue);
        // A size is stored whatever its sign, and DrawCell uses it when above 0. A scale outside
        // the range above 0 up to 2 is passed over without an error, leaving the earlier scale.
        if (kw == kwSize) s.fontSize = real;
        else if (real > 0 && real <= 2) (kw == kwFcx ? s.widthScale : s.heightScale) = real;
        return 0;
      case kwColour:
        // A dollar sign marks hexadecimal, so $FF stores 255; without it the value falls through
        // to the decimal branch shared with style and width.
        if (value[0] == '$') {
          if (value.size() == 1 || !ParseHex(value.substr(1), n)) return Own(kTableHexValue);
          s.colour = n;
          return 0;
        }
        [[fallthrough]];
      case kwStyle: case kwWidth:
        if (int32_t e = ParseInt(value, n)) return PassedOn(e, kTableIntegerValue);
        if (kw == kwColour) s.colour = n;
        else if (kw == kwStyle) s.fontStyle = n;
        else {
          // The flag makes Read scale the widths to thousandths at its end and keeps SetUpWidths
          // from replacing them with even shares.
          s.width = n;
          t.widthsFromFile = true;
        }
        return 0;
      case kwVertical: s.vertical = value == "0" ? 0 : 1; return 0;
      case kwAlign: s.align = value[0]; return 0;
      default: return 0;
    }
  }

  // The rows read from here on carry the new number. Two breaks in a row leave a page without
  // rows, which still counts in pageCount.
  int32_t Break() {
    ++page;
    t.pageCount = std::max(t.pageCount, page);
    return 0;
  }
};

}  // namespace

ChartParams &TableParams() {
  static ChartParams params = [] {
    ChartPageSettings &p = PageSettings;
    TableSettingsRec &s = TableSettings;
    std::vector<ChartParamDef> defs = {
        {"ID", "Unit-ID", 'I', "85"},
        {"Block 2", "Format", 'I', "2", 0, kPaperFormatCount - 1},
        {"Block 2", "TopMargin", 'I', "20"},
        {"Block 2", "BottomMargin", 'I', "15"},
        {"Block 2", "LeftMargin", 'I', "25"},
        {"Block 2", "RightMargin", 'I', "15"},
        {"Block 2", "NoFillRect", 'B', "0"},
        {"Block 3", "LeftInnerMargin", 'I', "5"},
        {"Block 3", "UpperInnerMargin", 'I', "5"},
        {"Block 3", "TextColour", 'I', "0"},
        {"Block 3", "TextPt", 'I', "10"},
        {"Block 3", "TextFont", 'S', "Arial"},
        {"Block 3", "FrameThickness", 'I', "3"},
        {"Block 3", "LineThickness", 'I', "3"},
        {"Block 3", "LineHeight", 'R', "50"},
    };
    // Paired with defs by position. LeftInnerMargin goes to the table's own setting here, not to
    // the field of the same name in PageSettings.
    std::vector<ChartParamTarget> targets = {
        std::monostate{}, &p.format, &p.topMargin, &p.bottomMargin, &p.leftMargin, &p.rightMargin, &p.noFillRect,
        &s.leftInnerMargin, &s.upperInnerMargin, &s.textColour, &s.textPt, &s.textFont, &p.frameThickness,
        &s.lineThickness, &s.lineHeight,
    };
    // Extends both lists at once, so the rows inserted below must follow it in both.
    AppendPlacementRows(defs, targets, false, "800", "600", "50", "50");
    defs.insert(defs.end(), {
                                {"Block 3", "HyphZone", 'I', "75"},
                                {"Block 3", "AdaptFontSize", 'I', "0"},
                                {"Block 2", "FileFormat", 'I', "1", 0, 4},
                                {"Block 2", "NoMargins", 'I', "0"},
                                {"Block 3", "TextPtCorrect", 'R', "1"},
                                {"Block 3", "Title", 'I', "0"},
                                {"Block 3", "CorrectFrameThickness", 'I', "0"},
                                {"Block 3", "TextStyle", 'I', "0"},
                                {"Block 3", "TextYCentre", 'I', "1"},
                                {"Block 2", "JpgQuality", 'I', "100"},
                                {"Block 2", "PaperColour", 'I', "$FFFFFF"},
                                {"Block 2", "HTMLdpi", 'I', "300"},
                                {"Block 2", "FrameColour", 'I', "0"},
                                {"PSystem", "DateStamp", 'I', "0"},
                                {"PSystem", "Comments", 'I', "0"},
                            });
    // Static because the targets keep its address for as long as the table lives.
    static const std::string zero = "0";  // AdaptFontSize: always written as 0
    targets.insert(targets.end(), {&s.hyphZone, &zero, &p.fileFormat, &p.noMargins, &s.textPtCorrect, &s.title,
                                   &s.correctFrameThickness, &s.textStyle, &s.textYCentre, &p.jpgQuality,
                                   &p.paperColour, &p.htmlDpi, &p.frameColour, &p.dateStamp, &p.showComments});
    ChartParamOptions o;
    o.setProcedure = 4;
    o.getProcedure = 5;
    return ChartParams(kTableUnit, std::move(defs), std::move(targets), o);
  }();
  return params;
}

TypesetTable::TypesetTable() = default;

// Rows and columns count from 1. A place outside the table, or past the end of a short row, reads
// as empty, so callers may probe neighbours without checking. The reference holds until the rows
// change.
const std::string &TypesetTable::Cell(int32_t r, int32_t c) const {
  if (r < 1 || r > RowCount() || c < 1) return kEmpty;
  const std::vector<std::string> &row = rows[static_cast<size_t>(r - 1)];
  return c <= static_cast<int32_t>(row.size()) ? row[static_cast<size_t>(c - 1)] : kEmpty;
}

int32_t TypesetTable::RowsOfPage(int32_t page) const {
  return static_cast<int32_t>(std::count(rowPage.begin(), rowPage.end(), page));
}

// An empty field between two tabs is kept, while a tab at the very end adds no cell: A, tab, tab,
// B gives three cells, and A, tab gives one. An empty line gives one empty cell. Longer cells are
// cut at kTableCellMax.
std::vector<std::string> SplitTableLine(std::string_view line) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      if (start < line.size() || cells.empty()) cells.emplace_back(line.substr(start, kTableCellMax));
      break;
    }
    cells.emplace_back(line.substr(start, std::min(tab - start, kTableCellMax)));
    start = tab + 1;
  }
  return cells;
}

// Rows, page numbers and comments start afresh, but column fonts, colours, widths and the picture
// folder carry over unless the file sets them again. The result is 0 or the id of the error that
// ended the reading.
int32_t TypesetTable::Read(const std::string &fileName) {
  rows.clear();
  rowPage.clear();
  columnCount = 0;
  pageCount = 1;
  widthsFromFile = false;
  formatChanged = paramsChanged = false;
  for (TableColumnStyle &s : columns) {
    // A style of 0 becomes -1, which DrawCell reads as "take the table's text style". This runs
    // before the lines are read, so a FSTYLE of 0 from the file stays 0 and means plain text.
    if (s.fontStyle == 0) s.fontStyle = -1;
    s.widthScale = s.heightScale = TableSettings.textPtCorrect;
  }
  CommentLines = CommentLineList{};
  // Parameter lines may change the paper format while the file is read, so the old value is kept
  // for the comparison after the loop.
  const int32_t format = PageSettings.format;
  std::string name = fileName;
  TextFile f;
  if (int32_t e = OpenTextFile(name, f, true, true, 0)) {
    int32_t r = 0;
    PushErrorText(e, kTableOpen, r, fileName);
    return kTableOpen;
  }
  int32_t page = 1, lineNo = 0, result = 0;
  std::string line;
  while (result == 0 && ReadTextLine(f, line, 255)) {
    // Counts blank and comment lines too, so the number in an error text matches the line in the
    // file.
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line.size() >= 4 && UpperCopy(std::string_view(line).substr(0, 4)) == "SET ") {
      result = SetLine{*this, line, lineNo, fileName, page}.Apply();
      continue;
    }
    if (line[0] == '#') {
      // Comment lines are tried first because they share the leading # with parameter lines. A
      // line neither call accepts is passed over.
      if (AddCommentLine(line)) continue;
      if (ApplyParameterLine(TableParams(), line)) paramsChanged = true;
      continue;
    }
    // The row numbered kTableMaxRows is still taken; the next one is an error. The loop is left
    // with break, not return, so the file gets closed.
    if (RowCount() + 1 >= kTableMaxRows + 1) {
      PushErrorText(kTableTooManyRows, 0, result, ChartLineErrorText(31, lineNo, line));
      break;
    }
    std::vector<std::string> cells = SplitTableLine(line);
    if (cells.size() > static_cast<size_t>(kTableMaxColumns)) {
      PushErrorText(kTableTooManyCells, 0, result, ChartLineErrorText(31, lineNo, line));
      break;
    }
    columnCount = std::max(columnCount, static_cast<int32_t>(cells.size()));
    rows.push_back(std::move(cells));
    rowPage.push_back(page);
  }
  CloseFileQuiet(f);
  formatChanged = PageSettings.format != format;
  // Scales file widths to a total of about 1000: 100, 200 and 300 add up to 600 and become 166,
  // 333 and 500, the fractions being cut. A width of 2 or less enters the sum as an even share.
  if (widthsFromFile && result == 0 && columnCount > 0) {
    int64_t s = 0;  // widths near the integer limit must not overflow the sum
    for (int32_t c = 1; c <= columnCount; ++c) {
      const int32_t w = columns[static_cast<size_t>(c)].width;
      s += w > 2 ? w : 1000 / columnCount;
    }
    if (s != 1000 && s != 0)
      for (int32_t c = 1; c <= kTableMaxColumns; ++c) {
        int32_t &w = columns[static_cast<size_t>(c)].width;
        w = static_cast<int32_t>(static_cast<int64_t>(w) * 1000 / s);
      }
  }
  return result;
}

// Without widths from the file the first call gives even shares; later calls leave the widths as
// they stand and only recompute the drawn sizes. It reads PageGeometry.printWidth, so the geometry
// must be final before the call.
void TypesetTable::SetUpWidths() {
  if (columnCount <= 0) return;
  if (!widthsSetUp && !widthsFromFile)
    for (int32_t c = 1; c <= kTableMaxColumns; ++c) columns[static_cast<size_t>(c)].width = 1000 / columnCount;
  widthsSetUp = true;
  int64_t s = 0;
  for (int32_t c = 1; c <= columnCount; ++c) s += columns[static_cast<size_t>(c)].width;
  const double pw = PageGeometry.printWidth;
  // Columns past the last used one become 0. Rounding is done per column, so the total can miss
  // the print width slightly: three widths of 333 on 1700 give 567 each, together 1701.
  for (int32_t c = 1; c <= kTableMaxColumns; ++c)
    columnWidth10[static_cast<size_t>(c)] =
        c > columnCount ? 0
        : s > 0         ? Nearest(columns[static_cast<size_t>(c)].width * pw / static_cast<double>(s))
                        : Nearest(pw / columnCount);
}

int32_t TypesetTable::SpanWidth(int32_t first, int32_t last) const {
  int32_t s = 0;
  for (int32_t c = std::max(first, 1); c <= std::min(last, kTableMaxColumns); ++c) s += columnWidth10[static_cast<size_t>(c)];
  return s;
}

// The left edge of column c; for column 1 the span is empty and the result is the page offset.
int32_t TypesetTable::X(int32_t c) const { return PageGeometry.offsetX + SpanWidth(1, c - 1); }

std::string TypesetTable::PageLabel() const {
  const bool de = Language == 0;
  if (pageCount <= 1) return de ? "Eine Seite." : "One page.";
  return de ? "Seite " + IntStr(pageShown) + " von " + IntStr(pageCount) + " Seiten."
            : "Page " + IntStr(pageShown) + " of " + IntStr(pageCount) + " pages.";
}

std::string TypesetTable::ColumnEntry(int32_t c) const {
  return (Language == 0 ? "Spalte " : "Column ") + IntStr(c) + " (" + IntStr(columns[static_cast<size_t>(c)].width) +
         "%)";
}

// Settles the geometry, then the column widths, then the row height, and draws cells, rules and
// frame in that order. target means a file and print the printer; with neither it is a screen
// view. An empty table returns with drawn still false and page untouched.
TablePageInfo TypesetTable::DrawPage(Page &page, int32_t pageNo, bool target, bool print) {
  TablePageInfo info;
  pageShown = pageNo;
  if (columnCount == 0 || RowCount() == 0) return info;
  const TableSettingsRec &s = TableSettings;
  const ChartPageSettings &ps = PageSettings;
  // Holds row numbers of the whole table. Below, k is the place on this page and fixes the height,
  // while the number stored here finds the text.
  std::vector<int32_t> pageRows;
  for (int32_t r = 1; r <= RowCount(); ++r)
    if (rowPage[static_cast<size_t>(r - 1)] == pageNo) pageRows.push_back(r);
  const int32_t n = static_cast<int32_t>(pageRows.size());
  info.rows = n;
  const bool out = target || print;
  ComputePageGeometry(ps.noMargins && out);
  PageGeometryRec &g = PageGeometry;
  // The comment box stands over the top left, where the title rows go: the rows start below
  // it and share the room left; the file's page breaks stay.
  const int32_t top = g.offsetY;
  PrintAreaBelowCommentBox();
  // Crops the page to its rows plus the shift made by the comment box: 10 rows of 50 and a shift
  // of 120 give 620, saved as 6200 because the saving size counts in hundredths of a millimetre.
  if (ps.noMargins && s.lineHeight > 10 && out) {
    g.pageHeight = Nearest(n * s.lineHeight) + g.offsetY - top;
    info.saveWidth = g.pageWidth * 10;
    info.saveHeight = g.pageHeight * 10;
  }
  page = CreatePageMetafile();
  Canvas c(page);
  if (target)
    DrawPageBackground(c, ps.fileFormat <= 1, g.pageWidth - (ps.leftMargin + ps.rightMargin) * 10,
                       g.pageHeight - (ps.topMargin + ps.bottomMargin) * 10, 0);
  else
    DrawPageBackground(c, print, -1, -1, 0);
  SetPageClip(c, ps.noMargins, print, target);
  SetUpWidths();

  // The standard font, and the row height.
  const double fc = ps.fontCorrection;
  c.font = Font{};
  c.font.name = s.textFont;
  c.font.colour = s.textColour;
  int32_t uim = s.upperInnerMargin, pt = s.textPt;
  // Points are multiplied by the correction before use: 10 at 1.31 becomes 13.
  c.font.SetPoints(Nearest(pt * fc));
  // A row is as high as the user set it, higher where its text would not fit; rows as high
  // as their text shrink this page's text until they fit. The user's settings stay.
  const double fixed = s.lineHeight >= 10 ? s.lineHeight : 0;
  // The rules and the frame take their half (the frame its whole) of the rows beside them.
  const int32_t rule = std::max(s.lineThickness, ps.frameThickness);
  // Measures with the current font and margin, so the loops below must change those before calling
  // it again.
  auto textHeight = [&] { return static_cast<double>(c.TextHeight("Test") + 2 * uim + rule); };
  double lh = std::max(fixed, textHeight());
  // The margin gives way first, then the text size. With 40 rows of 58 on a height of 2200, two
  // steps bring the row to 54 and the page to 2160. Both loops stop once the text fits the fixed
  // height, since smaller text would not lower the rows further.
  while (n * lh > g.printHeight && textHeight() > fixed && uim >= 1) {
    --uim;
    lh = std::max(fixed, textHeight());
  }
  while (n * lh > g.printHeight && textHeight() > fixed && pt > kTableSmallestPt) {
    --pt;
    c.font.SetPoints(Nearest(pt * fc));
    lh = std::max(fixed, textHeight());
  }
  c.font.SetPoints(Nearest(pt * fc));
  info.lineHeight = lh;
  info.upperMargin = uim;
  info.textPt = pt;

  // On screen alone, a red line shows where the printable height ends.
  if (!out && !ps.markArea) {
    c.pen = Pen{Rgb(255, 0, 0), 2, PenStyle::Solid};
    c.MoveTo(0, g.offsetY + g.printHeight);
    c.LineTo(g.pageWidth, g.offsetY + g.printHeight);
  }
  c.brush.style = BrushStyle::Clear;
  // Restored before each cell, because DrawCell changes name, size, style and colour, and the
  // notice of a picture cell sets just its colour.
  const Font standard = c.font;
  for (int32_t k = 1; k <= n; ++k)
    for (int32_t col = 1; col <= columnCount; ++col)
      if (HasText(pageRows[static_cast<size_t>(k - 1)], col)) {
        c.font = standard;
        DrawCell(c, pageRows[static_cast<size_t>(k - 1)], col, k, lh, uim + rule / 2, pt, target);
      }
  c.pen = Pen{kBlack, s.lineThickness, PenStyle::Solid};
  DrawRules(c, pageRows, lh);

  if (ps.frameThickness >= 1) {
    c.pen = Pen{ps.frameColour, ps.frameThickness, PenStyle::Solid};
    c.brush.style = BrushStyle::Clear;
    const int32_t h = ps.frameThickness / 2, right = g.offsetX + g.printWidth;
    const int32_t yb = Nearest(n * lh + g.offsetY);
    // Any value but 0 draws the frame on the nominal edges. From 1 on it also thins the right and
    // bottom lines: thickness 3 and a correction of 1 leave 2.
    if (s.correctFrameThickness != 0) {
      c.MoveTo(g.offsetX - h, g.offsetY);
      c.LineTo(right + h, g.offsetY);
      c.MoveTo(g.offsetX, g.offsetY);
      c.LineTo(g.offsetX, yb);
      if (s.correctFrameThickness >= 1) c.pen.width = std::max(0, ps.frameThickness - s.correctFrameThickness);
      c.MoveTo(right, g.offsetY);
      c.LineTo(right, yb);
      c.LineTo(g.offsetX - h, yb);
    } else {
      // Here the lines move inwards by half their thickness, so the frame stays within the table's
      // area.
      const int32_t bottom = Nearest(n * lh + g.offsetY - h);
      // Lines, not a polyline: SVG readers of WMF fill an open polyline.
      c.MoveTo(g.offsetX + h, g.offsetY + h);
      c.LineTo(right - h, g.offsetY + h);
      c.LineTo(right - h, bottom);
      c.LineTo(g.offsetX + h, bottom);
      c.LineTo(g.offsetX + h, g.offsetY + h);
    }
  }
  if (!out) {
    // Without a saving size the label gives the paint box's size, as the other charts do.
    if (static_cast<int64_t>(info.saveWidth) * info.saveHeight == 0) DrawSizeLabel(c, paintWidth, paintHeight);
    else DrawSizeLabel(c, info.saveWidth, info.saveHeight);
  }
  if (ps.showComments) DrawCommentBox(c);
  c.ClearClip();
  info.drawn = true;
  return info;
}

// Takes the text apart (picture mark, prefixes, upright mark), finds how far it may spread over
// empty neighbours, then writes it on one line or hands it to DrawTextBox. r is the row in the
// table and k its place on the page.
void TypesetTable::DrawCell(Canvas &c, int32_t r, int32_t col, int32_t k, double lh, int32_t uim, int32_t pt,
                            bool quiet) {
  const TableSettingsRec &s = TableSettings;
  const TableColumnStyle &cs = columns[static_cast<size_t>(col)];
  const PageGeometryRec &g = PageGeometry;
  const double fc = PageSettings.fontCorrection;
  const int32_t lim = s.leftInnerMargin;
  // Counted by place on the page, so each page's first rows are title rows. They ignore the
  // column's font, size, style, colour, alignment and upright setting.
  const bool title = k <= s.title;
  std::string text = Cell(r, col);
  if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
    DrawPictureCell(c, text, col, k, lh);
    return;
  }
  c.font.name = !cs.fontName.empty() && !title ? cs.fontName : s.textFont;
  int32_t colourPrefix = 0, stylePrefix = 0;
  double sizePrefix = 0;
  // Strips leading prefixes one per pass: "!C0000FF!!P14!Sum" sets the colour, then size 14, and
  // leaves "Sum". A prefix with an unknown letter is removed without effect. Unreadable values
  // become 0, which counts as not given.
  while (!text.empty() && text[0] == '!' && text.find('!', 1) != std::string::npos) {
    text.erase(0, 1);
    const size_t end = text.find('!');
    const std::string arg = text.substr(1, end == 0 ? 0 : end - 1);
    switch (text[0]) {
      case 'C':
        if (!ParseHex(arg, colourPrefix)) colourPrefix = 0;
        break;
      case 'P':
        if (ParseReal(arg, sizePrefix) != 0 || !std::isfinite(sizePrefix)) sizePrefix = 0;
        break;
      case 'S':
        if (ParseInt(arg.substr(0, 1), stylePrefix) != 0) stylePrefix = 0;
        break;
      default: break;
    }
    text.erase(0, end + 1);
  }
  if (sizePrefix > 0) c.font.SetPoints(Nearest(std::min(sizePrefix, 1000.0) * fc));
  else if (cs.fontSize > 0 && !title) c.font.SetPoints(Nearest(std::min(cs.fontSize, 1000.0) * fc));
  else c.font.SetPoints(Nearest(pt * fc));
  // The order of precedence is prefix, column, table. In a column style, -1 stands for the table's
  // style, whereas 0 is a real choice.
  int32_t style = title ? s.textStyle : (cs.fontStyle == -1 ? s.textStyle : cs.fontStyle);
  if (stylePrefix >= 1) style = stylePrefix;
  SetFontStyleFlags(c.font, std::max(style, 0));
  c.font.colour = colourPrefix >= 1 ? colourPrefix : (cs.colour != 0 && !title ? cs.colour : s.textColour);
  // Removes the first backslash and the five characters after it.
  if (const size_t bs = text.find('\\'); bs != std::string::npos) text.erase(bs, 6);
  bool vertical = cs.vertical > 0;
  if (!text.empty() && text[0] == '|') {
    vertical = true;
    text.erase(0, 1);
  }
  // Spans: rows below with no text left of and in this column, empty cells to the right.
  int32_t t = 0;
  // Counts rows below that are empty from column 1 up to this one; text in any of those columns
  // ends the span. Two such rows give t = 2 and a cell three rows high.
  for (int32_t rr = r + 1; rr <= RowCount(); ++rr) {
    bool any = false;
    for (int32_t cc = 1; cc <= col && !any; ++cc) any = HasText(rr, cc);
    if (any) break;
    ++t;
  }
  // With five columns and text in 1 and 4, the cell in column 1 gets sp = 2 and the width of
  // columns 1 to 3.
  int32_t sp = 0;
  while (col + sp + 1 <= columnCount && !HasText(r, col + sp + 1)) ++sp;
  const int32_t tw = c.TextWidth(text), th = c.TextHeight(text);
  const int32_t w = Nearest(tw * s.textPtCorrect);
  const bool vert = vertical && !title;
  // The room along the writing direction: the height of the spanned rows for upright text, else
  // the width of the spanned columns.
  const int32_t a = vert ? Nearest((t + 1) * lh) : SpanWidth(col, col + sp);
  const int32_t x = X(col);
  const double top = (k - 1) * lh + g.offsetY;
  // Text too long for one line, or holding a tilde, goes to DrawTextBox. A corrected width of 180
  // with margins of 5 needs 190, so a cell of 170 takes this path.
  if (a < w + 2 * lim || text.find('~') != std::string::npos) {
    if (vert)
      DrawTextBox(c, text, quiet, (t + 1) * lh - 2 * uim, a - 2 * lim, x + uim, (t + k) * lh + g.offsetY - lim, false,
                  cs.widthScale, cs.heightScale, s.textYCentre, true);
    else
      DrawTextBox(c, text, quiet, a - 2 * lim, (t + 1) * lh - 2 * uim, x + lim, top + uim, false, cs.widthScale,
                  cs.heightScale, s.textYCentre, false);
    return;
  }
  if (vert) {
    // Rotated text runs upwards from its start, so u is the distance down to that start. For a
    // height of 200 and a text of 120, v is 80 and u 160, leaving 40 above and below.
    int32_t u = Nearest((t + 1) * lh);
    if (s.textYCentre) {
      const int32_t v = Nearest((t + 1) * lh - tw);
      if (v >= 0) u = v / 2 + tw;
    }
    DrawRotatedText(c, x + lim, Nearest(top + u), 90, text);
    return;
  }
  int32_t u = 0;
  if (s.textYCentre) {
    // Centres between the inner margins: height 50, text 36 and margin 4 give v = 6 and u = 3, so
    // 7 stay free above and below. A negative v leaves the text at the upper margin.
    const int32_t v = Nearest((t + 1) * lh - th - 2 * uim);
    if (v >= 0) u = v / 2;
  }
  int32_t o = 0;
  const int32_t room = a - 2 * lim;
  if (!title && tw < room) {
    if (cs.align == 'R') o = (room - tw) - lim;
    else if (cs.align == 'C') o = (room - tw) / 2 - lim;
  }
  const Colour saved = c.font.colour;
  // Reached with too little room when textPtCorrect is below 1: a text of 200 at 0.9 passes the
  // test above as 180, yet overruns a room of 190 and is shown in red.
  if (room < tw) c.font.colour = Rgb(255, 0, 0);
  c.TextOut(x + lim + o, Nearest(top + u + uim), text);
  c.font.colour = saved;
}

std::string TypesetTable::PictureCellName(const std::string &text) const {
  std::string name = text.substr(2, 250);
  if (!picturePath.empty()) {
    const size_t p = name.find_last_of("\\/");
    if (p != std::string::npos) name = name.substr(p + 1, 100);
    name = picturePath + name;
  }
  return name;
}

// A picture that cannot be shown leaves a short notice in the cell, and the page goes on without
// an error.
void TypesetTable::DrawPictureCell(Canvas &c, const std::string &text, int32_t col, int32_t k, double lh) {
  const int32_t lim = TableSettings.leftInnerMargin;
  std::string name = PictureCellName(text);
  const int32_t x = X(col) + lim, y = Nearest((k - 1) * lh + PageGeometry.offsetY + lim);
  auto mark = [&](const char *m) {
    c.font.colour = kBlack;
    c.TextOut(x, y, m);
  };
  if (!FileFound(name, false, true)) return mark("No file.");
  const int kind = ::PictureKind(name);
  if (kind != 1 && kind != 3 && kind != 4) return mark("Unknown format.");
  auto pic = std::make_shared<Picture>();
  if (ReadPictureFile(name, *pic) != 0 || pic->Empty()) return mark("Graph error.");
  const int32_t bottom = Nearest(y + lh - 2 * lim);
  // The height is one row less the margins and the width follows the picture's proportions: 400 by
  // 200 in a row of 50 with margins of 5 is drawn 80 by 40. The column width does not limit it.
  const int32_t right = x + Nearest(pic->width * (lh - 2 * lim) / pic->height);
  c.StretchDraw(Rect{x, y, right, bottom}, std::move(pic));
}

// Draws rules around text that spreads over empty cells. A horizontal rule starts at the first
// column with text in the next row, so it does not cut a cell reaching down on its left. The
// table's last row gets none.
void TypesetTable::DrawRules(Canvas &c, const std::vector<int32_t> &pageRows, double lh) {
  const PageGeometryRec &g = PageGeometry;
  const int32_t n = static_cast<int32_t>(pageRows.size());
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t r = pageRows[static_cast<size_t>(k - 1)];
    if (r >= RowCount()) continue;
    for (int32_t col = 1; col <= columnCount; ++col)
      if (HasText(r + 1, col)) {
        const int32_t y = Nearest(k * lh + g.offsetY);
        c.MoveTo(X(col), y);
        c.LineTo(g.offsetX + g.printWidth, y);
        break;
      }
  }
  for (int32_t col = 2; col <= columnCount; ++col) {
    const int32_t x = X(col);
    bool open = false;
    int32_t start = 0;
    for (int32_t k = 1; k <= n; ++k) {
      const int32_t r = pageRows[static_cast<size_t>(k - 1)];
      const int32_t y = Nearest((k - 1) * lh + g.offsetY);
      if (HasText(r, col)) {
        if (!open) {
          open = true;
          start = y;
        }
        continue;
      }
      // An empty cell with text up to nine columns to its left is covered by that text, so the
      // vertical rule stops at the row's top. Without such text the cell belongs to the one above,
      // and an open rule runs on.
      bool left = false;
      for (int32_t cc = col - 1; cc >= std::max(1, col - 9) && !left; --cc) left = HasText(r, cc);
      if (left && open) {
        c.MoveTo(x, start);
        c.LineTo(x, y);
        open = false;
      }
    }
    if (open) {
      c.MoveTo(x, start);
      c.LineTo(x, Nearest(n * lh + g.offsetY));
    }
  }
}

// Works on an OEM copy while keeping the ANSI bytes beside it, so both strings must match byte for
// byte in length.
std::string TableHtmlText(std::string_view text) {
  std::string s(text.substr(0, kTableCellMax));
  const std::string ansi = s;
  TranslateStr(s, kAnsiToOem);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto a = static_cast<unsigned char>(ansi[i]);
    // Windows codes 128..159 are no Unicode characters: their code points are written.
    if (a >= 128 && a <= 159) out += "&#" + std::to_string(static_cast<unsigned>(OsAnsiToUnicode(a))) + ";";
    else out += HtmlCharText(static_cast<uint8_t>(s[i]), true, false);
  }
  return out;
}

namespace {

// Quotes inside an attribute value would end it early.
std::string AttributeText(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '"') out += "&quot;";
    else out += ch;
  }
  return out;
}

}  // namespace

// Writes the whole table as one HTML table, without regard to page breaks. The text is gathered in
// memory first and handed over in a single write.
int32_t TypesetTable::WriteHtml(const std::string &fileName) const {
  std::string out = "<TABLE BORDER=1 CELLPADDING=5 CELLSPACING=1>\r\n";
  const int32_t pictureHeight = Nearest(PageSettings.htmlDpi * TableSettings.lineHeight / 256);
  for (int32_t r = 1; r <= RowCount(); ++r) {
    out += "\r\n<TR ALIGN=LEFT>";
    for (int32_t c = 1; c <= columnCount; ++c) {
      const std::string &text = Cell(r, c);
      if (text.empty()) continue;
      // n counts the rows a cell reaches down. It grows only if the next cell to the right has
      // text, which keeps m at 1, so no cell spans both rows and columns.
      int32_t n = 1;
      while (c <= columnCount - 2 && r + n <= RowCount() && !HasText(r + n, c) && HasText(r, c + 1) &&
             (c < 2 || !HasText(r + n, c - 1)) && (c < 3 || !HasText(r + n, c - 2)))
        ++n;
      int32_t m = 1;
      while (c + m <= columnCount && !HasText(r, c + m)) ++m;
      out += "<TD VALIGN=CENTER";
      // Widths are thousandths, so 333 is written as 33 percent.
      if (m == 1) out += " WIDTH=" + IntStr(columns[static_cast<size_t>(c)].width / 10) + "%";
      if (n >= 2) out += " ROWSPAN=" + IntStr(n);
      if (m >= 2) out += " COLSPAN=" + IntStr(m);
      out += ">";
      if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
        // The browser gets the file the drawing shows, spelled as it lies on disk.
        std::string name = PictureCellName(text);
        if (std::string native; OsResolveExisting(name, native, OsWant::File) == kOsOk) name = OsToSystemName(native);
        out += "<IMG SRC=\"" + AttributeText(TableHtmlText(name)) + "\" height=" + IntStr(pictureHeight) + ">";
      } else if (const size_t link = text.find("::"); link != std::string::npos) {
        out += "<A HREF=\"" + AttributeText(TableHtmlText(text.substr(link + 2, 200))) + "\">" +
               TableHtmlText(text.substr(0, link)) + "</A> ";
      } else {
        std::string plain = text;
        std::replace(plain.begin(), plain.end(), '~', ' ');
        out += TableHtmlText(plain);
      }
    }
    out += "</TR>\r\n";
  }
  out += "\r\n</TABLE><P>\r\n";
  // The page takes its name only when whole: a full or failing disk leaves the old one.
  if (int32_t e = WriteBufferToFile(out.data(), fileName, static_cast<int64_t>(out.size()), kWriteNew, true)) {
    int32_t r = 0;
    PushErrorText(e, kTableHtmlCreate, r, fileName);
    return kTableHtmlCreate;
  }
  return 0;
}

// The format is clamped because it serves as an index of extensions. For format 1, plan.wmf stays
// as it is for a single page and becomes plan_2.wmf for the second of several.
std::string TypesetTable::PageFileName(const std::string &target, int32_t page) const {
  const std::string name = NameOfKind(target, std::clamp(PageSettings.fileFormat, 0, 4));
  return pageCount <= 1 ? name : NumberedName(name, page);
}

// Reads the source again for each drawing, so edits to the file show at once. An empty source is
// no error: the result is 0 and info.drawn stays false.
int32_t TypesetTable::DrawTablePage(const std::string &source, Page &page, int32_t pageNo, bool target, bool print,
                                    TablePageInfo &info) {
  pageShown = pageNo;
  info = TablePageInfo{};
  if (source.empty()) return 0;
  if (int32_t e = Read(source)) {
    int32_t r = 0;
    PushError(e, kTableDrawRead, r, "");
    return e;
  }
  info = DrawPage(page, pageNo, target, print);
  return 0;
}

// Pictures (formats 2 and 3) are not written here and give 0; WriteAll passes them to its
// callback.
int32_t TypesetTable::WritePage(Page &page, const TablePageInfo &info, const std::string &name) const {
  const int32_t f = PageSettings.fileFormat;
  if (f == 4) return WriteHtml(name);
  if (f != 0 && f != 1) return 0;
  const bool enhanced = PageSettings.enhancedWmf;
  // The metafile kind is passed through this shared setting for the length of the call and then
  // put back.
  PageSettings.enhancedWmf = f == 0;
  const int32_t r = SavePageMetafile(page, name, info.saveWidth, info.saveHeight);
  PageSettings.enhancedWmf = enhanced;
  return r;
}

// A failed page does not stop the run: later pages are still drawn and written, and the first
// error is the one returned. Without a writeImage callback, picture formats write nothing and
// count as success.
int32_t TypesetTable::WriteAll(const std::string &source, const std::string &target,
                               const std::function<int32_t(const Page &, const std::string &)> &writeImage,
                               const std::function<void(const Page &)> &shown) {
  // One reading serves every page: the pages come out as each page's own drawing would.
  if (source.empty()) return 0;
  if (int32_t e = Read(source)) {
    int32_t r = 0;
    PushError(e, kTableDrawRead, r, "");
    return e;
  }
  int32_t result = 0;
  for (int32_t i = 1; i <= pageCount; ++i) {
    Page page;
    const TablePageInfo info = DrawPage(page, i, true, false);
    if (!info.drawn) continue;
    if (shown) shown(page);
    const std::string name = PageFileName(target, i);
    int32_t r = 0;
    if (PageSettings.fileFormat == 2 || PageSettings.fileFormat == 3) r = writeImage ? writeImage(page, name) : 0;
    else r = WritePage(page, info, name);
    if (r != 0 && result == 0) result = r;
  }
  return result;
}
