/*
 * Reads a scale file and a data file into counts per scale point, derives the axis ranges and
 * draws the chart as one recorded page, which can also be written to a file. With kind 20 the data
 * gives polygons point by point; with other kinds it gives ranges that are counted and stacked as
 * bands. The scale is loaded before the data, because data lines are matched against its points.
 * Drawing reloads both files while the model is stale, then fixes axis ends and scales, which the
 * shape builders need for their page coordinates. Settings and colours are shared globals, and
 * drawing changes some of them.
 */
#include "charts/PPoly2.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/ChartLineError.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "charts/PolygonParams.h"
#include "platform/gdi/VxCanvas.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using vxgdi::Brush;
using vxgdi::BrushStyle;
using vxgdi::Canvas;
using vxgdi::Pen;
using vxgdi::PenStyle;
using vxgdi::Point;

namespace {
// The left legend's names start here, right of their colour swatches (page units).
constexpr int32_t kLeftLegendText = 60;

// A number the chart can place: no NaN and no infinity.
int32_t ReadReal(const std::string &text, double &v) {
  if (int32_t r = ParseReal(text, v); r != 0) return r;
  // The value is zeroed along with the error, so a caller that carries on regardless still holds a
  // finite number.
  if (!std::isfinite(v)) {
    v = 0;
    return 1020101;
  }
  return 0;
}

// An empty name, a lone "-" and a name starting with "=" get no cell of their own in the strip
// under the X axis.
bool StripName(const std::string &name) { return !name.empty() && name != "-" && name[0] != '='; }
}  // namespace

// Can be applied repeatedly: "A (#FF)" is first cut back to "A", so a new colour replaces the old
// suffix instead of adding a second one.
std::string WithColourSuffix(const std::string &entry, int32_t colour) {
  std::string s = entry;
  const size_t at = s.rfind(" (#");
  if (at != std::string::npos) s.erase(at);  // the whole old suffix, whatever its length
  return s + " (#" + HexStr(colour) + ")";
}

// A row of counts is a band or a polygon, depending on the kind; a column is a scale point.
PolygonChartModel::PolygonChartModel() : counts(kPgRows) {}

// ---------------------------------------------------------------------------------------------
int32_t PolygonChartModel::ReadScaleFile() {
  colourList.clear();
  polygonIndex = -1;
  for (CountRow &row : counts) row.fill(0);
  points.fill(ScalePoint{});
  if (scaleFile.empty()) return 0;
  scaleCount = 0;
  // Before the first point: any value, however large, narrows these.
  xMin = std::numeric_limits<double>::infinity();
  xMax = -std::numeric_limits<double>::infinity();
  yMin = yMax = 0;
  const ScaleFileRead read = ReadScaleLines(scaleFile, 255, [&](const std::string &line, int number) -> int32_t {
    if (scaleCount >= kPgScaleMax) return 0;  // later lines are left out
    // Points are numbered from 1. Slot 0 and the slot after the last point hold boundary values
    // set at the end, so the array needs two slots more than the scale maximum.
    const int n = ++scaleCount;
    ScalePoint &p = points[n];
    const size_t first = line.find('\t');
    std::string valueText;
    // Without a tab the line is only a value; otherwise it is name, value and an optional
    // hexadecimal colour. The name is cut to 20 characters and the value to 10.
    if (first == std::string::npos) {
      valueText = line.substr(0, 10);
    } else {
      p.name = line.substr(0, std::min<size_t>(first, 20));
      const size_t second = line.find('\t', first + 1);
      valueText = line.substr(first + 1, std::min<size_t>(second == std::string::npos ? 10 : second - first - 1, 10));
      if (second != std::string::npos) {
        int32_t colour = 0;
        ParseHex(line.substr(second + 1, 10), colour);  // digits up to the first other character
        // A colour from the file only fills a slot that is unset or 0, so a colour already chosen
        // survives a new reading. Point n owns slot n - 1.
        int32_t &slot = PolygonColours[n - 1];
        if (colour != -1 && (slot == kPolygonUnsetColour || slot == 0) && !Polygon.autoColor) slot = colour;
      }
    }
    // For kind 20 the list holds polygon names instead, which come from the NAME lines of the data
    // file.
    if (kind != 20) colourList.push_back(p.name);
    if (int32_t r = ReadReal(valueText, p.value); r != 0) return PushChartLineError(kPgScaleValue, r, kind, number, line, scaleFile);
    return 0;
  });
  if (read.openError != 0) return PushErr(kPgScaleOpen, read.openError, scaleFile);
  const int32_t result = read.stopId;
  // The boundary points close the first and last interval, so the band search and the band
  // outlines can look at point t + 1 without a special case.
  points[0].value = 0;
  points[scaleCount + 1].value = kPgLastValue;
  return result;
}

void PolygonChartModel::HashLine(const std::string &line) {
  if (AddCommentLine(line)) return;
  const std::string upper = UpperCopy(line).substr(1);
  if (upper.compare(0, 4, "MAX;") == 0 || upper.compare(0, 4, "MIN;") == 0) {
    double v = 0;
    // The second letter tells MAX from MIN. A number that cannot be read leaves the limit unset,
    // and the error stack is cleared so that the line causes no message.
    if (ReadReal(upper.substr(4, 10), v) == 0) (upper[1] == 'A' ? maxLine : minLine) = v;
    ClearErrorStack();
    return;
  }
  if (ApplyParameterLine(PolygonParams(), line)) paramsSet = true;
}

// Returns 0 for a line that brings no data, 1 for one that does, and an error id above 1 to stop
// the reading.
int32_t PolygonChartModel::DataLine(const std::string &line, int32_t lineNo) {
  const int n = scaleCount;
  // Skips a prefix of fixed length and parts the rest at its first semicolon; a missing second
  // field becomes empty and is left to the number parser.
  auto split = [&](size_t drop, std::string &a, std::string &b) {
    const std::string rest = line.size() > drop ? line.substr(drop) : std::string();
    const size_t semi = rest.find(';');
    a = rest.substr(0, semi);
    b = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
  };
  std::string a, b;
  switch (line[0]) {
    case '#':
      if (firstReading) HashLine(line);
      return 0;
    case 'D': {
      split(5, a, b);
      // The range is filed under the interval holding its start and counted at each point it
      // covers. With scale values -10, -20, -30, a range from -25 to -5 has its start between
      // points 3 and 2, so it goes to row 3 and raises columns 1 and 2.
      double from = 0, to = 0;
      if (int32_t r = ReadReal(a, from); r != 0) return PushChartLineError(kPgFirstNumber, r, kind, lineNo, line);
      if (int32_t r = ReadReal(b, to); r != 0) return PushChartLineError(kPgSecondNumber, r, kind, lineNo, line);
      int band = 0;
      // The test expects scale values that fall from point to point. A start that fits no interval
      // stays in band 0.
      for (int t = 0; t < n; ++t)
        if (points[t + 1].value <= from && from < points[t].value) band = t + 1;
      for (int t = 0; t <= n + 1; ++t)
        if (from <= points[t].value && points[t].value <= to) ++counts[band][t];
      return 1;
    }
    case 'P': {
      split(6, a, b);
      double x = 0;
      int32_t v = 0;
      if (int32_t r = ReadReal(a, x); r != 0) return PushChartLineError(kPgFirstNumber, r, kind, lineNo, line);
      if (int32_t r = ParseInt(TrimmedCopy(b), v); r != 0) return PushChartLineError(kPgSecondNumber, r, kind, lineNo, line);
      // The pair 0;-1 is not a point but the start of the next polygon, so it must come before
      // that polygon's first point.
      if (x == 0 && v == -1) {
        if (polygonIndex + 1 >= kPgRows) return PushChartLineError(kPgTooManyPolygons, 0, kind, lineNo, line);
        ++polygonIndex;
        return 0;
      }
      if (polygonIndex < 0) return PushChartLineError(kPgPointOutsidePolygon, 0, kind, lineNo, line);
      bool matched = false;
      for (int t = 0; t < n; ++t) {
        // The comparison is exact: x has to parse to the same number as the scale value. The total
        // keeps the highest count at the point, not a sum, since polygons overlap instead of
        // stacking.
        if (points[t].value != x) continue;
        counts[polygonIndex][t] = v;
        points[t].total = std::max(points[t].total, v);
        matched = true;
      }
      // A point that met no scale value is dropped without an error and does not count as data.
      return matched ? 1 : 0;
    }
    case 'L': {
      PolygonSettings &d = Polygon;
      LineField f;
      // Reads the text into a local field first, so the target keeps its old value when the line
      // is faulty.
      auto field = [&](int32_t id, std::string &target) -> int32_t {
        if (int32_t r = ReadLineField(line, ';', 'S', 2, f, false); r != 0) return PushChartLineError(id, r, kind, lineNo, line);
        target = f.s;
        return 0;
      };
      const std::string key = line.size() > 6 ? line.substr(6) : std::string();
      int32_t r = 0;
      if (key.compare(0, 4, "HEAD") == 0 && (r = field(kPgLabelHead, d.header)) != 0) return r;
      if (!key.empty() && key[0] == 'X' && (r = field(kPgLabelX, d.xLabel)) != 0) return r;
      if (!key.empty() && key[0] == 'Y' && (r = field(kPgLabelY, d.yLabel)) != 0) return r;
      if (key.compare(0, 4, "NAME") == 0) {
        std::string name;
        if ((r = field(kPgLabelY, name)) != 0) return r;
        if (kind == 20) colourList.push_back(name);
      }
      return 0;
    }
    default:
      return 0;
  }
}

int32_t PolygonChartModel::ReadDataFile() {
  std::string name = dataFile;
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, true, true, 0); r != 0) return PushErr(kPgDataOpen, r, dataFile);
  minLine.reset();
  maxLine.reset();
  paramsSet = false;
  if (firstReading) CommentLines = CommentLineList{};
  std::string line;
  bool data = false;
  int32_t result = 0, lineNo = 0;
  while (ReadTextLine(f, line, 255)) {
    // Skipped lines are counted too, so that error messages give the line's real place in the
    // file.
    ++lineNo;
    if (line.empty() || line[0] == ';') continue;
    const int32_t r = DataLine(line, lineNo);
    if (r > 1) {
      result = r;
      break;
    }
    if (r == 1) data = true;
  }
  CloseFileQuiet(f);
  if (result != 0) return result;
  // Cleared only after a reading without a line error; until then the "#" lines are taken in again
  // by the next attempt.
  firstReading = false;
  // Runs before the check for data, so titles are passed on even from a file that has none.
  if (titlesRead) titlesRead();
  if (!data) return PushErr(kPgNoData, 0, "");
  if (paramsSet && paramsRead) paramsRead();
  return 0;
}

int32_t PolygonChartModel::ReadChartData() {
  // An error returns before stale is cleared, so the next drawing tries the files again.
  if (int32_t r = ReadScaleFile(); r != 0) return r;
  if (scaleFile.empty()) return 0;
  if (int32_t r = ReadDataFile(); r != 0) return r;
  const int n = scaleCount;
  // A range starting in band r can only cover points up to r, so the stack height at point t is
  // the sum of rows t to n. For kind 20 the data lines have already set the totals.
  if (kind != 20)
    for (int t = 0; t <= n; ++t) {
      int32_t sum = 0;
      for (int r = t; r <= n; ++r) sum += counts[r][t];
      points[t].total = sum;
    }
  yMax = 0;
  for (const ScalePoint &p : points) yMax = std::max<double>(yMax, p.total);
  // The X range spans only points with a count, so empty ends of the scale do not stretch the
  // axis.
  for (const ScalePoint &p : points) {
    if (p.total == 0) continue;
    xMin = std::min(xMin, p.value);
    xMax = std::max(xMax, p.value);
  }
  // No point counted: the range stays as empty as the chart starts it.
  if (xMin > xMax) xMin = 2147483647, xMax = -2147483647;
  // These lines only narrow the range, and only as a pair.
  if (minLine && maxLine && *minLine < *maxLine) {
    if (*minLine > xMin) xMin = *minLine;
    if (*maxLine < xMax) xMax = *maxLine;
  }
  if (kind != 20)
    for (size_t i = 0; i < colourList.size() && i < kPolygonSlots; ++i)
      if (!colourList[i].empty()) colourList[i] = WithColourSuffix(colourList[i], PolygonColours[i]);
  selectedEntry = 0;
  stale = false;
  return 0;
}

// ---------------------------------------------------------------------------------------------
int32_t PolygonChartModel::PageX(double v) const {
  // Values beyond an axis end are pinned to it, so shapes cut by a narrowed range still close at
  // the plot's edge.
  if (v < left) return x0_;
  if (v > right) return x0_ + printWidth_;
  return x0_ + Nearest((v - left) * xScale_);
}

int32_t PolygonChartModel::PageY(double c) const {
  if (bottom == 0) return y0_ - Nearest(c * yScale_);
  // Counts below a raised bottom rest on the axis. With y0_ 1000, a scale of 2 and bottom 10, a
  // count of 30 lands at 1000 - 60 + 20 = 960. Nothing limits the top here.
  return std::min(y0_, y0_ - Nearest(c * yScale_) + Nearest(bottom * yScale_));
}

int32_t PolygonChartModel::PercentY(double c, double base) const {
  // A base below 1 gives the axis itself and avoids a division by zero; 3 of 12 is drawn at 25.
  return base >= 1 ? y0_ - Nearest(c * 100 / base * yScale_) : y0_;
}

// Band r lies between the outline of bands r..n and that of bands r+1..n; later bands are
// painted over earlier ones.
void PolygonChartModel::BuildTimeBands() {
  const int n = scaleCount;
  const bool percent = Polygon.scale100, block = Polygon.block;
  for (int r = 0; r <= n; ++r) {
    std::vector<Point> v;
    // The outline starts at the far boundary of the band, at the full stack height there, so it
    // joins the outline of the next band without a gap.
    const int32_t x1 = PageX(points[r + 1].value);
    const int32_t t1 = points[r + 1].total;
    const int32_t h = percent ? (t1 >= 1 ? y0_ - Nearest(100 * yScale_) : y0_) : PageY(t1);
    v.push_back({x1, y0_});
    v.push_back({x1, h});
    for (int u = r; u >= 0; --u) {
      if (points[u].total == 0) continue;
      int32_t s = 0;
      // With n = 3, band 2 reaches counts[2][u] + counts[3][u]; band 3 then covers the lower part,
      // and what stays visible is counts[2][u].
      for (int k = r; k <= n; ++k) s += counts[k][u];
      if (s == 0) continue;
      const int32_t y = percent ? PercentY(s, points[u].total) : PageY(s);
      v.push_back({PageX(points[u].value), y});
      // In block mode the height is held as far as the neighbouring point u - 1, which turns the
      // slope into a step.
      if (block && r < n && u > 0) v.push_back({PageX(points[u - 1].value), y});
    }
    v.push_back({v.back().x, y0_});
    // The first two vertices move to the first step so that the left side is upright. Index 2
    // exists even when no point was added, because the closing vertex has just been pushed.
    if (block) v[0].x = v[1].x = v[2].x;
    // Band 0 has no slot of its own.
    shapes.push_back({r, r == 0 ? kPgBandZeroColour : PolygonColours[r - 1], std::move(v)});
  }
}

// Polygon 0 is painted last, on top. Each polygon keeps all its points, drops to the axis
// at its last x and closes along the axis.
void PolygonChartModel::BuildPolygons() {
  const int n = scaleCount;
  const bool percent = Polygon.scale100, block = Polygon.block;
  for (int u = polygonIndex; u >= 0; --u) {
    std::vector<Point> v;
    for (int p = 0; p <= n; ++p) {
      const int32_t c = counts[u][p];
      // A negative count leaves the point out; a zero count stays and pulls the line down to the
      // axis.
      if (c < 0) continue;
      const int32_t x = PageX(points[p].value);
      if (v.empty()) v.push_back({x, y0_});
      int32_t y = PageY(c);
      if (percent) {
        // Percent is measured against the highest polygon at this point, not the sum: counts of 4
        // and 10 become 40 and 100.
        int32_t m = 0;
        for (int i = 0; i <= polygonIndex; ++i) m = std::max(m, counts[i][p]);
        y = PercentY(c, m);
      }
      v.push_back({x, y});
      if (block && p < n) v.push_back({PageX(points[p + 1].value), y});
    }
    if (v.empty()) continue;
    v.push_back({v.back().x, y0_});
    shapes.push_back({u, PolygonColours[u], std::move(v)});
  }
}

int32_t PolygonChartModel::DrawPolygonChart(bool exportFile) {
  writtenFile.clear();
  if (stale) {
    if (int32_t r = ReadChartData(); r != 0) return PushErr(kPgReadFailed, r, dataFile);
  }
  PolygonSettings &d = Polygon;
  ChartPageSettings &ps = PageSettings;
  // Overwrites the shared colour table, repeating the 32 automatic colours over the slots.
  if (d.autoColor)
    for (int i = 0; i < kPolygonSlots; ++i) PolygonColours[i] = AutoColours[i % 32];
  int32_t result = 0;
  // Y range with headroom (twice as much under value labels).
  double tp = d.scale100 ? 100 : yMax, bt = yMin;
  // Opens a range of one value by a tenth each way: 50 gives 45 to 55. Zero cannot be widened like
  // this and falls through to the empty-range error below.
  if (tp - bt == 0) {
    bt -= bt / 10;
    tp += tp / 10;
    if (bt > tp) std::swap(bt, tp);
  }
  tp += std::fabs(tp - bt) * (d.lineLabel ? 14 : 7) / 100;
  double rt = xMax, lt = xMin;
  if (rt == lt) {
    lt -= lt / 10;
    rt += rt / 10;
    if (lt > rt) std::swap(lt, rt);  // negative values widen the other way
  }
  xStep = yStep = 0;
  // No point covered leaves the range inverted: as empty as no range.
  if (rt <= lt || !std::isfinite(rt - lt)) {
    // An empty range does not stop the drawing; the page is still built and shown, and the id is
    // returned at the end.
    result = PushErr(kPgXRangeEmpty, 0, "");
    if (rt < lt) lt = rt = 0;
  } else {
    NiceAxisStep(xStep, rt, lt, d.helpLineXNum, true);
  }
  if (tp == bt) {
    result = PushErr(kPgYRangeEmpty, 0, "");
  } else {
    NiceAxisStep(yStep, tp, bt, d.helpLineYNum, true);
  }
  // The percent mode marks the Y title, and gives it back afterwards.
  if (d.scale100) {
    // The plain title is saved once. A redraw in percent mode finds the mark already there and
    // does not append it again.
    if (savedYLabel.empty()) savedYLabel = d.yLabel;
    if (d.yLabel.find("(%)") == std::string::npos) d.yLabel = savedYLabel + " (%)";
  } else if (!savedYLabel.empty()) {
    d.yLabel = savedYLabel;
    savedYLabel.clear();
  }
  // Overrides come after the automatic values so that they win: left, right, X step, bottom, top,
  // Y step.
  if (overridden[0]) lt = overrides[0];
  if (overridden[1]) rt = overrides[1];
  if (overridden[2]) xStep = overrides[2];
  if (overridden[3]) bt = overrides[3];
  if (overridden[5]) yStep = overrides[5];
  // Raises an automatic top of zero or more by over 20 and at most 30, onto a multiple of ten:
  // 50.29 gives 10 * trunc(8.029) = 80.
  tp = overridden[4] ? overrides[4] : 10 * std::trunc(tp / 10 + 3);
  if (d.scale100) {
    // Percent mode ignores overrides of bottom and top; the 10 above 100 leave space over the
    // highest line.
    bt = 0;
    tp = 110;
  } else if (!overridden[5] && tp > bt) {
    // The step follows the axis as drawn: taken from the data's top before the top was
    // raised it gave a label every few tenths up a much longer axis.
    double t = tp, b = bt;
    // Works on copies, so the axis ends just fixed stay as they are.
    NiceAxisStep(yStep, t, b, d.helpLineYNum, false);
  }
  left = lt;
  right = rt;
  bottom = bt;
  top = tp;

  ComputePageGeometry(ps.noMargins);
  const PageGeometryRec &g = PageGeometry;
  auto page = std::make_shared<vxgdi::Page>(CreatePageMetafile());
  shapes.clear();
  legendDrawn = false;
  {
    // The canvas has its own block, so it is gone before the page is stored, shown or written.
    Canvas c(*page);
    // Inside the frame, below the comment box: the titles above the plot, the value labels
    // (and the left legend) left of it, the value labels, the strip of scale names and the X
    // title under it; the axes move in to give them their room.
    vxgdi::Rect area = InsideFrame();
    area.top = BelowCommentBox(c, area.left, area.right, area.top);
    SetChartFont(c, d.textFont, RoundedFontSize(d.textPt), d.textColour);
    const int32_t yRoom = YAxisLabelRoom(c, bottom, top, yStep, d.helpLineYLen, d.decPointY);
    const int32_t xEnd = d.noXAxis ? 0 : XAxisEndRoom(c, left, right, xStep, d.decPointX);
    const int32_t q0 = c.TextHeight("Q");
    // Must mirror the positions used further down: tick length, gap and label line, then the strip
    // of text height plus 8, then a gap of 5. With a text height of 30 and ticks of 20 that is 62
    // + 38 + 5 = 105.
    int32_t below = (d.noXAxis ? 10 : d.helpLineXLen + 12 + q0) + q0 + 8 + 5;
    // The left legend stands between the frame and the value labels: its names, shortened to
    // a third of the area, too.
    const bool leftLegend = kind == 20 && d.leftLegend && polygonIndex > 0;
    std::vector<std::string> legendNames;
    int32_t legendRoom = 0;
    if (leftLegend) {
      for (int u = 0; u <= polygonIndex; ++u) {
        const std::string &name = u < static_cast<int>(colourList.size()) ? colourList[static_cast<size_t>(u)] : "";
        legendNames.push_back(ShortenToRoom(c, name, (area.right - area.left) / 3));
        legendRoom = std::max(legendRoom, c.TextWidth(legendNames.back()));
      }
      legendRoom += kLeftLegendText + 10;
    }
    SetChartFont(c, d.labelFont, RoundedFontSize(d.labelPoint), d.labelColour);
    // With the last argument false the title is only measured; the font has to be the one used for
    // the real drawing later.
    const int32_t xTitle = DrawXTitle(c, d.xLabel, area, 0, false);
    below += xTitle > 0 ? xTitle + 5 : 0;
    x0_ = area.left + std::max(yRoom, xEnd) + legendRoom;
    y0_ = area.bottom - below;
    const int32_t titles = DrawChartTitles(c, d.header, d.yLabel, x0_, area, false);
    const int32_t plotTop = (titles > area.top ? titles + 10 : area.top) + q0 / 2 + 1;
    yTop_ = plotTop;
    // The width of at least 1 and the substitute divisor of 1 keep the scales finite and nonzero
    // when the range is empty or the page is too small.
    printWidth_ = std::max(1, area.right - xEnd - x0_);
    xScale_ = printWidth_ / (right - left == 0 ? 1 : right - left);
    yScale_ = std::max(1, y0_ - plotTop) / (top - bottom == 0 ? 1 : top - bottom);
    const int32_t xRight = x0_ + printWidth_;
    DrawPageBackground(c, exportFile, -1, -1, -1);
    c.pen = Pen{d.lineColour, d.lineThickness, PenStyle::Solid};
    c.MoveTo(x0_, plotTop);
    c.LineTo(x0_, y0_);
    c.LineTo(xRight, y0_);
    c.brush.style = BrushStyle::Clear;
    SetChartFont(c, d.labelFont, RoundedFontSize(d.labelPoint), d.labelColour);
    DrawChartTitles(c, d.header, d.yLabel, x0_, area, true);
    SetChartFont(c, d.textFont, RoundedFontSize(d.textPt), d.textColour);
    c.pen = Pen{d.lineColour, d.lineThickness, PenStyle::Solid};
    DrawXAxisTicks(c, x0_, y0_, left, right, d.noXAxis ? 0 : xStep, right - left, xScale_, d.helpLineXLen,
                   d.decPointX);
    DrawYAxisTicks(c, x0_, y0_, bottom, top, yStep, top - bottom, yScale_, d.helpLineYLen, d.decPointY,
                   d.scale100 ? 1 : 0, x0_ - g.offsetX);
    const int32_t l100 = y0_ - Nearest(10 * yStep * yScale_);

    // Needs the origin, scales and axis ends set above, as the vertices are computed in page
    // units.
    if (kind == 20) BuildPolygons();
    else BuildTimeBands();
    for (const PolygonShape &s : shapes) {
      c.pen = Pen{vxgdi::kBlack, 1, PenStyle::Solid};
      c.brush = Brush{s.colour, BrushStyle::Solid};
      c.Polygon(s.vertices);
    }
    SetChartFont(c, d.textFont, RoundedFontSize(d.textPt), d.textColour);
    if (leftLegend) {
      legendDrawn = true;
      // Up the axis as drawn; a name that would meet the one below it is left out.
      const int32_t q = c.TextHeight("Q");
      int32_t above = y0_ + q;
      for (int u = 0; u <= polygonIndex; ++u) {
        // Polygon 0 sits at the axis and the last one near the plot top. With 1000 units of height
        // and five polygons the names stand 250 apart.
        const int32_t y = y0_ - ((y0_ - plotTop) / polygonIndex) * u - q / 2;
        c.pen = Pen{vxgdi::kBlack, 1, PenStyle::Solid};
        c.brush = Brush{PolygonColours[u], BrushStyle::Solid};
        if (y + q > above) continue;
        c.Rectangle(area.left, y + q / 2 - 15, area.left + 40, y + q / 2 + 15);
        c.brush.style = BrushStyle::Clear;
        c.TextOut(area.left + kLeftLegendText - 10, y, legendNames[static_cast<size_t>(u)]);
        above = y;
      }
    }

    // The strip of scale names under the X axis.
    const int32_t q = c.TextHeight("Q");
    int32_t b = d.noXAxis ? y0_ + 10 : y0_ + d.helpLineXLen + 12 + q;
    const int32_t h = q + 8;
    if (d.box) {
      const Pen boxPen{vxgdi::kBlack, Nearest(d.boxWidth), PenStyle::Solid};
      c.pen = boxPen;
      c.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
      // r is the right limit of the current cell. Points are taken from right to left, so each
      // cell reaches from its own x to the separator drawn before.
      int32_t r = xRight - 3;
      for (int u = 1; u <= scaleCount; ++u) {
        const double v = points[u].value;
        const int32_t x = PageX(v);
        if (v == 0 || !(left < v && v < right) || !(x0_ < x && x < xRight)) continue;
        if (d.boxFill) {
          c.pen = Pen{PolygonColours[u - 1], 1, PenStyle::Solid};
          c.brush = Brush{PolygonColours[u - 1], BrushStyle::Solid};
          // After a separator at 500, r is 497 and the next fill ends at 499, just short of that
          // line.
          c.Rectangle(x + 1, b + 1, r + 2, b + h - 1);
          c.pen = boxPen;
        }
        // r is not moved here, so the next named cell gets this width as well and its fill covers
        // the colour just painted.
        if (!StripName(points[u].name)) continue;  // the cell joins its left neighbour
        const std::string name = ShortenToRoom(c, points[u].name, r - x - 5);
        c.brush.style = BrushStyle::Clear;
        if (!name.empty()) c.TextOut(x + 5, b + 4, name);
        c.MoveTo(x, b);
        c.LineTo(x, b + h);
        r = x - 3;
      }
      // The frame comes last and unfilled, so the cell fills cannot cover it.
      c.brush.style = BrushStyle::Clear;
      c.Rectangle(x0_, b, xRight, b + h);
    }
    // Advanced even when the strip is off, which keeps the X title at the place reserved for it in
    // the layout.
    b += h + 5;
    c.brush.style = BrushStyle::Clear;
    SetChartFont(c, d.labelFont, RoundedFontSize(d.labelPoint), d.labelColour);
    DrawXTitle(c, d.xLabel, area, b, true);

    // Value labels and raster lines at the scale points.
    if (d.lineLabel || d.drawRaster) {
      SetChartFont(c, d.lLabelFont, RoundedFontSize(d.lLabelPoint), d.lLabelColour);
      c.brush.style = BrushStyle::Clear;
      DrawnRoom room(*page);
      for (int p = 0; p <= scaleCount; ++p) {
        const ScalePoint &pt = points[p];
        if (pt.total == 0 || !(left < pt.value && pt.value < right)) continue;
        double lv = pt.value;
        if (d.block && p < scaleCount) {
          // The label is centred on the step, and steps run towards the next point for polygons
          // but towards the previous one for bands.
          const double partner = kind == 20 ? points[p + 1].value : (p == 0 ? pt.value : points[p - 1].value);
          lv = (pt.value + partner) / 2;
        }
        const int32_t lx = Nearest((lv - left) * xScale_ + x0_);
        const int32_t stackTop = d.scale100 ? l100 : y0_ - Nearest(pt.total * yScale_) + Nearest(bottom * yScale_);
        if (d.lineLabel && stackTop < y0_) {
          const std::string s = IntStr(pt.total);
          const int32_t th = c.TextHeight(s);
          PlaceFreeLabel(c, room, {lx, stackTop, lx, stackTop}, 10, s, area,
                         [&](int32_t w) { return vxgdi::Point{lx - w / 2, stackTop - th - 10}; });
        }
        // Raster lines stand at the scale point itself, not at the middle of the step, and only at
        // points with a name.
        if (d.drawRaster && !pt.name.empty() && stackTop < y0_) {
          c.pen = Pen{vxgdi::kBlack, Nearest(d.rasterWidth), PenStyle::Solid};
          c.MoveTo(PageX(pt.value), y0_);
          c.LineTo(PageX(pt.value), stackTop);
        }
      }
    }
    if (ps.showComments) DrawCommentBox(c);
    if (!exportFile && !ps.noMargins) DrawSizeLabel(c, paintWidth, paintHeight);
  }
  lastPage = page;
  if (showPage) showPage(page);
  if (!exportFile) return result;
  const int32_t format = ps.fileFormat;
  if (format == 4) return result;  // HTML is no output of this chart
  std::string name = ChartFiles.targetFile;
  if (format < 0 || format > 3) return PushErr(kPgWritePage, 0, name);
  const ChartPageWrite w = WriteChartPage(*page, format, name, writeImage);
  // The name is stored back before the result is checked, so it is kept even when the writing
  // failed; writtenFile is set only on success.
  ChartFiles.targetFile = name;
  if (w.noPicture) return PushErr(kPgNoPicture, 0, name);
  if (w.error != 0) return PushErr(kPgWritePage, w.error, name);
  writtenFile = name;
  return result;
}
