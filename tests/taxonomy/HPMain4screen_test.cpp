// The main screen without its window: the gauge, the arrow keys over the button grid, the
// enabling of the actions, the load of the demonstration base and of altered copies, the
// close of the base, the global search, the sort orders and the tree build. Sort orders,
// trees and the global index are checked against python's dbfread and sort(1).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDVX2.h"
#include "forms/HDForm6.h"
#include "support/HSReg1.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/HPMain4.h"
#include "taxonomy/HPTreeview2.h"
#include "tests/commands/HDPrg_testutil.h"
#include "tests/taxonomy/demo_base_core_testutil.h"

namespace {

using namespace demobase;

// ---- pure rules

TEST(MainScreenRules, GaugePositionsAndColours) {
  const std::pair<int32_t, int> positions[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {100, 8}, {101, 9},
                                               {10000, 22}, {10001, 23}, {-5, 0}};
  for (const auto &[thousands, position] : positions) EXPECT_EQ(GaugePosition(thousands), position) << thousands;
  const std::pair<int32_t, int32_t> colours[] = {{0, 0x008000},   {25, 0x008000},  {26, 0x7FFF00}, {50, 0x7FFF00},
                                                 {51, 0x00FFFF},  {100, 0x00FFFF}, {101, 0x00A5FF}, {200, 0x00A5FF},
                                                 {201, 0x0000FF}, {400, 0x0000FF}, {401, 0x800080}, {-1, 0x800080}};
  for (const auto &[added, colour] : colours) EXPECT_EQ(GaugeColour(added), colour) << added;
}

std::array<bool, kAppSlots> Grid(std::initializer_list<int> used) {
  std::array<bool, kAppSlots> g{};
  for (int s : used) g[static_cast<size_t>(s - 1)] = true;
  return g;
}

TEST(MainScreenRules, ArrowKeysOverTheGrid) {
  struct Case {
    std::initializer_list<int> used;
    int from;
    ArrowKey key;
    int to;
  };
  const Case cases[] = {
      {{5, 6, 8}, 5, ArrowKey::Left, 8},     // first column: from the row's last column leftwards
      {{5, 8}, 8, ArrowKey::Right, 5},       // last column: from the row's first column rightwards
      {{2, 18}, 2, ArrowKey::Up, 18},        // from row 1 up wraps to row 5
      {{5, 6, 8}, 6, ArrowKey::Left, 5},
      {{6, 8}, 6, ArrowKey::Left, 8},        // s - 1 empty: from the last column leftwards
      {{5, 6, 7}, 6, ArrowKey::Right, 7},
      {{6}, 6, ArrowKey::Right, 6},          // nothing else in the row
      {{1, 3}, 1, ArrowKey::Right, 3},       // over an empty place to the next button
      {{1, 3}, 3, ArrowKey::Left, 1},
      {{2, 3, 4}, 3, ArrowKey::Right, 4},
      {{1, 9}, 9, ArrowKey::Up, 1},
      {{1, 9}, 1, ArrowKey::Down, 9},
      {{3, 19}, 19, ArrowKey::Down, 3},      // from row 5 down wraps to row 1
      {{1, 3, 19}, 1, ArrowKey::Down, 1},    // no used slot in the column
      {{1, 3, 19}, 3, ArrowKey::Up, 19},
      {{1, 3, 19}, 19, ArrowKey::Left, 19},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ArrowKeyTarget(c.from, Grid(c.used), c.key), c.to) << c.from << " key " << static_cast<int>(c.key);
}

TEST(MainScreenRules, FontCorrectionStaysWithin0To20) {
  EXPECT_EQ(StepFontCorrection(20, true), 20);
  EXPECT_EQ(StepFontCorrection(0, false), 0);
  EXPECT_EQ(StepFontCorrection(19, true), 20);
  EXPECT_EQ(StepFontCorrection(1, false), 0);
  EXPECT_EQ(FontCorrectionText(0), "");
  EXPECT_EQ(FontCorrectionText(3), "+3");
}

TEST(MainScreenRules, TreeGroupValues) {
  const std::pair<const char *, const char *> cases[] = {
      {"  ALPHA  ", "ALPHA"}, {"1st", "1st"}, {"2nd", "2nd"}, {"?unknown", "?unknown"}, {"3rd", ""},
      {"alpha", ""},          {"", ""},       {"   ", ""},     {"\x8E" "B", ""},          {"Z", "Z"}};
  for (const auto &[raw, value] : cases) EXPECT_EQ(TreeGroupValue(raw), value) << raw;
}

// ---- the demonstration base, opened through the launcher (demo_base_core_testutil.h)

TEST_F(MainScreenCore, TheDemonstrationBaseLoads) {
  ASSERT_TRUE(Open(Copy("DEMO"))) << TopError();
  ASSERT_EQ(g_data.tables.size(), 4u);
  const std::pair<const char *, int> expected[] = {{"GENERA", 1}, {"SPECIES", 3}, {"OCCURR", 19}, {"LOCALITY", 0}};
  for (size_t i = 0; i < 4; ++i) {
    const WorkArea *a = WorkAreaTable[static_cast<size_t>(g_data.tables[i].area)];
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(BareTableName(a->fileName), expected[i].first);
    EXPECT_EQ(g_data.tables[i].slot, expected[i].second);
    EXPECT_EQ(g_data.tables[i].alias, TableAlias(a));
    EXPECT_FALSE(g_data.tables[i].alias.empty());
  }
  EXPECT_EQ(g_data.mainIndex, 1);
  EXPECT_EQ(TableOfSlot(g_data, 3), 2);
  EXPECT_EQ(TableOfSlot(g_data, 20), 0);
  EXPECT_EQ(fs::path(g_data.picturePath).filename(), "MRVDEMO.BMP");
  EXPECT_TRUE(g_data.globalSearch);
  int64_t size = 0;
  for (const BaseTable &t : g_data.tables) {
    const WorkArea *a = WorkAreaTable[static_cast<size_t>(t.area)];
    size += static_cast<int64_t>(a->recordCount) * a->recordLength;
  }
  EXPECT_EQ(g_data.dataSize, size);
  EXPECT_EQ(g_data.sorts.entries.size(), 4u);
  EXPECT_EQ(g_data.tree.count, 2);
  EXPECT_GT(g_data.defs.count, 0);
  UndoFailedOpen(run_);
}

TEST_F(MainScreenCore, LoadErrorsOfAlteredCopies) {
  struct Case {
    const char *name, *app;
    int32_t error;
  };
  const Case cases[] = {
      {"NOTOPEN", "M,GENERA\r\nI,MRV\r\nD,GENERA,1\r\nD,NOTHERE,2\r\n", 51010101},
      {"NOPIC", "M,GENERA\r\nI,MRV\r\nG,NOSUCH.BMP\r\nD,GENERA,1\r\n", 56011201},
      {"NOMAIN", "I,MRV\r\nD,GENERA,1\r\n", 56011101},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path b = Copy(c.name);
    std::ofstream(b / "MORVANTA.APP", std::ios::binary | std::ios::trunc) << c.app;
    EXPECT_FALSE(Open(b));
    EXPECT_EQ(g_loadError, c.error);
    EXPECT_EQ(TopError(), c.error);
    UndoFailedOpen(run_);
    EXPECT_EQ(OpenTables(), 0);
    EXPECT_EQ(BaseAppId, "");
    EXPECT_EQ(BaseRelease, 0);
    ClearErrorStack();
  }
}

TEST_F(MainScreenCore, EnablingFollowsTheTable) {
  ASSERT_TRUE(Open(Copy("DEMO")));
  struct Case {
    const char *table;
    bool append, search, sort, tree;
  };
  const Case cases[] = {{"GENERA", true, true, true, false},
                        {"SPECIES", true, true, true, true},
                        {"OCCURR", true, true, true, true},
                        {"LOCALITY", true, true, false, false}};
  for (const Case &c : cases) {
    const MainActions a = ActionsForTable(Table(c.table), g_data.sorts, g_data.tree);
    EXPECT_EQ(a.append, c.append) << c.table;
    EXPECT_EQ(a.search, c.search) << c.table;
    EXPECT_EQ(a.sort, c.sort) << c.table;
    EXPECT_EQ(a.tree, c.tree) << c.table;
  }
  // Sort needs more than 10 records, Search one; APPEND OFF and read-only tables take no appends.
  WorkArea *g = Table("GENERA");
  const int32_t count = g->recordCount;
  g->recordCount = 10;
  EXPECT_FALSE(ActionsForTable(g, g_data.sorts, g_data.tree).sort);
  g->recordCount = 11;
  EXPECT_TRUE(ActionsForTable(g, g_data.sorts, g_data.tree).sort);
  g->recordCount = 0;
  EXPECT_FALSE(ActionsForTable(g, g_data.sorts, g_data.tree).search);
  g->recordCount = count;
  g->appendOff = 1;
  EXPECT_FALSE(ActionsForTable(g, g_data.sorts, g_data.tree).append);
  g->appendOff = 0;
  g->fileMode = 0;
  EXPECT_FALSE(ActionsForTable(g, g_data.sorts, g_data.tree).append);
  g->fileMode = 2;
  EXPECT_FALSE(ActionsForTable(nullptr, g_data.sorts, g_data.tree).search);
  UndoFailedOpen(run_);
}

TEST_F(MainScreenCore, AppendsCountIntoRecordsAdded) {
  RecordsAdded = 5;
  CountAppendedRecords(48, 51);
  EXPECT_EQ(RecordsAdded, 8);
  CountAppendedRecords(51, 51);
  EXPECT_EQ(RecordsAdded, 8);
}

TEST_F(MainScreenCore, LookOfTheButtonsPerBase) {
  const int32_t keepColour = BaseFontColour, keepCorr = BaseFontSizeCorr, keepBg = BaseFontBGColour;
  BaseFontColour = 0x0000FF;
  BaseFontSizeCorr = 4;
  BaseLook look = LoadBaseLook("b>NEW");
  EXPECT_EQ(look.panelColour, 9498256);  // light green
  EXPECT_EQ(look.labelColour, 0x0000FF);
  EXPECT_EQ(look.fontCorrection, 4);
  PutRegistryInt("VENDRIX.APP.BASE.b>ZERO.PANELCOL", 0);  // a stored 0 gives the default too
  EXPECT_EQ(LoadBaseLook("b>ZERO").panelColour, 9498256);
  look = {0x123456, 0x00FF00, 7};
  SaveBaseLook("b>MINE", look);
  const BaseLook back = LoadBaseLook("b>MINE");
  EXPECT_EQ(back.panelColour, 0x123456);
  EXPECT_EQ(back.labelColour, 0x00FF00);
  EXPECT_EQ(back.fontCorrection, 7);
  EXPECT_EQ(BaseFontBGColour, 0x123456);
  BaseFontColour = keepColour;
  BaseFontSizeCorr = keepCorr;
  BaseFontBGColour = keepBg;
}

// Tables that the base's programs open and leave open (the search history's, a maintenance
// program's) close with the base; a table open before the base stays open.
TEST_F(MainScreenCore, ClosingTheBaseClosesTheTablesItsProgramsLeftOpen) {
  const fs::path base = Copy("DEMO");
  fs::create_directories(dir_ / "other");
  fs::copy_file(base / "MRVCOND.DBF", dir_ / "other" / "OUTSIDE.DBF");
  WorkArea *outside = nullptr;
  ASSERT_EQ(OpenTableByFlags((dir_ / "other" / "OUTSIDE.DBF").string(), outside, 0, nullptr), 0) << TopError();
  ASSERT_TRUE(Open(base)) << TopError();
  ASSERT_EQ(OpenTables(), 5);
  std::ofstream(base / "LEAVE.PRF", std::ios::binary) << "FILE MRVCOND\r\nFILE ~GINDEX\r\n";
  WorkArea *area = nullptr;
  uint8_t *buffer = nullptr;
  ASSERT_TRUE(RunProgramFile(area, buffer, "LEAVE.PRF", nullptr, nullptr, false, true, false, "", false, false));
  ASSERT_NE(WorkAreaOfTableName("~GINDEX"), 0);
  // Without the list of tables from before the open nothing more is closed.
  EXPECT_EQ(CloseTablesOpenedSince({}), 0);
  EXPECT_NE(WorkAreaOfTableName("~GINDEX"), 0);
  CloseOpenedBase(BaseLook{}, 768, 1024, 700, g_tablesBefore);
  EXPECT_EQ(OpenTables(), 1);
  EXPECT_TRUE(IsOpenWorkArea(outside));
  EXPECT_EQ(WorkAreaOfTableName("~GINDEX"), 0);
  EXPECT_EQ(WorkAreaOfTableName("MRVCOND"), 0);
  // The next base lists its own tables and the one open before.
  ASSERT_TRUE(Open(Copy("NEXT"))) << TopError();
  EXPECT_EQ(g_data.tables.size(), 5u);
  EXPECT_EQ(WorkAreaOfTableName("~GINDEX"), 0);
  CloseOpenedBase(BaseLook{}, 768, 1024, 700, g_tablesBefore);
  EXPECT_EQ(OpenTables(), 1);
}

TEST_F(MainScreenCore, ClosingTheBaseWritesItsKeysAndLeavesNothing) {
  const int32_t keepColour = BaseFontColour, keepCorr = BaseFontSizeCorr, keepBg = BaseFontBGColour;
  ASSERT_TRUE(Open(Copy("DEMO")));
  const std::string key = BaseKey;
  ASSERT_FALSE(key.empty());
  ASSERT_EQ(DefineSymbol(nullptr, "BASEONLY", "I", 0, kOwnerBase), 0);
  RecordsAdded = 17;
  AdmitLocalPrj = 1;
  CloseOpenedBase(BaseLook{0x111111, 0x222222, 3}, 768, 1024, 700, demobase::g_tablesBefore);
  int32_t v = 0;
  EXPECT_TRUE(GetRegistryInt("VENDRIX.BASE." + key + ".RECORDSADDED", v));
  EXPECT_EQ(v, 17);
  EXPECT_TRUE(GetRegistryInt("VENDRIX.BASE." + key + ".SCREENHEIGHT.768", v));
  EXPECT_EQ(v, 700);
  // The width key too is named by the screen height.
  EXPECT_TRUE(GetRegistryInt("VENDRIX.BASE." + key + ".SCREENWIDTH.768", v));
  EXPECT_EQ(v, 1024);
  EXPECT_FALSE(GetRegistryInt("VENDRIX.BASE." + key + ".SCREENWIDTH.1024", v));
  EXPECT_TRUE(GetRegistryInt("VENDRIX.APP.BASE." + key + ".PANELCOL", v));
  EXPECT_EQ(v, 0x111111);
  EXPECT_EQ(OpenTables(), 0);
  EXPECT_EQ(FindSymbolSlot("BASEONLY", nullptr), 0);
  EXPECT_EQ(Sym("APP"), "");
  EXPECT_EQ(Sym("SR"), "0");
  EXPECT_EQ(AdmitLocalPrj, 0);
  EXPECT_EQ(BaseAppId, "");
  EXPECT_EQ(BaseKey, "");
  EXPECT_EQ(BaseRelease, 0);
  EXPECT_EQ(RecordsAdded, 0);
  BaseFontColour = keepColour;
  BaseFontSizeCorr = keepCorr;
  BaseFontBGColour = keepBg;
}

// ---- global search

TEST_F(MainScreenCore, GlobalIndexItemsAreWhatDbfreadReads) {
  ASSERT_TRUE(Open(Copy("DEMO")));
  std::vector<GlobalItem> items;
  ASSERT_EQ(ReadGlobalIndex(items, nullptr), 0);
  const std::string out = Python(
      "import sys, dbfread\n"
      "for r in dbfread.DBF(sys.argv[1], encoding='cp437'):\n"
      "    sys.stdout.buffer.write(('%s|%s|%d\\n' % (r['TERM'], r['TABLE'], r['RECNO'])).encode('cp1252'))\n",
      {(fs::current_path() / "~GINDEX.DBF").string()});
  std::string mine;
  for (const GlobalItem &i : items) {
    const size_t star = i.text.find("  *  [");
    ASSERT_NE(star, std::string::npos) << i.text;
    EXPECT_EQ(i.text.substr(star + 6), i.table + " " + std::to_string(i.record) + "]");
    mine += i.text.substr(0, star) + "|" + i.table + "|" + std::to_string(i.record) + "\n";
  }
  EXPECT_EQ(items.size(), 60u);
  EXPECT_EQ(mine, out);
  EXPECT_EQ(OpenTables(), 4);  // ~GINDEX is closed again
  UndoFailedOpen(run_);
}

int g_forms = 0;
void SaveForm(FormSession &s) {
  ++g_forms;
  s.result = 1;
}

TEST_F(MainScreenCore, GlobalItemsOpenTheirRecord) {
  const fs::path b = Copy("DEMO");
  fs::current_path(b);
  FormWindowHook = SaveForm;
  g_forms = 0;
  // No base open: the table is opened for the edit and closed after it.
  EXPECT_EQ(EditGlobalItem(GlobalItem{"x", "GENERA", 2}, nullptr, 0, 0), 0);
  EXPECT_EQ(g_forms, 1);
  EXPECT_EQ(OpenTables(), 0);
  // Records beyond the table and items without a table are refused with their own ids.
  EXPECT_EQ(EditGlobalItem(GlobalItem{"x", "GENERA", 99}, nullptr, 0, 0), 51011201);
  EXPECT_EQ(EditGlobalItem(GlobalItem{"x", "", 2}, nullptr, 0, 0), 51011101);
  EXPECT_EQ(g_forms, 1);
  EXPECT_EQ(OpenTables(), 0);
  // A ~GINDEX of 129 bytes or less: no global search.
  EXPECT_TRUE(GlobalSearchAvailable());
  std::ofstream("~GINDEX.DBF", std::ios::binary | std::ios::trunc) << std::string(129, ' ');
  EXPECT_FALSE(GlobalSearchAvailable());
}

// ---- sort orders

TEST_F(MainScreenCore, SortOrdersMatchCSort) {
  ASSERT_TRUE(Open(Copy("DEMO")));
  WorkArea *sp = Table("SPECIES");
  const std::vector<SortChoice> choices = SortChoices(sp, g_data.sorts);
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].entry, 2);
  EXPECT_EQ(choices[0].caption, "By species name");
  EXPECT_TRUE(SortChoices(Table("LOCALITY"), g_data.sorts).empty());

  ASSERT_EQ(ApplySortEntry(sp, g_data.sorts.entries[1], nullptr), 0) << TopError();
  EXPECT_TRUE(HasSortOrder(sp));
  EXPECT_EQ(g_asked, 0);
  std::string ordered, plain;
  std::vector<uint8_t> buf(static_cast<size_t>(sp->recordLength));
  const int f = FieldNumber(sp, "SPECIES");
  int32_t r = 0;
  ASSERT_EQ(FirstRecNo(sp, sp->secondIndex, r), 0);
  int n = 0;
  while (r > 0 && n < 1000) {
    ASSERT_EQ(ReadRecord(sp, r, buf.data()), 0);
    std::string v;
    GetFieldText(sp, buf.data(), f, v, 255);
    ordered += UpperCopy(v) + "\n";
    ASSERT_EQ(NextRecNo(sp, sp->secondIndex, r), 0);
    ++n;
  }
  EXPECT_EQ(n, 48);
  {
    std::ofstream keys("keys.txt", std::ios::binary);
    keys << ordered;
  }
  std::string sorted;
  ASSERT_EQ(tabletest::RunProgram({"/usr/bin/env", "LC_ALL=C", "sort", "keys.txt"}, sorted), 0);
  EXPECT_EQ(ordered, sorted);

  // Sort again while one is active: removed, the file kept.
  ASSERT_EQ(RemoveSortOrder(sp), 0);
  EXPECT_FALSE(HasSortOrder(sp));
  EXPECT_TRUE(fs::exists("SPNAME.FIX"));
  // The kept index of the same key is offered for reuse...
  g_answer = 0;
  ASSERT_EQ(ApplySortEntry(sp, g_data.sorts.entries[1], nullptr), 0);
  EXPECT_EQ(g_asked, 1);
  ASSERT_EQ(RemoveSortOrder(sp), 0);
  // ...unless the table changed after it was made: then it is built again without a word.
  fs::last_write_time("SPNAME.FIX", fs::last_write_time("SPECIES.DBF") - std::chrono::hours(1));
  EXPECT_TRUE(IndexOlderThanTable("SPNAME.FIX", sp));
  ASSERT_EQ(ApplySortEntry(sp, g_data.sorts.entries[1], nullptr), 0);
  EXPECT_EQ(g_asked, 1);
  EXPECT_TRUE(HasSortOrder(sp));
  EXPECT_FALSE(IndexOlderThanTable("SPNAME.FIX", sp));
  UndoFailedOpen(run_);
}

// ---- tree

// The finds' tree of the demonstration: one node for every locality with finds, as dbfread
// reads their distinct values, each opening its locality.
TEST_F(MainScreenCore, EveryLocalityWithFindsIsANodeOfTheDemoTree) {
  ASSERT_TRUE(Open(Copy("DEMO")));
  const int section = TreeSectionOfTable(g_data.tree, Table("OCCURR"));
  ASSERT_GE(section, 0);
  TreeSetup setup;
  ASSERT_TRUE(TreeSetupFromSection(g_data.tree.sections[static_cast<size_t>(section)], setup));
  std::vector<TreeNode> nodes;
  ASSERT_TRUE(BuildTreeNodes(setup, 5, nullptr, nodes, nullptr).built) << TopError();
  const std::string out = Python(
      "import sys, dbfread\n"
      "for n in sorted(set(r['LOCALITY'] for r in dbfread.DBF(sys.argv[1]))):\n"
      "    print('NO. %d' % n)\n",
      {(fs::current_path() / "OCCURR.DBF").string()});
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 36);
  EXPECT_EQ(TreeDumpText(nodes), out);
  ASSERT_GT(nodes.size(), 1u);
  EXPECT_EQ(nodes[1].area, WorkAreaOfTableName("LOCALITY"));
  EXPECT_EQ(nodes[1].record, 1);
  EXPECT_EQ(nodes.back().record, 36);
  UndoFailedOpen(run_);
}

TEST_F(MainScreenCore, TreeOfTheDemoIsDbfreadGrouped) {
  ASSERT_TRUE(Open(Copy("DEMO")));
  const int section = TreeSectionOfTable(g_data.tree, Table("SPECIES"));
  ASSERT_EQ(section, 0);
  TreeSetup setup;
  ASSERT_TRUE(TreeSetupFromSection(g_data.tree.sections[0], setup));
  std::vector<TreeNode> nodes;
  const TreeBuildResult r = BuildTreeNodes(setup, 5, nullptr, nodes, nullptr);
  ASSERT_TRUE(r.built) << TopError();
  EXPECT_FALSE(r.truncated);
  EXPECT_EQ(nodes[0].text, TableAlias(Table("SPECIES")));
  const std::string out = Python(
      "import sys, dbfread, itertools\n"
      "rows = list(dbfread.DBF(sys.argv[1], encoding='cp437'))\n"
      "key = lambda r: (r['PERIOD'].upper().ljust(13), r['SPECIES'].upper().ljust(12))\n"
      "rows = sorted(rows, key=key)\n"
      "for period, group in itertools.groupby(rows, key=lambda r: r['PERIOD'].upper()):\n"
      "    print(period)\n"
      "    for name, _ in itertools.groupby(group, key=lambda r: r['SPECIES'].upper()):\n"
      "        print('  ' + name)\n",
      {(fs::current_path() / "SPECIES.DBF").string()});
  EXPECT_EQ(TreeDumpText(nodes), out);
  // Periods open nothing; a species node opens its record.
  ASSERT_GT(nodes.size(), 2u);
  EXPECT_EQ(nodes[1].area, 0);
  EXPECT_EQ(nodes[2].area, WorkAreaOfTableName("SPECIES"));
  EXPECT_GT(nodes[2].record, 0);
  // Editing a node's record: the form is shown and its save written back.
  FormWindowHook = SaveForm;
  g_forms = 0;
  EXPECT_TRUE(EditTreeNode(nodes[2], nullptr, "Species", 0, 0));
  EXPECT_EQ(g_forms, 1);
  // The tree's index is its own: the table's indexes were never touched.
  EXPECT_EQ(Table("SPECIES")->masterIndex, nullptr);
  EXPECT_EQ(Table("SPECIES")->secondIndex, nullptr);
  EXPECT_TRUE(fs::exists("SPPERIOD.FIX"));
  // A rebuild builds the index anew without asking.
  g_asked = 0;
  std::vector<TreeNode> again;
  ASSERT_TRUE(BuildTreeNodes(setup, 0, nullptr, again, nullptr).built);
  EXPECT_EQ(g_asked, 0);
  EXPECT_EQ(TreeDumpText(again), out);
  UndoFailedOpen(run_);
}

// A table of three character fields written byte by byte, with rows of (G1, G2, REC).
void WriteGroups(const std::string &file, const std::vector<std::array<std::string, 3>> &rows) {
  const int lengths[3] = {10, 10, 6};
  const char *names[3] = {"G1", "G2", "REC"};
  const char types[3] = {'C', 'C', 'N'};
  const uint16_t headerLength = 32 + 3 * 32 + 1, recordLength = 1 + 10 + 10 + 6;
  std::string out(32, '\0');
  out[0] = 0x03;
  out[1] = 126;
  out[2] = 1;
  out[3] = 1;
  const uint32_t n = static_cast<uint32_t>(rows.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  out[8] = static_cast<char>(headerLength & 0xFF);
  out[9] = static_cast<char>(headerLength >> 8);
  out[10] = static_cast<char>(recordLength & 0xFF);
  out[11] = static_cast<char>(recordLength >> 8);
  for (int f = 0; f < 3; ++f) {
    std::string d(32, '\0');
    d.replace(0, std::string(names[f]).size(), names[f]);
    d[11] = types[f];
    d[16] = static_cast<char>(lengths[f]);
    out += d;
  }
  out += '\x0D';
  for (const auto &row : rows) {
    out += ' ';
    for (int f = 0; f < 3; ++f) {
      std::string v = row[static_cast<size_t>(f)].substr(0, static_cast<size_t>(lengths[f]));
      if (types[f] == 'N') v = std::string(static_cast<size_t>(lengths[f]) - v.size(), ' ') + v;
      else v += std::string(static_cast<size_t>(lengths[f]) - v.size(), ' ');
      out += v;
    }
  }
  out += '\x1A';
  std::ofstream(file, std::ios::binary | std::ios::trunc) << out;
}

TreeSection GroupSection() {
  TreeSection s;
  s.mainTable = s.recordTable = "GROUPS";
  s.levelTables[1] = "GROUPS";
  s.index = "GROUPIX";
  s.indexKey = "G1+G2";
  s.levelExprs[0] = "G1";
  s.levelExprs[1] = "G2";
  s.recordExprs[1] = "REC";
  return s;
}

class Cancel : public TreeProgress {
 public:
  void Start(int32_t total) override { total_ = total; }
  bool Step(int32_t) override { return false; }
  int32_t total_ = -1;
};

TEST_F(MainScreenCore, TreeEdgeCases) {
  WriteGroups("GROUPS.DBF", {{"ALPHA", "X", "1"},
                             {"ALPHA", "Y", "2"},
                             {"3RD", "Z", "3"},      // a level value beginning with 3: no node at all
                             {"beta", "Q", "4"},     // lower case: none either
                             {"GAMMA", "", "5"},     // an empty level-2 value hides the record
                             {"GAMMA", "?W", "6"},
                             {"1ST", "2ND", "7"}});
  WorkArea *area = nullptr;
  ASSERT_EQ(OpenTable("GROUPS", area, false, true, nullptr, 0, 2), 0) << TopError();
  TreeSetup setup;
  ASSERT_TRUE(TreeSetupFromSection(GroupSection(), setup));
  EXPECT_EQ(setup.indexFile, "GROUPIX.FIX");
  std::vector<TreeNode> nodes;
  ASSERT_TRUE(BuildTreeNodes(setup, 5, nullptr, nodes, nullptr).built) << TopError();
  // One level-1 node with two children for two records of the same first value.
  EXPECT_EQ(TreeDumpText(nodes), "1ST\n  2ND\nALPHA\n  X\n  Y\nGAMMA\n  ?W\n");
  EXPECT_EQ(nodes[3].text, "ALPHA");
  EXPECT_EQ(nodes[3].area, 0);  // a level without a table: the node opens nothing
  EXPECT_FALSE(EditTreeNode(nodes[3], nullptr, "", 0, 0));
  EXPECT_EQ(nodes[4].area, WorkAreaNumber(area));
  EXPECT_EQ(nodes[4].record, 1);
  EXPECT_EQ(nodes[5].record, 2);

  // Errors of the definition: no level 1, a level that does not compile.
  TreeSection s = GroupSection();
  s.levelExprs[0].clear();
  ASSERT_TRUE(TreeSetupFromSection(s, setup));
  EXPECT_FALSE(BuildTreeNodes(setup, 0, nullptr, nodes, nullptr).built);
  EXPECT_EQ(TopError(), 54011101);
  ClearErrorStack();
  s = GroupSection();
  s.levelExprs[1] = "G2+";
  ASSERT_TRUE(TreeSetupFromSection(s, setup));
  EXPECT_FALSE(BuildTreeNodes(setup, 0, nullptr, nodes, nullptr).built);
  EXPECT_EQ(TopError(), 54010300);
  ClearErrorStack();
  // A missing main or record table: no tree.
  s = GroupSection();
  s.recordTable = "NOSUCH";
  EXPECT_FALSE(TreeSetupFromSection(s, setup));

  // Cancelling the counter ends the build without a tree.
  ASSERT_TRUE(TreeSetupFromSection(GroupSection(), setup));
  Cancel cancel;
  const TreeBuildResult r = BuildTreeNodes(setup, 0, nullptr, nodes, &cancel);
  EXPECT_FALSE(r.built);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(cancel.total_, 7);
  CloseWorkArea(area, false);
}

// Rows of a few groups in scattered order: many records of one group in a row in index
// order, values the tree passes over (empty, lower case, a leading 3, a code page 437 letter).
std::vector<std::array<std::string, 3>> ScatteredGroups(int count) {
  const char *g1[] = {"ALPHA", "BETA", "", "gamma", "3RD", "?Q", "\x8E" "RGER", "ZETA"};
  const char *g2[] = {"X", "Y", "", "z", "1A", "2B", "\x81" "BER"};
  std::vector<std::array<std::string, 3>> rows;
  uint32_t h = 7;
  for (int i = 1; i <= count; ++i) {
    h = h * 1103515245u + 12345u;
    rows.push_back({g1[(h >> 8) % 8], g2[(h >> 16) % 7], std::to_string(i)});
  }
  return rows;
}

class CountSteps : public TreeProgress {
 public:
  explicit CountSteps(int32_t stopAt = 0) : stopAt_(stopAt) {}
  void Start(int32_t) override {}
  bool Step(int32_t position) override {
    ++steps;
    return position != stopAt_;
  }
  int32_t steps = 0;

 private:
  int32_t stopAt_;
};

// Groups that are plain fields are compared on the record bytes, records read ahead in
// stretches: the nodes are those of groups the evaluator computes ("+ ''" makes it).
TEST_F(MainScreenCore, TreeOfPlainFieldsIsTheTreeOfEvaluatedGroups) {
  WriteGroups("GROUPS.DBF", ScatteredGroups(10000));
  WorkArea *area = nullptr;
  ASSERT_EQ(OpenTable("GROUPS", area, false, true, nullptr, 0, 2), 0) << TopError();
  TreeSection s = GroupSection();
  s.recordExprs[0] = "REC";
  TreeSetup plain, evaluated;
  ASSERT_TRUE(TreeSetupFromSection(s, plain));
  s.levelExprs[0] = "G1+''";
  s.levelExprs[1] = "G2+''";
  ASSERT_TRUE(TreeSetupFromSection(s, evaluated));
  std::vector<TreeNode> a, b;
  CountSteps countA, countB;
  ASSERT_TRUE(BuildTreeNodes(plain, 0, nullptr, a, &countA).built) << TopError();
  ASSERT_TRUE(BuildTreeNodes(evaluated, 0, nullptr, b, &countB).built) << TopError();
  ASSERT_GT(a.size(), 20u);
  EXPECT_EQ(TreeDumpText(a), TreeDumpText(b));
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    EXPECT_EQ(a[i].parent, b[i].parent) << i;
    EXPECT_EQ(a[i].record, b[i].record) << i;
    EXPECT_EQ(a[i].area, b[i].area) << i;
  }
  EXPECT_EQ(countA.steps, 10000);
  EXPECT_EQ(countB.steps, 10000);
  EXPECT_EQ(TreeDumpText(a).find("RGER"), std::string::npos);  // no letter of A-Z first: passed over
  EXPECT_EQ(TreeDumpText(a).find("BER"), std::string::npos);
  CloseWorkArea(area, false);
}

int32_t g_stepsBeforeFailure = 0;
int32_t (*g_next)(IndexHandle *, int32_t &) = nullptr;
BuildIndexFn g_build = nullptr;
int32_t FailingNext(IndexHandle *ix, int32_t &rec) {
  if (--g_stepsBeforeFailure == 0) return PushErr(21050200, 0, "test");
  return g_next(ix, rec);
}
// The index build puts the index services in place: the failing step goes in after it.
int32_t BuildThenFailNext(WorkArea *area, IndexHandle *&index, NExType *&keyExpr, void *owner, int existsMode,
                          bool search, bool reuse, int32_t keyLength, const std::string &fileName,
                          const std::string &keyText, bool rawKeys) {
  const int32_t e = g_build(area, index, keyExpr, owner, existsMode, search, reuse, keyLength, fileName, keyText, rawKeys);
  g_next = IndexHooks.next;
  IndexHooks.next = FailingNext;
  return e;
}

// An index step that fails ends the build where it fails, after the records before it, as a
// cancel at that record does; a cancel in the middle of a stretch ends it there.
TEST_F(MainScreenCore, TreeStepFailureAndCancelInsideAStretch) {
  WriteGroups("GROUPS.DBF", ScatteredGroups(9000));
  WorkArea *area = nullptr;
  ASSERT_EQ(OpenTable("GROUPS", area, false, true, nullptr, 0, 2), 0) << TopError();
  TreeSetup setup;
  ASSERT_TRUE(TreeSetupFromSection(GroupSection(), setup));
  for (const int32_t at : {1, 2, 4096, 4097, 5000}) {
    SCOPED_TRACE(at);
    std::vector<TreeNode> cancelled, failed;
    CountSteps stop(at);
    const TreeBuildResult c = BuildTreeNodes(setup, 0, nullptr, cancelled, &stop);
    EXPECT_TRUE(c.cancelled);
    EXPECT_EQ(stop.steps, at);
    ClearErrorStack();
    g_build = BuildIndexHook;
    g_stepsBeforeFailure = at;
    BuildIndexHook = BuildThenFailNext;
    CountSteps count;
    const TreeBuildResult f = BuildTreeNodes(setup, 0, nullptr, failed, &count);
    BuildIndexHook = g_build;
    IndexHooks.next = g_next;
    EXPECT_FALSE(f.built);
    EXPECT_FALSE(f.cancelled);
    EXPECT_EQ(TopError(), 54011600);
    EXPECT_EQ(count.steps, at - 1);
    EXPECT_EQ(TreeDumpText(failed), TreeDumpText(cancelled));
    ClearErrorStack();
  }
  CloseWorkArea(area, false);
}

TEST_F(MainScreenCore, TreeStopsAtTheNodeTableEnd) {
  std::vector<std::array<std::string, 3>> rows;
  for (int i = 0; i < 70000; ++i) rows.push_back({"N" + std::to_string(100000 + i), "", "0"});
  WriteGroups("GROUPS.DBF", rows);
  WorkArea *area = nullptr;
  ASSERT_EQ(OpenTable("GROUPS", area, false, true, nullptr, 0, 2), 0) << TopError();
  TreeSection s = GroupSection();
  s.levelExprs[1].clear();
  TreeSetup setup;
  ASSERT_TRUE(TreeSetupFromSection(s, setup));
  std::vector<TreeNode> nodes;
  const TreeBuildResult r = BuildTreeNodes(setup, 5, nullptr, nodes, nullptr);
  EXPECT_TRUE(r.built);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(nodes.size(), static_cast<size_t>(kTreeNodeMax) + 1);  // the root and 65,536 nodes
  EXPECT_EQ(nodes.back().text, "N165535");
  EXPECT_EQ(TopError(), 54011901);
  CloseWorkArea(area, false);
}

}  // namespace
