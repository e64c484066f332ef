// Fuzz target for the similarity analysis's presence-list and pair-list readers: whatever
// the bytes, each reader ends with 0 or an error id on the stack and keeps its numbers in
// 1..10000; what a small list yields is clustered by the quick and the plain search, which
// must merge the same pairs at the same levels.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/PCorr.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "charts/PCorr.h"
#include "common/vx_fuzz_lines.h"
#include "support/hserr2.h"

namespace corr_fuzz {

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "similarity", line); }

inline std::vector<std::string> Lines(const uint8_t *data, size_t size) { return VxFuzzLines(data, size); }

// Both searches on copies of one matrix.
inline void CompareSearches(const SimilarityMatrix &m, int32_t n) {
  std::vector<std::string> quick, plain;
  SimilarityMatrix a = m, b = m;
  auto line = [](std::vector<std::string> &out) {
    return [&out](int32_t i, int32_t j, double level) { out.push_back(MergeListLine(i, j, level)); };
  };
  ClusterSimilarities(a, n, false, line(quick));
  ClusterSimilarities(b, n, true, line(plain));
  Check(quick == plain);
  Check(static_cast<int32_t>(quick.size()) <= (n > 0 ? n - 1 : 0));
}

inline int CorrFuzzOne(const uint8_t *data, size_t size) {
  CreateErrorStack();
  ClearErrorStack();
  const std::vector<std::string> lines = Lines(data, size);
  PresenceData p;
  if (ParsePresenceLines(lines, p) != 0) {
    Check(ErrorPending());
  } else {
    Check(p.records.size() <= static_cast<size_t>(kSimRecordsMax) && p.hashLines.size() <= kSimHashLinesMax);
    for (const PresenceRecord &r : p.records)
      Check(r.item >= 1 && r.item <= p.largestItem && r.characteristic >= 1 &&
            r.characteristic <= p.largestCharacteristic && p.largestItem <= kSimNumberMax);
    if (p.largestItem <= 300) {
      for (int c = 1; c <= 6; ++c) {
        PresenceSimilarities s;
        Check(ComputePresenceSimilarities(p, c, s) == 0);
        const int32_t n = static_cast<int32_t>(s.itemOf.size()) - 1;
        for (int32_t i = 1; i <= n; ++i)
          for (int32_t j = i + 1; j <= n; ++j)
            if (s.matrix.Count(i, j)) {
              const double v = s.matrix.Value(i, j);
              // Coefficients 2 to 5 are shares; 1 counts and 6 has no C in its denominator.
              Check(std::isfinite(v) && v > 0 && (c == 1 || c == 6 || v <= 1 + 1e-12));
            }
        CompareSearches(s.matrix, n);
      }
    }
  }
  ClearErrorStack();
  PairData q;
  if (ParsePairLines(lines, q) != 0) Check(ErrorPending());
  for (const PairRecord &r : q.pairs)
    Check(r.i >= 1 && r.j >= 1 && r.i <= q.largestItem && r.j <= q.largestItem && std::isfinite(r.value));
  if (q.largestItem <= 200) {
    SimilarityMatrix m;
    m.Create(q.largestItem + 10);
    for (const PairRecord &r : q.pairs)
      if (r.i != r.j) m.Store(r.i, r.j, r.value);
    CompareSearches(m, q.largestItem);
  }
  ClearErrorStack();
  return 0;
}

}  // namespace corr_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return corr_fuzz::CorrFuzzOne(data, size);
}
#endif
