// One full GTOPO30 tile (4800 x 6000) through the three steps of demtiler, beside GDAL
// doing the same: gdal_translate to little-endian EHdr, then averages to 5 minutes and to
// 1 degree. Reports time and peak memory (demtiler's own growth; GDAL's largest child).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "demtiler/DTConv.h"

// Times ConvertDemTile on one synthetic tile and a chain of three gdal_translate calls on the same
// file. Tile writes the data and its header once into the work folder and both benchmarks start
// from it. Memory is measured in two ways: for the converter from the peak of this process, which
// is reset beforehand, and for GDAL from the resource usage each finished child reports.
extern char **environ;

namespace {

namespace fs = std::filesystem;

const fs::path &WorkDir() {
  static const fs::path dir = [] {
    const char *t = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; the process id keeps parallel runs apart.
    fs::path d = fs::path(t && *t ? t : "/tmp") / ("vx_dem_bench_" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A tile of land and ocean written row by row (big-endian), with its GTOPO30 header.
const fs::path &Tile() {
  static const fs::path dem = [] {
    const fs::path p = WorkDir() / "W180N90.DEM";
    std::ofstream f(p, std::ios::binary);
    std::mt19937 rng(30);
    // One row: 4800 cells of two bytes. The buffer is refilled for each of the 6000 rows, so the
    // whole tile is never held in memory.
    std::vector<uint8_t> row(9600);
    for (int r = 0; r < 6000; ++r) {
      for (int c = 0; c < 4800; ++c) {
        // Blocks of 40 rows by 60 columns are ocean or land, one in five being ocean: the block at
        // row 0, column 0 has sum 0 and is ocean, the one at row 40, column 0 has sum 1 and is
        // land. Land heights run from -200 to 5799.
        const int v = (r / 40 + c / 60) % 5 == 0 ? -9999 : static_cast<int>(rng() % 6000) - 200;
        // The cast to 16 bits comes before the shift so that negative values split properly: -9999
        // becomes 0xD8F1, written as D8 and then F1.
        row[2 * c] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
        row[2 * c + 1] = static_cast<uint8_t>(v & 0xFF);
      }
      f.write(reinterpret_cast<const char *>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    // The header must agree with the loops above: 4800 columns of 16 bits make the 9600 row bytes.
    // The corner coordinates are cell centres, so the west edge of -180 plus half a cell gives
    // -179.9958.
    std::ofstream h(WorkDir() / "W180N90.HDR");
    h << "BYTEORDER M\nLAYOUT BIL\nNROWS 6000\nNCOLS 4800\nNBANDS 1\nNBITS 16\nBANDROWBYTES 9600\n"
         "TOTALROWBYTES 9600\nBANDGAPBYTES 0\nNODATA -9999\nULXMAP -179.99583333333334\n"
         "ULYMAP 89.99583333333334\nXDIM 0.008333333333333333\nYDIM 0.008333333333333333\n";
    return p;
  }();
  return dem;
}

// Runs a program and gives its peak resident memory in KiB (-1 on failure).
long Run(const std::vector<std::string> &argv) {
  std::vector<char *> args;
  for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  struct rusage ru {};
  // wait4 reports the usage of just this child, so an earlier and larger one does not hide its
  // peak. A child that fails or is ended by a signal counts as -1.
  if (wait4(pid, &status, 0, &ru) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return ru.ru_maxrss;
}

// Peak resident memory of this process since the last reset, in KiB.
long PeakSinceReset() {
  std::ifstream s("/proc/self/status");
  std::string key;
  // Stays -1 if the file or the VmHWM entry cannot be read.
  long value = -1;
  while (s >> key) {
    if (key == "VmHWM:") {
      s >> value;
      break;
    }
  }
  return value;
}
// On Linux, writing 5 here sets the recorded peak back to the present resident size. The temporary
// stream is flushed at the end of the statement.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_DemTiler(benchmark::State &state) {
  // The tile is made before the peak is reset, so the memory its generation needed is not charged
  // to the converter.
  const fs::path dem = Tile();
  DemJob job;
  job.input = dem.string();
  job.outputs = {(WorkDir() / "W180N90.S30").string(), (WorkDir() / "W180N90.M05").string(),
                 (WorkDir() / "W180N90.G01").string()};
  ResetPeak();
  // Read right after the reset, this is the resident size before the conversion; the growth
  // reported below is the later peak less this value.
  const long base = PeakSinceReset();
  for (auto _ : state)
    if (ConvertDemTile(job, DemProgress()) != 0) state.SkipWithError("conversion failed");
  state.counters["peak_growth_MiB"] = static_cast<double>(PeakSinceReset() - base) / 1024.0;
  state.counters["peak_process_MiB"] = static_cast<double>(PeakSinceReset()) / 1024.0;
  // 4800 x 6000 cells of two bytes are 57,600,000 bytes of input.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 57600000);
}

void BM_Gdal(benchmark::State &state) {
  const std::string dem = Tile().string(), dir = WorkDir().string();
  long peak = 0;
  for (auto _ : state) {
    // The order matters, as each command reads the file the one before it wrote. 4800 x 6000 cells
    // of 30 seconds shrink by 10 to 480 x 600 cells of 5 minutes, then by 12 to 40 x 50 cells of 1
    // degree.
    for (const std::vector<std::string> &cmd : std::vector<std::vector<std::string>>{
             {"gdal_translate", "-q", "-of", "EHdr", dem, dir + "/gdal_s30.bil"},
             {"gdal_translate", "-q", "-of", "EHdr", "-r", "average", "-outsize", "480", "600", dir + "/gdal_s30.bil",
              dir + "/gdal_m05.bil"},
             {"gdal_translate", "-q", "-of", "EHdr", "-r", "average", "-outsize", "40", "50", dir + "/gdal_m05.bil",
              dir + "/gdal_g01.bil"}}) {
      const long kb = Run(cmd);
      if (kb < 0) state.SkipWithError("gdal_translate failed or missing (gdal-bin)");
      // The steps run one after another, so the need of the chain is the largest of them and not
      // their sum.
      peak = std::max(peak, kb);
    }
  }
  state.counters["peak_child_MiB"] = static_cast<double>(peak) / 1024.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 57600000);
}

BENCHMARK(BM_DemTiler)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gdal)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
  }
} cleanup;

}  // namespace
BENCHMARK_MAIN();
