// What the file selection dialog lists: masks, shown names, sorting, the 1,024-entry limit,
// the recent-folder list and the kinds of files the preview knows.
#include "support/HSFileList.h"
#include "common/vx_tmp.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/os/osfile.h"
#include "support/HSstr1.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own empty temporary folder and removes it afterwards. Tests write files
// there with Write or Captioned, List runs the listing over that folder, and Shown reduces the
// result to its display texts, so one comparison checks both content and order.
struct FileListTest : ::testing::Test {
  fs::path dir;
  fs::path oldCwd;
  void SetUp() override {
    // mkdtemp overwrites the end of the template in place, so it needs this writable string, and t
    // then holds the real folder name.
    std::string t = VxTempTemplate("vxfsel");
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir = t;
    oldCwd = fs::current_path();
  }
  void TearDown() override {
    // A test may have made dir the current folder, so the process moves back out before the folder
    // is deleted.
    fs::current_path(oldCwd);
    fs::remove_all(dir);
  }
  void Write(const std::string &name, const std::string &body) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before a listing reads them. An existing file is replaced, and binary mode keeps CR LF as
    // given.
    std::ofstream(dir / name, std::ios::binary) << body;
  }
  // A caption file padded beyond the small-file limit.
  void Captioned(const std::string &name, const std::string &lines) {
    // The padding alone adds 64 bytes (2 + 60 + 2), so even a very short caption passes the limit,
    // which CaptionRules places between 50 and 51 bytes.
    Write(name, lines + "\r\n" + std::string(60, 'x') + "\r\n");
  }
  std::vector<FileSelectEntry> List(const std::string &mask, uint8_t option, int language = 0, bool trueNames = false,
                                    TableAliasFn alias = {}) {
    FileListRequest rq;
    rq.folder = dir.string();
    rq.mask = mask;
    rq.option = option;
    rq.language = language;
    rq.showTrueNames = trueNames;
    rq.tableAlias = std::move(alias);
    return ListSelectableFiles(rq);
  }
  static std::vector<std::string> Shown(const std::vector<FileSelectEntry> &v) {
    std::vector<std::string> out;
    for (const auto &e : v) out.push_back(e.shown);
    return out;
  }
};

TEST_F(FileListTest, TwoMasksMergedAndSortedByShownName) {
  Captioned("a.PRF", ";C: gamma");
  Captioned("c.prf", ";C: alpha");
  Write("beta.txt", "plain");
  Write("other.DBF", "x");
  const auto v = List("*.PRF *.TXT", fsoByKind);
  // By file name the order would be gamma, beta.txt, alpha; this result needs the sort to run on
  // the captions and across both masks together.
  EXPECT_EQ(Shown(v), (std::vector<std::string>{"alpha", "beta.txt", "gamma"}));
  EXPECT_EQ(v[0].file, "c.prf");  // "*.PRF" matched the lower-case name
  EXPECT_EQ(v[2].file, "a.PRF");
}

TEST_F(FileListTest, AFileMatchedByTwoMasksIsListedOnce) {
  Write("one.txt", "1");
  EXPECT_EQ(List("*.TXT *.*", fsoNames).size(), 1u);
}

TEST_F(FileListTest, FoldersAndHiddenFilesAreNotListed) {
  // The folder's name fits the masks on purpose, so only its being a folder can keep it out.
  fs::create_directory(dir / "sub.txt");
  Write(".hidden.txt", "h");
  Write("shown.txt", "s");
  EXPECT_EQ(Shown(List("*.*", fsoNames)), (std::vector<std::string>{"shown.txt"}));
}

TEST_F(FileListTest, CaptionRules) {
  const std::string three = ";C: Deutsch\r\n;C: English\r\n;C: Espanol\r\n";
  // The size cases sit on both sides of the limit: 9 + 41 = 50 bytes shows the file name, 11 + 40
  // = 51 shows the title. The folder cases keep what lies between the first colon and the last
  // backslash, leading blank included; if the colon comes later or nothing lies between, the
  // caption stays whole.
  struct Case {
    const char *what;
    std::string body;
    uint8_t option;
    int language;
    bool trueNames;
    std::string shown;
  } cases[] = {
      {"option 4 title", ";C: Birds of Chile\r\n" + std::string(60, 'x'), fsoByKind, 0, false, "Birds of Chile"},
      {"true names", ";C: Birds of Chile\r\n" + std::string(60, 'x'), fsoByKind, 0, true, "T.PRF : Birds of Chile"},
      {"no blank after the colon", ";C:Birds\r\n" + std::string(60, 'x'), fsoByKind, 0, false, "T.PRF"},
      {"50 bytes", ";C: Title" + std::string(50 - 9, 'x'), fsoByKind, 0, false, "T.PRF"},
      {"51 bytes", ";C: Title\r\n" + std::string(51 - 11, 'x'), fsoByKind, 0, false, "Title"},
      {"option 0", ";C: Title\r\n" + std::string(60, 'x'), fsoNames, 0, false, "T.PRF"},
      {"option 1", ";C: Title\r\n" + std::string(60, 'x'), fsoCaptions, 0, false, "Title"},
      {"German", three + std::string(60, 'x'), fsoCaptions, 0, false, "Deutsch"},
      {"English", three + std::string(60, 'x'), fsoCaptions, 1, false, "English"},
      {"Spanish", three + std::string(60, 'x'), fsoCaptions, 2, false, "Espanol"},
      {"Spanish from line 2", ";C: Deutsch\r\n;C: English\r\n" + std::string(60, 'x'), fsoCaptions, 2, false,
       "English"},
      {"English without its line", ";C: Deutsch\r\n;X other\r\n" + std::string(60, 'x'), fsoCaptions, 1, false,
       "Deutsch"},
      {"first line no caption", "; note\r\n;C: Title\r\n" + std::string(60, 'x'), fsoCaptions, 0, false, "T.PRF"},
      {"folder in the caption", ";C: Demo: C:\\DATA\\BIRDS\\\r\n" + std::string(60, 'x'), fsoCaptions, 0, false,
       " C:\\DATA\\BIRDS"},
      {"colon after the folder", ";C: A\\B: c\r\n" + std::string(60, 'x'), fsoCaptions, 0, false, "A\\B: c"},
      {"nothing between", ";C: X:\\\r\n" + std::string(60, 'x'), fsoCaptions, 0, false, "X:\\"},
      {"code page 437", ";C: K\x94ln\r\n" + std::string(60, 'x'), fsoCaptions, 0, false, "K\xF6ln"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Write("T.PRF", c.body);
    const auto v = List("*.PRF", c.option, c.language, c.trueNames);
    // Stops the whole test, not just this case, because v[0] below needs an entry.
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].shown, c.shown);
  }
}

TEST_F(FileListTest, TablesByAlias) {
  Write("a.dbf", "x");
  Write("broken.DBF", "x");
  Write("notes.txt", "x");
  auto alias = [](const std::string &path, std::string &a) {
    if (path.find("broken") != std::string::npos) return false;
    // The "zz " prefix moves a.dbf behind notes.txt, which shows that tables sort by alias and not
    // by file name.
    a = "zz " + FileNamePart(path);
    return true;
  };
  // A table that cannot be opened is left out; other files keep their names.
  EXPECT_EQ(Shown(List("*.*", fsoByKind, 0, false, alias)), (std::vector<std::string>{"notes.txt", "zz a.dbf"}));
  EXPECT_EQ(Shown(List("*.DBF", fsoAliases, 0, false, alias)), (std::vector<std::string>{"zz a.dbf"}));
  // Without an alias source tables show their file names.
  EXPECT_EQ(List("*.DBF", fsoAliases).size(), 2u);
}

TEST_F(FileListTest, AmpersandsDoubledOnlyWhenAsked) {
  Write("R&D.txt", "x");
  FileListRequest rq;
  // List passes the folder without a closing separator; here it has one, and both forms must work.
  rq.folder = dir.string() + "/";
  rq.mask = "*.TXT";
  EXPECT_EQ(ListSelectableFiles(rq)[0].shown, "R&D.txt");
  rq.doubleAmpersands = true;
  EXPECT_EQ(ListSelectableFiles(rq)[0].shown, "R&&D.txt");
  EXPECT_EQ(ListSelectableFiles(rq)[0].file, "R&D.txt");
}

TEST_F(FileListTest, ElevenHundredFilesListTheFirst1024) {
  // Starting at 10000 gives every number five digits, so text order equals number order. The
  // 1,024th name is then 10000 + 1023 = 11023, and the last 76 files fall out.
  for (int i = 0; i < 1100; ++i) Write("f" + std::to_string(10000 + i) + ".txt", "");
  const auto v = List("*.TXT", fsoNames);
  ASSERT_EQ(v.size(), 1024u);
  EXPECT_EQ(v.front().file, "f10000.txt");
  EXPECT_EQ(v.back().file, "f11023.txt");
}

TEST(FileListMasks, StartNamesAndTypedMasks) {
  struct Case {
    std::string name, folderIn, nameOut, folderOut;
  } cases[] = {
      {"", "", "*.*", ""},
      {"   ", "keep", "*.*", "keep"},
      {"*.PRF *.TXT", "", "*.PRF *.TXT", ""},
      {"C:\\DATA\\*.PRF *.TXT", "", "*.PRF *.TXT", "C:\\DATA\\"},
      {"/home/u/x.hpr", "", "x.hpr", "/home/u/"},
      {"/home/u/", "", "*.*", "/home/u/"},
  };
  for (const auto &c : cases) {
    // SplitStartName changes both arguments, so it works on copies and the case's own name stays
    // available for the failure message. The folder passed in survives when the name carries none,
    // as "keep" shows.
    std::string n = c.name, f = c.folderIn;
    SplitStartName(n, f);
    EXPECT_EQ(n, c.nameOut) << c.name;
    EXPECT_EQ(f, c.folderOut) << c.name;
  }
  EXPECT_EQ(CleanMask(""), "*.*");
  EXPECT_EQ(CleanMask("  "), "*.*");
  // A mask with a folder in it is replaced as a whole by "*.*"; the folder is not just cut off.
  EXPECT_EQ(CleanMask("C:\\*.PRF"), "*.*");
  EXPECT_EQ(CleanMask("sub/*.PRF"), "*.*");
  EXPECT_EQ(CleanMask(" *.PRF *.TXT "), "*.PRF *.TXT");
}

TEST(FileListKinds, WholeExtensionsOnly) {
  // Several names end in a fragment of a known extension, such as XT of TXT or PEG of JPEG, which
  // a plain substring search would accept. In "dir.TXT/a.b" the folder's dot must not count.
  struct Case {
    const char *name;
    FileKind kind;
  } cases[] = {
      {"a.TXT", FileKind::Text},  {"a.txt", FileKind::Text},     {"a.XT", FileKind::Other},
      {"a.FD", FileKind::Text},   {"a.FDN", FileKind::Text},     {"a.F", FileKind::Other},
      {"noext", FileKind::Other}, {"a.", FileKind::Other},       {"a.PR", FileKind::Other},
      {"a.dbf", FileKind::Table}, {"a.DB", FileKind::Other},     {"a.jpeg", FileKind::Picture},
      {"a.PEG", FileKind::Other}, {"a.EMF", FileKind::Picture},  {"a.rtf", FileKind::Rtf},
      {"a.MVQ", FileKind::Text},  {"dir.TXT/a.b", FileKind::Other},
  };
  for (const auto &c : cases) EXPECT_EQ(FileKindOf(c.name), c.kind) << c.name;
  // An empty extension is found in any string by a substring search, so it has to be turned down
  // separately.
  EXPECT_FALSE(ExtInList("", "ASC*TXT"));
  EXPECT_FALSE(ExtInList("SC", "ASC*TXT"));
  EXPECT_TRUE(ExtInList("TXT", "ASC*TXT"));
  EXPECT_TRUE(PreviewAsOem("x.txt"));
  EXPECT_FALSE(PreviewAsOem("x.mvq"));
  EXPECT_FALSE(PreviewAsOem("SETUP.hpr"));  // read by DO as typed lines
}

TEST_F(FileListTest, VanishedRecentFolderDropsOutAndTheCurrentFolderStays) {
  fs::create_directory(dir / "kept");
  // With a known current folder, the last check can tell whether pruning moved the process
  // elsewhere while it tested the entries.
  fs::current_path(dir);
  StringPickList picks;
  picks.items = {(dir / "kept").string(), (dir / "gone").string(), "/"};
  PruneRecentFolders(picks);
  EXPECT_EQ(picks.items, (std::vector<std::string>{(dir / "kept").string(), "/"}));
  EXPECT_EQ(fs::current_path(), dir);
}

TEST(FileListFolders, RecentEntryAndCurrentFolder) {
  EXPECT_EQ(RecentFolderEntry("/home/u/"), "/home/u");
  // A root keeps its separator, since "C:" without it means the drive's current folder and "/"
  // would become empty.
  EXPECT_EQ(RecentFolderEntry("C:\\"), "C:\\");
  EXPECT_EQ(RecentFolderEntry("/"), "/");
  const std::string here = CurrentFolderWithSep();
  EXPECT_EQ(here.back(), '/');
  // The path ends in a separator, so parent_path only takes that off and does not go up a folder.
  EXPECT_EQ(fs::path(here).parent_path(), fs::current_path());
}

}  // namespace
