// The system calls that change files. Every one of them in the programs goes through here, so
// each is a counting point: a test that runs a job in a child process sets a countdown there,
// and the child kills itself with SIGKILL at the point where the countdown reaches 0, just
// before that call. What the earlier calls left on disk is then what a kill or a power cut at
// that moment leaves (tests/common/vx_kill.h walks every point of a job). Without a countdown
// a point costs one load.
//
// Counted: opening for writing or creating, write, truncate, fsync, rename, link, unlink,
// mkdir, rmdir. Reads, metadata (times, modes) and closes are not counted as changes; lookups
// and reads have counters of their own (below).
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// Where the lookup and read countdowns (below) stood at the first and at the latest change
// counted since the change countdown was set: a test walking the lookups of a long job finds
// those among its file changes. All 0 while no change was counted.
struct OsCountdownsAtChanges {
  int64_t changes = 0;
  int64_t lookupsAtFirst = 0, lookupsAtLast = 0;
  int64_t readsAtFirst = 0, readsAtLast = 0;
};
OsCountdownsAtChanges OsCountdownsAtChangesSeen();

// The calls, with the results and errno of the system's own.
// Counted as a change when it may write or create, else as a read (below).
int OsSysOpen(const char *path, int flags, mode_t mode = 0);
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

// Lookups: a look at a name (stat and its kin), the opening of a folder to read it and each
// read of its entries. They go through here as well, counted apart from the changes and never
// a kill point: a test lets the nth lookup from now on fail with an error (EIO, EACCES ...) as
// a failing disk or a folder without rights would, and checks that the job tells it as an
// error, not as "no such file". Without a failure set a lookup costs one load.
void OsFailAtLookup(int64_t n, int err);
// Lookups left before the failure (0: it came, or none is set).
int64_t OsLookupsLeft();
int OsSysStat(const char *path, struct stat *st);   // follows links
int OsSysLstat(const char *path, struct stat *st);  // the link itself
int OsSysFstatat(int dirFd, const char *name, struct stat *st, int flags);
// Opens a folder for reading its entries (O_RDONLY | O_DIRECTORY | O_CLOEXEC, plus flags).
int OsSysOpenFolder(const char *path, int flags = 0);
int OsSysOpenFolderAt(int dirFd, const char *name, int flags = 0);
// Reads every name of an open folder ("." and ".." left out) as one lookup: 0, or the errno of
// the read that failed.
int OsSysReadFolder(DIR *d, std::vector<std::string> &names);

// The order in which a folder's entries are handed on, for tests that put each kind of entry
// first and last: as the file system gives them (the programs' order), by name, or by name
// reversed.
enum class OsFolderOrder { AsRead, ByName, ByNameReversed };
extern std::atomic<OsFolderOrder> OsListingOrder;

// Reads: the opening of a file for reading only and each read of an open file. Counted apart
// from the changes and the lookups and never a kill point: a test lets the nth of them from
// now on fail with an error (EIO, EACCES ...) as a failing disk or a file without rights
// would, and checks that a file that is there but cannot be read is told as an error, never
// taken for a missing or an empty one. Without a failure set a read costs one load.
void OsFailAtRead(int64_t n, int err);
// Reads left before the failure (0: it came, or none is set).
int64_t OsReadsLeft();
ssize_t OsSysRead(int fd, void *buf, size_t n);
ssize_t OsSysPread(int fd, void *buf, size_t n, off_t offset);
