// Fuzz target for the restore of a base from a set of volumes. Byte 0 says which of the
// volumes 1..6 are present (bit n-1 for volume n), byte 1 what the rest is:
//   even  the rest, cut into one piece per present volume, is the volumes' bytes as they lie
//         on disk;
//   odd   the rest, cut into six pieces, is six files backed up into volumes of at most two
//         files each; then the volumes not named in byte 0 are removed.
// Whatever the volumes hold, nothing is written outside the new base folder, the folder
// holds only plain files, a failed restore names its step and an error id and leaves no folder.
//
// libFuzzer build: see cmake/Fuzz.cmake, then
//   build/fuzz/bin/fuzz_HPRestore2_fuzz tests/fixtures/fuzz/HPRestore2
// The taxonomy tests run the same entry over the seed corpus.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "commands/HDSettings.h"
#include "common/vx_fuzz_lines.h"
#include "platform/os/osfile.h"
#include "support/HSlzw1.h"
#include "support/hserr2.h"
#include "taxonomy/HPRestore2.h"

namespace restore_fuzz {

namespace fs = std::filesystem;

inline const fs::path &Root() {
  static const fs::path root = fs::temp_directory_path() / ("vx_restore_fuzz_" + std::to_string(::getpid()));
  return root;
}

inline void Put(const fs::path &p, const uint8_t *data, size_t size) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

inline std::string Volume(int n) { return (Root() / "in" / ("SET - 1-1-2025 " + std::to_string(n) + ".HDA")).string(); }

// The pieces of the input: count of them, the last one taking what is left.
inline std::vector<std::pair<const uint8_t *, size_t>> Pieces(const uint8_t *data, size_t size, int count) {
  std::vector<std::pair<const uint8_t *, size_t>> out;
  const size_t part = count > 0 ? size / static_cast<size_t>(count) : 0;
  for (int i = 0; i < count; ++i) {
    const size_t n = i + 1 == count ? size - part * static_cast<size_t>(i) : part;
    out.emplace_back(data + part * static_cast<size_t>(i), n);
  }
  return out;
}

inline void Run(const uint8_t *data, size_t size) {
  const fs::path &root = Root();
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root / "in", ec);
  fs::create_directories(root / "target", ec);
  const uint8_t mask = data[0] & 0x3F;
  const bool packed = (data[1] & 1) != 0;
  data += 2;
  size -= 2;
  if (packed) {
    fs::create_directories(root / "src", ec);
    int k = 0;
    for (const auto &[p, n] : Pieces(data, size, 6)) Put(root / "src" / ("F" + std::to_string(++k) + ".DAT"), p, n);
    const std::string back = fs::current_path(ec).string();
    fs::current_path(root / "src", ec);
    ArchiveWriter w;
    int32_t files = 0;
    if (InitArchiveWriter(w, 1 << 16, 3) == 0)
      AddFolderToArchive(w, "*.*", (root / "in" / "SET - 1-1-2025 ").string(), nullptr, files);
    CloseArchiveWriter(w, false, "", 0);
    fs::current_path(back, ec);
    ClearErrorStack();
    for (int v = 1; v <= 6; ++v)
      if (!(mask & (1 << (v - 1)))) fs::remove(Volume(v), ec);
  } else {
    int present = 0;
    for (int v = 1; v <= 6; ++v) present += (mask >> (v - 1)) & 1;
    const auto pieces = Pieces(data, size, present);
    size_t i = 0;
    for (int v = 1; v <= 6; ++v)
      if (mask & (1 << (v - 1))) {
        Put(Volume(v), pieces[i].first, pieces[i].second);
        ++i;
      }
  }
  const RestoreOutcome o = RestoreBase((root / "target").string(), "R", Volume(1), nullptr, nullptr);
  VxFuzzCheck(o.step == 0 || o.step == 3, "HPRestore2", __LINE__);
  VxFuzzCheck((o.step == 3) == (o.error != 0), "HPRestore2", __LINE__);
  VxFuzzCheck(o.step != 0 || mask & 1, "HPRestore2", __LINE__);
  // The target holds the new folder only when the restore succeeded, and that plain files only.
  size_t entries = 0;
  for (auto it = fs::directory_iterator(root / "target", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    VxFuzzCheck(it->path().filename() == "R" && it->is_directory(), "HPRestore2", __LINE__);
    ++entries;
  }
  VxFuzzCheck(entries == (o.step == 0 ? 1u : 0u), "HPRestore2", __LINE__);
  for (auto it = fs::directory_iterator(root / "target" / "R", ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    VxFuzzCheck(it->is_regular_file() && !it->is_symlink(), "HPRestore2", __LINE__);
  // Nothing beside the three folders of the run.
  for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string n = it->path().filename().string();
    VxFuzzCheck(n == "in" || n == "src" || n == "target", "HPRestore2", __LINE__);
  }
  ClearErrorStack();
  fs::remove_all(root, ec);
}

}  // namespace restore_fuzz

inline int FuzzRestore(const uint8_t *data, size_t size) {
  if (size < 2 || size > 1 << 18) return 0;
  if (!ErrorStackExists()) CreateErrorStack();
  restore_fuzz::Run(data, size);
  return 0;
}

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return FuzzRestore(data, size); }
#endif
