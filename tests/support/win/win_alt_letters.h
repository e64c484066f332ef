// The Alt letters a window offers: each letter must press one control only.
#pragma once
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QStringList>
#include <QTabBar>
#include <QWidget>
#include <map>

namespace wintest {

// The letter after a single '&' of a caption (upper case), or none.
inline QChar AltLetter(const QString &text) {
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toUpper();
  }
  return {};
}

// The Alt letters of what a person sees in the window: letter -> the controls (or tabs and
// menus) that carry it.
inline std::map<QChar, QStringList> AltLetters(QWidget *top) {
  std::map<QChar, QStringList> letters;
  const auto note = [&](const QString &text, const QString &who) {
    const QChar k = AltLetter(text);
    if (!k.isNull()) letters[k].append(who + " \"" + text + "\"");
  };
  for (QWidget *c : top->findChildren<QWidget *>()) {
    if (c->window() != top || !c->isVisible()) continue;
    if (auto *b = qobject_cast<QAbstractButton *>(c)) note(b->text(), c->objectName());
    else if (auto *l = qobject_cast<QLabel *>(c); l && l->buddy()) note(l->text(), c->objectName());
    else if (auto *g = qobject_cast<QGroupBox *>(c)) note(g->title(), c->objectName());
    else if (auto *t = qobject_cast<QTabBar *>(c))
      for (int i = 0; i < t->count(); ++i) note(t->tabText(i), "tab " + QString::number(i));
    else if (auto *m = qobject_cast<QMenuBar *>(c))
      for (QAction *a : m->actions()) note(a->text(), "menu");
  }
  return letters;
}

}  // namespace wintest
