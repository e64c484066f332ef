// Each record the metafile readers decode, written with known values by a small writer here,
// read back field by field; the pens also through emf2svg and libwmf.
#include "platform/gdi/VxMetafile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/vx_tmpdir.h"
#include "platform/gdi/VxLeBytes.h"
#include "support/HSstr1_test_run.h"

using namespace vxgdi;

namespace {

struct EmfRec {
  uint32_t type;
  std::vector<uint32_t> fields;
};

// A page of 1000 x 1000 device units on 100 x 100 mm, one logical unit a device unit.
std::vector<uint8_t> Emf(const std::vector<EmfRec> &recs) {
  LeWriter w;
  const int32_t head[] = {1, 108, 0, 0, 999, 999, 0, 0, 9999, 9999};
  for (int32_t v : head) w.I32(v);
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
  w.PutU32(52, static_cast<uint32_t>(recs.size() + 2));
  return w.bytes;
}

struct WmfRec {
  uint32_t fn;
  std::vector<int> params;
};

// A plain WMF on a window of 1000 x 1000 units.
std::vector<uint8_t> Wmf(const std::vector<WmfRec> &recs) {
  LeWriter w;
  w.U16(1), w.U16(9), w.U16(0x0300), w.U32(0), w.U16(4), w.U32(0), w.U16(0);
  uint32_t largest = 3;
  auto put = [&](const WmfRec &r) {
    largest = std::max(largest, static_cast<uint32_t>(3 + r.params.size()));
    w.U32(static_cast<uint32_t>(3 + r.params.size())), w.U16(r.fn);
    for (int p : r.params) w.U16(static_cast<uint16_t>(p));
  };
  put({0x020C, {1000, 1000}});
  put({0x020B, {0, 0}});
  for (const WmfRec &r : recs) put(r);
  put({0, {}});
  w.PutU32(6, static_cast<uint32_t>(w.Size() / 2));
  w.PutU32(12, largest);
  return w.bytes;
}

struct Case {
  const char *name;
  std::vector<uint8_t> bytes;
  std::vector<std::string> lines;  // Describe lines the page must hold, in this order
  const char *absent = nullptr;    // and a text it must not
};

// Shorthand: a line from 100,100 to 900,100 with object 1 selected.
const std::vector<EmfRec> kEmfLine = {{37, {1}}, {27, {100, 100}}, {54, {900, 100}}};
std::vector<EmfRec> EmfWith(std::vector<EmfRec> first, const std::vector<EmfRec> &then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

std::vector<Case> Cases() {
  const uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
  const uint32_t geometric = 0x10000;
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
  };
}

// Each line stands in the page's description, after the one before it.
void ExpectInOrder(const std::string &got, const std::vector<std::string> &lines) {
  size_t at = 0;
  for (const std::string &line : lines) {
    const size_t found = got.find(line + "\n", at);
    EXPECT_NE(found, std::string::npos) << line << " in\n" << got;
    if (found != std::string::npos) at = found + line.size();
  }
}

TEST(MetafileRecords, EachDecodedFieldByField) {
  for (const Case &k : Cases()) {
    SCOPED_TRACE(k.name);
    Page page;
    ASSERT_EQ(ReadMetafile(k.bytes.data(), k.bytes.size(), page), 0);
    const std::string got = Describe(page);
    ExpectInOrder(got, k.lines);
    if (k.absent) EXPECT_EQ(got.find(k.absent), std::string::npos) << got;
  }
}

TEST(MetafileRecords, WmfObjectsFieldByField) {
  struct WCase {
    const char *name;
    std::vector<WmfRec> recs;
    std::vector<std::string> lines;
  };
  const WCase cases[] = {
      {"pen", {{0x02FA, {1, 7, 0, 0x00FF, 0}}, {0x012D, {0}}, {0x0214, {100, 100}}, {0x0213, {100, 900}}},
       {"MOVETO 100,100", "PEN 0000FF 7 DASH", "LINETO 900,100"}},
      {"brush and rectangle", {{0x02FC, {0, 0xFF00, 0, 0}}, {0x012D, {0}}, {0x041B, {400, 300, 20, 10}}},
       {"BRUSH 00FF00 SOLID", "RECTANGLE 10,20,300,400"}},
      {"ellipse", {{0x0418, {400, 300, 20, 10}}}, {"ELLIPSE 10,20,300,400"}},
      {"round rectangle", {{0x061C, {40, 30, 400, 300, 20, 10}}}, {"ROUNDRECT 10,20,300,400 30,40"}},
      {"polygon", {{0x0324, {3, 10, 10, 200, 10, 100, 300}}}, {"POLYGON 10,10 200,10 100,300"}},
      {"polyline", {{0x0325, {2, 10, 10, 200, 10}}}, {"POLYLINE 10,10 200,10"}},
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
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pen of an extended pen record as emf2svg draws it, and as we read it.
TEST(MetafileRecords, ExtendedPenAsEmf2svgDrawsIt) {
  VxTempDir dir{"vx_metarec_"};
  const std::vector<uint8_t> bytes = Emf(EmfWith({{95, {1, 0, 0, 0, 0, 0x10000, 40, 0, 0x0000FF, 0, 0}}}, kEmfLine));
  std::ofstream(dir.Path("pen.emf"), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/emf2svg-conv", "-i", dir.Path("pen.emf"), "-o", dir.Path("pen.svg")}, out), 0) << out;
  const std::string svg = ReadAll(dir.Path("pen.svg"));
  EXPECT_NE(svg.find("stroke=\"#FF0000\" stroke-width=\"40.0000\""), std::string::npos) << svg;
  Page page;
  ASSERT_EQ(ReadMetafile(bytes.data(), bytes.size(), page), 0);
  ASSERT_NE(page.Find<RecPen>(), nullptr);
  EXPECT_EQ(page.Find<RecPen>()->pen.colour, Rgb(255, 0, 0));
  EXPECT_EQ(page.Find<RecPen>()->pen.width, 40);
}

// A plain pen as libwmf draws it, and as we read it.
TEST(MetafileRecords, WmfPenAsLibwmfDrawsIt) {
  VxTempDir dir{"vx_metarec_"};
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
