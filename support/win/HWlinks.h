// Routines and settings of other support modules that the windows use.
// Until those modules provide them, the windows use the stand-ins here.
#pragma once
#include <cstdint>
#include <string>

namespace hwlink {
extern double ScreenFactor;           // screen width / 1200 on screens wider than 1200, else 1.0
extern int32_t Language;              // 0 German, 1 English, 2 Spanish
extern uint8_t ShowWarningErrors;     // error dialog check box
extern std::string ProgramName;

std::string MsgText(int n);
std::string VersionText(bool withBuild);
std::string TodayText();
// Appends the listing of the error stack to text and clears the stack.
void WriteErrorDetails(std::string &text);
}  // namespace hwlink
