// MGraph2 without its window: the settings file "MGRAPH.INI" as a parameter table, the
// start checks, the message reload and the texts of the main window.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class PickListBox;

constexpr int32_t kMGraphUnitId = 75;
constexpr int kMGraphParamCount = 15;
constexpr const char *kMGraphIniName = "MGRAPH.INI";
constexpr const char *kMGraphListName = "MGRAPH2.PCK";
constexpr const char *kMGraphFolderPicks = "MVQDPICK.PCK";
constexpr int kMGraphListMax = 32;     // entries a load keeps
constexpr int kMGraphListLast = 128;   // last entry saved
constexpr int kMGraphMinScreenWidth = 1024;
constexpr int kMGraphMinScreenHeight = 900;

// The folder of the last chart data file opened, with its trailing separator.
extern std::string SourcePath;

// The values the program starts with, before "MGRAPH.INI" is read.
void MGraphStartValues();

// Row Index of the settings table as text, and back; 0 or the error id pushed
// (7501xxxx getting, 7502xxxx setting).
int32_t MGraphGetParam(int index, std::string &text);
int32_t MGraphSetParam(int index, std::string_view text);

// The file of name in the user-data folder (the folder part dropped), or name itself
// when there is no user-data folder.
std::string MGraphIniPath(std::string_view name);
// 0 read, 1 not found, 2 read with errors shown (owner of the error dialog).
int ReadMGraphIni(std::string_view name, void *owner);
// True when every row was written. A read-only file is left alone, and then the chart font
// is not put in the registry either.
bool WriteMGraphIni(std::string_view name, void *owner);

// Where the start checks look. The program folder holds the message and error-name files.
struct MGraphStartEnv {
  std::string programFolder;  // with its trailing separator
  int screenWidth = 0;
  int screenHeight = 0;
  std::string userFolderName = "Vendrix";
};
// The program's own folder and the screen as given.
MGraphStartEnv DefaultMGraphStartEnv(int screenWidth, int screenHeight);
// Start checks 1 to 8 with what lies between them: the error stack, the messages, the
// screen, the error names, the user-data folder, the file list, the settings file; the
// current folder is the user-data folder afterwards. 0 or the start error.
int RunMGraphStart(const MGraphStartEnv &env, PickListBox *list, void *owner);
// The text of the "Warning" box of a start error.
std::string MGraphStartErrorText(int n);
// Both message files again, German as the primary language; 0 or the loader's error.
int32_t ReloadMGraphMessages(const std::string &programFolder);
// The chart file named on the command line, as the user meant it: a relative name counts from
// the folder the program was started in (the start checks move to the user-data folder).
std::string ArgumentFromStartFolder(const std::string &arg, const std::string &startFolder);
// The program folder the start checks used (for later reloads).
extern std::string MGraphProgramFolder;

// The credits line and the title of the main window.
std::string MGraphCreditsText();
std::string MGraphTitleText();
// The description of a list entry: caption, " [", the kind's name, "]".
std::string MGraphEntryText(const std::string &fileName, bool withKind);
