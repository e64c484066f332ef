/*
 * Shows the questions of a running program as modal Qt windows. A hook function creates a dialog,
 * binds it to the caller's model, runs it with ShowModal and then takes the answer from a bound
 * flag or from the model, because Cancel ends with mrOk too. Ticks, moves and selections go into
 * the model while the dialog is open and Cancel doesn't roll them back, so a caller must heed the
 * returned answer. A dialog must be bound before it is shown, and not touched once ShowModal has
 * returned, since closing frees it. Install and Remove connect and disconnect the whole set.
 */
#include "commands/win/HDPrgDlg.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

#include "platform/qt/VxModal.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/HWCalender.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWPSel.h"
#include "support/win/HWpos.h"
#include "textout/RTFEdit.h"

int32_t ChoiceListMinWidth = 0;
int32_t ChoiceListMinHeight = 0;
int32_t RecListLeft = -1, RecListTop = -1, RecListWidth = -1, RecListHeight = -1;

namespace {

// The cast has no run-time check, so the handle must really stem from a QWidget pointer. Null
// stays null and gives a dialog without an owner.
QWidget *AsWidget(WindowHandle h) { return static_cast<QWidget *>(h); }

// The caller's place, or centred on the owner.
void PlaceAt(TForm *form, int32_t left, int32_t top) {
  // 0 is a valid coordinate here; one negative value is enough to centre the form instead.
  if (left >= 0 && top >= 0) form->move(left, top);
  else CenterOnOwner(form->Owner(), form);
}

// The platform's check box ticks on a click anywhere in its row.
class RowCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // QCheckBox itself accepts clicks on the tick mark and label only. The rectangle covers the full
  // width set in BuildOptionBoxes, so the empty space right of a short label ticks as well.
  bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

void FixChoiceListMinimum() {
  // A width above 0 means the minimum is already fixed, so later dialogs keep it even if the
  // screen changes. A 1920 x 1080 screen gives 640 x 360; with no screen known the fallback gives
  // 400 x 300.
  if (ChoiceListMinWidth > 0) return;
  const QScreen *s = QGuiApplication::primaryScreen();
  const QSize size = s ? s->size() : QSize(1200, 900);
  ChoiceListMinWidth = size.width() / 3;
  ChoiceListMinHeight = size.height() / 3;
}

// Every program dialog closes with OK; the caller reads OK or Cancel from its flag.
void CloseWithAnswer(TForm *form, bool *okVar, bool ok) {
  // The pointer is null until BuildOptionBoxes or Fill has bound it. The answer is stored before
  // the modal result is set, so it is there when ShowModal returns to the hook.
  if (okVar) *okVar = ok;
  form->SetModalResult(mrOk);
}

// The item joins the list in its constructor, so setting its flags and check state can already
// emit itemChanged; callers hold filling_ true meanwhile. The state is set for unticked lines too,
// because Qt draws no box for an item that has no check state.
QListWidgetItem *CheckItem(QListWidget *list, const std::string &text, bool ticked) {
  auto *item = new QListWidgetItem(FromWin1252(text), list);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  return item;
}

}  // namespace

// ---- option boxes

// messages: 179
TPrgOptions::TPrgOptions(QWidget *owner) : TForm(owner, "TPrgOptions") {
  SetCloseAction(CloseAction::Free);
  SetKeyPreview(true);
  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtOK->setText(QStringLiteral("OK"));
  BtCancel = MakeControl<QPushButton>(this, "BtCancel");
  SetText(BtCancel, MsgText(179));
  BtOK->setDefault(true);
  SetCancelButton(BtCancel);
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtCancel, &QPushButton::clicked, this, [this] { BtCancelClick(); });
}

void TPrgOptions::BuildOptionBoxes(OptionDialogModel &model, bool &ok) {
  // Boxes has kOptionBoxMax places; the clamp keeps the loop below inside it, and a negative count
  // gives a dialog without boxes.
  const int32_t count = std::clamp<int32_t>(model.count, 0, kOptionBoxMax);
  const int32_t r = ByDpi(30), boxHeight = ByDpi(24);
  const int32_t w = model.width != 0 ? model.width : ByScreen(500);
  // One row of height r per box, plus a fixed part for the half row above the first box and the
  // buttons below the last.
  const int32_t h = ByDpi(120) + count * r;
  resize(w, h);
  ApplyDialogConventions(this, true);
  // Fifths of the width: at 500 the buttons cover 100 to 200 and 300 to 400, with equal gaps
  // around them.
  const int32_t u = ClientWidth() / 5;
  BtOK->setGeometry(u, ClientHeight() - SystemBtHeight - ByDpi(20), u, SystemBtHeight);
  BtCancel->setGeometry(3 * u, BtOK->y(), u, SystemBtHeight);
  CenterOnScreen(this);
  // Bound before any box exists, because ShowTicks and the click handlers use model_ unchecked.
  // The flag starts false, so closing the window without a button counts as Cancel.
  model_ = &model;
  ok_ = &ok;
  ok = false;
  for (int32_t i = 1; i <= count; ++i) {
    auto *box = new RowCheckBox(this);
    box->setObjectName(QStringLiteral("CheckBox%1").arg(i));
    // Box numbers start at 1, array places at 0. With r = 30 the first box sits at y = 15, the
    // second at 45 and the third at 75.
    box->setGeometry(ByScreen(16), (i - 1) * r + r / 2, w - ByScreen(40), boxHeight);
    SetTag(box, i);
    SetText(box, model.labels[static_cast<size_t>(i - 1)]);
    box->setEnabled(model.enabled[static_cast<size_t>(i - 1)]);
    connect(box, &QCheckBox::clicked, this, [this, i](bool ticked) { BoxClicked(i, ticked); });
    Boxes[static_cast<size_t>(i - 1)] = box;
  }
  ShowTicks();
  SetCaption(model.caption);
  // Unlike in PlaceAt, 0 counts as no position here: both values must be at least 1, else the
  // dialog is centred on its owner.
  if (model.left >= 1 && model.top >= 1) move(model.left, model.top);
  else CenterOnOwner(Owner(), this);
}

// Copies the model's state into the boxes, never the other way. Places without a box are skipped,
// and signals are blocked so that setChecked isn't reported as a change.
void TPrgOptions::ShowTicks() {
  for (int32_t i = 1; i <= kOptionBoxMax; ++i) {
    QCheckBox *b = Boxes[static_cast<size_t>(i - 1)];
    if (!b) continue;
    const QSignalBlocker block(b);
    b->setChecked(model_->IsChecked(i));
  }
}

void TPrgOptions::BoxClicked(int32_t box, bool ticked) {
  // The model decides what a click means, so it is told first and all the boxes are then redrawn
  // from it.
  model_->SetChecked(box, ticked);
  ShowTicks();  // one-of-many may have cleared the others or ticked this one again
}

void TPrgOptions::BtOKClick() { CloseWithAnswer(this, ok_, true); }

void TPrgOptions::BtCancelClick() { CloseWithAnswer(this, ok_, false); }

void TPrgOptions::FormClose(CloseAction &action) {
  // The form is freed after this, so its place has to be saved in variables that outlive it.
  LastOptionLeft = Left();
  LastOptionTop = Top();
  action = CloseAction::Free;
}

// ---- choice list

// messages: 179
TPrgList::TPrgList(QWidget *owner) : TForm(owner, "TPrgList") {
  SetCloseAction(CloseAction::Free);
  SetKeyPreview(true);
  SetCaption("PrgList");
  ListBox1 = MakeControl<QListWidget>(this, "ListBox1");
  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtOK->setText(QStringLiteral("OK"));
  BtCancel = MakeControl<QPushButton>(this, "BtCancel");
  SetText(BtCancel, MsgText(179));
  ApplyDialogConventions(this, true);
  SetCancelButton(BtCancel);
  FixChoiceListMinimum();
  setMinimumSize(ChoiceListMinWidth, ChoiceListMinHeight);
  resize(ChoiceListMinWidth, ChoiceListMinHeight);
  ListBox1->clear();
  // Qt holds back the resize event of a hidden window until it is shown, so the first layout is
  // done by hand.
  LayoutChoiceButtons();
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtCancel, &QPushButton::clicked, this, [this] { BtCancelClick(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BtOKClick(); });
}

// Clears the earlier choice first: number 0 means nothing chosen, which is also what remains if
// the window is closed without a button.
void TPrgList::SetupChoiceList(ChoiceListModel &model) {
  model_ = &model;
  model.chosenNumber = 0;
  model.chosenText.clear();
  SetCaption(model.caption);
  for (const std::string &line : model.lines) ListBox1->addItem(FromWin1252(line));
  // A negative size falls back to the minimum: with a minimum of 640 x 360, width 900 and height
  // -1 give 900 x 360. If both are negative, the size from the constructor stays.
  if (model.width >= 0 || model.height >= 0)
    resize(std::max(model.width, ChoiceListMinWidth), std::max(model.height, ChoiceListMinHeight));
  LayoutChoiceButtons();
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
  CenterOnOwner(Owner(), this);
}

void TPrgList::LayoutChoiceButtons() {
  // Sevenths of the width: one for each margin and the gap, two for each button. At 700 the
  // buttons cover 100 to 300 and 400 to 600.
  const int u = ClientWidth() / 7;
  const int bh = SystemBtHeight;
  const int top = ClientHeight() - bh - 12;
  // In a very low window the height would turn negative, hence the limit at 0.
  ListBox1->setGeometry(8, 8, ClientWidth() - 16, std::max(0, top - 20));
  BtOK->setGeometry(u, top, 2 * u, bh);
  BtCancel->setGeometry(4 * u, top, 2 * u, bh);
}

void TPrgList::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  LayoutChoiceButtons();
}

// Enter in the list is OK, Esc anywhere Cancel.
bool TPrgList::FormKey(QKeyEvent *e) {
  // Only the press counts; the release of the same key must not answer a second time. True marks
  // the key as used, false leaves it to the focused control.
  if (e->type() != QEvent::KeyPress) return false;
  if (KeyTarget() == ListBox1 && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    BtOKClick();
    return true;
  }
  if (e->key() == Qt::Key_Escape) {
    BtCancelClick();
    return true;
  }
  return false;
}

void TPrgList::BtOKClick() {
  if (model_) {
    const int row = ListBox1->currentRow();
    // Rows count from 0, the answer from 1: row 2 gives 3. Without a current row (-1) the number
    // becomes 0 and the text empty, which ShowChoiceList reports like Cancel.
    model_->chosenNumber = row + 1;
    model_->chosenText = row >= 0 ? ToWin1252(ListBox1->item(row)->text()) : std::string();
  }
  SetModalResult(mrOk);
}

void TPrgList::BtCancelClick() {
  if (model_) {
    model_->chosenNumber = 0;
    model_->chosenText.clear();
  }
  SetModalResult(mrOk);
}

// ---- ordered check list

// messages: 179
TListObjekt::TListObjekt(QWidget *owner) : TForm(owner, "TListObjekt") {
  SetCloseAction(CloseAction::Free);
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setTextFormat(Qt::PlainText);
  CBL = MakeControl<QListWidget>(this, "CBL");
  BvUp = MakeControl<QFrame>(this, "BvUp");
  BvDn = MakeControl<QFrame>(this, "BvDn");
  for (QFrame *f : {BvUp, BvDn}) f->setFrameStyle(QFrame::Panel | QFrame::Raised);
  BtUp = MakeControl<QToolButton>(BvUp, "BtUp");
  BtDn = MakeControl<QToolButton>(BvDn, "BtDn");
  BtUp->setArrowType(Qt::UpArrow);
  BtDn->setArrowType(Qt::DownArrow);
  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtOK->setText(QStringLiteral("OK"));
  BtAbbr = MakeControl<QPushButton>(this, "BtAbbr");
  SetText(BtAbbr, MsgText(179));
  ApplyDialogConventions(this, true);
  BtOK->setDefault(true);  // Enter keeps the ticks, wherever the focus is but on Cancel
  SetCancelButton(BtAbbr);

  resize(ByScreen(300), ByDpi(380));
  Label1->setGeometry(ByScreen(8), ByDpi(6), Width() - 24, ByDpi(36));
  CBL->setGeometry(Label1->x(), ByDpi(45), ByScreen(250), ByDpi(225));
  const int side = ByScreen(25);
  // The arrows stand in the strip right of the list, with g as the space on either side and also
  // between them.
  const int g = (ClientWidth() - RightOf(CBL) - side) / 2;
  BvUp->setGeometry(RightOf(CBL) + g, CBL->y(), side, side);
  BvDn->setGeometry(BvUp->x(), BottomOf(BvUp) + g, side, side);
  BtUp->setGeometry(4, 4, side - 8, side - 8);
  BtDn->setGeometry(4, 4, side - 8, side - 8);
  const int bw = ByScreen(90), bh = SystemBtHeight;
  const int top = BottomOf(CBL) + (ClientHeight() - BottomOf(CBL) - bh) / 2;
  // Three equal gaps: at width 300 with buttons of 90, d is 40, so OK starts at 40 and Cancel at
  // 170.
  const int d = (Width() - 2 * bw) / 3;
  BtOK->setGeometry(d, top, bw, bh);
  BtAbbr->setGeometry(bw + 2 * d, top, bw, bh);

  CBL->installEventFilter(this);
  connect(CBL, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row changes caused by ShowLines must not reach the model. For the user's own, the selection
    // is stored before CBLClick asks the model which moves are allowed.
    if (filling_ || !model_) return;
    model_->selected = row;
    CBLClick();
  });
  connect(CBL, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) { CBLClickCheck(item); });
  connect(BtUp, &QToolButton::clicked, this, [this] { BtUpClick(); });
  connect(BtDn, &QToolButton::clicked, this, [this] { BtDnClick(); });
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtAbbr, &QPushButton::clicked, this, [this] { BtAbbrClick(); });
}

// ShowLines suppresses the row signal, so CBLClick has to be called afterwards to set the arrows
// for the first time.
void TListObjekt::Fill(OptionListModel &model, bool &ok) {
  model_ = &model;
  ok_ = &ok;
  ok = false;
  SetCaption(model.caption);
  SetText(Label1, model.label);
  ShowLines();
  CBLClick();
  PlaceAt(this, model.left, model.top);
}

void TListObjekt::ShowLines() {
  // Clearing the list changes the current row. Without this guard the handler would overwrite
  // model_->selected before it is read below, and each new item would be reported as a tick by the
  // user.
  filling_ = true;
  CBL->clear();
  for (const OptionListModel::Line &l : model_->lines) CheckItem(CBL, l.text, l.ticked);
  CBL->setCurrentRow(model_->selected);
  filling_ = false;
}

void TListObjekt::CBLClick() {
  if (!model_) return;
  const bool up = model_->UpAllowed(), down = model_->DownAllowed();
  BtUp->setEnabled(up);
  BtUp->setVisible(up);
  BtDn->setEnabled(down);
  BtDn->setVisible(down);
}

// The model may refuse a tick: TickChanged returns the state that holds. If the user unticks a
// line and it returns true, the box is ticked again, with filling_ set so that this correction
// doesn't call the handler anew.
void TListObjekt::CBLClickCheck(QListWidgetItem *item) {
  if (filling_ || !model_) return;
  const int row = CBL->row(item);
  const bool want = item->checkState() == Qt::Checked;
  const bool kept = model_->TickChanged(row, want);
  if (kept != want) {
    filling_ = true;
    item->setCheckState(kept ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
  }
}

void TListObjekt::BtUpClick() {
  // The model is asked again, so a click can't move a line when the model forbids it. The move
  // happens in the model; the list is then rebuilt from it and the arrows follow the new
  // selection.
  if (!model_ || !model_->UpAllowed()) return;
  model_->MoveUp();
  ShowLines();
  CBLClick();
}

void TListObjekt::BtDnClick() {
  if (!model_ || !model_->DownAllowed()) return;
  model_->MoveDown();
  ShowLines();
  CBLClick();
}

void TListObjekt::BtOKClick() { CloseWithAnswer(this, ok_, true); }

void TListObjekt::BtAbbrClick() { CloseWithAnswer(this, ok_, false); }

void TListObjekt::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  // Focus is set on each showing, so the keyboard starts at OK and not in the list.
  BtOK->setFocus();
}

bool TListObjekt::eventFilter(QObject *obj, QEvent *ev) {
  // Refreshes the arrows after any key in the list, then passes the event on so that the list
  // still handles it.
  if (obj == CBL && ev->type() == QEvent::KeyRelease) CBLClick();
  return TForm::eventFilter(obj, ev);
}

// ---- record check list

// messages: 179
TRecList::TRecList(QWidget *owner) : TForm(owner, "TRecList") {
  SetCloseAction(CloseAction::Free);
  SetKeyPreview(true);
  CBL = MakeControl<QListWidget>(this, "CBL");
  CBL->setUniformItemSizes(true);
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button1->setText(QStringLiteral("OK"));
  Button2 = MakeControl<QPushButton>(this, "Button2");
  ApplyDialogConventions(this, true);
  SetText(Button2, MsgText(179));
  SetCancelButton(Button2);
  setMinimumSize(800, 600);
  // -1 stands for no size saved yet and gives the minimum size.
  resize(RecListWidth != -1 ? RecListWidth : 800, RecListHeight != -1 ? RecListHeight : 600);
  if (RecListLeft >= 0 && RecListTop >= 0) move(RecListLeft, RecListTop);
  FormResize();
  connect(CBL, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
    if (!filling_ && model_) model_->TickChanged(CBL->row(item), item->checkState() == Qt::Checked);
  });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TRecList::Fill(RecordListModel &model, bool &ok) {
  model_ = &model;
  ok_ = &ok;
  ok = false;
  SetCaption(model.caption);
  if (model.columns >= 2) {
    CBL->setFlow(QListView::TopToBottom);
    CBL->setWrapping(true);
    CBL->setResizeMode(QListView::Adjust);
    // Items run down a column and wrap into the next. A viewport of 760 with 4 columns gives cells
    // of 190; with 30 columns the 25 is raised to 40, so fewer fit side by side. The cell width is
    // set once: resizing the window rearranges the cells but doesn't stretch them.
    CBL->setGridSize(QSize(std::max(40, CBL->viewport()->width() / model.columns), CBL->fontMetrics().height() + 6));
  }
  // The lines start unticked, and the guard keeps TickChanged from being called while they are
  // added.
  filling_ = true;
  for (const std::string &line : model.lines) CheckItem(CBL, line, false);
  filling_ = false;
  if (CBL->count() > 0) CBL->setCurrentRow(0);
  // A position the program's dialogs remembered wins; else where this list was left.
  if (model.left >= 0 && model.top >= 0) move(model.left, model.top);
  else if (RecListLeft < 0 || RecListTop < 0) CenterOnOwner(Owner(), this);
}

// Places the list first, since the buttons are aligned to its lower edge and to each other. Called
// from the constructor as well as on each resize.
void TRecList::FormResize() {
  const int bh = SystemBtHeight;
  CBL->setGeometry(16, 16, ClientWidth() - 32, std::max(0, ClientHeight() - bh - 40));
  Button1->move(CBL->x(), BottomOf(CBL) + 20);
  Button2->move(RightOf(Button1) + 20, Button1->y());
}

void TRecList::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  FormResize();
}

void TRecList::Button1Click() { CloseWithAnswer(this, ok_, true); }

void TRecList::Button2Click() { CloseWithAnswer(this, ok_, false); }

void TRecList::FormClose(CloseAction &action) {
  RecListLeft = Left();
  RecListTop = Top();
  RecListWidth = Width();
  RecListHeight = Height();
  action = CloseAction::Free;
}

// ---- hooks

namespace {

bool ShowOptionDialog(OptionDialogModel &model, WindowHandle owner) {
  // The dialog keeps a pointer to this local, which works because ShowModal doesn't return until
  // the dialog is closed.
  bool ok = false;
  auto *d = new TPrgOptions(AsWidget(owner));
  d->BuildOptionBoxes(model, ok);
  d->ShowModal();
  return ok;
}

bool ShowOptionList(OptionListModel &model, WindowHandle owner) {
  bool ok = false;
  auto *d = new TListObjekt(AsWidget(owner));
  d->Fill(model, ok);
  d->ShowModal();
  return ok;
}

bool ShowChoiceList(ChoiceListModel &model, WindowHandle owner) {
  auto *d = new TPrgList(AsWidget(owner));
  // Runs even for an empty list, so that the model's old choice is cleared. A dialog that is never
  // shown is never closed either and so wouldn't free itself; it is deleted by hand.
  d->SetupChoiceList(model);
  if (model.lines.empty()) {
    delete d;
    return false;
  }
  d->ShowModal();
  return model.chosenNumber > 0;
}

bool ShowRecordList(RecordListModel &model, WindowHandle owner) {
  bool ok = false;
  auto *d = new TRecList(AsWidget(owner));
  d->Fill(model, ok);
  d->ShowModal();
  return ok;
}

int32_t ShowCalendar(int32_t day, int32_t firstYear, int32_t years, WindowHandle owner) {
  // The calendar writes through DayNumberVar; if it writes nothing, the caller gets its own day
  // back.
  int32_t value = day;
  auto *c = new TCalender(AsWidget(owner));
  c->DayNumberVar = &value;
  // Without a positive first year the calendar keeps its own range, and years is ignored.
  if (firstYear > 0) {
    c->FirstYear = firstYear;
    c->FurtherYears = years;
  }
  SetFontSize(c, SystemButtonPt);
  CenterOnOwner(AsWidget(owner), c);
  c->ShowModal();
  return value;
}

bool ShowColourDialog(uint32_t &colour, WindowHandle owner) {
  // Red is the lowest byte, then green, then blue: 0xFF8000 means red 0, green 128, blue 255. The
  // result is packed in the same order with the top byte 0.
  const QColor start(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                     static_cast<int>((colour >> 16) & 0xFF));
  const QColor c = ModalColour(start, AsWidget(owner));
  // An invalid colour means the dialog was cancelled; the caller's value stays as it was.
  if (!c.isValid()) return false;
  colour = static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
  return true;
}

std::string ShowFolderPicker(const std::string &start, bool showDrives, WindowHandle owner) {
  std::string result;
  SelectFolder(AsWidget(owner), showDrives, start, result);
  return result;
}

bool ShowFilePicker(const FilePickRequest &req, std::vector<FileSelectPick> &picks, WindowHandle owner) {
  // Working copies, since the request is const while the picker gets name and folder as variables
  // to fill.
  std::string name = req.fileName, folder = req.folder, shown;
  std::vector<FileSelectPick> chosen;
  const bool ok = ShowFileSelect(name, kFileNameMax, folder, kFileNameMax, shown, kFileNameMax, req.option,
                                 AsWidget(owner), req.pickFile, req.compact, req.multi,
                                 req.multi ? &chosen : nullptr);
  if (!ok) return false;
  // With multiple selection the collected list replaces picks; otherwise folder and name form a
  // single entry.
  if (req.multi) picks = std::move(chosen);
  else if (!name.empty()) picks = {FileSelectPick{folder, name}};
  return !picks.empty();
}

// The style-sheet editor picks a font family with one-of-many option boxes.
bool ShowSheetFamilyBoxes(int32_t captionMsg, const std::vector<int32_t> &boxMsgs, int32_t &checked,
                          WindowHandle owner) {
  OptionDialogModel model;
  // Surplus messages are dropped, so the labels stay within the number of boxes the dialog can
  // show.
  model.count = std::min<int32_t>(static_cast<int32_t>(boxMsgs.size()), kOptionBoxMax);
  model.exclusive = true;
  model.caption = MsgText(captionMsg);
  for (int32_t i = 0; i < model.count; ++i) model.labels[static_cast<size_t>(i)] = MsgText(boxMsgs[static_cast<size_t>(i)]);
  model.SetChecked(checked, true);
  if (!ShowOptionDialog(model, owner)) return false;
  // Changed only after OK. Counting down leaves the lowest ticked number, such as 2 if 2 and 4
  // were ticked, and 0 if none is.
  checked = 0;
  for (int32_t i = model.count; i >= 1; --i)
    if (model.IsChecked(i)) checked = i;
  return true;
}

}  // namespace

void InstallProgramDialogHooks() {
  ProgramDialogHooks h;
  h.optionDialog = ShowOptionDialog;
  h.optionList = ShowOptionList;
  h.choiceList = ShowChoiceList;
  h.recordList = ShowRecordList;
  h.date = ShowCalendar;
  h.colour = ShowColourDialog;
  h.folder = ShowFolderPicker;
  h.files = ShowFilePicker;
  ProgramDialogHooks_Set(h);
  SheetOptionBoxesHook_Set(ShowSheetFamilyBoxes);
}

void RemoveProgramDialogHooks() {
  // A default-constructed set replaces all the dialog hooks at once; the style-sheet hook is
  // separate and has to be cleared on its own.
  ProgramDialogHooks_Set(ProgramDialogHooks{});
  SheetOptionBoxesHook_Set(nullptr);
}
