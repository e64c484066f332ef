// Compiling and evaluating typical FOR conditions, per record of a 10,000-record table
// held in memory; names resolve and fetch through the symbol table's field access.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/HDSym.h"
#include "engine/NPScan.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// Measures two costs of the expression engine: compiling a condition, and testing an already
// compiled one against record after record. Both benchmarks share a single static Table, which
// sets up the error stack and symbol table, describes the fields in a work area and builds the
// records as fixed-width text in memory, so no table file is read. The conditions are compiled
// against that work area, so the field names they use must match the columns declared here.
struct Table {
  WorkArea area;
  std::vector<std::vector<uint8_t>> records;

  Table() {
    CreateErrorStack();
    InitSymbolTable();
    const struct {
      const char *name;
      uint8_t type, length, decimals;
    } cols[] = {{"NAME", ftChar, 20, 0}, {"AGE", ftNumeric, 3, 0}, {"BORN", ftDate, 8, 0},
                {"WEIGHT", ftNumeric, 7, 2}};
    // Offsets count from 1 and byte 1 is the blank that starts every record, so NAME begins at 2,
    // AGE at 22, BORN at 25 and WEIGHT at 33. The offset ends at 40, which gives a record length
    // of 39.
    uint16_t offset = 2;
    for (const auto &c : cols) {
      FieldDesc f;
      f.name = c.name;
      f.type = c.type;
      f.length = c.length;
      f.decimals = c.decimals;
      f.offset = offset;
      offset = static_cast<uint16_t>(offset + c.length);
      area.fields.push_back(f);
    }
    area.fieldCount = static_cast<uint16_t>(area.fields.size());
    area.recordLength = offset - 1;
    area.fileName = "/BENCH/PEOPLE.DBF";
    WorkAreaTable[1] = &area;
    const char *names[] = {"Smith", "Small", "Jones", "Miller", "Schmidt", "Grant", "Ng", "Ortiz"};
    std::mt19937 rng(3);
    for (int i = 0; i < 10000; ++i) {
      std::string r = " ";
      std::string name = names[rng() % 8];
      r += name + std::string(20 - name.size(), ' ');
      std::string age = std::to_string(rng() % 100);
      r += std::string(3 - age.size(), ' ') + age;
      int32_t d, m, y;
      SplitDayNumber(DayNumber(1, 1, 1930) + static_cast<int32_t>(rng() % 30000), d, m, y);
      char date[16];
      std::snprintf(date, sizeof date, "%04d%02d%02d", y, m, d);
      r += date;
      r += RealStr(static_cast<double>(rng() % 15000) / 100.0, 7, 2);
      records.emplace_back(r.begin(), r.end());
    }
    area.recordCount = static_cast<int32_t>(records.size());
  }
};

// Built in place on first use and never moved, because WorkAreaTable[1] keeps the address of its
// area.
Table &TheTable() {
  static Table t;
  return t;
}

const char *const kConditions[] = {
    "NAME = 'Sm*'",                          // string comparison (prefix mode)
    "AGE >= 30 AND AGE < 50",                // numeric range
    "DATVAL(BORN) >= DATVAL('01.01.1990')",  // date test
    "UPCASE(SUBSTR(NAME, 1, 1)) = 'S'",      // function call
};

void BM_Compile(benchmark::State &state) {
  Table &t = TheTable();
  const char *text = kConditions[state.range(0)];
  for (auto _ : state) {
    NExType e;
    InitExpr(e, &t.area, nullptr, 1, nullptr);
    benchmark::DoNotOptimize(CompileExpr(e, text));
    DoneExpr(e);
  }
  state.SetLabel(text);
}
BENCHMARK(BM_Compile)->DenseRange(0, 3);

void BM_EvaluatePerRecord(benchmark::State &state) {
  Table &t = TheTable();
  const char *text = kConditions[state.range(0)];
  NExType e;
  InitExpr(e, &t.area, nullptr, 1, nullptr);
  if (CompileExpr(e, text) != 0) state.SkipWithError("compile failed");
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    // Only the record changes between tests; the expression compiled above is reused, and the
    // index wraps after the last record.
    SetExprRecord(e, &t.area, t.records[i].data());
    hits += TestExprCondition(e) == 0;
    if (++i == t.records.size()) i = 0;
  }
  DoneExpr(e);
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(text);
}
BENCHMARK(BM_EvaluatePerRecord)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
