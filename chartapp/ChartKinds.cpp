/*
 * Looks up what the program knows about a chart kind: its window class, its display names and its
 * rule for a second file. One constant table holds a row per kind, and both the row lookup and the
 * name lookup go through the same search. Window class names come from a separate array indexed by
 * the class value.
 */
#include "chartapp/ChartKinds.h"

#include <array>

namespace {
using R = SecondFileRule;
// Stands in rows whose second file is optional or not used; the rows that require one carry a
// nonzero number instead.
constexpr int32_t kNoSecond = 0;

// Kind numbers have gaps (no 9, for example) and must stay unique, since the search stops at the
// first match. Several kinds may share a window class, as 4 and 11 do.
const ChartKindRow kRows[] = {
    {1, cwChart3b, "TChart3b", "Balkendiagramm", "Bar Chart", R::Required, 69010501, false},
    {2, cwPpolygon, "TPpolygon", "Polygon (Zeit)", "Polygon / Time Data", R::Optional, kNoSecond, false},
    {3, cwPcurv, "Tpcurv", "Linien Diagramm", "Line diagram", R::Optional, kNoSecond, false},
    {4, cwCorrelation, "TCorrelation", "Korrelation", "Correlation", R::RequiredAsWritten, 69010401, false},
    {5, cwChartv, "TChartv", "Balkendiagramm mit Anpassung", "Bar Chart Adjustment", R::Required, 69010601,
     false},
    {6, cwPdiagr2, "Tpdiagr2", "Diagramm", "Diagram", R::NotUsed, kNoSecond, false},
    {7, cwPGeoChart, "TPGeoChart", "Geologische Sektion", "GeoChart", R::NotUsed, kNoSecond, false},
    {8, cwChBar, "TChBar", "Balken- oder Kreisdiagramm", "Chart Bars", R::NotUsed, kNoSecond, false},
    {10, cwDBStru, "TDBStru", "Datenstruktur", "Data structure", R::NotUsed, kNoSecond, false},
    {11, cwCorrelation, "TCorrelation", "Korrelation mit vorliegenden Korrelationsdaten",
     "Correlation with correlation data", R::RequiredAsWritten, 69010401, false},
    {12, cwDendrogramm, "Tdendrogramm", nullptr, nullptr, R::NotUsed, kNoSecond, false},
    {20, cwPpolygon, "TPpolygon", "Polygon (Daten)", "Polygon / Polygon data", R::Optional, kNoSecond, false},
    {30, cwPfig, "Tpfig", "Abbildung", "Figure", R::NotUsed, kNoSecond, false},
    {31, cwPTabs, "TPTabs", "Tabelle", "Table", R::NotUsed, kNoSecond, false},
    {32, cwSvg, "TSvg", "SVG Konvertierung", "SVG Conversion", R::NotUsed, kNoSecond, true},
    {33, cwVec, "TVec", "Vektor Grafik", "Vector Interpreter", R::NotUsed, kNoSecond, false},
    {34, cwNone, "", nullptr, nullptr, R::NotUsed, kNoSecond, true},
    {60, cwFactor, "TFactor", "Faktorenanalyse", "Factor analysis", R::NotUsed, kNoSecond, false},
    {80, cwEuclid, "TEuclid", "Numerische Taxonomie", "Numerical Taxonomy", R::NotUsed, kNoSecond, false},
};

// Indexed by ChartWindowClass, so the order must follow that enum.
constexpr std::array<const char *, kChartWindowClassCount> kClassNames = {
    "TChart3b", "TPpolygon",    "Tpcurv", "TCorrelation", "TChartv", "Tpdiagr2", "TPGeoChart", "TChBar",
    "TDBStru",  "Tdendrogramm", "Tpfig",  "TPTabs",       "TSvg",    "TVec",     "TFactor",    "TEuclid"};
}  // namespace

// Null means either an unknown kind or one reserved for MGraph2, such as 32, when inMGraph2 is
// false.
const ChartKindRow *FindChartKind(int kind, bool inMGraph2) {
  for (const ChartKindRow &r : kRows)
    if (r.kind == kind) return r.mgraph2Only && !inMGraph2 ? nullptr : &r;
  return nullptr;
}

// Searches with true, so reserved kinds are named too. Kind 12 has a row but null names and gives
// "?", like an unknown kind.
std::string ChartKindName(int kind, int language) {
  const ChartKindRow *r = FindChartKind(kind, true);
  const char *name = r ? (language == 0 ? r->nameGerman : r->nameOther) : nullptr;
  return name ? name : "?";
}

// The range check keeps values without a slot from indexing past the array; they give an empty
// string.
const char *ChartWindowClassName(ChartWindowClass c) {
  return c >= 0 && c < kChartWindowClassCount ? kClassNames[static_cast<size_t>(c)] : "";
}
