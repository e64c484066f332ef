// Index files beside SQLite on the same 1,000,000 rows of one 30-character key:
// INDEX ON against CREATE INDEX, and 100,000 random FINDs against the same lookups through a
// prepared statement inside one read transaction, with SQLite's page cache set to the same
// size as ours (the argument, KB). SQLite runs with synchronous=OFF, so neither side waits for
// the disk. ndx_MB and fill show the index file's size and how full its pages are.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/HSbytes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000000;
constexpr int kKeyWidth = 30;
constexpr int kFinds = 100000;

struct World {
  fs::path dir;
  std::vector<std::string> keys;   // row i + 1 holds keys[i]
  std::vector<std::string> probe;  // kFinds keys in random order
  WorkArea *area = nullptr;
  sqlite3 *db = nullptr;
  bool ok = false;

  World() {
    char tmpl[] = "/tmp/vxidxbenchXXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    fs::current_path(dir);
    std::mt19937 rng(42);
    keys.resize(kRows);
    for (auto &k : keys) {
      k.resize(kKeyWidth);
      for (char &c : k) c = static_cast<char>('A' + rng() % 26);
    }
    for (int i = 0; i < kFinds; ++i) probe.push_back(keys[rng() % kRows]);
    WriteTable();
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    InitSymbolTable();
    InitIndexBuilding();
    if (OpenTable("PEOPLE", area, false, false, nullptr, 0, 2) != 0) return;
    if (!FillSqlite()) return;
    ok = true;
  }
  ~World() {
    if (db) sqlite3_close(db);
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A dBASE table of one character field KEY, written as the file layout says.
  void WriteTable() {
    const uint16_t headerLength = 32 + 32 + 1, recordLength = 1 + kKeyWidth;
    std::string h(headerLength, '\0');
    h[0] = 0x03;
    h[1] = 126, h[2] = 1, h[3] = 1;
    uint8_t *head = reinterpret_cast<uint8_t *>(h.data());
    PutLE32(head + 4, static_cast<uint32_t>(kRows));
    PutLE16(head + 8, headerLength);
    PutLE16(head + 10, recordLength);
    h.replace(32, 3, "KEY");
    h[32 + 11] = 'C';
    h[32 + 16] = static_cast<char>(kKeyWidth);
    h[headerLength - 1] = 0x0D;
    std::ofstream f("PEOPLE.DBF", std::ios::binary);
    f.write(h.data(), static_cast<std::streamsize>(h.size()));
    std::string rec;
    for (const auto &k : keys) {
      rec = " " + k;
      f.write(rec.data(), static_cast<std::streamsize>(rec.size()));
    }
    f.put('\x1A');
  }

  bool FillSqlite() {
    if (sqlite3_open("people.db", &db) != SQLITE_OK) return false;
    sqlite3_exec(db, "PRAGMA synchronous=OFF; CREATE TABLE t(k TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(rowid, k) VALUES(?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < kRows; ++i) {
      sqlite3_bind_int(ins, 1, i + 1);
      sqlite3_bind_text(ins, 2, keys[static_cast<size_t>(i)].data(), kKeyWidth, SQLITE_STATIC);
      if (sqlite3_step(ins) != SQLITE_DONE) return false;
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  int32_t BuildKeyIndex() {
    return BuildIndex(area, area->masterIndex, area->masterKey, nullptr, 1, false, true, kKeyWidth, "KEY.NDX", "KEY",
                      true);
  }
};

World &TheWorld() {
  static World w;
  return w;
}

// INDEX ON KEY TO KEY.NDX; the argument is the bulk-build budget in MB (setting 64).
void BM_IndexOn(benchmark::State &state) {
  World &w = TheWorld();
  if (!w.ok) return state.SkipWithError("set-up failed");
  BufferSizeMB = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    if (w.BuildKeyIndex() != 0) return state.SkipWithError("INDEX ON failed");
    state.PauseTiming();
    CloseAreaIndex(w.area, w.area->masterIndex, w.area->masterKey, true, true);
    state.ResumeTiming();
  }
  BufferSizeMB = 8;
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_IndexOn)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SqliteCreateIndex(benchmark::State &state) {
  World &w = TheWorld();
  if (!w.ok) return state.SkipWithError("set-up failed");
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3_exec(w.db, "DROP INDEX IF EXISTS ik", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    if (sqlite3_exec(w.db, "CREATE INDEX ik ON t(k)", nullptr, nullptr, nullptr) != SQLITE_OK)
      return state.SkipWithError("CREATE INDEX failed");
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_SqliteCreateIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 100,000 FINDs of existing keys; the argument is the page cache of an open in KB (setting 75).
void BM_Find(benchmark::State &state) {
  World &w = TheWorld();
  if (!w.ok) return state.SkipWithError("set-up failed");
  BufferSizeMB = 64;
  if (w.BuildKeyIndex() != 0) return state.SkipWithError("INDEX ON failed");
  BufferSizeMB = 8;
  PageOpenKB = static_cast<int32_t>(state.range(0));
  if (OpenAreaIndex(w.area, w.area->masterIndex, w.area->masterKey, false, false, "KEY.NDX", false, true) != 0)
    return state.SkipWithError("open failed");
  // One untimed pass first, as for SQLite: both are timed with the cache that pass left.
  for (const auto &k : w.probe) SeekKey(w.area, w.area->masterIndex, k, true);
  int64_t found = 0;
  for (auto _ : state) {
    for (const auto &k : w.probe) {
      SeekKey(w.area, w.area->masterIndex, k, true);
      found += w.area->pendingFind != 0;
    }
  }
  if (found != static_cast<int64_t>(state.iterations()) * kFinds) state.SkipWithError("a key was not found");
  CloseAreaIndex(w.area, w.area->masterIndex, w.area->masterKey, true, true);
  PageOpenKB = 512;
  state.counters["finds"] = kFinds;
  const double bytes = static_cast<double>(fs::file_size(w.dir / "KEY.NDX"));
  state.counters["ndx_MB"] = bytes / 1048576.0;
  // Entries of key length + 5 bytes (the builder's key length for a given width: the width + 1) in 16 KB pages.
  state.counters["fill"] = static_cast<double>(kRows) / ((bytes - 1317.0) / 16384.0 *
                                                         static_cast<double>(IndexEntriesPerPage(kKeyWidth + 1)));
}
BENCHMARK(BM_Find)->Arg(512)->Arg(262144)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteLookup(benchmark::State &state) {
  World &w = TheWorld();
  if (!w.ok) return state.SkipWithError("set-up failed");
  sqlite3_exec(w.db, "CREATE INDEX IF NOT EXISTS ik ON t(k)", nullptr, nullptr, nullptr);
  sqlite3_exec(w.db, ("PRAGMA cache_size=-" + std::to_string(state.range(0))).c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt *q = nullptr;
  sqlite3_prepare_v2(w.db, "SELECT rowid FROM t WHERE k = ?", -1, &q, nullptr);
  int64_t found = 0;
  sqlite3_exec(w.db, "BEGIN", nullptr, nullptr, nullptr);
  for (const auto &k : w.probe) {  // the untimed pass
    sqlite3_bind_text(q, 1, k.data(), kKeyWidth, SQLITE_STATIC);
    sqlite3_step(q);
    sqlite3_reset(q);
  }
  for (auto _ : state) {
    for (const auto &k : w.probe) {
      sqlite3_bind_text(q, 1, k.data(), kKeyWidth, SQLITE_STATIC);
      if (sqlite3_step(q) == SQLITE_ROW) found += sqlite3_column_int(q, 0) != 0;
      sqlite3_reset(q);
    }
  }
  sqlite3_exec(w.db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(q);
  if (found != static_cast<int64_t>(state.iterations()) * kFinds) state.SkipWithError("a key was not found");
  state.counters["finds"] = kFinds;
}
BENCHMARK(BM_SqliteLookup)->Arg(512)->Arg(262144)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
