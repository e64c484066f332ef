// Files replaced together: nothing changes until the set is put in place, then every file is
// new; a set marked ready by a run that was cut short is finished by the next look.
#include "platform/os/osfileset.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "common/vx_kill.h"
#include "common/vx_tmp.h"
#include "common/vx_told.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void Write(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

// A folder's plain files with their content.
std::map<std::string, std::string> FilesOf(const fs::path &folder) {
  std::map<std::string, std::string> out;
  for (const auto &e : fs::directory_iterator(folder)) out[e.path().filename().string()] = ReadAll(e.path());
  return out;
}
// What the person keeps in a folder of the person's own that another's files must not reach.
std::map<std::string, std::string> PersonsFiles() {
  return {{"target", "person's file"}, {"kept.txt", "person's other file"}};
}

struct FileSetTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    std::string tmpl = VxTempTemplate("vxset");
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl.c_str();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Every name in the folder with its content ("<dir>" for a folder).
  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> out;
    std::error_code ec;  // a link in a loop is no folder
    for (const auto &e : fs::directory_iterator(dir))
      out[e.path().filename().string()] = e.is_directory(ec) ? "<dir>" : ReadAll(e.path());
    return out;
  }
  std::string Name(const std::string &n) const { return (dir / n).string(); }
};

TEST_F(FileSetTest, NothingChangesUntilTheSetGoesInThenEverythingIs) {
  Write(dir / "T.DBF", "old table");
  Write(dir / "t.vx2", "old definition");  // found whatever its case
  const auto before = Folder();
  {
    OsFileSet set;
    ASSERT_EQ(set.Begin(Name("T.DBF")), 0);
    Write(set.Path("T.DBF"), "new table");
    Write(set.Path(Name("T.VX2")), "new definition");
    Write(set.Path("T.DBT"), "new memo");
    set.KeepAs("T.DBF", "T.~DBF1");
    set.KeepAs("T.VX2", "T.~VX21");
    set.KeepAs("T.DBT", "T.~DBT1");  // not there: no backup
    // Not in place yet: only the hidden folder is new.
    auto now = Folder();
    ASSERT_EQ(now.size(), before.size() + 1);
    ASSERT_EQ(set.Commit(), 0);
  }
  EXPECT_EQ(Folder(), (std::map<std::string, std::string>{{"T.DBF", "new table"},
                                                         {"t.vx2", "new definition"},
                                                         {"T.DBT", "new memo"},
                                                         {"T.~DBF1", "old table"},
                                                         {"T.~VX21", "old definition"}}));
}

TEST_F(FileSetTest, ASetThatIsNotPutInPlaceLeavesNoTrace) {
  Write(dir / "T.DBF", "old table");
  const auto before = Folder();
  {
    OsFileSet set;
    ASSERT_EQ(set.Begin(Name("T.DBF")), 0);
    Write(set.Path("T.DBF"), "half a table");
    set.KeepAs("T.DBF", "T.~DBF1");
  }
  EXPECT_EQ(Folder(), before);
  // A backup name taken meanwhile stops the set before anything moves.
  OsFileSet set;
  ASSERT_EQ(set.Begin(Name("T.DBF")), 0);
  Write(set.Path("T.DBF"), "new table");
  set.KeepAs("T.DBF", "T.~DBF1");
  Write(dir / "T.~DBF1", "someone else's");
  EXPECT_NE(set.Commit(), 0);
  set.Discard();
  auto expected = before;
  expected["T.~DBF1"] = "someone else's";
  EXPECT_EQ(Folder(), expected);
}

TEST_F(FileSetTest, AReadySetIsFinishedAndAnUnfinishedOneOfAGoneRunRemoved) {
  Write(dir / "T.DBF", "new table");  // moved in before the cut
  Write(dir / "T.VX2", "old definition");
  fs::create_directory(dir / ".~T.set");
  Write(dir / ".~T.set" / "T.VX2", "new definition");
  Write(dir / ".~T.set" / "T.FRM", "new form");
  EXPECT_EQ(OsFinishFileSet(Name("t.dbf")), 0);
  EXPECT_EQ(Folder(), (std::map<std::string, std::string>{
                          {"T.DBF", "new table"}, {"T.VX2", "new definition"}, {"T.FRM", "new form"}}));
  EXPECT_EQ(OsFinishFileSet(Name("T.DBF")), 0) << "nothing left to finish";

  // Filled by a run that is gone, never marked ready: removed when the next set begins.
  fs::create_directory(dir / ".~T.set.999999999");
  Write(dir / ".~T.set.999999999" / "T.DBF", "never whole");
  EXPECT_EQ(OsFinishFileSet(Name("T.DBF")), 0);
  EXPECT_EQ(ReadAll(dir / "T.DBF"), "new table");
  OsFileSet set;
  ASSERT_EQ(set.Begin(Name("T.DBF")), 0);
  EXPECT_FALSE(fs::exists(dir / ".~T.set.999999999"));
  set.Discard();
  EXPECT_EQ(Folder().size(), 3u);
}

// A member that is a link keeps its link: the new file goes where the link leads, the backup
// is the old file itself (a second name of the link would lead to the new one). A link whose
// file cannot be moved in with the rest in one step (into a folder not there, in a loop, onto
// another disk) stops the set before anything changes, naming the link.
TEST_F(FileSetTest, AMemberThatIsALinkStaysALink) {
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, std::string>> links;  // link -> what it names, from dir
    std::string end;                                          // the file they lead to, from dir ("" none)
    bool oldThere;                                            // the file led to holds the old table
    bool goesIn;
  };
  const std::string other = "/dev/shm";
  const bool otherDisk = fs::is_directory(other) && fs::status(other).permissions() != fs::perms::none;
  std::string away;
  if (otherDisk) {
    std::string tmpl = other + "/vxsetlinkXXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    away = tmpl.c_str();
  }
  std::vector<Case> cases = {
      {"to a file there", {{"T.DBF", "keep/t.dbf"}}, "keep/t.dbf", true, true},
      {"to a file not there yet", {{"T.DBF", "keep/t.dbf"}}, "keep/t.dbf", false, true},
      {"absolute", {{"T.DBF", "@keep/t.dbf"}}, "keep/t.dbf", true, true},
      {"two links", {{"T.DBF", "mid.dbf"}, {"mid.dbf", "keep/t.dbf"}}, "keep/t.dbf", true, true},
      {"lower-case link", {{"t.dbf", "keep/t.dbf"}}, "keep/t.dbf", true, true},
      {"lower-case link to a file not there yet", {{"t.dbf", "keep/t.dbf"}}, "keep/t.dbf", false, true},
      {"into a folder not there", {{"T.DBF", "gone/t.dbf"}}, "", false, false},
      {"in a loop", {{"T.DBF", "T.DBF"}}, "", false, false},
      {"lower-case link in a loop", {{"t.dbf", "t.dbf"}}, "", false, false},
      {"through a file as if a folder", {{"T.DBF", "T.VX2/t.dbf"}}, "", false, false},
      {"on through a file as if a folder", {{"T.DBF", "mid.dbf"}, {"mid.dbf", "T.VX2/t.dbf"}}, "", false, false},
      {"to a folder", {{"T.DBF", "keep"}}, "", false, false},
      {"into a folder it may not write in", {{"T.DBF", "shut/t.dbf"}}, "", false, false},
  };
  if (otherDisk && fs::status(away).type() == fs::file_type::directory) {
    struct stat a {}, b {};
    if (::stat(away.c_str(), &a) == 0 && ::stat(dir.c_str(), &b) == 0 && a.st_dev != b.st_dev)
      cases.push_back({"onto another disk", {{"T.DBF", away + "/t.dbf"}}, "", true, false});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto &e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    fs::create_directories(dir / "keep");
    if (!away.empty()) Write(away + "/t.dbf", "old table");
    Write(dir / "T.VX2", "old definition");
    std::vector<std::string> targets;
    for (const auto &[link, to] : c.links) {
      const std::string t = to[0] == '@' ? (dir / to.substr(1)).string() : to;
      fs::create_symlink(t, dir / link);
      targets.push_back(t);
    }
    if (c.oldThere && !c.end.empty()) Write(dir / c.end, "old table");
    // "shut" holds the old table and takes no new file (root too is kept out of an immutable one).
    struct Shut {
      fs::path folder;
      ~Shut() {
        if (folder.empty()) return;
        std::string out;
        if (geteuid() == 0) vxtold::Run({"chattr", "-i", folder.string()}, out);
        else fs::permissions(folder, fs::perms::owner_all);
      }
    } shut;
    if (c.links.back().second.rfind("shut/", 0) == 0) {
      fs::create_directories(dir / "shut");
      Write(dir / "shut" / "t.dbf", "old table");
      shut.folder = dir / "shut";
      std::string out;
      if (geteuid() == 0) ASSERT_EQ(vxtold::Run({"chattr", "+i", shut.folder.string()}, out), 0) << out;
      else fs::permissions(shut.folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const auto before = Folder();
    const std::string keptBefore = ReadAll(dir / "keep" / "t.dbf");
    {
      OsFileSet set;
      ASSERT_EQ(set.Begin(Name("T.DBF")), 0);
      Write(set.Path("T.DBF"), "new table");
      Write(set.Path("T.VX2"), "new definition");
      set.KeepAs("T.DBF", "T.~DBF1");
      const int32_t r = set.Commit();
      if (!c.goesIn) {
        EXPECT_NE(r, 0);
        EXPECT_NE(set.Refused().find("DBF"), std::string::npos) << set.Refused();
        set.Discard();
      } else {
        ASSERT_EQ(r, 0);
        EXPECT_EQ(set.Waiting(), 0);
      }
    }
    for (size_t i = 0; i < c.links.size(); ++i) {
      const fs::path link = dir / c.links[i].first;
      ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link << " is no link";
      EXPECT_EQ(fs::read_symlink(link).string(), targets[i]);
    }
    if (c.goesIn) {
      EXPECT_EQ(ReadAll(dir / c.end), "new table");
      EXPECT_EQ(ReadAll(dir / "T.VX2"), "new definition");
      if (c.oldThere) {
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir / "T.~DBF1")));
        EXPECT_EQ(ReadAll(dir / "T.~DBF1"), "old table");
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "T.~DBF1")));
      }
    } else {
      EXPECT_EQ(Folder(), before);
      EXPECT_EQ(ReadAll(dir / "keep" / "t.dbf"), keptBefore);
      if (!shut.folder.empty()) EXPECT_EQ(ReadAll(shut.folder / "t.dbf"), "old table");
      if (!away.empty()) EXPECT_EQ(ReadAll(away + "/t.dbf"), "old table");
    }
    // No set folder left behind.
    for (const auto &e : fs::directory_iterator(dir))
      EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();
  }
  if (!away.empty()) fs::remove_all(away);
}

// A file the person may not replace (another's in a folder where only owners may, as /tmp; a
// file locked against change) stops the set before anything changes. Marked ready, the set
// would wait there for good, and the owner's next open would put it over the owner's file.
TEST_F(FileSetTest, AFileThePersonMayNotReplaceStopsTheSet) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a file of another user: run as root";
  constexpr uid_t kPerson = 65534;
  struct Case {
    const char *what;
    const char *member;  // from dir; T.DBF may be a link
    const char *link;    // what T.DBF names ("" no link)
    const char *end;     // the file the new table goes to, from dir
    bool oldThere, persons, locked, goesIn;
  } cases[] = {
      {"another's file in a sticky folder", "stk/T.DBF", "", "stk/T.DBF", true, false, false, false},
      {"a link onto another's file in a sticky folder", "T.DBF", "stk/t.dbf", "stk/t.dbf", true, false, false, false},
      {"a lower-case link onto it", "T.DBF", "", "stk/t.dbf", true, false, false, false},
      {"the person's own file in a sticky folder", "stk/T.DBF", "", "stk/T.DBF", true, true, false, true},
      {"a file not there yet in a sticky folder", "stk/T.DBF", "", "stk/T.DBF", false, false, false, true},
      {"a link to a file not there yet in a sticky folder", "T.DBF", "stk/t.dbf", "stk/t.dbf", false, false, false, true},
      {"a file locked against change", "T.DBF", "", "T.DBF", true, true, true, false},
      {"a link onto a locked file", "T.DBF", "stk/t.dbf", "stk/t.dbf", true, true, true, false},
  };
  fs::permissions(dir, fs::perms::all);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto &e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    fs::create_directory(dir / "stk");
    fs::permissions(dir / "stk", fs::perms::all | fs::perms::sticky_bit);
    if (std::string(c.what) == "a lower-case link onto it") fs::create_symlink("stk/t.dbf", dir / "t.dbf");
    else if (*c.link) fs::create_symlink(c.link, dir / "T.DBF");
    if (c.oldThere) {
      Write(dir / c.end, "old table");
      fs::permissions(dir / c.end, fs::perms::all);
      if (c.persons) ASSERT_EQ(::chown((dir / c.end).c_str(), kPerson, kPerson), 0);
    }
    for (const auto &e : fs::directory_iterator(dir))
      if (e.path().filename() != "stk") ASSERT_EQ(::lchown(e.path().c_str(), kPerson, kPerson), 0);
    ASSERT_EQ(::chown(dir.c_str(), kPerson, kPerson), 0);
    struct Lock {
      fs::path file;
      ~Lock() {
        std::string out;
        if (!file.empty()) vxtold::Run({"chattr", "-i", file.string()}, out);
      }
    } lock;
    if (c.locked) {
      std::string out;
      ASSERT_EQ(vxtold::Run({"chattr", "+i", (dir / c.end).string()}, out), 0) << out;
      lock.file = dir / c.end;
    }
    auto listing = [this] {
      std::map<std::string, std::string> out = Folder();
      for (const auto &e : fs::directory_iterator(dir / "stk"))
        out["stk/" + e.path().filename().string()] = e.is_directory() ? "<dir>" : ReadAll(e.path());
      return out;
    };
    const auto before = listing();
    // The set runs as the person, in a child: root may replace any file. Its exit tells the
    // commit's answer: 0 told done with nothing waiting, 1 refused, 2 anything else.
    const std::string member = Name(c.member);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(kPerson) != 0 || ::setuid(kPerson) != 0) _exit(3);
      OsFileSet set;
      if (set.Begin(member) != 0) _exit(4);
      Write(set.Path("T.DBF"), "new table");
      set.KeepAs("T.DBF", "T.~DBF1");
      const int32_t r = set.Commit();
      if (r != 0) {
        const bool named = set.Refused().find("DBF") != std::string::npos;
        set.Discard();
        _exit(named ? 1 : 5);
      }
      _exit(set.Waiting() == 0 ? 0 : 2);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.goesIn ? 0 : 1);
    if (c.goesIn) {
      EXPECT_EQ(ReadAll(dir / c.end), "new table");
    } else {
      EXPECT_EQ(listing(), before);
      EXPECT_EQ(ReadAll(dir / c.end), "old table");
    }
    for (const char *link : {"T.DBF", "t.dbf"}) {
      if (fs::exists(fs::symlink_status(dir / link)) && (*c.link || link[0] == 't')) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / link))) << link;
      }
    }
  }
  ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
}

// In a folder others may write in (as /tmp), another user can leave a hidden folder of a set
// beside the person's table: marked ready, holding files of his, and links of his beside it;
// or a link under the name the person's own set is begun with. The person's next open or set
// must not put the other's files over the person's (nor where the other's links lead), nor
// remove files where such a link leads.
TEST_F(FileSetTest, AnotherUsersSetBesideTheTableIsNotTakenForThePersons) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a folder of another user: run as root";
  constexpr uid_t kOther = 65534;
  const fs::path stk = dir / "stk", own = dir / "own";
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::map<std::string, std::string> mine = PersonsFiles();
  const auto ownFiles = [&] { return FilesOf(own); };
  struct Job {
    const char *what;
    std::function<int32_t(std::string &)> run;  // its answer; refused: the name it gave
    bool named;                                 // the table is named
  } jobs[] = {
      {"the open of the table", [&](std::string &refused) { return OsFinishFileSet(Name("stk/T.DBF"), &refused); },
       true},
      {"a set of the table",
       [&](std::string &refused) {
         OsFileSet set;
         const int32_t r = set.Begin(Name("stk/T.DBF"));
         refused = set.Refused();
         return r;
       },
       true},
      {"a set begun where the other made a link of its hidden folder's name",
       [&](std::string &) {
         OsFileSet set;
         return set.Begin(Name("stk/U.DBF"));
       },
       false},
  };
  for (const Job &j : jobs) {
    SCOPED_TRACE(j.what);
    fs::remove_all(stk);
    fs::remove_all(own);
    fs::create_directory(stk);
    fs::permissions(stk, fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory(own);
    fs::permissions(own, fs::perms::owner_all);
    Write(stk / "T.DBF", "person's table");
    for (const auto &[name, text] : mine) Write(own / name, text);
    // What the other user leaves, made as that user in a child.
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) _exit(3);
      std::error_code ec;
      fs::create_directory(stk / ".~T.set", ec);
      Write(stk / ".~T.set" / "T.DBF", "other's table");
      Write(stk / ".~T.set" / "EVIL", "other's text");
      if (!ec) fs::create_symlink(own / "target", stk / "EVIL", ec);
      if (!ec) fs::create_symlink(own, stk / (".~U.set." + std::to_string(::getppid())), ec);
      _exit(ec ? 4 : 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string refused;
    EXPECT_NE(j.run(refused), 0);
    if (j.named) EXPECT_EQ(refused, Name("stk/T.DBF"));
    EXPECT_EQ(ReadAll(stk / "T.DBF"), "person's table");
    EXPECT_EQ(ReadAll(stk / ".~T.set" / "T.DBF"), "other's table");
    EXPECT_EQ(ownFiles(), mine);
  }
}

}  // namespace

// A disk that fails (EIO) or is full (ENOSPC) at any one change of the commit: the result tells
// what the files are. 0: the new set, at once or after the next look; an error: the old files,
// nothing of the set left in sight. Never "failed" for a set that then appears.
TEST(FileSetFailureTest, TheResultOfACommitIsWhatTheFilesBecome) {
  std::string tmpl = VxTempTemplate("vxsetio");
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl.c_str();
  const std::map<std::string, std::string> oldFiles{{"T.DBF", "old table"}, {"T.VX2", "old definition"},
                                                    {"T.FRM", "old form"}};
  const std::map<std::string, std::string> newFiles{{"T.DBF", "new table"}, {"T.VX2", "new definition"},
                                                    {"T.FRM", "new form"}, {"T.DBT", "new memo"}};
  auto visible = [&] {
    std::map<std::string, std::string> out;
    for (const auto &e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      if (n.rfind(".~", 0) != 0 && n.find(".~") == std::string::npos && n.find('~') == std::string::npos)
        out[n] = ReadAll(e.path());
    }
    return out;
  };
  for (const int err : {EIO, ENOSPC}) {
    SCOPED_TRACE(err);
    std::unique_ptr<OsFileSet> set;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          fs::remove_all(dir);
          fs::create_directories(dir);
          for (const auto &[n, t] : oldFiles) Write(dir / n, t);
          set = std::make_unique<OsFileSet>();
          ASSERT_EQ(set->Begin((dir / "T.DBF").string()), 0);
          for (const auto &[n, t] : newFiles) Write(set->Path(n), t);
          set->KeepAs("T.DBF", "T.~DBF1");
        },
        [&] { return set->Commit(); },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          set.reset();
          if (result != 0) {
            EXPECT_EQ(visible(), oldFiles);
            EXPECT_FALSE(fs::exists(dir / "T.~DBF1"));
          } else {
            // The next open of a member finishes what the failing disk held back.
            EXPECT_EQ(OsFinishFileSet((dir / "T.DBF").string()), 0);
            EXPECT_EQ(visible(), newFiles);
            EXPECT_EQ(ReadAll(dir / "T.~DBF1"), "old table");
          }
          for (const auto &e : fs::directory_iterator(dir))
            EXPECT_FALSE(e.is_directory()) << e.path();  // no set folder left
        },
        err);
    EXPECT_GT(points, 8);
  }
  fs::remove_all(dir);
}

namespace {

// A commit told 0 without a wait has every new file in place at once, where other programs and
// a backup look; files kept back (Waiting) are in the ready folder and go in at the next open of
// a member. Each change of the commit failing in turn (EIO, ENOSPC), and a folder standing in a
// member's place, so that both moves fail.
TEST(FileSetFailureTest, ACommitThatCouldNotMoveEveryFileInSaysSo) {
  std::string tmpl = VxTempTemplate("vxsetwait");
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl.c_str();
  const std::map<std::string, std::string> oldFiles{{"T.DBF", "old table"}, {"T.VX2", "old definition"}};
  const std::map<std::string, std::string> newFiles{{"T.DBF", "new table"}, {"T.VX2", "new definition"},
                                                    {"T.DBT", "new memo"}};
  const auto visible = [&] {
    std::map<std::string, std::string> out;
    for (const auto &e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      if (n.find('~') == std::string::npos) out[n] = e.is_directory() ? "<dir>" : ReadAll(e.path());
    }
    return out;
  };
  const auto readyFolderThere = [&] {
    for (const auto &e : fs::directory_iterator(dir))
      if (e.is_directory() && e.path().filename().string().rfind(".~", 0) == 0) return true;
    return false;
  };
  std::unique_ptr<OsFileSet> set;
  const auto reset = [&] {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto &[n, t] : oldFiles) Write(dir / n, t);
    set = std::make_unique<OsFileSet>();
    ASSERT_EQ(set->Begin((dir / "T.DBF").string()), 0);
    for (const auto &[n, t] : newFiles) Write(set->Path(n), t);
    set->KeepAs("T.DBF", "T.~DBF1");
  };
  for (const int err : {EIO, ENOSPC}) {
    SCOPED_TRACE(err);
    int waited = 0, atOnce = 0;
    const int points = vxkill::FailAtEachFileChange(
        reset, [&] { return set->Commit(); },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          if (result != 0) return;  // the walk above looks at those
          if (set->Waiting() == 0) {
            ++atOnce;
            EXPECT_EQ(visible(), newFiles) << "told in place, but not all there";
            EXPECT_FALSE(readyFolderThere());
          } else {
            ++waited;
            EXPECT_TRUE(readyFolderThere());
            EXPECT_EQ(OsFinishFileSet((dir / "T.DBF").string()), 0);
            EXPECT_EQ(visible(), newFiles);
          }
          set.reset();
        },
        err);
    EXPECT_GT(points, 8);
    EXPECT_GT(atOnce, 0);
    EXPECT_GT(waited, 0) << "no change kept a file back";
  }

  // A folder where the memo file goes: both moves of it fail.
  reset();
  fs::create_directories(dir / "T.DBT" / "inside");
  ASSERT_EQ(set->Commit(), 0);
  EXPECT_NE(set->Waiting(), 0);
  EXPECT_TRUE(readyFolderThere());
  set.reset();
  // Once the folder is gone, the next open of a member puts the set in place.
  fs::remove_all(dir / "T.DBT");
  EXPECT_EQ(OsFinishFileSet((dir / "T.DBF").string()), 0);
  EXPECT_EQ(visible(), newFiles);
  EXPECT_FALSE(readyFolderThere());
  // The folder lent the waiting file none of its rights (no execute bits on a memo file).
  EXPECT_EQ(fs::status(dir / "T.DBT").permissions(), fs::status(dir / "T.DBF").permissions());

  // A sound commit waits for nothing.
  reset();
  ASSERT_EQ(set->Commit(), 0);
  EXPECT_EQ(set->Waiting(), 0);
  EXPECT_EQ(set->Refused(), "");
  EXPECT_EQ(visible(), newFiles);
  set.reset();
  fs::remove_all(dir);
}

// The file that keeps a set from going in is named: the one that waits after a commit, and the
// one of a set left ready by a cut run that a new set cannot finish at its start, not the member
// the job was asked for (the table may well be in).
TEST(FileSetFailureTest, TheFileThatRefusedIsNamed) {
  std::string tmpl = VxTempTemplate("vxsetref");
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl.c_str();
  const std::string member = (dir / "T.DBF").string();
  Write(dir / "T.DBF", "old table");
  // A folder where the memo file goes: it waits after the commit.
  fs::create_directories(dir / "T.DBT" / "inside");
  {
    OsFileSet set;
    ASSERT_EQ(set.Begin(member), 0);
    Write(set.Path("T.DBF"), "new table");
    Write(set.Path("T.DBT"), "new memo");
    ASSERT_EQ(set.Commit(), 0);
    EXPECT_NE(set.Waiting(), 0);
    EXPECT_EQ(set.Refused(), (dir / "T.DBT").string());
  }
  EXPECT_EQ(ReadAll(dir / "T.DBF"), "new table");
  // The next set cannot finish the one left ready: Begin fails naming the memo file, as the open
  // of the table does.
  for (const char *asked : {"T.DBF", "t.dbf"}) {
    SCOPED_TRACE(asked);
    OsFileSet next;
    std::string refused;
    const int32_t finished = OsFinishFileSet((dir / asked).string(), &refused);
    EXPECT_NE(finished, 0);
    EXPECT_EQ(next.Begin((dir / asked).string()), finished);
    EXPECT_EQ(next.Refused(), refused);
    EXPECT_EQ(next.Refused(), (dir / "T.DBT").string());
  }
  // Once the folder is gone the set goes in and nothing is named.
  fs::remove_all(dir / "T.DBT");
  OsFileSet last;
  ASSERT_EQ(last.Begin(member), 0);
  EXPECT_EQ(last.Refused(), "");
  EXPECT_EQ(ReadAll(dir / "T.DBT"), "new memo");
  last.Discard();
  fs::remove_all(dir);
}

// A link another user made decides nothing: the folder owner's set is not put in where a link
// leads, and no set goes where a link another made in a folder others may write in (as /tmp)
// leads; the person's own links and the owner's set without links go in as ever.
TEST_F(FileSetTest, NoSetGoesWhereAnothersLinkLeads) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a folder of another user: run as root";
  constexpr uid_t kOther = 65534;
  const fs::path stk = dir / "stk", theirs = dir / "theirs", own = dir / "own";
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::map<std::string, std::string> mine = PersonsFiles();
  const auto ownFiles = [&] { return FilesOf(own); };
  const auto commit = [&](std::string &refused) {
    OsFileSet set;
    if (int32_t r = set.Begin(Name("stk/T.DBF")); r != 0) return r;
    Write(set.Path("T.DBF"), "new table");
    Write(set.Path("T.DBT"), "new memo");
    set.KeepAs("T.DBT", "T.~DBT1");
    const int32_t r = set.Commit();
    refused = set.Refused();
    return r;
  };
  const auto open = [&](const char *table) {
    return [this, table](std::string &refused) { return OsFinishFileSet(Name(table), &refused); };
  };
  struct Case {
    const char *what;
    std::function<void()> other, person;  // what each leaves before the job
    std::function<int32_t(std::string &)> run;
    const char *refused;  // nullptr: done
    std::function<void()> check;
  } cases[] = {
      {"the folder owner's set, a link of its file's name beside the table",
       [&] {
         Write(theirs / ".~T.set" / "EVIL", "other's text");
         fs::create_symlink(own / "target", theirs / "EVIL");
       },
       [] {}, open("theirs/T.DBF"), "theirs/T.DBF", [&] { EXPECT_EQ(ReadAll(theirs / "T.DBF"), "other's table"); }},
      {"the folder owner's set, a member's place a link",
       [&] {
         Write(theirs / ".~T.set" / "T.DBT", "other's memo");
         fs::create_symlink(own / "target", theirs / "T.DBT");
       },
       [] {}, open("theirs/T.DBF"), "theirs/T.DBF", [&] { EXPECT_EQ(ReadAll(theirs / "T.DBF"), "other's table"); }},
      {"the folder owner's set without a link", [] {}, [] {}, open("theirs/T.DBF"), nullptr,
       [&] { EXPECT_EQ(ReadAll(theirs / "T.DBF"), "other's new table"); }},
      {"the person's set, another's link of a member's name in a sticky folder",
       [&] { fs::create_symlink(own / "target", stk / "T.DBT"); }, [] {}, commit, "stk/T.DBT",
       [&] {
         EXPECT_FALSE(fs::exists(stk / "T.DBF"));
         EXPECT_FALSE(fs::exists(stk / "T.~DBT1"));
       }},
      {"the person's waiting set, another's link of a member's name in a sticky folder",
       [&] { fs::create_symlink(own / "target", stk / "T.DBT"); },
       [&] {
         fs::create_directory(stk / ".~T.set");
         Write(stk / ".~T.set" / "T.DBT", "person's memo");
       },
       open("stk/T.DBF"), "stk/T.DBT", [&] { EXPECT_EQ(ReadAll(stk / ".~T.set" / "T.DBT"), "person's memo"); }},
      {"the person's set, the person's own link in a sticky folder", [] {},
       [&] { fs::create_symlink(own / "target", stk / "T.DBT"); }, commit, nullptr,
       [&] { EXPECT_EQ(ReadAll(own / "target"), "new memo"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path &p : {stk, theirs, own}) fs::remove_all(p);
    fs::create_directory(stk);
    fs::permissions(stk, fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory(own);
    fs::permissions(own, fs::perms::owner_all);
    for (const auto &[name, text] : mine) Write(own / name, text);
    fs::create_directory(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), kOther, kOther), 0);
    // The other user's table and set, made as that user in a child.
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) _exit(3);
      std::error_code ec;
      fs::create_directory(theirs / ".~T.set", ec);
      Write(theirs / "T.DBF", "other's table");
      Write(theirs / ".~T.set" / "T.DBF", "other's new table");
      c.other();
      _exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    c.person();
    std::string refused;
    const int32_t r = c.run(refused);
    if (c.refused) {
      EXPECT_NE(r, 0);
      EXPECT_EQ(refused, Name(c.refused));
      EXPECT_EQ(ownFiles(), mine);
    } else {
      EXPECT_EQ(r, 0) << refused;
    }
    c.check();
  }
}

}  // namespace

// The old table kept as a second name (COPY's .SIK) replaces an older copy with the old table's
// rights, not the older copy's: a table only its owner may read stays so under its new name,
// also when the set went in only at the next open.
TEST_F(FileSetTest, AnOldFileKeptAsASecondNameKeepsItsRights) {
  const auto reset = [&] {
    fs::remove_all(dir);
    fs::create_directories(dir);
    Write(dir / "T.DBF", "old table");
    Write(dir / "T.SIK", "older copy");
    fs::permissions(dir / "T.DBF", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(dir / "T.SIK", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_read);
  };
  const auto check = [&] {
    EXPECT_EQ(ReadAll(dir / "T.DBF"), "new table");
    EXPECT_EQ(ReadAll(dir / "T.SIK"), "old table");
    for (const char *n : {"T.DBF", "T.SIK"})
      EXPECT_EQ(fs::status(dir / n).permissions(), fs::perms::owner_read | fs::perms::owner_write) << n;
  };
  std::unique_ptr<OsFileSet> set;
  const auto begin = [&] {
    reset();
    set = std::make_unique<OsFileSet>();
    ASSERT_EQ(set->Begin(Name("T.DBF")), 0);
    Write(set->Path("T.DBF"), "new table");
    ASSERT_EQ(::link(Name("T.DBF").c_str(), set->Path("T.SIK").c_str()), 0);
  };
  begin();
  ASSERT_EQ(set->Commit(), 0);
  EXPECT_EQ(set->Waiting(), 0);
  check();
  // Each file change failing in turn: a set told done goes in whole, at once or at the next open.
  int waited = 0;
  vxkill::FailAtEachFileChange(
      begin, [&] { return set->Commit(); },
      [&](int point, int32_t result) {
        SCOPED_TRACE(point);
        if (result != 0) return;
        if (set->Waiting() != 0) {
          ++waited;
          set.reset();
          ASSERT_EQ(OsFinishFileSet(Name("T.DBF")), 0);
        }
        set.reset();
        check();
      },
      EIO);
  EXPECT_GT(waited, 0);
}

// The hidden folder takes no one else's files while the job runs, whatever the umask; the files
// that go in keep the modes the umask gives them.
TEST_F(FileSetTest, OthersMayNotWriteInTheHiddenFolderWhateverTheUmask) {
  struct Restore {
    mode_t mask = ::umask(022);
    ~Restore() { ::umask(mask); }
  } restore;
  for (const mode_t mask : {0000, 0002, 0022, 0077}) {
    SCOPED_TRACE(mask);
    ::umask(mask);
    fs::remove(dir / "T.DBF");
    OsFileSet set;
    ASSERT_EQ(set.Begin(Name("T.DBF")), 0);
    struct stat st {};
    ASSERT_EQ(::stat(set.Path("").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
    EXPECT_EQ(st.st_mode & S_IWGRP, (mask & S_IWGRP) ? 0u : S_IWGRP);
    EXPECT_EQ(st.st_mode & S_IRWXU, S_IRWXU);
    Write(set.Path("T.DBF"), "new table");
    ASSERT_EQ(set.Commit(), 0);
    ASSERT_EQ(::stat(Name("T.DBF").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
  }
}
