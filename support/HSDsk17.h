// Disk routines: whole-file operations on top of the file layer. Backup copies under
// another extension, reading a file (or a window of it) into memory, writing a memory
// block under one of the write modes, and copying or deleting files by name or mask.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Write modes, the same numbers wherever a routine takes one. A missing or empty file is
// always created anew.
enum WriteMode : int32_t {
  kWriteAppend = 0,     // after the existing content
  kWriteNew = 1,        // any value not listed here: replaced whole
  kWriteBackup = 2,     // the old file is kept as <name>.BAK, then replaced
  kWriteRefuse = 3,     // an existing, non-empty file is refused (3030101)
  kWriteInPlace = 4,    // from the first byte on, bytes beyond the new data stay
};

// Read limit of the next ReadFileToBuffer (0 = none); every read resets it.
extern int32_t ReadByteLimit;

// Keeps the file under the extension ext (cut to 3 characters): an older file of that
// name is deleted first. "PRN" and a missing file are left alone (0, the I/O result in
// LastIOResult). 3010103 when an existing file could not be moved.
int32_t RenameToExtension(std::string_view name, std::string_view ext);

// As RenameToExtension, but the file stays under its name too (a second name of it, or a
// copy where the file system has none), so the name is never without a whole file.
int32_t LinkToExtension(std::string_view name, std::string_view ext);

// Moves the file at native path tmpNative over name whole, the file under name until then kept
// under ext (cut to 3 characters): it gets a second, hidden name first, which takes the
// backup's name only once the new file is in place. So name and its backup are never one file
// (a write to the one never changes the other), and a kill or a failure at any step leaves
// name whole, old or new, and the backup whole. 0, 3010103 (the backup could not be made) or
// 2120103 (the move failed: name is as it was); LastIOResult set. tmpNative stays on failure.
int32_t ReplaceKeepingBackup(const std::string &tmpNative, std::string_view name, std::string_view ext);

// The file to read for name: name itself, or its .BAK when only that is there (a save
// stopped by a kill of an older release left just the backup).
std::string NameOrBackup(std::string_view name);

// Writes byteCount bytes to name under writeMode. Modes 1 and 2 write a new file beside
// the old one and put it in place only when it is complete, so a failed write leaves the
// old content; a failed append (mode 0) cuts the file back to its old length.
int32_t WriteBufferToFile(const void *buffer, std::string_view name, int64_t byteCount,
                          int32_t writeMode, bool skipCheck);

// Reads name into buffer (bufferSize bytes of room). With recordCount 0 the whole file,
// else recordCount records of recordSize bytes from byteOffset on; byteOffset then points
// past them, or is 0 when the end was reached. recordsRead counts a partial last record.
// 3020101 recordSize 0, 3020201 more than ReadByteLimit, 3020301 more than bufferSize.
int32_t ReadFileToBuffer(void *buffer, size_t bufferSize, std::string_view name, int32_t recordSize,
                         int32_t recordCount, int64_t &byteOffset, int32_t &recordsRead, bool skipCheck);

// Copies source (a name or a mask) into targetFolder, as newName when given; with both
// empty, deletes. overwriteMode 1 lets a copy replace an existing target. 3040101 (pushed,
// with the system's code) when a copy or delete fails; the walk stops there.
int32_t CopyOrDeleteFiles(std::string_view source, std::string_view targetFolder,
                          std::string_view newName, int32_t overwriteMode);
