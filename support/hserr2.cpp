#include "support/hserr2.h"
#include "support/hserr2staged.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/os/osend.h"
#include "platform/os/osnames.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSuh58.h"

namespace {
struct Stack {
  std::array<ErrorEntry, kErrorStackSlots> slots;
  int cursor = 0;
  int newest = 0;  // slot of the last push (0: none since the last clear)
};
std::unique_ptr<Stack> g_stack;
const ErrorEntry kEmpty{};

uint32_t g_pushes = 0;

// The error unit of files and file names (support/HSfil2).
constexpr int32_t kFileLayerUnit = 2;

bool PushEntry(int32_t id, int32_t passedOnId, int32_t &result, std::string_view extra) {
  if (id == 0) return false;
  ++g_pushes;
  if (!g_stack) return true;
  Stack &s = *g_stack;
  // Pushes follow the last pushed slot, wherever a walk left the cursor.
  s.cursor = s.newest >= kErrorStackSlots ? 1 : s.newest + 1;
  s.newest = s.cursor;
  ErrorEntry &e = s.slots[s.cursor - 1];
  e.id = id;
  e.passedOnId = passedOnId;
  // A place that passes on an I/O failure its routine returned without pushing keeps the
  // disk's answer in its stead.
  const bool io = ((id % 100) & 2) != 0 || (passedOnId >= 1000000 && ((passedOnId % 100) & 2) != 0);
  e.ioResult = io ? LastIOResult : 0;
  // Names are upper-cased for comparing; a person reads them as spelled on disk.
  e.extra = OsShownPaths(extra.substr(0, kErrorExtraMax));
  e.cut = extra.size() > kErrorExtraMax;
  result = id;
  return true;
}

// Record-list capacity errors arrive here once the stack exists.
void ListErrorHook(int32_t id, int32_t passedOnId, const std::string &extra) {
  int32_t r = 0;
  PushEntry(id, passedOnId, r, extra);
}
}  // namespace

bool CreateErrorStack() {
  try {
    g_stack = std::make_unique<Stack>();
  } catch (const std::bad_alloc &) {
    return false;
  }
  ListErrorHook_Set(&ListErrorHook);
  return true;
}

void FreeErrorStack() {
  g_stack.reset();
  ListErrorHook_Set(nullptr);
}

bool ErrorStackExists() { return g_stack != nullptr; }

bool PushError(int32_t id, int32_t passedOnId, int32_t &result, std::string_view extraText) {
  return PushEntry(id, passedOnId, result, extraText);
}

bool PushErrorText(int32_t id, int32_t passedOnId, int32_t &result, std::string extraText) {
  return PushEntry(id, passedOnId, result, extraText);
}

void PushHeadline(int32_t id, std::string_view extra) {
  std::vector<ErrorEntry> after;
  if (g_stack && g_stack->newest != 0) {
    // From the oldest, across the wrap after slot 32.
    int slot = g_stack->newest % kErrorStackSlots + 1;
    if (g_stack->slots[slot - 1].id == 0) slot = 1;
    for (int n = 0; n < kErrorStackSlots; ++n) {
      if (g_stack->slots[slot - 1].id != 0) after.push_back(g_stack->slots[slot - 1]);
      if (slot == g_stack->newest) break;
      slot = slot % kErrorStackSlots + 1;
    }
  }
  ClearErrorStack();
  int32_t r = 0;
  PushEntry(id, 0, r, extra);
  // The newest ones stay when the ring is full.
  const size_t keep = std::min(after.size(), static_cast<size_t>(kErrorStackSlots - 1));
  for (size_t i = after.size() - keep; i < after.size(); ++i) {
    const ErrorEntry &e = after[i];
    PushEntry(e.id, e.passedOnId, r, {});
    if (g_stack) {
      ErrorEntry &now = g_stack->slots[g_stack->newest - 1];
      now.ioResult = e.ioResult;
      now.extra = e.extra;
      now.cut = e.cut;
    }
  }
}

namespace {
bool SameLetter(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// An extra cut short inside the hidden folder's own name (a long path before it) ends in a
// part of that name no rename finds whole: that tail is the folder too, also once a rename
// before has made the entry shorter.
void NameCutFolderAs(const std::string &hidden, const std::string &to) {
  const size_t slash = hidden.find_last_of('/');
  // Past the folder it is in and the ".~" its name starts with: no other file's name.
  const size_t least = (slash == std::string::npos ? 0 : slash + 1) + 2;
  for (ErrorEntry &e : g_stack->slots) {
    if (e.id == 0 || !e.cut) continue;
    for (size_t k = std::min(hidden.size() - 1, e.extra.size()); k >= least; --k) {
      if (!std::equal(hidden.begin(), hidden.begin() + static_cast<std::ptrdiff_t>(k),
                      e.extra.end() - static_cast<std::ptrdiff_t>(k), SameLetter))
        continue;
      e.extra.replace(e.extra.size() - k, k, to);
      if (e.extra.size() > kErrorExtraMax) e.extra.resize(kErrorExtraMax);
      break;
    }
  }
}
}  // namespace

void NameStagedFileAs(std::string_view staged, std::string_view name) {
  if (!g_stack || staged.empty()) return;
  // Both as a push stored them: spelled as on disk where the folders are there.
  const std::string from = OsShownPaths(staged), to = OsShownPaths(name);
  for (ErrorEntry &e : g_stack->slots) {
    if (e.id == 0) continue;
    for (auto at = std::search(e.extra.begin(), e.extra.end(), from.begin(), from.end(), SameLetter);
         at != e.extra.end();) {
      const size_t pos = static_cast<size_t>(at - e.extra.begin());
      e.extra.replace(pos, from.size(), to);
      at = std::search(e.extra.begin() + static_cast<std::ptrdiff_t>(pos + to.size()), e.extra.end(), from.begin(),
                       from.end(), SameLetter);
    }
    if (e.extra.size() > kErrorExtraMax) {
      e.extra.resize(kErrorExtraMax);
      e.cut = true;
    }
  }
}

void NameStagedTable(const std::string &staged, const std::string &table) {
  NameStagedFileAs(staged, table);
  const auto memo = [](const std::string &name) {
    const size_t slash = name.find_last_of('/'), dot = name.rfind('.');
    return (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name) +
           ".DBT";
  };
  NameStagedFileAs(memo(staged), memo(table));
}

void NameStagedFolderAs(std::string_view hidden, std::string_view folder) {
  if (hidden.empty()) return;
  std::string to(folder);
  while (!to.empty() && (to.back() == '/' || to.back() == '\\')) to.pop_back();
  // The folder's name alone also names it in an extra cut short right after it.
  if (to.empty()) NameStagedFileAs(std::string(hidden) + "/", "");
  else NameStagedFileAs(hidden, to);
  if (g_stack) NameCutFolderAs(OsShownPaths(hidden), to.empty() ? to : OsShownPaths(to));
}

void ClearErrorStack() {
  if (!g_stack) return;
  for (auto &e : g_stack->slots) e = ErrorEntry{};
  g_stack->cursor = 0;
  g_stack->newest = 0;
}

bool ErrorPending() { return g_stack && g_stack->cursor != 0; }

void SplitErrorId(int32_t id, int32_t &cls, int32_t &procedure, int32_t &position, int32_t &unit) {
  cls = (id % 100) & 15;
  position = (id / 100) % 100;
  procedure = (id / 10000) % 100;
  unit = (id / 1000000) % 100;
}

bool NextErrorEntry(int32_t &id, int32_t &passedOnId, int32_t &ioResult, std::string &text) {
  if (!g_stack) return false;
  Stack &s = *g_stack;
  if (s.cursor == 0 || s.slots[s.cursor - 1].id == 0) {
    ClearErrorStack();
    return false;
  }
  const ErrorEntry &e = s.slots[s.cursor - 1];
  id = e.id;
  passedOnId = e.passedOnId;
  ioResult = e.ioResult;
  text = e.extra;
  s.cursor = s.cursor >= kErrorStackSlots ? 0 : s.cursor + 1;
  return true;
}

const ErrorEntry &ErrorSlot(int slot) {
  if (!g_stack || slot < 1 || slot > kErrorStackSlots) return kEmpty;
  return g_stack->slots[slot - 1];
}

int ErrorCursor() { return g_stack ? g_stack->cursor : 0; }
uint32_t ErrorPushCount() { return g_pushes; }

uint8_t ShowWarningErrors = 0;
ErrorDialogFn ErrorDialogHook = nullptr;

namespace {
// Slot of the oldest entry: the one after the newest once the ring has wrapped, else
// slot 1; 0 when nothing is pending.
int OldestSlot() {
  if (!g_stack || g_stack->newest == 0) return 0;
  int after = g_stack->newest % kErrorStackSlots + 1;
  return g_stack->slots[after - 1].id != 0 ? after : 1;
}

std::string PlaceText(int32_t id, int32_t &messageNumber) {
  int32_t cls, procedure, position, unit;
  SplitErrorId(id, cls, procedure, position, unit);
  std::string name;
  LookupErrorName(unit, procedure, position, messageNumber, name);
  return name;
}

// Error names begin with a blank in the listing, as " [not available]" does.
std::string Spaced(const std::string &name) { return !name.empty() && name[0] != ' ' ? " " + name : name; }
std::string Bracketed(const std::string &extra) { return extra.empty() ? "" : " [" + extra + "]"; }
}  // namespace

int32_t ErrorCauseId() {
  const int oldest = OldestSlot();
  return oldest == 0 ? 0 : g_stack->slots[oldest - 1].id;
}

bool GetErrorCause(std::string &text, std::string &extra, bool &isWarning) {
  int oldest = OldestSlot();
  if (oldest == 0) return false;
  text.clear();
  extra.clear();
  isWarning = false;
  g_stack->cursor = oldest;
  const ErrorEntry &e = g_stack->slots[oldest - 1];
  int32_t cls, procedure, position, unit, messageNumber = 0;
  SplitErrorId(e.id, cls, procedure, position, unit);
  std::string name;
  LookupErrorName(unit, procedure, position, messageNumber, name);
  isWarning = (cls & 4) != 0;
  // A place that passed on an error its routine returned without pushing names where it
  // failed. The file layer's error names why (a name refused, a file missing), where the
  // place's own words would guess ("file not found"); any other routine's error (a value
  // that is no number) is what the place's own message already says in its terms, so it
  // stays, unless the place has no message.
  if (cls == 0 && e.passedOnId != 0 && e.passedOnId != e.id) {
    int32_t pCls, pProcedure, pPosition, pUnit, pMessage = 0;
    SplitErrorId(e.passedOnId, pCls, pProcedure, pPosition, pUnit);
    std::string pName;
    if ((pCls == 1 || pCls == 3) && (pUnit == kFileLayerUnit || messageNumber == 0))
      LookupErrorName(pUnit, pProcedure, pPosition, pMessage, pName);
    if (pMessage != 0) messageNumber = pMessage;
  }
  text = messageNumber != 0 ? MsgText(messageNumber) : "[n/a]";
  extra = e.extra;
  return true;
}

void WriteErrorDetails(std::string &memo) {
  int slot = OldestSlot();
  if (slot != 0) {
    memo += "CLASS  UNT PRC POS IOE ErrorMess\r\n";
    // In push order from the oldest entry, across the wrap after slot 32.
    for (int n = 0; n < kErrorStackSlots; ++n) {
      const ErrorEntry &e = g_stack->slots[slot - 1];
      if (e.id == 0) break;
      int32_t messageNumber = 0;
      if (n == 0) {
        int32_t cls, procedure, position, unit;
        SplitErrorId(e.id, cls, procedure, position, unit);
        memo += "Caused" + IntStr(unit, 4) + IntStr(procedure, 4) + IntStr(position, 4) + IntStr(e.ioResult, 4) +
                Spaced(PlaceText(e.id, messageNumber)) + Bracketed(e.extra) + "\r\n";
      }
      if (e.passedOnId != 0 && e.passedOnId != e.id) {
        int32_t cls, procedure, position, unit;
        SplitErrorId(e.passedOnId, cls, procedure, position, unit);
        memo += "Passed" + IntStr(unit, 4) + IntStr(procedure, 4) + IntStr(position, 4) + " ..." +
                PlaceText(e.passedOnId, messageNumber) + Bracketed(e.extra) + "\r\n";
      }
      if (slot == g_stack->newest) break;
      slot = slot % kErrorStackSlots + 1;
    }
  }
  ClearErrorStack();
}

int ShowError(void *owner, bool showWarnings, bool infoStyle) {
  std::string text, extra;
  bool isWarning = false;
  int result = 0;
  if (GetErrorCause(text, extra, isWarning) && (!isWarning || showWarnings)) {
    if (ErrorDialogHook) ErrorDialogHook(owner, text, extra, infoStyle);
    result = isWarning ? 2 : 1;
  }
  ClearErrorStack();
  return result;
}

int TellSaveError(void *owner) {
  if (!ErrorPending()) return 0;
  if (ErrorDialogHook && !ProgramEndRequested()) return ShowError(owner, true, false) != 0 ? 1 : 0;
  std::string text, extra;
  bool isWarning = false;
  if (GetErrorCause(text, extra, isWarning))
    std::fprintf(stderr, "%s%s%s\n", text.c_str(), extra.empty() ? "" : " : ", extra.c_str());
  ClearErrorStack();
  return 1;
}

std::vector<ErrorEntry> PendingErrorEntries() {
  std::vector<ErrorEntry> all;
  int slot = OldestSlot();
  for (int n = 0; slot != 0 && n < kErrorStackSlots; ++n) {
    if (g_stack->slots[slot - 1].id == 0) break;
    all.push_back(g_stack->slots[slot - 1]);
    if (slot == g_stack->newest) break;
    slot = slot % kErrorStackSlots + 1;
  }
  return all;
}

void SetPendingErrorEntries(const std::vector<ErrorEntry> &entries) {
  ClearErrorStack();
  if (!g_stack || entries.empty()) return;
  for (size_t i = 0; i < entries.size() && i < kErrorStackSlots; ++i) g_stack->slots[i] = entries[i];
  g_stack->cursor = 1;
  g_stack->newest = static_cast<int>(std::min(entries.size(), static_cast<size_t>(kErrorStackSlots)));
}

int ShowOneError(void *owner, bool showWarnings, bool infoStyle) {
  std::vector<ErrorEntry> later = PendingErrorEntries();
  size_t own = 1;  // the cause and the places that passed it on
  for (; own < later.size(); ++own) {
    int32_t cls, procedure, position, unit;
    SplitErrorId(later[own].id, cls, procedure, position, unit);
    if ((cls & 4) != 0 && later[own].passedOnId == 0) break;
  }
  if (own >= later.size()) return ShowError(owner, showWarnings, infoStyle);
  SetPendingErrorEntries(std::vector<ErrorEntry>(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(own)));
  later.erase(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(own));
  const int result = ShowError(owner, showWarnings, infoStyle);
  SetPendingErrorEntries(later);
  return result;
}

bool PushAndShowError(int32_t id, int32_t passedOnId, void *owner, std::string_view extraText) {
  int32_t r = 0;
  if (!PushError(id, passedOnId, r, extraText)) return false;
  if (ShowWarningErrors == 1)
    ShowError(owner, false, true);
  else
    ClearErrorStack();
  return true;
}
