#include "chartapp/SvgConvert.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "support/ChartIni.h"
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
    case kSvgFill: {
      bool known = true;
      (kw == kSvgFill ? e.fill : e.stroke) = SvgColourValue(value, &known);
      if (!known) e.unknownColour = value;
      return;
    }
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

namespace {

// The parts of "rgb(10, 20%, 30)", "rgb(10 20 30 / 50%)" or "hsl(120, 100%, 25%)": numbers
// with a "%" or a unit kept apart; false when the value has no parentheses.
struct CssPart {
  double value = 0;
  bool percent = false;
  bool ok = false;
};
bool CssParts(const std::string &u, std::vector<CssPart> &parts) {
  const size_t open = u.find('(');
  if (open == std::string::npos) return false;
  const size_t close = u.find(')', open);
  std::string inner = u.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  for (char &c : inner)
    if (c == ',' || c == '/' || c == '\t') c = ' ';
  size_t at = 0;
  while ((at = inner.find_first_not_of(' ', at)) != std::string::npos) {
    const size_t end = std::min(inner.find(' ', at), inner.size());
    std::string t = inner.substr(at, end - at);
    at = end;
    CssPart p;
    if (!t.empty() && t.back() == '%') {
      p.percent = true;
      t.pop_back();
    } else if (t.size() > 3 && t.compare(t.size() - 3, 3, "DEG") == 0) {
      t.resize(t.size() - 3);
    }
    p.ok = ParseReal(t, p.value) == 0 && std::isfinite(p.value);
    parts.push_back(p);
  }
  return true;
}

int Channel(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }

// A colour with its opacity (0..1) as it shows on white paper; fully transparent is none.
int32_t OnWhitePaper(double r, double g, double b, double alpha) {
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha <= 0) return -1;
  auto mix = [alpha](double c) { return Channel(c * alpha + 255 * (1 - alpha)); };
  return mix(r) + 256 * mix(g) + 65536 * mix(b);
}

double HueChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

// The alpha of a fourth part: a number 0..1 or a percentage; 1 without one.
double AlphaOf(const std::vector<CssPart> &parts) {
  if (parts.size() < 4 || !parts[3].ok) return 1;
  return parts[3].percent ? parts[3].value / 100 : parts[3].value;
}

}  // namespace

int32_t SvgColourValue(std::string_view value, bool *known) {
  std::string u = UpperCopy(value);
  Trim(u);
  if (known) *known = true;
  if (u == "NONE" || u == "TRANSPARENT") return -1;
  if (u == "CURRENTCOLOR") return 0;  // the colour property's default
  std::vector<CssPart> parts;
  if ((u.rfind("RGB", 0) == 0 || u.rfind("HSL", 0) == 0) && CssParts(u, parts) && !parts.empty()) {
    parts.resize(std::max<size_t>(parts.size(), 3));
    if (u[0] == 'R') {
      double c[3];
      for (int i = 0; i < 3; ++i) c[i] = !parts[i].ok ? 0 : parts[i].percent ? parts[i].value * 255 / 100 : parts[i].value;
      return OnWhitePaper(Channel(c[0]), Channel(c[1]), Channel(c[2]), AlphaOf(parts));
    }
    double h = parts[0].ok ? std::fmod(parts[0].value, 360) / 360 : 0;
    if (h < 0) h += 1;
    const double s = parts[1].ok ? std::clamp(parts[1].value / 100, 0.0, 1.0) : 0;
    const double l = parts[2].ok ? std::clamp(parts[2].value / 100, 0.0, 1.0) : 0;
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    return OnWhitePaper(Channel(255 * HueChannel(p, q, h + 1.0 / 3)), Channel(255 * HueChannel(p, q, h)),
                        Channel(255 * HueChannel(p, q, h - 1.0 / 3)), AlphaOf(parts));
  }
  if (u.size() > 1 && u[0] == '#') {
    // "#RRGGBB", "#RGB" (each digit doubled) and the two with alpha, "#RRGGBBAA" and "#RGBA".
    const std::string digits = u.substr(1);
    const size_t n = digits.size();
    const size_t per = n == 6 || n == 8 ? 2 : n == 3 || n == 4 ? 1 : 0;
    if (per == 0 || digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
      if (known) *known = false;
      return 0;
    }
    int c[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < n / per; ++i) {
      std::string part = digits.substr(i * per, per);
      if (per == 1) part += part;
      c[i] = std::stoi(part, nullptr, 16);
    }
    return OnWhitePaper(c[0], c[1], c[2], c[3] / 255.0);
  }
  if (const SvgColourName *c = FindSvgColour(u)) return c->r + 256 * c->g + 65536 * c->b;
  if (known) *known = false;
  return 0;
}

void ParseSvgLine(std::string line, const std::function<bool(std::string &)> &nextLine,
                  SvgElement &e, double &scale) {
  e = SvgElement{};
  Trim(line);
  size_t blank = line.find(' ');
  // "<rect" alone: a drawing program writes each attribute on a line of its own.
  if (blank == std::string::npos && line.size() > 1 && line[0] == '<' && line.find('>') == std::string::npos)
    blank = line.size();
  if (blank == std::string::npos) return;  // no element
  const int kind = SvgKeywordNumber(line.substr(1, blank - 1));
  if (kind == 0) return;
  line.erase(0, blank + 1);
  if (kind > 1) e.kind = kind;
  // The style's declarations come last: in SVG they win over the attributes.
  std::string style;
  auto applyStyle = [&] {
    if (!style.empty()) StoreAttribute(kSvgStyle, style, e, scale);
  };
  for (;;) {
    Trim(line);
    if (line.empty()) {
      if (!nextLine(line)) {  // the file ends inside the element
        applyStyle();
        return;
      }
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
    // The value in double quotes, or in single quotes as some writers put it.
    std::string rest = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    Trim(rest);
    const char quote = rest.size() > 1 && (rest[0] == '"' || rest[0] == '\'') ? rest[0] : 0;
    const size_t close = quote != 0 ? rest.find(quote, 1) : std::string::npos;
    if (kw != 0) {
      if (close == std::string::npos) {
        SkipToClose(rest);
        line = rest;
        continue;
      }
      if (kw == kSvgStyle) style += ";" + rest.substr(1, close - 1);
      else StoreAttribute(kw, rest.substr(1, close - 1), e, scale);
      line = rest.substr(close + 1);
    } else if (close != std::string::npos) {
      line = rest.substr(close + 1);  // an unknown attribute with its whole value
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
  applyStyle();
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

// ---- what the converter does not draw

namespace {
std::string LowerName(std::string_view s) {
  std::string r(s);
  for (char &c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Never drawn where they stand: definitions, clip paths, masks and paint servers.
bool HiddenContainer(const std::string &lower) {
  static const char *const kHidden[] = {"defs",           "clippath",       "mask",   "symbol", "pattern",
                                        "marker",         "lineargradient", "radialgradient", "filter"};
  return std::any_of(std::begin(kHidden), std::end(kHidden), [&](const char *n) { return lower == n; });
}

// Structure whose content is drawn (or that draws nothing itself): nothing left out.
bool Structure(const std::string &lower) {
  static const char *const kStructure[] = {"svg", "g", "a", "title", "desc", "metadata"};
  return std::any_of(std::begin(kStructure), std::end(kStructure), [&](const char *n) { return lower == n; });
}

bool Drawn(const std::string &lower) { return lower == "rect" || lower == "circle" || lower == "line" || lower == "text"; }

// A "transform" attribute in a tag's text (not a part of another name such as
// "gradientTransform").
bool HasTransform(const std::string &tag) {
  const std::string lower = LowerName(tag);
  for (size_t at = lower.find("transform"); at != std::string::npos; at = lower.find("transform", at + 1)) {
    if (at == 0 || (lower[at - 1] != ' ' && lower[at - 1] != '\t')) continue;
    const size_t eq = lower.find_first_not_of(" \t", at + 9);
    if (eq != std::string::npos && lower[eq] == '=') return true;
  }
  return false;
}
}  // namespace

void SvgTagWatch::Feed(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t\r\n");
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inComment_) {
      if (c == '>' && tag_.size() >= 2 && tag_.compare(tag_.size() - 2, 2, "--") == 0) inComment_ = false;
      tag_ = c == '-' ? tag_ + c : std::string();
      continue;
    }
    if (!inTag_) {
      if (c != '<') continue;
      if (line.substr(i, 4) == "<!--") {
        inComment_ = true;
        tag_.clear();
        i += 3;
        continue;
      }
      inTag_ = true;
      tag_.clear();
      tagFirst_ = i == first;
      quote_ = 0;
      continue;
    }
    if (quote_ != 0) {
      if (c == quote_) quote_ = 0;
    } else if (c == '"' || c == '\'') {
      quote_ = c;
    } else if (c == '>') {
      inTag_ = false;
      Tag(tag_, tagFirst_);
      continue;
    }
    tag_ += c;
  }
  if (inTag_) tag_ += ' ';  // the tag goes on: the line break parts its attributes
}

bool SvgTagWatch::Hidden() const {
  return std::any_of(open_.begin(), open_.end(), [](const std::string &n) { return HiddenContainer(LowerName(n)); });
}

void SvgTagWatch::Tag(const std::string &tag, bool firstOnLine) {
  if (tag.empty() || tag[0] == '?' || tag[0] == '!') return;  // declarations, doctype
  if (tag[0] == '/') {
    const std::string name = tag.substr(1, tag.find_first_of(" \t", 1) - 1);
    for (size_t i = open_.size(); i-- > 0;)
      if (open_[i] == name) {
        open_.resize(i);
        break;
      }
    return;
  }
  const size_t end = tag.find_first_of(" \t/");
  const std::string name = tag.substr(0, end);
  std::string rest = tag.substr(name.size());
  Trim(rest);
  const bool selfClosing = !rest.empty() && rest.back() == '/';
  if (!Hidden()) {
    const std::string lower = LowerName(name);
    // The converter reads an element that begins its line with its attributes after a blank.
    const bool read = Drawn(lower) && firstOnLine && end != std::string::npos && (tag[end] == ' ' || tag[end] == '\t');
    if (!read && !Structure(lower) && !HiddenContainer(lower) && name.find(':') == std::string::npos) Count(name);
    if (HasTransform(tag)) Count("transform");
  }
  if (!selfClosing) open_.push_back(name);
}

void SvgTagWatch::UnknownColour(const std::string &value) { Count("colour " + value); }

void SvgTagWatch::Count(const std::string &what) {
  for (auto &[name, n] : counts_)
    if (name == what) {
      ++n;
      return;
    }
  counts_.emplace_back(what, 1);
}

std::string SvgTagWatch::NotConverted() const {
  std::string text;
  for (const auto &[name, n] : counts_) text += (text.empty() ? "" : ", ") + name + " " + IntStr(n);
  return text;
}

// The converter reads an element from the first characters of its line.
constexpr size_t kSvgLineMax = 255;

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
  SvgTagWatch tags;
  auto next = [&f, &tags](std::string &l) {
    // The tags are followed over the whole line: a long path's quote, cut off with the line,
    // would swallow the definitions after it, and what they hold would be drawn.
    if (!ReadTextLine(f, l, std::string::npos)) return false;
    ++readLineNo;
    tags.Feed(l);
    if (l.size() > kSvgLineMax) l.resize(kSvgLineMax);
    readLine = l;
    return true;
  };
  std::string line;
  SvgElement e;
  for (;;) {
    // Whether the element of the next line lies where nothing is drawn.
    const bool hidden = tags.Hidden();
    if (!next(line)) break;
    ParseSvgLine(line, next, e, scale);
    if (hidden) continue;
    DrawSvgElement(canvas, e);
    if (e.kind != 0 && !e.unknownColour.empty()) tags.UnknownColour(e.unknownColour);
  }
  readLineNo = 0;
  CloseFileQuiet(f);
  canvas.ClearClip();
  // A page short of what the file draws is not shown as the whole drawing.
  if (const std::string left = tags.NotConverted(); !left.empty()) PushErr(kSvgNotConverted, 0, left);
  if (write) {
    SavePageMetafile(page, ChartFiles.targetFile, 0, 0);  // a failure is pushed with the name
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
