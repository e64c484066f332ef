// Line diagram without its window: the data file (up to three graph lines over a common X
// axis), the named X positions of a scale file, the range scan, the point lists of lines,
// steps and reset series, and the drawing of the page into a recorded page.
#pragma once
#include <array>
#include <optional>
#include <set>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/VxGdi.h"

struct TextFile;
namespace vxgdi {
class Canvas;
}

// Error ids of the line diagram (unit 78).
enum : int32_t {
  kLdX = 78010100,
  kLdY1 = 78010200,
  kLdY2 = 78010300,
  kLdEndOfFile = 78010401,  // end mark of the reader, no error
  kLdLabelHead = 78010500,
  kLdLabelX = 78010600,
  kLdLabelY = 78010700,
  kLdY3 = 78011000,
  kLdXY1Missing = 78011101,
  kLdLineName = 78011200,
  kLdLinesLeftOut = 78011304,  // warning: names or values of graph lines above 3 are not drawn
  kLdDataOpen = 78020100,
  kLdScanRead = 78020200,
  kLdXRangeEmpty = 78020301,
  kLdYRangeEmpty = 78020401,
  kLdNoData = 78020500,
  kLdScanFailed = 78030100,
  kLdSecondPass = 78030200,
  kLdTooManyPoints = 78030301,  // a graph line would hold more points than its list
  kLdWritePage = 78030401,
  kLdNoPicture = 78030501,  // JPG/BMP without a window to take them from
  kLdScaleOpen = 78040100,
  kLdScaleFull = 78040201,  // more named positions than the list holds
};

constexpr double kLdMissing = -999999;  // a y2/y3 field the line does not have
constexpr size_t kLdListMax = 10241;      // points of a graph line, entries of a scale
constexpr int32_t kLdUnmatched = 2147483647;

// One named X position of a scale file.
struct ScaleEntry {
  std::string name;  // at most 20 characters
  double value = 0;
  int32_t highest = kLdUnmatched;  // smallest page y of a graph point on this value
};

// Reads a scale file (name TAB value [TAB third column]); lines without a number are skipped.
int32_t ReadNamedScale(const std::string &fileName, std::vector<ScaleEntry> &entries);

enum class CurveLineKind { Other, Data, Reset };

struct CurveLine {
  CurveLineKind kind = CurveLineKind::Other;
  double x = kLdMissing;
  std::array<double, 3> y = {kLdMissing, kLdMissing, kLdMissing};
};

struct CurvePoint {
  int32_t x = 0, y = 0;
  bool gap = false;  // the value is missing here: the line breaks
  bool operator==(const CurvePoint &o) const { return x == o.x && y == o.y && gap == o.gap; }
};

// One stroke or shape of a graph line as drawn.
struct DrawnRun {
  int line = 0;  // 0..2
  bool polygon = false;
  std::vector<vxgdi::Point> points;
};

struct CurveAxes {
  double xMin = 0, xMax = 0, xStep = 0, yMin = 0, yMax = 0, yStep = 0;
};

class LineDiagramModel {
 public:
  std::string sourceFile, rasterFile;
  bool firstReading = true;  // "#" lines count only while the file is read the first time
  bool paramsChanged = false;
  std::optional<double> fixedXMin, fixedXMax;  // "#MIN"/"#MAX"
  int32_t thicknessStep = 0;  // 0..100, between the graph lines' widths
  std::array<std::string, 3> lineNames;
  std::array<uint8_t, 256> formats{};  // per graph line: 0 Polygon setting, 1 line, 2 polygon
  double overrides[6] = {0, 0, 0, 0, 0, 0};  // axis dialog: X min, max, step, Y min, max, step
  bool overridden[6] = {false, false, false, false, false, false};

  // Of the last scan and drawing.
  CurveAxes axes;
  std::vector<CurveLine> data;  // data and reset lines in file order
  bool resetSeen = false, line2Present = false, line3Present = false;
  std::set<int> linesLeftOut;  // graph lines above 3 the file names or gives values of
  std::vector<ScaleEntry> scale;
  std::array<std::vector<CurvePoint>, 3> points;
  size_t firstSeriesCount = 0;  // points of the series before a reset
  std::vector<DrawnRun> drawnRuns;
  std::shared_ptr<const vxgdi::Page> lastPage;
  std::string writtenFile;
  int32_t lineNo = 0;

  std::function<void(std::shared_ptr<const vxgdi::Page>)> showPage;
  std::function<void()> paramsRead;  // a first reading set parameters
  std::function<int32_t(const std::string &fileName)> writeImage;  // JPG/BMP from the window

  // A bad line is told with lineNo, the number of the line read last.
  int32_t ParseLineDiagramLine(const std::string &text, CurveLine &line);
  int32_t ReadLineDiagramLine(TextFile &file, CurveLine &line);
  int32_t ScanLineRanges();
  // Mode 0 draws the page; mode 1 also writes TargetFile in the current FileFormat.
  int32_t DrawLineDiagram(int mode);
  int32_t PageX(double v) const;
  int32_t PageY(double v) const;
  int32_t X0() const { return x0_; }
  int32_t Y0() const { return y0_; }
  // The X axis's right end (left of the last value label's room).
  int32_t Right() const { return right_; }
  // The Y axis's top (below the titles and the legend).
  int32_t YTop() const { return yTop_; }
  double XScale() const { return xScale_; }

 private:
  void HashLine(const std::string &text);
  int32_t BuildPoints();
  void DrawGraphLine(vxgdi::Canvas &c, size_t count, int k, int32_t colour);
  int32_t x0_ = 0, y0_ = 0, right_ = 0, yTop_ = 0;
  int32_t edge_ = 0;  // the print area's right inside the frame: lines may run to it
  double xScale_ = 1, yScale_ = 1;
};
