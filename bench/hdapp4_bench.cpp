// APPEND FROM and PACK of a 1,000,000-record table (ten fields, 151 bytes a record), beside
// cp(1) copying the same file as the physical ceiling of a whole-table rewrite.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/hdapp4.h"
#include "engine/HDIO.h"
#include "engine/HDStruct.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "support/hserr2.h"
#include "support/HSbytes.h"

// Times AppendFromFile and PackTable on a generated table and runs cp on the same file for
// comparison. Folder sets up the engine and writes SOURCE.DBF once; all benchmarks work in that
// folder and leave the source as it is. Before each timed append or pack, the old work areas are
// closed, the other files deleted and a fresh target prepared with the clock stopped. Each result
// is checked by its record count as well as by the return code.
extern char **environ;

namespace {

namespace fs = std::filesystem;
constexpr int32_t kRecords = 1000000;
constexpr int kFields = 10;
constexpr int kFieldLength = 15;

// Header and records written straight to the file; every tenth record marked deleted.
void WriteSource(const fs::path &p) {
  // One deletion mark and 10 fields of 15 bytes make 151 bytes.
  const int recordLength = 1 + kFields * kFieldLength;
  // A 32-byte file header, 32 bytes for each field and one closing byte: 353 in all.
  const int headerLength = 32 * kFields + 33;
  std::vector<uint8_t> head(static_cast<size_t>(headerLength), 0);
  // Version byte of a dBASE III table without a memo file. The numbers that follow are
  // little-endian: record count at 4, header length at 8, record length at 10.
  head[0] = 3;
  PutLE32(head.data() + 4, static_cast<uint32_t>(kRecords));
  PutLE16(head.data() + 8, static_cast<uint32_t>(headerLength));
  PutLE16(head.data() + 10, static_cast<uint32_t>(recordLength));
  for (int f = 0; f < kFields; ++f) {
    std::string name = "FIELD" + std::to_string(f);
    // The name goes in without its terminator; the zeroed buffer supplies the padding up to the
    // type at offset 11. The field length stands at offset 16.
    memcpy(&head[32 + 32 * f], name.data(), name.size());
    head[32 + 32 * f + 11] = 'C';
    head[32 + 32 * f + 16] = kFieldLength;
  }
  head[static_cast<size_t>(headerLength - 1)] = 0x0D;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(head.data()), headerLength);
  std::string rec(static_cast<size_t>(recordLength), ' ');
  char buf[32];
  for (int32_t i = 1; i <= kRecords; ++i) {
    std::fill(rec.begin(), rec.end(), ' ');
    // An asterisk marks a deleted record, so 100,000 of the million are marked and 900,000 remain
    // after a pack.
    rec[0] = i % 10 == 0 ? '*' : ' ';
    for (int f = 0; f < kFields; ++f) {
      // Field 2 of record 1234 holds "C1234.2" and blanks up to 15 characters. The min keeps a
      // longer text from running into the next field.
      int n = snprintf(buf, sizeof buf, "%c%d.%d", 'A' + f, i, f);
      memcpy(&rec[static_cast<size_t>(1 + f * kFieldLength)], buf, static_cast<size_t>(std::min(n, kFieldLength)));
    }
    out.write(rec.data(), recordLength);
  }
}

struct Scratch {
  fs::path dir;
  Scratch() {
    char tmpl[] = "/tmp/vxbenchXXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
    // The benchmarks open their tables by bare names, so the scratch folder has to be the current
    // one.
    fs::current_path(dir);
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    InitSymbolTable();
    InstallAppendHooks();
    WriteSource(dir / "SOURCE.DBF");
  }
  ~Scratch() {
    WorkArea *none = nullptr;
    // The tables are closed before their files are removed.
    CloseAllWorkAreas(none);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};
Scratch &Folder() {
  // Built on first use and then kept, so the source is written once. The benchmarks call Folder
  // before their loops to keep this out of the timing.
  static Scratch s;
  return s;
}

// Leaves an empty, closed table with the given character fields. All work areas are closed first,
// as the files about to be deleted may still be open from the last iteration.
void Reset(const std::string &name, const std::vector<std::string> &fieldNames) {
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  for (const auto &e : fs::directory_iterator(Folder().dir))
    if (e.path().filename() != "SOURCE.DBF") fs::remove(e.path());
  WorkArea *a = nullptr;
  AllocWorkArea(a, 0);
  for (const auto &n : fieldNames) {
    FieldDesc d;
    d.name = n;
    d.type = ftChar;
    d.length = kFieldLength;
    a->fields.push_back(d);
  }
  // Has to match the number of descriptors just pushed, as the count is kept apart from the
  // vector.
  a->fieldCount = static_cast<uint16_t>(fieldNames.size());
  CreateTableFile(a, name, nullptr, false);
  CloseWorkArea(a, false);
}

std::vector<std::string> AllFields() {
  std::vector<std::string> n;
  for (int f = 0; f < kFields; ++f) n.push_back("FIELD" + std::to_string(f));
  return n;
}

void RunAppend(benchmark::State &state, int format, const std::vector<std::string> &fields) {
  Folder();
  for (auto _ : state) {
    state.PauseTiming();
    Reset("TARGET.DBF", fields);
    WorkArea *t = nullptr;
    OpenTable("TARGET", t, false, true, nullptr, 0, 2);
    state.ResumeTiming();
    // The target starts empty, so its count must equal that of the source; records marked deleted
    // are therefore expected to be appended as well.
    if (AppendFromFile(t, "SOURCE", nullptr, nullptr, 0, format) != 0 || t->recordCount != kRecords)
      state.SkipWithError("append failed");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_AppendFromRecords(benchmark::State &state) { RunAppend(state, afRecords, AllFields()); }
void BM_AppendFromFields(benchmark::State &state) {
  // Fields matched by name in another order, some left out.
  RunAppend(state, afFields, {"FIELD9", "FIELD0", "FIELD5", "OTHER", "FIELD2"});
}

void BM_Pack(benchmark::State &state) {
  Folder();
  for (auto _ : state) {
    state.PauseTiming();
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    for (const auto &e : fs::directory_iterator(Folder().dir))
      if (e.path().filename() != "SOURCE.DBF") fs::remove(e.path());
    // Packing drops the marked records for good, so each iteration needs a new copy; a table
    // packed twice would have nothing left to remove.
    fs::copy_file(Folder().dir / "SOURCE.DBF", Folder().dir / "PACKED.DBF");
    WorkArea *a = nullptr;
    OpenTable("PACKED", a, false, true, nullptr, 0, 2);
    state.ResumeTiming();
    // 1,000,000 - 100,000 = 900,000 records must remain. The area is tested for null before its
    // count is read.
    if (PackTable(a, 0, nullptr) != 0 || !a || a->recordCount != kRecords - kRecords / 10)
      state.SkipWithError("pack failed");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// cp(1) writing a copy of the same table: what any rewrite of the whole file costs.
void BM_CpPeer(benchmark::State &state) {
  Folder();
  std::string from = (Folder().dir / "SOURCE.DBF").string(), to = (Folder().dir / "CP.DBF").string();
  for (auto _ : state) {
    // The array ends with a null pointer, and its strings belong to from and to, which live
    // through the whole loop.
    const char *argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char **>(argv), environ) != 0) {
      state.SkipWithError("cp not started");
      break;
    }
    int status = 0;
    // Waiting inside the loop makes the time cover the copying and not just the start of cp.
    waitpid(pid, &status, 0);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

// Five iterations are fixed because each has a costly untimed preparation, which the library would
// otherwise repeat as often as it sees fit.
BENCHMARK(BM_AppendFromRecords)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AppendFromFields)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CpPeer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
