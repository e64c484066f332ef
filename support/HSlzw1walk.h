// The folder walk of a backup: which entries of a folder it takes, the names they are stored
// under, and the hidden files that killed runs left. Internal to the archive module.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/HSlzw1.h"

namespace lzwint {

// A file of the coming volume: its bytes are read only when the volume is written.
struct PlannedFile {
  std::string path;
  int64_t size;
  std::string stored;  // its name in the volume
};

// The files of folder (a system name; "" the current folder) that pattern matches, in name
// order, each checked before anything is read or written: its name can be stored and given
// back as it is, its name leads to the file listed, it fits an empty volume (largest bytes), no
// other name differs from it only in case. Each entry left out gets its line in logLines (may
// be nil). 0, or the pushed error that stops the backup.
int32_t PlanFolder(const std::string &folder, const std::string &pattern, int64_t largest,
                   std::vector<PlannedFile> &files, ArchiveLog *logLines);

// A stored name must name a file right in the target folder.
bool SafeStoredName(const std::string &name);

// Hidden files are named ".~<what>.<pid>.<n>.tmp"; false for any other name.
bool ParseHidden(const std::string &name, std::string &what, pid_t &pid);
// A process that is gone cannot be writing its hidden file any more.
bool ProcessGone(pid_t pid);
// Removes the hidden files that killed restores or packs left in a folder (native path): plain
// files whose <what> ours() accepts (it also gets the file's native path) and whose process no
// longer runs.
void RemoveLeftovers(const std::string &dir,
                     const std::function<bool(const std::string &what, const std::string &native)> &ours);

}  // namespace lzwint
