#include "demtiler/DTFile.h"

#include "platform/os/oschange.h"

#include <unistd.h>

namespace demtiler {

bool OutFile::Create(const std::string &target) {
  Drop();
  // A folder in the way fails here, not at the rename after all the work.
  if (target.empty() || OsFolderExists(target)) return false;
  // Made beside the tile; a killed run's partial tile (up to a whole tile's size) goes then.
  if (file_.CreateTempBeside(target) != kOsOk) return false;
  target_ = target;
  temp_ = file_.NativePath();
  return true;
}

bool OutFile::Write(const void *buf, size_t n) {
  size_t put = 0;
  return file_.IsOpen() && file_.Write(buf, n, put) == kOsOk && put == n;
}

bool OutFile::Commit() {
  if (!file_.IsOpen() || file_.Close() != kOsOk) {
    Drop();
    return false;
  }
  if (OsReplaceWith(temp_, target_) != kOsOk) {
    Drop();
    return false;
  }
  temp_.clear();
  return true;
}

void OutFile::Drop() {
  if (file_.IsOpen()) file_.Close();
  if (!temp_.empty()) OsSysUnlink(temp_.c_str());
  temp_.clear();
}

bool ReadAll(OsFile &file, void *buf, size_t n) {
  size_t got = 0;
  return file.Read(buf, n, got) == kOsOk && got == n;
}

}  // namespace demtiler
