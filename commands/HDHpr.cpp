// Command files: read line by line, each line through the command executor.
#include "commands/HDHpr.h"

#include "commands/HDCom.h"
#include "platform/os/osend.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
int g_depth = 0;  // command files running inside one another
constexpr size_t kMaxReadLine = 65536;
}  // namespace

// messages: 233, 331
int32_t RunCommandLines(WorkArea *&area, TextFile &file, bool askAfterError, TextMemoLink *memo,
                        WindowHandle owner) {
  int32_t result = 0;
  int32_t n = 0;
  std::string line;
  // Read whole, so that the executor refuses a line too long rather than running its start.
  while (result == 0 && ReadTextLine(file, line, kMaxReadLine)) {
    // A break of the typed command (Esc, the window's close, a program's Halt) or the end
    // request: no further line runs.
    if (StopRequested()) return 2;
    ++n;
    if (memo) memo->AddLine(std::to_string(n) + " : " + line);
    TrimStr(line);
    if (line.empty() || line[0] == ';') continue;
    bool quit = false;
    const bool ok = ExecuteCommandLine(area, quit, line, memo, owner) == 0;
    // A line the stop broke (a CALL whose run it ended, a cancelled counter) is no success.
    if (StopRequested()) return 2;
    if (ok) {
      if (memo) memo->AddLine("OK");
      if (quit) break;
      continue;
    }
    if (ShownByTheCommand(ErrorCauseId())) {
      ClearErrorStack();  // a CALL whose run failed has shown why
      result = 1;
    } else {
      result = ShowError(owner, false, false) != 0 ? 1 : 0;
    }
    if (askAfterError) {
      int answer = ShowMsgBox(MsgText(233), MsgText(331), kMbYesNo, reinterpret_cast<intptr_t>(owner));
      if (StopRequested()) return 2;  // closed by the stop: no answer
      if (answer == kIdYes) {
        if (memo) memo->AddLine("Error");
        result = 0;
        continue;
      }
    }
    break;
  }
  return result;
}

// error ids: 39010301
int32_t RunCommandFile(WorkArea *&area, const std::string &nameIn, bool askAfterError, TextMemoLink *memo,
                       WindowHandle owner) {
  std::string name = nameIn;
  if (FileNamePart(name).find('.') == std::string::npos) ForceExt(name, "HPR");
  // A file that runs itself would otherwise never end.
  if (g_depth >= kMaxCommandFileDepth) return PushErr(39010301, 0, name);
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, true, false, 0); r != 0) {
    int32_t res = 0;
    PushError(39010100, r, res, name);
    return 39010100;
  }
  ++g_depth;
  // A run as a program's is: Esc in a counter of one of its lines stops the file, where a
  // question whether to go on would take the keys the person types on.
  StopScope scope(true);
  int32_t loop = RunCommandLines(area, f, askAfterError, memo, owner);
  --g_depth;
  const int32_t readError = f.readError;
  CloseFileQuiet(f);
  if (loop == 1) return PushErr(39010201, 0, name);
  // A read that failed is no end of the file: the lines after it did not run.
  if (loop == 0 && readError != 0) {
    LastIOResult = readError;
    int32_t res = 0;
    // error ids: 2130103
    PushError(39010100, 2130103, res, name);
    return 39010100;
  }
  return 0;
}
