/*
 * Asks for a text in a modal window and tells the caller whether it was accepted. RunInputDialog
 * creates the TPrgDlg, gives it pointers to the caller's string and to its own result flag, lays
 * out the controls and waits in ShowModal. The button handlers write through those pointers before
 * they set the modal result, so both targets must live until ShowModal returns. FormKey sends the
 * confirming and cancelling keys to the same two handlers.
 */
#include "support/win/HWDialog2.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/qt/VxText.h"
#include "support/win/HWChar2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"

namespace {
// Layout as designed (before scaling).
constexpr int kLabelTop = 12, kLabelHeight = 40, kMemoTop = 60, kMemoHeight = 120;
constexpr int kFormWidth = 450, kFormHeight = 260;
}  // namespace

TPrgDlg::TPrgDlg(QWidget *owner) : TForm(owner, "TPrgDlg") {
  SetCloseAction(CloseAction::Free);
  SetKeyPreview(true);
  resize(kFormWidth, kFormHeight);
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setGeometry(14, kLabelTop, kFormWidth - 28, kLabelHeight);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Memo1 = MakeControl<QPlainTextEdit>(this, "Memo1");
  Memo1->setGeometry(14, kMemoTop, kFormWidth - 28, kMemoHeight);
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button1->setText(QStringLiteral("OK"));
  Button2 = MakeControl<QPushButton>(this, "Button2");
  SetText(Button2, MsgText(179));
  ApplyDialogConventions(this, true);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  SetCancelButton(Button2);
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
    if (MaxInput <= 0) return;
    QString t = Memo1->toPlainText();
    if (t.size() <= MaxInput) return;
    QTextCursor c = Memo1->textCursor();
    // setPlainText resets the cursor, so its place is taken first and held inside the cut text.
    // With MaxInput 5 and the cursor at 3, "abXcde" becomes "abXcd" with the cursor still at 3.
    // The nested textChanged then finds 5 characters and returns, which ends the recursion.
    int pos = std::min<int>(c.position(), MaxInput);
    Memo1->setPlainText(t.left(MaxInput));
    c = Memo1->textCursor();
    c.setPosition(pos);
    Memo1->setTextCursor(c);
  });
}

void TPrgDlg::Button1Click() {
  if (TextVar) {
    std::string t = GetText(Memo1);
    std::string out;
    for (char ch : t) {
      // A line break takes two bytes of the limits below: "ab" and "cd" on two lines count as 6.
      if (ch == '\n') out += "\r\n";
      else out.push_back(ch);
    }
    if (out.size() > 255) out.resize(255);
    // A negative TextMax leaves just the limit of 255, 0 gives an empty text, and a value above
    // 255 changes nothing.
    if (TextMax >= 0 && out.size() > static_cast<size_t>(TextMax)) out.resize(static_cast<size_t>(TextMax));
    *TextVar = out;
  }
  if (ResultVar) *ResultVar = true;
  SetModalResult(mrOk);
}

void TPrgDlg::Button2Click() {
  // Cancelling empties the caller's string instead of keeping the text it came with.
  if (TextVar) TextVar->clear();
  if (ResultVar) *ResultVar = false;
  SetModalResult(mrCancel);
}

bool TPrgDlg::FormKey(QKeyEvent *e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F10:
    case Qt::Key_F12:
      Button1Click();
      return true;
    case Qt::Key_Escape:
      Button2Click();
      return true;
    case Qt::Key_F2:
      // The key can land on a child of the memo, such as its viewport, so descendants count as the
      // memo too.
      if (KeyTarget() == Memo1 || Memo1->isAncestorOf(KeyTarget())) {
        TCharSet *map = nullptr;
        ShowCharSet(map, ToWin1252(Memo1->font().family()), this, Memo1, Left() + 50, Top() + 50, nullptr);
        return true;
      }
      return false;
    default:
      return false;
  }
}

void TPrgDlg::FormClose(CloseAction &action) {
  LastInputLeft = Left();
  LastInputTop = Top();
  action = CloseAction::Free;
}

bool RunInputDialog(const std::string &caption, const std::string &labelText, std::string &text,
                    int32_t textMax, WindowHandle owner, int32_t left, int32_t top, bool singleLine,
                    bool selectAll, int32_t maxInputLength, int32_t labelHeight, int32_t width) {
  auto *d = new TPrgDlg(static_cast<QWidget *>(owner));
  bool result = false;
  d->TextVar = &text;
  d->TextMax = textMax;
  d->ResultVar = &result;
  d->MaxInput = maxInputLength;
  SetText(d->Memo1, text);
  d->SetCaption(caption);

  int memoTop = d->Memo1->y();
  if (!labelText.empty()) SetText(d->Label1, labelText);
  else memoTop = ByDpi(10);

  if (left == -1 || top == -1) CenterOnOwner(static_cast<QWidget *>(owner), d);
  else d->move(left, top);

  int memoHeight = d->Memo1->height();
  if (singleLine) {
    memoHeight = ByDpi(32);
    d->Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    d->Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  if (selectAll) d->Memo1->selectAll();
  else d->Memo1->moveCursor(QTextCursor::End);

  int labelH;
  // A given label height also decides where the memo starts, replacing the top chosen above: 60
  // puts it at ByDpi(80).
  if (labelHeight != 0) {
    labelH = ByDpi(labelHeight);
    memoTop = ByDpi(labelHeight + 20);
  } else {
    labelH = ByDpi(d->Label1->height());
    memoTop = ByDpi(memoTop);
  }
  const int formW = width >= 200 ? ByScreen(width) : ByScreen(450);
  d->resize(formW, d->height());
  const int labelW = formW - ByScreen(28), labelL = ByScreen(14);
  d->Label1->setGeometry(labelL, d->Label1->y(), labelW, labelH);
  d->Memo1->setGeometry(labelL, memoTop, labelW, memoHeight);

  // The client width is split into five columns and the buttons take the second and fourth: 450
  // gives buttons 90 wide at 90 and 270.
  const int w = d->ClientWidth() / 5;
  const int btTop = memoTop + memoHeight + ByDpi(16);
  d->Button1->setGeometry(w, btTop, w, SystemBtHeight);
  d->Button2->setGeometry(3 * w, btTop, w, SystemBtHeight);
  d->resize(formW, btTop + SystemBtHeight + ByDpi(48));

  d->Memo1->setFocus();
  // If neither button handler runs, result stays false and the caller's text is left as it was.
  d->ShowModal();  // frees the dialog
  return result;
}
