// Table-definition files: a small base of three linked tables opened completely, the errors
// that refuse a base, and definitions written back and read again unchanged.
#include <array>
#include <sys/stat.h>

#include <cstring>
#include <map>

#include "HDUSE_testutil.h"
#include "common/vx_kill.h"
#include "engine/HDIbuild.h"
#include "engine/HDSym.h"
#include "engine/HDVX2.h"
#include "engine/NPScan.h"
#include "support/HSTxt4.h"

using namespace tabletest;

namespace {

const fs::path kVx2Fixtures = fs::path(VX_FIXTURES) / "vx2";

std::vector<std::pair<int, std::string>> g_settings;
int32_t RecordSetting(int n, std::string_view text) {
  if (n == 999) return PushErr(41010201, 0, "999");
  g_settings.emplace_back(n, std::string(text));
  return 0;
}
int32_t KeyWidthSetting(int n, std::string &text, size_t) {
  text = n == 28 ? "60" : "";
  return 0;
}

// Key index files as the fake index routines see them: a name present is a valid index.
std::map<std::string, std::string> g_indexes;  // .SFX name -> key text
std::vector<std::string> g_calls;
int32_t FakeOpenIndex(WorkArea *, IndexHandle *&ix, NExType *&key, bool countCheck, bool checkOnly,
                      const std::string &name, bool search, bool) {
  ix = nullptr;
  key = nullptr;
  if (name.empty()) return 0;
  g_calls.push_back("open " + FileNamePart(name) + (countCheck ? " count" : "") + (checkOnly ? " check" : "") +
                    (search ? " search" : ""));
  return g_indexes.count(FileNamePart(name)) ? 0 : PushErr(25011001, 0, name);
}
int32_t FakeBuildIndex(WorkArea *, IndexHandle *&ix, NExType *&key, void *, int existsMode, bool search, bool reuse,
                       int32_t keyLength, const std::string &name, const std::string &keyText, bool raw) {
  ix = nullptr;
  key = nullptr;
  g_calls.push_back("build " + FileNamePart(name) + " mode " + std::to_string(existsMode) + " len " +
                    std::to_string(keyLength) + " key " + keyText + (search || reuse || raw ? " ?" : ""));
  g_indexes[FileNamePart(name)] = keyText;
  return 0;
}

class DefinitionTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    ASSERT_TRUE(InitSymbolTable());
    ReadTableDefinitionHook = ReadTableDefinition;
    FreeExprHook = [](NExType *e) {  // another test may have left a stand-in
      if (!e) return;
      DoneExpr(*e);
      delete e;
    };
    SetSettingTextHook = RecordSetting;
    GetSettingTextHook = KeyWidthSetting;
    OpenIndexHook = FakeOpenIndex;
    BuildIndexHook = FakeBuildIndex;
    g_settings.clear();
    g_indexes.clear();
    g_calls.clear();
    ShowWarningErrors = 0;
  }
  void TearDown() override {
    TableTest::TearDown();
    FreeSymbolTable();
    OpenIndexHook = DefaultOpenIndexHook;
    BuildIndexHook = DefaultBuildIndexHook;
    ShowWarningErrors = 0;
    ErrorDialogHook = nullptr;
  }

  // Closes and removes the base MakeBase wrote, for a row that makes it again.
  void DropBase() {
    ClearErrorStack();
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    for (const char *f : {"SPECIES", "GENERA", "FAMILY"}) {
      fs::remove(dir_ / (std::string(f) + ".DBF"));
      fs::remove(dir_ / (std::string(f) + ".VX2"));
    }
  }
  // The three tables of the base, with records, and their definition files.
  void MakeBase(bool withDefinitions = true) {
    WriteBytes(dir_ / "SPECIES.DBF",
               BuildDbf({{"ID", 'N', 6, 0}, {"NAME", 'C', 20, 0}, {"GENUS", 'N', 6, 0}, {"NOTES", 'M', 10, 0}},
                        {"      1Ammonites sp.             1          ",
                         "      2Baculites sp.             2          "}));
    WriteBytes(dir_ / "GENERA.DBF", BuildDbf({{"ID", 'N', 6, 0}, {"GENUS", 'C', 20, 0}, {"FAMILY", 'N', 6, 0}},
                                             {"      1Ammonites                1",
                                              "      2Baculites                1"}));
    WriteBytes(dir_ / "FAMILY.DBF", BuildDbf({{"ID", 'N', 6, 0}, {"FAMNAME", 'C', 20, 0}},
                                             {"      1Ammonitidae         "}));
    if (withDefinitions)
      for (const char *f : {"SPECIES.VX2", "GENERA.VX2", "FAMILY.VX2"}) fs::copy_file(kVx2Fixtures / f, dir_ / f);
  }
  void WriteText(const std::string &name, const std::string &text) {
    std::string crlf;
    for (char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    WriteBytes(dir_ / name, {crlf.begin(), crlf.end()});
  }
  int32_t OpenBase(const std::string &name, WorkArea *&a,
                   int flags = otBase | otCheckKeyIndex | otRebuildKeyIndex) {
    a = nullptr;
    return OpenTableByFlags(name, a, flags, nullptr);
  }
  static WorkArea *Area(const std::string &bare) {
    int n = WorkAreaOfTableName(bare);
    return n ? WorkAreaTable[static_cast<size_t>(n)] : nullptr;
  }
  static std::string ExprText(int n) {
    NExType *e = PrjExpression(n);
    return e ? e->text : "<none>";
  }
  static int OpenAreas() {
    int n = 0;
    for (int i = 1; i <= kWorkAreaSlots; ++i)
      if (WorkAreaTable[static_cast<size_t>(i)]) ++n;
    return n;
  }
  // The error ids on the stack, oldest first.
  static std::vector<int32_t> StackIds() {
    std::vector<int32_t> ids;
    for (int i = 1; i <= ErrorCursor(); ++i) ids.push_back(ErrorSlot(i).id);
    return ids;
  }
  // The stack as text, for failure messages.
  static std::string StackDump() {
    std::string s;
    for (int i = 1; i <= ErrorCursor(); ++i)
      s += std::to_string(ErrorSlot(i).id) + "<" + std::to_string(ErrorSlot(i).passedOnId) + "> " + ErrorSlot(i).extra + "\n";
    return s;
  }
  static bool StackHas(int32_t id) {
    auto ids = StackIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  static std::string StackText(int32_t id) {
    for (int i = 1; i <= ErrorCursor(); ++i)
      if (ErrorSlot(i).id == id) return ErrorSlot(i).extra;
    return "<not pushed>";
  }
};

TEST_F(DefinitionTest, BaseOfThreeLinkedTablesOpensCompletely) {
  MakeBase();
  WorkArea *sp = nullptr;
  ASSERT_EQ(OpenBase("SPECIES", sp), 0) << StackDump();
  WorkArea *ge = Area("GENERA");
  WorkArea *fa = Area("FAMILY");
  ASSERT_TRUE(sp && ge && fa);
  EXPECT_EQ(sp->baseArea, 1);
  EXPECT_EQ(ge->baseArea, 1);
  EXPECT_EQ(fa->baseArea, 1);
  EXPECT_EQ(OpenAreas(), 3);

  // Table-wide lines.
  EXPECT_EQ(sp->tableAlias, (std::array<std::string, 3>{"Arten", "Species", "Especies"}));
  EXPECT_EQ(sp->applCode, "TAX");
  EXPECT_EQ(sp->formFile, "") << "SPECIES.FRM is not there";
  EXPECT_EQ(sp->shortListOff, 1);
  EXPECT_EQ(sp->appendOff, 1);
  EXPECT_EQ(sp->carryOnFlag, 1);
  EXPECT_EQ(g_settings, (std::vector<std::pair<int, std::string>>{{26, "1"}, {43, "2"}}));
  EXPECT_EQ(sp->iniLines, "INI 26 TO 1\r\nINI 43 TO 2\r\n");
  EXPECT_EQ(FieldNumber(sp, "spname"), 2) << "ADDALIAS";
  EXPECT_EQ(FieldNumber(ge, "SPNAME"), 0) << "only for its own table";
  ASSERT_NE(sp->newRecExpr, 0);
  EXPECT_EQ(ExprText(sp->newRecExpr), "ID>0");
  EXPECT_EQ(PrjList[sp->newRecExpr - 1].kind, kPrjNewRec);

  // Fields.
  const FieldDesc &id = sp->Field(1), &name = sp->Field(2), &genus = sp->Field(3), &notes = sp->Field(4);
  EXPECT_EQ(id.alias, (std::array<std::string, 3>{"Nummer", "Number", "N\xFAmero"})) << "Windows code page";
  EXPECT_EQ(id.listed, 1);
  EXPECT_EQ(name.listed, 0) << "a leading '#'";
  EXPECT_EQ(name.reindexFlag, 1);
  EXPECT_EQ(name.type, ftText);
  EXPECT_EQ(genus.type, ftPoint);
  EXPECT_EQ(genus.linkedArea, WorkAreaNumber(ge));
  EXPECT_EQ(ExprText(genus.showExpr), "STR(GENUS,6)");
  EXPECT_EQ(PrjList[genus.showExpr - 1].kind, kPrjShow);
  EXPECT_EQ(PrjList[genus.showExpr - 1].expr->workArea, sp) << "SHOW is compiled for this table";
  EXPECT_EQ(genus.chooseExpr, ge->keyExpr) << "the linked table's KEY stands for CHOOSE";
  EXPECT_EQ(ExprText(genus.filterExpr), "FAMILY>0");
  EXPECT_EQ(PrjList[genus.filterExpr - 1].expr->workArea, ge) << "FILTER is compiled for the linked table";
  EXPECT_EQ(PrjList[genus.filterExpr - 1].area, WorkAreaNumber(sp));
  EXPECT_EQ(notes.memoFile, "SPNOTES.DBT");
  EXPECT_EQ(notes.memoFlag, 1);
  std::vector<uint8_t> emptyMemo(1024, 0);
  emptyMemo[0] = 2;  // the next free block
  EXPECT_EQ(ReadBytes(dir_ / "SPNOTES.DBT"), emptyMemo) << "a missing memo file is made";
  EXPECT_EQ(ExprText(sp->keyExpr), "UPCASE(NAME)");
  EXPECT_EQ(sp->keyNumber, 3);

  // The linked tables.
  EXPECT_EQ(ge->tableAlias[2], "G\xE9neros");
  EXPECT_EQ(ge->Field(3).type, ftRelate);
  EXPECT_EQ(ge->Field(3).linkedArea, WorkAreaNumber(fa));
  EXPECT_EQ(ExprText(ge->Field(3).showExpr), "FAMILY") << "SHOWFLD written out";
  EXPECT_EQ(ExprText(ge->Field(3).chooseExpr), "UPCASE(FAMNAME)");
  EXPECT_EQ(PrjList[ge->Field(3).chooseExpr - 1].expr->workArea, fa);
  EXPECT_EQ(fa->Field(2).alias[1], "Family");

  // Aliases in the user's language; Spanish falls back to English, then to the name.
  struct Case {
    int language;
    std::string table, field;
  } cases[] = {{0, "Arten", "Gattung"}, {1, "Species", "Genus"}, {2, "Especies", "G\xE9nero"}};
  for (const Case &c : cases) {
    Language = static_cast<uint8_t>(c.language);
    EXPECT_EQ(TableAlias(sp), c.table);
    EXPECT_EQ(FieldAlias(sp, 3), c.field);
  }
  Language = 2;
  EXPECT_EQ(FieldAlias(sp, 4), "NOTES");

  // Key indexes: GENERA (opened through a link, with a KEY) and FAMILY (CHOOSE without a KEY
  // there) were missing and rebuilt; SPECIES was opened directly, so its KEY is not checked.
  EXPECT_EQ(g_calls, (std::vector<std::string>{
                         "open FAMILY.SFX count check", "build FAMILY.SFX mode 1 len 60 key UPCASE(FAMNAME)",
                         "open GENERA.SFX count check", "build GENERA.SFX mode 1 len 60 key UPCASE(GENUS)"}));
  EXPECT_EQ(ge->keyIndexState, 1);
  EXPECT_EQ(fa->keyIndexState, 1);
  EXPECT_EQ(ErrorCursor(), 0) << "the checks report nothing";
}

// A valid index is only checked; a stale one is rebuilt only with the rebuild flag.
TEST_F(DefinitionTest, KeyIndexCheckedAndRebuiltWhenStale) {
  MakeBase();
  g_indexes["GENERA.SFX"] = "UPCASE(GENUS)";
  WorkArea *sp = nullptr;
  ASSERT_EQ(OpenBase("SPECIES", sp, otBase | otCheckKeyIndex), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"open FAMILY.SFX count check", "open GENERA.SFX count check"}));
  EXPECT_EQ(Area("GENERA")->keyIndexState, 1);
  EXPECT_EQ(Area("FAMILY")->keyIndexState, 255) << "stale, not rebuilt without the flag";
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  g_calls.clear();
  ASSERT_EQ(OpenBase("SPECIES", sp, otBase), 0);
  EXPECT_TRUE(g_calls.empty()) << "no check without the flag";
}

// With the real index routines: a missing key index is built, a valid one is only checked, and
// one that no longer matches the table's record count is built again.
TEST_F(DefinitionTest, KeyIndexWithTheIndexRoutines) {
  MakeBase();
  OpenIndexHook = OpenAreaIndex;
  BuildIndexHook = BuildIndex;
  WorkArea *sp = nullptr;
  ASSERT_EQ(OpenBase("SPECIES", sp), 0) << StackDump();
  EXPECT_EQ(Area("GENERA")->keyIndexState, 1);
  EXPECT_EQ(Area("FAMILY")->keyIndexState, 1);
  ASSERT_TRUE(fs::exists(dir_ / "GENERA.SFX"));
  const auto built = fs::last_write_time(dir_ / "GENERA.SFX");
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);

  ASSERT_EQ(OpenBase("SPECIES", sp), 0) << StackDump();
  EXPECT_EQ(Area("GENERA")->keyIndexState, 1);
  EXPECT_EQ(fs::last_write_time(dir_ / "GENERA.SFX"), built) << "a valid index is not built again";
  CloseAllWorkAreas(none);

  // A record appended by another program makes the index stale.
  auto genera = ReadBytes(dir_ / "GENERA.DBF");
  std::string rec = "      3Cadoceras" + std::string(11, ' ') + "     1";
  genera.insert(genera.end(), rec.begin(), rec.end());
  WriteBytes(dir_ / "GENERA.DBF", genera);
  ASSERT_EQ(OpenBase("SPECIES", sp, otBase | otCheckKeyIndex), 0) << StackDump();
  EXPECT_EQ(Area("GENERA")->keyIndexState, 255) << "stale, and not rebuilt without the flag";
  CloseAllWorkAreas(none);
  ASSERT_EQ(OpenBase("SPECIES", sp), 0) << StackDump();
  EXPECT_EQ(Area("GENERA")->keyIndexState, 1) << "rebuilt";
  CloseAllWorkAreas(none);
  ASSERT_EQ(OpenBase("SPECIES", sp, otBase | otCheckKeyIndex), 0);
  EXPECT_EQ(Area("GENERA")->keyIndexState, 1) << "and valid from then on";
  EXPECT_EQ(ErrorCursor(), 0);
}

// A line that does not parse or check refuses the whole base, naming the file and the line.
TEST_F(DefinitionTest, BrokenLineRefusesTheBase) {
  struct Case {
    const char *line;
    int32_t id;
  } cases[] = {
      {"NOSUCHWORD 1", 24090500},
      {"KEY A B C", 24090500},
      {"TYPE GENUS TO PICTURE", 24090901},
      {"SHOW ID WITH ID , 80", 24091801},
      {"CLAUSE ID 1 FOR NOFIELD>0", 24090500},
      {"KEY NOFIELD+1 , 1", 24092000},
      {"INI X TO 1", 24093301},
      {"INI 999 TO 1", 24093401},
      {"ADDALIAS TO AL FROM NOFIELD", 24093201},
      {"RELATE GENUS TO NOTABLE", 24091100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    MakeBase();
    WriteText("GENERA.VX2", "; genera\n\nFALIAS GENUS \"Gattung\"\n" + std::string(c.line) + "\n");
    WorkArea *sp = nullptr;
    EXPECT_EQ(OpenBase("SPECIES", sp), 24051600);
    EXPECT_EQ(sp, nullptr);
    EXPECT_EQ(OpenAreas(), 0) << "no table of the base stays open";
    EXPECT_TRUE(StackHas(c.id)) << StackDump();
    std::string extra = StackText(c.id);
    EXPECT_NE(extra.find("GENERA.VX2 @ line 4"), std::string::npos) << extra;
    EXPECT_TRUE(PrjList.empty());
    EXPECT_TRUE(AddAliasList.empty());
    DropBase();
  }
}

TEST_F(DefinitionTest, ParseErrorsAddTheLineText) {
  MakeBase();
  WriteText("FAMILY.VX2", "DBALIAS \"A\"\nKEY (UNCLOSED , 1\n");
  WorkArea *sp = nullptr;
  EXPECT_EQ(OpenBase("FAMILY", sp), 24051600);
  EXPECT_NE(StackText(24090500).find("FAMILY.VX2 @ line 2 : KEY (UNCLOSED , 1"), std::string::npos)
      << StackText(24090500);
}

// Definition files are in code page 437: a line quoted by an error shows as written (Köln),
// also where the expression compiler quotes it.
TEST_F(DefinitionTest, ErrorsQuoteTheLineAsWritten) {
  for (const char *line : {"KEY ('K\x94ln' , 1", "CLAUSE ID 1 FOR ('K\x94ln'+)>0"}) {
    SCOPED_TRACE(line);
    MakeBase();
    WriteText("FAMILY.VX2", "DBALIAS \"A\"\n" + std::string(line) + "\n");
    WorkArea *sp = nullptr;
    EXPECT_EQ(OpenBase("FAMILY", sp), 24051600);
    EXPECT_NE(StackText(24090500).find("FAMILY.VX2 @ line 2 : "), std::string::npos) << StackDump();
    bool quoted = false;
    for (int i = 1; i <= kErrorStackSlots; ++i) {
      const std::string &extra = ErrorSlot(i).extra;
      EXPECT_EQ(extra.find("K\x94ln"), std::string::npos) << extra;
      quoted = quoted || extra.find("K\xF6ln") != std::string::npos;
    }
    EXPECT_TRUE(quoted) << StackDump();
    DropBase();
  }
}

// Lines that only skip themselves: a name that is no field, a FILTER that does not compile.
TEST_F(DefinitionTest, NoticesSkipOnlyTheirLine) {
  MakeBase();
  WriteText("FAMILY.VX2", "FALIAS NOFIELD \"x\"\nFALIAS FAMNAME \"Familie\"\n");
  WriteText("GENERA.VX2", "RELATE FAMILY TO FAMILY\nFILTER FAMILY WITH NOFIELD>0\nREINDEX GENUS\n");
  static std::vector<std::string> shown;
  shown.clear();
  ErrorDialogHook = [](void *, const std::string &, const std::string &extra, bool) { shown.push_back(extra); };
  ShowWarningErrors = 1;
  WorkArea *ge = nullptr;
  ASSERT_EQ(OpenBase("GENERA", ge), 0);
  EXPECT_EQ(ge->Field(3).filterExpr, 0);
  EXPECT_EQ(ge->Field(2).reindexFlag, 1) << "the lines after it are read";
  EXPECT_EQ(Area("FAMILY")->Field(2).alias[0], "Familie");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("NOFIELD / "), std::string::npos) << shown[0];
  EXPECT_EQ(shown[1], "NOFIELD") << "the compiler's own entry is the oldest";
}

TEST_F(DefinitionTest, MemoLines) {
  WriteBytes(dir_ / "M.DBF", BuildDbf({{"A", 'M', 10, 0}, {"B", 'C', 5, 0}, {"C", 'M', 10, 0}}, {}));
  struct Case {
    std::string vx2;
    int32_t id;
  } cases[] = {
      {"MEMO A FROM MA , 0\nMEMO C FROM MC , 1\n", 0},
      {"MEMO A FROM MA , 0\n", 24092901},  // the last field has no MEMO line
      {"MEMO C FROM MC , 0\n", 24092901},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.vx2);
    WriteText("M.VX2", c.vx2);
    fs::remove(dir_ / "MA.DBT");
    WorkArea *a = nullptr;
    EXPECT_EQ(OpenBase("M", a), c.id ? 24051600 : 0);
    if (c.id) {
      EXPECT_TRUE(StackHas(c.id));
    } else {
      EXPECT_EQ(a->Field(1).memoFile, "MA.DBT");
      EXPECT_EQ(a->Field(1).memoFlag, 0);
      EXPECT_EQ(a->Field(3).memoFlag, 1);
      EXPECT_EQ(fs::file_size(dir_ / "MC.DBT"), 1024u);
    }
    ClearErrorStack();
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
  }
  // Two memo fields may share one memo file, as readers of the table's .DBT expect.
  {
    WriteText("M.VX2", "MEMO A FROM M , 0\nMEMO C FROM m.dbt , 1\n");
    WorkArea *a = nullptr;
    ASSERT_EQ(OpenBase("M", a), 0);
    EXPECT_EQ(UpperCopy(a->Field(1).memoFile), "M.DBT");
    EXPECT_EQ(UpperCopy(a->Field(3).memoFile), "M.DBT");
    EXPECT_EQ(fs::file_size(dir_ / "M.DBT"), 1024u);
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
  }
  // An existing memo file is left as it is.
  WriteBytes(dir_ / "MA.DBT", {1, 2, 3});
  WriteText("M.VX2", "MEMO A FROM MA , 0\nMEMO C FROM MC , 1\n");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenBase("M", a), 0);
  EXPECT_EQ(fs::file_size(dir_ / "MA.DBT"), 3u);
}

// A memo file there that the disk refuses to open (each open and read failing in turn) is told
// as one that cannot be read, naming it with the disk's answer, never as one that could not be
// created; the file stays as it was.
TEST_F(DefinitionTest, AMemoFileThatCannotBeOpenedIsToldAsUnreadable) {
  WriteBytes(dir_ / "M.DBF", BuildDbf({{"A", 'M', 10, 0}}, {}));
  WriteText("M.VX2", "MEMO A FROM MA , 0\n");
  std::vector<uint8_t> memos(1024);
  for (size_t i = 0; i < memos.size(); ++i) memos[i] = static_cast<uint8_t>(i * 5);
  WriteBytes(dir_ / "MA.DBT", memos);
  auto reset = [&] {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    ClearErrorStack();
  };
  for (int err : {EIO, EACCES}) {
    SCOPED_TRACE(strerror(err));
    int told = 0;
    const int points = vxkill::FailAtEachRead(
        reset,
        [&] {
          WorkArea *a = nullptr;
          return OpenBase("M", a);
        },
        [&](int, int32_t) {
          EXPECT_EQ(ReadBytes(dir_ / "MA.DBT"), memos);
          EXPECT_FALSE(StackHas(24091400)) << StackDump();
          if (!StackHas(24093902)) return;
          ++told;
          EXPECT_NE(StackText(24093902).find("MA.DBT"), std::string::npos) << StackDump();
          for (int i = 1; i <= kErrorStackSlots; ++i)
            if (ErrorSlot(i).id == 24093902) EXPECT_NE(ErrorSlot(i).ioResult, 0) << StackDump();
        },
        err, 500);
    EXPECT_GT(points, 0);
    EXPECT_GT(told, 0);
  }
}

// Only a memo file that is not there is made anew. One there that fails to open or to be
// looked at (a failing disk, no rights, too many open files, a pipe of its name) refuses the
// base naming it: an empty one is never made over it or beside it in another case.
TEST_F(DefinitionTest, AMemoFileThatFailsToOpenIsNeverMadeAnew) {
  WriteBytes(dir_ / "M.DBF", BuildDbf({{"A", 'M', 10, 0}, {"B", 'C', 5, 0}, {"C", 'M', 10, 0}}, {}));
  WriteText("M.VX2", "MEMO A FROM MA , 0\nMEMO C FROM MA , 1\n");
  std::vector<uint8_t> memos(1536);
  for (size_t i = 0; i < memos.size(); ++i) memos[i] = static_cast<uint8_t>(i * 7);
  auto memoFiles = [&] {
    int n = 0;
    for (const auto &e : fs::directory_iterator(dir_))
      if (UpperCopy(e.path().extension().string()) == ".DBT") ++n;
    return n;
  };
  auto reset = [&] {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    ClearErrorStack();
  };
  for (const char *spelled : {"MA.DBT", "ma.dbt"}) {
    SCOPED_TRACE(spelled);
    for (const auto &e : fs::directory_iterator(dir_))
      if (UpperCopy(e.path().extension().string()) == ".DBT") fs::remove(e.path());
    WriteBytes(dir_ / spelled, memos);
    for (int err : {EIO, EACCES, EMFILE, ENOMEM}) {
      SCOPED_TRACE(strerror(err));
      const int points = vxkill::FailAtEachLookup(
          reset,
          [&] {
            WorkArea *a = nullptr;
            return OpenBase("M", a);
          },
          [&](int, int32_t r) {
            EXPECT_EQ(ReadBytes(dir_ / spelled), memos);
            EXPECT_EQ(memoFiles(), 1);
            if (r == 0) {
              WorkArea *m = Area("M");
              ASSERT_NE(m, nullptr);
              // The definition itself failing to be read is only reported: the table then
              // has its own memo file name, and no MEMO line was read.
              const std::string memo = UpperCopy(m->Field(1).memoFile);
              EXPECT_TRUE(memo == "MA.DBT" || memo == "M") << memo;
            } else {
              // The table's own look or the memo file's: told, whichever failed.
              EXPECT_TRUE(r == 24051600 || r == 24053202 || r == 24050300 || r == 24050700) << StackDump();
            }
          },
          err, 500);
      EXPECT_GT(points, 0);
    }
  }
  reset();
  // A pipe of the name stays a pipe, and the base is refused naming it.
  fs::remove(dir_ / "ma.dbt");
  ASSERT_EQ(mkfifo((dir_ / "MA.DBT").c_str(), 0644), 0);
  WorkArea *a = nullptr;
  EXPECT_EQ(OpenBase("M", a), 24051600);
  EXPECT_TRUE(StackHas(24093902)) << StackDump();
  EXPECT_NE(StackText(24093902).find("MA.DBT"), std::string::npos) << StackDump();
  EXPECT_TRUE(fs::is_fifo(dir_ / "MA.DBT"));
  EXPECT_EQ(memoFiles(), 1);
  reset();
  // Not there: made anew, as always.
  fs::remove(dir_ / "MA.DBT");
  ASSERT_EQ(OpenBase("M", a), 0) << StackDump();
  EXPECT_EQ(fs::file_size(dir_ / "MA.DBT"), 1024u);
}

TEST_F(DefinitionTest, SmallLinesOfTheTable) {
  WriteBytes(dir_ / "S.DBF", BuildDbf({{"A", 'C', 5, 0}, {"B", 'N', 4, 0}}, {"     x   1"}));
  WriteBytes(dir_ / "S.FRM", {'x'});
  WriteText("S.VX2",
            "APPEND 1\nSHRTLIST 1\nDBALIAS \"Eins\",\"One\"\nSETFORM TO S.FRM\nKEY A , 1\nKEY B , x\n"
            "CARRYON 0\nFNTSIZE A 9\n");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenBase("S", a), 0) << StackDump();
  EXPECT_EQ(a->appendOff, 0) << "APPEND 1 leaves the flag";
  EXPECT_EQ(a->shortListOff, 0);
  EXPECT_EQ(a->tableAlias, (std::array<std::string, 3>{"Eins", "One", ""})) << "two aliases empty the third";
  EXPECT_EQ(a->formFile, "S.FRM") << "as found";
  EXPECT_EQ(ExprText(a->keyExpr), "B") << "the second KEY replaces the first";
  EXPECT_EQ(PrjList.size(), 2u);
  EXPECT_EQ(PrjList[0].expr, nullptr) << "the first KEY is freed in place";
  EXPECT_EQ(a->keyNumber, 1) << "a KEY number that is no number";
  EXPECT_EQ(a->carryOnFlag, 0);
}

// Without a definition file the table opens as a base area without definition data; with
// ShowWarningErrors 0 nothing is shown and the stack is left empty.
TEST_F(DefinitionTest, MissingDefinitionFileIsOnlyReported) {
  MakeBase(false);
  static int shown = 0;
  shown = 0;
  ErrorDialogHook = [](void *, const std::string &, const std::string &, bool) { ++shown; };
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenBase("FAMILY", a), 0);
  EXPECT_EQ(a->baseArea, 1);
  EXPECT_EQ(a->tableAlias[0], "FAMILY");
  EXPECT_EQ(a->keyExpr, 0);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(ErrorCursor(), 0);
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  ShowWarningErrors = 1;
  ASSERT_EQ(OpenBase("FAMILY", a), 0);
  EXPECT_EQ(shown, 1);
}

// Only a definition that is not there is none. One that is there and cannot be opened or read
// whole (a failing disk, no rights), in place or in the current folder, refuses the base naming
// the file and the disk's answer, also while notices are not shown: a table opened without its
// names would lose them to whatever is saved from it.
TEST_F(DefinitionTest, ADefinitionThatCannotBeReadRefusesTheBase) {
  MakeBase(false);
  WriteText("FAMILY.VX2", "DBALIAS \"Familien\",\"Families\",\"Familias\"\n; a second line\n"
                          "FALIAS FAMNAME,\"Name\",\"Name\",\"Nombre\"\n");
  static int shown = 0;
  shown = 0;
  ErrorDialogHook = [](void *, const std::string &, const std::string &, bool) { ++shown; };
  for (const bool local : {false, true})
    for (const int err : {EIO, EACCES}) {
      SCOPED_TRACE(std::string(local ? "local, " : "") + strerror(err));
      int told = 0;
      const int points = vxkill::FailAtEachRead(
          [&] {
            WorkArea *none = nullptr;
            CloseAllWorkAreas(none);
            ClearErrorStack();
            AdmitLocalPrj = local ? 1 : 0;
          },
          [&] {
            WorkArea *a = nullptr;
            return OpenBase(local ? "FAMILY" : Path("FAMILY.DBF"), a);
          },
          [&](int point, int32_t r) {
            SCOPED_TRACE(point);
            AdmitLocalPrj = 0;
            if (r == 0) {
              // Opened: with every name of its definition.
              WorkArea *a = Area("FAMILY");
              ASSERT_NE(a, nullptr);
              EXPECT_EQ(a->tableAlias[1], "Families");
              EXPECT_EQ(a->Field(2).alias[2], "Nombre");
              return;
            }
            EXPECT_EQ(OpenAreas(), 0);
            if (ErrorSlot(1).id != 24093702) return;
            // The definition failing: the headline says it cannot be read, naming it, and the
            // disk's answer is kept.
            ++told;
            EXPECT_NE(ErrorSlot(1).extra.find("FAMILY.VX2"), std::string::npos) << StackDump();
            EXPECT_EQ(ErrorSlot(1).ioResult, err == EIO ? kOsGeneralFailure : kOsAccessDenied);
            EXPECT_EQ(r, 24051600);
          },
          err);
      EXPECT_GT(points, 2);
      EXPECT_GE(told, 2);  // its open and its read
    }
  EXPECT_EQ(shown, 0);
}

// Names in a definition file are in its code page (437): a linked table, a memo file and a
// form in a folder named with letters beyond ASCII are found where they lie.
TEST_F(DefinitionTest, NamesBeyondAsciiAreFoundWhereTheyLie) {
  const fs::path garden = dir_ / "G\xC3\xA4rten";  // as the disk names it
  fs::create_directory(garden);
  WriteBytes(dir_ / "L.DBF", BuildDbf({{"TOB", 'N', 4, 0}, {"M", 'M', 10, 0}}, {}));
  WriteBytes(garden / "LINKED.DBF", BuildDbf({{"ID", 'N', 4, 0}}, {"   1"}));
  WriteBytes(garden / "L.FRM", {'x'});
  WriteText("L.VX2", "POINT TOB TO G\x84rten/LINKED\nMEMO M FROM G\x84rten/LM.DBT , 1\nSETFORM TO G\x84rten/L.FRM\n");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenBase("L", a), 0) << StackDump();
  WorkArea *b = Area("LINKED");
  ASSERT_TRUE(b);
  EXPECT_EQ(a->Field(1).linkedArea, WorkAreaNumber(b));
  EXPECT_TRUE(fs::exists(garden / "LM.DBT")) << "the memo file is made where the line names it";
  EXPECT_EQ(a->formFile, "G\xC4RTEN/L.FRM") << "found; the line is read upper-cased";
}

// Links that lead back to a table whose definition is being read link to it as it is.
TEST_F(DefinitionTest, CyclicLinks) {
  WriteBytes(dir_ / "A.DBF", BuildDbf({{"TOB", 'N', 4, 0}}, {"    1"}));
  WriteBytes(dir_ / "B.DBF", BuildDbf({{"TOA", 'N', 4, 0}}, {"    1"}));
  WriteText("A.VX2", "POINT TOB TO B\nSHOW TOB WITH TOB , 80\n");
  WriteText("B.VX2", "POINT TOA TO A\nCHOOSE TOA WITH TOB , 0\n");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenBase("A", a), 0) << StackDump();
  WorkArea *b = Area("B");
  ASSERT_TRUE(b);
  EXPECT_EQ(a->Field(1).linkedArea, WorkAreaNumber(b));
  EXPECT_EQ(b->Field(1).linkedArea, WorkAreaNumber(a));
  EXPECT_EQ(PrjList[b->Field(1).chooseExpr - 1].expr->workArea, a);
  EXPECT_EQ(OpenAreas(), 2);
}

// A table already open outside the base is closed and opened again as part of it.
TEST_F(DefinitionTest, LinkedTableOpenOutsideTheBaseIsReopened) {
  MakeBase();
  WorkArea *loose = nullptr;
  ASSERT_EQ(OpenTable("FAMILY", loose, false, false, nullptr, 0, 2), 0);
  WorkArea *ge = nullptr;
  ASSERT_EQ(OpenBase("GENERA", ge), 0);
  WorkArea *fa = Area("FAMILY");
  ASSERT_TRUE(fa);
  EXPECT_EQ(fa->baseArea, 1);
  EXPECT_EQ(fa->tableAlias[1], "Families");
  EXPECT_EQ(OpenAreas(), 2);
}

TEST_F(DefinitionTest, FullListsStopTheRead) {
  WriteBytes(dir_ / "K.DBF", BuildDbf({{"A", 'C', 5, 0}}, {}));
  std::string many;
  for (int i = 0; i < 1030; ++i) many += "KEY A , 1\n";
  WriteText("K.VX2", many);
  WorkArea *a = nullptr;
  EXPECT_EQ(OpenBase("K", a), 24051600);
  EXPECT_TRUE(StackHas(24092101));
  EXPECT_NE(StackText(24092101).find("@ line 1025"), std::string::npos);
  ClearErrorStack();

  std::string aliases;
  for (int i = 0; i < 257; ++i) aliases += "ADDALIAS TO X" + std::to_string(i) + " FROM A\n";
  WriteText("K.VX2", aliases);
  EXPECT_EQ(OpenBase("K", a), 24051600);
  EXPECT_TRUE(StackHas(24093101));
}

TEST_F(DefinitionTest, SettingsWithoutTheSettingsModule) {
  WriteBytes(dir_ / "I.DBF", BuildDbf({{"A", 'C', 5, 0}}, {}));
  WriteText("I.VX2", "INI 26 TO 1\n");
  SetSettingTextHook = [](int n, std::string_view) { return PushErr(24093601, 0, std::to_string(n)); };
  WorkArea *a = nullptr;
  EXPECT_EQ(OpenBase("I", a), 24051600);
  EXPECT_TRUE(StackHas(24093601));
  EXPECT_TRUE(StackHas(24093401));
}

// A definition file in the current folder comes first when AdmitLocalPrj is on.
TEST_F(DefinitionTest, LocalDefinitionFile) {
  fs::create_directory(dir_ / "BASE");
  WriteBytes(dir_ / "BASE" / "L.DBF", BuildDbf({{"A", 'C', 5, 0}}, {}));
  WriteText("BASE/L.VX2", "DBALIAS \"Base\"\n");
  WriteText("L.VX2", "DBALIAS \"Local\"\n");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenBase(Path("BASE/L.DBF"), a), 0);
  EXPECT_EQ(a->tableAlias[0], "Base");
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  AdmitLocalPrj = 1;
  ASSERT_EQ(OpenBase(Path("BASE/L.DBF"), a), 0);
  EXPECT_EQ(a->tableAlias[0], "Local");
  AdmitLocalPrj = 0;
}

// ---- writing

std::string FileText(const fs::path &p) {
  auto b = ReadBytes(p);
  return {b.begin(), b.end()};
}

TEST_F(DefinitionTest, WrittenFileOfASmallTable) {
  WriteBytes(dir_ / "W.DBF", BuildDbf({{"A", 'C', 5, 0}, {"B", 'N', 4, 0}, {"M", 'M', 10, 0}}, {}));
  WriteText("W.VX2", "FALIAS A \"Feld\",\"Field\",\"a\"\nMEMO M FROM WM , 1\n");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenBase("W", a), 0);
  a->tableAlias[1].clear();
  a->tableAlias[2].clear();
  ASSERT_EQ(WriteTableDefinition(a, Path("OUT"), nullptr, 1), 0);
  EXPECT_EQ(a->tableAlias[1], "W.DBF") << "empty aliases take the file name";
  EXPECT_EQ(a->tableAlias[2], "W.DBF");
  const std::string v = std::to_string(VersionMajor) + "." + std::to_string(VersionMinor);
  EXPECT_EQ(FileText(dir_ / "OUT.VX2"),
            ";C: W - Projekt " + v + "\r\n;C: W.DBF - Project " + v + "\r\n;C: W.DBF - Proyecto " + v +
                "\r\n\r\n; VX2 file : OUT.VX2\r\n; Vendrix Release : V. " + VersionText(true) +
                "\r\n; Created : " + TodayText() +
                "\r\n\r\n; ==== Global settings\r\n\r\n; === DB Alias\r\nDBALIAS\t\"W\",\"W.DBF\"\r\n\r\n\r\n"
                "; === Data fields\r\n\r\n; --- A\r\nFALIAS\tA,\"Feld\",\"Field\",\"a\"\r\n\r\n; --- M\r\n"
                "MEMO\tM FROM WM.DBT , 1\r\n\r\n\r\n; --- END OF STANDARD ---\r\n")
      << "B has no line and no heading; no KEY, no DB Key heading";
}

TEST_F(DefinitionTest, WriteRefusesNoAreaAndNoticesANonBaseArea) {
  EXPECT_EQ(WriteTableDefinition(nullptr, Path("X"), nullptr, 1), 24100201);
  ClearErrorStack();
  WriteBytes(dir_ / "N.DBF", BuildDbf({{"A", 'C', 5, 0}}, {}));
  static int shown = 0;
  shown = 0;
  ErrorDialogHook = [](void *, const std::string &, const std::string &, bool) { ++shown; };
  ShowWarningErrors = 1;
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("N", a, false, false, nullptr, 0, 2), 0);
  EXPECT_EQ(WriteTableDefinition(a, Path("N"), nullptr, 1), 0);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(fs::exists(dir_ / "N.VX2")) << "written anyway";
  EXPECT_EQ(WriteTableDefinition(a, Path("N"), nullptr, 3), 24100300) << "an existing file refused";
}

std::vector<std::string> g_echoed;
struct EchoLines : EchoWindowLink {
  bool AddEchoText(const std::string &text, bool) override {
    g_echoed.push_back(text);
    return true;
  }
  void CloseEcho(bool) override {}
};

// Without a file name the definition goes to the echo window only.
TEST_F(DefinitionTest, EmptyNameWritesToTheEcho) {
  g_echoed.clear();
  OpenEchoHook_Set([](WindowHandle, int32_t, int32_t, bool) -> std::unique_ptr<EchoWindowLink> {
    return std::make_unique<EchoLines>();
  });
  MakeBase();
  WorkArea *fa = nullptr;
  ASSERT_EQ(OpenBase("FAMILY", fa), 0);
  EXPECT_EQ(WriteTableDefinition(fa, "", nullptr, 1), 0);
  OpenEchoHook_Set(nullptr);
  ASSERT_FALSE(g_echoed.empty());
  EXPECT_EQ(g_echoed.front(), ";C: Familien - Projekt " + std::to_string(VersionMajor) + "." +
                                  std::to_string(VersionMinor));
  EXPECT_NE(std::find(g_echoed.begin(), g_echoed.end(), "FALIAS\tFAMNAME,\"Familie\",\"Family\",\"Familia\""),
            g_echoed.end());
  EXPECT_EQ(g_echoed.back(), "; --- END OF STANDARD ---");
  EXPECT_FALSE(fs::exists(dir_ / ".VX2"));
}

// Everything the reader understood, as the areas hold it.
std::string Summary() {
  std::string s;
  for (int i = 1; i <= kWorkAreaSlots; ++i) {
    const WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (!a) continue;
    auto expr = [](int n) {
      NExType *e = PrjExpression(n);
      return e ? e->text : std::string("-");
    };
    auto linked = [](int n) { return n ? BareTableName(WorkAreaTable[static_cast<size_t>(n)]->fileName) : std::string("-"); };
    s += BareTableName(a->fileName) + ": " + a->tableAlias[0] + "|" + a->tableAlias[1] + "|" + a->tableAlias[2] +
         " form=" + FileNamePart(a->formFile) + " ini=" + a->iniLines + " appl=" + a->applCode +
         " newrec=" + expr(a->newRecExpr) + " key=" + expr(a->keyExpr) + "," + std::to_string(a->keyNumber) +
         " carry=" + std::to_string(a->carryOnFlag) + " short=" + std::to_string(a->shortListOff) +
         " append=" + std::to_string(a->appendOff) + "\n";
    std::vector<std::string> kept;  // the writer puts them under their fields
    for (const auto &k : a->keptLines) kept.push_back("  kept " + std::to_string(k.field) + " " + k.text + "\n");
    std::sort(kept.begin(), kept.end());
    for (const auto &k : kept) s += k;
    for (int f = 1; f <= a->fieldCount; ++f) {
      const FieldDesc &d = a->Field(f);
      s += "  " + d.name + " " + d.alias[0] + "|" + d.alias[1] + "|" + d.alias[2] + " type=" +
           std::to_string(d.type) + " link=" + linked(d.linkedArea) + " memo=" + d.memoFile + "," +
           std::to_string(d.memoFlag) + " show=" + expr(d.showExpr) + " choose=" + expr(d.chooseExpr) +
           " filter=" + expr(d.filterExpr) + " reindex=" + std::to_string(d.reindexFlag) +
           " listed=" + std::to_string(d.listed) + "\n";
    }
    for (const auto &e : AddAliasList)
      if (e.area == i) s += "  alias " + e.alias + " " + std::to_string(e.field) + "\n";
  }
  return s;
}

// Read, write, read again: every line the reader understood comes back.
TEST_F(DefinitionTest, ReadWriteReadKeepsEveryLine) {
  MakeBase();
  fs::copy_file(dir_ / "SPECIES.DBF", dir_ / "SPECIES.FRM");
  WorkArea *sp = nullptr;
  ASSERT_EQ(OpenBase("SPECIES", sp), 0);
  const std::string first = Summary();
  for (const char *t : {"SPECIES", "GENERA", "FAMILY"})
    ASSERT_EQ(WriteTableDefinition(Area(t), Path(std::string("NEW") + t), nullptr, 1), 0) << t;
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  for (const char *t : {"SPECIES", "GENERA", "FAMILY"})
    fs::rename(dir_ / (std::string("NEW") + t + ".VX2"), dir_ / (std::string(t) + ".VX2"));
  g_settings.clear();
  ASSERT_EQ(OpenBase("SPECIES", sp), 0) << FileText(dir_ / "SPECIES.VX2");
  // Empty aliases 2 and 3 were given the file name by the writer; DBALIAS writes the second.
  std::string again = Summary();
  EXPECT_EQ(again, first) << FileText(dir_ / "SPECIES.VX2");
  EXPECT_EQ(g_settings, (std::vector<std::pair<int, std::string>>{{26, "1"}, {43, "2"}}));
  const std::string text = FileText(dir_ / "SPECIES.VX2");
  for (const char *line : {"\r\nINI 26 TO 1\r\nINI 43 TO 2\r\n", "\r\nPOINT\tGENUS TO GENERA.DBF\r\n",
                           "\r\nNEWREC X FOR ID>0\r\n", "\r\nKEY\tUPCASE(NAME) , 3\r\n", "\r\nCLAUSE ID 1 FOR ID>0\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_NE(FileText(dir_ / "GENERA.VX2").find("\r\nRELATE\tFAMILY TO FAMILY.DBF\r\n"), std::string::npos);
}

// Each alias is written in its place, an empty one before a set one as "", and reads back in
// the same language; a field with no alias gets no line. Fields of four types.
TEST_F(DefinitionTest, AliasesStayInTheirPlace) {
  struct Case {
    const char *name;
    std::array<std::string, 3> alias;
    const char *line;  // the FALIAS line written (in the DOS code page), or none
  };
  const Case cases[] = {
      {"all three", {"Fundst\xFC" "ck", "Find", "Hallazgo"}, ",\"Fundst\x81" "ck\",\"Find\",\"Hallazgo\""},
      {"English only", {"", "Find", ""}, ",\"\",\"Find\""},
      {"German only", {"Fund", "", ""}, ",\"Fund\""},
      {"German and Spanish", {"Fund", "", "Hallazgo"}, ",\"Fund\",\"\",\"Hallazgo\""},
      {"Spanish equal to the name", {"", "", "F"}, ",\"\",\"\",\"F\""},
      {"none", {"", "", ""}, nullptr},
  };
  const std::pair<const char *, char> types[] = {{"GENUS_2", 'C'}, {"COUNT", 'N'}, {"FOUND", 'D'}, {"NOTES", 'M'}};
  for (const Case &c : cases) {
    for (const auto &[field, type] : types) {
      const std::string trace = std::string(c.name) + " on " + field;
      SCOPED_TRACE(trace);
      std::array<std::string, 3> alias = c.alias;
      if (alias[2] == "F") alias[2] = field;  // the Spanish alias equal to the name
      WriteBytes(dir_ / "AL.DBF", BuildDbf({{field, type, type == 'D' ? 8 : 10, 0}}, {}));
      WriteText("AL.VX2", type == 'M' ? std::string("MEMO ") + field + " FROM AL , 0\n" : std::string());
      WorkArea *a = nullptr;
      ASSERT_EQ(OpenBase("AL", a), 0) << StackDump();
      a->Field(1).alias = alias;
      a->Field(1).listed = 1;  // as the structure editor's FALIAS line makes a new field
      ASSERT_EQ(WriteTableDefinition(a, Path("AL"), nullptr, 1), 0);
      WorkArea *none = nullptr;
      CloseAllWorkAreas(none);
      const std::string text = FileText(dir_ / "AL.VX2");
      if (c.line) {
        std::string want = std::string("\r\nFALIAS\t") + field + c.line + "\r\n";
        if (alias[2] == field) want = std::string("\r\nFALIAS\t") + field + ",\"\",\"\",\"" + field + "\"\r\n";
        EXPECT_NE(text.find(want), std::string::npos) << text;
      } else {
        EXPECT_EQ(text.find("FALIAS"), std::string::npos) << text;
      }
      ASSERT_EQ(OpenBase("AL", a), 0) << StackDump() << text;
      EXPECT_EQ(a->Field(1).alias, alias) << text;
      EXPECT_EQ(a->Field(1).listed, c.line ? 1 : 0);
      CloseAllWorkAreas(none);
      fs::remove(dir_ / "AL.VX2");
    }
  }
}

// A key expression with a blank in it is written so that it reads back as one argument.
TEST_F(DefinitionTest, KeyWithABlankIsWrittenAsOneArgument) {
  WriteBytes(dir_ / "Q.DBF", BuildDbf({{"A", 'N', 5, 0}}, {}));
  WriteText("Q.VX2", "KEY (A MOD 7) , 2\n");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenBase("Q", a), 0);
  ASSERT_EQ(WriteTableDefinition(a, Path("Q2"), nullptr, 1), 0);
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  fs::rename(dir_ / "Q2.VX2", dir_ / "Q.VX2");
  ASSERT_EQ(OpenBase("Q", a), 0);
  EXPECT_EQ(a->keyNumber, 2);
}

}  // namespace
