#include "platform/qt/VxEndSignal.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <csignal>

#include "platform/qt/VxForm.h"

namespace {
volatile std::sig_atomic_t endRequested = 0;
void RequestEnd(int) { endRequested = 1; }

struct EndState {
  QTimer *poll = nullptr;
  QPointer<TForm> target;
  bool hasTarget = false;
  bool pending = false;  // a request not yet served
  bool ending = false;   // the main window is closing for a request
};
EndState &State() {
  static EndState s;
  return s;
}

// A modal window would keep its own loop running and the program waiting for an answer
// nobody gives: it is closed as its close button would, which answers as a cancel.
bool CloseModalWindow() {
  QWidget *w = QApplication::activeModalWidget();
  if (!w) return false;
  if (auto *f = qobject_cast<TForm *>(w))
    f->Close();
  else if (auto *d = qobject_cast<QDialog *>(w))
    d->reject();
  else
    w->close();
  return true;
}

void Poll() {
  EndState &s = State();
  if (endRequested) {
    endRequested = 0;
    s.pending = true;
  }
  if (!s.pending && !s.ending) return;
  if (CloseModalWindow()) return;  // the next tick goes on with the next one
  if (s.ending || !s.hasTarget) return;  // still starting: the window closes once it is there
  s.pending = false;
  if (!s.target) {
    QCoreApplication::quit();
    return;
  }
  // Closed from a queued call, not from inside this tick, so that a box its closing opens
  // is answered by the next ticks.
  QTimer::singleShot(0, s.target.data(), [] {
    EndState &st = State();
    st.ending = true;
    if (st.target) st.target->Close();
    st.ending = false;
  });
}
}  // namespace

void CatchEndSignals() {
  std::signal(SIGINT, RequestEnd);
  std::signal(SIGTERM, RequestEnd);
  EndState &s = State();
  if (s.poll || !QCoreApplication::instance()) return;
  // The handler only sets a flag; the event loop (also that of a modal box) does the rest.
  s.poll = new QTimer(QCoreApplication::instance());
  QObject::connect(s.poll, &QTimer::timeout, s.poll, Poll);
  s.poll->start(200);
}

void CloseOnEndSignals(TForm *window) {
  EndState &s = State();
  s.target = window;
  s.hasTarget = true;
  CatchEndSignals();
}
