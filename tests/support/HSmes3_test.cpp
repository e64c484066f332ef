/*
 * Checks how message files and error-name files are read into tables that outlive a single call,
 * and how texts are looked up there afterwards. The message tests mostly write small files into a
 * folder of their own, load them for one language and compare the texts; two of them read the
 * shipped files. A message line counts by its letter, either that of Language or the primary
 * letter to fall back on. Error names add up over the files loaded, and a lookup takes the first
 * match. The fixture makes the error stack before a test and empties the tables after it, as a
 * leftover text would answer the next test's lookups.
 */
#include "support/HSmes3.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/HSmesKeep.h"
#include "support/HSmesMap.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "tests/support/shipped_messages.h"

namespace fs = std::filesystem;

namespace {

// Language and the tables are shared by the whole process, so the fixture saves the language and
// clears the tables even when a test ends early. The folder name holds the test name and the
// process number, which keeps runs side by side out of each other's files.
struct MessageTest : ::testing::Test {
  fs::path dir;
  uint8_t savedLanguage = 0;
  void SetUp() override {
    savedLanguage = Language;
    ASSERT_TRUE(CreateErrorStack());
    dir = fs::temp_directory_path() /
          ("vx_mes_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    Language = savedLanguage;
    ClearMessageTable();
    FreeErrorNames();
    FreeErrorStack();
    fs::remove_all(dir);
  }
  std::string Write(const char *name, const std::string &text) {
    std::string p = (dir / name).string();
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned. Binary mode keeps the line ends as the test spells them.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // Loads with the primary letter the database program would pass for the language.
  int32_t Load(const std::string &path, uint8_t language, int mode = kMessagesReset) {
    // The language must be set first: PrimaryLanguageLetter takes no argument and has to answer
    // for the language being loaded.
    Language = language;
    return LoadMessageFile(path, mode, PrimaryLanguageLetter());
  }
};

TEST_F(MessageTest, LanguageLettersAndFallback) {
  std::string p = Write("T.MSG",
                        "D 0017   Datei\r\n"
                        "E 0017   File\r\n"
                        "S 0017   Archivo\r\n"
                        "D 0018   Nur deutsch\r\n"
                        "D 0019   Ja\n"
                        "E 0019   Yes\n"
                        "F 0019   Oui\n"
                        "S   12   Doce\n");
  // Languages 0 and 1 fall back on the D lines, 2 and 3 on the E lines. So message 18, which has a
  // D line only, is found for 1 but is nil for 2, and message 19 without an S line gives "Yes" for
  // 2. The unknown language 9 acts as 0.
  struct {
    uint8_t language;
    const char *t17, *t18, *t19, *t12;
  } cases[] = {
      {0, "Datei", "Nur deutsch", "Ja", "[12 = nil]"},
      {1, "File", "Nur deutsch", "Yes", "[12 = nil]"},
      {2, "Archivo", "[18 = nil]", "Yes", "Doce"},
      {3, "File", "[18 = nil]", "Oui", "[12 = nil]"},
      {9, "Datei", "Nur deutsch", "Ja", "[12 = nil]"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(Load(p, c.language), 0);
    EXPECT_EQ(MsgText(17), c.t17) << int(c.language);
    EXPECT_EQ(MsgText(18), c.t18) << int(c.language);
    EXPECT_EQ(MsgText(19), c.t19) << int(c.language);
    EXPECT_EQ(MsgText(12), c.t12) << int(c.language);
  }
}

TEST_F(MessageTest, LaterLinesWinWhateverTheirLetter) {
  // A file that lists the translation first loses it to the primary line after it.
  std::string p = Write("ORDER.MSG", "E 0020   Late\nD 0020   Spaet\n");
  // Language 1 takes both the E and the D line, so the D line overwrites the text read just before
  // it.
  ASSERT_EQ(Load(p, 1), 0);
  EXPECT_EQ(MsgText(20), "Spaet");
}

TEST_F(MessageTest, BadNumbersAreSkippedAndAboveTheTableStops) {
  std::string p = Write("NUM.MSG",
                        "D 0000   zero\n"
                        "D ABCD   letters\n"
                        "D -005   negative\n"
                        "\n"
                        "D 0007   seven\n"
                        "D 2401   too far\n"
                        "D 0008   never read\n");
  // Zero, letters, a negative number and an empty line are passed over, but 2401 lies above the
  // last number, 2400, and ends the load with an error. What was read before it stays, hence 7 is
  // there and 8 is not.
  EXPECT_EQ(Load(p, 0), 5020201);
  EXPECT_EQ(MsgText(7), "seven");
  EXPECT_EQ(MsgText(8), "[8 = nil]");
  EXPECT_EQ(MsgText(5), "[5 = nil]");
  EXPECT_EQ(ErrorSlot(1).id, 5020201);
}

TEST_F(MessageTest, ResetAndMerge) {
  std::string a = Write("A.MSG", "D 0001   Eins\nD 0002   Zwei\n");
  std::string b = Write("B.MSG", "D 0002   Deux\n");
  ASSERT_EQ(Load(a, 0), 0);
  ASSERT_EQ(Load(b, 0, kMessagesMerge), 0);
  EXPECT_EQ(MsgText(1), "Eins");
  EXPECT_EQ(MsgText(2), "Deux");
  // The same file gives another result by mode: merged, it replaced message 2 and kept 1; after a
  // reset, message 1 is gone.
  ASSERT_EQ(Load(b, 0, kMessagesReset), 0);
  EXPECT_EQ(MsgText(1), "[1 = nil]");
  // A missing file returns the open error and leaves what the reset made.
  EXPECT_EQ(Load((dir / "NONE.MSG").string(), 0), 2070203);
  EXPECT_EQ(MsgText(2), "[2 = nil]");
  EXPECT_EQ(Load((dir / "NONE.MSG").string(), 0, kMessagesMerge), 2070203);
  EXPECT_EQ(MsgText(2), "[2 = nil]");
}

TEST_F(MessageTest, TextRules) {
  std::string longText(200, 'x');
  std::string p = Write("TXT.MSG",
                        "D 0001   Name:~\n"
                        "D 0002   Name: ~\n"
                        "D 0003   a~b\n"
                        "D 0004   trailing   \n"
                        "D 0005\n"
                        "D 0006   " + longText + "\n");
  ASSERT_EQ(Load(p, 0), 0);
  EXPECT_EQ(MsgText(1), "Name:");
  EXPECT_EQ(MsgText(2), "Name: ");
  // The closing tilde protects a trailing blank, as in message 2. With a tilde in the middle it is
  // still the last character that goes: "a~b" loses its b and keeps the tilde.
  EXPECT_EQ(MsgText(3), "a~");
  EXPECT_EQ(MsgText(4), "trailing");
  // MsgText trims the blanks at the end while MessageEntry gives the text as stored.
  EXPECT_EQ(MessageEntry(4), "trailing   ");
  // A line with a number and no text counts as loaded, so the answer is empty and not the nil
  // form. Numbers outside 1 to 2400 are empty too.
  EXPECT_EQ(MsgText(5), "");
  EXPECT_EQ(MsgText(6), std::string(147, 'x'));
  EXPECT_EQ(MsgText(0), "");
  EXPECT_EQ(MsgText(-1), "");
  EXPECT_EQ(MsgText(2401), "");
  std::string t = "old";
  MsgText(1, t);
  EXPECT_EQ(t, "Name:");
}

TEST_F(MessageTest, ShippedFilesLoadFromTheProgramFolder) {
  Language = 0;
  ASSERT_TRUE(LoadSystemMessages(true));
  EXPECT_EQ(MsgText(172), "Fehler");
  Language = 1;
  // The name comes without folder or extension here, and empty further down; both still lead to
  // the shipped texts.
  ASSERT_EQ(LoadMessageFile("VENDRIX2", kMessagesReset, PrimaryLanguageLetter()), 0);
  EXPECT_EQ(MsgText(172), "Error");
  Language = 2;
  ASSERT_EQ(LoadMessageFile("", kMessagesReset, PrimaryLanguageLetter()), 0);
  EXPECT_EQ(MsgText(170), "Aceptar");
  int32_t number = 0;
  std::string name;
  LookupErrorName(1, 4, 2, number, name);
  EXPECT_EQ(number, 25);
  // The number found with the error name is itself a message number, and its text is in the
  // language loaded last.
  EXPECT_EQ(MsgText(number), "Memoria insuficiente");
}

// Vendrix with its chart texts, then the map's texts: each program part reads its own.
TEST_F(MessageTest, MapTextsKeepToTheirOwnTable) {
  using msgtest::ShippedText;
  Language = 1;
  ASSERT_TRUE(LoadSystemMessages(true));
  ASSERT_EQ(LoadMapMessageFile("MMAP222.MSG", PrimaryLanguageLetter()), 0);
  for (int n : {2072, 2083, 2107}) {
    SCOPED_TRACE(n);
    const std::string chart = ShippedText("MVQ24.MSG", n), map = ShippedText("MMAP222.MSG", n);
    ASSERT_FALSE(chart.empty());
    ASSERT_FALSE(map.empty());
    // The two files must differ at this number, or the checks below could not tell which table
    // answered.
    ASSERT_NE(chart, map);
    EXPECT_EQ(MsgText(n), chart);
    EXPECT_EQ(MapMsgText(n), map);
  }
  EXPECT_EQ(MsgText(1761), "Sans serif (swiss)");  // the style editor's, not a chart error
  EXPECT_EQ(MsgText(2341), ShippedText("MVQ24.MSG", 2341));
  // The map's windows take the system texts it lacks; the error window finds the map's
  // error texts, which no system file gives.
  EXPECT_EQ(MapMsgText(170), MsgText(170));
  EXPECT_EQ(MsgText(1852), ShippedText("MMAP222.MSG", 1852));
  // A reset of the system table leaves the map's; a map file read again replaces it whole.
  ASSERT_EQ(LoadMessageFile("VENDRIX2", kMessagesReset, PrimaryLanguageLetter()), 0);
  EXPECT_EQ(MapMsgText(2107), "Apply");
  EXPECT_EQ(MsgText(2107), "Apply");  // the chart texts are not loaded now
  EXPECT_EQ(MsgText(9), "[9 = nil]");
  // The new file holds message 2107 alone. That 2072 and 1852 are gone afterwards shows that the
  // old map texts were dropped and not merged.
  ASSERT_EQ(LoadMapMessageFile(Write("M.MSG", "E 2107   Use\n"), 'D'), 0);
  EXPECT_EQ(MapMsgText(2107), "Use");
  EXPECT_EQ(MapMessageEntry(2072), "");
  EXPECT_EQ(MsgText(1852), "[1852 = nil]");
  // Kept and put back together (a failed language change of the map).
  auto kept = SaveMessageTable();
  // Number 2401 makes this load fail after it has begun, so the kept copy is needed to get "Use"
  // back.
  ASSERT_NE(LoadMapMessageFile(Write("BAD.MSG", "E 2401   Too far\n"), 'D'), 0);
  RestoreMessageTable(*kept);
  EXPECT_EQ(MapMsgText(2107), "Use");
  ClearMessageTable();
  EXPECT_EQ(MapMsgText(2107), "");
}

TEST_F(MessageTest, ErrorNamesLookUpTheFirstMatch) {
  std::string a = Write("A.ERR",
                        "; comment\n"
                        "\n"
                        "1,4,2,25,GetBlock\n"
                        "4,2,6,23, name twice   \n"
                        "24,1,1,0,Gr\x84\xE1" "e\n");
  std::string b = Write("B.ERR", "1,4,2,99,Second\n7,1,1,3,Archive\n");
  ASSERT_EQ(LoadErrorFile(a), 0);
  ASSERT_EQ(LoadErrorFile(b), 0);
  // Three names from the first file and two from the second; the comment and the empty line take
  // no place. The second entry for 1,4,2 is stored as well, but the lookup stops at the first and
  // gives 25.
  EXPECT_EQ(SYSErrors.Count, 5);
  struct {
    int unit, procedure, position;
    int32_t number;
    const char *text;
  } cases[] = {
      {1, 4, 2, 25, "GetBlock"},        {4, 2, 6, 23, " name twice"}, {24, 1, 1, 0, "Gr\xE4\xDF" "e"},
      {7, 1, 1, 3, "Archive"},          {9, 9, 9, 0, " [not available]"},
  };
  for (const auto &c : cases) {
    int32_t n = -1;
    std::string t;
    LookupErrorName(c.unit, c.procedure, c.position, n, t);
    EXPECT_EQ(n, c.number) << c.unit << c.procedure << c.position;
    EXPECT_EQ(t, c.text);
  }
  FreeErrorNames();
  int32_t n = -1;
  std::string t;
  LookupErrorName(1, 4, 2, n, t);
  EXPECT_EQ(t, " [not available]");
}

TEST_F(MessageTest, ErrorFileFaults) {
  std::string bad = Write("BAD.ERR", "1,4,2,25,GetBlock\n1,x,3,25,Broken\n1,4,4,25,After\n");
  EXPECT_EQ(LoadErrorFile(bad), 1030201);
  // The line before the fault stays loaded, and the line after it is not read.
  EXPECT_EQ(SYSErrors.Count, 1);
  std::string shortLine = Write("SHORT.ERR", "1,4,5\n");
  EXPECT_EQ(LoadErrorFile(shortLine), 1030401);
  std::string longText = Write("LONG.ERR", "2,1,1,1," + std::string(150, 'y') + "\n");
  ASSERT_EQ(LoadErrorFile(longText), 0);
  int32_t n;
  std::string t;
  LookupErrorName(2, 1, 1, n, t);
  // The name is cut to 99 characters without an error.
  EXPECT_EQ(t, std::string(99, 'y'));
  EXPECT_EQ(LoadErrorFile((dir / "NONE.ERR").string()), 2070203);
  std::string many;
  // The names loaded above still take up places, and 2100 more go past the capacity: the load
  // fails, but the table stays filled to the brim.
  for (int i = 1; i <= 2100; ++i) many += "30," + std::to_string(i % 100) + "," + std::to_string(i / 100) + ",0,x\n";
  EXPECT_EQ(LoadErrorFile(Write("MANY.ERR", many)), 5010201);
  EXPECT_EQ(SYSErrors.Count, kErrorNameCapacity);
}

TEST(ErrorNameRecords, PackRoundTrip) {
  ErrorNameRecord r{65535, 2, 300, 1234, std::string(120, 'q')};
  uint8_t buf[kErrorNameRecordSize];
  PackErrorName(r, buf);
  // Numbers are stored low byte first. Position 300 is hex 12C, so byte 4 holds 2C and byte 5
  // holds 1.
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[4], 300 & 0xFF);
  EXPECT_EQ(buf[5], 1);
  ErrorNameRecord back = UnpackErrorName(buf);
  EXPECT_EQ(back.unit, 65535);
  EXPECT_EQ(back.position, 300);
  EXPECT_EQ(back.messageNumber, 1234);
  // The record has room for 99 characters, so the 120 given do not survive the round trip whole.
  EXPECT_EQ(back.text, std::string(99, 'q'));
}

}  // namespace
