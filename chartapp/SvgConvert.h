// The SVG converter's core: a small subset of SVG (one element per line, attribute values
// in double or single quotes, rect, circle, line and text, colours as CSS writes them, a
// scale from the viewBox) drawn onto a chart page in 0.1 mm, and its settings file "PSVG.CFG". What lies in
// <defs>, <clipPath>, <mask>, <symbol>, <pattern> or <marker> is never drawn where it stands;
// what the subset does not convert is named in a notice.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "charts/ChartParams.h"
#include "platform/gdi/VxCanvas.h"

constexpr int32_t kSvgOpenPassedOn = 86010100;  // passed on with the open error
constexpr int32_t kSvgViewBoxRefused = 86010204; // warning: a viewBox of width or height 0
constexpr int32_t kSvgNotConverted = 86010304;   // warning: elements and colours not converted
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
  std::string unknownColour;  // a colour value that is not understood (drawn black)
};

// User units per 0.1 mm before a viewBox sets the scale: 96 user units to the inch.
constexpr double kSvgDefaultScale = 254.0 / 96.0;

// A colour attribute's value as a Windows colour, as rsvg-convert paints it on white paper:
// none and transparent -1; a colour word; #rgb, #rrggbb, #rgba, #rrggbbaa; rgb() and rgba()
// with numbers or percentages; hsl() and hsla(). A colour with alpha is mixed with the white
// of the paper (alpha 0 is none). Anything else is black, with known set to false.
int32_t SvgColourValue(std::string_view value, bool *known = nullptr);

// Parses the element that begins on line; nextLine gives the following lines of the
// file (false at its end) while the element's attributes go on (also after a line that
// holds only "<" and the element's name, as drawing programs write it). scale is the
// conversion's scale, which a viewBox sets. A style's declarations win over the attributes
// of the same name.
void ParseSvgLine(std::string line, const std::function<bool(std::string &)> &nextLine,
                  SvgElement &e, double &scale);

// Draws an element at its page position (offsets of the page geometry added).
void DrawSvgElement(vxgdi::Canvas &canvas, const SvgElement &e);

// Follows the tags of an SVG file line by line: whether what comes next lies in a part
// that is never drawn where it stands (<defs>, <clipPath>, <mask>, <symbol>, <pattern>,
// <marker>), and what the converter does not draw: elements outside the subset or not at
// the start of their line, transforms (ignored), unknown colours (drawn black).
class SvgTagWatch {
 public:
  // A line as read from the file.
  void Feed(std::string_view line);
  bool Hidden() const;
  // The element the converter drew used a colour it does not know.
  void UnknownColour(const std::string &value);
  // "path 2, tspan 1, transform 1, colour url(#g) 1" in order of appearance; "" when the
  // whole drawing was converted.
  std::string NotConverted() const;

 private:
  void Tag(const std::string &tag, bool firstOnLine);
  void Count(const std::string &what);
  std::vector<std::string> open_;  // names of the elements open, outermost first
  std::vector<std::pair<std::string, int>> counts_;
  std::string tag_;     // a tag read up to here (it may go on over lines)
  bool inTag_ = false;
  bool tagFirst_ = false;  // the tag began its line
  char quote_ = 0;     // inside an attribute value
  bool inComment_ = false;
};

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
