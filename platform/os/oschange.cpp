/*
 * Wraps system calls that change files, look up names or read, so that a test can make the nth
 * such call fail or, for changes only, kill the process just before it. A change passes through
 * Failing into OsCountedChange, which either kills or leaves an error for Failing to pick up;
 * lookups and reads go through LookupFails and ReadFails, each with its own countdown. A call
 * chosen to fail never reaches the system: errno is set and the wrapper reports the error itself.
 * The countdowns are process-wide atomics shared by the threads, so a test sets them before the
 * work it wants to measure begins.
 */
#include "platform/os/oschange.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::atomic<int64_t> OsKillCountdown{0};

namespace {
// Takes one from a countdown that is above 0, never below 0 (threads that count at once would
// otherwise take it past 0, and the point reached would read as never reached); true for the
// call that brought it to 0.
bool CountDown(std::atomic<int64_t> &countdown) {
  // A failed exchange reloads left, so the check for 0 is repeated on the fresh value before
  // another try.
  int64_t left = countdown.load(std::memory_order_relaxed);
  do {
    if (left <= 0) return false;
  } while (!countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed));
  // left still holds the value before the decrement: from 3, three calls see 3, 2 and 1, and the
  // third returns true.
  return left == 1;
}

// With an error set, the change the countdown reaches fails with it instead of the kill.
std::atomic<int> failErrno{0};
// Carries the verdict from OsCountedChange, which returns nothing, to the exchange in Failing.
std::atomic<bool> failNow{false};

// Counts the change; true when it is the one that fails (errno set).
bool Failing() {
  // With a kill set, the process may end inside this call, before the caller's system call is
  // made.
  OsChangePoint();
  if (!failNow.exchange(false, std::memory_order_relaxed)) return false;  // one call takes it
  errno = failErrno.load(std::memory_order_relaxed);
  return true;
}
}  // namespace

namespace {
std::atomic<int64_t> changesSeen{0};
std::atomic<int64_t> lookupsAtFirst{0}, lookupsAtLast{0}, readsAtFirst{0}, readsAtLast{0};
}  // namespace

// The other two countdowns are noted before this one is taken down, so the change that is killed
// or fails is included in what OsCountdownsAtChangesSeen reports. The countdown is looked at again
// because another thread may have used it up since OsChangePoint checked it.
void OsCountedChange() {
  if (OsKillCountdown.load(std::memory_order_relaxed) <= 0) return;
  const int64_t lookups = OsLookupsLeft(), reads = OsReadsLeft();
  if (changesSeen.fetch_add(1, std::memory_order_relaxed) == 0) {
    lookupsAtFirst.store(lookups, std::memory_order_relaxed);
    readsAtFirst.store(reads, std::memory_order_relaxed);
  }
  lookupsAtLast.store(lookups, std::memory_order_relaxed);
  readsAtLast.store(reads, std::memory_order_relaxed);
  if (CountDown(OsKillCountdown)) {
    if (failErrno.load(std::memory_order_relaxed) != 0) {
      failNow.store(true, std::memory_order_relaxed);
      return;
    }
    ::kill(::getpid(), SIGKILL);
    for (;;) ::pause();  // SIGKILL cannot be caught: nothing after this point runs
  }
}

// failErrno back at 0 is what selects the kill; an error left from an earlier OsFailAtChange would
// turn it into a failure.
void OsKillAtChange(int64_t n) {
  changesSeen.store(0, std::memory_order_relaxed);
  failErrno.store(0, std::memory_order_relaxed);
  failNow.store(false, std::memory_order_relaxed);
  OsKillCountdown.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

// err must not be 0 when n is above 0: OsCountedChange takes a zero failErrno as the order to
// kill.
void OsFailAtChange(int64_t n, int err) {
  changesSeen.store(0, std::memory_order_relaxed);
  failErrno.store(n > 0 ? err : 0, std::memory_order_relaxed);
  failNow.store(false, std::memory_order_relaxed);
  OsKillCountdown.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

int64_t OsChangesLeft() { return OsKillCountdown.load(std::memory_order_relaxed); }

OsCountdownsAtChanges OsCountdownsAtChangesSeen() {
  OsCountdownsAtChanges c;
  c.changes = changesSeen.load(std::memory_order_relaxed);
  // Setting a countdown resets only changesSeen, so the four stored values may still be those of
  // an earlier run; here they stay hidden behind zeros.
  if (c.changes == 0) return c;
  c.lookupsAtFirst = lookupsAtFirst.load(std::memory_order_relaxed);
  c.lookupsAtLast = lookupsAtLast.load(std::memory_order_relaxed);
  c.readsAtFirst = readsAtFirst.load(std::memory_order_relaxed);
  c.readsAtLast = readsAtLast.load(std::memory_order_relaxed);
  return c;
}

namespace {
bool ReadFails();
}

int OsSysOpen(const char *path, int flags, mode_t mode) {
  // O_RDONLY is 0 on Linux and has no bit to test, so a read is what remains: O_RDONLY | O_CLOEXEC
  // counts as a read, O_RDONLY | O_TRUNC as a change.
  if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0) {
    if (Failing()) return -1;
  } else if (ReadFails()) {
    return -1;
  }
  return ::open(path, flags, mode);
}

ssize_t OsSysWrite(int fd, const void *buf, size_t n) {
  if (Failing()) return -1;
  return ::write(fd, buf, n);
}

ssize_t OsSysPwrite(int fd, const void *buf, size_t n, off_t offset) {
  if (Failing()) return -1;
  return ::pwrite(fd, buf, n, offset);
}

int OsSysFtruncate(int fd, off_t length) {
  if (Failing()) return -1;
  return ::ftruncate(fd, length);
}

int OsSysFsync(int fd) {
  if (Failing()) return -1;
  return ::fsync(fd);
}

namespace {
// A lasting switch, not a countdown: syncs ahead keep failing until it is set to 0.
std::atomic<int> syncAheadErrno{0};
std::atomic<int64_t> syncsAheadFailed{0};
}  // namespace

int OsSysSyncAhead(int fd) {
  if (const int err = syncAheadErrno.load(std::memory_order_relaxed)) {
    syncsAheadFailed.fetch_add(1, std::memory_order_relaxed);
    errno = err;
    return -1;
  }
  return ::fdatasync(fd);
}

void OsFailSyncsAhead(int err) {
  syncsAheadFailed.store(0, std::memory_order_relaxed);
  syncAheadErrno.store(err, std::memory_order_relaxed);
}

int64_t OsSyncsAheadFailed() { return syncsAheadFailed.load(std::memory_order_relaxed); }

int OsSysRename(const char *from, const char *to) {
  if (Failing()) return -1;
  return ::rename(from, to);
}

int OsSysRenameNoReplace(const char *from, const char *to) {
  if (Failing()) return -1;
  // RENAME_NOREPLACE makes the kernel refuse with EEXIST when the target exists, with no gap
  // between check and rename.
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int OsSysLink(const char *existing, const char *newName) {
  if (Failing()) return -1;
  // Without AT_SYMLINK_FOLLOW, linkat would link to a symbolic link itself instead of its target.
  return ::linkat(AT_FDCWD, existing, AT_FDCWD, newName, AT_SYMLINK_FOLLOW);
}

int OsSysUnlink(const char *path) {
  if (Failing()) return -1;
  return ::unlink(path);
}

int OsSysUnlinkAt(int dirFd, const char *name, int flags) {
  if (Failing()) return -1;
  return ::unlinkat(dirFd, name, flags);
}

int OsSysMkdir(const char *path, mode_t mode) {
  if (Failing()) return -1;
  return ::mkdir(path, mode);
}

int OsSysRmdir(const char *path) {
  if (Failing()) return -1;
  return ::rmdir(path);
}

// mkstemp writes the chosen name into pattern, so it must be writable; after a set failure it is
// unchanged.
int OsSysMkstemp(char *pattern) {
  if (Failing()) return -1;
  return ::mkstemp(pattern);
}

// ---- lookups

std::atomic<OsFolderOrder> OsListingOrder{OsFolderOrder::AsRead};

namespace {
std::atomic<int64_t> lookupCountdown{0};
std::atomic<int> lookupErrno{0};

// Counts the lookup; true when it is the one that fails (errno set).
bool LookupFails() {
  if (!CountDown(lookupCountdown)) return false;
  errno = lookupErrno.load(std::memory_order_relaxed);
  return true;
}
}  // namespace

// err must be an actual error when n is above 0: OsSysReadFolder returns errno, and 0 there would
// pass for an empty folder.
void OsFailAtLookup(int64_t n, int err) {
  lookupErrno.store(n > 0 ? err : 0, std::memory_order_relaxed);
  lookupCountdown.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

int64_t OsLookupsLeft() { return lookupCountdown.load(std::memory_order_relaxed); }

int OsSysStat(const char *path, struct stat *st) { return LookupFails() ? -1 : ::stat(path, st); }

int OsSysLstat(const char *path, struct stat *st) { return LookupFails() ? -1 : ::lstat(path, st); }

int OsSysFstatat(int dirFd, const char *name, struct stat *st, int flags) {
  return LookupFails() ? -1 : ::fstatat(dirFd, name, st, flags);
}

int OsSysOpenFolder(const char *path, int flags) {
  return LookupFails() ? -1 : ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
}

int OsSysOpenFolderAt(int dirFd, const char *name, int flags) {
  return LookupFails() ? -1 : ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
}

// When a read fails midway, names keeps the entries gathered so far, so only a result of 0 means
// the list is complete. The folder stays open for the caller to close.
int OsSysReadFolder(DIR *d, std::vector<std::string> &names) {
  names.clear();
  if (LookupFails()) return errno;
  for (;;) {
    // The end and a failed read differ only in errno.
    errno = 0;
    const dirent *e = ::readdir(d);
    if (!e) return errno;
    const char *n = e->d_name;
    // Only the exact names "." and ".." are skipped; ".git" and "..." are kept.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    // The name is copied, since the next readdir may overwrite the entry.
    names.emplace_back(n);
  }
}

// ---- reads

namespace {
std::atomic<int64_t> readCountdown{0};
std::atomic<int> readErrno{0};

// Counts the read; true when it is the one that fails (errno set).
bool ReadFails() {
  if (!CountDown(readCountdown)) return false;
  errno = readErrno.load(std::memory_order_relaxed);
  return true;
}
}  // namespace

// Read-only opens in OsSysOpen share this countdown: with n = 2, opening a file takes it to 1 and
// the first OsSysRead after it fails.
void OsFailAtRead(int64_t n, int err) {
  readErrno.store(n > 0 ? err : 0, std::memory_order_relaxed);
  readCountdown.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

int64_t OsReadsLeft() { return readCountdown.load(std::memory_order_relaxed); }

ssize_t OsSysRead(int fd, void *buf, size_t n) { return ReadFails() ? -1 : ::read(fd, buf, n); }

ssize_t OsSysPread(int fd, void *buf, size_t n, off_t offset) {
  return ReadFails() ? -1 : ::pread(fd, buf, n, offset);
}
