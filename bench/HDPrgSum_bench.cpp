// A program summing 1..1,000,000 into a numeric symbol and writing the sum as one line to a
// file (INC, MOV, CMP and JB per iteration), beside Debian's python3 (/usr/bin/python3, not a
// python3 found on PATH) running the same loop as a script would: a for loop over range, the
// sum printed into a file. Both report the loop and the write alone: the program's compile is
// counted, python's start-up is not (it times itself). cpu_ms is the processor time of the same
// part (the program's thread, python's process), for a loaded machine. The sum counter of
// each must be 500000500000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/vx_bench_program.h"
#include "bench/vx_bench_tables.h"
#include "engine/HDSym.h"
#include "support/hserr2.h"

namespace {

namespace fs = std::filesystem;
constexpr int kLast = 1000000;

struct Setup {
  std::string dir;
  Setup() {
    dir = (fs::temp_directory_path() / "vx_prgsum_bench").string();
    fs::create_directories(dir);
    std::ofstream(dir + "/SUM.PRF") << "DEFINE S,N\nDEFINE I,I\n:L\nINC I\nMOV S,S+I\nCMP I," << kLast
                                    << "\nJB L\nSTRM SUM.TXT,O\nOUTL S\n";
    std::ofstream(dir + "/sum.py") << "import sys, time\n"
                                      "c = time.process_time()\n"
                                      "t = time.perf_counter()\n"
                                      "s = 0\n"
                                      "for i in range(1, "
                                   << kLast + 1
                                   << "):\n"
                                      "    s += i\n"
                                      "with open(sys.argv[1], 'w') as f:\n"
                                      "    print(s, file=f)\n"
                                      "print(time.perf_counter() - t, time.process_time() - c)\n";
    fs::current_path(dir);
    CreateErrorStack();
    InitSymbolTable();
    DefineLastErrorSymbol();
  }
};
Setup &S() {
  static Setup s;
  return s;
}

// The first two numbers of a file, -1 for each that is missing.
double FirstNumber(const std::string &path, double *second = nullptr) {
  double x = -1, y = -1;
  if (FILE *f = fopen(path.c_str(), "r")) {
    if (fscanf(f, "%lf", &x) != 1) x = -1;
    else if (fscanf(f, "%lf", &y) != 1) y = -1;
    fclose(f);
  }
  if (second) *second = y;
  return x;
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_ProgramSum(benchmark::State &state) {
  Setup &s = S();
  const std::string file = s.dir + "/SUM.PRF";
  fs::remove(s.dir + "/SUM.TXT");
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = ThreadSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::string err;
    const uint8_t r = RunProgramFile(file, err, true);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    cpu += ThreadSeconds() - c0;
    if (r != 0) {
      state.SkipWithError(err.c_str());
      break;
    }
  }
  state.counters["sum"] = FirstNumber(s.dir + "/SUM.TXT");
  state.counters["cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
}

// python3 times its own loop and write and prints the seconds.
void BM_Python3Sum(benchmark::State &state) {
  Setup &s = S();
  const std::string out = s.dir + "/py.txt", sum = s.dir + "/py_sum.txt";
  fs::remove(sum);
  double cpu = 0;
  for (auto _ : state) {
    // A path with a slash is run as named, not looked up on PATH.
    if (!RunToFile({"/usr/bin/python3", s.dir + "/sum.py", sum}, out)) {
      state.SkipWithError("/usr/bin/python3 missing");
      break;
    }
    double c = 0;
    const double secs = FirstNumber(out, &c);
    state.SetIterationTime(secs > 0 ? secs : 1e-9);
    cpu += c;
  }
  state.counters["sum"] = FirstNumber(sum);
  state.counters["cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_ProgramSum)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Python3Sum)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

BENCHMARK_MAIN();
