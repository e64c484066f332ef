// A copy of the shipped map data folder (the build makes its coastline sets with GMT), opened
// at a frame of a pixel size.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "map/MapVectors.h"
#include "map/map_testutil.h"

namespace maptest {

class ShippedMapTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    const std::string shipped = std::string(VX_BIN_DIR) + "/map";
    ASSERT_TRUE(std::filesystem::exists(shipped + "/D0.TAB")) << "the build makes the sets when gmt is installed";
    folder_ = dir_.Path("MAP");
    std::filesystem::copy(shipped, folder_);
    MapCtx.SourcePath = folder_ + "/";
  }
  void TearDown() override {
    FreeObjectArray();
    for (RecordList &l : VectorIndexLists)
      if (IsListRegistered(l)) FreeRecordList(l);
    MapCtx.Center = false;
    MapTest::TearDown();
  }
  // The data opened in the normal or the Pacific view, the frame (in the view's coordinates) set
  // on a paper of twice the pixel size.
  MapView OpenShipped(bool pacific, const MapFrame &frame, int width, int height) {
    MapCtx.Center = pacific;
    MapView v;
    EXPECT_TRUE(OpenMapData(v, nullptr)) << (Shown().empty() ? "" : Shown().back());
    v.PaperWidth = width * 2;
    v.PaperHeight = height * 2;
    v.Aspect = static_cast<double>(width) / height;
    EXPECT_EQ(SetMapFrame(v, frame, false, true, false), 0);
    ComputeFrameMetres(v);
    return v;
  }
  std::string folder_;
};

}  // namespace maptest
