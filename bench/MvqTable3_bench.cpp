// The table typesetter on a generated table of 10,239 rows of 8 columns in pages of 50
// rows: read, laid out and written as WMF pages, and read and written as one HTML table,
// beside R (r-base-core) drawing the same cell texts and rules page by page on its pdf()
// device, timed inside R (the R process start is not counted).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/MvqTable3.h"
#include "platform/gdi/VxMetafile.h"
#include "support/hserr2.h"
#include "tests/support/HSstr1_test_run.h"  // runs a program from an argument list

namespace {
namespace fs = std::filesystem;

constexpr int kRows = 10239, kColumns = 8, kRowsPerPage = 50;

std::string Folder() {
  static std::string dir = [] {
    std::string d = (fs::temp_directory_path() / "vx_table_bench").string();
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The table source, and the same cells as a CSV file that R reads and sets page by page.
std::string Source() {
  const std::string name = Folder() + "/table.mvq";
  if (fs::exists(name)) return name;
  std::ofstream s(name), t(Folder() + "/cells.csv");
  s << ";C: Benchmark table\n;D: 31,BENCH.CFG\n#LineHeight\t55\n";
  t << "page,row,col,label\n";
  for (int r = 0; r < kRows; ++r) {
    if (r > 0 && r % kRowsPerPage == 0) s << "SET PAGE\n";
    for (int c = 0; c < kColumns; ++c) {
      const std::string cell = c == 0 ? "Taxon " + std::to_string(r) : "V" + std::to_string((r * 7 + c * 13) % 1000);
      s << (c ? "\t" : "") << cell;
      t << r / kRowsPerPage + 1 << "," << r % kRowsPerPage + 1 << "," << c + 1 << "," << cell << "\n";
    }
    s << "\n";
  }
  // A4 with the margins of the typesetter (25/15 mm left/right, 20/15 mm top/bottom),
  // rows 5.5 mm high, eight equal columns, a rule under every row and between columns.
  std::ofstream(Folder() + "/table.R")
      << "t <- system.time({\n"
      << "d <- read.csv('" << Folder() << "/cells.csv', stringsAsFactors=FALSE)\n"
      << "pdf('" << Folder() << "/theirs.pdf', width=8.27, height=11.69)\npar(mar=c(0,0,0,0))\n"
      << "w <- 170 / 8\n"
      << "for (p in split(d, d$page)) {\n"
      << "  plot.new(); plot.window(c(0,210), c(297,0), xaxs='i', yaxs='i')\n"
      << "  n <- max(p$row)\n"
      << "  text(25 + (p$col - 1) * w + 0.5, 20 + (p$row - 1) * 5.5 + 2.75, p$label, adj=c(0,0.5), cex=0.83)\n"
      << "  y <- 20 + seq_len(n) * 5.5; segments(25, y, 195, y, lwd=0.85)\n"
      << "  x <- 25 + (1:7) * w; segments(x, 20, x, 20 + n * 5.5, lwd=0.85)\n"
      << "  rect(25, 20, 195, 20 + n * 5.5, lwd=0.85)\n"
      << "}\ndev.off()\n})\ncat(t[['elapsed']], '\\n')\n";
  return name;
}

void Prepare() {
  CreateErrorStack();
  ResetAllPageSettings();
  TableParams().LoadDefaults();
  PageSettings.showComments = false;
}

void BM_TableToWmf(benchmark::State &state) {
  Prepare();
  PageSettings.fileFormat = 1;
  const std::string file = Source();
  for (auto _ : state) {
    TypesetTable t;
    if (t.WriteAll(file, Folder() + "/ours.WMF", nullptr) != 0) state.SkipWithError("writing failed");
    state.counters["pages"] = t.pageCount;
  }
  ClearErrorStack();
}

// The same pages encoded as WMF in memory: the layout and the encoding without the file
// writes (the metafile writer syncs every page to disk before it takes its name).
void BM_TableToWmfBytes(benchmark::State &state) {
  Prepare();
  PageSettings.fileFormat = 1;
  const std::string file = Source();
  for (auto _ : state) {
    TypesetTable t;
    if (t.Read(file) != 0) state.SkipWithError("reading failed");
    size_t bytes = 0;
    for (int32_t p = 1; p <= t.pageCount; ++p) {
      vxgdi::Page page;
      t.DrawPage(page, p, true, false);
      page.mmWidth = 21000;
      page.mmHeight = 29700;
      std::vector<uint8_t> out;
      if (vxgdi::EncodePlaceableWmf(page, out) != 0) state.SkipWithError("encoding failed");
      bytes += out.size();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  }
  ClearErrorStack();
}

void BM_TableToHtml(benchmark::State &state) {
  Prepare();
  const std::string file = Source();
  for (auto _ : state) {
    TypesetTable t;
    if (t.Read(file) != 0 || t.WriteHtml(Folder() + "/ours.htm") != 0) state.SkipWithError("writing failed");
  }
  ClearErrorStack();
}

// R's own drawing time (reading the cells included) is the iteration's time.
void BM_RPdf(benchmark::State &state) {
  Source();
  for (auto _ : state) {
    std::string out;
    if (RunProgram({"/usr/bin/Rscript", Folder() + "/table.R"}, out) != 0) {
      state.SkipWithError("Rscript is not installed (r-base-core)");
      break;
    }
    state.SetIterationTime(std::atof(out.c_str()));
  }
}

}  // namespace

BENCHMARK(BM_TableToWmf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TableToWmfBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TableToHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Folder());  // the table, the cells and the pages written
  return 0;
}
