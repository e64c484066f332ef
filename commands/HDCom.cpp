// Command executor: parse, check, then a table of verbs and their handlers.
#include "commands/HDCom.h"
#include "commands/HDBrowse.h"

#include <new>
#include <vector>

#include "commands/HDHpr.h"
#include "commands/HDPrg.h"
#include "commands/HDQbe.h"
#include "commands/HDSettings.h"
#include "commands/hdapp4.h"
#include "commands/hddsp2.h"
#include "commands/hdseq3.h"
#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/HDMemo.h"
#include "engine/HDStruct.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

const char *const DisplayOptions[9] = {"FILES", "STATUS", "STRUCTURE", "CONFIG", "HISTORY",
                                       "MEMORY", "PROJECT", "BASE", "FORM"};
const char *const AppendFormats[4] = {"FIELDS", "RECORDS", "SDF", "CDF"};
const char *const SetOptions[4] = {"INDEX", "UNIQUE", "SCREEN", "CARRY"};
const char *const CloseOptions[2] = {"ALL", "BASE"};

std::string WorkingFolder;

namespace {
std::string NoFileChosen(const std::string &, WindowHandle) { return {}; }
std::string NoFolderChosen(const std::string &, WindowHandle) { return {}; }
}  // namespace

SelectFileFn SelectFileHook = NoFileChosen;
FormEntryServices FormEntryHooks;
SelectFolderFn SelectFolderHook = NoFolderChosen;

int LookupOption(const std::string &word, const char *const *table, int count) {
  int found = 0;
  for (int i = 0; i < count; ++i) {
    std::string_view w = table[i];
    if (word == w || (w.size() >= 4 && word == w.substr(0, 4))) found = i + 1;
  }
  return found;
}

int32_t BuildArgumentFileList(int32_t &count, CommandObject &cmd) {
  count = CommandArgCount(cmd);
  if (count <= 0) return 0;
  delete cmd.fileNames;
  cmd.fileNames = new (std::nothrow) CommandFileNames();
  if (!cmd.fileNames) {
    count = 0;
    return PushErr(33010101);
  }
  for (int i = 1; i <= count; ++i) {
    std::string a = CommandArg(cmd, i);
    if (a.size() > 128) a.resize(128);
    (*cmd.fileNames)[static_cast<size_t>(i - 1)] = a;
  }
  return 0;
}

int32_t InstallCommandHooks() {
  // The index routines behind the symbol table's hooks, FULLTEXT in conditions and the
  // record layer's index upkeep.
  InitIndexBuilding();
  InstallAppendHooks();
  QbeHook = QueryByExample;  // "?" and QBE in conditions
  return LoadErrorFile("VX2COM.ERR");
}

namespace {

struct Exec {
  CommandObject &cmd;
  WorkArea *&area;
  bool &quit;
  TextMemoLink *memo;
  WindowHandle owner;

  std::string Arg(int n) const { return CommandArg(cmd, n); }
  int Args() const { return CommandArgCount(cmd); }
  // Names of files and folders leave the line here, in the code page of names.
  std::string FileArg(int n) const { return CommandFileName(Arg(n)); }
  std::string FileTo() const { return CommandFileName(CommandOutputTarget(cmd)); }
  std::string FileFrom() const { return CommandFileName(CommandFromClause(cmd)); }
  // The screen shows Windows-1252; commands work in code page 437.
  void Say(std::string line) const {
    if (!memo) return;
    TranslateLongStr(line, kOemToAnsi);
    memo->AddLine(line);
  }
};

// Words of the line that an error's extra text quotes, in the code page of the error window.
std::string Shown(const std::string &lineText) { return TranslatedCopy(lineText, kOemToAnsi); }

// A copy of the current record of the area, for expressions that read fields.
std::vector<uint8_t> CurrentRecord(WorkArea *area) {
  std::vector<uint8_t> b;
  if (!area || !area->HasTableFile()) return b;
  b.assign(static_cast<size_t>(area->recordLength) + 1, ' ');
  int32_t n = area->currentRecord;
  if (n >= 1 && n <= area->recordCount) {
    if (ReadRecord(area, n, b.data()) != 0) ClearErrorStack();
  }
  return b;
}

uint8_t *BufferOf(std::vector<uint8_t> &b) { return b.empty() ? nullptr : b.data(); }

// Verbs whose operations are not in this build yet.
// error ids: 33015801
int32_t NotAvailable(Exec &x) { return PushErr(33015801, 0, Shown(CommandVerb(x.cmd))); }

int32_t DoRecordScope(Exec &x, int verb, int32_t place, const char *extra, bool withList,
                      const std::string &target, uint8_t outputMode, const std::string &form = {}) {
  int32_t count = 0;
  if (withList) {
    if (int32_t r = BuildArgumentFileList(count, x.cmd); r != 0) return PushErr(place, r, extra);
  }
  int32_t r = ProcessRecordScope(x.area, verb, target, x.owner, kTxtProgress, kProgressWithEnd, x.cmd.forExpr,
                                 withList ? x.cmd.fileNames : nullptr, 0, 0, count, form, outputMode);
  return r != 0 ? PushErr(place, r, extra) : 0;
}

// The words APPEND takes, after what was typed instead.
std::string WithAppendFormats(const std::string &typed) {
  std::string list;
  for (const char *f : AppendFormats) list += (list.empty() ? "" : ", ") + std::string(f);
  return typed + " (" + list + ")";
}

int32_t DoAppend(Exec &x) {
  if (x.Args() == 1) {
    // error ids: 33010400
    int format = LookupOption(x.Arg(1), AppendFormats, 4);
    if (format == 0) return PushErr(33010501, 0, WithAppendFormats(Shown(x.Arg(1))));
    int32_t r = AppendFromFile(x.area, x.FileFrom(), nullptr, x.owner, 2, format, true);
    return r != 0 ? PushErr(33010400, r, "") : 0;
  } else if (!CommandFromClause(x.cmd).empty()) {
    return PushErr(33010201, 0, WithAppendFormats("FROM " + x.FileFrom()));
  }
  if (!FormEntryHooks.append) return NotAvailable(x);
  // The form reports its own errors; a window that could not open fails the command.
  return FormEntryHooks.append(x.area, "", x.owner, 0, 0);
}

// DISPLAY and EDIT without argument, with a record number or ALL: the records in the form,
// which reports its own errors; a window that could not open fails the command.
int32_t ShowRecordsInForm(Exec &x, bool displayOnly) {
  if (!FormEntryHooks.showTable) return NotAvailable(x);
  return FormEntryHooks.showTable(x.area, 0, 0, x.Args() >= 1 ? x.Arg(1) : std::string(), x.cmd.forExpr,
                                  displayOnly, "", x.owner, 0, 0);
}

bool IsAllWord(const std::string &w) { return UpperCopy(w) == "ALL"; }

constexpr int32_t kCallRunFailed = 33017500;

// error ids: 33017100, 33017500
int32_t DoCall(Exec &x) {
  std::string name = x.FileArg(1);
  if (name.find_first_of("?*") != std::string::npos) {
    if (name == "?") name = "*.PRF";
    name = SelectFileHook(name, x.owner);
    if (name.empty()) return 0;
  }
  if (FileNamePart(name).find('.') == std::string::npos) ForceExt(name, "PRF");
  std::vector<uint8_t> record;
  if (x.area) {
    try {
      record = CurrentRecord(x.area);
      if (record.empty()) record.assign(static_cast<size_t>(x.area->recordLength) + 1, ' ');
    } catch (const std::bad_alloc &) {
      return PushErr(33017100);
    }
  }
  uint8_t *buffer = BufferOf(record);
  // A failed run shows its own message; the line failed all the same.
  const bool ran = RunProgramFile(x.area, buffer, name, x.memo, x.owner, false, true, false, "", false, false);
  if (x.area && AreaSlotNumber(x.area) == 0) x.area = nullptr;
  return ran ? 0 : PushErr(kCallRunFailed, 0, name);
}

int32_t DoDo(Exec &x) {
  std::string name = x.FileArg(1);
  if (name.empty() || name.find_first_of("?*") != std::string::npos) {
    if (name.empty() || name == "?") name = "*.HPR";
    name = SelectFileHook(name, x.owner);
    if (name.empty()) return 0;
  }
  if (ExtPart(FileNamePart(name)).empty() && FileNamePart(name).find('.') == std::string::npos)
    ForceExt(name, "HPR");
  int32_t r = RunCommandFile(x.area, name, true, x.memo, x.owner);
  return r != 0 ? PushErr(33016600, r, name) : 0;
}

// DELETE n and RECALL n act on record n alone, so the argument goes along.
int32_t DoDeleteRecall(Exec &x) {
  // error ids: 33011100
  return DoRecordScope(x, x.cmd.verbNumber, 33011100, "DELE/RECA", true, std::string(), 1);
}

// error ids: 33011300, 33011400, 33011500, 33011600, 33016800, 33016900
int32_t DoDisplay(Exec &x) {
  if (x.Args() >= 1 && !IsNumberStr(x.Arg(1)) && !IsAllWord(x.Arg(1))) {
    int opt = LookupOption(x.Arg(1), DisplayOptions, 9);
    // The listings of files, status, structure, memory, definitions, base and form come
    // with their own module.
    if (opt == 0 || opt == 4 || opt == 5) return PushErr(33011700, 0, Shown(x.Arg(1)));
    const std::string to = x.FileTo();
    const uint8_t mode = x.cmd.outputMode;
    int32_t r = 0, place = 0;
    switch (opt) {
      case 1: r = ListTableFiles(to, mode, 1, x.owner), place = 33011300; break;
      case 2: r = ListStatus(x.area, to, mode, nullptr, x.owner, 1), place = 33011400; break;
      case 3: r = ListTableStructure(x.area, to, mode, x.owner, 1), place = 33011400; break;
      case 6: r = ListMemoryVariables(to, mode, 1, nullptr, x.owner), place = 33011500; break;
      case 7: r = WriteTableDefinition(x.area, to, x.owner, mode), place = 33011600; break;
      case 8: r = ExportBaseStructure(x.area, to, mode, x.owner, 1), place = 33016800; break;
      case 9:
        if (!FormEntryHooks.exportForm) return NotAvailable(x);
        r = FormEntryHooks.exportForm(x.owner, x.area, to, 0);
        return r != 0 ? PushErr(33016900, r, "DISP FORM") : 0;
      default: return NotAvailable(x);
    }
    return r != 0 ? PushErr(place, r, "DISP") : 0;
  }
  return ShowRecordsInForm(x, true);
}

// The field list was left without a change (OK on it as it was, Cancel, Esc, its frame's
// close): the table stays as it is, which is no failure to show.
bool NothingToChange() {
  if (ErrorCauseId() != kFieldListUnchanged && ErrorCauseId() != kFieldListCancelled) return false;
  ClearErrorStack();
  return true;
}

// A job that is done but could not finish all it does afterwards (reopen, rebuild an index)
// leaves a warning as the headline of the stack: the person who typed the command reads it
// now, as information, and the command counts as done. Otherwise the failure is pushed as id.
int32_t DoneOrFailed(Exec &x, int32_t r, uint32_t pushesBefore, int32_t id, const char *what) {
  if (r != 0) return NothingToChange() ? 0 : PushErr(id, r, what);
  std::string text, extra;
  bool warning = false;
  if (ErrorPushCount() != pushesBefore && GetErrorCause(text, extra, warning) && warning)
    ShowError(x.owner, true, true);
  return 0;
}

// error ids: 33011900
int32_t DoEdit(Exec &x) {
  if (x.Args() >= 1 && !IsNumberStr(x.Arg(1)) && !IsAllWord(x.Arg(1))) {
    const std::string w = x.Arg(1);
    if (w != "STRUCTURE" && w != "STRU") return PushErr(33012000, 0, Shown(w));
    void *owner = x.owner;
    const uint32_t pushes = ErrorPushCount();
    int32_t r = EditStructure(x.area, owner);
    return DoneOrFailed(x, r, pushes, 33011900, "EDIT STRU");
  }
  return ShowRecordsInForm(x, false);
}

// ED: a text file in the text editor; a mask (or no name) lets the user pick the file. The
// file is stored in code page 437 like the editor saves it.
int32_t DoEd(Exec &x) {
  const std::string name = x.Args() >= 1 ? x.FileArg(1) : std::string("*.*");
  return EditTextFile(name, std::string(), false, x.owner, false, true);
}

// error ids: 33010600
int32_t DoErase(Exec &x) {
  int32_t count = 0;
  if (int32_t r = BuildArgumentFileList(count, x.cmd); r != 0) return PushErr(33010600, r, "ERASE");
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(CommandFileName((*x.cmd.fileNames)[static_cast<size_t>(i)]));
  int32_t r = EraseFiles(count, names);
  return r != 0 ? PushErr(33010600, r, "ERASE") : 0;
}

// error ids: 33012100
int32_t DoFind(Exec &x) {
  // Without a work area the search itself says that no table is open.
  IndexHandle *none = nullptr;
  int32_t r = SeekKey(x.area, x.area ? x.area->masterIndex : none, x.Arg(1), false);
  if (r != 0) return PushErr(33012100, r, Shown(x.Arg(1)));
  // FIND goes to the first key at or after the one typed. Past the last key, or on a key
  // that does not begin with the text, the user must not take that record for a hit: the
  // memo says so, and the position stays where the search put it.
  const bool hit = x.area->pendingFind != 0 && IndexKeyHereBeginsWith(x.area->masterIndex, x.Arg(1));
  if (!hit && x.memo) {
    std::string key = x.Arg(1);
    TranslateLongStr(key, kOemToAnsi);
    x.memo->AddLine(MsgText(1880) + key);
  }
  return 0;
}

// error ids: 33012200
int32_t DoFree(Exec &x) {
  int32_t r = CloseAllIndexes();
  return r != 0 ? PushErr(33012200, r, "FREE") : 0;
}

int32_t DoIndex(Exec &x) {
  int32_t n = 0;
  if (x.Args() >= 1) {
    if (int32_t r = ParseInt(x.Arg(1), n); r != 0) return PushErr(33012300, r, Shown(x.Arg(1)));
  }
  if (!x.area) return PushErr(33012400, 0, "INDEX");
  std::string file = x.FileTo();
  ForceExt(file, "FIX");
  int32_t r = BuildIndexHook(x.area, x.area->masterIndex, x.area->masterKey, x.owner, x.cmd.outputMode, false,
                             true, n, file, CommandOnClause(x.cmd), true);
  return r != 0 ? PushErr(33012400, r, "INDEX") : 0;
}

int32_t DoFunction(Exec &x) {
  auto rec = CurrentRecord(x.area);
  int32_t r = AssignSymbol(x.area, BufferOf(rec), true, x.Arg(2), x.Arg(1));
  return r != 0 ? PushErr(33012500, r, "FUNCTION") : 0;
}

int32_t DoForm(Exec &x) {
  // error ids: 33012600
  return DoRecordScope(x, kVerbForm, 33012600, "FORM", true, x.FileTo(), x.cmd.outputMode, x.FileFrom());
}

// error ids: 33017000
int32_t DoReset(Exec &x) {
  if (int32_t r = CloseAllWorkAreas(x.area); r != 0) return PushErr(33017000, r, "RESET/CLOSE");
  if (!WorkingFolder.empty() && ChangeDir(WorkingFolder) != 0) {
    ClearErrorStack();
    if (int32_t r = ChangeDir(ProgramDir); r != 0) return PushErr(33017000, r, "RESET/CLOSE");
  }
  if (x.memo) x.memo->Clear();
  std::vector<std::string> status;
  if (int32_t r = ListStatus(nullptr, std::string(), 5, &status, x.owner, 0); r != 0)
    return PushErr(33017000, r, "RESET/CLOSE");
  for (const std::string &line : status) x.Say(line);
  return 0;
}

int32_t DoList(Exec &x) {
  // error ids: 33012700
  return DoRecordScope(x, kVerbList, 33012700, "LIST", true, x.FileTo(), x.cmd.outputMode);
}

// error ids: 33012900, 33013000
int32_t DoQuit(Exec &x) {
  int32_t res = 0;
  if (int32_t r = CloseBaseWorkAreas(x.area); r != 0) res = PushErr(33012900, r, "CLOSE");
  if (int32_t r = CloseAllWorkAreas(x.area); r != 0 && res == 0) res = PushErr(33013000, r, "CLOSE");
  x.area = nullptr;
  x.quit = true;
  return res;
}

int32_t DoReplace(Exec &x) {
  // error ids: 33013100
  return DoRecordScope(x, kVerbReplace, 33013100, "REPL", true, CommandWithClause(x.cmd), 1);
}

// error ids: 33013200
int32_t DoSave(Exec &x) {
  int32_t r = FlushAllRecordCaches();
  return r != 0 ? PushErr(33013200, r, "SAVE") : 0;
}

// error ids: 33013300, 33013401, 33017601
int32_t DoSet(Exec &x) {
  switch (LookupOption(x.Arg(1), SetOptions, 4)) {
    case 1: {
      std::string file = x.FileTo();
      ForceExt(file, "FIX");
      // Without a work area the opening itself says that no table is open.
      IndexHandle *noIndex = nullptr;
      NExType *noKey = nullptr;
      int32_t r = OpenIndexHook(x.area, x.area ? x.area->masterIndex : noIndex, x.area ? x.area->masterKey : noKey,
                                true, false, file, false, true);
      return r != 0 ? PushErr(33013300, r, "SET INDEX") : 0;
    }
    case 2:
      // With no table there is no index either: the cause is the missing table.
      if (!x.area || !x.area->HasTableFile()) return PushErr(33017601, 0, "SET UNIQUE");
      if (!x.area->masterIndex) return PushErr(33013401, 0, "SET UNIQUE");
      if (x.Args() == 2 && (x.Arg(2) == "ONN" || x.Arg(2) == "1")) SetIndexUniqueOn(x.area->masterIndex);
      else SetIndexUniqueOff(x.area->masterIndex);
      return 0;
    case 4: {
      const std::string v = x.Arg(2);
      CarryOn = (v == "ONN" || v == "1") ? 1 : 0;
      return 0;
    }
    default:
      return PushErr(33013501, 0, Shown(x.Arg(1)));
  }
}

// Type letters of the USE listing by internal field type.
constexpr char kUseTypeLetters[9] = {'C', 'N', 'D', 'L', 'M', 'F', 'G', 'R', 'H'};

// error ids: 33013700, 33013800
int32_t DoUse(Exec &x) {
  uint8_t mode = 2;
  if (x.Args() >= 2) {
    // A table name and SHARED or EXCLUSIVE, nothing more: a word USE does not take (INDEX
    // of other dialects) would otherwise be dropped without a word.
    const std::string w = x.Arg(2).substr(0, 4);
    int untaken = 2;
    if (w == "SHAR") mode = 0, untaken = 3;
    else if (w == "EXCL") mode = 2, untaken = 3;
    if (untaken <= x.Args()) {
      std::string words;
      for (int i = untaken; i <= x.Args(); ++i) words += (words.empty() ? "" : " ") + x.Arg(i);
      return PushErr(33013601, 0, Shown(words) + " (SHARED, EXCLUSIVE)");
    }
  }
  if (x.Args() == 0) {
    int32_t r = CloseTableFile(x.area, false);
    return r != 0 ? PushErr(33013700, r, "CLOSE") : 0;
  }
  const std::string name = x.FileArg(1);
  if (int32_t r = OpenTable(name, x.area, false, true, x.owner, 0, mode); r != 0) return PushErr(33013800, r, name);
  for (int i = 1; i <= x.area->fieldCount; ++i) {
    const FieldDesc &f = x.area->Field(i);
    std::string line = f.name;
    PadStrRight(line, 15);
    line += kUseTypeLetters[f.type < 9 ? f.type : 0];
    std::string len = std::to_string(f.length);
    line += std::string(len.size() < 6 ? 6 - len.size() : 0, ' ') + len;
    if (f.type == ftNumeric && f.decimals > 0) line += "," + std::to_string(f.decimals);
    x.Say(line);
  }
  return 0;
}

// error ids: 33013900, 33014100
int32_t DoSelect(Exec &x) {
  const std::string a = x.Arg(1);
  int32_t n = 0;
  if (a == "NEXT") {
    WorkArea *fresh = nullptr;
    if (int32_t r = AllocWorkArea(fresh, 0); r != 0) return PushErr(33013900, r, "INIT TASK");
    x.area = fresh;
    return 0;
  }
  if (a.size() == 1 && a[0] >= 'A' && a[0] <= 'Z') {
    n = a[0] - 'A' + 1;
  } else if (!IsNumberStr(a) || ParseInt(a, n) != 0) {
    ClearErrorStack();
    return PushErr(33014001, 0, Shown(a));
  }
  if (n < 1 || n > kWorkAreaSlots) return PushErr(33014001, 0, Shown(a));
  if (!WorkAreaTable[static_cast<size_t>(n)]) {
    WorkArea *fresh = nullptr;
    if (int32_t r = AllocWorkArea(fresh, n); r != 0) return PushErr(33014100, r, "INIT TASK");
    // Slot 250 is kept free by the allocator; an area there is no use to SELECT.
    if (WorkAreaNumber(fresh) != n) {
      CloseWorkArea(fresh, false);
      return PushErr(33014001, 0, Shown(a));
    }
  }
  x.area = WorkAreaTable[static_cast<size_t>(n)];
  return 0;
}

// error ids: 33014200
int32_t DoModify(Exec &x) {
  const std::string w = x.Arg(1);
  if (w != "STRUCTURE" && w != "STRU") return PushErr(33014301, 0, Shown(w));
  const uint32_t pushes = ErrorPushCount();
  int32_t r = ModifyStructure(x.area, std::string(), false, std::string(), x.owner, 0, nullptr, false);
  return DoneOrFailed(x, r, pushes, 33014200, "MODI STRU");
}

// error ids: 33014200, 33010700, 33010800, 33010900, 33011000, 33012800
// The argument list of COPY and COMPRESS: the field names.
std::vector<std::string> ArgumentList(Exec &x, int32_t count) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < count && x.cmd.fileNames; ++i) names.push_back((*x.cmd.fileNames)[static_cast<size_t>(i)]);
  return names;
}

int32_t DoCompress(Exec &x) {
  int32_t count = 0;
  const uint32_t pushes = ErrorPushCount();
  int32_t r = BuildArgumentFileList(count, x.cmd);
  if (r == 0)
    r = CompressTable(x.area, x.FileTo(), x.cmd.outputMode, x.owner, 2, x.cmd.forExpr,
                      ArgumentList(x, count), count);
  return DoneOrFailed(x, r, pushes, 33010700, "COMPRESS");
}

int32_t DoCopy(Exec &x) {
  int32_t count = 0;
  int32_t r = BuildArgumentFileList(count, x.cmd);
  const uint32_t pushes = ErrorPushCount();
  if (r == 0 && (x.Arg(1) == "STRUCTURE" || x.Arg(1) == "STRU")) {
    r = CopyStructure(x.area, x.FileTo(), x.cmd.outputMode, x.owner);
    return DoneOrFailed(x, r, pushes, 33010800, "COPY STRUCTURE");
  }
  if (r == 0)
    r = CopyTable(x.area, x.FileTo(), x.cmd.outputMode, x.owner, 2, x.cmd.forExpr,
                  ArgumentList(x, count), count);
  return DoneOrFailed(x, r, pushes, 33010900, "COPY");
}

int32_t DoCreate(Exec &x) {
  void *owner = x.owner;
  int32_t r = CreateNewTable(x.area, x.FileArg(1), owner, false);
  if (r != 0 && CreateLeftAsItWas(r)) return 0;
  return r != 0 ? PushErr(33011000, r, "CREATE") : 0;
}

int32_t DoPack(Exec &x) {
  const uint32_t pushes = ErrorPushCount();
  int32_t r = PackTable(x.area, 2, x.owner);
  return DoneOrFailed(x, r, pushes, 33012800, "PACK");
}

int32_t DoCount(Exec &x) {
  // error ids: 33016700
  return DoRecordScope(x, kVerbCount, 33016700, "COUNT", false, CommandOutputTarget(x.cmd), 1);
}

int32_t DoDefine(Exec &x) {
  int32_t r = DefineSymbol(x.area, x.Arg(1), x.Arg(2), 0, kOwnerCommandWindow);
  return r != 0 ? PushErr(33014400, r, "DEFINE") : 0;
}

int32_t DoOpen(Exec &x) {
  int32_t flags = 0;
  if (!x.Arg(2).empty()) {
    if (int32_t r = ParseInt(x.Arg(2), flags); r != 0) return PushErr(33016600, r, Shown(x.Arg(2)));
  }
  int32_t r = OpenTableByFlags(x.FileArg(1), x.area, flags | otBase, x.owner);
  return r != 0 ? PushErr(33014500, r, "OPEN") : 0;
}

// error ids: 33014600, 33014700, 33014800, 33015000
int32_t DoClose(Exec &x) {
  if (x.Args() == 0) {
    int32_t r = CloseWorkArea(x.area, true);
    return r != 0 ? PushErr(33014800, r, "CLOSE TASK") : 0;
  }
  switch (LookupOption(x.Arg(1), CloseOptions, 2)) {
    case 1: {
      int32_t r = CloseAllWorkAreas(x.area);
      return r != 0 ? PushErr(33014600, r, "CLOSE") : 0;
    }
    case 2: {
      WorkArea *current = x.area;
      int32_t r = CloseBaseWorkAreas(current);
      if (x.area && !IsOpenWorkArea(x.area)) x.area = nullptr;
      return r != 0 ? PushErr(33014700, r, "CLOSE") : 0;
    }
    default: {
      int32_t n = 0;
      if (int32_t r = ParseInt(x.Arg(1), n); r != 0) return PushErr(33014900, r, Shown(x.Arg(1)));
      if (n < 1 || n > kWorkAreaSlots || !WorkAreaTable[static_cast<size_t>(n)]) return 0;
      WorkArea *a = WorkAreaTable[static_cast<size_t>(n)];
      // The caller must not keep an area that is gone.
      const bool current = a == x.area;
      int32_t r = CloseWorkArea(a, true);
      if (current && !WorkAreaTable[static_cast<size_t>(n)]) x.area = nullptr;
      return r != 0 ? PushErr(33015000, r, "CLOSE") : 0;
    }
  }
}

// error ids: 33015100
int32_t DoAdd(Exec &x) {
  const std::string w = x.Arg(1);
  const int format = LookupOption(w, AppendFormats, 2);
  if (format == 0) return PushErr(33015201, 0, Shown(w));
  int32_t r = CopyRecordsTo(x.area, x.FileTo(), x.cmd.forExpr, x.owner, 2, format, true);
  return r != 0 ? PushErr(33015100, r, "ADD") : 0;
}

int32_t DoCls(Exec &x) {
  if (x.memo) x.memo->Clear();
  return 0;
}

int32_t DoPrint(Exec &x) {
  auto rec = CurrentRecord(x.area);
  for (int i = 1; i <= x.Args(); ++i) {
    const std::string a = x.Arg(i);
    if (a.empty()) continue;
    std::string value;
    if (int32_t r = EvaluateTextOnce(x.area, BufferOf(rec), "(" + a + ")", value, 255); r != 0)
      return PushErr(33015300, r, Shown("(" + a + ")"));
    x.Say(a + " = " + value);
  }
  return 0;
}

int32_t DoNothing(Exec &) { return 0; }

int32_t DoLet(Exec &x) {
  auto rec = CurrentRecord(x.area);
  int32_t r = AssignSymbol(x.area, BufferOf(rec), false, x.Arg(2), x.Arg(1));
  return r != 0 ? PushErr(33015400, r, Shown(x.Arg(1))) : 0;
}

// error ids: 33015500
int32_t DoRelease(Exec &x) {
  if (x.Arg(1) == "ALL") {
    int32_t r = ReleaseSymbols(nullptr, false, 0);
    return r != 0 ? PushErr(33015500, r, "RELEASE ALL") : 0;
  }
  int32_t r = DefineSymbol(nullptr, x.Arg(1), std::string(), 0, 0);
  return r != 0 ? PushErr(33015600, r, Shown(x.Arg(1))) : 0;
}

int32_t DoSum(Exec &x) {
  // error ids: 33012700
  return DoRecordScope(x, kVerbSum, 33012700, "SUM", true, x.FileTo(), x.cmd.outputMode);
}

// error ids: 33017301
int32_t DoCd(Exec &x) {
  if (x.area && x.area->HasTableFile()) return PushErr(33017301);
  std::string folder;
  if (x.Arg(1) == "?") {
    folder = SelectFolderHook(".", x.owner);
  } else {
    // The parser split a folder name at its blanks.
    for (int i = 1; i <= 8 && i <= x.Args(); ++i) folder += (i == 1 ? "" : " ") + x.Arg(i);
    folder = CommandFileName(folder);
  }
  if (folder.empty()) return 0;
  int32_t r = ChangeDir(folder);
  return r != 0 ? PushErr(33015700, r, "CD " + folder) : 0;
}

int32_t DoXml(Exec &x) {
  // error ids: 33012700
  return DoRecordScope(x, kVerbXml, 33012700, "LIST", true, x.FileTo(), x.cmd.outputMode);
}

// error ids: 33010900
int32_t DoBrowse(Exec &x) {
  int32_t count = 0;
  if (int32_t r = BuildArgumentFileList(count, x.cmd); r != 0) return PushErr(33010900, r, "BROWSE");
  BrowseOptions o;
  for (int32_t i = 0; i < count && x.cmd.fileNames; ++i) o.items.push_back((*x.cmd.fileNames)[static_cast<size_t>(i)]);
  o.forExpr = x.cmd.forExpr;
  int32_t rec = 0;
  int32_t r = BrowseRecords(x.area, x.owner, rec, o);
  return r != 0 ? PushErr(33010900, r, "BROWSE") : 0;
}

using Handler = int32_t (*)(Exec &);
struct VerbEntry {
  int verb;
  Handler run;
};

// Verbs not listed are refused. Browsing, listings and programs come with their own
// modules, the forms through FormEntryHooks: they answer 33015801 until then.
const VerbEntry kVerbs[] = {
    {1, DoAppend},        {2, DoErase}, {3, DoCompress},    {4, DoCopy},        {5, DoCreate},
    {6, DoDo},            {7, DoDeleteRecall}, {8, DoDisplay},   {9, DoEdit},        {10, DoFind},
    {11, DoFree},         {12, DoIndex},     {13, DoFunction},   {14, DoForm},       {16, DoReset},
    {17, DoList},         {18, DoCall},       {19, DoPack}, {20, DoQuit},      {21, DoDeleteRecall},
    {22, DoReplace},      {23, DoSave},      {24, DoSet},        {27, DoUse},        {28, DoSelect},
    {29, DoModify},       {31, DoCount},     {33, DoDefine},     {35, DoOpen},       {36, DoClose},
    {37, DoAdd},          {40, DoEd},         {42, DoCls},       {44, DoPrint},      {45, DoNothing},
    {46, DoLet},          {49, DoBrowse}, {50, DoRelease},   {52, DoSum},        {55, DoCd},
    {56, DoXml},
};

Handler FindHandler(int verb) {
  for (const VerbEntry &e : kVerbs)
    if (e.verb == verb) return e.run;
  return nullptr;
}

}  // namespace

bool ShownByTheCommand(int32_t cause) { return cause == kCallRunFailed; }

bool StoppedByThePerson(int32_t cause) {
  switch (cause) {
    case kTxtErrStopped:  // a listing, or the counter of one written to a file
    case 25022305:        // INDEX
    case 26031805:        // APPEND from a table
    case 26032805:        // APPEND from a text file
    case 27010605:        // DIR, DISPLAY FILES
    case 32014005:        // LIST, REPLACE, COUNT and the other walks over records
      return true;
    default:
      return false;
  }
}

namespace {

constexpr int kVerbPack = 19, kVerbSet = 24, kVerbDefine = 33;

// The first positional argument the command would pass over, 0 when it reads every one:
// DELETE, RECALL and FORM read a leading ALL or record number, COUNT a leading ALL, PACK
// nothing, DEFINE a name and a type, SET its option and for UNIQUE and CARRY a value. A word
// passed over had the command act otherwise than typed (COUNT AGE > 30 counted every record).
int UnreadArgument(const CommandObject &cmd) {
  const int count = CommandArgCount(cmd);
  if (count == 0) return 0;
  const std::string first = CommandArg(cmd, 1);
  int32_t number = 0;
  int read = count;
  switch (cmd.verbNumber) {
    case kVerbCount: read = first == "ALL" ? 1 : 0; break;
    case kVerbDelete:
    case kVerbRecall:
    case kVerbForm: read = first == "ALL" || ReadsAsWholeNumber(first, number) ? 1 : 0; break;
    case kVerbPack: read = 0; break;
    case kVerbDefine: read = 2; break;
    case kVerbSet: {
      const int option = LookupOption(first, SetOptions, 4);
      if (option == 1) read = 1;
      else if (option == 2 || option == 4) read = 2;
      break;
    }
    default: break;
  }
  return read < count ? read + 1 : 0;
}

}  // namespace

// error ids: 33015800, 33015900
int32_t ExecuteCommandLine(WorkArea *&area, bool &quit, const std::string &line, TextMemoLink *memo,
                           WindowHandle owner) {
  std::string text = line;
  if (text.size() > 255) {
    TrimStrRight(text);
    // Cut, the line would lose what stands at its end (a FOR clause): it is refused whole.
    if (text.size() > 255) return PushErr(33017401, 0, text.substr(0, 60));
  }
  CommandObject cmd;
  InitCommand(cmd, area);
  TranslateStr(text, kAnsiToOem);
  cmd.oemLine = true;
  // DIR lists the tables of the folder as DISPLAY FILES does.
  if (size_t b = text.find_first_not_of(' '); b != std::string::npos && UpperCopy(text.substr(b, 3)) == "DIR" &&
                                              (text.size() == b + 3 || text[b + 3] == ' ' || text[b + 3] == ';'))
    text = "DISPLAY FILES" + text.substr(b + 3);
  int32_t result = 0;
  if (int32_t r = ParseCommandLine(cmd, text); r != 0) {
    result = PushErr(33015800, r, "");
  } else if (int32_t r2 = CheckCommand(cmd, owner); r2 != 0) {
    result = PushErr(33015900, r2, "");
  } else if (const int unread = UnreadArgument(cmd); unread != 0) {
    result = PushErr(33015900, PushErr(23030301, 0, Shown(CommandArg(cmd, unread))), "");
  } else {
    Handler h = FindHandler(cmd.verbNumber);
    if (!h) {
      result = PushErr(33015801, 0, cmd.verbNumber == 0 ? std::string() : Shown(CommandVerb(cmd)));
    } else {
      Exec x{cmd, area, quit, memo, owner};
      result = h(x);
    }
  }
  DoneCommand(cmd);
  return result;
}
