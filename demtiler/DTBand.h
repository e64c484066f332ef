// demtiler's second stage: the per-tile sets of the 33 GTOPO30 tiles in one folder become
// the map's band tiles TTILE1..TTILE36 of each level, in the same folder.
//
// Band tiles cover 30 degrees of latitude and 60 of longitude, numbered from 90N and 180W
// eastwards, six a band. Three neighbouring tiles of the rows 90N, 40N and 10S (40 degrees
// wide, 50 high) make two band columns; the six tiles of the row 60S are band tiles already.
#pragma once
#include <string>

#include "demtiler/DTConv.h"

// Level 1 = 30 seconds (.S30), 2 = 5 minutes (.M05), 3 = 1 degree (.G01).
const char *DemLevelExt(int level);

// Builds the band tiles of one level; reports in the label and gauge of step level - 1:
// "..." at the start, "Done." or "Error " and the code at the end. Returns 0, the code,
// or kDemCancelled. Band tiles written before a failure stay, each whole.
int BuildBandLevel(const std::string &folder, int level, const DemProgress &progress);

// Levels 1, 2 and 3 in this order; a failing level does not stop the next.
void BuildBandTiles(const std::string &folder, const DemProgress &progress);
