// demtiler's first stage: one GTOPO30 tile (.DEM, big-endian 16-bit heights) becomes the
// 30-second (.S30, little-endian), 5-minute (.M05) and 1-degree (.G01) sets of its area.
//
// The work reports through callbacks (step labels, gauges, step boxes, fields), so the
// window can run it on a worker thread. Every output is written under a temporary name
// and renamed when whole: a failure or a cancel never leaves half a tile.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// One of the 33 tiles of the published data set; bounds in whole degrees, south and
// west negative.
struct GtopoTile {
  const char *name;
  int32_t south, north, west, east;
};
// In the order the band stage relies on: nine tiles per row for the rows 90N, 40N and
// 10S, west to east, then the six tiles of the row 60S.
extern const std::array<GtopoTile, 33> GtopoTiles;

constexpr int16_t kDemNoData = -9999;

// Sizes of the tiles. The published tiles of the rows 90N..10S are "wide" (4800 x 6000),
// those of the row 60S "south" (7200 x 3600); tests and the fuzz target use smaller ones.
// Columns are multiples of 120 and rows multiples of 120, so both mean steps come out even.
struct DemGeometry {
  int32_t wideCols = 4800, wideRows = 6000;
  int32_t southCols = 7200, southRows = 3600;
  int32_t chunkBytes = 36000;  // read size of the 30-second step

  int64_t S30Bytes(bool wide) const {
    return int64_t(wide ? wideCols : southCols) * (wide ? wideRows : southRows) * 2;
  }
  int64_t M05Bytes(bool wide) const { return S30Bytes(wide) / 100; }
  int64_t G01Bytes(bool wide) const { return S30Bytes(wide) / 14400; }
};

// Reports of a running job. Steps and levels are numbered 0..2 (30 seconds, 5 minutes,
// 1 degree); every callback may be empty.
struct DemProgress {
  std::function<void(int step, const std::string &text)> label;
  // A gauge runs from 0 to max; gauge() moves it.
  std::function<void(int step, int32_t max)> gaugeMax;
  std::function<void(int step, int32_t pos)> gauge;
  std::function<void(int step, bool checked)> stepBox;
  // The walk over all tiles shows the tile it is at: input and the three outputs.
  std::function<void(const std::string &input, const std::array<std::string, 3> &outputs)> fields;
  // A failed conversion empties the input field.
  std::function<void()> inputCleared;
  // Asked between chunks, bands and rows: true ends the job at once, dropping the
  // output under way.
  std::function<bool()> cancelled;
};

// What one conversion gets from the window's fields and step boxes.
struct DemJob {
  std::string input;                   // .DEM
  std::array<std::string, 3> outputs;  // .S30, .M05, .G01
  std::array<bool, 3> steps{true, true, true};
};

constexpr int kDemCancelled = -1;

// Mean of a block of n x n values (rows stride values apart): -9999 when more than limit
// of them are -9999, else the sum of the others divided by their number, truncated
// toward zero.
int16_t DemBlockMean(const int16_t *first, size_t stride, int n, int limit);

// Runs the checked steps in the order 30 seconds, 5 minutes, 1 degree. A step that
// succeeds shows "Done." and unchecks its box; the first failing one shows "Error " and
// its code, empties the input field and ends the conversion. Returns 0, the code of the
// failing step, or kDemCancelled.
int ConvertDemTile(const DemJob &job, const DemProgress &progress, const DemGeometry &geo = DemGeometry());

// Finds an input file: case-blind as named, then by its bare name in the start folder
// (ProgramDir). name becomes the path that was found.
bool DemFindInput(std::string &name);

// name with its extension (from the last "." of the file name) replaced by ext.
std::string DemOutputName(const std::string &name, const char *ext);

// The walk over all 33 tiles: each tile's .DEM is looked up, the fields show it and its
// outputs beside it, all steps are checked, and the tile is converted; a failure stays in
// its label and the walk goes on. Returns the number of tiles that failed, or
// kDemCancelled.
int ConvertAllTiles(const DemProgress &progress, const DemGeometry &geo = DemGeometry());
