// Reorganisation of an opened base: steps, record-list trimming, backups, key indexes of
// linked tables, the base's size and the status report.
#include "taxonomy/HPReorg2.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "commands/hddsp2.h"
#include "engine/HDIO.h"
#include "engine/HDIndx3.h"
#include "engine/HDUSE.h"
#include "engine/HDSym.h"
#include "engine/HDVX2.h"
#include "engine/NPScan.h"
#include "platform/os/oschange.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSDsk17.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSlzw1.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "taxonomy/HAMorvanta4.h"

// messages: 680, 686, 681, 682, 690, 695, 683, 684, 675
const std::array<ReorgBoxDef, kReorgBoxCount> kReorgBoxes = {{
    {"cbReorg", 0x1, 680, nullptr},
    {"cbDelTemp", 0x2, 686, "DELTEMP.PRF"},
    {"cbReorgPlus", 0x4, 681, "REORG.PRF"},
    {"cbGenIndex", 0x8, 682, "MGI.PRF"},
    {"cbCheckBase", 0x10, 690, "CHCKBASE.PRF"},
    {"cbKatastrophe", 0x20, 695, "TESTINTG.PRF"},
    {"cbConsist", 0x40, 683, "CONSIST.PRF"},
    {"cbSikos", 0x80, 684, nullptr},
    {"cbReg", 0x100, 675, "REGISTER.PRF"},
}};

// Flags by work area number; areas count from 1, so slot 0 stays unused. ReindexLinks sets a flag
// once the key index is built, ReindexLinkedTables clears those of the current folder's tables,
// and the status report counts them as keyed.
std::array<uint8_t, kWorkAreaSlots + 1> ReorgRebuiltAreas{};

bool ReorgProgramExists(const std::string &name) { return OsFileExists(name); }

bool RunMaintenanceProgram(const std::string &name, TextMemoLink *memo, void *owner) {
  WorkArea *area = nullptr;
  uint8_t *buffer = nullptr;
  return RunProgramFile(area, buffer, name, memo, owner, false, true, false, "", false, false);
}

// Enabling is settled before ticking, because a box may be ticked only when it is enabled. With
// options 0x5 and baseSize 0, cbReorg is ticked, but cbReorgPlus is disabled and so loses its
// tick.
ReorgBoxState InitialReorgBoxes(int32_t options, const ProgramExistsFn &exists, int32_t baseSize) {
  ReorgBoxState s;
  for (int i = 0; i < kReorgBoxCount; ++i) {
    const ReorgBoxDef &d = kReorgBoxes[static_cast<size_t>(i)];
    // A box without a program name, such as cbReorg or cbSikos, is done by code here and needs no
    // file.
    s.enabled[static_cast<size_t>(i)] = d.program == nullptr || exists(d.program);
  }
  if (baseSize == 0)
    for (int i : {kBoxReorgPlus, kBoxGenIndex, kBoxCheckBase, kBoxConsist}) s.enabled[static_cast<size_t>(i)] = false;
  for (int i = 0; i < kReorgBoxCount; ++i)
    s.checked[static_cast<size_t>(i)] =
        (options & kReorgBoxes[static_cast<size_t>(i)].bit) != 0 && s.enabled[static_cast<size_t>(i)];
  return s;
}

// The result holds ticked boxes only, so the bit of a disabled box does not survive the round
// trip: options 0x5 on an empty base come back as 0x1.
int32_t ReorgOptionsOf(const ReorgBoxState &s) {
  int32_t v = 0;
  for (int i = 0; i < kReorgBoxCount; ++i)
    if (s.checked[static_cast<size_t>(i)]) v |= kReorgBoxes[static_cast<size_t>(i)].bit;
  return v;
}

const char *ReorgStepName(ReorgStep s) {
  switch (s) {
    case ReorgStep::DelTemp: return "DELTEMP";
    case ReorgStep::CleanCnd: return "CLEANCND";
    case ReorgStep::TrimFrc: return "FRC";
    case ReorgStep::TestIntg: return "TESTINTG";
    case ReorgStep::Backup: return "BACKUP";
    case ReorgStep::CheckBase: return "CHCKBASE";
    case ReorgStep::Reindex: return "REINDEX";
    case ReorgStep::ReorgPlus: return "REORG";
    case ReorgStep::GenIndex: return "MGI";
    case ReorgStep::ResetAdded: return "ADDED0";
    case ReorgStep::Consist: return "CONSIST";
    case ReorgStep::StoreSize: return "SIZE";
    case ReorgStep::Register: return "REGISTER";
  }
  return "?";
}

// The order of the pushes is the order of execution. RunReorgSteps takes the list as it is and
// does not sort or complete it.
std::vector<ReorgStep> PlanReorgSteps(const ReorgBoxState &s, const ProgramExistsFn &exists) {
  auto on = [&](int b) { return s.checked[static_cast<size_t>(b)]; };
  std::vector<ReorgStep> steps;
  if (on(kBoxDelTemp)) {
    steps.push_back(ReorgStep::DelTemp);
    // CLEANCND has no box of its own, so its presence is tested here. The trimming that follows is
    // built in and needs no such test.
    if (exists(kCleanCndProgram)) steps.push_back(ReorgStep::CleanCnd);
    steps.push_back(ReorgStep::TrimFrc);
  }
  if (on(kBoxKatastrophe)) steps.push_back(ReorgStep::TestIntg);
  if (on(kBoxSikos)) steps.push_back(ReorgStep::Backup);
  // A ticked consistency run takes the place of the base check; the two are never planned
  // together.
  if (!on(kBoxConsist) && on(kBoxCheckBase)) steps.push_back(ReorgStep::CheckBase);
  if (on(kBoxReorg)) steps.push_back(ReorgStep::Reindex);
  if (on(kBoxReorgPlus)) steps.push_back(ReorgStep::ReorgPlus);
  if (on(kBoxGenIndex)) steps.push_back(ReorgStep::GenIndex);
  // The count of added records is reset only if the reindexing is joined by REORG, or if REORG
  // could not be chosen. With cbReorgPlus enabled but left unticked, the count stays.
  if (on(kBoxReorg) && (on(kBoxReorgPlus) || !s.enabled[static_cast<size_t>(kBoxReorgPlus)])) steps.push_back(ReorgStep::ResetAdded);
  if (on(kBoxConsist)) steps.push_back(ReorgStep::Consist);
  // The size is stored even when no box is ticked, and after the steps that may change the tables.
  steps.push_back(ReorgStep::StoreSize);
  if (on(kBoxReg)) steps.push_back(ReorgStep::Register);
  return steps;
}

namespace {

void Log(ReorgContext &cx, const std::string &line) {
  if (cx.log) cx.log(line);
}

// A context without a runProgram callback counts as a failed program, which ends the run for the
// steps that look at the result.
bool RunProgram(ReorgContext &cx, const std::string &name) { return cx.runProgram && cx.runProgram(name); }

// messages: 692, 693, 694, 1370
bool BackupStep(ReorgContext &cx) {
  // The date is converted here and again inside BackupArchiveName; the second pass finds no slash
  // or dot left and changes nothing.
  const std::string name = BackupArchiveName(cx.backupFolder, cx.baseFolderName, BackupDateText(TodayText()));
  Log(cx, MsgText(692));
  int32_t volumes = 0;
  const int32_t r = BackupBaseFolder(name, cx.log, volumes, cx.owner);
  // A warning (a backup written whole, one of its volumes under its hidden name) is shown
  // and the run goes on; an error ends it.
  const bool failed = ShowError(cx.owner, true, false) == 1;
  return r == 0 && !failed;
}

}  // namespace

// Steps run until one fails or the user cancels, and both give false. What earlier steps did is
// not undone, and the base size is then not stored.
bool RunReorgSteps(const std::vector<ReorgStep> &steps, ReorgContext &cx) {
  for (ReorgStep step : steps) {
    bool ok = true;
    switch (step) {
      case ReorgStep::DelTemp:
        ok = RunProgram(cx, kReorgBoxes[kBoxDelTemp].program);
        // The counter is cleared only after DELTEMP succeeded; after a failure temporary files may
        // still be there.
        if (ok) TempFileCount = 0;
        break;
      case ReorgStep::CleanCnd: ok = RunProgram(cx, kCleanCndProgram); break;
      case ReorgStep::TrimFrc:
        Log(cx, "Check FRC files ...");
        TrimFrcFiles("", cx.log);
        Log(cx, "FRC files done.");
        break;
      case ReorgStep::TestIntg: ok = RunProgram(cx, kReorgBoxes[kBoxKatastrophe].program); break;
      case ReorgStep::Backup: ok = BackupStep(cx); break;
      case ReorgStep::CheckBase: ok = RunProgram(cx, kReorgBoxes[kBoxCheckBase].program); break;
      case ReorgStep::Reindex: ok = ReindexLinkedTables(cx); break;
      case ReorgStep::ReorgPlus: ok = RunProgram(cx, kReorgBoxes[kBoxReorgPlus].program); break;
      case ReorgStep::GenIndex: ok = RunProgram(cx, kReorgBoxes[kBoxGenIndex].program); break;
      case ReorgStep::ResetAdded: RecordsAdded = 0; break;
      case ReorgStep::Consist: ok = RunProgram(cx, kReorgBoxes[kBoxConsist].program); break;
      case ReorgStep::StoreSize:
        StoreBaseSize(cx.baseName);
        // The run is complete here; REGISTER's result is not looked at.
        break;
      case ReorgStep::Register: RunProgram(cx, kReorgBoxes[kBoxReg].program); break;
    }
    if (!ok) return false;
    // Cancelling is not asked about after these two steps, so a late cancel can neither keep
    // REGISTER from running nor turn a completed run into a false result.
    if (step == ReorgStep::StoreSize || step == ReorgStep::Register) continue;
    if (cx.cancelled && cx.cancelled()) return false;
  }
  return true;
}

// ---------------------------------------------------------------- record lists

void TrimFrcFiles(const std::string &folder, const std::function<void(const std::string &)> &log) {
  std::vector<OsDirEntry> entries;
  const std::string dir = folder.empty() ? OsCurrentFolder() : folder;
  if (OsListFolder(dir, "*.FRC", entries) != 0) return;
  for (const OsDirEntry &e : entries) {
    if (e.isFolder) continue;
    const std::string path = dir + "/" + e.name;
    OsFile in;
    int64_t size = 0;
    // Only a list longer than kFrcKeepBytes is trimmed, which also keeps the seek offset below
    // above zero. A file that cannot be opened or measured is passed over and the others go on.
    if (in.Open(path, kOsRead) != 0 || in.Size(size) != 0 || size <= kFrcKeepBytes) continue;
    if (log) log(e.name);
    std::vector<uint8_t> tail(static_cast<size_t>(kFrcKeepBytes));
    size_t got = 0;
    if (in.Seek(size - kFrcKeepBytes) != 0 || in.Read(tail.data(), tail.size(), got) != 0 || got != tail.size())
      continue;
    // The tail is in memory by now, so the old file can be closed before another one takes its
    // name.
    in.Close();
    // The list is replaced whole: until the rename the old file stays as it was.
    OsFile out;
    // The temporary file lies beside the list, so the rename stays within one file system.
    if (out.CreateTempBeside(path) != 0) continue;
    const std::string temp = out.NativePath();
    size_t put = 0;
    // The order matters: the bytes are written, synced and closed before the rename gives them the
    // list's name. If one of these fails, the temporary file is removed and the old list remains.
    if (out.Write(tail.data(), tail.size(), put) != 0 || put != tail.size() || out.Sync() != 0 || out.Close() != 0 ||
        OsReplaceWith(temp, path) != 0)
      OsSysUnlink(temp.c_str());
  }
}

// ---------------------------------------------------------------- backup

std::string BackupDateText(const std::string &dateText) {
  // "15.03.2024" becomes "15-03-2024". A slash left in the text would be read as a folder
  // separator in the archive name.
  std::string s = dateText;
  for (char &c : s)
    if (c == '/' || c == '.') c = '-';
  return s;
}

// messages: 697
std::string BackupArchiveName(const std::string &folder, const std::string &baseFolderName,
                              const std::string &dateText) {
  // The first of these that is given wins: the chosen folder, WorkingDir, the home folder, the
  // current folder.
  std::string dir = folder;
  if (dir.empty()) dir = WorkingDir;
  if (dir.empty()) {
    const char *home = std::getenv("HOME");
    dir = home ? home : ".";
  }
  if (!OsIsSeparator(dir.back())) dir += '/';
  // The name ends in a blank because the volume number and extension are appended directly, as in
  // "... 15-03-2024 1.HDA". The note's name is built from the same stem.
  std::string file = baseFolderName + " - " + MsgText(697) + " " + BackupDateText(dateText) + " ";
  // Only the file part: a folder such as ~/.backups keeps its dot.
  for (char &c : file)
    if (c == '.') c = '-';
  return dir + file;
}

namespace {

// Device and inode are compared, so a symbolic link or another spelling of the path still matches.
// A folder that cannot be looked up counts as different.
bool SameFolder(const std::string &a, const std::string &b) {
  struct stat sa {}, sb {};
  if (::stat(OsNativeForm(a).c_str(), &sa) != 0 || ::stat(OsNativeForm(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Two digits for each byte, high half first: 0x3F gives "3F". The note is written and later
// compared in this form, so changing it would make existing notes stop matching.
std::string SetIdText(const ArchiveSetId &id) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : id) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

// The blank belongs to the prefix. sizeof also counts the closing zero, hence the minus one where
// the value is cut out: "SET " is 4 characters and the value starts at index 4.
constexpr char kNoteSet[] = "SET ", kNoteBase[] = "BASE ";

// The note's two lines; false when it is not there, not a note or cannot be read. A note that is
// there and cannot be opened or read sets readError to the I/O result.
bool ReadBackupNote(const std::string &name, std::string &setId, std::string &base, int32_t &readError) {
  readError = 0;
  OsFile f;
  int64_t size = 0;
  if (const int32_t r = f.Open(name, kOsRead); r != kOsOk) {
    if (!NotThereResult(r)) readError = r;
    return false;
  }
  if (const int32_t r = f.Size(size); r != kOsOk) {
    readError = r;
    return false;
  }
  // An empty or oversized file is taken as no note rather than as a read error, so readError stays
  // 0.
  if (size <= 0 || size > 8192) return false;
  std::string text(static_cast<size_t>(size), '\0');
  size_t got = 0;
  // A read that reports success but delivers too few bytes is turned into kOsReadError, so the
  // caller does not mistake it for a missing note.
  if (const int32_t r = f.Read(text.data(), text.size(), got); r != kOsOk || got != text.size()) {
    readError = r != kOsOk ? r : kOsReadError;
    return false;
  }
  setId.clear();
  base.clear();
  size_t at = 0;
  while (at < text.size()) {
    // The last line may lack its line end; at then moves past the text and the loop stops. If a
    // prefix occurs twice, the later line wins.
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(kNoteSet, 0) == 0) setId = line.substr(sizeof kNoteSet - 1);
    if (line.rfind(kNoteBase, 0) == 0) base = line.substr(sizeof kNoteBase - 1);
    at = end + 1;
  }
  return !setId.empty() && !base.empty();
}

// Written whole once the set is in place, so a note always names a set that was complete.
int32_t WriteBackupNote(const std::string &archiveName, const std::string &baseFolder) {
  const std::string name = BackupNoteName(archiveName);
  const std::string first = archiveName + "1.HDA";
  ArchiveVolumeInfo info;
  int32_t readError = 0, r = 0;
  // The identifier is read back from the first volume on disk, so the note describes the set that
  // really lies there.
  if (!ProbeArchiveVolume(first, info, &readError) || !info.hasSet) {
    // The set in place that cannot be read back is named with the disk's answer.
    // error ids: 57020702
    if (readError != 0) {
      LastIOResult = readError;
      r = PushErr(kReorgErrBackupReadBack, 0, first.substr(first.find_last_of('/') + 1));
    } else {
      r = PushErr(7060401, 0, first);
    }
  } else {
    // ReadBackupNote looks for exactly these two prefixes and needs both values to be non-empty.
    const std::string text = std::string(kNoteSet) + SetIdText(info.setId) + "\r\n" + kNoteBase + baseFolder + "\r\n";
    if (const int32_t w = WriteBufferToFile(text.data(), name, static_cast<int64_t>(text.size()), kWriteNew, true))
      r = PushErr(w, 0, name);
  }
  // error ids: 57020501
  return r ? PushErr(kReorgErrBackupNote, r, name) : 0;
}

// messages: 359, 1822, 1823, 1824
// The set of the name may be replaced: it is this base's, there is none, or the user says so.
int32_t MayReplaceSet(const std::string &archiveName, void *owner) {
  std::string recorded;
  // The base being backed up is the current folder, so its path is what the note's entry is
  // compared with.
  const BackupSetMaker maker = BackupSetMakerOf(archiveName, OsCurrentFolder(), recorded);
  if (maker == BackupSetMaker::None || maker == BackupSetMaker::ThisBase) return 0;
  // Nothing is asked about a set that could not be read: the read error is the answer.
  // error ids: 57020602
  if (maker == BackupSetMaker::Unreadable) return PushErr(kReorgErrBackupSetUnreadable, 0, recorded);
  const std::string set = archiveName + "1.HDA";
  // An unknown maker has no recorded folder, so a message text stands in its place in the
  // question.
  const std::string base = maker == BackupSetMaker::OtherBase ? recorded : MsgText(1823);
  const std::string question = set + "\n" + MsgText(1822) + "\n" + base + "\n\n" + MsgText(1824);
  // No is the preselected button, and any answer but Yes refuses the replacement.
  if (ShowMsgBox(MsgText(359), question, kMbYesNo | kMbDefButton2, reinterpret_cast<intptr_t>(owner)) == kIdYes)
    return 0;
  // The set by its file name (its folder is the one chosen), the base by its end where the
  // error text's room would cut it off.
  const std::string setFile = set.substr(set.find_last_of('/') + 1);
  std::string shown = setFile + " <- " + base;
  // The separator with its dots takes 7 characters, and the end of the base fills the rest
  // exactly. If kErrorExtraMax were 60 and the file name had 20 characters, the last 33 of the
  // base would be kept: 20 + 7 + 33 = 60. The second condition leaves room for at least two of
  // them.
  if (shown.size() > kErrorExtraMax && setFile.size() + 8 < kErrorExtraMax)
    shown = setFile + " <- ..." + base.substr(base.size() - (kErrorExtraMax - setFile.size() - 7));
  // error ids: 57020401
  return PushErr(kReorgErrBackupOfOtherBase, 0, shown);
}

}  // namespace

std::string BackupNoteName(const std::string &archiveName) { return archiveName + "BASE.TXT"; }

// Goes from the first volume to the note and answers as soon as the case is settled. Unknown means
// that a set is there but its base cannot be told, so the caller has to ask.
BackupSetMaker BackupSetMakerOf(const std::string &archiveName, const std::string &baseFolder,
                                std::string &recordedBase) {
  recordedBase.clear();
  const std::string first = archiveName + "1.HDA";
  // A file of the set that is there and cannot be read is no set of an earlier release.
  const auto unreadable = [&recordedBase](const std::string &file, int32_t ioResult) {
    // For an unreadable set recordedBase carries the name of the file that failed, not a base;
    // MayReplaceSet puts it into the error.
    recordedBase = file.substr(file.find_last_of('/') + 1);
    LastIOResult = ioResult;
    return BackupSetMaker::Unreadable;
  };
  std::string native;
  if (const int32_t r = OsResolveExisting(first, native, OsWant::File); r != kOsOk)
    return NotThereResult(r) ? BackupSetMaker::None : unreadable(first, r);
  ArchiveVolumeInfo info;
  int32_t readError = 0;
  if (!ProbeArchiveVolume(first, info, &readError))
    return readError != 0 ? unreadable(first, readError) : BackupSetMaker::Unknown;
  if (!info.hasSet) return BackupSetMaker::Unknown;
  std::string setId, base;
  const std::string note = BackupNoteName(archiveName);
  if (!ReadBackupNote(note, setId, base, readError))
    return readError != 0 ? unreadable(note, readError) : BackupSetMaker::Unknown;
  // A note whose identifier differs belongs to another set of the same name, so its base says
  // nothing about this one.
  if (setId != SetIdText(info.setId)) return BackupSetMaker::Unknown;
  recordedBase = base;
  // The paths are compared as text. The same folder recorded under another spelling gives
  // OtherBase, which leads to the question.
  return base == baseFolder ? BackupSetMaker::ThisBase : BackupSetMaker::OtherBase;
}

// messages: 693, 694, 1370
int32_t BackupBaseFolder(const std::string &archiveName, const std::function<void(const std::string &)> &log,
                         int32_t &volumes, void *owner) {
  volumes = 0;
  const size_t cut = OsLastSeparator(archiveName);
  // The separator is kept in the folder part, so an archive directly under the root gives "/" and
  // not an empty name.
  const std::string folder = cut == std::string::npos ? std::string(".") : archiveName.substr(0, cut + 1);
  // The first failing check decides. The target must exist and must not be the base's own folder,
  // where the volumes would land among the files being packed. Then the record caches are flushed,
  // so that the files hold the current records.
  int32_t r = 0;
  // error ids: 57020201, 57020101, 57020300
  if (!OsFolderExists(folder))
    r = PushErr(kReorgErrBackupFolder, 0, folder);
  else if (SameFolder(folder, OsCurrentFolder()))
    r = PushErr(kReorgErrBackupIntoBase, 0, folder);
  else if (int32_t e = FlushAllRecordCaches())
    r = PushErr(e, 57020300, folder);
  // The user is asked last, once nothing else stands in the way and before the writer is set up.
  if (r == 0) r = MayReplaceSet(archiveName, owner);
  ArchiveLog lines;
  bool inPlace = false;
  if (r == 0) {
    ArchiveWriter w;
    int32_t files = 0;
    r = InitArchiveWriter(w, ArcFileSize, ArcFileNum);
    if (r == 0) r = AddFolderToArchive(w, "*.*", archiveName, &lines, files);
    // The writer is closed after a failure too, and its volume number is read afterwards.
    CloseArchiveWriter(w, false, "", 0);
    volumes = w.volumeNumber;
    // Taken before the note is written, because r may then become the note's error although the
    // volumes are complete.
    inPlace = r == 0;
    if (inPlace) r = WriteBackupNote(archiveName, OsCurrentFolder());
  }
  if (log) {
    for (const std::string &l : lines) log(l);
    // The volumes are there even when their note is not: the log says so, the error the rest.
    if (inPlace) {
      log(MsgText(693) + " : ");
      // Three volumes are logged as "1.HDA .. 3.HDA", each with the archive name in front; a
      // single one as "1.HDA" alone.
      log(archiveName + (volumes > 1 ? "1.HDA .. " + archiveName + IntStr(volumes) + ".HDA" : "1.HDA"));
    } else if (r == 7040601) {
      log(MsgText(694));
    } else {
      log(MsgText(1370));
    }
  }
  // After this result the volume size doubles for the next backup. The test comes before the
  // doubling, so the size can end above the bound, at most at twice its value.
  if (r == 7040601 && ArcFileSize <= kArcFileSizeBound) ArcFileSize *= 2;
  return r;
}

// ---------------------------------------------------------------- key indexes of linked tables

namespace {

bool InCurrentFolder(const WorkArea *a, const std::string &current) {
  // A closed area belongs to no folder, while a bare file name further down counts as lying in the
  // current one.
  if (!a || !a->HasTableFile()) return false;
  // fileName is upper-cased: the name as spelled on disk finds the folder.
  const std::string &path = a->diskName.empty() ? a->fileName : a->diskName;
  const size_t cut = OsLastSeparator(path);
  if (cut == std::string::npos) return true;
  return SameFolder(path.substr(0, cut + 1), current);
}

// messages: 691
bool ReindexLinks(ReorgContext &cx, int areaNumber, const std::string &current,
                  std::array<uint8_t, kWorkAreaSlots + 1> &walking) {
  WorkArea *a = WorkAreaTable[static_cast<size_t>(areaNumber)];
  // An empty slot or an area already entered on this walk is nothing to do, not a failure, so the
  // answer is true.
  if (!a || walking[static_cast<size_t>(areaNumber)]) return true;
  walking[static_cast<size_t>(areaNumber)] = 1;
  for (int f = 1; f <= a->fieldCount; ++f) {
    const FieldDesc &fd = a->Field(f);
    const int link = fd.linkedArea;
    if (link < 1 || link > kWorkAreaSlots) continue;
    WorkArea *t = WorkAreaTable[static_cast<size_t>(link)];
    // A table passed over here is not followed to its own links either. They are still reached,
    // because ReindexLinkedTables starts a walk from each open area.
    if (!t || !InCurrentFolder(t, current) || ReorgRebuiltAreas[static_cast<size_t>(link)]) continue;
    NExType *e = fd.chooseExpr ? PrjExpression(fd.chooseExpr) : nullptr;
    if (!e) continue;
    Log(cx, MsgText(691) + TableAlias(t));
    // The index file takes the table's name with its own extension: CLIENT.DBF gives CLIENT.SFX.
    std::string sfx = t->fileName;
    ForceExt(sfx, "SFX", 255);
    IndexHandle *ix = nullptr;
    NExType *key = nullptr;
    // error ids: 57030100
    if (int32_t r = BuildIndexHook(t, ix, key, cx.owner, 1, false, false, MaxKeyWide, sfx, e->text, false)) {
      PushErr(57030100, r, sfx);
      if (ix || key) OpenIndexHook(t, ix, key, false, false, "", false, false);
      return false;
    }
    if (ix || key) OpenIndexHook(t, ix, key, false, false, "", false, false);
    t->keyIndexState = 1;
    // The flag is set before the links of this table are followed, so a link leading back to it
    // does not build the index again.
    ReorgRebuiltAreas[static_cast<size_t>(link)] = 1;
    // Cancelling is looked at only after an index is finished; its flag stays set.
    if (cx.cancelled && cx.cancelled()) return false;
    if (!ReindexLinks(cx, link, current, walking)) return false;
  }
  return true;
}

}  // namespace

// messages: 688
bool ReindexLinkedTables(ReorgContext &cx) {
  Log(cx, MsgText(688));
  const std::string current = OsCurrentFolder();
  // The current folder's tables start unflagged, so each run rebuilds their indexes. Flags of
  // tables elsewhere are kept.
  for (int n = 1; n <= kWorkAreaSlots; ++n)
    if (InCurrentFolder(WorkAreaTable[static_cast<size_t>(n)], current)) ReorgRebuiltAreas[static_cast<size_t>(n)] = 0;
  bool ok = true;
  for (int n = 1; n <= kWorkAreaSlots && ok; ++n) {
    if (!WorkAreaTable[static_cast<size_t>(n)]) continue;
    // A table in a cycle of links is entered once per walk.
    std::array<uint8_t, kWorkAreaSlots + 1> walking{};
    ok = ReindexLinks(cx, n, current, walking);
    // Errors are cleared only after a walk that succeeded. After a failed one they stay on the
    // stack for the caller to show.
    if (ok) ClearErrorStack();
  }
  return ok;
}

// ---------------------------------------------------------------- size and status

int32_t StoreBaseSize(const std::string &baseName, int32_t *count) {
  const int32_t n = FilledValueCount(false);
  if (count) *count = n;
  // Whole thousands are stored, the rest cut off: 1234567 gives 1234 and 999 gives 0. A caller
  // that needs the exact number takes it from count.
  BaseSizeValue = n / 1000;
  SetBaseSize(baseName, BaseSizeValue);
  return BaseSizeValue;
}

std::string BaseCountText(int32_t n) {
  std::string s = IntStr(n);
  const size_t digits = s.size() - (n < 0 ? 1 : 0);
  // The left dot goes in first; the right one would lengthen the text and shift the place counted
  // from its end. 12345678 becomes "12.345.678", while seven digits get one dot: 1234567 becomes
  // "1234.567". A minus sign is not counted as a digit.
  if (digits >= 8) s.insert(s.size() - 6, ".");
  if (digits > 3) s.insert(s.size() - 3, ".");
  return s;
}

// messages: 326, 313, 323, 324, 327, 676
std::vector<std::string> StatusReportLines(const std::string &baseName) {
  std::vector<std::string> out;
  out.push_back("(" + MsgText(326) + ")");
  for (int n = 1; n <= kSettingCount; ++n) {
    std::string label, value;
    SettingLabel(n, label);
    GetSettingText(n, value);
    out.push_back("[" + IntStr(n, 3) + "] " + label + " = " + value);
  }
  out.push_back("(" + MsgText(313) + ")");
  int existing = 0, keyed = 0;
  for (int k = 1; k <= kWorkAreaSlots; ++k) {
    const WorkArea *a = WorkAreaTable[static_cast<size_t>(k)];
    if (!a) continue;
    ++existing;
    if (!a->HasTableFile()) {
      out.push_back(IntStr(k, 3) + " : (CLOSED)");
      continue;
    }
    // A table of at most 8 records counts as keyed even without a rebuilt index.
    if (ReorgRebuiltAreas[static_cast<size_t>(k)] || a->recordCount <= 8) ++keyed;
    // A name as long as its column or longer keeps a blank before the next column.
    std::string name = ShownFileName(a);
    // Short names are padded to 50 characters; one of exactly 50 grows to 51, so a blank always
    // follows.
    name.resize(std::max<size_t>(50, name.size() + 1), ' ');
    out.push_back(IntStr(k, 3) + " : " + name + "R:" + IntStr(a->recordCount, 7) + " C:" + IntStr(a->cacheSize, 7));
    if (a->masterIndex) {
      const IndexHeader &h = a->masterIndex->header;
      out.push_back("      Index " + h.fileName + " ON " + h.keyExpr + (h.keyType == 0 ? ", C" : ", N") + ", " +
                    IntStr(h.keyLength));
    }
  }
  out.push_back("(" + MsgText(323) + ")");
  out.push_back("Task " + IntStr(existing) + "/" + IntStr(kWorkAreaSlots));
  // No area open: nothing to divide by.
  const int percent = existing > 0 ? keyed * 100 / existing : 0;
  out.push_back("Key  " + IntStr(percent, 3) + " %");
  out.push_back("Ver  " + VersionText(true));
  if (kProgramServiceRelease != -1) out.push_back("SR   " + IntStr(kProgramServiceRelease));
  out.push_back("Path " + OsCurrentFolder());
  int64_t allocated = 0, committed = 0, total = 0;
  HeapSizes(allocated, committed, total);
  out.push_back("Mem  " + SizeText(allocated) + " / " + SizeText(committed) + " / " + SizeText(total));
  out.push_back("Sym  " + IntStr(SymbolTableUsage()) + "%");
  int32_t count = 0;
  // Making the report also stores the base size, so this call changes settings besides reading the
  // count.
  StoreBaseSize(baseName, &count);
  out.push_back("Base " + BaseCountText(count));
  out.push_back("DBS  " + RealStr(FilledValueRate, 0, 1));
  out.push_back("(" + MsgText(324) + ")");
  ListMemoryVariables("", 0, 0, &out, nullptr);
  out.push_back("(" + MsgText(327) + ")");
  ListRegistry(out);
  out.push_back(MsgText(676));
  return out;
}

int32_t SaveStatusReport(const std::vector<std::string> &lines) {
  OsFile out;
  // error ids: 57040100, 57040200
  if (out.CreateTempBeside(kStatusFile) != 0) return PushErr(57040100, 0, kStatusFile);
  const std::string temp = out.NativePath();
  std::string text;
  for (const std::string &l : lines) text += l + "\r\n";
  size_t put = 0;
  // The rename comes last and only after a complete write and close, so a failure leaves the
  // previous report in place and removes the temporary file.
  if (out.Write(text.data(), text.size(), put) != 0 || put != text.size() || out.Close() != 0 ||
      OsReplaceWith(temp, kStatusFile) != 0) {
    OsSysUnlink(temp.c_str());
    return PushErr(57040200, 0, kStatusFile);
  }
  return 0;
}
