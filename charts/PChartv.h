// Bar chart adjustment without its window: stratigraphic ranges of a bar chart data file
// counted per interval of a time raster (a raster file or a regular raster) and written as
// a new bar chart data file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Error ids of the adjustment (unit 77).
enum : int32_t {
  kAdSourceOpen = 77010200,
  kAdGroupField = 77010300,
  kAdNameField = 77010400,
  kAdFromField = 77010500,
  kAdToField = 77010600,
  kAdRasterOpen = 77010700,
  kAdRasterField = 77010800,
  kAdTargetCreate = 77010900,
  kAdRasterTooBig = 77010901,   // regular raster of more entries than the raster holds
  kAdTextTooLong = 77011001,    // a group, name or pattern over 50 characters
  kAdTooManyRanges = 77011101,
  kAdTooManyRasterLines = 77011201,
  kAdTargetWrite = 77011301,
  kAdRasterOrder = 77011401,    // raster boundaries not running from younger to older
};

constexpr int kAdMaxEntries = 20480;  // ranges, and raster entries
constexpr size_t kAdTextMax = 50;
constexpr double kAdAccuracyMin = 0.009, kAdAccuracyMax = 1.0, kAdAccuracyDefault = 0.02;

struct RangeRecord {
  std::string pattern, group, name;
  double from = 0, to = 0;  // ages as values of 0 or below, from the older
};

struct AdjustJob {
  std::string source, raster, target, cfg;
  double accuracy = kAdAccuracyDefault;
  bool useRasterFile = false;
  // Progress over the ranges, and the greatest count written so far.
  std::function<void(int done, int total)> progress;
  std::function<void(double greatest)> greatestCount;
};

struct AdjustResult {
  std::vector<RangeRecord> ranges;
  std::vector<double> boundary;  // boundary[k] for k = 1..N (index 0 unused)
  double greatest = 0;
  int linesWritten = 0;
};

// 0 or the pushed error id; the target may hold the lines written before a write error.
int32_t AdjustBarChart(const AdjustJob &job, AdjustResult *result = nullptr);

// The source's lines as ranges, caption and "#" lines (the fuzz target uses it).
int32_t ReadRangeLines(const std::vector<std::string> &lines, std::vector<RangeRecord> &ranges,
                       std::string &caption, std::vector<std::string> &hashLines);
// The boundaries of a raster file's lines (entry 1 is 0), each older (lower) than the one
// before; fileName names the file in the error of a line out of order.
int32_t ReadRasterLines(const std::vector<std::string> &lines, std::vector<double> &boundary,
                        const std::string &fileName = "");

// The accuracy edit: true and the value for a text between 0.009 and 1.0.
bool ParseAccuracy(const std::string &text, double &accuracy);
std::string AccuracyText(double accuracy);
