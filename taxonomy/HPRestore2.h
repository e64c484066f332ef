// Restore of a base from its backup archive: the proposed folder name, the name rule, the
// volume loop and the result of the steps.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/HSfil2.h"
#include "support/HSlzw1.h"

constexpr const char *kRestorePickFile = "ArcPick.pck";
constexpr const char *kRestoreMask = "*1.HDA";
constexpr size_t kRestoreNameMax = 8;
constexpr int kRestoreVolumeMax = 255;

// Upper-cases the name; true when every character is "$", "-", "0".."9", "A".."Z" or "_"
// (an empty name is refused too).
bool AcceptRestoreName(std::string &name);
// The folder name proposed for an archive: its file name up to the first blank (without a
// blank: without extension and volume number), upper-cased, characters outside the name
// rule dropped.
std::string ProposedRestoreName(const std::string &archivePath);

using FolderExistsFn = std::function<bool(const std::string &path)>;
// The folder gets a trailing separator; the name becomes the first of name, then its first
// six characters followed by a number, that does not exist in the folder; at most 8
// characters (a longer candidate gives up prefix characters to its number). Empty when no
// free name was found.
std::string FreeRestoreName(std::string &targetFolder, const std::string &name, const FolderExistsFn &exists);

// The archive base of a first volume: its name without extension and volume number 1.
std::string ArchiveBaseOf(const std::string &firstVolume);

struct RestoreOutcome {
  int step = 0;          // 0 done; 1 target folder not usable; 2 folder not made; 3 extraction
  int32_t error = 0;     // error id of step 3
  int volumes = 0;       // volumes read
  int32_t files = 0;     // files restored
  int64_t bytes = 0;
  bool lastVolumeFull = false;  // a series without set fields ended after a full volume: one may be missing
};
// Makes <targetFolder><newName> from every volume of the backup (FindArchiveVolumes: all are
// found and checked first). The volumes go into a hidden folder beside it, which takes the
// name only when every volume is read: a failure or a kill leaves no folder of that name.
RestoreOutcome RestoreBase(const std::string &targetFolder, const std::string &newName,
                           const std::string &archiveName, const ArchiveStatus *status, ArchiveLog *log);

// The start file of a restored base: the first <folder>/*.MRV that is a file; empty when none.
std::string RestoredStartFile(const std::string &folder);

// Puts the restored base at the top of the launcher's list as "<description> | <start file>"
// ("?" without a description), asking for the description; only when the folder holds a
// start file. True when an entry was added.
bool AddRestoredBase(PickListBox &list, const std::string &folder, void *owner);
