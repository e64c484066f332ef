// The browse core over a 1,000,000-record table with a FOR condition: time to the first screen
// of rows (the scope walk plus 40 filled rows) and to a full pass (every row's texts), beside
// LibreOffice loading the same .DBF headless (soffice --convert-to csv) as the peer.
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

#include "commands/HDBrowse.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "support/hserr2.h"

// Builds one table of a million records in a scratch folder, then times browsing it and converting
// it with LibreOffice. The first use of Folder() sets up the engine and writes the table, and the
// benchmarks make that call before their timed loops. Browse does the work for both browse
// benchmarks, which differ only in how many rows they fill. The static Scratch lives until the
// program exits, when it closes the work areas and deletes the folder.
extern char **environ;

namespace {

namespace fs = std::filesystem;
constexpr int32_t kRecords = 1000000;
constexpr int kFirstScreen = 40;

struct Scratch {
  std::string dir;
  std::string table;
  Scratch() {
    char tmpl[] = "/tmp/vxbrowseXXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    InitSymbolTable();
    table = dir + "/BIRDS.DBF";
    Build();
  }
  ~Scratch() {
    // The work areas are closed first, so that no table is still open when its folder is deleted.
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Build() {
    WorkArea *a = nullptr;
    if (AllocWorkArea(a, 0) != 0) return;
    auto add = [&](const char *name, uint8_t type, uint8_t length, uint8_t decimals) {
      FieldDesc d;
      d.name = name;
      d.type = type;
      d.length = length;
      d.decimals = decimals;
      a->fields.push_back(d);
    };
    add("NAME", ftChar, 20, 0);
    add("CODE", ftNumeric, 8, 0);
    add("SIZE", ftNumeric, 8, 2);
    add("OK", ftLogical, 1, 0);
    a->fieldCount = 4;
    if (CreateTableFile(a, table, nullptr, true) != 0) return;
    // One byte for the delete mark, then the four field widths: 38 bytes, which must match both
    // the add calls and the format string below.
    std::vector<uint8_t> rec(1 + 20 + 8 + 8 + 1);
    char buf[64];
    for (int32_t i = 1; i <= kRecords; ++i) {
      // The leading blank marks the record as not deleted. The precision in %-20.20s cuts a long
      // name and the width pads a short one, so the later columns stay in place. Record 1001 gets
      // CODE 1, SIZE 100.10 and OK T.
      snprintf(buf, sizeof buf, " %-20.20s%8d%8.2f%c", ("Bird " + std::to_string(i)).c_str(), i % 1000,
               (i % 5000) / 10.0, i % 2 ? 'T' : 'F');
      // Copies exactly 38 characters and leaves out the closing zero of snprintf.
      memcpy(rec.data(), buf, rec.size());
      if (WriteRecord(a, i, rec.data()) != 0) break;
    }
    CloseWorkArea(a, true);
  }
};
Scratch &Folder() {
  static Scratch s;
  return s;
}

// Opens the table, walks it with CODE>100 and fills `rows` rows (-1: all).
void Browse(benchmark::State &state, int rows) {
  const std::string table = Folder().table;
  int64_t filled = 0;
  for (auto _ : state) {
    WorkArea *a = nullptr;
    if (OpenTable(table, a, false, false, nullptr, 0, 0) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    SetupRecordCache(a, 0, 80, 1);
    NExType cond;
    InitExpr(cond, a, nullptr, 0, nullptr);
    // CODE is the record number modulo 1000, so 101 to 999 pass: 899 of every 1,000 records, or
    // 899,000 in the whole table.
    CompileExpr(cond, "CODE>100");
    BrowseOptions o;
    o.forExpr = &cond;
    {
      // The inner block ends the session before the condition and the work area it was given are
      // released below.
      BrowseSession s;
      if (PrepareBrowse(s, a, nullptr, o) != 0) state.SkipWithError("browse failed");
      // A scope with fewer rows than asked for is filled only as far as it goes.
      const int n = rows < 0 ? static_cast<int>(s.rows.size()) : std::min<int>(rows, static_cast<int>(s.rows.size()));
      std::vector<std::string> cells;
      for (int r = 0; r < n; ++r) FillBrowseRow(s, r, cells);
      filled += n;
    }
    DoneExpr(cond);
    CloseWorkArea(a, false);
  }
  // Rows filled per pass, not the total over all passes.
  state.counters["rows"] = static_cast<double>(filled) / static_cast<double>(state.iterations());
}
void BM_BrowseFirstScreen(benchmark::State &state) { Browse(state, kFirstScreen); }
void BM_BrowseFullPass(benchmark::State &state) { Browse(state, -1); }
BENCHMARK(BM_BrowseFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrowseFullPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// soffice --headless --convert-to csv of the same table: LibreOffice loading the .DBF.
void BM_LibreOfficeLoad(benchmark::State &state) {
  const std::string table = Folder().table;
  const std::string out = Folder().dir + "/csv";
  // A profile of its own keeps the run apart from a LibreOffice the user may have open, and it
  // goes away with the scratch folder.
  const std::string profile = "-env:UserInstallation=file://" + Folder().dir + "/lo-profile";
  for (auto _ : state) {
    const char *argv[] = {"soffice", profile.c_str(), "--headless", "--convert-to", "csv", "--outdir",
                          out.c_str(), table.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "soffice", &fa, nullptr, const_cast<char **>(argv), environ) != 0) {
      posix_spawn_file_actions_destroy(&fa);
      state.SkipWithError("soffice not started");
      break;
    }
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    // Waiting here makes the time cover the whole run of soffice, its start included.
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_LibreOfficeLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
