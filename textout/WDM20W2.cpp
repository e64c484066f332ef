#include "textout/WDM20W2.h"

#include "support/HSmes3.h"

bool LoadConverterErrorFile() { return LoadErrorFile("WDM.ERR") == 0; }
