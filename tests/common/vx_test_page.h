// The test page of the drawing platform: every primitive, rotated text, a picture and a
// clip on an A4 page in 0.1 mm. Printed, exported and written as metafiles by the tests.
#pragma once
#include <memory>

#include "platform/gdi/VxCanvas.h"

// Draws the whole page through one Canvas and returns it for shared use. Pen, brush and font
// settings stay in force until a later line changes them, so moving or removing a step alters what
// is drawn after it.
inline std::shared_ptr<vxgdi::Page> TestPage() {
  using namespace vxgdi;
  auto page = std::make_shared<Page>(Page{2100, 2970, 21000, 29700, {}});
  Canvas c(*page);
  c.brush.colour = Rgb(255, 250, 240);
  c.pen.colour = kWhite;
  c.Rectangle(0, 0, 2100, 2970);
  c.pen = Pen{Rgb(0, 0, 128), 5, PenStyle::Solid};
  // With the clear brush the frame leaves the background fill inside it visible.
  c.brush.style = BrushStyle::Clear;
  c.Rectangle(100, 100, 2000, 2870);
  c.pen = Pen{Rgb(200, 0, 0), 1, PenStyle::Dash};
  c.MoveTo(150, 200);
  c.LineTo(1950, 200);
  c.pen = Pen{kBlack, 12, PenStyle::Solid};
  c.Polyline({{200, 300}, {600, 500}, {1000, 300}, {1400, 500}});
  c.brush = Brush{Rgb(0, 160, 0), BrushStyle::Solid};
  c.pen = Pen{kBlack, 3, PenStyle::Solid};
  c.Rectangle(200, 700, 700, 1100);
  c.brush.colour = Rgb(0, 0, 255);
  c.Ellipse(800, 700, 1300, 1100);
  c.brush.colour = Rgb(255, 200, 0);
  c.RoundRect(1400, 700, 1900, 1100, 120, 120);
  c.brush.colour = Rgb(255, 0, 0);
  c.Pie(200, 1200, 800, 1800, 800, 1500, 500, 1200);
  c.brush.colour = Rgb(128, 0, 128);
  // The edges cross as in a five-pointed star, so the fill rule decides the centre.
  c.Polygon({{1200, 1200}, {1500, 1800}, {900, 1400}, {1500, 1400}, {900, 1800}});
  c.Arc(1500, 1200, 1900, 1600, 1900, 1400, 1500, 1400);
  c.font.SetPoints(24);
  c.brush.style = BrushStyle::Clear;
  c.TextOut(200, 1900, "Vendrix page \xE4\xF6\xFC \x80");
  c.font.style = kBold | kUnderline;
  c.brush = Brush{Rgb(255, 255, 0), BrushStyle::Solid};
  c.TextOut(200, 2050, "Opaque bold");
  c.font.style = 0;
  // Tenths of a degree: 900 is 90.
  c.font.escapement = c.font.orientation = 900;
  c.brush.style = BrushStyle::Clear;
  c.TextOut(1900, 2700, "Rotated 90");
  c.font.escapement = c.font.orientation = 450;
  c.TextOut(1200, 2700, "Rotated 45");
  auto pic = std::make_shared<Picture>();
  pic->width = 32;
  pic->height = 24;
  // Row by row, each opaque: the last pixel, x 31 and y 23, is 0xFFF8E680.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) pic->pixels.push_back(0xFF000000u | (x * 8) << 16 | (y * 10) << 8 | 128);
  c.StretchDraw({200, 2200, 840, 2680}, pic);
  c.Save();
  // This square, 300 a side, lies wholly inside the circle of radius 250 (its corners are about
  // 212 from the centre), so a working clip shows a plain square.
  c.SetClipRect({1000, 2200, 1300, 2500});
  c.brush = Brush{Rgb(0, 128, 128), BrushStyle::Solid};
  c.Ellipse(900, 2100, 1400, 2600);
  c.Restore();
  return page;
}

