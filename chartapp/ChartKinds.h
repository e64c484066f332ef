// The chart kinds a chart data file can name in its ";D:" line: the window class of
// each, its names in the file lists and what it needs of the descriptor's second file.
#pragma once
#include <cstdint>
#include <string>

// One entry of the dispatcher's table of open chart windows per window class.
enum ChartWindowClass : int {
  cwNone = -1,
  cwChart3b,
  cwPpolygon,
  cwPcurv,
  cwCorrelation,
  cwChartv,
  cwPdiagr2,
  cwPGeoChart,
  cwChBar,
  cwDBStru,
  cwDendrogramm,
  cwPfig,
  cwPTabs,
  cwSvg,
  cwVec,
  cwFactor,
  cwEuclid,
  kChartWindowClassCount
};

enum class SecondFileRule {
  NotUsed,
  Optional,           // placed beside the data file when given without a folder
  Required,           // the same, but an empty field is an error
  RequiredAsWritten,  // an empty field is an error; the name is taken as written
};

struct ChartKindRow {
  int kind;
  ChartWindowClass windowClass;  // cwNone: no window (the WMF listing)
  const char *className;
  const char *nameGerman;  // file-list name for language 0; nullptr shows "?"
  const char *nameOther;   // for every other language
  SecondFileRule second;
  int32_t missingSecondError;  // pushed when a required second file is empty
  bool mgraph2Only;            // the SVG and WMF kinds
};

// The row of a kind, or nullptr when the number names no chart in this build.
const ChartKindRow *FindChartKind(int kind, bool inMGraph2);
// The name a file list shows for a kind: German for language 0, English otherwise; "?"
// for kinds without a name.
std::string ChartKindName(int kind, int language);
const char *ChartWindowClassName(ChartWindowClass c);
