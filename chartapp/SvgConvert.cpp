#include "chartapp/SvgConvert.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "charts/ChartIni.h"
#include "charts/ChartLineError.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "charts/SvgColours.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using namespace vxgdi;

SvgSettingsRec SvgSettings;

namespace {

constexpr std::array<const char *, kSvgKeywordCount> kKeywords = {
    "SVG",       "VIEWBOX",     "RECT", "WIDTH",        "HEIGHT", "X",    "Y",           "STROKE",
    "FILL",      "CIRCLE",      "CX",   "CY",           "R",      "FONT-SIZE", "FONT-FAMILY",
    "TRANSFORM", "STROKE-WIDTH", "TEXT", "LINE",        "TEXT-ANCHOR", "X1", "Y1", "X2", "Y2",
    "STYLE",
};

// The number and text of the line the conversion read last (0 outside a conversion): a
// refused value names its line.
int32_t readLineNo = 0;
std::string readLine;

// Blanks, tabs and NULs off both ends.
void Trim(std::string &s) {
  for (char &c : s)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  TrimStr(s);
}

// Positions and sizes beyond 10 km of paper draw nothing sensible; held there, a position
// plus a size plus the page offset still fits in 32 bits.
constexpr double kSvgCoordMax = 1e8;
// The largest font size in points the drawing takes.
constexpr double kSvgFontSizeMax = 10000;

int32_t Scaled(double v, double scale) {
  const double r = std::trunc(v * scale);
  if (!(r == r)) return 0;
  return static_cast<int32_t>(std::clamp(r, -kSvgCoordMax, kSvgCoordMax));
}

int32_t FontSize(double v) {
  const double r = std::trunc(v);
  if (!(r == r)) return 0;
  return static_cast<int32_t>(std::clamp(r, -kSvgFontSizeMax, kSvgFontSizeMax));
}

// A viewBox value: min-x, min-y, width, height separated by blanks (commas too).
void ApplyViewBox(std::string value, double &scale) {
  std::replace(value.begin(), value.end(), ',', ' ');
  std::array<double, 4> v{};
  size_t n = 0, at = 0;
  value += ' ';
  while (n < 4) {
    at = value.find_first_not_of(' ', at);
    if (at == std::string::npos) break;
    const size_t end = value.find(' ', at);
    if (ParseReal(value.substr(at, end - at), v[n]) != 0) break;
    ++n;
    at = end;
  }
  const double w = v[2], h = v[3];
  if (n < 4 || !(w > 0) || !(h > 0)) {
    if (readLineNo > 0) PushChartLineError(kSvgViewBoxRefused, 0, 32, readLineNo, readLine);
    else PushErr(kSvgViewBoxRefused, 0, value);
    return;
  }
  // The smaller quotient keeps the whole drawing inside the print area.
  const double pw = PageGeometry.printWidth, ph = PageGeometry.printHeight;
  scale = std::min(pw / w, ph / h);
}

void StoreAttribute(int kw, const std::string &value, SvgElement &e, double &scale) {
  switch (kw) {
    case kSvgViewBox:
      ApplyViewBox(value, scale);
      return;
    case kSvgStroke:
      e.stroke = SvgColourValue(value);
      return;
    case kSvgFill:
      e.fill = SvgColourValue(value);
      return;
    case kSvgFontFamily:
      e.fontName = value.substr(0, 255);
      return;
    case kSvgStyle: {
      // "fill:#f0e6c8; stroke:black": each declaration as the attribute of its name.
      std::string rest = value;
      while (!rest.empty()) {
        const size_t semi = rest.find(';');
        const std::string decl = rest.substr(0, semi);
        rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
        const size_t colon = decl.find(':');
        if (colon == std::string::npos) continue;
        std::string name = decl.substr(0, colon), v = decl.substr(colon + 1);
        Trim(name);
        Trim(v);
        const int inner = SvgKeywordNumber(name);
        if (inner != kSvgStyle && inner != kSvgViewBox) StoreAttribute(inner, v, e, scale);
      }
      return;
    }
    case kSvgTextAnchor: {
      const std::string u = UpperCopy(value);
      e.anchor = u == "BEGIN" ? 1 : u == "MIDDLE" ? 2 : u == "END" ? 3 : 0;
      return;
    }
    case kSvgWidth: case kSvgHeight: case kSvgX: case kSvgY: case kSvgCx: case kSvgCy:
    case kSvgR: case kSvgFontSize: case kSvgStrokeWidth: case kSvgX1: case kSvgY1:
    case kSvgX2: case kSvgY2:
      break;
    default:
      return;  // element names and TRANSFORM: no effect
  }
  double v = 0;
  if (ParseReal(value, v) != 0) return;  // no number: nothing stored, nothing reported
  switch (kw) {
    case kSvgX: case kSvgCx: case kSvgX1: e.x = Scaled(v, scale); break;
    case kSvgY: case kSvgCy: case kSvgY1: e.y = Scaled(v, scale); break;
    case kSvgWidth: case kSvgX2: e.width = Scaled(v, scale); break;
    case kSvgHeight: case kSvgY2: e.height = Scaled(v, scale); break;
    case kSvgR: e.radius = Scaled(v, scale); break;
    case kSvgStrokeWidth: e.penWidth = Scaled(v, scale); break;
    case kSvgFontSize: e.fontSize = FontSize(v); break;
    default: break;
  }
}

// A value we cannot follow: the element ends at the next ">", or the line is given up.
void SkipToClose(std::string &line) {
  const size_t gt = line.find('>');
  line = gt == std::string::npos ? std::string() : line.substr(gt);
}

}  // namespace

int SvgKeywordNumber(std::string_view name) {
  const std::string u = UpperCopy(name);
  for (size_t i = 0; i < kKeywords.size(); ++i)
    if (u == kKeywords[i]) return static_cast<int>(i) + 1;
  return 0;
}

int32_t SvgColourValue(std::string_view value) {
  std::string u = UpperCopy(value);
  Trim(u);
  if (u == "NONE") return -1;
  int rgb[3] = {0, 0, 0};
  if (u.rfind("RGB", 0) == 0) {
    const size_t open = u.find('(');
    const size_t close = u.find(')', open == std::string::npos ? 0 : open);
    std::string inner = open == std::string::npos ? std::string()
                                                  : u.substr(open + 1, close == std::string::npos
                                                                           ? std::string::npos
                                                                           : close - open - 1);
    for (int i = 0; i < 3; ++i) {
      const size_t comma = inner.find(',');
      std::string part = inner.substr(0, comma);
      Trim(part);
      int32_t n = 0;
      if (ParseInt(part, n) == 0) rgb[i] = std::clamp<int32_t>(n, 0, 255);
      if (comma == std::string::npos) break;
      inner.erase(0, comma + 1);
    }
  } else if (u.size() > 1 && u[0] == '#') {
    // "#RRGGBB" or "#RGB" (each digit doubled), as every SVG writer puts colours.
    const std::string digits = u.substr(1);
    const size_t per = digits.size() == 6 ? 2 : digits.size() == 3 ? 1 : 0;
    if (per == 0 || digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) return 0;
    for (int i = 0; i < 3; ++i) {
      std::string part = digits.substr(i * per, per);
      if (per == 1) part += part;
      rgb[i] = std::stoi(part, nullptr, 16);
    }
  } else if (const SvgColourName *c = FindSvgColour(u)) {
    rgb[0] = c->r, rgb[1] = c->g, rgb[2] = c->b;
  }
  return rgb[0] + 256 * rgb[1] + 65536 * rgb[2];
}

void ParseSvgLine(std::string line, const std::function<bool(std::string &)> &nextLine,
                  SvgElement &e, double &scale) {
  e = SvgElement{};
  Trim(line);
  const size_t blank = line.find(' ');
  if (blank == std::string::npos) return;  // no element
  const int kind = SvgKeywordNumber(line.substr(1, blank - 1));
  if (kind == 0) return;
  line.erase(0, blank + 1);
  if (kind > 1) e.kind = kind;
  for (;;) {
    Trim(line);
    if (line.empty()) {
      if (!nextLine(line)) return;  // the file ends inside the element
      continue;
    }
    if (line[0] == '>') break;
    const size_t eq = line.find('=');
    int kw = 0;
    if (eq != std::string::npos) {
      std::string name = line.substr(0, eq);
      Trim(name);
      kw = SvgKeywordNumber(name);
    }
    if (kw != 0) {
      std::string rest = line.substr(eq + 1);
      Trim(rest);
      const size_t close = rest.size() > 1 && rest[0] == '"' ? rest.find('"', 1) : std::string::npos;
      if (close == std::string::npos) {
        SkipToClose(rest);
        line = rest;
        continue;
      }
      StoreAttribute(kw, rest.substr(1, close - 1), e, scale);
      line = rest.substr(close + 1);
    } else {
      const size_t q = line.find('"');
      if (q == std::string::npos) {
        SkipToClose(line);
        continue;
      }
      line.erase(0, q + 1);
    }
    Trim(line);
    if (!line.empty() && line[0] == '/') line.erase(0, 1);
  }
  line.erase(0, 1);
  if (e.kind == kSvgText) e.text = line.substr(0, std::min<size_t>(line.find('<'), 255));
}

void DrawSvgElement(Canvas &c, const SvgElement &e) {
  const int32_t ox = PageGeometry.offsetX, oy = PageGeometry.offsetY;
  // "none" paints nothing: a clear pen or brush.
  c.pen = Pen{e.stroke < 0 ? kBlack : e.stroke, e.penWidth,
              e.stroke < 0 ? PenStyle::Clear : PenStyle::Solid};
  c.brush = Brush{e.fill < 0 ? kWhite : e.fill, e.fill < 0 ? BrushStyle::Clear : BrushStyle::Solid};
  const int32_t x = e.x + ox, y = e.y + oy;
  switch (e.kind) {
    case kSvgRect:
      if (e.fill < 0) {
        c.MoveTo(x, y);
        c.LineTo(x + e.width, y);
        c.LineTo(x + e.width, y + e.height);
        c.LineTo(x, y + e.height);
        c.LineTo(x, y);
      } else {
        c.Rectangle(x, y, x + e.width, y + e.height);
      }
      break;
    case kSvgCircle:
      c.Ellipse(x - e.radius, y - e.radius, x + e.radius, y + e.radius);
      break;
    case kSvgText: {
      if (e.fill < 0) break;
      c.font = Font{};
      if (!e.fontName.empty()) c.font.name = e.fontName;
      // Without a size SVG takes "medium", 12 points.
      c.font.SetPoints(e.fontSize > 0 ? e.fontSize : 12);
      c.font.colour = e.fill;
      // On a clear background, so the text never hides what lies beneath it.
      c.brush = Brush{kWhite, BrushStyle::Clear};
      const int32_t w = c.TextWidth(e.text);
      int32_t tx = x;
      if (e.anchor == 2) tx -= w / 2;
      if (e.anchor == 3) tx -= w;
      c.TextOut(tx, y - c.TextHeight(e.text), e.text);
      break;
    }
    case kSvgLine:
      c.MoveTo(x, y);
      c.LineTo(e.width + ox, e.height + oy);
      break;
    default:
      break;
  }
}

int32_t ConvertSvg(const std::string &sourceFile, bool write, Page &page) {
  ComputePageGeometry(false);
  page = CreatePageMetafile();
  Canvas canvas(page);
  const bool noFill = write && PageSettings.fileFormat <= 1;
  // The frame follows the window's check box and keeps the colour chosen for it.
  DrawPageBackground(canvas, noFill, -1, -1, SvgSettings.frameOn ? -1 : 0);
  SetPageClip(canvas, true, true, true);
  std::string name = sourceFile;
  TextFile f;
  int32_t opened = OpenTextFile(name, f, true, true, 0);
  if (opened != 0) {
    PushErr(opened, kSvgOpenPassedOn, sourceFile);
    canvas.ClearClip();
    return opened;
  }
  double scale = kSvgDefaultScale;
  readLineNo = 0;
  auto next = [&f](std::string &l) {
    if (!ReadTextLine(f, l, 255)) return false;
    ++readLineNo;
    readLine = l;
    return true;
  };
  std::string line;
  SvgElement e;
  while (next(line)) {
    ParseSvgLine(line, next, e, scale);
    DrawSvgElement(canvas, e);
  }
  readLineNo = 0;
  CloseFileQuiet(f);
  canvas.ClearClip();
  if (write) {
    if (int32_t r = SavePageMetafile(page, ChartFiles.targetFile, 0, 0); r != 0)
      PushErr(r, 0, ChartFiles.targetFile);
  }
  return 0;
}

// ---- "PSVG.CFG"
// error ids: 70070101, 70070201, 70070301, 70070401, 70080101, 70080201, 70100101, 70100201
// error ids: 70110101

void ResetSvgSettings() {
  ChartPageSettings &p = PageSettings;
  p.format = 2;
  p.topMargin = 20, p.bottomMargin = 15, p.leftMargin = 25, p.rightMargin = 15;
  p.frameThickness = 3;
  p.noFillRect = false;
  p.frameColour = 0;
  SvgSettings.frameOn = true;
}

ChartParams &SvgParams() {
  static ChartParams params = [] {
    ChartPageSettings &p = PageSettings;
    ChartWindowBoundsRec &w = ChartWindowBounds;
    ChartParamOptions o;
    o.truncate = true;
    o.createIfMissing = false;
    o.hexDollar = false;
    o.errorUnit = 70;
    o.setProcedure = 7;
    o.getProcedure = 8;
    // The placement keys are exchanged in the file: "FormHeight" holds the width.
    return ChartParams(
        kSvgUnit,
        {{"ID", "Unit-ID", 'I', "86"},
         {"Block 2", "Format", 'I', "2"},
         {"Block 2", "empty", 'I', "0"},
         {"Block 2", "TopMargin", 'I', "20"},
         {"Block 2", "BottomMargin", 'I', "15"},
         {"Block 2", "LeftMargin", 'I', "25"},
         {"Block 2", "RightMargin", 'I', "15"},
         {"Block 2", "FrameThickness", 'I', "0"},
         {"Block 2", "FrameOn", 'B', "0"},
         {"Block 2", "NoFillRect", 'B', "0"},
         {"Block 2", "FrameColour", 'B', "0"},
         {"PSystem", "FormHeight", 'I', "600"},
         {"PSystem", "FormWidth", 'I', "800"},
         {"PSystem", "FormX", 'I', "50"},
         {"PSystem", "FormY", 'I', "50"}},
        {std::monostate{}, &p.format, std::monostate{}, &p.topMargin, &p.bottomMargin,
         &p.leftMargin, &p.rightMargin, &p.frameThickness, &SvgSettings.frameOn, &p.noFillRect,
         &p.frameColour, &w.formWidth, &w.formHeight, &w.formX, &w.formY},
        o);
  }();
  return params;
}

bool ReadSvgCfg(const std::string &name, void *owner) {
  std::string found = ChartParams::CfgPath(name);
  if (found.empty() || !FileFound(found, true, true)) return false;
  ChartIni ini;
  ChartParams &t = SvgParams();
  int32_t err = ini.Load(found) ? 0 : PushErr(t.ErrorId(11, 1), 0, found);
  for (int i = 0; i < t.Count() && err == 0; ++i)
    err = t.SetParam(i, ini.Get(t.Def(i).section, t.Def(i).key, "default"));
  return ShowError(owner, true, false) == 0;
}

bool WriteSvgCfg(const std::string &name) { return SvgParams().WriteCFGFile(name); }
