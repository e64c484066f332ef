// The kill harness: a job killed at each of its file changes in turn, and what each kill leaves.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/oschange.h"
#include "platform/os/osfile.h"
#include "platform/os/ostemp.h"
#include "tests/common/vx_kill.h"

namespace fs = std::filesystem;

namespace {

struct KillHarness : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vx_oschange_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char *name) const { return (dir / name).string(); }
  // The file's text, or "-" when there is none.
  std::string Text(const char *name) const {
    if (!fs::exists(dir / name)) return "-";
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
};

// Written in place: each kill shows the state the change before it left, so the harness sees
// the torn file.
TEST_F(KillHarness, EachPointShowsWhatTheChangesBeforeItLeft) {
  std::vector<std::string> seen;
  const int points = vxkill::KillAtEachFileChange(
      [&] { fs::remove(dir / "A.TXT"); },
      [&] {
        OsFile f;
        size_t put = 0;
        if (f.Create(Path("A.TXT")) != 0 || f.Write("xx", 2, put) != 0 || f.Write("yy", 2, put) != 0) _exit(9);
      },
      [&](int point) { seen.push_back(std::to_string(point) + ":" + Text("A.TXT")); });
  EXPECT_EQ(points, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:-", "2:", "3:xx", "0:xxyy"}));
}

// Through a file beside it and a rename: the name holds the old or the new text at every point.
TEST_F(KillHarness, AReplacementIsOldOrNewAtEveryPoint) {
  std::vector<int> points;
  const int n = vxkill::KillAtEachFileChange(
      [&] {
        for (const auto &e : fs::directory_iterator(dir)) fs::remove(e.path());
        std::ofstream(dir / "B.TXT", std::ios::binary) << "old";
      },
      [&] {
        OsFile f;
        size_t put = 0;
        if (f.CreateTempBeside(Path("B.TXT")) != 0) _exit(9);
        const std::string temp = f.NativePath();
        if (f.Write("new", 3, put) != 0 || f.Sync() != 0 || f.Close() != 0 || OsReplaceWith(temp, Path("B.TXT")) != 0)
          _exit(9);
      },
      [&](int point) {
        points.push_back(point);
        const std::string now = Text("B.TXT");
        EXPECT_TRUE(now == "old" || now == "new") << point << ": " << now;
        EXPECT_EQ(now == "new", point == 0) << point;
        // The killed runs leave their temporary file; the last run leaves none.
        EXPECT_EQ(Entries(), point == 0 || point == 1 ? 1u : 2u) << point;
      });
  EXPECT_EQ(n, 4);  // create, write, sync, rename
  EXPECT_EQ(points, (std::vector<int>{1, 2, 3, 4, 0}));
}

TEST_F(KillHarness, AJobWithoutChangesRunsOnce) {
  int checks = 0;
  EXPECT_EQ(vxkill::KillAtEachFileChange([] {}, [] { (void)fs::exists("/"); }, [&](int point) {
              EXPECT_EQ(point, 0);
              ++checks;
            }),
            0);
  EXPECT_EQ(checks, 1);
  // The counting stays in the children: this process kills itself nowhere.
  EXPECT_EQ(OsKillCountdown.load(), 0);
  OsFile f;
  EXPECT_EQ(f.Create(Path("C.TXT")), 0);
}

TEST_F(KillHarness, AChildThatEndsOtherwiseIsAFailure) {
  EXPECT_NONFATAL_FAILURE(
      EXPECT_EQ(vxkill::KillAtEachFileChange([] {}, [] { _exit(3); }, [](int) {}), -1), "with status");
  const auto tenChanges = [] {
    for (int i = 0; i < 10; ++i) OsSysRmdir("/no/such/folder");  // counted, failing or not
  };
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(vxkill::KillAtEachFileChange([] {}, tenChanges, [](int) {}, 5), -1),
                          "more than 5");
  EXPECT_EQ(vxkill::KillAtEachFileChange([] {}, tenChanges, [](int) {}, 10), 10);
}

// The failure harness: the nth change fails with the error given, the others go through.
TEST_F(KillHarness, EachPointFailsOnceWithTheErrorGiven) {
  std::vector<std::string> seen;
  const int points = vxkill::FailAtEachFileChange(
      [&] { fs::remove(dir / "A.TXT"); },
      [&]() -> int32_t {
        OsFile f;
        size_t put = 0;
        int32_t r = f.Create(Path("A.TXT"));
        if (r == 0) r = f.Write("xx", 2, put);
        if (r == 0) r = f.Write("yy", 2, put);
        return r;
      },
      [&](int point, int32_t result) { seen.push_back(std::to_string(point) + ":" + std::to_string(result) + ":" + Text("A.TXT")); },
      ENOSPC);
  EXPECT_EQ(points, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:112:-", "2:112:", "3:112:xx", "0:0:xxyy"}));
}

// Threads counting at once (volumes coded side by side) reach the nth point once: one call
// fails, and the count left is 0, never below, so the harness sees the point reached.
TEST_F(KillHarness, ThreadsCountingAtOnceReachThePointOnce) {
  {
    OsFile f;
    size_t put = 0;
    ASSERT_EQ(f.Create(Path("A.TXT")), 0);
    ASSERT_EQ(f.Write("xxyy", 4, put), 0);
  }
  const std::string path = Path("A.TXT");
  struct Kind {
    const char *what;
    void (*arm)(int64_t, int);
    int64_t (*left)();
    std::function<bool(int fd)> call;  // true when it failed
  } kinds[] = {
      {"changes", OsFailAtChange, OsChangesLeft, [](int fd) { return OsSysFtruncate(fd, 4) != 0; }},
      {"lookups", OsFailAtLookup, OsLookupsLeft,
       [&path](int) {
         struct stat st {};
         return OsSysStat(path.c_str(), &st) != 0;
       }},
      {"reads", OsFailAtRead, OsReadsLeft,
       [](int fd) {
         char c;
         return OsSysPread(fd, &c, 1, 0) != 1;
       }},
  };
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  constexpr int kThreads = 8, kCalls = 40;
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.what);
    for (int round = 0; round < 300; ++round) {
      const int64_t n = 1 + round % (kThreads * 2);
      std::atomic<int> ready{0}, failed{0};
      std::atomic<bool> go{false};
      k.arm(n, EIO);
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
          ++ready;
          while (!go.load()) std::this_thread::yield();
          for (int i = 0; i < kCalls; ++i) failed += k.call(fd);
        });
      while (ready.load() < kThreads) std::this_thread::yield();
      go = true;
      for (std::thread &t : threads) t.join();
      const int64_t left = k.left();
      k.arm(0, 0);
      ASSERT_EQ(left, 0) << "round " << round;
      ASSERT_EQ(failed.load(), 1) << "round " << round;
    }
  }
  ::close(fd);
}

// Opens for reading and reads are points of their own: neither changes nor lookups count
// them, and an open for writing is no read.
TEST_F(KillHarness, EachReadFailsOnceWithTheErrorGiven) {
  {
    OsFile f;
    size_t put = 0;
    ASSERT_EQ(f.Create(Path("A.TXT")), 0);
    ASSERT_EQ(f.Write("xxyy", 4, put), 0);
  }
  for (int err : {EIO, EACCES}) {
    std::vector<std::string> seen;
    const int points = vxkill::FailAtEachRead(
        [] {},
        [&]() -> int32_t {
          OsFile f;
          char buf[2];
          size_t got = 0;
          int32_t r = f.Open(Path("A.TXT"), kOsRead);
          if (r == 0) r = f.Read(buf, 2, got);
          if (r == 0) r = f.Read(buf, 2, got);
          OsFile w;
          if (r == 0) r = w.Open(Path("A.TXT"), kOsReadWrite);
          return r;
        },
        [&](int point, int32_t result) { seen.push_back(std::to_string(point) + ":" + std::to_string(result != 0)); },
        err);
    EXPECT_EQ(points, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:1", "2:1", "3:1", "0:0"}));
  }
  EXPECT_EQ(Text("A.TXT"), "xxyy");
  // Lookups and changes do not move the read count.
  OsFailAtRead(2, EIO);
  OsFile f;
  ASSERT_EQ(f.Open(Path("A.TXT"), kOsReadWrite), 0);
  EXPECT_EQ(OsReadsLeft(), 2);
  struct stat st {};
  EXPECT_EQ(OsSysStat(Path("A.TXT").c_str(), &st), 0);
  EXPECT_EQ(OsReadsLeft(), 2);
  OsFailAtRead(0, 0);
}

// With the change countdown set, where the lookup and read countdowns stood at the first and
// the latest change is kept (a walk of a long job takes every point near its changes); setting
// the countdown again starts over.
TEST_F(KillHarness, TheLookupsAndReadsAtTheChangesAreKept) {
  constexpr int64_t kFar = 1000000;
  OsFailAtChange(kFar, EIO);
  OsFailAtLookup(kFar, EIO);
  OsFailAtRead(kFar, EIO);
  EXPECT_EQ(OsCountdownsAtChangesSeen().changes, 0);
  struct stat st {};
  OsSysStat(dir.c_str(), &st);  // lookup 1
  {
    OsFile f;
    size_t put = 0;
    ASSERT_EQ(f.Create(Path("B.TXT")), 0);  // the first change
    ASSERT_EQ(f.Write("ab", 2, put), 0);
  }
  OsSysStat(dir.c_str(), &st);  // lookup 2
  {
    OsFile f;
    char buf[2];
    size_t got = 0;
    ASSERT_EQ(f.Open(Path("B.TXT"), kOsRead), 0);  // read 1 (and its lookups)
    ASSERT_EQ(f.Read(buf, 2, got), 0);              // read 2
  }
  const int64_t lookupsBefore = kFar - OsLookupsLeft();
  ASSERT_EQ(OsSysUnlink(Path("B.TXT").c_str()), 0);  // the last change
  OsSysStat(dir.c_str(), &st);                      // after it
  const OsCountdownsAtChanges at = OsCountdownsAtChangesSeen();
  EXPECT_GE(at.changes, 3);
  EXPECT_GE(kFar - at.lookupsAtFirst, 1);
  EXPECT_LT(kFar - at.lookupsAtFirst, lookupsBefore);
  EXPECT_EQ(kFar - at.lookupsAtLast, lookupsBefore);
  EXPECT_EQ(kFar - at.readsAtFirst, 0);
  EXPECT_EQ(kFar - at.readsAtLast, 2);
  OsFailAtChange(kFar, EIO);
  EXPECT_EQ(OsCountdownsAtChangesSeen().changes, 0);
  OsFailAtChange(0, 0);
  OsFailAtLookup(0, 0);
  OsFailAtRead(0, 0);
}

// Hidden files that a killed writer left beside a file go when it is written next; those of a
// running process and files of other names stay.
TEST_F(KillHarness, DeadWritersHiddenFilesGo) {
  const pid_t child = vxkill::EndedProcessId();
  ASSERT_GT(child, 0);
  const std::string dead = std::to_string(child), alive = std::to_string(::getppid());
  const std::vector<std::string> names{".~DATA.TXT." + dead + ".0.tmp", ".~DATA.TXT." + dead + ".17.tmp",
                                       ".~DATA.TXT." + alive + ".0.tmp", ".~OTHER.TXT." + dead + ".0.tmp",
                                       ".~DATA.TXT.x" + dead + ".0.tmp", "DATA.TXT"};
  for (const std::string &n : names) std::ofstream(dir / n) << n;
  OsRemoveDeadTemps(Path("DATA.TXT"));
  EXPECT_FALSE(fs::exists(dir / names[0]));
  EXPECT_FALSE(fs::exists(dir / names[1]));
  for (size_t i = 2; i < names.size(); ++i) EXPECT_TRUE(fs::exists(dir / names[i])) << names[i];
  // Also for a name not written yet, and a folder of that form is no file of ours.
  fs::create_directory(dir / (".~NEW.TXT." + dead + ".0.tmp"));
  std::ofstream(dir / (".~NEW.TXT." + dead + ".1.tmp")) << "x";
  OsRemoveDeadTemps(Path("NEW.TXT"));
  EXPECT_TRUE(fs::exists(dir / (".~NEW.TXT." + dead + ".0.tmp")));
  EXPECT_FALSE(fs::exists(dir / (".~NEW.TXT." + dead + ".1.tmp")));
}

// Every writer that makes a hidden file beside its target clears the dead ones of that name
// first; a backup volume's writer keeps them (a restore still reads a killed backup's volumes).
TEST_F(KillHarness, MakingAHiddenFileClearsDeadOnesUnlessKept) {
  const pid_t child = vxkill::EndedProcessId();
  ASSERT_GT(child, 0);
  const std::string dead = ".~DATA.TXT." + std::to_string(child) + ".0.tmp",
                    alive = ".~DATA.TXT." + std::to_string(::getppid()) + ".0.tmp";
  for (const auto keep : {OsFile::Leftovers::Keep, OsFile::Leftovers::Remove}) {
    for (const std::string &n : {dead, alive}) std::ofstream(dir / n) << n;
    OsFile f;
    ASSERT_EQ(f.CreateTempBeside(Path("DATA.TXT"), keep), 0);
    EXPECT_EQ(fs::exists(dir / dead), keep == OsFile::Leftovers::Keep);
    EXPECT_TRUE(fs::exists(dir / alive));
    EXPECT_TRUE(fs::exists(f.NativePath()));
    f.Close();
    fs::remove(f.NativePath());
  }
}

}  // namespace
