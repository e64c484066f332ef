/*
 * Draws what the charts share on a recorded page (ground, frame, raster, comment box, titles, axis
 * ticks, wrapped text, free labels) and saves the page as a metafile or through an image writer.
 * Settings and geometry come from the globals PageSettings and PageGeometry, which are read at the
 * moment of drawing. Measuring and drawing share code: titles take a draw flag, and the comment
 * box has one rectangle function for both. Text too wide for its room is wrapped or shortened by
 * canvas width, so the font must be set first. For free labels, a DrawnRoom built from the page's
 * records knows the occupied places, and each placed label is added to it.
 */
#include "charts/HGrafikDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/HGrafikLib1.h"
#include "platform/gdi/VxFonts.h"
#include "support/HSfil2.h"
#include "support/hserr2.h"
#include "platform/gdi/VxMetafile.h"
#include "support/HSstr1.h"

using namespace vxgdi;

namespace {
// std::time takes an argument, so this wrapper gives it the signature the hook needs.
std::time_t SystemClock() { return std::time(nullptr); }
constexpr int kMaxBoxLines = 32;
// Space between a tick's end and its value label.
constexpr int32_t kLabelGap = 10;
}  // namespace

// Replacing the hook fixes the time printed on a page. It is called without a null test, so it
// must point to a function.
std::time_t (*ChartClockHook)() = SystemClock;

// Local time as HH:MM, for example "09:05". The remainders keep both numbers to two digits, so the
// text fits the small buffer.
std::string ChartStampTime() {
  std::time_t t = ChartClockHook();
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour % 100, tm.tm_min % 100);
  return buf;
}

// The mm fields count ten to one page unit: a page 2100 units wide gets mmWidth 21000.
// SavePageMetafile overwrites both when it saves under a name.
Page CreatePageMetafile() {
  Page page;
  page.width = PageGeometry.pageWidth;
  page.height = PageGeometry.pageHeight;
  page.mmWidth = page.width * 10;
  page.mmHeight = page.height * 10;
  return page;
}

std::string PageMetafileName(std::string_view fileName) {
  return NameOfKind(fileName, PageSettings.enhancedWmf ? 0 : 1);
}

// An empty name writes nothing and counts as success. A failed folder check returns before the
// page is changed and without pushing an error here; only a failed write is pushed with the file
// name.
int32_t SavePageMetafile(Page &page, std::string_view fileName, int32_t mmWidth,
                         int32_t mmHeight) {
  if (fileName.empty()) return 0;
  const std::string name = PageMetafileName(fileName);
  if (int32_t e = CheckOutputFolder(name)) return e;
  // A size of 0 takes the current paper. This has to happen before the write, as the writer is
  // handed the page with its size.
  page.mmWidth = mmWidth != 0 ? mmWidth : Nearest(CurrentPaper().width * 100);
  page.mmHeight = mmHeight != 0 ? mmHeight : Nearest(CurrentPaper().height * 100);
  // Reads the same flag as PageMetafileName, so the extension and the format agree only while the
  // flag stays unchanged between the two.
  const int32_t r = PageSettings.enhancedWmf ? WriteEmf(page, name) : WritePlaceableWmf(page, name);
  if (r != 0) PushErr(r, 0, name);  // the box names the file
  return r;
}

// The page rectangle is used only when usePage is set together with a or b; every other
// combination clips to the paper.
void SetPageClip(Canvas &canvas, bool usePage, bool a, bool b) {
  if (usePage && (a || b))
    canvas.SetClipRect({1, 1, PageGeometry.pageWidth, PageGeometry.pageHeight});
  else
    canvas.SetClipRect({1, 1, PaperWidth10(), PaperHeight10()});
}

// A thickness of -1 takes the frame from the settings, and a width of -1 puts the frame around the
// print area instead of a width by height box at the origin. The paper is filled first because it
// would cover the stamp, frame and raster. Font, pen and brush are left changed, so callers set
// their own afterwards.
void DrawPageBackground(Canvas &canvas, bool noFill, int32_t width, int32_t height,
                        int32_t thickness) {
  const ChartPageSettings &p = PageSettings;
  const PageGeometryRec &g = PageGeometry;
  int32_t paperW = PaperWidth10(), paperH = PaperHeight10();
  if (!noFill) {
    canvas.brush = Brush{p.paperColour, BrushStyle::Solid};
    canvas.pen = Pen{kWhite, 1, PenStyle::Solid};
    canvas.Rectangle(0, 0, paperW, paperH);
  }
  if (p.dateStamp > 0) {
    canvas.font = Font{};
    canvas.font.name = "Arial";
    canvas.font.colour = Rgb(0, 0, 255);
    canvas.font.SetPoints(std::trunc(9 * p.fontCorrection));
    canvas.brush.style = BrushStyle::Clear;
    canvas.TextOut(10, 10, TodayText() + " " + ChartStampTime());
  }
  if (thickness == -1) thickness = p.frameThickness;
  if (thickness > 0) {
    canvas.pen = Pen{p.frameColour, thickness, PenStyle::Solid};
    canvas.brush.style = BrushStyle::Clear;
    // A pen draws centred on its line, so the rectangle moves in by half: a frame 10 thick is
    // inset by 5 and stays within the area.
    int32_t half = thickness / 2;
    if (width == -1)
      canvas.Rectangle(g.offsetX + half, g.offsetY + half, g.printWidth + g.offsetX - half,
                       g.printHeight + g.offsetY - half);
    else
      canvas.Rectangle(half, half, width - half, height - half);
  } else if (!noFill && p.markArea) {
    // The dashed mark shows the area only where no frame does, and not when the fill is
    // suppressed.
    canvas.pen = Pen{Rgb(255, 0, 0), 1, PenStyle::Dash};
    canvas.brush.style = BrushStyle::Clear;
    if (width == -1)
      canvas.Rectangle(g.offsetX, g.offsetY, g.printWidth + g.offsetX, g.printHeight + g.offsetY);
    else
      canvas.Rectangle(0, 0, width, height);
    // Later drawing that changes only colour or width would otherwise come out dashed.
    canvas.pen.style = PenStyle::Solid;
  }
  if (p.raster > 0) {
    canvas.pen = Pen{8421504, 1, PenStyle::Solid};
    canvas.font = Font{};
    canvas.font.name = "Arial";
    canvas.font.SetPoints(16);
    // Ten page units for each raster unit: raster 5 gives a line every 50. The test above keeps s
    // positive, without which the loops would not end.
    int32_t s = p.raster * 10;
    for (int32_t y = s; y < paperH; y += s) {
      canvas.MoveTo(0, y);
      canvas.LineTo(paperW, y);
      // Labels count from the print area, not the paper edge: y 300 with offsetY 100 shows 20.
      // Lines left of or above the area get negative numbers. A raster of 4 or less is too dense
      // for labels.
      if (p.raster > 4) canvas.TextOut(10, y - 40, IntStr((y - g.offsetY) / 10));
    }
    for (int32_t x = s; x < paperW; x += s) {
      canvas.MoveTo(x, 0);
      canvas.LineTo(x, paperH);
      if (p.raster > 4) canvas.TextOut(x + 10, 10, IntStr((x - g.offsetX) / 10));
    }
  }
}

// Starts from a fresh Font so that no rotation, weight or style of the previous text carries over.
// An empty name means Arial.
void SetChartFont(Canvas &canvas, const std::string &name, int32_t points, int32_t colour, int32_t style) {
  canvas.font = Font{};
  canvas.font.name = name.empty() ? "Arial" : name;
  canvas.font.SetPoints(points);
  canvas.font.colour = colour;
  SetFontStyleFlags(canvas.font, style);
}

// The two differ in the fraction: 11 points at a correction of 0.8 is 8.8, which becomes 9 here
// and 8 in CutFontSize.
int32_t RoundedFontSize(int32_t pt) { return Nearest(pt * PageSettings.fontCorrection); }
int32_t CutFontSize(int32_t pt) { return static_cast<int32_t>(std::trunc(pt * PageSettings.fontCorrection)); }

namespace {
// Used for measuring and for drawing the box alike; a different font in one of them would make the
// text overrun its box.
void SetCommentFont(Canvas &canvas) {
  canvas.font = Font{};
  canvas.font.name = "Arial";
  canvas.font.SetPoints(18);
  canvas.font.colour = Rgb(0, 0, 255);
}
}  // namespace

// Returns an empty rectangle when comments are off or there are none, which callers detect by
// right <= left. The caller's font is put back, so it can be called in the middle of other
// drawing.
Rect CommentBoxRect(Canvas &canvas) {
  int n = CommentLines.Stored();
  if (!PageSettings.showComments || n <= 0) return {};
  const Font saved = canvas.font;
  SetCommentFont(canvas);
  int32_t h = canvas.TextHeight("Q");
  int32_t w = 0;
  for (int i = 0; i < n; ++i) w = std::max(w, canvas.TextWidth(CommentLines.lines[i]));
  canvas.font = saved;
  // The text starts at 30, 70, which leaves 10 units left, above and below and 20 on the right.
  // Two lines of height 60 give a bottom of 200, and the text ends at 190.
  return {20, 60, w + 50, h * n + 80};
}

// Moves a top edge under the comment box when the span left..right touches it. Only the top is
// known, so a text starting above the box is moved as well, even if it would end before it.
int32_t BelowCommentBox(Canvas &canvas, int32_t left, int32_t right, int32_t top) {
  const Rect box = CommentBoxRect(canvas);
  if (box.right <= box.left || right < box.left || left > box.right || top > box.bottom) return top;
  return box.bottom + 10;
}

// Shrinks the shared print area from above and keeps its bottom edge where it was. Calling it
// again changes nothing, as the area then starts 10 below the box.
void PrintAreaBelowCommentBox() {
  PageGeometryRec &g = PageGeometry;
  // An empty page serves only to get a canvas that can measure text.
  Page probe;
  Canvas c(probe);
  const int32_t moved = BelowCommentBox(c, g.offsetX, g.offsetX + g.printWidth, g.offsetY) - g.offsetY;
  // When the box would take the whole height, the area stays as it is rather than become empty or
  // negative.
  if (moved <= 0 || moved >= g.printHeight) return;
  g.offsetY += moved;
  g.printHeight -= moved;
}

void DrawCommentBox(Canvas &canvas) {
  const Rect box = CommentBoxRect(canvas);
  if (box.right <= box.left) return;
  SetCommentFont(canvas);
  canvas.brush = Brush{kWhite, BrushStyle::Solid};
  canvas.pen = Pen{kBlack, 1, PenStyle::Solid};
  int32_t h = canvas.TextHeight("Q");
  canvas.Rectangle(box.left, box.top, box.right, box.bottom);
  for (int i = 0; i < CommentLines.Stored(); ++i) canvas.TextOut(30, 70 + h * i, CommentLines.lines[i]);
}

// Returns the y below the last title, which is where the chart may begin. With draw false the same
// steps run without output, so the room measured beforehand matches what is drawn later in the
// same font.
int32_t DrawChartTitles(Canvas &canvas, const std::string &header, const std::string &yTitle, int32_t yTitleX,
                        const Rect &area, bool draw) {
  int32_t y = area.top;
  const int32_t width = area.right - area.left;
  for (const std::string &line : header.empty() ? std::vector<std::string>{} : WrapToRoom(canvas, header, width, 2)) {
    const int32_t w = canvas.TextWidth(line);
    // Centres the line; one wider than the area starts at its left edge instead of before it.
    const int32_t x = area.left + std::max(0, (width - w) / 2);
    y = BelowCommentBox(canvas, x, x + w, y);
    if (draw) canvas.TextOut(x, y, line);
    y += canvas.TextHeight(line);
  }
  if (!yTitle.empty()) {
    const std::string line = ShortenToRoom(canvas, yTitle, area.right - yTitleX);
    if (!line.empty()) {
      // The gap of 5 applies only below something: a header from 100 to 140 puts the title at 145,
      // while without a header it starts at 100 exactly.
      y = BelowCommentBox(canvas, yTitleX, yTitleX + canvas.TextWidth(line), y + (y > area.top ? 5 : 0));
      if (draw) canvas.TextOut(yTitleX, y, line);
      y += canvas.TextHeight(line);
    }
  }
  return y;
}

// Right-aligned under the axis. Returns the height used, or 0 when the title is empty or too
// little of it fits, so the caller reserves no room for it.
int32_t DrawXTitle(Canvas &canvas, const std::string &title, const Rect &area, int32_t top, bool draw) {
  if (title.empty()) return 0;
  const std::string line = ShortenToRoom(canvas, title, area.right - area.left);
  if (line.empty()) return 0;
  if (draw) canvas.TextOut(area.right - canvas.TextWidth(line), top, line);
  return canvas.TextHeight(line);
}

// The font counts tenths of a degree, so 90 becomes 900. The weight is forced to normal. The font
// is restored, but the brush stays clear.
void DrawRotatedText(Canvas &canvas, int32_t x, int32_t y, int32_t angle, std::string_view text) {
  canvas.brush.style = BrushStyle::Clear;
  Font saved = canvas.font;
  canvas.font.escapement = angle * 10;
  canvas.font.orientation = angle * 10;
  canvas.font.weight = 400;
  canvas.TextOut(x, y, text);
  canvas.font = saved;
}

// Breaks the text into lines first and draws them only afterwards, because centring and the
// warning colour depend on the whole result. Returns false when text was left out. scaleX and
// scaleY turn canvas measures into the units of width and height.
bool DrawTextBox(Canvas &canvas, std::string_view textIn, bool quiet, double width, double height,
                 double x, double y, bool times10, double scaleX, double scaleY, bool centre,
                 bool vertical) {
  canvas.brush.style = BrushStyle::Clear;
  if (times10) {
    width *= 10;
    height *= 10;
  }
  std::string text(textIn);
  auto widthOf = [&](std::string_view s) { return canvas.TextWidth(s) * scaleX; };
  auto heightOf = [&](std::string_view s) { return canvas.TextHeight(s) * scaleY; };
  if (widthOf(text) <= width && heightOf(text) > height) {
    canvas.TextOut(Nearest(x), Nearest(y), text);
    return true;
  }
  std::vector<std::string> lines;
  bool fits = true;
  double used = 0;
  auto trimLeft = [](std::string s) {
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
  };
  while (!text.empty() && static_cast<int>(lines.size()) < kMaxBoxLines) {
    // Counts the characters from the start that fit the width; at least one is needed for the loop
    // to advance.
    size_t w = 0;
    while (w < text.size() && widthOf(std::string_view(text).substr(0, w + 1)) <= width) ++w;
    // Not even one character fits. No line has been drawn yet, so the box stays empty.
    if (w == 0) return false;
    std::string line;
    // A tilde within the fitting part forces a line break and is dropped: "Sum~Total" gives "Sum"
    // and leaves "Total". One further right waits for a later pass.
    size_t tilde = text.find('~');
    if (tilde != std::string::npos && tilde < w) {
      line = trimLeft(text.substr(0, tilde));
      text.erase(0, tilde + 1);
    } else {
      size_t p = std::string::npos;
      // Searches backwards for a separator only when text remains beyond w. The separator stays on
      // the line, except a blank: "red-blue" with room for 5 gives "red-" and leaves "blue".
      // Without a separator the word is cut at w.
      if (w < text.size())
        for (size_t i = w; i > 0; --i)
          if (std::string_view(" -/.;").find(text[i - 1]) != std::string_view::npos) {
            p = i;
            break;
          }
      if (p != std::string::npos) {
        line = text.substr(0, text[p - 1] == ' ' ? p - 1 : p);
        text.erase(0, p);
      } else {
        line = trimLeft(text.substr(0, w));
        text.erase(0, w);
      }
    }
    used += Nearest(canvas.TextHeight(line) * scaleY);
    lines.push_back(line);
    // Stops as soon as one more line would overrun the height. With lines of 40 in a height of
    // 100, the second brings used to 80, and 80 + 40 is too much, so the rest is dropped and the
    // last line marked.
    if (!text.empty() && (used + heightOf(text) > height || static_cast<int>(lines.size()) == kMaxBoxLines)) {
      // The last line shows that text was left out.
      const std::string shortened = ShortenToRoom(canvas, lines.back() + " " + text, static_cast<int32_t>(width / std::max(scaleX, 1e-9)));
      // An empty result means too little would remain beside the mark; the line then stays
      // unmarked, but fits still reports the loss.
      if (!shortened.empty()) lines.back() = shortened;
      text.clear();
      fits = false;
    }
  }
  Colour savedColour = canvas.font.colour;
  if (!fits && !quiet) canvas.font.colour = Rgb(255, 0, 0);
  int32_t top = Nearest(y);
  if (centre && used < height) top += Nearest(height - used) / 2;
  double s = 0;
  for (const std::string &line : lines) {
    double lh = Nearest(canvas.TextHeight(line) * scaleY);
    // At 90 degrees the text runs upward, so y is its lower end: centring moves it up by c, and
    // further lines step to the right by s.
    if (vertical) {
      double lw = canvas.TextWidth(line) * scaleY;
      int32_t c = centre && lw < width ? static_cast<int32_t>(width - lw) / 2 : 0;
      DrawRotatedText(canvas, Nearest(x + s), Nearest(y - c), 90, line);
    } else {
      canvas.TextOut(Nearest(x), top + Nearest(s), line);
    }
    s += lh;
  }
  canvas.font.colour = savedColour;
  // Outlines the box for checking a layout: green when everything fitted, red when text was left
  // out.
  if (!quiet && PageSettings.spaceBox) {
    Pen saved = canvas.pen;
    canvas.pen.width = 1;
    canvas.pen.colour = fits ? Rgb(0, 128, 0) : Rgb(255, 0, 0);
    canvas.Rectangle(Nearest(x), Nearest(y), Nearest(x + width), Nearest(y + height));
    canvas.pen = saved;
  }
  return fits;
}

// From 1e16 on a value is written with three significant digits, so 2.5e17 becomes "2.5E+17"
// instead of a long row of digits. The negated test sends NaN to RealStr.
std::string ChartValueText(double v, int32_t decimals) {
  if (!(std::fabs(v) >= 1e16)) return RealStr(v, 0, decimals);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3G", v);
  std::string s(buf);
  if (DecimalType == 1) std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

// Ticks start at min itself. A step that is zero, negative or NaN, or not smaller than the range,
// draws nothing. A label without room is dropped while its tick stays.
void DrawXAxisTicks(Canvas &canvas, int32_t x0, int32_t y0, double min, double max, double step,
                    double range, double scale, int32_t tickLength, int32_t decimals) {
  if (step == 0 || std::fabs(range) <= step || !(step > 0)) return;
  int32_t lastRight = 0;
  bool first = true;
  const int32_t pageH = PageGeometry.pageHeight;
  for (int64_t i = 0; i < 100000; ++i) {  // bounded: a tiny step must not hang
    // Multiplied anew for each tick, so rounding errors do not add up along the axis.
    double v = i * step;
    if (v + min > max) break;
    int32_t x = x0 + Nearest(v * scale);
    if (y0 + tickLength <= pageH) {
      canvas.MoveTo(x, y0);
      canvas.LineTo(x, y0 + tickLength);
    }
    std::string label = ChartValueText(v + min, decimals);
    int32_t tw = canvas.TextWidth(label);
    int32_t left = x - tw / 2;
    // Labels keep more than 20 units apart: after one ending at 160 the next must start beyond
    // 180. The first only has to start on the page.
    bool clear = first ? left > 0 : left > lastRight + 20;
    // The label stands below the tick: its height, not its width, must fit on the page.
    if (clear && y0 + tickLength + kLabelGap + canvas.TextHeight(label) < pageH) {
      canvas.TextOut(left, y0 + tickLength + kLabelGap, label);
      lastRight = left + tw;
      first = false;
    }
  }
}

// Starts one step above min, so the origin gets no tick. With 0 to 10 in steps of 5, excludeMax 0
// gives 5 and 10, and 1 gives only 5; larger values draw no ticks at all.
void DrawYAxisTicks(Canvas &canvas, int32_t x0, int32_t y0, double min, double max, double step,
                    double range, double scale, int32_t tickLength, int32_t decimals,
                    uint8_t excludeMax, int32_t labelOffset) {
  if (step == 0 || std::fabs(range) <= step || !(step > 0) || excludeMax > 1) return;
  // Labels end left of the tick, never over tick or axis, whatever the margins.
  const int32_t right = std::min(PageGeometry.offsetX + labelOffset, x0) - tickLength - kLabelGap;
  int32_t above = y0 + kLabelGap;  // the top of the label drawn last: the next stays above it
  for (int64_t i = 1; i < 100000; ++i) {
    double v = i * step;
    if (excludeMax == 0 ? v + min > max : v + min >= max) break;
    int32_t y = y0 - Nearest(v * scale);
    if (x0 - tickLength >= 0) {
      canvas.MoveTo(x0, y);
      canvas.LineTo(x0 - tickLength, y);
    }
    std::string label = ChartValueText(v + min, decimals);
    int32_t tw = canvas.TextWidth(label), th = canvas.TextHeight(label);
    const int32_t lx = right - tw, top = y - th / 2;
    // A label without its room is left out, like a crowded X label: the ticks still show.
    if (lx < 0 || top < 0 || top + th > above) continue;
    canvas.TextOut(lx, top, label);
    above = top;
  }
}

// The room DrawYAxisTicks needs left of the axis, measured in the current font, which must
// therefore be the one the labels are drawn in. An unusable range still yields the tick and the
// gap.
int32_t YAxisLabelRoom(Canvas &canvas, double min, double max, double step, int32_t tickLength,
                       int32_t decimals) {
  int32_t widest = 0;
  if (step > 0 && max > min && std::isfinite(max - min)) {
    // The widest label is one of the ends: the most digits and the sign are there.
    const double last = min + std::floor((max - min) / step) * step;
    // The Y axis has no label at min, so the first candidate is min + step. For 0 to 10 in steps
    // of 3 the values measured are 3, 9 and 10.
    for (double v : {min + step, last, max})
      widest = std::max(widest, canvas.TextWidth(ChartValueText(v, decimals)));
  }
  return widest + tickLength + kLabelGap;
}

int32_t XAxisLabelRoom(Canvas &canvas, int32_t tickLength) {
  return tickLength + kLabelGap + canvas.TextHeight("0");
}

// A label is centred on its tick, so half of it can stand out past the end of the axis; the 1
// covers the half lost in the division. Here min is measured too, because the X axis labels it.
int32_t XAxisEndRoom(Canvas &canvas, double min, double max, double step, int32_t decimals) {
  int32_t widest = 0;
  if (step > 0 && max > min && std::isfinite(max - min)) {
    const double last = min + std::floor((max - min) / step) * step;
    for (double v : {min, last, max}) widest = std::max(widest, canvas.TextWidth(ChartValueText(v, decimals)));
  }
  return widest / 2 + 1;
}

int32_t AxisRoomShortfall(int32_t room, int32_t available) {
  return room > available ? room - available : 0;
}

// Counts characters, not drawn width. The mark takes the last place, so the result never exceeds
// max: "Temperature" in 5 becomes "Temp" and the mark.
std::string CutToSlot(std::string_view text, size_t max) {
  if (text.size() <= max || max == 0) return std::string(text.substr(0, max));
  return std::string(text.substr(0, max - 1)) + kShortenedMark;
}

// Returns the text unchanged when it fits, and an empty string when fewer than kShortestKept
// characters would remain. Callers must test for empty before they draw.
std::string ShortenToRoom(const Canvas &canvas, std::string_view text, int32_t room) {
  if (canvas.TextWidth(text) <= room) return std::string(text);
  const int32_t mark = canvas.TextWidth(std::string_view(&kShortenedMark, 1));
  // The longest start that fits with the mark: widths grow with the characters.
  size_t lo = 0, hi = text.size();
  // mid is rounded up so that the range shrinks when lo and hi are neighbours. As the whole text
  // did not fit, lo ends below its length, and reading text[keep] afterwards stays in range.
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (canvas.TextWidth(text.substr(0, mid)) + mark <= room) lo = mid;
    else hi = mid - 1;
  }
  size_t keep = lo;
  // At a word's end when one lies in the last third of what fits.
  for (size_t i = keep; i > std::max(kShortestKept, keep * 2 / 3); --i)
    if (text[i] == ' ') {
      keep = i;
      break;
    }
  while (keep > 0 && text[keep - 1] == ' ') --keep;
  if (keep < kShortestKept) return std::string();
  return std::string(text.substr(0, keep)) + kShortenedMark;
}

// Gives at most maxLines lines, the last one shortened with the mark when text remains. Blanks at
// the breaks are dropped, so no line starts or ends with one there.
std::vector<std::string> WrapToRoom(const Canvas &canvas, std::string_view text, int32_t room, int maxLines) {
  std::vector<std::string> lines;
  auto skipBlanks = [](std::string_view &t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  };
  skipBlanks(text);
  while (!text.empty() && static_cast<int>(lines.size()) < maxLines) {
    if (canvas.TextWidth(text) <= room) {
      lines.emplace_back(text);
      break;
    }
    if (static_cast<int>(lines.size()) + 1 == maxLines) {
      std::string last = ShortenToRoom(canvas, text, room);
      if (!last.empty()) lines.push_back(std::move(last));
      else if (!lines.empty()) {
        // The line before takes the mark (shortened for it where it must), when it keeps its
        // start with it; never an empty line, never blanks in place of the mark.
        std::string marked = ShortenToRoom(canvas, lines.back() + kShortenedMark, room);
        if (!marked.empty()) lines.back() = std::move(marked);
      }
      break;
    }
    size_t w = 0;
    for (size_t lo = 0, hi = text.size(); lo < hi;) {
      const size_t mid = (lo + hi + 1) / 2;
      if (canvas.TextWidth(text.substr(0, mid)) <= room) lo = w = mid;
      else hi = mid - 1;
    }
    // Not one character fits; leaving here prevents an endless loop, and the lines found so far
    // are returned.
    if (w == 0) break;
    // A word without a separator is cut where the room ends. Otherwise the separator ends the
    // line: with room for 7, "north-west" splits after "north-". The cut is at least 1, so the
    // text always gets shorter.
    size_t cut = w;
    for (size_t i = w; i > 0; --i)
      if (std::string_view(" -/.;").find(text[i - 1]) != std::string_view::npos) {
        cut = i;
        break;
      }
    std::string_view line = text.substr(0, cut);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(cut);
    skipBlanks(text);
  }
  return lines;
}

// Estimates the inked part of a text, which is lower than its cell, so labels can stand closer.
// With a font height of 40 and an ascent of 36 at y 100, the baseline is 136 and the ink runs from
// 106 to 144.
Rect TextInk(const Canvas &canvas, int32_t x, int32_t y, std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const int32_t em = std::abs(canvas.font.height);
  const int32_t base = y + GetFontMetrics(canvas.font).ascent;
  return {x, base - em * 3 / 4, x + canvas.TextWidth(text), base + em * 22 / 100};
}

// With a frame 5 thick the usable area starts 15 inside the print area; without a frame it is the
// print area itself.
Rect InsideFrame() {
  const PageGeometryRec &g = PageGeometry;
  const int32_t t = PageSettings.frameThickness;
  const int32_t in = t > 0 ? t + kLabelGap : 0;
  return {g.offsetX + in, g.offsetY + in, g.offsetX + g.printWidth - in, g.offsetY + g.printHeight - in};
}

namespace {
// Whether segment a-b comes within half of r.
bool SegmentMeets(Point a, Point b, Rect r, int32_t half) {
  // Widening the rectangle by half stands in for the thickness of the line, so the segment itself
  // can be treated as having no width.
  const double left = r.left - half, top = r.top - half, right = r.right + half, bottom = r.bottom + half;
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - left, right - a.x, a.y - top, bottom - a.y};
  // Clips the segment against the four sides and keeps the part t0..t1 that lies inside. From
  // (0,50) to (100,50) against 40..60 this leaves 0.4 to 0.6, so they meet. Mere touching does not
  // count, and a parallel segment on or outside a side is rejected at once.
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] <= 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 >= t1) return false;
  }
  return true;
}

// Counts the edges crossed by a ray to the right; an odd number means inside. Only edges with ends
// on different sides of y are used, so the division is never by zero.
bool InsidePolygon(const std::vector<Point> &poly, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if ((poly[i].y > y) != (poly[j].y > y) &&
        x < static_cast<double>(poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  return in;
}

std::vector<Point> RectPoints(const Rect &r) { return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}}; }
// Twenty-four corners stand in for the curve, so Free needs to deal only with polygons.
std::vector<Point> EllipsePoints(const Rect &r) {
  std::vector<Point> o;
  for (int i = 0; i < 24; ++i) {
    const double a = i * 2 * M_PI / 24;
    o.push_back({Nearest((r.left + r.right) / 2.0 + (r.right - r.left) / 2.0 * std::cos(a)),
                 Nearest((r.top + r.bottom) / 2.0 + (r.bottom - r.top) / 2.0 * std::sin(a))});
  }
  return o;
}
}  // namespace

// Replays the page's records in order, because a shape's look depends on the pen, brush, font and
// position set before it. The result is a snapshot: what is drawn later must be added with Take,
// or labels may land on it.
DrawnRoom::DrawnRoom(const Page &page) {
  Pen pen;
  Brush brush;
  Font font;
  Point pos;
  auto outline = [&](const std::vector<Point> &o) {
    if (pen.style == PenStyle::Clear) return;
    // Starting j at the last point closes the outline. The reach is half the pen plus 1: width 3
    // gives 2, and a pen of 0 or 1 gives 1.
    for (size_t i = 0, j = o.size() - 1; i < o.size(); j = i++) lines_.push_back({o[j], o[i], std::max(1, pen.width) / 2 + 1});
  };
  auto shape = [&](const std::vector<Point> &o, bool withPen) {
    // Only a solid brush covers ground; with any other style the shape blocks through its outline
    // alone.
    if (brush.style == BrushStyle::Solid) fills_.push_back(o);
    if (withPen) outline(o);
  };
  Page probe;
  Canvas measure(probe);
  for (const Record &r : page.records) {
    if (auto x = std::get_if<RecPen>(&r)) pen = x->pen;
    else if (auto x = std::get_if<RecBrush>(&r)) brush = x->brush;
    else if (auto x = std::get_if<RecFont>(&r)) font = x->font;
    else if (auto x = std::get_if<RecMoveTo>(&r)) pos = x->p;
    else if (auto x = std::get_if<RecLineTo>(&r)) {
      if (pen.style != PenStyle::Clear) lines_.push_back({pos, x->p, std::max(1, pen.width) / 2 + 1});
      pos = x->p;
    } else if (auto x = std::get_if<RecPolyline>(&r)) {
      for (size_t i = 1; i < x->points.size() && pen.style != PenStyle::Clear; ++i)
        lines_.push_back({x->points[i - 1], x->points[i], std::max(1, pen.width) / 2 + 1});
    } else if (auto x = std::get_if<RecPolygon>(&r)) {
      shape(x->points, true);
    } else if (auto x = std::get_if<RecRectangle>(&r)) {
      shape(RectPoints(x->r), true);
    } else if (auto x = std::get_if<RecRoundRect>(&r)) {
      shape(RectPoints(x->r), true);
    } else if (auto x = std::get_if<RecEllipse>(&r)) {
      shape(EllipsePoints(x->r), true);
    } else if (auto x = std::get_if<RecPie>(&r)) {
      // A pie is taken as its whole ellipse and without an outline, so the part outside the slice
      // counts as covered too.
      shape(EllipsePoints(x->r), false);
    } else if (auto x = std::get_if<RecFillRect>(&r)) {
      shape(RectPoints(x->r), false);
    } else if (auto x = std::get_if<RecPicture>(&r)) {
      fills_.push_back(RectPoints(x->r));
    } else if (auto x = std::get_if<RecText>(&r)) {
      if (x->text.find_first_not_of(' ') == std::string::npos) continue;
      measure.font = font;
      if (font.escapement == 0) {
        taken_.push_back(TextInk(measure, x->p.x, x->p.y, x->text));
      } else {
        // A turned text: the box around its turned cell.
        const double a = font.escapement / 10.0 * M_PI / 180, c = std::cos(a), s = std::sin(a);
        const double w = measure.TextWidth(x->text), h = measure.TextHeight(x->text);
        double l = 1e18, t = 1e18, rr = -1e18, b = -1e18;
        // Turns the four corners of the text cell about its start and takes their extent. At 90
        // degrees a text 100 by 20 at the origin covers 0 to 20 across and -100 to 0 down.
        for (double u : {0.0, w})
          for (double v : {0.0, h}) {
            const double px = x->p.x + u * c + v * s, py = x->p.y - u * s + v * c;
            l = std::min(l, px), rr = std::max(rr, px), t = std::min(t, py), b = std::max(b, py);
          }
        taken_.push_back({Nearest(l), Nearest(t), Nearest(rr), Nearest(b)});
      }
    }
  }
}

// Answers whether a label's ink may stand at r: wholly within area and clear of texts, lines and
// the borders of filled shapes. Rectangles that share only an edge do not collide.
bool DrawnRoom::Free(const Rect &r, const Rect &area) const {
  if (r.left < area.left || r.top < area.top || r.right > area.right || r.bottom > area.bottom) return false;
  for (const Rect &t : taken_)
    if (r.left < t.right && t.left < r.right && r.top < t.bottom && t.top < r.bottom) return false;
  for (const Segment &s : lines_)
    if (SegmentMeets(s.a, s.b, r, s.half)) return false;
  for (const std::vector<Point> &f : fills_) {
    if (f.size() < 3) continue;
    // Tells three cases apart: an edge crossing r, r partly covered, and r wholly inside. The last
    // is allowed whatever the fill's colour, so a label may stand inside a bar.
    bool edge = false, corner = false, all = true;
    for (size_t i = 0, j = f.size() - 1; i < f.size() && !edge; j = i++) edge = SegmentMeets(f[j], f[i], r, 0);
    for (const Point &c : RectPoints(r)) {
      const bool in = InsidePolygon(f, c.x, c.y);
      corner |= in;
      all &= in;
    }
    // A shape that holds the text whole (the paper, a white box) is its ground.
    if (edge || (corner && !all)) return false;
    if (!corner) {
      for (const Point &p : f)
        if (r.left < p.x && p.x < r.right && r.top < p.y && p.y < r.bottom) return false;
    }
  }
  return true;
}

// Tries the full text at nine places in order of preference, then the longest shortened form. On
// false, at and shownText are left untouched. preferred is called repeatedly with different
// widths, so it must give the same point for the same width.
bool FindFreeLabel(const Canvas &canvas, const DrawnRoom &room, const Rect &anchor, int32_t gap, std::string_view text,
                   const Rect &area, const std::function<Point(int32_t width)> &preferred, Point &at, std::string &shownText) {
  if (text.find_first_not_of(' ') == std::string_view::npos) return false;
  const int32_t h = canvas.TextHeight(text);
  const int32_t midY = (anchor.top + anchor.bottom) / 2, midX = (anchor.left + anchor.right) / 2;
  constexpr int kPlaces = 9;
  // Where a text of width w stands at each place: its top left corner.
  auto corner = [&](int place, int32_t w) -> Point {
    switch (place) {
      case 0: return preferred ? preferred(w) : Point{anchor.right + gap, midY - h / 2};
      case 1: return {anchor.right + gap, midY - h / 2};
      case 2: return {anchor.left - gap - w, midY - h / 2};
      case 3: return {midX - w / 2, anchor.top - gap - h};
      case 4: return {midX - w / 2, anchor.bottom + gap};
      case 5: return {anchor.right + gap, anchor.top - gap - h};
      case 6: return {anchor.left - gap - w, anchor.top - gap - h};
      case 7: return {anchor.right + gap, anchor.bottom + gap};
      default: return {anchor.left - gap - w, anchor.bottom + gap};
    }
  };
  auto shown = [&](size_t n) {
    return n >= text.size() ? std::string(text) : std::string(text.substr(0, n)) + kShortenedMark;
  };
  // Tests the ink rather than the cell, just as PlaceFreeLabel later records it.
  auto fits = [&](int place, const std::string &t) {
    const Point p = corner(place, canvas.TextWidth(t));
    return room.Free(TextInk(canvas, p.x, p.y, t), area);
  };
  int best = -1;
  std::string bestText;
  for (int place = 0; place < kPlaces && best < 0; ++place)
    if (fits(place, std::string(text))) best = place, bestText = std::string(text);
  // Else the place that keeps most of it, shortened: a box grows with its characters.
  size_t most = 0;
  for (int place = 0; place < kPlaces && best < 0; ++place) {
    // The full text has already failed everywhere, so at most one character less is tried. The
    // blank test at the top ensures there is at least one character.
    size_t lo = 0, hi = text.size() - 1;
    while (lo < hi) {
      const size_t mid = (lo + hi + 1) / 2;
      if (fits(place, shown(mid))) lo = mid;
      else hi = mid - 1;
    }
    while (lo > 0 && text[lo - 1] == ' ') --lo;
    // Tested again because lo may be untried or have lost blanks since. Requiring more than most
    // lets the earlier place win a tie.
    if (lo >= kShortestKept && lo > most && fits(place, shown(lo))) most = lo, bestText = shown(lo);
  }
  // Only the text was kept above, so its place is looked up again in order of preference.
  if (best < 0 && most > 0)
    for (int place = 0; place < kPlaces && best < 0; ++place)
      if (fits(place, bestText)) best = place;
  if (best < 0) return false;
  at = corner(best, canvas.TextWidth(bestText));
  shownText = bestText;
  return true;
}

// Draws in the canvas's current font and then takes the ink, so the next label avoids this one.
// Without room nothing is drawn and the result is false.
bool PlaceFreeLabel(Canvas &canvas, DrawnRoom &room, const Rect &anchor, int32_t gap, std::string_view text,
                    const Rect &area, const std::function<Point(int32_t width)> &preferred) {
  Point p;
  std::string shown;
  if (!FindFreeLabel(canvas, room, anchor, gap, text, area, preferred, p, shown)) return false;
  canvas.TextOut(p.x, p.y, shown);
  room.Take(TextInk(canvas, p.x, p.y, shown));
  return true;
}

void DrawSizeLabel(Canvas &canvas, int32_t w, int32_t h) {
  canvas.brush = Brush{kWhite, BrushStyle::Solid};
  canvas.font = Font{};
  canvas.font.name = "Arial";
  canvas.font.colour = kBlack;
  canvas.font.SetPoints(std::trunc(PageSettings.fontCorrection * 8));
  std::string text = IntStr(w) + " x " + IntStr(h);
  // In the top margin only: over the print area it would stand on the chart.
  if (10 + canvas.TextHeight(text) + 5 > PageGeometry.offsetY) return;
  canvas.TextOut(PageGeometry.pageWidth - canvas.TextWidth(text) - 10, 10, text);
}

// name is changed to carry the extension of the format, so the caller learns what was written.
// Formats 0 and 1 are metafiles; higher ones need writeImage, and its absence is reported through
// noPicture rather than as an error.
ChartPageWrite WriteChartPage(vxgdi::Page &page, int32_t format, std::string &name,
                              const std::function<int32_t(const std::string &)> &writeImage,
                              int32_t mmWidth, int32_t mmHeight) {
  ChartPageWrite w;
  name = NameOfKind(name, std::clamp(format, 0, 3));
  if (format <= 1) {
    ChartPageSettings &ps = PageSettings;
    const bool was = ps.enhancedWmf;
    // Both the file name and the writer in SavePageMetafile follow this shared setting, so it is
    // switched for the one call and put back afterwards.
    ps.enhancedWmf = format == 0;
    w.error = SavePageMetafile(page, name, mmWidth, mmHeight);
    ps.enhancedWmf = was;
  } else if (!writeImage) {
    w.noPicture = true;
  } else {
    w.error = writeImage(name);
  }
  return w;
}
