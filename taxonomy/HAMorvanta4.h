// Launcher of application bases, the part without a window: the entries of its list and
// their file, the walk that finds templates for new bases, the launcher's symbols, the
// opened-base state, and the steps of opening a base and of making a new one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/HSfil2.h"
#include "support/HSTxt4.h"
#include "support/HWpos.h"

struct WorkArea;

// Start check 12: loads the launcher's error names VX2MRV.ERR; 0 on success.
int32_t LoadLauncherErrorFile();

// ---- opened-base state (shared with the windows of an opened base)
extern std::string BaseAppId;       // "APP" after the start program ran; "NONE" at start
extern std::string BaseFolderName;  // the base folder's name, at most 10 characters
extern std::string BaseKey;         // <parent folder>><base folder>: names the base in the registry
extern int32_t BaseRelease;         // "SR": -1 while opening, 0 when no base is open
extern int32_t RecordsAdded;        // records added since the last reorganisation
extern int32_t BaseSizeValue;       // filled values in thousands (set by the main screen)

// No base open: what a failed open and the close of a base leave.
void ClearOpenedBase();
// Whether a base is open: neither the start value "NONE" nor the "" that a close leaves.
bool BaseIsOpen();

// ---- entries: "<label> | <path of the start file>[ (<application id>)]"
constexpr const char *kLauncherListFile = "MRV2.PCK";
constexpr const char *kLauncherPathFile = "MRVPATH.PCK";
constexpr int kLauncherListSaved = 129;  // entries written to the list file
constexpr int kLauncherTopEntries = 32;  // a new or found base goes to the top of at most these
constexpr int kLauncherRecentEntries = 256;
constexpr size_t kBaseDescriptionMax = 60;
constexpr size_t kBaseNameMax = 8;

// A template of new bases: its path lies below a "#" folder.
bool IsTemplateEntry(std::string_view entry);
// The text after the first "|" as stored (path and suffix), and the start file alone:
// only a final " (<id>)" counts as the suffix, so a path may hold "(".
std::string EntryTail(std::string_view entry);
std::string EntryStartFile(std::string_view entry);
// Position of the final " (<id>)" in the entry, npos when it has none.
size_t AppSuffixAt(std::string_view entry);
// The entry with its suffix replaced by " (<appId>)".
std::string WithAppSuffix(std::string_view entry, std::string_view appId);
// The caption the main screen shows: the description, or the path when it is "?".
std::string EntryCaption(std::string_view entry);
std::string MakeLauncherEntry(std::string_view label, std::string_view path);
// The rule that decides whether a loaded entry stays in the list.
bool KeepLoadedEntry(std::string_view entry);
void FilterLoadedEntries(PickListBox &list);
// "Morvanta Structure SR 19" and the like for a start file below a "#" folder, "" otherwise.
std::string TemplateLabel(std::string_view path);
// Walks folder (the working folder; none: no walk) and appends every template not yet
// listed; the number of entries added.
int FindTemplates(PickListBox &list, const std::string &folder);
// The registry name of the base whose start file lies in folder.
std::string MakeBaseKey(std::string_view folder);
// The start file's folder, without the trailing separator.
std::string EntryFolder(std::string_view entry);
bool HasNewBaseProgram(std::string_view entry);
// A new base's folder name: "-", digits, capitals, "_" and "~".
bool IsValidBaseName(std::string_view name);

// MRV2.PCK in the user-data folder.
// 0, or the error pushed for a list that is there but cannot be read (never saved over).
int32_t LoadLauncherList(PickListBox &list);
// 0, or the error pushed for a list that could not be saved (the file keeps the old list).
int32_t SaveLauncherList(PickListBox &list);

// ---- launcher symbols (owner 1040)
int32_t DefineLauncherSymbols();
void ReleaseLauncherSymbols();

// ---- the main screen, installed by the window of an opened base
struct MainScreenHandover {
  WindowHandle launcher = nullptr;
  std::string caption;   // the description, or the path when it is "?"
  std::string appId;     // BaseAppId
  std::string folder;    // the base folder's name, at most 12 characters
  std::vector<std::string> tablesBefore;  // the tables open before the start program ran
};
// Creates the main screen and runs its loading routine: the screen, or nullptr when that
// failed (the hook has freed it then). Unset: the open ends with 50030101.
using LoadMainScreenFn = void *(*)(const MainScreenHandover &handover);
// Gives the loaded screen its caption and folder and shows it.
using ShowMainScreenFn = void (*)(void *screen, const std::string &caption, const std::string &folder);
extern LoadMainScreenFn LoadMainScreenHook;
extern ShowMainScreenFn ShowMainScreenHook;

// ---- opening a base
// The file name of the table in each work area ('' for none), by work-area number.
std::vector<std::string> OpenTableFiles();
// Closes every table open now that was not open in `before` (OpenTableFiles), base tables
// aside; 0 or the first error id. An empty list (none taken) closes nothing.
int32_t CloseTablesOpenedSince(const std::vector<std::string> &before);
struct LauncherRun {
  WorkArea *area = nullptr;        // the work-area variable of the start program's run
  uint8_t *buffer = nullptr;
  TextMemoLink *memo = nullptr;    // output of the start program
  WindowHandle owner = nullptr;    // the launcher
  void *mainScreen = nullptr;      // the screen shown after a successful open
  std::vector<std::string> tablesBefore;  // the tables open before the start program ran
};
// Opens the base of list entry `row`: runs its start program, checks its release and hands
// over to the main screen. True when the main screen was shown; the entry then carries the
// application id and stands at the top. On false everything the open made is undone.
bool OpenSelectedBase(PickListBox &list, int row, LauncherRun &run);
// What a failed open leaves: base tables closed, "APP" and "SR" reset, no base state.
void UndoFailedOpen(LauncherRun &run);

// ---- new bases and found bases
// Asks for a description of the base in folder ('' when none; one holding "|" is refused).
void AskBaseDescription(const std::string &folder, std::string &text, WindowHandle owner);
// A new base from the template or base of entry `row`; true when an entry was added at the top.
bool NewBaseFromEntry(PickListBox &list, int row, WindowHandle owner);
// A start file chosen with the file dialog: with a description it goes to the top; true then.
bool AddFoundBase(PickListBox &list, const std::string &path, WindowHandle owner);
// Delete on an entry: templates stay. Returns true when the entry went.
bool DeleteLauncherEntry(PickListBox &list, int row, const std::string &workFolder);
