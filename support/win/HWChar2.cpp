/*
 * Shows the characters 32 to 255 of one font as a modal grid of labels and hands the clicked one
 * to a text field, to a result variable, or to both. Each label carries its code as its tag; the
 * event filter reads that tag to preview the character under the mouse and to accept a click.
 * PickCharCode runs the map through ShowCharSet with no target and returns just the code. The
 * map's size and its cells come from the screen factors, so HWChar2Init has to run before a map is
 * built.
 */
#include "support/win/HWChar2.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>

#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"

int32_t CharMapWidth = 480;
int32_t CharMapHeight = 480;

void HWChar2Init() {
  CharMapWidth = ByScreen(480);
  CharMapHeight = ByDpi(600);
}

TCharSet::TCharSet(QWidget *owner, QWidget *target, const std::string &fontName, int32_t *result)
    : TForm(owner, "TCharSet"), target_(target), fontName_(fontName), result_(result) {
  SetCloseAction(CloseAction::Free);
  SetNoFrameButtons();
  SetKeyPreview(true);
  cellW_ = ByScreen(30);
  cellH_ = ByDpi(32);

  BtAbr = MakeControl<QPushButton>(this, "BtAbr");
  SetTag(BtAbr, 256);
  SetText(BtAbr, MsgText(170));
  SetFontNameSize(BtAbr, SystemFont, SystemButtonPt);
  int bw = ByScreen(130);
  BtAbr->setGeometry(CharMapWidth - (ByScreen(30) + bw), CharMapHeight - (ByDpi(60) + SystemBtHeight), bw,
                     SystemBtHeight);
  connect(BtAbr, &QPushButton::clicked, this, [this] { BtAbrClick(); });
  SetCancelButton(BtAbr);

  Bevel1 = MakeControl<QWidget>(this, "Bevel1");
  Bevel1->hide();

  SetCaption(fontName);
  const int sw = ScreenWidth();
  const int pt = sw < 1200 ? 13 : (sw <= 15000 ? 14 : 15);

  Label1 = MakeControl<QLabel>(this, "Label1");
  SetFontNameSize(Label1, fontName, 36);
  SetTag(Label1, 512);
  // The grid's last row ends at 15 * cellH_ - ByDpi(28), so the preview starts just below it.
  Label1->setGeometry(ByScreen(20), 15 * cellH_, ByScreen(80), ByDpi(80));
  Label1->setAlignment(Qt::AlignCenter);
  Label2 = MakeControl<QLabel>(this, "Label2");
  Label2->setGeometry(ByScreen(120), 15 * cellH_, ByScreen(80), cellH_);

  for (int c = 32; c <= 255; ++c) {
    auto *l = new QLabel(this);
    l->setObjectName(QStringLiteral("Char%1").arg(c));
    l->setText(QString(QChar(Win1252ToUnicode(static_cast<unsigned char>(c)))));
    l->setTextFormat(Qt::PlainText);
    SetTag(l, c);
    SetFontNameSize(l, fontName, pt);
    l->setAlignment(Qt::AlignCenter);
    // Sixteen codes to a row, and code 32 lands in row 1. Code 65 gives column 1 and row 65 / 16 -
    // 1 = 3. paintEvent draws its lines from the same offsets, so the two must change together.
    l->setGeometry((c % 16) * cellW_ + ByScreen(6) - 4, (c / 16 - 1) * cellH_ - ByDpi(28), ByScreen(28),
                   cellH_);
    l->setMouseTracking(true);
    // A QLabel has no clicked signal; eventFilter turns its mouse events into clicks and previews.
    l->installEventFilter(this);
    Chars[c - 32] = l;
  }
}

void TCharSet::paintEvent(QPaintEvent *e) {
  TForm::paintEvent(e);
  QPainter p(this);
  p.setPen(QPen(Qt::gray, 2));
  // Half the gap between cell and label width is taken off, so each label sits centred between its
  // lines.
  const int x0 = ByScreen(6) - 4 - (cellW_ - ByScreen(28)) / 2;
  const int y0 = cellH_ - ByDpi(28);
  const int x1 = x0 + 16 * cellW_, y1 = y0 + 14 * cellH_;
  for (int r = 0; r <= 14; ++r) p.drawLine(x0, y0 + r * cellH_, x1, y0 + r * cellH_);
  for (int c = 0; c <= 16; ++c) p.drawLine(x0 + c * cellW_, y0, x0 + c * cellW_, y1);
}

// A selection longer than one character is kept, and the new one goes in before it: with "bc"
// selected in "abcd", x gives "axbcd"; with just "b" selected it gives "axcd". Other kinds of
// widget, and null, are left alone.
void InsertCharAtCaret(QWidget *target, unsigned char ch) {
  const QString s(QChar(Win1252ToUnicode(ch)));
  if (auto *e = qobject_cast<QLineEdit *>(target)) {
    QString t = e->text();
    int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    int removed = e->selectedText().size() == 1 ? 1 : 0;
    t = t.left(start) + s + t.mid(start + removed);
    e->setText(t);
    e->setCursorPosition(start + 1);
    // setText clears the modified flag and moves the caret to the end, so both are set again after
    // it.
    e->setModified(true);
    return;
  }
  if (auto *m = qobject_cast<QPlainTextEdit *>(target)) {
    QTextCursor cur = m->textCursor();
    int start = cur.selectionStart();
    int removed = cur.selectionEnd() - cur.selectionStart() == 1 ? 1 : 0;
    // The first call drops the old selection; the second selects the one character to replace, or
    // nothing. cur is a copy, so the caret moves in the memo only with setTextCursor.
    cur.setPosition(start);
    cur.setPosition(start + removed, QTextCursor::KeepAnchor);
    cur.insertText(s);
    cur.setPosition(start + 1);
    m->setTextCursor(cur);
    m->document()->setModified(true);
    m->ensureCursorVisible();
  }
}

void TCharSet::AnyClick(QLabel *label) {
  const int c = Tag(label);
  if (target_) InsertCharAtCaret(target_, static_cast<unsigned char>(c));
  if (result_) *result_ = c;
  SetModalResult(mrOk);
}

void TCharSet::AnyMove(QLabel *label) {
  Label1->setText(label->text());
  Label2->setText(QString::number(Tag(label)));
}

void TCharSet::BtAbrClick() {
  hide();
  setEnabled(false);
  // -1 lies outside the codes 32..255, so the caller can tell a cancel from a choice.
  if (result_) *result_ = -1;
  SetModalResult(mrCancel);
}

bool TCharSet::FormKey(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    BtAbrClick();
    return true;
  }
  return false;
}

void TCharSet::FormClose(CloseAction &action) {
  // The owner's control the person typed in gets the focus back when the map has gone.
  if (QWidget *o = Owner()) o->setEnabled(true);
  action = CloseAction::Free;
}

bool TCharSet::eventFilter(QObject *obj, QEvent *ev) {
  if (auto *l = qobject_cast<QLabel *>(obj); l && Tag(l) >= 32 && Tag(l) <= 255 && l != Label1) {
    // Qt sends the release to the label that was pressed, so that label's character is taken even
    // if the mouse has moved off it.
    if (ev->type() == QEvent::MouseButtonRelease) {
      AnyClick(l);
      return true;
    }
    if (ev->type() == QEvent::MouseMove || ev->type() == QEvent::Enter) AnyMove(l);
  }
  return TForm::eventFilter(obj, ev);
}

void ShowCharSet(TCharSet *&holder, const std::string &fontName, QWidget *owner, QWidget *target, int32_t left,
                 int32_t top, int32_t *result) {
  holder = new TCharSet(owner, target, fontName, result);
  holder->setGeometry(left, top, CharMapWidth, CharMapHeight);
  const int sw = ScreenWidth(), sh = ScreenHeight();
  int l = left, t = top;
  // Only a position of 1 or more is corrected. With a screen height of 768, a map height of 600
  // and top 300, the map moves up to 768 - 40 - 600 = 128.
  if (t >= 1 && t + CharMapHeight > sh - 40) t = std::max(0, sh - 40 - CharMapHeight);
  if (l >= 1 && l + CharMapWidth > sw - 5) l = std::max(0, sw - 5 - CharMapWidth);
  holder->move(l, t);
  holder->ShowModal();  // frees the window
  holder = nullptr;
}

int32_t PickCharCode(const std::string &fontName, QWidget *owner) {
  if (fontName.empty()) return -1;
  // Stays -1 if the map closes without AnyClick or BtAbrClick having written a result.
  int32_t code = -1;
  TCharSet *holder = nullptr;
  const int l = std::max(0, (ScreenWidth() - CharMapWidth) / 2);
  const int t = std::max(0, (ScreenHeight() - CharMapHeight) / 2);
  ShowCharSet(holder, fontName, owner, nullptr, l, t, &code);
  return code;
}
