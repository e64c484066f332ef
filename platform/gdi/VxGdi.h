// Drawing without a window: the objects of a device context and the page it records.
// A page is a display list in logical units (0.1 mm for charts) with an extent and a
// physical size; windows replay it, the metafile writers write its records one by one.
#pragma once
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/gdi/VxPicture.h"

namespace vxgdi {

// Windows colour value $00BBGGRR; -1 stands for "not given".
using Colour = int32_t;
constexpr Colour kNoColour = -1;
constexpr Colour kBlack = 0x000000;
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour Rgb(int r, int g, int b) { return (b & 255) << 16 | (g & 255) << 8 | (r & 255); }
constexpr int RedOf(Colour c) { return c & 255; }
constexpr int GreenOf(Colour c) { return (c >> 8) & 255; }
constexpr int BlueOf(Colour c) { return (c >> 16) & 255; }

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point &) const = default;
};

// Right and bottom edges are exclusive, as in every GDI call.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // A span wider than 32 bits (edges read from a file) is held at the largest width.
  int32_t Width() const { return Span(left, right); }
  int32_t Height() const { return Span(top, bottom); }
  static int32_t Span(int32_t from, int32_t to) {
    const int64_t d = int64_t{to} - from;
    return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : static_cast<int32_t>(d);
  }
  bool operator==(const Rect &) const = default;
};

enum class PenStyle : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
enum class BrushStyle : uint8_t { Solid, Clear };

// Widths 0 and 1 draw one device pixel; wider pens have round caps and joins and are
// always solid (a styled pen wider than 1 draws a plain line).
struct Pen {
  Colour colour = kBlack;
  int32_t width = 1;
  PenStyle style = PenStyle::Solid;
  bool operator==(const Pen &) const = default;
};

struct Brush {
  Colour colour = kWhite;
  BrushStyle style = BrushStyle::Solid;
  bool operator==(const Brush &) const = default;
};

enum FontStyle : uint8_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

// height is the em height in logical units (a size in points is pt x 254 / 72 units of
// 0.1 mm, see SetPoints); escapement and orientation in tenths of a degree,
// counter-clockwise; weight 0 takes 700 for bold and 400 otherwise.
struct Font {
  std::string name = "Arial";
  int32_t height = 35;
  Colour colour = kBlack;
  uint8_t style = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;
  int32_t Weight() const { return weight > 0 ? weight : ((style & kBold) ? 700 : 400); }
  void SetPoints(double points);
  double Points() const { return height * 72.0 / 254.0; }
  bool operator==(const Font &) const = default;
};

// What a device context holds while it draws: the objects selected, the text colour
// and background, the pen position and the clip. These defaults are a new context's.
struct DcState {
  Pen pen;
  Brush brush;
  Font font;  // its colour is the text colour below
  Colour textColour = kBlack;
  bool bkOpaque = true;
  Colour bkColour = kWhite;
  Point pos;
  bool clipped = false;
  Rect clip;
};

// Display-list records. State records come before the drawing record that needs them,
// only when the state changed, in the order a GDI metafile would select them.
struct RecPen { Pen pen; bool operator==(const RecPen &) const = default; };
struct RecBrush { Brush brush; bool operator==(const RecBrush &) const = default; };
struct RecFont { Font font; bool operator==(const RecFont &) const = default; };
struct RecTextColour { Colour colour; bool operator==(const RecTextColour &) const = default; };
struct RecBkMode { bool opaque; bool operator==(const RecBkMode &) const = default; };
struct RecBkColour { Colour colour; bool operator==(const RecBkColour &) const = default; };
struct RecMoveTo { Point p; bool operator==(const RecMoveTo &) const = default; };
struct RecLineTo { Point p; bool operator==(const RecLineTo &) const = default; };
struct RecPolyline { std::vector<Point> points; bool operator==(const RecPolyline &) const = default; };
struct RecPolygon { std::vector<Point> points; bool operator==(const RecPolygon &) const = default; };  // filled alternate
struct RecRectangle { Rect r; bool operator==(const RecRectangle &) const = default; };
struct RecRoundRect { Rect r; int32_t cornerWidth, cornerHeight; bool operator==(const RecRoundRect &) const = default; };
struct RecEllipse { Rect r; bool operator==(const RecEllipse &) const = default; };
// Counter-clockwise from the radial through radial1 to the one through radial2.
struct RecArc { Rect r; Point radial1, radial2; bool operator==(const RecArc &) const = default; };
struct RecPie { Rect r; Point radial1, radial2; bool operator==(const RecPie &) const = default; };
struct RecFillRect { Rect r; bool operator==(const RecFillRect &) const = default; };  // brush only, no outline
// Reference point top-left of the text cell, rotated with the font's escapement.
// advances[i] is the distance from character i to character i + 1.
struct RecText { Point p; std::string text; std::vector<int32_t> advances; bool operator==(const RecText &) const = default; };
// Stretched smoothly into r; pixels of transparent (not -1) are left out.
struct RecPicture { Rect r; std::shared_ptr<const Picture> picture; Colour transparent; bool operator==(const RecPicture &) const = default; };
struct RecClipRect { Rect r; bool operator==(const RecClipRect &) const = default; };  // replaces the clip
struct RecClipNone { bool operator==(const RecClipNone &) const = default; };
struct RecSave { bool operator==(const RecSave &) const = default; };
struct RecRestore { bool operator==(const RecRestore &) const = default; };

using Record = std::variant<RecPen, RecBrush, RecFont, RecTextColour, RecBkMode, RecBkColour, RecMoveTo,
                            RecLineTo, RecPolyline, RecPolygon, RecRectangle, RecRoundRect, RecEllipse, RecArc,
                            RecPie, RecFillRect, RecText, RecPicture, RecClipRect, RecClipNone, RecSave,
                            RecRestore>;

// A recorded page. width x height is the extent in logical units; mmWidth x mmHeight the
// physical size in 0.01 mm (0 = not set; players then take the extent at 0.1 mm a unit).
// A canvas records every state before the first drawing record that uses it; a player
// starts from Pen{}, Brush{}, Font{}, black text on an opaque white background, no clip
// and position (0, 0) all the same.
struct Page {
  int32_t width = 0, height = 0;
  int32_t mmWidth = 0, mmHeight = 0;
  std::vector<Record> records;

  template <class T>
  size_t Count() const {
    size_t n = 0;
    for (const Record &r : records) n += std::holds_alternative<T>(r) ? 1 : 0;
    return n;
  }
  // The i-th record of kind T (0-based), or nullptr.
  template <class T>
  const T *Find(size_t i = 0) const {
    for (const Record &r : records)
      if (const T *t = std::get_if<T>(&r))
        if (i-- == 0) return t;
    return nullptr;
  }
};

// One line of text for a record ("LINETO 10,20", "PEN 0000FF 3 DASH" ...), for tests and
// for tracing a page; colours as $00BBGGRR in six hex digits.
std::string Describe(const Record &r);
std::string Describe(const Page &page);  // one line per record

}  // namespace vxgdi
