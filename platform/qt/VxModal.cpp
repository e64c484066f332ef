#include "platform/qt/VxModal.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFontDialog>
#include <QPointer>
#include <QWindow>

#include "platform/os/osend.h"
#include "platform/qt/VxKeyHold.h"

namespace {

// Ends the loop once the dialog is hidden, by done() or otherwise (exec ends then as well).
class EndOnHide : public QObject {
 public:
  explicit EndOnHide(QEventLoop &loop) : loop_(loop) {}

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Hide) loop_.exit();
    return false;
  }

 private:
  QEventLoop &loop_;
};

// The window of the program that is win.
QWidget *WidgetOf(const QWindow *win) {
  if (!win) return nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->windowHandle() == win) return w;
  return nullptr;
}

}  // namespace

namespace {
// A stop holds: the dialog is closed as not answered before anyone sees it.
bool ClosedByStop(QDialog &dialog) {
  if (!StopRequested()) return false;
  dialog.setResult(QDialog::Rejected);
  return true;
}
}  // namespace

int RunModal(QDialog &dialog) {
  if (ClosedByStop(dialog)) return QDialog::Rejected;
  QPointer<QDialog> self(&dialog);
  // Where the person was typing: keys typed on after the dialog is gone go there.
  QPointer<QWidget> typingIn = QApplication::focusWidget();
  if (typingIn && (typingIn == &dialog || dialog.isAncestorOf(typingIn))) typingIn = nullptr;
  if (dialog.isVisible()) dialog.hide();  // modality takes effect when the window is shown
  const Qt::WindowModality was = dialog.windowModality();
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setResult(0);
  QPointer<QWindow> keyboardWas = QGuiApplication::focusWindow();
  QPointer<QWidget> back = typingIn ? typingIn.data() : WidgetOf(keyboardWas);
  keyhold::KeyboardWatch watch(&dialog);
  QEventLoop loop;
  EndOnHide ender(loop);
  QObject::connect(&dialog, &QDialog::finished, &loop, [&loop] { loop.exit(); });
  dialog.show();
  // Opened by a key: what is typed on while it comes up goes on in it.
  if (keyhold::InputInFlight()) keyhold::Hold(&dialog, keyboardWas);
  dialog.installEventFilter(&ender);
  if (dialog.isVisible()) loop.exec(QEventLoop::DialogExec);
  if (!self) return QDialog::Rejected;
  dialog.removeEventFilter(&ender);
  keyhold::EndHold(&dialog);
  if (dialog.isVisible()) dialog.hide();  // the application ends all its loops
  dialog.setWindowModality(was);
  ReturnFocus(typingIn);
  watch.Back(back);
  // Keys typed while it came up and went again go on where the person types now.
  keyhold::DeliverHeld();
  return dialog.result();
}

void ReturnFocus(QWidget *control) {
  if (!control || !control->isVisible() || !control->isEnabled()) return;
  QWidget *window = control->window();
  QWidget *modal = QApplication::activeModalWidget();
  if (modal && modal != window) return;
  QWidget *now = QApplication::focusWidget();
  if (now && now != window && now->window() == window) return;
  window->activateWindow();
  control->setFocus(Qt::ActiveWindowFocusReason);
}

QString ModalOpenFileName(QWidget *parent, const QString &dir, const QString &filter, QFileDialog::Options options) {
  QFileDialog d(parent, QString(), dir, filter);
  d.setFileMode(QFileDialog::ExistingFile);
  d.setOptions(options);
  if (RunModal(d) != QDialog::Accepted) return QString();
  return d.selectedFiles().value(0);
}

QString ModalExistingFolder(QWidget *parent, const QString &dir) {
  QFileDialog d(parent, QString(), dir);
  d.setFileMode(QFileDialog::Directory);
  d.setOptions(QFileDialog::ShowDirsOnly);
  if (RunModal(d) != QDialog::Accepted) return QString();
  return d.selectedFiles().value(0);
}

QFont ModalFont(bool &ok, const QFont &initial, QWidget *parent) {
  QFontDialog d(parent);
  d.setCurrentFont(initial);
  ok = RunModal(d) == QDialog::Accepted;
  return ok ? d.selectedFont() : initial;
}

QColor ModalColour(const QColor &initial, QWidget *parent) {
  QColorDialog d(parent);
  d.setCurrentColor(initial);
  RunModal(d);
  return d.selectedColor();
}
