/*
 * Walks a folder tree depth first through open folder descriptors and hands the entries that are
 * not folders to a callback. The start folder's system name is turned into a native path, opened
 * once, and the recursion begins there. Each level reports its files first, then opens its
 * subfolders relative to its own descriptor, which therefore stays open until they are done. One
 * path string serves all levels.
 */
#include "platform/os/oswalk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/os/oschange.h"
#include "platform/os/oslist.h"
#include "platform/os/osnames.h"

namespace {

struct Walker {
  const OsWalkOptions &opt;
  const std::function<void(const std::string &, std::string_view)> &onFile;

  // Takes ownership of fd.
  void Walk(int fd, std::string &path, int depth) {
    std::vector<OsFolderEntry> entries;
    const int32_t listed = OsReadFolderAt(fd, entries);
    std::vector<std::string> folders;
    for (const OsFolderEntry &e : listed == kOsOk ? entries : std::vector<OsFolderEntry>{}) {
      // What cannot be looked at, or went meanwhile, is passed over like an unreadable folder.
      if (e.kind == OsEntryKind::Unknown || e.kind == OsEntryKind::Gone) continue;
      if (e.kind == OsEntryKind::Folder) {
        // A link to a folder is not entered and is no file.
        if (e.link) continue;
        if (opt.skipDotFolders && e.native[0] == '.') continue;
        // With maxDepth 1 the start folder (depth 0) queues its subfolders, but those at depth 1
        // queue none.
        if (depth < opt.maxDepth) folders.push_back(e.native);
        continue;
      }
      onFile(path, e.native);
    }
    for (const std::string &f : folders) {
      // O_NOFOLLOW turns down a folder replaced by a link since the listing.
      const int child = OsSysOpenFolderAt(fd, f.c_str(), O_NOFOLLOW);
      if (child < 0) continue;
      const size_t keep = path.size();
      path += '/';
      path += f;
      Walk(child, path, depth + 1);
      path.resize(keep);
    }
    ::close(fd);
  }
};

}  // namespace

int32_t OsWalkFiles(std::string_view sysFolder, const OsWalkOptions &options,
                    const std::function<void(const std::string &folder, std::string_view name)> &onFile) {
  std::string native = OsNativeForm(sysFolder);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  const int fd = OsSysOpenFolder(native.empty() ? "." : native.c_str());
  if (fd < 0) return OsErrorFromErrno(errno);
  Walker w{options, onFile};
  w.Walk(fd, native, 0);
  return 0;
}
