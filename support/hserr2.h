// Error stack: failing routines push their error id with the place that passed it on.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ErrorEntry {
  int32_t id = 0;
  int32_t passedOnId = 0;
  int32_t ioResult = 0;
  std::string extra;  // at most 127 characters
  bool cut = false;   // extra lost its end to that limit
};

constexpr int kErrorStackSlots = 32;
constexpr size_t kErrorExtraMax = 127;

bool CreateErrorStack();
void FreeErrorStack();
bool ErrorStackExists();

// Pushes id (0 does nothing and returns false). result receives id.
bool PushError(int32_t id, int32_t passedOnId, int32_t &result, std::string_view extraText);
bool PushErrorText(int32_t id, int32_t passedOnId, int32_t &result, std::string extraText);

// Convenience for the common "push and return the id" form.
inline int32_t PushErr(int32_t id, int32_t passedOnId = 0, std::string_view extra = {}) {
  int32_t r = 0;
  PushError(id, passedOnId, r, extra);
  return id;
}

// Pushes id and keeps the first failure of a job: result takes id only while it is 0, so
// later pushes add places to the stack without hiding the cause.
inline void PushErrFirst(int32_t id, int32_t passedOnId, int32_t &result, std::string_view extra = {}) {
  int32_t r = 0;
  PushError(id, passedOnId, r, extra);
  if (result == 0) result = id;
}

// Pushes id as the oldest entry, the headline a person reads first: the entries pending stay
// after it, in their order, as the details of why. For a job that is done all the same (a
// warning naming its result) after a step that failed once the job could no longer be undone.
void PushHeadline(int32_t id, std::string_view extra);

void ClearErrorStack();
bool ErrorPending();
// The pending entries, oldest first, each as it was pushed (the disk's answer and the extra
// kept), and the stack set back to such a list: for a step that drops some of what it pushed.
std::vector<ErrorEntry> PendingErrorEntries();
void SetPendingErrorEntries(const std::vector<ErrorEntry> &entries);
// The id of the oldest pending entry, the cause; 0 when nothing is pending.
int32_t ErrorCauseId();
void SplitErrorId(int32_t id, int32_t &cls, int32_t &procedure, int32_t &position, int32_t &unit);
bool NextErrorEntry(int32_t &id, int32_t &passedOnId, int32_t &ioResult, std::string &text);

// The oldest entry's message text ("[n/a]" when its error has no message), its extra
// text and whether it is a warning; false when nothing is pending. The cursor is left on
// the oldest entry; the entries stay.
bool GetErrorCause(std::string &text, std::string &extra, bool &isWarning);
// Appends the listing of the stack (the cause, then every place that passed it on, in
// push order; lines end in CR LF) to memo and clears the stack.
void WriteErrorDetails(std::string &memo);

// Setting HWERROR.ShowWarningErrors: 1 shows push-and-show notices at once.
extern uint8_t ShowWarningErrors;

// The error dialog, set by the window library: shows message and extra text modally
// (information style when infoStyle is set). The stack is still filled while it runs.
// Without it nothing is shown.
using ErrorDialogFn = void (*)(void *owner, const std::string &message, const std::string &extra,
                               bool infoStyle);
extern ErrorDialogFn ErrorDialogHook;

// Shows the oldest pending error: 0 nothing shown (nothing pending, or a warning while
// showWarnings is off), 1 an error, 2 a warning. The stack is cleared in every case.
int ShowError(void *owner, bool showWarnings, bool infoStyle);
// Tells the oldest pending error of a save as the program closes: in a box as ShowError does,
// or on stderr while the program ends on a request (SIGTERM: nobody answers a box) or without
// a window library to show one. 0 nothing was pending, else 1. The stack is cleared.
int TellSaveError(void *owner);
// Shows the oldest pending error as ShowError does, with the places that passed it on; a
// warning pushed after it on its own (passed on by no place) and what follows it stay
// pending, for a box of their own (ErrorPending).
int ShowOneError(void *owner, bool showWarnings, bool infoStyle);
// Pushes a notice; with ShowWarningErrors 1 it is shown at once in the information
// style (warnings are not). Either way nothing stays pending. False for id 0.
bool PushAndShowError(int32_t id, int32_t passedOnId, void *owner, std::string_view extraText);

// Read-only view for tests and the dialog: slot 1..32 and the cursor.
const ErrorEntry &ErrorSlot(int slot);
int ErrorCursor();
// Errors pushed since the program started (wraps): whether a step pushed any.
uint32_t ErrorPushCount();
