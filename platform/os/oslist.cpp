/*
 * Both folder readers open a descriptor of their own and hand it to ListOpen, which owns it from
 * then on and closes it on every way out. ListOpen collects the names, orders them and passes
 * those the filter takes to OsLookAtEntry. That looks at the name itself first and follows it only
 * when it is a link.
 */
#include "platform/os/oslist.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/os/oschange.h"
#include "platform/os/osnames.h"

namespace {

void Fill(OsFolderEntry &e, const struct stat &st) {
  e.kind = S_ISREG(st.st_mode)   ? OsEntryKind::File
           : S_ISDIR(st.st_mode) ? OsEntryKind::Folder
                                 : OsEntryKind::Special;
  e.device = st.st_dev;
  e.inode = st.st_ino;
  e.size = e.kind == OsEntryKind::File ? static_cast<int64_t>(st.st_size) : 0;
  e.modified = static_cast<int64_t>(st.st_mtime);
}

void Failed(OsFolderEntry &e, int err) {
  e.kind = OsEntryKind::Unknown;
  e.lookErrno = err;
  e.error = OsErrorFromErrno(err);
  // Callers take error 0 for a look that went well, so an Unknown entry must carry a nonzero code.
  if (e.error == kOsOk) e.error = kOsGeneralFailure;
}

int32_t ListOpen(int fd, std::vector<OsFolderEntry> &out, const OsEntryFilter &want) {
  out.clear();
  DIR *d = ::fdopendir(fd);
  if (!d) {
    // Saved first, since close may change errno.
    const int err = errno;
    ::close(fd);
    return OsErrorFromErrno(err);
  }
  std::vector<std::string> names;
  if (const int err = OsSysReadFolder(d, names)) {
    ::closedir(d);
    const int32_t r = OsErrorFromErrno(err);
    return r == kOsOk ? kOsGeneralFailure : r;
  }
  switch (OsListingOrder.load(std::memory_order_relaxed)) {
    case OsFolderOrder::AsRead: break;
    case OsFolderOrder::ByName: std::sort(names.begin(), names.end()); break;
    // An ascending sort through reverse iterators leaves the names descending: a, b, c becomes c,
    // b, a.
    case OsFolderOrder::ByNameReversed: std::sort(names.rbegin(), names.rend()); break;
  }
  for (std::string &n : names) {
    if (want && !want(n)) continue;
    OsFolderEntry e;
    e.native = std::move(n);
    // The look goes through the open folder, so it must come before closedir.
    OsLookAtEntry(::dirfd(d), e.native.c_str(), e);
    out.push_back(std::move(e));
  }
  ::closedir(d);
  return kOsOk;
}

}  // namespace

bool OsLookFoundNothing(int err) { return err == ENOENT || err == ENOTDIR; }

void OsLookAtEntry(int dirFd, const char *name, OsFolderEntry &e) {
  // Device, inode, size and modified are set only by Fill, so they count only for File, Folder and
  // Special.
  e.kind = OsEntryKind::Unknown;
  e.link = false;
  e.error = 0;
  e.lookErrno = 0;
  struct stat st {};
  if (OsSysFstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (OsLookFoundNothing(errno)) e.kind = OsEntryKind::Gone;
    else Failed(e, errno);
    return;
  }
  if (!S_ISLNK(st.st_mode)) {
    Fill(e, st);
    return;
  }
  e.link = true;
  if (OsSysFstatat(dirFd, name, &st, 0) == 0) {
    // With a leading to b and b to a, following gives ELOOP: a dead link, not a failed look.
    Fill(e, st);
  } else if (OsLookFoundNothing(errno) || errno == ELOOP) {
    e.kind = OsEntryKind::DeadLink;
  } else {
    Failed(e, errno);
  }
}

int32_t OsReadFolder(const std::string &nativeFolder, std::vector<OsFolderEntry> &out, const OsEntryFilter &want) {
  out.clear();
  const int fd = OsSysOpenFolder(nativeFolder.empty() ? "." : nativeFolder.c_str());
  if (fd < 0) return OsErrorFromErrno(errno);
  return ListOpen(fd, out, want);
}

int32_t OsReadFolderAt(int dirFd, std::vector<OsFolderEntry> &out, const OsEntryFilter &want) {
  out.clear();
  // An open of its own: the caller's position in the folder is not moved.
  const int fd = OsSysOpenFolderAt(dirFd, ".");
  if (fd < 0) return OsErrorFromErrno(errno);
  return ListOpen(fd, out, want);
}
