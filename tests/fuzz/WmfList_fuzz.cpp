// Fuzz target for the metafile lister: any file is listed without a crash, answers 0 or
// the id of what failed, and a listing that reached the end begins with its header.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/WmfList.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "chartapp/WmfList.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"

namespace wmf_fuzz {

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "wmf", line); }

inline int WmfListFuzzOne(const uint8_t *data, size_t size) {
  static const std::string dir = VxMakeTempFolder("wmffuzz");
  const std::string name = dir + "/fuzz.WMF", text = dir + "/fuzz.TXT";
  std::remove(text.c_str());
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  const int32_t r = WmfToText(name);
  if (size < 40) Check(r != 0);
  if (r == 0) {
    std::ifstream in(text, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    Check(s.str().rfind("; WMF > Morvanta/Graph translater : ", 0) == 0);
    Check(s.str().find("; *** Functions ***\r\n") != std::string::npos);
  }
  std::remove(name.c_str());
  std::remove(text.c_str());
  return 0;
}

}  // namespace wmf_fuzz

#ifdef VX_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return wmf_fuzz::WmfListFuzzOne(data, size);
}
#endif
