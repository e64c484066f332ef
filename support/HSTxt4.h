// Text output channel: listings, reports and exports are written line by line to a text
// file (or to the printer, "PRN"), optionally echoed into the echo window or a memo of the
// caller, or counted in a progress window.
//
// The channel is core code: the echo, progress and file-exists windows are reached through
// hooks that the window library installs at program start. Without them a listing to a file
// still works: the headless echo and progress windows take every line and never stop, the
// headless file-exists question answers "cancel".
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "support/HSfil2.h"
#include "support/HWpos.h"

// A file whose name part starts with this character is a scratch file: always created anew.
constexpr char TempPrefixChar = '$';

// Error ids of the channel.
// error ids: 6010305, 6010401, 6010501, 6010601, 6010700, 6020103, 6020305, 6030103, 6030201, 6030300
constexpr int32_t kTxtErrCancelled = 6010305;     // the user cancelled, or mode 3 refused the file
constexpr int32_t kTxtErrExists = 6010401;        // existing file refused (mode 4)
constexpr int32_t kTxtErrBadAnswer = 6010501;     // the file-exists question gave no known answer
constexpr int32_t kTxtErrNoSpooler = 6010601;     // "PRN" without a print spooler
constexpr int32_t kTxtPlaceOpen = 6010700;        // a file error passed on by OpenTextChannel
constexpr int32_t kTxtErrUnreadable = 6010802;    // the file there cannot be looked at (disk answer kept)
constexpr int32_t kTxtErrWrite = 6020103;         // I/O error while writing
constexpr int32_t kTxtErrStopped = 6020305;       // the user stopped the echo or cancelled the count
constexpr int32_t kTxtErrFormFeed = 6030103;      // I/O error on the closing form feed
constexpr int32_t kTxtErrSpooler = 6030201;       // the print spooler did not take the job
constexpr int32_t kTxtPlaceClose = 6030300;       // a file error passed on by CloseTextChannel

// Existing-file modes of OpenTextChannel.
enum : uint8_t {
  kTxtAppend = 0,
  kTxtCreate = 1,
  kTxtBackup = 2,
  kTxtRefuse = 3,
  kTxtRefuseExists = 4,
  kTxtAsk = 5,
};

// Display modes of OpenTextChannel.
enum : uint8_t { kTxtNoDisplay = 0, kTxtProgress = 1, kTxtEcho = 2 };

// Answers of the file-exists question.
constexpr uint8_t kFileAnswerAppend = 0, kFileAnswerOverwrite = 2, kFileAnswerCancel = 3;

// ---- the windows as core code sees them

// The echo window: shows the lines of a job, live or at the end.
class EchoWindowLink {
 public:
  virtual ~EchoWindowLink() = default;
  // False once the user has stopped the echo (or the window is gone).
  virtual bool AddEchoText(const std::string &text, bool newLine) = 0;
  // Ends the echo; with wait, a live echo stays until the user closes it.
  virtual void CloseEcho(bool wait) = 0;
};

// The progress window: counter, gauge, second value and a cancel button.
class CountWindowLink {
 public:
  virtual ~CountWindowLink() = default;
  // False once the user has cancelled (or the window is gone). With auto-increment the
  // counter goes up by one.
  virtual bool StepCount(int32_t &counter, int32_t secondValue) = 0;
  // Shows the count a job ended with, whatever the step (before its echo waits for the
  // reader, so the gauge does not stay short of the end).
  virtual void ShowCount(int32_t /*counter*/, int32_t /*secondValue*/) {}
  // Hides the window, shows the end box when endMsg is not 0 and the job was not
  // cancelled, then closes the window.
  virtual void EndCount(int32_t endMsg, int32_t captionMsg, int32_t count, const std::string &text) = 0;
};

// A memo of the caller that takes the echo's place.
class TextMemoLink {
 public:
  virtual ~TextMemoLink() = default;
  virtual void Clear() = 0;
  virtual void AddLine(const std::string &line) = 0;
  // Program output continues the last line; CONX rewrites it. A memo that cannot edit its
  // last line adds a line instead.
  virtual void AppendToLastLine(const std::string &text) { AddLine(text); }
  virtual void ReplaceLastLine(const std::string &line) { AddLine(line); }
};

// Opens an echo window (step: messages are processed every step-th line). nullptr when
// there is none.
std::unique_ptr<EchoWindowLink> OpenEchoWindow(WindowHandle owner, int32_t captionMsg, int32_t step, bool live);
// Starts a progress window. label3Msg 0 = no second value. nullptr when there is none.
std::unique_ptr<CountWindowLink> StartCountWindow(WindowHandle owner, int32_t captionMsg, int32_t label1Msg,
                                                  int32_t label3Msg, int32_t step, int32_t start, int32_t total,
                                                  bool autoIncrement, const std::string &titleText);
// The counter step a caller should use for a total.
int32_t CountStep(int32_t total);

// While one lives, the work going on prepares a window that comes after it (the index of a
// list built before the list shows): a progress window started meanwhile is part of opening
// that window, and what the person types while it is up is meant for that window.
class CountBeforeWindow {
 public:
  CountBeforeWindow();
  ~CountBeforeWindow();
  CountBeforeWindow(const CountBeforeWindow &) = delete;
  CountBeforeWindow &operator=(const CountBeforeWindow &) = delete;
  static bool Active();
};

// Asks what to do with an existing output file: answer 0 append, 2 overwrite, 3 cancel.
// buttonFlags: bit 0 append button reads "continue", bit 1 append button enabled, bit 2
// overwrite button reads "replace". textMsg 0 = the standard question. remembered, when
// given: bit 0 set answers (remembered >> 4) without asking; a ticked "do not ask again"
// stores 1 + 16 x answer.
void AskExistingFile(WindowHandle owner, const std::string &fileName, int32_t buttonFlags, uint8_t &answer,
                     int32_t textMsg, int32_t *remembered);
// The same with a question text of the caller.
void AskExistingFileText(int32_t buttonFlags, const std::string &question, uint8_t &answer, WindowHandle owner,
                         int32_t *remembered);

// Hooks behind the functions above; nullptr restores the headless default.
using OpenEchoFn = std::unique_ptr<EchoWindowLink> (*)(WindowHandle owner, int32_t captionMsg, int32_t step,
                                                       bool live);
using StartCountFn = std::unique_ptr<CountWindowLink> (*)(WindowHandle owner, int32_t captionMsg,
                                                          int32_t label1Msg, int32_t label3Msg, int32_t step,
                                                          int32_t start, int32_t total, bool autoIncrement,
                                                          const std::string &titleText);
// question nullptr: the question is built from fileName and textMsg.
using AskFileFn = void (*)(WindowHandle owner, const std::string &fileName, const std::string *question,
                           int32_t buttonFlags, uint8_t &answer, int32_t textMsg, int32_t *remembered);
void OpenEchoHook_Set(OpenEchoFn fn);
void StartCountHook_Set(StartCountFn fn);
void AskFileHook_Set(AskFileFn fn);

// ---- the channel

struct TextChannel {
  std::string fileName;                    // "" = display only; "PRN" = the printer
  TextFile file;                           // the open file (for "PRN" a scratch file for the spooler)
  uint8_t displayMode = kTxtNoDisplay;     // 0 none, 1 progress window, 2 echo (or memo) beside the file
  TextMemoLink *memo = nullptr;            // takes the echo window's place when given
  std::unique_ptr<EchoWindowLink> echo;    // created by the channel
  std::unique_ptr<CountWindowLink> count;  // created by the channel
  uint8_t convert = 0;                     // 1: code page 437 -> Windows-1252 on every line
  std::string spooler;                     // "PRN": the print spooler program found at the open
  std::string replaces;                    // set when the file is written beside this name, which
                                           // it takes whole at the close (the old one kept as .BAK)
  AppendStart append;                      // appending: where this channel's lines begin in the file
};

// True for the printer device name "PRN" (any case, blanks around it ignored).
bool IsPrinterName(const std::string &fileName);

void InitTextChannel(TextChannel &channel, uint8_t convert);
// Opens the file under existingMode and sets up the display (also when the file step
// failed; the caller closes the channel to remove it).
int32_t OpenTextChannel(TextChannel &channel, const std::string &fileName, int32_t captionMsg,
                        int32_t counterLabelMsg, int32_t secondLabelMsg, int32_t step, int32_t total,
                        uint8_t existingMode, bool live, uint8_t displayMode, WindowHandle owner,
                        TextMemoLink *memo, bool skipCheck, bool search);
int32_t WriteTextChannel(TextChannel &channel, const std::string &line, int32_t counter, int32_t secondValue,
                         bool newLine);
// Closes the file ("PRN": hands it to the print spooler, with a closing form feed when
// formFeed is set) and the windows; the channel is initialised again.
int32_t CloseTextChannel(TextChannel &channel, bool formFeed, bool wait);
