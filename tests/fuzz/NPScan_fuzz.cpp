// Fuzz target for the expression module: any text must scan, parse and evaluate
// without a crash, a leak or undefined behaviour. Every name resolves (its type by
// its first letter, "[...]" makes an array element) and both placeholders answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/HDDEF.h"
#include "engine/NPScan.h"
#include "support/hserr2.h"

namespace npscan_fuzz {

inline uint8_t TypeOf(std::string_view name) {
  char c = name.empty() ? 'I' : name[0];
  return c == 'S' ? kExString : c == 'R' ? kExReal : kExInteger;
}

inline int32_t Resolve(std::string_view name, WorkArea *, uint8_t *, uint8_t &type, int32_t &code) {
  if (name == "ZZ") return PushErr(22150300, 0, name);
  size_t open = name.find('['), close = name.rfind(']');
  ArraySyntaxStatus = open == std::string_view::npos ? (close == std::string_view::npos ? 0 : 2)
                      : close != std::string_view::npos && open < close ? 1 : 3;
  if (name == "CH[1]") type = kExChain;
  else type = TypeOf(name);
  code = 0x8000 + type + 1;
  return 0;
}

inline int32_t Fetch(int32_t code, WorkArea *, uint8_t *, ExprValue &value) {
  if (code < 0x8000) return SystemVariableValue(code, value);
  value.kind = static_cast<uint8_t>(code - 0x8000 - 1);
  value.stringValue = "Smith";
  value.integerValue = 7;
  value.realValue = 2.5;
  return 0;
}

inline int32_t ReadArray(int32_t, int32_t index, ExprValue &value) {
  if (index < 1 || index > 10) return PushErr(22190201);
  value.integerValue = index;
  value.realValue = index * 0.5;
  value.stringValue.assign(static_cast<size_t>(index), 'a');
  return 0;
}

inline int32_t Qbe(WorkArea *, std::string &condition, void *) {
  condition = "NAME = 'x' & N > 1";
  return 0;
}

inline int32_t Pick(WorkArea *, std::string &text, void *) {
  size_t at = text.find("??????");
  if (at == std::string::npos) return PushErr(22160505);
  text.replace(at, 6, "000042");
  return 0;
}

}  // namespace npscan_fuzz

// One input; the gtest driver calls it directly, a libFuzzer build through
// LLVMFuzzerTestOneInput below.
inline int NPScanFuzzOne(const uint8_t *data, size_t size) {
  using namespace npscan_fuzz;
  if (!ErrorStackExists()) CreateErrorStack();
  ResolveNameHook = &Resolve;
  FetchNameValueHook = &Fetch;
  ReadArrayElementHook = &ReadArray;
  QbeHook = &Qbe;
  RecordPlaceholderHook = &Pick;

  // The first byte picks the compare mode and whether dialogs may open.
  int mode = size > 0 ? data[0] % 3 : 0;
  bool owner = size > 0 && (data[0] & 4) != 0;
  std::string text(reinterpret_cast<const char *>(data), size);

  static WorkArea area;
  static uint8_t record[16] = {' ', 'A', 'B', 'C', '1', '2', '3', ' ', 'x', 'y', 'z', 0, 0, ' ', 'Q', 'R'};
  area.recordLength = sizeof record;
  int dummyOwner = 0;
  NExType e;
  InitExpr(e, &area, record, mode, owner ? &dummyOwner : nullptr);
  if (CompileExpr(e, text) == 0) {
    ExprValue v;
    std::string t;
    EvaluateExpr(e, v);
    EvaluateExprText(e, t, 255);
    TestExprCondition(e);
    ExprResultKind(e);
    ExprOperandKind(e);
    ExprOperandCode(e);
  }
  DoneExpr(e);
  ClearErrorStack();
  return 0;
}

#ifdef VX_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return NPScanFuzzOne(data, size);
}
#endif
