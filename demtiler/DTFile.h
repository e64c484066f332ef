// Files of demtiler: inputs read-only, outputs under a temporary name beside the target
// that only a whole file replaces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/osfile.h"

namespace demtiler {

// An output under construction. Commit renames it into place; otherwise it is removed.
class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile &) = delete;
  OutFile &operator=(const OutFile &) = delete;
  ~OutFile() { Drop(); }

  bool Create(const std::string &target);
  bool Write(const void *buf, size_t n);
  bool Commit();
  void Drop();

 private:
  OsFile file_;
  std::string target_, temp_;
};

// Reads exactly n bytes; false on an error or when the file ends first.
bool ReadAll(OsFile &file, void *buf, size_t n);

}  // namespace demtiler
