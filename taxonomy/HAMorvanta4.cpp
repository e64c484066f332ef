/*
 * Keeps the launcher's list of bases as text entries and carries out the steps behind it: finding
 * templates, opening a base, making a new one and deleting an entry. The entry functions take a
 * line apart into description, start file and application id, and the opening and creating steps
 * build on them. OpenSelectedBase runs the start file, reads its answers from the symbols "APP"
 * and "SR" and passes the base to the main screen through two hooks. DefineLauncherSymbols has to
 * run before that, since the symbols carry the answers. UndoFailedOpen takes the same LauncherRun
 * and clears what a failed open left.
 */
#include "taxonomy/HAMorvanta4.h"

#include <algorithm>

#include "commands/HDCom.h"
#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "platform/os/osnames.h"
#include "platform/os/oswalk.h"
#include "support/HSReg1.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

int32_t LoadLauncherErrorFile() { return LoadErrorFile("VX2MRV.ERR"); }

std::string BaseAppId = "NONE";
std::string BaseFolderName = "NONE";
std::string BaseKey;
int32_t BaseRelease = 0;
int32_t RecordsAdded = 0;
int32_t BaseSizeValue = 0;

LoadMainScreenFn LoadMainScreenHook = nullptr;
ShowMainScreenFn ShowMainScreenHook = nullptr;

void ClearOpenedBase() {
  BaseAppId.clear();
  BaseFolderName.clear();
  BaseKey.clear();
  BaseRelease = 0;
  RecordsAdded = 0;
  BaseSizeValue = 0;
  // An empty function replaces the counting one that OpenSelectedBase installs, so records
  // appended after the close no longer raise RecordsAdded and the hook can still be called.
  RecordAppendedHook = [] {};
}

bool BaseIsOpen() { return !BaseAppId.empty() && BaseAppId != "NONE"; }

namespace {

size_t LastSep(std::string_view s) { return s.find_last_of("\\/"); }

// A text shorter than head compares unequal, because substr stops at the end of the text.
bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// Character n (1-based) of a text, NUL beyond its end.
char CharAt(std::string_view s, size_t n) { return n >= 1 && n <= s.size() ? s[n - 1] : '\0'; }

// First position of "\<mark>" or "/<mark>" in an upper-cased path.
size_t FindMarked(const std::string &upper, const char *mark) {
  const size_t a = upper.find(std::string("\\") + mark), b = upper.find(std::string("/") + mark);
  // npos is the largest size_t, so the minimum is the earlier hit, the only hit, or npos when
  // neither form occurs.
  return std::min(a, b);
}

// Slot 0 means that there is no such symbol. A missing symbol or one holding text gives 0, and a
// real loses its fraction: 19.7 becomes 19.
int32_t IntSymbol(const char *name) {
  const int32_t slot = FindSymbolSlot(name, nullptr);
  const SymbolEntry *e = slot ? SymbolSlot(slot) : nullptr;
  if (!e) return 0;
  if (e->value.kind == kExInteger) return e->value.integerValue;
  if (e->value.kind == kExReal) return static_cast<int32_t>(e->value.realValue);
  return 0;
}

std::string TextSymbol(const char *name) {
  const int32_t slot = FindSymbolSlot(name, nullptr);
  const SymbolEntry *e = slot ? SymbolSlot(slot) : nullptr;
  return e && e->value.kind == kExString ? e->value.stringValue : std::string();
}

struct LauncherSymbol {
  const char *name, *type, *initial;
};
// The initial values are expressions for AssignSymbol, which is why an empty text is written as
// two quotes.
constexpr LauncherSymbol kLauncherSymbols[] = {
    {"CitLastSource", "I", "0"}, {"SR", "I", "0"},      {"APP", "C", "''"},
    {"ImageInfo", "C", "''"},    {"minvers", "I", "0"}, {"BASE", "C", "''"},
};

// The release a kind of application needs at least. The application word in lower case
// is some other application.
int32_t NeededRelease(const std::string &appId) {
  // Morvanta counts only in the two spellings compared here, while the other two kinds match by
  // their beginning in either case: "Tesmer2" needs 9. An id of no known kind needs 0.
  const std::string up = UpperCopy(appId);
  if (appId == "Morvanta" || appId == "MORVANTA") return 19;
  if (StartsWith(up, "TESMER")) return 9;
  if (StartsWith(up, "VOSCA")) return 5;
  return 0;
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && !OsIsSeparator(folder.back())) folder += '/';
  return folder;
}

}  // namespace

// ---- entries

bool IsTemplateEntry(std::string_view entry) {
  const std::string up = UpperCopy(entry);
  return up.find("\\#") != std::string::npos || up.find("/#") != std::string::npos;
}

std::string EntryTail(std::string_view entry) {
  // Cuts at the first bar and drops one more character, the space that MakeLauncherEntry puts
  // there. An entry without a bar, or with nothing after it, gives "".
  const size_t bar = entry.find('|');
  if (bar == std::string_view::npos || bar + 2 > entry.size()) return {};
  return std::string(entry.substr(bar + 2));
}

size_t AppSuffixAt(std::string_view entry) {
  // Only " (<id>)" at the very end: an id is a short word, never part of a path.
  if (entry.empty() || entry.back() != ')') return std::string_view::npos;
  // The last " (" is the candidate, and it must lie after the bar; otherwise a description ending
  // in brackets would pass for an application id.
  const size_t open = entry.rfind(" (");
  const size_t bar = entry.find('|');
  if (open == std::string_view::npos || bar == std::string_view::npos || open < bar) return std::string_view::npos;
  // The 3 stands for the space and both brackets: in "A | /b/x.MRV (APP)" the size is 18 and open
  // is 12, which leaves 3 characters, "APP".
  const std::string_view id = entry.substr(open + 2, entry.size() - open - 3);
  // A separator or bracket inside means that the brackets belong to the path, so the entry counts
  // as having no suffix.
  if (id.empty() || id.size() > 18 || id.find_first_of("()\\/|") != std::string_view::npos)
    return std::string_view::npos;
  return open;
}

std::string EntryStartFile(std::string_view entry) {
  // The suffix has to go before the tail is taken, or the application id would become part of the
  // file name.
  const size_t suffix = AppSuffixAt(entry);
  return TrimmedCopy(EntryTail(suffix == std::string_view::npos ? entry : entry.substr(0, suffix)));
}

std::string WithAppSuffix(std::string_view entry, std::string_view appId) {
  // An old suffix is cut first, so opening a base again replaces the id and does not add a second
  // one.
  const size_t suffix = AppSuffixAt(entry);
  std::string out(suffix == std::string_view::npos ? entry : entry.substr(0, suffix));
  return out + " (" + TrimmedCopy(appId) + ")";
}

std::string EntryCaption(std::string_view entry) {
  // "?" is the mark that NewBaseFromEntry stores when no description was given; the path, cut to
  // 80 characters, then serves as caption.
  if (!entry.empty() && entry[0] == '?') return EntryStartFile(entry).substr(0, 80);
  return TrimmedCopy(entry.substr(0, entry.find('|')));
}

std::string MakeLauncherEntry(std::string_view label, std::string_view path) {
  return std::string(label) + " | " + std::string(path);
}

bool KeepLoadedEntry(std::string_view e) {
  // Character 21 is the release digit in the label that TemplateLabel builds. A label that ends
  // before it yields NUL, which is below '4', so the entry is dropped as well.
  if (StartsWith(e, "Tesmer Structure SR") && CharAt(e, 21) < '4') return false;
  // Characters 23 and 24 hold the two release digits: SR 12 to SR 19 stay, while SR 11 and SR 20
  // go.
  if (StartsWith(e, "Morvanta Structure SR") && (CharAt(e, 23) != '1' || CharAt(e, 24) < '2')) return false;
  // Catches entries that begin directly with a template folder and have no label. Each text
  // compared below is 8 characters long, just like the head taken here.
  const std::string head = UpperCopy(e.substr(0, 8));
  for (const char *old : {"\\#MORVAN", "\\#TESMER", "/#MORVAN", "/#TESMER"})
    if (head == old) return false;
  std::string path = EntryStartFile(e);
  // An entry whose start file is no longer found leaves the list too.
  return !path.empty() && FileFound(path, false, true);
}

void FilterLoadedEntries(PickListBox &list) {
  // The index moves on only when the entry stays, because after a removal the next entry has slid
  // into the same row.
  for (int i = 0; i < list.Count();) {
    if (KeepLoadedEntry(list.Item(i))) ++i;
    else list.Remove(i);
  }
}

std::string TemplateLabel(std::string_view path) {
  const std::string up = UpperCopy(path);
  std::string label;
  struct Kind {
    const char *mark, *label;
    size_t digits;
  };
  for (const Kind &k : {Kind{"#MRV", "Morvanta Structure SR ", 2}, Kind{"#TSM", "Tesmer Structure SR ", 1},
                        Kind{"#VSC", "Vosca Structure SR ", 1}}) {
    // The digits follow the separator and the four characters of the mark, hence p + 5: in
    // "/t/#MRV19/x.MRV" p is 2 and the two characters from 7 are "19". The minimum keeps substr
    // within a path that ends at the mark. If several marks occur, the last kind in the table
    // wins.
    const size_t p = FindMarked(up, k.mark);
    if (p == std::string::npos) continue;
    label = k.label + std::string(path.substr(std::min(p + 5, path.size()), k.digits));
  }
  return label;
}

int FindTemplates(PickListBox &list, const std::string &folder) {
  // Without a working folder there is nothing to walk.
  if (folder.empty()) return 0;
  std::string start = folder;
  if (!OsIsSeparator(start[0])) start = WithSeparator(OsCurrentFolder()) + start;
  // Upper-cased texts of the listed entries, so the check of each hit stays cheap.
  std::vector<std::string> listed;
  for (int i = 0; i < list.Count(); ++i) listed.push_back(UpperCopy(list.Item(i)));
  int added = 0;
  OsWalkFiles(start, OsWalkOptions{}, [&](const std::string &dir, std::string_view name) {
    // Only the extension in capitals counts.
    if (name.size() < 4 || name.substr(name.size() - 4) != ".MRV") return;
    std::string full;
    // A name that cannot be converted to the ANSI code page is passed over, since the list holds
    // ANSI texts.
    if (!OsUtf8ToAnsi(dir + "/" + std::string(name), full)) return;
    const std::string label = TemplateLabel(full);
    if (label.empty()) return;
    const std::string upPath = UpperCopy(full);
    // Looks for the path inside each entry, not for equality, because the listed text also carries
    // a label and perhaps a suffix.
    for (const std::string &l : listed)
      if (l.find(upPath) != std::string::npos) return;
    const std::string entry = MakeLauncherEntry(label, full);
    list.Insert(list.Count(), entry);
    // Added here as well, so a path met twice in one walk is listed once.
    listed.push_back(UpperCopy(entry));
    ++added;
  });
  return added;
}

std::string MakeBaseKey(std::string_view folder) {
  // Trailing separators go first, or the last part would be empty. "/data/apps/SALES/" ends up as
  // "apps>SALES", "/SALES" as ">SALES", and a plain "SALES" stays as it is.
  std::string f(folder);
  while (f.size() > 1 && OsIsSeparator(f.back())) f.pop_back();
  const size_t last = LastSep(f);
  if (last == std::string::npos) return f.substr(0, 100);
  // With the only separator at position 0, last - 1 would wrap round to the largest size_t, so
  // that case is answered without a search.
  const size_t before = last == 0 ? std::string::npos : f.find_last_of("\\/", last - 1);
  std::string key;
  if (before == std::string::npos) key = f.substr(0, last) + ">" + f.substr(last + 1);
  else key = f.substr(before + 1, last - before - 1) + ">" + f.substr(last + 1);
  return key.substr(0, 100);
}

std::string EntryFolder(std::string_view entry) {
  const std::string path = EntryStartFile(entry);
  const size_t last = LastSep(path);
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

bool HasNewBaseProgram(std::string_view entry) {
  const std::string folder = EntryFolder(entry);
  // Without this test an entry that has no folder would look for the program in the root folder.
  if (folder.empty()) return false;
  std::string name = folder + "/NEWBASE.PRF";
  return FileFound(name, false, true);
}

bool IsValidBaseName(std::string_view name) {
  // Lower-case letters fail below, so NewBaseFromEntry turns the name into capitals before it
  // asks.
  if (name.empty() || name.size() > kBaseNameMax) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c == '-' || c == '_' || c == '~' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
  });
}

int32_t LoadLauncherList(PickListBox &list) {
  return LoadRecentList(&list, kLauncherListFile, false, false, true);
}

int32_t SaveLauncherList(PickListBox &list) {
  // An empty list is not written: the file keeps its last contents and the result is 0.
  return list.Count() > 0 ? SaveRecentList(&list, kLauncherListFile, false, kLauncherListSaved - 1) : 0;
}

// ---- launcher symbols

int32_t DefineLauncherSymbols() {
  // Stops at the first failure and leaves the symbols already defined in place. They share one
  // owner number, by which ReleaseLauncherSymbols removes them.
  for (const LauncherSymbol &s : kLauncherSymbols) {
    if (int32_t r = DefineSymbol(nullptr, s.name, s.type, 0, kOwnerLauncher); r != 0)
      return PushErr(r, 50010200, s.name);
    if (int32_t r = AssignSymbol(nullptr, nullptr, false, s.initial, s.name); r != 0)
      return PushErr(r, 50010300, s.name);
  }
  return 0;
}

void ReleaseLauncherSymbols() { ReleaseSymbols(nullptr, false, kOwnerLauncher); }

// ---- opening a base

std::vector<std::string> OpenTableFiles() {
  // One element more than there are slots, so the index equals the work-area number; element 0
  // stays empty.
  std::vector<std::string> files(kWorkAreaSlots + 1);
  for (int i = 1; i <= kWorkAreaSlots; ++i)
    if (const WorkArea *a = WorkAreaTable[static_cast<size_t>(i)]; a && a->HasTableFile())
      files[static_cast<size_t>(i)] = a->fileName;
  return files;
}

int32_t CloseTablesOpenedSince(const std::vector<std::string> &before) {
  int32_t res = 0;
  // Empty means that no snapshot was taken. One from OpenTableFiles has an element for each slot
  // even when no table was open, so the two cases can be told apart.
  if (before.empty()) return res;
  for (int i = 1; i <= kWorkAreaSlots; ++i) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (!a || !a->HasTableFile() || a->baseArea == 1) continue;
    // A table counts as open before only if the same area held the same file. One reopened in
    // another area is closed.
    if (static_cast<size_t>(i) < before.size() && before[static_cast<size_t>(i)] == a->fileName) continue;
    // A failure does not end the loop; the first error is kept and the remaining tables are still
    // closed.
    if (int32_t r = CloseWorkArea(a, true); r != 0 && res == 0) res = r;
  }
  return res;
}

void UndoFailedOpen(LauncherRun &run) {
  ReleaseSymbols(nullptr, false, kOwnerBase);
  // The start program may have opened some of the base's tables before it failed.
  CloseBaseWorkAreas(run.area);
  // Skips base areas, which is why the line above closes those separately.
  CloseTablesOpenedSince(run.tablesBefore);
  // With the snapshot gone, a second call closes no further tables by it.
  run.tablesBefore.clear();
  // The area may be among those just closed, so the pointer is dropped before anyone uses it
  // again.
  if (run.area && !IsOpenWorkArea(run.area)) run.area = nullptr;
  // These three belong to the launcher and outlive a base, so they are set back to their initial
  // values and not released.
  if (FindSymbolSlot("APP", nullptr)) AssignSymbol(nullptr, nullptr, false, "''", "APP");
  if (FindSymbolSlot("SR", nullptr)) AssignSymbol(nullptr, nullptr, false, "0", "SR");
  if (FindSymbolSlot("BASE", nullptr)) AssignSymbol(nullptr, nullptr, false, "''", "BASE");
  ClearOpenedBase();
}

// messages: 423, 839, 840, 841, 842, 1305, 1306
bool OpenSelectedBase(PickListBox &list, int row, LauncherRun &run) {
  // The early returns below leave -1 here, and those after the start program leave the release it
  // reported. No return in this function calls UndoFailedOpen; symbols, tables and the snapshot
  // stay in place for it.
  BaseRelease = -1;
  run.area = nullptr;
  run.mainScreen = nullptr;
  // Emptied before the first return, so that an undo after it does not compare against the
  // snapshot of an earlier open.
  run.tablesBefore.clear();
  if (row < 0 || row >= list.Count()) return false;
  const std::string entry = list.Item(row);
  if (IsTemplateEntry(entry)) return false;

  const std::string folder = EntryFolder(entry);
  const std::string lastPart = folder.substr(LastSep(folder) == std::string::npos ? 0 : LastSep(folder) + 1);
  // The start program runs with the base's folder as current folder, and nothing here changes back
  // afterwards.
  if (folder.empty() || ChangeDir(folder) != 0) {
    ShowMsgBox(MsgText(423), MsgText(1305) + folder + MsgText(1306), kMbOk, reinterpret_cast<intptr_t>(run.owner));
    return false;
  }
  BaseFolderName = lastPart.substr(0, 10);
  BaseKey = MakeBaseKey(folder);
  const std::string startFile = EntryStartFile(entry);

  ShowHourglass();
  ClearErrorStack();
  if (run.memo) run.memo->Clear();
  // Must be taken before the start program runs; otherwise its tables would look as if they had
  // been open before and would survive the undo.
  run.tablesBefore = OpenTableFiles();
  const bool ran = RunProgramFile(run.area, run.buffer, startFile, run.memo, run.owner, true, true, false, "",
                                  true, false);
  // Comes before the test, so the hourglass goes away after a failed run too.
  HideHourglass();
  if (!ran) return false;

  BaseRelease = 1;
  // The start program answers through the symbols. One that leaves "SR" alone gives whatever the
  // symbol held, and a missing symbol gives 0.
  BaseRelease = IntSymbol("SR");
  BaseAppId = TextSymbol("APP");
  // Brings both accepted spellings to one, which the entry suffix and the window caption then
  // show.
  if (BaseAppId == "MORVANTA") BaseAppId = "Morvanta";
  if (FindSymbolSlot("BASE", nullptr)) StoreSymbolText("BASE", BaseFolderName);

  const int32_t needed = NeededRelease(BaseAppId);
  // A Morvanta base that reports 18 stops here, because 19 is needed; one that reports 19 goes on.
  if (needed > BaseRelease) {
    ShowMsgBox(MsgText(423),
               MsgText(839) + IntStr(BaseRelease) + MsgText(840) + IntStr(needed) + ".\r\n" + MsgText(841) + "\r\n" +
                   MsgText(842),
               kMbOk, reinterpret_cast<intptr_t>(run.owner));
    return false;
  }

  MainScreenHandover h;
  h.launcher = run.owner;
  h.caption = EntryCaption(entry);
  h.appId = BaseAppId;
  h.folder = lastPart.substr(0, 12);
  // A copy, so the run keeps its own list for UndoFailedOpen.
  h.tablesBefore = run.tablesBefore;
  if (!LoadMainScreenHook) {
    // No main screen in this build: the open ends here, reported like any failed step.
    PushErr(50030101, 0, BaseAppId);
    return false;
  }
  void *screen = LoadMainScreenHook(h);
  // The list is still untouched at this point, so a failed load leaves the entry with its old
  // suffix and in its old row.
  if (!screen) return false;

  const std::string updated = WithAppSuffix(entry, BaseAppId);
  list.SetItem(row, updated);
  // The row already carries the new text, so the entry that goes to the top is the one with the
  // suffix. Row 0 needs no move.
  if (row != 0) AddRecentEntry(&list, kLauncherRecentEntries, updated, false, false);
  list.Select(0);

  // A base never reorganised has no counter yet: it starts at 0, not at the last base's.
  int32_t added = 0;
  RecordsAdded = GetRegistryInt("VENDRIX.BASE." + BaseKey + ".RECORDSADDED", added) ? added : 0;
  // Records the base's programs append count towards its next reorganisation.
  RecordAppendedHook = [] { ++RecordsAdded; };
  run.mainScreen = screen;
  if (ShowMainScreenHook) ShowMainScreenHook(screen, BaseAppId + " : " + h.caption, h.folder);
  return true;
}

// ---- new and found bases

// messages: 643, 644, 645
void AskBaseDescription(const std::string &folder, std::string &text, WindowHandle owner) {
  // Cleared first, so a cancelled question and a refused answer both give the caller "".
  text.clear();
  const size_t last = LastSep(folder);
  // Keeps everything up to the last separator. NewBaseFromEntry passes a folder ending in one and
  // sees it whole; AddFoundBase passes a file, and "/data/SALES/SALES.MRV" is shown as
  // "/data/SALES/".
  const std::string shown = last == std::string::npos ? folder : folder.substr(0, last + 1);
  std::string answer;
  if (!AskInputText(MsgText(643), MsgText(644) + " " + shown + " " + MsgText(645), answer,
                    kBaseDescriptionMax, owner, -1, -1, true, false, kBaseDescriptionMax, 0, 0))
    return;
  // The first "|" of an entry ends its description: one inside would split the path.
  if (answer.find('|') != std::string::npos) return;
  text = TrimmedCopy(answer).substr(0, kBaseDescriptionMax);
}

namespace {

// The symbols NEWBASE.PRF reads; each failure pushes its own ids.
struct NewBaseSymbol {
  const char *name, *type;
  int32_t defineId, assignId;
};
// The first three rows must keep the order of the values in DefineNewBaseSymbols, which pairs them
// by index. The last row has no assign id because it is only defined and gets no value there.
constexpr NewBaseSymbol kNewBaseSymbols[] = {
    {"NEWBASE", "C", 50020700, 50020800},
    {"BASENAME", "C", 50020900, 50021000},
    {"QUBASE", "C", 50021100, 50021200},
    {"NEWBASERESULT", "I", 50021400, 0},
};

void ReleaseNewBaseSymbols() {
  // Goes by name and checks that each symbol exists, so it also works after DefineNewBaseSymbols
  // stopped halfway.
  for (const NewBaseSymbol &s : kNewBaseSymbols)
    if (FindSymbolSlot(s.name, nullptr)) DefineSymbol(nullptr, s.name, "", 0, 0);
}

// error ids: 50020700, 50020800, 50020900, 50021000, 50021100, 50021200, 50021400
bool DefineNewBaseSymbols(const std::string &newFolder, const std::string &name, const std::string &templateFolder) {
  const std::string values[] = {newFolder, name, templateFolder};
  for (size_t i = 0; i < std::size(kNewBaseSymbols); ++i) {
    const NewBaseSymbol &s = kNewBaseSymbols[i];
    if (int32_t r = DefineSymbol(nullptr, s.name, s.type, 0, 0); r != 0) {
      PushErr(r, s.defineId, s.name);
      return false;
    }
    // Stored as values, never parsed: a folder name with a quote stays a folder name.
    if (i < 3) {
      if (int32_t r = StoreSymbolText(s.name, values[i]); r != 0) {
        PushErr(r, s.assignId, s.name);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// messages: 359, 619, 641, 642, 703, 706
bool NewBaseFromEntry(PickListBox &list, int row, WindowHandle owner) {
  if (row < 0 || row >= list.Count()) return false;
  const std::string back = OsCurrentFolder();
  const std::string templateFolder = EntryFolder(list.Item(row));
  bool added = false;
  // Every return after this point goes through here: it restores the folder that was current at
  // the start and shows the errors pushed so far. It captures by reference, so it returns the
  // value added has at that moment.
  const auto done = [&] {
    ChangeDir(back);
    ShowError(owner, true, false);
    return added;
  };
  if (int32_t r = templateFolder.empty() ? 0 : ChangeDir(templateFolder); r != 0 || templateFolder.empty()) {
    // If ChangeDir failed, its error is pushed with 50020100 as the place; if the entry has no
    // folder there is no such error, and 50020100 is pushed itself.
    PushErr(r != 0 ? r : 50020100, r != 0 ? 50020100 : 0, templateFolder);
    return done();
  }
  ShowMsgBox(MsgText(359), MsgText(619), kMbOk, reinterpret_cast<intptr_t>(owner));
  const std::string chosen = SelectFolderHook ? SelectFolderHook(WorkingDir, owner) : std::string();
  // Giving up the folder choice, or having no hook for it, ends without an error, whereas a
  // missing name below pushes one.
  if (chosen.empty()) return done();

  std::string name;
  if (!AskInputText(MsgText(641), MsgText(703) + chosen + ". " + MsgText(642), name, kBaseNameMax, owner, -1, -1,
                    true, false, kBaseNameMax, 80, 500) ||
      TrimmedCopy(name).empty()) {
    PushErr(50020205);
    return done();
  }
  // Capitals come before the check, so "sales" is accepted and becomes "SALES".
  name = UpperCopy(TrimmedCopy(name));
  if (!IsValidBaseName(name)) {
    PushErr(50021301);
    return done();
  }

  const std::string newFolder = WithSeparator(chosen) + name;
  // A folder that already exists is refused, so the program does not write into one that may hold
  // other files.
  if (OsFolderExists(newFolder)) {
    ShowMsgBox(MsgText(359), MsgText(706), kMbOk, reinterpret_cast<intptr_t>(owner));
    ChangeDir(templateFolder);
    return done();
  }
  if (OsMakeFolder(newFolder, false) != 0) {
    PushErr(50020401, 0, newFolder);
    return done();
  }
  // Has to succeed before the run, because NEWBASE.PRF is started by its bare name.
  if (ChangeDir(templateFolder) != 0) {
    PushErr(50020501, 0, templateFolder);
    return done();
  }

  if (DefineNewBaseSymbols(WithSeparator(newFolder), name, templateFolder)) {
    ShowHourglass();
    WorkArea *area = nullptr;
    uint8_t *buffer = nullptr;
    const bool ran = RunProgramFile(area, buffer, "NEWBASE.PRF", nullptr, owner, ShowProfilError != 0, true, false,
                                    "", false, false);
    HideHourglass();
    // Both must hold: the program ran to its end and set a result above 0. The symbol has to be
    // read before ReleaseNewBaseSymbols removes it.
    if (ran && IntSymbol("NEWBASERESULT") > 0) {
      std::string description;
      AskBaseDescription(WithSeparator(newFolder), description, owner);
      // For the name SALES below /data and no description this gives "? | /data/SALES/SALES.MRV".
      const std::string entry =
          MakeLauncherEntry(description.empty() ? "?" : description, WithSeparator(newFolder) + name + ".MRV");
      AddRecentEntry(&list, kLauncherTopEntries, entry, false, false);
      added = true;
    }
    CloseAllWorkAreas(area);
  }
  // Outside the block, so symbols left by a partly failed definition go as well.
  ReleaseNewBaseSymbols();
  return done();
}

bool AddFoundBase(PickListBox &list, const std::string &path, WindowHandle owner) {
  // The extension counts in either case here, unlike in FindTemplates, which wants capitals.
  if (UpperCopy(path).find(".MRV") == std::string::npos) return false;
  std::string description;
  AskBaseDescription(path, description, owner);
  // A description is required here; without one nothing is added, whereas a new base would be
  // listed with "?".
  if (description.empty()) return false;
  AddRecentEntry(&list, kLauncherTopEntries, MakeLauncherEntry(description, path), false, false);
  list.Select(0);
  return true;
}

bool DeleteLauncherEntry(PickListBox &list, int row, const std::string &workFolder) {
  if (row < 0 || row >= list.Count() || IsTemplateEntry(list.Item(row))) return false;
  list.Remove(row);
  // When the last entry has gone, the list is filled with templates again, so that there is
  // something to start a new base from.
  if (list.Count() == 0) FindTemplates(list, workFolder);
  if (list.Count() > 0) list.Select(0);
  return true;
}
