// The real chart windows (charts/win and the SVG window) installed for a test; the
// factories in place before are put back when it goes.
#pragma once
#include <array>

#include "chartapp/ChartRun.h"
#include "chartapp/win/PSvg.h"
#include "charts/win/ChartWindows.h"

class RealChartWindows {
 public:
  RealChartWindows() {
    for (int c = 0; c < kChartWindowClassCount; ++c) saved_[c] = GetChartWindowFactory(static_cast<ChartWindowClass>(c));
    InstallChartWindows();
    InstallSvgWindow();
  }
  ~RealChartWindows() {
    for (int c = 0; c < kChartWindowClassCount; ++c) SetChartWindowFactory(static_cast<ChartWindowClass>(c), saved_[c]);
  }
  RealChartWindows(const RealChartWindows &) = delete;
  RealChartWindows &operator=(const RealChartWindows &) = delete;

 private:
  std::array<ChartWindowFactory, kChartWindowClassCount> saved_{};
};
