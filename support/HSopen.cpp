/*
 * Opens a document or link with the desktop's program and explains a failure in a message box.
 * OpenWithProgram reports what is known at once, ShowOpenerFailure what comes from an opener that
 * started and then failed; both get their text from OpenFailureText, which picks one reason from
 * the result, the exit code and the opener's last words.
 */
#include "support/HSopen.h"

#include "platform/os/osenv.h"
#include "platform/os/osnames.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"

namespace {
bool IsLink(const std::string &name) {
  return name.find("://") != std::string::npos || name.rfind("mailto:", 0) == 0;
}

// The program an opener's own words name as missing: the line a shell writes for a program
// it cannot start ("/usr/bin/xdg-open: 811: x-terminal-emulator: not found"); "" for any other.
std::string MissingProgram(const std::string &said) {
  // In the sample line, cutting ": not found" and then everything up to the last ": " leaves
  // "x-terminal-emulator". With neither ending head stays empty, and so does the answer.
  std::string head;
  for (const std::string_view end : {": command not found", ": not found"})
    if (said.ends_with(end)) {
      head = said.substr(0, said.size() - end.size());
      break;
    }
  const size_t colon = head.rfind(": ");
  const std::string program = colon == std::string::npos ? head : head.substr(colon + 2);
  // A blank means that a sentence was left over, not the name of a program.
  return program.find_first_of(" \t") == std::string::npos ? program : std::string();
}

// The opener's words (UTF-8) as the box shows them.
std::string Shown(const std::string &said) {
  std::string out;
  if (OsUtf8ToAnsi(said, out)) return out;
  // Without a full conversion only ASCII is kept; a UTF-8 character of two bytes shows as two
  // question marks.
  out.clear();
  for (unsigned char c : said) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}
}  // namespace

// messages: 456, 1830, 1840, 1841, 1842, 1843, 1844, 1845
std::string OpenFailureText(const std::string &name, int32_t result, int exitCode, const std::string &said) {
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
  } else if (const std::string missing = MissingProgram(said); !missing.empty()) {
    why = MsgText(1830) + " " + Shown(missing);
  } else {
    why = MsgText(1844) + " " + std::to_string(exitCode);
    if (!said.empty()) why += "\r\n" + Shown(said);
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
void ShowOpenerFailure(const std::string &target, int exitCode, const std::string &said) {
  std::string name;
  if (!OsUtf8ToAnsi(target, name)) name = target;
  // Result 0 says that the opener ran, which leads OpenFailureText to the exit code and the words.
  ShowMsgBox(MsgText(172), OpenFailureText(name, 0, exitCode, said), kMbOk, 0);
}
