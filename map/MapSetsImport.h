// Lines and places for the vector sets from outside sources: the multi-segment text that GMT
// dumps of the binned shorelines, borders and rivers, a plain list of named places, and the
// same lines written back as GeoJSON for GIS tools.
#pragma once
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "map/MapVectors.h"

// Line types of the shipped object-type table that the dump's segments become.
constexpr int32_t kCoastlineType = 1, kLakeShoreType = 2, kRiverType = 3, kBorderType = 4;

// Map coordinates (arc-seconds from 180 W and 90 N, kept inside the world) of a longitude
// east and a latitude north in degrees.
MapPoint MapPointOf(double lon, double lat);

// Reads "> Shore Bin # n, Level L" (level 1 the coastline, higher levels lake shores),
// "> Border ..." and "> River ..." segments of "lon lat" rows and appends their lines.
// 0, or the number of the first line that is neither.
int32_t ReadCoastDump(std::istream &in, std::vector<VectorLine> &lines);

// Rows "type;lon;lat;name" (lines starting with ";" and empty lines are skipped). 0, or the
// number of the first bad row.
int32_t ReadPlaceList(std::istream &in, std::vector<NamedPlace> &places);

// A FeatureCollection of LineStrings in degrees with the line type as property "type".
void WriteLinesGeoJson(std::ostream &out, const std::vector<VectorLine> &lines, const std::string &name);
