#include "taxonomy/HAMorvanta4.h"

#include "support/HSmes3.h"

int32_t LoadLauncherErrorFile() { return LoadErrorFile("VX2MRV.ERR"); }
