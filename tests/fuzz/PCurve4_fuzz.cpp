// Fuzz target for the line diagram's data file and its scale file: the same bytes are
// read as both. Whatever they are, the readers and the drawing end without a crash, a
// drawing either fails with an error id (and no page) or records a page of the paper's
// extent, no point list passes its capacity and every drawn point lies on the page's plane.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/PCurve4.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/LineDiagramParams.h"
#include "charts/PCurve4.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace pcurv_fuzz {

inline const std::string &Folder() {
  static const std::string dir = VxMakeTempFolder("pcurvfuzz");
  return dir;
}

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "line diagram", line); }

inline int LineDiagramFuzzOne(const uint8_t *data, size_t size) {
  if (Folder().empty()) return 0;
  const std::string file = Folder() + "/F.MVQ", scale = Folder() + "/F.PSC";
  for (const std::string &name : {file, scale})
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  CreateErrorStack();
  const ChartPageSettings savedPage = PageSettings;
  const LineDiagramSettings savedDiagram = LineDiagram;
  const ChartFileNames savedFiles = ChartFiles;
  ResetAllPageSettings();
  LineDiagramInitialValues();
  ChartFiles.targetFile.clear();
  std::vector<ScaleEntry> entries;
  if (ReadNamedScale(scale, entries) == 0) Check(entries.size() <= kLdListMax);
  ClearErrorStack();
  LineDiagramModel m;
  m.sourceFile = file;
  m.rasterFile = scale;
  for (int drawing = 0; drawing < 2; ++drawing) {
    LineDiagram.rectangleMode = drawing;  // lines, then steps
    const int32_t r = m.DrawLineDiagram(0);
    if (r != 0) {
      Check(ErrorPending());
    } else {
      Check(m.lastPage != nullptr);
      Check(m.lastPage->width == PageGeometry.pageWidth && m.lastPage->height == PageGeometry.pageHeight);
      for (const auto &list : m.points) {
        Check(list.size() <= kLdListMax);
        for (const CurvePoint &p : list) Check(std::abs(p.x) <= 1000000000 && std::abs(p.y) <= 1000000000);
      }
    }
    Check(!m.firstReading);
    ClearErrorStack();
    m.lastPage = nullptr;
  }
  PageSettings = savedPage;
  LineDiagram = savedDiagram;
  ChartFiles = savedFiles;
  return 0;
}

}  // namespace pcurv_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return pcurv_fuzz::LineDiagramFuzzOne(data, size);
}
#endif
