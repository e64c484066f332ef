// COPY STRUCTURE TO, COPY TO, COMPRESS TO and PACK. Records are copied with
// AppendFromFile; PACK builds the packed table beside the old one and swaps it in, so the
// table's name always holds a whole table.
#include <filesystem>
#include <memory>
#include <new>

#include "commands/hdapp4.h"
#include "engine/HDIO.h"
#include "engine/HDIndx3.h"
#include "engine/HDStruct.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "platform/os/osfile.h"
#include "platform/os/osfileset.h"
#include "support/HSDsk17.h"
#include "support/HSTxt4.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/hserr2staged.h"

namespace {

bool HasMemoField(const std::vector<FieldDesc> &fields) {
  for (const FieldDesc &f : fields)
    if (f.type == ftMemo) return true;
  return false;
}

// The memo pointers of a copied table point into the source's memo file: the temporary
// copy gets the memo file too, in place of the empty one it was made with.
int32_t CopyMemoFile(const std::string &sourceTable, const std::string &tempTable) {
  std::string from = WithoutExtension(sourceTable) + ".DBT";
  std::string to = WithoutExtension(tempTable) + ".DBT";
  bool there = false;
  // A memo file that cannot be looked for is no missing one: the copy's memos would be lost.
  if ((LastIOResult = OsFileLookup(from, there)) != 0) return PushErr(26061702, 0, from);
  if (!there) return 0;
  LastIOResult = OsCopyFile(from, to, false);
  return LastIOResult != 0 ? PushErr(26061702, 0, to) : 0;
}

// Table names are upper case; the files are found whatever their case.
bool SameFile(const std::string &a, const std::string &b) {
  std::string na, nb;
  if (OsResolveExisting(a, na, OsWant::File) != 0 || OsResolveExisting(b, nb, OsWant::File) != 0) return false;
  std::error_code ec;
  return std::filesystem::equivalent(na, nb, ec);
}

// What an existing target becomes, by the output mode: refused, kept as .SIK (keepSik: when
// the new one goes in), or asked about. 0 when the target may be written; otherwise the
// pushed id.
int32_t MakeRoomForTarget(const std::string &name, int outputMode, void *owner, bool &keepSik) {
  keepSik = false;
  bool there = false;
  // error ids: 26050500
  if (int32_t r = OsFileLookup(name, there)) return PushErr(26050500, OsStepFailed(OsStep::Look, r), name);
  if (!there) return 0;
  switch (outputMode) {
    case omRefuse: return PushErr(26050401, 0, name);
    case omOverwrite:
    case omBackup:
      keepSik = true;
      return 0;
    case omRefuseQuiet: return PushErr(26050609, 0, name);
    default: {
      uint8_t answer = kFileAnswerCancel;
      // messages: 224
      AskExistingFile(owner, name, 0, answer, 224, nullptr);
      if (answer == kFileAnswerCancel) return PushErr(26050705, 0, name);
      return 0;
    }
  }
}

// The target in place is kept as .SIK when the set goes in (an older .SIK gives way), and a
// memo file in place that the set replaces as its first free ~DBT backup.
int32_t KeepTarget(OsFileSet &set, const std::string &name, bool keepSik) {
  std::string backup;
  const std::string memo = WithoutExtension(name) + ".DBT";
  std::string sik = name;
  ForceExt(sik, "SIK", 255);
  bool newMemo = false, oldMemo = false, oldTable = false, oldSik = false;
  // Each answer decides what is kept or deleted: a look that fails stops the job here.
  for (const auto &[file, there] : {std::pair{set.Path(FileNamePart(memo)), &newMemo}, std::pair{memo, &oldMemo},
                                    std::pair{name, &oldTable}, std::pair{sik, &oldSik}})
    if (int32_t r = OsFileLookup(file, *there)) return PushErr(26050500, OsStepFailed(OsStep::Look, r), file);
  if (newMemo && oldMemo && FreeBackupName(memo, "~DBT", backup)) set.KeepAs(memo, backup);
  if (!keepSik || !oldTable) return 0;
  if (!oldSik) {
    set.KeepAs(name, sik);
    return 0;
  }
  // An older .SIK gives way only as the set goes in: the target's second name joins the set as
  // its .SIK, so a set refused leaves both as they were.
  std::string old;
  int32_t r = OsResolveExisting(name, old, OsWant::File);
  if (r == 0) r = OsWhereLinksLead(old);
  if (r == 0) r = OsLinkOrCopyFile(OsToSystemName(old), set.Path(FileNamePart(sik)));
  return r != 0 ? PushErr(26050500, r, name) : 0;
}

// What was pushed about a file in the set's hidden folder names the file in place it was for.
void NameStagedSet(const OsFileSet &set, const std::string &table) {
  NameStagedTable(set.Path(FileNamePart(table)), table);
  NameStagedFolderAs(set.Path(""), FolderOf(table));
}

// The structure of area as an empty table under name.
int32_t CreateStructureCopy(WorkArea *area, const std::string &name, void *owner) {
  int32_t res = 0;
  WorkArea *copy = nullptr;
  int32_t r = AllocWorkArea(copy, 0);
  if (r != 0) {
    PushErrFirst(26050800, r, res, name);
    return res;
  }
  try {
    copy->fields = area->fields;
    copy->fieldCount = area->fieldCount;
    copy->recordLength = area->recordLength;
    copy->headerLength = area->headerLength;
    copy->headerDate = area->headerDate;
    copy->recordCount = 0;
  } catch (const std::bad_alloc &) {
    PushErrFirst(26050900, 0, res, name);
  }
  if (res == 0) {
    r = CreateTableFile(copy, name, owner, false);
    if (r != 0) PushErrFirst(26051000, r, res, name);
  }
  CloseWorkArea(copy, false);
  return res;
}

// A set told in place whose files partly wait in its hidden folder: the job is done, and says
// so, since other programs and a backup see the old files until the next open of a member.
void WarnOfWaitingFiles(const OsFileSet &set, int32_t id, const std::string &name) {
  if (set.Waiting() == 0) return;
  LastIOResult = set.Waiting();
  // The file that waits, not the table, which may be in.
  PushHeadline(id, set.Refused().empty() ? name : set.Refused());
}

// The finished copy and its memo file take the target's names together: the copy is moved
// into the target's file set, an older memo file of the target's name is kept as a backup,
// and the set goes in whole. 0, or the pushed id.
int32_t PutCopyInPlace(OsFileSet &set, const std::string &temp, const std::string &name, bool withMemo,
                       bool keepSik) {
  if (RewriteFaultHook(rpRecordsCopied)) return PushErr(26061900, kOsWriteError, name);
  if (int32_t r = RenameFileTo(temp, set.Path(FileNamePart(name))); r != 0) return PushErr(26061900, r, name);
  if (withMemo) {
    const std::string tempMemo = WithoutExtension(temp) + ".DBT", memo = WithoutExtension(name) + ".DBT";
    bool there = false;
    if ((LastIOResult = OsFileLookup(tempMemo, there)) != 0) return PushErr(26061702, 0, memo);
    if (there && RenameFileTo(tempMemo, set.Path(FileNamePart(memo))) != 0)
      return PushErr(26061702, 0, memo);
  }
  if (int32_t id = KeepTarget(set, name, keepSik)) return id;
  if (int32_t r = set.Commit())
    return PushErr(26062000, OsStepFailed(OsStep::PutSetInPlace, r), set.Refused().empty() ? name : set.Refused());
  // error ids: 26062206
  WarnOfWaitingFiles(set, 26062206, name);
  return 0;
}

}  // namespace

int32_t CopyRecordsTo(WorkArea *source, const std::string &targetName, NExType *condition, void *owner,
                      int progressMode, int format, bool copyMemos) {
  int32_t res = 0;
  // Without a table to copy from, the target would be asked to append a file of no name.
  if (!source || !IsOpenWorkArea(source) || !source->HasTableFile()) return PushErr(26040501, 0, targetName);
  std::string name = targetName;
  int32_t r = NormalizeTableName(name);
  if (r != 0) {
    PushErrFirst(26040100, r, res, targetName);
    return res;
  }
  bool wasOpen = WorkAreaOfFile(name, false) != 0;
  WorkArea *target = nullptr;
  r = OpenTable(name, target, false, false, owner, 0, 2);
  if (r != 0) {
    PushErrFirst(26040200, r, res, name);
    return res;
  }
  r = AppendFromFile(target, source ? source->fileName : std::string(), condition, owner, progressMode, format,
                     copyMemos);
  if (r != 0) PushErrFirst(26040300, r, res, name);
  // Closed also when the append failed or was cancelled: a target left open would keep its
  // name taken, and the next COPY would be refused as a table already open.
  if (!wasOpen && IsOpenWorkArea(target)) {
    r = CloseWorkArea(target, true);
    if (r != 0 && res == 0) PushErrFirst(26040400, r, res, name);
  }
  return res;
}

int32_t CopyStructure(WorkArea *&area, const std::string &targetName, int outputMode, void *owner) {
  int32_t res = 0;
  if (!area || !IsOpenWorkArea(area)) return PushErr(26050101, 0, targetName);
  if (!area->HasTableFile() && area->fields.empty()) return PushErr(26050201, 0, targetName);
  std::string name = targetName;
  int32_t r = NormalizeNewTableName(name);
  if (r != 0) {
    PushErrFirst(26050300, r, res, targetName);
    return res;
  }
  // The table's own file would be renamed away under it and left empty.
  if (area->HasTableFile() && SameFile(name, area->fileName)) return PushErr(26051101, 0, name);
  bool keepSik = false;
  if (int32_t id = MakeRoomForTarget(name, outputMode, owner, keepSik); id != 0) return id;
  // Made beside the target and put in place with its memo file when whole.
  OsFileSet set;
  if (r = set.Begin(name); r != 0) {
    // error ids: 26051301
    if (set.Refused().empty() && NotThereResult(r)) return PushErr(26051301, 0, FolderOf(name));
    // A set left there that cannot be finished: the file that refused, with the disk's answer.
    return PushErr(26051000, OsStepFailed(OsStep::PrepareSet, r), set.Refused().empty() ? name : set.Refused());
  }
  // What a failing step pushed about the new files names the person's table, not the hidden folder.
  const auto named = [&](int32_t id) {
    if (id != 0) NameStagedSet(set, name);
    return id;
  };
  if (int32_t id = named(CreateStructureCopy(area, set.Path(FileNamePart(name)), owner))) return id;
  if (int32_t id = named(KeepTarget(set, name, keepSik))) return id;
  if (r = set.Commit(); r != 0)
    return PushErr(26051000, OsStepFailed(OsStep::PutSetInPlace, r), set.Refused().empty() ? name : set.Refused());
  // error ids: 26051206
  WarnOfWaitingFiles(set, 26051206, name);
  return 0;
}

int32_t CopyTable(WorkArea *area, const std::string &targetName, int outputMode, void *owner, int progressMode,
                  NExType *condition, const std::vector<std::string> &fieldNames, int fieldCount) {
  int32_t res = 0, r = 0;
  if (!area || WorkAreaFileMode(area) == 255) return PushErr(26060101, 0, targetName);
  if (area->recordCount == 0) return PushErr(26060201, 0, area->fileName);
  std::string target = targetName;
  r = NormalizeNewTableName(target);
  if (r != 0) {
    PushErrFirst(26060300, r, res, targetName);
    return res;
  }
  if (SameFile(target, area->fileName)) return PushErr(26061801, 0, target);
  // The copy is built under a temporary name in the target's file set and takes the target's
  // name with its memo file when whole: a copy cut short never passes for the table.
  OsFileSet set;
  if (int32_t e = set.Begin(target); e != 0) {
    // The set is begun in the target's folder: one that is not there is said to be missing.
    // error ids: 26062301
    if (set.Refused().empty() && NotThereResult(e)) return PushErr(26062301, 0, FolderOf(target));
    return PushErr(26062000, OsStepFailed(OsStep::PrepareSet, e), set.Refused().empty() ? target : set.Refused());
  }
  const std::string name = set.Path("$$$CPY.DBF");
  // A copy that fails names the target, never the staging name it was built under.
  struct NameTarget {
    const OsFileSet &set;
    const std::string &staged, &target;
    const int32_t &res;
    ~NameTarget() {
      if (res == 0) return;
      NameStagedTable(staged, target);
      NameStagedSet(set, target);
    }
  } named{set, name, target, res};
  const std::string sourceName = area->fileName;
  const uint8_t sourceMode = area->fileMode;
  int format = afRecords;
  std::vector<FieldDesc> copied;
  int count = std::min<int>(fieldCount, static_cast<int>(fieldNames.size()));
  WorkArea *structure = area;
  WorkArea *selection = nullptr;
  if (count > 0) {
    // The selected fields, in list order, are checked before anything is written.
    r = AllocWorkArea(selection, 0);
    if (r != 0) {
      PushErrFirst(26060700, r, res, target);
      return res;
    }
    for (int i = 0; i < count && i < 250; ++i) {
      int n = FieldNumber(area, fieldNames[static_cast<size_t>(i)]);
      if (n == 0) {
        PushErrFirst(26060801, 0, res, fieldNames[static_cast<size_t>(i)]);
        break;
      }
      selection->fields.push_back(area->Field(n));
    }
    selection->fieldCount = static_cast<uint16_t>(selection->fields.size());
    structure = selection;
    format = afFields;
  }
  bool keepSik = false;
  if (res == 0) {
    r = MakeRoomForTarget(target, outputMode, owner, keepSik);
    if (r != 0) PushErrFirst(count > 0 ? 26061200 : 26060400, r, res, target);
  }
  if (res == 0) {
    r = CreateStructureCopy(structure, name, owner);
    if (r != 0) PushErrFirst(count > 0 ? 26061200 : 26060400, r, res, target);
  }
  copied = structure->fields;
  if (selection) CloseWorkArea(selection, false);
  if (res != 0) return res;
  r = CopyRecordsTo(area, name, condition, owner, progressMode, format);
  if (r != 0) PushErrFirst(26061400, r, res, target);
  if (res == 0 && HasMemoField(copied)) {
    r = CopyMemoFile(sourceName, name);
    if (r != 0) PushErrFirst(26061700, r, res, target);
  }
  if (res == 0) {
    r = PutCopyInPlace(set, name, target, HasMemoField(copied), keepSik);
    if (r != 0) PushErrFirst(26062000, r, res, target);
  }
  // The append closed the source unless it is a base area.
  if (!area->HasTableFile()) {
    WorkArea *again = area;
    r = OpenTable(sourceName, again, false, true, owner, 0, sourceMode);
    if (r != 0) {
      PushErrFirst(26061600, r, res, sourceName);
      // The copy is whole under the target's name all the same: done, the source named.
      // error ids: 26062104
      if (res == 26061600) {
        PushHeadline(26062104, sourceName);
        res = 0;
      }
    }
  }
  return res;
}

int32_t CompressTable(WorkArea *area, const std::string &targetName, int outputMode, void *owner,
                      int progressMode, NExType *condition, const std::vector<std::string> &fieldNames,
                      int fieldCount) {
  if (!area || !IsOpenWorkArea(area)) return PushErr(26080101, 0, targetName);
  if (!area->HasTableFile()) return PushErr(26080201, 0, targetName);
  if (!area->masterIndex) return PushErr(26080301, 0, area->fileName);
  IndexHandle *index = area->masterIndex;
  const bool wasUnique = index->unique != 0;
  SetIndexUniqueOn(index);
  int32_t res = 0;
  int32_t r = CopyTable(area, targetName, outputMode, owner, progressMode, condition, fieldNames, fieldCount);
  if (r != 0) PushErrFirst(26080400, r, res, targetName);
  // An index the area still holds (a base area, or a copy that failed before it closed the
  // table) steps as before, or later walks would pass over records.
  if (IsOpenWorkArea(area) && area->masterIndex == index && !wasUnique) SetIndexUniqueOff(index);
  return res;
}

int32_t PackTable(WorkArea *&area, int progressMode, void *owner) {
  int32_t res = 0, r = 0;
  if (!area || !IsOpenWorkArea(area)) return PushErr(26070101, 0, "");
  if (!area->HasTableFile()) return PushErr(26070201, 0, "");
  const std::string name = area->fileName;
  const uint8_t mode = area->fileMode;
  std::vector<IndexToRebuild> indexes = IndexesToRebuild(area);
  if (area->baseArea == 1) return PushErr(26070300, 24020301, name);
  // Records deleted just now may be marked only in the cache: a pack that cannot write them
  // stops with the table open, its marks kept.
  if ((r = WriteCacheBeforeClose(area)) != 0) return PushErr(26070300, r, name);
  r = CloseWorkArea(area, true);
  if (r != 0) {
    PushErrFirst(26070300, r, res, name);
    return res;
  }
  area = nullptr;

  const std::string temp = FolderOf(name) + "$$$VX2.DBF";
  std::string backup;
  if (!FreeBackupName(name, "~", backup)) return PushErr(26070500, 0, name);
  // A leftover of an earlier pack may hold data: it is kept, not deleted.
  bool leftover = false;
  if (int32_t r = OsFileLookup(temp, leftover)) return PushErr(26070400, OsStepFailed(OsStep::Look, r), temp);
  if (leftover) {
    std::string keep;
    if (!FreeBackupName(temp, "~", keep)) {
      PushErrFirst(26070400, 0, res, temp);
      return res;
    }
    if (int32_t moved = RenameFileTo(temp, keep)) {
      PushErrFirst(26070400, moved, res, temp);
      return res;
    }
  }

  WorkArea *old = nullptr;
  r = OpenTable(name, old, false, false, owner, 0, 0);
  if (r != 0) {
    PushErrFirst(26070500, r, res, name);
    return res;
  }
  r = CreateStructureCopy(old, temp, owner);
  if (r != 0) PushErrFirst(26070600, r, res, temp);
  std::unique_ptr<NExType> condition;
  if (res == 0) {
    condition.reset(new (std::nothrow) NExType());
    if (!condition) PushErrFirst(26070700, 0, res, name);
  }
  if (res == 0) {
    InitExpr(*condition, old, old->buffer1.data(), 0, owner);
    r = CompileExpr(*condition, "NOT(DELETED)");
    if (r != 0) PushErrFirst(26070900, r, res, name);
  }
  if (res == 0) {
    // A table without records has nothing to pack; the copy refuses it.
    if (old->recordCount == 0) {
      PushErrFirst(26071000, 26060201, res, name);
    } else {
      r = CopyRecordsTo(old, temp, condition.get(), owner, progressMode, afRecords);
      if (r != 0) PushErrFirst(26071000, r, res, name);
    }
  }
  if (condition) DoneExpr(*condition);
  if (IsOpenWorkArea(old)) {
    r = CloseWorkArea(old, false);
    if (r != 0) PushErrFirst(26071400, r, res, name);
  }
  if (res == 0) {
    r = ReplaceTableFile(name, temp, backup);
    if (r != 0) {
      LastIOResult = r;
      PushErrFirst(26071300, r, res, name + "/" + FileNamePart(backup));
    }
  }
  // The packed records keep their block numbers in the table's memo file.
  EraseFileQuiet(WithoutExtension(temp) + ".DBT");
  if (res != 0) {
    // The table's name still holds the unpacked table; the partial copy goes.
    EraseFileQuiet(temp);
    NameStagedTable(temp, name);
    return res;
  }
  // The table's name holds the packed table: the pack is done, whatever follows.
  r = OpenTable(name, area, false, true, owner, 0, mode);
  if (r != 0) {
    PushErr(26071100, r, name);
    // Its index files are not built again: none may be taken with the old record numbers.
    // error ids: 26071604, 26071802
    if (SetStaleIndexesAside(indexes)) {
      PushHeadline(26071802, name);
      return 26071802;
    }
    PushHeadline(26071604, name);
    return 0;
  }
  // The record numbers changed: the index files that were open are built again.
  bool staleLeft = false;
  r = RebuildIndexFiles(area, indexes, owner, &staleLeft);
  if (r != 0) {
    PushErr(26071500, r, name);
    // An index file left with the old record numbers is an error, not a warning.
    // error ids: 26071704, 26071802
    PushHeadline(staleLeft ? 26071802 : 26071704, name);
    if (staleLeft) return 26071802;
  }
  return 0;
}
