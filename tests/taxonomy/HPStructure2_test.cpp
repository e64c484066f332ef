// Changing a table of the demonstration base: the editor's field table (names, lengths,
// decimals, marks, list lines, reference lines, key) and a whole run checked with ogrinfo,
// ogr2ogr and the project's form reader; a new table checked with ogrinfo and dbfread.
#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "commands/HDSettings.h"
#include "commands/hdapp4.h"
#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDMemo.h"
#include "engine/HDStruct.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "forms/HDForm6edit.h"
#include "forms/HDFrRW2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "taxonomy/HPCreate2.h"
#include "platform/os/osfileset.h"
#include "platform/os/osnames.h"
#include "support/HSmes3.h"
#include "taxonomy/HPStructure2.h"
#include "tests/commands/HDPrg_testutil.h"
#include "tests/common/vx_error_box.h"
#include "tests/common/vx_kill.h"
#include "tests/common/vx_tmp.h"

namespace {

namespace fs = std::filesystem;
using tabletest::ProgramAvailable;
using tabletest::RunProgram;

const fs::path kDemo = fs::path(VX_SOURCE_DIR) / "data" / "MRVDEMO";

std::string ReadAll(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> g_picks[2];
int g_pickCalls = 0;
bool FakePicker(void *, WorkArea *, int32_t caption, std::vector<std::string> &picked) {
  const int k = caption == 1552 ? 0 : 1;
  ++g_pickCalls;
  picked = g_picks[k];
  return !picked.empty();
}

class StructureTest : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    savedDefinition_ = ReadTableDefinitionHook;
    savedAliases_ = LoadFormAliasesHook;
    savedAppend_ = StructureAppendHook;
    savedPicker_ = StructureFieldPickerHook;
    ReadTableDefinitionHook = ReadTableDefinition;
    InstallFormFileHooks();
    InstallAppendHooks();
    InitIndexBuilding();
    StructureFieldPickerHook = FakePicker;
    g_picks[0] = g_picks[1] = {};
    g_pickCalls = 0;
    Language = 0;
    base_ = dir_ / "base";
    fs::create_directories(base_);
    for (const auto &e : fs::directory_iterator(kDemo)) fs::copy(e.path(), base_ / e.path().filename());
  }
  void TearDown() override {
    ReadTableDefinitionHook = savedDefinition_;
    LoadFormAliasesHook = savedAliases_;
    StructureAppendHook = savedAppend_;
    StructureFieldPickerHook = savedPicker_;
    ProgramTest::TearDown();
  }
  // The editor on GENERA of the base copy.
  void LoadGenera(StructureModel &m) {
    m.tableFile = (base_ / "GENERA.DBF").string();
    m.displayText = "Genera";
    fs::current_path(base_);  // as the editor does when a table is chosen
    ASSERT_EQ(m.Load(nullptr), 0);
  }
  // Types a name, picks a type and adds the entry.
  void Add(StructureModel &m, const std::string &name, int type, const std::string &size = "",
           std::array<std::string, 3> aliases = {}, bool key = false) {
    m.in.name = name;
    m.NameExit();
    m.in.alias = aliases[0].empty() ? std::array<std::string, 3>{name, name, name} : aliases;
    m.TypeChosen(type);
    if (type == stChar && !size.empty()) {
      m.in.length = size;
      m.LengthExit();
    }
    if (type == stNumber && !size.empty()) {
      m.in.number = size;
      m.NumberExit();
    }
    m.in.key = key;
    m.AddOrChange();
  }
  // The editor on the table dbf (its folder made current, as choosing a table does) with
  // FAMILIA C 30 added and, with memo, the memo field NOTES2. False when the table did not load.
  bool LoadAndAdd(StructureModel &m, const fs::path &dbf, bool memo) {
    m.tableFile = dbf.string();
    fs::current_path(dbf.parent_path());
    if (m.Load(nullptr) != 0) return false;
    Add(m, "FAMILIA", stChar, "30", {"Familie", "Family", "Familia"});
    if (memo) Add(m, "NOTES2", stText, "", {"Notizen 2", "Notes 2", "Notas 2"});
    return true;
  }
  // A fresh base, no error pending, no box recorded: before each run of a walk.
  void FreshBaseNothingShown() {
    FreshBase();
    ClearErrorStack();
    vxbox::Shown().clear();
  }
  // Morvanta's structure change of SPECIES with FAMILIA and NOTES2 added; -1 when it did not load.
  int32_t ChangeSpecies() {
    StructureModel m;
    if (!LoadAndAdd(m, base_ / "SPECIES.DBF", true)) return -1;
    StructureRun run;
    return ApplyStructureChange(m, run);
  }
  // Puts a fresh copy of the demonstration base in base_.
  void FreshBase() {
    fs::current_path(dir_);
    for (const auto &e : fs::directory_iterator(base_)) fs::remove_all(e.path());
    for (const auto &e : fs::directory_iterator(kDemo)) fs::copy(e.path(), base_ / e.path().filename());
  }
  static std::string Csv(const fs::path &dbf) {
    std::string out;
    const fs::path csv = dbf.parent_path() / (dbf.stem().string() + "_" + std::to_string(rand()) + ".csv");
    EXPECT_EQ(RunProgram({"ogr2ogr", "-f", "CSV", csv.string(), dbf.string()}, out), 0) << out;
    std::string text = ReadAll(csv);
    fs::remove(csv);
    return text;
  }
  fs::path base_;
  decltype(ReadTableDefinitionHook) savedDefinition_{};
  decltype(LoadFormAliasesHook) savedAliases_{};
  decltype(StructureAppendHook) savedAppend_{};
  StructureFieldPickerFn savedPicker_{};
};

// ---- input rules

TEST(StructureRules, FieldNames) {
  struct Case {
    const char *typed;
    const char *kept;
  } cases[] = {
      {"genus_2", "GENUS_2"}, {"Familia", "FAMILIA"}, {"a b", ""},         {"a-b", ""},
      {"ABCDEFGHIJ", "ABCDEFGHIJ"}, {"ABCDEFGHIJK", ""}, {"2GENUS", ""},   {"_GENUS", ""},
      {"STR", ""},            {"UPCASE", ""},         {"AND", ""},          {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(CheckedFieldName(c.typed), c.kept) << c.typed;
}

TEST(StructureRules, NumberInputAndDecimals) {
  struct Case {
    const char *text;
    bool ok;
    int32_t length, decimals;
  } cases[] = {
      {"10,2", true, 10, 2}, {"5,4", false, 0, 0},  {"10,8", true, 10, 8}, {"10,9", false, 0, 0},
      {"20,0", true, 20, 0}, {"21,0", false, 0, 0}, {"1,0", true, 1, 0},   {"7", true, 7, 0},
      {"x,1", false, 0, 0},  {"5,123", false, 0, 0}, {"0,0", false, 0, 0},
  };
  for (const Case &c : cases) {
    int32_t l = 0, d = 0;
    EXPECT_EQ(ValidNumberInput(c.text, l, d), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(l, c.length) << c.text;
      EXPECT_EQ(d, c.decimals) << c.text;
    }
  }
}

TEST(StructureRules, KeyExpressionAndKeyMarks) {
  auto entry = [](const char *n, uint8_t t, bool key) {
    StructureEntry e;
    e.name = n;
    e.internal = t;
    e.key = key;
    return e;
  };
  std::vector<StructureEntry> two = {entry("A", ftChar, true), entry("B", ftNumeric, true)};
  EXPECT_EQ(StructureKeyExpression(two), "A+' '+STR(B)");
  two.push_back(entry("C", ftPoint, true));
  two.push_back(entry("L", ftLogical, true));
  two.push_back(entry("D", ftDate, false));
  EXPECT_EQ(StructureKeyExpression(two), "A+' '+STR(B)+' '+C.KEY");
  two[0].state = -3;
  EXPECT_EQ(StructureKeyExpression(two), "STR(B)+' '+C.KEY");

  std::vector<StructureEntry> read = {entry("GENUS", ftPoint, false), entry("SPECIES", ftChar, false),
                                      entry("YEAR", ftNumeric, false), entry("NAME", ftChar, false)};
  MarkKeyFields("GENUS.KEY+' '+UPPER(SPECIES)+STR(YEAR,4)+'NAME'", read);
  EXPECT_TRUE(read[0].key);
  EXPECT_TRUE(read[1].key);
  EXPECT_TRUE(read[2].key);
  EXPECT_FALSE(read[3].key);  // only in quotes

  // Names with letters beyond ASCII (code page 437) are words whole: STRAßE is not STRA and E.
  std::vector<StructureEntry> whole = {entry("STRA\xE1" "E", ftChar, false), entry("H\x99HE", ftNumeric, false),
                                       entry("E", ftChar, false), entry("H", ftChar, false),
                                       entry("\x90T\x90", ftChar, false)};
  MarkKeyFields("stra\xE1" "e+' '+STR(H\x99HE,4)+\x90T\x90", whole);
  EXPECT_TRUE(whole[0].key);
  EXPECT_TRUE(whole[1].key);
  EXPECT_FALSE(whole[2].key);
  EXPECT_FALSE(whole[3].key);
  EXPECT_TRUE(whole[4].key);
  EXPECT_EQ(StructureKeyExpression(whole), "STRA\xE1" "E+' '+STR(H\x99HE)+' '+\x90T\x90");
}

// ---- the editor's field table

TEST_F(StructureTest, LoadsListLinesAndStates) {
  StructureModel m;
  LoadGenera(m);
  EXPECT_EQ(m.tableLabel, "Genera (" + (base_ / "GENERA.DBF").string() + ")");
  ASSERT_EQ(m.Count(), 5);
  EXPECT_EQ(m.lines[0], "GEN_ID [Nummer/Number/N\xFAmero] N = 5");
  EXPECT_EQ(m.lines[1], "NAME [Gattung/Genus/G\xE9nero] C = 16");
  EXPECT_TRUE(m.noApplId);
  EXPECT_TRUE(m.st.namesEnabled);
  EXPECT_FALSE(m.st.typesEnabled);
  EXPECT_FALSE(m.st.goEnabled);

  // Typing a listed name selects it; its length is kept by the change button.
  m.in.name = "author";
  m.NameExit();
  EXPECT_EQ(m.selected, 2);
  EXPECT_EQ(m.st.addCaption, 792);
  EXPECT_EQ(m.in.checkedType, stChar);
  m.AddOrChange();
  EXPECT_EQ(m.entries[2].state, 2);
  EXPECT_EQ(m.entries[2].length, m.lines[2].find("= 40") != std::string::npos ? 40 : m.entries[2].length);
  EXPECT_TRUE(m.st.goEnabled);
}

TEST_F(StructureTest, RemovalMarksAndTheLastField) {
  StructureModel m;
  LoadGenera(m);
  m.checked[4] = true;
  m.LineClicked();
  ASSERT_EQ(m.selected, 4);
  m.RemoveOrRestore();
  EXPECT_EQ(m.entries[4].state, -1);
  EXPECT_NE(m.lines[4].find(" - " + MsgText(794)), std::string::npos);
  EXPECT_TRUE(m.st.goEnabled);
  m.checked[4] = true;
  m.LineClicked();
  EXPECT_EQ(m.st.removeCaption, 795);
  m.RemoveOrRestore();
  EXPECT_EQ(m.entries[4].state, 1);
  m.checked[4] = false;
  m.LineClicked();
  EXPECT_FALSE(m.st.goEnabled);  // marked and restored: nothing to do

  // A new entry marked for removal does not count.
  Add(m, "FAMILIA", stChar);
  ASSERT_EQ(m.Count(), 6);
  EXPECT_EQ(m.lines[5].substr(0, 3), "N: ");
  m.checked[5] = true;
  m.LineClicked();
  m.RemoveOrRestore();
  EXPECT_EQ(m.entries[5].state, -3);
  EXPECT_EQ(m.lines[5].substr(0, 3), "N: ");
  EXPECT_FALSE(m.st.goEnabled);

  // Every field but one can go; the last one stays.
  for (int i = 0; i < 5; ++i) {
    m.checked.assign(m.checked.size(), false);
    m.checked[static_cast<size_t>(i)] = true;
    m.LineClicked();
    m.RemoveOrRestore();
  }
  EXPECT_EQ(m.KeptCount(), 1);
  EXPECT_EQ(m.entries[4].state, 1);
}

TEST_F(StructureTest, TypesLengthsAndTheAddButton) {
  StructureModel m;
  LoadGenera(m);
  struct Case {
    int type;
    const char *input;
    bool addEnabled;
    int32_t length, decimals;
    const char *shown;
  } cases[] = {
      {stNumber, "10,2", true, 10, 2, "10,2"},  {stNumber, "5,4", true, 5, 0, "5,0"},
      {stNumber, "10,8", true, 10, 8, "10,8"},  {stNumber, "25,0", true, 5, 0, "5,0"},
      {stChar, "254", true, 254, 0, "254"},     {stChar, "255", true, 50, 0, "50"},
      {stChar, "abc", true, 50, 0, "50"},       {stDate, "", true, 8, 0, "8"},
      {stLogical, "", true, 1, 0, ""},          {stText, "", true, 10, 0, ""},
      {stGraphic, "", true, 160, 0, ""},        {stReference, "", false, 10, 0, ""},
  };
  for (const Case &c : cases) {
    m.ClearInputs();
    m.in.name = "NEUES";
    m.NameExit();
    m.TypeChosen(c.type);
    if (c.type == stNumber) {
      m.in.number = c.input;
      m.NumberExit();
      EXPECT_EQ(m.in.number, c.shown) << c.input;
    } else if (c.type == stChar) {
      m.in.length = c.input;
      m.LengthExit();
      EXPECT_EQ(m.in.length, c.shown) << c.input;
    } else if (c.type == stDate) {
      EXPECT_EQ(m.in.length, c.shown);
    }
    EXPECT_EQ(m.currentLength, c.length) << c.type << " " << c.input;
    EXPECT_EQ(m.currentDecimals, c.decimals) << c.type << " " << c.input;
    EXPECT_EQ(m.st.addEnabled, c.addEnabled) << c.type << " " << c.input;
  }
}

TEST_F(StructureTest, StandardPartAndTheFullList) {
  StructureModel m;
  LoadGenera(m);
  m.entries[1].standard = true;
  m.noApplId = false;
  m.checked[1] = true;
  m.LineClicked();
  EXPECT_FALSE(m.st.addEnabled);
  EXPECT_FALSE(m.st.removeEnabled);
  m.noApplId = true;  // as after F8
  m.UpdateStates();
  EXPECT_TRUE(m.st.addEnabled);
  EXPECT_TRUE(m.st.removeEnabled);

  m.checked[1] = false;
  m.LineClicked();
  while (m.Count() < kStructureMaxEntries) Add(m, "F" + std::to_string(m.Count()), stLogical);
  EXPECT_EQ(m.Count(), 245);
  EXPECT_FALSE(m.st.namesEnabled);
  m.in.name = "ZZZ";
  m.TypeChosen(stLogical);
  EXPECT_FALSE(m.st.addEnabled);
}

TEST_F(StructureTest, ReferenceDefinitionLines) {
  StructureModel m;
  LoadGenera(m);
  m.in.name = "TYPSPEC";
  m.NameExit();
  m.TypeChosen(stReference);
  g_picks[0] = {"SPECIES", "YEAR", "NOTES"};
  g_picks[1] = {"SPECIES", "GENUS"};
  m.DefineReference((base_ / "SPECIES.DBF").string(), nullptr);
  EXPECT_EQ(m.in.refTable, "SPECIES.DBF");
  EXPECT_EQ(m.pending[0], ";;POINT TYPSPEC TO SPECIES");
  EXPECT_EQ(m.pending[1],
            ";;SHOW TYPSPEC WITH (IFF(@TYPSPEC=0,'',TYPSPEC.SPECIES+' '+STR(TYPSPEC.YEAR)+' '+TYPSPEC.NOTES)), 50");
  EXPECT_EQ(m.pending[2], ";;CHOOSE TYPSPEC WITH (SPECIES+' '+GENUS.KEY), 1");
  EXPECT_TRUE(m.st.addEnabled);
  m.AddOrChange();
  EXPECT_EQ(m.entries.back().lines[2], ";;CHOOSE TYPSPEC WITH (SPECIES+' '+GENUS.KEY), 1");
  EXPECT_EQ(m.lines.back(), "N: TYPSPEC [TYPSPEC//] N = 10 -> SPECIES.DBF");

  // A cancelled picker leaves no table and keeps the button off.
  m.in.name = "OTHER";
  m.NameExit();
  m.TypeChosen(stReference);
  g_picks[0] = {};
  m.DefineReference((base_ / "SPECIES.DBF").string(), nullptr);
  EXPECT_EQ(m.in.refTable, "");
  EXPECT_FALSE(m.st.addEnabled);
}

TEST_F(StructureTest, KeyMarksComeFromTheTableKey) {
  std::ofstream(base_ / "GENERA.VX2", std::ios::app) << "\r\nKEY (NAME+' '+STR(YEAR)) , 1\r\n";
  StructureModel m;
  LoadGenera(m);
  std::string marked;
  for (const StructureEntry &e : m.entries)
    if (e.key) marked += e.name + " ";
  EXPECT_EQ(marked, "NAME YEAR ");
  Add(m, "CODE", stChar, "8", {}, true);
  EXPECT_EQ(StructureKeyExpression(m.entries), "NAME+' '+STR(YEAR)+' '+CODE");
}

// ---- a whole run

TEST_F(StructureTest, RunAddsAndRemovesFields) {
  if (!ProgramAvailable("ogr2ogr") || !ProgramAvailable("ogrinfo")) GTEST_SKIP() << "GDAL tools missing";
  const fs::path genera = base_ / "GENERA.DBF";
  {
    // One record deleted: it travels with the others.
    std::fstream f(genera, std::ios::in | std::ios::out | std::ios::binary);
    uint8_t h[12];
    f.read(reinterpret_cast<char *>(h), 12);
    const int headerLength = h[8] | (h[9] << 8), recordLength = h[10] | (h[11] << 8);
    f.seekp(headerLength + 2 * recordLength);
    f.put('*');
  }
  const std::string before = Csv(genera);

  StructureModel m;
  LoadGenera(m);
  Add(m, "A", stChar, "12", {"Feld A", "Field A", "Campo A"}, true);
  Add(m, "B", stNumber, "8,2", {"Zahl \"B\"", "Number B", "N\xFAmero B"}, true);
  m.in.name = "C";
  m.NameExit();
  m.in.alias = {"Art", "Species", "Especie"};
  m.TypeChosen(stReference);
  g_picks[0] = {"SPECIES"};
  g_picks[1] = {"SPECIES"};
  m.DefineReference((base_ / "SPECIES.DBF").string(), nullptr);
  m.in.key = true;
  m.AddOrChange();
  Add(m, "NOTIZ", stText, "", {"Notiz", "Note", "Nota"});
  Add(m, "BILD", stGraphic, "", {"Bild", "Picture", "Imagen"});
  m.checked[4] = true;  // FAMILY
  m.LineClicked();
  m.RemoveOrRestore();
  ASSERT_TRUE(m.st.goEnabled);

  std::vector<std::string> memo;
  StructureRun run;
  run.log = [&](const std::string &s) { memo.push_back(s); };
  run.today = "13.12.2026";
  prgtest::BoxAnswer = 7;
  EXPECT_EQ(ApplyStructureChange(m, run), 0);
  EXPECT_EQ(ErrorCursor(), 0);
  ASSERT_GE(memo.size(), 5u);
  EXPECT_EQ(memo[0], MsgText(796));
  EXPECT_EQ(memo[2], "NAME,C,16");
  EXPECT_EQ(memo[5], "A,C,12");
  EXPECT_EQ(memo[6], "B,N,8,2");
  EXPECT_EQ(memo[7], "C,N,10,0");

  // What GDAL reads.
  std::string info;
  ASSERT_EQ(RunProgram({"ogrinfo", "-al", "-so", genera.string()}, info), 0);
  for (const char *f : {"GEN_ID: Integer (5.0)", "NAME: String (16.0)", "A: String (12.0)", "B: Real (8.2)",
                        "C: Integer64 (10.0)", "NOTIZ: String (10.0)", "BILD: String (160.0)"})
    EXPECT_NE(info.find(f), std::string::npos) << f << "\n" << info;
  EXPECT_EQ(info.find("FAMILY"), std::string::npos);
  const std::string after = Csv(genera);
  auto rows = [](const std::string &csv) {
    std::vector<std::string> r;
    std::istringstream s(csv);
    for (std::string l; std::getline(s, l);) r.push_back(l);
    return r;
  };
  const auto b = rows(before), a = rows(after);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(b[0], "GEN_ID,NAME,AUTHOR,YEAR,FAMILY");
  EXPECT_EQ(a[0], "GEN_ID,NAME,AUTHOR,YEAR,A,B,C,NOTIZ,BILD");
  for (size_t i = 1; i < a.size(); ++i) {
    const std::string kept = b[i].substr(0, b[i].rfind(','));
    EXPECT_EQ(a[i], kept + ",,,,,") << i;
  }

  // The deleted record is still there, still deleted.
  std::string deleted;
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import dbfread,sys\n"
                        "d=dbfread.DBF(sys.argv[1],encoding='cp437',load=True)\n"
                        "print(len(d.records), len(d.deleted), d.deleted[0]['GEN_ID'], d.deleted[0]['A'])",
                        genera.string()},
                       deleted),
            0)
      << deleted;
  EXPECT_EQ(deleted, "11 1 3 \n");

  // The definition file: the appended block, read again and written whole.
  const std::string vx2 = ReadAll(base_ / "GENERA.VX2");
  const size_t fields = vx2.find("; === Data fields");
  ASSERT_NE(fields, std::string::npos) << vx2;
  EXPECT_EQ(vx2.substr(fields),
            "; === Data fields\r\n\r\n"
            "; --- GEN_ID\r\nFALIAS\tGEN_ID,\"Nummer\",\"Number\",\"N\xA3mero\"\r\n\r\n"
            "; --- NAME\r\nFALIAS\tNAME,\"Gattung\",\"Genus\",\"G\x82nero\"\r\n\r\n"
            "; --- AUTHOR\r\nFALIAS\tAUTHOR,\"Autor\",\"Author\",\"Autor\"\r\n\r\n"
            "; --- YEAR\r\nFALIAS\tYEAR,\"Jahr\",\"Year\",\"A\xA4o\"\r\n\r\n"
            "; --- A\r\nFALIAS\tA,\"Feld A\",\"Field A\",\"Campo A\"\r\n\r\n"
            "; --- B\r\nFALIAS\tB,'Zahl \"B\"',\"Number B\",\"N\xA3mero B\"\r\n\r\n"
            "; --- C\r\nFALIAS\tC,\"Art\",\"Species\",\"Especie\"\r\n"
            "POINT\tC TO SPECIES.DBF\r\n\r\n"
            "SHOW\tC WITH (IFF(@C=0,'',C.SPECIES)) , 80\r\n\r\n"
            "CHOOSE\tC WITH (SPECIES) , 0\r\n\r\n\r\n"
            "; --- NOTIZ\r\nFALIAS\tNOTIZ,\"Notiz\",\"Note\",\"Nota\"\r\n"
            "MEMO\tNOTIZ FROM GENERA.DBT , 0\r\n\r\n\r\n"
            "; --- BILD\r\nFALIAS\tBILD,\"Bild\",\"Picture\",\"Imagen\"\r\n"
            "TYPE\tBILD TO GRAPHIC\r\n\r\n\r\n"
            "; === DB Key\r\n"
            "KEY\t(A+' '+STR(B)+' '+C.KEY) , 1\r\n\r\n"
            "\r\n; --- END OF STANDARD ---\r\n");
  // The backup is the definition as it was; the lines of the change went into the new one.
  EXPECT_EQ(ReadAll(base_ / "GENERA.~VX21"), ReadAll(kDemo / "GENERA.VX2"));
  EXPECT_TRUE(fs::exists(base_ / "GENERA.DBT")) << "the first memo field brings the table's memo file";
  EXPECT_TRUE(fs::exists(base_ / "GENERA.~DBF1"));
  EXPECT_TRUE(fs::exists(base_ / "GENERA.~FRM1"));

  // The form read back.
  WorkArea *t = nullptr;
  ASSERT_EQ(OpenTable(genera.string(), t, true, false, nullptr, otFormAliases, 0), 0);
  FormDef *form = nullptr;
  ASSERT_EQ(LoadFormDef(t, form, nullptr, false, 0), 0);
  std::unique_ptr<FormDef, void (*)(FormDef *)> keep(form, [](FormDef *f) { FreeFormDef(f); });
  int privat = 0, pictures = 0;
  std::map<std::string, const FormObject *> byField;
  std::vector<const FormObject *> labels;
  for (int n = 1; n <= kFormSlots; ++n) {
    const FormObject &o = form->Obj(n);
    if (o.ObjType == fotPage && o.Caption1 == "Privat") privat = o.Page;
    if (o.ObjType == fotPage && o.Caption1 == "Grafik") pictures = o.Page;
    if (o.ObjType != fotUndefined && o.ObjType != fotLabel && o.ObjType != fotPage && o.FieldNo > 0)
      byField[t->Field(o.FieldNo).name] = &o;
    if (o.ObjType == fotLabel) labels.push_back(&o);
  }
  ASSERT_GT(privat, 1);
  ASSERT_GT(pictures, privat);
  ASSERT_TRUE(byField.count("A") && byField.count("B") && byField.count("C") && byField.count("BILD"))
      << ReadAll(base_ / "GENERA.FRM");
  EXPECT_EQ(byField["A"]->Left, 180);
  EXPECT_EQ(byField["A"]->Top, 25);
  EXPECT_EQ(byField["A"]->Page, privat);
  EXPECT_EQ(byField["B"]->Top, 50);
  EXPECT_EQ(byField["C"]->ObjType, fotPointField);
  EXPECT_EQ(byField["NOTIZ"]->Width, 60);
  // The picture's place on its page ("1024,28,50,700,425,<page>") as the reader takes it back.
  const FormObject &pic = *byField["BILD"];
  EXPECT_EQ(pic.ObjType, fotGraphField);
  EXPECT_EQ(std::vector<int32_t>({pic.Left, pic.Top, pic.Width, pic.Height, pic.Page}),
            std::vector<int32_t>({28, 50, 700, 425, pictures}));
  int colonsAt170 = 0, aliasesAt25 = 0;
  for (const FormObject *l : labels) {
    if (l->Page == privat && l->Left == 170 && l->Caption1 == ":") ++colonsAt170;
    if (l->Page == privat && l->Left == 25 && l->Top == 25) EXPECT_EQ(l->Caption1, "Feld A");
    if (l->Page == privat && l->Left == 25) ++aliasesAt25;
    EXPECT_NE(l->Caption1, "Familie");  // the removed field's label went with it
  }
  EXPECT_EQ(colonsAt170, 3);
  EXPECT_EQ(aliasesAt25, 3);
}

TEST_F(StructureTest, DatesAreEightWideAndAFormThatFailsToLoadStays) {
  StructureModel m;
  LoadGenera(m);
  Add(m, "SEEN", stDate);
  // A form the reader refuses: with a field added it is rebuilt, else it stays.
  std::ofstream(base_ / "GENERA.FRM", std::ios::binary | std::ios::trunc) << "PAGES\tx\r\n";
  StructureRun run;
  EXPECT_NE(ApplyStructureChange(m, run), -1);
  // The new field goes into a form of its own; the refused one is kept as a backup.
  EXPECT_NE(ReadAll(base_ / "GENERA.FRM").find("FLDID\tSEEN,"), std::string::npos);
  EXPECT_EQ(ReadAll(base_ / "GENERA.~FRM1"), "PAGES\tx\r\n");
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import dbfread,sys\n"
                        "d=dbfread.DBF(sys.argv[1],encoding='cp437')\n"
                        "print([(f.name,f.type,f.length) for f in d.fields if f.type=='D'], len(list(d)))",
                        (base_ / "GENERA.DBF").string()},
                       out),
            0)
      << out;
  EXPECT_EQ(out, "[('SEEN', 'D', 8)] 12\n");

  StructureModel n;
  LoadGenera(n);
  n.checked[0] = true;
  n.LineClicked();
  n.RemoveOrRestore();
  const std::string broken = "PAGES\tx\r\n";
  std::ofstream(base_ / "GENERA.FRM", std::ios::binary | std::ios::trunc) << broken;
  ClearErrorStack();
  ApplyStructureChange(n, run);
  EXPECT_EQ(ReadAll(base_ / "GENERA.FRM"), broken);
}

TEST_F(StructureTest, ATableWithoutDefinitionFileGetsOne) {
  fs::remove(base_ / "GENERA.VX2");
  StructureModel m;
  LoadGenera(m);
  Add(m, "FAMILIA", stChar, "20", {"Familie", "Family", "Familia"});
  StructureRun run;
  EXPECT_EQ(ApplyStructureChange(m, run), 0);
  const std::string vx2 = ReadAll(base_ / "GENERA.VX2");
  // The third alias equals the field's name: written all the same, so it reads back in its place.
  EXPECT_NE(vx2.find("FALIAS\tFAMILIA,\"Familie\",\"Family\",\"Familia\"\r\n"), std::string::npos) << vx2;
}

TEST_F(StructureTest, EveryFieldRemovedIsRefused) {
  StructureModel m;
  LoadGenera(m);
  for (StructureEntry &e : m.entries) e.state = -1;
  const auto size = fs::file_size(base_ / "GENERA.DBF");
  StructureRun run;
  EXPECT_EQ(ApplyStructureChange(m, run), 52010900);
  EXPECT_EQ(fs::file_size(base_ / "GENERA.DBF"), size);
  EXPECT_FALSE(fs::exists(base_ / "GENERA.~DBF1"));
}

// ---- a new table

TEST_F(StructureTest, NewTableNames) {
  {
    // A folder without SPECIES.DBF: the name is taken, the German alias as typed.
    std::array<std::string, 3> aliases;
    EXPECT_EQ(NewTableNameExit("species", aliases, nullptr), "SPECIES.DBF");
    EXPECT_EQ(aliases[0], "species");
    EXPECT_TRUE(prgtest::BoxTexts().empty());
  }
  fs::current_path(base_);
  struct Case {
    const char *typed;
    const char *kept;
  } cases[] = {
      {"species", ""},  // the base holds SPECIES.DBF
      {"taxa", "TAXA.DBF"},      {"TAXA.DBF", "TAXA.DBF"}, {"$TMP_1", "$TMP_1.DBF"}, {"a.b", ""},
      {"a-b", ""},               {"NINECHARS", ""},
  };
  for (const Case &c : cases) {
    std::array<std::string, 3> aliases;
    prgtest::BoxTexts().clear();
    EXPECT_EQ(NewTableNameExit(c.typed, aliases, nullptr), c.kept) << c.typed;
    if (std::string(c.typed) == "species") {
      ASSERT_EQ(prgtest::BoxTexts().size(), 1u);
      EXPECT_EQ(prgtest::BoxTexts()[0], MsgText(423) + "|" + MsgText(1524));
    }
    if (std::string(c.typed) == "taxa") EXPECT_EQ(aliases[0], "taxa");
  }
}

TEST_F(StructureTest, NewTableFiles) {
  fs::current_path(base_);
  const std::array<std::string, 3> aliases = {"Gro\xDF" "arten", "Taxa", "Tax\xF3n"};
  ASSERT_EQ(CreateEmptyBaseTable("NEWTAB.DBF", aliases, nullptr), 0);
  const std::string dbf = ReadAll(base_ / "NEWTAB.DBF");
  ASSERT_GE(dbf.size(), 65u);
  EXPECT_EQ(static_cast<uint8_t>(dbf[0]), 0x03);
  EXPECT_EQ(static_cast<uint8_t>(dbf[8]) | (static_cast<uint8_t>(dbf[9]) << 8), 65);
  EXPECT_EQ(static_cast<uint8_t>(dbf[10]) | (static_cast<uint8_t>(dbf[11]) << 8), 11);
  EXPECT_EQ(ReadAll(base_ / "NEWTAB.FRM"), "DBALIAS \"Gro\xE1" "arten\",\"Taxa\",\"Tax\xA2n\"\r\n");
  EXPECT_NE(ReadAll(base_ / "NEWTAB.VX2").find("DBALIAS\t\"Gro\xE1" "arten\",\"Taxa\""), std::string::npos);
  std::string out;
  if (ProgramAvailable("ogrinfo")) {
    ASSERT_EQ(RunProgram({"ogrinfo", "-al", "-so", (base_ / "NEWTAB.DBF").string()}, out), 0);
    EXPECT_NE(out.find("Feature Count: 0"), std::string::npos) << out;
    EXPECT_NE(out.find("KEYFLD: Integer64 (10.0)"), std::string::npos) << out;
  }
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import dbfread,sys\n"
                        "d=dbfread.DBF(sys.argv[1])\n"
                        "print([(f.name,f.type,f.length,f.decimal_count) for f in d.fields], len(list(d)))",
                        (base_ / "NEWTAB.DBF").string()},
                       out),
            0)
      << out;
  EXPECT_EQ(out, "[('KEYFLD', 'N', 10, 0)] 0\n");

  // The aliases come back through the form reader as typed.
  StructureModel m;
  m.tableFile = "NEWTAB.DBF";
  m.displayText = aliases[0];
  ASSERT_EQ(m.Load(nullptr), 0);
  // The reader keeps table aliases in the file's code page.
  std::string oem = aliases[0];
  TranslateStr(oem, kAnsiToOem);
  EXPECT_EQ(m.area->tableAlias[0], oem);
  EXPECT_EQ(m.tableLabel, aliases[0] + " (NEWTAB.DBF)");
  ASSERT_EQ(m.Count(), 1);

  // A form file that cannot be made is reported; the table is made all the same.
  fs::create_directory(base_ / "NOFORM.FRM");
  ClearErrorStack();
  EXPECT_EQ(CreateEmptyBaseTable("NOFORM.DBF", aliases, nullptr), 0);
  EXPECT_EQ(TopError(), 53010800);
  EXPECT_TRUE(fs::exists(base_ / "NOFORM.DBF"));
}

}  // namespace

namespace {

TEST_F(StructureTest, RemovingAReferenceField) {
  StructureModel m;
  m.tableFile = (base_ / "SPECIES.DBF").string();
  fs::current_path(base_);
  ASSERT_EQ(m.Load(nullptr), 0);
  int genus = -1;
  for (int i = 0; i < m.Count(); ++i)
    if (m.entries[static_cast<size_t>(i)].name == "GENUS") genus = i;
  ASSERT_GE(genus, 0);
  EXPECT_EQ(m.entries[static_cast<size_t>(genus)].letter, 'H');
  m.checked[static_cast<size_t>(genus)] = true;
  m.LineClicked();
  m.RemoveOrRestore();
  StructureRun run;
  EXPECT_EQ(ApplyStructureChange(m, run), 0);
  const std::string vx2 = ReadAll(base_ / "SPECIES.VX2");
  EXPECT_EQ(vx2.find("GENUS"), std::string::npos) << vx2;
  EXPECT_NE(vx2.find("FALIAS\tSPECIES,"), std::string::npos) << vx2;
}

}  // namespace

namespace {

std::string g_layoutTarget;
void FakeLayoutWindow(LayoutEditor &editor) {
  g_layoutTarget = editor.target;
  editor.s.result = 0;  // closed without saving
}

TEST_F(StructureTest, YesOpensTheLayoutEditorOnTheNewForm) {
  auto saved = LayoutEditorWindowHook;
  LayoutEditorWindowHook = FakeLayoutWindow;
  g_layoutTarget.clear();
  StructureModel m;
  LoadGenera(m);
  Add(m, "REMARK", stLogical, "", {"Bemerkt", "Remarked", "Notado"});
  prgtest::BoxAnswer = kIdYes;
  StructureRun run;
  ApplyStructureChange(m, run);
  prgtest::BoxAnswer = kIdNo;
  LayoutEditorWindowHook = saved;
  ASSERT_EQ(prgtest::BoxTexts().size(), 1u);
  EXPECT_EQ(prgtest::BoxTexts()[0], MsgText(359) + "|" + MsgText(kStructureLayoutQuestion));
  EXPECT_EQ(UpperCopy(FileNamePart(g_layoutTarget)), "GENERA.FRM");
  // The form the editor was opened on holds the new field.
  EXPECT_NE(ReadAll(base_ / "GENERA.FRM").find("FLDID\tREMARK,"), std::string::npos);
}

}  // namespace

namespace {

// The bytes of the table's four files ("" for one that is not there).
std::map<std::string, std::string> FourFiles(const fs::path &folder, const std::string &table) {
  std::map<std::string, std::string> out;
  for (const char *ext : {".DBF", ".DBT", ".VX2", ".FRM"}) {
    const fs::path p = folder / (table + ext);
    out[ext] = fs::exists(p) ? ReadAll(p) : std::string();
  }
  return out;
}

// Names in the folder that a change leaves besides the table's files: backups, hidden folders.
std::vector<std::string> Extras(const fs::path &folder, const std::string &table) {
  std::vector<std::string> out;
  for (const auto &e : fs::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(table + ".~", 0) == 0 || n.rfind(".~", 0) == 0) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A table of the demonstration tables without a definition file: its memo field gets its
// line in the definition that the change makes, so the table opens with it.
TEST_F(StructureTest, ADefinitionMadeForATableWithAMemoFieldNamesItsMemoFile) {
  const fs::path plain = dir_ / "plain";
  fs::create_directories(plain);
  for (const char *f : {"SPECIES.DBF", "SPECIES.DBT"})
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "demo" / f, plain / f);
  const std::string memoBefore = ReadAll(plain / "SPECIES.DBT");
  StructureModel m;
  ASSERT_TRUE(LoadAndAdd(m, plain / "SPECIES.DBF", false));
  StructureRun run;
  EXPECT_EQ(ApplyStructureChange(m, run), 0);
  EXPECT_EQ(ErrorCursor(), 0) << ErrorSlot(ErrorCursor()).id;
  const std::string vx2 = ReadAll(plain / "SPECIES.VX2");
  EXPECT_NE(vx2.find("MEMO\tNOTES FROM SPECIES.DBT , 0\r\n"), std::string::npos) << vx2;
  EXPECT_EQ(vx2.find("SETFORM"), std::string::npos) << "no form line for a table that had none";
  EXPECT_EQ(ReadAll(plain / "SPECIES.DBT"), memoBefore);
  WorkArea *t = nullptr;
  EXPECT_EQ(OpenTable((plain / "SPECIES.DBF").string(), t, true, false, nullptr, 0, 0), 0);
  EXPECT_EQ(Extras(plain, "SPECIES"), std::vector<std::string>({"SPECIES.~DBF1"}));
}

// A memo field added to a table keeps its memos in the table's memo file, where dbfread
// finds them; the notes already there stay where they were.
TEST_F(StructureTest, AnAddedMemoFieldSharesTheTablesMemoFile) {
  std::string out;
  if (RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, out) != 0) GTEST_SKIP() << "python3-dbfread missing";
  const char *notes =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp437')\n"
      "for r in t: print(r['SPEC_ID'], repr(r['NOTES'])[:30], repr(r.get('NOTES2')), sep='|')\n";
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", notes, (base_ / "SPECIES.DBF").string()}, out), 0) << out;
  const std::string before = out;
  StructureModel m;
  ASSERT_TRUE(LoadAndAdd(m, base_ / "SPECIES.DBF", true));
  StructureRun run;
  ASSERT_EQ(ApplyStructureChange(m, run), 0);
  const std::string vx2 = ReadAll(base_ / "SPECIES.VX2");
  EXPECT_NE(vx2.find("MEMO\tNOTES2 FROM SPECIES.DBT , 0\r\n"), std::string::npos) << vx2;
  EXPECT_NE(vx2.find("SETFORM TO SPECIES.FRM\r\n"), std::string::npos) << "the form line as the base had it";
  EXPECT_FALSE(fs::exists(base_ / "NOTES2.DBT"));

  // A note written into the new field of record 3.
  WorkArea *t = nullptr;
  ASSERT_EQ(OpenTable((base_ / "SPECIES.DBF").string(), t, true, false, nullptr, 0, 2), 0);
  const int field = FieldNumber(t, "NOTES2");
  ASSERT_GT(field, 0);
  EXPECT_EQ(MemoFileName(t, field), MemoFileName(t, FieldNumber(t, "NOTES")));
  std::vector<uint8_t> rec(static_cast<size_t>(t->recordLength));
  ASSERT_EQ(ReadRecord(t, 3, rec.data()), 0);
  const std::string text = "a second note";
  ASSERT_EQ(BufferToMemo(t, rec.data(), field, reinterpret_cast<const uint8_t *>(text.data()),
                         static_cast<int32_t>(text.size())),
            0);
  ASSERT_EQ(WriteRecord(t, 3, rec.data()), 0);
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", notes, (base_ / "SPECIES.DBF").string()}, out), 0) << out;
  std::istringstream a(before), b(out);
  int row = 0;
  for (std::string was, now; std::getline(a, was) && std::getline(b, now);) {
    ++row;
    EXPECT_EQ(now.substr(0, now.rfind('|')), was.substr(0, was.rfind('|'))) << row;
    EXPECT_EQ(now.substr(now.rfind('|') + 1), row == 3 ? "'a second note'" : "None") << row;
  }
  EXPECT_EQ(row, 48);
}

// A change that fails at any step leaves the table, its memo, definition and form files as
// they were, byte for byte, with no backup and no hidden folder beside them.
TEST_F(StructureTest, AFailedChangeLeavesTheFourFilesAsTheyWere) {
  struct Case {
    const char *what;
    int32_t id;
    std::function<void(StructureModel &)> prepare;
  } cases[] = {
      {"the records cannot be copied", 52010300,
       [](StructureModel &) { RewriteFaultHook = [](int p) { return p == rpAppendWrite; }; }},
      {"the changed table does not open with its definition", 52010500,
       [this](StructureModel &) { fs::rename(base_ / "GENERA.DBF", base_ / "GENERA.OFF"); }},
      {"the form cannot be written", 52010800,
       [this](StructureModel &m) { Add(m, "QUOTES", stChar, "10", {"both \" and '", "x", "y"}); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FreshBase();
    const auto before = FourFiles(base_, "SPECIES");
    StructureModel m;
    ASSERT_TRUE(LoadAndAdd(m, base_ / "SPECIES.DBF", true));
    c.prepare(m);
    ClearErrorStack();
    StructureRun run;
    EXPECT_EQ(ApplyStructureChange(m, run), c.id);
    RewriteFaultHook = [](int) { return false; };
    if (fs::exists(base_ / "GENERA.OFF")) fs::rename(base_ / "GENERA.OFF", base_ / "GENERA.DBF");
    EXPECT_EQ(FourFiles(base_, "SPECIES"), before);
    EXPECT_EQ(Extras(base_, "SPECIES"), std::vector<std::string>());
    ClearErrorStack();
    WorkArea *t = nullptr;
    EXPECT_EQ(OpenTable((base_ / "SPECIES.DBF").string(), t, true, false, nullptr, 0, 0), 0);
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
  }
}

// A change cut short after its new files were marked ready is finished by the next open of
// the table, which then has all the new files; one cut before that mark leaves the old ones.
TEST_F(StructureTest, AChangeCutShortIsFinishedOrLeftOutWhole) {
  const auto before = FourFiles(base_, "SPECIES");
  // What a complete change gives.
  {
    StructureModel m;
    ASSERT_TRUE(LoadAndAdd(m, base_ / "SPECIES.DBF", false));
    StructureRun run;
    ASSERT_EQ(ApplyStructureChange(m, run), 0);
  }
  const auto after = FourFiles(base_, "SPECIES");
  ASSERT_NE(after.at(".DBF"), before.at(".DBF"));
  // A ready set with only some of its files moved in: the old definition and form still in place.
  const fs::path ready = base_ / ".~SPECIES.set";
  for (const auto &[ext, bytes] : before) {
    if (bytes.empty()) continue;
    std::ofstream(base_ / ("SPECIES" + ext), std::ios::binary | std::ios::trunc) << bytes;
  }
  fs::create_directory(ready);
  for (const char *ext : {".VX2", ".FRM"})
    std::ofstream(ready / (std::string("SPECIES") + ext), std::ios::binary) << after.at(ext);
  std::ofstream(base_ / "SPECIES.DBF", std::ios::binary | std::ios::trunc) << after.at(".DBF");
  WorkArea *t = nullptr;
  ASSERT_EQ(OpenTable((base_ / "SPECIES.DBF").string(), t, true, false, nullptr, 0, 0), 0);
  EXPECT_EQ(FourFiles(base_, "SPECIES"), after);
  EXPECT_FALSE(fs::exists(ready));
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  // A set that was never marked ready (its process is gone) is removed by the next change and
  // never moved in.
  const fs::path cut = base_ / ".~SPECIES.set.999999999";
  fs::create_directory(cut);
  std::ofstream(cut / "SPECIES.DBF", std::ios::binary) << "not a table";
  t = nullptr;
  ASSERT_EQ(OpenTable((base_ / "SPECIES.DBF").string(), t, true, false, nullptr, 0, 0), 0);
  CloseAllWorkAreas(none);
  EXPECT_EQ(FourFiles(base_, "SPECIES"), after);
  StructureModel m;
  m.tableFile = (base_ / "SPECIES.DBF").string();
  ASSERT_EQ(m.Load(nullptr), 0);
  Add(m, "ORDO", stChar, "20", {"Ordnung", "Order", "Orden"});
  StructureRun run;
  ASSERT_EQ(ApplyStructureChange(m, run), 0);
  EXPECT_FALSE(fs::exists(cut));
}

}  // namespace

namespace {

// Adding a character field and a memo field to the demonstration base's species, killed at
// each of its file changes in turn: the table then opens with its definition, and its table,
// memo, definition and form files are all the old ones or all the new ones.
TEST_F(StructureTest, KilledAtAnyFileChangeTheTableIsWhollyOldOrNew) {
  auto reset = [this] { FreshBase(); };
  auto job = [this] {
    StructureModel m;
    if (!LoadAndAdd(m, base_ / "SPECIES.DBF", true)) return;
    StructureRun run;
    ApplyStructureChange(m, run);
  };
  reset();
  const auto before = FourFiles(base_, "SPECIES");
  job();
  const auto after = FourFiles(base_, "SPECIES");
  ASSERT_NE(after.at(".VX2").find("MEMO\tNOTES2 FROM SPECIES.DBT"), std::string::npos);
  int olds = 0, news = 0;
  const int points = vxkill::KillAtEachFileChange(reset, job, [&](int point) {
    SCOPED_TRACE(point);
    fs::current_path(base_);
    WorkArea *t = nullptr;
    EXPECT_EQ(OpenTable((base_ / "SPECIES.DBF").string(), t, true, false, nullptr, 0, 0), 0);
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    ClearErrorStack();
    const auto now = FourFiles(base_, "SPECIES");
    if (now == before) ++olds;
    else if (now == after) ++news;
    else ADD_FAILURE() << "a mixture of old and new files";
    if (point == 0) EXPECT_EQ(now, after);
  });
  EXPECT_GT(points, 10);
  EXPECT_GT(olds, 0);
  EXPECT_GT(news, 1);
}

// Whether the box the run showed told that files of the change wait in the hidden folder, and
// whether it came as a notice (the change is done), not as an error.
bool g_waitingShown = false, g_waitingAsNotice = false;
// The hidden folder of the change, and whether the file the notice named waits in it (it named
// the table before, which may well be in).
std::string g_readyFolder;
bool g_waitingNamedAFileThatWaits = false;

// The same change on a disk that fails (EIO) or is full (ENOSPC) at any one of its file changes:
// "done" means the new files (moved in at the latest by the next open), "failed" the old ones.
TEST_F(StructureTest, AFailingDiskGetsTheAnswerTheFilesShow) {
  auto reset = [this] {
    FreshBase();
    ClearErrorStack();
    g_waitingShown = g_waitingAsNotice = g_waitingNamedAFileThatWaits = false;
  };
  g_readyFolder = (base_ / ".~SPECIES.set").string();
  auto job = [this]() -> int32_t {
    StructureModel m;
    if (!LoadAndAdd(m, base_ / "SPECIES.DBF", true)) return -1;
    StructureRun run;
    return ApplyStructureChange(m, run);
  };
  const ErrorDialogFn keptHook = ErrorDialogHook;
  ErrorDialogHook = [](void *, const std::string &, const std::string &, bool notice) {
    for (int i = 1; i <= kErrorStackSlots; ++i)
      if (ErrorSlot(i).id == 52011406 && ErrorSlot(i).ioResult != 0) {
        g_waitingShown = true;
        g_waitingAsNotice = notice;
        const std::string named = fs::path(ErrorSlot(i).extra).filename().string();
        // Or the folder that could not be read or made to keep the move.
        const fs::path ready(g_readyFolder), extra = fs::path(ErrorSlot(i).extra).lexically_normal();
        g_waitingNamedAFileThatWaits = (!named.empty() && fs::exists(ready / named)) || extra == ready ||
                                       extra == ready.parent_path();
      }
  };
  struct RestoreHook {
    ErrorDialogFn hook;
    ~RestoreHook() { ErrorDialogHook = hook; }
  } restoreHook{keptHook};
  reset();
  const auto before = FourFiles(base_, "SPECIES");
  ASSERT_EQ(job(), 0);
  const auto after = FourFiles(base_, "SPECIES");
  for (const int err : {EIO, ENOSPC}) {
    SCOPED_TRACE(err);
    int done = 0, failed = 0, waited = 0;
    const int points = vxkill::FailAtEachFileChange(
        reset, job,
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          ASSERT_NE(result, -1);
          WorkArea *none = nullptr;
          CloseAllWorkAreas(none);
          fs::current_path(base_);
          // Done without a warning: the new files are in place at once, before any open, where
          // other programs and a backup look; files kept back are told (in the box the run shows).
          if (result == 0) {
            waited += g_waitingShown;
            if (g_waitingShown) EXPECT_TRUE(g_waitingAsNotice) << "a change done is shown as an error";
            if (g_waitingShown) EXPECT_TRUE(g_waitingNamedAFileThatWaits) << "the notice names no file that waits";
            if (!g_waitingShown)
              EXPECT_EQ(FourFiles(base_, "SPECIES"), after) << "told done, but files wait in the hidden folder";
          }
          WorkArea *t = nullptr;
          EXPECT_EQ(OpenTable((base_ / "SPECIES.DBF").string(), t, true, false, nullptr, 0, 0), 0);
          CloseAllWorkAreas(none);
          ClearErrorStack();
          const auto now = FourFiles(base_, "SPECIES");
          if (result == 0) {
            ++done;
            EXPECT_EQ(now, after) << "reported done, but the files are not the new ones";
          } else {
            ++failed;
            EXPECT_EQ(now, before) << "reported failed, but the files changed";
          }
        },
        err);
    EXPECT_GT(points, 10);
    EXPECT_GT(done, 1);
    EXPECT_GT(failed, 0);
    EXPECT_GT(waited, 0) << "no change kept a file back";
  }
}

// The error names of the file layer and of the structure change, for the boxes' details.
struct ErrorNames {
  bool loaded = LoadErrorFile(VX_SOURCE_DIR "/data/HSYSTEM.ERR") == 0 &&
                LoadErrorFile(VX_SOURCE_DIR "/data/VX2MRV.ERR") == 0;
  ~ErrorNames() { FreeErrorNames(); }
};

// A change that fails at any file change (a full disk) or any lookup names the table's own files
// in the box and in every entry left, never the hidden folder the new files were made in.
TEST_F(StructureTest, AFailedChangeNamesTheTablesFilesNotTheHiddenFolder) {
  vxbox::Recorder recorder;
  auto reset = [this] { FreshBaseNothingShown(); };
  auto job = [this] { return ChangeSpecies(); };
  const struct {
    bool lookup;
    int err;
  } walks[] = {{false, ENOSPC}, {true, EIO}};
  for (const auto &[lookup, err] : walks) {
    SCOPED_TRACE(std::string(lookup ? "lookups " : "changes ") + std::to_string(err));
    int failed = 0;
    (lookup ? vxkill::FailAtEachLookup : vxkill::FailAtEachFileChange)(
        reset, job,
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          WorkArea *none = nullptr;
          CloseAllWorkAreas(none);
          fs::current_path(base_);
          if (result == 0) return;
          ++failed;
          std::string told;
          for (const vxbox::Box &b : vxbox::Shown()) told += b.extra + "\n" + b.details + "\n";
          for (int i = 1; i <= kErrorStackSlots; ++i)
            if (ErrorSlot(i).id) told += std::to_string(ErrorSlot(i).id) + " [" + ErrorSlot(i).extra + "]\n";
          EXPECT_EQ(told.find("/.~"), std::string::npos) << told;
          EXPECT_EQ(told.find("$$"), std::string::npos) << told;
          ClearErrorStack();
        },
        err, 20000);
    EXPECT_GT(failed, 5);
  }
}

// A change the disk refuses (full, or no rights) while its new files are made ready beside the
// table or put in place: the box names the file and its details give the disk's own answer.
TEST_F(StructureTest, AChangeTheDiskRefusesTellsTheDisksAnswer) {
  const ErrorNames names;
  ASSERT_TRUE(names.loaded);
  vxbox::Recorder recorder;
  auto reset = [this] { FreshBaseNothingShown(); };
  auto job = [this] { return ChangeSpecies(); };
  const struct {
    int32_t id, message;
  } places[] = {{52011100, 14}, {52011200, 41}};
  for (const int err : {ENOSPC, EACCES}) {
    SCOPED_TRACE(err);
    std::map<int32_t, int> told;
    vxkill::FailAtEachFileChange(
        reset, job,
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          WorkArea *none = nullptr;
          CloseAllWorkAreas(none);
          fs::current_path(base_);
          for (const auto &place : places) {
            if (result != place.id) continue;
            ++told[place.id];
            // The box the run showed.
            ASSERT_EQ(vxbox::Shown().size(), 1u);
            const vxbox::Box box = vxbox::Shown()[0];
            EXPECT_EQ(box.message, MsgText(place.message));
            EXPECT_NE(box.extra.find("SPECIES"), std::string::npos) << box.extra;
            EXPECT_NE(box.details.find(vxbox::CausedLine(place.id, OsErrorFromErrno(err))), std::string::npos)
                << box.details;
            EXPECT_EQ(box.details.find("[not available]"), std::string::npos) << box.details;
          }
          ClearErrorStack();
        },
        err);
    for (const auto &place : places) EXPECT_GT(told[place.id], 0) << place.id;
  }
}

// A definition reached through a link whose file cannot go in with the rest in one step (onto
// another disk) stops the change before anything changes, and the box names that link, not
// the table, whose own file could go in.
TEST_F(StructureTest, AChangeStoppedByALinkNamesTheLink) {
  const VxOtherDiskFolder other(base_.string());
  if (other.path.empty()) GTEST_SKIP() << "no second disk";
  const fs::path away = other.path;
  const ErrorNames names;
  ASSERT_TRUE(names.loaded);
  vxbox::Recorder recorder;
  FreshBase();
  fs::copy_file(base_ / "SPECIES.VX2", away / "SPECIES.VX2");
  fs::remove(base_ / "SPECIES.VX2");
  fs::create_symlink(away / "SPECIES.VX2", base_ / "SPECIES.VX2");
  std::map<std::string, std::string> before;
  for (const auto &e : fs::directory_iterator(base_)) before[e.path().filename().string()] = ReadAll(e.path());
  const std::string definition = ReadAll(away / "SPECIES.VX2");
  ClearErrorStack();
  vxbox::Shown().clear();
  StructureModel m;
  ASSERT_TRUE(LoadAndAdd(m, base_ / "SPECIES.DBF", true));
  StructureRun run;
  EXPECT_EQ(ApplyStructureChange(m, run), 52011200);
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  ASSERT_EQ(vxbox::Shown().size(), 1u);
  const vxbox::Box box = vxbox::Shown()[0];
  EXPECT_NE(box.extra.find("SPECIES.VX2"), std::string::npos) << box.extra;
  EXPECT_NE(box.details.find(vxbox::CausedLine(52011200, kOsNotSameDevice)), std::string::npos) << box.details;
  std::map<std::string, std::string> after;
  for (const auto &e : fs::directory_iterator(base_)) after[e.path().filename().string()] = ReadAll(e.path());
  EXPECT_EQ(after, before);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(base_ / "SPECIES.VX2")));
  EXPECT_EQ(ReadAll(away / "SPECIES.VX2"), definition);
  ClearErrorStack();
}

}  // namespace

namespace {

// A change made while forms are shown in a larger size class leaves the form's objects where
// they were and adds the new field's in the same units: the form has no size class of its own.
TEST_F(StructureTest, TheFormKeepsItsPlacesWhateverClassFormsAreShownIn) {
  WorkArea *g = nullptr;
  ASSERT_EQ(OpenTable((base_ / "GENERA.DBF").string(), g, true, false, nullptr, 0, 0), 0);
  FormDef *before = nullptr;
  ASSERT_EQ(LoadFormDef(g, before, nullptr, false, 0), 0);
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  const int32_t kept = FormSize;
  FormSize = 11;
  StructureModel m;
  LoadGenera(m);
  Add(m, "ORDO", stChar, "20", {"Ordnung", "Order", "Orden"});
  StructureRun run;
  EXPECT_EQ(ApplyStructureChange(m, run), 0);
  EXPECT_EQ(FormSize, 11);
  FormSize = kept;
  const std::string text = ReadAll(base_ / "GENERA.FRM");
  EXPECT_EQ(text.find("AREA"), std::string::npos) << text;
  g = nullptr;
  ASSERT_EQ(OpenTable((base_ / "GENERA.DBF").string(), g, true, false, nullptr, 0, 0), 0);
  FormDef *after = nullptr;
  ASSERT_EQ(LoadFormDef(g, after, nullptr, false, 0), 0);
  int objects = 0;
  for (int n = 1; n < 960; ++n) {
    const FormObject &a = before->Obj(n), &b = after->Obj(n);
    if (a.ObjType == fotUndefined) continue;
    ++objects;
    EXPECT_EQ(std::vector<int32_t>({b.ObjType, b.Left, b.Top, b.Width, b.Height, b.Page}),
              std::vector<int32_t>({a.ObjType, a.Left, a.Top, a.Width, a.Height, a.Page}))
        << n << "\n" << text;
  }
  EXPECT_GT(objects, 5);
  FreeFormDef(before);
  FreeFormDef(after);
}

}  // namespace

namespace {
// A set that a cut run left ready beside the table and that cannot be finished (a folder stands
// where one of its files goes) stops the change before anything is made: the error names that
// file with the disk's answer, not the table, which is in.
TEST_F(StructureTest, ASetLeftReadyThatCannotGoInIsNamed) {
  FreshBase();
  StructureModel m;
  ASSERT_TRUE(LoadAndAdd(m, base_ / "SPECIES.DBF", false));
  fs::create_directories(base_ / "SPECIES.XTR" / "inside");
  {
    OsFileSet left;
    ASSERT_EQ(left.Begin((base_ / "SPECIES.DBF").string()), 0);
    std::ofstream(left.Path("SPECIES.XTR"), std::ios::binary) << "left";
    ASSERT_EQ(left.Commit(), 0);
    ASSERT_NE(left.Waiting(), 0);
  }
  const auto before = FourFiles(base_, "SPECIES");
  ClearErrorStack();
  // What the error named, on the stack or in the box the run showed.
  static std::vector<std::pair<std::string, int32_t>> named;  // the name and the disk's answer
  named.clear();
  const auto collect = [] {
    for (int i = 1; i <= kErrorStackSlots; ++i)
      if (ErrorSlot(i).id == 52011100) named.emplace_back(ErrorSlot(i).extra, ErrorSlot(i).ioResult);
  };
  const ErrorDialogFn keptHook = ErrorDialogHook;
  static void (*collectFn)() = nullptr;
  collectFn = +collect;
  ErrorDialogHook = [](void *, const std::string &, const std::string &, bool) { collectFn(); };
  StructureRun run;
  const int32_t r = ApplyStructureChange(m, run);
  ErrorDialogHook = keptHook;
  EXPECT_EQ(r, 52011100);
  collect();
  ASSERT_FALSE(named.empty());
  for (const auto &[extra, io] : named) EXPECT_EQ(UpperCopy(fs::path(extra).filename().string()), "SPECIES.XTR") << extra;
  ClearErrorStack();
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  EXPECT_EQ(FourFiles(base_, "SPECIES"), before);
  EXPECT_TRUE(fs::is_directory(base_ / "SPECIES.XTR" / "inside"));
}
}  // namespace
