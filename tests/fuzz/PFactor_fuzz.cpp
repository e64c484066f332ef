// Fuzz target for the factor analysis's value file and the adjustment's source and raster
// readers: whatever the bytes, the readers end with 0 or an error id on the stack, the
// matrix stays within 256 x 16, and a factor run on what was read gives finite loadings or
// an error id.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/PFactor.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "charts/PChartv.h"
#include "charts/PFactor.h"
#include "common/vx_fuzz_lines.h"
#include "support/hserr2.h"

namespace factor_fuzz {

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "factor", line); }

inline std::vector<std::string> Lines(const uint8_t *data, size_t size) { return VxFuzzLines(data, size); }

inline int FactorFuzzOne(const uint8_t *data, size_t size) {
  CreateErrorStack();
  ClearErrorStack();
  const std::vector<std::string> lines = Lines(data, size);
  FactorData d;
  if (ParseFactorLines(lines, d) != 0) {
    Check(ErrorPending());
  } else {
    Check(d.nRows >= 0 && d.nRows <= kFaMaxRows && d.nVars >= 0 && d.nVars <= kFaMaxVars);
    FactorPass p[2];
    if (d.nVars > 0 && RunFactorAnalysis(d, p) == 0) {
      for (int i = 0; i < d.nVars; ++i) Check(std::isfinite(p[1].a[i]) && std::isfinite(p[1].b[i]));
    }
  }
  ClearErrorStack();
  std::vector<RangeRecord> ranges;
  std::vector<std::string> hashLines;
  std::string caption;
  if (ReadRangeLines(lines, ranges, caption, hashLines) != 0) Check(ErrorPending());
  Check(ranges.size() <= size_t(kAdMaxEntries) && hashLines.size() <= 64);
  for (const RangeRecord &r : ranges) Check(r.from <= 0 && r.to <= 0 && r.group.size() <= kAdTextMax);
  ClearErrorStack();
  std::vector<double> boundary;
  if (ReadRasterLines(lines, boundary) != 0) Check(ErrorPending());
  Check(boundary.size() <= size_t(kAdMaxEntries) + 1);
  ClearErrorStack();
  return 0;
}

}  // namespace factor_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return factor_fuzz::FactorFuzzOne(data, size);
}
#endif
