// Fuzz target for the map data readers. The first byte chooses the reader: 0 an object-type
// table (.MPT), 1 an elevation palette (.PAL), 2 a point file (.PTM), 3 a gazetteer, 4 a
// background description (.BGM), 5 a coastline index (D0.TAB, D1.TAB missing). Whatever
// the bytes: no crash, nothing left pending, every count inside its table, and a table
// read whole survives a write and a second reading.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "commands/HDCom.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace map_data_fuzz {

// The static makes one folder per process; each later run reuses it and replaces the file of the
// same name.
inline const std::string &Folder() {
  static const std::string dir = VxMakeTempFolder("mapdatafuzz");
  return dir;
}

// The default argument is evaluated where Check is called, so a failed check reports the caller's
// line and not this one.
inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "map data", line); }

// Compares a saved table with the one now in MapCtx. Entries count from 1, so slot 0 is not
// compared, and an entry that was free must be free again after the second reading.
inline bool SameTypes(const std::array<ObjectTypeDef, kObjectTypeCount + 1> &a) {
  for (int i = 1; i <= kObjectTypeCount; ++i) {
    const ObjectTypeDef &x = a[i], &y = MapCtx.ObjectTypes[i];
    if (x.DataClass == 0) {  // a free entry is not written
      if (y.DataClass != 0) return false;
      continue;
    }
    if (x.DataClass != y.DataClass || x.EnglishName != y.EnglishName || x.GermanName != y.GermanName ||
        x.ShowFrom != y.ShowFrom || x.ShowTo != y.ShowTo || x.LabelFrom != y.LabelFrom || x.LabelTo != y.LabelTo ||
        x.Color != y.Color || x.LabelColor != y.LabelColor || x.TextFont != y.TextFont || x.Size != y.Size) {
      return false;
    }
  }
  return true;
}

}  // namespace map_data_fuzz

inline int MapDataFuzzOne(const uint8_t *data, size_t size) {
  using namespace map_data_fuzz;
  // The first byte is read without a further test below, so empty input has to leave here, before
  // any global is changed.
  if (Folder().empty() || size == 0) return 0;
  const std::string user = UserDataDir, program = ProgramDir, pool = PoolPath;
  const ErrorDialogFn dialog = ErrorDialogHook;
  const MsgBoxHookFn box = MsgBoxHook;
  const uint8_t warn = ShowWarningErrors;
  ErrorDialogHook = nullptr;
  // A message box gets its cancel answer at once, so a reader that asks something cannot stop the
  // run.
  MsgBoxHook = [](const std::string &, const std::string &, int flags, intptr_t) { return MsgBoxCancelAnswer(flags); };
  ShowWarningErrors = 0;
  CreateErrorStack();
  ClearErrorStack();
  ResetMapContext();
  UserDataDir.clear();
  ProgramDir = Folder();
  PoolPath.clear();
  MapCtx.SourcePath = Folder() + "/";
  // A small limit that short inputs can reach; the object count is checked against it after a
  // point file is loaded.
  MapCtx.MaxDrawHistory = 64;
  // The remainder picks the reader, while bit 3 of the same byte sets the last argument of
  // LoadPointFile. Byte 2 gives kind 2 with false; byte 8 also gives kind 2 (8 % 6), but with
  // true.
  const int kind = data[0] % 6;
  static const char *const names[] = {"T.MPT", "T.PAL", "T.PTM", "T.TXT", "T.BGM", "D0.TAB"};
  const std::string name = Folder() + "/" + names[kind];
  {
    // The block closes the stream, so the bytes are on disk before a reader opens the file. A
    // one-byte input leaves an empty file, or the heading line alone for kind 3.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    if (kind == 3) out << "RC\tUFI\r\n";
    out.write(reinterpret_cast<const char *>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  switch (kind) {
    case 0: {
      ReadObjectTypes(nullptr, "T.MPT");
      bool anyClass = false;
      for (const ObjectTypeDef &t : MapCtx.ObjectTypes) anyClass = anyClass || t.DataClass != 0;
      if (MapCtx.ObjectTypesLoaded && anyClass) {
        // This must be a copy, as the second reading refills MapCtx.ObjectTypes.
        const auto first = MapCtx.ObjectTypes;
        Check(WriteObjectTypes(name) == 0);
        Check(ReadObjectTypes(nullptr, "T.MPT"));
        Check(SameTypes(first));
      }
      break;
    }
    case 1:
      LoadTopoPalette("T.PAL", nullptr);
      Check(MapCtx.TopoBandCount >= 0 && MapCtx.TopoBandCount <= kTopoBandMax);
      break;
    case 2:
    case 3:
    case 4:
      LoadPointFile(name, nullptr, (data[0] & 8) != 0);
      Check(MapCtx.BitmapCount >= 0 && MapCtx.BitmapCount <= kBackgroundMax);
      Check(MapCtx.LoadedFileCount <= kMaxLoadedFiles);
      Check(ListCount(MapObjects) <= MapCtx.MaxDrawHistory);
      for (int32_t i = 1; i <= ListCount(MapObjects); ++i) {
        const int32_t t = GetMapObject(i).TypeNo;
        Check(t >= 1 && t <= kObjectTypeCount);
      }
      break;
    default:
      OpenVectorSets();
      Check(ListCount(VectorIndexLists[0]) <= VectorSetCapacity[0]);
      // Errors from opening the sets, of which only D0.TAB is supplied, are dropped here, before
      // the common check for pending errors.
      ClearErrorStack();
      break;
  }
  Check(!ErrorPending());
  for (RecordList &l : VectorIndexLists)
    if (IsListRegistered(l)) FreeRecordList(l);
  FreeObjectArray();
  std::remove(name.c_str());
  ClearErrorStack();
  ResetMapContext();
  UserDataDir = user, ProgramDir = program, PoolPath = pool;
  ErrorDialogHook = dialog;
  MsgBoxHook = box;
  ShowWarningErrors = warn;
  return 0;
}

#ifdef VX_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return MapDataFuzzOne(data, size); }
#endif
