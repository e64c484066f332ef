/*
 * Asks for the kind and name of a new format in a modal dialog, whose button handlers write the
 * answer through pointers into the caller's variables, so the result outlives the dialog.
 */
#include "textout/win/HWRTFS.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/win/HWpos.h"

TRTFSub::TRTFSub(QWidget *owner) : TForm(owner, "TRTFSub") {
  // The form frees itself on closing, so nothing may be read from its controls once the modal run
  // ends.
  SetCloseAction(CloseAction::Free);
  constexpr int kWidth = 320;
  rbAbsatz = MakeControl<QRadioButton>(this, "rbAbsatz");
  rbAbsatz->setGeometry(16, 12, kWidth - 32, 22);
  rbZeichen = MakeControl<QRadioButton>(this, "rbZeichen");
  rbZeichen->setGeometry(16, 38, kWidth - 32, 22);
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setGeometry(16, 70, kWidth - 32, 20);
  Edit1 = MakeControl<QLineEdit>(this, "Edit1");
  Edit1->setGeometry(16, 92, kWidth - 32, 26);
  Edit1->setMaxLength(30);
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button2 = MakeControl<QPushButton>(this, "Button2");
  ApplyDialogConventions(this, true);
  // The pair is centred: with width 320 the buttons span 48 to 148 and 172 to 272, leaving 48 on
  // both sides.
  Button1->setGeometry(kWidth / 2 - 112, 132, 100, SystemBtHeight);
  Button2->setGeometry(kWidth / 2 + 12, 132, 100, SystemBtHeight);
  resize(kWidth, 132 + SystemBtHeight + 16);
  SetCaption(MsgText(1758));
  SetText(rbAbsatz, MsgText(1751));
  SetText(rbZeichen, MsgText(1752));
  rbAbsatz->setChecked(true);
  SetText(Label1, MsgText(1709));
  SetText(Edit1, MsgText(1758));
  Button1->setText(QStringLiteral("OK"));
  SetText(Button2, MsgText(179));
  Button1->setDefault(true);
  SetCancelButton(Button2);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TRTFSub::Button1Click() {
  if (TypeVar) *TypeVar = rbAbsatz->isChecked() ? 1 : 2;
  // The text isn't checked, so an empty name can accompany type 1 or 2; only type 0 signals
  // cancelling.
  if (NameVar) *NameVar = GetText(Edit1);
  SetModalResult(mrOk);
}

void TRTFSub::Button2Click() {
  if (TypeVar) *TypeVar = 0;
  if (NameVar) NameVar->clear();
  SetModalResult(mrCancel);
}

void AskNewStyleFormat(QWidget *owner, int &type, std::string &name) {
  // Preset to the cancelled result, which stands if the dialog closes without either button
  // handler running.
  type = 0;
  name.clear();
  auto *d = new TRTFSub(owner);
  d->TypeVar = &type;
  d->NameVar = &name;
  if (owner) CenterOnOwner(owner, d);
  else CenterOnScreen(d);
  d->ShowModal();  // frees the dialog
}
