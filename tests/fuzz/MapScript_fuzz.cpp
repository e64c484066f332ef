// Fuzz target for the map script reader (.MSF). Whatever the bytes: no crash, the paper the
// script started with is back at its end, the user-defined paper has usable sides, the frame
// stays a frame of the world and the grid steps stay positive.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/vx_tmp.h"
#include "map/MapContext.h"
#include "map/MapRedraw.h"
#include "map/MapScript.h"
#include "support/hserr2.h"

namespace map_script_fuzz {

inline const std::string &Folder() {
  static const std::string dir = VxMakeTempFolder("mapscriptfuzz");
  return dir;
}

}  // namespace map_script_fuzz

inline int MapScriptFuzzOne(const uint8_t *data, size_t size) {
  using namespace map_script_fuzz;
  if (Folder().empty()) return 0;
  const ErrorDialogFn hook = ErrorDialogHook;
  ErrorDialogHook = nullptr;
  CreateErrorStack();
  ClearErrorStack();
  ResetMapContext();
  MapCtx.Format = 12;
  MapView view;
  SetMapPaper(view, 12);
  if (!SetWorldFrame(view)) std::abort();
  const std::string name = Folder() + "/fuzz.msf";
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  MapScriptHost host;
  int resets = 0;
  host.reset = [&] {
    ++resets;
    SetWorldFrame(view);
  };
  host.read = [](const std::string &) {};
  host.write = [](const std::string &, int format) {
    if (format < 1 || format > 3) std::abort();
  };
  host.paperChanged = [&] {
    if (view.PaperWidth < 10 || view.PaperHeight < 10) std::abort();
  };
  if (!RunMapScript(name, view, host)) std::abort();
  std::remove(name.c_str());
  if (MapCtx.Format != 12 || view.PaperWidth != 2000 || view.PaperHeight != 2000) std::abort();
  const MapPaper &user = MapPapers[13];
  if (user.width < 1 || user.width > kScriptPaperMax || user.height < 1 || user.height > kScriptPaperMax) std::abort();
  if (view.X1 < 0 || view.X2 > 1296000 || view.X1 >= view.X2 || view.Y1 < 0 || view.Y2 > 648000 || view.Y1 >= view.Y2)
    std::abort();
  if (view.LongGridStep < 1 || view.LatGridStep < 1) std::abort();
  ClearErrorStack();
  ResetMapContext();
  ErrorDialogHook = hook;
  return 0;
}

#ifdef VX_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return MapScriptFuzzOne(data, size); }
#endif
