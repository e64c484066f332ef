// Connects chart kind 12 to the cluster engine.
#pragma once

void InstallClusterRun();
