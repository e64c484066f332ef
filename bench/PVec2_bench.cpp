// The vector drawing on a generated file of 100,000 lines in 50 pages (moves, lines,
// rectangles, filled rectangles, circles and texts), read and written as WMF and as EMF
// pages, beside R (r-base-core) drawing the same shapes on its pdf() device, timed inside R
// (the R process start is not counted).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/PVec2.h"
#include "support/hserr2.h"
#include "tests/support/HSstr1_test_run.h"  // runs a program from an argument list

namespace {
namespace fs = std::filesystem;

constexpr int kLines = 100000, kPages = 50;

std::string Folder() {
  static std::string dir = [] {
    std::string d = (fs::temp_directory_path() / "vx_vec_bench").string();
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

const char *kColours[] = {"red", "0000FF", "DarkSlateGrey", "gold", "navy", "lime"};

// The drawing, and the same shapes as an R script that prints its drawing time.
std::string Drawing() {
  const std::string name = Folder() + "/drawing.txt";
  if (fs::exists(name)) return name;
  std::ofstream s(name), r(Folder() + "/drawing.R");
  r << "t <- system.time({\npdf('" << Folder() << "/theirs.pdf', width=8.27, height=11.69)\n"
    << "par(mar=c(0,0,0,0))\n";
  const int perPage = kLines / kPages;
  int line = 0;
  for (int p = 1; p <= kPages && line < kLines; ++p) {
    if (p > 1) s << "PAGE\n", ++line;
    r << "plot.new(); plot.window(c(0,210), c(297,0), xaxs='i', yaxs='i')\n";
    for (int i = 0; i < perPage - 1 && line < kLines; i += 2, line += 2) {
      const int x = (i * 37) % 190, y = (i * 53) % 280;
      const char *c = kColours[i % 6];
      s << "GOTO\t" << x << "," << y << "\n";
      switch ((i / 2) % 4) {
        case 0:
          s << "LINE\t" << x + 20 << "," << y + 7 << ",0.3," << c << "\n";
          r << "segments(" << x << "," << y << "," << x + 20 << "," << y + 7 << ",lwd=0.85)\n";
          break;
        case 1:
          s << "FILL\t" << 5 + i % 15 << "," << 3 + i % 9 << ",0.2,black," << c << "\n";
          r << "rect(" << x << "," << y << "," << x + 5 + i % 15 << "," << y + 3 + i % 9 << ",col='gold')\n";
          break;
        case 2:
          s << "CIRCLE\t" << 1 + i % 6 << ",0.2,black," << c << "\n";
          r << "symbols(" << x << "," << y << ",circles=" << 1 + i % 6 << ",inches=FALSE,add=TRUE,bg='gold')\n";
          break;
        default:
          s << "TEXT\tTaxon " << i << "," << 6 + i % 6 << "\n";
          r << "text(" << x << "," << y << ",'Taxon " << i << "',adj=c(0,1),cex=" << (6 + i % 6) / 12.0 << ")\n";
          break;
      }
    }
  }
  r << "dev.off()\n})\ncat(t[['elapsed']], '\\n')\n";
  return name;
}

void Ours(benchmark::State &state, bool emf) {
  CreateErrorStack();
  ResetAllPageSettings();
  PageSettings.fileFormat = emf ? 0 : 1;
  const std::string file = Drawing();
  for (auto _ : state) {
    VectorDrawing d;
    if (d.Read(file) != 0 || d.WritePages(Folder() + "/ours.WMF") != 0) state.SkipWithError("drawing failed");
    state.counters["pages"] = d.pageCount;
  }
  ClearErrorStack();
}

// R's own drawing time is the iteration's time.
void R(benchmark::State &state) {
  Drawing();
  for (auto _ : state) {
    std::string out;
    if (RunProgram({"/usr/bin/Rscript", Folder() + "/drawing.R"}, out) != 0) {
      state.SkipWithError("Rscript is not installed (r-base-core)");
      break;
    }
    state.SetIterationTime(std::atof(out.c_str()));
  }
}

void BM_VectorToWmf(benchmark::State &state) { Ours(state, false); }
void BM_VectorToEmf(benchmark::State &state) { Ours(state, true); }
void BM_RPdf(benchmark::State &state) { R(state); }
}  // namespace

BENCHMARK(BM_VectorToWmf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VectorToEmf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_MAIN();
