// The line diagram's parameters (unit 78) and its configuration file.
#pragma once
#include <cstdint>
#include <string>

#include "charts/ChartParams.h"

constexpr int32_t kLine2ColourStart = 0x0000FF, kLine3ColourStart = 0xFF0000;

struct LineDiagramSettings {
  int32_t legLineThickness = 2, lineColour = 0;  // axes
  int32_t helpLineXLen = 10, helpLineXNum = 8, decPointX = 1;
  int32_t helpLineYLen = 10, helpLineYNum = 8, decPointY = 1;
  int32_t textColour = 0, textPt = 10;  // value labels, raster names, legend
  std::string textFont = "Arial";
  int32_t lineThickness = 5;  // graph line 2; line 1 thicker, line 3 thinner by the step
  // Black, red and blue: each line of the legend told apart from the others.
  int32_t line1Color = 0, line3Color = kLine3ColourStart, line2Color = kLine2ColourStart;
  int32_t lineLabel = 0;  // value labels above the points
  int32_t lLabelColour = 0;
  std::string lLabelFont = "Arial";
  int32_t lLabelPoint = 18;
  int32_t drawRaster = 0;
  std::string xLabel, yLabel, header;
  int32_t labelColour = 0, labelPoint = 18;  // header and titles
  std::string labelFont = "Arial";
  int32_t legendBox = 0, rectangleMode = 0, indention = 0, polygon = 0, noXScale = 0;
};

constexpr int32_t kLineDiagramUnit = 78;
constexpr int kLineDiagramParamCount = 44;
constexpr int kLineDiagramXLabelRow = 28, kLineDiagramYLabelRow = 29, kLineDiagramHeaderRow = 30;

extern LineDiagramSettings LineDiagram;
// The table bound to LineDiagram and PageSettings. A FileFormat of 4 reads as 1 (WMF).
ChartParams &LineDiagramParams();
// A new window's start: the page settings reset and every row at its default.
void LineDiagramInitialValues();
