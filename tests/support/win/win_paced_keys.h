// Keys typed at a person's pace while windows come and go. Each key is sent at its time to
// the window the window system gives the keyboard to (its focus window, which follows a
// window that is just showing only once the event loop has run), from timers that fire in
// whatever loop runs then, a modal window's too. Nothing here waits: a test can never hang
// on a key that found no window.
#pragma once
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "support/win/win_test_util.h"

namespace wintest {

// A desktop's window manager gives a window that shows the keyboard a moment later: until
// then the window that had it stays active and keys go on to it, though a modal window
// blocks it. While this lives, top-level windows with the object name become active lagMs
// after they show (the offscreen platform activates them at once); Target() is the window
// the keyboard is with.
class KeyboardComesLate : public QObject {
 public:
  KeyboardComesLate(const char *name, int lagMs) : name_(name), lagMs_(lagMs) { qApp->installEventFilter(this); }
  ~KeyboardComesLate() override { qApp->removeEventFilter(this); }
  int Count() const { return count_; }
  QWindow *Target() const {
    return still_ && still_->isVisible() ? still_->windowHandle() : QGuiApplication::focusWindow();
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (!watched->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(watched);
    if (e->type() == QEvent::Show && w->isWindow() && w->objectName() == name_ && !shown_.contains(w)) {
      QWidget *before = QApplication::activeWindow();
      if (!before || before == w) return false;
      shown_.append(w);
      ++count_;
      still_ = before;
      QPointer<QWidget> late(w);
      QTimer::singleShot(lagMs_, this, [this, late] {
        still_ = nullptr;
        if (late && late->isVisible()) QApplication::setActiveWindow(late);
      });
    } else if (e->type() == QEvent::WindowActivate && still_ && w->isWindow() && w->objectName() == name_) {
      // Not yet: the window that had the keyboard is active again before anything else runs.
      QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
    }
    return false;
  }
  bool event(QEvent *e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    if (still_ && still_->isVisible()) QApplication::setActiveWindow(still_);
    return true;
  }

 private:
  QString name_;
  int lagMs_;
  QList<QPointer<QWidget>> shown_;
  QPointer<QWidget> still_;
  int count_ = 0;
};

// The keys of a text, each sent at its time to the window with the keyboard (the window
// system's focus window, or a KeyboardComesLate's target).
class PacedKeys : public QObject {
 public:
  // The keys of text (letters, digits, blanks), the first firstMs from now, then one every
  // paceMs (0: all in the loop's next round, one after the other).
  PacedKeys(const QString &text, int firstMs, int paceMs, const KeyboardComesLate *keyboard = nullptr)
      : keyboard_(keyboard) {
    for (int i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      auto *t = new QTimer(this);
      t->setSingleShot(true);
      QObject::connect(t, &QTimer::timeout, this, [this, c] { Send(c); });
      t->start(firstMs + i * paceMs);
    }
    left_ = static_cast<int>(text.size());
  }
  bool Done() const { return left_ == 0; }
  // Keys that found no window with the keyboard.
  int Lost() const { return lost_; }

 private:
  void Send(QChar c) {
    --left_;
    QWindow *to = keyboard_ ? keyboard_->Target() : QGuiApplication::focusWindow();
    if (!to) {
      ++lost_;
      return;
    }
    const ushort u = c.toUpper().unicode();
    const Qt::Key key = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' ? static_cast<Qt::Key>(u) : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, to, key, QString(c), Qt::NoModifier);
  }
  const KeyboardComesLate *keyboard_;
  int left_ = 0;
  int lost_ = 0;
};

// A test's last resort: once ms have passed, every modal window still up is closed (and the
// test fails), so that a window nobody answers cannot hold the run.
class ModalWatchdog : public QObject {
 public:
  explicit ModalWatchdog(int ms) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Bite(); });
    timer_.start(ms);
  }
  bool Bit() const { return bit_; }

 private:
  void Bite() {
    QWidget *w = QApplication::activeModalWidget();
    if (!w) return;
    if (!bit_) ADD_FAILURE() << "the modal window " << w->objectName().toStdString() << " was still up";
    bit_ = true;
    GiveUp(w);
    timer_.start(20);  // the next one, if another is still up
  }
  QTimer timer_;
  bool bit_ = false;
};

}  // namespace wintest
