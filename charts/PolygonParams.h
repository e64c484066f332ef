// The polygon chart's parameters (unit 79), its configuration file and its colour slots.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "charts/ChartParams.h"

struct PolygonSettings {
  int32_t lineThickness = 5, lineColour = 0;  // axes
  int32_t helpLineXLen = 10, helpLineXNum = 8, decPointX = 1;
  int32_t helpLineYLen = 10, helpLineYNum = 8, decPointY = 1;
  int32_t textColour = 0, textPt = 14;  // tick labels, strip and legend
  std::string textFont = "Arial";
  bool lineLabel = false;  // value labels above the scale points
  int32_t lLabelColour = 0;
  std::string lLabelFont = "Arial";
  int32_t lLabelPoint = 10;
  bool drawRaster = false;
  std::string xLabel = "x", yLabel = "y", header = "header";
  int32_t labelColour = 0, labelPoint = 18;  // header and axis titles
  std::string labelFont = "Arial";
  bool scale100 = false, block = false, leftLegend = false, autoColor = false;
  bool noXAxis = false, boxFill = false, box = false;
  double rasterWidth = 0, boxWidth = 0;  // pens use them rounded
};

constexpr int32_t kPolygonUnit = 79;
constexpr int kPolygonParamCount = 45;
constexpr int kPolygonSlots = 251;
constexpr int32_t kPolygonUnsetColour = 16777215;  // white: the slot holds no colour

extern PolygonSettings Polygon;
// Colour slot i: band i+1 of a time chart, polygon i of a polygon-data chart. Shared by all
// polygon windows of the program.
extern std::array<int32_t, kPolygonSlots> PolygonColours;

// The table bound to Polygon and PageSettings; its files carry the section "COLOURS" with
// the set slots (COL0..COL250).
ChartParams &PolygonParams();
// A new window's start values (differing from the table defaults where a window starts so).
void PolygonInitialValues();
