// Fuzz target for the figure file: whatever the bytes, the reader ends without a crash,
// an error leaves an id on the stack, the image count stays within the table, every kept
// label and letter keeps its length, and drawing each image records a page or an error.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/PFig.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/PFig.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace pfig_fuzz {

inline const std::string &Folder() {
  static const std::string dir = VxMakeTempFolder("pfigfuzz");
  return dir;
}

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "figure", line); }

inline int FigureFuzzOne(const uint8_t *data, size_t size) {
  if (Folder().empty()) return 0;
  const std::string file = Folder() + "/F.MVQ";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  CreateErrorStack();
  // Setting lines change the settings: every run starts from the same ones.
  const ChartPageSettings savedPage = PageSettings;
  const FigureSettings savedFigure = Figure;
  const ChartFileNames savedFiles = ChartFiles;
  FigureInitialValues();
  FigureComposer m;
  m.sourceFile = file;
  const int32_t r = m.ReadFigureFile();
  if (r != 0) Check(ErrorPending());
  Check(m.count >= 0 && m.count <= kFigureMaxImages);
  for (int i = 0; i < m.count && i < 8; ++i) {
    Check(m.images[i].label.size() <= 10 && m.images[i].picture.size() <= 255);
    m.SelectImage(i + 1);
    Check(m.current == i + 1);
    FigureDrawing d;
    ClearErrorStack();
    if (m.DrawFigure(64, 64, d) == 0) {
      Check(d.page != nullptr && d.page->width > 0 && d.page->height > 0);
      Check(d.outWidth > 0 && d.outHeight > 0);
    } else {
      Check(d.page == nullptr && ErrorPending());
    }
  }
  ClearErrorStack();
  PageSettings = savedPage;
  Figure = savedFigure;
  ChartFiles = savedFiles;
  return 0;
}

}  // namespace pfig_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return pfig_fuzz::FigureFuzzOne(data, size);
}
#endif
