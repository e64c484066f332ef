/*
 * Starts and closes the map for a calling program. RunMapPluginStart loads messages, error names,
 * the object array and then the map data, and its result tells which step failed; CloseMapPlugin
 * acts only while dataState is positive, so a second close does nothing.
 */
#include "map/MapPlugin.h"

#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "map/MapRedraw.h"
#include "support/HSmes3.h"
#include "support/HSmesMap.h"
#include "support/hserr2.h"

namespace {
MapPluginResult NoMapWindow(const MapPluginStart &) { return {kMapPluginNoWindow, nullptr}; }

// The map's error names stay loaded from one map window to the next.
bool MapErrorNamesLoaded() {
  // One sample name is looked up; message 0 means the names still have to be loaded.
  int32_t message = 0;
  std::string text;
  LookupErrorName(60, 1, 1, message, text);
  return message != 0;
}
}  // namespace

MapPluginFn MapPluginHook = NoMapWindow;

bool MapPluginInstalled() { return MapPluginHook && MapPluginHook != NoMapWindow; }

int RunMapPluginStart(const MapPluginStart &start, MapView &view, void *owner) {
  const std::string folder = ProgramFolder();
  if (LoadMapMessageFile(folder + "MMAP222.MSG", PrimaryLanguageLetter()) != 0) return 5;
  if (!MapErrorNamesLoaded() && LoadErrorFile(folder + "mrvmap") != 0) return 6;
  if (CreateObjectArray() != 0) return 9;
  SetMapPaper(view, 1);
  // An empty folder keeps the configured path. This must precede OpenMapData.
  if (!start.dataFolder.empty()) MapCtx.SourcePath = start.dataFolder;
  if (!OpenMapData(view, owner)) {
    // The calling program goes on: nothing of the failed start stays open.
    for (RecordList &l : VectorIndexLists)
      if (IsListRegistered(l)) FreeRecordList(l);
    FreeObjectArray();
    return 9;
  }
  ClearErrorStack();
  return 0;
}

void CloseMapPlugin(MapView &view, int32_t &dataState, void *owner) {
  if (dataState <= 0) return;
  CloseMapData(view, owner);
  dataState = 0;
}
