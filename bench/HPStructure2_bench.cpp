// One character field added to a 1,000,000-record table of an application base through the
// whole structure change (table rebuilt beside the old one and swapped in, definition file
// extended and rewritten, form given the field), beside cp(1) copying the table (the ceiling
// of any whole-table rewrite) and ogr2ogr writing it with the extra column.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/hdapp4.h"
#include "engine/HDIbuild.h"
#include "engine/HDStruct.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "forms/HDFrRW2.h"
#include "support/HSbytes.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "taxonomy/HPStructure2.h"
#include "vx_bench_tables.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
constexpr int32_t kRecords = 1000000;

// GEN_ID N 8, NAME C 30, AUTHOR C 30, YEAR N 4: 73 bytes a record; every tenth deleted.
void WriteGenera(const fs::path &p) {
  struct F {
    const char *name;
    char type;
    int len;
  } fields[] = {{"GEN_ID", 'N', 8}, {"NAME", 'C', 30}, {"AUTHOR", 'C', 30}, {"YEAR", 'N', 4}};
  const int n = 4, recordLength = 73, headerLength = 32 * n + 33;
  std::vector<uint8_t> head(static_cast<size_t>(headerLength), 0);
  head[0] = 3;
  PutLE32(head.data() + 4, static_cast<uint32_t>(kRecords));
  PutLE16(head.data() + 8, static_cast<uint32_t>(headerLength));
  PutLE16(head.data() + 10, static_cast<uint32_t>(recordLength));
  for (int f = 0; f < n; ++f) {
    memcpy(&head[static_cast<size_t>(32 + 32 * f)], fields[f].name, strlen(fields[f].name));
    head[static_cast<size_t>(32 + 32 * f + 11)] = static_cast<uint8_t>(fields[f].type);
    head[static_cast<size_t>(32 + 32 * f + 16)] = static_cast<uint8_t>(fields[f].len);
  }
  head[static_cast<size_t>(headerLength - 1)] = 0x0D;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(head.data()), headerLength);
  static const char *genera[] = {"Amaltheus", "Dactylioceras", "Hildoceras", "Harpoceras", "Phylloceras"};
  std::string rec;
  char buf[96];
  for (int32_t i = 1; i <= kRecords; ++i) {
    snprintf(buf, sizeof buf, "%c%8d%-30s%-30s%4d", i % 10 == 0 ? '*' : ' ', i, genera[i % 5], "Hyatt, 1867",
             1800 + i % 200);
    out.write(buf, recordLength);
  }
}

struct Scratch {
  fs::path dir;
  Scratch() {
    char tmpl[] = "/tmp/vxstructXXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
    fs::current_path(dir);
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    InitSymbolTable();
    InitIndexBuilding();
    InstallAppendHooks();
    InstallFormFileHooks();
    ReadTableDefinitionHook = ReadTableDefinition;
    WriteGenera(dir / "SOURCE.DBF");
  }
  ~Scratch() { LeaveBenchFolder(dir.string()); }
};
Scratch &Folder() {
  static Scratch s;
  return s;
}

// Writes what earlier steps left in the page cache (the fresh copy, the peers' output) to the
// disk, so that a timed step does not pay for it.
void SettleDisk() {
  const int fd = ::open(Folder().dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

// A fresh GENERA with its definition and form, and nothing else beside it, settled on the disk
// as a table in use is.
void Reset() {
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  for (const auto &e : fs::directory_iterator(Folder().dir))
    if (e.path().filename() != "SOURCE.DBF") fs::remove_all(e.path());
  fs::copy_file(Folder().dir / "SOURCE.DBF", Folder().dir / "GENERA.DBF");
  std::ofstream(Folder().dir / "GENERA.VX2", std::ios::binary)
      << "SETFORM TO GENERA.FRM\r\nDBALIAS\t\"Gattungen\",\"Genera\",\"Generos\"\r\n"
         "FALIAS\tNAME,\"Gattung\",\"Genus\",\"Genero\"\r\n";
  std::ofstream(Folder().dir / "GENERA.FRM", std::ios::binary)
      << "PAGES\t1\r\nLABEL\t1,\"Gattung\",\"Genus\",\"Genero\"\r\nPOSOBJ\t1024,10,40,110,1,1\r\n"
         "FLDID\tNAME,2\r\nPOSOBJ\t1024,130,40,220,1,1\r\n";
  SettleDisk();
}

int Spawn(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_AddFieldRun(benchmark::State &state) {
  Folder();
  for (auto _ : state) {
    state.PauseTiming();
    Reset();
    ClearErrorStack();
    StructureModel m;
    m.tableFile = "GENERA.DBF";
    m.displayText = "Genera";
    if (m.Load(nullptr) != 0) {
      state.SkipWithError("load failed");
      break;
    }
    m.in.name = "FAMILIA";
    m.NameExit();
    m.in.alias = {"Familie", "Family", "Familia"};
    m.TypeChosen(stChar);
    m.in.length = "30";
    m.LengthExit();
    m.AddOrChange();
    StructureRun run;
    state.ResumeTiming();
    if (ApplyStructureChange(m, run) != 0) state.SkipWithError("structure change failed");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(Folder().dir / "SOURCE.DBF")));
}

// The table engine's rebuild alone (the same field added), for the share of the run it takes.
void BM_RebuildOnly(benchmark::State &state) {
  Folder();
  const std::vector<FieldItem> items = {{"GEN_ID", ftNumeric, 8, 0}, {"NAME", ftChar, 30, 0},
                                        {"AUTHOR", ftChar, 30, 0},   {"YEAR", ftNumeric, 4, 0},
                                        {"FAMILIA", ftChar, 30, 0}};
  for (auto _ : state) {
    state.PauseTiming();
    Reset();
    WorkArea *a = nullptr;
    OpenTable("GENERA.DBF", a, false, false, nullptr, 0, 2);
    state.ResumeTiming();
    if (ModifyStructure(a, std::string(), false, std::string(), nullptr, 5, &items, true) != 0)
      state.SkipWithError("rebuild failed");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// cp(1) writing a copy of the same table: what any rewrite of the whole file costs.
void BM_CpPeer(benchmark::State &state) {
  Folder();
  const std::string from = (Folder().dir / "SOURCE.DBF").string(), to = (Folder().dir / "CP.DBF").string();
  for (auto _ : state) {
    state.PauseTiming();
    SettleDisk();
    state.ResumeTiming();
    if (Spawn({"cp", from, to}) != 0) state.SkipWithError("cp failed");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// ogr2ogr writing the table as a new table with one more character column.
void BM_Ogr2ogrPeer(benchmark::State &state) {
  Folder();
  const std::string from = (Folder().dir / "SOURCE.DBF").string(), to = (Folder().dir / "OGR").string();
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(to, ec);
    SettleDisk();
    state.ResumeTiming();
    if (Spawn({"ogr2ogr", "-f", "ESRI Shapefile", to, from, "-sql",
               "SELECT *, CAST('' AS character(30)) AS FAMILIA FROM SOURCE"}) != 0)
      state.SkipWithError("ogr2ogr failed");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

BENCHMARK(BM_AddFieldRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RebuildOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CpPeer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Ogr2ogrPeer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
