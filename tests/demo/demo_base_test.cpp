// The demonstration base shipped in data/MRVDEMO: it is what the generator makes, outside
// readers read its tables, and the launcher opens it. VX_WRITE_MRVDEMO=<folder> makes the
// generator test write it there (the way the shipped files were made:
// VX_WRITE_MRVDEMO=$PWD/data/MRVDEMO build/test/bin/test_demo --gtest_filter='DemoBase*').
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "charts/HGrafikLib1.h"
#include "charts/PDbs.h"
#include "commands/HDPrg.h"
#include "commands/hddsp2.h"
#include "engine/HDVX2.h"
#include "forms/HDFrRW2.h"
#include "support/HSTxt4.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/HPMain4.h"
#include "tests/commands/HDPrg_testutil.h"
#include "tests/demo/demo_base.h"

namespace {

namespace fs = std::filesystem;
// Tests the demonstration base from three sides. The generator and outside-reader tests work on
// the shipped folder itself, while the launcher, chart and compile tests work on a copy that the
// fixture puts under its temporary folder, so opening the base or adding records leaves the
// shipped files alone. Tests that open the base first set LoadMainScreenHook to a fake screen,
// then call OpenSelectedBase, which fills process-wide state such as BaseAppId, RecordsAdded and
// the work areas. TearDown resets that state, so the tests do not depend on their order.
const fs::path kShipped = fs::path(VX_SOURCE_DIR) / "data" / "MRVDEMO";

// Any non-null value serves: the pointer is only compared with run.mainScreen and is not
// dereferenced here.
void *g_screen = reinterpret_cast<void *>(0x1);
MainScreenHandover g_handover;
// Keeps a copy of the handover, so a test can check caption and folder after OpenSelectedBase has
// returned.
void *FakeScreen(const MainScreenHandover &h) {
  g_handover = h;
  return g_screen;
}

class DemoBaseTest : public prgtest::ProgramTest {
 protected:
  // The parent SetUp runs first because base_ is built on dir_. The definition hook is saved
  // before it is replaced, so TearDown can put the earlier one back.
  void SetUp() override {
    ProgramTest::SetUp();
    // The last two folder names matter: the launcher test expects them joined as the key
    // bases>MRVDEMO.
    base_ = dir_ / "bases" / "MRVDEMO";
    // Only the parent is created; the recursive copy makes the MRVDEMO folder itself.
    fs::create_directories(base_.parent_path());
    fs::copy(kShipped, base_, fs::copy_options::recursive);
    savedDefinition_ = ReadTableDefinitionHook;
    ReadTableDefinitionHook = ReadTableDefinition;
    ASSERT_EQ(DefineLauncherSymbols(), 0);
  }
  // Undoes SetUp and whatever an opened base left in globals, also when the test failed halfway.
  // The parent TearDown comes last, mirroring SetUp.
  void TearDown() override {
    ReleaseLauncherSymbols();
    ReleaseSymbols(nullptr, false, kOwnerBase);
    ReadTableDefinitionHook = savedDefinition_;
    LoadMainScreenHook = nullptr;
    ShowMainScreenHook = nullptr;
    BaseAppId = BaseFolderName = "NONE";
    BaseKey.clear();
    BaseRelease = RecordsAdded = 0;
    ProgramTest::TearDown();
  }
  // A pick list line has the form title | path of the .MRV file. The title comes back as the
  // caption of the main screen.
  std::string Entry() const { return "Demonstration | " + (base_ / "MRVDEMO.MRV").string(); }

  fs::path base_;
  int32_t (*savedDefinition_)(WorkArea *, int, void *) = nullptr;
};

std::string Python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

TEST_F(DemoBaseTest, ShippedBaseIsWhatTheGeneratorMakes) {
  // The write to the requested folder comes before the comparison, so when that folder is
  // data/MRVDEMO the test already compares the newly written files.
  if (const char *to = std::getenv("VX_WRITE_MRVDEMO")) {
    fs::create_directories(to);
    ASSERT_EQ(WriteDemoBase(to), 0);
  }
  const fs::path made = dir_ / "made";
  fs::create_directories(made);
  ASSERT_EQ(WriteDemoBase(made.string()), 0);
  // Maps keyed by file name make the comparison independent of the order in which the directories
  // are listed.
  std::map<std::string, std::string> shipped, fresh;
  for (const auto &e : fs::directory_iterator(kShipped)) shipped[e.path().filename().string()] = comtest::ReadText(e.path());
  for (const auto &e : fs::directory_iterator(made)) fresh[e.path().filename().string()] = comtest::ReadText(e.path());
  // Equal counts, together with finding each generated name among the shipped ones, prove that
  // both folders hold the same set of names, with no leftover file in either.
  ASSERT_EQ(shipped.size(), fresh.size());
  for (const auto &[name, bytes] : fresh) {
    ASSERT_TRUE(shipped.count(name)) << name;
    // The first 32 bytes are left out as a whole, so the record count stored there is not compared
    // here; the dbfread test checks it. The field descriptors start at byte 32 and are compared.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".DBF")
      EXPECT_EQ(shipped[name].substr(32), bytes.substr(32)) << name;  // the header holds the day it was made
    else
      EXPECT_EQ(shipped[name], bytes) << name;
  }
  // 8.3 names in capitals; a list of recent choices is named <table>@<field>.FRC.
  for (const auto &[name, bytes] : shipped) {
    EXPECT_EQ(name, UpperCopy(name));
    if (name.find('@') != std::string::npos && name.size() > 4 && name.substr(name.size() - 4) == ".FRC") continue;
    const size_t dot = name.find('.');
    // A name without a dot fails here too, since find then returns npos, which is far above 8.
    EXPECT_LE(dot, 8u) << name;
    // The difference includes the dot: SPECIES.DBF has 11 characters and its dot at 7, which gives
    // 4, so an extension may have three letters.
    EXPECT_LE(name.size() - dot, 4u) << name;
  }
}

TEST_F(DemoBaseTest, TablesReadByDbfread) {
  // Links between tables are record numbers counted from 1, so a GENUS is valid from 1 to 12. A
  // row of ~GINDEX names its target table in TABLE, and RECNO is checked against the length of
  // that table. An exception in the script ends it with a nonzero code, which fails the test.
  const std::string script = R"(
import sys, dbfread
d = sys.argv[1]
t = {n: list(dbfread.DBF(d + '/' + n + '.DBF', encoding='cp437', char_decode_errors='strict'))
     for n in ('GENERA', 'SPECIES', 'LOCALITY', 'OCCURR', '~GINDEX')}
print('counts', *(len(t[n]) for n in ('GENERA', 'SPECIES', 'LOCALITY', 'OCCURR', '~GINDEX')))
print('fields', *dbfread.DBF(d + '/SPECIES.DBF').field_names)
filled = sum(1 for n in ('GENERA', 'SPECIES', 'LOCALITY', 'OCCURR') for r in t[n] for v in r.values()
             if v not in (None, ''))
print('filled', filled)
bad = [r['SPEC_ID'] for r in t['SPECIES'] if not 1 <= r['GENUS'] <= len(t['GENERA'])]
bad += [r['OCC_ID'] for r in t['OCCURR'] if not 1 <= r['SPECIES'] <= len(t['SPECIES'])]
bad += [r['OCC_ID'] for r in t['OCCURR'] if not 1 <= r['LOCALITY'] <= len(t['LOCALITY'])]
bad += [r['TERM'] for r in t['~GINDEX'] if not 1 <= r['RECNO'] <= len(t[r['TABLE']])]
print('dangling', len(bad))
print('place', t['LOCALITY'][0]['NAME'])
print('author', sorted({r['AUTHOR'] for r in t['SPECIES']})[-1])
print('note', t['SPECIES'][0]['NOTES'].split('\r\n')[0])
)";
  std::string out;
  ASSERT_EQ(tabletest::RunProgram({Python(), "-c", script, kShipped.string()}, out), 0) << out;
  // The numbers follow the order of the table names in the script: the four kBase constants, then
  // the 60 rows of ~GINDEX.
  EXPECT_NE(out.find("counts 12 48 36 320 60"), std::string::npos) << out;
  EXPECT_NE(out.find("fields SPEC_ID GENUS SPECIES AUTHOR YEAR PERIOD NOTES"), std::string::npos) << out;
  EXPECT_NE(out.find("dangling 0"), std::string::npos) << out;
  // The umlaut comes out right only if the table holds code page 437 bytes, as the script decodes
  // them so.
  EXPECT_NE(out.find("place Höhlenstein"), std::string::npos) << out;
  EXPECT_NE(out.find("note Type specimen of Ammonitella"), std::string::npos) << out;
  const size_t at = out.find("filled ");
  // Must stop the test: with npos, at + 7 would wrap round to 6 and stoi would read unrelated
  // text.
  ASSERT_NE(at, std::string::npos);
  EXPECT_GE(std::stoi(out.substr(at + 7)), 1000) << out;
}

TEST_F(DemoBaseTest, TablesReadByOgrinfo) {
  struct Case {
    const char *table, *count, *value;
  };
  // The names with accented letters check the code page, the other two values check the field
  // types that ogrinfo derives from the table.
  for (const Case &c : {Case{"GENERA", "Feature Count: 12", "Bergström"}, Case{"SPECIES", "Feature Count: 48", "GENUS: Integer"},
                        Case{"LOCALITY", "Feature Count: 36", "Cañada Honda"},
                        Case{"OCCURR", "Feature Count: 320", "CHECKED: String"}}) {
    std::string out;
    const std::string file = (kShipped / (std::string(c.table) + ".DBF")).string();
    // The summary gives the feature count; the values of the records appear only in the full
    // listing of the second call, which runs without -so.
    ASSERT_EQ(tabletest::RunProgram({"ogrinfo", "-ro", "-so", "-al", "-oo", "ENCODING=CP437", file}, out), 0) << out;
    EXPECT_NE(out.find(c.count), std::string::npos) << c.table << out;
    ASSERT_EQ(tabletest::RunProgram({"ogrinfo", "-ro", "-al", "-oo", "ENCODING=CP437", file}, out), 0);
    EXPECT_NE(out.find(c.value), std::string::npos) << c.table;
  }
}

TEST_F(DemoBaseTest, LauncherOpensTheBase) {
  LoadMainScreenHook = FakeScreen;
  StringPickList list;
  // The base stands second, and the index 1 passed below counts from 0, so its later place at
  // items[0] shows that the entry really moved.
  list.items = {"Other | /nowhere/X.MRV", Entry()};
  LauncherRun run;
  ASSERT_TRUE(OpenSelectedBase(list, 1, run)) << (prgtest::BoxTexts().empty() ? "" : prgtest::BoxTexts()[0]);
  EXPECT_EQ(BaseAppId, "Morvanta");
  EXPECT_EQ(BaseRelease, 19);
  EXPECT_EQ(BaseKey, "bases>MRVDEMO");
  EXPECT_EQ(BaseFolderName, "MRVDEMO");
  EXPECT_EQ(Sym("BASE"), "MRVDEMO");
  EXPECT_EQ(run.mainScreen, g_screen);
  EXPECT_EQ(g_handover.caption, "Demonstration");
  EXPECT_EQ(g_handover.folder, "MRVDEMO");
  // The entry went to the top with the application id.
  EXPECT_EQ(list.items[0], Entry() + " (Morvanta)");
  // Opening makes the base the working directory. The bare file names read further down, such as
  // DEFINES.DEF and TREEVIEW.DEF, rely on this.
  EXPECT_EQ(fs::current_path(), base_);
  for (const char *t : {"GENERA", "SPECIES", "OCCURR", "LOCALITY"}) {
    std::string name = t;
    ASSERT_EQ(NormalizeTableName(name), 0);
    const int n = WorkAreaOfFile(name, false);
    // Slot 0 means that the table is not open, so this has to hold before n is used as an index
    // into WorkAreaTable.
    ASSERT_NE(n, 0) << t;
    // Each table's form reads.
    FormDef *form = nullptr;
    EXPECT_EQ(LoadFormDef(WorkAreaTable[static_cast<size_t>(n)], form, nullptr, false, 0), 0) << t;
    FreeFormDef(form);
  }

  // What the main screen reads next.
  AppDescription app;
  // Starts at -1 so that the 0 expected below proves the call has set it.
  int32_t missing = -1;
  ASSERT_EQ(ReadAppDescription(BaseAppId, app, missing), 0);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(app.mainTable, "GENERA");
  EXPECT_EQ(app.prefix, "MRV");
  EXPECT_EQ(app.picture, "MRVDEMO.BMP");
  EXPECT_EQ(app.tableCount, 4);
  EXPECT_EQ(app.mainSlot, 1);
  EXPECT_FALSE(app.grid[19]);  // slot 20 stays empty
  DefList defs;
  // The three reads add to the same list, so the order of the calls decides the order of the
  // letters checked below.
  ReadDefFile("DEFINES.DEF", dkSuggestion, defs);
  ReadDefFile("PROFILES.DEF", dkProfile, defs);
  ReadDefFile("ACTIONS.DEF", dkAction, defs);
  std::string types;
  // Entries are counted from 1 and unused ones are skipped. Each used entry gives the first letter
  // of field1, so CNHPVHX checks number, kind and order of the definitions at once.
  for (int n = 1; n <= kDefFileEntries; ++n)
    if (defs.entries[static_cast<size_t>(n)].used) types += defs.entries[static_cast<size_t>(n)].field1.substr(0, 1);
  EXPECT_EQ(types, "CNHPVHX") << defs.count;
  ASSERT_NE(MapProfile(defs, "OCCURR"), nullptr);
  ASSERT_NE(MapProfile(defs, "LOCALITY"), nullptr);
  EXPECT_EQ(MapProfile(defs, "SPECIES"), nullptr);
  SortList sorts;
  EXPECT_EQ(ReadSortedDef(sorts, nullptr), 0);
  // Stops the test on a wrong size, because the next lines index up to entries[3].
  ASSERT_EQ(sorts.entries.size(), 4u);
  EXPECT_EQ(sorts.entries[1].key, "UPCASE(SPECIES)");
  EXPECT_EQ(sorts.entries[3].keyWidth, 0);
  EXPECT_EQ(sorts.sortableAreas.size(), 3u);
  TreeViewDef tree;
  ReadTreeViewDef("TREEVIEW.DEF", tree);
  // levelTables and levelExprs run in parallel: index 1 of both describes the second level of a
  // section.
  EXPECT_EQ(tree.count, 2);
  EXPECT_EQ(tree.sections[0].levelTables[0], "");  // the periods open nothing
  EXPECT_EQ(tree.sections[0].levelTables[1], "SPECIES");
  EXPECT_EQ(tree.sections[0].levelExprs[1], "UPCASE(SPECIES)");
}

// Records the base's programs append count towards the next reorganisation while the base is
// open, and no longer once it is closed.
TEST_F(DemoBaseTest, AppendsOfProgramsCountWhileTheBaseIsOpen) {
  LoadMainScreenHook = FakeScreen;
  StringPickList list;
  list.items = {Entry()};
  LauncherRun run;
  ASSERT_TRUE(OpenSelectedBase(list, 0, run));
  const int32_t before = RecordsAdded;
  // The program is written into the base's folder because it is run below by its bare name from
  // there. Its two appending commands, APB and APR, account for the before + 2 expected after the
  // run.
  WriteFile("bases/MRVDEMO/ADD.PRF", "FILE LOCALITY\nAPB\nMOV NAME,'Quarry'\nAPR\n");
  uint8_t *buffer = nullptr;
  ASSERT_TRUE(RunProgramFile(area, buffer, "ADD.PRF", nullptr, nullptr, false, true, false, "", false, false))
      << (prgtest::BoxTexts().empty() ? "" : prgtest::BoxTexts()[0]);
  EXPECT_EQ(RecordsAdded, before + 2);
  // Takes the tablesBefore noted in run when the base was opened, so the same LauncherRun has to
  // be kept until closing.
  CloseOpenedBase(BaseLook{}, 1200, 800, 600, run.tablesBefore);
  area = nullptr;  // closed with the base
  EXPECT_EQ(RecordsAdded, 0);
  buffer = nullptr;
  // The run must succeed for the last check to mean anything: the count stays 0 although records
  // were appended, not because nothing ran.
  ASSERT_TRUE(RunProgramFile(area, buffer, "ADD.PRF", nullptr, nullptr, false, true, false, "", false, false));
  EXPECT_EQ(RecordsAdded, 0);
}

// DISPLAY BASE of the opened base writes a structure file whose every base line the
// structure chart draws as one box.
TEST_F(DemoBaseTest, StructureChartOfTheBaseDrawsOneBoxPerBaseLine) {
  LoadMainScreenHook = FakeScreen;
  StringPickList list;
  list.items = {Entry()};
  LauncherRun run;
  ASSERT_TRUE(OpenSelectedBase(list, 0, run));
  // The chart settings are globals shared with other tests; they are saved before
  // StructureInitialValues overwrites them and put back at the end.
  const ChartPageSettings savedPage = PageSettings;
  const StructureSettings savedStructure = Structure;
  const int32_t savedColumns = ColumnCount;
  StructureInitialValues();
  int exported = 0;
  for (const char *t : {"GENERA", "SPECIES", "OCCURR", "LOCALITY"}) {
    std::string name = t;
    ASSERT_EQ(NormalizeTableName(name), 0);
    WorkArea *a = WorkAreaTable[static_cast<size_t>(WorkAreaOfFile(name, false))];
    ASSERT_NE(a, nullptr) << t;
    // A skipped table would go unnoticed here, which is why exported must reach 4 after the loop.
    if (a->baseArea != 1) continue;
    SCOPED_TRACE(t);
    ++exported;
    const std::string file = (dir_ / (std::string(t) + ".MVQ")).string();
    ASSERT_EQ(ExportBaseStructure(a, file, kTxtCreate, nullptr, 1), 0);
    std::vector<std::string> boxes;
    // Works on a copy of the line; what goes into boxes is the line as it stands after
    // ClassifyStructureLine.
    for (std::string line : comtest::ReadLines(file))
      if (ClassifyStructureLine(line) == StructureLine::Box) boxes.push_back(line);
    ASSERT_FALSE(boxes.empty());
    StructureChart chart;
    chart.sourceFile = file;
    // Page 1 is drawn once ahead of the loop because pageCount is read from the chart only after a
    // drawing; the loop then draws it again to collect its texts.
    ASSERT_EQ(chart.DrawStructurePages(1, false), 0);
    std::vector<std::string> drawn;
    for (int32_t page = 1; page <= chart.pageCount; ++page) {
      ASSERT_EQ(chart.DrawStructurePages(page, false), 0);
      // Each text has one rectangle as its box, and every page has three more: a page with two
      // boxes must record five rectangles.
      EXPECT_EQ(chart.lastPage->Count<vxgdi::RecRectangle>(), 3 + chart.lastPage->Count<vxgdi::RecText>());
      for (const vxgdi::Record &r : chart.lastPage->records)
        if (auto x = std::get_if<vxgdi::RecText>(&r)) drawn.push_back(x->text);
    }
    // Compares content and order across all pages, so a box that is lost, doubled or moved at a
    // page break shows up.
    EXPECT_EQ(drawn, boxes);
    // Occurrences link species (which link genera) and localities.
    const std::map<std::string, size_t> want = {{"GENERA", 1}, {"SPECIES", 2}, {"OCCURR", 4}, {"LOCALITY", 1}};
    // OCCURR gives 4: itself, SPECIES, the GENERA reached through SPECIES, and LOCALITY.
    EXPECT_EQ(boxes.size(), want.at(t));
  }
  EXPECT_EQ(exported, 4);
  PageSettings = savedPage;
  Structure = savedStructure;
  ColumnCount = savedColumns;
}

// Every program the base names compiles.
TEST_F(DemoBaseTest, ProgramsOfTheBaseCompile) {
  // The base is not opened in this test, so the working directory is set by hand for the bare file
  // names given to CompileFile.
  fs::current_path(base_);
  for (const auto &e : fs::directory_iterator(base_)) {
    const std::string ext = e.path().extension().string();
    // The .MRV file is compiled as a program just like the .PRF files.
    if (ext != ".PRF" && ext != ".MRV") continue;
    HProgram prog;
    CompileResult cr;
    // EXPECT rather than ASSERT lets the loop go on, so one run names every file that does not
    // compile.
    EXPECT_EQ(CompileFile(prog, e.path().filename().string(), cr, nullptr), 0) << e.path();
  }
}

}  // namespace
