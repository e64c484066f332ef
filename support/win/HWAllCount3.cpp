#include "support/win/HWAllCount3.h"

#include <QLabel>
#include <QPushButton>

#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/HWpos.h"

namespace {
constexpr int kFormWidth = 360, kFormHeight = 150, kButtonWidth = 96;
}

TECount::TECount(QWidget *owner) : TForm(owner, "TECount") {
  SetCloseAction(CloseAction::Free);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  resize(kFormWidth, kFormHeight);
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setGeometry(20, 20, kFormWidth - 40, 50);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  Label1->setTextFormat(Qt::PlainText);
  Button1 = MakeControl<QPushButton>(this, "Button1");
  ApplyDialogConventions(this, true);
  Button1->setText(QStringLiteral("OK"));
  Button1->setGeometry((kFormWidth - kButtonWidth) / 2, 84, kButtonWidth, Button1->height());
  resize(kFormWidth, BottomOf(Button1) + 20);
  Button1->setDefault(true);
  SetCancelButton(Button1);
  SetButtonModalResult(Button1, mrOk);
  // Typing on closes the box: the first character and the keys after it go on in the line
  // the person types next.
  SetHandsTypingOn(true);
  CenterOnScreen(this);
}

void TECount::ShowEndMessage(int32_t msg, int32_t captionMsg, int32_t count, const std::string &text) {
  std::string shown = IntStr(count) + " " + MsgText(msg);
  if (!text.empty()) shown += " " + text;
  SetText(Label1, shown);
  SetCaption(MsgText(captionMsg));
  KeepWhatItSays(shown);  // typing on may close the box before it is read
  ShowModal();
}
