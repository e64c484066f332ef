// The cluster engine beside R (timed inside R, so R's start-up is left out): MergeClusters
// against the fastcluster package's hclust(d, "average") (the drop-in that R users pick for
// large trees; Debian r-cran-fastcluster) and stats' hclust on the same distances, and the run
// from the value matrix against hclust(dist(scale(X)), "average"); 2,000, 5,000 and 10,000
// items of 50 characteristics. peak_MB is the peak memory of the merge as a process of its
// own, and of the R process that ran fastcluster, each as the process itself counts it
// (VmHWM: a child started by posix_spawn would otherwise be charged its parent's peak).
// read/merge/write are the shares of the merge's time, threads those its reading was given
// (second argument: 0 one for each processor, else that many), load1 the
// machine's load when the benchmark began.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/vx_bench_rscript.h"
#include "charts/ClusterEngine.h"
#include "support/HSfil2.h"
#include "support/hserr2.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
constexpr int kChars = 50;

const std::string &Folder() {
  static const std::string dir = [] {
    const fs::path p = fs::temp_directory_path() / ("vxcluster" + std::to_string(getpid()));
    fs::create_directories(p);
    return p.string();
  }();
  return dir;
}

// A value matrix of n items in a few groups, as an .MTX and as a CSV for R.
std::string Data(int n) {
  const std::string base = Folder() + "/D" + std::to_string(n);
  if (fs::exists(base + ".MTX")) return base;
  std::mt19937 rng(static_cast<unsigned>(n));
  std::normal_distribution<double> noise(0, 1);
  std::ofstream mtx(base + ".MTX", std::ios::binary), csv(base + ".csv", std::ios::binary);
  for (int j = 1; j <= n; ++j) {
    const int group = j % 7;
    for (int i = 1; i <= kChars; ++i) {
      const double v = group * (i % 5) + noise(rng);
      mtx << i << ';' << j << ';' << v << "\r\n";
      csv << (i > 1 ? "," : "") << v;
    }
    csv << "\n";
  }
  return base;
}

// Seconds R takes for one hclust, measured by R itself. 0: stats' hclust on the distances,
// 1: the same from the matrix, 2: fastcluster's hclust on the distances.
// The peak memory of this process (VmHWM) in MB, or -1.
double OwnPeakMB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

double ReadNumber(const std::string &file) {
  double v = -1;
  std::ifstream(file) >> v;
  return v;
}

double Load1() { return ReadNumber("/proc/loadavg"); }

double RSeconds(const std::string &base, int kind, double *peakMB = nullptr) {
  const std::string script = base + "_" + std::to_string(kind) + ".R";
  std::ofstream r(script);
  r << "x <- as.matrix(read.csv('" << base << ".csv', header = FALSE))\n";
  if (kind == 1)
    r << "t <- system.time(h <- hclust(dist(scale(x)), 'average'))\n";
  else
    r << "d <- dist(scale(x)); t <- system.time(h <- " << (kind == 2 ? "fastcluster::" : "stats::")
      << "hclust(d, 'average'))\n";
  r << "cat(t[['elapsed']], '\\n', file = '" << base << ".time')\n";
  r << "s <- grep('^VmHWM:', readLines('/proc/self/status'), value = TRUE)\n"
    << "cat(as.numeric(gsub('[^0-9]', '', s)) / 1024, '\\n', file = '" << base << ".peak')\n";
  r.close();
  const double seconds = RscriptSeconds(script, base + ".time");
  if (peakMB) *peakMB = ReadNumber(base + ".peak");
  return seconds;
}

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

// The peak memory of one MergeClusters as a fresh process of its own (MB); -1 when it failed.
double MergePeakMB(const std::string &dis, int n, int threads) {
  const std::string self = Self(), count = std::to_string(n), peak = dis + ".peak", t = std::to_string(threads);
  const char *argv[] = {self.c_str(), "--merge", dis.c_str(), count.c_str(), peak.c_str(), t.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ReadNumber(peak) : -1;
}

void BM_MergeClusters(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const std::string base = Data(n);
  CreateErrorStack();
  if (!std::filesystem::exists(base + ".DIS") && ComputeClusterDistances(base + ".MTX", kChars, n, 1e300, false) != 0)
    state.SkipWithError("distances");
  state.counters["load1"] = Load1();
  SetClusterThreads(threads);
  ClusterMergeTimes times;
  for (auto _ : state)
    if (MergeClusters(base + ".DIS", n, false, &times) != 0) state.SkipWithError("merge");
  SetClusterThreads(0);
  const double all = times.read + times.merge + times.write;
  state.counters["read"] = all > 0 ? times.read / all : 0;
  state.counters["merge"] = all > 0 ? times.merge / all : 0;
  state.counters["write"] = all > 0 ? times.write / all : 0;
  state.counters["threads"] = times.threads;
  state.counters["peak_MB"] = MergePeakMB(base + ".DIS", n, threads);
}

void BM_R_Fastcluster(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::string base = Data(n);
  double peak = 0;
  state.counters["load1"] = Load1();
  for (auto _ : state) {
    const double s = RSeconds(base, 2, &peak);
    if (s < 0) state.SkipWithError("Rscript with fastcluster (r-base-core, r-cran-fastcluster) did not run");
    state.SetIterationTime(s);
  }
  state.counters["peak_MB"] = peak;
}

void BM_FromMatrix(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::string base = Data(n);
  CreateErrorStack();
  for (auto _ : state) {
    if (ComputeClusterDistances(base + ".MTX", kChars, n, 1e300, false) != 0 || MergeClusters(base + ".DIS", n) != 0)
      state.SkipWithError("run");
  }
}

void BM_R_Hclust(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::string base = Data(n);
  for (auto _ : state) {
    const double s = RSeconds(base, static_cast<int>(state.range(1)));
    if (s < 0) state.SkipWithError("Rscript (r-base-core) did not run");
    state.SetIterationTime(s);
  }
}

// Three runs each (the machine is shared): compare the medians. Each size's merge and its
// fastcluster peer run next to each other; the merge reading on a thread per processor
// (/n/0), on one thread (/n/1) and on eight (/n/8).
#define VX_MERGE_PAIR(n)                                                                                         \
  BENCHMARK(BM_MergeClusters)->Args({n, 0})->Args({n, 1})->Args({n, 8})->Unit(benchmark::kMillisecond)            \
      ->UseRealTime()->Iterations(1)->Repetitions(3);                                                            \
  BENCHMARK(BM_R_Fastcluster)->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
VX_MERGE_PAIR(2000);
VX_MERGE_PAIR(5000);
VX_MERGE_PAIR(10000);
BENCHMARK(BM_R_Hclust)->Args({2000, 0})->Args({5000, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FromMatrix)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_R_Hclust)->Args({2000, 1})->Args({5000, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char **argv) {
  if (argc == 6 && std::string(argv[1]) == "--merge") {  // the process MergePeakMB measures
    CreateErrorStack();
    SetClusterThreads(std::atoi(argv[5]));
    if (MergeClusters(argv[2], std::atoi(argv[3])) != 0) return 1;
    std::ofstream(argv[4]) << OwnPeakMB() << "\n";
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Folder(), ec);  // the work files of 10,000 items take more than two gigabytes
  return 0;
}
