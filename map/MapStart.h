// The map program's start and close around its map window: error stack, message and
// error-name files, the screen check, the configuration, the object list, the map data and
// the point files of the file list; at the close the map data and the configuration.
#pragma once
#include <cstdint>
#include <string>

#include "map/MapCoord.h"

constexpr int kMapMinScreenWidth = 1024;
constexpr int kMapMinScreenHeight = 768;

struct MapStartEnv {
  std::string programFolder;  // with a trailing "/"
  int screenWidth = 0, screenHeight = 0;
  std::string userFolderName = "Vendrix";  // empty: the user-data folder already set stays
};

struct MapWindowSize {
  int width = 0, height = 0, left = 0, top = 0;
};

// Runs the start steps; 0 when the map data are open, else the number of the step that
// failed (1..9). Nothing is written on a failure.
int RunMapStart(const MapStartEnv &env, MapView &view, void *owner);
// The fixed text of the failure box.
std::string MapStartErrorText(int n);
// The window's size and place from the configuration, clamped to the screen; the clamped
// values are stored back into the configuration.
MapWindowSize MapStartWindowSize(int screenWidth, int screenHeight);
// Stores the map data and writes "MrvMap.cfg"; dataState goes to 0. Nothing when it is 0.
void CloseMapProgram(MapView &view, int32_t &dataState, void *owner);
// The letter of the map's language setting (0 D, 1 E, 2 S, 3 F, other D).
char MapLanguageLetter();
// The program folder of the last start, where the message files are reloaded from.
const std::string &MapProgramFolder();
// Reloads "VENDRIX2" (table reset) and "MMAP222.MSG" (its own table) from folder in the language
// of Language: 0, 1 when the first load failed, 2 when the second did.
int ReloadMapMessages(const std::string &folder);
// Another object-type file: it is read and becomes Data.MapConfigFile. One that fails is
// reported and changes nothing: the table in use and its name stay. True when the new file
// is in use.
bool ChangeObjectTypeFile(const std::string &fileName, void *owner);
// Another language: the messages are reloaded for it. A failed load is shown and leaves
// the language and the messages as they were; false then.
bool ChangeMapLanguage(int32_t language, void *owner);
// The fatal stop: the "Deadly Error" box, then the program ends with exit code n (the
// process status keeps n mod 256).
[[noreturn]] void MapFatalStop(int n);
std::string MapFatalStopText(int n);
// The frame of a mouse band: the corners rounded to the grid when snapping is on and both
// steps are set, but only when the rounded corners still differ in x and in y.
MapFrame BandFrame(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t longStep, int64_t latStep, bool snap);
