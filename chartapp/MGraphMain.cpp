/*
 * Carries MGraph2's settings between the program's globals, the settings file and the registry by
 * way of one table of numbered rows, and runs the numbered start checks. Reading hands the text of
 * each row to MGraphSetParam; writing collects each row from MGraphGetParam and sets it among the
 * keys the file already has. RunMGraphStart locates the user-data folder before it reads the
 * settings, because MGraphIniPath builds on that folder. A read that could not open an existing
 * file leaves a flag that stops the later write.
 */
#include "chartapp/MGraphMain.h"

#include <cmath>

#include "chartapp/ChartKinds.h"
#include "support/ChartIni.h"
#include "charts/ChartParams.h"
#include "charts/HGrafikLib1.h"
#include "commands/HDSettings.h"
#include "platform/os/osnames.h"
#include "support/HSFileList.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

std::string SourcePath;
std::string MGraphProgramFolder;

namespace {
// A row's position is the index that the switches in MGraphGetParam and MGraphSetParam use, so a
// row moved or inserted here must be moved there too. The last column is the text MGraphSetParam
// puts in place of "default".
const ChartParamDef kRows[kMGraphParamCount] = {
    {"ID", "Unit-ID", 'I', "75"},
    {"Main", "SourcePath", 'S', ""},
    {"Main", "EnhancedWMF", 'I', "0"},
    {"Main", "Language", 'I', "0"},
    {"Main", "Scale", 'I', "100"},
    {"Main", "GlobalFontSize", 'I', "10"},
    {"Main", "GlobalFontName", 'S', "MS Sans Serif"},
    {"Main", "GlobalFontColor", 'I', "0"},
    {"Main", "GlobalFontStyle", 'I', "0"},
    {"Main", "Raster", 'I', "0"},
    {"Main", "DateStamp", 'I', "0"},
    {"Main", "SelX", 'I', "880"},
    {"Main", "SelY", 'I', "640"},
    {"Main", "FontCorrection", 'R', "0.13"},
    {"Main", "MarkArea", 'I', "0"},
};

// Builds the error number from unit, procedure and position: Id(2, 3) is 75000000 + 20000 + 300 +
// 1 = 75020301.
int32_t Id(int procedure, int position) { return kMGraphUnitId * 1000000 + procedure * 10000 + position * 100 + 1; }
}  // namespace

// These values stay in force when there is no settings file. A key missing from a file that is
// there takes the table's default instead, which can differ: the selection width is 800 here and
// 880 in the table.
void MGraphStartValues() {
  Language = 1;
  PageSettings.globalFontName = "MS Sans Serif";
  PageSettings.globalFontSize = 10;
  PageSettings.globalFontColor = 0;
  PageSettings.globalFontStyle = 0;
  PageSettings.fontCorrection = 1.31;
  PageSettings.enhancedWmf = false;
  PageSettings.raster = 0;
  PageSettings.dateStamp = 0;
  PageSettings.markArea = false;
  XSelWidth = 800;
  XSelHeight = 630;
  SourcePath.clear();
}

int32_t MGraphGetParam(int index, std::string &text) {
  if (index < 0) return PushErr(Id(1, 1), 0, "0");
  if (index >= kMGraphParamCount) return PushErr(Id(1, 2), 0, IntStr(index));
  const ChartPageSettings &p = PageSettings;
  switch (index) {
    case 0: text = IntStr(kMGraphUnitId); break;
    case 1: text = SourcePath; break;
    case 2: text = p.enhancedWmf ? "1" : "0"; break;
    case 3: text = IntStr(Language); break;
    case 4: text = "100"; break;
    case 5: text = IntStr(p.globalFontSize); break;
    case 6: text = p.globalFontName; break;
    case 7: text = IntStr(static_cast<int32_t>(p.globalFontColor)); break;
    case 8: text = IntStr(p.globalFontStyle); break;
    case 9: text = IntStr(p.raster); break;
    case 10: text = IntStr(p.dateStamp); break;
    case 11: text = IntStr(XSelWidth); break;
    case 12: text = IntStr(XSelHeight); break;
    // Kept in memory at ten times the value written: 1.31 goes out as 0.131, and MGraphSetParam
    // multiplies it back.
    case 13: text = RealStr(p.fontCorrection / 10, -1, -1, false); break;
    default: text = IntStr(p.markArea ? 1 : 0); break;
  }
  return 0;
}

// Text rows are stored as given. The others must parse as a number, and all but the font
// correction lose their fraction, so "12.9" is stored as 12. A refused value leaves the setting as
// it was.
int32_t MGraphSetParam(int index, std::string_view textIn) {
  if (index < 0) return PushErr(Id(2, 1), 0, "0");
  if (index >= kMGraphParamCount) return PushErr(Id(2, 2), 0, IntStr(index));
  const ChartParamDef &d = kRows[index];
  std::string text(textIn);
  if (text == "default") text = d.def;
  ChartPageSettings &p = PageSettings;
  if (d.kind == 'S') {
    (index == 1 ? SourcePath : p.globalFontName) = text;
    return 0;
  }
  double real = 0;
  if (ParseReal(text, real) != 0) return PushErr(Id(2, 3), 0, text);
  if (index == 13) {
    p.fontCorrection = real * 10;
    return 0;
  }
  const double t = std::trunc(real);
  // Written as a negated "less than" so that NaN is refused as well; converting such a value to
  // int32_t would be undefined.
  if (!(std::fabs(t) < 2147483648.0)) return PushErr(Id(2, 3), 0, text);
  const int32_t v = static_cast<int32_t>(t);
  switch (index) {
    case 0:
      // Being row 0, this is checked first: a file with another unit number ends ReadMGraphIni's
      // loop before any setting has changed.
      if (v != kMGraphUnitId) return PushErr(Id(2, 4), 0, text);
      break;
    case 2: p.enhancedWmf = v != 0; break;
    case 3: Language = static_cast<uint8_t>(v & 0xFF); break;
    case 4: break;  // checked only
    case 5: p.globalFontSize = v; break;
    case 7: p.globalFontColor = static_cast<vxgdi::Colour>(v); break;
    case 8: p.globalFontStyle = v; break;
    case 9: p.raster = v; break;
    case 10: p.dateStamp = v; break;
    case 11: XSelWidth = v; break;
    case 12: XSelHeight = v; break;
    default: p.markArea = v != 0; break;
  }
  return 0;
}

std::string MGraphIniPath(std::string_view name) {
  if (UserDataDir.empty()) return std::string(name);
  return UserDataDir + "/" + FileNamePart(name);
}

namespace {
// The file was there at the start and could not be read: the values MGraph2 holds are not the
// person's, and the end does not write them over it even when the disk answers again by then.
bool iniUnread = false;
}  // namespace

int ReadMGraphIni(std::string_view name, void *owner) {
  std::string found = MGraphIniPath(name);
  iniUnread = false;
  if (!FileFound(found, true, true)) {
    // A missing file is no error: nothing is shown and the values already set remain.
    if (NotThereResult(LastIOResult)) return 1;
    // There and not readable: told, as no missing file is.
    iniUnread = true;
    PushErr(Id(3, 1) + 2, 0, MGraphIniPath(name));
    return TellSaveError(owner) > 0 ? 2 : 0;
  }
  ChartIni ini;
  int32_t err = 0;
  if (!ini.Load(found)) {
    iniUnread = true;
    err = PushErr(Id(3, 1) + 2, 0, found);
  }
  // Stops at the first row refused; the rows before it are already in force and those after it
  // keep their earlier values.
  for (int i = 0; i < kMGraphParamCount && err == 0; ++i)
    err = MGraphSetParam(i, ini.Get(kRows[i].section, kRows[i].key, "default"));
  return ShowError(owner, true, false) > 0 ? 2 : 0;
}

bool WriteMGraphIni(std::string_view name, void *owner) {
  if (name.empty()) return false;
  const std::string path = MGraphIniPath(name);
  if (SettingsFileReadOnly(path)) return false;
  ChartIni ini;
  int32_t err = 0;
  // Keys of others stay: a file there that cannot be read is not written over with this
  // program's keys alone.
  if (!ini.Load(path)) err = PushErr(Id(4, 2) + 2, 0, path);
  else if (iniUnread) return false;  // told at the start
  // The rows are gathered in memory first, and the file is saved only when all of them succeeded.
  for (int i = 0; i < kMGraphParamCount && err == 0; ++i) {
    std::string text;
    err = MGraphGetParam(i, text);
    if (err == 0) ini.Set(kRows[i].section, kRows[i].key, text);
  }
  if (err == 0) err = SaveListFile(ini.Text(), path);
  TellSaveError(owner);
  // Reached even when saving the file failed. RunChartFile reads these three entries outside
  // MGraph2 and multiplies the correction by ten again.
  PutRegistryStr("MGRAPH.FONT.NAME", PageSettings.globalFontName);
  PutRegistryInt("MGRAPH.FONT.SIZE", PageSettings.globalFontSize);
  PutRegistryReal("MGRAPH.FONT.CORRECTION", PageSettings.fontCorrection / 10);
  return err == 0;
}

MGraphStartEnv DefaultMGraphStartEnv(int screenWidth, int screenHeight) {
  MGraphStartEnv env;
  env.programFolder = ProgramFolder();
  env.screenWidth = screenWidth;
  env.screenHeight = screenHeight;
  return env;
}

namespace {
// A file of the program folder only: a namesake in the start or pool folder is not ours.
bool InProgramFolder(const std::string &folder, std::string name) {
  // Joined without a separator, so the folder must end in one.
  name = folder + name;
  return FileFound(name, false, true);
}

bool LoadStartMessages(const std::string &folder) {
  const char primary = PrimaryLanguageLetter();
  // All three files must be present before the first is loaded, so a missing one leaves nothing
  // half loaded.
  for (const char *f : {"HSYSTEM.ERR", "VENDRIX2.MSG", "MVQ24.MSG"})
    if (!InProgramFolder(folder, f)) return false;
  return LoadErrorFile(folder + "HSYSTEM") == 0 &&
         LoadMessageFile(folder + "VENDRIX2.MSG", kMessagesMerge, primary) == 0 &&
         LoadMessageFile(folder + "MVQ24.MSG", kMessagesMerge, primary) == 0;
}
}  // namespace

// An empty argument, an absolute path or an unknown start folder gives the argument back
// unchanged. Otherwise "a.dat" started from "/data" becomes "/data/a.dat", with no second
// separator if the folder already ends in one.
std::string ArgumentFromStartFolder(const std::string &arg, const std::string &startFolder) {
  const std::string native = OsNativeForm(arg);
  if (arg.empty() || native.empty() || native.front() == '/' || startFolder.empty()) return arg;
  return startFolder + (IsDirSep(startFolder.back()) ? "" : "/") + arg;
}

int32_t ReloadMGraphMessages(const std::string &folder) {
  for (const char *f : {"VENDRIX2.MSG", "MVQ24.MSG"})
    if (!InProgramFolder(folder, f)) return 5020103;
  // The order matters: the first load resets the messages and the second merges into them.
  if (int32_t r = LoadMessageFile(folder + "VENDRIX2.MSG", kMessagesReset, 'D'); r != 0) return r;
  return LoadMessageFile(folder + "MVQ24.MSG", kMessagesMerge, 'D');
}

// Each number returned marks the check that failed, and the later steps are then not run. Trouble
// with the file list or the settings file does not stop the start.
int RunMGraphStart(const MGraphStartEnv &env, PickListBox *list, void *owner) {
  const std::string &folder = env.programFolder;
  MGraphProgramFolder = folder;
  if (!CreateErrorStack()) return 1;
  if (folder.empty() || !LoadStartMessages(folder)) return 2;
  if (env.screenWidth < kMGraphMinScreenWidth || env.screenHeight < kMGraphMinScreenHeight) return 3;
  if (!InProgramFolder(folder, "MGRAPH.ERR") || LoadErrorFile(folder + "mgraph") != 0) return 4;
  LocateUserDirectories(true, env.userFolderName);
  if (ChangeDir(folder) != 0) return 5;
  // A list that is there but cannot be read is told (and never saved over).
  if (LoadRecentList(list, kMGraphListName, true, false, true) != 0) ShowError(owner, true, false);
  if (ReloadMGraphMessages(folder) != 0) return 6;
  ReadMGraphIni(kMGraphIniName, owner);
  // The same reload as before the settings were read; 6 and 7 tell which of the two failed.
  if (ReloadMGraphMessages(folder) != 0) return 7;
  if (UserDataDir.empty() || ChangeDir(UserDataDir) != 0) return 8;
  return 0;
}

// Fixed text rather than MsgText, since errors 1 and 2 can come before the message files are
// loaded.
std::string MGraphStartErrorText(int n) {
  return "Programme could not be started.\r\nError " + IntStr(n) + ". See manual for details.";
}

std::string MGraphCreditsText() {
  return MsgText(2052) + " " + MsgText(2055) + " \x95 V. " + VersionText(true);
}

std::string MGraphTitleText() { return std::string(ChartTitleText) + " " + VersionText(false).substr(0, 3); }

// The kind starts at 0 in case the caption reader sets none; ChartKindName shows "?" for a kind
// without a name.
std::string MGraphEntryText(const std::string &fileName, bool withKind) {
  std::string caption;
  int kind = 0;
  ReadChartCaption(fileName, caption, 255, kind, ShowTruePrfNames == 1 ? 2 : 1, true);
  if (!withKind) return caption;
  return caption + " [" + ChartKindName(kind, Language) + "]";
}

