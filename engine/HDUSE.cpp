/*
 * Opens, creates and closes .DBF tables, each held in a work area that sits in a slot numbered
 * from 1. OpenTable turns a name into a full upper-case path, looks for it among the open areas
 * and then on disk, takes a slot, and checks header, field descriptors and record length before
 * the area counts as open. Closing runs the other way: cache and indexes first, then the header,
 * then the memory and the slot. Header and descriptors pass through two static buffers shared by
 * open and close, so neither may run inside the other while they are in use. InitWorkAreaTable has
 * to run before the first open, and a base area is closed only after its baseArea mark is cleared.
 */
#include "engine/HDUSE.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <new>

#include "engine/HDIO.h"
#include "engine/HDMemo.h"
#include "engine/HDVX2.h"
#include "engine/HDSym.h"
#include "engine/NPScan.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "platform/os/osfileset.h"
#include "support/HSbytes.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// Set back to 0 whenever the base areas or all areas are closed, together with the lists below.
uint8_t AdmitLocalPrj = 0;
// Governs only the check made when OpenTable hands out a table that is already open; a fresh open
// compares its field names with the global symbols whatever this says.
uint8_t CheckConflicts = 1;

std::vector<PrjEntry> PrjList;
// True from a successful AllocTableBuffers until FreeTableBuffers.
bool PrjListExists = false;
// FieldNumber searches this after the real field names. Entries carry a work-area number, so the
// list is emptied when the base areas close.
std::vector<AddAliasEntry> AddAliasList;

namespace {

// A global symbol (owner 0) of this name; the lookup leaves the array-syntax state as it was.
bool GlobalSymbolExists(const std::string &name) {
  int32_t keep = ArraySyntaxStatus;
  int32_t slot = FindSymbolSlot(name, nullptr);
  ArraySyntaxStatus = keep;
  // Slot 0 means not found and must not be passed on to SymbolSlot.
  const SymbolEntry *e = slot ? SymbolSlot(slot) : nullptr;
  return e && e->owner == 0;
}
int32_t ReleaseAreaSymbols(int owner) {
  // An owner number outside 1 to kWorkAreaSlots, or one whose slot is empty, releases nothing and
  // returns 0, so CloseAllWorkAreas sees no error.
  WorkArea *area = owner >= 1 && owner <= kWorkAreaSlots ? WorkAreaTable[static_cast<size_t>(owner)] : nullptr;
  return area ? ReleaseSymbols(area, false, owner) : 0;
}
void ReleaseChainedFieldSymbols(WorkArea *area) { ReleaseSymbols(area, true, 0); }
// Stands in until a form loader is installed: the answer 0 lets a table with otFormAliases open
// without form names.
int32_t NoFormAliases(WorkArea *, void *) { return 0; }
int32_t LoadErrorNames(const std::string &name) { return LoadErrorFile(name); }
// Compiled expressions of this layer are made with new and finished here.
void DoneAndDelete(NExType *e) {
  if (!e) return;
  // DoneExpr finishes what the expression holds, so it has to come before the delete.
  DoneExpr(*e);
  delete e;
}

// These four only adapt the signatures the expression hooks expect; the results, including 0 or an
// empty text for an unknown field, come from the lookup functions further down.
int32_t OffsetForExpr(WorkArea *area, std::string_view name) { return FieldOffsetByName(area, std::string(name)); }
int32_t LengthForExpr(WorkArea *area, std::string_view name) { return FieldLengthByName(area, std::string(name)); }
std::string NameForExpr(WorkArea *area, int32_t n) { return FieldNameByNumber(area, n); }
std::string InfoForExpr(WorkArea *area, int32_t n) { return FieldInfoText(area, n); }

// Reused by every open, close and create.
uint8_t g_header[32];
// OpenTable reads the descriptors to the start of this buffer, while CloseTableFile puts the
// header in front of them so that both go out in one write. Whatever an earlier table left here
// stays until it is overwritten.
uint8_t g_descriptors[(kMaxTableFields + 1) * 32];  // a header and the descriptors


std::string Upper(std::string_view s) { return UpperCopy(s); }
// Table names and paths are Windows-1252: upper-cased by its rules, as the file layer compares
// names, so that no letter turns into another one.
std::string UpperName(std::string_view s) {
  std::string u(s);
  // The cast to unsigned char comes first because letters above 127 would be negative where char
  // is signed.
  for (char &c : u) c = static_cast<char>(OsFoldChar(static_cast<unsigned char>(c)));
  return u;
}

size_t LastSep(const std::string &s) { return s.find_last_of("\\/"); }
std::string FilePart(const std::string &s) {
  size_t p = LastSep(s);
  return p == std::string::npos ? s : s.substr(p + 1);
}

void Today(int &day, int &month, int &year) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // Local time, not UTC. The month counts from 0 and the year from 1900, hence the two corrections
  // below.
  localtime_r(&t, &tm);
  day = tm.tm_mday;
  month = tm.tm_mon + 1;
  year = tm.tm_year + 1900;
}

std::string CurrentFolder() { return OsCurrentFolder(); }

// Leaves fieldCount as it was, which is why the field lookups test the size of the vector as well
// as the count.
void FreeAreaBuffers(WorkArea *area) {
  area->fields.clear();
  area->fields.shrink_to_fit();
  area->buffer1 = {};
  area->buffer2 = {};
}

}  // namespace

// The code below calls these pointers without a test, so a module that installs its own function
// must never leave one null.
bool (*GlobalSymbolExistsHook)(const std::string &) = GlobalSymbolExists;
int32_t (*ReleaseOwnerSymbolsHook)(int) = ReleaseAreaSymbols;
void (*ReleaseChainedFieldSymbolsHook)(WorkArea *) = ReleaseChainedFieldSymbols;
int32_t (*ReadTableDefinitionHook)(WorkArea *, int, void *) = ReadTableDefinition;
int32_t (*LoadFormAliasesHook)(WorkArea *, void *) = NoFormAliases;
int32_t (*LoadErrorNamesHook)(const std::string &) = LoadErrorNames;
void (*FreeExprHook)(NExType *) = DoneAndDelete;

std::string BareTableName(const std::string &fileName) {
  std::string f = FilePart(fileName);
  if (f.size() >= 2 && f[1] == ':') f.erase(0, 2);
  size_t dot = f.find_last_of('.');
  if (dot != std::string::npos) f.erase(dot);
  return UpperName(f);
}

// ---------------------------------------------------------------- work-area table

void InstallFieldInfoHooks() {
  FieldOffsetHook = OffsetForExpr;
  FieldLengthHook = LengthForExpr;
  FieldNameHook = NameForExpr;
  FieldInfoHook = InfoForExpr;
}

// Clears the slots without freeing what they point to, so it belongs before the first open. The
// second name file is loaded only when the first gave 0; the result is that of the last load
// tried.
int32_t InitWorkAreaTable() {
  WorkAreaTable.fill(nullptr);
  InstallFieldInfoHooks();
  int32_t r = LoadErrorNamesHook("VENDRIX");
  if (r == 0) r = LoadErrorNamesHook("MGRAPH");
  return r;
}

// Takes the wanted slot when it is free, otherwise the lowest free one; 0 means no preference. The
// caller's pointer is set only on success.
int32_t AllocWorkArea(WorkArea *&area, int wanted) {
  int slot = 0;
  // The last slot cannot be asked for by number; the search below can still give it out.
  if (wanted >= 1 && wanted <= kWorkAreaSlots - 1 && WorkAreaTable[static_cast<size_t>(wanted)] == nullptr) {
    slot = wanted;
  } else {
    for (int i = 1; i <= kWorkAreaSlots; ++i)
      if (!WorkAreaTable[static_cast<size_t>(i)]) {
        slot = i;
        break;
      }
  }
  if (slot == 0) return PushErr(24010101, 0, "");
  // The nothrow form turns exhausted memory into a null pointer, which is then reported as an
  // ordinary error instead of an exception.
  WorkArea *a = new (std::nothrow) WorkArea();
  if (!a) return PushErr(24010200, 0, "");
  WorkAreaTable[static_cast<size_t>(slot)] = a;
  area = a;
  return 0;
}

// Finds the area's slot and the lowest free slot in one pass; each stays 0 when there is none. A
// null area asks for the free slot only.
void FindWorkAreaSlot(const WorkArea *area, int &slot, int &freeSlot) {
  slot = 0;
  freeSlot = 0;
  for (int i = 1; i <= kWorkAreaSlots; ++i) {
    const WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (!a) {
      if (freeSlot == 0) freeSlot = i;
    } else if (area && a == area && slot == 0) {
      slot = i;
    }
  }
}

// Compares pointer values and never reads the area itself; 0 means the area is not in the table.
// IsOpenWorkArea rests on this.
int WorkAreaNumber(const WorkArea *area) {
  if (!area) return 0;
  for (int i = 1; i <= kWorkAreaSlots; ++i)
    if (WorkAreaTable[static_cast<size_t>(i)] == area) return i;
  return 0;
}

bool IsOpenWorkArea(const WorkArea *area) { return WorkAreaNumber(area) != 0; }

// Compares exactly, without folding case, so the name has to be in the upper-case full form that
// NormalizeTableName makes.
int WorkAreaOfFile(const std::string &fullName, bool alsoPool) {
  std::string pooled;
  // No separator is added, so PoolPath has to end in one. With a pool of /POOL/, the name
  // /DATA/ORDERS.DBF also matches an area that holds /POOL/ORDERS.DBF.
  if (alsoPool) pooled = UpperName(PoolPath + FilePart(fullName));
  for (int i = 1; i <= kWorkAreaSlots; ++i) {
    const WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (!a || a->fileName.empty()) continue;
    if (a->fileName == fullName) return i;
    if (alsoPool && a->fileName == pooled) return i;
  }
  return 0;
}

// Folds both names, so the spelling may differ in case, but the folder still has to match.
WorkArea *WorkAreaByFileName(const std::string &fileName) {
  std::string u = UpperName(fileName);
  for (int i = 1; i <= kWorkAreaSlots; ++i) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (a && !a->fileName.empty() && UpperName(a->fileName) == u) return a;
  }
  return nullptr;
}

// Ignores folder and extension: tables of the same bare name in two folders count as one here, and
// OpenTable uses this to refuse the second.
int WorkAreaOfTableName(const std::string &tableName) {
  std::string bare = BareTableName(tableName);
  for (int i = 1; i <= kWorkAreaSlots; ++i) {
    const WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (a && a->HasTableFile() && BareTableName(a->fileName) == bare) return i;
  }
  return 0;
}

bool TableNameInUse(const std::string &fileName) { return WorkAreaOfTableName(fileName) != 0; }

// ---------------------------------------------------------------- fields and aliases

bool SameFieldName(std::string_view a, std::string_view b) { return a.size() == b.size() && Upper(a) == Upper(b); }

// Returns the 1-based field number, or 0. Real field names win over added aliases, and of two
// equal names the first wins. An area that is not in the work-area table finds nothing, because
// aliases are tied to its slot number.
int FieldNumber(const WorkArea *area, const std::string &fieldName) {
  if (!area) return 0;
  std::string name = Upper(fieldName);
  int number = WorkAreaNumber(area);
  if (number != 0) {
    for (int i = 1; i <= area->fieldCount && i <= static_cast<int>(area->fields.size()); ++i)
      if (Upper(area->Field(i).name) == name) return i;
  }
  for (const auto &e : AddAliasList)
    if (number != 0 && e.area == number && Upper(e.alias) == name) return e.field;
  return 0;
}

std::string TableAlias(const WorkArea *area) {
  if (!area) return {};
  int lang = Language;
  // Falls back step by step: language 2 takes the third alias, else the second, else the first;
  // other nonzero languages stop at the second. An empty text means not set.
  std::string r = area->tableAlias[0];
  if (lang != 0 && !area->tableAlias[1].empty()) r = area->tableAlias[1];
  if (lang == 2 && !area->tableAlias[2].empty()) r = area->tableAlias[2];
  return r;
}

std::string FieldAlias(const WorkArea *area, int field) {
  if (!area || field < 1 || field > static_cast<int>(area->fields.size())) return {};
  const FieldDesc &f = area->Field(field);
  int lang = Language;
  // Starts from the field name, not from the first alias as TableAlias does: in language 1 with
  // only alias[0] filled, the result is the field name.
  std::string r = f.name;
  if (lang == 0 && !f.alias[0].empty()) r = f.alias[0];
  if (lang != 0 && !f.alias[1].empty()) r = f.alias[1];
  if (lang == 2 && !f.alias[2].empty()) r = f.alias[2];
  return r;
}

bool RecordVisible(uint8_t deletionMark) { return ShowDel == 1 || deletionMark != '*'; }

// The first byte of a record is its deletion mark, an asterisk when deleted. This tells the state
// alone; whether such a record is shown is decided by RecordVisible.
bool IsRecordDeleted(const WorkArea *area, const uint8_t *buffer) {
  return area && buffer && buffer[0] == '*';
}

// Offsets count from 1 and byte 1 is the deletion mark, so a real field starts at 2 or later and 0
// can only mean unknown.
int FieldOffsetByName(const WorkArea *area, const std::string &name) {
  int n = FieldNumber(area, name);
  return n ? area->Field(n).offset : 0;
}

int FieldLengthByName(const WorkArea *area, const std::string &name) {
  int n = FieldNumber(area, name);
  return n ? area->Field(n).length : 0;
}

std::string FieldNameByNumber(const WorkArea *area, int n) {
  if (!area || n < 1 || n > area->fieldCount || n > static_cast<int>(area->fields.size())) return {};
  return area->Field(n).name;
}

// Builds name, type letter and length, plus the decimals for type N: a field PRICE with letter N,
// length 8 and 2 decimals gives PRICE,N,8,2. A type outside the letter table is shown as C.
std::string FieldInfoText(const WorkArea *area, int n) {
  if (!area || n < 1 || n > area->fieldCount || n > static_cast<int>(area->fields.size())) return {};
  const FieldDesc &f = area->Field(n);
  char letter = f.type < 9 ? FieldTypeLetters[f.type] : 'C';
  std::string r = f.name + "," + letter + "," + std::to_string(f.length);
  if (letter == 'N') r += "," + std::to_string(f.decimals);
  return r;
}

// ---------------------------------------------------------------- table names

// The full path of an existing file as spelled on disk; the name itself when not found.
std::string DiskSpelling(const std::string &name) {
  std::string native;
  if (OsResolveExisting(name, native, OsWant::File) != kOsOk) return name;
  std::string shown = OsToSystemName(native);
  // A relative answer is completed with the current folder, so the result is a full path whenever
  // the file was found.
  if (shown.empty() || shown[0] != '/') shown = CurrentFolder() + "/" + shown;
  return shown;
}

std::string ShownFileName(const WorkArea *area) {
  if (!area) return {};
  return area->diskName.empty() ? area->fileName : area->diskName;
}

void ExpandTablePath(std::string &name) {
  // A name that already has a folder or a drive is left as it is.
  if (name.find_first_of("\\/:") != std::string::npos) return;
  name = CurrentFolder() + "/" + name;
}

// Replaces whatever extension was given by .DBF and makes a full path: with the current folder
// /data, orders.txt becomes /DATA/ORDERS.DBF. Both the search among open areas and the probe on
// disk start from this form.
int32_t NormalizeTableName(std::string &name, size_t maxLength) {
  name = UpperName(name);
  size_t sep = LastSep(name);
  size_t dot = name.find_last_of('.');
  // A dot counts as an extension only after the last separator; otherwise v1.2/orders would lose
  // part of its folder.
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) name.erase(dot);
  name += ".DBF";
  if (name.find_first_of("\\/") != std::string::npos) {
    // A leading backslash means "below the current folder"; a leading slash is already a
    // full path on this system.
    if (name[0] == '\\') name = CurrentFolder() + name;
  } else if (name.find(':') != std::string::npos) {
    // Drive form X:NAME: the drive's root folder (drive letters have no meaning here).
    name = name.substr(0, 2) + "\\" + name.substr(2);
  } else {
    name = CurrentFolder() + "/" + name;
  }
  // Folded a second time because the current folder put in front may hold lower-case letters.
  name = UpperName(name);
  if (name.size() > maxLength) name.resize(maxLength);
  return 0;
}

int32_t NormalizeNewTableName(std::string &name) {
  const int32_t r = NormalizeTableName(name);
  return r != 0 ? r : CheckFileName(name, false);
}

// ---------------------------------------------------------------- open

int32_t OpenTable(std::string name, WorkArea *&area, bool base, bool search, void *owner, int flags,
                  uint8_t mode) {
  // res keeps the first failure and is what the caller gets; r is only the result of the latest
  // step.
  int32_t res = 0;
  WorkArea *slot1 = WorkAreaTable[1];
  // MAIN stands for the base table in slot 1 and is answered without touching the disk. When slot
  // 1 holds no base table, the name is treated like any other file name.
  if (UpperName(name) == "MAIN" && slot1 && slot1->baseArea == 1) {
    area = slot1;
    return 0;
  }
  // A base area passed in is not given up for another table: the open goes on as if no area had
  // been passed and takes a slot of its own.
  if (area && IsOpenWorkArea(area) && area->baseArea == 1) area = nullptr;
  int32_t r = NormalizeTableName(name, 255);
  if (r != 0) {
    PushErrFirst(24050200, r, res, name);
    return res;
  }
  uint8_t foundElsewhere = 0;
  // The search may find the table under another path. The loop then starts again with that path,
  // so that the test for an open area and the finishing of a half-made change apply to the file
  // really used. It ends when the path found equals the one looked for, and the round limit keeps
  // it from going on forever.
  for (int round = 0;; ++round) {
    int n = WorkAreaOfFile(name, search);
    if (n != 0) {
      WorkArea *a = WorkAreaTable[static_cast<size_t>(n)];
      // An open table is shared only in the same file mode. A base area also serves a plain
      // request, but a plain area does not serve a base request: that one is closed and opened
      // again with its definition.
      if (a->fileMode == mode && (a->baseArea == (base ? 1 : 0) || a->baseArea == 1)) {
        // Opened again: the table starts over, without the position a FIND left pending.
        a->pendingFind = 0;
        if (a == area) {
          r = FlushAllRecordCaches();
          if (r != 0) PushErrFirst(24052600, r, res, name);
          return res;
        }
        area = a;
        // The table stays open in its area when a name collides; only the caller's pointer is
        // cleared.
        if (CheckConflicts != 0) {
          for (const FieldDesc &f : a->fields)
            if (GlobalSymbolExistsHook(f.name)) {
              PushErrFirst(24053101, 0, res, f.name);
              area = nullptr;
              return res;
            }
        }
        return 0;
      }
      // The cache is written first, so a failure there leaves the table open. CloseTableFile then
      // resets the area but keeps its slot, and it refuses a base area, which makes an open in
      // another mode fail here.
      r = WriteCacheBeforeClose(a);
      if (r == 0) r = CloseTableFile(a, false);
      if (r != 0) {
        PushErrFirst(24052400, r, res, a->fileName);
        return res;
      }
    }
    // A change of the table and its companion files that a cut run left half in place is
    // finished first: the files are then all new, never a mixture.
    std::string refused;
    r = OsFinishFileSet(name, &refused);
    if (r != 0) {
      // The file that refused to go in, with the disk's answer: not the table, which may be in.
      // error ids: 24053202
      LastIOResult = r;
      PushErrFirst(24053202, 0, res, refused.empty() ? name : refused);
      return res;
    }
    std::string found = name;
    int probe = -1;
    r = TableFileOpen(found, search, mode, probe);
    if (r != 0) {
      PushErrFirst(24050300, r, res, name);
      return res;
    }
    // The probe only settles the path and shows that the file opens in this mode. The file is
    // opened again once an area is ready for it.
    TableFileClose(probe);
    found = UpperName(found);
    if (found == name || round > 3) break;
    name = found;
    foundElsewhere = 1;
  }
  // WorkAreaOfTableName knows a table by its bare name alone, so two open tables sharing one could
  // not be told apart.
  if (TableNameInUse(name)) {
    PushErrFirst(24052001, 0, res, name);
    return res;
  }
  // An area passed in is reused: its old table is closed and the new one takes the same slot
  // number.
  if (area) {
    if (!IsOpenWorkArea(area)) {
      // Not (or no longer) one of ours: leave it alone.
      PushErrFirst(24050601, 0, res, name);
      area = nullptr;
      return res;
    }
    // The table the area held stays open, with its cached records, when they cannot be written.
    if ((r = WriteCacheBeforeClose(area)) != 0) {
      PushErrFirst(24050500, r, res, name);
      return res;
    }
    r = CloseTableFile(area, false);
    // A failure here sets res, so the steps below are skipped and the clean-up at the end gives
    // the area back.
    if (r != 0) PushErrFirst(24050500, r, res, name);
    if (!IsOpenWorkArea(area)) {
      PushErrFirst(24050601, 0, res, name);
      area = nullptr;
      return res;
    }
  } else {
    r = AllocWorkArea(area, 0);
    if (r != 0) {
      PushErrFirst(24050400, r, res, name);
      area = nullptr;
      return res;
    }
  }

  WorkArea *a = area;
  // Kept as a lambda so that each failing step can simply return and still reach the one clean-up
  // after it.
  auto body = [&]() -> void {
    if (res != 0) return;
    std::string path = name;
    // The path is settled by now, so no further search is made.
    r = TableFileOpen(path, false, mode, a->tableFile);
    if (r != 0) {
      PushErrFirst(24050700, r, res, name);
      return;
    }
    // A file cut short is no table; one the disk fails to read is named with the disk's answer.
    // error ids: 24053302
    if (!TableFileRead(a->tableFile, 0, g_header, 32)) {
      PushErrFirst(LastIOResult == kOsReadError ? 24050800 : 24053302, 0, res, name);
      return;
    }
    // Unsigned in the file: a count past 2^31 must not read as a small negative one.
    const int64_t headerCount = GetLE32(g_header + 4);
    a->headerLength = GetLE16(g_header + 8);
    a->foundElsewhere = foundElsewhere;
    uint8_t version = g_header[0];
    // In the dBASE format 03h marks a plain table and 83h one with a memo file.
    if (version != 0x03 && version != 0x83 && version != 0xFF) {
      PushErrFirst(24050901, 0, res, std::to_string(version));
      return;
    }
    // The header is 32 bytes, 32 for each field and one end byte: a length of 161 gives (161 - 33)
    // / 32 = 4 fields. The signed calculation turns a length below 33 into 0 or less, which the
    // next test refuses.
    int fieldCount = (static_cast<int>(a->headerLength) - 33) / 32;
    if (fieldCount < 1 || fieldCount > kMaxTableFields || headerCount > kMaxTableRecords) {
      PushErrFirst(24051001, 0, res, std::to_string(fieldCount) + "/" + std::to_string(headerCount));
      return;
    }
    // Only provisional: the count worked out from the file size replaces it below.
    a->recordCount = static_cast<int32_t>(headerCount);
    a->fieldCount = static_cast<uint16_t>(fieldCount);
    a->headerDate = DayNumber(g_header[3], g_header[2], g_header[1] + 1900);
    try {
      a->fields.assign(static_cast<size_t>(fieldCount), FieldDesc{});
    } catch (const std::bad_alloc &) {
      PushErrFirst(24051100, 0, res, name);
      return;
    }
    if (!TableFileRead(a->tableFile, 32, g_descriptors, static_cast<size_t>(fieldCount) * 32)) {
      PushErrFirst(LastIOResult == kOsReadError ? 24051200 : 24053302, 0, res, name);
      return;
    }
    // Byte 1 of a record is the deletion mark, so the first field starts at 2. Fields of 10 and 8
    // bytes get the offsets 2 and 12 and leave offset at 20, for a record length of 19.
    int offset = 2;
    std::string bare = BareTableName(name);
    for (int i = 1; i <= fieldCount; ++i) {
      const uint8_t *d = g_descriptors + (i - 1) * 32;
      FieldDesc &f = a->Field(i);
      // A name shorter than 11 bytes ends at a zero byte; one that fills all 11 has none, so the
      // bound is needed.
      size_t len = 0;
      while (len < 11 && d[len] != 0) ++len;
      f.name.assign(reinterpret_cast<const char *>(d), len);
      // Looked up in the form with only the first letter upper case, so a field CUSTNO is compared
      // as Custno. The stored field name keeps its own spelling.
      std::string symbolName = f.name;
      LowcaseStr(symbolName);
      if (!symbolName.empty()) symbolName[0] = UpperOemChar(symbolName[0]);
      if (GlobalSymbolExistsHook(symbolName)) {
        PushErrFirst(24053001, 0, res, symbolName);
        return;
      }
      f.length = d[16];
      f.offset = static_cast<uint16_t>(offset);
      offset += f.length;
      f.decimals = 0;
      // Any letter other than these four is read as a character field, and decimals are taken for
      // type N alone.
      switch (d[11]) {
        case 'D': f.type = ftDate; break;
        case 'L': f.type = ftLogical; break;
        case 'M': f.type = ftMemo; break;
        case 'N': f.type = ftNumeric; f.decimals = d[17]; break;
        default: f.type = ftChar; break;
      }
      if (f.type == ftMemo) f.memoFile = bare;
    }
    int32_t headerRecordLength = GetLE16(g_header + 10);
    a->recordLength = offset - 1;
    // If the header and the sum of the field lengths disagree, the offsets would cut records in
    // the wrong places, so the table is refused.
    if (a->recordLength != headerRecordLength) {
      PushErrFirst(24051301, 0, res, name);
      return;
    }
    try {
      a->buffer1.assign(static_cast<size_t>(a->recordLength), 0);
    } catch (const std::bad_alloc &) {
      PushErrFirst(24051400, 0, res, name);
      return;
    }
    try {
      a->buffer2.assign(static_cast<size_t>(a->recordLength), 0);
    } catch (const std::bad_alloc &) {
      PushErrFirst(24051500, 0, res, name);
      return;
    }
    // All three start cleared, so closing a table that nobody changed leaves its header untouched.
    a->recordsWritten = a->structureChanged = a->cacheChanged = 0;
    int64_t size = TableFileSize(a->tableFile);
    // The file size decides, not the header. With 1000 bytes, a header of 161 and records of 19,
    // (1000 - 161) / 19 gives 44 records, and the 3 bytes left over are ignored. The record length
    // is at least 1, so the division is defined.
    int64_t count = size > a->headerLength ? (size - a->headerLength) / a->recordLength : 0;
    // Records past the limit could be neither reached nor kept by a rewrite: the table is
    // refused whole rather than opened short.
    if (count > kMaxTableRecords) {
      PushErrFirst(24051001, 0, res, std::to_string(fieldCount) + "/" + std::to_string(count));
      return;
    }
    a->recordCount = static_cast<int32_t>(count);
    a->fileName = UpperName(name);
    a->diskName = DiskSpelling(name);
    // Preset in all three languages, so TableAlias has a name to give as soon as the table is
    // open.
    a->tableAlias = {bare, bare, bare};
    a->fileMode = mode;
    if (flags & otCacheFirst) SetupRecordCache(a, a->recordCount, 0, 1);
    if (base) {
      r = ReadTableDefinitionHook(a, flags, owner);
      if (r != 0) {
        PushErrFirst(24051600, r, res, name);
        // Closes the base areas the definition had already opened. This area does not carry the
        // mark yet, so it is left to the clean-up below, and the dummy pointer keeps the caller's
        // out of it.
        WorkArea *none = nullptr;
        CloseBaseWorkAreas(none);
        return;
      }
      a->baseArea = 1;
    }
    // An unreadable form file makes the open fail; any other form error is shown and the table
    // stays open.
    if ((flags & otFormAliases) && res == 0) {
      r = LoadFormAliasesHook(a, owner);
      if (r == kFormFileUnreadable) PushErrFirst(24052700, r, res, bare + ".FRM");
      else if (r != 0) PushAndShowError(24052700, r, owner, bare + ".FRM");
    }
  };
  body();
  if (res != 0 && area) {
    if (IsOpenWorkArea(area)) {
      // CloseWorkArea refuses a base area, so the mark goes first. File mode 0 then keeps
      // CloseTableFile from writing a header for a table that was never fully opened.
      area->baseArea = 0;
      FreeAreaBuffers(area);
      area->fileMode = 0;
      r = CloseWorkArea(area, false);
      if (r != 0) PushErrFirst(24052000, r, res, name);
    }
    area = nullptr;
  }
  return res;
}

// Mode 0 is for reading and 2 for writing; a table opened with 0 never has its header rewritten at
// close. The search is on unless otNoSearch is given.
int32_t OpenTableByFlags(const std::string &name, WorkArea *&area, int flags, void *owner) {
  return OpenTable(name, area, (flags & otBase) != 0, (flags & otNoSearch) == 0, owner, flags,
                   (flags & otReadOnly) ? 0 : 2);
}

// ---------------------------------------------------------------- close

namespace {
// Other readers look for this after the field descriptors.
constexpr uint8_t kHeaderEnd = 0x0D;

// 83h tells other readers that a memo file belongs to the table.
uint8_t TableVersionByte(const WorkArea &area) {
  for (const FieldDesc &f : area.fields)
    if (f.type == ftMemo) return 0x83;
  return 0x03;
}
}  // namespace

void ReleaseAreaExpressions(WorkArea *area) {
  // Works by slot number, so it has to run while the area still sits in the table; afterwards the
  // number is 0 and nothing would be released.
  int n = WorkAreaNumber(area);
  if (n == 0) return;
  for (auto &e : PrjList)
    if (e.area == n) {
      if (e.expr) FreeExprHook(e.expr);
      e = PrjEntry{};
    }
}

// Closes the file and resets the area in place; freeing the area and its slot is left to
// CloseWorkArea. Apart from the refusal of a base area, errors are collected and the closing goes
// on. An area outside the table gets no index or header work, only its file and buffers are
// released.
int32_t CloseTableFile(WorkArea *area, bool skipHeader) {
  if (!area) return 0;
  int32_t res = 0, r = 0;
  bool inTable = IsOpenWorkArea(area);
  if (inTable && area->HasTableFile() && area->baseArea == 1) {
    PushErrFirst(24060201, 0, res, area->fileName);
    return res;
  }
  if (inTable && area->HasTableFile()) {
    // The header written below changes no record: a key index written after the table's
    // last change stays so (records cached until now may change keys: not then).
    std::string keyIndex = area->fileName;
    ForceExt(keyIndex, "SFX");
    const bool keyIndexCurrent =
        area->keyIndexState != 255 && !area->cacheChanged && !TableWrittenAfter(area->tableFile, keyIndex);
    ReleaseAreaExpressions(area);
    // The record count written below comes from the file size, so whatever the cache still does to
    // the file has to be done by now.
    r = DropRecordCache(area);
    if (r != 0) PushErrFirst(24060300, r, res, area->fileName);
    r = CloseAreaIndex(area, area->masterIndex, area->masterKey, true, true);
    if (r != 0) PushErrFirst(24060400, r, res, "Index");
    r = CloseAreaIndex(area, area->secondIndex, area->secondKey, true, false);
    if (r != 0) PushErrFirst(24061500, r, res, "Index2");

    if (area->fileMode == 2 && !skipHeader &&
        (area->recordsWritten || area->structureChanged || area->cacheChanged)) {
      uint8_t *h = g_header;
      // Read back from the file so that the header bytes not set below keep their values.
      if (!TableFileRead(area->tableFile, 0, h, 32)) {
        // error ids: 24061602
        PushErrFirst(LastIOResult == kOsReadError ? 24060600 : 24061602, 0, res, area->fileName);
      } else {
        int day, month, year;
        Today(day, month, year);
        // Stored as years since 1900, so 2024 becomes 124; OpenTable adds the 1900 back.
        h[1] = static_cast<uint8_t>(year - 1900);
        h[2] = static_cast<uint8_t>(month);
        h[3] = static_cast<uint8_t>(day);
        // The header length stays as the file has it: records start there.
        uint32_t headerLength = area->headerLength ? area->headerLength : 32u * area->fieldCount + 33u;
        PutLE16(h + 8, headerLength);
        PutLE16(h + 10, static_cast<uint32_t>(area->recordLength));
        int64_t size = TableFileSize(area->tableFile);
        int64_t count = (size > headerLength && area->recordLength > 0)
                            ? (size - headerLength) / area->recordLength : 0;
        PutLE32(h + 4, static_cast<uint32_t>(count));
        if (!area->structureChanged) {
          if (!TableFileWrite(area->tableFile, 0, h, 32)) PushErrFirst(24060800, 0, res, area->fileName);
        } else {
          // Header and field descriptors in one write: a failed one leaves the old names and
          // the old header together, never the one without the other.
          h[0] = TableVersionByte(*area);
          size_t n = std::min<size_t>(area->fields.size(), kMaxTableFields);
          std::copy_n(h, 32, g_descriptors);
          // Clears what the last table left in the shared buffer. The zeros also end names shorter
          // than 11 characters and fill the descriptor bytes that are not set.
          std::fill(g_descriptors + 32, g_descriptors + 32 + n * 32, 0);
          for (size_t i = 0; i < n; ++i) {
            const FieldDesc &f = area->fields[i];
            uint8_t *d = g_descriptors + 32 + i * 32;
            std::copy_n(f.name.begin(), std::min<size_t>(f.name.size(), 11), d);
            d[11] = static_cast<uint8_t>(f.type < 9 ? FieldTypeLetters[f.type] : 'C');
            d[16] = f.length;
            if (f.type == ftNumeric || f.type == ftPoint) d[17] = f.decimals;
          }
          // The end byte behind the last descriptor is not part of this write and stays as the
          // file has it.
          if (!TableFileWrite(area->tableFile, 0, g_descriptors, 32 + n * 32))
            PushErrFirst(24060900, 0, res, area->fileName);
        }
        // Writing the header made the table file newer. The times are matched again so that this
        // alone does not make a current key index look out of date.
        if (keyIndexCurrent) TakeTableFileTime(area->tableFile, keyIndex);
      }
    }
  }
  // Reached after errors above as well, so neither the buffers nor the file handle outlive the
  // call.
  FreeAreaBuffers(area);
  TableFileClose(area->tableFile);
  *area = WorkArea{};
  return res;
}

int32_t CloseWorkArea(WorkArea *&area, bool updateHeader) {
  int n = WorkAreaNumber(area);
  if (n == 0) return 0;
  // A base area is refused before anything is touched; the functions that may close one clear its
  // mark first.
  if (area->baseArea == 1) return PushErr(24020301, 0, area->fileName);
  int32_t res = 0;
  // While an error is pending the header is left as it stands on disk, even if the caller asked
  // for an update.
  int32_t r = CloseTableFile(area, ErrorPending() || !updateHeader);
  if (r != 0) PushErrFirst(24020100, r, res, "");
  // The area goes even when closing its file reported an error, so the caller's pointer is cleared
  // on this path whatever the result.
  delete area;
  WorkAreaTable[static_cast<size_t>(n)] = nullptr;
  area = nullptr;
  return res;
}

// Unlike ReleaseAreaExpressions, this gives up the places too, so entry numbers held from before
// are no longer valid.
void EmptyPrjList() {
  for (auto &e : PrjList) {
    if (e.expr) FreeExprHook(e.expr);
    e = PrjEntry{};
  }
  PrjList.clear();
}

int32_t CloseBaseWorkAreas(WorkArea *&area) {
  int32_t res = 0;
  bool varClosed = false;
  for (int i = 1; i <= kWorkAreaSlots; ++i) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (!a || a->baseArea != 1 || !a->HasTableFile()) continue;
    a->baseArea = 0;
    // Done while the area still exists, since the hook is handed the area itself.
    ReleaseChainedFieldSymbolsHook(a);
    // Copied because the area is deleted by the time an error would name the file.
    std::string file = a->fileName;
    // Compared before the close: that clears only the local pointer, and the caller's would go on
    // pointing to a deleted area.
    if (a == area) varClosed = true;
    int32_t r = CloseWorkArea(a, true);
    if (r != 0) PushErrFirst(24070100, r, res, file);
  }
  EmptyPrjList();
  AddAliasList.clear();
  AdmitLocalPrj = 0;
  if (varClosed) area = nullptr;
  return res;
}

int32_t CloseAllWorkAreas(WorkArea *&area) {
  int32_t res = 0;
  // Every table is closed even after a failure: stopping would drop the cached records
  // of the tables still open. The first failure is the result.
  for (int i = 1; i <= kWorkAreaSlots; ++i) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (!a) continue;
    a->baseArea = 0;
    // Must come before the close, since the default hook finds the area through its slot and would
    // find nothing once that is empty.
    int32_t r = ReleaseOwnerSymbolsHook(i);
    if (r != 0) PushErrFirst(24030200, r, res, "ALL");
    r = CloseWorkArea(a, true);
    if (r != 0) PushErrFirst(24030100, r, res, "");
  }
  EmptyPrjList();
  AddAliasList.clear();
  AdmitLocalPrj = 0;
  area = nullptr;
  return res;
}

// ---------------------------------------------------------------- create

int32_t CreateTableFile(WorkArea *area, const std::string &fileName, void *owner, bool reopen) {
  if (!area) return PushErr(24080501, 0, fileName);
  int n = static_cast<int>(area->fields.size());
  if (n < 1 || n > kMaxTableFields) return PushErr(24080501, 0, fileName);
  int32_t res = 0;
  area->fieldCount = static_cast<uint16_t>(n);
  // Makes CloseTableFile write the descriptors as well as the header when the area sits in the
  // work-area table.
  area->structureChanged = 1;
  area->fileName = fileName;
  int32_t recordLength = 1;
  for (auto &f : area->fields) {
    // Gives the offsets that OpenTable works out when it reads the file: lengths of 10 and 8 lead
    // to 2 and 12, and a record length of 19.
    f.offset = static_cast<uint16_t>(recordLength + 1);
    recordLength += f.length;
  }
  TableFileClose(area->tableFile);
  int32_t r = TableFileCreate(fileName, area->tableFile);
  if (r != 0) {
    PushErrFirst(24080100, r, res, fileName);
    return res;
  }
  area->recordLength = recordLength;
  // The reverse of the field count in OpenTable: 4 fields give 32 * 4 + 33 = 161 bytes.
  area->headerLength = static_cast<uint16_t>(32 * n + 33);
  area->recordCount = 0;
  area->fileMode = 2;
  // Filled with zeros, which also makes the record count in bytes 4 to 7 read as 0.
  std::vector<uint8_t> head(static_cast<size_t>(area->headerLength), 0);
  head[0] = TableVersionByte(*area);
  PutLE16(head.data() + 8, area->headerLength);
  PutLE16(head.data() + 10, static_cast<uint32_t>(recordLength));
  // The descriptors are written again at close; having them now keeps a file that is
  // never closed readable.
  for (int i = 0; i < n; ++i) {
    const FieldDesc &f = area->fields[static_cast<size_t>(i)];
    uint8_t *d = head.data() + 32 + i * 32;
    std::copy_n(f.name.begin(), std::min<size_t>(f.name.size(), 11), d);
    d[11] = static_cast<uint8_t>(f.type < 9 ? FieldTypeLetters[f.type] : 'C');
    d[16] = f.length;
    if (f.type == ftNumeric || f.type == ftPoint) d[17] = f.decimals;
  }
  // The last byte of the header: index 160 of 161 for 4 fields.
  head[static_cast<size_t>(32 + 32 * n)] = kHeaderEnd;
  if (!TableFileWrite(area->tableFile, 0, head.data(), head.size())) PushErrFirst(24080202, 0, res, fileName);
  // A table with a memo field comes with its memo file, or no reader can open it.
  bool memo = false;
  for (const FieldDesc &f : area->fields) memo = memo || f.type == ftMemo;
  r = CloseTableFile(area, ErrorPending());
  if (r != 0) PushErrFirst(24080300, r, res, fileName);
  // The memo file is made only after the table itself succeeded, so a failed create does not add
  // one.
  if (memo && res == 0) {
    std::string dbt = fileName;
    ForceExt(dbt, "DBT", 255);
    r = CreateEmptyMemoFile(dbt);
    if (r != 0) {
      LastIOResult = r;
      PushErrFirst(24080600, r, res, dbt);
    }
  }
  if (reopen && res == 0) {
    // OpenTable may change the pointer it is given, so it works on a copy. An area that is in the
    // table keeps its slot through the close above and is filled again here.
    WorkArea *target = area;
    r = OpenTable(fileName, target, false, true, owner, 0, 2);
    if (r != 0) PushErrFirst(24080400, r, res, fileName);
  }
  return res;
}

// ---------------------------------------------------------------- buffers

int32_t AllocTableBuffers() {
  try {
    PrjList.clear();
    // Taking the memory at the start reports a shortage here, and up to the reserved number
    // entries can be added without the list moving.
    PrjList.reserve(kPrjCapacity);
    AddAliasList.reserve(kAddAliasCapacity);
  } catch (const std::bad_alloc &) {
    return PushErr(24120100, 0, "PRJ");
  }
  PrjListExists = true;
  return 0;
}

void FreeTableBuffers() {
  // Releases the expressions first; shrinking the vector alone would only drop the pointers to
  // them.
  EmptyPrjList();
  PrjList.shrink_to_fit();
  PrjListExists = false;
}
