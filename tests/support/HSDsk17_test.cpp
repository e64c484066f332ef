#include "support/HSDsk17.h"
#include "common/vx_tmp.h"
#include "common/vx_file_size_limit.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/HSfil2.h"
#include "support/hserr2.h"
#include "support/HSstr1.h"
#include "tests/common/vx_kill.h"

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct DiskTest : ::testing::Test {
  std::string dir;
  std::string oldCwd;
  void SetUp() override {
    std::string tmplText = VxTempTemplate("vxdsk");
    char *tmpl = tmplText.data();
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    oldCwd = fs::current_path();
    ASSERT_TRUE(CreateErrorStack());
    ReadByteLimit = 0;
  }
  void TearDown() override {
    FreeErrorStack();
    fs::current_path(oldCwd);
    fs::remove_all(dir);
  }
  void Write(const std::string &rel, const std::string &text) {
    fs::create_directories(fs::path(dir + "/" + rel).parent_path());
    std::ofstream(dir + "/" + rel, std::ios::binary) << text;
  }
  std::string P(const std::string &rel) { return dir + "/" + rel; }
  // Hidden temporary files left in the folder.
  int Leftovers() {
    int n = 0;
    for (auto &e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind(".~", 0) == 0;
    return n;
  }
};

TEST_F(DiskTest, WriteModesOverAnExistingFile) {
  const std::string old(100, 'o');
  struct Case {
    int32_t mode;
    int32_t result;
    std::string content;
  } cases[] = {
      {0, 0, old + "NEWNEWNEW!"},
      {1, 0, "NEWNEWNEW!"},
      {7, 0, "NEWNEWNEW!"},
      {2, 0, "NEWNEWNEW!"},
      {3, 3030101, old},
      {4, 0, "NEWNEWNEW!" + std::string(90, 'o')},
  };
  for (const auto &c : cases) {
    Write("data.txt", old);
    fs::remove(P("DATA.BAK"));
    EXPECT_EQ(WriteBufferToFile("NEWNEWNEW!", P("DATA.TXT"), 10, c.mode, false), c.result) << c.mode;
    // The file keeps its name on disk; the backup is named as the caller spells it.
    EXPECT_EQ(ReadAll(P("data.txt")), c.content) << c.mode;
    EXPECT_FALSE(fs::exists(P("DATA.TXT"))) << "a second file beside the first, mode " << c.mode;
    EXPECT_EQ(fs::exists(P("DATA.BAK")), c.mode == 2) << c.mode;
    if (c.mode == 2) EXPECT_EQ(ReadAll(P("DATA.BAK")), old);
    EXPECT_EQ(Leftovers(), 0);
  }
}

TEST_F(DiskTest, AMissingOrEmptyFileIsCreatedWhateverTheMode) {
  for (int32_t mode : {0, 1, 2, 3, 4}) {
    fs::remove(P("NEW.TXT"));
    EXPECT_EQ(WriteBufferToFile("abc", P("NEW.TXT"), 3, mode, false), 0) << mode;
    EXPECT_EQ(ReadAll(P("NEW.TXT")), "abc");
    Write("EMPTY.TXT", "");
    EXPECT_EQ(WriteBufferToFile("abc", P("empty.txt"), 3, mode, false), 0) << mode;
    EXPECT_EQ(ReadAll(P("EMPTY.TXT")), "abc");
  }
  EXPECT_FALSE(fs::exists(P("NEW.BAK")));
  EXPECT_FALSE(fs::exists(P("EMPTY.BAK")));
  // No bytes: the file is only prepared as the mode says.
  Write("keep.txt", "keep");
  EXPECT_EQ(WriteBufferToFile(nullptr, P("keep.txt"), 0, 0, false), 0);
  EXPECT_EQ(ReadAll(P("keep.txt")), "keep");
  EXPECT_EQ(WriteBufferToFile(nullptr, P("keep.txt"), 0, 1, false), 0);
  EXPECT_EQ(ReadAll(P("keep.txt")), "");
}

TEST_F(DiskTest, ModeTwoReplacesAnOlderBackup) {
  Write("DATA.TXT", "first");
  Write("data.bak", "ancient");
  ASSERT_EQ(WriteBufferToFile("second", P("DATA.TXT"), 6, 2, false), 0);
  EXPECT_EQ(ReadAll(P("DATA.TXT")), "second");
  EXPECT_EQ(ReadAll(P("DATA.BAK")), "first");
  EXPECT_FALSE(fs::exists(P("data.bak")));
  ASSERT_EQ(WriteBufferToFile("third", P("data.txt"), 5, 2, false), 0);
  EXPECT_EQ(ReadAll(P("DATA.TXT")), "third");
  EXPECT_EQ(ReadAll(P("data.BAK")), "second");
  EXPECT_FALSE(fs::exists(P("DATA.BAK")));
}

TEST_F(DiskTest, ChecksTheNameUnlessTold) {
  EXPECT_EQ(WriteBufferToFile("x", P("long file name.text"), 1, 1, false), 2010201);
  EXPECT_EQ(WriteBufferToFile("x", P("long file name.text"), 1, 1, true), 0);
  EXPECT_EQ(WriteBufferToFile("x", P("none/x.txt"), 1, 1, false), 2020203);
  EXPECT_EQ(LastIOResult, 3);
}

TEST_F(DiskTest, AFailedBackupLeavesTheFileAlone) {
  Write("DATA.TXT", "precious");
  fs::create_directories(P("DATA.BAK/inside"));  // a folder where the backup should go
  EXPECT_EQ(RenameToExtension(P("DATA.TXT"), "BAK"), 3010103);
  EXPECT_NE(LastIOResult, 0);
  EXPECT_EQ(WriteBufferToFile("new", P("DATA.TXT"), 3, 2, false), 3010103);
  EXPECT_EQ(ReadAll(P("DATA.TXT")), "precious");
  EXPECT_TRUE(fs::is_directory(P("DATA.BAK/inside")));
  EXPECT_EQ(Leftovers(), 0);
}

TEST_F(DiskTest, AFailedWriteKeepsTheOldContent) {
  const std::string old(1000, 'o');
  const std::string big(20000, 'n');
  for (int32_t mode : {1, 2}) {
    Write("data.txt", old);
    fs::remove(P("data.BAK"));
    {
      FileSizeLimit limit(4096);
      EXPECT_EQ(WriteBufferToFile(big.data(), P("DATA.TXT"), big.size(), mode, false), 2130203) << mode;
    }
    EXPECT_EQ(LastIOResult, 112);
    EXPECT_EQ(ReadAll(P("data.txt")), old) << mode;
    EXPECT_FALSE(fs::exists(P("data.BAK"))) << mode;
    EXPECT_EQ(Leftovers(), 0);
  }
  // A failed append goes back to the old end.
  Write("data.txt", old);
  {
    FileSizeLimit limit(4096);
    EXPECT_EQ(WriteBufferToFile(big.data(), P("DATA.TXT"), big.size(), 0, false), 2130203);
  }
  EXPECT_EQ(ReadAll(P("data.txt")), old);
}

TEST_F(DiskTest, ReplacingKeepsThePermissionsOfTheFile) {
  Write("data.txt", "old");
  fs::permissions(P("data.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(WriteBufferToFile("new", P("DATA.TXT"), 3, 1, false), 0);
  EXPECT_EQ(fs::status(P("data.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DiskTest, RenameToExtensionCases) {
  fs::current_path(dir);
  Write("PRN", "printer");
  EXPECT_EQ(RenameToExtension("PRN", "BAK"), 0);
  EXPECT_TRUE(fs::exists(P("PRN")));
  EXPECT_FALSE(fs::exists(P("PRN.BAK")));

  // A missing file: nothing moves, and an older copy is not thrown away.
  Write("GONE.BAK", "last copy");
  EXPECT_EQ(RenameToExtension("GONE.TXT", "BAK"), 0);
  EXPECT_EQ(LastIOResult, 2);
  EXPECT_EQ(ReadAll(P("GONE.BAK")), "last copy");

  Write("A.TXT", "a");
  EXPECT_EQ(RenameToExtension("A.TXT", "BAKUP"), 0);  // cut to three characters
  EXPECT_EQ(ReadAll(P("A.BAK")), "a");

  // The file already has the extension (in any case): it stays.
  Write("X.BAK", "x");
  EXPECT_EQ(RenameToExtension("x.bak", "BAK"), 0);
  EXPECT_EQ(ReadAll(P("X.BAK")), "x");
}

TEST_F(DiskTest, ReadFileToBufferWindows) {
  std::string content(1250, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  Write("recs.dat", content);
  std::string buf(2000, '\0');
  int64_t offset = 1000;
  int32_t read = -1;
  ASSERT_EQ(ReadFileToBuffer(buf.data(), buf.size(), P("RECS.DAT"), 100, 5, offset, read, false), 0);
  EXPECT_EQ(read, 3);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(buf.substr(0, 250), content.substr(1000));

  offset = 200;
  ASSERT_EQ(ReadFileToBuffer(buf.data(), buf.size(), P("recs.dat"), 100, 5, offset, read, false), 0);
  EXPECT_EQ(read, 5);
  EXPECT_EQ(offset, 700);
  EXPECT_EQ(buf.substr(0, 500), content.substr(200, 500));

  offset = 0;
  ASSERT_EQ(ReadFileToBuffer(buf.data(), buf.size(), P("recs.dat"), 100, 0, offset, read, false), 0);
  EXPECT_EQ(read, 13);
  EXPECT_EQ(buf.substr(0, 1250), content);

  offset = 5000;  // beyond the end: nothing to read
  ASSERT_EQ(ReadFileToBuffer(buf.data(), buf.size(), P("recs.dat"), 100, 5, offset, read, false), 0);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(offset, 0);
}

TEST_F(DiskTest, ReadFileToBufferRefusals) {
  Write("recs.dat", std::string(1250, 'r'));
  std::string buf(2000, '-');
  int64_t offset = 0;
  int32_t read = 0;
  EXPECT_EQ(ReadFileToBuffer(buf.data(), buf.size(), P("recs.dat"), 0, 5, offset, read, false), 3020101);
  ReadByteLimit = 1000;
  EXPECT_EQ(ReadFileToBuffer(buf.data(), buf.size(), P("recs.dat"), 10, 0, offset, read, false), 3020201);
  EXPECT_EQ(ReadByteLimit, 0);
  EXPECT_EQ(buf, std::string(2000, '-'));
  ReadByteLimit = 1250;
  EXPECT_EQ(ReadFileToBuffer(buf.data(), buf.size(), P("recs.dat"), 10, 0, offset, read, false), 0);
  EXPECT_EQ(ReadByteLimit, 0);
  // The buffer is too small for the whole file: nothing is read past it.
  std::string small(1000, '-');
  EXPECT_EQ(ReadFileToBuffer(small.data(), small.size(), P("recs.dat"), 10, 0, offset, read, false), 3020301);
  EXPECT_EQ(small, std::string(1000, '-'));
  EXPECT_EQ(ReadFileToBuffer(buf.data(), buf.size(), P("none.dat"), 10, 0, offset, read, false), 2040203);
  offset = -5;
  EXPECT_EQ(ReadFileToBuffer(buf.data(), buf.size(), P("recs.dat"), 10, 1, offset, read, false), 2090101);
}

TEST_F(DiskTest, DeleteByMaskTakesMatchingFilesOnly) {
  Write("A/one.dbf", "1");
  Write("A/TWO.DBF", "2");
  Write("A/three.txt", "3");
  fs::create_directories(P("A/folder.dbf"));
  std::string src = "C:" + dir + "\\a\\*.DBF";
  EXPECT_EQ(CopyOrDeleteFiles(src, "", "", 0), 0);
  EXPECT_FALSE(fs::exists(P("A/one.dbf")));
  EXPECT_FALSE(fs::exists(P("A/TWO.DBF")));
  EXPECT_TRUE(fs::exists(P("A/three.txt")));
  EXPECT_TRUE(fs::is_directory(P("A/folder.dbf")));
  EXPECT_EQ(CopyOrDeleteFiles(P("A/missing.txt"), "", "", 0), 0);  // passed over
  EXPECT_EQ(CopyOrDeleteFiles(P("A/THREE.TXT"), "", "", 0), 0);
  EXPECT_FALSE(fs::exists(P("A/three.txt")));
  EXPECT_FALSE(ErrorPending());
}

// A file to delete that is there but cannot be opened for reading (a failing disk, no read
// right) is still deleted or the delete is told failed: never passed over as a missing one.
TEST_F(DiskTest, AFileThatCannotBeReadIsDeletedOrTold) {
  for (const bool byMask : {false, true})
    for (const int err : {EIO, EACCES}) {
      SCOPED_TRACE(std::to_string(byMask) + " " + std::to_string(err));
      vxkill::FailAtEachRead(
          [&] {
            Write("A/one.dbf", "1");
            ClearErrorStack();
          },
          [&] { return CopyOrDeleteFiles(byMask ? P("A/*.dbf") : P("A/one.dbf"), "", "", 0); },
          [&](int point, int32_t result) {
            SCOPED_TRACE(point);
            if (result == 0) EXPECT_FALSE(fs::exists(P("A/one.dbf")));
            else EXPECT_TRUE(ErrorPending());
          },
          err, 200);
    }
  // A folder of the name is passed over as before.
  fs::create_directories(P("A/folder.dbf"));
  EXPECT_EQ(CopyOrDeleteFiles(P("A/folder.dbf"), "", "", 0), 0);
  EXPECT_TRUE(fs::is_directory(P("A/folder.dbf")));
}

TEST_F(DiskTest, CopyByMaskAndByName) {
  Write("src/one.dbf", "1");
  Write("src/two.dbf", "2");
  fs::create_directories(P("src/sub.dbf"));
  fs::create_directories(P("Dest"));
  ASSERT_EQ(CopyOrDeleteFiles(P("src/*.dbf"), P("dest"), "", 0), 0);
  EXPECT_EQ(ReadAll(P("Dest/ONE.DBF")), "1");
  EXPECT_EQ(ReadAll(P("Dest/TWO.DBF")), "2");
  ASSERT_EQ(CopyOrDeleteFiles(P("src/one.dbf"), P("dest/"), "renamed.dbf", 0), 0);
  EXPECT_EQ(ReadAll(P("Dest/RENAMED.DBF")), "1");
  // Target folder ".\" means the current folder.
  fs::current_path(dir);
  ASSERT_EQ(CopyOrDeleteFiles("src\\two.dbf", ".\\", "COPY.DBF", 0), 0);
  EXPECT_EQ(ReadAll(P("COPY.DBF")), "2");
  EXPECT_TRUE(fs::exists(P("src/one.dbf")));
}

// Names listed in the current folder are names inside it: "a:NAME" is no drive and never
// leads to a file NAME in the root, neither for a copy nor for a delete.
TEST_F(DiskTest, ListedNamesInTheCurrentFolderAreNeverReadAsDrives) {
  const std::string inRoot = "vxdsk_root_" + std::to_string(::getpid()) + ".txt";
  const bool rootWritable = ::access("/", W_OK) == 0;
  if (rootWritable) std::ofstream("/" + inRoot, std::ios::binary) << "root";
  Write("here/a:" + inRoot, "listed");
  Write("here/C:notes.txt", "notes");
  Write("here/plain.txt", "plain");
  fs::create_directories(P("dest"));
  fs::current_path(P("here"));
  ASSERT_EQ(CopyOrDeleteFiles("*.txt", P("dest"), "", 0), 0);
  EXPECT_EQ(ReadAll(P("dest/A:" + UpperCopy(inRoot))), "listed");
  EXPECT_EQ(ReadAll(P("dest/C:NOTES.TXT")), "notes");
  EXPECT_EQ(ReadAll(P("dest/PLAIN.TXT")), "plain");
  ASSERT_EQ(CopyOrDeleteFiles("*.txt", "", "", 0), 0);
  EXPECT_TRUE(fs::is_empty(P("here")));
  if (rootWritable) {
    EXPECT_EQ(ReadAll("/" + inRoot), "root");
    fs::remove("/" + inRoot);
  }
  EXPECT_FALSE(ErrorPending());
}

TEST_F(DiskTest, CopyOntoAnExistingTargetFailsUnlessOverwriting) {
  Write("src/one.dbf", "new");
  Write("dest/ONE.DBF", "old");
  EXPECT_EQ(CopyOrDeleteFiles(P("src/one.dbf"), P("dest"), "", 0), 3040101);
  EXPECT_EQ(ReadAll(P("dest/ONE.DBF")), "old");
  ASSERT_TRUE(ErrorPending());
  const ErrorEntry &e = ErrorSlot(1);
  EXPECT_EQ(e.id, 3040101);
  EXPECT_EQ(e.extra.substr(0, 3), "80/");
  EXPECT_NE(e.extra.find("->"), std::string::npos);
  ClearErrorStack();
  EXPECT_EQ(CopyOrDeleteFiles(P("src/one.dbf"), P("dest"), "", 1), 0);
  EXPECT_EQ(ReadAll(P("dest/ONE.DBF")), "new");
  EXPECT_EQ(CopyOrDeleteFiles(P("src/none.dbf"), P("dest"), "", 1), 3040101);
  EXPECT_EQ(ErrorSlot(1).extra.substr(0, 2), "2/");
}

TEST_F(DiskTest, CopyWalkStopsAtTheFirstFailure) {
  Write("src/a.dbf", "a");
  Write("src/b.dbf", "b");
  Write("src/c.dbf", "c");
  Write("dest/B.DBF", "old");
  EXPECT_EQ(CopyOrDeleteFiles(P("src/*.dbf"), P("dest"), "", 0), 3040101);
  EXPECT_TRUE(fs::exists(P("dest/A.DBF")));
  EXPECT_EQ(ReadAll(P("dest/B.DBF")), "old");
  EXPECT_FALSE(fs::exists(P("dest/C.DBF")));
}
}  // namespace

namespace {

// Copying by a mask with each lookup failing in turn (the folder not readable, an entry not to be
// looked at): an error naming where, or every file copied; never success with files left out.
TEST_F(DiskTest, CopyByMaskWithAFailedLookIsAnErrorNotFewerFiles) {
  for (const char *n : {"a.dbf", "b.dbf", "c.dbf"}) Write(std::string("src/") + n, n);
  int copied = 0, failed = 0;
  vxkill::FailAtEachLookup(
      [&] {
        fs::remove_all(P("dest"));
        fs::create_directories(P("dest"));
        ClearErrorStack();
      },
      [&] { return CopyOrDeleteFiles(P("src/*.DBF"), P("dest"), "", 0); },
      [&](int point, int32_t r) {
        size_t there = 0;
        for (auto &e : fs::directory_iterator(P("dest"))) there += e.path().filename().string()[0] != '.';
        if (r == 0) {
          ++copied;
          EXPECT_EQ(there, 3u) << point;
        } else {
          ++failed;
          EXPECT_EQ(r, 3040101) << point;
        }
      },
      EIO);
  EXPECT_GT(copied, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace

namespace {
// A name that is a link to a file not there yet: the file is made where the link leads and the
// link stays, as with a file that is there; a plain file in the link's place would hold the data
// where the person's link no longer leads. A link into a folder that is not there is told and
// left as it was.
TEST_F(DiskTest, ALinkToAFileNotThereYetStaysALink) {
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, std::string>> links;  // link -> what it names, from dir
    std::string end;                                          // the file the links lead to, from dir
    bool made;
  };
  const Case cases[] = {
      {"relative", {{"OUT.HTM", "shared/out.htm"}}, "shared/out.htm", true},
      {"absolute", {{"OUT.HTM", "@/shared/out.htm"}}, "shared/out.htm", true},
      {"two links", {{"OUT.HTM", "mid.htm"}, {"mid.htm", "../x/shared/out.htm"}}, "shared/out.htm", true},
      {"into a folder not there", {{"OUT.HTM", "gone/out.htm"}}, "gone/out.htm", false},
  };
  const std::string text = "<html>new</html>\r\n";
  for (const Case &c : cases) {
    for (const int32_t mode : {kWriteNew, kWriteBackup}) {
      SCOPED_TRACE(std::string(c.what) + " mode " + std::to_string(mode));
      fs::remove_all(dir);
      fs::create_directories(dir + "/x/shared");
      std::vector<std::string> targets;
      for (const auto &[link, to] : c.links) {
        const std::string t = to[0] == '@' ? dir + "/x" + to.substr(1) : to;
        fs::create_symlink(t, dir + "/x/" + link);
        targets.push_back(t);
      }
      ClearErrorStack();
      const int32_t r = WriteBufferToFile(text.data(), dir + "/x/OUT.HTM", static_cast<int64_t>(text.size()), mode, true);
      for (size_t i = 0; i < c.links.size(); ++i) {
        const std::string link = dir + "/x/" + c.links[i].first;
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link << " is no link";
        EXPECT_EQ(fs::read_symlink(link).string(), targets[i]);
      }
      if (c.made) {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(ReadAll(dir + "/x/" + c.end), text);
      } else {
        EXPECT_NE(r, 0);
        EXPECT_FALSE(fs::exists(dir + "/x/" + c.end));
      }
      // Nothing left beside the links or the file.
      size_t entries = 0;
      for (const auto &e : fs::recursive_directory_iterator(dir + "/x")) {
        entries += !e.is_directory();
        EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();
      }
      EXPECT_EQ(entries, c.links.size() + (c.made ? 1 : 0));
    }
  }
}
}  // namespace
