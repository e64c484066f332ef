// Backups and kept volumes tell what the disk shows: every entry of the folder taken or named in
// the log, in whatever order the folder lists it; a failed look or change gives an error and the
// old backup byte for byte; done means a restore gives the folder back (diff -r); a volume left
// under its hidden name is a warning naming it, and a restore still reads it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/os/oschange.h"
#include "platform/os/osnames.h"
#include "support/HSlzw1.h"
#include "support/HSmes3.h"
#include "support/hserr2.h"
#include "tests/common/vx_error_box.h"
#include "tests/common/vx_kill.h"
#include "tests/common/vx_told.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

void WriteBytes(const fs::path &p, const Bytes &b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string TopError() {
  std::string s;
  for (int i = 1; i <= kErrorStackSlots; ++i)
    if (ErrorSlot(i).id) s += std::to_string(ErrorSlot(i).id) + " [" + ErrorSlot(i).extra + "] ";
  return s;
}

bool HasEntry(int32_t id) {
  for (int i = 1; i <= kErrorStackSlots; ++i)
    if (ErrorSlot(i).id == id) return true;
  return false;
}

// Bytes that code to a volume of about their size: a backup of them takes several volumes.
Bytes Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t &c : b) c = static_cast<uint8_t>(rng());
  return b;
}

struct OrderKept {
  OsFolderOrder saved = OsListingOrder.load();
  ~OrderKept() { OsListingOrder = saved; }
};

struct ToldTest : ::testing::Test {
  fs::path root;
  OrderKept order;
  void SetUp() override {
    ASSERT_TRUE(CreateErrorStack());
    ASSERT_EQ(LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("vx_told_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char *sub : {"src", "out", "restore", "want", "before"}) fs::create_directories(root / sub);
  }
  void TearDown() override {
    OsFailAtLookup(0, 0);
    OsFailAtChange(0, 0);
    OsFailSyncsAhead(0);
    ClearMessageTable();
    FreeErrorStack();
    fs::remove_all(root);
  }
  std::string Dir(const char *sub) const { return (root / sub).string() + "/"; }
  void Clear(const char *sub) {
    fs::remove_all(root / sub);
    fs::create_directories(root / sub);
  }
  int32_t Pack(int32_t bufferSize, int32_t maxRecords, ArchiveLog *log = nullptr) {
    ArchiveWriter w;
    if (int32_t r = InitArchiveWriter(w, bufferSize, maxRecords)) return r;
    int32_t count = 0;
    return AddFolderToArchive(w, Dir("src") + "*.*", Dir("out") + "BACKUP", log, count);
  }
  // An empty restore folder and no error pending, before a restore.
  void FreshRestore() {
    Clear("restore");
    ClearErrorStack();
  }
  int32_t Restore() { return ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1); }
  // diff -r of a restore of out/ against the folder want ("" when they are the same).
  std::string RestoreDiffers(const fs::path &want) {
    FreshRestore();
    if (int32_t r = Restore())
      return "the restore failed: " + std::to_string(r) + " " + TopError();
    return vxtold::DiffR(want, root / "restore");
  }
};

int MakeSocket(const fs::path &p) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string s = p.string();
  if (s.size() >= sizeof a.sun_path) return -1;
  std::copy(s.begin(), s.end(), a.sun_path);
  const int r = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::close(fd);
  return r;
}

// Each kind of entry a base folder may hold that has no bytes to take, and the line the log
// gives it.
struct LeftOut {
  const char *kind;
  int32_t message;
  std::function<void(const fs::path &dir, const std::string &name)> make;
};

std::vector<LeftOut> LeftOutKinds(const fs::path &root) {
  return {
      {"folder", 1813, [](const fs::path &d, const std::string &n) { fs::create_directories(d / n / "inner"); }},
      {"link to a folder", 1812,
       [root](const fs::path &d, const std::string &n) { fs::create_directory_symlink(root / "want", d / n); }},
      {"link to nowhere", 1811,
       [root](const fs::path &d, const std::string &n) { fs::create_symlink(root / "no-such-file", d / n); }},
      {"link round in a loop", 1811, [](const fs::path &d, const std::string &n) { fs::create_symlink(d / n, d / n); }},
      {"pipe", 1814, [](const fs::path &d, const std::string &n) { ASSERT_EQ(::mkfifo((d / n).c_str(), 0644), 0); }},
      {"socket", 1814, [](const fs::path &d, const std::string &n) { ASSERT_EQ(MakeSocket(d / n), 0); }},
      {"hidden file", 1815,
       [](const fs::path &d, const std::string &n) { WriteBytes(d / ("." + n), Bytes{'h', 'i', 'd'}); }},
      {"hidden folder", 1815, [](const fs::path &d, const std::string &n) { fs::create_directories(d / ("." + n)); }},
  };
}

// Two plain files and a link to a file are taken; each kind of entry that has no bytes is left
// out with a line of its own in the log, whether the folder lists it first, last or as it comes:
// one outcome in every order, and a restore gives back exactly the files taken.
TEST_F(ToldTest, EveryEntryIsTakenOrNamedInEveryOrder) {
  WriteBytes(root / "linked.bin", Bytes{'l', 'i', 'n', 'k'});
  for (const LeftOut &k : LeftOutKinds(root)) {
    for (const OsFolderOrder o : {OsFolderOrder::ByName, OsFolderOrder::ByNameReversed, OsFolderOrder::AsRead}) {
      SCOPED_TRACE(std::string(k.kind) + ", order " + std::to_string(static_cast<int>(o)));
      Clear("src");
      Clear("out");
      Clear("want");
      for (const char *n : {"M1.TXT", "M2.DBF"}) {
        WriteBytes(root / "src" / n, Bytes(100, static_cast<uint8_t>(n[1])));
        WriteBytes(root / "want" / n, Bytes(100, static_cast<uint8_t>(n[1])));
      }
      fs::create_symlink(root / "linked.bin", root / "src" / "M3.LNK");
      WriteBytes(root / "want" / "M3.LNK", Bytes{'l', 'i', 'n', 'k'});
      k.make(root / "src", "0first");  // before the files by name
      k.make(root / "src", "zlast");   // after them
      OsListingOrder = o;
      ClearErrorStack();
      ArchiveLog log;
      ASSERT_EQ(Pack(100000, 10, &log), 0) << TopError();
      const std::string hidden = k.message == 1815 ? "." : "";
      std::vector<std::string> want = {MsgText(k.message) + Dir("src") + hidden + "0first",
                                       MsgText(k.message) + Dir("src") + hidden + "zlast"};
      std::vector<std::string> got;
      for (const std::string &l : log)
        if (l.rfind("Not backed up", 0) == 0) got.push_back(l);
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want);
      EXPECT_EQ(RestoreDiffers(root / "want"), "");
    }
  }
}

// A backup over an older set, each file change failing in turn (a failing or a full disk) and
// each lookup failing in turn (a folder that cannot be read, an entry that cannot be looked at).
// Failed leaves the older set byte for byte; done restores the plain files of the folder whole
// (its link to nowhere and its sub-folder left out). After the first volume is in place the
// backup is done: a later volume whose rename fails is tried again.
TEST_F(ToldTest, ABackupOverAnOlderSetIsToldAsTheDiskShows) {
  for (int i = 0; i < 3; ++i) WriteBytes(root / "src" / ("OLD" + std::to_string(i) + ".DBF"), Bytes(500, 'o'));
  ASSERT_EQ(Pack(2000, 2), 0) << TopError();
  vxtold::CopyTree(root / "out", root / "before");
  Clear("src");
  for (int i = 0; i < 4; ++i) WriteBytes(root / "src" / ("NEW" + std::to_string(i) + ".DBF"), Noise(900, i));
  vxtold::CopyTree(root / "src", root / "want");
  fs::create_symlink(root / "nowhere", root / "src" / "DEAD.LNK");
  fs::create_directories(root / "src" / "SUB");
  struct Row {
    const char *what;
    decltype(&vxkill::FailAtEachLookup) each;
    int err;
    int minDone;  // runs told done
  } rows[] = {
      {"changes failing with EIO", vxkill::FailAtEachFileChange, EIO, 4},  // the renames of volumes 2..4 and after
      {"changes failing with ENOSPC", vxkill::FailAtEachFileChange, ENOSPC, 4},
      {"lookups failing with EIO", vxkill::FailAtEachLookup, EIO, 1},
  };
  vxtold::Readers readers;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    int done = 0, failed = 0;
    const int points = row.each(
        [&] {
          vxtold::CopyTree(root / "before", root / "out");
          ClearErrorStack();
        },
        [&] { return Pack(2000, 2); },
        [&](int point, int32_t r) {
          SCOPED_TRACE(point);
          if (r == 0) {
            ++done;
            EXPECT_EQ(RestoreDiffers(root / "want"), "");
          } else {
            ++failed;
            EXPECT_EQ(readers.Diff(root / "before", root / "out"), "") << r << " " << TopError();
          }
        },
        row.err, 20000);
    EXPECT_GT(points, 10);
    EXPECT_GT(failed, 5);
    EXPECT_GT(done, row.minDone);
  }
}

// A volume that cannot take its name at all (a folder stands there) stays under its hidden name:
// the backup is done with a warning naming it, the log says where it is, and a restore reads it.
TEST_F(ToldTest, AVolumeLeftUnderItsHiddenNameIsAWarningAndRestores) {
  for (int i = 0; i < 4; ++i) WriteBytes(root / "src" / ("NEW" + std::to_string(i) + ".DBF"), Noise(900, i));
  fs::create_directories(root / "out" / "BACKUP3.HDA");
  ArchiveLog log;
  ASSERT_EQ(Pack(2000, 2, &log), 0) << TopError();
  ASSERT_EQ(LoadErrorFile(VX_SOURCE_DIR "/data/HSYSTEM.ERR"), 0);
  std::string text, extra;
  bool warning = false;
  ASSERT_TRUE(GetErrorCause(text, extra, warning));
  EXPECT_TRUE(warning);
  EXPECT_EQ(text, MsgText(1818));
  EXPECT_EQ(ErrorSlot(1).id, 7041204);
  EXPECT_TRUE(HasEntry(2120103));  // the rename that failed, in the details
  const auto line = std::find_if(log.begin(), log.end(), [](const std::string &l) { return l.rfind("Backup written;", 0) == 0; });
  ASSERT_NE(line, log.end());
  EXPECT_NE(line->find("BACKUP3.HDA = "), std::string::npos) << *line;
  EXPECT_NE(line->find("/.~BACKUP3.HDA."), std::string::npos) << *line;
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string &l) { return l.find(" OK") != std::string::npos; }),
            3);
  EXPECT_EQ(extra, Dir("out") + "BACKUP1.HDA");
  FreeErrorNames();
  EXPECT_EQ(RestoreDiffers(root / "src"), "");
}

// The volume kept for CloseArchiveWriter, in both write modes (a file replaced whole, and one
// kept as .BAK first), over an older file and as a new one: each file change failing in turn
// gives an error and the older files byte for byte, or a volume that restores whole; a kill at
// each change leaves the old file or the new one.
TEST_F(ToldTest, TheKeptVolumeIsWholeOrTheOldFileInBothModes) {
  for (int i = 0; i < 3; ++i) WriteBytes(root / "src" / ("K" + std::to_string(i) + ".DBF"), Noise(3000, 10 + i));
  auto job = [&](int mode) -> int32_t {
    ArchiveWriter w;
    int32_t count = 0;
    if (int32_t r = InitArchiveWriter(w, 1 << 20, 8)) return r;
    if (int32_t r = AddFolderToArchive(w, Dir("src") + "*.*", "", nullptr, count)) return r;
    return CloseArchiveWriter(w, true, Dir("out") + "ONE.HDA", mode);
  };
  auto restores = [&] {
    Clear("restore");
    int32_t files = 0;
    int64_t bytes = 0;
    ClearErrorStack();
    if (ExtractArchiveVolume(Dir("out"), "ONE", Dir("restore"), nullptr, nullptr, files, bytes, -1) != 0)
      return std::string("the restore failed: ") + TopError();
    return vxtold::DiffR(root / "src", root / "restore");
  };
  for (const int mode : {1, 2}) {
    for (const bool older : {true, false}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (older ? " over an older file" : " new"));
      auto reset = [&] {
        Clear("out");
        if (older) WriteBytes(root / "out" / "ONE.HDA", Bytes{'o', 'l', 'd'});
        vxtold::CopyTree(root / "out", root / "before");
        ClearErrorStack();
      };
      int done = 0, failed = 0;
      vxkill::FailAtEachFileChange(
          reset, [&] { return job(mode); },
          [&](int point, int32_t r) {
            SCOPED_TRACE(point);
            if (r == 0) {
              ++done;
              EXPECT_EQ(restores(), "");
            } else {
              ++failed;
              // The only trace a failure may leave is none.
              EXPECT_EQ(vxtold::DiffR(root / "before", root / "out"), "") << r << " " << TopError();
            }
          },
          EIO);
      EXPECT_GT(done, 0);
      EXPECT_GT(failed, 2);
      const int points = vxkill::KillAtEachFileChange(reset, [&] { job(mode); }, [&](int point) {
        SCOPED_TRACE(point);
        const bool same = vxtold::DiffR(root / "before" / "ONE.HDA", root / "out" / "ONE.HDA").empty() ||
                          (!older && !fs::exists(root / "out" / "ONE.HDA"));
        if (!same) EXPECT_EQ(restores(), "");
      });
      EXPECT_GT(points, 2);
    }
  }
}

// A sync of the kept volume's code that failed while it was written fails the close in every
// write mode: the code read back is not sure, and the older file stays.
TEST_F(ToldTest, AKeptVolumeWhoseCodeFailedToSyncFailsInEveryMode) {
  WriteBytes(root / "src" / "BIG.DBF", Noise(12 << 20, 3));
  for (const int mode : {1, 2, 3, 4, 0}) {
    for (const bool older : {true, false}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (older ? " over an older file" : " new"));
      Clear("out");
      if (older) WriteBytes(root / "out" / "ONE.HDA", Bytes{'o', 'l', 'd'});
      vxtold::CopyTree(root / "out", root / "before");
      int32_t r = 0;
      int64_t failedSyncs = 0;
      for (int attempt = 0; attempt < 5 && failedSyncs == 0; ++attempt) {
        ClearErrorStack();
        OsFailSyncsAhead(EIO);
        ArchiveWriter w;
        int32_t count = 0;
        r = InitArchiveWriter(w, 32 << 20, 4);
        if (r == 0) r = AddFolderToArchive(w, Dir("src") + "*.*", "", nullptr, count);
        if (r == 0) r = CloseArchiveWriter(w, true, Dir("out") + "ONE.HDA", mode);
        failedSyncs = OsSyncsAheadFailed();
        OsFailSyncsAhead(0);
      }
      ASSERT_GT(failedSyncs, 0) << "no sync came while the code was written";
      EXPECT_EQ(r, 2130203) << TopError();
      EXPECT_EQ(vxtold::DiffR(root / "before", root / "out"), "");
    }
  }
}

// A restore of a series whose volumes cannot all be looked at fails: it never ends quietly at a
// volume it could not see, nor takes a volume it could not look for as missing.
TEST_F(ToldTest, ARestoreThatCannotLookIsAnErrorNotAShorterBackup) {
  for (int i = 0; i < 4; ++i) WriteBytes(root / "src" / ("R" + std::to_string(i) + ".DBF"), Noise(900, 20 + i));
  ASSERT_EQ(Pack(2000, 2), 0) << TopError();
  int whole = 0, failed = 0;
  vxkill::FailAtEachLookup(
      [&] { FreshRestore(); }, [&] { return Restore(); },
      [&](int point, int32_t r) {
        SCOPED_TRACE(point);
        const std::string diff = vxtold::DiffR(root / "src", root / "restore");
        if (r == 0) {
          ++whole;
          EXPECT_EQ(diff, "");
        } else {
          ++failed;
        }
      },
      EIO);
  EXPECT_GT(whole, 0);
  EXPECT_GT(failed, 0);
}

// The volumes spelled on disk in another case are found by reading the folder: each lookup
// failing in turn (EIO, EACCES), a volume that could not be looked at is an error whose details
// keep the disk's answer; a restore told done gives the folder back.
TEST_F(ToldTest, AVolumeThatCannotBeLookedAtTellsTheDisksAnswer) {
  for (int i = 0; i < 4; ++i) WriteBytes(root / "src" / ("R" + std::to_string(i) + ".DBF"), Noise(900, 40 + i));
  ASSERT_EQ(Pack(2000, 2), 0) << TopError();
  for (const auto &e : fs::directory_iterator(root / "out")) {
    std::string lower = e.path().filename().string();
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    fs::rename(e.path(), root / "out" / lower);
  }
  ASSERT_EQ(LoadErrorFile(VX_SOURCE_DIR "/data/HSYSTEM.ERR"), 0);
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    int told = 0, whole = 0;
    vxkill::FailAtEachLookup(
        [&] { FreshRestore(); }, [&] { return Restore(); },
        [&](int point, int32_t r) {
          SCOPED_TRACE(point);
          if (r == 0) {
            ++whole;
            EXPECT_EQ(vxtold::DiffR(root / "src", root / "restore"), "");
            return;
          }
          if (ErrorCauseId() != 7060401) return;
          ++told;
          const vxbox::Box box = vxbox::ShowPending();
          EXPECT_NE(box.extra.find("backup"), std::string::npos) << box.extra;
          EXPECT_NE(box.details.find(vxbox::CausedLine(7060401, OsErrorFromErrno(err))), std::string::npos)
              << box.details;
          EXPECT_EQ(box.details.find("[not available]"), std::string::npos) << box.details;
        },
        err);
    EXPECT_GT(told, 1);
    EXPECT_GT(whole, 0);
  }
  FreeErrorNames();
}

}  // namespace

