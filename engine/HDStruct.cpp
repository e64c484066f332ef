// Table structure creation and change. A changed table is rebuilt beside the old one and
// swapped in with a rename, so the table's name always holds a whole table.
#include "engine/HDStruct.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <new>

#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "platform/os/oschange.h"
#include "platform/os/osfile.h"
#include "platform/os/osfileset.h"
#include "platform/os/osnames.h"
#include "support/HSbytes.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/hserr2staged.h"

namespace {

bool CancelledEditor(void *, const std::string &, int32_t, std::string &, bool &changed) {
  changed = false;
  return false;
}

bool NeverFail(int) { return false; }

int32_t NoAppendRoutine(WorkArea *, const std::string &sourceName, void *) {
  return PushErr(29060101, 0, sourceName);
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> SplitComma(const std::string &line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t c = line.find(',', start);
    parts.push_back(Trim(std::string_view(line).substr(start, c == std::string::npos ? std::string::npos : c - start)));
    if (c == std::string::npos) break;
    start = c + 1;
  }
  return parts;
}

bool ParseInt(const std::string &s, int32_t &v) {
  if (s.empty()) return false;
  const char *b = s.data();
  if (*b == '+') ++b;
  auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

int32_t SyncFolderOf(const std::string &native) {
  size_t sep = native.find_last_of('/');
  std::string folder = sep == std::string::npos ? "." : (sep == 0 ? "/" : native.substr(0, sep));
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return OsErrorFromErrno(errno);
  int rc = OsSysFsync(fd);
  int err = errno;
  ::close(fd);
  return rc != 0 && err != EINVAL ? OsErrorFromErrno(err) : 0;
}

// Keeps setting 30 switched on for the duration of a change.
struct ShowDeletedOn {
  uint8_t saved = ShowDel;
  ShowDeletedOn() { ShowDel = 1; }
  ~ShowDeletedOn() { ShowDel = saved; }
};

}  // namespace

FieldListEditorFn FieldListEditorHook = CancelledEditor;
int32_t (*StructureAppendHook)(WorkArea *, const std::string &, void *) = NoAppendRoutine;
bool (*RewriteFaultHook)(int) = NeverFail;

// ---------------------------------------------------------------- safe replacement

std::string FolderOf(const std::string &fileName) {
  size_t sep = OsLastSeparator(fileName);
  return sep == std::string::npos ? std::string() : fileName.substr(0, sep + 1);
}

std::string WithoutExtension(const std::string &fileName) {
  size_t sep = OsLastSeparator(fileName);
  size_t dot = fileName.find_last_of('.');
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return fileName.substr(0, dot);
  return fileName;
}

bool FreeBackupName(const std::string &fileName, const std::string &prefix, std::string &backupName,
                    size_t maxLength) {
  std::string stem = WithoutExtension(fileName);
  for (int n = 1; n <= 99; ++n) {
    std::string candidate = stem + "." + prefix + std::to_string(n);
    // Cut before it is looked at: the name looked at is the name taken.
    if (maxLength > 0 && candidate.size() > maxLength) candidate.resize(maxLength);
    // A name that cannot be looked at may hold an older backup: it is not free.
    bool there = false;
    if (OsFileLookup(candidate, there) == 0 && !there && !OsFolderExists(candidate)) {
      backupName = candidate;
      return true;
    }
  }
  return false;
}

int32_t SyncFileToDisk(const std::string &fileName) {
  OsFile f;
  int32_t r = f.Open(fileName, kOsReadWrite);
  if (r == 0) r = f.Sync();
  if (r == 0) r = f.Close();
  return r;
}

int32_t ReplaceTableFile(const std::string &tableFile, const std::string &newFile, const std::string &backupName) {
  int32_t r = SyncFileToDisk(newFile);
  if (r != 0) return r;
  if (RewriteFaultHook(rpRecordsCopied)) return kOsWriteError;
  std::string tableNative, backupNative, newNative;
  r = OsResolveExisting(tableFile, tableNative, OsWant::File);
  if (r == 0) r = OsResolveExisting(newFile, newNative, OsWant::File);
  if (r == 0) r = OsResolveForCreate(backupName, backupNative);
  // A table that may not be replaced (another's in a sticky folder) is refused before its
  // backup is made: that second name of another's file could not be taken away again.
  if (r == 0) r = OsMayReplace(tableFile);
  if (r != 0) return r;
  // The backup is a second name of the old file; a copy where links are not possible.
  r = OsLinkOrCopyFile(tableFile, backupName);
  if (r != 0) return r;
  r = SyncFileToDisk(backupName);
  if (r == 0) r = SyncFolderOf(backupNative);
  if (r == 0 && RewriteFaultHook(rpBackupMade)) r = kOsWriteError;
  if (r == 0) r = OsReplaceWith(newNative, tableFile);
  if (r != 0) {
    // The table still holds the old data under its name; the spare backup name goes, so a
    // failure leaves the folder as it was.
    OsSysUnlink(backupNative.c_str());
    return r;
  }
  // The point of no return: the table's name holds the new table. A folder sync that fails
  // now cannot undo that; the job goes on as done.
  SyncFolderOf(tableNative);
  RewriteFaultHook(rpReplaced);
  return 0;
}

std::vector<IndexToRebuild> IndexesToRebuild(const WorkArea *area) {
  std::vector<IndexToRebuild> list;
  if (!area) return list;
  for (IndexHandle *ix : {area->masterIndex, area->secondIndex}) {
    if (!ix) continue;
    IndexToRebuild o;
    o.fileName = IndexHooks.fileName(ix);
    if (o.fileName.empty()) o.fileName = ix->file.name;
    o.keyText = IndexKeyExprText(ix->header);
    o.keyLength = ix->header.keyLength;
    o.second = ix == area->secondIndex;
    if (!o.fileName.empty()) list.push_back(o);
  }
  return list;
}

namespace {
// An index file not built again still holds the old record numbers: its signature is set to
// unfinished, so no open takes it and INDEX ON builds it anew; one that cannot be marked goes.
// 0, or the I/O result when it can be neither marked nor removed.
int32_t SetStaleIndexAside(const std::string &fileName) {
  // A folder in the file's place holds no index an open could take.
  if (OsFolderExists(fileName)) return 0;
  OsFile f;
  int32_t r = f.Open(fileName, kOsReadWrite);
  if (NotThereResult(r)) return 0;
  if (r == 0) {
    uint8_t signature[4];
    PutLE32(signature, kIndexUnfinished);
    size_t put = 0;
    r = f.Seek(0);
    if (r == 0) r = f.Write(signature, sizeof signature, put);
    if (r == 0 && put < sizeof signature) r = kOsWriteError;
    if (r == 0) r = f.Sync();
    const int32_t c = f.Close();
    if (r == 0) r = c;
  }
  if (r == 0) return 0;
  const int32_t d = OsDeleteFile(fileName);
  return d == 0 || NotThereResult(d) ? 0 : r;
}
}  // namespace

bool SetStaleIndexesAside(const std::vector<IndexToRebuild> &indexes) {
  bool left = false;
  for (const IndexToRebuild &o : indexes) {
    // error ids: 29070202
    if (const int32_t s = SetStaleIndexAside(o.fileName); s != 0) {
      LastIOResult = s;
      PushErr(29070202, 0, o.fileName);
      left = true;
    }
  }
  return left;
}

int32_t RebuildIndexFiles(WorkArea *area, const std::vector<IndexToRebuild> &indexes, void *owner, bool *staleLeft) {
  int32_t res = 0;
  if (staleLeft) *staleLeft = false;
  for (const IndexToRebuild &o : indexes) {
    IndexHandle *&ix = o.second ? area->secondIndex : area->masterIndex;
    NExType *&key = o.second ? area->secondKey : area->masterKey;
    // The header holds the built length (the given length plus one); keys go in as typed,
    // as INDEX ON and the record writes put them.
    const int32_t given = o.keyLength > 1 ? o.keyLength - 1 : 0;
    int32_t r = BuildIndex(area, ix, key, owner, 2, false, false, given, o.fileName, o.keyText, true);
    if (r == 0) r = OpenAreaIndex(area, ix, key, false, false, o.fileName, false, false);
    if (r == 0) continue;
    PushErrFirst(29070100, r, res, o.fileName);
    if (!ix && SetStaleIndexesAside({o}) && staleLeft) *staleLeft = true;
  }
  return res;
}

int32_t StoreHeaderRecordCount(const std::string &tableFile) {
  OsFile f;
  int32_t r = f.Open(tableFile, kOsReadWrite);
  if (r != 0) return r;
  uint8_t h[12] = {};
  size_t got = 0;
  r = f.Read(h, sizeof h, got);
  if (r == 0 && got < sizeof h) r = kOsReadError;
  int64_t size = 0;
  if (r == 0) r = f.Size(size);
  if (r != 0) return r;
  int64_t headerLength = GetLE16(h + 8);
  int64_t recordLength = GetLE16(h + 10);
  int64_t count = (size > headerLength && recordLength > 0) ? (size - headerLength) / recordLength : 0;
  if (count > kMaxTableRecords) count = kMaxTableRecords;
  uint8_t c[4];
  PutLE32(c, static_cast<uint32_t>(count));
  size_t put = 0;
  r = f.Seek(4);
  if (r == 0) r = f.Write(c, 4, put);
  if (r == 0 && put < 4) r = kOsWriteError;
  if (r == 0) r = f.Sync();
  int32_t rc = f.Close();
  return r != 0 ? r : rc;
}

int32_t RenameToFreeBackup(const std::string &fileName, size_t maxLength, const std::string &prefix) {
  bool there = false;
  if (int32_t r = OsFileLookup(fileName, there)) return PushErr(29050100, OsStepFailed(OsStep::Look, r), fileName);
  if (!there) return 0;
  std::string backup;
  if (!FreeBackupName(fileName, prefix, backup, maxLength)) return 0;
  int32_t r = RenameFileTo(fileName, backup);
  if (r != 0) return PushErr(29050100, r, fileName + "/" + backup);
  return 0;
}

// ---------------------------------------------------------------- field lists

void CheckFieldItem(FieldItem &item, bool withLengths) {
  int t = item.type <= ftMemo ? static_cast<int>(item.type) : static_cast<int>(ftChar);
  if (withLengths) {
    if (item.length > kFieldMaxLength[t] || item.length < 0 || t == ftDate || t == ftLogical || t == ftMemo)
      item.length = kFieldDefaultLength[t];
  }
  if (t == ftNumeric && item.length > 2) {
    if (item.decimals < 0 || item.decimals > item.length - 2) item.decimals = 0;
  } else {
    item.decimals = 0;
  }
}

std::string FieldItemLine(const FieldItem &item, bool withLengths) {
  std::string line = item.name + "," + FieldTypeLetters[item.type <= ftMemo ? item.type : 0];
  if (withLengths) {
    line += "," + std::to_string(item.length);
    if (item.type == ftNumeric) line += "," + std::to_string(item.decimals);
  }
  return line;
}

void FieldsToItems(const WorkArea *area, std::vector<FieldItem> &items) {
  items.clear();
  for (int i = 1; i <= area->fieldCount && i <= static_cast<int>(area->fields.size()); ++i) {
    const FieldDesc &f = area->Field(i);
    FieldItem it;
    it.name = f.name;
    switch (FieldTypeLetters[f.type < 9 ? f.type : 0]) {
      case 'N': it.type = ftNumeric; break;
      case 'D': it.type = ftDate; break;
      case 'L': it.type = ftLogical; break;
      case 'M': it.type = ftMemo; break;
      default: it.type = ftChar; break;
    }
    it.length = f.length;
    it.decimals = it.type == ftNumeric ? f.decimals : 0;
    items.push_back(it);
  }
}

void RenameClashingFields(WorkArea *area) {
  int n = static_cast<int>(area->fields.size());
  for (int i = 1; i <= n; ++i) {
    FieldDesc &f = area->Field(i);
    if (IsReservedWord(f.name)) f.name = "_FIELD_" + std::to_string(i);
    for (int j = i + 1; j <= n; ++j)
      if (SameFieldName(area->Field(j).name, f.name)) area->Field(j).name = "_FIELD_" + std::to_string(j);
  }
}

void ItemsToFields(WorkArea *area, const std::vector<FieldItem> &items, int count) {
  area->fields.assign(static_cast<size_t>(count), FieldDesc{});
  for (int i = 0; i < count; ++i) {
    const FieldItem &it = items[static_cast<size_t>(i)];
    FieldDesc &f = area->fields[static_cast<size_t>(i)];
    f.name = UpperCopy(it.name);
    if (f.name.size() > 11) f.name.resize(11);
    f.type = it.type <= ftMemo ? it.type : static_cast<uint8_t>(ftChar);
    f.length = static_cast<uint8_t>(std::clamp<int32_t>(it.length, 0, 255));
    f.decimals = static_cast<uint8_t>(std::clamp<int32_t>(it.decimals, 0, 255));
  }
  area->fieldCount = static_cast<uint16_t>(count);
  RenameClashingFields(area);
}

int32_t EditFieldList(std::vector<FieldItem> &items, int &count, bool withLengths, void *owner,
                      const std::string &extraLine, const std::string &title) {
  std::string text;
  for (int i = 0; i < count && i < static_cast<int>(items.size()); ++i)
    text += FieldItemLine(items[static_cast<size_t>(i)], withLengths) + "\r\n";
  bool changed = false;
  if (!extraLine.empty()) {
    text += extraLine + "\r\n";
    changed = true;
  } else {
    // messages: 229, 230
    bool ok = FieldListEditorHook(owner, title, withLengths ? 230 : 229, text, changed);
    if (!ok) return PushErr(kFieldListCancelled, 0, title);
    // OK without a change: nothing to do, told apart from a cancel.
    if (!changed) return PushErr(kFieldListUnchanged, 0, title);
  }

  std::vector<FieldItem> read;
  int linesRead = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    pos = eol == std::string::npos ? text.size() + 1 : eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty()) break;
    ++linesRead;
    std::vector<std::string> parts = SplitComma(line);
    FieldItem it;
    it.name = parts[0];
    if (parts.size() < 2) return PushErr(29010400, 0, line);
    if (parts[1].empty()) return PushErr(29011101, 0, line);
    switch (UpperOemChar(parts[1][0])) {
      case 'C': it.type = ftChar; break;
      case 'D': it.type = ftDate; break;
      case 'L': it.type = ftLogical; break;
      case 'M': it.type = ftMemo; break;
      case 'N': it.type = ftNumeric; break;
      default: return PushErr(29010501, 0, line);
    }
    if (withLengths) {
      if (parts.size() < 3 || !ParseInt(parts[2], it.length)) return PushErr(29010600, 0, line);
      if (it.type == ftNumeric && parts.size() >= 4 && !parts[3].empty() && !ParseInt(parts[3], it.decimals))
        return PushErr(29010700, 0, line);
    } else {
      // Without lengths the line keeps the length of the field it stands for.
      size_t k = read.size();
      if (k < items.size() && k < static_cast<size_t>(count)) {
        it.length = items[k].length;
        it.decimals = items[k].decimals;
      } else {
        it.length = 1;
      }
    }
    if (it.name.empty() || it.length == 0) continue;
    if (read.size() >= static_cast<size_t>(kMaxFieldItems)) return PushErr(29010801, 0, line);
    CheckFieldItem(it, withLengths);
    read.push_back(std::move(it));
  }
  if (!withLengths && static_cast<int>(read.size()) != count)
    return PushErr(29010901, 0, std::to_string(linesRead + 1));
  if (read.empty()) return PushErr(29011001, 0, title);
  items = std::move(read);
  count = static_cast<int>(items.size());
  return 0;
}

// ---------------------------------------------------------------- structure changes

int32_t ModifyStructure(WorkArea *&area, std::string fileName, bool newTable, const std::string &extraLine,
                        void *owner, int itemCount, const std::vector<FieldItem> *givenItems, bool noEditor) {
  ShowDeletedOn showDeleted;
  int32_t res = 0, r = 0;
  if (!area || (!newTable && !area->HasTableFile())) return PushErr(29030101, 0, fileName);
  if (area->fileMode != 2) return PushErr(29030201, 0, area->fileName);
  if (area->baseArea == 1) return PushErr(29030301, 0, area->fileName);

  std::vector<FieldItem> items;
  int count = 0;
  if (itemCount > 0 && givenItems) {
    count = std::min<int>(itemCount, static_cast<int>(givenItems->size()));
    items.assign(givenItems->begin(), givenItems->begin() + count);
  } else {
    if (newTable) {
      items.push_back(FieldItem{"KEYFLD", ftNumeric, 10, 0});
      count = 1;
    } else {
      FieldsToItems(area, items);
      count = static_cast<int>(items.size());
      fileName = area->fileName;
    }
    if (!noEditor || !extraLine.empty()) {
      // The caption shows the name as spelled on disk; the work goes on with the table's name.
      r = EditFieldList(items, count, true, owner, extraLine, newTable ? fileName : ShownFileName(area));
      if (r != 0) {
        PushErrFirst(29030600, r, res, fileName);
        return res;
      }
    }
  }
  if (count < 1) return PushErr(29030700, 0, fileName);
  items.resize(static_cast<size_t>(count));

  if (newTable) {
    WorkArea *temp = nullptr;
    r = AllocWorkArea(temp, 0);
    if (r != 0) {
      PushErrFirst(29030500, r, res, fileName);
      return res;
    }
    ItemsToFields(temp, items, count);
    r = CreateTableFile(temp, fileName, owner, false);
    if (r != 0) PushErrFirst(29030800, r, res, fileName);
    if (IsOpenWorkArea(temp)) CloseWorkArea(temp, false);
    if (res != 0) return res;
    if (IsOpenWorkArea(area) && area->HasTableFile()) {
      if ((r = WriteCacheBeforeClose(area)) != 0) {
        PushErrFirst(29030900, r, res, fileName);
        return res;
      }
      r = CloseWorkArea(area, true);
      if (r != 0) PushErrFirst(29030900, r, res, fileName);
    }
    if (!IsOpenWorkArea(area)) area = nullptr;
    r = OpenTable(fileName, area, false, true, owner, 0, 2);
    if (r != 0) PushErrFirst(29031000, r, res, fileName);
    return res;
  }

  // The new file is built in the table's own folder, so the final rename never has to
  // cross file systems.
  const std::string oldName = area->fileName;
  const std::vector<IndexToRebuild> indexes = IndexesToRebuild(area);
  // The folder keeps its case: an upper-cased one is found again by a search on every use.
  const std::string tempName = std::string(FolderOf(oldName)) + "$$TEMP.DBF";
  std::string backup;
  // Replacing the table without a backup would lose the old data for good.
  if (!FreeBackupName(oldName, "~DBF", backup)) return PushErr(29031501, 0, oldName);
  r = RebuildTableInto(area, items, tempName, owner);
  if (r != 0) {
    NameStagedTable(tempName, oldName);
    return r;
  }
  // A memo file made for the first memo field goes beside the table before the table
  // names it; a table that has one keeps it, the block numbers copied point into it.
  const std::string tempMemo = WithoutExtension(tempName) + ".DBT", memo = WithoutExtension(oldName) + ".DBT";
  bool madeMemo = false, hasTempMemo = false, hasMemo = false;
  r = OsFileLookup(tempMemo, hasTempMemo);
  if (r == 0 && hasTempMemo) r = OsFileLookup(memo, hasMemo);
  if (r == 0 && hasTempMemo && hasMemo) {
    EraseFileQuiet(tempMemo);
  } else if (r == 0 && hasTempMemo) {
    // The new table's memo field needs its memo file: without it the change is not made.
    r = RenameFileTo(tempMemo, memo);
    if (r != 0) r = LastIOResult != 0 ? LastIOResult : kOsWriteError;
    madeMemo = r == 0;
  }
  if (r == 0) r = ReplaceTableFile(oldName, tempName, backup);
  const bool replaced = r == 0;
  if (!replaced) {
    LastIOResult = r;
    PushErrFirst(29031600, r, res, oldName + "/" + FileNamePart(backup));
    EraseFileQuiet(tempName);
    EraseFileQuiet(tempMemo);
    if (madeMemo) EraseFileQuiet(memo);
    NameStagedTable(tempName, oldName);
  }
  // Whether or not it changed, the table is opened again under its name. Once the new table
  // holds the name the change is done: what fails after it is told as a warning naming it.
  WorkArea *again = IsOpenWorkArea(area) ? area : nullptr;
  r = OpenTable(oldName, again, false, true, owner, 0, 2);
  if (r != 0) {
    PushErrFirst(29031700, r, res, oldName);
    // The index files of the replaced table are not built again.
    // error ids: 29032004, 29032202
    if (replaced && SetStaleIndexesAside(indexes)) {
      PushHeadline(29032202, oldName);
      return 29032202;
    }
    if (replaced) PushHeadline(29032004, oldName);
  }
  area = again;
  if (r == 0 && !replaced) {
    // The old table with the index files as they were: nothing of the folder changed.
    for (const IndexToRebuild &o : indexes)
      OpenAreaIndex(area, o.second ? area->secondIndex : area->masterIndex, o.second ? area->secondKey : area->masterKey,
                    false, false, o.fileName, false, false);
  } else if (r == 0 && !indexes.empty()) {
    bool staleLeft = false;
    r = RebuildIndexFiles(area, indexes, owner, &staleLeft);
    if (r != 0) {
      PushErrFirst(29031900, r, res, oldName);
      // An index file left with the old record numbers is an error, not a warning.
      // error ids: 29032104, 29032202
      PushHeadline(staleLeft ? 29032202 : 29032104, oldName);
      if (staleLeft) return 29032202;
    }
  }
  return replaced ? 0 : res;
}

int32_t RebuildTableInto(WorkArea *&area, const std::vector<FieldItem> &items, const std::string &newFile,
                         void *owner) {
  ShowDeletedOn showDeleted;
  int32_t res = 0, r = 0;
  if (!area || !area->HasTableFile()) return PushErr(29030101, 0, newFile);
  const std::string oldName = area->fileName;
  const uint8_t oldMode = area->fileMode;
  const std::vector<IndexToRebuild> indexes = IndexesToRebuild(area);
  WorkArea *temp = nullptr;
  r = AllocWorkArea(temp, 0);
  if (r != 0) {
    PushErrFirst(29030500, r, res, oldName);
    return res;
  }
  ItemsToFields(temp, items, static_cast<int>(std::min<size_t>(items.size(), kMaxFieldItems)));
  auto dropNew = [&]() {
    if (IsOpenWorkArea(temp)) CloseWorkArea(temp, false);
    temp = nullptr;
    EraseFileQuiet(newFile);
    EraseFileQuiet(WithoutExtension(newFile) + ".DBT");
  };
  r = CreateTableFile(temp, newFile, owner, true);
  if (r != 0) {
    PushErrFirst(29031100, r, res, newFile);
    dropNew();
    return res;
  }
  if (area->recordCount > 0) {
    // Closed first, the old table is read without its index: records keep their numbers.
    r = WriteCacheBeforeClose(area);
    if (r == 0) r = CloseTableFile(area, false);
    if (r != 0) PushErrFirst(29031400, r, res, oldName);
    if (r == 0) r = StructureAppendHook(temp, oldName, owner);
    if (r != 0) {
      PushErrFirst(29031200, r, res, oldName);
      if (IsOpenWorkArea(temp)) CloseTableFile(temp, true);
      dropNew();
      // The append closes the old table when it fails half-way; it is reopened as it was.
      if (!IsOpenWorkArea(area) || !area->HasTableFile()) {
        WorkArea *again = IsOpenWorkArea(area) ? area : nullptr;
        if (OpenTable(oldName, again, false, true, owner, 0, oldMode) == 0) {
          area = again;
          for (const IndexToRebuild &o : indexes)
            OpenAreaIndex(area, o.second ? area->secondIndex : area->masterIndex,
                          o.second ? area->secondKey : area->masterKey, false, false, o.fileName, false, false);
        }
      }
      return res;
    }
  }
  r = CloseTableFile(temp, false);
  if (r != 0) PushErrFirst(29031300, r, res, newFile);
  if (res == 0 && IsOpenWorkArea(area) && area->HasTableFile()) {
    r = CloseTableFile(area, false);
    if (r != 0) PushErrFirst(29031400, r, res, oldName);
  }
  if (IsOpenWorkArea(temp)) CloseWorkArea(temp, false);
  if (res != 0) {
    EraseFileQuiet(newFile);
    EraseFileQuiet(WithoutExtension(newFile) + ".DBT");
  }
  return res;
}

bool CreateLeftAsItWas(int32_t r) {
  const int32_t cause = ErrorCauseId();
  const bool asItWas = (r == kTableThereListFailed && (cause == kFieldListUnchanged || cause == kFieldListCancelled)) ||
                       (r == kNewTableListFailed && cause == kFieldListCancelled);
  if (asItWas) ClearErrorStack();
  return asItWas;
}

int32_t CreateNewTable(WorkArea *&area, const std::string &fileName, void *&owner, bool noEditor) {
  int32_t res = 0;
  std::string name = fileName;
  int32_t r = NormalizeNewTableName(name);
  if (r != 0) {
    PushErrFirst(29040200, r, res, fileName);
    return res;
  }
  // A table that is open already stays open where it is.
  const bool openBefore = WorkAreaOfFile(name, true) != 0;
  WorkArea *probe = nullptr;
  r = OpenTable(name, probe, false, true, owner, 0, 2);
  if (r != 0) {
    // A file of the name that does not open as a table is kept: an empty table written
    // over it would lose whatever it holds.
    // So is a name that cannot be looked at.
    bool there = true;
    if (OsFileLookup(name, there) != 0 || there) {
      PushErrFirst(29040800, r, res, name);
      return res;
    }
    ClearErrorStack();
    WorkArea *temp = nullptr;
    r = AllocWorkArea(temp, 0);
    if (r != 0) {
      PushErrFirst(29040100, r, res, name);
      return res;
    }
    temp->fileName = name;
    temp->fileMode = 2;
    WorkArea *made = temp;
    r = ModifyStructure(made, name, true, std::string(), owner, 0, nullptr, noEditor);
    if (r != 0) PushErrFirst(kNewTableListFailed, r, res, name);
    // ModifyStructure opens the new table into the area it was given: close it there.
    if (IsOpenWorkArea(temp)) {
      r = CloseWorkArea(temp, true);
      if (r != 0) PushErrFirst(29040500, r, res, name);
    }
    if (made && made != temp && IsOpenWorkArea(made)) CloseWorkArea(made, true);
    if (res != 0) return res;
    r = OpenTable(name, area, false, true, owner, 0, 2);
    if (r != 0) PushErrFirst(29040600, r, res, name);
    return res;
  }
  WorkArea *open = probe;
  r = ModifyStructure(open, std::string(), false, std::string(), owner, 0, nullptr, false);
  if (r != 0) PushErrFirst(kTableThereListFailed, r, res, name);
  if (!openBefore && open && IsOpenWorkArea(open) && open != area) {
    r = CloseWorkArea(open, res == 0);
    if (r != 0) PushErrFirst(29040300, r, res, name);
  }
  return res;
}

int32_t EditStructure(WorkArea *&area, void *&owner) {
  int32_t res = 0;
  if (!area || !area->HasTableFile()) return PushErr(29020101, 0, "");
  if (area->fileMode != 2) return PushErr(29020201, 0, area->fileName);
  if (area->baseArea == 1) return PushErr(29020301, 0, area->fileName);
  std::vector<FieldItem> items;
  FieldsToItems(area, items);
  int count = static_cast<int>(items.size());
  std::string name = area->fileName;
  const std::string shown = ShownFileName(area);
  size_t sep = OsLastSeparator(shown);
  std::string title = sep == std::string::npos ? shown : shown.substr(sep + 1);
  int32_t r = EditFieldList(items, count, false, owner, std::string(), title);
  if (r != 0) {
    PushErrFirst(29020500, r, res, name);
    return res;
  }
  // Marks and records the cache holds go first: the names are written as the table closes.
  if ((r = WriteCacheBeforeClose(area)) != 0) {
    PushErrFirst(29020600, r, res, name);
    return res;
  }
  std::vector<FieldDesc> old = area->fields;
  ItemsToFields(area, items, count);
  // Only names and types change; the bytes stay where they are.
  for (size_t i = 0; i < area->fields.size() && i < old.size(); ++i) {
    area->fields[i].length = old[i].length;
    area->fields[i].offset = old[i].offset;
    if (area->fields[i].type != ftNumeric) area->fields[i].decimals = 0;
    else if (old[i].type == ftNumeric) area->fields[i].decimals = old[i].decimals;
  }
  area->structureChanged = 1;
  r = CloseTableFile(area, false);
  if (r != 0) PushErrFirst(29020600, r, res, name);
  const bool written = res == 0;
  r = OpenTable(name, area, false, true, owner, 0, 2);
  if (r != 0) {
    PushErrFirst(29020700, r, res, name);
    // The new names are in the file: done, the table named.
    // error ids: 29020804
    if (written) {
      PushHeadline(29020804, name);
      return 0;
    }
  }
  return res;
}
