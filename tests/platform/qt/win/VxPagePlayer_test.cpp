// Pages replayed on QPainter: the device context's pixel rules at one unit a pixel, the
// paint box with the paper's aspect, files written from the page (never the screen).
#include "platform/qt/VxPagePlayer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <functional>

#include "common/vx_tmpdir.h"
#include "platform/gdi/VxCanvas.h"
#include "platform/gdi/VxFonts.h"
#include "platform/gdi/VxPicture.h"

using namespace vxgdi;

namespace {

namespace fs = std::filesystem;

QImage Draw(int size, const std::function<void(Canvas &)> &calls, int scale = 1) {
  Page page{size, size, 0, 0, {}};
  Canvas c(page);
  calls(c);
  return RenderPage(page, size * scale, size * scale);
}

QRgb Px(const QImage &img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
bool Dark(const QImage &img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }
constexpr QRgb kQWhite = 0xFFFFFF, kQBlack = 0x000000, kQRed = 0xFF0000, kQBlue = 0x0000FF;

TEST(PagePlayer, RightAndBottomEdgesExclusive) {
  const QImage img = Draw(100, [](Canvas &c) {
    c.brush.colour = Rgb(255, 0, 0);
    c.Rectangle(10, 10, 20, 20);
    c.FillRect({30, 30, 40, 40});
    c.MoveTo(0, 50);
    c.LineTo(10, 50);
  });
  EXPECT_EQ(Px(img, 10, 10), kQBlack);
  EXPECT_EQ(Px(img, 19, 19), kQBlack);
  EXPECT_EQ(Px(img, 15, 15), kQRed);
  EXPECT_EQ(Px(img, 20, 20), kQWhite);
  EXPECT_EQ(Px(img, 20, 15), kQWhite);
  EXPECT_EQ(Px(img, 39, 39), kQRed);
  EXPECT_EQ(Px(img, 40, 40), kQWhite);
  EXPECT_EQ(Px(img, 9, 50), kQBlack);
  EXPECT_EQ(Px(img, 10, 50), kQWhite);  // a line leaves out its end point
}

TEST(PagePlayer, PolygonsFillAlternate) {
  const QImage img = Draw(100, [](Canvas &c) {
    c.brush.colour = Rgb(0, 0, 255);
    c.pen.style = PenStyle::Clear;
    c.Polygon({{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}});  // a star drawn in one stroke
  });
  EXPECT_EQ(Px(img, 50, 50), kQWhite);  // the middle is crossed twice
  EXPECT_EQ(Px(img, 50, 20), kQBlue);   // a point crossed once
}

TEST(PagePlayer, PieRunsCounterClockwiseFromRadialOneToTwo) {
  const QImage img = Draw(100, [](Canvas &c) {
    c.brush.colour = Rgb(255, 0, 0);
    c.Pie(0, 0, 100, 100, 100, 50, 50, 0);  // east to north: the upper right quarter
  });
  EXPECT_EQ(Px(img, 75, 25), kQRed);
  EXPECT_EQ(Px(img, 25, 25), kQWhite);
  EXPECT_EQ(Px(img, 75, 75), kQWhite);
  const QImage back = Draw(100, [](Canvas &c) {
    c.brush.colour = Rgb(255, 0, 0);
    c.Pie(0, 0, 100, 100, 50, 0, 100, 50);  // north to east the long way round
  });
  EXPECT_EQ(Px(back, 75, 25), kQWhite);
  EXPECT_EQ(Px(back, 25, 25), kQRed);
  EXPECT_EQ(Px(back, 75, 75), kQRed);
}

int DarkRun(const QImage &img, int x) {  // dark pixels in a column
  int n = 0;
  for (int y = 0; y < img.height(); ++y) n += Dark(img, x, y) ? 1 : 0;
  return n;
}

TEST(PagePlayer, PenWidthsAndStyles) {
  for (int w : {0, 1}) {
    const QImage img = Draw(100, [w](Canvas &c) { c.pen.width = w; c.MoveTo(0, 50); c.LineTo(100, 50); }, 4);
    EXPECT_EQ(DarkRun(img, 200), 1) << "width " << w << " is one device pixel";
  }
  const QImage wide = Draw(100, [](Canvas &c) { c.pen.width = 10; c.MoveTo(20, 50); c.LineTo(80, 50); }, 4);
  EXPECT_NEAR(DarkRun(wide, 200), 40, 2);
  // Round caps reach half the width beyond the end points.
  EXPECT_TRUE(Dark(wide, 4 * 80 + 12, 200));
  EXPECT_FALSE(Dark(wide, 4 * 80 + 12, 200 - 18));
  auto gaps = [](PenStyle s) {
    const QImage img = Draw(200, [s](Canvas &c) { c.pen.style = s; c.MoveTo(0, 10); c.LineTo(200, 10); });
    int dark = 0;
    for (int x = 0; x < 190; ++x) dark += Dark(img, x, 10) ? 1 : 0;
    return dark;
  };
  EXPECT_EQ(gaps(PenStyle::Solid), 190);
  EXPECT_NEAR(gaps(PenStyle::Dash), 190 * 18 / 24, 10);
  EXPECT_NEAR(gaps(PenStyle::Dot), 190 / 2, 6);
  // A styled pen wider than one pixel draws a plain line.
  const QImage thick = Draw(100, [](Canvas &c) { c.pen.style = PenStyle::Dash; c.pen.width = 3; c.MoveTo(0, 50); c.LineTo(100, 50); });
  for (int x = 2; x < 97; ++x) ASSERT_TRUE(Dark(thick, x, 50)) << x;
}

TEST(PagePlayer, OpaqueAndTransparentText) {
  auto cellCorner = [](BrushStyle style) {
    const QImage img = Draw(400, [style](Canvas &c) {
      c.brush.colour = Rgb(0, 0, 255);
      c.FillRect({0, 0, 400, 400});
      c.brush.colour = Rgb(255, 255, 0);
      c.brush.style = style;
      c.font.height = 100;
      c.TextOut(50, 50, "__");
    });
    return Px(img, 52, 52);  // inside the text cell, above the glyphs
  };
  EXPECT_EQ(cellCorner(BrushStyle::Solid), 0xFFFF00u);
  EXPECT_EQ(cellCorner(BrushStyle::Clear), kQBlue);
}

TEST(PagePlayer, RotatedTextTurnsAboutItsTopLeft) {
  Font f;
  f.height = 60;
  const int w = TextWidth(f, "HHHH");
  const QImage img = Draw(400, [](Canvas &c) {
    c.brush.style = BrushStyle::Clear;
    c.font.height = 60;
    c.font.escapement = c.font.orientation = 900;
    c.TextOut(200, 300, "HHHH");
  });
  int top = 400, left = 400, right = 0, bottom = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      if (Dark(img, x, y)) top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
  // Runs upward from (200, 300); the cell's top edge lies on x = 200, its glyphs right of it.
  EXPECT_NEAR(bottom, 300, 6);
  EXPECT_NEAR(300 - top, w, 8);
  EXPECT_GE(left, 200);
  EXPECT_LE(right, 200 + GetFontMetrics(f).Height());
}

TEST(PagePlayer, OneClipWithSaveAndRestore) {
  const QImage img = Draw(100, [](Canvas &c) {
    c.brush.colour = Rgb(255, 0, 0);
    c.Save();
    c.SetClipRect({0, 0, 50, 50});
    c.FillRect({0, 0, 100, 100});
    c.Restore();
    c.brush.colour = Rgb(0, 0, 255);
    c.FillRect({60, 60, 100, 100});
    c.SetClipRect({0, 0, 10, 10});
    c.SetClipRect({90, 0, 100, 10});  // replaces the one before
    c.FillRect({0, 0, 100, 100});
  });
  EXPECT_EQ(Px(img, 49, 49), kQRed);
  EXPECT_EQ(Px(img, 50, 50), kQWhite);
  EXPECT_EQ(Px(img, 70, 70), kQBlue);  // restored: no clip
  EXPECT_EQ(Px(img, 5, 5), kQRed);
  EXPECT_EQ(Px(img, 95, 5), kQBlue);
}

TEST(PagePlayer, ClipFollowsTheCallersOwnTransform) {
  Page page{100, 100, 0, 0, {}};
  Canvas c(page);
  c.brush.colour = Rgb(255, 0, 0);
  c.SetClipRect({0, 0, 50, 50});
  c.FillRect({0, 0, 100, 100});
  QImage img(200, 200, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.translate(100, 0);
  PlayPage(p, page, QRectF(0, 0, 100, 100));
  p.end();
  EXPECT_EQ(Px(img, 149, 49), kQRed);
  EXPECT_EQ(Px(img, 150, 50), kQWhite);
  EXPECT_EQ(Px(img, 49, 49), kQWhite);
}

TEST(PagePlayer, PictureStretchedWithTransparentColour) {
  auto pic = std::make_shared<Picture>();
  pic->width = pic->height = 2;
  pic->pixels = {0xFFFF0000u, 0xFFFF00FFu, 0xFF0000FFu, 0xFF0000FFu};
  const QImage img = Draw(100, [&](Canvas &c) {
    c.StretchDraw({0, 0, 40, 40}, pic, Rgb(255, 0, 255));
    c.StretchDraw({50, 0, 90, 40}, pic);
  });
  EXPECT_EQ(Px(img, 5, 5), kQRed);
  EXPECT_EQ(Px(img, 35, 5), kQWhite);  // the transparent colour shows the page
  EXPECT_EQ(Px(img, 20, 35), kQBlue);
  EXPECT_EQ(Px(img, 85, 5), 0xFF00FFu);
}

// A busy page (lines of every width crossing band edges, dashes, shapes, discs, level and
// turned texts, a clip, a picture) drawn in bands side by side is the picture drawn whole,
// pixel for pixel, again and again into the same image; with the discs on whole pixels these
// differ by their outlines only.
TEST(PagePlayer, BandsDrawTheWholePicture) {
  Page page{2400, 1800, 0, 0, {}};
  Canvas c(page);
  c.SetClipRect({1, 1, 2400, 1800});
  uint32_t seed = 3;
  auto next = [&seed](int32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
  };
  auto picture = std::make_shared<Picture>();
  picture->width = picture->height = 16;
  picture->pixels.assign(256, 0xFF3060A0u);
  c.StretchDraw({1900, 100, 2300, 500}, picture);
  for (int i = 0; i < 300; ++i) {
    c.pen = Pen{Rgb(0, 0, static_cast<uint8_t>(i)), 1 + i % 3 * 4, i % 7 == 0 ? PenStyle::Dash : PenStyle::Solid};
    c.MoveTo(next(2400), next(1800));
    for (int k = 0; k < 20; ++k) c.LineTo(next(2400), next(1800));
  }
  for (int i = 0; i < 60; ++i) {  // filled shapes, hair polylines and arcs over band edges
    std::vector<Point> pts;
    for (int k = 0; k < 6; ++k) pts.push_back({next(2400), next(1800)});
    c.pen = Pen{Rgb(0, 120, 0), i % 2 == 0 ? 1 : 6, i % 3 == 0 ? PenStyle::Dot : PenStyle::Solid};
    c.brush = Brush{Rgb(200, 200, static_cast<uint8_t>(i)), BrushStyle::Solid};
    if (i % 3 == 0) c.Polyline(pts);
    else c.Polygon(pts);
    const int32_t x = next(2200), y = next(1600);
    c.Arc(x, y, x + 200, y + 300, x, y, x + 200, y + 300);
  }
  int discs = 0;
  for (int i = 0; i < 2000; ++i) {
    const int32_t x = next(2400), y = next(1800), r = 4 + i % 9;
    c.pen = Pen{Rgb(255, 0, 0), 3, PenStyle::Solid};
    c.brush = Brush{Rgb(255, 0, 0), BrushStyle::Solid};
    c.Ellipse(x, y, x + 2 * r, y + 2 * r);
    ++discs;
    if (i % 10 == 0) {
      c.font = Font{};
      c.font.height = 30 + i % 40;
      c.font.escapement = i % 50 == 0 ? 450 : 0;
      c.TextOut(x, y, "P" + std::to_string(i));
      c.brush = Brush{Rgb(0, 200, 0), BrushStyle::Solid};
      c.Rectangle(x - 30, y - 30, x - 5, y - 5);
    }
  }
  for (QSize size : {QSize(1101, 1101), QSize(800, 600), QSize(333, 250), QSize(640, 129)}) {
    SCOPED_TRACE(size.width());
    const QImage whole = RenderPage(page, size.width(), size.height());
    QImage bands;
    for (int round = 0; round < 2; ++round) {
      RenderPageInBands(bands, page, size.width(), size.height());
      ASSERT_EQ(bands.size(), size);
      int differ = 0;
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) differ += whole.pixel(x, y) != bands.pixel(x, y);
      EXPECT_EQ(differ, 0);
    }
    const int pixels = size.width() * size.height();
    RenderPageInBands(bands, page, size.width(), size.height(), true);
    int differ = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) differ += whole.pixel(x, y) != bands.pixel(x, y);
    EXPECT_GT(differ, 0);
    EXPECT_LT(differ, discs * 12 + pixels / 200);
  }
}

QRgb BandColour(size_t k) { return qRgb(k % 2 ? 200 : 0, static_cast<int>(k % 3 * 100), 60) & 0xFFFFFF; }

// Shapes that share an edge on the page share it on the device: bands of rectangles, plain
// fills and four-cornered polygons edge to edge leave no pixel unpainted at any pixel size, and
// none reaches more than half a pixel into its neighbour (a pixel's centre decides); a hair
// outline in the band's colour keeps it within a pixel.
TEST(PagePlayer, ShapesSharingAnEdgeCoverEveryPixel) {
  constexpr int32_t kPage = 2000;
  enum class Shape { Fill, Rectangle, Polygon };
  struct Bands {
    const char *name;
    std::vector<int32_t> heights;  // repeated until the page is full
  } bandSets[] = {{"1 unit", {1}}, {"12 units", {12}}, {"12 and 13 units", {12, 13, 13, 12, 13}}, {"125 units", {125}}};
  const int sizes[] = {300, 301, 400, 479, 500, 600, 779, 879, 958, 1001, 1200};
  for (const Bands &b : bandSets)
    for (const bool columns : {false, true})
      for (const Shape shape : {Shape::Fill, Shape::Rectangle, Shape::Polygon})
        for (const bool hair : {false, true}) {
          if (shape == Shape::Fill && hair) continue;  // a plain fill has no outline
          Page page{kPage, kPage, 0, 0, {}};
          Canvas c(page);
          std::vector<std::pair<int32_t, int32_t>> edges;  // each band's page span
          int32_t at = 0;
          for (size_t k = 0; at < kPage; ++k) {
            const int32_t end = std::min(kPage, at + b.heights[k % b.heights.size()]);
            edges.push_back({at, end});
            const Colour colour = Rgb(qRed(BandColour(k)), qGreen(BandColour(k)), qBlue(BandColour(k)));
            c.brush = Brush{colour, BrushStyle::Solid};
            c.pen = Pen{colour, 1, hair ? PenStyle::Solid : PenStyle::Clear};
            const Rect r = columns ? Rect{at, 0, end, kPage} : Rect{0, at, kPage, end};
            if (shape == Shape::Fill) c.FillRect(r);
            else if (shape == Shape::Rectangle) c.Rectangle(r);
            else c.Polygon({{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}});
            at = end;
          }
          for (const int px : sizes) {
            SCOPED_TRACE(std::string(b.name) + (columns ? ", columns" : ", rows") + ", shape " +
                         std::to_string(static_cast<int>(shape)) + (hair ? ", hair pen" : ", clear pen") + ", " +
                         std::to_string(px) + " px");
            const QImage img = RenderPage(page, px, px);
            // Every pixel painted; along the middle line, each pixel in the colour of a band whose
            // span, widened by the allowed reach, holds the pixel's centre.
            int unpainted = 0, strays = 0;
            const double slack = (hair ? 1.0 : 0.5) * kPage / px;
            size_t first = 0;
            for (int i = 0; i < px; ++i) {
              const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(i));
              for (int j = 0; j < px; ++j) unpainted += (line[j] & 0xFFFFFF) == 0xFFFFFF;
              const QRgb v = (columns ? img.pixel(i, px / 2) : img.pixel(px / 2, i)) & 0xFFFFFF;
              const double centre = (i + 0.5) * kPage / px;
              while (first < edges.size() && edges[first].second + slack < centre) ++first;
              bool owned = false;
              for (size_t k = first; k < edges.size() && edges[k].first - slack <= centre; ++k)
                owned = owned || v == BandColour(k);
              strays += !owned;
            }
            EXPECT_EQ(unpainted, 0);
            EXPECT_EQ(strays, 0);
          }
        }
}

// Round shapes end at the pixel edges of their box too: touching ellipses in a row paint their
// middle line through, and pie slices round a centre leave no pixel of the disc unpainted.
TEST(PagePlayer, RoundShapesEndAtPixelEdges) {
  constexpr int32_t kPage = 2000;
  for (const bool hair : {false, true})
    for (const int px : {300, 301, 479, 600, 958, 1200}) {
      SCOPED_TRACE(std::to_string(px) + (hair ? " px, hair pen" : " px, clear pen"));
      Page page{kPage, kPage, 0, 0, {}};
      Canvas c(page);
      c.brush = Brush{Rgb(0, 0, 255), BrushStyle::Solid};
      c.pen = Pen{Rgb(0, 0, 255), 1, hair ? PenStyle::Solid : PenStyle::Clear};
      for (int32_t x = 0; x < kPage; x += 125) c.Ellipse(x, 0, x + 125, 250);
      // Eight slices of one disc, each from the last one's radial.
      const int32_t cx = 1000, cy = 1400, r = 500;
      for (int k = 0; k < 8; ++k) {
        auto at = [&](int n) {
          const double a = n * M_PI / 4;
          return Point{cx + static_cast<int32_t>(std::lround(r * std::cos(a))), cy - static_cast<int32_t>(std::lround(r * std::sin(a)))};
        };
        const Point a = at(k), b = at(k + 1);
        c.Pie(cx - r, cy - r, cx + r, cy + r, a.x, a.y, b.x, b.y);
      }
      const QImage img = RenderPage(page, px, px);
      const int middle = static_cast<int>(125.0 * px / kPage);
      int gaps = 0;
      for (int x = 0; x < px; ++x) gaps += (img.pixel(x, middle) & 0xFFFFFF) == 0xFFFFFF;
      EXPECT_EQ(gaps, 0) << "between the ellipses";
      const double dcx = cx * static_cast<double>(px) / kPage, dcy = cy * static_cast<double>(px) / kPage;
      const double dr = r * static_cast<double>(px) / kPage - 1.5;
      int holes = 0;
      for (int y = 0; y < px; ++y)
        for (int x = 0; x < px; ++x)
          if (std::hypot(x + 0.5 - dcx, y + 0.5 - dcy) < dr) holes += (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
      EXPECT_EQ(holes, 0) << "in the disc of slices";
    }
}

TEST(PagePlayer, PaperAspect) {
  EXPECT_EQ(PaperAspectRect(600, 600, 2100, 2970), QRect(0, 0, 424, 600));
  EXPECT_EQ(PaperAspectRect(600, 300, 2970, 2100), QRect(0, 0, 424, 300));
  EXPECT_EQ(PaperAspectRect(300, 600, 2970, 2100), QRect(0, 0, 300, 212));
  EXPECT_EQ(PaperAspectRect(500, 0, 2100, 2970), QRect(0, 0, 500, 0));
}

std::shared_ptr<Page> RedPaper() {
  auto page = std::make_shared<Page>(Page{2100, 2970, 21000, 29700, {}});
  Canvas c(*page);
  c.brush.colour = Rgb(255, 0, 0);
  c.pen.style = PenStyle::Clear;
  c.Rectangle(0, 0, 2101, 2971);
  c.font.SetPoints(40);
  c.brush.style = BrushStyle::Clear;
  c.TextOut(200, 200, "Vendrix");
  return page;
}

TEST(PageBox, ShowsThePageWithThePapersAspect) {
  QWidget window;
  window.resize(700, 700);
  window.setStyleSheet("background: rgb(0, 128, 0)");
  window.setAutoFillBackground(true);
  VxPageBox box(&window);
  box.setGeometry(50, 50, 600, 600);
  box.SetPage(RedPaper());
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(box.PageRect(), QRect(0, 0, 424, 600));
  const QImage shot = window.grab().toImage();
  EXPECT_EQ(Px(shot, 50 + 5, 50 + 590), kQRed);
  EXPECT_EQ(Px(shot, 50 + 420, 50 + 300), kQRed);
  EXPECT_NE(Px(shot, 50 + 430, 50 + 300), kQRed);
  EXPECT_NE(Px(shot, 50 + 300, 50 + 605), kQRed);
  box.SetKeepAspect(false);
  EXPECT_EQ(box.PageRect(), QRect(0, 0, 600, 600));
}

class PageFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ok()); }
  std::string Path(const std::string &n) const { return dir_.Path(n); }
  VxTempDir dir_{"vx_page_"};
};

TEST_F(PageFiles, HiddenAndCoveredBoxesExportTheSamePage) {
  auto page = RedPaper();
  const Picture want = PictureFromImage(RenderPage(*page, 424, 600));
  VxPageBox hidden;  // never shown
  hidden.resize(600, 600);
  hidden.SetPage(page);
  ASSERT_EQ(hidden.SaveImage(Path("hidden.bmp"), 0, 0, PageImageKind::Bmp, 100), 0);
  QWidget window;
  window.resize(600, 600);
  VxPageBox shown(&window);
  shown.setGeometry(0, 0, 600, 600);
  shown.SetPage(page);
  QLabel cover("covering the box", &window);
  cover.setGeometry(0, 0, 600, 600);
  cover.setAutoFillBackground(true);
  window.show();
  QApplication::processEvents();
  ASSERT_EQ(shown.SaveImage(Path("covered.bmp"), 0, 0, PageImageKind::Bmp, 100), 0);
  for (const char *name : {"hidden.bmp", "covered.bmp"}) {
    Picture got;
    ASSERT_EQ(ReadPictureFile(Path(name), got), 0);
    EXPECT_EQ(got.width, 424);
    EXPECT_EQ(got.height, 600);
    EXPECT_EQ(got.pixels, want.pixels) << name;
  }
  ASSERT_EQ(shown.SaveImage(Path("big.jpg"), 848, 1200, PageImageKind::Jpeg, 75), 0);
  Picture jpg;
  ASSERT_EQ(ReadPictureFile(Path("big.jpg"), jpg), 0);
  EXPECT_EQ(jpg.width, 848);
  EXPECT_EQ(SavePageImage(*page, Path("none.bmp"), 0, 10, PageImageKind::Bmp, 100), kPicErrBmpEmpty);
}

}  // namespace
