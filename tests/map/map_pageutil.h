// Reading a recorded map page back: filled rectangles with their colours, texts, pictures.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/VxGdi.h"
#include "platform/gdi/VxPicture.h"

namespace maptest {

struct FilledRect {
  vxgdi::Colour colour;
  vxgdi::Rect r;
  bool outlined;  // a Rectangle record (pen outline), not a plain fill
  vxgdi::Colour pen;
};

// Every rectangle and plain fill of the page, in order, with the brush it was filled with.
inline std::vector<FilledRect> FilledRects(const vxgdi::Page &page) {
  std::vector<FilledRect> out;
  vxgdi::Brush brush;
  vxgdi::Pen pen;
  for (const vxgdi::Record &rec : page.records) {
    if (auto *b = std::get_if<vxgdi::RecBrush>(&rec)) brush = b->brush;
    if (auto *p = std::get_if<vxgdi::RecPen>(&rec)) pen = p->pen;
    if (auto *f = std::get_if<vxgdi::RecFillRect>(&rec)) out.push_back({brush.colour, f->r, false, pen.colour});
    if (auto *r = std::get_if<vxgdi::RecRectangle>(&rec))
      if (brush.style == vxgdi::BrushStyle::Solid) out.push_back({brush.colour, r->r, true, pen.colour});
  }
  return out;
}

// The colour of the last filled rectangle that holds the paper point.
inline std::optional<vxgdi::Colour> ColourAt(const std::vector<FilledRect> &rects, int32_t x, int32_t y) {
  std::optional<vxgdi::Colour> c;
  for (const FilledRect &f : rects)
    if (x >= f.r.left && x < f.r.right && y >= f.r.top && y < f.r.bottom) c = f.colour;
  return c;
}

inline std::vector<std::string> PageTexts(const vxgdi::Page &page) {
  std::vector<std::string> out;
  for (const vxgdi::Record &r : page.records)
    if (auto *t = std::get_if<vxgdi::RecText>(&r)) out.push_back(t->text);
  return out;
}

// A picture of one colour (0xAARRGGBB).
inline vxgdi::Picture PlainPicture(int32_t w, int32_t h, uint32_t argb) {
  vxgdi::Picture pic;
  pic.width = w;
  pic.height = h;
  pic.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), argb);
  return pic;
}

}  // namespace maptest
