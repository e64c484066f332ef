// Room for text on a chart page, as a reader sees it: every text's ink, every line and every
// filled shape of a recorded page or of a written WMF read back by libwmf's wmf2svg, and
// what is wrong with them: a text that meets another text, crosses a line, lies on a shape
// (a shape drawn before the text that holds it whole is its box, not something it covers) or
// leaves the page; and a text of the chart's own that is shown cut without the mark.
#pragma once
#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/gdi/VxCanvas.h"
#include "platform/gdi/VxFonts.h"
#include "platform/gdi/VxGdi.h"
#include "support/HSstr1_test_run.h"

namespace pageroom {

// The mark a shortened text ends in (Windows-1252).
constexpr char kMark = '\x85';

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool Meets(const Box &o, double slack = 0) const {
    return left + slack < o.right && o.left + slack < right && top + slack < o.bottom && o.top + slack < bottom;
  }
  bool Holds(const Box &o) const { return left <= o.left && o.right <= right && top <= o.top && o.bottom <= bottom; }
};

struct P {
  double x = 0, y = 0;
};

// A text's ink: from the cap line to the descenders, rotated with its font.
struct Text {
  std::string text;
  Box ink;
  int order = 0;  // place in the drawing
};

// A line of a pen (half its width either side) or a filled shape (a closed outline).
struct Mark {
  bool fill = false;
  std::vector<P> points;  // a line: its two ends; a fill: its outline
  double half = 0.5;
  int order = 0;
  std::string what;
  Box Bounds() const {
    Box b{1e18, 1e18, -1e18, -1e18};
    for (const P &p : points) {
      b.left = std::min(b.left, p.x - half), b.right = std::max(b.right, p.x + half);
      b.top = std::min(b.top, p.y - half), b.bottom = std::max(b.bottom, p.y + half);
    }
    return b;
  }
};

struct Drawn {
  std::vector<Text> texts;
  std::vector<Mark> marks;
  Box page;
};

inline std::string Shown(const std::string &t) {
  std::string s;
  for (char c : t) s += c == kMark ? std::string("...") : std::string(1, c);
  return s;
}

// Whether segment a-b passes through box (grown by half either way): Liang-Barsky.
inline bool SegmentMeets(P a, P b, Box box, double half) {
  box.left -= half, box.top -= half, box.right += half, box.bottom += half;
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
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

inline bool Inside(const std::vector<P> &poly, P p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  return in;
}

// Whether a filled outline and a box share some area.
inline bool FillMeets(const std::vector<P> &poly, const Box &box) {
  if (poly.size() < 3) return false;
  for (const P &p : poly)
    if (box.left < p.x && p.x < box.right && box.top < p.y && p.y < box.bottom) return true;
  for (P c : {P{box.left, box.top}, P{box.right, box.top}, P{box.left, box.bottom}, P{box.right, box.bottom},
              P{(box.left + box.right) / 2, (box.top + box.bottom) / 2}})
    if (Inside(poly, c)) return true;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if (SegmentMeets(poly[j], poly[i], box, 0)) return true;
  return false;
}

inline bool FillHolds(const std::vector<P> &poly, const Box &box) {
  if (poly.size() < 3) return false;
  for (P c : {P{box.left, box.top}, P{box.right, box.top}, P{box.left, box.bottom}, P{box.right, box.bottom}})
    if (!Inside(poly, c)) return false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if (SegmentMeets(poly[j], poly[i], box, 0)) return false;
  return true;
}

// The ink of a text at p in a font of em height, advancing width along its escapement
// (tenths of a degree, counter-clockwise); its cell's top is at p, the baseline ascent below.
inline Box InkOf(P p, double width, double em, double ascent, double escapement) {
  const double a = escapement / 10 * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const double capTop = ascent - 0.716 * em, descender = ascent + 0.21 * em;
  Box b{1e18, 1e18, -1e18, -1e18};
  for (double u : {0.0, width})
    for (double v : {capTop, descender}) {
      const double x = p.x + u * c + v * s, y = p.y - u * s + v * c;
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
    }
  return b;
}

inline std::vector<P> RectOutline(double l, double t, double r, double b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }
inline std::vector<P> EllipseOutline(double l, double t, double r, double b) {
  std::vector<P> o;
  for (int i = 0; i < 48; ++i) {
    const double a = i * 2 * M_PI / 48;
    o.push_back({(l + r) / 2 + (r - l) / 2 * std::cos(a), (t + b) / 2 + (b - t) / 2 * std::sin(a)});
  }
  return o;
}

// The page as drawn: every text's ink and every visible line and fill, in drawing order.
inline Drawn FromPage(const vxgdi::Page &page) {
  using namespace vxgdi;
  Drawn d;
  d.page = {0, 0, static_cast<double>(page.width), static_cast<double>(page.height)};
  Pen pen;
  Brush brush;
  Font font;
  Point pos;
  int order = 0;
  auto line = [&](Point a, Point b, const std::string &what) {
    if (pen.style == PenStyle::Clear) return;
    d.marks.push_back({false, {{double(a.x), double(a.y)}, {double(b.x), double(b.y)}}, std::max(1, pen.width) / 2.0,
                       order, what});
  };
  auto outline = [&](const std::vector<P> &o, const std::string &what) {
    if (pen.style == PenStyle::Clear) return;
    for (size_t i = 0, j = o.size() - 1; i < o.size(); j = i++)
      d.marks.push_back({false, {o[j], o[i]}, std::max(1, pen.width) / 2.0, order, what});
  };
  auto filled = [&](const std::vector<P> &o, const std::string &what, bool withPen) {
    if (brush.style == BrushStyle::Solid) d.marks.push_back({true, o, 0, order, what});
    if (withPen) outline(o, what + " outline");
  };
  for (const Record &r : page.records) {
    ++order;
    if (auto x = std::get_if<RecPen>(&r)) pen = x->pen;
    else if (auto x = std::get_if<RecBrush>(&r)) brush = x->brush;
    else if (auto x = std::get_if<RecFont>(&r)) font = x->font;
    else if (auto x = std::get_if<RecMoveTo>(&r)) pos = x->p;
    else if (auto x = std::get_if<RecLineTo>(&r)) {
      line(pos, x->p, "line");
      pos = x->p;
    } else if (auto x = std::get_if<RecPolyline>(&r)) {
      for (size_t i = 1; i < x->points.size(); ++i) line(x->points[i - 1], x->points[i], "polyline");
    } else if (auto x = std::get_if<RecPolygon>(&r)) {
      std::vector<P> o;
      for (const Point &p : x->points) o.push_back({double(p.x), double(p.y)});
      filled(o, "polygon", true);
    } else if (auto x = std::get_if<RecRectangle>(&r)) {
      filled(RectOutline(x->r.left, x->r.top, x->r.right, x->r.bottom), "rectangle", true);
    } else if (auto x = std::get_if<RecRoundRect>(&r)) {
      filled(RectOutline(x->r.left, x->r.top, x->r.right, x->r.bottom), "rounded rectangle", true);
    } else if (auto x = std::get_if<RecEllipse>(&r)) {
      filled(EllipseOutline(x->r.left, x->r.top, x->r.right, x->r.bottom), "ellipse", true);
    } else if (auto x = std::get_if<RecPie>(&r)) {
      filled(EllipseOutline(x->r.left, x->r.top, x->r.right, x->r.bottom), "pie", false);
    } else if (auto x = std::get_if<RecArc>(&r)) {
      filled(EllipseOutline(x->r.left, x->r.top, x->r.right, x->r.bottom), "arc", false);
    } else if (auto x = std::get_if<RecFillRect>(&r)) {
      filled(RectOutline(x->r.left, x->r.top, x->r.right, x->r.bottom), "filled rectangle", false);
    } else if (auto x = std::get_if<RecPicture>(&r)) {
      d.marks.push_back({true, RectOutline(x->r.left, x->r.top, x->r.right, x->r.bottom), 0, order, "picture"});
    } else if (auto x = std::get_if<RecText>(&r)) {
      if (x->text.find_first_not_of(' ') == std::string::npos) continue;
      double width = 0;
      for (int32_t a : x->advances) width += a;
      // Trailing blanks have no ink.
      const size_t inked = x->text.find_last_not_of(' ') + 1;
      for (size_t i = inked; i < x->text.size() && i < x->advances.size(); ++i) width -= x->advances[i];
      const double em = std::abs(font.height);
      d.texts.push_back({x->text, InkOf({double(x->p.x), double(x->p.y)}, width, em, GetFontMetrics(font).ascent,
                                        font.escapement),
                         order});
    }
  }
  return d;
}

// Everything wrong with where the texts stand, one line each.
inline std::vector<std::string> Faults(const Drawn &d) {
  std::vector<std::string> faults;
  // A reader's rounding: a unit either way.
  constexpr double slack = 1;
  // The ground of a text: the last shape drawn before it that holds it whole (the paper, a
  // white box). What was drawn before its ground lies under the ground, hidden.
  auto ground = [&](const Text &t) {
    int order = 0;
    for (const Mark &m : d.marks)
      if (m.fill && m.order < t.order && m.order > order && FillHolds(m.points, t.ink)) order = m.order;
    return order;
  };
  for (size_t i = 0; i < d.texts.size(); ++i) {
    const Text &t = d.texts[i];
    const std::string name = "\"" + Shown(t.text) + "\"";
    const int under = ground(t);
    for (size_t j = i + 1; j < d.texts.size(); ++j)
      if (t.ink.Meets(d.texts[j].ink, slack) && d.texts[j].order > under && ground(d.texts[j]) < t.order)
        faults.push_back(name + " meets \"" + Shown(d.texts[j].text) + "\"");
    if (t.ink.left < d.page.left - slack || t.ink.top < d.page.top - slack || t.ink.right > d.page.right + slack ||
        t.ink.bottom > d.page.bottom + slack)
      faults.push_back(name + " leaves the page");
    Box inner{t.ink.left + slack, t.ink.top + slack, t.ink.right - slack, t.ink.bottom - slack};
    if (inner.right <= inner.left || inner.bottom <= inner.top) continue;
    for (const Mark &m : d.marks) {
      if (m.order < under || !m.Bounds().Meets(inner)) continue;
      if (!m.fill) {
        if (SegmentMeets(m.points[0], m.points[1], inner, m.half))
          faults.push_back(name + " crosses a " + m.what + " (" + std::to_string(int(m.points[0].x)) + "," +
                           std::to_string(int(m.points[0].y)) + ")-(" + std::to_string(int(m.points[1].x)) + "," +
                           std::to_string(int(m.points[1].y)) + ")");
      } else if (FillMeets(m.points, inner) && !(m.order < t.order && FillHolds(m.points, t.ink))) {
        const Box b = m.Bounds();
        faults.push_back(name + " lies on a " + m.what + " (" + std::to_string(int(b.left)) + "," +
                         std::to_string(int(b.top)) + ")-(" + std::to_string(int(b.right)) + "," +
                         std::to_string(int(b.bottom)) + ")");
      }
    }
  }
  return faults;
}

inline std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// How many of the page's texts from i on spell s: whole, wrapped over texts drawn one after
// the other (joined at a blank or at a break character) or shortened with the mark after
// three characters or more; 0 when they do not.
inline size_t Spells(const Drawn &d, size_t i, const std::string &s) {
  std::string rest = s;
  for (size_t k = i; k < d.texts.size(); ++k) {
    std::string piece = Trimmed(d.texts[k].text);
    const bool marked = !piece.empty() && piece.back() == kMark;
    if (marked) piece = Trimmed(piece.substr(0, piece.size() - 1));
    if (piece.empty() || rest.compare(0, piece.size(), piece) != 0) return 0;
    if (marked) return piece.size() >= std::min<size_t>(3, s.size() - 1) || k > i ? k - i + 1 : 0;
    rest = Trimmed(rest.substr(piece.size()));
    if (rest.empty()) return k - i + 1;
  }
  return 0;
}

// The chart's own texts on the page (own: every text the chart was given, as it would show
// it whole), each whole, wrapped or shortened with the mark, never cut without it and never
// to fewer than three characters.
inline std::vector<std::string> NotWhole(const Drawn &d, const std::vector<std::string> &own) {
  std::vector<std::string> faults;
  for (size_t i = 0; i < d.texts.size();) {
    const std::string t = Trimmed(d.texts[i].text);
    size_t used = 0;
    bool ours = false;
    for (const std::string &s : own) {
      std::string piece = t;
      if (!piece.empty() && piece.back() == kMark) piece = Trimmed(piece.substr(0, piece.size() - 1));
      if (piece.empty() || s.compare(0, piece.size(), piece) != 0) continue;
      ours = true;
      used = std::max(used, Spells(d, i, s));
    }
    if (ours && used == 0) faults.push_back("\"" + Shown(t) + "\" cut");
    i += std::max<size_t>(used, 1);
  }
  return faults;
}

// Whether one of the pages shows s (whole, wrapped or shortened).
inline bool Shows(const std::vector<Drawn> &pages, const std::string &s) {
  for (const Drawn &d : pages)
    for (size_t i = 0; i < d.texts.size(); ++i)
      if (Spells(d, i, s) > 0) return true;
  return false;
}

// -------------------------------------------------------------------------------------------
// The page written as a WMF, as libwmf's wmf2svg draws it.

inline std::string Slurp(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The page's texts with ink, in the order written.
inline std::vector<const vxgdi::RecText *> InkedTexts(const vxgdi::Page &page) {
  std::vector<const vxgdi::RecText *> ours;
  for (const vxgdi::Record &r : page.records)
    if (auto t = std::get_if<vxgdi::RecText>(&r); t && t->text.find_first_not_of(' ') != std::string::npos)
      ours.push_back(t);
  return ours;
}

// What wmf2svg drew, in page units, with what went wrong reading it (empty when all is well).
struct ReadBack {
  Drawn drawn;
  std::string error;
};

// wmf2svg writes a character past ASCII as an XML reference or as the byte of the file.
inline std::string FromSvgText(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      const size_t semi = s.find(';', i);
      const std::string e = s.substr(i + 1, semi - i - 1);
      if (e == "amp") out += '&';
      else if (e == "lt") out += '<';
      else if (e == "gt") out += '>';
      else if (e == "quot") out += '"';
      else if (e == "apos") out += '\'';
      else if (!e.empty() && e[0] == '#') {
        const long c = e[1] == 'x' ? std::stol(e.substr(2), nullptr, 16) : std::stol(e.substr(1));
        out += c == 0x2026 ? kMark : static_cast<char>(c);
      }
      i = semi;
    } else if (static_cast<unsigned char>(s[i]) == 0xE2 && i + 2 < s.size() && s[i + 1] == '\x80' && s[i + 2] == '\xA6') {
      out += kMark;  // UTF-8 of the ellipsis
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// libwmf scales the extent it finds drawn to its picture, across and down apart, and sizes
// fonts by that: a page drawn in a band (a table's rows) reads stretched, its texts many times
// their size. A copy read with an invisible rectangle over the whole page first (null pen,
// null brush, in objects made and deleted before the page's own) reads at the page's scale.
inline bool WithPageExtent(const std::string &wmf, const std::string &copy) {
  std::string d = Slurp(wmf);
  if (d.size() < 40) return false;
  auto u16 = [](uint32_t v) { return std::string{char(v & 255), char((v >> 8) & 255)}; };
  auto u32 = [&](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
  auto rec = [&](uint32_t fn, std::initializer_list<uint32_t> words) {
    std::string r = u32(static_cast<uint32_t>(3 + words.size())) + u16(fn);
    for (uint32_t w : words) r += u16(w);
    return r;
  };
  const auto i16 = [&](size_t at) { return static_cast<int16_t>(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8); };
  // The window the page's records set: its extent, and where the drawing begins after it.
  int16_t w = 0, h = 0;
  size_t after = 0;
  for (size_t at = 40; at + 6 <= d.size();) {
    const uint32_t size = uint8_t(d[at]) | uint8_t(d[at + 1]) << 8 | uint8_t(d[at + 2]) << 16 | uint32_t(uint8_t(d[at + 3])) << 24;
    const uint32_t fn = uint8_t(d[at + 4]) | uint8_t(d[at + 5]) << 8;
    if (size < 3) break;
    at += size * 2;
    if (fn == 0x020C) {
      h = i16(at - size * 2 + 6), w = i16(at - size * 2 + 8);
      after = at;
      break;
    }
  }
  if (w <= 0 || h <= 0) return false;
  std::string marker = rec(0x02FA, {5, 0, 0, 0, 0}) + rec(0x02FC, {1, 0, 0, 0}) + rec(0x012D, {0}) + rec(0x012D, {1}) +
                       rec(0x041B, {uint32_t(h), uint32_t(w), 0, 0}) + rec(0x01F0, {0}) + rec(0x01F0, {1});
  d.insert(after, marker);
  const uint32_t words = static_cast<uint32_t>((d.size() - 22) / 2);
  d.replace(22 + 6, 4, u32(words));
  std::ofstream(copy, std::ios::binary) << d;
  return true;
}

inline ReadBack WmfAsDrawn(const std::string &wmfIn, const std::string &svgName, const vxgdi::Page &page) {
  ReadBack rb;
  std::string out;
  const std::string wmf = svgName + ".wmf";
  if (!WithPageExtent(wmfIn, wmf)) {
    rb.error = "not a placeable WMF: " + wmfIn;
    return rb;
  }
  if (RunProgram({"/usr/bin/wmf2svg", "-o", svgName, wmf}, out) != 0) {
    rb.error = "wmf2svg failed: " + out;
    return rb;
  }
  const std::string s = Slurp(svgName);
  struct Glyphs {
    std::string text;
    double x, base, size, cos, sin;
  };
  struct Shape {
    std::string kind;
    std::vector<P> points;
    bool fill;
    double stroke;
    size_t glyphsBefore;
  };
  std::vector<Glyphs> glyphs;
  std::vector<Shape> shapes;
  auto num = [](const std::string &tag, const char *attr) {
    const std::regex re(std::string("\\b") + attr + "=\"([-0-9.eE]+)\"");
    std::smatch m;
    return std::regex_search(tag, m, re) ? std::stod(m[1]) : 0.0;
  };
  auto styleOf = [](const std::string &tag, const char *prop) {
    const std::regex re(std::string(prop) + ":\\s*([^;\"]+)");
    std::smatch m;
    return std::regex_search(tag, m, re) ? std::string(m[1]) : std::string();
  };
  const std::regex element(R"re(<(rect|ellipse|line|polygon|polyline|text)\b([^>]*)>(?:([^<]*)</text>)?)re");
  const std::regex matrix(R"re(matrix\(([-0-9.eE]+) ([-0-9.eE]+) ([-0-9.eE]+) ([-0-9.eE]+) ([-0-9.eE]+) ([-0-9.eE]+)\))re");
  for (auto i = std::sregex_iterator(s.begin(), s.end(), element); i != std::sregex_iterator(); ++i) {
    const std::string kind = (*i)[1], tag = (*i)[2];
    if (kind == "text") {
      std::smatch m;
      const std::string t = FromSvgText((*i)[3]);
      if (!std::regex_search(tag, m, matrix) || t.find_first_not_of(' ') == std::string::npos) continue;
      const std::string size = styleOf(tag, "font-size");
      glyphs.push_back({t, std::stod(m[5]), std::stod(m[6]), size.empty() ? 0 : std::stod(size), std::stod(m[1]),
                        -std::stod(m[2])});
      continue;
    }
    const std::string fill = styleOf(tag, "fill"), stroke = styleOf(tag, "stroke");
    const std::string sw = styleOf(tag, "stroke-width");
    Shape sh{kind, {}, !fill.empty() && fill != "none", stroke.empty() || stroke == "none" ? 0 : (sw.empty() ? 1 : std::stod(sw)),
             glyphs.size()};
    if (kind == "rect") {
      const double x = num(tag, "x"), y = num(tag, "y");
      sh.points = RectOutline(x, y, x + num(tag, "width"), y + num(tag, "height"));
    } else if (kind == "ellipse") {
      const double cx = num(tag, "cx"), cy = num(tag, "cy"), rx = num(tag, "rx"), ry = num(tag, "ry");
      sh.points = EllipseOutline(cx - rx, cy - ry, cx + rx, cy + ry);
    } else if (kind == "line") {
      sh.points = {{num(tag, "x1"), num(tag, "y1")}, {num(tag, "x2"), num(tag, "y2")}};
      sh.fill = false;
    } else {
      std::smatch m;
      if (!std::regex_search(tag, m, std::regex(R"re(points="([^"]*)")re"))) continue;
      std::stringstream pts(m[1].str());
      std::string pair;
      while (pts >> pair) {
        const size_t comma = pair.find(',');
        if (comma == std::string::npos) continue;
        sh.points.push_back({std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1))});
      }
      if (kind == "polyline") sh.fill = false;
    }
    shapes.push_back(sh);
  }
  // The page's texts in the order written, each with its font; the reader may write one a
  // glyph at a time: its glyphs, blanks left out, are gathered up to the text.
  struct Ours {
    const vxgdi::RecText *rec;
    vxgdi::Font font;
  };
  std::vector<Ours> ours;
  {
    vxgdi::Font font;
    for (const vxgdi::Record &r : page.records) {
      if (auto f = std::get_if<vxgdi::RecFont>(&r)) font = f->font;
      if (auto t = std::get_if<vxgdi::RecText>(&r); t && t->text.find_first_not_of(' ') != std::string::npos)
        ours.push_back({t, font});
    }
  }
  auto inked = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    return t;
  };
  std::vector<Glyphs> shown;
  std::vector<size_t> firstGlyph;
  size_t at = 0;
  for (const Ours &o : ours) {
    const std::string want = inked(o.rec->text);
    if (at >= glyphs.size()) break;
    firstGlyph.push_back(at);
    Glyphs g = glyphs[at++];
    while (inked(g.text) != want && inked(g.text).size() < want.size() && at < glyphs.size()) g.text += glyphs[at++].text;
    shown.push_back(g);
  }
  if (shown.size() != ours.size() || at != glyphs.size() || ours.size() < 2) {
    rb.error = "the reader shows " + std::to_string(glyphs.size()) + " glyphs, " + std::to_string(shown.size()) +
               " of " + std::to_string(ours.size()) + " texts";
    return rb;
  }
  for (size_t i = 0; i < shown.size(); ++i)
    if (inked(shown[i].text) != inked(ours[i].rec->text)) {
      rb.error = "the reader's text " + std::to_string(i) + " is \"" + Shown(shown[i].text) + "\", written \"" +
                 Shown(ours[i].rec->text) + "\"";
      return rb;
    }
  // The reader maps the page onto its picture by a scale and a shift each way: fitted through
  // the upright texts' places, across through their left ends and down through their
  // baselines (a cell's baseline lies its font's ascent below its top). The reader's own font
  // sizes are not used: libwmf sizes fonts by the extent it finds drawn.
  auto fit = [&](auto page, auto read, double &k, double &d) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (ours[i].font.escapement != 0) continue;
      const double u = page(i), v = read(i);
      n += 1, sx += u, sy += v, sxx += u * u, sxy += u * v;
    }
    if (n < 2 || n * sxx - sx * sx < 1e-9 * n * n) return false;
    k = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    d = (sy - k * sx) / n;
    return true;
  };
  double k = 0, dx = 0, ky = 0, dy = 0;
  const bool across = fit([&](size_t i) { return double(ours[i].rec->p.x); }, [&](size_t i) { return shown[i].x; }, k, dx);
  const bool down = fit([&](size_t i) { return double(ours[i].rec->p.y + vxgdi::GetFontMetrics(ours[i].font).ascent); },
                        [&](size_t i) { return shown[i].base; }, ky, dy);
  if (!across && !down) {
    rb.error = "no two texts apart";
    return rb;
  }
  if (!across) {
    k = ky;
    for (size_t i = 0; i < shown.size(); ++i)
      if (ours[i].font.escapement == 0) {
        dx = shown[i].x - k * ours[i].rec->p.x;
        break;
      }
  }
  if (!down) {
    ky = k;
    for (size_t i = 0; i < shown.size(); ++i)
      if (ours[i].font.escapement == 0) {
        dy = shown[i].base - ky * (ours[i].rec->p.y + vxgdi::GetFontMetrics(ours[i].font).ascent);
        break;
      }
  }
  auto toPage = [&](P p) { return P{(p.x - dx) / k, (p.y - dy) / ky}; };
  Drawn &d = rb.drawn;
  d.page = {0, 0, static_cast<double>(page.width), static_cast<double>(page.height)};
  size_t next = 0;
  int order = 0;
  auto addShapesBefore = [&](size_t glyph) {
    for (; next < shapes.size() && shapes[next].glyphsBefore <= glyph; ++next) {
      const Shape &sh = shapes[next];
      ++order;
      std::vector<P> pts;
      for (P p : sh.points) pts.push_back(toPage(p));
      const double half = std::max(0.5, sh.stroke / k / 2);
      if (sh.fill) d.marks.push_back({true, pts, 0, order, "read " + sh.kind});
      if (sh.stroke > 0) {
        const bool closed = sh.kind != "line" && sh.kind != "polyline";
        for (size_t j = 1; j < pts.size(); ++j) d.marks.push_back({false, {pts[j - 1], pts[j]}, half, order, "read " + sh.kind});
        if (closed && pts.size() > 2) d.marks.push_back({false, {pts.back(), pts.front()}, half, order, "read " + sh.kind});
      }
    }
  };
  for (size_t i = 0; i < shown.size(); ++i) {
    addShapesBefore(firstGlyph[i]);
    ++order;
    const Glyphs &g = shown[i];
    const vxgdi::Font &font = ours[i].font;
    const P base = toPage({g.x, g.base});
    const double asc = vxgdi::GetFontMetrics(font).ascent, a = font.escapement / 10.0 * M_PI / 180;
    double width = 0;
    for (int32_t w : ours[i].rec->advances) width += w;
    const std::string &text = ours[i].rec->text;
    const size_t last = text.find_last_not_of(' ') + 1;
    for (size_t j = last; j < text.size() && j < ours[i].rec->advances.size(); ++j) width -= ours[i].rec->advances[j];
    // The cell's top lies its ascent above the baseline, across the text's direction.
    const P top{base.x - asc * std::sin(a), base.y - asc * std::cos(a)};
    d.texts.push_back({text, InkOf(top, width, std::abs(font.height), asc, font.escapement), order});
  }
  addShapesBefore(glyphs.size() + 1);
  return rb;
}

}  // namespace pageroom
