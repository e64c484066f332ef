// Jobs run in a child process and killed at random moments of their run, for tests that
// check what a kill leaves on disk.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>

namespace vxkill {

using Micros = std::chrono::microseconds;

// Runs job in a child process. The clock starts when the child begins the job (a fork of a
// large test process can take long on a loaded machine). With a delay the child is killed that
// long after; returns true when the kill cut the job short. took: the job's time when it ended.
inline bool RunChild(const std::function<void()> &job, const Micros *delay, Micros &took) {
  int ready[2];
  if (::pipe(ready) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    const char go = 1;
    if (::write(ready[1], &go, 1) != 1) _exit(2);
    ::close(ready[1]);
    job();
    _exit(0);
  }
  ::close(ready[1]);
  char go = 0;
  const bool started = pid > 0 && ::read(ready[0], &go, 1) == 1;
  ::close(ready[0]);
  if (pid < 0) return false;
  const auto start = std::chrono::steady_clock::now();
  if (delay && started) {
    std::this_thread::sleep_for(*delay);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  took = std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now() - start);
  return WIFSIGNALED(status);
}

// Kills job at random moments of its run: reset() before each run, check() after it. A first
// run left to finish measures the span the moments are drawn from; a run that ends before its
// kill shows the job is quicker than that (load comes and goes), so later moments are drawn from
// the shorter span, and runs are added until minKilled of them were cut short. Returns how many
// were.
inline int KillAtRandom(const std::function<void()> &reset, const std::function<void()> &job,
                        const std::function<void()> &check, uint32_t seed, int rounds = 8, int minKilled = 4,
                        int maxRounds = 40) {
  reset();
  Micros whole{0};
  RunChild(job, nullptr, whole);
  check();  // a run left to finish passes the same checks
  std::mt19937 rng(seed);
  int killed = 0;
  for (int round = 0; round < maxRounds && (round < rounds || killed < minKilled); ++round) {
    reset();
    const Micros at(static_cast<int64_t>(rng() % static_cast<uint64_t>(whole.count() + 1)));
    Micros took{0};
    if (RunChild(job, &at, took)) {
      ++killed;
    } else if (at < whole) {
      whole = at;  // the job ended before at
    }
    check();
  }
  return killed;
}

}  // namespace vxkill
