#include "platform/qt/VxEndSignal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <vector>

#include "platform/os/osend.h"
#include "platform/qt/VxForm.h"
#include "platform/qt/VxScreen.h"

namespace {
constexpr int kPollMs = 50;
// A window asked this often that is still there has refused to close.
constexpr int kCloseTries = 3;
// Past this the program ends even when a window refuses or a job does not stop.
constexpr qint64 kEndWithinMs = 8000;

volatile std::sig_atomic_t requests = 0;
void OnEndSignal(int) {
  RequestProgramEnd();
  requests = requests + 1;
}

struct EndState {
  QTimer *poll = nullptr;
  QPointer<TForm> target;
  bool hasTarget = false;
  bool serving = false;  // a request came and the program has not ended yet
  bool forced = false;
  std::sig_atomic_t seen = 0;
  QElapsedTimer since;  // since the request
  QPointer<QWidget> lastAsked;
  int tries = 0;
  bool closeQueued = false;
};
EndState &State() {
  static EndState s;
  return s;
}

// A modal window (or an open menu) would keep its own loop running and the program waiting
// for an answer nobody gives: it is closed as its close button would, which answers as a
// cancel. A form in a modal run that is hidden is closed all the same.
bool CloseModalWindow() {
  if (QWidget *popup = QApplication::activePopupWidget()) {
    popup->close();
    return true;
  }
  QWidget *w = QApplication::activeModalWidget();
  if (!w) {
    for (QWidget *top : QApplication::topLevelWidgets()) {
      auto *f = qobject_cast<TForm *>(top);
      if (f && f->InModalLoop()) {
        w = f;
        break;
      }
    }
  }
  if (!w) return false;
  // Closed from a queued call, not from inside the tick: a box its closing opens (a form's
  // question to save its record) runs a loop of its own, in which the tick's timer does not
  // fire again, and nothing would answer the box.
  EndState &s = State();
  if (s.closeQueued) return true;
  s.closeQueued = true;
  QPointer<QWidget> target(w);
  QTimer::singleShot(0, s.poll, [target] {
    State().closeQueued = false;
    if (!target) return;
    if (auto *f = qobject_cast<TForm *>(target.data()))
      f->Close();
    else if (auto *d = qobject_cast<QDialog *>(target.data()))
      d->reject();
    else
      target->close();
  });
  return true;
}

// A job is on the stack (it lets messages run, or a loop of its own runs): closing now
// could free what it works on. It stops by the request and the next ticks go on.
bool JobRunning() { return MessagePumpDepth() > 0 || QThread::currentThread()->loopLevel() > 1; }

// How deep in the owner chain a window is; other windows count as deepest.
int ChainDepth(QWidget *w) {
  auto *f = qobject_cast<TForm *>(w);
  if (!f) return 1000;
  int depth = 0;
  for (QWidget *o = f->Owner(); o && depth < 100; ++depth) {
    auto *of = qobject_cast<TForm *>(o);
    o = of ? of->Owner() : nullptr;
  }
  return depth;
}

// The next window to close: the deepest shown window of the chain, the main window last.
QWidget *NextToClose(QWidget *target) {
  QWidget *best = nullptr;
  int bestDepth = -1;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (w == target || !w->isVisible()) continue;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog) continue;
    const int d = ChainDepth(w);
    if (d > bestDepth) {
      best = w;
      bestDepth = d;
    }
  }
  return best ? best : target;
}

// Ends every message loop at once: a quit request would first ask the windows, which may
// refuse.
void EndMessageLoop() { QCoreApplication::exit(0); }

void CloseWindow(QWidget *w) {
  if (auto *f = qobject_cast<TForm *>(w))
    f->Close();
  else
    w->close();
}

void Poll() {
  EndState &s = State();
  if (requests != s.seen) {
    s.seen = requests;
    // A second request while the first is served: the user insists.
    if (s.serving && s.hasTarget) s.forced = true;
    if (!s.serving) s.since.start();
    s.serving = true;
  }
  if (!s.serving) return;
  if (s.hasTarget && !s.target) {
    EndMessageLoop();
    return;
  }
  // Past the limit, or a window keeps refusing: the message loop ends and the program
  // frees its main window, whose end runs the exit procedure.
  if (s.hasTarget && (s.forced || s.since.elapsed() > kEndWithinMs)) {
    EndMessageLoop();
    return;
  }
  if (CloseModalWindow()) return;  // the next tick goes on with the next one
  if (JobRunning() || !s.hasTarget || s.closeQueued) return;
  QWidget *next = NextToClose(s.target);
  if (next == s.lastAsked) {
    if (++s.tries >= kCloseTries) {
      s.forced = true;
      return;
    }
  } else {
    s.lastAsked = next;
    s.tries = 1;
  }
  // Closed from a queued call, not from inside this tick, so that a box its closing opens
  // is answered by the next ticks.
  s.closeQueued = true;
  QPointer<QWidget> w(next);
  QTimer::singleShot(0, s.poll, [w] {
    State().closeQueued = false;
    if (w) CloseWindow(w);
  });
}
}  // namespace

void CatchEndSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  EndState &s = State();
  if (s.poll || !QCoreApplication::instance()) return;
  // The handler only counts the request; the message loop (also that of a modal box or of
  // a job that lets messages run) does the rest.
  s.poll = new QTimer(QCoreApplication::instance());
  QObject::connect(s.poll, &QTimer::timeout, s.poll, Poll);
  s.poll->start(kPollMs);
}

void CloseOnEndSignals(TForm *window) {
  EndState &s = State();
  s.target = window;
  s.hasTarget = true;
  CatchEndSignals();
}

int RunMainWindow(TForm *window) {
  QPointer<TForm> main(window);
  QObject::connect(window, &QObject::destroyed, qApp, [] { QCoreApplication::exit(0); });
  CloseOnEndSignals(window);
  // The main window decides alone: while it is hidden for a window it runs (a chart run
  // hides MGraph2's), closing the last box shown meanwhile must not end the program.
  const bool quitWhenNoWindow = QApplication::quitOnLastWindowClosed();
  QApplication::setQuitOnLastWindowClosed(false);
  window->show();
  const int rc = QApplication::exec();
  QApplication::setQuitOnLastWindowClosed(quitWhenNoWindow);
  delete main.data();
  return rc;
}
