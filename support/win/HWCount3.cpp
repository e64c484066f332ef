#include "support/win/HWCount3.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <ctime>

#include "platform/os/osend.h"
#include "platform/qt/VxKeyHold.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/HWAllCount3.h"
#include "support/win/HWTxEcho2.h"
#include "support/win/HWpos.h"

namespace {
constexpr int kFormWidth = 400, kButtonWidth = 100;

class CountLink : public CountWindowLink {
 public:
  CountLink(TCount *w, bool autoIncrement) : w_(w), autoIncrement_(autoIncrement) {}
  ~CountLink() override {
    // A job that ends without its end (a stop) takes the counter away as its end would: the
    // keyboard goes back to where the person types.
    if (TCount *w = w_) {
      w_ = nullptr;
      w->EndCount(0, 0, 0, std::string());
    }
  }
  bool StepCount(int32_t &counter, int32_t secondValue) override {
    if (w_) return w_->StepCount(counter, secondValue);
    if (autoIncrement_) ++counter;
    return false;
  }
  void ShowCount(int32_t counter, int32_t secondValue) override {
    if (w_) w_->ShowCount(counter, secondValue);
  }
  void EndCount(int32_t endMsg, int32_t captionMsg, int32_t count, const std::string &text) override {
    TCount *w = w_;
    w_ = nullptr;
    if (w) w->EndCount(endMsg, captionMsg, count, text);
  }

 private:
  QPointer<TCount> w_;
  bool autoIncrement_;
};
// Esc on the counter's window stops the job even while keys typed on are on their way to the
// input line (those take every other key the window gets): it sees the key before them. Esc
// to the input line's window stops it too: with keys typed on, the keyboard is there, and
// the Esc would otherwise wait for the job's end and then empty the line typed on.
class EscWatch : public QObject {
 public:
  explicit EscWatch(TCount *count) : QObject(count), count_(count) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject *obj, QEvent *ev) override {
    if ((ev->type() != QEvent::KeyPress && ev->type() != QEvent::KeyRelease) || !obj->isWindowType()) return false;
    const auto *k = static_cast<QKeyEvent *>(ev);
    if (k->key() != Qt::Key_Escape || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (!count_->isVisible() || (obj != count_->windowHandle() && obj != count_->LineWindow() && obj != count_->CameOver()))
      return false;
    if (ev->type() == QEvent::KeyPress && !keyhold::Repeated(*k)) count_->Cancel();
    return true;
  }

 private:
  TCount *count_;
};
}  // namespace

TCount::TCount(QWidget *owner) : TForm(owner, "TCount") {
  SetCloseAction(CloseAction::Free);
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setGeometry(20, 16, 220, 22);
  Label2 = MakeControl<QLabel>(this, "Label2");
  Label2->setGeometry(250, 16, kFormWidth - 270, 22);
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label3 = MakeControl<QLabel>(this, "Label3");
  Label3->setGeometry(20, 42, 220, 22);
  Label4 = MakeControl<QLabel>(this, "Label4");
  Label4->setGeometry(250, 42, kFormWidth - 270, 22);
  Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel *l : {Label1, Label2, Label3, Label4}) l->setTextFormat(Qt::PlainText);
  ProgressBar1 = MakeControl<QProgressBar>(this, "ProgressBar1");
  ProgressBar1->setGeometry(20, 74, kFormWidth - 40, 20);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  QPalette pal = ProgressBar1->palette();
  pal.setColor(QPalette::Highlight, Qt::blue);
  ProgressBar1->setPalette(pal);
  CanBut = MakeControl<QPushButton>(this, "CanBut");
  connect(CanBut, &QPushButton::clicked, this, [this] { CanButClick(); });
  SetHandsTypingOn(true);
  SetKeyPreview(true);
  new EscWatch(this);
  resize(kFormWidth, 170);
}

void TCount::StartCount(int32_t titleMsg, int32_t label1Msg, int32_t label3Msg, int32_t s, int32_t start,
                        int32_t total, bool autoIncrement, const std::string &titleText) {
  ApplyDialogConventions(this, true);
  CanBut->setGeometry((kFormWidth - kButtonWidth) / 2, 108, kButtonWidth, CanBut->height());
  resize(kFormWidth, BottomOf(CanBut) + 16);
  move(64, 48);
  SetCaption(MsgText(titleMsg) + " " + titleText);
  SetText(CanBut, MsgText(179));
  CanBut->setDefault(true);
  SetCancelButton(CanBut);
  SetText(Label1, MsgText(label1Msg));
  SetText(Label2, std::string());
  SetText(Label4, std::string());
  SetText(Label3, label3Msg != 0 ? MsgText(label3Msg) : std::string());
  SecondValue = label3Msg != 0;
  // Over a listing being made the listing keeps the keyboard: it takes the keys as the counter
  // would (typing on goes to the next line, Esc stops the job), and Enter there is the reader's
  // OK; at the counter Enter would run the next line.
  bool overListing = false;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *echo = qobject_cast<TTextEcho *>(w); echo && echo->BeingMade()) overListing = true;
  setAttribute(Qt::WA_ShowWithoutActivating, overListing);
  // Part of opening a window (the list whose index is built): what is typed meanwhile, here or
  // in the window typed in, waits for that window; nothing goes on to an input line.
  beforeWindow_ = CountBeforeWindow::Active();
  cameOver_ = beforeWindow_ ? QGuiApplication::focusWindow() : nullptr;
  // Over a modal window (the form typed in) it stands over it: blocked by it, it would lose
  // every key the window system gives it.
  if (beforeWindow_) StandOver(this);
  show();
  if (beforeWindow_) keyhold::HoldForNext(this, cameOver_);
  Cancelled = false;
  Step = std::max<int32_t>(1, s);
  Range = total - start;
  AutoIncrement = autoIncrement;
  ProgressBar1->setValue(0);
}

namespace {
// Between display steps the person is heard (Esc, Cancel, the window's repaint) at least this
// often, however slow each step is. A coarse clock: a few nanoseconds a call.
constexpr int64_t kHeardEveryNs = 100'000'000;
int64_t g_heardAt = 0;
int64_t CoarseNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
}  // namespace

bool TCount::StepCount(int32_t &counter, int32_t secondValue) {
  const int32_t c = counter;
  if (AutoIncrement) ++counter;
  const bool shown = c <= Range && c % Step == 0;
  const int64_t now = CoarseNow();
  if (shown || now - g_heardAt >= kHeardEveryNs) {
    if (shown) ShowCount(c, secondValue);
    g_heardAt = now;
    QPointer<TCount> w(this);
    ProcessMessages();
    if (!w) return false;  // the owner took the window with it
  }
  if (StopRequested()) Cancelled = true;  // as by the stop button
  return !Cancelled;
}

void TCount::ShowCount(int32_t c, int32_t secondValue) {
  SetText(Label2, IntStr(c));
  if (Range > 0) {
    const int64_t percent = (100 * static_cast<int64_t>(c) + 100) / Range;
    ProgressBar1->setValue(static_cast<int>(std::clamp<int64_t>(percent, 0, 100)));
  }
  if (SecondValue && secondValue >= 0) SetText(Label4, IntStr(secondValue));
}

void TCount::EndCount(int32_t endMsg, int32_t captionMsg, int32_t count, const std::string &text) {
  QPointer<TCount> w(this);
  // The counter took the keyboard by itself: it goes back to where the person types, at once
  // (keys typed on as it goes, an Esc for the run it is part of, must not go astray).
  const bool hadKeyboard = isActiveWindow();
  QPointer<QWidget> line = beforeWindow_ ? nullptr : LineTypedIn();
  hide();
  if (hadKeyboard && line && line->isVisible()) keyhold::KeyboardBackTo(line);
  // The window it came before takes them, or where the focus is; an opening cancelled by Esc
  // takes the keys typed for it along (given to the window typed in, a letter would open it anew).
  if (beforeWindow_ && Cancelled) keyhold::DropHeldForNext();
  else if (beforeWindow_) keyhold::DeliverHeld();
  if (endMsg != 0 && !Cancelled) {
    auto *box = new TECount(Owner());
    box->ShowEndMessage(endMsg, captionMsg, count, text);
  }
  if (!w) return;
  ending_ = true;
  delete this;
}

void TCount::Cancel() {
  Cancelled = true;
  // In a program run the person wants the run to stop, not the statement to fail with an
  // error the program may take and go on: a stop of the run, as Esc in its status window.
  if (ProgramRunActive()) RequestBreak();
}

void TCount::CanButClick() { Cancel(); }

// Characters typed while the job runs belong to the next command (a blank must not press
// Cancel): they wait for the job's end.
void TCount::TypedOn() {}

bool TCount::FormKey(QKeyEvent *e) {
  // The window comes up by itself and takes the keyboard while the person may still be typing
  // the next command: Enter, a blank, Backspace or Tab typed then are part of that line, not a
  // cancel (in a run the cancel would stop the whole run). Only Esc stops the job, or a key
  // once the person has gone to the window.
  if (e->key() == Qt::Key_Escape || chosen_) return false;
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  // Before a window the keys typed are held for it; one that still comes here cancels nothing.
  if (beforeWindow_) return true;
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: break;
    default:
      if (!TypesCharacter(e)) return false;
  }
  QPointer<QWidget> line = LineTypedIn();
  if (line) {
    keyhold::PassOn(*e, line);
    keyhold::KeyboardBackTo(line);
  }
  return true;  // with no line to type into, the key goes nowhere
}

QWidget *TCount::LineTypedIn() const {
  QWidget *line = TypingLine();
  // The job may have put the counter over another window than the one typed in.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (!line && w->isVisible()) line = keyhold::TypingLineOver(w);
  return line;
}

QWindow *TCount::LineWindow() const {
  QWidget *line = LineTypedIn();
  return line ? line->window()->windowHandle() : nullptr;
}

bool TCount::eventFilter(QObject *obj, QEvent *ev) {
  if (ev->type() == QEvent::MouseButtonPress && obj->isWidgetType() &&
      (obj == this || isAncestorOf(static_cast<QWidget *>(obj))))
    chosen_ = true;
  return TForm::eventFilter(obj, ev);
}

void TCount::FormClose(CloseAction &action) {
  // Closing the frame while the job runs cancels it; EndCount removes the window.
  if (!ending_) {
    Cancel();
    action = CloseAction::None;
  }
}

std::unique_ptr<CountWindowLink> RunCountWindow(WindowHandle owner, int32_t captionMsg, int32_t label1Msg,
                                                int32_t label3Msg, int32_t step, int32_t start, int32_t total,
                                                bool autoIncrement, const std::string &titleText) {
  auto *w = new TCount(static_cast<QWidget *>(owner));
  w->StartCount(captionMsg, label1Msg, label3Msg, step, start, total, autoIncrement, titleText);
  return std::make_unique<CountLink>(w, autoIncrement);
}
