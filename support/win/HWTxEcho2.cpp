#include "support/win/HWTxEcho2.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QPushButton>
#include <algorithm>

#include "platform/os/osend.h"
#include "platform/qt/VxFonts.h"
#include "platform/qt/VxKeyHold.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/win/HWpos.h"

namespace {
constexpr int kMinWidth = 600, kMinHeight = 600;

// Waits for the user without burning the processor; true while the window exists.
bool WaitForUser(const QPointer<TTextEcho> &w) {
  WaitForMessages();
  return !w.isNull();
}

class EchoLink : public EchoWindowLink {
 public:
  explicit EchoLink(TTextEcho *w) : w_(w) {}
  ~EchoLink() override {
    // A channel dropped without its close leaves no window behind.
    if (w_) delete w_.data();
  }
  bool AddEchoText(const std::string &text, bool newLine) override {
    return w_ && ::AddEchoText(w_, text, newLine);
  }
  void CloseEcho(bool wait) override {
    TTextEcho *w = w_;
    w_ = nullptr;
    if (w) ::CloseEcho(w, wait);
  }

 private:
  QPointer<TTextEcho> w_;
};
}  // namespace

TTextEcho::TTextEcho(QWidget *owner) : TForm(owner, "TTextEcho") {
  SetCloseAction(CloseAction::Free);
  setMinimumSize(kMinWidth, kMinHeight);
  Memo1 = MakeControl<QPlainTextEdit>(this, "Memo1");
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  SetListingTabStops(Memo1);
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button2 = MakeControl<QPushButton>(this, "Button2");
  Button1->setAutoDefault(false);
  Button2->setAutoDefault(false);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  resize(kMinWidth, kMinHeight);
}

void TTextEcho::OpenEcho(int32_t titleMsg, int32_t n, bool live) {
  ApplyDialogConventions(this, true);
  resize(std::max(kMinWidth, ScreenWidth() / 3), std::max(kMinHeight, ScreenHeight() / 3));
  CenterOnScreen(this);
  SetCaption(MsgText(titleMsg));
  SetText(Button1, MsgText(183));
  SetText(Button2, MsgText(179));
  SetKeyPreview(true);
  // Characters typed while the listing runs or waits belong to the next command: they go on
  // in the line the person types, and a finished listing closes.
  SetHandsTypingOn(true);
  Memo1->clear();
  PendingText.clear();
  Paused = false;
  Stopped = false;
  LineCount = 0;
  RefreshInterval = std::max<int32_t>(1, n);
  Live = live;
  if (live) show();
}

void TTextEcho::Button1Click() {
  if (reading_) {
    SetModalResult(mrOk);
  } else if (!Live) {
    Close();
  } else if (!Paused) {
    // The job waits in AddEchoText until the user continues or stops.
    SetText(Button1, MsgText(194));
    Paused = true;
  } else {
    SetText(Button1, MsgText(183));
    Paused = false;
  }
}

void TTextEcho::StopJob() {
  // Once the job is done the window only waits to be closed: that ends nothing else.
  if (!Stopped && !done_ && ProgramRunActive()) RequestBreak();
  Stopped = true;
}

void TTextEcho::Button2Click() { StopJob(); }

bool TTextEcho::FormKey(QKeyEvent *e) {
  // Enter while a live listing still runs is the reader's OK typed early: it neither pauses
  // nor stops the job (the focused button takes no Enter then), and the listing closes once
  // it is done.
  if (Live && !done_ && !reading_ && !Paused && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (!keyhold::Repeated(*e)) okTyped_ = true;
    return true;
  }
  if (e->key() != Qt::Key_Escape) return false;
  if (reading_) SetModalResult(mrCancel);
  else if (Live) StopJob();
  else Close();
  return true;
}

void TTextEcho::TypedOn() {
  if (reading_) SetModalResult(mrOk);
  else if (awaitingReader_) Stopped = true;  // as by its OK
}

void TTextEcho::FormClose(CloseAction &action) {
  // While the job runs, closing the frame stops it; CloseEcho removes the window.
  if (!reading_ && !ending_) {
    StopJob();
    action = CloseAction::None;
  }
}

void TTextEcho::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  const int bh = Button1->height();
  const int top = ClientHeight() - bh - 16;
  const int bw = (ClientWidth() - 80) / 2;
  Button1->setGeometry(20, top, bw, bh);
  Button2->setGeometry(RightOf(Button1) + 20, top, bw, bh);
  Memo1->setGeometry(20, 25, ClientWidth() - 40, ClientHeight() - bh - 25 - 32);
}

bool AddEchoText(TTextEcho *echo, const std::string &text, bool newLine) {
  if (!echo) return false;
  QPointer<TTextEcho> w(echo);
  echo->PendingText += text;
  if (newLine) {
    echo->Memo1->appendPlainText(FromWin1252(echo->PendingText));
    echo->PendingText.clear();
    if (echo->Live) {
      ++echo->LineCount;
      echo->Memo1->repaint();
      if (echo->LineCount % echo->RefreshInterval == 0) {
        ProcessMessages();
        while (w && w->Paused && !w->Stopped && !StopRequested()) WaitForUser(w);
        if (!w) return false;  // the owner took the window with it
      }
    }
  }
  return !w->Stopped && !StopRequested();
}

void CloseEcho(TTextEcho *echo, bool wait) {
  if (!echo) return;
  QPointer<TTextEcho> w(echo);
  // An unended last line is shown all the same.
  if (!echo->PendingText.empty()) {
    echo->Memo1->appendPlainText(FromWin1252(echo->PendingText));
    echo->PendingText.clear();
  }
  echo->Paused = false;
  if (!echo->Live) {
    SetText(echo->Button1, MsgText(170));
    echo->Button2->setEnabled(false);
    echo->Button2->hide();
    echo->Button1->setDefault(true);  // Enter closes the listing as its OK does
    echo->Button1->setFocus();
    echo->reading_ = true;
    // Typed on while the listing was made: it closes as by its OK, the line goes on.
    if (keyhold::TypingOnInto(echo->TypingLine()))
      QTimer::singleShot(0, echo, [echo] { echo->SetModalResult(mrOk); });
    echo->ShowModal();  // frees the window
    return;
  }
  if (wait) {
    echo->Button1->setEnabled(false);
    SetText(echo->Button2, MsgText(170));
    // The reader's OK takes the keyboard: Enter presses it, Esc closes the listing.
    echo->Button2->setDefault(true);
    TakeKeyboard(echo->Button2);
    echo->Stopped = echo->okTyped_;
    echo->done_ = true;
    echo->awaitingReader_ = true;
    // Typing on (also before the wait) closes the listing as its OK does.
    while (w && !w->Stopped && !StopRequested() && !keyhold::TypingOnInto(w->TypingLine())) WaitForUser(w);
    if (!w) return;
    echo->awaitingReader_ = false;
  }
  echo->ending_ = true;
  echo->hide();
  delete echo;
}

TMemoLink::TMemoLink(QPlainTextEdit *memo) : memo_(memo) {}

void TMemoLink::Clear() {
  if (memo_) memo_->clear();
}

void TMemoLink::AddLine(const std::string &line) {
  if (memo_) memo_->appendPlainText(FromWin1252(line));
}

void TMemoLink::AppendToLastLine(const std::string &text) {
  if (!memo_) return;
  QTextCursor c(memo_->document());
  c.movePosition(QTextCursor::End);
  c.insertText(FromWin1252(text));
}

void TMemoLink::ReplaceLastLine(const std::string &line) {
  if (!memo_) return;
  QTextCursor c(memo_->document());
  c.movePosition(QTextCursor::End);
  c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  c.insertText(FromWin1252(line));
}

std::unique_ptr<EchoWindowLink> RunEchoWindow(WindowHandle owner, int32_t captionMsg, int32_t step, bool live) {
  auto *w = new TTextEcho(static_cast<QWidget *>(owner));
  w->OpenEcho(captionMsg, step, live);
  return std::make_unique<EchoLink>(w);
}
