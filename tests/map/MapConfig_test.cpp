#include "map/MP_ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>

#include "map/MapContext.h"
#include "map/map_testutil.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"
#include "tests/common/vx_kill.h"
#include "tests/common/vx_save_told.h"

namespace {
using namespace maptest;
namespace fs = std::filesystem;

class MapConfig : public MapTest {
 protected:
  std::string Cfg() { return dir_.Path("user") + "/MrvMap.cfg"; }
  int ReadLines(const std::string &lines) {
    WriteAll(Cfg(), lines);
    return ReadWriteMapConfig(0);
  }
  std::string Get(int i) {
    std::string t;
    EXPECT_EQ(GetParam(i, t), 0);
    return t;
  }
  // Writes an INI file with Python's configparser: sections and key=value pairs.
  void WriteIni(const std::string &name, const std::string &sectionsLiteral) {
    const std::string script = dir_.Path("ini.py");
    WriteAll(script,
             "import configparser, sys\n"
             "c = configparser.ConfigParser()\n"
             "c.optionxform = str\n"
             "c.read_dict(" + sectionsLiteral + ")\n"
             "with open(sys.argv[1], 'w') as f:\n"
             "    c.write(f)\n");
    std::string out;
    ASSERT_EQ(RunProgram({"/usr/bin/python3", script, name}, out), 0);
  }
};

struct CfgCase {
  const char *name;
  std::string lines;
  int result;
  std::function<void()> check;
};

TEST_F(MapConfig, ReadCases) {
  const CfgCase cases[] = {
      {"format always 12", "1\t3\r\n", 0, [] { EXPECT_EQ(MapCtx.Format, 12); }},
      {"short pool path emptied", "2\tC:\r\n", 0, [] { EXPECT_EQ(PoolPath, ""); }},
      {"pool path kept", "2\tC:\\POOL\\\r\n", 0, [] { EXPECT_EQ(PoolPath, "C:\\POOL\\"); }},
      {"center only for 1", "4\t1\r\n4\t2\r\n", 0, [] { EXPECT_FALSE(MapCtx.Center); }},
      {"center on", "4\t1\r\n", 0, [] { EXPECT_TRUE(MapCtx.Center); }},
      {"other flag on for 2", "3\t0\r\n3\t2\r\n", 0, [] { EXPECT_TRUE(MapCtx.AdaptMapSize); }},
      {"default", "9\t10\r\n9\tdefault\r\n", 0, [] { EXPECT_EQ(MapCtx.PlusEnlarge, 25); }},
      {"comma and truncation", "9\t33,9\r\n", 0, [] { EXPECT_EQ(MapCtx.PlusEnlarge, 33); }},
      {"negative truncated toward 0", "22\t-7.9\r\n", 0, [] { EXPECT_EQ(MapCtx.FrameX1, -7); }},
      {"wrong unit stops", "9\t30\r\n0\t61\r\n10\t300\r\n", 2, [] {
         EXPECT_EQ(MapCtx.PlusEnlarge, 30);
         EXPECT_EQ(MapCtx.MinusReduce, 400);
       }},
      {"entry 69 stops", "69\t1\r\n9\t30\r\n", 2, [] { EXPECT_EQ(MapCtx.PlusEnlarge, 25); }},
      {"tabs kept", "20\ta\tb\t c\r\n", 0, [] { EXPECT_EQ(MapCtx.LastImportDir, "a\tb\t c"); }},
      {"no number keeps the value", "11\tabc\r\n12\t7\r\n", 0, [] {
         EXPECT_EQ(MapCtx.MinLatGrid, 6);
         EXPECT_EQ(MapCtx.MinLongGrid, 7);
       }},
      {"outside 32 bits keeps", "13\t99999999999\r\n", 0, [] { EXPECT_EQ(MapCtx.MaxCellNumber, 500000); }},
      {"warning setting above 255 keeps", "45\t300\r\n", 0, [] { EXPECT_EQ(ShowWarningErrors, 0); }},
      {"comments, no tab, bad numbers skipped", "; 9\t40\r\n9 40\r\nx\t40\r\n\t40\r\n 9,4 \t41\r\n", 0,
       [] { EXPECT_EQ(MapCtx.PlusEnlarge, 41); }},
      {"unused entries store nothing", "34\t5\r\n14\t5\r\n65\t5\r\n", 0, [] {}},
      {"file list", "57\tA.PTM\r\n59\tC.PTM\r\n", 0, [] {
         EXPECT_EQ(MapCtx.FileList[1], "A.PTM");
         EXPECT_EQ(MapCtx.FileList[3], "C.PTM");
       }},
      {"layers", "48\t8\r\n55\t1\r\n", 0, [] {
         EXPECT_EQ(MapCtx.Layer[0], 8);
         EXPECT_EQ(MapCtx.Layer[7], 1);
       }},
  };
  for (const CfgCase &c : cases) {
    SCOPED_TRACE(c.name);
    ResetMapContext();
    PoolPath.clear();
    ShowWarningErrors = 0;
    EXPECT_EQ(ReadLines(c.lines), c.result);
    c.check();
    // The reading's own errors are dealt with: nothing is left for the next step.
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(Get(14), "0");
    EXPECT_EQ(Get(65), "");
  }
}

TEST_F(MapConfig, ValueErrorsOnTheStack) {
  EXPECT_EQ(SetParam(11, "abc"), 0);
  EXPECT_EQ(StackIds(), std::vector<int32_t>{62010304});
  ClearErrorStack();
  EXPECT_EQ(SetParam(-1, "1"), 62010101);
  EXPECT_EQ(SetParam(69, "1"), 62010201);
  EXPECT_EQ(SetParam(0, "61"), 74080401);
  EXPECT_EQ(SetParam(0, "62"), 0);
  std::string t = "keep";
  EXPECT_EQ(GetParam(-1, t), 62020101);
  EXPECT_EQ(GetParam(69, t), 62020201);
  EXPECT_EQ(t, "keep");
  EXPECT_EQ(ErrorSlot(5).extra, "69");
  ClearErrorStack();
  EXPECT_EQ(GetParam(30, t, 4), 0);
  EXPECT_EQ(t, "BLUG");
  // A line break in a value would write a second line that sets another entry.
  EXPECT_EQ(SetParam(20, "a\r9\t99"), 0);
  EXPECT_EQ(MapCtx.LastImportDir, "a");
  EXPECT_EQ(SetParam(36, "b\x1A" "c"), 0);
  EXPECT_EQ(MapCtx.LastExportDir, "b");
}

TEST_F(MapConfig, WarningsShownOnlyWhenSwitchedOn) {
  EXPECT_EQ(ReadLines("11\tabc\r\n"), 0);
  EXPECT_TRUE(Shown().empty());
  ShowWarningErrors = 1;
  EXPECT_EQ(ReadLines("45\t1\r\n11\tabc\r\n"), 0);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "MinLatGrid=abc");
  Shown().clear();
  ShowWarningErrors = 0;
  EXPECT_EQ(ReadLines("70\t1\r\n"), 2);  // a refusal is an error: always shown
  EXPECT_EQ(Shown(), std::vector<std::string>{"70"});
}

TEST_F(MapConfig, Labels) {
  std::string t = "x";
  EXPECT_EQ(GetParamLabel(9, t), 0);
  EXPECT_EQ(t, "Display.PlusEnlarge");
  EXPECT_EQ(GetParamLabel(0, t), 1);
  EXPECT_EQ(t, "");
  EXPECT_EQ(GetParamLabel(34, t), 1);
  EXPECT_EQ(GetParamLabel(69, t), 2);
}

TEST_F(MapConfig, WrittenFile) {
  ASSERT_EQ(ReadWriteMapConfig(1), 0);
  const std::string text = ReadAll(Cfg());
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) {
    ASSERT_FALSE(l.empty());
    ASSERT_EQ(l.back(), '\r');
    l.pop_back();
    lines.push_back(l);
  }
  ASSERT_EQ(lines.size(), 130u);
  EXPECT_EQ(lines[0], "; Output.Format");
  EXPECT_EQ(lines[1], "1\t12");
  auto value = [&](int n) {
    for (size_t i = 1; i < lines.size(); i += 2)
      if (lines[i].rfind(std::to_string(n) + "\t", 0) == 0) return lines[i].substr(lines[i].find('\t') + 1);
    ADD_FAILURE() << n;
    return std::string();
  };
  EXPECT_EQ(value(14), "0");
  EXPECT_EQ(value(40), "0");
  EXPECT_EQ(value(65), "");
  EXPECT_EQ(value(23), "36000");
  EXPECT_EQ(value(45), "0");
  for (size_t i = 0; i < lines.size(); i += 2) EXPECT_EQ(lines[i].substr(0, 2), "; ");
  // No temporary file stays beside it.
  int files = 0;
  for (const auto &e : fs::directory_iterator(dir_.Path("user"))) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(MapConfig, RoundTripKeepsLongValues) {
  const std::string longValue(255, 'x');
  ASSERT_EQ(SetParam(67, longValue + "yy"), 0);
  ASSERT_EQ(SetParam(9, "31"), 0);
  ASSERT_EQ(SetParam(45, "1"), 0);
  ASSERT_EQ(ReadWriteMapConfig(1), 0);
  ResetMapContext();
  ShowWarningErrors = 0;
  ASSERT_EQ(ReadWriteMapConfig(0), 0);
  EXPECT_EQ(MapCtx.LastScriptDir, longValue);
  EXPECT_EQ(MapCtx.PlusEnlarge, 31);
  EXPECT_EQ(ShowWarningErrors, 1);
  EXPECT_EQ(MapCtx.Format, 12);
}

TEST_F(MapConfig, FailedWriteLeavesTheOldFile) {
  WriteAll(Cfg(), "9\t44\r\n");
  fs::create_directories(dir_.Path("user/gone"));
  UserDataDir = dir_.Path("user/gone/missing");
  EXPECT_EQ(ReadWriteMapConfig(1), 3);
  EXPECT_FALSE(fs::exists(UserDataDir));
  UserDataDir = dir_.Path("user");
  // The old file under a folder where the new one cannot be made stays as it was.
  fs::permissions(dir_.Path("user"), fs::perms::owner_read | fs::perms::owner_exec);
  if (access(dir_.Path("user").c_str(), W_OK) != 0) {
    EXPECT_EQ(ReadWriteMapConfig(1), 3);
    EXPECT_EQ(ReadAll(Cfg()), "9\t44\r\n");
  }
  fs::permissions(dir_.Path("user"), fs::perms::owner_all);
}

TEST_F(MapConfig, WithoutUserFolderTheCurrentFolder) {
  UserDataDir.clear();
  ASSERT_EQ(SetParam(9, "27"), 0);
  ASSERT_EQ(ReadWriteMapConfig(1), 0);
  EXPECT_TRUE(fs::exists(dir_.Path("start") + "/MrvMap.cfg"));
  ResetMapContext();
  ASSERT_EQ(ReadWriteMapConfig(0), 0);
  EXPECT_EQ(MapCtx.PlusEnlarge, 27);
}

TEST_F(MapConfig, LookupInStartAndPoolFolders) {
  EXPECT_EQ(ReadWriteMapConfig(0), 1);
  fs::create_directories(dir_.Path("pool"));
  WriteAll(dir_.Path("pool") + "/MrvMap.cfg", "9\t29\r\n");
  PoolPath = dir_.Path("pool") + "/";
  EXPECT_EQ(ReadWriteMapConfig(0), 0);
  EXPECT_EQ(MapCtx.PlusEnlarge, 29);
  WriteAll(dir_.Path("start") + "/MrvMap.cfg", "9\t28\r\n");
  EXPECT_EQ(ReadWriteMapConfig(0), 0);
  EXPECT_EQ(MapCtx.PlusEnlarge, 28);
}

TEST_F(MapConfig, StartWithoutAnyFile) {
  ReadStartConfig(nullptr);
  EXPECT_EQ(MapCtx.FrameX1, 0);
  EXPECT_EQ(MapCtx.FrameY1, 36000);
  EXPECT_EQ(MapCtx.FrameX2, 1296000);
  EXPECT_EQ(MapCtx.FrameY2, 612000);
  EXPECT_EQ(MapCtx.Format, 1);  // "A5 LS"
  ASSERT_EQ(ReadWriteMapConfig(1), 0);
  ResetMapContext();
  ReadStartConfig(nullptr);
  EXPECT_EQ(MapCtx.Format, 12);  // "Wild format"
  EXPECT_TRUE(Shown().empty());
}

TEST_F(MapConfig, IniImportCases) {
  struct IniCase {
    const char *name;
    std::string dict;
    bool result, deleted;
    std::function<void()> check;
  };
  const IniCase cases[] = {
      {"values and defaults",
       "{'ID': {'Unit-ID': '62'}, 'Display': {'PlusEnlarge': '30', 'Center': '1'},"
       " 'Frame': {'Y1': '7200'}, 'FILELIST': {'File1': 'A.PTM', 'File2': 'B.PTM'}}",
       true, true, [] {
         EXPECT_EQ(MapCtx.PlusEnlarge, 30);
         EXPECT_TRUE(MapCtx.Center);
         EXPECT_EQ(MapCtx.FrameY1, 7200);
         EXPECT_EQ(MapCtx.FrameY2, 644400);          // missing: the default
         EXPECT_EQ(MapCtx.TopographyQuality, 1000);  // likewise
         EXPECT_EQ(MapCtx.Format, 12);
         EXPECT_EQ(MapCtx.FileList[1], "A.PTM");
         EXPECT_EQ(MapCtx.FileList[2], "B.PTM");
       }},
      {"other unit sets nothing", "{'ID': {'Unit-ID': '74'}, 'Display': {'PlusEnlarge': '30'}, 'FILELIST': {'File1': 'A.PTM'}}",
       false, false, [] {
         EXPECT_EQ(MapCtx.PlusEnlarge, 25);
         EXPECT_EQ(MapCtx.TopographyQuality, 100);
         EXPECT_EQ(MapCtx.FileList[1], "");
       }},
      {"gap ends the file list", "{'FILELIST': {'File1': 'A.PTM', 'File3': 'C.PTM'}}", true, true, [] {
         EXPECT_EQ(MapCtx.FileList[1], "A.PTM");
         EXPECT_EQ(MapCtx.FileList[3], "");
       }},
      {"typo is a warning, the file goes", "{'Display': {'PlusEnlarge': 'abc'}}", false, true,
       [] { EXPECT_EQ(MapCtx.PlusEnlarge, 25); }},
  };
  for (const IniCase &c : cases) {
    SCOPED_TRACE(c.name);
    ResetMapContext();
    Shown().clear();
    fs::remove(Cfg());  // the start before wrote what it took
    const std::string ini = dir_.Path("start") + "/MRVMAP.INI";
    WriteIni(ini, c.dict);
    bool found = false, refused = true;
    EXPECT_EQ(ImportMapIni("C:\\OLD\\mrvmap.ini", nullptr, &found, &refused), c.result);
    EXPECT_TRUE(found);
    c.check();
    EXPECT_EQ(refused, !c.deleted);
    // The start imports the same file from the start folder and deletes it after a clean import.
    ResetMapContext();
    ReadStartConfig(nullptr);
    c.check();
    EXPECT_EQ(fs::exists(ini), !c.deleted);
    // What the deleted file held is in the configuration already.
    EXPECT_EQ(fs::exists(Cfg()), c.deleted);
    fs::remove(ini);
    EXPECT_FALSE(ErrorPending());
  }
}

// An old file with a CR, a NUL or an escape inside a value: the value ends at the break,
// so nothing it carries becomes a line of its own in the configuration written after.
TEST_F(MapConfig, ControlCharactersOfAnOldIniStayOutOfTheConfiguration) {
  std::ifstream in(VX_FIXTURES "/fuzz/MapConfig/control_chars.txt", std::ios::binary);
  std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(ini.empty());
  WriteAll(dir_.Path("start") + "/MRVMAP.INI", ini.substr(1));  // the seed's first byte picks the reader
  ResetMapContext();
  bool found = false, refused = true;
  EXPECT_TRUE(ImportMapIni("MRVMAP.INI", nullptr, &found, &refused));
  EXPECT_FALSE(refused);
  const auto check = [] {
    EXPECT_EQ(MapCtx.FileList[1], "A.PTM");
    EXPECT_EQ(MapCtx.FileList[2], "B");
    EXPECT_EQ(MapCtx.FileList[3], "C.PTM");
    EXPECT_EQ(MapCtx.LastImportDir, "C:\\IMPORT");
  };
  check();
  ASSERT_EQ(ReadWriteMapConfig(1), 0);
  ResetMapContext();
  ASSERT_EQ(ReadWriteMapConfig(0), 0);
  check();
  // Parameter 57 (the first file) stands on one line only.
  std::ifstream cfg(Cfg(), std::ios::binary);
  std::string line;
  int file1 = 0;
  while (std::getline(cfg, line)) file1 += line.rfind("57\t", 0) == 0;
  EXPECT_EQ(file1, 1);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(MapConfig, MissingIniGivesDefaults) {
  MapCtx.TopographyQuality = 5;
  EXPECT_FALSE(ImportMapIni("MRVMAP.INI", nullptr));
  EXPECT_EQ(MapCtx.TopographyQuality, 1000);
  EXPECT_EQ(MapCtx.ShowTopography, 0);
  EXPECT_EQ(MapCtx.RecVecType, 151);
  EXPECT_EQ(ShowWarningErrors, 1);
}

TEST_F(MapConfig, UserConfigBeatsTheIni) {
  WriteIni(dir_.Path("start") + "/MRVMAP.INI", "{'Display': {'PlusEnlarge': '30'}}");
  WriteAll(Cfg(), "9\t26\r\n");
  ReadStartConfig(nullptr);
  EXPECT_EQ(MapCtx.PlusEnlarge, 26);
  EXPECT_TRUE(fs::exists(dir_.Path("start") + "/MRVMAP.INI"));
}

}  // namespace

namespace {
// A configuration that does not reach the disk (full or failing at any change) is told, naming
// the file, and the old one stays.
TEST_F(MapConfig, AWriteThatFailsIsToldAndKeepsTheOldFile) {
  ASSERT_TRUE(ErrorStackExists() || CreateErrorStack());
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          WriteAll(Cfg(), "9\t44\r\n");
          ClearErrorStack();
        },
        [] { return static_cast<int32_t>(ReadWriteMapConfig(1)); },
        [&](int point, int32_t result) {
          if (result == 0) {
            EXPECT_NE(ReadAll(Cfg()), "9\t44\r\n") << point;
            EXPECT_FALSE(ErrorPending());
            return;
          }
          ++told;
          EXPECT_EQ(result, 3);
          vxtold::ExpectSaveToldFor(Cfg());
          EXPECT_EQ(ReadAll(Cfg()), "9\t44\r\n") << point;
        },
        err, 100);
    EXPECT_GT(points, 1);
    EXPECT_GT(told, 0);
  }
}
}  // namespace

namespace {
// The old INI imported at a start goes only once its settings are in the configuration: a run
// whose configuration does not reach the disk (full or failing at any change, at the start or
// at the close) leaves them in one file or the other for the next start.
TEST_F(MapConfig, AnImportedIniGoesOnlyOnceTheConfigurationHoldsIt) {
  const std::string ini = dir_.Path("start") + "/MRVMAP.INI";
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int failed = 0;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          fs::remove(Cfg());
          WriteIni(ini, "{'Display': {'PlusEnlarge': '30'}, 'FILELIST': {'File1': 'A.PTM'}}");
          ResetMapContext();
          ClearErrorStack();
          Shown().clear();
        },
        [] {
          ReadStartConfig(nullptr);
          return static_cast<int32_t>(ReadWriteMapConfig(1));
        },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          failed += result != 0 || !fs::exists(Cfg());
          ClearErrorStack();
          // The next start finds the settings.
          ResetMapContext();
          ReadStartConfig(nullptr);
          EXPECT_EQ(MapCtx.PlusEnlarge, 30);
          EXPECT_EQ(MapCtx.FileList[1], "A.PTM");
          ClearErrorStack();
        },
        err, 200);
    EXPECT_GT(points, 2);
    EXPECT_GT(failed, 0);
  }
}

// A configuration or an old INI file that is there and cannot be read (no rights, a failing disk,
// a folder of its name) is no missing one: it is told, naming the file, no setting is reset, and
// the save at the end leaves the file as it is. Only a missing file gives the defaults.
// A start of the program with TopographyQuality 5 beforehand (no default has 5), nothing shown.
void StartWithAQualityOfFive() {
  ResetMapContext();
  MapCtx.TopographyQuality = 5;
  Shown().clear();
  ShownIds().clear();
  ClearErrorStack();
  ReadStartConfig(nullptr);
}

TEST_F(MapConfig, AFileThereThatCannotBeReadIsToldAndNotWrittenOver) {
  const std::string ini = dir_.Path("start") + "/MRVMAP.INI";
  const std::string userText = "9\t44\r\n";
  for (const bool user : {true, false}) {
    const std::string file = user ? Cfg() : ini;
    const auto put = [&] {
      fs::remove_all(Cfg());
      fs::remove_all(ini);
      if (user) WriteAll(Cfg(), userText);
      else WriteIni(ini, "{'Display': {'PlusEnlarge': '30'}}");
    };
    // What a start told, and what the end of the program then did: false when nothing was told.
    const auto check = [&](bool expectTold) {
      if (Shown().empty()) {
        EXPECT_FALSE(expectTold);
        EXPECT_EQ(MapCtx.PlusEnlarge, user ? 44 : 30);
        return;
      }
      ASSERT_EQ(Shown().size(), 1u);
      EXPECT_EQ(Shown()[0], file);
      ASSERT_FALSE(ShownIds()[0].empty());
      const int32_t id = ShownIds()[0][0];
      EXPECT_TRUE(id == 62040103 || id == 62040203 || id == 62050103) << id;
      // No default took the place of what the start had.
      EXPECT_EQ(MapCtx.TopographyQuality, 5);
      EXPECT_FALSE(ErrorPending());
      // The end of the program: nothing is written over the file, nor in its stead.
      EXPECT_EQ(ReadWriteMapConfig(1), 6);
      EXPECT_FALSE(ErrorPending());
    };
    const auto start = [] {
      StartWithAQualityOfFive();
      return 0;
    };
    for (const int err : {EIO, EACCES}) {
      SCOPED_TRACE(std::string(user ? "MrvMap.cfg, " : "MRVMAP.INI, ") + strerror(err));
      int told = 0;
      const int points = vxkill::FailAtEachRead(put, start,
                                                [&](int point, int32_t) {
                                                  SCOPED_TRACE(point);
                                                  told += !Shown().empty();
                                                  check(false);
                                                  if (user) EXPECT_EQ(ReadAll(Cfg()), userText);
                                                  else if (!Shown().empty()) EXPECT_FALSE(fs::exists(Cfg()));
                                                },
                                                err, 200);
      EXPECT_GT(points, 1);
      EXPECT_GT(told, 0);
    }
    // A folder of its name.
    SCOPED_TRACE(user ? "MrvMap.cfg a folder" : "MRVMAP.INI a folder");
    put();
    fs::remove(file);
    fs::create_directory(file);
    start();
    check(true);
    fs::remove(file);
  }
  // An old INI that cannot be read, imported by hand: told, no setting reset.
  WriteIni(ini, "{'Display': {'PlusEnlarge': '30'}}");
  MapCtx.TopographyQuality = 5;
  Shown().clear();
  bool found = false, refused = false, unreadable = false;
  OsFailAtRead(1, EACCES);
  EXPECT_FALSE(ImportMapIni("MRVMAP.INI", nullptr, &found, &refused, &unreadable));
  OsFailAtRead(0, 0);
  EXPECT_TRUE(found && refused && unreadable);
  EXPECT_EQ(MapCtx.TopographyQuality, 5);
  EXPECT_EQ(Shown(), std::vector<std::string>{ini});
  // Readable again, the next start reads the configuration and the end writes it.
  fs::remove(ini);
  WriteAll(Cfg(), userText);
  ReadStartConfig(nullptr);
  EXPECT_EQ(MapCtx.PlusEnlarge, 44);
  EXPECT_EQ(ReadWriteMapConfig(1), 0);
}
}  // namespace

namespace {
// The start changes to the program folder; the old INI is the person's file of the folder the
// program was started in. It is looked for, taken and deleted there, and one of its name in the
// program folder is neither taken nor touched.
TEST_F(MapConfig, AnOldIniIsLookedForTakenAndDeletedInTheOneFolder) {
  const std::string start = dir_.Path("start") + "/MRVMAP.INI";
  const std::string program = dir_.Path("program") + "/MRVMAP.INI";
  fs::create_directories(dir_.Path("program"));
  struct Case {
    const char *name;
    bool inStart, inProgram;
  };
  const Case cases[] = {
      {"start folder only", true, false},
      {"program folder only", false, true},
      {"one in each", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Cfg());
    fs::remove(start);
    fs::remove(program);
    if (c.inStart) WriteIni(start, "{'Display': {'PlusEnlarge': '30'}, 'FILELIST': {'File1': 'A.PTM'}}");
    if (c.inProgram) WriteIni(program, "{'Display': {'PlusEnlarge': '31'}, 'FILELIST': {'File1': 'B.PTM'}}");
    const std::string programText = c.inProgram ? ReadAll(program) : std::string();
    fs::current_path(dir_.Path("program"));
    ResetMapContext();
    Shown().clear();
    ReadStartConfig(nullptr);
    fs::current_path(ProgramDir);
    EXPECT_EQ(MapCtx.PlusEnlarge, c.inStart ? 30 : 25);
    EXPECT_EQ(MapCtx.FileList[1], c.inStart ? "A.PTM" : "");
    // Taken, written to the configuration, then deleted; the other file stays as it was.
    EXPECT_FALSE(fs::exists(start));
    EXPECT_EQ(fs::exists(Cfg()), c.inStart);
    EXPECT_EQ(fs::exists(program), c.inProgram);
    if (c.inProgram) EXPECT_EQ(ReadAll(program), programText);
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(ErrorPending());
    // The next start reads what was taken.
    ResetMapContext();
    ReadStartConfig(nullptr);
    EXPECT_EQ(MapCtx.PlusEnlarge, c.inStart ? 30 : 25);
  }
}
}  // namespace

namespace {
// The text as a UTF-16 editor saves it ("Unicode"), with its byte-order mark.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : text) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// An old INI saved by an editor that puts a byte-order mark before the text is read whole: its
// first section is no other than without the mark, and the file is deleted only once taken. One
// saved in UTF-16 (little or big endian) is read as such, its letters as Windows-1252 has them.
TEST_F(MapConfig, AnOldIniWithAByteOrderMarkIsTakenWhole) {
  const std::string ini = dir_.Path("start") + "/MRVMAP.INI";
  const std::u16string unicode = u"[Display]\r\nPlusEnlarge=30\r\n[FILELIST]\r\nFile1=H\u00F6he \u20AC.PTM\r\n";
  const struct {
    std::string text, file1;
  } cases[] = {
      {"\xEF\xBB\xBF[Display]\r\nPlusEnlarge=30\r\n[FILELIST]\r\nFile1=A.PTM\r\n", "A.PTM"},
      {"\xEF\xBB\xBF[Display]\nPlusEnlarge=30\n[FILELIST]\nFile1=A.PTM\n", "A.PTM"},
      {"\xEF\xBB\xBF\r\n[Display]\r\nPlusEnlarge=30\r\n[FILELIST]\r\nFile1=A.PTM\r\n", "A.PTM"},
      {Utf16(unicode, false), "H\xF6he \x80.PTM"},
      {Utf16(unicode, true), "H\xF6he \x80.PTM"},
      {Utf16(u"[Display]\nPlusEnlarge=30\n[FILELIST]\nFile1=A.PTM", false), "A.PTM"},
      {"\xEF\xBB\xBF[Display]\r\nPlusEnlarge=30\r\n[FILELIST]\r\nFile1=H\xC3\xB6he \xE2\x82\xAC.PTM\r\n",
       "H\xF6he \x80.PTM"},
  };
  for (const auto &[text, file1] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    fs::remove(Cfg());
    WriteAll(ini, text);
    ResetMapContext();
    Shown().clear();
    ReadStartConfig(nullptr);
    EXPECT_EQ(MapCtx.PlusEnlarge, 30);
    EXPECT_EQ(MapCtx.FileList[1], file1);
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(fs::exists(ini));
    ResetMapContext();
    ReadStartConfig(nullptr);
    EXPECT_EQ(MapCtx.PlusEnlarge, 30);
    EXPECT_EQ(MapCtx.FileList[1], file1);
  }
}

// An old INI file in a coding this reader does not take (UTF-16 without its mark, UTF-32) is no
// file of defaults: it is told, kept byte for byte, and no configuration takes its place.
TEST_F(MapConfig, AnOldIniInACodingNotReadIsKept) {
  const std::string ini = dir_.Path("start") + "/MRVMAP.INI";
  const std::u16string text = u"[Display]\r\nPlusEnlarge=30\r\n[FILELIST]\r\nFile1=A.PTM\r\n";
  const auto utf32 = [&](bool big) {
    std::string out = big ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
    for (const char16_t u : text) {
      const char b[4] = {0, 0, static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
      out += big ? std::string(b, 4) : std::string{b[3], b[2], 0, 0};
    }
    return out;
  };
  const struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"UTF-16 LE without a mark", Utf16(text, false).substr(2)},
      {"UTF-16 BE without a mark", Utf16(text, true).substr(2)},
      {"UTF-32 LE", utf32(false)},
      {"UTF-32 BE", utf32(true)},
  };
  for (const auto &[what, bytes] : cases) {
    SCOPED_TRACE(what);
    fs::remove(Cfg());
    WriteAll(ini, bytes);
    StartWithAQualityOfFive();
    EXPECT_EQ(Shown(), std::vector<std::string>{ini});
    EXPECT_EQ(ShownIds().empty() || ShownIds()[0].empty() ? 0 : ShownIds()[0][0], 62050103);
    EXPECT_EQ(MapCtx.TopographyQuality, 5);
    EXPECT_EQ(ReadWriteMapConfig(1), 6);
    EXPECT_FALSE(fs::exists(Cfg()));
    EXPECT_TRUE(fs::exists(ini) && ReadAll(ini) == bytes);
  }
}
}  // namespace
