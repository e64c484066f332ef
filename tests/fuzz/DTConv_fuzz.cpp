// Fuzz target for the tile converter, on tiles of a reduced size (wide 120 x 120, south
// 240 x 120). The first byte picks the steps (bits 0..2) and which file the data becomes
// (bits 3..4: the .DEM, the .S30 or the .M05); the second byte how it is sized: as it
// is, or repeated to the wide or the south size of that file, give or take the third
// byte. A conversion must end with 0 or a step's code, leave no temporary file, and
// every set it made must have its size, the byte-swapped input and means inside their
// blocks' range.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/vx_tmp.h"
#include "demtiler/DTConv.h"

namespace dem_fuzz {

namespace fs = std::filesystem;

inline DemGeometry Geometry() { return DemGeometry{120, 120, 240, 120, 360}; }

inline const fs::path &Root() {
  static const fs::path root = [] {
    std::string t = VxTempTemplate("vxdemfuzz");
    if (!mkdtemp(t.data())) std::abort();
    return fs::path(t);
  }();
  return root;
}

inline std::vector<uint8_t> Read(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline int16_t Value(const std::vector<uint8_t> &b, size_t i, bool bigEndian) {
  return static_cast<int16_t>(bigEndian ? (b[2 * i] << 8) | b[2 * i + 1] : b[2 * i] | (b[2 * i + 1] << 8));
}

// Every mean of out is -9999 or lies within the valid values of its n x n block of in.
inline void CheckMeans(const std::vector<uint8_t> &in, const std::vector<uint8_t> &out, int cols, int n) {
  const size_t outCols = static_cast<size_t>(cols / n);
  for (size_t k = 0; k < out.size() / 2; ++k) {
    const int16_t m = Value(out, k, false);
    if (m == kDemNoData) continue;
    const size_t r0 = k / outCols * n, c0 = k % outCols * n;
    int lo = 32767, hi = -32768;
    for (size_t r = r0; r < r0 + n; ++r)
      for (size_t c = c0; c < c0 + n; ++c) {
        const int16_t v = Value(in, r * cols + c, false);
        if (v == kDemNoData) continue;
        lo = std::min<int>(lo, v);
        hi = std::max<int>(hi, v);
      }
    if (m < lo || m > hi) std::abort();
  }
}

}  // namespace dem_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace dem_fuzz;
  if (size < 3 || size > 1 << 20) return 0;
  const DemGeometry geo = Geometry();
  const int kind = (data[0] >> 3) % 3;  // 0 .DEM, 1 .S30, 2 .M05
  const std::array<bool, 3> steps{(data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 4) != 0};
  const int sizing = data[1] % 3;
  const int delta = static_cast<int8_t>(data[2]) % 4 == 0 ? 0 : static_cast<int8_t>(data[2]);
  std::vector<uint8_t> body(data + 3, data + size);
  if (sizing != 0 && !body.empty()) {
    const bool wide = sizing == 1;
    const int64_t want = (kind == 2 ? geo.M05Bytes(wide) : geo.S30Bytes(wide)) + delta;
    std::vector<uint8_t> grown(static_cast<size_t>(std::max<int64_t>(want, 0)));
    for (size_t i = 0; i < grown.size(); ++i) grown[i] = body[i % body.size()];
    body.swap(grown);
  }
  const fs::path &root = Root();
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(root, ec)) fs::remove_all(e.path(), ec);
  fs::create_directories(root, ec);
  static const char *const kExt[3] = {"DEM", "S30", "M05"};
  {
    std::ofstream f(root / (std::string("T.") + kExt[kind]), std::ios::binary);
    f.write(reinterpret_cast<const char *>(body.data()), static_cast<std::streamsize>(body.size()));
  }
  DemJob job;
  job.input = (root / "T.DEM").string();
  job.outputs = {(root / "T.S30").string(), (root / "T.M05").string(), (root / "T.G01").string()};
  job.steps = steps;
  DemProgress progress;
  const int r = ConvertDemTile(job, progress, geo);
  static const int kCodes[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13};
  if (std::find(std::begin(kCodes), std::end(kCodes), r) == std::end(kCodes)) std::abort();
  // Nothing but the input and whole sets.
  for (const auto &e : fs::directory_iterator(root, ec))
    if (e.path().filename().string()[0] == '.') std::abort();
  const auto s30 = Read(root / "T.S30"), m05 = Read(root / "T.M05"), g01 = Read(root / "T.G01");
  if (steps[0] && r == 0) {
    if (s30.size() != body.size()) std::abort();
    for (size_t i = 0; i < s30.size() / 2; ++i)
      if (Value(s30, i, false) != Value(body, i, true)) std::abort();
  }
  const bool wide = s30.size() == static_cast<size_t>(geo.S30Bytes(true));
  if (steps[1] && (r == 0 || r >= 10)) {
    if (m05.size() * 100 != s30.size()) std::abort();
    CheckMeans(s30, m05, wide ? geo.wideCols : geo.southCols, 10);
  }
  if (steps[2] && r == 0) {
    if (g01.size() * 144 != m05.size()) std::abort();
    CheckMeans(m05, g01, (m05.size() == static_cast<size_t>(geo.M05Bytes(true)) ? geo.wideCols : geo.southCols) / 10, 12);
  }
  return 0;
}
