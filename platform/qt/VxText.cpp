#include "platform/qt/VxText.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QValidator>
#include <QWidget>
#include <QWindow>

#include "support/HSmes3.h"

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

namespace {
bool Win1252Byte(char16_t u, char &b) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    b = static_cast<char>(u);
    return true;
  }
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == u) {
      b = static_cast<char>(0x80 + i);
      return true;
    }
  return false;
}
}  // namespace

std::string ToWin1252(const QString &text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (QChar qc : text) {
    char b = '?';
    Win1252Byte(qc.unicode(), b);
    out.push_back(b);
  }
  return out;
}

QStringList MissingFromWin1252(const QString &text) {
  QStringList missing;
  for (qsizetype i = 0; i < text.size(); ++i) {
    char b;
    if (Win1252Byte(text[i].unicode(), b)) continue;
    // a character beyond 16 bits is named whole, not as its two halves
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    QString c = text.mid(i, n);
    // a lone combining accent is named on a dotted circle, as charts show it
    if (n == 1 && text[i].isMark()) c.prepend(QChar(0x25CC));
    if (!missing.contains(c)) missing.push_back(c);
    i += n - 1;
  }
  return missing;
}

QString Composed(const QString &text) {
  for (QChar c : text)
    if (c.unicode() >= 0x300) return text.normalized(QString::NormalizationForm_C);
  return text;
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

namespace {

QPointer<QLabel> notice;
// The edit the notice speaks of, and every character it names: a run typed or pasted on in
// the same edit while it is up adds to them, so none refused goes unnamed.
QPointer<QWidget> noticeEdit;
QStringList noticeNamed;

// A short notice beside the widget, naming the characters not taken. It takes neither the
// keyboard nor clicks, and typing on does not hide it.
void TellNotTaken(QWidget *w, const QStringList &missing) {
  // the notice belongs to the window it speaks for, and goes with it
  if (notice && notice->parentWidget() != w->window()) delete notice;
  if (!notice || !notice->isVisible() || noticeEdit != w) noticeNamed.clear();
  noticeEdit = w;
  for (const QString &c : missing)
    if (!noticeNamed.contains(c)) noticeNamed.push_back(c);
  if (!notice) {
    notice = new QLabel(w->window());
    notice->setObjectName(QStringLiteral("Win1252Notice"));
    notice->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    notice->setAttribute(Qt::WA_ShowWithoutActivating);
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice->setForegroundRole(QPalette::ToolTipText);
    notice->setBackgroundRole(QPalette::ToolTipBase);
    notice->setAutoFillBackground(true);
    notice->setFrameStyle(QFrame::Box | QFrame::Plain);
    notice->setMargin(4);
    auto *timer = new QTimer(notice);
    timer->setObjectName(QStringLiteral("hide"));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, notice, &QWidget::hide);
  }
  notice->setText(FromWin1252(MsgText(2015)) + QLatin1Char(' ') + noticeNamed.join(QLatin1Char(' ')));
  notice->adjustSize();
  QPoint at = w->mapToGlobal(QPoint(0, w->height() + 2));
  if (const QScreen *screen = w->screen()) {
    const QRect room = screen->availableGeometry();
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - notice->width())));
    if (at.y() + notice->height() > room.bottom()) at.setY(w->mapToGlobal(QPoint(0, 0)).y() - notice->height() - 2);
  }
  notice->move(at);
  notice->show();
  notice->raise();
  // Clicks go through to what lies under it (the next field, a button). Asked anew after each
  // show: under X11 the window takes clicks again once it was shown or resized.
  if (QWindow *window = notice->windowHandle()) {
    window->setFlag(Qt::WindowTransparentForInput, false);
    window->setFlag(Qt::WindowTransparentForInput, true);
  }
  notice->findChild<QTimer *>(QStringLiteral("hide"))->start(6000);
  QApplication::beep();
}

// A line edit takes a change only when the whole text then has a byte for every character.
class Win1252Validator : public QValidator {
 public:
  explicit Win1252Validator(QLineEdit *edit) : QValidator(edit) {
    connect(edit, &QLineEdit::inputRejected, this, [this, edit] {
      if (refused_.isEmpty()) return;  // refused for another reason (its length)
      TellNotTaken(edit, refused_);
      refused_.clear();
    });
  }
  State validate(QString &input, int &pos) const override {
    const QString composed = Composed(input);
    refused_ = MissingFromWin1252(composed);
    if (!refused_.isEmpty()) return Invalid;
    if (composed != input) {
      pos = std::min(Composed(input.left(pos)).size(), composed.size());
      input = composed;
    }
    return Acceptable;
  }

 private:
  mutable QStringList refused_;
};

// Qt's own file, font and colour boxes show names of the file system and the font list,
// which pass on as they are (file names have their own border); their edits are left alone.
bool InQtChooser(const QWidget *w) {
  for (const QWidget *p = w; p; p = p->parentWidget())
    if (qobject_cast<const QFileDialog *>(p) || qobject_cast<const QFontDialog *>(p) ||
        qobject_cast<const QColorDialog *>(p))
      return true;
  return false;
}

bool ReadOnly(const QWidget *w) {
  if (auto *m = qobject_cast<const QPlainTextEdit *>(w)) return m->isReadOnly();
  if (auto *t = qobject_cast<const QTextEdit *>(w)) return t->isReadOnly();
  return true;
}

// The text edit (plain or rich) that watched is, or whose viewport it is; null for others.
QAbstractScrollArea *TextEditOf(QObject *watched) {
  auto *w = qobject_cast<QWidget *>(watched);
  if (!w) return nullptr;
  for (QWidget *c : {w, w->parentWidget()})
    if (c && (qobject_cast<QPlainTextEdit *>(c) || qobject_cast<QTextEdit *>(c))) {
      if ((c != w && static_cast<QAbstractScrollArea *>(c)->viewport() != w) || ReadOnly(c) || InQtChooser(c))
        return nullptr;
      return static_cast<QAbstractScrollArea *>(c);
    }
  return nullptr;
}

QTextCursor CursorOf(QAbstractScrollArea *e) {
  if (auto *m = qobject_cast<QPlainTextEdit *>(e)) return m->textCursor();
  return static_cast<QTextEdit *>(e)->textCursor();
}
void SetCursorOf(QAbstractScrollArea *e, const QTextCursor &c) {
  if (auto *m = qobject_cast<QPlainTextEdit *>(e)) m->setTextCursor(c);
  else static_cast<QTextEdit *>(e)->setTextCursor(c);
}
QTextCursor CursorAt(QAbstractScrollArea *e, QPoint viewportPos) {
  if (auto *m = qobject_cast<QPlainTextEdit *>(e)) return m->cursorForPosition(viewportPos);
  return static_cast<QTextEdit *>(e)->cursorForPosition(viewportPos);
}

// Text coming into a text edit at cursor (replacing its selection). True when it was dealt
// with here: refused with the notice, or put in joined with its accents. False lets the edit
// take it as it is: every character has its byte.
bool Insert(QAbstractScrollArea *e, QTextCursor cursor, const QString &text, bool joinWithBefore) {
  if (text.isEmpty() || MissingFromWin1252(text).isEmpty()) return false;
  // an accent typed after its letter joins it
  QString before;
  if (joinWithBefore && !cursor.hasSelection() && cursor.position() > cursor.block().position()) {
    const QString block = cursor.block().text();
    before = block.mid(cursor.position() - cursor.block().position() - 1, 1);
  }
  const QString composed = Composed(before + text);
  const QStringList missing = MissingFromWin1252(composed);
  if (!missing.isEmpty()) {
    TellNotTaken(e, missing);
    return true;
  }
  cursor.beginEditBlock();
  if (!before.isEmpty()) cursor.deletePreviousChar();
  cursor.insertText(composed);
  cursor.endEditBlock();
  SetCursorOf(e, cursor);
  return true;
}

QString ClipboardText(QClipboard::Mode mode) {
  const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
  return data && data->hasText() ? data->text() : QString();
}

// The Paste of an edit's standard menu: by its name, else by the Paste keys its text shows.
QAction *PasteOf(const QMenu *menu) {
  const QString keys = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
  for (QAction *a : menu->actions())
    if (a->objectName() == QStringLiteral("edit-paste") || (!keys.isEmpty() && a->text().endsWith(keys))) return a;
  return nullptr;
}

class Win1252Guard : public QObject {
 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
      case QEvent::Hide:
        // the notice speaks of a field of its window: it goes when the window goes
        if (notice && watched == notice->parentWidget()) notice->hide();
        break;
      case QEvent::Polish:
        if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && !edit->validator() && !InQtChooser(edit))
          edit->setValidator(new Win1252Validator(edit));
        break;
      case QEvent::KeyPress: {
        auto *e = TextEditOf(watched);
        if (!e || e != watched) break;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
          if (Insert(e, CursorOf(e), ClipboardText(QClipboard::Clipboard), false)) return true;
        } else if (Insert(e, CursorOf(e), key->text(), true)) {
          return true;
        }
        break;
      }
      case QEvent::InputMethod: {
        auto *e = TextEditOf(watched);
        auto *im = static_cast<QInputMethodEvent *>(event);
        if (e && Insert(e, CursorOf(e), im->commitString(), true)) {
          QInputMethodEvent none;  // ends the composition with nothing put in
          QCoreApplication::sendEvent(watched, &none);
          return true;
        }
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto *e = TextEditOf(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (e && e != watched && mouse->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
            Insert(e, CursorAt(e, mouse->position().toPoint()), ClipboardText(QClipboard::Selection), false))
          return true;
        break;
      }
      case QEvent::Drop: {
        auto *e = TextEditOf(watched);
        auto *drop = static_cast<QDropEvent *>(event);
        if (e && e != watched && drop->mimeData()->hasText() &&
            Insert(e, CursorAt(e, drop->position().toPoint()), drop->mimeData()->text(), false)) {
          drop->setDropAction(Qt::IgnoreAction);
          drop->accept();
          return true;
        }
        break;
      }
      case QEvent::ContextMenu: {
        // the menu's Paste calls the edit directly: when the clipboard holds such characters,
        // its Paste is led through here too
        auto *e = TextEditOf(watched);
        const QString text = ClipboardText(QClipboard::Clipboard);
        if (!e || e->contextMenuPolicy() != Qt::DefaultContextMenu || MissingFromWin1252(text).isEmpty()) break;
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        QMenu *menu = nullptr;
        if (auto *m = qobject_cast<QPlainTextEdit *>(e)) menu = m->createStandardContextMenu(menuEvent->pos());
        else menu = static_cast<QTextEdit *>(e)->createStandardContextMenu(menuEvent->pos());
        if (!menu) break;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (QAction *paste = PasteOf(menu)) {
          paste->disconnect();
          QPointer<QAbstractScrollArea> target(e);
          QObject::connect(paste, &QAction::triggered, e, [target] {
            if (target && !Insert(target, CursorOf(target), ClipboardText(QClipboard::Clipboard), false))
              CursorOf(target).insertText(ClipboardText(QClipboard::Clipboard));
          });
        }
        menu->popup(menuEvent->globalPos());
        return true;
      }
      default:
        break;
    }
    return false;
  }
};

}  // namespace

void KeepInputWin1252() {
  static QPointer<Win1252Guard> guard;
  if (guard || !QCoreApplication::instance()) return;
  guard = new Win1252Guard;
  guard->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(guard);
}

QWidget *Win1252Notice() { return notice; }

Q_COREAPP_STARTUP_FUNCTION(KeepInputWin1252)
