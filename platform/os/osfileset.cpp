#include "platform/os/osfileset.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/os/oschange.h"
#include "platform/os/osfile.h"
#include "platform/os/oslist.h"
#include "platform/os/osnames.h"

namespace {

constexpr char kHead[] = ".~";
constexpr char kSetTail[] = ".set";

int32_t LastErrno() { return OsErrorFromErrno(errno); }

std::string BareSystemName(std::string_view name) {
  const size_t sep = OsLastSeparator(name);
  return std::string(sep == std::string_view::npos ? name : name.substr(sep + 1));
}

// Folder (native) and the name of the hidden folder of the set member belongs to: ".~"
// followed by its name without extension in upper case, then ".set".
int32_t SetPlace(std::string_view member, std::string &dir, std::string &setName) {
  const size_t sep = OsLastSeparator(member);
  const std::string folder = sep == std::string_view::npos ? std::string(".") : std::string(member.substr(0, sep + 1));
  int32_t r = OsResolveExisting(folder, dir, OsWant::Folder);
  if (r != kOsOk) return r;
  std::string stem = BareSystemName(member);
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos) stem.resize(dot);
  for (char &c : stem) c = static_cast<char>(OsFoldChar(static_cast<unsigned char>(c)));
  setName = kHead + OsAnsiToUtf8(stem) + kSetTail;
  return kOsOk;
}

int32_t SyncPath(const std::string &native, bool folder) {
  const int fd = ::open(native.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return LastErrno();
  const int rc = OsSysFsync(fd);
  const int err = errno;
  ::close(fd);
  return rc != 0 && err != EINVAL ? OsErrorFromErrno(err) : kOsOk;
}

// The plain files of a folder (native names, links left out): 0, or the error of a folder that
// could not be read or an entry that could not be looked at.
int32_t FilesIn(const std::string &folder, std::vector<std::string> &names) {
  names.clear();
  std::vector<OsFolderEntry> entries;
  int32_t r = OsReadFolder(folder, entries);
  for (const OsFolderEntry &e : entries) {
    if (e.kind == OsEntryKind::Unknown && r == kOsOk) r = e.error;
    if (e.kind == OsEntryKind::File && !e.link) names.push_back(e.native);
  }
  std::sort(names.begin(), names.end());
  return r;
}

// The files are removed from the folder itself, never through a link in its place: in a folder
// others may write in (as /tmp) another's link of a hidden folder's name would lead the removal
// into a folder of the person's.
void RemoveFolder(const std::string &folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    std::vector<std::string> names;
    FilesIn(folder, names);
    for (const std::string &n : names) OsSysUnlinkAt(fd, n.c_str(), 0);
    ::close(fd);
  }
  OsSysRmdir(folder.c_str());
}

// Where a file of the set goes: an entry of that name already in the folder, whatever its
// case, else the name as the set spells it.
// True when a resolve's result means that no file of the name is there (only a folder of it, at
// most); any other failure is a look that failed.
bool NoFileThere(int32_t r, const std::string &native) {
  return r == kOsFileNotFound || r == kOsPathNotFound || (r == kOsAccessDenied && !native.empty());
}

// A link of the name in another case whose file is not there yet (the look for a file passes
// it by): its name is the place, so that no second name beside it is made.
int32_t DeadLinkOf(const std::string &dir, const std::string &name, std::string &to) {
  const std::string sys = OsToSystemName(name);
  std::vector<OsFolderEntry> entries;
  int32_t r = OsReadFolder(dir, entries, [&sys](std::string_view n) { return OsSameNameCaseBlind(OsToSystemName(n), sys); });
  to = dir + "/" + name;
  for (const OsFolderEntry &e : entries) {
    if (e.kind == OsEntryKind::Unknown && r == kOsOk) r = e.error;
    if (e.kind == OsEntryKind::DeadLink) to = dir + "/" + e.native;
  }
  return r;
}

// True when the link at place was made by another in a folder others may write in (as /tmp),
// neither by this user nor by the folder's owner: the other chose where it leads, and a file of
// the person's there would be replaced (and its backup shown beside the table).
bool AnothersLink(const std::string &place, const struct stat &link) {
  struct stat folder {};
  const std::string dir = place.substr(0, std::max<size_t>(place.rfind('/'), 1));
  if (::stat(dir.c_str(), &folder) != 0) return true;
  return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) && link.st_uid != ::geteuid() &&
         link.st_uid != folder.st_uid;
}

// Where the member name goes in dir: the file of that name in whatever case, or the name itself.
// A look that failed may hide the file in another case, and a second file beside it is not made.
int32_t PlaceOf(const std::string &dir, const std::string &name, std::string &to, bool *linked = nullptr) {
  std::string native;
  const int32_t r = OsResolveExisting(OsToSystemName(dir + "/" + name), native, OsWant::File);
  if (r == kOsOk) to = native;
  else if (!NoFileThere(r, native)) return r;
  else if (int32_t d = DeadLinkOf(dir, name, to); d != kOsOk) return d;
  if (linked) {
    struct stat st {};
    *linked = OsSysLstat(to.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  // An uncounted look: the job's counted looks stay as they were.
  if (struct stat st {}; ::lstat(to.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && AnothersLink(to, st))
    return OsErrorFromErrno(EACCES);
  // A link stays: its file is replaced where it leads.
  return OsWhereLinksLead(to);
}

}  // namespace

bool OsMayNotReplaceNative(const std::string &place) {
  struct statx sx {};
  if (::statx(AT_FDCWD, place.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_UID, &sx) != 0) return false;
  if (S_ISDIR(sx.stx_mode)) return false;
  if (sx.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) return true;
  const uid_t me = ::geteuid();
  struct stat folder {};
  const std::string dir = place.substr(0, std::max<size_t>(place.rfind('/'), 1));
  if (::stat(dir.c_str(), &folder) != 0) return false;
  return (folder.st_mode & S_ISVTX) && me != 0 && sx.stx_uid != me && folder.st_uid != me;
}

int32_t OsMayReplace(std::string_view sysName) {
  std::string real;
  if (OsResolveForCreate(sysName, real, OsWant::File) != kOsOk || OsWhereLinksLead(real) != kOsOk) return kOsOk;
  return OsMayNotReplaceNative(real) ? OsErrorFromErrno(EPERM) : kOsOk;
}

namespace {

// Every file of the set can be moved to its place in one step: a link leading to another disk
// or into a folder not there would keep its file waiting for good.
int32_t PlacesReachable(const std::string &dir, const std::string &staging, const std::vector<std::string> &names,
                        std::string &refused) {
  struct stat home {};
  if (::stat(staging.c_str(), &home) != 0) return LastErrno();
  for (const std::string &n : names) {
    std::string to;
    bool linked = false;
    int32_t r = PlaceOf(dir, n, to, &linked);
    struct stat st {};
    const std::string folder = r == kOsOk ? to.substr(0, std::max<size_t>(to.rfind('/'), 1)) : std::string();
    if (r == kOsOk && ::stat(folder.c_str(), &st) != 0) r = LastErrno();
    if (r == kOsOk && st.st_dev != home.st_dev) r = kOsNotSameDevice;
    // Nor into a folder that takes no new name from this program (its rights, a folder locked).
    if (r == kOsOk && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) r = LastErrno();
    // Nor over a file it may not replace: marked ready, the set would wait for good, and the
    // owner's next open would put it in place over the owner's file.
    if (r == kOsOk && OsMayNotReplaceNative(to)) r = OsErrorFromErrno(EPERM);
    // Nor a link that leads to a folder (a folder in the place itself may yet be taken away).
    if (r == kOsOk && linked && ::stat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) r = OsErrorFromErrno(EISDIR);
    if (r != kOsOk) {
      refused = OsToSystemName(dir + "/" + n);
      return r;
    }
  }
  return kOsOk;
}

// Moves every file of a ready set into place and removes its folder. Each move replaces
// one file whole, so it can be done again after a cut at any point. On failure refused (when
// given) names what refused: the file that could not go in, or the folder that could not be
// read or made whole.
int32_t Finish(const std::string &dir, const std::string &ready, std::string *refused = nullptr, bool own = true) {
  const auto fail = [refused](int32_t r, const std::string &what) {
    if (refused) *refused = what;
    return r;
  };
  std::vector<std::string> names;
  if (int32_t r = FilesIn(ready, names); r != kOsOk) return fail(r, ready);
  // A second name of a file in place (the old table kept as .SIK) goes in first, while that
  // file still has its name: so it is known as one, here and after a cut, and keeps its file's
  // rights rather than those of the older copy it replaces.
  std::stable_partition(names.begin(), names.end(), [&ready](const std::string &n) {
    struct stat st {};
    return ::lstat((ready + "/" + n).c_str(), &st) == 0 && st.st_nlink > 1;
  });
  // Another's set (the folder owner's) goes in only where no link leads it: its maker chose
  // where the links lead, and this user's rights would put its files there.
  for (size_t i = 0; !own && i < names.size(); ++i) {
    std::string to;
    bool linked = false;
    if (int32_t r = PlaceOf(dir, names[i], to, &linked); r != kOsOk) return fail(r, dir + "/" + names[i]);
    if (linked) return fail(OsErrorFromErrno(EPERM), dir + "/" + names[i]);
  }
  for (const std::string &n : names) {
    const std::string from = ready + "/" + n;
    std::string to;
    if (int32_t r = PlaceOf(dir, n, to); r != kOsOk) return fail(r, dir + "/" + n);
    struct stat st {};
    // The file it replaces lends its rights; a folder in its place lends none, nor does a file
    // that is a second name of another (a backup keeps its file's rights).
    struct stat own {};
    if (::stat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::lstat(from.c_str(), &own) == 0 && own.st_nlink == 1)
      ::chmod(from.c_str(), st.st_mode & 07777);
    if (OsSysRename(from.c_str(), to.c_str()) != 0) return fail(LastErrno(), to);
    // Two names of one file: the rename leaves both.
    if (::access(from.c_str(), F_OK) == 0) OsSysUnlink(from.c_str());
  }
  if (int32_t r = SyncPath(dir, true); r != kOsOk) return fail(r, dir);
  if (OsSysRmdir(ready.c_str()) != 0 && errno != ENOENT) return fail(LastErrno(), ready);
  return kOsOk;
}

// A folder ".~NAME.set.<pid>" whose process is gone: a set that was never marked ready.
bool Abandoned(const std::string &name, const std::string &setName) {
  if (name.size() <= setName.size() + 1 || name.compare(0, setName.size(), setName) != 0 || name[setName.size()] != '.')
    return false;
  long long pid = 0;
  for (size_t i = setName.size() + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 1000000000) return false;
    pid = pid * 10 + (name[i] - '0');
  }
  if (pid <= 0 || pid == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

int32_t OsFinishFileSet(std::string_view member, std::string *refused) {
  if (refused) refused->clear();
  std::string dir, setName;
  if (int32_t r = SetPlace(member, dir, setName); r != kOsOk) {
    if (r == kOsFileNotFound || r == kOsPathNotFound) return kOsOk;
    if (refused) *refused = std::string(member);
    return r;
  }
  const std::string ready = dir + "/" + setName;
  struct stat st {};
  // A set that cannot be looked for may be there: the member is not opened without it.
  if (OsSysLstat(ready.c_str(), &st) != 0) {
    if (OsLookFoundNothing(errno)) return kOsOk;
    const int32_t r = LastErrno();
    // The hidden folder may not be there: the member it was looked for names the error.
    if (refused) *refused = std::string(member);
    return r;
  }
  if (!S_ISDIR(st.st_mode)) return kOsOk;
  // Another user's set (left in a folder others may write in, as /tmp) is not finished: its
  // files would replace the person's, and where its links lead. It waits for the one who made
  // it (or the folder's owner); the member is not opened beside it.
  if (st.st_uid != ::geteuid()) {
    struct stat folder {};
    if (::stat(dir.c_str(), &folder) != 0 || folder.st_uid != st.st_uid) {
      if (refused) *refused = std::string(member);
      return OsErrorFromErrno(EPERM);
    }
  }
  std::string what;
  const bool own = st.st_uid == ::geteuid();
  const int32_t r = Finish(dir, ready, &what, own);
  // Another's set that waits is named by the member, as one made by a third user.
  if (r != kOsOk && refused) *refused = own ? OsToSystemName(what) : std::string(member);
  return r;
}

OsFileSet::~OsFileSet() { Discard(); }

int32_t OsFileSet::Begin(std::string_view member) {
  Discard();
  refused_.clear();
  std::string setName;
  if (int32_t r = SetPlace(member, dir_, setName); r != kOsOk) return r;
  if (int32_t r = OsFinishFileSet(member, &refused_); r != kOsOk) return r;
  std::vector<OsFolderEntry> gone;
  OsReadFolder(dir_, gone, [&setName](std::string_view n) { return Abandoned(std::string(n), setName); });
  for (const OsFolderEntry &g : gone)
    if (g.kind == OsEntryKind::Folder && !g.link) RemoveFolder(dir_ + "/" + g.native);
  ready_ = dir_ + "/" + setName;
  const std::string staging = ready_ + "." + std::to_string(::getpid());
  RemoveFolder(staging);
  // Others never write in it while the job runs, whatever the umask: a file planted there would
  // go in with the set. Its files keep the modes the umask gives them.
  if (OsSysMkdir(staging.c_str(), 0775) != 0) return LastErrno();
  staging_ = staging;
  return kOsOk;
}

std::string OsFileSet::Path(std::string_view name) const {
  if (staging_.empty()) return {};
  const std::string folder = OsToSystemName(staging_);
  return name.empty() ? folder : folder + "/" + BareSystemName(name);
}

void OsFileSet::KeepAs(std::string_view name, std::string_view backupName) {
  keep_.emplace_back(BareSystemName(name), BareSystemName(backupName));
}

int32_t OsFileSet::Commit() {
  waiting_ = kOsOk;
  refused_.clear();
  if (staging_.empty()) return kOsInvalidHandle;
  // Whole on the disk before anything depends on them.
  std::vector<std::string> staged;
  if (int32_t r = FilesIn(staging_, staged); r != kOsOk) return r;
  for (const std::string &n : staged) {
    if (int32_t r = SyncPath(staging_ + "/" + n, false); r != kOsOk) return r;
  }
  if (int32_t r = SyncPath(staging_, true); r != kOsOk) return r;
  if (int32_t r = PlacesReachable(dir_, staging_, staged, refused_); r != kOsOk) return r;
  // Backups are second names of the old files (copies where the file system has no links).
  std::vector<std::string> made;
  auto unmake = [&made] {
    for (const std::string &b : made) OsSysUnlink(b.c_str());
  };
  for (const auto &[name, backup] : keep_) {
    std::string old;
    const int32_t look = OsResolveExisting(OsToSystemName(dir_ + "/" + OsAnsiToUtf8(name)), old, OsWant::File);
    if (NoFileThere(look, old)) continue;
    // An old file that cannot be looked at would be replaced without its backup.
    if (look != kOsOk) {
      unmake();
      return look;
    }
    // The backup is a second name of the file itself, not of a link that will lead to the new one.
    if (int32_t r = OsWhereLinksLead(old); r != kOsOk) {
      unmake();
      return r;
    }
    const std::string copy = dir_ + "/" + OsAnsiToUtf8(backup);
    if (int32_t r = OsLinkOrCopyFile(OsToSystemName(old), OsToSystemName(copy)); r != kOsOk) {
      unmake();
      return r;
    }
    made.push_back(copy);
  }
  if (int32_t r = SyncPath(dir_, true); r != kOsOk) {
    unmake();
    return r;
  }
  // The mark: from here on the set is the table's, whatever stops this run. It is the point of
  // no return: a file that cannot be moved in now stays in the ready folder and goes in at the
  // next open of a member (OsFinishFileSet), so the change is done and reported as done.
  if (OsSysRename(staging_.c_str(), ready_.c_str()) != 0) {
    const int32_t r = LastErrno();
    unmake();
    return r;
  }
  staging_.clear();
  keep_.clear();
  // The files go in now, where the job's caller and other programs look for them: a move that
  // failed is tried once more (a look the disk failed once goes through then); what still
  // cannot go in waits in the ready folder for the next open of a member (Waiting).
  std::string what;
  waiting_ = SyncPath(dir_, true);
  if (waiting_ == kOsOk && Finish(dir_, ready_) != kOsOk) waiting_ = Finish(dir_, ready_, &what);
  // A file that refused is named; when the whole set waits the job names its member.
  if (waiting_ != kOsOk && !what.empty() && what != dir_) refused_ = OsToSystemName(what);
  return kOsOk;
}

void OsFileSet::Discard() {
  if (!staging_.empty()) RemoveFolder(staging_);
  staging_.clear();
  keep_.clear();
}
