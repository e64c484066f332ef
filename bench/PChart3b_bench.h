// The bar chart benchmarks' fixture and their peer: 2,500 ranges against a 40-column scale
// at 50 records a page (50 pages), and R (r-base-core) drawing the same rectangles, texts
// and column lines as 50 pages on its pdf() device, timed inside R (BM_RPdf reports R's own
// elapsed time, and its CPU time as cpu_ms; without Rscript it is skipped). Shared by the
// benchmarks that write the pages as metafiles and the one that prints them to PDF.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "charts/BarChartParams.h"
#include "charts/HGrafikLib1.h"
#include "charts/PChart3b.h"
#include "support/hserr2.h"
#include "tests/support/HSstr1_test_run.h"  // runs a program from an argument list

namespace barbench {

constexpr int kRanges = 2500, kColumns = 40, kPerPage = 50;

inline std::string Folder() {
  static std::string dir = [] {
    namespace fs = std::filesystem;
    std::string d = (fs::temp_directory_path() / "vx_barchart_bench").string();
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The value of range i: start and end within 0..400 (ten units a column).
inline int Start(int i) { return (i * 37) % 300; }
inline int End(int i) { return Start(i) + 20 + (i * 13) % 80; }

inline BarChartModel &Model() {
  static BarChartModel m = [] {
    BarChartModel b;
    CreateErrorStack();
    ResetAllPageSettings();
    BarChartParams().LoadDefaults();
    std::ofstream r(Folder() + "/scale.psc");
    for (int c = 0; c < kColumns; ++c) r << "Unit " << c << "," << c * 10 << "\n";
    r << ";\n";
    std::ofstream d(Folder() + "/ranges.dat");
    d << ";D:1,BENCH.CFG,scale.psc\n#LinesPerPage\t" << kPerPage + 1 << "\n";
    for (int i = 0; i < kRanges; ++i) d << "Taxon " << i << "\t" << Start(i) << "\t" << End(i) << "\t" << (i * 4099) % 0xFFFFFF << "\n";
    d.close();
    b.rasterFileName = Folder() + "/scale.psc";
    b.dataFileName = Folder() + "/ranges.dat";
    b.LoadChartData();
    ClearErrorStack();
    return b;
  }();
  return m;
}

// The same page content in R: per page 50 filled rectangles and their legend texts, 40
// column lines with their names, on an A4 pdf() device; only the drawing is timed.
inline void BM_RPdf(benchmark::State &state) {
  const std::string script = Folder() + "/bars.R";
  std::ofstream s(script);
  s << "n <- " << kRanges << "; per <- " << kPerPage << "; cols <- " << kColumns << "\n"
    << "i <- 0:(n-1); st <- (i*37) %% 300; en <- st + 20 + (i*13) %% 80\n"
    << "col <- (i*4099) %% 16777215\n"
    << "rgbc <- rgb(col %% 256, (col %/% 256) %% 256, col %/% 65536, maxColorValue=255)\n"
    << "t <- system.time({\n"
    << " pdf(file='" << Folder() << "/r.pdf', width=8.27, height=11.69)\n"
    << " par(mar=c(0,0,0,0))\n"
    << " for (p in 0:(n/per-1)) {\n"
    << "  plot.new(); plot.window(xlim=c(-130,400), ylim=c(per+1,0), xaxs='i', yaxs='i')\n"
    << "  cx <- (0:(cols-1))*10; segments(cx, 0, cx, per+1, lwd=0.5)\n"
    << "  text(cx, 0.5, paste('Unit', 0:(cols-1)), adj=0, cex=0.5)\n"
    << "  k <- p*per + 1:per; r <- 1:per\n"
    << "  rect(st[k], r+0.4, en[k], r+0.6, col=rgbc[k], border=NA)\n"
    << "  text(-125, r+0.5, paste('Taxon', k-1), adj=0, cex=0.6)\n"
    << " }\n"
    << " dev.off()\n"
    << "})\n"
    << "cat(t[['elapsed']], t[['user.self']] + t[['sys.self']])\n";
  s.close();
  double cpu = 0;
  for (auto _ : state) {
    std::string out;
    if (RunProgram({"/usr/bin/Rscript", "--vanilla", script}, out) != 0) {
      state.SkipWithError("Rscript is not installed (r-base-core)");
      break;
    }
    char *rest = nullptr;
    state.SetIterationTime(std::strtod(out.c_str(), &rest));
    cpu += std::strtod(rest, nullptr);
  }
  // R's own CPU time of the drawing, to compare with ours on a loaded machine.
  if (state.iterations() > 0) state.counters["cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
}

}  // namespace barbench
