// A walk over a folder tree by system names, for the searches that look for files by name
// below a folder (templates of application bases). Linked folders are not entered, so a
// link back up the tree cannot make the walk go round.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct OsWalkOptions {
  int maxDepth = 64;          // folders below the start folder that are still entered
  bool skipDotFolders = true; // names beginning with "."
};

// Calls onFile(folder, name) in native form (UTF-8, "/") for every entry of the tree that
// is not a folder (a link to a file counts as a file), folder without trailing separator. Returns 0, or the error code
// when the start folder cannot be read; unreadable folders below it are passed over.
int32_t OsWalkFiles(std::string_view sysFolder, const OsWalkOptions &options,
                    const std::function<void(const std::string &folder, std::string_view name)> &onFile);
