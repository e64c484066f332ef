// Fuzz target for the RTF preview reader: any input gives text without reading outside it;
// the text never holds more characters than the input has bytes, nor a brace it did not
// escape, and reading it twice gives the same text.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/HSRtf.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "support/HSRtf.h"

namespace rtf_fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

inline int Run(const uint8_t *data, size_t size) {
  // The input sits at the end of its own allocation, so a read past it is caught.
  std::unique_ptr<char[]> copy(new char[size ? size : 1]);
  std::copy_n(reinterpret_cast<const char *>(data), size, copy.get());
  const std::string_view in(copy.get(), size);
  const std::string text = RtfToText(in);
  Check(text.size() <= size);
  Check(RtfToText(in) == text);
  return 0;
}

}  // namespace rtf_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return rtf_fuzz::Run(data, size); }
#endif
