/*
 * Turns a text data file into a diagram page of points, lines and areas. DrawDiagram drives the
 * work: it rescans the file on every call, measures the text, fixes the origin and scales, draws
 * axes and items, and places the item labels after them. The scan feeds each line through
 * ReadDiagramLine and ParseDiagramLine, keeps the drawable ones in items and derives the axes from
 * their values. PageX and PageY combine those axes with the origin and scales, so they match the
 * page only once a drawing has set both. Titles from the file go into the shared PointDiagram
 * settings, not into the model.
 */
#include "charts/PDia2.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "charts/ChartLineError.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "charts/PointDiagramParams.h"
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
constexpr int32_t kDefaultWidth = 5;  // 0.5 mm for an item without its own width

// Page positions stay within what a page can hold, whatever the axis overrides are.
bool StartsWith(const std::string &upper, size_t at, std::string_view word) {
  // The size check comes first because compare throws when its start lies past the end: a bare
  // "DATA" tested at position 5 gives false. A text shorter than the word simply compares unequal.
  return at <= upper.size() && upper.compare(at, word.size(), word) == 0;
}

// Cuts the next ";"-closed field off the front of rest. The last field of a line needs no
// ";" (a y value that ends the line is read, not taken as 0).
std::string CutField(std::string &rest) {
  // Without a ";" the whole remainder is the field and rest becomes empty, so further cuts return
  // empty fields.
  const size_t semi = rest.find(';');
  std::string field = rest.substr(0, semi);
  rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
  return field;
}

// One coordinate field: a value, or two joined by "#". On a failure place says which part.
int32_t ReadCoordinate(const std::string &field, double &a, double &b, int32_t &place) {
  // "3#7" gives a = 3 and b = 7, and a plain "3" gives 3 for both. The two ends are not sorted, so
  // b may be the smaller. place is set before each parse so that a failure names the part that was
  // being read.
  const size_t hash = field.find('#');
  int32_t r = 0;
  if (hash == std::string::npos) {
    place = kPdSingleValue;
    if ((r = ParseReal(field, a)) != 0) return r;
    b = a;
    return 0;
  }
  place = kPdRangeFirst;
  if ((r = ParseReal(field.substr(0, hash), a)) != 0) return r;
  place = kPdRangeSecond;
  return ParseReal(field.substr(hash + 1), b);
}

void WidenTo(double v, double &min, double &max) {
  min = std::min(min, v);
  max = std::max(max, v);
}

}  // namespace

void OpenDiagramRange(double &min, double &max) {
  // A single value of 50 opens to 45..55, and the 7 % margin of 0.7 makes it 44.3..55.7. For -50
  // the tenths move the limits past each other (-45 and -55), hence the swap. A value of 0 has no
  // tenth and stays 0..0, which the scan then reports as an empty range.
  if (max - min == 0) {
    min -= min / 10;
    max += max / 10;
    if (min > max) std::swap(min, max);
  }
  const double margin = std::fabs(max - min) * 0.07;
  min -= margin;
  max += margin;
}

int32_t DiagramLine::Colour() const {
  const std::string t = TrimmedCopy(colourText);
  int32_t c = 0;
  if (t.empty() || !ParseHex(t, c)) return -1;
  return c;
}

// Negative widths also give -1, so a caller needs only the test for >= 0 before falling back to
// its default.
int32_t DiagramLine::Width() const {
  const std::string t = TrimmedCopy(widthText);
  int32_t w = 0;
  if (t.empty() || ParseInt(t, w) != 0 || w < 0) return -1;
  return w;
}

// ---------------------------------------------------------------------------------------------
void PointDiagramModel::ParameterLine(const std::string &text) {
  // Comment lines are taken first; only what is not one is tried as a parameter.
  if (AddCommentLine(text)) return;
  if (ApplyParameterLine(PointDiagramParams(), text)) paramsChanged = true;
}

int32_t PointDiagramModel::ParseDiagramLine(const std::string &text, DiagramLine &line) {
  // The scan reuses one DiagramLine for the whole file, so it is reset here; otherwise a title or
  // "#" line would still carry the previous item and be stored again.
  line = DiagramLine{};
  if (text.empty() || text[0] == ';') return 0;
  if (text[0] == '#') {
    if (firstReading) ParameterLine(text);
    return 0;
  }
  // The upper-case copy serves only to recognise keywords. Fields and labels are cut from text,
  // which keeps their case.
  const std::string upper = UpperCopy(text);
  if (StartsWith(upper, 0, "DATA")) {
    line.data = true;
    // The item word is looked for at position 5, after "DATA" and one separator that is not
    // checked. An unknown word leaves the item as None: its coordinates are still parsed and can
    // fail, but the scan does not store it.
    if (StartsWith(upper, 5, "POINT")) line.item = DiagramItem::Point;
    else if (StartsWith(upper, 5, "LINE")) line.item = DiagramItem::Line;
    else if (StartsWith(upper, 5, "AREA")) line.item = DiagramItem::Area;
    std::string rest = text;
    CutField(rest);  // the keyword
    int32_t place = 0;
    // x must be cut before y, since each CutField call consumes the front of rest. A failure
    // pushes two entries: the part of the coordinate with the line's number and text, then the
    // field it belongs to.
    for (auto [from, to, field] : {std::tuple{&line.x1, &line.x2, kPdXField}, std::tuple{&line.y1, &line.y2, kPdYField}})
      if (int32_t r = ReadCoordinate(CutField(rest), *from, *to, place); r != 0) {
        PushChartLineError(r, place, 6, lineNo, text);
        return PushErr(r, field, "");
      }
    // The rest is the label; ";" and 7 characters of colour, then ";" and 6 of width,
    // are taken out of it.
    size_t semi = rest.find(';');
    // The colour is cut by count, not up to the next ";". From "Peak; 0000FF;12" it takes the
    // seven characters " 0000FF", leaving "Peak;12"; then the width takes "12" and the label is
    // "Peak". Text beyond the counted characters is joined back onto the label.
    if (semi != std::string::npos) {
      line.colourText = rest.substr(semi + 1, 7);
      rest.erase(semi, 1 + line.colourText.size());
      semi = rest.find(';');
      if (semi != std::string::npos) {
        line.widthText = rest.substr(semi + 1, 6);
        rest.erase(semi, 1 + line.widthText.size());
      }
    }
    line.label = rest;
    return 0;
  }
  if (StartsWith(upper, 0, "LABEL")) {
    std::string *title = nullptr;
    int32_t passedOn = 0;
    PointDiagramSettings &d = PointDiagram;
    if (StartsWith(upper, 6, "HEAD")) title = &d.header, passedOn = kPdLabelHead;
    else if (StartsWith(upper, 6, "X")) title = &d.xLabel, passedOn = kPdLabelX;
    else if (StartsWith(upper, 6, "Y")) title = &d.yLabel, passedOn = kPdLabelY;
    if (!title) return 0;
    LineField f;
    if (int32_t r = ReadLineField(text, ';', 'S', 2, f, false); r != 0) return PushChartLineError(r, passedOn, 6, lineNo, text);
    // Title lines are parsed on every scan, but the first one found fills the setting and later
    // scans leave it alone.
    if (title->empty()) *title = f.s;  // a title typed in the window stays
  }
  return 0;
}

int32_t PointDiagramModel::ReadDiagramLine(TextFile &file, DiagramLine &line) {
  std::string text;
  while (true) {
    if (!ReadTextLine(file, text, 255)) return kPdEndOfFile;
    // Skipped lines are counted too, so lineNo is the line's position in the file when an error is
    // reported.
    ++lineNo;
    if (!text.empty() && text[0] != ';') break;
  }
  return ParseDiagramLine(text, line);
}

int32_t PointDiagramModel::ScanDiagramRanges() {
  std::string name = sourceFile;
  TextFile f;
  int32_t r = OpenTextFile(name, f, true, true, 0);
  if (r != 0) return PushErr(r, kPdDataOpen, sourceFile);
  lineNo = 0;
  // The comment list is emptied only when the "#" lines are about to be read again; on later scans
  // nothing would refill it.
  if (firstReading) CommentLines = CommentLineList{};
  items.clear();
  double xMin = kStartMin, xMax = kStartMax, yMin = kStartMin, yMax = kStartMax;
  DiagramLine line;
  while ((r = ReadDiagramLine(f, line)) == 0) {
    // Title, "#" and unknown DATA lines also return 0 from the reader, so they are passed over
    // here without ending the loop.
    if (line.item == DiagramItem::None) continue;
    // The written values, also the ends of a point's ranges.
    WidenTo(line.x1, xMin, xMax);
    WidenTo(line.x2, xMin, xMax);
    WidenTo(line.y1, yMin, yMax);
    WidenTo(line.y2, yMin, yMax);
    items.push_back(line);
  }
  CloseFileQuiet(f);
  // Cleared even when the reading stopped at a bad line, but not when the file could not be
  // opened. To have the "#" lines of another file applied, firstReading must be set again.
  firstReading = false;
  // The loop ends only on a nonzero result, and the end mark is the one such result that means
  // success.
  if (r != kPdEndOfFile) return PushErr(r, kPdScanRead, sourceFile);
  if (items.empty()) return PushErr(kPdNoData, 0, sourceFile);
  OpenDiagramRange(xMin, xMax);
  OpenDiagramRange(yMin, yMax);
  // A range too wide for a double cannot be drawn either.
  if (xMin == xMax || !std::isfinite(xMax - xMin)) return PushErr(kPdXRangeEmpty, 0, "");
  if (yMin == yMax || !std::isfinite(yMax - yMin)) return PushErr(kPdYRangeEmpty, 0, "");
  const PointDiagramSettings &d = PointDiagram;
  // Axes are replaced only after all checks have passed, so a failed scan keeps the old ones,
  // although items has already been refilled.
  axes = DiagramAxes{};
  NiceAxisStep(axes.xStep, xMax, xMin, d.helpLineXNum, true);
  NiceAxisStep(axes.yStep, yMax, yMin, d.helpLineYNum, true);
  axes.xMin = xMin;
  axes.xMax = xMax;
  axes.yMin = yMin;
  axes.yMax = yMax;
  return 0;
}

int32_t PointDiagramModel::PageX(double v) const { return x0_ + Nearest((v - axes.xMin) * xScale_); }
// Page y grows downwards, so the scaled distance is subtracted: with y0_ = 1000, yMin = 0 and
// yScale_ = 5, the value 40 lies at 800.
int32_t PointDiagramModel::PageY(double v) const { return y0_ - Nearest((v - axes.yMin) * yScale_); }

int32_t PointDiagramModel::DrawDiagram(int mode) {
  // Cleared before anything can fail, so a non-empty name means that this call wrote the file.
  writtenFile.clear();
  paramsChanged = false;
  if (int32_t r = ScanDiagramRanges(); r != 0) return PushErr(r, kPdScanFailed, sourceFile);
  DiagramAxes &a = axes;
  // The order must match overrides and overridden: index 4 is Y max, which the test below relies
  // on. Steps were chosen during the scan and are not recomputed for an overridden limit.
  double *limits[6] = {&a.xMin, &a.xMax, &a.xStep, &a.yMin, &a.yMax, &a.yStep};
  for (int i = 0; i < 6; ++i)
    if (overridden[i]) *limits[i] = overrides[i];
  // Room above the highest value; a negative top grows too instead of moving into the data.
  if (!overridden[4]) a.yMax += std::fabs(a.yMax) / 10;
  const double xRange = a.xMax - a.xMin, yRange = a.yMax - a.yMin;

  const PointDiagramSettings &d = PointDiagram;
  const ChartPageSettings &ps = PageSettings;
  ComputePageGeometry(ps.noMargins);
  const PageGeometryRec &g = PageGeometry;
  auto page = std::make_shared<vxgdi::Page>(CreatePageMetafile());
  {
    // The canvas lives in its own block and is gone before the page is shown or saved.
    Canvas c(*page);
    // Inside the frame: the value labels left of and below the axes, the titles above them and
    // the X title under the labels; the axes move in to give them their room.
    const vxgdi::Rect area = InsideFrame();
    SetChartFont(c, d.textFont, RoundedFontSize(d.textPt), d.textColour);
    const int32_t yRoom = YAxisLabelRoom(c, a.yMin, a.yMax, a.yStep, d.helpLineYLen, d.decPointY);
    const int32_t xLabels = XAxisLabelRoom(c, d.helpLineXLen);
    const int32_t xEnd = XAxisEndRoom(c, a.xMin, a.xMax, a.xStep, d.decPointX);
    const int32_t halfLabel = c.TextHeight("0") / 2 + 1;
    // The left side needs the larger of the two rooms, not their sum, because the Y labels and the
    // end room of the X axis share the same strip.
    x0_ = area.left + std::max(yRoom, xEnd);
    SetChartFont(c, d.labelFont, RoundedFontSize(d.labelPoint), d.labelColour);
    // Titles are measured here and drawn further down by the same function with true. Font and
    // size must be the same in both calls, or the room kept would not fit the text.
    const int32_t titles = DrawChartTitles(c, d.header, d.yLabel, x0_, area, false);
    // With titles = 300 and a text height of 40 the plot starts at 300 + 10 + 21 = 331. The half
    // label height leaves space for a value label at the very top of the axis.
    const int32_t plotTop = (titles > area.top ? titles + 10 : area.top) + halfLabel;
    yTop_ = plotTop;
    SetChartFont(c, d.labelFont, CutFontSize(d.labelPoint), d.labelColour);
    const int32_t xTitle = DrawXTitle(c, d.xLabel, area, 0, false);
    // The gap of 10 is used again where the X title is drawn. With area.bottom = 2000, xLabels =
    // 80 and xTitle = 50, y0_ is 1860 and the title starts at 1950, ending on the area's lower
    // edge.
    y0_ = area.bottom - xLabels - (xTitle > 0 ? xTitle + 10 : 0);
    const int32_t plotWidth = std::max(1, area.right - xEnd - x0_), plotHeight = std::max(1, y0_ - plotTop);
    // Overrides are applied after the scan's check for empty ranges, so a range can be 0 here;
    // dividing by 1 then avoids a division by zero.
    xScale_ = plotWidth / (xRange == 0 ? 1 : xRange);
    yScale_ = plotHeight / (yRange == 0 ? 1 : yRange);
    DrawPageBackground(c, mode == 1, -1, -1, -1);
    // Axes.
    c.pen = Pen{d.lineColour, d.lineThickness, PenStyle::Solid};
    c.MoveTo(x0_, plotTop);
    c.LineTo(x0_, y0_);
    c.LineTo(x0_ + plotWidth, y0_);
    // Header and Y title.
    c.brush.style = BrushStyle::Clear;
    SetChartFont(c, d.labelFont, RoundedFontSize(d.labelPoint), d.labelColour);
    DrawChartTitles(c, d.header, d.yLabel, x0_, area, true);
    // Ticks and value labels.
    SetChartFont(c, d.textFont, RoundedFontSize(d.textPt), d.textColour);
    DrawXAxisTicks(c, x0_, y0_, a.xMin, a.xMax, a.xStep, xRange, xScale_, d.helpLineXLen, d.decPointX);
    DrawYAxisTicks(c, x0_, y0_, a.yMin, a.yMax, a.yStep, yRange, yScale_, d.helpLineYLen, d.decPointY, 0,
                   x0_ - g.offsetX);
    // X title, right-aligned under the value labels.
    c.brush.style = BrushStyle::Clear;
    SetChartFont(c, d.labelFont, CutFontSize(d.labelPoint), d.labelColour);
    DrawXTitle(c, d.xLabel, area, y0_ + xLabels + 10, true);

    // First pass: the items.
    c.brush = Brush{d.pointCol, BrushStyle::Solid};
    for (const DiagramLine &l : items) {
      const int32_t colour = l.Colour(), width = l.Width();
      c.pen = Pen{colour >= 0 ? colour : vxgdi::kBlack, width >= 0 ? width : kDefaultWidth, PenStyle::Solid};
      if (l.item == DiagramItem::Line) {
        const int32_t px2 = PageX(l.x2), py2 = PageY(l.y2);
        c.MoveTo(PageX(l.x1), PageY(l.y1));
        c.LineTo(px2, py2);
      } else if (l.item == DiagramItem::Area) {
        int32_t px1 = PageX(l.x1), px2 = PageX(l.x2), py1 = PageY(l.y1), py2 = PageY(l.y2);
        if (px1 > px2) std::swap(px1, px2);
        // After the swaps py1 is the lower edge, with the larger page y, whichever way round the
        // file gave the range.
        if (py1 < py2) std::swap(py1, py2);
        c.Rectangle(px1, py2, px2, py1);
      } else {
        const int32_t pc = colour >= 0 ? colour : d.pointCol;
        c.pen.colour = pc;
        // Even point types are filled and odd ones white inside; types 0 and 1 are round, 2 and
        // above square.
        c.brush = Brush{d.pointType % 2 == 0 ? pc : vxgdi::kWhite, BrushStyle::Solid};
        const int32_t px = PageX(l.X()), py = PageY(l.Y()), h = d.pointSize / 2;
        if (d.pointType < 2) c.Ellipse(px - h, py - h, px + h, py + h);
        else c.Rectangle(px - h, py - h, px + h, py + h);
      }
    }
    if (paramsChanged && paramsRead) paramsRead();

    // Second pass: the labels of lines, points and areas, each where it meets nothing drawn
    // (beside its point, else left of, above or below it), shortened when no place holds it
    // whole.
    DrawnRoom room(*page);
    int corner = 0;
    // The items need a pass of their own before this one: room is taken from the finished drawing,
    // so a label also avoids items that come later in the file.
    for (const DiagramLine &l : items) {
      c.brush.style = BrushStyle::Clear;
      if (l.item == DiagramItem::Line) {
        const int32_t px2 = PageX(l.x2), py2 = PageY(l.y2);
        SetChartFont(c, d.pointFont, CutFontSize(d.pointFontSize), d.pointFontColour);
        PlaceFreeLabel(c, room, {px2, py2, px2, py2}, std::max(d.boxLabelXDistance, 10), l.label, area, [&](int32_t) {
          return vxgdi::Point{px2 + d.boxLabelXDistance, py2 - d.boxLabelYDistance};
        });
      } else if (l.item == DiagramItem::Point) {
        if (!d.pointLabel) continue;
        SetChartFont(c, d.pointFont, CutFontSize(d.pointFontSize), d.pointFontColour);
        const int32_t px = PageX(l.X()), py = PageY(l.Y()), h = d.pointSize / 2;
        const int32_t th = c.TextHeight(l.label);
        // The gap is counted from the point's edge: a size of 40 gives h = 20 and a gap of 20,
        // which matches the preferred place 40 right of the centre.
        PlaceFreeLabel(c, room, {px - h, py - h, px + h, py + h}, std::max(d.pointSize - h, 10), l.label, area,
                       [&](int32_t) { return vxgdi::Point{px + d.pointSize, py - th / 2}; });
      } else if (l.item == DiagramItem::Area && d.arrangeBoxLabel != 0) {
        int32_t px1 = PageX(l.x1), px2 = PageX(l.x2), py1 = PageY(l.y1), py2 = PageY(l.y2);
        if (px1 > px2) std::swap(px1, px2);
        if (py1 < py2) std::swap(py1, py2);
        SetChartFont(c, d.boxLabelFont, CutFontSize(d.boxLabelPoint), d.boxLabelColour);
        if (d.arrangeBoxLabel == 1) {
          // In the area's corner when it holds the label, else beside the area.
          const int32_t x = px1 + d.boxLabelXDistance, y = py2 + d.boxLabelYDistance;
          // The distance is kept on both sides: an area from 100 to 400 with a distance of 20
          // starts the text at 120 and leaves it 260.
          const std::string inside = ShortenToRoom(c, l.label, px2 - d.boxLabelXDistance - x);
          const vxgdi::Rect ink = TextInk(c, x, y, inside);
          if (!inside.empty() && ink.bottom < py1 && room.Free(ink, area)) {
            c.TextOut(x, y, inside);
            room.Take(ink);
          } else {
            PlaceFreeLabel(c, room, {px1, py2, px2, py1}, 10, l.label, area);
          }
          continue;
        }
        // With swapBoxLabel successive areas start at corners 1, 2, 3, 4, 1 and so on. The start
        // does not depend on the corner where the previous label finally found room.
        corner = d.swapBoxLabel ? corner % 4 + 1 : 1;
        // At its corner, else at the next corner that has room for it, with its leader line.
        const int32_t len = d.labelPoint;
        // Starting from corner 3 the turns try 3, 4, 1, 2. When none has room, the area gets
        // neither label nor leader line.
        for (int turn = 0; turn < 4; ++turn) {
          vxgdi::Point from, to, shift;
          switch ((corner - 1 + turn) % 4 + 1) {
            case 1: from = {px1, py2}, to = {px1 - len, py2 + len}, shift = {0, 0}; break;
            case 2: from = {px1, py1}, to = {px1 - len, py1 - len}, shift = {-25, -100}; break;
            case 3: from = {px2, py1}, to = {px2 + len, py1 - len}, shift = {25, -50}; break;
            default: from = {px2, py2}, to = {px2 + len, py2 + len}, shift = {25, -25}; break;
          }
          // The leader line is entered in a copy, so a corner that fails leaves no trace in room;
          // the copy replaces room only after the label has been drawn.
          DrawnRoom tried = room;
          tried.AddLine(from, to, 6);
          vxgdi::Point at;
          std::string shown;
          if (!FindFreeLabel(c, tried, {to.x, to.y, to.x, to.y}, 15, l.label, area,
                             [&](int32_t) { return vxgdi::Point{to.x + shift.x, to.y + shift.y}; }, at, shown))
            continue;
          c.pen = Pen{d.labelColour, 10, PenStyle::Solid};
          c.MoveTo(from.x, from.y);
          c.LineTo(to.x, to.y);
          c.TextOut(at.x, at.y, shown);
          tried.Take(TextInk(c, at.x, at.y, shown));
          room = tried;
          break;
        }
      }
    }
    DrawCommentBox(c);
  }
  lastPage = page;
  if (showPage) showPage(page);
  if (mode == 1) {
    std::string name = ChartFiles.targetFile;
    // The page has already been kept and shown, so a failed write loses only the file.
    if (int32_t r = SavePageMetafile(*page, name, 0, 0); r != 0)
      return PushErr(kPdWritePage, 0, name + " (" + IntStr(r) + ")");
    writtenFile = PageMetafileName(name);
  }
  return 0;
}
