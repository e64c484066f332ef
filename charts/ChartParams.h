// The charts' rows of a parameter table; the table and its reader lie below the charts and
// the map, which both use them.
#pragma once
#include <vector>

#include "support/ChartParams.h"

// The four window placement rows (section "PSystem"), appended in table order. Most tables
// key them FormWidth, FormHeight, FormX, FormY; a table with swappedKeys has "FormHeight"
// first holding the width and "FormWidth" holding the height, as its files have it.
void AppendPlacementRows(std::vector<ChartParamDef> &defs, std::vector<ChartParamTarget> &targets,
                         bool swappedKeys, const char *widthDefault = "1000", const char *heightDefault = "750",
                         const char *xDefault = "50", const char *yDefault = "50");
