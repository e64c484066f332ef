// Figure plates beside ImageMagick: 50 figures from 4000 x 3000 JPEG photographs, each
// scaled into a 1000-pixel square with frame, letter box, scale bar and label, written as
// JPEG (quality 90). Our side reads the figure file and draws and writes every figure as
// the window's write button does; convert makes the same plates from the same files.
// Runs on Qt's offscreen platform.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "charts/HGrafikLib1.h"
#include "charts/PFig.h"
#include "platform/gdi/VxPicture.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/hserr2.h"
#include "tests/support/HSstr1_test_run.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFigures = 50, kSources = 5, kPreview = 1000;

const fs::path &Dir() {
  static const fs::path d = [] {
    fs::path p = fs::temp_directory_path() / ("vx_fig_bench_" + std::to_string(::getpid()));
    fs::create_directories(p / "ours");
    fs::create_directories(p / "peer");
    return p;
  }();
  return d;
}

// Photographs: gradients with grain, so the coder has real work.
std::vector<std::string> Sources() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int k = 0; k < kSources; ++k) {
      vxgdi::Picture p;
      p.width = 4000;
      p.height = 3000;
      p.pixels.resize(static_cast<size_t>(p.width) * p.height);
      uint32_t seed = 7u + static_cast<uint32_t>(k);
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          seed = seed * 1664525u + 1013904223u;
          const uint32_t g = (seed >> 27) & 15;
          p.pixels[static_cast<size_t>(y) * p.width + x] = 0xFF000000u | ((x / 16 + g + k * 40) & 255) << 16 |
                                                           ((y / 12 + g) & 255) << 8 | (((x + y) / 28 + g) & 255);
        }
      n.push_back((Dir() / ("P" + std::to_string(k) + ".JPG")).string());
      vxgdi::WriteJpegFile(p, 90, n.back());
    }
    return n;
  }();
  return names;
}

std::string FigureFile() {
  const std::string name = (Dir() / "PLATE.MVQ").string();
  std::ofstream f(name, std::ios::binary);
  f << "S\t50\nF\t0.3\n";
  for (int i = 0; i < kFigures; ++i)
    f << "Q\t" << Sources()[i % kSources] << "\n4\t" << static_cast<char>('A' + i % 26) << "\n1\t10 mm\n2\t10\nZ\t"
      << (Dir() / "ours" / ("F" + std::to_string(i))).string() << "\n";
  return name;
}

void BM_FigurePlates(benchmark::State &state) {
  CreateErrorStack();
  FigureInitialValues();
  Figure.textBarColour = 0xFFFFFF;
  PageSettings.jpgQuality = 90;
  FigureComposer m;
  m.sourceFile = FigureFile();
  for (auto _ : state) {
    if (m.ReadFigureFile() != 0) {
      state.SkipWithError("figure file");
      return;
    }
    for (int i = 1; i <= m.count; ++i) {
      m.SelectImage(i);
      FigureDrawing d;
      if (m.DrawFigure(kPreview, kPreview, d) != 0 ||
          SavePageImage(*d.page, ChartFiles.targetFile, d.outWidth, d.outHeight, PageImageKind::Jpeg, 90) != 0) {
        state.SkipWithError("figure not written");
        return;
      }
    }
    for (auto &e : fs::directory_iterator(Dir() / "ours")) fs::remove(e.path());  // no "_" names next time
  }
  state.counters["figures"] = kFigures;
}

// The same plates with ImageMagick, one convert per figure (page 50 mm = 1000 px, 20 px a mm);
// the size hint lets libjpeg decode at the largest reduced scale that still covers the plate.
void BM_ImageMagickPlates(benchmark::State &state) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFigures; ++i) {
      const std::string letter(1, static_cast<char>('A' + i % 26));
      std::string out;
      RunProgram({"/usr/bin/convert", "-define", "jpeg:size=1000x1000", Sources()[i % kSources], "-resize", "1000x1000!", "-fill", "none", "-stroke",
                  "black", "-strokewidth", "6", "-draw", "rectangle 3,3 996,996", "-stroke", "white",
                  "-strokewidth", "1", "-fill", "white", "-draw", "rectangle 920,880 1000,1000", "-fill", "black",
                  "-draw", "rectangle 40,880 240,960", "-stroke", "none", "-pointsize", "20", "-fill", "black",
                  "-annotate", "+940+960", letter, "-fill", "white", "-annotate", "+110+930", "10 mm", "-quality",
                  "90", (Dir() / "peer" / ("F" + std::to_string(i) + ".JPG")).string()},
                 out);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["figures"] = kFigures;
}

}  // namespace

// ImageMagick first and last, so that a change of load during the run shows.
BENCHMARK(BM_ImageMagickPlates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FigurePlates)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImageMagickPlates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) {
    const std::string cfg = std::string("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/screen-1600x1200.json";
    setenv("QT_QPA_PLATFORM", cfg.c_str(), 1);
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Dir(), ec);
  return 0;
}
