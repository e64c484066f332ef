#include "platform/qt/VxKeyHold.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QShortcutEvent>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QGuiApplication>

#include "platform/os/osend.h"
#if QT_CONFIG(xcb)
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#endif

namespace keyhold {
namespace {
// A key pressed or released (true) on the keyboard: its key code and time.
using KeyReport = std::tuple<bool, quint32, quint64>;

// A window that shows gets the keyboard from the window system only a moment later (the window
// manager activates it once it is mapped, on a loaded machine much later); until then the keys
// go to the window that had it, or to another window of the program that the window manager
// chose meanwhile. A modal window blocks those windows, and keys to a blocked window are
// dropped before any event filter sees them. So while a window opened by a key comes up, it
// blocks no other window (a modal one is made modal to its own chain only, which it leaves)
// and this filter takes the keys and clicks of every other window of the program; the keys go
// on to the window's focus widget once it has the keyboard.
//
// Keys waiting after a window they closed wait until the handling that is running is back in
// its event loop: that handling may still clear what is typed (the command window empties its
// input line after a command) or open the next window. Keys a box passes on to the typing
// line wait for it alone: no other window gets them.
class Holder : public QObject {
 public:
  bool InFlight() const { return !flight_.isNull() || handling_ > 0 || !awaiting_.isNull(); }
  int handling_ = 0;
  bool repeated_ = false;
  bool Holding(const QWidget *w) const { return holding_ && target_ == w; }
  QWidget *ComingOver(const QWidget *w) const {
    if (!w) return nullptr;
    if (holding_ && target_ && target_ != w && from_ && w->windowHandle() == from_) return target_;
    // The window shown first while the opening goes on (the counter of the list's index).
    if (forNext_ && interim_ && interim_ != w && interim_->isVisible() && interimFrom_ && w->windowHandle() == interimFrom_)
      return interim_;
    return nullptr;
  }
  int Count() const { return static_cast<int>(held_.size() + passed_.size()); }
  // A close of window (its X id) with the time of the press that asked for it, read after a
  // window opened by a key typed to window took the keyboard: when pressed before that, it is
  // that window's as the keys typed meanwhile were (window is blocked by it again and would
  // never see the close). A close pressed later (the person clicked window's own close
  // button) stays window's. Returns the window it goes to, once; null otherwise.
  QWidget *ClosedBeforeTheTakeOver(quint64 window, quint64 time) {
    if (holding_ && from_ && from_->handle() && from_->winId() == window) return nullptr;  // asked as it comes
    const TakenOver took = took_;
    if (time == 0 || took.upTo == 0 || !took.window || !took.window->isVisible() || !took.from ||
        !took.from->handle() || took.from->winId() != window)
      return nullptr;
    if (static_cast<int32_t>(static_cast<quint32>(time) - static_cast<quint32>(took.upTo)) > 0) return nullptr;
    took_ = {};
    return took.window;
  }
  // The time of the last key or button pressed or let go that the window system has reported
  // until now; 0 where it reports none.
  std::function<quint64()> inputSoFar_;
  // A close of window the window manager asked for (Alt+F4, with the time of its press) while
  // keys typed before it still wait here (the window was not active yet in the program's view,
  // though the window manager showed it active): the close comes after them, as a key typed
  // then would. The Enter that opens a record window opens it, and the close is that window's;
  // had the close gone first, it closed the window typed to and the keys went elsewhere.
  bool CloseWaitsForTheKeys(QWindow *window, quint64 time) {
    if (!window || time == 0 || holding_) return false;
    const auto t = static_cast<quint32>(time);
    const bool typedBefore = std::any_of(held_.begin(), held_.end(), [t](const Held &k) {
      return k.type == QEvent::KeyPress && static_cast<int32_t>(static_cast<quint32>(k.timestamp) - t) <= 0;
    });
    if (!typedBefore) return false;
    waitingClose_ = window;
    poll_.start();
    return true;
  }

  void Hold(QWidget *window, bool modal, QWindow *from) {
    QWindow *own = window ? window->windowHandle() : nullptr;
    if (!own || (holding_ && target_ == window)) return;
    // A newer window takes the keys held so far: it is the one the keyboard goes to.
    if (holding_) Release(false);
    wait_ = Wait::None;
    holding_ = true;
    target_ = window;
    own_ = own;
    from_ = from;
    modal_ = modal;
    if (modal) {
      ownParent_ = own->transientParent();
      own->setModality(Qt::WindowModal);  // blocks its own chain only, and it has none now
      own->setTransientParent(nullptr);
      Reblock();
    }
    asked_.start();
    poll_.start();
    // A close waiting behind the key that opened this window is this window's (given on after
    // a wait, that key may have found no window with the keyboard).
    if (waitingClose_) {
      waitingClose_ = nullptr;
      CloseLater(window);
    }
  }

  void HoldForNext(QWidget *interim, QWindow *from) {
    forNext_ = true;
    interim_ = interim;
    interimFrom_ = from;
    interimUnder_ = QApplication::activeModalWidget();
    // Opened by a click as well: the window the handling shows next holds the keys. A deferred
    // delete posted now waits for the handling's end.
    if (!awaiting_) {
      awaiting_ = new QObject(this);
      awaiting_->deleteLater();
    }
    poll_.start();
  }
  // That window is up: the keys typed to it, or to the window the keyboard was with (a
  // modal window that came up since takes its own).
  bool ForNext(const QWindow *window) const {
    if (!interim_ || !interim_->isVisible()) return false;
    if (window == interim_->windowHandle() || (interimFrom_ && window == interimFrom_)) return true;
    QWidget *modal = QApplication::activeModalWidget();
    return !(modal && modal != interimUnder_ && OfModal(window));
  }

  void End(QWidget *window) {
    if (holding_ && target_ == window && window) Fail();
  }

  void DeliverHeld() {
    if (held_.empty() || holding_) return;
    // The handling that ran the window is still going on: the rest waits until it is back in
    // its event loop (it may clear what was typed, or open the next window for them). A
    // deferred delete posted now waits for exactly that.
    after_ = new QObject(this);
    after_->deleteLater();
    wait_ = Wait::Handler;
    poll_.start();
  }

  // The window the keys were held for will not come (its opening was cancelled): the keys typed
  // for it go with it.
  void DropHeldForNext() {
    if (!forNext_) return;
    forNext_ = false;
    interim_ = nullptr;
    held_.clear();
  }

  void PassOn(const QKeyEvent &k, QWidget *line, bool older) {
    if (!line) return;
    if (line != line_) passed_.clear();
    line_ = line;
    // The next line never begins with Enter, whichever window took it while the command ran:
    // it was meant for a box of the command not up yet, or for nothing, and on the empty line
    // it would open the list of earlier lines, which then takes the line typed on.
    if (k.type() == QEvent::KeyPress && (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter) &&
        (older || !TypingOn()))
      return;
    passed_.insert(older ? passed_.begin() : passed_.end(), Of(k));
    // Keys still held were typed after this one (it was given from them): they go on with it,
    // in order, before any key typed later.
    if (!older && !held_.empty()) {
      passed_.insert(passed_.end(), held_.begin(), held_.end());
      held_.clear();
    }
    poll_.start();
  }

  bool TypingOnInto(const QWidget *line) const { return line && line_ == line && TypingOn(); }
  // Only a key pressed is typing on: the release left of the key that ran the command (its
  // handling runs the command before the release is given on) types nothing, and the window
  // the command opens takes the keys typed meanwhile.
  bool TypingOn() const {
    return std::any_of(passed_.begin(), passed_.end(), [](const Held &k) { return k.type == QEvent::KeyPress; });
  }

  QWidget *LineOver(const QWidget *window) const {
    QWidget *line = lines_.empty() ? nullptr : lines_.back().data();
    return line && window && line->window() == window->window() ? line : nullptr;
  }
  void PushLine(QWidget *line, std::function<void(const QString &)> keep) {
    lines_.push_back(line);
    keeps_.push_back(std::move(keep));
  }
  void PopLine() {
    if (!lines_.empty()) lines_.pop_back();
    if (!keeps_.empty()) keeps_.pop_back();
  }
  void Keep(const QWidget *window, const QString &text) const {
    if (!LineOver(window) || keeps_.empty() || !keeps_.back()) return;
    keeps_.back()(text);
  }

  void StandAside(QWidget *window, bool aside) {
    aside_.erase(std::remove_if(aside_.begin(), aside_.end(), [&](const QPointer<QWidget> &w) { return !w || w == window; }),
                 aside_.end());
    if (aside) aside_.push_back(window);
  }
  // A modal window stands aside and none is up in its stead: the keys wait for it.
  bool AsideWithNoneUp() const {
    if (QApplication::activeModalWidget()) return false;
    return std::any_of(aside_.begin(), aside_.end(), [](const QPointer<QWidget> &w) { return w && !w->isVisible(); });
  }

  void UserAwaited() {
    if (wait_ == Wait::None || holding_) return;
    wait_ = Wait::None;
    DeliverNow(nullptr);
  }

  // The Escs of a typed command's run: from its start to its end every Esc press is for
  // stopping it, and the first may be pressed twice, the second after the stop (read at rest).
  void RunStarts() {
    ++windowsCameOrWent_;  // the line its Enter ran is gone: the repeats are not the next line's
    runGoing_ = true;
    runEscs_ = 0;
    secondPress_ = heldEsc_ = false;
    escsOfRun_.clear();
    lastEsc_ = {0, false};
  }
  void RunEnds() { runGoing_ = false; }
  bool EscOfTheRun(const QKeyEvent &k) const {
    if (k.key() != Qt::Key_Escape) return false;
    if (Repeat(k)) return heldEsc_;
    // The Esc read last, as a rule asked about as it is read (two may share their time); one
    // held and given on later by its time.
    if (k.timestamp() == lastEsc_.first) return lastEsc_.second;
    return std::find(escsOfRun_.begin(), escsOfRun_.end(), k.timestamp()) != escsOfRun_.end();
  }

  // Whether a key is the keyboard's repeat of one held down rather than a press of its own.
  // Where the window system reports the keyboard's keys apart from the windows (on X the
  // server does, wherever the focus is, and reports no repeat), a key with a key code and time
  // is the person's press or release exactly when one of that key at that time was reported;
  // a release with none is the one X sends before each repeat. Qt's own mark is a guess on X:
  // it takes a release and a press read in one go with one time for a repeat, and two presses
  // typed in one millisecond are that too.
  bool Repeat(const QKeyEvent &k) const {
    const KeyReport key{k.type() == QEvent::KeyRelease, k.nativeScanCode(), k.timestamp()};
    if (std::get<1>(key) == 0 || (!keyboardReports_ && !reported_)) return k.isAutoRepeat();  // made by the program
    if (std::find(keyboardKeys_.begin(), keyboardKeys_.end(), key) != keyboardKeys_.end()) return false;
    return !(reported_ && reported_(key));
  }
  bool ActsOnce(QEvent *ev) {
    const QEvent::Type t = ev->type();
    if (t != QEvent::ShortcutOverride && t != QEvent::KeyPress && t != QEvent::KeyRelease) return false;
    const auto *k = static_cast<QKeyEvent *>(ev);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter && k->key() != Qt::Key_Space) return false;
    if (!Repeat(*k)) {
      if (t != QEvent::KeyRelease) pressedAmid_ = {k->nativeScanCode(), windowsCameOrWent_};
      return false;
    }
    return pressedAmid_ != std::make_pair(k->nativeScanCode(), windowsCameOrWent_);
  }
  // Windows shown or hidden and typed lines run so far; the key code of the last Enter or Space pressed, and the
  // windows then.
  int windowsCameOrWent_ = 0;
  std::pair<quint32, int> pressedAmid_{0, -1};
  // Asks the window system whether the keyboard's press or release was reported.
  std::function<bool(const KeyReport &)> reported_;
  void FromTheKeyboard(const KeyReport &key) {
    keyboardReports_ = true;
    if (keyboardKeys_.size() >= 64) keyboardKeys_.erase(keyboardKeys_.begin());
    keyboardKeys_.push_back(key);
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
    // Sent before Qt looks for a shortcut of the key: whether the key is one the keyboard
    // repeats (held down).
    if (ev->type() == QEvent::ShortcutOverride) repeated_ = Repeat(*static_cast<QKeyEvent *>(ev));
    if ((ev->type() == QEvent::Show || ev->type() == QEvent::Hide) && obj->isWidgetType()) {
      const auto *w = static_cast<QWidget *>(obj);
      if (w->isWindow() && w->windowType() != Qt::ToolTip) ++windowsCameOrWent_;
    }
    // Enter or Space held down acts where its press acted: once a window came or went or a
    // typed line ran since (the box it answered closed, the line it ran and the box that line
    // opened), its repeats would answer the next box unread or open the list of earlier lines.
    if (ev->spontaneous() && obj->isWindowType() && ActsOnce(ev)) {
      ev->accept();
      return true;
    }
    // Esc held down does what one press does: its first press closes a window, and the
    // repeats would close the next one under it (the start screen, whose cancel ends the
    // program). They reach no window, no shortcut and no button.
    if (ev->spontaneous() && obj->isWindowType() &&
        (ev->type() == QEvent::ShortcutOverride || ev->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent *>(ev)->key() == Qt::Key_Escape && Repeat(*static_cast<QKeyEvent *>(ev))) {
      ev->accept();  // offered: taken by no shortcut
      return true;
    }
    // A key is offered to the shortcuts at its window first (a button's shortcut, Esc for
    // Cancel, takes it there and no press follows), then pressed there.
    if (ev->spontaneous() && obj->isWindowType()) WatchEscOfTheRun(ev);
    if (ev->type() == QEvent::Shortcut) return ClickAtOnce(obj, *static_cast<QShortcutEvent *>(ev));
    if (ev->type() == QEvent::KeyPress && obj->isWidgetType()) {
      auto *k = static_cast<QKeyEvent *>(ev);
      if (IsCloseKey(*k)) return CloseByKey(static_cast<QWidget *>(obj), *k);
      return AltTypesNothing(obj, *k);
    }
    if (!obj->isWindowType()) return false;
    const QEvent::Type t = ev->type();
    const bool key = t == QEvent::KeyPress || t == QEvent::KeyRelease;
    auto *window = static_cast<QWindow *>(obj);
    if (t == QEvent::ShortcutOverride && ev->spontaneous()) {
      // Offered to a window already gone, the key was typed after it went: two keys may share
      // their time, and the second is not the one that closed it.
      const auto *k = static_cast<QKeyEvent *>(ev);
      offeredTo_ = window->isVisible() ? window : nullptr;
      offered_ = {k->key(), k->timestamp()};
      // A popup up now takes the key through this window (the list of earlier lines, opened a
      // moment ago, has not got the keyboard yet).
      popupAtOffer_ = window->isVisible() && QApplication::activePopupWidget();
      offeredPopup_ = QApplication::activePopupWidget();
    }
    const auto *pressed = t == QEvent::KeyPress && ev->spontaneous() ? static_cast<QKeyEvent *>(ev) : nullptr;
    if (popupAtOffer_ && pressed && std::make_pair(pressed->key(), pressed->timestamp()) == offered_) {
      popupAtOffer_ = false;
      // Esc closed the popup as it was offered: it was the popup's, not this window's (Esc on
      // the command window's empty line is QUIT).
      if (pressed->key() == Qt::Key_Escape && (!offeredPopup_ || !offeredPopup_->isVisible())) {
        offeredTo_ = nullptr;
        return true;
      }
    }
    if (holding_) {
      if (window == own_ && key) {
        // The window has the keyboard: what was held goes first, then this key as it came,
        // unless a held key closed it or moved it on: then this one waits behind the rest.
        QPointer<QWidget> target = target_;
        TookKeyboard();
        Release(true);
        if (held_.empty() && wait_ == Wait::None && !holding_ && target && target->isVisible()) return false;
        if (ev->spontaneous()) Keep(ev);
        return true;
      }
      if (OfTarget(window)) return false;
      // A window of the chain holds only the keys of the window it comes from; the others
      // are the person's to use meanwhile.
      if (!modal_ && window != from_) return false;
      if (t == QEvent::ShortcutOverride) {
        // No shortcut of another window: the key is held for the window coming up.
        ev->accept();
        return true;
      }
      if (key && ev->spontaneous()) {
        Keep(ev);
        return true;
      }
      // The other windows take no clicks meanwhile, as under any modal window.
      return modal_ && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick || t == QEvent::MouseButtonRelease ||
             t == QEvent::Wheel);
    }
    if (key && ev->spontaneous() && BreaksTheCommand(*static_cast<QKeyEvent *>(ev), window)) return true;
    // Alt+F4 types nothing: it closes the window it was typed to now (a run's window: the run
    // stops), not the typing line once the run has ended.
    const bool closeKey = (t == QEvent::ShortcutOverride || t == QEvent::KeyPress || t == QEvent::KeyRelease) &&
                          IsCloseKey(*static_cast<QKeyEvent *>(ev));
    if (TypingOn() && ev->spontaneous() && !OfModal(window) && !closeKey) {
      // Typed on behind the keys passed to the typing line: they go there too.
      if (t == QEvent::ShortcutOverride) {
        ev->accept();
        return true;
      }
      if (key) {
        passed_.push_back(Of(*static_cast<QKeyEvent *>(ev)));
        poll_.start();
        return true;
      }
      return false;
    }
    if ((wait_ != Wait::None || !held_.empty() || ForNext(window)) && ev->spontaneous()) {
      // Keys behind those still held wait with them, in order; so do the keys typed while a
      // window shown first is up, for the window it comes before.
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
    if (onX_ && ev->spontaneous() && !window->isVisible() && (key || t == QEvent::ShortcutOverride)) {
      // Typed to a window that has gone before the X server knew it (the handling that closed
      // it kept the program busy): the keys are the next window's, not lost with it.
      if (t == QEvent::ShortcutOverride) {
        ev->accept();
        return true;
      }
      // Esc closed the window as Qt offered it there before its press (an open list): it was
      // that window's, not one for the window under it, where Esc on an empty line is QUIT.
      // Enter goes on: in the command window it runs the line chosen from the list.
      const auto *k = static_cast<QKeyEvent *>(ev);
      if (t == QEvent::KeyPress && k->key() == Qt::Key_Escape && window == offeredTo_ &&
          std::make_pair(k->key(), k->timestamp()) == offered_) {
        offeredTo_ = nullptr;
        return true;
      }
      // The release of a key whose press that window took has nothing to do elsewhere; held,
      // it would make every key typed after it wait and be delivered past menus and shortcuts.
      if (t == QEvent::KeyRelease && !DeliveredPress(static_cast<QKeyEvent *>(ev)->key())) return true;
      Keep(ev);
      poll_.start();
      return true;
    }
    if (onX_ && ev->spontaneous() && (key || t == QEvent::ShortcutOverride) && window->isVisible() &&
        !QApplication::activeWindow() && !QApplication::activePopupWidget() && !QWidget::keyboardGrabber() &&
        !(t == QEvent::KeyRelease && held_.empty())) {
      // Typed to a window of the program the keyboard is kept on (a box just went) before the
      // window system made it the active one: Qt matches no shortcut of an inactive window, and
      // Alt and a menu's letter went to the window as a plain key. It waits until the window is
      // active, for a moment at most.
      if (t == QEvent::ShortcutOverride) {
        ev->accept();
        return true;
      }
      Keep(ev);
      if (inactive_ != window) {
        inactive_ = window;
        inactiveSince_.start();
      }
      poll_.start();
      return true;
    }
    if (t == QEvent::KeyPress && ev->spontaneous()) StartFlight();
    return false;
  }

 private:
  struct Held {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat;
    int count;
    // When it was typed: a key given on later is still told from one typed after a run ended.
    ulong timestamp;
  };

  Holder() : onX_(QGuiApplication::platformName() == QLatin1String("xcb")) {
    poll_.setInterval(5);
    // Armed anew for each tick: a key given on from the tick may run a loop of its own (a
    // listing that waits for its reader), and a timer never fires inside its own tick; the keys
    // typed meanwhile would wait for ever behind it.
    connect(&poll_, &QTimer::timeout, this, [this] {
      poll_.start();
      Check();
    });
  }

  // Esc while the command typed in a line runs, to a window of the program that no modal window
  // or window coming up takes keys for: the person breaks the command now, wherever the keyboard
  // is. Queued with the keys typed on, it would act only after the command and then empty the
  // line typed on. Its release goes with it.
  bool BreaksTheCommand(const QKeyEvent &k, const QWindow *window) const {
    if (k.key() != Qt::Key_Escape || (k.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (lines_.empty() || !lines_.back() || QApplication::activeModalWidget() || OfModal(window)) return false;
    if (AsideWithNoneUp()) return false;  // typed for the window that comes back
    // Queued otherwise: behind keys typed on or held, or typed to a window already gone.
    if (passed_.empty() && held_.empty() && wait_ == Wait::None && !(onX_ && !window->isVisible())) return false;
    if (k.type() == QEvent::KeyPress && !Repeat(k)) RequestBreak();
    return true;
  }

  // Each key the person presses and each click, as the program first reads it (held keys are
  // given on later and are not read anew): whether an Esc belongs to the run that went last.
  // Decided as it is read, so it holds wherever the key is given on to.
  void WatchEscOfTheRun(const QEvent *ev) {
    const QEvent::Type t = ev->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) {
      secondPress_ = heldEsc_ = false;
      return;
    }
    if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride) return;
    const auto *k = static_cast<const QKeyEvent *>(ev);
    // The press that follows the offer is the same key, read once.
    const std::pair<int, ulong> key{k->key(), k->timestamp()};
    const bool offeredJustNow = offerWatched_ && watchedOffer_ == key;
    offerWatched_ = t == QEvent::ShortcutOverride;
    watchedOffer_ = key;
    if (t == QEvent::KeyPress && offeredJustNow) return;
    switch (k->key()) {
      case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_AltGr: case Qt::Key_Meta:
      case Qt::Key_CapsLock: case Qt::Key_NumLock: return;  // a modifier alone does nothing yet
      default: break;
    }
    if (k->key() != Qt::Key_Escape || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      secondPress_ = heldEsc_ = false;
      return;
    }
    if (Repeat(*k)) return;  // held down: its press decided
    bool ofRun = secondPress_;
    if (runGoing_ || TypedWhileTheRunWent(*k)) {
      ofRun = true;
      // An Esc that answers a box of the run (a question, a notice) stops nothing: no second
      // press of it is to come.
      if (runGoing_ && QApplication::activeModalWidget())
        secondPress_ = false;
      else
        secondPress_ = ++runEscs_ == 1;
    } else {
      secondPress_ = false;
    }
    heldEsc_ = ofRun;
    lastEsc_ = {k->timestamp(), ofRun};
    if (!ofRun) return;
    if (escsOfRun_.size() >= 8) escsOfRun_.erase(escsOfRun_.begin());
    escsOfRun_.push_back(k->timestamp());
  }

  // Alt and a button's letter clicks it at once, in the handling of the key, in any window of
  // the program: a window it opens holds the keys typed on meanwhile, and a box it closes has
  // gone before them. Qt shows the press first and clicks only a moment later; keys typed in
  // that moment went to the window typed in and were lost. An ambiguous letter only moves the
  // focus, as Qt does.
  // The letter held down clicks once: the keyboard's repeats click nothing, neither here nor in
  // the window the click brought up.
  bool ClickAtOnce(QObject *obj, const QShortcutEvent &se) {
    auto *b = qobject_cast<QAbstractButton *>(obj);
    if (!b || se.isAmbiguous() || se.key() != b->shortcut()) return false;
    if (repeated_) return true;
    if (!b->isEnabled() || !b->isVisible()) return false;
    ++handling_;
    const QPointer<Holder> alive(this);
    b->click();  // may run a modal loop
    if (alive) --handling_;
    return true;
  }

  // Alt+F4, the window manager's close key. It reaches the program only while the program keeps
  // the keyboard (a window has just gone), at once or held for a window coming up: whatever
  // window it reaches, a form or a plain dialog, message box or file picker, closes as the
  // window manager's close would close it, by its own close (a form's, a dialog's cancel, a
  // message box's Esc button or its only one), once a press. A menu or list open takes it.
  static bool IsCloseKey(const QKeyEvent &k) {
    return k.key() == Qt::Key_F4 &&
           (k.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
               Qt::AltModifier;
  }
  bool CloseByKey(QWidget *to, const QKeyEvent &k) {
    QWidget *window = to->window();
    if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) return false;
    if (!Repeat(k) && window->isVisible()) {
      keyhold::CloseKeyTaken(k);
      window->close();
    }
    return true;
  }

  // Alt and a letter types nothing in a window of the program: it is a button's or a menu's
  // letter, or nothing. Qt on X11 would type the letter into an edit ("Alt+C" in the command
  // line made "c..." of the next command). The key still reaches the widget, without its text.
  // AltGr is no Alt: it goes on typing its characters.
  // Only edits: a menu open takes its items' letters with Alt held as without.
  static bool AltTypesNothing(QObject *obj, QKeyEvent &k) {
    const Qt::KeyboardModifiers m = k.modifiers();
    if (!qobject_cast<QLineEdit *>(obj) && !qobject_cast<QComboBox *>(obj) && !qobject_cast<QAbstractSpinBox *>(obj) &&
        !qobject_cast<QTextEdit *>(obj) && !qobject_cast<QPlainTextEdit *>(obj))
      return false;
    if (!(m & Qt::AltModifier) || (m & (Qt::ControlModifier | Qt::MetaModifier)) || k.text().isEmpty() ||
        !k.text().at(0).isPrint())
      return false;
    QKeyEvent bare(k.type(), k.key(), m, k.nativeScanCode(), k.nativeVirtualKey(), k.nativeModifiers(), QString(),
                   k.isAutoRepeat(), k.count());
    bare.setTimestamp(k.timestamp());
    QCoreApplication::sendEvent(obj, &bare);  // goes on to the parents as the key would
    k.accept();
    return true;
  }

  Held Of(const QKeyEvent &k) const {
    return {k.type(), k.key(), Given(k), k.text(), Repeat(k), k.count(), k.timestamp()};
  }
  // The modifiers a key came with, to make it anew. Qt reports a modifier key with its own
  // modifier turned over, and turns it over again in a key made from that: a held release of Alt
  // went on with Alt down, and put the menu bar that Alt and a letter had opened into its
  // keyboard mode, which closes the menu.
  static Qt::KeyboardModifiers Given(const QKeyEvent &k) {
    const QKeyEvent plain(k.type(), k.key(), Qt::NoModifier);
    return k.modifiers() ^ plain.modifiers();
  }
  void Keep(QEvent *ev) {
    // The moment to wait for an inactive window is counted from the first key of this hold, not
    // from one held long ago: keys held as a box went would else go at once to a window not
    // yet active, and match none of its shortcuts.
    if (held_.empty()) inactive_ = nullptr;
    held_.push_back(Of(*static_cast<QKeyEvent *>(ev)));
  }
  // Whether the press of key went out from the held keys with its release still to come (and
  // from now on it has come).
  bool DeliveredPress(int key) {
    const auto it = std::find(pressed_.begin(), pressed_.end(), key);
    if (it == pressed_.end()) return false;
    pressed_.erase(it);
    return true;
  }

  // Input starts a flight that lasts until its handling is back in the event loop it came
  // from (a deferred delete waits for exactly that).
  void StartFlight() {
    if (flight_) return;
    flight_ = new QObject(this);
    flight_->deleteLater();
  }

  // A window of the one held for: itself, its popups and the windows it stands under.
  bool OfTarget(const QWindow *w) const {
    if (!own_ || !w) return false;
    if (w->type() == Qt::Popup || w->type() == Qt::ToolTip) return true;
    for (const QWindow *p = w; p; p = p->transientParent())
      if (p == own_) return true;
    return false;
  }

  // A modal window up now, or one of its popups: keys to it are its own.
  static bool OfModal(const QWindow *w) {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !w) return false;
    if (w->type() == Qt::Popup) return true;
    for (const QWindow *p = w; p; p = p->transientParent())
      if (p == modal->windowHandle()) return true;
    return false;
  }

  // The window held for has the keyboard now: what the person pressed by now came before.
  struct TakenOver {
    QPointer<QWidget> window;
    QPointer<QWindow> from;
    quint64 upTo = 0;
  };
  TakenOver took_;
  void TookKeyboard() {
    took_ = {};
    if (!inputSoFar_ || !from_ || !target_) return;
    took_ = {target_, from_, inputSoFar_()};
  }

  // Every window works out anew whether a modal window blocks it.
  static void Reblock() {
    for (QWindow *w : QGuiApplication::topLevelWindows()) w->setTransientParent(w->transientParent());
  }

  // The window blocks as before, and what was held goes to its focus widget when deliver.
  void Release(bool deliver) {
    QWidget *window = target_;
    if (own_ && modal_) {
      own_->setTransientParent(ownParent_);
      own_->setModality(Qt::ApplicationModal);
    }
    const bool reblock = modal_;
    holding_ = false;
    target_ = nullptr;
    own_ = nullptr;
    from_ = nullptr;
    ownParent_ = nullptr;
    modal_ = false;
    if (reblock) Reblock();
    // A key that closes a modal window leaves the rest for what comes after it; a window of
    // the chain has no such end.
    if (deliver) DeliverNow(reblock ? window : nullptr);
  }

  // The window went before it ever had the keyboard: what was typed for it goes nowhere, not
  // to the window underneath. Once typing on into a line has begun (a box that came up
  // meanwhile closes on it at once), the keys typed meanwhile are the line's: they go on
  // there behind the keys passed on before them.
  void Fail() {
    Release(false);
    if (!passed_.empty()) passed_.insert(passed_.end(), held_.begin(), held_.end());
    held_.clear();
    wait_ = Wait::None;
  }

  // Where a key goes now: the focus widget of a shown window that no modal window blocks and
  // that did not pass the keys on; none while the window system has not given it the keyboard.
  QWidget *Target() const {
    if (AsideWithNoneUp()) return nullptr;
    // A menu a delivered key opened takes the keys after it, as it takes typed ones.
    if (QWidget *grabber = QWidget::keyboardGrabber()) return grabber;
    if (QWidget *popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    QWidget *to = QApplication::focusWidget();
    if (!to) to = QApplication::activeWindow();
    if (!to && inactive_ && inactive_->isVisible() && inactiveSince_.elapsed() >= kInactiveMs) {
      // Never made active: the keys go to the window they were typed to, as they came.
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowHandle() == inactive_) to = w->focusWidget() ? w->focusWidget() : w;
    }
    if (!to || !to->window()->isVisible()) return nullptr;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && to->window() != modal && !modal->isAncestorOf(to)) {
      const QWindow *mine = to->window()->windowHandle();
      bool over = false;  // a window that stands over the modal one (its popup) takes keys
      for (const QWindow *p = mine; p && !over; p = p->transientParent()) over = p == modal->windowHandle();
      if (!over) return nullptr;
    }
    return to;
  }

  // In order, each to the focus widget of the moment; a key that opens a window leaves the rest
  // for that. A key that closes into (the window the keys were held for) leaves the rest for
  // where the keyboard goes once the handling that opened it is done (or the next window).
  void DeliverNow(QWidget *into) {
    wait_ = Wait::None;
    QPointer<QWidget> window = into;
    while (!held_.empty() && !holding_ && wait_ == Wait::None) {
      QWidget *to = Target();
      if (!to) {
        poll_.start();  // the keyboard comes back (a popup, a window just closed)
        return;
      }
      QPointer<Holder> alive(this);
      const Held k = held_.front();
      held_.erase(held_.begin());
      if (k.type == QEvent::KeyPress) StartFlight();
      if (k.type == QEvent::KeyPress && !k.autoRepeat) {
        if (pressed_.size() >= 16) pressed_.erase(pressed_.begin());
        pressed_.push_back(k.key);
      } else if (k.type == QEvent::KeyRelease && !k.autoRepeat) {
        DeliveredPress(k.key);
      }
      QKeyEvent e(k.type, k.key, k.modifiers, k.text, k.autoRepeat, k.count);
      e.setTimestamp(k.timestamp);
      QCoreApplication::sendEvent(to, &e);  // may run a modal loop
      if (!alive) return;
      if (into && (!window || !window->isVisible()) && !held_.empty() && !holding_) {
        // The key closed the window: the rest waits for the end of its modal run.
        closed_ = window;
        wait_ = Wait::WindowEnd;
        poll_.start();
        return;
      }
    }
    CloseAfterTheKeys();
  }

  // The keys before the close waiting are through and opened no window over its window: the
  // close is its window's own.
  void CloseAfterTheKeys() {
    if (!waitingClose_ || !held_.empty() || holding_) return;
    QWindow *window = waitingClose_;
    waitingClose_ = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->windowHandle() == window) CloseLater(w);
  }
  static void CloseLater(QWidget *window) {
    QPointer<QWidget> w(window);
    QTimer::singleShot(0, window, [w] {
      if (w && w->isVisible()) w->close();
    });
  }

  // Ready for keys: up, active and the focus inside it (or nowhere, in a window without an
  // edit or button). Gone before that: the keys are dropped.
  void Check() {
    if (holding_) {
      if (!target_ || !target_->isVisible()) return Fail();
      QWidget *focus = QApplication::focusWidget();
      QWidget *active = QApplication::activeWindow();
      QWidget *modal = QApplication::activeModalWidget();
      const bool exposed = own_ && own_->isExposed();
      const bool ready = exposed && active == target_ && (!focus || focus == target_ || target_->isAncestorOf(focus));
      // Another modal window came up meanwhile, or the person went to another window: the
      // keyboard is there now.
      const bool elsewhere = (modal && modal != target_ && !target_->isAncestorOf(modal)) ||
                             (!modal_ && active && active != target_ && active->windowHandle() != from_);
      if (ready || elsewhere) {
        if (ready) TookKeyboard();
        Release(true);
      } else if (exposed && asked_.elapsed() >= kAskAgainMs) {
        // A window system that leaves it inactive is asked again.
        asked_.restart();
        target_->activateWindow();
      }
      return;
    }
    if (!passed_.empty()) DeliverPassed();
    if (forNext_) {
      if (interim_ && interim_->isVisible()) return;  // the keys wait for the window after it
      // Gone, and no window took the keys yet: they wait for the handling that showed it.
      forNext_ = false;
      DeliverHeld();
    }
    // Not on the screen yet (a window manager busy or stopped has not put it there): the moment
    // it is given to become active starts once it is.
    if (inactive_ && !inactive_->isExposed()) inactiveSince_.start();
    if (wait_ == Wait::WindowEnd && !closed_) {
      // Freed without the end of its run: the handling that ran it goes on now.
      DeliverHeld();
    }
    if (wait_ == Wait::WindowEnd || (wait_ == Wait::Handler && after_)) return;
    wait_ = Wait::None;
    if (!AnyWindowUp()) held_.clear();  // nowhere to type any more
    if (!held_.empty()) DeliverNow(nullptr);
    CloseAfterTheKeys();
    if (held_.empty() && passed_.empty() && !holding_ && wait_ == Wait::None && !waitingClose_) poll_.stop();
  }

  // The keys passed on go into the typing line once the handling is done, no modal window is
  // up and no window is held for: to the focus widget of its window, or the line itself.
  void DeliverPassed() {
    if (InFlight()) return;  // a key sent below may run a command: its own keys wait in it
    while (!passed_.empty()) {
      if (!line_ || !AnyWindowUp()) {
        passed_.clear();  // the line is gone: nowhere to type
        return;
      }
      QWidget *window = line_->window();
      if (holding_ || QApplication::activeModalWidget() || !window->isVisible() ||
          !window->isEnabled() || !line_->isEnabled())
        return;
      QWidget *focus = QApplication::focusWidget();
      QWidget *to = focus && focus->window() == window ? focus : line_.data();
      // The line's list, opened by an Enter given before on the emptied line, takes the keys
      // after it as it takes typed ones (a character closes it and goes into the line). The
      // line's own list gets them through the line, which decides as for typed keys whether an
      // Enter there runs the line chosen.
      QWidget *popup = QApplication::activePopupWidget();
      if (popup && popup->parentWidget() && popup->parentWidget()->window() == window)
        to = popup->parentWidget() == line_ ? line_.data() : popup->focusWidget() ? popup->focusWidget() : popup;
      const Held k = passed_.front();
      passed_.erase(passed_.begin());
      QKeyEvent e(k.type, k.key, k.modifiers, k.text, k.autoRepeat, k.count);
      e.setTimestamp(k.timestamp);
      QCoreApplication::sendEvent(to, &e);  // may run the next command
    }
  }

  static bool AnyWindowUp() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible()) return true;
    return false;
  }

  static constexpr int kAskAgainMs = 500;
  static constexpr int kInactiveMs = 2000;

  const bool onX_;
  QPointer<QWindow> inactive_;  // the window keys were held for until it is active
  // The last key offered to a shown window's shortcuts (its key and time), and that window.
  QPointer<QWindow> offeredTo_;
  std::pair<int, quint64> offered_{0, 0};
  // Whether a popup was up as that key was offered, and which.
  bool popupAtOffer_ = false;
  QPointer<QWidget> offeredPopup_;
  QElapsedTimer inactiveSince_;
  QPointer<QObject> flight_;
  // The window shown first while the handling opens the next one, the window the keyboard was
  // with then and the modal window it came over; the handling's end.
  QPointer<QWidget> interim_, interimUnder_;
  QPointer<QWindow> interimFrom_;
  QPointer<QObject> awaiting_;
  bool forNext_ = false;
  bool holding_ = false;
  bool modal_ = false;
  // Held keys wait: for the end of the modal run of the window a key closed, then for the
  // handling that ran it to be back in its event loop.
  enum class Wait { None, WindowEnd, Handler };
  Wait wait_ = Wait::None;
  QPointer<QObject> after_;
  QPointer<QWidget> closed_;
  QPointer<QWidget> target_;
  QPointer<QWindow> waitingClose_;  // see CloseWaitsForTheKeys
  QPointer<QWidget> line_;  // where the passed keys go
  std::vector<QPointer<QWidget>> lines_;  // the typing lines, innermost last
  std::vector<std::function<void(const QString &)>> keeps_;  // what keeps their boxes' texts
  std::vector<QPointer<QWidget>> aside_;  // modal windows standing aside
  std::vector<Held> passed_;
  // A typed command runs; the Esc presses read in it; the next Esc press is the second of the
  // one that stopped it; the Esc held down now is one of the run; when those Escs were typed.
  bool runGoing_ = false;
  int runEscs_ = 0;
  bool secondPress_ = false, heldEsc_ = false;
  std::vector<ulong> escsOfRun_;
  std::pair<ulong, bool> lastEsc_{0, false};  // the Esc read last: its time, whether of the run
  // The key last offered to the shortcuts (its press is then not read a second time).
  bool offerWatched_ = false;
  std::pair<int, ulong> watchedOffer_{0, 0};
  QPointer<QWindow> own_, ownParent_, from_;
  std::vector<Held> held_;
  std::vector<int> pressed_;  // keys pressed from the held ones, their release to come
  // The keyboard's keys the window system reported here last, and whether it reports them.
  std::vector<KeyReport> keyboardKeys_;
  bool keyboardReports_ = false;
  QTimer poll_;
  QElapsedTimer asked_;
};

// The window the keyboard was last handed back to.
QPointer<QWindow> &HandedBackTo() {
  static QPointer<QWindow> w;
  return w;
}

#if QT_CONFIG(xcb)
xcb_connection_t *XConnection();
xcb_atom_t Atom(xcb_connection_t *c, const char *name);
bool KeptOnRoot();

// A key the X server sent to a window of the program that was closed and freed before the
// program read it (the server routed it there while the handling that closed the window kept
// the program busy), or to the root window while the keyboard is kept there, would be dropped
// as of no window: it goes to the window that has the keyboard now, or the one it was handed
// back to, as the next key typed there.
class KeysOfGoneWindows : public QAbstractNativeEventFilter {
  static bool IsRoot(xcb_window_t w) {
    xcb_connection_t *c = XConnection();
    return c && w == xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  }
  // A window of the program on the screen.
  static QWindow *ShownWindow() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowHandle() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
        return w->windowHandle();
    return nullptr;
  }

 public:
  bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
    if (type != "xcb_generic_event_t") return false;
    auto *ev = static_cast<xcb_generic_event_t *>(message);
    const uint8_t t = ev->response_type & 0x7f;
    if (t != XCB_KEY_PRESS && t != XCB_KEY_RELEASE) return false;
    auto *k = reinterpret_cast<xcb_key_press_event_t *>(ev);
    for (QWindow *w : QGuiApplication::allWindows())
      if (w->handle() && static_cast<xcb_window_t>(w->winId()) == k->event) return false;
    QWindow *to = QGuiApplication::focusWindow();
    if (!to || !to->isVisible()) {
      QWidget *active = QApplication::activeWindow();
      to = active && active->isVisible() ? active->windowHandle() : HandedBackTo().data();
    }
    // Kept on the root window while no window of the program was up: the one shown since; so
    // are the keys typed into the box that went, read only once it was freed.
    if ((!to || !to->isVisible()) && (IsRoot(k->event) || KeptOnRoot())) to = ShownWindow();
    if (!to || !to->handle() || !to->isVisible()) return false;
    k->event = static_cast<xcb_window_t>(to->winId());
    k->child = XCB_NONE;
    return false;
  }
};
#endif

#if QT_CONFIG(xcb)
// The X server reports each key pressed on the keyboard apart from the windows (a raw event of
// the input extension, sent to the root window wherever the focus is) and reports no repeat
// of a key held down: a key a window of the program gets is the person's press (or release)
// when one of its key code at its time was reported, and the keyboard's repeat otherwise. The
// reports come on a connection of their own: the program's gets none while it holds the
// keyboard itself. A key not reported yet is looked for again once the server has answered there,
// which it does only after every report it sent before.
class KeyboardReports : public QAbstractNativeEventFilter {
 public:
  ~KeyboardReports() override {
    if (c_) xcb_disconnect(c_);
  }
  bool Start() {
    if (!XConnection()) return false;
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return Stop();
    const xcb_query_extension_reply_t *xi = xcb_get_extension_data(c_, &xcb_input_id);
    if (!xi || !xi->present) return Stop();
    opcode_ = xi->major_opcode;
    // From version 2.1 on they come whoever grabs the keyboard.
    xcb_input_xi_query_version_reply_t *v =
        xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 2), nullptr);
    const bool recent = v && (v->major_version > 2 || (v->major_version == 2 && v->minor_version >= 1));
    free(v);
    if (!recent) return Stop();
    struct {
      xcb_input_event_mask_t head;
      uint32_t mask;
    } m{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                                              XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                                              XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    if (xcb_generic_error_t *e = xcb_request_check(c_, xcb_input_xi_select_events_checked(c_, root, 1, &m.head))) {
      free(e);
      return Stop();
    }
    protocols_ = Atom(c_, "WM_PROTOCOLS");
    deleteWindow_ = Atom(c_, "WM_DELETE_WINDOW");
    auto *notifier = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] { Read(); });
    return true;
  }

  bool Reported(const KeyReport &key) {
    if (Has(key) || xcb_connection_has_error(c_)) return true;  // none to ask: a press
    ReadAllSent();
    // Reports of its time or later were let go to make room (many keys typed while the program
    // read none of its own): none to ask, a press.
    return Has(key) || (dropped_ && !After(static_cast<xcb_timestamp_t>(std::get<2>(key)), droppedUpTo_));
  }

  // Keys another program sent to a window of the program (no keyboard's) are presses of their
  // own: seen on the program's connection.
  bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
    if (type != "xcb_generic_event_t") return false;
    auto *ev = static_cast<xcb_generic_event_t *>(message);
    const uint8_t t = ev->response_type & 0x7f;
    if ((t == XCB_KEY_PRESS || t == XCB_KEY_RELEASE) && (ev->response_type & 0x80)) {
      auto *k = reinterpret_cast<xcb_key_press_event_t *>(ev);
      Note({t == XCB_KEY_RELEASE, k->detail, k->time});
    }
    if (t == XCB_CLIENT_MESSAGE) {
      const auto *m = reinterpret_cast<xcb_client_message_event_t *>(ev);
      if (m->format == 32 && protocols_ != XCB_ATOM_NONE && m->type == protocols_ &&
          m->data.data32[0] == deleteWindow_)
        return RepeatsTheLastClose(m->data.data32[1]) || ToTheWindowThatCame(m->window, m->data.data32[1]) ||
               AfterTheKeys(m->window, m->data.data32[1]);
    }
    return false;
  }
  // The time of the last key or button pressed or let go, of all the server reported until
  // now; 0 when none.
  xcb_timestamp_t InputSoFar() {
    ReadAllSent();
    return inputs_.empty() ? XCB_CURRENT_TIME : inputs_.back().time;
  }

 private:
  bool Stop() {
    xcb_disconnect(c_);
    c_ = nullptr;
    return false;
  }
  static bool After(xcb_timestamp_t a, xcb_timestamp_t b) { return static_cast<int32_t>(a - b) > 0; }
  // A close pressed for window before the window a key of it opened took the keyboard, read
  // only after that: it goes to that window (see Holder::ClosedBeforeTheTakeOver).
  bool ToTheWindowThatCame(xcb_window_t window, xcb_timestamp_t time) {
    QWidget *coming = Holder::Get().ClosedBeforeTheTakeOver(window, time);
    if (!coming) return false;
    QPointer<QWidget> w(coming);
    QTimer::singleShot(0, coming, [w] {
      if (w && w->isVisible()) w->close();
    });
    return true;
  }
  // A close pressed after keys still waiting for window: it waits behind them.
  static bool AfterTheKeys(xcb_window_t window, xcb_timestamp_t time) {
    for (QWindow *w : QGuiApplication::allWindows())
      if (w->handle() && static_cast<xcb_window_t>(w->winId()) == window)
        return Holder::Get().CloseWaitsForTheKeys(w, time);
    return false;
  }
  // Every report the server sent until now is read: one round trip, then what came before it.
  void ReadAllSent() {
    if (xcb_connection_has_error(c_)) return;
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    Read();
  }
  void Read() {
    while (xcb_generic_event_t *ev = xcb_poll_for_event(c_)) {
      auto *raw = reinterpret_cast<xcb_input_raw_key_press_event_t *>(ev);
      if ((ev->response_type & 0x7f) == XCB_GE_GENERIC && raw->extension == opcode_) {
        const uint16_t t = raw->event_type;
        const bool keyEvent = t == XCB_INPUT_RAW_KEY_PRESS || t == XCB_INPUT_RAW_KEY_RELEASE;
        if (keyEvent) Note({t == XCB_INPUT_RAW_KEY_RELEASE, raw->detail, raw->time});
        if (keyEvent || t == XCB_INPUT_RAW_BUTTON_PRESS || t == XCB_INPUT_RAW_BUTTON_RELEASE)
          Input({t == XCB_INPUT_RAW_KEY_RELEASE || t == XCB_INPUT_RAW_BUTTON_RELEASE, keyEvent, raw->detail, raw->time});
      }
      free(ev);
    }
  }
  // A key or button of the person's pressed or let go (in the order the server reports them).
  struct Press {
    bool release;
    bool key;
    uint32_t code;
    xcb_timestamp_t time;
  };

 public:
  // Whether a button was pressed after the key pressed at from, at or before to (the server's
  // times). A click right on the key's heels shares its millisecond: the order the server
  // reported them in tells.
  bool ButtonPressedBetween(xcb_timestamp_t from, xcb_timestamp_t to) {
    ReadAllSent();
    bool since = false;
    for (const Press &p : inputs_) {
      if (After(p.time, from) || (p.time == from && p.key && !p.release)) since = true;
      if (since && !p.key && !p.release && !After(p.time, to)) return true;
    }
    return false;
  }
  // The close key reached the program itself (it held the keyboard) and closed a window: the
  // window manager's closes on that key's repeats are repeats of this one.
  void CloseKeyTaken(xcb_timestamp_t time) {
    if (time != XCB_CURRENT_TIME) ReadAllSent();
    TakenClose(time);
  }

 private:
  // The window manager asks for a close on each repeat of its close key (Alt+F4) held down,
  // with the repeat's time: the start screen under the window closed would end the program.
  // The server reports no repeat, so a close is a repeat exactly when the key last pressed
  // before the close taken last has stayed down since and nothing was pressed in between:
  // letting the key go and pressing it again, a click, another key all ask anew. The close of
  // the window manager's first repeat is the first taken when the press itself reached no
  // window manager (the program held the keyboard as its window came up). By times, not by
  // what was read so far: the key's release may be read before the close of its last repeat,
  // and share its millisecond (a repeat comes before the release it shares it with). A close
  // with no time (another program's request) is taken.
  bool RepeatsTheLastClose(xcb_timestamp_t time) {
    if (time != XCB_CURRENT_TIME) ReadAllSent();
    if (time != XCB_CURRENT_TIME && closeKey_ && After(time, closeTime_) &&
        !(pressedSince_ && !After(firstPressSince_, time)) && !(closeKeyUp_ && After(time, closeKeyUpAt_)))
      return true;
    TakenClose(time);
    return false;
  }
  void TakenClose(xcb_timestamp_t time) {
    closeTime_ = time;
    closeKey_ = pressedSince_ = closeKeyUp_ = false;
    if (time == XCB_CURRENT_TIME) return;
    // The key pressed last at or before the close; none when its report was let go to make
    // room (then every close is taken). What came after it is all here: the oldest go first.
    auto press = std::find_if(inputs_.rbegin(), inputs_.rend(),
                              [&](const Press &p) { return p.key && !p.release && !After(p.time, time); });
    if (press == inputs_.rend()) return;
    closeKey_ = true;
    closeKeyCode_ = press->code;
    for (auto it = press.base(); it != inputs_.end(); ++it) Since(*it);
  }
  // What was pressed and let go since the close taken last.
  void Since(const Press &p) {
    if (!closeKey_) return;
    if (!p.release && After(p.time, closeTime_) && !pressedSince_) {
      pressedSince_ = true;
      firstPressSince_ = p.time;
    }
    if (p.release && p.key && p.code == closeKeyCode_ && !closeKeyUp_) {
      closeKeyUp_ = true;
      closeKeyUpAt_ = p.time;
    }
  }
  void Input(const Press &p) {
    if (inputs_.size() >= 1024) inputs_.pop_front();
    inputs_.push_back(p);
    Since(p);
  }
  void Note(const KeyReport &key) {
    if (keys_.size() >= 1024) {
      const auto t = static_cast<xcb_timestamp_t>(std::get<2>(keys_.front()));
      if (!dropped_ || After(t, droppedUpTo_)) droppedUpTo_ = t;
      dropped_ = true;
      keys_.pop_front();
    }
    keys_.push_back(key);
  }
  bool Has(const KeyReport &key) const { return std::find(keys_.rbegin(), keys_.rend(), key) != keys_.rend(); }

  xcb_connection_t *c_ = nullptr;
  uint8_t opcode_ = 0;
  std::deque<KeyReport> keys_;
  bool dropped_ = false;             // a report of keys_ was let go to make room
  xcb_timestamp_t droppedUpTo_ = 0;  // the latest time of those
  std::deque<Press> inputs_;
  // The close taken last; the key pressed last by then, whether it was let go and anything
  // pressed since (the first such time).
  xcb_timestamp_t closeTime_ = 0;
  bool closeKey_ = false, pressedSince_ = false, closeKeyUp_ = false;
  uint32_t closeKeyCode_ = 0;
  xcb_timestamp_t firstPressSince_ = 0, closeKeyUpAt_ = 0;
  xcb_atom_t protocols_ = XCB_ATOM_NONE, deleteWindow_ = XCB_ATOM_NONE;
};
KeyboardReports *&Reports() {
  static KeyboardReports *reports = nullptr;
  return reports;
}
#endif

#if QT_CONFIG(xcb)
// The program's connection to the X server; none on another window system.
xcb_connection_t *XConnection() {
  if (!QCoreApplication::instance() || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t *c, const char *name) {
  xcb_intern_atom_reply_t *r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(r);
  return a;
}

// The windows a property of the root window lists (the window manager's client list, its
// active window).
std::vector<xcb_window_t> RootWindows(xcb_connection_t *c, xcb_window_t root, xcb_atom_t prop) {
  std::vector<xcb_window_t> ids;
  xcb_get_property_reply_t *r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, prop, XCB_ATOM_WINDOW, 0, 4096), nullptr);
  if (r && r->format == 32) {
    const auto *v = static_cast<const xcb_window_t *>(xcb_get_property_value(r));
    ids.assign(v, v + xcb_get_property_value_length(r) / 4);
  }
  free(r);
  return ids;
}

// Whether the X focus (focus) is on, or inside, a window the window manager manages (managed,
// its client list) for another program: the person went there, and the keys typed there are
// that program's.
bool OtherProgramHas(xcb_connection_t *c, xcb_window_t root, xcb_window_t focus,
                     const std::vector<xcb_window_t> &managed) {
  if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return false;
  std::vector<xcb_window_t> ours;
  for (QWindow *w : QGuiApplication::allWindows())
    if (w->handle()) ours.push_back(static_cast<xcb_window_t>(w->winId()));
  xcb_window_t window = focus;
  for (int depth = 0; window != XCB_NONE && window != root && depth < 64; ++depth) {
    if (std::find(ours.begin(), ours.end(), window) != ours.end()) return false;
    if (std::find(managed.begin(), managed.end(), window) != managed.end()) return true;
    xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    window = t ? t->parent : xcb_window_t(XCB_NONE);
    free(t);
  }
  return false;
}

// Whether the X focus is on a window of another program now.
bool FocusOnOtherProgram(xcb_connection_t *c) {
  xcb_get_input_focus_reply_t *f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  const xcb_window_t focus = f ? f->focus : XCB_NONE;
  free(f);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  return OtherProgramHas(c, root, focus, RootWindows(c, root, Atom(c, "_NET_CLIENT_LIST")));
}
#endif

#if QT_CONFIG(xcb)
// After a box goes, the window manager takes a while to settle the X focus: it first takes
// it for a window of its own, then gives it to a window of the program. Keys typed meanwhile
// went to the window manager and were lost. So the program holds the keyboard (an active
// grab on the typing line's window) from then until the window manager is done with every
// window of the program that went (none is in its client list any more) and the X focus has
// rested on a shown window of the program, the one it calls active, for a moment. A press of
// a mouse button ends it at once (the person goes elsewhere), and so does a limit; both are
// watched by a thread of its own as well, so that a busy program never keeps the keyboard
// past them. A press the program never gets counts too: one on the window manager's frame,
// or one it takes for a move or resize by Alt+drag. The window manager starts such a drag
// only if it can take the keyboard, and it tries once, at the drag's first motion, which may
// be the first pixel the pointer moves (a drag threshold of one pixel, as openbox is set up by
// default on Debian), a millisecond after the press. So while the keyboard is kept, the thread
// holds every press on the way (a passive grab of the buttons on the root window, the pointer
// frozen) and lets it go on only once the keyboard is free: the window manager never sees a
// press while the keyboard is kept. The X server ends the keep with the program.
class KeyboardKeep : public QObject, public QAbstractNativeEventFilter {
 public:
  static KeyboardKeep &Get() {
    static KeyboardKeep *keep = nullptr;
    if (!keep) {
      keep = new KeyboardKeep;
      keep->setParent(QCoreApplication::instance());
      QObject::connect(keep, &QObject::destroyed, [] { keep = nullptr; });
    }
    return *keep;
  }

  // orRoot: a window just shown is not on the screen until the window manager has put it
  // there, and the X server refuses a grab for it meanwhile; the keyboard is then kept on the
  // root window, and the keys it reports there go to the window the keyboard was handed to.
  bool Keep(QWidget *window, bool orRoot = false) {
    xcb_connection_t *c = XConnection();
    if (!c || !window || !window->isVisible()) return false;
    const auto w = static_cast<xcb_window_t>(window->winId());
    if (!Take(c, w, orRoot ? RootOf(c) : xcb_window_t(XCB_NONE), kKeyboardKeptAtMostMs)) return false;
    window_ = w;
    onRoot_ = false;
    shown_.clear();
    asked_ = XCB_NONE;
    answered_ = false;
    last_ = {};
    quiet_.invalidate();
    check_.start();
    return true;
  }

  // Takes the keyboard for w (or else for orElse) for limitMs at most or until a mouse button
  // is pressed. The presses are held first and the buttons looked at only then: a press before
  // that went to its window (the window manager's frame, another program) and is still held,
  // and the keyboard is not taken for it; a press after it waits for the keyboard to be free.
  // So the window manager never meets a press while the keyboard is kept, at any pace.
  bool Take(xcb_connection_t *c, xcb_window_t w, xcb_window_t orElse, int limitMs) {
    if (!watch_ && wake_ < 0) {
      // The display the program was started on.
      watch_ = xcb_connect(nullptr, nullptr);
      if (xcb_connection_has_error(watch_)) {
        xcb_disconnect(watch_);
        watch_ = nullptr;
      }
      wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (watch_) watchClientList_ = Atom(watch_, "_NET_CLIENT_LIST");
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const bool wasHolding = holding_;
      if (HoldPressesLocked()) free(xcb_get_input_focus_reply(watch_, xcb_get_input_focus(watch_), nullptr));
      // A window made small is off the screen but still the window manager's: not one that went.
      ours_.clear();
      for (QWindow *window : QGuiApplication::allWindows())
        if (window->handle() && !(window->windowStates() & Qt::WindowMinimized))
          ours_.push_back(static_cast<xcb_window_t>(window->winId()));
      const bool elsewhere = PressedElsewhere(c);
      const bool got = !elsewhere && (Grab(c, w) || (orElse != XCB_NONE && Grab(c, orElse)));
      if (!got) {
        if (wasHolding) return false;
        // The keyboard is the window manager's for a moment (a key of its own closed the box):
        // the presses still wait until it is done with the window that went.
        if (!elsewhere && holding_ && !WindowManagerDone(ours_)) {
          pressesOnly_ = true;
          pressUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPressWaitsAtMostMs);
        } else {
          LetPressesGoLocked();
          return false;
        }
      } else {
        grabbed_ = true;
        pressesOnly_ = false;
        ++keeps_;
        until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        // A button held now (the second press of the double click that closed a list) is not a
        // press that ends the keep; the next one is.
        buttons_ = ButtonsHeld(c);
      }
    }
    Wake();
    if (!limit_.joinable()) limit_ = std::thread([this] { KeepLimit(); });
    return Kept();
  }

  // A button held now that the program never got: a press on the window manager's frame (or
  // another program's window), whose drag the window manager starts only if it can take the
  // keyboard, maybe at the next motion. Not kept then: a grab, even one let go at once, would
  // also be later than that motion, and the window manager's grab for it then fails.
  static bool PressedElsewhere(xcb_connection_t *c) {
    const Qt::MouseButtons ours = QGuiApplication::mouseButtons();
    uint16_t known = 0;
    if (ours & Qt::LeftButton) known |= XCB_BUTTON_MASK_1;
    if (ours & Qt::MiddleButton) known |= XCB_BUTTON_MASK_2;
    if (ours & Qt::RightButton) known |= XCB_BUTTON_MASK_3;
    return (ButtonsHeld(c) & ~known) != 0;
  }

  static bool Grab(xcb_connection_t *c, xcb_window_t w) {
    xcb_grab_keyboard_reply_t *r = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 1, w, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool got = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    free(r);
    return got;
  }

  void Release() {
    check_.stop();
    onRoot_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    // A menu open now holds the keyboard itself: its grab is not ended here.
    UngrabLocked(!QApplication::activePopupWidget());
  }

  bool Kept() {
    std::lock_guard<std::mutex> lock(mutex_);
    return grabbed_;
  }
  bool OnRoot() const { return onRoot_; }

  // The window manager's answer to the last question: it has handled every event before it.
  bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
    if (type != "xcb_generic_event_t") return false;
    auto *ev = static_cast<xcb_generic_event_t *>(message);
    if ((ev->response_type & 0x7f) == XCB_FOCUS_IN) {
      auto *f = reinterpret_cast<xcb_focus_in_event_t *>(ev);
      if (f->detail != XCB_NOTIFY_DETAIL_POINTER && f->detail != XCB_NOTIFY_DETAIL_POINTER_ROOT &&
          f->detail != XCB_NOTIFY_DETAIL_NONE) {
        xfocus_ = f->event;
        for (QWindow *w : QGuiApplication::allWindows())
          if (w->handle() && static_cast<xcb_window_t>(w->winId()) == f->event) w->setProperty(kHadFocus, true);
      }
    }
    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY || !asked_) return false;
    auto *p = reinterpret_cast<xcb_property_notify_event_t *>(ev);
    if (p->window == asked_ && p->atom == stateAtom_) answered_ = true;
    return false;
  }

  ~KeyboardKeep() override {
    Release();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    Wake();
    if (limit_.joinable()) limit_.join();
    if (watch_) xcb_disconnect(watch_);
    if (wake_ >= 0) close(wake_);
  }

 protected:
  bool eventFilter(QObject *obj, QEvent *ev) override {
    if (ev->type() == QEvent::MouseButtonPress || ev->type() == QEvent::MouseButtonDblClick) Release();
    if (ev->type() == QEvent::Show && obj->isWindowType()) WatchGoing(static_cast<QWindow *>(obj));
    return false;
  }

 private:
  KeyboardKeep() {
    check_.setInterval(kCheckMs);
    connect(&check_, &QTimer::timeout, this, [this] { Check(); });
    QCoreApplication::instance()->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Release(); });
    QCoreApplication::instance()->installNativeEventFilter(this);
    for (QWindow *w : QGuiApplication::allWindows()) WatchGoing(w);
  }

  // A window of the program is about to go: the X server takes it down only after this
  // returns. Kept from then on, a key typed while it goes reaches the program; kept only once
  // it was gone (its hide event), a key typed in between went to the root window and was lost,
  // and a keyboard kept on a window that goes is let go with it.
  void WatchGoing(QWindow *window) {
    if (window->property(kWatched).toBool()) return;
    window->setProperty(kWatched, true);
    connect(window, &QWindow::visibleChanged, this, [this, w = QPointer<QWindow>(window)](bool shown) {
      if (!w) return;
      if (shown) w->setProperty(kHadFocus, false);
      else Going(w);
    });
  }

  // The window that has the X focus, or that the keyboard is kept on, goes: the keys typed on
  // are kept on a window that stays (the one kept on already, or the next one) before the
  // window manager gets round to giving the focus elsewhere.
  void Going(QWindow *window) {
    QWidget *gone = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->windowHandle() == window) gone = w;
    if (!gone || !gone->internalWinId() || gone->windowType() == Qt::Popup || gone->windowType() == Qt::ToolTip) return;
    const auto id = static_cast<xcb_window_t>(gone->internalWinId());
    const bool keptOnIt = Kept() && window_ == id;
    xcb_window_t serverFocus = XCB_NONE;
    if (!keptOnIt && !FocusGoesWith(id, serverFocus)) {
      // Shown a moment ago and not given the focus yet: the window manager may still give it
      // the focus, after the question above and before the window is taken down, and then the
      // focus falls to no window. The keyboard is kept on the window of the program that has
      // the focus now, where the keys go anyway.
      if (window->property(kHadFocus).toBool() || serverFocus == XCB_NONE || (Kept() && window_ == serverFocus)) return;
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w != gone && w->isVisible() && w->internalWinId() && static_cast<xcb_window_t>(w->internalWinId()) == serverFocus) {
          if (Keep(w)) HandedBackTo() = w->windowHandle();
          return;
        }
      return;
    }
    xfocus_ = XCB_NONE;
    // Where the keyboard goes: the window kept on already when it stays, the owner, another
    // shown window; the first the X server lets the program keep it on.
    std::vector<QWidget *> next;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (!keptOnIt && Kept() && w != gone && w->isVisible() && w->internalWinId() &&
          static_cast<xcb_window_t>(w->internalWinId()) == window_)
        next.push_back(w);
    if (gone->parentWidget() && gone->parentWidget()->window()->isVisible()) next.push_back(gone->parentWidget()->window());
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w != gone && w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
        next.push_back(w);
    for (QWidget *w : next)
      if (Keep(w)) {
        // Keys the X server sent to the gone window before it went are the next window's.
        HandedBackTo() = w->windowHandle();
        return;
      }
    if (!next.empty() && Keep(next.front(), true)) {
      HandedBackTo() = next.front()->windowHandle();
      return;
    }
    // A box goes and no window of the program is up: the one it was asked for is still to come
    // (the start screen behind the font box of the first start), and the keys typed meanwhile
    // went to no window. They are kept on the root window until a window is up.
    if (next.empty() && window->modality() != Qt::NonModal && !QCoreApplication::closingDown() && KeepOnRoot())
      HandedBackTo() = nullptr;
  }

  bool KeepOnRoot() {
    xcb_connection_t *c = XConnection();
    if (!c || !Take(c, RootOf(c), XCB_NONE, kRootLimitMs)) return false;
    window_ = XCB_NONE;
    onRoot_ = true;
    check_.start();
    return true;
  }

  // Whether the X focus goes with the window: as the program last heard it, or as the X server
  // has it now (a program busy with a job has not yet read that its window got the focus). A
  // focus on no window or on the one under the pointer goes to no window of the program either.
  // The person went to another program meanwhile (its window has the focus now): the keys
  // typed there are its own, whatever the program last heard.
  // focus: the X focus as the server has it (none when it could not be asked).
  bool FocusGoesWith(xcb_window_t id, xcb_window_t &focus) {
    focus = XCB_NONE;
    xcb_connection_t *c = XConnection();
    if (!c) return xfocus_ == id;
    xcb_get_input_focus_reply_t *f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!f) return xfocus_ == id;
    focus = f->focus;
    free(f);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (focus == id || focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == root) return true;
    if (!clientList_) clientList_ = Atom(c, "_NET_CLIENT_LIST");
    return xfocus_ == id && !OtherProgramHas(c, root, focus, RootWindows(c, root, clientList_));
  }

  // Asks the window manager for something that changes nothing (the window no longer asks
  // for attention), which it answers by writing the window's state anew: once that is seen,
  // it has handled every event that came before the question, the unmap of a window included.
  void Ask(xcb_connection_t *c, xcb_window_t root) {
    if (!stateAtom_) stateAtom_ = Atom(c, "_NET_WM_STATE");
    if (!attentionAtom_) attentionAtom_ = Atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION");
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window_;
    m.type = stateAtom_;
    m.data.data32[0] = 0;  // remove
    m.data.data32[1] = attentionAtom_;
    m.data.data32[3] = 1;  // from an application
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&m));
    xcb_flush(c);
    asked_ = window_;
    answered_ = false;
    askedAt_.start();
  }

  // Settled: no gone window of the program is still the window manager's, and the X focus is
  // on the window it calls active, a shown one of the program, unchanged for a moment.
  void Check() {
    xcb_connection_t *c = XConnection();
    if (!c || !Kept()) return Release();
    if (onRoot_) {
      // Kept on the root window until a window of the program is on the screen: then on it.
      // Keys of the box that went, read only now, go there too.
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->internalWinId() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip &&
            Keep(w)) {
          HandedBackTo() = w->windowHandle();
          break;
        }
      return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (!clientList_) clientList_ = Atom(c, "_NET_CLIENT_LIST");
    if (!activeAtom_) activeAtom_ = Atom(c, "_NET_ACTIVE_WINDOW");
    const std::vector<xcb_window_t> managed = RootWindows(c, root, clientList_);
    const std::vector<xcb_window_t> active = RootWindows(c, root, activeAtom_);
    xcb_get_input_focus_reply_t *f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = f ? f->focus : XCB_NONE;
    free(f);
    // The person clicked into another program: its keys are not kept from it.
    if (OtherProgramHas(c, root, focus, managed)) return Release();
    bool goneStillManaged = false, focusOnShown = false;
    std::vector<xcb_window_t> shown;
    for (QWindow *w : QGuiApplication::allWindows()) {
      if (!w->handle()) continue;
      const auto id = static_cast<xcb_window_t>(w->winId());
      if (w->isVisible()) shown.push_back(id);
      if (w->isVisible() && id == focus) focusOnShown = true;
      if (!w->isVisible() && std::find(managed.begin(), managed.end(), id) != managed.end()) goneStillManaged = true;
    }
    // A window of the program came or went since the question: asked anew; and so is a
    // question left unanswered (about a window the window manager did not manage yet).
    if (shown != shown_ || !asked_ || (!answered_ && askedAt_.elapsed() >= kAskAgainMs)) {
      shown_ = shown;
      Ask(c, root);
    }
    const bool settled =
        answered_ && !goneStillManaged && focusOnShown && !active.empty() && active.front() == focus;
    const std::pair<xcb_window_t, xcb_window_t> now{focus, active.empty() ? xcb_window_t(XCB_NONE) : active.front()};
    if (!settled || now != last_) {
      last_ = now;
      quiet_.invalidate();
      return;
    }
    if (!quiet_.isValid()) quiet_.start();
    if (quiet_.elapsed() >= kQuietMs) Release();
  }

  // The keep ends; keyboard: the keyboard is let go as well (a menu open now holds it itself).
  void UngrabLocked(bool keyboard = true) {
    if (!grabbed_) return;
    grabbed_ = false;
    if (xcb_connection_t *c = connection_; c && keyboard) {
      xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
      // Answered only once the server has let the keyboard go: a press held meanwhile goes on
      // after that.
      free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    LetPressesGoLocked();
  }

  static xcb_window_t RootOf(xcb_connection_t *c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

  // While the keyboard is kept, a press of a mouse button anywhere comes to the thread first
  // (the pointer frozen until it lets the press go on): a passive grab on the root window,
  // which comes before any window's (the window manager's frame, the program's windows).
  // Whether grabs were asked for now (not already held, and a connection to ask on).
  bool HoldPressesLocked() {
    if (!watch_ || holding_) return false;
    holding_ = true;
    heldFrom_ = 0;
    for (uint8_t button : kButtons) {
      const unsigned int seq = xcb_grab_button(watch_, 0, RootOf(watch_), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_SYNC,
                                               XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, button, XCB_MOD_MASK_ANY)
                                   .sequence;
      if (!heldFrom_) heldFrom_ = seq;
    }
    xcb_flush(watch_);
    return true;
  }

  // The presses are no longer held; one held now goes on (to the window manager or the window
  // it was meant for).
  void LetPressesGoLocked() {
    if (!watch_ || !holding_) return;
    holding_ = false;
    pressHeld_ = pressesOnly_ = false;
    for (uint8_t button : kButtons) xcb_ungrab_button(watch_, button, RootOf(watch_), XCB_MOD_MASK_ANY);
    xcb_allow_events(watch_, XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
    xcb_flush(watch_);
  }

  void Wake() {
    if (wake_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
  }

  // The presses held for the keep: the first ends it (the keyboard let go, then the press goes
  // on). A press held for an earlier keep went on at its end.
  void HeldPressesLocked() {
    if (!watch_) return;
    while (xcb_generic_event_t *ev = xcb_poll_for_event(watch_)) {
      if ((ev->response_type & 0x7f) == XCB_BUTTON_PRESS && holding_ && ev->full_sequence >= heldFrom_ && !pressHeld_) {
        pressHeld_ = true;
        pressUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPressWaitsAtMostMs);
      }
      free(ev);
    }
  }

  // The mouse buttons (not the wheel) held anywhere on the screen; none when the server
  // cannot be asked.
  static uint16_t ButtonsHeld(xcb_connection_t *c) {
    if (!c) return 0;
    xcb_query_pointer_reply_t *r = xcb_query_pointer_reply(
        c, xcb_query_pointer(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root), nullptr);
    const uint16_t held = r ? r->mask & kButtonsMask : 0;
    free(r);
    return held;
  }

  // Whether the window manager is done with the program's windows (ours) that went off the
  // screen: none is in its client list any more, and the X focus has gone on to a shown
  // window of the program or to another program's. Until then a press must wait: the window
  // manager ends a move or resize it has begun when it lets a window that went lose the focus.
  bool WindowManagerDone(const std::vector<xcb_window_t> &ours) {
    xcb_connection_t *c = watch_;
    const xcb_window_t root = RootOf(c);
    const std::vector<xcb_window_t> managed = RootWindows(c, root, watchClientList_);
    const auto in = [](const std::vector<xcb_window_t> &ids, xcb_window_t id) {
      return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    const auto shown = [&](xcb_window_t id) {
      xcb_get_window_attributes_reply_t *a =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
      const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
      free(a);
      return viewable;
    };
    for (xcb_window_t id : managed)
      if (in(ours, id) && !shown(id)) return false;
    if (managed.empty()) return true;  // no window manager to wait for
    xcb_get_input_focus_reply_t *f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t window = f ? f->focus : xcb_window_t(XCB_NONE);
    free(f);
    for (int depth = 0; window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT && window != root && depth < 64;
         ++depth) {
      if (in(ours, window)) return shown(window);
      if (in(managed, window)) return true;
      xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
      window = t ? t->parent : xcb_window_t(XCB_NONE);
      free(t);
    }
    return false;
  }

  // Runs apart from the event loop: the keyboard goes back at the limit, or once a mouse
  // button is pressed anywhere, even while the program is busy. Its connection is its own: the
  // program's may be busy with its event loop's reading, or already gone while the program
  // ends. Besides the presses held for it, it looks at the buttons every few milliseconds: a
  // press the passive grab does not get (another button held already) counts too.
  void KeepLimit() {
    std::unique_lock<std::mutex> lock(mutex_);
    auto looked = std::chrono::steady_clock::now();
    while (!ending_) {
      HeldPressesLocked();
      auto now = std::chrono::steady_clock::now();
      if (grabbed_ && now >= until_) UngrabLocked();
      if (pressesOnly_ && !grabbed_) {
        const std::vector<xcb_window_t> ours = ours_;
        lock.unlock();
        const bool done = WindowManagerDone(ours);
        lock.lock();
        if (pressesOnly_ && !grabbed_ && (done || std::chrono::steady_clock::now() >= pressUntil_)) LetPressesGoLocked();
      }
      if (grabbed_ && pressHeld_) {
        const unsigned long long keep = keeps_;
        const std::vector<xcb_window_t> ours = ours_;
        lock.unlock();
        const bool done = WindowManagerDone(ours);
        lock.lock();
        now = std::chrono::steady_clock::now();
        if (grabbed_ && pressHeld_ && keep == keeps_ && (done || now >= pressUntil_)) UngrabLocked();
      }
      if (grabbed_ && watch_ && now - looked >= std::chrono::milliseconds(kPressPollMs)) {
        looked = now;
        const unsigned long long keep = keeps_;
        lock.unlock();
        const uint16_t held = ButtonsHeld(watch_);
        lock.lock();
        if (grabbed_ && keep == keeps_) {
          if ((held & ~buttons_) && !pressHeld_) UngrabLocked();
          buttons_ = held;
        }
        continue;  // and the presses read while the answer was awaited
      }
      int timeout = pressesOnly_ && !grabbed_ ? 1 : -1;
      if (grabbed_) {
        auto next = std::min(until_, looked + std::chrono::milliseconds(kPressPollMs));
        if (pressHeld_) next = std::min(next, now + std::chrono::milliseconds(1));
        timeout = static_cast<int>(std::max<long long>(
            1, std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now()).count()));
      }
      lock.unlock();
      pollfd fds[2] = {{wake_, POLLIN, 0}, {watch_ ? xcb_get_file_descriptor(watch_) : -1, POLLIN, 0}};
      poll(fds, 2, timeout);
      if (fds[0].revents & POLLIN) {
        uint64_t woken = 0;
        [[maybe_unused]] const ssize_t n = read(wake_, &woken, sizeof woken);
      }
      lock.lock();
    }
  }

  static constexpr const char *kWatched = "vxGoingWatched";
  static constexpr const char *kHadFocus = "vxHadFocus";  // the X focus since it was last shown
  static constexpr int kCheckMs = 20;
  static constexpr int kQuietMs = 250;
  static constexpr int kAskAgainMs = 100;
  static constexpr int kRootLimitMs = 2000;  // no window of the program up: the keyboard is no one's
  // How often the buttons are looked at: a press the passive grab does not get (another
  // button held already) ends the keep this late at most.
  static constexpr int kPressPollMs = 5;
  // How long a press held waits for the window manager to be done with a window that went.
  static constexpr int kPressWaitsAtMostMs = 250;
  static constexpr uint16_t kButtonsMask = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
  static constexpr uint8_t kButtons[] = {1, 2, 3};  // not the wheel

  xcb_connection_t *const connection_ = XConnection();
  xcb_window_t window_ = XCB_NONE, asked_ = XCB_NONE;
  xcb_window_t xfocus_ = XCB_NONE;  // the window of the program the X focus was last given to
  bool answered_ = false;
  bool onRoot_ = false;  // kept on the root window: no window of the program is up
  std::vector<xcb_window_t> shown_;
  xcb_atom_t stateAtom_ = XCB_ATOM_NONE, attentionAtom_ = XCB_ATOM_NONE;
  QTimer check_;
  QElapsedTimer quiet_, askedAt_;
  std::pair<xcb_window_t, xcb_window_t> last_{};
  xcb_atom_t clientList_ = XCB_ATOM_NONE, activeAtom_ = XCB_ATOM_NONE;
  std::mutex mutex_;
  xcb_connection_t *watch_ = nullptr;  // the thread's own connection
  int wake_ = -1;                      // wakes the thread
  bool grabbed_ = false;
  bool ending_ = false;
  unsigned long long keeps_ = 0;
  bool holding_ = false;       // presses held for the keep (the passive grab in place)
  unsigned int heldFrom_ = 0;  // the request that began holding them
  uint16_t buttons_ = 0;       // the buttons held when last looked
  bool pressHeld_ = false;     // a press waits for the window manager
  bool pressesOnly_ = false;   // presses held without the keyboard, until the window manager is done
  std::chrono::steady_clock::time_point pressUntil_;
  std::vector<xcb_window_t> ours_;            // the program's windows as the keep began
  xcb_atom_t watchClientList_ = XCB_ATOM_NONE;  // the client list's atom on the thread's connection
  std::chrono::steady_clock::time_point until_;
  std::thread limit_;
};
#endif

#if QT_CONFIG(xcb)
// The end of a run marked on the X server (an empty write to a property of a window of the
// program), so that a key the server sent before the mark, typed while the run went on and
// read only after it, is told from one typed after it: the server sends events in order, and
// the mark's notice carries the server's time.
class RunEndMark : public QAbstractNativeEventFilter {
 public:
  static RunEndMark &Get() {
    static RunEndMark *mark = nullptr;
    if (!mark) {
      mark = new RunEndMark;
      QCoreApplication::instance()->installNativeEventFilter(mark);
    }
    return *mark;
  }

  void Mark(QWidget *window) {
    xcb_connection_t *c = XConnection();
    if (!c || !window || !window->windowHandle() || !window->windowHandle()->handle()) return;
    if (!atom_) atom_ = Atom(c, "_VX_RUN_END");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window->winId()), atom_, XCB_ATOM_STRING, 8,
                        0, nullptr);
    xcb_flush(c);
    markedAt_.start();
  }

  bool Before(const QKeyEvent &k) const {
    // Read while the mark is still on its way: the server sent the key first. A mark whose
    // notice never came (its window went) counts no longer than a moment.
    if (markedAt_.isValid() && markedAt_.elapsed() < kPendingMs) return true;
    if (!end_ || !k.timestamp()) return false;  // a key made by the program has no time
    return static_cast<int32_t>(static_cast<uint32_t>(k.timestamp()) - end_) <= 0;
  }

  bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
    if (type != "xcb_generic_event_t" || !atom_) return false;
    auto *ev = static_cast<xcb_generic_event_t *>(message);
    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    auto *p = reinterpret_cast<xcb_property_notify_event_t *>(ev);
    if (p->atom != atom_) return false;
    end_ = p->time;
    markedAt_.invalidate();
    return false;
  }

 private:
  static constexpr int kPendingMs = 2000;
  xcb_atom_t atom_ = XCB_ATOM_NONE;
  xcb_timestamp_t end_ = 0;
  QElapsedTimer markedAt_;
};
#endif

#if QT_CONFIG(xcb)
// The keyboard is kept on the root window: a box went and no window of the program is on the
// screen yet.
bool KeptOnRoot() { return KeyboardKeep::Get().OnRoot(); }
#endif

// From now until the window manager has settled the focus, keys typed go to window (or the
// window of the program that has the X focus): set before the window in front goes.
void KeepKeyboardFor(QWidget *window) {
#if QT_CONFIG(xcb)
  if (window && QGuiApplication::platformName() == QLatin1String("xcb")) KeyboardKeep::Get().Keep(window->window());
#else
  (void)window;
#endif
}

}  // namespace

void Install() {
  if (!QCoreApplication::instance()) return;
  Holder::Get();
#if QT_CONFIG(xcb)
  static KeysOfGoneWindows gone;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    QCoreApplication::instance()->installNativeEventFilter(&gone);
    KeyboardKeep::Get();  // follows the X focus from the first window on
    static KeyboardReports presses;
    static const bool reported = presses.Start();
    if (reported) {
      Reports() = &presses;
      QCoreApplication::instance()->installNativeEventFilter(&presses);
      Holder::Get().reported_ = [](const KeyReport &key) { return presses.Reported(key); };
      Holder::Get().inputSoFar_ = [] { return static_cast<quint64>(presses.InputSoFar()); };
    }
  }
#endif
}
bool Repeated(const QKeyEvent &key) {
  return QCoreApplication::instance() ? Holder::Get().Repeat(key) : key.isAutoRepeat();
}
void CloseKeyTaken(const QKeyEvent &key) {
#if QT_CONFIG(xcb)
  if (KeyboardReports *r = Reports()) r->CloseKeyTaken(static_cast<xcb_timestamp_t>(key.timestamp()));
#else
  (void)key;
#endif
}
bool ButtonPressedBetween(quint64 from, quint64 to) {
#if QT_CONFIG(xcb)
  if (KeyboardReports *r = Reports())
    return r->ButtonPressedBetween(static_cast<xcb_timestamp_t>(from), static_cast<xcb_timestamp_t>(to));
#endif
  (void)from;
  (void)to;
  return false;
}
void FromTheKeyboard(bool released, quint32 keyCode, quint64 time) {
  if (QCoreApplication::instance()) Holder::Get().FromTheKeyboard({released, keyCode, time});
}
bool InputInFlight() { return QCoreApplication::instance() && Holder::Get().InFlight(); }
void Hold(QWidget *dialog, QWindow *keyboardWasWith) { Holder::Get().Hold(dialog, true, keyboardWasWith); }
void HoldChained(QWidget *window, QWindow *keyboardWasWith) {
  if (window) window->winId();  // its window, to hold for
  Holder::Get().Hold(window, false, keyboardWasWith);
}
void HoldForNext(QWidget *interim, QWindow *keyboardWasWith) {
  if (QCoreApplication::instance()) Holder::Get().HoldForNext(interim, keyboardWasWith);
}
bool Holding(const QWidget *window) { return QCoreApplication::instance() && Holder::Get().Holding(window); }
QWidget *ComingOver(const QWidget *window) {
  return QCoreApplication::instance() ? Holder::Get().ComingOver(window) : nullptr;
}
void EndHold(QWidget *dialog) { Holder::Get().End(dialog); }
void StandAside(QWidget *window, bool aside) {
  if (QCoreApplication::instance()) Holder::Get().StandAside(window, aside);
}
void DeliverHeld() { Holder::Get().DeliverHeld(); }
void DropHeldForNext() {
  if (QCoreApplication::instance()) Holder::Get().DropHeldForNext();
}
void PassOn(const QKeyEvent &key, QWidget *line, bool older) {
  Holder::Get().PassOn(key, line, older);
  // The box in front closes on it: the keys typed on must not go astray while it goes.
  KeepKeyboardFor(line);
}
TypingLine::TypingLine(QWidget *line, std::function<void(const QString &)> keep) {
  if (!QCoreApplication::instance()) return;
  Holder::Get().PushLine(line, std::move(keep));
  Holder::Get().RunStarts();
}
void KeepWhatTheBoxSays(const QWidget *window, const QString &text) {
  if (QCoreApplication::instance() && !text.isEmpty()) Holder::Get().Keep(window, text);
}
TypingLine::~TypingLine() {
  if (!QCoreApplication::instance()) return;
  Holder::Get().PopLine();
  Holder::Get().RunEnds();
}
void KeyboardBackTo(QWidget *line) {
  QWidget *window = line ? line->window() : nullptr;
  if (!window || !window->isVisible()) return;
  if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window) return;
  if (OtherProgramHasKeyboard()) return;
#if QT_CONFIG(xcb)
  if (xcb_connection_t *c = XConnection()) {
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
    KeepKeyboardFor(window);
  }
#endif
  HandedBackTo() = window->windowHandle();
  window->activateWindow();
}
void RunEnded(QWidget *window) {
  if (QCoreApplication::instance()) Holder::Get().RunEnds();
#if QT_CONFIG(xcb)
  if (XConnection()) RunEndMark::Get().Mark(window);
#else
  (void)window;
#endif
}
bool TypedWhileTheRunWent(const QKeyEvent &key) {
#if QT_CONFIG(xcb)
  if (XConnection()) return RunEndMark::Get().Before(key);
#else
  (void)key;
#endif
  return false;
}
bool EscOfTheRun(const QKeyEvent &key) {
  if (key.key() != Qt::Key_Escape) return false;
  return TypedWhileTheRunWent(key) || (QCoreApplication::instance() && Holder::Get().EscOfTheRun(key));
}
bool OtherProgramHasKeyboard() {
#if QT_CONFIG(xcb)
  if (xcb_connection_t *c = XConnection()) return FocusOnOtherProgram(c);
#endif
  return false;
}
KeyboardWatch::KeyboardWatch(QWidget *window) : window_(window) {
  had_ = window->isActiveWindow();
  window->installEventFilter(this);
}

bool KeyboardWatch::eventFilter(QObject *obj, QEvent *ev) {
  // Going inactive as it hides is how it goes: it had the keyboard to the end. Qt deactivates
  // it while it still counts as visible, but already marked hidden.
  if (obj == window_ && ev->type() == QEvent::WindowActivate) had_ = true;
  if (obj == window_ && ev->type() == QEvent::WindowDeactivate && window_->isVisible() && !window_->isHidden())
    had_ = false;
  return false;
}

void KeyboardWatch::Back(QWidget *to) {
  window_->removeEventFilter(this);
  if (!had_ || !to || window_->isVisible() || !to->window()->isEnabled()) return;
  QWidget *now = QApplication::activeWindow();
  if (now && now != window_ && now != to->window()) return;  // the keyboard is elsewhere already
  KeyboardBackTo(to);
}

bool TypingOnInto(const QWidget *line) {
  return QCoreApplication::instance() && Holder::Get().TypingOnInto(line);
}
QWidget *TypingLineOver(const QWidget *window) {
  return QCoreApplication::instance() ? Holder::Get().LineOver(window) : nullptr;
}
void UserAwaited() {
  if (QCoreApplication::instance()) Holder::Get().UserAwaited();
}
int HeldCount() { return QCoreApplication::instance() ? Holder::Get().Count() : 0; }

Handling::Handling() {
  if (QCoreApplication::instance()) ++Holder::Get().handling_;
}
Handling::~Handling() {
  if (QCoreApplication::instance()) --Holder::Get().handling_;
}

}  // namespace keyhold
