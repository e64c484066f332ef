// The engine headers come first: Qt's "slots" keyword would clash with them.
#include "commands/HDSettings.h"
#include "engine/HDDEF.h"
#include "engine/HDSym.h"
#include "forms/HDForm6.h"
#include "forms/HDSelect3.h"
#include "forms/win/HDConnect4.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

#include "support/win/HWpos.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "support/win/HWGraph.h"

namespace {

// The width outside picture mode is kept for the run, with the size class it belongs to.
int RememberedWidth = 0;
// No size class has the value -1, since Setup clamps the class to 0..13, so the first panel
// outside picture mode starts with a fresh width.
int RememberedClass = -1;

// The window lives only for this call. ShowModal returns once it is closed, and a failed Setup
// skips showing it altogether.
void ShowPanel(ConnectionPanel &panel) {
  THConnect3 w(static_cast<QWidget *>(panel.Request().ownerWindow), panel);
  if (w.Setup()) w.ShowModal();
}

// A new record is offered in the selection only when the request allows it and the panel can still
// take a connection. The active modal window becomes the owner, so the selection opens over the
// panel.
int32_t SelectForPanel(ConnectionPanel &panel, const std::string &startText) {
  return SelectForConnectionPanel(panel.Area(), panel.DisplayField(), startText,
                                  panel.Request().newAllowed && panel.CanAdd(), QApplication::activeModalWidget());
}

}  // namespace

// Creates and connects the controls but gives them no texts, positions or lines; Setup must run
// before the window is shown.
THConnect3::THConnect3(QWidget *owner, ConnectionPanel &panel) : TForm(owner, "THConnect3"), p_(panel) {
  Edit1 = ::MakeControl<QLineEdit>(this, "Edit1");
  ListBox1 = ::MakeControl<QListWidget>(this, "ListBox1");
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  Image = new TImage(this);
  Image->setObjectName("Image");
  GLabel = ::MakeControl<QLabel>(this, "GLabel");
  Grlabel = ::MakeControl<QLabel>(this, "Grlabel");
  GrLabel2 = ::MakeControl<QLabel>(this, "GrLabel2");
  BtNeu = ::MakeControl<QPushButton>(this, "BtNeu");
  BtEdit = ::MakeControl<QPushButton>(this, "BtEdit");
  BtEras = ::MakeControl<QPushButton>(this, "BtEras");
  BtEnde = ::MakeControl<QPushButton>(this, "BtEnde");
  BtExec = ::MakeControl<QPushButton>(this, "BtExec");
  Panel1 = ::MakeControl<QWidget>(this, "Panel1");
  Memo1 = ::MakeControl<QPlainTextEdit>(this, "Memo1");
  Panel1->hide();
  Memo1->hide();
  BtExec->hide();
  // An auto-default button in a dialog would react to Enter, which FormKey handles according to
  // the control that has the focus.
  for (QPushButton *b : {BtNeu, BtEdit, BtEras, BtEnde, BtExec}) b->setAutoDefault(false);
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  connect(BtNeu, &QPushButton::clicked, this, [this] { BtNeuClick(); });
  connect(BtEdit, &QPushButton::clicked, this, [this] { BtEditClick(); });
  connect(BtEras, &QPushButton::clicked, this, [this] { BtErasClick(); });
  connect(BtExec, &QPushButton::clicked, this, [this] { BtExecClick(); });
  connect(BtEnde, &QPushButton::clicked, this, [this] { Close(); });
  connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
  // Moving through the list with the arrow keys changes the row without a click, so the preview
  // follows the row as well. A click that triggers both signals does not load the picture twice,
  // because Preview skips the line already shown.
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int) {
    if (p_.Request().pictureMode) Preview();
  });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BtEditClick(); });
  SetKeyPreview(true);
  SetListItemHeight(ListBox1, 0);
}

// The order matters: the size is set before LayOut reads it, the lines are filled before the focus
// and the count-dependent buttons are decided, and setupDone_ comes last so that resizing on the
// way does not lay out again.
bool THConnect3::Setup() {
  const ConnectionRequest &r = p_.Request();
  hide();
  LastPictureFile.clear();
  setupDone_ = false;
  SetCaption(r.caption);
  // With an owner 400 high, a single connection gets 200 and a list of several gets 398.
  const int height = r.singleConnection ? r.ownerHeight / 2 : r.ownerHeight - 2;
  SetFontNameSize(this, SystemFont, SystemFontSize);
  for (QPushButton *b : {BtNeu, BtEdit, BtEras, BtEnde}) SetFontSize(b, SystemButtonPt);
  if (r.executeButton) {
    SetText(BtExec, MsgText(463));
    BtExec->show();
  }
  int width = r.ownerWidth - 2;
  if (!r.pictureMode) {
    const int cls = std::clamp(FormSize, 0, 13);
    // The smallest width is the class width divided by 1.8 and rounded: 1000 gives 556.
    const int m = static_cast<int>(FormSizeClasses[static_cast<size_t>(cls)].width / 1.8 + 0.5);
    // A width kept from another size class does not carry over; zero lets the new minimum win
    // below.
    if (cls != RememberedClass) {
      RememberedWidth = 0;
      RememberedClass = cls;
    }
    RememberedWidth = std::max(RememberedWidth, m);
    width = RememberedWidth;
    setMinimumWidth(m);
  }
  SetBounds(r.ownerLeft, r.ownerTop, width, height);
  if (!r.pictureMode) setMinimumHeight(height);
  Image->setVisible(r.pictureMode);
  LayOut();
  lastWidth_ = this->width();
  SetText(BtNeu, MsgText(462));
  SetText(BtEdit, MsgText(460));
  SetText(BtEras, MsgText(461));
  SetText(BtEnde, MsgText(170));
  if (p_.PlainMode()) {
    for (QWidget *w : std::initializer_list<QWidget *>{Edit1, BtNeu, BtEdit, BtEras}) w->hide();
    ListBox1->move(ListBox1->x(), 8);
  } else {
    if (r.newAllowed) Edit1->setFocus();
    else Edit1->setEnabled(false);
    // Nothing is selected yet; ListBox1Click enables these once a line is clicked.
    BtEdit->setEnabled(false);
    BtEras->setEnabled(false);
    BtExec->setEnabled(false);
  }
  ShowLines();
  // Without lines the list cannot usefully hold the focus, so the close button gets it. This needs
  // the list to be filled already.
  if (p_.PlainMode()) (ListBox1->count() ? static_cast<QWidget *>(ListBox1) : BtEnde)->setFocus();
  AfterCountChange();
  if (r.readOnly) BtNeu->setEnabled(false);
  setupDone_ = true;
  return ShowError(r.ownerWindow, true, false) == 0;
}

// Clearing the list also loses the current row, so callers that need a selection set it again
// afterwards. Rows match the indexes of p_.lines, which the edit, remove and preview calls rely
// on.
void THConnect3::ShowLines() {
  ListBox1->clear();
  for (const std::string &l : p_.lines) ListBox1->addItem(FromWin1252(l));
}

// With a single connection, a full panel disables both ways of adding and moves the focus to the
// close button; removing the line opens them again. Other panels only have the list enabled or
// disabled here.
void THConnect3::AfterCountChange() {
  if (!p_.PlainMode() && p_.Request().singleConnection) {
    const bool room = p_.CanAdd();
    BtNeu->setEnabled(room && !p_.Request().readOnly);
    Edit1->setEnabled(room && p_.Request().newAllowed);
    if (!room) BtEnde->setFocus();
  }
  ListBox1->setEnabled(ListBox1->count() > 0);
}

void THConnect3::LayOut() {
  const ConnectionRequest &r = p_.Request();
  const int w = width(), h = height();
  const int bh = BtEnde->sizeHint().height();
  Edit1->move(16, 10);
  const int listTop = Edit1->y() + Edit1->sizeHint().height() + 20 - 10;
  // The list takes what the search box and the button row leave: height 400, list top 44 and
  // button height 25 give 311. The execute button needs a second row, which leaves 266.
  int listHeight = h - listTop - bh - 20;
  if (r.executeButton) listHeight = h - listTop - bh - bh - 40;
  // A single connection needs just one line, whatever the window height.
  if (r.singleConnection) listHeight = Edit1->sizeHint().height() + 10;
  int listWidth = w - 32;
  // A width of 832 and a portion of 40 give a list 320 wide. A portion outside 15..85 leaves the
  // list at full width and the picture at its minimum of 10.
  if (r.pictureMode && ListPortion >= 15 && ListPortion <= 85) listWidth = (w - 32) * ListPortion / 100;
  ListBox1->setGeometry(16, listTop, listWidth, std::max(listHeight, 20));
  Edit1->resize(listWidth, Edit1->sizeHint().height());
  if (r.pictureMode) {
    const int left = ListBox1->geometry().right() + 10;
    Image->setGeometry(left, Edit1->y(), std::max(w - 20 - left, 10), ListBox1->geometry().bottom() - Edit1->y());
  }
  // The 92 is two margins of 16 and three gaps of 20: width 832 gives four buttons of 185. Outside
  // picture mode listWidth has already lost the margins, so only the gaps are subtracted.
  const int bw = r.pictureMode ? std::min((w - 92) / 4, 300) : (listWidth - 60) / 4;
  const int top = h - bh - 16;
  int i = 0;
  for (QPushButton *b : {BtNeu, BtEdit, BtEras, BtEnde}) b->setGeometry(16 + i++ * (bw + 20), top, bw, bh);
  BtExec->setGeometry(16, top - 10 - bh, 2 * bw + 20, bh);
  GrLabel2->setGeometry(16, ListBox1->geometry().bottom() - GraphTextLines * GrLabel2->sizeHint().height(), listWidth,
                        GrLabel2->sizeHint().height());
}

void THConnect3::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  if (p_.PlainMode() && ListBox1->count()) ListBox1->setCurrentRow(0);
  for (QWidget *w : std::initializer_list<QWidget *>{Panel1, Memo1, Grlabel, GrLabel2}) w->hide();
  LastPictureFile.clear();
  // The selection dialog opens over the panel once the panel is on the screen.
  if (ListBox1->count() == 0 && !p_.PlainMode() && Edit1->isEnabled())
    Soon(0, [this] {
      // This runs later from the event loop, so the panel may have been closed or filled in the
      // meantime.
      if (isVisible() && ListBox1->count() == 0) Edit1Change();
    });
}

void THConnect3::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  // Setup resizes the window before its controls are ready, and it calls LayOut itself.
  if (!setupDone_ || width() == lastWidth_) return;
  LayOut();
  lastWidth_ = width();
  if (p_.Request().pictureMode && !shownLine_.empty()) {
    // Forgetting the line makes Preview load the same picture again for the new image size.
    shownLine_.clear();
    Soon(1, [this] { Preview(); });  // it may ask about a large picture
  }
}

void THConnect3::FormClose(CloseAction &action) {
  // The width the person chose serves the next panel of the same size class, though Setup never
  // goes below that class's minimum.
  if (!p_.Request().pictureMode) RememberedWidth = width();
  action = CloseAction::Hide;
}

// Any change in the search box opens the record selection, started with the first character only:
// "mei" starts it at "m", an empty box at no text. The box is emptied afterwards, ready for the
// next search.
void THConnect3::Edit1Change() {
  if (guard_) return;
  const std::string text = ToWin1252(Edit1->text());
  const std::string start = text.empty() ? std::string() : text.substr(0, 1);
  const int32_t chosen = ConnectionSelectHook(p_, start);
  if (chosen > 0 && p_.AddChosen(chosen)) {
    ShowLines();
    AfterCountChange();
  }
  ShowErrorsAfterRecordWindow(this);
  // Clearing the box fires textChanged, which would open the selection a second time without this
  // guard.
  guard_ = true;
  Edit1->clear();
  guard_ = false;
}

void THConnect3::BtNeuClick() {
  if (!BtNeu->isEnabled()) return;
  p_.AppendThroughForm();
  ShowLines();
  AfterCountChange();
  ShowErrorsAfterRecordWindow(this);
}

void THConnect3::BtEditClick() {
  const int row = ListBox1->currentRow();
  if (row < 0 || p_.PlainMode()) return;
  p_.EditLine(row);
  ShowLines();
  // Editing can shorten the list: if row 4 was the last of five and four lines remain, row 3 is
  // selected. An empty list gives -1, no selection.
  ListBox1->setCurrentRow(std::min(row, ListBox1->count() - 1));
  ShowErrorsAfterRecordWindow(this);
  if (Edit1->isEnabled() && !p_.PlainMode()) Edit1->setFocus();
  else ListBox1->setFocus();
}

void THConnect3::BtErasClick() {
  const int row = ListBox1->currentRow();
  // Delete and Backspace arrive here without passing through the button, so its disabled state
  // alone would not stop them.
  if (row < 0 || p_.PlainMode() || p_.Request().readOnly) return;
  p_.RemoveLine(row);
  ShowLines();
  ShowError(this, true, false);
  AfterCountChange();
  if (ListBox1->count() > 0) {
    ListBox1->setCurrentRow(0);
    ListBox1->setFocus();
  } else if (Edit1->isEnabled() && !p_.PlainMode()) {
    Edit1->setFocus();
  } else {
    ListBox1->setFocus();
  }
}

void THConnect3::BtExecClick() {
  const int row = ListBox1->currentRow();
  if (row >= 0) p_.Execute(row);
}

void THConnect3::ListBox1Click() {
  if (!p_.PlainMode()) {
    BtEdit->setEnabled(true);
    // Editing stays available for a read-only request, while removing does not.
    BtEras->setEnabled(!p_.Request().readOnly);
    BtExec->setEnabled(true);
  }
  if (p_.Request().pictureMode) Preview();
}

void THConnect3::Preview() {
  const int row = ListBox1->currentRow();
  if (row < 0 || row >= static_cast<int>(p_.lines.size())) return;
  const std::string &line = p_.lines[static_cast<size_t>(row)];
  // The row signal, a click and the Down key can all ask for the same line; it is loaded once.
  if (line.empty() || line == shownLine_) return;
  std::string caption;
  int32_t resolution = 0;
  p_.PictureCaption(row, caption, resolution);
  shownLine_ = line;
  GrLabel2->move(GrLabel2->x(), ListBox1->geometry().bottom() - GraphTextLines * GrLabel2->height());
  ShowPictureFile(Image->width(), Image->height(), line, Image, this, GLabel, caption, GrLabel2, resolution, Grlabel);
  if (!caption.empty()) {
    SetText(Grlabel, caption);
    Grlabel->show();
  }
  // Publishing the picture size as ImageInfo is a side effect of the preview, so if it fails, the
  // pending errors are put back as they were before.
  const std::vector<ErrorEntry> before = PendingErrors();
  std::string info = LastPictureSize;
  // The value is passed between apostrophes, so one inside it would end the text early.
  info.erase(std::remove(info.begin(), info.end(), '\''), info.end());
  if (AssignSymbol(nullptr, nullptr, false, "'" + info + "'", "ImageInfo") != 0) RestoreErrors(before);
}

// Returns true when the key is used up here; false leaves it to the control that has the focus.
bool THConnect3::FormKey(QKeyEvent *e) {
  QWidget *target = KeyTarget();
  switch (e->key()) {
    case Qt::Key_Escape: case Qt::Key_PageDown: case Qt::Key_F10: case Qt::Key_F12:
      Close();
      return true;
    case Qt::Key_Backspace: case Qt::Key_Delete:
      // In the search box these keys edit the text rather than remove a connection.
      if (p_.PlainMode() || target == Edit1) return false;
      BtErasClick();
      return true;
    case Qt::Key_Insert:
      if (p_.PlainMode()) return false;
      if (target == ListBox1) {
        if (ListBox1->currentRow() >= 0) BtEditClick();
        return true;
      }
      if (target == Edit1 && BtNeu->isEnabled()) BtNeuClick();
      else BtEditClick();
      return true;
    case Qt::Key_Return: case Qt::Key_Enter:
      if (target == Edit1) {
        // Since the box is emptied after each change, Enter normally opens the selection without a
        // starting character.
        Edit1Change();
        return true;
      }
      if (target == ListBox1 && ListBox1->currentRow() >= 0 && !p_.PlainMode()) {
        BtEditClick();
        return true;
      }
      return false;
    case Qt::Key_Down:
      if (target == Edit1 && ListBox1->count() > 0) {
        ListBox1->setFocus();
        // Down enters the list at the topmost visible line, which differs from row 0 when the list
        // is scrolled. If no item lies at that point, the row is -1 and the first line is taken.
        ListBox1->setCurrentRow(ListBox1->indexAt(QPoint(1, 1)).row() < 0 ? 0 : ListBox1->indexAt(QPoint(1, 1)).row());
        if (!p_.PlainMode()) BtEdit->setEnabled(!p_.Request().readOnly);
        BtExec->setEnabled(true);
        if (p_.Request().pictureMode) Preview();
        return true;
      }
      return false;
    default: return false;
  }
}

// Both hooks belong together: the panel opened through the first calls the second when the person
// searches.
void InstallConnectionPanel() {
  ConnectionPanelHook = ShowPanel;
  ConnectionSelectHook = SelectForPanel;
}
