// Fuzz target for opening and reading a table: any bytes as a .DBF must open or be refused
// with an error id, and an opened table must read, cache, write back and close cleanly.
//
// libFuzzer build (clang), from the source root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. tests/fuzz/HDUSE_fuzz.cpp \
//     engine/*.cpp support/*.cpp platform/os/*.cpp -o hduse_fuzz
//   ./hduse_fuzz tests/fixtures/fuzz/HDUSE
// The engine tests run the same entry over the seed corpus.
#include <unistd.h>
#include "common/vx_tmp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/HDIO.h"
#include "engine/HDUSE.h"
#include "support/hserr2.h"

namespace {

struct FuzzFolder {
  std::string path;
  FuzzFolder() {
    std::string tmplText = VxTempTemplate("vxfuzz");
    char *tmpl = tmplText.data();
    if (mkdtemp(tmpl)) path = tmpl;
  }
  ~FuzzFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

void ReadAll(WorkArea *a) {
  std::vector<uint8_t> buf(static_cast<size_t>(a->recordLength) + 1);
  int32_t last = a->recordCount < 300 ? a->recordCount : 300;
  for (int32_t n = 0; n <= last + 1; ++n) ReadRecord(a, n, buf.data());
  for (int i = 0; i <= a->fieldCount + 1; ++i) {
    FieldInfoText(a, i);
    FieldAlias(a, i);
    FieldNumber(a, FieldNameByNumber(a, i));
  }
  int32_t r = 0;
  for (int mode = 1; mode <= 7; ++mode) {
    int guard = 0;
    for (ScopeFirstRecNo(a, buf.data(), nullptr, r, mode, 2, nullptr); r != 0 && ++guard < 50;)
      ScopeNextRecNo(a, nullptr, 0, r, mode, 2);
  }
}

int FuzzOpenTable(const uint8_t *data, size_t size) {
  static FuzzFolder folder;
  if (folder.path.empty()) return 0;
  if (!ErrorStackExists()) CreateErrorStack();
  std::string file = folder.path + "/FUZZ.DBF";
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  for (uint8_t mode : {uint8_t{0}, uint8_t{2}}) {
    WorkArea *a = nullptr;
    if (OpenTable(file, a, false, false, nullptr, 0, mode) == 0 && a) {
      ReadAll(a);
      SetupRecordCache(a, 0, 80, 1);
      ReadAll(a);
      if (mode == 2 && a->recordCount < 5000) {
        std::vector<uint8_t> buf(static_cast<size_t>(a->recordLength), ' ');
        if (a->recordCount > 0 && ReadRecord(a, 1, buf.data()) == 0) WriteRecord(a, 1, buf.data());
        WriteRecord(a, a->recordCount + 1, buf.data());
      }
      CloseWorkArea(a, true);
    }
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    ClearErrorStack();
  }
  return 0;
}

}  // namespace

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return FuzzOpenTable(data, size); }
#endif
