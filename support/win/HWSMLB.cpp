/*
 * Keeps a small window up while a program runs and turns Cancel, Esc or a close of the window into
 * a request to stop. All of these end in Button1Click, which changes the message and sets the
 * shared flag ProgramBreakRequested; nothing here ends the run or closes the window.
 */
#include "support/win/HWSMLB.h"

#include <QCloseEvent>
#include <QLabel>

#include "platform/qt/VxText.h"
#include "support/HSRunBreak.h"
#include "support/HSmes3.h"
#include "support/win/HWHost.h"
#include "support/win/HWpos.h"

// messages: 179, 741, 742
TSmLabel::TSmLabel(QWidget *owner) : TForm(owner, "TSmLabel") {
  SetNoFrameButtons();
  Label1 = MakeControl<QLabel>(this, "Label1");
  LabPrgName = MakeControl<QLabel>(this, "LabPrgName");
  Button1 = MakeControl<QPushButton>(this, "Button1");
  for (QLabel *l : {Label1, LabPrgName}) {
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
  }
  ApplyDialogConventions(this, true);
  Button1->setAutoDefault(false);
  const int w = 420;
  Label1->setGeometry(20, 16, w - 40, 40);
  LabPrgName->setGeometry(20, BottomOf(Label1) + 8, w - 40, 30);
  Button1->setGeometry((w - 160) / 2, BottomOf(LabPrgName) + 16, 160, Button1->height());
  resize(w, BottomOf(Button1) + 16);
  SetCaption(MsgText(741));
  SetText(Label1, MsgText(742));
  SetText(Button1, MsgText(179));
  CenterOnScreen(this);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  SetCancelButton(Button1);  // Esc is Cancel, as in any dialog
  // The host wraps Label1, so it can only be made once the label exists; LabelRef depends on it.
  labelHost_ = std::make_unique<LabelHost>(Label1);
}

TSmLabel::~TSmLabel() = default;

int32_t TSmLabel::LabelRef() const { return labelHost_->Reference(); }

void TSmLabel::closeEvent(QCloseEvent *e) {
  // Ignoring the event is what keeps the window open.
  e->ignore();
  Button1Click();
}

void TSmLabel::Button1Click() {
  SetText(Label1, kUserBreakText);
  ProgramBreakRequested = true;
}
