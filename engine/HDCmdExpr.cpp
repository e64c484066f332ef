// FOR conditions of commands compiled into expressions.
#include <new>

#include "engine/HDCmd.h"
#include "engine/NPScan.h"
#include "support/hserr2.h"

// The caller owns the result. expr is cleared first without being freed, so an old expression must
// be released beforehand, and it is set only after a successful compile; on failure it stays null.
int32_t NewCompiledExpr(const std::string &text, WorkArea *area, void *ownerComponent,
                        int32_t compareMode, NExType *&expr) {
  expr = nullptr;
  if (text.empty()) return 0;
  if (area == nullptr) return PushErr(23031001, 0, ExprShownText(text));
  NExType *e = new (std::nothrow) NExType();
  if (e == nullptr) return PushErr(23031100, 0, ExprShownText(text));
  InitExpr(*e, area, nullptr, compareMode, ownerComponent);
  if (int32_t r = CompileExpr(*e, text); r != 0) {
    DoneExpr(*e);
    delete e;
    int32_t res = 0;
    PushError(r, 23031300, res, ExprShownText(text));
    return r;
  }
  expr = e;
  return 0;
}

// Accepts null and leaves null behind, so DoneCommand can call it whether or not a condition was
// compiled.
void FreeCompiledExpr(NExType *&expr) {
  if (expr == nullptr) return;
  DoneExpr(*expr);
  delete expr;
  expr = nullptr;
}
