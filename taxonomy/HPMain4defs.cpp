#include "taxonomy/HPMain4.h"

#include <algorithm>

#include "engine/HDUSE.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

std::string Cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

std::string AfterFirst(std::string_view s, char c) {
  const size_t at = s.find(c);
  return at == std::string_view::npos ? std::string() : std::string(s.substr(at + 1));
}

// A caption's language variants: German before the separator, the others after it.
std::string LanguageVariant(const std::string &text, char sep) {
  const size_t at = text.find(sep);
  if (at == std::string::npos) return text;
  if (Language == 0) return text.substr(0, at);
  if (Language == 1 || Language == 2) return text.substr(at + 1);
  return text;
}

// The lists are code page 437; their captions and prompts are only ever shown, and the
// windows show the screen's code page: converted once, here.
std::string ShownText(std::string_view s) { return TranslatedCopy(s, kOemToAnsi); }

// Field 2 of a suggestion is a prompt for the types that ask (C, N) or pick a record (H);
// for P it names a program file and stays as read.
bool HoldsPrompt(const DefEntry &e) {
  return e.kind == dkSuggestion && !e.field1.empty() &&
         (e.field1[0] == 'C' || e.field1[0] == 'N' || e.field1[0] == 'H');
}

std::string WithExtension(const std::string &name, const char *ext) {
  const size_t sep = name.find_last_of("\\/");
  const size_t dot = name.rfind('.');
  const bool hasExt = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  return (hasExt ? name.substr(0, dot) : name) + "." + ext;
}

constexpr int32_t kNoFile = -1;

// Reads every line of a text file: 0, kNoFile when there is none, else the error pushed, the
// file named and passed on as place. A file that is there and cannot be opened or read to its
// end is no missing or shorter one: the base would go on without its later entries.
int32_t ReadLines(std::string name, bool search, std::vector<std::string> &lines, int32_t place,
                  size_t maxLen = 255) {
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, search, true, 0); r != 0)
    return NotThereResult(LastIOResult) ? kNoFile : PushErr(r, place, name);
  std::string line;
  while (ReadTextLine(f, line, maxLen)) lines.push_back(line);
  const int32_t readError = f.readError;
  CloseFileQuiet(f);
  if (readError == 0) return 0;
  lines.clear();
  LastIOResult = readError;
  // error ids: 2130103
  return PushErr(2130103, place, name);
}

// error ids: 56010505, 56010605
void Notice(int32_t id, const std::string &extra) { PushAndShowError(id, 0, nullptr, extra); }

}  // namespace

int32_t ReadAppDescription(const std::string &appId, AppDescription &d, int32_t &missingParts) {
  d = AppDescription{};
  const std::string name = WithExtension(appId, "APP");
  TextFile f;
  std::string opened = name;
  if (int32_t r = OpenTextFile(opened, f, true, true, 0); r != 0) return PushErr(r, 56010100, name);
  std::string raw;
  bool tooMany = false;
  int firstSlot = 0;
  while (ReadTextLine(f, raw, 255)) {
    const std::string line = UpperCopy(raw);
    if (line.empty() || line[0] == ';') continue;
    switch (line[0]) {
      case 'M': d.mainTable = Cut(AfterFirst(line, ','), 200); break;
      case 'G': d.picture = Cut(AfterFirst(line, ','), 200); break;
      case 'I':
      case 'K': d.prefix = Cut(AfterFirst(line, ','), 3); break;
      case 'D':
      case 'F': {
        int32_t slot = 0;
        std::string table;
        if (int32_t r = ReadLineField(line, ',', 'L', 3, slot, false); r != 0) {
          CloseFileQuiet(f);
          return PushErr(r, 56010300, line);
        }
        if (int32_t r = ReadLineField(line, ',', 'S', 2, table, false); r != 0) {
          CloseFileQuiet(f);
          return PushErr(r, 56010400, line);
        }
        if (d.tableCount >= kAppTableLines) {
          if (!tooMany) Notice(56010505, line);
          tooMany = true;
          break;
        }
        if (slot < 0 || slot > kAppSlots) {
          // The table belongs to the base all the same; it gets no button.
          Notice(56010605, line);
          slot = 0;
        }
        table = Cut(TrimmedCopy(table), 8);
        d.tables[static_cast<size_t>(d.tableCount)] = table;
        d.tableSlots[static_cast<size_t>(d.tableCount)] = static_cast<uint8_t>(slot);
        ++d.tableCount;
        if (slot > 0) {
          d.grid[static_cast<size_t>(slot - 1)] = true;
          if (firstSlot == 0) firstSlot = slot;
          if (table == d.mainTable) d.mainSlot = slot;
        }
        break;
      }
      default: break;
    }
  }
  // A read that failed is no end of the description: the base would go on without its later
  // tables.
  const int32_t readError = f.readError;
  CloseFileQuiet(f);
  if (readError != 0) {
    LastIOResult = readError;
    d = AppDescription{};
    // error ids: 2130103
    return PushErr(2130103, 56010100, name);
  }
  if (d.mainSlot == 0) d.mainSlot = firstSlot;
  std::string missing;
  if (d.mainTable.empty()) missing = "MAIN FILE / ";
  if (d.prefix.empty() || d.prefix == "*") missing += "APP ID / ";
  if (d.tableCount == 0) missing += "FILES /";
  missingParts = 0;
  if (!missing.empty()) missingParts = PushErr(56011101, 0, missing);
  return 0;
}

DefEntry ParseDefLine(std::string_view line, DefKind kind) {
  DefEntry e;
  e.kind = kind;
  e.used = true;
  const size_t bar1 = line.find('|');
  if (bar1 == std::string_view::npos) return e;
  e.name = Cut(line.substr(0, bar1), 30);
  const std::string_view afterName = line.substr(bar1 + 1);
  const size_t bar2 = afterName.find('|');
  e.caption = ShownText(LanguageVariant(Cut(afterName.substr(0, bar2), 200), ';'));
  if (bar2 == std::string_view::npos) return e;
  const std::string_view rest = afterName.substr(bar2 + 1);
  const size_t s1 = rest.find(';');
  if (s1 == std::string_view::npos) {
    e.field1 = Cut(rest, 120);
    return e;
  }
  e.field1 = UpperCopy(Cut(rest.substr(0, s1), 120));
  const std::string_view tail = rest.substr(s1 + 1);
  const size_t s2 = tail.find(';');
  e.field2 = LanguageVariant(Cut(tail.substr(0, s2), 120), '#');
  if (HoldsPrompt(e)) e.field2 = ShownText(e.field2);
  if (s2 != std::string_view::npos) e.field3 = Cut(tail.substr(s2 + 1), 120);
  return e;
}

// error ids: 56020105
int32_t ReadDefFile(const std::string &fileName, DefKind kind, DefList &list) {
  std::vector<std::string> lines;
  // error ids: 56020200
  const int32_t read = ReadLines(fileName, true, lines, 56020200);
  if (read > 0) return read;
  if (read == 0) {
    int n = 0;
    for (const std::string &line : lines) {
      // Empty lines are skipped like comments: a blank line never hides a later entry.
      if (line.empty() || line[0] == ';' || TrimmedCopy(line).empty()) continue;
      if (n >= kDefFileEntries) {
        Notice(56020105, fileName);
        break;
      }
      ++n;
      list.entries[static_cast<size_t>(kind * kDefFileEntries + n)] = ParseDefLine(line, kind);
      ++list.count;
    }
  }
  ClearErrorStack();
  return 0;
}

const DefEntry *MapProfile(const DefList &list, std::string_view table) {
  const std::string up = UpperCopy(table);
  for (const DefEntry &e : list.entries)
    if (e.used && e.kind == dkProfile && e.name == up && e.caption.find("/Map") != std::string::npos) return &e;
  return nullptr;
}

// error ids: 51010601, 51010700, 56030105
int32_t ReadSortedDef(SortList &list, WindowHandle owner) {
  list = SortList{};
  std::string name = "SORTED.DEF";
  std::vector<std::string> lines;
  // A file there that cannot be looked at or read is no missing one.
  const int32_t read = ReadLines(name, false, lines, 51010500, 325);
  if (read == kNoFile) return 0;
  if (read != 0) return read;
  if (lines.size() > static_cast<size_t>(kSortEntries)) {
    Notice(56030105, name);
    lines.resize(kSortEntries);
  }
  int32_t result = 0;
  for (const std::string &line : lines) {
    SortEntry e;
    if (line.empty() || line[0] == ';') {
      list.entries.push_back(e);
      continue;
    }
    const size_t bar = line.find('|');
    e.table = Cut(std::string_view(line).substr(0, bar), 30);
    std::string file = e.table;
    if (int32_t r = NormalizeTableName(file); r != 0) {
      if (result == 0) result = PushErr(r, 51010700, e.table);
      list.entries.push_back(e);
      continue;
    }
    int area = WorkAreaOfFile(file, true);
    if (area == 0) {
      // A sort order of a table the base did not open: shown, and never offered.
      PushAndShowError(51010601, 0, owner, e.table);
      SortEntry empty;
      empty.unopened = true;
      list.entries.push_back(empty);
      continue;
    }
    if (std::find(list.sortableAreas.begin(), list.sortableAreas.end(), area) == list.sortableAreas.end())
      list.sortableAreas.push_back(area);
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
      const size_t at = line.find('|', from);
      parts.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + 1;
    }
    parts.resize(std::max<size_t>(parts.size(), 5));
    e.caption = ShownText(LanguageVariant(Cut(parts[1], 80), ';'));
    e.key = Cut(parts[2], 200);
    e.index = Cut(TrimmedCopy(parts[3]), 8);
    if (ParseInt(TrimmedCopy(parts[4]), e.keyWidth) != 0) e.keyWidth = 0;
    list.entries.push_back(e);
  }
  return result;
}

// error ids: 56040105
int32_t ReadTreeViewDef(const std::string &fileName, TreeViewDef &def) {
  def = TreeViewDef{};
  std::vector<std::string> lines;
  // error ids: 56040200
  const int32_t read = ReadLines(fileName, true, lines, 56040200);
  if (read == kNoFile) return 0;
  if (read != 0) return read;
  int current = -1;
  bool dropped = false;
  for (const std::string &raw : lines) {
    if (!raw.empty() && raw[0] == ';') continue;
    const std::string line = UpperCopy(raw);
    if (line.rfind("M:", 0) == 0) {
      if (def.count >= kTreeSections) {
        if (!dropped) Notice(56040105, fileName);
        dropped = true;
        current = -1;
        continue;
      }
      current = def.count++;
    }
    if (current < 0 || line.size() < 2) continue;
    TreeSection &s = def.sections[static_cast<size_t>(current)];
    const char k = line[0];
    if (line[1] == ':') {
      const std::string v = line.substr(2);
      switch (k) {
        case 'R': s.recordTable = Cut(v, 12); break;
        case 'M': s.mainTable = Cut(v, 12); break;
        case 'I': s.index = Cut(v, 12); break;
        case 'S': s.indexKey = Cut(v, 255); break;
        default: break;
      }
      continue;
    }
    if (line.size() < 3 || line[2] != ':' || line[1] < '1' || line[1] > '4') continue;
    const size_t level = static_cast<size_t>(line[1] - '1');
    const std::string v = line.substr(3);
    switch (k) {
      case 'T': s.levelTables[level] = Cut(v, 12); break;
      case 'L': s.levelExprs[level] = Cut(v, 255); break;
      case 'N': s.recordExprs[level] = Cut(v, 100); break;
      default: break;
    }
  }
  return 0;
}
