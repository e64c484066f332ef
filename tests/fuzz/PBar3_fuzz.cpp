// Fuzz target for the percentage-bar data file: whatever the bytes, reading and drawing
// end without a crash, an error leaves an id on the stack, the bars, segments, titles and
// legend names stay within their tables, and every drawn segment belongs to a read bar.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/PBar3.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/PBar3.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace pbar_fuzz {

inline const std::string &Folder() {
  static const std::string dir = VxMakeTempFolder("pbarfuzz");
  return dir;
}

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "percentage bars", line); }

inline int PercentBarFuzzOne(const uint8_t *data, size_t size) {
  if (Folder().empty()) return 0;
  const std::string file = Folder() + "/P.MVQ";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  CreateErrorStack();
  // "#" lines change the settings: every run starts from the same ones.
  const ChartPageSettings savedPage = PageSettings;
  const PercentBarSettings savedBar = PercentBar;
  const ChartFileNames savedFiles = ChartFiles;
  const CommentLineList savedComments = CommentLines;
  PercentBarInitialValues();
  PageSettings.showComments = true;
  ChartFiles.sourceFile = file;
  for (int pie : {0, 1}) {
    PercentChartModel m;
    ClearErrorStack();
    PercentBar.pieChart = pie;
    PercentBar.caption = 1 + pie;
    const int32_t r = m.DrawPercentChart(false);
    if (r != 0) Check(ErrorPending());
    const PercentChartData &d = m.data;
    Check(d.barCount >= 0 && d.barCount <= kPercentBarsMax);
    for (int b = 1; b <= kPercentBarsMax; ++b) {
      Check(d.bars[b].segments.size() <= static_cast<size_t>(kPercentSegmentsMax));
      Check(d.bars[b].title.size() <= 100);
      for (const PercentSegment &s : d.bars[b].segments)
        Check(s.legend >= 1 && s.legend <= kPercentLegendMax && s.value >= 0);
    }
    for (const PercentLegendEntry &e : d.legend) Check(e.name.size() <= 255);
    for (const DrawnSegment &s : m.drawn) Check(s.bar >= 1 && s.bar <= d.barCount && s.sweep >= 0 && s.sweep <= 360);
    if (r == 0) Check(m.lastPage != nullptr);
    // A "#PieChart" line of the file has the last word on bars or pies.
    if (PercentBar.pieChart != 0 && r == 0) Check(m.pieRows >= 1 && m.pieColumns >= 1);
  }
  ClearErrorStack();
  PageSettings = savedPage;
  PercentBar = savedBar;
  ChartFiles = savedFiles;
  CommentLines = savedComments;
  return 0;
}

}  // namespace pbar_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return pbar_fuzz::PercentBarFuzzOne(data, size);
}
#endif
