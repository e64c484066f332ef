// Keeping an opened base in order: its maintenance programs, the shortened record lists,
// the backup archive, the rebuilt key indexes of linked tables, the base's size and the
// status report STATUS.TXT. Every step works in the current folder (the base's folder).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/HDDEF.h"

// The check boxes of the dialog, in the order of their bits in ReorgOptions.
enum ReorgBox : int {
  kBoxReorg, kBoxDelTemp, kBoxReorgPlus, kBoxGenIndex, kBoxCheckBase, kBoxKatastrophe, kBoxConsist,
  kBoxSikos, kBoxReg, kReorgBoxCount
};
struct ReorgBoxDef {
  const char *name;     // control name
  int32_t bit;          // in ReorgOptions
  int32_t message;      // caption
  const char *program;  // must exist in the current folder; nullptr = none needed
};
extern const std::array<ReorgBoxDef, kReorgBoxCount> kReorgBoxes;
constexpr const char *kCleanCndProgram = "CLEANCND.PRF";
constexpr const char *kStatusFile = "STATUS.TXT";
constexpr int64_t kFrcKeepBytes = 2048;
constexpr int32_t kArcFileSizeBound = 67108864;  // ArcFileSize doubles while at most this
constexpr int32_t kProgramServiceRelease = -1;   // none

using ProgramExistsFn = std::function<bool(const std::string &name)>;
// A program of the current folder, found without lookup.
bool ReorgProgramExists(const std::string &name);

struct ReorgBoxState {
  std::array<bool, kReorgBoxCount> enabled{};
  std::array<bool, kReorgBoxCount> checked{};
};
// The boxes as the dialog shows them first: a box with a program is usable when the program
// exists, the four that work on the data only when the base has a size; checked when its
// bit is set and it is usable.
ReorgBoxState InitialReorgBoxes(int32_t options, const ProgramExistsFn &exists, int32_t baseSize);
int32_t ReorgOptionsOf(const ReorgBoxState &s);

enum class ReorgStep {
  DelTemp, CleanCnd, TrimFrc, TestIntg, Backup, CheckBase, Reindex, ReorgPlus, GenIndex, ResetAdded, Consist,
  StoreSize, Register
};
const char *ReorgStepName(ReorgStep s);
// The steps a run takes, in order. CLEANCND runs when it exists (looked up at plan time).
std::vector<ReorgStep> PlanReorgSteps(const ReorgBoxState &s, const ProgramExistsFn &exists);

// What a run needs of its window.
struct ReorgContext {
  std::function<void(const std::string &line)> log;
  // Lets pending window messages run; true when a cancel was requested.
  std::function<bool()> cancelled;
  // Runs a maintenance program; true when it ended without error.
  std::function<bool(const std::string &program)> runProgram;
  void *owner = nullptr;
  std::string baseName;        // names the base in BASES.DAT
  std::string baseFolderName;  // used in backup names
  std::string backupFolder;    // the folder of eSIKO
};
class TextMemoLink;
// Runs a maintenance program of the current folder as a run does: not shown, no lookup in
// other folders, errors not sent to the error window, its output lines into memo; true
// when it ended without error (a failure shows its own message box).
bool RunMaintenanceProgram(const std::string &name, TextMemoLink *memo, void *owner);

// Runs the steps in order; true when the run reached its end (the completed flag). A failed
// step or a cancel ends the run.
bool RunReorgSteps(const std::vector<ReorgStep> &steps, ReorgContext &cx);

// Cuts every *.FRC of the folder longer than kFrcKeepBytes to its last kFrcKeepBytes (a
// temporary file renamed over it); the names of the cut files are logged. A file that
// cannot be read or rewritten stays as it was.
void TrimFrcFiles(const std::string &folder, const std::function<void(const std::string &)> &log);

// The date of backup names: a date text of the current date format with "/" and "." made
// "-" (TodayText() for today).
std::string BackupDateText(const std::string &dateText);
// <folder>/<base folder> - <697> <date> ; dots of the file-name part made "-". An empty
// folder is the working folder (setting 109), else the home folder.
std::string BackupArchiveName(const std::string &folder, const std::string &baseFolderName,
                              const std::string &dateText);
// The backup of the current folder under archiveName: 0 or the error id. The record caches
// are written first; the base folder itself is refused as target. A file larger than the
// buffer doubles ArcFileSize (up to the bound). volumes: the volumes written.
// A set of the name made from another base folder, or from one not known, is replaced only
// when the user says so in a box over owner (headless: never, 57020401 names set and base).
// Once the set is in place its note names this base folder.
int32_t BackupBaseFolder(const std::string &archiveName, const std::function<void(const std::string &)> &log,
                         int32_t &volumes, void *owner = nullptr);
// Error ids of the backup.
constexpr int32_t kReorgErrBackupIntoBase = 57020101;  // the backup folder is the base folder
constexpr int32_t kReorgErrBackupFolder = 57020201;    // the backup folder does not exist
constexpr int32_t kReorgErrBackupOfOtherBase = 57020401;  // the set of the name is another base's
constexpr int32_t kReorgErrBackupNote = 57020501;         // the note beside the set is not written
constexpr int32_t kReorgErrBackupSetUnreadable = 57020602;  // the set of the name cannot be read
constexpr int32_t kReorgErrBackupReadBack = 57020702;  // the new set in place cannot be read for its note

// The volumes keep the bytes restores read, so which base folder made a set is kept in a
// text file beside its volumes, "<archive name>BASE.TXT": the set's id and the base folder.
std::string BackupNoteName(const std::string &archiveName);
// Who made the set now under archiveName: nobody (no first volume), the base folder given,
// another one (recordedBase names it), not known (a set of an earlier release, a note of
// another set, a first file that is no volume), or not to be read: its first volume or note is
// there and cannot be looked at, opened or read (recordedBase names the file, LastIOResult
// holds the I/O result).
enum class BackupSetMaker { None, ThisBase, OtherBase, Unknown, Unreadable };
BackupSetMaker BackupSetMakerOf(const std::string &archiveName, const std::string &baseFolder,
                                std::string &recordedBase);

// Work areas marked rebuilt by the last reorganisation (index = work area).
extern std::array<uint8_t, kWorkAreaSlots + 1> ReorgRebuiltAreas;
// Builds the key index of every linked table of the current folder once; false on a failure
// or a cancel.
bool ReindexLinkedTables(ReorgContext &cx);

// Measures the base (FilledValueCount / 1000), stores it as BaseSizeValue and in BASES.DAT.
int32_t StoreBaseSize(const std::string &baseName, int32_t *count = nullptr);

// "1234.567", "12.345.678": a dot before the last three digits and, from eight on, before
// the last six.
std::string BaseCountText(int32_t n);
// The lines of the status report (settings, work areas, figures, symbols, registry).
std::vector<std::string> StatusReportLines(const std::string &baseName);
// Writes the lines into STATUS.TXT of the current folder: 0 or an error id.
int32_t SaveStatusReport(const std::vector<std::string> &lines);
