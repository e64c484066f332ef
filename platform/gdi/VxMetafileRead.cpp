// WMF (placeable or plain) and EMF read into a page, and a page played into a canvas.
// Each record is checked against its own size before anything is taken from it; a bad
// record ends the reading with an error and an empty page.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "platform/gdi/VxFonts.h"
#include "platform/gdi/VxLeBytes.h"
#include "platform/gdi/VxMetafile.h"
#include "platform/gdi/VxPictureIo.h"
#include "platform/os/osnames.h"

namespace vxgdi {

namespace {

struct Damaged {};  // thrown inside the readers only, caught at their entry

// Mirrored axes and files that name corners in another order give swapped edges; this puts them in
// order.
Rect Normal(Rect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Within b; an empty result is an empty rectangle inside b.
Rect Intersect(const Rect &a, const Rect &b) {
  // b must be in order, since std::clamp needs its low bound at or below the high one. With a =
  // {0, 0, 50, 50} and b = {60, 0, 100, 40} both x edges become 60, which gives the empty
  // rectangle {60, 0, 60, 40}.
  Rect r{std::clamp(a.left, b.left, b.right), std::clamp(a.top, b.top, b.bottom), std::clamp(a.right, b.left, b.right),
         std::clamp(a.bottom, b.top, b.bottom)};
  // Clamping keeps the order of the edges, so this matters only when a came in reversed.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Rounds to nearest and stops at two thousand million either way, a little inside the 32-bit
// range.
int32_t Clamp32(double v) { return static_cast<int32_t>(std::clamp(std::llround(v), -2000000000LL, 2000000000LL)); }

// Advances times scale, each position rounded from the exact sum.
std::vector<int32_t> ScaledAdvances(const std::vector<int32_t> &adv, double scale) {
  std::vector<int32_t> out;
  out.reserve(adv.size());
  double sum = 0;
  int64_t prev = 0;
  for (int32_t a : adv) {
    sum += a * scale;
    // Rounding the running sum keeps the error from piling up. Advances 3, 3, 3 at scale 0.5 reach
    // 1.5, 3 and 4.5, rounded to 2, 3 and 5, so the result is 2, 1, 2. Rounding each alone would
    // give 2, 2, 2 and a text one unit too long.
    const int64_t pos = std::llround(sum);
    out.push_back(static_cast<int32_t>(pos - prev));
    prev = pos;
  }
  return out;
}

char FromUnicode(uint32_t u) {
  static const auto table = [] {
    std::map<uint32_t, char> m;
    // The reverse table is built once, on first use. Counting down lets the lowest byte win where
    // several bytes give the same character, because later writes replace earlier ones.
    for (int c = 255; c >= 32; --c) m[OsAnsiToUnicode(static_cast<unsigned char>(c))] = static_cast<char>(c);
    return m;
  }();
  auto it = table.find(u);
  return it == table.end() ? '?' : it->second;
}

// A DIB (info header, colours, bits) as a BMP file for the picture decoder.
bool DecodeDib(const uint8_t *bmi, size_t bmiSize, const uint8_t *bits, size_t bitsSize, Picture &out) {
  LeReader r(bmi, bmiSize);
  const uint32_t header = r.U32(0);
  if (r.bad || header < 12 || header > bmiSize) return false;
  std::vector<uint8_t> file;
  LeWriter w;
  w.U16(0x4D42);
  w.U32(static_cast<uint32_t>(14 + bmiSize + bitsSize));
  w.U32(0);
  // The offset of the pixel bits from the start of the file. It holds only if bmi is exactly the
  // header with its colour table, since the bits are appended right behind it.
  w.U32(static_cast<uint32_t>(14 + bmiSize));
  w.Bytes(bmi, bmiSize);
  w.Bytes(bits, bitsSize);
  return DecodeBmp(w.bytes.data(), w.bytes.size(), out) == 0;
}

// Size of a packed DIB's header and colour table.
size_t DibHeaderSize(LeReader &r, size_t at) {
  // The 12-byte header has 3-byte colours and no count of them, so the table is full for its
  // depth: at 8 bits a pixel it is 12 + 256 * 3 = 780 bytes. The longer headers have 4-byte
  // colours.
  const uint32_t header = r.U32(at);
  if (header == 12) {
    const uint32_t bpp = r.U16(at + 10);
    return 12 + (bpp <= 8 ? (size_t{1} << bpp) * 3 : 0);
  }
  if (header < 40) throw Damaged{};
  const uint32_t bpp = r.U16(at + 14), compression = r.U32(at + 16), used = r.U32(at + 32);
  // A count of 0 stands for the full table at 8 bits or less and for none above. At 4 bits that is
  // 16 colours, so a 40-byte header gives 40 + 64 = 104.
  size_t colours = used ? used : (bpp <= 8 ? (size_t{1} << bpp) : 0);
  if (colours > 256) throw Damaged{};
  size_t size = header + colours * 4;
  // Compression 3 puts three 4-byte colour masks behind a 40-byte header; longer headers hold the
  // masks within themselves.
  if (compression == 3 && header == 40) size += 12;
  return size;
}

// Takes over pic and gives back the part asked for, cut to the picture's bounds. When nothing of
// that part lies inside, the whole picture comes back rather than an empty one.
std::shared_ptr<Picture> Crop(Picture &&pic, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto out = std::make_shared<Picture>(std::move(pic));
  if (x == 0 && y == 0 && w == out->width && h == out->height) return out;
  x = std::clamp(x, 0, out->width), y = std::clamp(y, 0, out->height);
  // Uses x and y as already clamped, so x + w and y + h stay within the picture: width 100, x 90
  // and w 20 give w 10. Clamping the size first would break that.
  w = std::clamp(w, 0, out->width - x), h = std::clamp(h, 0, out->height - y);
  if (w == 0 || h == 0) return out;
  auto c = std::make_shared<Picture>();
  c->width = w, c->height = h;
  c->pixels.resize(static_cast<size_t>(w) * h);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) c->pixels[static_cast<size_t>(j) * w + i] = out->At(x + i, y + j);
  return c;
}

// Raster operations of a masked image drawn in two steps: the mask is ANDed onto the page, then
// the image ORed over it. Builder::Picture folds such a pair into one picture with alpha.
constexpr uint32_t kSrcAnd = 0x008800C6, kSrcPaint = 0x00EE0086;

// Turns the drawing calls of a file into page records: every state is recorded before
// its first use and only when it changed, as a canvas records it.
class Builder {
 public:
  explicit Builder(Page &page) : page_(page) {}

  DcState fs;  // what the file's device context holds, in page units
  uint32_t align = 0;
  Pen filePen;  // the pen as selected; a null pen fills rectangles without outline

  void MoveTo(Point p) {
    fs.pos = p;
    Emit(RecMoveTo{p});
  }
  void LineTo(Point p) {
    // An invisible line still moves the position. The move is recorded so that a later visible
    // line starts at the right point.
    if (!PenDraws()) return (void)(fs.pos = p, Emit(RecMoveTo{p}));
    UsePen();
    fs.pos = p;
    Emit(RecLineTo{p});
  }
  void Polyline(std::vector<Point> pts) {
    if (pts.size() < 2 || !PenDraws()) return;
    UsePen();
    Emit(RecPolyline{std::move(pts)});
  }
  void Polygon(std::vector<Point> pts) {
    if (pts.size() < 2) return;
    UseShape();
    Emit(RecPolygon{std::move(pts)});
  }
  // Rings filled together (holes stay open), then each outlined.
  void PolyPolygon(const std::vector<std::vector<Point>> &rings, bool fill = true, bool outline = true) {
    // A single ring needs no joining; one polygon record carries both its fill and its outline.
    if (rings.size() == 1 && fill && outline) return Polygon(rings[0]);
    std::vector<Point> all;
    for (const auto &ring : rings)
      if (!ring.empty()) {
        all.insert(all.end(), ring.begin(), ring.end());
        all.push_back(ring.front());
      }
    // Walks back over the first points of the rings so that all of them form one polygon. With
    // rings A, B and C the joins run A to B to C, then back C to B, and the closing edge returns
    // to A. Each join is passed once in either direction and so encloses no area.
    for (size_t i = rings.size(); i-- > 1;)
      if (!rings[i].empty()) all.push_back(rings[i].front());
    if (fill && all.size() >= 3 && fs.brush.style != BrushStyle::Clear) {
      // Recorded before the save, so the brush is still known to be set after the restore. Inside
      // the save it would be forgotten and written again for the next shape.
      UseBrush();
      Emit(RecSave{});
      PushEmitted();
      const Pen keep = fs.pen;
      // The joined polygon is filled with a clear pen, or the joins between the rings would show
      // as lines. The restore below brings back the previous pen without another pen record.
      fs.pen = Pen{0, 0, PenStyle::Clear};
      UsePen();
      Emit(RecPolygon{all});
      fs.pen = keep;
      Emit(RecRestore{});
      PopEmitted();
    }
    for (const auto &ring : rings) {
      if (!outline || ring.size() < 2) continue;
      std::vector<Point> closed = ring;
      // A polyline does not close itself, so the first point is repeated to draw the last side.
      closed.push_back(ring.front());
      Polyline(std::move(closed));
    }
  }
  void Box(int kind, Rect r, int32_t cw = 0, int32_t ch = 0) {
    r = Normal(r);
    // Kind 0 is a rectangle, 1 an ellipse and 2 a rounded rectangle. Without a visible pen a
    // rectangle becomes a plain fill, which needs no pen record.
    if (kind == 0 && !PenDraws()) {
      UseBrush();
      Emit(RecFillRect{r});
      return;
    }
    UseShape();
    if (kind == 0) Emit(RecRectangle{r});
    if (kind == 1) Emit(RecEllipse{r});
    if (kind == 2) Emit(RecRoundRect{r, std::abs(cw), std::abs(ch)});
  }
  void ArcPie(bool pie, Rect r, Point a, Point b) {
    r = Normal(r);
    // A pie is filled and outlined, so it is recorded even with a clear pen. An arc is outline
    // only and is left out when the pen draws nothing.
    if (pie) {
      UseShape();
      Emit(RecPie{r, a, b});
    } else if (PenDraws()) {
      UsePen();
      Emit(RecArc{r, a, b});
    }
  }
  void FillRect(Rect r) {
    UseBrush();
    Emit(RecFillRect{Normal(r)});
  }
  // advances empty: measured with the font.
  void Text(Point p, std::string text, std::vector<int32_t> advances) {
    if (text.empty()) return;
    // There must be one advance for each byte of text. A list of any other length, such as the
    // empty one from a file without spacing, is replaced by the font's own measures.
    if (advances.size() != text.size()) advances = TextAdvances(fs.font, text);
    int64_t width = 0;
    for (int32_t a : advances) width += a;
    if (align & 1) p = fs.pos;  // from the pen position, which moves on
    double dx = 0, dy = 0;
    // Bits 2 and 4 of align together centre the text; bit 2 alone puts its right end at the point.
    // A text 100 wide is thus shifted by -50 or by -100. The test for both bits has to come first,
    // because bit 2 is set in either case.
    if ((align & 6) == 6)
      dx = -width / 2.0;
    else if (align & 2)
      dx = -static_cast<double>(width);
    // The recorded point is the top of the text, so the baseline case moves up by the ascent and
    // the bottom case by the full height. With neither bit set the point is already the top.
    if ((align & 24) == 24)
      dy = -GetFontMetrics(fs.font).ascent;
    else if (align & 8)
      dy = -GetFontMetrics(fs.font).Height();
    // The escapement is in tenths of a degree, counted anticlockwise while y grows downwards. At
    // 900 the sine is 1 and the cosine 0, so a baseline shift of dy = -80 moves the text 80 to the
    // left instead of up.
    const double a = fs.font.escapement * M_PI / 1800.0;
    const Point at{Clamp32(p.x + dx * std::cos(a) + dy * std::sin(a)), Clamp32(p.y - dx * std::sin(a) + dy * std::cos(a))};
    UseText();
    Emit(RecText{at, std::move(text), std::move(advances)});
    // The pen moves on along the direction of the text, from the point before alignment, so that
    // the next piece continues where this one ended.
    if (align & 1) fs.pos = {Clamp32(p.x + width * std::cos(a)), Clamp32(p.y - width * std::sin(a))};
  }
  void Picture(const Rect &r, std::shared_ptr<vxgdi::Picture> pic, uint32_t rop) {
    if (!pic || pic->Empty()) return;
    const Rect n = Normal(r);
    if (rop == kSrcAnd) {  // the mask of a mask pair; waits for its image
      mask_ = pic;
      maskRect_ = n;
      return;
    }
    // Only a mask with the same place and the same pixel size belongs to this image; the loop
    // below uses one index for both.
    if (rop == kSrcPaint && mask_ && maskRect_ == n && mask_->width == pic->width && mask_->height == pic->height) {
      for (size_t i = 0; i < pic->pixels.size(); ++i)
        if ((mask_->pixels[i] & 0xFFFFFF) == 0xFFFFFF) pic->pixels[i] = 0;
    }
    // A mask serves the next picture only. Kept longer, it could be matched with an unrelated
    // image at the same place.
    mask_.reset();
    Emit(RecPicture{n, std::move(pic), kNoColour});
  }
  void Save() {
    // Three things are saved in step: the file's state, the save record in the page, and the
    // knowledge of what has been recorded. Restore takes them back together.
    stack_.push_back({fs, align, filePen});
    Emit(RecSave{});
    PushEmitted();
  }
  // n < 0: that many levels back; n > 0: back to level n.
  void Restore(int32_t n) {
    // With 3 levels saved, n = -1 undoes 1, and n = 2 undoes 3 - 2 + 1 = 2, leaving 1. A level of
    // 0 or one that was never saved undoes nothing. The 64-bit step lets the smallest int32_t be
    // negated.
    size_t pops = n < 0 ? static_cast<size_t>(-static_cast<int64_t>(n))
                        : (static_cast<size_t>(n) <= stack_.size() && n > 0 ? stack_.size() - n + 1 : 0);
    pops = std::min(pops, stack_.size());
    while (pops--) {
      fs = stack_.back().fs;
      align = stack_.back().align;
      filePen = stack_.back().pen;
      stack_.pop_back();
      Emit(RecRestore{});
      // The restore record brings back the pen, brush and fonts in force at the save, so the notes
      // on what is set must go back too. Otherwise a needed record could be skipped as unchanged.
      PopEmitted();
    }
  }
  void IntersectClip(Rect r) {
    r = Normal(r);
    // The clip record replaces the clip instead of narrowing it, so the intersection with the
    // present one is worked out here.
    if (fs.clipped) r = Intersect(r, fs.clip);
    ClipTo(r);
  }
  void ClipTo(Rect r) {
    fs.clipped = true;
    fs.clip = r;
    Emit(RecClipRect{r});
  }
  void ClipNone() {
    if (!fs.clipped) return;
    fs.clipped = false;
    Emit(RecClipNone{});
  }
  // A file may end with saves still open. Closing them keeps the save and restore records paired,
  // so a canvas that the page is played into is not left with extra levels.
  void Finish() {
    while (!stack_.empty()) Restore(-1);
  }

 private:
  struct Saved {
    DcState fs;
    uint32_t align;
    Pen pen;
  };
  struct Emitted {
    DcState s;
    // Each flag says that the matching value in s has really been recorded. While it is false, s
    // holds just a default, and the first use writes a record even if the values happen to be
    // equal.
    bool pen = false, brush = false, font = false, text = false, mode = false, bk = false;
  };
  // A negative colour counts as no pen, like the clear style.
  bool PenDraws() const { return fs.pen.style != PenStyle::Clear && fs.pen.colour >= 0; }
  void UsePen() {
    if (!em_.pen || !(em_.s.pen == fs.pen)) {
      em_.pen = true;
      em_.s.pen = fs.pen;
      Emit(RecPen{fs.pen});
    }
    // The gaps of a thin broken line show the background, so its mode and colour must be recorded
    // as well. A solid or wider pen does not need them.
    if (fs.pen.width <= 1 && fs.pen.style != PenStyle::Solid && fs.pen.style != PenStyle::Clear) UseBackground();
  }
  void UseBrush() {
    if (!em_.brush || !(em_.s.brush == fs.brush)) {
      em_.brush = true;
      em_.s.brush = fs.brush;
      Emit(RecBrush{fs.brush});
    }
  }
  void UseShape() {
    UsePen();
    UseBrush();
  }
  void UseBackground() {
    if (!em_.mode || em_.s.bkOpaque != fs.bkOpaque) {
      em_.mode = true;
      em_.s.bkOpaque = fs.bkOpaque;
      Emit(RecBkMode{fs.bkOpaque});
    }
    // The colour matters only in opaque mode, so a change made while transparent is held back
    // until the first opaque use.
    if (fs.bkOpaque && (!em_.bk || em_.s.bkColour != fs.bkColour)) {
      em_.bk = true;
      em_.s.bkColour = fs.bkColour;
      Emit(RecBkColour{fs.bkColour});
    }
  }
  void UseText() {
    Font f = fs.font;
    f.colour = fs.textColour;
    Font had = em_.s.font;
    // The text colour has its own record. Making both colours equal here lets a mere change of
    // colour write that record alone, without repeating the font.
    had.colour = f.colour;
    if (!em_.font || !(had == f)) {
      em_.font = true;
      em_.s.font = f;
      Emit(RecFont{f});
    }
    if (!em_.text || em_.s.textColour != fs.textColour) {
      em_.text = true;
      em_.s.textColour = fs.textColour;
      Emit(RecTextColour{fs.textColour});
    }
    UseBackground();
  }
  void PushEmitted() { emStack_.push_back(em_); }
  void PopEmitted() {
    if (emStack_.empty()) return;
    em_ = emStack_.back();
    emStack_.pop_back();
  }
  void Emit(Record r) { page_.records.push_back(std::move(r)); }

  Page &page_;
  Emitted em_;
  std::vector<Emitted> emStack_;
  std::vector<Saved> stack_;
  std::shared_ptr<vxgdi::Picture> mask_;
  Rect maskRect_;
};

PenStyle PenStyleOf(uint32_t s) {
  // Only the low four bits hold the line style; the higher ones of an extended pen are dropped.
  // Values without a case here are drawn solid.
  switch (s & 0xF) {
    case 1: return PenStyle::Dash;
    case 2: return PenStyle::Dot;
    case 3: return PenStyle::DashDot;
    case 4: return PenStyle::DashDotDot;
    case 5: return PenStyle::Clear;
    default: return PenStyle::Solid;
  }
}

// The em height of a font whose height field is h (already in page units): negative is
// the em itself, positive the cell.
int32_t EmOf(Font f, double h) {
  if (h < 0) return std::max<int32_t>(1, Clamp32(-h));
  if (h == 0) return 35;
  // A positive height is the whole cell, so the font is measured at 1000 and the result scaled. If
  // its cell is then 1150, a height of 230 gives an em of 230 * 1000 / 1150 = 200. f is a copy, so
  // the caller's font keeps its height.
  f.height = 1000;
  const int32_t cell = GetFontMetrics(f).Height();
  return std::max<int32_t>(1, Clamp32(h * 1000.0 / (cell > 0 ? cell : 1000)));
}

Font MakeFont(double height, int32_t esc, int32_t orient, int32_t weight, bool italic, bool underline, bool strike,
              std::string face) {
  Font f;
  f.name = face.empty() ? std::string("Arial") : std::move(face);
  f.style = static_cast<uint8_t>((italic ? kItalic : 0) | (underline ? kUnderline : 0) | (strike ? kStrikeOut : 0) |
                                 (weight >= 600 ? kBold : 0));
  // The weight is 0 where the bold flag already says it all: 400 when not bold, 700 when bold.
  // Others are kept, so 600 sets the flag and stays 600.
  f.weight = (weight == 0 || weight == ((f.style & kBold) ? 700 : 400)) ? 0 : weight;
  f.escapement = esc;
  f.orientation = orient;
  // Set last, because EmOf may measure the font and needs its name, style and weight in place.
  f.height = EmOf(f, height);
  return f;
}

// Objects of a file's table.
struct Obj {
  // kind tells which of the members below counts. None marks a free slot of the table.
  enum Kind { None, PenObj, BrushObj, FontObj, RegionObj, OtherObj } kind = None;
  Pen pen;
  Brush brush;
  Font font;
  Rect region;
};

// ---- WMF ----

class WmfReader {
 public:
  WmfReader(const uint8_t *d, size_t n, Page &page) : r_(d, n), page_(page), b_(page) {}

  void Run() {
    size_t at = 0;
    bool placeable = false;
    Rect box;
    int32_t inch = 0;
    // The placeable header is 22 bytes: its key, the box from byte 6 and the units per inch at
    // byte 14. The ordinary header follows it.
    if (r_.U32(0) == 0x9AC6CDD7) {
      placeable = true;
      box = Rect{r_.I16(6), r_.I16(8), r_.I16(10), r_.I16(12)};
      inch = static_cast<int32_t>(r_.U16(14));
      at = 22;
    }
    const uint32_t type = r_.U16(at), headerWords = r_.U16(at + 2);
    // One look at bad covers all reads up to here, so a file cut off within the headers is refused
    // now.
    if (r_.bad || (type != 1 && type != 2) || headerWords != 9) throw Damaged{};
    objects_.resize(std::max<uint32_t>(r_.U16(at + 10), 1));
    at += 18;
    const size_t first = at;
    // The window first set gives the page; a placeable box stands in for a missing one.
    std::optional<Point> org, ext;
    // A first pass, because the page's size must be known before any coordinate is converted. It
    // simply stops at a malformed record; the second pass below is the one that reports it.
    for (size_t p = first; r_.Has(p, 6);) {
      const uint32_t size = r_.U32(p), fn = r_.U16(p + 4);
      if (size < 3 || !r_.Has(p, size_t{size} * 2) || fn == 0) break;
      // Parameters are stored in reverse, y ahead of x.
      if (fn == 0x020B && !org) org = Point{r_.I16(p + 8), r_.I16(p + 6)};
      if (fn == 0x020C && !ext) ext = Point{r_.I16(p + 8), r_.I16(p + 6)};
      p += size_t{size} * 2;
    }
    if (!ext && placeable) ext = Point{box.Width(), box.Height()};
    if (!org) org = placeable && !ext ? Point{box.left, box.top} : Point{0, 0};
    // SX and SY divide by the extent, so a zero is refused before the first record is converted.
    if (!ext || ext->x == 0 || ext->y == 0) throw Empty{};
    org_ = *org, ext_ = *ext;
    // The page keeps the size of the first window for good, while ext_ follows later window
    // records. An extent of -1000 gives base 1000 and a scale of -1, so a mirrored axis still
    // lands on a page of positive size.
    base_ = {std::abs(ext_.x), std::abs(ext_.y)};
    page_.width = base_.x, page_.height = base_.y;
    if (placeable) {
      if (box.Width() == 0 || box.Height() == 0 || inch <= 0) throw Empty{};
      // Converts the box to 0.01 mm: 1440 units at 1440 per inch give 2540, which is 25.4 mm.
      page_.mmWidth = Clamp32(std::abs(box.Width()) * 2540.0 / inch);
      page_.mmHeight = Clamp32(std::abs(box.Height()) * 2540.0 / inch);
    }
    for (at = first; at < r_.size();) {
      if (!r_.Has(at, 6)) {
        if (r_.size() - at < 6) break;  // a few bytes of padding after the last record
        throw Damaged{};
      }
      const uint32_t size = r_.U32(at), fn = r_.U16(at + 4);
      // Sizes are in 16-bit words and at least 3, the record's own header. Halving the bytes left
      // avoids multiplying a size that came from the file.
      if (size < 3 || size > (r_.size() - at) / 2) throw Damaged{};
      if (fn == 0) break;
      rec_ = at + 6;
      end_ = at + size_t{size} * 2;
      Record(fn);
      // Moves on by the stated size, however much of the record was used, so unknown records and
      // extra bytes are passed over.
      at = end_;
    }
    b_.Finish();
  }
  struct Empty {};

 private:
  // Parameter i (16-bit words after the function) of the current record.
  int32_t P(size_t i) {
    // The limit is the end of this record, not of the file, so a short record cannot borrow
    // parameters from the next one.
    if (rec_ + i * 2 + 2 > end_) throw Damaged{};
    return r_.I16(rec_ + i * 2);
  }
  uint32_t PU(size_t i) { return static_cast<uint16_t>(P(i)); }
  uint32_t P32(size_t i) { return PU(i) | PU(i + 1) << 16; }
  double SX() const { return static_cast<double>(base_.x) / ext_.x; }
  double SY() const { return static_cast<double>(base_.y) / ext_.y; }
  // With origin 100, a present extent of 500 and a first extent of 1000, x = 350 becomes (350 -
  // 100) * 2 = 500.
  Point Pt(int32_t x, int32_t y) const { return {Clamp32((x - org_.x) * SX()), Clamp32((y - org_.y) * SY())}; }
  Rect R(size_t i) {  // bottom, right, top, left from parameter i
    const Point a = Pt(P(i + 3), P(i + 2)), b = Pt(P(i + 1), P(i));
    return {a.x, a.y, b.x, b.y};
  }
  std::vector<Point> Points(size_t i, size_t n) {
    // The whole count is checked before memory is reserved for it.
    if (rec_ + (i + n * 2) * 2 > end_) throw Damaged{};
    std::vector<Point> pts;
    pts.reserve(n);
    for (size_t k = 0; k < n; ++k) pts.push_back(Pt(P(i + 2 * k), P(i + 2 * k + 1)));
    return pts;
  }
  size_t NewObject() {
    // A WMF creation record does not name its slot: the object takes the lowest free one, and
    // later records rely on that number. Every created object therefore has to be added, even one
    // that is not drawn with.
    for (size_t i = 0; i < objects_.size(); ++i)
      if (objects_[i].kind == Obj::None) return i;
    return objects_.size();  // table full: the object is dropped
  }
  void Add(Obj o) {
    const size_t i = NewObject();
    if (i < objects_.size()) objects_[i] = std::move(o);
  }
  Obj &Object(uint32_t i) {
    if (i >= objects_.size()) throw Damaged{};
    return objects_[i];
  }
  std::shared_ptr<vxgdi::Picture> Dib(size_t at, int32_t xs, int32_t ys, int32_t ws, int32_t hs) {
    if (at >= end_) throw Damaged{};
    LeReader d(r_.Ptr(at), end_ - at);
    // The bits begin right after the header and colour table and run to the end of the record.
    const size_t header = DibHeaderSize(d, 0);
    if (d.bad || header > end_ - at) throw Damaged{};
    vxgdi::Picture pic;
    if (!DecodeDib(r_.Ptr(at), header, r_.Ptr(at + header), end_ - at - header, pic)) throw Damaged{};
    // Source rows count from the bottom of a bottom-up DIB.
    const bool bottomUp = d.U32(0) == 12 || d.I32(8) > 0;
    // In a picture 100 rows high, source row 10 with height 20 is rows 70 to 89 counted from the
    // top: 100 - 10 - 20 = 70.
    const int32_t top = bottomUp ? pic.height - ys - hs : ys;
    return Crop(std::move(pic), xs, top, ws, hs);
  }
  void Record(uint32_t fn) {
    const size_t words = (end_ - rec_) / 2;
    switch (fn) {
      case 0x020B: org_ = {P(1), P(0)}; break;
      case 0x020C:
        // A zero extent is ignored, which keeps the earlier scale and spares SX and SY a division
        // by zero.
        if (P(0) != 0 && P(1) != 0) ext_ = {P(1), P(0)};
        break;
      case 0x020F: org_.x += P(1), org_.y += P(0); break;
      case 0x001E: b_.Save(); break;
      case 0x0127: b_.Restore(P(0)); break;
      case 0x02FA: {
        Pen p;
        p.style = PenStyleOf(PU(0));
        p.width = std::max(0, Clamp32(std::abs(P(1) * SX())));
        // The top byte of a stored colour is not part of red, green or blue and is masked off.
        // Left in, it could make the colour negative, which means no pen.
        p.colour = static_cast<Colour>(P32(3) & 0xFFFFFF);
        Add({Obj::PenObj, p, {}, {}, {}});
        break;
      }
      case 0x02FC: {
        Brush br;
        br.style = PU(0) == 1 ? BrushStyle::Clear : BrushStyle::Solid;
        br.colour = static_cast<Colour>(P32(1) & 0xFFFFFF);
        Add({Obj::BrushObj, {}, br, {}, {}});
        break;
      }
      case 0x0142: case 0x01F9:  // pattern brushes: their average is not known, grey
        Add({Obj::BrushObj, {}, Brush{Rgb(192, 192, 192), BrushStyle::Solid}, {}, {}});
        break;
      case 0x02FB: {
        const size_t at = rec_;
        // Five 16-bit fields and eight single bytes come before the face name. The name ends at a
        // zero byte, after 32 bytes or with the record, whichever is first.
        if (end_ - at < 18) throw Damaged{};
        std::string face;
        for (size_t i = at + 18; i < end_ && i < at + 18 + 32 && r_.U8(i) != 0; ++i) face += static_cast<char>(r_.U8(i));
        // The scale is taken without its sign, because the sign of the height says whether it
        // means the em or the cell. A flipped window must not change that.
        Font f = MakeFont(P(0) * std::abs(SY()), P(2), P(3), P(4), r_.U8(at + 10), r_.U8(at + 11), r_.U8(at + 12), face);
        Add({Obj::FontObj, {}, {}, f, {}});
        break;
      }
      case 0x06FF: {  // region: its bounding box
        Obj o;
        o.kind = Obj::RegionObj;
        if (words >= 11) o.region = Normal(Rect{Pt(P(7), P(8)).x, Pt(P(7), P(8)).y, Pt(P(9), P(10)).x, Pt(P(9), P(10)).y});
        Add(o);
        break;
      }
      // Nothing here draws with this object, but it must fill a slot, or the numbers of later
      // objects would shift.
      case 0x00F7: Add({Obj::OtherObj, {}, {}, {}, {}}); break;
      case 0x012D: {
        Obj &o = Object(PU(0));
        // The values are copied out of the table, so deleting or replacing the object later does
        // not disturb what is selected.
        if (o.kind == Obj::PenObj) b_.fs.pen = o.pen;
        if (o.kind == Obj::BrushObj) b_.fs.brush = o.brush;
        if (o.kind == Obj::FontObj) b_.fs.font = o.font;
        break;
      }
      case 0x012C: {
        const Obj &o = Object(PU(0));
        // Sets the clip afresh, unlike record 0x0416, which narrows the present one.
        if (o.kind == Obj::RegionObj) b_.ClipTo(o.region);
        break;
      }
      case 0x01F0: Object(PU(0)) = Obj{}; break;
      case 0x0209: b_.fs.textColour = static_cast<Colour>(P32(0) & 0xFFFFFF); break;
      case 0x0201: b_.fs.bkColour = static_cast<Colour>(P32(0) & 0xFFFFFF); break;
      case 0x0102: b_.fs.bkOpaque = P(0) == 2; break;
      case 0x012E: b_.align = PU(0); break;
      case 0x0416: b_.IntersectClip(R(0)); break;
      case 0x0214: b_.MoveTo(Pt(P(1), P(0))); break;
      case 0x0213: b_.LineTo(Pt(P(1), P(0))); break;
      case 0x041B: b_.Box(0, R(0)); break;
      case 0x0418: b_.Box(1, R(0)); break;
      case 0x061C: b_.Box(2, R(2), Clamp32(P(1) * SX()), Clamp32(P(0) * SY())); break;
      case 0x0817: case 0x081A:
        b_.ArcPie(fn == 0x081A, R(4), Pt(P(3), P(2)), Pt(P(1), P(0)));
        break;
      case 0x0324: b_.Polygon(Points(1, PU(0))); break;
      case 0x0325: b_.Polyline(Points(1, PU(0))); break;
      case 0x0538: {
        const size_t n = PU(0);
        std::vector<std::vector<Point>> rings;
        // The counts of all rings come first, then all points. With two rings of 3 and 4 points,
        // the first points start at word 3 and the second at word 3 + 6 = 9.
        size_t at = 1 + n;
        for (size_t i = 0; i < n; ++i) {
          const size_t count = PU(1 + i);
          rings.push_back(Points(at, count));
          at += count * 2;
        }
        b_.PolyPolygon(rings);
        break;
      }
      case 0x0521: {
        // An odd string is padded to a full word: 5 bytes take 3 words, so y stands at word 4 and
        // x at word 5.
        const size_t len = PU(0), strWords = (len + 1) / 2;
        if (1 + strWords + 2 > words) throw Damaged{};
        b_.Text(Pt(P(2 + strWords), P(1 + strWords)), std::string(reinterpret_cast<const char *>(r_.Ptr(rec_ + 2)), len), {});
        break;
      }
      case 0x0A32: {
        const Point p = Pt(P(1), P(0));
        const size_t len = PU(2), opts = PU(3);
        // Either of the two option bits means that a rectangle of four words lies between the
        // options and the string.
        size_t at = 4 + ((opts & 6) ? 4 : 0);
        const size_t strWords = (len + 1) / 2;
        if (at + strWords > words) throw Damaged{};
        std::string text(reinterpret_cast<const char *>(r_.Ptr(rec_ + at * 2)), len);
        at += strWords;
        std::vector<int32_t> dx;
        // The advances are optional. If they do not all fit in the record the list stays empty,
        // and Builder::Text measures the string instead.
        if (at + len <= words)
          for (size_t i = 0; i < len; ++i) dx.push_back(P(at + i));
        b_.Text(p, std::move(text), ScaledAdvances(dx, std::abs(SX())));
        break;
      }
      case 0x0F43: {  // stretched DIB
        const uint32_t rop = P32(0);
        // The far corner is converted as a point of its own instead of scaling the size. Pictures
        // that touch in the file then round to the same edge and leave no gap.
        const Point a = Pt(P(10), P(9)), s = Pt(P(10) + P(8), P(9) + P(7));
        b_.Picture({a.x, a.y, s.x, s.y}, Dib(rec_ + 22, P(6), P(5), P(4), P(3)), rop);
        break;
      }
      case 0x0B41: {  // DIB stretch blit
        const uint32_t rop = P32(0);
        if (words <= 11) break;  // no bitmap: a pattern fill this reader leaves out
        const Point a = Pt(P(9), P(8)), s = Pt(P(9) + P(7), P(8) + P(6));
        b_.Picture({a.x, a.y, s.x, s.y}, Dib(rec_ + 20, P(5), P(4), P(3), P(2)), rop);
        break;
      }
      case 0x0940: {  // DIB blit, same size
        const uint32_t rop = P32(0);
        if (words <= 9) break;
        const Point a = Pt(P(7), P(6)), s = Pt(P(7) + P(5), P(6) + P(4));
        b_.Picture({a.x, a.y, s.x, s.y}, Dib(rec_ + 16, P(3), P(2), P(5), P(4)), rop);
        break;
      }
      default: break;  // not needed to draw the page
    }
  }

  LeReader r_;
  Page &page_;
  Builder b_;
  std::vector<Obj> objects_;
  Point org_, ext_, base_;
  size_t rec_ = 0, end_ = 0;
};

// ---- EMF ----

struct Xform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  // The order counts. Scaling by 2 and then moving by 10 takes x = 5 to 20, while moving first and
  // then scaling takes it to 30.
  Xform Then(const Xform &b) const {  // this, then b
    return {m11 * b.m11 + m12 * b.m21, m11 * b.m12 + m12 * b.m22, m21 * b.m11 + m22 * b.m21,
            m21 * b.m12 + m22 * b.m22, dx * b.m11 + dy * b.m21 + b.dx, dx * b.m12 + dy * b.m22 + b.dy};
  }
};

class EmfReader {
 public:
  EmfReader(const uint8_t *d, size_t n, Page &page) : r_(d, n), page_(page), b_(page) {}
  struct Empty {};

  void Run() {
    if (r_.U32(0) != 1 || r_.U32(40) != 0x464D4520) throw Damaged{};
    const uint32_t headerSize = r_.U32(4);
    if (headerSize < 88 || headerSize > r_.size()) throw Damaged{};
    const Rect bounds{r_.I32(8), r_.I32(12), r_.I32(16), r_.I32(20)};
    const Rect frame{r_.I32(24), r_.I32(28), r_.I32(32), r_.I32(36)};
    // The count includes slot 0, which Object refuses, so the slots in use start at 1.
    objects_.resize(std::max<uint32_t>(r_.U16(56), 1));
    devW_ = r_.I32(72), devH_ = r_.I32(76), mmW_ = r_.I32(80), mmH_ = r_.I32(84);
    // Without a usable reference device one unit is taken as one millimetre, which also keeps the
    // divisions below away from zero.
    if (devW_ <= 0 || devH_ <= 0 || mmW_ <= 0 || mmH_ <= 0) devW_ = devH_ = mmW_ = mmH_ = 1;
    // Frame (0.01 mm) in device units gives the page; the bounds stand in for a missing frame.
    const double kx = static_cast<double>(devW_) / (mmW_ * 100.0), ky = static_cast<double>(devH_) / (mmH_ * 100.0);
    if (frame.right > frame.left && frame.bottom > frame.top) {  // inclusive edges
      // Computed in 64 bits, as the edges may be far apart. For a device of 1000 units over 200
      // mm, kx is 0.05, and a frame from 0 to 9999 gives w = 10000 and a page 500 units wide.
      const int64_t w = int64_t{frame.right} - frame.left + 1, h = int64_t{frame.bottom} - frame.top + 1;
      originX_ = frame.left * kx, originY_ = frame.top * ky;
      page_.width = std::max(1, Clamp32(w * kx));
      page_.height = std::max(1, Clamp32(h * ky));
      page_.mmWidth = Clamp32(w);
      page_.mmHeight = Clamp32(h);
    } else if (bounds.right > bounds.left && bounds.bottom > bounds.top) {
      originX_ = bounds.left, originY_ = bounds.top;
      page_.width = bounds.Width(), page_.height = bounds.Height();
    } else {
      throw Empty{};
    }
    for (size_t at = headerSize; at < r_.size();) {
      if (!r_.Has(at, 8)) throw Damaged{};
      const uint32_t type = r_.U32(at), size = r_.U32(at + 4);
      // Records are whole 4-byte units of at least 8 bytes, so the loop moves forward each time
      // and cannot hang on a size of 0.
      if (size < 8 || size % 4 != 0 || size > r_.size() - at) throw Damaged{};
      rec_ = at;
      end_ = at + size;
      if (type == 14) break;
      Record(type);
      at = end_;
    }
    b_.Finish();
  }

 private:
  int32_t I(size_t off) {
    // Offsets count from the start of the record, its type and size included, so the first
    // parameter is at 8. The check stops at this record's end.
    if (off + 4 > end_ - rec_) throw Damaged{};
    return r_.I32(rec_ + off);
  }
  uint32_t U(size_t off) { return static_cast<uint32_t>(I(off)); }
  int32_t I16(size_t off) {
    if (off + 2 > end_ - rec_) throw Damaged{};
    return r_.I16(rec_ + off);
  }
  float F(size_t off) {
    if (off + 4 > end_ - rec_) throw Damaged{};
    return r_.F32(rec_ + off);
  }
  // Logical to device: world transform, then window to viewport.
  Xform Total() const {
    double sx = 1, sy = 1;
    switch (mapMode_) {
      // Modes 2 to 6 have a fixed size per unit, given here in millimetres, with y pointing up and
      // so negative. In mode 6, 1440 units are 25.4 mm; on a device with 5 units a millimetre they
      // become 127.
      case 2: sx = 0.1, sy = -0.1; break;
      case 3: sx = 0.01, sy = -0.01; break;
      case 4: sx = 0.254, sy = -0.254; break;
      case 5: sx = 0.0254, sy = -0.0254; break;
      case 6: sx = 25.4 / 1440, sy = -25.4 / 1440; break;
      case 7:
      case 8:
        sx = winExt_.x ? static_cast<double>(vpExt_.x) / winExt_.x : 1;
        sy = winExt_.y ? static_cast<double>(vpExt_.y) / winExt_.y : 1;
        if (mapMode_ == 7) {
          // Mode 7 scales both axes alike, by the smaller factor, and keeps each direction: 2 and
          // -3 become 2 and -2.
          const double s = std::min(std::abs(sx), std::abs(sy));
          sx = sx < 0 ? -s : s, sy = sy < 0 ? -s : s;
        }
        break;
      default: break;
    }
    if (mapMode_ >= 2 && mapMode_ <= 6) {  // millimetres to device units
      sx *= static_cast<double>(devW_) / mmW_;
      sy *= static_cast<double>(devH_) / mmH_;
    }
    // The window's origin lands on the viewport's origin. The frame's corner is then taken off, so
    // the page starts at 0, 0. The world transform comes before all this.
    Xform v{sx, 0, 0, sy, vpOrg_.x - winOrg_.x * sx - originX_, vpOrg_.y - winOrg_.y * sy - originY_};
    return world_.Then(v);
  }
  Point Pt(double x, double y) const {
    const Xform t = Total();
    return {Clamp32(x * t.m11 + y * t.m21 + t.dx), Clamp32(x * t.m12 + y * t.m22 + t.dy)};
  }
  double ScaleX() const {
    const Xform t = Total();
    // The length of a transformed unit step. Unlike m11 alone it stays right under rotation, and
    // it is not negative.
    return std::hypot(t.m11, t.m12);
  }
  double ScaleY() const {
    const Xform t = Total();
    return std::hypot(t.m21, t.m22);
  }
  Rect R(size_t off) {
    const Point a = Pt(I(off), I(off + 4)), b = Pt(I(off + 8), I(off + 12));
    return {a.x, a.y, b.x, b.y};
  }
  std::vector<Point> Points(size_t off, size_t n, bool small) {
    const size_t each = small ? 4 : 8;
    // The first test bounds n by the record's size, so n * each in the second cannot overflow and
    // the reserve below stays small.
    if (n > (end_ - rec_) / each || off + n * each > end_ - rec_) throw Damaged{};
    std::vector<Point> pts;
    pts.reserve(n);
    for (size_t k = 0; k < n; ++k)
      pts.push_back(small ? Pt(I16(off + k * 4), I16(off + k * 4 + 2)) : Pt(I(off + k * 8), I(off + k * 8 + 4)));
    return pts;
  }
  Obj &Object(uint32_t i) {
    if (i == 0 || i >= objects_.size()) throw Damaged{};
    return objects_[i];
  }
  void Select(uint32_t i) {
    // The high bit marks a predefined object, which has no slot in the file's table and must not
    // be looked up there. Unknown numbers leave the selection as it was.
    if (i & 0x80000000u) {  // stock objects
      switch (i & 0x7FFFFFFF) {
        case 0: b_.fs.brush = Brush{kWhite, BrushStyle::Solid}; break;
        case 1: b_.fs.brush = Brush{Rgb(192, 192, 192), BrushStyle::Solid}; break;
        case 2: b_.fs.brush = Brush{Rgb(128, 128, 128), BrushStyle::Solid}; break;
        case 3: b_.fs.brush = Brush{Rgb(64, 64, 64), BrushStyle::Solid}; break;
        case 4: b_.fs.brush = Brush{kBlack, BrushStyle::Solid}; break;
        case 5: b_.fs.brush = Brush{kWhite, BrushStyle::Clear}; break;
        case 6: b_.fs.pen = Pen{kWhite, 0, PenStyle::Solid}; break;
        case 7: b_.fs.pen = Pen{kBlack, 0, PenStyle::Solid}; break;
        case 8: b_.fs.pen = Pen{kBlack, 0, PenStyle::Clear}; break;
        default: break;
      }
      return;
    }
    const Obj &o = Object(i);
    if (o.kind == Obj::PenObj) b_.fs.pen = o.pen;
    if (o.kind == Obj::BrushObj) b_.fs.brush = o.brush;
    if (o.kind == Obj::FontObj) b_.fs.font = o.font;
  }
  std::shared_ptr<vxgdi::Picture> Dib(size_t offBmi, size_t cbBmi, size_t offBits, size_t cbBits, int32_t xs,
                                      int32_t ys, int32_t ws, int32_t hs) {
    const size_t n = end_ - rec_;
    // Header and bits are placed by separate offsets, each tested by subtraction so that a huge
    // offset plus size cannot wrap around. The 12 bytes are the smallest header.
    if (offBmi > n || cbBmi > n - offBmi || offBits > n || cbBits > n - offBits || cbBmi < 12) throw Damaged{};
    vxgdi::Picture pic;
    if (!DecodeDib(r_.Ptr(rec_ + offBmi), cbBmi, r_.Ptr(rec_ + offBits), cbBits, pic)) throw Damaged{};
    const bool bottomUp = r_.U32(rec_ + offBmi) == 12 || r_.I32(rec_ + offBmi + 8) > 0;
    return Crop(std::move(pic), xs, bottomUp ? pic.height - ys - hs : ys, ws, hs);
  }
  void PolyRecord(uint32_t type, bool small) {
    const auto pts = Points(28, U(24), small);
    if (type == 3 || type == 86) b_.Polygon(pts);
    if (type == 4 || type == 87) b_.Polyline(pts);
    if (type == 6 || type == 89) {  // from the pen position
      std::vector<Point> all{b_.fs.pos};
      all.insert(all.end(), pts.begin(), pts.end());
      b_.Polyline(all);
      // Polyline leaves the position alone, so it is moved to the last point for the record that
      // continues from there.
      if (!pts.empty()) b_.MoveTo(pts.back());
    }
  }
  void PolyPoly(uint32_t type, bool small) {
    const size_t n = U(24), total = U(28);
    // The counts are checked before they are read; the points of all figures follow directly
    // behind them.
    if (n > (end_ - rec_) / 4 || 32 + n * 4 > end_ - rec_) throw Damaged{};
    const auto pts = Points(32 + n * 4, total, small);
    std::vector<std::vector<Point>> rings;
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
      const size_t c = U(32 + i * 4);
      // A count may take no more than the points still left, which keeps the iterators below
      // within pts.
      if (c > total - at) throw Damaged{};
      rings.emplace_back(pts.begin() + at, pts.begin() + at + c);
      at += c;
    }
    if (type == 8 || type == 91)
      b_.PolyPolygon(rings);
    else
      for (auto &ring : rings) b_.Polyline(ring);
  }
  void Text(bool wide) {
    const Point p = Pt(I(36), I(40));
    const size_t n = U(44), offString = U(48), options = U(52), offDx = U(72);
    (void)options;
    const size_t len = end_ - rec_;
    if (offString > len || n > (len - offString) / (wide ? 2 : 1)) throw Damaged{};
    // Each character becomes exactly one byte, with '?' for those that have none. The length
    // therefore stays n and matches the advances read below.
    std::string text;
    for (size_t i = 0; i < n; ++i)
      text += wide ? FromUnicode(r_.U16(rec_ + offString + i * 2)) : static_cast<char>(r_.U8(rec_ + offString + i));
    std::vector<int32_t> dx;
    if (offDx != 0 && offDx <= len && n <= (len - offDx) / 4)
      for (size_t i = 0; i < n; ++i) dx.push_back(I(offDx + i * 4));
    b_.Text(p, std::move(text), ScaledAdvances(dx, ScaleX()));
  }
  // Figures of a path; filled or stroked when the path is used.
  std::vector<Point> &Figure() {
    // Lines may follow without a move; the first figure then begins at the current position.
    if (figures_.empty()) figures_.push_back({pathPos_});
    return figures_.back();
  }
  void PathTo(const std::vector<Point> &pts) {
    pathPoints_ += pts.size();
    if (pathPoints_ > (size_t{1} << 22)) throw Damaged{};  // curves flattened past any sane drawing
    auto &f = Figure();
    f.insert(f.end(), pts.begin(), pts.end());
    if (!pts.empty()) pathPos_ = pts.back();
  }
  // Cubic pieces from the current point, each flattened into 16 lines.
  void BezierTo(const std::vector<Point> &pts) {
    std::vector<Point> out;
    Point p0 = pathPos_;
    // Two control points and an end point make one piece; a remainder of one or two points is
    // ignored. At k = 16, u is 0 and the last line ends exactly on p3, where the next piece
    // starts.
    for (size_t i = 0; i + 2 < pts.size(); i += 3) {
      const Point c1 = pts[i], c2 = pts[i + 1], p3 = pts[i + 2];
      for (int k = 1; k <= 16; ++k) {
        const double t = k / 16.0, u = 1 - t;
        const double x = u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x;
        const double y = u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y;
        out.push_back({Clamp32(x), Clamp32(y)});
      }
      p0 = p3;
    }
    PathTo(out);
  }
  // While a path is open these records collect points instead of drawing. False hands the record
  // on to the ordinary handling, so that selections and transforms still work inside a path.
  bool PathRecord(uint32_t type) {
    switch (type) {
      case 27:
        pathPos_ = Pt(I(8), I(12));
        figures_.push_back({pathPos_});
        return true;
      case 54: PathTo({Pt(I(8), I(12))}); return true;
      case 6: case 89: PathTo(Points(28, U(24), type == 89)); return true;
      case 5: case 88: BezierTo(Points(28, U(24), type == 88)); return true;
      case 2: case 85: {
        const auto pts = Points(28, U(24), type == 85);
        if (pts.empty()) return true;
        // The first point starts a new figure and the others continue from it in threes.
        pathPos_ = pts[0];
        figures_.push_back({pathPos_});
        BezierTo(std::vector<Point>(pts.begin() + 1, pts.end()));
        return true;
      }
      case 3: case 4: case 86: case 87: {
        const auto pts = Points(28, U(24), type == 86 || type == 87);
        if (!pts.empty()) figures_.push_back(pts), pathPos_ = pts.back();
        return true;
      }
      case 61:
        // No closing line is added, since Builder::PolyPolygon joins the end of each ring to its
        // start. Only the position goes back to the figure's first point.
        if (!figures_.empty() && !figures_.back().empty()) pathPos_ = figures_.back().front();
        return true;
      default: return false;
    }
  }
  // Using a path consumes it: the figures are moved out and the list is cleared. Figures of a
  // single point have nothing to fill or stroke and are left out.
  void UsePath(bool fill, bool stroke) {
    std::vector<std::vector<Point>> rings;
    for (auto &f : figures_)
      if (f.size() >= 2) rings.push_back(std::move(f));
    figures_.clear();
    inPath_ = false;
    if (!rings.empty()) b_.PolyPolygon(rings, fill, stroke);
  }

  void Record(uint32_t type) {
    if (inPath_ && PathRecord(type)) return;
    switch (type) {
      case 59:
        inPath_ = true;
        figures_.clear();
        pathPoints_ = 0;
        // Lines that come before any move in the path continue from the pen position.
        pathPos_ = b_.fs.pos;
        break;
      // Ends the collecting but keeps the figures for the fill or stroke record that follows;
      // record 68 throws them away.
      case 60: inPath_ = false; break;
      case 68: inPath_ = false, figures_.clear(); break;
      case 62: UsePath(true, false); break;
      case 63: UsePath(true, true); break;
      case 64: UsePath(false, true); break;
      case 17: mapMode_ = I(8); break;
      case 9: winExt_ = {I(8), I(12)}; break;
      case 10: winOrg_ = {I(8), I(12)}; break;
      case 11: vpExt_ = {I(8), I(12)}; break;
      case 12: vpOrg_ = {I(8), I(12)}; break;
      case 35: world_ = {F(8), F(12), F(16), F(20), F(24), F(28)}; break;
      case 36: {
        const Xform x{F(8), F(12), F(16), F(20), F(24), F(28)};
        const uint32_t mode = U(32);
        if (mode == 1) world_ = Xform{};
        // Mode 2 applies the new transform ahead of the present one and mode 3 after it, which
        // differ as soon as one of them moves and the other scales or turns.
        if (mode == 2) world_ = x.Then(world_);
        if (mode == 3) world_ = world_.Then(x);
        if (mode == 4) world_ = x;
        break;
      }
      case 33:
        // The Builder saves the drawing state in page units but knows nothing of the mapping, so
        // that is kept here, one entry for each save.
        saved_.push_back({mapMode_, winOrg_, winExt_, vpOrg_, vpExt_, world_});
        b_.Save();
        break;
      case 34: {
        const int32_t n = I(8);
        size_t pops = n < 0 ? static_cast<size_t>(-static_cast<int64_t>(n)) : 0;
        pops = std::min(pops, saved_.size());
        for (size_t i = 0; i < pops; ++i) {
          const Saved s = saved_.back();
          saved_.pop_back();
          mapMode_ = s.mapMode, winOrg_ = s.winOrg, winExt_ = s.winExt, vpOrg_ = s.vpOrg, vpExt_ = s.vpExt;
          world_ = s.world;
        }
        b_.Restore(n);
        break;
      }
      case 38: case 95: {
        // The extended pen keeps its bitmap offsets ahead of the pen fields (style, width,
        // brush style, colour from 28); the plain pen has style, width and colour from 12.
        Pen p;
        const bool ext = type == 95;
        p.style = PenStyleOf(U(ext ? 28 : 12));
        p.width = std::max(0, Clamp32(std::abs(I(ext ? 32 : 16)) * ScaleX()));
        p.colour = static_cast<Colour>(U(ext ? 40 : 24) & 0xFFFFFF);
        if (ext && U(36) == 1) p.style = PenStyle::Clear;  // hollow brush
        // An EMF record names the slot it fills, so an object already there is simply replaced.
        Object(U(8)) = {Obj::PenObj, p, {}, {}, {}};
        break;
      }
      case 39: {
        Brush br;
        br.style = U(12) == 1 ? BrushStyle::Clear : BrushStyle::Solid;
        br.colour = static_cast<Colour>(U(16) & 0xFFFFFF);
        Object(U(8)) = {Obj::BrushObj, {}, br, {}, {}};
        break;
      }
      case 93: case 94:
        Object(U(8)) = {Obj::BrushObj, {}, Brush{Rgb(192, 192, 192), BrushStyle::Solid}, {}, {}};
        break;
      case 82: {
        // The font fields take 92 bytes after the record's first 12: five 4-byte numbers, eight
        // single bytes from offset 32, and 32 two-byte characters of the name from offset 40.
        if (end_ - rec_ < 12 + 92) throw Damaged{};
        std::string face;
        for (size_t i = 0; i < 32; ++i) {
          const uint32_t u = r_.U16(rec_ + 40 + i * 2);
          if (u == 0) break;
          face += FromUnicode(u);
        }
        const size_t at = rec_ + 32;
        const Font f = MakeFont(I(12) * ScaleY(), I(20), I(24), I(28), r_.U8(at), r_.U8(at + 1), r_.U8(at + 2), face);
        Object(U(8)) = {Obj::FontObj, {}, {}, f, {}};
        break;
      }
      case 37: Select(U(8)); break;
      case 40: Object(U(8)) = Obj{}; break;
      case 24: b_.fs.textColour = static_cast<Colour>(U(8) & 0xFFFFFF); break;
      case 25: b_.fs.bkColour = static_cast<Colour>(U(8) & 0xFFFFFF); break;
      case 18: b_.fs.bkOpaque = U(8) == 2; break;
      case 22: b_.align = U(8); break;
      case 30: b_.IntersectClip(R(8)); break;
      case 75: {
        const uint32_t cb = U(8), mode = U(12);
        // Mode 5 replaces the clip, and without region data it removes it. Other modes change
        // nothing here.
        if (mode == 5 && cb == 0) b_.ClipNone();
        if (mode == 5 && cb >= 32) {  // the region's bounding box, in device units
          const Rect d{I(16 + 16), I(16 + 20), I(16 + 24), I(16 + 28)};
          // The box is already in device units, so neither the world transform nor the window
          // applies; just the page's origin is taken off.
          b_.ClipTo(Normal({Clamp32(d.left - originX_), Clamp32(d.top - originY_), Clamp32(d.right - originX_),
                            Clamp32(d.bottom - originY_)}));
        }
        break;
      }
      case 27: b_.MoveTo(Pt(I(8), I(12))); break;
      case 54: b_.LineTo(Pt(I(8), I(12))); break;
      case 43: b_.Box(0, R(8)); break;
      case 42: b_.Box(1, R(8)); break;
      case 44: b_.Box(2, R(8), Clamp32(I(24) * ScaleX()), Clamp32(I(28) * ScaleY())); break;
      case 45: case 47: b_.ArcPie(type == 47, R(8), Pt(I(24), I(28)), Pt(I(32), I(36))); break;
      case 3: case 4: case 6: PolyRecord(type, false); break;
      case 86: case 87: case 89: PolyRecord(type, true); break;
      case 8: case 7: PolyPoly(type, false); break;
      case 91: case 90: PolyPoly(type, true); break;
      case 84: Text(true); break;
      case 83: Text(false); break;
      case 81: {
        // Added as doubles, because the sum of two 32-bit numbers from the file could overflow.
        const Point a = Pt(I(24), I(28)), s = Pt(static_cast<double>(I(24)) + I(72), static_cast<double>(I(28)) + I(76));
        b_.Picture({a.x, a.y, s.x, s.y}, Dib(U(48), U(52), U(56), U(60), I(32), I(36), I(40), I(44)), U(68));
        break;
      }
      case 76: case 77: {
        const Point a = Pt(I(24), I(28)), s = Pt(static_cast<double>(I(24)) + I(32), static_cast<double>(I(28)) + I(36));
        const uint32_t rop = U(40);
        if (U(88) == 0) {  // no bitmap: a fill with the brush
          // Only the plain copy of the brush is drawn; other operations without a bitmap are
          // passed over.
          if (rop == 0x00F00021) b_.FillRect({a.x, a.y, s.x, s.y});
          break;
        }
        // Record 77 gives the source its own size. Record 76 has none and takes the size of the
        // target.
        const int32_t ws = type == 77 ? I(100) : I(32), hs = type == 77 ? I(104) : I(36);
        b_.Picture({a.x, a.y, s.x, s.y}, Dib(U(84), U(88), U(92), U(96), I(44), I(48), ws, hs), rop);
        break;
      }
      default: break;  // not needed to draw the page
    }
  }

  struct Saved {
    int32_t mapMode;
    Point winOrg, winExt, vpOrg, vpExt;
    Xform world;
  };
  LeReader r_;
  Page &page_;
  Builder b_;
  std::vector<Obj> objects_;
  std::vector<Saved> saved_;
  int32_t devW_ = 1, devH_ = 1, mmW_ = 1, mmH_ = 1;
  double originX_ = 0, originY_ = 0;
  int32_t mapMode_ = 1;
  // Extents of 1 give a scale of 1 until the file sets its own.
  Point winOrg_, winExt_{1, 1}, vpOrg_, vpExt_{1, 1};
  Xform world_;
  size_t rec_ = 0, end_ = 0;
  bool inPath_ = false;
  size_t pathPoints_ = 0;
  std::vector<std::vector<Point>> figures_;
  Point pathPos_;
};

// ---- playing a page into a canvas ----

class Scaler {
 public:
  // Divides by the page's size, so both sides must be above 0; PlayPageInto tests that before
  // making one.
  Scaler(const Page &page, const Rect &t)
      : t_(t), sx_(static_cast<double>(t.Width()) / page.width), sy_(static_cast<double>(t.Height()) / page.height) {}
  Point P(Point p) const { return {Clamp32(t_.left + p.x * sx_), Clamp32(t_.top + p.y * sy_)}; }
  Rect R(const Rect &r) const {
    const Point a = P({r.left, r.top}), b = P({r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
  }
  std::vector<Point> Ps(const std::vector<Point> &ps) const {
    std::vector<Point> out;
    out.reserve(ps.size());
    for (const Point &p : ps) out.push_back(P(p));
    return out;
  }
  // Widths 0 and 1 are hairlines and stay as they are at any scale. Others use the mean of both
  // scales: width 10 at 0.5 and 0.3 becomes 4. They never fall below 1.
  int32_t W(int32_t w) const { return w <= 1 ? w : std::max(1, Clamp32(w * (sx_ + sy_) / 2)); }
  int32_t H(int32_t h) const { return std::max(1, Clamp32(h * sy_)); }
  std::vector<int32_t> Adv(const std::vector<int32_t> &adv) const { return ScaledAdvances(adv, sx_); }

 private:
  Rect t_;
  double sx_, sy_;
};

}  // namespace

MetafileKind SniffMetafile(const uint8_t *data, size_t size) {
  LeReader r(data, size);
  if (r.U32(0) == 0x9AC6CDD7) return MetafileKind::PlaceableWmf;
  // A plain WMF cannot match here: its type and its header size of 9 words make the first four
  // bytes 0x00090001 or 0x00090002. On a short file the read at 40 sets bad, which the next test
  // looks at.
  if (r.U32(0) == 1 && r.U32(40) == 0x464D4520) return MetafileKind::Emf;
  const uint32_t t = r.U16(0);
  if (!r.bad && (t == 1 || t == 2) && r.U16(2) == 9 && r.U16(4) >= 0x0100 && r.U16(4) <= 0x0300) return MetafileKind::Wmf;
  return MetafileKind::Unknown;
}

int32_t ReadMetafile(const uint8_t *data, size_t size, Page &out) {
  out = Page{};
  const MetafileKind kind = SniffMetafile(data, size);
  if (kind == MetafileKind::Unknown) return kMetaErrKind;
  // The readers write into out as they go, so each handler empties it again. Their exceptions end
  // here and callers see just an error id.
  try {
    if (kind == MetafileKind::Emf)
      EmfReader(data, size, out).Run();
    else
      WmfReader(data, size, out).Run();
    return 0;
  } catch (const Damaged &) {
    out = Page{};
    return kMetaErrDamaged;
  } catch (const WmfReader::Empty &) {
    out = Page{};
    return kMetaErrEmptyBox;
  } catch (const EmfReader::Empty &) {
    out = Page{};
    return kMetaErrEmptyBox;
  } catch (const std::bad_alloc &) {
    out = Page{};
    return kMetaErrDamaged;
  }
}

int32_t ReadMetafileFile(const std::string &sysName, Page &out) {
  out = Page{};
  std::vector<uint8_t> data;
  // The limit on the size keeps a huge file from being loaded whole.
  if (ReadWholeFile(sysName, data, PictureMemoryLimit) != 0) return kMetaErrOpen;
  return ReadMetafile(data.data(), data.size(), out);
}

void PlayPageInto(const Page &page, Canvas &canvas, const Rect &target) {
  if (page.width <= 0 || page.height <= 0 || target.Width() <= 0 || target.Height() <= 0) return;
  const Scaler s(page, target);
  // The save and the restore at the end enclose all played records, so the page's pens, fonts and
  // clips do not stay behind in the canvas.
  canvas.Save();
  canvas.SetClipRect(target);
  // Records are added straight to the canvas's list, past its drawing methods. Those with
  // coordinates, widths or font heights are scaled first; the rest are copied as they are.
  auto &out = canvas.page().records;
  for (const Record &rec : page.records) {
    std::visit(
        [&](const auto &r) {
          using T = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<T, RecPen>) {
            Pen p = r.pen;
            p.width = s.W(p.width);
            out.push_back(RecPen{p});
          } else if constexpr (std::is_same_v<T, RecFont>) {
            Font f = r.font;
            f.height = s.H(f.height);
            out.push_back(RecFont{f});
          } else if constexpr (std::is_same_v<T, RecMoveTo>) {
            out.push_back(RecMoveTo{s.P(r.p)});
          } else if constexpr (std::is_same_v<T, RecLineTo>) {
            out.push_back(RecLineTo{s.P(r.p)});
          } else if constexpr (std::is_same_v<T, RecPolyline>) {
            out.push_back(RecPolyline{s.Ps(r.points)});
          } else if constexpr (std::is_same_v<T, RecPolygon>) {
            out.push_back(RecPolygon{s.Ps(r.points)});
          } else if constexpr (std::is_same_v<T, RecRectangle> || std::is_same_v<T, RecEllipse> ||
                               std::is_same_v<T, RecFillRect>) {
            out.push_back(T{s.R(r.r)});
          } else if constexpr (std::is_same_v<T, RecRoundRect>) {
            // The corner is scaled as a rectangle from 0, 0. Taking the difference of its edges
            // removes the target's offset and leaves a plain size.
            const Rect c = s.R({0, 0, r.cornerWidth, r.cornerHeight});
            out.push_back(RecRoundRect{s.R(r.r), c.right - c.left, c.bottom - c.top});
          } else if constexpr (std::is_same_v<T, RecArc> || std::is_same_v<T, RecPie>) {
            out.push_back(T{s.R(r.r), s.P(r.radial1), s.P(r.radial2)});
          } else if constexpr (std::is_same_v<T, RecText>) {
            out.push_back(RecText{s.P(r.p), r.text, s.Adv(r.advances)});
          } else if constexpr (std::is_same_v<T, RecPicture>) {
            out.push_back(RecPicture{s.R(r.r), r.picture, r.transparent});
          } else if constexpr (std::is_same_v<T, RecClipRect>) {
            // A clip record replaces the clip set above, so without this intersection the page
            // could draw outside target. For the same reason the removal of a clip below turns
            // into a clip to target.
            out.push_back(RecClipRect{Intersect(Normal(s.R(r.r)), target)});
          } else if constexpr (std::is_same_v<T, RecClipNone>) {
            out.push_back(RecClipRect{target});
          } else {
            out.push_back(r);
          }
        },
        rec);
  }
  canvas.Restore();
}

int32_t PlayMetafile(const uint8_t *data, size_t size, Canvas &canvas, const Rect &target) {
  Page page;
  // The whole file is read before anything is played, so an error in the last record still leaves
  // the canvas untouched.
  if (int32_t e = ReadMetafile(data, size, page)) return e;
  PlayPageInto(page, canvas, target);
  return 0;
}

int32_t PlayMetafileFile(const std::string &sysName, Canvas &canvas, const Rect &target) {
  Page page;
  if (int32_t e = ReadMetafileFile(sysName, page)) return e;
  PlayPageInto(page, canvas, target);
  return 0;
}

}  // namespace vxgdi
