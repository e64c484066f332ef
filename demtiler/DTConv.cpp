/*
 * Converts one GTOPO30 tile, or walks all of them, through three file-to-file steps: a byte swap,
 * then two block means. The mean steps read the file that the step before left on disk, so a later
 * step can run alone when its input already exists. Each step checks the input's size, creates a
 * temporary output, works through equal portions with a cancel check before each, and commits at
 * the end. An early return drops the output through OutFile's destructor. Failures travel up as
 * small integer codes, which ConvertDemTile puts into the step's label.
 */
#include "demtiler/DTConv.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "demtiler/DTFile.h"
#include "platform/os/osfile.h"
#include "support/HSstr1.h"

using demtiler::OutFile;
using demtiler::ReadAll;

// A name holds the tile's west and north edges: W180N90 starts at -180 and 90. The band stage
// addresses entries by position, with index 27 as the start of the row 60S and a step of 9 for one
// row down, so the order must stay.
const std::array<GtopoTile, 33> GtopoTiles = {{
    {"W180N90", 40, 90, -180, -140}, {"W140N90", 40, 90, -140, -100}, {"W100N90", 40, 90, -100, -60},
    {"W060N90", 40, 90, -60, -20},   {"W020N90", 40, 90, -20, 20},    {"E020N90", 40, 90, 20, 60},
    {"E060N90", 40, 90, 60, 100},    {"E100N90", 40, 90, 100, 140},   {"E140N90", 40, 90, 140, 180},
    {"W180N40", -10, 40, -180, -140}, {"W140N40", -10, 40, -140, -100}, {"W100N40", -10, 40, -100, -60},
    {"W060N40", -10, 40, -60, -20},   {"W020N40", -10, 40, -20, 20},    {"E020N40", -10, 40, 20, 60},
    {"E060N40", -10, 40, 60, 100},    {"E100N40", -10, 40, 100, 140},   {"E140N40", -10, 40, 140, 180},
    {"W180S10", -60, -10, -180, -140}, {"W140S10", -60, -10, -140, -100}, {"W100S10", -60, -10, -100, -60},
    {"W060S10", -60, -10, -60, -20},   {"W020S10", -60, -10, -20, 20},    {"E020S10", -60, -10, 20, 60},
    {"E060S10", -60, -10, 60, 100},    {"E100S10", -60, -10, 100, 140},   {"E140S10", -60, -10, 140, 180},
    {"W180S60", -90, -60, -180, -120}, {"W120S60", -90, -60, -120, -60}, {"W060S60", -90, -60, -60, 0},
    {"W000S60", -90, -60, 0, 60},      {"E060S60", -90, -60, 60, 120},    {"E120S60", -90, -60, 120, 180},
}};

// limit must stay below n * n: otherwise a block of nothing but -9999 would pass the test below
// and divide by zero.
int16_t DemBlockMean(const int16_t *first, size_t stride, int n, int limit) {
  int missing = 0;
  int64_t sum = 0;
  for (int r = 0; r < n; ++r) {
    const int16_t *row = first + static_cast<size_t>(r) * stride;
    for (int c = 0; c < n; ++c) {
      if (row[c] == kDemNoData)
        ++missing;
      else
        sum += row[c];
    }
  }
  // With n = 10 and limit = 50, a block with 50 missing values still gives the mean of the other
  // 50; with 51 it becomes -9999.
  if (missing > limit) return kDemNoData;
  // Integer division truncates toward zero: -150 / 100 gives -1.
  return static_cast<int16_t>(sum / (n * n - missing));
}

namespace {

// Lets the steps report without testing for empty callbacks; an empty cancelled counts as no
// cancel. It holds references, so it must not outlive the call that made it.
struct Run {
  const DemProgress &p;
  const DemGeometry &geo;

  bool Cancelled() const { return p.cancelled && p.cancelled(); }
  void GaugeMax(int step, int32_t max) const {
    if (p.gaugeMax) p.gaugeMax(step, max);
  }
  void Gauge(int step, int32_t pos) const {
    if (p.gauge) p.gauge(step, pos);
  }
};

// Opens an input read-only and tells whether it holds a wide or a south tile of the
// given sizes; any other size is refused.
enum class Open { Ok, CannotOpen, BadSize };
// The size alone decides the shape, and wide is set only on Ok. A wide .DEM of the default
// geometry has 4800 * 6000 * 2 = 57600000 bytes, a south one 7200 * 3600 * 2 = 51840000.
Open OpenTile(const std::string &name, OsFile &f, int64_t wideBytes, int64_t southBytes, bool &wide) {
  if (name.empty() || f.Open(name, kOsRead) != kOsOk) return Open::CannotOpen;
  int64_t size = 0;
  if (f.Size(size) != kOsOk) return Open::CannotOpen;
  if (size == wideBytes) {
    wide = true;
  } else if (size == southBytes) {
    wide = false;
  } else {
    return Open::BadSize;
  }
  return Open::Ok;
}

// 30 seconds: big-endian input to little-endian output, chunk by chunk.
int Step30(const Run &run, const DemJob &job, std::vector<uint8_t> &chunk) {
  OsFile in;
  bool wide = true;
  switch (OpenTile(job.input, in, run.geo.S30Bytes(true), run.geo.S30Bytes(false), wide)) {
    case Open::CannotOpen: return 1;
    case Open::BadSize: return 3;
    case Open::Ok: break;
  }
  const size_t bytes = static_cast<size_t>(run.geo.chunkBytes);
  // 57600000 / 36000 gives 1600 chunks for a wide tile, 1440 for a south one. The division drops a
  // remainder, so chunkBytes must divide both sizes, and be even for the swap.
  const int32_t chunks = static_cast<int32_t>(run.geo.S30Bytes(wide) / run.geo.chunkBytes);
  run.GaugeMax(0, chunks);
  OutFile out;
  if (!out.Create(job.outputs[0])) return 2;
  for (int32_t i = 1; i <= chunks; ++i) {
    if (run.Cancelled()) return kDemCancelled;
    if (!ReadAll(in, chunk.data(), bytes)) return 3;
    for (size_t k = 0; k + 1 < bytes; k += 2) std::swap(chunk[k], chunk[k + 1]);
    if (!out.Write(chunk.data(), bytes)) return 4;
    run.Gauge(0, i);
  }
  return out.Commit() ? 0 : 4;
}

// The two mean steps: blocks of n x n cells of the previous set.
struct MeanStep {
  int step;
  // Side of the block and the most missing values it may hold: half the block in both uses, 50 of
  // 100 and 72 of 144.
  int n, limit;
  int64_t wideBytes, southBytes;  // sizes of the set read
  int32_t wideCols, southCols;    // its columns
  int openCode, createCode, readCode, writeCode;
};

// The caller lends the buffers: bytes takes a raw band, rows its decoded values, outRow the
// encoded result. One band of n source rows yields one output row.
int StepMean(const Run &run, const MeanStep &m, const std::string &inName, const std::string &outName,
             std::vector<int16_t> &rows, std::vector<uint8_t> &bytes, std::vector<uint8_t> &outRow) {
  OsFile in;
  bool wide = true;
  switch (OpenTile(inName, in, m.wideBytes, m.southBytes, wide)) {
    case Open::CannotOpen: return m.openCode;
    case Open::BadSize: return m.readCode;
    case Open::Ok: break;
  }
  const int32_t cols = wide ? m.wideCols : m.southCols;
  const int64_t size = wide ? m.wideBytes : m.southBytes;
  // A wide .S30 has 57600000 / 2 / 4800 / 10 = 600 bands, its .M05 576000 / 2 / 480 / 12 = 50.
  const int32_t bands = static_cast<int32_t>(size / 2 / cols / m.n);
  const size_t bandValues = static_cast<size_t>(cols) * m.n;
  const int32_t outCols = cols / m.n;
  run.GaugeMax(m.step, bands);
  OutFile out;
  if (!out.Create(outName)) return m.createCode;
  for (int32_t b = 1; b <= bands; ++b) {
    if (run.Cancelled()) return kDemCancelled;
    if (!ReadAll(in, bytes.data(), bandValues * 2)) return m.readCode;
    for (size_t k = 0; k < bandValues; ++k)
      rows[k] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)));
    // Block c starts c * n values into the band's first row; the stride of cols leads down to its
    // other rows.
    for (int32_t c = 0; c < outCols; ++c) {
      const uint16_t v =
          static_cast<uint16_t>(DemBlockMean(rows.data() + static_cast<size_t>(c) * m.n, cols, m.n, m.limit));
      outRow[2 * c] = static_cast<uint8_t>(v & 0xFF);
      outRow[2 * c + 1] = static_cast<uint8_t>(v >> 8);
    }
    if (!out.Write(outRow.data(), static_cast<size_t>(outCols) * 2)) return m.writeCode;
    run.Gauge(m.step, b);
  }
  return out.Commit() ? 0 : m.writeCode;
}

}  // namespace

int ConvertDemTile(const DemJob &job, const DemProgress &progress, const DemGeometry &geo) {
  const Run run{progress, geo};
  // The work buffers live for one conversion: a chunk (also the output row of the mean
  // steps) and the rows of one band.
  const size_t maxCols = static_cast<size_t>(std::max(geo.wideCols, geo.southCols));
  std::vector<uint8_t> chunk(std::max(static_cast<size_t>(geo.chunkBytes), maxCols / 10 * 2));
  // Ten rows of the widest set suffice for both steps: the second reads 12 rows, but of a tenth of
  // the width, so 720 * 12 values against 7200 * 10.
  std::vector<uint8_t> bandBytes(maxCols * 10 * 2);
  std::vector<int16_t> bandValues(maxCols * 10);
  const MeanStep m05{1, 10, 50, geo.S30Bytes(true), geo.S30Bytes(false), geo.wideCols, geo.southCols, 5, 6, 8, 9};
  const MeanStep g01{2,  12, 72, geo.M05Bytes(true), geo.M05Bytes(false), geo.wideCols / 10, geo.southCols / 10,
                     10, 11, 12, 13};
  for (int step = 0; step < 3; ++step) {
    if (!job.steps[static_cast<size_t>(step)]) continue;
    int r = 0;
    if (step == 0)
      r = Step30(run, job, chunk);
    else if (step == 1)
      r = StepMean(run, m05, job.outputs[0], job.outputs[1], bandValues, bandBytes, chunk);
    else
      r = StepMean(run, g01, job.outputs[1], job.outputs[2], bandValues, bandBytes, chunk);
    // A cancel leaves this step's label and box and the input field alone, so the boxes still show
    // which steps are left.
    if (r == kDemCancelled) return r;
    if (r != 0) {
      if (progress.label) progress.label(step, "Error " + std::to_string(r));
      if (progress.inputCleared) progress.inputCleared();
      return r;
    }
    if (progress.label) progress.label(step, "Done.");
    if (progress.stepBox) progress.stepBox(step, false);
  }
  return 0;
}

// Opening the file is the test. name changes only when the second try, in ProgramDir, succeeds.
bool DemFindInput(std::string &name) {
  if (name.empty()) return false;
  OsFile f;
  if (f.Open(name, kOsRead) == kOsOk) return true;
  if (ProgramDir.empty()) return false;
  std::string there = ProgramDir + "/" + FileNamePart(name);
  if (f.Open(there, kOsRead) != kOsOk) return false;
  name = there;
  return true;
}

std::string DemOutputName(const std::string &name, const char *ext) {
  std::string s = name;
  ForceExt(s, ext, -1);
  return s;
}

int ConvertAllTiles(const DemProgress &progress, const DemGeometry &geo) {
  static const char *const kExt[3] = {"S30", "M05", "G01"};
  int failed = 0;
  for (const GtopoTile &tile : GtopoTiles) {
    if (progress.cancelled && progress.cancelled()) return kDemCancelled;
    DemJob job;
    job.input = std::string(tile.name) + ".DEM";
    for (int step = 0; step < 3; ++step) {
      if (progress.gauge && step < 2) progress.gauge(step, 0);  // the window's input check resets all three
      if (progress.stepBox) progress.stepBox(step, true);
    }
    // Found, the outputs go beside the input; not found, the fields stay empty and the
    // conversion fails on opening the input.
    if (DemFindInput(job.input))
      for (int step = 0; step < 3; ++step) job.outputs[static_cast<size_t>(step)] = DemOutputName(job.input, kExt[step]);
    if (progress.fields) progress.fields(job.input, job.outputs);
    // A failure has the input field emptied; the next tile's fields call fills it again.
    const int r = ConvertDemTile(job, progress, geo);
    if (r == kDemCancelled) return r;
    if (r != 0) ++failed;
  }
  return failed;
}
