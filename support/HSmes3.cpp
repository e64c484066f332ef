/*
 * Reads numbered texts and error names from message files and answers lookups by number. One
 * process-wide MessageTable holds the system texts, a flag for each number a system file gave, and
 * the map's texts; the loaders fill it through ReadMessageFile, and MsgText and MapMsgText choose
 * between its two sets. Error names go into SYSErrors as packed records of one size, which
 * LookupErrorName scans. The language letters follow the setting Language, so it must be set
 * before a load; texts already read don't change with it.
 */
#include "support/HSmes3.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/os/osenv.h"
#include "support/HSbytes.h"
#include "support/HSfil2.h"
#include "support/HSmesKeep.h"
#include "support/HSmesMap.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

RecordList SYSErrors;

namespace {
// Built on the first call and not deleted, so texts can still be looked up while static objects
// are being destroyed.
MessageTable &Tables() {
  static auto *tables = new MessageTable();
  return *tables;
}
MessageTexts &Table() { return Tables().system; }

const std::string kEmptyText;

bool HasDirSep(std::string_view s) { return s.find_first_of("\\/") != std::string_view::npos; }

}  // namespace

std::string ProgramFolder() {
  std::string dir = OsProgramFolder();
  if (!dir.empty() && !IsDirSep(dir.back())) dir += '/';
  return dir;
}

char SecondaryLanguageLetter() {
  switch (Language) {
    case 1: return 'E';
    case 2: return 'S';
    case 3: return 'F';
    default: return 'D';
  }
}

char PrimaryLanguageLetter() {
  static const char kPrimary[] = "DDEE";
  return Language <= 3 ? kPrimary[Language] : 'D';
}

// ---- message table

void ClearMessageTable() {
  MessageTable &t = Tables();
  for (auto &e : t.system) e.clear();
  for (auto &e : t.map) e.clear();
  t.given.fill(false);
}

std::unique_ptr<MessageTable> SaveMessageTable() { return std::make_unique<MessageTable>(Tables()); }

// A swap, not a copy: saved then holds the table that was in use, and a second call with it undoes
// the first.
void RestoreMessageTable(MessageTable &saved) { std::swap(Tables(), saved); }

const std::string &MessageEntry(int n) {
  if (n < 1 || n > kMessageCount) return kEmptyText;
  return Table()[n];
}

const std::string &MapMessageEntry(int n) {
  if (n < 1 || n > kMessageCount) return kEmptyText;
  return Tables().map[n];
}

namespace {
void Shown(const std::string &entry, std::string &text) {
  // Blanks go first, so that the character popped at the end is the mark itself and the blank
  // before it stays.
  text = entry;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  // "~" marks a text whose trailing blank must survive: "Name: ~" keeps "Name: ".
  if (text.find('~') != std::string::npos) text.pop_back();
}
}  // namespace

// A number no system file gave may be the map's: its error names point into its own file.
void MsgText(int n, std::string &text) {
  text.clear();
  if (n < 1 || n > kMessageCount) return;
  const MessageTable &t = Tables();
  // A number that a system file gave keeps the system text even when that text is empty; the map
  // steps in only for numbers without the flag.
  Shown(!t.given[n] && !t.map[n].empty() ? t.map[n] : t.system[n], text);
}

std::string MapMsgText(int n) {
  std::string text;
  if (n < 1 || n > kMessageCount) return text;
  const MessageTable &t = Tables();
  Shown(!t.map[n].empty() ? t.map[n] : t.system[n], text);
  return text;
}

std::string MsgText(int n) {
  std::string text;
  MsgText(n, text);
  return text;
}

namespace {
// Reads the counted lines of a message file into texts; given marks the numbers read.
int32_t ReadMessageFile(std::string_view name, char primaryLetter, MessageTexts &texts, bool *given) {
  std::string file;
  if (name.empty())
    file = ProgramFolder() + "VENDRIX2";
  else if (!HasDirSep(name))
    file = ProgramFolder() + std::string(name);
  else
    file = std::string(name);
  ForceExt(file, "MSG");
  TextFile f;
  int32_t r = OpenTextFile(file, f, true, true, 0);
  if (r != 0) return r;
  const char secondary = SecondaryLanguageLetter();
  std::string line;
  // The loop ends alike at the end of the file and on a read error; clearing the code lets the
  // check after it tell the two apart.
  LastIOResult = 0;
  while (ReadTextLine(f, line, kShortStrMax)) {
    if (line.empty()) continue;
    // Lines of both letters fill the same slot, so the later one in the file wins: with Language 1
    // and primary D, a D line followed by an E line for number 12 leaves the E text.
    if (line[0] != primaryLetter && line[0] != secondary) continue;
    int32_t n = 0;
    // The number sits in up to four characters from index 2 and the text starts at index 9; a line
    // without a positive number is passed over.
    if (line.size() < 3 || ParseInt(line.substr(2, 4), n) != 0 || n <= 0) continue;
    if (n > kMessageCount) {
      r = PushErr(5020201, 0, file + "/" + IntStr(n));
      break;
    }
    texts[n] = line.size() > 9 ? line.substr(9, kMessageTextMax) : std::string();
    if (given) given[n] = true;
  }
  if (r == 0 && LastIOResult != 0) r = PushErr(5020103, 0, file);
  CloseFileQuiet(f);
  return r;
}
}  // namespace

int32_t LoadMessageFile(std::string_view name, int mode, char primaryLetter) {
  MessageTable &t = Tables();
  if (mode != kMessagesMerge) {
    // Until a file fills it, entry 17 reads "[17 = nil]", so a missing text shows its number. The
    // map's table is left as it is.
    for (int n = 1; n <= kMessageCount; ++n) t.system[n] = "[" + IntStr(n) + " = nil]";
    t.given.fill(false);
  }
  return ReadMessageFile(name, primaryLetter, t.system, t.given.data());
}

int32_t LoadMapMessageFile(std::string_view name, char primaryLetter) {
  MessageTexts &map = Tables().map;
  for (auto &e : map) e.clear();
  // No flags are passed: marking the map's numbers as given would make MsgText skip the map's
  // texts.
  return ReadMessageFile(name, primaryLetter, map, nullptr);
}

// ---- error names

void PackErrorName(const ErrorNameRecord &rec, uint8_t *out) {
  std::memset(out, 0, kErrorNameRecordSize);
  PutLE16(out, rec.unit);
  PutLE16(out + 2, rec.procedure);
  PutLE16(out + 4, rec.position);
  PutLE16(out + 6, rec.messageNumber);
  // The text is cut to 99 bytes, so its length fits the count byte and the copy ends within the
  // 108-byte record.
  size_t n = std::min(rec.text.size(), kErrorNameTextMax);
  out[8] = static_cast<uint8_t>(n);
  std::memcpy(out + 9, rec.text.data(), n);
}

ErrorNameRecord UnpackErrorName(const uint8_t *in) {
  ErrorNameRecord rec;
  rec.unit = GetLE16(in);
  rec.procedure = GetLE16(in + 2);
  rec.position = GetLE16(in + 4);
  rec.messageNumber = GetLE16(in + 6);
  size_t n = std::min<size_t>(in[8], kErrorNameTextMax);
  rec.text.assign(reinterpret_cast<const char *>(in + 9), n);
  return rec;
}

int32_t LoadErrorFile(std::string_view name) {
  if (!IsListRegistered(SYSErrors)) {
    int32_t r = CreateRecordList(SYSErrors, "SYSErrors", kErrorNameCapacity, kErrorNameRecordSize, 1);
    if (r != 0) return r;
  }
  std::string file(name);
  ForceExt(file, "ERR");
  std::string found = file;
  if (!FileFound(found, true, true)) file = ProgramFolder() + FileNamePart(file);
  TextFile f;
  int32_t r = OpenTextFile(file, f, true, true, 0);
  if (r != 0) return r;
  ListToEnd(SYSErrors);
  uint8_t rec[kErrorNameRecordSize];
  std::string line;
  LastIOResult = 0;
  while (ReadTextLine(f, line, kShortStrMax)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    ErrorNameRecord e;
    if ((r = ReadLineField(line, ',', 'W', 1, e.unit, false)) != 0 ||
        (r = ReadLineField(line, ',', 'W', 2, e.procedure, false)) != 0 ||
        (r = ReadLineField(line, ',', 'W', 3, e.position, false)) != 0 ||
        (r = ReadLineField(line, ',', 'W', 4, e.messageNumber, false)) != 0 ||
        (r = ReadLineField(line, ',', 'S', 5, e.text, true)) != 0) {
      // The field's own error stays in r for the caller; this adds the file and the first 40
      // characters of the line.
      PushErr(r, 0, file + "/" + line.substr(0, 40));
      break;
    }
    TranslateStr(e.text, 1);
    if (e.text.size() > kErrorNameTextMax) e.text.resize(kErrorNameTextMax);
    PackErrorName(e, rec);
    ListPut(SYSErrors, 0, rec);
    if (SYSErrors.Count >= kErrorNameCapacity) {
      r = PushErr(5010201, 0, file);
      break;
    }
  }
  if (r == 0 && LastIOResult != 0) r = PushErr(5010103, 0, file);
  CloseFileQuiet(f);
  return r;
}

void LookupErrorName(int unit, int procedure, int position, int32_t &messageNumber, std::string &text) {
  if (IsListValid(SYSErrors)) {
    for (int32_t i = 1; i <= SYSErrors.Count; ++i) {
      const uint8_t *p = SYSErrors.Record(i);
      // The numbers are compared in the packed bytes and the record is unpacked only on a match;
      // with duplicates the earliest wins.
      if (GetLE16(p) == unit && GetLE16(p + 2) == procedure && GetLE16(p + 4) == position) {
        ErrorNameRecord rec = UnpackErrorName(p);
        messageNumber = rec.messageNumber;
        text = rec.text;
        return;
      }
    }
  }
  messageNumber = 0;
  text = " [not available]";
}

// Merging lets MVQ24 replace VENDRIX2 texts of the same number, so the order matters. A failure
// stops the chain, but what was read before it stays loaded.
bool LoadSystemMessages(bool withCharts) {
  const char primary = PrimaryLanguageLetter();
  if (LoadErrorFile("HSYSTEM") != 0) return false;
  if (LoadMessageFile("VENDRIX2", kMessagesMerge, primary) != 0) return false;
  if (withCharts && LoadMessageFile("MVQ24.MSG", kMessagesMerge, primary) != 0) return false;
  return true;
}

void FreeErrorNames() { FreeRecordList(SYSErrors); }
