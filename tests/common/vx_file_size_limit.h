// Limits the size of files this process writes, so that a write fails part-way as on a full
// disk; the limit and the SIGXFSZ handling come back at the end of the scope.
#pragma once
#include <signal.h>
#include <sys/resource.h>

#include <csignal>

struct FileSizeLimit {
  rlimit old{};
  void (*oldHandler)(int);
  bool set = false;  // the limit is in force
  explicit FileSizeLimit(rlim_t bytes) {
    const bool read = getrlimit(RLIMIT_FSIZE, &old) == 0;
    oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = old;
    r.rlim_cur = bytes;
    set = read && setrlimit(RLIMIT_FSIZE, &r) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
  }
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;
};
