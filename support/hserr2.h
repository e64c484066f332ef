// Error stack: failing routines push their error id with the place that passed it on.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct ErrorEntry {
  int32_t id = 0;
  int32_t passedOnId = 0;
  int32_t ioResult = 0;
  std::string extra;  // at most 127 characters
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

void ClearErrorStack();
bool ErrorPending();
void SplitErrorId(int32_t id, int32_t &cls, int32_t &procedure, int32_t &position, int32_t &unit);
bool NextErrorEntry(int32_t &id, int32_t &passedOnId, int32_t &ioResult, std::string &text);

// Read-only view for tests and the dialog: slot 1..32 and the cursor.
const ErrorEntry &ErrorSlot(int slot);
int ErrorCursor();
