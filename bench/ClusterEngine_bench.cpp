// The cluster engine beside R (timed inside R, so R's start-up is left out): MergeClusters
// against the fastcluster package's hclust(d, "average") (the drop-in that R users pick for
// large trees; Debian r-cran-fastcluster) and stats' hclust on the same distances, and the run
// from the value matrix against hclust(dist(scale(X)), "average"); 2,000, 5,000 and 10,000
// items of 50 characteristics. peak_MB is the peak memory of the merge as a process of its
// own, and of the R process that ran fastcluster (wait4).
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
  r.close();
  return RscriptSeconds(script, base + ".time", peakMB);
}

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

// The peak memory of one MergeClusters as a fresh process of its own (MB); -1 when it failed.
double MergePeakMB(const std::string &dis, int n) {
  const std::string self = Self(), count = std::to_string(n);
  const char *argv[] = {self.c_str(), "--merge", dis.c_str(), count.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) != 0) return -1;
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? static_cast<double>(ru.ru_maxrss) / 1024.0 : -1;
}

void BM_MergeClusters(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::string base = Data(n);
  CreateErrorStack();
  if (ComputeClusterDistances(base + ".MTX", kChars, n, 1e300, false) != 0) state.SkipWithError("distances");
  for (auto _ : state)
    if (MergeClusters(base + ".DIS", n) != 0) state.SkipWithError("merge");
  state.counters["peak_MB"] = MergePeakMB(base + ".DIS", n);
}

void BM_R_Fastcluster(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::string base = Data(n);
  double peak = 0;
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
// fastcluster peer run next to each other.
#define VX_MERGE_PAIR(n)                                                                                         \
  BENCHMARK(BM_MergeClusters)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);             \
  BENCHMARK(BM_R_Fastcluster)->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
VX_MERGE_PAIR(2000);
VX_MERGE_PAIR(5000);
VX_MERGE_PAIR(10000);
BENCHMARK(BM_R_Hclust)->Args({2000, 0})->Args({5000, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FromMatrix)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_R_Hclust)->Args({2000, 1})->Args({5000, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "--merge") {  // the process MergePeakMB measures
    CreateErrorStack();
    return MergeClusters(argv[2], std::atoi(argv[3])) == 0 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Folder(), ec);  // the work files of 10,000 items take more than two gigabytes
  return 0;
}
