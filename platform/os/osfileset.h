// Files of one folder that are replaced together, such as a table with its memo,
// definition and form files. The new versions are written into a hidden folder beside
// them; once every one is whole, that folder is marked ready with one rename, and then each
// file is moved into its place. A run cut short before the mark leaves the old files as they
// were; after it, the set is finished by OsFinishFileSet (a table finishes its set before it
// opens). So the files are always the whole old set or the whole new one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class OsFileSet {
 public:
  OsFileSet() = default;
  ~OsFileSet();  // a set that was not put in place is discarded
  OsFileSet(const OsFileSet &) = delete;
  OsFileSet &operator=(const OsFileSet &) = delete;

  // Starts a set for the files beside member (a system name in an existing folder; its name
  // without extension names the set). A ready set left there is finished first, and hidden
  // folders of runs that are gone are removed.
  int32_t Begin(std::string_view member);
  // The system name under which the new version of name (its folder part is ignored) is
  // written. An empty name gives the hidden folder itself.
  std::string Path(std::string_view name) const;
  // The file name as it is now is kept under backupName (a name in the same folder) when the
  // set goes in; nothing when there is no such file.
  void KeepAs(std::string_view name, std::string_view backupName);
  // Puts the set in place: 0, or the error of the step that failed. A failure before the
  // mark leaves every file outside the hidden folder as it was (backups made are removed);
  // once marked the set counts as in place (0): what could not be moved in yet is moved in
  // by the next open of a member.
  int32_t Commit();
  // After a Commit that gave 0: the error that kept files of the set in the hidden folder
  // (they go in at the next open of a member), else 0. The job then warns: until that open,
  // other programs and a backup see the old files or a mixed set.
  int32_t Waiting() const { return waiting_; }
  // The file (a system name) that kept a Begin from finishing a set left there, whose place
  // (where its link leads) a Commit could not reach, or that still waits after a Commit (or the
  // folder that could not be read); "" when none was named.
  const std::string &Refused() const { return refused_; }
  // Removes the hidden folder and what it holds; the files in place are not touched.
  void Discard();
  bool Active() const { return !staging_.empty(); }

 private:
  std::string dir_;      // native folder of the set
  std::string ready_;    // native path of the hidden folder once marked ready
  std::string staging_;  // native path of the hidden folder while it is filled
  std::vector<std::pair<std::string, std::string>> keep_;  // bare names: file, backup
  int32_t waiting_ = 0;
  std::string refused_;
};

// Finishes a set beside member that was marked ready by a run cut short: 0 when there was
// none or every file is in place now, else the error that kept a file from its place, with
// refused (when given) naming that file (a system name), or the folder that could not be read.
int32_t OsFinishFileSet(std::string_view member, std::string *refused = nullptr);

// True when the file at native path place (no link) is there and this program may not put
// another in its place although its folder takes new names: another's file in a folder where
// only owners may (the sticky bit, as /tmp) or a file locked against change. Root may replace
// another's file.
bool OsMayNotReplaceNative(const std::string &place);
// 0, or the answer of a replace of sysName (through its links) that would be refused as above.
// A replace that first gives the old file a second name asks this before: that name of
// another's file could not be taken away again.
int32_t OsMayReplace(std::string_view sysName);
