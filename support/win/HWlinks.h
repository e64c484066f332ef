// Routines and settings of other support modules that the windows use.
// Until those modules provide them, the windows use the stand-ins here.
#pragma once
#include <cstdint>
#include <string>

#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace hwlink {
using ::Language;
using ::ProgramName;
using ::ScreenFactor;
using ::TodayText;
using ::VersionText;

using ::ShowWarningErrors;  // error dialog check box
using ::WriteErrorDetails;

std::string MsgText(int n);
}  // namespace hwlink
