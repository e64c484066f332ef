// Launcher of application bases: what the start-up needs of it so far.
#pragma once
#include <cstdint>

// Start check 12: loads the launcher's error names VX2MRV.ERR; 0 on success.
int32_t LoadLauncherErrorFile();
