// The one listing of a folder: every entry with what it is, in any order the folder gives them,
// a failed read or look told as an error; and lookups that fail are errors, never "no such file".
#include "platform/os/oslist.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "common/vx_tmp.h"
#include "platform/os/oschange.h"
#include "platform/os/osfile.h"
#include "platform/os/osfileset.h"
#include "platform/os/osnames.h"
#include "platform/os/oswalk.h"
#include "tests/common/vx_kill.h"

namespace fs = std::filesystem;

namespace {

// Restores the order of listings at the end of a test.
struct OrderKept {
  OsFolderOrder saved = OsListingOrder.load();
  ~OrderKept() { OsListingOrder = saved; }
};

struct OsListTest : ::testing::Test {
  std::string dir;  // native, no trailing '/'
  OrderKept order;
  void SetUp() override {
    std::string tmplText = VxTempTemplate("vxlist");
    char *tmpl = tmplText.data();
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    OsFailAtLookup(0, 0);
    fs::remove_all(dir);
  }
  void Write(const std::string &rel, const std::string &text) {
    fs::create_directories(fs::path(dir + "/" + rel).parent_path());
    std::ofstream(dir + "/" + rel, std::ios::binary) << text;
  }
  std::string P(const std::string &rel) const { return dir + "/" + rel; }
};

// The kinds of entry a folder can hold, each made under a name of its own.
struct KindCase {
  const char *kind;
  OsEntryKind expect;
  bool link;
  std::function<void(OsListTest &, const std::string &name)> make;
};

int MakeSocket(const std::string &path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) return -1;
  std::copy(path.begin(), path.end(), a.sun_path);
  const int r = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::close(fd);
  return r;
}

std::vector<KindCase> Kinds() {
  return {
      {"file", OsEntryKind::File, false, [](OsListTest &t, const std::string &n) { t.Write(n, "bytes"); }},
      {"folder", OsEntryKind::Folder, false, [](OsListTest &t, const std::string &n) { fs::create_directory(t.P(n)); }},
      {"link to a file", OsEntryKind::File, true,
       [](OsListTest &t, const std::string &n) {
         t.Write("target/file.txt", "linked");
         fs::create_symlink(t.P("target/file.txt"), t.P(n));
       }},
      {"link to a folder", OsEntryKind::Folder, true,
       [](OsListTest &t, const std::string &n) {
         fs::create_directories(t.P("target"));
         fs::create_directory_symlink(t.P("target"), t.P(n));
       }},
      {"link to nowhere", OsEntryKind::DeadLink, true,
       [](OsListTest &t, const std::string &n) { fs::create_symlink(t.P("no-such-file"), t.P(n)); }},
      {"link round in a loop", OsEntryKind::DeadLink, true,
       [](OsListTest &t, const std::string &n) { fs::create_symlink(t.P(n), t.P(n)); }},
      {"pipe", OsEntryKind::Special, false,
       [](OsListTest &t, const std::string &n) { ASSERT_EQ(::mkfifo(t.P(n).c_str(), 0644), 0); }},
      {"socket", OsEntryKind::Special, false,
       [](OsListTest &t, const std::string &n) { ASSERT_EQ(MakeSocket(t.P(n)), 0); }},
  };
}

// Every kind, listed first and last among plain files, in the folder's own order too: the same
// entries with the same kinds whatever the order, and no read taken for a failed one.
TEST_F(OsListTest, EachKindIsToldFirstAndLastAndInTheFoldersOwnOrder) {
  for (const KindCase &k : Kinds()) {
    for (const OsFolderOrder o : {OsFolderOrder::ByName, OsFolderOrder::ByNameReversed, OsFolderOrder::AsRead}) {
      SCOPED_TRACE(std::string(k.kind) + " order " + std::to_string(static_cast<int>(o)));
      fs::remove_all(dir);
      fs::create_directories(dir);
      Write("b1.txt", "1");
      Write("b2.txt", "22");
      k.make(*this, "a-entry");  // first by name
      k.make(*this, "z-entry");  // last by name
      OsListingOrder = o;
      std::vector<OsFolderEntry> out;
      ASSERT_EQ(OsReadFolder(dir, out), kOsOk);
      std::map<std::string, OsFolderEntry> byName;
      for (const OsFolderEntry &e : out) byName[e.native] = e;
      std::set<std::string> want = {"a-entry", "b1.txt", "b2.txt", "z-entry"};
      if (fs::exists(P("target"))) want.insert("target");
      std::set<std::string> got;
      for (const auto &[n, e] : byName) got.insert(n);
      EXPECT_EQ(got, want);
      for (const char *n : {"a-entry", "z-entry"}) {
        EXPECT_EQ(byName[n].kind, k.expect) << n;
        EXPECT_EQ(byName[n].link, k.link) << n;
        EXPECT_EQ(byName[n].error, kOsOk) << n;
      }
      EXPECT_EQ(byName["b2.txt"].kind, OsEntryKind::File);
      EXPECT_EQ(byName["b2.txt"].size, 2);
      if (o == OsFolderOrder::ByName) {
        EXPECT_EQ(out.front().native, "a-entry");
      } else if (o == OsFolderOrder::ByNameReversed) {
        EXPECT_EQ(out.front().native, "z-entry");
      }
    }
  }
}

// A read of the folder that fails is an error of the listing; a look
// at one entry that fails is told by that entry, the others are whole.
TEST_F(OsListTest, AFailedReadFailsTheListingAndAFailedLookNamesItsEntry) {
  for (int i = 0; i < 5; ++i) Write("f" + std::to_string(i), "x");
  std::vector<OsFolderEntry> out;
  ASSERT_EQ(OsReadFolder(dir, out), kOsOk);
  ASSERT_EQ(out.size(), 5u);
  int reads = 0, looks = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    OsFailAtLookup(n, EIO);
    const int32_t r = OsReadFolder(dir, out);
    const bool reached = OsLookupsLeft() == 0;
    OsFailAtLookup(0, 0);
    if (!reached) {
      EXPECT_EQ(r, kOsOk);
      EXPECT_EQ(out.size(), 5u);
      break;
    }
    if (r != kOsOk) {
      ++reads;
      EXPECT_EQ(r, kOsGeneralFailure);
      EXPECT_TRUE(out.empty());
      continue;
    }
    ++looks;
    ASSERT_EQ(out.size(), 5u);
    const auto failed = std::count_if(out.begin(), out.end(), [](const OsFolderEntry &e) {
      return e.kind == OsEntryKind::Unknown && e.error == kOsGeneralFailure && e.lookErrno == EIO;
    });
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const OsFolderEntry &e) { return e.kind == OsEntryKind::File; }),
              4);
  }
  EXPECT_EQ(reads, 2);  // the open, the reading
  EXPECT_EQ(looks, 5);
}

// Only the entries the filter takes are looked at.
TEST_F(OsListTest, TheFilterDecidesWhatIsLookedAt) {
  Write("keep.dbf", "k");
  Write("other.txt", "o");
  std::vector<OsFolderEntry> out;
  ASSERT_EQ(OsReadFolder(dir, out, [](std::string_view n) { return n.size() > 4 && n.substr(n.size() - 4) == ".dbf"; }),
            kOsOk);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].native, "keep.dbf");
  EXPECT_EQ(out[0].kind, OsEntryKind::File);
  EXPECT_EQ(OsReadFolder(P("no-such-folder"), out), kOsFileNotFound);
}

// A name looked for whatever its case: a folder that cannot be read, or a look that fails, gives
// the error, never "not found". Every lookup of each job fails once in turn: an answer is either
// the true one or an error.
TEST_F(OsListTest, FailedLooksAreErrorsNotMissingNames) {
  Write("Species.dbt", "memo");
  Write("sub/Inner.txt", "inner");
  fs::create_directory(P("Folder.dbt"));
  struct Case {
    std::string name;
    bool exists;  // as a file
  } cases[] = {
      {P("SPECIES.DBT"), true},        {P("Species.dbt"), true}, {P("SUB/INNER.TXT"), true},
      {P("MISSING.DBT"), false},       {P("FOLDER.DBT"), false}, {P("NOSUB/INNER.TXT"), false},
      {P("species.dbt/INNER.TXT"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bool exists = !c.exists;
    ASSERT_EQ(OsFileLookup(c.name, exists), kOsOk);
    EXPECT_EQ(exists, c.exists);
    int errors = 0;
    const int points = vxkill::FailAtEachLookup(
        [] {},
        [&] {
          exists = false;
          return OsFileLookup(c.name, exists);
        },
        [&](int point, int32_t r) {
          if (r != kOsOk) {
            ++errors;
            EXPECT_EQ(r, kOsGeneralFailure) << point;
            EXPECT_FALSE(exists);
          } else {
            EXPECT_EQ(exists, c.exists) << "a failed look at point " << point << " was taken for an answer";
          }
        },
        EIO);
    EXPECT_GT(points, 0);
    if (c.name.find("MISSING") != std::string::npos || c.name.find("SPECIES") != std::string::npos) {
      EXPECT_GT(errors, 0);  // looked for in another case: the folder is read, and that read can fail
    }
  }
  // In the current folder: the name as spelled is looked at twice (not there), then the folder
  // is opened to find it in another case. Without rights to read it the name is not known to be
  // absent.
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  std::string native;
  OsFailAtLookup(3, EACCES);
  EXPECT_EQ(OsResolveExisting("SPECIES.DBT", native, OsWant::File), kOsAccessDenied);
  EXPECT_TRUE(native.empty());
  OsFailAtLookup(0, 0);
  // A new file is not made beside one whose name could not be looked for.
  OsFailAtLookup(2, EIO);
  EXPECT_EQ(OsResolveForCreate("SPECIES.DBT", native), kOsGeneralFailure);
  OsFailAtLookup(0, 0);
  EXPECT_EQ(OsResolveForCreate("SPECIES.DBT", native), kOsOk);
  EXPECT_EQ(native, "Species.dbt");
  fs::current_path(was);
}

// The folder listing of the programs: links to nowhere left out, an entry that cannot be looked
// at listed with its error, never passed over as if it were not there.
TEST_F(OsListTest, FolderListingsNameWhatCouldNotBeLookedAt) {
  Write("A.DBF", "a");
  Write("B.DBF", "bb");
  fs::create_symlink(P("nowhere"), P("C.DBF"));
  std::vector<OsDirEntry> entries;
  ASSERT_EQ(OsListFolder(dir, "*.DBF", entries), kOsOk);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].size, 2);
  std::set<int32_t> seen;
  vxkill::FailAtEachLookup(
      [] {}, [&] { return OsListFolder(dir, "*.DBF", entries); },
      [&](int point, int32_t r) {
        if (r != kOsOk) {
          EXPECT_TRUE(entries.empty()) << point;
          return;
        }
        // A and B are listed, each whole or with its error; C only when its look failed.
        int failed = 0;
        std::set<std::string> names;
        for (const OsDirEntry &e : entries) {
          failed += e.lookError != 0;
          names.insert(e.name);
          if (e.name == "C.DBF") {
            EXPECT_NE(e.lookError, 0) << point;
          }
        }
        EXPECT_TRUE(names.count("A.DBF") && names.count("B.DBF")) << point;
        EXPECT_LE(failed, 1) << point;
        seen.insert(failed);
      },
      EIO);
  EXPECT_TRUE(seen.count(1)) << "no look at an entry failed";
}

// The walk over a tree: files and links to files taken, folders entered once, links to folders
// not, whatever the order; the walk of templates goes on past what it cannot look at.
TEST_F(OsListTest, WalksTakeEachKindFirstAndLast) {
  Write("a.frm", "1");
  Write("m/z.frm", "2");
  Write("m/.hid/x.frm", "3");
  fs::create_directory_symlink(P("m"), P("zz-link-to-m"));
  fs::create_symlink(P("a.frm"), P("aa-link.frm"));
  fs::create_symlink(P("gone.frm"), P("zz-dead.frm"));
  ASSERT_EQ(::mkfifo(P("m/pipe.frm").c_str(), 0644), 0);
  for (const OsFolderOrder o : {OsFolderOrder::ByName, OsFolderOrder::ByNameReversed, OsFolderOrder::AsRead}) {
    OsListingOrder = o;
    std::set<std::string> seen;
    ASSERT_EQ(OsWalkFiles(OsToSystemName(dir), OsWalkOptions{},
                          [&](const std::string &folder, std::string_view name) {
                            seen.insert(folder.substr(dir.size()) + "/" + std::string(name));
                          }),
              0);
    EXPECT_EQ(seen, (std::set<std::string>{"/a.frm", "/aa-link.frm", "/zz-dead.frm", "/m/z.frm", "/m/pipe.frm"}));
  }
}

// A set whose hidden folder cannot be read is not put in place half-synced: the commit fails and
// the files stay as they were.
TEST_F(OsListTest, AFileSetThatCannotBeReadIsNotPutInPlace) {
  Write("T.DBF", "old");
  const std::string member = OsToSystemName(P("T.DBF"));
  int done = 0, failed = 0;
  vxkill::FailAtEachLookup(
      [&] {
        fs::remove_all(dir);
        fs::create_directories(dir);
        Write("T.DBF", "old");
      },
      [&]() -> int32_t {
        OsFileSet set;
        if (int32_t r = set.Begin(member)) return r;
        std::ofstream(set.Path("T.DBF"), std::ios::binary) << "new";
        return set.Commit();
      },
      [&](int point, int32_t r) {
        OsFinishFileSet(member);
        std::ifstream in(P("T.DBF"), std::ios::binary);
        const std::string now(std::istreambuf_iterator<char>(in), {});
        if (r == kOsOk) {
          ++done;
          EXPECT_EQ(now, "new") << point;
        } else {
          ++failed;
          EXPECT_EQ(now, "old") << point;
        }
      },
      EIO);
  EXPECT_GT(done, 0);
  EXPECT_GT(failed, 0);
}

// A set replacing a member spelled on disk in another case, its old file kept as a backup, with
// each lookup failing in turn: before the mark, a failure leaves the files as they were and no
// backup; done means the new file under the member's own name and the old one in the backup,
// never the new file beside the old one or the old one dropped without its backup.
TEST_F(OsListTest, AFileSetWithAFailedLookKeepsTheBackupAndOneFileOfTheName) {
  const std::string member = OsToSystemName(P("T.DBF"));
  int done = 0, failed = 0;
  vxkill::FailAtEachLookup(
      [&] {
        fs::remove_all(dir);
        fs::create_directories(dir);
        Write("t.dbf", "old");
      },
      [&]() -> int32_t {
        OsFileSet set;
        if (int32_t r = set.Begin(member)) return r;
        std::ofstream(set.Path("T.DBF"), std::ios::binary) << "new";
        set.KeepAs("T.DBF", "T.~1");
        return set.Commit();
      },
      [&](int point, int32_t r) {
        OsFinishFileSet(member);
        std::set<std::string> names;
        for (const auto &e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        auto read = [&](const std::string &n) {
          std::ifstream in(P(n), std::ios::binary);
          return std::string(std::istreambuf_iterator<char>(in), {});
        };
        if (r == kOsOk) {
          ++done;
          EXPECT_EQ(names, (std::set<std::string>{"t.dbf", "T.~1"})) << point;
          EXPECT_EQ(read("t.dbf"), "new") << point;
          EXPECT_EQ(read("T.~1"), "old") << point;
        } else {
          ++failed;
          EXPECT_EQ(names, std::set<std::string>{"t.dbf"}) << point;
          EXPECT_EQ(read("t.dbf"), "old") << point;
        }
      },
      EIO);
  EXPECT_GT(done, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
