#include "platform/os/osfile.h"

#include "platform/os/oschange.h"
#include "platform/os/oslist.h"
#include "platform/os/ostemp.h"

#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {
int32_t LastErrno() { return OsErrorFromErrno(errno); }

std::string DirOf(const std::string &native) {
  size_t p = native.rfind('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return native.substr(0, p);
}

// The real file behind a create-or-replace name: links are followed so that replacing
// writes beside the file the link points at and keeps the link. A folder whose name
// differs only in case is not the file being replaced.
int32_t ReplaceTarget(std::string_view sysName, std::string &real) {
  int32_t r = OsResolveForCreate(sysName, real, OsWant::File);
  return r != kOsOk ? r : OsWhereLinksLead(real);
}

std::atomic<unsigned> g_tempCounter{0};
}  // namespace

int32_t OsWhereLinksLead(std::string &native) {
  char buf[PATH_MAX];
  if (realpath(native.c_str(), buf)) {
    native = buf;
    return kOsOk;
  }
  // Links that lead round in a loop name no file to write beside: replacing the name would put
  // a plain file in the link's place.
  if (errno == ELOOP) return LastErrno();
  if (errno != ENOENT) {
    // A link whose way cannot be followed (through a plain file, a folder not to be looked in)
    // names no place either; a path that is no link stays as it is.
    const int err = errno;
    struct stat st {};
    return OsSysLstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? OsErrorFromErrno(err) : kOsOk;
  }
  // A link to a file not there yet: the file is made where the link leads and the link stays.
  std::string end = native;
  for (int hop = 0;; ++hop) {
    struct stat st {};
    if (OsSysLstat(end.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (hop == 40) return OsErrorFromErrno(ELOOP);
    const ssize_t n = ::readlink(end.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return LastErrno();
    std::string next(buf, static_cast<size_t>(n));
    end = next[0] == '/' ? next : DirOf(end) + "/" + next;
  }
  if (end == native) return kOsOk;
  const std::string folder = DirOf(end);
  native = (realpath(folder.c_str(), buf) ? std::string(buf) : folder) + end.substr(end.rfind('/'));
  return kOsOk;
}

OsFile::~OsFile() { Close(); }

OsFile::OsFile(OsFile &&o) noexcept : fd_(o.fd_), native_(std::move(o.native_)) { o.fd_ = -1; }

OsFile &OsFile::operator=(OsFile &&o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    native_ = std::move(o.native_);
    o.fd_ = -1;
  }
  return *this;
}

int32_t OsFile::Open(std::string_view sysName, OsAccess access) {
  Close();
  std::string native;
  int32_t r = OsResolveExisting(sysName, native, OsWant::File);
  if (r != kOsOk) return r;
  int flags = O_CLOEXEC | (access == kOsRead ? O_RDONLY : access == kOsWrite ? O_WRONLY : O_RDWR);
  // Without O_NONBLOCK a named pipe would hold the open until some writer came.
  int fd = OsSysOpen(native.c_str(), flags | O_NONBLOCK);
  if (fd < 0) return errno == ENXIO ? kOsAccessDenied : LastErrno();
  struct stat st {};
  // A pipe or socket is no file: what it gives is neither whole nor ours to keep.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return kOsAccessDenied;
  }
  fd_ = fd;
  native_ = std::move(native);
  return kOsOk;
}

int32_t OsFile::Create(std::string_view sysName) {
  Close();
  std::string native;
  int32_t r = OsResolveForCreate(sysName, native);
  if (r != kOsOk) return r;
  int fd = OsSysOpen(native.c_str(), O_CLOEXEC | O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return LastErrno();
  fd_ = fd;
  native_ = std::move(native);
  return kOsOk;
}

namespace {
// The process id of a hidden file ".~<base>.<pid>.<n>.tmp"; 0 for any other name.
long long TempOwner(const std::string &name, const std::string &base) {
  const std::string head = ".~" + base + ".";
  if (name.size() <= head.size() + 4 || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - 4, 4, ".tmp") != 0)
    return 0;
  const std::string rest = name.substr(head.size(), name.size() - head.size() - 4);
  const size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string::npos || dot + 1 == rest.size() || dot > 10) return 0;
  long long pid = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i == dot) continue;
    if (rest[i] < '0' || rest[i] > '9') return 0;
    if (i < dot) pid = pid * 10 + (rest[i] - '0');
  }
  return pid;
}

// The hidden files of base (the name cut as CreateTempBeside cuts it) in the folder dir
// whose process is gone.
void RemoveDeadTempsIn(const std::string &dir, const std::string &base) {
  std::vector<OsFolderEntry> entries;
  OsReadFolder(dir, entries, [&base](std::string_view n) {
    const long long pid = TempOwner(std::string(n), base);
    if (pid <= 0 || pid == ::getpid() || pid > 0x7FFFFFFF) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  });
  for (const OsFolderEntry &e : entries)
    if (e.kind == OsEntryKind::File && !e.link) OsSysUnlink((dir + "/" + e.native).c_str());
}
}  // namespace

void OsRemoveDeadTemps(std::string_view sysName) {
  std::string real;
  if (ReplaceTarget(sysName, real) != kOsOk) return;
  std::string base = real.substr(real.rfind('/') + 1);
  if (base.size() > 64) base.resize(64);
  RemoveDeadTempsIn(DirOf(real), base);
}

int32_t OsFile::CreateTempBeside(std::string_view sysName, Leftovers leftovers) {
  Close();
  std::string real;
  int32_t r = ReplaceTarget(sysName, real);
  if (r != kOsOk) return r;
  const std::string dir = DirOf(real);
  std::string base = real.substr(real.rfind('/') + 1);
  if (base.size() > 64) base.resize(64);
  if (leftovers == Leftovers::Remove) RemoveDeadTempsIn(dir, base);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = dir + "/.~" + base + "." + std::to_string(getpid()) + "." +
                       std::to_string(g_tempCounter.fetch_add(1)) + ".tmp";
    int fd = OsSysOpen(name.c_str(), O_CLOEXEC | O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      fd_ = fd;
      native_ = std::move(name);
      return kOsOk;
    }
    if (errno != EEXIST) return LastErrno();
  }
  return kOsFileExists;
}

int32_t OsFile::Read(void *buf, size_t n, size_t &got) {
  got = 0;
  if (fd_ < 0) return kOsFileNotOpen;
  char *p = static_cast<char *>(buf);
  while (got < n) {
    ssize_t k = OsSysRead(fd_, p + got, n - got);
    if (k < 0) {
      if (errno == EINTR) continue;
      return LastErrno();
    }
    if (k == 0) break;
    got += static_cast<size_t>(k);
  }
  return kOsOk;
}

int32_t OsFile::Write(const void *buf, size_t n, size_t &put) {
  put = 0;
  if (fd_ < 0) return kOsFileNotOpen;
  const char *p = static_cast<const char *>(buf);
  while (put < n) {
    ssize_t k = OsSysWrite(fd_, p + put, n - put);
    if (k < 0) {
      if (errno == EINTR) continue;
      return LastErrno();
    }
    if (k == 0) return kOsWriteError;
    put += static_cast<size_t>(k);
  }
  return kOsOk;
}

int32_t OsFile::Seek(int64_t pos) {
  if (fd_ < 0) return kOsFileNotOpen;
  if (pos < 0) return kOsInvalidParameter;
  if (lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) return LastErrno();
  return kOsOk;
}

int32_t OsFile::Position(int64_t &pos) const {
  pos = 0;
  if (fd_ < 0) return kOsFileNotOpen;
  off_t p = lseek(fd_, 0, SEEK_CUR);
  if (p < 0) return LastErrno();
  pos = p;
  return kOsOk;
}

int32_t OsFile::Size(int64_t &size) const {
  size = 0;
  if (fd_ < 0) return kOsFileNotOpen;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return LastErrno();
  size = st.st_size;
  return kOsOk;
}

int32_t OsFile::Truncate() {
  int64_t pos = 0;
  int32_t r = Position(pos);
  if (r != kOsOk) return r;
  if (OsSysFtruncate(fd_, static_cast<off_t>(pos)) != 0) return LastErrno();
  return kOsOk;
}

int32_t OsFile::Sync() {
  if (fd_ < 0) return kOsFileNotOpen;
  if (OsSysFsync(fd_) != 0 && errno != EINVAL) return LastErrno();
  return kOsOk;
}

int32_t OsFile::Close() {
  if (fd_ < 0) return kOsFileNotOpen;
  int r = ::close(fd_);
  fd_ = -1;
  native_.clear();
  return r == 0 ? kOsOk : LastErrno();
}

int32_t OsDeleteFile(std::string_view sysName) {
  std::string native;
  int32_t r = OsResolveExisting(sysName, native, OsWant::File);
  if (r != kOsOk) return r;
  if (OsSysUnlink(native.c_str()) != 0) return LastErrno();
  return kOsOk;
}

int32_t OsRenameFile(std::string_view oldName, std::string_view newName) {
  std::string from, to;
  int32_t r = OsResolveExisting(oldName, from, OsWant::Any);
  if (r != kOsOk) return r;
  r = OsResolveForCreate(newName, to);
  if (r != kOsOk) return r;
  struct stat a {}, b {};
  const bool targetThere = OsSysStat(to.c_str(), &b) == 0;
  // A target that cannot be looked at may be there: it is not moved over.
  if (!targetThere && !OsLookFoundNothing(errno) && errno != ELOOP) return LastErrno();
  if (targetThere) {
    // Only a change of case of the same file may meet an existing name.
    if (OsSysStat(from.c_str(), &a) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino)
      return kOsAlreadyExists;
    to = OsNativeForm(newName);
    size_t p = to.rfind('/');
    to = DirOf(from) + "/" + (p == std::string::npos ? to : to.substr(p + 1));
    if (OsSysRename(from.c_str(), to.c_str()) != 0) return LastErrno();
    return kOsOk;
  }
  if (OsSysRenameNoReplace(from.c_str(), to.c_str()) == 0) return kOsOk;
  if (errno == EEXIST) return kOsAlreadyExists;
  if (errno != EINVAL && errno != ENOSYS) return LastErrno();
  // A file system without the no-replace move: the check above has to do.
  if (OsSysRename(from.c_str(), to.c_str()) != 0) return LastErrno();
  return kOsOk;
}

int32_t OsReplaceWith(const std::string &tmpNative, std::string_view sysName) {
  std::string real;
  int32_t r = ReplaceTarget(sysName, real);
  if (r != kOsOk) return r;
  struct stat st {};
  if (OsSysStat(real.c_str(), &st) == 0) {
    // A device or pipe is no file to replace: a plain file in its place would take what is
    // written to it from then on, for every program.
    if (!S_ISREG(st.st_mode)) return kOsAccessDenied;
    chmod(tmpNative.c_str(), st.st_mode & 07777);
  } else if (!OsLookFoundNothing(errno) && errno != ELOOP) {
    return LastErrno();  // what stands there is not known: a folder is never replaced
  }
  if (OsSysRename(tmpNative.c_str(), real.c_str()) != 0) return LastErrno();
  return kOsOk;
}

int32_t OsCopyFile(std::string_view source, std::string_view target, bool failIfExists) {
  OsFile in;
  int32_t r = in.Open(source, kOsRead);
  if (r != kOsOk) return r;
  std::string existing;
  r = OsResolveForCreate(target, existing);
  if (r != kOsOk) return r;
  struct stat ts {};
  if (OsSysStat(existing.c_str(), &ts) == 0) {
    if (S_ISDIR(ts.st_mode)) return kOsAccessDenied;
    if (failIfExists) return kOsFileExists;
  } else if (!OsLookFoundNothing(errno) && errno != ELOOP) {
    return LastErrno();
  }
  OsFile out;
  r = out.CreateTempBeside(target);
  if (r != kOsOk) return r;
  const std::string tmp = out.NativePath();
  auto fail = [&](int32_t code) {
    out.Close();
    OsSysUnlink(tmp.c_str());
    return code;
  };
  static constexpr size_t kChunk = 1 << 20;
  std::string buf(kChunk, '\0');
  for (;;) {
    size_t got = 0, put = 0;
    r = in.Read(buf.data(), kChunk, got);
    if (r != kOsOk) return fail(r);
    if (got == 0) break;
    r = out.Write(buf.data(), got, put);
    if (r != kOsOk) return fail(r);
  }
  struct stat ss {};
  if (fstat(in.Fd(), &ss) == 0) {
    fchmod(out.Fd(), ss.st_mode & 07777);
    struct timespec times[2] = {ss.st_atim, ss.st_mtim};
    futimens(out.Fd(), times);
  }
  r = out.Close();
  if (r != kOsOk) return fail(r);
  if (failIfExists) {
    // Keep the promise even when the target appeared meanwhile.
    std::string real;
    if (ReplaceTarget(target, real) != kOsOk) return fail(kOsPathNotFound);
    if (OsSysRenameNoReplace(tmp.c_str(), real.c_str()) == 0) return kOsOk;
    if (errno == EEXIST) return fail(kOsFileExists);
    if (errno != EINVAL && errno != ENOSYS) return fail(LastErrno());
  }
  r = OsReplaceWith(tmp, target);
  if (r != kOsOk) OsSysUnlink(tmp.c_str());
  return r;
}

int32_t OsCopyFolderOnce(std::string_view source, std::string_view target) {
  std::string from, to;
  int32_t r = OsResolveExisting(source, from, OsWant::Folder);
  if (r != kOsOk) return r;
  if (OsResolveExisting(target, to) == kOsOk) return kOsOk;
  if ((r = OsResolveForCreate(target, to)) != kOsOk) return r;
  while (to.size() > 1 && to.back() == '/') to.pop_back();
  const size_t slash = to.rfind('/');
  const std::string base = (slash == std::string::npos ? std::string() : to.substr(0, slash + 1)) + "." +
                           to.substr(slash == std::string::npos ? 0 : slash + 1) + "-" + std::to_string(getpid()) + "-";
  std::string tmp;
  for (int n = 0;; ++n) {
    tmp = base + std::to_string(n);
    if (OsSysMkdir(tmp.c_str(), 0777) == 0) break;
    if (errno != EEXIST || n >= 100) return LastErrno();
  }
  std::error_code ec;
  std::filesystem::copy(from, tmp, std::filesystem::copy_options::recursive, ec);
  if (!ec && OsSysRenameNoReplace(tmp.c_str(), to.c_str()) != 0 && errno != EEXIST)
    ec = std::error_code(errno, std::generic_category());
  std::error_code ignored;
  std::filesystem::remove_all(tmp, ignored);  // nothing left when the rename took it
  return ec ? OsErrorFromErrno(ec.value()) : kOsOk;
}

int32_t OsLinkOrCopyFile(std::string_view source, std::string_view target) {
  std::string from, to;
  int32_t r = OsResolveExisting(source, from, OsWant::File);
  if (r == kOsOk) r = OsResolveForCreate(target, to);
  if (r != kOsOk) return r;
  // A file reached through a symbolic link: the second name is the file's own.
  if (OsSysLink(from.c_str(), to.c_str()) == 0) return kOsOk;
  if (errno == EEXIST) return kOsAlreadyExists;
  r = OsCopyFile(source, target, true);
  return r == kOsFileExists ? kOsAlreadyExists : r;
}

int32_t OsMakeFolder(std::string_view sysName, bool withParents) {
  if (OsFolderExists(sysName)) return withParents ? kOsOk : kOsAlreadyExists;
  std::string native;
  int32_t r = OsResolveForCreate(sysName, native);
  if (r == kOsPathNotFound && withParents) {
    size_t p = OsLastSeparator(sysName);
    while (p != std::string_view::npos && p + 1 == sysName.size()) {
      sysName.remove_suffix(1);
      p = OsLastSeparator(sysName);
    }
    if (p == std::string_view::npos || p == 0) return kOsPathNotFound;
    r = OsMakeFolder(sysName.substr(0, p), true);
    if (r != kOsOk) return r;
    r = OsResolveForCreate(sysName, native);
  }
  if (r != kOsOk) return r;
  if (OsSysMkdir(native.c_str(), 0777) != 0) {
    // The look that follows sets errno of its own.
    const int err = errno;
    if (err == EEXIST && withParents && OsFolderExists(sysName)) return kOsOk;
    if (err == EEXIST) return kOsAlreadyExists;
    const int32_t r = OsErrorFromErrno(err);
    return r == kOsOk ? kOsGeneralFailure : r;
  }
  return kOsOk;
}

int32_t OsChangeFolder(std::string_view sysName) {
  std::string native;
  int32_t r = OsResolveExisting(sysName, native, OsWant::Folder);
  if (r != kOsOk) return r;
  if (chdir(native.c_str()) != 0) return LastErrno();
  return kOsOk;
}

std::string OsCurrentFolder() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return "";
  return OsToSystemName(buf);
}
