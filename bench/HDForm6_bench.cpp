// The F3 choice list of the form window over a 1,000,000-record table: the distinct values
// (case ignored) of a name field that contain a text, sorted; beside SQLite's
// SELECT DISTINCT name ... WHERE upper(name) LIKE '%TEXT%' on the same rows (one in-memory
// table, the statement prepared once and stepped inside one read transaction).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "forms/HDForm6.h"
#include "support/HSbytes.h"
#include "support/hserr2.h"
#include "vx_bench_tables.h"

namespace {

namespace fs = std::filesystem;
constexpr int32_t kRecords = 1000000;
constexpr uint8_t kNameLength = 30;

const char *const kGenera[8] = {"Abies", "Picea", "Pinus", "Larix", "Taxus", "Quercus", "Fagus", "Betula"};
const char *const kEpithets[10] = {"alba", "abies", "nigra", "major", "minor", "robur", "sylvatica", "pendula",
                                   "cembra", "baccata"};

// Row i: a name in one of three spellings (as written, upper case, lower case).
std::string MakeName(int32_t i) {
  const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  std::string n = std::string(kGenera[h % 8]) + " " + kEpithets[(h >> 8) % 10] + " " + std::to_string((h >> 12) % 50);
  for (char &c : n) {
    if ((h >> 20) % 3 == 1) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if ((h >> 20) % 3 == 2) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  }
  return n;
}

// NAME C 30, written byte by byte.
bool WriteTable(const std::string &path) {
  return WriteNameTable(path, kRecords, kNameLength, [](int32_t i) { return MakeName(i); });
}

struct Setup {
  std::string dir;
  sqlite3 *db = nullptr;
  WorkArea *area = nullptr;
  Setup() {
    char tmpl[] = "/tmp/vxchoicebenchXXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    WriteTable(dir + "/PLANTS.DBF");
    fs::current_path(dir);
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    InitSymbolTable();
    OpenTable("PLANTS", area, false, false, nullptr, 0, 0);
    // As the form window has it.
    if (area) SetupRecordCache(area, 0, 80, 1);

    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE plants(name TEXT)", nullptr, nullptr, nullptr);
    SqliteFillRows(db, "INSERT INTO plants VALUES(?)", kRecords, [](sqlite3_stmt *ins, int32_t i) {
      const std::string n = MakeName(i);
      sqlite3_bind_text(ins, 1, n.c_str(), -1, SQLITE_TRANSIENT);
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

void BM_ChoiceList(benchmark::State &state) {
  Setup &s = S();
  if (!s.area) {
    state.SkipWithError("table not opened");
    return;
  }
  std::vector<std::string> entries;
  for (auto _ : state) {
    if (!ChoiceListEntries(s.area, 1, "abies", entries)) {
      state.SkipWithError("read failed");
      break;
    }
  }
  state.counters["rows"] = static_cast<double>(entries.size());
}

void BM_SqliteDistinctLike(benchmark::State &state) {
  Setup &s = S();
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(s.db, "SELECT DISTINCT name FROM plants WHERE upper(name) LIKE '%ABIES%'", -1, &st, nullptr);
  int rows = 0;
  sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_reset(st);
  }
  sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(st);
  state.counters["rows"] = rows;
}

}  // namespace

BENCHMARK(BM_ChoiceList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteDistinctLike)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
