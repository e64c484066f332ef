// Restore of a base from its backup volumes.
#include "taxonomy/HPRestore2.h"

#include <algorithm>
#include <vector>

#include "commands/HDSettings.h"
#include "platform/os/osfile.h"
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

bool ReadVolumeDirectory(const std::string &path, int32_t &records, int32_t &files, int64_t &dataBytes) {
  records = files = 0;
  dataBytes = 0;
  OsFile f;
  if (f.Open(path, kOsRead) != 0) return false;
  // A prefix of the code stream holds the directory: at most 12 bits a byte.
  auto decode = [&](size_t wanted, std::vector<uint8_t> &out) {
    std::vector<uint8_t> in(wanted * 3 / 2 + 16);
    size_t got = 0;
    if (f.Seek(0) != 0 || f.Read(in.data(), in.size(), got) != 0) return false;
    out.assign(wanted + 16, 0);
    int32_t len = static_cast<int32_t>(wanted);
    LzwDecompress(in.data(), out.data(), static_cast<int32_t>(got), len);
    return static_cast<size_t>(len) >= wanted;
  };
  std::vector<uint8_t> head;
  if (!decode(kArchiveRecordSize, head) || head[0] != 7) return false;
  const int32_t n = (head[81] | head[82] << 8 | head[83] << 16 | head[84] << 24) & 0xFFFF;
  if (n < 2) return false;
  std::vector<uint8_t> dir;
  if (!decode(static_cast<size_t>(kArchiveRecordSize) * static_cast<size_t>(n), dir)) return false;
  records = n;
  for (int32_t k = 1; k < n; ++k) {
    const uint8_t *rec = dir.data() + static_cast<size_t>(kArchiveRecordSize) * static_cast<size_t>(k);
    if (rec[0] == 0) continue;
    ++files;
    dataBytes += static_cast<int64_t>(rec[81] | rec[82] << 8 | rec[83] << 16 | static_cast<uint32_t>(rec[84]) << 24);
  }
  return true;
}

RestoreOutcome RestoreBase(const std::string &targetFolder, const std::string &newName,
                           const std::string &archiveName, const ArchiveStatus *status, ArchiveLog *log) {
  RestoreOutcome o;
  std::string target = targetFolder;
  if (!target.empty() && !OsIsSeparator(target.back())) target += '/';
  std::string name = newName;
  if (target.empty() || !OsFolderExists(target)) {
    o.step = 1;
    return o;
  }
  if (!AcceptRestoreName(name) || name.size() > kRestoreNameMax || OsMakeFolder(target + name, false) != 0) {
    o.step = 2;
    return o;
  }
  const std::string into = target + name + "/";
  const std::string base = ArchiveBaseOf(archiveName);
  auto volume = [&](int n) { return base + std::to_string(n) + ".HDA"; };
  int64_t lastSize = 0;
  int32_t lastFiles = 0, lastRecords = 0;
  for (int n = 1; n <= kRestoreVolumeMax; ++n) {
    const std::string v = volume(n);
    if (FileSizeOf(v, true) <= 0) {
      if (n == 1) {
        o.error = PushErr(7070101, 0, v);
      } else {
        for (int m = n + 1; m <= kRestoreVolumeMax && o.error == 0; ++m)
          if (FileSizeOf(volume(m), true) > 0) o.error = PushErr(kLzwErrMissingVolume, 0, v);
      }
      break;
    }
    if (log) log->push_back(v);
    ReadVolumeDirectory(v, lastRecords, lastFiles, lastSize);
    int32_t files = 0;
    int64_t bytes = 0;
    if (int32_t e = ExtractArchiveVolume("", v, into, log, status, files, bytes, -1)) {
      o.error = e;
      break;
    }
    o.files += files;
    o.bytes += bytes;
    ++o.volumes;
  }
  if (o.error != 0) {
    o.step = 3;
    return o;
  }
  // The writer starts a new volume when the directory or the buffer is full.
  const int64_t unpacked = static_cast<int64_t>(kArchiveRecordSize) * (lastRecords + 1) + lastSize;
  o.lastVolumeFull = (lastRecords > 1 && lastFiles == lastRecords - 1) ||
                     (ArcFileSize > 0 && unpacked > static_cast<int64_t>(ArcFileSize) - ArcFileSize / 8);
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
