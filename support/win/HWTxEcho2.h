// Echo window: shows, line by line, what a text channel writes, live while the job runs
// or all at once at its end. Pause, continue and stop act at the display steps.
#pragma once
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/qt/VxForm.h"
#include "support/HSTxt4.h"

class QPlainTextEdit;
class QResizeEvent;

class TTextEcho : public TForm {
  Q_OBJECT
 public:
  explicit TTextEcho(QWidget *owner);

  QPlainTextEdit *Memo1;
  QPushButton *Button1;  // pause / continue / close
  QPushButton *Button2;  // stop

  bool Live = false;            // shown while the job runs
  int32_t RefreshInterval = 1;  // messages are processed every n-th line
  int32_t LineCount = 0;
  std::string PendingText;      // the current line, not yet ended
  bool Paused = false;
  bool Stopped = false;

  void OpenEcho(int32_t titleMsg, int32_t n, bool live);
  void Button1Click();
  void Button2Click();
  // The stop button, Esc and the frame's close while the job runs: the job stops; in a
  // program run, the run too.
  void StopJob();
  // Shown while its job still writes into it.
  bool BeingMade() const { return Live && !done_ && isVisible(); }

 protected:
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;
  void resizeEvent(QResizeEvent *e) override;
  void TypedOn() override;

 private:
  friend void CloseEcho(TTextEcho *echo, bool wait);
  bool reading_ = false;  // the end display of an echo that was not live
  bool ending_ = false;   // CloseEcho closes the window
  bool awaitingReader_ = false;  // a live echo's end waits for the reader's OK
  bool done_ = false;     // the job has ended; the window waits to be closed
  bool okTyped_ = false;  // Enter typed while the job ran: closes the window once it is done
};

// False once the user has stopped the echo (or the window is gone). A paused echo keeps
// the caller here until the user continues or stops.
bool AddEchoText(TTextEcho *echo, const std::string &text, bool newLine);
// Ends the echo (see TTextEcho) and frees the window.
void CloseEcho(TTextEcho *echo, bool wait);

// A caller's memo as the channel's target.
class TMemoLink : public TextMemoLink {
 public:
  explicit TMemoLink(QPlainTextEdit *memo);
  void Clear() override;
  void AddLine(const std::string &line) override;
  void AppendToLastLine(const std::string &text) override;
  void ReplaceLastLine(const std::string &line) override;

 private:
  QPointer<QPlainTextEdit> memo_;
};

// The echo window behind OpenEchoWindow.
std::unique_ptr<EchoWindowLink> RunEchoWindow(WindowHandle owner, int32_t captionMsg, int32_t step, bool live);
