// Restore of a base from its backup volumes.
#include "taxonomy/HPRestore2.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "commands/HDSettings.h"
#include "platform/os/oschange.h"
#include "platform/os/osfile.h"
#include "platform/os/oslist.h"
#include "platform/os/osnames.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "taxonomy/HAMorvanta4.h"

namespace {

bool NameChar(char c) {
  return c == '$' || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool AcceptRestoreName(std::string &name) {
  for (char &c : name) c = Upper(c);
  return !name.empty() && std::all_of(name.begin(), name.end(), NameChar);
}

std::string ProposedRestoreName(const std::string &archivePath) {
  const size_t cut = OsLastSeparator(archivePath);
  std::string file = cut == std::string::npos ? archivePath : archivePath.substr(cut + 1);
  const size_t blank = file.find(' ');
  if (blank != std::string::npos) {
    file.resize(blank);
  } else {
    StripExt(file);
    if (!file.empty() && file.back() == '1') file.pop_back();
  }
  std::string out;
  for (char c : file)
    if (NameChar(Upper(c))) out += Upper(c);
  return out;
}

std::string FreeRestoreName(std::string &targetFolder, const std::string &name, const FolderExistsFn &exists) {
  if (!targetFolder.empty() && !OsIsSeparator(targetFolder.back())) targetFolder += '/';
  std::string candidate = name.substr(0, std::min(name.size(), kRestoreNameMax));
  if (candidate.empty() || !exists(targetFolder + candidate)) return candidate;
  const std::string prefix = name.substr(0, std::min<size_t>(name.size(), 6));
  int64_t n = 0;
  if (name.size() == 6) {
    n = 1;
  } else if (name.size() >= 7) {
    int32_t v = 0;
    n = ParseInt(name.substr(6, 2), v) == 0 && v >= 0 ? v : 1;
  }
  for (int tries = 0; tries < 100000; ++tries, ++n) {
    const std::string number = std::to_string(n);
    // A name cut to 8 characters is checked like any other: the number keeps its digits.
    candidate = prefix.substr(0, std::min(prefix.size(), kRestoreNameMax - std::min(kRestoreNameMax, number.size()))) +
                number;
    if (candidate.size() > kRestoreNameMax) break;
    if (!exists(targetFolder + candidate)) return candidate;
  }
  return {};
}

std::string ArchiveBaseOf(const std::string &firstVolume) {
  std::string base = firstVolume;
  StripExt(base);
  if (!base.empty()) base.pop_back();
  return base;
}

namespace {

// A restore is written into a hidden folder beside its target, ".~restorebase.<pid>.<n>.tmp",
// which takes the base folder's name when every volume is read.
constexpr char kRestoreFolderHead[] = ".~restorebase.";

// The process that made a hidden restore folder; 0 when the name is no such folder's.
pid_t RestoreFolderOwner(const std::string &name) {
  const size_t head = sizeof kRestoreFolderHead - 1;
  if (name.size() < head + 7 || name.compare(0, head, kRestoreFolderHead) != 0 ||
      name.compare(name.size() - 4, 4, ".tmp") != 0)
    return 0;
  const std::string mid = name.substr(head, name.size() - head - 4);
  const size_t dot = mid.find('.');
  if (dot == 0 || dot == std::string::npos || dot > 9 || dot + 1 == mid.size()) return 0;
  const auto digits = [](const std::string &t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(mid.substr(0, dot)) || !digits(mid.substr(dot + 1))) return 0;
  return static_cast<pid_t>(std::stol(mid.substr(0, dot)));
}

// Removes a hidden restore folder: its plain files and links, then the folder (anything else in
// it keeps it).
void DropRestoreFolder(const std::string &native) {
  std::vector<OsFolderEntry> entries;
  OsReadFolder(native, entries);
  for (const OsFolderEntry &e : entries)
    if (e.link || e.kind == OsEntryKind::File) OsSysUnlink((native + "/" + e.native).c_str());
  OsSysRmdir(native.c_str());
}

// The hidden folders that killed restores left in the folder dir (native).
void RemoveRestoreLeftovers(const std::string &dir) {
  std::vector<OsFolderEntry> gone;
  OsReadFolder(dir, gone, [](std::string_view name) {
    const pid_t pid = RestoreFolderOwner(std::string(name));
    return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
  });
  for (const OsFolderEntry &g : gone)
    if (g.kind == OsEntryKind::Folder && !g.link) DropRestoreFolder(dir + "/" + g.native);
}

void SyncFolder(const std::string &native) {
  const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  OsSysFsync(fd);
  ::close(fd);
}

}  // namespace

RestoreOutcome RestoreBase(const std::string &targetFolder, const std::string &newName,
                           const std::string &archiveName, const ArchiveStatus *status, ArchiveLog *log) {
  RestoreOutcome o;
  std::string target = targetFolder;
  if (!target.empty() && !OsIsSeparator(target.back())) target += '/';
  std::string name = newName, targetNative, taken;
  if (target.empty() || OsResolveExisting(target, targetNative, OsWant::Folder) != kOsOk) {
    o.step = 1;
    return o;
  }
  if (!AcceptRestoreName(name) || name.size() > kRestoreNameMax || OsResolveExisting(target + name, taken) == kOsOk) {
    o.step = 2;
    return o;
  }
  RemoveRestoreLeftovers(targetNative);
  static unsigned counter = 0;
  std::string hidden;
  for (int attempt = 0; attempt < 100 && hidden.empty(); ++attempt) {
    const std::string candidate = targetNative + "/" + kRestoreFolderHead + std::to_string(::getpid()) + "." +
                                  std::to_string(counter++) + ".tmp";
    if (OsSysMkdir(candidate.c_str(), 0777) == 0) hidden = candidate;
    else if (errno != EEXIST) break;
  }
  if (hidden.empty()) {
    o.step = 2;
    return o;
  }
  // Whatever ends the restore before the folder has its name takes the hidden folder away.
  struct Drop {
    std::string path;
    ~Drop() {
      if (!path.empty()) DropRestoreFolder(path);
    }
  } drop{hidden};
  const std::string into = OsToSystemName(hidden) + "/";
  std::vector<ArchiveVolume> volumes;
  o.error = FindArchiveVolumes("", ArchiveBaseOf(archiveName), volumes);
  for (const ArchiveVolume &v : volumes) {
    if (o.error != 0) break;
    if (log) log->push_back(v.path);
    int32_t files = 0;
    int64_t bytes = 0;
    o.error = ExtractFoundVolume(v, into, log, status, files, bytes, -1);
    o.files += files;
    o.bytes += bytes;
    if (o.error == 0) ++o.volumes;
  }
  if (o.error != 0) {
    o = RestoreOutcome{3, o.error};  // nothing is left of what was extracted
    return o;
  }
  // The folder takes its name only now, never over something that came meanwhile.
  if (OsSysRenameNoReplace(hidden.c_str(), (targetNative + "/" + name).c_str()) != 0) {
    o = RestoreOutcome{2};
    return o;
  }
  drop.path.clear();
  SyncFolder(targetNative);
  // A series without set fields ends where a volume is missing: one after a full volume may be.
  const ArchiveVolumeInfo &last = volumes.back().info;
  if (!last.hasSet) {
    const int64_t unpacked = static_cast<int64_t>(kArchiveRecordSize) * (last.records + 1) + last.dataBytes;
    o.lastVolumeFull = (last.records > 1 && last.files == last.records - 1) ||
                       (ArcFileSize > 0 && unpacked > static_cast<int64_t>(ArcFileSize) - ArcFileSize / 8);
  }
  return o;
}

std::string RestoredStartFile(const std::string &folder) {
  std::string dir = folder;
  if (!dir.empty() && !OsIsSeparator(dir.back())) dir += '/';
  std::vector<OsDirEntry> entries;
  if (OsListFolder(dir, "*.MRV", entries) != 0) return {};
  for (const OsDirEntry &e : entries)
    if (!e.isFolder) return dir + e.name;
  return {};
}

bool AddRestoredBase(PickListBox &list, const std::string &folder, void *owner) {
  const std::string start = RestoredStartFile(folder);
  if (start.empty()) return false;
  std::string description;
  AskBaseDescription(start, description, owner);
  AddRecentEntry(&list, kLauncherTopEntries, MakeLauncherEntry(description.empty() ? "?" : description, start), false,
                 false);
  list.Select(0);
  return true;
}
