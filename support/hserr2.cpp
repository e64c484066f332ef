#include "support/hserr2.h"

#include <array>
#include <memory>

#include "support/HSfil2.h"
#include "support/HSuh58.h"

namespace {
struct Stack {
  std::array<ErrorEntry, kErrorStackSlots> slots;
  int cursor = 0;
};
std::unique_ptr<Stack> g_stack;
const ErrorEntry kEmpty{};

bool PushEntry(int32_t id, int32_t passedOnId, int32_t &result, std::string_view extra) {
  if (id == 0) return false;
  if (!g_stack) return true;
  Stack &s = *g_stack;
  s.cursor = s.cursor >= kErrorStackSlots ? 1 : s.cursor + 1;
  ErrorEntry &e = s.slots[s.cursor - 1];
  e.id = id;
  e.passedOnId = passedOnId;
  e.ioResult = ((id % 100) & 2) ? LastIOResult : 0;
  e.extra = std::string(extra.substr(0, kErrorExtraMax));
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

void ClearErrorStack() {
  if (!g_stack) return;
  for (auto &e : g_stack->slots) e = ErrorEntry{};
  g_stack->cursor = 0;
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
