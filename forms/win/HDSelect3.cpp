/*
 * Shows a modal window for choosing from a SelectionModel: a search text and a contained text
 * steer the main list, and a recent list can stand below it. The model searches and holds the
 * result; handlers pass it the input and then reload the lists from it. When a typing call to the
 * model returns false, the dialog ends as cancelled. The flags typing_ and boxGuard_ mark changes
 * made by the program, which the handlers then ignore. Place positions the window by its placement
 * number, partly from values FormClose kept in file-wide variables, so one opening affects the
 * next.
 */
#include "forms/win/HDSelect3.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "commands/HDSettings.h"
#include "platform/qt/VxFonts.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HWpos.h"

namespace {
// Kept between openings for the whole run: the height (placements 5 and 6), the place, and
// the width as a share of the owner's (placement 1).
int g_lastHeight = 0, g_lastLeft = 0, g_lastTop = 0, g_lastWidthPercent = 0;

// Exactly one character from 32 to 126: "a" passes, while "é" (233), control characters and the
// empty text of an arrow key do not.
bool IsPrintable(const QString &text) { return text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() <= 126; }

// A start text still being typed: however the showing dialog gives the box its focus, the
// caret stands after the text with nothing selected, so the next key adds to the text.
// Once the user has left the box it behaves as any other.
class CaretAfterStartText : public QObject {
 public:
  // The edit is the parent and deletes this object with itself, so the creator needs to keep no
  // pointer.
  explicit CaretAfterStartText(QLineEdit *edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (watched != edit_) return false;
    if (e->type() == QEvent::FocusIn) {
      // The edit handles its focus first, since that may select the whole text, and the selection
      // is undone afterwards. Calling event directly passes by the filters, so this does not
      // recurse; returning true prevents a second delivery.
      edit_->event(e);
      edit_->deselect();
      edit_->end(false);
      return true;
    }
    if (e->type() == QEvent::FocusOut) {
      const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
      // Switching windows or opening a popup is not leaving the box. Otherwise the object retires,
      // by deleteLater because its own handler is still running.
      if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) {
        edit_->removeEventFilter(this);
        deleteLater();
      }
    }
    return false;
  }

 private:
  QLineEdit *edit_;
};

// QAbstractButton covers push buttons and check boxes alike; a widget that is neither button nor
// label is left unchanged.
void SetMsg(QWidget *w, int n) {
  const QString t = FromWin1252(MsgText(n));
  if (auto *b = qobject_cast<QAbstractButton *>(w)) b->setText(t);
  else if (auto *l = qobject_cast<QLabel *>(w)) l->setText(t);
}
}  // namespace

THSelect::THSelect(QWidget *owner, SelectionModel &model, int placement)
    : TForm(owner, "THSelect"), model_(model), placement_(std::clamp(placement, 1, 6)) {
  SetFontNameSize(this, SystemFont, SystemFontSize);
  box_ = new QVBoxLayout(this);
  auto *box = box_;
  auto *row1 = new QHBoxLayout;
  Edit1 = MakeControl<QLineEdit>(this, "Edit1");
  cbstrict = MakeControl<QCheckBox>(this, "cbstrict");
  row1->addWidget(Edit1, 1);
  row1->addWidget(cbstrict);
  auto *row2 = new QHBoxLayout;
  Label1 = MakeControl<QLabel>(this, "Label1");
  EditSuchText = MakeControl<QLineEdit>(this, "EditSuchText");
  row2->addWidget(Label1, 1);
  row2->addWidget(EditSuchText, 3);
  ListBox1 = MakeControl<QListWidget>(this, "ListBox1");
  ListBox2 = MakeControl<QListWidget>(this, "ListBox2");
  Btdel = MakeControl<QPushButton>(this, "Btdel");
  auto *row3 = new QHBoxLayout;
  cbx = MakeControl<QCheckBox>(this, "cbx");
  cbxabund = MakeControl<QCheckBox>(this, "cbxabund");
  cbxabc = MakeControl<QCheckBox>(this, "cbxabc");
  for (QCheckBox *c : {cbx, cbxabund, cbxabc}) row3->addWidget(c, 1);
  auto *row4 = new QHBoxLayout;
  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtNeu = MakeControl<QPushButton>(this, "BtNeu");
  BtAbbr = MakeControl<QPushButton>(this, "BtAbbr");
  for (QPushButton *b : {BtOK, BtNeu, BtAbbr}) {
    SetFontSize(b, SystemButtonPt);
    b->setAutoDefault(false);
    row4->addWidget(b, 1);
  }
  recentRow_ = new QHBoxLayout;
  auto *recentRow = recentRow_;
  recentRow->addWidget(ListBox2, 1);
  recentRow->addWidget(Btdel, 0, Qt::AlignBottom);
  box->addLayout(row1);
  box->addLayout(row2);
  box->addWidget(ListBox1, 1);
  box->addLayout(recentRow, 1);
  box->addLayout(row3);
  box->addLayout(row4);
  Btdel->setText("X");
  // Square, as high as the check boxes.
  const int side = std::max(cbx->sizeHint().height(), Btdel->fontMetrics().height() + 6);
  Btdel->setFixedSize(side, side);
  Btdel->setToolTip(FromWin1252(MsgText(338)));

  SetMsg(Label1, 385);
  SetMsg(cbstrict, 386);
  SetMsg(BtOK, 262);
  SetMsg(BtNeu, 263);
  SetMsg(BtAbbr, 179);
  SetMsg(cbx, 338);
  SetMsg(cbxabund, 337);
  SetMsg(cbxabc, 336);
  SetCaption(model.Caption());
  cbstrict->setChecked(model.Strict());
  BtNeu->setEnabled(model.NewAllowed());
  BtOK->setEnabled(false);
  if (model.MultiSelect()) ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);

  typing_ = true;
  Edit1->setText(FromWin1252(model.SearchText()));
  typing_ = false;
  ShowLines();
  boxGuard_ = true;
  const bool offered = model.RecentOffered();
  // The model is asked for the file only when the recent list is offered. Offered without a file,
  // cbx shows but is disabled and unticked, and the other two boxes stay hidden.
  const bool exists = offered && model.RecentFileExists();
  cbx->setVisible(offered);
  cbx->setEnabled(exists);
  cbx->setChecked(exists && model.RecentBoxes(0));
  cbxabund->setVisible(exists);
  cbxabc->setVisible(exists);
  cbxabund->setChecked(model.RecentBoxes(1));
  cbxabc->setChecked(model.RecentBoxes(2));
  cbxabund->setEnabled(cbx->isChecked());
  cbxabc->setEnabled(cbx->isChecked());
  boxGuard_ = false;
  ShowRecent();

  // Connected after the first fill, so the start text, the boxes and the lists set above do not
  // reach the handlers.
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  connect(EditSuchText, &QLineEdit::textChanged, this, [this] { EditSuchTextChange(false); });
  connect(EditSuchText, &QLineEdit::editingFinished, this, [this] { EditSuchTextChange(true); });
  // Moving through a list by keys only renews the hint; a line counts as picked once ListClick has
  // run.
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ShowLineHint(ListBox1); });
  connect(ListBox2, &QListWidget::currentRowChanged, this, [this] { ShowLineHint(ListBox2); });
  connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListClick(false); });
  connect(ListBox2, &QListWidget::itemClicked, this, [this] { ListClick(true); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { Choose(false); });
  connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this] { Choose(true); });
  connect(cbstrict, &QCheckBox::toggled, this, [this](bool on) { model_.SetStrict(on); });
  connect(cbx, &QCheckBox::toggled, this, [this] { RecentBoxClick(false); });
  connect(cbxabund, &QCheckBox::toggled, this, [this] { RecentBoxClick(true); });
  connect(cbxabc, &QCheckBox::toggled, this, [this] { RecentBoxClick(true); });
  connect(Btdel, &QPushButton::clicked, this, [this] { BtdelClick(); });
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtNeu, &QPushButton::clicked, this, [this] { BtNeuClick(); });
  connect(BtAbbr, &QPushButton::clicked, this, [this] { BtAbbrClick(); });
  SetKeyPreview(true);
  Place(owner);
  Edit1->setFocus();
  Edit1->deselect();
  Edit1->setCursorPosition(static_cast<int>(Edit1->text().size()));
  new CaretAfterStartText(Edit1);
}

// Placement 1 lines up with the owner's right edge, 2 stands to its right, 3 in the middle of the
// screen, 4 at the screen's right edge, 5 centred over the owner. 6 takes the last place, or acts
// as 5 when none is kept.
void THSelect::Place(QWidget *owner) {
  const int sw = ScreenWidth(), sh = ScreenHeight();
  const QRect o = owner ? owner->frameGeometry() : QRect(0, 0, sw, sh);
  ownerWidth_ = o.width();
  const ScreenClass &size = ScreenClasses[static_cast<size_t>(std::clamp<int32_t>(FormSize, 0, 13))];
  const SelectRequest &rq = model_.Request();
  // A requested height counts only between 1 and one less than the screen height; otherwise the
  // owner's height less 2 is used.
  int h = rq.height > 0 && rq.height < sh ? rq.height : o.height() - 2;
  if ((placement_ == 5 || placement_ == 6) && g_lastHeight > 0) h = g_lastHeight;
  // For a class width of 800, a kept share of 40 and an owner 1200 wide this is max(400, 480) =
  // 480. A requested width goes before both.
  int w = rq.width >= 1 ? rq.width : std::max(size.width / 2, g_lastWidthPercent * o.width() / 100);
  setMinimumWidth(size.width / 2);
  setMaximumWidth(size.width);
  if (placement_ <= 4) {
    // Equal limits fix the height for placements 1 to 4; 5 and 6 can be resized from 450 up.
    setMinimumHeight(h);
    setMaximumHeight(h);
  } else {
    setMinimumHeight(450);
  }
  // Clamped after the limits are set: a requested width of 1000 in a class of 800 becomes 800.
  w = std::clamp(w, minimumWidth(), maximumWidth());
  h = std::clamp(h, minimumHeight(), maximumHeight());
  int left = o.left() + o.width() - w;
  int top = o.top();
  const bool remembered = g_lastLeft * g_lastTop >= 1;
  if (placement_ == 2) left = o.left() + o.width();
  if (placement_ == 3) left = (sw - w) / 2, top = (sh - h) / 2;
  if (placement_ == 4) left = sw - w;
  if (placement_ == 5 || (placement_ == 6 && !remembered))
    left = o.left() + (o.width() - w) / 2, top = o.top() + (o.height() - h) / 2;
  if (placement_ == 6 && remembered) left = g_lastLeft, top = g_lastTop;
  // On a screen 1280 wide, a window 500 wide at 900 moves to 776, leaving 4 pixels. Placement 4
  // always lands here, as it touches the edge exactly.
  if (left + w >= sw) left = sw - w - 4;
  setGeometry(left, top, w, h);
}

// Rows stand in the order of the model's lines, so a row number is also the index given to
// PickLine and Confirm. Clearing drops the selection, which is why the typing handlers also turn
// OK off.
void THSelect::ShowLines() {
  ListBox1->clear();
  for (const std::string &l : model_.Lines()) ListBox1->addItem(FromWin1252(l));
}

void THSelect::ShowRecent() {
  const bool shown = model_.RecentOffered() && cbx->isChecked();
  ListBox2->clear();
  if (shown)
    for (const std::string &l : model_.RecentLines()) ListBox2->addItem(FromWin1252(l));
  ListBox2->setVisible(shown);
  Btdel->setVisible(shown);
  // Without the recent list the main list takes its room.
  box_->setStretchFactor(recentRow_, shown ? 1 : 0);
}

void THSelect::Edit1Change() {
  if (typing_) return;
  BtOK->setEnabled(false);
  const bool goOn = model_.TypeText(ToWin1252(Edit1->text()));
  ShowLines();
  if (!goOn) return SetModalResult(mrCancel);
  // The search text bears on the recent list only while cbx and cbxabc are both ticked; otherwise
  // it is not reloaded.
  if (cbx->isChecked() && cbxabc->isChecked()) ShowRecent();
}

void THSelect::EditSuchTextChange(bool leaving) {
  const std::string text = ToWin1252(EditSuchText->text());
  const bool goOn = model_.ContainText(text, leaving);
  ShowLines();
  if (!goOn) return SetModalResult(mrCancel);
  // Up to four characters without a match stay, as more may follow: "abcd" is kept, "abcde" is
  // cleared. Leaving the box clears a shorter one too.
  if (model_.ContainmentText().empty() && !text.empty() && (leaving || text.size() > 4)) {
    // Nothing contained the text: the box is cleared and typing goes on in Edit1.
    EditSuchText->blockSignals(true);
    EditSuchText->clear();
    EditSuchText->blockSignals(false);
    Edit1->setFocus();
  } else if (!model_.ContainmentText().empty()) {
    // The contained text now rules the list, so the search text goes; typing_ keeps the model from
    // seeing that as a new, empty search.
    typing_ = true;
    Edit1->clear();
    typing_ = false;
  }
  BtOK->setEnabled(false);
}

void THSelect::ListClick(bool recent) {
  QListWidget *list = recent ? ListBox2 : ListBox1;
  QListWidget *other = recent ? ListBox1 : ListBox2;
  const int row = list->currentRow();
  if (row < 0) return;
  if (recent) model_.PickRecentLine(row);
  else model_.PickLine(row);
  // Only one list shows a choice at a time. After a recent pick ListBox1 has nothing selected, so
  // BtOKClick hands Confirm no rows.
  other->clearSelection();
  BtOK->setEnabled(true);
  ShowLineHint(list);
}

void THSelect::ShowLineHint(QListWidget *list) {
  if (ShowHint == 1 && list->currentItem()) list->setToolTip(list->currentItem()->text());
}

void THSelect::Choose(bool recent) {
  ListClick(recent);
  // A result of 0 means nothing was picked, and the window stays open.
  if (model_.Result() != 0) BtOKClick();
}

void THSelect::BtOKClick() {
  std::vector<int> rows;
  for (QListWidgetItem *i : ListBox1->selectedItems()) rows.push_back(ListBox1->row(i));
  model_.Confirm(rows);
  SetModalResult(mrOk);
}

void THSelect::BtNeuClick() {
  // The Insert key calls this directly, past the button, so the disabled state has to be checked
  // here.
  if (!BtNeu->isEnabled()) return;
  if (model_.PressNew()) SetModalResult(mrOk);
}

void THSelect::BtAbbrClick() {
  model_.Cancel();
  SetModalResult(mrCancel);
}

// The model gets all three ticks before it builds the list. Only the two lower boxes ask for a
// rebuild; cbx passes false.
void THSelect::RecentBoxClick(bool rebuild) {
  if (boxGuard_) return;
  model_.SetRecentBoxes(cbx->isChecked(), cbxabund->isChecked(), cbxabc->isChecked());
  cbxabund->setEnabled(cbx->isChecked());
  cbxabc->setEnabled(cbx->isChecked());
  model_.BuildRecentList(rebuild);
  ShowRecent();
}

void THSelect::BtdelClick() {
  model_.DeleteRecentFile();
  Btdel->setEnabled(false);
}

bool THSelect::FormKey(QKeyEvent *e) {
  QWidget *target = KeyTarget();
  const int key = e->key();
  if (key == Qt::Key_Escape || key == Qt::Key_F12) {
    BtAbbrClick();
    return true;
  }
  if (key == Qt::Key_Insert) {
    BtNeuClick();
    return true;
  }
  if ((target == Edit1 || target == EditSuchText) && (key == Qt::Key_Down || key == Qt::Key_PageDown) &&
      ListBox1->count() > 0) {
    // Going down from either edit enters the list and picks its first line at once, so OK is ready
    // without a click.
    ListBox1->setFocus();
    ListBox1->setCurrentRow(0);
    ListClick(false);
    return true;
  }
  const bool inList = target == ListBox1 || target == ListBox2;
  const bool inBox = target == cbx || target == cbxabund || target == cbxabc;
  if (inList && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    // Return in a list without a current row does nothing, yet still counts as handled.
    if (static_cast<QListWidget *>(target)->currentRow() >= 0) Choose(target == ListBox2);
    return true;
  }
  // In the lists and on the recent-list boxes typing goes on in the search text.
  if (inList || inBox) {
    if (key == Qt::Key_Backspace) {
      QString t = Edit1->text();
      // Setting the text runs Edit1Change and so a new search, while the focus stays in the list
      // or on the box.
      if (!t.isEmpty()) Edit1->setText(t.left(t.size() - 1));
      return true;
    }
    if (IsPrintable(e->text())) {
      Edit1->setText(Edit1->text() + e->text());
      return true;
    }
  }
  return false;
}

void THSelect::FormClose(CloseAction &) {
  if (placement_ == 5 || placement_ == 6) g_lastHeight = height();
  g_lastLeft = x();
  g_lastTop = y();
  // Whole percent, rounded down: 480 of an owner 1200 wide gives 40, which Place turns back into
  // pixels for the next owner.
  if (placement_ == 1 && ownerWidth_ > 0) g_lastWidthPercent = width() * 100 / ownerWidth_;
  model_.SetClosedWidth(width());
  if (ModalResultValue() != mrOk) model_.Cancel();
}

// Zero stands for nothing kept, so the next opening falls back to sizes taken from the request,
// the owner and the screen.
void ForgetSelectWindowPlaces() { g_lastHeight = g_lastLeft = g_lastTop = g_lastWidthPercent = 0; }

void ShowSelectWindow(SelectionModel &model, void *owner) {
  QWidget *form = QApplication::activeModalWidget();
  // An open modal window goes before the given owner, so the dialog stands over it. The owner
  // pointer must have been made from a QWidget pointer, as the cast from void cannot check or
  // adjust it.
  if (!form) form = static_cast<QWidget *>(owner);
  THSelect dialog(form, model, model.Placement());
  dialog.ShowModal();
  // Cancel may already have run in BtAbbrClick or FormClose by now, so the model has to bear
  // repeated calls.
  if (dialog.ModalResultValue() != mrOk) model.Cancel();
}

void InstallSelectWindowHooks() {
  SelectWindowHook = ShowSelectWindow;
  InstallSelectHooks();
}
