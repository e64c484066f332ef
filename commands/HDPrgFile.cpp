// Program statements for the run's own text file and the file system: reading and writing
// lines, file search, copy, delete, rename, folders, size and date, opening documents.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>

#include "commands/HDPrgOut.h"
#include "engine/HDCmd.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "platform/os/oschange.h"
#include "platform/os/osenv.h"
#include "platform/os/oslist.h"
#include "platform/os/osnames.h"

namespace {

constexpr char kEofText[] = "<EOF>";

// A line as programs read it: apostrophes become character 180 so the text can be quoted.
std::string QuotableLine(std::string s) {
  std::replace(s.begin(), s.end(), '\'', static_cast<char>(180));
  return s;
}

// error ids: 33300303
int32_t TextWriteFailed(const TextFile &file) { return PushErr(33300303, 0, file.name); }

// Lines go to the file through here. A write that fails takes back every line since the
// creation or the append: the file ends as it did then (its Ctrl+Z too), never in a line cut
// short; lines written after that take the old end's place again. 0, or the error pushed.
int32_t WriteProgramText(ProgramTextFile &t, std::string_view text, bool flush) {
  if (text.empty() && t.file.buf.empty()) return 0;  // an old end written back stays
  int32_t r = CutRestoredEnd(t.file, t.append);
  if (r == 0) r = WriteText(t.file, text);
  if (r == 0 && flush) r = FlushPendingText(t.file);
  if (r == 0) return 0;
  TakeBackAppend(t.file, t.append);
  return TextWriteFailed(t.file);
}

// Closes the run's text file; false (the error pushed and errorCode set) when its pending
// lines could not be written.
bool CloseProgramText(ProgramRun &run, int32_t errorCode) {
  if (run.textFile.Close() == 0) return true;
  run.errorCode = errorCode;
  return false;
}

// Operand i as a file or folder name.
bool NamedFile(ProgramRun &run, ProgramStatement &st, int i, std::string &name, int32_t err) {
  if (run.FileOperandValue(OperandAt(st, i), name)) return true;
  run.errorCode = err;
  return false;
}

// False (with err) when operand i was left out.
bool Given(ProgramRun &run, const ProgramStatement &st, int i, int32_t err) {
  if (!OperandAt(st, i).empty()) return true;
  run.errorCode = err;
  return false;
}

bool Store(ProgramRun &run, const std::string &symbol, const std::string &text, int32_t err) {
  if (StoreSymbolText(symbol, text, run.currentArea) == 0) return true;
  run.errorCode = err;
  return false;
}

// ---- the text file

void DoTxtCreate(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!NamedFile(run, st, 1, name, 11201)) return;
  if (!CloseProgramText(run, 11204)) return;
  if (name.empty()) {
    run.errorCode = 11202;
    return;
  }
  if (CreateTextFile(name, run.textFile.file, true) != 0) {
    run.errorCode = 11203;
    return;
  }
  run.textFile.mode = 2;
  run.textFile.append.from = 0;  // a failed write leaves the file empty, as created
}

void DoTxtOpen(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!NamedFile(run, st, 1, name, 11201)) return;
  if (!CloseProgramText(run, 11304)) return;
  if (name.empty()) {
    run.errorCode = 11202;
    return;
  }
  if (OpenTextFile(name, run.textFile.file, OperandAt(st, 2) != "0", true, 0) != 0) {
    run.errorCode = 11303;
    return;
  }
  run.textFile.mode = 1;
}

void DoTxtAppend(ProgramRun &run, ProgramStatement &) {
  if (run.textFile.mode == 0) {
    run.errorCode = 11101;
    return;
  }
  ProgramTextFile &t = run.textFile;
  // Lines still pending belong to the earlier creation or append: written, or taken back with it.
  if (t.mode == 2 && WriteProgramText(t, {}, true) != 0) {
    t.Close();
    run.errorCode = 11102;
    return;
  }
  t.file.os.Close();
  if (AppendTextFileFrom(t.file, t.append) != 0) {
    t.mode = 0;
    run.errorCode = 11101;
    return;
  }
  t.mode = 2;
}

void DoTxtRead(ProgramRun &run, ProgramStatement &st) {
  if (run.textFile.mode != 1) {
    run.errorCode = 11401;
    return;
  }
  std::string line;
  LastIOResult = 0;
  if (!ReadTextLine(run.textFile.file, line, 255)) {
    if (LastIOResult != 0) {
      run.errorCode = 11402;
      return;
    }
    line = kEofText;
  } else {
    if (line.size() >= 254) line.resize(253);
    line = QuotableLine(line);
  }
  Store(run, OperandAt(st, 1), line, 11403);
}

void DoTxtReadLong(ProgramRun &run, ProgramStatement &st) {
  if (run.textFile.mode != 1) {
    run.errorCode = 15501;
    return;
  }
  std::string line;
  LastIOResult = 0;
  if (!ReadTextLine(run.textFile.file, line, std::string::npos)) {
    if (LastIOResult != 0) {
      run.errorCode = 15503;
      return;
    }
    Store(run, OperandAt(st, 1), kEofText, 15502);
    return;
  }
  // Quotes are taken off only where they enclose the line: a line that merely begins with one
  // ("'s-Hertogenbosch", '"Smith" and Jones') would lose its last letter.
  if (line.size() >= 2 && (line[0] == '\'' || line[0] == '"') && line.back() == line[0])
    line = line.substr(1, line.size() - 2);
  line = QuotableLine(line);
  // Every name given gets its part, the empty text where the line has none: a name left
  // with the previous line's text could not be told from this line's.
  for (int i = 1; i <= 4; ++i) {
    const std::string symbol = OperandAt(st, i);
    if (symbol.empty()) {
      if (line.empty()) continue;
      run.errorCode = 15504;
      return;
    }
    if (!Store(run, symbol, line.substr(0, 250), 15505)) return;
    line.erase(0, std::min<size_t>(250, line.size()));
  }
  if (!line.empty()) run.errorCode = 15504;
}

void DoTxtRewind(ProgramRun &run, ProgramStatement &) {
  if (run.textFile.mode != 1) {
    run.errorCode = 11501;
    return;
  }
  TextFile &f = run.textFile.file;
  f.buf.clear();
  f.pos = 0;
  f.eof = false;
  if (f.os.Seek(0) != kOsOk) run.errorCode = 11502;
}

void DoTxtWrite(ProgramRun &run, ProgramStatement &st, bool line) {
  if (!st.cachedExprB) {
    if (int32_t r = run.CacheOperandExpr(st, 11600, OperandAt(st, 1)); r != 0) {
      run.errorCode = r;
      return;
    }
  }
  if (run.textFile.mode != 2) {
    run.errorCode = 11603;
    return;
  }
  std::string value;
  SetExprRecord(*st.cachedExprB, run.currentArea, run.recordBuffer);
  if (EvaluateExprText(*st.cachedExprB, value, 255) != 0) {
    run.errorCode = 11604;
    return;
  }
  if (line) value += "\r\n";
  if (WriteProgramText(run.textFile, value, !line) != 0) run.errorCode = 11605;
}
void DoTxtWrite(ProgramRun &run, ProgramStatement &st) { DoTxtWrite(run, st, false); }
void DoTxtWriteLine(ProgramRun &run, ProgramStatement &st) { DoTxtWrite(run, st, true); }

void DoTxtClose(ProgramRun &run, ProgramStatement &) { CloseProgramText(run, 11801); }

// ---- file system

void DoFileExists(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!Given(run, st, 1, 6301)) return;
  if (!NamedFile(run, st, 1, name, 6302)) return;
  run.equal = FileFound(name, false, true);
}

void DoFileSize(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!Given(run, st, 1, 16701) || !Given(run, st, 2, 16702) || !NamedFile(run, st, 1, name, 16703)) return;
  int64_t size = -1;
  std::string native;
  if (OsResolveExisting(name, native, OsWant::File) == kOsOk) {
    OsFile f;
    if (f.Open(name, kOsRead) == kOsOk) f.Size(size);
  }
  ExprValue v;
  // Sizes past 2 GiB are kept whole as a real.
  if (size >= INT32_MIN && size <= INT32_MAX) {
    v.kind = kExInteger;
    v.integerValue = static_cast<int32_t>(size);
  } else {
    v.kind = kExReal;
    v.realValue = static_cast<double>(size);
  }
  if (StoreSymbolValue(OperandAt(st, 2), v, run.currentArea) != 0) run.errorCode = 16704;
}

void DoFileDate(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!Given(run, st, 1, 18501) || !NamedFile(run, st, 1, name, 18502)) return;
  int32_t day = -1;
  std::string native;
  struct stat sb {};
  if (OsResolveExisting(name, native, OsWant::File) == kOsOk && stat(native.c_str(), &sb) == 0) {
    const time_t t = sb.st_mtime;
    struct tm lt {};
    if (localtime_r(&t, &lt)) day = DayNumber(lt.tm_mday, lt.tm_mon + 1, lt.tm_year + 1900);
  }
  if (StoreSymbolInt(OperandAt(st, 2), day, run.currentArea) != 0) run.errorCode = 18503;
}

// The next file of the search into the symbols; the search ends when none is left.
void GiveFound(ProgramRun &run, const std::string &nameSymbol, const std::string &attrSymbol) {
  ProgramFileSearch &s = run.fileSearch;
  std::string name;
  int32_t attributes = 0;
  if (s.active && s.next < s.found.size()) {
    name = s.found[s.next].name;
    attributes = s.found[s.next].attributes;
    ++s.next;
  } else {
    s.active = false;
    s.found.clear();
  }
  if (!Store(run, nameSymbol, TextFromFileName(name), 6502)) return;
  if (!attrSymbol.empty() && StoreSymbolInt(attrSymbol, attributes, run.currentArea) != 0) run.errorCode = 6503;
}

// Attributes as programs know them: 1 read-only, 2 hidden (a leading dot), 16 folder, 32 file.
// 0, or the error of a look at the entry that failed (its kind or rights not known).
int32_t FoundAttributes(const std::string &folderNative, const OsDirEntry &e, int32_t &a) {
  if (e.lookError != 0) return e.lookError;
  a = e.isFolder ? 16 : 32;
  if (!e.name.empty() && e.name[0] == '.') a |= 2;
  struct stat sb {};
  const std::string path = folderNative + "/" + OsNativeForm(e.name);
  if (OsSysStat(path.c_str(), &sb) != 0) return OsLookFoundNothing(errno) ? 0 : OsErrorFromErrno(errno);
  if ((sb.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) a |= 1;
  return 0;
}

void DoFindFirst(ProgramRun &run, ProgramStatement &st) {
  std::string mask;
  if (!NamedFile(run, st, 1, mask, 6501)) return;
  ProgramFileSearch &s = run.fileSearch;
  s.found.clear();
  s.next = 0;
  s.active = false;
  const size_t sep = OsLastSeparator(mask);
  std::string folder = sep == std::string::npos ? std::string() : mask.substr(0, sep + 1);
  const std::string pattern = sep == std::string::npos ? mask : mask.substr(sep + 1);
  std::string native;
  const std::string where = folder.empty() ? OsCurrentFolder() : folder;
  std::vector<OsDirEntry> entries;
  // Only a folder that is not there holds nothing: one that cannot be read, or an entry that
  // cannot be looked at, fails the search rather than answer "no file" or a list short of it.
  int32_t code = pattern.empty() ? kOsOk : OsResolveExisting(where, native, OsWant::Folder);
  if (code == kOsOk && !pattern.empty()) code = OsListFolder(where, pattern, entries);
  for (const OsDirEntry &e : entries) {
    int32_t attributes = 0;
    if (code == kOsOk) code = FoundAttributes(native, e, attributes);
    if (code != kOsOk) break;
    s.found.push_back({e.name, attributes});
  }
  if (code != kOsOk && !NotThereResult(code)) {
    s.found.clear();
    LastIOResult = code;
    run.errorCode = 6504;
    return;
  }
  if (code != kOsOk) s.found.clear();
  s.active = !s.found.empty();
  GiveFound(run, OperandAt(st, 2), OperandAt(st, 3));
}

void DoFindNext(ProgramRun &run, ProgramStatement &st) {
  if (!run.fileSearch.active) {
    run.errorCode = 6601;
    return;
  }
  GiveFound(run, OperandAt(st, 1), OperandAt(st, 2));
}

void DoCopyFiles(ProgramRun &run, ProgramStatement &st) {
  std::string source, folder, newName;
  if (!NamedFile(run, st, 1, source, 6401) || !NamedFile(run, st, 2, folder, 6402) ||
      !NamedFile(run, st, 3, newName, 6403))
    return;
  // An empty folder is the current one; left empty, the copy routine would delete instead.
  if (folder.empty()) folder = OsCurrentFolder() + "/";
  if (CopyOrDeleteFiles(source, folder, newName, 1) != 0) run.errorCode = 6404;
}

void DoDeleteFiles(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!run.FileOperandValue(std::string(st.OperandText()), name)) {
    run.errorCode = 6701;
    return;
  }
  if (UpperCopy(name) == "DEFAULT") name = run.defaultTarget;
  if (name.empty()) {
    run.errorCode = 6702;
    return;
  }
  CopyOrDeleteFiles(name, {}, {}, 0);
  ClearErrorStack();
}

// messages: 176, 177, 205, 359
void DoRename(ProgramRun &run, ProgramStatement &st) {
  std::string oldName, newName;
  if (!NamedFile(run, st, 1, oldName, 18201) || !NamedFile(run, st, 2, newName, 18202)) return;
  if (oldName.empty() || newName.empty()) {
    run.errorCode = 18203;
    return;
  }
  // A name that cannot be looked at is no missing file: the rename is not made.
  bool oldThere = false, newThere = false;
  if (OsFileLookup(oldName, oldThere) != 0 || OsFileLookup(newName, newThere) != 0) {
    run.errorCode = 18206;
    return;
  }
  if (!oldThere) {
    run.errorCode = 18204;
    return;
  }
  std::string a, b;
  const bool same = OsResolveExisting(oldName, a) == kOsOk && OsResolveExisting(newName, b) == kOsOk && a == b;
  if (newThere && !same) {
    const std::string text = MsgText(176) + " " + newName + " " + MsgText(177) + "\r\n" + MsgText(205) + "?";
    const int answer = ShowMsgBox(MsgText(359), text, kMbYesNoCancel, 0);
    if (answer == kIdCancel) {
      run.errorCode = 99;
      return;
    }
    if (answer != kIdYes) return;
    if (EraseFile(newName) != 0) {
      run.errorCode = 18205;
      return;
    }
  }
  if (RenameFileTo(oldName, newName) != 0) run.errorCode = 18206;
}

void DoMakeDir(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!run.FileOperandValue(std::string(st.OperandText()), name)) {
    run.errorCode = 9701;
    return;
  }
  if (name.empty() || OsMakeFolder(name, false) != kOsOk) run.errorCode = 9702;
}

void DoChangeDir(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!NamedFile(run, st, 1, name, 2201)) return;
  if (ChangeDir(name) != 0) run.errorCode = 2202;
}

void DoChangeDirProgram(ProgramRun &run, ProgramStatement &) {
  const std::string &f = run.prog.programFile;
  const size_t sep = OsLastSeparator(f);
  if (sep == std::string::npos) return;
  if (ChangeDir(sep == 0 ? f.substr(0, 1) : f.substr(0, sep)) != 0) run.errorCode = 14001;
}

// Blank-separated parameters; a quoted one keeps its blanks.
std::vector<std::string> SplitParameters(const std::string &s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    std::string p;
    if (s[i] == '"') {
      const size_t end = s.find('"', i + 1);
      p = s.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? s.size() : end + 1;
    } else {
      const size_t end = s.find(' ', i);
      p = s.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? s.size() : end;
    }
    out.push_back(p);
  }
  return out;
}

void DoExec(ProgramRun &run, ProgramStatement &st) {
  if (!Given(run, st, 1, 14501)) return;
  std::string target, params;
  // The parameters go to the system too (mostly names): in its code page.
  if (!NamedFile(run, st, 1, target, 14502) || !NamedFile(run, st, 2, params, 14503)) return;
  UnquoteStr(target);
  UnquoteStr(params);
  // A program (an executable file, or a name found on PATH) starts with the parameters as its
  // argument list, never through a shell; a document or link goes to its registered program,
  // for which parameters mean nothing.
  int32_t r = 0;
  if (const std::string program = OsProgramFile(target); !program.empty())
    r = OsStartProgram(program, SplitParameters(params));
  else if (OsFileExists(target) || target.find("://") != std::string::npos)
    // A moment for an opener that fails at once: the statement reports it; a later
    // failure is told in a box.
    r = OsOpenWithProgram(target, false, nullptr, 1500);
  else
    r = OsStartProgram(target, SplitParameters(params));
  if (r != 0) run.errorCode = 14504;
}

}  // namespace

const StatementRow kFileRows[] = {
    {112, DoTxtCreate},  {113, DoTxtOpen},     {111, DoTxtAppend},  {114, DoTxtRead},     {155, DoTxtReadLong},
    {115, DoTxtRewind},  {116, DoTxtWrite},    {119, DoTxtWriteLine}, {118, DoTxtClose},  {63, DoFileExists},
    {167, DoFileSize},   {185, DoFileDate},    {65, DoFindFirst},   {66, DoFindNext},     {64, DoCopyFiles},
    {67, DoDeleteFiles}, {182, DoRename},      {97, DoMakeDir},     {22, DoChangeDir},    {140, DoChangeDirProgram},
    {145, DoExec},
};
const size_t kFileRowCount = std::size(kFileRows);

int32_t ProgramTextFile::Close() {
  if (mode == 0) return 0;
  int32_t r = mode == 2 ? WriteProgramText(*this, {}, true) : 0;
  if (r != 0) CloseFileQuiet(file);
  else if (CloseFileResult(file) != 0 && mode == 2) r = TextWriteFailed(file);
  mode = 0;
  append = AppendStart{};
  return r;
}
