/*
 * Builds the bar chart's parameter table and checks the margins after a read. A list of rows and a
 * list of field addresses are joined by position into one ChartParams object, so that values given
 * by key reach BarChart, PageSettings and ChartWindowBounds. The object is made on the first call
 * of BarChartParams and carries a hook that hands the margin rows to CheckPrintableArea. That
 * check takes the margins from PageSettings, so they must be stored there before it runs.
 */
#include "charts/BarChartParams.h"

#include "charts/HGrafikLib1.h"
#include "support/hserr2.h"

// The table is bound to the addresses of these fields, so this object has to live as long as the
// table does.
BarChartSettings BarChart;

namespace {
constexpr double kColourMax = 0xFFFFFF;
// Window positions may lie between -100000 and 100000, window sizes start at 0.
constexpr double kBig = 100000;

// The row order matters: row i belongs to entry i of BarChartTargets, and BarChartAfterRead names
// rows by number. A row added here needs its target at the same place, and kBarChartParamCount
// matches the 54 rows.
std::vector<ChartParamDef> BarChartDefs() {
  return {
      {"ID", "Unit-ID", 'I', "74"},
      {"Block 2", "Format", 'I', "2", 0, kPaperFormatCount - 1},
      {"Block 2", "LinesPerPage", 'I', "50", 1, 10000},
      {"Block 2", "TopMargin", 'I', "20", 0, 1000},
      {"Block 2", "BottomMargin", 'I', "15", 0, 1000},
      {"Block 2", "LeftMargin", 'I', "25", 0, 1000},
      {"Block 2", "RightMargin", 'I', "15", 0, 1000},
      {"Block 2", "NoFillRect", 'B', "0"},
      {"Block 2", "FrameThickness", 'I', "3", 0, 1000},
      {"Block 2", "FrameColor", 'I', "0", 0, kColourMax},
      {"Block 4", "ChartLineThickness", 'R', "5", 0, 1000},
      {"Block 4", "ChartLineColor", 'I', "0", 0, kColourMax},
      {"Block 4", "ColumLineThickness", 'I', "2", 0, 1000},
      {"Block 4", "ColumLineColor", 'I', "0", 0, kColourMax},
      {"Block 5", "HeadLines", 'I', "1"},
      {"Block 5", "ColumTextPt", 'I', "10", 1, 1000},
      {"Block 5", "ColumTextColor", 'I', "0", 0, kColourMax},
      {"Block 5", "ColumTextFont", 'S', "Arial"},
      {"Block 5", "Legend", 'I', "25", 0, 100},
      {"Block 5", "LegendTextPt", 'I', "11", 1, 1000},
      {"Block 5", "LegendTextColor", 'I', "0", 0, kColourMax},
      {"Block 5", "LegendTextFont", 'S', "Arial"},
      {"Block 6", "SeparateByBlank", 'B', "0"},
      {"Block 6", "SeparateByLine", 'B', "0"},
      {"Block 6", "DivLineThickness", 'I', "3", 0, 1000},
      {"Block 6", "DivLineColor", 'I', "0", 0, kColourMax},
      {"Block 6", "TextHeadings", 'B', "0"},
      {"Block 6", "ShowAlsoPart1", 'B', "0"},
      {"Block 6", "SumChartLines", 'B', "0"},
      {"Block 6", "ShowAllData", 'B', "1"},
      {"Block 6", "ShowAverage", 'B', "0"},
      {"Block 6", "DoNotCenterLines", 'B', "0"},
      {"Block 4", "Log2ChartLines", 'B', "0"},
      {"Block 5", "InnerMarginTop", 'I', "10", -kBig, kBig},
      {"Block 5", "InnerMarginLeft", 'I', "10", -kBig, kBig},
      {"PSystem", "FormWidth", 'I', "1000", 0, kBig},
      {"PSystem", "FormHeight", 'I', "750", 0, kBig},
      {"PSystem", "FormX", 'I', "50", -kBig, kBig},
      {"PSystem", "FormY", 'I', "50", -kBig, kBig},
      {"Block 5", "LineLegend", 'I', "1"},
      {"Block 5", "PrimaNotaLineTh", 'I', "0", 0, 1000},
      {"Block 5", "PrimaNotaFrequ", 'I', "5", 1, 10000},
      {"Block 5", "NoMargins", 'I', "0"},
      {"Block 5", "NoSepLine", 'I', "0"},
      {"Block 5", "LegFontStyle", 'I', "0", 0, 15},
      {"Block 5", "TopOffset", 'I', "0", -kBig, kBig},
      {"Block 4", "CLBelowLegend", 'I', "0"},
      {"Block 4", "BarColorAuto", 'I', "0"},
      {"Block 5", "VerticalHeadLine", 'I', "0"},
      {"Block 5", "ColumTextStyle", 'I', "0", 0, 15},
      {"Block 2", "PaperColour", 'I', "$FFFFFF", 0, kColourMax},
      {"Block 2", "FileFormat", 'I', "1", 0, 4},
      {"Block 5", "TopOffsetPN", 'I', "0"},
      {"Block 5", "DiagonalHeadLine", 'I', "1"},
  };
}

// The ID row has no field, and monostate holds its place; without it each later row would be bound
// to its neighbour's field.
std::vector<ChartParamTarget> BarChartTargets() {
  BarChartSettings &b = BarChart;
  ChartPageSettings &p = PageSettings;
  ChartWindowBoundsRec &w = ChartWindowBounds;
  return {
      std::monostate{}, &p.format, &b.linesPerPage, &p.topMargin, &p.bottomMargin,
      &p.leftMargin, &p.rightMargin, &p.noFillRect, &p.frameThickness, &p.frameColour,
      &b.chartLineThickness, &b.chartLineColor, &b.columLineThickness, &b.columLineColor,
      &b.headLines, &b.columTextPt, &b.columTextColor, &b.columTextFont, &b.legend,
      &b.legendTextPt, &b.legendTextColor, &b.legendTextFont, &b.separateByBlank,
      &b.separateByLine, &b.divLineThickness, &b.divLineColor, &b.textHeadings,
      &b.showAlsoPart1, &b.sumChartLines, &b.showAllData, &b.showAverage, &b.doNotCenterLines,
      &b.log2ChartLines, &b.innerMarginTop, &b.innerMarginLeft, &w.formWidth, &w.formHeight,
      &w.formX, &w.formY, &b.lineLegend, &b.primaNotaLineTh, &b.primaNotaFrequ, &p.noMargins,
      &b.noSepLine, &b.legFontStyle, &b.topOffset, &b.clBelowLegend, &b.barColorAuto,
      &b.verticalHeadLine, &b.columTextStyle, &p.paperColour, &p.fileFormat, &b.topOffsetPn,
      &b.diagonalHeadLine,
  };
}

// Rows count from 0 with ID first, which makes TopMargin 3, BottomMargin 4, LeftMargin 5 and
// RightMargin 6. The hook calls BarChartParams again, so it must not run while the static table is
// still being built.
void BarChartAfterRead() { CheckPrintableArea(BarChartParams(), 3, 4, 5, 6); }
}  // namespace

ChartParams &BarChartParams() {
  static ChartParams params = [] {
    ChartParams p(kBarChartUnit, BarChartDefs(), BarChartTargets());
    p.afterRead = BarChartAfterRead;
    return p;
  }();
  return params;
}

void CheckPrintableArea(ChartParams &params, int topIndex, int bottomIndex, int leftIndex,
                        int rightIndex) {
  const PaperFormat &paper = CurrentPaper();
  const ChartPageSettings &p = PageSettings;
  // A paper 210 wide with side margins 25 and 15 leaves 170 and passes; with 195 and 15 it leaves
  // 0, which already counts as no width.
  bool noWidth = paper.width - p.leftMargin - p.rightMargin <= 0;
  bool noHeight = paper.height - p.topMargin - p.bottomMargin <= 0;
  if (!noWidth && !noHeight) return;
  PushErr(params.ErrorId(params.SetProcedure(), kParamRangePosition, 4), 0, "margins");
  // One bad direction resets all four margins: too large a left margin also puts the bar chart's
  // top and bottom back to 20 and 15.
  for (int i : {topIndex, bottomIndex, leftIndex, rightIndex}) params.SetParam(i, "default");
}
