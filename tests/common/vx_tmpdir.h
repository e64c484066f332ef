// A temporary folder below $TMPDIR for one test, removed with everything in it.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/vx_tmp.h"

// Owns a new folder from construction to destruction; copying is barred so that one object alone
// removes it.
class VxTempDir {
 public:
  explicit VxTempDir(const char *prefix) {
    std::string t = VxTempTemplate(prefix);
    if (mkdtemp(t.data())) path_ = t;
  }
  ~VxTempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  VxTempDir(const VxTempDir &) = delete;
  VxTempDir &operator=(const VxTempDir &) = delete;
  bool Ok() const { return !path_.empty(); }
  const std::string &Path() const { return path_; }
  // When no folder could be made this is just name, relative to the current folder, so check Ok
  // first.
  std::string Path(const std::string &name) const { return (std::filesystem::path(path_) / name).string(); }

 private:
  std::string path_;
};
