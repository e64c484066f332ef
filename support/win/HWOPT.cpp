/*
 * Runs a modal dialog whose answers go straight into the caller's variables. RunOptionDialog fills
 * or hides the controls, points the form at those variables and shows it; the OK handler copies
 * the controls back, while the cancel handler touches only the result flag. Nothing is read from
 * the form afterwards, because it is freed on closing.
 */
#include "support/win/HWOPT.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"

namespace {
constexpr int kFormWidth = 420, kFormHeight = 250;
}

TMoreOpt::TMoreOpt(QWidget *owner) : TForm(owner, "TMoreOpt") {
  SetCloseAction(CloseAction::Free);
  resize(kFormWidth, kFormHeight);
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setGeometry(16, 12, kFormWidth - 32, 40);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label2 = MakeControl<QLabel>(this, "Label2");
  Label2->setGeometry(16, 58, kFormWidth - 32, 20);
  Edit1 = MakeControl<QLineEdit>(this, "Edit1");
  Edit1->setGeometry(16, 80, kFormWidth - 32, 26);
  Edit1->setMaxLength(255);
  CheckBox1 = MakeControl<QCheckBox>(this, "CheckBox1");
  CheckBox1->setGeometry(16, 116, kFormWidth - 32, 24);
  CheckBox2 = MakeControl<QCheckBox>(this, "CheckBox2");
  CheckBox2->setGeometry(16, 144, kFormWidth - 32, 24);
  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtOK->setText(QStringLiteral("OK"));
  BtAbbr = MakeControl<QPushButton>(this, "BtAbbr");
  ApplyDialogConventions(this, true);
  // Fifths of the width put equal gaps around the two buttons: with 420, bw is 84 and they start
  // at 84 and 252.
  const int bw = (kFormWidth) / 5;
  BtOK->setGeometry(bw, 184, bw, SystemBtHeight);
  BtAbbr->setGeometry(3 * bw, 184, bw, SystemBtHeight);
  // The final height follows the system button height, leaving 24 below the buttons.
  resize(kFormWidth, 184 + SystemBtHeight + 24);
  CenterOnScreen(this);
  SetText(BtAbbr, MsgText(179));
  SetCaption(MsgText(710));
  BtOK->setDefault(true);
  SetCancelButton(BtAbbr);
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtAbbr, &QPushButton::clicked, this, [this] { BtAbbrClick(); });
}

void TMoreOpt::BtOKClick() {
  if (EditVar) {
    std::string t = GetText(Edit1);
    if (t.size() > 255) t.resize(255);
    // A negative EditMax leaves just the limit of 255; with 80, a text of 100 is cut to 80.
    if (EditMax >= 0 && t.size() > static_cast<size_t>(EditMax)) t.resize(static_cast<size_t>(EditMax));
    *EditVar = t;
  }
  if (FirstVar) *FirstVar = CheckBox1->isChecked();
  if (SecondVar) *SecondVar = CheckBox2->isChecked();
  if (ResultVar) *ResultVar = true;
  SetModalResult(mrOk);
}

void TMoreOpt::BtAbbrClick() {
  if (ResultVar) *ResultVar = false;
  SetModalResult(mrCancel);
}

bool RunOptionDialog(int32_t captionMsg, int32_t textMsg, int32_t editLabelMsg, int32_t checkBoxMsg,
                     std::string &editText, int32_t editMax, bool &firstCheck, bool &secondCheck,
                     WindowHandle owner) {
  auto *d = new TMoreOpt(static_cast<QWidget *>(owner));
  // Stays false unless OK is clicked.
  bool result = false;
  // Without a caption number the constructor's caption, message 710, remains.
  if (captionMsg > 0) d->SetCaption(MsgText(captionMsg));
  SetText(d->Label1, textMsg > 0 ? MsgText(textMsg) : std::string());
  if (editLabelMsg > 0) {
    SetText(d->Label2, MsgText(editLabelMsg));
    SetText(d->Edit1, editText);
  } else {
    d->Label2->hide();
    d->Edit1->hide();
  }
  if (checkBoxMsg > 0) {
    SetText(d->CheckBox1, MsgText(checkBoxMsg));
    d->CheckBox1->setChecked(firstCheck);
  } else {
    d->CheckBox1->hide();
  }
  // On entry secondCheck tells whether the box is offered, not whether it is ticked. The box
  // starts unticked, so after OK the variable is true only if the user ticked it.
  if (secondCheck) {
    SetText(d->CheckBox2, MsgText(294));
    d->CheckBox2->show();
  } else {
    d->CheckBox2->hide();
  }
  // These point at the caller's variables and a local, which stay alive because ShowModal returns
  // only after the dialog has closed.
  d->EditVar = &editText;
  d->EditMax = editMax;
  d->FirstVar = &firstCheck;
  d->SecondVar = &secondCheck;
  d->ResultVar = &result;
  d->ShowModal();  // frees the dialog
  return result;
}
