// Bar and range chart without its window: the chart data and raster files, the value
// range, the page layout and the drawing of one page into a recorded page, and the
// written pages. The window (charts/win) owns one model and shows what it draws.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/VxGdi.h"

namespace vxgdi {
class Canvas;
}

struct ChartLineRecord {
  std::string text1, text2;  // at most 80 characters each
  double value1 = 0, value2 = 0;
  int32_t colour = -1;  // -1: ChartLineColor
  int32_t style = -1;   // thickness factor, -1: not given
};

struct RasterEntry {
  std::string name;  // at most 47 characters
  double value = 0;
};

// Error ids of the bar chart (unit 74).
enum : int32_t {
  kBarRasterOpen = 74040100,
  kBarRasterName = 74040200,
  kBarRasterValue = 74040300,
  kBarRasterFull = 74040401,
  kBarRasterFailed = 74050100,
  kBarDataOpen = 74020100,
  kBarDataNoSeparator = 74020201,
  kBarDataText1 = 74020300,
  kBarDataText2 = 74020400,
  kBarDataValue1 = 74020500,
  kBarDataValue2 = 74020600,
  kBarDataFull = 74020701,
  kBarDataNoLine = 74020801,
  kBarDataReversed = 74020904,  // warning: a range whose start lies above its end
  kBarDrawPage = 74060100,
  kBarWritePage = 74060200,
  kBarTooManyPages = 74060304,  // warning: only the first pages are laid out
  kBarNoHtml = 74060401,
  kBarNoPicture = 74060501,
  kBarOpenEditor = 74070101,
};

constexpr size_t kBarChartLinesMax = 40960;
constexpr size_t kRasterEntriesMax = 512;
constexpr int kBarChartPagesMax = 257;

class BarChartModel {
 public:
  std::string dataFileName, rasterFileName;
  std::vector<ChartLineRecord> lines;
  std::vector<RasterEntry> raster;
  double valueMin = 0, valueMax = 0, minDirective = 5000, maxDirective = 0;
  std::string titleText;
  int textColumns = 0, fieldCount = 0;
  bool multipleLines = false;
  bool directivesRead = false;  // the window refreshes its controls
  int chartPageCount = 0, currentPage = 0;
  int32_t chartWidth = 0, legendWidth = 0, lineHeight = 0;
  int rowsPerPage = 1;  // the rows a page holds: LinesPerPage, fewer when a row would not hold a text
  // The head rows drawn and whether their texts stand upright: the settings' own, or more rows
  // of upright heads when a column is too narrow for its head's start.
  int headRows = 0;
  bool verticalHeads = false;

  // What the window shows and does with a drawn page; a model without a window leaves
  // them empty (JPG and BMP then cannot be written).
  std::function<void(std::shared_ptr<const vxgdi::Page>)> showPage;
  std::function<int32_t(const std::string &fileName)> writeImage;
  std::function<void(std::shared_ptr<const vxgdi::Page>)> printPage;
  int32_t paintWidth = 0, paintHeight = 0;  // the size label on the screen

  std::shared_ptr<const vxgdi::Page> lastPage;  // the page drawn last
  std::vector<std::string> writtenFiles;        // by the last DrawChart

  int32_t ReadRasterFile();
  int32_t LoadChartData();
  bool RangeVisible(double a, double b) const;
  int32_t ValueToX(double x) const;
  // A record's legend text: its first text (when shown) and its second.
  std::string LegendText(const ChartLineRecord &rec) const;
  // Where the next column line right of x reaches head row row (1 or 2): the page's right
  // edge when none does.
  int32_t NextColumnLine(int32_t x, int row) const;
  void FitColumnHeads();
  int32_t DrawChart(int page, bool writeFile, bool print);
  int32_t DrawChartPage(int page, bool single);
  // The name page n is written under.
  std::string PageFileName(int page) const;

 private:
  void ApplyDirective(const std::string &line);
  void DrawColumnPart(vxgdi::Canvas &c);
  void DrawLinePart(vxgdi::Canvas &c, int page);
  bool writeFile_ = false, print_ = false;
};

std::string StripQuotes(const std::string &text);
