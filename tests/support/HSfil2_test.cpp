#include "support/HSfil2.h"
#include "common/vx_tmp.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "common/vx_kill.h"
#include "common/vx_told.h"
#include "platform/os/oschange.h"
#include "platform/os/osnames.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FilesTest : ::testing::Test {
  std::string dir;  // native, no trailing '/'
  std::string oldCwd;
  std::map<std::string, std::pair<bool, std::string>> savedEnv;
  void SetUp() override {
    std::string tmplText = VxTempTemplate("vxfil");
    char *tmpl = tmplText.data();
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    oldCwd = fs::current_path();
    LastIOResult = 0;
    FileMode = 2;
    PoolPath.clear();
    UserDataDir.clear();
  }
  void TearDown() override {
    fs::current_path(oldCwd);
    fs::remove_all(dir);
    for (auto &[name, v] : savedEnv) {
      if (v.first) setenv(name.c_str(), v.second.c_str(), 1);
      else unsetenv(name.c_str());
    }
    PoolPath.clear();
    UserDataDir.clear();
  }
  void SetEnv(const std::string &name, const char *value) {
    if (!savedEnv.count(name)) {
      const char *old = getenv(name.c_str());
      savedEnv[name] = {old != nullptr, old ? old : ""};
    }
    if (value) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
  }
  void Write(const std::string &rel, const std::string &text) {
    fs::create_directories(fs::path(dir + "/" + rel).parent_path());
    std::ofstream(dir + "/" + rel, std::ios::binary) << text;
  }
  std::string Win(const std::string &rel) {
    std::string s = "C:" + dir + "\\" + rel;
    for (char &c : s)
      if (c == '/') c = '\\';
    return s;
  }
};

TEST(CheckFileName, EightDotThreeRule) {
  struct Case {
    const char *name;
    bool allowLong;
    int32_t id;
  } cases[] = {
      {"", false, 2010101},
      {"ABCDEFGH", false, 0},
      {"ABCDEFGHI", false, 2010301},
      {"ABCDEFGHI", true, 0},
      {".PROFILE", false, 2010401},
      {".PROFILE", true, 2010401},
      {"A.B.C", false, 2010501},
      {"ABCDEFGHI.TXT", false, 2010601},
      {"ABCDEFGHI.TXT", true, 0},
      {"NAME.TEXT", false, 2010701},
      {"NAME.TEXT", true, 2010701},
      {"MY FILE.TXT", false, 2010201},
      {"A,B.TXT", false, 2010201},
      {"A\"B.TXT", false, 2010201},
      {"A*.DBF", false, 2010201},
      {"A;B", false, 2010201},
      {"C:\\DATA\\ABC.DBF", false, 0},
      {"C:/DATA/ABC.DBF", false, 0},
      {"C:\\DATA.LONGNAME\\ABC.DBF", false, 0},
      {"C:ABC.DBF", false, 0},
      {"table.dbf", false, 0},
      {"!#$%&()+.-", false, 0},
      {"-#$%&()+.?@", false, 0},
      {"!#$%&()+-.?@", false, 2010601},
      {"[A]^_~.DB", false, 0},
      {"\x84RGER.TXT", false, 2010201},  // accented letter
      {"A.", false, 0},
      {"C:\\DATA\\", false, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CheckFileName(c.name, c.allowLong), c.id) << c.name << " allowLong=" << c.allowLong;
}

TEST_F(FilesTest, CaseBlindOpenOnACaseSensitiveFileSystem) {
  Write("x.dbf", "table");
  Write("Apps/Morvanta.APP", "app");
  fs::current_path(dir);
  std::string name = "X.DBF";
  BinFile f;
  ASSERT_EQ(OpenBinFile(name, f, false, false, 0), 0);
  EXPECT_EQ(name, "X.DBF");
  char buf[5];
  EXPECT_EQ(BlockRead(f, buf, 5), 0);
  EXPECT_EQ(std::string(buf, 5), "table");
  EXPECT_EQ(CloseBinFile(f), 0);
  name = "APPS\\MORVANTA.APP";
  EXPECT_TRUE(FileFound(name, false, false));
  EXPECT_EQ(FileSizeOf(Win("apps\\morvanta.app"), true), 3);
}

TEST_F(FilesTest, LookupFallsBackToThePoolFolderAndHandsBackTheName) {
  Write("pool/TABLE.DBF", "1234");
  fs::create_directories(dir + "/work");
  fs::current_path(dir + "/work");
  PoolPath = dir + "/pool/";
  std::string name = "C:\\ELSEWHERE\\TABLE.DBF";
  BinFile f;
  ASSERT_EQ(OpenBinFile(name, f, true, false, 0), 0);
  EXPECT_EQ(name, PoolPath + "TABLE.DBF");
  EXPECT_EQ(BinFileSize(f), 4);
  CloseFileQuiet(f);
  EXPECT_EQ(FileMode, 2);

  // Nowhere: the I/O result of the first attempt (its folder is missing).
  name = "C:\\ELSEWHERE\\NONE.DBF";
  EXPECT_EQ(OpenBinFile(name, f, true, false, 0), 2040203);
  EXPECT_EQ(LastIOResult, 3);
  EXPECT_EQ(name, "C:\\ELSEWHERE\\NONE.DBF");
  EXPECT_FALSE(f.os.IsOpen());
  name = "NONE.DBF";
  EXPECT_EQ(OpenBinFile(name, f, true, false, 0), 2040203);
  EXPECT_EQ(LastIOResult, 2);

  // Without search the pool folder is not consulted.
  name = "TABLE.DBF";
  EXPECT_EQ(OpenBinFile(name, f, false, false, 0), 2040203);
  // A name against the 8.3 rule is refused before any attempt.
  name = "TOOLONGNAME.DBF";
  EXPECT_EQ(OpenBinFile(name, f, true, false, 0), 2010601);
}

TEST_F(FilesTest, LookupTriesTheStartFolderBeforeThePool) {
  Write("start/TABLE.DBF", "start");
  Write("pool/table.dbf", "pool");
  fs::create_directories(dir + "/work");
  fs::current_path(dir + "/work");
  const std::string savedStart = ProgramDir;
  ProgramDir = dir + "/start";
  PoolPath = dir + "/pool/";
  std::string name = "table.dbf";
  EXPECT_TRUE(FileFound(name, true, false));
  EXPECT_EQ(name, ProgramDir + "/table.dbf");
  fs::remove(dir + "/start/TABLE.DBF");
  name = "table.dbf";
  EXPECT_TRUE(FileFound(name, true, false));
  EXPECT_EQ(name, PoolPath + "table.dbf");
  // A text file's name keeps only its file part after a failed search.
  TextFile t;
  name = "C:\\NOWHERE\\MISSING.TXT";
  EXPECT_EQ(OpenTextFile(name, t, true, false, 0), 2070203);
  EXPECT_EQ(name, "MISSING.TXT");
  ProgramDir = savedStart;
}

// A file shipped beside the programs (a conversion table) is found for reading however the
// program was started: after the start folder and the pool folder, the program folder. It is
// never opened there for writing.
TEST_F(FilesTest, LookupReadsFilesShippedInTheProgramFolderLast) {
  const std::string bin = VX_BIN_DIR;
  ASSERT_TRUE(fs::exists(bin + "/EXAM14.FCH"));
  fs::create_directories(dir + "/work");
  fs::current_path(dir + "/work");
  const std::string savedStart = ProgramDir;
  ProgramDir = dir + "/work";
  PoolPath = dir + "/pool/";
  std::string name = "EXAM14.FCH";
  TextFile t;
  ASSERT_EQ(OpenTextFile(name, t, true, false, 0), 0);
  EXPECT_EQ(name, bin + "/EXAM14.FCH");
  CloseFileQuiet(t);
  // The pool folder's copy comes first.
  Write("pool/EXAM14.FCH", "pool");
  name = "EXAM14.FCH";
  ASSERT_EQ(OpenTextFile(name, t, true, false, 0), 0);
  EXPECT_EQ(name, PoolPath + "EXAM14.FCH");
  CloseFileQuiet(t);
  fs::remove(dir + "/pool/EXAM14.FCH");
  // Not without search, and not for writing.
  name = "EXAM14.FCH";
  EXPECT_NE(OpenTextFile(name, t, false, false, 0), 0);
  BinFile b;
  name = "EXAM14.FCH";
  EXPECT_NE(OpenBinFile(name, b, true, false, 2), 0);
  EXPECT_FALSE(b.os.IsOpen());
  ProgramDir = savedStart;
}

TEST_F(FilesTest, AFolderIsNeverTakenForAFile) {
  fs::create_directories(dir + "/data.dbf");
  std::string name = dir + "/DATA.DBF";
  EXPECT_FALSE(FileFound(name, false, true));
  EXPECT_EQ(LastIOResult, 5);
  EXPECT_EQ(FileSizeOf(name, true), -1);
  BinFile f;
  EXPECT_EQ(OpenBinFile(name, f, false, true, 2), 2040203);
  TextFile t;
  EXPECT_EQ(OpenTextFile(name, t, false, true, 0), 2070203);
  EXPECT_EQ(CreateBinFile(name, f, true), 2020203);
  EXPECT_EQ(EraseFile(name), 2100103);
  EXPECT_TRUE(fs::is_directory(dir + "/data.dbf"));
}

// A name typed with a separator after it names a folder: the file of that name is not found
// under it, nor is the folder, searched or not (a file found would be drawn or read for it).
TEST_F(FilesTest, ANameEndingInASeparatorIsNoFile) {
  Write("PLAIN.TXT", "data\r\n");
  fs::create_directories(dir + "/sub");
  Write("sub/IN.TXT", "data\r\n");
  const std::string savedStart = ProgramDir;
  ProgramDir = dir;
  PoolPath = dir + "/";
  for (const std::string typed : {"PLAIN.TXT/", "plain.txt/", "PLAIN.TXT//", "PLAIN.TXT\\", "sub/", "sub/IN.TXT/"}) {
    for (bool search : {false, true}) {
      SCOPED_TRACE(typed + (search ? ", searched" : ""));
      std::string name = dir + "/" + typed;
      EXPECT_FALSE(FileFound(name, search, true));
      name = dir + "/" + typed;
      TextFile t;
      EXPECT_EQ(OpenTextFile(name, t, search, true, 0), 2070203);
      EXPECT_FALSE(t.os.IsOpen());
      EXPECT_EQ(FileSizeOf(dir + "/" + typed, true), -1);
    }
  }
  std::string name = dir + "/PLAIN.TXT";
  EXPECT_TRUE(FileFound(name, false, true));  // the same name without the separator
  ProgramDir = savedStart;
}

TEST_F(FilesTest, OpenModesAndTheirRestore) {
  Write("a.bin", "abc");
  std::string name = dir + "/A.BIN";
  BinFile f;
  ASSERT_EQ(OpenBinFile(name, f, false, true, 0), 0);
  EXPECT_EQ(FileMode, 2);
  EXPECT_NE(BlockWrite(f, "x", 1), 0);  // read only
  CloseFileQuiet(f);
  ASSERT_EQ(OpenBinFile(name, f, false, true, 1), 0);
  char c;
  EXPECT_NE(BlockRead(f, &c, 1), 0);  // write only
  CloseFileQuiet(f);
  FileMode = 0;
  TextFile t;
  ASSERT_EQ(OpenTextFile(name, t, false, true, 1), 0);
  EXPECT_EQ(FileMode, 0);  // a text open puts back the mode it found
  CloseFileQuiet(t);
  FileMode = 0;
  f.name = name;
  ASSERT_EQ(ResetBinFile(f), 0);
  EXPECT_NE(BlockWrite(f, "x", 1), 0);
  CloseFileQuiet(f);
  f.name = dir + "/none.bin";
  EXPECT_EQ(ResetBinFile(f), 2030103);
  EXPECT_EQ(LastIOResult, 2);
}

TEST_F(FilesTest, EraseRenameSeekTruncateAndClose) {
  EXPECT_EQ(EraseFile(dir + "/none.txt"), 0);
  EXPECT_EQ(EraseFile(dir + "/nofolder/none.txt"), 2100103);
  Write("a.txt", "0123456789");
  EXPECT_EQ(RenameFileTo(dir + "/A.TXT", dir + "/B.TXT"), 0);
  Write("c.txt", "c");
  EXPECT_EQ(RenameFileTo(dir + "/b.txt", dir + "/C.TXT"), 2120103);
  EXPECT_EQ(ReadAll(dir + "/c.txt"), "c");
  BinFile f;
  std::string name = dir + "/B.TXT";
  ASSERT_EQ(OpenBinFile(name, f, false, true, 2), 0);
  EXPECT_EQ(SeekFile(f, -1), 2090101);
  EXPECT_EQ(SeekFile(f, 4), 0);
  EXPECT_EQ(TruncateFile(f), 0);
  EXPECT_EQ(CloseBinFile(f), 0);
  EXPECT_EQ(ReadAll(dir + "/B.TXT"), "0123");
  EXPECT_EQ(CloseBinFile(f), 2110103);  // not open
  EXPECT_EQ(CloseFileResult(f), 103);
  EXPECT_EQ(ChangeDir(Win("")), 0);
  EXPECT_EQ(fs::current_path(), fs::path(dir));
  EXPECT_EQ(ChangeDir(dir + "/none"), 2150103);
}

TEST_F(FilesTest, TransferBlockMovesLargeBlocksInPieces) {
  const int64_t n = 10000000;
  std::string out(n, '\0');
  for (int64_t i = 0; i < n; ++i) out[i] = static_cast<char>(i * 7 + i / 4194304);
  BinFile f;
  ASSERT_EQ(CreateBinFile(dir + "/big.bin", f, true), 0);
  ASSERT_EQ(TransferBlock(out.data(), n, f, true), 0);
  CloseFileQuiet(f);
  ASSERT_EQ(fs::file_size(dir + "/big.bin"), static_cast<uintmax_t>(n));
  std::string in(n, '\0');
  std::string name = dir + "/big.bin";
  ASSERT_EQ(OpenBinFile(name, f, false, true, 0), 0);
  ASSERT_EQ(TransferBlock(in.data(), n, f, false), 0);
  CloseFileQuiet(f);
  EXPECT_TRUE(in == out);
}

TEST_F(FilesTest, TransferBlockStopsAtTheFirstFailingPiece) {
  // A file of 5,000,000 bytes: the first piece reads, the second comes short.
  Write("half.bin", std::string(5000000, 'h'));
  std::string buf(10000000, '-');
  BinFile f;
  std::string name = dir + "/half.bin";
  ASSERT_EQ(OpenBinFile(name, f, false, true, 0), 0);
  EXPECT_EQ(TransferBlock(buf.data(), 10000000, f, false), 2130103);
  EXPECT_EQ(LastIOResult, 100);
  EXPECT_EQ(buf.find('-'), 5000000u);
  EXPECT_EQ(BinFilePos(f), 5000000);
  CloseFileQuiet(f);
  // Writing into a file opened read-only fails at once.
  ASSERT_EQ(OpenBinFile(name, f, false, true, 0), 0);
  EXPECT_EQ(TransferBlock(buf.data(), 100, f, true), 2130203);
  CloseFileQuiet(f);
}

TEST_F(FilesTest, TextLinesWithAnyLineEnd) {
  Write("t.txt", std::string("one\r\ntwo\nthree\rfour\r\n\r\n") + std::string(300, 'x') + "\nlast");
  std::string name = dir + "/T.TXT";
  TextFile t;
  ASSERT_EQ(OpenTextFile(name, t, false, true, 0), 0);
  std::vector<std::string> lines;
  std::string line;
  while (ReadTextLine(t, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[2], "three");
  EXPECT_EQ(lines[3], "four");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], std::string(255, 'x'));
  EXPECT_EQ(lines[6], "last");
  EXPECT_TRUE(TextEof(t));
  EXPECT_EQ(CloseTextFile(t), 0);
}

TEST_F(FilesTest, LineEndsSplitAcrossTheReadAheadCountOnce) {
  // CR as the last byte of one read-ahead piece, its LF the first of the next.
  std::string text(65535, 'a');
  text += "\r\nsecond\r\n";
  Write("split.txt", text);
  std::string name = dir + "/split.txt";
  TextFile t;
  ASSERT_EQ(OpenTextFile(name, t, false, true, 0), 0);
  std::string line;
  ASSERT_TRUE(ReadTextLine(t, line, std::string::npos));
  EXPECT_EQ(line.size(), 65535u);
  ASSERT_TRUE(ReadTextLine(t, line));
  EXPECT_EQ(line, "second");
  EXPECT_FALSE(ReadTextLine(t, line));
  CloseFileQuiet(t);
}

TEST_F(FilesTest, ACarriageReturnAtTheEndOfTheFileEndsTheLastLine) {
  for (const std::string &text : {std::string("first\r\nTaxa\r"), std::string("first\nTaxa\r"), std::string("Taxa\r")}) {
    Write("cr.txt", text);
    std::string name = dir + "/cr.txt";
    TextFile t;
    ASSERT_EQ(OpenTextFile(name, t, false, true, 0), 0);
    std::string line;
    std::vector<std::string> lines;
    while (ReadTextLine(t, line)) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Taxa");
    EXPECT_EQ(lines.size(), text.size() > 5 ? 2u : 1u);
    CloseFileQuiet(t);
  }
}

TEST_F(FilesTest, CtrlZEndsTheTextAndAppendGoesInItsPlace) {
  Write("old.txt", "one\r\ntwo\r\n\x1A");
  std::string name = dir + "/OLD.TXT";
  TextFile t;
  t.name = name;
  ASSERT_EQ(AppendTextFile(t), 0);
  ASSERT_EQ(WriteTextLine(t, "three"), 0);
  ASSERT_EQ(CloseTextFile(t), 0);
  EXPECT_EQ(ReadAll(dir + "/old.txt"), "one\r\ntwo\r\nthree\r\n");
  Write("z.txt", "a\r\nb\x1A" "hidden\r\n");
  name = dir + "/z.txt";
  ASSERT_EQ(OpenTextFile(name, t, false, true, 0), 0);
  std::string line;
  std::vector<std::string> lines;
  while (ReadTextLine(t, line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
  CloseFileQuiet(t);
  t.name = dir + "/none.txt";
  EXPECT_EQ(AppendTextFile(t), 2080103);
}

TEST_F(FilesTest, TextFilesAreWrittenWithCrLfAndLongLinesReadBack) {
  TextFile t;
  ASSERT_EQ(CreateTextFile(dir + "/NEW.TXT", t, false), 0);
  std::string big(200000, 'y');
  ASSERT_EQ(WriteTextLine(t, big), 0);
  ASSERT_EQ(WriteText(t, "a"), 0);
  ASSERT_EQ(WriteTextLine(t, "b"), 0);
  ASSERT_EQ(CloseTextFile(t), 0);
  EXPECT_EQ(ReadAll(dir + "/NEW.TXT"), big + "\r\nab\r\n");
  std::string name = dir + "/new.txt";
  ASSERT_EQ(OpenTextFile(name, t, false, true, 0), 0);
  std::string line;
  ASSERT_TRUE(ReadTextLine(t, line, std::string::npos));
  EXPECT_EQ(line, big);
  ASSERT_TRUE(ReadTextLine(t, line));
  EXPECT_EQ(line, "ab");
  EXPECT_FALSE(ReadTextLine(t, line));
  CloseFileQuiet(t);
  EXPECT_EQ(CreateTextFile(dir + "/bad name.txt", t, false), 2010201);
  EXPECT_EQ(CreateTextFile(dir + "/none/x.txt", t, false), 2060203);
}

TEST_F(FilesTest, UserFoldersFromTheXdgPlaces) {
  SetEnv("HOME", dir.c_str());
  SetEnv("XDG_CONFIG_HOME", nullptr);
  LocateUserDirectories(false, "Vendrix");
  EXPECT_EQ(UserDataDir, "");
  EXPECT_EQ(DocumentsDir, dir + "/Documents");
  LocateUserDirectories(true, "Vendrix");
  EXPECT_EQ(UserDataDir, dir + "/.config/Vendrix");
  EXPECT_TRUE(fs::is_directory(dir + "/.config/Vendrix"));
  SetEnv("XDG_CONFIG_HOME", (dir + "/cfg").c_str());
  LocateUserDirectories(true, "Vendrix");
  EXPECT_EQ(UserDataDir, dir + "/cfg/Vendrix");
  // An unwritable place: the folder stays what it was.
  Write("file", "");
  SetEnv("XDG_CONFIG_HOME", (dir + "/file").c_str());
  LocateUserDirectories(true, "Vendrix");
  EXPECT_EQ(UserDataDir, dir + "/cfg/Vendrix");
}

TEST_F(FilesTest, NoUserFolderWithoutAHomeAndNothingMadeAtTheRoot) {
  SetEnv("HOME", "");
  SetEnv("XDG_CONFIG_HOME", nullptr);
  UserDataDir = "stale";
  LocateUserDirectories(true, "VxNoSuchProduct");
  EXPECT_EQ(UserDataDir, "");
  EXPECT_EQ(DocumentsDir, "");
  EXPECT_FALSE(fs::exists("/VxNoSuchProduct"));
}

std::vector<std::string> Items(std::initializer_list<const char *> l) {
  return std::vector<std::string>(l.begin(), l.end());
}

TEST(RecentEntries, AddRecentEntryCases) {
  struct Case {
    std::vector<std::string> before;
    int max;
    const char *entry;
    bool keepFirst, ignoreCase;
    std::vector<std::string> after;
  } cases[] = {
      {Items({"K", "A", "B"}), 10, "C", true, false, Items({"K", "C", "A", "B"})},
      {Items({"K", "A", "B"}), 10, "A", true, false, Items({"K", "A", "B"})},
      {Items({"K", "A", "B"}), 3, "D", true, false, Items({"K", "D", "A"})},
      {Items({"K", "A", "B"}), 10, "B", true, false, Items({"K", "B", "A"})},
      {Items({"A", "B", "C"}), 10, "C", false, false, Items({"C", "A", "B"})},
      {Items({"A", "B", "C"}), 10, "A", false, false, Items({"A", "B", "C"})},
      {Items({"A", "B", "C"}), 3, "D", false, false, Items({"D", "A", "B"})},
      {Items({"a.dbf", "b.dbf"}), 10, "B.DBF", false, true, Items({"B.DBF", "a.dbf"})},
      {Items({"a.dbf", "b.dbf"}), 10, "B.DBF", false, false, Items({"B.DBF", "a.dbf", "b.dbf"})},
      {Items({"A", "B", "A"}), 10, "A", false, false, Items({"A", "B", "A"})},
      {Items({"B", "A", "C", "A"}), 10, "A", false, false, Items({"A", "B", "C"})},
      {Items({}), 10, "X", true, false, Items({"X"})},
      {Items({"K"}), 10, "X", true, false, Items({"K", "X"})},
  };
  for (const auto &c : cases) {
    StringPickList lb;
    lb.items = c.before;
    AddRecentEntry(&lb, c.max, c.entry, c.keepFirst, c.ignoreCase);
    EXPECT_EQ(lb.items, c.after) << c.entry;
  }
  AddRecentEntry(nullptr, 10, "X", false, false);  // no list box: nothing
  StringPickList lb;
  lb.items = Items({"A", "B"});
  AddRecentEntry(&lb, 10, "C", false, false);
  EXPECT_EQ(lb.selected, 0);
}

TEST_F(FilesTest, PickListSavedNewestFirstWithoutDuplicatesAndLoadedBack) {
  UserDataDir = dir + "/user";
  fs::create_directories(UserDataDir);
  StringPickList lb;
  lb.items = Items({"C:\\A", "C:\\B", "C:\\A", "C:\\C", "C:\\D", "C:\\E"});
  SaveRecentList(&lb, "DirPick.pck", false, 4);
  // The repeated entry is left out and the ones after it are still written.
  EXPECT_EQ(ReadAll(UserDataDir + "/DirPick.pck"), "C:\\A\r\nC:\\B\r\nC:\\C\r\nC:\\D\r\n");
  StringPickList back;
  back.items = Items({"old"});
  LoadRecentList(&back, "DirPick.pck", false, false, false);
  EXPECT_EQ(back.items, Items({"C:\\A", "C:\\B", "C:\\C", "C:\\D"}));

  // keepFirst: the first two change places, in the list box too.
  lb.items = Items({"K", "N", "", "X"});
  SaveRecentList(&lb, "DirPick.pck", true, 100);
  EXPECT_EQ(lb.items, Items({"N", "K", "", "X"}));
  EXPECT_EQ(ReadAll(UserDataDir + "/DirPick.pck"), "N\r\nK\r\n");
}

// A pick list whose file is there and cannot be opened or read whole (a failing disk, no
// rights) is not saved over: the one new entry would take the place of all the old ones. Each
// lookup and each read of the load failing in turn: the file is the old list with the new entry
// on top, or byte for byte as it was.
TEST_F(FilesTest, APickListThatCannotBeReadIsNotSavedOver) {
  UserDataDir = dir + "/user";
  fs::create_directories(UserDataDir);
  fs::current_path(dir);
  std::string old;
  for (int i = 0; i < 5000; ++i) old += "C:\\FOLDER\\ENTRY" + std::to_string(i) + "\r\n";  // more than one read
  const std::string updated = "C:\\NEW\r\n" + old.substr(0, old.find("C:\\FOLDER\\ENTRY4999"));
  for (const bool lookups : {false, true})
    for (const int err : {EIO, EACCES}) {
      SCOPED_TRACE(std::string(lookups ? "lookup " : "read ") + std::to_string(err));
      int kept = 0;
      auto reset = [&] { Write("user/DirPick.pck", old); };
      auto job = [&]() -> int32_t {
        StringPickList lb;
        LoadRecentList(&lb, "DirPick.pck", false, false, false);
        AddRecentEntry(&lb, 5000, "C:\\NEW", false, true);
        SaveRecentList(&lb, "DirPick.pck", false, 5000);
        return 0;
      };
      const int points = (lookups ? vxkill::FailAtEachLookup : vxkill::FailAtEachRead)(
          reset, job,
          [&](int point, int32_t) {
            SCOPED_TRACE(point);
            const std::string now = ReadAll(UserDataDir + "/DirPick.pck");
            if (now == old) ++kept;
            else EXPECT_EQ(now, updated);
            if (point == 0) EXPECT_EQ(now, updated);
          },
          err, 20000);
      EXPECT_GT(points, 0);
      // The list's own file is opened by its name as spelled: no lookup of the load can fail it.
      if (!lookups) EXPECT_GT(kept, 0);
    }
}

// A file or folder no change may reach: root passes every mode, so it is made immutable
// (chattr +i); anyone else gets a mode without write right. Undone when it goes.
struct Locked {
  std::string path;
  explicit Locked(std::string p) : path(std::move(p)) {
    std::string out;
    if (geteuid() == 0) EXPECT_EQ(vxtold::Run({"chattr", "+i", path}, out), 0) << out;
    else fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  }
  ~Locked() {
    std::string out;
    if (geteuid() == 0) vxtold::Run({"chattr", "-i", path}, out);
    else fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  }
};

struct ListSaveTest : FilesTest {
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_TRUE(CreateErrorStack());
    ASSERT_EQ(LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_EQ(LoadErrorFile(VX_SOURCE_DIR "/data/HSYSTEM.ERR"), 0);
    UserDataDir = dir + "/user";
    fs::create_directories(UserDataDir);
    list.items = Items({"N | /n/N.MRV", "A | /a/A.MRV", "B | /b/B.MRV"});
  }
  void TearDown() override {
    FreeErrorNames();
    FreeErrorStack();
    ClearMessageTable();
    FilesTest::TearDown();
  }
  // The headline a person reads and the name it gives; false when nothing was told.
  static bool Told(std::string &text, std::string &extra) {
    bool warning = false;
    return GetErrorCause(text, extra, warning);
  }
  StringPickList list;
  const std::string oldText = "A | /a/A.MRV\r\nB | /b/B.MRV\r\n";
  const std::string newText = "N | /n/N.MRV\r\nA | /a/A.MRV\r\nB | /b/B.MRV\r\n";
};

// A list whose folder takes no new file, or whose file may not be written, is not saved, and
// the person is told why, the file named; the file keeps the old list byte for byte and nothing
// is left beside it. Once the cause is gone, the next save writes the list.
TEST_F(ListSaveTest, AListThatCannotBeSavedIsToldAndKeepsTheOldList) {
  const std::string file = UserDataDir + "/MRV2.PCK";
  struct Case {
    const char *what;
    bool fileThere;
    bool lockFolder, lockFile;
    int32_t id;
    int message;
  };
  const Case cases[] = {
      {"the folder takes no new file", true, true, false, 2180103, 2014},
      {"the folder takes no new file, no list yet", false, true, false, 2180103, 2014},
      {"the file may not be written", true, false, true, 2180200, 14},
      {"neither", true, true, true, 2180200, 14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    if (c.fileThere) Write("user/MRV2.PCK", oldText);
    ClearErrorStack();
    {
      std::unique_ptr<Locked> folder, own;
      if (c.lockFolder) folder = std::make_unique<Locked>(UserDataDir);
      if (c.lockFile) own = std::make_unique<Locked>(file);
      EXPECT_EQ(SaveRecentList(&list, "MRV2.PCK", false, 10), c.id);
    }
    std::string text, extra;
    ASSERT_TRUE(Told(text, extra));
    EXPECT_EQ(ErrorCauseId(), c.id);
    EXPECT_EQ(text, MsgText(c.message));
    EXPECT_EQ(extra, file);
    EXPECT_EQ(ErrorSlot(ErrorCursor()).ioResult, kOsAccessDenied);
    EXPECT_EQ(fs::exists(file), c.fileThere);
    if (c.fileThere) EXPECT_EQ(ReadAll(file), oldText);
    EXPECT_EQ(std::distance(fs::directory_iterator(UserDataDir), fs::directory_iterator()), c.fileThere ? 1 : 0);
    ClearErrorStack();
    EXPECT_EQ(SaveRecentList(&list, "MRV2.PCK", false, 10), 0);
    EXPECT_EQ(ReadAll(file), newText);
    EXPECT_FALSE(ErrorPending());
  }
  EXPECT_EQ(MsgText(2014), "The list is not saved: no new file can be made in its folder (the file keeps what it held)");
}

// Each change of the save failing in turn, as a full or failing disk: a save told failed left
// the old list, one told done wrote the new one.
TEST_F(ListSaveTest, ASaveOnAFailingDiskIsToldWhenItLeftTheOldList) {
  const std::string file = UserDataDir + "/DirPick.pck";
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          Write("user/DirPick.pck", oldText);
          ClearErrorStack();
        },
        [&] { return SaveRecentList(&list, "DirPick.pck", false, 10); },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          std::string text, extra;
          if (result == 0) {
            EXPECT_EQ(ReadAll(file), newText);
            EXPECT_FALSE(ErrorPending());
            return;
          }
          ++told;
          EXPECT_EQ(result, 2180200);
          EXPECT_EQ(ReadAll(file), oldText);
          ASSERT_TRUE(Told(text, extra));
          EXPECT_TRUE(text == MsgText(16) || text == MsgText(14) || text == MsgText(41)) << text;
          EXPECT_EQ(extra, file);
          EXPECT_EQ(std::distance(fs::directory_iterator(UserDataDir), fs::directory_iterator()), 1);
        },
        err, 100);
    EXPECT_GT(points, 2);
    EXPECT_GT(told, 0);
  }
}

// A list that is a link keeps the link: the list goes to the file it names, also when that file
// is not there yet (it is made), through a chain of links, relative or absolute.
TEST_F(ListSaveTest, AListThatIsALinkStaysALink) {
  const std::string file = UserDataDir + "/VDX2IDE.PCK";
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, std::string>> links;  // link (in the user folder) -> what it names
    std::string end;                                         // the file written, from the scratch folder
    bool endThere;
    std::string beside = {};  // a file there before, from the scratch folder, that keeps its text
  };
  const Case cases[] = {
      {"relative, nothing there yet", {{"VDX2IDE.PCK", "../lists/ide.pck"}}, "lists/ide.pck", false},
      {"absolute, nothing there yet", {{"VDX2IDE.PCK", dir + "/lists/ide.pck"}}, "lists/ide.pck", false},
      {"a chain, nothing there yet", {{"VDX2IDE.PCK", "more.pck"}, {"more.pck", "../lists/ide.pck"}}, "lists/ide.pck", false},
      {"relative, the file there", {{"VDX2IDE.PCK", "../lists/ide.pck"}}, "lists/ide.pck", true},
      {"into a link's own folder", {{"VDX2IDE.PCK", "../lists/l.pck"}, {"../lists/l.pck", "ide.pck"}}, "lists/ide.pck", false},
      {"a name no code page holds", {{"VDX2IDE.PCK", "../lists/\u65e5\u672c.pck"}}, "lists/\u65e5\u672c.pck", false},
      {"an umlaut written as u and its dots", {{"VDX2IDE.PCK", "../lists/Mu\u0308ller.pck"}}, "lists/Mu\u0308ller.pck", false},
      {"an umlaut", {{"VDX2IDE.PCK", "../lists/M\u00fcller.pck"}}, "lists/M\u00fcller.pck", false},
      {"another file of the name in other letters", {{"VDX2IDE.PCK", "../lists/ide.pck"}}, "lists/ide.pck", false, "lists/IDE.PCK"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(UserDataDir);
    fs::remove_all(dir + "/lists");
    fs::create_directories(UserDataDir);
    fs::create_directories(dir + "/lists");
    for (const auto &[link, to] : c.links) fs::create_symlink(to, UserDataDir + "/" + link);
    if (c.endThere) Write(c.end, oldText);
    if (!c.beside.empty()) Write(c.beside, oldText);
    ClearErrorStack();
    ASSERT_EQ(SaveRecentList(&list, "VDX2IDE.PCK", false, 10), 0);
    if (!c.beside.empty()) EXPECT_EQ(ReadAll(dir + "/" + c.beside), oldText);
    // The list is in the file the link names and nowhere else.
    size_t files = 0;
    for (const auto &e : fs::directory_iterator(dir + "/lists")) files += fs::is_regular_file(fs::symlink_status(e.path()));
    EXPECT_EQ(files, c.beside.empty() ? 1u : 2u);
    for (const auto &[link, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(UserDataDir + "/" + link)) << link;
      EXPECT_EQ(fs::read_symlink(UserDataDir + "/" + link), to);
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/" + c.end)));
    EXPECT_EQ(ReadAll(dir + "/" + c.end), newText);
    StringPickList back;
    ASSERT_EQ(LoadRecentList(&back, "VDX2IDE.PCK", false, false, true), 0);
    EXPECT_EQ(back.items, list.items);
  }
  // A link into a folder that is not there: told, the link as it was.
  fs::remove_all(UserDataDir);
  fs::create_directories(UserDataDir);
  fs::create_symlink("../nowhere/ide.pck", file);
  ClearErrorStack();
  EXPECT_EQ(SaveRecentList(&list, "VDX2IDE.PCK", false, 10), 2180200);
  EXPECT_TRUE(ErrorPending());
  EXPECT_EQ(fs::read_symlink(file), "../nowhere/ide.pck");
  EXPECT_FALSE(fs::exists(dir + "/nowhere"));
  // A link to a file not there yet, on a disk that fails: told, nothing left where it points.
  fs::remove(file);
  fs::create_symlink("../lists/ide.pck", file);
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int told = 0;
    vxkill::FailAtEachFileChange(
        [&] {
          fs::remove_all(dir + "/lists");
          fs::create_directories(dir + "/lists");
          ClearErrorStack();
        },
        [&] { return SaveRecentList(&list, "VDX2IDE.PCK", false, 10); },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          EXPECT_EQ(fs::read_symlink(file), "../lists/ide.pck");
          if (result == 0) {
            EXPECT_EQ(ReadAll(dir + "/lists/ide.pck"), newText);
            return;
          }
          ++told;
          EXPECT_TRUE(fs::is_empty(dir + "/lists"));
        },
        err);
    EXPECT_GT(told, 0);
  }
}

// A list whose name is a link that leads round in a loop names no file to write: the save is
// told, the file named, and every link stays as it was (a plain file in the link's place would
// hold the list where the person's link no longer leads). Settings files too (kept backup).
TEST_F(ListSaveTest, AListWhoseLinkLeadsRoundInALoopIsToldAndTheLinksStay) {
  const std::string file = UserDataDir + "/VDX2IDE.PCK";
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, std::string>> links;  // link (from the scratch folder) -> what it names
  };
  const Case cases[] = {
      {"the link names itself", {{"user/VDX2IDE.PCK", "VDX2IDE.PCK"}}},
      {"two links name each other", {{"user/VDX2IDE.PCK", "more.pck"}, {"user/more.pck", "VDX2IDE.PCK"}}},
      {"round through another folder",
       {{"user/VDX2IDE.PCK", "../lists/ide.pck"}, {"lists/ide.pck", "../user/VDX2IDE.PCK"}}},
  };
  for (const Case &c : cases) {
    for (const bool keepBackup : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (keepBackup ? ", a backup kept" : ""));
      fs::remove_all(UserDataDir);
      fs::remove_all(dir + "/lists");
      fs::create_directories(UserDataDir);
      fs::create_directories(dir + "/lists");
      for (const auto &[link, to] : c.links) fs::create_symlink(to, dir + "/" + link);
      ClearErrorStack();
      const int32_t r = keepBackup ? SaveListFile(newText, file, true) : SaveRecentList(&list, "VDX2IDE.PCK", false, 10);
      EXPECT_EQ(r, 2180200);
      std::string text, extra;
      ASSERT_TRUE(Told(text, extra));
      EXPECT_EQ(extra, file);
      size_t entries = 0;
      for (const char *folder : {"user", "lists"})
        for (const auto &e : fs::directory_iterator(dir + "/" + folder)) {
          ++entries;
          EXPECT_TRUE(fs::is_symlink(e.symlink_status())) << e.path() << " is no link";
        }
      EXPECT_EQ(entries, c.links.size()) << "a file was left beside the links";
      for (const auto &[link, to] : c.links) EXPECT_EQ(fs::read_symlink(dir + "/" + link), to) << link;
    }
  }
}

TEST_F(FilesTest, PickListNeedsTheUserFolder) {
  StringPickList lb;
  lb.items = Items({"A"});
  fs::current_path(dir);
  UserDataDir = "";
  SaveRecentList(&lb, "LIST.PCK", false, 10);
  UserDataDir = dir + "/gone";
  SaveRecentList(&lb, "LIST.PCK", false, 10);
  EXPECT_TRUE(fs::is_empty(dir));
  // Without the file in the user folder, the name itself is read.
  Write("LIST.PCK", "here\r\n");
  LoadRecentList(&lb, "list.pck", false, false, false);
  EXPECT_EQ(lb.items, Items({"here"}));
  LoadRecentList(&lb, "missing.pck", false, false, false);
  EXPECT_TRUE(lb.items.empty());
}

TEST_F(FilesTest, PickListOnlyExistingEntriesInTheFormFound) {
  UserDataDir = dir;
  Write("pool/T1.DBF", "");
  Write("here.dbf", "");
  fs::current_path(dir);
  PoolPath = dir + "/pool/";
  Write("IDE.PCK", "HERE.DBF\r\nC:\\OLD\\T1.DBF\r\nGONE.DBF\r\n");
  StringPickList lb;
  LoadRecentList(&lb, "IDE.PCK", true, true, false);
  EXPECT_EQ(lb.items, (std::vector<std::string>{"HERE.DBF", PoolPath + "T1.DBF"}));
  LoadRecentList(&lb, "IDE.PCK", true, false, false);
  EXPECT_EQ(lb.items, Items({"HERE.DBF"}));
}

TEST_F(FilesTest, ProgramsDatKeepsCodesUpperAndPathsAsWritten) {
  UserDataDir = dir + "/user";
  Write("user/x", "");
  Write("Tools/Paint.exe", "");
  Write("Tools/viewer", "");
  const std::string paint = dir + "/Tools/Paint.exe";
  const std::string viewer = dir + "/Tools/viewer";
  Write("user/programs.dat", "; programs for connected files\r\n"
                             "BMP\t" + paint + "\r\n"
                             ";BMP\t/bin/never\r\n"
                             "   jpg\t" + viewer + "\r\n"
                             "TXT " + viewer + "\r\n"
                             "PDF\t" + dir + "/Tools/missing\r\n"
                             "tif\t" + dir + "/TOOLS/PAINT.EXE\r\n");
  LoadProgramList();
  EXPECT_EQ(ProgramList[0].code, "BMP");
  EXPECT_EQ(ProgramList[0].path, paint);
  EXPECT_EQ(ProgramList[1].code, "JPG");
  EXPECT_EQ(ProgramList[1].path, viewer);
  EXPECT_EQ(ProgramList[2].code, "TIF");
  EXPECT_EQ(ProgramList[2].path, dir + "/TOOLS/PAINT.EXE");
  EXPECT_EQ(ProgramList[3].code, "");
  // Without the user folder's file, programs.dat of the current folder counts.
  UserDataDir = dir + "/none";
  fs::current_path(dir);
  Write("programs.dat", "GIF\t" + viewer + "\r\n");
  LoadProgramList();
  EXPECT_EQ(ProgramList[0].code, "GIF");
  EXPECT_EQ(ProgramList[1].code, "");
  fs::remove(dir + "/programs.dat");
  LoadProgramList();
  EXPECT_EQ(ProgramList[0].code, "");
}

TEST_F(FilesTest, ProgramsDatStopsAt256Entries) {
  UserDataDir = dir;
  Write("p", "");
  std::string text;
  for (int i = 0; i < 300; ++i) text += "A" + std::to_string(100 + i % 100).substr(1) + "\t" + dir + "/p\r\n";
  Write("programs.dat", text);
  LoadProgramList();
  EXPECT_EQ(ProgramList[0].code, "A00");
  EXPECT_EQ(ProgramList[255].code, "A55");
  EXPECT_EQ(ProgramList[255].path, dir + "/p");
}
}  // namespace

// A file that is there but fails to open (a failing disk, no rights, too many open files) is
// an error: the search never stands in a file of the same name from the start or pool folder,
// whose records would then take the changes. Only a file not there is looked for elsewhere.
TEST_F(FilesTest, ASearchNeverStandsInAStrangerForAFileThatFailedToOpen) {
  Write("work/TABLE.DBF", "mine");
  Write("start/TABLE.DBF", "stranger");
  Write("pool/TABLE.DBF", "stranger");
  fs::current_path(dir + "/work");
  const std::string savedStart = ProgramDir;
  ProgramDir = dir + "/start";
  PoolPath = dir + "/pool/";
  for (int err : {EIO, EACCES, EMFILE, ENFILE, ENOMEM, EROFS, ENOENT}) {
    SCOPED_TRACE(strerror(err));
    for (int32_t mode : {0, 2}) {
      SCOPED_TRACE(mode);
      if (err == ENOENT) break;  // a look saying "not there" lets the search go on
      // Each look at the name failing in turn: it finds the file or fails, never another.
      const int points = vxkill::FailAtEachLookup(
          [] {}, [&] {
            std::string name = "TABLE.DBF";
            BinFile f;
            int32_t r = OpenBinFile(name, f, true, false, mode);
            if (r == 0) {
              char got[16] = {};
              size_t n = 0;
              f.os.Read(got, sizeof got - 1, n);
              EXPECT_EQ(std::string(got, n), "mine") << name;
              CloseFileQuiet(f);
            }
            return r;
          },
          [&](int, int32_t r) {
            if (r != 0) EXPECT_NE(LastIOResult, 0);
          },
          err, 200);
      EXPECT_GT(points, 0);
    }
    // The open for writing itself failing.
    std::string name = "TABLE.DBF";
    BinFile f;
    OsFailAtChange(1, err);
    const int32_t r = OpenBinFile(name, f, true, false, 2);
    OsFailAtChange(0, 0);
    if (err == ENOENT) {
      // As if not there: the search goes on.
      ASSERT_EQ(r, 0);
      EXPECT_EQ(name, ProgramDir + "/TABLE.DBF");
      CloseFileQuiet(f);
    } else {
      EXPECT_EQ(r, 2040203);
      EXPECT_EQ(LastIOResult, OsErrorFromErrno(err));
      EXPECT_EQ(name, "TABLE.DBF");
      EXPECT_FALSE(f.os.IsOpen());
    }
  }
  // A pipe of the name is there, and no file: an error as well.
  fs::remove(dir + "/work/TABLE.DBF");
  ASSERT_EQ(mkfifo((dir + "/work/TABLE.DBF").c_str(), 0644), 0);
  std::string name = "TABLE.DBF";
  BinFile f;
  EXPECT_EQ(OpenBinFile(name, f, true, false, 0), 2040203);
  EXPECT_EQ(name, "TABLE.DBF");
  // Not there at all: found in the start folder, as always.
  fs::remove(dir + "/work/TABLE.DBF");
  ASSERT_EQ(OpenBinFile(name, f, true, false, 0), 0);
  EXPECT_EQ(name, ProgramDir + "/TABLE.DBF");
  CloseFileQuiet(f);
  ProgramDir = savedStart;
}
