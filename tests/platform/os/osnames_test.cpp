/*
 * Checks how file names written the DOS way, with drives, backslashes and any letter case, are
 * matched to names on a case-sensitive disk. The pure string tests cover character conversion,
 * masks and native form without touching a folder. The others put files into a fresh temporary
 * folder with an exact spelling through the standard library, call the Os functions with a
 * different spelling, then check the result code and look at the disk again through the standard
 * library. That way the functions under test are seldom their own witness.
 */
#include "platform/os/osnames.h"
#include "common/vx_tmp.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/os/osfile.h"

namespace fs = std::filesystem;

namespace {
struct OsNamesTest : ::testing::Test {
  std::string dir;  // native, no trailing '/'
  void SetUp() override {
    std::string tmplText = VxTempTemplate("vxos");
    // mkdtemp writes the final name into this buffer, so tmplText has to live until dir has copied
    // it.
    char *tmpl = tmplText.data();
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string &rel, const std::string &text) {
    fs::create_directories(fs::path(dir + "/" + rel).parent_path());
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the next call looks at it.
    std::ofstream(dir + "/" + rel, std::ios::binary) << text;
  }
  // A file that cannot be opened also reads as an empty string, so an expected "" says nothing
  // about whether the file exists.
  std::string Read(const std::string &native) {
    std::ifstream in(native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The folder as a Windows-style name with a drive and backslashes.
  std::string WinDir() {
    // With dir "/tmp/x" this gives "C:\tmp\x", so a lookup has to drop the drive and turn the
    // separators before it can match anything.
    std::string s = "C:" + dir;
    for (char &c : s)
      if (c == '/') c = '\\';
    return s;
  }
};

TEST(OsNames, AnsiUtf8RoundTripsEveryByte) {
  std::string all;
  // Starts at 1 to leave out the NUL byte. The range includes 0x81, 0x8D, 0x8F, 0x90 and 0x9D,
  // which have no character in Windows-1252 but must still come back unchanged.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  std::string back;
  ASSERT_TRUE(OsUtf8ToAnsi(OsAnsiToUtf8(all), back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(OsAnsiToUtf8("\x80\xE4"), "\xE2\x82\xAC\xC3\xA4");  // euro sign, a umlaut
  EXPECT_FALSE(OsUtf8ToAnsi("\xE4\xB8\xAD", back));               // CJK: no Windows-1252 form
  // 0xFF cannot occur in UTF-8, so malformed input is refused just like a character without an
  // ANSI form.
  EXPECT_FALSE(OsUtf8ToAnsi("\xFF", back));
}

// "*.*" also takes names without a dot, a closing dot asks for a name without an extension, and an
// empty mask takes everything. "?" stands for exactly one character: against "tble.dbf" it uses up
// the "b", and the mask's "B" then meets "l". Case folding goes beyond ASCII, as 0xE4 and 0xC4 are
// the two cases of one letter.
TEST(OsNames, MasksMatchCaseBlind) {
  struct Case {
    const char *mask, *name;
    bool match;
  } cases[] = {
      {"*.DBF", "table.dbf", true},   {"*.DBF", "TABLE.DBX", false}, {"*.prf", "Start.PRF", true},
      {"T?BLE.*", "table.dbf", true}, {"T?BLE.*", "tble.dbf", false}, {"*.*", "README", true},
      {"*.*", "a.b.c", true},         {"READ*.", "readme", true},     {"*.", "a.txt", false},
      {"*", ".hidden", true},         {"A*B*C", "axxbyyc", true},     {"A*B*C", "axxbyy", false},
      {"\xE4*", "\xC4rger", true},    {"", "anything", true},
  };
  for (const auto &c : cases) EXPECT_EQ(OsMaskMatch(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST(OsNames, NativeFormDropsDriveAndTurnsSeparators) {
  EXPECT_EQ(OsNativeForm("C:\\DATA\\ABC.DBF"), "/DATA/ABC.DBF");
  // A drive without a separator after it still leads to the root; no current folder per drive is
  // kept.
  EXPECT_EQ(OsNativeForm("d:relative.txt"), "/relative.txt");
  EXPECT_EQ(OsNativeForm("sub\\x.txt"), "sub/x.txt");
  EXPECT_EQ(OsNativeForm(".\\x.txt"), "x.txt");
  EXPECT_EQ(OsNativeForm("a\\\\b/"), "a/b");
}

TEST_F(OsNamesTest, ExistingNamesAreFoundWhateverTheirCase) {
  Write("Data/Sub/x.dbf", "1");
  Write("Data/Morvanta.APP", "2");
  std::string n;
  ASSERT_EQ(OsResolveExisting(WinDir() + "\\DATA\\SUB\\X.DBF", n), kOsOk);
  EXPECT_EQ(n, dir + "/Data/Sub/x.dbf");
  ASSERT_EQ(OsResolveExisting(dir + "/data/MORVANTA.APP", n, OsWant::File), kOsOk);
  EXPECT_EQ(n, dir + "/Data/Morvanta.APP");
  ASSERT_EQ(OsResolveExisting(WinDir() + "\\data\\", n, OsWant::Folder), kOsOk);
  EXPECT_EQ(n, dir + "/Data");
  // The two codes tell where the search ended: the folder is there but the last name is not, or a
  // folder on the way is missing.
  EXPECT_EQ(OsResolveExisting(dir + "/data/none.dbf", n), kOsFileNotFound);
  EXPECT_EQ(OsResolveExisting(dir + "/nofolder/x.dbf", n), kOsPathNotFound);
}

TEST_F(OsNamesTest, RelativeNamesCountFromTheCurrentFolder) {
  Write("Data/x.dbf", "1");
  // The current folder belongs to the whole process, so it is saved here and put back at the end,
  // before TearDown removes the folder.
  const std::string old = OsCurrentFolder();
  ASSERT_EQ(OsChangeFolder(WinDir() + "\\DATA"), kOsOk);
  std::string n;
  EXPECT_EQ(OsResolveExisting("X.DBF", n), kOsOk);
  // A relative name stays relative; only its spelling is corrected.
  EXPECT_EQ(n, "x.dbf");
  EXPECT_EQ(OsResolveExisting("..\\data\\X.DBF", n), kOsOk);
  ASSERT_EQ(OsChangeFolder(old), kOsOk);
}

TEST_F(OsNamesTest, AFolderIsNeverTakenForAFile) {
  fs::create_directories(dir + "/x.dbf");
  std::string n;
  // The name exists but is a folder, so the answer is access denied and not file not found.
  EXPECT_EQ(OsResolveExisting(dir + "/X.DBF", n, OsWant::File), kOsAccessDenied);
  EXPECT_FALSE(OsFileExists(dir + "/x.dbf"));
  OsFile f;
  EXPECT_EQ(f.Open(dir + "/x.dbf", kOsRead), kOsAccessDenied);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Create(dir + "/X.DBF"), kOsAccessDenied);
  EXPECT_EQ(OsDeleteFile(dir + "/x.dbf"), kOsAccessDenied);
  EXPECT_TRUE(fs::is_directory(dir + "/x.dbf"));
  // A file of another case beside the folder is the one a file lookup takes.
  Write("X.DBF", "file");
  // The folder has exactly the spelling asked for, yet the file wins because the caller wants a
  // file.
  ASSERT_EQ(OsResolveExisting(dir + "/x.dbf", n, OsWant::File), kOsOk);
  EXPECT_EQ(n, dir + "/X.DBF");
}

TEST_F(OsNamesTest, NewFilesGetTheNameAsSpelledInsideExistingFolders) {
  fs::create_directories(dir + "/Data");
  Write("Data/old.txt", "old");
  OsFile f;
  ASSERT_EQ(f.Create(WinDir() + "\\DATA\\NewFile.TXT"), kOsOk);
  // The folder part takes the spelling on disk, while the new last part keeps the caller's.
  EXPECT_EQ(f.NativePath(), dir + "/Data/NewFile.TXT");
  f.Close();
  // An existing file of another case is replaced, not doubled.
  ASSERT_EQ(f.Create(dir + "/DATA/OLD.TXT"), kOsOk);
  EXPECT_EQ(f.NativePath(), dir + "/Data/old.txt");
  f.Close();
  EXPECT_EQ(Read(dir + "/Data/old.txt"), "");
  EXPECT_FALSE(fs::exists(dir + "/Data/OLD.TXT"));
  EXPECT_EQ(f.Create(dir + "/missing/new.txt"), kOsPathNotFound);
}

TEST_F(OsNamesTest, NamesOutsideWindows1252AreListedAndFoundAgain) {
  Write("\xE4\xB8\xAD.txt", "cjk");
  Write("\xC3\xA4rger.txt", "umlaut");
  std::vector<OsDirEntry> list;
  ASSERT_EQ(OsListFolder(dir, "*.TXT", list), kOsOk);
  ASSERT_EQ(list.size(), 2u);
  // Whatever form the listing gives a name, that same form must open the file again.
  for (const auto &e : list) {
    OsFile f;
    EXPECT_EQ(f.Open(dir + "/" + e.name, kOsRead), kOsOk) << e.name;
  }
  EXPECT_TRUE(OsFileExists(dir + "/\xC4RGER.TXT"));  // upper case in Windows-1252
  EXPECT_TRUE(OsFileExists(dir + "/\xE4\xB8\xAD.TXT"));  // its bytes, ASCII letters case-blind
}

TEST_F(OsNamesTest, ListingTakesMaskAndSkipsDotEntries) {
  Write("a.dbf", "12");
  Write("B.DBF", "1");
  Write("c.txt", "");
  fs::create_directories(dir + "/sub.dbf");
  std::vector<OsDirEntry> list;
  ASSERT_EQ(OsListFolder(WinDir() + "\\", "*.DBF", list), kOsOk);
  ASSERT_EQ(list.size(), 3u);
  // "B" (0x42) comes before "a" (0x61), so the listing order is not case-blind even though the
  // mask is.
  EXPECT_EQ(list[0].name, "B.DBF");
  EXPECT_EQ(list[1].name, "a.dbf");
  EXPECT_EQ(list[1].size, 2);
  EXPECT_TRUE(list[2].isFolder);
  EXPECT_EQ(OsListFolder(dir + "/none", "*", list), kOsPathNotFound);
}

TEST_F(OsNamesTest, RenameRefusesAnExistingTargetButChangesCase) {
  Write("a.txt", "a");
  Write("b.txt", "b");
  // Both names are matched without regard to case, so B.TXT meets b.txt and the rename is refused.
  EXPECT_EQ(OsRenameFile(dir + "/A.TXT", dir + "/B.TXT"), kOsAlreadyExists);
  EXPECT_EQ(Read(dir + "/b.txt"), "b");
  // Here the target matches only the source itself, which must not count as a collision.
  ASSERT_EQ(OsRenameFile(dir + "/a.txt", dir + "/A.TXT"), kOsOk);
  EXPECT_TRUE(fs::exists(dir + "/A.TXT"));
  EXPECT_FALSE(fs::exists(dir + "/a.txt"));
  ASSERT_EQ(OsRenameFile(dir + "/A.TXT", dir + "/C.TXT"), kOsOk);
  EXPECT_EQ(Read(dir + "/C.TXT"), "a");
  EXPECT_EQ(OsRenameFile(dir + "/none", dir + "/D.TXT"), kOsFileNotFound);
}

TEST_F(OsNamesTest, CopyKeepsPermissionsAndTimeAndRefusesExistingTarget) {
  Write("src.txt", "content");
  chmod((dir + "/src.txt").c_str(), 0640);
  // Two days back, so a copy stamped with the time of copying would not pass the comparison below.
  fs::last_write_time(dir + "/src.txt", fs::file_time_type::clock::now() - std::chrono::hours(48));
  ASSERT_EQ(OsCopyFile(dir + "/SRC.TXT", dir + "/COPY.TXT", true), kOsOk);
  EXPECT_EQ(Read(dir + "/COPY.TXT"), "content");
  EXPECT_EQ(fs::status(dir + "/COPY.TXT").permissions(), fs::status(dir + "/src.txt").permissions());
  EXPECT_EQ(fs::last_write_time(dir + "/COPY.TXT"), fs::last_write_time(dir + "/src.txt"));
  Write("other.txt", "other");
  // With true as the last argument an existing target is refused, even one spelled differently;
  // with false its content is replaced.
  EXPECT_EQ(OsCopyFile(dir + "/other.txt", dir + "/copy.txt", true), kOsFileExists);
  EXPECT_EQ(Read(dir + "/COPY.TXT"), "content");
  ASSERT_EQ(OsCopyFile(dir + "/other.txt", dir + "/copy.txt", false), kOsOk);
  EXPECT_EQ(Read(dir + "/COPY.TXT"), "other");
  EXPECT_EQ(OsCopyFile(dir + "/none.txt", dir + "/x.txt", false), kOsFileNotFound);
  // No temporary file is left behind.
  int count = 0;
  // Adds one for each name that begins with a dot, since hidden names are the ones counted as
  // leftovers.
  for (auto &e : fs::directory_iterator(dir)) count += e.path().filename().string()[0] == '.';
  EXPECT_EQ(count, 0);
}

TEST_F(OsNamesTest, MakeFolderWithParents) {
  // Without the parents flag only the last folder may be made, and "a/b" is not there yet.
  EXPECT_EQ(OsMakeFolder(dir + "/a/b/c", false), kOsPathNotFound);
  ASSERT_EQ(OsMakeFolder(WinDir() + "\\a\\b\\c", true), kOsOk);
  EXPECT_TRUE(fs::is_directory(dir + "/a/b/c"));
  // Asking for parents makes an existing folder a success; without the flag the same situation is
  // reported as already existing.
  EXPECT_EQ(OsMakeFolder(dir + "/A/B/C", true), kOsOk);
  EXPECT_EQ(OsMakeFolder(dir + "/A", false), kOsAlreadyExists);
  // A file standing where the folder goes: never told as made, with or without parents, the
  // name written with or without a closing separator.
  Write("a/FILE", "x");
  for (const std::string name : {"/a/FILE", "/a/FILE/", "/A/file", "/A/file/"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OsMakeFolder(dir + name, true), kOsAlreadyExists);
    EXPECT_EQ(OsMakeFolder(dir + name, false), name.back() == '/' ? kOsPathNotFound : kOsAlreadyExists);
    EXPECT_TRUE(fs::is_regular_file(dir + "/a/FILE"));
  }
}

TEST_F(OsNamesTest, ReplaceWithKeepsLinkAndPermissions) {
  Write("real.txt", "old");
  chmod((dir + "/real.txt").c_str(), 0600);
  fs::create_symlink(dir + "/real.txt", dir + "/link.txt");
  OsFile t;
  ASSERT_EQ(t.CreateTempBeside(dir + "/LINK.TXT"), kOsOk);
  size_t put = 0;
  ASSERT_EQ(t.Write("new", 3, put), kOsOk);
  // Taken while the file is open, so the test does not depend on what Close does to the name.
  const std::string tmp = t.NativePath();
  t.Close();
  // The target is named through the link, so the new content must land in real.txt: the link stays
  // a link and the file keeps its 0600 mode.
  ASSERT_EQ(OsReplaceWith(tmp, dir + "/link.txt"), kOsOk);
  EXPECT_TRUE(fs::is_symlink(dir + "/link.txt"));
  EXPECT_EQ(Read(dir + "/real.txt"), "new");
  EXPECT_EQ(fs::status(dir + "/real.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}
}  // namespace

TEST_F(OsNamesTest, ShownPathsTakeTheSpellingOnDisk) {
  Write("Data/Fossils/Species.dbf", "x");
  Write("Data/My Notes/a.txt", "x");
  std::string up;
  // The cast matters because toupper is undefined for negative values, which bytes above 0x7F give
  // where char is signed.
  for (char c : dir) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The temp folder itself may hold upper-case letters: only what follows it is compared.
  const std::string shownDir = OsShownPaths(up);
  // Every expected text below is built on dir, so the cases mean nothing unless this holds.
  ASSERT_EQ(shownDir, dir);
  struct Case {
    std::string text, shown;
  } cases[] = {
      {up + "/DATA/FOSSILS/SPECIES.DBF", dir + "/Data/Fossils/Species.dbf"},
      // A file that is not there keeps its name; its folder shows as on disk.
      {up + "/DATA/FOSSILS/NOFORM.FRM", dir + "/Data/Fossils/NOFORM.FRM"},
      {"in " + up + "/DATA/FOSSILS/SPECIES.DBF, line 3", "in " + dir + "/Data/Fossils/Species.dbf, line 3"},
      {"(" + up + "\\DATA\\FOSSILS\\SPECIES.DBF)", "(" + dir + "\\Data\\Fossils\\Species.dbf)"},
      {up + "/DATA/MY NOTES/A.TXT : 12", dir + "/Data/My Notes/a.txt : 12"},
      {up + "/DATA/NOSUCH/SPECIES.DBF", dir + "/Data/NOSUCH/SPECIES.DBF"},
      // Not a path: counts, fractions, relative names.
      {"12/40", "12/40"}, {"DATA/FOSSILS", "DATA/FOSSILS"}, {"", ""}, {"/", "/"},
  };
  // Paths are picked out of running text: a comma, a bracket or " : 12" after the name stays as it
  // was, while the space in "My Notes" belongs to the path. Separators keep the form they were
  // written in. After the first folder that is missing, the rest is left alone, so
  // "NOSUCH/SPECIES.DBF" keeps its capitals.
  for (const Case &c : cases) EXPECT_EQ(OsShownPaths(c.text), c.shown) << c.text;
}
