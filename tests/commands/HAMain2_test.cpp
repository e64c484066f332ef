// Start sequence, first-start work, language switch and exit procedure of the database
// program, without windows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/HAMain2.h"
#include "commands/HAMain2_testutil.h"
#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "engine/HDSym.h"
#include "engine/HDVX2.h"
#include "forms/HDForm6.h"
#include "platform/os/osenv.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "taxonomy/HAMorvanta4.h"
#include "textout/WDM20W2.h"
#include "tests/common/vx_kill.h"

namespace fs = std::filesystem;

namespace {

using starttest::RunChild;
using starttest::Slurp;
using starttest::Spit;

bool Converter() { return LoadConverterErrorFile(); }
bool FormSymbols() { return DefineFormSymbols() == 0; }
bool Launcher() { return LoadLauncherErrorFile() == 0; }

void InstallNeighbourChecks() {
  for (StartCheck &c : StartChecks) {
    if (c.number == 9) c.run = Converter;
    if (c.number == 11) c.run = FormSymbols;
    if (c.number == 12) c.run = Launcher;
  }
}

std::string Setting(int n) {
  std::string t;
  EXPECT_EQ(GetSettingText(n, t), 0);
  return t;
}

class HAMain2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("vx_start_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    starttest::MakeScratchHome(dir_, env_);
    env_.Set("XDG_DOCUMENTS_DIR", "");
    InstallNeighbourChecks();
    savedWorkingFolder_ = WorkingFolder;
    TerminateRequested = false;
    ProgramName.clear();
  }
  void TearDown() override {
    StopSystem();
    ClearMessageTable();
    WorkingFolder.clear();  // RESET in later tests would go back to the removed folder
    Language = 1;
    env_.Restore();
    WorkingFolder = savedWorkingFolder_;
    fs::current_path(cwd_);
    fs::remove_all(dir_);
  }
  fs::path UserData() const { return dir_ / "config" / "Vendrix"; }
  static StartEnvironment Env(int w = 1600, int h = 1200, std::vector<std::string> args = {"vendrix"}) {
    StartEnvironment e;
    e.args = std::move(args);
    e.screenWidth = w;
    e.screenHeight = h;
    return e;
  }

  fs::path cwd_, dir_;
  std::string savedWorkingFolder_;
  starttest::ScopedEnv env_;
};

TEST_F(HAMain2Test, StartSequencePreparesEveryTable) {
  ASSERT_EQ(StartSystem(Env()), 0);
  EXPECT_TRUE(fs::is_directory(UserData()));
  EXPECT_EQ(UserDataDir, UserData().string());
  EXPECT_EQ(fs::current_path().string(), OsProgramFolder());
  EXPECT_EQ(ProgramFilePath, OsProgramFolder() + "/vendrix");
  EXPECT_EQ(ProgramName, "Vendrix");
  EXPECT_TRUE(ErrorStackExists());
  EXPECT_FALSE(MsgText(452).empty());
  for (const char *name : {"LBPARAM", "IMPARAM", "LASTERROR"}) EXPECT_NE(FindSymbolSlot(name, nullptr), 0) << name;
  // No "Vendrix" folder among the documents: it is made.
  EXPECT_EQ(WorkingDir, (dir_ / "home" / "Documents").string() + "/Vendrix/");
  EXPECT_TRUE(fs::is_directory(dir_ / "home" / "Documents" / "Vendrix"));
  EXPECT_EQ(WorkingFolder, WorkingDir);
  ASSERT_EQ(SetSettingTextHook(12, "17"), 0);
  EXPECT_EQ(TextFontSize, 17);
  std::string t;
  ASSERT_EQ(GetSettingTextHook(12, t, 255), 0);
  EXPECT_EQ(t, "17");
  EXPECT_FALSE(SystemStopped());
}

TEST_F(HAMain2Test, WorkingFolderIsTheDocumentsVendrixFolderWhenItExists) {
  fs::create_directories(dir_ / "home" / "Documents" / "Vendrix");
  ASSERT_EQ(StartSystem(Env()), 0);
  EXPECT_EQ(WorkingDir, (dir_ / "home" / "Documents").string() + "/Vendrix/");
  StopSystem();
  // A working folder from the settings file stays.
  const std::string own = (dir_ / "srv" / "work").string() + "/";
  ASSERT_EQ(SetSettingText(109, own), 0);
  ASSERT_EQ(ReadWriteSettingsFile(26, 1), 0);
  ASSERT_EQ(StartSystem(Env()), 0);
  EXPECT_EQ(WorkingDir, own);
}

// The working folder is made when missing, with the documents folder; the demonstration
// folders of the program folder are copied into it once and a copy there stays as it is.
TEST_F(HAMain2Test, WorkingFolderIsMadeAndGetsTheDemonstrationFoldersOnce) {
  const fs::path program = dir_ / "program", docs = dir_ / "home" / "Documents";
  fs::create_directories(program / "demo");
  fs::create_directories(program / "MRVDEMO" / "PICS");
  Spit(program / "demo" / "SPECIES.DBF", "table");
  Spit(program / "MRVDEMO" / "MRVDEMO.MRV", "base");
  Spit(program / "MRVDEMO" / "PICS" / "A.JPG", "picture");
  fs::remove_all(docs);
  struct Case {
    const char *what;
    std::string setting;  // setting 109 before the start
    fs::path made;
  } cases[] = {
      {"default, no documents folder yet", "", docs / "Vendrix"},
      {"a folder of the settings that is missing", (dir_ / "srv" / "work").string() + "/", dir_ / "srv" / "work"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WorkingDir = c.setting;
    DocumentsDir = docs.string();
    PrepareWorkingFolder(program.string());
    EXPECT_TRUE(fs::is_directory(c.made));
    EXPECT_TRUE(fs::equivalent(WorkingDir, c.made)) << WorkingDir;
    EXPECT_EQ(Slurp(c.made / "demo" / "SPECIES.DBF"), "table");
    EXPECT_EQ(Slurp(c.made / "MRVDEMO" / "PICS" / "A.JPG"), "picture");
    // Nothing half-made is left beside the copies.
    for (const auto &e : fs::directory_iterator(c.made))
      EXPECT_TRUE(e.path().filename() == "demo" || e.path().filename() == "MRVDEMO") << e.path();
    // The user's copy is never replaced, nor a deleted file brought back into it.
    Spit(c.made / "demo" / "SPECIES.DBF", "changed");
    fs::remove(c.made / "MRVDEMO" / "MRVDEMO.MRV");
    PrepareWorkingFolder(program.string());
    EXPECT_EQ(Slurp(c.made / "demo" / "SPECIES.DBF"), "changed");
    EXPECT_FALSE(fs::exists(c.made / "MRVDEMO" / "MRVDEMO.MRV"));
  }
  // A working folder that cannot be made (a file stands in the way) leaves the documents
  // folder to work in.
  fs::remove_all(docs / "Vendrix");
  Spit(docs / "Vendrix", "a file");
  WorkingDir.clear();
  PrepareWorkingFolder(program.string());
  EXPECT_EQ(WorkingDir, docs.string());
  WorkingDir.clear();
  DocumentsDir.clear();
}

TEST_F(HAMain2Test, ScreenBelow1200By900FailsWithStartError13) {
  const std::pair<int, int> sizes[] = {{1199, 1000}, {1600, 899}, {1024, 768}};
  for (auto [w, h] : sizes) {
    EXPECT_EQ(StartSystem(Env(w, h)), 13) << w << "x" << h;
    EXPECT_NE(ProgramName, "Vendrix");
    StopSystem();
    ProgramName.clear();
  }
  EXPECT_EQ(StartSystem(Env(1200, 900)), 0);
}

TEST_F(HAMain2Test, TheFirstFailingCheckGivesItsNumber) {
  auto fail = [] { return false; };
  StartCheck saved[kStartCheckCount];
  std::copy(std::begin(StartChecks), std::end(StartChecks), saved);
  for (StartCheck &c : StartChecks)
    if (c.number == 11 || c.number == 9) c.run = fail;
  EXPECT_EQ(StartSystem(Env()), 9);
  StopSystem();
  std::copy(std::begin(saved), std::end(saved), StartChecks);
  for (StartCheck &c : StartChecks)
    if (c.number == 12) c.run = nullptr;  // a check nobody installed fails too
  EXPECT_EQ(StartSystem(Env()), 12);
  StopSystem();
  std::copy(std::begin(saved), std::end(saved), StartChecks);
  EXPECT_EQ(StartErrorText(13), "Error 13 occurred while starting the system.");
  int previous = 0;
  for (const StartCheck &c : StartChecks) {
    EXPECT_GT(c.number, previous);
    EXPECT_NE(c.number, 5);
    previous = c.number;
  }
}

TEST_F(HAMain2Test, CommandLineArgumentsAreKept) {
  ASSERT_EQ(StartSystem(Env(1600, 1200, {"/usr/bin/vendrix", "first", "run.prf"})), 0);
  EXPECT_EQ(FirstProgramArg, "first");
  EXPECT_EQ(PendingProgramArg, "run.prf");
  StopSystem();
  ASSERT_EQ(StartSystem(Env(1600, 1200, {"vendrix"})), 0);
  EXPECT_TRUE(PendingProgramArg.empty());
}

TEST_F(HAMain2Test, ExitWritesSettingsAndRegistryAndASecondStartReadsThem) {
  ASSERT_EQ(StartSystem(Env()), 0);
  EXPECT_EQ(Run26, 0);
  ASSERT_EQ(SetSettingText(13, "1"), 0);
  ASSERT_EQ(SetSettingText(12, "15"), 0);
  ASSERT_TRUE(PutRegistryInt("VENDRIX.TEST.VALUE", 42));
  EXPECT_TRUE(StopSystem());
  EXPECT_TRUE(SystemStopped());
  EXPECT_FALSE(ErrorStackExists());
  EXPECT_EQ(DynSymb, nullptr);
  ASSERT_TRUE(fs::exists(UserData() / "Vendrix26.dat"));
  EXPECT_FALSE(fs::exists(UserData() / "Vendrix26.BAK"));
  EXPECT_TRUE(fs::exists(UserData() / kRegistryFileName));
  // A second exit does nothing.
  fs::rename(UserData() / "Vendrix26.dat", UserData() / "keep.dat");
  EXPECT_TRUE(StopSystem());
  EXPECT_FALSE(fs::exists(UserData() / "Vendrix26.dat"));
  fs::rename(UserData() / "keep.dat", UserData() / "Vendrix26.dat");

  ASSERT_EQ(StartSystem(Env()), 0);
  EXPECT_EQ(Run26, 1);
  EXPECT_EQ(TextFontSize, 15);
  int32_t v = 0;
  EXPECT_TRUE(GetRegistryInt("VENDRIX.TEST.VALUE", v));
  EXPECT_EQ(v, 42);
  StopSystem();
  EXPECT_TRUE(fs::exists(UserData() / "Vendrix26.BAK"));
}

TEST_F(HAMain2Test, OldSettingsFileIsReadOnlyWhileTheNewOneIsMissing) {
  fs::create_directories(UserData());
  Spit(UserData() / "VENDRIX.DAT", "12\t13\r\n13\t7\r\n117\t1000\r\n");
  ASSERT_EQ(StartSystem(Env()), 0);
  EXPECT_EQ(Setting(12), "13");
  EXPECT_EQ(Setting(13), "0");  // release-26 settings take their defaults
  EXPECT_EQ(Setting(117), "1000");
  StopSystem();
  ASSERT_TRUE(fs::exists(UserData() / "Vendrix26.dat"));
  Spit(UserData() / "VENDRIX.DAT", "12\t20\r\n");
  ASSERT_EQ(StartSystem(Env()), 0);
  EXPECT_EQ(Setting(12), "13");
}

// A settings file that a cut save left only as its backup is read from there: the start is no
// first start, and the exit writes the settings read, the backup keeping them too.
TEST_F(HAMain2Test, SettingsFoundOnlyAsTheirBackupAreRead) {
  const fs::path mine = dir_ / "my folder";
  fs::create_directories(mine);
  struct Case {
    const char *what;
    const char *file;  // the only settings file in the folder
  } cases[] = {{"this release", "Vendrix26.BAK"}, {"the older release", "VENDRIX.BAK"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(UserData());
    fs::create_directories(UserData());
    Spit(UserData() / c.file, "12\t13\r\n13\t7\r\n109\t" + mine.string() + "/\r\n");
    ASSERT_EQ(StartSystem(Env()), 0);
    EXPECT_EQ(Setting(12), "13");
    EXPECT_EQ(Setting(109), mine.string() + "/");
    if (std::string(c.file) == "Vendrix26.BAK") EXPECT_GT(Run26, 0);  // no first start
    StopSystem();
    ASSERT_TRUE(fs::exists(UserData() / "Vendrix26.dat"));
    EXPECT_NE(Slurp(UserData() / "Vendrix26.dat").find("109\t" + mine.string() + "/"), std::string::npos);
    EXPECT_NE(Slurp(UserData() / c.file).find("109\t" + mine.string() + "/"), std::string::npos);
  }
}

// Settings or a registry that are there and cannot be read (a failing disk at any read of the
// start, a folder of the name): the program starts with the defaults and says so, naming the
// file (in a box, or on stderr with no window library), and the exit leaves the file as it is.
TEST_F(HAMain2Test, UnreadableSettingsAreTold) {
  static std::vector<std::string> shown;
  const std::string settings = (UserData() / "Vendrix26.dat").string(),
                    registry = (UserData() / kRegistryFileName).string();
  const std::string settingsText = "12\t13\r\n", registryText = "VENDRIX.TEST.VALUE\t1\t42\r\n";
  const auto put = [&] {
    fs::remove_all(UserData());
    fs::create_directories(UserData());
    Spit(settings, settingsText);
    Spit(registry, registryText);
    shown.clear();
  };
  ErrorDialogHook = [](void *, const std::string &, const std::string &extra, bool) { shown.push_back(extra); };
  int settingsTold = 0, registryTold = 0;
  const int points = vxkill::FailAtEachRead(
      put, [&] { return static_cast<int32_t>(StartSystem(Env())); },
      [&](int point, int32_t started) {
        SCOPED_TRACE(point);
        const bool settingsRead = Setting(12) == "13";
        int32_t v = 0;
        const bool registryRead = GetRegistryInt("VENDRIX.TEST.VALUE", v) && v == 42;
        const bool told1 = std::count(shown.begin(), shown.end(), settings) > 0;
        const bool told2 = std::count(shown.begin(), shown.end(), registry) > 0;
        // Read, or told (a read failing after the line was taken is told too).
        if (started == 0) {
          EXPECT_TRUE(settingsRead || told1);
          EXPECT_TRUE(registryRead || told2);
          PutRegistryInt("VENDRIX.TEST.OTHER", 1);
        }
        settingsTold += told1;
        registryTold += told2;
        StopSystem();
        // What was not read whole is not written over.
        if (told1) EXPECT_EQ(Slurp(settings), settingsText);
        if (told2) EXPECT_EQ(Slurp(registry), registryText);
      },
      EIO, 2000);
  EXPECT_GT(points, 2);
  EXPECT_GT(settingsTold, 0);
  EXPECT_GT(registryTold, 0);

  // A registry that is a folder of its name, with no window library: on stderr.
  ErrorDialogHook = nullptr;
  put();
  fs::remove(registry);
  fs::create_directories(fs::path(registry));
  testing::internal::CaptureStderr();
  ASSERT_EQ(StartSystem(Env()), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(registry), std::string::npos) << err;
  EXPECT_NE(err.find(MsgText(930)), std::string::npos) << err;
  StopSystem();
  EXPECT_TRUE(fs::is_directory(registry));
  fs::remove(registry);
  // Readable again, both are read, and the exit writes them.
  put();
  ASSERT_EQ(StartSystem(Env()), 0);
  EXPECT_EQ(Setting(12), "13");
  StopSystem();
  EXPECT_TRUE(fs::exists(UserData() / "Vendrix26.BAK"));
}

TEST_F(HAMain2Test, ARefusedLineOfTheOldFileIsStartError32) {
  fs::create_directories(UserData());
  Spit(UserData() / "VENDRIX.DAT", "12\t13\r\n200\t1\r\n117\t1000\r\n");
  EXPECT_EQ(StartSystem(Env()), 32);
  EXPECT_EQ(Setting(117), "1000");
  // The exit still writes the new file with what was read.
  StopSystem();
  EXPECT_TRUE(fs::exists(UserData() / "Vendrix26.dat"));
  // A bad line in the new file is passed over without a start error.
  Spit(UserData() / "Vendrix26.dat", "200\t1\r\n12\t16\r\n");
  EXPECT_EQ(StartSystem(Env()), 0);
  EXPECT_EQ(Setting(12), "16");
}

TEST_F(HAMain2Test, FontSizeClassFromTheScreenHeight) {
  const std::pair<int, int> cases[] = {{899, 13}, {900, 8},   {1023, 8},  {1024, 9},  {1199, 9},
                                       {1200, 11}, {1599, 11}, {1600, 12}, {1800, 12}, {1801, 13}};
  for (auto [h, cls] : cases) EXPECT_EQ(FontSizeClass(h), cls) << h;
}

TEST_F(HAMain2Test, FirstStartSizesFollowTheScreen) {
  ResetSettingsToStartValues();
  FirstStartFontSettings(1200, 1.0);
  const std::pair<int, const char *> font[] = {{6, "11"}, {42, "1600"}, {63, "1200"}, {160, "36"}, {14, "36"},
                                               {7, "33"},  {138, "10"},  {144, "10"},  {73, "10"},  {61, "10"},
                                               {5, "10"},  {49, "10"},   {12, "10"},   {113, "10"}, {59, "0"}};
  for (auto [n, v] : font) EXPECT_EQ(Setting(n), v) << n;
  FirstStartFontSettings(1600, 0.8);
  EXPECT_EQ(Setting(6), "12");
  EXPECT_EQ(Setting(160), "29");
  EXPECT_EQ(Setting(7), "27");
  EXPECT_EQ(Setting(144), "8");

  FirstStartWindowSettings(1600, 1200, 0.8);
  const std::pair<int, const char *> win[] = {
      {148, "1200"}, {149, "1080"}, {42, "1200"}, {63, "1080"}, {142, "800"}, {141, "600"},  {17, "800"},
      {16, "600"},   {154, "400"},  {155, "600"}, {117, "1200"}, {118, "1080"}, {112, "800"}, {131, "600"},
      {18, " 1.3"},  {19, "2.08"},  {20, "80"},   {145, "800"},  {146, "600"}};
  for (auto [n, v] : win) EXPECT_EQ(Setting(n), v) << n;
}

TEST_F(HAMain2Test, LanguageSwitchReloadsTheMessages) {
  ASSERT_EQ(StartSystem(Env()), 0);
  std::string failure;
  const std::pair<int, const char *> cases[] = {{0, "&Beenden"}, {2, "&Salir"}, {1, "&Quit"}};
  for (auto [lang, quit] : cases) {
    ASSERT_EQ(SwitchLanguage(lang, failure), 0);
    EXPECT_TRUE(failure.empty());
    EXPECT_EQ(Language, lang);
    EXPECT_EQ(MsgText(452), quit);
    EXPECT_EQ(MsgText(600), "Morvanta");
  }
}

// The cases below need a program folder without some data files: the test program runs
// again as a copy in such a folder.
TEST_F(HAMain2Test, ChildStartWithoutMessageFiles) {
  const char *mode = std::getenv("VX_STARTUP_CHILD");
  if (!mode) GTEST_SKIP() << "runs only as the child of MissingMessageFiles";
  const int n = StartSystem(Env());
  EXPECT_EQ(n, 3);
  Language = 1;
  std::string failure;
  const int32_t e = SwitchLanguage(0, failure);
  EXPECT_GT(e, 0);
  const std::string expected = std::string(mode) == "vendrix2"
                                   ? "Cannot find message file ; VENDRIX2.MSG. Error " + std::to_string(e) + "."
                                   : "Cannot find message file : MVQ24.MSG.MSG. Error " + std::to_string(e) + ".";
  EXPECT_EQ(failure, expected);
  EXPECT_EQ(Language, 1);
  // The exit procedure still writes the settings file.
  StopSystem();
  EXPECT_TRUE(fs::exists(UserData() / "Vendrix26.dat"));
}

TEST_F(HAMain2Test, MissingMessageFiles) {
  if (std::getenv("VX_STARTUP_CHILD")) GTEST_SKIP() << "already the child";
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path bin = self.parent_path();
  for (const char *mode : {"vendrix2", "mvq24"}) {
    const fs::path folder = dir_ / mode;
    fs::create_directories(folder);
    fs::copy_file(self, folder / self.filename());
    for (const char *f : {"HSYSTEM.ERR", "VENDRIX.ERR", "MGRAPH.ERR", "NPSCAN.ERR"})
      fs::copy_file(bin / f, folder / f);
    if (std::string(mode) == "mvq24") fs::copy_file(bin / "VENDRIX2.MSG", folder / "VENDRIX2.MSG");
    const std::string out = (dir_ / (std::string(mode) + ".out")).string();
    const int rc = RunChild((folder / self.filename()).string(), {{"VX_STARTUP_CHILD", mode}},
                            "HAMain2Test.ChildStartWithoutMessageFiles", out);
    const std::string text = Slurp(out);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
  }
}

}  // namespace
