#include "support/HSfil2.h"

int32_t LastIOResult = 0;
