// The bar chart's parameters (unit 74) and its configuration file.
#pragma once
#include <cstdint>
#include <string>

#include "charts/ChartParams.h"

struct BarChartSettings {
  int32_t linesPerPage = 50;
  double chartLineThickness = 5;
  int32_t chartLineColor = 0;
  int32_t columLineThickness = 2;
  int32_t columLineColor = 0;
  int32_t headLines = 1;
  int32_t columTextPt = 10;
  int32_t columTextColor = 0;
  std::string columTextFont = "Arial";
  int32_t legend = 25;
  int32_t legendTextPt = 11;
  int32_t legendTextColor = 0;
  std::string legendTextFont = "Arial";
  bool separateByBlank = false, separateByLine = false;
  int32_t divLineThickness = 3;
  int32_t divLineColor = 0;
  bool textHeadings = false, showAlsoPart1 = false, sumChartLines = false, showAllData = true;
  bool showAverage = false, doNotCenterLines = false, log2ChartLines = false;
  int32_t innerMarginTop = 10, innerMarginLeft = 10;
  bool lineLegend = true;
  int32_t primaNotaLineTh = 0;
  int32_t primaNotaFrequ = 5;
  bool noSepLine = false;
  int32_t legFontStyle = 0;
  int32_t topOffset = 0;
  bool clBelowLegend = false, barColorAuto = false, verticalHeadLine = false;
  int32_t columTextStyle = 0;
  bool topOffsetPn = false, diagonalHeadLine = true;
};

constexpr int32_t kBarChartUnit = 74;
constexpr int kBarChartParamCount = 54;

extern BarChartSettings BarChart;
// The table bound to BarChart, PageSettings and ChartWindowBounds.
ChartParams &BarChartParams();

// Margins that leave no printable area on the paper go back to the table defaults with a
// warning (unit's range warning).
void CheckPrintableArea(ChartParams &params, int topIndex, int bottomIndex, int leftIndex,
                        int rightIndex);
