// FOR conditions of commands compiled into expressions.
#include "engine/HDCmd.h"

#include "support/hserr2.h"

int32_t NewCompiledExpr(const std::string &text, WorkArea *area, void *ownerComponent,
                        int32_t compareMode, NExType *&expr) {
  expr = nullptr;
  if (text.empty()) return 0;
  if (area == nullptr) return PushErr(23031001, 0, text);
  return 0;
}

void FreeCompiledExpr(NExType *&expr) { expr = nullptr; }
