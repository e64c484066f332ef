// The search window's count over a 1,000,000-record table: a condition on two fields and a
// FULLTEXT part, built and compiled as the window does and counted into MRVCOUNT; beside
// SQLite on the same rows (LIKE for the words, and FTS5 for reference; the sqlite3 library,
// in memory, statements prepared once and stepped inside one read transaction) and GDAL's
// ogrinfo -sql on the same .DBF file. The rows counter of each must agree.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/HDCom.h"
#include "engine/HDCmd.h"
#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "support/hserr2.h"
#include "taxonomy/HPSearch3.h"
#include "vx_bench_tables.h"

namespace {

namespace fs = std::filesystem;
constexpr int32_t kRecords = 1000000;

// The longest name, Carboniferous, fills the 13 characters of PERIOD exactly. The count of nine is
// repeated as the modulus in MakeRow.
const char *const kPeriods[9] = {"Cambrian", "Ordovician", "Silurian", "Devonian", "Carboniferous",
                                 "Permian",  "Triassic",   "Jurassic", "Cretaceous"};
// No word here contains another, so LIKE '%reef%' finds the same rows as a search for the whole
// word. An entry such as "reefs" could make the counts disagree.
const char *const kWords[10] = {"coral", "reef", "sand", "shell", "lagoon", "slope", "basin", "shelf", "mud", "chalk"};

// Row i: YEAR N 4, PERIOD C 13, NOTE C 60 (four words of the list).
struct Row {
  int year;
  std::string period, note;
};
// A row depends on i alone, so the .DBF file and the SQLite tables get equal rows from separate
// calls. The unsigned product wraps modulo 2^32. For i = 1, h is 2654435761: h % 220 is 21, giving
// the year 1821; (h >> 8) % 9 is 7, giving Jurassic; the four words are sand, shell, slope and
// sand.
Row MakeRow(int32_t i) {
  const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  Row r;
  r.year = 1800 + static_cast<int>(h % 220);
  r.period = kPeriods[(h >> 8) % 9];
  for (int k = 0; k < 4; ++k) r.note += std::string(k ? " " : "") + kWords[(h >> (10 + 4 * k)) % 10];
  // The longest possible note is four times "lagoon" with blanks (27 characters) plus " no
  // 1000000" (11), so 38 of the 60 characters of NOTE.
  r.note += " no " + std::to_string(i);
  return r;
}

bool WriteTable(const std::string &path) {
  uint16_t rl = 0;
  const std::string head = DbfHeader({{"YEAR", 'N', 4, 0}, {"PERIOD", 'C', 13, 0}, {"NOTE", 'C', 60, 0}}, kRecords, rl);
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(head.data(), 1, head.size(), f);
  std::string rec;
  for (int32_t i = 1; i <= kRecords; ++i) {
    const Row r = MakeRow(i);
    // Byte 0 is the deletion flag, and a blank there marks a live record. The fields follow at 1,
    // 5 and 18, which makes 1 + 4 + 13 + 60 = 78 bytes; a width changed in the header list moves
    // these offsets too.
    rec.assign(rl, ' ');
    PutPadded(rec, 1, 4, std::to_string(r.year), true);
    PutPadded(rec, 5, 13, r.period, false);
    PutPadded(rec, 18, 60, r.note, false);
    fwrite(rec.data(), 1, rec.size(), f);
  }
  fputc(0x1A, f);
  // fclose writes out what is still buffered, so a disk that fills up at the very end shows only
  // in its result.
  return fclose(f) == 0;
}

struct Setup {
  std::string dir, table;
  sqlite3 *db = nullptr;
  WorkArea *area = nullptr;
  Setup() {
    // mkdtemp puts the chosen name in place of the X characters, so the template must be a
    // writable array. If it fails, db and area stay null.
    char tmpl[] = "/tmp/vxsearchbenchXXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    table = dir + "/FINDS.DBF";
    WriteTable(table);
    // USE FINDS below gives no folder, so the scratch folder must be the current one by then.
    fs::current_path(dir);
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    InitSymbolTable();
    InitIndexBuilding();  // FULLTEXT
    bool quit = false;
    ExecuteCommandLine(area, quit, "USE FINDS", nullptr, nullptr);
    DefineSymbol(nullptr, "MRVCOUNT", "I", 0, 0);

    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE finds(year INTEGER, period TEXT, note TEXT)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE VIRTUAL TABLE notes USING fts5(note)", nullptr, nullptr, nullptr);
    SqliteFillRows(db, "INSERT INTO finds VALUES(?,?,?)", kRecords, [](sqlite3_stmt *ins, int32_t i) {
      const Row r = MakeRow(i);
      sqlite3_bind_int(ins, 1, r.year);
      // r is gone when the lambda returns, so SQLITE_TRANSIENT has SQLite take its own copy of the
      // text.
      sqlite3_bind_text(ins, 2, r.period.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, r.note.c_str(), -1, SQLITE_TRANSIENT);
    });
    // The rowids are carried over because the FTS5 statement joins notes to finds on them.
    sqlite3_exec(db, "INSERT INTO notes(rowid, note) SELECT rowid, note FROM finds", nullptr, nullptr, nullptr);
  }
  ~Setup() {
    sqlite3_close(db);
    LeaveBenchFolder(dir);
  }
};
// The first benchmark to call this pays for building the tables, ahead of its timed loop; later
// ones share the same data, and the destructor runs at program exit.
Setup &S() {
  static Setup s;
  return s;
}

// What the user types into the condition memo.
const char *const kCondition = "YEAR>=1900 AND PERIOD='Triassic' AND FULLTEXT('coral,reef',1)";
const char *const kSqlLike =
    "SELECT COUNT(*) FROM finds WHERE year >= 1900 AND period = 'Triassic' AND note LIKE '%coral%' AND "
    "note LIKE '%reef%'";
const char *const kSqlFts =
    "SELECT COUNT(*) FROM finds JOIN notes ON notes.rowid = finds.rowid WHERE year >= 1900 AND "
    "period = 'Triassic' AND notes MATCH 'coral AND reef'";
const char *const kOgrSql =
    "SELECT COUNT(*) FROM FINDS WHERE YEAR >= 1900 AND PERIOD = 'Triassic' AND NOTE LIKE '%coral%' AND "
    "NOTE LIKE '%reef%'";

void BM_SearchCount(benchmark::State &state) {
  Setup &s = S();
  SearchInputs in;
  in.mode = smCondition;
  in.memo = kCondition;
  NExType *expr = nullptr;
  int32_t hits = -1;
  for (auto _ : state) {
    // Building and counting are both timed. The two report success differently, true against 0,
    // and the count is not tried when the build fails.
    if (!BuildSearchCondition(s.area, in, nullptr, expr) || CountSearchHits(s.area, expr, nullptr, hits) != 0) {
      state.SkipWithError("search failed");
      ClearErrorStack();
      break;
    }
  }
  // Reached after a failed search as well, since the loop is left with break and not with return.
  FreeCompiledExpr(expr);
  state.counters["rows"] = hits;
}

void SqliteCount(benchmark::State &state, const char *sql) {
  Setup &s = S();
  int rows = -1;
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(s.db, sql, -1, &st, nullptr);
  // One transaction spans the whole loop, so the runs do not each open and close their own.
  sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    // COUNT(*) gives exactly one row, so one step is enough. The value must be read before the
    // reset, which makes the statement ready for the next run.
    sqlite3_step(st);
    rows = sqlite3_column_int(st, 0);
    sqlite3_reset(st);
  }
  sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(st);
  state.counters["rows"] = rows;
}
void BM_SqliteLikeCount(benchmark::State &state) { SqliteCount(state, kSqlLike); }
void BM_SqliteFts5Count(benchmark::State &state) { SqliteCount(state, kSqlFts); }

void BM_OgrCount(benchmark::State &state) {
  Setup &s = S();
  const std::string out = s.dir + "/OGR.TXT";
  for (auto _ : state) {
    if (!RunToFile({"ogrinfo", "-ro", "-q", "-sql", kOgrSql, s.table}, out)) {
      state.SkipWithError("ogrinfo missing");
      break;
    }
  }
  FILE *f = fopen(out.c_str(), "rb");
  if (!f) return;
  std::string text;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  fclose(f);
  // The number follows the first "= " after COUNT. Without COUNT the inner find gives npos, the
  // outer search from there gives npos too, and the counter becomes -1.
  const size_t at = text.find("= ", text.find("COUNT"));
  state.counters["rows"] = at == std::string::npos ? -1 : std::stod(text.substr(at + 2));
}

}  // namespace

// Wall time is used because ogrinfo works in a child process, whose CPU time would not be charged
// to this one.
#define VX_SEARCH_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
VX_SEARCH_BENCH(BM_SearchCount);
VX_SEARCH_BENCH(BM_SqliteLikeCount);
VX_SEARCH_BENCH(BM_SqliteFts5Count);
VX_SEARCH_BENCH(BM_OgrCount);

BENCHMARK_MAIN();
