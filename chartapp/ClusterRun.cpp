/*
 * Sets the hook without which RunChartFile refuses chart kind 12.
 */
#include "chartapp/ClusterRun.h"

#include "chartapp/ChartRun.h"
#include "charts/ClusterEngine.h"

void InstallClusterRun() { ClusterRunHook = RunClusterOnChartFile; }
