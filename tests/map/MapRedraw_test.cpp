// The whole map page: the slots in order, the overlays, the redraw's counting and the
// metafile export, read back by libwmf, LibreOffice and ImageMagick.
#include "map/MapRedraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>

#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "map/MapScript.h"
#include "map/MapTopo.h"
#include "map/MapVectors.h"
#include "map_pageutil.h"
#include "map_testutil.h"
#include "platform/gdi/VxMetafile.h"
#include "platform/gdi/VxPicture.h"
#include "support/HSstr1_test_run.h"

namespace {
using namespace maptest;
using vxgdi::Page;
using vxgdi::Rect;

constexpr vxgdi::Colour kCoast = 0x101;
constexpr vxgdi::Colour kFrame = 0x0000AA;
constexpr vxgdi::Colour kGrid = 0x00AA00;
constexpr vxgdi::Colour kBlue = 0xF00000;

const std::vector<VectorLine> kCoastLines = {
    {1, {{Lon(-10), Lat(36)}, {Lon(-9), Lat(43)}, {Lon(-2), Lat(44)}, {Lon(3), Lat(51)}, {Lon(8), Lat(54)}}},
    {1, {{Lon(-80), Lat(25)}, {Lon(-76), Lat(35)}, {Lon(-70), Lat(42)}, {Lon(-60), Lat(46)}}},
    {1, {{Lon(115), Lat(-34)}, {Lon(130), Lat(-12)}, {Lon(153), Lat(-28)}}}};

// Lines drawn with a pen of a colour: LineTo records and polyline edges.
int Strokes(const Page &p, vxgdi::Colour colour) {
  int n = 0;
  vxgdi::Colour pen = -2;
  for (const auto &r : p.records) {
    if (auto *q = std::get_if<vxgdi::RecPen>(&r)) pen = q->pen.colour;
    if (pen != colour) continue;
    if (std::holds_alternative<vxgdi::RecLineTo>(r)) ++n;
    if (auto *l = std::get_if<vxgdi::RecPolyline>(&r)) n += static_cast<int>(l->points.size()) - 1;
  }
  return n;
}

bool HasText(const Page &p, const std::string &text) {
  for (const std::string &t : PageTexts(p))
    if (t == text) return true;
  return false;
}

std::vector<bool> &BusyCalls() {
  static std::vector<bool> calls;
  return calls;
}
void RecordBusy(bool on) { BusyCalls().push_back(on); }

class MapRedraw : public MapFolderTest {
 protected:
  void SetUp() override {
    MapFolderTest::SetUp();
    for (int t = 1; t <= 128; ++t) {
      ObjectTypeDef &d = MapCtx.ObjectTypes[t];
      d.DataClass = 1, d.DataType = 1, d.Show = true, d.Color = 0x100 + t, d.Size = 1, d.ShowFrom = INT_MAX;
    }
    MapCtx.ObjectTypes[121] = MapCtx.ObjectTypes[1];
    MapCtx.ObjectTypes[121].Color = kFrame;
    MapCtx.ObjectTypes[121].Size = 3;
    MapCtx.ObjectTypes[125] = MapCtx.ObjectTypes[1];
    MapCtx.ObjectTypes[125].Color = kGrid;
    for (int n = 0; n < 4; ++n) {
      ASSERT_EQ(WriteVectorSet(folder_, n, kCoastLines), 0);
      ASSERT_EQ(OpenVectorSet(VectorIndexLists[n], n), 0);
    }
    ASSERT_EQ(WritePlaceSet(folder_, {}), 0);
    ASSERT_EQ(OpenVectorSet(VectorIndexLists[4], 4), 0);
    ASSERT_EQ(CreateObjectArray(), 0);
    MapCtx.ShowTopography = 0;
    MapCtx.Format = 12;
    SetMapPaper(view_, 12);
    ASSERT_TRUE(SetWorldFrame(view_));
    state_.DataState = 2;
    MapBusyHook = RecordBusy;
    BusyCalls().clear();
  }
  void TearDown() override {
    MapBusyHook = nullptr;
    FreeObjectArray();
    MapFolderTest::TearDown();
  }
  void Compose() { ComposeMapPage(view_, state_, page_); }
  void Layers(std::array<int32_t, 8> l) { MapCtx.Layer = l; }
  MapView view_;
  MapRedrawState state_;
  Page page_;
};

TEST_F(MapRedraw, PaperSizes) {
  struct Row {
    int32_t format;
    int64_t w, h;
  };
  for (const Row &r : {Row{0, 1485, 2100}, Row{7, 5940, 4200}, Row{12, 2000, 2000}, Row{13, 1000, 1000},
                       Row{99, 2000, 2000}}) {
    MapView v;
    SetMapPaper(v, r.format);
    EXPECT_EQ(v.PaperWidth, r.w) << r.format;
    EXPECT_EQ(v.PaperHeight, r.h) << r.format;
    EXPECT_DOUBLE_EQ(v.Aspect, static_cast<double>(r.w) / static_cast<double>(r.h));
  }
  EXPECT_STREQ(MapPapers[12].name, "Wild format");
}

TEST_F(MapRedraw, SlotCases) {
  Layers({5, 0, 0, 0, 0, 0, 0, 8});
  Compose();
  const int coastOnce = Strokes(page_, kCoast);
  ASSERT_GT(coastOnce, 0);
  struct Row {
    const char *name;
    std::array<int32_t, 8> layers;
    std::function<void(const Page &)> check;
  };
  const Row rows[] = {
      {"coastlines and overlays only", {5, 0, 0, 0, 0, 0, 0, 8},
       [&](const Page &p) {
         const auto rects = FilledRects(p);
         ASSERT_FALSE(rects.empty());
         EXPECT_EQ(rects[0].r, (Rect{0, 0, 2000, 2000}));  // the black paper
         EXPECT_EQ(rects[0].colour, vxgdi::kBlack);
         EXPECT_EQ(rects[0].pen, vxgdi::kWhite);
         EXPECT_EQ(Strokes(p, kCoast), coastOnce);
         EXPECT_EQ(Strokes(p, kFrame), 4);  // the outline after the slots
         EXPECT_EQ(Strokes(p, kGrid), 0);
         EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [](const FilledRect &f) { return f.colour == kBlue; }));
         EXPECT_EQ(p.Count<vxgdi::RecClipRect>(), 0u);  // nothing clipped to the paper
         EXPECT_EQ(p.Count<vxgdi::RecClipNone>(), 0u);
       }},
      {"a code in two slots draws twice", {5, 5, 0, 0, 0, 0, 0, 0},
       [&](const Page &p) { EXPECT_EQ(Strokes(p, kCoast), 2 * coastOnce); }},
      {"unknown codes draw nothing", {9, -1, 0, 0, 0, 0, 0, 0},
       [&](const Page &p) {
         EXPECT_EQ(Strokes(p, kCoast), 0);
         EXPECT_EQ(FilledRects(p).size(), 1u);
       }},
      {"all slots: frame filled, clipped to the paper, grid", {1, 2, 3, 4, 5, 6, 7, 8},
       [&](const Page &p) {
         const auto rects = FilledRects(p);
         ASSERT_GE(rects.size(), 2u);
         EXPECT_EQ(rects[1].colour, MapCtx.BackGroundColour);  // the frame in the base colour
         EXPECT_EQ(rects[1].pen, kFrame);
         ASSERT_EQ(p.Count<vxgdi::RecClipRect>(), 1u);
         EXPECT_EQ(p.Find<vxgdi::RecClipRect>()->r, (Rect{1, 1, 2000, 2000}));
         EXPECT_TRUE(std::holds_alternative<vxgdi::RecClipNone>(p.records.back()));
         EXPECT_GT(Strokes(p, kGrid), 0);
         EXPECT_EQ(Strokes(p, kCoast), coastOnce);
       }},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Layers(r.layers);
    Compose();
    EXPECT_EQ(page_.width, 2000);
    EXPECT_EQ(page_.height, 2000);
    r.check(page_);
  }
  EXPECT_EQ(state_.LastFrame[0], view_.X1);
  EXPECT_EQ(state_.LastFrame[3], view_.DY);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(MapRedraw, AViewNotReadyGivesABlankPaper) {
  view_.Ready = false;
  state_.DataState = 1;
  Compose();
  EXPECT_TRUE(page_.records.empty());
  EXPECT_EQ(page_.width, 2000);
  EXPECT_EQ(state_.DataState, 1);
}

TEST_F(MapRedraw, ElevationDrawnAndTheHourglassAroundIt) {
  MapCtx.ShowTopography = 1;
  MapCtx.TopographyQuality = 1000;
  MapCtx.HeightColour[410] = 0x123456;
  for (int32_t n = 1; n <= kTopoTileCount; ++n)
    ASSERT_EQ(WriteTopoTile(folder_ + TopoTileName(n, 3), 3, [](int32_t, int16_t *out) { std::fill(out, out + 60, 0); }),
              0);
  Compose();
  EXPECT_TRUE(state_.TopoDrawn);
  EXPECT_EQ(BusyCalls(), (std::vector<bool>{true, false}));
  const auto rects = FilledRects(page_);
  EXPECT_EQ(rects[1].colour, MapCtx.SeaWaterColour);  // the frame in the sea colour under the elevation
  EXPECT_EQ(ColourAt(rects, 1000, 1000), 0x123456);
}

// A tile of a wrong size: shown once, the topography switched off, and the page drawn anew
// without it, from the paper up.
TEST_F(MapRedraw, FailingElevationIsShownOnceAndSwitchedOff) {
  Compose();
  const int coastOnce = Strokes(page_, kCoast);
  MapCtx.ShowTopography = 1;
  MapCtx.TopographyQuality = 1000;
  WriteAll(folder_ + "TTILE1.G01", "short");
  state_.LegendPending = true;
  MapCtx.TopoBandCount = 1;
  Compose();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(ShownIds()[0], std::vector<int32_t>{60130301});
  EXPECT_EQ(MapCtx.ShowTopography, 0);
  EXPECT_FALSE(state_.LegendPending);
  EXPECT_EQ(BusyCalls(), (std::vector<bool>{true, false}));
  const auto rects = FilledRects(page_);
  EXPECT_EQ(std::count_if(rects.begin(), rects.end(),
                          [](const FilledRect &f) { return f.colour == vxgdi::kBlack && f.r == Rect{0, 0, 2000, 2000}; }),
            1);
  EXPECT_EQ(rects[1].colour, MapCtx.BackGroundColour);
  EXPECT_EQ(page_.Count<vxgdi::RecClipRect>(), 1u);
  EXPECT_EQ(Strokes(page_, kCoast), coastOnce);
  EXPECT_TRUE(StackIds().empty());
}

TEST_F(MapRedraw, SplashBoxOnTheFirstDrawingOfOpenedData) {
  state_.Caption = "Morvanta/Map 2.2";
  state_.DataState = 1;
  Page first;
  EXPECT_FALSE(RedrawMapPage(view_, state_, first));  // the first two calls only count
  EXPECT_FALSE(RedrawMapPage(view_, state_, first));
  EXPECT_TRUE(first.records.empty());
  state_.SkipRedraw = true;
  EXPECT_FALSE(RedrawMapPage(view_, state_, first));
  EXPECT_FALSE(state_.SkipRedraw);
  EXPECT_EQ(state_.RedrawCount, 2);
  ASSERT_TRUE(RedrawMapPage(view_, state_, first));
  EXPECT_EQ(state_.RedrawCount, 3);
  EXPECT_TRUE(HasText(first, "Morvanta/Map 2.2"));
  EXPECT_TRUE(HasText(first, "Maps of the world in arc-seconds"));
  EXPECT_EQ(state_.DataState, 2);
  ASSERT_TRUE(RedrawMapPage(view_, state_, page_));
  EXPECT_FALSE(HasText(page_, "Morvanta/Map 2.2"));
  // Gated on the data state, not on the count: data opened later still get it once.
  state_.DataState = 1;
  state_.RedrawCount = 40;
  ASSERT_TRUE(RedrawMapPage(view_, state_, page_));
  EXPECT_TRUE(HasText(page_, "Morvanta/Map 2.2"));
  // And only from the overlay slot.
  state_.DataState = 1;
  Layers({5, 0, 0, 0, 0, 0, 0, 0});
  Compose();
  EXPECT_FALSE(HasText(page_, "Morvanta/Map 2.2"));
  EXPECT_EQ(state_.DataState, 1);
}

TEST_F(MapRedraw, HeightLegend) {
  const int32_t lows[] = {-410, -400, -100, 0, 50, 101, 201, 301, 401, 501, 751, 1001, 1251, 1501,
                          1751, 2001, 2501, 3001, 3501, 4001, 5001, 6001, 7001, 8001, 8751};
  MapCtx.TopoBandCount = 0;
  for (int32_t low : lows) MapCtx.TopoBands[static_cast<size_t>(MapCtx.TopoBandCount++)] = {0x10000 + low, low, low + 1};
  Layers({0, 0, 0, 0, 0, 0, 0, 8});
  state_.LegendPending = true;
  state_.ScaleBarShown = false;
  Compose();
  EXPECT_FALSE(state_.LegendPending);
  std::vector<std::string> expected = {"-400", "0"};
  for (int h : {100, 200, 300, 400, 500, 750, 1000, 1250, 1500, 1750, 2000, 2500, 3000, 3500, 4000, 5000, 6000, 7000,
                8000, 8750})
    expected.push_back(std::to_string(h));
  EXPECT_EQ(PageTexts(page_), expected);
  for (const FilledRect &f : FilledRects(page_)) EXPECT_LE(f.r.bottom, 2000);
  Compose();  // once per request
  EXPECT_TRUE(PageTexts(page_).empty());

  // 10 bands on 2000 units: the layout's step of 183 would end the box at 2046 and the lowest
  // cell at 2193; the step shrinks so that the legend stays on the paper.
  EXPECT_EQ(LegendBandStep(2000, 10), 183);
  EXPECT_EQ(LegendBandStepOnPaper(2000, 10), 164);
  EXPECT_EQ(LegendBandStepOnPaper(8000, 10), 709);
  MapCtx.TopoBandCount = 10;
  state_.LegendPending = true;
  Compose();
  const auto rects = FilledRects(page_);
  ASSERT_GE(rects.size(), 2u);
  EXPECT_EQ(rects[1].r.right, 2000 - 12);
  EXPECT_EQ(rects[1].r.top, 120);
  EXPECT_EQ(rects[1].r.bottom, 216 + 10 * 164);
  int32_t lowest = 0;
  for (size_t i = 1; i < rects.size(); ++i) lowest = std::max(lowest, rects[i].r.bottom);
  EXPECT_EQ(lowest, 180 + 11 * 164);
  EXPECT_TRUE(IsLegendHeight(8751));
  EXPECT_FALSE(IsLegendHeight(8750));
  EXPECT_EQ(LegendLabel(-400), "-400");
  EXPECT_EQ(LegendLabel(1001), "1000");
}

TEST_F(MapRedraw, ScaleBarAndScaleText) {
  Layers({0, 0, 0, 0, 0, 0, 0, 8});
  view_.ScaleBarLength = 300;
  view_.ScaleBarValue = 500;
  view_.ScaleBarMetres = 500;
  view_.ScaleBarUnit = "m";
  Compose();
  EXPECT_EQ(state_.Status[1], " 1 : 3000");  // 2000 div 300 x 500 m
  const auto rects = FilledRects(page_);
  ASSERT_EQ(rects.size(), 3u);
  vxgdi::Canvas probe(page_);
  probe.font.SetPoints(20);
  const int32_t tw = probe.TextWidth("500 m"), th = probe.TextHeight("500 m");
  ASSERT_LT(tw, 300);
  // The bar is as long as the distance, in a box that fits it: 300 units, not 312; the text
  // stands above the bar by its own height.
  const int32_t textTop = 2000 - 70 - 10 - th;
  EXPECT_EQ(rects[1].r, (Rect{25, textTop - 20, 70 + 312, 2000 - 25}));
  EXPECT_EQ(rects[2].r, (Rect{45, 2000 - 70, 45 + 300, 2000 - 50}));
  EXPECT_EQ(rects[2].colour, kBlue);
  const auto *text = page_.Find<vxgdi::RecText>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "500 m");
  EXPECT_EQ(text->p, (vxgdi::Point{45 + (300 - tw) / 2, textTop}));

  // A bar shorter than its text: the box fits the text.
  view_.ScaleBarLength = 40;
  Compose();
  EXPECT_EQ(FilledRects(page_)[1].r.right, 70 + tw + 12);
  EXPECT_EQ(FilledRects(page_)[2].r.right, 45 + 40);
  // F2 switches the bar off.
  state_.ScaleBarShown = false;
  Compose();
  EXPECT_EQ(FilledRects(page_).size(), 1u);
}

// Each text of the legend, the scale bar and the splash box, measured in its own font, lies
// whole inside its box and apart from its neighbours, on every paper the map is drawn on (the
// program's square paper, landscape and portrait sheets, the plug-in's narrow one).
TEST_F(MapRedraw, OverlayTextsWholeInsideTheirBoxes) {
  struct Paper {
    const char *name;
    int32_t format;
    double width, height;  // mm, for the user paper
  } papers[] = {{"square paper", 12, 0, 0},  {"A4 landscape", 3, 0, 0},     {"A5 portrait", 0, 0, 0},
                {"narrow user paper", 13, 90, 60}, {"small user paper", 13, 60, 60}};
  MapCtx.TopoBandCount = 0;
  for (int32_t low : {-400, 0, 101, 201, 301, 401, 501, 751, 1001, 1251, 1501, 1751, 2001, 2501, 3001, 3501, 4001,
                      5001, 6001, 7001, 8001, 8751})
    MapCtx.TopoBands[static_cast<size_t>(MapCtx.TopoBandCount++)] = {0x10000 + low, low, low + 1};
  Layers({0, 0, 0, 0, 0, 0, 0, 8});
  for (const Paper &p : papers) {
    SCOPED_TRACE(p.name);
    if (p.format == 13) SetUserPaper(p.width, p.height);
    MapCtx.Format = p.format;
    SetMapPaper(view_, p.format);
    ASSERT_TRUE(SetWorldFrame(view_));
    view_.ScaleBarLength = 120;
    view_.ScaleBarValue = 4000;
    view_.ScaleBarMetres = 4000000;
    view_.ScaleBarUnit = "km";
    state_.LegendPending = true;
    state_.ScaleBarShown = true;
    state_.DataState = 1;
    state_.Caption = "Morvanta/Map Plugin for Vendrix 2.6";
    Compose();
    // Texts with their extents, each with the last box drawn before it.
    struct Placed {
      std::string text;
      Rect r, box;
    };
    std::vector<Placed> placed;
    vxgdi::Canvas probe(page_);
    Rect box{};
    for (const auto &rec : page_.records) {
      if (auto *f = std::get_if<vxgdi::RecFont>(&rec)) probe.font = f->font;
      if (auto *b = std::get_if<vxgdi::RecRectangle>(&rec)) box = b->r;
      if (auto *t = std::get_if<vxgdi::RecText>(&rec))
        placed.push_back({t->text, Rect{t->p.x, t->p.y, t->p.x + probe.TextWidth(t->text), t->p.y + probe.TextHeight(t->text)}, box});
    }
    ASSERT_GE(placed.size(), 1u + 1 + 2);
    std::vector<Rect> legend;
    for (const Placed &t : placed) {
      SCOPED_TRACE(t.text);
      EXPECT_GE(t.r.left, t.box.left);
      EXPECT_LE(t.r.right, t.box.right);
      EXPECT_GE(t.r.top, t.box.top);
      EXPECT_LE(t.r.bottom, t.box.bottom);
      EXPECT_GE(t.r.left, 0);
      EXPECT_LE(t.r.right, view_.DrawWidth);
      if (t.text == "4000 km") {
        const auto rects = FilledRects(page_);
        bool bar = false;
        for (const FilledRect &f : rects)
          if (f.colour == kBlue) {
            bar = true;
            EXPECT_LE(t.r.bottom, f.r.top) << "the text runs into its bar";
          }
        EXPECT_TRUE(bar);
      }
      if (t.box.right == view_.DrawWidth - 12) legend.push_back(t.r);
    }
    // All 22 where the bands are a line of text apart; on small papers some are left out.
    EXPECT_GE(legend.size(), view_.DrawHeight >= 2000 ? 22u : 6u) << view_.DrawHeight;
    std::sort(legend.begin(), legend.end(), [](const Rect &a, const Rect &b) { return a.top < b.top; });
    for (size_t i = 1; i < legend.size(); ++i) EXPECT_LE(legend[i - 1].bottom, legend[i].top + 1) << "labels overlap";
  }
  MapCtx.Format = 12;
  SetMapPaper(view_, 12);
}

class MapExport : public MapRedraw {
 protected:
  void Run(const std::vector<std::string> &args) {
    std::string out;
    ASSERT_EQ(RunProgram(args, out), 0) << args[0] << " is needed (scripts/setup.sh test)";
    output_ = out;
  }
  std::string output_;
};

TEST_F(MapExport, PlaceableMetafileOfThePaper) {
  Layers({5, 0, 0, 0, 0, 0, 0, 8});
  Compose();
  EXPECT_EQ(SaveMapMetafile(page_, ""), 0);
  ASSERT_EQ(SaveMapMetafile(page_, dir_.Path("world.emf")), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("world.emf")));
  const std::string wmf = ReadAll(dir_.Path("world.WMF"));
  ASSERT_GE(wmf.size(), 22u);
  const auto u16 = [&](size_t at) { return static_cast<uint8_t>(wmf[at]) | static_cast<uint8_t>(wmf[at + 1]) << 8; };
  EXPECT_EQ(wmf.substr(0, 4), std::string("\xD7\xCD\xC6\x9A", 4));
  // 200 x 200 mm: the box in units of 1/254 inch.
  EXPECT_EQ(u16(10) - u16(6), 2000);
  EXPECT_EQ(u16(12) - u16(8), 2000);
  EXPECT_EQ(u16(14), 254);
  EXPECT_EQ(page_.mmWidth, 20000);
  // A2 LS fits the header's 16 bits.
  MapView a2;
  SetMapPaper(a2, 7);
  ASSERT_EQ(SetMapFrame(a2, {0, kFrameTop, kWorldWidth, kFrameBottom}, false, true, false), 0);
  Page big;
  ComposeMapPage(a2, state_, big);
  ASSERT_EQ(SaveMapMetafile(big, dir_.Path("a2.wmf")), 0);
  Page back;
  ASSERT_EQ(vxgdi::ReadMetafileFile(dir_.Path("a2.WMF"), back), 0);
  EXPECT_EQ(back.width, 5940);
  EXPECT_EQ(back.height, 4200);
  EXPECT_EQ(back.mmWidth, 59400);
  // A redraw during an export writes the picture after it was drawn.
  state_.RedrawCount = 2;
  ASSERT_TRUE(RedrawMapPage(view_, state_, page_, dir_.Path("redraw.wmf")));
  ASSERT_EQ(vxgdi::ReadMetafileFile(dir_.Path("redraw.WMF"), back), 0);
  EXPECT_EQ(back.width, 2000);
  EXPECT_EQ(back.Count<vxgdi::RecPolyline>() + back.Count<vxgdi::RecLineTo>(),
            page_.Count<vxgdi::RecPolyline>() + page_.Count<vxgdi::RecLineTo>());
  // A folder that does not exist: an error, nothing written.
  ClearErrorStack();
  EXPECT_NE(SaveMapMetafile(page_, dir_.Path("none/x.wmf")), 0);
  EXPECT_EQ(StackPassedOn(), std::vector<int32_t>{60150100});
  ClearErrorStack();
}

// libwmf draws the coast where PointToPaper (computed by Python) puts the vertices.
TEST_F(MapExport, Libwmf) {
  Layers({5, 0, 0, 0, 0, 0, 0, 0});
  Compose();
  ASSERT_EQ(SaveMapMetafile(page_, dir_.Path("coast.wmf")), 0);
  Run({"/usr/bin/wmf2svg", "-o", dir_.Path("coast.svg"), dir_.Path("coast.WMF")});
  const std::string svg = ReadAll(dir_.Path("coast.svg"));
  // libwmf scales the page into its own box and moves it a little: both measured on the
  // paper's rectangle from 0, 0 to 2000, 2000.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      svg, m, std::regex("<rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\"")));
  const double sx = std::stod(m[3]) / 2000, sy = std::stod(m[4]) / 2000;
  const double ox = std::stod(m[1]) / sx, oy = std::stod(m[2]) / sy;
  ASSERT_LT(ox, 3);
  ASSERT_LT(oy, 3);
  // Every drawn point of the SVG, in page units.
  std::vector<std::pair<double, double>> drawn;
  const std::regex pair("(-?[0-9.]+)[ ,](-?[0-9.]+)");
  const std::regex shapes("points=\"([^\"]*)\"|<line[^>]*x1=\"([^\"]*)\" y1=\"([^\"]*)\" x2=\"([^\"]*)\" y2=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), shapes); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      const std::string pts = (*it)[1];
      for (auto p = std::sregex_iterator(pts.begin(), pts.end(), pair); p != std::sregex_iterator(); ++p)
        drawn.push_back({std::stod((*p)[1]) / sx - ox, std::stod((*p)[2]) / sy - oy});
    } else {
      drawn.push_back({std::stod((*it)[2]) / sx - ox, std::stod((*it)[3]) / sy - oy});
      drawn.push_back({std::stod((*it)[4]) / sx - ox, std::stod((*it)[5]) / sy - oy});
    }
  }
  ASSERT_GT(drawn.size(), 4u) << svg.substr(0, 2000);
  std::string script = "X1, Y1, DX, DY = " + std::to_string(view_.X1) + ", " + std::to_string(view_.Y1) + ", " +
                       std::to_string(view_.DX) + ", " + std::to_string(view_.DY) + "\nfor x, y in [";
  for (const VectorLine &l : kCoastLines)
    for (const MapPoint &p : l.points) script += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "),";
  script += "]:\n    print((x - X1) * 2000 // DX, (y - Y1) * 2000 // DY)\n";
  Run({"/usr/bin/python3", "-c", script});
  std::istringstream lines(output_);
  int vertices = 0;
  for (double x, y; lines >> x >> y; ++vertices) {
    double best = 1e9;
    for (const auto &[dx, dy] : drawn) best = std::min(best, std::hypot(dx - x, dy - y));
    EXPECT_LE(best, 2.0) << "vertex at " << x << "," << y;
  }
  EXPECT_EQ(vertices, 12);
}

// LibreOffice renders the export; a background picture travels as a bitmap record.
TEST_F(MapExport, LibreOfficeAndABackgroundPicture) {
  ASSERT_EQ(vxgdi::WriteBmpFile(PlainPicture(16, 8, 0xFF00C000u), folder_ + "bg.bmp"), 0);
  MapCtx.BitmapCount = 1;
  MapCtx.Backgrounds[1] = {Lon(-40), Lat(60), Lon(40), Lat(20), folder_ + "bg.bmp"};
  MapCtx.BitMapsTransparent = false;
  Layers({1, 3, 5, 0, 0, 0, 0, 8});
  Compose();
  ASSERT_EQ(page_.Count<vxgdi::RecPicture>(), 1u);
  ASSERT_EQ(SaveMapMetafile(page_, dir_.Path("bg.wmf")), 0);
  const std::string wmf = ReadAll(dir_.Path("bg.WMF"));
  // Records after the 22-byte placeable header and the 18-byte header: size (words), function.
  bool bitmap = false;
  for (size_t at = 40; at + 6 <= wmf.size();) {
    const auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(wmf[i])); };
    const uint32_t words = u(at) | u(at + 1) << 8 | u(at + 2) << 16 | u(at + 3) << 24;
    const uint32_t fn = u(at + 4) | u(at + 5) << 8;
    if (fn == 0x0F43 || fn == 0x0B41) bitmap = true;
    if (words < 3) break;
    at += static_cast<size_t>(words) * 2;
  }
  EXPECT_TRUE(bitmap);
  std::filesystem::create_directories(dir_.Path("png"));
  Run({"/usr/bin/soffice", "-env:UserInstallation=file://" + dir_.Path("profile"), "--headless", "--convert-to", "png",
       "--outdir", dir_.Path("png"), dir_.Path("bg.WMF")});
  // LibreOffice lays the picture on a page of its own: the map is the box of what is not white.
  Run({"/usr/bin/identify", "-format", "%@", dir_.Path("png/bg.png")});
  int w = 0, h = 0, left = 0, top = 0;
  ASSERT_EQ(std::sscanf(output_.c_str(), "%dx%d+%d+%d", &w, &h, &left, &top), 4) << output_;
  ASSERT_GT(w, 100);
  EXPECT_NEAR(static_cast<double>(w) / h, 1.0, 0.02);  // the square paper
  // The picture's middle (0 E, 40 N) is green in LibreOffice's rendering.
  int64_t x = Lon(0), y = Lat(40);
  ASSERT_TRUE(PointToPaper(view_, x, y));
  Run({"/usr/bin/convert", dir_.Path("png/bg.png"), "-format",
       "%[pixel:p{" + std::to_string(left + x * w / 2000) + "," + std::to_string(top + y * h / 2000) + "}]", "info:"});
  EXPECT_NE(output_.find("(0,192,0"), std::string::npos) << output_;
}

}  // namespace
