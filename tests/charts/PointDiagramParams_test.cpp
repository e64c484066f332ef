// The point diagram's parameter table and configuration file: the table conventions every
// chart table shares (Unit-ID, error ids, truncation, "$", placement rows), read and
// written through the chart INI files, every written file read back by Python.
#include "charts/PointDiagramParams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "charts/BarChartParams.h"
#include "charts/ChartIni.h"
#include "charts/HGrafikLib1.h"
#include "common/vx_tmpdir.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"

namespace {

// Binary mode keeps each \r\n as it stands, so a test can compare line ends exactly. A file that
// can't be opened gives an empty string, not a failure.
std::string ReadAll(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// next call can already read it. An existing file is replaced.
void WriteAll(const std::string &name, const std::string &text) { std::ofstream(name, std::ios::binary) << text; }

// Python's own INI reader takes the file and finds the value under section (any case) and key.
void ExpectPythonReads(const std::string &name, const std::string &section, const std::string &key,
                       const std::string &value) {
  // With -c, Python puts "-c" in argv[0], so name, section and key arrive as argv[1] to argv[3]. A
  // missing section or key raises an exception, the exit code is then not 0, and the file's text
  // is printed with the failure. Interpolation is off so that a "%" in a value stays plain text,
  // and end='' keeps a newline out of the compared value.
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import configparser,sys\n"
                        "c=configparser.ConfigParser(interpolation=None)\n"
                        "c.read(sys.argv[1], encoding='latin-1')\n"
                        "s=[n for n in c.sections() if n.lower()==sys.argv[2].lower()][0]\n"
                        "print(c[s][sys.argv[3]], end='')",
                        name, section, key},
                       out),
            0)
      << ReadAll(name);
  EXPECT_EQ(out, value) << section << "/" << key;
}

// Filled by RecordDialog, which is a plain function and has no access to the fixture. SetUp
// empties it, and a test with several reads must empty it again before each one.
std::vector<int32_t> shownIds;
// Stands in for the error dialog and copies the ids while the errors are still on the stack;
// ReadCases shows the stack empty once the read has returned. Slots count from 1, and the first id
// of 0 ends the list.
void RecordDialog(void *, const std::string &, const std::string &, bool) {
  for (int s = 1; s <= kErrorStackSlots && ErrorSlot(s).id != 0; ++s) shownIds.push_back(ErrorSlot(s).id);
}

// The tables write into global settings, so the fixture saves these globals, points the folders at
// a temporary directory of its own and puts everything back afterwards. GoogleTest builds a new
// fixture for each test, so no files carry over from one test to the next.
class PointDiagramCfg : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    savedPage_ = PageSettings;
    savedDiagram_ = PointDiagram;
    savedUser_ = UserDataDir;
    savedProgramDir_ = ProgramDir;
    savedHook_ = ErrorDialogHook;
    ErrorDialogHook = RecordDialog;
    shownIds.clear();
    std::filesystem::create_directories(dir_.Path("user"));
    std::filesystem::create_directories(dir_.Path("start"));
    UserDataDir = dir_.Path("user");
    ProgramDir = dir_.Path("start");
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ResetAllPageSettings();
    ResetChartRun();
    PointDiagramInitialValues();
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    PointDiagram = savedDiagram_;
    UserDataDir = savedUser_;
    ProgramDir = savedProgramDir_;
    ErrorDialogHook = savedHook_;
    ResetChartRun();
  }
  ChartParams &P() { return PointDiagramParams(); }
  // Looks a row up by its key, with case significant, so the tests don't depend on row numbers. An
  // unknown key is reported as a failure and gives -1, an index GetParam refuses.
  int Row(const char *key) {
    for (int i = 0; i < P().Count(); ++i)
      if (std::string(P().Def(i).key) == key) return i;
    ADD_FAILURE() << key;
    return -1;
  }
  std::string Get(const char *key) {
    std::string t;
    EXPECT_EQ(P().GetParam(Row(key), t), 0);
    return t;
  }
  std::string User(const std::string &n) { return dir_.Path("user") + "/" + n; }
  VxTempDir dir_{"pdia_cfg"};
  ChartPageSettings savedPage_;
  PointDiagramSettings savedDiagram_;
  std::string savedUser_, savedProgramDir_;
  ErrorDialogFn savedHook_ = nullptr;
};

TEST_F(PointDiagramCfg, TableShape) {
  ASSERT_EQ(P().Count(), kPointDiagramParamCount);
  EXPECT_EQ(P().UnitId(), 76);
  EXPECT_STREQ(P().Def(0).key, "Unit-ID");
  EXPECT_STREQ(P().Def(1).key, "Format");
  EXPECT_STREQ(P().Def(24).key, "PointSize");
  EXPECT_STREQ(P().Def(38).key, "PointCol");
  EXPECT_STREQ(P().Def(39).key, "FormWidth");
  EXPECT_STREQ(P().Def(42).key, "FormY");
  EXPECT_STREQ(P().Def(43).key, "ShowComments");
  // Starts at 1 because row 0 is the Unit-ID, which identifies the table and is not a setting.
  for (int i = 1; i < P().Count(); ++i) {
    SCOPED_TRACE(P().Def(i).key);
    EXPECT_EQ(P().SetParam(i, "default"), 0);
    EXPECT_FALSE(ErrorPending());  // every default passes its own range
  }
  // The loop has left the table's defaults in the globals. They differ from the values of a new
  // window: frameThickness is 5 here but 3 after PointDiagramInitialValues, and textPt is 14
  // against 12.
  EXPECT_EQ(PageSettings.frameThickness, 5);
  EXPECT_EQ(PointDiagram.textPt, 14);
  EXPECT_EQ(PointDiagram.pointCol, 100);
  EXPECT_EQ(ChartWindowBounds.formHeight, 750);
}

// Text set into a row, the id answered and the value the row then writes.
struct SetCase {
  // Two kinds of refusal are told apart. With err set, SetParam answers the id and the row keeps
  // its old value; with warning set, SetParam answers 0 but stores a fallback and leaves the id on
  // the error stack.
  const char *key, *text;
  int32_t err;       // answered by SetParam
  const char *get;   // GetParam afterwards
  int32_t warning;   // pushed although SetParam succeeded
};

TEST_F(PointDiagramCfg, SetParamCases) {
  // An out-of-range value is replaced, not clamped: PointSize accepts 100, but 101 gives 25. The
  // fallback is not the window's start value either, since Format falls back to 2 while a new
  // window holds 0. Both "." and "," work as the decimal sign, and the fraction is cut towards
  // zero, so -2.7 gives -2.
  const SetCase cases[] = {
      {"LineThickness", "default", 0, "5", 0},
      {"LineThickness", "Default", 76040301, "3", 0},  // only the word in lower case
      {"LineThickness", "letters", 76040301, "3", 0},
      {"LineColour", "$FF", 0, "255", 0},
      {"LineColour", "$XY", 0, "0", 0},  // no hexadecimal digits: 0 and no error
      {"LineColour", "$FFFFFF", 0, "16777215", 0},
      {"LineThickness", "2.7", 0, "2", 0},
      {"LineThickness", "2,7", 0, "2", 0},
      {"LineThickness", "-2.7", 0, "-2", 0},
      {"LineThickness", "", 0, "0", 0},
      {"Unit-ID", "76", 0, "76", 0},
      {"Unit-ID", "74", 76040401, "76", 0},
      {"PointLabel", "5", 0, "1", 0},
      {"PointSize", "100", 0, "100", 0},
      {"PointSize", "101", 0, "25", 76040504},
      {"PointSize", "-1", 0, "25", 76040504},
      {"BoxLabelXDistance", "200", 0, "200", 0},
      {"BoxLabelXDistance", "201", 0, "5", 76040504},
      {"BoxLabelYDistance", "-3", 0, "15", 76040504},
      {"PointType", "3", 0, "3", 0},
      {"PointType", "4", 0, "0", 76040504},
      {"ArrangeBoxLabel", "3", 0, "0", 76040504},
      {"Format", "13", 0, "2", 76040504},
      {"PointFont", "Times New Roman", 0, "Times New Roman", 0},
      {"Header", "From the file", 0, "", 0},  // titles are never taken from a file
  };
  for (const SetCase &c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    // Each case starts from a new window and an empty stack. That is why a refused LineThickness
    // reads 3, and why slot 1 can only hold this case's own id.
    PointDiagramInitialValues();
    ClearErrorStack();
    EXPECT_EQ(P().SetParam(Row(c.key), c.text), c.err);
    EXPECT_EQ(Get(c.key), c.get);
    if (c.warning) {
      ASSERT_TRUE(ErrorPending());
      EXPECT_EQ(ErrorSlot(1).id, c.warning);
    } else if (c.err == 0) {
      EXPECT_FALSE(ErrorPending());
    } else {
      EXPECT_EQ(ErrorSlot(1).id, c.err);
    }
  }
  // Set directly in the settings, the title does come back through GetParam; only SetParam ignores
  // it.
  PointDiagram.header = "Typed";
  EXPECT_EQ(Get("Header"), "Typed");
}

TEST_F(PointDiagramCfg, IndexErrors) {
  std::string t = "keep";
  // The table has rows 0 to 43. An index below 0 and one past the end have ids of their own, and a
  // refused GetParam leaves the caller's string untouched.
  EXPECT_EQ(P().GetParam(-1, t), 76050101);
  EXPECT_EQ(P().GetParam(44, t), 76050201);
  EXPECT_EQ(t, "keep");
  EXPECT_EQ(P().SetParam(-1, "1"), 76040101);
  EXPECT_EQ(P().SetParam(44, "1"), 76040201);
  // The stack keeps the oldest error first, so slot 1 belongs to GetParam(-1) and slot 4 to
  // SetParam(44). The negative index is reported as "0", the too large one as it was given.
  EXPECT_EQ(ErrorSlot(1).extra, "0");
  EXPECT_EQ(ErrorSlot(4).extra, "44");
}

// The same texts under the options of other tables: rounding, and no "$" numbers.
TEST_F(PointDiagramCfg, OtherTablesOptions) {
  int32_t value = 0;
  ChartParamOptions rounding;
  // Definitions and targets run in parallel: the Unit-ID row has no variable behind it, hence
  // std::monostate, and row 1 writes through the pointer into value. The procedure numbers become
  // part of the ids, as in 78040301 for unit 78 and setProcedure 4.
  ChartParams line(78, {{"ID", "Unit-ID", 'I', "78"}, {"Block 2", "V", 'I', "0"}}, {std::monostate{}, &value},
                   [] {
                     ChartParamOptions o;
                     o.setProcedure = 4;
                     o.getProcedure = 5;
                     return o;
                   }());
  // Without truncate the value is rounded, halves aside: 2.7 gives 3 and -2,7 gives -3.
  EXPECT_EQ(line.SetParam(1, "2.7"), 0);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(line.SetParam(1, "-2,7"), 0);
  EXPECT_EQ(value, -3);
  ChartParamOptions fig;
  fig.truncate = true;
  fig.hexDollar = false;
  fig.setProcedure = 4;
  fig.getProcedure = 5;
  fig.errorUnit = 78;  // reports under the line diagram's numbers
  ChartParams figure(83, {{"ID", "Unit-ID", 'I', "83"}, {"Block 2", "V", 'I', "0"}}, {std::monostate{}, &value}, fig);
  EXPECT_EQ(figure.SetParam(1, "$FF"), 78040301);
  EXPECT_EQ(figure.SetParam(1, "2.7"), 0);
  EXPECT_EQ(value, 2);
  // The file's unit is compared with the table's own 83, while the answered id is built from
  // errorUnit 78.
  EXPECT_EQ(figure.SetParam(0, "76"), 78040401);
  std::string t;
  EXPECT_EQ(figure.GetParam(2, t), 78050201);
}

TEST_F(PointDiagramCfg, NewFileGoldenText) {
  std::string name = "NEW.CFG";
  // No such file exists yet, so the read itself creates it from the current settings and still
  // answers true.
  EXPECT_TRUE(P().ReadCFGFile(name));
  EXPECT_EQ(name, "NEW.CFG");  // the name is not changed
  const std::string text = ReadAll(User("NEW.CFG"));
  // A file holds the values of a new window, and the titles it has.
  const std::string golden =
      "[ID]\r\nUnit-ID=76\r\n\r\n"
      "[Block 2]\r\nFormat=0\r\nTopMargin=10\r\nBottomMargin=10\r\nLeftMargin=10\r\nRightMargin=10\r\n"
      "NoFillRect=0\r\nFrameThickness=3\r\nShowComments=1\r\n\r\n"
      "[Block 3]\r\nLineThickness=3\r\nLineColour=0\r\nHelpLineXLen=10\r\nHelpLineXNum=8\r\nDecPointX=1\r\n"
      "HelpLineYLen=10\r\nHelpLineYNum=8\r\nDecPointY=1\r\nTextColour=0\r\nTextPt=12\r\nTextFont=Arial\r\n"
      "PointType=0\r\nPointLabel=1\r\nPointFontColour=0\r\nPointFontSize=12\r\nPointFont=Arial\r\n"
      "PointSize=25\r\nPointCol=0\r\n\r\n"
      "[Block 4]\r\nXLabel=\r\nYLabel=\r\nHeader=\r\nLabelColour=0\r\nLabelPoint=18\r\nLabelFont=Arial\r\n\r\n"
      "[Block 5]\r\nArrangeBoxLabel=0\r\nSwapBoxLabel=1\r\nBoxLabelXDistance=5\r\nBoxLabelYDistance=15\r\n"
      "BoxLabelColour=0\r\nBoxLabelPoint=12\r\nBoxLabelFont=Arial\r\n\r\n"
      "[PSystem]\r\nFormWidth=0\r\nFormHeight=0\r\nFormX=0\r\nFormY=0\r\n";
  // The writer groups rows by section instead of following the table: ShowComments is row 43,
  // behind the placement rows 39 to 42, yet it stands at the end of Block 2.
  EXPECT_EQ(text, golden);
  ExpectPythonReads(User("NEW.CFG"), "ID", "Unit-ID", "76");
  ExpectPythonReads(User("NEW.CFG"), "Block 5", "BoxLabelFont", "Arial");
  ExpectPythonReads(User("NEW.CFG"), "Block 4", "Header", "");
}

// What a file holds and what a read gives.
struct ReadCase {
  const char *what;
  const char *text;
  bool ok;
  int32_t shown;          // first id in the error dialog, 0 for none
  int32_t lineThickness;  // afterwards (3 is the window's start value)
  int32_t pointSize;
};

TEST_F(PointDiagramCfg, ReadCases) {
  // A missing key takes the table's default, so LineThickness becomes 5 and not the start value 3.
  // A wrong Unit-ID stops the read before any setting is taken, whereas a bad PointSize comes
  // after LineThickness=9 has been stored, and that 9 stays.
  const ReadCase cases[] = {
      {"default word", "[ID]\r\nUnit-ID=76\r\n[Block 3]\r\nLineThickness=default\r\nPointSize=default\r\n", true, 0,
       5, 25},
      {"missing keys", "[ID]\r\nUnit-ID=76\r\n", true, 0, 5, 25},
      {"no ID section", "[Block 3]\r\nLineThickness=7\r\n", true, 0, 7, 25},
      {"keys in other case", "[id]\r\nunit-id=76\r\n[BLOCK 3]\r\nlinethickness=8\r\n", true, 0, 8, 25},
      {"hexadecimal", "[Block 3]\r\nLineThickness=$10\r\n", true, 0, 16, 25},
      {"another chart's file", "[ID]\r\nUnit-ID=74\r\n[Block 3]\r\nLineThickness=9\r\n", false, 76040401, 3, 25},
      {"no number stops", "[Block 3]\r\nLineThickness=9\r\nPointSize=lots\r\n", false, 76040301, 9, 25},
      {"Default with a capital", "[Block 3]\r\nLineThickness=Default\r\n", false, 76040301, 3, 25},
  };
  int n = 0;
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.what);
    PointDiagramInitialValues();
    shownIds.clear();
    // Every case gets its own file name, so a failed read of one file can't affect whether the
    // next may be written.
    std::string name = "R" + std::to_string(++n) + ".CFG";
    WriteAll(User(name), c.text);
    EXPECT_EQ(P().ReadCFGFile(name), c.ok);
    EXPECT_EQ(PointDiagram.lineThickness, c.lineThickness);
    EXPECT_EQ(PointDiagram.pointSize, c.pointSize);
    if (c.shown) {
      ASSERT_FALSE(shownIds.empty());
      EXPECT_EQ(shownIds[0], c.shown);
    } else {
      EXPECT_TRUE(shownIds.empty());
    }
    EXPECT_FALSE(ErrorPending());
    // A file that failed is never written over: it keeps what its owner wrote.
    if (!c.ok) {
      EXPECT_FALSE(P().WriteCFGFile(name));
      EXPECT_EQ(ReadAll(User(name)), c.text);
    } else {
      // The write stores the plain number in place of the original text, so "$10" comes back as 16
      // and "default" as 5.
      EXPECT_TRUE(P().WriteCFGFile(name));
      ExpectPythonReads(User(name), "Block 3", "LineThickness", std::to_string(c.lineThickness));
    }
  }
}

TEST_F(PointDiagramCfg, FileInTheStartFolderIsWrittenToTheUserFolder) {
  const std::string start = dir_.Path("start") + "/ONLY.CFG";
  const std::string text = "[Block 3]\r\nLineThickness=11\r\n";
  WriteAll(start, text);
  std::string name = "ONLY.CFG";
  EXPECT_TRUE(P().ReadCFGFile(name));
  EXPECT_EQ(PointDiagram.lineThickness, 11);
  // A value different from the file's 11 shows which of the two files the write reached.
  PointDiagram.lineThickness = 12;
  EXPECT_TRUE(P().WriteCFGFile(name));
  EXPECT_EQ(ReadAll(start), text);
  ExpectPythonReads(User("ONLY.CFG"), "Block 3", "LineThickness", "12");
}

TEST_F(PointDiagramCfg, ReadOnlyIsReadButNeverWritten) {
  const std::string text = "[Block 3]\r\nLineThickness=4\r\n";
  WriteAll(User("RO.CFG"), text);
  ASSERT_EQ(chmod(User("RO.CFG").c_str(), 0444), 0);
  std::string name = "RO.CFG";
  EXPECT_TRUE(P().ReadCFGFile(name));
  EXPECT_EQ(PointDiagram.lineThickness, 4);
  EXPECT_FALSE(P().WriteCFGFile(name));
  EXPECT_TRUE(shownIds.empty());  // no message
  EXPECT_EQ(ReadAll(User("RO.CFG")), text);
  chmod(User("RO.CFG").c_str(), 0644);
}

TEST_F(PointDiagramCfg, FailingWriteAnswersFalseWithAnId) {
  // The user-data "folder" is a plain file: nothing can be written below it.
  WriteAll(dir_.Path("plain"), "x");
  // A path below a plain file can't be created, whatever the access rights, so the save fails
  // reliably.
  UserDataDir = dir_.Path("plain");
  EXPECT_FALSE(P().WriteCFGFile("X.CFG"));
  // The save's own error first (the file named, the disk's answer kept), then the chart's place.
  ASSERT_EQ(shownIds.size(), 2u);
  EXPECT_EQ(shownIds[0], 2180200);
  EXPECT_EQ(shownIds[1], 76100201);
  EXPECT_FALSE(P().WriteCFGFile(""));  // no name: nothing written
}

TEST_F(PointDiagramCfg, SwappedPlacementKeysReadBackTheSameWindow) {
  std::vector<ChartParamDef> defs = {{"ID", "Unit-ID", 'I', "84"}};
  std::vector<ChartParamTarget> targets = {std::monostate{}};
  // Appends four rows to both vectors, keeping them parallel. With true, the keys for width and
  // height trade places.
  AppendPlacementRows(defs, targets, true);
  ASSERT_EQ(defs.size(), 5u);
  EXPECT_STREQ(defs[1].key, "FormHeight");
  EXPECT_STREQ(defs[2].key, "FormWidth");
  ChartParams swapped(84, defs, targets);
  // The order is width, height, x, y. The width 1000 is therefore written under FormHeight and the
  // height 800 under FormWidth.
  ChartWindowBounds = {1000, 800, 20, 30};
  EXPECT_TRUE(swapped.WriteCFGFile("SWAP.CFG"));
  ChartIni ini;
  ASSERT_TRUE(ini.Load(User("SWAP.CFG")));
  EXPECT_EQ(ini.Get("PSystem", "FormHeight", ""), "1000");
  EXPECT_EQ(ini.Get("PSystem", "FormWidth", ""), "800");
  ExpectPythonReads(User("SWAP.CFG"), "PSystem", "FormHeight", "1000");
  // Zeroed first, so the values checked below can only come from the file. Reading swaps the keys
  // in the same way as writing, which is why the window returns unchanged.
  ChartWindowBounds = {};
  std::string name = "SWAP.CFG";
  EXPECT_TRUE(swapped.ReadCFGFile(name));
  EXPECT_EQ(ChartWindowBounds.formWidth, 1000);
  EXPECT_EQ(ChartWindowBounds.formHeight, 800);
  EXPECT_EQ(ChartWindowBounds.formX, 20);
  EXPECT_EQ(ChartWindowBounds.formY, 30);
}

}  // namespace
