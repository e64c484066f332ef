// The settings reader lies below the charts and the maps, which both use it.
#pragma once
#include "support/ChartIni.h"
