// Replacing a file in a folder that holds a folder of the same name in another case; names
// that are no file (a pipe) refused.
#include "platform/os/osfile.h"
#include "common/vx_tmp.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ReplaceTwinTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    std::string tmplText = VxTempTemplate("vxrtwin");
    char *tmpl = tmplText.data();
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(ReplaceTwinTest, AFolderTwinIsNotTheFileBeingReplaced) {
  fs::create_directories(dir + "/Notes.txt");
  OsFile tmp;
  ASSERT_EQ(tmp.CreateTempBeside(dir + "/NOTES.TXT"), kOsOk);
  size_t put = 0;
  ASSERT_EQ(tmp.Write("fresh", 5, put), kOsOk);
  const std::string path = tmp.NativePath();
  ASSERT_EQ(tmp.Close(), kOsOk);
  ASSERT_EQ(OsReplaceWith(path, dir + "/NOTES.TXT"), kOsOk);
  EXPECT_TRUE(fs::is_directory(dir + "/Notes.txt"));
  EXPECT_EQ(ReadAll(dir + "/NOTES.TXT"), "fresh");
  // A file twin is still the one replaced.
  std::ofstream(dir + "/notes.txt") << "old";
  OsFile tmp2;
  ASSERT_EQ(tmp2.CreateTempBeside(dir + "/Notes.Txt"), kOsOk);
  ASSERT_EQ(tmp2.Write("newer", 5, put), kOsOk);
  const std::string path2 = tmp2.NativePath();
  ASSERT_EQ(tmp2.Close(), kOsOk);
  ASSERT_EQ(OsReplaceWith(path2, dir + "/notes.txt"), kOsOk);
  EXPECT_EQ(ReadAll(dir + "/notes.txt"), "newer");
  EXPECT_EQ(ReadAll(dir + "/NOTES.TXT"), "fresh");
}

// A named pipe or a socket under a file name is refused at once, whatever the access:
// opening a pipe for reading would wait for a writer that never comes.
struct NoFileTest : ReplaceTwinTest {};

TEST_F(NoFileTest, ANamedPipeIsNoFileToOpen) {
  ASSERT_EQ(::mkfifo((dir + "/PIPE.DAT").c_str(), 0600), 0);
  for (OsAccess access : {kOsRead, kOsWrite, kOsReadWrite}) {
    OsFile f;
    EXPECT_EQ(f.Open(dir + "/PIPE.DAT", access), kOsAccessDenied) << access;
    EXPECT_FALSE(f.IsOpen());
  }
  std::ofstream(dir + "/PLAIN.DAT") << "x";
  OsFile plain;
  ASSERT_EQ(plain.Open(dir + "/PLAIN.DAT", kOsRead), kOsOk);
  char c = 0;
  size_t got = 0;
  EXPECT_EQ(plain.Read(&c, 1, got), kOsOk);
  EXPECT_EQ(c, 'x');
}

}  // namespace
