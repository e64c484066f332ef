#include "platform/qt/VxForm.h"

#include <algorithm>

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "platform/os/osend.h"
#include "platform/qt/VxEdits.h"
#include "platform/qt/VxFonts.h"
#include "platform/qt/VxKeyHold.h"
#include "platform/qt/VxMenuBar.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxText.h"

TForm::TForm(QWidget *owner, const char *className) : QDialog(nullptr), owner_(owner) {
  setObjectName(QString::fromLatin1(className));
  move(0, 0);  // a placed form: Qt must not centre it on its own
  if (owner) connect(owner, &QObject::destroyed, this, [this] { OwnerGone(); });
  Watch(this);
  keyhold::Install();
}

TForm::~TForm() {
  if (modalLoop_) modalLoop_->exit();
}

// The form's event filter sees the events of its own controls, also of those made later;
// windows of their own inside it (boxes, popups) are not the form's.
void TForm::Watch(QWidget *w) {
  w->installEventFilter(this);
  for (QObject *c : w->children())
    if (c->isWidgetType() && !static_cast<QWidget *>(c)->isWindow()) Watch(static_cast<QWidget *>(c));
}

void TForm::OwnerGone() {
  owner_ = nullptr;
  if (inModal_) {
    freeAfterModal_ = true;
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    EndModal();
    return;
  }
  if (busy_ > 0) {
    hide();
    freeWhenIdle_ = true;
    return;
  }
  delete this;  // a job that writes into the window sees it gone at once
}

TForm::Busy::Busy(TForm *f) : form_(f) {
  if (form_) ++form_->busy_;
}

TForm::Busy::~Busy() {
  if (!form_ || --form_->busy_ > 0 || !form_->freeWhenIdle_) return;
  form_->deleteLater();  // runs once the handler under this guard has returned
}

void TForm::SetCaption(const std::string &text) { setWindowTitle(FromWin1252(text)); }
std::string TForm::Caption() const { return ToWin1252(windowTitle()); }

namespace {

// The key that closes a box and goes on in the next line: a character. A blank presses the
// box's button as it always does (no command begins with one); blanks after the first
// character go on with it.
bool StartsTypingOn(const QKeyEvent *e) { return TypesCharacter(e) && e->text() != QStringLiteral(" "); }

// The box closed on typing on (now, or once its modal run is over): the line's window gets
// the keyboard at once.
void KeyboardBackAfter(QWidget *box, QWidget *line) {
  if (!line) return;
  if (!box->isVisible()) return keyhold::KeyboardBackTo(line);
  QTimer::singleShot(0, line, [line] { keyhold::KeyboardBackTo(line); });
}

// Once typing on has begun, the keys of the line go on too while the box is still closing:
// blanks, Enter, Backspace and Tab.
bool GoesOnTyping(const QKeyEvent *e, const QWidget *line) {
  if (!line) return false;
  if (StartsTypingOn(e)) return true;
  if (!keyhold::TypingOnInto(line)) return false;
  if (TypesCharacter(e)) return true;
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Tab: return true;
    default: return false;
  }
}

constexpr const char *kTakesNoEnter = "vxTakesNoEnter";
constexpr const char *kSelectAtRelease = "vxSelectAtRelease";
constexpr const char *kEntryText = "vxEntryText";  // a line edit's text when the person entered it
// A line edit that has the focus the window gave it when it came up: the person's first click
// in it enters it, as a click into any other edit does.
constexpr const char *kClickEnters = "vxClickEnters";
// A form shown, the focus it gives its first control as it comes up still to come.
constexpr const char *kOpeningFocus = "vxOpeningFocus";
constexpr const char *kEverShown = "vxEverShown";

// The edit whose text a click on obj lands in: the edit itself, or the edit whose viewport it is.
QWidget *EditClicked(QObject *obj) {
  if (qobject_cast<QLineEdit *>(obj)) return static_cast<QWidget *>(obj);
  auto *w = qobject_cast<QWidget *>(obj);
  auto *area = w ? qobject_cast<QPlainTextEdit *>(w->parentWidget()) : nullptr;
  return area && area->viewport() == w ? area : nullptr;
}

bool HasSelection(const QWidget *edit) {
  if (auto *l = qobject_cast<const QLineEdit *>(edit)) return l->hasSelectedText();
  if (auto *m = qobject_cast<const QPlainTextEdit *>(edit)) return m->textCursor().hasSelection();
  return false;
}

// A line edit holding a value; the edit line of a combo box holds a choice or a history.
bool SelectsOnClick(QObject *obj) {
  auto *l = qobject_cast<QLineEdit *>(obj);
  return l && !qobject_cast<QComboBox *>(l->parentWidget());
}

}  // namespace

int TForm::ShowModal() {
  if (inModal_) return mrCancel;
  if (StopRequested()) return ClosedByStop();
  QPointer<TForm> self(this);
  modalResult_ = mrNone;
  freeAfterModal_ = false;
  modalEnded_ = false;
  inModal_ = true;
  // Where the person was typing: the focus goes back there when this form is done.
  QPointer<QWidget> typingIn = QApplication::focusWidget();
  if (typingIn && (typingIn == this || isAncestorOf(typingIn))) typingIn = nullptr;
  if (isVisible()) hide();  // modality takes effect when the window is shown
  setWindowModality(Qt::ApplicationModal);
  QPointer<QWidget> back = QApplication::activeWindow();
  StandOver(this, owner_ && owner_->isVisible() ? owner_->window() : nullptr);
  QPointer<QWindow> keyboardWas = QGuiApplication::focusWindow();
  keyhold::KeyboardWatch watch(this);
  show();
  activateWindow();
  // Opened by a key: what is typed on while it comes up goes on in it.
  if (keyhold::InputInFlight()) keyhold::Hold(this, keyboardWas);
  // The owner's handler that opened this form waits for it: it stays busy meanwhile.
  Busy ownerBusy(qobject_cast<TForm *>(owner_.data()));
  // A loop of its own: it ends only through EndModal or when the application ends all its
  // loops, never because the window was hidden meanwhile.
  QEventLoop loop;
  modalLoop_ = &loop;
  if (!modalEnded_) loop.exec();
  if (!self) return mrCancel;
  modalLoop_ = nullptr;
  keyhold::EndHold(this);
  if (!modalEnded_) {
    // The application is ending: the form closes as by its close button, refusal or not.
    CloseAction action = closeAction_;
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    closing_ = true;
    FormClose(action);
    closing_ = false;
    if (!self) return mrCancel;
    if (action == CloseAction::Free) freeAfterModal_ = true;
  }
  inModal_ = false;
  keyhold::StandAside(this, false);
  hide();
  setWindowModality(Qt::NonModal);
  ReturnFocus(typingIn);
  watch.Back(typingIn ? typingIn.data() : back.data());
  // Keys typed while it came up and went again go on where the person types now.
  keyhold::DeliverHeld();
  const int r = modalResult_;
  if (freeAfterModal_) delete this;
  // The window the user worked in before takes the input again.
  if (back && back->isVisible() && back->isEnabled()) back->activateWindow();
  return r;
}

int TForm::ClosedByStop() {
  // A stop holds: the form is closed as not answered before anyone sees it, through its
  // close handler as when the application ends its loops, which reads the stop too.
  QPointer<TForm> self(this);
  CloseAction action = closeAction_;
  modalResult_ = mrCancel;
  inModal_ = modalEnded_ = closing_ = true;
  FormClose(action);
  if (!self) return mrCancel;
  inModal_ = closing_ = false;
  if (action == CloseAction::Free) delete this;
  return mrCancel;
}

void TForm::EndModal() {
  modalEnded_ = true;
  const bool was = closing_;
  closing_ = true;
  hide();
  closing_ = was;
  if (modalLoop_) modalLoop_->exit();
}

void TForm::SetModalResult(int r) {
  modalResult_ = r;
  if (r != mrNone && inModal_) Close();
}

void TForm::Close() {
  if (closing_) return;
  CloseAction action = closeAction_;
  if (inModal_ && modalResult_ == mrNone) modalResult_ = mrCancel;
  QPointer<TForm> self(this);
  FormClose(action);
  if (!self) return;
  if (action == CloseAction::None) {
    if (inModal_) modalResult_ = mrNone;
    return;
  }
  closing_ = true;
  if (inModal_) {
    if (action == CloseAction::Free) freeAfterModal_ = true;
    EndModal();
  } else if (action == CloseAction::Minimize) {
    showMinimized();
  } else {
    hide();
  }
  closing_ = false;
  if (!inModal_ && chained_ && action == CloseAction::Free) {
    if (owner_) {
      owner_->show();
      owner_->setEnabled(true);
      owner_->activateWindow();
    }
    chained_ = false;
  }
  if (!inModal_ && action == CloseAction::Free) deleteLater();
}

void TForm::done(int r) {
  if (!inModal_) {
    QDialog::done(r);
    return;
  }
  modalResult_ = r == mrNone ? mrCancel : r;
  EndModal();
}

void FitWindowToScreen(QWidget *w) {
  QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect avail = s->availableGeometry();
  const QRect g = w->geometry(), frame = w->frameGeometry();
  const int dw = frame.width() - g.width(), dh = frame.height() - g.height();  // 0 before the first show
  const int width = std::max(1, std::min(g.width(), avail.width() - dw));
  const int height = std::max(1, std::min(g.height(), avail.height() - dh));
  // A window wider than the screen may still want its minimum: the screen wins.
  if (w->minimumWidth() > width || w->minimumHeight() > height)
    w->setMinimumSize(std::min(w->minimumWidth(), width), std::min(w->minimumHeight(), height));
  const int left = std::clamp(frame.left(), avail.left(), avail.left() + avail.width() - width - dw);
  const int top = std::clamp(frame.top(), avail.top(), avail.top() + avail.height() - height - dh);
  if (width != g.width() || height != g.height()) w->resize(width, height);
  if (left != frame.left() || top != frame.top()) w->move(left, top);
}

void StandOver(QWidget *box, QWidget *over) {
  if (!over) over = QApplication::activeModalWidget();
  if (!over) over = QApplication::activeWindow();
  if (!over || over == box || !over->isVisible()) return;
  (void)box->winId();  // the native window, to set its parent
  QWindow *mine = box->windowHandle();
  QWindow *theirs = over->window()->windowHandle();
  if (mine && theirs && mine != theirs && !mine->transientParent()) mine->setTransientParent(theirs);
}

void TForm::setVisible(bool visible) {
  // Whatever size a window asked for, it comes up inside the screen's free area.
  if (visible && !isVisible()) {
    FitWindowToScreen(this);
    // A modeless form shown again is gone back to: the person goes on where they typed.
    setProperty(kOpeningFocus, !property(kEverShown).isValid() || inModal_);
    setProperty(kEverShown, true);
  } else if (!visible) {
    setProperty(kOpeningFocus, QVariant());
  }
  // A window opened while its owner runs modally takes input, as the owner's own child.
  if (visible && !inModal_ && !isVisible()) {
    QWindow *ownerWindow = owner_ && owner_->window() ? owner_->window()->windowHandle() : nullptr;
    bool underModal = false;
    for (QWindow *w = ownerWindow; w && !underModal; w = w->transientParent())
      underModal = w->modality() != Qt::NonModal;
    if (underModal || ownTransient_) {
      create();
      if (QWindow *mine = windowHandle()) mine->setTransientParent(underModal ? ownerWindow : nullptr);
      ownTransient_ = underModal;
    }
  }
  const bool showing = visible && !isVisible();
  QDialog::setVisible(visible);
  // A dialog with no default takes the first button in its Tab order as default, hidden or
  // not: a hidden one would leave Enter doing nothing.
  if (showing) {
    bool hiddenDefault = false;
    for (QPushButton *b : findChildren<QPushButton *>())
      if (b->window() == this && b->isDefault() && !b->isVisible()) {
        b->setDefault(false);
        hiddenDefault = true;
      }
    if (hiddenDefault) ChooseDefaultButton(this);
  }
}

void TForm::ShowChained() {
  chained_ = true;
  closeAction_ = CloseAction::Free;
  // The owner stays on the screen until this form has the keyboard: hidden at once, it would
  // leave the window system no window of the program to give the keys typed meanwhile.
  if (owner_) owner_->setEnabled(false);
  hideOwnerWhenActive_ = owner_ != nullptr;
  QWindow *keyboardWas = QGuiApplication::focusWindow();
  show();
  activateWindow();
  keyhold::HoldChained(this, keyboardWas);
  if (isActiveWindow()) HideChainOwner();
}

void TForm::StandAside() {
  if (inModal_) keyhold::StandAside(this, true);
  hide();
}

void TForm::ShowAgain() {
  keyhold::StandAside(this, false);
  QWindow *keyboardWas = QGuiApplication::focusWindow();
  show();
  // Typed at as it comes back: it asks for the keyboard, and the keys wait for it. Asked
  // otherwise, it would take the keyboard from a window the person went to meanwhile.
  if (inModal_ && keyhold::InputInFlight()) {
    activateWindow();
    keyhold::Hold(this, keyboardWas);
  }
}

void TForm::HideChainOwner() {
  if (!hideOwnerWhenActive_) return;
  hideOwnerWhenActive_ = false;
  if (owner_ && !owner_->isEnabled()) owner_->hide();
}

QWidget *TForm::TypingLine() const { return keyhold::TypingLineOver(owner_ ? owner_.data() : this); }

void TForm::KeepWhatItSays(const std::string &text) const {
  keyhold::KeepWhatTheBoxSays(owner_ ? owner_.data() : this, FromWin1252(text));
}

void TForm::SetActiveControl(QWidget *control) {
  activeControl_ = control;
  if (control && control->isEnabled()) control->setFocus(Qt::ActiveWindowFocusReason);
}

bool TForm::event(QEvent *e) {
  if (e->type() == QEvent::WindowActivate) {
    // Qt gives the focus after this event to the window's focus widget: a form that holds the
    // focus itself (or none) hands it to its active control first.
    QWidget *focus = focusWidget();
    if (activeControl_ && activeControl_->isVisible() && activeControl_->isEnabled() &&
        activeControl_->window() == this && (!focus || focus == this))
      activeControl_->setFocus(Qt::ActiveWindowFocusReason);
    if (hideOwnerWhenActive_) QTimer::singleShot(0, this, [this] { HideChainOwner(); });
  } else if (e->type() == QEvent::Show && handsTypingOn_) {
    // Typed on before the box came up: it closes as by the first key, the line goes on.
    QTimer::singleShot(0, this, [this] {
      QPointer<QWidget> line = TypingLine();
      if (!isVisible() || !keyhold::TypingOnInto(line)) return;
      TypedOn();
      KeyboardBackAfter(this, line);
    });
  }
  return QDialog::event(e);
}

void ChooseDefaultButton(QWidget *dialog) {
  const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
  QPushButton *ok = nullptr;
  int oks = 0;
  for (QPushButton *b : buttons) {
    if (b->window() != dialog || b->isHidden()) continue;
    if (b->isDefault()) return;
    if (b->text().remove('&').trimmed().compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0) {
      ok = b;
      ++oks;
    }
  }
  if (oks == 1) ok->setDefault(true);
}

bool TypesCharacter(const QKeyEvent *e) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString t = e->text();
  if (t.isEmpty()) return false;
  for (const QChar c : t)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

namespace {
class TypingOnFilter : public QObject {
 public:
  TypingOnFilter(QWidget *box, QWidget *over, std::function<void()> close)
      : QObject(box), over_(over), close_(std::move(close)) {
    box->installEventFilter(this);
    for (QWidget *w : box->findChildren<QWidget *>()) w->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *obj, QEvent *ev) override {
    if (ev->type() == QEvent::Show && obj == parent()) {
      // Typed on before the box came up: the box closes at once, the line goes on.
      QTimer::singleShot(0, this, [this] {
        QWidget *line = keyhold::TypingLineOver(over_);
        if (!keyhold::TypingOnInto(line)) return;
        close_();
        keyhold::KeyboardBackTo(line);
      });
      return false;
    }
    if (ev->type() != QEvent::KeyPress) return false;
    QWidget *line = keyhold::TypingLineOver(over_);
    if (!GoesOnTyping(static_cast<QKeyEvent *>(ev), line)) return false;
    keyhold::PassOn(*static_cast<QKeyEvent *>(ev), line);
    close_();
    keyhold::KeyboardBackTo(line);
    return true;
  }

 private:
  QPointer<QWidget> over_;
  std::function<void()> close_;
};
}  // namespace

void HandTypingOn(QWidget *box, QWidget *over, const std::function<void()> &close) {
  if (box && over) new TypingOnFilter(box, over, close);
}

void TakeKeyboard(QWidget *control) {
  if (!control) return;
  QWidget *window = control->window();
  window->raise();
  window->activateWindow();
  control->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm::Soon(int slot, const std::function<void()> &work) {
  const uint32_t bit = 1u << (slot & 31);
  if (soonPending_ & bit) return;
  soonPending_ |= bit;
  QTimer::singleShot(0, this, [this, bit, work] {
    soonPending_ &= ~bit;
    work();
  });
}

void TForm::SetDefaultButton(QPushButton *b) {
  if (b) b->setDefault(true);
}

void TForm::SetTakesNoEnter(QPushButton *b) {
  if (b) b->setProperty(kTakesNoEnter, true);
}

void TForm::SetButtonModalResult(QPushButton *b, int result) {
  connect(b, &QPushButton::clicked, this, [this, result] { SetModalResult(result); });
}

void TForm::SetSystemMenuOnly() {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
}

void TForm::SetNoFrameButtons() {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void TForm::closeEvent(QCloseEvent *e) {
  if (closing_) {
    e->accept();
    return;
  }
  // A close from the window system goes the same way as Close().
  e->ignore();
  if (e->spontaneous()) {
    // Asked while a window opened by a key of this one still comes up (Alt+F4 pressed right
    // after that key, this window still active): it is that window's, as the keys typed
    // meanwhile are.
    if (QWidget *coming = keyhold::ComingOver(this)) {
      QPointer<QWidget> w(coming);
      QTimer::singleShot(0, coming, [w] {
        if (w && w->isVisible()) w->close();
      });
      return;
    }
  }
  Close();
}

void TForm::reject() {
  // Esc: only a cancel button closes, as with any form.
  if (cancelButton_ && cancelButton_->isVisible() && cancelButton_->isEnabled()) cancelButton_->click();
}

bool MovedOn(const QEvent *focusOut) {
  const Qt::FocusReason why = static_cast<const QFocusEvent *>(focusOut)->reason();
  return why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason;
}

void SelectWholeText(QWidget *edit) {
  if (auto *l = qobject_cast<QLineEdit *>(edit)) l->selectAll();
  else if (auto *m = qobject_cast<QPlainTextEdit *>(edit)) {
    QTextCursor c = m->textCursor();
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
    m->setTextCursor(c);
  }
}

void SelectWholeAtRelease(QWidget *edit) {
  if (!edit) return;
  edit->setProperty(kSelectAtRelease, true);
  // A selection left from an earlier visit would make the press a drag start.
  if (auto *m = qobject_cast<QPlainTextEdit *>(edit)) {
    QTextCursor c = m->textCursor();
    c.clearSelection();
    m->setTextCursor(c);
  }
}

TForm::MenuBarKey TForm::InMenuBar(QObject *obj, QEvent *ev) {
  const QEvent::Type t = ev->type();
  if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::MouseButtonPress) return MenuBarKey::None;
  auto *bar = findChild<TMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
  if (!bar) return MenuBarKey::None;
  auto *w = static_cast<QWidget *>(obj);
  const bool onBar = w == bar || bar->isAncestorOf(w);
  if (t == QEvent::MouseButtonPress) {
    // A click elsewhere in the window: the person left the bar.
    if (!onBar) bar->LetKeysGo();
    return MenuBarKey::None;
  }
  const auto *k = static_cast<QKeyEvent *>(ev);
  if (k->key() == Qt::Key_Alt && !k->isAutoRepeat()) {
    if (t == QEvent::KeyPress) bar->AltPressed(k->timestamp());
    else bar->AltReleased(k->timestamp());
    return MenuBarKey::None;
  }
  if (t != QEvent::KeyPress) return MenuBarKey::None;
  // A key the bar left goes up to the window: it was the bar's all the same.
  if (ev == previewedKey_ && previewedAt_ == bar && w != bar && w->isAncestorOf(bar)) return MenuBarKey::UsedUp;
  if (!bar->HoldsKeys()) return MenuBarKey::None;
  // The person is in the bar: the key is its own (one its open menu passes on, or typed while it
  // has the keyboard) and never the window's.
  previewedKey_ = ev;
  previewedAt_ = bar;
  if (onBar) return MenuBarKey::Bars;
  // Lit by the arrows on an item with no menu: the window has the keyboard, the bar the keys.
  Busy busy(this);  // the key may open a dialog (Enter on Options)
  const bool used = bar->TakeKey(static_cast<QKeyEvent *>(ev));
  previewedKey_ = ev;
  previewedAt_ = bar;
  return used ? MenuBarKey::UsedUp : MenuBarKey::Bars;
}

bool TForm::eventFilter(QObject *obj, QEvent *ev) {
  if (ev->type() == QEvent::FocusIn && obj != this && property(kOpeningFocus).toBool()) {
    // The value field a window focuses as it comes up is entered whole, as a field entered by
    // Tab: the first keys typed replace the value shown instead of running on after it.
    setProperty(kOpeningFocus, QVariant());
    const Qt::FocusReason why = static_cast<QFocusEvent *>(ev)->reason();
    if ((why == Qt::ActiveWindowFocusReason || why == Qt::OtherFocusReason) && SelectsOnClick(obj))
      static_cast<QLineEdit *>(obj)->selectAll();
  }
  if (ev->type() == QEvent::FocusIn && qobject_cast<QLineEdit *>(obj)) {
    // Back from another window the person goes on with what they had typed; the focus a
    // window gives when it comes up is an entry too.
    const bool first = !obj->property(kEntryText).isValid();
    if (MovedOn(ev) || first) obj->setProperty(kEntryText, static_cast<QLineEdit *>(obj)->text());
    const Qt::FocusReason why = static_cast<QFocusEvent *>(ev)->reason();
    if (why == Qt::MouseFocusReason && SelectsOnClick(obj)) SelectWholeAtRelease(static_cast<QWidget *>(obj));
    else if (first && why == Qt::ActiveWindowFocusReason && SelectsOnClick(obj)) obj->setProperty(kClickEnters, true);
  } else if (ev->type() == QEvent::FocusOut && qobject_cast<QLineEdit *>(obj)) {
    auto *edit = static_cast<QLineEdit *>(obj);
    edit->setProperty(kSelectAtRelease, QVariant());
    if (MovedOn(ev)) edit->setProperty(kClickEnters, QVariant());
    // Editing ends only for a changed text: a text left as it was, also when the window is
    // hidden or left for another one, runs no handler of the edit.
    const QVariant entry = edit->property(kEntryText);
    if (entry.isValid() && entry.toString() == edit->text()) {
      QSignalBlocker quiet(edit);
      static_cast<QObject *>(edit)->event(ev);
      return true;
    }
    static_cast<QObject *>(edit)->event(ev);
    edit->setProperty(kEntryText, edit->text());
    return true;
  } else if (ev->type() == QEvent::FocusOut && obj->property(kSelectAtRelease).isValid()) {
    obj->setProperty(kSelectAtRelease, QVariant());
  } else if (ev->type() == QEvent::MouseButtonPress && obj->property(kClickEnters).toBool()) {
    obj->setProperty(kClickEnters, QVariant());
    SelectWholeAtRelease(static_cast<QWidget *>(obj));
  } else if (ev->type() == QEvent::KeyPress && obj->property(kClickEnters).toBool()) {
    obj->setProperty(kClickEnters, QVariant());  // typing on is no entering anew
  } else if (ev->type() == QEvent::MouseButtonRelease) {
    QWidget *edit = EditClicked(obj);
    if (edit && edit->property(kSelectAtRelease).toBool()) {
      // The edit places its caret first; the whole text is selected after that.
      edit->setProperty(kSelectAtRelease, QVariant());
      QPointer<QWidget> alive(edit);
      QCoreApplication::sendEvent(obj, ev);
      if (alive && alive->hasFocus() && !HasSelection(alive)) SelectWholeText(alive);
      return true;
    }
  }
  if (obj->isWidgetType() && (obj == this || isAncestorOf(static_cast<QWidget *>(obj)))) {
    const MenuBarKey m = InMenuBar(obj, ev);
    if (m == MenuBarKey::UsedUp) return true;
    if (m == MenuBarKey::Bars) return QDialog::eventFilter(obj, ev);
  }
  if (ev->type() == QEvent::ChildAdded && obj->isWidgetType()) {
    QObject *c = static_cast<QChildEvent *>(ev)->child();
    auto *parent = static_cast<QWidget *>(obj);
    if (c->isWidgetType() && !static_cast<QWidget *>(c)->isWindow() && (parent == this || isAncestorOf(parent)))
      Watch(static_cast<QWidget *>(c));
  } else if (ev->type() == QEvent::KeyRelease) {
    previewedKey_ = nullptr;
  } else if (handsTypingOn_ && ev->type() == QEvent::KeyPress && obj->isWidgetType() && isVisible() &&
             GoesOnTyping(static_cast<QKeyEvent *>(ev), TypingLine())) {
    // Typing on: the key belongs to the line the person types next, not to this box.
    QPointer<QWidget> line = TypingLine();
    keyhold::PassOn(*static_cast<QKeyEvent *>(ev), line);
    TypedOn();
    KeyboardBackAfter(this, line);
    return true;
  } else if (keyPreview_ && ev->type() == QEvent::KeyPress && obj->isWidgetType()) {
    auto *w = static_cast<QWidget *>(obj);
    // A key its control leaves goes up to the parents: the form has seen it already.
    const bool passedUp = ev == previewedKey_ && previewedAt_ && w != previewedAt_ &&
                          previewedAt_->isWidgetType() && w->isAncestorOf(static_cast<QWidget *>(previewedAt_.data()));
    if (!passedUp && (w == this || isAncestorOf(w)) && isEnabled()) {
      previewedKey_ = ev;
      previewedAt_ = w;
      Busy busy(this);
      keyTarget_ = w;
      const bool used = FormKey(static_cast<QKeyEvent *>(ev));
      keyTarget_ = nullptr;
      if (used) return true;
    }
  }
  if (ev->type() == QEvent::KeyPress && obj->isWidgetType() && (obj == this || isAncestorOf(static_cast<QWidget *>(obj)))) {
    // Enter on a focused button presses it, as Space does: also a button that never takes
    // the default (many buttons in a window that is no dialog).
    const auto *k = static_cast<QKeyEvent *>(ev);
    auto *b = qobject_cast<QPushButton *>(obj);
    if (b && !b->autoDefault() && !b->property(kTakesNoEnter).toBool() && b->hasFocus() && b->isEnabled() && !keyhold::Repeated(*k) &&
        (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
        (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      b->click();
      return true;
    }
  }
  return QDialog::eventFilter(obj, ev);
}

void SetTag(QObject *o, int tag) { o->setProperty("tag", tag); }
int Tag(const QObject *o) { return o->property("tag").toInt(); }

void SetFontNameSize(QWidget *w, const std::string &name, int pointSize) {
  w->setFont(FaceFont(w->font(), name, pointSize));
}

void SetFontSize(QWidget *w, int pointSize) {
  if (pointSize <= 0) return;
  QFont f = w->font();
  f.setPointSize(pointSize);
  w->setFont(f);
}
