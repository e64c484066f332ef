#include "platform/qt/VxHistoryList.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace {

bool IsEnter(const QKeyEvent &k) { return k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter; }

bool MovesInTheList(const QKeyEvent &k) {
  switch (k.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return !(k.modifiers() & Qt::AltModifier);  // Alt+Down closes the list
    default:
      return false;
  }
}

bool Printable(const QKeyEvent &k) {
  if (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString t = k.text();
  if (t.isEmpty()) return false;
  for (const QChar c : t)
    if (!c.isPrint()) return false;
  return true;
}

class LineOwnsTyping : public QObject {
 public:
  explicit LineOwnsTyping(QComboBox *combo) : QObject(combo), combo_(combo) {
    QAbstractItemView *view = combo->view();  // makes the list's window
    container_ = view->window();
    for (QObject *o : {static_cast<QObject *>(container_.data()), static_cast<QObject *>(view),
                       static_cast<QObject *>(view->viewport())})
      o->installEventFilter(this);  // after the combo's own filter: this one sees the keys first
  }

 protected:
  bool eventFilter(QObject *obj, QEvent *e) override {
    const QEvent::Type t = e->type();
    if (t == QEvent::Show && obj == container_) {
      moved_ = false;
      openedAt_ = QCursor::pos();
      return false;
    }
    if (t == QEvent::MouseMove) {
      // A list opened under the resting pointer is no move of the person.
      if (static_cast<QMouseEvent *>(e)->globalPosition().toPoint() != openedAt_) moved_ = true;
      return false;
    }
    if ((t != QEvent::KeyPress && t != QEvent::ShortcutOverride) || !combo_->view()->isVisible()) return false;
    const auto &k = *static_cast<QKeyEvent *>(e);
    if (IsEnter(k)) {
      if (moved_) return false;  // the line moved to is chosen
      // Nothing chosen: the key closes the list and is used up (Qt chose at the offer).
      if (t == QEvent::KeyPress) combo_->hidePopup();
      e->accept();
      return true;
    }
    if (t != QEvent::KeyPress) return false;
    if (MovesInTheList(k)) {
      moved_ = true;
      return false;
    }
    if (!Printable(k)) return false;
    QPointer<QComboBox> combo(combo_);
    combo_->hidePopup();
    if (combo && combo->lineEdit()) combo->lineEdit()->insert(k.text());
    return true;
  }

 private:
  QComboBox *combo_;
  QPointer<QWidget> container_;
  bool moved_ = false;
  QPoint openedAt_;
};

}  // namespace

void TypingGoesToTheLine(QComboBox *combo) {
  if (combo && combo->isEditable()) new LineOwnsTyping(combo);
}
