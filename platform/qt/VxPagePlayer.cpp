#include "platform/qt/VxPagePlayer.h"

#include <QFile>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRawFont>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/gdi/VxFonts.h"
#include "platform/os/osmem.h"
#include "platform/qt/VxText.h"

using namespace vxgdi;

namespace {

QColor ToQColor(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// The bytes of a font file, read once for every thread.
QByteArray FontFileBytes(const std::string &file) {
  static std::mutex lock;
  static auto *bytes = new std::map<std::string, QByteArray>;  // kept to the end of the program
  std::lock_guard<std::mutex> g(lock);
  auto it = bytes->find(file);
  if (it == bytes->end()) {
    QFile f(QString::fromStdString(file));
    it = bytes->emplace(file, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray()).first;
  }
  return it->second;
}

// Fonts by file and em height; loading a file is the slow part. A raw font belongs to the
// thread that made it, so each thread that draws pages keeps its own.
QRawFont RawFont(const ResolvedFace &face, double height) {
  static thread_local auto *files = new std::map<std::string, QRawFont>;  // kept to the end of the program
  auto it = files->find(face.file);
  if (it == files->end())
    it = files->emplace(face.file, QRawFont(FontFileBytes(face.file), 100, QFont::PreferNoHinting)).first;
  // A raw font of another size is a new font engine: each size is made once (maps repeat
  // a few sizes thousands of times).
  static thread_local auto *sized = new std::map<std::pair<std::string, double>, QRawFont>;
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
  // visible: the part of the device the caller keeps (a band of the picture), or null for
  // all of it. Shapes that cannot touch it are passed over; their state changes are not.
  Player(QPainter &p, const Page &page, const QRectF &target, const QRectF *visible = nullptr, bool snapDiscs = false)
      : p_(p), target_(target), cull_(visible != nullptr), visible_(visible ? *visible : QRectF()),
        snapDiscs_(snapDiscs) {
    const double sx = page.width > 0 ? target.width() / page.width : 1.0;
    const double sy = page.height > 0 ? target.height() / page.height : 1.0;
    xf_ = QTransform(sx, 0, 0, sy, target.left(), target.top());
    const QTransform outer = p.deviceTransform();
    vector_ = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf;
    const double scale = std::sqrt(std::abs(sx * sy * outer.determinant()));
    devicePixel_ = scale > 0 ? 1.0 / scale : 1.0;
  }

  void Play(const Page &page) {
    scale_ = std::max(std::abs(xf_.m11()), std::abs(xf_.m22()));
    p_.save();
    p_.setClipRect(target_, Qt::IntersectClip);
    base_ = p_.clipRegion();
    outer_ = p_.transform();
    p_.setTransform(xf_, true);
    inner_ = p_.transform();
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
    size_t j = i;
    int32_t l = s_.pos.x, t = s_.pos.y, r = l, b = t;
    for (; j < records.size(); ++j) {
      const auto *line = std::get_if<RecLineTo>(&records[j]);
      if (!line) break;
      l = std::min(l, line->p.x), r = std::max(r, line->p.x), t = std::min(t, line->p.y), b = std::max(b, line->p.y);
    }
    if (!Outside(l, t, r, b, PenReach())) {
      QPolygonF poly;
      poly.reserve(static_cast<qsizetype>(j - i + 1));
      poly << QPointF(s_.pos.x, s_.pos.y);
      for (size_t k = i; k < j; ++k) {
        const Point q = std::get<RecLineTo>(records[k]).p;
        poly << QPointF(q.x, q.y);
      }
      Stroke([&] { p_.drawPolyline(poly); });
    }
    s_.pos = std::get<RecLineTo>(records[j - 1]).p;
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
    if (!Outside(std::min(s_.pos.x, r.p.x), std::min(s_.pos.y, r.p.y), std::max(s_.pos.x, r.p.x),
                 std::max(s_.pos.y, r.p.y), PenReach()))
      Stroke([&] { p_.drawLine(QPointF(s_.pos.x, s_.pos.y), QPointF(r.p.x, r.p.y)); });
    s_.pos = r.p;
  }
  void operator()(const RecPolyline &r) {
    if (OutsidePoints(r.points)) return;
    const QPolygonF poly = Poly(r.points);
    Stroke([&] { p_.drawPolyline(poly); });
  }
  void operator()(const RecPolygon &r) {
    if (OutsidePoints(r.points)) return;
    const QPolygonF poly = Poly(r.points);
    if (OnWholePixels()) {
      // Corners on pixel boundaries, as for rectangles: polygons that share an edge share
      // its pixels, however thin either is.
      QPolygonF corners;
      for (const Point q : r.points) corners << QPointF(PixelX(q.x), PixelY(q.y));
      Fill([&] { OnPixels([&] { p_.drawPolygon(corners, Qt::OddEvenFill); }); });
      if (Hair()) Stroke([&] { OnPixels([&] { p_.drawPolygon(corners, Qt::OddEvenFill); }); });
      else Stroke([&] { p_.drawPolygon(poly, Qt::OddEvenFill); });
      return;
    }
    Fill([&] { p_.drawPolygon(poly, Qt::OddEvenFill); });
    Stroke([&] { p_.drawPolygon(poly, Qt::OddEvenFill); });
  }
  void operator()(const RecRectangle &r) {
    if (OutsideRect(r.r)) return;
    PixelShape(r.r, [&](const QRectF &q) { p_.drawRect(q); }, [&] { p_.drawRect(Inner(r.r)); });
  }
  void operator()(const RecRoundRect &r) {
    if (OutsideRect(r.r)) return;
    const double rx = r.cornerWidth / 2.0, ry = r.cornerHeight / 2.0;
    PixelShape(
        r.r, [&](const QRectF &q) { p_.drawRoundedRect(q, rx * std::abs(inner_.m11()), ry * std::abs(inner_.m22())); },
        [&] { p_.drawRoundedRect(Inner(r.r), rx, ry); });
  }
  void operator()(const RecEllipse &r) {
    if (OutsideRect(r.r)) return;
    // A circle outlined in its own fill colour is one larger disc: filled once, never
    // stroked (a map draws thousands of them).
    if (!Hair() && s_.pen.style == PenStyle::Solid && s_.pen.colour >= 0 && s_.brush.style == BrushStyle::Solid &&
        s_.brush.colour == s_.pen.colour && r.r.Width() == r.r.Height()) {
      const double g = s_.pen.width / 2.0;
      const QRectF disc = Inner(r.r).adjusted(-g, -g, g, g);
      if (snapDiscs_ && !vector_) {
        // On whole pixels the painter fills a small disc span by span, without an outline
        // of curves to flatten first: many times faster, and at most half a pixel off.
        const QRectF d = inner_.mapRect(disc);
        const QRect whole(qRound(d.left()), qRound(d.top()), std::max(1, qRound(d.width())), std::max(1, qRound(d.height())));
        Fill([&] { OnPixels([&] { p_.drawEllipse(whole); }); });
        return;
      }
      Fill([&] { p_.drawEllipse(disc); });
      return;
    }
    PixelShape(r.r, [&](const QRectF &q) { p_.drawEllipse(q); }, [&] { p_.drawEllipse(Inner(r.r)); });
  }
  void operator()(const RecArc &r) {
    if (OutsideRect(r.r)) return;
    int start, span;
    Angles(r.r, r.radial1, r.radial2, start, span);
    if (const std::optional<QRect> px = PixelRect(r.r); px && Hair())
      Stroke([&] { OnPixels([&] { p_.drawArc(HairBox(*px), start, span); }); });
    else
      Stroke([&] { p_.drawArc(Inner(r.r), start, span); });
  }
  void operator()(const RecPie &r) {
    if (OutsideRect(r.r)) return;
    int start, span;
    Angles(r.r, r.radial1, r.radial2, start, span);
    PixelShape(r.r, [&](const QRectF &q) { p_.drawPie(q, start, span); }, [&] { p_.drawPie(Inner(r.r), start, span); });
  }
  void operator()(const RecFillRect &r) {
    if (s_.brush.style != BrushStyle::Solid || s_.brush.colour < 0 || Outside(r.r.left, r.r.top, r.r.right, r.r.bottom, 0))
      return;
    if (const std::optional<QRect> px = PixelRect(r.r))
      OnPixels([&] { p_.fillRect(*px, ToQColor(s_.brush.colour)); });
    else
      p_.fillRect(QRectF(r.r.left, r.r.top, r.r.Width(), r.r.Height()), ToQColor(s_.brush.colour));
  }
  void operator()(const RecText &r) { Text(r); }
  void operator()(const RecPicture &r) {
    if (!r.picture || r.picture->Empty() || Outside(r.r.left, r.r.top, r.r.right, r.r.bottom, 0)) return;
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

  // The whole pixels a page rectangle covers: each edge rounds to the nearest pixel boundary
  // by itself, so shapes that share an edge on the page share it on the device, with no pixel
  // left between them and none painted twice. Only where the page lands on pixels unturned;
  // a vector device (PDF) keeps the page's own units.
  bool OnWholePixels() const { return !vector_ && inner_.type() <= QTransform::TxScale; }
  int PixelX(int32_t x) const { return static_cast<int>(std::floor(x * inner_.m11() + inner_.dx() + 0.5)); }
  int PixelY(int32_t y) const { return static_cast<int>(std::floor(y * inner_.m22() + inner_.dy() + 0.5)); }
  std::optional<QRect> PixelRect(const Rect &r) const {
    if (!OnWholePixels()) return std::nullopt;
    int l = PixelX(r.left), rt = PixelX(r.right), t = PixelY(r.top), b = PixelY(r.bottom);
    if (l > rt) std::swap(l, rt);
    if (t > b) std::swap(t, b);
    return QRect(l, t, rt - l, b - t);
  }
  // A hair outline runs on the outermost pixels of the shape's box.
  static QRectF HairBox(const QRect &px) { return QRectF(px.left(), px.top(), std::max(0, px.width() - 1), std::max(0, px.height() - 1)); }
  // Draws in the painter's own pixels.
  template <class F>
  void OnPixels(F draw) {
    p_.setTransform(QTransform());
    draw();
    p_.setTransform(inner_);
  }
  // A filled shape in whole pixels (fill: the box's pixels; hair outline: its outermost ones);
  // a wider pen is stroked on the page as before. Without whole pixels, both on the page.
  template <class PixelDraw, class PageDraw>
  void PixelShape(const Rect &r, PixelDraw onPixels, PageDraw onPage) {
    const std::optional<QRect> px = PixelRect(r);
    if (!px) {
      Shape(onPage);
      return;
    }
    if (!px->isEmpty()) Fill([&] { OnPixels([&] { onPixels(QRectF(*px)); }); });
    if (Hair()) Stroke([&] { OnPixels([&] { onPixels(HairBox(*px)); }); });
    else Stroke(onPage);
  }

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

  // True when a shape within page left..right, top..bottom, widened by reach page units, lies
  // wholly outside the visible part of the device (two pixels of slack for rounding).
  bool Outside(int32_t left, int32_t top, int32_t right, int32_t bottom, double reach) const {
    if (!cull_) return false;
    const QRectF d = xf_.mapRect(QRectF(QPointF(left - reach, top - reach), QPointF(right + reach, bottom + reach)));
    return !d.adjusted(-2, -2, 2, 2).intersects(visible_);
  }
  bool OutsideRect(const Rect &r) const {
    return Outside(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                   std::max(r.top, r.bottom), PenReach());
  }
  bool OutsidePoints(const std::vector<Point> &pts) const {
    if (!cull_ || pts.empty()) return false;
    int32_t l = pts[0].x, t = pts[0].y, r = l, b = t;
    for (const Point &q : pts) l = std::min(l, q.x), r = std::max(r, q.x), t = std::min(t, q.y), b = std::max(b, q.y);
    return Outside(l, t, r, b, PenReach());
  }
  // How far a pen's stroke reaches beyond the shape, in page units.
  double PenReach() const { return s_.pen.width + (scale_ > 0 ? 1.0 / scale_ : 1.0); }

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
    double width = 0;
    for (int32_t a : r.advances) width += a;
    // A turned text is never passed over; a level one reaches at most a line height around it.
    if (f.escapement == 0 && cull_) {
      const int32_t h = std::abs(f.height);
      if (Outside(r.p.x - h, r.p.y - h, r.p.x + static_cast<int32_t>(width) + h, r.p.y + 2 * h, 0)) return;
    }
    const FontMetrics m = GetFontMetrics(f);
    const ResolvedFace face = ResolveFace(f);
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
  bool cull_ = false;
  QRectF visible_;
  bool snapDiscs_ = false;  // filled circles on whole device pixels
  double scale_ = 1.0;  // device pixels a page unit
  QTransform xf_, outer_, inner_;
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

namespace {

// Threads that draw bands of a picture, made once and kept to the end of the program (each
// keeps its fonts). Jobs go to whichever thread is free.
class BandWorkers {
 public:
  static BandWorkers &Get() {
    static BandWorkers *w = [] {
      auto *made = new BandWorkers;  // never destroyed: its threads only wait
      Made().store(made);
      return made;
    }();
    return *w;
  }
  // The workers if they were made, else null.
  static std::atomic<BandWorkers *> &Made() {
    static std::atomic<BandWorkers *> made{nullptr};
    return made;
  }
  int Threads() const { return static_cast<int>(threads_.size()); }
  // Every thread runs job once, when it is free, before anything else; nothing waits for it.
  void OnEachThread(const std::function<void()> &job) {
    {
      std::lock_guard<std::mutex> g(m_);
      for (auto &own : own_) own.push_back(job);
    }
    work_.notify_all();
  }
  // Returns once no thread runs or holds such a job: what they load needs the application,
  // so it must not be under way while the application ends.
  void WaitOwnJobs() {
    std::unique_lock<std::mutex> g(m_);
    done_.wait(g, [this] { return OwnIdle(); });
  }
  // Runs the jobs, the first on this thread, and returns when all have ended.
  void Run(const std::vector<std::function<void()>> &jobs) {
    {
      std::lock_guard<std::mutex> g(m_);
      for (size_t k = 1; k < jobs.size(); ++k) queue_.push_back(&jobs[k]);
      pending_ += jobs.size() - 1;
    }
    work_.notify_all();
    if (!jobs.empty()) jobs[0]();
    for (;;) {  // help with what no thread has taken yet
      const std::function<void()> *job = nullptr;
      {
        std::unique_lock<std::mutex> g(m_);
        if (queue_.empty()) {
          done_.wait(g, [this] { return pending_ == 0; });
          return;
        }
        job = queue_.front();
        queue_.pop_front();
      }
      (*job)();
      Finished();
    }
  }

 private:
  BandWorkers() {
    const unsigned n = std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1);
    own_.resize(n);
    try {
      for (unsigned k = 0; k < n; ++k) threads_.emplace_back([this, k] { Loop(k); });
    } catch (const std::system_error &) {  // fewer threads: the caller draws the rest itself
    }
    own_.resize(threads_.size());
    for (std::thread &t : threads_) t.detach();
  }
  void Loop(size_t k) {
    for (;;) {
      const std::function<void()> *job = nullptr;
      std::function<void()> own;
      {
        std::unique_lock<std::mutex> g(m_);
        work_.wait(g, [this, k] { return !queue_.empty() || !own_[k].empty(); });
        if (!own_[k].empty()) {
          own = std::move(own_[k].front());
          own_[k].pop_front();
          ++ownRunning_;
        } else {
          job = queue_.front();
          queue_.pop_front();
        }
      }
      if (own) {
        own();
        std::lock_guard<std::mutex> g(m_);
        if (--ownRunning_ == 0 && OwnIdle()) done_.notify_all();
        continue;
      }
      (*job)();
      Finished();
    }
  }
  bool OwnIdle() const {
    return ownRunning_ == 0 && std::all_of(own_.begin(), own_.end(), [](const auto &q) { return q.empty(); });
  }
  void Finished() {
    std::lock_guard<std::mutex> g(m_);
    if (--pending_ == 0) done_.notify_all();
  }
  std::mutex m_;
  std::condition_variable work_, done_;
  std::deque<const std::function<void()> *> queue_;
  std::vector<std::deque<std::function<void()>>> own_;  // each thread's own jobs
  size_t pending_ = 0;
  size_t ownRunning_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace

void PrepareBandDrawing(const std::vector<vxgdi::Font> &fonts) {
  std::vector<ResolvedFace> faces;
  for (const vxgdi::Font &f : fonts) {
    const ResolvedFace face = ResolveFace(f);
    if (face.ok) faces.push_back(face);
  }
  auto load = [faces] {
    for (const ResolvedFace &face : faces) RawFont(face, 100);
  };
  BandWorkers::Get().OnEachThread(load);
  load();
}

void WaitBandDrawingPrepared() {
  if (BandWorkers *w = BandWorkers::Made().load()) w->WaitOwnJobs();  // none made: nothing to wait for
}

QImage RenderPage(const Page &page, int width, int height) {
  QImage img(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  PlayPage(p, page, QRectF(0, 0, width, height));
  p.end();
  return img;
}

void RenderPageInBands(QImage &image, const Page &page, int width, int height, bool snapDiscs) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (image.width() != width || image.height() != height || image.format() != QImage::Format_RGB32) {
    // Its memory in huge pages where the system has them: the first drawing into a fresh
    // picture otherwise spends more on faulting in its small pages than on the drawing.
    const qsizetype stride = static_cast<qsizetype>(width) * 4;
    auto *block = new std::unique_ptr<void, OsLargeBlockFree>(OsAllocLarge(static_cast<size_t>(stride) * height));
    if (*block) {
      image = QImage(static_cast<uchar *>(block->get()), width, height, stride, QImage::Format_RGB32,
                     [](void *info) { delete static_cast<std::unique_ptr<void, OsLargeBlockFree> *>(info); }, block);
    } else {
      delete block;
      image = QImage(width, height, QImage::Format_RGB32);
    }
  }
  BandWorkers &workers = BandWorkers::Get();
  // Bands of at least 64 rows, one for each thread and this one.
  const int bands = std::max(1, std::min(workers.Threads() + 1, height / 64));
  uchar *bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  std::vector<std::function<void()>> jobs;
  for (int k = 0; k < bands; ++k) {
    const int top = static_cast<int>(static_cast<int64_t>(height) * k / bands);
    const int bottom = static_cast<int>(static_cast<int64_t>(height) * (k + 1) / bands);
    // Each band's painter sees the whole picture and may paint only the band's own rows.
    // The painter cuts lines at the edge of its device, not at the clip, and steps them from
    // there: a device of the picture's own size gives every band the pixels of the whole.
    jobs.emplace_back([&page, bits, stride, width, height, top, bottom, snapDiscs] {
      QImage rows(bits, width, height, stride, QImage::Format_RGB32);
      for (int y = top; y < bottom; ++y) std::fill_n(reinterpret_cast<QRgb *>(bits + stride * y), width, 0xFFFFFFFFu);
      QPainter p(&rows);
      p.setClipRect(QRect(0, top, width, bottom - top));
      const QRectF visible(0, top, width, bottom - top);
      Player player(p, page, QRectF(0, 0, width, height), &visible, snapDiscs);
      player.Play(page);
    });
  }
  workers.Run(jobs);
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
