#include "chartapp/SvgConvert.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "support/ChartIni.h"
#include "charts/ChartLineError.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "charts/SvgColours.h"
#include "platform/os/osend.h"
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

// Blanks, tabs and NULs off both ends.
void Trim(std::string &s) {
  for (char &c : s)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  TrimStr(s);
}

// Blanks and line breaks off both ends; those inside stay as written (a "\" before a line
// break of a style sheet voids an address, one before a blank is an escaped blank).
void TrimEnds(std::string &s) {
  constexpr std::string_view kBlank(" \t\r\n\f\0", 6);
  const size_t from = s.find_first_not_of(kBlank);
  s = from == std::string::npos ? std::string() : s.substr(from, s.find_last_not_of(kBlank) - from + 1);
}

// Positions and sizes beyond 10 km of paper draw nothing sensible; held there, a position
// plus a size plus the page offset still fits in 32 bits.
constexpr double kSvgCoordMax = 1e8;
// The largest font size in points the drawing takes.
constexpr double kSvgFontSizeMax = 10000;

int32_t Scaled(double v, double scale) {
  // A hair added: 10 mm are 100 tenths, not 99.99999.
  const double p = v * scale;
  const double r = std::trunc(p + (p < 0 ? -1e-7 : 1e-7));
  if (!(r == r)) return 0;
  return static_cast<int32_t>(std::clamp(r, -kSvgCoordMax, kSvgCoordMax));
}

// A font height in 0.1 mm, held to the largest font the drawing takes.
int32_t FontHeight(double v) {
  const double r = std::round(v);
  if (!(r == r)) return 0;
  return static_cast<int32_t>(std::clamp(r, 0.0, std::round(kSvgFontSizeMax * 254 / 72)));
}

// The page height of letters of a size in 0.1 mm: letters smaller than the page's step keep
// its least height, as small as rsvg draws them; a size of 0 (or less) is none.
int32_t TextHeight(double v) {
  if (!(v > 0)) return 0;
  return std::max<int32_t>(1, FontHeight(v));
}

int32_t Points(int32_t height) { return static_cast<int32_t>(std::lround(height * 72.0 / 254)); }

// A viewBox value: min-x, min-y, width, height separated by blanks (commas too); false
// when it has no width or height.
bool ReadViewBox(std::string value, std::array<double, 4> &v) {
  std::replace(value.begin(), value.end(), ',', ' ');
  for (char &c : value)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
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
  return n == 4 && v[2] > 0 && v[3] > 0 && std::isfinite(v[2]) && std::isfinite(v[3]) && std::isfinite(v[0]) &&
         std::isfinite(v[1]);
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

// The shape CSS reads an rgb() or hsl() in: the name and "(" together; its parts parted all by
// commas or all by blanks (then an alpha after "/"); rgb()'s colours all numbers or all
// percentages, hsl()'s hue a number or degrees and the rest percentages. Any other shape is
// no colour ("rgb(255,0,0,)", "rgb(255,0%,0)", "hsl(120,100,50)" were read as one).
bool CssColourForm(const std::string &u) {
  const size_t open = u.find('(');
  const std::string name = u.substr(0, open);
  if (name != "RGB" && name != "RGBA" && name != "HSL" && name != "HSLA") return false;
  const size_t close = u.find(')', open);
  const std::string inner = u.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  std::vector<std::string> items;  // the parts and the marks "," and "/" between them
  std::string part;
  const auto flush = [&] {
    if (!part.empty()) items.push_back(part);
    part.clear();
  };
  for (const char c : inner) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      flush();
    } else if (c == ',' || c == '/') {
      flush();
      items.emplace_back(1, c);
    } else {
      part += c;
    }
  }
  flush();
  const auto mark = [](const std::string &s) { return s == "," || s == "/"; };
  std::vector<std::string> parts;
  if (std::find(items.begin(), items.end(), ",") != items.end()) {
    if (items.size() % 2 == 0) return false;
    for (size_t i = 0; i < items.size(); ++i) {
      if (i % 2 == 1 ? items[i] != "," : mark(items[i])) return false;
      if (i % 2 == 0) parts.push_back(items[i]);
    }
  } else {
    for (size_t i = 0; i < items.size(); ++i) {
      if (mark(items[i]) != (i == 3)) return false;
      if (i != 3) parts.push_back(items[i]);
    }
    if (items.size() == 4) return false;
  }
  if (parts.size() < 3) return false;
  const auto percent = [&](size_t i) { return parts[i].back() == '%'; };
  const bool hsl = name[0] == 'H';
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i].ends_with("DEG") && (!hsl || i != 0)) return false;
  if (hsl) return !percent(0) && percent(1) && percent(2);
  return percent(0) == percent(1) && percent(1) == percent(2);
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

int32_t SvgColourValue(std::string_view value, bool *known, double *alpha) {
  std::string u = UpperCopy(value);
  Trim(u);
  if (known) *known = true;
  if (alpha) *alpha = 1;
  if (u == "NONE" || u == "TRANSPARENT") return -1;
  if (u == "CURRENTCOLOR") return 0;  // the colour property's default
  std::vector<CssPart> parts;
  if ((u.rfind("RGB", 0) == 0 || u.rfind("HSL", 0) == 0) && CssParts(u, parts) && !parts.empty()) {
    // Three numbers and an alpha, nothing after the ")": a part that is no number ("x",
    // "2\35 5", "0.5turn"), a fifth one or a word after it make the colour one CSS does not
    // read, black and named, not a colour of its other parts.
    const size_t open = u.find('('), close = u.find(')');
    std::string name = u.substr(0, open), after = close == std::string::npos ? "" : u.substr(close + 1);
    TrimStr(name);
    TrimStr(after);
    if ((name != "RGB" && name != "RGBA" && name != "HSL" && name != "HSLA") || !after.empty() || parts.size() < 3 ||
        parts.size() > 4 || !std::all_of(parts.begin(), parts.end(), [](const CssPart &p) { return p.ok; }) ||
        !CssColourForm(u)) {
      if (known) *known = false;
      return 0;
    }
    if (u[0] == 'R') {
      double c[3];
      for (int i = 0; i < 3; ++i) c[i] = !parts[i].ok ? 0 : parts[i].percent ? parts[i].value * 255 / 100 : parts[i].value;
      if (alpha) *alpha = AlphaOf(parts);
      return OnWhitePaper(Channel(c[0]), Channel(c[1]), Channel(c[2]), AlphaOf(parts));
    }
    double h = parts[0].ok ? std::fmod(parts[0].value, 360) / 360 : 0;
    if (h < 0) h += 1;
    const double s = parts[1].ok ? std::clamp(parts[1].value / 100, 0.0, 1.0) : 0;
    const double l = parts[2].ok ? std::clamp(parts[2].value / 100, 0.0, 1.0) : 0;
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    if (alpha) *alpha = AlphaOf(parts);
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
    if (alpha) *alpha = c[3] / 255.0;
    return OnWhitePaper(c[0], c[1], c[2], c[3] / 255.0);
  }
  if (const SvgColourName *c = FindSvgColour(u)) return c->r + 256 * c->g + 65536 * c->b;
  if (known) *known = false;
  return 0;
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
      // The pieces one after the other along the line, the anchor on the whole of it.
      std::vector<SvgTextRun> whole;
      if (e.runs.empty()) {
        if (e.fill < 0) break;
        whole.push_back(SvgTextRun{e.text, e.fill, e.fontName, e.fontHeight, e.fontStyle});
      }
      const std::vector<SvgTextRun> &runs = e.runs.empty() ? whole : e.runs;
      const auto use = [&c](const SvgTextRun &r) {
        c.font = Font{};
        if (!r.fontName.empty()) c.font.name = r.fontName;
        // Without a size the text takes 12 points.
        if (r.fontHeight > 0) c.font.height = r.fontHeight;
        else c.font.SetPoints(12);
        c.font.style = r.fontStyle;
        c.font.colour = r.fill < 0 ? kBlack : r.fill;
      };
      // On a clear background, so the text never hides what lies beneath it.
      c.brush = Brush{kWhite, BrushStyle::Clear};
      // A piece of letters of no size takes no room.
      const auto width = [&c, &use](const SvgTextRun &r) {
        if (r.fill < 0 && r.fontHeight == 0) return 0;
        use(r);
        return c.TextWidth(r.text);
      };
      int32_t w = 0;
      for (const SvgTextRun &r : runs) w += width(r);
      int32_t tx = x;
      if (e.anchor == 2) tx -= w / 2;
      if (e.anchor == 3) tx -= w;
      for (const SvgTextRun &r : runs) {
        const int32_t rw = width(r);
        use(r);
        if (r.fill >= 0) c.TextOut(tx, y - c.TextHeight(r.text), r.text);
        tx += rw;
      }
      break;
    }
    case kSvgLine:
      if (e.stroke < 0) break;
      c.MoveTo(x, y);
      c.LineTo(e.width + ox, e.height + oy);
      break;
    default:
      break;
  }
}

// ---- the file read as a tree

namespace {
std::string LowerName(std::string_view s) {
  std::string r(s);
  for (char &c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Lower case, without the "svg:" prefix some writers put before every name.
std::string LocalName(std::string_view s) {
  std::string r = LowerName(s);
  if (r.rfind("svg:", 0) == 0) r.erase(0, 4);
  return r;
}

bool OneOf(const std::string &s, std::initializer_list<const char *> names) {
  return std::any_of(names.begin(), names.end(), [&](const char *n) { return s == n; });
}

// Never drawn where they stand: definitions, clip paths, masks and paint servers, and what
// describes the drawing (a shape inside a title or metadata is no part of the picture).
bool HiddenContainer(const std::string &n) {
  return OneOf(n, {"defs", "clippath", "mask", "symbol", "pattern", "marker", "lineargradient", "radialgradient",
                   "filter", "title", "desc", "metadata"});
}

// The display values that show an element (all but "none"), each drawn alike on a page.
bool DisplayShows(const std::string &v) {
  return v == "inherit" ||
         OneOf(v, {"inline", "block", "list-item", "run-in", "compact", "marker", "table", "inline-table",
                   "table-row-group", "table-header-group", "table-footer-group", "table-row", "table-column-group",
                   "table-column", "table-cell", "table-caption", "inline-block", "flex", "inline-flex", "grid",
                   "inline-grid", "contents", "flow-root", "ruby", "ruby-base", "ruby-text", "ruby-base-container",
                   "ruby-text-container", "inline-list-item"});
}

// Structure whose content is drawn: nothing left out.
bool Structure(const std::string &n) { return OneOf(n, {"svg", "g", "a", "switch"}); }

// Properties whose value changes nothing of the four shapes as the page draws them, or that
// only editors read: left without a word.
bool WithoutEffect(const std::string &n) {
  // A vendor's own property (-inkscape-..., its bare "inkscape-" form, sodipodi:...) is the editor's.
  if (n.empty() || n[0] == '-' || n.find(':') != std::string::npos || n.rfind("xmlns", 0) == 0 ||
      n.rfind("inkscape-", 0) == 0)
    return true;
  return OneOf(n, {"id", "class", "version", "baseprofile", "preserveaspectratio", "enable-background", "fill-rule",
                   "clip-rule", "stroke-linejoin", "stroke-linecap", "stroke-miterlimit", "shape-rendering",
                   "text-rendering", "image-rendering", "color-rendering", "color-interpolation",
                   "color-interpolation-filters", "line-height", "text-align", "font-stretch", "font-variant",
                   "font-variant-ligatures", "font-variant-caps", "font-variant-numeric", "font-variant-east-asian",
                   "font-feature-settings", "direction", "white-space", "vector-effect", "systemlanguage",
                   "requiredfeatures", "requiredextensions", "isolation", "overflow", "solid-color", "solid-opacity", "stop-color", "stop-opacity",
                   "flood-color", "flood-opacity", "lighting-color", "role",
                   "aria-label", "data-name", "focusable", "tabindex", "lang", "xml:space", "href", "target",
                   "cursor", "pointer-events", "display", "transform", "style"});
}

// A value that leaves what is drawn as it is: dropping it changes nothing. ("1" is the
// default of opacities only, which are read: a dash array of "1" dashes.)
bool DefaultValue(const std::string &v) {
  const std::string l = LowerName(v);
  return OneOf(l, {"", "none", "normal", "auto", "0", "0px", "inherit", "initial", "unset", "visible", "inline",
                   "baseline"});
}

void AppendUtf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 63));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 63));
    out += static_cast<char>(0x80 | (c & 63));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 63));
    out += static_cast<char>(0x80 | (c >> 6 & 63));
    out += static_cast<char>(0x80 | (c & 63));
  }
}

bool Blank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n'; }

constexpr char16_t kCp1252High[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                      0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char32_t FromCp1252(unsigned char b) {
  if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0) return kCp1252High[b - 0x80];
  return b;
}

// ISO-8859-15 (Latin-9): Latin-1 with the euro sign and seven letters in place of signs.
char32_t FromLatin9(unsigned char b) {
  switch (b) {
    case 0xA4: return 0x20AC;
    case 0xA6: return 0x0160;
    case 0xA8: return 0x0161;
    case 0xB4: return 0x017D;
    case 0xB8: return 0x017E;
    case 0xBC: return 0x0152;
    case 0xBD: return 0x0153;
    case 0xBE: return 0x0178;
    default: return b;
  }
}

// The ISO-8859-15 byte of a character; false when that has none.
bool ToLatin9(char32_t c, char &out) {
  for (int b = 0; b < 256; ++b)
    if (FromLatin9(static_cast<unsigned char>(b)) == c) {
      out = static_cast<char>(b);
      return true;
    }
  return false;
}

std::string CharacterNamed(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return std::string("character ") + code;
}

// The Windows-1252 byte of a character; false when the page cannot hold it.
bool ToCp1252(char32_t c, char &out) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    out = static_cast<char>(c);
    return true;
  }
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] != 0 && kCp1252High[i] == c) {
      out = static_cast<char>(0x80 + i);
      return true;
    }
  return false;
}

// The character of &amp; &lt; &gt; &quot; &apos; or a character reference (&#233; &#xE9;) by
// its name between "&" and ";"; 0 for any other.
char32_t Referenced(const std::string &name) {
  if (name == "amp") return U'&';
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name.size() < 2 || name[0] != '#') return 0;
  // "&#X72;" is none: XML writes the x in lower case only.
  const bool hex = name[1] == 'x';
  const std::string digits = name.substr(hex ? 2 : 1);
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  // Only a character XML allows: no NUL, control, surrogate or number past Unicode.
  const bool allowed = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) || (v >= 0xE000 && v <= 0xFFFD) ||
                       (v >= 0x10000 && v <= 0x10FFFF);
  return allowed ? v : 0;
}

// Where the reference whose "&" stands at s[i] ends (its ";"); npos when none ends. A
// character reference has as many digits as it writes (leading zeros too, as XML reads
// them); a name is looked for only as far as the longest one read, so that a text of many
// "&" without ";" stays one pass.
template <class S>
size_t ReferenceEnd(const S &s, size_t i) {
  size_t j = i + 1;
  if (j < s.size() && s[j] == '#') {
    const bool hex = ++j < s.size() && (s[j] == 'x' || s[j] == 'X');
    if (hex) ++j;
    const auto digit = [hex](auto c) {
      return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };
    while (j < s.size() && digit(s[j])) ++j;
  } else {
    while (j < s.size() && j < i + 12 && s[j] != ';') ++j;
  }
  return j < s.size() && s[j] == ';' ? j : std::string::npos;
}

// &amp; &lt; &gt; &quot; &apos; and character references; any other entity, and a character
// reference to no character, stays as written (its name added to unknown).
std::u32string Entities(const std::u32string &s, std::vector<std::string> *unknown = nullptr) {
  std::u32string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != U'&') {
      r += s[i];
      continue;
    }
    const size_t semi = ReferenceEnd(s, i);
    if (semi == std::u32string::npos) {
      r += s[i];
      continue;
    }
    std::string name;
    for (size_t k = i + 1; k < semi; ++k) name += s[k] < 128 ? static_cast<char>(s[k]) : '?';
    const char32_t c = Referenced(name);
    if (c == 0) {
      if (unknown && !name.empty()) unknown->push_back(name);
      r += s[i];
      continue;
    }
    r += c;
    i = semi;
  }
  return r;
}

// The first n bytes of s and "..." when it is longer; a UTF-8 character is not cut in two (in a
// one-byte file, a letter after a byte that looks like one's start may go with it).
std::string Cut(const std::string &s, size_t n) {
  if (s.size() <= n) return s;
  const auto at = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  size_t k = n;
  while (k > 0 && n - k < 3 && (at(k) & 0xC0) == 0x80) --k;
  const size_t length = at(k) >= 0xF0 ? 4 : at(k) >= 0xE0 ? 3 : at(k) >= 0xC0 ? 2 : 1;
  return s.substr(0, at(k) >= 0xC0 && k + length > n ? k : n) + "...";
}

// How the notice names a reference left as written: an entity declared nowhere, or a
// character reference to no character ("&#0;", "&#xD800;", "&#;"; its digits may be many).
std::string Unreferenced(const std::string &name) {
  return name[0] == '#' ? "reference &" + Cut(name, 20) + ";" : "entity &" + name + ";";
}

// The longest value an element hands down to its children for the notice: a colour of a
// megabyte on a group is not copied into each of its shapes.
constexpr size_t kHeldValue = 256;

// A name as SVG spells it is read; the few it writes in camel case are read in lower case like
// the rest. One written otherwise (FILL, Fill) stays as written: no property to rsvg-convert
// either, it is named where it is left.
std::string NameAsRead(const std::string &written) {
  const std::string l = LowerName(written);
  if (OneOf(written, {"viewBox", "preserveAspectRatio", "requiredExtensions", "requiredFeatures", "systemLanguage",
                      "baseProfile"}))
    return l;
  return written;
}

// The length of the CSS escape that opens at s[at] (a "\"): up to six hex digits and the
// one blank after them ("\29 " is ")"), or the character after it.
size_t EscapeLength(std::string_view s, size_t at) {
  size_t j = at + 1;
  while (j < s.size() && j - at <= 6 && std::isxdigit(static_cast<unsigned char>(s[j]))) ++j;
  if (j == at + 1) return std::min<size_t>(2, s.size() - at);
  if (j < s.size() && (s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r' || s[j] == '\f')) ++j;
  return j - at;
}

// CSS text with its escapes read ("f\ill" and "\66 ill" are fill, "\2e" a dot): one for an
// ASCII character becomes it; in a name (all false) only a letter, a digit, "-" or "_", so
// that an escaped blank, dot or colon stays part of the name it is in. One that stays (a
// character past ASCII, a blank) keeps its "\": what holds it is named, not matched.
std::string CssUnescaped(std::string_view s, bool all = false) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '\\') {
      out += s[i++];
      continue;
    }
    const size_t n = EscapeLength(s, i);
    unsigned c = 128;
    if (n > 1 && std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
      size_t digits = 1;
      while (digits < n && digits <= 6 && std::isxdigit(static_cast<unsigned char>(s[i + digits]))) ++digits;
      c = std::stoul(std::string(s.substr(i + 1, digits - 1)), nullptr, 16);
    } else if (n > 1 && s[i + 1] != '\n' && s[i + 1] != '\r' && s[i + 1] != '\f') {
      c = static_cast<unsigned char>(s[i + 1]);
    }
    const bool nameChar = c < 128 && (std::isalnum(static_cast<int>(c)) || c == '-' || c == '_');
    if (nameChar || (all && c > 0 && c < 128)) out += static_cast<char>(c);
    else out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

// How far a step from text[at] goes outside a string: a whole escape ("\;", "\{", "\'",
// "\7b ") is part of a name, no end of a declaration or rule and no quote; a "\" before a
// line break is no escape.
size_t StepOutside(const std::string &text, size_t at) {
  if (text[at] != '\\' || at + 1 >= text.size() || text[at + 1] == '\n' || text[at + 1] == '\r' || text[at + 1] == '\f')
    return 1;
  return EscapeLength(text, at);
}

// The same inside a string, where "\" before a line break (CR LF one) carries the string on.
size_t StepInString(const std::string &text, size_t at) {
  if (text[at] != '\\') return 1;
  if (at + 2 < text.size() && text[at + 1] == '\r' && text[at + 2] == '\n') return 3;
  return std::min<size_t>(2, text.size() - at);
}

// Where an unquoted url(...) that opens at css[at] ends (its ")", or the last character); npos
// when none opens there. A "/*" inside one is part of the address, as CSS reads it.
size_t UnquotedUrlEnd(const std::string &css, size_t at) {
  const auto nameChar = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_'; };
  if (css.size() - at < 4 || LowerName(std::string_view(css).substr(at, 4)) != "url(" || (at > 0 && nameChar(css[at - 1])))
    return std::string::npos;
  size_t j = css.find_first_not_of(" \t\r\n", at + 4);
  if (j != std::string::npos && (css[j] == '"' || css[j] == '\'')) return std::string::npos;  // a quoted address
  for (; j < css.size() && css[j] != ')'; ++j)
    if (css[j] == '\\') ++j;
  return std::min(j, css.size() - 1);
}

// Where c stands in text from at on, outside a quoted string ("a}b" holds no end of a rule)
// and an unquoted url(...) (whose ";", "}" or quote is part of the address); npos when nowhere.
size_t FindOutsideQuotes(const std::string &text, char c, size_t at) {
  for (char quote = 0; at < text.size(); ++at) {
    if (quote) {
      if (text[at] == '\\') at += StepInString(text, at) - 1;
      else if (text[at] == quote || text[at] == '\n') quote = 0;  // a string ends at its line's end
    } else if (text[at] == '\\') {
      at += StepOutside(text, at) - 1;
    } else if (const size_t u = (text[at] | 0x20) == 'u' ? UnquotedUrlEnd(text, at) : std::string::npos;
               u != std::string::npos) {
      at = u;
    } else if (text[at] == '"' || text[at] == '\'') {
      quote = text[at];
    } else if (text[at] == c) {
      return at;
    }
  }
  return std::string::npos;
}

// Where the quoted string that opens at text[at] ends: its closing quote, the end of its line,
// or the last character.
size_t QuotedEnd(const std::string &text, size_t at) {
  size_t j = at + 1;
  while (j < text.size() && text[j] != text[at] && text[j] != '\n') j += StepInString(text, j);
  return std::min(j, text.size() - 1);
}

// The address of the url(...) that v begins with, as written (its line breaks kept) without
// the blanks around it, and where its ")" stands (npos when it has none). An escaped ")" or
// one inside a quoted address closes nothing.
std::string UrlAddress(const std::string &v, size_t &close) {
  close = 4;
  while (close < v.size() && (v[close] == ' ' || v[close] == '\t' || v[close] == '\n' || v[close] == '\r')) ++close;
  if (close < v.size() && (v[close] == '"' || v[close] == '\'')) close = QuotedEnd(v, close) + 1;
  while (close < v.size() && v[close] != ')') close += v[close] == '\\' ? EscapeLength(v, close) : 1;
  if (close >= v.size()) {
    close = std::string::npos;
    return {};
  }
  std::string address = v.substr(4, close - 4);
  TrimEnds(address);
  return address;
}

// CSS text without its comments; a "/*" inside a quoted string or an unquoted url(...) opens
// none ("a/*b" is a name), and a quote inside a comment opens no string.
std::string WithoutComments(const std::string &css) {
  std::string text;
  text.reserve(css.size());
  for (size_t i = 0; i < css.size(); ++i) {
    const char c = css[i];
    if (const size_t u = (c == 'u' || c == 'U') ? UnquotedUrlEnd(css, i) : std::string::npos; u != std::string::npos) {
      text.append(css, i, u - i + 1);
      i = u;
      continue;
    }
    if (c == '\\') {
      const size_t n = StepOutside(css, i);  // "\'" opens no string
      text.append(css, i, n);
      i += n - 1;
      continue;
    }
    if (c == '"' || c == '\'') {
      const size_t j = QuotedEnd(css, i);  // the string as written
      text.append(css, i, j - i + 1);
      i = j;
      continue;
    }
    if (css.compare(i, 2, "/*") == 0) {
      const size_t close = css.find("*/", i + 2);
      if (close == std::string::npos) break;  // an open comment runs to the end
      i = close + 1;
      continue;
    }
    text += c;
  }
  return text;
}

// Attributes of a tag's text after its name: pairs of name (as read) and raw value.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string &text) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  const size_t n = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < n) {
    while (i < n && (blank(text[i]) || text[i] == '/')) ++i;
    const size_t start = i;
    while (i < n && !blank(text[i]) && text[i] != '=' && text[i] != '/') ++i;
    std::string name = NameAsRead(text.substr(start, i - start));
    while (i < n && blank(text[i])) ++i;
    if (i >= n || text[i] != '=') {
      if (i == start) ++i;
      continue;  // a name without a value
    }
    ++i;
    while (i < n && blank(text[i])) ++i;
    std::string value;
    if (i < n && (text[i] == '"' || text[i] == '\'')) {
      const char q = text[i++];
      const size_t close = text.find(q, i);
      value = text.substr(i, close == std::string::npos ? std::string::npos : close - i);
      i = close == std::string::npos ? n : close + 1;
      // A line break (CR LF one) or tab in a value is a blank, as XML reads it: "\" before
      // one in a style is an escaped blank, not a "\" before a line break as in a sheet.
      value.erase(std::unique(value.begin(), value.end(), [](char a, char b) { return a == '\r' && b == '\n'; }),
                  value.end());
      std::replace_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    } else {
      const size_t vs = i;
      while (i < n && !blank(text[i])) ++i;
      value = text.substr(vs, i - vs);
    }
    if (!name.empty()) out.emplace_back(name, value);
  }
  return out;
}

using Decls = std::vector<std::pair<std::string, std::string>>;

// "fill:#f0e6c8; stroke:black" as name and value pairs; those marked "!important" go to
// important, without their mark, to be applied after all others.
void Declarations(const std::string &style, Decls &normal, Decls &important) {
  // Stepped through in place: a style of a million declarations is one pass.
  for (size_t at = 0; at < style.size();) {
    const size_t semi = std::min(FindOutsideQuotes(style, ';', at), style.size());
    const std::string decl = style.substr(at, semi - at);
    at = semi + 1;
    const size_t colon = decl.find(':');
    if (colon == std::string::npos) continue;
    std::string name = decl.substr(0, colon), v = decl.substr(colon + 1);
    Trim(name);
    name = CssUnescaped(name);  // "f\ill" is fill
    TrimEnds(v);
    bool weighty = false;
    size_t bang = v.rfind('!');
    if (bang != std::string::npos) {
      size_t before = 0;  // "\!" is no mark, "\\!" is one
      while (before < bang && v[bang - 1 - before] == '\\') ++before;
      if (before % 2 == 1) bang = std::string::npos;
    }
    if (bang != std::string::npos) {
      std::string mark = LowerName(CssUnescaped(v.substr(bang + 1)));
      Trim(mark);
      if (mark == "important") {
        v.resize(bang);
        TrimEnds(v);
        weighty = true;
      }
    }
    (weighty ? important : normal).emplace_back(name, v);
  }
}

// A list of selectors each asking for a state a still picture never has (the pointer over
// it, the focus, a link visited, the page's target): its rule colours nothing, in rsvg as in
// a browser, so leaving it out changes nothing.
bool OnlyForAState(const std::string &selectors) {
  bool any = false;
  for (size_t from = 0; from < selectors.size();) {
    const size_t comma = std::min(selectors.find(',', from), selectors.size());
    const std::string sel = LowerName(TrimmedCopy(selectors.substr(from, comma - from)));
    from = comma + 1;
    if (sel.empty()) continue;
    bool state = false;
    for (const char *word : {":hover", ":active", ":focus", ":visited", ":target"})
      state = state || sel.find(word) != std::string::npos;
    if (!state || sel.find(":not(") != std::string::npos) return false;
    any = true;
  }
  return any;
}

// Whether a selector of a list is none to CSS as rsvg-convert reads it (an empty one, a name
// beginning with a digit, a pseudo-class it does not know, a pseudo-element, two combinators
// in a row, a bracket or quote not closed): the whole rule is dropped then, its other
// selectors too. A selector only not matched here (an id, a child or an attribute) is none of
// them; one naming a namespace is not judged.
bool NoSelector(std::string_view s) {
  size_t i = 0;
  const auto at = [&s](size_t k) -> int { return k < s.size() ? static_cast<unsigned char>(s[k]) : -1; };
  const auto blank = [](int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  const auto blanks = [&] {
    const size_t from = i;
    while (blank(at(i))) ++i;
    return i > from;
  };
  const auto escape = [&](size_t k) { return at(k) == '\\' && at(k + 1) >= 0 && at(k + 1) != '\n' && at(k + 1) != '\r' && at(k + 1) != '\f'; };
  const auto nameChar = [](int c) { return c >= 0x80 || std::isalnum(c) || c == '-' || c == '_'; };
  const auto startChar = [](int c) { return c >= 0x80 || std::isalpha(c) || c == '_'; };
  const auto name = [&] {
    const size_t from = i;
    while (i < s.size()) {
      if (escape(i)) i += EscapeLength(s, i);
      else if (nameChar(at(i))) ++i;
      else break;
    }
    return i > from;
  };
  const auto identStart = [&](size_t k) {
    if (at(k) == '-') return at(k + 1) == '-' || startChar(at(k + 1)) || escape(k + 1);
    return startChar(at(k)) || escape(k);
  };
  const auto quoted = [&] {  // a string's end, false when none
    const int q = at(i);
    for (++i; i < s.size(); ++i) {
      if (at(i) == '\\') ++i;
      else if (at(i) == q) return ++i, true;
      else if (at(i) == '\n' || at(i) == '\r' || at(i) == '\f') return false;
    }
    return false;
  };
  blanks();
  for (;;) {
    bool any = false;
    if (at(i) == '*') ++i, any = true;
    else if (identStart(i)) name(), any = true;
    for (bool more = true; more;) {
      if (at(i) == '|') return false;  // a namespace: not judged
      if (at(i) == '#') {
        ++i;
        if (!name()) return true;
      } else if (at(i) == '.') {
        ++i;
        if (!identStart(i)) return true;
        name();
      } else if (at(i) == '[') {
        ++i;
        blanks();
        if (at(i) == '|' || at(i) == '*') return false;
        if (!identStart(i)) return true;
        name();
        if (at(i) == '|') return false;
        blanks();
        if (at(i) != ']') {
          if (at(i) != '=' && !(at(i) > 0 && std::strchr("~|^$*", at(i)) && at(i + 1) == '=')) return true;
          i += at(i) == '=' ? 1 : 2;
          blanks();
          if (at(i) == '"' || at(i) == '\'') {
            if (!quoted()) return true;
          } else if (!identStart(i) || !name()) {
            return true;
          }
          blanks();
          if (identStart(i)) name(), blanks();  // i, s
          if (at(i) != ']') return true;
        }
        ++i;
      } else if (at(i) == ':') {
        ++i;
        if (!identStart(i)) return true;  // "::before" too: no element of a drawing
        const size_t from = i;
        name();
        const std::string word = LowerName(CssUnescaped(s.substr(from, i - from)));
        if (at(i) == '(') {
          if (!OneOf(word, {"not", "lang", "nth-child", "nth-last-child", "nth-of-type", "nth-last-of-type"}))
            return true;
          int depth = 0;
          for (; i < s.size(); ++i) {
            if (at(i) == '"' || at(i) == '\'') {
              if (!quoted()) return true;
              --i;
            } else if (at(i) == '\\') {
              ++i;
            } else if ((depth += at(i) == '(' ? 1 : at(i) == ')' ? -1 : 0) == 0) {
              break;
            }
          }
          if (at(i) != ')') return true;
          ++i;
        } else if (!OneOf(word, {"first-child", "last-child", "only-child", "first-of-type", "last-of-type",
                                 "only-of-type", "root", "empty", "link", "visited", "scope"})) {
          return true;
        }
      } else {
        more = false;
        continue;
      }
      any = true;
    }
    if (!any) return true;
    const bool spaced = blanks();
    if (i >= s.size()) return false;
    if (at(i) == '>' || at(i) == '+' || at(i) == '~') {
      ++i;
      blanks();
    } else if (!spaced) {
      return true;
    }
  }
}

// Of a property given more than once (attribute, rules, style, in that order) the last
// given wins alone: an earlier value is not applied first, as an opacity given twice would
// be taken twice and a "display:none" overruled would hide. An empty value is none, as CSS
// drops it.
Decls Winners(const Decls &all) {
  std::unordered_set<std::string> taken;
  Decls out;
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (!TrimmedCopy(it->second).empty() && taken.insert(it->first).second) out.push_back(*it);
  std::reverse(out.begin(), out.end());
  return out;
}

// The font shorthand sets the style, weight, size and family at once, the style and weight
// it does not name back to normal: taken apart here, each is weighed against the same
// property given elsewhere, so a later "font" overrules an earlier font-family or bold. One
// without a size is no shorthand the page can take and stays whole (named).
Decls FontTakenApart(const Decls &all) {
  Decls out;
  for (const auto &[name, value] : all) {
    if (name != "font") {
      out.emplace_back(name, value);
      continue;
    }
    if (LowerName(TrimmedCopy(value)) == "inherit") {
      for (const char *part : {"font-style", "font-weight", "font-size", "font-family"}) out.emplace_back(part, "inherit");
      continue;
    }
    std::string flat = value;  // the family read to the end, over the sheet's line breaks
    std::replace_if(flat.begin(), flat.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    std::istringstream in(flat);
    std::string tok, style = "normal", weight = "normal", size, family;
    while (in >> tok) {
      if (tok.find('\\') != std::string::npos) break;  // "1\30 px", "bol\64": not taken apart, named whole
      const std::string t = LowerName(tok);
      if (t == "italic" || t == "oblique") style = t;
      else if (t == "bold" || t == "bolder" || t == "lighter" || (t.size() == 3 && t[0] >= '1' && t[0] <= '9' && t.substr(1) == "00"))
        weight = t;
      else if (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '.') {
        size = tok.substr(0, tok.find('/'));
        std::getline(in, family);
        Trim(family);
        break;
      }
    }
    if (size.empty()) {
      out.emplace_back(name, value);
      continue;
    }
    out.emplace_back("font-style", style);
    out.emplace_back("font-weight", weight);
    out.emplace_back("font-size", size);
    if (!family.empty()) out.emplace_back("font-family", family);
  }
  return out;
}

// A number at the start of s; its length in used, 0 when there is none.
bool LeadingNumber(const std::string &s, double &v, size_t &used) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t digitsAt = i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  if (i < s.size() && s[i] == '.') ++i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  if (i == digitsAt || (i == digitsAt + 1 && s[digitsAt] == '.')) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t k = i + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
      while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
      i = k;
    }
  }
  const char *from = s.data() + (s[0] == '+' ? 1 : 0);
  const auto [end, ec] = std::from_chars(from, s.data() + i, v);
  if (ec != std::errc() || end != s.data() + i || !std::isfinite(v)) return false;
  used = i;
  return true;
}

// Page colour of a colour drawn with an opacity on white paper.
int32_t WithOpacity(int32_t c, double alpha) {
  if (c < 0) return -1;
  return OnWhitePaper(c & 255, c >> 8 & 255, c >> 16 & 255, alpha);
}

int32_t FillOf(const SvgTagWatch::State &s) { return s.fillCurrent ? s.colour : s.fill; }
int32_t StrokeOf(const SvgTagWatch::State &s) { return s.strokeCurrent ? s.colour : s.stroke; }

// The first family of a font-family list, without quotes; generic families as Windows has them.
std::string FamilyName(std::string v) {
  const size_t comma = v.find(',');
  if (comma != std::string::npos) v.resize(comma);
  Trim(v);
  if (v.size() >= 2 && (v[0] == '\'' || v[0] == '"') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
  const std::string l = LowerName(v);
  if (l == "sans-serif" || l == "system-ui") return "Arial";
  if (l == "serif") return "Times New Roman";
  if (l == "monospace") return "Courier New";
  return v.substr(0, 255);
}
}  // namespace

std::string SvgTagWatch::NoticeText(const std::string &written) const {
  // Written in the file's encoding; the notice is Windows-1252 as every text on the screen.
  if ((latin_ && !latin9_) || std::all_of(written.begin(), written.end(), [](char c) { return (c & 0x80) == 0; }))
    return written;
  std::string out;
  for (const char32_t c : Decode(written)) {
    char b = 0;
    if (ToCp1252(c, b)) {
      out += b;
    } else {
      char code[16];
      std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
      out += code;
    }
  }
  return out;
}

void SvgTagWatch::Count(const std::string &kind) {
  // Kinds past the notice's room (a file of a million characters the page cannot hold, each
  // its own kind) are counted together, so the notice stays readable and each count quick;
  // a kind is named in at most 60 characters (an element name of a megabyte).
  const std::string what = Cut(NoticeText(Cut(kind, 4 * 60)), 60);
  const auto it = countAt_.find(what);
  if (it != countAt_.end()) {
    ++counts_[it->second].second;
    return;
  }
  if (counts_.size() >= kSvgNoticeKinds) {
    if (counts_.size() == kSvgNoticeKinds) counts_.emplace_back("others", 0);
    ++counts_.back().second;
    return;
  }
  countAt_.emplace(what, counts_.size());
  counts_.emplace_back(what, 1);
}

std::string SvgTagWatch::NotConverted() const {
  std::string text;
  for (const auto &[name, n] : counts_) text += (text.empty() ? "" : ", ") + name + " " + IntStr(n);
  return text;
}

std::u32string SvgTagWatch::Decode(std::string_view raw) const {
  std::u32string r;
  r.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const auto b = static_cast<unsigned char>(raw[i]);
    if (b < 0x80 || latin_) {
      r += latin9_ ? FromLatin9(b) : FromCp1252(b);
      continue;
    }
    // UTF-8; a byte that begins no sequence is taken as Windows-1252, as older files write.
    const int more = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
    char32_t c = more == 3 ? b & 7 : more == 2 ? b & 15 : b & 31;
    bool ok = more > 0 && i + more < raw.size();
    for (int k = 1; ok && k <= more; ++k) {
      const auto t = static_cast<unsigned char>(raw[i + k]);
      if ((t & 0xC0) != 0x80) ok = false;
      else c = c << 6 | (t & 63);
    }
    if (!ok) {
      r += FromCp1252(b);
      continue;
    }
    r += c;
    i += more;
  }
  return r;
}

std::string SvgTagWatch::PageText(const std::u32string &text, bool count) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) {
    char b = 0;
    if (ToCp1252(c, b)) {
      out += b;
      continue;
    }
    out += '?';
    if (count) Count(CharacterNamed(c));
  }
  return out;
}

void SvgTagWatch::AppendAsWritten(std::string &out, char32_t c) {
  if (!latin_) {
    AppendUtf8(out, c);
    return;
  }
  char b = 0;
  if (latin9_ ? ToLatin9(c, b) : ToCp1252(c, b)) {
    out += b;
    return;
  }
  out += '?';
  Count(CharacterNamed(c));
}

std::string SvgTagWatch::Unescaped(const std::string &raw, bool named) {
  if (raw.find('&') == std::string::npos) return raw;
  const std::string text = named ? Expand(raw) : raw;
  std::string r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t semi = text[i] != '&' ? std::string::npos : ReferenceEnd(text, i);
    const std::string name = semi == std::string::npos ? std::string() : text.substr(i + 1, semi - i - 1);
    const char32_t c = named || name.rfind('#', 0) == 0 ? Referenced(name) : 0;
    if (c == 0) {
      if (!name.empty() && (named || name[0] == '#')) Count(Unreferenced(name));
      r += text[i];
      continue;
    }
    AppendAsWritten(r, c);
    i = semi;
  }
  return r;
}

bool SvgTagWatch::Length(const std::string &name, const std::string &value, int axis, const State &s, double &user) {
  std::string v = value;
  Trim(v);
  double n = 0;
  size_t used = 0;
  if (!LeadingNumber(v, n, used)) {
    Count("value " + name + "=" + Cut(value, 20));
    return false;
  }
  std::string unit = LowerName(v.substr(used));
  Trim(unit);
  const double font = s.fontSize;
  double f = 0;
  if (unit.empty() || unit == "px") f = 1;
  else if (unit == "pt") f = 96.0 / 72;
  else if (unit == "pc") f = 16;
  else if (unit == "mm") f = 96 / 25.4;
  else if (unit == "cm") f = 96 / 2.54;
  else if (unit == "in") f = 96;
  else if (unit == "q") f = 96 / 101.6;
  else if (unit == "em") f = font;
  else if (unit == "ex") f = font / 2;
  else if (unit == "%") {
    // Of the viewport: its width, its height, or its normalised diagonal; a font size of
    // the parent's.
    const double d = std::sqrt((viewW_ * viewW_ + viewH_ * viewH_) / 2);
    const double base = axis == 3 ? font : axis == 0 ? viewW_ : axis == 1 ? viewH_ : d;
    if (base > 0) f = base / 100;
  }
  if (f == 0) {
    Count("value " + name + "=" + Cut(value, 20));
    return false;
  }
  user = n * f;
  return true;
}

void SvgTagWatch::Transform(const std::string &value, State &s) {
  // Moves and scales along the axes are followed; anything that turns or shears is not.
  State t = s;
  std::string rest = LowerName(value);
  bool ok = true;
  for (;;) {
    const size_t open = rest.find('(');
    if (open == std::string::npos) {
      std::string tail = rest;
      Trim(tail);
      ok = ok && tail.empty();
      break;
    }
    const size_t close = rest.find(')', open);
    if (close == std::string::npos) {
      ok = false;
      break;
    }
    std::string fn = rest.substr(0, open);
    Trim(fn);
    if (!fn.empty() && fn[0] == ',') fn.erase(0, 1);
    Trim(fn);
    std::string args = rest.substr(open + 1, close - open - 1);
    rest = rest.substr(close + 1);
    std::replace(args.begin(), args.end(), ',', ' ');
    std::vector<double> a;
    std::istringstream in(args);
    std::string tok;
    while (in >> tok) {
      double v = 0;
      size_t used = 0;
      if (!LeadingNumber(tok, v, used) || used != tok.size()) {
        ok = false;
        break;
      }
      a.push_back(v);
    }
    double sa = 1, sd = 1, e = 0, f = 0;
    if (fn == "translate" && (a.size() == 1 || a.size() == 2)) {
      e = a[0];
      f = a.size() == 2 ? a[1] : 0;
    } else if (fn == "scale" && (a.size() == 1 || a.size() == 2)) {
      sa = a[0];
      sd = a.size() == 2 ? a[1] : a[0];
    } else if (fn == "matrix" && a.size() == 6 && a[1] == 0 && a[2] == 0) {
      sa = a[0], sd = a[3], e = a[4], f = a[5];
    } else if ((fn == "rotate" && (a.size() == 1 || a.size() == 3) && std::fmod(a[0], 360) == 0) ||
               ((fn == "skewx" || fn == "skewy") && a.size() == 1 && a[0] == 0)) {
      // turns by nothing
    } else {
      ok = false;
    }
    if (!ok) break;
    t.tx += t.sx * e;
    t.ty += t.sy * f;
    t.sx *= sa;
    t.sy *= sd;
  }
  if (!ok) {
    Count("transform");
    return;
  }
  s.sx = t.sx, s.sy = t.sy, s.tx = t.tx, s.ty = t.ty;
}

void SvgTagWatch::Apply(const std::string &name, const std::string &value, State &s, Geo &g, int kind) {
  std::string v = value;
  Trim(v);
  const std::string l = LowerName(v);
  if (name != LowerName(name)) {
    // FILL, Font-Size: rsvg-convert applies none of them.
    if (!WithoutEffect(LowerName(name))) Count(Cut(name, 30));
    return;
  }
  // A word written with an escape ("bol\d", "mi\64 dle"): not read as a word, named. (A
  // paint's is named as a colour not known, a number's as a value not read.)
  if (OneOf(name, {"font-family", "font-weight", "font-style", "text-anchor", "paint-order", "writing-mode"}) &&
      v.find('\\') != std::string::npos) {
    Count("value " + name + "=" + Cut(v, 20));
    return;
  }
  if (l == "inherit") {
    // The parent's value, which the state holds: but opacity is no inherited property, the
    // state holds the ancestors' product; inherit takes the parent's own once more.
    if (name == "opacity") {
      s.opacity *= s.parentOpacity;
      s.ownOpacity = s.parentOpacity;
    }
    return;
  }
  if (name == "fill" || name == "stroke" || name == "color") {
    bool known = true;
    std::string paint = v;
    // "url(#g) red": the colour after the reference stands in for it, and the gradient or
    // pattern it names is said as not drawn.
    bool standIn = false;
    if (l.rfind("url(", 0) == 0) {
      // Read with its line breaks as written (CR LF one, as XML reads it): an attribute's are
      // blanks by now, a style sheet's are not.
      std::string kept = value;
      kept.erase(std::unique(kept.begin(), kept.end(), [](char a, char b) { return a == '\r' && b == '\n'; }), kept.end());
      TrimEnds(kept);
      // An escaped character ("\)", "\'", "\29 ", "\ ") is part of the address, as CSS reads it.
      size_t close = 0;
      const std::string address = UrlAddress(kept, close);
      // An unquoted address holding a quote, a "(", a blank or a line break, or a "\" before
      // a line break, is no reference (the whole value is void, as in CSS): not drawn in the
      // colour after it.
      bool noReference = false;
      if (!address.empty() && address[0] != '"' && address[0] != '\'')
        for (size_t i = 0; i < address.size() && !noReference; i += address[i] == '\\' ? EscapeLength(address, i) : 1)
          noReference = std::string_view("\"'( \t\r\n\f").find(address[i]) != std::string_view::npos ||
                        (address[i] == '\\' && (i + 1 == address.size() || address[i + 1] == '\n' ||
                                                 address[i + 1] == '\r' || address[i + 1] == '\f'));
      std::string fallback = close == std::string::npos || noReference ? std::string() : kept.substr(close + 1);
      Trim(fallback);
      if (!fallback.empty()) paint = fallback, standIn = true;
    }
    // A colour word or #rrggbb written with escapes ("r\65 d") is the colour; a number is no
    // number with one ("rgb(0,0,2\35 5)"), as CSS reads them.
    if (paint.find('\\') != std::string::npos && paint.find('(') == std::string::npos) paint = CssUnescaped(paint);
    // currentColor is the color of the element that paints, whichever element said it: it
    // is taken when the element paints, after all its own declarations.
    const bool current = LowerName(paint) == "currentcolor";
    double alpha = current ? s.colourAlpha : 1;
    const int32_t c = current ? s.colour : SvgColourValue(paint, &known, &alpha);
    if (name == "color") {
      if (!known) Count("colour " + Cut(v, 30));
      s.colour = c;
      s.colourAlpha = alpha;
    } else if (name == "fill") {
      s.fill = c;
      s.fillAlpha = alpha;
      s.fillCurrent = current;
      s.fillUnknown = known ? "" : Cut(v, kHeldValue);
      s.fillStandIn = standIn && known ? Cut(v, kHeldValue) : "";
    } else {
      s.stroke = c;
      s.strokeAlpha = alpha;
      s.strokeCurrent = current;
      s.strokeUnknown = known ? "" : Cut(v, kHeldValue);
      s.strokeStandIn = standIn && known ? Cut(v, kHeldValue) : "";
    }
    return;
  }
  if (name == "fill-opacity" || name == "stroke-opacity" || name == "opacity") {
    double a = 0;
    size_t used = 0;
    if (!LeadingNumber(v, a, used) || (used != v.size() && v.substr(used) != "%")) {
      Count("value " + name + "=" + Cut(value, 20));
      return;
    }
    if (used != v.size()) a /= 100;
    a = std::clamp(a, 0.0, 1.0);
    if (name == "opacity") s.opacity *= a, s.ownOpacity = a;  // a group's opacity on each of its shapes
    else if (name == "fill-opacity") s.fillOpacity = a;
    else s.strokeOpacity = a;
    return;
  }
  if (name == "stroke-width") {
    double u = 0;
    if (Length(name, v, 2, s, u)) s.strokeWidth = std::max(0.0, u);
    return;
  }
  if (name == "font-size") {
    static const std::pair<const char *, double> kWords[] = {{"xx-small", 9}, {"x-small", 10}, {"small", 13},
                                                             {"medium", 16},  {"large", 18},   {"x-large", 24},
                                                             {"xx-large", 32}};
    for (const auto &[word, px] : kWords)
      if (l == word) {
        s.fontSize = px;
        return;
      }
    double u = 0;
    if (Length(name, v, 3, s, u) && u >= 0) s.fontSize = u;  // a size of 0 draws no letters
    return;
  }
  if (name == "font-family") {
    s.fontFamily = FamilyName(PageText(Decode(v), true));
    return;
  }
  if (name == "font-weight") {
    double w = 0;
    size_t used = 0;
    const bool bold = l == "bold" || l == "bolder" || (LeadingNumber(l, w, used) && w >= 600);
    s.fontStyle = static_cast<uint8_t>(bold ? s.fontStyle | kBold : s.fontStyle & ~kBold);
    return;
  }
  if (name == "font-style") {
    const bool italic = l == "italic" || l.rfind("oblique", 0) == 0;
    s.fontStyle = static_cast<uint8_t>(italic ? s.fontStyle | kItalic : s.fontStyle & ~kItalic);
    return;
  }
  if (name == "text-anchor") {
    s.anchor = l == "begin" ? 1 : l == "middle" ? 2 : l == "end" ? 3 : 0;
    return;
  }
  if (name == "visibility") {
    // ("initial", "unset" never come here: the value given before stays, named.)
    if (l == "visible" || l == "hidden" || l == "collapse") s.visible = l == "visible";
    else Count("value " + name + "=" + Cut(v, 20));
    return;
  }
  if (name == "paint-order") {
    // The page paints the fill, then the outline over it: an order with the outline first
    // (Inkscape's "stroke fill markers") hides the outline's inner half in rsvg.
    std::istringstream in(l);
    std::string tok;
    while (in >> tok) {
      if (tok == "fill") return;
      if (tok == "stroke") {
        Count(name + " " + Cut(v, 20));
        return;
      }
    }
    return;
  }
  if (name == "xml:space") {
    s.preserve = l == "preserve";
    return;
  }
  if (name == "writing-mode") {
    // Vertical lines, which the page draws across: said where a text is drawn.
    const bool vertical = l.rfind("tb", 0) == 0 || l.rfind("vertical", 0) == 0 || l.rfind("sideways", 0) == 0;
    s.writingMode = vertical ? Cut(v, 20) : "";
    return;
  }
  // An element's own geometry.
  struct Slot {
    const char *name;
    int kind;
    int axis;
    double Geo::*at;
  };
  static const Slot kSlots[] = {
      {"x", kSvgRect, 0, &Geo::x},      {"y", kSvgRect, 1, &Geo::y},      {"width", kSvgRect, 0, &Geo::w},
      {"height", kSvgRect, 1, &Geo::h}, {"cx", kSvgCircle, 0, &Geo::x},   {"cy", kSvgCircle, 1, &Geo::y},
      {"r", kSvgCircle, 2, &Geo::r},    {"x1", kSvgLine, 0, &Geo::x},     {"y1", kSvgLine, 1, &Geo::y},
      {"x2", kSvgLine, 0, &Geo::x2},    {"y2", kSvgLine, 1, &Geo::y2},    {"x", kSvgText, 0, &Geo::x},
      {"y", kSvgText, 1, &Geo::y},      {"dx", kSvgText, 0, &Geo::dx},    {"dy", kSvgText, 1, &Geo::dy},
  };
  for (const Slot &slot : kSlots) {
    if (name != slot.name || kind != slot.kind) continue;
    double u = 0;
    // A text's list of positions, one a character: the first places the text.
    std::string first = v;
    if (kind == kSvgText) {
      std::replace(first.begin(), first.end(), ',', ' ');
      Trim(first);
      const size_t sp = first.find(' ');
      if (sp != std::string::npos) {
        first.resize(sp);
        Count(name + " list");
      }
    }
    if (Length(name, first, slot.axis, s, u)) {
      g.*slot.at = u;
      if (name == "x" || name == "y") g.placed = true;
    }
    return;
  }
  if ((name == "rx" || name == "ry") && kind == kSvgRect) {
    double u = 0;
    if (Length(name, v, name == "rx" ? 0 : 1, s, u) && u > 0) Count(name);
    return;
  }
  if (OneOf(name, {"x", "y", "width", "height", "cx", "cy", "r", "x1", "y1", "x2", "y2", "dx", "dy", "rx", "ry",
                   "viewbox", "d", "points"}))
    return;  // positions of other elements, which SVG does not read either
  // A name still holding an escape ("displ\ay", a line break in it) is none, named whatever its value.
  if (name.find('\\') == std::string::npos && (WithoutEffect(name) || DefaultValue(v))) return;
  Count(name);
}

void SvgTagWatch::StyleSheet(const std::string &css) {
  const std::string text = WithoutComments(css);
  size_t at = 0;
  for (;;) {
    const size_t open = FindOutsideQuotes(text, '{', at);
    if (open == std::string::npos) break;
    std::string selectors = text.substr(at, open - at);
    // Statements before the rule: @charset says nothing to the drawing, others are named.
    for (size_t skip = 0;;) {
      const size_t p = selectors.find_first_not_of(" \t\r\n", skip);
      const size_t semi = p == std::string::npos || selectors[p] != '@' ? std::string::npos : FindOutsideQuotes(selectors, ';', p);
      if (semi == std::string::npos) {
        selectors.erase(0, skip);  // once: a million statements are one pass
        break;
      }
      const std::string word = selectors.substr(p, std::min(selectors.find_first_of(" \t\r\n;", p), semi) - p);
      if (LowerName(word) != "@charset") Count("style rule " + Cut(word, 30));
      skip = semi + 1;
    }
    if (const size_t p = selectors.find_first_not_of(" \t\r\n"); p != std::string::npos && selectors[p] == '@') {
      // A block of rules for a medium or a condition (@media, @supports): not read, and the
      // rules after it are read on.
      size_t end = open + 1;
      for (int depth = 1; end < text.size() && depth > 0; ++end) {
        if (text[end] == '"' || text[end] == '\'') end = QuotedEnd(text, end);  // "}" in a string ends nothing
        else if (text[end] == '\\') end += StepOutside(text, end) - 1;  // nor an escaped one
        else if (const size_t u = (text[end] | 0x20) == 'u' ? UnquotedUrlEnd(text, end) : std::string::npos;
                 u != std::string::npos)
          end = u;  // nor in an address
        else depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
      }
      Count("style rule " + Cut(selectors.substr(p, selectors.find_first_of(" \t\r\n", p) - p), 30));
      at = end;
      continue;
    }
    const size_t close = FindOutsideQuotes(text, '}', open);
    const std::string body = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    at = close == std::string::npos ? text.size() : close + 1;
    // Shared by the rule's selectors: a list of a million selectors keeps one copy.
    auto decls = std::make_shared<Decls>(), important = std::make_shared<Decls>();
    Declarations(body, *decls, *important);
    selectors += ',';
    if (OnlyForAState(selectors)) continue;
    // The next "," of the list; an escaped one ("\,") is part of a name.
    const auto nextComma = [&selectors](size_t at) {
      // (A "\" just before the "," added at the end escapes none.)
      while (at < selectors.size() && selectors[at] != ',')
        at += selectors[at] == '\\' ? std::min(EscapeLength(selectors, at), selectors.size() - 1 - at) : 1;
      return at < selectors.size() ? at : std::string::npos;
    };
    // One selector that is none drops the rule, as CSS reads it (a rule without any selector
    // colours nothing either way).
    bool refused = false;
    if (selectors.find_first_not_of(" \t\r\n\f,") != std::string::npos)
      for (size_t from = 0, comma = nextComma(0); comma != std::string::npos && !refused; comma = nextComma(from)) {
        refused = NoSelector(std::string_view(selectors).substr(from, comma - from));
        from = comma + 1;
      }
    if (refused) {
      std::string said;
      for (const char c : std::string_view(selectors).substr(0, selectors.size() - 1)) {
        const bool gap = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
        if (!gap) said += c;
        else if (!said.empty() && said.back() != ' ') said += ' ';
        if (said.size() > 64) break;
      }
      TrimEnds(said);
      Count("style rule " + Cut(said, 30));
      continue;
    }
    size_t from = 0;
    for (size_t comma = nextComma(0); comma != std::string::npos; comma = nextComma(from)) {
      std::string sel = selectors.substr(from, comma - from);
      from = comma + 1;
      Trim(sel);
      sel = CssUnescaped(sel);  // ".\61" is ".a"; an escape that stays is named below
      if (sel.empty()) continue;
      Rule r;
      r.decls = decls;
      r.important = important;
      bool plain = sel.find_first_of(">+~[]:#()\\") == std::string::npos;
      std::istringstream parts(sel);
      std::string part;
      std::vector<Simple> chain;
      while (plain && parts >> part) {
        Simple simple;
        const size_t dot = part.find('.');
        simple.element = part == "*" ? "" : LocalName(part.substr(0, dot));
        if (dot != std::string::npos) simple.cls = part.substr(dot + 1);
        if (simple.cls.find('.') != std::string::npos || (part != "*" && simple.element.find('*') != std::string::npos) ||
            (dot != std::string::npos && simple.cls.empty()))
          plain = false;
        chain.push_back(simple);
      }
      if (!plain || chain.empty()) {
        Count("style rule " + Cut(sel, 30));
        continue;
      }
      for (const Simple &simple : chain) r.weight += (simple.cls.empty() ? 0 : 1 << 16) + (simple.element.empty() ? 0 : 1);
      r.self = chain.back();
      chain.pop_back();
      r.ancestors = chain;
      // An element it would colour was read before it (a style sheet at the end of the file).
      if (seenFull_ || (r.self.cls.empty() && r.self.element.empty() ? seenAny_
                        : r.self.cls.empty() ? seenNames_.count(r.self.element) > 0
                                             : seenClasses_.count(r.self.cls) > 0))
        Count("style rule after its elements");
      // Filed by what an element must have for it: its class, else its name.
      (!r.self.cls.empty() ? rulesByClass_[r.self.cls] : !r.self.element.empty() ? rulesByName_[r.self.element] : rulesAny_)
          .push_back(rules_.size());
      rules_.push_back(std::move(r));
    }
  }
}

bool SvgTagWatch::Matches(const Rule &r, const std::string &name, const std::string &classes) const {
  const auto fits = [](const Simple &s, const std::string &n, const std::string &c) {
    return (s.element.empty() || s.element == n) && (s.cls.empty() || c.find(" " + s.cls + " ") != std::string::npos);
  };
  if (!fits(r.self, name, classes)) return false;
  // The ancestors, innermost last, each found further out than the one inside it.
  size_t depth = open_.size();
  for (size_t k = r.ancestors.size(); k-- > 0;) {
    bool found = false;
    while (depth > 0 && !found) {
      --depth;
      found = fits(r.ancestors[k], open_[depth].name, open_[depth].classes);
    }
    if (!found) return false;
  }
  return true;
}

bool SvgTagWatch::Utf16(std::string_view head, bool &bigEndian, size_t &mark) {
  const auto at = [&](size_t i) { return i < head.size() ? static_cast<int>(static_cast<unsigned char>(head[i])) : -1; };
  mark = 0;
  bigEndian = false;
  if (at(0) == 0xFF && at(1) == 0xFE) mark = 2;
  else if (at(0) == 0xFE && at(1) == 0xFF) mark = 2, bigEndian = true;
  else if (at(0) == '<' && at(1) == 0 && at(2) == '?' && at(3) == 0) return true;
  else if (at(0) == 0 && at(1) == '<' && at(2) == 0 && at(3) == '?') return bigEndian = true;
  return mark != 0;
}

void SvgTagWatch::Sniff(const DrawFn &draw) {
  std::string head;
  head.swap(head_);
  bool big = false;
  size_t mark = 0;
  enc_ = !Utf16(head, big, mark) ? Enc::Bytes : big ? Enc::Utf16Be : Enc::Utf16Le;
  Feed(std::string_view(head).substr(mark), draw);
}

void SvgTagWatch::Feed(std::string_view bytes, const DrawFn &draw) {
  if (enc_ == Enc::Unknown) {
    // The first four bytes tell a UTF-16 file.
    head_.append(bytes);
    if (head_.size() >= 4) Sniff(draw);
    return;
  }
  if (enc_ == Enc::Bytes) {
    FeedBytes(bytes, draw);
    return;
  }
  // UTF-16 read on as UTF-8; a surrogate without its partner is U+FFFD (and named).
  std::string out;
  out.reserve(bytes.size());
  for (const char b : bytes) {
    if (odd_.empty()) {
      odd_ = b;
      continue;
    }
    const auto b0 = static_cast<unsigned char>(odd_[0]), b1 = static_cast<unsigned char>(b);
    odd_.clear();
    char32_t u = enc_ == Enc::Utf16Le ? char32_t(b0 | b1 << 8) : char32_t(b0 << 8 | b1);
    if (u >= 0xD800 && u < 0xDC00) {
      if (high_ != 0) AppendUtf8(out, 0xFFFD);
      high_ = u;
      continue;
    }
    if (u >= 0xDC00 && u < 0xE000) {
      u = high_ != 0 ? 0x10000 + ((high_ - 0xD800) << 10) + (u - 0xDC00) : 0xFFFD;
    } else if (high_ != 0) {
      AppendUtf8(out, 0xFFFD);
    }
    high_ = 0;
    AppendUtf8(out, u);
  }
  FeedBytes(out, draw);
}

void SvgTagWatch::FeedBytes(std::string_view bytes, const DrawFn &draw) {
  fed_ += bytes.size();
  for (const char c : bytes) {
    if (c == '\n') ++lineNo_;
    switch (mode_) {
      case Mode::Text:
        if (c == '<') {
          mode_ = Mode::Tag;
          tag_.clear();
          ref_.clear();
          quote_ = 0;
          bracket_ = 0;
        } else if (rootEnded_ && !Blank(static_cast<unsigned char>(c))) {
          AfterRoot();
        } else if (inText_ && collect_) {
          // A long text is decoded on the way, where no character or reference is cut.
          if (raw_.size() >= kRawPiece && static_cast<unsigned char>(c) < 0x80 && !ReferenceOpen()) FlushText();
          raw_ += c;
        } else if (inStyle_) {
          styleText_ += c;
        } else if (!entities_.empty()) {
          MarkupReference(c);
        }
        break;
      case Mode::Comment:
        tail_ += c;
        if (tail_.size() > 3) tail_.erase(0, 1);
        if (tail_ == "-->") mode_ = Mode::Text;
        break;
      case Mode::CData:
        cdata_ += c;
        if (cdata_.size() >= 3 && cdata_.compare(cdata_.size() - 3, 3, "]]>") == 0) {
          cdata_.resize(cdata_.size() - 3);
          if (rootEnded_) AfterRoot();
          if (inText_ && collect_) {
            FlushText();
            Append(Decode(cdata_));
          } else if (inStyle_) {
            sheet_ += Unescaped(styleText_);
            styleText_.clear();
            sheet_ += cdata_;
          }
          cdata_.clear();
          mode_ = Mode::Text;
        }
        break;
      case Mode::Tag:
        if (!declSkip_.empty()) {
          // A comment among the document type's declarations: its quotes, brackets and
          // declarations are none ("<!-- don't -->" took the whole drawing for the tag).
          tail_ += c;
          if (tail_.size() > declSkip_.size()) tail_.erase(0, 1);
          if (tail_ == declSkip_) declSkip_.clear();
          break;
        }
        if (!tag_.empty() && tag_[0] == '?') {
          // An instruction ends at "?>" only; its quotes are none ("<?note it's ?>" took the
          // rest of the drawing for its tag).
          if (c == '>' && tag_.size() >= 2 && tag_.back() == '?') {
            mode_ = Mode::Text;
            Tag(tag_, draw);
          } else if (tag_.size() < kSvgTagMax) {
            tag_ += c;
          } else {
            tag_.back() = c;
          }
          break;
        }
        if (quote_ != 0) {
          const bool closing = c == quote_;
          if (closing) quote_ = 0;
          // A value past the longest tag read is cut (a path of 100 MB is named in any case).
          if (closing || tag_.size() < kSvgTagMax) tag_ += c;
          else if (!tagCut_) tagCut_ = true, Count("value cut");
          break;
        }
        if (c == '>' && bracket_ == 0) {
          mode_ = Mode::Text;
          tagCut_ = false;
          Tag(tag_, draw);
          break;
        }
        tag_ += c;
        if (tag_ == "!--") {
          mode_ = Mode::Comment;
          tail_.clear();
        } else if (tag_ == "![CDATA[") {
          mode_ = Mode::CData;
          cdata_.clear();
        } else if (c == '"' || c == '\'') {
          quote_ = c;
        } else if (!tag_.empty() && tag_[0] == '!' && (c == '[' || c == ']')) {
          bracket_ += c == '[' ? 1 : -1;  // a document type's own declarations
        } else if (bracket_ > 0 && tag_[0] == '!' && (tag_.ends_with("<!--") || tag_.ends_with("<?"))) {
          // Left out of the declarations read: "<!-- <!ENTITY c 'red'> -->" declares nothing.
          declSkip_ = tag_.ends_with("<?") ? "?>" : "-->";
          tag_.resize(tag_.size() - (declSkip_ == "?>" ? 2 : 4));
          tail_.clear();
        }
        break;
    }
  }
}

void SvgTagWatch::Finish(const DrawFn &draw) {
  if (enc_ == Enc::Unknown) Sniff(draw);
  if (inText_) FinishText(draw);
  // An empty page from a file that is no drawing, or one cut short, is not the whole drawing.
  for (const auto &[v, times] : standIns_) {
    // The address as the paint reader took it: its quotes off, its escapes read ("#\67" is "#g").
    size_t close = 0;
    std::string address = UrlAddress(v, close);
    if (address.size() >= 2 && (address[0] == '"' || address[0] == '\'') && address.back() == address[0])
      address = address.substr(1, address.size() - 2);
    address = CssUnescaped(address, true);
    const size_t hash = address.find('#');
    const std::string id = hash == std::string::npos ? std::string() : address.substr(hash + 1);
    if (!id.empty() && paintIds_.count(id) != 0)
      for (int i = 0; i < times; ++i) Count("colour " + Cut(v, 30));
  }
  standIns_.clear();
  standInAt_.clear();
  if (mode_ == Mode::Tag) Count("file ends inside a tag");
  else if (mode_ == Mode::Comment) Count("file ends inside a comment");
  else if (mode_ == Mode::CData) Count("file ends inside CDATA");
  // Elements still open: the file was cut short, and what followed them is not on the page.
  else if (rootSeen_ && !open_.empty()) Count("file ends before </" + open_.back().written + ">");
}

void SvgTagWatch::Append(const std::u32string &text) {
  // Its blanks joined as they are read (FinishText joins them the same way again), and no
  // further than the longest text drawn: a text of 200 MB takes no more memory than one of
  // 8000 characters.
  for (char32_t c : text) {
    if (content_.size() >= kSvgTextMax + 2) break;  // cut in any case
    if (!textPreserve_) {
      if (c == U'\n' || c == U'\r') continue;
      if (c == U'\t') c = U' ';
      if (c == U' ' && (content_.empty() || content_.back() == U' ')) continue;
    }
    textChars_ = textChars_ || !Blank(c);
    content_ += c;
  }
}

bool SvgTagWatch::ReferenceOpen() const {
  // As far back as the longest name a reference may have (of those no longer than 256).
  const size_t reach = std::min<size_t>(std::max<size_t>(longestEntity_, 12), 256) + 1;
  const std::string_view tail = std::string_view(raw_).substr(raw_.size() - std::min(raw_.size(), reach));
  const size_t amp = tail.rfind('&');
  return amp != std::string_view::npos && tail.find(';', amp) == std::string_view::npos;
}

void SvgTagWatch::FlushText() {
  if (raw_.empty()) return;
  std::vector<std::string> unknown;
  Append(Entities(Decode(Expand(raw_, true)), &unknown));
  for (const std::string &name : unknown) Count(Unreferenced(name));
  raw_.clear();
}

// The entities the document type declares in its own part ([...]): <!ENTITY name "value">.
void SvgTagWatch::DocType(const std::string &tag) {
  if (LowerName(tag.substr(0, 8)) != "!doctype") return;
  for (size_t at = tag.find("<!ENTITY"); at != std::string::npos; at = tag.find("<!ENTITY", at + 1)) {
    size_t i = at + 8;
    const auto blanks = [&] {
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    };
    blanks();
    if (i >= tag.size() || tag[i] == '%') continue;  // a parameter entity, for the declarations only
    const size_t nameAt = i;
    while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i])) && tag[i] != '"' && tag[i] != '\'')
      ++i;
    const std::string name = tag.substr(nameAt, i - nameAt);
    blanks();
    if (name.empty() || i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;  // SYSTEM, PUBLIC: not read
    const size_t end = tag.find(tag[i], i + 1);
    if (end == std::string::npos) continue;
    // The first declaration of a name holds, as in XML. Its character references are read
    // here, other entities where it is used, as XML reads them.
    if (entityAt_.emplace(name, entities_.size()).second) {
      entities_.emplace_back(name, Unescaped(tag.substr(i + 1, end - i - 1), false));
      longestEntity_ = std::max(longestEntity_, name.size());
    }
  }
}

// An entity reference between elements, fed a byte at a time: one the document type declares
// as markup is named (its elements are not drawn); one of letters stands where none are drawn.
void SvgTagWatch::MarkupReference(char c) {
  if (c == '&') {
    ref_ = "&";
    return;
  }
  if (ref_.empty()) return;
  if (c != ';') {
    if (ref_.size() < 64 && !std::isspace(static_cast<unsigned char>(c))) ref_ += c;
    else ref_.clear();
    return;
  }
  const std::string name = ref_.substr(1);
  ref_.clear();
  if (Markup(name, 0)) Count("entity &" + name + ";");
}

// Whether a declared entity holds elements, also through the entities its value names.
bool SvgTagWatch::Markup(const std::string &name, int depth) const {
  if (depth > 8) return true;  // a loop or a chain too deep to follow: not drawn either
  // Each name is looked into once a level: ten references a level through eight levels
  // would otherwise be a hundred million looks.
  const auto key = std::make_pair(name, depth);
  if (const auto seen = markupSeen_.find(key); seen != markupSeen_.end()) return seen->second;
  bool markup = false;
  if (const auto it = entityAt_.find(name); it != entityAt_.end()) {
    const std::string &value = entities_[it->second].second;
    markup = value.find('<') != std::string::npos;
    for (size_t at = value.find('&'); !markup && at != std::string::npos; at = value.find('&', at + 1)) {
      const size_t semi = value.find(';', at);
      markup = semi != std::string::npos && Markup(value.substr(at + 1, semi - at - 1), depth + 1);
    }
  }
  markupSeen_.emplace(key, markup);
  return markup;
}

// Declared entities replaced once (a value naming another entity is not read again). In the
// content of a text, one declared as markup stays as written, so that it is named, not drawn
// as letters. What entities add is held to kSvgEntityMax and four times the file read so far:
// a short file naming a long entity a million times would otherwise fill the memory; a
// reference past that is left out and named.
std::string SvgTagWatch::Expand(const std::string &raw, bool content) {
  if (entities_.empty() || raw.find('&') == std::string::npos) return raw;
  std::string r;
  r.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      r += raw[i];
      continue;
    }
    // Looked up by its name, read only as far as the longest declared one.
    const size_t semi = std::string_view(raw).substr(i + 1, longestEntity_ + 1).find(';');
    const auto it = semi == std::string::npos ? entityAt_.end() : entityAt_.find(raw.substr(i + 1, semi));
    if (it == entityAt_.end()) {
      r += raw[i];
      continue;
    }
    const auto &[name, value] = entities_[it->second];
    if (content && value.find('<') != std::string::npos) {
      r += raw[i];
      continue;
    }
    i += name.size() + 1;
    if (expanded_ + value.size() > kSvgEntityMax + 4 * fed_) {
      Count("entity &" + Cut(name, 30) + "; too large");
      continue;
    }
    expanded_ += value.size();
    r += value;
  }
  return r;
}

SvgTextRun SvgTagWatch::Look(const State &s, bool &stroked) const {
  SvgTextRun r;
  r.fill = WithOpacity(FillOf(s), s.fillOpacity * s.opacity);
  const int32_t stroke = WithOpacity(StrokeOf(s), s.strokeOpacity * s.opacity);
  stroked = stroke >= 0 && s.strokeWidth > 0;
  // Letters only outlined are drawn in the outline's colour (and the outline is said).
  if (r.fill < 0 && stroked) r.fill = stroke;
  r.fontName = s.fontFamily;
  r.fontStyle = s.fontStyle;
  r.fontHeight = TextHeight(s.fontSize * std::fabs(s.sy) * scale_);
  // Letters of no size are not drawn (the page would draw a height of 0 as 12 points).
  if (!s.visible || r.fontHeight == 0) r.fill = -1;
  return r;
}

void SvgTagWatch::Piece(const State &s) {
  bool stroked = false;
  Mark m{content_.size(), Look(s, stroked), stroked};
  // A piece without characters gives way to the next; one that looks as the piece before
  // it goes on with it.
  if (!marks_.empty() && marks_.back().at == m.at) marks_.pop_back();
  if (!marks_.empty() && marks_.back().look == m.look && marks_.back().stroked == m.stroked) return;
  marks_.push_back(std::move(m));
}

void SvgTagWatch::FinishText(const DrawFn &draw) {
  FlushText();
  inText_ = false;
  collect_ = false;
  // Line ends go, tabs become blanks, blanks at both ends go and runs of blanks become one;
  // each piece keeps its place in what is left. Under xml:space="preserve" (Inkscape's texts)
  // every blank stays, a line end or tab becoming one, as rsvg draws them.
  std::u32string t;
  std::vector<size_t> from(marks_.size(), 0);
  size_t k = 0;
  for (size_t i = 0; i < content_.size(); ++i) {
    while (k < marks_.size() && marks_[k].at <= i) from[k++] = t.size();
    char32_t c = content_[i];
    if (textPreserve_) {
      if (c == U'\r' && i + 1 < content_.size() && content_[i + 1] == U'\n') continue;
      t += Blank(c) ? U' ' : c;
      continue;
    }
    if (c == U'\n' || c == U'\r') continue;
    if (c == U'\t') c = U' ';
    if (c == U' ' && (t.empty() || t.back() == U' ')) continue;
    t += c;
  }
  while (k < marks_.size()) from[k++] = t.size();
  while (!textPreserve_ && !t.empty() && t.back() == U' ') t.pop_back();
  content_.clear();
  if (t.size() > kSvgTextMax) {
    t.resize(kSvgTextMax);
    Count("text cut");
  }
  std::vector<SvgTextRun> runs;
  bool stroked = false;
  int drawn = -1;  // the first piece drawn
  for (size_t m = 0; m < marks_.size(); ++m) {
    const size_t a = std::min(from[m], t.size()), b = m + 1 < marks_.size() ? std::min(from[m + 1], t.size()) : t.size();
    if (a >= b) continue;
    SvgTextRun r = marks_[m].look;
    r.text = PageText(t.substr(a, b - a), r.fill >= 0);
    if (r.fill >= 0) {
      stroked = stroked || marks_[m].stroked;
      if (drawn < 0) drawn = static_cast<int>(runs.size());
    }
    if (!runs.empty() && runs.back() == r) runs.back().text += r.text;
    else runs.push_back(std::move(r));
  }
  marks_.clear();
  if (drawn < 0) return;
  if (stroked) Count("text stroke");
  if (!textWritingMode_.empty()) Count("writing-mode " + textWritingMode_);
  SvgElement e = text_;
  BeyondThePage(e);
  const SvgTextRun &look = runs[drawn];
  e.fill = look.fill;
  e.fontName = look.fontName;
  e.fontHeight = look.fontHeight;
  e.fontSize = Points(look.fontHeight);
  e.fontStyle = look.fontStyle;
  for (const SvgTextRun &r : runs) e.text += r.text;
  if (runs.size() > 1) e.runs = std::move(runs);
  draw(e);
}

void SvgTagWatch::AfterRoot() {
  if (afterRootNamed_) return;
  afterRootNamed_ = true;
  Count("content after </" + rootWritten_ + ">");
}

void SvgTagWatch::Tag(const std::string &written, const DrawFn &draw) {
  if (written.empty()) return;
  if (rootEnded_ && written[0] != '?') AfterRoot();  // drawn as before, but named
  if (written[0] == '!') {  // doctype, declarations
    DocType(written);
    return;
  }
  // References are read in each attribute value, not in the tag as written: a declared
  // entity holding a quote ends no value.
  const std::string &tag = written;
  if (tag[0] == '?') {
    // A style sheet it links is never read.
    if (LowerName(tag.substr(0, 15)) == "?xml-stylesheet") Count("xml-stylesheet");
    // The XML declaration names the file's encoding.
    if (LowerName(tag.substr(0, 4)) == "?xml") {
      for (const auto &[name, value] : Attributes(tag.substr(4, tag.size() > 5 ? tag.size() - 5 : 0))) {
        if (name != "encoding") continue;
        const std::string enc = LowerName(value);
        latin9_ = OneOf(enc, {"iso-8859-15", "iso8859-15", "iso_8859-15", "latin9", "latin-9"});
        latin_ = latin9_ || OneOf(enc, {"windows-1252", "cp1252", "iso-8859-1", "iso8859-1", "latin1", "latin-1",
                                        "us-ascii", "ascii"});
        const bool utf = OneOf(enc, {"utf-8", "utf8", "utf-16", "utf16", "utf-16le", "utf-16be", "ucs-2"});
        if (enc_ != Enc::Bytes) {
          // A file written in UTF-16 is read as such, as UTF-8 from here on: one that
          // declares a one-byte encoding is said (its letters were garbled without a word;
          // rsvg refuses it).
          latin_ = latin9_ = false;
          if (!utf) Count("encoding " + Cut(value, 20));
          continue;
        }
        if (!latin_ && enc != "utf-8" && enc != "utf8") Count("encoding " + Cut(value, 20));
      }
    }
    return;
  }
  if (inText_) FlushText();
  if (tag[0] == '/') {
    std::string name = tag.substr(1);
    Trim(name);
    Close(LowerName(name), draw);
    return;
  }
  Open(tag, draw);
}

std::string SvgTagWatch::Resolve(const std::string &written, bool svgDefault) const {
  const size_t colon = written.find(':');
  if (colon == std::string::npos) return svgDefault ? written : ":" + written;
  const std::string prefix = written.substr(0, colon);
  if (const auto it = bound_.find(prefix); it != bound_.end() && !it->second.empty())
    return it->second.back() ? written.substr(colon + 1) : written;
  // A prefix declared nowhere: "svg:" is SVG's.
  return prefix == "svg" ? written.substr(colon + 1) : written;
}

void SvgTagWatch::Unbind(const Node &n) {
  for (const std::string &prefix : n.declared) {
    auto it = bound_.find(prefix);
    if (it == bound_.end()) continue;
    it->second.pop_back();
    if (it->second.empty()) bound_.erase(it);
  }
}

void SvgTagWatch::Close(const std::string &written, const DrawFn &draw) {
  if (tooDeep_ > 0) {
    // The end of an element past the depth read: nothing of it was kept.
    if (--tooDeep_ > 0) return;
    collect_ = inText_ && !open_.empty() && !open_.back().state.hidden &&
               OneOf(open_.back().name, {"text", "tspan", "a", "textpath"});
    return;
  }
  size_t at = open_.size();
  // Looked for only when such an element is open: a million stray end tags are one pass.
  if (const auto it = openNames_.find(written); it != openNames_.end() && it->second > 0)
    for (size_t i = open_.size(); i-- > 0;)
      if (open_[i].written == written) {
        at = i;
        break;
      }
  const std::string name = at < open_.size() ? open_[at].name : LocalName(written);
  if (inStyle_ && name == "style") {
    inStyle_ = false;
    // Outside CDATA the rules are character data: their references are read before CSS reads
    // them (the entities the document type declares stand for their rules).
    sheet_ += Unescaped(styleText_);
    styleText_.clear();
    StyleSheet(sheet_);
    sheet_.clear();
  }
  if (at < open_.size()) {
    for (size_t i = at; i < open_.size(); ++i) {
      Unbind(open_[i]);
      --openNames_[open_[i].written];
    }
    open_.resize(at);
    rootEnded_ = rootEnded_ || (open_.empty() && rootSeen_);
    if (inText_ && at <= textDepth_) FinishText(draw);
    else if (inText_ && !open_.back().state.hidden) Piece(open_.back().state);  // the characters after a piece
  }
  collect_ = inText_ && !open_.empty() && !open_.back().state.hidden &&
             OneOf(open_.back().name, {"text", "tspan", "a", "textpath"});
}

void SvgTagWatch::Open(const std::string &tag, const DrawFn &draw) {
  const size_t end = std::min(tag.find_first_of(" \t\r\n/"), tag.size());
  const std::string written = tag.substr(0, end);
  std::string rest = tag.substr(end);
  TrimEnds(rest);  // a value's line breaks are read with it
  const bool selfClosing = !rest.empty() && rest.back() == '/';
  if (open_.size() + tooDeep_ >= kSvgDepthMax) {
    // Deeper than any drawing needs (rsvg reads 256 levels): not read, so that a file of a
    // million nested groups neither fills the memory nor takes minutes. Each one is counted.
    Count("nested past " + IntStr(static_cast<int32_t>(kSvgDepthMax)) + " levels");
    if (!selfClosing) ++tooDeep_;
    collect_ = false;
    return;
  }
  // Every value read as XML reads it, once, before anything looks at it.
  auto attrs = Attributes(rest);
  for (auto &[name, value] : attrs) value = Unescaped(value);
  Node n;
  if (!open_.empty()) n.svgDefault = open_.back().svgDefault;
  // A prefix bound to SVG's namespace (Python's ElementTree writes "ns0:svg", "ns0:rect")
  // names SVG's elements as the bare name does; an element of another namespace (a default
  // namespace declared anew, a prefix bound elsewhere) is no SVG element, whatever its name.
  constexpr const char *kSvgNamespace = "http://www.w3.org/2000/svg";
  for (const auto &[name, value] : attrs) {
    if (name == "xmlns") n.svgDefault = value.empty() || value == kSvgNamespace;
    else if (name.rfind("xmlns:", 0) == 0 && name.size() > 6) {
      // In force until the element ends: held by prefix, not copied into every element.
      bound_[name.substr(6)].push_back(value == kSvgNamespace);
      n.declared.push_back(name.substr(6));
    }
  }
  n.written = LowerName(written);
  n.name = Resolve(n.written, n.svgDefault);
  n.state = open_.empty() ? State{} : open_.back().state;
  State &s = n.state;
  s.parentOpacity = s.ownOpacity;
  s.ownOpacity = 1;
  // The attributes, the style sheets' rules, the style's declarations, then those marked
  // important (the style's over the rules'): the later wins.
  Decls decls, styled, weighty;
  for (const auto &[name, value] : attrs) {
    if (name == "style") Declarations(WithoutComments(value), styled, weighty);
    else decls.emplace_back(name, value);
  }
  std::string classes;
  for (const auto &[name, value] : attrs)
    if (name == "class") {
      // Parted by any blank: a tab or a line break, written or as a reference, too.
      classes = " " + value + " ";
      std::replace_if(classes.begin(), classes.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    }
  n.classes = classes;
  Decls ruled;
  // Only the rules filed under its name or one of its classes are looked at (a style sheet
  // of 100,000 classes over as many shapes), in the order of the sheet.
  std::vector<size_t> candidates = rulesAny_;
  const auto take = [&candidates](const std::unordered_map<std::string, std::vector<size_t>> &by, const std::string &key) {
    if (const auto it = by.find(key); it != by.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
  };
  take(rulesByName_, n.name);
  {
    std::istringstream words(classes);
    std::string word;
    while (words >> word) take(rulesByClass_, word);
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  // The more particular rule wins (".a" over "rect", "g rect" over "rect"), then the later.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [this](size_t a, size_t b) { return rules_[a].weight < rules_[b].weight; });
  const Decls *block = nullptr;  // the declarations last taken: once for a list of selectors
  for (const size_t i : candidates)
    if (const Rule &r = rules_[i]; r.decls.get() != block && Matches(r, n.name, classes)) {
      block = r.decls.get();
      decls.insert(decls.end(), r.decls->begin(), r.decls->end());
      ruled.insert(ruled.end(), r.important->begin(), r.important->end());
    }
  decls.insert(decls.end(), styled.begin(), styled.end());
  decls.insert(decls.end(), ruled.begin(), ruled.end());
  decls.insert(decls.end(), weighty.begin(), weighty.end());
  // "initial" and "unset" are no values to rsvg-convert: the value given before (the
  // attribute, the parent's) stays, as it draws; named. (A display so given is drawn, as a
  // browser draws it, and named below.)
  decls.erase(std::remove_if(decls.begin(), decls.end(),
                             [this](const std::pair<std::string, std::string> &d) {
                               const std::string v = LowerName(TrimmedCopy(d.second));
                               if ((v != "initial" && v != "unset") || d.first == "display" || d.first != LowerName(d.first))
                                 return false;
                               if (OneOf(d.first, {"fill", "stroke", "color", "opacity", "fill-opacity", "stroke-opacity",
                                                   "stroke-width", "font", "font-size", "font-family", "font-weight",
                                                   "font-style", "text-anchor", "visibility", "writing-mode"}))
                                 Count("value " + d.first + "=" + v);  // the ones read: what CSS means differs
                               return true;
                             }),
              decls.end());
  decls = Winners(FontTakenApart(decls));
  if (OneOf(n.name, {"lineargradient", "radialgradient", "pattern", "meshgradient"}))
    for (const auto &[name, value] : attrs)
      if (name == "id") paintIds_.insert(value);
  if (!s.hidden && HiddenContainer(n.name)) s.hidden = true;
  // Elements of an editor's own (sodipodi:namedview) draw nothing.
  if (n.name.find(':') != std::string::npos) s.hidden = true;
  for (const auto &[name, value] : decls)
    if (name == "display") {
      std::string v = LowerName(CssUnescaped(value));  // "no\ne" and "\6e one" are none
      Trim(v);
      if (v == "none") s.hidden = true;
      // "initial", "unset" or a word no viewer knows: drawn, as a browser draws it, where
      // rsvg-convert keeps a "none" given before: named.
      else if (!DisplayShows(v)) Count("value display=" + Cut(v, 20));
    }
  if (!open_.empty() && open_.back().name == "switch" && !open_.back().state.hidden) {
    // A switch draws the first of its children whose conditions hold, as rsvg does: one
    // asking for an extension (Illustrator's own data beside its drawing) holds for nobody;
    // one asking for features or a language is not judged here: the switch then draws all
    // it holds and is named.
    int &chosen = open_.back().switchState;
    bool fails = false, unsure = false;
    for (const auto &[name, value] : attrs) {
      if (name == "requiredextensions") fails = fails || !TrimmedCopy(value).empty();
      if (name == "requiredfeatures" || name == "systemlanguage") unsure = true;
    }
    if (chosen == 1 || (chosen == 0 && fails)) {
      s.hidden = true;
    } else if (chosen == 0 && unsure) {
      chosen = 2;
      Count("switch");
    } else if (chosen == 0) {
      chosen = 1;
    }
  }
  if (n.name == "style" && !selfClosing) {
    // Read wherever it stands: a style sheet in the definitions colours the drawing.
    inStyle_ = true;
    sheet_.clear();
    styleText_.clear();
  }
  const auto push = [&] {
    if (selfClosing) {
      Unbind(n);
      rootEnded_ = rootEnded_ || (open_.empty() && rootSeen_);
      return;
    }
    ++openNames_[n.written];
    open_.push_back(n);
    collect_ = inText_ && !s.hidden && OneOf(n.name, {"text", "tspan", "a", "textpath"});
  };
  if (!s.hidden && !seenFull_ && n.name != "style") {
    // What is drawn or hands its paint down (the root's paint reaches its shapes only
    // through a rule naming it); a style sheet itself is neither.
    constexpr size_t kSeenMax = 100000;
    seenAny_ = seenAny_ || !open_.empty();
    seenNames_.insert(n.name);
    std::istringstream words(classes);
    std::string word;
    while (words >> word) seenClasses_.insert(word);
    seenFull_ = seenNames_.size() + seenClasses_.size() > kSeenMax;
  }
  if (s.hidden) {
    push();
    return;
  }
  int kind = n.name == "rect" ? kSvgRect : n.name == "circle" ? kSvgCircle : n.name == "line" ? kSvgLine
           : n.name == "text" ? kSvgText : 0;
  const bool part = inText_ && (n.name == "tspan" || n.name == "a" || n.name == "textpath");
  if (n.name == "textpath") Count(written);
  if (n.name == "style") {
    push();
    return;
  }
  if (kind == 0 && !part && !Structure(n.name)) {
    // Not drawn: named once. What it holds is not drawn either, as no SVG viewer draws what
    // an element of another kind holds (the frame of Inkscape's flowed text, a rect in a
    // flowRegion, would be a black box).
    Count(written);
    s.hidden = true;
    push();
    return;
  }
  if (n.name == "svg" && !open_.empty()) Count("svg");  // a viewport of its own inside the drawing
  for (const auto &[name, value] : decls)
    if (name == "transform") Transform(value, s);
  Geo g;
  const int as = part ? kSvgText : kind;
  // A font size first: lengths in em take it.
  for (const auto &[name, value] : decls)
    if (name == "font-size") Apply(name, value, s, g, as);
  for (const auto &[name, value] : decls)
    if (name != "font-size") Apply(name, value, s, g, as);
  if (n.name == "svg" && open_.empty() && !rootSeen_) {
    rootSeen_ = true;
    rootWritten_ = written;
    for (const auto &[name, value] : attrs) {
      double u = 0;
      // "100%" of a window the page does not have (a drawing for the web): the viewBox or
      // the drawing itself gives the size, as rsvg-convert takes it.
      if (const std::string t = TrimmedCopy(value); (name == "width" || name == "height") && !t.empty() && t.back() == '%')
        continue;
      if (name == "width" && Length(name, value, 0, s, u)) viewW_ = u;
      if (name == "height" && Length(name, value, 1, s, u)) viewH_ = u;
    }
    for (const auto &[name, value] : attrs) {
      if (name != "viewbox") continue;
      std::array<double, 4> vb{};
      if (!ReadViewBox(value, vb)) {
        PushChartLineError(kSvgViewBoxRefused, 0, 32, lineNo_,
                           line_.empty() ? "viewBox=\"" + Cut(value, 60) + "\"" : line_);
        continue;
      }
      // Stretched to a viewport of another shape, which the page does not: said.
      for (const auto &[pname, pvalue] : attrs) {
        std::string par = LowerName(pvalue);
        Trim(par);
        if (pname == "preserveaspectratio" && par.rfind("none", 0) == 0 && viewW_ > 0 && viewH_ > 0 &&
            std::fabs(viewW_ / viewH_ - vb[2] / vb[3]) > 1e-3 * (vb[2] / vb[3]))
          Count("preserveAspectRatio none");
      }
      // The smaller quotient keeps the whole drawing inside the print area.
      scale_ = std::min(PageGeometry.printWidth / vb[2], PageGeometry.printHeight / vb[3]);
      fitted_ = true;
      originX_ = vb[0], originY_ = vb[1], viewW_ = vb[2], viewH_ = vb[3];
    }
  }
  const auto X = [&](double u) { return Scaled(s.sx * u + s.tx - originX_, scale_); };
  const auto Y = [&](double u) { return Scaled(s.sy * u + s.ty - originY_, scale_); };
  const bool uniform = std::fabs(std::fabs(s.sx) - std::fabs(s.sy)) <= 1e-9 * std::fabs(s.sx);
  bool translucent = false;
  const auto paint = [&](SvgElement &e, bool fill) {
    e.stroke = WithOpacity(StrokeOf(s), s.strokeOpacity * s.opacity);
    e.fill = fill ? WithOpacity(FillOf(s), s.fillOpacity * s.opacity) : -1;
    e.penWidth = e.stroke < 0 ? 0 : Scaled(s.strokeWidth * std::sqrt(std::fabs(s.sx * s.sy)), scale_);
    if (e.stroke >= 0 && !s.strokeUnknown.empty()) Count("colour " + Cut(s.strokeUnknown, 30));
    if (e.fill >= 0 && !s.fillUnknown.empty()) Count("colour " + Cut(s.fillUnknown, 30));
    // Drawn in the colour that stands in for a gradient or pattern: said once the file has
    // shown that the reference names one (rsvg draws the colour only where it names none).
    if (e.stroke >= 0 && !s.strokeStandIn.empty()) StandIn(s.strokeStandIn);
    if (e.fill >= 0 && !s.fillStandIn.empty()) StandIn(s.fillStandIn);
    const double fa = (s.fillCurrent ? s.colourAlpha : s.fillAlpha) * s.fillOpacity * s.opacity;
    const double sa = (s.strokeCurrent ? s.colourAlpha : s.strokeAlpha) * s.strokeOpacity * s.opacity;
    translucent = (e.fill >= 0 && fa < 1) || (e.stroke >= 0 && e.penWidth > 0 && sa < 1);
  };
  if (part) {
    // A piece of the text: its first piece with characters gives the text its place; a
    // later one placed on a line of its own joins the line. Each piece keeps its own paint
    // and font.
    const bool first = !textChars_;
    if (first && n.name == "tspan" && (g.placed || g.dx != 0 || g.dy != 0)) {
      for (const auto &[name, value] : attrs) {
        if (name == "x") text_.x = X(g.x);
        if (name == "y") text_.y = Y(g.y);
      }
      // dx and dy move the text on from there.
      text_.x += Scaled(g.dx * s.sx, scale_);
      text_.y += Scaled(g.dy * s.sy, scale_);
    } else if (!first && n.name == "tspan" && (g.placed || g.dx != 0 || g.dy != 0)) {
      content_ += U' ';
      Count("tspan line");
    }
    if (!s.fillUnknown.empty() && s.fillUnknown != open_.back().state.fillUnknown)
      Count("colour " + Cut(s.fillUnknown, 30));
    push();
    if (!selfClosing) Piece(s);
    return;
  }
  if (kind == 0) {
    push();
    return;
  }
  SvgElement e;
  e.kind = kind;
  paint(e, kind != kSvgLine);
  switch (kind) {
    case kSvgRect: {
      e.x = X(g.x), e.y = Y(g.y), e.width = Scaled(g.w * s.sx, scale_), e.height = Scaled(g.h * s.sy, scale_);
      // Turned over by a negative scale: the same rectangle from its other corner.
      if (e.width < 0) e.x += e.width, e.width = -e.width;
      if (e.height < 0) e.y += e.height, e.height = -e.height;
      if (g.w <= 0 || g.h <= 0) e.kind = 0;  // SVG draws no rect without an area
      break;
    }
    case kSvgCircle:
      e.x = X(g.x), e.y = Y(g.y);
      e.radius = Scaled(g.r * std::fabs(s.sx), scale_);
      if (!uniform) Count("transform");
      if (g.r <= 0) e.kind = 0;
      break;
    case kSvgLine:
      e.x = X(g.x), e.y = Y(g.y), e.width = X(g.x2), e.height = Y(g.y2);
      break;
    case kSvgText:
      e.x = X(g.x + g.dx), e.y = Y(g.y + g.dy);
      e.fontName = s.fontFamily;
      e.fontStyle = s.fontStyle;
      e.anchor = s.anchor;
      e.fontHeight = TextHeight(s.fontSize * std::fabs(s.sy) * scale_);
      e.fontSize = Points(e.fontHeight);
      if (!uniform || s.sx < 0 || s.sy < 0) Count("transform");
      break;
    default:
      break;
  }
  if (kind == kSvgText) {
    if (!selfClosing) {
      text_ = e;
      textWritingMode_ = s.writingMode;
      textPreserve_ = s.preserve;
      inText_ = true;
      content_.clear();
      textChars_ = false;
      raw_.clear();
      marks_.clear();
      Piece(s);
      textDepth_ = open_.size();
    }
    push();
    return;
  }
  push();
  if (s.visible && e.kind != 0) {
    OverOthers(e, translucent);
    BeyondThePage(e);
    draw(e);
  }
}

void SvgTagWatch::StandIn(const std::string &value) {
  const auto [it, added] = standInAt_.emplace(value, standIns_.size());
  if (added) standIns_.emplace_back(value, 0);
  ++standIns_[it->second].second;
}

void SvgTagWatch::BeyondThePage(const SvgElement &e) {
  // A drawing without a viewBox keeps its size: what lies past the print area (and inside
  // the drawing's own width and height, which rsvg shows) is not on the page.
  if (fitted_ || pageW_ <= 0 || pageH_ <= 0) return;
  const int32_t h = e.stroke >= 0 ? e.penWidth / 2 : 0;
  double l = e.x, t = e.y, r = e.x, b = e.y;  // a text: where it begins
  if (e.kind == kSvgRect) r = e.x + e.width, b = e.y + e.height;
  else if (e.kind == kSvgCircle) l = e.x - e.radius, t = e.y - e.radius, r = e.x + e.radius, b = e.y + e.radius;
  else if (e.kind == kSvgLine)
    l = std::min(e.x, e.width), t = std::min(e.y, e.height), r = std::max(e.x, e.width), b = std::max(e.y, e.height);
  if (e.kind != kSvgText) l -= h, t -= h, r += h, b += h;
  if (viewW_ > 0) l = std::max(l, 0.0), r = std::min(r, viewW_ * scale_);
  if (viewH_ > 0) t = std::max(t, 0.0), b = std::min(b, viewH_ * scale_);
  if (l > r || t > b) return;  // outside the drawing: rsvg does not show it either
  if (l < 0 || t < 0 || r > pageW_ || b > pageH_) Count("beyond the print area");
}

void SvgTagWatch::OverOthers(const SvgElement &e, bool translucent) {
  // Its page box with half the pen around it; an outlined rectangle without a fill (or
  // filled white) shows only its four sides on paper, and inside them the paper's mixing is
  // what rsvg shows.
  const int32_t h = e.stroke >= 0 ? e.penWidth / 2 : 0;
  using Box = std::array<int32_t, 4>;  // left, top, right, bottom
  Box b{};
  if (e.kind == kSvgRect) b = {e.x, e.y, e.x + e.width, e.y + e.height};
  else if (e.kind == kSvgCircle) b = {e.x - e.radius, e.y - e.radius, e.x + e.radius, e.y + e.radius};
  else if (e.kind == kSvgLine)
    b = {std::min(e.x, e.width), std::min(e.y, e.height), std::max(e.x, e.width), std::max(e.y, e.height)};
  else return;
  const bool page = pageW_ > 0 && pageH_ > 0;
  const auto sides = [&b, h, page, this](bool only) {
    std::vector<Box> v{{b[0] - h, b[1] - h, b[2] + h, b[3] + h}};
    if (only)
      v = {{b[0] - h, b[1] - h, b[2] + h, b[1] + h},
           {b[0] - h, b[3] - h, b[2] + h, b[3] + h},
           {b[0] - h, b[1] - h, b[0] + h, b[3] + h},
           {b[2] - h, b[1] - h, b[2] + h, b[3] + h}};
    // Only what lies on the page shows there.
    if (page) {
      for (Box &x : v) x = {std::max(x[0], 0), std::max(x[1], 0), std::min(x[2], pageW_), std::min(x[3], pageH_)};
      v.erase(std::remove_if(v.begin(), v.end(), [](const Box &x) { return x[0] >= x[2] || x[1] >= x[3]; }), v.end());
    }
    return v;
  };
  // What it covers when mixed with the paper, and what shows of it below later shapes.
  const std::vector<Box> boxes = sides(e.kind == kSvgRect && e.fill < 0);
  const std::vector<Box> below = sides(e.kind == kSvgRect && (e.fill < 0 || e.fill == 0xFFFFFF));
  // Cells of 1 cm, or larger on a page of more than 32 of them: a shape is looked up in at
  // most 32 x 32 cells, whatever its size.
  const int32_t size = page ? std::max<int32_t>(100, std::max(pageW_, pageH_) / 32 + 1) : 100;
  constexpr int64_t kMaxCells = 1024;
  const auto cell = [size](int32_t v) { return static_cast<int64_t>(std::floor(v / static_cast<double>(size))); };
  const auto key = [](int64_t c, int64_t r) { return c * 4000037 + r; };
  const auto manyCells = [&cell](const Box &x) {
    return (cell(x[2]) - cell(x[0]) + 1) * (cell(x[3]) - cell(x[1]) + 1) > kMaxCells;
  };
  const auto area = [size](int64_t c, int64_t r) {
    return Box{static_cast<int32_t>(c * size), static_cast<int32_t>(r * size), static_cast<int32_t>((c + 1) * size),
               static_cast<int32_t>((r + 1) * size)};
  };
  const auto meets = [](const Box &a, const Box &o) { return a[0] < o[2] && o[0] < a[2] && a[1] < o[3] && o[1] < a[3]; };
  // A cell wholly covered (or holding more shapes than are looked at one by one) meets
  // whatever reaches into it.
  const auto cellMeets = [&](const Cell &there, const Box &box, int64_t c, int64_t r) {
    if (there.full) return meets(box, area(c, r));
    return std::any_of(there.boxes.begin(), there.boxes.end(), [&](const Box &o) { return meets(box, o); });
  };
  if (translucent) {
    bool over = false;
    for (const Box &box : boxes) {
      over = over || bigFull_ || std::any_of(big_.begin(), big_.end(), [&](const Box &o) { return meets(box, o); });
      if (!over && manyCells(box)) {
        for (const auto &[k, there] : cells_) over = over || cellMeets(there, box, there.c, there.r);
      } else {
        for (int64_t c = cell(box[0]); c <= cell(box[2]) && !over; ++c)
          for (int64_t r = cell(box[1]); r <= cell(box[3]) && !over; ++r) {
            const auto it = cells_.find(key(c, r));
            if (it != cells_.end()) over = cellMeets(it->second, box, c, r);
          }
      }
    }
    if (over) Count("opacity over other shapes");
  }
  // White on white paper: what is mixed over it shows as over the paper.
  const bool shows = (e.fill >= 0 && e.fill != 0xFFFFFF) || (e.stroke >= 0 && e.penWidth > 0 && e.stroke != 0xFFFFFF);
  if (!shows) return;
  for (const Box &box : below) {
    if (manyCells(box)) {
      // Only without a page: past a few such boxes, any translucent shape is taken as over one.
      if (big_.size() < kSvgCellShapes) big_.push_back(box);
      else bigFull_ = true;
      continue;
    }
    for (int64_t c = cell(box[0]); c <= cell(box[2]); ++c)
      for (int64_t r = cell(box[1]); r <= cell(box[3]); ++r) {
        Cell &there = cells_[key(c, r)];
        there.c = c, there.r = r;
        if (there.full) continue;
        const Box a = area(c, r);
        if ((box[0] <= a[0] && box[1] <= a[1] && box[2] >= a[2] && box[3] >= a[3]) || there.boxes.size() >= kSvgCellShapes) {
          there.full = true;
          there.boxes = {};
        } else {
          there.boxes.push_back(box);
        }
      }
  }
}

void FeedSvgLine(SvgTagWatch &tags, std::string_view line, const SvgTagWatch::DrawFn &draw) {
  // In pieces, so the end of the program stops a drawing written on one line (as minifiers
  // write it) as soon as one of many lines.
  constexpr size_t kPiece = 1 << 16;
  for (size_t at = 0; at < line.size() && !ProgramEndRequested(); at += kPiece) tags.Feed(line.substr(at, kPiece), draw);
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
  SvgTagWatch tags;
  tags.PrintArea(PageGeometry.printWidth, PageGeometry.printHeight);
  const auto draw = [&canvas](const SvgElement &e) { DrawSvgElement(canvas, e); };
  // A UTF-16 file is fed as it is: the line reader would end its lines at any byte 0x0A or
  // 0x0D and its text at a byte 0x1A, which stand in many of its characters.
  std::string head(4, '\0');
  size_t got = 0;
  bool big = false;
  size_t mark = 0;
  const bool wide = f.os.Read(head.data(), head.size(), got) == kOsOk &&
                    SvgTagWatch::Utf16(std::string_view(head).substr(0, got), big, mark);
  if (wide) {
    tags.Feed(std::string_view(head).substr(0, got), draw);
    std::string piece(1 << 16, '\0');
    while (!ProgramEndRequested() && f.os.Read(piece.data(), piece.size(), got) == kOsOk && got > 0)
      tags.Feed(std::string_view(piece).substr(0, got), draw);
  } else {
    f.os.Seek(0);
    std::string line;
    while (!ProgramEndRequested() && ReadTextLine(f, line, std::string::npos)) {
      tags.CurrentLine(line);
      line += '\n';
      FeedSvgLine(tags, line, draw);
    }
  }
  if (ProgramEndRequested()) {
    // The program ends: the rest of the file is not read, nothing is said or written.
    CloseFileQuiet(f);
    canvas.ClearClip();
    return 0;
  }
  tags.Finish(draw);
  if (!tags.RootSeen()) tags.NoDrawing();
  CloseFileQuiet(f);
  canvas.ClearClip();
  // A page short of what the file draws is not shown as the whole drawing.
  // One error line holds 127 characters: a longer list goes on in further lines, none cut.
  if (std::string left = tags.NotConverted(); !left.empty()) {
    while (left.size() > 127) {
      size_t cut = left.rfind(", ", 125);
      if (cut == std::string::npos || cut == 0) cut = 125;
      PushErr(kSvgNotConverted, 0, left.substr(0, cut) + ",");
      left.erase(0, cut + (left.compare(cut, 2, ", ") == 0 ? 2 : 0));
    }
    PushErr(kSvgNotConverted, 0, left);
  }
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
