/*
 * Ties each key of the point diagram's configuration file to a variable in PointDiagram or
 * PageSettings. Defs gives section, key, type letter, default and sometimes a range; Targets gives
 * the variable at the same position, so the two lists are one table in two halves.
 * PointDiagramParams joins them once and appends further rows, while PointDiagramInitialValues
 * writes start values straight into the variables without going through the table.
 */
#include "charts/PointDiagramParams.h"

#include "charts/ChartParams.h"
#include "charts/HGrafikLib1.h"

// The table holds the addresses of these fields, so new values have to be assigned into this
// object.
PointDiagramSettings PointDiagram;

namespace {
constexpr double kColourMax = 0xFFFFFF;

// The row order matters elsewhere: XLabel, YLabel and Header must stay at positions 25, 26 and 27,
// counted from 0, to match the row constants in the header. PointCol stands last although its
// section is Block 3; placed after PointSize it would push the titles to 26, 27 and 28.
std::vector<ChartParamDef> Defs() {
  return {
      {"ID", "Unit-ID", 'I', "76"},
      {"Block 2", "Format", 'I', "2", 0, kPaperFormatCount - 1},
      {"Block 2", "TopMargin", 'I', "20"},
      {"Block 2", "BottomMargin", 'I', "15"},
      {"Block 2", "LeftMargin", 'I', "25"},
      {"Block 2", "RightMargin", 'I', "15"},
      {"Block 2", "NoFillRect", 'B', "0"},
      {"Block 2", "FrameThickness", 'I', "5"},
      {"Block 3", "LineThickness", 'I', "5"},
      {"Block 3", "LineColour", 'I', "0"},
      {"Block 3", "HelpLineXLen", 'I', "10"},
      {"Block 3", "HelpLineXNum", 'I', "8"},
      {"Block 3", "DecPointX", 'I', "1"},
      {"Block 3", "HelpLineYLen", 'I', "10"},
      {"Block 3", "HelpLineYNum", 'I', "8"},
      {"Block 3", "DecPointY", 'I', "1"},
      {"Block 3", "TextColour", 'I', "0"},
      {"Block 3", "TextPt", 'I', "14"},
      {"Block 3", "TextFont", 'S', "Arial"},
      {"Block 3", "PointType", 'I', "0", 0, 3},
      {"Block 3", "PointLabel", 'I', "1"},
      {"Block 3", "PointFontColour", 'I', "0"},
      {"Block 3", "PointFontSize", 'I', "12"},
      {"Block 3", "PointFont", 'S', "Arial"},
      {"Block 3", "PointSize", 'B', "25", 0, 100},
      {"Block 4", "XLabel", 'S', "X"},
      {"Block 4", "YLabel", 'S', "Y"},
      {"Block 4", "Header", 'S', "Header"},
      {"Block 4", "LabelColour", 'I', "0"},
      {"Block 4", "LabelPoint", 'I', "18"},
      {"Block 4", "LabelFont", 'S', "Arial"},
      {"Block 5", "ArrangeBoxLabel", 'I', "0", 0, 2},
      {"Block 5", "SwapBoxLabel", 'B', "1"},
      {"Block 5", "BoxLabelXDistance", 'I', "5", 0, 200},
      {"Block 5", "BoxLabelYDistance", 'I', "15", 0, 200},
      {"Block 5", "BoxLabelColour", 'I', "0"},
      {"Block 5", "BoxLabelPoint", 'I', "12"},
      {"Block 5", "BoxLabelFont", 'S', "Arial"},
      {"Block 3", "PointCol", 'I', "100"},
  };
}

// Needs as many entries as Defs in the same order, 39 in both, or a key would load into another
// key's variable. The first entry is empty because the Unit-ID has no variable behind it.
std::vector<ChartParamTarget> Targets() {
  PointDiagramSettings &d = PointDiagram;
  ChartPageSettings &p = PageSettings;
  return {
      std::monostate{}, &p.format, &p.topMargin, &p.bottomMargin, &p.leftMargin, &p.rightMargin, &p.noFillRect,
      &p.frameThickness, &d.lineThickness, &d.lineColour, &d.helpLineXLen, &d.helpLineXNum, &d.decPointX,
      &d.helpLineYLen, &d.helpLineYNum, &d.decPointY, &d.textColour, &d.textPt, &d.textFont, &d.pointType,
      &d.pointLabel, &d.pointFontColour, &d.pointFontSize, &d.pointFont, &d.pointSize,
      // The titles come from the data file and the window's edits, never from the file.
      static_cast<const std::string *>(&d.xLabel), static_cast<const std::string *>(&d.yLabel),
      static_cast<const std::string *>(&d.header), &d.labelColour, &d.labelPoint, &d.labelFont,
      &d.arrangeBoxLabel, &d.swapBoxLabel, &d.boxLabelXDistance, &d.boxLabelYDistance, &d.boxLabelColour,
      &d.boxLabelPoint, &d.boxLabelFont, &d.pointCol,
  };
}
}  // namespace

ChartParams &PointDiagramParams() {
  // Built on the first call and kept until the program ends; the targets are addresses of globals,
  // so they stay valid that long.
  static ChartParams params = [] {
    std::vector<ChartParamDef> defs = Defs();
    std::vector<ChartParamTarget> targets = Targets();
    AppendPlacementRows(defs, targets, false, "1000", "750", "50", "50");
    // Definition and target are pushed as a pair to keep both lists in step. This is the last row,
    // number 43 of the 44 in kPointDiagramParamCount.
    defs.push_back({"Block 2", "ShowComments", 'B', "1"});
    targets.push_back(&PageSettings.showComments);
    ChartParamOptions o;
    o.truncate = true;
    o.setProcedure = 4;
    o.getProcedure = 5;
    return ChartParams(kPointDiagramUnit, std::move(defs), std::move(targets), o);
  }();
  return params;
}

// The margins become 10 all round where the table has 20, 15, 25 and 15, and the value labels 12
// pt instead of 14. Page settings not named here, such as showComments, keep what they held.
void PointDiagramInitialValues() {
  ChartPageSettings &p = PageSettings;
  p.format = 0;
  p.topMargin = p.bottomMargin = p.leftMargin = p.rightMargin = 10;
  p.noFillRect = false;
  p.frameThickness = 3;
  PointDiagram = PointDiagramSettings{};  // the start values of the settings record
}
