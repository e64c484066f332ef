// The system calls that change files. Every one of them in the programs goes through here, so
// each is a counting point: a test that runs a job in a child process sets a countdown there,
// and the child kills itself with SIGKILL at the point where the countdown reaches 0, just
// before that call. What the earlier calls left on disk is then what a kill or a power cut at
// that moment leaves (tests/common/vx_kill.h walks every point of a job). Without a countdown
// a point costs one load.
//
// Counted: opening for writing or creating, write, truncate, fsync, rename, link, unlink,
// mkdir, rmdir. Reads, metadata (times, modes) and closes are not counted.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// Changes left before the kill; 0 = no kill (the normal run).
extern std::atomic<int64_t> OsKillCountdown;

void OsCountedChange();
inline void OsChangePoint() {
  if (OsKillCountdown.load(std::memory_order_relaxed) > 0) OsCountedChange();
}
// Kills the process just before its nth file change from now on (n >= 1); 0 stops counting.
void OsKillAtChange(int64_t n);
// Lets the nth file change from now on fail with the error err (EIO, ENOSPC ...) instead, as a
// failing or full disk would; the others go through. 0 stops counting.
void OsFailAtChange(int64_t n, int err);
// Changes left before the kill or the failure (0: it came, or none is set).
int64_t OsChangesLeft();

// The calls, with the results and errno of the system's own.
int OsSysOpen(const char *path, int flags, mode_t mode = 0);  // counted when it may write or create
ssize_t OsSysWrite(int fd, const void *buf, size_t n);
ssize_t OsSysPwrite(int fd, const void *buf, size_t n, off_t offset);
int OsSysFtruncate(int fd, off_t length);
int OsSysFsync(int fd);
// A sync of a file's data that only brings forward what a later counted sync of the same file
// does (made on another thread while the file is written): not counted, since how many come
// depends on timing. With err set every such sync fails with it, as on a disk failing under the
// writing (0 lets them through again); OsSyncsAheadFailed tells how many failed since.
int OsSysSyncAhead(int fd);
void OsFailSyncsAhead(int err);
int64_t OsSyncsAheadFailed();
int OsSysRename(const char *from, const char *to);
int OsSysRenameNoReplace(const char *from, const char *to);
int OsSysLink(const char *existing, const char *newName);  // a link to what existing points at
int OsSysUnlink(const char *path);
int OsSysUnlinkAt(int dirFd, const char *name, int flags);
int OsSysMkdir(const char *path, mode_t mode);
int OsSysRmdir(const char *path);
int OsSysMkstemp(char *pattern);
