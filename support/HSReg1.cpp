#include "support/HSReg1.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "support/HSDsk17.h"
#include "support/HSbytes.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

RecordList SettingsRegistry;
bool RegistryChanged = false;

namespace {
// Record layout: name string[255], kind int32, integer int32, text string[255], real double.
constexpr int kNameAt = 0;
constexpr int kKindAt = 256;
constexpr int kIntAt = 260;
constexpr int kStrAt = 264;
constexpr int kRealAt = 520;
constexpr int32_t kEntrySize = 528;

void PutStr(uint8_t *p, std::string_view s) {
  size_t n = std::min<size_t>(s.size(), kShortStrMax);
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p + 1, s.data(), n);
}
std::string_view GetStr(const uint8_t *p) { return {reinterpret_cast<const char *>(p + 1), p[0]}; }

void Pack(const RegistryEntry &e, uint8_t *rec) {
  std::memset(rec, 0, kEntrySize);
  PutStr(rec + kNameAt, e.name);
  PutLE32(rec + kKindAt, e.kind);
  PutLE32(rec + kIntAt, e.intValue);
  PutStr(rec + kStrAt, e.strValue);
  PutLEF64(rec + kRealAt, e.realValue);
}

RegistryEntry Unpack(const uint8_t *rec) {
  RegistryEntry e;
  e.name = std::string(GetStr(rec + kNameAt));
  e.kind = GetLEI32(rec + kKindAt);
  e.intValue = GetLEI32(rec + kIntAt);
  e.strValue = std::string(GetStr(rec + kStrAt));
  e.realValue = GetLEF64(rec + kRealAt);
  return e;
}

std::string RegName(std::string_view name) {
  std::string n(name.substr(0, kShortStrMax));
  UpcaseStr(n);
  return n;
}

// First index whose name is not below name (1-based; Count + 1 when none).
int32_t LowerBound(std::string_view name) {
  int32_t lo = 1, hi = SettingsRegistry.Count + 1;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (GetStr(SettingsRegistry.Record(mid) + kNameAt) < name)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

std::string RealText(double x) { return RealStr(x, 0, -1); }

std::string ValueText(const RegistryEntry &e) {
  switch (e.kind) {
    case kRegInt: return IntStr(e.intValue);
    case kRegReal: return RealText(e.realValue);
    case kRegStr: {
      // A line break inside a value would end the line and start a forged one.
      std::string v = e.strValue;
      std::replace(v.begin(), v.end(), '\r', ' ');
      std::replace(v.begin(), v.end(), '\n', ' ');
      return v;
    }
    default: return {};
  }
}

// One line of the file; false when it is malformed.
bool ParseLine(const std::string &line, RegistryEntry &e) {
  size_t tab = line.find('\t');
  if (tab == std::string::npos) return false;
  e = RegistryEntry{};
  e.name = RegName(std::string_view(line).substr(0, tab));
  if (e.name.empty()) return false;
  int32_t kind = 0;
  if (ParseInt(line.substr(tab + 1, 1), kind) != 0) return false;
  e.kind = kind;
  std::string value = tab + 3 <= line.size() ? line.substr(tab + 3) : std::string();
  switch (kind) {
    case kRegInt: return ParseInt(value, e.intValue) == 0;
    case kRegReal: return ParseReal(value, e.realValue) == 0;
    case kRegStr: e.strValue = value.substr(0, kShortStrMax); return true;
    default: return true;
  }
}
}  // namespace

std::string RegistryFilePath() { return UserDataDir.empty() ? std::string() : UserDataDir + "/" + kRegistryFileName; }

bool CreateRegistry() {
  if (IsListRegistered(SettingsRegistry)) return true;
  if (CreateRecordList(SettingsRegistry, "Vendrix Registry", kRegistryCapacity, kEntrySize, 1) != 0) return false;
  ListTruncate(SettingsRegistry, 1);
  RegistryChanged = false;
  return true;
}

void FreeRegistry() {
  FreeRecordList(SettingsRegistry);
  RegistryChanged = false;
}

int32_t FindRegistryEntry(std::string_view name) {
  if (!IsListRegistered(SettingsRegistry)) return 0;
  int32_t i = LowerBound(name);
  return i <= SettingsRegistry.Count && GetStr(SettingsRegistry.Record(i) + kNameAt) == name ? i : 0;
}

bool PutRegistryEntry(std::string_view name, const RegistryEntry &entry) {
  if (!IsListRegistered(SettingsRegistry)) return false;
  RegistryEntry e = entry;
  e.name = RegName(name);
  uint8_t rec[kEntrySize];
  Pack(e, rec);
  RecordList &l = SettingsRegistry;
  int32_t i = LowerBound(e.name);
  if (i <= l.Count && GetStr(l.Record(i) + kNameAt) == e.name) {
    std::memcpy(l.Record(i), rec, kEntrySize);
  } else {
    if (l.Count >= kRegistryCapacity) return false;
    // Insert in name order: the same list as appending and sorting again.
    std::memmove(l.Record(i + 1), l.Record(i), static_cast<size_t>(l.Count - i + 1) * kEntrySize);
    std::memcpy(l.Record(i), rec, kEntrySize);
    ++l.Count;
  }
  RegistryChanged = true;
  return true;
}

void GetRegistryEntry(std::string_view name, RegistryEntry &entry) {
  entry.kind = kRegMissing;
  int32_t i = FindRegistryEntry(RegName(name));
  if (i != 0) entry = Unpack(SettingsRegistry.Record(i));
}

bool GetRegistryInt(std::string_view name, int32_t &n) {
  RegistryEntry e;
  GetRegistryEntry(name, e);
  if (e.kind != kRegInt) return false;
  n = e.intValue;
  return true;
}

bool GetRegistryReal(std::string_view name, double &x) {
  RegistryEntry e;
  GetRegistryEntry(name, e);
  if (e.kind != kRegReal) return false;
  x = e.realValue;
  return true;
}

bool GetRegistryStr(std::string_view name, std::string &text, size_t capacity) {
  RegistryEntry e;
  GetRegistryEntry(name, e);
  if (e.kind != kRegStr) return false;
  text = e.strValue.substr(0, capacity);
  return true;
}

bool PutRegistryInt(std::string_view name, int32_t n) {
  RegistryEntry e;
  e.kind = kRegInt;
  e.intValue = n;
  return PutRegistryEntry(name, e);
}

bool PutRegistryReal(std::string_view name, double x) {
  RegistryEntry e;
  e.kind = kRegReal;
  e.realValue = x;
  return PutRegistryEntry(name, e);
}

bool PutRegistryStr(std::string_view name, std::string_view text) {
  RegistryEntry e;
  e.kind = kRegStr;
  e.strValue = std::string(text.substr(0, kShortStrMax));
  return PutRegistryEntry(name, e);
}

void MarkRegistryChanged() { RegistryChanged = true; }

namespace {
// The registry file was there at the load and could not be read: a save would put the few
// entries set since in place of all of it.
bool registryUnread = false;
UnreadFile registryUnreadAs;  // the file and the failure, while registryUnread
}  // namespace

bool LoadRegistry() {
  registryUnread = false;
  if (!IsListRegistered(SettingsRegistry)) return false;
  ListTruncate(SettingsRegistry, 1);
  std::string path = RegistryFilePath();
  if (path.empty()) return false;
  path = NameOrBackup(path);
  TextFile f;
  if (OpenTextFile(path, f, false, true, 0) != 0) {
    registryUnread = !NotThereResult(LastIOResult);
    if (registryUnread) {
      registryUnreadAs = {path, LastIOResult, false};
      PushUnreadFile(path, LastIOResult, false);
    }
    return false;
  }
  // A hand-edited file may hold names in any case and order, and a name twice: the
  // list is built sorted and the later line wins.
  std::map<std::string, RegistryEntry> entries;
  bool ok = true;
  std::string line;
  while (ReadTextLine(f, line, 1024)) {
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    line.erase(0, start);
    if (line[0] == ';') continue;
    RegistryEntry e;
    if (!ParseLine(line, e)) {
      ok = false;  // passed over; the .BAK of the next save still holds it
      continue;
    }
    entries[e.name] = e;
  }
  registryUnread = f.readError != 0;
  if (registryUnread) {
    ok = false;
    registryUnreadAs = {path, f.readError, true};
    PushUnreadFile(path, f.readError, true);
  }
  CloseFileQuiet(f);
  uint8_t rec[kEntrySize];
  for (const auto &[name, e] : entries) {
    if (SettingsRegistry.Count >= kRegistryCapacity) {
      ok = false;
      break;
    }
    Pack(e, rec);
    ListPut(SettingsRegistry, SettingsRegistry.Count + 1, rec);
  }
  ListRewind(SettingsRegistry);
  return ok;
}

bool RegistryFileUnread(UnreadFile &file) {
  if (registryUnread) file = registryUnreadAs;
  return registryUnread;
}

bool SaveRegistry(bool clear, int32_t *failure) {
  if (failure) *failure = 0;
  if (!RegistryChanged) return true;
  if (registryUnread && !clear) return false;
  // An empty registry is written only to clear the file (it may never have been read).
  if (!IsListRegistered(SettingsRegistry) || (SettingsRegistry.Count == 0 && !clear)) return false;
  std::string path = RegistryFilePath();
  if (path.empty()) return false;
  std::string text;
  if (!clear) {
    for (int32_t i = 1; i <= SettingsRegistry.Count; ++i) {
      RegistryEntry e = Unpack(SettingsRegistry.Record(i));
      text += e.name;
      text += '\t';
      text += IntStr(e.kind);
      text += '\t';
      text += ValueText(e);
      text += "\r\n";
    }
  }
  ClearErrorStack();
  // The previous file stays as VendrixRegistry.BAK; the new one is put in place only when it
  // is complete.
  if (int32_t r = SaveListFile(text, path, true)) {
    if (failure) *failure = r;
    return false;
  }
  RegistryChanged = false;
  return true;
}

void ListRegistry(std::vector<std::string> &lines) {
  if (!IsListRegistered(SettingsRegistry)) return;
  for (int32_t i = 1; i <= SettingsRegistry.Count; ++i) {
    RegistryEntry e = Unpack(SettingsRegistry.Record(i));
    switch (e.kind) {
      case kRegInt: lines.push_back(e.name + " [I] " + IntStr(e.intValue)); break;
      case kRegReal: lines.push_back(e.name + " [R] " + RealText(e.realValue)); break;
      case kRegStr: lines.push_back(e.name + " [C] " + e.strValue); break;
      default: lines.push_back(e.name); break;
    }
  }
}
