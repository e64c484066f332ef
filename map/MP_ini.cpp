#include "map/MP_ini.h"

#include <cmath>

#include "platform/os/osnames.h"
#include "map/MapContext.h"
#include "support/ChartIni.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
constexpr ChartParamDef kUnused{"", "", 'I', ""};
constexpr size_t kValueMax = 255;
constexpr char kConfigName[] = "MrvMap.cfg";
constexpr char kOldIniName[] = "MRVMAP.INI";

bool Unused(int i) { return i == 34 || i == 46 || i == 47; }
bool HoldsNoValue(int i) { return i == 14 || i == 40 || i == 65; }

// The old INI is the person's file of the folder the program was started in (the start then
// changes to the program folder): looked for, taken and deleted there, never elsewhere.
std::string InStartFolder(std::string_view fileName) {
  const std::string name = FileNamePart(fileName);
  return ProgramDir.empty() ? name : ProgramDir + "/" + name;
}

// Where entry i lives; monostate for the entries that hold nothing and for the few
// handled by number (Format, PoolPath, ShowWarningErrors, the file list).
ChartParamTarget Target(int i) {
  MapContext &m = MapCtx;
  switch (i) {
    case 3: return &m.AdaptMapSize;
    case 4: return &m.Center;
    case 5: return &m.Language;
    case 6: return &m.AdaptToCdr;
    case 7: return &m.SourcePath;
    case 8: return &m.MapConfigFile;
    case 9: return &m.PlusEnlarge;
    case 10: return &m.MinusReduce;
    case 11: return &m.MinLatGrid;
    case 12: return &m.MinLongGrid;
    case 13: return &m.MaxCellNumber;
    case 15: return &m.MinFrameSelect;
    case 16: return &m.RasterMargin;
    case 17: return &m.SnapToGrid;
    case 18: return &m.Aspect;
    case 19: return &m.AspectLimit;
    case 20: return &m.LastImportDir;
    case 21: return &m.MaxDrawHistory;
    case 22: return &m.FrameX1;
    case 23: return &m.FrameY1;
    case 24: return &m.FrameX2;
    case 25: return &m.FrameY2;
    case 26: return &m.TopographyQuality;
    case 27: return &m.BackGroundColour;
    case 28: return &m.ShowTopography;
    case 29: return &m.SeaWaterColour;
    case 30: return &m.TopoPalFile;
    case 31: return &m.AdaptLinesToObjectsize;
    case 32: return &m.Width;
    case 33: return &m.Height;
    case 35: return &m.AskForVectorNames;
    case 36: return &m.LastExportDir;
    case 37: return &m.RecVecType;
    case 38: return &m.DeleteAfterExport;
    case 39: return &m.AppendExportFile;
    case 41: return &m.LastMapImportDir;
    case 42: return &m.ShowFinestTopoData;
    case 43: return &m.TransparentColor;
    case 44: return &m.BitMapsTransparent;
    case 56: return &m.ShowVectorSet4;
    case 66: return &m.EditPointSize;
    case 67: return &m.LastScriptDir;
    case 68: return &m.JPGQuality;
    default: break;
  }
  if (i >= 48 && i <= 55) return &m.Layer[i - 48];
  if (i >= 57 && i <= 64) return &m.FileList[i - 56];
  return std::monostate{};
}

// A number of the table: trimmed, comma as decimal point, empty as 0, cut toward zero;
// false when it is no number or does not fit in 32 bits.
bool MapNumber(const std::string &text, int32_t &value) {
  double real = 0;
  if (ParseReal(text, real) != 0) return false;
  const double t = std::trunc(real);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
  value = static_cast<int32_t>(t);
  return true;
}

std::string Cut(std::string s, size_t maxLen) {
  if (s.size() > maxLen) s.resize(maxLen);
  return s;
}

// A text value as the configuration file can hold it on one line: a line break, end-of-text
// mark or NUL would split the stored line and end or bend the next reading, so the value
// ends there; other control characters but the tab (the reader splits at the first) are
// dropped.
std::string LineValue(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, text.find_first_of(std::string_view("\r\n\x1A\0", 4))))
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
  return Cut(out, kValueMax);
}
}  // namespace

const std::array<ChartParamDef, kMapParamCount> MapConfigTable = {{
    {"ID", "Unit-ID", 'I', "62"},
    {"Output", "Format", 'I', "1"},
    {"Data", "PoolPath", 'S', ""},
    {"Display", "AdaptMapSize", 'I', "1"},
    {"Display", "Center", 'I', "0"},
    {"Main", "Language", 'I', "1"},
    {"Output", "AdaptToCdr", 'B', "1"},
    {"Data", "SourcePath", 'S', "MAP\\"},
    {"Data", "MapConfigFile", 'S', "MRVMAP.MPT"},
    {"Display", "PlusEnlarge", 'I', "25"},
    {"Display", "MinusReduce", 'I', "400"},
    {"Frame", "MinLatGrid", 'I', "6"},
    {"Frame", "MinLongGrid", 'I', "6"},
    {"Display", "MaxCellNumber", 'I', "500000"},
    {"Frame", "MaxLongGrid", 'I', "8"},
    {"Display", "MinFrameSelect", 'I', "5"},
    {"Frame", "RasterMargin", 'I', "10"},
    {"Display", "SnapToGrid", 'I', "1"},
    {"Display", "Aspect", 'I', "2"},
    {"Display", "AspectLimit", 'I', "108000"},
    {"Data", "LastImportDir", 'S', ""},
    {"Data", "MaxDrawHistory", 'I', "10240"},
    {"Frame", "X1", 'I', "0"},
    {"Frame", "Y1", 'I', "3600"},
    {"Frame", "X2", 'I', "1296000"},
    {"Frame", "Y2", 'I', "644400"},
    {"Display", "TopographyQuality", 'I', "1000"},
    {"Display", "BackGroundColour", 'I', "16777215"},
    {"Display", "ShowTopography", 'I', "0"},
    {"Display", "SeaWaterColour", 'I', "16765136"},
    {"Display", "TopoPalFile", 'S', "BLUGREEN.PAL"},
    {"Display", "AdaptLinesToObjectsize", 'I', "1"},
    {"Display", "Width", 'I', "800"},
    {"Display", "Height", 'I', "580"},
    kUnused,
    {"Output", "AskForVectorNames", 'B', "0"},
    {"Output", "LastExportDir", 'S', ""},
    {"Output", "RecVecType", 'I', "151"},
    {"Output", "DeleteAfterExport", 'B', "1"},
    {"Output", "AppendExportFile", 'B', "1"},
    {"Display", "HigherPrecision", 'I', "1200"},
    {"Data", "LastMapImportDir", 'S', ""},
    {"Display", "ShowFinestTopoData", 'I', "1"},
    {"Display", "TransparentColor", 'I', "50331647"},
    {"Display", "BitMapsTransparent", 'I', "1"},
    {"System", "ShowWarningErrors", 'I', "1"},
    kUnused,
    kUnused,
    {"Display", "Layer1", 'I', "1"},
    {"Display", "Layer2", 'I', "2"},
    {"Display", "Layer3", 'I', "3"},
    {"Display", "Layer4", 'I', "4"},
    {"Display", "Layer5", 'I', "5"},
    {"Display", "Layer6", 'I', "6"},
    {"Display", "Layer7", 'I', "7"},
    {"Display", "Layer8", 'I', "8"},
    {"Display", "ShowVectorSet4", 'I', "1"},
    {"FileList", "File1", 'S', ""},
    {"FileList", "File2", 'S', ""},
    {"FileList", "File3", 'S', ""},
    {"FileList", "File4", 'S', ""},
    {"FileList", "File5", 'S', ""},
    {"FileList", "File6", 'S', ""},
    {"FileList", "File7", 'S', ""},
    {"FileList", "File8", 'S', ""},
    {"Display", "Scale", 'I', "100"},
    {"Display", "EditPointSize", 'I', "15"},
    {"Data", "LastScriptDir", 'S', ""},
    {"Output", "JPGQuality", 'I', "100"},
}};

int32_t GetParam(int index, std::string &text, size_t maxLen) {
  if (index < 0) return PushErr(62020101, 0, "0");
  if (index >= kMapParamCount) return PushErr(62020201, 0, IntStr(index));
  std::string v;
  if (index == 0) v = IntStr(kMapUnitId);
  else if (index == 1) v = "12";  // every configured paper is the free format
  else if (index == 2) v = PoolPath;
  else if (index == 14 || index == 40) v = "0";
  else if (index == 45) v = IntStr(ShowWarningErrors);
  else {
    const ChartParamTarget t = Target(index);
    if (auto p = std::get_if<int32_t *>(&t)) v = IntStr(**p);
    else if (auto p = std::get_if<bool *>(&t)) v = **p ? "1" : "0";
    else if (auto p = std::get_if<std::string *>(&t)) v = **p;
  }
  text = Cut(v, maxLen);
  return 0;
}

int32_t SetParam(int index, std::string_view textIn) {
  if (index < 0) return PushErr(62010101, 0, "0");
  if (index >= kMapParamCount) return PushErr(62010201, 0, IntStr(index));
  if (Unused(index)) return 0;
  const ChartParamDef &d = MapConfigTable[index];
  std::string text(textIn);
  if (text == "default") text = d.def;
  if (d.kind == 'S') {
    text = LineValue(text);
    if (index == 2) PoolPath = text.size() > 2 ? text : std::string();
    else {
      const ChartParamTarget t = Target(index);
      if (auto p = std::get_if<std::string *>(&t)) **p = text;
    }
    return 0;
  }
  int32_t value = 0;
  const bool number = MapNumber(text, value);
  if (index == 0) {
    if (!number || value != kMapUnitId) return PushErr(74080401, 0, text);
    return 0;
  }
  // A typo must not wipe a setting: the old value stays and the user is told.
  if (!number || (index == 45 && (value < 0 || value > 255))) {
    PushErr(62010304, 0, std::string(d.key) + "=" + text);
    return 0;
  }
  if (index == 1) MapCtx.Format = 12;
  else if (index == 4) MapCtx.Center = value == 1;
  else if (index == 45) ShowWarningErrors = static_cast<uint8_t>(value);
  else if (!HoldsNoValue(index)) {
    const ChartParamTarget t = Target(index);
    if (auto p = std::get_if<int32_t *>(&t)) **p = value;
    else if (auto p = std::get_if<bool *>(&t)) **p = value != 0;
  }
  return 0;
}

int GetParamLabel(int index, std::string &text, size_t maxLen) {
  text.clear();
  if (index >= kMapParamCount) return 2;
  if (index <= 0 || Unused(index)) return 1;
  const ChartParamDef &d = MapConfigTable[index];
  text = Cut(std::string(d.section) + "." + d.key, maxLen);
  return 0;
}

std::string MapConfigFileName() {
  if (UserDataDir.empty()) return kConfigName;  // the current folder
  return UserDataDir + "/" + kConfigName;
}

namespace {
// The configuration there could not be read at the start: it is not written over.
bool configUnread = false;

int WriteMapConfig() {
  if (configUnread) return 6;
  std::string out;
  for (int i = 1; i < kMapParamCount; ++i) {
    if (Unused(i)) continue;
    std::string label, value;
    if (GetParamLabel(i, label) != 0) return 4;
    if (GetParam(i, value) != 0) return 5;
    // Whatever set it (a file name from a dialog, say), the value stays on its line.
    out += "; " + label + "\r\n" + IntStr(i) + "\t" + LineValue(value) + "\r\n";
  }
  // Written beside and moved into place: a full disk never leaves half a configuration.
  if (SaveListFile(out, MapConfigFileName()) != 0) return 3;
  return 0;
}

int ReadMapConfig() {
  std::string name = MapConfigFileName();
  TextFile f;
  configUnread = false;
  if (OpenTextFile(name, f, true, true, 0) != 0) {
    if (NotThereResult(LastIOResult)) return 1;
    // There, and not readable: told, and kept from being written over with the defaults.
    // error ids: 62040103
    configUnread = true;
    // The file that is there, not a namesake the search tried after it.
    PushErr(62040103, 0, MapConfigFileName());
    return 6;
  }
  int result = 0;
  std::string line;
  // Whole lines: the number and the tab come before a value of up to 255 characters.
  while (ReadTextLine(f, line, 4096)) {
    if (line.empty() || line[0] == ';') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    double n = 0;
    if (ParseReal(line.substr(0, tab), n) != 0 || TrimmedCopy(line.substr(0, tab)).empty()) continue;
    n = std::nearbyint(n);
    if (!(n >= -2147483648.0 && n <= 2147483647.0)) continue;
    if (SetParam(static_cast<int>(n), Cut(line.substr(tab + 1), kValueMax)) != 0) {
      result = 2;
      break;
    }
  }
  const int32_t readError = f.readError;
  CloseFileQuiet(f);
  if (readError != 0) {
    // error ids: 62040203
    configUnread = true;
    LastIOResult = readError;
    PushErr(62040203, 0, name);
    return 6;
  }
  return result;
}
}  // namespace

int ReadWriteMapConfig(int mode) {
  if (mode != 0) return WriteMapConfig();
  const int r = ReadMapConfig();
  // This reading's own errors only: shown now, so they never fail a later step. A file that
  // could not be read is told also with no window to show it in.
  if (r == 6) TellSaveError(nullptr);
  else ShowError(nullptr, ShowWarningErrors == 1, false);
  return r;
}

bool ImportMapIni(std::string_view fileName, void *window, bool *found, bool *refused, bool *unreadable) {
  if (unreadable) *unreadable = false;
  std::string name = InStartFolder(fileName);
  int32_t err = 0;
  BinFile probe;
  const bool there = OpenBinFile(name, probe, false, true, 0) == 0;
  if (there) probe.os.Close();
  // There but not readable (as the look or as the file is read): no setting is reset, and the
  // file is kept (refused), told also with no window to show it in.
  // error ids: 62050103
  const auto unread = [&] {
    if (found) *found = true;
    if (refused) *refused = true;
    if (unreadable) *unreadable = true;
    PushErr(62050103, 0, name);
    TellSaveError(window);
    return false;
  };
  if (!there && !NotThereResult(LastIOResult)) return unread();
  if (found) *found = there;
  if (!there) {
    for (int i = 0; i < kMapParamCount && err == 0; ++i)
      if (*MapConfigTable[i].section) err = SetParam(i, "default");
  } else {
    ChartIni ini;
    std::string native;  // the file as it is spelled on disk
    if (const int32_t look = OsResolveExisting(name, native, OsWant::File); look != 0) {
      LastIOResult = look;
      return unread();
    }
    if (!ini.Load(native)) return unread();
    for (int i = 0; i <= 56 && err == 0; ++i) {
      const ChartParamDef &d = MapConfigTable[i];
      if (*d.section) err = SetParam(i, ini.Get(d.section, d.key, "default"));
    }
    if (err == 0) {
      for (int k = 1; k <= kFileListSize; ++k) {
        const std::string v = ini.Get("FILELIST", "File" + IntStr(k), "");
        if (v.empty()) break;
        MapCtx.FileList[k] = LineValue(v);
      }
    }
  }
  if (refused) *refused = err != 0;
  const bool shown = ErrorPending();
  if (shown) ShowError(window, true, false);
  return there && !shown;
}

void ReadStartConfig(void *window) {
  // A file there that cannot be read is no missing one: it is read all the same, its failure
  // told, and nothing is written over it.
  const auto there = [](std::string name) {
    BinFile probe;
    if (OpenBinFile(name, probe, false, true, 0) == 0) {
      probe.os.Close();
      return true;
    }
    return !NotThereResult(LastIOResult);
  };
  std::string userCfg = MapConfigFileName();
  configUnread = false;
  if (!UserDataDir.empty() && there(userCfg)) {
    ReadWriteMapConfig(0);
    return;
  }
  std::string ini = InStartFolder(kOldIniName);
  if (there(ini)) {
    bool found = false, refused = false, unreadable = false;
    ImportMapIni(ini, window, &found, &refused, &unreadable);
    // The user's settings are in the file not read: no configuration of defaults takes its place.
    configUnread = unreadable;
    // Only an import that took the file deletes it, and only once the configuration holds what
    // it took: a configuration the disk refuses (now or at the close) must not lose the settings.
    if (!found || refused) return;
    if (WriteMapConfig() != 0) {
      TellSaveError(window);
      return;
    }
    if (CopyOrDeleteFiles(ini, "", "", 0) != 0) ShowError(window, true, false);
    return;
  }
  ReadWriteMapConfig(0);
}
