// Temporary folders of the tests go below $TMPDIR (test.sh gives each run its own),
// so a crowded /tmp never slows the case-blind name lookup.
#pragma once
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string VxTempTemplate(const char *prefix) {
  const char *t = std::getenv("TMPDIR");
  std::string dir = (t && *t) ? t : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/" + prefix + "XXXXXX";
}

// A new folder below $TMPDIR that lives as long as the process; "" when none could be made.
inline std::string VxMakeTempFolder(const char *prefix) {
  std::string t = VxTempTemplate(prefix);
  return mkdtemp(t.data()) ? t : std::string();
}

// A new folder on another disk than beside (below /dev/shm), removed with the object; path is
// empty when the machine has no such disk.
struct VxOtherDiskFolder {
  std::string path;
  explicit VxOtherDiskFolder(const std::string &beside) {
    std::string t = "/dev/shm/vxotherXXXXXX";
    if (!mkdtemp(t.data())) return;
    struct stat a {}, b {};
    if (::stat(t.c_str(), &a) == 0 && ::stat(beside.c_str(), &b) == 0 && a.st_dev != b.st_dev) path = t;
    else std::filesystem::remove_all(t);
  }
  ~VxOtherDiskFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  VxOtherDiskFolder(const VxOtherDiskFolder &) = delete;
  VxOtherDiskFolder &operator=(const VxOtherDiskFolder &) = delete;
};
