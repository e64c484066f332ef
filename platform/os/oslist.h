// The entries of a folder, each with what it is: the one way the programs read a folder.
//
// A folder is read whole first and its entries looked at afterwards, so that the end of the
// reading is told apart from a read that failed, whatever a look at an entry left behind. Each
// entry says what its name leads to, and when the look at it failed, why: a job decides for
// itself what it takes, passes over or refuses, and never takes a failed look for "no such
// file".
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class OsEntryKind : uint8_t {
  File,      // a plain file
  Folder,    // a folder
  Special,   // a pipe, socket or device
  DeadLink,  // a link that leads nowhere (to no entry, or round in a loop)
  Gone,      // went away between the reading of the folder and the look at it
  Unknown,   // the look at it failed (error says why), or it was not looked at
};

struct OsFolderEntry {
  std::string native;  // the name as the folder holds it
  OsEntryKind kind = OsEntryKind::Unknown;
  bool link = false;   // a symbolic link: kind is what it leads to
  int32_t error = 0;   // kind Unknown after a look: the error code (osnames.h) of the look that failed
  int lookErrno = 0;   // and its errno
  dev_t device = 0;    // of what the name leads to
  ino_t inode = 0;
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
};

// Which entries are looked at and listed: a name the filter refuses is left out unlooked. An
// empty filter takes every entry.
using OsEntryFilter = std::function<bool(std::string_view native)>;

// Reads the folder at the native path ("" is the current folder), "." and ".." left out, and
// looks at each entry the filter takes, in the order OsListingOrder (oschange.h) gives. 0, or
// the error code of opening or reading the folder (out is then empty). A failed look at an
// entry is no failure of the listing: the entry says so.
int32_t OsReadFolder(const std::string &nativeFolder, std::vector<OsFolderEntry> &out,
                     const OsEntryFilter &want = {});
// The same for the folder open at dirFd (it stays open and is not read through).
int32_t OsReadFolderAt(int dirFd, std::vector<OsFolderEntry> &out, const OsEntryFilter &want = {});

// Looks at the name name inside the folder open at dirFd (AT_FDCWD: a path), as the listing
// looks at an entry: fills kind, link, error, device, inode, size and modified.
void OsLookAtEntry(int dirFd, const char *name, OsFolderEntry &entry);

// True when the errno of a look means that the name is not there (no entry, or a folder on the
// way that is none); every other errno is an error of the look.
bool OsLookFoundNothing(int err);
