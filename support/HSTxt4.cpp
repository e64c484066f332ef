/*
 * Writes lines of text to a file, to a print job or only to a window. OpenTextChannel settles
 * target and mode and then brings up the display; WriteTextChannel sends each line to the file
 * first and the display second; CloseTextChannel finishes the file, closes the display and resets
 * the channel. Print jobs and files opened with kTxtBackup are built in a separate file that
 * reaches its destination only at the close. Windows and questions go through replaceable hooks,
 * with defaults that need no screen.
 */
#include "support/HSTxt4.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/os/oschange.h"
#include "platform/os/osenv.h"
#include "support/HSDsk17.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

constexpr size_t kEchoLineMax = 255;
constexpr int32_t kChannelQuestionMsg = 237;  // messages: 237, 176, 177
// The channel's question: append enabled, captions "append" and "overwrite".
constexpr int32_t kChannelAskFlags = 2;

// ---- headless windows: take everything, never stop, never block

class HeadlessEcho : public EchoWindowLink {
 public:
  bool AddEchoText(const std::string &, bool) override { return true; }
  void CloseEcho(bool) override {}
};

class HeadlessCount : public CountWindowLink {
 public:
  explicit HeadlessCount(bool autoIncrement) : autoIncrement_(autoIncrement) {}
  bool StepCount(int32_t &counter, int32_t) override {
    // Counts for the caller only in automatic mode; otherwise the value passed in stays as it is.
    if (autoIncrement_) ++counter;
    return true;
  }
  void EndCount(int32_t, int32_t, int32_t, const std::string &) override {}

 private:
  bool autoIncrement_;
};

std::unique_ptr<EchoWindowLink> HeadlessOpenEcho(WindowHandle, int32_t, int32_t, bool) {
  return std::make_unique<HeadlessEcho>();
}

std::unique_ptr<CountWindowLink> HeadlessStartCount(WindowHandle, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                    int32_t, bool autoIncrement, const std::string &) {
  return std::make_unique<HeadlessCount>(autoIncrement);
}

// With nobody to ask, the answer is cancel: opening a file that has content with kTxtAsk then
// fails with kTxtErrCancelled and leaves that file alone.
void HeadlessAskFile(WindowHandle, const std::string &, const std::string *, int32_t, uint8_t &answer, int32_t,
                     int32_t *) {
  answer = kFileAnswerCancel;
}

// These pointers are never null: the Set functions below put the headless version back when given
// null, so the calls need no check.
OpenEchoFn g_openEcho = &HeadlessOpenEcho;
StartCountFn g_startCount = &HeadlessStartCount;
AskFileFn g_askFile = &HeadlessAskFile;

// Bit 0 of remembered tells whether an answer is stored, and bits 4 to 11 hold it: 21h gives the
// answer 2, while 20h gives none and the question is asked.
bool RememberedAnswer(const int32_t *remembered, uint8_t &answer) {
  if (!remembered || (*remembered & 1) == 0) return false;
  answer = static_cast<uint8_t>(static_cast<uint32_t>(*remembered) >> 4);
  return true;
}

// ---- files

// Pending output of a text file goes to the disk now (a line without its end must reach
// the file at once, as a reader may follow it).
int32_t FlushTextFile(TextFile &file) {
  if (!file.os.IsOpen()) return LastIOResult = kOsFileNotOpen;
  while (!file.buf.empty()) {
    size_t put = 0;
    const int32_t r = file.os.Write(file.buf.data(), file.buf.size(), put);
    // What was written leaves the buffer even when the same call reports an error, so a later
    // flush does not write it twice.
    file.buf.erase(0, put);
    if (r != kOsOk) return LastIOResult = r;
    // A write that takes nothing and reports no error would otherwise keep this loop running
    // forever.
    if (put == 0) return LastIOResult = kOsWriteError;
  }
  return LastIOResult = 0;
}

// The file written beside its name takes the name whole; the old file stays as .BAK.
int32_t PutChannelFileInPlace(TextChannel &ch) {
  // Fetched before the file is closed, because the steps after the close still need the name to
  // move or delete the file.
  const std::string temp = ch.file.os.NativePath();
  int32_t r = FlushTextFile(ch.file);
  // The data is synced to disk before the file takes over the name, so that a crash does not leave
  // the name on incomplete content.
  if (r == 0 && (LastIOResult = ch.file.os.Sync()) != 0) r = LastIOResult;
  if (r != 0) {
    CloseFileQuiet(ch.file);
    OsSysUnlink(temp.c_str());
    // error ids: 2140103
    return 2140103;
  }
  // Up to and including this close a failure costs only the temporary file; the old file under the
  // real name has not been touched.
  if (int32_t e = CloseTextFile(ch.file)) {
    OsSysUnlink(temp.c_str());
    return e;
  }
  if (int32_t e = ReplaceKeepingBackup(temp, ch.replaces, "BAK")) {
    OsSysUnlink(temp.c_str());
    return e;
  }
  return 0;
}

// An existing file with content: only then does the existing-file mode matter. A file that is
// there but cannot be opened or measured is no missing one: its I/O result, else 0.
int32_t LookAtExistingFile(std::string name, bool search, bool skipCheck, bool &hasContent) {
  hasContent = false;
  BinFile f;
  if (OpenBinFile(name, f, search, skipCheck, 0) != 0)
    return LastIOResult == 0 || NotThereResult(LastIOResult) ? 0 : LastIOResult;
  int64_t size = 0;
  LastIOResult = f.os.Size(size);
  f.os.Close();
  // An empty file counts as having no content, so OpenChannelFile treats it like a missing one and
  // switches to kTxtCreate without a question or refusal.
  hasContent = LastIOResult == 0 && size != 0;
  return LastIOResult;
}

// The print spooler, an executable "lp" in a folder of PATH. Empty and relative entries
// are skipped: a program in the current folder is never taken for the spooler.
std::string FindSpooler() {
  const char *path = std::getenv("PATH");
  if (!path) return {};
  std::string all(path);
  size_t from = 0;
  // For "/usr/bin:/bin" (13 characters) from goes 0, 9, 14 and the loop ends. Since the last entry
  // sets from to one past the length, the test can be <= without reading beyond the string.
  while (from <= all.size()) {
    size_t end = all.find(':', from);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(from, end - from);
    from = end + 1;
    if (dir.empty() || dir[0] != '/') continue;
    const std::string candidate = dir + (dir.back() == '/' ? "" : "/") + "lp";
    struct stat st {};
    // The regular-file test is needed beside access, because a folder named "lp" normally carries
    // the execute permission too.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

// The printer's output collects in a scratch file of the temporary folder, made with a
// fresh name so that no file or link of someone else is ever written through.
int32_t CreatePrinterFile(TextChannel &ch) {
  std::string dir = TempDir.empty() ? OsTempFolder() : TempDir;
  if (!dir.empty() && !IsDirSep(dir.back())) dir += '/';
  std::string pattern = dir + "vxprn-XXXXXX";
  // mkstemp writes the chosen name over the X characters, so it needs a writable copy that ends in
  // a zero byte.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = OsSysMkstemp(buf.data());
  if (fd < 0) {
    LastIOResult = kOsPathNotFound;
    // error ids: 2060203
    return 2060203;
  }
  // Only the created file and its name are wanted from mkstemp; the channel opens it again through
  // its own OsFile, so this descriptor would leak if left open.
  close(fd);
  TextFile &f = ch.file;
  f.buf.clear();
  f.pos = 0;
  f.eof = false;
  f.writing = true;
  // SendToSpooler and the cleanup in CloseTextChannel and InitTextChannel find the scratch file by
  // this name.
  f.name = buf.data();
  LastIOResult = f.os.Open(f.name, kOsReadWrite);
  if (LastIOResult) {
    OsSysUnlink(f.name.c_str());
    // error ids: 2060203
    return 2060203;
  }
  return 0;
}

int32_t SendToSpooler(const TextChannel &ch) {
  const std::string &scratch = ch.file.name;
  int64_t size = 0;
  {
    OsFile probe;
    if (probe.Open(scratch, kOsRead) == kOsOk) probe.Size(size);
  }
  if (size <= 0) return 0;  // nothing printed: no empty job
  int exitCode = -1;
  // The "--" ends the options, so the scratch path is taken as a file name whatever it begins
  // with. exitCode starts at -1, so a run that sets no code counts as failed.
  const int32_t r = OsStartProgram(ch.spooler, {"-s", "--", scratch}, true, &exitCode);
  if (r != 0 || exitCode != 0) return PushErr(kTxtErrSpooler, 0, ch.fileName);
  return 0;
}

// Settles the mode in steps before it opens anything but a printer file: a temporary name forces
// creation, a file without content does too, and a question turns kTxtAsk into another mode.
// Failures are pushed here under the channel's file name, so the caller only passes the result on.
int32_t OpenChannelFile(TextChannel &ch, uint8_t mode, WindowHandle owner, bool skipCheck, bool search) {
  const std::string &name = ch.fileName;
  if (IsPrinterName(name)) {
    // There is no printer device here: the lines go to the print spooler, or nowhere.
    ch.spooler = FindSpooler();
    if (ch.spooler.empty()) return PushErr(kTxtErrNoSpooler, 0, name);
    if (int32_t r = CreatePrinterFile(ch)) return PushErr(r, kTxtPlaceOpen, name);
    return 0;
  }
  const std::string part = FileNamePart(name);
  // A name with the temporary prefix is created anew whatever mode was asked for, with no look at
  // an existing file.
  if (!part.empty() && part[0] == TempPrefixChar) mode = kTxtCreate;
  else if (mode != kTxtCreate && mode <= kTxtAsk) {
    bool hasContent = false;
    // A file that is there but cannot be examined stops the open; taking it for a missing one
    // would let the create below replace it.
    if (LookAtExistingFile(name, search && mode == kTxtAppend, skipCheck, hasContent) != 0)
      return PushErr(kTxtErrUnreadable, 0, name);
    if (!hasContent) mode = kTxtCreate;
  }

  if (mode == kTxtAsk) {
    uint8_t answer = kFileAnswerCancel;
    AskExistingFile(owner, name, kChannelAskFlags, answer, kChannelQuestionMsg, nullptr);
    switch (answer) {
      case kFileAnswerAppend: mode = kTxtAppend; break;
      // Overwriting after a question goes through kTxtBackup, so the old content survives until
      // the close and then as the .BAK.
      case kFileAnswerOverwrite: mode = kTxtBackup; break;
      case kFileAnswerCancel: return PushErr(kTxtErrCancelled, 0, name);
      default: return PushErr(kTxtErrBadAnswer, 0, name);
    }
  }

  switch (mode) {
    case kTxtAppend: {
      std::string found = name;
      if (int32_t r = OpenTextFile(found, ch.file, search, skipCheck, 0)) return PushErr(r, kTxtPlaceOpen, name);
      // Where the lines begin and the old end the open cuts off, for a take-back.
      if (int32_t r = AppendTextFileFrom(ch.file, ch.append)) return PushErr(r, kTxtPlaceOpen, name);
      return 0;
    }
    case kTxtRefuse: return PushErr(kTxtErrCancelled, 0, name);
    case kTxtRefuseExists: return PushErr(kTxtErrExists, 0, name);
    case kTxtBackup: {
      // Written beside the file: until the close puts it in place, the name keeps the old one.
      if (!skipCheck) {
        if (int32_t r = CheckFileName(name, false)) return PushErr(r, kTxtPlaceOpen, name);
      }
      TextFile &f = ch.file;
      f.buf.clear();
      f.pos = 0;
      f.eof = false;
      f.writing = true;
      LastIOResult = f.os.CreateTempBeside(name);
      // error ids: 2060203
      if (LastIOResult) return PushErr(2060203, kTxtPlaceOpen, name);
      f.name = OsToSystemName(f.os.NativePath());
      // Marks the output as waiting to be put in place. It is set only once the temporary file
      // exists, because InitTextChannel takes a non-empty value as the sign that there is a file
      // to delete.
      ch.replaces = name;
      return 0;
    }
    // Takes kTxtCreate and any value without a case of its own.
    default:
      if (int32_t r = CreateTextFile(name, ch.file, skipCheck)) return PushErr(r, kTxtPlaceOpen, name);
      return 0;
  }
}

}  // namespace

// ---- windows through hooks

void OpenEchoHook_Set(OpenEchoFn fn) { g_openEcho = fn ? fn : &HeadlessOpenEcho; }
void StartCountHook_Set(StartCountFn fn) { g_startCount = fn ? fn : &HeadlessStartCount; }
void AskFileHook_Set(AskFileFn fn) { g_askFile = fn ? fn : &HeadlessAskFile; }

std::unique_ptr<EchoWindowLink> OpenEchoWindow(WindowHandle owner, int32_t captionMsg, int32_t step, bool live) {
  // A step below 1 is raised to 1, so no window is given a zero or negative step; StartCountWindow
  // does the same.
  return g_openEcho(owner, captionMsg, step < 1 ? 1 : step, live);
}

std::unique_ptr<CountWindowLink> StartCountWindow(WindowHandle owner, int32_t captionMsg, int32_t label1Msg,
                                                  int32_t label3Msg, int32_t step, int32_t start, int32_t total,
                                                  bool autoIncrement, const std::string &titleText) {
  return g_startCount(owner, captionMsg, label1Msg, label3Msg, step < 1 ? 1 : step, start, total, autoIncrement,
                      titleText);
}

namespace {
// A count and not a flag, so that objects may nest: Active stays true until the last
// CountBeforeWindow is destroyed.
int g_countBeforeWindow = 0;
}  // namespace
CountBeforeWindow::CountBeforeWindow() { ++g_countBeforeWindow; }
CountBeforeWindow::~CountBeforeWindow() { --g_countBeforeWindow; }
bool CountBeforeWindow::Active() { return g_countBeforeWindow > 0; }

// From 100 to 9999999 the step gives at least 10 and fewer than 100 steps in all: 100 gives 10,
// 999 also gives 10, and 1000 gives 100. Totals under 100, zero and negative ones included, give
// 5.
int32_t CountStep(int32_t total) {
  if (total < 100) return 5;
  if (total < 1000) return 10;
  if (total < 10000) return 100;
  if (total < 100000) return 1000;
  if (total < 1000000) return 10000;
  if (total <= 9999999) return 100000;
  return 1000000;
}

void AskExistingFile(WindowHandle owner, const std::string &fileName, int32_t buttonFlags, uint8_t &answer,
                     int32_t textMsg, int32_t *remembered) {
  if (RememberedAnswer(remembered, answer)) return;
  // Preset to cancel, so a hook that returns without setting an answer does not lead to an
  // overwrite.
  answer = kFileAnswerCancel;
  g_askFile(owner, fileName, nullptr, buttonFlags, answer, textMsg, remembered);
}

void AskExistingFileText(int32_t buttonFlags, const std::string &question, uint8_t &answer, WindowHandle owner,
                         int32_t *remembered) {
  if (RememberedAnswer(remembered, answer)) return;
  answer = kFileAnswerCancel;
  // Hands over the question as text, with an empty file name and message 0, where AskExistingFile
  // gives the name and a message number.
  g_askFile(owner, std::string(), &question, buttonFlags, answer, 0, remembered);
}

// ---- the channel

bool IsPrinterName(const std::string &fileName) { return UpperCopy(TrimmedCopy(fileName)) == "PRN"; }

// Brings the channel to its empty state and drops whatever was left unfinished. CloseTextChannel
// calls it last, when the file is already closed and replaces is cleared, so completed output is
// not deleted here.
void InitTextChannel(TextChannel &channel, uint8_t convert) {
  // This and the path below must be read before the file is closed: afterwards IsOpen no longer
  // tells that a print job was under way, and its scratch file would stay behind.
  const bool printJob = !channel.spooler.empty() && channel.file.os.IsOpen();
  // Output never put in place goes; the name keeps its old file.
  const std::string unplaced = channel.replaces.empty() ? std::string() : channel.file.os.NativePath();
  CloseFileQuiet(channel.file);
  if (printJob) OsSysUnlink(channel.file.name.c_str());  // an abandoned print job is not printed
  if (!unplaced.empty()) OsSysUnlink(unplaced.c_str());
  channel.replaces.clear();
  channel.fileName.clear();
  channel.file = TextFile{};
  channel.displayMode = kTxtNoDisplay;
  channel.memo = nullptr;
  channel.echo.reset();
  channel.count.reset();
  channel.convert = convert;
  channel.append = AppendStart{};
  channel.spooler.clear();
}

int32_t OpenTextChannel(TextChannel &channel, const std::string &fileName, int32_t captionMsg,
                        int32_t counterLabelMsg, int32_t secondLabelMsg, int32_t step, int32_t total,
                        uint8_t existingMode, bool live, uint8_t displayMode, WindowHandle owner,
                        TextMemoLink *memo, bool skipCheck, bool search) {
  // Overlong names are cut to kFileNameMax; the open, the messages and the printer test at the
  // close all use this cut name.
  channel.fileName = fileName.size() > kFileNameMax ? fileName.substr(0, kFileNameMax) : fileName;
  channel.displayMode = displayMode;
  channel.memo = memo;
  channel.echo.reset();
  channel.count.reset();

  int32_t result = 0;
  // An empty name means display only: no file is opened and existingMode plays no part.
  if (!channel.fileName.empty()) result = OpenChannelFile(channel, existingMode, owner, skipCheck, search);

  // The display comes up even when the file failed: the caller's close removes it.
  if (channel.fileName.empty() || displayMode == kTxtEcho) {
    // A memo takes the place of the echo window; the channel only borrows the pointer, and
    // InitTextChannel drops it without deleting anything.
    if (memo) memo->Clear();
    else channel.echo = OpenEchoWindow(owner, captionMsg, step, live);
  } else if (displayMode == kTxtProgress) {
    channel.count =
        StartCountWindow(owner, captionMsg, counterLabelMsg, secondLabelMsg, step, 0, total, false, std::string());
  }
  return result;
}

int32_t WriteTextChannel(TextChannel &channel, const std::string &line, int32_t counter, int32_t secondValue,
                         bool newLine) {
  std::string text = line;
  // Converted before either use, so the file and the display receive the same characters.
  if (channel.convert == 1) TranslateLongStr(text, kOemToAnsi);

  if (!channel.fileName.empty()) {
    // The steps run in this order and each only while r is 0, so a line end is never added after
    // text that failed.
    int32_t r = CutRestoredEnd(channel.file, channel.append);
    if (r == 0) r = WriteText(channel.file, text);
    if (r == 0) r = newLine ? WriteText(channel.file, "\r\n") : FlushTextFile(channel.file);
    if (r != 0) {
      // A failed write may have left part of the output in the file, so an append is taken back
      // before the error is reported.
      TakeBackAppend(channel.file, channel.append);
      return PushErr(kTxtErrWrite, 0, channel.fileName);
    }
  }

  if (channel.fileName.empty() || channel.displayMode == kTxtEcho) {
    if (channel.memo) {
      channel.memo->AddLine(text);
    } else {
      // Only the echo window gets the shortened line; the file and a memo receive the full text.
      if (text.size() > kEchoLineMax) text.resize(kEchoLineMax);
      // A missing window counts as a stop, like one that refuses the line. The line is already
      // with the file by now, so kTxtErrStopped does not mean that it was not written.
      if (!channel.echo || !channel.echo->AddEchoText(text, newLine)) return PushErr(kTxtErrStopped);
    }
  } else if (channel.displayMode == kTxtProgress) {
    // StepCount may change its argument, so it gets a copy and the caller's counter stays as it
    // was.
    int32_t c = counter;
    if (!channel.count || !channel.count->StepCount(c, secondValue)) return PushErr(kTxtErrStopped);
  }
  return 0;
}

// Finishes the file, then the display, then resets the channel, also when an earlier step failed.
// With no file open the file part is passed over, so a channel whose open failed can be closed the
// same way to remove its window.
int32_t CloseTextChannel(TextChannel &channel, bool formFeed, bool wait) {
  int32_t result = 0;
  if (!channel.fileName.empty() && channel.file.os.IsOpen()) {
    const bool printer = IsPrinterName(channel.fileName);
    bool closed = false;
    if (printer && formFeed) {
      int32_t r = WriteText(channel.file, "\f");
      // Flushed here so that a failure is reported as kTxtErrFormFeed and not as an error of the
      // close.
      if (r == 0) r = FlushTextFile(channel.file);
      if (r != 0) {
        CloseFileQuiet(channel.file);
        result = PushErr(kTxtErrFormFeed, 0, channel.fileName);
        // Keeps the branches below from closing the file a second time and replacing this error.
        closed = true;
      }
    }
    if (!closed && !channel.replaces.empty()) {
      if (int32_t r = PutChannelFileInPlace(channel)) result = PushErr(r, kTxtPlaceClose, channel.fileName);
      // Cleared on failure too: PutChannelFileInPlace has then already deleted its temporary file,
      // and InitTextChannel must not go after it again.
      channel.replaces.clear();
    } else if (!closed) {
      // Appended output is flushed while the file is still open, since taking it back needs the
      // open file; a failure first noticed by the close would come too late.
      if (channel.append.from >= 0 && FlushTextFile(channel.file) != 0) {
        TakeBackAppend(channel.file, channel.append);
        CloseFileQuiet(channel.file);
        result = PushErr(kTxtErrWrite, 0, channel.fileName);
      } else if (int32_t r = CloseTextFile(channel.file)) {
        result = PushErr(r, kTxtPlaceClose, channel.fileName);
      }
    }
    if (printer) {
      // An incomplete job is not sent: any earlier error skips the spooler, but the scratch file
      // is deleted either way.
      if (result == 0) result = SendToSpooler(channel);
      OsSysUnlink(channel.file.name.c_str());
    }
  }

  if (channel.fileName.empty() || channel.displayMode == kTxtEcho) {
    if (channel.echo) channel.echo->CloseEcho(wait);
  } else if (channel.displayMode == kTxtProgress) {
    if (channel.count) channel.count->EndCount(0, 0, 0, std::string());
  }
  // Must come after the last use of the name, the display and the scratch file, all of which it
  // clears.
  InitTextChannel(channel, 0);
  return result;
}
