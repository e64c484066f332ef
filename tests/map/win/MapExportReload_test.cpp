// Drawn objects exported with the map's own writer and read back by its point-file reader draw
// the same map: the whole page drawn headless and replayed to an image, pixel for pixel.
#include <gtest/gtest.h>

#include <QImage>

#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapDrawnObjects.h"
#include "map/MapObjects.h"
#include "map/MapRedraw.h"
#include "map/MapVectors.h"
#include "map/map_testutil.h"
#include "map/win/map_shipped.h"
#include "platform/qt/VxPagePlayer.h"

namespace {
using namespace maptest;

struct View {
  const char *name;
  bool pacific;
  MapFrame frame;  // in the view's coordinates
  int width, height;
};

int64_t InPacificView(int64_t x) { return x <= 648000 ? x + 648000 : x - 648000; }

class MapExportReload : public ShippedMapTest {
 protected:
  // The whole page as the map window's redraw composes it, replayed at the view's pixel size.
  QImage Draw(const View &c) {
    MapView v = OpenShipped(c.pacific, c.frame, c.width, c.height);
    MapRedrawState state;
    state.DataState = 2;
    state.RedrawCount = 2;
    vxgdi::Page page;
    EXPECT_TRUE(RedrawMapPage(v, state, page));
    MapCtx.Center = false;
    return RenderPage(page, c.width, c.height).convertToFormat(QImage::Format_RGB32);
  }
  // Points taken over from the vector store, as digitising in a view leaves them.
  static void TakeOver(const std::vector<VectorPoint> &points, bool pacificView) {
    VectorStore store;
    for (const VectorPoint &p : points) store.Points[++store.Count] = p;
    MapCtx.Center = pacificView;
    bool ends = false;
    ASSERT_EQ(TakeOverVector(store, ends), 0);
    MapCtx.Center = false;
  }
};

int Differing(const QImage &a, const QImage &b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

TEST_F(MapExportReload, ExportedAndReloadedObjectsDrawTheSame) {
  MapCtx.Center = false;
  {
    MapView v;
    ASSERT_TRUE(OpenMapData(v, nullptr));  // the object types of the shipped table
  }
  ASSERT_EQ(CreateObjectArray(), 0);
  // A named line: its label point, then the line's vertices.
  TakeOver({{Lon(10), Lat(10), kVectorLabelType, kVectorSinglePoint, -1, -1, -1, "Named line"},
            {Lon(10), Lat(10), kVectorEndType, kVectorFirstVertex, -1, -1, -1, "Named line"},
            {Lon(30), Lat(20), kVectorEndType, kVectorNextVertex, -1, -1, -1, ""},
            {Lon(40), Lat(0), kVectorEndType, kVectorNextVertex, -1, -1, -1, ""}},
           false);
  // Across the date line, digitised in the Pacific view.
  TakeOver({{Lon(170), Lat(10), kVectorEndType, kVectorFirstVertex, -1, -1, -1, ""},
            {Lon(-170), Lat(20), kVectorEndType, kVectorNextVertex, -1, -1, -1, ""}},
           true);
  // A plain line in the normal view, off the whole minutes.
  TakeOver({{Lon(-10) + 7, Lat(51) - 13, kVectorEndType, kVectorFirstVertex, -1, -1, -1, ""},
            {Lon(10), Lat(51), kVectorEndType, kVectorNextVertex, -1, -1, -1, ""},
            {Lon(10), Lat(40), kVectorEndType, kVectorNextVertex, -1, -1, -1, ""}},
           false);
  const int32_t count = ListCount(MapObjects);
  ASSERT_EQ(count, 9);

  const View views[] = {
      {"the named line's frame", false, {Lon(-5), Lat(35), Lon(45), Lat(-5)}, 1000, 800},
      {"the world", false, {0, kFrameTop, kWorldWidth, kFrameBottom}, 1800, 800},
      {"the Pacific-centred world", true, {0, kFrameTop, kWorldWidth, kFrameBottom}, 1800, 800},
      {"160 E to 160 W across the date line", true, {InPacificView(Lon(160)), Lat(30), InPacificView(Lon(-160)), Lat(0)}, 1200, 900},
  };
  std::vector<QImage> before;
  for (const View &c : views) before.push_back(Draw(c));

  const std::string out = dir_.Path("DRAWN.PTM");
  std::array<bool, kMaxLoadedFiles + 1> drawn{};
  drawn[0] = true;
  int32_t written = 0;
  ASSERT_EQ(ExportMapObjects(out, drawn, false, &written), 0);
  EXPECT_EQ(written, count);

  // Cleared, the objects are gone from every view: the comparison below sees them.
  ASSERT_EQ(CreateObjectArray(), 0);
  for (size_t i = 0; i < std::size(views); ++i)
    EXPECT_GT(Differing(Draw(views[i]), before[i]), 100) << views[i].name;

  ASSERT_TRUE(LoadPointFile(out, nullptr, false));
  ASSERT_EQ(ListCount(MapObjects), count);
  for (size_t i = 0; i < std::size(views); ++i) {
    SCOPED_TRACE(views[i].name);
    const QImage after = Draw(views[i]);
    EXPECT_EQ(Differing(after, before[i]), 0);
  }
  EXPECT_TRUE(Shown().empty()) << Shown().front();
}
}  // namespace
