// The map data folder: finding a data file (asking for the folder when it is missing),
// the object-type table (.MPT), the elevation palette (.PAL), the coastline indexes, and
// the opening and closing of all map data around a map window's life.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "map/MapCoord.h"
#include "support/HSuh58.h"

constexpr int kVectorSetCount = 5;
constexpr int32_t kVectorIndexRecord = 6;
extern const int32_t VectorSetCapacity[kVectorSetCount];
// The index lists "TAB0".."TAB4".
extern std::array<RecordList, kVectorSetCount> VectorIndexLists;

// Fixed names: the class names begin with the digit the .MPT file stores.
extern const char *const DataClassNamesGerman[11];
extern const char *const DataClassNamesEnglish[11];
extern const char *const DataTypeNamesGerman[6];
extern const char *const DataTypeNamesEnglish[6];

// On success name holds the path found. A missing file asks for the folder ("Warning !"
// box, then the folder picker); a cancel answers 61040105 and keeps Data.SourcePath.
int32_t FindMapDataFile(std::string &name, void *owner);
// True when nothing had to be shown; the table counts as loaded only when read whole.
bool ReadObjectTypes(void *owner, const std::string &fileName);
int32_t WriteObjectTypes(const std::string &path);
bool LoadTopoPalette(const std::string &fileName, void *owner);
int32_t OpenVectorSet(RecordList &list, int setNumber);
int32_t OpenVectorSets();
bool OpenMapData(MapView &view, void *owner);
void CloseMapData(MapView &view, void *owner);
