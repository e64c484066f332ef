// Fuzz target for reading archive volumes. The first byte picks what the rest is:
//   0  a volume file as it lies on disk (the code stream of an image);
//   1  an image, packed here first, so the directory checks get reached often;
//   2  a bare code stream for the decoder with a small output buffer.
// A restore must never crash, and never write outside its target folder.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "support/HSlzw1.h"
#include "support/hserr2.h"

namespace lzw_fuzz {

namespace fs = std::filesystem;

inline const fs::path &Root() {
  static const fs::path root = fs::temp_directory_path() / ("vx_lzw_fuzz_" + std::to_string(::getpid()));
  return root;
}

inline void WriteFile(const fs::path &p, const uint8_t *data, size_t size) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

inline void Restore(const uint8_t *volume, size_t size) {
  const fs::path &root = Root();
  std::error_code ec;
  fs::create_directories(root / "in", ec);
  fs::create_directories(root / "out", ec);
  WriteFile(root / "in" / "FUZZ1.HDA", volume, size);
  ExtractArchive((root / "in").string(), "FUZZ", (root / "out").string(), nullptr, nullptr, -1);
  // Only the two folders may exist under the root.
  size_t entries = 0;
  for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    ++entries;
  if (entries != 2) std::abort();
  for (auto it = fs::directory_iterator(root / "out", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (!it->is_regular_file()) std::abort();
  fs::remove_all(root / "out", ec);
  fs::create_directories(root / "out", ec);
}

}  // namespace lzw_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  if (!ErrorStackExists()) CreateErrorStack();
  const uint8_t mode = data[0] % 3;
  ++data;
  --size;
  if (mode == 0) {
    lzw_fuzz::Restore(data, size);
  } else if (mode == 1) {
    std::vector<uint8_t> packed(size * 3 / 2 + 8);
    int32_t n = static_cast<int32_t>(packed.size());
    if (LzwCompress(data, packed.data(), static_cast<int32_t>(size), n) != 0) std::abort();
    packed.resize(static_cast<size_t>(n));
    std::vector<uint8_t> back;
    if (LzwDecompressAll(packed.data(), n, back) != 0 || back != std::vector<uint8_t>(data, data + size))
      std::abort();
    lzw_fuzz::Restore(packed.data(), packed.size());
  } else {
    std::vector<uint8_t> out(257);
    int32_t n = static_cast<int32_t>(out.size());
    LzwDecompress(data, out.data(), static_cast<int32_t>(size), n);
    std::vector<uint8_t> all;
    LzwDecompressAll(data, static_cast<int32_t>(size), all);
    if (n > static_cast<int32_t>(out.size()) || static_cast<size_t>(n) > all.size() ||
        !std::equal(out.begin(), out.begin() + n, all.begin()))
      std::abort();
  }
  ClearErrorStack();
  return 0;
}
