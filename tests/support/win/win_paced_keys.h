// Keys typed at a person's pace while windows come and go. Each key is sent at its time to
// the window the window system gives the keyboard to (its focus window, which follows a
// window that is just showing only once the event loop has run), from timers that fire in
// whatever loop runs then, a modal window's too. Nothing here waits: a test can never hang
// on a key that found no window.
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/VxForm.h"
#include "platform/qt/VxKeyHold.h"
#include "support/win/win_test_util.h"

namespace wintest {

// A desktop's window manager gives a window that shows the keyboard a moment later: until
// then the window that had it stays active and keys go on to it, though a modal window
// blocks it. While this lives, top-level windows with one of the object names become active
// lagMs after they show (the offscreen platform activates them at once); Target() is the
// window the keyboard is with.
class KeyboardComesLate : public QObject {
 public:
  KeyboardComesLate(const char *name, int lagMs) : KeyboardComesLate(QStringList{QString::fromLatin1(name)}, lagMs) {}
  KeyboardComesLate(const QStringList &names, int lagMs) : names_(names), lagMs_(lagMs) { qApp->installEventFilter(this); }
  ~KeyboardComesLate() override { qApp->removeEventFilter(this); }
  int Count() const { return count_; }
  QWindow *Target() const {
    return still_ && still_->isVisible() ? still_->windowHandle() : QGuiApplication::focusWindow();
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (!watched->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(watched);
    if (e->type() == QEvent::Show && w->isWindow() && names_.contains(w->objectName()) && !shown_.contains(w)) {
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
    } else if (e->type() == QEvent::WindowActivate && still_ && w->isWindow() && names_.contains(w->objectName())) {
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
  QStringList names_;
  int lagMs_;
  QList<QPointer<QWidget>> shown_;
  QPointer<QWidget> still_;
  int count_ = 0;
};

// One key as the window system sends it.
struct PacedKey {
  Qt::Key key;
  QString text;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// The keys that type text (printable ASCII).
inline std::vector<PacedKey> KeysOf(const QString &text) {
  std::vector<PacedKey> keys;
  for (const QChar c : text) {
    const ushort u = c.toUpper().unicode();
    keys.push_back({u >= 0x20 && u < 0x7F ? static_cast<Qt::Key>(u) : Qt::Key_unknown, QString(c)});
  }
  return keys;
}

// Keys, each sent at its time to the window with the keyboard (the window system's focus
// window, or a KeyboardComesLate's target).
class PacedKeys : public QObject {
 public:
  // The keys, the first firstMs from now, then one every paceMs (0: all in the loop's next
  // round, one after the other).
  PacedKeys(const std::vector<PacedKey> &keys, int firstMs, int paceMs, const KeyboardComesLate *keyboard = nullptr)
      : keyboard_(keyboard) {
    for (size_t i = 0; i < keys.size(); ++i) {
      const PacedKey k = keys[i];
      auto *t = new QTimer(this);
      t->setSingleShot(true);
      QObject::connect(t, &QTimer::timeout, this, [this, k] {
        due_.push_back(k);
        Send();
      });
      t->start(firstMs + static_cast<int>(i) * paceMs);
      timers_.push_back(t);
    }
    left_ = static_cast<int>(keys.size());
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, this, [this] { Send(); });
  }
  // The keys of text (letters, digits, blanks, punctuation).
  PacedKeys(const QString &text, int firstMs, int paceMs, const KeyboardComesLate *keyboard = nullptr)
      : PacedKeys(KeysOf(text), firstMs, paceMs, keyboard) {}
  bool Done() const { return left_ == 0; }
  // Keys not sent yet.
  int Left() const { return left_; }
  // Keys that found no window with the keyboard.
  int Lost() const { return lost_; }
  // The times count from the press of key on (a key with a modifier comes after the
  // modifier's own press, and QTest runs the event loop in between).
  void AfterKey(Qt::Key key) {
    for (QTimer *t : timers_) t->stop();
    after_ = key;
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (after_ && e->type() == QEvent::KeyPress && watched->isWindowType() &&
        static_cast<QKeyEvent *>(e)->key() == after_) {
      after_ = 0;
      qApp->removeEventFilter(this);
      for (QTimer *t : timers_) t->start();
    }
    return false;
  }

 private:
  // The keys due, in order. A window that was just hidden still is Qt's focus window for a
  // moment, while the window system already gives the keyboard to the one under it: a key
  // waits for a shown window meanwhile (up to the tests' one deadline).
  void Send() {
    while (!due_.empty()) {
      QWindow *to = keyboard_ ? keyboard_->Target() : QGuiApplication::focusWindow();
      if (!to || !to->isVisible()) {
        if (!waiting_.isValid()) waiting_.start();
        if (waiting_.elapsed() < kStateMs) {
          retry_.start(5);
          return;
        }
      }
      waiting_.invalidate();
      const PacedKey k = due_.front();
      due_.erase(due_.begin());
      --left_;
      if (!to || !to->isVisible()) ++lost_;
      else QTest::sendKeyEvent(QTest::Click, to, k.key, k.text, k.modifiers);  // may run a modal loop
    }
  }
  const KeyboardComesLate *keyboard_;
  std::vector<PacedKey> due_;
  std::vector<QTimer *> timers_;
  int after_ = 0;
  QTimer retry_;
  QElapsedTimer waiting_;
  int left_ = 0;
  int lost_ = 0;
};

// A key held down, as the keyboard repeats it on X: its press, a moment later a repeat every paceMs
// (a release and a press), then its release. Qt marks a repeat only when it reads the X
// server's pair in one go (kMarked); otherwise (kUnmarked) the two come as keys of their own
// that share the server's time and key code, and only the server's report of the keyboard's
// keys (made for the first press and the last release alone) tells them from presses. Each
// key goes at its time to the window with the keyboard then, through the window system's path
// (marked) or as the window gets it (unmarked: every key of the hold carries the key code and
// time Qt's test keys lack).
class HeldKey : public QObject {
 public:
  enum class Repeats { kMarked, kUnmarked };
  HeldKey(Qt::Key key, const QString &text, quint32 keyCode, int repeats, Repeats kind, int paceMs = 30)
      : key_(key), text_(text), code_(keyCode), left_(repeats), kind_(kind) {
    timer_.setInterval(paceMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Next(); });
    QTimer::singleShot(0, this, [this] {
      Send(QEvent::KeyPress, false, Time());
      QTimer::singleShot(kDelayMs, this, [this] { timer_.start(); });  // the keyboard's delay
    });
  }
  bool Done() const { return done_; }
  int Lost() const { return lost_; }

 private:
  static constexpr int kDelayMs = 300;  // before the first repeat, as a keyboard waits
  static ulong Time() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    static ulong last = 0;
    last = std::max(last + 1, static_cast<ulong>(clock.elapsed()) + 5000000);  // apart from Qt's own
    return last;
  }
  void Next() {
    if (left_ == 0) {
      timer_.stop();
      Send(QEvent::KeyRelease, false, Time());
      done_ = true;
      return;
    }
    --left_;
    const ulong t = Time();
    Send(QEvent::KeyRelease, true, t);
    Send(QEvent::KeyPress, true, t);
  }
  // repeat: the keyboard's, not the key's own press or release.
  void Send(QEvent::Type type, bool repeat, ulong time) {
    QWindow *to = QGuiApplication::focusWindow();
    if (!to || !to->isVisible()) {
      ++lost_;
      return;
    }
    if (kind_ == Repeats::kMarked) {
      qt_handleKeyEvent(to, type, key_, Qt::NoModifier, text_, repeat);  // may run a modal loop
      return;
    }
    QPointer<QWindow> alive(to);
    if (!repeat) keyhold::FromTheKeyboard(type == QEvent::KeyRelease, code_, time);
    repeat = false;  // unmarked
    if (type == QEvent::KeyPress) {
      QKeyEvent offer(QEvent::ShortcutOverride, key_, Qt::NoModifier, code_, 0, 0, text_, repeat);
      offer.setTimestamp(time);
      QSpontaneKeyEvent::setSpontaneous(&offer);
      qApp->notify(to, &offer);  // as it came from the window system (sendEvent would say not)
      if (!alive) return;
    }
    QKeyEvent e(type, key_, Qt::NoModifier, code_, 0, 0, text_, repeat);
    e.setTimestamp(time);
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(to, &e);  // may run a modal loop
  }
  Qt::Key key_;
  QString text_;
  quint32 code_;
  int left_;
  Repeats kind_;
  QTimer timer_;
  bool done_ = false;
  int lost_ = 0;
};

// Esc held down through so many repeats (X's key code of Esc).
inline std::unique_ptr<HeldKey> HeldEsc(int repeats, HeldKey::Repeats kind) {
  return std::make_unique<HeldKey>(Qt::Key_Escape, QString(QChar(0x1b)), 9, repeats, kind);
}

// A window as the start screen is, shown: its cancel button (Esc) is Quit, here only counted.
class QuitOnEsc {
 public:
  QuitOnEsc() : form_(nullptr, "TStart") {
    auto *quit = MakeControl<QPushButton>(&form_, "BT_QUIT");
    form_.SetCancelButton(quit);
    QObject::connect(quit, &QPushButton::clicked, [this] { ++quits_; });
    form_.show();
    TakeKeyboard(quit);
  }
  TForm &Form() { return form_; }
  int Quits() const { return quits_; }

 private:
  TForm form_;
  int quits_ = 0;
};

// Waits until the program has taken every key typed to it: none waits any more for a window
// coming up or behind the handling of an earlier key (the program gives them on from its event
// loop). What the keys did is read after it.
inline bool KeysTaken(int ms = kStateMs) {
  return WaitUntil([] { return keyhold::HeldCount() == 0; }, ms);
}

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
