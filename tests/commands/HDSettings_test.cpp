// Numbered settings: the table, text conversion with its rules, the settings file and the
// list of bases.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/HAMain2_testutil.h"
#include "commands/HDSettings.h"
#include "engine/HDUSE.h"
#include "platform/os/osend.h"
#include "platform/os/osfile.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "tests/common/vx_file_size_limit.h"
#include "tests/common/vx_kill.h"
#include "tests/common/vx_save_told.h"

namespace fs = std::filesystem;

namespace {

using starttest::Slurp;
using starttest::Spit;

// Cuts the text at each CR LF and leaves the line ends out. A CR LF at the very end adds no empty
// last line: "a\r\nb\r\n" gives "a" and "b". The counts of 328 lines in the tests below rest on
// that. A lone LF does not split.
std::vector<std::string> CrLfLines(const std::string &text) {
  std::vector<std::string> out;
  size_t a = 0;
  while (a < text.size()) {
    size_t b = text.find("\r\n", a);
    // A last piece without CR LF reaches to the end of the text; a then becomes size + 2, which
    // ends the loop.
    if (b == std::string::npos) b = text.size();
    out.push_back(text.substr(a, b - a));
    a = b + 2;
  }
  return out;
}

// Uses EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void. A
// refused number is therefore reported and the test runs on with whatever text came back.
std::string Setting(int n) {
  std::string t;
  EXPECT_EQ(GetSettingText(n, t), 0);
  return t;
}

// The settings, the two folder names and the list of bases are globals shared by the whole test
// program. The fixture points the folders at a scratch directory and puts the globals into a known
// state, so that a test neither sees what an earlier one set nor touches a real settings file.
class HDSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedUserData_ = UserDataDir;
    savedProgramDir_ = ProgramDir;
    // The process number and the test name keep test programs that run at the same time out of
    // each other's folders. A folder left by an earlier run under the same name is removed first.
    dir_ = fs::temp_directory_path() / ("vx_settings_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "user");
    fs::create_directories(dir_ / "start");
    UserDataDir = (dir_ / "user").string();
    ProgramDir = (dir_ / "start").string();
    CreateErrorStack();
    ResetSettingsToStartValues();
    // The list of bases is cleared by hand here and not in TearDown, so a test may leave entries
    // behind.
    for (BaseSizeEntry &e : BaseSizeList) e = {};
  }
  void TearDown() override {
    ResetSettingsToStartValues();
    ClearErrorStack();
    FreeErrorStack();
    // The folder names are put back before the scratch directory is removed, so the globals do not
    // go on naming a folder that is gone.
    UserDataDir = savedUserData_;
    ProgramDir = savedProgramDir_;
    fs::remove_all(dir_);
  }
  // Builds the path only; the file need not exist. Several tests use it to check that a file is
  // absent.
  fs::path User(const char *name) const { return dir_ / "user" / name; }

  fs::path dir_;
  std::string savedUserData_, savedProgramDir_;
};

// ---- the table

TEST_F(HDSettingsTest, TableHolds164SettingsWithTheirGroupsNamesTypesDefaultsAndReleases) {
  struct Row {
    int n;
    const char *label, type, *def;
    int release;
  };
  // A sample of rows with the expected label, type, listed default and release. The default is the
  // text from the table, which need not be what the variable holds at the start: 18 lists "1.5"
  // here and starts at 1.0.
  const Row rows[] = {
      {1, "HDFRM.Font0", 'C', "MS Sans Serif", 25},   {6, "HDFRM.FormSize", 'I', "3", 25},
      {13, "MORVANTA.Run26", 'I', "0", 26},           {18, "HDBROWSE.XFaktor", 'R', "1.5", 25},
      {24, "MORVANTA.TempFileName", 'C', "$temp", 25}, {26, "HSSTR.Language", 'I', "0", 25},
      {36, "HSFILE.PoolPath", 'C', "", 25},           {49, "HDFRM.LabelFontSize", 'I', "10", 25},
      {52, "MORVANTA.ReorgOptions", 'I', "15", 25},   {53, "HDCON.ListPortion%", 'I', "40", 25},
      {60, "HWERROR.ShowWarningErrors", 'I', "0", 25}, {93, "MAP.Datapath", 'C', "MAP\\", 25},
      {106, "HDFRM.LowerMargin", 'I', "-1", 25},      {109, "HDDEF.WorkingDir", 'C', "", 25},
      {137, "MORVANTA.PointCorrection", 'R', "0.2", 26}, {147, "HDUSE.UpdateKeys", 'I', "1", 26},
      {159, "HDFRM.FormColour", 'I', "13160658", 26}, {160, "HSSTR.SystemBtHeight", 'I', "36", 26},
      {164, "VDXIDE.Tabs", 'I', "0", 26},
  };
  for (const Row &r : rows) {
    std::string label;
    ASSERT_EQ(SettingLabel(r.n, label), 0);
    EXPECT_EQ(label, r.label) << r.n;
    EXPECT_EQ(SettingDefs[r.n].type, r.type) << r.n;
    EXPECT_STREQ(SettingDefs[r.n].defaultText, r.def) << r.n;
    EXPECT_EQ(SettingDefs[r.n].release, r.release) << r.n;
  }
  // The checks below hold for the whole table: short texts, one of three types and release 25 or
  // 26. With 42 of the 164 rows at release 26, the other 122 belong to 25. A new setting changes
  // this count.
  int release26 = 0;
  for (int n = 1; n <= kSettingCount; ++n) {
    const SettingDef &d = SettingDefs[n];
    EXPECT_LE(std::string(d.group).size(), 20u) << n;
    EXPECT_LE(std::string(d.name).size(), 20u) << n;
    EXPECT_LE(std::string(d.defaultText).size(), 20u) << n;
    EXPECT_TRUE(d.type == 'C' || d.type == 'I' || d.type == 'R') << n;
    EXPECT_TRUE(d.release == 25 || d.release == 26) << n;
    release26 += d.release == 26;
  }
  EXPECT_EQ(release26, 42);
}

TEST_F(HDSettingsTest, EveryNumberHasExactlyOneRowWithItsOwnVariable) {
  std::map<int, int> rowsOf;
  std::set<const void *> variables;
  // Counts from place 0, which lies before the first setting, so that a stray number there is
  // noticed too.
  for (int i = 0; i <= kSettingCount; ++i) ++rowsOf[SettingDefs[i].number];
  for (int n = 1; n <= kSettingCount; ++n) {
    const SettingDef &d = SettingDefs[n];
    EXPECT_EQ(rowsOf[n], 1) << n;
    // The table is indexed directly by setting number, so a row out of place would make a call for
    // n work on another setting's variable.
    EXPECT_EQ(d.number, n) << "row " << n << " holds number " << d.number;
    ASSERT_NE(d.variable, nullptr) << n;
    EXPECT_NE(d.kind, SettingVar::None) << n;
    EXPECT_NE(d.startText, nullptr) << n;
    // insert reports false when the address is already in the set. Two rows with one variable
    // would overwrite each other when the file is read.
    EXPECT_TRUE(variables.insert(d.variable).second) << n << " shares its variable with another row";
    EXPECT_EQ(d.kind == SettingVar::Str, d.type == 'C') << n;
  }
  // rowsOf[n] in the loop has put in any number from 1 up that was absent. The size therefore
  // comes out right only if place 0 holds a number outside the settings: 165 keys for 164
  // settings.
  EXPECT_EQ(rowsOf.size(), static_cast<size_t>(kSettingCount + 1));
}

TEST_F(HDSettingsTest, EveryRowSurvivesAWriteAndReadBack) {
  // A value that went through a row's rule stays as it is when it is written again.
  std::vector<std::string> firstRead(kSettingCount + 1);
  for (int n = 1; n <= kSettingCount; ++n) {
    // The listed default goes through the row's rule, which may change it: 6 lists "3" and reads
    // back "5". What is fed back next is the ruled text, and that has to be a fixed point of the
    // rule.
    ASSERT_EQ(SetSettingText(n, "default"), 0) << n;
    firstRead[n] = Setting(n);
    ASSERT_EQ(SetSettingText(n, firstRead[n]), 0) << n << " refuses its own text " << firstRead[n];
    EXPECT_EQ(Setting(n), firstRead[n]) << n;
  }
  // The same through the settings file.
  ASSERT_EQ(ReadWriteSettingsFile(26, 1), 0);
  // Without this reset the values would still be in memory, and the read below would prove nothing
  // about the file.
  ResetSettingsToStartValues();
  ASSERT_EQ(ReadWriteSettingsFile(26, 0), 0);
  for (int n = 1; n <= kSettingCount; ++n) EXPECT_EQ(Setting(n), firstRead[n]) << n;
}

// Both places are labelled UNUSED but still store and return text like other rows. The file test
// further down relies on this when it sets 50 to "kept".
TEST_F(HDSettingsTest, PlacesFiftyAndFiftyOneKeepWhatTheyAreGiven) {
  std::string label;
  ASSERT_EQ(SettingLabel(50, label), 0);
  EXPECT_EQ(label, "UNUSED.Setting50");
  ASSERT_EQ(SettingLabel(51, label), 0);
  EXPECT_EQ(label, "UNUSED.Setting51");
  EXPECT_EQ(SetSettingText(50, "17"), 0);
  EXPECT_EQ(SetSettingText(51, "some text"), 0);
  EXPECT_EQ(Setting(50), "17");
  EXPECT_EQ(Setting(51), "some text");
}

// The error number tells the call and the reason: 4101 for setting, 4102 for getting, 4103 for the
// label, followed by 0101 below the table and 0201 above it. A text that cannot be converted gives
// 41010301.
TEST_F(HDSettingsTest, NumbersOutsideTheTableAreRefused) {
  std::string t = "x";
  EXPECT_EQ(GetSettingText(0, t), 41020101);
  EXPECT_EQ(GetSettingText(165, t), 41020201);
  EXPECT_EQ(SetSettingText(0, "1"), 41010101);
  EXPECT_EQ(SetSettingText(-3, "1"), 41010101);
  EXPECT_EQ(SetSettingText(165, "1"), 41010201);
  EXPECT_EQ(SettingLabel(0, t), 41030101);
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(SettingLabel(200, t), 41030201);
}

// ---- start values

TEST_F(HDSettingsTest, StartValuesAreThoseOfTheVariablesNotTheListedDefaults) {
  const std::pair<int, const char *> cases[] = {
      {1, "MS LineDraw"}, {69, "MS LineDraw"}, {5, "9"},     {6, "0"},       {7, "24"},
      {13, "0"},          {18, " 1.0"},        {19, "2"},    {20, "80"},     {24, "$TEMP"},
      {25, "0"},          {26, "1"},           {35, "14745504"}, {37, "44"}, {38, "1"},
      {42, "0"},          {44, "1"},           {47, "1"},    {54, "32"},     {63, "0"},
      {93, "MAP\\"},      {96, "80"},          {102, "1"},   {113, "12"},    {114, "Courier New"},
      {117, "1200"},      {118, "900"},        {122, "1"},   {126, "Arial"}, {127, "10"},
      {129, "0"},         {130, "0"},          {132, "0"},   {136, "8421631"}, {137, "1.31"},
      {140, "1"},         {142, "800"},        {143, "Arial"}, {144, "7"},   {146, "300"},
      {147, "1"},         {148, "1100"},       {149, "800"}, {159, "13160658"}, {160, "36"},
      {164, "32"},        {8, "1024"},         {80, "1"},    {43, "6"},      {36, ""},
  };
  for (auto [n, v] : cases) EXPECT_EQ(Setting(n), v) << n;
  EXPECT_EQ(FormColour, kBtnFaceColour);
  EXPECT_EQ(Language, 1);
}

// ---- setting from text

struct SetCase {
  int n;
  const char *text;
  const char *readBack;
};

// A number outside its range is not an error: the call returns 0 and a replacement is stored. That
// may be the nearest limit (9: 2000 becomes 1024) or a fixed value (15: 79 becomes 100). Quotes
// and outer blanks are dropped, a decimal comma is accepted, and a folder gets the kind of
// separator it already uses. Setting 1 is cut to 30 characters, while 114 keeps the full text.
TEST_F(HDSettingsTest, SettingFromTextFollowsEachSettingsRule) {
  const SetCase cases[] = {
      {6, "default", "5"},          // default 3 lies below the smallest class
      {5, "9.7", "9"},              {5, "25", "9"},       {5, "6", "6"},
      {1, "'Arial'", "Arial"},      {1, "\"Courier New\"", "Courier New"},
      {1, "A very long font name beyond thirty characters", "A very long font name beyond t"},
      {114, "A very long font name beyond thirty characters",
       "A very long font name beyond thirty characters"},
      {26, "2", "2"},               {26, "5", "1"},       {26, "-1", "1"},
      {9, "2000", "1024"},          {10, "1025", "1024"}, {11, "17", "0"},
      {15, "79", "100"},            {15, "99.9", "99.9"},   {18, "2", " 2.0"},
      {18, "1,5", " 1.5"},          {19, "2.6", "2.6"},     {137, "0.25", "0.25"},
      {137, "1/3", nullptr},        {25, "901", "1"},     {25, "300", "255"},
      {29, "-4", "0"},              {8, "70000", "65535"}, {41, "-1", "0"},
      {41, "2", "1"},               {44, "-1", "1"},      {44, "0", "0"},
      {42, "1199", "1200"},         {63, "799", "800"},   {53, "14", "40"},
      {55, "5", "2"},               {59, "101", "0"},     {64, "0", "4"},
      {65, "257", "4"},             {75, "4097", "256"},  {139, "3073", "512"},
      {121, "C:\\DOCS", "C:\\DOCS\\"}, {121, "/home/u/docs", "/home/u/docs/"}, {121, "", ""},
      {130, "1", "0"},              {147, "0", "1"},      {159, "13160658", "13160658"},
      {159, "255", "255"},          {22, "", "0"},        {12, " 14 ", "14"},
      {106, "-1", "-1"},            {24, "default", "$temp"}, {93, "'MAP\\'", "MAP\\"},
  };
  for (const SetCase &c : cases) {
    // Each case starts from the start values, so that one case's result cannot depend on the one
    // before.
    ResetSettingsToStartValues();
    if (!c.readBack) {
      EXPECT_EQ(SetSettingText(c.n, c.text), 41010301) << c.n << " " << c.text;
      continue;
    }
    EXPECT_EQ(SetSettingText(c.n, c.text), 0) << c.n << " " << c.text;
    EXPECT_EQ(Setting(c.n), c.readBack) << c.n << " " << c.text;
  }
}

// The replacement for a line height depends on setting 6 as it stands at that moment: 10 becomes
// 27, 30 or 60 for form sizes 5, 8 and 13. So 6 has to be set before 7. The settings file keeps
// that order, since it is written by rising number.
TEST_F(HDSettingsTest, LineHeightOutsideItsRangeFollowsTheFormSizeClass) {
  const std::pair<const char *, const char *> cases[] = {{"5", "27"}, {"8", "30"}, {"13", "60"}};
  for (auto [formSize, height] : cases) {
    ASSERT_EQ(SetSettingText(6, formSize), 0);
    ASSERT_EQ(SetSettingText(7, "10"), 0);
    EXPECT_EQ(Setting(7), height) << formSize;
  }
  // A height within the range is taken as given, although form size 13 from the last round is
  // still in force.
  ASSERT_EQ(SetSettingText(7, "55"), 0);
  EXPECT_EQ(Setting(7), "55");
}

// The keyword is matched in lower case only. For a number setting "Default" is just text that does
// not convert, so the call fails and the old value 12 stays.
TEST_F(HDSettingsTest, CapitalDefaultIsNoKeywordAndLeavesTheValue) {
  ASSERT_EQ(SetSettingText(5, "12"), 0);
  EXPECT_EQ(SetSettingText(5, "Default"), 41010301);
  EXPECT_EQ(Setting(5), "12");
  EXPECT_EQ(SetSettingText(8, "abc"), 41010301);
  EXPECT_EQ(Setting(8), "1024");
  // A text setting takes "Default" as it is.
  EXPECT_EQ(SetSettingText(48, "Default"), 0);
  EXPECT_EQ(Setting(48), "Default");
}

// A value with bit 1 set replaces the stored one; a value without it is added to what is there. So
// 3 then 4 gives 3 | 4 = 7, and 1 after that gives 1, where adding would have left 7. The order of
// the calls in the loop is therefore part of the test.
TEST_F(HDSettingsTest, FontStyleBitsStartOverWithBoldAndAddOtherwise) {
  for (int n : {125, 135}) {
    ASSERT_EQ(SetSettingText(n, "3"), 0);
    EXPECT_EQ(Setting(n), "3");
    ASSERT_EQ(SetSettingText(n, "4"), 0);
    EXPECT_EQ(Setting(n), "7");
    ASSERT_EQ(SetSettingText(n, "1"), 0);
    EXPECT_EQ(Setting(n), "1");
    ASSERT_EQ(SetSettingText(n, "9"), 0);
    EXPECT_EQ(Setting(n), "9");
  }
}

// Sets by number and looks at the variable itself, which shows that the table points at the
// variable the other modules use and not at a copy.
TEST_F(HDSettingsTest, SettingsOfOtherModulesReachTheirVariables) {
  ASSERT_EQ(SetSettingText(43, "3"), 0);
  EXPECT_EQ(DateType, 3);
  ASSERT_EQ(SetSettingText(80, "0"), 0);
  EXPECT_EQ(ASCIISort, 0);
  ASSERT_EQ(SetSettingText(158, "1"), 0);
  EXPECT_EQ(DecimalType, 1);
  ASSERT_EQ(SetSettingText(60, "1"), 0);
  EXPECT_EQ(ShowWarningErrors, 1);
  ASSERT_EQ(SetSettingText(30, "0"), 0);
  EXPECT_EQ(ShowDel, 0);
  // This switch holds 0 or 1, so 7 is stored as 1.
  ASSERT_EQ(SetSettingText(140, "7"), 0);
  EXPECT_EQ(CheckConflicts, 1);
  ASSERT_EQ(SetSettingText(143, "Liberation Sans"), 0);
  EXPECT_EQ(SystemFont, "Liberation Sans");
  ASSERT_EQ(SetSettingText(160, "40"), 0);
  EXPECT_EQ(SystemBtHeight, 40);
  ASSERT_EQ(SetSettingText(36, "/srv/pool"), 0);
  EXPECT_EQ(PoolPath, "/srv/pool/");
  ASSERT_EQ(SetSettingText(36, "C:\\POOL"), 0);
  EXPECT_EQ(PoolPath, "C:\\POOL\\");
  // An empty pool path does not stay empty: it becomes the current folder with a separator. The
  // start value is the empty text, which no rule has touched yet.
  ASSERT_EQ(SetSettingText(36, ""), 0);
  EXPECT_EQ(PoolPath, OsCurrentFolder() + "/");
  DecimalType = 0;
}

// The limit counts characters of the result, and a cut text still returns 0. Six characters of the
// folder give "/a/rat"; seven of the label "HWERROR.ShowWarningErrors" give just the group.
TEST_F(HDSettingsTest, ReadBackIsCutToTheMaximumLength) {
  ASSERT_EQ(SetSettingText(109, "/a/rather/long/folder/"), 0);
  std::string t;
  ASSERT_EQ(GetSettingText(109, t, 6), 0);
  EXPECT_EQ(t, "/a/rat");
  ASSERT_EQ(SettingLabel(60, t, 7), 0);
  EXPECT_EQ(t, "HWERROR");
}

// ---- the settings file

TEST_F(HDSettingsTest, WrittenFileHas328LinesAndReadsBackEverySetting) {
  ASSERT_EQ(SetSettingText(1, "Arial"), 0);
  ASSERT_EQ(SetSettingText(13, "4"), 0);
  ASSERT_EQ(SetSettingText(18, "1.5"), 0);
  ASSERT_EQ(SetSettingText(109, "/data/work/"), 0);
  ASSERT_EQ(SetSettingText(137, "0.2"), 0);
  ASSERT_EQ(SetSettingText(50, "kept"), 0);
  // Start values outside a rule's range (6, 36, 42, 63) come back ruled, so give them
  // values a file keeps.
  ASSERT_EQ(SetSettingText(6, "8"), 0);
  ASSERT_EQ(SetSettingText(36, "/srv/pool/"), 0);
  ASSERT_EQ(SetSettingText(42, "1300"), 0);
  ASSERT_EQ(SetSettingText(63, "900"), 0);
  ASSERT_EQ(ReadWriteSettingsFile(26, 1), 0);

  // Each setting takes two lines, a comment with its label and then number, TAB and text. Counted
  // from 0, setting n has its label at 2n - 2 and its value at 2n - 1: 13 is at 24 and 25, 164
  // ends at 327.
  const std::vector<std::string> lines = CrLfLines(Slurp(User("Vendrix26.dat")));
  ASSERT_EQ(lines.size(), 328u);
  EXPECT_EQ(lines[0], "; HDFRM.Font0");
  EXPECT_EQ(lines[1], "1\tArial");
  EXPECT_EQ(lines[24], "; MORVANTA.Run26");
  EXPECT_EQ(lines[25], "13\t4");
  EXPECT_EQ(lines[35], "18\t 1.5");
  EXPECT_EQ(lines[99], "50\tkept");
  EXPECT_EQ(lines[327], "164\t32");

  // before is filled from setting 1 on, so setting n is at n - 1 when it is compared after the
  // read.
  std::vector<std::string> before;
  for (int n = 1; n <= kSettingCount; ++n) before.push_back(Setting(n));
  ResetSettingsToStartValues();
  ASSERT_EQ(ReadWriteSettingsFile(26, 0), 0);
  for (int n = 1; n <= kSettingCount; ++n) EXPECT_EQ(Setting(n), before[static_cast<size_t>(n - 1)]) << n;
}

// Whole-number settings kept in a real variable (the first start sets the row factor to
// the screen's dpi factor x 2.6) read back at the next start what was written.
TEST_F(HDSettingsTest, RealVariablesOfWholeNumberSettingsReadBackTheirFraction) {
  // The product need not be exactly 2.08 in binary; the text written is "2.08", and reading it
  // gives the double nearest to that. The third of PointCorrection is cut to twelve decimals in
  // the same way.
  YFaktor = 0.8 * 2.6;
  HeightAddjust = 99.5;
  PointCorrection = 1.0 / 3.0;
  ASSERT_EQ(ReadWriteSettingsFile(26, 1), 0);
  const std::vector<std::string> lines = CrLfLines(Slurp(User("Vendrix26.dat")));
  ASSERT_EQ(lines.size(), 328u);
  EXPECT_EQ(lines[37], "19\t2.08");
  EXPECT_EQ(lines[29], "15\t99.5");
  EXPECT_EQ(lines[2 * 137 - 1], "137\t0.333333333333");
  ResetSettingsToStartValues();
  ASSERT_EQ(ReadWriteSettingsFile(26, 0), 0);
  EXPECT_EQ(Setting(19), "2.08");
  EXPECT_DOUBLE_EQ(YFaktor, 2.08);
  EXPECT_EQ(Setting(15), "99.5");
  EXPECT_EQ(Setting(137), "0.333333333333");
  // Written again, the lines are the same.
  ASSERT_EQ(ReadWriteSettingsFile(26, 1), 0);
  const std::vector<std::string> again = CrLfLines(Slurp(User("Vendrix26.dat")));
  ASSERT_EQ(again.size(), 328u);
  // The places 29, 37 and 273 are the value lines of 15, 19 and 137 (2n - 1). Digits are lost at
  // the first write at most; later rounds of reading and writing do not drift.
  for (size_t i : {29u, 37u, 273u}) EXPECT_EQ(again[i], lines[i]);
}

// A settings file that is there and cannot be opened or read whole (a failing disk, no rights)
// says so (6), and the write at the end leaves it as it is instead of putting the defaults in
// its place; the next read that works lets the writes through again.
TEST_F(HDSettingsTest, ASettingsFileThatCannotBeReadIsNotWrittenOver) {
  const std::string old = "; MORVANTA.Run26\r\n13\t7\r\n";
  for (const int point : {1, 2})
    for (const int err : {EIO, EACCES}) {
      SCOPED_TRACE(std::to_string(point) + " " + std::to_string(err));
      Spit(User("Vendrix26.dat"), old);
      // With no .BAK at the start, its absence after the refused write shows that the write
      // stopped before it moved the old file aside.
      fs::remove(User("Vendrix26.BAK"));
      OsFailAtRead(point, err);  // its open, its first read
      EXPECT_EQ(ReadWriteSettingsFile(26, 0), 6);
      // The failure is switched off before the write. The 6 that follows therefore comes from the
      // remembered failed read and not from a new one.
      OsFailAtRead(0, 0);
      EXPECT_EQ(ReadWriteSettingsFile(26, 1), 6);
      EXPECT_EQ(Slurp(User("Vendrix26.dat")), old);
      EXPECT_FALSE(fs::exists(User("Vendrix26.BAK")));
    }
  // This read succeeds and lifts the block, so the write after it goes through and moves the old
  // file to .BAK.
  ASSERT_EQ(ReadWriteSettingsFile(26, 0), 0);
  EXPECT_EQ(Setting(13), "7");
  ASSERT_EQ(ReadWriteSettingsFile(26, 1), 0);
  EXPECT_EQ(Slurp(User("Vendrix26.BAK")), old);
  // Not there: read as no settings, written as ever.
  fs::remove(User("Vendrix26.dat"));
  // The .BAK has to go as well, because a .BAK on its own is read in place of the file and the
  // result would be 0 instead of 1.
  fs::remove(User("Vendrix26.BAK"));
  EXPECT_EQ(ReadWriteSettingsFile(26, 0), 1);
  EXPECT_EQ(ReadWriteSettingsFile(26, 1), 0);
  EXPECT_TRUE(fs::exists(User("Vendrix26.dat")));
  // The list of bases likewise: the sizes of the other bases stay.
  Spit(User("BASES.DAT"), "OLD\t5\r\n");
  for (const int point : {1, 2}) {
    OsFailAtRead(point, EIO);
    LoadBasesFile();
    OsFailAtRead(0, 0);
    // The failed load has not brought in OLD. If the save went ahead with NEW alone, the size of
    // OLD would be lost from the file.
    SetBaseSize("NEW", 7);
    SaveBasesFile();
    EXPECT_EQ(Slurp(User("BASES.DAT")), "OLD\t5\r\n");
  }
  LoadBasesFile();
  EXPECT_EQ(BaseSize("OLD"), 5);
}

// There is a single generation of backup: the former .BAK ("older") is replaced by the file that
// was current until now.
TEST_F(HDSettingsTest, WritingKeepsThePreviousFileAsBak) {
  Spit(User("Vendrix26.dat"), "; old\r\n13\t7\r\n");
  Spit(User("Vendrix26.BAK"), "older");
  ASSERT_EQ(ReadWriteSettingsFile(26, 1), 0);
  EXPECT_EQ(Slurp(User("Vendrix26.BAK")), "; old\r\n13\t7\r\n");
  EXPECT_EQ(CrLfLines(Slurp(User("Vendrix26.dat"))).size(), 328u);
}

TEST_F(HDSettingsTest, AKilledWriteLeavesTheOldOrTheNewSettingsUnderTheName) {
  ASSERT_EQ(SetSettingText(143, "Old Font"), 0);
  ASSERT_EQ(ReadWriteSettingsFile(26, 1), 0);
  const std::string old = Slurp(User("Vendrix26.dat"));
  ASSERT_EQ(SetSettingText(143, "New Font"), 0);
  // The three functions prepare the folder, do the write and check what is left. Point 0 is the
  // round in which the write ran to its end, so there the new font is required; at a kill point
  // either font will do, but the file must be whole.
  const int points = vxkill::KillAtEachFileChange(
      [&] {
        // A killed write can leave extra files behind, so each round begins with an empty folder
        // and the old settings file.
        for (const auto &e : fs::directory_iterator(dir_ / "user")) fs::remove_all(e.path());
        Spit(User("Vendrix26.dat"), old);
      },
      [&] {
        if (ReadWriteSettingsFile(26, 1) != 0) _exit(3);
      },
      [&](int point) {
        SCOPED_TRACE(testing::Message() << "kill point " << point);
        EXPECT_EQ(CrLfLines(Slurp(User("Vendrix26.dat"))).size(), 328u);
        // The next start reads the settings, never the defaults.
        ResetSettingsToStartValues();
        ASSERT_EQ(ReadWriteSettingsFile(26, 0), 0);
        if (point == 0)
          EXPECT_EQ(Setting(143), "New Font");
        else
          EXPECT_TRUE(Setting(143) == "Old Font" || Setting(143) == "New Font") << Setting(143);
        // The check has read the file into the variables and may have brought back "Old Font". The
        // next round writes from memory, so the new font has to be put there again.
        ASSERT_EQ(SetSettingText(143, "New Font"), 0);
      });
  EXPECT_GE(points, 3);
}

// A lone .BAK counts as a settings file: the read returns 0 and not the 1 of a missing file.
TEST_F(HDSettingsTest, OnlyTheBakLeftIsReadAtTheStart) {
  Spit(User("Vendrix26.BAK"), "143\tKept Font\r\n");
  ASSERT_EQ(ReadWriteSettingsFile(26, 0), 0);
  EXPECT_EQ(Setting(143), "Kept Font");
  // The file itself wins over its .BAK.
  Spit(User("Vendrix26.dat"), "143\tMine\r\n");
  ASSERT_EQ(ReadWriteSettingsFile(26, 0), 0);
  EXPECT_EQ(Setting(143), "Mine");
}

TEST_F(HDSettingsTest, AFailedWriteLeavesTheFileAndItsBakAsTheyWere) {
  const std::string old = "; old\r\n13\t7\r\n";
  Spit(User("Vendrix26.dat"), old);
  Spit(User("Vendrix26.BAK"), "older");
  // A file-size limit makes the write fail as a full disk would.
  int32_t r = 0;
  {
    // 64 bytes are far less than the 328 lines need. The inner block ends the life of the limit
    // before the results are compared.
    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.set);
    r = ReadWriteSettingsFile(26, 1);
  }
  EXPECT_EQ(r, 3);
  EXPECT_EQ(Slurp(User("Vendrix26.dat")), old);
  EXPECT_EQ(Slurp(User("Vendrix26.BAK")), "older");
  // Two regular files, the .dat and its .BAK, mean that the failed write has also cleared away any
  // partly written file of its own.
  int files = 0;
  for (const auto &e : fs::directory_iterator(dir_ / "user")) files += e.is_regular_file();
  EXPECT_EQ(files, 2);
}

// Skipped lines are no errors, and the read returns 0. A line with a TAB and nothing after it is
// not skipped: it sets 24 to the empty text in place of "$TEMP".
TEST_F(HDSettingsTest, ReadingSkipsCommentsAndLinesWithoutTab) {
  Spit(User("Vendrix26.dat"),
       "; HDFRM.EditFontSize\r\n"
       ";5\t20\r\n"            // a comment even with a TAB
       "5 11\r\n"              // no TAB: skipped
       "x\t12\r\n"             // no number before the TAB: skipped
       "12\t14\r\n"
       "143\tLiberation Sans\r\n"
       "24\t\r\n");
  ASSERT_EQ(ReadWriteSettingsFile(26, 0), 0);
  EXPECT_EQ(Setting(5), "9");
  EXPECT_EQ(Setting(12), "14");
  EXPECT_EQ(Setting(143), "Liberation Sans");
  EXPECT_EQ(Setting(24), "");
}

TEST_F(HDSettingsTest, DefaultOnALineTakesTheListedDefault) {
  // Setting 5 starts at 9 and its default gives 9 too. Only with 12 set first does the 9 below
  // show that the line was applied.
  ASSERT_EQ(SetSettingText(5, "12"), 0);
  Spit(User("Vendrix26.dat"), "6\tdefault\r\n5\tdefault\r\n1\t'default'\r\n143\tdefault\r\n");
  ASSERT_EQ(ReadWriteSettingsFile(26, 0), 0);
  EXPECT_EQ(Setting(6), "5");
  EXPECT_EQ(Setting(5), "9");
  EXPECT_EQ(Setting(1), "MS Sans Serif");
  EXPECT_EQ(Setting(143), "MS Sans Serif");
}

// One refused line costs only its own setting: the lines after it are still read.
TEST_F(HDSettingsTest, ARefusedLineIsPassedOverAndTheRestIsRead) {
  // A number below the table, one above it and a text that is no number. Each stands between good
  // lines, so settings 13 and 117 show that reading went on, while the result 2 still reports the
  // refusal.
  const char *bad[] = {"0\t5", "200\t5", "8\tmany"};
  for (const char *line : bad) {
    ResetSettingsToStartValues();
    Spit(User("Vendrix26.dat"), std::string("12\t14\r\n") + line + "\r\n13\t9\r\n117\t1000\r\n");
    EXPECT_EQ(ReadWriteSettingsFile(26, 0), 2) << line;
    EXPECT_EQ(Setting(12), "14") << line;
    EXPECT_EQ(Setting(13), "9") << line;
    EXPECT_EQ(Setting(117), "1000") << line;
    EXPECT_EQ(Setting(8), "1024") << line;
  }
}

// The first argument picks the file: 25 reads VENDRIX.DAT, 26 reads Vendrix26.dat. From the older
// file the lines for 13, 16, 143 and 148 are ignored and the listed defaults taken, while 12 keeps
// its value. Setting 148 starts at 1100, so the 1200 is the default and not a value left alone.
TEST_F(HDSettingsTest, OldFileGivesNewSettingsTheirDefaults) {
  Spit(User("VENDRIX.DAT"), "13\t5\r\n16\t300\r\n12\t11\r\n143\tTimes\r\n148\t999\r\n");
  ASSERT_EQ(ReadWriteSettingsFile(25, 0), 0);
  EXPECT_EQ(Setting(13), "0");
  EXPECT_EQ(Setting(16), "865");
  EXPECT_EQ(Setting(12), "11");
  EXPECT_EQ(Setting(143), "MS Sans Serif");
  EXPECT_EQ(Setting(148), "1200");
}

TEST_F(HDSettingsTest, MissingFileOrFolder) {
  EXPECT_EQ(ReadWriteSettingsFile(26, 0), 1);
  EXPECT_EQ(ReadWriteSettingsFile(25, 0), 1);
  // Without a user folder name, reading and writing do nothing and return 0. A named folder that
  // does not exist is not created either, and that write also returns 0, so 0 alone does not prove
  // that a file was written.
  UserDataDir.clear();
  EXPECT_EQ(ReadWriteSettingsFile(26, 0), 0);
  EXPECT_EQ(ReadWriteSettingsFile(26, 1), 0);
  UserDataDir = (dir_ / "gone").string();
  EXPECT_EQ(ReadWriteSettingsFile(26, 1), 0);
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

// ---- list of bases

TEST_F(HDSettingsTest, BaseNamesAreUpperCaseWithTildesForBlanks) {
  SetBaseSize("my base", 12);
  EXPECT_EQ(BaseSizeList[0].name, "MY~BASE");
  EXPECT_EQ(BaseSize("My Base"), 12);
  EXPECT_EQ(BaseSize("MY~BASE"), 12);
  EXPECT_EQ(BaseSize("my bases"), 0);
  SetBaseSize("my base", 0);
  EXPECT_EQ(BaseSize("my base"), 12);
  SetBaseSize("MY BASE", 15);
  EXPECT_EQ(BaseSize("my base"), 15);
  EXPECT_TRUE(BaseSizeList[1].name.empty());
  SetBaseSize(std::string(80, 'a'), 3);
  EXPECT_EQ(BaseSizeList[1].name, std::string(64, 'A'));
}

// The list does not grow. Once it is full, a new name takes the last place, so B63 is lost and
// B62, stored with i + 1 = 63, stays.
TEST_F(HDSettingsTest, AFullListOverwritesTheLastEntry) {
  for (int i = 0; i < kBaseListSize; ++i) SetBaseSize("B" + std::to_string(i), i + 1);
  SetBaseSize("EXTRA", 99);
  EXPECT_EQ(BaseSize("EXTRA"), 99);
  EXPECT_EQ(BaseSize("B63"), 0);
  EXPECT_EQ(BaseSize("B62"), 63);
}

TEST_F(HDSettingsTest, BasesFileIsWrittenReadAndCleared) {
  SetBaseSize("alpha", 100);
  SetBaseSize("beta base", 2500000);
  SaveBasesFile();
  EXPECT_EQ(Slurp(User("BASES.DAT")), "ALPHA\t100\r\nBETA~BASE\t2500000\r\n");
  // Saving empties the list in memory, so it has to be loaded again before sizes are asked for.
  EXPECT_EQ(BaseSize("alpha"), 0);
  LoadBasesFile();
  EXPECT_EQ(BaseSize("alpha"), 100);
  EXPECT_EQ(BaseSize("beta base"), 2500000);
}

TEST_F(HDSettingsTest, SavingOnlyFreeEntriesWritesAnEmptyFile) {
  Spit(User("BASES.DAT"), "OLD\t5\r\n");
  // An entry with size 0 counts as free even if it has a name, so it is not written. The old file
  // is still replaced, here by one of 0 bytes.
  BaseSizeList[0] = {"ZERO", 0};
  SaveBasesFile();
  EXPECT_TRUE(fs::exists(User("BASES.DAT")));
  EXPECT_EQ(fs::file_size(User("BASES.DAT")), 0u);
}

// A line's position decides its entry. The line without a TAB leaves entry 1 free instead of
// moving the later lines up, and a size that is no number is read as 0 with its name kept.
TEST_F(HDSettingsTest, BasesFileLinesFillEntriesInOrder) {
  Spit(User("BASES.DAT"), "ONE\t10\r\nno tab line\r\nTWO\t12345678901234\r\nTHREE\tx\r\n");
  LoadBasesFile();
  EXPECT_EQ(BaseSizeList[0].name, "ONE");
  EXPECT_EQ(BaseSizeList[0].value, 10);
  EXPECT_TRUE(BaseSizeList[1].name.empty());
  EXPECT_EQ(BaseSizeList[2].name, "TWO");
  EXPECT_EQ(BaseSizeList[2].value, 1234567890);  // ten characters at most
  EXPECT_EQ(BaseSizeList[3].name, "THREE");
  EXPECT_EQ(BaseSizeList[3].value, 0);
  // A free entry is taken first.
  SetBaseSize("four", 4);
  EXPECT_EQ(BaseSizeList[1].name, "FOUR");
}

// The user folder's file is preferred and is not merged with the one in the start folder. Each
// load replaces the list, so START is gone after the second load, and with neither file there the
// list ends up empty.
TEST_F(HDSettingsTest, BasesFileComesFromTheStartFolderWhenTheUserFolderHasNone) {
  Spit(dir_ / "start" / "BASES.DAT", "START\t7\r\n");
  LoadBasesFile();
  EXPECT_EQ(BaseSize("START"), 7);
  Spit(User("BASES.DAT"), "USER\t8\r\n");
  LoadBasesFile();
  EXPECT_EQ(BaseSize("START"), 0);
  EXPECT_EQ(BaseSize("USER"), 8);
  fs::remove(dir_ / "start" / "BASES.DAT");
  fs::remove(User("BASES.DAT"));
  LoadBasesFile();
  EXPECT_EQ(BaseSize("USER"), 0);
}

// When there is no folder to write to, the list is not emptied as it is after a real save, so the
// size can still be asked for.
TEST_F(HDSettingsTest, BasesFileIsNotWrittenWithoutUserFolder) {
  SetBaseSize("alpha", 1);
  UserDataDir.clear();
  SaveBasesFile();
  EXPECT_EQ(BaseSize("alpha"), 1);
}

}  // namespace

namespace {
// The settings and the list of bases, saved on a disk that fills up or fails at any change:
// a save that did not reach the disk is told with the file named, and the old file stays.
TEST_F(HDSettingsTest, ASettingsOrBasesSaveThatFailsIsTold) {
  struct Save {
    const char *file;
    // The two saves report failure differently: the settings write returns 3 and leaves its cause
    // on the error stack, while SaveBasesFile returns the error itself. Both are brought to the
    // same form here.
    std::function<int32_t()> run;  // 0, or the error pushed
  };
  const Save saves[] = {
      {"Vendrix26.dat", [] { return ReadWriteSettingsFile(26, 1) == 3 ? ErrorCauseId() : 0; }},
      {"BASES.DAT", [] {
         // Set inside the run, because a successful save empties the list and the next round would
         // have nothing to write.
         SetBaseSize("SPECIES", 12);
         return SaveBasesFile();
       }},
  };
  for (const Save &s : saves) {
    for (const int err : {ENOSPC, EIO}) {
      SCOPED_TRACE(std::string(s.file) + " " + std::to_string(err));
      int told = 0;
      const int points = vxkill::FailAtEachFileChange(
          [&] {
            for (const auto &e : fs::directory_iterator(dir_ / "user")) fs::remove_all(e.path());
            Spit(User(s.file), "old\r\n");
            // An error left from the round before would make the check for a pending error fail in
            // a round that succeeded.
            ClearErrorStack();
          },
          s.run,
          [&](int point, int32_t result) {
            // A failed change need not fail the save. If the save reports 0, the new contents must
            // be in place and no error may be pending.
            if (result == 0) {
              EXPECT_NE(Slurp(User(s.file)), "old\r\n") << point;
              EXPECT_FALSE(ErrorPending()) << point;
              return;
            }
            ++told;
            EXPECT_EQ(ErrorCauseId(), result);
            vxtold::ExpectSaveToldFor(User(s.file).string());
            EXPECT_EQ(Slurp(User(s.file)), "old\r\n") << point;
          },
          err, 100);
      // These counts guard the test itself: without them it would pass even if no change had been
      // made to fail or no failure had been told.
      EXPECT_GT(points, 1);
      EXPECT_GT(told, 0);
    }
  }
}

// A settings file that is a link to a file not there yet is written through it; the link stays.
TEST_F(HDSettingsTest, ASettingsFileThatIsALinkStaysALink) {
  fs::create_directories(dir_ / "kept");
  // A relative link target is resolved from the folder of the link, here user, so it leads to the
  // kept folder beside it. A save that simply renamed a new file onto the name would replace the
  // link with a regular file.
  fs::create_symlink("../kept/settings.dat", User("Vendrix26.dat"));
  fs::create_symlink("../kept/bases.dat", User("BASES.DAT"));
  for (BaseSizeEntry &e : BaseSizeList) e = {};
  EXPECT_EQ(ReadWriteSettingsFile(26, 1), 0);
  SetBaseSize("GENERA", 3);
  EXPECT_EQ(SaveBasesFile(), 0);
  for (const char *f : {"Vendrix26.dat", "BASES.DAT"}) EXPECT_TRUE(fs::is_symlink(User(f))) << f;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "kept" / "settings.dat"));
  EXPECT_EQ(Slurp(dir_ / "kept" / "bases.dat"), "GENERA\t3\r\n");
}

// A save's failure at the program's end goes to stderr while the end was requested (SIGTERM):
// nobody is there to answer a box.
TEST_F(HDSettingsTest, ASaveFailureAtARequestedEndGoesToStderr) {
  // Static, so that the hook's lambda can count without capturing anything. It is set to 0 on its
  // own line because a static keeps its value if the test is run again in the same process.
  static int boxes = 0;
  boxes = 0;
  ErrorDialogHook = [](void *, const std::string &, const std::string &, bool) { ++boxes; };
  PushErr(2180200, 0, "/some/where/Vendrix26.dat");
  RequestProgramEnd();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(TellSaveError(nullptr), 1);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // The request has to be withdrawn before the second half, otherwise that message would go to
  // stderr as well and no box would be counted.
  ClearProgramEndRequest();
  EXPECT_NE(said.find("/some/where/Vendrix26.dat"), std::string::npos) << said;
  EXPECT_EQ(boxes, 0);
  EXPECT_FALSE(ErrorPending());
  // Otherwise in a box.
  PushErr(2180200, 0, "/some/where/Vendrix26.dat");
  EXPECT_EQ(TellSaveError(nullptr), 1);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(TellSaveError(nullptr), 0);  // nothing pending
  // The hook is a global too, and the fixture does not reset it.
  ErrorDialogHook = nullptr;
}
}  // namespace
