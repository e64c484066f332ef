// The chart windows a program shows, installed in one go.
#pragma once

// The format dialogs and the window of each chart kind drawn in charts/win (1, 2, 3, 4, 5,
// 6, 7, 8, 10, 11, 12, 20, 30, 31, 33, 60, 80).
void InstallChartWindows();
