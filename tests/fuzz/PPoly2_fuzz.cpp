// Fuzz target for the polygon chart's scale file and data file: the same bytes are read as
// both, as time data and as polygon data. Whatever they are, the readers and the drawing
// end without a crash; the tables keep their sizes, a failed reading leaves an error id and
// no page, and every vertex lies on the page's plane.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/PPoly2.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/PPoly2.h"
#include "charts/PolygonParams.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace ppoly_fuzz {

inline const std::string &Folder() {
  static const std::string dir = VxMakeTempFolder("ppolyfuzz");
  return dir;
}

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "polygon chart", line); }

inline int PolygonFuzzOne(const uint8_t *data, size_t size) {
  if (Folder().empty()) return 0;
  const std::string file = Folder() + "/F.MVQ", scale = Folder() + "/F.PSC";
  for (const std::string &name : {file, scale})
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  CreateErrorStack();
  const ChartPageSettings savedPage = PageSettings;
  const PolygonSettings savedPolygon = Polygon;
  const ChartFileNames savedFiles = ChartFiles;
  ResetAllPageSettings();
  for (int kind : {2, 20}) {
    PolygonInitialValues();
    Polygon.block = kind == 20;
    Polygon.box = Polygon.lineLabel = Polygon.drawRaster = Polygon.leftLegend = true;
    ChartFiles.targetFile.clear();
    PolygonChartModel m;
    m.kind = kind;
    m.dataFile = file;
    m.scaleFile = scale;
    const int32_t r = m.DrawPolygonChart(false);
    Check(m.counts.size() == static_cast<size_t>(kPgRows));
    Check(m.scaleCount >= 0 && m.scaleCount <= kPgScaleMax);
    Check(m.polygonIndex >= -1 && m.polygonIndex < kPgRows);
    if (m.stale) {
      Check(r != 0 && ErrorPending());
      Check(m.lastPage == nullptr);
    } else {
      Check(m.lastPage != nullptr);
      Check(m.lastPage->width == PageGeometry.pageWidth && m.lastPage->height == PageGeometry.pageHeight);
      for (const PolygonShape &s : m.shapes) {
        Check(s.vertices.size() <= static_cast<size_t>(2 * m.scaleCount + 4));
        for (const vxgdi::Point &p : s.vertices) Check(std::abs(p.x) <= 1000000000 && std::abs(p.y) <= 1000000000);
      }
      Check(!m.firstReading);
    }
    ClearErrorStack();
  }
  PageSettings = savedPage;
  Polygon = savedPolygon;
  ChartFiles = savedFiles;
  PolygonColours.fill(kPolygonUnsetColour);
  return 0;
}

}  // namespace ppoly_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ppoly_fuzz::PolygonFuzzOne(data, size);
}
#endif
