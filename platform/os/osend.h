// A request to end the program (a termination signal, Ctrl+C). Jobs that a user may break
// (program runs, listings, counted loops) stop as if the user had broken them, so that the
// windows can close and the exit procedure runs; jobs without a break finish first.
#pragma once

#include <atomic>

namespace osend_detail {
// Lock-free, so a signal handler may set it; read inline, so a loop may look after every step.
inline std::atomic<bool> endRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace osend_detail

// Safe in a signal handler.
inline void RequestProgramEnd() { osend_detail::endRequested.store(true, std::memory_order_relaxed); }
inline bool ProgramEndRequested() { return osend_detail::endRequested.load(std::memory_order_relaxed); }
// Forgets the request (tests).
inline void ClearProgramEndRequest() { osend_detail::endRequested.store(false, std::memory_order_relaxed); }
