// Fuzz target for reading a form file: any bytes as the .FRM of an open table must read or be
// refused with an error id; a refused read leaves no FormDef, and a form that was read is
// written and read again without harm.
//
// libFuzzer build: see cmake/Fuzz.cmake, then
//   build/fuzz/bin/fuzz_HDFrRW2_fuzz tests/fixtures/forms
// The form tests run the same entry over the seed corpus.
#include <unistd.h>
#include "common/vx_tmp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "forms/HDFrRW2.h"
#include "support/hserr2.h"

namespace {

struct FormFuzzFolder {
  std::string path;
  FormFuzzFolder() {
    std::string tmplText = VxTempTemplate("vxformfuzz");
    char *tmpl = tmplText.data();
    if (!mkdtemp(tmpl)) return;
    path = tmpl;
    // A table of six fields; graphic, memo and point types are given in memory after opening.
    const char *names[] = {"NAME", "COUNT", "NOTES", "PHOTO", "SITE", "LAST"};
    const char letters[] = {'C', 'N', 'C', 'C', 'N', 'C'};
    const uint8_t lengths[] = {10, 5, 10, 40, 6, 5};
    const size_t n = 6;
    std::vector<uint8_t> b(32 * n + 33, 0);
    b[0] = 0x03;
    b[1] = 126;
    b[2] = 1;
    b[3] = 1;
    b[8] = static_cast<uint8_t>(b.size());
    b[9] = static_cast<uint8_t>(b.size() >> 8);
    int recordLength = 1;
    for (size_t i = 0; i < n; ++i) {
      uint8_t *d = b.data() + 32 + 32 * i;
      for (size_t k = 0; names[i][k]; ++k) d[k] = static_cast<uint8_t>(names[i][k]);
      d[11] = static_cast<uint8_t>(letters[i]);
      d[16] = lengths[i];
      recordLength += lengths[i];
    }
    b[10] = static_cast<uint8_t>(recordLength);
    b[32 + 32 * n] = 0x0D;
    std::ofstream f(path + "/FFUZZ.DBF", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  ~FormFuzzFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

int FuzzLoadForm(const uint8_t *data, size_t size) {
  static FormFuzzFolder folder;
  if (folder.path.empty()) return 0;
  if (!ErrorStackExists()) CreateErrorStack();
  const std::string form = folder.path + "/FFUZZ.FRM";
  {
    std::ofstream f(form, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  WorkArea *area = nullptr;
  if (OpenTable(folder.path + "/FFUZZ.DBF", area, false, false, nullptr, 0, 0) != 0 || !area) {
    ClearErrorStack();
    return 0;
  }
  area->baseArea = 1;
  area->Field(3).type = ftMemo;
  area->Field(4).type = ftGraphic;
  area->Field(5).type = ftPoint;
  const struct {
    uint8_t mode;
    bool query;
  } runs[] = {{0, false}, {1, true}, {kFormAliasesOnly, false}};
  for (const auto &run : runs) {
    area->formFile = form;
    FormDef *def = nullptr;
    int32_t r = LoadFormDef(area, def, nullptr, run.query, run.mode);
    if ((r != 0) != (def == nullptr)) std::abort();  // a failed read leaves no form, a good one a form
    if (def && run.mode == 0) {
      const std::string copy = folder.path + "/FCOPY.FRM";
      if (WriteFormFile(area, def, copy, 4) == 0) {
        FormDef *again = nullptr;
        area->formFile = copy;
        // Every file the writer makes reads back.
        if (LoadFormDef(area, again, nullptr, false, 0) != 0) std::abort();
        FreeFormDef(again);
      }
    }
    FreeFormDef(def);
    ClearErrorStack();
  }
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  ClearErrorStack();
  return 0;
}

}  // namespace

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool symbols = InitSymbolTable();
  (void)symbols;
  return FuzzLoadForm(data, size);
}
#endif
