/*
 * Writes the records of a page as readable text. Describe hands a record to Describer through
 * std::visit, which picks the overload for the kind it holds; small helpers format the colours,
 * points and rectangles they share. A page is its records' lines in drawing order, so two pages
 * can be compared as plain text.
 */
#include "platform/gdi/VxGdi.h"

#include <cstdio>

namespace vxgdi {

namespace {

// Any negative colour prints as -1; pure red, 255 in the lowest byte, prints as 0000FF.
std::string Hex(Colour c) {
  if (c < 0) return "-1";
  char b[16];
  std::snprintf(b, sizeof b, "%06X", static_cast<unsigned>(c));
  return b;
}
std::string Pt(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
std::string Rc(const Rect &r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
// Two points give "POLYLINE 0,0 10,20"; an empty list leaves the name alone.
std::string Points(const char *name, const std::vector<Point> &pts) {
  std::string s = name;
  for (Point p : pts) s += " " + Pt(p);
  return s;
}
// The names stand in the order of PenStyle, whose value is the index, so a change to the enum must
// be made here too.
const char *PenStyleName(PenStyle s) {
  static const char *const kNames[] = {"SOLID", "DASH", "DOT", "DASHDOT", "DASHDOTDOT", "CLEAR"};
  return kNames[static_cast<int>(s)];
}

// Has one overload for each kind in Record; a kind added there without one here stops std::visit
// from compiling.
struct Describer {
  std::string operator()(const RecPen &r) const {
    return "PEN " + Hex(r.pen.colour) + " " + std::to_string(r.pen.width) + " " + PenStyleName(r.pen.style);
  }
  std::string operator()(const RecBrush &r) const {
    return "BRUSH " + Hex(r.brush.colour) + (r.brush.style == BrushStyle::Solid ? " SOLID" : " CLEAR");
  }
  // The colour is left out, as it has its own TEXTCOLOUR line. Weight() prints the weight in
  // effect, so a default font reads "FONT Arial 35 w400 s0 e0 o0".
  std::string operator()(const RecFont &r) const {
    const Font &f = r.font;
    return "FONT " + f.name + " " + std::to_string(f.height) + " w" + std::to_string(f.Weight()) + " s" +
           std::to_string(f.style) + " e" + std::to_string(f.escapement) + " o" + std::to_string(f.orientation);
  }
  std::string operator()(const RecTextColour &r) const { return "TEXTCOLOUR " + Hex(r.colour); }
  std::string operator()(const RecBkMode &r) const { return r.opaque ? "BKMODE OPAQUE" : "BKMODE TRANSPARENT"; }
  std::string operator()(const RecBkColour &r) const { return "BKCOLOUR " + Hex(r.colour); }
  std::string operator()(const RecMoveTo &r) const { return "MOVETO " + Pt(r.p); }
  std::string operator()(const RecLineTo &r) const { return "LINETO " + Pt(r.p); }
  std::string operator()(const RecPolyline &r) const { return Points("POLYLINE", r.points); }
  std::string operator()(const RecPolygon &r) const { return Points("POLYGON", r.points); }
  std::string operator()(const RecRectangle &r) const { return "RECTANGLE " + Rc(r.r); }
  std::string operator()(const RecRoundRect &r) const {
    return "ROUNDRECT " + Rc(r.r) + " " + std::to_string(r.cornerWidth) + "," + std::to_string(r.cornerHeight);
  }
  std::string operator()(const RecEllipse &r) const { return "ELLIPSE " + Rc(r.r); }
  std::string operator()(const RecArc &r) const { return "ARC " + Rc(r.r) + " " + Pt(r.radial1) + " " + Pt(r.radial2); }
  std::string operator()(const RecPie &r) const { return "PIE " + Rc(r.r) + " " + Pt(r.radial1) + " " + Pt(r.radial2); }
  std::string operator()(const RecFillRect &r) const { return "FILLRECT " + Rc(r.r); }
  std::string operator()(const RecText &r) const {
    std::string s = "TEXT " + Pt(r.p) + " \"" + r.text + "\"";
    // The advances follow the quoted text, one for each character: "AB" may end in 19 20.
    for (int32_t a : r.advances) s += " " + std::to_string(a);
    return s;
  }
  std::string operator()(const RecPicture &r) const {
    const std::string size =
        r.picture ? std::to_string(r.picture->width) + "x" + std::to_string(r.picture->height) : std::string("0x0");
    return "PICTURE " + Rc(r.r) + " " + size + " " + Hex(r.transparent);
  }
  std::string operator()(const RecClipRect &r) const { return "CLIP " + Rc(r.r); }
  std::string operator()(const RecClipNone &) const { return "CLIPNONE"; }
  std::string operator()(const RecSave &) const { return "SAVE"; }
  std::string operator()(const RecRestore &) const { return "RESTORE"; }
};

}  // namespace

std::string Describe(const Record &r) { return std::visit(Describer{}, r); }

std::string Describe(const Page &page) {
  std::string s;
  // Each line ends in a newline, the last one too; a page without records gives an empty string.
  for (const Record &r : page.records) s += Describe(r) + "\n";
  return s;
}

}  // namespace vxgdi
