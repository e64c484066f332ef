#include "commands/HAMain2.h"

#include <cmath>

#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "engine/NPScan.h"
#include "platform/os/osenv.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSDsk17.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSopen.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

uint8_t ActiveShell = 0;
bool TerminateRequested = false;
std::string PendingProgramArg;
std::string FirstProgramArg;
std::string ProgramFilePath;
StartEnvironment StartEnv;

const char *const kMakerWebAddress = "https://vendrix.example.org/";
const char *const kDemoFolders[2] = {"demo", "MRVDEMO"};

namespace {

bool stopped = true;

bool CheckErrorStack() { return CreateErrorStack(); }
bool CheckMessages() { return LoadSystemMessages(true); }
bool CheckScanner() { return LoadScannerErrors(); }
bool CheckWorkAreas() { return InitWorkAreaTable() == 0; }
bool CheckSymbols() { return InitSymbolTable(MaxDynamicSymbols); }
bool CheckTableBuffers() { return AllocTableBuffers() == 0; }
bool CheckCommandHooks() { return InstallCommandHooks() == 0; }
bool CheckScreen() { return StartEnv.screenWidth >= 1200 && StartEnv.screenHeight >= 900; }
bool CheckLastError() { return DefineLastErrorSymbol() == 0; }

// Filled by the program with the routines of the forms, the launcher and the converter.
bool NotInstalled() { return false; }

}  // namespace

StartCheck StartChecks[kStartCheckCount] = {
    {2, CheckErrorStack},  {3, CheckMessages},     {4, CheckScanner},       {6, CheckWorkAreas},
    {7, CheckSymbols},     {8, CheckTableBuffers}, {9, NotInstalled},       {10, CheckCommandHooks},
    {11, NotInstalled},    {12, NotInstalled},     {13, CheckScreen},       {14, CheckLastError},
};

std::string StartErrorText(int n) { return "Error " + std::to_string(n) + " occurred while starting the system."; }

std::string ProductLineText() {
  return "VDX " + std::to_string(VersionMajor) + "." + std::to_string(VersionMinor) + " Win\r\nMorvanta Database";
}

std::string MakerLineText() { return "Vendrix for Linux, version " + VersionText(true); }

void PrepareWorkingFolder(const std::string &programFolder) {
  if (WorkingDir.empty() && !DocumentsDir.empty()) WorkingDir = DocumentsDir + "/Vendrix/";
  if (WorkingDir.empty()) return;
  // Made when missing, so that nothing the user does lands beside the program; where that
  // fails the documents folder takes its place.
  if (OsMakeFolder(WorkingDir, true) != kOsOk) {
    if (!DocumentsDir.empty() && OsFolderExists(DocumentsDir)) WorkingDir = DocumentsDir;
    return;
  }
  // The demonstration tables and base are worked with here, never in the program folder,
  // which each build refreshes: copied once, a copy that is there is the user's.
  if (programFolder.empty()) return;
  std::string target = WorkingDir;
  if (!IsDirSep(target.back())) target += '/';
  for (const char *demo : kDemoFolders)
    if (OsFolderExists(programFolder + "/" + demo)) OsCopyFolderOnce(programFolder + "/" + demo, target + demo);
}

int StartSystem(const StartEnvironment &env) {
  StartEnv = env;
  stopped = false;
  ResetSettingsToStartValues();
  // Definition files set numbered settings through the table engine.
  SetSettingTextHook = SetSettingText;
  GetSettingTextHook = GetSettingText;

  // The program folder.
  const std::string folder = OsProgramFolder();
  const std::string exe = env.args.empty() ? std::string("vendrix") : FileNamePart(env.args[0]);
  ProgramFilePath = folder.empty() ? std::string() : folder + "/" + exe;
  if (folder.empty() || ChangeDir(folder) != 0) return 1;
  ReadVersionInfo();

  LocateUserDirectories(true, "Vendrix");

  // Settings: the file of this release, else the older one; each read from its .BAK when a
  // save cut short left only that.
  // A file that cannot be looked at is read all the same: its read fails and keeps it from being
  // written over at the end.
  const auto there = [](const std::string &file) {
    bool found = false;
    return OsFileLookup(file, found) != kOsOk || found;
  };
  std::string file26 = NameOrBackup(UserDataDir + "/" + kSettingsFile26);
  std::string file25 = NameOrBackup(UserDataDir + "/" + kSettingsFile25);
  if (!UserDataDir.empty() && there(file26)) {
    ReadWriteSettingsFile(26, 0);
  } else if (!UserDataDir.empty() && there(file25)) {
    // One that could not be read is kept as it is (nothing is written over it) and the program
    // starts with the defaults.
    if (int32_t k = ReadWriteSettingsFile(25, 0); k > 0 && k != 6) return 30 + k;
  }

  if (CreateRegistry()) LoadRegistry();

  PrepareWorkingFolder(folder);
  WorkingFolder = WorkingDir;  // where RESET returns to

  for (const StartCheck &c : StartChecks)
    if (!c.run || !c.run()) return c.number;

  // Settings or a registry there that could not be read: the program starts with the defaults
  // and leaves the files as they are. It says so now that it can (they were read before the
  // error stack and the messages were there), in a box or on stderr.
  UnreadFile unread;
  if (SettingsFileUnread(unread)) {
    PushUnreadFile(unread.name, unread.ioResult, unread.opened);
    TellSaveError(nullptr);
  }
  if (RegistryFileUnread(unread)) {
    PushUnreadFile(unread.name, unread.ioResult, unread.opened);
    TellSaveError(nullptr);
  }

  LoadProgramList();
  FirstProgramArg = env.args.size() > 1 ? env.args[1] : std::string();
  PendingProgramArg = env.args.size() > 2 ? env.args[2].substr(0, 255) : std::string();
  ProgramName = "Vendrix";
  return 0;
}

int FontSizeClass(int h) {
  if (h >= 900 && h <= 1023) return 8;
  if (h >= 1024 && h <= 1199) return 9;
  if (h >= 1200 && h <= 1599) return 11;
  if (h >= 1600 && h <= 1800) return 12;
  return 13;
}

namespace {
int32_t RoundedBy(double factor, double v) { return static_cast<int32_t>(std::nearbyint(factor * v)); }
}  // namespace

void FirstStartFontSettings(int screenHeight, double dpiFactor) {
  FormSize = FontSizeClass(screenHeight);
  const ScreenClass &cls = ScreenClasses[static_cast<size_t>(FormSize)];
  SearchFormWidth = cls.width;
  SearchFormHeight = cls.height;
  const int32_t b = RoundedBy(dpiFactor, 36);
  SystemBtHeight = b;
  ButtonHeight = b;
  LineHeight = b - b / 10;
  const int32_t p = RoundedBy(dpiFactor, 10);
  SystemButtonPt = p;
  SystemFontSize = p;
  ListBoxFontSize = p;
  ButtonFontSize = p;
  EditFontSize = p;
  LabelFontSize = p;
  TextFontSize = p;
  IdeFontSize = p;
  ListItemHeight = 0;
}

void FirstStartWindowSettings(int w, int h, double dpiFactor) {
  WWidth = w / 4 * 3;
  WHeight = h / 10 * 9;
  SearchFormWidth = WWidth;
  SearchFormHeight = WHeight;
  XSelWidth = w / 2;
  XSelHeight = h / 2;
  OptionWidth = w / 2;
  OptionHeight = h / 2;
  DirSelWidth = w / 4;
  DirSelHeight = h / 2;
  IdeXSize = WWidth;
  IdeYSize = WHeight;
  FldListWidth = XSelWidth;
  FldListHeight = XSelHeight;
  XFaktor = w / 1200.0;
  YFaktor = dpiFactor * 2.6;
  MinXWidth = w / 20;
  EditWindowWidth = w / 2;
  EditWindowHeight = h / 2;
}

void OpenAddInfo() {
  std::string name = "AddInfo26.pdf";
  if (FileFound(name, false, true)) OpenWithProgram(name, 0);
}

int32_t SwitchLanguage(int language, std::string &failureText) {
  failureText.clear();
  const uint8_t previous = Language;
  Language = static_cast<uint8_t>(language);
  const char primary = PrimaryLanguageLetter();
  int32_t e = LoadMessageFile("VENDRIX2.MSG", kMessagesReset, primary);
  if (e > 0) {
    failureText = "Cannot find message file ; VENDRIX2.MSG. Error " + std::to_string(e) + ".";
  } else {
    e = LoadMessageFile("MVQ24.MSG", kMessagesMerge, primary);
    if (e > 0) failureText = "Cannot find message file : MVQ24.MSG.MSG. Error " + std::to_string(e) + ".";
  }
  // The switch did not happen: the settings file keeps the language in force.
  if (e > 0) Language = previous;
  return e;
}

bool StopSystem() {
  if (stopped) return true;
  stopped = true;
  WorkArea *area = nullptr;
  CloseAllWorkAreas(area);
  // Not saved is told: in a box while the start screen is there, on stderr at SIGTERM.
  if (ReadWriteSettingsFile(26, 1) == 3) TellSaveError(nullptr);
  int32_t failure = 0;
  if (RegistryChanged && !SaveRegistry(false, &failure) && failure != 0) TellSaveError(nullptr);
  FreeRegistry();
  FreeErrorStack();
  FreeErrorNames();
  FreeTableBuffers();
  ReleaseSymbols(nullptr, false, kOwnerFormRuntime);
  ReleaseSymbols(nullptr, false, kOwnerSystem);
  FreeSymbolTable();
  return true;
}

bool SystemStopped() { return stopped; }
