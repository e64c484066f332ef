// Fuzz target for the program compiler: any program text (with its includes) must compile
// without a crash, a leak or undefined behaviour, with and without an error memo.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace prgcomp_fuzz {

struct CountingMemo : TextMemoLink {
  size_t lines = 0;
  void Clear() override { lines = 0; }
  void AddLine(const std::string &) override { ++lines; }
};

// The input's first byte splits it: the rest up to the first 0x01 is the program, what
// follows is INC.PRF, which the program may include. Folder separators are turned into
// '_' so that includes stay in the scratch folder.
inline void CompileInput(const uint8_t *data, size_t size) {
  std::string all(reinterpret_cast<const char *>(data), size);
  for (char &c : all)
    if (c == '/' || c == '\\') c = '_';
  const size_t cut = all.find('\x01');
  std::string folder;
  GetTempFolder(folder);
  const std::string prog = folder + "FUZZPRG.PRF", inc = folder + "INC.PRF";
  std::ofstream(prog, std::ios::binary) << all.substr(0, cut);
  std::ofstream(inc, std::ios::binary) << (cut == std::string::npos ? std::string() : all.substr(cut + 1));
  const int32_t oldMaxLine = MaxLine, oldMaxLabel = MaxLabel;
  MaxLine = 300;
  MaxLabel = 40;
  for (bool withMemo : {false, true}) {
    HProgram p;
    CompileResult cr;
    CountingMemo memo;
    CompileFile(p, prog, cr, withMemo ? &memo : nullptr);
    for (int32_t i = 1; i <= p.StatementCount(); ++i)
      for (int k = 1; k <= kMaxOperands; ++k) OperandAt(*p.Statement(i), k);
  }
  MaxLine = oldMaxLine;
  MaxLabel = oldMaxLabel;
  std::remove(prog.c_str());
  std::remove(inc.c_str());
}

}  // namespace prgcomp_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!ErrorStackExists()) CreateErrorStack();
  prgcomp_fuzz::CompileInput(data, size);
  ClearErrorStack();
  return 0;
}
