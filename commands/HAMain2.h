// Start-up and exit of the database program: the start sequence with its numbered start
// checks, the work of the first start, the language switch and the exit procedure. The
// start screen (commands/win/HAMain2.h) runs them; nothing here needs a window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Which window the start screen opened last: 1 launcher, 2 command window,
// 3 interpreter/editor window (0 none yet).
extern uint8_t ActiveShell;
// Set by the program statement TERM: the start screen closes when it is shown next.
extern bool TerminateRequested;
// The second command-line argument: a program the interpreter/editor window runs.
extern std::string PendingProgramArg;
// The first command-line argument: kept, never read.
extern std::string FirstProgramArg;
// Full path of the program file (read by the expression evaluator).
extern std::string ProgramFilePath;

// One numbered start check: 0 (or true) when it passed. Later modules put their own
// routine into their entry.
struct StartCheck {
  int number;
  bool (*run)();
};
constexpr int kStartCheckCount = 12;
extern StartCheck StartChecks[kStartCheckCount];

// What the start sequence needs to know of its surroundings.
struct StartEnvironment {
  std::vector<std::string> args;  // the command line, args[0] the program
  int screenWidth = 0;
  int screenHeight = 0;
};

// The environment of the running start sequence (check 13 reads the screen from it).
extern StartEnvironment StartEnv;

// The folders that ship beside the program with the demonstration tables and base; the
// start copies them into the working folder once.
extern const char *const kDemoFolders[2];
// Step 7 of the start: the working folder (setting 109; <documents>/Vendrix/ when empty)
// made when missing, with the demonstration folders of programFolder copied into it where
// they are not there yet.
void PrepareWorkingFolder(const std::string &programFolder);

// Runs the start sequence; 0 on success, else the start-error number (1, 2..14, 31, 32).
// The numbered settings take their start values first.
int StartSystem(const StartEnvironment &env);
// "Error " n " occurred while starting the system."
std::string StartErrorText(int n);
// The product line of Label1 and the maker's line of Label2.
std::string ProductLineText();
std::string MakerLineText();
// Where the maker's link label leads.
extern const char *const kMakerWebAddress;

// First start (start counter 0): the font-size class from the screen height and the
// sizes that follow from it; then, after the font dialog, the window sizes from the
// screen. dpiFactor is the screen's pixels per inch / 120.
int FontSizeClass(int screenHeight);
void FirstStartFontSettings(int screenHeight, double dpiFactor);
void FirstStartWindowSettings(int screenWidth, int screenHeight, double dpiFactor);
// Opens "AddInfo26.pdf" of the current folder with its program when it is there.
void OpenAddInfo();

// Reloads the message files in language 0 German, 1 English, 2 Spanish. 0 on success;
// otherwise the loader's failure number, with the text of the box in failureText, and
// the previous language back in force.
int32_t SwitchLanguage(int language, std::string &failureText);

// The exit procedure: closes every work area, writes the settings file, saves the
// registry when it changed and frees every global table that the start sequence made.
// Runs once per start sequence, whatever ends the program; true lets the end go on.
bool StopSystem();
bool SystemStopped();
