// File layer of the support library: file routines that return an error id and keep the
// I/O result, the 8.3 rule, the lookup in the start and pool folders, pick lists and the
// table of external programs.
//
// Names are the system's own (Windows-style: '\' or '/' between folders, a drive "X:" is
// dropped); existing files are found whatever their case, new ones get the name as spelled.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/osfile.h"

// I/O result of the file layer's last operation (0 = success).
extern int32_t LastIOResult;

// Open mode of untyped files: 0 read only, 1 write only, 2 read and write (between calls).
extern int32_t FileMode;

// Folders. ProgramDir and TempDir live with the string routines.
extern std::string PoolPath;      // pool folder, used unchanged as a prefix (trailing "\")
extern std::string UserDataDir;   // user-data folder, "" when there is none
extern std::string DocumentsDir;  // documents folder

constexpr size_t kFileNameMax = 255;  // capacity of a file-name variable

// An untyped file of 1-byte records.
struct BinFile {
  std::string name;  // the assigned name
  OsFile os;
};

// A text file: read line by line, or written (lines end in CR LF).
struct TextFile {
  std::string name;
  OsFile os;
  bool writing = false;
  std::string buf;  // read-ahead or pending output
  size_t pos = 0;   // next unread byte of buf
  bool eof = false; // nothing more to fill buf from (or an end-of-text mark was met)
  int32_t readError = 0;  // I/O result of a read that failed: the text ended there, not at its end
};

// ---- file names
int32_t CheckFileName(std::string_view name, bool allowLong);

// True when a failed open's I/O result says the file is not there (no such file, or a folder
// on the way missing): the only failure that may be taken for "absent". Any other (a failing
// disk, no rights, too many open files) is an error about a file that may well be there.
inline bool NotThereResult(int32_t ioResult) { return ioResult == kOsFileNotFound || ioResult == kOsPathNotFound; }

// ---- files (each sets LastIOResult)
int32_t ChangeDir(std::string_view folder);
int32_t CreateBinFile(std::string_view name, BinFile &file, bool skipCheck);
int32_t ResetBinFile(BinFile &file);  // under FileMode
int32_t OpenBinFile(std::string &name, BinFile &file, bool search, bool skipCheck, int32_t openMode);
int32_t CreateTextFile(std::string_view name, TextFile &file, bool skipCheck);
int32_t OpenTextFile(std::string &name, TextFile &file, bool search, bool skipCheck, int32_t openMode);
// Opens file.name for appending; the old end from a Ctrl+Z in its last 128 bytes on is cut off
// (into cut when given) so that new lines take its place.
int32_t AppendTextFile(TextFile &file, std::string *cut = nullptr);
// An append that can be taken back: where its lines begin in the file (-1: none begun) and the
// old end (from its Ctrl+Z on) that the append's open took off.
struct AppendStart {
  int64_t from = -1;
  std::string cut;
  bool restored = false;  // a take-back wrote the old end back
};
// AppendTextFile on a file OpenTextFile opened, keeping in start what a take-back needs.
int32_t AppendTextFileFrom(TextFile &file, AppendStart &start);
// An append that could not be written whole is taken back: pending output is dropped and the
// file ends as it ended (its Ctrl+Z too), not in a line cut short. LastIOResult stays. True
// when the old end was written back (start.restored: lines written after it take its place).
bool TakeBackAppend(TextFile &file, AppendStart &start);
// Before a write after a take-back: the old end written back goes again, so the lines that
// follow (a program going on after the error) take its place, not behind its Ctrl+Z where no
// reader sees them. The I/O result (0 when nothing was restored).
int32_t CutRestoredEnd(TextFile &file, AppendStart &start);
int32_t SeekFile(BinFile &file, int64_t position);
bool FileFound(std::string &name, bool search, bool skipCheck);
int64_t FileSizeOf(std::string_view name, bool skipCheck);
int32_t EraseFile(std::string_view name);
void EraseFileQuiet(std::string_view name);
int32_t CloseBinFile(BinFile &file);
int32_t CloseTextFile(TextFile &file);
void CloseFileQuiet(BinFile &file);
void CloseFileQuiet(TextFile &file);
int32_t CloseFileResult(BinFile &file);
int32_t CloseFileResult(TextFile &file);
int32_t RenameFileTo(std::string_view oldName, std::string_view newName);
constexpr int64_t kTransferPiece = 4194304;
int32_t TransferBlock(void *buffer, int64_t byteCount, BinFile &file, bool write);
int32_t TruncateFile(BinFile &file);

// ---- plain operations on open files; each returns the I/O result and sets LastIOResult
// Reads or writes count bytes; with done given, a short count is no error.
int32_t BlockRead(BinFile &file, void *buffer, int64_t count, int64_t *done = nullptr);
int32_t BlockWrite(BinFile &file, const void *buffer, int64_t count, int64_t *done = nullptr);
int64_t BinFilePos(BinFile &file);   // -1 when not open
int64_t BinFileSize(BinFile &file);  // -1 when not open
// Next line without its line end (CR LF, LF or CR), cut to maxLen characters; false at
// the end of the text (a Ctrl+Z byte ends it too, as in older text files).
bool ReadTextLine(TextFile &file, std::string &line, size_t maxLen = kFileNameMax);
bool TextEof(TextFile &file);
int32_t WriteText(TextFile &file, std::string_view text);
int32_t WriteTextLine(TextFile &file, std::string_view text = {});
// Writes pending output to the file now.
int32_t FlushPendingText(TextFile &file);

// ---- folders and lists
// User-data folder <config>/folderName (made when missing and create is set; "" when
// there is none) and the documents folder.
void LocateUserDirectories(bool create, std::string_view folderName);

// The entries of a list box as the pick-list routines see them (0-based rows).
class PickListBox {
 public:
  virtual ~PickListBox() = default;
  virtual int Count() const = 0;
  virtual std::string Item(int row) const = 0;
  virtual void SetItem(int row, const std::string &text) = 0;
  virtual void Insert(int row, const std::string &text) = 0;
  virtual void Remove(int row) = 0;
  virtual void Clear() = 0;
  virtual void Select(int row) = 0;
};

// A list box without a window.
class StringPickList : public PickListBox {
 public:
  std::vector<std::string> items;
  int selected = -1;
  int Count() const override { return static_cast<int>(items.size()); }
  std::string Item(int row) const override { return items[row]; }
  void SetItem(int row, const std::string &text) override { items[row] = text; }
  void Insert(int row, const std::string &text) override { items.insert(items.begin() + row, text); }
  void Remove(int row) override { items.erase(items.begin() + row); }
  void Clear() override { items.clear(); selected = -1; }
  void Select(int row) override { selected = row; }
};

void AddRecentEntry(PickListBox *listBox, int maxEntries, const std::string &entry, bool keepFirst,
                    bool ignoreCase);
// A list whose file in the user-data folder was there and could not be read when it was loaded
// is not saved over it. 0, or the error of SaveListFile (pushed).
int32_t SaveRecentList(PickListBox *listBox, std::string_view fileName, bool keepFirst, int lastIndex);
// Writes a list or settings file the program keeps (a pick list, a history, the settings) over
// the file name: beside it first, in place only when whole, so a failure leaves the old file;
// with keepBackup the old file stays as <name>.BAK. A link to a file not there yet is written
// through and stays a link. 0, or an error naming name (pushed, the disk's answer kept):
// 2180103 when no new file can be made in its folder, else 2180200 passing on the write's error.
int32_t SaveListFile(std::string_view text, const std::string &name, bool keepBackup = false);
// A settings file read at the start that is there and could not be read (opened false: it
// could not be opened; else it was not read to its end), with the I/O result of the failure:
// pushed, the file named and the disk's answer kept, so the person learns why the program goes
// on without it and why it is not written over. Returns the id (2190103 or 2190203).
int32_t PushUnreadFile(const std::string &name, int32_t ioResult, bool opened);
// A step the system layer does answers with the system's own code, which is no error id. A
// place passes on the step's id instead (never pushed on its own), with the answer kept as the
// last I/O result: the place's entry keeps the disk's answer for the box also where its own id
// keeps none (ends in 00).
enum class OsStep { Look = 1, PrepareSet = 2, PutSetInPlace = 3, Truncate = 4, Read = 5 };
int32_t OsStepFailed(OsStep step, int32_t osAnswer);
// Such a file, kept to be told later.
struct UnreadFile {
  std::string name;
  int32_t ioResult = 0;
  bool opened = false;
};
// A list file that is there but cannot be opened or read to its end is an error pushed and
// returned (the file named, the disk's answer kept); only a missing file is an empty list.
int32_t LoadRecentList(PickListBox *listBox, std::string_view fileName, bool onlyExisting, bool search,
                       bool skipCheck);

// ---- table of external programs
struct ProgramEntry {
  std::string code;  // file extension, up to 3 characters, upper case; "" ends the table
  std::string path;  // the program, as written in programs.dat
};
constexpr int kProgramListSize = 256;
extern std::array<ProgramEntry, kProgramListSize> ProgramList;
void LoadProgramList();
