// Fuzz target for the section data file and its three pattern files: the first byte picks
// the file the rest becomes (0 section, 1 PATTERN.PAR, 2 LITHOL.PAR, 3 BIOGENE.PAR; the
// others are small valid files). Whatever the bytes, the reading ends without a crash, an
// error leaves an id on the stack, every table and text keeps its size, and the first page
// and the legend page draw or report an error.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/PGeo.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/PGeo.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace pgeo_fuzz {

inline const std::string &Folder() {
  static const std::string dir = VxMakeTempFolder("pgeofuzz");
  return dir;
}

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "section", line); }

inline void Put(const std::string &name, const char *data, size_t size) {
  std::ofstream(Folder() + "/" + name, std::ios::binary | std::ios::trunc)
      .write(data, static_cast<std::streamsize>(size));
}

inline int GeoFuzzOne(const uint8_t *data, size_t size) {
  if (Folder().empty() || size == 0) return 0;
  static const char *const kNames[4] = {"S.MVQ", "PATTERN.PAR", "LITHOL.PAR", "BIOGENE.PAR"};
  static const std::string kPlain[4] = {
      "N;Fuzz\nD;1;5;20;FF;1;a\nD;2;3;0;FF00;2\nB;1;shells\nO;1;1/3,-2/9\nS;s;1;1;0\n",
      "#\n0,0,100,100,1\n#\n0,50,100,50,2\n", "Sand\t1\tFFFF\nClay\t2\t808080\n",
      "#\nCIRCLE,0,0,1,100,100,1\n#\nGOTO,0,0\nLINE,100,100,2\nEND\n"};
  const int mode = data[0] % 4;
  for (int i = 0; i < 4; ++i) {
    if (i == mode) Put(kNames[i], reinterpret_cast<const char *>(data + 1), size - 1);
    else Put(kNames[i], kPlain[i].data(), kPlain[i].size());
  }
  CreateErrorStack();
  ClearErrorStack();
  const ChartPageSettings savedPage = PageSettings;
  const GeoSectionSettings savedGeo = GeoSection;
  GeoInitialValues();
  GeoSectionModel m;
  m.sourceFile = Folder() + "/S.MVQ";
  const int32_t r = m.ReadChartData();
  if (r != 0) Check(ErrorPending());
  Check(m.layers.size() == kGeoLayers + 1);
  Check(m.biogens.size() <= kGeoBiogens && m.samples.size() <= kGeoSamples);
  Check(m.patterns.size() <= kGeoPatterns && m.lithologies.size() <= kGeoLithologies);
  Check(m.symbols.size() <= kGeoSymbols);
  for (const PatternDef &p : m.patterns) Check(p.elements.size() <= kGeoPatternElements);
  for (const SymbolProgram &s : m.symbols) Check(s.commands.size() <= kGeoSymbolCommands);
  for (const SectionLayer &l : m.layers) Check(l.label.size() <= kGeoLabelMax);
  for (const BiogenRecord &b : m.biogens) {
    Check(b.text.size() <= kGeoBiogenTextMax && b.pairCount >= 0 && b.pairCount <= kGeoPairs);
    Check(b.layer >= 1 && b.layer <= kGeoLayers);
  }
  for (const SectionSample &s : m.samples) Check(s.name.size() <= kGeoSampleNameMax);
  if (r == 0) {
    ClearErrorStack();
    if (!m.DrawSection("", false, 1)) {
      Check(m.lastPage != nullptr && m.pageCount >= 2 && m.pageCount <= kGeoMaxColumns + 2);
      Check(!m.DrawSection("", false, m.pageCount));
    } else {
      Check(ErrorPending());
    }
  }
  ClearErrorStack();
  PageSettings = savedPage;
  GeoSection = savedGeo;
  return 0;
}

}  // namespace pgeo_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return pgeo_fuzz::GeoFuzzOne(data, size);
}
#endif
