// demtiler: converts GTOPO30 elevation tiles into the map's elevation tiles. One window,
// fixed English texts, no settings and no command line; the program ends when the
// window closes.
#pragma once

// Everything of the program once the application object exists; returns the exit code.
int RunDemtiler();
