#include "platform/qt/VxHistoryList.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace {

bool IsEnter(const QKeyEvent &k) { return k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter; }

bool Printable(const QKeyEvent &k) {
  if (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString t = k.text();
  if (t.isEmpty()) return false;
  for (const QChar c : t)
    if (!c.isPrint()) return false;
  return true;
}

// An input the person gives the open list: a key, the wheel, the pointer moved or pressed. A list
// opened under the resting pointer gets no move from the person there.
bool ByThePerson(const QEvent &e, const QPoint &openedAt) {
  switch (e.type()) {
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return true;
    case QEvent::MouseMove:
      return static_cast<const QMouseEvent &>(e).globalPosition().toPoint() != openedAt;
    default:
      return false;
  }
}

class LineOwnsTyping : public QObject {
 public:
  explicit LineOwnsTyping(QComboBox *combo) : QObject(combo), combo_(combo) {
    QAbstractItemView *view = combo->view();  // makes the list's window
    container_ = view->window();
    for (QObject *o : {static_cast<QObject *>(container_.data()), static_cast<QObject *>(view),
                       static_cast<QObject *>(view->viewport())})
      o->installEventFilter(this);  // after the combo's own filter: this one sees the keys first
    combo->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *obj, QEvent *e) override {
    // The box's list goes after the box itself: events sent to its parts while the box is
    // taken down are no input.
    if (!qobject_cast<QComboBox *>(parent())) return false;
    const QEvent::Type t = e->type();
    if (obj == combo_) {
      // The wheel over the input line with the list closed would put an earlier line in place
      // of the one typed (or of the empty line) for Enter to run: the line keeps what was typed.
      if (t == QEvent::Wheel) return !combo_->view()->isVisible();
      // Keys given to the box itself while its list is open (the keys typed on while a command
      // ran come after it to the input line, and an Enter among them may have opened the list)
      // are keys to the list, as keys typed now are: the rest of the line goes into the input
      // line and its Enter runs it, never a line the list found.
      if ((t == QEvent::KeyPress || t == QEvent::KeyRelease) && combo_->view()->isVisible()) {
        chose_ = false;
        QPointer<QComboBox> combo(combo_);
        QCoreApplication::sendEvent(combo_->view(), e);
        // Enter on a line moved to put that line into the input line and closed the list: it
        // goes on to the window, which runs the line, as Enter typed on the list does.
        const bool run = combo && chose_ && t == QEvent::KeyPress && !combo->view()->isVisible();
        chose_ = false;
        return !run;
      }
      return false;
    }
    if (t == QEvent::Show && obj == container_) {
      // No earlier line is current at rest: the list opens on its first line, the newest.
      if (HighlightedRow() < 0 && combo_->count() > 0)
        combo_->view()->setCurrentIndex(combo_->model()->index(0, combo_->modelColumn(), combo_->rootModelIndex()));
      moved_ = false;
      watching_ = false;
      touched_ = false;
      openedRow_ = HighlightedRow();
      openedAt_ = QCursor::pos();
      return false;
    }
    // What the last input of the person did to the highlight is known once the next event comes.
    Settle();
    if (ByThePerson(*e, openedAt_)) {
      rowBefore_ = HighlightedRow();
      // The line the person saw highlighted before the first input: the list opened on it.
      if (!touched_) openedRow_ = rowBefore_;
      touched_ = true;
      watching_ = true;
    }
    if ((t != QEvent::KeyPress && t != QEvent::ShortcutOverride) || !combo_->view()->isVisible()) return false;
    const auto &k = *static_cast<QKeyEvent *>(e);
    if (IsEnter(k)) {
      watching_ = false;
      // A line moved to is chosen. Back on the line the list opened on (Down then Up, the
      // pointer off it and back) the list looks as it opened: that chooses nothing.
      if (moved_ && HighlightedRow() != openedRow_) {
        chose_ = true;
        return false;
      }
      // Nothing chosen: the key closes the list and is used up (Qt chose at the offer).
      if (t == QEvent::KeyPress) combo_->hidePopup();
      e->accept();
      return true;
    }
    if (t != QEvent::KeyPress || !Printable(k)) return false;
    watching_ = false;
    QPointer<QComboBox> combo(combo_);
    combo_->hidePopup();
    if (combo && combo->lineEdit()) combo->lineEdit()->insert(k.text());
    return true;
  }

 private:
  int HighlightedRow() const { return combo_->view()->currentIndex().row(); }
  // A move counts only where it changed the highlighted line: Up on the first line, Home on the
  // line already highlighted or the pointer nudged within its line chose nothing.
  void Settle() {
    if (watching_ && HighlightedRow() != rowBefore_) moved_ = true;
    watching_ = false;
  }

  QComboBox *combo_;
  QPointer<QWidget> container_;
  bool moved_ = false;
  bool watching_ = false;  // an input of the person is on its way: rowBefore_ is the line before it
  int rowBefore_ = -1;
  bool touched_ = false;  // the person has given the open list an input
  int openedRow_ = -1;
  QPoint openedAt_;
  bool chose_ = false;  // the Enter just given to the list chose the line highlighted
};

}  // namespace

void TypingGoesToTheLine(QComboBox *combo) {
  if (combo && combo->isEditable()) new LineOwnsTyping(combo);
}
