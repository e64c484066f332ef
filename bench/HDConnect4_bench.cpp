// Connected records over a 1,000,000-record connection table: counting one owner's
// connections (every match, as with ExtCountMode on) and filling the panel's lines for it,
// beside SQLite's SELECT count(*) ... WHERE key=? on the same rows without an index (the
// same walk over every row; one in-memory table, the statement prepared once).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "commands/HDSettings.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "forms/HDConnect4.h"
#include "support/HSbytes.h"
#include "support/hserr2.h"
#include "vx_bench_tables.h"

namespace {

// Compares counting and listing the connections of one owner with an SQLite count over equal rows.
// The first call of S() writes the table file, opens it with a record cache and fills the
// in-memory SQLite table; the benchmarks share that state. Both sides take their rows from KeyOf
// and the same link formula, so the two "count" figures should agree.
constexpr int32_t kRecords = 1000000;
constexpr int32_t kOwners = 5000;  // about 200 connections each
constexpr int32_t kOwner = 42;

// Spreads the owners over the table instead of storing them in runs. The product is unsigned so
// that it wraps around rather than overflows, and the + 1 gives owners 1 to 5000: record 1 belongs
// to owner 762, record 2 to 4227.
int32_t KeyOf(int32_t i) { return static_cast<int32_t>((static_cast<uint32_t>(i) * 2654435761u) % kOwners) + 1; }

// KEY N 6, LINK N 6, written byte by byte.
bool WriteTable(const std::string &path) {
  uint16_t rl = 0;
  const std::string head = DbfHeader({{"KEY", 'N', 6, 0}, {"LINK", 'N', 6, 0}}, kRecords, rl);
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(head.data(), 1, head.size(), f);
  char rec[64];
  for (int32_t i = 1; i <= kRecords; ++i) {
    // A blank delete mark and two columns of six make 13 characters. Record 1 holds KEY 762 and
    // LINK 2.
    snprintf(rec, sizeof rec, " %6d%6d", KeyOf(i), i % 1000 + 1);
    fwrite(rec, 1, rl, f);
  }
  fputc(0x1A, f);
  // The result of fclose counts too, since buffered data may only fail to be written at this
  // point.
  return fclose(f) == 0;
}

struct Setup {
  std::string dir;
  sqlite3 *db = nullptr;
  WorkArea *area = nullptr;
  Setup() {
    char tmpl[] = "/tmp/vxconnbenchXXXXXX";
    // Leaves area null, which the two engine benchmarks test before they run.
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    WriteTable(dir + "/CONN.DBF");
    // The table is opened below by its bare name, so the working folder has to change first.
    std::filesystem::current_path(dir);
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    InitSymbolTable();
    OpenTable("CONN", area, false, false, nullptr, 0, 0);
    // As the panel has it.
    if (area) SetupRecordCache(area, 0, 80, 1);
    ExtCountMode = true;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE conn(key INTEGER, link INTEGER)", nullptr, nullptr, nullptr);
    SqliteFillRows(db, "INSERT INTO conn VALUES(?, ?)", kRecords, [](sqlite3_stmt *ins, int32_t i) {
      sqlite3_bind_int(ins, 1, KeyOf(i));
      sqlite3_bind_int(ins, 2, i % 1000 + 1);
    });
  }
  ~Setup() {
    sqlite3_close(db);
    LeaveBenchFolder(dir);
  }
  // The slot number sits above the low 16 bits, then KEY as field 1 and LINK as field 2. Slot 3
  // would give 196608 + 256 + 2 = 196866.
  int32_t Packed() const { return AreaSlotNumber(area) * 65536 + 1 * 256 + 2; }
};
Setup &S() {
  static Setup s;
  return s;
}

void BM_CountConnectedRecords(benchmark::State &state) {
  Setup &s = S();
  if (!s.area) return state.SkipWithError("table not opened");
  int32_t n = 0;
  for (auto _ : state) n = CountConnectedRecords(kOwner, s.Packed(), "", "");
  state.counters["count"] = n;
}

void BM_PanelFill(benchmark::State &state) {
  Setup &s = S();
  if (!s.area) return state.SkipWithError("table not opened");
  ConnectionRequest r;
  r.ownerRecord = kOwner;
  r.packedFields = s.Packed();
  ConnectionPanel p;
  // The panel is set up once outside the timing; each pass fills the same panel again.
  if (p.Setup(r) != 0) return state.SkipWithError("panel set-up failed");
  for (auto _ : state)
    if (p.Fill() != 0) return state.SkipWithError("fill failed");
  state.counters["lines"] = static_cast<double>(p.lines.size());
}

void BM_SqliteCountWhereKey(benchmark::State &state) {
  Setup &s = S();
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(s.db, "SELECT count(*) FROM conn WHERE key=?", -1, &st, nullptr);
  int n = 0;
  // One transaction around the loop spares each SELECT from opening and ending its own.
  sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    sqlite3_bind_int(st, 1, kOwner);
    if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
    // The statement must be reset before the next pass can bind and step it again.
    sqlite3_reset(st);
  }
  sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(st);
  state.counters["count"] = n;
}

}  // namespace

BENCHMARK(BM_CountConnectedRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteCountWhereKey)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
