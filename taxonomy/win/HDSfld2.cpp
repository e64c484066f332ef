/*
 * Lets the user build an ordered field list for one work area from an "available" and a "selected"
 * list. The model holds both lists: each editing button or double click changes the model first,
 * then ShowLists rebuilds both widgets from it and clbclick asks the model again which buttons
 * apply. OK writes the selection through Confirm into the caller's buffer, while Cancel empties
 * that buffer. ShowWindow runs the dialog modally, reads count and result before deleting it, and
 * is reached through FieldPickerHook.
 */
#include "taxonomy/win/HDSfld2.h"

#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <algorithm>

#include "commands/HDSettings.h"
#include "engine/HDDEF.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxText.h"
#include "support/HSFileList.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWpos.h"

namespace morvanta {

namespace {
constexpr int kMargin = 20;

// The list is emptied first, so a row outside the new lines, such as -1 or any row of an empty
// list, leaves no row current.
void FillList(QListWidget *list, const std::vector<FieldPickLine> &lines, int row) {
  list->clear();
  for (const FieldPickLine &l : lines) {
    // The list as parent both appends the item and takes ownership, and clear() deletes it again.
    auto *item = new QListWidgetItem(FromWin1252(l.text), list);
    item->setData(Qt::UserRole, l.field);
  }
  if (row >= 0 && row < list->count()) list->setCurrentRow(row);
}
}  // namespace

// The buffer is kept by reference and written when the dialog is confirmed, cancelled or closed,
// so it must outlive the window.
TSField::TSField(QWidget *owner, WorkArea *area, FieldListBuffer &buffer, bool allTypes, bool keyNames,
                 int startSide)
    : TForm(owner, "TSField"), model_(area, buffer, allTypes, keyNames), buffer_(buffer) {
  setObjectName(QStringLiteral("SField"));
  Label1 = MakeControl<QLabel>(this, "Label1");
  LbV = MakeControl<QLabel>(this, "LbV");
  LbB = MakeControl<QLabel>(this, "LbB");
  clbv = MakeControl<QListWidget>(this, "clbv");
  clbb = MakeControl<QListWidget>(this, "clbb");
  SetTag(clbv, 1);
  SetTag(clbb, 2);
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button4 = MakeControl<QPushButton>(this, "Button4");
  Button2 = MakeControl<QPushButton>(this, "Button2");
  Button3 = MakeControl<QPushButton>(this, "Button3");
  BtAdd2 = MakeControl<QPushButton>(this, "BtAdd2");
  BtDel2 = MakeControl<QPushButton>(this, "BtDel2");
  BtUp = MakeControl<QPushButton>(this, "BtUp");
  BtDn = MakeControl<QPushButton>(this, "BtDn");
  LoadBt = MakeControl<QPushButton>(this, "LoadBt");
  SaveBt = MakeControl<QPushButton>(this, "SaveBt");
  int tag = 1;
  // The order in this list is the meaning of the tag: add 1, remove 2, up 3, down 4, as the switch
  // in Btdeladd expects. Inserting a button in between would shift the actions behind it.
  for (QPushButton *b : {BtAdd2, BtDel2, BtUp, BtDn}) {
    SetTag(b, tag++);
    connect(b, &QPushButton::clicked, this, [this, b] { Btdeladd(Tag(b)); });
  }
  // Qt makes push buttons in a dialog auto-default, and the focused one would then take Enter away
  // from OK.
  for (QPushButton *b : {Button1, Button4, Button2, Button3, BtAdd2, BtDel2, BtUp, BtDn, LoadBt, SaveBt})
    b->setAutoDefault(false);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(LoadBt, &QPushButton::clicked, this, [this] { LoadBtClick(); });
  connect(SaveBt, &QPushButton::clicked, this, [this] { SaveBtClick(); });
  for (QListWidget *l : {clbv, clbb}) {
    // The tag of the list decides the direction of the move: 1 for the available list, 2 for the
    // selected one.
    connect(l, &QListWidget::itemDoubleClicked, this, [this, l] { clbdclick(Tag(l)); });
    connect(l, &QListWidget::currentRowChanged, this, [this] { clbclick(); });
  }
  SetCancelButton(Button3);
  SetDefaultButton(Button2);  // Enter is OK wherever the keyboard is, as in any dialog
  FormCreate();
  model_.Fill(startSide);
  ShowLists(0, 0);
}

void TSField::FormCreate() {
  SetCaption(MsgText(470));
  SetText(Button1, MsgText(471));
  SetText(Button4, MsgText(472));
  SetText(Button3, MsgText(179));
  SetText(LoadBt, MsgText(475));
  SetText(SaveBt, MsgText(476));
  Button2->setText(QStringLiteral("OK"));
  SetText(LbV, MsgText(473) + "\n" + MsgText(477));
  SetText(LbB, MsgText(474) + "\n" + MsgText(478));
  BtAdd2->setText(QStringLiteral(">"));
  BtDel2->setText(QStringLiteral("<"));
  BtUp->setText(QStringLiteral("^"));
  BtDn->setText(QStringLiteral("v"));
  ApplyDialogConventions(this, true);
  // The width and height stored by FormClose go in here, so the size of the last picker window
  // carries over to the next one.
  FitFormToScreen(this, 900, 750, FldListWidth, FldListHeight, true);
  FormResize();
}

void TSField::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  FormResize();
}

void TSField::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  clbclick();
}

// Places all controls from the client size alone, so it can run after every resize. The resizing_
// flag stops a nested call while a pass is under way.
void TSField::FormResize() {
  if (resizing_ || !Button3) return;
  resizing_ = true;
  const int m = kMargin, w = ClientWidth(), h = ClientHeight();
  const int bh = std::max(Button2->height(), 24);
  Label1->setGeometry(m, m / 2, w - 2 * m, 20);
  const int captionTop = m / 2 + 24, captionHeight = 36;
  // Each list takes 35 percent of the width. At 900 wide that is 315, which leaves a gap of 900 -
  // 40 - 630 = 230 and a middle column of 230 - 80 = 150 starting at 20 + 315 + 40 = 375.
  const int listWidth = w * 35 / 100;
  const int bottomTop = h - m - bh;
  const int listTop = captionTop + captionHeight, listHeight = std::max(40, bottomTop - 2 * m - listTop);
  LbV->setGeometry(m, captionTop, listWidth, captionHeight);
  LbB->setGeometry(w - m - listWidth, captionTop, listWidth, captionHeight);
  clbv->setGeometry(m, listTop, listWidth, listHeight);
  clbb->setGeometry(w - m - listWidth, listTop, listWidth, listHeight);
  const int gapLeft = m + listWidth, gap = w - 2 * m - 2 * listWidth;
  const int midWidth = std::max(40, gap - 4 * m), midLeft = gapLeft + 2 * m;
  Button1->setGeometry(midLeft, listTop, midWidth, bh);
  Button4->setGeometry(midLeft, listTop + bh + 15, midWidth, bh);
  // The move buttons are narrower than the two above and centred under them: a column of 150 gives
  // a width of 100, starting 25 further in. Up and down share that width as two halves of 40 with
  // 20 between.
  const int moveWidth = std::min(150, std::max(30, midWidth - 50));
  const int moveLeft = midLeft + (midWidth - moveWidth) / 2;
  BtAdd2->setGeometry(moveLeft, listTop + 2 * (bh + 15) + m, moveWidth, bh);
  BtDel2->setGeometry(moveLeft, listTop + 3 * (bh + 15) + m, moveWidth, bh);
  const int half = (moveWidth - 20) / 2;
  BtUp->setGeometry(moveLeft, listTop + 4 * (bh + 15) + 2 * m, half, bh);
  BtDn->setGeometry(moveLeft + half + 20, listTop + 4 * (bh + 15) + 2 * m, half, bh);
  // Four buttons and five margins fill the width: at 900 each button is 200 wide, they start at
  // 20, 240, 460 and 680, and the last ends one margin before the edge.
  const int bw = (w - 5 * m) / 4;
  int left = m;
  for (QPushButton *b : {LoadBt, SaveBt, Button2, Button3}) {
    b->setGeometry(left, bottomTop, bw, bh);
    left += bw + m;
  }
  resizing_ = false;
}

void TSField::ShowLists(int availableRow, int selectedRow) {
  FillList(clbv, model_.Available(), availableRow);
  FillList(clbb, model_.Selected(), selectedRow);
  // Filling one list can already fire currentRowChanged while the other still shows its old rows,
  // so the button states are settled once more when both are complete.
  clbclick();
}

void TSField::clbclick() {
  const FieldPickButtons b = model_.Buttons(clbv->currentRow(), clbb->currentRow());
  BtAdd2->setEnabled(b.add);
  BtDel2->setEnabled(b.remove);
  BtUp->setEnabled(b.up);
  BtDn->setEnabled(b.down);
  Button1->setEnabled(b.all);
  Button4->setEnabled(b.none);
  Button2->setEnabled(b.ok);
}

void TSField::Button1Click() {
  model_.All();
  ShowLists(0, 0);
}

void TSField::Button4Click() {
  model_.None();
  ShowLists(0, 0);
}

// Both rows are read before anything changes, because ShowLists clears the widgets and with them
// the current rows. The model's calls return the row to mark afterwards: Add one for the available
// list, the others one for the selected list. Without a current row in the list concerned nothing
// happens.
void TSField::Btdeladd(int tag) {
  const int a = clbv->currentRow(), s = clbb->currentRow();
  switch (tag) {
    case 1:
      if (a < 0) return;
      ShowLists(model_.Add(a), s);
      clbv->setFocus();
      break;
    case 2:
      if (s < 0) return;
      ShowLists(a, model_.Remove(s));
      clbb->setFocus();
      break;
    case 3:
      if (s < 0) return;
      ShowLists(a, model_.Up(s));
      break;
    default:
      if (s < 0) return;
      ShowLists(a, model_.Down(s));
      break;
  }
}

void TSField::clbdclick(int tag) { Btdeladd(tag == 1 ? 1 : 2); }

// An empty selection still closes with mrOk, but chosen_ stays false, and that is what ShowWindow
// returns to its caller.
void TSField::Button2Click() {
  count_ = model_.Confirm(buffer_);
  chosen_ = count_ > 0;
  SetModalResult(mrOk);
}

void TSField::Button3Click() {
  buffer_.Clear();
  count_ = 0;
  chosen_ = false;
  SetModalResult(mrCancel);
}

// Closing the window by other means than OK has the same effect as Cancel: the buffer is emptied
// and the count is 0.
void TSField::FormClose(CloseAction &action) {
  if (ModalResultValue() != mrOk && !chosen_) {
    buffer_.Clear();
    count_ = 0;
  }
  FldListWidth = Width();
  FldListHeight = Height();
}

// The first selected field becomes current, then the focus moves on to OK if the loaded list can
// be confirmed, so Enter accepts it. Otherwise the focus stays in a list.
void TSField::FocusAfterLoad() {
  if (clbb->count() > 0) {
    clbb->setCurrentRow(0);
    clbb->setFocus();
  } else {
    clbv->setFocus();
  }
  clbclick();
  if (Button2->isEnabled()) Button2->setFocus();
}

void TSField::LoadFile(const std::string &fileName) {
  // A failed load leaves the lists on screen as they were, and a message appears only when an
  // error is pending.
  if (!model_.Load(fileName)) {
    if (ErrorPending()) ShowError(this, false, false);
    return;
  }
  ShowLists(-1, -1);
  FocusAfterLoad();
}

void TSField::LoadBtClick() {
  WorkArea *area = model_.Area();
  const std::string table = area->diskName.empty() ? area->fileName : area->diskName;
  std::string name = FileNamePart(table), folder = DirPart(table), shown;
  StripExt(name);
  name += "_*.FDL";
  if (!ShowFileSelect(name, kFileNameMax, folder, kFileNameMax, shown, kFileNameMax, fsoCaptions, this,
                      kFieldListPickFile, false, false, nullptr) ||
      name.empty())
    return;
  LoadFile(folder + name);
}

// The model turns the chosen name into the final file name, and a result other than 0 from Save
// counts as failure. The focus goes to OK in both cases.
void TSField::SaveToFile(const std::string &chosenName) {
  const std::string file = model_.SaveName(chosenName);
  if (model_.Save(file) != 0) ShowError(this, false, false);
  if (Button2->isEnabled()) Button2->setFocus();
}

void TSField::SaveBtClick() {
  WorkArea *area = model_.Area();
  const std::string table = area->diskName.empty() ? area->fileName : area->diskName;
  QFileDialog d(this, QString(), ExistingStartFolder(DirPart(table)), QStringLiteral("*.FDL"));
  d.setObjectName(QStringLiteral("SaveDialog1"));
  d.setAcceptMode(QFileDialog::AcceptSave);
  // Qt appends this suffix when the typed name has none.
  d.setDefaultSuffix(QStringLiteral("FDL"));
  d.setOptions(QFileDialog::DontUseNativeDialog);
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
  SaveToFile(ToWin1252(d.selectedFiles().first()));
}

namespace {
bool ShowWindow(WorkArea *area, uint16_t &count, FieldListBuffer &buffer, bool loadAndSave, bool allTypes,
                bool keyNames, int startSide, int labelMessage, void *owner) {
  // Set before the first exit, so every return of false for a missing area or an empty field list
  // comes with a count of 0.
  count = 0;
  if (!area) return false;
  auto *w = new TSField(static_cast<QWidget *>(owner), area, buffer, allTypes, keyNames, startSide);
  SetText(w->Label1, labelMessage ? MsgText(labelMessage) : std::string());
  w->LoadBt->setEnabled(loadAndSave);
  w->SaveBt->setEnabled(loadAndSave);
  // With no lines to offer, the window is dropped without having been shown.
  if (w->Model().LineCount() == 0) {
    delete w;
    return false;
  }
  w->ShowModal();
  // Count and result live in the window, so they are copied before it is deleted.
  count = w->Count();
  const bool chosen = w->Chosen();
  delete w;
  return chosen;
}
}  // namespace

}  // namespace morvanta

void InstallFieldPicker() { FieldPickerHook = morvanta::ShowWindow; }
