#include "engine/HDVX2.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "engine/HDCmd.h"
#include "engine/HDIO.h"
#include "engine/HDMemo.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "platform/os/osnames.h"
#include "support/HSDsk17.h"
#include "support/HSTxt4.h"
#include "support/HSbytes.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

int32_t NoSettings(int n, std::string_view) { return PushErr(24093601, 0, std::to_string(n)); }
int32_t NoSettingText(int n, std::string &, size_t) { return PushErr(24093601, 0, std::to_string(n)); }

// Keywords of the CommandTable that a definition file acts on.
enum Keyword : uint16_t {
  kwAppend = 1,
  kwShrtList = 58,
  kwAppl = 59,
  kwSetForm = 60,
  kwAddAlias = 61,
  kwCarryOn = 62,
  kwDbAlias = 82,
  kwFAlias = 83,
  kwNewRec = 89,
  kwFilter = 90,
  kwReindex = 91,
  kwType = 92,
  kwRelate = 93,
  kwPoint = 94,
  kwClause = 95,
  kwDomain = 96,
  kwAutoTest = 97,
  kwMemo = 98,
  kwShow = 99,
  kwChoose = 100,
  kwKey = 101,
  kwIni = 102,
};

constexpr int kMaxKeyWideSetting = 28;

// Areas whose definition is being read (links may lead back to them).
std::vector<WorkArea *> g_reading;

std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// An alias argument: quotes removed, into the Windows code page, cut to n characters.
std::string AliasArg(const CommandObject &cmd, int n, size_t maxLength) {
  std::string a = CommandArg(cmd, n);
  UnquoteStr(a);
  TranslateStr(a, kOemToAnsi);
  return Cut(a, maxLength);
}

// A name without a folder lies beside the table.
std::string BesideTable(const WorkArea *area, const std::string &name) {
  if (!DirPart(name).empty() || name.find(':') != std::string::npos) return name;
  return DirPart(area->fileName) + name;
}

// A new PRJ entry for an expression compiled for target; its number is returned in n.
int32_t CompilePrj(WorkArea *target, int readArea, uint8_t kind, const std::string &text, void *owner,
                   int32_t allocId, int32_t compileId, const std::string &errText, uint16_t &n, bool show) {
  int32_t res = 0;
  n = 0;
  if (PrjList.size() >= kPrjCapacity) {
    PushErrFirst(24092101, 0, res, errText);
    return res;
  }
  std::unique_ptr<NExType> e(new (std::nothrow) NExType());
  if (!e) {
    PushErrFirst(allocId, 0, res, errText);
    return res;
  }
  InitExpr(*e, target, nullptr, 0, owner);
  if (int32_t r = CompileExpr(*e, text); r != 0) {
    DoneExpr(*e);
    if (show) {
      PushAndShowError(compileId, r, owner, errText + " : " + ExprShownText(text));
      return 0;
    }
    PushErrFirst(compileId, r, res, errText + " : " + ExprShownText(text));
    return res;
  }
  PrjList.push_back(PrjEntry{e.release(), static_cast<uint8_t>(readArea), kind});
  n = static_cast<uint16_t>(PrjList.size());
  return 0;
}

// Checks a compiled expression without keeping it.
int32_t CompileCheck(WorkArea *area, const std::string &text, void *owner, const std::string &errText) {
  int32_t res = 0;
  std::unique_ptr<NExType> e(new (std::nothrow) NExType());
  if (!e) {
    PushErrFirst(24090700, 0, res, errText);
    return res;
  }
  InitExpr(*e, area, nullptr, 0, owner);
  if (int32_t r = CompileExpr(*e, text); r != 0) PushErrFirst(24090800, r, res, errText + " : " + ExprShownText(text));
  DoneExpr(*e);
  return res;
}

uint16_t MaxKeyWidth() {
  std::string text;
  int32_t n = 0;
  if (GetSettingTextHook(kMaxKeyWideSetting, text, 20) != 0 || ParseInt(text, n) != 0 || n <= 0) return 80;
  return static_cast<uint16_t>(std::min<int32_t>(n, 65535));
}

// The key index (.SFX) of t for expression e: checked, and rebuilt when asked. Reports nothing.
void CheckKeyIndex(WorkArea *t, NExType *e, int flags, void *owner) {
  if (!(flags & otCheckKeyIndex) || !t || !e || t->recordCount < 1) return;
  std::string sfx = t->fileName;
  ForceExt(sfx, "SFX", 255);
  IndexHandle *ix = nullptr;
  NExType *key = nullptr;
  if (OpenIndexHook(t, ix, key, true, true, sfx, false, false) == 0) {
    t->keyIndexState = 1;
  } else {
    t->keyIndexState = 255;
    if (flags & otRebuildKeyIndex) {
      bool ready = true;
      if (flags & otCacheFirst) {
        if (int32_t r = SetupRecordCache(t, t->recordCount, 0, 1); r != 0) {
          int32_t res = 0;
          PushErrFirst(24092700, r, res, t->fileName);
          ready = false;
        }
      }
      if (ready) {
        if (ix || key) OpenIndexHook(t, ix, key, false, false, "", false, false);
        if (BuildIndexHook(t, ix, key, owner, 1, false, false, MaxKeyWidth(), sfx, e->text, false) == 0)
          t->keyIndexState = 1;
      }
    }
  }
  if (ix || key) OpenIndexHook(t, ix, key, false, false, "", false, false);
  ClearErrorStack();
}

// Frees a PRJ entry in place.
void ClearPrj(uint16_t n) {
  if (n == 0 || n > PrjList.size()) return;
  PrjEntry &p = PrjList[n - 1];
  if (p.expr) FreeExprHook(p.expr);
  p = PrjEntry{};
}

struct ReadingMark {
  explicit ReadingMark(WorkArea *a) { g_reading.push_back(a); }
  ~ReadingMark() { g_reading.pop_back(); }
};

bool BeingRead(const WorkArea *a) { return std::find(g_reading.begin(), g_reading.end(), a) != g_reading.end(); }

// Opens (or finds) the table that a RELATE or POINT line links to; its work-area number in link.
int32_t OpenLinkedTable(WorkArea *area, const std::string &toValue, int flags, void *owner,
                        const std::string &errText, int &link) {
  int32_t res = 0;
  link = 0;
  std::string name = BesideTable(area, toValue);
  if (int32_t r = NormalizeTableName(name); r != 0) {
    PushErrFirst(24093500, r, res, errText);
    return res;
  }
  if (int n = WorkAreaOfFile(name, true); n != 0) {
    WorkArea *other = WorkAreaTable[static_cast<size_t>(n)];
    // A table whose definition is still being read (a cycle of links) is linked as it is.
    if (other->baseArea == 1 || BeingRead(other)) {
      link = n;
      return 0;
    }
    // Its cached records go first; they are kept with the table when they cannot.
    if (int32_t r = WriteCacheBeforeClose(other); r != 0) {
      PushErrFirst(24091000, r, res, errText);
      return res;
    }
    if (int32_t r = CloseWorkArea(other, true); r != 0) {
      PushErrFirst(24091000, r, res, errText);
      return res;
    }
  }
  WorkArea *opened = nullptr;
  if (int32_t r = OpenTable(name, opened, true, true, owner, flags | otLinkTarget, area->fileMode); r != 0) {
    PushErrFirst(24091100, r, res, errText);
    return res;
  }
  link = WorkAreaNumber(opened);
  return 0;
}

// The memo file of a MEMO line: found beside the table (or in the search folders when the
// table was found there), created as four empty blocks when missing.
int32_t FindMemoFile(WorkArea *area, std::string fromValue, const std::string &errText, std::string &stored) {
  int32_t res = 0;
  ForceExt(fromValue, "DBT", 255);
  if (!area->stagedFolder.empty() && DirPart(fromValue).empty()) {
    const std::string staged = area->stagedFolder + "/" + fromValue;
    bool there = false;
    // A staged memo file that cannot be looked at is no reason to take the one in place.
    if (int32_t r = OsFileLookup(staged, there); r != 0) {
      PushErrFirst(24091400, OsStepFailed(OsStep::Look, r), res, staged + " / " + errText);
      return res;
    }
    if (there) {
      stored = fromValue;
      return 0;
    }
  }
  std::string name = BesideTable(area, fromValue);
  BinFile probe;
  // Looked for to be read: whether it may be written is told when a memo is written.
  if (OpenBinFile(name, probe, area->foundElsewhere != 0, true, 0) == 0) {
    CloseFileQuiet(probe);
  } else {
    // Only a memo file that is not there is made anew; one that failed to open is an error,
    // or its memos would seem gone and new ones go into a file beside it.
    const int32_t failed = LastIOResult;
    name = BesideTable(area, fromValue);
    bool there = false;
    int32_t r = OsFileLookup(name, there);
    if (r == 0 && there) {
      // error ids: 24093902
      LastIOResult = failed != 0 ? failed : kOsAccessDenied;
      PushErrFirst(24093902, 0, res, name + " / " + errText);
      return res;
    }
    if (r == 0) r = CreateEmptyMemoFile(name);
    if (r != 0) {
      LastIOResult = r;
      PushErrFirst(24091400, r, res, name + " / " + errText);
      return res;
    }
  }
  // Beside the table the bare name is kept; found elsewhere, the whole path.
  stored = UpperCopy(name) == UpperCopy(BesideTable(area, fromValue)) ? fromValue : name;
  return 0;
}

class DefinitionReader {
 public:
  DefinitionReader(WorkArea *area, int flags, void *owner) : a_(area), flags_(flags), owner_(owner) {}

  int32_t Run();

 private:
  int32_t Line(const std::string &raw, bool marked, const std::string &errText);
  int32_t FieldLine(CommandObject &cmd, int f, const std::string &line, bool marked, const std::string &errText);
  int32_t LinkedExpr(CommandObject &cmd, int f, const std::string &errText);
  // Takes a callee's failure as the read's result; true when there was one.
  bool Keep(int32_t r) {
    if (r != 0 && res_ == 0) res_ = r;
    return r != 0;
  }

  // A file that is there and cannot be read: the read ends naming it and the disk's answer.
  // error ids: 24093702, 24093802
  int32_t Unreadable(int32_t passedOn, int32_t ioResult, const std::string &name, int32_t id = 24093702) {
    LastIOResult = ioResult;
    PushErrFirst(id, passedOn, res_, name);
    return res_;
  }

  WorkArea *a_;
  int flags_;
  void *owner_;
  int areaNo_ = 0;
  std::vector<uint8_t> memoLine_;  // per field: a MEMO line was read
  int32_t res_ = 0;
};

int32_t DefinitionReader::Run() {
  areaNo_ = WorkAreaNumber(a_);
  if ((flags_ & otCacheFirst) && a_->cacheSize == 0) {
    if (int32_t r = SetupRecordCache(a_, a_->recordCount, 0, 1); r != 0) {
      PushErrFirst(24092600, r, res_, a_->fileName);
      return res_;
    }
  }
  std::string name = a_->fileName;
  ForceExt(name, "VX2", 255);
  if (!a_->stagedFolder.empty()) name = a_->stagedFolder + "/" + FileNamePart(name);
  TextFile file;
  bool open = false;
  if (AdmitLocalPrj != 0 && a_->stagedFolder.empty()) {
    std::string local = FileNamePart(name);
    if (int32_t r = OpenTextFile(local, file, false, true, 0); r == 0) {
      name = local;
      open = true;
    } else if (!NotThereResult(LastIOResult)) {
      return Unreadable(r, LastIOResult, local);
    }
  }
  if (!open) {
    if (int32_t r = OpenTextFile(name, file, true, true, 0); r != 0) {
      // Only a definition that is not there is none: one there that cannot be read would
      // leave the table without its names, and whatever is saved from it then loses them.
      if (!NotThereResult(LastIOResult)) return Unreadable(r, LastIOResult, name);
      PushAndShowError(24090300, r, owner_, name);
      return 0;
    }
  }
  ReadingMark mark(a_);
  a_->keptLines.clear();
  a_->iniLines.clear();
  a_->formLine.clear();
  memoLine_.assign(a_->fields.size() + 1, 0);
  std::string line;
  int lineNo = 0;
  while (res_ == 0 && ReadTextLine(file, line, 4096)) {
    ++lineNo;
    const std::string errText = name + " @ line " + std::to_string(lineNo);
    if (line.empty() || line[0] == ';') continue;
    std::replace(line.begin(), line.end(), '\t', ' ');
    bool marked = line[0] == '#';
    if (marked) line.erase(0, 1);
    Line(line, marked, errText);
  }
  const int32_t readError = file.readError;
  CloseFileQuiet(file);
  if (res_ != 0) return res_;
  if (readError != 0) return Unreadable(0, readError, name);
  for (size_t i = 1; i <= a_->fields.size(); ++i) {
    const FieldDesc &f = a_->Field(static_cast<int>(i));
    if (f.type == ftMemo && !memoLine_[i]) {
      PushErrFirst(24092901, 0, res_, f.name + " / " + name);
      return res_;
    }
    if ((f.type == ftRelate || f.type == ftPoint) && f.linkedArea == 0) {
      PushErrFirst(24093001, 0, res_, f.name + " / " + name);
      return res_;
    }
  }
  return 0;
}

int32_t DefinitionReader::Line(const std::string &line, bool marked, const std::string &errText) {
  CommandObject cmd;
  InitCommand(cmd, a_);
  cmd.oemLine = true;  // definition files are in code page 437
  struct Done {
    CommandObject &c;
    ~Done() { DoneCommand(c); }
  } done{cmd};
  if (int32_t r = ParseCommandLine(cmd, line); r != 0) {
    PushErrFirst(24090400, r, res_, errText + " : " + ExprShownText(line));
    return res_;
  }
  if (int32_t r = CheckCommand(cmd, owner_); r != 0) {
    PushErrFirst(24090500, r, res_, errText + " : " + ExprShownText(line));
    return res_;
  }
  const uint16_t kw = cmd.verbNumber;
  if ((kw >= kwFilter && kw != kwKey && kw != kwIni) || kw == kwFAlias) {
    std::string fieldName = CommandArg(cmd, 1);
    int f = FieldNumber(a_, fieldName);
    if (f == 0) {
      PushAndShowError(24090601, 0, owner_, fieldName + " / " + errText);
      return 0;
    }
    return FieldLine(cmd, f, line, marked, errText);
  }
  const std::string arg1 = CommandArg(cmd, 1);
  const std::string to = CommandItemText(cmd, kCmdItemTo);
  switch (kw) {
    case kwAppend:
      if (arg1 == "OFF" || arg1 == "0") a_->appendOff = 1;
      break;
    case kwShrtList:
      if (arg1 == "OFF" || arg1 == "0") a_->shortListOff = 1;
      break;
    case kwAppl:
      a_->applCode = Cut(to, 3);
      break;
    case kwSetForm: {
      std::string form = FileNameFromText(to);
      if (FileFound(form, true, true)) {
        a_->formFile = form;
      } else if (!NotThereResult(LastIOResult)) {
        // Not to be taken for a missing form: the table's own would be used, and written, instead.
        return Unreadable(0, LastIOResult, form + " / " + errText, 24093802);
      } else {
        a_->formFile.clear();
      }
      a_->formLine = to;
      break;
    }
    case kwAddAlias: {
      if (AddAliasList.size() >= kAddAliasCapacity) {
        PushErrFirst(24093101, 0, res_, errText);
        return res_;
      }
      const std::string from = CommandItemText(cmd, kCmdItemFrom);
      int f = FieldNumber(a_, from);
      AddAliasList.push_back(AddAliasEntry{static_cast<uint8_t>(areaNo_), Cut(to, 12), static_cast<uint8_t>(f)});
      a_->keptLines.push_back(KeptDefinitionLine{0, line});
      if (f == 0) PushErrFirst(24093201, 0, res_, from + " / " + errText);
      break;
    }
    case kwCarryOn:
      a_->carryOnFlag = arg1 == "1" ? 1 : 0;
      break;
    case kwDbAlias:
      for (int i = 0; i < 3; ++i) a_->tableAlias[static_cast<size_t>(i)] = AliasArg(cmd, i + 1, 40);
      break;
    case kwNewRec: {
      uint16_t n = 0;
      if (Keep(CompilePrj(a_, areaNo_, kPrjNewRec, CommandItemText(cmd, kCmdItemFor), owner_, 24090700,
                          24090800, errText, n, false)))
        return res_;
      a_->newRecExpr = n;
      a_->keptLines.push_back(KeptDefinitionLine{0, line});
      break;
    }
    case kwKey: {
      ClearPrj(a_->keyExpr);
      a_->keyExpr = 0;
      uint16_t n = 0;
      // error ids: 24091700, 24092000
      if (Keep(CompilePrj(a_, areaNo_, kPrjKey, arg1, owner_, 24091700, 24092000, errText, n, false))) return res_;
      a_->keyExpr = n;
      const std::string number = CommandArg(cmd, 2);
      int32_t k = 0;
      if (number.empty()) k = 0;
      else if (ParseInt(number, k) != 0) k = 1;
      a_->keyNumber = static_cast<uint8_t>(k);
      if (flags_ & otLinkTarget) CheckKeyIndex(a_, PrjExpression(n), flags_, owner_);
      break;
    }
    case kwIni: {
      int32_t n = 0;
      if (ParseInt(arg1, n) != 0) {
        PushErrFirst(24093301, 0, res_, arg1 + " / " + errText);
        return res_;
      }
      if (int32_t r = SetSettingTextHook(n, to); r != 0) {
        PushErrFirst(24093401, r, res_, std::to_string(n) + " / " + errText);
        return res_;
      }
      a_->iniLines += line + "\r\n";
      break;
    }
    default:
      break;  // parsed and checked, nothing to do
  }
  return res_;
}

int32_t DefinitionReader::LinkedExpr(CommandObject &cmd, int f, const std::string &errText) {
  FieldDesc &fd = a_->Field(f);
  if (fd.linkedArea == 0) {
    PushErrFirst(24091801, 0, res_, fd.name + " / " + errText);
    return res_;
  }
  if (!WorkAreaTable[fd.linkedArea] || !WorkAreaTable[fd.linkedArea]->HasTableFile()) {
    PushErrFirst(24091901, 0, res_, fd.name + " / " + errText);
    return res_;
  }
  return 0;
}

int32_t DefinitionReader::FieldLine(CommandObject &cmd, int f, const std::string &line, bool marked,
                                    const std::string &errText) {
  FieldDesc &fd = a_->Field(f);
  const uint16_t kw = cmd.verbNumber;
  const std::string with = CommandItemText(cmd, kCmdItemWith);
  switch (kw) {
    case kwFAlias:
      for (int i = 0; i < 3; ++i) fd.alias[static_cast<size_t>(i)] = AliasArg(cmd, i + 2, 32);
      fd.listed = marked ? 0 : 1;
      break;
    case kwFilter: {
      if (LinkedExpr(cmd, f, errText) != 0) return res_;
      uint16_t n = 0;
      WorkArea *linked = WorkAreaTable[fd.linkedArea];
      // error ids: 24091700, 24092000
      if (Keep(CompilePrj(linked, areaNo_, kPrjFilter, with, owner_, 24091700, 24092000, errText, n, true)))
        return res_;
      if (n != 0) fd.filterExpr = n;
      break;
    }
    case kwReindex:
      fd.reindexFlag = 1;
      break;
    case kwType: {
      const std::string to = CommandItemText(cmd, kCmdItemTo);
      if (to == "GRAPHIC") fd.type = ftGraphic;
      else if (to == "TEXT") fd.type = ftText;
      else PushErrFirst(24090901, 0, res_, to + " / " + errText);
      break;
    }
    case kwRelate:
    case kwPoint: {
      int link = 0;
      if (Keep(OpenLinkedTable(a_, FileNameFromText(CommandItemText(cmd, kCmdItemTo)), flags_, owner_, errText, link)))
        return res_;
      // The link may have closed and reopened nothing of ours, but the field list stays.
      FieldDesc &linkedField = a_->Field(f);
      linkedField.linkedArea = static_cast<uint8_t>(link);
      linkedField.type = kw == kwRelate ? ftRelate : ftPoint;
      break;
    }
    case kwClause:
    case kwDomain:
      if (Keep(CompileCheck(a_, CommandItemText(cmd, kCmdItemFor), owner_, errText))) return res_;
      a_->keptLines.push_back(KeptDefinitionLine{static_cast<uint16_t>(f), line});
      break;
    case kwAutoTest:
      a_->keptLines.push_back(KeptDefinitionLine{static_cast<uint16_t>(f), line});
      break;
    case kwMemo: {
      std::string stored;
      // Memo fields may share one file, as the table's own .DBT is shared by every reader.
      if (Keep(FindMemoFile(a_, FileNameFromText(CommandItemText(cmd, kCmdItemFrom)), errText, stored))) return res_;
      fd.memoFile = stored;
      fd.memoFlag = CommandArg(cmd, 2) == "1" ? 1 : 0;
      memoLine_[static_cast<size_t>(f)] = 1;
      break;
    }
    case kwShow: {
      if (LinkedExpr(cmd, f, errText) != 0) return res_;
      uint16_t n = 0;
      // error ids: 24091700, 24092000
      if (Keep(CompilePrj(a_, areaNo_, kPrjShow, with, owner_, 24091700, 24092000, errText, n, false))) return res_;
      fd.showExpr = n;
      break;
    }
    case kwChoose: {
      if (LinkedExpr(cmd, f, errText) != 0) return res_;
      WorkArea *linked = WorkAreaTable[fd.linkedArea];
      if (linked->keyExpr != 0) {
        fd.chooseExpr = linked->keyExpr;
        break;
      }
      uint16_t n = 0;
      // error ids: 24091700, 24092000
      if (Keep(CompilePrj(linked, areaNo_, kPrjChoose, with, owner_, 24091700, 24092000, errText, n, false)))
        return res_;
      fd.chooseExpr = n;
      CheckKeyIndex(linked, PrjExpression(n), flags_, owner_);
      break;
    }
    default:
      break;  // parsed and checked, nothing to do
  }
  return res_;
}

// ---------------------------------------------------------------- writing

class DefinitionWriter {
 public:
  explicit DefinitionWriter(TextChannel &ch, std::string *collected) : ch_(ch), collected_(collected) {}
  // One line in the DOS code page; after the first failure nothing more is written.
  void Put(const std::string &line) {
    if (res_ != 0) return;
    if (collected_) {
      *collected_ += line;
      *collected_ += "\r\n";
      return;
    }
    if (int32_t r = WriteTextChannel(ch_, line, 0, 0, true); r != 0) PushErrFirst(24100400, r, res_, line.substr(0, 60));
  }
  void PutAnsi(std::string line) {
    TranslateStr(line, kAnsiToOem);
    Put(line);
  }
  // A line of its own block: an empty line follows it.
  void PutBlock(const std::string &line) {
    Put(line);
    Put("");
  }
  int32_t res_ = 0;

 private:
  TextChannel &ch_;
  std::string *collected_;  // the whole text, when it goes to its file in one piece
};

// An expression text that the reader takes back as one argument.
std::string AsOneArgument(const std::string &text) {
  char quote = 0;
  int depth = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if ((c == ' ' || c == ',') && depth == 0) {
      return "(" + text + ")";
    }
  }
  return text;
}

// An alias in quotes that the reader takes back whole: single quotes around one that holds a
// double quote.
std::string Quoted(const std::string &alias) {
  const char q = alias.find('"') != std::string::npos && alias.find('\'') == std::string::npos ? '\'' : '"';
  return q + alias + q;
}

std::string PrjText(int n) {
  NExType *e = PrjExpression(n);
  return e ? e->text : std::string();
}

void WriteField(DefinitionWriter &w, const WorkArea *area, int i) {
  const FieldDesc &f = area->Field(i);
  std::vector<std::pair<std::string, bool>> lines;  // text, own block
  // The reader takes the aliases by position: each goes in its place, an empty one as "",
  // up to the last that is set; one equal to the name is kept too.
  size_t aliases = f.alias.size();
  while (aliases > 0 && f.alias[aliases - 1].empty()) --aliases;
  if (aliases > 0) {
    std::string s = std::string(f.listed == 0 ? "#" : "") + "FALIAS\t" + f.name;
    for (size_t a = 0; a < aliases; ++a) s += "," + Quoted(f.alias[a]);
    TranslateStr(s, kAnsiToOem);
    lines.emplace_back(s, false);
  }
  if (f.reindexFlag) lines.emplace_back("REINDEX\t" + f.name, true);
  if (f.type == ftGraphic) lines.emplace_back("TYPE\t" + f.name + " TO GRAPHIC", true);
  if (f.type == ftText) lines.emplace_back("TYPE\t" + f.name + " TO TEXT", true);
  if (f.type == ftMemo) {
    std::string memo = FileNamePart(f.memoFile.empty() ? BareTableName(area->fileName) : f.memoFile);
    ForceExt(memo, "DBT", 255);
    lines.emplace_back("MEMO\t" + f.name + " FROM " + memo + (f.memoFlag == 1 ? " , 1" : " , 0"), true);
  }
  if ((f.type == ftPoint || f.type == ftRelate) && f.linkedArea != 0 && WorkAreaTable[f.linkedArea]) {
    const WorkArea *linked = WorkAreaTable[f.linkedArea];
    lines.emplace_back(std::string(f.type == ftPoint ? "POINT\t" : "RELATE\t") + f.name + " TO " +
                           FileNamePart(linked->fileName), true);
    if (f.showExpr && PrjExpression(f.showExpr))
      lines.emplace_back("SHOW\t" + f.name + " WITH " + PrjText(f.showExpr) + " , 80", true);
    if (f.chooseExpr && PrjExpression(f.chooseExpr))
      lines.emplace_back("CHOOSE\t" + f.name + " WITH " + PrjText(f.chooseExpr) + " , 0", true);
    if (f.filterExpr && PrjExpression(f.filterExpr))
      lines.emplace_back("FILTER\t" + f.name + " WITH " + PrjText(f.filterExpr), true);
  }
  for (const KeptDefinitionLine &k : area->keptLines)
    if (k.field == i) lines.emplace_back(k.text, false);
  if (lines.empty()) return;
  w.Put("");
  w.Put("; --- " + f.name);
  for (const auto &[text, block] : lines) {
    if (block) w.PutBlock(text);
    else w.Put(text);
  }
}

}  // namespace

std::string QuotedAlias(const std::string &alias) { return Quoted(alias); }

SetSettingTextFn SetSettingTextHook = NoSettings;
GetSettingTextFn GetSettingTextHook = NoSettingText;

NExType *PrjExpression(int n) {
  if (n < 1 || n > static_cast<int>(PrjList.size())) return nullptr;
  return PrjList[static_cast<size_t>(n - 1)].expr;
}

int32_t ReadTableDefinition(WorkArea *area, int flags, void *owner) {
  if (!area) return 0;
  DefinitionReader reader(area, flags, owner);
  return reader.Run();
}

int32_t WriteTableDefinition(WorkArea *area, const std::string &fileName, void *owner, int existsMode) {
  int32_t res = 0;
  if (!area) {
    PushErrFirst(24100201, 0, res, fileName);
    return res;
  }
  if (area->baseArea != 1) PushAndShowError(24100601, 0, owner, area->fileName);
  std::string name = fileName;
  if (!name.empty()) ForceExt(name, "VX2", 255);
  const std::string file = Cut(FileNamePart(area->fileName), 40);
  for (size_t i = 1; i < 3; ++i)
    if (area->tableAlias[i].empty()) area->tableAlias[i] = file;

  // A definition that replaces a file is written whole beside it and then put in its place, so
  // that a write failing part-way leaves the old definition instead of a cut one.
  const bool whole = !name.empty() && (existsMode == kTxtCreate || existsMode == kTxtBackup);
  std::string text;
  TextChannel ch;
  InitTextChannel(ch, 0);
  if (!whole) {
    if (int32_t r = OpenTextChannel(ch, name, 0, 0, 0, 1, 0, static_cast<uint8_t>(existsMode), false,
                                    name.empty() ? kTxtEcho : kTxtNoDisplay, owner, nullptr, true, false);
        r != 0) {
      PushErrFirst(24100300, r, res, name);
      CloseTextChannel(ch, false, false);
      return res;
    }
  }
  DefinitionWriter w(ch, whole ? &text : nullptr);
  ReadVersionInfo();
  const std::string version = std::to_string(VersionMajor) + "." + std::to_string(VersionMinor);
  w.PutAnsi(";C: " + area->tableAlias[0] + " - Projekt " + version);
  w.PutAnsi(";C: " + area->tableAlias[1] + " - Project " + version);
  w.PutAnsi(";C: " + area->tableAlias[2] + " - Proyecto " + version);
  w.Put("");
  w.Put("; VX2 file : " + FileNamePart(name));
  w.Put("; Vendrix Release : V. " + VersionText(true));
  w.Put("; Created : " + TodayText());
  w.Put("");
  w.Put("; ==== Global settings");
  // The line as it was read: the form found for a table without one, or found by a search,
  // is not written as a path of this machine into the base.
  if (!area->formLine.empty()) w.PutBlock("SETFORM TO " + area->formLine);
  if (!area->iniLines.empty()) {
    // One line each, as they were read.
    size_t from = 0;
    while (from < area->iniLines.size()) {
      size_t end = area->iniLines.find("\r\n", from);
      if (end == std::string::npos) end = area->iniLines.size();
      if (end > from) w.Put(area->iniLines.substr(from, end - from));
      from = end + 2;
    }
    w.Put("");
  }
  if (!area->applCode.empty()) w.PutBlock("APPL TO " + area->applCode);
  if (area->shortListOff) w.Put("SHRTLIST OFF");
  if (area->appendOff) w.Put("APPEND OFF");
  if (area->shortListOff || area->appendOff) w.Put("");
  bool kept = false;
  for (const KeptDefinitionLine &k : area->keptLines)
    if (k.field == 0) {
      w.Put(k.text);
      kept = true;
    }
  if (kept) w.Put("");
  w.Put("");
  w.Put("; === DB Alias");
  std::string dbAlias = "DBALIAS\t" + Quoted(area->tableAlias[0]) + "," + Quoted(area->tableAlias[1]);
  const std::string a3 = UpperCopy(area->tableAlias[2]);
  if (a3 != BareTableName(area->fileName) && a3 != UpperCopy(file)) dbAlias += "," + Quoted(area->tableAlias[2]);
  w.PutAnsi(dbAlias);
  if (area->carryOnFlag) w.Put("CARRYON\t1");
  w.Put("");
  w.Put("");
  w.Put("; === Data fields");
  for (int i = 1; i <= static_cast<int>(area->fields.size()); ++i) WriteField(w, area, i);
  if (area->keyExpr && PrjExpression(area->keyExpr)) {
    w.Put("");
    w.Put("; === DB Key");
    w.PutBlock("KEY\t" + AsOneArgument(PrjText(area->keyExpr)) + " , " + std::to_string(area->keyNumber));
  }
  w.Put("");
  w.Put("; --- END OF STANDARD ---");
  res = w.res_;
  if (whole) {
    const int32_t mode = existsMode == kTxtBackup ? kWriteBackup : kWriteNew;
    if (int32_t r = WriteBufferToFile(text.data(), name, static_cast<int64_t>(text.size()), mode, true); r != 0)
      PushErrFirst(24100400, r, res, name);
    return res;
  }
  if (int32_t r = CloseTextChannel(ch, false, false); r != 0 && res == 0) PushErrFirst(24100500, r, res, name);
  return res;
}
