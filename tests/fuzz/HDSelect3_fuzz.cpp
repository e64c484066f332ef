// Fuzz target for counting a recent-selection file: any bytes give pairs of records within
// the table, each counted at least once, no more pairs than numbers counted, no record twice.
//
// libFuzzer build: see cmake/Fuzz.cmake, then
//   build/fuzz/bin/fuzz_HDSelect3_fuzz tests/fixtures/fuzz/HDSelect3
// The form tests run the same entry over the seed corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "forms/HDSelect3.h"

inline int FuzzCountRecent(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  for (int32_t minCheck : {0, 4, 512, 100000}) {
    const int32_t records = 1000;
    const auto pairs = CountRecentChoices(bytes, minCheck, records);
    std::set<int32_t> seen;
    int64_t total = 0;
    for (const auto &[record, count] : pairs) {
      if (record < 1 || record > records || count < 1 || !seen.insert(record).second) std::abort();
      total += count;
    }
    if (total > 512 || total > static_cast<int64_t>(size / 4)) std::abort();
  }
  return 0;
}

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return FuzzCountRecent(data, size); }
#endif
