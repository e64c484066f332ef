// Files on Linux by system name, each operation giving an error code (0 = success).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/osnames.h"

enum OsAccess : int { kOsRead = 0, kOsWrite = 1, kOsReadWrite = 2 };

// An open file. Move-only; closes itself when destroyed.
class OsFile {
 public:
  OsFile() = default;
  ~OsFile();
  OsFile(const OsFile &) = delete;
  OsFile &operator=(const OsFile &) = delete;
  OsFile(OsFile &&o) noexcept;
  OsFile &operator=(OsFile &&o) noexcept;

  // An existing file (found whatever its case); a folder is refused with 5.
  int32_t Open(std::string_view sysName, OsAccess access);
  // Creates the file or empties an existing one; opened for reading and writing.
  int32_t Create(std::string_view sysName);
  // A new file with a unique hidden name in the folder where sysName lies or would lie
  // (beside the real file when sysName is a link), for OsReplaceWith. The hidden files that
  // killed writers of the same name left there go first (OsRemoveDeadTemps), unless
  // leftovers says to keep them: a killed backup's hidden volumes are still read by a restore.
  enum class Leftovers { Remove, Keep };
  int32_t CreateTempBeside(std::string_view sysName, Leftovers leftovers = Leftovers::Remove);

  int32_t Read(void *buf, size_t n, size_t &got);
  int32_t Write(const void *buf, size_t n, size_t &put);
  int32_t Seek(int64_t pos);
  int32_t Position(int64_t &pos) const;
  int32_t Size(int64_t &size) const;
  int32_t Truncate();  // at the current position
  int32_t Sync();
  int32_t Close();

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string &NativePath() const { return native_; }

 private:
  int fd_ = -1;
  std::string native_;
};

// Deletes a file (never a folder: 5).
int32_t OsDeleteFile(std::string_view sysName);
// Moves a file; an existing target is refused (183) unless it is the same file.
int32_t OsRenameFile(std::string_view oldName, std::string_view newName);
// Moves the file at native path tmp over the file sysName (replacing it whole, keeping
// the permissions of the file it replaces).
int32_t OsReplaceWith(const std::string &tmpNative, std::string_view sysName);
// Copies a file with its permissions and modification time; with failIfExists an
// existing target is refused (80). The target never holds half a copy.
int32_t OsCopyFile(std::string_view source, std::string_view target, bool failIfExists);
// Copies the folder tree source to target unless target exists already (then nothing is
// copied and the result is 0). The copy is made in a hidden folder beside target and then
// renamed, so target is never half a copy.
int32_t OsCopyFolderOnce(std::string_view source, std::string_view target);
// Where a native path leads: through links (a chain of them too) to the file they name, whether
// it is there yet or not; a path that is no link stays as it is. Links in a loop give an error.
int32_t OsWhereLinksLead(std::string &native);
// Gives an existing file a second name, or, where the file system has no links, makes the
// target a copy of it. An existing target is refused (183).
int32_t OsLinkOrCopyFile(std::string_view source, std::string_view target);
int32_t OsMakeFolder(std::string_view sysName, bool withParents);
int32_t OsChangeFolder(std::string_view sysName);
std::string OsCurrentFolder();  // system name, no trailing separator
