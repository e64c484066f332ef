// Command executor: carries out one line of the command language on the caller's current
// work area, writing short results into the caller's output memo.
#pragma once
#include <cstdint>
#include <string>

#include "engine/HDCmd.h"
#include "engine/HDDEF.h"
#include "support/HSTxt4.h"
#include "support/HWpos.h"

// Runs one command line (Windows-1252 as typed). area is the caller's current work area
// (nullptr: none selected); quit is set by QUIT. Returns the first error id.
int32_t ExecuteCommandLine(WorkArea *&area, bool &quit, const std::string &line, TextMemoLink *memo,
                           WindowHandle owner);

// Whether cause, the id of a failed command's oldest error, is the person's stop of the job at
// its counter or listing (Esc, Cancel, the window's close): a stop asked for, not a failure.
bool StoppedByThePerson(int32_t cause);

// Whether cause, the id of a failed command's oldest error, is one the command has shown
// itself (a CALL whose run failed shows the run's message): a failure with nothing more to show.
bool ShownByTheCommand(int32_t cause);

// Start check 10: the index routines behind the index hooks and the error names VX2COM.ERR.
int32_t InstallCommandHooks();

// Number (1..count) of the last entry equal to word or whose first four letters equal it;
// 0 when none does.
int LookupOption(const std::string &word, const char *const *table, int count);

// Copies the positional arguments into the command's file-name list (cut to 128
// characters); count receives their number.
int32_t BuildArgumentFileList(int32_t &count, CommandObject &cmd);

extern const char *const DisplayOptions[9];
extern const char *const AppendFormats[4];
extern const char *const SetOptions[4];
extern const char *const CloseOptions[2];

// The folder RESET returns to; empty keeps the current folder.
extern std::string WorkingFolder;

// File and folder selection for DO ?, DO *.HPR and CD ?: the chosen name, or "" when the
// user cancels (the headless answer).
using SelectFileFn = std::string (*)(const std::string &mask, WindowHandle owner);
using SelectFolderFn = std::string (*)(const std::string &start, WindowHandle owner);
extern SelectFileFn SelectFileHook;
extern SelectFolderFn SelectFolderHook;

// EDIT and DISPLAY show the records in the data-entry form, APPEND without FROM enters new
// ones there. Set by the form runtime; while unset the commands answer 33015801.
// showTable and append report what happens in the window themselves; an error that keeps
// the window from opening stays on the stack and is returned (0: the window opened).
struct FormEntryServices {
  int32_t (*showTable)(WorkArea *area, int32_t scopeRecord, int scopeMode, const std::string &recordText,
                       NExType *condition, bool displayOnly, const std::string &caption, void *owner, int top,
                       int left) = nullptr;
  int32_t (*append)(WorkArea *area, const std::string &caption, void *owner, int left, int top) = nullptr;
  // DISPLAY FORM TO: the table's form written into another file, without a window.
  int32_t (*exportForm)(void *owner, WorkArea *area, const std::string &targetFile, int spare) = nullptr;
  // One record buffer edited (or only shown, or filled as a query) in the table's form.
  // result is 1 when the user left with Save, else 0. Returns 0 or the error id.
  int32_t (*editRecord)(WorkArea *area, uint8_t *recordBuffer, void *owner, const std::string &caption,
                        int32_t &result, int32_t recordNumber, bool connectionsAllowed, bool displayOnly,
                        bool queryMode, bool writeBack, bool appendMode, int top, int left) = nullptr;
};
extern FormEntryServices FormEntryHooks;
