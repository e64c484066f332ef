// The LZW coder beside compress(1) and uncompress(1) of the ncompress package, on the same
// 100 MB inputs: blank-padded table records and text. compress runs at its default (16-bit
// codes) and at -b12, the code width of our volumes. The whole archive path (a folder of
// 100 MB of table and text files to volumes of the size a backup of it runs with, and the
// volumes back to files) runs as its own process, as the peers do, so that time and peak
// memory (peak_MB, from wait4) compare alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/HSlzw1.h"
#include "support/hserr2.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
constexpr size_t kInputSize = 100u << 20;

// Records of a taxonomic table: fields padded with blanks, most of a record blank.
Bytes TableRecords() {
  static const char *genera[] = {"Amaltheus", "Dactylioceras", "Hildoceras", "Harpoceras", "Phylloceras",
                                 "Lytoceras", "Arietites", "Asteroceras", "Promicroceras", "Echioceras"};
  static const char *places[] = {"Charmouth, Dorset", "Whitby, Yorkshire", "Robin Hood's Bay", "Lyme Regis",
                                 "Holzmaden", "Ilminster, Somerset", "Seatown", "Port Mulgrave"};
  std::mt19937 rng(11);
  Bytes out;
  out.reserve(kInputSize + 400);
  std::string rec;
  for (int i = 0; out.size() < kInputSize; ++i) {
    rec.assign(" ");
    auto field = [&](const std::string &v, size_t width) {
      std::string f = v.substr(0, width);
      f.resize(width, ' ');
      rec += f;
    };
    field(std::to_string(100000 + i), 8);
    field(genera[rng() % 10], 30);
    field(rng() % 3 ? "sp." : "cf. communis", 40);
    field(places[rng() % 8], 60);
    field(rng() % 5 ? "" : "Collected from loose blocks below the cliff", 120);
    field(std::to_string(1850 + rng() % 170), 4);
    field(std::to_string(rng() % 100000 / 100.0).substr(0, 7), 10);
    out.insert(out.end(), rec.begin(), rec.end());
  }
  out.resize(kInputSize);
  return out;
}

// Text of Zipf-distributed words made of syllables, with punctuation and line breaks.
Bytes Text() {
  static const char *syl[] = {"ta", "ro", "men", "sil", "ur", "an", "ce", "di", "pho", "lit", "os", "ra",
                              "ne", "ul", "ka", "the", "ri", "mo", "as", "ven", "gra", "tis", "el", "por"};
  std::mt19937 rng(17);
  std::vector<std::string> vocab;
  for (int i = 0; i < 5000; ++i) {
    std::string w;
    const int n = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < n; ++k) w += syl[rng() % 24];
    vocab.push_back(w);
  }
  std::vector<double> weights;
  for (int i = 0; i < 5000; ++i) weights.push_back(1.0 / (i + 1));
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  Bytes out;
  out.reserve(kInputSize + 64);
  size_t line = 0;
  bool sentenceStart = true;
  while (out.size() < kInputSize) {
    std::string w = vocab[pick(rng)];
    if (sentenceStart) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    sentenceStart = rng() % 12 == 0;
    if (sentenceStart) w += '.';
    else if (rng() % 10 == 0) w += ',';
    out.insert(out.end(), w.begin(), w.end());
    line += w.size() + 1;
    if (line > 72) {
      out.push_back('\n');
      line = 0;
    } else {
      out.push_back(' ');
    }
  }
  out.resize(kInputSize);
  return out;
}

struct Input {
  Bytes raw;
  Bytes packed;     // our code stream
  fs::path file;    // raw bytes for compress
  fs::path zfile;   // compress's output (16-bit codes) for uncompress
  fs::path z12;     // compress -b12's output
};

fs::path WorkDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vx_lzw_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void WriteFile(const fs::path &p, const Bytes &b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

double g_peakMB = 0;  // peak resident memory of the last program run
double g_cpuMs = 0;   // its user and system time

// Runs a program with stdin and stdout redirected; the exit status, or -1. The peak memory
// that wait4 reports is taken in a small fresh process (a spawned child would count this
// benchmark's own memory, which it shares until its exec).
int Spawn(const std::vector<std::string> &argv, const fs::path &in, const fs::path &out, struct rusage &ru) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!in.empty()) posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  if (!out.empty()) posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char *> args;
  for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  if (wait4(pid, &status, 0, &ru) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

int Run(const std::vector<std::string> &argv, const fs::path &in, const fs::path &out) {
  const fs::path peak = WorkDir() / "peak.txt";
  std::vector<std::string> wrapped{Self(), "--measure", peak.string()};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  struct rusage ru {};
  const int rc = Spawn(wrapped, in, out, ru);
  std::ifstream f(peak);
  long kb = 0;
  double cpu = 0;
  f >> kb >> cpu;
  g_peakMB = static_cast<double>(kb) / 1024.0;
  g_cpuMs = cpu;
  return rc;
}

// The fresh process of Run: runs the program and writes its peak memory (KB) and CPU time (ms)
// to a file.
int Measure(int argc, char **argv) {
  std::vector<std::string> args(argv + 3, argv + argc);
  struct rusage ru {};
  const int rc = Spawn(args, {}, {}, ru);  // stdin and stdout as given to this process
  auto ms = [](const timeval &t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
  std::ofstream(argv[2]) << ru.ru_maxrss << " " << ms(ru.ru_utime) + ms(ru.ru_stime) << "\n";
  return rc;
}

Input &Get(int which) {
  static Input inputs[2];
  Input &in = inputs[which];
  if (in.raw.empty()) {
    if (!ErrorStackExists()) CreateErrorStack();
    in.raw = which == 0 ? TableRecords() : Text();
    in.packed.resize(in.raw.size() * 3 / 2 + 16);
    int32_t n = static_cast<int32_t>(in.packed.size());
    LzwCompress(in.raw.data(), in.packed.data(), static_cast<int32_t>(in.raw.size()), n);
    in.packed.resize(static_cast<size_t>(n));
    in.file = WorkDir() / (which == 0 ? "records.dat" : "text.txt");
    in.zfile = in.file;
    in.zfile += ".Z";
    in.z12 = in.file;
    in.z12 += ".b12.Z";
    WriteFile(in.file, in.raw);
    Run({"compress", "-c"}, in.file, in.zfile);
    Run({"compress", "-c", "-b12"}, in.file, in.z12);
  }
  return in;
}

void Report(benchmark::State &state, const Input &in, size_t packedSize) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.raw.size()));
  state.counters["ratio"] = static_cast<double>(in.raw.size()) / static_cast<double>(packedSize);
}

void BM_LzwCompress(benchmark::State &state) {
  Input &in = Get(static_cast<int>(state.range(0)));
  Bytes out(in.raw.size() * 3 / 2 + 16);
  int32_t n = 0;
  for (auto _ : state) {
    n = static_cast<int32_t>(out.size());
    LzwCompress(in.raw.data(), out.data(), static_cast<int32_t>(in.raw.size()), n);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, in, static_cast<size_t>(n));
}

void BM_LzwDecompress(benchmark::State &state) {
  Input &in = Get(static_cast<int>(state.range(0)));
  Bytes out(in.raw.size());
  for (auto _ : state) {
    int32_t n = static_cast<int32_t>(out.size());
    LzwDecompress(in.packed.data(), out.data(), static_cast<int32_t>(in.packed.size()), n);
    benchmark::DoNotOptimize(out.data());
  }
  if (out != in.raw) state.SkipWithError("round trip differs");
  Report(state, in, in.packed.size());
}

// Arg 1: 0 = compress's default (16-bit codes), 12 = -b12.
void BM_Compress1(benchmark::State &state) {
  Input &in = Get(static_cast<int>(state.range(0)));
  std::vector<std::string> argv{"compress", "-c"};
  if (state.range(1)) argv.push_back("-b" + std::to_string(state.range(1)));
  for (auto _ : state)
    if (Run(argv, in.file, "/dev/null") != 0) state.SkipWithError("compress(1) failed or missing");
  // The ratio of the same command's output.
  const fs::path &z = state.range(1) == 12 ? in.z12 : in.zfile;
  Report(state, in, static_cast<size_t>(fs::exists(z) ? fs::file_size(z) : 1));
}

// The archive path: half table records, half text, as two files; peers on one file of the same bytes.
struct Mixed {
  fs::path src, volumes, restore, whole, z12, z16, back;
  size_t bytes = 0;
};

// A folder of one large file (the largest table of a base): 1 = table records and text
// alternating in stretches of 1 MB, 2 = table records, 3 = text; peers on that file.
struct OneFile {
  fs::path src, volumes, file;
  size_t bytes = 0;
};

Mixed &GetMixed() {
  static Mixed m;
  if (m.bytes) return m;
  const fs::path d = WorkDir() / "mixed";
  m.src = d / "src";
  m.volumes = d / "vol";
  m.restore = d / "restore";
  fs::create_directories(m.src);
  fs::create_directories(m.volumes);
  const Input &table = Get(0), &text = Get(1);
  const Bytes a(table.raw.begin(), table.raw.begin() + kInputSize / 2);
  const Bytes b(text.raw.begin(), text.raw.begin() + kInputSize / 2);
  WriteFile(m.src / "TAXA.DBF", a);
  WriteFile(m.src / "NOTES.TXT", b);
  Bytes whole = a;
  whole.insert(whole.end(), b.begin(), b.end());
  m.whole = d / "mixed.dat";
  m.z12 = d / "mixed12.Z";
  m.z16 = d / "mixed16.Z";
  m.back = d / "back.dat";
  WriteFile(m.whole, whole);
  Run({"compress", "-c", "-b12"}, m.whole, m.z12);
  Run({"compress", "-c"}, m.whole, m.z16);
  m.bytes = whole.size();
  return m;
}

OneFile &GetOneFile(int which) {
  static OneFile folders[4];
  OneFile &o = folders[which];
  if (o.bytes) return o;
  const fs::path d = WorkDir() / ("one" + std::to_string(which));
  o.src = d / "src";
  o.volumes = d / "vol";
  fs::create_directories(o.src);
  fs::create_directories(o.volumes);
  Bytes bytes;
  if (which == 1) {
    const Bytes &table = Get(0).raw, &text = Get(1).raw;
    constexpr size_t kStretch = 1u << 20;
    for (size_t off = 0; bytes.size() < kInputSize; off += kStretch)
      for (const Bytes *b : {&table, &text})
        if (bytes.size() < kInputSize) bytes.insert(bytes.end(), b->begin() + off, b->begin() + off + kStretch);
  } else {
    bytes = Get(which == 2 ? 0 : 1).raw;
  }
  o.file = o.src / (which == 3 ? "NOTES.TXT" : "TAXA.DBF");
  WriteFile(o.file, bytes);
  o.bytes = bytes.size();
  return o;
}

void ReportBytes(benchmark::State &state, size_t bytes, size_t packedSize) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["ratio"] = static_cast<double>(bytes) / static_cast<double>(packedSize);
  state.counters["peak_MB"] = g_peakMB;
  state.counters["cpu_ms"] = g_cpuMs;  // of the last run: ours syncs to disk, the peers do not
}

// The bytes of our volumes (BACKUP<n>.HDA) in the folder.
size_t VolumeBytes(const fs::path &folder) {
  size_t total = 0;
  for (const auto &e : fs::directory_iterator(folder))
    if (e.path().extension() == ".HDA") total += static_cast<size_t>(e.file_size());
  return total ? total : 1;
}

// Args: the folder (0 = the two files of Mixed, 1-3 = the one file of OneFile) and the packer:
// 0 = our backup writer (folder to volumes), 1 = our writer of one volume kept in memory
// (InitArchiveWriter(w, 120 << 20, 16), AddFolderToArchive without a base, CloseArchiveWriter
// into a new file), 12 / 16 = compress -b12 / default of the folder's bytes as one file.
void BM_PathPack(benchmark::State &state) {
  const int folder = static_cast<int>(state.range(0)), which = static_cast<int>(state.range(1));
  fs::path src, volumes, whole;
  size_t bytes = 0;
  if (folder == 0) {
    const Mixed &m = GetMixed();
    src = m.src, volumes = m.volumes, whole = m.whole, bytes = m.bytes;
  } else {
    const OneFile &o = GetOneFile(folder);
    src = o.src, volumes = o.volumes, whole = o.file, bytes = o.bytes;
  }
  // The kept volume goes to a folder of its own, so that the backup's volumes are counted alone.
  const fs::path keep = volumes / "keep";
  fs::create_directories(keep);
  const fs::path out = which >= 12 ? WorkDir() / "out.Z" : which == 1 ? keep / "ONE.HDA" : volumes / "BACKUP1.HDA";
  for (auto _ : state) {
    if (which == 1) fs::remove(out);  // a new file, as a first backup makes it
    const int rc = which >= 12 ? Run({"compress", "-c", "-b" + std::to_string(which)}, whole, out)
                               : Run({Self(), which == 0 ? "--archive-pack" : "--archive-keep", src.string(),
                                      (which == 0 ? volumes : keep).string()},
                                     "/dev/null", "/dev/null");
    if (rc != 0) state.SkipWithError("packing failed");
  }
  ReportBytes(state, bytes, which != 0 ? static_cast<size_t>(fs::exists(out) ? fs::file_size(out) : 1)
                                      : VolumeBytes(volumes));
}

// Arg: 0 = our extractor (volumes to files), 12 / 16 = uncompress of a -b12 / default file, to a file.
void BM_PathExpand(benchmark::State &state) {
  Mixed &m = GetMixed();
  const int which = static_cast<int>(state.range(0));
  if (which == 0 && !fs::exists(m.volumes / "BACKUP1.HDA"))
    Run({Self(), "--archive-pack", m.src.string(), m.volumes.string()}, "/dev/null", "/dev/null");
  const fs::path in = which == 0 ? m.volumes / "BACKUP1.HDA" : which == 12 ? m.z12 : m.z16;
  for (auto _ : state) {
    fs::remove_all(m.restore);
    fs::create_directories(m.restore);
    const int rc = which == 0 ? Run({Self(), "--archive-restore", m.volumes.string(), m.restore.string()},
                                    "/dev/null", "/dev/null")
                              : Run({"uncompress", "-c"}, in, m.back);
    if (rc != 0) state.SkipWithError("expanding failed");
  }
  ReportBytes(state, m.bytes, which == 0 ? VolumeBytes(m.volumes) : static_cast<size_t>(fs::exists(in) ? fs::file_size(in) : 1));
}

// The volume size and directory records a backup of the folder runs with: the settings'
// defaults (12,000,000 bytes, 200 records), the size doubled as the backup doubles it while a
// file does not fit a volume (past the backup's own bound, as a size set in the settings goes:
// one file of 100 MB needs 192,000,000).
constexpr int32_t kVolumeSizeDefault = 12000000, kVolumeRecords = 200;
int32_t VolumeSize(const std::string &folder) {
  int64_t largest = 0;
  for (const auto &e : fs::directory_iterator(folder))
    if (e.is_regular_file()) largest = std::max<int64_t>(largest, static_cast<int64_t>(e.file_size()));
  int32_t size = kVolumeSizeDefault;
  while (largest > size - (kArchiveRecordSize * kVolumeRecords + 86)) size *= 2;
  return size;
}

int ArchiveChild(const std::string &what, const std::string &from, const std::string &to) {
  CreateErrorStack();
  if (what == "--archive-pack") {
    ArchiveWriter w;
    if (InitArchiveWriter(w, VolumeSize(from), kVolumeRecords)) return 1;
    int32_t files = 0;
    return AddFolderToArchive(w, from + "/*.*", to + "/BACKUP", nullptr, files) ? 1 : 0;
  }
  if (what == "--archive-keep") {
    ArchiveWriter w;
    if (InitArchiveWriter(w, 120 << 20, 16)) return 1;
    int32_t files = 0;
    if (AddFolderToArchive(w, from + "/*.*", "", nullptr, files)) return 1;
    return CloseArchiveWriter(w, true, to + "/ONE.HDA", 1) ? 1 : 0;
  }
  return ExtractArchive(from, "BACKUP", to, nullptr, nullptr, -1) ? 1 : 0;
}

void BM_Uncompress1(benchmark::State &state) {
  Input &in = Get(static_cast<int>(state.range(0)));
  for (auto _ : state)
    if (Run({"uncompress", "-c"}, in.zfile, "/dev/null") != 0) state.SkipWithError("uncompress(1) failed");
  Report(state, in, static_cast<size_t>(fs::exists(in.zfile) ? fs::file_size(in.zfile) : 1));
}

// 0 = blank-padded table records, 1 = text.
BENCHMARK(BM_LzwCompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compress1)->Args({0, 0})->Args({0, 12})->Args({1, 0})->Args({1, 12})->Unit(benchmark::kMillisecond)->UseRealTime();
// Peers alternate with ours, so load on a shared machine falls on both alike.
BENCHMARK(BM_PathPack)
    ->Args({0, 0})->Args({0, 12})->Args({0, 0})->Args({0, 16})
    ->Args({1, 1})->Args({1, 12})->Args({1, 0})->Args({1, 12})
    ->Args({2, 1})->Args({2, 12})->Args({2, 0})->Args({2, 12})
    ->Args({3, 1})->Args({3, 12})->Args({3, 0})->Args({3, 12})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PathExpand)->Arg(0)->Arg(12)->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LzwDecompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Uncompress1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  // For profiling the children by hand: the one large file of BM_PathPack/<f>/... into a folder.
  if (argc == 4 && std::string(argv[1]) == "--write-input") {
    const int folder = std::atoi(argv[2]);
    if (folder < 1 || folder > 3) return 2;
    const OneFile &o = GetOneFile(folder);
    fs::create_directories(argv[3]);
    fs::copy_file(o.file, fs::path(argv[3]) / o.file.filename(), fs::copy_options::overwrite_existing);
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
    return 0;
  }
  if (argc == 4 && std::string(argv[1]).rfind("--archive-", 0) == 0) return ArchiveChild(argv[1], argv[2], argv[3]);
  if (argc > 3 && std::string(argv[1]) == "--measure") return Measure(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(WorkDir(), ec);
  return 0;
}
