// Metafile writers and reader: hand-written bytes of a tiny page in both formats, pages
// read back into the same drawing, headers for every paper, bad files refused.
#include "platform/gdi/VxMetafile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <fstream>
#include <sstream>

#include "common/vx_test_page.h"
#include "common/vx_tmpdir.h"
#include "platform/gdi/VxFonts.h"
#include "platform/gdi/VxLeBytes.h"

using namespace vxgdi;

namespace {

// Hex bytes; anything after '#' up to the end of a line is a comment.
std::vector<uint8_t> Hex(const std::string &text) {
  // The digits are gathered first and paired afterwards, so spaces and line breaks may stand
  // anywhere and serve only the reader: "D7 CD" and "D7CD" give the same two bytes.
  std::vector<uint8_t> out;
  std::string digits;
  bool comment = false;
  for (char c : text) {
    if (c == '#') comment = true;
    if (c == '\n') comment = false;
    // The cast matters: isxdigit is undefined for a negative char.
    if (!comment && std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  // Two digits make a byte; a single digit left over at the end is dropped.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// Sixteen bytes to a line, so that when two dumps differ the message shows the lines concerned and
// not two long byte lists.
std::string Dump(const std::vector<uint8_t> &b) {
  std::ostringstream s;
  for (size_t i = 0; i < b.size(); ++i) {
    // Room for two digits and the terminating zero.
    char h[4];
    std::snprintf(h, sizeof h, "%02X", b[i]);
    s << h << ((i % 16 == 15) ? "\n" : " ");
  }
  return s.str();
}

// A line, a rectangle and a text on a page of 100 x 50 units, 10 x 5 mm.
Page TinyPage() {
  // Logical size first, then the physical one in 0.01 mm, so a unit is 0.1 mm both ways.
  Page p{100, 50, 1000, 500, {}};
  p.records = {RecPen{Pen{}},
               RecMoveTo{{10, 10}},
               RecLineTo{{90, 10}},
               RecBrush{Brush{}},
               RecRectangle{{20, 20, 60, 40}},
               RecFont{Font{}},
               RecTextColour{kBlack},
               RecBkMode{false},
               RecText{{10, 30}, "Hi", {20, 10}}};
  return p;
}

// The 22-byte placeable header and the 18-byte WMF header put the first record at offset 40. Sizes
// are in words and leave out the placeable header: 124 * 2 + 22 = 270 bytes in all. The checksum
// is the exclusive or of the ten words before it: CDD7 ^ 9AC6 = 5711, with 0064, 0032 and 00FE it
// becomes 57B9, stored low byte first. A change to the box or the inch changes it too.
const char *kTinyWmf = R"(
D7 CD C6 9A  0000  0000 0000 6400 3200  FE00  00000000  B957   # placeable: box 10 x 5 mm at 254 a inch
0100 0900 0003  7C000000  0300  0F000000  0000                  # memory, 124 words, 3 objects, largest 15
04000000 0301 0800                  # map mode anisotropic
05000000 0B02 0000 0000             # window origin 0,0
05000000 0C02 3200 6400             # window extent 100 x 50
04000000 2E01 0000                  # text align top-left
04000000 0601 0100                  # polygons filled alternate
08000000 FA02 0000 0100 0000 00000000   # pen solid 1 black
04000000 2D01 0000                  # select 0
05000000 1402 0A00 0A00             # move to 10,10
05000000 1302 0A00 5A00             # line to 90,10
07000000 FC02 0000 FFFFFF00 0000    # brush solid white
04000000 2D01 0100                  # select 1
07000000 1B04 2800 3C00 1400 1400   # rectangle 20,20,60,40
0F000000 FB02 DDFF 0000 0000 0000 9001 00 00 00 00 00 00 00 00 41 72 69 61 6C 00   # Arial, em 35
04000000 2D01 0200                  # select 2
05000000 0902 00000000              # text colour black
04000000 0201 0100                  # background transparent
0A000000 320A 1E00 0A00 0200 0000 48 69 1400 0A00   # "Hi" at 10,30 with advances 20, 10
04000000 F001 0000   04000000 F001 0100   04000000 F001 0200   # delete the three objects
03000000 0000                       # end
)";

// Sizes here are in bytes and multiples of four. The header's totals cover everything, header and
// end record included, so a record added to the list changes both 624 and 24. The three objects
// are numbered from 1, as index 0 is reserved, which makes 4 handles. The text record is 80 bytes
// up to its advances and 8 for two of them, hence 0x58.
const char *kTinyEmf = R"(
01000000 6C000000  00000000 00000000 63000000 31000000   # header: bounds 0,0,99,49
00000000 00000000 E7030000 F3010000   # frame 0,0,999,499 (0.01 mm)
20454D46 00000100 70020000 18000000 0400 0000   # signature, version, 624 bytes, 24 records, 4 handles
00000000 00000000 00000000            # no description, no palette
64000000 32000000 0A000000 05000000   # reference device 100 x 50 units on 10 x 5 mm
00000000 00000000 00000000 10270000 88130000   # no pixel format, no OpenGL, micrometres
11000000 0C000000 08000000            # map mode anisotropic
0A000000 10000000 00000000 00000000   # window origin
09000000 10000000 64000000 32000000   # window extent 100 x 50
0C000000 10000000 00000000 00000000   # viewport origin
0B000000 10000000 64000000 32000000   # viewport extent 100 x 50
16000000 0C000000 00000000            # text align top-left
13000000 0C000000 01000000            # polygons filled alternate
26000000 1C000000 01000000 00000000 01000000 00000000 00000000   # pen 1: solid, 1, black
25000000 0C000000 01000000            # select 1
1B000000 10000000 0A000000 0A000000   # move to 10,10
36000000 10000000 5A000000 0A000000   # line to 90,10
27000000 18000000 02000000 00000000 FFFFFF00 00000000   # brush 2: solid white
25000000 0C000000 02000000
2B000000 18000000 14000000 14000000 3C000000 28000000   # rectangle 20,20,60,40
52000000 68000000 03000000 DDFFFFFF 00000000 00000000 00000000 90010000 00 00 00 00 00 00 00 00
  4100 7200 6900 6100 6C00 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000
  0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000   # font 3: Arial, em 35
25000000 0C000000 03000000
18000000 0C000000 00000000            # text colour black
12000000 0C000000 01000000            # background transparent
54000000 58000000 00000000 00000000 FFFFFFFF FFFFFFFF 01000000 00000000 00000000
  0A000000 1E000000 02000000 4C000000 00000000 00000000 00000000 FFFFFFFF FFFFFFFF 50000000
  4800 6900  14000000 0A000000        # "Hi" at 10,30 in UTF-16, advances 20, 10
28000000 0C000000 01000000  28000000 0C000000 02000000  28000000 0C000000 03000000
0E000000 14000000 00000000 10000000 14000000   # end
)";

// Holds the writer to exact bytes, so a change in record order, padding or a header total shows
// here even if our own reader would accept it.
TEST(Metafile, TinyPageWmfBytes) {
  std::vector<uint8_t> out;
  ASSERT_EQ(EncodePlaceableWmf(TinyPage(), out), 0);
  EXPECT_EQ(Dump(out), Dump(Hex(kTinyWmf)));
}

TEST(Metafile, TinyPageEmfBytes) {
  std::vector<uint8_t> out;
  ASSERT_EQ(EncodeEmf(TinyPage(), out), 0);
  EXPECT_EQ(Dump(out), Dump(Hex(kTinyEmf)));
}

// What each drawing record draws with: the record and the state it uses.
std::vector<std::string> Drawn(const Page &page) {
  // Replays the page and notes, for each shape, text or picture, the state in force at that
  // moment. Two pages compare equal when they draw the same, even if one sets its pens, fonts or
  // colours in other places or more often.
  std::vector<std::string> out;
  DcState s;
  std::vector<DcState> saved;
  for (const Record &r : page.records) {
    std::visit(
        [&](const auto &x) {
          using T = std::decay_t<decltype(x)>;
          // State records only change s and add no line of their own.
          if constexpr (std::is_same_v<T, RecPen>) s.pen = x.pen;
          else if constexpr (std::is_same_v<T, RecBrush>) s.brush = x.brush;
          else if constexpr (std::is_same_v<T, RecFont>) s.font = x.font;
          else if constexpr (std::is_same_v<T, RecTextColour>) s.textColour = x.colour;
          else if constexpr (std::is_same_v<T, RecBkMode>) s.bkOpaque = x.opaque;
          else if constexpr (std::is_same_v<T, RecBkColour>) s.bkColour = x.colour;
          else if constexpr (std::is_same_v<T, RecClipRect>) s.clipped = true, s.clip = x.r;
          else if constexpr (std::is_same_v<T, RecClipNone>) s.clipped = false;
          else if constexpr (std::is_same_v<T, RecSave>) saved.push_back(s);
          else if constexpr (std::is_same_v<T, RecRestore>) {
            // A restore without a matching save leaves the state as it is.
            if (!saved.empty()) s = saved.back(), saved.pop_back();
          } else if constexpr (std::is_same_v<T, RecMoveTo>) {
          } else {
            std::string line = Describe(Record(x));
            // Decides what belongs in the line: lines and arcs use the pen, closed shapes the pen
            // and the brush, a filled box the brush alone, a picture neither. State that a record
            // does not use is left out, so a difference in it is no difference in the drawing.
            const bool lines = std::is_same_v<T, RecLineTo> || std::is_same_v<T, RecPolyline> || std::is_same_v<T, RecArc>;
            const bool text = std::is_same_v<T, RecText>;
            if (!text && !std::is_same_v<T, RecFillRect> && !std::is_same_v<T, RecPicture>)
              line += " | " + Describe(Record(RecPen{s.pen}));
            if (!lines && !text && !std::is_same_v<T, RecPicture>) line += " | " + Describe(Record(RecBrush{s.brush}));
            if (text) {
              Font f = s.font;
              // The text colour has a record of its own and is added separately. Cleared here, a
              // colour inside the font does not make two equal texts differ.
              f.colour = 0;
              // The background colour counts only in opaque mode; otherwise the line just says
              // that the background is transparent.
              line += " | " + Describe(Record(RecFont{f})) + " | " + Describe(Record(RecTextColour{s.textColour})) +
                      (s.bkOpaque ? " | " + Describe(Record(RecBkColour{s.bkColour})) : " | transparent");
            }
            // The clip goes with each drawing made under it, so a clip lifted too early or too
            // late shows up in the lines concerned.
            if (s.clipped) line += " | " + Describe(Record(RecClipRect{s.clip}));
            out.push_back(line);
          }
        },
        r);
  }
  return out;
}

TEST(Metafile, TestPageReadsBackAsDrawn) {
  const auto page = TestPage();
  for (const bool emf : {false, true}) {
    SCOPED_TRACE(emf ? "EMF" : "WMF");
    std::vector<uint8_t> bytes;
    ASSERT_EQ(emf ? EncodeEmf(*page, bytes) : EncodePlaceableWmf(*page, bytes), 0);
    EXPECT_EQ(SniffMetafile(bytes.data(), bytes.size()), emf ? MetafileKind::Emf : MetafileKind::PlaceableWmf);
    Page back;
    ASSERT_EQ(ReadMetafile(bytes.data(), bytes.size(), back), 0);
    EXPECT_EQ(back.width, 2100);
    EXPECT_EQ(back.height, 2970);
    // The EMF header has the size in 0.01 mm and gives it back exactly. The placeable header has a
    // box in whole units and a number of units to the inch, from which the size is worked out, so
    // it may be off by one.
    EXPECT_NEAR(back.mmWidth, 21000, emf ? 0 : 1);
    EXPECT_NEAR(back.mmHeight, 29700, emf ? 0 : 1);
    const auto want = Drawn(*page), got = Drawn(back);
    // The counts come first: the loop below indexes both lists by the length of want.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
    // The picture comes back pixel for pixel.
    const auto *a = page->Find<RecPicture>(), *b = back.Find<RecPicture>();
    ASSERT_TRUE(a && b && b->picture);
    EXPECT_EQ(a->picture->pixels, b->picture->pixels);
  }
}

TEST(Metafile, FilesNameTheFontAskedFor) {
  Page page{1000, 1000, 0, 0, {}};
  Canvas c(page);
  c.font.name = "Times New Roman";
  c.TextOut(10, 10, "x");
  // A precondition of the test: only when the measuring face has another name can the searches
  // below tell which of the two was written.
  ASSERT_NE(ResolveFace(c.font).family, "Times New Roman");  // measured with another face
  std::vector<uint8_t> wmf, emf;
  ASSERT_EQ(EncodePlaceableWmf(page, wmf), 0);
  ASSERT_EQ(EncodeEmf(page, emf), 0);
  const std::string w(wmf.begin(), wmf.end());
  // The length of 16 takes the terminating zero into the search, after 15 characters of name.
  EXPECT_NE(w.find(std::string("Times New Roman\0", 16)), std::string::npos);
  std::string wide;
  // UTF-16 made by hand: for these plain ASCII letters the high byte is zero.
  for (char ch : std::string("Times New Roman")) wide += ch, wide += '\0';
  EXPECT_NE(std::string(emf.begin(), emf.end()).find(wide), std::string::npos);
  // A face name longer than 31 bytes is cut there.
  page.records.clear();
  Canvas c2(page);
  c2.font.name = std::string(40, 'A');
  c2.TextOut(0, 0, "x");
  ASSERT_EQ(EncodePlaceableWmf(page, wmf), 0);
  const std::string w2(wmf.begin(), wmf.end());
  // The name field has 32 bytes with its terminating zero, so 31 letters are left of the 40. The
  // second search makes sure that no longer run of them got into the file.
  EXPECT_NE(w2.find(std::string(31, 'A') + '\0'), std::string::npos);
  EXPECT_EQ(w2.find(std::string(32, 'A')), std::string::npos);
}

// Papers of the page table: the placeable box at 254 a inch and the EMF frame keep the size.
TEST(Metafile, EveryPaperFitsTheHeaders) {
  struct Paper {
    const char *name;
    int w, h;  // 0.1 mm
  };
  const Paper papers[] = {{"A4", 2100, 2970}, {"A4 LS", 2970, 2100}, {"Letter", 2159, 2794},
                          {"A3", 2970, 4200}, {"A2", 4200, 5940},    {"A2 LS", 5940, 4200},
                          {"A0", 8410, 11890}};
  for (const Paper &p : papers) {
    SCOPED_TRACE(p.name);
    // The paper sizes are in 0.1 mm and the physical size in 0.01 mm, hence the factor of 10.
    Page page{p.w, p.h, p.w * 10, p.h * 10, {}};
    Canvas c(page);
    c.Rectangle(0, 0, p.w, p.h);
    std::vector<uint8_t> wmf, emf;
    ASSERT_EQ(EncodePlaceableWmf(page, wmf), 0);
    LeReader r(wmf.data(), wmf.size());
    // Offsets 10 and 12 are the right and bottom edge of the placeable box. They are signed 16-bit
    // numbers, which even the 11890 of A0 fits.
    EXPECT_EQ(r.I16(10), p.w);
    EXPECT_EQ(r.I16(12), p.h);
    // An inch is 25.4 mm, so 254 units to the inch makes a unit 0.1 mm.
    EXPECT_EQ(r.U16(14), 254u);
    uint32_t sum = 0;
    // The checksum at offset 20 is the exclusive or of the ten words in front of it.
    for (size_t i = 0; i < 20; i += 2) sum ^= r.U16(i);
    EXPECT_EQ(r.U16(20), sum);
    // The WMF header's own size field counts words and starts after the 22-byte placeable header;
    // for the tiny page it is 124 * 2 + 22 = 270.
    EXPECT_EQ(r.U32(22 + 6) * 2 + 22, wmf.size());
    ASSERT_EQ(EncodeEmf(page, emf), 0);
    LeReader e(emf.data(), emf.size());
    // The frame includes its last hundredth of a millimetre, so a width of 2100 units ends at
    // 20999.
    EXPECT_EQ(e.I32(32), p.w * 10 - 1);
    EXPECT_EQ(e.I32(36), p.h * 10 - 1);
    EXPECT_EQ(e.U32(48), emf.size());
    EXPECT_EQ(emf.size() % 4, 0u);
    Page back;
    ASSERT_EQ(ReadMetafile(wmf.data(), wmf.size(), back), 0);
    EXPECT_EQ(back.mmWidth, p.w * 10);
    ASSERT_EQ(ReadMetafile(emf.data(), emf.size(), back), 0);
    EXPECT_EQ(back.mmHeight, p.h * 10);
  }
}

TEST(Metafile, WmfCoordinatesAreClampedTo16Bits) {
  Page page{1000, 1000, 0, 0, {}};
  Canvas c(page);
  // Both values are outside 16 bits. Merely cut to 16 bits, -50000 would become 15536 and 70000
  // would become 4464, and the line would jump to another part of the page; held at the limits it
  // keeps its direction.
  c.MoveTo(-50000, 10);
  c.LineTo(70000, 10);
  std::vector<uint8_t> wmf;
  ASSERT_EQ(EncodePlaceableWmf(page, wmf), 0);
  Page back;
  ASSERT_EQ(ReadMetafile(wmf.data(), wmf.size(), back), 0);
  ASSERT_NE(back.Find<RecLineTo>(), nullptr);
  EXPECT_EQ(back.Find<RecMoveTo>()->p.x, -32768);
  EXPECT_EQ(back.Find<RecLineTo>()->p.x, 32767);
}

// Objects take the lowest free slot; the one replaced is deleted.
TEST(Metafile, WmfObjectSlotsAreReused) {
  Page page{1000, 1000, 0, 0, {}};
  Canvas c(page);
  // A new width before each line makes five different pens, each of which needs an object in the
  // file.
  for (int i = 0; i < 5; ++i) {
    c.pen.width = i + 2;
    c.LineTo(i * 10, 100);
  }
  std::vector<uint8_t> wmf;
  ASSERT_EQ(EncodePlaceableWmf(page, wmf), 0);
  LeReader r(wmf.data(), wmf.size());
  // The object count at offset 10 of the WMF header, which itself starts at 22.
  EXPECT_EQ(r.U16(22 + 10), 2u);  // never more than two pens at once
  std::vector<uint32_t> selected;
  // Walks the records from offset 40. The size is in words, so doubling it gives the next offset;
  // a size below 3 words would not move past the record's own head and ends the walk.
  for (size_t at = 40; at + 6 <= wmf.size() && r.U32(at) >= 3; at += r.U32(at) * 2)
    if (r.U16(at + 4) == 0x012D) selected.push_back(r.U16(at + 6));
  // The new pen is created and selected while the old one still holds its slot, since a selected
  // object must not be deleted. The second pen thus gets slot 1, slot 0 comes free, the third pen
  // takes it, and so on in turn.
  EXPECT_EQ(selected, (std::vector<uint32_t>{0, 1, 0, 1, 0}));
}

// A text on a clear background left the file's background mode transparent, and libwmf fills
// a solid brush in that mode at half opacity: a shape after a text came out pale. A solid
// fill puts the mode back to opaque, and the next text makes it transparent again.
TEST(Metafile, ASolidFillAfterATextIsDrawnInTheOpaqueMode) {
  struct Case {
    std::string what;
    PenStyle pen;
    BrushStyle brush;
    bool rect;  // a rectangle, else a filled box without an outline
    std::vector<uint32_t> modes;  // the background modes written, in order
  };
  // In the modes 1 is transparent and 2 opaque. Two rounds of text and shape give 1, 2, 1, 2 when
  // the shape is filled. Without a fill the mode set for the first text still holds at the second,
  // so a single 1 is written.
  const std::vector<Case> cases = {
      {"rectangle", PenStyle::Solid, BrushStyle::Solid, true, {1, 2, 1, 2}},
      {"box", PenStyle::Solid, BrushStyle::Solid, false, {1, 2, 1, 2}},
      {"no fill", PenStyle::Solid, BrushStyle::Clear, true, {1}},
      {"dashed outline (its gaps in the fill's colour)", PenStyle::Dash, BrushStyle::Solid, true, {1, 2, 1, 2}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Page page{1000, 1000, 0, 0, {}};
    Canvas c(page);
    // The second round shows that the mode also goes back for the next text, not just once for the
    // fill.
    for (int i = 0; i < 2; ++i) {
      // The clear brush is what gives the text a transparent background; the shape's own brush is
      // set after it.
      c.brush = Brush{kWhite, BrushStyle::Clear};
      c.TextOut(10, 10 + 100 * i, "Ab");
      c.pen = Pen{kBlack, 1, k.pen};
      c.brush = Brush{0xFF0000, k.brush};
      if (k.rect) c.Rectangle(10, 50 + 100 * i, 90, 90 + 100 * i);
      else c.FillRect(Rect{10, 50 + 100 * i, 90, 90 + 100 * i});
    }
    std::vector<uint8_t> wmf;
    ASSERT_EQ(EncodePlaceableWmf(page, wmf), 0);
    LeReader r(wmf.data(), wmf.size());
    std::vector<uint32_t> modes;
    for (size_t at = 40; at + 6 <= wmf.size() && r.U32(at) >= 3; at += r.U32(at) * 2)
      if (r.U16(at + 4) == 0x0102) modes.push_back(r.U16(at + 6));
    EXPECT_EQ(modes, k.modes);
  }
}

TEST(Metafile, TransparentPictureIsAMaskPair) {
  Page page{100, 100, 0, 0, {}};
  Canvas c(page);
  auto pic = std::make_shared<Picture>();
  pic->width = 2, pic->height = 1;
  // Pixels have alpha in the top byte and then red, green, blue: an opaque red one and an opaque
  // green one, the second of which is the key colour passed to StretchDraw.
  pic->pixels = {0xFFFF0000u, 0xFF00FF00u};
  c.StretchDraw({0, 0, 50, 50}, pic, Rgb(0, 255, 0));
  for (const bool emf : {false, true}) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(emf ? EncodeEmf(page, bytes) : EncodePlaceableWmf(page, bytes), 0);
    Page back;
    ASSERT_EQ(ReadMetafile(bytes.data(), bytes.size(), back), 0);
    // The two pictures of the pair, mask and image, have to be joined again into one by the
    // reader.
    ASSERT_EQ(back.Count<RecPicture>(), 1u);
    const Picture &p = *back.Find<RecPicture>()->picture;
    EXPECT_EQ(p.pixels[0], 0xFFFF0000u);
    // Just the alpha is compared, as the colour under a fully transparent pixel does not show.
    EXPECT_EQ(p.pixels[1] >> 24, 0u) << "the key colour is left out";
  }
}

// Played into a rectangle of another canvas: scaled there, clipped to it, state kept.
TEST(Metafile, PlayedScaledIntoARectangle) {
  std::vector<uint8_t> emf;
  ASSERT_EQ(EncodeEmf(TinyPage(), emf), 0);
  Page host{4000, 4000, 0, 0, {}};
  Canvas c(host);
  c.pen.colour = Rgb(1, 2, 3);
  // The page of 100 x 50 goes into a box of 200 x 100, so lengths double and 1000,2000 is added to
  // positions: the line's end at 90,10 lands on 1180,2020, and the font's em of 35 becomes 70.
  ASSERT_EQ(PlayMetafile(emf.data(), emf.size(), c, {1000, 2000, 1200, 2100}), 0);
  EXPECT_EQ(c.pen.colour, Rgb(1, 2, 3));
  ASSERT_NE(host.Find<RecClipRect>(), nullptr);
  EXPECT_EQ(host.Find<RecClipRect>()->r, (Rect{1000, 2000, 1200, 2100}));
  EXPECT_EQ(host.Find<RecLineTo>()->p, (Point{1180, 2020}));
  EXPECT_EQ(host.Find<RecRectangle>()->r, (Rect{1040, 2040, 1120, 2080}));
  EXPECT_EQ(host.Find<RecFont>(1)->font.height, 70);  // the first is the canvas's own
  EXPECT_EQ(host.Find<RecText>()->advances, (std::vector<int32_t>{40, 20}));
  // A save without its restore would leave the clip and the metafile's state in force for whatever
  // the host draws next.
  EXPECT_EQ(host.Count<RecSave>(), host.Count<RecRestore>());
}

TEST(Metafile, FilesWrittenAndPlayed) {
  VxTempDir dir("vx_meta_");
  ASSERT_TRUE(dir.Ok());
  ASSERT_EQ(WritePlaceableWmf(TinyPage(), dir.Path("t.wmf")), 0);
  ASSERT_EQ(WriteEmf(TinyPage(), dir.Path("t.emf")), 0);
  // PlayMetafileFile is given no format, so it has to tell the two apart by their content or name.
  for (const char *name : {"t.wmf", "t.emf"}) {
    Page host{1000, 1000, 0, 0, {}};
    Canvas c(host);
    EXPECT_EQ(PlayMetafileFile(dir.Path(name), c, {0, 0, 100, 50}), 0) << name;
    EXPECT_EQ(host.Count<RecText>(), 1u) << name;
  }
  Page host;
  Canvas c(host);
  EXPECT_EQ(PlayMetafileFile(dir.Path("missing.wmf"), c, {0, 0, 10, 10}), kMetaErrOpen);
  EXPECT_EQ(WriteEmf(TinyPage(), dir.Path("no/such/folder/t.emf")), kMetaErrWrite);
  // What is refused is the default page. A sized page without records is taken by the encoders, as
  // EveryWrittenPageReadsBack shows.
  EXPECT_EQ(WriteEmf(Page{}, dir.Path("empty.emf")), kMetaErrEmpty);
}

// Plain WMF records other programs write: poly-polygons, text without advances, blits.
TEST(Metafile, ForeignWmfRecords) {
  LeWriter w;
  // Takes the parameters in file order and works out the size in words, 3 for the head and one for
  // each parameter.
  auto rec = [&](uint32_t fn, std::vector<int> params) {
    w.U32(static_cast<uint32_t>(3 + params.size()));
    w.U16(fn);
    for (int p : params) w.U16(static_cast<uint16_t>(p));
  };
  w.U16(1), w.U16(9), w.U16(0x0300), w.U32(0), w.U16(2), w.U32(0), w.U16(0);
  rec(0x020C, {200, 400});                 // window 400 x 200
  rec(0x020B, {100, 100});                 // origin 100,100
  rec(0x02FC, {0, 0x00FF, 0, 0});          // red brush
  rec(0x012D, {0});
  // Two rings of 4 and 3 points: the count of rings, the points in each, and then all the
  // coordinates as x, y.
  rec(0x0538, {2, 4, 3, 100, 100, 200, 100, 200, 200, 100, 200, 120, 120, 150, 120, 150, 150});
  rec(0x0626, {1, 2, 3});                  // an escape: skipped
  // The string is stored as bytes in words, low byte first: 0x41 is A and 0x62 is b. The position
  // follows as y, x.
  rec(0x0521, {2, 0x6241, 150, 300});      // "Ab" at 300,150 without advances
  rec(0, {});
  Page page;
  ASSERT_EQ(ReadMetafile(w.bytes.data(), w.bytes.size(), page), 0);
  EXPECT_EQ(page.width, 400);
  EXPECT_EQ(page.height, 200);
  ASSERT_GE(page.Count<RecPolygon>(), 1u);
  // Positions are taken relative to the window origin: 100,100 becomes 0,0, and the text at
  // 300,150 becomes 200,50.
  EXPECT_EQ(page.Find<RecPolygon>()->points.front(), (Point{0, 0}));
  EXPECT_EQ(page.Count<RecPolyline>(), 2u);  // each ring outlined
  ASSERT_EQ(page.Count<RecText>(), 1u);
  EXPECT_EQ(page.Find<RecText>()->text, "Ab");
  EXPECT_EQ(page.Find<RecText>()->p, (Point{200, 50}));
  // The record has no advances, so the reader has to measure the text itself, with the font in
  // force or the default one when no font was selected.
  EXPECT_EQ(page.Find<RecText>()->advances, TextAdvances(page.Find<RecFont>() ? page.Find<RecFont>()->font : Font{}, "Ab"));
}

// Each damage gives an error id and an empty page; played, it draws nothing.
TEST(Metafile, BadFilesAreRefused) {
  std::vector<uint8_t> wmf, emf;
  ASSERT_EQ(EncodePlaceableWmf(*TestPage(), wmf), 0);
  ASSERT_EQ(EncodeEmf(*TestPage(), emf), 0);
  // Offsets of the first record of a kind in each file.
  auto findWmf = [&](uint32_t fn) {
    // Searches the undamaged file. The damage is done to a copy, so these offsets hold for each
    // case whatever the earlier ones changed.
    LeReader r(wmf.data(), wmf.size());
    for (size_t at = 40; at + 6 <= wmf.size(); at += r.U32(at) * 2)
      if (r.U16(at + 4) == fn) return at;
    // Zero means that the page has no such record. It is no record's offset in the WMF, where they
    // start at 40; in the EMF it is the header's.
    return size_t{0};
  };
  auto findEmf = [&](uint32_t type) {
    LeReader r(emf.data(), emf.size());
    for (size_t at = 0; at + 8 <= emf.size(); at += r.U32(at + 4))
      if (r.U32(at) == type) return at;
    return size_t{0};
  };
  struct Case {
    const char *name;
    bool emf;
    // Changes a copy of the good file in place, by one field in most cases, so that the error can
    // be put down to that change.
    std::function<void(std::vector<uint8_t> &)> damage;
    int32_t error;
  };
  auto put32 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  // Offsets count from the record's start: in a WMF the first parameter is at 6, in an EMF the
  // first field at 8. For the DIBs, 28 is the size field of the bitmap's own header and 60 the
  // length of its pixels; 44 is the number of characters in a text. The EMF point count of
  // 0x40000000 times 8 bytes is 2 to the power 33, which becomes 0 in 32 bits, so a length check
  // done in 32 bits would let it pass.
  const Case cases[] = {
      {"no metafile", false, [](auto &b) { b[0] = 'X'; }, kMetaErrKind},
      {"WMF record size 0", false, [&](auto &b) { put32(b, findWmf(0x0213), 0); }, kMetaErrDamaged},
      {"WMF record past the end", false, [&](auto &b) { put32(b, findWmf(0x0213), 0x100000); }, kMetaErrDamaged},
      {"WMF object index past the table", false, [&](auto &b) { put16(b, findWmf(0x012D) + 6, 500); }, kMetaErrDamaged},
      {"WMF point count past the record", false, [&](auto &b) { put16(b, findWmf(0x0325) + 6, 2000); }, kMetaErrDamaged},
      {"WMF DIB past the record", false, [&](auto &b) { put32(b, findWmf(0x0F43) + 28, 100000); }, kMetaErrDamaged},
      {"WMF box of 0", false, [&](auto &b) { put16(b, 10, 0); }, kMetaErrEmptyBox},
      {"WMF cut in a record", false, [](auto &b) { b.resize(b.size() / 2); }, kMetaErrDamaged},
      {"EMF record size 0", true, [&](auto &b) { put32(b, findEmf(54) + 4, 0); }, kMetaErrDamaged},
      {"EMF record past the end", true, [&](auto &b) { put32(b, findEmf(54) + 4, 0x7FFFFFF0); }, kMetaErrDamaged},
      {"EMF object index past the table", true, [&](auto &b) { put32(b, findEmf(37) + 8, 9999); }, kMetaErrDamaged},
      {"EMF point count past the record", true, [&](auto &b) { put32(b, findEmf(4) + 24, 0x40000000); }, kMetaErrDamaged},
      {"EMF DIB past the record", true, [&](auto &b) { put32(b, findEmf(81) + 60, 0x100000); }, kMetaErrDamaged},
      {"EMF text past the record", true, [&](auto &b) { put32(b, findEmf(84) + 44, 5000); }, kMetaErrDamaged},
      {"EMF box of 0", true, [&](auto &b) {
         // Clears bounds and frame together, as the reader can fall back on the bounds when the
         // frame is empty.
         for (size_t i = 8; i < 40; ++i) b[i] = 0;
       }, kMetaErrEmptyBox},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<uint8_t> bytes = k.emf ? emf : wmf;
    k.damage(bytes);
    Page page;
    EXPECT_EQ(ReadMetafile(bytes.data(), bytes.size(), page), k.error);
    // Records read before the damaged one must not stay in the page.
    EXPECT_TRUE(page.records.empty());
    Page host{100, 100, 0, 0, {}};
    Canvas c(host);
    EXPECT_EQ(PlayMetafile(bytes.data(), bytes.size(), c, {10, 10, 50, 50}), k.error);
    // Not even a save or a clip may reach the host: the file has to be found good before anything
    // is drawn.
    EXPECT_TRUE(host.records.empty());
  }
}

// Positions, extents and boxes near the ends of 32 bits are held, never wrapped.
TEST(Metafile, HugePositionsAndSpansAreHeld) {
  std::vector<uint8_t> emf;
  ASSERT_EQ(EncodeEmf(*TestPage(), emf), 0);
  auto put32 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  LeReader r(emf.data(), emf.size());
  // Zero serves as "not found yet", which works because the record at offset 0 is the header.
  size_t dib = 0;
  for (size_t at = 0; at + 8 <= emf.size() && !dib; at += r.U32(at + 4))
    if (r.U32(at) == 81) dib = at;
  ASSERT_NE(dib, 0u);
  struct Case {
    const char *name;
    std::function<void(std::vector<uint8_t> &)> change;
  };
  // Position and extent are the signed fields at 24, 28 and 72, 76 of the picture record. In the
  // first case their sum is close to 2 to the power 32, in the second it is exactly minus that,
  // both outside 32 bits. In the third the bounds run from -2147483647 to 2147483647, a span of
  // 4294967295 with both ends counted, which a signed 32-bit width cannot hold.
  const Case cases[] = {
      {"picture at the largest position and extent", [&](auto &b) {
         put32(b, dib + 24, 0x7FFFFFF0), put32(b, dib + 28, 0x7FFFFFF0);
         put32(b, dib + 72, 0x7FFFFFFF), put32(b, dib + 76, 0x7FFFFFFF);
       }},
      {"picture at the least position, extent back past it", [&](auto &b) {
         put32(b, dib + 24, 0x80000000), put32(b, dib + 72, 0x80000000);
       }},
      {"no frame, bounds wider than 32 bits", [&](auto &b) {
         for (size_t i = 24; i < 40; ++i) b[i] = 0;
         put32(b, 8, 0x80000001), put32(b, 12, 0x80000001), put32(b, 16, 0x7FFFFFFF), put32(b, 20, 0x7FFFFFFF);
       }},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<uint8_t> bytes = emf;
    k.change(bytes);
    Page page;
    ASSERT_EQ(ReadMetafile(bytes.data(), bytes.size(), page), 0);
    // A span that wrapped would come out as zero or negative.
    EXPECT_GT(page.width, 0);
    EXPECT_GT(page.height, 0);
    // The held values also have to be fit for writing: the page goes through the writer once more
    // and has to be readable again.
    std::vector<uint8_t> again;
    Page back;
    ASSERT_EQ(EncodeEmf(page, again), 0);
    EXPECT_EQ(ReadMetafile(again.data(), again.size(), back), 0);
  }
}

// Whatever page the writers take, the reader takes the file back.
TEST(Metafile, EveryWrittenPageReadsBack) {
  // Pages at the edges of the range, without records, so that just the headers are at work: a
  // height that rounding could turn into 0, no physical size at all, and extents far too large for
  // the 16-bit box of a WMF.
  const Page pages[] = {
      {100, 100, 1000, 1, {}},          // 0.01 mm high
      {1, 1, 0, 0, {}},                 // one unit, no physical size
      {INT32_MAX, INT32_MAX, 0, 0, {}},  // the largest extent
      {100, 100, INT32_MAX, INT32_MAX, {}},
  };
  for (const Page &p : pages) {
    SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height) + ", " + std::to_string(p.mmWidth) +
                 " x " + std::to_string(p.mmHeight));
    std::vector<uint8_t> wmf, emf;
    Page back;
    ASSERT_EQ(EncodePlaceableWmf(p, wmf), 0);
    EXPECT_EQ(ReadMetafile(wmf.data(), wmf.size(), back), 0);
    ASSERT_EQ(EncodeEmf(p, emf), 0);
    EXPECT_EQ(ReadMetafile(emf.data(), emf.size(), back), 0);
    // Even the page that gave no physical size comes back with one. The check is on the EMF, the
    // last file read into back.
    EXPECT_GT(back.mmWidth, 0);
    EXPECT_GT(back.mmHeight, 0);
  }
}

}  // namespace
