// The vector drawing on a generated file of 100,000 lines in 50 pages (moves, lines,
// rectangles, filled rectangles, circles and texts), read and written as WMF and as EMF
// pages, beside R (r-base-core) reading the same shapes from a table and drawing them on its
// pdf() device, timed inside R (the R process start is not counted): once with one call a
// kind of shape and page, once with one call a shape.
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
// The same colours for R (the hexadecimal one is read blue-green-red: red).
const char *kRColours[] = {"red", "red", "darkslategrey", "gold", "navy", "#00FF00"};

// The drawing, and the same shapes as a table that R reads and draws page by page: R's
// side parses a text file and draws, as ours does. (A script of one R call per line
// spends minutes in R's parser alone, so the shapes come as data.)
std::string Drawing() {
  const std::string name = Folder() + "/drawing.txt";
  if (fs::exists(name)) return name;
  std::ofstream s(name), t(Folder() + "/shapes.csv");
  t << "page,kind,x,y,a,b,col,label\n";
  const int perPage = kLines / kPages;
  int line = 0;
  for (int p = 1; p <= kPages && line < kLines; ++p) {
    if (p > 1) s << "PAGE\n", ++line;
    for (int i = 0; i < perPage - 1 && line < kLines; i += 2, line += 2) {
      const int x = (i * 37) % 190, y = (i * 53) % 280;
      const char *c = kColours[i % 6], *rc = kRColours[i % 6];
      s << "GOTO\t" << x << "," << y << "\n";
      t << p << ",";
      switch ((i / 2) % 4) {
        case 0:
          s << "LINE\t" << x + 20 << "," << y + 7 << ",0.3," << c << "\n";
          t << "line," << x << "," << y << "," << x + 20 << "," << y + 7 << "," << rc << ",\n";
          break;
        case 1:
          s << "FILL\t" << 5 + i % 15 << "," << 3 + i % 9 << ",0.2,black," << c << "\n";
          t << "fill," << x << "," << y << "," << x + 5 + i % 15 << "," << y + 3 + i % 9 << "," << rc << ",\n";
          break;
        case 2:
          s << "CIRCLE\t" << 1 + i % 6 << ",0.2,black," << c << "\n";
          t << "circle," << x << "," << y << "," << 1 + i % 6 << ",0," << rc << ",\n";
          break;
        default:
          s << "TEXT\tTaxon " << i << "," << 6 + i % 6 << "\n";
          t << "text," << x << "," << y << "," << (6 + i % 6) / 12.0 << ",0,black,Taxon " << i << "\n";
          break;
      }
    }
  }
  // Vectorised: one call a kind and page.
  std::ofstream(Folder() + "/vectorised.R")
      << "t <- system.time({\n"
      << "d <- read.csv('" << Folder() << "/shapes.csv', stringsAsFactors=FALSE)\n"
      << "pdf('" << Folder() << "/theirs.pdf', width=8.27, height=11.69)\npar(mar=c(0,0,0,0))\n"
      << "for (p in split(d, d$page)) {\n"
      << "  plot.new(); plot.window(c(0,210), c(297,0), xaxs='i', yaxs='i')\n"
      << "  k <- p[p$kind == 'line', ]; segments(k$x, k$y, k$a, k$b, col=k$col, lwd=0.85)\n"
      << "  k <- p[p$kind == 'fill', ]; rect(k$x, k$y, k$a, k$b, col=k$col, lwd=0.57)\n"
      << "  k <- p[p$kind == 'circle', ]; symbols(k$x, k$y, circles=k$a, inches=FALSE, add=TRUE, bg=k$col, lwd=0.57)\n"
      << "  k <- p[p$kind == 'text', ]; text(k$x, k$y, k$label, adj=c(0,1), cex=k$a)\n"
      << "}\ndev.off()\n})\ncat(t[['elapsed']], '\\n')\n";
  // One call a shape, in the drawing's order, as a line of the drawing is drawn.
  std::ofstream(Folder() + "/per_shape.R")
      << "t <- system.time({\n"
      << "d <- read.csv('" << Folder() << "/shapes.csv', stringsAsFactors=FALSE)\n"
      << "pdf('" << Folder() << "/theirs1.pdf', width=8.27, height=11.69)\npar(mar=c(0,0,0,0))\n"
      << "page <- 0\n"
      << "for (i in seq_len(nrow(d))) {\n"
      << "  if (d$page[i] != page) { page <- d$page[i]; plot.new(); plot.window(c(0,210), c(297,0), xaxs='i', yaxs='i') }\n"
      << "  x <- d$x[i]; y <- d$y[i]; a <- d$a[i]; b <- d$b[i]; col <- d$col[i]\n"
      << "  switch(d$kind[i],\n"
      << "    line = segments(x, y, a, b, col=col, lwd=0.85),\n"
      << "    fill = rect(x, y, a, b, col=col, lwd=0.57),\n"
      << "    circle = symbols(x, y, circles=a, inches=FALSE, add=TRUE, bg=col, lwd=0.57),\n"
      << "    text = text(x, y, d$label[i], adj=c(0,1), cex=a))\n"
      << "}\ndev.off()\n})\ncat(t[['elapsed']], '\\n')\n";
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

// R's own drawing time (reading the table included) is the iteration's time.
void R(benchmark::State &state, const char *script) {
  Drawing();
  for (auto _ : state) {
    std::string out;
    if (RunProgram({"/usr/bin/Rscript", Folder() + "/" + script}, out) != 0) {
      state.SkipWithError("Rscript is not installed (r-base-core)");
      break;
    }
    state.SetIterationTime(std::atof(out.c_str()));
  }
}

void BM_VectorToWmf(benchmark::State &state) { Ours(state, false); }
void BM_VectorToEmf(benchmark::State &state) { Ours(state, true); }
void BM_RPdf(benchmark::State &state) { R(state, "vectorised.R"); }
void BM_RPdfPerShape(benchmark::State &state) { R(state, "per_shape.R"); }
}  // namespace

BENCHMARK(BM_VectorToWmf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VectorToEmf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_RPdfPerShape)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Folder());  // the drawing, the table and the pages written
  return 0;
}
