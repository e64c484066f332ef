// The options and the font settings without windows: control values to settings and the
// settings file, the size list, colours, the button rules, the reset and the list height.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/HDSettings.h"
#include "common/saved_globals.h"
#include "forms/HDForm6.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "taxonomy/HPFont.h"
#include "taxonomy/HPOptions3.h"

namespace fs = std::filesystem;

namespace {

// Reports one fixed screen size, so code that asks through FormScreenSizeHook gets the same answer
// whatever display the tests run on.
void Screen1280x1024(int &w, int &h) {
  w = 1280;
  h = 1024;
}

// Gives each test its own user-data folder, an emptied registry afterwards and a fixed screen
// size. The settings themselves are globals that neither SetUp nor TearDown puts back, so a test
// has to set the values it depends on.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's files.
    dir_ = fs::temp_directory_path() / ("vx_options_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended before TearDown can leave a folder of the same name; its settings file
    // would otherwise be read by this test.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "user");
    UserDataDir = (dir_ / "user").string();
    FormScreenSizeHook = Screen1280x1024;
  }
  void TearDown() override {
    // The registry lives in memory for the whole process, so entries left here would be seen by
    // the next test.
    FreeRegistry();
    fs::remove_all(dir_);
  }
  // Writes the settings file, puts every setting back to its start value and reads the
  // file again, as the next start of the program does.
  void WriteAndReadBack() {
    // The values have to travel through the file: this call writes them, the reset wipes them from
    // memory, and the call with 0 reads them again. A failed ASSERT leaves only this helper, and
    // the calling test goes on with its own checks.
    ASSERT_EQ(ReadWriteSettingsFile(26, 1), 0);
    ResetSettingsToStartValues();
    ASSERT_EQ(ReadWriteSettingsFile(26, 0), 0);
  }
  // Reads in binary mode, so line ends arrive as stored. A file that cannot be opened also gives
  // an empty string, so an empty result alone does not prove that the file exists.
  static std::string Slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path dir_;
  // Built from the hook's value before SetUp runs, thus before Screen1280x1024 is put in its
  // place.
  vxtest::Saved<decltype(FormScreenSizeHook)> hook_{FormScreenSizeHook};
};

// Runs each case through the same path: take the current values, change a few, apply them, send
// them through the settings file and check the globals.
TEST_F(OptionsTest, AppliedValuesComeBackFromTheSettingsFile) {
  struct Case {
    const char *what;
    // Runs after the current values were taken and before they are applied, so a case can also set
    // globals here and see whether ApplySettings leaves them alone.
    void (*set)(OptionValues &v);
    void (*check)();
  };
  // List indexes count from 0 while the settings have their own start: dateTypeIndex 4 gives
  // DateType 5, and formSizeIndex 3 gives FormSize 8.
  const Case cases[] = {
      {"fonts cut to 30", [](OptionValues &v) { v.fonts = {std::string(40, 'A'), "Arial", "DejaVu Sans"}; },
       [] {
         EXPECT_EQ(Font1, std::string(30, 'A'));
         EXPECT_EQ(Font2, "Arial");
         EXPECT_EQ(Font3, "DejaVu Sans");
       }},
      {"date type", [](OptionValues &v) { v.dateTypeIndex = 4; }, [] { EXPECT_EQ(DateType, 5); }},
      {"pool path gets its separator", [](OptionValues &v) { v.poolPath = "/data/pool"; },
       [] { EXPECT_EQ(PoolPath, "/data/pool/"); }},
      {"pool path keeps its separator", [](OptionValues &v) { v.poolPath = "/data/pool/"; },
       [] { EXPECT_EQ(PoolPath, "/data/pool/"); }},
      {"sub-field colours as hex", [](OptionValues &v) {
         // The leading # is optional and the case of the digits does not matter: both spellings
         // must give the plain number.
         v.subFieldColour = "#FF8000";
         v.subFieldColourDis = "c0c0c0";
       },
       [] {
         EXPECT_EQ(SubFieldColor, 0xFF8000);
         EXPECT_EQ(SubFieldColorDis, 0xC0C0C0);
       }},
      {"unreadable sub-field colours give 0", [](OptionValues &v) {
         // The b of "blue" is a valid hex digit, yet the result must be 0: a text that is hex only
         // in part counts as unreadable as a whole.
         v.subFieldColour = "#red";
         v.subFieldColourDis = "blue";
       },
       [] {
         EXPECT_EQ(SubFieldColor, 0);
         EXPECT_EQ(SubFieldColorDis, 0);
       }},
      {"form colour as hex", [](OptionValues &v) { v.formColour = "#E0FFE0"; }, [] { EXPECT_EQ(FormColour, 0xE0FFE0); }},
      {"form colour default", [](OptionValues &v) { v.formColour = "(default)"; },
       [] { EXPECT_EQ(FormColour, kBtnFaceColour); }},
      {"unreadable form colour gives the default", [](OptionValues &v) { v.formColour = "#xyz"; },
       [] { EXPECT_EQ(FormColour, kBtnFaceColour); }},
      {"hints and check boxes", [](OptionValues &v) {
         // The on and off values are mixed so that check boxes shifted by one position against
         // their settings would fail below.
         v.hintsIndex = 2;
         v.checks = {true, false, true, false, true, true};
       },
       [] {
         EXPECT_EQ(ShowFieldHints, 2);
         EXPECT_EQ(ShowProfilError, 1);
         EXPECT_EQ(ShowDeletedItems, 0);
         EXPECT_EQ(ShowDeleteSign, 1);
         EXPECT_EQ(CheckPageConsistency, 0);
         EXPECT_EQ(ShowTruePrfNames, 1);
         EXPECT_EQ(ShowWarningErrors, 1);
       }},
      {"Alt letter", [](OptionValues &v) { v.altCode = 'K'; }, [] { EXPECT_EQ(AltPlus, 'K'); }},
      {"working folder", [](OptionValues &v) { v.workingDir = "/home/u/bases/"; },
       [] { EXPECT_EQ(WorkingDir, "/home/u/bases/"); }},
      {"form size class", [](OptionValues &v) { v.formSizeIndex = 3; }, [] { EXPECT_EQ(FormSize, 8); }},
      {"lists without a chosen row keep date type and hints", [](OptionValues &v) {
         // These globals change after v was filled, so v holds no trace of them. An index of -1
         // means no chosen row, and ApplySettings must then leave 3 and 2 as they are.
         DateType = 3;
         ShowFieldHints = 2;
         v.dateTypeIndex = -1;
         v.hintsIndex = -1;
       },
       [] {
         EXPECT_EQ(DateType, 3);
         EXPECT_EQ(ShowFieldHints, 2);
       }},
      {"indexes past the lists keep date type and hints", [](OptionValues &v) {
         // The counts are the first indexes past the end of each list; they must be ignored just
         // like -1.
         DateType = 4;
         ShowFieldHints = 1;
         v.dateTypeIndex = kDateTypeCount;
         v.hintsIndex = kHintChoiceCount;
       },
       [] {
         EXPECT_EQ(DateType, 4);
         EXPECT_EQ(ShowFieldHints, 1);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from a size class the test screen can show, whatever class an earlier case
    // or test left behind.
    FormSize = 5;
    OptionValues v = CurrentOptionValues(1280, 1024);
    c.set(v);
    ApplySettings(v);
    WriteAndReadBack();
    c.check();
  }
}

// Class 12 is item 7 of the list, counted from class 5, and its height of 2048 does not fit the
// screen. Applying the untouched values must therefore move FormSize to a class that is shown
// without brackets.
TEST_F(OptionsTest, ABracketedSizeIsCheckedAgainstTheScreen) {
  FormSize = 12;  // 1536 * 2048, chosen on a larger screen
  OptionValues v = CurrentOptionValues(1280, 1024);
  EXPECT_TRUE(v.formSizeBracketed);
  ApplySettings(v);
  const std::vector<FormSizeItem> items = FormSizeItems(1280, 1024);
  // Stops the test before the subtraction below can go negative, which as a size_t would become a
  // huge index.
  ASSERT_GE(FormSize, kLowestOfferedSizeClass);
  EXPECT_FALSE(items[static_cast<size_t>(FormSize - kLowestOfferedSizeClass)].bracketed);
}

TEST_F(OptionsTest, SizeListBracketsWhatTheScreenCannotShow) {
  const std::vector<FormSizeItem> items = FormSizeItems(1280, 1024);
  // The plain items are those whose second number is at most 1280, the longer side of the test
  // screen: 800 * 1280 still fits, 800 * 1500 does not.
  const std::vector<std::string> expected = {"800 * 1024",   "800 * 1280",    "[800 * 1500]",
                                             "900 * 1200",   "1024 * 1280",   "[1024 * 1600]",
                                             "[1200 * 1600]", "[1536 * 2048]", "[1800 * 2400]"};
  // Has to be an ASSERT, since the loop indexes both lists with the same i.
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].text, expected[i]);
    EXPECT_EQ(items[i].bracketed, expected[i][0] == '[');
  }
  // A bracketed item keeps the previous choice; another is taken at once.
  FormSize = 6;
  // FormSize carries over from step to step. Index 2 is bracketed, so the list goes back to row 1
  // and FormSize stays 6; index 4 is plain, so it is shown and stored as 4 + 5 = 9. Indexes -1 and
  // 9 lie outside the nine items and keep the previous row and size.
  struct Step {
    int index, previous, shown, formSize;
  } steps[] = {{2, 1, 1, 6}, {5, 1, 1, 6}, {8, 1, 1, 6}, {4, 1, 4, 9}, {3, 4, 3, 8}, {-1, 3, 3, 8}, {9, 3, 3, 8}};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.index);
    EXPECT_EQ(FormSizeListChange(items, s.index, s.previous), s.shown);
    EXPECT_EQ(FormSize, s.formSize);
  }
}

TEST_F(OptionsTest, ColoursShowAsHexWithTheDefaultNamed) {
  EXPECT_EQ(ColourText(0xFF8000), "#FF8000");
  EXPECT_EQ(ColourText(0), "#0");
  EXPECT_EQ(FormColourText(kBtnFaceColour), "(default)");
  EXPECT_EQ(FormColourText(0xE0FFE0), "#E0FFE0");
  // What is shown reads back as the same colour.
  for (int32_t c : {0, 0xFF, 0xFF8000, 0xFFFFFF}) {
    // Colour texts carry no leading zeros, so short ones such as "#0" must read back as well as
    // six-digit ones.
    EXPECT_EQ(ColourFromText(ColourText(c)), c);
    EXPECT_EQ(FormColourFromText(FormColourText(c)), c);
  }
  EXPECT_EQ(FormColourFromText(FormColourText(kBtnFaceColour)), kBtnFaceColour);
}

// Input that is refused must leave the earlier value in place, both for the zoom and for the Alt
// letter.
TEST_F(OptionsTest, ZoomAndAltKeyRefuseWhatTheyCannotUse) {
  struct Zoom {
    const char *text;
    bool taken;
    double stored;
  } zooms[] = {{"75", false, 100}, {"130", false, 100}, {"abc", false, 100}, {"", false, 100},
               {"80", true, 80},   {"120", true, 120},  {" 95 ", true, 95}};
  for (const Zoom &z : zooms) {
    SCOPED_TRACE(z.text);
    // Set again for each text, because an accepted value such as 80 would otherwise be the start
    // value of the next one.
    HeightAddjust = 100;
    EXPECT_EQ(ZoomExit(z.text), z.taken);
    EXPECT_EQ(HeightAddjust, z.stored);
  }
  struct Alt {
    const char *text;
    // A letter is taken in upper case, so "k" gives 'K'. An empty text, a digit, a sign or a byte
    // beyond ASCII gives back the pending letter.
    int32_t pending, result;
  } alts[] = {{"1", 'A', 'A'}, {"k", 'A', 'K'}, {"Z", 'A', 'Z'}, {"", 'B', 'B'}, {"-", 'B', 'B'}, {"\xE4", 'B', 'B'}};
  for (const Alt &a : alts) {
    SCOPED_TRACE(a.text);
    EXPECT_EQ(AltKeyChange(a.text, a.pending), a.result);
  }
  EXPECT_EQ(AltKeyText('K'), "K");
  EXPECT_EQ(AltKeyText(0), "");
}

// Follows one button state through a session. The first change turns the reset off, and neither
// accepting, running a tool nor a further change turns it on again. A tool run also makes the
// cancel message the one for nothing to cancel, until the next change.
TEST_F(OptionsTest, TheResetIsOfferedOnlyBeforeAnyChange) {
  OptionButtons b;
  EXPECT_FALSE(b.okEnabled);
  EXPECT_FALSE(b.acceptEnabled);
  EXPECT_TRUE(b.resetEnabled);
  EXPECT_EQ(b.cancelMessage, kNothingToCancelMessage);
  MarkChanged(b);
  EXPECT_TRUE(b.okEnabled);
  EXPECT_TRUE(b.acceptEnabled);
  EXPECT_FALSE(b.resetEnabled);
  EXPECT_EQ(b.cancelMessage, 179);
  AfterAccept(b);
  EXPECT_FALSE(b.acceptEnabled);
  EXPECT_TRUE(b.okEnabled);
  AfterTool(b);
  EXPECT_EQ(b.cancelMessage, kNothingToCancelMessage);
  MarkChanged(b);
  EXPECT_FALSE(b.resetEnabled);
}

TEST_F(OptionsTest, TheResetEmptiesTheRegistryOnDiskAndInMemory) {
  ASSERT_TRUE(CreateRegistry());
  ASSERT_TRUE(PutRegistryInt("MRVDEMO.RECORDS", 42));
  ASSERT_TRUE(PutRegistryStr("MRVDEMO.FORM", "SPECIES"));
  ASSERT_TRUE(SaveRegistry());
  // Proves that the file had content, so that the empty result after the reset means something.
  ASSERT_NE(Slurp(RegistryFilePath()), "");
  // Values that differ from the defaults, so the last two checks can tell whether the reset
  // touched the settings.
  Font1 = "Some Font";
  LineHeight = 77;
  EXPECT_TRUE(ResetAllSettings());
  EXPECT_EQ(Slurp(RegistryFilePath()), "");
  EXPECT_EQ(SettingsRegistry.Count, 0);
  int32_t n = 0;
  EXPECT_FALSE(GetRegistryInt("MRVDEMO.RECORDS", n));
  // The exit writes nothing back.
  EXPECT_TRUE(SaveRegistry());
  EXPECT_EQ(Slurp(RegistryFilePath()), "");
  // Every setting holds its listed default.
  for (int s : {2, 7}) {
    SCOPED_TRACE(s);
    std::string text;
    // The text left by the reset is read first, then the setting is put to its default by name and
    // read again. Equal texts show that the reset had already reached the default.
    ASSERT_EQ(GetSettingText(s, text), 0);
    ASSERT_EQ(SetSettingText(s, "default"), 0);
    std::string def;
    ASSERT_EQ(GetSettingText(s, def), 0);
    EXPECT_EQ(text, def);
  }
  EXPECT_NE(Font1, "Some Font");
  EXPECT_NE(LineHeight, 77);
}

// A reset whose registry file cannot be emptied says so and changes nothing, so the exit and
// the next start agree with what the user was told; a registry never read from its file still
// empties the file; without a user-data folder only memory is emptied.
TEST_F(OptionsTest, AResetThatCannotEmptyTheFileChangesNothingAndSaysSo) {
  // The error stack is shared by the process, so the test frees it at the end only if it created
  // it here.
  const bool madeStack = !ErrorStackExists() && CreateErrorStack();
  ASSERT_TRUE(CreateRegistry());
  ASSERT_TRUE(PutRegistryInt("MRVDEMO.RECORDS", 42));
  // A directory at that path makes emptying the file fail without relying on access rights, which
  // would not stop a privileged user.
  fs::create_directories(RegistryFilePath());  // a folder where the file belongs
  Font1 = "Some Font";
  // Leaves the slots empty, so slot 1 holds the first error raised by the reset itself.
  ClearErrorStack();
  EXPECT_FALSE(ResetAllSettings());
  // The file layer's cause first, then the reset's own error.
  EXPECT_EQ(ErrorSlot(1).id, 2180200);
  EXPECT_EQ(ErrorSlot(2).id, 55080101);
  EXPECT_EQ(Font1, "Some Font");
  int32_t n = 0;
  // The entry is still in memory and still marked as unsaved, so a failed reset loses nothing.
  EXPECT_TRUE(GetRegistryInt("MRVDEMO.RECORDS", n));
  EXPECT_TRUE(RegistryChanged);
  ClearErrorStack();
  // The path must be free again before a real file can be written there.
  fs::remove_all(RegistryFilePath());

  // The file holds entries that memory never read.
  FreeRegistry();
  // Written past the registry code, so memory knows nothing of the entry. The temporary stream
  // closes at the end of the statement, which puts the text on disk before the reset runs.
  std::ofstream(RegistryFilePath(), std::ios::binary) << "MRVDEMO.RECORDS\t1\t42\r\n";
  EXPECT_TRUE(ResetAllSettings());
  EXPECT_EQ(Slurp(RegistryFilePath()), "");
  EXPECT_NE(Font1, "Some Font");
  EXPECT_FALSE(ErrorPending());

  // No user-data folder: nothing on disk, memory emptied.
  ASSERT_TRUE(PutRegistryInt("MRVDEMO.RECORDS", 42));
  // With no folder there is no file to empty, and that counts as success, not as an error. SetUp
  // gives the next test its folder again.
  UserDataDir.clear();
  EXPECT_TRUE(ResetAllSettings());
  EXPECT_EQ(SettingsRegistry.Count, 0);
  EXPECT_FALSE(RegistryChanged);
  if (madeStack) FreeErrorStack();
}

// An empty folder setting is no error and changes nothing, a missing folder gives 55090101 and
// leaves the current folder alone, and an existing one becomes the current folder.
TEST_F(OptionsTest, ToolsChangeToTheWorkingFolderOrSayWhyNot) {
  const bool madeStack = !ErrorStackExists() && CreateErrorStack();
  const fs::path start = fs::current_path();
  const fs::path work = dir_ / "work";
  fs::create_directories(work);
  struct Case {
    std::string folder;
    int32_t result;
    fs::path current;
  } cases[] = {{"", 0, start}, {(dir_ / "missing").string(), 55090101, start}, {work.string(), 0, work}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    // The current folder belongs to the whole process, so each case goes back to the start to be
    // independent of the one before.
    fs::current_path(start);
    ClearErrorStack();
    WorkingDir = c.folder;
    EXPECT_EQ(ChangeToWorkingFolder(), c.result);
    EXPECT_EQ(fs::current_path(), c.current);
    EXPECT_EQ(ErrorPending(), c.result != 0);
    if (c.result != 0) EXPECT_EQ(ErrorSlot(1).id, c.result);
  }
  ClearErrorStack();
  // Must happen before TearDown, which deletes the folder the last case moved into.
  fs::current_path(start);
  WorkingDir.clear();
  if (madeStack) FreeErrorStack();
}

TEST_F(OptionsTest, ToolButtonsFollowTheScreenAndTheFolder) {
  struct Screen {
    // Both limits count and include their own value: 1300 by 950 is enough, while 1299 wide or 949
    // high is one too small even if the other side is large.
    int w, h;
    bool enabled;
  } screens[] = {{1280, 1024, false}, {1300, 950, true}, {1299, 1200, false}, {1600, 949, false}, {1600, 1200, true}};
  for (const Screen &s : screens) EXPECT_EQ(StyleSheetButtonEnabled(s.w, s.h), s.enabled) << s.w << "x" << s.h;
  const fs::path folder = dir_ / "work";
  fs::create_directories(folder);
  EXPECT_FALSE(ProgramListAvailable(folder.string()));
  // The file is found whatever the case of its name, also on file systems that tell the cases
  // apart. Only one spelling exists at a time, because each is removed before the next is written.
  for (const char *name : {"editprg.prf", "EDITPRG.PRF", "EditPrg.PRF"}) {
    SCOPED_TRACE(name);
    std::ofstream(folder / name) << "* list\r\n";
    EXPECT_TRUE(ProgramListAvailable(folder.string()));
    EXPECT_TRUE(ProgramListAvailable(folder.string() + "/"));
    fs::remove(folder / name);
  }
}

// ---- the font settings

TEST_F(OptionsTest, FontEditsTakeOnlyNumbersWithinTheirRange) {
  struct Case {
    FontEdit edit;
    const char *text;
    bool taken;
  } cases[] = {
      {FontEdit::LineHeight, "19", false},        {FontEdit::LineHeight, "20", true},
      {FontEdit::LineHeight, "100", true},        {FontEdit::LineHeight, "101", false},
      {FontEdit::LineHeight, "2x", false},        {FontEdit::LineHeight, "", false},
      {FontEdit::ButtonHeight, "23", false},      {FontEdit::ButtonHeight, "120", true},
      {FontEdit::ButtonHeight, "121", false},     {FontEdit::ListHeight, "9", false},
      {FontEdit::ListHeight, "10", true},         {FontEdit::SystemButtonHeight, "19", false},
      {FontEdit::SystemButtonHeight, "100", true}, {FontEdit::SystemButtonPt, "7", false},
      {FontEdit::SystemButtonPt, "8", true},      {FontEdit::SystemButtonPt, "36", true},
      {FontEdit::SystemButtonPt, "37", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.edit)) + " " + c.text);
    // SettingOf gives access to the setting itself. One above the lower limit is a start value
    // that differs from the limit, so storing "20" over 21 shows as a real change.
    SettingOf(c.edit) = RangeOf(c.edit).lo + 1;
    const int32_t before = SettingOf(c.edit);
    EXPECT_EQ(FontEditExit(c.edit, c.text), c.taken);
    // std::stoi runs only for accepted texts; for an empty one it would throw.
    EXPECT_EQ(SettingOf(c.edit), c.taken ? std::stoi(c.text) : before);
  }
}

// Edits in the font dialog reach the global settings at once, so cancelling works only through a
// copy taken before the first edit.
TEST_F(OptionsTest, CancelRestoresWhatTheDialogFound) {
  SystemBtHeight = 36;
  EditFontName = "Arial";
  EditFontSize = 10;
  ListItemHeight = 0;
  const FontSettingsCopy copy = SaveFontSettings();
  ASSERT_TRUE(FontEditExit(FontEdit::SystemButtonHeight, "60"));
  ASSERT_TRUE(SetSampleFont(4, "DejaVu Serif", 14));
  // Owner-drawn with 22 stores 22, which the restore must turn back into the 0 of the standard
  // list.
  ListItemHeight = ListHeightSetting(false, 22);
  std::string name;
  int32_t size = 0;
  ASSERT_TRUE(SampleFont(4, name, size));
  EXPECT_EQ(name, "DejaVu Serif");
  EXPECT_EQ(size, 14);
  EXPECT_EQ(SystemBtHeight, 60);
  RestoreFontSettings(copy);
  EXPECT_EQ(SystemBtHeight, 36);
  EXPECT_EQ(EditFontName, "Arial");
  EXPECT_EQ(EditFontSize, 10);
  EXPECT_EQ(ListItemHeight, 0);
  // Tags without a sample font, here 2 and 7, are refused by both the reading and the writing
  // call.
  EXPECT_FALSE(SampleFont(2, name, size));
  EXPECT_FALSE(SetSampleFont(7, "x", 1));
}

// A size chosen for a sample is what the next start reads back: form sizes outside what the
// settings file keeps are held to its ends at once, so the sample shows what stays.
TEST_F(OptionsTest, ChosenSampleSizesComeBackFromTheSettingsFile) {
  // Tags 3, 4 and 5 are held to 6 to 24, so 26 becomes 24 and 5 becomes 6. Tags 1 and 6 keep 26
  // and 28, so that upper limit does not apply to them.
  struct Case {
    int tag;
    int32_t chosen, kept;
  } cases[] = {{3, 26, 24}, {3, 14, 14}, {4, 5, 6}, {4, 24, 24}, {4, 6, 6}, {5, 72, 24},
               {5, 9, 9},   {1, 26, 26}, {6, 28, 28}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.tag) + ": " + std::to_string(c.chosen));
    ASSERT_TRUE(SetSampleFont(c.tag, "DejaVu Serif", c.chosen));
    std::string name;
    int32_t size = 0;
    ASSERT_TRUE(SampleFont(c.tag, name, size));
    // Checked before the file is written as well as after, because the size must be limited when
    // it is chosen and not only when it is read back.
    EXPECT_EQ(size, c.kept);
    WriteAndReadBack();
    ASSERT_TRUE(SampleFont(c.tag, name, size));
    EXPECT_EQ(size, c.kept);
    EXPECT_EQ(name, "DejaVu Serif");
  }
}

// A stored height of 0 stands for the standard list, so owner-drawn heights must never fall to 0;
// they are held to at least 10.
TEST_F(OptionsTest, StandardListHeightIsZeroAndOwnerDrawnAtLeastTen) {
  // Standard and OK store 0, whatever the up-down shows; owner-drawn takes the up-down.
  EXPECT_EQ(ListHeightSetting(true, 37), 0);
  EXPECT_EQ(ListHeightSetting(true, 10), 0);
  EXPECT_EQ(ListHeightSetting(false, 37), 37);
  EXPECT_EQ(ListHeightSetting(false, 0), 10);
  // Owner-drawn chosen from standard starts at the list's own height, at least 10; a
  // stored height stays.
  struct Case {
    int32_t setting;
    int current, result;
  } cases[] = {{0, 16, 16}, {0, 6, 10}, {0, 0, 10}, {10, 16, 10}, {25, 16, 25}};
  // Setting 0 takes the current height, raised to 10 if smaller, so 6 gives 10. Any other setting
  // wins over the current height: 25 stays 25 for a list of 16.
  for (const Case &c : cases) EXPECT_EQ(OwnerListHeight(c.setting, c.current), c.result);
  // Standard, then owner-drawn again: the height comes back as a usable value.
  ListItemHeight = ListHeightSetting(true, 25);
  // The 25 was dropped when standard was chosen, so the list's own 17 is used.
  EXPECT_EQ(OwnerListHeight(ListItemHeight, 17), 17);
  // The sample list follows the setting.
  const ListPreview standard = PreviewList(0);
  EXPECT_FALSE(standard.ownerDrawn);
  // The edit shows the smallest usable height while it is disabled; the 0 itself is not shown.
  EXPECT_EQ(standard.editText, "10");
  EXPECT_FALSE(standard.editEnabled);
  for (int32_t s : {10, 25}) {
    const ListPreview p = PreviewList(s);
    EXPECT_TRUE(p.ownerDrawn);
    EXPECT_EQ(p.itemHeight, s);
    EXPECT_EQ(p.editText, IntStr(s));
    EXPECT_TRUE(p.editEnabled);
  }
  // The standard choice survives the settings file.
  ListItemHeight = ListHeightSetting(true, 25);
  // The 0 lies below the smallest owner-drawn height, yet reading the file must not raise it to
  // 10, or the list would turn owner-drawn at the next start.
  WriteAndReadBack();
  EXPECT_EQ(ListItemHeight, 0);
}

}  // namespace
