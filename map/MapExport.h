// Maps and map data out of the program: the export formats and their file names, and the
// description (.BGM) a registered background picture gets.
#pragma once
#include <cstdint>
#include <string>

#include "map/MapCoord.h"

// Export formats of the map window's write commands.
enum MapExportFormat : int { kExportWmf = 1, kExportBmp = 2, kExportJpg = 3, kExportPtm = 4 };
// The extension of format 1..4 ("" for others).
const char *MapExportExt(int format);

// The name a write of format goes to: the extension replaced by the format's. The folder
// part becomes Data.LastExportDir.
std::string MapExportTarget(const std::string &name, int format);

// The description file of a background picture: beside the picture, with the extension BGM.
std::string BackgroundDescriptionName(const std::string &bitmapFile);

// Writes the description of a background picture (caption line in code page 437, the
// picture's name, the ordered corners) and, while fewer than 16 are registered, adds the
// picture to the background table. Returns 0, an error id or the warning that the table
// is full (all pushed).
int32_t RegisterBackgroundBitmap(const MapFrame &frame, const std::string &bitmapFile,
                                 const std::string &description);

constexpr int32_t kRegisterCreateFailed = 63020100;
constexpr int32_t kRegisterWriteFailed = 63020200;
constexpr int32_t kRegisterTableFull = 63020304;
