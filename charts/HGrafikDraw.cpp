#include "charts/HGrafikDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/HGrafikLib1.h"
#include "support/HSfil2.h"
#include "support/hserr2.h"
#include "platform/gdi/VxMetafile.h"
#include "support/HSstr1.h"

using namespace vxgdi;

namespace {
std::time_t SystemClock() { return std::time(nullptr); }
constexpr int kMaxBoxLines = 32;
// Space between a tick's end and its value label.
constexpr int32_t kLabelGap = 10;
}  // namespace

std::time_t (*ChartClockHook)() = SystemClock;

std::string ChartStampTime() {
  std::time_t t = ChartClockHook();
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour % 100, tm.tm_min % 100);
  return buf;
}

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

int32_t SavePageMetafile(Page &page, std::string_view fileName, int32_t mmWidth,
                         int32_t mmHeight) {
  if (fileName.empty()) return 0;
  const std::string name = PageMetafileName(fileName);
  if (int32_t e = CheckOutputFolder(name)) return e;
  page.mmWidth = mmWidth != 0 ? mmWidth : Nearest(CurrentPaper().width * 100);
  page.mmHeight = mmHeight != 0 ? mmHeight : Nearest(CurrentPaper().height * 100);
  const int32_t r = PageSettings.enhancedWmf ? WriteEmf(page, name) : WritePlaceableWmf(page, name);
  if (r != 0) PushErr(r, 0, name);  // the box names the file
  return r;
}

void SetPageClip(Canvas &canvas, bool usePage, bool a, bool b) {
  if (usePage && (a || b))
    canvas.SetClipRect({1, 1, PageGeometry.pageWidth, PageGeometry.pageHeight});
  else
    canvas.SetClipRect({1, 1, PaperWidth10(), PaperHeight10()});
}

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
    int32_t half = thickness / 2;
    if (width == -1)
      canvas.Rectangle(g.offsetX + half, g.offsetY + half, g.printWidth + g.offsetX - half,
                       g.printHeight + g.offsetY - half);
    else
      canvas.Rectangle(half, half, width - half, height - half);
  } else if (!noFill && p.markArea) {
    canvas.pen = Pen{Rgb(255, 0, 0), 1, PenStyle::Dash};
    canvas.brush.style = BrushStyle::Clear;
    if (width == -1)
      canvas.Rectangle(g.offsetX, g.offsetY, g.printWidth + g.offsetX, g.printHeight + g.offsetY);
    else
      canvas.Rectangle(0, 0, width, height);
    canvas.pen.style = PenStyle::Solid;
  }
  if (p.raster > 0) {
    canvas.pen = Pen{8421504, 1, PenStyle::Solid};
    canvas.font = Font{};
    canvas.font.name = "Arial";
    canvas.font.SetPoints(16);
    int32_t s = p.raster * 10;
    for (int32_t y = s; y < paperH; y += s) {
      canvas.MoveTo(0, y);
      canvas.LineTo(paperW, y);
      if (p.raster > 4) canvas.TextOut(10, y - 40, IntStr((y - g.offsetY) / 10));
    }
    for (int32_t x = s; x < paperW; x += s) {
      canvas.MoveTo(x, 0);
      canvas.LineTo(x, paperH);
      if (p.raster > 4) canvas.TextOut(x + 10, 10, IntStr((x - g.offsetX) / 10));
    }
  }
}

void SetChartFont(Canvas &canvas, const std::string &name, int32_t points, int32_t colour, int32_t style) {
  canvas.font = Font{};
  canvas.font.name = name.empty() ? "Arial" : name;
  canvas.font.SetPoints(points);
  canvas.font.colour = colour;
  SetFontStyleFlags(canvas.font, style);
}

int32_t RoundedFontSize(int32_t pt) { return Nearest(pt * PageSettings.fontCorrection); }
int32_t CutFontSize(int32_t pt) { return static_cast<int32_t>(std::trunc(pt * PageSettings.fontCorrection)); }

namespace {
void SetCommentFont(Canvas &canvas) {
  canvas.font = Font{};
  canvas.font.name = "Arial";
  canvas.font.SetPoints(18);
  canvas.font.colour = Rgb(0, 0, 255);
}
}  // namespace

Rect CommentBoxRect(Canvas &canvas) {
  int n = CommentLines.Stored();
  if (!PageSettings.showComments || n <= 0) return {};
  const Font saved = canvas.font;
  SetCommentFont(canvas);
  int32_t h = canvas.TextHeight("Q");
  int32_t w = 0;
  for (int i = 0; i < n; ++i) w = std::max(w, canvas.TextWidth(CommentLines.lines[i]));
  canvas.font = saved;
  return {20, 60, w + 50, h * n + 80};
}

int32_t BelowCommentBox(Canvas &canvas, int32_t left, int32_t right, int32_t top) {
  const Rect box = CommentBoxRect(canvas);
  if (box.right <= box.left || right < box.left || left > box.right || top > box.bottom) return top;
  return box.bottom + 10;
}

void PrintAreaBelowCommentBox() {
  PageGeometryRec &g = PageGeometry;
  Page probe;
  Canvas c(probe);
  const int32_t moved = BelowCommentBox(c, g.offsetX, g.offsetX + g.printWidth, g.offsetY) - g.offsetY;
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

void DrawChartHeader(Canvas &canvas, const std::string &header, const std::string &yTitle, int32_t yTitleX) {
  const PageGeometryRec &g = PageGeometry;
  const int32_t headWidth = canvas.TextWidth(header);
  int32_t x = g.offsetX, top = g.offsetY;
  if (g.printWidth - headWidth >= 2) {
    x = g.offsetX + (g.printWidth - headWidth) / 2;
    top = g.offsetY + PageSettings.frameThickness;
  }
  const int32_t moved = BelowCommentBox(canvas, x, x + headWidth, top) - top;
  canvas.TextOut(x, top + moved, header);
  const int32_t yTop = g.offsetY + canvas.TextHeight(header) + 5 + moved;
  canvas.TextOut(yTitleX, BelowCommentBox(canvas, yTitleX, yTitleX + canvas.TextWidth(yTitle), yTop), yTitle);
}

void DrawRotatedText(Canvas &canvas, int32_t x, int32_t y, int32_t angle, std::string_view text) {
  canvas.brush.style = BrushStyle::Clear;
  Font saved = canvas.font;
  canvas.font.escapement = angle * 10;
  canvas.font.orientation = angle * 10;
  canvas.font.weight = 400;
  canvas.TextOut(x, y, text);
  canvas.font = saved;
}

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
    size_t w = 0;
    while (w < text.size() && widthOf(std::string_view(text).substr(0, w + 1)) <= width) ++w;
    if (w == 0) return false;
    std::string line;
    size_t tilde = text.find('~');
    if (tilde != std::string::npos && tilde < w) {
      line = trimLeft(text.substr(0, tilde));
      text.erase(0, tilde + 1);
    } else {
      size_t p = std::string::npos;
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
    if (!text.empty() && used + heightOf(text) > height) {
      text.clear();
      fits = false;
    }
  }
  // Text left over after the last line we may draw did not fit either.
  if (!text.empty()) fits = false;
  Colour savedColour = canvas.font.colour;
  if (!fits && !quiet) canvas.font.colour = Rgb(255, 0, 0);
  int32_t top = Nearest(y);
  if (centre && used < height) top += Nearest(height - used) / 2;
  double s = 0;
  for (const std::string &line : lines) {
    double lh = Nearest(canvas.TextHeight(line) * scaleY);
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
  if (!quiet && PageSettings.spaceBox) {
    Pen saved = canvas.pen;
    canvas.pen.width = 1;
    canvas.pen.colour = fits ? Rgb(0, 128, 0) : Rgb(255, 0, 0);
    canvas.Rectangle(Nearest(x), Nearest(y), Nearest(x + width), Nearest(y + height));
    canvas.pen = saved;
  }
  return fits;
}

std::string ChartValueText(double v, int32_t decimals) {
  if (!(std::fabs(v) >= 1e16)) return RealStr(v, 0, decimals);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3G", v);
  std::string s(buf);
  if (DecimalType == 1) std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

void DrawXAxisTicks(Canvas &canvas, int32_t x0, int32_t y0, double min, double max, double step,
                    double range, double scale, int32_t tickLength, int32_t decimals) {
  if (step == 0 || std::fabs(range) <= step || !(step > 0)) return;
  int32_t lastRight = 0;
  bool first = true;
  const int32_t pageH = PageGeometry.pageHeight;
  for (int64_t i = 0; i < 100000; ++i) {  // bounded: a tiny step must not hang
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
    bool clear = first ? left > 0 : left > lastRight + 20;
    // The label stands below the tick: its height, not its width, must fit on the page.
    if (clear && y0 + tickLength + kLabelGap + canvas.TextHeight(label) < pageH) {
      canvas.TextOut(left, y0 + tickLength + kLabelGap, label);
      lastRight = left + tw;
      first = false;
    }
  }
}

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

int32_t YAxisLabelRoom(Canvas &canvas, double min, double max, double step, int32_t tickLength,
                       int32_t decimals) {
  int32_t widest = 0;
  if (step > 0 && max > min && std::isfinite(max - min)) {
    // The widest label is one of the ends: the most digits and the sign are there.
    const double last = min + std::floor((max - min) / step) * step;
    for (double v : {min + step, last, max})
      widest = std::max(widest, canvas.TextWidth(ChartValueText(v, decimals)));
  }
  return widest + tickLength + kLabelGap;
}

int32_t XAxisLabelRoom(Canvas &canvas, int32_t tickLength) {
  return tickLength + kLabelGap + canvas.TextHeight("0");
}

int32_t AxisRoomShortfall(int32_t room, int32_t available) {
  return room > available ? room - available : 0;
}

std::string FitTextToRoom(Canvas &canvas, std::string text, int32_t room, int32_t roomHeight) {
  if (room <= 0) return std::string();
  // Down to six points, never below: smaller type no longer reads on paper.
  const int32_t smallest = std::min(canvas.font.height, Nearest(6 * 254.0 / 72.0));
  auto tooBig = [&] {
    return canvas.TextWidth(text) > room || (roomHeight > 0 && canvas.TextHeight("Ag") > roomHeight);
  };
  while (tooBig() && canvas.font.height > smallest)
    canvas.font.height = std::max(smallest, canvas.font.height * 9 / 10);
  while (!text.empty() && canvas.TextWidth(text) > room) text.pop_back();
  return text;
}

void DrawSizeLabel(Canvas &canvas, int32_t w, int32_t h) {
  canvas.brush = Brush{kWhite, BrushStyle::Solid};
  canvas.font = Font{};
  canvas.font.name = "Arial";
  canvas.font.colour = kBlack;
  canvas.font.SetPoints(std::trunc(PageSettings.fontCorrection * 8));
  std::string text = IntStr(w) + " x " + IntStr(h);
  canvas.TextOut(PageGeometry.pageWidth - canvas.TextWidth(text) - 10, 10, text);
}

ChartPageWrite WriteChartPage(vxgdi::Page &page, int32_t format, std::string &name,
                              const std::function<int32_t(const std::string &)> &writeImage,
                              int32_t mmWidth, int32_t mmHeight) {
  ChartPageWrite w;
  name = NameOfKind(name, std::clamp(format, 0, 3));
  if (format <= 1) {
    ChartPageSettings &ps = PageSettings;
    const bool was = ps.enhancedWmf;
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
