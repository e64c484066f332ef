// Fuzz target for the SVG converter's reader: any file converts without a crash or an
// endless loop, answers 0, and leaves every element's text and font name within 255
// characters and the anchor within 0..3.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/SvgConvert.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "chartapp/SvgConvert.h"
#include "charts/HGrafikLib1.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace svg_fuzz {

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "svg", line); }

inline int SvgConvertFuzzOne(const uint8_t *data, size_t size) {
  static const std::string dir = VxMakeTempFolder("svgfuzz");
  static const bool stack = CreateErrorStack();
  (void)stack;
  const std::string name = dir + "/fuzz.svg";
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  ResetAllPageSettings();
  ResetSvgSettings();
  vxgdi::Page page;
  Check(ConvertSvg(name, false, page) == 0);
  // The same bytes element by element.
  std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
  std::string line;
  double scale = kSvgDefaultScale;
  auto next = [&in](std::string &l) { return static_cast<bool>(std::getline(in, l)); };
  while (std::getline(in, line)) {
    SvgElement e;
    ParseSvgLine(line, next, e, scale);
    Check(e.text.size() <= 255 && e.fontName.size() <= 255);
    Check(e.anchor >= 0 && e.anchor <= 3);
    Check(e.kind >= 0 && e.kind <= kSvgKeywordCount && e.kind != 1);
    Check(scale > 0);
  }
  ClearErrorStack();
  std::remove(name.c_str());
  return 0;
}

}  // namespace svg_fuzz

#ifdef VX_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return svg_fuzz::SvgConvertFuzzOne(data, size);
}
#endif
