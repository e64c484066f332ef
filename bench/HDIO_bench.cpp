// Reading every record of a 1,000,000-record table (ten fields, 151 bytes a record) through
// the record cache, and appending 1,000,000 records, beside cat(1) reading the same file
// from the page cache as the physical ceiling.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/HDIO.h"
#include "engine/HDUSE.h"
#include "support/hserr2.h"

// Measures how fast the engine appends and reads a million records, with cat on the same file for
// comparison. Folder() prepares the engine and a scratch folder on first use. TablePath() builds
// the table the reading benchmarks and cat share, while the append benchmark writes a separate
// file through the same BuildTable. Throughput is reported in bytes, so the runs can be compared
// directly.
extern char **environ;

namespace {

namespace fs = std::filesystem;
constexpr int32_t kRecords = 1000000;
constexpr int kFields = 10;
constexpr int kFieldLength = 15;

struct Scratch {
  std::string dir;
  Scratch() {
    char tmpl[] = "/tmp/vxbenchXXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
  }
  ~Scratch() {
    // Open tables are closed before their folder is deleted.
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};
Scratch &Folder() {
  static Scratch s;
  return s;
}

void Record(int32_t i, std::vector<uint8_t> &rec) {
  // Refilling with blanks clears the previous record, sets the delete mark to "not deleted" and
  // pads the fields.
  rec.assign(1 + kFields * kFieldLength, ' ');
  char buf[32];
  for (int f = 0; f < kFields; ++f) {
    // The text names its field and record: field 9 of record 1000000 is "J1000000.9", ten
    // characters. The copy below stops at the field width and leaves out the closing zero, so a
    // field cannot run into the next one.
    int n = snprintf(buf, sizeof buf, "%c%d.%d", 'A' + f, i, f);
    memcpy(rec.data() + 1 + f * kFieldLength, buf, static_cast<size_t>(n) < 15u ? static_cast<size_t>(n) : 15u);
  }
}

// Creates the table and appends every record; returns 0 on success.
int32_t BuildTable(const std::string &name) {
  WorkArea *a = nullptr;
  if (AllocWorkArea(a, 0) != 0) return 1;
  for (int f = 0; f < kFields; ++f) {
    FieldDesc d;
    d.name = "FIELD" + std::to_string(f);
    d.type = ftChar;
    d.length = kFieldLength;
    a->fields.push_back(d);
  }
  a->fieldCount = kFields;
  int32_t r = CreateTableFile(a, name, nullptr, true);
  std::vector<uint8_t> rec;
  // The loop stops at the first error, and a table that could not be created gets no records.
  for (int32_t i = 1; i <= kRecords && r == 0; ++i) {
    Record(i, rec);
    r = WriteRecord(a, i, rec.data());
  }
  // The area is closed after a failed write as well; the earlier error then takes precedence over
  // the result of closing.
  int32_t c = CloseWorkArea(a, true);
  return r ? r : c;
}

const std::string &TablePath() {
  // The path doubles as the sign that the table has been built, so the million records are written
  // once, outside the timed loops.
  static std::string path;
  if (path.empty()) {
    path = Folder().dir + "/BENCH.DBF";
    if (BuildTable(path) != 0) path = "?";
  }
  return path;
}

void BM_AppendRecords(benchmark::State &state) {
  std::string name = Folder().dir + "/APPEND.DBF";
  for (auto _ : state) {
    if (BuildTable(name) != 0) state.SkipWithError("append failed");
  }
  // Counts record bytes only, 151,000,000 for each table; the reading benchmarks count the whole
  // file with its header.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecords * (1 + kFields * kFieldLength));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_AppendRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The two variants differ only in the call of SetupRecordCache. Opening and closing the table are
// part of the measured time.
void ReadEveryRecord(benchmark::State &state, bool cached) {
  const std::string &path = TablePath();
  int64_t size = static_cast<int64_t>(fs::file_size(path));
  for (auto _ : state) {
    WorkArea *a = nullptr;
    if (OpenTable(path, a, false, false, nullptr, 0, 0) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    if (cached) SetupRecordCache(a, 0, 80, 1);
    std::vector<uint8_t> buf(static_cast<size_t>(a->recordLength));
    uint64_t sum = 0;
    for (int32_t n = 1; n <= a->recordCount; ++n) {
      ReadRecord(a, n, buf.data());
      // Byte 0 is the delete mark, so this is the first character of the first field, an "A" (65)
      // in each record: the sum comes to 65,000,000. Using it keeps the compiler from dropping the
      // work.
      sum += buf[1];
    }
    benchmark::DoNotOptimize(sum);
    CloseWorkArea(a, false);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
void BM_ReadAllCached(benchmark::State &state) { ReadEveryRecord(state, true); }
void BM_ReadAllUncached(benchmark::State &state) { ReadEveryRecord(state, false); }
BENCHMARK(BM_ReadAllCached)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAllUncached)->Unit(benchmark::kMillisecond)->UseRealTime();

// cat table.dbf > /dev/null on the same (page-cached) file.
void BM_CatCeiling(benchmark::State &state) {
  const std::string &path = TablePath();
  int64_t size = static_cast<int64_t>(fs::file_size(path));
  for (auto _ : state) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The output is thrown away, so that writing it to a terminal or file does not slow cat down.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const char *argv[] = {"cat", path.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cat", &fa, nullptr, const_cast<char **>(argv), environ) != 0) {
      state.SkipWithError("cat not started");
      break;
    }
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    // A pass ends when cat has exited, so its time includes starting the process.
    waitpid(pid, &status, 0);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_CatCeiling)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
