/*
 * Reads a percent chart's line-based source into bars of legend/value segments and draws it as
 * horizontal bars or a grid of pies, with a legend strip below, onto a metafile page that can also
 * be written to a file. DrawPercentChart drives it: it reads the data when no bar is known yet,
 * computes the page geometry, then draws bars or pies and the legend. The drawing steps share the
 * global PercentBar, PageSettings and PageGeometry, so the geometry must be computed before them.
 * Lines beginning with "#" in the source can change those settings through the parameter table
 * while it is read.
 */
#include "charts/PBar3.h"

#include <algorithm>
#include <cmath>

#include "charts/ChartLineError.h"
#include "charts/ChartParams.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "platform/gdi/VxCanvas.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using vxgdi::Brush;
using vxgdi::BrushStyle;
using vxgdi::Canvas;
using vxgdi::Pen;
using vxgdi::PenStyle;

PercentBarSettings PercentBar;

namespace {
constexpr double kCoordMax = 1e9;
constexpr size_t kTitleMax = 100, kNameMax = 255, kHashValueMax = 80;

// To the nearest integer, halves to even; kept far inside the int range.
int32_t Round(double x) {
  // The negated test also catches NaN, for which every comparison is false; NaN then ends as
  // -1000000000. Without this line the cast below would be undefined for values outside the int
  // range.
  if (!(std::fabs(x) < kCoordMax)) return x > 0 ? 1000000000 : -1000000000;
  return static_cast<int32_t>(std::nearbyint(x));
}

// Row order matters: Targets() pairs with these rows by position, and HashParameter tests for row
// 19, the legend height. A row put in the middle needs the same place in Targets() and a new look
// at that number.
std::vector<ChartParamDef> Defs() {
  return {
      {"ID", "Unit-ID", 'I', "84"},
      {"Block 2", "Format", 'I', "2", 0, kPaperFormatCount - 1},
      {"Block 2", "BarDistance", 'I', "30"},
      {"Block 2", "TopMargin", 'I', "20"},
      {"Block 2", "BottomMargin", 'I', "15"},
      {"Block 2", "LeftMargin", 'I', "25"},
      {"Block 2", "RightMargin", 'I', "15"},
      {"Block 2", "NoFillRect", 'B', "0"},
      {"Block 2", "FrameThickness", 'I', "2"},
      {"Block 2", "FrameColor", 'I', "0"},
      {"Block 3", "LineThickness", 'I', "3"},
      {"Block 3", "LineColor", 'I', "0"},
      {"Block 3", "Caption", 'B', "0"},
      {"Block 3", "PerTextPt", 'I', "10"},
      {"Block 3", "PerTextColor", 'I', "0"},
      {"Block 3", "PerTextFont", 'S', "Arial"},
      {"Block 3", "LegendTextPt", 'I', "11"},
      {"Block 3", "LegendTextColor", 'I', "0"},
      {"Block 3", "LegendTextFont", 'S', "Arial"},
      // The block's height is a share of the page: beyond 95 % nothing else is left.
      {"Block 4", "Legend", 'I', "30", 0, 95},
      // The legend is split into this many columns (a division).
      {"Block 4", "Columns", 'I', "2", 1, 5},
      {"Block 4", "LegXValue", 'I', "50"},
      {"Block 4", "LegYValue", 'I', "30"},
      {"Block 4", "Legend2TextPt", 'I', "11"},
      {"Block 4", "Legend2TextColor", 'I', "0"},
      {"Block 4", "Legend2TextFont", 'S', "Arial"},
      {"Block 2", "BarHeight", 'I', "100"},
      {"Block 2", "ShowLabel", 'I', "1"},
      {"Block 2", "Innerleft", 'I', "50"},
      {"Block 2", "Innertop", 'I', "50"},
      {"Block 2", "PercentDistance", 'I', "0"},
      {"Block 2", "PieChart", 'I', "0"},
      {"Block 2", "NoMargins", 'I', "0"},
      {"Block 2", "JpgQuality", 'I', "100"},
      {"Block 2", "PaperColour", 'I', "$FFFFFF"},
      {"Block 2", "FileFormat", 'I', "1"},
      {"PSystem", "Comments", 'I', "0"},
      {"PSystem", "DateStamp", 'I', "0"},
      {"Block 3", "ShowValues", 'B', "0"},
      {"Block 3", "PieCorrect", 'I', "0"},
      {"Block 3", "PiePercent", 'I', "90", 50, 100},
  };
}

// One target for each row of Defs(), in the same order; monostate stands where a row has no
// variable behind it. The pointers lead into the two global settings objects, so these must be
// changed in place.
std::vector<ChartParamTarget> Targets() {
  PercentBarSettings &b = PercentBar;
  ChartPageSettings &p = PageSettings;
  return {
      std::monostate{}, &p.format, &b.barDistance, &p.topMargin, &p.bottomMargin, &p.leftMargin, &p.rightMargin,
      &p.noFillRect, &p.frameThickness, &p.frameColour, &b.lineThickness, &b.lineColor, &b.caption,
      &b.perTextPt, &b.perTextColor, &b.perTextFont, &b.legendTextPt, &b.legendTextColor, &b.legendTextFont,
      &b.legend, &b.columns, &b.legXValue, &b.legYValue, &b.legend2TextPt, &b.legend2TextColor,
      &b.legend2TextFont, &b.barHeight, &b.showLabel, &b.innerLeft, &b.innerTop, &b.percentDistance,
      &b.pieChart, &p.noMargins, &p.jpgQuality, &p.paperColour, &p.fileFormat, &p.showComments, &p.dateStamp,
      std::monostate{},  // ShowValues: always written as 0
      &b.pieCorrect, &b.piePercent,
  };
}

// The file holds the legend height as a whole number.
void RoundLegend() { PercentBar.legend = std::nearbyint(PercentBar.legend); }

// The "#" line "#KEY<TAB>value": the value is taken as it stands. True when a row has the key.
bool HashParameter(const std::string &line) {
  // The key lies between the "#" and the first tab and is compared without regard to case. In
  // "#Legend<TAB>33" the tab is at 7, so the six characters from 1 are the key; a tab at 1 would
  // mean an empty key and is refused.
  const size_t tab = line.find('\t');
  if (tab == std::string::npos || tab < 2) return false;
  const std::string key = UpperCopy(line.substr(1, tab - 1));
  ChartParams &params = PercentBarParams();
  for (int i = 0; i < params.Count(); ++i) {
    if (UpperCopy(params.Def(i).key) != key) continue;
    params.SetParam(i, line.substr(tab + 1, kHashValueMax));
    // The legend height can be set to a fraction here, so it is brought back to a whole number at
    // once, as after reading the parameter file.
    if (i == 19) RoundLegend();
    ClearErrorStack();  // a wrong value in a data file is dropped silently
    return true;
  }
  return false;
}
}  // namespace

// The table is built once, on the first call, and the same object is returned from then on. Its
// targets point at the live settings, so setting a parameter changes what the next drawing uses.
ChartParams &PercentBarParams() {
  static ChartParams params = [] {
    std::vector<ChartParamDef> defs = Defs();
    std::vector<ChartParamTarget> targets = Targets();
    AppendPlacementRows(defs, targets, true, "850", "1000", "50", "50");
    ChartParamOptions o;
    o.truncate = false;
    o.errorUnit = 74;  // the bar chart's numbers
    o.setProcedure = 8;
    o.getProcedure = 9;
    ChartParams p(kPercentBarUnit, std::move(defs), std::move(targets), o);
    p.afterRead = RoundLegend;
    return p;
  }();
  return params;
}

// The page settings are reset first because that would undo the file format set after it. The bar
// settings are overwritten in place, which keeps the parameter table's pointers valid.
void PercentBarInitialValues() {
  ResetPageSettings();
  PageSettings.fileFormat = 1;
  // The table's defaults but for these.
  PercentBarSettings &b = PercentBar;
  b = PercentBarSettings{};
  b.lineThickness = 2;
  b.perTextPt = 9;
  b.legendTextPt = 10;
  b.legend = 33;
  b.columns = 3;
  b.legXValue = 80;
  b.legYValue = 50;
  b.legend2TextPt = 9;
}

// Takes the first grid whose limit reaches n: 7 pies fall under the limit 8 and get 4 columns by 2
// rows, or 2 by 4 on an upright page. The limits must stay ascending for this. Beyond 32 the last
// grid, 7 by 5, stays in force, and DrawPies leaves out what exceeds its 35 cells.
void AutoPieGrid(int n, bool upright, int &columns, int &rows) {
  struct Cell {
    int upTo, columns, rows;
  };
  static const Cell kGrid[] = {{1, 1, 1},   {2, 2, 1},   {3, 3, 1},   {4, 2, 2},   {6, 3, 2},
                               {8, 4, 2},   {10, 5, 2},  {12, 3, 4},  {15, 5, 3},  {16, 4, 4},
                               {20, 5, 4},  {30, 6, 5},  {32, 7, 5}};
  columns = rows = 1;
  for (const Cell &c : kGrid) {
    columns = c.columns;
    rows = c.rows;
    if (n <= c.upTo) break;
  }
  if (upright) std::swap(columns, rows);
}

// Degree 0 is at the top and angles grow counterclockwise; the sine is subtracted because y runs
// downwards. Around (500, 500) with radius 100, 0 degrees gives (500, 400) and 90 degrees gives
// (400, 500).
vxgdi::Point PiePoint(int32_t cx, int32_t cy, double radius, double degrees) {
  const double a = (degrees + 90) * M_PI / 180;
  return {cx + Round(radius * std::cos(a)), cy - Round(radius * std::sin(a))};
}

// ---------------------------------------------------------------------------------------------
int32_t PercentChartModel::ReadLine(const std::string &line, int n) {
  // Drops the line's letter and the character after it, whatever that is. The caller has already
  // skipped empty lines, so line[0] is a real character.
  const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
  switch (line[0]) {
    case 'L': {
      int32_t number = 0;
      std::string name, colourText;
      if (int32_t r = ReadLineField(rest, ',', 'I', 1, number, false); r != 0)
        return PushChartLineError(r, kPbLegendLine, 8, n, line);
      if (int32_t r = ReadLineField(rest, ',', 'S', 2, name, false); r != 0)
        return PushChartLineError(r, kPbLegendLine, 8, n, line);
      if (int32_t r = ReadLineField(rest, ',', 'S', 3, colourText, true); r != 0)
        return PushChartLineError(r, kPbLegendLine, 8, n, line);
      if (number < 1) return PushChartLineError(kPbLegendBelowOne, 0, 8, n, line);
      // A number above the limit only drops this line, with one message however many such lines
      // follow; a number below 1 is an error and ends the reading.
      if (number > kPercentLegendMax) {
        if (!shownLegendOver) {
          shownLegendOver = true;
          ShowMsgBox(MsgText(kPbMsgCaption), MsgText(kPbMsgLegendOver), kMbOk, 0);
        }
        return 0;
      }
      PercentLegendEntry &e = data.legend[static_cast<size_t>(number)];
      e.name = name.substr(0, kNameMax);
      const std::string t = TrimmedCopy(colourText);
      int32_t colour = 0;
      // Only entries without a colour take one from the palette and move it on, starting again at
      // its beginning after the last. A colour that can't be parsed becomes 0 and does not stop
      // the reading.
      if (t.empty()) {
        colour = AutoColours[static_cast<size_t>(autoColour_)];
        autoColour_ = (autoColour_ + 1) % static_cast<int>(AutoColours.size());
      } else if (t[0] == '$') {
        if (!ParseHex(t, colour)) colour = 0;
      } else if (ParseInt(t, colour) != 0) {
        colour = 0;
      }
      e.colour = colour;
      return 0;
    }
    case 'T': {
      const size_t comma = rest.find(',');
      int32_t bar = 0;
      // Without a comma, substr takes the whole rest as the bar number and the title becomes
      // empty. Numbers outside the range are ignored without a message, and a title alone does not
      // raise barCount.
      if (int32_t r = ParseInt(rest.substr(0, comma), bar); r != 0) return PushChartLineError(r, kPbTitleLine, 8, n, line);
      if (bar >= 1 && bar <= kPercentBarsMax)
        data.bars[static_cast<size_t>(bar)].title =
            comma == std::string::npos ? std::string() : rest.substr(comma + 1, kTitleMax);
      return 0;
    }
    case 'V': {
      int32_t bar = 0, legend = 0, value = 0;
      for (auto [field, target] : {std::pair{1, &bar}, std::pair{2, &legend}, std::pair{3, &value}})
        if (int32_t r = ReadLineField(rest, ',', 'I', field, *target, false); r != 0)
          return PushChartLineError(r, kPbValueLine, 8, n, line);
      if (bar < 1) return PushChartLineError(kPbBarBelowOne, 0, 8, n, line);
      if (bar > kPercentBarsMax) {
        if (!shownBarOver) {
          shownBarOver = true;
          ShowMsgBox(MsgText(kPbMsgCaption), MsgText(kPbMsgBarOver), kMbOk, 0);
        }
        return 0;
      }
      // The legend number later indexes data.legend unchecked while drawing, so a segment with a
      // number outside the table must never be stored.
      if (legend < 1 || legend > kPercentLegendMax) return PushChartLineError(kPbSegmentLegend, 0, 8, n, line);
      PercentBarData &b = data.bars[static_cast<size_t>(bar)];
      if (b.segments.size() >= kPercentSegmentsMax) return PushChartLineError(kPbTooManySegments, 0, 8, n, line);
      // barCount is the highest bar number seen, not the number of bars with data: a lone value
      // for bar 3 makes it 3, with bars 1 and 2 empty. It is raised before the sign test, so a bar
      // whose only value is negative still counts.
      data.barCount = std::max(data.barCount, static_cast<int>(bar));
      // A negative value would shrink the bar's total and push the others past its end.
      if (value < 0) {
        PushChartLineError(kPbNegativeValue, 0, 8, n, line);
        return 0;
      }
      b.segments.push_back({legend, value});
      return 0;
    }
    default:
      return 0;
  }
}

int32_t PercentChartModel::ReadChartData() {
  // Data, palette position and comment lines start afresh, so reading twice does not double the
  // segments. The flags for messages already shown are not reset here.
  data = PercentChartData{};
  autoColour_ = 0;
  CommentLines = CommentLineList{};
  std::string name = ChartFiles.sourceFile;
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, true, true, 0); r != 0) return PushErr(r, kPbOpen, ChartFiles.sourceFile);
  bool paramsSet = false;
  int32_t err = 0;
  int n = 0;
  std::string line;
  while (err == 0 && ReadTextLine(f, line, 255)) {
    ++n;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '#') {
      // A line that AddCommentLine accepts is not tried as a parameter.
      if (!AddCommentLine(line) && HashParameter(line)) paramsSet = true;
      continue;
    }
    err = ReadLine(line, n);
  }
  // Reached after an error too, since the loop ends through err and does not return. Settings
  // changed before the error are reported through paramsRead as well.
  CloseFileQuiet(f);
  if (paramsSet && paramsRead) paramsRead();
  return err;
}

// Summed in 64 bits because several large 32-bit values can exceed the int range. A total of 0
// shows a message and asks for the window to close, so call this once per bar and drawing, and
// test the result before dividing by it.
int64_t PercentChartModel::BarTotal(int bar) {
  int64_t t = 0;
  for (const PercentSegment &s : data.bars[static_cast<size_t>(bar)].segments) t += s.value;
  if (t == 0) {
    ShowMsgBox(MsgText(kPbMsgCaption), MsgText(kPbMsgZeroBar), kMbOk, 0);
    if (closeRequested) closeRequested();
  }
  return t;
}

void PercentChartModel::DrawBars(Canvas &c, int32_t q) {
  const PercentBarSettings &b = PercentBar;
  const PageGeometryRec &g = PageGeometry;
  const int n = data.barCount;
  int32_t zero = 0, titleHigh = 0;
  if (b.caption > 0) {
    SetChartFont(c, b.perTextFont, RoundedFontSize(b.perTextPt), b.perTextColor);
    zero = c.TextHeight("0");
  }
  if (b.showLabel != 0) {
    SetChartFont(c, b.legendTextFont, RoundedFontSize(b.legendTextPt), b.legendTextColor);
    titleHigh = c.TextHeight("Ag");
  }
  // A title stands in the gap under its bar: the gap grows to hold it, else the next bar
  // covers it.
  int32_t barHeight = b.barHeight, distance = b.barDistance, titleTop = 0, gap = 0;
  // Derives titleTop and gap from the current distance and bar height, so it must run again after
  // either changes. With distance 30 and a title 40 high, titleTop is 30 / 8 + 10 = 13 and the gap
  // grows from 30 to 13 + 40 + 10 = 63. A caption pushed low by percentDistance moves the title
  // down by one more text height.
  const auto lay = [&] {
    titleTop = distance / 8 + 10;
    gap = distance;
    if (b.showLabel == 0) return;
    if (b.caption > 0 && b.percentDistance > 0 && barHeight - zero < b.percentDistance + b.percentDistance / 2)
      titleTop += zero;
    gap = std::max(gap, titleTop + titleHigh + 10);
  };
  // Height of the first bars with the gaps between them and the last bar's title. Three bars of
  // 100 with gap 63, titleTop 13 and title height 40 need 300 + 126 + 53 = 479.
  const auto stack = [&](int bars) -> int64_t {
    if (bars <= 0) return 0;
    return int64_t{barHeight} * bars + int64_t{gap} * (bars - 1) + (b.showLabel != 0 ? titleTop + titleHigh : 0);
  };
  lay();
  // The bars and their titles stay between the top and the legend, with the legend's inner
  // margin below them as above: more than fit at their set size are made thinner and closer
  // together, never thinner than their labels.
  const int32_t room = g.printHeight - q - 2 * b.innerTop;
  const int32_t leastBar = std::max<int32_t>(b.caption > 0 ? zero : 0, 10);
  if (n > 0 && stack(n) > room && barHeight > leastBar) {
    // Scaling alone may not be enough, as titles keep their height; the loop then thins the bars
    // one unit at a time. Ten bars of 100, distance 30 and titles 40 high need 1620; in a room of
    // 600 they become 37 high with gap 61, then go down to the least height 10 and still need 700.
    const double f = std::max(0.0, static_cast<double>(room) / static_cast<double>(stack(n)));
    barHeight = std::max(leastBar, static_cast<int32_t>(barHeight * f));
    distance = static_cast<int32_t>(distance * f);
    lay();
    while (stack(n) > room && barHeight > leastBar) {
      --barHeight;
      lay();
    }
  }
  // Bars that still find no room are left out, as pies beyond their grid; the person is
  // told which.
  int bars = n;
  while (bars > 1 && stack(bars) > room) --bars;
  barsDrawn = bars;
  if (bars < n)
    PushErr(kPbBarsLeftOut, 0,
            (bars + 1 == n ? IntStr(n) : IntStr(bars + 1) + "-" + IntStr(n)) + " (" + IntStr(n - bars) + ")");
  for (int bar = 1; bar <= bars; ++bar) {
    const int64_t total = BarTotal(bar);
    const int32_t y1 = g.offsetY + b.innerTop + (barHeight + gap) * (bar - 1), y2 = y1 + barHeight;
    const PercentBarData &d = data.bars[static_cast<size_t>(bar)];
    if (total != 0) {
      // The total fills the width between the inner margins: 1600 units for a total of 200 give 8
      // per unit of value, so 50 becomes 400 wide.
      const double s = static_cast<double>(g.printWidth - 2 * b.innerLeft) / static_cast<double>(total);
      if (b.caption > 0) {
        // Set again for each bar, because the title of the bar before has switched the canvas to
        // the legend text font.
        SetChartFont(c, b.perTextFont, RoundedFontSize(b.perTextPt), b.perTextColor);
      }
      double a = 0;
      for (const PercentSegment &seg : d.segments) {
        if (seg.value <= 0) continue;
        const int32_t x1 = g.offsetX + b.innerLeft + Round(a), x2 = x1 + Round(seg.value * s);
        c.pen = Pen{b.lineColor, b.lineThickness, PenStyle::Solid};
        c.brush = Brush{data.legend[static_cast<size_t>(seg.legend)].colour, BrushStyle::Solid};
        c.Rectangle(x1, y1, x2, y2);
        // The running position stays unrounded, so rounding errors do not add up along the bar.
        a += seg.value * s;
        DrawnSegment drawnSeg{bar, seg.legend, {x1, y1, x2, y2}, {}, {}, 0, ""};
        if (b.caption > 0) {
          c.brush.style = BrushStyle::Clear;
          const std::string text = b.caption == 1 ? RealStr(seg.value * 100.0 / static_cast<double>(total), 0, 1) + "%"
                                                  : IntStr(seg.value);
          const int32_t w = c.TextWidth(text), sw = x2 - x1, th = c.TextHeight(text);
          // A label wider than its segment is still centred on it and hangs over on both sides:
          // text 60 wide on a segment of 40 starts 10 to its left.
          const int32_t x = w <= sw ? x1 + (sw - w) / 2 : x1 - (w - sw) / 2;
          const int32_t y = y1 + std::max(0, (barHeight - th) / 2) + b.percentDistance;
          c.TextOut(x, y, text);
          drawnSeg.label = text;
        }
        drawn.push_back(drawnSeg);
      }
    }
    if (b.showLabel != 0) {
      SetChartFont(c, b.legendTextFont, RoundedFontSize(b.legendTextPt), b.legendTextColor);
      c.brush.style = BrushStyle::Clear;
      const std::string title = ShortenToRoom(c, d.title, g.printWidth - 2 * b.innerLeft);
      c.TextOut(g.offsetX + b.innerLeft, y2 + titleTop, title);
    }
  }
}

void PercentChartModel::DrawPieSlice(Canvas &c, int bar, const PercentSegment &s, double sweep, double start,
                                     int column, int row) {
  const PercentBarSettings &b = PercentBar;
  const PageGeometryRec &g = PageGeometry;
  // cellSize must already be set by DrawPies. With a cell of 400 and piePercent 90 the circle is
  // 360 across, its radius 180, and it stands 20 in from the cell's edges.
  const int32_t gs = cellSize;
  const int32_t d = gs * b.piePercent / 100, r = d / 2, h = b.piePercent == 100 ? 0 : (gs - d) / 2;
  const int32_t left = g.offsetX + b.innerLeft + h + column * gs, top = g.offsetY + b.innerTop + h + row * gs;
  const int32_t cx = left + r, cy = top + r;
  const vxgdi::Point from = PiePoint(cx, cy, r, start), to = PiePoint(cx, cy, r, start + sweep);
  c.pen = Pen{vxgdi::kBlack, b.lineThickness, PenStyle::Solid};
  c.brush = Brush{data.legend[static_cast<size_t>(s.legend)].colour, BrushStyle::Solid};
  // Equal end points stand for the whole circle: a slice too thin to show is left out.
  const bool whole = sweep >= 359.999;
  if (whole || from.x != to.x || from.y != to.y) c.Pie(left, top, left + d, top + d, from.x, from.y, to.x, to.y);
  DrawnSegment drawnSeg{bar, s.legend, {left, top, left + d, top + d}, from, to, sweep, ""};
  if (b.caption > 0) {
    c.brush.style = BrushStyle::Clear;
    // The label sits on the slice's middle angle, percentDistance outside the rim; a negative
    // distance moves it into the pie. Its percentage comes from the angle: 90 degrees / 3.6 is 25.
    const vxgdi::Point p = PiePoint(cx, cy, r + b.percentDistance, start + sweep / 2);
    const std::string text = b.caption == 1 ? RealStr(sweep / 3.6, 3, 1) : IntStr(s.value);
    c.TextOut(p.x + b.pieCorrect - 15, p.y + b.pieCorrect - 15, text);
    drawnSeg.label = text;
  }
  drawn.push_back(drawnSeg);
}

void PercentChartModel::DrawPies(Canvas &c, bool write, int32_t q) {
  const PercentBarSettings &b = PercentBar;
  const PageGeometryRec &g = PageGeometry;
  // A grid is chosen only while none is set, and it is then kept in the members, so later drawings
  // use it even if the number of bars has changed. Format 0 and the even ones count as upright.
  if (pieRows <= 0 || pieColumns <= 0) {
    const int32_t f = PageSettings.format;
    AutoPieGrid(data.barCount, f == 0 || f % 2 == 0, pieColumns, pieRows);
  }
  const int rows = pieRows, columns = pieColumns;
  int32_t gs = (g.printHeight - q - 2 * b.innerTop) / rows;
  // The smaller of the two sizes wins, so cells are square and the grid fits both ways: 1300 high
  // for 2 rows gives 650, 1600 wide for 3 columns gives 533, so 533 is used.
  gs = std::min(gs, (g.printWidth - 2 * b.innerLeft) / columns);
  cellSize = gs;
  if (gs <= 0) return;  // no room for the grid
  const int32_t left = g.offsetX + b.innerLeft, top = g.offsetY + b.innerTop;
  // The dotted red grid is a guide for the screen and does not reach a written page.
  if (!write) {
    c.pen = Pen{vxgdi::Rgb(255, 0, 0), b.lineThickness, PenStyle::Dot};
    for (int i = 0; i <= columns; ++i) {
      c.MoveTo(left + i * gs, top);
      c.LineTo(left + i * gs, top + rows * gs);
    }
    for (int i = 0; i <= rows; ++i) {
      c.MoveTo(left, top + i * gs);
      c.LineTo(left + columns * gs, top + i * gs);
    }
  }
  const int pies = std::min(data.barCount, rows * columns);
  for (int bar = 1; bar <= pies; ++bar) {
    // Pies fill the grid row by row: with 3 columns, bar 5 stands in the second column of the
    // second row.
    const int column = (bar - 1) % columns, row = (bar - 1) / columns;
    const int64_t total = BarTotal(bar);
    if (total != 0) {
      if (b.caption > 0) SetChartFont(c, b.perTextFont, RoundedFontSize(b.perTextPt), b.perTextColor);
      double start = 0;
      for (const PercentSegment &s : data.bars[static_cast<size_t>(bar)].segments) {
        if (s.value <= 0) continue;
        const double sweep = s.value * 360.0 / static_cast<double>(total);
        DrawPieSlice(c, bar, s, sweep, start, column, row);
        start += sweep;
      }
    }
    if (b.showLabel != 0) {
      SetChartFont(c, b.legendTextFont, RoundedFontSize(b.legendTextPt), b.legendTextColor);
      c.brush.style = BrushStyle::Clear;
      const std::string title = ShortenToRoom(c, data.bars[static_cast<size_t>(bar)].title, gs);
      c.TextOut(left + column * gs, top + (row + 1) * gs - c.TextHeight(title) - 10, title);
    }
  }
}

void PercentChartModel::DrawLegend(Canvas &c, int32_t q) {
  const PercentBarSettings &b = PercentBar;
  const PageGeometryRec &g = PageGeometry;
  // Without room for one row of boxes and the inner margin on both sides, the whole legend is left
  // out, its dividing line included.
  if (b.legYValue + 2 * b.innerTop >= q) return;
  const int32_t ft = PageSettings.frameThickness;
  c.pen = Pen{b.lineColor, b.lineThickness, PenStyle::Solid};
  if (ft > 0) {
    c.MoveTo(g.offsetX + ft / 2, g.offsetY + g.printHeight - q);
    c.LineTo(g.offsetX + g.printWidth - ft / 2, g.offsetY + g.printHeight - q);
  }
  // Only entries with a name are listed, in number order and without holes for unused numbers.
  // They fill one column from top to bottom before the next.
  std::vector<int> named;
  for (int i = 1; i <= kPercentLegendMax; ++i)
    if (!data.legend[static_cast<size_t>(i)].name.empty()) named.push_back(i);
  const int columns = std::max(1, b.columns);
  const int k = static_cast<int>(named.size());
  // Rows per column, rounded up: 7 names in 3 columns give 3 rows, filled as 3, 3 and 1.
  const int m = k / columns + (k % columns != 0 ? 1 : 0);
  int32_t d = 0;
  // Spare height is shared between the rows, but a gap grows no larger than a box. With q 600,
  // inner margin 50 and 3 rows of 50, (500 - 150) / 2 = 175 is held to 50. One row has no gap, and
  // the test keeps the division from a zero divisor.
  if (m >= 2) d = std::min((q - 2 * b.innerTop - b.legYValue * m) / (m - 1), b.legYValue);
  SetChartFont(c, b.legend2TextFont, RoundedFontSize(b.legend2TextPt), b.legend2TextColor);
  size_t next = 0;
  for (int col = 1; col <= columns; ++col) {
    const int32_t x = g.offsetX + (g.printWidth / columns) * (col - 1) + b.innerLeft;
    for (int i = 1; i <= m && next < named.size(); ++i) {
      const PercentLegendEntry &e = data.legend[static_cast<size_t>(named[next++])];
      const int32_t y = g.offsetY + g.printHeight - q + b.innerTop + (i - 1) * (b.legYValue + d);
      c.pen = Pen{b.lineColor, b.lineThickness, PenStyle::Solid};
      c.brush = Brush{e.colour, BrushStyle::Solid};
      c.Rectangle(x, y, x + b.legXValue, y + b.legYValue);
      c.brush.style = BrushStyle::Clear;
      const int32_t th = c.TextHeight(e.name);
      const int32_t tx = x + b.legXValue + b.barDistance / 4;
      // Up to the next legend column, or the frame.
      const std::string name = ShortenToRoom(c, e.name, x - b.innerLeft + g.printWidth / columns - tx - 20);
      if (!name.empty()) c.TextOut(tx, y + (b.legYValue - th) / 2, name);
    }
  }
}

int32_t PercentChartModel::DrawPercentChart(bool write) {
  // Emptied first, so it holds a name only after a page was really written; a return value of 0
  // alone does not tell that.
  writtenFile.clear();
  // Any bar present counts as data already read, so a changed source is not picked up here until
  // ReadChartData is called or barCount is 0 again.
  if (data.barCount == 0) {
    if (int32_t r = ReadChartData(); r != 0) return r;
  }
  drawn.clear();
  const ChartPageSettings &ps = PageSettings;
  const PercentBarSettings &b = PercentBar;
  const bool bare = ps.noMargins && write;
  ComputePageGeometry(bare);
  // The screen's comment box stands over the top left, where the first bar goes: the bars
  // start below it.
  if (!write && !ps.noMargins) PrintAreaBelowCommentBox();
  const PageGeometryRec &g = PageGeometry;
  const int32_t saveW = bare ? g.pageWidth * 10 : 0, saveH = bare ? g.pageHeight * 10 : 0;
  auto page = std::make_shared<vxgdi::Page>(CreatePageMetafile());
  {
    Canvas c(*page);
    DrawPageBackground(c, write && ps.fileFormat <= 1, -1, -1, -1);
    SetPageClip(c, false, false, false);
    c.pen = Pen{b.lineColor, b.lineThickness, PenStyle::Solid};
    // Height of the legend strip at the foot of the page, which bars and pies must leave free: 33
    // percent of 2000 is 660.
    const int32_t q = Round(g.printHeight * b.legend / 100);
    if (b.pieChart != 0) DrawPies(c, write, q);
    else DrawBars(c, q);
    if (b.legend > 0) DrawLegend(c, q);
    // Size and comments help on the screen only: a written page, or one without margins,
    // would carry them over the chart. The size is the written file's, the paper's in 0.01 mm.
    if (!write && !ps.noMargins) {
      DrawSizeLabel(c, PaperWidth10() * 10, PaperHeight10() * 10);
      if (ps.showComments) DrawCommentBox(c);
    }
    c.ClearClip();
  }
  lastPage = page;
  if (showPage) showPage(page);
  if (!write) return 0;
  std::string name = ChartFiles.targetFile;
  const int32_t format = ps.fileFormat;
  // Such a format is not an error: the page has been drawn and shown, 0 is returned and
  // writtenFile stays empty.
  if (format < 0 || format > 3) return 0;  // HTML: nothing to write
  const ChartPageWrite w = WriteChartPage(*page, format, name, writeImage, saveW, saveH);
  // The name is stored back before the errors are looked at, so targetFile holds what
  // WriteChartPage left in it even when writing failed.
  ChartFiles.targetFile = name;
  if (w.noPicture) return PushErr(kPbNoPicture, 0, name);
  if (w.error != 0) {
    // For formats 0 and 1 the error number goes into the message text; for the picture formats it
    // is passed on as the underlying error's id.
    if (format <= 1) return PushErr(kPbWritePage, 0, name + " (" + IntStr(w.error) + ")");
    return PushErr(kPbWritePage, w.error, name);
  }
  writtenFile = name;
  return 0;
}
