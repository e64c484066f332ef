/*
 * Binds the polygon chart's configuration file to Polygon and PageSettings and stores the colour
 * slots in a section of their own. Defs and Targets are parallel lists that PolygonParams joins on
 * its first call, hanging WriteColours and ReadColours on the table for the colours.
 * PolygonInitialValues loads the table defaults and then overwrites some of them for a new window.
 * It also empties the colour slots, which has to happen before a read if the file's colours are to
 * be taken.
 */
#include "charts/PolygonParams.h"

#include "support/ChartIni.h"
#include "charts/HGrafikLib1.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

PolygonSettings Polygon;
// Filled explicitly because zeroed slots would count as set to black: ReadColours would skip them
// and WriteColours would write them out.
std::array<int32_t, kPolygonSlots> PolygonColours = [] {
  std::array<int32_t, kPolygonSlots> a{};
  a.fill(kPolygonUnsetColour);
  return a;
}();

namespace {
// Rows kept for older files: written as 0, never taken from a file.
const std::string kZero = "0";

// The position of a row is what links it to Targets, not its section, so rows of one block may
// stand apart, as Scale100% and RasterWidth do.
std::vector<ChartParamDef> Defs() {
  return {
      {"ID", "Unit-ID", 'I', "79"},
      {"Block 2", "Format", 'I', "2", 0, kPaperFormatCount - 1},
      {"Block 2", "TopMargin", 'I', "20"},
      {"Block 2", "BottomMargin", 'I', "15"},
      {"Block 2", "LeftMargin", 'I', "25"},
      {"Block 2", "RightMargin", 'I', "15"},
      {"Block 2", "NoFillRect", 'B', "0"},
      {"Block 2", "FrameThickness", 'I', "3"},
      {"Block 3", "LineThickness", 'I', "5"},
      {"Block 3", "LineColour", 'I', "0"},
      {"Block 3", "HelpLineXLen", 'I', "10"},
      {"Block 3", "HelpLineXNum", 'I', "8"},
      {"Block 3", "DecPointX", 'I', "1"},
      {"Block 3", "HelpLineYLen", 'I', "10"},
      {"Block 3", "HelpLineYNum", 'I', "8"},
      {"Block 3", "DecPointY", 'I', "1"},
      {"Block 3", "TextColour", 'I', "0"},
      {"Block 3", "TextPt", 'I', "10"},
      {"Block 3", "TextFont", 'S', "Arial"},
      {"Block 4", "Line1ThickNess", 'I', "10"},
      {"Block 4", "Line1Color", 'I', "32768"},
      {"Block 4", "Line2ThickNess", 'I', "10"},
      {"Block 4", "Line2Color", 'I', "256"},
      {"Block 4", "LineLabel", 'I', "0"},
      {"Block 4", "LLabelColour", 'I', "0"},
      {"Block 4", "LLabelFont", 'S', "Arial"},
      {"Block 4", "LLabelPoint", 'I', "18"},
      {"Block 4", "DrawRaster", 'I', "0"},
      {"Block 5", "XLabel", 'S', "X"},
      {"Block 5", "YLabel", 'S', "Y"},
      {"Block 5", "Header", 'S', "Header"},
      {"Block 5", "LabelColour", 'I', "0"},
      {"Block 5", "LabelPoint", 'I', "18"},
      {"Block 5", "LabelFont", 'S', "Arial"},
      {"Block 3", "Scale100%", 'I', "0"},
      {"Block 3", "Block", 'I', "0"},
      {"Block 3", "LeftLegend", 'I', "0"},
      {"Block 4", "AutoColor", 'I', "1"},
      {"Block 4", "NoXAxis", 'I', "0"},
      {"Block 4", "BoxFill", 'I', "0"},
      {"Block 4", "Box", 'I', "0"},
      {"Block 2", "ShowComments", 'I', "1"},
      {"Block 2", "FileFormat", 'I', "1", 0, 4},
      {"Block 4", "RasterWidth", 'I', "1"},
      {"Block 4", "BoxWidth", 'I', "1"},
  };
}

// Holds 45 entries in the order of Defs. The four kZero entries at positions 19 to 22 belong to
// the Line1 and Line2 rows and keep the later entries aligned. Unlike the point diagram, the
// titles are bound to plain strings here, so a file can set them.
std::vector<ChartParamTarget> Targets() {
  PolygonSettings &d = Polygon;
  ChartPageSettings &p = PageSettings;
  return {
      std::monostate{}, &p.format, &p.topMargin, &p.bottomMargin, &p.leftMargin, &p.rightMargin, &p.noFillRect,
      &p.frameThickness, &d.lineThickness, &d.lineColour, &d.helpLineXLen, &d.helpLineXNum, &d.decPointX,
      &d.helpLineYLen, &d.helpLineYNum, &d.decPointY, &d.textColour, &d.textPt, &d.textFont, &kZero, &kZero,
      &kZero, &kZero, &d.lineLabel, &d.lLabelColour, &d.lLabelFont, &d.lLabelPoint, &d.drawRaster, &d.xLabel,
      &d.yLabel, &d.header, &d.labelColour, &d.labelPoint, &d.labelFont, &d.scale100, &d.block, &d.leftLegend,
      &d.autoColor, &d.noXAxis, &d.boxFill, &d.box, &p.showComments, &p.fileFormat, &d.rasterWidth, &d.boxWidth,
  };
}

std::string SlotKey(int i) { return "COL" + IntStr(i); }

// Unset slots leave no key behind: with only slots 0 and 2 set, this call sets COL0 and COL2
// alone.
void WriteColours(ChartIni &ini) {
  for (int i = 0; i < kPolygonSlots; ++i)
    if (PolygonColours[i] != kPolygonUnsetColour) ini.Set("COLOURS", SlotKey(i), IntStr(PolygonColours[i]));
}

// Only slots that hold no colour yet take the file's; a missing key gives 0.
void ReadColours(const ChartIni &ini) {
  // After this loop a slot is unset only if the file itself gives 16777215; the others count as
  // taken. A second read therefore changes none of them until PolygonInitialValues has emptied the
  // slots.
  for (int i = 0; i < kPolygonSlots; ++i) {
    if (PolygonColours[i] != kPolygonUnsetColour) continue;
    int32_t v = 0;
    // Text that is no number is treated like a missing key and gives 0, whatever ParseInt left in
    // v.
    if (ParseInt(TrimmedCopy(ini.Get("COLOURS", SlotKey(i), "0")), v) != 0) v = 0;
    PolygonColours[i] = v;
  }
}
}  // namespace

ChartParams &PolygonParams() {
  static ChartParams params = [] {
    ChartParamOptions o;
    o.setProcedure = 4;
    o.getProcedure = 5;
    ChartParams p(kPolygonUnit, Defs(), Targets(), o);
    // The slots are no rows of the table, so without these two hooks its files would carry no
    // colours.
    p.writeExtra = WriteColours;
    p.readExtra = ReadColours;
    return p;
  }();
  return params;
}

// The order counts: LoadDefaults writes through the table into Polygon and PageSettings, so the
// values that differ must be set after it. The tick label size, for example, goes to the table's
// 10 first and ends at 14.
void PolygonInitialValues() {
  ChartPageSettings &p = PageSettings;
  // Both are rows of the table and would fall back to its defaults in LoadDefaults; they are saved
  // here so that the user's current choice survives a new window.
  const bool comments = p.showComments;
  const int32_t format = p.fileFormat;
  Polygon = PolygonSettings{};
  PolygonParams().LoadDefaults();
  // Where a new window starts apart from the defaults.
  p.format = 0;
  p.topMargin = p.bottomMargin = p.leftMargin = p.rightMargin = 10;
  p.frameThickness = 5;
  p.showComments = comments;
  p.fileFormat = format;
  Polygon.textPt = 14;
  Polygon.lLabelPoint = 10;
  Polygon.xLabel = "x";
  Polygon.yLabel = "y";
  Polygon.header = "header";
  Polygon.autoColor = false;
  Polygon.rasterWidth = 0;
  Polygon.boxWidth = 0;
  // The slots are shared by the program's polygon windows, so this empties them for all of those
  // windows.
  PolygonColours.fill(kPolygonUnsetColour);
  // Drops everything on the error stack, including entries pushed before this call.
  ClearErrorStack();
}
