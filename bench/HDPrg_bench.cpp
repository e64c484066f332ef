// A counting loop of 1,000,000 iterations (INC, CMP, JB) run by the program interpreter,
// beside python3 running the same loop. Both report the time of the loop alone (python's
// start-up is not counted; the program's compile is) and statements per millisecond.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/HDPrg.h"
#include "engine/HDSym.h"
#include "support/hserr2.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
constexpr int kIterations = 1000000;
// DEFINE once, then INC, CMP and JB per iteration.
constexpr double kStatements = 3.0 * kIterations + 1;

struct Setup {
  std::string dir;
  Setup() {
    dir = (fs::temp_directory_path() / "vx_prg_bench").string();
    fs::create_directories(dir);
    std::ofstream(dir + "/LOOP.PRF") << "DEFINE I,I\n:L\nINC I\nCMP I," << kIterations << "\nJB L\n";
    CreateErrorStack();
    InitSymbolTable();
    DefineLastErrorSymbol();
  }
};
Setup &S() {
  static Setup s;
  return s;
}

void BM_ProgramLoop(benchmark::State &state) {
  Setup &s = S();
  const std::string file = s.dir + "/LOOP.PRF";
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    HProgram prog;
    WorkArea *area = nullptr;
    uint8_t *buffer = nullptr;
    NExType *filter = nullptr;
    std::string err;
    const uint8_t r = InterpretProgram(prog, file, area, buffer, filter, "", nullptr, err, false, true, false,
                                       false, false);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r != 0) {
      state.SkipWithError(err.c_str());
      break;
    }
    state.SetIterationTime(secs);
    total += secs;
  }
  if (total > 0) state.counters["stmt_per_ms"] = kStatements * static_cast<double>(state.iterations()) / (total * 1000);
}

// python3 times its own loop and prints the seconds.
void BM_Python3Loop(benchmark::State &state) {
  Setup &s = S();
  const std::string script = s.dir + "/loop.py";
  std::ofstream(script) << "import time\nt=time.perf_counter()\ni=0\nwhile i<" << kIterations
                        << ":\n    i+=1\nprint(time.perf_counter()-t)\n";
  const std::string out = s.dir + "/py.txt";
  double total = 0;
  for (auto _ : state) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Debian's own interpreter, not whatever python3 comes first on PATH.
    std::vector<std::string> args = {"/usr/bin/python3", script};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int e = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (e != 0) {
      state.SkipWithError("/usr/bin/python3 missing");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double secs = 0;
    if (FILE *f = fopen(out.c_str(), "r")) {
      if (fscanf(f, "%lf", &secs) != 1) secs = 0;
      fclose(f);
    }
    state.SetIterationTime(secs > 0 ? secs : 1e-9);
    total += secs;
  }
  // The while test and the increment: two statements an iteration.
  if (total > 0)
    state.counters["stmt_per_ms"] = 2.0 * kIterations * static_cast<double>(state.iterations()) / (total * 1000);
}

}  // namespace

BENCHMARK(BM_ProgramLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Python3Loop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

BENCHMARK_MAIN();
