// Program statements on tables: small programs over fixture tables, with the tables read
// back by python3-dbfread and GDAL's ogrinfo where the effect is on the file.
#include <cstring>

#include "commands/hdapp4.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/HDStruct.h"
#include "tests/commands/HDPrg_testutil.h"
#include "tests/commands/hdapp4_testutil.h"

namespace {

namespace fs = std::filesystem;
using prgtest::ReportLines;
using tabletest::BuildDbf;
using tabletest::RawField;
using tabletest::WriteBytes;

class ProgramTableTest : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    InitIndexBuilding();
    InstallAppendHooks();
    savedProgress_ = IndexProgressHooks;
    savedQuestion_ = IndexExistsQuestionHook;
    savedIndexCount_ = IndexCount;
    MakePeople();
  }
  void TearDown() override {
    IndexProgressHooks = savedProgress_;
    IndexExistsQuestionHook = savedQuestion_;
    IndexCount = savedIndexCount_;
    StartCountHook_Set(nullptr);
    AskFileHook_Set(nullptr);
    ProgramTest::TearDown();
  }

  // Runs text as T.PRF with the fixture's current table and the given buffer; errors are
  // captured into LASTERROR when capture is set.
  uint8_t Prg(const std::string &text, uint8_t *&buffer, bool capture = false, std::string *report = nullptr) {
    WriteFile("T.PRF", (capture ? "#ERROR OFF\n" : "") + text);
    HProgram prog;
    std::string err;
    NExType *filter = nullptr;
    const uint8_t r = InterpretProgram(prog, "T.PRF", area, buffer, filter, "", &memo, err, false, true, false,
                                       false, false);
    if (report) *report = err;
    if (r == 1 && !report) ADD_FAILURE() << err;
    return r;
  }
  uint8_t Prg(const std::string &text, bool capture = false, std::string *report = nullptr) {
    uint8_t *buffer = nullptr;
    return Prg(text, buffer, capture, report);
  }
  // LASTERROR after a captured run of text.
  std::string Captured(const std::string &text) {
    EXPECT_EQ(Prg(text, true), 0) << text;
    return Sym("LASTERROR");
  }

  void CloseAll() {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    area = nullptr;
  }

  // The table as python3-dbfread reads it: the field names, the live records in file
  // order, then the deleted ones marked "*". Empty when dbfread is missing.
  std::string Dbfread(const std::string &name) {
    std::string out;
    if (tabletest::RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, out) != 0) return "<no dbfread>";
    const char *script =
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp437')\n"
        "print(','.join(t.field_names))\n"
        "for r in t: print('|'.join(str(v) for v in r.values()))\n"
        "for r in t.deleted: print('*' + '|'.join(str(v) for v in r.values()))\n";
    EXPECT_EQ(tabletest::RunProgram({"/usr/bin/python3", "-c", script, Path(name)}, out), 0) << out;
    return out;
  }
  static bool NoDbfread(const std::string &s) { return s == "<no dbfread>"; }

  IndexProgressService savedProgress_{};
  IndexExistsQuestionFn savedQuestion_ = nullptr;
  int32_t savedIndexCount_ = 0;
};

const std::string kPeopleFields = "NAME,AGE,WEIGHT,CITY\n";

// A walk by SKIP and JNEOF, an index built by INDEX and searched by FIND, a record
// appended with APB and FLSH and one marked with SETD.
TEST_F(ProgramTableTest, WalkIndexFindAppendAndMark) {
  ASSERT_EQ(Prg("FILE PEOPLE,1\n"
                "DEFINE N,I,1041,,0\n"
                "DEFINE W,N,1041,,0\n"
                "RESET\n"
                ":LOOP\n"
                "INC N\n"
                "MOV W,W+AGE\n"
                "SKIP\n"
                "JNEOF LOOP\n"
                "INDEX NAME,BYNAME,O\n"
                "FIND 'EMIL'\n"
                "JNF MISSING\n"
                "MOV AGE,9\n"
                "FLSH\n"
                ":MISSING\n"
                "APB\n"
                "MOV NAME,'Ivo'\n"
                "MOV AGE,7\n"
                "FLSH\n"
                "SETD\n"),
            0);
  EXPECT_EQ(Sym("N"), "8");
  EXPECT_EQ(Sym("W"), "334");
  EXPECT_TRUE(fs::exists(dir_ / "BYNAME.FIX"));
  CloseAll();
  const std::string t = Dbfread("PEOPLE.DBF");
  if (NoDbfread(t)) GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(t, kPeopleFields +
                   "Anna|34|61.5|Bonn\nBert|51|80.25|Berlin\nDora|65|70.0|Kiel\nEmil|9|30.1|\n"
                   "Fritz|42|90.0|Berlin\nGerd|19|75.75|Bonn\nHanna|88|50.0|Kiel\n"
                   "*Cleo|27|55.0|Bonn\n*Ivo|7|None|\n");
  EXPECT_EQ(bulktest::GdalCount(dir_ / "PEOPLE.DBF"), 9);
}

// Each record APB and APR append is reported once; a failed append is not.
TEST_F(ProgramTableTest, AppendsAreReportedOneByOne) {
  static int appended = 0;
  appended = 0;
  RecordAppendedHook = [] { ++appended; };
  ASSERT_EQ(Prg("FILE PEOPLE,1\nAPB\nMOV NAME,'Ivo'\nAPR\nAPR\n"), 0);
  EXPECT_EQ(appended, 3);
  std::string report;
  EXPECT_EQ(Prg("FILE\nAPR\n", false, &report), 1) << "no table: nothing appended";
  EXPECT_EQ(appended, 3);
}

// SKIP on the last record sets EOF, keeps the record, and JNEOF does not jump.
TEST_F(ProgramTableTest, SkipOnTheLastRecord) {
  ASSERT_EQ(Prg("FILE PEOPLE\n"
                "DEFINE J,I,1041,,0\n"
                "DEFINE R,C,1041,,\n"
                "GO 8\n"
                "SKIP\n"
                "JNEOF AWAY\n"
                "MOV J,1\n"
                ":AWAY\n"
                "MOV R,NAME\n"),
            0);
  EXPECT_EQ(Sym("J"), "1");
  EXPECT_EQ(Sym("R"), "Hanna");
}

// The statements' own errors and the edge cases that set none.
TEST_F(ProgramTableTest, ErrorsAndQuietCases) {
  struct Case {
    std::string program;
    std::string lastError;
  } cases[] = {
      {"FILE PEOPLE,128\n", "4207"},
      {"FILE PEOPLE,X\n", "4207"},
      {"FILE NOSUCH\n", "4205"},
      {"FILE PEOPLE,1\nSLF 128\n", "6903"},
      {"FILE PEOPLE,1\nSLF 0\n", "6903"},
      {"FILE PEOPLE,1\nSLF 129\n", "6903"},
      {"FILE PEOPLE,1\nSLF 2\n", "6903"},
      {"FILE PEOPLE,1\nSLF ONE\n", "6902"},
      {"TSK 251\n", "7503"},
      {"TSK 0\n", "7503"},
      {"TSK 249\n", "7503"},
      {"OPEN PEOPLE,256\n", "3302"},
      {"OPEN PEOPLE,-1\n", "3302"},
      {"OPEN PEOPLE,1.5\n", "3302"},
      {"FILE PEOPLE\nFIND 'Anna'\n", "1101"},
      {"FIND 'Anna'\n", "1105"},
      {"SKIP\n", "4303"},
      {"RESET\n", "2101"},
      {"FLSH\n", "4901"},
      {"FILE PEOPLE\nFLSH\n", "4902"},
      {"APR\n", "4801"},
      {"APB\n", "0"},
      {"CLR\n", "8901"},
      {"SETD\n", "3401"},
      {"QDEL\n", "3601"},
      {"FILE PEOPLE\nGO 0\n", "2605"},
      {"FILE PEOPLE\nGO 1.5\n", "2604"},
      {"FILE PEOPLE\nDLDB\n", "0"},
      {"CRDB\n", "15201"},
      {"XCHI\n", "14901"},
      {"INDANC\n", "16901"},
      {"FILE PEOPLE\nINDANCGO\n", "17001"},
      {"SFLT AGE>1\n", "5601"},
      {"CPY X\n", "5401"},
      {"FILE PEOPLE\nCPY\n", "5402"},
      {"PCK\n", "5501"},
      {"FILE PEOPLE\nADDFLD X,C,2\nOPEN PEOPLE\nADDFLD Y,C,2\n", "3802"},
      {"FILE PEOPLE\nFLDD X,S\n", "7403"},
      {"FFL\n", "5201"},
      {"AFL\n", "5301"},
      {"DFL\n", "6201"},
      {"CHB\n", "10601"},
      {"FILE PEOPLE\nCHB\n", "10602"},
      {"FLDEXS NAME\n", "3901"},
      {"GFN NAME,X\n", "15401"},
      {"POPL X\n", "14601"},
  };
  for (const Case &c : cases) {
    area = nullptr;
    EXPECT_EQ(Captured(c.program), c.lastError) << c.program;
    CloseAll();
  }
}

// INDEX on an empty table does nothing and sets no error.
TEST_F(ProgramTableTest, IndexOnAnEmptyTable) {
  WriteBytes(dir_ / "EMPTY.DBF", BuildDbf({{"NAME", 'C', 8, 0}}, {}));
  EXPECT_EQ(Captured("FILE EMPTY\nINDEX NAME,EMPTYIX,O\nFIND 'A'\n"), "0");
  EXPECT_FALSE(fs::exists(dir_ / "EMPTYIX.FIX"));
}

// A base table filed into slot 1, another table, then SLF 1: the base table is current
// with the record it had.
TEST_F(ProgramTableTest, BaseTableComesBackWithItsRecord) {
  WriteBytes(dir_ / "OTHER.DBF", BuildDbf({{"CODE", 'C', 4, 0}}, {" AAAA", " BBBB"}));
  WorkArea *base = nullptr;
  ASSERT_EQ(OpenTable("PEOPLE", base, true, true, nullptr, 0, 2), 0);
  area = base;
  std::vector<uint8_t> mine(static_cast<size_t>(base->recordLength) + 1, ' ');
  uint8_t *buffer = mine.data();
  ASSERT_EQ(Prg("DEFINE R,C,1041,,\n"
                "DEFINE C,C,1041,,\n"
                "FILE PEOPLE,1\n"
                "GO 2\n"
                "FILE OTHER,2\n"
                "GO 2\n"
                "MOV C,CODE\n"
                "SLF 1\n"
                "MOV R,NAME\n"
                "SLF 2\n",
                buffer),
            0);
  EXPECT_EQ(Sym("R"), "Bert");
  EXPECT_EQ(Sym("C"), "BBBB");
  // After the run the caller's table and buffer are back, with the record of the table.
  EXPECT_EQ(area, base);
  EXPECT_EQ(buffer, mine.data());
  EXPECT_EQ(std::string(reinterpret_cast<char *>(mine.data()) + 1, 4), "Bert");
}

// A slot whose table was closed, or whose area took another table, is empty (6903), and
// a run that closed everything still hands the caller its table back.
TEST_F(ProgramTableTest, StaleSlotsAreEmpty) {
  WriteBytes(dir_ / "OTHER.DBF", BuildDbf({{"CODE", 'C', 4, 0}}, {" AAAA"}));
  EXPECT_EQ(Captured("FILE PEOPLE,1\nFILE\nSLF 1\n"), "6903");
  CloseAll();
  EXPECT_EQ(Captured("FILE PEOPLE,1\nFILE OTHER\nSLF 1\n"), "6903");
  CloseAll();
  EXPECT_EQ(Captured("FILE PEOPLE,1\nCLA\nSLF 1\n"), "6903");
  CloseAll();

  WorkArea *start = nullptr;
  ASSERT_EQ(OpenTable("OTHER", start, false, true, nullptr, 0, 2), 0);
  area = start;
  std::vector<uint8_t> mine(static_cast<size_t>(start->recordLength) + 1, ' ');
  uint8_t *buffer = mine.data();
  ASSERT_EQ(Prg("FILE PEOPLE,1\nGO 3\nCLA\n", buffer), 0);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->fileName.substr(area->fileName.size() - 9), "OTHER.DBF");
  EXPECT_EQ(buffer, mine.data());
}

// FCREA: the new table gets a buffer of its own record length, longer than the old one.
TEST_F(ProgramTableTest, CreatedTableGetsItsOwnBuffer) {
  WriteBytes(dir_ / "TINY.DBF", BuildDbf({{"T", 'C', 1, 0}}, {" x"}));
  ASSERT_EQ(Prg("FILE TINY\nGO 1\nFCREA FRESH\nAPB\nMOV KEYFLD,1234567890\nFLSH\nAPB\nMOV KEYFLD,5\nFLSH\n"), 0);
  CloseAll();
  const std::string t = Dbfread("FRESH.DBF");
  if (NoDbfread(t)) GTEST_SKIP() << "python3-dbfread missing";
  EXPECT_EQ(t, "KEYFLD\n1234567890\n5\n");
  EXPECT_EQ(bulktest::GdalCount(dir_ / "FRESH.DBF"), 2);
}

// FCREA of a table that is there shows its field list; left as it was (OK with no change, or
// not saved: Cancel, Esc, its frame's close) the program goes on and the table is untouched.
// A new one is made without the list.
TEST_F(ProgramTableTest, CreateOfATableThereLeftAsItWasGoesOn) {
  const FieldListEditorFn saved = FieldListEditorHook;
  static int shown = 0;
  const std::string before = comtest::ReadText(dir_ / "PEOPLE.DBF");
  const FieldListEditorFn ways[] = {
      [](void *, const std::string &, int32_t, std::string &, bool &changed) { return ++shown, changed = false, true; },
      [](void *, const std::string &, int32_t, std::string &, bool &) { return ++shown, false; },
  };
  for (const FieldListEditorFn way : ways) {
    SCOPED_TRACE(way == ways[0] ? "OK with no change" : "left unsaved");
    shown = 0;
    FieldListEditorHook = way;
    std::string report;
    EXPECT_EQ(Prg("FCREA PEOPLE\nTXT.CR GOES.TXT\nTXT.CL\n", false, &report), 0) << report;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(fs::remove(dir_ / "GOES.TXT"));
    EXPECT_FALSE(ErrorPending());
    CloseAll();
    EXPECT_EQ(comtest::ReadText(dir_ / "PEOPLE.DBF"), before);
    EXPECT_FALSE(fs::exists(dir_ / "PEOPLE.~DBF1"));
    EXPECT_EQ(Prg("FCREA NEWT\n"), 0);
    EXPECT_EQ(shown, 1);
    CloseAll();
    EXPECT_TRUE(fs::exists(dir_ / "NEWT.DBF"));
    fs::remove(dir_ / "NEWT.DBF");
  }
  FieldListEditorHook = saved;
}

// ADDF and ADDR append to another table and leave the current table open and usable.
TEST_F(ProgramTableTest, AppendToAnotherTableKeepsTheCurrentOne) {
  WriteBytes(dir_ / "AGES.DBF", BuildDbf({{"AGE", 'N', 3, 0}, {"NAME", 'C', 12, 0}}, {}));
  ASSERT_EQ(Prg("DEFINE N,I,1041,,0\n"
                "FILE PEOPLE\n"
                "SFLT AGE>50\n"
                "ADDF AGES\n"
                "CFLT\n"
                "RESET\n"
                ":L\n"
                "INC N\n"
                "SKIP\n"
                "JNEOF L\n"),
            0);
  EXPECT_EQ(Sym("N"), "8");
  CloseAll();
  const std::string t = Dbfread("AGES.DBF");
  if (NoDbfread(t)) GTEST_SKIP() << "python3-dbfread missing";
  EXPECT_EQ(t, "AGE,NAME\n51|Bert\n65|Dora\n88|Hanna\n");
}

// An index swap the run did not undo is undone at the end; the index the run wrote through
// keeps a header that opens with the record-count check.
TEST_F(ProgramTableTest, ExchangedIndexIsGivenBack) {
  ASSERT_EQ(Prg("FILE PEOPLE\n"
                "INDEX NAME,BYNAME,O\n"
                "XCHI\n"
                "APB\n"
                "MOV NAME,'Aaron'\n"
                "FLSH\n"),
            0);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->masterIndex, nullptr);
  EXPECT_EQ(area->secondIndex, nullptr);
  EXPECT_EQ(area->recordCount, 9);
  IndexHandle *ix = nullptr;
  NExType *key = nullptr;
  ASSERT_EQ(OpenAreaIndex(area, ix, key, true, false, "BYNAME.FIX", false, true), 0) ;
  // The appended record went into the exchanged index.
  int32_t entries = 0;
  bool nine = false;
  for (int32_t r = 0; IndexNext(ix, r) == 0 && r != 0;) {
    ++entries;
    nine = nine || r == 9;
  }
  EXPECT_EQ(entries, 9);
  EXPECT_TRUE(nine);
  CloseAreaIndex(area, ix, key, true, true);
}

// CHBI marks the records of open tables in the current folder only.
TEST_F(ProgramTableTest, FolderDeleteStaysInTheFolder) {
  fs::create_directories(dir_ / "SUB");
  WriteBytes(dir_ / "SUB" / "OTHER.DBF", BuildDbf({{"CODE", 'C', 4, 0}}, {" AAAA", " BBBB"}));
  WorkArea *elsewhere = nullptr;
  ASSERT_EQ(OpenTable(Path("SUB/OTHER"), elsewhere, true, false, nullptr, 0, 2), 0);
  EXPECT_EQ(Captured("FILE PEOPLE\nCHBI\n"), "0");
  CloseAll();
  const std::string here = Dbfread("PEOPLE.DBF");
  if (NoDbfread(here)) GTEST_SKIP() << "python3-dbfread missing";
  EXPECT_EQ(here.find("\nAnna"), std::string::npos);
  EXPECT_NE(here.find("*Anna"), std::string::npos);
  EXPECT_EQ(Dbfread("SUB/OTHER.DBF"), "CODE\nAAAA\nBBBB\n");
}

// MFN takes only names other readers take; on a base table it does nothing.
TEST_F(ProgramTableTest, RenameFieldKeepsNamesReadable) {
  EXPECT_EQ(Captured("FILE PEOPLE\n"
                     "MFN NAME,FULL_NAME1\n"
                     "MFN AGE,ELEVENCHARS\n"
                     "MFN AGE,WEIGHT\n"
                     "MFN AGE,1AGE\n"
                     "MFN AGE,A-B\n"
                     "MFN CITY,town\n"),
            "0");
  CloseAll();
  EXPECT_EQ(Captured("OPEN PEOPLE\nMFN WEIGHT,MASS\n"), "0");
  CloseAll();
  const std::string t = Dbfread("PEOPLE.DBF");
  if (NoDbfread(t)) GTEST_SKIP() << "python3-dbfread missing";
  EXPECT_EQ(t.substr(0, t.find('\n')), "FULL_NAME1,AGE,WEIGHT,TOWN");
  const std::string gdal = bulktest::GdalListing(dir_ / "PEOPLE.DBF");
  EXPECT_NE(gdal.find("FULL_NAME1: String (12.0)"), std::string::npos) << gdal;
  EXPECT_NE(gdal.find("TOWN: String (10.0)"), std::string::npos) << gdal;
}

// Field statements: FLDD texts, GFN, FLDEXS, the field list and its limits.
TEST_F(ProgramTableTest, FieldStatements) {
  WriteBytes(dir_ / "GOODS.DBF", BuildDbf({{"NAME", 'C', 8, 0}, {"PRICE", 'N', 10, 2}, {"DAY", 'D', 8, 0}}, {}));
  ASSERT_EQ(Prg("DEFINE A,C,1041,,\nDEFINE B,C,1041,,\nDEFINE Z,C,1041,,x\nDEFINE M,C,1041,,x\n"
                "DEFINE NF,I,1041,,0\nDEFINE NG,I,1041,,0\nDEFINE NE,I,1041,,0\n"
                "FILE GOODS\nFLDD 2,A\nFLDD 1,B\nFLDD 0,Z\nFLDD -1,M\nGFN PRICE,NF\nGFN NOSUCH,NG\n"
                "FLDEXS DAY\nJNE NO\nMOV NE,1\n:NO\n"),
            0);
  EXPECT_EQ(Sym("A"), "PRICE,N,10,2");
  EXPECT_EQ(Sym("B"), "NAME,C,8,");
  EXPECT_EQ(Sym("Z"), "");
  EXPECT_EQ(Sym("M"), "");
  EXPECT_EQ(Sym("NF"), "2");
  EXPECT_EQ(Sym("NG"), "0");
  EXPECT_EQ(Sym("NE"), "1");

  std::string many;
  for (int i = 1; i <= 251; ++i) many += "AFL F" + std::to_string(i) + "\n";
  EXPECT_EQ(Captured(many), "5302");

  HProgram prog;
  CompileResult cr;
  ASSERT_TRUE(Compile(prog, "FILE GOODS\nFFL\nAFL NAME\nDFL PRICE\nDFL NAME\nAFL X\n", cr));
  std::string err;
  ASSERT_EQ(RunIn(prog, err), 0) << err;
  EXPECT_EQ(prog.fieldList, (std::vector<std::string>{"DAY", "NAME", "X"}));
}

// Record copies: CRDB/DLDB, SAVEREC/RESTREC, QDEL, CLR and POB.
TEST_F(ProgramTableTest, RecordCopiesAndQueries) {
  ASSERT_EQ(Prg("DEFINE A,C,1041,,\nDEFINE B,C,1041,,\nDEFINE D,I,1041,,0\nDEFINE P,I,1041,,0\n"
                "DEFINE Q,I,1041,,0\n"
                "FILE PEOPLE\nGO 1\nCRDB\nSAVEREC\nGO 2\nDLDB\nMOV A,NAME\nGO 4\nRESTREC\nMOV B,NAME\n"
                "GO 3\nQDEL\nJNE X1\nMOV D,1\n:X1\nPOB PEOPLE\nJNE X2\nMOV P,1\n:X2\nPOB NOSUCH\nJE X3\nMOV Q,1\n:X3\n"
                "CLR\n"),
            0);
  EXPECT_EQ(Sym("A"), "Anna");
  EXPECT_EQ(Sym("B"), "Anna");
  EXPECT_EQ(Sym("D"), "1");
  EXPECT_EQ(Sym("P"), "1");
  EXPECT_EQ(Sym("Q"), "1");
}

// A filter and a field list shape a copy; PCK then packs the table under the program.
TEST_F(ProgramTableTest, CopyWithFilterAndFieldListThenPack) {
  ASSERT_EQ(Prg("DEFINE N,I,1041,,0\n"
                "FILE PEOPLE\n"
                "SFLT 'AGE > 40'\n"
                "CFL\nAFL NAME\nAFL AGE\n"
                "CPY OLDER,O\n"
                "CFLT\n"
                "GO 1\nSETD\n"
                "PCK\n"
                "RESET\n:L\nINC N\nSKIP\nJNEOF L\n"),
            0);
  EXPECT_EQ(Sym("N"), "6");
  CloseAll();
  const std::string t = Dbfread("OLDER.DBF");
  if (NoDbfread(t)) GTEST_SKIP() << "python3-dbfread missing";
  EXPECT_EQ(t, "NAME,AGE\nBert|51\nDora|65\nFritz|42\nHanna|88\n");
  EXPECT_EQ(bulktest::GdalCount(dir_ / "PEOPLE.DBF"), 6);
}

// ADDFLD reshapes the table and the program goes on with a buffer of the new length.
TEST_F(ProgramTableTest, AddFieldGivesALongerBuffer) {
  ASSERT_EQ(Prg("FILE PEOPLE\nADDFLD 'NOTE,C,20'\nGO 2\nMOV NOTE,'a longer note here'\nFLSH\n"), 0);
  CloseAll();
  const std::string t = Dbfread("PEOPLE.DBF");
  if (NoDbfread(t)) GTEST_SKIP() << "python3-dbfread missing";
  EXPECT_NE(t.find("Bert|51|80.25|Berlin|a longer note here\n"), std::string::npos) << t;
  const std::string gdal = bulktest::GdalListing(dir_ / "PEOPLE.DBF");
  EXPECT_NE(gdal.find("NOTE: String (20.0)"), std::string::npos) << gdal;
}

// Headless, INDEX asks before replacing an index of another key, and the question cancels:
// the run ends as a user break.
TEST_F(ProgramTableTest, IndexAskModeCancelsHeadless) {
  std::string report;
  EXPECT_EQ(Prg("FILE PEOPLE\nINDEX NAME,BYNAME,O\nINDEX AGE,BYNAME\n", false, &report), 2);
  EXPECT_EQ(memo.lines.back(), "User break.");
  // "U" keeps an index of the same key.
  EXPECT_EQ(Captured("FILE PEOPLE\nINDEX NAME,BYNAME,U\nFIND 'Gerd'\n"), "0");
}

// Connected, a long build shows the progress window and the question is the file-exists
// dialog's: replace rebuilds, cancel stops.
TEST_F(ProgramTableTest, IndexBuildUsesTheWindowsWhenConnected) {
  static std::vector<std::string> seen;
  seen.clear();
  struct FakeCount : CountWindowLink {
    bool StepCount(int32_t &c, int32_t) override {
      seen.push_back("step " + std::to_string(c));
      return true;
    }
    void EndCount(int32_t, int32_t, int32_t, const std::string &) override { seen.push_back("end"); }
  };
  StartCountHook_Set([](WindowHandle, int32_t caption, int32_t label, int32_t, int32_t, int32_t, int32_t total, bool,
                        const std::string &title) -> std::unique_ptr<CountWindowLink> {
    seen.push_back("start " + std::to_string(caption) + " " + std::to_string(label) + " " + std::to_string(total) +
                   title);
    return std::make_unique<FakeCount>();
  });
  static uint8_t answer = 2;
  AskFileHook_Set([](WindowHandle, const std::string &, const std::string *question, int32_t flags, uint8_t &a,
                     int32_t, int32_t *) {
    seen.push_back("ask " + std::to_string(flags) + (question && question->find("BYNAME") != std::string::npos
                                                          ? " names the index"
                                                          : ""));
    a = answer;
  });
  ConnectIndexDialogs();
  IndexCount = 3;
  EXPECT_EQ(Captured("FILE PEOPLE\nINDEX NAME,BYNAME,O\n"), "0");
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), "start 164 165 8records: BYNAME.FIX");
  EXPECT_EQ(seen.back(), "end");
  seen.clear();
  answer = 2;
  EXPECT_EQ(Captured("FILE PEOPLE\nINDEX AGE,BYNAME\nFIND ' 65'\nJNF NO\nMOV AGE,66\nFLSH\n:NO\n"), "0");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "ask 5 names the index");
  answer = 3;
  std::string report;
  EXPECT_EQ(Prg("FILE PEOPLE\nINDEX CITY,BYNAME\n", false, &report), 2);
  // The typed command asks the same way instead of failing with the cancel id.
  seen.clear();
  answer = 2;
  CloseAll();
  RunAll({"USE PEOPLE", "INDEX ON NAME TO BYNAME"});
  EXPECT_EQ(seen.front(), "ask 5 names the index");
}

}  // namespace

namespace {

// MOV of a whole number into an N field writes the right-aligned digits; what does not fit
// is refused as before.
TEST_F(ProgramTableTest, MoveIntoNumberFields) {
  WriteBytes(dir_ / "NUMS.DBF", BuildDbf({{"N", 'N', 5, 0}, {"D", 'N', 7, 2}}, {"     1   1.00"}));
  struct Case {
    std::string statement;
    std::string record;
    std::string lastError;
  } cases[] = {
      {"MOV N,42", "   42   1.00", "0"},
      {"MOV N,-7", "   -7   1.00", "0"},
      {"MOV N,N+1", "    2   1.00", "0"},
      {"MOV N,99999", "99999   1.00", "0"},
      {"MOV N,123456", "    1   1.00", "1006"},
      {"MOV D,3", "    1   3.00", "0"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Captured("FILE NUMS\nGO 1\n" + c.statement + "\nFLSH\n"), c.lastError) << c.statement;
    CloseAll();
    const std::vector<uint8_t> b = tabletest::ReadBytes(dir_ / "NUMS.DBF");
    EXPECT_EQ(std::string(b.begin() + 32 * 2 + 33 + 1, b.begin() + 32 * 2 + 33 + 13), c.record) << c.statement;
    WriteBytes(dir_ / "NUMS.DBF", BuildDbf({{"N", 'N', 5, 0}, {"D", 'N', 7, 2}}, {"     1   1.00"}));
  }
}

}  // namespace

namespace {

// USEIND opens the program's index, INDANC and INDANCGO keep and restore its place, SLN
// gives an empty area and TSK goes back by work-area number.
TEST_F(ProgramTableTest, IndexPlaceAndAreas) {
  ASSERT_EQ(Prg("DEFINE A,C,1041,,\nDEFINE B,C,1041,,\nDEFINE C,C,1041,,\nDEFINE D,C,1041,,\n"
                "DEFINE K,I,1041,,0\n"
                "FILE PEOPLE\n"
                "INDEX AGE,BYAGE,O\n"
                "USEIND\n"
                "USEIND BYAGE\n"
                "MOV A,NAME\n"
                "SKIP\n"
                "INDANC\n"
                "SKIP\n"
                "SKIP\n"
                "MOV B,NAME\n"
                "INDANCGO\n"
                "SKIP\n"
                "MOV C,NAME\n"
                "REIDX\n"
                "RLD\n"
                "SLN\n"
                "TSK 1\n"
                "MOV D,NAME\n"
                "POPL X\n"
                "JE NOCARRY\n"
                "MOV K,1\n"
                ":NOCARRY\n"),
            0);
  EXPECT_EQ(Sym("A"), "Emil");
  EXPECT_EQ(Sym("B"), "Anna");
  EXPECT_EQ(Sym("C"), "Cleo");
  EXPECT_EQ(Sym("D"), "Cleo");
  EXPECT_EQ(Sym("K"), "1");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->keyIndexState, 255);
  EXPECT_EQ(area->secondIndex, nullptr);
}

}  // namespace

namespace {

// The caller's buffer comes back with the run's record; when the run made the caller's
// table longer than that buffer, the caller gets no buffer rather than a short one.
TEST_F(ProgramTableTest, CallerBufferComesBackOrGoes) {
  WorkArea *start = nullptr;
  ASSERT_EQ(OpenTable("PEOPLE", start, false, true, nullptr, 0, 2), 0);
  area = start;
  const int32_t length = start->recordLength;
  std::vector<uint8_t> mine(static_cast<size_t>(length) + 1, ' ');
  uint8_t *buffer = mine.data();
  ASSERT_EQ(Prg("GO 4\n", buffer), 0);
  EXPECT_EQ(buffer, mine.data());
  EXPECT_EQ(std::string(reinterpret_cast<char *>(mine.data()) + 1, 4), "Dora");

  ASSERT_EQ(Prg("FILE PEOPLE\nGO 5\n", buffer), 0);
  EXPECT_EQ(buffer, mine.data());
  EXPECT_EQ(std::string(reinterpret_cast<char *>(mine.data()) + 1, 4), "Emil");

  ASSERT_EQ(Prg("ADDFLD 'NOTE,C,20'\nGO 1\n", buffer), 0);
  EXPECT_EQ(buffer, nullptr);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->recordLength, length + 20);
}

}  // namespace

namespace {

// The record count an index file's header holds.
int32_t IndexHeaderCount(const fs::path &file) {
  const std::string bytes = comtest::ReadText(file);
  if (bytes.size() < static_cast<size_t>(kIndexHeaderSize)) return -2;
  IndexHeader h;
  DecodeIndexHeader(reinterpret_cast<const uint8_t *>(bytes.data()), h);
  return h.recordCount;
}

// A program that appends to a table while its own index of it is open: the index got none
// of the writes, so it must not pass for whole afterwards. Either SET INDEX refuses it or a
// listing in its order shows every record.
TEST_F(ProgramTableTest, IndexThatMissedWritesIsNotStampedWhole) {
  for (const char *f : {"SPECIES.DBF", "SPECIES.DBT", "SPECIES.FIX"})
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "demo" / f, dir_ / f);
  const int32_t before = IndexHeaderCount(dir_ / "SPECIES.FIX");
  ASSERT_EQ(before, 48);
  ASSERT_EQ(Prg("FILE SPECIES\n"
                "USEIND SPECIES\n"
                "APB\n"
                "MOV GENUS,'Aardvarkia'\n"
                "FLSH\n"),
            0);
  EXPECT_EQ(IndexHeaderCount(dir_ / "SPECIES.FIX"), before) << "the header was stamped with the new count";
  CloseAll();
  memo.lines.clear();
  ASSERT_EQ(Run("USE SPECIES"), 0);
  const int32_t set = Run("SET INDEX TO SPECIES");
  if (set == 0) {
    ASSERT_EQ(Run("LIST SPEC_ID, GENUS"), 0);
    bool shown = false;
    for (const std::string &l : memo.lines) shown = shown || l.find("Aardvarkia") != std::string::npos;
    EXPECT_TRUE(shown) << "the listing in index order lost the appended record";
  } else {
    EXPECT_NE(set, 0) << "the stale index is refused";
  }
}

}  // namespace
