/*
 * Reads, writes and damages the map's data files in a folder made for the test: the object type
 * table (.MPT), the height palette (.PAL) and the coastline indexes (D0.TAB to D4.TAB). Each test
 * writes its input, calls a loader, and checks the results in MapCtx, which all loaders share.
 * Showing an error clears the error stack, so failures that reach the user are read from the
 * recorded ShownIds, ShownPassedOn and Shown lists, while functions that just return an id are
 * checked on the stack itself. OpenMapData and CloseMapData work as a pair: closing frees the
 * lists and stores the frame for the next start.
 */
#include "map/MP_open.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <cstring>
#include <functional>

#include "commands/HDCom.h"
#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "map/MapRedraw.h"
#include "map/map_testutil.h"
#include "platform/os/osnames.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"
#include "tests/common/vx_kill.h"

namespace {
using namespace maptest;
namespace fs = std::filesystem;

class MapData : public MapTest {
 protected:
  // SourcePath carries its own separator because a file name is simply appended to it. The message
  // box is hooked to answer Cancel, so a missing file ends in an error id and not in a dialog that
  // waits.
  void SetUp() override {
    MapTest::SetUp();
    fs::create_directories(dir_.Path("map"));
    MapCtx.SourcePath = dir_.Path("map") + "/";
    MsgBoxHook = [](const std::string &, const std::string &, int flags, intptr_t) { return MsgBoxCancelAnswer(flags); };
  }
  // Some tests end with index lists still open, and the lists are global, so they are freed here
  // for the next test. The check for registration skips those that a close has already freed.
  void TearDown() override {
    for (RecordList &l : VectorIndexLists)
      if (IsListRegistered(l)) FreeRecordList(l);
    FreeObjectArray();
    MsgBoxHook = savedBox_;
    SelectFolderHook = savedFolder_;
    MapTest::TearDown();
  }
  std::string Map(const std::string &name) { return dir_.Path("map") + "/" + name; }
  std::string User(const std::string &name) { return dir_.Path("user") + "/" + name; }
  void WriteIndexes(int sets, int recordsOfD0 = 3) {
    // A record is six bytes long. D0 gets three records by default and the other sets get two, so
    // a count tells which file was loaded.
    for (int n = 0; n < sets; ++n) WriteAll(Map("D" + std::to_string(n) + ".TAB"), std::string(6 * (n ? 2 : recordsOfD0), '\1'));
  }
  // The "Warning !" box answers with answer; boxes counts the questions.
  void AnswerBox(int answer) {
    boxAnswer() = answer;
    boxes() = 0;
    MsgBoxHook = [](const std::string &caption, const std::string &, int, intptr_t) {
      EXPECT_EQ(caption, "Warning !");
      ++boxes();
      return boxAnswer();
    };
  }
  // The answer, the counter and the picked folder live in static variables because the hooks
  // capture nothing and so can't reach the fixture.
  static int &boxAnswer() {
    static int a = 0;
    return a;
  }
  static int &boxes() {
    static int n = 0;
    return n;
  }
  static std::string &picked() {
    static std::string p;
    return p;
  }
  // An empty folder stands for a picker that was cancelled.
  void PickFolder(const std::string &folder) {
    picked() = folder;
    SelectFolderHook = [](const std::string &start, WindowHandle) {
      EXPECT_EQ(start, "C:\\");
      return picked();
    };
  }
  // Initialised when the fixture is constructed, which is before SetUp puts in its own hook, so
  // these two hold the hooks that were there before the test.
  MsgBoxHookFn savedBox_ = MsgBoxHook;
  SelectFolderFn savedFolder_ = SelectFolderHook;
};

// A complete line has 20 fields, each closed by a semicolon. The class field begins with its
// number, and the name field holds English and German with # between them.
constexpr char kLine1[] = "1;1Continent;Coast#K\xFCste;Line;1;804000;0;0;100000;Arial;1;0;;0;0;0;0;0;0;100000;";

// The cases run one after the other on the same global table, so each read also has to remove what
// the case before it left.
TEST_F(MapData, ObjectTypeCases) {
  struct Case {
    const char *name;
    std::string file;
    bool result;
    int32_t shownId;  // the error shown, 0 none
    std::function<void()> check;
  };
  const Case cases[] = {
      {"class 0 and a letter", "5;0User;A;Point;1;FF;0;0;10;;0;0;;0;0;0;0;1;0;10;\r\n6;xy;B;Point;1;FF;0;0;10;;0;0;;0;0;0;0;1;0;10;\r\n",
       true, 0, [] {
         // The digit 0 in front of a class name means class 10, since 0 itself marks a type that
         // isn't in use. A class that begins with a letter gives that 0.
         EXPECT_EQ(MapCtx.ObjectTypes[5].DataClass, 10);
         EXPECT_EQ(MapCtx.ObjectTypes[6].DataClass, 0);
       }},
      {"type texts",
       "1;1;a;Polygon;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n2;1;a;Point;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n"
       "3;1;a;Punkt;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n4;1;a;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n"
       "5;1;a;Linie;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n6;1;a;polygon;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n"
       "7;1;a;P;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n8;1;a;Pl;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n"
       "9;1;a;Object;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n10;1;a;Text;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n"
       "11;1;a;PoLygon;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n",
       true, 0, [] {
         // The index is the type number, so the first entry is unused. The case of the first
         // letter matters: polygon gives 0, while PoLygon still gives 5. The short forms P and Pl
         // count as points, type 2.
         const int want[] = {0, 5, 2, 2, 1, 1, 0, 2, 2, 3, 4, 5};
         for (int i = 1; i <= 11; ++i) EXPECT_EQ(MapCtx.ObjectTypes[i].DataType, want[i]) << i;
       }},
      {"19 fields", std::string(kLine1) + "\r\n2;1;a;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;0\r\n", false, 1030401, [] {
         // The good line before the damaged one stays in the table although the read as a whole
         // fails, so callers have to go by the result and not by the entries.
         EXPECT_EQ(MapCtx.ObjectTypes[1].EnglishName, "Coast");
         // The case before this one gave type 2 a class, so the 0 also shows that a read starts
         // from an empty table.
         EXPECT_EQ(MapCtx.ObjectTypes[2].DataClass, 0);
       }},
      {"comments only", "; nothing\r\n\r\n   ;x\r\n", false, 61012101, [] {}},
      {"field 19 = 0", "7;1;a;Line;1;0;0;2.5;50;;0;0;;0;0;0;0;1;0;40;\r\n", true, 0, [] {
         // Scales are multiplied by 1000: 2.5 becomes 2500. A label start of 0 takes over the
         // start of the object itself, also 2500.
         EXPECT_EQ(MapCtx.ObjectTypes[7].ShowFrom, 2500);
         EXPECT_EQ(MapCtx.ObjectTypes[7].LabelFrom, 2500);
         EXPECT_EQ(MapCtx.ObjectTypes[7].LabelTo, 40000);
       }},
      {"later line overwrites",
       "7;3;a#b;Line;1;FF;0;0;50;;0;0;;0;0;0;0;1;0;40;\r\n7;z;c;q;0;-10;2;0.5;2;Courier;3;65;Sym;4;5;$FF;6;0;1;2;\r\n", true, 0,
       [] {
         // The second line for type 7 replaces what it can read. Its class and type texts aren't
         // recognised, so those two keep the values of the first line. A name without # serves for
         // both languages. Colours are hexadecimal with an optional $ and sign: -10 is -16 and $FF
         // is 255.
         const ObjectTypeDef &t = MapCtx.ObjectTypes[7];
         EXPECT_EQ(t.DataClass, 3);  // not recognised: the old class stays
         EXPECT_EQ(t.DataType, 1);
         EXPECT_EQ(t.EnglishName, "c");
         EXPECT_EQ(t.GermanName, "c");
         EXPECT_FALSE(t.Show);
         EXPECT_EQ(t.Color, -16);
         EXPECT_EQ(t.ShowFrom, 500);
         EXPECT_EQ(t.LabelFrom, 1000);
         EXPECT_EQ(t.LabelColor, 255);
         EXPECT_EQ(t.TextFont, "Courier");
         EXPECT_EQ(t.SymbolNum, 65);
       }},
      {"type number outside the table", std::string(kLine1) + "\r\n513;1;a;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n", false,
       61012201, [] { EXPECT_EQ(MapCtx.ObjectTypes[1].DataClass, 1); }},
      {"type number 0", "0;1;a;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n", false, 61012201, [] {}},
      {"long fonts cut", "9;1;a;Line;1;0;0;0;0;" + std::string(40, 'F') + ";0;0;" + std::string(35, 'S') + ";0;0;0;0;0;0;0;\r\n",
       true, 0, [] {
         // Font names are cut to 31 characters without an error.
         EXPECT_EQ(MapCtx.ObjectTypes[9].TextFont, std::string(31, 'F'));
         EXPECT_EQ(MapCtx.ObjectTypes[9].SymbolFont, std::string(31, 'S'));
       }},
      {"bad colour", "9;1;a;Line;1;XYZ;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n", false, 1030301, [] {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ShownIds().clear();
    WriteAll(Map("T.MPT"), c.file);
    EXPECT_EQ(ReadObjectTypes(nullptr, "T.MPT"), c.result);
    // The flag has to follow the result, because it tells the rest of the program whether the
    // table may be used and written back.
    EXPECT_EQ(MapCtx.ObjectTypesLoaded, c.result);
    if (c.shownId) {
      ASSERT_EQ(ShownIds().size(), 1u);
      EXPECT_EQ(ShownIds()[0].front(), c.shownId);
    } else {
      EXPECT_TRUE(ShownIds().empty());
    }
    EXPECT_FALSE(ErrorPending());
    c.check();
  }
}

TEST_F(MapData, FieldIdsOnTheStack) {
  // Without the dialog the stack is cleared by ShowError; catch it while shown.
  WriteAll(Map("T.MPT"), "2;1;a;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;0\r\n4;1;a;Line\r\n");
  ASSERT_FALSE(ReadObjectTypes(nullptr, "T.MPT"));
  ASSERT_EQ(ShownIds().size(), 1u);
  EXPECT_EQ(ShownIds()[0], (std::vector<int32_t>{1030401}));
  // The first id says what is wrong with the text, and the passed-on id says which field it was.
  // The missing twentieth field is reported with 61012000.
  EXPECT_EQ(ShownPassedOn()[0], (std::vector<int32_t>{61012000}));
  WriteAll(Map("T.MPT"), "2;1;a;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;x;0;\r\n");
  ShownIds().clear();
  ShownPassedOn().clear();
  Shown().clear();
  ASSERT_FALSE(ReadObjectTypes(nullptr, "T.MPT"));
  EXPECT_EQ(ShownIds()[0], (std::vector<int32_t>{1030201}));
  EXPECT_EQ(ShownPassedOn()[0], (std::vector<int32_t>{61011900}));
  EXPECT_EQ(Shown()[0], "2;1;a;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;x;0;");
  // The field of each passed-on id.
  const std::pair<int, int32_t> fields[] = {{1, 61010200}, {5, 61010600}, {6, 61010700}, {17, 61011800}, {18, 61012000}, {20, 61012000}};
  for (auto [k, id] : fields) {
    std::string line;
    // Builds a line in which just field k is unreadable. The letters zz are neither a decimal nor
    // a hexadecimal number, so they also fail in the colour field.
    for (int f = 1; f <= 20; ++f) line += (f == k ? std::string("zz") : f == 1 ? std::string("2") : std::string("0")) + ";";
    WriteAll(Map("T.MPT"), line + "\r\n");
    ShownPassedOn().clear();
    ASSERT_FALSE(ReadObjectTypes(nullptr, "T.MPT")) << k;
    ASSERT_EQ(ShownPassedOn().size(), 1u) << k;
    EXPECT_EQ(ShownPassedOn()[0], (std::vector<int32_t>{id})) << k;
  }
}

// Goes once round: read a table, write it, read the written copy, and compare with the copy taken
// before. Type 7 has no valid class and is dropped on the way.
TEST_F(MapData, WrittenTableReadsBackAndIsWindows1252) {
  WriteAll(Map("T.MPT"),
           "2;2;River#Fl\xFC" "sse;Line;1;FF8000;0;2.5;0.5;Arial;1;0;;0;0;-A;0;1;0;100;\r\n"
           "6;6Roads;Road#Stra\xDF" "e;Polygon;0;0;1;2;3;Arial;1;0;Sym;0;0;0;5;0;0.05;4;\r\n"
           "7;x;Nothing;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n");
  ASSERT_TRUE(ReadObjectTypes(nullptr, "T.MPT"));
  const auto before = MapCtx.ObjectTypes;
  // With language 0 the class names are written in German, whatever text the class field had when
  // it was read.
  MapCtx.Language = 0;
  ASSERT_EQ(WriteObjectTypes(Map("T.MPT")), 0);
  const std::string text = ReadAll(User("T.MPT"));  // the user-data folder gets the table
  EXPECT_NE(text.find("2;2Fl\xFC" "sse/Seen;River#Fl\xFC" "sse;Line;1;FF8000;0;2.5;0.5;Arial;"), std::string::npos) << text;
  EXPECT_EQ(text.find("\r\n7;"), std::string::npos);  // class 0 is not written
  // A negative colour keeps its sign and is written in hexadecimal again.
  EXPECT_NE(text.find(";-A;"), std::string::npos);
  EXPECT_NE(text.find(";0.05;4;\r\n"), std::string::npos);
  std::string utf8;
  // An outside converter reads the bytes as code page 1252, so a wrong encoding can't pass by
  // being wrong in both the writer and the reader.
  ASSERT_EQ(RunProgram({"/usr/bin/iconv", "-f", "CP1252", "-t", "UTF-8", User("T.MPT")}, utf8), 0);
  EXPECT_NE(utf8.find("2Flüsse/Seen"), std::string::npos);
  EXPECT_NE(utf8.find("6Straßen"), std::string::npos);
  // Read back from the user-data copy: the same table.
  ASSERT_TRUE(ReadObjectTypes(nullptr, "T.MPT"));
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(MapCtx.ObjectTypes[i].ShowFrom, before[i].ShowFrom) << i;
    EXPECT_EQ(MapCtx.ObjectTypes[i].ShowTo, before[i].ShowTo) << i;
    EXPECT_EQ(MapCtx.ObjectTypes[i].LabelFrom, before[i].LabelFrom) << i;
    EXPECT_EQ(MapCtx.ObjectTypes[i].Color, before[i].Color) << i;
    EXPECT_EQ(MapCtx.ObjectTypes[i].GermanName, before[i].GermanName) << i;
    EXPECT_EQ(MapCtx.ObjectTypes[i].DataType, before[i].DataType) << i;
  }
  // 2.5, 0.5 and 0.05 in the file are 2500, 500 and 50 in the table. The fractions have to survive
  // the writing, as whole numbers would turn the last two into 0.
  EXPECT_EQ(MapCtx.ObjectTypes[2].ShowFrom, 2500);
  EXPECT_EQ(MapCtx.ObjectTypes[2].ShowTo, 500);
  EXPECT_EQ(MapCtx.ObjectTypes[6].LabelFrom, 50);
  // Spanish writes the English class names.
  MapCtx.Language = 2;
  ASSERT_EQ(WriteObjectTypes("T.MPT"), 0);
  EXPECT_NE(ReadAll(User("T.MPT")).find("2;2Rivers;"), std::string::npos);
  // Writing English names for Spanish must not leave the program's language changed.
  EXPECT_EQ(MapCtx.Language, 2);
  // An old file with integer scales still reads.
  WriteAll(User("T.MPT"), "2;2;a;Line;1;0;0;2;3;;0;0;;0;0;0;0;0;0;4;\r\n");
  ASSERT_TRUE(ReadObjectTypes(nullptr, "T.MPT"));
  EXPECT_EQ(MapCtx.ObjectTypes[2].ShowFrom, 2000);
  EXPECT_EQ(MapCtx.ObjectTypes[2].LabelTo, 4000);
}

TEST_F(MapData, FailedWriteKeepsTheOldFile) {
  WriteAll(Map("T.MPT"), std::string(kLine1) + "\r\n");
  ASSERT_TRUE(ReadObjectTypes(nullptr, "T.MPT"));
  // A folder with the file's name makes the write fail and would be lost if the writer cleared the
  // target first.
  fs::create_directories(User("T.MPT"));  // a folder in the way
  EXPECT_EQ(WriteObjectTypes("T.MPT"), 2060203);
  EXPECT_EQ(StackIds(), (std::vector<int32_t>{2060203}));
  EXPECT_EQ(ErrorSlot(1).passedOnId, 61020100);
  EXPECT_TRUE(fs::is_directory(User("T.MPT")));
  ClearErrorStack();
  // Without a user-data folder the table goes to the path that was given, here the program's own
  // copy.
  UserDataDir.clear();
  EXPECT_EQ(WriteObjectTypes(Map("T.MPT")), 0);
  EXPECT_NE(ReadAll(Map("T.MPT")).find("1;1Continent;Coast#"), std::string::npos);
  ClearErrorStack();
}

TEST_F(MapData, UserCopyFoundByItsFileNamePart) {
  WriteAll(Map("long_type_table.mpt"), "3;1;map;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n");
  WriteAll(User("long_type_table.mpt"), "4;1;user;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n");
  // The folder in front of the name doesn't exist here. The user's copy is looked up by the last
  // part of the name alone, and it is taken in place of the program's copy and not merged with it:
  // type 3 stays empty.
  ASSERT_TRUE(ReadObjectTypes(nullptr, "SOMEWHERE\\long_type_table.mpt"));
  EXPECT_EQ(MapCtx.ObjectTypes[4].EnglishName, "user");
  EXPECT_EQ(MapCtx.ObjectTypes[3].DataClass, 0);
}

// The user's copy that is there and cannot be opened (no rights, a failing disk) is no missing
// one: the program's copy does not take its place, which the close would then write over it. Each
// of the first opens and reads failing in turn: the user's copy is loaded whole, or nothing is
// loaded to be written back and the failure is told naming the user's copy.
TEST_F(MapData, AUserCopyThatCannotBeOpenedIsToldAndNotReplaced) {
  // The two copies define different types, 3 and 4, so the table itself tells which of them was
  // read.
  WriteAll(Map("long_type_table.mpt"), "3;1;map;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n");
  const std::string own = "4;1;user;Line;1;0;0;0;0;;0;0;;0;0;0;0;0;0;0;\r\n";
  WriteAll(User("long_type_table.mpt"), own);
  for (const int err : {EACCES, EIO}) {
    int told = 0;
    for (int point = 1; point <= 3; ++point) {
      SCOPED_TRACE(std::string(strerror(err)) + ", point " + std::to_string(point));
      ShownIds().clear();
      Shown().clear();
      ClearErrorStack();
      // Makes the open or read with this number fail with err. It is switched off right after the
      // call, so the checks below work with files that can be read again.
      OsFailAtRead(point, err);
      const bool loaded = ReadObjectTypes(nullptr, "long_type_table.mpt");
      OsFailAtRead(0, 0);
      EXPECT_EQ(loaded, MapCtx.ObjectTypesLoaded);
      EXPECT_EQ(MapCtx.ObjectTypes[3].DataClass, 0);
      EXPECT_FALSE(ErrorPending());
      EXPECT_EQ(ReadAll(User("long_type_table.mpt")), own);
      // A failure at this point may also leave the loading intact. In that case the user's copy
      // must be there complete and nothing may be shown.
      if (loaded) {
        EXPECT_EQ(MapCtx.ObjectTypes[4].EnglishName, "user");
        EXPECT_TRUE(Shown().empty());
        continue;
      }
      ++told;
      ASSERT_EQ(Shown().size(), 1u);
      EXPECT_EQ(Shown()[0], User("long_type_table.mpt"));
    }
    // Without this the test would also pass if none of the three failures had reached the loader.
    EXPECT_GT(told, 0);
  }
}

TEST_F(MapData, FindingDataFiles) {
  WriteAll(Map("A.PAL"), "0\t1\t2\t3\r\n");
  // The name goes in as a plain file name and comes back as the full path, so it has to be set
  // again before a search for another file.
  std::string name = "A.PAL";
  EXPECT_EQ(FindMapDataFile(name, nullptr), 0);
  EXPECT_EQ(name, Map("A.PAL"));
  const std::string source = MapCtx.SourcePath;
  // Missing: the headless box answers Cancel.
  name = "B.PAL";
  // The question was answered with Cancel: the search ends with an id, and the data folder stays
  // as it was.
  EXPECT_EQ(FindMapDataFile(name, nullptr), 61040105);
  EXPECT_EQ(MapCtx.SourcePath, source);
  ClearErrorStack();
  // OK, and the picker cancels: the folder stays, never "\".
  AnswerBox(kIdOk);
  PickFolder("");
  EXPECT_EQ(FindMapDataFile(name, nullptr), 61040105);
  EXPECT_EQ(MapCtx.SourcePath, source);
  ClearErrorStack();
  // OK, and another folder: it becomes the data folder.
  fs::create_directories(dir_.Path("other"));
  WriteAll(dir_.Path("other") + "/B.PAL", "0\t1\t2\t3\r\n");
  PickFolder(dir_.Path("other"));
  boxes() = 0;
  name = "B.PAL";
  EXPECT_EQ(FindMapDataFile(name, nullptr), 0);
  // The picked folder gets a separator added, since file names are appended to this string
  // directly.
  EXPECT_EQ(MapCtx.SourcePath, dir_.Path("other") + "\\");
  EXPECT_EQ(boxes(), 1);
  EXPECT_FALSE(ErrorPending());
  // A name with a folder is taken as it is.
  name = Map("A.PAL");
  // The data folder is now the other one, which has no A.PAL, so this succeeds only because a name
  // with a folder isn't searched for there.
  EXPECT_EQ(FindMapDataFile(name, nullptr), 0);
}

// A palette line holds a height and its red, green and blue parts. Lines with the same colour run
// on in one band, and a new colour starts the next. Colours are stored as red + 256 * green +
// 65536 * blue, so the three bands here have 1, 256 and 65536. Heights below -410 start no band.
TEST_F(MapData, PaletteCases) {
  auto lines = [](std::initializer_list<std::array<int, 4>> rows) {
    std::string t;
    for (auto r : rows) t += std::to_string(r[0]) + "\t" + std::to_string(r[1]) + "\t" + std::to_string(r[2]) + "\t" + std::to_string(r[3]) + "\r\n";
    return t;
  };
  WriteAll(Map("P.PAL"), lines({{-500, 9, 9, 9}, {-410, 1, 0, 0}, {-409, 1, 0, 0}, {0, 0, 1, 0}, {8760, 0, 0, 1}, {9000, 5, 5, 5}}));
  ASSERT_TRUE(LoadTopoPalette("P.PAL", nullptr));
  EXPECT_EQ(MapCtx.TopoPalFile, "P.PAL");
  ASSERT_EQ(MapCtx.TopoBandCount, 3);
  EXPECT_EQ(MapCtx.TopoBands[0].Color, 1);
  EXPECT_EQ(MapCtx.TopoBands[0].LowHeight, -410);
  EXPECT_EQ(MapCtx.TopoBands[0].HighHeight, -1);
  EXPECT_EQ(MapCtx.TopoBands[1].Color, 256);
  EXPECT_EQ(MapCtx.TopoBands[1].HighHeight, 8999);  // the file's last line, as the format says
  EXPECT_EQ(MapCtx.TopoBands[2].Color, 65536);
  EXPECT_EQ(MapCtx.TopoBands[2].HighHeight, 8848);
  EXPECT_EQ(MapCtx.HeightColour[0], 1);
  // The colour table begins at -410, so the entry for a height is found at height + 410.
  EXPECT_EQ(MapCtx.HeightColour[8760 + 410], 65536);
  // 513 colour changes: the last sets its colour but starts no band.
  std::string many;
  for (int h = 0; h <= 512; ++h) many += std::to_string(h) + "\t" + std::to_string(h % 256) + "\t" + std::to_string(h / 256) + "\t7\r\n";
  WriteAll(Map("P.PAL"), many);
  ASSERT_TRUE(LoadTopoPalette("P.PAL", nullptr));
  EXPECT_EQ(MapCtx.TopoBandCount, 512);
  EXPECT_EQ(MapCtx.HeightColour[512 + 410], 0 + 2 * 256 + 7 * 65536);
  EXPECT_EQ(MapCtx.TopoBands[511].LowHeight, 511);
  EXPECT_EQ(MapCtx.TopoBands[511].HighHeight, 8848);
  // One band, and none.
  WriteAll(Map("P.PAL"), lines({{10, 3, 3, 3}, {20, 3, 3, 3}}));
  ASSERT_TRUE(LoadTopoPalette("P.PAL", nullptr));
  ASSERT_EQ(MapCtx.TopoBandCount, 1);
  // A band starts at the first height in the file and not at the lowest possible one. The last
  // band reaches up to 8848.
  EXPECT_EQ(MapCtx.TopoBands[0].LowHeight, 10);
  EXPECT_EQ(MapCtx.TopoBands[0].HighHeight, 8848);
  WriteAll(Map("P.PAL"), "");
  ASSERT_TRUE(LoadTopoPalette("P.PAL", nullptr));
  // An empty palette file is no error. It leaves no bands, and the values of the palette loaded
  // before are gone.
  EXPECT_EQ(MapCtx.TopoBandCount, 0);
  EXPECT_EQ(MapCtx.TopoBands[0].HighHeight, 0);
  // A damaged line ends the reading with the component's id.
  WriteAll(Map("P.PAL"), "10\t1\tx\t3\r\n");
  EXPECT_FALSE(LoadTopoPalette("P.PAL", nullptr));
  ASSERT_EQ(ShownIds().size(), 1u);
  EXPECT_EQ(ShownIds()[0], (std::vector<int32_t>{1030201}));
  EXPECT_EQ(ShownPassedOn()[0], (std::vector<int32_t>{61050400}));
  EXPECT_EQ(MapCtx.TopoBandCount, 0);
  ShownPassedOn().clear();
  EXPECT_FALSE(LoadTopoPalette("NONE.PAL", nullptr));
  EXPECT_EQ(ShownPassedOn()[0].back(), 61050100);
  // The name of the palette changes only on success, so after a missing file the earlier name is
  // still there to be used.
  EXPECT_EQ(MapCtx.TopoPalFile, "P.PAL");
}

TEST_F(MapData, CoastlineIndexes) {
  WriteAll(Map("T.MPT"), std::string(kLine1) + "\r\n");
  WriteAll(Map("BLUGREEN.PAL"), "0\t1\t2\t3\r\n");
  MapCtx.MapConfigFile = "T.MPT";
  // The frame stored in MapCtx is the one the view opens with. Its lower edge at 644400 is clamped
  // to 612000, and the close below writes the clamped value back.
  MapCtx.FrameY1 = 3600;
  MapCtx.FrameY2 = 644400;
  // D0 alone: the map works with it.
  WriteIndexes(1);
  MapView v;
  v.PaperWidth = v.PaperHeight = 2000;
  v.Aspect = 1;
  ASSERT_TRUE(OpenMapData(v, nullptr));
  EXPECT_FALSE(MapCtx.DetailSetsAvailable);
  EXPECT_EQ(ListCount(VectorIndexLists[0]), 3);
  EXPECT_FALSE(IsListRegistered(VectorIndexLists[2]));
  EXPECT_EQ(v.Y1, 3600);
  EXPECT_EQ(v.Y2, 612000);
  EXPECT_TRUE(v.Ready);
  CloseMapData(v, nullptr);
  EXPECT_EQ(MapCtx.FrameY2, 612000);
  EXPECT_FALSE(IsListRegistered(VectorIndexLists[0]));
  // D1 without D2.
  MapCtx.DetailSetsAvailable = true;
  WriteIndexes(2);
  EXPECT_FALSE(OpenMapData(v, nullptr));  // the cancelled question is a warning: not shown
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(OpenVectorSets(), 61040105);
  // The stack runs from the cause outward: the first entry was raised by the search itself, so it
  // has no passed-on id, and the two callers above it added theirs.
  EXPECT_EQ(StackPassedOn(), (std::vector<int32_t>{0, 61030800, 61030500}));
  ClearErrorStack();
  CloseMapData(v, nullptr);
  // All five.
  WriteIndexes(5);
  ShownIds().clear();
  ASSERT_TRUE(OpenMapData(v, nullptr));
  EXPECT_TRUE(MapCtx.DetailSetsAvailable);
  EXPECT_EQ(ListCount(VectorIndexLists[4]), 2);
  CloseMapData(v, nullptr);
  // An index longer than its list is refused, not cut.
  WriteAll(Map("D0.TAB"), std::string(6 * 9984 + 6, '\2'));
  EXPECT_EQ(OpenVectorSet(VectorIndexLists[0], 0), 61030901);
  EXPECT_EQ(ErrorSlot(1).passedOnId, 61030200);
  EXPECT_FALSE(IsListRegistered(VectorIndexLists[0]));
  ClearErrorStack();
  // Exactly full is still accepted, so the limit itself is a valid count.
  WriteAll(Map("D0.TAB"), std::string(6 * 9984, '\2'));
  EXPECT_EQ(OpenVectorSet(VectorIndexLists[0], 0), 0);
  EXPECT_EQ(ListCount(VectorIndexLists[0]), 9984);
}

TEST_F(MapData, CancelledStartCloseAndStartAgain) {
  WriteAll(Map("BLUGREEN.PAL"), "0\t1\t2\t3\r\n");
  WriteIndexes(5);
  // The second round starts from what the first close left behind, so a list or flag that wasn't
  // reset would show up here.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    MapView v;
    v.PaperWidth = v.PaperHeight = 2000;
    ASSERT_TRUE(OpenMapData(v, nullptr));  // no .MPT: the question is cancelled
    EXPECT_FALSE(MapCtx.ObjectTypesLoaded);
    EXPECT_EQ(MapCtx.ObjectTypes[1].DataClass, 0);
    CloseMapData(v, nullptr);
    EXPECT_FALSE(fs::exists(User("MRVMAP.MPT")));  // an empty table is never written
    EXPECT_TRUE(Shown().empty());
  }
  // A start that failed stores no frame.
  MapView empty;
  MapCtx.FrameX1 = 100;
  CloseMapData(empty, nullptr);
  EXPECT_EQ(MapCtx.FrameX1, 100);
}

TEST_F(MapData, CloseClearsLoadedFiles) {
  // Loaded files are numbered from 1, so the first name and its modified flag are in entry 1.
  MapCtx.LoadedFiles[1] = "A.PTM";
  MapCtx.LoadedFileCount = 1;
  MapCtx.FileModified[1] = true;
  // The object list is created directly, without OpenMapData. Closing has to free it whichever way
  // it came to be registered.
  ASSERT_EQ(CreateObjectArray(), 0);
  MapView v;
  CloseMapData(v, nullptr);
  EXPECT_EQ(MapCtx.LoadedFileCount, 0);
  EXPECT_EQ(MapCtx.LoadedFiles[1], "");
  EXPECT_FALSE(MapCtx.FileModified[1]);
  EXPECT_FALSE(IsListRegistered(MapObjects));
}

TEST_F(MapData, ShippedTableAndPalette) {
  const std::string data = std::string(VX_SOURCE_DIR) + "/data/map/";
  MapCtx.SourcePath = data;
  // Sends the write below to the test's folder, so the shipped table in the source tree isn't
  // changed. The second read then finds that written copy first.
  UserDataDir = dir_.Path("user");
  ASSERT_TRUE(ReadObjectTypes(nullptr, "MRVMAP.MPT"));
  // One counter for each class from 0 to 10. Index 0 collects the types not in use and isn't
  // checked.
  int classes[11] = {};
  for (int i = 1; i <= 512; ++i) classes[MapCtx.ObjectTypes[i].DataClass]++;
  for (int c = 1; c <= 10; ++c) EXPECT_GT(classes[c], 0) << c;
  for (int t : {121, 122, 123, 124, 125, 126, 127, 128, 151, 154, 223}) EXPECT_NE(MapCtx.ObjectTypes[t].DataClass, 0) << t;
  EXPECT_EQ(MapCtx.ObjectTypes[1].GermanName, "K\xFCstenlinie");
  const auto shipped = MapCtx.ObjectTypes;
  ASSERT_EQ(WriteObjectTypes("MRVMAP.MPT"), 0);
  ASSERT_TRUE(ReadObjectTypes(nullptr, "MRVMAP.MPT"));
  for (int i = 1; i <= 512; ++i) {
    EXPECT_EQ(MapCtx.ObjectTypes[i].EnglishName, shipped[i].EnglishName) << i;
    EXPECT_EQ(MapCtx.ObjectTypes[i].DataClass, shipped[i].DataClass) << i;
    EXPECT_EQ(MapCtx.ObjectTypes[i].ShowTo, shipped[i].ShowTo) << i;
    EXPECT_EQ(MapCtx.ObjectTypes[i].LabelColor, shipped[i].LabelColor) << i;
  }
  ASSERT_TRUE(LoadTopoPalette("BLUGREEN.PAL", nullptr));
  EXPECT_GE(MapCtx.TopoBandCount, 10);
  EXPECT_EQ(MapCtx.TopoBands[0].LowHeight, -410);
  EXPECT_EQ(MapCtx.TopoBands[MapCtx.TopoBandCount - 1].HighHeight, 8848);
  // A colour of 0 is black and also what an unfilled entry would hold, so a gap in the palette
  // shows up as 0.
  for (int h = kLowestHeight; h <= kHighestHeight; ++h) EXPECT_NE(MapCtx.HeightColour[h - kLowestHeight], 0) << h;
}

// The legend writes a label beside a band only where the band begins at one of its heights:
// the shipped palette must begin its bands there, or the legend is a column of bare cells.
TEST_F(MapData, ShippedPaletteBandsCarryLegendLabels) {
  MapCtx.SourcePath = std::string(VX_SOURCE_DIR) + "/data/map/";
  ASSERT_TRUE(LoadTopoPalette("BLUGREEN.PAL", nullptr));
  const int32_t n = MapCtx.TopoBandCount;
  ASSERT_GE(n, 20);
  EXPECT_EQ(MapCtx.TopoBands[0].LowHeight, kLowestHeight);
  std::vector<std::string> labels;
  // Starts at 1 because band 0 begins at the lowest height, -410, which isn't asked to be a legend
  // height. The first label therefore belongs to band 1.
  for (int32_t i = 1; i < n; ++i) {
    const TopoBand &b = MapCtx.TopoBands[static_cast<size_t>(i)];
    EXPECT_TRUE(IsLegendHeight(b.LowHeight)) << "band " << i << " begins at " << b.LowHeight;
    labels.push_back(LegendLabel(b.LowHeight));
    EXPECT_NE(b.Color, MapCtx.TopoBands[static_cast<size_t>(i - 1)].Color) << i;
  }
  EXPECT_EQ(labels.front(), "-400");
  EXPECT_EQ(labels[1], "0");
  EXPECT_EQ(labels[2], "100");
  EXPECT_EQ(labels.back(), "8750");
  // The ramp runs from deep blue through green and brown up to white.
  auto rgb = [](int32_t c) { return std::array<int, 3>{c & 255, (c >> 8) & 255, (c >> 16) & 255}; };
  // Band 2 begins at height 0, as its label above shows, so it is the first colour on land.
  const auto sea = rgb(MapCtx.TopoBands[0].Color), low = rgb(MapCtx.TopoBands[2].Color);
  const auto top = rgb(MapCtx.TopoBands[static_cast<size_t>(n - 1)].Color);
  EXPECT_GT(sea[2], sea[0] + 60);
  EXPECT_GT(low[1], low[0] + 40);
  EXPECT_GE(std::min({top[0], top[1], top[2]}), 245);
}

// A read that fails part-way is no end of the object-type file: the types before it are not the
// table, and the close would write them over the file as if they were. The box keeps the disk's
// answer.
TEST_F(MapData, AnObjectTypeFileReadOnlyInPartIsNotLoaded) {
  std::string file;
  // A long file with all 512 types, so that a read can fail after many lines have already been
  // taken in. The last type then tells whether the table is complete.
  for (int n = 1; n <= 512; ++n)
    file += std::to_string(n) + ";1;Type" + std::to_string(n) + "#Typ;Line;1;FF;0;0;10;;0;0;;0;0;0;0;1;0;10;\r\n";
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    int cut = 0;
    const int points = vxkill::FailAtEachRead(
        [&] {
          // The file and the recorded errors are set up again for each failing point, as the check
          // after it counts just the errors of that one attempt.
          WriteAll(Map("T.MPT"), file);
          ShownIds().clear();
          ShownCauseIoResults().clear();
          ClearErrorStack();
        },
        [] { return ReadObjectTypes(nullptr, "T.MPT") ? 0 : 1; },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          EXPECT_FALSE(ErrorPending());
          // Loaded (and so written back at the close) only whole.
          if (MapCtx.ObjectTypesLoaded) {
            // A loaded table has to reach the last type. One that ends earlier would be written
            // back at the close and lose the rest.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(MapCtx.ObjectTypes[512].EnglishName, "Type512");
            return;
          }
          // A read that fails after the opening is told.
          if (point > 1) {
            EXPECT_EQ(result, 1);
            ASSERT_EQ(ShownIds().size(), 1u);
            // Other ids come from failures before the lines are read. Only this one stands for a
            // read that stopped part-way, and those are counted.
            if (ShownIds()[0].front() != 61012301) return;
            ++cut;
            // The details keep the disk's answer.
            EXPECT_EQ(ShownCauseIoResults()[0], OsErrorFromErrno(err));
          }
        },
        err);
    // These two counts keep the test from passing emptily: enough reads were made to fail, and at
    // least one of them failed in the middle of the file.
    EXPECT_GT(points, 3);
    EXPECT_GT(cut, 0);  // reads part-way
  }
}

}  // namespace
