// Fuzz target for the cluster engine's readers: the first byte picks the value matrix ("M")
// or the distance file (anything else), the rest is the file. Whatever the bytes, a run ends
// with 0 or an error id; a run that succeeds writes every pair and a full merge list.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/ClusterEngine.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "charts/ClusterEngine.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace cluster_fuzz {

inline const std::string &Folder() {
  static const std::string dir = VxMakeTempFolder("clusterfuzz");
  return dir;
}

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "cluster", line); }

inline int CountLines(const std::string &name, size_t width) {
  std::ifstream in(name, std::ios::binary);
  int n = 0;
  for (std::string l; std::getline(in, l);) {
    if (width) Check(l == std::string(l.size(), ' ') || l.size() == width + 1);
    ++n;
  }
  return n;
}

inline int ClusterFuzzOne(const uint8_t *data, size_t size) {
  if (Folder().empty() || size == 0) return 0;
  constexpr int kItems = 4;
  const bool matrix = data[0] == 'M';
  const std::string file = Folder() + (matrix ? "/F.MTX" : "/F.DIS");
  std::remove((Folder() + "/F.CLT").c_str());
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(data + 1), static_cast<std::streamsize>(size - 1));
  CreateErrorStack();
  if (matrix) {
    const int32_t r = ComputeClusterDistances(file, 3, kItems, 99.0, false);
    if (r == 0) {
      Check(CountLines(Folder() + "/F.DIS", 0) == kItems * (kItems - 1) / 2);
      Check(CountLines(Folder() + "/F.MDS", 0) == kItems);
      Check(MergeClusters(file, kItems) == 0);
      Check(CountLines(Folder() + "/F.CLT", 25) == kItems - 1);  // every similarity is at least 1
    } else {
      Check(r / 1000000 == 71);
    }
  } else {
    const int32_t r = MergeClusters(file, kItems);
    if (r == 0) Check(CountLines(Folder() + "/F.CLT", 0) <= kItems - 1);
    else Check(r / 1000000 == 71);
  }
  ClearErrorStack();
  return 0;
}

}  // namespace cluster_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return cluster_fuzz::ClusterFuzzOne(data, size);
}
#endif
