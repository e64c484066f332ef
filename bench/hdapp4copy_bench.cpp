// COPY TO of a 250,000-record table (85 bytes a record) through an active index, beside the
// same COPY without an index, which reads the file in whole blocks (the peer: what the disk and
// the target's writing cost). The index was built by INDEX ON, so the table keeps the record
// window that the build set up, as it does after the command.
//   /0 a key scattered over the file (records in key order jump all over it)
//   /1 a key in file order
//   /2 a key in reverse file order (the window is met from its end)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/hdapp4.h"
#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "support/hserr2.h"
#include "vx_bench_tables.h"

namespace {

namespace fs = std::filesystem;
constexpr int32_t kRecords = 250000;

void WriteSource(const fs::path &p) {
  uint16_t recordLength = 0;
  const std::string head = DbfHeader(
      {{"NAME", 'C', 25, 0}, {"FORMATION", 'C', 30, 0}, {"BACKWARD", 'C', 8, 0}, {"PLACE", 'C', 16, 0}, {"NUM", 'N', 5, 0}},
      kRecords, recordLength);
  std::string all = head;
  char buf[128];
  for (int32_t i = 1; i <= kRecords; ++i) {
    // A formation name of a few thousand, spread over the file as a survey's are.
    const uint32_t formation = static_cast<uint32_t>(i) * 2654435761u % 5003u;
    snprintf(buf, sizeof buf, " %-25s%-30s%08d%-16s%5d", ("Taxon " + std::to_string(1000000 + i)).c_str(),
             ("Formation " + std::to_string(formation)).c_str(), kRecords - i, "Site", i % 100000);
    all.append(buf, recordLength);
  }
  std::ofstream(p, std::ios::binary | std::ios::trunc) << all;
}

struct Scratch {
  std::string dir;
  Scratch() {
    char tmpl[] = "/tmp/vxbenchXXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
    fs::current_path(dir);
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    InitSymbolTable();
    InstallAppendHooks();
    InitIndexBuilding();
    WriteSource(fs::path(dir) / "SOURCE.DBF");
  }
  ~Scratch() { LeaveBenchFolder(dir); }
};
Scratch &Folder() {
  static Scratch s;
  return s;
}

// The source open as USE leaves it, with the index of key built by INDEX ON and active.
WorkArea *OpenSource(const char *key) {
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  ClearErrorStack();
  fs::remove(fs::path(Folder().dir) / "TARGET.DBF");
  WorkArea *a = nullptr;
  if (OpenTable("SOURCE", a, false, true, nullptr, 0, 2) != 0) return nullptr;
  if (!key) return a;
  const std::string index = Folder().dir + "/KEY.NDX";
  if (BuildIndex(a, a->masterIndex, a->masterKey, nullptr, 2, false, false, 0, index, key, false) != 0 ||
      OpenAreaIndex(a, a->masterIndex, a->masterKey, false, false, index, false, false) != 0)
    return nullptr;
  return a;
}

void Copy(benchmark::State &state, const char *key) {
  Folder();
  for (auto _ : state) {
    state.PauseTiming();
    WorkArea *a = OpenSource(key);
    if (!a) {
      state.SkipWithError("the source did not open");
      break;
    }
    state.ResumeTiming();
    if (CopyTable(a, "TARGET", omOverwrite, nullptr, 0, nullptr, {}, 0) != 0) {
      state.SkipWithError("copy failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_CopyInFileOrder(benchmark::State &state) { Copy(state, nullptr); }
void BM_CopyThroughIndex(benchmark::State &state) {
  static const char *const keys[] = {"FORMATION", "NAME", "BACKWARD"};
  Copy(state, keys[state.range(0)]);
}

}  // namespace

BENCHMARK(BM_CopyInFileOrder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyThroughIndex)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
