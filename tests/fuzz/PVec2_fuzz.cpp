// Fuzz target for the vector drawing: any file reads and replays without a crash, every
// record's command, texts and page stay in range, and every line parses on its own.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/PVec2.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/PVec2.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace vec_fuzz {

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "vector", line); }

inline int VectorFuzzOne(const uint8_t *data, size_t size) {
  static const std::string dir = VxMakeTempFolder("vecfuzz");
  static const bool stack = CreateErrorStack();
  (void)stack;
  const std::string name = dir + "/fuzz.txt";
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  ResetAllPageSettings();
  VectorSettings = {};
  VectorDrawing d;
  Check(d.Read(name) == 0);
  Check(d.pageCount >= 1 && d.pageCount <= kVectorMaxLines);
  for (const VectorRecord &r : d.records) {
    Check(r.command >= 0 && r.command <= kVectorCommandCount);
    Check(r.text.size() <= 255 && r.fontName.size() <= 79);
    Check(r.page >= 0 && r.page <= kVectorMaxLines);
  }
  // The first two pages replayed.
  for (int32_t p = 1; p <= std::min(d.pageCount, 2); ++p) {
    d.currentPage = p;
    vxgdi::Page page;
    d.DrawPage(page, false, false, "");
  }
  // The same lines one by one.
  std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
  std::string line;
  VectorReading reading;
  while (std::getline(in, line)) {
    VectorRecord rec;
    const int res = ParseVectorLine(line, rec, reading);
    Check(res >= 0 && res <= 2);
  }
  ClearErrorStack();
  CommentLines = CommentLineList{};
  std::remove(name.c_str());
  return 0;
}

}  // namespace vec_fuzz

#ifdef VX_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return vec_fuzz::VectorFuzzOne(data, size);
}
#endif
