#include "platform/qt/VxMenuBar.h"

#include <QAction>
#include <QKeySequence>
#include <QShortcutEvent>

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
  item->trigger();  // a disabled item ignores it
  return true;
}
