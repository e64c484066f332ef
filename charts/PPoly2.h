// Polygon chart without its window: the scale of named points (.PSC), the time data (one
// range per item) or polygon data (runs of points), the count table, totals and bands, the
// vertex lists of the areas and the drawing of the page into a recorded page.
#pragma once
#include <array>
#include <optional>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/VxGdi.h"

// Error ids of the polygon chart (unit 79).
enum : int32_t {
  kPgScaleOpen = 79010100,
  kPgScaleValue = 79010200,
  kPgDataOpen = 79010300,
  kPgFirstNumber = 79010400,  // From of a DATA line, X of a POINT line
  kPgSecondNumber = 79010500,  // To of a DATA line, V of a POINT line
  kPgLabelHead = 79010600,
  kPgLabelX = 79010700,
  kPgLabelY = 79010800,  // also LABEL NAME
  kPgXRangeEmpty = 79010901,
  kPgYRangeEmpty = 79011001,
  kPgNoData = 79011101,
  kPgPointOutsidePolygon = 79011201,  // a POINT line before the first separator 0;-1
  kPgTooManyPolygons = 79011301,
  kPgReadFailed = 79030100,
  kPgWritePage = 79030201,
  kPgNoPicture = 79030301,  // JPG/BMP without a window to take them from
};

constexpr int kPgScaleMax = 250;    // scale lines read
constexpr int kPgPoints = 252;      // scale points 0..n+1
constexpr int kPgRows = 251;        // bands 0..250, polygons 0..250
constexpr double kPgLastValue = -10000;  // the point after the last scale line
constexpr int32_t kPgBandZeroColour = 0xC0C0C0;  // items whose range begins in no interval

struct ScalePoint {
  std::string name;  // at most 20 characters
  double value = 0;
  int32_t total = 0;
};

using CountRow = std::array<int32_t, kPgPoints>;

// One filled area as drawn: its band (kind 2) or polygon (kind 20), colour and vertices.
struct PolygonShape {
  int index = 0;
  int32_t colour = 0;
  std::vector<vxgdi::Point> vertices;
};

class PolygonChartModel {
 public:
  PolygonChartModel();

  int kind = 2;  // 2 time data, 20 polygon data
  std::string dataFile, scaleFile;
  bool stale = true;         // the files are read before the next drawing
  bool firstReading = true;  // "#" lines count only at the first reading
  bool paramsSet = false;    // a "#" line of the last reading set a parameter

  // The tables of the last reading.
  int scaleCount = 0;
  std::array<ScalePoint, kPgPoints> points{};
  std::vector<CountRow> counts;  // kPgRows rows
  int polygonIndex = -1;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  std::optional<double> minLine, maxLine;  // "#MIN;" and "#MAX;"
  std::vector<std::string> colourList;  // band names (kind 2) or polygon names (kind 20)
  int selectedEntry = 0;
  std::string savedYLabel;  // the Y title before the percent mode changed it

  // Axis dialog: X min, max, step, Y min, max, step and which of them the user fixed.
  double overrides[6] = {0, 0, 0, 0, 0, 0};
  bool overridden[6] = {false, false, false, false, false, false};

  // Of the last drawing.
  double left = 0, right = 0, bottom = 0, top = 0, xStep = 0, yStep = 0;
  std::vector<PolygonShape> shapes;
  bool legendDrawn = false;
  std::shared_ptr<const vxgdi::Page> lastPage;
  std::string writtenFile;
  int32_t paintWidth = 0, paintHeight = 0;  // the size label on the screen

  std::function<void(std::shared_ptr<const vxgdi::Page>)> showPage;
  std::function<void()> paramsRead;   // "#" lines set parameters
  std::function<void()> titlesRead;   // the data file's titles were read
  std::function<int32_t(const std::string &fileName)> writeImage;  // JPG/BMP from the window

  int32_t ReadScaleFile();
  int32_t ReadDataFile();
  // Scale, data, totals and ranges; 0 or an error id.
  int32_t ReadChartData();
  // export: also writes ChartFiles.TargetFile in the current FileFormat.
  int32_t DrawPolygonChart(bool exportFile);

  // Page positions of the last drawing.
  int32_t PageX(double v) const;
  int32_t PageY(double c) const;
  int32_t PercentY(double c, double base) const;
  int32_t X0() const { return x0_; }
  int32_t Y0() const { return y0_; }
  // The X axis's right end.
  int32_t Right() const { return x0_ + printWidth_; }
  // The Y axis's top (below the titles).
  int32_t YTop() const { return yTop_; }
  double XScale() const { return xScale_; }
  double YScale() const { return yScale_; }

 private:
  int32_t DataLine(const std::string &line, int32_t lineNo);
  void HashLine(const std::string &line);
  void BuildTimeBands();
  void BuildPolygons();
  int32_t x0_ = 0, y0_ = 0, printWidth_ = 0, yTop_ = 0;
  double xScale_ = 1, yScale_ = 1;
};

// An entry of the colour list with its colour suffix " (#RRGGBB)" (an old suffix replaced).
std::string WithColourSuffix(const std::string &entry, int32_t colour);
