#include "platform/os/oswalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/os/osnames.h"

namespace {

struct Walker {
  const OsWalkOptions &opt;
  const std::function<void(const std::string &, std::string_view)> &onFile;

  // Takes ownership of fd.
  void Walk(int fd, std::string &path, int depth) {
    DIR *d = fdopendir(fd);
    if (!d) {
      close(fd);
      return;
    }
    std::vector<std::string> folders;
    while (dirent *e = readdir(d)) {
      const char *n = e->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      unsigned char type = e->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
      if (type == DT_DIR) {
        if (opt.skipDotFolders && n[0] == '.') continue;
        if (depth < opt.maxDepth) folders.emplace_back(n);
        continue;
      }
      if (type == DT_LNK) {
        // A link to a folder is not entered and is no file.
        struct stat st;
        if (fstatat(dirfd(d), n, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
      }
      onFile(path, n);
    }
    const int parent = dirfd(d);
    for (const std::string &f : folders) {
      const int child = openat(parent, f.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) continue;
      const size_t keep = path.size();
      path += '/';
      path += f;
      Walk(child, path, depth + 1);
      path.resize(keep);
    }
    closedir(d);
  }
};

}  // namespace

int32_t OsWalkFiles(std::string_view sysFolder, const OsWalkOptions &options,
                    const std::function<void(const std::string &folder, std::string_view name)> &onFile) {
  std::string native = OsNativeForm(sysFolder);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  const int fd = open(native.empty() ? "." : native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return OsErrorFromErrno(errno);
  Walker w{options, onFile};
  w.Walk(fd, native, 0);
  return 0;
}
