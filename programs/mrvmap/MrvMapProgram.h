// MRVMap: the map program. Its one window shows the world map; the program ends when that
// window closes.
#pragma once

// Everything of the program once the application object exists; returns the exit code
// (a start error's number when the start failed).
int RunMrvMap();
