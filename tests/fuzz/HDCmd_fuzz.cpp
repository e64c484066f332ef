// Fuzz target for the command parser: any line must parse and check without a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/HDCmd.h"
#include "support/hserr2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!ErrorStackExists()) CreateErrorStack();
  std::string line(reinterpret_cast<const char *>(data), size);
  CommandObject cmd;
  InitCommand(cmd, nullptr);
  if (ParseCommandLine(cmd, line) == 0) CheckCommand(cmd, nullptr);
  for (int i = 0; i < kCmdItemCount; ++i) CommandItemText(cmd, i);
  for (int a = 0; a <= kCmdMaxArgs + 1; ++a) CommandArg(cmd, a);
  CommandOutputTarget(cmd);
  DoneCommand(cmd);
  ClearErrorStack();
  return 0;
}
