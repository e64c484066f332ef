// The tree view's build over 1,000,000 records in two levels (1,000 groups of 49 names,
// 50,000 nodes) beside the sqlite3 library ordering and grouping the same rows into the
// same nodes (in-memory tables, the statement prepared once and stepped). The rebuild (/0),
// which builds the tree's index anew, has SQLite sorting a table without index (/0); the
// build that keeps the index a former opening left (/5) has SQLite with its index on
// (g1, g2, rec) in place (/1), which covers the statement (its plan is the label).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/vx_bench_tables.h"
#include "engine/HDDEF.h"
#include "engine/HDIbuild.h"
#include "engine/HDSym.h"
#include "support/hserr2.h"
#include "taxonomy/HPTreeview2.h"

namespace {

namespace fs = std::filesystem;
constexpr int32_t kRecords = 1000000;

// Row i: level 1 "G" and three digits, level 2 "S" and two digits; rows of one group are
// spread over the whole table, so neither side finds them in order.
std::string Group(int32_t i) {
  char b[8];
  snprintf(b, sizeof b, "G%03d", static_cast<int>(i % 1000));
  return b;
}
std::string Name(int32_t i) {
  char b[8];
  snprintf(b, sizeof b, "S%02d", static_cast<int>((i / 1000) % 49));
  return b;
}

bool WriteTable(const std::string &path) {
  uint16_t rl = 0;
  const std::string head = DbfHeader({{"G1", 'C', 6, 0}, {"G2", 'C', 6, 0}, {"REC", 'N', 7, 0}}, kRecords, rl);
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(head.data(), 1, head.size(), f);
  std::string rec;
  for (int32_t i = 1; i <= kRecords; ++i) {
    rec.assign(rl, ' ');
    const std::string g = Group(i), n = Name(i), r = std::to_string(i);
    rec.replace(1, g.size(), g);
    rec.replace(7, n.size(), n);
    rec.replace(13 + 7 - r.size(), r.size(), r);
    fwrite(rec.data(), 1, rec.size(), f);
  }
  fputc(0x1A, f);
  return fclose(f) == 0;
}

struct Setup {
  std::string dir;
  sqlite3 *db = nullptr;
  WorkArea *area = nullptr;
  TreeSetup tree;
  Setup() {
    char tmpl[] = "/tmp/vxtreebenchXXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    WriteTable(dir + "/GROUPS.DBF");
    fs::current_path(dir);
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    InitSymbolTable();
    InitIndexBuilding();
    OpenTable("GROUPS", area, false, false, nullptr, 0, 2);
    TreeSection s;
    s.mainTable = s.recordTable = "GROUPS";
    s.levelTables[1] = "GROUPS";
    s.index = "GROUPIX";
    s.indexKey = "G1+G2";
    s.levelExprs[0] = "G1";
    s.levelExprs[1] = "G2";
    s.recordExprs[1] = "REC";
    TreeSetupFromSection(s, tree);

    sqlite3_open(":memory:", &db);
    for (const char *table : {"groups", "groups_ix"}) {
      sqlite3_exec(db, ("CREATE TABLE " + std::string(table) + "(g1 TEXT, g2 TEXT, rec INTEGER)").c_str(), nullptr,
                   nullptr, nullptr);
      SqliteFillRows(db, ("INSERT INTO " + std::string(table) + " VALUES(?,?,?)").c_str(), kRecords,
                     [](sqlite3_stmt *ins, int32_t i) {
                       sqlite3_bind_text(ins, 1, Group(i).c_str(), -1, SQLITE_TRANSIENT);
                       sqlite3_bind_text(ins, 2, Name(i).c_str(), -1, SQLITE_TRANSIENT);
                       sqlite3_bind_int(ins, 3, i);
                     });
    }
    sqlite3_exec(db, "CREATE INDEX groups_ix_key ON groups_ix(g1, g2, rec)", nullptr, nullptr, nullptr);
  }
  ~Setup() {
    sqlite3_close(db);
    LeaveBenchFolder(dir);
  }
};
Setup &S() {
  static Setup s;
  return s;
}

int KeepIndex(const std::string &, const std::string &, bool, const std::string &, void *) { return 0; }

// Our side: /0 a rebuild (the index built anew), /5 a first build that keeps the index a
// former opening of the tree left (the user answers "continue"); then the records read in
// index order and the nodes made.
void BM_TreeBuild(benchmark::State &state) {
  Setup &s = S();
  const int mode = static_cast<int>(state.range(0));
  std::vector<TreeNode> nodes;
  if (mode == 5) {
    IndexExistsQuestionHook = KeepIndex;
    BuildTreeNodes(s.tree, 0, nullptr, nodes, nullptr);
  }
  for (auto _ : state) {
    const TreeBuildResult r = BuildTreeNodes(s.tree, mode, nullptr, nodes, nullptr);
    if (!r.built) {
      state.SkipWithError("tree build failed");
      ClearErrorStack();
      break;
    }
  }
  state.counters["nodes"] = static_cast<double>(nodes.size()) - 1;
}
BENCHMARK(BM_TreeBuild)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: ordered and grouped by sqlite3, the same nodes made from its rows; /0 the table
// without index, /1 the table with its index.
void BM_SqliteTree(benchmark::State &state) {
  Setup &s = S();
  const std::string sql = std::string("SELECT g1, g2, min(rec) FROM ") + (state.range(0) ? "groups_ix" : "groups") +
                          " GROUP BY g1, g2 ORDER BY g1, g2";
  std::string plan;
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(s.db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) plan += std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))) + "; ";
  sqlite3_finalize(st);
  state.SetLabel(plan);
  sqlite3_prepare_v2(s.db, sql.c_str(), -1, &st, nullptr);
  std::vector<TreeNode> nodes;
  for (auto _ : state) {
    nodes.clear();
    nodes.push_back(TreeNode{-1, "GROUPS", 0, 0});
    std::string last;
    int32_t lastNode = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      const std::string g1 = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
      if (g1 != last) {
        nodes.push_back(TreeNode{0, g1, 0, 0});
        lastNode = static_cast<int32_t>(nodes.size()) - 1;
        last = g1;
      }
      nodes.push_back(TreeNode{lastNode, reinterpret_cast<const char *>(sqlite3_column_text(st, 1)), 1,
                               sqlite3_column_int(st, 2)});
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  state.counters["nodes"] = static_cast<double>(nodes.size()) - 1;
}
BENCHMARK(BM_SqliteTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
