/*
 * Brings the map program up in a fixed order, switches its language while it runs, and shuts it
 * down. RunMapStart loads error and message files, then the configuration, the object array and
 * the map data, and returns a different number for most failing steps. It also records the program
 * folder, from which ChangeMapLanguage later reloads the message files. The rest works out the
 * window size and the frame of a dragged band, and ends the program on a fatal error.
 */
#include "map/MapStart.h"

#include <algorithm>
#include <cstdlib>

#include "map/MP_ini.h"
#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "map/MapOptions.h"
#include "map/MapRedraw.h"
#include "support/HSFileList.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSmesMap.h"
#include "support/HSmesKeep.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
// A file of the program folder only: a namesake elsewhere is not ours.
bool InFolder(const std::string &folder, const std::string &name) {
  std::string path = folder + name;
  return FileFound(path, false, true);
}

bool LoadMapMessages(const std::string &folder, int mode, char letter) {
  return InFolder(folder, "VENDRIX2.MSG") && LoadMessageFile(folder + "VENDRIX2.MSG", mode, letter) == 0;
}

// Empty until RunMapStart sets it.
std::string &StartFolder() {
  static std::string folder;
  return folder;
}
}  // namespace

const std::string &MapProgramFolder() { return StartFolder(); }

// The result tells which file failed, 1 for VENDRIX2.MSG and 2 for MMAP222.MSG. ChangeMapLanguage
// names the file from it, and RunMapStart adds 6 to get its codes 7 and 8.
int ReloadMapMessages(const std::string &folder) {
  if (!LoadMapMessages(folder, kMessagesReset, MapLanguageLetter())) return 1;
  if (!InFolder(folder, "MMAP222.MSG") ||
      LoadMapMessageFile(folder + "MMAP222.MSG", MapLanguageLetter()) != 0)
    return 2;
  return 0;
}

bool ChangeObjectTypeFile(const std::string &fileName, void *owner) {
  if (fileName == MapCtx.MapConfigFile) return true;
  return ApplyObjectTypeFile(owner, fileName);
}

bool ChangeMapLanguage(int32_t language, void *owner) {
  if (language == MapCtx.Language) return true;
  const int32_t old = MapCtx.Language;
  // The table is saved before the switch because a reload can fail after the first file has
  // already been loaded. Table and language are then put back together, so the texts still match
  // MapCtx.Language.
  const auto kept = SaveMessageTable();
  // Must be set before the reload, which takes its language letter from here.
  MapCtx.Language = language;
  const int failed = ReloadMapMessages(StartFolder());
  if (failed == 0) return true;
  RestoreMessageTable(*kept);
  MapCtx.Language = old;
  PushErr(62030101, 0, StartFolder() + (failed == 1 ? "VENDRIX2.MSG" : "MMAP222.MSG"));
  ShowError(owner, false, false);
  return false;
}

char MapLanguageLetter() {
  switch (MapCtx.Language) {
    case 1: return 'E';
    case 2: return 'S';
    case 3: return 'F';
    default: return 'D';
  }
}

int RunMapStart(const MapStartEnv &env, MapView &view, void *owner) {
  const std::string &folder = env.programFolder;
  StartFolder() = folder;
  // The map program has no system language setting: the loader's second letter stays German,
  // so the map's own language picks its lines and German fills the gaps of the others.
  Language = 0;
  // The map's own files are found from the program folder; the user's relative names and
  // dialogs keep to the folder the program was started in.
  MapCtx.WorkingFolder = CurrentFolderWithSep();
  // The working folder has to be recorded before this call, or it would name the program folder
  // instead.
  if (!folder.empty()) ChangeDir(folder);  // a failure is ignored
  if (!CreateErrorStack()) return 1;
  if (folder.empty() || !InFolder(folder, "HSYSTEM.ERR") || LoadErrorFile(folder + "HSYSTEM") != 0 ||
      !LoadMapMessages(folder, kMessagesMerge, PrimaryLanguageLetter()))
    return 2;
  if (env.screenWidth < kMapMinScreenWidth || env.screenHeight < kMapMinScreenHeight) return 3;
  if (!LoadMapMessages(folder, kMessagesReset, MapLanguageLetter())) return 4;
  if (!InFolder(folder, "MMAP222.MSG") ||
      LoadMapMessageFile(folder + "MMAP222.MSG", MapLanguageLetter()) != 0)
    return 5;
  if (!InFolder(folder, "mrvmap.ERR") || LoadErrorFile(folder + "mrvmap") != 0) return 6;
  // The messages so far were loaded for the language set before the configuration was read. If
  // ReadStartConfig changes it, both message files are loaded again.
  const int32_t language = MapCtx.Language;
  if (!env.userFolderName.empty()) LocateUserDirectories(true, env.userFolderName);
  ReadStartConfig(owner);
  if (MapCtx.Language != language) {
    const int failed = ReloadMapMessages(folder);
    if (failed != 0) return 6 + failed;
  }
  if (CreateObjectArray() != 0) return 9;
  SetMapPaper(view, MapCtx.Format);
  MapCtx.LoadedFiles[0] = MapMsgText(2180);
  if (!OpenMapData(view, owner)) return 9;
  // Slot 0 of LoadedFiles was given a message text above, and the file list is read from 1. The
  // results are ignored, so a point file that does not load does not stop the start.
  for (int i = 1; i <= kFileListSize; ++i)
    if (!MapCtx.FileList[i].empty()) LoadPointFile(MapCtx.FileList[i], owner, false);
  ClearErrorStack();
  return 0;
}

std::string MapStartErrorText(int n) { return "Error " + IntStr(n) + " occurred while starting the GIS."; }

// The limited size replaces the wanted one in MapCtx. On a 1920 x 1080 screen, 1000 x 800 is
// placed at left 460, top 140; a width of 2500 becomes 1920 and the window starts at 0, 0.
MapWindowSize MapStartWindowSize(int screenWidth, int screenHeight) {
  MapWindowSize s;
  s.height = std::min(MapCtx.Height, screenHeight - 35);
  s.width = std::min(MapCtx.Width, screenWidth);
  MapCtx.Height = s.height;
  MapCtx.Width = s.width;
  s.left = (screenWidth - s.width) / 2;
  s.top = s.width >= screenWidth ? 0 : (screenHeight - s.height) / 2;
  return s;
}

void CloseMapProgram(MapView &view, int32_t &dataState, void *owner) {
  // dataState drops to 0 at the end, so a second call does nothing. A failed save is reported but
  // does not hold up the closing.
  if (dataState <= 0) return;
  CloseMapData(view, owner);
  if (ReadWriteMapConfig(1) == 3) TellSaveError(owner);
  dataState = 0;
}

std::string MapFatalStopText(int n) {
  return "Under the circumstances reported previously, the application cannot be continued and has to be close "
         "(Error " +
         IntStr(n) + ").";
}

void MapFatalStop(int n) {
  // The answer is not looked at: either button ends the process, with n as its exit code.
  ShowMsgBox("Deadly Error", MapFatalStopText(n), kMbOkCancel, 0);
  std::exit(n);
}

MapFrame BandFrame(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t longStep, int64_t latStep, bool snap) {
  MapFrame f{x1, y1, x2, y2};
  if (!snap || longStep == 0 || latStep == 0) return f;
  // Rounds to the nearest grid line: with step 3600, 5300 goes to 3600 and 5500 to 7200.
  auto round = [](int64_t c, int64_t s) { return ((c + s / 2) / s) * s; };
  const MapFrame r{round(x1, longStep), round(y1, latStep), round(x2, longStep), round(y2, latStep)};
  // Snapping may collapse a small band: 3700 and 5000 both go to 3600. The frame is then returned
  // unsnapped on both axes, not just the collapsed one.
  return r.X1 != r.X2 && r.Y1 != r.Y2 ? r : f;
}
