// Point diagram without its window: the diagram data file (points, lines and areas with
// labels, titles, comment and parameter lines), the range scan and the drawing of the page
// into a recorded page. The window (charts/win) owns one model and shows what it draws.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/VxGdi.h"

struct TextFile;

// Error ids of the point diagram (unit 76; the failed scan is passed on as 73030100).
enum : int32_t {
  kPdRangeFirst = 76010100,   // first value of a range "a#b"
  kPdRangeSecond = 76010200,  // second value of a range
  kPdSingleValue = 76010300,
  kPdEndOfFile = 76010401,  // end mark of the reader, no error
  kPdXField = 76010500,
  kPdYField = 76010600,
  kPdLabelHead = 76010700,
  kPdLabelX = 76010800,
  kPdLabelY = 76010900,
  kPdDataOpen = 76020100,
  kPdScanRead = 76020200,
  kPdXRangeEmpty = 76020301,
  kPdYRangeEmpty = 76020401,
  kPdNoData = 76020501,  // no point, line or area in the file
  kPdScanFailed = 73030100,
  kPdFirstPass = 76030200,
  kPdSecondPass = 76030300,
  kPdWritePage = 76030401,
};

enum class DiagramItem { None, Point, Line, Area };

// One line of a diagram data file as read.
struct DiagramLine {
  bool data = false;  // a DATA line (drawn when its item is not None)
  DiagramItem item = DiagramItem::None;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // as written; a single value stands for both
  std::string colourText, widthText, label;
  // The item's own colour and width, -1 when absent or unreadable.
  int32_t Colour() const;
  int32_t Width() const;
  // A point's position: the middle of its ranges.
  double X() const { return (x1 + x2) / 2; }
  double Y() const { return (y1 + y2) / 2; }
};

// Axis limits and steps of one drawing, after the scan (and the user's overrides).
struct DiagramAxes {
  double xMin = 0, xMax = 0, xStep = 0, yMin = 0, yMax = 0, yStep = 0;
};

// The limits of an axis before the step is chosen: a zero range opens by a tenth of the
// value on each side, then both limits move out by 7 % of the range.
void OpenDiagramRange(double &min, double &max);

class PointDiagramModel {
 public:
  std::string sourceFile;
  bool firstReading = true;    // "#" lines count only while the file is read the first time
  bool paramsChanged = false;  // the first reading set parameters: the controls show them
  // The axis dialog's fixed values: X min, X max, X step, Y min, Y max, Y step.
  double overrides[6] = {0, 0, 0, 0, 0, 0};
  bool overridden[6] = {false, false, false, false, false, false};
  DiagramAxes axes;                 // of the last scan
  std::vector<DiagramLine> items;   // points, lines and areas of the last scan, in file order
  std::shared_ptr<const vxgdi::Page> lastPage;
  std::string writtenFile;  // by the last DrawDiagram(1)
  int32_t lineNo = 0;       // of the line read last: a bad line is told with it

  // What the window does with a drawn page, and after a first reading set parameters.
  std::function<void(std::shared_ptr<const vxgdi::Page>)> showPage;
  std::function<void()> paramsRead;

  // Reads the next line that counts (skipping empty and ";" lines): 0, kPdEndOfFile at the
  // end, or the first error id (pushed).
  int32_t ReadDiagramLine(TextFile &file, DiagramLine &line);
  // One line as the reader takes it ("#" lines only during the first reading).
  int32_t ParseDiagramLine(const std::string &text, DiagramLine &line);
  int32_t ScanDiagramRanges();
  // Mode 0 draws the page; mode 1 also writes it to TargetFile.
  int32_t DrawDiagram(int mode);
  // Page position of a value on the last drawing's axes.
  int32_t PageX(double v) const;
  int32_t PageY(double v) const;
  // The Y axis's top (below the titles).
  int32_t YTop() const { return yTop_; }

 private:
  void ParameterLine(const std::string &text);
  int32_t x0_ = 0, y0_ = 0, yTop_ = 0;
  double xScale_ = 1, yScale_ = 1;
};
