// What the file-type selection dialog lists: captions read from files made with iconv in
// code page 437, masks of a type, the list's order and the places offered as drives.
#include "support/HSXSel2.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "common/vx_tmp.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"

namespace fs = std::filesystem;

namespace {

// Checks the dialog's helpers against real files in a scratch folder that each fixture test gets
// for itself. Oem puts a code page 437 file there, then ReadFileCaption reads one caption from it
// or ListFileTypeEntries lists the whole folder. The global Language chooses which caption line
// counts, so its value is saved when the fixture is built and put back in TearDown. The mask
// checks touch no files, and the drives test runs without the fixture.
struct ExtSelTest : ::testing::Test {
  fs::path dir;
  uint8_t language = Language;
  void SetUp() override {
    std::string t = VxTempTemplate("vxxsel");
    // mkdtemp writes the final name over the template's own characters, so t holds the real folder
    // name only after this call.
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir = t;
  }
  void TearDown() override {
    Language = language;
    fs::remove_all(dir);
  }
  // Writes text (UTF-8 here) as code page 437 through iconv.
  std::string Oem(const std::string &name, const std::string &utf8) {
    const fs::path source = dir / (name + ".utf8");
    std::ofstream(source, std::ios::binary) << utf8;
    std::string out;
    EXPECT_EQ(RunProgram({"/usr/bin/iconv", "-f", "UTF-8", "-t", "CP437", source.string()}, out), 0);
    // The UTF-8 source goes away again, so the folder holds only the file under test.
    fs::remove(source);
    std::ofstream((dir / name).string(), std::ios::binary) << out;
    return (dir / name).string();
  }
};

TEST_F(ExtSelTest, CaptionsAsListed) {
  // The blank after "C:" belongs to the expected text. Literals such as "\xFC" "ber" are split
  // because a hex escape takes every hex digit that follows, and b and e are hex digits. A D line
  // counts as the third line of a file (kind 7 from "7,3") but no longer as the fourth.
  struct Case {
    const char *name;
    const char *file;
    const char *utf8;
    int language;
    bool names;
    const char *text;  // Windows-1252
    int kind;
  } cases[] = {
      {"caption", "EUROPE.BGM", ";C: Europe 1:1000000\r\npic.bmp\r\n", 0, false, " Europe 1:1000000", 0},
      {"names switch", "EUROPE.BGM", ";C: Europe 1:1000000\r\npic.bmp\r\n", 0, true, "EUROPE.BGM :  Europe 1:1000000",
       0},
      {"drive and folder cut to the folder", "PATH.BGM", ";C: D:\\MAPS\\EUROPE.BMP\r\n", 0, false, "\\MAPS", 0},
      {"a drive at the root keeps the text", "ROOT.BGM", ";C: D:\\EUROPE.BMP\r\n", 0, false, " D:\\EUROPE.BMP", 0},
      {"no caption gives the file name", "Plain.BGM", "pic.bmp\r\n1\t2\t3\t4\r\n", 0, false, "Plain.BGM", 0},
      {"empty file", "Empty.BGM", "", 0, false, "Empty.BGM", 0},
      {"German in code page 437", "GER.BGM", ";C: Höhen über München\r\n", 0, false, " H\xF6hen \xFC" "ber M\xFCnchen",
       0},
      {"language 1 takes the second line", "TWO.BGM", ";C: Europa Karte\r\n;C: Map of Europe\r\n", 1, false,
       " Map of Europe", 0},
      {"language 0 keeps the first", "TWO0.BGM", ";C: Europa Karte\r\n;C: Map of Europe\r\n", 0, false,
       " Europa Karte", 0},
      {"language 2 takes the third", "THREE.BGM", ";C: Karte\r\n;C: Map\r\n;C: Mapa de España\r\n", 2, false,
       " Mapa de Espa\xF1" "a", 0},
      {"language 1 without a second caption", "ONE.BGM", ";C: Karte\r\nsomething\r\n", 1, false, " Karte", 0},
      {"text before a semicolon removed", "SEMI.MVQ", "junk;C: Chart\r\n", 0, false, " Chart", 0},
      {"kind from the D line", "KIND.MVQ", ";C: Chart\r\n;X: x\r\n;D: 7,3\r\n", 0, false, " Chart", 7},
      {"kind too far down is not read", "FAR.MVQ", ";C: Chart\r\na\r\nb\r\n;D: 7\r\n", 0, false, " Chart", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Language = static_cast<uint8_t>(c.language);
    const std::string path = Oem(c.file, c.utf8);
    std::string text;
    // No case expects -1, so a call that leaves kind untouched fails the check below.
    int kind = -1;
    ReadFileCaption(path, text, c.names, kind);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(kind, c.kind);
  }
  // Old values go in to show that a missing file clears both results, whereas an empty file gives
  // its own name as the caption.
  std::string text = "old";
  int kind = 5;
  ReadFileCaption((dir / "missing.BGM").string(), text, false, kind);
  EXPECT_EQ(text, "");
  EXPECT_EQ(kind, 0);
}

TEST_F(ExtSelTest, MasksOfATypeAndTheirSplitting) {
  EXPECT_EQ(FileTypeMask("*", kFileTypeBackground), "*.BGM");
  EXPECT_EQ(FileTypeMask("EUROPE.TXT", kFileTypeBackground), "EUROPE.BGM");
  EXPECT_EQ(FileTypeMask("*", 0), "*.*");
  EXPECT_EQ(FileTypeMask("*.BGM;*.TXT", kFileTypeOwnMask), "*.BGM;*.TXT");
  EXPECT_EQ(SplitMasks("*.BGM;*.TXT"), (std::vector<std::string>{"*.BGM", "*.TXT"}));
  // Splits into " *.BGM ", " " and an empty piece: blanks are trimmed and pieces with nothing left
  // are dropped.
  EXPECT_EQ(SplitMasks(" *.BGM ; ;"), (std::vector<std::string>{"*.BGM"}));
  EXPECT_TRUE(SplitMasks("").empty());
}

TEST_F(ExtSelTest, ListedByCaptionSortedAndKeptWhole) {
  Oem("EUROPE.BGM", ";C: Europe 1:1.000.000\r\n");
  Oem("ALPS.BGM", ";C: Alps\r\n");
  Oem("NOTE.TXT", "a note\r\n");
  Oem("OTHER.DAT", "x\r\n");
  // This folder and the dot file below both fit *.BGM, so the count of two proves that neither is
  // listed.
  fs::create_directories(dir / "SUB.BGM");
  Oem(".HIDDEN.BGM", ";C: Hidden\r\n");
  Language = 0;
  const auto list = ListFileTypeEntries(dir.string(), "*.BGM", kFileTypeBackground, false);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].shown, " Alps");
  EXPECT_EQ(list[1].shown, " Europe 1:1.000.000");
  EXPECT_EQ(list[1].caption, "Europe 1:1.000.000") << "the caption comes back whole";
  EXPECT_EQ(list[1].file, "EUROPE.BGM");
  const auto named = ListFileTypeEntries(dir.string(), "*.BGM", kFileTypeBackground, true);
  ASSERT_EQ(named.size(), 2u);
  // The name, " : " and a caption with its own leading blank make two blanks here. The caption
  // holds a colon too, so it cannot be recovered by cutting at the last one.
  EXPECT_EQ(named[1].shown, "EUROPE.BGM :  Europe 1:1.000.000");
  EXPECT_EQ(named[1].caption, "Europe 1:1.000.000");
  const auto both = ListFileTypeEntries(dir.string(), "*.BGM;*.TXT", kFileTypeOwnMask, false);
  ASSERT_EQ(both.size(), 3u);  // type 21 lists file names
  EXPECT_EQ(both[0].shown, "ALPS.BGM");
  EXPECT_EQ(both[2].shown, "NOTE.TXT");
  const auto lower = ListFileTypeEntries(dir.string(), "*.bgm", kFileTypeBackground, false);
  EXPECT_EQ(lower.size(), 2u) << "masks match in any case";
}

TEST(ExtSelDrives, RootHomeAndMounts) {
  const auto drives = ExtSelDrives();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives[0], "/");
  for (const std::string &d : drives) EXPECT_EQ(d.find(':'), std::string::npos) << d;
  // A home of "/" is already covered by the first entry, and without HOME there is nothing to look
  // for.
  if (const char *home = getenv("HOME"); home && std::string(home) != "/")
    EXPECT_NE(std::find(drives.begin(), drives.end(), std::string(home)), drives.end());
}

}  // namespace
