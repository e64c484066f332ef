// Characters typed or pasted into the windows, with and without a Windows-1252 byte, and
// what must then be shown and given on: typed, each character is taken or not on its own;
// a paste is taken whole or not at all. An accent typed after its letter joins it.
#pragma once
#include <QApplication>
#include <QClipboard>
#include <QString>
#include <QTest>
#include <QWindow>

#include <string>

#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"

namespace vxtyped {

struct CharRow {
  const char *name;
  QString in;                 // typed (a key a character, an accent a key of its own) or pasted
  QString typed, pasted;      // shown between "a" and "b" afterwards
  QString typedNamed, pastedNamed;  // what the notice names; empty: nothing refused
};

inline const CharRow kRows[] = {
    {"L with stroke", QString::fromUtf8("Ł"), "", "", QString::fromUtf8("Ł"), QString::fromUtf8("Ł")},
    {"z with caron", QString::fromUtf8("ž"), QString::fromUtf8("ž"), QString::fromUtf8("ž"), "", ""},
    {"euro", QString::fromUtf8("€"), QString::fromUtf8("€"), QString::fromUtf8("€"), "", ""},
    {"emoji", QString::fromUtf8("😀"), "", "", QString::fromUtf8("😀"), QString::fromUtf8("😀")},
    {"e and combining acute", QString::fromUtf8("e\u0301"), QString::fromUtf8("é"), QString::fromUtf8("é"), "", ""},
    {"CJK", QString::fromUtf8("中"), "", "", QString::fromUtf8("中"), QString::fromUtf8("中")},
    {"a word with two", QString::fromUtf8("Łódź"), QString::fromUtf8("ód"), "", QString::fromUtf8("Ł ź"),
     QString::fromUtf8("Ł ź")},
};

// What the row shows between "a" and "b", typed or pasted.
inline QString Shown(const CharRow &r, bool pasted) { return "a" + (pasted ? r.pasted : r.typed) + "b"; }
// The same in the tables' code page 437, as the system's own table turns it.
inline std::string InOem(const QString &shown) { return TranslatedCopy(ToWin1252(shown), kAnsiToOem); }

// A character at a time to the focus widget of window, as a keyboard gives it: one beyond 16
// bits in one key.
inline void TypeChars(QWindow *window, const QString &text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    QTest::sendKeyEvent(QTest::KeyAction::Click, window, Qt::Key_unknown, text.mid(i, n), {});
    i += n - 1;
  }
}

// "a", the row's text typed or pasted (Ctrl+V), then "b".
inline void Enter(QWindow *window, const CharRow &r, bool pasted) {
  TypeChars(window, "a");
  if (pasted) {
    QGuiApplication::clipboard()->setText(r.in);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
  } else {
    TypeChars(window, r.in);
  }
  TypeChars(window, "b");
}

// Whether the notice is up and names these characters, and no others (after message 2015).
inline bool NoticeNames(const QString &named) {
  QWidget *n = Win1252Notice();
  return n && n->isVisible() && n->property("text").toString() == FromWin1252(MsgText(2015)) + " " + named;
}
inline void HideNotice() {
  if (QWidget *n = Win1252Notice()) n->hide();
}

}  // namespace vxtyped
