// Placeable WMF and EMF writers. One driver walks the page and keeps what the file's
// device context holds (objects in their slots, colours, saved levels); the two formats
// differ only in how a record is spelled.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "platform/gdi/VxLeBytes.h"
#include "platform/gdi/VxMetafile.h"
#include "platform/gdi/VxPictureIo.h"
#include "platform/os/osnames.h"

namespace vxgdi {

namespace {

// The pen a filled rectangle without outline is drawn with.
const Pen kNullPen{0, 0, PenStyle::Clear};

// A negative colour counts as no pen, just like the Clear style, so the places that choose a style
// code, a width or a dash rule have to ask here and not look at the style alone.
bool IsNullPen(const Pen &p) { return p.style == PenStyle::Clear || p.colour < 0; }
bool IsNullBrush(const Brush &b) { return b.style == BrushStyle::Clear || b.colour < 0; }
// Code 5 is the null pen. The other styles go out as their plain enum value, so the numbers of
// PenStyle must stay those the file formats use.
uint32_t PenStyleCode(const Pen &p) { return IsNullPen(p) ? 5 : static_cast<uint32_t>(p.style); }
// A negative colour, which stands for none, is written as 0, and the top byte is cut so that stray
// high bits cannot reach the file.
uint32_t ColourRef(Colour c) { return c < 0 ? 0 : static_cast<uint32_t>(c) & 0xFFFFFF; }

// The face name as a file carries it: the name the chart asked for, at most 31 bytes.
std::string FaceBytes(const Font &f) { return f.name.substr(0, 31); }
// The first font is taken by value so that its colour can be overwritten before the comparison.
// Colour is not part of a font object, it goes out as a text colour record, so two fonts that
// differ just in colour share one slot.
bool SameFontObject(Font a, const Font &b) {
  a.colour = b.colour;
  return a == b;
}

// 24-bit DIB (info header and bottom-up rows) of a picture; transparent pixels (alpha 0
// or the key colour) give a mask pair: mask white where left out, image black there.
struct Dib {
  std::vector<uint8_t> image, mask;  // mask empty = opaque
  int32_t width = 0, height = 0;
};

// EncodeBmp puts a 14-byte file header before the info header; metafile records want the rest
// alone. A picture that cannot be encoded gives an empty vector, which the driver takes as nothing
// to draw.
std::vector<uint8_t> DibOf(const Picture &pic) {
  std::vector<uint8_t> bmp;
  if (EncodeBmp(pic, bmp) != 0 || bmp.size() < 14) return {};
  return std::vector<uint8_t>(bmp.begin() + 14, bmp.end());  // without the file header
}

// The first pass looks for a left-out pixel. Without one a single opaque image is enough;
// otherwise two pictures of the same size are built, which the driver draws one over the other.
Dib MakeDib(const Picture &pic, Colour transparent) {
  Dib d;
  d.width = pic.width;
  d.height = pic.height;
  // The key is put in the byte order of the pixels, red high and blue low. The 0 used when there
  // is no key would equal black, so the test below also asks for transparent >= 0.
  const uint32_t key = transparent < 0 ? 0 : (static_cast<uint32_t>(RedOf(transparent)) << 16 |
                                                static_cast<uint32_t>(GreenOf(transparent)) << 8 |
                                                static_cast<uint32_t>(BlueOf(transparent)));
  auto hole = [&](uint32_t px) { return (px >> 24) == 0 || (transparent >= 0 && (px & 0xFFFFFF) == key); };
  bool any = false;
  for (uint32_t px : pic.pixels) any = any || hole(px);
  if (!any) {
    d.image = DibOf(pic);
    return d;
  }
  Picture img = pic, mask = pic;
  for (size_t i = 0; i < pic.pixels.size(); ++i) {
    const bool h = hole(pic.pixels[i]);
    // Partly transparent pixels become opaque: just alpha 0 makes a hole, and the 24-bit rows have
    // no room for alpha.
    img.pixels[i] = h ? 0xFF000000u : (pic.pixels[i] | 0xFF000000u);
    mask.pixels[i] = h ? 0xFFFFFFFFu : 0xFF000000u;
  }
  d.image = DibOf(img);
  d.mask = DibOf(mask);
  return d;
}

// Raster operations: replace the target, AND with it, OR with it. The last two, in that order,
// draw a picture with holes.
constexpr uint32_t kSrcCopy = 0x00CC0020, kSrcAnd = 0x008800C6, kSrcPaint = 0x00EE0086;

// How one format spells the records. Slots are 0-based here.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Begin(const Page &page) = 0;
  virtual void End() = 0;
  virtual void CreatePen(int slot, const Pen &p) = 0;
  virtual void CreateBrush(int slot, const Brush &b) = 0;
  virtual void CreateFont(int slot, const Font &f) = 0;
  // The object in the slot must have been created and not yet deleted; it replaces the selected
  // object of its own kind.
  virtual void Select(int slot) = 0;
  virtual void Delete(int slot) = 0;
  virtual void TextColour(Colour c) = 0;
  virtual void BkMode(bool opaque) = 0;
  virtual void BkColour(Colour c) = 0;
  virtual void Save() = 0;
  virtual void Restore() = 0;
  virtual void IntersectClip(const Rect &r) = 0;
  // False when the format cannot drop a clip (the driver then uses saved levels).
  virtual bool ResetClip() = 0;
  virtual void MoveTo(Point p) = 0;
  virtual void LineTo(Point p) = 0;
  virtual void Poly(bool polygon, const std::vector<Point> &pts) = 0;
  virtual void Box(int kind, const Rect &r, int32_t cw, int32_t ch) = 0;  // 0 rect, 1 ellipse, 2 round
  // The two points give the directions in which the arc starts and ends, seen from the centre of
  // the rectangle.
  virtual void ArcPie(bool pie, const Rect &r, Point a, Point b) = 0;
  virtual void Text(const RecText &t) = 0;
  // The bytes are a packed DIB, info header first and then the rows; w and h are its size in
  // pixels, while r is the target on the page.
  virtual void Dib(const Rect &r, const std::vector<uint8_t> &dib, int32_t w, int32_t h, uint32_t rop) = 0;
  // The largest number of object slots in use at one time. The driver raises it in NewSlot, and
  // End writes it into the header, so it must be final by then.
  size_t slotsUsed = 0;
};

// The colours start at -2 and not -1, so that a wanted colour of -1 still differs from the unknown
// state and gets written.
struct Held {  // what the file's device context holds; -1 = not known
  int pen = -1, brush = -1, font = -1;
  Colour text = -2, bk = -2;
  int opaque = -1;
};

// Two states are kept side by side: want_ is what the page asked for, held_ is what the file has
// been told. The Ensure methods compare the two and write a record just where they differ, so
// drawing code may call them freely before each shape.
class Driver {
 public:
  explicit Driver(Sink &s) : s_(s) {}

  // The order matters: open levels are restored first so that saves and restores balance, then the
  // remaining objects are deleted, and End comes last because it writes the closing record and the
  // totals.
  void Run(const Page &page) {
    s_.Begin(page);
    for (const Record &r : page.records) std::visit([this](const auto &rec) { On(rec); }, r);
    while (!frames_.empty()) PopFrame();
    // PopFrame has already deleted objects held by inner levels alone and cleared their live flag,
    // so this loop does not delete a slot twice.
    for (size_t i = 0; i < objects_.size(); ++i)
      if (objects_[i].live) s_.Delete(static_cast<int>(i));
    s_.End();
  }

 private:
  struct Object {
    bool live = false;
    int kind = 0;  // 0 pen, 1 brush, 2 font
    Pen pen;
    Brush brush;
    Font font;
  };
  // A copy of both states as they were at the save, so that a restore can tell what the file's
  // device context holds again without writing it anew.
  struct Frame {
    bool clip;  // a level of our own that holds a clip rectangle
    Held held;
    DcState want;
  };

  // State records: the wanted state changes and is written at once.
  void On(const RecPen &r) { want_.pen = r.pen, EnsurePen(want_.pen); }
  void On(const RecBrush &r) { want_.brush = r.brush, EnsureBrush(); }
  void On(const RecFont &r) { want_.font = r.font, EnsureFont(); }
  void On(const RecTextColour &r) { want_.textColour = r.colour, EnsureTextColour(); }
  void On(const RecBkMode &r) { want_.bkOpaque = r.opaque, EnsureBkMode(); }
  void On(const RecBkColour &r) { want_.bkColour = r.colour, EnsureBkColour(); }

  void On(const RecMoveTo &r) { s_.MoveTo(r.p); }
  void On(const RecLineTo &r) {
    ForLines();
    s_.LineTo(r.p);
  }
  void On(const RecPolyline &r) {
    ForLines();
    s_.Poly(false, r.points);
  }
  void On(const RecPolygon &r) {
    ForShapes();
    s_.Poly(true, r.points);
  }
  void On(const RecRectangle &r) {
    ForShapes();
    s_.Box(0, r.r, 0, 0);
  }
  void On(const RecEllipse &r) {
    ForShapes();
    s_.Box(1, r.r, 0, 0);
  }
  void On(const RecRoundRect &r) {
    ForShapes();
    s_.Box(2, r.r, r.cornerWidth, r.cornerHeight);
  }
  void On(const RecArc &r) {
    ForLines();
    s_.ArcPie(false, r.r, r.radial1, r.radial2);
  }
  void On(const RecPie &r) {
    ForShapes();
    s_.ArcPie(true, r.r, r.radial1, r.radial2);
  }
  // The null pen is selected without touching want_.pen. The next outlined shape finds that the
  // held pen differs from the wanted one and brings the page's pen back.
  void On(const RecFillRect &r) {
    EnsurePen(kNullPen);
    EnsureBrush();
    SolidFillOpaque();
    s_.Box(0, r.r, 0, 0);
  }
  void On(const RecText &r) {
    EnsureFont();
    EnsureTextColour();
    EnsureBkMode();
    // The background colour shows behind text in opaque mode alone, so in transparent mode the
    // record is left for later; want_ remembers it.
    if (want_.bkOpaque) EnsureBkColour();
    s_.Text(r);
  }
  void On(const RecPicture &r) {
    // A record without pixels writes nothing, and neither does one whose picture could not be
    // encoded, two lines down.
    if (!r.picture || r.picture->Empty()) return;
    const Dib d = MakeDib(*r.picture, r.transparent);
    if (d.image.empty()) return;
    if (d.mask.empty()) {
      s_.Dib(r.r, d.image, d.width, d.height, kSrcCopy);
    } else {
      // The mask must go first. In a hole, page AND white keeps the page and OR black changes
      // nothing; elsewhere page AND black gives 0 and OR puts the image pixel there. With the two
      // swapped the mask would wipe out the image.
      s_.Dib(r.r, d.mask, d.width, d.height, kSrcAnd);
      s_.Dib(r.r, d.image, d.width, d.height, kSrcPaint);
    }
  }
  void On(const RecClipRect &r) {
    // The call itself writes the reset record where the format has one, so the new rectangle
    // replaces the old clip and does not shrink it.
    if (s_.ResetClip()) {
      s_.IntersectClip(r.r);
      return;
    }
    // No way to drop a clip in this format: each clip lives in a saved level of its own.
    if (!frames_.empty() && frames_.back().clip) PopFrame();
    // The earlier clip level was popped just above, so the new rectangle is cut from the clip that
    // held before it. Without that pop two clips in a row would leave their intersection.
    PushFrame(true);
    s_.IntersectClip(r.r);
  }
  void On(const RecClipNone &) {
    if (s_.ResetClip()) return;
    if (!frames_.empty() && frames_.back().clip) PopFrame();
  }
  void On(const RecSave &) { PushFrame(false); }
  void On(const RecRestore &) {
    // The page's restore drops the clip levels above its save, then the save itself.
    while (!frames_.empty() && frames_.back().clip) PopFrame();
    // A restore without a matching save finds no frame and writes nothing, which keeps the saved
    // levels in the file balanced.
    if (!frames_.empty()) PopFrame();
  }

  // The states are copied as they stand at the save record. Objects named in the copy count as
  // used in Collect until the frame is popped.
  void PushFrame(bool clip) {
    frames_.push_back({clip, held_, want_});
    s_.Save();
  }
  void PopFrame() {
    const Frame f = frames_.back();
    frames_.pop_back();
    s_.Restore();
    held_ = f.held;
    // A clip level is the driver's own and the page knows nothing of it, so a pen or colour set
    // inside it stays wanted. held_ goes back to the older values, and the next Ensure call writes
    // the difference. A save of the page brings back the wanted state too.
    if (!f.clip) want_ = f.want;
    // Objects selected inside the popped level alone have now lost their last holder and can be
    // deleted; before the restore they were still selected.
    Collect();
  }

  // The gaps of a dashed pen at most one unit wide are painted in the background colour when the
  // mode is opaque, so such a pen needs mode and colour settled as well. Solid, null and wider
  // pens skip this.
  void ForLines() {
    EnsurePen(want_.pen);
    const Pen &p = want_.pen;
    if (p.width <= 1 && !IsNullPen(p) && p.style != PenStyle::Solid) {
      EnsureBkMode();
      if (want_.bkOpaque) EnsureBkColour();
    }
  }
  void ForShapes() {
    ForLines();
    EnsureBrush();
    SolidFillOpaque();
  }
  // A solid fill looks the same in either background mode, but some readers (libwmf) fill
  // in a transparent one at half opacity: a shape after a text came out pale. Opaque again
  // for it, unless a dashed outline's gaps need the mode.
  void SolidFillOpaque() {
    // The pen in the file counts here, not the wanted one: a filled rectangle has just selected
    // the null pen, and a dashed wanted pen must not keep its fill transparent.
    const Pen &p = held_.pen >= 0 ? objects_[held_.pen].pen : want_.pen;
    if (held_.opaque != 0 || want_.brush.style != BrushStyle::Solid) return;
    if (p.width <= 1 && !IsNullPen(p) && p.style != PenStyle::Solid) return;
    // want_ is left alone, so a later text or dashed line that wants the transparent mode sees the
    // difference and writes it again.
    held_.opaque = 1;
    s_.BkMode(true);
  }

  // Takes the lowest free slot, which is more than thrift: a WMF create record carries no slot
  // number, and a reader puts the object into its lowest free slot. Both counts must agree or
  // later selects hit the wrong object.
  int NewSlot() {
    for (size_t i = 0; i < objects_.size(); ++i)
      if (!objects_[i].live) return static_cast<int>(i);
    objects_.emplace_back();
    s_.slotsUsed = objects_.size();
    return static_cast<int>(objects_.size() - 1);
  }
  // Deletes objects no level of the device context holds any more.
  void Collect() {
    for (size_t i = 0; i < objects_.size(); ++i) {
      if (!objects_[i].live) continue;
      const int id = static_cast<int>(i);
      bool used = held_.pen == id || held_.brush == id || held_.font == id;
      // Saved levels count as holders too, because a restore selects their objects again without a
      // create record.
      for (const Frame &f : frames_) used = used || f.held.pen == id || f.held.brush == id || f.held.font == id;
      if (!used) {
        s_.Delete(id);
        objects_[i].live = false;
      }
    }
  }
  // The new object is created and selected before the old one is deleted, so no selected object is
  // removed. With pen A in slot 0, pen B goes to slot 1, slot 0 is freed, and the next object
  // takes slot 0.
  void EnsurePen(const Pen &p) {
    if (held_.pen >= 0 && objects_[held_.pen].pen == p) return;
    const int slot = NewSlot();
    // The entry must be marked live before Collect runs and before another slot is asked for,
    // otherwise the slot would be handed out twice.
    objects_[slot] = Object{true, 0, p, {}, {}};
    s_.CreatePen(slot, p);
    s_.Select(slot);
    held_.pen = slot;
    Collect();
  }
  void EnsureBrush() {
    if (held_.brush >= 0 && objects_[held_.brush].brush == want_.brush) return;
    const int slot = NewSlot();
    objects_[slot] = Object{true, 1, {}, want_.brush, {}};
    s_.CreateBrush(slot, want_.brush);
    s_.Select(slot);
    held_.brush = slot;
    Collect();
  }
  void EnsureFont() {
    // Compared without the colour, so a change of text colour alone creates no font object;
    // EnsureTextColour deals with it.
    if (held_.font >= 0 && SameFontObject(objects_[held_.font].font, want_.font)) return;
    const int slot = NewSlot();
    objects_[slot] = Object{true, 2, {}, {}, want_.font};
    s_.CreateFont(slot, want_.font);
    s_.Select(slot);
    held_.font = slot;
    Collect();
  }
  void EnsureTextColour() {
    if (held_.text == want_.textColour) return;
    held_.text = want_.textColour;
    s_.TextColour(want_.textColour);
  }
  void EnsureBkMode() {
    // The unknown state -1 equals neither 0 nor 1, so the first call writes a record whatever mode
    // is wanted.
    if (held_.opaque == (want_.bkOpaque ? 1 : 0)) return;
    held_.opaque = want_.bkOpaque ? 1 : 0;
    s_.BkMode(want_.bkOpaque);
  }
  void EnsureBkColour() {
    if (held_.bk == want_.bkColour) return;
    held_.bk = want_.bkColour;
    s_.BkColour(want_.bkColour);
  }

  // Held by reference: the sink must outlive the driver, and its bytes are read by the caller
  // after Run.
  Sink &s_;
  std::vector<Object> objects_;
  std::vector<Frame> frames_;
  Held held_;
  DcState want_;
};

// The physical size in 0.01 mm; 0 takes the extent at 0.1 mm a unit. It is held between
// 0.02 mm, the least frame a reader takes for a page, and 2 km, the most the reference
// device's micrometres hold in 32 bits.
constexpr int64_t kPhysMin = 2, kPhysMax = 200000000;
// An extent of 2000 units without a given size becomes 20000, that is 200 mm. The product is
// formed in 64 bits, since ten times a large extent would overflow 32 before the clamp could act.
int32_t Phys(int32_t mm, int32_t extent) {
  return static_cast<int32_t>(std::clamp<int64_t>(mm > 0 ? mm : int64_t{extent} * 10, kPhysMin, kPhysMax));
}
int32_t PhysWidth(const Page &p) { return Phys(p.mmWidth, p.width); }
int32_t PhysHeight(const Page &p) { return Phys(p.mmHeight, p.height); }
// One less, held at the least int32.
int32_t Less1(int32_t v) { return v == INT32_MIN ? v : v - 1; }

// ---- WMF ----

class WmfSink : public Sink {
 public:
  // The whole file grows in this buffer, and sizes and totals are patched in afterwards, so
  // offsets into it stay valid until the caller moves the bytes out.
  LeWriter w;

  void Begin(const Page &page) override {
    // Placeable header: key, handle, box, units per inch, reserved, checksum.
    const int64_t boxW = std::clamp<int64_t>(std::llround(PhysWidth(page) / 10.0), 1, 32767);
    const int64_t boxH = std::clamp<int64_t>(std::llround(PhysHeight(page) / 10.0), 1, 32767);
    w.U32(0x9AC6CDD7);
    w.U16(0);
    w.I16(0), w.I16(0), w.I16(boxW), w.I16(boxH);
    // Units per inch: 254 makes one box unit 0.1 mm, which is why the sizes above are divided by
    // ten. A page 21000 wide (210 mm) gets a box of 2100.
    w.U16(254);
    w.U32(0);
    uint32_t sum = 0;
    // The checksum is the XOR of the ten 16-bit words before it, so it must be computed after the
    // 20 bytes are written and before anything else follows.
    for (size_t i = 0; i < 20; i += 2) sum ^= w.bytes[i] | w.bytes[i + 1] << 8;
    w.U16(sum);
    // Standard header; size, objects and largest record are filled in at the end.
    w.U16(1), w.U16(9), w.U16(0x0300), w.U32(0), w.U16(0), w.U32(0), w.U16(0);
    Rec(0x0103, {8});  // anisotropic
    Rec(0x020B, {0, 0});
    // The window extent carries the page's own units, so coordinates are written unchanged. WMF
    // parameters run in reverse order, y before x, here and in the records below.
    Rec(0x020C, {page.height, page.width});
    Rec(0x012E, {0});  // top-left reference, the pen position left alone
    Rec(0x0106, {1});  // polygons filled alternate
  }
  void End() override {
    Rec(0x0000, {});
    // The size counts 16-bit words from the standard header on, so the 22 bytes of the placeable
    // header are left out and the end record just written is included.
    const size_t words = (w.Size() - 22) / 2;
    w.PutU32(22 + 6, static_cast<uint32_t>(words));
    w.PutU16(22 + 10, static_cast<uint32_t>(slotsUsed));
    w.PutU32(22 + 12, maxRecord_);
  }
  // The slot is ignored because the record has no field for it; the reader finds the same number
  // by counting.
  void CreatePen(int, const Pen &p) override {
    Start(0x02FA);
    w.U16(PenStyleCode(p));
    w.I16(IsNullPen(p) ? 0 : p.width), w.I16(0);
    w.U32(ColourRef(p.colour));
    Finish();
  }
  void CreateBrush(int, const Brush &b) override {
    Start(0x02FC);
    w.U16(IsNullBrush(b) ? 1 : 0);
    w.U32(ColourRef(b.colour));
    w.U16(0);
    Finish();
  }
  void CreateFont(int, const Font &f) override {
    Start(0x02FB);
    // A negative height asks for the character height and not the cell height. It is widened to 64
    // bits before the minus sign.
    w.I16(-int64_t{f.height}), w.I16(0), w.I16(f.escapement), w.I16(f.orientation), w.I16(f.Weight());
    w.U8((f.style & kItalic) ? 1 : 0), w.U8((f.style & kUnderline) ? 1 : 0), w.U8((f.style & kStrikeOut) ? 1 : 0);
    w.U8(0);                          // ANSI character set
    w.U8(f.escapement ? 7 : 0);       // rotated text: TrueType only
    w.U8(0), w.U8(0), w.U8(0);
    const std::string face = FaceBytes(f);
    w.Bytes(reinterpret_cast<const uint8_t *>(face.data()), face.size());
    w.U8(0);
    // Records are measured in whole words, so an odd number of name bytes needs one more byte.
    w.Pad(2);
    Finish();
  }
  void Select(int slot) override { Rec(0x012D, {slot}); }
  void Delete(int slot) override { Rec(0x01F0, {slot}); }
  void TextColour(Colour c) override { RecColour(0x0209, c); }
  void BkMode(bool opaque) override { Rec(0x0102, {opaque ? 2 : 1}); }
  void BkColour(Colour c) override { RecColour(0x0201, c); }
  void Save() override { Rec(0x001E, {}); }
  // -1 means the level saved last, so restores must come in the reverse order of the saves.
  void Restore() override { Rec(0x0127, {-1}); }
  void IntersectClip(const Rect &r) override { Rec(0x0416, {r.bottom, r.right, r.top, r.left}); }
  bool ResetClip() override { return false; }
  void MoveTo(Point p) override { Rec(0x0214, {p.y, p.x}); }
  void LineTo(Point p) override { Rec(0x0213, {p.y, p.x}); }
  void Poly(bool polygon, const std::vector<Point> &pts) override {
    // The count is a signed 16-bit field; points past 32767 are dropped so that count and data
    // agree.
    const size_t n = std::min<size_t>(pts.size(), 0x7FFF);
    Start(polygon ? 0x0324 : 0x0325);
    w.U16(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) w.I16(pts[i].x), w.I16(pts[i].y);
    Finish();
  }
  void Box(int kind, const Rect &r, int32_t cw, int32_t ch) override {
    if (kind == 2)
      Rec(0x061C, {ch, cw, r.bottom, r.right, r.top, r.left});
    else
      Rec(kind == 0 ? 0x041B : 0x0418, {r.bottom, r.right, r.top, r.left});
  }
  void ArcPie(bool pie, const Rect &r, Point a, Point b) override {
    Rec(pie ? 0x081A : 0x0817, {b.y, b.x, a.y, a.x, r.bottom, r.right, r.top, r.left});
  }
  void Text(const RecText &t) override {
    const size_t n = std::min<size_t>(t.text.size(), 0x7FFF);
    Start(0x0A32);
    w.I16(t.p.y), w.I16(t.p.x), w.U16(static_cast<uint32_t>(n)), w.U16(0);
    w.Bytes(reinterpret_cast<const uint8_t *>(t.text.data()), n);
    w.Pad(2);
    // One advance is written for each character. Where the record has fewer advances than
    // characters the rest are 0, so the array keeps the length a reader expects.
    for (size_t i = 0; i < n; ++i) w.I16(i < t.advances.size() ? t.advances[i] : 0);
    Finish();
  }
  void Dib(const Rect &r, const std::vector<uint8_t> &dib, int32_t wd, int32_t ht, uint32_t rop) override {
    Start(0x0F43);
    w.U32(rop);
    w.U16(0);  // RGB colours
    w.I16(ht), w.I16(wd), w.I16(0), w.I16(0);
    w.I16(r.Height()), w.I16(r.Width()), w.I16(r.top), w.I16(r.left);
    w.Bytes(dib.data(), dib.size());
    w.Pad(2);
    Finish();
  }

 private:
  void Start(uint32_t fn) {
    start_ = w.Size();
    w.U32(0);
    w.U16(fn);
  }
  void Finish() {
    // The size covers the record's own 6-byte head: two parameters give 10 bytes, so 5 words. The
    // division would lose an odd byte, hence the padding before Finish.
    const uint32_t words = static_cast<uint32_t>((w.Size() - start_) / 2);
    w.PutU32(start_, words);
    maxRecord_ = std::max(maxRecord_, words);
  }
  void Rec(uint32_t fn, std::initializer_list<int64_t> params) {
    Start(fn);
    for (int64_t p : params) w.I16(p);
    Finish();
  }
  // A colour takes 32 bits and so cannot go through Rec, which writes 16-bit parameters.
  void RecColour(uint32_t fn, Colour c) {
    Start(fn);
    w.U32(ColourRef(c));
    Finish();
  }
  size_t start_ = 0;
  uint32_t maxRecord_ = 0;
};

// ---- EMF ----

class EmfSink : public Sink {
 public:
  LeWriter w;

  void Begin(const Page &page) override {
    const int32_t mmW = PhysWidth(page), mmH = PhysHeight(page);
    // Device units are 0.1 mm, so 21000 gives 2100. At least one unit is kept, since a size of 2
    // would round to 0 and leave an empty viewport.
    devW_ = std::max<int32_t>(1, static_cast<int32_t>(std::lround(mmW / 10.0)));
    devH_ = std::max<int32_t>(1, static_cast<int32_t>(std::lround(mmH / 10.0)));
    // Reference device: 10 units a millimetre, as large as the page.
    const int32_t refMmW = std::max<int32_t>(1, (mmW + 99) / 100), refMmH = std::max<int32_t>(1, (mmH + 99) / 100);
    Start(1);
    // The bounds include their last unit, hence one less than the size.
    w.I32(0), w.I32(0), w.I32(devW_ - 1), w.I32(devH_ - 1);  // bounds
    w.I32(0), w.I32(0), w.I32(mmW - 1), w.I32(mmH - 1);      // frame, inclusive
    w.U32(0x464D4520);
    w.U32(0x10000);
    w.U32(0);  // bytes, filled in at the end
    w.U32(0);  // records
    w.U16(0);  // handles
    w.U16(0);
    w.U32(0), w.U32(0), w.U32(0);  // description, palette
    w.I32(refMmW * 10), w.I32(refMmH * 10);
    w.I32(refMmW), w.I32(refMmH);
    w.U32(0), w.U32(0), w.U32(0);  // pixel format, OpenGL
    // The same device size in micrometres. The upper limit in Phys makes refMmW at most 2000000,
    // and times 1000 that is 2000000000, which still fits in 32 bits.
    w.I32(refMmW * 1000), w.I32(refMmH * 1000);
    Finish();
    Rec(17, {8});  // anisotropic
    Rec(10, {0, 0});
    Rec(9, {page.width, page.height});
    Rec(12, {0, 0});
    // Window extent against viewport extent gives the scale: page units go in, units of 0.1 mm
    // come out.
    Rec(11, {devW_, devH_});
    Rec(22, {0});
    Rec(19, {1});
  }
  void End() override {
    Start(14);
    w.U32(0), w.U32(16), w.U32(20);
    Finish();
    // Patched after the end record is finished, so that both the byte total and the record count
    // include it. The offsets 48, 52 and 56 are the places Begin left at 0.
    w.PutU32(48, static_cast<uint32_t>(w.Size()));
    w.PutU32(52, records_);
    // One more than the slots used, because handle 0 belongs to the metafile itself. For the same
    // reason object records write slot + 1.
    w.PutU16(56, static_cast<uint32_t>(slotsUsed + 1));
  }
  void CreatePen(int slot, const Pen &p) override {
    Rec(38, {slot + 1, PenStyleCode(p), IsNullPen(p) ? 0 : p.width, 0, ColourRef(p.colour)});
  }
  void CreateBrush(int slot, const Brush &b) override {
    Rec(39, {slot + 1, IsNullBrush(b) ? 1 : 0, ColourRef(b.colour), 0});
  }
  void CreateFont(int slot, const Font &f) override {
    Start(82);
    w.U32(slot + 1);
    w.I32(-f.height), w.I32(0), w.I32(f.escapement), w.I32(f.orientation), w.I32(f.Weight());
    w.U8((f.style & kItalic) ? 1 : 0), w.U8((f.style & kUnderline) ? 1 : 0), w.U8((f.style & kStrikeOut) ? 1 : 0);
    w.U8(0), w.U8(f.escapement ? 7 : 0), w.U8(0), w.U8(0), w.U8(0);
    const std::string face = FaceBytes(f);
    // The name field has a fixed length of 32 characters. FaceBytes gives at most 31, so at least
    // one closing zero remains.
    for (size_t i = 0; i < 32; ++i) w.U16(i < face.size() ? OsAnsiToUnicode(static_cast<unsigned char>(face[i])) : 0);
    Finish();
  }
  void Select(int slot) override { Rec(37, {slot + 1}); }
  void Delete(int slot) override { Rec(40, {slot + 1}); }
  void TextColour(Colour c) override { Rec(24, {ColourRef(c)}); }
  void BkMode(bool opaque) override { Rec(18, {opaque ? 2 : 1}); }
  void BkColour(Colour c) override { Rec(25, {ColourRef(c)}); }
  void Save() override { Rec(33, {}); }
  void Restore() override { Rec(34, {-1}); }
  void IntersectClip(const Rect &r) override { Rec(30, {r.left, r.top, r.right, r.bottom}); }
  bool ResetClip() override {
    Rec(75, {0, 5});  // no region data, copy: back to no clip
    return true;
  }
  void MoveTo(Point p) override { Rec(27, {p.x, p.y}); }
  void LineTo(Point p) override { Rec(54, {p.x, p.y}); }
  void Poly(bool polygon, const std::vector<Point> &pts) override {
    Start(polygon ? 3 : 4);
    Bounds(pts);
    w.U32(static_cast<uint32_t>(pts.size()));
    for (const Point &p : pts) w.I32(p.x), w.I32(p.y);
    Finish();
  }
  void Box(int kind, const Rect &r, int32_t cw, int32_t ch) override {
    if (kind == 2)
      Rec(44, {r.left, r.top, r.right, r.bottom, cw, ch});
    else
      Rec(kind == 0 ? 43 : 42, {r.left, r.top, r.right, r.bottom});
  }
  void ArcPie(bool pie, const Rect &r, Point a, Point b) override {
    Rec(pie ? 47 : 45, {r.left, r.top, r.right, r.bottom, a.x, a.y, b.x, b.y});
  }
  void Text(const RecText &t) override {
    const size_t n = t.text.size();
    Start(84);
    w.I32(0), w.I32(0), w.I32(-1), w.I32(-1);  // bounds not computed
    w.U32(1);                                  // compatible graphics mode
    w.F32(0), w.F32(0);
    w.I32(t.p.x), w.I32(t.p.y);
    w.U32(static_cast<uint32_t>(n));
    // The string starts 76 bytes into the record, right after the fixed fields, and is rounded up
    // to 4 bytes: 3 characters take 6 bytes, so 8, and the advances start at 84. This must match
    // the Pad call after the string.
    const uint32_t offString = 76, strBytes = static_cast<uint32_t>((n * 2 + 3) / 4 * 4);
    w.U32(offString);
    w.U32(0);
    w.I32(0), w.I32(0), w.I32(-1), w.I32(-1);
    w.U32(offString + strBytes);
    for (char c : t.text) w.U16(OsAnsiToUnicode(static_cast<unsigned char>(c)));
    w.Pad(4);
    for (size_t i = 0; i < n; ++i) w.I32(i < t.advances.size() ? t.advances[i] : 0);
    Finish();
  }
  void Dib(const Rect &r, const std::vector<uint8_t> &dib, int32_t wd, int32_t ht, uint32_t rop) override {
    Start(81);
    // The bounds are inclusive, so right and bottom are one less; the target size further down
    // uses the full width and height.
    w.I32(r.left), w.I32(r.top), w.I32(Less1(r.right)), w.I32(Less1(r.bottom));
    w.I32(r.left), w.I32(r.top), w.I32(0), w.I32(0), w.I32(wd), w.I32(ht);
    // The fixed fields take 80 bytes, the info header 40 more, so the pixel rows start at 120.
    // Adding a field above moves these offsets.
    const uint32_t header = 40, offBmi = 80;
    w.U32(offBmi), w.U32(header), w.U32(offBmi + header), w.U32(static_cast<uint32_t>(dib.size() - header));
    w.U32(0);  // RGB colours
    w.U32(rop);
    w.I32(r.Width()), w.I32(r.Height());
    w.Bytes(dib.data(), dib.size());
    w.Pad(4);
    Finish();
  }

 private:
  void Start(uint32_t type) {
    start_ = w.Size();
    w.U32(type);
    w.U32(0);
  }
  void Finish() {
    w.Pad(4);
    // The size is taken after padding, in bytes and with the 8-byte head. Each record has to pass
    // through here, as the header's record count is raised on the next line.
    w.PutU32(start_ + 4, static_cast<uint32_t>(w.Size() - start_));
    ++records_;
  }
  void Rec(uint32_t type, std::initializer_list<int64_t> params) {
    Start(type);
    // The cast keeps the low 32 bits, so a negative coordinate goes out in two's complement and
    // reads back unchanged.
    for (int64_t p : params) w.U32(static_cast<uint32_t>(p));
    Finish();
  }
  void Bounds(const std::vector<Point> &pts) {
    // Without points the box stays 0, 0, -1, -1, the usual spelling of an empty rectangle.
    Rect b{0, 0, -1, -1};
    if (!pts.empty()) {
      b = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
      for (const Point &p : pts) {
        b.left = std::min(b.left, p.x), b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x), b.bottom = std::max(b.bottom, p.y);
      }
    }
    w.I32(b.left), w.I32(b.top), w.I32(b.right), w.I32(b.bottom);
  }
  size_t start_ = 0;
  uint32_t records_ = 0;
  int32_t devW_ = 1, devH_ = 1;
};

}  // namespace

int32_t EncodePlaceableWmf(const Page &page, std::vector<uint8_t> &out) {
  out.clear();
  if (page.width <= 0 || page.height <= 0) return kMetaErrEmpty;
  WmfSink sink;
  Driver(sink).Run(page);
  // The bytes are moved out once the driver is done, as the totals in the header are right just
  // after End.
  out = std::move(sink.w.bytes);
  return 0;
}

int32_t EncodeEmf(const Page &page, std::vector<uint8_t> &out) {
  out.clear();
  if (page.width <= 0 || page.height <= 0) return kMetaErrEmpty;
  EmfSink sink;
  Driver(sink).Run(page);
  out = std::move(sink.w.bytes);
  return 0;
}

int32_t WritePlaceableWmf(const Page &page, const std::string &sysName) {
  std::vector<uint8_t> bytes;
  // Encoding comes first, so a page without extent returns its error before a file is touched.
  if (int32_t e = EncodePlaceableWmf(page, bytes)) return e;
  return WriteWholeFile(bytes, sysName) ? kMetaErrWrite : 0;
}

int32_t WriteEmf(const Page &page, const std::string &sysName) {
  std::vector<uint8_t> bytes;
  if (int32_t e = EncodeEmf(page, bytes)) return e;
  return WriteWholeFile(bytes, sysName) ? kMetaErrWrite : 0;
}

}  // namespace vxgdi
