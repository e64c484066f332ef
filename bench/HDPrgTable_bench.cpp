// A program walking a 1,000,000-record table and raising a numeric field in every record
// (RESET, then MOV, FLSH, SKIP, JNEOF per record; the compile is counted), beside the typed
// REPLACE ALL of the command executor on the same table and SQLite's UPDATE of the same
// rows in one transaction (the sqlite3 library, a file database with synchronous=OFF, so
// that both sides write a file without waiting for the disk). Each iteration raises the
// field once more; the sum counter shows that every row was raised.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/HDCom.h"
#include "commands/HDPrg.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "support/HSbytes.h"
#include "support/hserr2.h"
#include "vx_bench_program.h"
#include "vx_bench_tables.h"

namespace {

namespace fs = std::filesystem;
constexpr int32_t kRecords = 1000000;

// Row i: NAME C 20, CITY C 12, LOAD N 8, NOTE C 30.
int StartLoad(int32_t i) { return static_cast<int>((static_cast<uint32_t>(i) * 2654435761u >> 12) % 1000); }

bool WriteTable(const std::string &path) {
  uint16_t rl = 0;
  const std::string head =
      DbfHeader({{"NAME", 'C', 20, 0}, {"CITY", 'C', 12, 0}, {"LOAD", 'N', 8, 0}, {"NOTE", 'C', 30, 0}}, kRecords, rl);
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(head.data(), 1, head.size(), f);
  char rec[128];
  for (int32_t i = 1; i <= kRecords; ++i) {
    snprintf(rec, sizeof rec, " %-20.20s%-12.12s%8d%-30.30s", ("name " + std::to_string(i)).c_str(),
             i % 2 ? "Bonn" : "Kiel", StartLoad(i), ("row " + std::to_string(i)).c_str());
    fwrite(rec, 1, rl, f);
  }
  fputc(0x1A, f);
  return fclose(f) == 0;
}

struct Setup {
  std::string dir, table;
  sqlite3 *db = nullptr;
  Setup() {
    char tmpl[] = "/tmp/vxprgtabbenchXXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    table = dir + "/PEOPLE.DBF";
    WriteTable(table);
    std::ofstream(dir + "/RAISE.PRF") << "FILE PEOPLE\nRESET\n:L\nMOV LOAD,LOAD+1\nFLSH\nSKIP\nJNEOF L\n";
    fs::current_path(dir);
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    InitSymbolTable();
    DefineLastErrorSymbol();

    sqlite3_open((dir + "/people.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE people(name TEXT, city TEXT, load INTEGER, note TEXT)", nullptr, nullptr,
                 nullptr);
    SqliteFillRows(db, "INSERT INTO people VALUES(?,?,?,?)", kRecords, [](sqlite3_stmt *ins, int32_t i) {
      const std::string name = "name " + std::to_string(i), note = "row " + std::to_string(i);
      sqlite3_bind_text(ins, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, i % 2 ? "Bonn" : "Kiel", -1, SQLITE_STATIC);
      sqlite3_bind_int(ins, 3, StartLoad(i));
      sqlite3_bind_text(ins, 4, note.c_str(), -1, SQLITE_TRANSIENT);
    });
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

// Sum of LOAD read from the table file itself (after the run has flushed its window).
double TableLoadSum() {
  WorkArea *a = WorkAreaByFileName(S().table);
  if (a) FlushRecordCache(a);
  FILE *f = fopen(S().table.c_str(), "rb");
  if (!f) return -1;
  const long hl = 32 * 4 + 33, rl = 71;
  fseek(f, hl, SEEK_SET);
  std::string rec(static_cast<size_t>(rl), ' ');
  double sum = 0;
  for (int32_t i = 0; i < kRecords && fread(rec.data(), 1, rec.size(), f) == rec.size(); ++i)
    sum += std::stod(rec.substr(33, 8));
  fclose(f);
  return sum;
}

void BM_ProgramRaise(benchmark::State &state) {
  Setup &s = S();
  const std::string file = s.dir + "/RAISE.PRF";
  for (auto _ : state) {
    std::string err;
    const uint8_t r = RunProgramFile(file, err);
    if (r != 0) {
      state.SkipWithError(err.c_str());
      break;
    }
  }
  state.counters["load_sum"] = TableLoadSum();
}

void BM_TypedReplaceAll(benchmark::State &state) {
  Setup &s = S();
  WorkArea *area = nullptr;
  bool quit = false;
  ExecuteCommandLine(area, quit, "USE PEOPLE", nullptr, nullptr);
  for (auto _ : state) {
    if (ExecuteCommandLine(area, quit, "REPLACE ALL LOAD WITH LOAD+1", nullptr, nullptr) != 0) {
      state.SkipWithError("REPLACE failed");
      ClearErrorStack();
      break;
    }
  }
  state.counters["load_sum"] = TableLoadSum();
  (void)s;
}

void BM_SqliteUpdate(benchmark::State &state) {
  Setup &s = S();
  sqlite3_stmt *up = nullptr;
  sqlite3_prepare_v2(s.db, "UPDATE people SET load = load + 1", -1, &up, nullptr);
  for (auto _ : state) {
    sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_step(up);
    sqlite3_reset(up);
    sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(up);
  sqlite3_stmt *sum = nullptr;
  sqlite3_prepare_v2(s.db, "SELECT SUM(load) FROM people", -1, &sum, nullptr);
  sqlite3_step(sum);
  state.counters["load_sum"] = sqlite3_column_double(sum, 0);
  sqlite3_finalize(sum);
}

}  // namespace

BENCHMARK(BM_ProgramRaise)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TypedReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SqliteUpdate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
