// Frame, grid, polygons, the detail layer and digitised points, drawn onto a page.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapLayers.h"
#include "map/MapObjects.h"
#include "map/MapVectors.h"
#include "map_testutil.h"

namespace {
using namespace maptest;
using vxgdi::Page;


// Reads the texts back from the page's record list in the order they were drawn, so a test can
// compare the whole list and so check drawing order as well as content.
std::vector<std::string> Texts(const Page &p) {
  std::vector<std::string> out;
  for (const auto &r : p.records)
    if (auto *t = std::get_if<vxgdi::RecText>(&r)) out.push_back(t->text);
  return out;
}

// Lines drawn in a pen colour.
int LinesIn(const Page &p, int32_t colour) {
  // Walks the records with the last pen colour in hand, because a LineTo record does not carry its
  // own colour. The pen starts at -2, which no caller here asks for, so a line drawn before the
  // first pen record counts for nobody.
  int n = 0;
  vxgdi::Colour pen = -2;
  for (const auto &r : p.records) {
    if (auto *q = std::get_if<vxgdi::RecPen>(&r)) pen = q->pen.colour;
    if (std::holds_alternative<vxgdi::RecLineTo>(r) && pen == colour) ++n;
  }
  return n;
}

// Fixture for the drawing tests: a known type table, an empty object array and an empty place set,
// so that what appears on a page comes from what the test itself adds. The tests draw onto a Page,
// which keeps each drawing call as a record, and read those records back.
class MapLayers : public MapFolderTest {
 protected:
  void SetUp() override {
    MapFolderTest::SetUp();
    // The colours carry the type number, so a test can tell from a pen which type drew it: type
    // 125 draws in 0x1000 + 125 = 0x107D and has the label colour 0x207D. Keep this rule if the
    // table changes, since the expected colours below are worked out from it.
    for (int t = 1; t <= kObjectTypeCount; ++t) {
      ObjectTypeDef &d = MapCtx.ObjectTypes[t];
      d.DataClass = 1;
      // Types up to 128 start as kind 1 and those above as kind 2. A test that needs a higher type
      // as a line (1), a text (4) or a polygon (5) sets DataType itself before drawing.
      d.DataType = t <= 128 ? 1 : 2;
      d.Show = d.LabelShow = true;
      d.Color = 0x1000 + t;
      d.LabelColor = 0x2000 + t;
      d.Size = 6;
      d.ShowFrom = d.LabelFrom = INT_MAX;
      d.TextFont = "DejaVu Sans";
    }
    // The array must exist before Add can write a record into it, and the place set must be
    // written to the folder before it can be opened.
    ASSERT_EQ(CreateObjectArray(), 0);
    ASSERT_EQ(WritePlaceSet(folder_, {}), 0);
    ASSERT_EQ(OpenVectorSet(VectorIndexLists[4], 4), 0);
  }
  void TearDown() override {
    FreeObjectArray();
    MapFolderTest::TearDown();
  }
  // The default frame is 4 degrees each way, 10 to 14 E and 52 to 48 N, on square paper. Its
  // values go west, north, east, south.
  MapView View(const MapFrame &f = MapFrame{Lon(10), Lat(52), Lon(14), Lat(48)}) {
    MapView v;
    v.PaperWidth = v.PaperHeight = 2000;
    v.Aspect = 1;
    EXPECT_EQ(SetMapFrame(v, f, false, true, false), 0);
    // The offsets are neither zero nor equal, so a drawing routine that forgot one or swapped the
    // two would miss the expected coordinates.
    v.OffsetX = 30;
    v.OffsetY = 40;
    return v;
  }
  // Appends one object. With id, ref1 and ref2 left at -1 the type's own colours and size apply;
  // for polygons they otherwise give pen colour, pen width and fill colour. A value13 of 1 starts
  // a new line or polygon, and the default 0 carries the current one on.
  void Add(int32_t type, double x, double y, int32_t value13 = 0, std::string name = {}, int32_t id = -1,
           int32_t ref1 = -1, int32_t ref2 = -1, int32_t value15 = 0) {
    MapObject o;
    o.TypeNo = type, o.X = x, o.Y = y, o.Value13 = value13, o.Name = std::move(name), o.Id = id, o.Ref1 = ref1,
    o.Ref2 = ref2, o.Value15 = value15;
    // The count is raised first, because records are numbered from 1: the new count is the new
    // record's number.
    PackMapObject(o, MapObjects.Record(++MapObjects.Count));
  }
};

TEST_F(MapLayers, FrameAndGrid) {
  // One case: setUp changes the view or MapCtx before the grid is drawn, and check gets the view,
  // the page and DrawGrid's return value.
  struct Row {
    const char *name;
    std::function<void(MapView &)> setUp;
    std::function<void(const MapView &, const Page &, int32_t)> check;
  };
  // A step of 3600 arc seconds is one degree, so the 4-degree frame has grid positions at both
  // edges and three between them. The edges belong to the frame and get no grid line, hence the
  // count of 3.
  const Row rows[] = {
      {"no meridian on X1 or X2", [](MapView &v) { v.LongGridStep = 3600; },
       [](const MapView &, const Page &p, int32_t r) {
         EXPECT_EQ(r, 0);
         EXPECT_EQ(LinesIn(p, 0x1000 + 125), 3);  // 11, 12 and 13 E
       }},
      {"no parallel on Y1 or Y2", [](MapView &v) { v.LatGridStep = 3600; },
       [](const MapView &, const Page &p, int32_t) { EXPECT_EQ(LinesIn(p, 0x1000 + 123), 3); }},
      {"GridSpacing is the distance of two meridians", [](MapView &v) { v.LongGridStep = 3600; },
       [](const MapView &v, const Page &, int32_t) { EXPECT_NEAR(v.GridSpacing, 3600.0 * v.DrawWidth / v.DX, 1); }},
      {"hidden meridian type draws labels only",
       [](MapView &v) {
         // Only Show is turned off; LabelShow stays on from SetUp, so the meridian labels must
         // still appear although no line does.
         v.LongGridStep = 3600;
         MapCtx.ObjectTypes[125].Show = false;
       },
       [](const MapView &, const Page &p, int32_t) {
         EXPECT_EQ(LinesIn(p, 0x1000 + 125), 0);
         std::string t;
         ArcSecToText(static_cast<int32_t>(Lon(11)), false, true, false, -1, false, t);
         EXPECT_NE(std::find(Texts(p).begin(), Texts(p).end(), t), Texts(p).end());
       }},
      {"grid labels with the Center shift",
       [](MapView &v) {
         v.LongGridStep = 3600;
         MapCtx.Center = true;
       },
       [](const MapView &, const Page &p, int32_t) {
         std::string t;
         // The expected text differs from the unshifted one only in the sixth argument, which must
         // follow MapCtx.Center.
         ArcSecToText(static_cast<int32_t>(Lon(11)), false, true, false, -1, true, t);
         const auto texts = Texts(p);
         EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
       }},
      {"more than 1000 lines leave the grid out",
       [](MapView &v) {
         // 4 degrees are 14400 arc seconds, so a step of 10 would need about 1440 meridians, over
         // the limit of 1000. The parallels at 3600 stay within it and must still be drawn,
         // although the call returns the error.
         v.LongGridStep = 10;
         v.LatGridStep = 3600;
       },
       [](const MapView &, const Page &p, int32_t r) {
         EXPECT_EQ(r, 60120104);
         EXPECT_EQ(LinesIn(p, 0x1000 + 125), 0);
         EXPECT_EQ(LinesIn(p, 0x1000 + 123), 3);
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Rows alter the shared MapCtx, so it is copied before and put back after each one; otherwise
    // a hidden type or the Center shift would leak into the rows that follow.
    const MapContext saved = MapCtx;
    MapView v = View();
    // Both steps start at 2 degrees, and a row then changes the one it is about.
    v.LongGridStep = v.LatGridStep = 7200;
    row.setUp(v);
    Page page;
    vxgdi::Canvas canvas(page);
    const int32_t r = DrawGrid(v, canvas);
    row.check(v, page, r);
    // The row with too many lines leaves an error on the stack, which must not carry over into the
    // next row.
    ClearErrorStack();
    MapCtx = saved;
  }
}

TEST_F(MapLayers, FrameOutlineAndCornerLabels) {
  MapView v = View();
  Page page;
  vxgdi::Canvas canvas(page);
  DrawFrame(v, canvas, vxgdi::kWhite, false, false);
  EXPECT_EQ(LinesIn(page, 0x1000 + 121), 4);
  // The first text drawn is the north latitude, set in from the upper left corner of the drawing
  // by RasterMargin on both axes.
  const auto *first = page.Find<vxgdi::RecText>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->p, (vxgdi::Point{v.OffsetX + MapCtx.RasterMargin, v.OffsetY + MapCtx.RasterMargin}));
  std::string north;
  ArcSecToText(static_cast<int32_t>(v.Y1), true, true, false, -1, false, north);
  EXPECT_EQ(first->text, north);
  EXPECT_EQ(Texts(page).size(), 4u);

  Page back;
  vxgdi::Canvas c2(back);
  // With both flags true the frame is a rectangle without corner labels, in contrast to the four
  // lines and four labels above.
  DrawFrame(v, c2, 0x123456, true, true);
  const auto *rect = back.Find<vxgdi::RecRectangle>();
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->r.left, v.OffsetX);
  EXPECT_TRUE(Texts(back).empty());
  // With both frame types hidden the page must stay wholly empty, so not even a pen may be
  // selected.
  MapCtx.ObjectTypes[121].Show = MapCtx.ObjectTypes[122].Show = false;
  Page none;
  vxgdi::Canvas c3(none);
  DrawFrame(v, c3, 0, false, false);
  EXPECT_TRUE(none.records.empty());
}

TEST_F(MapLayers, Polygons) {
  MapCtx.ObjectTypes[300].DataType = 5;
  MapCtx.ObjectTypes[301].DataType = 5;
  MapCtx.ObjectTypes[301].Show = false;
  MapView v = View();
  Add(300, Lon(10.5), Lat(51), 1, "", 0x0000FF, 3, 0x00FF00);
  Add(300, Lon(11.5), Lat(51));
  Add(301, Lon(11), Lat(49), 1);  // hidden: does not end the first polygon
  Add(300, Lon(11), Lat(50));
  Add(300, Lon(12.5), Lat(51), 1);  // second polygon in the type's colours
  // The 600 vertices zigzag over 600 * 4 = 2400 arc seconds, from 12.5 E to under 13.2 E. They
  // stay inside the frame, so clipping neither adds nor drops a point and the polygon has 1 + 600
  // = 601.
  for (int i = 0; i < 600; ++i) Add(300, Lon(12.5) + i * 4, Lat(50) + (i % 2) * 900);
  Page page;
  vxgdi::Canvas canvas(page);
  EXPECT_EQ(DrawPolygons(v, canvas, 0), 0);
  ASSERT_EQ(page.Count<vxgdi::RecPolygon>(), 2u);
  // Three points show that the hidden object of type 301 was skipped, although it carries the
  // start flag and stands between two vertices of this polygon.
  EXPECT_EQ(page.Find<vxgdi::RecPolygon>(0)->points.size(), 3u);
  EXPECT_EQ(page.Find<vxgdi::RecPolygon>(1)->points.size(), 601u) << "every vertex, past 512";
  EXPECT_EQ(page.Find<vxgdi::RecPen>(0)->pen, (vxgdi::Pen{0x0000FF, 3, vxgdi::PenStyle::Solid}));
  EXPECT_EQ(page.Find<vxgdi::RecBrush>(0)->brush.colour, 0x00FF00);
  // With no colours of its own, the second polygon takes Color and Size for its outline and
  // LabelColor for its fill.
  EXPECT_EQ(page.Find<vxgdi::RecPen>(1)->pen, (vxgdi::Pen{0x1000 + 300, 6, vxgdi::PenStyle::Solid}));
  EXPECT_EQ(page.Find<vxgdi::RecBrush>(1)->brush.colour, 0x2000 + 300);
  for (const auto &p : page.Find<vxgdi::RecPolygon>(1)->points) {
    EXPECT_GE(p.x, v.OffsetX);
    EXPECT_LE(p.x, v.OffsetX + v.DrawWidth);
  }
}

// One symbol kind. symbolNum holds the kind times 256 plus, for kind 0, the character code: 65 is
// kind 0 with 'A', 1280 is 5 * 256 and so kind 5. A realSize of 0 means that the type's SymbolSize
// is used.
struct SymbolRow {
  const char *name;
  int32_t symbolNum;
  int32_t realSize;
  std::function<void(const Page &)> check;
};

TEST_F(MapLayers, SymbolKinds) {
  const SymbolRow rows[] = {
      {"0: a character of SymbolFont", 65, 0,
       [](const Page &p) {
         ASSERT_GE(p.Count<vxgdi::RecText>(), 1u);
         EXPECT_EQ(p.Find<vxgdi::RecText>(0)->text, "A");
         EXPECT_EQ(p.Find<vxgdi::RecFont>(0)->font.name, "DejaVu Sans");
       }},
      {"1: one pixel", 256 + 1, 0, [](const Page &p) { EXPECT_EQ(p.Count<vxgdi::RecLineTo>(), 1u); }},
      {"2: hollow circle", 512, 0,
       [](const Page &p) {
         ASSERT_EQ(p.Count<vxgdi::RecEllipse>(), 1u);
         // SymbolSize is a radius, so a size of 7 gives a circle 14 units wide.
         EXPECT_EQ(p.Find<vxgdi::RecEllipse>()->r.Width(), 2 * 7);
         EXPECT_EQ(p.Find<vxgdi::RecBrush>()->brush.style, vxgdi::BrushStyle::Clear);
       }},
      {"3: filled circle", 768, 0,
       [](const Page &p) { EXPECT_EQ(p.Find<vxgdi::RecBrush>()->brush.style, vxgdi::BrushStyle::Solid); }},
      {"4: hollow square", 1024, 0, [](const Page &p) { EXPECT_EQ(p.Count<vxgdi::RecRectangle>(), 1u); }},
      {"5: filled square with a real size", 1280, 400,
       [](const Page &p) {
         ASSERT_EQ(p.Count<vxgdi::RecRectangle>(), 1u);
         // The real size takes the place of the SymbolSize of 7.
         EXPECT_EQ(p.Find<vxgdi::RecRectangle>()->r.Width(), 2 * 20);  // 400 m / 2 / 10 m a unit
         EXPECT_EQ(p.Find<vxgdi::RecPen>()->pen.width, 2);
       }},
      {"6: white diamond", 1536, 0,
       [](const Page &p) {
         ASSERT_EQ(p.Count<vxgdi::RecPolygon>(), 1u);
         EXPECT_EQ(p.Find<vxgdi::RecBrush>()->brush.colour, vxgdi::kWhite);
       }},
      {"7: coloured diamond", 1792, 0,
       [](const Page &p) { EXPECT_EQ(p.Find<vxgdi::RecBrush>()->brush.colour, 0x1000 + 140); }},
      {"8: no symbol", 2048, 0, [](const Page &p) { EXPECT_TRUE(p.records.empty()); }},
  };
  for (const SymbolRow &row : rows) {
    SCOPED_TRACE(row.name);
    ObjectTypeDef &t = MapCtx.ObjectTypes[140];
    t.SymbolNum = row.symbolNum;
    t.SymbolSize = 7;
    t.SymbolFont = "DejaVu Sans";
    // Labels are off so that a text or font record can only come from the symbol itself, and so
    // that kind 8 can be tested for an empty page.
    t.LabelShow = false;
    MapView v = View();
    // Set by hand after View() to give the row with a real size a round scale to reckon with.
    v.MetresPerUnit = 10;
    Page page;
    vxgdi::Canvas canvas(page);
    DrawPointObject(v, canvas, 0, 500, 500, 140, -1, -1, row.realSize, "");
    row.check(page);
  }
}

TEST_F(MapLayers, InsideTestAndLabelsCutFromTheFront) {
  MapView v = View();
  ObjectTypeDef &t = MapCtx.ObjectTypes[140];
  t.SymbolNum = 512;
  t.SymbolSize = 20;
  Page page;
  vxgdi::Canvas canvas(page);
  // The circle would leave the drawing at the right: no symbol; the label is cut to fit.
  const int32_t x = static_cast<int32_t>(v.DrawWidth) - v.OffsetX - 10;
  DrawPointObject(v, canvas, 0, x, 500, 140, -1, -1, 0, "A long place name");
  EXPECT_EQ(page.Count<vxgdi::RecEllipse>(), 0u);
  const auto texts = Texts(page);
  // No text at all is accepted too, since the cutting may leave nothing of the label.
  ASSERT_LE(texts.size(), 1u);
  if (!texts.empty()) {
    EXPECT_LT(texts[0].size(), std::string("A long place name").size());
    // The full name has 17 characters, so what is left must be its end: if 4 remain, the text is
    // substr(13), "name".
    EXPECT_EQ(std::string("A long place name").substr(17 - texts[0].size()), texts[0]);
  }
  Page inside;
  vxgdi::Canvas c2(inside);
  DrawPointObject(v, c2, 0, 500, 500, 140, -1, -1, 0, "Name");
  EXPECT_EQ(inside.Count<vxgdi::RecEllipse>(), 1u);
  ASSERT_EQ(Texts(inside).size(), 1u);
  // The label stands one unit beyond the symbol's radius of 20, to the right of and below its
  // centre.
  EXPECT_EQ(inside.Find<vxgdi::RecText>()->p, (vxgdi::Point{v.OffsetX + 500 + 21, v.OffsetY + 500 + 21}));
}

TEST_F(MapLayers, DetailLayerPlacesAndObjects) {
  const std::vector<NamedPlace> places = {
      {130, static_cast<int32_t>(Lon(11)), static_cast<int32_t>(Lat(51)), "Leipzig"},
      {130, static_cast<int32_t>(Lon(20)), static_cast<int32_t>(Lat(51)), "outside"},
  };
  // SetUp has already opened an empty set, so the new one has to be written and then opened again
  // before its places can be drawn.
  ASSERT_EQ(WritePlaceSet(folder_, places), 0);
  ASSERT_EQ(OpenVectorSet(VectorIndexLists[4], 4), 0);
  MapCtx.ObjectTypes[200].DataType = 4;  // text object
  Add(200, Lon(12), Lat(50), 0, "Saale");
  MapView v = View();
  {
    Page page;
    vxgdi::Canvas canvas(page);
    EXPECT_EQ(DrawDetailLayer(v, canvas, 0, 0), 0);
    // Places come before the objects of the array, and the place at 20 E is dropped because it
    // lies outside the frame.
    EXPECT_EQ(Texts(page), (std::vector<std::string>{"Leipzig", "Saale"}));
  }
  // More than 1800 places in a record: the error, and the objects all the same.
  const int32_t record = ((180 / 5) * (Lon(11) / 3600 / 5) + Lat(51) / 3600 / 5) * 128 + 2;
  std::string tab = ReadAll(folder_ + "D4.TAB");
  // Table entries are 6 bytes long and numbered from 1. Bytes 4 and 5 hold the number of places,
  // low byte first: 0x0709 = 7 * 256 + 9 = 1801, one above the limit. The set is opened again
  // afterwards so that the changed table is used.
  tab[static_cast<size_t>(record - 1) * 6 + 4] = 0x09;
  tab[static_cast<size_t>(record - 1) * 6 + 5] = 0x07;
  WriteAll(folder_ + "D4.TAB", tab);
  ASSERT_EQ(OpenVectorSet(VectorIndexLists[4], 4), 0);
  {
    Page page;
    vxgdi::Canvas canvas(page);
    EXPECT_EQ(DrawDetailLayer(v, canvas, 0, 0), 60090401);
    EXPECT_EQ(ErrorSlot(1).extra, "1801");
    EXPECT_EQ(Texts(page), (std::vector<std::string>{"Saale"}));
    ClearErrorStack();
  }
  std::filesystem::remove(folder_ + "D4.SEG");
  {
    Page page;
    vxgdi::Canvas canvas(page);
    // A missing segment file stops the layer before the object array is reached, unlike the
    // excessive count above, after which the objects are still drawn.
    EXPECT_NE(DrawDetailLayer(v, canvas, 0, 0), 0);
    EXPECT_EQ(StackPassedOn().back(), 60090100);
    EXPECT_TRUE(Texts(page).empty()) << "nothing of the array";
    ClearErrorStack();
  }
}

TEST_F(MapLayers, LineObjectsAndVectorPoints) {
  // Leaves the place set out, so the page holds only the objects added here.
  MapCtx.ShowVectorSet4 = false;
  MapView v = View();
  Add(50, Lon(9), Lat(50), 1, "", 0x00AA00, 4);  // starts west of the frame: clipped
  Add(50, Lon(11), Lat(50));
  Add(50, Lon(12), Lat(49));
  Page page;
  vxgdi::Canvas canvas(page);
  // The last argument of 1 asks for edit marks at the vertices; the other tests pass 0.
  EXPECT_EQ(DrawDetailLayer(v, canvas, 0, 1), 0);
  EXPECT_EQ(LinesIn(page, 0x00AA00), 2);
  // The line begins at 9 E, one degree west of the frame, so its first piece has to start exactly
  // on the left edge of the drawing.
  EXPECT_EQ(page.Find<vxgdi::RecMoveTo>()->p.x, v.OffsetX);
  EXPECT_EQ(page.Count<vxgdi::RecEllipse>(), 2u);  // edit marks of the two vertices inside

  Page pts;
  vxgdi::Canvas c2(pts);
  // The points are labelled with their position in the list, counted from 1.
  DrawVectorPoints(v, c2, {{Lon(11), Lat(50)}, {Lon(12), Lat(49)}}, 0x0000FF);
  EXPECT_EQ(pts.Count<vxgdi::RecEllipse>(), 2u);
  EXPECT_EQ(Texts(pts), (std::vector<std::string>{"1", "2"}));
}

}  // namespace

namespace {
using namespace maptest;
using vxgdi::Page;

// One drawn piece in page coordinates, offsets included, from a to b in drawing direction.
struct Segment {
  vxgdi::Point a, b;
};

// The pieces drawn in a pen colour, each from the pen's position to the LineTo's end.
std::vector<Segment> SegmentsIn(const Page &p, int32_t colour) {
  std::vector<Segment> out;
  vxgdi::Colour pen = -2;
  // The pen position is followed through lines of other colours too, since these also move it. A
  // line drawn with no MoveTo before it would start at INT_MIN and fail a check of its start.
  vxgdi::Point at{INT_MIN, INT_MIN};
  for (const auto &r : p.records) {
    if (auto *q = std::get_if<vxgdi::RecPen>(&r)) pen = q->pen.colour;
    if (auto *m = std::get_if<vxgdi::RecMoveTo>(&r)) at = m->p;
    if (auto *l = std::get_if<vxgdi::RecLineTo>(&r)) {
      if (pen == colour) out.push_back({at, l->p});
      at = l->p;
    }
  }
  return out;
}

// Adds whole lines of type 151 to the fixture, with the fields Centred and FileIndex that Add does
// not set. SetUp makes 151 and 154 kind 2, so tests give them the kind they need.
class DrawnLines : public MapLayers {
 protected:
  static constexpr int32_t kLine = 151, kLabel = 154, kLineColour = 0x1000 + 151;
  // The whole globe in one view: 1296000 is 360 * 3600 arc seconds. 360 degrees by 160 (80 N to 80
  // S) is 2.25 to 1, the same as the paper's 3600 by 1600. The tests set MapCtx.Center before
  // calling this.
  MapView World() {
    MapView v;
    v.PaperWidth = 3600;
    v.PaperHeight = 1600;
    v.Aspect = 2.25;
    EXPECT_EQ(SetMapFrame(v, MapFrame{0, Lat(80), 1296000, Lat(-80)}, false, true, false), 0);
    return v;
  }
  void AddLine(const std::vector<std::pair<double, double>> &lonLat, int32_t centred, int32_t file = 0) {
    for (size_t i = 0; i < lonLat.size(); ++i) {
      MapObject o;
      // The first vertex gets the start flag 1 and the later ones 2. A centred value of 1 marks a
      // line drawn in the Pacific view, 0 one drawn in the normal view.
      o.TypeNo = kLine, o.X = Lon(lonLat[i].first), o.Y = Lat(lonLat[i].second), o.Value13 = i == 0 ? 1 : 2;
      o.Centred = centred, o.FileIndex = file, o.Id = -1, o.Ref1 = -1, o.Ref2 = -1;
      PackMapObject(o, MapObjects.Record(++MapObjects.Count));
    }
  }
  // Draws onto a new page each time, so pieces from an earlier case cannot be counted again.
  Page Draw(const MapView &v) {
    Page page;
    vxgdi::Canvas canvas(page);
    EXPECT_EQ(DrawDetailLayer(v, canvas, 0, 0), 0);
    return page;
  }
};

// The label point of a named line, as the map's own export writes it, then the line: the name
// stands at the point and the line begins there, with 154 a text type and with an older table
// that made it a line type.
TEST_F(DrawnLines, NamedLineShowsItsNameAndNoStrayLine) {
  MapCtx.ObjectTypes[kLine].DataType = 1;
  for (int32_t labelKind : {4, 1}) {
    SCOPED_TRACE(labelKind == 4 ? "154 a text type" : "154 a line type (older table)");
    // Empties the list from record 1 on, so the label of the first pass is not drawn again in the
    // second.
    ListTruncate(MapObjects, 1);
    MapCtx.ObjectTypes[kLabel].DataType = labelKind;
    MapCtx.ObjectTypes[kLabel].Size = labelKind == 4 ? 8 : 2;
    Add(kLabel, Lon(10), Lat(10), 0, "Named line");
    AddLine({{10, 10}, {30, 20}, {40, 0}}, 0, 1);
    const MapView v = View(MapFrame{Lon(-5), Lat(35), Lon(45), Lat(-5)});
    const Page page = Draw(v);
    EXPECT_EQ(Texts(page), (std::vector<std::string>{"Named line"}));
    EXPECT_EQ(LinesIn(page, 0x1000 + kLabel), 0);
    const std::vector<Segment> s = SegmentsIn(page, kLineColour);
    // Three vertices give two pieces. A line from the label point, or one that failed to begin
    // afresh, would change this count or the start checked below.
    ASSERT_EQ(s.size(), 2u);
    int64_t x = Lon(10), y = Lat(10);
    // PointToPaper replaces x and y with paper units in place. The offsets are not part of them
    // and are added in the comparison.
    ASSERT_TRUE(PointToPaper(v, x, y));
    EXPECT_NEAR(s[0].a.x, x + v.OffsetX, 2);
    EXPECT_NEAR(s[0].a.y, y + v.OffsetY, 2);
    // Readable: a line type's Size of 2 is a pen width, not the label's points.
    double points = 0;
    for (const auto &r : page.records)
      if (auto *f = std::get_if<vxgdi::RecFont>(&r)) points = f->font.Points();
    EXPECT_GE(points, 8);
  }
}

// A vertex without the start flag goes on only from a vertex of its own line: after a point, a
// line of another type or another file it begins afresh.
TEST_F(DrawnLines, AVertexNeverDrawsFromAnotherObjectsPenPosition) {
  MapCtx.ObjectTypes[kLine].DataType = 1;
  const MapView v = View(MapFrame{Lon(-5), Lat(35), Lon(45), Lat(-5)});
  // before adds whatever precedes the line under test and so decides where the pen stands when its
  // first vertex comes.
  struct Case {
    const char *name;
    std::function<void()> before;
  } cases[] = {
      {"the first object of all", [] {}},
      {"after a point", [this] { Add(200, Lon(0), Lat(30), 0, "P"); }},
      {"after a line of another file", [this] { AddLine({{0, 30}, {5, 30}}, 0, 2); }},
      {"after a line of another type",
       [this] {
         Add(50, Lon(0), Lat(30), 1);
         Add(50, Lon(5), Lat(30), 2);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ListTruncate(MapObjects, 1);
    c.before();
    MapObject o;
    // The first vertex deliberately has no start flag (0) and the second carries on (2), so the
    // line's beginning has to be found from the object before it.
    o.TypeNo = kLine, o.X = Lon(10), o.Y = Lat(10), o.Value13 = 0, o.FileIndex = 1, o.Id = o.Ref1 = o.Ref2 = -1;
    PackMapObject(o, MapObjects.Record(++MapObjects.Count));
    o.X = Lon(30), o.Value13 = 2;
    PackMapObject(o, MapObjects.Record(++MapObjects.Count));
    const std::vector<Segment> s = SegmentsIn(Draw(v), kLineColour);
    // The preceding line of another file has the same type and colour, so its own piece is counted
    // as well: 1 + 1 = 2. The line under test is drawn last, which is why back() is the piece
    // checked.
    const size_t own = c.name == std::string("after a line of another file") ? 2 : 1;
    ASSERT_EQ(s.size(), own);
    int64_t x = Lon(10), y = Lat(10);
    ASSERT_TRUE(PointToPaper(v, x, y));
    EXPECT_NEAR(s.back().a.x, x + v.OffsetX, 2);
    EXPECT_NEAR(s.back().a.y, y + v.OffsetY, 2);
  }
}

// A segment goes the shorter way round, whichever view shows it or it was drawn in; where that
// way crosses the seam of the view shown, it is drawn as two pieces ending at the map's edges,
// never across the whole map. Only half a turn is settled by the view it was drawn in.
TEST_F(DrawnLines, SegmentsGoTheShorterWayAndSplitAtTheSeam) {
  MapCtx.ObjectTypes[kLine].DataType = 1;
  MapCtx.ShowVectorSet4 = false;
  // One line and the view it is shown in. The seam is the date line in the normal view and
  // Greenwich in the Pacific view. The first case crosses Greenwich in the Pacific view: 10 W to
  // 10 E splits into two pieces of 10 degrees, and the stretch due south adds a third piece but no
  // width, so 3 pieces span 20 degrees.
  struct Case {
    const char *name;
    bool pacificView;
    int32_t centred;
    std::vector<std::pair<double, double>> line;
    size_t pieces;
    bool touchesEdges;  // both edges of the map
    double span;        // degrees east-west, all pieces together
  } cases[] = {
      {"across Greenwich, drawn in the normal view, shown in the Pacific view", true, 0,
       {{-10, 51}, {10, 51}, {10, 40}}, 3, true, 20},
      {"the same line in the normal view", false, 0, {{-10, 51}, {10, 51}, {10, 40}}, 2, false, 20},
      {"across the date line, drawn in the Pacific view, shown in the normal view", false, 1,
       {{170, 10}, {-170, 20}}, 2, true, 20},
      {"the same line in the Pacific view", true, 1, {{170, 10}, {-170, 20}}, 1, false, 20},
      {"a file line across the date line (no Centred field), normal view", false, 0,
       {{178, -17}, {-172, -14}, {-175, -21}}, 3, true, 13},
      {"the same file line in the Pacific view", true, 0, {{178, -17}, {-172, -14}, {-175, -21}}, 2, false, 13},
      {"across Greenwich, drawn centred, Pacific view", true, 1, {{-10, 51}, {10, 51}}, 2, true, 20},
      {"one degree either side of the date line, normal view", false, 0, {{179.5, 0}, {-179.5, 1}}, 2, true, 1},
      {"ending on the date line, normal view", false, 0, {{170, 0}, {180, 0}}, 1, false, 10},
      {"leaving the date line eastwards, normal view", false, 0, {{180, 0}, {-170, 0}}, 1, false, 10},
      {"leaving Greenwich eastwards, Pacific view", true, 0, {{0, 0}, {10, 0}}, 1, false, 10},
      {"half a turn drawn in the normal view, normal view", false, 0, {{-90, 0}, {90, 0}}, 1, false, 180},
      {"half a turn drawn in the normal view, Pacific view", true, 0, {{-90, 0}, {90, 0}}, 2, true, 180},
      {"half a turn drawn centred, normal view", false, 1, {{-90, 0}, {90, 0}}, 2, true, 180},
      {"half a turn drawn centred, Pacific view", true, 1, {{-90, 0}, {90, 0}}, 1, false, 180},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ListTruncate(MapObjects, 1);
    MapCtx.Center = c.pacificView;
    AddLine(c.line, c.centred);
    const MapView v = World();
    const std::vector<Segment> s = SegmentsIn(Draw(v), kLineColour);
    EXPECT_EQ(s.size(), c.pieces);
    bool left = false, right = false;
    int64_t width = 0;
    for (const Segment &g : s) {
      // Widths are added up without sign, so a piece drawn the long way round shows at once: 10 W
      // to 10 E would give 340 degrees instead of 20.
      width += std::abs(g.b.x - g.a.x);
      for (const vxgdi::Point &p : {g.a, g.b}) {
        left = left || p.x == v.OffsetX;
        right = right || p.x == v.OffsetX + v.DrawWidth - 1;  // the last unit: the last pixel column
      }
    }
    // Both edges must be touched for a split. A line that merely ends on the date line reaches one
    // edge and counts as not split.
    EXPECT_EQ(left && right, c.touchesEdges);
    // World() shows all 360 degrees over DrawWidth, so degrees turn into units by simple
    // proportion. The tolerance covers rounding and the unit lost at the right edge.
    EXPECT_NEAR(static_cast<double>(width), c.span / 360 * static_cast<double>(v.DrawWidth), 3);
  }
  MapCtx.Center = false;
}
// An area goes round the shorter way too: across the seam of the view shown it is two slivers at
// the map's edges, never a band over the whole map.
TEST_F(DrawnLines, AreasAcrossTheSeamAreSliversAtTheEdges) {
  MapCtx.ShowVectorSet4 = false;
  MapCtx.ObjectTypes[130].DataType = 5;
  // The expected ranges count degrees from the left edge, which is 180 W in the normal view and
  // Greenwich in the Pacific view. So 175 E lies at 355 in the first and at 175 in the second.
  // Where there are two slivers, the left one is expected first.
  struct Case {
    const char *name;
    bool pacificView;
    double west, east, north, south;
    std::vector<std::pair<int32_t, int32_t>> xs;  // each polygon's paper x range, degrees from the left edge
  } cases[] = {
      {"175 E to 175 W, normal view", false, 175, -175, -15, -25, {{0, 5}, {355, 360}}},
      {"175 E to 175 W, Pacific view", true, 175, -175, -15, -25, {{175, 185}}},
      {"5 W to 5 E, Pacific view", true, -5, 5, 50, 45, {{0, 5}, {355, 360}}},
      {"5 W to 5 E, normal view", false, -5, 5, 50, 45, {{175, 185}}},
      {"1 W to 1 E, Pacific view", true, -1, 1, 50, 45, {{0, 1}, {359, 360}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ListTruncate(MapObjects, 1);
    MapCtx.Center = c.pacificView;
    // The corners run north-west, north-east, south-east, south-west. Only the first has the start
    // flag, and the first corner is not repeated to close the area.
    Add(130, Lon(c.west), Lat(c.north), 1);
    Add(130, Lon(c.east), Lat(c.north));
    Add(130, Lon(c.east), Lat(c.south));
    Add(130, Lon(c.west), Lat(c.south));
    const MapView v = World();
    Page page;
    vxgdi::Canvas canvas(page);
    EXPECT_EQ(DrawPolygons(v, canvas, 0), 0);
    ASSERT_EQ(page.Count<vxgdi::RecPolygon>(), c.xs.size());
    for (size_t i = 0; i < c.xs.size(); ++i) {
      // Takes the outermost x values of each polygon. A band over the whole map would run from
      // about 0 to 360 and miss the narrow ranges expected.
      int32_t low = INT_MAX, high = INT_MIN;
      for (const vxgdi::Point &p : page.Find<vxgdi::RecPolygon>(i)->points)
        low = std::min(low, p.x - v.OffsetX), high = std::max(high, p.x - v.OffsetX);
      EXPECT_NEAR(low, c.xs[i].first / 360.0 * v.DrawWidth, 2);
      EXPECT_NEAR(high, c.xs[i].second / 360.0 * v.DrawWidth, 2);
    }
  }
  MapCtx.Center = false;
}
}  // namespace
