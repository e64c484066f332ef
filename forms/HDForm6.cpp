#include "forms/HDForm6.h"

#include "engine/HDSym.h"

int32_t DefineFormSymbols() {
  for (const char *name : {"LBPARAM", "IMPARAM"})
    if (int32_t r = DefineSymbol(nullptr, name, "I", 0, kOwnerFormRuntime)) return r;
  return 0;
}
