/*
 * Turns a point file into a start request for MapPluginHook, reusing the map window while it is
 * open, and keeps its handle beside a flag that the window's close callback sets.
 */
#include "taxonomy/HPSearch3map.h"

#include "commands/HDSettings.h"
#include "map/MapPlugin.h"
#include "support/HSmes3.h"
#include "taxonomy/HPSearch3out.h"

std::string PluginMapDataFolder(const std::string &setting, const std::string &startFolder) {
  if (setting != "MAP\\" && setting != "MAP/") return setting;
  std::string folder = startFolder;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + "MAP/";
}

bool SearchMapLink::ShowPoints(const std::string &pointFile, void *owner, int screenWidth, int screenHeight) {
  MapPluginStart start;
  start.owner = owner;
  start.pointFile = pointFile;
  start.dataFolder = PluginMapDataFolder(MapDataPath, ProgramFolder());
  start.width = MapWindowExtent(MapXSize, 600, screenWidth);
  start.height = MapWindowExtent(MapYSize, 400, screenHeight);
  const bool reuse = IsOpen();
  if (reuse) {
    start.reuse = window_;
  } else {
    // Each new window gets its own flag, so a late close of an earlier window cannot mark this one
    // closed.
    closed_ = std::make_shared<bool>(false);
    std::weak_ptr<bool> flag = closed_;
    start.closed = [flag] {
      if (auto f = flag.lock()) *f = true;
    };
  }
  const MapPluginResult r = MapPluginHook(start);
  if (r.startError != 0 || !r.window) {
    // A failed reuse keeps handle and flag, so the window already open still counts as open.
    if (!reuse) {
      closed_.reset();
      window_ = nullptr;
    }
    return false;
  }
  window_ = r.window;
  return true;
}
