#include "platform/os/osenv.h"

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <thread>

#include "platform/os/osnames.h"

extern char **environ;

namespace {
std::string EnvValue(const char *name) {
  const char *v = getenv(name);
  return v ? std::string(v) : std::string();
}

bool IsFolder(const std::string &native) {
  struct stat st {};
  return !native.empty() && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HomeFolder() {
  std::string h = EnvValue("HOME");
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}

// One value of user-dirs.dirs: "$HOME/Docs" or an absolute path, in double quotes.
std::string ParseUserDirValue(std::string v, const std::string &home) {
  while (!v.empty() && (v.back() == ' ' || v.back() == '\r')) v.pop_back();
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return "";
  v = v.substr(1, v.size() - 2);
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      out += v[++i];
    } else {
      out += v[i];
    }
  }
  if (out.rfind("$HOME", 0) == 0) {
    if (home.empty()) return "";
    out = home + out.substr(5);
  }
  if (out.empty() || out.front() != '/') return "";
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}
}  // namespace

std::string OsTempFolder() {
  std::string t = EnvValue("TMPDIR");
  if (t.empty() || t.front() != '/' || !IsFolder(t)) t = "/tmp";
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  return OsToSystemName(t == "/" ? t : t + "/");
}

std::string OsProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string exe(buf, static_cast<size_t>(n));
  size_t p = exe.rfind('/');
  if (p == std::string::npos) return "";
  return OsToSystemName(p == 0 ? "/" : exe.substr(0, p));
}

OsVersion OsProgramVersion() { return OsVersion{2, 6, 0, 0}; }

std::string OsConfigHome() {
  std::string c = EnvValue("XDG_CONFIG_HOME");
  if (!c.empty() && c.front() == '/') {
    while (c.size() > 1 && c.back() == '/') c.pop_back();
    return OsToSystemName(c);
  }
  std::string h = HomeFolder();
  if (h.empty()) return "";
  return OsToSystemName(h == "/" ? "/.config" : h + "/.config");
}

std::string OsDocumentsFolder() {
  const std::string home = HomeFolder();
  std::string config;
  {
    std::string c = EnvValue("XDG_CONFIG_HOME");
    if (!c.empty() && c.front() == '/') config = c;
    else if (!home.empty()) config = home + "/.config";
  }
  if (!config.empty()) {
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
      size_t p = line.find_first_not_of(" \t");
      if (p == std::string::npos || line[p] == '#') continue;
      static constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
      if (line.compare(p, kKey.size(), kKey) != 0) continue;
      std::string v = ParseUserDirValue(line.substr(p + kKey.size()), home);
      if (!v.empty()) return OsToSystemName(v);
    }
  }
  if (home.empty()) return "";
  return OsToSystemName(home == "/" ? "/Documents" : home + "/Documents");
}

namespace {
// errFd: where the program's error output goes (-1: where ours goes).
int32_t Spawn(const std::string &program, const std::vector<std::string> &args, pid_t &pid, int errFd = -1) {
  if (program.empty()) return kOsFileNotFound;
  std::vector<std::string> all;
  all.reserve(args.size() + 1);
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (auto &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc != 0 ? OsErrorFromErrno(rc) : kOsOk;
}

// A file without a name for an opener's error output: it says what is missing when the
// opener fails. A file, not a pipe: a viewer the opener started may write on for hours, and
// must neither block nor break when nobody reads. -1 when none can be made.
int NamelessFile() {
  std::string folder = EnvValue("TMPDIR");
  if (folder.empty() || folder.front() != '/' || !IsFolder(folder)) folder = "/tmp";
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/vxopenXXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

// The last line with text among the first 64 KB an opener wrote to its error output.
std::string LastLineSaid(int fd) {
  if (fd < 0) return "";
  std::string said(64 * 1024, '\0');
  const ssize_t got = pread(fd, said.data(), said.size(), 0);
  said.resize(got > 0 ? static_cast<size_t>(got) : 0);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
  const size_t nl = said.find_last_of('\n');
  return nl == std::string::npos ? said : said.substr(nl + 1);
}

int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// No zombie left behind, and the caller does not wait.
void ReapLater(pid_t pid) {
  std::thread([pid] { WaitExit(pid); }).detach();
}
}  // namespace

int32_t OsStartProgram(const std::string &program, const std::vector<std::string> &args, bool wait,
                       int *exitCode) {
  if (exitCode) *exitCode = -1;
  pid_t pid = 0;
  if (int32_t r = Spawn(program, args, pid); r != kOsOk) return r;
  if (wait) {
    const int code = WaitExit(pid);
    if (exitCode) *exitCode = code;
    return kOsOk;
  }
  ReapLater(pid);
  return kOsOk;
}

std::string OsProgramFile(std::string_view sysName) {
  std::string native;
  if (OsResolveExisting(sysName, native, OsWant::File) != kOsOk) return "";
  struct stat st {};
  if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(native.c_str(), X_OK) != 0) return "";
  // Folders from Windows disks mark every file executable: only a binary or a script is one.
  char head[4] = {};
  std::ifstream(native, std::ios::binary).read(head, 4);
  const bool elf = head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  if (!elf && !(head[0] == '#' && head[1] == '!')) return "";
  return native.find('/') == std::string::npos ? "./" + native : native;
}

OsOpenFn OsOpenHook = nullptr;
std::atomic<OsOpenFailedFn> OsOpenFailedHook{nullptr};

int32_t OsOpenWithProgram(std::string_view sysNameOrLink, bool wait, int *exitCode, int settleMs) {
  if (exitCode) *exitCode = -1;
  std::string target;
  const bool isLink = sysNameOrLink.find("://") != std::string_view::npos ||
                      sysNameOrLink.rfind("mailto:", 0) == 0;
  if (isLink) {
    target = OsAnsiToUtf8(sysNameOrLink);
  } else {
    std::string native;
    int32_t r = OsResolveExisting(sysNameOrLink, native, OsWant::Any);
    if (r != kOsOk) return r;
    char buf[PATH_MAX];
    // An absolute path: a name that begins with "-" can never pass for an option.
    if (!realpath(native.c_str(), buf)) return OsErrorFromErrno(errno);
    target = buf;
  }
  if (OsOpenHook) return OsOpenHook(target);
  if (wait) return OsStartProgram("xdg-open", {target}, true, exitCode);
  // The opener may fail at once (no program for the type) or after seconds (a viewer that
  // gives up); one that opened the document may stay as long as the document is shown.
  // Its end is watched without holding the caller up.
  pid_t pid = 0;
  const int said = NamelessFile();
  if (int32_t r = Spawn("xdg-open", {target}, pid, said); r != kOsOk) {
    if (said >= 0) close(said);
    return r;
  }
  constexpr int kStepMs = 20;
  for (int waited = 0; waited < settleMs; waited += kStepMs) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (said >= 0) close(said);
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (exitCode) *exitCode = code;
      return code == 0 ? kOsOk : kOsNoAssociation;
    }
    if (done < 0 && errno != EINTR) {
      if (said >= 0) close(said);
      return kOsOk;
    }
    usleep(kStepMs * 1000);
  }
  std::thread([pid, target, said] {
    const int code = WaitExit(pid);
    const std::string line = code == 0 ? std::string() : LastLineSaid(said);
    if (said >= 0) close(said);
    if (code == 0) return;
    if (OsOpenFailedFn told = OsOpenFailedHook.load()) told(target, code, line);
  }).detach();
  return kOsOk;
}
