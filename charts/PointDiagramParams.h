// The point diagram's parameters (unit 76) and its configuration file.
#pragma once
#include <cstdint>
#include <string>

#include "charts/ChartParams.h"

struct PointDiagramSettings {
  int32_t lineThickness = 3, lineColour = 0;  // axes
  int32_t helpLineXLen = 10, helpLineXNum = 8, decPointX = 1;
  int32_t helpLineYLen = 10, helpLineYNum = 8, decPointY = 1;
  int32_t textColour = 0, textPt = 12;  // value labels
  std::string textFont = "Arial";
  int32_t pointType = 0;  // 0 circle full, 1 circle empty, 2 square full, 3 square empty
  bool pointLabel = true;
  int32_t pointFontColour = 0, pointFontSize = 12;
  std::string pointFont = "Arial";
  int32_t pointSize = 25;  // 0.1 mm
  std::string xLabel, yLabel, header;
  int32_t labelColour = 0, labelPoint = 18;  // header and titles
  std::string labelFont = "Arial";
  int32_t arrangeBoxLabel = 0;  // area labels: 0 none, 1 inside, 2 outside
  bool swapBoxLabel = true;
  int32_t boxLabelXDistance = 5, boxLabelYDistance = 15;
  int32_t boxLabelColour = 0, boxLabelPoint = 12;
  std::string boxLabelFont = "Arial";
  int32_t pointCol = 0;
};

constexpr int32_t kPointDiagramUnit = 76;
constexpr int kPointDiagramParamCount = 44;
// Rows whose value is written to the file but taken from the data file and the window.
constexpr int kPointDiagramXLabelRow = 25, kPointDiagramYLabelRow = 26, kPointDiagramHeaderRow = 27;

extern PointDiagramSettings PointDiagram;
// The table bound to PointDiagram, PageSettings and ChartWindowBounds.
ChartParams &PointDiagramParams();
// The values a new window starts with (they are not all the table's defaults): a
// configuration file that does not exist yet is written with these.
void PointDiagramInitialValues();
