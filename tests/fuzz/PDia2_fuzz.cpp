// Fuzz target for the point diagram's data file: whatever the bytes, the reader and the
// drawing end without a crash, a drawing either fails with an error id (and no page) or
// records a page of the paper's extent, and every item drawn has finite values.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/PDia2.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/PDia2.h"
#include "charts/PointDiagramParams.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace pdia_fuzz {

inline const std::string &Folder() {
  static const std::string dir = VxMakeTempFolder("pdiafuzz");
  return dir;
}

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "point diagram", line); }

inline int PointDiagramFuzzOne(const uint8_t *data, size_t size) {
  if (Folder().empty()) return 0;
  const std::string file = Folder() + "/F.MVQ";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  CreateErrorStack();
  // "#" lines change the settings: every run starts from the same ones.
  const ChartPageSettings savedPage = PageSettings;
  const PointDiagramSettings savedDiagram = PointDiagram;
  const ChartFileNames savedFiles = ChartFiles;
  ResetAllPageSettings();
  PointDiagramInitialValues();
  ChartFiles.targetFile.clear();
  PointDiagramModel m;
  m.sourceFile = file;
  for (int drawing = 0; drawing < 2; ++drawing) {
    const int32_t r = m.DrawDiagram(0);
    if (r != 0) {
      Check(ErrorPending());
      Check(m.lastPage == nullptr);
    } else {
      Check(m.lastPage != nullptr && !m.items.empty());
      Check(m.lastPage->width == PageGeometry.pageWidth && m.lastPage->height == PageGeometry.pageHeight);
      for (const DiagramLine &l : m.items)
        Check(l.item != DiagramItem::None && std::isfinite(l.x1) && std::isfinite(l.y2));
    }
    Check(!m.firstReading);
    Check(CommentLines.Stored() <= kMaxCommentLines);
    ClearErrorStack();
  }
  PageSettings = savedPage;
  PointDiagram = savedDiagram;
  ChartFiles = savedFiles;
  return 0;
}

}  // namespace pdia_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return pdia_fuzz::PointDiagramFuzzOne(data, size);
}
#endif
