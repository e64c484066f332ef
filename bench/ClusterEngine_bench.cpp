// The cluster engine beside R (timed inside R, so R's start-up is left out): MergeClusters
// against hclust(d, "average") on the same distances, and the run from the value matrix
// against hclust(dist(scale(X)), "average"); 2,000 and 5,000 items of 50 characteristics.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

// Seconds R takes for one hclust, measured by R itself.
double RSeconds(const std::string &base, bool fromMatrix) {
  const std::string script = base + (fromMatrix ? "_x.R" : "_d.R");
  std::ofstream(script) << "x <- as.matrix(read.csv('" << base << ".csv', header = FALSE))\n"
                        << (fromMatrix ? "t <- system.time(h <- hclust(dist(scale(x)), 'average'))\n"
                                       : "d <- dist(scale(x)); t <- system.time(h <- hclust(d, 'average'))\n")
                        << "cat(t[['elapsed']], '\\n', file = '" << base << ".time')\n";
  return RscriptSeconds(script, base + ".time");
}

void BM_MergeClusters(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::string base = Data(n);
  CreateErrorStack();
  if (ComputeClusterDistances(base + ".MTX", kChars, n, 1e300, false) != 0) state.SkipWithError("distances");
  for (auto _ : state)
    if (MergeClusters(base + ".DIS", n) != 0) state.SkipWithError("merge");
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
    const double s = RSeconds(base, state.range(1) != 0);
    if (s < 0) state.SkipWithError("Rscript (r-base-core) did not run");
    state.SetIterationTime(s);
  }
}

// Three runs each (the machine is shared): compare the medians.
BENCHMARK(BM_MergeClusters)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_R_Hclust)->Args({2000, 0})->Args({5000, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FromMatrix)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_R_Hclust)->Args({2000, 1})->Args({5000, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Folder(), ec);  // the work files of 5,000 items take more than half a gigabyte
  return 0;
}
