#include "platform/qt/VxEndSignal.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <csignal>

#include "platform/qt/VxForm.h"

namespace {
volatile std::sig_atomic_t endRequested = 0;
void RequestEnd(int) { endRequested = 1; }
}  // namespace

void CatchEndSignals() {
  std::signal(SIGINT, RequestEnd);
  std::signal(SIGTERM, RequestEnd);
}

void CloseOnEndSignals(TForm *window) {
  CatchEndSignals();
  // The handler only sets a flag; the window is closed from the event loop.
  auto *poll = new QTimer(QCoreApplication::instance());
  QPointer<TForm> target = window;
  QObject::connect(poll, &QTimer::timeout, poll, [target] {
    if (!endRequested) return;
    endRequested = 0;
    if (target) target->Close();
    else QCoreApplication::quit();
  });
  poll->start(200);
}
