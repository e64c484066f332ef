#include "platform/qt/VxText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {
// 0x80..0x9F; the unassigned bytes keep their own value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

char16_t Win1252ToUnicode(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
  return c;
}

QString FromWin1252(const std::string &text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (unsigned char c : text) out.append(QChar(Win1252ToUnicode(c)));
  return out;
}

std::string ToWin1252(const QString &text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (QChar qc : text) {
    char16_t u = qc.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out.push_back(static_cast<char>(u));
      continue;
    }
    char b = '?';
    for (int i = 0; i < 32; ++i)
      if (kHigh[i] == u) {
        b = static_cast<char>(0x80 + i);
        break;
      }
    out.push_back(b);
  }
  return out;
}

void SetText(QWidget *w, const std::string &text) {
  if (!w) return;
  QString s = FromWin1252(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (auto *l = qobject_cast<QLabel *>(w)) l->setText(s);
  else if (auto *b = qobject_cast<QAbstractButton *>(w)) b->setText(s);
  else if (auto *e = qobject_cast<QLineEdit *>(w)) e->setText(s);
  else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) m->setPlainText(s);
  else if (auto *t = qobject_cast<QTextEdit *>(w)) t->setPlainText(s);
  else w->setWindowTitle(s);
}

std::string GetText(const QWidget *w) {
  if (!w) return {};
  if (auto *l = qobject_cast<const QLabel *>(w)) return ToWin1252(l->text());
  if (auto *b = qobject_cast<const QAbstractButton *>(w)) return ToWin1252(b->text());
  if (auto *e = qobject_cast<const QLineEdit *>(w)) return ToWin1252(e->text());
  if (auto *m = qobject_cast<const QPlainTextEdit *>(w)) return ToWin1252(m->toPlainText());
  if (auto *t = qobject_cast<const QTextEdit *>(w)) return ToWin1252(t->toPlainText());
  return ToWin1252(w->windowTitle());
}
