// The SVG converter on a generated drawing of 20,000 shapes and texts (rects, circles,
// lines and texts, one element a line), written as WMF and as EMF, beside rsvg-convert
// (librsvg2-bin) turning the same file into PDF and PNG. The *Empty runs take an SVG
// without elements: our start-up against the peer's process start. The *Tspans runs take
// one text of 20,000 tspan pieces (coloured in turn, as editors write a text of words):
// its time grows with the pieces, as the peer's does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "chartapp/SvgConvert.h"
#include "charts/HGrafikLib1.h"
#include "support/hserr2.h"
#include "tests/support/HSstr1_test_run.h"  // runs a program from an argument list

namespace {
namespace fs = std::filesystem;

// Times ConvertSvg on generated drawings and lets rsvg-convert work on the same files. Drawing,
// TextOfPieces and TranslucentDots write an SVG into one temporary folder and return its path; a
// drawing already there is reused, so both converters read the same bytes. ConvertFile runs inside
// this process after resetting the global page and SVG settings, while RsvgFile starts a new child
// process for each iteration. The BM_ functions only pair a generator with a converter and an
// output format.
constexpr int kElements = 20000;

// The lambda runs once per process, on the first call. It empties the folder first, because the
// generators keep any file they find there and would otherwise time drawings left by an earlier
// run.
std::string Folder() {
  static std::string dir = [] {
    std::string d = (fs::temp_directory_path() / "vx_svg_bench").string();
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Drawing indexes this table with i % 6, so the modulus must follow the number of entries. The
// other two generators use i % 2 and so alternate between the first two colours.
const char *kColours[] = {"red", "rgb(0,128,255)", "DarkSlateGrey", "gold", "rgb(10,200,30)", "navy"};

// Everything derives from the index, so the drawing is the same in every run. Element 7, for
// example, is a text (7 % 4 = 3) in colour 1 at x = 259 % 190 = 69, y = 371 % 280 + 4 = 95, with
// font size 7. With 0 elements only the svg element itself is written.
std::string Drawing(int elements) {
  const std::string name = Folder() + "/drawing" + std::to_string(elements) + ".svg";
  if (fs::exists(name)) return name;
  std::ofstream s(name);
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\">\n";
  for (int i = 0; i < elements; ++i) {
    // The moduli keep the starting points inside the 210 x 297 view box. Both multipliers share no
    // factor with their modulus, so all positions of each axis are used before they repeat.
    const int x = (i * 37) % 190, y = (i * 53) % 280;
    const char *c = kColours[i % 6];
    switch (i % 4) {
      case 0:
        s << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << 5 + i % 15 << "\" height=\"" << 3 + i % 9
          << "\" fill=\"" << c << "\" stroke=\"black\" stroke-width=\"0.2\"/>\n";
        break;
      case 1:
        s << "<circle cx=\"" << x + 5 << "\" cy=\"" << y + 5 << "\" r=\"" << 1 + i % 6 << "\" fill=\"" << c
          << "\" stroke=\"none\"/>\n";
        break;
      case 2:
        // The right end wraps at the page edge: a line from x = 185 ends at 215 % 210 = 5 and runs
        // back across the page.
        s << "<line x1=\"" << x << "\" y1=\"" << y << "\" x2=\"" << (x + 30) % 210 << "\" y2=\"" << (y + 17) % 297
          << "\" stroke=\"" << c << "\" stroke-width=\"0.5\"/>\n";
        break;
      default:
        s << "<text x=\"" << x << "\" y=\"" << y + 4 << "\" font-size=\"" << 6 + i % 6
          << "\" font-family=\"Arial\" fill=\"" << c << "\" text-anchor=\"middle\">Taxon " << i << "</text>\n";
        break;
    }
  }
  s << "</svg>\n";
  return name;
}

constexpr int kPieces = 20000;

std::string TextOfPieces(int pieces) {
  const std::string name = Folder() + "/pieces" + std::to_string(pieces) + ".svg";
  if (fs::exists(name)) return name;
  std::ofstream s(name);
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\">\n"
    << "<text x=\"10\" y=\"20\" font-size=\"4\">";
  // Neighbouring pieces never have the same colour, so each tspan is a change of fill and not a
  // continuation of the one before.
  for (int i = 0; i < pieces; ++i) s << "<tspan fill=\"" << kColours[i % 2] << "\">w" << i % 10 << " </tspan>";
  s << "</text>\n</svg>\n";
  return name;
}

// A scatter of translucent dots, as plotting programs write one: each dot is looked up
// against the shapes below it.
std::string TranslucentDots(int dots) {
  // The white rectangle covers the page, so even the first dot has a shape below it. Dot 7 gets cx
  // = 259 % 200 + 5 = 64 with the digit 7 after the point, that is 64.7, and cy = 99.
  const std::string name = Folder() + "/dots" + std::to_string(dots) + ".svg";
  if (fs::exists(name)) return name;
  std::ofstream s(name);
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\">\n"
    << "<rect width=\"210\" height=\"297\" fill=\"white\"/>\n";
  for (int i = 0; i < dots; ++i)
    s << "<circle cx=\"" << (i * 37) % 200 + 5 << "." << i % 10 << "\" cy=\"" << (i * 53) % 280 + 8
      << "\" r=\"1.5\" fill=\"" << kColours[i % 2] << "\" fill-opacity=\"0.4\"/>\n";
  s << "</svg>\n";
  return name;
}

void ConvertFile(benchmark::State &state, bool emf, const std::string &svg) {
  CreateErrorStack();
  ResetAllPageSettings();
  ResetSvgSettings();
  // Set after the resets, so that they cannot undo the choice between WMF and EMF.
  PageSettings.enhancedWmf = emf;
  ChartFiles.targetFile = Folder() + "/ours.WMF";
  for (auto _ : state) {
    // A new page for each iteration keeps the records of one conversion from adding to the next;
    // building and freeing it is part of the measured time.
    vxgdi::Page page;
    if (ConvertSvg(svg, true, page) != 0) state.SkipWithError("conversion failed");
    // Overwritten in each iteration, so the report shows the record count of the last conversion.
    state.counters["records"] = static_cast<double>(page.records.size());
  }
  ClearErrorStack();
}

// The drawing is generated while the argument is evaluated, before the timed loop starts.
void Convert(benchmark::State &state, bool emf, int elements) { ConvertFile(state, emf, Drawing(elements)); }

void RsvgFile(benchmark::State &state, const char *format, const std::string &svg) {
  // The format serves both as the -f argument and as the file extension, so PDF and PNG runs write
  // different files.
  const std::string out = Folder() + "/theirs." + format;
  for (auto _ : state) {
    std::string text;
    if (RunProgram({"/usr/bin/rsvg-convert", "-f", format, "-o", out, svg}, text) != 0) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("rsvg-convert is not installed (librsvg2-bin)");
      break;
    }
  }
}

void Rsvg(benchmark::State &state, const char *format, int elements) { RsvgFile(state, format, Drawing(elements)); }

void BM_SvgToWmf(benchmark::State &state) { Convert(state, false, kElements); }
void BM_SvgToEmf(benchmark::State &state) { Convert(state, true, kElements); }
void BM_RsvgPdf(benchmark::State &state) { Rsvg(state, "pdf", kElements); }
void BM_RsvgPng(benchmark::State &state) { Rsvg(state, "png", kElements); }
void BM_SvgToWmfEmpty(benchmark::State &state) { Convert(state, false, 0); }
void BM_RsvgPdfEmpty(benchmark::State &state) { Rsvg(state, "pdf", 0); }
void BM_SvgTspansToWmf(benchmark::State &state) { ConvertFile(state, false, TextOfPieces(kPieces)); }
void BM_RsvgTspansPdf(benchmark::State &state) { RsvgFile(state, "pdf", TextOfPieces(kPieces)); }
void BM_SvgTranslucentDotsToWmf(benchmark::State &state) { ConvertFile(state, false, TranslucentDots(kElements)); }
void BM_RsvgTranslucentDotsPdf(benchmark::State &state) { RsvgFile(state, "pdf", TranslucentDots(kElements)); }
}  // namespace

// Real time matters for the peer: the work of rsvg-convert happens in a child process and would
// hardly show in this process's own CPU time.
BENCHMARK(BM_SvgToWmf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SvgToEmf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RsvgPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RsvgPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SvgToWmfEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RsvgPdfEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SvgTspansToWmf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RsvgTspansPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SvgTranslucentDotsToWmf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RsvgTranslucentDotsPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
