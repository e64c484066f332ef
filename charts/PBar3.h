// Percentage bars and pies without their window: the settings table (unit 84), the chart
// data file of bars, titles, segments and legend entries, and the drawing of the bars or
// the pie grid with the legend block into a recorded page. The window (charts/win) owns
// one model and shows and writes what it draws.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartParams.h"
#include "platform/gdi/VxGdi.h"

namespace vxgdi {
class Canvas;
}

struct PercentBarSettings {
  int32_t barDistance = 30, lineThickness = 3, lineColor = 0;
  int32_t caption = 0;  // segment labels: 0 none, 1 percentages, 2 values
  int32_t perTextPt = 10, perTextColor = 0;
  std::string perTextFont = "Arial";
  int32_t legendTextPt = 11, legendTextColor = 0;  // bar and pie titles
  std::string legendTextFont = "Arial";
  double legend = 30;  // legend block, percent of the printable height; 0 = none
  int32_t columns = 2, legXValue = 50, legYValue = 30;
  int32_t legend2TextPt = 11, legend2TextColor = 0;
  std::string legend2TextFont = "Arial";
  int32_t barHeight = 100, showLabel = 1, innerLeft = 50, innerTop = 50;
  int32_t percentDistance = 0, pieChart = 0, pieCorrect = 0, piePercent = 90;
};

constexpr int32_t kPercentBarUnit = 84;
constexpr int kPercentBarParamCount = 45;
constexpr int kPercentBarsMax = 32;
constexpr int kPercentLegendMax = 128;
constexpr int kPercentSegmentsMax = 128;
constexpr int kPieGridMax = 8;  // rows and columns the window's edits take

extern PercentBarSettings PercentBar;
// The table bound to PercentBar, PageSettings and ChartWindowBounds; it reports under the
// bar chart's error numbers (7408xxxx, 7409xxxx).
ChartParams &PercentBarParams();
// What a new window starts with (not the table defaults).
void PercentBarInitialValues();

// Error ids of the chart data reader and the drawing (unit 84).
enum : int32_t {
  kPbOpen = 84010100,           // passed on with the open error
  kPbValueLine = 84010200,      // a field of a V line
  kPbLegendLine = 84010300,     // a field of an L line
  kPbTitleLine = 84010400,      // the bar number of a T line
  kPbLegendBelowOne = 84010501,     // an L line's entry number below 1
  kPbBarBelowOne = 84010601,        // a V line's bar number below 1
  kPbSegmentLegend = 84010701,      // a V line's legend number outside 1..128
  kPbTooManySegments = 84010801,    // a 129th segment of a bar
  kPbNegativeValue = 84010904,      // warning: a negative value is left out
  kPbWritePage = 84020101,
  kPbBarsLeftOut = 84020304,  // warning: bars without room above the legend even at their thinnest
  kPbNoPicture = 84020201,  // JPG/BMP without a window to take them from
};

// The message numbers the reader and the drawing show.
constexpr int kPbMsgLegendOver = 2330, kPbMsgBarOver = 2038, kPbMsgZeroBar = 2037, kPbMsgCaption = 423;

struct PercentSegment {
  int32_t legend = 0;
  int32_t value = 0;
};

struct PercentBarData {
  std::string title;  // at most 100 characters
  std::vector<PercentSegment> segments;
};

struct PercentLegendEntry {
  std::string name;  // empty: unused
  int32_t colour = 0;
};

struct PercentChartData {
  std::array<PercentBarData, kPercentBarsMax + 1> bars;             // 1..32
  std::array<PercentLegendEntry, kPercentLegendMax + 1> legend;     // 1..128
  int barCount = 0;
};

// The pie grid's columns and rows for n pies (landscape paper; upright paper exchanges them).
void AutoPieGrid(int n, bool upright, int &columns, int &rows);
// The point of angle degrees (counter-clockwise from the top) at radius from the centre.
vxgdi::Point PiePoint(int32_t cx, int32_t cy, double radius, double degrees);

// One drawn segment or slice (bar, 1-based index in its bar, and its place), for the
// window's tests and the outside checks.
struct DrawnSegment {
  int bar = 0, legend = 0;
  vxgdi::Rect box;               // a bar segment, or the pie's box
  vxgdi::Point from, to;         // a slice's radial end points
  double sweep = 0;              // a slice's angle
  std::string label;             // its label, "" when none
};

class PercentChartModel {
 public:
  PercentChartData data;
  // The messages shown once per window.
  bool shownLegendOver = false, shownBarOver = false;
  // The pie grid (0 = automatic); not stored in the configuration file.
  int pieRows = 0, pieColumns = 0;
  int32_t cellSize = 0;  // of the last pie grid
  int barsDrawn = 0;     // of the last bar drawing: fewer than the bars only when even the thinnest do not fit

  // What the window does: shows a drawn page, writes JPG/BMP from what it shows, shows
  // the values a "#" line set, and closes after a bar that sums to 0.
  std::function<void(std::shared_ptr<const vxgdi::Page>)> showPage;
  std::function<int32_t(const std::string &fileName)> writeImage;
  std::function<void()> paramsRead;
  std::function<void()> closeRequested;

  std::shared_ptr<const vxgdi::Page> lastPage;
  std::vector<DrawnSegment> drawn;  // of the last drawing
  std::string writtenFile;          // by the last DrawPercentChart(true)

  // Clears the data and reads SourceFile of ChartFiles: 0 or the id that stopped it.
  int32_t ReadChartData();
  // Reads the file when no bar was read yet, draws the page, shows it and with write
  // writes it to TargetFile in the current FileFormat. 0 or an error id (pushed).
  int32_t DrawPercentChart(bool write);

 private:
  int32_t ReadLine(const std::string &line, int n);
  void DrawBars(vxgdi::Canvas &c, int32_t q);
  void DrawPies(vxgdi::Canvas &c, bool write, int32_t q);
  void DrawPieSlice(vxgdi::Canvas &c, int bar, const PercentSegment &s, double sweep, double start, int column,
                    int row);
  void DrawLegend(vxgdi::Canvas &c, int32_t q);
  // The sum of a bar's values; 0 shows message 2037 and asks the window to close.
  int64_t BarTotal(int bar);
  int autoColour_ = 0;
  int32_t labelHeight0_ = 0;
};
