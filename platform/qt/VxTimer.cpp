/*
 * Passes timeouts of a child QTimer to OnTimer, which is read at each tick, so a handler may be
 * set after construction.
 */
#include "platform/qt/VxTimer.h"

#include <QTimer>

TTimer::TTimer(QObject *owner, int intervalMs) : QObject(owner), timer_(new QTimer(this)) {
  timer_->setInterval(intervalMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (OnTimer) OnTimer();
  });
}

void TTimer::SetInterval(int ms) { timer_->setInterval(ms); }
int TTimer::Interval() const { return timer_->interval(); }

void TTimer::SetEnabled(bool on) {
  // Starting a timer that already runs begins its interval anew.
  if (on) timer_->start();
  else timer_->stop();
}

bool TTimer::Enabled() const { return timer_->isActive(); }
