// MGraph2 without its window: "MGRAPH.INI" read and written through the settings table
// (checked with Python's INI reader), the chart font handed to Vendrix through the
// registry, and the start checks on copies of the program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "chartapp/ChartRun.h"
#include "chartapp/MGraphMain.h"
#include "charts/HGrafikLib1.h"
#include "commands/HDSettings.h"
#include "chartapp/mgraph_saved_state.h"
#include "common/vx_tmpdir.h"
#include "platform/os/osfile.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"
#include "tests/common/vx_kill.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_shown;
void RecordError(void *, const std::string &message, const std::string &extra, bool) {
  g_shown.push_back(message + " | " + extra);
}

std::string Slurp(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Python's INI reader: every key of the file as "Section.Key" -> value.
std::map<std::string, std::string> ReadWithConfigParser(const std::string &file) {
  std::string out;
  const int rc = RunProgram({"/usr/bin/python3", "-c",
                             "import configparser,sys\n"
                             "c=configparser.ConfigParser(interpolation=None); c.optionxform=str\n"
                             "c.read(sys.argv[1], encoding='latin-1')\n"
                             "for s in c.sections():\n"
                             "  for k in c[s]: print(s+'.'+k+'='+c[s][k])\n",
                             file},
                            out);
  EXPECT_EQ(rc, 0) << Slurp(file);
  std::map<std::string, std::string> m;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return m;
}

class MGraphMain : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    saved_ = std::make_unique<SavedMGraphState>();
    ErrorDialogHook = RecordError;
    g_shown.clear();
    UserDataDir = dir_.Path();
    CreateRegistry();
    MGraphStartValues();
  }
  void TearDown() override { saved_.reset(); }
  std::string Ini() const { return dir_.Path("MGRAPH.INI"); }
  void WriteIni(const std::string &mainKeys) {
    std::ofstream(Ini(), std::ios::binary) << "[ID]\r\nUnit-ID=75\r\n[Main]\r\n" << mainKeys;
  }

  VxTempDir dir_{"mgraph"};
  std::unique_ptr<SavedMGraphState> saved_;
};

TEST_F(MGraphMain, FirstStartWritesTheStartValues) {
  SourcePath = "/home/u/data/";
  ASSERT_TRUE(WriteMGraphIni(kMGraphIniName, nullptr));
  auto m = ReadWithConfigParser(Ini());
  const std::map<std::string, std::string> want = {
      {"ID.Unit-ID", "75"},           {"Main.SourcePath", "/home/u/data/"},
      {"Main.EnhancedWMF", "0"},      {"Main.Language", "1"},
      {"Main.Scale", "100"},          {"Main.GlobalFontSize", "10"},
      {"Main.GlobalFontName", "MS Sans Serif"}, {"Main.GlobalFontColor", "0"},
      {"Main.GlobalFontStyle", "0"},  {"Main.Raster", "0"},
      {"Main.DateStamp", "0"},        {"Main.SelX", "800"},
      {"Main.SelY", "630"},           {"Main.FontCorrection", "0.131"},
      {"Main.MarkArea", "0"},
  };
  EXPECT_EQ(m, want);
  EXPECT_TRUE(g_shown.empty());
  // The chart font goes to the registry with the file's factor.
  double correction = 0;
  ASSERT_TRUE(GetRegistryReal("MGRAPH.FONT.CORRECTION", correction));
  EXPECT_NEAR(correction, 0.131, 1e-12);
  int32_t size = 0;
  ASSERT_TRUE(GetRegistryInt("MGRAPH.FONT.SIZE", size));
  EXPECT_EQ(size, 10);
}

struct IniCase {
  const char *mainKeys;
  int result;          // of ReadMGraphIni
  int32_t errorShown;  // 0 none
  int language;        // after reading
  int fontSize;
  double correction;
  const char *writtenCorrection;
};

TEST_F(MGraphMain, ReadingTheSettingsFile) {
  const IniCase cases[] = {
      {"Language=0\r\nFontCorrection=0.2\r\n", 0, 0, 0, 10, 2.0, "0.2"},
      // A missing key reads as its default (0.13), not as the start value.
      {"Scale=50\r\nGlobalFontSize=12\r\n", 0, 0, 0, 12, 1.3, "0.13"},
      // The stopping row leaves the rows after it at the start values.
      {"Language=2\r\nScale=abc\r\nGlobalFontSize=14\r\n", 2, 75020301, 2, 10, 1.31, "0.131"},
      {"Language=5\r\nFontCorrection=0.131\r\n", 0, 0, 5, 10, 1.31, "0.131"},
      {"Language=258\r\nGlobalFontSize=9.9\r\n", 0, 0, 2, 9, 1.3, "0.13"},  // low 8 bits, cut
  };
  for (const IniCase &c : cases) {
    SCOPED_TRACE(c.mainKeys);
    MGraphStartValues();
    g_shown.clear();
    WriteIni(c.mainKeys);
    EXPECT_EQ(ReadMGraphIni(kMGraphIniName, nullptr), c.result);
    ASSERT_EQ(g_shown.size(), c.errorShown ? 1u : 0u);
    EXPECT_EQ(Language, c.language);
    EXPECT_EQ(PageSettings.globalFontSize, c.fontSize);
    EXPECT_NEAR(PageSettings.fontCorrection, c.correction, 1e-12);
    ASSERT_TRUE(WriteMGraphIni(kMGraphIniName, nullptr));
    auto m = ReadWithConfigParser(Ini());
    EXPECT_EQ(m["Main.Scale"], "100");
    EXPECT_EQ(m["Main.FontCorrection"], c.writtenCorrection);
  }
  // The error shown names the stopping row's value.
  MGraphStartValues();
  g_shown.clear();
  WriteIni("Scale=abc\r\n");
  ReadMGraphIni(kMGraphIniName, nullptr);
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_NE(g_shown[0].find("abc"), std::string::npos);
}

TEST_F(MGraphMain, OtherUnitIdSetsNothing) {
  std::ofstream(Ini(), std::ios::binary) << "[ID]\r\nUnit-ID=74\r\n[Main]\r\nLanguage=2\r\nSourcePath=/x/\r\n";
  ClearErrorStack();
  int32_t r = MGraphSetParam(0, "74");
  EXPECT_EQ(r, 75020401);
  ClearErrorStack();
  EXPECT_EQ(ReadMGraphIni(kMGraphIniName, nullptr), 2);
  EXPECT_EQ(Language, 1);
  EXPECT_EQ(SourcePath, "");
  EXPECT_EQ(ReadMGraphIni("MISSING.INI", nullptr), 1);
}

TEST_F(MGraphMain, TableIndexErrors) {
  std::string t;
  EXPECT_EQ(MGraphGetParam(-1, t), 75010101);
  EXPECT_EQ(MGraphGetParam(15, t), 75010201);
  EXPECT_EQ(MGraphSetParam(-1, "1"), 75020101);
  EXPECT_EQ(MGraphSetParam(15, "1"), 75020201);
  EXPECT_EQ(MGraphSetParam(7, "$FF"), 75020301);  // no hexadecimal in this table
  ClearErrorStack();
}

TEST_F(MGraphMain, ReadOnlyFileAndRegistryStayUntouched) {
  WriteIni("Language=0\r\n");
  const std::string before = Slurp(Ini());
  ASSERT_EQ(chmod(Ini().c_str(), 0444), 0);
  EXPECT_EQ(ReadMGraphIni(kMGraphIniName, nullptr), 0);
  EXPECT_EQ(Language, 0);
  PageSettings.globalFontSize = 20;
  EXPECT_FALSE(WriteMGraphIni(kMGraphIniName, nullptr));
  EXPECT_EQ(Slurp(Ini()), before);
  EXPECT_EQ(FindRegistryEntry("MGRAPH.FONT.SIZE"), 0);
  EXPECT_FALSE(WriteMGraphIni("", nullptr));
  chmod(Ini().c_str(), 0644);
}

// A MGRAPH.INI that is there and cannot be read (a failing disk, a folder of its name) is no
// missing one: the read tells it, naming the file, and the write does not put MGraph2's keys
// alone in place of what the file holds (other programs' keys among them).
TEST_F(MGraphMain, AnIniThatCannotBeReadIsToldAndNotWrittenOver) {
  const std::string text = "[ID]\r\nUnit-ID=75\r\n[Other]\r\nKey=kept\r\n[Main]\r\nLanguage=0\r\n";
  const auto put = [&] { std::ofstream(Ini(), std::ios::binary) << text; };
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    int told = 0;
    // The read at the start.
    vxkill::FailAtEachRead(
        [&] {
          put();
          g_shown.clear();
          ClearErrorStack();
          Language = 1;
        },
        [&] { return static_cast<int32_t>(ReadMGraphIni(kMGraphIniName, nullptr)); },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          if (result == 0) {
            EXPECT_EQ(Language, 0);
            return;
          }
          ++told;
          EXPECT_EQ(result, 2);
          ASSERT_EQ(g_shown.size(), 1u);
          EXPECT_NE(g_shown[0].find(Ini()), std::string::npos) << g_shown[0];
        },
        err);
    EXPECT_GT(told, 0);
    // The write at the end.
    told = 0;
    vxkill::FailAtEachRead(
        [&] {
          put();
          g_shown.clear();
          ClearErrorStack();
        },
        [&] { return WriteMGraphIni(kMGraphIniName, nullptr) ? 0 : 1; },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          EXPECT_EQ(ReadWithConfigParser(Ini())["Other.Key"], "kept");
          if (result == 0) return;
          ++told;
          EXPECT_EQ(Slurp(Ini()), text);
          ASSERT_EQ(g_shown.size(), 1u);
          EXPECT_NE(g_shown[0].find(Ini()), std::string::npos) << g_shown[0];
        },
        err);
    EXPECT_GT(told, 0);
  }
  // A folder of its name.
  fs::remove(Ini());
  fs::create_directory(Ini());
  g_shown.clear();
  EXPECT_EQ(ReadMGraphIni(kMGraphIniName, nullptr), 2);
  EXPECT_FALSE(WriteMGraphIni(kMGraphIniName, nullptr));
  EXPECT_EQ(g_shown.size(), 2u);
  EXPECT_TRUE(fs::is_directory(Ini()));
  fs::remove(Ini());
}

// The disk answers again by the end (a network folder back, the rights given back): what the
// start could not read still holds the person's settings, which MGraph2 never had.
TEST_F(MGraphMain, AnIniUnreadAtTheStartIsNotWrittenOverWhenTheEndCanReadIt) {
  const std::string text = "[ID]\r\nUnit-ID=75\r\n[Other]\r\nKey=kept\r\n[Main]\r\nLanguage=0\r\n";
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    int told = 0;
    vxkill::FailAtEachRead(
        [&] {
          std::ofstream(Ini(), std::ios::binary) << text;
          g_shown.clear();
          ClearErrorStack();
          MGraphStartValues();
          Language = 1;
        },
        [&] { return static_cast<int32_t>(ReadMGraphIni(kMGraphIniName, nullptr)); },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          if (result == 0) return;
          ++told;
          g_shown.clear();
          WriteMGraphIni(kMGraphIniName, nullptr);
          EXPECT_EQ(Slurp(Ini()), text);
          EXPECT_EQ(ReadWithConfigParser(Ini())["Main.Language"], "0");
        },
        err);
    EXPECT_GT(told, 0);
  }
  // A later start that reads it writes it at its end again.
  std::ofstream(Ini(), std::ios::binary) << text;
  ASSERT_EQ(ReadMGraphIni(kMGraphIniName, nullptr), 0);
  Language = 1;
  EXPECT_TRUE(WriteMGraphIni(kMGraphIniName, nullptr));
  EXPECT_EQ(ReadWithConfigParser(Ini())["Main.Language"], "1");
  EXPECT_EQ(ReadWithConfigParser(Ini())["Other.Key"], "kept");
}

TEST_F(MGraphMain, VendrixChartsTakeTheFontMGraph2Stored) {
  PageSettings.globalFontName = "Courier New";
  PageSettings.globalFontSize = 12;
  PageSettings.fontCorrection = 1.5;
  ASSERT_TRUE(WriteMGraphIni(kMGraphIniName, nullptr));
  ASSERT_TRUE(SaveRegistry());
  FreeRegistry();
  CreateRegistry();
  ASSERT_TRUE(LoadRegistry());
  ResetAllPageSettings();
  ChartRunInMGraph2 = false;
  const std::string file = dir_.Path("d.mvq");
  std::ofstream(file, std::ios::binary) << ";D: 6,A.CFG\r\n";
  RunChartFile(nullptr, file, false);
  ClearErrorStack();
  EXPECT_EQ(PageSettings.globalFontName, "Courier New");
  EXPECT_EQ(PageSettings.globalFontSize, 12);
  EXPECT_NEAR(PageSettings.fontCorrection, 1.5, 1e-12);
}

struct StartCase {
  const char *missing;  // file left out of the program folder copy, or ""
  int width, height;
  int startError;
};

TEST_F(MGraphMain, StartChecks) {
  const StartCase cases[] = {
      {"", 1600, 1200, 0},
      {"MVQ24.MSG", 1600, 1200, 2},
      {"HSYSTEM.ERR", 1600, 1200, 2},
      {"", 1024, 768, 3},
      {"", 1023, 900, 3},
      {"MGRAPH.ERR", 1600, 1200, 4},
      {"", 1024, 900, 0},
  };
  const std::string cwd = OsCurrentFolder();
  int n = 0;
  for (const StartCase &c : cases) {
    SCOPED_TRACE(std::string(c.missing) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    const fs::path prog = fs::path(dir_.Path()) / ("prog" + std::to_string(n));
    const fs::path home = fs::path(dir_.Path()) / ("home" + std::to_string(n++));
    fs::create_directories(prog);
    for (const char *f : {"HSYSTEM.ERR", "VENDRIX2.MSG", "MVQ24.MSG", "MGRAPH.ERR"})
      if (std::string(f) != c.missing) fs::copy_file(fs::path(VX_BIN_DIR) / f, prog / f);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    FreeErrorNames();
    MGraphStartValues();
    MGraphStartEnv env;
    env.programFolder = prog.string() + "/";
    env.screenWidth = c.width;
    env.screenHeight = c.height;
    StringPickList list;
    EXPECT_EQ(RunMGraphStart(env, &list, nullptr), c.startError);
    if (c.startError == 0) {
      EXPECT_EQ(OsCurrentFolder(), (home / "Vendrix").string());
      EXPECT_EQ(MsgText(2054), "&Show chart");  // English from the start value
    } else {
      EXPECT_FALSE(fs::exists(home / "Vendrix" / "MGRAPH.INI"));
    }
    ChangeDir(cwd);
  }
  EXPECT_EQ(MGraphStartErrorText(3), "Programme could not be started.\r\nError 3. See manual for details.");
}

TEST_F(MGraphMain, StartReadsTheListAndTheSettings) {
  const fs::path home = fs::path(dir_.Path()) / "home";
  fs::create_directories(home / "Vendrix");
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  const std::string a = dir_.Path("a.mvq"), b = dir_.Path("b.mvq");
  std::ofstream(a) << ";C: A\r\n";
  std::ofstream(b) << ";C: B\r\n";
  std::ofstream(home / "Vendrix" / "MGRAPH2.PCK", std::ios::binary)
      << a << "\r\n" << dir_.Path("gone.mvq") << "\r\n" << b << "\r\n";
  std::ofstream(home / "Vendrix" / "MGRAPH.INI", std::ios::binary)
      << "[ID]\r\nUnit-ID=75\r\n[Main]\r\nLanguage=0\r\nSourcePath=/d/\r\n";
  FreeErrorNames();
  StringPickList list;
  ASSERT_EQ(RunMGraphStart(DefaultMGraphStartEnv(1600, 1200), &list, nullptr), 0);
  EXPECT_EQ(list.items, (std::vector<std::string>{a, b}));  // files that are gone are dropped
  EXPECT_EQ(Language, 0);
  EXPECT_EQ(SourcePath, "/d/");
  EXPECT_EQ(MsgText(2054), "&Grafik anzeigen");  // reloaded in the language of the file
  EXPECT_EQ(MGraphEntryText(a, true), " [?]");  // 50 bytes or less: no caption, no kind
}

}  // namespace

namespace {

// A chart file named on the command line: relative names count from the start folder,
// rooted ones (a drive prefix too) stay as typed.
TEST(MGraphArgument, RelativeNamesCountFromTheStartFolder) {
  const std::pair<const char *, const char *> cases[] = {
      {"P.MVQ", "/home/u/data/P.MVQ"},       {"sub\\Q.MVQ", "/home/u/data/sub\\Q.MVQ"},
      {"../P.MVQ", "/home/u/data/../P.MVQ"}, {"/tmp/P.MVQ", "/tmp/P.MVQ"},
      {"\\tmp\\P.MVQ", "\\tmp\\P.MVQ"},      {"C:\\data\\P.MVQ", "C:\\data\\P.MVQ"},
      {"", ""},
  };
  for (const auto &[arg, want] : cases) EXPECT_EQ(ArgumentFromStartFolder(arg, "/home/u/data"), want) << arg;
  EXPECT_EQ(ArgumentFromStartFolder("P.MVQ", "/"), "/P.MVQ");
  EXPECT_EQ(ArgumentFromStartFolder("P.MVQ", ""), "P.MVQ");
}

}  // namespace
