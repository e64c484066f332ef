// Coastline sets: the writer, the bounds-checked reader and the drawing onto a page.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapVectors.h"
#include "map_testutil.h"
#include "platform/gdi/VxCanvas.h"

namespace {
using namespace maptest;
using vxgdi::Page;
using vxgdi::Point;

struct Stroke {
  vxgdi::Pen pen;
  std::vector<Point> points;
};

// Rebuilds polylines from the flat record list: a RecMoveTo opens a stroke and a RecLineTo adds a
// point to the last one. The pen in force is carried along, since the page records it separately.
// A RecLineTo before any RecMoveTo starts from the default Point.
std::vector<Stroke> Strokes(const Page &page) {
  std::vector<Stroke> out;
  vxgdi::Pen pen;
  for (const vxgdi::Record &r : page.records) {
    if (auto *p = std::get_if<vxgdi::RecPen>(&r)) pen = p->pen;
    if (auto *m = std::get_if<vxgdi::RecMoveTo>(&r)) out.push_back({pen, {m->p}});
    if (auto *l = std::get_if<vxgdi::RecLineTo>(&r)) {
      if (out.empty()) out.push_back({pen, {Point{}}});
      out.back().pen = pen;  // a pen is recorded before the line that uses it
      out.back().points.push_back(l->p);
    }
  }
  return out;
}

// SetUp gives type t the colour 0x100 + t, so picking strokes by pen colour picks the strokes of
// one type: 0x104 is type 4.
std::vector<Stroke> OfColour(const std::vector<Stroke> &all, int32_t colour) {
  std::vector<Stroke> out;
  for (const Stroke &s : all)
    if (s.pen.colour == colour) out.push_back(s);
  return out;
}


// A 4-degree frame 10E..14.5E, 52N..48N (CoastLevel 3).
const MapFrame kSmall{Lon(10), Lat(52), Lon(14.5), Lat(48)};
const VectorLine kInside{0, {{Lon(11), Lat(51)}, {Lon(12), Lat(50)}, {Lon(13), Lat(49.5)}}};

// Tests that draw go through WriteSets, View and Draw in this order, then read the strokes back
// from page_. When an index file is changed after WriteSets, Reload has to open it again before
// the drawing.
class MapVectors : public MapFolderTest {
 protected:
  void SetUp() override {
    MapFolderTest::SetUp();
    for (int t = 1; t <= 128; ++t) {
      ObjectTypeDef &d = MapCtx.ObjectTypes[t];
      d.DataClass = 1;
      d.DataType = 1;
      d.Show = true;
      d.Color = 0x100 + t;
      d.Size = 1;
      // A type is drawn while ShowTo <= scale value < ShowFrom, so 0 and INT_MAX keep it visible
      // at ordinary scales until a test narrows the range.
      d.ShowFrom = INT_MAX;
      d.ShowTo = 0;
    }
  }
  // Set n holds the inside line as type n + 1, plus extra lines.
  void WriteSets(const std::vector<VectorLine> &extra = {}) {
    for (int n = 0; n < 4; ++n) {
      std::vector<VectorLine> lines = extra;
      VectorLine l = kInside;
      // The type tells which set a drawing came from: colour 0x101 means D0, 0x104 means D3. The
      // extra lines go into all four sets and cannot tell them apart.
      l.type = n + 1;
      lines.push_back(l);
      ASSERT_EQ(WriteVectorSet(folder_, n, lines), 0);
      ASSERT_EQ(OpenVectorSet(VectorIndexLists[n], n), 0);
    }
  }
  // The two offsets differ from 0 and from each other, so a drawing that left them out or swapped
  // them would miss the expected coordinates. The check is an EXPECT_EQ because ASSERT_EQ needs a
  // function that returns void.
  MapView View(const MapFrame &f, int64_t w = 2000, int64_t h = 2000) {
    MapView v;
    v.PaperWidth = w;
    v.PaperHeight = h;
    v.Aspect = static_cast<double>(w) / static_cast<double>(h);
    EXPECT_EQ(SetMapFrame(v, f, false, true, false), 0);
    v.OffsetX = 30;
    v.OffsetY = 40;
    return v;
  }
  int32_t Draw(const MapView &v, double factor = 0) {
    // A fresh page for each call: page_ holds the records of the last drawing only, so one case
    // cannot see the strokes of another.
    page_ = Page{};
    vxgdi::Canvas canvas(page_);
    return DrawCoastlines(v, canvas, factor);
  }
  void Reload(int n) { ASSERT_EQ(OpenVectorSet(VectorIndexLists[n], n), 0); }
  // Overwrites bytes in place, so the file keeps its length; a patch reaching past the end stops
  // here with a failure and leaves the file as it was.
  void Patch(const std::string &name, int64_t at, std::vector<uint8_t> bytes) {
    std::string all = ReadAll(folder_ + name);
    ASSERT_LE(at + static_cast<int64_t>(bytes.size()), static_cast<int64_t>(all.size()));
    for (size_t i = 0; i < bytes.size(); ++i) all[static_cast<size_t>(at) + i] = static_cast<char>(bytes[i]);
    WriteAll(folder_ + name, all);
  }
  Page page_;
};

struct CoastCase {
  const char *name;
  std::function<void(MapView &)> setUp;  // after the frame; may change the context
  MapFrame frame;
  double detailFactor;
  int32_t colour;      // the pen colour looked for
  bool drawn;
  int32_t penWidth;    // checked when drawn and not 0
};

TEST_F(MapVectors, CoastlineCases) {
  const VectorLine touch{10, {{Lon(14.3), Lat(50)}, {Lon(14.9), Lat(50)}}};     // degree 194 = the frame's east degree
  const VectorLine beyond{11, {{Lon(15.1), Lat(50)}, {Lon(15.4), Lat(50)}}};    // degree 195
  // Lies outside the frame from 10E to 14.5E. With Center its longitudes move by 180 degrees,
  // 170.5E to 9.5W, and so into the frame from 12W to 7.5W.
  const VectorLine pacific{12, {{Lon(170.5), Lat(50.2)}, {Lon(171.5), Lat(50.7)}}};
  WriteSets({touch, beyond, pacific});
  auto types = [](int t, int32_t from, int32_t to) {
    // The inner lambda captures by value because it runs after the outer one has returned.
    // FrameMetres 5000 without a DetailFactor makes the scale value 5000, right at the limits
    // being tested.
    return [=](MapView &v) {
      v.FrameMetres = 5000;
      MapCtx.ObjectTypes[t].ShowFrom = from;
      MapCtx.ObjectTypes[t].ShowTo = to;
    };
  };
  // Type 4 shown from 3000 to 6000 at a frame of the given metres.
  auto scaled = [](int64_t metres) {
    // The scale value is the metres divided by the factor, and 3000 to below 6000 is visible: 4000
    // / 0.5 = 8000 is hidden, 1000 / 0.25 = 4000 is shown, 749 / 0.25 = 2996 is hidden.
    return [=](MapView &v) {
      v.FrameMetres = metres;
      MapCtx.ObjectTypes[4].ShowFrom = 6000;
      MapCtx.ObjectTypes[4].ShowTo = 3000;
    };
  };
  // All 360 degrees of longitude, from 180W (0) to 180E (1296000), and the latitudes from 80N
  // (36000) to 80S (612000), in units of 1/3600 degree.
  const MapFrame world{0, 36000, 1296000, 612000};
  const CoastCase cases[] = {
      {"world frame uses D0", nullptr, world, 0, 0x101, true, 1},
      {"world frame never D3", nullptr, world, 0, 0x104, false, 0},
      {"4 degrees uses D3", nullptr, kSmall, 0, 0x104, true, 1},
      {"4 degrees without ShowVectorSet4 uses D0", [](MapView &) { MapCtx.ShowVectorSet4 = false; }, kSmall, 0, 0x101,
       true, 1},
      {"4 degrees without detail sets uses D0", [](MapView &) { MapCtx.DetailSetsAvailable = false; }, kSmall, 0, 0x101,
       true, 1},
      {"box touching the edge degree is drawn", nullptr, kSmall, 0, 0x100 + 10, true, 1},
      {"box beyond the edge degree is skipped", nullptr, kSmall, 0, 0x100 + 11, false, 0},
      {"ShowTo above the scale value", types(4, 9000, 5001), kSmall, 0, 0x104, false, 0},
      {"ShowFrom equal to the scale value", types(4, 5000, 0), kSmall, 0, 0x104, false, 0},
      {"ShowTo equal, ShowFrom above", types(4, 5001, 5000), kSmall, 0, 0x104, true, 1},
      {"DetailFactor divides the scale value",
       [](MapView &v) {
         v.FrameMetres = 10000;
         MapCtx.ObjectTypes[4].ShowFrom = 6000;
         MapCtx.ObjectTypes[4].ShowTo = 4000;
       },
       kSmall, 2, 0x104, true, 1},
      {"without DetailFactor the same type is hidden",
       [](MapView &v) {
         v.FrameMetres = 10000;
         MapCtx.ObjectTypes[4].ShowFrom = 6000;
         MapCtx.ObjectTypes[4].ShowTo = 4000;
       },
       kSmall, 0, 0x104, false, 0},
      // Factors below 1 are real: 0.5 doubles the scale value (a rounded 1 or 0 would not).
      {"DetailFactor 0.5 hides a type shown without it", scaled(4000), kSmall, 0.5, 0x104, false, 0},
      {"DetailFactor 0.25 shows a type hidden without it", scaled(1000), kSmall, 0.25, 0x104, true, 1},
      {"DetailFactor 0.25 with the scale value just short of ShowTo", scaled(749), kSmall, 0.25, 0x104, false, 0},
      {"hidden type", [](MapView &) { MapCtx.ObjectTypes[4].Show = false; }, kSmall, 0, 0x104, false, 0},
      {"pen width from ObjectSize",
       [](MapView &v) {
         // An ObjectSize of 500 metres at 10 metres a unit gives a pen 50 units wide.
         v.MetresPerUnit = 10;
         MapCtx.ObjectTypes[4].ObjectSize = 500;
       },
       kSmall, 0, 0x104, true, 50},
      {"ObjectSize ignored above 100 m a unit",
       [](MapView &v) {
         v.MetresPerUnit = 101;
         MapCtx.ObjectTypes[4].ObjectSize = 50000;
       },
       kSmall, 0, 0x104, true, 1},
      {"ObjectSize ignored without AdaptLinesToObjectsize",
       [](MapView &v) {
         v.MetresPerUnit = 10;
         MapCtx.ObjectTypes[4].ObjectSize = 500;
         MapCtx.AdaptLinesToObjectsize = 0;
       },
       kSmall, 0, 0x104, true, 1},
      {"Center shifts columns and origins", [](MapView &) { MapCtx.Center = true; },
       MapFrame{Lon(-12), Lat(52), Lon(-7.5), Lat(48)}, 0, 0x100 + 12, true, 1},
      {"without Center the Pacific line is not in that frame", nullptr,
       MapFrame{Lon(-12), Lat(52), Lon(-7.5), Lat(48)}, 0, 0x100 + 12, false, 0},
  };
  for (const CoastCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Cases change the global context, so it is copied and put back at the end of the round. When
    // an ASSERT leaves the test early, the restore is skipped and TearDown resets the context.
    const MapContext saved = MapCtx;
    MapView v = View(c.frame);
    if (c.setUp) c.setUp(v);
    ASSERT_EQ(Draw(v, c.detailFactor), 0);
    const auto strokes = OfColour(Strokes(page_), c.colour);
    EXPECT_EQ(!strokes.empty(), c.drawn);
    for (const Stroke &s : strokes) {
      if (c.penWidth) EXPECT_EQ(s.pen.width, c.penWidth);
      for (const Point &p : s.points) {
        EXPECT_GE(p.x, v.OffsetX);
        EXPECT_LE(p.x, v.OffsetX + v.DrawWidth);
        EXPECT_GE(p.y, v.OffsetY);
        EXPECT_LE(p.y, v.OffsetY + v.DrawHeight);
      }
    }
    MapCtx = saved;
  }
}

TEST_F(MapVectors, VerticesLandWherePointToPaperPutsThem) {
  WriteSets();
  MapView v = View(kSmall);
  ASSERT_EQ(Draw(v), 0);
  const auto strokes = OfColour(Strokes(page_), 0x104);
  ASSERT_EQ(strokes.size(), 1u);
  ASSERT_EQ(strokes[0].points.size(), kInside.points.size());
  for (size_t i = 0; i < kInside.points.size(); ++i) {
    int64_t x = kInside.points[i].x, y = kInside.points[i].y;
    // PointToPaper changes x and y in place, from map coordinates to paper coordinates without the
    // page offset. The tolerance of 1 allows for different rounding.
    ASSERT_TRUE(PointToPaper(v, x, y));
    EXPECT_NEAR(strokes[0].points[i].x, x + v.OffsetX, 1);
    EXPECT_NEAR(strokes[0].points[i].y, y + v.OffsetY, 1);
  }
}

TEST_F(MapVectors, CenterShiftMovesThePacificToTheMiddle) {
  const VectorLine pacific{12, {{Lon(170.5), Lat(50.2)}, {Lon(171.5), Lat(50.7)}}};
  WriteSets({pacific});
  MapCtx.Center = true;
  MapView v = View(MapFrame{Lon(-12), Lat(52), Lon(-7.5), Lat(48)});
  ASSERT_EQ(Draw(v), 0);
  const auto strokes = OfColour(Strokes(page_), 0x100 + 12);
  ASSERT_EQ(strokes.size(), 1u);
  int64_t x = Lon(-9.5), y = Lat(50.2);  // 170.5 E shown 180 degrees away
  ASSERT_TRUE(PointToPaper(v, x, y));
  EXPECT_NEAR(strokes[0].points[0].x, x + v.OffsetX, 1);
  EXPECT_NEAR(strokes[0].points[0].y, y + v.OffsetY, 1);
}

// A line far longer than the frame at a deep zoom: clipped to the paper in its own
// direction, no coordinate beyond the paper.
TEST_F(MapVectors, LinesAreClippedToThePaperKeepingTheirDirection) {
  VectorLine across{20, {}};
  // Vertices stand 20000 units apart, at 688000 and 708000 on either side of the frame from 691200
  // to 691400. No vertex is inside, so what is drawn comes wholly from clipping that one edge.
  for (int64_t x = Lon(0); x <= Lon(30); x += 20000) across.points.push_back({x, Lat(50) + 10});
  WriteSets({across});
  MapView v = View(MapFrame{Lon(12), Lat(50) - 100, Lon(12) + 200, Lat(50) + 100}, 20000, 20000);
  ASSERT_EQ(v.CoastLevel, 3);
  ASSERT_EQ(Draw(v), 0);
  const auto strokes = OfColour(Strokes(page_), 0x100 + 20);
  ASSERT_FALSE(strokes.empty());
  const Point first = strokes.front().points.front();
  const Point last = strokes.back().points.back();
  EXPECT_EQ(first.x, v.OffsetX);
  EXPECT_EQ(last.x, v.OffsetX + v.DrawWidth - 1);  // the last unit of the drawing, its last pixel column
  int32_t prev = INT32_MIN;
  for (const Stroke &s : strokes)
    for (const Point &p : s.points) {
      EXPECT_GE(p.x, prev);
      prev = p.x;
      EXPECT_LE(p.x, v.OffsetX + v.DrawWidth);
      // The line lies 10 units south of 50N and the frame starts 100 units north of it, which is
      // 110 of 200 units down. A clip that bent the line would change y.
      EXPECT_EQ(p.y, v.OffsetY + v.DrawHeight * 110 / 200);
    }
}

TEST_F(MapVectors, WriterCutsLongLinesIntoConnectedSegments) {
  VectorLine longLine{30, {}};
  // A segment may hold at most 1000 vertices, so 2500 need at least three segments.
  for (int i = 0; i < 2500; ++i) longLine.points.push_back({Lon(11) + i * 2, Lat(50) + (i % 7)});
  VectorLine wide{31, {{Lon(10.2), Lat(49)}, {Lon(19.5), Lat(49)}}};  // one edge beyond 16-bit offsets
  WriteSets({longLine, wide});
  const std::string seg = ReadAll(folder_ + "D3.SEG");
  EXPECT_EQ(seg.size() % kSegmentHeaderSize, 0u);
  MapView v = View(kSmall);
  ASSERT_EQ(Draw(v), 0);
  const auto strokes = OfColour(Strokes(page_), 0x100 + 30);
  ASSERT_EQ(strokes.size(), 1u) << "pieces share their end vertex";
  const auto w = OfColour(Strokes(page_), 0x100 + 31);
  ASSERT_FALSE(w.empty());
  EXPECT_NEAR(w.front().points.front().x, v.OffsetX + (Lon(10.2) - v.X1) * v.DrawWidth / v.DX, 1);
  EXPECT_EQ(w.back().points.back().x, v.OffsetX + v.DrawWidth - 1);
}

struct CorruptCase {
  const char *name;
  const char *file;
  int64_t at;  // byte offset; -1: from the end
  std::vector<uint8_t> bytes;
  int32_t error;
  const char *text;
};

TEST_F(MapVectors, CorruptSetsEndTheDrawingWithTheNumberFound) {
  // D3 holds one segment of type 4 in the frame's cell: header 0 at byte 0, vertices at 0.
  WriteSets();
  // Cells are 5 degrees wide and high, with 36 rows to a column and 128 types to a cell. 11E gives
  // column 191 / 5 = 38 and 51N gives row 39 / 5 = 7, so the record is (36 * 38 + 7) * 128 + 4 =
  // 176004.
  const int32_t record = ((180 / 5) * (Lon(11) / 3600 / 5) + Lat(51) / 3600 / 5) * 128 + 4;
  // Records count from 1 and take 6 bytes: a 4-byte offset, then a 2-byte count at +4, both low
  // byte first, so 0x99, 0x3A reads as 15001.
  const int64_t tabAt = int64_t{record - 1} * 6;
  const CorruptCase cases[] = {
      {"header count above 15000", "D3.TAB", tabAt + 4, {0x99, 0x3A}, 60030301, "15001"},
      {"headers beyond the file", "D3.TAB", tabAt + 4, {0x03, 0x00}, 60030301, "0"},
      {"index offset beyond the file", "D3.TAB", tabAt, {0x00, 0x10, 0x00, 0x00}, 60030301, "4096"},
      {"negative index offset", "D3.TAB", tabAt, {0xFE, 0xFF, 0xFF, 0xFF}, 60030301, "-2"},
      {"vertex count above 1000", "D3.SEG", 0, {0xE9, 0x03}, 60030401, "1001"},
      {"vertex count 0", "D3.SEG", 0, {0x00, 0x00}, 60030401, "0"},
      {"vertices beyond the file", "D3.SEG", 18, {0x09, 0x00, 0x00, 0x00}, 60030401, "9"},
      {"negative vertex offset", "D3.SEG", 18, {0x00, 0x00, 0x00, 0x80}, 60030401, "-2147483648"},
  };
  for (const CorruptCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew each round, which removes the damage done by the previous case.
    WriteSets();
    Patch(c.file, c.at, c.bytes);
    Reload(3);
    ClearErrorStack();
    MapView v = View(kSmall);
    EXPECT_EQ(Draw(v), c.error);
    ASSERT_FALSE(StackIds().empty());
    EXPECT_EQ(StackIds().back(), c.error);
    // Slot 1 holds the oldest entry. Its extra text is the damaged number, or the unchanged offset
    // 0 where the count asks for more headers than the file has.
    EXPECT_EQ(ErrorSlot(1).extra, c.text);
    ClearErrorStack();
  }
}

TEST_F(MapVectors, MissingSetFilesEndWithTheFileError) {
  WriteSets();
  for (const char *name : {"D3.SEG", "D3.VEC"}) {
    SCOPED_TRACE(name);
    WriteSets();
    std::filesystem::remove(folder_ + name);
    ClearErrorStack();
    MapView v = View(kSmall);
    EXPECT_NE(Draw(v), 0);
    ASSERT_FALSE(StackPassedOn().empty());
    EXPECT_EQ(StackPassedOn().back(), 60030100);
    EXPECT_TRUE(page_.records.empty());
  }
}

TEST_F(MapVectors, PlacesAreNumberedLikeTheOtherSets) {
  const std::vector<NamedPlace> places = {
      {130, static_cast<int32_t>(Lon(11)), static_cast<int32_t>(Lat(51)), "Leipzig"},
      {130, static_cast<int32_t>(Lon(12)), static_cast<int32_t>(Lat(51.5)), std::string(70, 'x')},
      {128, 100, 100, "beyond 80 N"},  // record 0: no places
  };
  ASSERT_EQ(WritePlaceSet(folder_, places), 0);
  ASSERT_EQ(OpenVectorSet(VectorIndexLists[4], 4), 0);
  // The same cell as in the line sets, with the place type counted from 128: 130 gives 2, so the
  // record is 1375 * 128 + 2 = 176002. Type 128 in cell 0 gives record 0, which has no position in
  // the file because records count from 1.
  const int32_t record = ((180 / 5) * (Lon(11) / 3600 / 5) + Lat(51) / 3600 / 5) * 128 + 2;
  const std::string tab = ReadAll(folder_ + "D4.TAB");
  // The index ends with the highest record used, not with a full grid of cells.
  EXPECT_EQ(tab.size(), static_cast<size_t>(record) * 6);
  std::vector<NamedPlace> got;
  ASSERT_EQ(ReadPlaceRecord(record, got, folder_ + "D4.SEG"), 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "Leipzig");
  EXPECT_EQ(got[0].type, 130);
  EXPECT_EQ(got[0].x, Lon(11));
  EXPECT_EQ(got[1].name, std::string(64, 'x'));
  // got still holds two places here; reading record 0 succeeds and empties it.
  ASSERT_EQ(ReadPlaceRecord(0, got, folder_ + "D4.SEG"), 0);
  EXPECT_TRUE(got.empty());

  // A count above 1800 and an offset outside the file.
  std::string t = tab;
  t[static_cast<size_t>(record - 1) * 6 + 4] = static_cast<char>(0x09);
  t[static_cast<size_t>(record - 1) * 6 + 5] = static_cast<char>(0x07);  // 1801
  WriteAll(folder_ + "D4.TAB", t);
  ASSERT_EQ(OpenVectorSet(VectorIndexLists[4], 4), 0);
  EXPECT_EQ(ReadPlaceRecord(record, got, folder_ + "D4.SEG"), 60090401);
  EXPECT_EQ(ErrorSlot(1).extra, "1801");
  ClearErrorStack();
  // Only two places were written to this record, so a count of 3 passes the limit of 1800 but
  // reaches past the end of D4.SEG.
  t[static_cast<size_t>(record - 1) * 6 + 4] = 3;
  t[static_cast<size_t>(record - 1) * 6 + 5] = 0;
  WriteAll(folder_ + "D4.TAB", t);
  ASSERT_EQ(OpenVectorSet(VectorIndexLists[4], 4), 0);
  EXPECT_EQ(ReadPlaceRecord(record, got, folder_ + "D4.SEG"), 60090201);
  ClearErrorStack();
  std::filesystem::remove(folder_ + "D4.SEG");
  EXPECT_NE(ReadPlaceRecord(record, got, folder_ + "D4.SEG"), 0);
  EXPECT_EQ(StackPassedOn().back(), 60090100);
}

}  // namespace
