// A timer as the windows use it: interval in milliseconds, enabled flag, one handler.
#pragma once
#include <QObject>
#include <functional>

class QTimer;

class TTimer : public QObject {
  Q_OBJECT
 public:
  explicit TTimer(QObject *owner = nullptr, int intervalMs = 1000);
  void SetInterval(int ms);
  int Interval() const;
  void SetEnabled(bool on);
  bool Enabled() const;
  std::function<void()> OnTimer;

 private:
  QTimer *timer_;
};
