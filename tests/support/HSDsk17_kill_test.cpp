// Whole-file rewrites killed at each of their file changes: the file under its name is always
// the old one or the new one, whole, and a reader finding only the .BAK reads that.
#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/vx_tmp.h"
#include "support/HSDsk17.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HWTEdit2.h"
#include "support/hserr2.h"
#include "tests/common/vx_kill.h"

namespace fs = std::filesystem;

namespace {

struct RewriteKillTest : ::testing::Test {
  std::string dir;
  std::string savedUserData;
  void SetUp() override {
    dir = VxMakeTempFolder("vxrwkill");
    ASSERT_FALSE(dir.empty());
    savedUserData = UserDataDir;
    ASSERT_TRUE(CreateErrorStack());
  }
  void TearDown() override {
    FreeRegistry();
    UserDataDir = savedUserData;
    FreeErrorStack();
    fs::remove_all(dir);
  }
  std::string P(const std::string &name) const { return dir + "/" + name; }
  static int32_t Int(const std::string &name) {
    int32_t n = -1;
    return GetRegistryInt(name, n) ? n : -1;
  }
  static std::string Read(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string &name, const std::string &text) const {
    std::ofstream(P(name), std::ios::binary) << text;
  }
  // The folder holds only the files given.
  void Only(const std::vector<std::pair<std::string, std::string>> &files) const {
    for (const auto &e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    for (const auto &[name, text] : files) Write(name, text);
  }
  // Names left in the folder besides the given ones (temporary files of a killed run).
  std::vector<std::string> Others(const std::vector<std::string> &known) const {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
    }
    return out;
  }
};

// A text big enough that writing it takes more than one call.
std::string Big(char c) { return std::string(300000, c) + "end"; }

TEST_F(RewriteKillTest, ReplacingAFileLeavesTheOldOrTheNewUnderItsName) {
  const std::string oldText = Big('o'), newText = Big('n');
  struct Case {
    int32_t mode;
    bool exists;
  };
  for (const Case c : {Case{kWriteBackup, true}, Case{kWriteNew, true}, Case{kWriteBackup, false},
                       Case{kWriteNew, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.exists ? ", over a file" : ", a new file"));
    const int points = vxkill::KillAtEachFileChange(
        [&] {
          if (c.exists)
            Only({{"DATA.TXT", oldText}, {"DATA.BAK", "older"}});
          else
            Only({{"DATA.BAK", "older"}});
        },
        [&] {
          if (WriteBufferToFile(newText.data(), P("DATA.TXT"), static_cast<int64_t>(newText.size()), c.mode,
                                true) != 0)
            _exit(3);
        },
        [&](int point) {
          SCOPED_TRACE(testing::Message() << "kill point " << point);
          const bool there = fs::exists(P("DATA.TXT"));
          const std::string now = Read(P("DATA.TXT"));
          if (point == 0) {
            EXPECT_EQ(now, newText);
            if (c.mode == kWriteBackup) EXPECT_EQ(Read(P("DATA.BAK")), c.exists ? oldText : "older");
            EXPECT_TRUE(Others({"DATA.TXT", "DATA.BAK"}).empty());
          } else if (c.exists) {
            EXPECT_TRUE(now == oldText || now == newText) << now.size() << " bytes";
          } else {
            EXPECT_TRUE(!there || now == newText) << now.size() << " bytes";
          }
          // The backup is the older one or the old one, never a part of either, never gone.
          const std::string bak = Read(P("DATA.BAK"));
          EXPECT_TRUE(bak == "older" || (c.exists && c.mode == kWriteBackup && bak == oldText)) << bak.size();
          if (point == 0) return;
          // The next save removes what the killed one left beside the file.
          ASSERT_EQ(WriteBufferToFile("next", P("DATA.TXT"), 4, c.mode, true), 0);
          EXPECT_EQ(Others({"DATA.TXT", "DATA.BAK"}), std::vector<std::string>{});
        });
    EXPECT_GE(points, 3);
  }
}

// A disk that fails (EIO) or is full (ENOSPC) at any one change of a save: the result says
// what the disk holds. Success: the new file under the name, the old one as its backup; a
// failure: the old file, and a backup that is a file of its own (never a second name of the
// file under the name, which a later write in place would change with it). Nothing hidden stays.
TEST_F(RewriteKillTest, AFailingDiskLeavesWhatTheResultSays) {
  for (const int err : {EIO, ENOSPC}) {
    SCOPED_TRACE(err);
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          Only({{"DATA.TXT", "old"}, {"DATA.BAK", "older"}});
          ClearErrorStack();
        },
        [&] { return WriteBufferToFile("new", P("DATA.TXT"), 3, kWriteBackup, true); },
        [&](int point, int32_t result) {
          SCOPED_TRACE(testing::Message() << "failing change " << point);
          EXPECT_EQ(Read(P("DATA.TXT")), result == 0 ? "new" : "old");
          const std::string bak = Read(P("DATA.BAK"));
          EXPECT_TRUE(bak == "old" || bak == "older") << bak;
          EXPECT_NE(fs::equivalent(P("DATA.TXT"), P("DATA.BAK")), true);
          EXPECT_EQ(Others({"DATA.TXT", "DATA.BAK"}), std::vector<std::string>{});
          // A write in place afterwards leaves the backup as it was.
          ASSERT_EQ(WriteBufferToFile("X", P("DATA.TXT"), 1, kWriteInPlace, true), 0);
          EXPECT_EQ(Read(P("DATA.BAK")), bak);
        },
        err);
    EXPECT_GE(points, 5);
  }
}

TEST_F(RewriteKillTest, BackupOfALinkedFileIsTheFileItselfAndTheLinkStays) {
  Only({{"REAL.TXT", "old"}});
  fs::create_symlink(P("REAL.TXT"), P("LINK.TXT"));
  ASSERT_EQ(WriteBufferToFile("new", P("LINK.TXT"), 3, kWriteBackup, true), 0);
  EXPECT_TRUE(fs::is_symlink(P("LINK.TXT")));
  EXPECT_EQ(Read(P("LINK.TXT")), "new");
  EXPECT_EQ(Read(P("LINK.BAK")), "old");
  // The backup is a file of its own: the next save does not change it.
  ASSERT_EQ(WriteBufferToFile("newer", P("LINK.TXT"), 5, kWriteNew, true), 0);
  EXPECT_EQ(Read(P("LINK.BAK")), "old");
}

TEST_F(RewriteKillTest, TheBackupIsAFileOfItsOwnAfterTheSave) {
  Only({{"DATA.TXT", "old"}});
  ASSERT_EQ(WriteBufferToFile("new", P("DATA.TXT"), 3, kWriteBackup, true), 0);
  // Appending to the new file leaves the backup as it was.
  ASSERT_EQ(WriteBufferToFile("+", P("DATA.TXT"), 1, kWriteAppend, true), 0);
  EXPECT_EQ(Read(P("DATA.TXT")), "new+");
  EXPECT_EQ(Read(P("DATA.BAK")), "old");
}

TEST_F(RewriteKillTest, RegistrySaveKeepsTheSettingsWhereverItIsKilled) {
  UserDataDir = dir;
  ASSERT_TRUE(CreateRegistry());
  std::string oldFile;
  for (int i = 0; i < 400; ++i) oldFile += "OLD" + std::to_string(1000 + i) + "\t1\t" + std::to_string(i) + "\r\n";
  std::string newFile;
  const int points = vxkill::KillAtEachFileChange(
      [&] { Only({{"VendrixRegistry.txt", oldFile}}); },
      [&] {
        if (!LoadRegistry()) _exit(4);
        PutRegistryInt("NEWENTRY", 7);
        if (!SaveRegistry()) _exit(3);
      },
      [&](int point) {
        SCOPED_TRACE(testing::Message() << "kill point " << point);
        // The next start reads every old entry, and after a whole save the new one too.
        ASSERT_TRUE(LoadRegistry());
        for (int i : {0, 199, 399}) EXPECT_EQ(Int("OLD" + std::to_string(1000 + i)), i);
        const std::string now = Read(P("VendrixRegistry.txt"));
        EXPECT_TRUE(now == oldFile || now.find("NEWENTRY\t1\t7\r\n") != std::string::npos);
        if (point == 0) {
          EXPECT_EQ(Int("NEWENTRY"), 7);
          EXPECT_EQ(Read(P("VendrixRegistry.BAK")), oldFile);
        }
      });
  EXPECT_GE(points, 3);
}

TEST_F(RewriteKillTest, RegistryFoundOnlyAsBakIsReadAndSavedWhole) {
  UserDataDir = dir;
  ASSERT_TRUE(CreateRegistry());
  // What a save killed between its two renames in an older release left.
  Only({{"VendrixRegistry.BAK", "KEPT\t1\t42\r\n"}});
  ASSERT_TRUE(LoadRegistry());
  EXPECT_EQ(Int("KEPT"), 42);
  PutRegistryInt("MORE", 1);
  ASSERT_TRUE(SaveRegistry());
  EXPECT_EQ(Read(P("VendrixRegistry.txt")), "KEPT\t1\t42\r\nMORE\t1\t1\r\n");
  EXPECT_EQ(Read(P("VendrixRegistry.BAK")), "KEPT\t1\t42\r\n");
  // With the file there, the .BAK is not read.
  Write("VendrixRegistry.BAK", "OTHER\t1\t5\r\n");
  ASSERT_TRUE(LoadRegistry());
  EXPECT_EQ(Int("OTHER"), -1);
  EXPECT_EQ(Int("MORE"), 1);
}

TEST_F(RewriteKillTest, EditorSaveLeavesTheOldOrTheNewText) {
  const std::string oldText = "before\r\nthe save";
  EditLines lines;
  for (int i = 0; i < 3000; ++i) lines.push_back("line " + std::to_string(i));
  const int points = vxkill::KillAtEachFileChange(
      [&] { Only({{"NOTES.TXT", oldText}}); },
      [&] {
        if (!SaveMemoFile(P("NOTES.TXT"), lines, nullptr)) _exit(3);
      },
      [&](int point) {
        SCOPED_TRACE(testing::Message() << "kill point " << point);
        EditLines now;
        const std::string raw = Read(P("NOTES.TXT"));
        ASSERT_TRUE(LoadMemoFile(P("NOTES.TXT"), now, nullptr, false));
        if (raw == oldText) {
          EXPECT_NE(point, 0);
          EXPECT_EQ(now, (EditLines{"before", "the save"}));
        } else {
          EXPECT_EQ(now, lines);
        }
        if (point == 0) EXPECT_EQ(Read(P("NOTES.BAK")), oldText);
      });
  EXPECT_GE(points, 3);
}

}  // namespace
