// Each record the metafile readers decode, written with known values by a small writer here,
// read back field by field; the pens also through emf2svg and libwmf.
#include "platform/gdi/VxMetafile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <cstring>
#include <iterator>
#include <regex>

#include "common/vx_tmpdir.h"
#include "platform/gdi/VxCanvas.h"
#include "platform/gdi/VxFonts.h"
#include "platform/gdi/VxLeBytes.h"
#include "support/HSstr1_test_run.h"
#include "tests/platform/gdi/magick_pixels.h"

using namespace vxgdi;

namespace {

// One record as its type number and its 32-bit fields. Emf() derives the byte size from the field
// count as 8 + 4 * fields, so the rectangle {43, {10, 20, 300, 400}} takes 24 bytes. Narrower data
// has to be packed into whole words first, as Wide2 does for text.
struct EmfRec {
  uint32_t type;
  std::vector<uint32_t> fields;
};

// A page of 1000 x 1000 device units on 100 x 100 mm, one logical unit a device unit.
std::vector<uint8_t> Emf(const std::vector<EmfRec> &recs) {
  LeWriter w;
  // Bounds and frame include their last unit: 0 to 999 is 1000 device units, and 0 to 9999
  // hundredths of a millimetre is 100 mm. The 108 is the header's size in bytes, which the fields
  // written below have to add up to.
  const int32_t head[] = {1, 108, 0, 0, 999, 999, 0, 0, 9999, 9999};
  for (int32_t v : head) w.I32(v);
  // The two zeros after signature and version hold the places of the file size (offset 48) and the
  // record count (offset 52), known only once the records are written. The 8 is the handle count,
  // above the object numbers 1 and 2 that the cases use.
  w.U32(0x464D4520), w.U32(0x10000), w.U32(0), w.U32(0), w.U16(8), w.U16(0);
  w.U32(0), w.U32(0), w.U32(0), w.U32(1000), w.U32(1000), w.U32(100), w.U32(100);
  w.U32(0), w.U32(0), w.U32(0), w.U32(100000), w.U32(100000);
  auto put = [&](const EmfRec &r) {
    w.U32(r.type), w.U32(static_cast<uint32_t>(8 + 4 * r.fields.size()));
    for (uint32_t f : r.fields) w.U32(f);
  };
  for (const EmfRec &r : recs) put(r);
  put({14, {0, 16, 20}});
  w.PutU32(48, static_cast<uint32_t>(w.Size()));
  // The count takes in the header and the end record, which are not in recs.
  w.PutU32(52, static_cast<uint32_t>(recs.size() + 2));
  return w.bytes;
}

// One record as its function number and its 16-bit parameters in file order. For most calls that
// is the last argument first: a rectangle is bottom, right, top, left. Values are cut to 16 bits
// on writing, so a font height of -40 goes out as 0xFFD8.
struct WmfRec {
  uint32_t fn;
  std::vector<int> params;
};

// A plain WMF on a window of 1000 x 1000 units.
std::vector<uint8_t> Wmf(const std::vector<WmfRec> &recs) {
  LeWriter w;
  // The 18-byte header, itself 9 words long. The two 32-bit zeros, at offsets 6 and 12, are the
  // file size and the largest record, both in words and filled in at the end.
  w.U16(1), w.U16(9), w.U16(0x0300), w.U32(0), w.U16(4), w.U32(0), w.U16(0);
  // Three words, a 32-bit size and the function number, is the smallest record there is: the end
  // record has just these.
  uint32_t largest = 3;
  auto put = [&](const WmfRec &r) {
    largest = std::max(largest, static_cast<uint32_t>(3 + r.params.size()));
    w.U32(static_cast<uint32_t>(3 + r.params.size())), w.U16(r.fn);
    for (int p : r.params) w.U16(static_cast<uint16_t>(p));
  };
  // Extent and origin of the window come first, because a plain WMF header has no page size. With
  // the origin at 0,0 the cases read back the same coordinates they wrote.
  put({0x020C, {1000, 1000}});
  put({0x020B, {0, 0}});
  for (const WmfRec &r : recs) put(r);
  put({0, {}});
  w.PutU32(6, static_cast<uint32_t>(w.Size() / 2));
  w.PutU32(12, largest);
  return w.bytes;
}


// Copies the bit pattern, since a world transform's numbers stand in the record as raw 32-bit
// floats: FloatBits(2) is 0x40000000. A cast would convert the value to the integer 2 instead.
uint32_t FloatBits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

// Two characters packed as one UTF-16 pair, or four bytes as one word.
uint32_t Wide2(char a, char b) { return static_cast<uint8_t>(a) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16; }

// A bottom-up 2 x 2 DIB of 24 bits: top row green, white; bottom row blue, red.
const std::vector<uint32_t> kDibHeader = {40, 2, 2, 1 | 24 << 16, 0, 16, 0, 0, 0, 0};
// Each row is 6 bytes of blue, green, red triples padded to 8, so two rows make the 16 bytes named
// in the header. The first two words are the bytes FF 00 00, 00 00 FF, 00 00: blue, red and the
// padding.
const std::vector<uint32_t> kDibBits = {0x000000FF, 0x0000FF00, 0xFF00FF00, 0x0000FFFF};
// Header and pixels in one run, 40 + 16 = 56 bytes. The picture records therefore give the pixels
// an offset 40 past the header's: 80 and 120, or 108 and 148.
std::vector<uint32_t> Dib32() {
  std::vector<uint32_t> d = kDibHeader;
  d.insert(d.end(), kDibBits.begin(), kDibBits.end());
  return d;
}
// The same DIB as 16-bit WMF parameters.
std::vector<int> Dib16() {
  // The low half goes first, which keeps the bytes in the same order once each half is written
  // little-endian.
  std::vector<int> out;
  for (uint32_t v : Dib32()) out.push_back(static_cast<int>(v & 0xFFFF)), out.push_back(static_cast<int>(v >> 16));
  return out;
}
template <typename T>
std::vector<T> Cat(std::vector<T> a, const std::vector<T> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Raster operations: copy the source, and fill with the brush. In WMF parameters the first is
// split into two words, low half first: 0x0020, 0x00CC.
constexpr uint32_t kSrcCopy = 0x00CC0020, kPatCopy = 0x00F00021;

// One metafile with what its description has to show. The lines need not be complete:
// ExpectInOrder passes over whatever stands between them, so a case names just the records it is
// about.
struct Case {
  const char *name;
  std::vector<uint8_t> bytes;
  std::vector<std::string> lines;  // Describe lines the page must hold, in this order ('*': a prefix)
  const char *absent = nullptr;    // and a text it must not
};

// Shorthand: a line from 100,100 to 900,100 with object 1 selected.
const std::vector<EmfRec> kEmfLine = {{37, {1}}, {27, {100, 100}}, {54, {900, 100}}};
// The setup records have to come first: kEmfLine begins by selecting object 1, which must have
// been created by then.
std::vector<EmfRec> EmfWith(std::vector<EmfRec> first, const std::vector<EmfRec> &then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// The field lists follow the record layouts word by word, and offsets inside them count from the
// start of the record. A text record has 17 fields after its 8-byte head, so the string stands at
// 8 + 68 = 76 and, with two UTF-16 characters in one word, the advances at 80. Adding or dropping
// a field means changing these offsets too.
std::vector<Case> Cases() {
  // Colours have red in the lowest byte, and Describe prints them as the same hex number, so a red
  // pen reads "PEN 0000FF".
  const uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
  // The pen type bit, combined with the line style in one field: geometric | 2 is a dotted
  // geometric pen, and a plain 0 a solid cosmetic one.
  const uint32_t geometric = 0x10000;
  // Some expected numbers worked out. Centred text: the advances 10 + 12 make 22, so x is 100 - 11
  // = 89. Isotropic mapping: the scales are 1000/2000 and 1000/4000, the smaller one counts for
  // both axes, and 400 becomes 100. World transform: x 10 becomes 10 * 2 + 10 = 30. Curve: one
  // sixteenth of the way along gives 3.4,52.7, described as 3,53, and the middle is 150,225.
  return {
      {"EMF CREATEPEN", Emf(EmfWith({{38, {1, 1, 7, 0, green}}}, kEmfLine)),
       {"MOVETO 100,100", "PEN 00FF00 7 DASH", "LINETO 900,100"}},
      {"EMF EXTCREATEPEN solid", Emf(EmfWith({{95, {1, 0, 0, 0, 0, geometric, 40, 0, red, 0, 0}}}, kEmfLine)),
       {"PEN 0000FF 40 SOLID", "LINETO 900,100"}},
      {"EMF EXTCREATEPEN dotted", Emf(EmfWith({{95, {1, 0, 0, 0, 0, geometric | 2, 3, 0, blue, 0, 0}}}, kEmfLine)),
       {"PEN FF0000 3 DOT"}},
      {"EMF EXTCREATEPEN hollow brush", Emf(EmfWith({{95, {1, 0, 0, 0, 0, geometric, 5, 1, red, 0, 0}}}, kEmfLine)),
       {"MOVETO 100,100", "MOVETO 900,100"}, "LINETO"},  // a line nobody sees is left out
      {"EMF EXTCREATEPEN cosmetic", Emf(EmfWith({{95, {1, 0, 0, 0, 0, 0, 1, 0, green, 0, 0}}}, kEmfLine)),
       {"PEN 00FF00 1 SOLID"}},
      {"EMF brush and rectangle", Emf({{39, {2, 0, blue, 0}}, {37, {2}}, {43, {10, 20, 300, 400}}}),
       {"BRUSH FF0000 SOLID", "RECTANGLE 10,20,300,400"}},
      {"EMF hollow brush and ellipse", Emf({{39, {2, 1, blue, 0}}, {37, {2}}, {42, {10, 20, 300, 400}}}),
       {"BRUSH FF0000 CLEAR", "ELLIPSE 10,20,300,400"}},
      {"EMF round rectangle", Emf({{44, {10, 20, 300, 400, 30, 40}}}), {"ROUNDRECT 10,20,300,400 30,40"}},
      {"EMF arc", Emf({{45, {10, 20, 300, 400, 300, 200, 10, 200}}}), {"ARC 10,20,300,400 300,200 10,200"}},
      {"EMF pie", Emf({{47, {10, 20, 300, 400, 300, 200, 10, 200}}}), {"PIE 10,20,300,400 300,200 10,200"}},
      {"EMF polygon", Emf({{3, {0, 0, 0, 0, 3, 10, 10, 200, 10, 100, 300}}}), {"POLYGON 10,10 200,10 100,300"}},
      {"EMF polyline", Emf({{4, {0, 0, 0, 0, 2, 10, 10, 200, 10}}}), {"POLYLINE 10,10 200,10"}},
      {"EMF polygon of 16-bit points", Emf({{86, {0, 0, 0, 0, 3, 10 | 10 << 16, 200 | 10 << 16, 100 | 300 << 16}}}),
       {"POLYGON 10,10 200,10 100,300"}},
      {"EMF polyline of 16-bit points", Emf({{87, {0, 0, 0, 0, 2, 10 | 10 << 16, 200 | 10 << 16}}}),
       {"POLYLINE 10,10 200,10"}},
      {"EMF text colour, background", Emf({{24, {red}}, {25, {blue}}, {18, {2}}, {43, {1, 1, 2, 2}}}), {}},
      // Fonts and text: the wide and the narrow record, advances kept, alignment applied.
      {"EMF font and wide text",
       Emf({{82, {1, static_cast<uint32_t>(-40), 0, 900, 900, 700, 1, 0, Wide2('T', 'a'), Wide2('h', 'o'),
                  Wide2('m', 'a'), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            {37, {1}}, {24, {red}},
            {84, {0, 0, 0, 0, 1, 0, 0, 100, 200, 2, 76, 0, 0, 0, 0, 0, 80, Wide2('H', 'i'), 10, 12}}}),
       {"FONT Tahoma*", "TEXTCOLOUR 0000FF", "TEXT 100,200 \"Hi\" 10 12"}},
      {"EMF narrow text", Emf({{83, {0, 0, 0, 0, 1, 0, 0, 100, 200, 2, 76, 0, 0, 0, 0, 0, 80, 'A' | 'b' << 8, 7, 9}}}),
       {"TEXT 100,200 \"Ab\" 7 9"}},
      {"EMF text centred", Emf({{22, {6}}, {84, {0, 0, 0, 0, 1, 0, 0, 100, 200, 2, 76, 0, 0, 0, 0, 0, 80, Wide2('H', 'i'), 10, 12}}}),
       {"TEXT 89,200 \"Hi\" 10 12"}},
      // Pictures: stretched DIB, stretch blit, and a blit without bitmap that fills with the brush.
      {"EMF stretched DIB",
       Emf({{81, Cat<uint32_t>({0, 0, 0, 0, 10, 20, 0, 0, 2, 2, 80, 40, 120, 16, 0, kSrcCopy, 200, 100}, Dib32())}}),
       {"PICTURE 10,20,210,120 2x2 -1"}},
      {"EMF stretch blit",
       Emf({{77, Cat<uint32_t>({0, 0, 0, 0, 10, 20, 200, 100, kSrcCopy, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 108, 40, 148, 16, 2, 2},
                               Dib32())}}),
       {"PICTURE 10,20,210,120 2x2 -1"}},
      {"EMF blit without bitmap",
       Emf({{39, {2, 0, green, 0}}, {37, {2}},
            {76, {0, 0, 0, 0, 10, 20, 100, 50, kPatCopy, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}),
       {"BRUSH 00FF00 SOLID", "FILLRECT 10,20,110,70"}},
      // Paths: stroked, filled and stroked, filled only, aborted.
      {"EMF path stroked",
       Emf(EmfWith({{59, {}}, {27, {100, 100}}, {54, {900, 100}}, {54, {900, 900}}, {61, {}}, {60, {}}, {64, {0, 0, 0, 0}}},
                   {})),
       {"POLYLINE 100,100 900,100 900,900 100,100"}},
      {"EMF path stroked and filled",
       Emf({{59, {}}, {27, {100, 100}}, {54, {900, 100}}, {54, {900, 900}}, {60, {}}, {63, {0, 0, 0, 0}}}),
       {"POLYGON 100,100 900,100 900,900"}},
      {"EMF path filled only",
       Emf({{59, {}}, {27, {100, 100}}, {54, {900, 100}}, {54, {900, 900}}, {60, {}}, {62, {0, 0, 0, 0}}}),
       {"SAVE", "PEN 000000 0 CLEAR", "POLYGON 100,100 900,100 900,900 100,100", "RESTORE"}, "POLYLINE"},
      {"EMF path aborted",
       Emf({{59, {}}, {27, {100, 100}}, {54, {900, 100}}, {68, {}}, {64, {0, 0, 0, 0}}}), {}, "POLYLINE"},
      {"EMF path of a curve", Emf({{59, {}}, {27, {0, 0}}, {5, {0, 0, 0, 0, 3, 0, 300, 300, 300, 300, 0}}, {60, {}},
                                   {64, {0, 0, 0, 0}}}),
       {"POLYLINE 0,0 3,53*", " 150,225 *", " 300,0 0,0"}},
      // Mapping: anisotropic window to viewport, isotropic keeps the smaller scale, world transforms.
      {"EMF anisotropic mapping", Emf({{17, {8}}, {9, {2000, 4000}}, {11, {1000, 1000}}, {43, {100, 100, 400, 400}}}),
       {"RECTANGLE 50,25,200,100"}},
      {"EMF isotropic mapping", Emf({{17, {7}}, {9, {2000, 4000}}, {11, {1000, 1000}}, {43, {100, 100, 400, 400}}}),
       {"RECTANGLE 25,25,100,100"}},
      {"EMF window and viewport origins",
       Emf({{10, {100, 100}}, {12, {10, 20}}, {43, {100, 100, 400, 400}}}), {"RECTANGLE 10,20,310,320"}},
      {"EMF world transform",
       Emf({{35, {FloatBits(2), 0, 0, FloatBits(2), FloatBits(10), FloatBits(20)}}, {43, {10, 20, 30, 40}}}),
       {"RECTANGLE 30,60,70,100"}},
      {"EMF world transform modified and reset",
       Emf({{36, {FloatBits(2), 0, 0, FloatBits(2), 0, 0, 4}}, {43, {10, 20, 30, 40}},
            {36, {0, 0, 0, 0, 0, 0, 1}}, {43, {10, 20, 30, 40}}}),
       {"RECTANGLE 20,40,60,80", "RECTANGLE 10,20,30,40"}},
      {"EMF save and restore bring the mapping back",
       Emf({{33, {}}, {35, {FloatBits(2), 0, 0, FloatBits(2), 0, 0}}, {43, {10, 20, 30, 40}},
            {34, {static_cast<uint32_t>(-1)}}, {43, {10, 20, 30, 40}}}),
       {"SAVE", "RECTANGLE 20,40,60,80", "RESTORE", "RECTANGLE 10,20,30,40"}},
      // Clipping: rectangles intersect; a region reset lifts the clip.
      {"EMF clip rectangles", Emf({{30, {10, 20, 300, 400}}, {30, {100, 0, 500, 200}}, {75, {0, 5}}}),
       {"CLIP 10,20,300,400", "CLIP 100,20,300,200", "CLIPNONE"}},
      // Several shapes in one record.
      {"EMF polypolygon", Emf({{8, {0, 0, 0, 0, 2, 6, 3, 3, 0, 0, 10, 0, 0, 10, 20, 20, 30, 20, 20, 30}}}),
       {"POLYGON 0,0 10,0 0,10 0,0 20,20 30,20 20,30 20,20 20,20", "POLYLINE 0,0 10,0 0,10 0,0",
        "POLYLINE 20,20 30,20 20,30 20,20"}},
      {"EMF polypolyline", Emf({{7, {0, 0, 0, 0, 2, 4, 2, 2, 0, 0, 10, 0, 20, 20, 30, 20}}}),
       {"POLYLINE 0,0 10,0", "POLYLINE 20,20 30,20"}},
      {"EMF polyline from the pen position", Emf({{27, {5, 5}}, {6, {0, 0, 0, 0, 2, 10, 10, 200, 10}}}),
       {"MOVETO 5,5", "POLYLINE 5,5 10,10 200,10", "MOVETO 200,10"}},
  };
}

// Each line stands in the page's description, after the one before it.
void ExpectInOrder(const std::string &got, const std::vector<std::string> &lines) {
  // Where the next search starts. It moves past each match, so a line that appears twice in the
  // list has to appear twice in the page.
  size_t at = 0;
  for (const std::string &line : lines) {
    const bool prefix = !line.empty() && line.back() == '*';
    // A full line is searched with its line end, so "LINETO 900,100" does not match "LINETO
    // 900,1000". The start is not tied to a line's beginning, which lets " 300,0 0,0" match the
    // tail of a long polyline.
    const size_t found = prefix ? got.find(line.substr(0, line.size() - 1), at) : got.find(line + "\n", at);
    EXPECT_NE(found, std::string::npos) << line << " in\n" << got;
    // After a miss the position stays where it was, so the remaining lines are still checked and
    // one failure does not bring on the others.
    if (found != std::string::npos) at = found + line.size();
  }
}

TEST(MetafileRecords, EachDecodedFieldByField) {
  for (const Case &k : Cases()) {
    SCOPED_TRACE(k.name);
    Page page;
    // A failed read ends the whole test, not just this case; the trace above tells which metafile
    // it was.
    ASSERT_EQ(ReadMetafile(k.bytes.data(), k.bytes.size(), page), 0);
    const std::string got = Describe(page);
    ExpectInOrder(got, k.lines);
    // The unwanted text is looked for in the whole description, not only after the last expected
    // line.
    if (k.absent) {
      EXPECT_EQ(got.find(k.absent), std::string::npos) << got;
    }
  }
}

TEST(MetafileRecords, WmfObjectsFieldByField) {
  struct WCase {
    const char *name;
    std::vector<WmfRec> recs;
    std::vector<std::string> lines;
  };
  // Parameters in reverse: {400, 300, 20, 10} is the box 10,20,300,400, and {200, 10, 200, 300,
  // ...} of an arc is its end 10,200 and then its start 300,200. Point lists keep their natural
  // order after the count. The object created first takes slot 0, so each case selects 0. A text
  // option of 4 means that four words of clip box stand before the string.
  const WCase cases[] = {
      {"pen", {{0x02FA, {1, 7, 0, 0x00FF, 0}}, {0x012D, {0}}, {0x0214, {100, 100}}, {0x0213, {100, 900}}},
       {"MOVETO 100,100", "PEN 0000FF 7 DASH", "LINETO 900,100"}},
      {"brush and rectangle", {{0x02FC, {0, 0xFF00, 0, 0}}, {0x012D, {0}}, {0x041B, {400, 300, 20, 10}}},
       {"BRUSH 00FF00 SOLID", "RECTANGLE 10,20,300,400"}},
      {"ellipse", {{0x0418, {400, 300, 20, 10}}}, {"ELLIPSE 10,20,300,400"}},
      {"round rectangle", {{0x061C, {40, 30, 400, 300, 20, 10}}}, {"ROUNDRECT 10,20,300,400 30,40"}},
      {"polygon", {{0x0324, {3, 10, 10, 200, 10, 100, 300}}}, {"POLYGON 10,10 200,10 100,300"}},
      {"polyline", {{0x0325, {2, 10, 10, 200, 10}}}, {"POLYLINE 10,10 200,10"}},
      {"text", {{0x0521, {2, 'H' | 'i' << 8, 200, 100}}}, {"TEXT 100,200 \"Hi\"*"}},
      {"text with advances", {{0x0A32, {200, 100, 2, 0, 'H' | 'i' << 8, 10, 12}}}, {"TEXT 100,200 \"Hi\" 10 12"}},
      {"clipped text with advances", {{0x0A32, {200, 100, 2, 4, 0, 0, 50, 50, 'H' | 'i' << 8, 10, 12}}},
       {"TEXT 100,200 \"Hi\" 10 12"}},
      {"font and text colour",
       {{0x02FB, {-40, 0, 0, 0, 700, 0x0100, 0, 0, 0, 'A' | 'r' << 8, 'i' | 'a' << 8, 'l'}}, {0x012D, {0}},
        {0x0209, {0x00FF, 0}}, {0x0521, {1, 'x', 200, 100}}},
       {"FONT Arial*", "TEXTCOLOUR 0000FF", "TEXT 100,200 \"x\"*"}},
      {"DIB blit", {{0x0940, Cat<int>({0x0020, 0x00CC, 0, 0, 2, 2, 20, 10}, Dib16())}}, {"PICTURE 10,20,12,22 2x2 -1"}},
      {"DIB stretch blit", {{0x0B41, Cat<int>({0x0020, 0x00CC, 2, 2, 0, 0, 100, 200, 20, 10}, Dib16())}},
       {"PICTURE 10,20,210,120 2x2 -1"}},
      {"stretched DIB", {{0x0F43, Cat<int>({0x0020, 0x00CC, 0, 2, 2, 0, 0, 100, 200, 20, 10}, Dib16())}},
       {"PICTURE 10,20,210,120 2x2 -1"}},
      {"arc", {{0x0817, {200, 10, 200, 300, 400, 300, 20, 10}}}, {"ARC 10,20,300,400 300,200 10,200"}},
      {"pie", {{0x081A, {200, 10, 200, 300, 400, 300, 20, 10}}}, {"PIE 10,20,300,400 300,200 10,200"}},
      {"polypolygon", {{0x0538, {2, 3, 3, 0, 0, 10, 0, 0, 10, 20, 20, 30, 20, 20, 30}}},
       {"POLYLINE 0,0 10,0 0,10 0,0", "POLYLINE 20,20 30,20 20,30 20,20"}},
      {"clip, save and restore", {{0x001E, {}}, {0x0416, {400, 300, 20, 10}}, {0x0127, {-1}}},
       {"SAVE", "CLIP 10,20,300,400", "RESTORE"}},
  };
  for (const WCase &k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<uint8_t> bytes = Wmf(k.recs);
    Page page;
    ASSERT_EQ(ReadMetafile(bytes.data(), bytes.size(), page), 0);
    const std::string got = Describe(page);
    ExpectInOrder(got, k.lines);
  }
}

std::string ReadAll(const std::string &file) {
  // A file that is missing or cannot be opened gives an empty string, so a converter that wrote
  // nothing fails at the search that follows.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pen of an extended pen record as emf2svg draws it, and as we read it.
TEST(MetafileRecords, ExtendedPenAsEmf2svgDrawsIt) {
  VxTempDir dir{"vx_metarec_"};
  const std::vector<uint8_t> bytes = Emf(EmfWith({{95, {1, 0, 0, 0, 0, 0x10000, 40, 0, 0x0000FF, 0, 0}}}, kEmfLine));
  // The stream is a temporary, destroyed at the end of this statement. The file is thus flushed
  // and closed before the converter opens it.
  std::ofstream(dir.Path("pen.emf"), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/emf2svg-conv", "-i", dir.Path("pen.emf"), "-o", dir.Path("pen.svg")}, out), 0) << out;
  const std::string svg = ReadAll(dir.Path("pen.svg"));
  // SVG writes red first, so the record's 0x0000FF has to come out as #FF0000.
  EXPECT_NE(svg.find("stroke=\"#FF0000\" stroke-width=\"40.0000\""), std::string::npos) << svg;
  Page page;
  ASSERT_EQ(ReadMetafile(bytes.data(), bytes.size(), page), 0);
  // Checked before the lookups below, which dereference the result.
  ASSERT_NE(page.Find<RecPen>(), nullptr);
  EXPECT_EQ(page.Find<RecPen>()->pen.colour, Rgb(255, 0, 0));
  EXPECT_EQ(page.Find<RecPen>()->pen.width, 40);
}

// A plain pen as libwmf draws it, and as we read it.
TEST(MetafileRecords, WmfPenAsLibwmfDrawsIt) {
  VxTempDir dir{"vx_metarec_"};
  // Style 0 is solid, and the width is a point of which 7 is the x part; the colour follows as its
  // low and high word.
  const std::vector<uint8_t> bytes =
      Wmf({{0x02FA, {0, 7, 0, 0x00FF, 0}}, {0x012D, {0}}, {0x0214, {100, 100}}, {0x0213, {100, 900}}});
  std::ofstream(dir.Path("pen.wmf"), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/wmf2svg", "-o", dir.Path("pen.svg"), dir.Path("pen.wmf")}, out), 0) << out;
  const std::string svg = ReadAll(dir.Path("pen.svg"));
  EXPECT_NE(svg.find("stroke-dasharray:none; stroke:red"), std::string::npos) << svg;
  Page page;
  ASSERT_EQ(ReadMetafile(bytes.data(), bytes.size(), page), 0);
  ASSERT_NE(page.Find<RecPen>(), nullptr);
  EXPECT_EQ(Describe(RecPen{page.Find<RecPen>()->pen}), "PEN 0000FF 7 SOLID");
}

}  // namespace

namespace {

// The attribute `name="..."` of the first element `tag` in an SVG text, as a number.
double SvgNumber(const std::string &svg, const std::string &tag, const std::string &name) {
  // Matches a tag by its beginning and takes the first one. A missing tag or attribute gives -1,
  // which no size or position compared here equals.
  const size_t at = svg.find("<" + tag);
  if (at == std::string::npos) return -1;
  // The space before the name keeps "x" from matching inside a longer attribute such as "dx". The
  // search does not stop at the end of the element.
  const size_t a = svg.find(" " + name + "=\"", at);
  // Skips the space, the name, the equals sign and the quote, so for x that is 1 + 3 = 4
  // characters; stod then stops at the closing quote.
  return a == std::string::npos ? -1 : std::stod(svg.substr(a + name.size() + 3));
}

// Text and pictures as emf2svg and libwmf draw them, and as we read them.
TEST(MetafileRecords, TextAndPictureAsConvertersDrawThem) {
  VxTempDir dir{"vx_metarec_"};
  const uint32_t red = 0x0000FF;
  // Font, colour, text and picture in one file. The height of -40 is negative because GDI takes a
  // negative height as the em height, the measure that SVG's font-size uses as well.
  const std::vector<uint8_t> emf =
      Emf({{82, {1, static_cast<uint32_t>(-40), 0, 0, 0, 400, 0, 0, Wide2('A', 'r'), Wide2('i', 'a'), Wide2('l', 0), 0, 0,
                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
           {37, {1}}, {24, {red}},
           {84, {0, 0, 0, 0, 1, 0, 0, 100, 200, 2, 76, 0, 0, 0, 0, 0, 80, Wide2('H', 'i'), 10, 12}},
           {81, Cat<uint32_t>({0, 0, 0, 0, 10, 20, 0, 0, 2, 2, 80, 40, 120, 16, 0, kSrcCopy, 200, 100}, Dib32())}});
  std::ofstream(dir.Path("t.emf"), std::ios::binary).write(reinterpret_cast<const char *>(emf.data()), emf.size());
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/emf2svg-conv", "-i", dir.Path("t.emf"), "-o", dir.Path("t.svg")}, out), 0) << out;
  const std::string svg = ReadAll(dir.Path("t.svg"));
  Page page;
  ASSERT_EQ(ReadMetafile(emf.data(), emf.size(), page), 0);

  // Text: same string, colour, size and place (emf2svg puts the baseline where we put the top).
  const RecText *text = page.Find<RecText>();
  ASSERT_NE(text, nullptr);
  EXPECT_NE(svg.find("fill=\"#FF0000\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("[Hi]"), std::string::npos) << svg;
  EXPECT_EQ(text->text, "Hi");
  ASSERT_NE(page.Find<RecFont>(), nullptr);
  EXPECT_EQ(page.Find<RecFont>()->font.height, SvgNumber(svg, "text", "font-size"));
  EXPECT_EQ(text->p.x, SvgNumber(svg, "text", "x"));
  // The font's ascent is added to our y to reach the baseline that SVG positions text by. Two
  // units are allowed, as the two sides may round their font metrics differently.
  EXPECT_NEAR(text->p.y + GetFontMetrics(page.Find<RecFont>()->font).ascent, SvgNumber(svg, "text", "y"), 2);

  // Picture: same place and size, same pixels.
  const RecPicture *pic = page.Find<RecPicture>();
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->r.left, SvgNumber(svg, "image", "x"));
  EXPECT_EQ(pic->r.top, SvgNumber(svg, "image", "y"));
  EXPECT_EQ(pic->r.Width(), SvgNumber(svg, "image", "width"));
  EXPECT_EQ(pic->r.Height(), SvgNumber(svg, "image", "height"));
  const size_t href = svg.find("data:image/png;base64,");
  ASSERT_NE(href, std::string::npos) << svg;
  // The data URI runs up to the quote that closes the attribute.
  const std::string uri = svg.substr(href, svg.find('"', href) - href);
  // ImageMagick's "inline:" prefix decodes the base64 text itself, so no picture file is needed.
  EXPECT_EQ(MagickPixels("inline:" + uri), pic->picture->pixels);

  // The WMF blit's picture as libwmf writes it out, and its text.
  const std::vector<uint8_t> wmf = Wmf({{0x0209, {0x00FF, 0}}, {0x0A32, {200, 100, 2, 0, 'H' | 'i' << 8, 10, 12}},
                                        {0x0B41, Cat<int>({0x0020, 0x00CC, 2, 2, 0, 0, 100, 200, 20, 10}, Dib16())}});
  std::ofstream(dir.Path("w.wmf"), std::ios::binary).write(reinterpret_cast<const char *>(wmf.data()), wmf.size());
  ASSERT_EQ(RunProgram({"/usr/bin/wmf2svg", "-o", dir.Path("w.svg"), dir.Path("w.wmf")}, out), 0) << out;
  const std::string wsvg = ReadAll(dir.Path("w.svg"));
  EXPECT_NE(wsvg.find("fill:red\" transform"), std::string::npos) << wsvg;
  // With advances given, libwmf places each character as a text of its own, so "Hi" is not found
  // in one piece.
  EXPECT_NE(wsvg.find(">H</text>"), std::string::npos) << wsvg;
  EXPECT_NE(wsvg.find(">i</text>"), std::string::npos) << wsvg;
  Page wpage;
  ASSERT_EQ(ReadMetafile(wmf.data(), wmf.size(), wpage), 0);
  ASSERT_NE(wpage.Find<RecPicture>(), nullptr);
  ASSERT_NE(wpage.Find<RecText>(), nullptr);
  EXPECT_EQ(wpage.Find<RecText>()->text, "Hi");
  // The bitmap is not embedded here: wmf2svg leaves it as a PNG beside the SVG, named after it.
  EXPECT_EQ(MagickPixels(dir.Path("w-1.png")), wpage.Find<RecPicture>()->picture->pixels);
}

// Texts written as WMF and as EMF, read by LibreOffice: every text the same size from both,
// over font heights and letter spacings (each character's advance widened). A page of texts
// alone, which libwmf cannot size (it takes the bounds from what is drawn).
TEST(MetafileRecords, WrittenWmfTextsSizedAsTheEmf) {
  VxTempDir dir{"vx_metatext_"};
  std::vector<std::string> files;
  for (int32_t height : {20, 46, 100})
    for (int32_t spacing : {0, 15}) {
      Page page;
      // An A4 page in units of 0.1 mm.
      page.width = 2100, page.height = 2970;
      Canvas c(page);
      c.font.name = "Arial";
      c.font.height = height;
      c.TextOut(150, 300, "Species");
      c.TextOut(900, 300, "Specimens");
      c.TextOut(150, 300 + 2 * height, "Arietites bucklandi");
      // Canvas has already stored the measured advances in its text records. Widening them there,
      // by reference, gives both writers the same spaced text: for "Species" at 15 that is 7 * 15
      // = 105 units more.
      for (Record &r : page.records)
        if (auto *t = std::get_if<RecText>(&r))
          for (int32_t &a : t->advances) a += spacing;
      // The stem carries the font height, which is read back from the name further down. The
      // letters w and e appended to it keep the two SVG files apart, since the converter replaces
      // only the extension.
      const std::string stem = dir.Path("h" + std::to_string(height) + "s" + std::to_string(spacing));
      ASSERT_EQ(WritePlaceableWmf(page, stem + "w.wmf"), 0);
      ASSERT_EQ(WriteEmf(page, stem + "e.emf"), 0);
      files.push_back(stem);
    }
  // A profile inside the temporary folder keeps the run apart from the user's own settings and
  // from a LibreOffice that is already open.
  std::vector<std::string> args = {"/usr/bin/soffice", "-env:UserInstallation=file://" + dir.Path("profile"),
                                   "--headless", "--convert-to", "svg", "--outdir", dir.Path("lo")};
  // All twelve files go into one run, as starting the program takes far longer than converting a
  // small page.
  for (const std::string &f : files) args.insert(args.end(), {f + "w.wmf", f + "e.emf"});
  std::string out;
  ASSERT_EQ(RunProgram(args, out), 0) << out;
  // Font size and place of each text as LibreOffice draws the file.
  auto texts = [&](const std::string &file) {
    const std::string svg = ReadAll(dir.Path("lo/" + file));
    // Captures font size, x and y of each text. It relies on the way LibreOffice nests its tspan
    // elements; if that changes, nothing matches and the count of three fails.
    const std::regex text(R"re(font-size="([0-9.]+)px"[^>]*><tspan class="TextPosition" x="([-0-9.]+)" y="([-0-9.]+)")re");
    std::vector<std::array<double, 3>> found;
    // The iterator points into svg, so the text must be a named variable that outlives the loop.
    for (auto i = std::sregex_iterator(svg.begin(), svg.end(), text); i != std::sregex_iterator(); ++i)
      found.push_back({std::stod((*i)[1]), std::stod((*i)[2]), std::stod((*i)[3])});
    return found;
  };
  double perUnit = 0;  // LibreOffice's font size per unit of font height, from the first file
  for (size_t n = 0; n < files.size(); ++n) {
    const std::string name = files[n].substr(files[n].rfind('/') + 1);
    SCOPED_TRACE(name);
    const auto wmf = texts(name + "w.svg"), emf = texts(name + "e.svg");
    ASSERT_EQ(wmf.size(), 3u);
    ASSERT_EQ(emf.size(), 3u);
    // For "h46s15" the text after the first letter is "46s15", and stod stops at the s: 46.
    const double height = std::stod(name.substr(1));
    if (n == 0) perUnit = emf[0][0] / height;
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(wmf[i][0], emf[i][0], 0.03 * emf[i][0]) << "text " << i;
      // Comparing the two formats alone would pass if both were wrong alike. The size is therefore
      // also held against the font height: at height 100 it has to be five times that of the first
      // file, whose height is 20, whatever the letter spacing.
      EXPECT_NEAR(wmf[i][0], perUnit * height, 0.03 * perUnit * height) << "text " << i;
      EXPECT_NEAR(wmf[i][1], emf[i][1], 30) << "text " << i;
      EXPECT_NEAR(wmf[i][2], emf[i][2], 30) << "text " << i;
    }
  }
}
}  // namespace
