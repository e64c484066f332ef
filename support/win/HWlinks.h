// Routines and settings of other support modules that the windows use.
// Until those modules provide them, the windows use the stand-ins here.
#pragma once
#include <cstdint>
#include <string>

#include "support/HSstr1.h"

namespace hwlink {
using ::Language;
using ::ProgramName;
using ::ScreenFactor;
using ::TodayText;
using ::VersionText;

extern uint8_t ShowWarningErrors;  // error dialog check box

std::string MsgText(int n);
// Appends the listing of the error stack to text and clears the stack.
void WriteErrorDetails(std::string &text);
}  // namespace hwlink
