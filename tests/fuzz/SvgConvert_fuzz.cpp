// Fuzz target for the SVG converter's reader: any file converts without a crash or an
// endless loop, answers 0, and hands on only the four shapes, with texts within their
// limit, font names within 255 characters and the anchor within 0..3.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/SvgConvert.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <string_view>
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
  // The same bytes read as a tree, in pieces of 7 bytes.
  SvgTagWatch watch;
  const auto check = [](const SvgElement &e) {
    Check(e.text.size() <= kSvgTextMax && e.fontName.size() <= 255);
    Check(e.anchor >= 0 && e.anchor <= 3);
    Check(e.kind == kSvgRect || e.kind == kSvgCircle || e.kind == kSvgLine || e.kind == kSvgText);
  };
  for (size_t at = 0; at < size; at += 7)
    watch.Feed(std::string_view(reinterpret_cast<const char *>(data) + at, std::min<size_t>(7, size - at)), check);
  watch.Finish(check);
  Check(watch.Scale() > 0);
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
