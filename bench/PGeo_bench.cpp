// The stratigraphic section: a 200-page section (one column a page, 512 patterned layers,
// fossil symbols with abundance dots, 256 samples; the last page is the legend) drawn and
// written as 200 WMF and as 200 EMF files, beside R (r-base-core) drawing the same
// rectangles, lines, circles and texts as 200 pages on its pdf() device, timed inside R
// (BM_RPdf reports R's own elapsed time, and its CPU time as cpu_ms; without Rscript it is
// skipped). Goal: each of our writers at most as slow as R.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/PGeo.h"
#include "platform/gdi/VxGdi.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "tests/support/HSstr1_test_run.h"  // runs a program from an argument list

namespace {

// Draws one generated section in three ways and times them: all pages written as WMF, the same as
// EMF, and the same shapes drawn by R. Model() writes the parameter and section files, loads them
// and fixes the scale once; the benchmarks share that model and the global PageSettings. For R,
// DumpPages() redraws each page and turns its drawing records into CSV tables, and BM_RPdf()
// generates a script that reads them before its timer starts.
constexpr int kPages = 200;  // 199 section columns and the legend
constexpr double kMetresPerColumn = 20;

std::string Folder() {
  static std::string dir = [] {
    namespace fs = std::filesystem;
    std::string d = (fs::temp_directory_path() / "vx_geosection_bench").string();
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void Write(const std::string &name, const std::string &body) { std::ofstream(Folder() + "/" + name) << body; }

GeoSectionModel &Model() {
  static GeoSectionModel m = [] {
    GeoSectionModel g;
    CreateErrorStack();
    ResetAllPageSettings();
    GeoInitialValues();
    PageSettings.format = 2;  // A4
    PageSettings.topMargin = 30;
    GeoSection.colums = 1;
    GeoSection.backGroundColour = true;
    Write("PATTERN.PAR", "#\n0,0,100,0,1\n0,50,50,50,1\n#\n0,0,100,100,1\n#\n0,100,100,0,2\n50,0,50,100,1\n#\n20,20,80,20,1\n");
    std::string lith;
    // The second field cycles through 2, 3, 4, 1, which stays within the four # blocks written to
    // PATTERN.PAR; the colours are greys from 0x101010 to 0xC0C0C0.
    for (int i = 1; i <= 12; ++i) lith += "Rock " + IntStr(i) + "\t" + IntStr(i % 4 + 1) + "\t" + HexStr(i * 0x101010) + "\n";
    Write("LITHOL.PAR", lith);
    Write("BIOGENE.PAR", "#\nCIRCLE,0,0,1,100,100\n#\nGOTO,0,50\nLINE,100,50,2\nGOTO,50,0\nLINE,50,100,1\n#\nCIRCLE,20,20,1,80,80,1\n");
    // 199 columns of 20 m hold 3,980 m; shared among 512 layers and cut by 0.1 percent this is
    // about 7.7657 m each, 3,976 m in all. The cut keeps the rounded thicknesses from running over
    // into another column.
    const double thickness = (kPages - 1) * kMetresPerColumn / kGeoLayers * 0.999;
    std::string s = ";D: 7\nN;Benchmark section\n";
    // Layer 512 may only stand on the file's last line.
    auto layer = [&](int n) {
      s += "D;" + IntStr(n) + ";" + RealStr(thickness, -1, 4) + ";" + IntStr(n * 7 % 60) + ";" + HexStr(static_cast<int32_t>(int64_t{n} * 0x3F2F1F % 0xFFFFFF)) +
           ";" + IntStr(n % 5) + ";L" + IntStr(n) + "\n";
    };
    for (int n = 1; n < kGeoLayers; ++n) layer(n);
    for (int n = 1; n <= kGeoLayers; n += 2)
      s += "B;" + IntStr(n) + ";fauna\nO;" + IntStr(n) + ";1/" + IntStr(n % 9 + 1) + ",-2/3,3/" + IntStr(n % 5 + 1) + "\n";
    for (int i = 0; i < kGeoSamples; ++i) s += "S;P" + IntStr(i) + ";" + IntStr(i * 2 + 1) + ";0,5;2\n";
    layer(kGeoLayers);
    Write("SECTION.MVQ", s);
    g.sourceFile = Folder() + "/SECTION.MVQ";
    if (int32_t r = g.ReadChartData(); r != 0) {
      std::fprintf(stderr, "the section cannot be read: %d\n", r);
      std::abort();
    }
    ComputePageGeometry(false);
    GeoLayout l;
    ComputeGeoLayout(l);
    // The scale makes the available length of one column stand for 20 m. It needs the layout,
    // which is computed after the page geometry, so these steps keep their order.
    GeoSection.scale = l.avail / kMetresPerColumn;
    ClearErrorStack();
    return g;
  }();
  return m;
}

void WritePages(benchmark::State &state, int format) {
  GeoSectionModel &m = Model();
  PageSettings.fileFormat = format;
  ChartFiles.targetFile = Folder() + "/PROFIL.WMF";
  for (auto _ : state) {
    if (m.WriteAllPages() != 0) state.SkipWithError("writing failed");
  }
  state.counters["pages"] = m.pageCount;
  for (const std::string &f : m.writtenFiles) std::filesystem::remove(f);
}

void BM_GeoSectionWmf(benchmark::State &state) { WritePages(state, 1); }
void BM_GeoSectionEmf(benchmark::State &state) { WritePages(state, 0); }

// The pages' rectangles, lines, circles and texts as R reads them.
void DumpPages() {
  GeoSectionModel &m = Model();
  std::ofstream rects(Folder() + "/rects.csv"), lines(Folder() + "/lines.csv"), circles(Folder() + "/circles.csv"),
      texts(Folder() + "/texts.csv");
  rects << "p,x0,y0,x1,y1,col\n";
  lines << "p,x0,y0,x1,y1,lwd\n";
  circles << "p,x,y,r\n";
  texts << "p,x,y,t\n";
  // Page 1 is drawn once before pageCount is read, so the count does not depend on a writer
  // benchmark having run first.
  m.DrawSection("", false, 1);
  const int pages = m.pageCount;
  for (int p = 1; p <= pages; ++p) {
    m.DrawSection("", false, p);
    // Shape records do not carry their pen, brush or starting point, so position, fill and pen
    // width are tracked here and start afresh on each page.
    vxgdi::Point at{};
    int32_t fill = 0xFFFFFF, width = 1;
    for (const vxgdi::Record &r : m.lastPage->records) {
      if (const auto *b = std::get_if<vxgdi::RecBrush>(&r)) fill = b->brush.colour;
      else if (const auto *pen = std::get_if<vxgdi::RecPen>(&r)) width = pen->pen.width;
      else if (const auto *mv = std::get_if<vxgdi::RecMoveTo>(&r)) at = mv->p;
      else if (const auto *t = std::get_if<vxgdi::RecLineTo>(&r)) {
        lines << p << "," << at.x << "," << at.y << "," << t->p.x << "," << t->p.y << "," << width << "\n";
        // The end of a line is the start of the next: a move to 10,10 and lines to 50,10 and 50,40
        // give the rows 10,10,50,10 and 50,10,50,40.
        at = t->p;
      } else if (const auto *rc = std::get_if<vxgdi::RecRectangle>(&r)) {
        rects << p << "," << rc->r.left << "," << rc->r.top << "," << rc->r.right << "," << rc->r.bottom << "," << fill
              << "\n";
      } else if (const auto *e = std::get_if<vxgdi::RecEllipse>(&r)) {
        circles << p << "," << (e->r.left + e->r.right) / 2 << "," << (e->r.top + e->r.bottom) / 2 << ","
                << (e->r.right - e->r.left) / 2 << "\n";
      } else if (const auto *tx = std::get_if<vxgdi::RecText>(&r)) {
        std::string s = tx->text;
        // The rows are written unquoted, so a comma or quote inside a text would upset the columns
        // in read.csv.
        for (char &c : s)
          if (c == ',' || c == '"') c = ' ';
        texts << p << "," << tx->p.x << "," << tx->p.y << "," << s << "\n";
      }
    }
  }
}

void BM_RPdf(benchmark::State &state) {
  DumpPages();
  const std::string d = Folder();
  const std::string script = d + "/geo.R";
  std::ofstream s(script);
  // %% and %/% are R's modulo and integer division and pass through the stream as they stand. They
  // split a colour with red in its lowest byte, so 255 becomes pure red. Splitting by a factor
  // with levels 1 to P keeps an empty entry for a page without a given shape, so the page number
  // stays a valid index.
  s << "rd <- function(n) read.csv(file.path('" << d << "', n), stringsAsFactors=FALSE)\n"
    << "R <- rd('rects.csv'); L <- rd('lines.csv'); C <- rd('circles.csv'); X <- rd('texts.csv')\n"
    << "R$fill <- rgb(R$col %% 256, (R$col %/% 256) %% 256, R$col %/% 65536, maxColorValue=255)\n"
    << "P <- " << kPages << "\n"
    << "Rs <- split(R, factor(R$p, levels=1:P)); Ls <- split(L, factor(L$p, levels=1:P))\n"
    << "Cs <- split(C, factor(C$p, levels=1:P)); Xs <- split(X, factor(X$p, levels=1:P))\n"
    << "t <- system.time({\n"
    << " pdf(file='" << d << "/r.pdf', width=8.27, height=11.69)\n"
    << " par(mar=c(0,0,0,0))\n"
    << " for (p in 1:P) {\n"
    << "  plot.new(); plot.window(xlim=c(0,2100), ylim=c(2970,0), xaxs='i', yaxs='i')\n"
    << "  r <- Rs[[p]]; if (nrow(r)) rect(r$x0, r$y1, r$x1, r$y0, col=r$fill)\n"
    << "  l <- Ls[[p]]; if (nrow(l)) segments(l$x0, l$y0, l$x1, l$y1, lwd=l$lwd/3)\n"
    << "  c <- Cs[[p]]; if (nrow(c)) symbols(c$x, c$y, circles=pmax(c$r, 1), inches=FALSE, add=TRUE, bg='white')\n"
    << "  x <- Xs[[p]]; if (nrow(x)) text(x$x, x$y, x$t, adj=c(0,1), cex=0.7)\n"
    << " }\n"
    << " dev.off()\n"
    << "})\n"
    << "cat(t[['elapsed']], t[['user.self']] + t[['sys.self']], nrow(R), nrow(L), nrow(C), nrow(X))\n";
  s.close();
  double cpu = 0;
  for (auto _ : state) {
    std::string out;
    if (RunProgram({"/usr/bin/Rscript", "--vanilla", script}, out) != 0) {
      state.SkipWithError("Rscript is not installed (r-base-core)");
      break;
    }
    // The numbers are parsed in the order of the script's cat call: elapsed, CPU seconds, then the
    // four row counts. Each strtod leaves rest just behind its number, so a change on either side
    // needs the same change on the other.
    char *rest = nullptr;
    state.SetIterationTime(std::strtod(out.c_str(), &rest));
    cpu += std::strtod(rest, &rest);
    state.counters["rects"] = std::strtod(rest, &rest);
    state.counters["lines"] = std::strtod(rest, &rest);
    state.counters["circles"] = std::strtod(rest, &rest);
    state.counters["texts"] = std::strtod(rest, &rest);
  }
  // Seconds summed over the iterations become a mean in milliseconds: 1.5 s and 1.7 s give 1600.
  if (state.iterations() > 0) state.counters["cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_GeoSectionWmf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeoSectionEmf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RPdf)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
