// Fuzz target for the Euclidean analysis's characteristic-file reader: the bytes are the
// file's lines. Whatever they hold, reading ends with 0 or an id of the analysis, and what
// was read stays inside the fixed tables.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/Euclid.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "charts/PEuclid.h"
#include "common/vx_fuzz_lines.h"
#include "support/hserr2.h"

namespace euclid_fuzz {

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "euclid", line); }

inline int EuclidFuzzOne(const uint8_t *data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') lines.emplace_back();
    else if (c != '\r') lines.back() += c;
  }
  CreateErrorStack();
  EuclidData d;
  const int32_t r = ParseEuclidLines(lines, d);
  Check(r == 0 || r / 1000000 == 72 || r / 1000000 == 73);
  Check(d.header.size() <= size_t(kEuclidHeaderMax));
  Check(d.chars.size() <= size_t(kEuclidCharsMax));
  Check(d.nItems >= 0 && d.nItems <= kEuclidItemsMax && d.texts.size() == size_t(d.nItems));
  Check(d.coverage.size() == d.chars.size() || r != 0);
  for (const EuclidCharacteristic &c : d.chars) Check(c.number >= 1 && c.number <= kEuclidCatalogueMax && c.name.size() <= 77);
  for (const auto &t : d.texts)
    for (const std::string &s : t) Check(s.size() <= 255);
  for (size_t k = 0; k < d.coverage.size(); ++k) Check(d.coverage[k] >= 0 && d.coverage[k] <= d.nItems);
  ClearErrorStack();
  return 0;
}

}  // namespace euclid_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return euclid_fuzz::EuclidFuzzOne(data, size);
}
#endif
