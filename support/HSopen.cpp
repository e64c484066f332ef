#include "support/HSopen.h"

#include "platform/os/osenv.h"
#include "platform/os/osnames.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"

namespace {
bool IsLink(const std::string &name) {
  return name.find("://") != std::string::npos || name.rfind("mailto:", 0) == 0;
}
}  // namespace

// messages: 456, 1840, 1841, 1842, 1843, 1844, 1845
std::string OpenFailureText(const std::string &name, int32_t result, int exitCode) {
  std::string why;
  if (result == kOsFileNotFound && !IsLink(name) && !OsFileExists(name) && !OsFolderExists(name)) {
    why = MsgText(1841);
  } else if (result == kOsFileNotFound) {
    why = MsgText(1842);  // the opener itself is missing
  } else if (result != 0) {
    why = MsgText(456) + std::to_string(result);
  } else if (exitCode == 3) {
    const std::string ext = UpperCopy(ExtPart(name));
    why = IsLink(name) || ext.empty() ? MsgText(1845) : MsgText(1843) + " " + ext;
  } else {
    why = MsgText(1844) + " " + std::to_string(exitCode);
  }
  return MsgText(1840) + "\r\n" + name + "\r\n" + why;
}

// messages: 172
int32_t OpenWithProgram(const std::string &name, intptr_t owner) {
  const int32_t r = OsOpenWithProgram(name);
  if (r != 0) ShowMsgBox(MsgText(172), OpenFailureText(name, r, 0), kMbOk, owner);
  return r;
}

// messages: 172
void ShowOpenerFailure(const std::string &target, int exitCode) {
  std::string name;
  if (!OsUtf8ToAnsi(target, name)) name = target;
  ShowMsgBox(MsgText(172), OpenFailureText(name, 0, exitCode), kMbOk, 0);
}
