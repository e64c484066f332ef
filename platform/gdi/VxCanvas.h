// A device context that records into a page. Pen, brush and font are plain members, set
// freely; the canvas records them only when a drawing call needs them and they changed.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/VxGdi.h"

namespace vxgdi {

class Canvas {
 public:
  // Records into page; the page keeps its extent and physical size.
  explicit Canvas(Page &page);

  Pen pen;
  Brush brush;
  Font font;

  void MoveTo(int32_t x, int32_t y);
  // The line leaves out its end point; the pen ends there.
  void LineTo(int32_t x, int32_t y);
  Point PenPos() const { return pos_; }
  void Polyline(const std::vector<Point> &points);
  void Polygon(const std::vector<Point> &points);
  void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void Rectangle(const Rect &r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerW, int32_t cornerH);
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1, int32_t y1, int32_t x2,
           int32_t y2);
  void Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1, int32_t y1, int32_t x2,
           int32_t y2);
  // The brush only.
  void FillRect(const Rect &r);

  // Top-left at (x, y), in the font colour; on the brush colour when the brush is solid,
  // transparent when it is clear. The pen moves to (x + TextWidth(text), y).
  void TextOut(int32_t x, int32_t y, std::string_view text);
  int32_t TextWidth(std::string_view text) const;
  int32_t TextHeight(std::string_view text) const;  // ascent + descent of the font

  // Stretched into r; pixels of colour transparent (not -1) are left out.
  void StretchDraw(const Rect &r, std::shared_ptr<const Picture> picture, Colour transparent = kNoColour);

  // One rectangular clip, replacing the one before.
  void SetClipRect(const Rect &r);
  void ClearClip();
  // Pen, brush, font, clip and pen position.
  void Save();
  void Restore();

  Page &page() { return page_; }

 private:
  void UsePen();
  void UseBrush();
  void UseText();
  void UseBackground();
  void Emit(Record r) { page_.records.push_back(std::move(r)); }

  Page &page_;
  Point pos_;
  DcState dc_;  // what the page holds selected
  bool bkKnown_ = false;
  bool clipped_ = false;
  Rect clip_;
  std::vector<DcState> saved_;
};

}  // namespace vxgdi
