// Driving windows as a person does: clicks and keys go to the window system side of Qt
// (QTest's QWindow overloads), so they pass the modal block, land on whatever widget lies
// under the point and reach the focus widget of the window, as real input would. A click
// that could not land on the widget a person aims at (hidden, disabled, off the screen,
// covered, blocked by a modal window) fails the test with the reason instead.
//
// A modal window that the input opens runs its nested loop inside Click or Key; answer it
// from a timer (ModalAnswer) and check the outcome after the call returned.
#pragma once
#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

#include "common/vx_deadlines.h"

QT_BEGIN_NAMESPACE
// Qt's window system side (its header is no public one): the one call the tests need.
class Q_GUI_EXPORT QWindowSystemInterface {
 public:
  static void setSynchronousWindowSystemEvents(bool enable);
};
QT_END_NAMESPACE

namespace wintest {

using vxtest::kStateMs;
using vxtest::kWindowMs;

// Processes events until cond holds or ms have passed; returns cond's last answer.
inline bool WaitUntil(const std::function<bool()> &cond, int ms = kStateMs) {
  QElapsedTimer clock;
  clock.start();
  while (!cond()) {
    if (clock.elapsed() > ms) return cond();
    QTest::qWait(5);
  }
  return true;
}

// While it lives, the window system's own events (a window activated, moved) come queued, as a
// desktop's X server sends them. The suite's offscreen screen delivers them at once: a menu that
// opens is then activated before Qt knows it as a popup, and its window loses the keyboard for
// good, which a person's window never does. Keys and clicks of the tests are not affected.
class DesktopWindowEvents {
 public:
  DesktopWindowEvents() : offscreen_(QGuiApplication::platformName() == QLatin1String("offscreen")) {
    if (offscreen_) QWindowSystemInterface::setSynchronousWindowSystemEvents(false);
  }
  ~DesktopWindowEvents() {
    if (offscreen_) QWindowSystemInterface::setSynchronousWindowSystemEvents(true);
  }
  DesktopWindowEvents(const DesktopWindowEvents &) = delete;
  DesktopWindowEvents &operator=(const DesktopWindowEvents &) = delete;

 private:
  bool offscreen_;
};

// The visible top-level window with the object name, or null.
inline QWidget *TopLevel(const QString &name) {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) return w;
  return nullptr;
}

// Waits until a top-level window with the object name shows; null (and a failure) if none does.
inline QWidget *WaitShown(const QString &name, int ms = kStateMs) {
  QWidget *found = nullptr;
  WaitUntil([&] { return (found = TopLevel(name)) != nullptr; }, ms);
  if (!found) ADD_FAILURE() << "no window " << name.toStdString() << " showed";
  return found;
}

// Waits until the window is hidden or freed.
inline bool WaitGone(const QPointer<QWidget> &w, int ms = kStateMs) {
  return WaitUntil([&] { return w.isNull() || !w->isVisible(); }, ms);
}

// Whether the window stands over the other one as its transient (a window opened by it),
// which a modal window does not block.
inline bool TransientOf(const QWidget *window, const QWidget *over) {
  const QWindow *target = over->windowHandle();
  for (const QWindow *w = window->windowHandle(); w && target; w = w->transientParent())
    if (w->transientParent() == target) return true;
  return false;
}

// Why a click at pos (widget coordinates) would not reach w; empty when it would.
inline std::string WhyNotClickable(QWidget *w, const QPoint &pos) {
  if (!w) return "no widget";
  const std::string name = w->objectName().toStdString();
  if (!w->isVisible()) return name + " is not visible";
  if (!w->isEnabled()) return name + " is disabled";
  QWidget *top = w->window();
  if (!top->windowHandle()) return name + "'s window has no window handle";
  const QPoint global = w->mapToGlobal(pos);
  QScreen *screen = top->screen();
  if (screen && !screen->geometry().contains(global)) return name + " lies off the screen";
  if (QWidget *modal = QApplication::activeModalWidget()) {
    if (modal != top && !modal->isAncestorOf(top) && top->windowModality() == Qt::NonModal &&
        !qobject_cast<QMenu *>(top) && !TransientOf(top, modal))
      return name + " is blocked by the modal window " + modal->objectName().toStdString();
  }
  QWidget *hit = top->childAt(w->mapTo(top, pos));
  if (!hit) hit = top;
  if (hit != w && !w->isAncestorOf(hit))
    return name + " is covered by " + hit->metaObject()->className() + " " + hit->objectName().toStdString();
  return {};
}

// The drive of one top-level window.
class DriveWindow {
 public:
  explicit DriveWindow(QWidget *window) : window_(window ? window->window() : nullptr) {}
  // Waits for the top-level window with the object name to show.
  static DriveWindow Shown(const QString &name, int ms = kStateMs) { return DriveWindow(WaitShown(name, ms)); }

  QWidget *Window() const { return window_.data(); }
  bool Ok() const { return !window_.isNull(); }

  // The child with the object name; a failure when there is none.
  template <class T = QWidget>
  T *Find(const QString &name) const {
    T *c = window_ ? window_->findChild<T *>(name) : nullptr;
    if (!c) ADD_FAILURE() << "no control " << name.toStdString() << " in " << WindowName();
    return c;
  }

  // A left click (or the button given) where a person aims (the middle of w; the box and
  // text of a check box or radio button), or at pos in w's coordinates.
  // Returns false, with a failure, when a person could not click there.
  static bool Click(QWidget *w, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {},
                    QPoint pos = QPoint(-1, -1)) {
    return Mouse(w, pos, [&](QWindow *win, const QPoint &p) { QTest::mouseClick(win, button, mods, p); });
  }
  bool Click(const QString &name, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
    return Click(Find(name), button, mods);
  }
  static bool DoubleClick(QWidget *w, QPoint pos = QPoint(-1, -1)) {
    return Mouse(w, pos, [](QWindow *win, const QPoint &p) { QTest::mouseDClick(win, Qt::LeftButton, {}, p); });
  }
  bool DoubleClick(const QString &name) { return DoubleClick(Find(name)); }
  // Presses the button at from, moves and releases at to (w's coordinates).
  static bool Drag(QWidget *w, QPoint from, QPoint to) {
    return Mouse(w, from, [&](QWindow *win, const QPoint &p) {
      const QPoint end = w->mapTo(w->window(), to);
      QTest::mousePress(win, Qt::LeftButton, {}, p);
      QTest::mouseMove(win, (p + end) / 2);
      QTest::mouseMove(win, end);
      QTest::mouseRelease(win, Qt::LeftButton, {}, end);
    });
  }

  // Moves the mouse over w to pos (w's coordinates), a button held by Press still held.
  static bool Move(QWidget *w, QPoint pos) {
    return Mouse(w, pos, [](QWindow *win, const QPoint &p) { QTest::mouseMove(win, p); }, false);
  }
  // A drag in steps, for checks while the button is held: Press, Move, Release.
  static bool Press(QWidget *w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    return Mouse(w, pos, [&](QWindow *win, const QPoint &p) { QTest::mousePress(win, button, {}, p); });
  }
  static bool Release(QWidget *w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    return Mouse(w, pos, [&](QWindow *win, const QPoint &p) { QTest::mouseRelease(win, button, {}, p); }, false);
  }

  // A key to whatever has the focus in the window.
  bool Key(int key, Qt::KeyboardModifiers mods = {}) {
    QWindow *win = Activated();
    if (!win) return false;
    QTest::keyClick(win, static_cast<Qt::Key>(key), mods);
    return true;
  }
  // Typed text, a key a character.
  bool Type(const QString &text) {
    for (const QChar c : text) {
      QWindow *win = Activated();
      if (!win) return false;
      QTest::sendKeyEvent(QTest::KeyAction::Click, win, KeyOf(c), c, {});
    }
    return true;
  }
  // Clicks w first (focus as a person gives it), then types.
  bool ClickAndType(const QString &name, const QString &text) { return Click(name) && Type(text); }
  // Clicks w, selects all its text (Ctrl+A) and types text over it; an empty text deletes it.
  bool ClickAndReplace(QWidget *w, const QString &text) {
    return Click(w) && Key(Qt::Key_A, Qt::ControlModifier) && (text.isEmpty() ? Key(Qt::Key_Backspace) : Type(text));
  }

  // A click (or double click) on a line of a list or table view, scrolled into sight first;
  // mods: Ctrl adds the line to a selection.
  static bool ClickRow(QAbstractItemView *view, int row, Qt::KeyboardModifiers mods = {}) {
    const QPoint at = RowPoint(view, row);
    return at.x() >= 0 && Click(view->viewport(), Qt::LeftButton, mods, at);
  }
  static bool DoubleClickRow(QAbstractItemView *view, int row) {
    const QPoint at = RowPoint(view, row);
    return at.x() >= 0 && DoubleClick(view->viewport(), at);
  }

  // Picks a line of a drop-down list as a person does: opens the list, scrolls to the line
  // and clicks it. The line by its index, or by its text.
  static bool ChooseLine(QComboBox *box, int line) {
    if (!box || line < 0 || line >= box->count()) {
      ADD_FAILURE() << "no line " << line << " in " << (box ? box->objectName().toStdString() : "(no list)");
      return false;
    }
    if (!Click(box)) return false;
    QAbstractItemView *view = box->view();
    if (!WaitUntil([&] { return view->isVisible(); }, kStateMs)) {
      ADD_FAILURE() << box->objectName().toStdString() << " did not open its list";
      return false;
    }
    const QModelIndex index = view->model()->index(line, box->modelColumn(), box->rootModelIndex());
    view->scrollTo(index);
    return Click(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center()) &&
           WaitUntil([&] { return !view->isVisible(); }, kStateMs);
  }
  static bool ChooseLine(QComboBox *box, const QString &text) {
    const int line = box ? box->findText(text) : -1;
    if (line < 0) {
      ADD_FAILURE() << "no line " << text.toStdString();
      return false;
    }
    return ChooseLine(box, line);
  }

  // Walks the menu bar: the first caption is the menu, the next ones items and submenus
  // (captions compared without '&'). Each is clicked where it is shown.
  bool ChooseMenu(std::initializer_list<QString> path) { return ChooseMenuPath(QStringList(path)); }
  // The item, through the menus that lead to it from the menu bar.
  bool ChooseAction(QAction *action) {
    if (!action) {
      ADD_FAILURE() << "no menu item to choose in " << WindowName();
      return false;
    }
    QStringList path;
    for (QAction *a = action; a;) {
      path.prepend(a->text());
      QMenu *holder = nullptr;
      bool inBar = false;
      for (QObject *o : a->associatedObjects()) {  // a menu that hangs in the bar, not a popup
        auto *m = qobject_cast<QMenu *>(o);
        inBar = inBar || qobject_cast<QMenuBar *>(o);
        if (m && !holder && !m->menuAction()->associatedObjects().isEmpty()) holder = m;
      }
      a = holder && !inBar ? holder->menuAction() : nullptr;
    }
    return ChooseMenuPath(path);
  }
  bool ChooseMenuPath(const QStringList &path) {
    if (path.isEmpty()) return false;
    QMenuBar *bar = window_ ? window_->findChild<QMenuBar *>() : nullptr;
    if (!bar) {
      ADD_FAILURE() << WindowName() << " has no menu bar";
      return false;
    }
    auto it = path.begin();
    QAction *a = FindAction(bar->actions(), *it);
    if (!a || !Click(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center())) return MenuMissing(*it);
    QMenu *menu = a->menu();
    for (++it; it != path.end(); ++it) {
      if (!menu || !WaitUntil([&] { return menu->isVisible(); }, kStateMs)) return MenuMissing(*it);
      QAction *item = FindAction(menu->actions(), *it);
      if (!item || !item->isVisible()) return MenuMissing(*it);
      if (!item->isEnabled()) {
        ADD_FAILURE() << "menu item " << it->toStdString() << " is disabled";
        menu->close();
        return false;
      }
      QMenu *next = item->menu();
      if (!Click(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center())) return false;
      menu = next;
    }
    return true;
  }

  // The window system's close (the frame's close button or the window manager).
  bool CloseByFrame() {
    if (!window_ || !window_->windowHandle()) return false;
    QCloseEvent e;
    QCoreApplication::sendEvent(window_->windowHandle(), &e);
    return true;
  }
  bool WaitGone(int ms = kStateMs) const { return wintest::WaitGone(window_, ms); }

 private:
  // fresh: the input starts with no button held (a Move or Release of a drag keeps it).
  static bool Mouse(QWidget *w, QPoint pos, const std::function<void(QWindow *, const QPoint &)> &send,
                    bool fresh = true) {
    if (!w) {
      ADD_FAILURE() << "no widget to click";
      return false;
    }
    if (pos.x() < 0) pos = AimPoint(w);
    const std::string why = WhyNotClickable(w, pos);
    if (!why.empty()) {
      ADD_FAILURE() << "a click cannot land: " << why;
      return false;
    }
    QWidget *top = w->window();
    // A person's click starts with no button held. A press whose release went to a window
    // that had gone meanwhile (an earlier test's) leaves Qt's button state stale, and the
    // next press would then never be taken as a click.
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
      if (fresh && (QGuiApplication::mouseButtons() & b)) QTest::mouseRelease(top->windowHandle(), b, {}, QPoint(0, 0));
    send(top->windowHandle(), w->mapTo(top, pos));
    return true;
  }
  static QPoint RowPoint(QAbstractItemView *view, int row) {
    const QModelIndex index = view && view->model() ? view->model()->index(row, 0, view->rootIndex()) : QModelIndex();
    if (!index.isValid()) {
      ADD_FAILURE() << "no line " << row << " in " << (view ? view->objectName().toStdString() : "(no list)");
      return QPoint(-1, -1);
    }
    // A list filled anew lays its rows out later: scroll again until the row lies in the view.
    // A row wider than the view is clicked in the part a person sees.
    QPoint at;
    WaitUntil(
        [&] {
          view->scrollTo(index);
          const QRect seen = view->visualRect(index).intersected(view->viewport()->rect());
          at = seen.isEmpty() ? view->visualRect(index).center() : seen.center();
          return !seen.isEmpty();
        },
        kStateMs);
    return at;
  }
  // Where a person clicks: the middle, but on a check box or radio button its box and text
  // (the rest of a wide one takes no click).
  static QPoint AimPoint(QWidget *w) {
    QStyle::SubElement area = QStyle::SE_CustomBase;
    QStyleOptionButton opt;
    if (auto *c = qobject_cast<QCheckBox *>(w)) {
      opt.initFrom(c);
      opt.text = c->text();
      area = QStyle::SE_CheckBoxClickRect;
    } else if (auto *r = qobject_cast<QRadioButton *>(w)) {
      opt.initFrom(r);
      opt.text = r->text();
      area = QStyle::SE_RadioButtonClickRect;
    }
    if (area == QStyle::SE_CustomBase) return w->rect().center();
    const QRect hit = w->style()->subElementRect(area, &opt, w) & w->rect();
    return hit.isEmpty() ? w->rect().center() : hit.center();
  }
  QWindow *Activated() {
    if (!window_ || !window_->isVisible() || !window_->windowHandle()) {
      ADD_FAILURE() << "no shown window to type into";
      return nullptr;
    }
    if (QApplication::activeWindow() != window_) {
      window_->activateWindow();
      (void)QTest::qWaitForWindowActive(window_.data(), 1000);
    }
    return window_->windowHandle();
  }
  static Qt::Key KeyOf(QChar c) {
    const ushort u = c.toUpper().unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ') return static_cast<Qt::Key>(u);
    return Qt::Key_unknown;
  }
  static QString Plain(QString s) { return s.remove('&'); }
  static QAction *FindAction(const QList<QAction *> &actions, const QString &caption) {
    for (QAction *a : actions)
      if (Plain(a->text()) == Plain(caption)) return a;
    return nullptr;
  }
  bool MenuMissing(const QString &caption) const {
    ADD_FAILURE() << "no menu entry " << caption.toStdString() << " in " << WindowName();
    return false;
  }
  std::string WindowName() const { return window_ ? window_->objectName().toStdString() : "(no window)"; }

  QPointer<QWidget> window_;
};

// Shows windows as a desktop does. There the window manager activates a window only once it
// is up, so a dialog shows inactive and gives its focus widget a tab focus first (a line edit
// then selects its text); the activation follows. The offscreen platform activates a window
// while it shows, which skips that focus. While this lives, top-level windows with the object
// name lose the activation they got while showing and get it back once they are up.
class ActivatedAfterShow : public QObject {
 public:
  explicit ActivatedAfterShow(const char *name) : name_(name) { qApp->installEventFilter(this); }
  ~ActivatedAfterShow() override { qApp->removeEventFilter(this); }
  // How many windows were shown this way.
  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() != QEvent::Expose) return false;
    auto *handle = qobject_cast<QWindow *>(watched);
    if (!handle || !handle->isExposed()) return false;
    QWidget *w = QApplication::activeWindow();
    if (!w || w->windowHandle() != handle || w->objectName() != name_ || shown_.contains(w)) return false;
    shown_.append(w);
    ++count_;
    QApplication::setActiveWindow(nullptr);
    // The activation comes back ahead of what the show itself queued (a line edit checks
    // after an activation whether it still has the focus, and drops its selection if not).
    pending_ = w;
    QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
    return false;
  }
  bool event(QEvent *e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    if (pending_ && pending_->isVisible()) QApplication::setActiveWindow(pending_);
    pending_ = nullptr;
    return true;
  }

 private:
  QString name_;
  QList<QPointer<QWidget>> shown_;
  QPointer<QWidget> pending_;
  int count_ = 0;
};

}  // namespace wintest
