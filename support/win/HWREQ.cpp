/*
 * Asks a question in a modal box and hands back the button pressed as a bit, with the state of an
 * optional check box. RunRequestBox makes a TMYREQ, gives it the text and the buttons the mask
 * names, and runs it. AnswerVar and TickedVar point straight at the caller's variables, so a
 * click, an answer letter or Esc writes there before it sets the modal result. The constructor's
 * sizes are provisional: RunRequestBox lays the box out again from the number of text lines.
 */
#include "support/win/HWREQ.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"

namespace {
constexpr int kFormWidth = 480, kFormHeight = 200, kButtonWidth = 96;

// Answer letters of Yes, No and Cancel by language (German, English, Spanish).
constexpr char kLetters[3][3] = {{'j', 'n', 'a'}, {'y', 'n', 'c'}, {'s', 'n', 'c'}};
}  // namespace

TMYREQ::TMYREQ(QWidget *owner) : TForm(owner, "TMYREQ") {
  SetCloseAction(CloseAction::Free);
  SetNoFrameButtons();
  SetKeyPreview(true);
  resize(kFormWidth, kFormHeight);
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setGeometry(16, 10, kFormWidth - 32, 90);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(true);
  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtYes = MakeControl<QPushButton>(this, "BtYes");
  BtNo = MakeControl<QPushButton>(this, "BtNo");
  BtEsc = MakeControl<QPushButton>(this, "BtEsc");
  int tag = 1;
  for (QPushButton *b : {BtOK, BtYes, BtNo, BtEsc}) {
    // The tags double along this list, OK 1, Yes 2, No 4 and Esc 8. RunRequestBox tests them
    // against buttonMask and ButtonClick returns them as the answer, so the order of the list
    // matters.
    SetTag(b, tag);
    tag *= 2;
    b->resize(kButtonWidth, b->height());
    connect(b, &QPushButton::clicked, this, [this, b] { ButtonClick(b); });
  }
  CheckBox1 = MakeControl<QCheckBox>(this, "CheckBox1");
  CheckBox1->setGeometry(16, 0, 20, 20);
  Label2 = MakeControl<QLabel>(this, "Label2");
  Label2->setGeometry(40, 0, kFormWidth - 56, 40);
  Label2->setWordWrap(true);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ApplyDialogConventions(this, true);
  CenterOnScreen(this);
  BtOK->setText(QStringLiteral("OK"));
  SetText(BtNo, MsgText(288));
  SetText(BtYes, MsgText(287));
  SetText(BtEsc, MsgText(179));
  SetText(Label2, MsgText(289));
}

void TMYREQ::ButtonClick(QPushButton *b) {
  if (AnswerVar) *AnswerVar = Tag(b);
  if (TickedVar) *TickedVar = (!CheckBox1->isHidden() && CheckBox1->isChecked()) ? 1 : 0;
  SetModalResult(mrOk);
}

bool TMYREQ::FormKey(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    // Esc answers even when BtEsc is hidden. TickedVar is not written, so the 0 set by
    // RunRequestBox stands.
    if (AnswerVar) *AnswerVar = kReqEsc;
    SetModalResult(mrCancel);
    return true;
  }
  const QString t = e->text().toLower();
  if (t.size() != 1) return false;
  const int lang = Language <= 2 ? Language : 0;
  const char16_t ch = t[0].unicode();
  QPushButton *b = nullptr;
  if (ch == static_cast<unsigned char>(kLetters[lang][0])) b = BtYes;
  else if (ch == static_cast<unsigned char>(kLetters[lang][1])) b = BtNo;
  else if (ch == static_cast<unsigned char>(kLetters[lang][2])) b = BtEsc;
  if (!b) return false;
  // The letter of a hidden button gives no answer, but it is still used up.
  if (!b->isHidden()) ButtonClick(b);
  return true;
}

void RunRequestBox(WindowHandle owner, const std::string &caption, const std::string &text, int32_t buttonMask,
                   int32_t &answer, int32_t &ticked) {
  auto *d = new TMYREQ(static_cast<QWidget *>(owner));
  std::string shown;
  int n = 1;
  // Each '~' starts a new line and n counts the lines, with room for at least three. "a~b~c~d"
  // gives n = 4: a label height of 120 and buttons at 150, before ByDpi.
  for (char ch : text) {
    if (ch == '~') {
      shown += "\n";
      ++n;
    } else {
      shown.push_back(ch);
    }
  }
  if (n < 3) n = 3;
  SetText(d->Label1, shown);
  d->Label1->setGeometry(d->Label1->x(), 10, d->Label1->width(), ByDpi(n * 30));
  const int btTop = ByDpi(n * 30 + 30);
  d->SetCaption(caption);
  answer = 0;
  ticked = 0;
  d->AnswerVar = &answer;
  d->TickedVar = &ticked;

  int k = 0;
  for (int bit : {1, 2, 4, 8})
    if (buttonMask & bit) ++k;
  if (k < 1) k = 1;
  const int bw = d->BtOK->width();
  // The k buttons stand between k + 1 equal gaps. Two buttons of 96 in a width of 480 leave gaps
  // of (480 - 192) / 3 = 96, so they start at 96 and 288.
  const int g = (d->ClientWidth() - k * bw) / (k + 1);
  int x = g;
  for (QPushButton *b : {d->BtOK, d->BtYes, d->BtNo, d->BtEsc}) {
    b->move(b->x(), btTop);
    if (buttonMask & Tag(b)) {
      b->move(x, btTop);
      b->show();
      x += g + b->width();
    } else {
      b->hide();
    }
  }
  if (buttonMask & kReqCheckBox) {
    const int top = BottomOf(d->BtOK) + 20;
    d->Label2->setGeometry(d->Label2->x(), top, d->Label2->width(), ByDpi(60));
    d->CheckBox1->setEnabled(true);
    d->CheckBox1->move(d->CheckBox1->x(), top);
    d->CheckBox1->show();
    d->Label2->show();
    d->resize(d->width(), BottomOf(d->Label2) + ByDpi(50));
  } else {
    d->CheckBox1->hide();
    d->Label2->hide();
    d->resize(d->width(), BottomOf(d->BtOK) + ByDpi(60));
  }
  d->ShowModal();  // frees the box
}
