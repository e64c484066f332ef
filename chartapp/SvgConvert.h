// The SVG converter's core: a small subset of SVG (one element per line, attributes in
// double quotes, rect, circle, line and text, colours by name or rgb(), a scale from the
// viewBox) drawn onto a chart page in 0.1 mm, and its settings file "PSVG.CFG".
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "charts/ChartParams.h"
#include "platform/gdi/VxCanvas.h"

constexpr int32_t kSvgOpenPassedOn = 86010100;  // passed on with the open error
constexpr int32_t kSvgViewBoxRefused = 86010204; // warning: a viewBox of width or height 0
constexpr int32_t kSvgUnit = 86;
constexpr int kSvgKeywordCount = 25;
constexpr int kSvgParamCount = 15;

enum SvgKeyword {
  kSvgNone = 0, kSvgSvg, kSvgViewBox, kSvgRect, kSvgWidth, kSvgHeight, kSvgX, kSvgY,
  kSvgStroke, kSvgFill, kSvgCircle, kSvgCx, kSvgCy, kSvgR, kSvgFontSize, kSvgFontFamily,
  kSvgTransform, kSvgStrokeWidth, kSvgText, kSvgLine, kSvgTextAnchor, kSvgX1, kSvgY1, kSvgX2,
  kSvgY2, kSvgStyle,
};
// 1..24 for a keyword (any letter case), 0 otherwise.
int SvgKeywordNumber(std::string_view name);

// One element; positions and sizes in 0.1 mm, before the page offsets.
struct SvgElement {
  int kind = 0;  // keyword number of the element name when above 1
  int32_t x = 0, y = 0, width = 0, height = 0, radius = 0;
  int32_t stroke = 0, fill = 0;  // Windows colours; -1 "none"
  int32_t penWidth = 0;
  std::string fontName;
  int32_t fontSize = 0;  // points
  std::string text;
  int anchor = 0;  // 1 begin, 2 middle, 3 end
};

// User units per 0.1 mm before a viewBox sets the scale: 96 user units to the inch.
constexpr double kSvgDefaultScale = 254.0 / 96.0;

// A colour attribute's value as a Windows colour: NONE -1, rgb(r,g,b), a colour word,
// anything else black.
int32_t SvgColourValue(std::string_view value);

// Parses the element that begins on line; nextLine gives the following lines of the
// file (false at its end) while the element's attributes go on. scale is the conversion's
// scale, which a viewBox sets.
void ParseSvgLine(std::string line, const std::function<bool(std::string &)> &nextLine,
                  SvgElement &e, double &scale);

// Draws an element at its page position (offsets of the page geometry added).
void DrawSvgElement(vxgdi::Canvas &canvas, const SvgElement &e);

// The window's flag of the frame (check box and "FrameOn").
struct SvgSettingsRec {
  bool frameOn = true;
};
extern SvgSettingsRec SvgSettings;

// The values the converter's window starts with: A4, margins 20/15/25/15 mm, a frame of
// 0.3 mm in black, CorelDraw mode off.
void ResetSvgSettings();
// The table of "PSVG.CFG" bound to PageSettings, SvgSettings and ChartWindowBounds.
ChartParams &SvgParams();
// Reads the settings file (in the user-data folder when known, else looked up): false when
// it is missing, or when an error was shown; the rows before a failing row are kept.
bool ReadSvgCfg(const std::string &name, void *owner);
// Writes every row; false for an empty name, a read-only file or a failed row.
bool WriteSvgCfg(const std::string &name);

// Converts sourceFile onto page (the chart layer's page of the current paper and margins);
// with write set the page is also saved under ChartFiles.targetFile (WMF, or EMF with
// PageSettings.enhancedWmf). 0, or the open error pushed with kSvgOpenPassedOn.
int32_t ConvertSvg(const std::string &sourceFile, bool write, vxgdi::Page &page);
