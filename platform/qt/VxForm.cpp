#include "platform/qt/VxForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/qt/VxFonts.h"
#include "platform/qt/VxText.h"

TForm::TForm(QWidget *owner, const char *className) : QDialog(nullptr), owner_(owner) {
  setObjectName(QString::fromLatin1(className));
  move(0, 0);  // a placed form: Qt must not centre it on its own
  if (owner) connect(owner, &QObject::destroyed, this, [this] { OwnerGone(); });
  qApp->installEventFilter(this);
}

TForm::~TForm() {
  if (qApp) qApp->removeEventFilter(this);
}

void TForm::OwnerGone() {
  owner_ = nullptr;
  if (inModal_) {
    freeAfterModal_ = true;
    closing_ = true;
    done(mrCancel);
    closing_ = false;
    return;
  }
  delete this;
}

void TForm::SetCaption(const std::string &text) { setWindowTitle(FromWin1252(text)); }
std::string TForm::Caption() const { return ToWin1252(windowTitle()); }

int TForm::ShowModal() {
  modalResult_ = mrNone;
  freeAfterModal_ = false;
  inModal_ = true;
  setWindowModality(Qt::ApplicationModal);
  exec();
  inModal_ = false;
  int r = modalResult_;
  if (freeAfterModal_) delete this;
  return r;
}

void TForm::SetModalResult(int r) {
  modalResult_ = r;
  if (r != mrNone && inModal_) Close();
}

void TForm::Close() {
  if (closing_) return;
  CloseAction action = closeAction_;
  if (inModal_ && modalResult_ == mrNone) modalResult_ = mrCancel;
  FormClose(action);
  if (action == CloseAction::None) {
    if (inModal_) modalResult_ = mrNone;
    return;
  }
  closing_ = true;
  if (inModal_) {
    if (action == CloseAction::Free) freeAfterModal_ = true;
    done(modalResult_);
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

void TForm::ShowChained() {
  chained_ = true;
  closeAction_ = CloseAction::Free;
  if (owner_) {
    owner_->setEnabled(false);
    owner_->hide();
  }
  show();
}

void TForm::SetDefaultButton(QPushButton *b) {
  if (b) b->setDefault(true);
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
  Close();
}

void TForm::reject() {
  // Esc: only a cancel button closes, as with any form.
  if (cancelButton_ && cancelButton_->isVisible() && cancelButton_->isEnabled()) cancelButton_->click();
}

bool TForm::eventFilter(QObject *obj, QEvent *ev) {
  if (keyPreview_ && ev->type() == QEvent::KeyPress && obj->isWidgetType()) {
    auto *w = static_cast<QWidget *>(obj);
    if ((w == this || isAncestorOf(w)) && isEnabled()) {
      keyTarget_ = w;
      const bool used = FormKey(static_cast<QKeyEvent *>(ev));
      keyTarget_ = nullptr;
      if (used) return true;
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
