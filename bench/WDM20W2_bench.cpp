// The text converter beside pandoc: a 20 MB marked-up report of the numerical taxonomy
// kind becomes RTF; pandoc makes RTF of the same text written as Markdown. Both read and
// write files; MB/s counts the bytes of each one's own input.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/hserr2.h"
#include "textout/RTFSheet.h"
#include "textout/WDM20W2.h"

// Times ConvertTextFile on a generated report and a pandoc child process on its Markdown twin. Get
// builds both inputs and the style sheet files once, before either timed loop, and both benchmarks
// take their paths from it. Run starts pandoc and turns its outcome into one number. The program
// has its own main so that the work folder can be removed after the last benchmark.
extern char **environ;

namespace {

namespace fs = std::filesystem;
// 20 << 20 is 20,971,520 bytes. It bounds the marked-up text only; the Markdown text ends up at
// whatever length the same items give.
constexpr size_t kReportSize = 20u << 20;

// The process id in the name keeps runs in parallel apart. The folder is made on the first call
// and the same path is returned from then on.
fs::path WorkDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vx_wdm_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The report twice: marked up for the converter and as Markdown for pandoc. Items with a
// bold name, italic values, tab-separated value tables and group headings.
struct Report {
  std::string marked, markdown;
};

Report MakeReport() {
  static const char *genera[] = {"Amaltheus", "Dactylioceras", "Hildoceras", "Harpoceras", "Phylloceras",
                                 "Lytoceras", "Arietites", "Asteroceras", "Promicroceras", "Echioceras"};
  // The fixed seed makes each run convert the same report.
  std::mt19937 rng(41);
  Report r;
  r.marked.reserve(kReportSize + 4096);
  r.markdown.reserve(kReportSize + 4096);
  // The size is tested before each item, so the text passes the limit by part of one item at most;
  // the extra 4096 bytes reserved take that up without a reallocation.
  for (int item = 1; r.marked.size() < kReportSize; ++item) {
    const std::string name = std::string(genera[rng() % 10]) + " sp. " + std::to_string(item);
    // A heading comes before items 1, 26, 51 and so on: item 26 gives 26 / 25 + 1 = Group 2.
    if (item % 25 == 1) {
      const std::string group = "Group " + std::to_string(item / 25 + 1) + " of the cluster analysis";
      r.marked += group + "|06|6\r\n";
      r.markdown += "## " + group + "\n\n";
    }
    std::string values, mdValues;
    for (int k = 0; k < 8; ++k) {
      // The remainder is taken first, giving 0.0 to 99.9. to_string writes six decimals, so
      // cutting to five characters turns 47.3 into "47.30" and 7.3 into "7.300"; all values are
      // equally wide.
      const std::string v = std::to_string(rng() % 1000 / 10.0).substr(0, 5);
      values += "\t" + v;
      mdValues += " " + v;
    }
    r.marked += "\t(" + std::to_string(item) + ")\t" + name + " from Charmouth, Dorset|03" + values + "|05|2\r\n";
    r.markdown += "(" + std::to_string(item) + ") **" + name + " from Charmouth, Dorset** *" + mdValues + "*\n\n";
    r.marked += "Collected from loose blocks below the cliff; coverage " + std::to_string(rng() % 100) + " %|01|1\r\n";
    r.markdown += "Collected from loose blocks below the cliff; coverage " + std::to_string(rng() % 100) + " %\n\n";
  }
  return r;
}

// Paragraph formats 1, 2, 6 and character formats 2, 3, 5, 6, as the report uses them.
void WriteTable(const std::string &name) {
  StyleSheet s;
  NewStyleSheet(s);
  for (int p : {2, 3, 6}) {
    // A copy of an entry that NewStyleSheet must have put there, so the new format inherits
    // whatever is not set below. Being a copy, it also stays valid when push_back moves the
    // vector.
    StyleFormat f = s.formats[1];
    f.number = p;
    f.name = "P" + std::to_string(p);
    f.tabsLeft = "1,2,4,6,8,10,12,14";
    s.formats.push_back(f);
  }
  for (int c : {2, 3, 5, 6}) {
    StyleFormat f = s.formats[0];
    f.number = c;
    f.name = "C" + std::to_string(c);
    // Character format 5 is the italic one; the others in this loop are bold.
    f.bold = c != 5;
    f.italic = c == 5;
    s.formats.push_back(f);
  }
  WriteStyleSheetFiles(s, name, true);
}

struct Files {
  fs::path marked, markdown, table;
};

const Files &Get() {
  static const Files files = [] {
    // The style sheet and the conversion run after this, so the error stack exists before either
    // can need it; an existing one is kept.
    if (!ErrorStackExists()) CreateErrorStack();
    Files f{WorkDir() / "REPORT.ASC", WorkDir() / "report.md", WorkDir() / "EXAM"};
    const Report r = MakeReport();
    // The unnamed stream is closed at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(f.marked, std::ios::binary) << r.marked;
    std::ofstream(f.markdown, std::ios::binary) << r.markdown;
    WriteTable(f.table.string());
    return f;
  }();
  return files;
}

// Gives the exit code, or -1 if the program could not be started, waited for, or was ended by a
// signal. Its standard output is thrown away, while error messages still reach the terminal.
int Run(const std::vector<std::string> &argv) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char *> args;
  for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  // posix_spawnp finds the end of the arguments by this null pointer. The other pointers lead into
  // argv, which outlives the call.
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ConvertTextFileRtf(benchmark::State &state) {
  const Files &f = Get();
  const std::string target = (WorkDir() / "REPORT.RTF").string();
  for (auto _ : state) {
    if (ConvertTextFile(f.marked.string(), target, f.table.string(), kConvertRtf, kConvertReplace, nullptr, true, true))
      state.SkipWithError("conversion failed");
  }
  // The input size is read after the loop, so the file system call is not timed.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(f.marked)));
  state.counters["out_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
}

void BM_PandocMarkdownToRtf(benchmark::State &state) {
  const Files &f = Get();
  const std::string target = (WorkDir() / "report.rtf").string();
  for (auto _ : state) {
    if (Run({"pandoc", "-f", "markdown", "-t", "rtf", "-s", "-o", target, f.markdown.string()}) != 0)
      state.SkipWithError("pandoc failed or missing");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(f.markdown)));
  // file_size throws for a missing file, which is the case when pandoc never ran.
  if (fs::exists(target)) state.counters["out_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
}

BENCHMARK(BM_ConvertTextFileRtf)->Unit(benchmark::kMillisecond)->UseRealTime();
// One iteration is fixed here; otherwise the library would choose the number of runs by itself.
BENCHMARK(BM_PandocMarkdownToRtf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing and spoiling the exit code.
  fs::remove_all(WorkDir(), ec);
  return 0;
}
