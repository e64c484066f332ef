// Whole-file routines in folders that hold names differing only in case: the file the
// caller named is the one copied, kept or replaced.
#include "support/HSDsk17.h"
#include "common/vx_tmp.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "support/HSfil2.h"
#include "support/hserr2.h"

namespace fs = std::filesystem;

namespace {
// Runs the copy, backup and rename routines on names that differ only in case, so it needs a file
// system that tells such names apart. Each test builds its twins in a fresh temporary folder,
// calls one routine and reads the files back. The error stack is created before each test and
// freed after it.
std::string ReadAll(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct CaseTwinTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    std::string tmplText = VxTempTemplate("vxtwin");
    // mkdtemp writes the final name over the template, so it needs a buffer it can change.
    char *tmpl = tmplText.data();
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_TRUE(CreateErrorStack());
  }
  void TearDown() override {
    FreeErrorStack();
    fs::remove_all(dir);
  }
  void Write(const std::string &rel, const std::string &text) {
    fs::create_directories(fs::path(dir + "/" + rel).parent_path());
    std::ofstream(dir + "/" + rel, std::ios::binary) << text;
  }
  std::string P(const std::string &rel) { return dir + "/" + rel; }
};

TEST_F(CaseTwinTest, CopyTakesTheSourceAsNamedNotItsTwin) {
  Write("src/data.txt", "named");
  Write("src/DATA.TXT", "twin");
  fs::create_directories(P("dest"));
  ASSERT_EQ(CopyOrDeleteFiles(P("src/data.txt"), P("dest"), "", 0), 0);
  // With no target name given, the copy takes the source's name in capitals.
  EXPECT_EQ(ReadAll(P("dest/DATA.TXT")), "named");
  EXPECT_EQ(ReadAll(P("src/data.txt")), "named");
  EXPECT_EQ(ReadAll(P("src/DATA.TXT")), "twin");
}

TEST_F(CaseTwinTest, CopyGoesIntoTheFolderAsNamedNotItsTwin) {
  Write("src/one.dbf", "1");
  fs::create_directories(P("Backup"));
  fs::create_directories(P("backup"));
  ASSERT_EQ(CopyOrDeleteFiles(P("src/one.dbf"), P("backup"), "", 0), 0);
  EXPECT_EQ(ReadAll(P("backup/ONE.DBF")), "1");
  EXPECT_FALSE(fs::exists(P("Backup/ONE.DBF")));
  // A folder spelled in no case of its own is still found.
  ASSERT_EQ(CopyOrDeleteFiles(P("src/one.dbf"), P("BACKUP"), "two.dbf", 0), 0);
  // Both folders match BACKUP equally well, so either may receive the copy.
  EXPECT_TRUE(fs::exists(P("Backup/TWO.DBF")) || fs::exists(P("backup/TWO.DBF")));
}

TEST_F(CaseTwinTest, BackupKeepsTheFileNotAFolderOfTheSameNameInAnotherCase) {
  Write("data.txt", "old");
  // DATA.TXT matches neither entry exactly, only the file and this folder without regard to case.
  fs::create_directories(P("Data.txt"));
  Write("Data.txt/inside", "x");
  ASSERT_EQ(WriteBufferToFile("new", P("DATA.TXT"), 3, kWriteBackup, false), 0);
  // The new text goes under the spelling on disk, while the backup is named as the caller spelled
  // it.
  EXPECT_EQ(ReadAll(P("data.txt")), "new");
  ASSERT_TRUE(fs::is_regular_file(P("DATA.BAK")));
  EXPECT_EQ(ReadAll(P("DATA.BAK")), "old");
  EXPECT_EQ(ReadAll(P("Data.txt/inside")), "x");
}

TEST_F(CaseTwinTest, RenameToExtensionMovesTheFileNotAFolderTwin) {
  Write("report.txt", "keep me");
  fs::create_directories(P("Report.txt"));
  ASSERT_EQ(RenameToExtension(P("REPORT.TXT"), "OLD"), 0);
  EXPECT_TRUE(fs::is_directory(P("Report.txt")));
  EXPECT_FALSE(fs::exists(P("report.txt")));
  // The renamed file takes the caller's capitals, REPORT, and not the spelling it had on disk.
  ASSERT_TRUE(fs::is_regular_file(P("REPORT.OLD")));
  EXPECT_EQ(ReadAll(P("REPORT.OLD")), "keep me");
}
}  // namespace
