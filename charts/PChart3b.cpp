/*
 * Turns a raster file and a data file into a chart of horizontal bars over a value axis, recorded
 * page by page and then shown, saved or printed. LoadChartData reads the column marks first and
 * then the records, and leaves behind the value range that ValueToX maps onto the paper. DrawChart
 * settles the widths, the row count and the row height in that order, lets FitColumnHeads choose
 * the head layout, and only then records pages. A page is made of a column part and a line part;
 * the line part runs through the records of all pages on each call, which is also how the page
 * count comes about. Loading has to come before drawing, since the layout already depends on the
 * range and the texts.
 */
#include "charts/PChart3b.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/BarChartParams.h"
#include "charts/ChartLineError.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "platform/gdi/VxCanvas.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using vxgdi::Brush;
using vxgdi::BrushStyle;
using vxgdi::Canvas;
using vxgdi::Pen;
using vxgdi::PenStyle;

namespace {
// The range before the first value: any value, however large, widens it. Without any
// value it stays at 10^9 .. -10^9, as the window shows an empty range.
constexpr double kNoMin = std::numeric_limits<double>::infinity(), kNoMax = -kNoMin;
constexpr double kEmptyMin = 1e9, kEmptyMax = -1e9;
// Between a legend text and the column line; above and below a text in its row.
constexpr int32_t kLegendGap = 20, kRowGap = 12;


// Only the first character counts, so a semicolon after a blank does not make a line a comment.
bool SkippedLine(const std::string &line) { return line.empty() || line[0] == ';'; }

// Texts are stored with up to 80 characters but compared by their first 64, so two that differ
// only after that belong to the same group. Shorter strings are compared whole.
bool Same64(const std::string &a, const std::string &b) { return a.compare(0, 64, b, 0, 64) == 0; }

// A tab wins over a comma: in "A,B\t1\t2" the comma stays part of the first field. 0 means that
// the line has neither.
char SeparatorOf(const std::string &line) {
  if (line.find('\t') != std::string::npos) return '\t';
  return line.find(',') != std::string::npos ? ',' : 0;
}

// The lines of a text file, the last one included.
int32_t ReadAllLines(std::string name, std::vector<std::string> &lines) {
  TextFile f;
  // The open error goes back unpushed, for the caller to report with its own id; lines is then
  // left as it was.
  int32_t r = OpenTextFile(name, f, true, true, 0);
  if (r != 0) return r;
  std::string line;
  while (ReadTextLine(f, line, 1024)) lines.push_back(line);
  CloseFileQuiet(f);
  return 0;
}

}  // namespace

std::string StripQuotes(const std::string &text) {
  // The first character decides: with a quote there, it and the last character are dropped, so
  // 'Pump' becomes Pump. A lone quote gives an empty string, and a text without a leading quote
  // comes back whole.
  if (!text.empty() && (text[0] == '\'' || text[0] == '"'))
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
  return text;
}

// ---------------------------------------------------------------------------------------------
int32_t BarChartModel::ReadRasterFile() {
  raster.clear();
  char sep = 0;
  const ScaleFileRead read = ReadScaleLines(rasterFileName, 1024, [&](const std::string &line, int n) -> int32_t {
    if (raster.size() >= kRasterEntriesMax) return PushErr(kBarRasterFull, 0, rasterFileName);
    // The first line with a tab or comma fixes the separator for the rest of the file; until then
    // a comma is assumed.
    if (sep == 0) sep = SeparatorOf(line);
    const char use = sep ? sep : ',';
    RasterEntry e;
    LineField f;
    if (int32_t r = ReadLineField(line, use, 'S', 1, f, false); r != 0)
      return PushChartLineError(r, kBarRasterName, 1, n, line, rasterFileName);
    e.name = CutToSlot(f.s, 47);
    if (int32_t r = ReadLineField(line, use, 'R', 2, f, false); r != 0)
      return PushChartLineError(r, kBarRasterValue, 1, n, line, rasterFileName);
    e.value = f.r;
    raster.push_back(e);
    return 0;
  });
  if (read.openError != 0) return PushErr(kBarRasterOpen, read.openError, rasterFileName);
  return read.stopId;
}

// Handles one "#" line of the data file. Lines that AddCommentLine takes do not count as
// directives. The title and the #MAX, #MIN and #MRG keys are recognised by their first characters;
// anything else is a chart parameter, its name or number before the tab and its value after it.
// Keys are compared in upper case, and parameter values are passed on in upper case too.
void BarChartModel::ApplyDirective(const std::string &line) {
  if (AddCommentLine(line)) return;
  directivesRead = true;
  std::string upper = UpperCopy(line);
  // Without this, a parameter with nothing after its tab would be set to an empty value; now no
  // tab is found and the line is ignored.
  if (!upper.empty() && upper.back() == '\t') upper.pop_back();
  const size_t tab = upper.find('\t');
  double value = 0;
  if (tab != std::string::npos) ParseReal(TrimmedCopy(upper.substr(tab + 1, 10)), value);
  const std::string key = upper.substr(0, 4);
  if (upper.compare(0, 6, "#TITLE") == 0) {
    // Taken from the original line so that the title keeps its case. "#TITLE" and one separator
    // fill the first seven characters: "#TITLE\tPlant;Week" gives "Plant;Week".
    titleText = line.size() > 7 ? line.substr(7, 100) : std::string();
  } else if (key == "#MAX") {
    maxDirective = value;
  } else if (key == "#MIN") {
    minDirective = value;
  } else if (key == "#MRG") {
    // "#MRG\t0" switches the margins off and "#MRG\t1" switches them on. A line without a tab
    // counts as 0.
    PageSettings.noMargins = value < 0.1;
  } else {
    if (tab == std::string::npos) return;
    const std::string name = TrimmedCopy(upper.substr(1, tab - 1));
    ChartParams &params = BarChartParams();
    int index = 0;
    int32_t n = 0;
    // A plain positive number is used as the parameter's index directly; any other name is looked
    // up among the keys.
    if (!name.empty() && ParseInt(name, n) == 0 && n > 0 && IsNumberStr(name)) {
      index = n;
    } else {
      // Names reach the entries 1 to 53 at most; a later one can be set only by its number. If two
      // keys were the same, the last would win.
      for (int i = 1; i <= 53 && i < params.Count(); ++i)
        if (UpperCopy(params.Def(i).key) == name) index = i;
    }
    if (index <= 0) return;
    params.SetParam(index, upper.substr(tab + 1, 80));
    // A value that SetParam refuses does not stop the load: its result is not looked at and the
    // stack is emptied.
    ClearErrorStack();
  }
}

// Returns 0 or the id of the error that stopped it. Until the separator is known the old records
// and range stay in place, although the raster is already the new one. An error in a later line
// leaves the records read up to there.
int32_t BarChartModel::LoadChartData() {
  int32_t r = ReadRasterFile();
  if (r != 0) {
    // Pushed before the name is cleared, or the message would lose the file it is about.
    PushErr(kBarRasterFailed, r, rasterFileName);
    rasterFileName.clear();
    return kBarRasterFailed;
  }
  std::vector<std::string> fileLines;
  r = ReadAllLines(dataFileName, fileLines);
  if (r != 0) return PushErr(kBarDataOpen, r, dataFileName);
  // The first data line stands for the whole file: it fixes the separator, the field count and the
  // number of text columns that later lines are read with.
  const std::string *first = nullptr;
  for (const std::string &line : fileLines)
    if (!line.empty() && line[0] != ';' && line[0] != '#') {
      first = &line;
      break;
    }
  if (!first) return PushErr(kBarDataNoLine, 0, dataFileName);
  const char sep = SeparatorOf(*first);
  if (sep == 0) return PushErr(kBarDataNoSeparator, 0, dataFileName);
  fieldCount = static_cast<int>(std::count(first->begin(), first->end(), sep)) + 1;
  double probe = 0;
  // One text with two values, a colour and a style makes five fields, so six or more mean two
  // texts. With fewer the second field decides: "Pump,3,7" has one text column, "Pump,Run,3,7" has
  // two because "Run" is not a number.
  textColumns = (fieldCount > 5 || ReadLineField(*first, sep, 'R', 2, probe, false) != 0) ? 2 : 1;

  valueMin = kNoMin;
  valueMax = kNoMax;
  // 5000 and 0 stand for "no directive" here, so "#MIN" with 5000 or "#MAX" with 0 leaves the
  // range found in the data.
  minDirective = 5000;
  maxDirective = 0;
  titleText.clear();
  multipleLines = false;
  directivesRead = false;
  lines.clear();
  // Kept aside until the loop is over, because a parameter directive further down empties the
  // error stack and would take these messages with it.
  std::vector<std::string> reversed;
  const int tc = textColumns;
  int n = 0;
  for (const std::string &line : fileLines) {
    // Counts skipped lines and directives too, so that an error names the line as an editor shows
    // it.
    ++n;
    if (SkippedLine(line)) continue;
    if (line[0] == '#') {
      ApplyDirective(line);
      continue;
    }
    if (lines.size() >= kBarChartLinesMax) return PushErr(kBarDataFull, 0, dataFileName);
    ChartLineRecord rec;
    LineField f;
    if ((r = ReadLineField(line, sep, 'S', 1, f, false)) != 0) return PushChartLineError(r, kBarDataText1, 1, n, line);
    // The quotes come off before the cut. The other way round a long text would lose its closing
    // quote to the cut, and StripQuotes would then remove a character of the text.
    rec.text1 = CutToSlot(StripQuotes(f.s), 80);
    if (tc == 2) {
      if ((r = ReadLineField(line, sep, 'S', 2, f, false)) != 0) return PushChartLineError(r, kBarDataText2, 1, n, line);
      rec.text2 = CutToSlot(StripQuotes(f.s), 80);
    }
    if ((r = ReadLineField(line, sep, 'R', tc + 1, f, false)) != 0) return PushChartLineError(r, kBarDataValue1, 1, n, line);
    rec.value1 = f.r;
    if ((r = ReadLineField(line, sep, 'R', tc + 2, f, false)) != 0) return PushChartLineError(r, kBarDataValue2, 1, n, line);
    rec.value2 = f.r;
    // Colour and style may be missing (a missing field would read as 0).
    const int fields = static_cast<int>(std::count(line.begin(), line.end(), sep)) + 1;
    f = LineField{};
    // Unlike the texts and values, a colour or style that cannot be read is no error: the record
    // keeps its default and the load goes on.
    if (fields >= tc + 3 && ReadLineField(line, sep, 'S', tc + 3, f, true) == 0) {
      std::string t = TrimmedCopy(f.s);
      int32_t c = -1;
      // -1 or an empty field means the chart's own line colour, filled in when drawing. Digits
      // alone are read as decimal before hexadecimal is tried, so "10" is ten and not sixteen.
      if (t.empty() || t == "-1") rec.colour = -1;
      else if (IsNumberStr(t) && ParseInt(t, c) == 0) rec.colour = c;
      else if (ParseHex(t, c)) rec.colour = c;
    }
    int32_t style = -1;
    if (fields >= tc + 4 && ReadLineField(line, sep, 'I', tc + 4, style, true) == 0) rec.style = style;
    if (rec.value1 > rec.value2) reversed.push_back(ChartLineErrorText(1, n, line));
    // The second condition keeps a reversed record from turning the range over. After 10..5 as the
    // first record the minimum is 10 and the 5 is refused as maximum; a following 3..7 then gives
    // the range 3..7.
    if (rec.value1 < valueMin && (rec.value1 <= valueMax || valueMax == kNoMax)) valueMin = rec.value1;
    if (rec.value2 > valueMax && (rec.value2 >= valueMin || valueMin == kNoMin)) valueMax = rec.value2;
    if (!lines.empty() && !multipleLines) {
      const ChartLineRecord &prev = lines.back();
      // Only neighbouring records are compared: the same texts further apart do not set the flag.
      if (!rec.text1.empty() && !prev.text1.empty() && Same64(rec.text1, prev.text1) && Same64(rec.text2, prev.text2))
        multipleLines = true;
    }
    lines.push_back(rec);
  }
  if (valueMin == kNoMin) valueMin = kEmptyMin;
  if (valueMax == kNoMax) valueMax = kEmptyMax;
  // Directives replace what the data gave, wherever in the file they stood. The test for equal
  // ends comes after them, so it also widens a range set by directives, such as 7..7 to 6..8.
  if (minDirective != 5000) valueMin = minDirective;
  if (maxDirective != 0) valueMax = maxDirective;
  if (valueMin == valueMax) {  // one value everywhere: a range of 2 around it
    valueMin -= 1;
    valueMax += 1;
  }
  // Reversed ranges are never drawn; the user learns which lines they are.
  for (const std::string &where : reversed) PushErr(kBarDataReversed, 0, where);
  return 0;
}

std::string BarChartModel::LegendText(const ChartLineRecord &rec) const {
  std::string text;
  // With two text columns the first one shows only on request: "Pump" and "Run" give "Run", or
  // "Pump Run" with showAlsoPart1. With a single column it is the only text there is.
  if (BarChart.showAlsoPart1 || textColumns == 1) text = rec.text1;
  if (!rec.text2.empty()) text += (text.empty() ? "" : " ") + rec.text2;
  return text;
}

void BarChartModel::FitColumnHeads() {
  // Chooses headRows and verticalHeads for the drawing, starting from the settings without
  // changing them. It measures with ValueToX and lineHeight, so the widths and the row height must
  // be final. Level heads stay unless one of them cannot keep even its shortened start.
  const BarChartSettings &b = BarChart;
  const int32_t R = PageGeometry.offsetX + PageGeometry.printWidth;
  headRows = std::clamp(b.headLines, 0, 15);
  verticalHeads = b.verticalHeadLine;
  if (headRows == 0 || verticalHeads || b.columLineThickness == 0) return;
  vxgdi::Page probe;
  Canvas c(probe);
  SetChartFont(c, b.columTextFont, RoundedFontSize(b.columTextPt), b.columTextColor, b.columTextStyle);
  bool cramped = false;
  int32_t widest = 0, least = 0;
  for (const RasterEntry &e : raster) {
    if (e.value < valueMin || e.value > valueMax || e.name.empty() || e.name == "#" || e.name == "-") continue;
    const bool second = e.name[0] == '=';
    const std::string text = second ? e.name.substr(1) : e.name;
    if (text.empty()) continue;
    // Measured before the row test, because a "=" head that has no second row to stand in is still
    // drawn once the heads are upright.
    widest = std::max(widest, c.TextWidth(text));
    least = std::max(least, c.TextWidth(text.substr(0, kShortestKept)) + c.TextWidth(std::string(1, kShortenedMark)));
    if (second && headRows < 2) continue;
    const int32_t tx = ValueToX(e.value) + b.innerMarginTop + 5;
    if (tx >= R) continue;
    // The same start and room as DrawColumnPart gives a level head. The two have to change
    // together, or the choice made here would not fit what is drawn.
    if (ShortenToRoom(c, text, NextColumnLine(ValueToX(e.value), second ? 2 : 1) - tx - kLegendGap / 2).empty())
      cramped = true;
  }
  if (!cramped) return;
  // A head that would not keep even its start across its column stands upright instead, in
  // as many head rows as its whole text needs, leaving every page a record row; not when no
  // column is as wide as a line of text (a column narrower than that, such as the last one
  // ending at the range's end, keeps no head either way).
  const int32_t half = b.columLineThickness / 2 + 1, high = c.TextHeight("Q");
  bool upright = false;
  for (const RasterEntry &e : raster) {
    if (e.value < valueMin || e.value > valueMax || e.name.empty() || e.name == "#" || e.name == "-") continue;
    const int32_t x = ValueToX(e.value);
    if (x + half < R && x + 2 * half + 1 + high <= NextColumnLine(x, 1)) upright = true;
  }
  if (!upright) return;
  verticalHeads = true;
  // With 10 rows on a page the heads may take 9, with 20 rows 15; a larger count from the settings
  // is not reduced.
  const int most = std::max(headRows, std::min(15, rowsPerPage - 1));
  const int32_t blank = c.TextWidth(" ");
  // Matches the room DrawColumnPart leaves an upright text: the head rows less the inner margin, a
  // blank and one unit.
  const auto holds = [&](int rows, int32_t width) { return lineHeight * rows - b.innerMarginTop - blank - 1 >= width; };
  int rows = headRows;
  while (rows < most && !holds(rows, widest)) ++rows;
  if (!holds(rows, widest)) {
    // The whole text does not fit even in the largest number of rows, so the count starts again
    // and grows only as far as the shortened texts need.
    rows = headRows;
    while (rows < most && !holds(rows, least)) ++rows;
  }
  headRows = rows;
}

// The nearest column line to the right of x that passes through the given head row, or the right
// edge of the print area. It looks at the whole raster, so the entries need not be sorted; one at
// x itself does not count.
int32_t BarChartModel::NextColumnLine(int32_t x, int row) const {
  const int32_t R = PageGeometry.offsetX + PageGeometry.printWidth;
  int32_t next = R;
  for (const RasterEntry &e : raster) {
    if (e.value < valueMin || e.value > valueMax || e.name.empty() || e.name == "#") continue;
    // Lines of "-" and "=" entries start below the first head row.
    if (row == 1 && (e.name == "-" || e.name[0] == '=')) continue;
    const int32_t ex = ValueToX(e.value);
    if (ex > x && ex < next) next = ex;
  }
  return next;
}

// Takes the upper end first, then the lower, and asks whether the two overlap the range. With
// 0..100, a record 90..120 is visible and 110..120 is not, unless showAllData is set. A reversed
// pair is refused in either case.
bool BarChartModel::RangeVisible(double a, double b) const {
  const bool all = BarChart.showAllData;
  return a >= b && (a >= valueMin || all) && (b <= valueMax || all);
}

// With a range of 0..200 and a chart 1500 wide, 50 is 25 percent and lies 375 right of the legend.
// The result is not limited to the chart, so callers test or clamp the value first. A range
// without a positive, finite span puts everything on the chart's left edge instead of dividing by
// it.
int32_t BarChartModel::ValueToX(double x) const {
  const double span = valueMax - valueMin;
  const int32_t edge = legendWidth + PageGeometry.offsetX;
  if (!(span > 0) || !std::isfinite(span)) return edge;
  return Nearest((x - valueMin) * 100 / span * (chartWidth / 100.0)) + edge;
}

std::string BarChartModel::PageFileName(int page) const {
  const int f = PageSettings.fileFormat;
  // A format outside 0 to 4 is named like format 1. The page number is added only when there are
  // several pages, so chartPageCount must already be known; drawing a page sets it before its name
  // is asked for.
  const std::string name = NameOfKind(ChartFiles.targetFile, f >= 0 && f < 5 ? f : 1);
  return chartPageCount > 1 ? NumberedName(name, page) : name;
}

// ---------------------------------------------------------------------------------------------
int32_t BarChartModel::DrawChart(int page, bool writeFile, bool print) {
  // Page -1 draws all pages, any other number just that one. The layout below is built up step by
  // step, and each value rests on those before it: the geometry, the two widths, the rows per
  // page, the row height and last the heads.
  writeFile_ = writeFile;
  print_ = print;
  writtenFiles.clear();
  if (writeFile && PageSettings.fileFormat == 4) return PushErr(kBarNoHtml, 0, ChartFiles.targetFile);
  ComputePageGeometry(false);
  PageGeometryRec &g = PageGeometry;
  // A file or a printed page without margins shrinks to the print area itself, so the origin moves
  // to 0. On the screen the page keeps its size.
  if (PageSettings.noMargins && (writeFile || print)) {
    g.pageWidth = g.printWidth;
    g.pageHeight = g.printHeight;
    g.offsetX = g.offsetY = 0;
  }
  // The screen's comment box stands over the top left, where the title and the heads go: the
  // rows start below it, as many to a page as written.
  if (!writeFile && !print && !PageSettings.noMargins) PrintAreaBelowCommentBox();
  chartWidth = Nearest(g.printWidth / 100.0 * (100 - BarChart.legend));
  // The remainder rather than a second percentage, so that rounding cannot leave a gap: 2000 wide
  // with a legend of 30 gives 1400 and 600.
  legendWidth = g.printWidth - chartWidth;
  const int heads = std::clamp(BarChart.headLines, 0, 15);
  // At least one record row stays below the heads: 5 head rows and 3 lines per page become 6 rows.
  rowsPerPage = std::max(BarChart.linesPerPage, heads + 1);
  {
    // The legend column holds its widest text, up to half the page; a row holds a line of the
    // legend and head fonts. Both grow where the settings leave them too small.
    vxgdi::Page probe;
    Canvas c(probe);
    const BarChartSettings &b = BarChart;
    SetChartFont(c, b.legendTextFont, RoundedFontSize(b.legendTextPt), b.legendTextColor, b.legFontStyle);
    int32_t widest = 0, shortest = 0, high = c.TextHeight("Q");
    if (b.legend > 0)
      for (const ChartLineRecord &rec : lines) {
        const std::string text = LegendText(rec);
        const int32_t whole = c.TextWidth(text);
        widest = std::max(widest, whole);
        // What the text keeps when shortened as far as it goes: its start and the mark.
        if (text.size() > kShortestKept)
          shortest = std::max(shortest, std::min(whole, c.TextWidth(text.substr(0, kShortestKept)) +
                                                            c.TextWidth(std::string(1, kShortenedMark))));
        else
          shortest = std::max(shortest, whole);
      }
    // The canvas keeps the column font from here on; the height needed by an upright head is
    // measured with it further down.
    SetChartFont(c, b.columTextFont, RoundedFontSize(b.columTextPt), b.columTextColor, b.columTextStyle);
    high = std::max(high, c.TextHeight("Q"));
    if (b.legend > 0 && widest > 0) {
      int32_t want = std::min(b.innerMarginLeft + widest + kLegendGap, g.printWidth / 2);
      const int32_t least = b.innerMarginLeft + shortest + kLegendGap;
      bool squeeze = false;
      // The legend column gives way before the narrowest column is too narrow for an upright head,
      // below its set width too, as far as its texts keep their starts.
      std::vector<double> at;
      for (const RasterEntry &e : raster)
        if (e.value >= valueMin && e.value <= valueMax && !e.name.empty() && e.name != "#" && e.name != "-")
          at.push_back(e.value);
      std::sort(at.begin(), at.end());
      double step = 0;
      // The smallest distance between two different column values. Entries sharing a value are
      // passed over, and 0 means there are no two columns to compare.
      for (size_t i = 1; i < at.size(); ++i)
        if (at[i] > at[i - 1] && (step == 0 || at[i] - at[i - 1] < step)) step = at[i] - at[i - 1];
      const double span = valueMax - valueMin;
      if (heads > 0 && step > 0 && span > 0 && std::isfinite(span)) {
        const double need = c.TextHeight("Q") + 2 * (b.columLineThickness / 2 + 1) + 2;
        // The chart width at which the narrowest column is just wide enough: a need of 50 with a
        // span of 100 and a step of 5 asks for 1000 units.
        const double chart = std::ceil(need * span / step);
        if (chart < g.printWidth) {
          const int32_t fit = g.printWidth - static_cast<int32_t>(chart);
          want = std::min(want, fit);
          // Giving way below the set width is allowed only while the shortened texts still fit. On
          // a page 2000 wide, a chart that needs 1667 leaves 333; a legend of 600 shrinks to at
          // most that if its least width is 200, but stays if it is 400.
          squeeze = fit < legendWidth && fit >= least;
        }
      }
      // Without a squeeze the set width is the lower limit, so short texts alone do not make the
      // legend narrower.
      if (want > legendWidth || (squeeze && want < legendWidth)) {
        legendWidth = want;
        chartWidth = g.printWidth - legendWidth;
      }
    }
    const int32_t least = high + kRowGap;
    // Rows too low for the text are made fewer: 2800 units for 100 rows give 28 each, and if 52
    // are needed the page gets 53 rows.
    if (least > 0 && g.printHeight / rowsPerPage < least) rowsPerPage = std::max(heads + 1, g.printHeight / least);
  }
  lineHeight = g.printHeight / std::max(1, rowsPerPage);
  // Has to come last: it works with the row height and the widths, which may have changed just
  // above.
  FitColumnHeads();
  currentPage = 0;
  if (page == -1) {
    // The number of pages is not known beforehand. Drawing page 1 sets chartPageCount, which then
    // carries the loop on.
    for (int p = 1; p == 1 || p <= chartPageCount; ++p) {
      int32_t r = DrawChartPage(p, false);
      if (r != 0) return PushErr(kBarWritePage, r, IntStr(p));
    }
    return 0;
  }
  int32_t r = DrawChartPage(page, true);
  if (r != 0) return PushErr(kBarDrawPage, r, IntStr(page));
  currentPage = page;
  return 0;
}

int32_t BarChartModel::DrawChartPage(int pageNo, bool single) {
  auto page = std::make_shared<vxgdi::Page>(CreatePageMetafile());
  const ChartPageSettings &ps = PageSettings;
  const PageGeometryRec &g = PageGeometry;
  {
    Canvas c(*page);
    const bool noFill = (writeFile_ && ps.fileFormat <= 1) || print_;
    DrawPageBackground(c, noFill, g.printWidth, g.printHeight, 0);
    SetPageClip(c, ps.noMargins, writeFile_, print_);
    // What is drawn later lies on top: with clBelowLegend the columns come over the bars,
    // otherwise the bars come over the column lines.
    if (BarChart.clBelowLegend) {
      DrawLinePart(c, pageNo);
      DrawColumnPart(c);
    } else {
      DrawColumnPart(c);
      DrawLinePart(c, pageNo);
    }
    // Size and comments help on the screen only: a written or printed page, or one without
    // margins, would carry them over the chart.
    if (!writeFile_ && !print_ && !ps.noMargins) {
      DrawSizeLabel(c, paintWidth, paintHeight);
      DrawCommentBox(c);
    }
  }
  lastPage = page;
  // Shown before it is written, because writeImage is given nothing but a file name. Pages of a
  // full run that writes no file are not shown.
  if ((single || writeFile_) && showPage) showPage(page);
  if (writeFile_) {
    const std::string name = PageFileName(pageNo);
    int32_t r = 0;
    if (ps.fileFormat <= 1) {
      // The metafile kind is switched through the global setting for this one call and put back
      // before the result is looked at, so that a failed write does not leave it changed.
      const bool was = PageSettings.enhancedWmf;
      PageSettings.enhancedWmf = ps.fileFormat == 0;
      const bool bare = ps.noMargins;
      r = SavePageMetafile(*page, name, bare ? g.printWidth * 10 : 0, bare ? g.printHeight * 10 : 0);
      PageSettings.enhancedWmf = was;
    } else if (writeImage) {
      r = writeImage(name);
    } else {
      r = PushErr(kBarNoPicture, 0, name);
    }
    // A page that could not be written is neither listed in writtenFiles nor sent to the printer.
    if (r != 0) return r;
    writtenFiles.push_back(name);
  }
  if (print_ && printPage) printPage(page);
  return 0;
}

// Draws the legend separator, the lines under the heads, and for the raster entries in range their
// head and column line. An entry named "#" gives nothing, "-" a line without a head, and a leading
// "=" puts the head in the second row.
void BarChartModel::DrawColumnPart(Canvas &c) {
  const BarChartSettings &b = BarChart;
  const PageGeometryRec &g = PageGeometry;
  const int32_t frameHalf = PageSettings.frameThickness / 2;
  const int32_t L = legendWidth + g.offsetX;
  const int32_t R = g.offsetX + g.printWidth;
  const int32_t bottom = g.printHeight + g.offsetY - frameHalf;
  const int32_t heads = headRows;
  const bool vertical = verticalHeads;
  // The separator takes the column line colour rather than whatever pen came before.
  c.pen = Pen{b.columLineColor, b.columLineThickness, PenStyle::Solid};
  if (b.legend > 0 && b.columLineThickness > 0 && !b.noSepLine) {
    c.MoveTo(L, g.offsetY);
    c.LineTo(L, bottom);
  }
  c.pen.colour = vxgdi::kBlack;
  if (heads > 0 && b.columLineThickness > 0) {
    if (vertical) {
      const int32_t y = lineHeight * heads + g.offsetY;
      c.MoveTo(g.offsetX, y);
      c.LineTo(R - frameHalf, y);
    } else {
      for (int m = 1; m <= heads; ++m) {
        const int32_t y = lineHeight * m + g.offsetY;
        // The line under the last head row crosses the whole page; those above it begin at the
        // legend, which leaves the corner free for the title.
        c.MoveTo(m == heads ? g.offsetX : L, y);
        c.LineTo(R - frameHalf, y);
      }
    }
  }
  c.pen.colour = b.columLineColor;
  c.brush = Brush{vxgdi::kWhite, BrushStyle::Clear};
  SetChartFont(c, b.columTextFont, RoundedFontSize(b.columTextPt), b.columTextColor, b.columTextStyle);
  // A column line thickness of 0 switches off the heads as well as the lines.
  if (b.columLineThickness == 0) return;
  const int32_t headBottom = lineHeight * heads + g.offsetY;
  int32_t prevX = -1;  // the previous named column's line
  for (const RasterEntry &e : raster) {
    if (e.value < valueMin || e.value > valueMax || e.name == "#") continue;
    const int32_t x = ValueToX(e.value);
    if (heads > 0 && !e.name.empty() && e.name != "-") {
      if (vertical) {
        std::string text = e.name[0] == '=' ? e.name.substr(1) : e.name;
        const int32_t room = lineHeight * heads - b.innerMarginTop;
        const int32_t blank = c.TextWidth(" ");
        text = ShortenToRoom(c, text, room - blank - 1);
        const int32_t th = c.TextHeight(text.empty() ? " " : text);
        // Clear of its own column's line and of the next one.
        const int32_t half = b.columLineThickness / 2 + 1;
        int32_t cc = prevX >= 0 ? (prevX - x - th) / 2 : 0;
        if (cc < half + 1) cc = half + 1;
        const int32_t y = headBottom - b.innerMarginTop;
        // A head that would touch the next column line is left out. FitColumnHeads makes the same
        // test before it turns the heads upright.
        if (x + cc + th + half <= NextColumnLine(x, 1)) DrawRotatedText(c, x + cc, y, 90, text);
      } else {
        std::string text = e.name;
        int rowNo = 1;
        if (text[0] == '=') {
          text = text.substr(1);
          rowNo = 2;
        }
        // A second-row head without a second row is not drawn, but its column line further down
        // still is.
        if (!(rowNo == 2 && (text.empty() || heads < 2))) {
          const int32_t th = c.TextHeight(text.empty() ? " " : text);
          const int32_t f = std::max<int32_t>(0, (lineHeight - th) / 2);
          const int32_t tx = x + b.innerMarginTop + 5;
          // Up to the next column line that reaches this row.
          text = ShortenToRoom(c, text, NextColumnLine(x, rowNo) - tx - kLegendGap / 2);
          if (tx < R && !text.empty()) c.TextOut(tx, g.offsetY + lineHeight * (rowNo - 1) + f, text);
        }
      }
    }
    // A line on the page's own left or right edge is left out, as is that of an entry without a
    // name.
    if (g.offsetX < x && x < R && !e.name.empty()) {
      int32_t top = g.offsetY;
      // These lines leave the first head row open, so a head there can run across them;
      // NextColumnLine counts on this. With upright heads they start below the whole head block.
      if (e.name == "-" || e.name[0] == '=') top = vertical ? headBottom : g.offsetY + lineHeight;
      c.pen = Pen{b.columLineColor, b.columLineThickness, PenStyle::Solid};
      c.MoveTo(x, top);
      c.LineTo(x, bottom);
    }
    if (e.name != "-") prevX = x;
  }
}

// Lays out the records from the first page on, whichever page is wanted, and draws only while that
// page is current. Groups, automatic colours and page breaks therefore come out the same for a
// single page as for a full run, and the page count is a by-product.
void BarChartModel::DrawLinePart(Canvas &c, int wanted) {
  const BarChartSettings &b = BarChart;
  const ChartPageSettings &ps = PageSettings;
  const PageGeometryRec &g = PageGeometry;
  const int32_t L = legendWidth + g.offsetX;
  const int32_t R = g.offsetX + g.printWidth;
  const int heads = headRows;
  // Every page holds at least one record row below the heads.
  const int rows = rowsPerPage;
  bool drawing = false;
  // Title in the column font, whichever part came first.
  if (!titleText.empty() && b.legend > 0 && heads > 0) {
    SetChartFont(c, b.columTextFont, RoundedFontSize(b.columTextPt), b.columTextColor, b.columTextStyle);
    std::string part1 = titleText, part2;
    const size_t semi = titleText.find(';');
    // "Plant;Week" puts Plant at the left of the second head row and Week at the right of the
    // first, with the diagonal between them if set. With one head row only the first part appears.
    if (semi != std::string::npos && semi >= 1) {
      part1 = titleText.substr(0, semi);
      part2 = titleText.substr(semi + 1);
    }
    const int32_t f = std::max<int32_t>(0, (lineHeight - c.TextHeight("Q")) / 2);
    const int32_t room = L - g.offsetX - b.innerMarginLeft - kLegendGap / 2;
    if (heads > 1 && !part2.empty()) {
      c.TextOut(g.offsetX + b.innerMarginLeft, g.offsetY + f + lineHeight, ShortenToRoom(c, part1, room));
      part2 = ShortenToRoom(c, part2, room - 5 - c.TextWidth(" "));
      c.TextOut(L - 5 - c.TextWidth(" ") - c.TextWidth(part2), g.offsetY + f, part2);
      if (!b.noSepLine && b.diagonalHeadLine) {
        c.pen = Pen{vxgdi::kBlack, b.columLineThickness, PenStyle::Solid};
        c.MoveTo(g.offsetX, g.offsetY);
        c.LineTo(L, lineHeight * heads + g.offsetY);
      }
    } else {
      c.TextOut(g.offsetX + b.innerMarginLeft, g.offsetY + f, ShortenToRoom(c, part1, room));
    }
  }
  SetChartFont(c, b.legendTextFont, RoundedFontSize(b.legendTextPt), b.legendTextColor, b.legFontStyle);
  const int32_t blankHeight = c.TextHeight(" ");
  // A topOffset of 20 leaves the rows in place; a larger one moves bars and texts down, a smaller
  // one up.
  const int32_t shift = 20 - b.topOffset;
  // Kept outside the page loop, so a group that goes on over a page break keeps its colour and
  // does not count as new.
  int autoIndex = -1;
  const ChartLineRecord *prevShown = nullptr;
  int32_t autoColour = 0;
  auto visible = [&](const ChartLineRecord &r) {
    // With averages the mean itself has to be in range. The test after it still matters for
    // reversed records, whose mean alone could pass.
    if (b.showAverage) {
      const double mean = (r.value1 + r.value2) / 2;
      if (!RangeVisible(mean, mean)) return false;
    }
    return RangeVisible(r.value2, r.value1);
  };
  auto drawBar = [&](const ChartLineRecord &r, int row, int32_t colour) {
    // The style is the bar's thickness in units of chartLineThickness: style 3 with 10 gives 30,
    // or log2(4) * 10 = 20 on the logarithmic scale. A negative style takes one unit, while 0
    // stays 0.
    double v = r.style * b.chartLineThickness;
    if (b.log2ChartLines && r.style >= 0) v = std::log2(r.style + 1.0) * b.chartLineThickness;
    v = Nearest(v);
    if (v < 1 && r.style != 0) v = b.chartLineThickness;
    double a = r.value1, z = r.value2;
    if (b.showAverage) a = z = (r.value1 + r.value2) / 2;
    // Cuts a record that sticks out: in a range of 0..100, 90..120 is drawn as 90..100.
    a = std::clamp(a, valueMin, valueMax);
    z = std::clamp(z, valueMin, valueMax);
    int32_t x1 = std::min(ValueToX(a), R), x2 = std::min(ValueToX(z), R);
    // A record without length would not be seen, so it becomes a mark of one percent of the chart
    // to either side: 28 units on a chart 1400 wide. An average has equal ends and also comes
    // through here.
    if (!(x1 < x2)) {
      const int32_t start = x1;
      x1 = start - chartWidth / 100;
      x2 = start + chartWidth / 100;
    }
    c.brush = Brush{colour, BrushStyle::Solid};
    if (ps.noFillRect) c.pen = Pen{colour, c.pen.width, PenStyle::Solid};
    if (b.showAverage) {
      const int32_t y1 = g.offsetY + lineHeight * (row - 1) + 32 - Nearest(v / 2);
      const int32_t x3 = Nearest(x1 + v), y3 = Nearest(y1 + v) - shift;
      c.Ellipse(x1, std::min(y1, y3), x3, std::max(y1, y3));
      return;
    }
    const int32_t y = lineHeight * row + g.offsetY - ps.frameThickness;
    if (ps.noFillRect) {
      c.pen.width = Nearest(v);
      // A pen spreads to both sides of its path, so the path is raised by half the thickness to
      // let the bar stand on the row's line instead of lying across it.
      const int32_t ly = b.doNotCenterLines ? y - Nearest((v + 1) / 2) - shift : y - shift;
      c.MoveTo(x1, ly);
      c.LineTo(x2, ly);
      return;
    }
    int32_t top, bot;
    if (b.doNotCenterLines) {
      top = Nearest(y - v) - shift;
      bot = y - shift;
    } else {
      const int32_t cc = Nearest((v + 1) / 2);
      top = y - cc - shift;
      bot = y + cc - shift;
    }
    c.Rectangle(x1, std::min(top, bot), x2, std::max(top, bot));
  };

  int pageNo = 0;
  size_t i = 0;
  const size_t n = lines.size();
  // Without any record the loop still runs once, so there is a page with its frame and the count
  // is at least 1.
  while (i < n || pageNo == 0) {
    ++pageNo;
    // The remaining records are left out with a message; the drawing itself still counts as done.
    if (pageNo > kBarChartPagesMax) {
      PushErr(kBarTooManyPages, 0, IntStr(kBarChartPagesMax));
      pageNo = kBarChartPagesMax;
      break;
    }
    drawing = pageNo == wanted;
    int row = heads;
    int group = 0;
    // Whether this page already holds a record. The breaks below ask for it, so a page takes at
    // least one record before it ends and the loop moves on.
    bool placed = false;
    while (i < n && row < rows) {
      const ChartLineRecord &rec = lines[i];
      ++row;
      if (!visible(rec)) {
        // A hidden record gives its row back and leaves no gap.
        --row;
        ++i;
        continue;
      }
      const bool newText = !prevShown || !Same64(rec.text1, prevShown->text1);
      const bool newPart2 = fieldCount >= 4 && prevShown && !Same64(rec.text2, prevShown->text2);
      const bool last = row >= rows;
      if ((b.separateByBlank || b.separateByLine) && (newText || (newPart2 && b.showAlsoPart1))) {
        // A separated record never lands below the last row.
        if (placed && last && (b.textHeadings || b.separateByBlank)) break;
        // No line or blank row above the first record of a page. Further down a blank takes one
        // row more: after a record in row 5 the next group starts in row 7.
        if (row > heads + 1) {
          if (b.separateByLine && drawing) {
            c.pen = Pen{b.divLineColor, b.divLineThickness, PenStyle::Solid};
            const int32_t y = lineHeight * (row - 1) + blankHeight / 4 + g.offsetY - shift + (b.doNotCenterLines ? -10 : 10);
            c.MoveTo(g.offsetX, y);
            c.LineTo(R, y);
          }
          if (b.separateByBlank) ++row;
        }
      }
      if (b.textHeadings && b.legend > 0 && newText) {
        // A heading in the last row would be parted from its record, so both go to the next page.
        if (placed && row >= rows) break;
        if (drawing) {
          const int32_t th = c.TextHeight(rec.text1.empty() ? " " : rec.text1);
          const int32_t t = b.doNotCenterLines ? th : th / 2;
          c.font.colour = b.legendTextColor;
          c.brush.style = BrushStyle::Clear;
          c.TextOut(g.offsetX + b.innerMarginTop, lineHeight * row + g.offsetY - t - shift,
                    ShortenToRoom(c, rec.text1, R - g.offsetX - b.innerMarginTop - kLegendGap));
        }
        // The record goes below its heading; in the last row there is no room for that and the two
        // share the row.
        if (row < rows) ++row;
      }
      if (newText && b.barColorAuto) {
        // Moves on with each new first text and starts over after the last colour. The start at -1
        // gives the first group the first colour.
        autoIndex = (autoIndex + 1) % static_cast<int>(AutoColours.size());
        autoColour = AutoColours[static_cast<size_t>(autoIndex)];
      }
      const bool repeats = prevShown && Same64(rec.text1, prevShown->text1) && Same64(rec.text2, prevShown->text2);
      if (b.legend > 0 && !(b.sumChartLines && repeats)) {
        if (drawing) {
          // In the legend column, shortened with the mark when even the widened column is too
          // narrow for it.
          const int32_t x = g.offsetX + b.innerMarginLeft;
          const std::string text = ShortenToRoom(c, LegendText(rec), L - x - kLegendGap);
          const int32_t th = c.TextHeight(text.empty() ? " " : text);
          const int32_t t = b.doNotCenterLines ? th : th / 2;
          c.font.colour = b.legendTextColor;
          c.brush.style = BrushStyle::Clear;  // not on the last bar's colour
          c.TextOut(x, lineHeight * row + g.offsetY - t - shift - 3, text);
        }
        ++group;
        // Counts the rows with a legend text on this page: with primaNotaFrequ 5 a line follows
        // the fifth, and the count starts again. Near the foot of the page no line is drawn.
        if (b.primaNotaLineTh > 0 && group >= b.primaNotaFrequ && row < rows - 1) {
          if (drawing) {
            c.pen = Pen{vxgdi::kBlack, b.primaNotaLineTh, PenStyle::Solid};
            const int32_t y = lineHeight * row + g.offsetY + lineHeight / 2 - 3 - (b.topOffsetPn ? shift : 0);
            c.MoveTo(g.offsetX, y);
            c.LineTo(R, y);
          }
          group = 0;
        }
      }
      auto colourOf = [&](const ChartLineRecord &r) {
        if (b.barColorAuto) return autoColour;
        return r.colour == -1 ? b.chartLineColor : r.colour;
      };
      if (drawing) drawBar(rec, row, colourOf(rec));
      prevShown = &rec;
      placed = true;
      ++i;
      // Following records with the same two texts share this row, so they need no check for room.
      // Hidden ones in between are passed over, and the first different one ends the row.
      if (b.sumChartLines) {
        while (i < n) {
          const ChartLineRecord &next = lines[i];
          if (!visible(next)) {
            ++i;
            continue;
          }
          if (!(Same64(next.text1, rec.text1) && Same64(next.text2, rec.text2))) break;
          if (drawing) drawBar(next, row, colourOf(next));
          prevShown = &next;
          ++i;
        }
      }
    }
    if (drawing) {
      // A sample bar with the thickness of style 10. On the logarithmic scale thickness does not
      // grow in proportion to the style, so it is left out there.
      if (b.lineLegend && !b.log2ChartLines) {
        // The box keeps a height for the number even when the sample is thin: a line thickness of
        // 3 gives a bar of 30 in a box reckoned with 50.
        const int32_t e = Nearest(b.chartLineThickness * 10), o = std::max(e, 50);
        const int32_t B = g.offsetY + g.printHeight;
        c.pen = Pen{vxgdi::kBlack, 1, PenStyle::Solid};
        c.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
        c.Rectangle(R - 200, B - 100 - o / 2 - 20, R - 20, B - 100 + o / 2 + 20);
        c.brush.style = BrushStyle::Clear;
        c.font.colour = b.legendTextColor;
        c.TextOut(R - 195, B - 115, "10 ");
        // The sample bar starts after the number.
        c.brush = Brush{vxgdi::kBlack, BrushStyle::Solid};
        c.Rectangle(std::max(R - 150, R - 195 + c.TextWidth("10 ")), B - 100 - e / 2, R - 40, B - 100 + e / 2);
      }
      if (ps.frameThickness > 0) {
        c.pen = Pen{ps.frameColour, ps.frameThickness, PenStyle::Solid};
        c.brush.style = BrushStyle::Clear;
        const int32_t B = g.offsetY + g.printHeight;
        if (ps.noMargins && (writeFile_ || print_)) {
          // The page ends where the frame runs, so the frame moves inwards by half its thickness;
          // otherwise its outer half would fall off the page.
          const int32_t h = ps.frameThickness / 2;
          c.Polygon({{h + 1, h + 1}, {g.printWidth - h, h}, {g.printWidth - h, g.printHeight - h}, {h, g.printHeight - h}});
        } else {
          c.Polygon({{g.offsetX, g.offsetY}, {R, g.offsetY}, {R, B}, {g.offsetX, B}});
        }
      }
    }
    if (i >= n) break;
  }
  // Set by each call, whether or not the wanted page was found, so the file names and the loop in
  // DrawChart can rely on it after the first page.
  chartPageCount = pageNo;
}
