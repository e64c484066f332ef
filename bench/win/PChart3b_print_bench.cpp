// The bar chart's 50 pages (fixture in ../PChart3b_bench.h) drawn and printed to a PDF file
// through the window's print path, beside R drawing the same pages on its pdf() device.
// Runs on Qt's offscreen platform.
#include <QApplication>
#include <QPageSize>
#include <QPrinter>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/PChart3b_bench.h"
#include "charts/win/PChart3b.h"

namespace {
using namespace barbench;

void BM_BarChartPdf(benchmark::State &state) {
  BarChartModel &m = Model();
  const std::string out = Folder() + "/chart.pdf";
  m.DrawChart(1, false, false);  // the window shows page 1 first, which counts the pages
  for (auto _ : state) {
    // A new job each time, as the window makes one for each print.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(out));
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (int32_t r = PrintBarChart(m, printer, "chart")) {
      state.SkipWithError(("printing failed: " + std::to_string(r)).c_str());
      return;
    }
  }
  state.counters["pages"] = m.chartPageCount;
  state.counters["pdf_KB"] = static_cast<double>(std::filesystem::file_size(out)) / 1024.0;
}
}  // namespace

// R first and last, so that a change of load during the run shows.
BENCHMARK(barbench::BM_RPdf)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChartPdf)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) {
    const std::string cfg = std::string("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/screen-1600x1200.json";
    setenv("QT_QPA_PLATFORM", cfg.c_str(), 1);
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
