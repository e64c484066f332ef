#include "map/MapContext.h"

MapContext MapCtx;

void ResetMapContext() { MapCtx = MapContext(); }
