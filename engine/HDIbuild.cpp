/*
 * Builds, opens and searches the index of a work area, and tests records against full-text word
 * lists. A build settles what happens to an index file already there, measures the key length,
 * creates the file, inserts one key per record and then, if asked, reopens the finished file for
 * the area. The open step compiles the key expression stored in the index header, so handle and
 * expression are handed out as a pair. The full-text half gathers a record's field text into one
 * buffer and looks for each word in it. Other layers reach this code through hooks, whose defaults
 * show nothing and answer cancel until the dialogs are connected.
 */
#include "engine/HDIbuild.h"

#include <algorithm>
#include <memory>
#include <new>

#include "engine/HDIO.h"
#include "engine/HDMemo.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "platform/os/osnames.h"
#include "engine/NPScan.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSTxt4.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// Cache size in MB for building an index on a table of at most IndexLevel2 records: 2 gives 2 *
// 1048576 = 2097152 bytes. Larger tables build with 1 MB and the bulk preparation instead.
int32_t PageSizeMB = 2;
int32_t IndexLevel2 = 512;
// Progress is shown only above this record count: 1000 records build silently, 1001 start the
// progress hooks.
int32_t IndexCount = 1000;

namespace {

void NoProgressStart(const std::string &, const std::string &, int32_t) {}
// True means carry on, so a build without a progress window cannot be cancelled.
bool NoProgressStep(int32_t) { return true; }
void NoProgressDone() {}
// 3 is the cancel answer: with no dialog connected, an index that would have to be asked about is
// left as it is.
int CancelQuestion(const std::string &, const std::string &, bool, const std::string &, void *) { return 3; }

// Clears the caller's pointer as well, so a second call on the same expression does nothing.
void FreeExpr(NExType *&expr) {
  if (expr) FreeExprHook(expr);
  expr = nullptr;
}

// Looks at the name without its folder. BuildIndex replaces an index with such a name without
// asking, whatever existsMode says.
bool StartsWithDollar(const std::string &name) {
  std::string f = FileNamePart(name);
  return !f.empty() && f[0] == '$';
}

// An index a kill left unfinished, or one whose number keys have the older layout, holds
// nothing worth keeping or asking about: it is built again in place.
bool IndexToBuildAgain(const std::string &fileName) {
  std::string name = fileName;
  BinFile f;
  // A file that cannot be opened, or is too short for a header, answers false. It then goes
  // through the ordinary handling of an existing index instead of being replaced silently.
  if (OpenBinFile(name, f, false, false, 0) != 0) return false;
  uint8_t bytes[kIndexHeaderSize];
  const bool read = BlockRead(f, bytes, kIndexHeaderSize) == 0;
  CloseFileQuiet(f);
  if (!read) return false;
  IndexHeader h;
  DecodeIndexHeader(bytes, h);
  return h.signature == kIndexUnfinished ||
         (h.signature == kIndexFinished && h.keyType != 0 && h.keyLayout != kNumericKeyLayout);
}

// The expression must have been set up on this same buf: the record is read into it and the
// expression then evaluates from that memory. Key text is limited to 255 characters.
int32_t ReadKeyOfRecord(WorkArea *area, NExType &expr, std::vector<uint8_t> &buf, int32_t i, std::string &key) {
  int32_t e = ReadRecord(area, i, buf.data());
  if (e != 0) return PushErr(25020100, e, std::to_string(i));
  key.clear();
  e = EvaluateExprText(expr, key, 255);
  if (e != 0) return PushErr(25020200, e, ExprShownText(expr.text));
  return 0;
}

std::string ExistsQuestion(const std::string &indexName, const WorkArea *area, const std::string &keyText) {
  return MsgText(213) + " " + OsShownPaths(indexName) + "\n" + MsgText(267) + " " + ShownFileName(area) + "\n" + MsgText(266) + " " +
         ExprShownText(keyText) + "\n" + MsgText(177) + " " + MsgText(1363);
}

}  // namespace

namespace {

// The progress window of the build in progress (one build at a time on the window thread).
std::unique_ptr<CountWindowLink> &BuildCountWindow() {
  static std::unique_ptr<CountWindowLink> window;
  return window;
}

// messages: 164, 165
void WindowProgressStart(const std::string &, const std::string &text, int32_t maximum) {
  // The text arrives as a colon and the file name, and is appended to message 165 to make the
  // window's line.
  BuildCountWindow() = StartCountWindow(nullptr, 164, 165, 0, CountStep(maximum), 0, maximum, false,
                                        MsgText(165) + text);
}

bool WindowProgressStep(int32_t position) {
  // Without a window the build simply goes on. On a cancel the window is released here, so the
  // done call that BuildIndex still makes finds nothing to end.
  if (!BuildCountWindow()) return true;
  int32_t counter = position;
  if (BuildCountWindow()->StepCount(counter, 0)) return true;
  BuildCountWindow().reset();
  return false;
}

void WindowProgressDone() {
  if (!BuildCountWindow()) return;
  BuildCountWindow()->EndCount(0, 0, 0, std::string());
  BuildCountWindow().reset();
}

// Continue (0), replace (2) or cancel (3), as the file-exists dialog answers.
int WindowExistsQuestion(const std::string &question, const std::string &, bool continueEnabled,
                         const std::string &, void *owner) {
  // Starting from cancel means that a dialog that sets no answer, or one other than 0 and 2, never
  // leads to an index being kept or overwritten.
  uint8_t answer = 3;
  // The continue choice is the bit 2: the mask is 7 when keeping the index is possible and 5 when
  // it is not.
  AskExistingFileText(1 | 4 | (continueEnabled ? 2 : 0), question, answer, owner, nullptr);
  return answer == 0 || answer == 2 ? answer : 3;
}

}  // namespace

// Separate from InitIndexBuilding: until this runs, builds show no progress and the question about
// an existing index is answered with cancel.
void ConnectIndexDialogs() {
  IndexProgressHooks = {WindowProgressStart, WindowProgressStep, WindowProgressDone};
  IndexExistsQuestionHook = WindowExistsQuestion;
}

IndexProgressService IndexProgressHooks = {NoProgressStart, NoProgressStep, NoProgressDone};
IndexExistsQuestionFn IndexExistsQuestionHook = CancelQuestion;
FullTextMemoSearchFn FullTextMemoSearchHook = MemoHoldsWord;

// Turns a wanted or measured key length into the one the file is created with. A length the caller
// gave gets 1 more (30 becomes 31). A measured one gets 11 more (30 becomes 41), because records
// outside the sample may have longer keys. The limit of 238 keeps that at 249, the value used for
// lengths above 250; zero or less gives 65.
int32_t BuildKeyLength(int32_t l, bool given) {
  if (l > 250) return 249;
  if (l <= 0) return 65;
  if (l <= 238) return given ? l + 1 : l + 11;
  return l + 1;
}

// Replaces the area's index and key expression with those of the named file. The old index is
// closed before the new name is checked, so a failure after that leaves the area without an index.
// An empty name therefore just closes the present one and returns 0. Both out parameters are set
// together, and only when the file opened and its key expression compiled.
int32_t OpenAreaIndex(WorkArea *area, IndexHandle *&index, NExType *&keyExpr, bool recordCountCheck,
                      bool checkOnly, const std::string &fileName, bool search, bool clearPending) {
  // An index opened here is kept in step by the record layer through these services.
  InstallIndexServices();
  if (!area) return PushErr(25010101);
  if (!area->HasTableFile()) return PushErr(25010201, 0, area->fileName);
  int32_t res = 0;
  if (index) {
    int32_t e = CloseAreaIndex(area, index, keyExpr, true, clearPending);
    if (e != 0) PushErrFirst(25010300, e, res, fileName);
  }
  if (res != 0) return res;
  FreeExpr(keyExpr);
  index = nullptr;
  if (fileName.empty()) return 0;
  std::string name = fileName;
  // A name the index file's opener refuses says why, not that there is no such file.
  if (int32_t e = CheckFileName(name, false); e != 0) return PushErr(25010800, e, fileName);
  // Only an index file that is not there is missing; one there that cannot be opened is named
  // with the disk's answer.
  // error ids: 25011102
  if (!FileFound(name, search, false)) return PushErr(NotThereResult(LastIOResult) ? 25011001 : 25011102, 0, fileName);
  auto *h = new (std::nothrow) IndexHandle();
  if (!h) return PushErr(25010600, 0, fileName);
  auto *x = new (std::nothrow) NExType();
  if (!x) {
    delete h;
    return PushErr(25010700, 0, fileName);
  }
  int32_t e = OpenIndexFile(h, name, recordCountCheck, checkOnly, area->recordCount, search, false,
                            static_cast<int64_t>(PageOpenKB) * 1024, area->fileName);
  if (e != 0) {
    PushErrFirst(25010800, e, res, name);
  } else {
    AttachIndexToArea(h, area);
    // The expression is bound to the area's own record buffer, so keys are computed from the
    // record held there. An area whose buffer is empty gives it a null pointer.
    InitExpr(*x, area, area->buffer1.empty() ? nullptr : area->buffer1.data(), 0, nullptr);
    std::string text = IndexKeyExprText(h->header);
    e = CompileExpr(*x, text);
    if (e != 0) {
      PushErrFirst(25010900, e, res, ExprShownText(text));
      // The file did open, so it has to be closed before the handle is deleted below.
      CloseIndexFile(h, false, area->recordCount);
    }
  }
  if (res != 0) {
    delete h;
    DoneExpr(*x);
    delete x;
    return res;
  }
  index = h;
  keyExpr = x;
  return 0;
}

// Makes an index file for keyText over the records of the table. existsMode decides about a file
// already there: 0 keeps it if it opens with the same key and reuse is set, and otherwise replaces
// it; 3 and 6 refuse with different errors; 5 asks. With reuse and rawKeys the finished index is
// opened for the area; otherwise only the file is made and the area has no index afterwards.
int32_t BuildIndex(WorkArea *area, IndexHandle *&index, NExType *&keyExpr, void *owner, int existsMode,
                   bool search, bool reuse, int32_t keyLength, const std::string &fileName,
                   const std::string &keyText, bool rawKeys) {
  InstallIndexServices();
  if (fileName.empty()) return PushErr(25020301);
  if (!area) return PushErr(25020401, 0, fileName);
  if (!area->HasTableFile()) return PushErr(25020501, 0, fileName);
  if (!IsOpenWorkArea(area)) return PushErr(25020601, 0, fileName);
  int32_t res = 0, e = 0;
  int mode = existsMode;

  // An index already there may be kept, asked about, or replaced.
  std::string existing = fileName;
  if (!StartsWithDollar(fileName) && FileFound(existing, search, false) && !IndexToBuildAgain(existing)) {
    // The probe only serves to compare the key expression. Once opened, it is closed on each path
    // below, before the file is reopened, refused or replaced.
    IndexHandle probe;
    e = OpenIndexFile(&probe, existing, true, false, area->recordCount, search, false,
                      static_cast<int64_t>(PageOpenKB) * 1024, area->fileName);
    bool opened = e == 0;
    // The same key with reuse is the one case in which the question offers to keep the file. Modes
    // 0, 1, 3 and 6 are already decisions; other modes ask, and the answer 0, 2 or 3 becomes the
    // new mode.
    if (opened && IndexKeyExprText(probe.header) == keyText && reuse) {
      if (mode != 1 && mode != 0 && mode != 3 && mode != 6)
        mode = IndexExistsQuestionHook(ExistsQuestion(existing, area, keyText), MsgText(181), true, MsgText(1362),
                                       owner);
    } else {
      // Here the file did not open, has another key or may not be reused, so keeping is no option:
      // 0 turns into 2, and the question is asked with continue disabled.
      if (mode == 0) mode = 2;
      else if (mode == 5)
        mode = IndexExistsQuestionHook(ExistsQuestion(existing, area, keyText), MsgText(181), false,
                                       MsgText(1362), owner);
      if (mode == 0) mode = 2;  // keeping needs an index that opened with the same key
      if (opened) {
        e = CloseIndexFile(&probe, false, area->recordCount);
        opened = false;
        if (e != 0) return PushErr(25021200, e, "INDEX");
      }
    }
    if (opened) {
      // Keeping ends here: the probe is closed and the file opened again properly for the area,
      // with no record read.
      if (mode == 0) {
        e = CloseIndexFile(&probe, false, area->recordCount);
        if (e != 0) return PushErr(25021200, e, "INDEX");
        return OpenAreaIndex(area, index, keyExpr, false, false, existing, search, false);
      }
      // A close error counts only if the old file is to stay. In the modes that go on to build,
      // the file is about to be replaced.
      e = CloseIndexFile(&probe, false, area->recordCount);
      if (e != 0 && (mode == 3 || mode == 6)) return PushErr(25020700, e, "Present Index");
    }
    // Mode 3 comes either from the caller or from a cancelled question; both end with this error
    // and the file still there.
    if (mode == 3) return PushErr(25020805, 0, existing);
    if (mode == 6) return PushErr(25020909, 0, existing);
  }

  // Build anew.
  e = CloseAreaIndex(area, index, keyExpr, true, false);
  if (e != 0) return PushErr(25021300, e, fileName);
  FreeExpr(keyExpr);
  index = nullptr;
  std::unique_ptr<IndexHandle> h(new (std::nothrow) IndexHandle());
  std::unique_ptr<NExType> x(new (std::nothrow) NExType());
  if (!h || !x) return PushErr(25021301, 0, fileName);
  ClearErrorStack();
  // Records are read into a private buffer, so the build does not overwrite the area's current
  // record. It must not be resized later, because the expression keeps its address; at least one
  // byte ensures that address is not null.
  std::vector<uint8_t> buf;
  try {
    buf.assign(static_cast<size_t>(std::max(area->recordLength, 1)), 0);
  } catch (const std::bad_alloc &) {
    return PushErr(25022500, 0, fileName);
  }
  InitExpr(*x, area, buf.data(), 0, owner);
  e = CompileExpr(*x, keyText);
  if (e != 0) {
    DoneExpr(*x);
    return PushErr(25021500, e, ExprShownText(keyText));
  }
  uint8_t kind = ExprResultKind(*x);
  // 0 is a text key, 1 a real and 2 an integer. The type goes into the header, where
  // IndexToBuildAgain treats nonzero as a number key.
  uint8_t keyType = kind == kExReal ? 1 : kind == kExInteger ? 2 : 0;

  int32_t count = area->recordCount;
  int32_t l = keyLength;
  bool given = keyLength > 0;
  std::string key;
  // Without a given length, the longest key among the first 100 records is measured. A read or
  // evaluation error here stops the build before a file is created.
  if (!given) {
    l = 0;
    for (int32_t i = 1; i <= std::min(count, 100) && res == 0; ++i) {
      e = ReadKeyOfRecord(area, *x, buf, i, key);
      if (e != 0) res = e;
      else l = std::max<int32_t>(l, static_cast<int32_t>(key.size()));
    }
  }
  // Number keys get at least 30: a measured 12 becomes 30 and then 41, a given 12 becomes 30 and
  // then 31.
  if (keyType != 0) l = std::max(l, 30);
  int32_t length = BuildKeyLength(l, given);
  int64_t cacheBytes = (count > IndexLevel2 ? 1LL : static_cast<int64_t>(PageSizeMB)) * 1048576;

  bool created = false;
  if (res == 0) {
    e = CreateIndexFile(&h->header, keyText, fileName, keyType, length, area->fileName);
    if (e != 0) PushErrFirst(25021600, e, res, fileName);
    else created = true;
  }
  if (res == 0) {
    e = OpenIndexFile(h.get(), fileName, true, false, count, search, true, cacheBytes, area->fileName);
    if (e != 0) {
      PushErrFirst(25021700, e, res, fileName);
      EraseFileQuiet(fileName);
    }
  }
  // Remembered before the record cache is set up: if that fails, res is set but the index file is
  // open and still has to be closed and erased.
  bool open = res == 0;
  // Has to come before the first key is inserted.
  if (open && count > IndexLevel2) PrepareBulkBuild(h.get(), count);
  if (res == 0) {
    e = SetupRecordCache(area, 0, 90, 2);
    if (e != 0) PushErrFirst(25021800, e, res, area->fileName);
  }
  bool progress = res == 0 && count > IndexCount;
  if (progress) IndexProgressHooks.start(MsgText(164) + " " + MsgText(165), ": " + FileNamePart(fileName), count);
  ShowHourglass();
  for (int32_t i = 1; i <= count && res == 0; ++i) {
    e = ReadKeyOfRecord(area, *x, buf, i, key);
    if (e != 0) {
      res = e;
      break;
    }
    // Without rawKeys the text is translated and upcased before it is inserted. Such keys no
    // longer equal what the key expression yields, and the index is not opened for the area at the
    // end.
    if (!rawKeys) {
      TranslateStr(key, kOemToAnsi);
      TranslateStr(key, kAnsiToAscii);
      UpcaseStr(key);
    }
    e = InsertIndexKey(h.get(), key, i);
    if (e != 0) {
      PushErrFirst(25021900, e, res, key);
      break;
    }
    // A false step is a cancel. It is recorded as an error, which ends the loop and has the
    // partial file erased below.
    if (progress && !IndexProgressHooks.step(i)) PushErrFirst(25022305, 0, res, fileName);
  }
  if (progress) IndexProgressHooks.done();
  // An open file is closed first, then erased if the build, or the close itself, failed, so that
  // no partial index is taken for a finished one.
  if (open) {
    e = CloseIndexFile(h.get(), res != 0, count);
    if (e != 0) PushErrFirst(25022000, e, res, "INDEX");
    if (res != 0) EraseFileQuiet(fileName);
  } else if (created) {
    EraseFileQuiet(fileName);
  }
  // The build's expression is finished here; OpenAreaIndex compiles its own from the file header.
  DoneExpr(*x);
  if (res == 0 && reuse && rawKeys) {
    e = OpenAreaIndex(area, index, keyExpr, false, false, fileName, search, false);
    if (e != 0) PushErrFirst(25022100, e, res, fileName);
  }
  HideHourglass();
  return res;
}

// Leaves the record found in pendingFind. A return of 0 does not mean a hit: if the search yields
// record 0, pendingFind is 0 and no error is reported.
int32_t SeekKey(WorkArea *area, IndexHandle *&index, const std::string &key, bool exact) {
  if (!area) return PushErr(25030101);
  if (!area->HasTableFile()) return PushErr(25030201, 0, area->fileName);
  if (!index) return PushErr(25030301, 0, area->fileName);
  // Cleared before the search, so a failed one cannot leave the record of an earlier search
  // behind.
  area->pendingFind = 0;
  int32_t rec = 0;
  int32_t e = SeekIndexKey(index, key, exact, rec);
  if (e != 0) return PushErr(25030400, e, key);
  // The index can name a record the table does not have: with 100 records, an entry for 120 is an
  // error and pendingFind stays 0.
  if (rec > area->recordCount) return PushErr(25030501, 0, std::to_string(rec));
  area->pendingFind = rec;
  return 0;
}

// Stops at the first file that cannot be erased; those before it are already gone. A count larger
// than the list is harmless, and names are cut to 128 characters.
int32_t EraseFiles(int count, const std::vector<std::string> &names) {
  for (int i = 0; i < count && i < static_cast<int>(names.size()); ++i) {
    std::string name = names[static_cast<size_t>(i)].substr(0, 128);
    int32_t e = EraseFile(name);  // a missing file is no error
    if (e != 0) return PushErr(25040100, e, name);
  }
  return 0;
}

namespace {

constexpr size_t kFullTextBuffer = 4000;
// Tested after each field is added. A character field adds at most 255 characters and the
// separator, so the text never passes 3700 + 256 = 3956 and stays within the reserved 4000.
constexpr size_t kFullTextLimit = 3700;

// A character field's text in place, as GetFieldText and TrimStrRight would give it: no
// blanks or NULs at the end, at most 255 characters (these types have no empty markers).
std::string_view CharFieldText(const uint8_t *record, const FieldDesc &fd) {
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  // Field offsets count from 1. The result points into the record and is valid only while that
  // buffer is unchanged.
  const char *p = reinterpret_cast<const char *>(record) + fd.offset - 1;
  size_t len = fd.length;
  while (len > 0 && blank(p[len - 1])) --len;
  // Cutting can expose blanks again, hence the second trim: with text in 1 to 200, blanks to 260
  // and more text after, the cut at 255 leaves 55 blanks to remove.
  if (len > 255) len = 255;
  while (len > 0 && blank(p[len - 1])) --len;
  return std::string_view(p, len);
}

// 0 the text could not be gathered, 1 found in a memo, 2 the text is in collected.
int CollectRecordText(WorkArea *area, uint8_t *record, int32_t mode, const std::string &word, std::string &collected) {
  // Mode 1 leaves memos out and mode 3 searches memos alone; other modes take both. Memo text is
  // never collected: a memo that holds the word settles the answer at once, whatever fields
  // follow.
  collected.clear();
  std::string text;
  for (int f = 1; f <= area->fieldCount && static_cast<size_t>(f) <= area->fields.size(); ++f) {
    const FieldDesc &fd = area->Field(f);
    std::string_view piece;
    bool has = false;
    switch (fd.type) {
      case ftChar:
      case ftText:
      case ftGraphic: {
        if (mode == 3) break;
        piece = CharFieldText(record, fd);
        has = true;
        break;
      }
      case ftMemo:
        if (mode == 1) break;
        if (FullTextMemoSearchHook(area, record, f, word)) return 1;
        break;
      case ftPoint: {
        // showExpr counts from 1 into PrjList, and 0 means the field has no show expression.
        if (mode == 3 || fd.showExpr == 0 || fd.showExpr > PrjList.size()) break;
        NExType *x = PrjList[fd.showExpr - 1].expr;
        if (!x) break;
        // The expression is shared through PrjList, so its area and buffer are put back after
        // evaluation, before the error is looked at.
        uint8_t *keepBuf = x->recordBuffer;
        WorkArea *keepArea = x->workArea;
        SetExprRecord(*x, area, record);
        int32_t e = EvaluateExprText(*x, text, 255);
        SetExprRecord(*x, keepArea, keepBuf);
        if (e != 0) return 0;
        piece = text;
        has = true;
        break;
      }
      default: break;
    }
    if (!has) continue;
    collected += piece;
    // The separator stops a word from matching across two fields: "AB" followed by "CD" does not
    // contain "BC".
    collected += '\x1A';
    if (collected.size() > kFullTextLimit) return 0;
  }
  return 2;
}

// The character fields' text, each followed by \x1A, upcased when asked: 1 gathered, 0 too
// long, -1 the area has a field that is not quiet in that mode.
int CollectQuietText(const WorkArea *area, const uint8_t *record, int32_t mode, bool upcase, std::string &collected) {
  collected.clear();
  for (int f = 1; f <= area->fieldCount && static_cast<size_t>(f) <= area->fields.size(); ++f) {
    const FieldDesc &fd = area->Field(f);
    // A memo is passed over only in mode 1 and a show expression only in mode 3, as in
    // CollectRecordText. In other modes the field would need a search or an evaluation, which is
    // not done here.
    if (fd.type == ftMemo || fd.type == ftPoint) {
      if (mode != (fd.type == ftMemo ? 1 : 3)) return -1;
      continue;
    }
    if ((fd.type != ftChar && fd.type != ftText && fd.type != ftGraphic) || mode == 3) continue;
    const std::string_view piece = CharFieldText(record, fd);
    if (upcase)
      AppendUpcased(collected, piece);
    else
      collected += piece;
    collected += '\x1A';  // upcases to itself
    if (collected.size() > kFullTextLimit) return 0;
  }
  return 1;
}

// Returns 1 for found, 0 for not found and 2 when the text could not be gathered. Upcasing waits
// until after collection, so the memo search gets the word as it was passed in.
uint8_t FullTextWord(WorkArea *area, uint8_t *record, int32_t mode, int32_t caseFlag, std::string word,
                     std::string &collected) {
  int c = CollectRecordText(area, record, mode, word, collected);
  if (c == 0) return 2;
  if (c == 1) return 1;
  if (caseFlag == 0) {
    UpcaseLongStr(word);
    UpcaseLongStr(collected);
  }
  return collected.find(word) != std::string::npos ? 1 : 0;
}

}  // namespace

// True when no memo search and no show expression would run in this mode, so the gathered text
// does not depend on the word.
bool FullTextIsQuiet(const WorkArea *area, int32_t mode) {
  if (!area) return true;
  for (int f = 1; f <= area->fieldCount && static_cast<size_t>(f) <= area->fields.size(); ++f) {
    const uint8_t t = area->Field(f).type;
    if ((t == ftMemo && mode != 1) || (t == ftPoint && mode != 3)) return false;
  }
  return true;
}

// Returns 1 only if every word of the comma-separated list is found; the first result other than 1
// ends the search and is returned. 2 means the text could not be gathered, 0 also that memory ran
// out.
uint8_t FullTextMatch(std::string_view words, WorkArea *area, uint8_t *recordBuffer, int32_t mode,
                      int32_t caseFlag) {
  if (!area || !recordBuffer) return 2;
  // One buffer for every record of a search: a fresh one per record costs more than the test.
  // A show expression that itself holds FULLTEXT gets a buffer of its own.
  static thread_local std::string shared;
  static thread_local int depth = 0;
  std::string own;
  std::string &collected = depth == 0 ? shared : own;
  // Counts nested calls and counts down again on every way out, early returns included. The buffer
  // is chosen before the count goes up, so the outermost call gets the shared one.
  struct Depth {
    int &d;
    explicit Depth(int &v) : d(v) { ++d; }
    ~Depth() { --d; }
  } nested(depth);
  try {
    collected.reserve(kFullTextBuffer);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  std::string list(words);
  // The added comma ends the last word too, so find always succeeds: "RED,BLUE" gives RED and
  // BLUE. Blanks are kept as part of a word, and an empty list gives one empty word, which any
  // gathered text contains.
  list += ',';
  uint8_t result = 0;
  size_t start = 0;
  // Character fields alone give the same text for every word: gathered and upcased once.
  const bool once = FullTextIsQuiet(area, mode);
  if (once && CollectQuietText(area, recordBuffer, mode, caseFlag == 0, collected) != 1) return 2;
  while (start < list.size()) {
    size_t comma = list.find(',', start);
    std::string word = list.substr(start, comma - start);
    if (once) {
      if (caseFlag == 0) UpcaseLongStr(word);
      result = collected.find(word) != std::string::npos ? 1 : 0;
    } else {
      result = FullTextWord(area, recordBuffer, mode, caseFlag, std::move(word), collected);
    }
    start = comma + 1;
    if (result != 1) break;
  }
  return result;
}

// Splits the list as FullTextMatch does, but upcases the words once for a whole search. The result
// owns its words, so the list passed in need not outlive the call.
FullTextWords PrepareFullTextWords(std::string_view words, int32_t mode, int32_t caseFlag) {
  FullTextWords w;
  w.mode = mode;
  w.upcase = caseFlag == 0;
  std::string list(words);
  list += ',';
  for (size_t start = 0; start < list.size();) {
    const size_t comma = list.find(',', start);
    w.words.push_back(list.substr(start, comma - start));
    if (w.upcase) UpcaseLongStr(w.words.back());
    start = comma + 1;
  }
  return w;
}

// Same answers as FullTextMatch, plus -1 when the area has a field that must be searched or
// evaluated, which the prepared words cannot cover. It runs no expressions and so cannot be
// entered again from within, which is why one buffer per thread is enough.
int FullTextMatchPrepared(const FullTextWords &w, const WorkArea *area, const uint8_t *record) {
  if (!area || !record) return 2;
  static thread_local std::string collected;
  try {
    collected.reserve(kFullTextBuffer);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  const int c = CollectQuietText(area, record, w.mode, w.upcase, collected);
  if (c <= 0) return c == 0 ? 2 : -1;
  for (const std::string &word : w.words)
    if (collected.find(word) == std::string::npos) return 0;
  return 1;
}

// Until this has run, the hooks do not lead to the routines here. The dialogs are connected
// separately by ConnectIndexDialogs.
void InitIndexBuilding() {
  OpenIndexHook = OpenAreaIndex;
  BuildIndexHook = BuildIndex;
  FullTextHook = FullTextMatch;
  InstallIndexServices();
}
