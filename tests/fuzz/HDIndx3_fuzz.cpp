// Fuzz target for index files: any bytes, written as an index file, must open or be refused
// with an error id, and an opened index must step, seek, insert, delete and close without a
// crash, a hang, a leak or undefined behaviour.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/HDIndx3.h"
#include "support/hserr2.h"

namespace index_fuzz {

// A scratch folder of its own, made again when a driver has removed it.
inline std::string ScratchName() {
  static std::string dir;
  if (dir.empty() || access(dir.c_str(), F_OK) != 0) {
    char tmpl[] = "/tmp/vxidxfuzzXXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
  }
  return dir + "/FUZZ.NDX";
}

inline void Exercise(IndexHandle &h) {
  // Walks are bounded by what the pages can hold, so a damaged chain cannot loop forever.
  const int64_t most = static_cast<int64_t>(h.pageCount + 1) * (h.entriesPerPage + 1) + 2;
  int32_t r = 0;
  int64_t n = 0;
  std::string firstKey;
  if (IndexFirst(&h, r) == 0) {
    while (r != 0 && ++n < most && IndexNext(&h, r) == 0) {
    }
    if (n >= most) std::abort();
  }
  h.cursor = 0;
  n = 0;
  if (IndexPrev(&h, r) == 0) {
    while (r != 0 && ++n < most && IndexPrev(&h, r) == 0) {
    }
    if (n >= most) std::abort();
  }
  if (h.pageCount > 0 && !h.chain.empty()) firstKey = h.pages[h.chain.front()].firstKey;
  for (const std::string &k : {firstKey, std::string("A"), std::string("M"), std::string("ZZZ"), std::string("-5")}) {
    int32_t rec = 0;
    SeekIndexKey(&h, k, false, rec);
    rec = 3;
    SeekIndexKey(&h, k, true, rec);
    IndexNext(&h, rec);
  }
  SetIndexUniqueOn(&h);
  n = 0;
  if (IndexFirst(&h, r) == 0)
    while (r != 0 && ++n < most && IndexNext(&h, r) == 0) {
    }
  SetIndexUniqueOff(&h);
  for (int i = 0; i < 3; ++i) InsertIndexKey(&h, i == 0 ? firstKey : std::string(1, static_cast<char>('A' + 12 * i)), 100 + i);
  DeleteIndexKey(&h, "A", 100);
  ReplaceIndexKey(&h, firstKey, "Q", 100);
  DeleteIndexKey(&h, firstKey, 1);
}

// True when the bytes opened as an index.
inline bool FuzzOne(const uint8_t *data, size_t size) {
  if (!ErrorStackExists()) CreateErrorStack();
  const std::string name = ScratchName();
  FILE *f = std::fopen(name.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  IndexHandle h;
  int32_t e = OpenIndexFile(&h, name, false, false, 0, false, true, 4 * kIndexPageSize, "FUZZ.DBF");
  if (e == 0) {
    Exercise(h);
    CloseIndexFile(&h, false, 0);
    // What was written back opens again or is refused; it never crashes either.
    IndexHandle again;
    if (OpenIndexFile(&again, name, false, false, 0, false, true, 4 * kIndexPageSize, "FUZZ.DBF") == 0) {
      Exercise(again);
      CloseIndexFile(&again, true, 0);
    }
  } else if (!ErrorPending()) {
    std::abort();  // a refusal always leaves its id on the stack
  }
  ClearErrorStack();
  return e == 0;
}

}  // namespace index_fuzz

inline int IndexFuzzOne(const uint8_t *data, size_t size) {
  if (size > (4u << 20)) return 0;
  index_fuzz::FuzzOne(data, size);
  return 0;
}

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return IndexFuzzOne(data, size); }
#endif
