/*
 * Turns drawing calls into records appended to a page. Callers set pen, brush and font freely;
 * each drawing call first runs the Use methods it depends on, which compare those members with dc_
 * and emit a state record only where they differ. dc_ must therefore mirror what a player of the
 * page would hold at that point, also across Save and Restore.
 */
#include "platform/gdi/VxCanvas.h"

#include <algorithm>
#include <climits>

#include "platform/gdi/VxFonts.h"

namespace vxgdi {

namespace {

// Leaves the colour out, because it is recorded apart as the text colour: recolouring a font emits
// no new RecFont.
bool SameFontObject(Font a, const Font &b) {
  a.colour = b.colour;
  return a == b;
}

}  // namespace

Canvas::Canvas(Page &page) : page_(page) {
  // Nothing counts as selected yet, so every state is recorded at its first use.
  dc_.pen.width = -1;
  // The colours start at -2 because -1 is kNoColour, which a caller may set.
  dc_.brush.colour = -2;
  dc_.font.height = 0;
  dc_.textColour = -2;
  dc_.bkColour = -2;
}

void Canvas::UsePen() {
  if (!(pen == dc_.pen)) {
    dc_.pen = pen;
    Emit(RecPen{pen});
  }
  // The gaps of a styled hair line take the background.
  if (pen.width <= 1 && pen.style != PenStyle::Solid && pen.style != PenStyle::Clear) UseBackground();
}

void Canvas::UseBrush() {
  if (!(brush == dc_.brush)) {
    dc_.brush = brush;
    Emit(RecBrush{brush});
  }
}

// Text and styled hair lines take their background from the brush: solid means opaque in its
// colour, clear means transparent.
void Canvas::UseBackground() {
  const bool opaque = brush.style == BrushStyle::Solid;
  // A bool has no spare value for "not selected yet", so bkKnown_ forces the first record.
  if (!bkKnown_ || opaque != dc_.bkOpaque) {
    bkKnown_ = true;
    dc_.bkOpaque = opaque;
    Emit(RecBkMode{opaque});
  }
  // In transparent mode the colour is not recorded; dc_ keeps the last one sent, so a later solid
  // brush is still compared correctly.
  if (opaque && brush.colour != dc_.bkColour) {
    dc_.bkColour = brush.colour;
    Emit(RecBkColour{brush.colour});
  }
}

void Canvas::UseText() {
  if (!SameFontObject(font, dc_.font)) {
    dc_.font = font;
    Emit(RecFont{font});
  }
  if (font.colour != dc_.textColour) {
    dc_.textColour = font.colour;
    Emit(RecTextColour{font.colour});
  }
  UseBackground();
}

void Canvas::MoveTo(int32_t x, int32_t y) {
  pos_ = {x, y};
  Emit(RecMoveTo{pos_});
}

void Canvas::LineTo(int32_t x, int32_t y) {
  UsePen();
  pos_ = {x, y};
  Emit(RecLineTo{pos_});
}

void Canvas::Polyline(const std::vector<Point> &points) {
  // A single point makes no line, so neither state nor shape is recorded.
  if (points.size() < 2) return;
  UsePen();
  Emit(RecPolyline{points});
}

void Canvas::Polygon(const std::vector<Point> &points) {
  if (points.size() < 2) return;
  UsePen();
  UseBrush();
  Emit(RecPolygon{points});
}

void Canvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  UsePen();
  UseBrush();
  Emit(RecRectangle{{left, top, right, bottom}});
}

void Canvas::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerW, int32_t cornerH) {
  UsePen();
  UseBrush();
  Emit(RecRoundRect{{left, top, right, bottom}, cornerW, cornerH});
}

void Canvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  UsePen();
  UseBrush();
  Emit(RecEllipse{{left, top, right, bottom}});
}

void Canvas::Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1, int32_t y1, int32_t x2,
                 int32_t y2) {
  UsePen();
  Emit(RecArc{{left, top, right, bottom}, {x1, y1}, {x2, y2}});
}

void Canvas::Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1, int32_t y1, int32_t x2,
                 int32_t y2) {
  UsePen();
  UseBrush();
  Emit(RecPie{{left, top, right, bottom}, {x1, y1}, {x2, y2}});
}

void Canvas::FillRect(const Rect &r) {
  UseBrush();
  Emit(RecFillRect{r});
}

void Canvas::TextOut(int32_t x, int32_t y, std::string_view text) {
  UseText();
  std::vector<int32_t> adv = TextAdvances(font, text);
  // Summed in 64 bits, since x plus the advances may pass the 32-bit range.
  int64_t end = x;
  for (int32_t a : adv) end += a;
  Emit(RecText{{x, y}, std::string(text), std::move(adv)});
  // A text at the edge of the coordinate range leaves the pen at that edge.
  MoveTo(static_cast<int32_t>(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX)), y);
}

int32_t Canvas::TextWidth(std::string_view text) const { return vxgdi::TextWidth(font, text); }

int32_t Canvas::TextHeight(std::string_view) const { return GetFontMetrics(font).Height(); }

void Canvas::StretchDraw(const Rect &r, std::shared_ptr<const Picture> picture, Colour transparent) {
  // Tested before the move below, which leaves picture empty.
  if (!picture || picture->Empty()) return;
  Emit(RecPicture{r, std::move(picture), transparent});
}

void Canvas::SetClipRect(const Rect &r) {
  clipped_ = true;
  clip_ = r;
  Emit(RecClipRect{r});
}

void Canvas::ClearClip() {
  clipped_ = false;
  Emit(RecClipNone{});
}

// The three Use calls make dc_ equal to the public members, so Restore can refill them from it.
void Canvas::Save() {
  // What is saved is what the page holds, so bring it up to date first.
  UsePen();
  UseBrush();
  UseText();
  DcState s = dc_;
  s.pos = pos_;
  s.clipped = clipped_;
  s.clip = clip_;
  saved_.push_back(s);
  Emit(RecSave{});
}

void Canvas::Restore() {
  // Without a matching Save nothing is recorded, which keeps the page's restores paired with its
  // saves.
  if (saved_.empty()) return;
  dc_ = saved_.back();
  saved_.pop_back();
  Emit(RecRestore{});
  pen = dc_.pen;
  brush = dc_.brush;
  font = dc_.font;
  // The font in dc_ may carry an older colour, as a change of colour alone does not update it;
  // textColour has the current one.
  font.colour = dc_.textColour;
  pos_ = dc_.pos;
  clipped_ = dc_.clipped;
  clip_ = dc_.clip;
}

}  // namespace vxgdi
