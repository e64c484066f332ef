/*
 * Edits a text in a modal window with its own command keys, a status line, a font choice and a
 * find dialog. The caller fills the field with SetLines, runs ShowEditor and then reads Lines; the
 * caller's flag tells whether the text was saved. Buttons, keys and the frame all end in Save or
 * CloseUnsaved or in FormClose, and closeReason carries the outcome between them. DeleteCaretLine,
 * FindInMemo and the find dialog routines work on what they are passed and hold no state of this
 * window.
 */
#include "support/win/HWTEdit2.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "commands/HDSettings.h"
#include "platform/os/osend.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWChar2.h"
#include "support/win/HWpos.h"

namespace {

constexpr int kStatusHeight = 22;

// The text field's font by face name; the one place to point at a face-name table.
void SetEditorFont(QWidget *w, const std::string &name, int32_t size) {
  // With a face name a negative size is passed on as 0; without one only the size is set.
  if (!name.empty()) SetFontNameSize(w, name, size > 0 ? size : 0);
  else SetFontSize(w, size);
}

}  // namespace

bool IsCtrlOnly(const QKeyEvent *e) {
  // Just the four named modifiers are compared, so a keypad flag does no harm. Ctrl+Alt fails the
  // test, which keeps characters typed with AltGr on Windows from acting as commands.
  return (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)) ==
         Qt::ControlModifier;
}

bool IsModifierKey(int key) {
  return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr;
}

// Removes the caret's line together with one line break, so that no empty line stays behind. The
// last line has no break after it, so the one before it goes instead: in "ab", "cd" the second
// block starts at 3, and positions 2 to 5 are removed. A sole line is just emptied.
void DeleteCaretLine(QPlainTextEdit *memo) {
  QTextBlock b = memo->textCursor().block();
  QTextCursor del(b);
  if (b.next().isValid()) {
    del.setPosition(b.next().position(), QTextCursor::KeepAnchor);
  } else if (b.previous().isValid()) {
    del.setPosition(b.previous().position() + b.previous().length() - 1);
    del.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
  } else {
    del.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  }
  del.removeSelectedText();
}

TEditText::TEditText(QWidget *owner) : TForm(owner, "TEditText") {
  SetCloseAction(CloseAction::Hide);  // the caller reads the lines, then deletes the window
  SetKeyPreview(true);
  MemPrg = MakeControl<QPlainTextEdit>(this, "MemPrg");
  MemPrg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemPrg->setTabChangesFocus(false);
  MemPrg->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button2 = MakeControl<QPushButton>(this, "Button2");
  Button3 = MakeControl<QPushButton>(this, "Button3");
  StatusBar = MakeControl<QWidget>(this, "StatusBar");
  for (int i = 0; i < 4; ++i) {
    Panels[i] = new QLabel(StatusBar);
    Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
    Panels[i]->setFrameShape(QFrame::Panel);
    Panels[i]->setFrameShadow(QFrame::Sunken);
  }
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));

  ApplyDialogConventions(this, true);
  SetText(Button1, MsgText(227));
  SetText(Button2, MsgText(170));
  SetText(Button3, MsgText(1498));
  Button1->setEnabled(false);
  for (QLabel *p : Panels) SetFontSize(p, SystemFontSize - 1);

  const int sw = ScreenWidth(), sh = ScreenHeight();
  setMinimumSize(sw / 2, sh / 2);
  // A 0 in either coordinate counts as no remembered place, and the window is then centred. The
  // product is taken in 64 bits so that it cannot overflow.
  const bool centre = static_cast<int64_t>(EditWindowPosX) * EditWindowPosY == 0;
  FitFormToScreen(this, sw / 2, sh / 2, EditWindowWidth, EditWindowHeight, centre);
  if (!centre) move(EditWindowPosX, EditWindowPosY);

  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { UpdateStatus(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(MemPrg, &QPlainTextEdit::textChanged, this, [this] {
    // Loading a text also raises textChanged; loading_ keeps that from enabling the save button.
    if (editable && !loading_) Button1->setEnabled(true);
  });
  Layout();
}

void TEditText::SetLines(const EditLines &lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  loading_ = true;
  MemPrg->setEnabled(false);
  MemPrg->setPlainText(FromWin1252(text));
  MemPrg->setEnabled(true);
  MemPrg->moveCursor(QTextCursor::Start);
  loading_ = false;
}

EditLines TEditText::Lines() const {
  EditLines lines;
  const QTextDocument *doc = MemPrg->document();
  // An empty field holds no line at all.
  if (doc->characterCount() <= 1) return lines;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines.push_back(ToWin1252(b.text()));
  return lines;
}

bool TEditText::Modified() const { return MemPrg->document()->isModified(); }

void TEditText::ShowEditor(int32_t captionMsg, bool &editableResult, const std::string &caption,
                           std::string *fontName, int32_t *fontSize, size_t fontNameMaxLength) {
  SetCaption(captionMsg != 0 ? MsgText(captionMsg) + " : " + caption : caption);
  SetText(Panels[3], caption);
  SetText(Panels[1], TodayText());
  // editableResult is both input and output: it says on entry whether the text may be edited, and
  // on return whether it was saved. It must be read here before it is cleared below.
  editable = editableResult;
  Button1->setEnabled(false);
  MemPrg->setReadOnly(!editable);
  resultFlag = &editableResult;
  editableResult = false;
  // An empty name or a size of 0 is treated as no variable at all, so a font chosen later is not
  // written back to it.
  fontNameVar = fontName && !fontName->empty() ? fontName : nullptr;
  fontNameMax = fontNameMaxLength;
  fontSizeVar = fontSize && *fontSize != 0 ? fontSize : nullptr;
  SetEditorFont(MemPrg, fontNameVar ? *fontNameVar : std::string(), fontSizeVar ? *fontSizeVar : 0);
  // From here on Modified tells of the user's changes only; Esc and the frame's close ask their
  // question by it.
  MemPrg->document()->setModified(false);
  MemPrg->setFocus();
  UpdateStatus();
  Timer1->start();
  // The pointers kept above lead to the caller's variables and are used while the window runs, so
  // those must live until this returns.
  ShowModal();
  Timer1->stop();
}

void TEditText::TakeOwnerBounds(QWidget *owner) {
  if (!owner) return;
  const QRect r = owner->geometry();
  ownerLeft = r.x();
  ownerTop = r.y();
  ownerWidth = r.width();
  ownerHeight = r.height();
}

// Centres the window over the bounds stored by TakeOwnerBounds, which must be called first. It
// moves only if the window is smaller than the owner both ways: an owner at 100 with width 1000
// puts a window of 600 at 100 + 200 = 300.
void TEditText::Addjust() {
  if (OpenWithinFrame != 1 || width() >= ownerWidth || height() >= ownerHeight) return;
  move(ownerLeft + (ownerWidth - width()) / 2, ownerTop + (ownerHeight - height()) / 2);
}

void TEditText::UpdateStatus() {
  int32_t column = 1, line = 1;
  // With a selection the status shows where it starts, not where the caret blinks.
  MemoCaretPos(Lines(), MemPrg->textCursor().selectionStart(), column, line);
  SetText(Panels[0], "L " + std::to_string(line) + " C " + std::to_string(column));
  Panels[2]->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

bool TEditText::Save(int reason) {
  // The caller reads hard lines, not what the screen wrapped.
  MemPrg->setLineWrapMode(QPlainTextEdit::NoWrap);
  if (checkFit) {
    // A trial run: the buffer is thrown away and only the return code counts. On failure the
    // wrapping comes back and neither the flag nor closeReason is touched, so the window can go
    // on.
    std::vector<uint8_t> buffer(kEditBufferSize);
    int32_t length = 0;
    if (MemoToBuffer(buffer.data(), Lines(), length) != 0) {
      ShowError(this, true, false);
      MemPrg->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      return false;
    }
  }
  if (resultFlag) *resultFlag = true;
  // Must be set before the window closes, since FormClose takes crNone to mean the frame and would
  // ask about the changes again.
  closeReason = reason;
  return true;
}

void TEditText::Button1Click() {
  if (Save(crSaved)) SetModalResult(mrOk);
}

void TEditText::Button2Click() { CloseUnsaved(crClosed); }

void TEditText::CloseUnsaved(int reason) {
  if (resultFlag) *resultFlag = false;
  closeReason = reason;
  SetModalResult(mrCancel);
}

void TEditText::Button3Click() {
  QFontDialog dialog(MemPrg->font(), this);
  dialog.setObjectName(QStringLiteral("FontDialog1"));
  // The dialog starts from the caller's values where there are any, and from the field's font for
  // the rest.
  if (fontNameVar || fontSizeVar) {
    QFont f = MemPrg->font();
    if (fontNameVar) f.setFamily(FromWin1252(*fontNameVar));
    if (fontSizeVar && *fontSizeVar > 0) f.setPointSize(*fontSizeVar);
    dialog.setCurrentFont(f);
  }
  if (RunModal(dialog) != QDialog::Accepted) return;
  const QFont chosen = dialog.selectedFont();
  MemPrg->setFont(chosen);
  // Without variables from the caller the choice holds for this window only.
  if (fontNameVar) {
    std::string name = ToWin1252(chosen.family());
    // Cut to the caller's limit, counted in bytes of the Windows-1252 name.
    if (name.size() > fontNameMax) name.resize(fontNameMax);
    *fontNameVar = name;
  }
  if (fontSizeVar) *fontSizeVar = chosen.pointSize();
}

void TEditText::EscapeKey() {
  // Esc is told apart from OK: a caller may take OK on an unchanged text as done.
  if (!Modified()) {
    CloseUnsaved(crEscape);
    return;
  }
  int32_t answer = 0, ticked = 0;
  ShowRequest(this, MsgText(359), MsgText(341), kReqYes | kReqNo | kReqCancel, answer, ticked);
  // Yes goes the way of the save button, so a text that does not fit leaves the window open.
  if (answer == kReqYes) Button1Click();
  else if (answer == kReqNo) CloseUnsaved(crEscape);
  // Cancel (or the box closed otherwise) keeps the window open; a later close asks again.
}

void TEditText::FormClose(CloseAction &action) {
  // Buttons and keys have set a reason by now; crNone is left for a close that came past them.
  if (closeReason == crNone) {
    // Closed by the frame.
    closeReason = crFrame;
    if (resultFlag) *resultFlag = false;
    // A stop's close is not the person's: it asks nothing and saves nothing.
    if (Modified() && !StopRequested()) {
      int32_t answer = 0, ticked = 0;
      ShowRequest(this, MsgText(359), MsgText(341), kReqYes | kReqNo, answer, ticked);
      // The flag is already false, and a successful Save sets it to true. If Save fails,
      // closeReason goes back to crNone so that the next close asks again, and the return skips
      // recording the window's bounds.
      if (answer == kReqYes && !Save(crSaved)) {
        closeReason = crNone;
        action = CloseAction::None;
        return;
      }
    }
  }
  EditWindowWidth = width();
  EditWindowHeight = height();
  EditWindowPosX = x();
  EditWindowPosY = y();
}

bool TEditText::FormKey(QKeyEvent *e) {
  const int key = e->key();
  // Esc works wherever the focus is. The other keys are taken only while the text field has it, so
  // buttons keep their own.
  if (key == Qt::Key_Escape) {
    EscapeKey();
    return true;
  }
  if (KeyTarget() != MemPrg) return false;
  return TextKey(e);
}

bool TEditText::TextKey(QKeyEvent *e) {
  const int key = e->key();
  // A modifier pressed alone must not count as a key, or holding Ctrl again after Ctrl+Q would use
  // up the pending command.
  if (IsModifierKey(key)) return false;
  const bool ctrl = IsCtrlOnly(e);
  // Copying, and Shift+Tab out to the buttons, leave OK as it is.
  if (!touched && !(ctrl && key == Qt::Key_C) && key != Qt::Key_Backtab) {
    // Done once for each window: after the first key that counts, Button2 changes its text.
    touched = true;
    SetText(Button2, MsgText(179));
  }
  if (pendingKey == 1) {
    // The key after Ctrl+Q: whatever it is, it types nothing.
    pendingKey = 0;
    // Only the key code is passed on, so Ctrl+Q followed by C or by Ctrl+C does the same.
    SecondKey(key);
    return true;
  }
  if (ctrl) return CtrlKey(key);
  switch (key) {
    case Qt::Key_F2:
      CharMap();
      return true;
    case Qt::Key_F10:
    case Qt::Key_F12:
      // The key saves if there is something to save and otherwise closes like Button2. Its own
      // reason lets the caller tell it from a click.
      if (Button1->isEnabled()) {
        if (Save(crSavedByKey)) SetModalResult(mrOk);
      } else {
        Button2Click();
      }
      return true;
    default: break;
  }
  if (e->text() == QStringLiteral("|")) {
    // A typed bar goes in as the broken bar, U+00A6. In a read-only field the key is used up
    // without effect.
    if (!MemPrg->isReadOnly()) MemPrg->insertPlainText(QString(QChar(0x00A6)));
    return true;
  }
  return false;
}

// Returns true when the key is used up. Editing commands return true in a read-only field as well,
// so the field never gets to see them.
bool TEditText::CtrlKey(int key) {
  const bool ro = MemPrg->isReadOnly();
  QTextCursor c = MemPrg->textCursor();
  switch (key) {
    case Qt::Key_A:
      MemPrg->selectAll();
      return true;
    case Qt::Key_F:
      OpenFind();
      return true;
    case Qt::Key_N:
      if (!ro) {
        // Inserting at the start of the block opens an empty line above the caret's line, wherever
        // in the line the caret is.
        QTextCursor at(c.block());
        at.insertText(QStringLiteral("\n"));
      }
      return true;
    case Qt::Key_Y:
      if (!ro) DeleteCaretLine(MemPrg);
      return true;
    case Qt::Key_T:
      if (!ro) {
        // The column serves as an index into the Windows-1252 string, which relies on one byte for
        // each character. Only this block's text is replaced, so the line break stays even with
        // the caret at the end.
        const int caret = c.positionInBlock();
        const QTextBlock b = c.block();
        std::string line = ToWin1252(b.text());
        DeleteWordRight(line, caret);
        QTextCursor sel(b);
        sel.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        sel.insertText(FromWin1252(line));
        QTextCursor back(b);
        // Replacing the line moves the caret, so it is put back at its old column, or at the
        // line's end if the line is now shorter.
        back.setPosition(b.position() + std::min(caret, static_cast<int>(line.size())));
        MemPrg->setTextCursor(back);
      }
      return true;
    case Qt::Key_Q:
      pendingKey = 1;
      return true;
    default:
      // The field's own keys (clipboard and the like) keep working.
      return false;
  }
}

// Second half of a Ctrl+Q command. TextKey has already cleared pendingKey, so a key without a
// meaning here just cancels the command.
void TEditText::SecondKey(int key) {
  const bool ro = MemPrg->isReadOnly();
  switch (key) {
    case Qt::Key_C: MemPrg->moveCursor(QTextCursor::End); break;
    case Qt::Key_R: MemPrg->moveCursor(QTextCursor::Start); break;
    case Qt::Key_T:
      if (!ro) {
        const std::string stamp =
            TodayText() + " " + ToWin1252(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        MemPrg->insertPlainText(FromWin1252(stamp));
      }
      break;
    case Qt::Key_Y:
      if (!ro) {
        QTextCursor c = MemPrg->textCursor();
        // Drops the selection first, so that the deletion runs from the caret to the end of the
        // line and leaves the line break.
        c.clearSelection();
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
      }
      break;
    default: break;
  }
}

void TEditText::CharMap() {
  if (MemPrg->isReadOnly()) return;
  TCharSet *holder = nullptr;
  const std::string face = ToWin1252(MemPrg->font().family());
  // Places the map in the window's lower right corner: a window at 100 with width 800 and a map of
  // 300 give x = 600.
  ShowCharSet(holder, face, this, MemPrg, x() + width() - CharMapWidth, y() + height() - CharMapHeight, nullptr);
}

// Searches from the end of the selection, so that a repeated call moves on past the last match; it
// does not start over at the top. Lines are joined with one '\n' each so that offsets in the
// string equal document positions, again with one byte for each character. In "ab", "ab" the first
// match selects 0 to 2, and the next search starts at 2 and can reach the one at 3.
bool FindInMemo(QPlainTextEdit *memo, const std::string &what, bool matchCase, bool wholeWord) {
  std::string text;
  const QTextDocument *doc = memo->document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    if (b != doc->begin()) text += '\n';
    text += ToWin1252(b.text());
  }
  const int from = memo->textCursor().selectionEnd();
  const int64_t at = FindEditText(text, static_cast<size_t>(std::max(from, 0)), what, matchCase, wholeWord);
  if (at < 0) return false;
  QTextCursor c = memo->textCursor();
  c.setPosition(static_cast<int>(at));
  c.setPosition(static_cast<int>(at + static_cast<int64_t>(what.size())), QTextCursor::KeepAnchor);
  memo->setTextCursor(c);
  memo->setFocus();
  return true;
}

bool TEditText::FindNext(const std::string &what, bool matchCase, bool wholeWord) {
  return FindInMemo(MemPrg, what, matchCase, wholeWord);
}

// The dialog belongs to parent and keeps its own copy of findNext, so whatever that function
// captures must live as long as the dialog.
QDialog *CreateFindDialog(QWidget *parent, std::function<bool(const std::string &, bool, bool)> findNext) {
  // A child window, so that it stays usable while a modal editor is open.
  auto *dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("FindDialog1"));
  dialog->setWindowTitle(FromWin1252(MsgText(822)));
  auto *grid = new QGridLayout(dialog);
  auto *label = new QLabel(FromWin1252(MsgText(826)), dialog);
  auto *edit = MakeControl<QLineEdit>(dialog, "FindText");
  auto *matchCase = MakeControl<QCheckBox>(dialog, "MatchCase");
  auto *wholeWord = MakeControl<QCheckBox>(dialog, "WholeWord");
  auto *next = MakeControl<QPushButton>(dialog, "FindNextButton");
  auto *cancel = MakeControl<QPushButton>(dialog, "FindCancel");
  SetText(matchCase, MsgText(823));
  SetText(wholeWord, MsgText(824));
  SetText(next, MsgText(825));
  SetText(cancel, MsgText(179));
  next->setDefault(true);
  grid->addWidget(label, 0, 0);
  grid->addWidget(edit, 0, 1);
  grid->addWidget(next, 0, 2);
  grid->addWidget(matchCase, 1, 0, 1, 2);
  grid->addWidget(cancel, 1, 2);
  grid->addWidget(wholeWord, 2, 0, 1, 2);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::hide);
  QObject::connect(next, &QPushButton::clicked, dialog, [dialog, edit, matchCase, wholeWord, findNext] {
    // A search without a match hides the dialog. Like Cancel it does not delete it, so the search
    // text is still there when it is shown again.
    if (!findNext(ToWin1252(edit->text()), matchCase->isChecked(), wholeWord->isChecked())) dialog->hide();
  });
  return dialog;
}

void ShowFindDialog(QDialog *dialog) {
  dialog->show();
  dialog->raise();
  // The field is looked up by the name given in CreateFindDialog; a dialog without it would give a
  // null pointer here.
  dialog->findChild<QLineEdit *>(QStringLiteral("FindText"))->setFocus();
}

void TEditText::OpenFind() {
  // Made on first use and kept for later searches.
  if (!FindDialog1)
    FindDialog1 = CreateFindDialog(this, [this](const std::string &what, bool matchCase, bool wholeWord) {
      return FindNext(what, matchCase, wholeWord);
    });
  ShowFindDialog(FindDialog1);
}

void TEditText::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  Layout();
}

// In the size the window has: under the window manager (a drag, the maximise button) a resize
// asked for here would not be carried out, though Qt would lay out for it.
void TEditText::Layout() {
  const int cw = ClientWidth(), ch = ClientHeight();
  const int bh = SystemBtHeight > 0 ? SystemBtHeight : 25;
  const int memoWidth = std::max(cw - 40, 0);
  // Leaves 16 between the text, the buttons and the status bar. With ch = 600 and bh = 25 the text
  // ends at 521, the buttons run from 537 to 562 and the bar starts at 578. The lower limit of 0
  // covers very small windows.
  MemPrg->setGeometry(20, 20, memoWidth, std::max(ch - 20 - bh - kStatusHeight - 32, 0));
  const int top = ch - bh - kStatusHeight - 16;
  // Room for three buttons with two gaps of 20, at most 250 each: a memoWidth of 800 gives 253,
  // cut to 250.
  const int bw = std::max(std::min(250, (memoWidth - 40) / 3), 0);
  Button1->setGeometry(20, top, bw, bh);
  Button2->setGeometry(RightOf(Button1) + 20, top, bw, bh);
  Button3->setGeometry(20 + memoWidth - bw, top, bw, bh);
  Button3->setVisible(width() >= 1000);
  StatusBar->setGeometry(0, ch - kStatusHeight, cw, kStatusHeight);
  const int fifth = cw / 5;
  for (int i = 0; i < 3; ++i) Panels[i]->setGeometry(i * fifth, 0, fifth, kStatusHeight);
  // The last panel takes what the division leaves over: cw = 1003 gives three panels of 200 and
  // one of 403.
  Panels[3]->setGeometry(3 * fifth, 0, cw - 3 * fifth, kStatusHeight);
}
