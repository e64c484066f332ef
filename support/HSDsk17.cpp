#include "support/HSDsk17.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/os/oschange.h"
#include "platform/os/osfile.h"
#include "platform/os/osfileset.h"
#include "support/HSfil2.h"
#include "support/hserr2.h"
#include "support/HSstr1.h"

int32_t ReadByteLimit = 0;

namespace {
// The same file on disk, also when the two names differ only in case.
bool SameFile(std::string_view a, std::string_view b) {
  std::string na, nb;
  if (OsResolveExisting(a, na, OsWant::File) != kOsOk) return false;
  if (OsResolveExisting(b, nb, OsWant::File) != kOsOk) return false;
  if (na == nb) return true;
  char ra[4096], rb[4096];
  return realpath(na.c_str(), ra) && realpath(nb.c_str(), rb) && std::string(ra) == rb;
}

// Modes 1 and 2 over an existing file: the new content goes to a file beside it first.
int32_t ReplaceWhole(const void *buffer, std::string_view name, int64_t byteCount, bool keepBackup,
                     bool skipCheck) {
  if (!skipCheck) {
    int32_t r = CheckFileName(name, false);
    if (r) return r;
  }
  // A file that may not be written stays as it is, as when it is emptied in place.
  std::string existing;
  if (OsResolveExisting(name, existing, OsWant::File) == kOsOk && access(existing.c_str(), W_OK) != 0) {
    LastIOResult = kOsAccessDenied;
    // error ids: 2020203
    return 2020203;
  }
  BinFile tmp;
  // What a killed save of this file left beside it goes with the hidden file's making.
  LastIOResult = tmp.os.CreateTempBeside(name);
  // error ids: 2020203
  if (LastIOResult) return 2020203;
  const std::string tmpPath = tmp.os.NativePath();
  auto dropTemp = [&] {
    CloseFileQuiet(tmp);
    OsSysUnlink(tmpPath.c_str());
  };
  int32_t r = TransferBlock(const_cast<void *>(buffer), byteCount, tmp, true);
  if (r) {
    dropTemp();
    return r;
  }
  int32_t io = tmp.os.Sync();
  if (io == kOsOk) io = tmp.os.Close();
  if (io != kOsOk) {
    LastIOResult = io;
    dropTemp();
    // error ids: 2130203
    return 2130203;
  }
  if (keepBackup) {
    // error ids: 2120103
    if ((r = ReplaceKeepingBackup(tmpPath, name, "BAK"))) OsSysUnlink(tmpPath.c_str());
    return r;
  }
  // The new file takes the old one's name as it is on disk, whatever the caller's case.
  std::string onDisk;
  const std::string target =
      OsResolveExisting(name, onDisk, OsWant::File) == kOsOk ? OsToSystemName(onDisk) : std::string(name);
  LastIOResult = OsReplaceWith(tmpPath, target);
  if (LastIOResult) {
    OsSysUnlink(tmpPath.c_str());
    // error ids: 2120103
    return 2120103;
  }
  return 0;
}
}  // namespace

namespace {
// The file to keep under ext and the name it is kept as; false when there is nothing to
// keep ("PRN", a missing file, or a name that has that extension already).
bool BackupNames(std::string_view name, std::string_view ext, std::string &found, std::string &target) {
  LastIOResult = 0;
  if (UpperCopy(name) == "PRN") return false;
  target = std::string(name);
  ForceExt(target, ext.substr(0, 3));
  LastIOResult = OsResolveExisting(name, found, OsWant::File);
  if (LastIOResult) return false;  // nothing to keep; an older copy stays
  return !SameFile(name, target) && target != name;
}
}  // namespace

int32_t RenameToExtension(std::string_view name, std::string_view ext) {
  std::string found, target;
  if (!BackupNames(name, ext, found, target)) return 0;
  OsDeleteFile(target);
  // Move the file that was found: a folder whose name differs only in case must stay.
  LastIOResult = OsRenameFile(OsToSystemName(found), target);
  // error ids: 3010103
  return LastIOResult ? 3010103 : 0;
}

int32_t LinkToExtension(std::string_view name, std::string_view ext) {
  std::string found, target;
  if (!BackupNames(name, ext, found, target)) return 0;
  // A file reached through a symbolic link: the backup names the file itself.
  char real[4096];
  const std::string existing = realpath(found.c_str(), real) ? std::string(real) : found;
  // error ids: 3010103
  bool there = false;
  if ((LastIOResult = OsFileLookup(target, there))) return 3010103;
  if (there) {
    LastIOResult = OsDeleteFile(target);
    if (LastIOResult) return 3010103;
  }
  // Resolved after the older backup went: the new one takes the name as the caller spells it.
  std::string targetNative;
  LastIOResult = OsResolveForCreate(target, targetNative);
  if (LastIOResult) return 3010103;
  if (OsSysLink(existing.c_str(), targetNative.c_str()) == 0) return 0;
  // No second names on this file system: a copy, whole before it takes the name.
  LastIOResult = OsCopyFile(found, target, false);
  return LastIOResult ? 3010103 : 0;
}

int32_t ReplaceKeepingBackup(const std::string &tmpNative, std::string_view name, std::string_view ext) {
  // The old file gets a second, hidden name beside its backup first.
  std::string found, backup, hidden, backupNative;
  if (BackupNames(name, ext, found, backup)) {
    // A folder where the backup should go stops the save before anything moves.
    struct stat st {};
    LastIOResult = OsResolveForCreate(backup, backupNative, OsWant::File);
    if (LastIOResult == kOsOk && ::stat(backupNative.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      LastIOResult = kOsAccessDenied;
    if (LastIOResult) return 3010103;
    // Refused before the hidden name is made: a second name of another's file could not go.
    // error ids: 2120103
    if ((LastIOResult = OsMayReplace(name))) return 2120103;
    char real[4096];
    const std::string existing = realpath(found.c_str(), real) ? std::string(real) : found;
    OsFile slot;
    LastIOResult = slot.CreateTempBeside(backup);
    // error ids: 3010103
    if (LastIOResult) return 3010103;
    hidden = slot.NativePath();
    slot.Close();
    OsSysUnlink(hidden.c_str());
    if (OsSysLink(existing.c_str(), hidden.c_str()) != 0) {
      // No second names on this file system: a copy, whole before it takes the name.
      LastIOResult = OsCopyFile(OsToSystemName(existing), OsToSystemName(hidden), true);
      if (LastIOResult) {
        OsSysUnlink(hidden.c_str());
        return 3010103;
      }
    }
  }
  // The new file takes the old one's name as it is on disk, whatever the caller's case.
  std::string onDisk;
  const std::string target =
      OsResolveExisting(name, onDisk, OsWant::File) == kOsOk ? OsToSystemName(onDisk) : std::string(name);
  LastIOResult = OsReplaceWith(tmpNative, target);
  if (LastIOResult) {
    if (!hidden.empty()) OsSysUnlink(hidden.c_str());
    // error ids: 2120103
    return 2120103;
  }
  // Only now the old file becomes the backup: the older backup stays until then. Should this
  // last step fail, the new file is in place all the same and the older backup is kept. The
  // backup takes the name as the caller spells it; an older one in another case goes.
  if (hidden.empty()) return 0;
  const std::string spelled =
      backupNative.substr(0, backupNative.rfind('/') + 1) + OsAnsiToUtf8(FileNamePart(backup));
  if (OsSysRename(hidden.c_str(), spelled.c_str()) != 0) OsSysUnlink(hidden.c_str());
  else if (spelled != backupNative) OsSysUnlink(backupNative.c_str());
  return 0;
}

std::string NameOrBackup(std::string_view name) {
  std::string backup(name);
  ForceExt(backup, "BAK");
  if (backup == name) return std::string(name);
  // Only a name that is not there gives way to its backup: one that cannot be looked at is
  // read, and its failure told, rather than the older backup taken for it (and later saved
  // over it). A backup that cannot be looked at is read for the same reason.
  bool there = false, backupThere = false;
  if (OsFileLookup(name, there) != 0 || there) return std::string(name);
  if (OsFileLookup(backup, backupThere) != 0 || backupThere) return backup;
  return std::string(name);
}

int32_t WriteBufferToFile(const void *buffer, std::string_view name, int64_t byteCount,
                          int32_t writeMode, bool skipCheck) {
  const int32_t savedMode = FileMode;
  FileMode = 2;
  struct Restore {
    int32_t mode;
    ~Restore() { FileMode = mode; }
  } restore{savedMode};

  if (byteCount < 0) byteCount = 0;
  const int64_t size = FileSizeOf(name, skipCheck);
  // A file that is there and cannot be looked at or opened is no new one: an append or a write
  // in place would create it empty over what it holds, a refusing mode would write over it and a
  // backup would not be made. Only a replacing write makes the same file whatever was there.
  // error ids: 3030202
  if (size < 0 && LastIOResult != 0 && !NotThereResult(LastIOResult) &&
      (writeMode == kWriteAppend || writeMode == kWriteInPlace || writeMode == kWriteRefuse ||
       writeMode == kWriteBackup))
    return 3030202;
  BinFile f;
  bool reopened = false;
  int64_t oldSize = 0;
  if (size > 0) {
    switch (writeMode) {
      case kWriteAppend:
      case kWriteInPlace:
        f.name = std::string(name);
        // error ids: 2030103
        if (ResetBinFile(f)) return 2030103;
        reopened = true;
        if (writeMode == kWriteAppend) {
          oldSize = BinFileSize(f);
          if (int32_t r = SeekFile(f, oldSize)) {
            CloseFileQuiet(f);
            return r;
          }
        }
        break;
      // error ids: 3030101
      case kWriteRefuse:
        return 3030101;
      case kWriteBackup:
        return ReplaceWhole(buffer, name, byteCount, true, skipCheck);
      default:
        return ReplaceWhole(buffer, name, byteCount, false, skipCheck);
    }
  } else if (writeMode != kWriteAppend && writeMode != kWriteInPlace && writeMode != kWriteRefuse) {
    // A new file too takes its name only when whole; an empty old one is not worth a backup.
    return ReplaceWhole(buffer, name, byteCount, false, skipCheck);
  }
  if (!reopened) {
    if (int32_t r = CreateBinFile(name, f, skipCheck)) return r;
  }
  int32_t r = TransferBlock(const_cast<void *>(buffer), byteCount, f, true);
  if (r && reopened && writeMode == kWriteAppend) {
    // A torn append would shift every record after it: back to the old end.
    const int32_t io = LastIOResult;
    if (f.os.Seek(oldSize) == kOsOk) f.os.Truncate();
    LastIOResult = io;
  }
  CloseFileQuiet(f);
  return r;
}

int32_t ReadFileToBuffer(void *buffer, size_t bufferSize, std::string_view name, int32_t recordSize,
                         int32_t recordCount, int64_t &byteOffset, int32_t &recordsRead, bool skipCheck) {
  struct ResetLimit {
    ~ResetLimit() { ReadByteLimit = 0; }
  } resetLimit;
  recordsRead = 0;
  // error ids: 3020101
  if (recordSize <= 0) return 3020101;
  std::string n(name);
  BinFile f;
  if (int32_t r = OpenBinFile(n, f, false, skipCheck, 0)) return r;
  struct Closer {
    BinFile &f;
    ~Closer() { CloseFileQuiet(f); }
  } closer{f};
  const int64_t size = BinFileSize(f);
  int64_t count = size;
  if (recordCount != 0) {
    if (int32_t r = SeekFile(f, byteOffset)) return r;
    count = static_cast<int64_t>(recordSize) * std::max<int32_t>(recordCount, 0);
    if (byteOffset + count > size) {
      count = std::max<int64_t>(0, size - byteOffset);  // the end was reached
      byteOffset = 0;
    } else {
      byteOffset += count;
    }
  }
  // error ids: 3020201, 3020301
  if (ReadByteLimit != 0 && count > ReadByteLimit) return 3020201;
  if (static_cast<uint64_t>(count) > bufferSize) return 3020301;
  if (int32_t r = TransferBlock(buffer, count, f, false)) return r;
  recordsRead = static_cast<int32_t>(count / recordSize + (count % recordSize ? 1 : 0));
  return 0;
}

namespace {
// A listed name joined to its folder so that it is read again as that name: in the current
// folder a name such as "a:b.txt" would otherwise be taken for a drive and a root path.
std::string NameInFolder(const std::string &dir, const std::string &name) {
  const char c = name.empty() ? 0 : name[0];
  const bool driveShape = name.size() >= 2 && name[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
  return dir.empty() && driveShape ? ".\\" + name : dir + name;
}
}  // namespace

int32_t CopyOrDeleteFiles(std::string_view source, std::string_view targetFolder,
                          std::string_view newName, int32_t overwriteMode) {
  std::string folder(targetFolder);
  if (!folder.empty() && !OsIsSeparator(folder.back())) folder += '\\';
  const bool copyMode = !folder.empty() || !newName.empty();
  if (folder == ".\\" || folder == "./") folder.clear();

  std::vector<std::string> files;
  if (OsHasMaskChars(source)) {
    const size_t sep = OsLastSeparator(source);
    const std::string dir(sep == std::string_view::npos ? std::string_view() : source.substr(0, sep + 1));
    const std::string mask(sep == std::string_view::npos ? source : source.substr(sep + 1));
    std::vector<OsDirEntry> entries;
    // A folder that cannot be read, or an entry that cannot be looked at, is no empty one: the
    // job would be told done with files left out.
    int32_t code = OsListFolder(dir.empty() ? std::string_view() : std::string_view(dir), mask, entries);
    if (code == kOsFileNotFound || code == kOsPathNotFound) code = 0;  // no such folder: nothing matches
    std::string failed = dir;
    for (const auto &e : entries) {
      if (code == 0 && e.lookError != 0) code = e.lookError, failed = NameInFolder(dir, e.name);
      if (!e.isFolder && e.lookError == 0) files.push_back(NameInFolder(dir, e.name));  // a folder is never copied as a file
    }
    if (code != 0) {
      LastIOResult = code;
      int32_t result = 0;
      PushErrorText(3040101, 0, result, IntStr(code) + "/" + failed);
      return 3040101;
    }
  } else {
    files.emplace_back(source);
  }

  for (const auto &file : files) {
    int32_t code = 0;
    if (copyMode) {
      // Names are found whatever their case, so the source and the target folder keep the
      // spelling given: an upper-cased one could pick another file or folder of that name.
      const std::string target = folder + UpperCopy(newName.empty() ? FileNamePart(file) : std::string(newName));
      code = OsCopyFile(file, target, overwriteMode != 1);
    } else {
      // Only a file that is not there is passed over: one that cannot be opened for reading is
      // still there to delete (a folder of the name is never deleted as a file).
      std::string probe = file;
      if (!FileFound(probe, false, true) && (NotThereResult(LastIOResult) || OsFolderExists(file))) continue;
      code = OsDeleteFile(file);
    }
    if (code != 0) {
      LastIOResult = code;
      int32_t result = 0;
      PushErrorText(3040101, 0, result,
                    IntStr(code) + "/" + file + "->" + folder + " " + std::string(newName));
      return 3040101;
    }
  }
  return 0;
}
