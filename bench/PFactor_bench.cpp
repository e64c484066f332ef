// The centroid factor core on a 2,000 x 50 matrix, beside R's factanal(x, 2) and
// princomp(x) on the same matrix, timed inside R (manual time; skipped without Rscript).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "charts/PFactor.h"
#include "support/hserr2.h"
#include "tests/support/HSstr1_test_run.h"  // runs a program from an argument list

namespace {
// Times RunFactorAnalysis against two R calls on identical data. Matrix() builds the data once
// from a fixed seed, CsvFile() writes that same matrix to a temporary file once, and RunR() hands
// the file to a fresh R process in each iteration and reports the time R prints as the iteration's
// time.
constexpr int kRows = 2000, kVars = 50;

const FactorData &Matrix() {
  static FactorData d = [] {
    FactorData m;
    m.nRows = kRows;
    m.nVars = kVars;
    m.names.assign(kVars, "v");
    m.raw.Resize(kRows, kVars);
    std::mt19937 rng(57);
    std::normal_distribution<double> nd(0, 1);
    for (int r = 0; r < kRows; ++r) {
      const double f1 = nd(rng), f2 = nd(rng);
      // Each variable mixes two common factors with noise, so there is a two-factor structure to
      // find: column 3 is 0.8 f1 - 0.6 f2 and column 4 is 0.3 f1 + 0.2 f2, each plus 0.5 times its
      // own noise.
      for (int c = 0; c < kVars; ++c) m.raw(r, c) = (c % 2 ? 0.8 : 0.3) * f1 + (c % 3 ? 0.2 : -0.6) * f2 + 0.5 * nd(rng);
    }
    return m;
  }();
  return d;
}

std::string CsvFile() {
  namespace fs = std::filesystem;
  static std::string name = [] {
    std::string n = (fs::temp_directory_path() / "vx_factor_bench.csv").string();
    std::ofstream o(n);
    // Seventeen significant digits carry a double through text unchanged, so R computes on the
    // same values.
    o.precision(17);
    const FactorData &d = Matrix();
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kVars; ++c) o << d.raw(r, c) << (c + 1 < kVars ? "," : "\n");
    return n;
  }();
  return name;
}

void BM_CentroidFactors(benchmark::State &state) {
  CreateErrorStack();
  FactorPass p[2];
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunFactorAnalysis(Matrix(), p));
    benchmark::ClobberMemory();
  }
}

// R's own elapsed time of one call.
void RunR(benchmark::State &state, const std::string &call) {
  const std::string file = CsvFile();
  for (auto _ : state) {
    std::string out;
    // read.csv runs ahead of system.time, so parsing is not counted. Only the elapsed seconds are
    // printed, because std::stod below converts the output.
    const int rc = RunProgram({"/usr/bin/Rscript", "-e",
                               "x <- as.matrix(read.csv(commandArgs(TRUE)[1], header=FALSE));"
                               " t <- system.time(" + call + "); cat(t[['elapsed']])",
                               file},
                              out);
    if (rc != 0) {
      state.SkipWithError("Rscript did not run");
      return;
    }
    state.SetIterationTime(std::stod(out));
  }
}
void BM_RFactanal(benchmark::State &state) { RunR(state, "factanal(x, 2)"); }
void BM_RPrincomp(benchmark::State &state) { RunR(state, "princomp(x)"); }
}  // namespace

BENCHMARK(BM_CentroidFactors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RFactanal)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RPrincomp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
