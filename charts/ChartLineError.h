// How every chart reader tells a fault in one line of a chart data file or of a file it
// names: the kind, the line number and the line, so a user finds the line at once.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// "Chart kind 3, line 4: DATA;a;b;c"; with a file (a raster, scale or list file the chart
// names) "Chart kind 1, BEDS.PSC line 3: ..." (the file's name without its folder). The line is cut to fit an error's extra text.
std::string ChartLineErrorText(int kind, int32_t lineNo, std::string_view line, std::string_view file = {});

// Pushes cause, passed on by passedOn, with that text; returns cause.
int32_t PushChartLineError(int32_t cause, int32_t passedOn, int kind, int32_t lineNo, std::string_view line,
                           std::string_view file = {});
