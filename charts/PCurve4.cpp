/*
 * Reads a line diagram's data file, fits the axes to it and draws up to three graph lines with
 * titles, legend and a strip of named positions. DrawLineDiagram leads: ReadNamedScale loads the
 * strip, ScanLineRanges parses the file into data and axes, a scratch page is measured to place
 * the axes, BuildPoints converts values to page units, and a fresh page is drawn. BuildPoints,
 * PageX and PageY depend on the origin and scales set after measuring. Titles and parameters in
 * the data file go into the shared LineDiagram settings, so reading a file can change them.
 */
#include "charts/PCurve4.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/ChartLineError.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "charts/LineDiagramParams.h"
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
// Limits before the first value: any value, however large, widens them.
constexpr double kStartMax = -std::numeric_limits<double>::infinity();
constexpr double kStartMin = std::numeric_limits<double>::infinity();

// The length test keeps compare from throwing on a short line. The text must already be in
// capitals.
bool StartsWith(const std::string &upper, size_t at, std::string_view word) {
  return at <= upper.size() && upper.compare(at, word.size(), word) == 0;
}

void WidenTo(double v, double &min, double &max) {
  min = std::min(min, v);
  max = std::max(max, v);
}

bool Missing(double v) { return v == kLdMissing; }
}  // namespace

// Each usable line is a name, a tab and a value: "Bronze<tab>120" gives Bronze at 120. Lines
// without a tab or a readable number are skipped, and the errors they leave are cleared at the end
// unless the reading was stopped.
int32_t ReadNamedScale(const std::string &fileName, std::vector<ScaleEntry> &entries) {
  entries.clear();
  const ScaleFileRead read = ReadScaleLines(fileName, 255, [&](const std::string &text, int) -> int32_t {
    std::string line = text;
    const size_t first = line.find('\t');
    if (first == std::string::npos) return 0;
    const size_t last = line.rfind('\t');
    // Without this the third column could fall within the ten characters read as the value.
    if (last != first) line.erase(last, 20);  // the third column
    double v = 0;
    if (ParseReal(TrimmedCopy(line.substr(first + 1, 10)), v) != 0) return 0;
    if (entries.size() >= kLdListMax) return PushErr(kLdScaleFull, 0, fileName);
    entries.push_back(ScaleEntry{line.substr(0, std::min<size_t>(first, 20)), v, kLdUnmatched});
    return 0;
  });
  if (read.openError != 0) return PushErr(read.openError, kLdScaleOpen, fileName);
  if (read.stopId == 0) ClearErrorStack();
  return read.stopId;
}

// ---------------------------------------------------------------------------------------------
void LineDiagramModel::HashLine(const std::string &text) {
  // Comment lines are taken first; what they refuse is tried as an X limit and then as a
  // parameter.
  if (AddCommentLine(text)) return;
  const std::string upper = UpperCopy(text);
  if (StartsWith(upper, 1, "MIN") || StartsWith(upper, 1, "MAX")) {
    double v = 0;
    // "#MIN 10" has its number from index 5 on and fixes the left end at 10. The letter at index 2
    // tells MIN from MAX. An unreadable number leaves the limit as it was.
    if (text.size() > 5 && ParseReal(TrimmedCopy(text.substr(5, 10)), v) == 0)
      (upper[2] == 'I' ? fixedXMin : fixedXMax) = v;
    ClearErrorStack();
    return;
  }
  if (ApplyParameterLine(LineDiagramParams(), text)) paramsChanged = true;
}

// Returns 0 also for lines that hold no data; the caller tells them apart by line.kind. LABEL and
// FORMAT lines act on the model or the settings instead of on line.
int32_t LineDiagramModel::ParseLineDiagramLine(const std::string &text, CurveLine &line) {
  line = CurveLine{};
  if (text.empty() || text[0] == ';') return 0;
  if (text[0] == '#') {
    // On later readings these lines are passed over, so they cannot add comments twice or undo
    // settings changed since.
    if (firstReading) HashLine(text);
    return 0;
  }
  const std::string upper = UpperCopy(text);
  const std::string keyword = upper.substr(0, upper.find(';'));
  if (StartsWith(keyword, 0, "DATA")) {
    line.kind = CurveLineKind::Data;
    std::string t = text;
    // With a closing semicolon the count of semicolons is the count of fields. "DATA;10;;7" has
    // four, so the first value is 0 and the second 7, while the third stays missing.
    if (t.back() != ';') t += ';';
    const int fields = static_cast<int>(std::count(t.begin(), t.end(), ';'));
    LineField f;
    // An empty field reads as 0; a field the line does not have stays missing.
    auto number = [&](int index, double &v, int32_t passedOn) -> int32_t {
      if (index > fields) return 0;
      if (int32_t r = ReadLineField(t, ';', 'S', index, f, false); r != 0) return PushChartLineError(r, passedOn, 3, lineNo, text);
      const std::string s = TrimmedCopy(f.s);
      if (s.empty()) {
        v = 0;
        return 0;
      }
      if (int32_t r = ParseReal(s, v); r != 0) return PushChartLineError(r, passedOn, 3, lineNo, text);
      return 0;
    };
    if (int32_t r = number(2, line.x, kLdX); r != 0) return r;
    if (int32_t r = number(3, line.y[0], kLdY1); r != 0) return r;
    if (int32_t r = number(4, line.y[1], kLdY2); r != 0) return r;
    if (int32_t r = number(5, line.y[2], kLdY3); r != 0) return r;
    // Only three graph lines are drawn: the values of further ones are named.
    for (int index = 6; index <= fields; ++index)
      if (ReadLineField(t, ';', 'S', index, f, false) == 0 && !TrimmedCopy(f.s).empty()) linesLeftOut.insert(index - 2);
    // Fields left empty have become 0 by now; this catches lines that are too short, or that give
    // the missing mark itself as a value.
    if (Missing(line.x) || Missing(line.y[0])) return PushChartLineError(kLdXY1Missing, 0, 3, lineNo, text);
    return 0;
  }
  if (keyword == "FORMAT") {
    LineField f;
    int32_t n = 0;
    if (ReadLineField(text, ';', 'S', 2, f, false) == 0 && ParseInt(TrimmedCopy(f.s), n) == 0 && n >= 1 &&
        n <= 256 && ReadLineField(text, ';', 'S', 3, f, false) == 0) {
      const std::string m = UpperCopy(TrimmedCopy(f.s));
      if (m == "P") formats[n - 1] = 2;
      else if (m == "L") formats[n - 1] = 1;
    }
    ClearErrorStack();
    return 0;
  }
  if (StartsWith(keyword, 0, "RESET")) {
    line.kind = CurveLineKind::Reset;
    return 0;
  }
  if (StartsWith(keyword, 0, "LABEL")) {
    LineDiagramSettings &d = LineDiagram;
    std::string *target = nullptr;
    int32_t passedOn = 0;
    bool title = true;
    // The title letters are looked for in the line as written (capitals only).
    if (text.size() >= 10 && text.compare(6, 4, "HEAD") == 0) target = &d.header, passedOn = kLdLabelHead;
    else if (text.size() > 6 && text[6] == 'X') target = &d.xLabel, passedOn = kLdLabelX;
    else if (text.size() > 6 && text[6] == 'Y') target = &d.yLabel, passedOn = kLdLabelY;
    else {
      // The whole number field: LABEL 11 is not line 1.
      int32_t n = 0;
      const size_t semi = text.find(';');
      // The number stands between LABEL and the first semicolon, as in "LABEL 2;Pollen". The
      // keyword test guarantees at least five characters here.
      const std::string number = TrimmedCopy(text.substr(5, semi == std::string::npos ? std::string::npos : semi - 5));
      if (number.empty() || ParseInt(number, n) != 0) return 0;
      if (n > 3) {
        linesLeftOut.insert(n);
        return 0;
      }
      if (n < 1) return 0;
      target = &lineNames[n - 1], passedOn = kLdLineName, title = false;
    }
    LineField f;
    if (int32_t r = ReadLineField(text, ';', 'S', 2, f, false); r != 0) return PushChartLineError(r, passedOn, 3, lineNo, text);
    // A later title replaces an earlier one, but a line keeps the first name it was given until
    // DrawLineDiagram clears the names.
    if (!title || target->empty()) *target = f.s;
  }
  return 0;
}

int32_t LineDiagramModel::ReadLineDiagramLine(TextFile &file, CurveLine &line) {
  std::string text;
  while (true) {
    // The end of the file comes back as an id like an error; ScanLineRanges treats it as the
    // normal end of its loop.
    if (!ReadTextLine(file, text, 255)) return kLdEndOfFile;
    ++lineNo;
    if (!text.empty() && text[0] != ';') break;
  }
  return ParseLineDiagramLine(text, line);
}

int32_t LineDiagramModel::ScanLineRanges() {
  std::string name = sourceFile;
  TextFile f;
  int32_t r = OpenTextFile(name, f, true, true, 0);
  if (r != 0) return PushErr(r, kLdDataOpen, sourceFile);
  lineNo = 0;
  // Comments come from "#" lines, which are used in the first reading alone; clearing them later
  // would lose them.
  if (firstReading) CommentLines = CommentLineList{};
  formats.fill(0);
  resetSeen = line2Present = line3Present = false;
  linesLeftOut.clear();
  data.clear();
  double xMin = kStartMin, xMax = kStartMax, yMin = kStartMin, yMax = kStartMax;
  size_t dataLines = 0;
  CurveLine line;
  while ((r = ReadLineDiagramLine(f, line)) == 0) {
    if (line.kind == CurveLineKind::Reset) {
      resetSeen = true;
      // Resets are kept in order among the data lines, since BuildPoints and the value labels need
      // to know where the second series starts.
      data.push_back(line);
    }
    if (line.kind != CurveLineKind::Data) continue;
    ++dataLines;
    WidenTo(line.x, xMin, xMax);
    WidenTo(line.y[0], yMin, yMax);
    for (int k = 1; k < 3; ++k)
      if (!Missing(line.y[k])) WidenTo(line.y[k], yMin, yMax);
    // A column of zeros or gaps does not count as a line, although its zeros still take part in
    // the range.
    if (!Missing(line.y[1]) && line.y[1] != 0) line2Present = true;
    if (!Missing(line.y[2]) && line.y[2] != 0) line3Present = true;
    data.push_back(line);
  }
  CloseFileQuiet(f);
  // Remembered because the flag is cleared here, before the test for paramsRead at the end needs
  // it.
  const bool wasFirst = firstReading;
  firstReading = false;
  if (r != kLdEndOfFile) return PushErr(r, kLdScanRead, sourceFile);
  ClearErrorStack();
  const bool minFixed = fixedXMin.has_value(), maxFixed = fixedXMax.has_value();
  // Limits fixed in the file replace those found in the data; points outside them are left out by
  // BuildPoints.
  if (minFixed) xMin = *fixedXMin;
  if (maxFixed) xMax = *fixedXMax;
  // Counted, not read off a limit: a value of any size is data.
  if (dataLines == 0) return PushErr(kLdNoData, 0, sourceFile);
  // The Y axis starts at 0, or lower when values lie below it.
  yMin = std::min(0.0, yMin);
  // A range without width is opened by a tenth each way: 50 becomes 45 to 55. For -50 the ends
  // come out as -45 and -55 and are swapped. A range at 0 stays empty and is reported below.
  for (double *lim : {&xMin, &yMin}) {
    double &mn = *lim, &mx = lim == &xMin ? xMax : yMax;
    if (mx - mn == 0) {
      mn -= mn / 10;
      mx += mx / 10;
      if (mn > mx) std::swap(mn, mx);
    }
  }
  // X values from 0 to 100 get an axis from -2 to 102, but a fixed end stays exactly where it was
  // set. Y gets room at the top alone, so its base is not moved off 0.
  const double xMargin = std::fabs(xMax - xMin) * 0.02;
  if (!minFixed) xMin -= xMargin;
  if (!maxFixed) xMax += xMargin;
  yMax += std::fabs(yMax - yMin) * 0.02;
  axes = CurveAxes{};
  int32_t result = 0;
  if (xMin == xMax || !std::isfinite(xMax - xMin)) {
    result = PushErr(kLdXRangeEmpty, 0, "");
  } else {
    // The X end is put back after the step is found, so the axis ends at the data and their
    // margin; the Y end is left as the call returns it.
    const double keep = xMax;
    NiceAxisStep(axes.xStep, xMax, xMin, LineDiagram.helpLineXNum, !(minFixed && maxFixed));
    xMax = keep;
  }
  if (yMin == yMax || !std::isfinite(yMax - yMin)) {
    // When both ranges are empty, the X error is the one returned.
    if (result == 0) result = PushErr(kLdYRangeEmpty, 0, "");
  } else {
    NiceAxisStep(axes.yStep, yMax, yMin, LineDiagram.helpLineYNum, true);
  }
  axes.xMin = xMin;
  axes.xMax = xMax;
  axes.yMin = yMin;
  axes.yMax = yMax;
  // Called with the axes already filled in, and just for the reading that took the parameters.
  if (wasFirst && paramsChanged && paramsRead) paramsRead();
  return result;
}

// With x0_ = 200, xMin = 0 and 4 page units per value, 25 lies at 300. PageY subtracts instead,
// because page coordinates grow downwards from the axis at y0_.
int32_t LineDiagramModel::PageX(double v) const { return x0_ + Nearest((v - axes.xMin) * xScale_); }
int32_t LineDiagramModel::PageY(double v) const { return y0_ - Nearest((v - axes.yMin) * yScale_); }

// The point lists of one drawing: one point per data line, or in step mode each value held
// from its x to the next; after a reset the second series fills list 2 from its start.
int32_t LineDiagramModel::BuildPoints() {
  // Needs x0_, y0_, edge_ and both scales; a change to any of them calls for building the points
  // again.
  const bool step = LineDiagram.rectangleMode != 0;
  for (auto &p : points) p.clear();
  drawnRuns.clear();
  firstSeriesCount = 0;
  bool reset = false, havePrev = false;
  int32_t prevX = 0;
  std::array<CurvePoint, 3> prev{};
  for (ScaleEntry &e : scale) e.highest = kLdUnmatched;
  auto push = [&](int k, CurvePoint p) -> bool {
    if (points[k].size() >= kLdListMax) return false;
    points[k].push_back(p);
    return true;
  };
  for (const CurveLine &l : data) {
    if (l.kind == CurveLineKind::Reset) {
      if (!reset) {
        reset = true;
        firstSeriesCount = points[0].size();
        points[1].clear();
        havePrev = false;
      }
      continue;
    }
    const int32_t px = PageX(l.x);
    // Skipped before prev is touched, so in step mode the last visible value is held across the
    // points left out.
    if (px < x0_ || px > edge_) continue;
    std::array<CurvePoint, 3> cur{};
    int32_t highest = kLdUnmatched;
    for (int k = 0; k < 3; ++k) {
      // After a reset the first value column feeds list 2, and the other lists get nothing more.
      const double v = reset ? (k == 1 ? l.y[0] : kLdMissing) : l.y[k];
      cur[k] = Missing(v) ? CurvePoint{px, y0_, true} : CurvePoint{px, PageY(v), false};
      // The smaller page coordinate is the higher point.
      if (!cur[k].gap) highest = std::min(highest, cur[k].y);
    }
    for (int k = 0; k < 3; ++k) {
      if (reset && k != 1) continue;
      bool ok = true;
      // In step mode the values 5 at x = 10 and 8 at x = 20 give (10,5), (20,5), then (20,8) once
      // the next x is known. The last value therefore has to be added after the loop.
      if (!step) {
        ok = push(k, cur[k]);
      } else if (havePrev) {
        ok = push(k, CurvePoint{prevX, prev[k].y, prev[k].gap}) && push(k, CurvePoint{px, prev[k].y, prev[k].gap});
      }
      if (!ok) return PushErr(kLdTooManyPoints, 0, IntStr(k + 1));
    }
    prevX = px;
    prev = cur;
    havePrev = true;
    // An entry matches by exact equality of its value with the x as read; a near miss leaves it
    // without a raster line.
    for (ScaleEntry &e : scale)
      if (e.value == l.x) e.highest = std::min(e.highest, highest);
  }
  if (step && havePrev) {
    const int32_t unit = Nearest(xScale_);
    for (int k = 0; k < 3; ++k) {
      if (reset && k != 1) continue;
      // The last value is held one unit on, up to the frame.
      const int32_t end = std::min(prevX + unit, edge_);
      bool ok = push(k, CurvePoint{prevX, prev[k].y, prev[k].gap});
      if (ok && end > prevX) ok = push(k, CurvePoint{end, prev[k].y, prev[k].gap});
      if (!ok) return PushErr(kLdTooManyPoints, 0, IntStr(k + 1));
    }
  }
  if (!reset) firstSeriesCount = points[0].size();
  return 0;
}

void LineDiagramModel::DrawGraphLine(Canvas &c, size_t count, int k, int32_t colour) {
  const LineDiagramSettings &d = LineDiagram;
  // Works on a copy, because base points are added below and the lists must stay as built.
  std::vector<CurvePoint> pts(points[k].begin(), points[k].begin() + std::min(count, points[k].size()));
  if (pts.empty()) return;
  const bool polygon = formats[k] != 0 ? formats[k] == 2 : d.polygon != 0;
  if (d.indention == 1 || polygon) {
    // Both ends are led down to the X axis, which closes a polygon along its base and gives an
    // indented line its vertical sides.
    pts.insert(pts.begin(), CurvePoint{pts.front().x, y0_, false});
    pts.push_back(CurvePoint{pts.back().x, y0_, false});
  }
  if (!polygon && d.indention == 1) {
    // Cuts a tail that runs along the axis down to its first point there, so the line comes down
    // once and stops.
    size_t end = pts.size();
    while (end >= 2 && pts[end - 1].y == y0_ && pts[end - 2].y == y0_) --end;
    pts.resize(end);
  }
  if (polygon) {
    std::vector<vxgdi::Point> shape;
    // Gaps are left out, not drawn as breaks: the outline joins the neighbouring values directly.
    for (const CurvePoint &p : pts)
      if (!p.gap) shape.push_back({p.x, p.y});
    c.pen = Pen{vxgdi::kBlack, 1, PenStyle::Solid};
    c.brush = Brush{colour, BrushStyle::Solid};
    c.Polygon(shape);
    drawnRuns.push_back({k, true, shape});
    return;
  }
  const int32_t width = k == 0 ? d.lineThickness + thicknessStep
                               : k == 1 ? d.lineThickness : std::max(0, d.lineThickness - thicknessStep);
  c.pen = Pen{colour, width, PenStyle::Solid};
  // A missing value breaks the line.
  std::vector<vxgdi::Point> run;
  // Drawn as joined segments: some metafile readers fill a polyline with the brush in force.
  auto flush = [&] {
    // A single value between two gaps has no segment and leaves no mark.
    if (run.size() >= 2) {
      c.MoveTo(run[0].x, run[0].y);
      for (size_t i = 1; i < run.size(); ++i) c.LineTo(run[i].x, run[i].y);
      drawnRuns.push_back({k, false, run});
    }
    run.clear();
  };
  for (const CurvePoint &p : pts) {
    if (p.gap) flush();
    else run.push_back({p.x, p.y});
  }
  flush();
}

// The order is fixed: ranges, overrides, measuring, scales, points, drawing. Mode 1 also writes
// the page to a file; other modes end once it has been shown. Most errors return before lastPage
// is replaced, so the former page then stays.
int32_t LineDiagramModel::DrawLineDiagram(int mode) {
  writtenFile.clear();
  paramsChanged = false;
  // Has to be cleared before the scan, which keeps a name already present.
  lineNames = {};
  scale.clear();
  if (!rasterFile.empty() && ReadNamedScale(rasterFile, scale) != 0) {
    PushErr(kLdScanFailed, 0, rasterFile);  // drawn without the scale
    scale.clear();
  }
  if (int32_t r = ScanLineRanges(); r != 0) return PushErr(r, kLdScanFailed, sourceFile);
  ClearErrorStack();
  CurveAxes &a = axes;
  const LineDiagramSettings &d = LineDiagram;
  // Overrides of the axis dialog.
  if (overridden[0]) a.xMin = overrides[0];
  if (overridden[1]) a.xMax = overrides[1];
  for (int i : {2, 5}) {
    if (!overridden[i]) continue;
    // A step of 0 is no step: the override is dropped and the computed one stays.
    if (overrides[i] == 0) overridden[i] = false;
    else (i == 2 ? a.xStep : a.yStep) = overrides[i];
  }
  if (overridden[3]) a.yMin = overrides[3];
  bool yMaxUsed = false;
  if (overridden[4]) {
    // A top below that of the data is accepted just when an X end is overridden as well, since the
    // part shown may then lie lower.
    if (overrides[4] >= a.yMax || overridden[0] || overridden[1]) {
      a.yMax = overrides[4];
      yMaxUsed = true;
    } else {
      overridden[4] = false;
    }
  }
  // Room above the highest value; a negative top grows too instead of moving into the data.
  if (!yMaxUsed) a.yMax += std::fabs(a.yMax) / 10;
  double xRange = a.xMax - a.xMin, yRange = a.yMax - a.yMin;
  // The ranges divide the plot's width and height below, so 0 must not get through.
  if (xRange == 0) xRange = 1;
  if (yRange == 0) yRange = 1;
  const double xStep = d.noXScale ? 0 : a.xStep;

  ChartPageSettings &ps = PageSettings;
  ComputePageGeometry(ps.noMargins);
  const PageGeometryRec &g = PageGeometry;
  // This first page serves for measuring text and is replaced before the drawing, so nothing put
  // on it reaches the result.
  auto page = std::make_shared<vxgdi::Page>(CreatePageMetafile());
  const bool strip = !rasterFile.empty() && !scale.empty();
  int32_t xLabels = 0, plotTop = 0;
  // Inside the frame, below the comment box: the titles and the legend above the plot, the
  // value labels left of and below it, the strip of scale names and the X title under them;
  // the axes move in (from the inner margins) to give them their room.
  vxgdi::Rect area = InsideFrame();
  const int n = lineNames[0].empty() ? 0 : lineNames[1].empty() ? 1 : lineNames[2].empty() ? 2 : 3;
  struct LegendBox {
    vxgdi::Rect box;
    int32_t h = 0;
    std::array<std::string, 3> names;
  } legend;
  {
    Canvas m(*page);
    area.top = BelowCommentBox(m, area.left, area.right, area.top);
    SetChartFont(m, d.textFont, RoundedFontSize(d.textPt), d.textColour);
    const int32_t q = m.TextHeight("Q");
    xLabels = XAxisLabelRoom(m, d.helpLineXLen);
    const int32_t yRoom = YAxisLabelRoom(m, a.yMin, a.yMax, a.yStep, d.helpLineYLen, d.decPointY);
    const int32_t xEnd = xStep > 0 ? XAxisEndRoom(m, a.xMin, a.xMax, xStep, d.decPointX) : 0;
    const int32_t halfLabel = q / 2 + 1;
    // Must match the places used in the drawing. With q = 40 and helpLineXLen = 20 the strip
    // starts 72 below the axis and the title 72 + 40 + 16 = 128 below it, which is the room
    // reserved here.
    int32_t below = strip ? (d.noXScale ? 10 : q + d.helpLineXLen + 12) + q + 16 : xLabels + 10;
    // The legend's names, each shortened to what the area leaves beside its sample line.
    int32_t widest = 0;
    for (int k = 0; k < n; ++k) {
      legend.names[k] = ShortenToRoom(m, lineNames[k], area.right - area.left - 150);
      widest = std::max(widest, m.TextWidth(legend.names[k]));
    }
    legend.h = q;
    SetChartFont(m, d.labelFont, RoundedFontSize(d.labelPoint), d.labelColour);
    below += DrawXTitle(m, d.xLabel, area, 0, false);
    // The inner margins are minimums: the axes move further in when labels, strip or title need
    // more.
    x0_ = std::max(g.offsetX + ps.leftInnerMargin * 10, area.left + std::max(yRoom, xEnd));
    y0_ = std::min(g.offsetY + g.printHeight - ps.bottomInnerMargin * 10, area.bottom - below);
    right_ = area.right - xEnd;
    edge_ = area.right;
    int32_t titles = DrawChartTitles(m, d.header, d.yLabel, x0_, area, false);
    if (n > 0) {
      const int32_t top = titles > area.top ? titles + 10 : area.top;
      // Each name takes two text heights. The 150 beside the widest name are 130 up to the text
      // and 20 after it.
      legend.box = {area.right - widest - 150, top, area.right, top + 2 * q * n + q / 4};
      titles = legend.box.bottom;
    }
    plotTop = (titles > area.top ? titles + 10 : area.top) + halfLabel;
  }
  page = std::make_shared<vxgdi::Page>(CreatePageMetafile());
  yTop_ = plotTop;
  // At least one page unit is assumed, so a page too small for its labels still gives a positive
  // scale.
  xScale_ = std::max(1, right_ - x0_) / xRange;
  yScale_ = std::max(1, y0_ - plotTop) / yRange;
  if (int32_t r = BuildPoints(); r != 0) return r;
  const int32_t right = right_;
  {
    Canvas c(*page);
    DrawPageBackground(c, mode == 1, -1, -1, -1);
    c.pen = Pen{d.lineColour, d.legLineThickness, PenStyle::Solid};
    c.MoveTo(x0_, plotTop);
    c.LineTo(x0_, y0_);
    c.LineTo(right, y0_);
    c.brush.style = BrushStyle::Clear;
    SetChartFont(c, d.labelFont, RoundedFontSize(d.labelPoint), d.labelColour);
    DrawChartTitles(c, d.header, d.yLabel, x0_, area, true);
    SetChartFont(c, d.textFont, RoundedFontSize(d.textPt), d.textColour);
    DrawXAxisTicks(c, x0_, y0_, a.xMin, a.xMax, xStep, xRange, xScale_, d.helpLineXLen, d.decPointX);
    DrawYAxisTicks(c, x0_, y0_, a.yMin, a.yMax, a.yStep, yRange, yScale_, d.helpLineYLen, d.decPointY, 0,
                   x0_ - g.offsetX);

    // Graph lines; a second series is drawn with its own number of points.
    const size_t all = static_cast<size_t>(-1);
    // After a reset, list 2 holds the second series alone and is drawn whole, even when the file
    // had no second column.
    DrawGraphLine(c, resetSeen ? firstSeriesCount : all, 0, d.line1Color);
    if (line2Present || resetSeen) DrawGraphLine(c, all, 1, d.line2Color);
    if (line3Present) DrawGraphLine(c, resetSeen ? firstSeriesCount : all, 2, d.line3Color);

    // The named X positions, each name in its cell up to the next one.
    SetChartFont(c, d.textFont, RoundedFontSize(d.textPt), d.textColour);
    const int32_t q = c.TextHeight("Q");
    int32_t t = 0;
    if (strip) {
      c.pen = Pen{vxgdi::kBlack, 2, PenStyle::Solid};
      c.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
      // Stays 0 without a strip, by which the X title finds its place further down.
      t = d.noXScale ? y0_ + 10 : y0_ + q + d.helpLineXLen + 12;
      if (d.legendBox) c.Rectangle(x0_, t, right, t + q + 8);
      for (size_t i = 0; i < scale.size(); ++i) {
        const ScaleEntry &e = scale[i];
        const int32_t x = PageX(e.value);
        if (x < x0_ || x >= right) continue;
        // "#" draws no divider. An empty name, "-" or one starting with "=" draws the divider
        // without text.
        if (d.legendBox && e.name != "#") {
          c.pen = Pen{vxgdi::kBlack, 2, PenStyle::Solid};
          c.MoveTo(x, t + 1);
          c.LineTo(x, t + q + 7);
          if (!e.name.empty() && e.name != "-" && e.name[0] != '=') {
            // The cell ends at the next entry drawn with its line.
            int32_t end = right;
            for (size_t j = i + 1; j < scale.size(); ++j) {
              // With A at 100, "#" at 150 and B at 200, the name A may use the room up to 200.
              const int32_t xj = PageX(scale[j].value);
              if (scale[j].name != "#" && xj > x && xj < right) {
                end = xj;
                break;
              }
            }
            const std::string shown = ShortenToRoom(c, e.name, end - x - 10);
            c.brush.style = BrushStyle::Clear;
            if (!shown.empty()) c.TextOut(x + 5, t + 4, shown);
          }
        }
        // The raster line runs from the axis to the highest value at this x; entries that matched
        // no data line get none.
        if (d.drawRaster && e.highest != kLdUnmatched) {
          c.pen = Pen{vxgdi::kBlack, 1, PenStyle::Solid};
          c.MoveTo(x, y0_);
          c.LineTo(x, e.highest);
        }
      }
    }

    // Value labels over the points.
    if (d.lineLabel) {
      SetChartFont(c, d.lLabelFont, RoundedFontSize(d.lLabelPoint), d.lLabelColour);
      c.brush.style = BrushStyle::Clear;
      DrawnRoom room(*page);
      // In step mode the label is centred half a unit on, over the held stretch instead of its
      // start.
      const int32_t dx = d.rectangleMode ? Nearest(xScale_) / 2 : 0;
      bool reset = false;
      for (const CurveLine &l : data) {
        if (l.kind == CurveLineKind::Reset) {
          reset = true;
          continue;
        }
        const int32_t px = PageX(l.x);
        if (px < x0_ || px > right) continue;
        for (int k = 0; k < 3; ++k) {
          // After a reset the first column is the second series, so it alone is labelled.
          if ((k == 1 && !line2Present) || (k == 2 && !line3Present) || (reset && k > 0)) continue;
          const double v = l.y[k];
          if (Missing(v) || v == 0) continue;
          const std::string s = ChartValueText(v, -1);
          const int32_t py = PageY(v);
          const int32_t th = c.TextHeight(s);
          PlaceFreeLabel(c, room, {px + dx, py, px + dx, py}, 10, s, area,
                         [&](int32_t w) { return vxgdi::Point{px + dx - w / 2, py - th - 10}; });
        }
      }
    }

    // Legend, above the plot at the right.
    if (n > 0) {
      SetChartFont(c, d.textFont, RoundedFontSize(d.textPt), d.textColour);
      const int32_t h = legend.h, left = legend.box.left;
      c.pen = Pen{vxgdi::kBlack, 2, PenStyle::Solid};
      c.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
      c.Rectangle(legend.box);
      const int32_t colours[3] = {d.line1Color, d.line2Color, d.line3Color};
      for (int k = 0; k < n; ++k) {
        const int32_t yk = legend.box.top + k * 2 * h + h / 2;
        c.pen = Pen{vxgdi::kBlack, 2, PenStyle::Solid};
        c.brush.style = BrushStyle::Clear;
        c.Rectangle(left + 20, yk, left + 120, yk + 50);
        c.pen = Pen{colours[k], 10, PenStyle::Solid};
        c.MoveTo(left + 30, yk + 25);
        c.LineTo(left + 110, yk + 25);
        c.TextOut(left + 130, yk + (50 - h) / 2, legend.names[k]);
      }
    }
    if (ps.showComments) DrawCommentBox(c);

    c.brush.style = BrushStyle::Clear;
    SetChartFont(c, d.labelFont, RoundedFontSize(d.labelPoint), d.labelColour);
    DrawXTitle(c, d.xLabel, area, t == 0 ? y0_ + xLabels + 10 : t + q + 16, true);
  }
  // Once a reading: the lines the file has beyond the three drawn.
  if (!linesLeftOut.empty()) {
    std::string names;
    for (const int k : linesLeftOut) names += (names.empty() ? "" : ", ") + IntStr(k);
    // Pushed as a message, not returned: the diagram counts as drawn.
    PushErr(kLdLinesLeftOut, 0, names);
  }
  lastPage = page;
  if (showPage) showPage(page);
  if (mode != 1) return 0;
  std::string name = ChartFiles.targetFile;
  const int32_t format = ps.fileFormat == 4 ? 1 : ps.fileFormat;
  if (format < 0 || format > 3) return PushErr(kLdWritePage, 0, name);
  const ChartPageWrite w = WriteChartPage(*page, format, name, writeImage);
  // Stored back before the result is tested, so the target name follows the call even when writing
  // failed.
  ChartFiles.targetFile = name;
  if (w.noPicture) return PushErr(kLdNoPicture, 0, name);
  if (w.error != 0) {
    // For these formats the error number goes into the text; for the others it is passed on as an
    // error id.
    if (format <= 1) return PushErr(kLdWritePage, 0, name + " (" + IntStr(w.error) + ")");
    return PushErr(kLdWritePage, w.error, name);
  }
  // Set after a complete write alone; it was emptied at the start, so an empty name means that
  // this run wrote no file.
  writtenFile = name;
  return 0;
}
