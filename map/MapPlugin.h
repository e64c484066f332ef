// The map window inside the database program: its search window hands on the point file
// that a map profile wrote, and the map window shows those records on the world map.
#pragma once
#include <functional>
#include <string>

#include "map/MapCoord.h"

struct MapPluginStart {
  void *owner = nullptr;          // the calling window: shown and enabled again at the close
  std::string dataFolder;         // the map data folder, with a trailing separator
  int width = 800, height = 580;  // the window size before it is fitted to the screen
  std::string pointFile;          // shown on the world map; empty: none
  std::function<void()> closed;   // called once the map window has closed
  void *reuse = nullptr;          // an open map window: its earlier points (and their
                                  // file names) are emptied and the point file shown there
};

struct MapPluginResult {
  int startError = 0;  // 0 started; else the start step that failed (the window is gone)
  void *window = nullptr;
};

// Creates and shows the map window in its plug-in build (no menus, no map configuration).
// A failed start has shown "Error n occurred while starting the GIS." and leaves the
// caller as it was. The default, without a window library, starts nothing.
using MapPluginFn = MapPluginResult (*)(const MapPluginStart &start);
extern MapPluginFn MapPluginHook;
constexpr int kMapPluginNoWindow = -1;
// A map window is built into the program (the hook is not the default).
bool MapPluginInstalled();

// The plug-in build's start: the map messages and error names of the program folder, the
// object list and the map data of start.dataFolder. 0, or the step that failed (5, 6, 9).
int RunMapPluginStart(const MapPluginStart &start, MapView &view, void *owner);
// The plug-in build's close: the map data are stored and closed (no configuration file).
void CloseMapPlugin(MapView &view, int32_t &dataState, void *owner);
