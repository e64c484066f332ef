// Names of files and folders typed in a command line with letters beyond ASCII: the line is
// held in code page 437 for the table data, yet a name reaches the disk as the person typed
// it (UTF-8 there) and an error names it as typed.
#include "tests/commands/exchange_testutil.h"

#include <set>

#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/hserr2.h"

namespace comtest {
namespace {

// One letter as the command window hands it on (Windows-1252), its upper case there and its
// spelling on disk.
struct Letter {
  const char *ansi;
  const char *upper;
  const char *utf8;
};
const Letter kLetters[] = {
    {"\xE4", "\xC4", "\xC3\xA4"},  // ä
    {"\xF6", "\xD6", "\xC3\xB6"},  // ö
    {"\xFC", "\xDC", "\xC3\xBC"},  // ü
    {"\xDF", "\xDF", "\xC3\x9F"},  // ß
    {"\xE9", "\xC9", "\xC3\xA9"},  // é
    {"\xF1", "\xD1", "\xC3\xB1"},  // ñ
    {"\xED", "\xCD", "\xC3\xAD"},  // í
    {"\x9E", "\x9E", "\xC5\xBE"},  // ž, which code page 437 lacks
};

// Whether text holds name, whatever the case of either (table names are upper-cased).
bool HoldsName(const std::string &text, const std::string &name) {
  auto fold = [](std::string s) {
    for (char &c : s) c = static_cast<char>(OsFoldChar(static_cast<unsigned char>(c)));
    return s;
  };
  return fold(text).find(fold(name)) != std::string::npos;
}

class TypedNameTest : public ExchangeFixture {
 protected:
  // Every extra text the failing line left for the error window, joined.
  std::string FailingExtras(const std::string &line) {
    ClearErrorStack();
    EXPECT_NE(Run(line), 0) << line;
    std::string all;
    for (int i = 1; i <= kErrorStackSlots; ++i) all += ErrorSlot(i).extra + "\n";
    ClearErrorStack();
    return all;
  }
  // The extra text the error window shows for the failing line (the oldest entry's).
  std::string ShownExtra(const std::string &line) {
    ClearErrorStack();
    EXPECT_NE(Run(line), 0) << line;
    std::string text, extra;
    bool warning = false;
    EXPECT_TRUE(GetErrorCause(text, extra, warning)) << line;
    ClearErrorStack();
    return extra;
  }
  // The entries of the scratch folder's top level.
  std::set<std::string> TopLevel() const {
    std::set<std::string> out;
    for (const auto &e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
};

TEST_F(TypedNameTest, TablesInFoldersWithSuchLettersOpenAndAreWritten) {
  for (const Letter &l : kLetters) {
    const std::string typed = std::string("G") + l.ansi + "rten";  // as typed
    const std::string upper = std::string("G") + l.upper + "RTEN";
    const fs::path folder = dir_ / (std::string("G") + l.utf8 + "rten");
    SCOPED_TRACE(folder.filename().string());
    fs::create_directories(folder);
    MakePeople(folder.filename().string() + "/PEOPLE.DBF");
    const auto before = TopLevel();

    // Opened unquoted (upper-cased by the line) and quoted (as typed).
    ASSERT_EQ(Run("USE " + typed + "/PEOPLE"), 0) << ErrorSlot(1).extra;
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->fieldCount, 4);
    EXPECT_EQ(Run("USE"), 0);
    ASSERT_EQ(Run("USE \"" + typed + "/People\""), 0) << ErrorSlot(1).extra;
    EXPECT_EQ(area->recordCount, 8);

    // Written into the folder, unquoted and quoted; read back by another reader.
    ASSERT_EQ(Run("COPY TO " + typed + "/KOPIE"), 0) << ErrorSlot(1).extra;
    ASSERT_TRUE(fs::exists(folder / "KOPIE.DBF"));
    ASSERT_EQ(Run("COPY TO \"" + typed + "/Kopie2\""), 0) << ErrorSlot(1).extra;
    EXPECT_TRUE(fs::exists(folder / "Kopie2.DBF") || fs::exists(folder / "KOPIE2.DBF"));
    std::string out;
    if (tabletest::RunDbfread("print(len(dbfread.DBF(sys.argv[1], load=True).records))",
                              (folder / "KOPIE.DBF").string(), out))
      EXPECT_EQ(out, "7\n");
    ASSERT_EQ(Run("COPY STRUCTURE TO " + typed + "/LEER"), 0) << ErrorSlot(1).extra;
    EXPECT_TRUE(fs::exists(folder / "LEER.DBF"));

    // An index and a listing there, found again and erased.
    ASSERT_EQ(Run("INDEX ON NAME TO " + typed + "/NAMEN"), 0) << ErrorSlot(1).extra;
    EXPECT_TRUE(fs::exists(folder / "NAMEN.FIX"));
    EXPECT_EQ(Run("SET INDEX TO " + typed + "/NAMEN"), 0) << ErrorSlot(1).extra;
    ASSERT_EQ(Run("LIST TO " + typed + "/LISTE.TXT"), 0) << ErrorSlot(1).extra;
    EXPECT_TRUE(fs::exists(folder / "LISTE.TXT"));
    EXPECT_EQ(Run("ERASE " + typed + "/LISTE.TXT"), 0) << ErrorSlot(1).extra;
    EXPECT_FALSE(fs::exists(folder / "LISTE.TXT"));

    // A table from the folder appended, as a person names it in either case.
    EXPECT_EQ(Run("APPEND RECORDS FROM " + typed + "/KOPIE"), 0) << ErrorSlot(1).extra;
    EXPECT_EQ(area->recordCount, 16);
    EXPECT_EQ(Run("USE"), 0);

    // A command file and a program that lie there run.
    WriteFile(folder.filename().string() + "/LISTE.HPR", "USE " + typed + "/PEOPLE\r\nCOPY TO " + typed + "/AUSHPR\r\n");
    EXPECT_EQ(Run("DO " + typed + "/LISTE"), 0) << ErrorSlot(1).extra;
    EXPECT_TRUE(fs::exists(folder / "AUSHPR.DBF"));
    WriteFile(folder.filename().string() + "/SCHREIB.PRF", "TXT.CR AUSPRG.TXT\r\nTXT.WL 'x'\r\nTXT.CL\r\n");
    EXPECT_EQ(Run("CALL " + typed + "/SCHREIB"), 0) << ErrorSlot(1).extra;
    EXPECT_TRUE(fs::exists(dir_ / "AUSPRG.TXT"));
    fs::remove(dir_ / "AUSPRG.TXT");
    EXPECT_EQ(Run("USE"), 0);

    // Into the folder and back; nothing was made beside it.
    ASSERT_EQ(Run("CD " + typed), 0) << ErrorSlot(1).extra;
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(folder));
    ASSERT_EQ(Run("CD .."), 0);
    EXPECT_EQ(TopLevel(), before);

    // What is not there is named as typed, in the error window's code page (tables are named
    // upper-cased).
    EXPECT_TRUE(HoldsName(ShownExtra("USE " + typed + "/NOSUCH"), upper + "/NOSUCH"));
    EXPECT_TRUE(HoldsName(ShownExtra("USE \"" + typed + "/Nosuch\""), typed + "/Nosuch"));
    EXPECT_NE(FailingExtras("CD " + typed + "X").find(upper + "X"), std::string::npos);
    EXPECT_NE(FailingExtras("CALL " + typed + "/NOSUCH").find(upper + "/NOSUCH.PRF"), std::string::npos);
    EXPECT_NE(FailingExtras("DO " + typed + "/NOSUCH").find(upper + "/NOSUCH.HPR"), std::string::npos);
    EXPECT_EQ(TopLevel(), before);
  }
}

// Such letters in the name of the file itself are refused (names keep to the 8.3 letters);
// the refusal names the file as typed and nothing is written.
TEST_F(TypedNameTest, ANameWithSuchLettersIsRefusedAsTyped) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  for (const Letter &l : kLetters) {
    const std::string typed = std::string("M") + l.ansi + "ll";
    const std::string upper = std::string("M") + l.upper + "LL";
    SCOPED_TRACE(typed);
    const auto before = TopLevel();
    EXPECT_NE(ShownExtra("COPY TO " + typed).find(upper), std::string::npos);
    EXPECT_NE(ShownExtra("COPY TO \"" + typed + "\"").find(typed), std::string::npos);
    EXPECT_NE(ShownExtra("INDEX ON NAME TO " + typed).find(upper), std::string::npos);
    EXPECT_NE(ShownExtra("LIST TO " + typed).find(upper), std::string::npos);
    EXPECT_TRUE(HoldsName(ShownExtra("USE " + typed), upper)) << ShownExtra("USE " + typed);
    EXPECT_NE(ShownExtra("CREATE " + typed).find(upper), std::string::npos);
    EXPECT_EQ(TopLevel(), before);
    ASSERT_EQ(Run("USE PEOPLE"), 0);
  }
}

// Other words of the line an error quotes are shown as typed too.
TEST_F(TypedNameTest, WordsAnErrorQuotesAreShownAsTyped) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  const struct {
    std::string line;
    std::string shown;
  } rows[] = {
      {"USE PEOPLE EXKL\xDCSIV", "EXKL\xDCSIV (SHARED, EXCLUSIVE)"},
      {"SELECT \xC4", "\xC4"},
      {"SET SCR\xC4N", "SCR\xC4N"},
      {"MODIFY STR\xDC", "STR\xDC"},
      {"L\xD6SCHE", "L\xD6SCHE"},
      {"? K\xF6ln", "(K\xD6LN)"},
      {"APPEND F\xDC", "F\xDC (FIELDS, RECORDS, SDF, CDF)"},
      {"DISPLAY \xDC""BERSICHT", "\xDC""BERSICHT"},
      {"COPY TO X.TXT/\xFC", "\xDC"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_NE(FailingExtras(r.line).find(r.shown), std::string::npos) << FailingExtras(r.line);
  }
}

}  // namespace
}  // namespace comtest
