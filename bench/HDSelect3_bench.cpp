// The record selection dialog's model over a 1,000,000-record table (NAME C 30, a few names
// with accented first letters), beside SQLite on the same rows: one in-memory table whose name
// column is COLLATE NOCASE, with an index on it (the plans are checked with EXPLAIN QUERY PLAN
// before timing, every statement prepared once and stepped inside one read transaction).
// - BM_SelectKeystroke: a type-ahead keystroke that refills the 256 lines of the list, against
//   BM_SqlitePrefix: SELECT rowid, name ... WHERE name LIKE 'abc%' ORDER BY name LIMIT 256.
//   Each iteration takes the next of 16 three-letter texts, so every keystroke refills.
// - BM_SelectContain: the first containment search of an opening, a five-letter text held by
//   100 records (every record is read), and BM_SelectContainAgain, a later one of the same
//   opening; against BM_SqliteContain: LIKE '%abcde%' ORDER BY name LIMIT 256.
// - BM_SelectFirstOpen: the first opening (selection index built, opened, first list filled),
//   against BM_SqliteCreateIndex: CREATE INDEX on the NOCASE column. BM_SelectOpen: a later
//   opening, with the index in place (no peer: SQLite keeps no state between statements).
// The rows counters of each pair must agree.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/HDSettings.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "forms/HDSelect3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "vx_bench_tables.h"

namespace {

namespace fs = std::filesystem;
constexpr int32_t kRecords = 1000000;
constexpr uint8_t kNameLength = 30;
constexpr const char *kContained = "kwzqx";

const char *const kSyllables[16] = {"ba", "ce", "di", "fo", "gu", "ha", "ki", "lo",
                                    "ma", "ne", "pi", "qu", "ro", "sa", "ti", "vu"};
const char *const kEpithets[8] = {"alba", "major", "minor", "robur", "nigra", "pendula", "baccata", "cembra"};

// Row i: four syllables and an epithet; every 10,000th row holds the rare word, every 37th
// starts with an accented capital (code page 437: 90h E acute, 9Ah U umlaut).
std::string MakeName(int32_t i, bool oem) {
  const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  std::string n;
  for (int s = 0; s < 4; ++s) n += kSyllables[(h >> (4 * s)) & 15];
  n[0] = static_cast<char>(n[0] - 'a' + 'A');
  if (oem && i % 37 == 0) n[0] = (h >> 16) % 2 ? '\x90' : '\x9A';
  n += " ";
  n += i % 10000 == 7 ? kContained : kEpithets[(h >> 16) % 8];
  return n;
}

// The typed texts: a syllable and the first letter of another, each held by about 3,900 rows.
std::vector<std::string> Prefixes() {
  std::vector<std::string> out;
  for (int k = 0; k < 16; ++k) out.push_back(std::string(kSyllables[k]) + kSyllables[(k * 7 + 3) % 16][0]);
  return out;
}

bool WriteTable(const std::string &path) {
  return WriteNameTable(path, kRecords, kNameLength, [](int32_t i) { return MakeName(i, true); });
}

struct Setup {
  std::string dir;
  sqlite3 *db = nullptr;
  WorkArea *area = nullptr;
  NExType expr;
  std::vector<uint8_t> buffer;
  bool ok = false;
  Setup() {
    char tmpl[] = "/tmp/vxselectbenchXXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    if (!WriteTable(dir + "/NAMES.DBF")) return;
    fs::current_path(dir);
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    InitSymbolTable();
    InitIndexBuilding();
    OpenIndexHook = OpenAreaIndex;
    BuildIndexHook = BuildIndex;
    if (OpenTable("NAMES", area, false, false, nullptr, 0, 2) != 0 || !area) return;
    buffer.assign(static_cast<size_t>(area->recordLength), ' ');
    InitExpr(expr, area, buffer.data(), 0, nullptr);
    if (CompileExpr(expr, "NAME") != 0) return;

    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE names(name TEXT COLLATE NOCASE)", nullptr, nullptr, nullptr);
    SqliteFillRows(db, "INSERT INTO names(rowid, name) VALUES(?, ?)", kRecords, [](sqlite3_stmt *ins, int32_t i) {
      const std::string n = MakeName(i, false);
      sqlite3_bind_int(ins, 1, i);
      sqlite3_bind_text(ins, 2, n.c_str(), -1, SQLITE_TRANSIENT);
    });
    ok = true;
  }
  ~Setup() {
    DoneExpr(expr);
    sqlite3_close(db);
    LeaveBenchFolder(dir);
  }
  SelectRequest Request() {
    SelectRequest rq;
    rq.direct = area;
    rq.directBuffer = buffer.data();
    rq.directExpr = &expr;
    return rq;
  }
  // The selection index as the first opening leaves it.
  bool EnsureIndex() {
    if (fs::exists("NAMES.SFX")) return true;
    SelectionModel m;
    const bool opened = m.Open(Request(), "");
    m.Close();
    return opened;
  }
  bool SqliteIndex() {
    return sqlite3_exec(db, "CREATE INDEX IF NOT EXISTS names_name ON names(name COLLATE NOCASE)", nullptr, nullptr,
                        nullptr) == SQLITE_OK;
  }
  // The statement's plan must search or scan the index, never sort on its own.
  bool PlanUsesIndex(const std::string &sql, std::string &plan) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
    plan.clear();
    while (sqlite3_step(st) == SQLITE_ROW) plan += std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))) + "; ";
    sqlite3_finalize(st);
    return plan.find("INDEX names_name") != std::string::npos && plan.find("TEMP B-TREE") == std::string::npos;
  }
};
// Steps a statement to its end, touching each row's name; the rows it gave.
int StepRows(sqlite3_stmt *st) {
  int rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
    ++rows;
  }
  sqlite3_reset(st);
  return rows;
}

Setup &S() {
  static Setup s;
  return s;
}

void BM_SelectKeystroke(benchmark::State &state) {
  Setup &s = S();
  if (!s.ok || !s.EnsureIndex()) return state.SkipWithError("set-up failed");
  const std::vector<std::string> texts = Prefixes();
  SelectionModel m;
  if (!m.Open(s.Request(), "")) return state.SkipWithError("open failed");
  size_t k = 0;
  size_t rows = 0;
  for (auto _ : state) {
    if (!m.TypeText(texts[k++ % texts.size()])) return state.SkipWithError("fill failed");
    rows = m.Lines().size();
  }
  m.Close();
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_SqlitePrefix(benchmark::State &state) {
  Setup &s = S();
  if (!s.ok || !s.SqliteIndex()) return state.SkipWithError("set-up failed");
  std::vector<sqlite3_stmt *> statements;
  for (const std::string &t : Prefixes()) {
    const std::string sql = "SELECT rowid, name FROM names WHERE name LIKE '" + t + "%' ORDER BY name LIMIT 256";
    std::string plan;
    if (!s.PlanUsesIndex(sql, plan)) return state.SkipWithError(("plan without the index: " + plan).c_str());
    if (statements.empty()) state.SetLabel(plan);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(s.db, sql.c_str(), -1, &st, nullptr);
    statements.push_back(st);
  }
  size_t k = 0;
  int rows = 0;
  sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    sqlite3_stmt *st = statements[k++ % statements.size()];
    rows = StepRows(st);
  }
  sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
  for (sqlite3_stmt *st : statements) sqlite3_finalize(st);
  state.counters["rows"] = rows;
}

// The first containment search of an opening (the dialog opened untimed for each).
void BM_SelectContain(benchmark::State &state) {
  Setup &s = S();
  if (!s.ok || !s.EnsureIndex()) return state.SkipWithError("set-up failed");
  size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<SelectionModel>();
    if (!m->Open(s.Request(), "")) return state.SkipWithError("open failed");
    state.ResumeTiming();
    if (!m->ContainText(kContained, false)) return state.SkipWithError("fill failed");
    rows = m->Lines().size();
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
}

// Later containment searches of the same opening (the type-ahead list between them untimed).
void BM_SelectContainAgain(benchmark::State &state) {
  Setup &s = S();
  if (!s.ok || !s.EnsureIndex()) return state.SkipWithError("set-up failed");
  SelectionModel m;
  if (!m.Open(s.Request(), "")) return state.SkipWithError("open failed");
  if (!m.ContainText(kContained, false)) return state.SkipWithError("fill failed");
  size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!m.TypeText("")) return state.SkipWithError("fill failed");
    state.ResumeTiming();
    if (!m.ContainText(kContained, false)) return state.SkipWithError("fill failed");
    rows = m.Lines().size();
  }
  m.Close();
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_SqliteContain(benchmark::State &state) {
  Setup &s = S();
  if (!s.ok || !s.SqliteIndex()) return state.SkipWithError("set-up failed");
  const std::string sql =
      std::string("SELECT rowid, name FROM names WHERE name LIKE '%") + kContained + "%' ORDER BY name LIMIT 256";
  std::string plan;
  if (!s.PlanUsesIndex(sql, plan)) return state.SkipWithError(("plan without the index: " + plan).c_str());
  state.SetLabel(plan);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(s.db, sql.c_str(), -1, &st, nullptr);
  int rows = 0;
  sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    rows = StepRows(st);
  }
  sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(st);
  state.counters["rows"] = rows;
}

void BM_SelectFirstOpen(benchmark::State &state) {
  Setup &s = S();
  if (!s.ok) return state.SkipWithError("set-up failed");
  size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove("NAMES.SFX", ec);
    s.area->keyIndexState = 0;
    state.ResumeTiming();
    SelectionModel m;
    if (!m.Open(s.Request(), "")) return state.SkipWithError("open failed");
    rows = m.Lines().size();
    m.Close();
  }
  state.counters["rows"] = kRecords;
  state.counters["lines"] = static_cast<double>(rows);
}

// An opening with the selection index in place (the copy of the table taken, the first list
// filled) and its close: what every later opening costs.
void BM_SelectOpen(benchmark::State &state) {
  Setup &s = S();
  if (!s.ok || !s.EnsureIndex()) return state.SkipWithError("set-up failed");
  size_t rows = 0;
  for (auto _ : state) {
    SelectionModel m;
    if (!m.Open(s.Request(), "")) return state.SkipWithError("open failed");
    rows = m.Lines().size();
    m.Close();
  }
  state.counters["lines"] = static_cast<double>(rows);
}

void BM_SqliteCreateIndex(benchmark::State &state) {
  Setup &s = S();
  if (!s.ok) return state.SkipWithError("set-up failed");
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3_exec(s.db, "DROP INDEX IF EXISTS names_name", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    if (!s.SqliteIndex()) return state.SkipWithError("CREATE INDEX failed");
  }
  state.counters["rows"] = kRecords;
}

}  // namespace

BENCHMARK(BM_SelectKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlitePrefix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectContain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectContainAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteContain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SelectOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteCreateIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
