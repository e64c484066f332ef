// Jobs run in a child process and killed, for tests that check what a kill leaves on disk:
//
// - KillAtEachFileChange kills a job at each of its file changes in turn: the 1st, the 2nd,
//   ... until a run goes through. Every system call of the programs that changes a file
//   (open for writing, write, truncate, fsync, rename, link, unlink, mkdir ...) is a counting
//   point of platform/os/oschange.h; the child kills itself just before the nth. After each
//   run check() sees the files as a kill at that point leaves them. Use it for every rewrite
//   that must leave the old or the new file whole, whatever stops it:
//
//     const int points = vxkill::KillAtEachFileChange(
//         [&] { /* put the old files in place */ },
//         [&] { /* the job, e.g. SaveSettings() */ },
//         [&](int point) { /* point 0: the run went through; check the files */ });
//     EXPECT_GT(points, 3);
//
//   The job runs in a forked child: it may use what the test set up before, but only the
//   forking thread exists there, and nothing it changes in memory reaches the test.
// - FailAtEachFileChange lets the 1st, the 2nd, ... file change of a job fail with an error
//   (EIO, ENOSPC) as a failing or full disk would, in this process, until a run makes no
//   more changes than that; check(point, result) compares the job's result with the disk.
// - FailAtEachLookup lets the 1st, the 2nd, ... lookup of a job fail (a look at a name, the
//   opening or a read of a folder; platform/os/oschange.h) with an error (EIO, EACCES), in this
//   process, until a run makes no more lookups than that: a job must tell a failed look as an
//   error, never as "no such file", and check(point, result) compares its result with the disk.
// - FailAtEachRead does the same for the opens of a file for reading and the reads of it.
// - KillAtRandom kills it at random moments, for jobs whose writes are not all counted (a
//   child program) or that take long.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "platform/os/oschange.h"

namespace vxkill {

using Micros = std::chrono::microseconds;

// The id of a process that has ended: names a killed writer's hidden files in tests.
inline pid_t EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) _exit(0);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  return child;
}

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

// Runs job in a child process that kills itself just before its nth file change (0: never);
// the child's wait status.
inline int RunChildToChange(const std::function<void()> &job, int64_t n) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    OsKillAtChange(n);
    job();
    OsKillAtChange(0);
    _exit(0);
  }
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Runs job once for each file change it makes, killed just before that change: n = 1, 2, ...
// until a run ends by itself. reset() comes before each run, check(n) after it (n: the change
// it was killed at; 0 for the run that went through). Returns the number of kill points, or -1
// (with a test failure) when a child ended otherwise, by a crash or an exit status, or when
// the job still ran after maxPoints kills.
inline int KillAtEachFileChange(const std::function<void()> &reset, const std::function<void()> &job,
                                const std::function<void(int point)> &check, int maxPoints = 20000) {
  for (int n = 1; n <= maxPoints + 1; ++n) {
    reset();
    const int status = RunChildToChange(job, n);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
      check(n);
      if (::testing::Test::HasFatalFailure()) return -1;
      continue;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << "the job ended at kill point " << n << " with status " << status;
      return -1;
    }
    check(0);
    return n - 1;
  }
  ADD_FAILURE() << "the job made more than " << maxPoints << " file changes";
  return -1;
}

// Runs job once for each point that arm(n) counts (the nth failing with err, the others going
// through) until a run reaches fewer than n of them (that run: point 0). reset() before each run;
// check(n, result) after it. Returns the number of points, or -1 (with a test failure) after
// maxPoints.
inline int FailAtEachPoint(void (*arm)(int64_t n, int err), int64_t (*left)(), const char *what,
                           const std::function<void()> &reset, const std::function<int32_t()> &job,
                           const std::function<void(int point, int32_t result)> &check, int err, int maxPoints) {
  for (int n = 1; n <= maxPoints + 1; ++n) {
    reset();
    arm(n, err);
    const int32_t result = job();
    const bool reached = left() == 0;
    arm(0, 0);
    check(reached ? n : 0, result);
    if (::testing::Test::HasFatalFailure()) return -1;
    if (!reached) return n - 1;
  }
  ADD_FAILURE() << "the job made more than " << maxPoints << " " << what;
  return -1;
}

// Runs job once for each of its file changes, the nth failing with err and the others going
// through, until a run makes fewer than n changes (that run: point 0).
inline int FailAtEachFileChange(const std::function<void()> &reset, const std::function<int32_t()> &job,
                                const std::function<void(int point, int32_t result)> &check, int err,
                                int maxPoints = 20000) {
  return FailAtEachPoint(OsFailAtChange, OsChangesLeft, "file changes", reset, job, check, err, maxPoints);
}

// The same for each of its lookups (a look at a name, the opening or the reading of a folder).
inline int FailAtEachLookup(const std::function<void()> &reset, const std::function<int32_t()> &job,
                            const std::function<void(int point, int32_t result)> &check, int err,
                            int maxPoints = 20000) {
  return FailAtEachPoint(OsFailAtLookup, OsLookupsLeft, "lookups", reset, job, check, err, maxPoints);
}

// The same for each of its reads (the opening of a file for reading only, each read of an
// open file): a file that is there but cannot be read is an error, never a missing or empty one.
inline int FailAtEachRead(const std::function<void()> &reset, const std::function<int32_t()> &job,
                          const std::function<void(int point, int32_t result)> &check, int err,
                          int maxPoints = 20000) {
  return FailAtEachPoint(OsFailAtRead, OsReadsLeft, "reads", reset, job, check, err, maxPoints);
}

// Runs job once for each of the given points (1-based, ascending), that one failing with err
// and the others going through: reset() before each run, check(n, result) after it. For jobs
// whose every point would take too long: the caller picks the points (every one of a run that
// matters, a spread over the rest). Returns how many runs reached their point; a run that did
// not (the job made fewer points than n) is checked as point 0.
inline int FailAtPoints(void (*arm)(int64_t n, int err), int64_t (*left)(), const std::vector<int64_t> &points,
                        const std::function<void()> &reset, const std::function<int32_t()> &job,
                        const std::function<void(int point, int32_t result)> &check, int err) {
  int reachedRuns = 0;
  for (const int64_t n : points) {
    reset();
    arm(n, err);
    const int32_t result = job();
    const bool reached = left() == 0;
    arm(0, 0);
    reachedRuns += reached;
    check(reached ? static_cast<int>(n) : 0, result);
    if (::testing::Test::HasFatalFailure()) return -1;
  }
  return reachedRuns;
}

}  // namespace vxkill
