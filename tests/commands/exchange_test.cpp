// Tables other programs wrote, read and changed here through typed commands: lower-case
// field names, other writers' empty markers, values from text files converted on APPEND,
// COPY TO that never leaves half a table under its name, and indexes left unfinished or in
// the older number-key layout built again.
#include "commands/hdapp4.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/HDStruct.h"
#include "tests/commands/exchange_testutil.h"
#include "tests/commands/hdapp4_testutil.h"

namespace comtest {
namespace {

class ExchangeTest : public ExchangeFixture {
 protected:
  // GDAL's way of writing: lower-case names; the second record holds its empty markers.
  void MakeForeign() {
    std::vector<RawField> f = {{"name", 'C', 8, 0}, {"year", 'N', 4, 0}, {"born", 'D', 8, 0},
                               {"qty", 'N', 6, 2},  {"ok", 'L', 1, 0}};
    tabletest::WriteBytes(dir_ / "foreign.dbf",
                          tabletest::BuildDbf(f, {Rec(f, {"Ant", "1950", "20000101", "1.50", "T"}),
                                                  Rec(f, {"Bee", "****", "00000000", "******", "?"}),
                                                  Rec(f, {"Cow", "1880", "19991231", "2.00", "F"})}));
  }
};

// Field names match whatever case was typed or stored; listings show them as stored.
TEST_F(ExchangeTest, LowerCaseNamesAndEmptyMarkersRead) {
  MakeForeign();
  ASSERT_EQ(Run("USE FOREIGN"), 0);
  ASSERT_EQ(Run("LIST name, YEAR FOR year > 1900 TO OUT.TXT"), 0);
  EXPECT_EQ(ReadLines(dir_ / "OUT.TXT"), (std::vector<std::string>{"RECNO\tNAME\tYEAR\t", "1  \tAnt\t1950\t"}));
  ASSERT_EQ(Run("LIST TO ALL.TXT"), 0);
  std::vector<std::string> all = ReadLines(dir_ / "ALL.TXT");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], "RECNO\tname\tyear\tborn\tqty\tok\t");
  EXPECT_EQ(all[2], "2  \tBee\t0\t\t0\t0\t") << "the markers read as empty, as blanks do";

  struct Case {
    const char *condition;
    double count;
  } cases[] = {{"YEAR > 1900", 1}, {"Year = 0", 1}, {"QTY > 1", 2}, {"QTY = 0", 1}, {"BORN = ''", 1}, {"born <> ''", 2},
               {"OK", 1}};
  ASSERT_EQ(Run("DEFINE N N"), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.condition);
    ASSERT_EQ(Run(std::string("COUNT TO N FOR ") + c.condition), 0);
    EXPECT_EQ(Value("N"), c.count);
  }
  ASSERT_EQ(Run("REPLACE Year WITH 2001 FOR NAME = 'Bee'"), 0);
  ASSERT_EQ(Run("COUNT TO N FOR YEAR > 2000"), 0);
  EXPECT_EQ(Value("N"), 1);
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  area = nullptr;
  EXPECT_EQ(bulktest::ReadTable(dir_ / "foreign.dbf").fields[1], "year,N,4,0") << "the stored name stays";
}

// Values of a text file are stored as REPLACE stores them; what cannot be converted is left
// blank and named by line and field in a notice, the records are added all the same.
TEST_F(ExchangeTest, AppendFromTextConvertsEachValue) {
  std::vector<RawField> f = {{"NAME", 'C', 5, 0}, {"QTY", 'N', 6, 2}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}};
  tabletest::WriteBytes(dir_ / "T.DBF", tabletest::BuildDbf(f, {}));
  struct Case {
    const char *line;
    const char *stored;  // the record without its mark
  } cases[] = {
      {"Ant,\"1,5\",20240131,T", "Ant    1.5020240131T"},
      {"Bee,abc,notadate,maybe", "Bee              "},           // three values blanked
      {"Cow,-2.25,31.01.2024,n", "Cow   -2.2520240131F"},
      {"Dog,********,00000000,", "Dog              "},           // other writers' empty values
      {"Eel,123456,20240230,yes", "Eel                T"},        // too wide, no such day
      // Dates as spreadsheets write them (YYYY-MM-DD) are read; other shapes are not guessed.
      {"Fly,2.25,2024-03-05,T", "Fly    2.2520240305T"},
      {"Gnat,,2024-02-30,", "Gnat"},                             // no such day
      {"Hare,,2024-3-5,", "Hare"},                               // not the whole form
      {"Jay,,\" 2000-02-29 \",F", "Jay        20000229F"},
      {"Kite,,2024-03-05T10:00,", "Kite"},
  };
  std::string text;
  for (const Case &c : cases) text += std::string(c.line) + "\r\n";
  WriteFile("in.txt", text);
  DateType = 6;  // DD.MM.YYYY
  ASSERT_EQ(Run("USE T"), 0);
  ClearErrorStack();
  EXPECT_EQ(Run("APPEND CDF FROM in.txt"), 0) << "a notice, no failure";
  EXPECT_EQ(ShownErrors(), (std::vector<std::string>{"2: QTY, BORN, OK; 5: QTY, BORN; 7: BORN; 8: BORN; 10: BORN"}));
  EXPECT_FALSE(ErrorPending());
  ShownErrors().clear();
  bulktest::TableBytes t = bulktest::ReadTable(dir_ / "T.DBF");
  ASSERT_EQ(t.records.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string want = cases[i].stored;
    want.resize(20, ' ');
    EXPECT_EQ(t.records[i].substr(1), want) << cases[i].line;
  }
  // Every later command reads the values.
  ASSERT_EQ(Run("DEFINE N N"), 0);
  ASSERT_EQ(Run("COUNT TO N FOR QTY < 0"), 0);
  EXPECT_EQ(Value("N"), 1);

  // SDF: fixed columns, the same conversion.
  WriteFile("in.sdf", "Fox     1,520240229T\r\nGnu  xx    20240229X\r\n");
  EXPECT_EQ(Run("APPEND SDF FROM in.sdf"), 0);
  EXPECT_EQ(ShownErrors(), (std::vector<std::string>{"2: QTY, OK"}));
  t = bulktest::ReadTable(dir_ / "T.DBF");
  ASSERT_EQ(t.records.size(), std::size(cases) + 2);
  EXPECT_EQ(t.records[std::size(cases)], " Fox    1.5020240229T");
  EXPECT_EQ(t.records[std::size(cases) + 1], " Gnu        20240229 ");
  ASSERT_EQ(Run("LIST TO OUT.TXT"), 0);
  EXPECT_EQ(ReadLines(dir_ / "OUT.TXT").size(), std::size(cases) + 3);
}

// A copy cut short leaves nothing under the target's name and no temporary file; a whole copy
// with memos lands under its name with its memo file.
TEST_F(ExchangeTest, CopyToIsBuiltUnderATemporaryName) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  for (int point : {rpAppendWrite, rpRecordsCopied}) {
    SCOPED_TRACE(point);
    static int s_point = 0;
    s_point = point;
    RewriteFaultHook = [](int p) { return p == s_point; };
    EXPECT_NE(Run("COPY TO PART"), 0);
    RewriteFaultHook = [](int) { return false; };
    ClearErrorStack();
    EXPECT_FALSE(fs::exists(dir_ / "PART.DBF"));
    EXPECT_FALSE(fs::exists(dir_ / "$$$CPY.DBF"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->recordCount, 8) << "the source is open again";
  }
  ASSERT_EQ(Run("COPY TO PART FOR AGE > 40"), 0);
  EXPECT_EQ(bulktest::ReadTable(dir_ / "PART.DBF").records.size(), 4u);
  EXPECT_FALSE(fs::exists(dir_ / "$$$CPY.DBF"));
}

// An index a killed rebuild left unfinished is built again in place by INDEX ON, without the
// question; one of the older number-key layout is refused on opening and built again too.
TEST_F(ExchangeTest, UnfinishedAndOlderIndexesAreBuiltAgain) {
  MakePeople();
  ASSERT_EQ(Run("USE PEOPLE"), 0);
  struct Case {
    const char *what;
    const char *key;
    std::vector<std::pair<size_t, uint8_t>> edits;  // bytes changed after the build
    int32_t refusedWith;                            // id of SET INDEX on the changed file
  } cases[] = {{"unfinished", "CITY", {{0, 0xFF}, {1, 0x0F}}, 21020401},
               {"older number keys", "AGE", {{1027, 0}}, 21021801}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = std::string("BY") + c.key;
    ASSERT_EQ(Run(std::string("INDEX ON ") + c.key + " TO " + file), 0);
    ASSERT_EQ(Run("FREE"), 0);
    std::vector<uint8_t> b = tabletest::ReadBytes(dir_ / (file + ".FIX"));
    for (const auto &[at, value] : c.edits) b[at] = value;
    tabletest::WriteBytes(dir_ / (file + ".FIX"), b);
    EXPECT_NE(Run("SET INDEX TO " + file), 0);
    EXPECT_TRUE(bulktest::OnStack(c.refusedWith));
    ClearErrorStack();
    MsgBoxAnswer = 2;  // a question would be cancelled
    ASSERT_EQ(Run(std::string("INDEX ON ") + c.key + " TO " + file), 0);
    ASSERT_NE(area->masterIndex, nullptr);
    EXPECT_EQ(area->masterIndex->header.signature, kIndexFinished);
    EXPECT_EQ(area->masterIndex->header.keyLayout, kNumericKeyLayout);
    ASSERT_EQ(Run("FREE"), 0);
    ASSERT_EQ(Run("SET INDEX TO " + file), 0);
    ASSERT_EQ(Run("FREE"), 0);
  }
  // Negative and very wide numbers are found through the rebuilt number index.
  std::vector<RawField> f = {{"V", 'N', 14, 2}};
  tabletest::WriteBytes(dir_ / "NUMS.DBF",
                        tabletest::BuildDbf(f, {Rec(f, {"-5.00"}), Rec(f, {"12345678901.00"}), Rec(f, {"0.50"}),
                                                Rec(f, {"-123456789.25"})}));
  ASSERT_EQ(Run("USE NUMS"), 0);
  ASSERT_EQ(Run("INDEX ON V TO BYV"), 0);
  EchoLines().clear();
  ASSERT_EQ(Run("LIST V"), 0);
  ASSERT_EQ(EchoLines().size(), 5u);
  EXPECT_EQ(EchoLines()[1].substr(0, 1), "4");
  EXPECT_EQ(EchoLines()[4].substr(0, 1), "2");
}

}  // namespace
}  // namespace comtest
