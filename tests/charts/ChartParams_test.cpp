#include "charts/ChartParams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "charts/BarChartParams.h"
#include "charts/ChartIni.h"
#include "charts/HGrafikLib1.h"
#include "common/vx_kill.h"
#include "common/vx_tmpdir.h"
#include "support/HSfil2.h"
#include "support/hserr2.h"

namespace {

std::string ReadAll(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string &name, const std::string &text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

// Python's own INI reader must take every written file.
void ExpectConfigParserReads(const std::string &name, int keys) {
  std::string cmd = "python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                    "c.optionxform=str; c.read(sys.argv[1], encoding='latin-1'); "
                    "sys.exit(0 if sum(len(c[s]) for s in c.sections()) >= " +
                    std::to_string(keys) + " else 3)\" '" + name + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadAll(name);
}

class BarChartCfg : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    savedPage_ = PageSettings;
    savedBar_ = BarChart;
    savedUser_ = UserDataDir;
    UserDataDir.clear();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ResetAllPageSettings();
    ResetChartRun();
    ResetPageSettings();
    BarChartParams().LoadDefaults();
    ClearErrorStack();
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    BarChart = savedBar_;
    UserDataDir = savedUser_;
    ResetChartRun();
  }
  ChartParams &P() { return BarChartParams(); }
  int32_t Set(const char *key, const std::string &v) {
    for (int i = 0; i < P().Count(); ++i)
      if (std::string(P().Def(i).key) == key) return P().SetParam(i, v);
    ADD_FAILURE() << key;
    return -1;
  }
  std::string Get(const char *key) {
    for (int i = 0; i < P().Count(); ++i)
      if (std::string(P().Def(i).key) == key) {
        std::string t;
        EXPECT_EQ(P().GetParam(i, t), 0);
        return t;
      }
    ADD_FAILURE() << key;
    return {};
  }
  VxTempDir dir_{"charts_cfg"};
  ChartPageSettings savedPage_;
  BarChartSettings savedBar_;
  std::string savedUser_;
};

TEST_F(BarChartCfg, TableShape) {
  ASSERT_EQ(P().Count(), kBarChartParamCount);
  EXPECT_EQ(P().UnitId(), 74);
  for (int i = 0; i < P().Count(); ++i) {
    SCOPED_TRACE(P().Def(i).key);
    // Every default passes its own range, and numbers have a range (or are flags).
    EXPECT_EQ(P().SetParam(i, "default"), 0);
    EXPECT_FALSE(ErrorPending());
  }
  EXPECT_EQ(PageSettings.topMargin, 20);
  EXPECT_EQ(PageSettings.leftMargin, 25);
  EXPECT_EQ(PageSettings.paperColour, 0xFFFFFF);
  EXPECT_EQ(ChartWindowBounds.formWidth, 1000);
  EXPECT_TRUE(BarChart.diagonalHeadLine);
}

struct SetCase {
  const char *key;
  const char *text;
  int32_t err;      // 0, or the id returned
  const char *get;  // the value written back afterwards
};

TEST_F(BarChartCfg, SetParamTable) {
  const SetCase cases[] = {
      {"PaperColour", "$0000FF", 0, "255"},
      {"PaperColour", "#FF", 74080301, "16777215"},  // only "$" starts hexadecimal
      {"ChartLineThickness", "2,5", 0, "2.5"},
      {"ChartLineThickness", "$10", 0, "0"},  // hexadecimal reals read as 0
      {"LinesPerPage", "7.6", 0, "8"},
      {"LinesPerPage", "8.5", 0, "8"},  // halves to even
      {"LinesPerPage", "letters", 74080301, "50"},
      {"LinesPerPage", "$XYZ", 0, "0"},  // read as 0 ...
      {"LinesPerPage", "Default", 74080301, "50"},
      {"LinesPerPage", "default", 0, "50"},
      {"LinesPerPage", " 12 ", 0, "12"},
      {"ColumTextFont", "Times New Roman", 0, "Times New Roman"},
      {"NoMargins", "7", 0, "1"},  // flag
      {"ShowAllData", "0", 0, "0"},
      {"FormX", "-20", 0, "-20"},
      {"Unit-ID", "74", 0, "74"},
      {"Unit-ID", "71", 74080401, "74"},
  };
  for (const SetCase &c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    ClearErrorStack();
    Set("LinesPerPage", "50");
    Set("PaperColour", "default");
    EXPECT_EQ(Set(c.key, c.text), c.err);
    if (std::string(c.text) == "$XYZ") {
      // ... which is out of range: the default with a warning.
      EXPECT_EQ(ErrorSlot(1).id, 74080504);
      EXPECT_EQ(Get(c.key), "50");
      continue;
    }
    EXPECT_EQ(Get(c.key), c.get);
  }
}

TEST_F(BarChartCfg, OutOfRangeTakesDefaultWithWarning) {
  struct Case {
    const char *key, *text, *get;
  } cases[] = {{"LinesPerPage", "0", "50"}, {"Format", "13", "2"}, {"FileFormat", "7", "1"},
               {"Format", "-1", "2"},       {"PrimaNotaFrequ", "0", "5"},
               {"FrameColor", "16777216", "0"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    ClearErrorStack();
    EXPECT_EQ(Set(c.key, c.text), 0);
    EXPECT_EQ(Get(c.key), c.get);
    ASSERT_TRUE(ErrorPending());
    EXPECT_EQ(ErrorSlot(1).id, 74080504);
    EXPECT_EQ(ErrorSlot(1).extra, std::string(c.key) + "=" + c.text);
  }
}

TEST_F(BarChartCfg, GetParamErrors) {
  std::string t = "keep";
  EXPECT_EQ(P().GetParam(-1, t), 74090101);
  EXPECT_EQ(P().GetParam(54, t), 74090201);
  EXPECT_EQ(t, "keep");
  EXPECT_EQ(P().SetParam(-1, "1"), 74080101);
  EXPECT_EQ(P().SetParam(54, "1"), 74080201);
  EXPECT_EQ(ErrorSlot(4).extra, "54");
}

TEST_F(BarChartCfg, MissingFileCreatedWithAllKeys) {
  std::string name = dir_.Path("bars.cfg");
  EXPECT_TRUE(P().ReadCFGFile(name));
  EXPECT_EQ(name, dir_.Path("bars.cfg"));
  ChartIni ini;
  ASSERT_TRUE(ini.Load(name));
  for (int i = 0; i < P().Count(); ++i)
    EXPECT_TRUE(ini.Has(P().Def(i).section, P().Def(i).key)) << P().Def(i).key;
  EXPECT_EQ(ini.Get("ID", "Unit-ID", ""), "74");
  EXPECT_EQ(ini.Get("Block 2", "PaperColour", ""), "16777215");
  ExpectConfigParserReads(name, 54);
}

TEST_F(BarChartCfg, ReadKeepsForeignKeysAndWritesDecimal) {
  std::string name = dir_.Path("bars.cfg");
  WriteAll(name,
           "; my notes\r\n[Block 2]\r\nPaperColour=$0000FF\r\nMyKey=kept\r\n"
           "[Other]\r\nx=1\r\n[Block 4]\r\nChartLineThickness=2,5\r\n");
  EXPECT_TRUE(P().ReadCFGFile(name));  // no ID section: the default 74 holds
  EXPECT_EQ(PageSettings.paperColour, 255);
  EXPECT_DOUBLE_EQ(BarChart.chartLineThickness, 2.5);
  EXPECT_EQ(BarChart.linesPerPage, 50);
  EXPECT_TRUE(P().WriteCFGFile(name));
  ChartIni ini;
  ASSERT_TRUE(ini.Load(name));
  EXPECT_EQ(ini.Get("Block 2", "PaperColour", ""), "255");
  EXPECT_EQ(ini.Get("Block 2", "MyKey", ""), "kept");
  EXPECT_EQ(ini.Get("Other", "x", ""), "1");
  EXPECT_EQ(ini.Get("Block 4", "ChartLineThickness", ""), "2.5");
  EXPECT_NE(ReadAll(name).find("; my notes"), std::string::npos);
  ExpectConfigParserReads(name, 56);
}

TEST_F(BarChartCfg, BadValueStopsReadingAndFileIsNotOverwritten) {
  std::string name = dir_.Path("bad.cfg");
  std::string text =
      "[Block 2]\r\nFormat=3\r\nLinesPerPage=lots\r\nTopMargin=33\r\n";
  WriteAll(name, text);
  EXPECT_FALSE(P().ReadCFGFile(name));
  EXPECT_EQ(PageSettings.format, 3);     // read before the bad key
  EXPECT_EQ(PageSettings.topMargin, 20);  // after it: the default
  EXPECT_FALSE(P().WriteCFGFile(name));
  EXPECT_EQ(ReadAll(name), text);
}

TEST_F(BarChartCfg, OtherChartKindSetsNothing) {
  std::string name = dir_.Path("other.cfg");
  WriteAll(name, "[ID]\r\nUnit-ID=71\r\n[Block 2]\r\nFormat=3\r\n");
  EXPECT_FALSE(P().ReadCFGFile(name));
  EXPECT_EQ(PageSettings.format, 2);
}

TEST_F(BarChartCfg, MarginsLeavingNoAreaTakeDefaults) {
  std::string name = dir_.Path("margins.cfg");
  WriteAll(name, "[Block 2]\r\nFormat=2\r\nLeftMargin=150\r\nRightMargin=70\r\n");
  EXPECT_TRUE(P().ReadCFGFile(name));
  EXPECT_EQ(PageSettings.leftMargin, 25);
  EXPECT_EQ(PageSettings.rightMargin, 15);
  ComputePageGeometry(true);
  EXPECT_GT(PageGeometry.printWidth, 0);
  EXPECT_GT(PageGeometry.pageWidth, 0);
}

TEST_F(BarChartCfg, ReadOnlyFileIsNeverWritten) {
  std::string name = dir_.Path("ro.cfg");
  WriteAll(name, "[Block 2]\r\nFormat=4\r\n");
  chmod(name.c_str(), 0444);
  EXPECT_TRUE(P().ReadCFGFile(name));
  EXPECT_EQ(PageSettings.format, 4);
  PageSettings.format = 5;
  EXPECT_FALSE(P().WriteCFGFile(name));
  EXPECT_EQ(ReadAll(name), "[Block 2]\r\nFormat=4\r\n");
  chmod(name.c_str(), 0644);
}

TEST_F(BarChartCfg, UserDataDirDropsTheFolder) {
  std::filesystem::create_directories(dir_.Path("user"));
  UserDataDir = dir_.Path("user");
  std::string name = dir_.Path("elsewhere/bars.cfg");
  EXPECT_TRUE(P().WriteCFGFile(name));
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("user/bars.cfg")));
  EXPECT_FALSE(std::filesystem::exists(name));
  BarChart.linesPerPage = 9;
  EXPECT_TRUE(P().ReadCFGFile(name));
  EXPECT_EQ(BarChart.linesPerPage, 50);
  EXPECT_FALSE(P().WriteCFGFile(""));
}

// A chart's CFG file that is a link to a file not there yet stays a link: the settings go to
// the file it names. A save the disk refuses is told with the disk's answer and the file named,
// and the old file keeps what it held.
TEST_F(BarChartCfg, ALinkStaysALinkAndAFailedSaveIsToldWithTheDisksAnswer) {
  namespace fs = std::filesystem;
  static std::vector<std::string> shown;
  static std::vector<int32_t> answers;
  ErrorDialogHook = [](void *, const std::string &, const std::string &extra, bool) {
    shown.push_back(extra);
    answers.push_back(ErrorSlot(ErrorCursor()).ioResult);
  };
  fs::create_directories(dir_.Path("cfgs"));
  const std::string link = dir_.Path("bars.cfg");
  fs::create_symlink("cfgs/real.cfg", link);
  ASSERT_TRUE(P().WriteCFGFile(link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "cfgs/real.cfg");
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir_.Path("cfgs/real.cfg"))));
  ExpectConfigParserReads(dir_.Path("cfgs/real.cfg"), 10);

  const std::string name = dir_.Path("disk.cfg");
  const std::string before = "[Block 2]\r\nFormat=4\r\n";
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          WriteAll(name, before);
          ClearErrorStack();
          shown.clear();
          answers.clear();
        },
        [&] { return P().WriteCFGFile(name) ? 0 : 1; },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          if (result == 0) {
            EXPECT_NE(ReadAll(name), before);
            return;
          }
          ++told;
          EXPECT_EQ(ReadAll(name), before);
          ASSERT_EQ(shown.size(), 1u);
          EXPECT_EQ(shown[0], name);
          // The disk's answer (a full disk, a failing one, a short write) is kept with the cause.
          EXPECT_TRUE(answers[0] == kOsDiskFull || answers[0] == kOsGeneralFailure || answers[0] == kOsWriteError)
              << answers[0];
        },
        err);
    EXPECT_GT(points, 2);
    EXPECT_GT(told, 0);
  }
  ErrorDialogHook = nullptr;
}

TEST(ChartIniFile, SetKeepsOrderAndCase) {
  VxTempDir dir("charts_ini");
  ASSERT_TRUE(dir.Ok());
  std::string name = dir.Path("a.ini");
  WriteAll(name, "[S]\nA=1\n\n[T]\nb = 2\n");
  ChartIni ini;
  ASSERT_TRUE(ini.Load(name));
  EXPECT_EQ(ini.Get("s", "a", "x"), "1");
  EXPECT_EQ(ini.Get("T", "B", "x"), "2");
  EXPECT_EQ(ini.Get("T", "c", "x"), "x");
  ini.Set("S", "C", "3");
  ini.Set("T", "b", "4");
  ini.Set("New", "k", "v");
  ASSERT_EQ(ini.Save(name), 0);
  EXPECT_EQ(ReadAll(name), "[S]\r\nA=1\r\nC=3\r\n\r\n[T]\r\nb=4\r\n\r\n[New]\r\nk=v\r\n");
  // A file that cannot be replaced leaves no temporary file behind.
  EXPECT_NE(ini.Save(dir.Path("no/such/dir/a.ini")), 0);
}

// A settings file saved as UTF-16 with its byte-order mark (Notepad's "Unicode", both byte
// orders) is read with its letters as Windows-1252 has them and written back in UTF-16 with
// its mark: a line the save does not change stays byte for byte, also one holding a letter
// Windows-1252 lacks, and Python reads the file as UTF-16.
TEST(ChartIniFile, AUtf16FileIsReadAndWrittenBackAsUtf16) {
  VxTempDir dir("charts_ini_utf16");
  ASSERT_TRUE(dir.Ok());
  const std::string name = dir.Path("MGRAPH.INI");
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big endian" : "little endian");
    const auto utf16 = [big](std::u16string_view text) {
      std::string out;
      for (const char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big ? std::string{hi, lo} : std::string{lo, hi};
      }
      return out;
    };
    const std::string mark = big ? "\xFE\xFF" : "\xFF\xFE";
    const std::u16string other = u"Path=C:\\\u0141\u00F3d\u017A \U0001F600";
    WriteAll(name, mark + utf16(u"[Bar]\r\nLines=9\r\nTitle=H\u00F6he \u20AC\r\n[Other]\r\n" + other + u"\r\n"));
    ChartIni ini;
    ASSERT_TRUE(ini.Load(name));
    EXPECT_EQ(ini.Get("Bar", "Lines", "x"), "9");
    EXPECT_EQ(ini.Get("Bar", "Title", "x"), "H\xF6he \x80");
    EXPECT_EQ(ini.Get("Other", "Path", "x"), "C:\\?\xF3" "d? ?");
    ini.Set("Bar", "Lines", "50");
    ini.Set("Bar", "Font", "\xC4rial");
    ASSERT_EQ(ini.Save(name), 0);
    EXPECT_EQ(ReadAll(name), mark + utf16(u"[Bar]\r\nLines=50\r\nTitle=H\u00F6he \u20AC\r\nFont=\u00C4rial\r\n[Other]\r\n" +
                                           other + u"\r\n"));
    const std::string cmd = "python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                            "c.optionxform=str; c.read(sys.argv[1], encoding='utf-16'); "
                            "sys.exit(0 if c['Bar']['Font'] == '\\u00c4rial' and c['Other']['Path'].endswith("
                            "'\\U0001f600') else 3)\" '" + name + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
}

// A settings file saved as UTF-8 with its byte-order mark is read as UTF-8 and written back so,
// with its mark; a line not changed stays byte for byte, also one with a letter Windows-1252
// lacks or with a byte that is no UTF-8.
TEST(ChartIniFile, AUtf8FileWithItsMarkIsReadAndWrittenBackAsUtf8) {
  VxTempDir dir("charts_ini_utf8");
  ASSERT_TRUE(dir.Ok());
  const std::string name = dir.Path("MGRAPH.INI");
  const std::string other = "Path=C:\\\xC5\x81\xC3\xB3" "d\xC5\xBA \xF0\x9F\x98\x80\r\nStray=a\xE9" "b\r\n";
  WriteAll(name, "\xEF\xBB\xBF[Bar]\r\nLines=9\r\nTitle=H\xC3\xB6he \xE2\x82\xAC\r\n[Other]\r\n" + other);
  ChartIni ini;
  ASSERT_TRUE(ini.Load(name));
  EXPECT_EQ(ini.Get("Bar", "Lines", "x"), "9");
  EXPECT_EQ(ini.Get("Bar", "Title", "x"), "H\xF6he \x80");
  EXPECT_EQ(ini.Get("Other", "Path", "x"), "C:\\?\xF3" "d? ?");
  EXPECT_EQ(ini.Get("Other", "Stray", "x"), "a\xE9" "b");
  ini.Set("Bar", "Lines", "50");
  ini.Set("Bar", "Font", "\xC4rial");
  ASSERT_EQ(ini.Save(name), 0);
  EXPECT_EQ(ReadAll(name), "\xEF\xBB\xBF[Bar]\r\nLines=50\r\nTitle=H\xC3\xB6he \xE2\x82\xAC\r\nFont=\xC3\x84rial\r\n[Other]\r\n" + other);
}

// A file in UTF-16 without its mark or in UTF-32 is not read as a settings file of no keys: the
// load fails with the data named invalid, so nothing is written over it.
TEST(ChartIniFile, AFileInUtf32OrUtf16WithoutItsMarkIsNotRead) {
  VxTempDir dir("charts_ini_nul");
  ASSERT_TRUE(dir.Ok());
  const std::string name = dir.Path("MGRAPH.INI");
  const struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"UTF-16 LE without a mark", std::string("[\0B\0a\0r\0]\0\r\0\n\0L\0=\0" "9\0\r\0\n\0", 24)},
      {"UTF-16 BE without a mark", std::string("\0[\0B\0a\0r\0]\0\r\0\n\0L\0=\0" "9\0\r\0\n", 24)},
      {"UTF-32 LE", std::string("\xFF\xFE\0\0[\0\0\0B\0\0\0]\0\0\0", 16)},
      {"UTF-32 BE", std::string("\0\0\xFE\xFF\0\0\0[\0\0\0B\0\0\0]", 16)},
  };
  for (const auto &[what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteAll(name, bytes);
    ChartIni ini;
    LastIOResult = 0;
    EXPECT_FALSE(ini.Load(name));
    EXPECT_EQ(LastIOResult, 13);
    EXPECT_EQ(ini.Get("Bar", "L", "x"), "x");
  }
  // A mark alone is an empty file; UTF-16 with its mark holds NUL bytes; a file with a NUL
  // further in is read as before.
  for (const std::string &bytes : {std::string("\xFF\xFE"), std::string("\xFE\xFF"), std::string("\xEF\xBB\xBF"),
                                   std::string("[Bar]\r\nL=9\0\r\n", 13),
                                   std::string("\xFF\xFE[\0B\0]\0\n\0L\0=\0\x00\x01", 16)}) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    WriteAll(name, bytes);
    ChartIni ini;
    EXPECT_TRUE(ini.Load(name));
  }
}

// Each save writes a hidden file of its own process beside MGRAPH.INI: one that a killed
// program left goes at the next save, one of a running program stays. Killed at any file
// change, a save leaves MGRAPH.INI whole, old or new.
TEST(ChartIniFile, SavesLeaveNoDeadTemporaryAndAreWholeUnderAKill) {
  VxTempDir dir("charts_ini_kill");
  ASSERT_TRUE(dir.Ok());
  const std::string name = dir.Path("MGRAPH.INI");
  const pid_t child = vxkill::EndedProcessId();
  ASSERT_GT(child, 0);
  const std::string dead = dir.Path(".~MGRAPH.INI." + std::to_string(child) + ".0.tmp"),
                    alive = dir.Path(".~MGRAPH.INI." + std::to_string(::getppid()) + ".3.tmp");
  const std::string before = "[Bar]\r\nLines=9\r\n";
  WriteAll(name, before);
  WriteAll(dead, "[Bar]\r\nLin");
  WriteAll(alive, "[Bar]\r\nLines=1");
  ChartIni ini;
  ASSERT_TRUE(ini.Load(name));
  ini.Set("Bar", "Lines", "50");
  const std::string after = ini.Text();
  ASSERT_EQ(ini.Save(name), 0);
  EXPECT_EQ(ReadAll(name), after);
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(std::filesystem::exists(alive));
  std::filesystem::remove(alive);

  const auto hidden = [&] {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir.Path()))
      if (e.path().filename().string().rfind(".~", 0) == 0) names.push_back(e.path().filename().string());
    return names;
  };
  int killed = 0;
  const int points = vxkill::KillAtEachFileChange(
      [&] { WriteAll(name, before); },
      [&] {
        if (ini.Save(name) != 0) _exit(4);
      },
      [&](int point) {
        SCOPED_TRACE(point);
        const std::string now = ReadAll(name);
        EXPECT_TRUE(now == before || now == after) << now;
        if (point == 0) {
          EXPECT_EQ(now, after);
          EXPECT_TRUE(hidden().empty());
          return;
        }
        ++killed;
        // The next save takes away what the killed one left.
        ASSERT_EQ(ini.Save(name), 0);
        EXPECT_EQ(ReadAll(name), after);
        EXPECT_TRUE(hidden().empty()) << hidden().front();
      });
  EXPECT_GE(points, 3);  // at least the hidden file's making, its write and the rename
  EXPECT_EQ(killed, points);
}

}  // namespace
