#include "platform/qt/VxMenuBar.h"

#include "platform/qt/VxKeyHold.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QShortcutEvent>
#include <QStyleOptionMenuItem>

TMenuBar::TMenuBar(QWidget *parent) : QMenuBar(parent) {}

bool TMenuBar::MenuOpen() const {
  for (QAction *a : actions())
    if (a->menu() && a->menu()->isVisible()) return true;
  return false;
}

bool TMenuBar::HoldsKeys() const {
  if (!isVisible()) return false;
  if (MenuOpen()) return true;
  // In keyboard mode an item is always lit; a focus left over with nothing lit (a dialog an
  // item opened gives the focus back to the bar) holds no keys.
  QAction *lit = activeAction();
  if (!lit) return false;
  if (hasFocus()) return true;
  return lit == litByArrows_ && !lit->menu() && window()->isActiveWindow();
}

bool TMenuBar::TakeKey(QKeyEvent *e) {
  if (e->type() != QEvent::KeyPress) return false;
  QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                 e->nativeModifiers(), e->text(), e->isAutoRepeat(), e->count());
  QApplication::sendEvent(this, &copy);
  return true;
}

void TMenuBar::LeaveKeyboardMode() {
  // Esc is how the bar is left by a person: the highlight goes out, the keyboard goes back to
  // where it was.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QMenuBar::keyPressEvent(&esc);
}

void TMenuBar::LetKeysGo() {
  const bool in = activeAction() || hasFocus();
  litByArrows_ = nullptr;
  if (in && !MenuOpen()) LeaveKeyboardMode();
}

void TMenuBar::AltPressed(quint64 time) {
  altDown_ = true;
  altDragged_ = false;
  altPressedAt_ = time;
}

void TMenuBar::AltReleased(quint64 time) {
  // A click the window manager took with Alt (a raise) moves nothing and reaches no window of the
  // program: only the server's own report of the button tells.
  const bool dragged = altDown_ && (altDragged_ || keyhold::ButtonPressedBetween(altPressedAt_, time));
  altDown_ = altDragged_ = false;
  if (dragged && hasFocus() && !MenuOpen()) LeaveKeyboardMode();
}

void TMenuBar::keyPressEvent(QKeyEvent *e) {
  QMenuBar::keyPressEvent(e);
  QAction *lit = activeAction();
  const int k = e->key();
  const bool along = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Tab || k == Qt::Key_Backtab;
  if (!lit || lit->menu()) litByArrows_ = nullptr;
  else if (along && e->isAccepted()) litByArrows_ = lit;
}

void TMenuBar::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const {
  QMenuBar::initStyleOption(option, action);
  // The style lights an item of the bar only while its menu is open: after a tap of Alt the bar
  // would take the arrows with nothing shown. The item that has the keys is shown lit.
  if (action && action == activeAction() && HoldsKeys()) option->state |= QStyle::State_Sunken;
}

bool TMenuBar::eventFilter(QObject *o, QEvent *e) {
  // The bar watches its window (Qt's own filter): moved or resized with Alt held. An Alt whose
  // release the window manager kept goes stale harmlessly: the next press starts afresh.
  if (altDown_ && o == window() && (e->type() == QEvent::Move || e->type() == QEvent::Resize) &&
      window()->isVisible())
    altDragged_ = true;
  return QMenuBar::eventFilter(o, e);
}

bool TMenuBar::event(QEvent *e) {
  if (e->type() != QEvent::Shortcut) return QMenuBar::event(e);
  // Qt's menu bar takes an item chosen by its letter as an open menu until some 100 ms after
  // the item's handler returned. A dialog the item shows has gone by then: the pointer that
  // comes onto another menu in that time opens it unasked, and the click on it closes it again.
  const auto *key = static_cast<QShortcutEvent *>(e);
  QAction *item = nullptr;
  int matches = 0;
  for (QAction *a : actions())
    if (!a->isSeparator() && QKeySequence::mnemonic(a->text()) == key->key()) {
      ++matches;
      item = a;
    }
  if (matches != 1 || item->menu() || key->isAmbiguous()) return QMenuBar::event(e);
  litByArrows_ = nullptr;
  item->trigger();  // a disabled item ignores it
  return true;
}
