// The launcher's walk for templates of new bases over a working folder of 100,000 files,
// beside find(1) listing the same start files (dot-folders pruned, output to a pipe).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/HSfil2.h"
#include "taxonomy/HAMorvanta4.h"

// Times FindTemplates against the find program on one generated tree and reports how many
// templates each run found, so the two counts can be compared. Both benchmarks call Tree() before
// their timed loop; the first call builds the files and later calls return the same path. The
// process number in the folder name keeps parallel runs apart, and main deletes the tree after the
// last benchmark.
extern char **environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 1000, kFilesPerFolder = 100;  // 100,000 files

// 1000 folders in two levels; every 50th folder is a "#MRV19" template with its start file.
const std::string &Tree() {
  static const std::string root = [] {
    const fs::path r = fs::temp_directory_path() / ("vxwalk" + std::to_string(getpid()));
    for (int d = 0; d < kFolders; ++d) {
      // A group takes 25 folders and only one in 50 is a template, so no group gets two folders of
      // the same name: d = 50 goes to group2/#MRV19/data. That gives 20 start files in all.
      const fs::path dir = r / ("group" + std::to_string(d / 25)) /
                           (d % 50 == 0 ? "#MRV19" : "base" + std::to_string(d)) / "data";
      fs::create_directories(dir);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        // The start file takes the place of T0.DBF, so a template folder holds 100 files like the
        // others.
        const std::string name = f == 0 && d % 50 == 0 ? "START.MRV" : "T" + std::to_string(f) + ".DBF";
        std::ofstream(dir / name) << "x";
      }
    }
    return r.string();
  }();
  return root;
}

// Lines find prints into a pipe.
int FindLines(const std::string &root) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
  posix_spawn_file_actions_addclose(&fa, fd[0]);
  // The explicit -print belongs to the right side of -o only, so a pruned dot-folder is not
  // printed itself.
  const char *argv[] = {"find", root.c_str(), "-type", "d", "-name", ".*", "-prune", "-o", "-name", "*.MRV",
                        "-path", "*#MRV*", "-print", nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "find", &fa, nullptr, const_cast<char **>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write end before reading, or read would never report the end of the
  // data. If find did not start, the loop then ends at once.
  close(fd[1]);
  int lines = 0;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd[0], buf, sizeof buf)) > 0)
    for (ssize_t i = 0; i < n; ++i) lines += buf[i] == '\n';
  close(fd[0]);
  if (rc != 0) return -1;
  int status = 0;
  // Waiting comes after the pipe is drained: find could otherwise block on a full pipe while the
  // parent waits for it.
  waitpid(pid, &status, 0);
  return lines;
}

void BM_FindTemplates(benchmark::State &state) {
  const std::string &root = Tree();
  int found = 0;
  for (auto _ : state) {
    StringPickList list;
    found = FindTemplates(list, root);
    benchmark::DoNotOptimize(list.items.data());
  }
  state.counters["templates"] = found;
}
BENCHMARK(BM_FindTemplates)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindProgram(benchmark::State &state) {
  const std::string &root = Tree();
  int found = 0;
  for (auto _ : state) found = FindLines(root);
  state.counters["templates"] = found;
}
BENCHMARK(BM_FindProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Tree(), ec);
  return 0;
}
