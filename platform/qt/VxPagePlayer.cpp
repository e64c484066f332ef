#include "platform/qt/VxPagePlayer.h"

#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRawFont>
#include <cmath>
#include <map>
#include <vector>

#include "platform/gdi/VxFonts.h"
#include "platform/qt/VxText.h"

using namespace vxgdi;

namespace {

QColor ToQColor(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// Fonts by file and em height; loading a file is the slow part.
QRawFont RawFont(const ResolvedFace &face, double height) {
  static auto *files = new std::map<std::string, QRawFont>;  // kept to the end of the program
  auto it = files->find(face.file);
  if (it == files->end())
    it = files->emplace(face.file, QRawFont(QString::fromStdString(face.file), 100, QFont::PreferNoHinting)).first;
  // A raw font of another size is a new font engine: each size is made once (maps repeat
  // a few sizes thousands of times).
  static auto *sized = new std::map<std::pair<std::string, double>, QRawFont>;
  if (sized->size() > 256) sized->clear();
  auto s = sized->find({face.file, height});
  if (s == sized->end()) {
    QRawFont f = it->second;
    f.setPixelSize(height);
    s = sized->emplace(std::make_pair(face.file, height), f).first;
  }
  return s->second;
}

// The same face as the font database holds it. A PDF or print engine embeds such a face
// as a font; a face loaded from a file's bytes has no file name there and goes out as
// glyph outlines, which makes a page's content many times larger and slow to write. The
// face from the database is taken only when it is the file's own face (same tables, style
// and weight, so nothing is emboldened or slanted on top); otherwise the file's face.
QRawFont PrintFont(const ResolvedFace &face, double height) {
  static auto *files = new std::map<std::string, QRawFont>;  // kept to the end of the program
  auto it = files->find(face.file);
  if (it == files->end()) {
    const QRawFont file = RawFont(face, 100);
    QFont want(file.familyName());
    want.setStyleName(file.styleName());
    want.setWeight(static_cast<QFont::Weight>(file.weight()));
    want.setStyle(file.style());
    want.setStyleStrategy(QFont::NoFontMerging);
    want.setHintingPreference(QFont::PreferNoHinting);
    want.setPixelSize(100);
    const QRawFont known = QRawFont::fromFont(want);
    const bool same = known.isValid() && known.familyName() == file.familyName() &&
                      known.styleName() == file.styleName() && known.weight() == file.weight() &&
                      known.style() == file.style() && known.fontTable("head") == file.fontTable("head") &&
                      known.fontTable("cmap") == file.fontTable("cmap");
    it = files->emplace(face.file, same ? known : file).first;
  }
  QRawFont f = it->second;
  f.setPixelSize(height);
  return f;
}

class Player {
 public:
  Player(QPainter &p, const Page &page, const QRectF &target) : p_(p), target_(target) {
    const double sx = page.width > 0 ? target.width() / page.width : 1.0;
    const double sy = page.height > 0 ? target.height() / page.height : 1.0;
    xf_ = QTransform(sx, 0, 0, sy, target.left(), target.top());
    const QTransform outer = p.deviceTransform();
    vector_ = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf;
    const double scale = std::sqrt(std::abs(sx * sy * outer.determinant()));
    devicePixel_ = scale > 0 ? 1.0 / scale : 1.0;
  }

  void Play(const Page &page) {
    p_.save();
    p_.setClipRect(target_, Qt::IntersectClip);
    base_ = p_.clipRegion();
    outer_ = p_.transform();
    p_.setTransform(xf_, true);
    for (size_t i = 0; i < page.records.size(); ++i) {
      if (std::holds_alternative<RecLineTo>(page.records[i]) && !(Hair() && s_.pen.style != PenStyle::Solid))
        i = LineRun(page.records, i);
      else
        std::visit(*this, page.records[i]);
    }
    p_.restore();
  }

  // Consecutive lines of a solid pen drawn as one polyline (round joins are the round caps
  // of the single lines); styled pens keep their lines, so each starts its pattern anew.
  size_t LineRun(const std::vector<Record> &records, size_t i) {
    QPolygonF poly;
    poly << QPointF(s_.pos.x, s_.pos.y);
    size_t j = i;
    for (; j < records.size(); ++j) {
      const auto *l = std::get_if<RecLineTo>(&records[j]);
      if (!l) break;
      poly << QPointF(l->p.x, l->p.y);
      s_.pos = l->p;
    }
    Stroke([&] { p_.drawPolyline(poly); });
    return j - 1;
  }

  void operator()(const RecPen &r) { s_.pen = r.pen; }
  void operator()(const RecBrush &r) { s_.brush = r.brush; }
  void operator()(const RecFont &r) { s_.font = r.font; }
  void operator()(const RecTextColour &r) { s_.textColour = r.colour; }
  void operator()(const RecBkMode &r) { s_.bkOpaque = r.opaque; }
  void operator()(const RecBkColour &r) { s_.bkColour = r.colour; }
  void operator()(const RecMoveTo &r) { s_.pos = r.p; }
  void operator()(const RecLineTo &r) {
    Stroke([&] { p_.drawLine(QPointF(s_.pos.x, s_.pos.y), QPointF(r.p.x, r.p.y)); });
    s_.pos = r.p;
  }
  void operator()(const RecPolyline &r) {
    const QPolygonF poly = Poly(r.points);
    Stroke([&] { p_.drawPolyline(poly); });
  }
  void operator()(const RecPolygon &r) {
    const QPolygonF poly = Poly(r.points);
    Fill([&] { p_.drawPolygon(poly, Qt::OddEvenFill); });
    Stroke([&] { p_.drawPolygon(poly, Qt::OddEvenFill); });
  }
  void operator()(const RecRectangle &r) { Shape([&] { p_.drawRect(Inner(r.r)); }); }
  void operator()(const RecRoundRect &r) {
    Shape([&] { p_.drawRoundedRect(Inner(r.r), r.cornerWidth / 2.0, r.cornerHeight / 2.0); });
  }
  void operator()(const RecEllipse &r) {
    // A circle outlined in its own fill colour is one larger disc: filled once, never
    // stroked (a map draws thousands of them).
    if (!Hair() && s_.pen.style == PenStyle::Solid && s_.pen.colour >= 0 && s_.brush.style == BrushStyle::Solid &&
        s_.brush.colour == s_.pen.colour && r.r.Width() == r.r.Height()) {
      const double g = s_.pen.width / 2.0;
      Fill([&] { p_.drawEllipse(Inner(r.r).adjusted(-g, -g, g, g)); });
      return;
    }
    Shape([&] { p_.drawEllipse(Inner(r.r)); });
  }
  void operator()(const RecArc &r) {
    int start, span;
    Angles(r.r, r.radial1, r.radial2, start, span);
    Stroke([&] { p_.drawArc(Inner(r.r), start, span); });
  }
  void operator()(const RecPie &r) {
    int start, span;
    Angles(r.r, r.radial1, r.radial2, start, span);
    Shape([&] { p_.drawPie(Inner(r.r), start, span); });
  }
  void operator()(const RecFillRect &r) {
    if (s_.brush.style == BrushStyle::Solid && s_.brush.colour >= 0)
      p_.fillRect(QRectF(r.r.left, r.r.top, r.r.Width(), r.r.Height()), ToQColor(s_.brush.colour));
  }
  void operator()(const RecText &r) { Text(r); }
  void operator()(const RecPicture &r) {
    if (!r.picture || r.picture->Empty()) return;
    const Picture &pic = *r.picture;
    QImage img(reinterpret_cast<const uchar *>(pic.pixels.data()), pic.width, pic.height, pic.width * 4,
               QImage::Format_ARGB32);
    if (r.transparent >= 0) {
      img = img.copy();
      const uint32_t key = 0xFF000000u | static_cast<uint32_t>(RedOf(r.transparent)) << 16 |
                           static_cast<uint32_t>(GreenOf(r.transparent)) << 8 | BlueOf(r.transparent);
      for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<uint32_t *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
          if (line[x] == key) line[x] = 0;
      }
    }
    p_.save();
    p_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p_.drawImage(QRectF(r.r.left, r.r.top, r.r.Width(), r.r.Height()), img);
    p_.restore();
  }
  void operator()(const RecClipRect &r) {
    s_.clipped = true;
    s_.clip = r.r;
    ApplyClip();
  }
  void operator()(const RecClipNone &) {
    s_.clipped = false;
    ApplyClip();
  }
  void operator()(const RecSave &) { saved_.push_back(s_); }
  void operator()(const RecRestore &) {
    if (saved_.empty()) return;
    s_ = saved_.back();
    saved_.pop_back();
    ApplyClip();
  }

 private:
  static QPolygonF Poly(const std::vector<Point> &pts) {
    QPolygonF poly;
    for (Point q : pts) poly << QPointF(q.x, q.y);
    return poly;
  }
  // Outline and fill of a device context's shapes cover left .. right - 1.
  static QRectF Inner(const Rect &r) { return QRectF(r.left, r.top, r.Width() - 1, r.Height() - 1); }

  // Start and span in 1/16 degree, counter-clockwise from radial 1 to radial 2; the
  // angles are taken on the ellipse, so each radial meets it where its line does.
  static void Angles(const Rect &r, Point a, Point b, int &start, int &span) {
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rx = std::max(1.0, r.Width() / 2.0), ry = std::max(1.0, r.Height() / 2.0);
    const double a1 = std::atan2(-(a.y - cy) / ry, (a.x - cx) / rx) * 180.0 / M_PI;
    const double a2 = std::atan2(-(b.y - cy) / ry, (b.x - cx) / rx) * 180.0 / M_PI;
    double sweep = a2 - a1;
    while (sweep <= 0) sweep += 360.0;
    start = static_cast<int>(std::lround(a1 * 16));
    span = static_cast<int>(std::lround(sweep * 16));
  }

  bool HasPen() const { return s_.pen.style != PenStyle::Clear && s_.pen.colour >= 0; }
  bool Hair() const { return s_.pen.width <= 1; }

  QPen MakePen(Colour c, bool styled) const {
    QPen pen(ToQColor(c));
    if (Hair()) {
      pen.setWidth(0);  // one device pixel at any scale
      pen.setCapStyle(Qt::FlatCap);
      if (styled) {
        // A dash pattern counts in pen widths, so the styled hair line is one device
        // pixel wide in page units (a printer or PDF would draw a zero width solid).
        pen.setWidthF(devicePixel_);
        static const QList<qreal> kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6}, kDashDotDot{9, 3, 3, 3, 3, 3};
        switch (s_.pen.style) {
          case PenStyle::Dash: pen.setDashPattern(kDash); break;
          case PenStyle::Dot: pen.setDashPattern(kDot); break;
          case PenStyle::DashDot: pen.setDashPattern(kDashDot); break;
          case PenStyle::DashDotDot: pen.setDashPattern(kDashDotDot); break;
          default: break;
        }
      }
    } else {
      pen.setWidthF(s_.pen.width);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
  }

  template <class F>
  void Stroke(F draw) {
    if (!HasPen()) return;
    const bool styled = Hair() && s_.pen.style != PenStyle::Solid;
    p_.setBrush(Qt::NoBrush);
    p_.setRenderHint(QPainter::Antialiasing, false);
    if (styled && s_.bkOpaque && s_.bkColour >= 0) {  // the gaps take the background
      p_.setPen(MakePen(s_.bkColour, false));
      draw();
    }
    p_.setPen(MakePen(s_.pen.colour, styled));
    draw();
  }
  template <class F>
  void Fill(F draw) {
    if (s_.brush.style != BrushStyle::Solid || s_.brush.colour < 0) return;
    p_.setRenderHint(QPainter::Antialiasing, false);
    p_.setPen(Qt::NoPen);
    p_.setBrush(ToQColor(s_.brush.colour));
    draw();
  }
  template <class F>
  void Shape(F draw) {
    Fill(draw);
    Stroke(draw);
  }

  void Text(const RecText &r) {
    if (r.text.empty()) return;
    const Font &f = s_.font;
    const FontMetrics m = GetFontMetrics(f);
    const ResolvedFace face = ResolveFace(f);
    double width = 0;
    for (int32_t a : r.advances) width += a;
    p_.save();
    p_.translate(r.p.x, r.p.y);
    if (f.escapement != 0) p_.rotate(-f.escapement / 10.0);
    if (s_.bkOpaque && s_.bkColour >= 0) p_.fillRect(QRectF(0, 0, width, m.Height()), ToQColor(s_.bkColour));
    const QColor colour = ToQColor(s_.textColour < 0 ? kBlack : s_.textColour);
    if (face.ok) {
      QRawFont raw = vector_ ? PrintFont(face, f.height) : RawFont(face, f.height);
      const QList<quint32> glyphs = raw.glyphIndexesForString(FromWin1252(r.text));
      QList<QPointF> pos;
      double x = 0;
      for (qsizetype i = 0; i < glyphs.size(); ++i) {
        pos << QPointF(x, m.ascent);
        x += i < static_cast<qsizetype>(r.advances.size()) ? r.advances[static_cast<size_t>(i)] : 0;
      }
      QGlyphRun run;
      run.setRawFont(raw);
      run.setGlyphIndexes(glyphs);
      run.setPositions(pos);
      p_.setRenderHint(QPainter::Antialiasing, true);
      p_.setPen(colour);
      p_.drawGlyphRun(QPointF(0, 0), run);
    }
    if (f.style & kUnderline)
      p_.fillRect(QRectF(0, m.ascent + m.underlinePos - m.underlineSize / 2, width, std::max(1.0, m.underlineSize)), colour);
    if (f.style & kStrikeOut)
      p_.fillRect(QRectF(0, m.ascent - m.strikeoutPos - m.strikeoutSize / 2, width, std::max(1.0, m.strikeoutSize)), colour);
    p_.restore();
  }

  void ApplyClip() {
    // The clip is set in the caller's coordinates, where the target lies.
    const QTransform keep = p_.transform();
    p_.setTransform(outer_);
    if (s_.clipped) {
      const QRectF dev = xf_.mapRect(QRectF(s_.clip.left, s_.clip.top, s_.clip.Width(), s_.clip.Height()));
      p_.setClipRegion(base_.intersected(dev.toAlignedRect()));
    } else {
      p_.setClipRegion(base_);
    }
    p_.setTransform(keep);
  }

  QPainter &p_;
  QRectF target_;
  QTransform xf_, outer_;
  double devicePixel_ = 1.0;  // one device pixel in page units
  bool vector_ = false;       // a PDF or print engine: texts go out as text in an embedded font
  QRegion base_;
  DcState s_;
  std::vector<DcState> saved_;
};

}  // namespace

void PlayPage(QPainter &painter, const Page &page, const QRectF &target) {
  Player player(painter, page, target);
  player.Play(page);
}

QRect PaperAspectRect(int width, int height, double paperWidth, double paperHeight) {
  if (width <= 0 || height <= 0 || paperWidth <= 0 || paperHeight <= 0) return QRect(0, 0, width, height);
  if (paperHeight / height >= paperWidth / width)
    return QRect(0, 0, static_cast<int>(std::nearbyint(height * paperWidth / paperHeight)), height);
  return QRect(0, 0, width, static_cast<int>(std::nearbyint(width * paperHeight / paperWidth)));
}

QImage RenderPage(const Page &page, int width, int height) {
  QImage img(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  PlayPage(p, page, QRectF(0, 0, width, height));
  p.end();
  return img;
}

Picture PictureFromImage(const QImage &image) {
  Picture pic;
  const QImage img = image.convertToFormat(QImage::Format_ARGB32);
  pic.width = img.width();
  pic.height = img.height();
  pic.pixels.resize(static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height));
  for (int y = 0; y < pic.height; ++y) {
    const auto *line = reinterpret_cast<const uint32_t *>(img.constScanLine(y));
    std::copy(line, line + pic.width, pic.pixels.begin() + static_cast<ptrdiff_t>(y) * pic.width);
  }
  return pic;
}

int32_t SavePageImage(const Page &page, const std::string &sysName, int width, int height, PageImageKind kind,
                      int quality) {
  if (width <= 0 || height <= 0) return kind == PageImageKind::Jpeg ? kPicErrJpegEmpty : kPicErrBmpEmpty;
  const Picture pic = PictureFromImage(RenderPage(page, width, height));
  return kind == PageImageKind::Jpeg ? WriteJpegFile(pic, quality, sysName) : WriteBmpFile(pic, sysName);
}

VxPageBox::VxPageBox(QWidget *parent) : QWidget(parent) {}

void VxPageBox::SetPage(std::shared_ptr<const vxgdi::Page> page) {
  page_ = std::move(page);
  update();
}

void VxPageBox::SetKeepAspect(bool keep) {
  keepAspect_ = keep;
  update();
}

QRect VxPageBox::PageRect() const {
  if (!keepAspect_ || !page_) return rect();
  return PaperAspectRect(width(), height(), page_->width, page_->height);
}

int32_t VxPageBox::SaveImage(const std::string &sysName, int width, int height, PageImageKind kind,
                             int quality) const {
  static const vxgdi::Page kEmpty;
  const QRect r = PageRect();
  return SavePageImage(page_ ? *page_ : kEmpty, sysName, width > 0 ? width : r.width(),
                       height > 0 ? height : r.height(), kind, quality);
}

void VxPageBox::paintEvent(QPaintEvent *) {
  if (!page_) return;
  QPainter p(this);
  PlayPage(p, *page_, PageRect());
}
