#include "map/MapContext.h"

#include "map/MapRedraw.h"
#include "support/HSFileList.h"

MapContext MapCtx;

void ResetMapContext() {
  MapCtx = MapContext();
  // A script's FORMAT sets the user-defined paper for the rest of the run.
  MapPapers[13].width = 100;
  MapPapers[13].height = 100;
}

std::string MapWorkingFolder() { return MapCtx.WorkingFolder.empty() ? CurrentFolderWithSep() : MapCtx.WorkingFolder; }
