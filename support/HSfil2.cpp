#include "support/HSfil2.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "platform/os/oschange.h"
#include "platform/os/osenv.h"
#include "platform/os/osnames.h"
#include "support/HSDsk17.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

int32_t LastIOResult = 0;
int32_t FileMode = 2;
std::string PoolPath;
std::string UserDataDir;
std::string DocumentsDir;
std::array<ProgramEntry, kProgramListSize> ProgramList;

namespace {
constexpr size_t kTextBuffer = 65536;
constexpr char kEndOfText = 0x1A;

bool AllowedNameChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if (c >= 'A' && c <= 'Z') return true;
  return std::strchr("!#$%&()+-.?@[\\]^_~", c) != nullptr && c != 0;
}

OsAccess AccessOf(int32_t mode) {
  return mode == 0 ? kOsRead : mode == 1 ? kOsWrite : kOsReadWrite;
}

std::string CutName(std::string s) {
  if (s.size() > kFileNameMax) s.resize(kFileNameMax);
  return s;
}

std::string FilePartOf(std::string_view name) {
  size_t p = OsLastSeparator(name);
  return std::string(p == std::string_view::npos ? name : name.substr(p + 1));
}

// True when an open's failure r means that no file of the name is there: nothing of the name,
// a folder on the way missing, or only a folder of the name.
bool NotThere(const std::string &name, int32_t r) {
  if (r == kOsFileNotFound || r == kOsPathNotFound) return true;
  if (r != kOsAccessDenied) return false;
  bool there = false;
  return OsFileLookup(name, there) == kOsOk && !there;
}

// Opens name under access; with search, falls back to the start folder, the pool folder
// and, for reading, the program folder, and hands back the name that worked. Returns the
// I/O result.
int32_t OpenWithSearch(std::string &name, OsFile &os, OsAccess access, bool search, bool reduceName) {
  int32_t first = os.Open(name, access);
  if (first == kOsOk || !search) return first;
  // Only a file that is not there is looked for elsewhere: one there that failed to open (a
  // failing disk, no rights, too many open files) would be stood in for by a stranger of its
  // name, whose records and memos then take the changes.
  if (!NotThere(name, first)) return first;
  const std::string f = FilePartOf(name);
  if (reduceName) name = f;
  std::vector<std::string> places{ProgramDir + "/" + f};
  if (!PoolPath.empty()) places.push_back(PoolPath + f);
  // Files that ship beside the programs (conversion tables, templates) are found however the
  // program was started; only read there, so nothing is written into the program folder.
  if (access == kOsRead) {
    const std::string folder = OsProgramFolder();
    if (!folder.empty()) places.push_back(folder + "/" + f);
  }
  for (const std::string &cand : places) {
    const int32_t r = os.Open(cand, access);
    if (r == kOsOk) {
      name = CutName(cand);
      return kOsOk;
    }
    // A place whose file failed to open ends the search as well: a later place is not the
    // file it found.
    if (!NotThere(cand, r)) return r;
  }
  return first;
}

int32_t FlushText(TextFile &file) {
  if (!file.writing || file.buf.empty()) return kOsOk;
  size_t put = 0;
  int32_t r = file.os.Write(file.buf.data(), file.buf.size(), put);
  file.buf.erase(0, put);
  return r;
}

// Refills the read-ahead; false when nothing more can be read.
bool FillText(TextFile &file) {
  if (file.eof || !file.os.IsOpen()) return false;
  file.buf.erase(0, file.pos);
  file.pos = 0;
  const size_t old = file.buf.size();
  file.buf.resize(old + kTextBuffer);
  size_t got = 0;
  int32_t r = file.os.Read(file.buf.data() + old, kTextBuffer, got);
  file.buf.resize(old + got);
  if (r != kOsOk) LastIOResult = file.readError = r;
  if (r != kOsOk || got == 0) {
    file.eof = true;
    return false;
  }
  size_t z = file.buf.find(kEndOfText, old);
  if (z != std::string::npos) {
    file.buf.resize(z);
    file.eof = true;
  }
  return true;
}

int32_t CloseText(TextFile &file) {
  if (!file.os.IsOpen()) return kOsFileNotOpen;
  int32_t r = FlushText(file);
  int32_t c = file.os.Close();
  file.buf.clear();
  file.pos = 0;
  file.eof = false;
  file.readError = 0;
  file.writing = false;
  return r != kOsOk ? r : c;
}

bool SameEntry(const std::string &a, const std::string &b, bool ignoreCase) {
  return ignoreCase ? UpperCopy(a) == UpperCopy(b) : a == b;
}

// Pick lists whose file in the user-data folder is there and could not be read when they were
// loaded: saving one would write its few new entries over all the old ones.
std::set<std::string> &UnreadPickLists() {
  static std::set<std::string> names;
  return names;
}

void SwapFirstTwo(PickListBox &lb) {
  std::string a = lb.Item(0), b = lb.Item(1);
  lb.SetItem(0, b);
  lb.SetItem(1, a);
}
}  // namespace

int32_t CheckFileName(std::string_view name, bool allowLong) {
  // error ids: 2010101, 2010201, 2010301, 2010401, 2010501, 2010601, 2010701
  if (name.empty()) return 2010101;
  std::string s = UpperCopy(name);
  size_t sep = OsLastSeparator(s);
  if (sep != std::string::npos) s.erase(0, sep + 1);
  if (s.size() >= 2 && s[1] == ':') s.erase(0, 2);
  for (unsigned char c : s)
    if (!AllowedNameChar(c)) return 2010201;
  const size_t p = s.find('.');
  if (p == std::string::npos) {
    if (s.size() > 8 && !allowLong) return 2010301;
    return 0;
  }
  if (p == 0) return 2010401;
  if (s.rfind('.') != p) return 2010501;
  if (p > 8 && !allowLong) return 2010601;
  if (s.size() - p - 1 > 3) return 2010701;
  return 0;
}

int32_t ChangeDir(std::string_view folder) {
  LastIOResult = OsChangeFolder(folder);
  // error ids: 2150103
  return LastIOResult ? 2150103 : 0;
}

int32_t CreateBinFile(std::string_view name, BinFile &file, bool skipCheck) {
  LastIOResult = 0;
  if (!skipCheck) {
    int32_t r = CheckFileName(name, false);
    if (r) return r;
  }
  file.name = std::string(name);
  LastIOResult = file.os.Create(name);
  // error ids: 2020203
  return LastIOResult ? 2020203 : 0;
}

int32_t ResetBinFile(BinFile &file) {
  LastIOResult = file.os.Open(file.name, AccessOf(FileMode));
  // error ids: 2030103
  return LastIOResult ? 2030103 : 0;
}

int32_t OpenBinFile(std::string &name, BinFile &file, bool search, bool skipCheck, int32_t openMode) {
  LastIOResult = 0;
  if (!skipCheck) {
    int32_t r = CheckFileName(name, false);
    if (r) return r;
  }
  FileMode = openMode;
  LastIOResult = OpenWithSearch(name, file.os, AccessOf(openMode), search, false);
  file.name = name;
  FileMode = 2;
  // error ids: 2040203
  return LastIOResult ? 2040203 : 0;
}

int32_t CreateTextFile(std::string_view name, TextFile &file, bool skipCheck) {
  LastIOResult = 0;
  if (!skipCheck) {
    int32_t r = CheckFileName(name, false);
    if (r) return r;
  }
  file.name = std::string(name);
  file.buf.clear();
  file.pos = 0;
  file.eof = false;
  file.readError = 0;
  file.writing = true;
  LastIOResult = file.os.Create(name);
  // error ids: 2060203
  return LastIOResult ? 2060203 : 0;
}

int32_t OpenTextFile(std::string &name, TextFile &file, bool search, bool skipCheck, int32_t openMode) {
  LastIOResult = 0;
  if (!skipCheck) {
    int32_t r = CheckFileName(name, false);
    if (r) return r;
  }
  const int32_t previous = FileMode;
  FileMode = openMode;
  file.buf.clear();
  file.pos = 0;
  file.eof = false;
  file.readError = 0;
  file.writing = false;
  LastIOResult = OpenWithSearch(name, file.os, kOsRead, search, true);
  file.name = name;
  FileMode = previous;
  // error ids: 2070203
  return LastIOResult ? 2070203 : 0;
}

int32_t AppendTextFile(TextFile &file, std::string *cut) {
  if (cut) cut->clear();
  file.buf.clear();
  file.pos = 0;
  file.eof = false;
  file.writing = true;
  LastIOResult = file.os.Open(file.name, kOsReadWrite);
  if (LastIOResult == kOsOk) {
    // Older text files end in Ctrl+Z: new lines go in its place, or no reader sees them. An end
    // that cannot be read is no end without one: the lines would go behind a Ctrl+Z unseen.
    int64_t size = 0;
    char tail[128];
    size_t got = 0;
    int64_t at = 0;
    LastIOResult = file.os.Size(size);
    const int64_t from = std::max<int64_t>(0, size - 128);
    if (LastIOResult == kOsOk) LastIOResult = file.os.Seek(from);
    if (LastIOResult == kOsOk) LastIOResult = file.os.Read(tail, static_cast<size_t>(size - from), got);
    if (LastIOResult == kOsOk) {
      const char *z = static_cast<const char *>(std::memchr(tail, kEndOfText, got));
      at = z ? from + (z - tail) : size;
      if (z && cut) cut->assign(z, static_cast<size_t>(tail + got - z));
      LastIOResult = file.os.Seek(at);
    }
    if (LastIOResult == kOsOk && at < size) LastIOResult = file.os.Truncate();
    if (LastIOResult != kOsOk) {
      file.os.Close();
      if (cut) cut->clear();
    }
  }
  // error ids: 2080103
  return LastIOResult ? 2080103 : 0;
}

int32_t AppendTextFileFrom(TextFile &file, AppendStart &start) {
  start = AppendStart{};
  // The old end the open cuts off (from its Ctrl+Z on) is kept for a take-back to restore.
  if (int32_t r = AppendTextFile(file, &start.cut)) return r;
  if ((LastIOResult = file.os.Position(start.from)) != 0) {
    start = AppendStart{};
    CloseFileQuiet(file);
    // error ids: 2080103
    return 2080103;
  }
  return 0;
}

bool TakeBackAppend(TextFile &file, AppendStart &start) {
  if (start.from < 0 || !file.os.IsOpen()) return false;
  const int32_t io = LastIOResult;
  bool restored = false;
  file.buf.clear();
  if (file.os.Seek(start.from) == kOsOk && file.os.Truncate() == kOsOk && !start.cut.empty()) {
    size_t put = 0;
    file.os.Write(start.cut.data(), start.cut.size(), put);
    restored = true;
  }
  start.restored = restored;
  LastIOResult = io;
  return restored;
}

int32_t CutRestoredEnd(TextFile &file, AppendStart &start) {
  if (!start.restored) return 0;
  start.restored = false;
  if ((LastIOResult = file.os.Seek(start.from)) != 0) return LastIOResult;
  return LastIOResult = file.os.Truncate();
}

int32_t SeekFile(BinFile &file, int64_t position) {
  // error ids: 2090101, 2090203
  if (position < 0) return 2090101;
  LastIOResult = file.os.Seek(position);
  return LastIOResult ? 2090203 : 0;
}

bool FileFound(std::string &name, bool search, bool skipCheck) {
  BinFile f;
  int32_t r = OpenBinFile(name, f, search, skipCheck, 0);
  if (r == 0) f.os.Close();
  return r == 0;
}

int64_t FileSizeOf(std::string_view name, bool skipCheck) {
  std::string n(name);
  BinFile f;
  if (OpenBinFile(n, f, false, skipCheck, 0) != 0) return -1;
  int64_t size = 0;
  LastIOResult = f.os.Size(size);
  f.os.Close();
  return LastIOResult ? -1 : size;
}

int32_t EraseFile(std::string_view name) {
  LastIOResult = OsDeleteFile(name);
  // error ids: 2100103
  return LastIOResult == 0 || LastIOResult == kOsFileNotFound ? 0 : 2100103;
}

void EraseFileQuiet(std::string_view name) { LastIOResult = OsDeleteFile(name); }

int32_t CloseBinFile(BinFile &file) {
  LastIOResult = file.os.Close();
  // error ids: 2110103
  return LastIOResult ? 2110103 : 0;
}

int32_t CloseTextFile(TextFile &file) {
  LastIOResult = CloseText(file);
  // error ids: 2140103
  return LastIOResult ? 2140103 : 0;
}

void CloseFileQuiet(BinFile &file) {
  if (file.os.IsOpen()) file.os.Close();
}

void CloseFileQuiet(TextFile &file) {
  if (file.os.IsOpen()) CloseText(file);
}

int32_t CloseFileResult(BinFile &file) { return LastIOResult = file.os.Close(); }

int32_t CloseFileResult(TextFile &file) { return LastIOResult = CloseText(file); }

int32_t RenameFileTo(std::string_view oldName, std::string_view newName) {
  LastIOResult = OsRenameFile(oldName, newName);
  // error ids: 2120103
  return LastIOResult ? 2120103 : 0;
}

int32_t TransferBlock(void *buffer, int64_t byteCount, BinFile &file, bool write) {
  LastIOResult = 0;
  char *p = static_cast<char *>(buffer);
  int64_t done = 0;
  while (done < byteCount) {
    const int64_t piece = std::min(kTransferPiece, byteCount - done);
    LastIOResult = write ? BlockWrite(file, p + done, piece) : BlockRead(file, p + done, piece);
    // error ids: 2130103, 2130203
    if (LastIOResult) return write ? 2130203 : 2130103;
    done += piece;
  }
  return 0;
}

int32_t TruncateFile(BinFile &file) {
  LastIOResult = file.os.Truncate();
  // error ids: 2160103
  return LastIOResult ? 2160103 : 0;
}

int32_t BlockRead(BinFile &file, void *buffer, int64_t count, int64_t *done) {
  if (done) *done = 0;
  if (count < 0) return LastIOResult = kOsInvalidParameter;
  size_t got = 0;
  LastIOResult = file.os.Read(buffer, static_cast<size_t>(count), got);
  if (done) *done = static_cast<int64_t>(got);
  if (LastIOResult == 0 && !done && static_cast<int64_t>(got) < count) LastIOResult = kOsReadError;
  return LastIOResult;
}

int32_t BlockWrite(BinFile &file, const void *buffer, int64_t count, int64_t *done) {
  if (done) *done = 0;
  if (count < 0) return LastIOResult = kOsInvalidParameter;
  size_t put = 0;
  LastIOResult = file.os.Write(buffer, static_cast<size_t>(count), put);
  if (done) *done = static_cast<int64_t>(put);
  if (LastIOResult == 0 && !done && static_cast<int64_t>(put) < count) LastIOResult = kOsWriteError;
  return LastIOResult;
}

int64_t BinFilePos(BinFile &file) {
  int64_t pos = 0;
  LastIOResult = file.os.Position(pos);
  return LastIOResult ? -1 : pos;
}

int64_t BinFileSize(BinFile &file) {
  int64_t size = 0;
  LastIOResult = file.os.Size(size);
  return LastIOResult ? -1 : size;
}

bool ReadTextLine(TextFile &file, std::string &line, size_t maxLen) {
  line.clear();
  if (file.writing) {
    LastIOResult = 104;  // not open for input
    return false;
  }
  if (file.pos >= file.buf.size() && !FillText(file)) return false;
  // How far past the line's start the search has looked: a long line is searched once, not
  // again from its start after every piece read (a drawing of 135 MB on one line took minutes).
  size_t searched = 0;
  for (;;) {
    size_t end = file.buf.find_first_of("\r\n", file.pos + searched);
    if (end == std::string::npos) {
      searched = file.buf.size() - file.pos;
      if (!file.eof && FillText(file)) continue;
      end = file.buf.size();
    }
    // A CR at the end of the read-ahead may be followed by its LF in the next piece. The
    // fill drops what was read, even when nothing follows: the line end moves with it.
    if (end + 1 == file.buf.size() && file.buf[end] == '\r' && !file.eof) {
      const size_t offset = end - file.pos;
      searched = offset;
      if (FillText(file)) continue;
      end = file.pos + offset;
    }
    line.assign(file.buf, file.pos, std::min(end - file.pos, maxLen));
    size_t next = end;
    if (next < file.buf.size()) {
      next += (file.buf[next] == '\r' && next + 1 < file.buf.size() && file.buf[next + 1] == '\n') ? 2 : 1;
    }
    file.pos = next;
    return true;
  }
}

bool TextEof(TextFile &file) {
  if (file.writing || !file.os.IsOpen()) return true;
  if (file.pos < file.buf.size()) return false;
  return !FillText(file) || file.pos >= file.buf.size();
}

int32_t WriteText(TextFile &file, std::string_view text) {
  if (!file.os.IsOpen()) return LastIOResult = kOsFileNotOpen;
  if (!file.writing) return LastIOResult = 105;  // not open for output
  file.buf.append(text);
  LastIOResult = file.buf.size() >= kTextBuffer ? FlushText(file) : 0;
  return LastIOResult;
}

int32_t FlushPendingText(TextFile &file) { return LastIOResult = FlushText(file); }

int32_t WriteTextLine(TextFile &file, std::string_view text) {
  int32_t r = WriteText(file, text);
  return r ? r : WriteText(file, "\r\n");
}

void LocateUserDirectories(bool create, std::string_view folderName) {
  const std::string appData = OsConfigHome();
  // Without a known settings base there is no user-data folder (never one at the root).
  if (appData.empty()) {
    UserDataDir.clear();
  } else {
    const std::string dir = appData + "/" + std::string(folderName);
    if (OsFolderExists(dir)) UserDataDir = dir;
    else if (create && OsMakeFolder(dir, true) == kOsOk) UserDataDir = dir;
    else if (!create) UserDataDir.clear();
  }
  DocumentsDir = OsDocumentsFolder();
}

void AddRecentEntry(PickListBox *listBox, int maxEntries, const std::string &entry, bool keepFirst,
                    bool ignoreCase) {
  if (!listBox) return;
  PickListBox &lb = *listBox;
  // The entry already at the top (below the kept first item) changes nothing.
  const int top = keepFirst && lb.Count() >= 2 ? 1 : 0;
  if (lb.Count() > 0 && SameEntry(lb.Item(top), entry, ignoreCase)) return;
  for (int i = lb.Count() - 1; i >= 0; --i)
    if (SameEntry(lb.Item(i), entry, ignoreCase)) lb.Remove(i);
  if (lb.Count() > 0 && lb.Count() == maxEntries) lb.Remove(lb.Count() - 1);
  lb.Insert(0, entry);
  lb.Select(0);
  if (keepFirst && lb.Count() >= 2) SwapFirstTwo(lb);
}

int32_t SaveRecentList(PickListBox *listBox, std::string_view fileName, bool keepFirst, int lastIndex) {
  if (!listBox || UserDataDir.empty() || !OsFolderExists(UserDataDir)) return 0;
  if (UnreadPickLists().count(std::string(fileName))) return 0;
  PickListBox &lb = *listBox;
  if (keepFirst && lb.Count() > 1) SwapFirstTwo(lb);
  std::vector<std::string> written;
  std::string text;
  for (int i = 0; i < lb.Count() && i <= lastIndex; ++i) {
    const std::string item = lb.Item(i);
    if (item.empty()) break;
    // A repeated entry is left out; the entries after it still count.
    if (std::find(written.begin(), written.end(), item) != written.end()) continue;
    written.push_back(item);
    text += item + "\r\n";
  }
  return SaveListFile(text, UserDataDir + "/" + std::string(fileName));
}

namespace {
// Where a list saved under name goes: name itself, or, when name is a link to a file not there
// yet, the file the link names (links followed, each relative to its own folder), so that the
// link stays a link. That file is made empty first and the list written through the link: its
// name is the link's own, whatever letters or case it is in (made holds it, for a failed write
// to take it away again). A link whose end is there is kept by the write itself.
std::string ListTarget(const std::string &name, std::string &made) {
  made.clear();
  std::string native;
  if (OsResolveForCreate(name, native, OsWant::File) != kOsOk) return name;
  bool followed = false;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (OsSysLstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (OsSysStat(native.c_str(), &st) == 0 || errno != ENOENT) break;
    char to[PATH_MAX];
    const ssize_t n = ::readlink(native.c_str(), to, sizeof to - 1);
    if (n <= 0) break;
    std::string next(to, static_cast<size_t>(n));
    if (next[0] != '/') next = native.substr(0, native.rfind('/') + 1) + next;
    native = next;
    followed = true;
  }
  if (!followed) return name;
  const int fd = OsSysOpen(native.c_str(), O_CLOEXEC | O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return OsToSystemName(native);  // the write tells why no file can be made there
  ::close(fd);
  made = native;
  return name;
}
}  // namespace

int32_t SaveListFile(std::string_view text, const std::string &name, bool keepBackup) {
  std::string made;
  const std::string target = ListTarget(name, made);
  // The list takes its name only when whole: a full or failing disk leaves the old list.
  const int32_t r = WriteBufferToFile(text.data(), target, static_cast<int64_t>(text.size()),
                                      keepBackup ? kWriteBackup : kWriteNew, true);
  if (r == 0) return 0;
  // A file that may be written in a folder where no new file can be made: the list is written
  // beside its file first, and a write in place could leave it cut.
  std::string native;
  bool folderRefused = r == 2020203 && LastIOResult == kOsAccessDenied &&
                       OsResolveForCreate(target, native, OsWant::File) == kOsOk;
  if (folderRefused) {
    struct stat st {};
    folderRefused = OsSysStat(native.c_str(), &st) == 0 ? ::access(native.c_str(), W_OK) == 0 : errno == ENOENT;
  }
  if (!made.empty()) OsSysUnlink(made.c_str());
  // error ids: 2180103, 2180200
  if (folderRefused) return PushErr(2180103, r, name);
  return PushErr(2180200, r, name);
}

int32_t PushUnreadFile(const std::string &name, int32_t ioResult, bool opened) {
  LastIOResult = ioResult;
  // error ids: 2190103, 2190203
  return PushErr(opened ? 2190203 : 2190103, 0, name);
}

int32_t OsStepFailed(OsStep step, int32_t osAnswer) {
  LastIOResult = osAnswer;
  // error ids: 2200102, 2200202, 2200302, 2200402, 2200502
  return 2200002 + static_cast<int32_t>(step) * 100;
}

int32_t LoadRecentList(PickListBox *listBox, std::string_view fileName, bool onlyExisting, bool search,
                       bool skipCheck) {
  if (!listBox) return 0;
  listBox->Clear();
  const std::string list(fileName);
  UnreadPickLists().erase(list);
  TextFile f;
  std::string name = UserDataDir + "/" + list;
  bool own = !UserDataDir.empty() && CheckFileName(list, false) == 0;
  // error ids: 2170102, 2170202
  if (own && OpenTextFile(name, f, false, true, 2) != 0) {
    // Only a list that is not there is taken from the current folder instead.
    if (!NotThereResult(LastIOResult)) {
      UnreadPickLists().insert(list);
      return PushErr(2170102, 0, name);
    }
    own = false;
  }
  if (!own) {
    name = list;
    if (OpenTextFile(name, f, false, true, 2) != 0)
      return NotThereResult(LastIOResult) ? 0 : PushErr(2170102, 0, name);
  }
  std::string line;
  while (ReadTextLine(f, line)) {
    if (onlyExisting && !FileFound(line, search, skipCheck)) continue;
    listBox->Insert(listBox->Count(), line);
  }
  const int32_t readError = f.readError;
  CloseFileQuiet(f);
  if (readError == 0) return 0;
  if (own) UnreadPickLists().insert(list);
  LastIOResult = readError;
  return PushErr(2170202, 0, name);
}

void LoadProgramList() {
  std::string name = UserDataDir + "/programs.dat";
  if (UserDataDir.empty() || !FileFound(name, false, false)) name = "programs.dat";
  for (auto &e : ProgramList) e = ProgramEntry{};
  TextFile f;
  if (OpenTextFile(name, f, false, true, 2) != 0) return;
  int stored = 0;
  std::string line;
  while (ReadTextLine(f, line)) {
    size_t b = line.find_first_not_of(' ');
    line.erase(0, b == std::string::npos ? line.size() : b);
    if (line.empty() || line[0] == ';' || line.find('\t') == std::string::npos) continue;
    if (stored >= kProgramListSize) continue;
    ProgramEntry e;
    e.code = UpperCopy(line.substr(0, 3));
    // The path keeps its case: Linux file names are case-sensitive.
    e.path = line.size() > 4 ? line.substr(4, 200) : std::string();
    std::string probe = e.path;
    if (!FileFound(probe, false, true)) continue;
    ProgramList[stored++] = std::move(e);
  }
  CloseFileQuiet(f);
}
