// The one entry that starts a chart: reads the chart data file's ";D:" line, fills the
// chart run's file names and hands the run to the window of its kind.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t kChartRunOpen = 69010100;        // passed on with the open error
constexpr int32_t kChartRunNoDescriptor = 69010201;
constexpr int32_t kChartRunKindNoNumber = 69010301;
constexpr int32_t kChartRunNoMatrixFile = 69010401;
constexpr int32_t kChartRunNoSecondFile = 69010501;
constexpr int32_t kChartRunNoRasterFile = 69010601;
constexpr int32_t kChartRunNoWindow = 69010701;   // a kind whose window is not built

// True in MGraph2's build: .SVG and .WMF names make kinds 32 and 34 without reading.
extern bool ChartRunInMGraph2;

// Opens the chart window of a kind (the file names are in ChartFiles). Returns 0 or an
// error id it pushed. The default, with no windows linked, pushes kNoWindow.
using ChartWindowFn = int32_t (*)(int kind, void *caller, const std::string &fileName, bool batch);
extern ChartWindowFn ChartWindowHook;

// Kind numbers that name a chart.
bool IsChartKind(int kind);

int32_t RunChartFile(void *caller, const std::string &fileName, bool batch);
