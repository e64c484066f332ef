// The stop request: one state of the whole application. Its sources set it: the user's break
// (Esc in the status, counter or command window, the close of such a window, Halt in the step
// panel) and the request to end the program (SIGTERM, SIGINT). Everything that runs
// statements or command lines, every counted or echoed loop and every question reads it: a
// question opened or open while it holds is closed as not answered.
// A break holds until the typed command or program run it hit has ended whole (the outermost
// StopScope); the end request holds until the program ends.
#pragma once

#include <atomic>

namespace osend_detail {
enum : int { kNoStop = 0, kBreak = 1, kEnd = 2 };
// Lock-free, so a signal handler may set it; read inline, so a loop may look after every step.
inline std::atomic<int> stop{kNoStop};
static_assert(std::atomic<int>::is_always_lock_free);
// Typed commands, command files and program runs in progress (window thread only).
inline int jobDepth = 0;
inline int runDepth = 0;
}  // namespace osend_detail

// Safe in a signal handler.
inline void RequestProgramEnd() { osend_detail::stop.store(osend_detail::kEnd, std::memory_order_relaxed); }
inline bool ProgramEndRequested() { return osend_detail::stop.load(std::memory_order_relaxed) == osend_detail::kEnd; }
// A break or the end: what runs stops, a question gives no answer.
inline bool StopRequested() { return osend_detail::stop.load(std::memory_order_relaxed) != osend_detail::kNoStop; }

// The user's break of the command or program run in progress. Without one there is nothing to
// break and nothing is set: false.
inline bool RequestBreak() {
  if (osend_detail::jobDepth == 0) return false;
  int none = osend_detail::kNoStop;
  osend_detail::stop.compare_exchange_strong(none, osend_detail::kBreak, std::memory_order_relaxed);
  return true;
}

// A program run or a command file is in progress (a cancel in its counter or echo window is a
// break of it).
inline bool ProgramRunActive() { return osend_detail::runDepth > 0; }

// Lives for a typed command, a command file or a program run (programRun: a run or a command
// file): when the outermost ends, a break it held is over. The end request stays.
class StopScope {
 public:
  explicit StopScope(bool programRun = false) : run_(programRun) {
    ++osend_detail::jobDepth;
    if (run_) ++osend_detail::runDepth;
  }
  ~StopScope() {
    if (run_) --osend_detail::runDepth;
    if (--osend_detail::jobDepth > 0) return;
    int brk = osend_detail::kBreak;
    osend_detail::stop.compare_exchange_strong(brk, osend_detail::kNoStop, std::memory_order_relaxed);
  }
  StopScope(const StopScope &) = delete;
  StopScope &operator=(const StopScope &) = delete;

 private:
  bool run_;
};

// Forgets every request (tests).
inline void ClearProgramEndRequest() { osend_detail::stop.store(osend_detail::kNoStop, std::memory_order_relaxed); }
