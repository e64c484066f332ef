// The similarity analysis beside R (timed inside R, so R's start-up and its reading of the
// matrix are left out): 2,000 items with 48,000 occurrences of 500 characteristics; the whole
// run (presence list read, Jaccard, average linkage, merge list written) against
// vegan::vegdist(x, "jaccard", binary = TRUE) and hclust(d, "average") on the same 0/1 matrix.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/vx_bench_rscript.h"
#include "charts/HGrafikLib1.h"
#include "charts/PCorr.h"
#include "support/hserr2.h"

namespace {

namespace fs = std::filesystem;
constexpr int kItems = 2000, kChars = 500, kPerItem = 24;

const std::string &Folder() {
  static const std::string dir = [] {
    const fs::path p = fs::temp_directory_path() / ("vxsimil" + std::to_string(getpid()));
    fs::create_directories(p);
    return p.string();
  }();
  return dir;
}

// Items in groups that prefer a band of characteristics, as a presence list and a 0/1 CSV.
std::string Data() {
  const std::string base = Folder() + "/P";
  if (fs::exists(base + ".MVQ")) return base;
  std::mt19937 rng(46);
  std::ofstream mvq(base + ".MVQ", std::ios::binary), csv(base + ".csv", std::ios::binary);
  char line[32];
  for (int i = 1; i <= kItems; ++i) {
    const int band = (i % 10) * 45;
    std::set<int> chars;
    while (static_cast<int>(chars.size()) < kPerItem)
      chars.insert(rng() % 3 ? 1 + (band + static_cast<int>(rng() % 60)) % kChars : 1 + static_cast<int>(rng() % kChars));
    for (int c : chars) {
      std::snprintf(line, sizeof line, "%5d%5d\r\n", i, c);
      mvq << line;
    }
    for (int c = 1; c <= kChars; ++c) csv << (c > 1 ? "," : "") << (chars.count(c) ? 1 : 0);
    csv << "\n";
  }
  return base;
}

double RSeconds(const std::string &base) {
  const std::string script = base + ".R";
  std::ofstream(script) << "suppressMessages(library(vegan))\n"
                        << "x <- as.matrix(read.csv('" << base << ".csv', header = FALSE))\n"
                        << "t <- system.time({d <- vegdist(x, 'jaccard', binary = TRUE); h <- hclust(d, 'average')})\n"
                        << "cat(t[['elapsed']], '\\n', file = '" << base << ".time')\n";
  return RscriptSeconds(script, base + ".time");
}

void BM_SimilarityRun(benchmark::State &state) {
  const std::string base = Data();
  CreateErrorStack();
  SimilaritySettings s;
  s.coefficient = 4;
  s.labelFile = base + ".LST";
  std::string merge;
  for (auto _ : state) {
    ClearErrorStack();
    if (RunSimilarityAnalysis(base + ".MVQ", s, nullptr, merge) != 0) state.SkipWithError("run");
  }
  std::ifstream clt(merge);
  state.counters["merges"] = static_cast<double>(std::count(std::istreambuf_iterator<char>(clt), {}, '\n'));
}

void BM_R_VegdistHclust(benchmark::State &state) {
  const std::string base = Data();
  for (auto _ : state) {
    const double s = RSeconds(base);
    if (s < 0) state.SkipWithError("Rscript with vegan (r-base-core, r-cran-vegan) did not run");
    state.SetIterationTime(s);
  }
}

BENCHMARK(BM_SimilarityRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_R_VegdistHclust)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
