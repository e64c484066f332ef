// Fuzz target for the map configuration readers: the first byte chooses "MrvMap.cfg"
// (even) or an old "MRVMAP.INI" (odd), the rest is the file. Whatever the bytes, the
// reading ends without a crash, leaves no error pending, and what it set survives a write
// and a second reading unchanged.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/vx_tmp.h"
#include "map/MP_ini.h"
#include "map/MapContext.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace map_config_fuzz {

inline const std::string &Folder() {
  static const std::string dir = VxMakeTempFolder("mapcfgfuzz");
  return dir;
}

inline std::vector<std::string> Values() {
  std::vector<std::string> v;
  for (int i = 1; i < kMapParamCount; ++i) {
    std::string t;
    GetParam(i, t);
    v.push_back(t);
  }
  return v;
}

}  // namespace map_config_fuzz

inline int MapConfigFuzzOne(const uint8_t *data, size_t size) {
  using namespace map_config_fuzz;
  if (Folder().empty()) return 0;
  const std::string user = UserDataDir, program = ProgramDir, pool = PoolPath;
  const uint8_t warn = ShowWarningErrors;
  const ErrorDialogFn hook = ErrorDialogHook;
  ErrorDialogHook = nullptr;
  CreateErrorStack();
  ClearErrorStack();
  ResetMapContext();
  UserDataDir = ProgramDir = Folder();
  PoolPath.clear();
  const bool ini = size > 0 && (data[0] & 1) != 0;
  const std::string name = Folder() + (ini ? "/MRVMAP.INI" : "/MrvMap.cfg");
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    if (size > 1) out.write(reinterpret_cast<const char *>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  if (ini) ImportMapIni("MRVMAP.INI", nullptr);
  else ReadWriteMapConfig(0);
  if (ErrorPending()) std::abort();
  std::remove(name.c_str());
  const std::vector<std::string> first = Values();
  if (ReadWriteMapConfig(1) == 0) {
    ResetMapContext();
    if (ReadWriteMapConfig(0) != 0 || Values() != first) std::abort();
  }
  std::remove((Folder() + "/MrvMap.cfg").c_str());
  ClearErrorStack();
  ResetMapContext();
  UserDataDir = user, ProgramDir = program, PoolPath = pool;
  ShowWarningErrors = warn;
  ErrorDialogHook = hook;
  return 0;
}

#ifdef VX_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return MapConfigFuzzOne(data, size); }
#endif
