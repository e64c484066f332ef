// The bar chart drawing 2,500 ranges against a 40-column scale at 50 records a page (50
// pages) and writing every page as WMF and as EMF, beside R drawing the same pages on its
// pdf() device (fixture and peer in PChart3b_bench.h; printing to PDF is in win/).
#include "bench/PChart3b_bench.h"

namespace {
using namespace barbench;

void WritePages(benchmark::State &state, int format) {
  BarChartModel &m = Model();
  PageSettings.fileFormat = format;
  ChartFiles.targetFile = Folder() + "/chart.WMF";
  for (auto _ : state) {
    if (m.DrawChart(-1, true, false) != 0) state.SkipWithError("writing failed");
  }
  state.counters["pages"] = m.chartPageCount;
}

void BM_BarChartWmf(benchmark::State &state) { WritePages(state, 1); }
void BM_BarChartEmf(benchmark::State &state) { WritePages(state, 0); }
}  // namespace

BENCHMARK(BM_BarChartWmf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChartEmf)->Unit(benchmark::kMillisecond);
BENCHMARK(barbench::BM_RPdf)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
