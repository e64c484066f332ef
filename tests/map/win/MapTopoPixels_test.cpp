// Elevation cells replayed to pixels: neighbouring cells meet on the page, so at every pixel
// size the frame is painted whole, with the cells outlined for drawing programs or not.
#include <gtest/gtest.h>

#include <QImage>

#include "map/MapContext.h"
#include "map/MapTopo.h"
#include "map/map_testutil.h"
#include "platform/gdi/VxCanvas.h"
#include "platform/qt/VxPagePlayer.h"

namespace {
using namespace maptest;

class MapTopoPixels : public MapFolderTest {
 protected:
  void SetUp() override {
    MapFolderTest::SetUp();
    for (int32_t h = kLowestHeight; h <= kHighestHeight; ++h)
      MapCtx.HeightColour[h - kLowestHeight] = vxgdi::Rgb(static_cast<uint8_t>(h & 0x7F), 90, 40);
    // Heights that change from cell to cell, so that no two neighbours look alike.
    for (int32_t n = 1; n <= kTopoTileCount; ++n)
      ASSERT_EQ(WriteTopoTile(folder_ + TopoTileName(n, 3), 3,
                              [n](int32_t r, int16_t *out) {
                                for (int32_t k = 0; k < TopoLevels[3].columns; ++k)
                                  out[k] = static_cast<int16_t>((n * 37 + r * 11 + k * 5) % 120 + 1);
                              }),
                0);
  }
};

TEST_F(MapTopoPixels, EveryPixelOfTheFramePainted) {
  struct Frame {
    const char *name;
    MapFrame frame;
  } frames[] = {{"world, 80 N to 80 S", {0, Lat(80), 1296000, Lat(-80)}},
                {"40 S to 60 N", {0, Lat(60), 1296000, Lat(-40)}}};
  for (const Frame &f : frames)
    for (const bool outlined : {false, true}) {
      MapCtx.AdaptToCdr = outlined;
      MapView v;
      v.PaperWidth = v.PaperHeight = 2000;
      v.Aspect = 1;
      ASSERT_EQ(SetMapFrame(v, f.frame, false, true, false), 0);
      MapCtx.TopographyQuality = 50;  // the 1-degree cells
      vxgdi::Page page{2000, 2000, 0, 0, {}};
      vxgdi::Canvas canvas(page);
      bool drawn = false;
      ASSERT_EQ(DrawTopography(v, canvas, nullptr, &drawn), 0);
      ASSERT_TRUE(drawn);
      for (const int px : {400, 479, 500, 600, 779, 800, 879, 958, 1001}) {
        SCOPED_TRACE(std::string(f.name) + (outlined ? ", outlined, " : ", plain, ") + std::to_string(px) + " px");
        const QImage img = RenderPage(page, px, px);
        // The frame's pixels: from the first whole pixel to the last.
        const double s = static_cast<double>(px) / 2000;
        const int right = static_cast<int>(v.DrawWidth * s) - 1, bottom = static_cast<int>(v.DrawHeight * s) - 1;
        int white = 0, firstRow = -1;
        for (int y = 1; y < bottom; ++y)
          for (int x = 1; x < right; ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) {
              ++white;
              if (firstRow < 0) firstRow = y;
            }
        EXPECT_EQ(white, 0) << "first in row " << firstRow;
      }
    }
}
}  // namespace
