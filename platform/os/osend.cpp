#include "platform/os/osend.h"

#include <atomic>

namespace {
// Lock-free, so a signal handler may set it.
std::atomic<bool> endRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

void RequestProgramEnd() { endRequested.store(true, std::memory_order_relaxed); }
bool ProgramEndRequested() { return endRequested.load(std::memory_order_relaxed); }
void ClearProgramEndRequest() { endRequested.store(false, std::memory_order_relaxed); }
