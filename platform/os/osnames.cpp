#include "platform/os/osnames.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/os/oschange.h"
#include "platform/os/oslist.h"

namespace {
// Code points of Windows-1252 0x80..0x9F; the five undefined codes keep their C1 value.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string &out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// 0 missing, 1 file (anything but a folder), 2 folder. A look that fails for another reason
// than a missing name counts as missing and leaves its error in lookError (when none is there yet).
int KindOf(const std::string &native, int32_t &lookError) {
  struct stat st {};
  if (OsSysStat(native.c_str(), &st) != 0) {
    if (!OsLookFoundNothing(errno) && errno != ELOOP && lookError == kOsOk) lookError = OsErrorFromErrno(errno);
    return 0;
  }
  return S_ISDIR(st.st_mode) ? 2 : 1;
}

int KindOf(const std::string &native) {
  int32_t ignored = kOsOk;
  return KindOf(native, ignored);
}

int KindOf(const OsFolderEntry &e) {
  switch (e.kind) {
    case OsEntryKind::Folder: return 2;
    case OsEntryKind::File: case OsEntryKind::Special: return 1;
    default: return 0;
  }
}

// Names without a Windows-1252 form travel as their bytes: only ASCII letters fold.
bool SameAsciiCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string Join(const std::string &base, const std::string &comp) {
  if (base.empty()) return comp;
  if (base.back() == '/') return base + comp;
  return base + "/" + comp;
}

struct Split {
  bool rooted = false;
  std::vector<std::string> comps;  // system bytes
  bool trailingSeparator = false;
};

Split SplitSystemName(std::string_view s) {
  Split r;
  if (s.size() >= 2 && s[1] == ':' &&
      ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) {
    s.remove_prefix(2);
    r.rooted = true;
  }
  if (!s.empty() && OsIsSeparator(s.front())) r.rooted = true;
  r.trailingSeparator = !s.empty() && OsIsSeparator(s.back());
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = i;
    while (j < s.size() && !OsIsSeparator(s[j])) ++j;
    if (j > i) {
      std::string c(s.substr(i, j - i));
      if (c != ".") r.comps.push_back(std::move(c));
    }
    i = j + 1;
  }
  return r;
}

// Finds comp inside folder base (native). want decides which kinds count for the last
// component; folders on the way must be folders. Returns the native name or "" when none.
// sawFolder is set when a folder matched where a file was wanted. When nothing fits and a look
// on the way failed (the folder could not be read, or a name that matches could not be looked
// at), lookError holds its error: the name may well be there.
std::string FindComponent(const std::string &base, const std::string &comp, OsWant want, bool &sawFolder,
                          int32_t &lookError) {
  auto fits = [&](int kind) {
    if (kind == 0) return false;
    if (want == OsWant::Any) return true;
    if (want == OsWant::Folder) return kind == 2;
    if (kind == 2) sawFolder = true;
    return kind == 1;
  };
  int32_t err = kOsOk;
  const std::string conv = OsAnsiToUtf8(comp);
  if (fits(KindOf(Join(base, conv), err))) return conv;
  if (conv != comp && fits(KindOf(Join(base, comp), err))) return comp;
  if (comp == "..") {
    if (lookError == kOsOk) lookError = err;
    return "";
  }
  std::vector<OsFolderEntry> entries;
  const int32_t listed = OsReadFolder(base, entries, [&comp](std::string_view n) {
    std::string sys;
    return OsUtf8ToAnsi(n, sys) ? OsSameNameCaseBlind(sys, comp) : SameAsciiCaseBlind(n, comp);
  });
  if (listed != kOsOk && err == kOsOk) err = listed;
  std::string best;
  for (const OsFolderEntry &e : entries) {
    if (e.kind == OsEntryKind::Unknown && err == kOsOk) err = e.error;
    if (!best.empty() && e.native >= best) continue;
    if (fits(KindOf(e))) best = e.native;
  }
  if (best.empty() && lookError == kOsOk) lookError = err;
  return best;
}

std::string FindComponent(const std::string &base, const std::string &comp, OsWant want, bool &sawFolder) {
  int32_t ignored = kOsOk;
  return FindComponent(base, comp, want, sawFolder, ignored);
}

// Resolves the folders of sp (all components but the last when skipLast).
int32_t ResolveFolders(const Split &sp, size_t count, std::string &native) {
  native = sp.rooted ? "/" : "";
  for (size_t i = 0; i < count; ++i) {
    bool sawFolder = false;
    int32_t lookError = kOsOk;
    std::string found = FindComponent(native, sp.comps[i], OsWant::Folder, sawFolder, lookError);
    if (found.empty()) return lookError != kOsOk ? lookError : kOsPathNotFound;
    native = Join(native, found);
  }
  return kOsOk;
}

bool MaskMatchFrom(std::string_view m, std::string_view n) {
  size_t mi = 0, ni = 0, starM = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (mi < m.size() && m[mi] == '*') {
      starM = mi++;
      starN = ni;
    } else if (mi < m.size() &&
               (m[mi] == '?' || OsFoldChar(static_cast<unsigned char>(m[mi])) ==
                                    OsFoldChar(static_cast<unsigned char>(n[ni])))) {
      ++mi;
      ++ni;
    } else if (starM != std::string_view::npos) {
      mi = starM + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == '*') ++mi;
  return mi == m.size();
}
}  // namespace

int32_t OsErrorFromErrno(int err) {
  switch (err) {
    case 0: return kOsOk;
    case ENOENT: return kOsFileNotFound;
    case ENOTDIR: return kOsPathNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: return kOsAccessDenied;
    case EMFILE: case ENFILE: return kOsTooManyOpenFiles;
    case EBADF: return kOsInvalidHandle;
    case EXDEV: return kOsNotSameDevice;
    case EBUSY: case ETXTBSY: return kOsSharingViolation;
    case EEXIST: return kOsFileExists;
    case EINVAL: return kOsInvalidParameter;
    case ENOSPC: case EDQUOT: case EFBIG: return kOsDiskFull;
    case ENOTEMPTY: return kOsFolderNotEmpty;
    case ENAMETOOLONG: return kOsNameTooLong;
    default: return kOsGeneralFailure;
  }
}

bool OsUnicodeToAnsi(uint32_t cp, unsigned char &c) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    c = static_cast<unsigned char>(cp);
    return true;
  }
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[i] == cp) {
      c = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  return false;
}

char16_t OsAnsiToUnicode(unsigned char c) {
  return (c >= 0x80 && c < 0xA0) ? kHigh1252[c - 0x80] : static_cast<char16_t>(c);
}

std::string OsAnsiToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0xA0) AppendUtf8(out, kHigh1252[c - 0x80]);
    else AppendUtf8(out, c);
  }
  return out;
}

bool OsUtf8ToAnsi(std::string_view s, std::string &out) {
  std::string r;
  r.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    uint32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else { out = std::string(s); return false; }
    if (i + len > s.size()) { out = std::string(s); return false; }
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) { out = std::string(s); return false; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms are not names the system wrote.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800)) { out = std::string(s); return false; }
    unsigned char a;
    if (!OsUnicodeToAnsi(cp, a)) { out = std::string(s); return false; }
    r += static_cast<char>(a);
    i += len;
  }
  out = std::move(r);
  return true;
}

std::string OsToSystemName(std::string_view native) {
  std::string out;
  OsUtf8ToAnsi(native, out);
  return out;
}

unsigned char OsFoldChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;
  if (c == 0xFF) return 0x9F;
  return c;
}

bool OsSameNameCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (OsFoldChar(static_cast<unsigned char>(a[i])) != OsFoldChar(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool OsHasMaskChars(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

bool OsMaskMatch(std::string_view mask, std::string_view name) {
  if (mask.empty()) return true;
  if (MaskMatchFrom(mask, name)) return true;
  const bool hasDot = name.find('.') != std::string_view::npos;
  // "NAME.*" also takes "NAME"; "*." takes names without an extension.
  if (!hasDot && mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*")
    return MaskMatchFrom(mask.substr(0, mask.size() - 2), name);
  if (!hasDot && mask.back() == '.') return MaskMatchFrom(mask.substr(0, mask.size() - 1), name);
  return false;
}

std::string OsNativeForm(std::string_view sysName) {
  Split sp = SplitSystemName(sysName);
  std::string out = sp.rooted ? "/" : "";
  for (size_t i = 0; i < sp.comps.size(); ++i) {
    if (i) out += '/';
    out += OsAnsiToUtf8(sp.comps[i]);
  }
  if (out.empty()) out = ".";
  return out;
}

int32_t OsResolveExisting(std::string_view sysName, std::string &native, OsWant want) {
  native.clear();
  Split sp = SplitSystemName(sysName);
  if (sp.comps.empty()) {
    if (!sp.rooted && sysName.empty()) return kOsFileNotFound;
    native = sp.rooted ? "/" : ".";
    return want == OsWant::File ? kOsAccessDenied : kOsOk;
  }
  // Fast path: the name exists as spelled.
  const std::string direct = OsNativeForm(sysName);
  int32_t lookError = kOsOk;
  const int kind = KindOf(direct, lookError);
  // A name written with a separator at its end names a folder: never a file of that name.
  if (sp.trailingSeparator && want == OsWant::File && kind != 0) return kind == 2 ? kOsAccessDenied : kOsFileNotFound;
  if ((kind == 1 && want != OsWant::Folder) || (kind == 2 && want != OsWant::File)) {
    native = direct;
    return kOsOk;
  }
  std::string base;
  int32_t r = ResolveFolders(sp, sp.comps.size() - 1, base);
  if (r != kOsOk) return r == kOsPathNotFound && lookError != kOsOk ? lookError : r;
  if (sp.trailingSeparator && want == OsWant::File) return kOsFileNotFound;  // nor in another case
  // A name written with a trailing separator means a folder.
  const OsWant last = sp.trailingSeparator && want == OsWant::Any ? OsWant::Folder : want;
  bool sawFolder = false;
  std::string found = FindComponent(base, sp.comps.back(), last, sawFolder, lookError);
  if (found.empty()) {
    if (sawFolder) {
      bool dummy = false;
      native = Join(base, FindComponent(base, sp.comps.back(), OsWant::Folder, dummy));
      return kOsAccessDenied;
    }
    // Absent only when every look said so.
    if (lookError != kOsOk) return lookError;
    return want == OsWant::Folder ? kOsPathNotFound : kOsFileNotFound;
  }
  native = Join(base, found);
  return kOsOk;
}

int32_t OsResolveForCreate(std::string_view sysName, std::string &native, OsWant want) {
  native.clear();
  Split sp = SplitSystemName(sysName);
  if (sp.comps.empty() || sp.trailingSeparator) return kOsPathNotFound;
  std::string base;
  int32_t r = ResolveFolders(sp, sp.comps.size() - 1, base);
  if (r != kOsOk) return r;
  bool sawFolder = false;
  int32_t lookError = kOsOk;
  std::string found = FindComponent(base, sp.comps.back(), want, sawFolder, lookError);
  // A look that failed may hide the entry in another case: a new one beside it would be a second.
  if (found.empty() && lookError != kOsOk) return lookError;
  native = Join(base, found.empty() ? OsAnsiToUtf8(sp.comps.back()) : found);
  return kOsOk;
}

namespace {
// Characters after which a separator starts a path, and at which a path may end inside a
// component candidate.
bool OpensPath(char c) { return std::strchr(" \t\"'([{<=,;:", c) != nullptr; }
bool EndsPath(char c) { return std::strchr(" \t\"')]}>,;:", c) != nullptr; }

// Replaces the components of the path that starts with the separator at start; returns
// where scanning goes on.
size_t ShowOnePath(std::string &text, size_t start) {
  std::string native = "/";
  size_t pos = start + 1;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && !OsIsSeparator(text[end])) ++end;
    if (end == pos) {  // a doubled separator
      ++pos;
      continue;
    }
    // The longest candidate that exists: the whole run, else the run cut where a path may end.
    std::string found;
    size_t cut = end;
    bool sawFolder = false;
    for (;;) {
      const std::string comp = text.substr(pos, cut - pos);
      if (comp == "." || comp == "..") {
        found = comp;
        break;
      }
      if (!comp.empty()) found = FindComponent(native, comp, OsWant::Any, sawFolder);
      if (!found.empty()) break;
      size_t k = cut;
      while (k > pos && !EndsPath(text[k - 1])) --k;
      if (k <= pos) break;
      cut = k - 1;
      while (cut > pos && EndsPath(text[cut - 1])) --cut;
      if (cut <= pos) break;
    }
    if (found.empty()) return pos;
    native = Join(native, found);
    std::string shown;
    if (!OsUtf8ToAnsi(found, shown) || shown.size() != cut - pos) return pos;  // keep the text's length
    text.replace(pos, cut - pos, shown);
    if (cut != end || end >= text.size() || KindOf(native) != 2) return cut;
    pos = end + 1;
  }
  return pos;
}
}  // namespace

std::string OsShownPaths(std::string_view text) {
  std::string out(text);
  size_t i = 0;
  while (i < out.size()) {
    if (OsIsSeparator(out[i]) && (i == 0 || OpensPath(out[i - 1])) && i + 1 < out.size() &&
        !OsIsSeparator(out[i + 1])) {
      i = std::max(ShowOnePath(out, i), i + 1);
      continue;
    }
    ++i;
  }
  return out;
}

bool OsFileExists(std::string_view sysName) {
  std::string n;
  return OsResolveExisting(sysName, n, OsWant::File) == kOsOk;
}

int32_t OsFileLookup(std::string_view sysName, bool &exists) {
  std::string n;
  const int32_t r = OsResolveExisting(sysName, n, OsWant::File);
  exists = r == kOsOk;
  // Not there, a folder on the way missing, or only a folder of the name: no such file.
  return r == kOsFileNotFound || r == kOsPathNotFound || (r == kOsAccessDenied && !n.empty()) ? kOsOk : r;
}

bool OsFolderExists(std::string_view sysName) {
  std::string n;
  return OsResolveExisting(sysName, n, OsWant::Folder) == kOsOk;
}

int32_t OsListFolder(std::string_view sysFolder, std::string_view mask, std::vector<OsDirEntry> &out) {
  out.clear();
  std::string native;
  if (sysFolder.empty()) {
    native = ".";
  } else {
    int32_t r = OsResolveExisting(sysFolder, native, OsWant::Folder);
    if (r != kOsOk) return r;
  }
  std::vector<OsFolderEntry> entries;
  if (int32_t r = OsReadFolder(native, entries, [mask](std::string_view n) {
        std::string name;
        OsUtf8ToAnsi(n, name);
        return OsMaskMatch(mask, name);
      }))
    return r;
  for (const OsFolderEntry &e : entries) {
    if (e.kind == OsEntryKind::DeadLink || e.kind == OsEntryKind::Gone) continue;
    OsDirEntry entry;
    OsUtf8ToAnsi(e.native, entry.name);
    entry.isFolder = e.kind == OsEntryKind::Folder;
    entry.size = e.kind == OsEntryKind::File ? e.size : 0;
    entry.modified = e.modified;
    entry.lookError = e.kind == OsEntryKind::Unknown ? e.error : 0;
    out.push_back(std::move(entry));
  }
  std::sort(out.begin(), out.end(), [](const OsDirEntry &a, const OsDirEntry &b) { return a.name < b.name; });
  return kOsOk;
}

size_t OsLastSeparator(std::string_view s) { return s.find_last_of("\\/"); }
