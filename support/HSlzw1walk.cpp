#include "support/HSlzw1walk.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>

#include "platform/os/oschange.h"
#include "platform/os/oslist.h"
#include "platform/os/osnames.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/hserr2.h"

namespace lzwint {

namespace {

// A file of a folder: its system name, where it is on disk, and which file that is (the file
// read later by its system name must be this one).
struct ListedFile {
  std::string name;
  std::string native;
  dev_t dev = 0;
  ino_t ino = 0;
};

// Plain files of a folder that the pattern matches, in name order. Each is reached from the
// folder's own path: a listed name is a name inside the folder and never read again as a path
// ("a:b.txt" is no drive). A link to a file gives that file. What the pattern matches but has no
// bytes to take is left out, and each such entry gets a line in leftOut (message + path): names
// that begin with "." (hidden), folders and links to folders, special files (a pipe would block
// the read), links that lead nowhere and entries gone since the folder was read. A folder that
// cannot be read or an entry that cannot be looked at is an error, pushed with its name: the
// backup would not be whole.
int32_t ListFiles(const std::string &folder, const std::string &pattern, std::vector<ListedFile> &out,
                  std::vector<std::string> &leftOut) {
  out.clear();
  if (pattern.empty()) return 0;
  std::string dir = ".";
  const std::string shownFolder = folder.empty() ? std::string(".") : folder;
  // error ids: 7040103
  if (!folder.empty()) {
    if (const int32_t r = OsResolveExisting(folder, dir, OsWant::Folder); r != kOsOk) {
      LastIOResult = r;
      return PushErr(7040103, 0, folder);
    }
  }
  std::vector<std::string> hidden;
  std::vector<OsFolderEntry> entries;
  const int32_t listed = OsReadFolder(dir, entries, [&](std::string_view raw) {
    std::string name;
    OsUtf8ToAnsi(raw, name);
    if (!OsMaskMatch(pattern, name)) return false;
    if (raw[0] != '.') return true;
    hidden.push_back(std::move(name));  // not looked at: nothing of it is taken
    return false;
  });
  if (listed != kOsOk) {
    LastIOResult = listed;
    return PushErr(7040103, 0, shownFolder);
  }
  if (dir.back() != '/') dir += '/';
  struct Out {
    std::string name;
    int32_t message;
  };
  std::vector<Out> left;
  for (const std::string &h : hidden) left.push_back({h, 1815});
  for (const OsFolderEntry &e : entries) {
    ListedFile f;
    OsUtf8ToAnsi(e.native, f.name);
    switch (e.kind) {
      case OsEntryKind::File:
        f.native = dir + e.native;
        f.dev = e.device;
        f.ino = e.inode;
        out.push_back(std::move(f));
        continue;
      case OsEntryKind::Unknown:
        LastIOResult = e.error;
        return PushErr(7040403, 0, folder + f.name);
      case OsEntryKind::Folder: left.push_back({f.name, e.link ? 1812 : 1813}); continue;
      case OsEntryKind::Special: left.push_back({f.name, 1814}); continue;
      case OsEntryKind::DeadLink: left.push_back({f.name, 1811}); continue;
      case OsEntryKind::Gone: left.push_back({f.name, 1819}); continue;
    }
  }
  std::sort(out.begin(), out.end(), [](const ListedFile &a, const ListedFile &b) { return a.name < b.name; });
  std::sort(left.begin(), left.end(), [](const Out &a, const Out &b) { return a.name < b.name; });
  // messages: 1811, 1812, 1813, 1814, 1815, 1819
  for (const Out &o : left) leftOut.push_back(MsgText(o.message) + folder + o.name);
  return 0;
}

// Whether the system name leads to the listed file (the backup reads its bytes by that name):
// 0, kLzwErrNameNotStorable when it leads elsewhere or nowhere, or the error of a look that failed.
int32_t NameReachesListed(const std::string &path, const ListedFile &f) {
  std::string native;
  struct stat st{};
  const int32_t r = OsResolveExisting(path, native, OsWant::File);
  if (r == kOsFileNotFound || r == kOsPathNotFound || (r == kOsAccessDenied && !native.empty()))
    return kLzwErrNameNotStorable;
  if (r != kOsOk) return r;
  if (OsSysStat(native.c_str(), &st) != 0) return OsLookFoundNothing(errno) ? kLzwErrNameNotStorable : OsErrorFromErrno(errno);
  return st.st_dev == f.dev && st.st_ino == f.ino ? 0 : kLzwErrNameNotStorable;
}



// ---- file names as volumes hold them

// A file's name as a volume stores it: the system's Windows-1252 name with its case, for a
// restore gives back exactly the name that was backed up. 0, or why it cannot be stored.
int32_t StoredNameOf(const std::string &native, std::string &stored) {
  const std::string file = native.substr(native.rfind('/') + 1);
  if (!OsUtf8ToAnsi(file, stored) || !SafeStoredName(stored)) return kLzwErrNameNotStorable;
  if (stored.size() > static_cast<size_t>(kArchiveNameMax)) return kLzwErrNameTooLong;
  return 0;
}

// A native name for an error text: characters that Windows-1252 lacks as [U+XXXX] and bytes
// that are no UTF-8 as [XX], so that the user can tell which file it is.
std::string ShownName(const std::string &native) {
  std::string out;
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < native.size();) {
    const unsigned char c = static_cast<unsigned char>(native[i]);
    const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool whole = len > 0 && i + len <= native.size();
    uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; whole && k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(native[i + k]);
      whole = (d & 0xC0) == 0x80;
      cp = cp << 6 | (d & 0x3F);
    }
    std::string ansi;
    if (whole && OsUtf8ToAnsi(native.substr(i, len), ansi) && ansi.size() == 1 &&
        static_cast<unsigned char>(ansi[0]) >= 0x20) {
      out += ansi;
    } else if (whole && len > 1) {
      std::string hex;
      for (uint32_t v = cp; v > 0 || hex.size() < 4; v >>= 4) hex.insert(hex.begin(), kHex[v & 0xF]);
      out += "[U+" + hex + "]";
    } else {
      out += std::string("[") + kHex[c >> 4] + kHex[c & 0xF] + "]";
      i += 1;
      continue;
    }
    i += len;
  }
  return out;
}

}  // namespace

// A stored name must name a file right in the target folder.
bool SafeStoredName(const std::string &name) {
  if (name == "." || name == "..") return false;
  for (char c : name)
    if (OsIsSeparator(c) || c == ':' || c == '\0') return false;
  return true;
}

// Hidden files are named ".~<what>.<pid>.<n>.tmp"; false for any other name.
bool ParseHidden(const std::string &name, std::string &what, pid_t &pid) {
  static constexpr char kHead[] = ".~", kTail[] = ".tmp";
  if (name.size() < 2 + 4 + 4 || name.compare(0, 2, kHead) != 0 || name.compare(name.size() - 4, 4, kTail) != 0)
    return false;
  std::string rest = name.substr(2, name.size() - 6);
  auto number = [&rest](long long &v) {
    const size_t dot = rest.rfind('.');
    if (dot == std::string::npos || dot + 1 == rest.size() || rest.size() - dot > 19) return false;
    v = 0;
    for (size_t i = dot + 1; i < rest.size(); ++i) {
      if (rest[i] < '0' || rest[i] > '9') return false;
      v = v * 10 + (rest[i] - '0');
    }
    rest.resize(dot);
    return true;
  };
  long long counter = 0, id = 0;
  if (!number(counter) || !number(id) || rest.empty() || id <= 0 || id > std::numeric_limits<pid_t>::max())
    return false;
  what = rest;
  pid = static_cast<pid_t>(id);
  return true;
}

// A process that is gone cannot be writing its hidden file any more. A number taken again by
// another process keeps the file: it is only left for a later run.
bool ProcessGone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the hidden files that killed restores or packs left in a folder (native path): plain
// files whose <what> ours() accepts (it also gets the file's native path) and whose process no
// longer runs.
void RemoveLeftovers(const std::string &dir,
                     const std::function<bool(const std::string &what, const std::string &native)> &ours) {
  const std::string folder = dir.empty() ? std::string(".") : dir;
  std::vector<OsFolderEntry> entries;
  OsReadFolder(folder, entries, [](std::string_view name) {
    std::string what;
    pid_t pid = 0;
    return ParseHidden(std::string(name), what, pid) && ProcessGone(pid);
  });
  std::string what;
  pid_t pid = 0;
  for (const OsFolderEntry &e : entries) {
    // Only plain files go: what cannot be looked at stays for a later run.
    if (e.kind != OsEntryKind::File || e.link || !ParseHidden(e.native, what, pid)) continue;
    const std::string native = folder + "/" + e.native;
    if (ours(what, native)) OsSysUnlink(native.c_str());
  }
}

int32_t PlanFolder(const std::string &folder, const std::string &pattern, int64_t largest,
                   std::vector<PlannedFile> &files, ArchiveLog *logLines) {
  files.clear();
  // A name is named without its folder (the error text is short; the folder is the one backed up).
  std::map<std::string, std::string> folded;  // case-blind name -> name
  std::vector<ListedFile> listed;
  std::vector<std::string> leftOut;
  int32_t r = ListFiles(folder, pattern, listed, leftOut);
  if (r == 0 && logLines) logLines->insert(logLines->end(), leftOut.begin(), leftOut.end());
  for (size_t i = 0; r == 0 && i < listed.size(); ++i) {
    const ListedFile &f = listed[i];
    const std::string path = folder + f.name;
    std::string stored;
    if (int32_t e = StoredNameOf(f.native, stored)) {
      r = PushErr(e, 0, ShownName(f.native.substr(f.native.rfind('/') + 1)));
      break;
    }
    // Read later by its system name: that name must lead to no other file.
    if (int32_t e = NameReachesListed(path, f)) {
      if (e != kLzwErrNameNotStorable) LastIOResult = e;
      r = e == kLzwErrNameNotStorable ? PushErr(e, 0, ShownName(f.native.substr(f.native.rfind('/') + 1)))
                                      : PushErr(7040403, 0, path);
      break;
    }
    const int64_t size = FileSizeOf(path, true);
    if (size < 0) {
      r = PushErr(7040403, 0, path);
      break;
    }
    if (size > largest) {
      r = PushErr(7040601, 0, path);
      break;
    }
    // On Linux these are two files; a restore (and any other system) would make them one.
    std::string key = stored;
    for (char &c : key) c = static_cast<char>(OsFoldChar(static_cast<unsigned char>(c)));
    const auto [it, fresh] = folded.emplace(key, stored);
    if (!fresh) {
      r = PushErr(kLzwErrNamesDifferInCase, 0, it->second + " / " + stored);
      break;
    }
    files.push_back({path, size, stored});
  }
  return r;
}

}  // namespace lzwint
