#include "platform/os/oschange.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

std::atomic<int64_t> OsKillCountdown{0};

void OsCountedChange() {
  if (OsKillCountdown.fetch_sub(1, std::memory_order_relaxed) == 1) {
    ::kill(::getpid(), SIGKILL);
    for (;;) ::pause();  // SIGKILL cannot be caught: nothing after this point runs
  }
}

void OsKillAtChange(int64_t n) { OsKillCountdown.store(n > 0 ? n : 0, std::memory_order_relaxed); }

int OsSysOpen(const char *path, int flags, mode_t mode) {
  if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0) OsChangePoint();
  return ::open(path, flags, mode);
}

ssize_t OsSysWrite(int fd, const void *buf, size_t n) {
  OsChangePoint();
  return ::write(fd, buf, n);
}

ssize_t OsSysPwrite(int fd, const void *buf, size_t n, off_t offset) {
  OsChangePoint();
  return ::pwrite(fd, buf, n, offset);
}

int OsSysFtruncate(int fd, off_t length) {
  OsChangePoint();
  return ::ftruncate(fd, length);
}

int OsSysFsync(int fd) {
  OsChangePoint();
  return ::fsync(fd);
}

int OsSysRename(const char *from, const char *to) {
  OsChangePoint();
  return ::rename(from, to);
}

int OsSysRenameNoReplace(const char *from, const char *to) {
  OsChangePoint();
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int OsSysLink(const char *existing, const char *newName) {
  OsChangePoint();
  return ::linkat(AT_FDCWD, existing, AT_FDCWD, newName, AT_SYMLINK_FOLLOW);
}

int OsSysUnlink(const char *path) {
  OsChangePoint();
  return ::unlink(path);
}

int OsSysUnlinkAt(int dirFd, const char *name, int flags) {
  OsChangePoint();
  return ::unlinkat(dirFd, name, flags);
}

int OsSysMkdir(const char *path, mode_t mode) {
  OsChangePoint();
  return ::mkdir(path, mode);
}

int OsSysRmdir(const char *path) {
  OsChangePoint();
  return ::rmdir(path);
}

int OsSysMkstemp(char *pattern) {
  OsChangePoint();
  return ::mkstemp(pattern);
}
