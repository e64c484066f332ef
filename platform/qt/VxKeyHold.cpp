#include "platform/qt/VxKeyHold.h"

#include <cstddef>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace keyhold {
namespace {

// The window system gives a window that shows the keyboard only a moment later (the window
// manager activates it once it is mapped); until then the keys go to the window that had it.
// A modal window blocks that window, and keys to a blocked window are dropped before any
// event filter sees them. So while a modal window opened by a key comes up, the
// window that had the keyboard is left unblocked (the modal window blocks only its own
// chain meanwhile) and this filter takes its keys and clicks; the keys go on to the modal
// window's focus widget once it has one.
class Holder : public QObject {
 public:
  bool InFlight() const { return !flight_.isNull(); }

  void Hold(QWidget *dialog, QWindow *from) {
    QWindow *own = dialog ? dialog->windowHandle() : nullptr;
    if (!own || !from || from == own || dialog_) return;
    waiting_ = false;  // keys still held go to this window first
    dialog_ = dialog;
    own_ = own;
    from_ = from;
    ownParent_ = own->transientParent();
    // Blocking only its own chain, without the window that had the keyboard in it, the
    // dialog leaves that one open to input; the windows blocked at the show stay blocked.
    own->setModality(Qt::WindowModal);
    own->setTransientParent(nullptr);
    from->setTransientParent(from->transientParent());  // its blocked state anew
    waited_.start();
    poll_.start();
  }

  // The dialog blocks as before and what was held goes to the focus widget when deliver.
  void Release(bool deliver) {
    if (own_) {
      own_->setTransientParent(ownParent_);
      own_->setModality(Qt::ApplicationModal);
    }
    if (from_) from_->setTransientParent(from_->transientParent());
    poll_.stop();
    deliverTo_ = dialog_;
    dialog_ = nullptr;
    own_ = nullptr;
    from_ = nullptr;
    ownParent_ = nullptr;
    if (deliver) Deliver();
  }

  void End(QWidget *dialog) {
    if (dialog_ == dialog && dialog) Release(false);
  }

  // In order, each to the focus widget of the moment. A key that closed the window leaves
  // the rest for where the focus goes next (the form base delivers them once it is back,
  // last: what finds no focus then is dropped, as the window system would).
  void Deliver(bool last = false) {
    if (last && InFlight() && !held_.empty()) {
      // The key that opened the window is still being handled: the rest waits until that
      // handling is done (it may clear what was typed, or open the next window for them).
      waiting_ = true;
      waited_.start();
      poll_.start();
      return;
    }
    DeliverNow(last);
  }

  void DeliverNow(bool last) {
    waiting_ = false;
    std::vector<Held> keys;
    keys.swap(held_);
    for (size_t i = 0; i < keys.size(); ++i) {
      QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
      if (!to || !to->window()->isVisible()) {
        if (last) return;
        held_.insert(held_.begin(), keys.begin() + static_cast<std::ptrdiff_t>(i), keys.end());
        // A popup of the window (a completer's list) can leave no focus for a moment: the
        // rest goes on once it is back, while the window is up.
        if (deliverTo_ && deliverTo_->isVisible()) poll_.start();
        return;
      }
      const Held &k = keys[i];
      QKeyEvent e(k.type, k.key, k.modifiers, k.text, k.autoRepeat, k.count);
      QCoreApplication::sendEvent(to, &e);
    }
  }

  void Keep(QEvent *ev) {
    auto *k = static_cast<QKeyEvent *>(ev);
    held_.push_back({k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), k->count()});
  }

  static Holder &Get() {
    static QPointer<Holder> holder;
    if (!holder) {
      holder = new Holder;
      holder->setParent(QCoreApplication::instance());
      QCoreApplication::instance()->installEventFilter(holder);
    }
    return *holder;
  }

 protected:
  bool eventFilter(QObject *obj, QEvent *ev) override {
    if (!obj->isWindowType()) return false;
    const QEvent::Type t = ev->type();
    const bool key = t == QEvent::KeyPress || t == QEvent::KeyRelease;
    const bool click = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick;
    if (!dialog_) {
      const bool behind = waiting_ || (!held_.empty() && deliverTo_ && deliverTo_->isVisible());
      if (behind && ev->spontaneous()) {
        // Keys behind those still held wait with them, in order.
        if (t == QEvent::ShortcutOverride) {
          ev->accept();
          return true;
        }
        if (key) {
          Keep(ev);
          return true;
        }
        return false;
      }
      // Input from the window system starts a flight that lasts until its handling is back
      // in the event loop it came from (a deferred delete waits for exactly that).
      if (t == QEvent::KeyPress && ev->spontaneous() && !flight_) {
        flight_ = new QObject(this);
        flight_->deleteLater();
      }
      return false;
    }
    auto *window = static_cast<QWindow *>(obj);
    if (window == own_ && key) {
      // The dialog has the keyboard: what was held goes first, then this key as it came,
      // unless a held key closed it: then this one waits behind those that are left.
      QPointer<QWidget> dialog = dialog_;
      Release(true);
      if (held_.empty() && dialog && dialog->isVisible()) return false;
      if (ev->spontaneous()) {
        Keep(ev);
      }
      return true;
    }
    if (window != from_) return false;
    if (t == QEvent::ShortcutOverride) {
      // No shortcut of the window that had the keyboard: the key is held for the dialog.
      ev->accept();
      return true;
    }
    if (key && ev->spontaneous()) {
      Keep(ev);
      return true;
    }
    // The window under the dialog takes no clicks, as under any modal window.
    const bool mouse = click || t == QEvent::MouseButtonRelease || t == QEvent::Wheel || t == QEvent::MouseMove;
    return mouse && window == from_;
  }

 private:
  Holder() {
    poll_.setInterval(5);
    connect(&poll_, &QTimer::timeout, this, [this] { Check(); });
  }

  // Ready for keys: up, active and the focus inside it (or nowhere, in a window without an
  // edit or button); gone: the held keys go where the focus is then. A window system that
  // never activates it ends the hold after a while.
  void Check() {
    if (waiting_) {
      // Handed on once the handling is done; a handling that runs on (a long job) gets them
      // after a while.
      if (!InFlight() || waited_.elapsed() > kMostMs) {
        poll_.stop();
        DeliverNow(true);
      }
      return;
    }
    if (!dialog_) {
      if (!held_.empty() && deliverTo_ && deliverTo_->isVisible()) {
        if (QApplication::focusWidget() || QApplication::activeWindow()) DeliverNow(false);
        return;
      }
      poll_.stop();  // the rest waits for where the focus goes when the window is done
      return;
    }
    if (!dialog_->isVisible() || waited_.elapsed() > kMostMs) return Release(true);
    QWidget *focus = QApplication::focusWidget();
    if (own_ && own_->isExposed() && QApplication::activeWindow() == dialog_ &&
        (!focus || focus == dialog_ || dialog_->isAncestorOf(focus)))
      Release(true);
  }
  static constexpr int kMostMs = 2000;

  struct Held {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat;
    int count;
  };
  QPointer<QObject> flight_;
  bool waiting_ = false;  // held keys wait for the end of the flight
  QPointer<QWidget> dialog_;
  QPointer<QWidget> deliverTo_;  // the window last held for
  QPointer<QWindow> own_, from_, ownParent_;
  std::vector<Held> held_;
  QTimer poll_;
  QElapsedTimer waited_;
};

}  // namespace

void Install() {
  if (QCoreApplication::instance()) Holder::Get();
}
bool InputInFlight() { return QCoreApplication::instance() && Holder::Get().InFlight(); }
void Hold(QWidget *dialog, QWindow *keyboardWasWith) { Holder::Get().Hold(dialog, keyboardWasWith); }
void EndHold(QWidget *dialog) { Holder::Get().End(dialog); }
void DeliverHeld() { Holder::Get().Deliver(true); }

}  // namespace keyhold
