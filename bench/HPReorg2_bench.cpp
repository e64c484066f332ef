// Backup and restore of a generated base (500 MB of table files and text; VX_BENCH_BASE_MB
// sets another size) beside the pair a user would reach for: `tar cf - . | compress` and
// `uncompress | tar xf -`, both programs started with argument lists and joined by a pipe;
// compress at its default (16-bit codes) and at -b12, the code width of our volumes.
// Ours writes volumes of ArcFileSize (12,000,000 bytes) and syncs each volume and each
// restored file before it takes its name; the peers do not sync.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "commands/HDSettings.h"
#include "support/hserr2.h"
#include "taxonomy/HPReorg2.h"
#include "taxonomy/HPRestore2.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

int64_t BaseBytes() {
  const char *mb = std::getenv("VX_BENCH_BASE_MB");
  return (mb ? std::atoll(mb) : 500) << 20;
}

fs::path Work() {
  const char *tmp = std::getenv("TMPDIR");
  return fs::path(tmp ? tmp : "/tmp") / "vx_reorg_bench";
}

// A table file of blank-padded records, or a text file of notes: what a base holds.
void WriteTable(const fs::path &p, int64_t bytes, unsigned seed) {
  static const char *genera[] = {"Amaltheus", "Dactylioceras", "Hildoceras", "Harpoceras", "Phylloceras",
                                 "Lytoceras", "Arietites", "Asteroceras", "Promicroceras", "Echioceras"};
  std::mt19937 rng(seed);
  std::ofstream out(p, std::ios::binary);
  std::string rec;
  for (int64_t done = 0, i = 0; done < bytes; ++i) {
    rec = " " + std::to_string(100000 + i);
    rec.resize(9, ' ');
    rec += genera[rng() % 10];
    rec.resize(40, ' ');
    rec += rng() % 3 ? "sp." : "cf. communis";
    rec.resize(80, ' ');
    rec += std::to_string(1850 + rng() % 170) + " " + std::to_string(rng() % 100000);
    rec.resize(160, ' ');
    out << rec;
    done += static_cast<int64_t>(rec.size());
  }
}

void WriteText(const fs::path &p, int64_t bytes, unsigned seed) {
  static const char *words[] = {"ammonite", "bed",   "cliff",  "found", "loose", "block", "shale",
                                "the",      "below", "Dorset", "ribs",  "keel",  "whorl", "of"};
  std::mt19937 rng(seed);
  std::ofstream out(p, std::ios::binary);
  for (int64_t done = 0; done < bytes;) {
    std::string line;
    for (int w = 0; w < 12; ++w) line += std::string(words[rng() % 14]) + (w == 11 ? "\r\n" : " ");
    out << line;
    done += static_cast<int64_t>(line.size());
  }
}

// The base, made once: 32 tables and 16 texts, each below the archive buffer as a backup
// needs them.
const fs::path &Base() {
  static const fs::path base = [] {
    const fs::path b = Work() / ("base" + std::to_string(BaseBytes() >> 20));
    if (!fs::exists(b / "done")) {
      fs::remove_all(b);
      fs::create_directories(b);
      const int64_t part = BaseBytes() / 48;
      for (unsigned i = 0; i < 32; ++i) WriteTable(b / ("TABLE" + std::to_string(i) + ".DBF"), part, i);
      for (unsigned i = 0; i < 16; ++i) WriteText(b / ("NOTES" + std::to_string(i) + ".TXT"), part, 100 + i);
      std::ofstream(b / "done") << "";
    }
    return b;
  }();
  return base;
}

// Two programs joined by a pipe: first's output is second's input; in and out redirect the
// ends (empty: inherited). True when both exit with 0.
bool Pipe(const std::vector<std::string> &first, const std::vector<std::string> &second, const fs::path &in,
          const fs::path &out) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  auto spawn = [](const std::vector<std::string> &argv, int inFd, int outFd, const fs::path &inFile,
                  const fs::path &outFile, int closeFd, pid_t &pid) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (inFd >= 0) posix_spawn_file_actions_adddup2(&fa, inFd, 0);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, 1);
    if (!inFile.empty()) posix_spawn_file_actions_addopen(&fa, 0, inFile.c_str(), O_RDONLY, 0);
    if (!outFile.empty()) posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&fa, closeFd);
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0;
  };
  pid_t a = 0, b = 0;
  const bool okA = spawn(first, -1, fds[1], in, {}, fds[0], a);
  const bool okB = spawn(second, fds[0], -1, {}, out, fds[1], b);
  ::close(fds[0]);
  ::close(fds[1]);
  int sa = 1, sb = 1;
  if (okA) ::waitpid(a, &sa, 0);
  if (okB) ::waitpid(b, &sb, 0);
  return okA && okB && WIFEXITED(sa) && WEXITSTATUS(sa) == 0 && WIFEXITED(sb) && WEXITSTATUS(sb) == 0;
}

const std::string &ArchiveName() {
  static const std::string name = (Work() / "volumes" / "BASE - 1-1-2025 ").string();
  return name;
}
// bits: 16 (compress's default) or 12.
fs::path PeerArchive(int bits) { return Work() / ("peer" + std::to_string(bits) + ".tar.Z"); }

bool OurBackup() {
  fs::create_directories(Work() / "volumes");
  const fs::path back = fs::current_path();
  fs::current_path(Base());
  int32_t volumes = 0;
  const int32_t r = BackupBaseFolder(ArchiveName(), nullptr, volumes);
  fs::current_path(back);
  ClearErrorStack();
  return r == 0;
}

bool PeerBackup(int bits) {
  std::vector<std::string> compress{"compress", "-c"};
  if (bits != 16) compress.push_back("-b" + std::to_string(bits));
  return Pipe({"tar", "cf", "-", "-C", Base().string(), "."}, compress, {}, PeerArchive(bits));
}

// Arg 0: ours (the folder to volumes); 16 / 12: tar cf - | compress (default / -b12).
void BM_Backup(benchmark::State &state) {
  if (!ErrorStackExists()) CreateErrorStack();
  Base();
  for (auto _ : state) {
    const bool ok = state.range(0) == 0 ? OurBackup() : PeerBackup(static_cast<int>(state.range(0)));
    if (!ok) state.SkipWithError(state.range(0) == 0 ? "backup failed" : "tar or compress failed or missing");
  }
  state.SetBytesProcessed(state.iterations() * BaseBytes());
}

// Arg 0: ours (the volumes into a new folder); 16 / 12: uncompress | tar xf - of the peer's archive.
void BM_Restore(benchmark::State &state) {
  if (!ErrorStackExists()) CreateErrorStack();
  Base();
  const bool ours = state.range(0) == 0;
  const int bits = static_cast<int>(state.range(0));
  if (ours ? !fs::exists(ArchiveName() + "1.HDA") && !OurBackup()
           : !fs::exists(PeerArchive(bits)) && !PeerBackup(bits)) {
    state.SkipWithError("no archive to restore");
    return;
  }
  const fs::path target = Work() / "restored";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(target);
    fs::create_directories(target);
    state.ResumeTiming();
    bool ok = false;
    if (ours) {
      ok = RestoreBase(target.string(), "R", ArchiveName() + "1.HDA", nullptr, nullptr).step == 0;
      ClearErrorStack();
    } else {
      fs::create_directories(target / "R");
      ok = Pipe({"uncompress", "-c"}, {"tar", "xf", "-", "-C", (target / "R").string()}, PeerArchive(bits), {});
    }
    if (!ok) state.SkipWithError("restore failed");
  }
  state.SetBytesProcessed(state.iterations() * BaseBytes());
}

// Ours between the peers, so that a change of load during the run shows.
BENCHMARK(BM_Backup)->Arg(12)->Arg(0)->Arg(16)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Restore)->Arg(12)->Arg(0)->Arg(16)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
