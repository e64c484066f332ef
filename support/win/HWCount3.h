// Progress window: a running counter, a percentage gauge and an optional second value,
// with a cancel button that takes effect at the display steps, and at least every tenth of a
// second of work between them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <QPointer>
#include <QWindow>

#include "platform/qt/VxForm.h"
#include "support/HSTxt4.h"

class QLabel;
class QWindow;
class QProgressBar;

class TCount : public TForm {
  Q_OBJECT
 public:
  explicit TCount(QWidget *owner);

  QProgressBar *ProgressBar1;  // gauge 0..100
  QLabel *Label1;              // text of the counter
  QLabel *Label2;              // counter value
  QLabel *Label3;              // text of the second value
  QLabel *Label4;              // second value
  QPushButton *CanBut;         // cancel (also Enter)

  int32_t Step = 1;    // the counter shows every Step-th value
  int32_t Range = 0;   // total - start
  bool AutoIncrement = false;
  bool SecondValue = false;
  bool Cancelled = false;

  void StartCount(int32_t titleMsg, int32_t label1Msg, int32_t label3Msg, int32_t s, int32_t start, int32_t total,
                  bool autoIncrement, const std::string &titleText);
  // False once the user has cancelled; the window may be gone when it returns false.
  bool StepCount(int32_t &counter, int32_t secondValue);
  // The counter, gauge and second value of counter c, whatever the step.
  void ShowCount(int32_t c, int32_t secondValue);
  // Hides the window, shows the end box unless cancelled (endMsg 0 = none) and frees the window.
  void EndCount(int32_t endMsg, int32_t captionMsg, int32_t count, const std::string &text);
  void CanButClick();
  // The stop button, Esc and the frame's close: the job stops; in a program run, the run too.
  void Cancel();

 protected:
  void FormClose(CloseAction &action) override;
  void TypedOn() override;
  bool FormKey(QKeyEvent *e) override;
  bool eventFilter(QObject *obj, QEvent *ev) override;

 private:
  bool ending_ = false;
  // The person has gone to the window (a click in it): from then on its keys are theirs to
  // use on it, Enter and Space on the stop button too.
  bool chosen_ = false;
  // The input line keys typed on go to, and its window (where Esc also stops the job).
  QWidget *LineTypedIn() const;
  // Shown while a window is being opened, before it (CountBeforeWindow), over the window that
  // had the keyboard then (where Esc also stops the job).
  bool beforeWindow_ = false;
  QPointer<QWindow> cameOver_;

 public:
  QWindow *LineWindow() const;
  QWindow *CameOver() const { return cameOver_; }
};

// The progress window behind StartCountWindow.
std::unique_ptr<CountWindowLink> RunCountWindow(WindowHandle owner, int32_t captionMsg, int32_t label1Msg,
                                                int32_t label3Msg, int32_t step, int32_t start, int32_t total,
                                                bool autoIncrement, const std::string &titleText);
