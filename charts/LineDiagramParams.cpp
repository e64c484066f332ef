/*
 * Builds the table that ties configuration keys, defaults and ranges to the fields of LineDiagram
 * and PageSettings. The table is made once, at the first call of LineDiagramParams, and holds
 * pointers into both global records, so their values may be replaced as a whole without rebinding.
 * LineDiagramInitialValues brings both records to a start state through the same table, and a hook
 * run after reading adjusts the file format.
 */
#include "charts/LineDiagramParams.h"

#include "charts/HGrafikLib1.h"
#include "support/hserr2.h"

LineDiagramSettings LineDiagram;

namespace {
// Targets pairs its entries with these rows by position, and the row constants for the titles
// count on indexes 28 to 30. Line3Color stands before Line2Color in both lists. A row added to one
// list alone would shift the later keys to wrong fields.
std::vector<ChartParamDef> Defs() {
  return {
      {"ID", "Unit-ID", 'I', "78"},
      {"Block 2", "Format", 'I', "2", 0, kPaperFormatCount - 1},
      {"Block 2", "TopMargin", 'I', "20"},
      {"Block 2", "BottomMargin", 'I', "15"},
      {"Block 2", "LeftMargin", 'I', "25"},
      {"Block 2", "RightMargin", 'I', "15"},
      {"Block 2", "NoFillRect", 'B', "0"},
      {"Block 2", "FrameThickness", 'I', "3"},
      {"Block 3", "LegLineThickness", 'I', "2"},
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
      {"Block 4", "LineThickness", 'I', "5"},
      {"Block 4", "Line1Color", 'I', "0"},
      {"Block 4", "Line3Color", 'I', "16711680"},
      {"Block 4", "Line2Color", 'I', "255"},
      {"Block 4", "LineLabel", 'I', "0", 0, 255},
      {"Block 4", "LLabelColour", 'I', "0"},
      {"Block 4", "LLabelFont", 'S', "Arial"},
      {"Block 4", "LLabelPoint", 'I', "18"},
      {"Block 4", "DrawRaster", 'I', "0", 0, 255},
      {"Block 5", "XLabel", 'S', "X"},
      {"Block 5", "YLabel", 'S', "Y"},
      {"Block 5", "Header", 'S', "Header"},
      {"Block 5", "LabelColour", 'I', "0"},
      {"Block 5", "LabelPoint", 'I', "18"},
      {"Block 5", "LabelFont", 'S', "Arial"},
      {"Block 4", "LegendBox", 'I', "0", 0, 255},
      {"Block 4", "RectangleMode", 'I', "0", 0, 255},
      {"Block 4", "Indention", 'I', "0", 0, 255},
      {"Block 4", "Polygon", 'I', "0", 0, 255},
      {"Block 4", "NoXScale", 'I', "0", 0, 255},
      {"Block 2", "Comments", 'B', "0"},
      {"Block 2", "FileFormat", 'I', "1", 0, 4},
      {"Block 2", "LeftInnerMargin", 'I', "15"},
      {"Block 2", "BottomInnerMargin", 'I', "15"},
      {"PSystem", "DateStamp", 'I', "0"},
  };
}

// The unit ID in row 0 has no field to fill, so an empty target holds its place and keeps the
// later rows aligned.
std::vector<ChartParamTarget> Targets() {
  LineDiagramSettings &d = LineDiagram;
  ChartPageSettings &p = PageSettings;
  return {
      std::monostate{}, &p.format, &p.topMargin, &p.bottomMargin, &p.leftMargin, &p.rightMargin, &p.noFillRect,
      &p.frameThickness, &d.legLineThickness, &d.lineColour, &d.helpLineXLen, &d.helpLineXNum, &d.decPointX,
      &d.helpLineYLen, &d.helpLineYNum, &d.decPointY, &d.textColour, &d.textPt, &d.textFont, &d.lineThickness,
      &d.line1Color, &d.line3Color, &d.line2Color, &d.lineLabel, &d.lLabelColour, &d.lLabelFont, &d.lLabelPoint,
      &d.drawRaster,
      // The titles come from the data file and the window's edits, never from the file.
      static_cast<const std::string *>(&d.xLabel), static_cast<const std::string *>(&d.yLabel),
      static_cast<const std::string *>(&d.header), &d.labelColour, &d.labelPoint, &d.labelFont, &d.legendBox,
      &d.rectangleMode, &d.indention, &d.polygon, &d.noXScale, &p.showComments, &p.fileFormat,
      &p.leftInnerMargin, &p.bottomInnerMargin, &p.dateStamp,
  };
}

// HTML is no output of this chart: a stored 4 is the WMF it always meant.
void AfterRead() {
  if (PageSettings.fileFormat == 4) PageSettings.fileFormat = 1;
}
}  // namespace

ChartParams &LineDiagramParams() {
  static ChartParams params = [] {
    ChartParamOptions o;
    ChartParams p(kLineDiagramUnit, Defs(), Targets(), o);
    p.afterRead = AfterRead;
    return p;
  }();
  return params;
}

void LineDiagramInitialValues() {
  // Resets come first and LoadDefaults lays the table's values over them, so the top margin ends
  // at the 20 of its row. noMargins has no row here and is set by hand.
  ResetPageSettings();
  PageSettings.noMargins = false;
  // The titles are bound as const strings, so this assignment is what empties them.
  LineDiagram = LineDiagramSettings{};
  LineDiagramParams().LoadDefaults();
  // Comes last, so errors pushed before this call are dropped too.
  ClearErrorStack();
}
