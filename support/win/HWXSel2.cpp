/*
 * Lets the user pick one or several files of a given type in a modal dialog and hands the choice
 * back through the caller's own variables. ShowFileExtSel builds the form, sets its type, mask and
 * result pointers, fills it through SetFolder and then blocks in ShowModal. The process's current
 * folder is the state the handlers share: SetFolder changes it, and the lists and the folder
 * result follow it. FormClose therefore goes back to the folder found at construction. The names
 * switch and the window size outlive the dialog in globals.
 */
#include "support/win/HWXSel2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWListPicks.h"
#include "support/win/HWpos.h"

bool ExtSelNames = false;
int ExtSelWidth = 800, ExtSelHeight = 630;

namespace {
constexpr int kMinWidth = 880, kMinHeight = 640;
constexpr int kRole = Qt::UserRole;  // caption; kRole + 1: file name
constexpr int kTooManyMessage = 2398;

std::string Cut(const std::string &s) { return s.size() > kExtSelResultMax ? s.substr(0, kExtSelResultMax) : s; }
int Near(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

// messages: 179, 254, 262
TFileExtSel::TFileExtSel(QWidget *owner, bool multi) : TForm(owner, "TFileExtSel"), Multi(multi) {
  SetCloseAction(CloseAction::Free);
  DriveComboBox1 = MakeControl<QComboBox>(this, "DriveComboBox1");
  DLB1 = MakeControl<QListWidget>(this, "DLB1");
  Lb2 = MakeControl<QListWidget>(this, "Lb2");
  Edit1 = MakeControl<QLineEdit>(this, "Edit1");
  ListBox1 = MakeControl<QListWidget>(this, "ListBox1");
  Label1 = MakeControl<QLabel>(this, "Label1");
  cb1 = MakeControl<QCheckBox>(this, "cb1");
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button2 = MakeControl<QPushButton>(this, "Button2");
  Label1->setTextFormat(Qt::PlainText);
  if (Multi) ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // One file system tree: the root, the home folder and mounted volumes stand for drives.
  for (const std::string &d : ExtSelDrives()) DriveComboBox1->addItem(FromWin1252(d));
  SetCaption("");
  SetText(Button1, MsgText(262));
  SetText(Button2, MsgText(179));
  SetText(cb1, MsgText(254));
  cb1->setChecked(ExtSelNames);
  // Stays disabled until the first showEvent; cb1Click returns at once while it is.
  cb1->setEnabled(false);
  ApplyDialogConventions(this, true);
  // Enter chooses (the lists of folders take their own Enter: a folder opens); a focused
  // Cancel takes Enter itself.
  Button1->setDefault(true);
  SetCancelButton(Button2);
  SetKeyPreview(true);
  // Taken before ShowFileExtSel changes to the start folder, so that FormClose returns to the
  // caller's folder and not to the start folder.
  StartDir = OsCurrentFolder();
  // The remembered size is raised to the minimum first: the initial 800 x 630 becomes 880 x 640.
  FitFormToScreen(this, kMinWidth, kMinHeight, std::max(ExtSelWidth, kMinWidth), std::max(ExtSelHeight, kMinHeight),
                  false);
  setMinimumSize(kMinWidth, kMinHeight);
  CenterOnOwner(owner, this);
  DoLayout();

  connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int) { ListBox1Click(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) { Button1Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  // editingFinished also comes when the field loses the focus, so leaving it applies the mask
  // without Enter.
  connect(Edit1, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
  connect(cb1, &QCheckBox::clicked, this, [this] { cb1Click(); });
  connect(Lb2, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) { Lb2DblClick(); });
  connect(Lb2, &QListWidget::itemClicked, this,
          [this](QListWidgetItem *it) { Lb2->setToolTip(it ? it->text() : QString()); });
  connect(DLB1, &QListWidget::itemActivated, this, [this](QListWidgetItem *it) { DLB1Click(DLB1->row(it)); });
  // activated comes only from the user's choice, so the setCurrentIndex in SetFolder does not lead
  // back into SetFolder.
  connect(DriveComboBox1, &QComboBox::activated, this, [this](int i) { DriveComboBox1Change(i); });
}

void TFileExtSel::FillFolderList() { FillFolderListBox(DLB1); }

// Changes the folder first and touches the lists only if that worked; after a failure the dialog
// still shows the old folder. "." refills everything for the current one.
bool TFileExtSel::SetFolder(const std::string &folder) {
  if (ChangeDir(folder) != 0) return false;
  // The drive list shows the place the folder lies in: the longest that holds it.
  const std::string here = CurrentFolderWithSep();
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < DriveComboBox1->count(); ++i) {
    std::string d = ToWin1252(DriveComboBox1->itemText(i));
    // The separator makes whole folder names compare: "/media/disk/" does not match
    // "/media/disk2/". With "/" and "/media/disk" in the list, "/media/disk/maps/" matches both,
    // and length 12 wins over 1.
    if (d.empty() || !IsDirSep(d.back())) d += '/';
    if (here.compare(0, d.size(), d) == 0 && d.size() >= bestLength) best = i, bestLength = d.size();
  }
  if (best >= 0) DriveComboBox1->setCurrentIndex(best);
  FillFolderList();
  FillFileList();
  return true;
}

void TFileExtSel::DLB1Click(int row) {
  if (row < 0 || row >= DLB1->count()) return;
  // The ".." row needs no case of its own: it is appended like a subfolder, and changing to that
  // path leads to the parent.
  SetFolder(CurrentFolderWithSep() + ToWin1252(DLB1->item(row)->text()));
}

void TFileExtSel::DriveComboBox1Change(int index) {
  if (index >= 0) SetFolder(ToWin1252(DriveComboBox1->itemText(index)));
}

void TFileExtSel::LoadRecentFolders() { LoadRecentFolderList(Lb2, PickFile); }

void TFileExtSel::FillFileList() {
  const std::string folder = CurrentFolderWithSep();
  // Only the own-mask type shows the typed mask in the caption; the others show their extension,
  // although the mask still goes to the listing. Type must be a valid index into FileTypes, which
  // ShowFileExtSel ensures.
  const std::string ext = Type == kFileTypeOwnMask ? ToWin1252(Edit1->text()) : std::string("*.") + FileTypes[Type].ext;
  SetCaption(folder + ext);
  // Holds to the end of the method: clearing, filling and setCurrentRow would otherwise run
  // ListBox1Click in between. That is why it is called by hand once the first row is current.
  const QSignalBlocker block(ListBox1);
  ListBox1->clear();
  for (const ExtSelEntry &e : ListFileTypeEntries(folder, ToWin1252(Edit1->text()), Type, ExtSelNames)) {
    auto *item = new QListWidgetItem(FromWin1252(e.shown), ListBox1);
    item->setData(kRole, FromWin1252(e.caption));
    item->setData(kRole + 1, FromWin1252(e.file));
  }
  if (ListBox1->count() == 0) {
    Button1->setEnabled(false);
    // The focus moves only in an active window; for the first fill, before the dialog is shown,
    // showEvent sets it.
    if (isActiveWindow()) DLB1->setFocus();
    return;
  }
  ListBox1->setCurrentRow(0);
  Button1->setEnabled(true);
  ListBox1Click();
  if (isActiveWindow()) ListBox1->setFocus();
}

// messages: 214
void TFileExtSel::ListBox1Click() {
  QListWidgetItem *it = ListBox1->currentItem();
  if (!it) return;
  SetCaption(TrimmedCopy(ToWin1252(it->text())));
  SetText(Label1, MsgText(214) + ": " + ToWin1252(it->data(kRole + 1).toString()));
}

// messages: 2398
void TFileExtSel::Button1Click() {
  QListWidgetItem *it = ListBox1->currentItem();
  // Enter and a double click get here without the button, so its disabled state has to be tested
  // too.
  if (!Button1->isEnabled() || !it) return;
  const std::string folder = CurrentFolderWithSep();
  if (Multi) {
    if (MultiBuf) {
      const QList<QListWidgetItem *> chosen = ListBox1->selectedItems();
      // The buffer holds 1024 pairs: more are refused rather than written past it.
      if (chosen.size() > kExtSelMultiMax) {
        MsgBoxHook(MsgText(423), MsgText(kTooManyMessage), kMbOk, 0);
        return;
      }
      MultiBuf->clear();
      // Goes through the rows instead of the selection list, so the pairs come in the order shown.
      for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected())
          MultiBuf->push_back({folder, ToWin1252(ListBox1->item(i)->data(kRole + 1).toString())});
    }
    *FolderVar = Cut(folder);
  } else {
    *CaptionVar = Cut(ToWin1252(it->data(kRole).toString()));
    *FileVar = Cut(ToWin1252(it->data(kRole + 1).toString()));
    *FolderVar = Cut(folder);
    ListWidgetPicks picks(Lb2);
    // Only a single choice adds its folder to the recent ones. FormClose writes the list to the
    // pick file, so the entry must be in Lb2 before SetModalResult.
    AddRecentEntry(&picks, kRecentFolderMax, RecentFolderEntry(folder), false, true);
    while (Lb2->count() > kRecentFolderMax) delete Lb2->takeItem(Lb2->count() - 1);
  }
  SetModalResult(mrOk);
}

// The caption needs no clearing here: ShowFileExtSel emptied it, and only a confirmed single
// choice fills it.
void TFileExtSel::Button2Click() {
  FolderVar->clear();
  FileVar->clear();
  SetModalResult(mrCancel);
}

void TFileExtSel::Edit1Exit() {
  SetText(Edit1, CleanMask(ToWin1252(Edit1->text())));
  FillFileList();
}

void TFileExtSel::cb1Click() {
  if (!cb1->isEnabled()) return;
  // Kept in the global, from which the next dialog's constructor sets the box.
  ExtSelNames = cb1->isChecked();
  FillFileList();
}

void TFileExtSel::Lb2DblClick() {
  const int row = Lb2->currentRow();
  if (row < 0) return;
  // If the folder can no longer be entered, SetFolder returns false and the lists stay as they
  // are.
  SetFolder(RecentEntryFolder(ToWin1252(Lb2->item(row)->text())));
}

void TFileExtSel::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  if (shown_) return;
  shown_ = true;
  cb1->setEnabled(true);
  (ListBox1->count() > 0 ? static_cast<QWidget *>(ListBox1) : DLB1)->setFocus();
}

void TFileExtSel::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  DoLayout();
}

// True means the key is used up. Enter has to be taken here for each list and the mask field, or
// the default button would choose a file; on the drive list it does nothing. Other controls keep
// their own handling.
bool TFileExtSel::FormKey(QKeyEvent *e) {
  if (e->type() != QEvent::KeyPress) return false;
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  // Goes through Button2Click so that Esc also empties the caller's variables.
  if (e->key() == Qt::Key_Escape) {
    Button2Click();
    return true;
  }
  if (enter && KeyTarget() == ListBox1) {
    Button1Click();
    return true;
  }
  if (enter && KeyTarget() == Edit1) {
    Edit1Exit();
    return true;
  }
  // Enter on a folder opens it; it chooses no file.
  if (enter && KeyTarget() == DLB1) {
    if (DLB1->currentRow() >= 0) DLB1Click(DLB1->currentRow());
    return true;
  }
  if (enter && KeyTarget() == Lb2) {
    if (Lb2->currentItem()) Lb2DblClick();
    return true;
  }
  if (enter && (KeyTarget() == DriveComboBox1 || DriveComboBox1->isAncestorOf(KeyTarget()))) return true;
  return false;
}

void TFileExtSel::FormClose(CloseAction &) {
  ListWidgetPicks picks(Lb2);
  // A failed save is reported, but the close goes on, and folder and size are still dealt with.
  if (SaveRecentList(&picks, PickFile, false, kRecentFolderMax - 1) != 0) ShowError(static_cast<QWidget *>(this), true, false);
  ChangeDir(StartDir);
  ExtSelWidth = Width();
  ExtSelHeight = Height();
}

void TFileExtSel::DoLayout() {
  // Sizes follow the window against a reference of 870 x 560.
  const int cw = ClientWidth(), ch = ClientHeight();
  // A client area 1305 wide gives sx = 1.5, so the margin is 30 and the left column 450; the
  // column stops growing at 700.
  const double sx = cw / 870.0, sy = ch / 560.0;
  const int left = Near(20 * sx), colW = std::min(700, Near(300 * sx));
  DriveComboBox1->setGeometry(left, Near(15 * sy), colW, DriveComboBox1->sizeHint().height());
  DLB1->setGeometry(left, BottomOf(DriveComboBox1) + Near(8 * sy), colW, Near(280 * sy));
  // Takes the height left under the folder list, but at least 30.
  Lb2->setGeometry(left, BottomOf(DLB1) + Near(10 * sy), colW, std::max(30, ch - Near(15 * sy) - BottomOf(DLB1) - Near(10 * sy)));
  const int listX = RightOf(DLB1) + Near(15 * sx), listW = std::max(100, cw - listX - left);
  const int btH = Button1->height();
  // Room kept for the label, mask field, switch and buttons. At the reference height with buttons
  // 30 high it is 150, which leaves the list 560 - 15 - 150 - 15 = 380.
  const int underList = 4 * Near(30 * sy) + btH;
  ListBox1->setGeometry(listX, DriveComboBox1->y(), listW, std::max(60, ch - DriveComboBox1->y() - underList - Near(15 * sy)));
  Label1->setGeometry(listX, BottomOf(ListBox1) + Near(8 * sy), listW, Near(24 * sy));
  Edit1->setGeometry(listX, BottomOf(Label1) + Near(6 * sy), listW, Edit1->sizeHint().height());
  cb1->setGeometry(listX, BottomOf(Edit1) + Near(6 * sy), listW, Near(24 * sy));
  // Two buttons and their gap of 20 share the list's width: 515 gives (515 - 20) / 2 = 247 each,
  // and 250 is the limit.
  const int bw = std::min(250, (listW - 20) / 2);
  Button1->setGeometry(listX, ch - Near(15 * sy) - btH, bw, btH);
  Button2->setGeometry(RightOf(Button1) + 20, Button1->y(), bw, btH);
}

// messages: 139, 214, 423
void ShowFileExtSel(const std::string &startFolder, const std::string &name, int type,
                    std::vector<FileSelectPick> *multiBuf, bool multi, const std::string &pickFile, QWidget *owner,
                    std::string &caption, std::string &folder, std::string &fileName) {
  const std::string remembered = OsCurrentFolder();
  if (type < 0 || type >= kFileTypeCount) type = 0;
  auto *d = new TFileExtSel(owner, multi);
  // Copies, because the result strings are cleared further down and a caller may pass the same
  // string as input and result.
  std::string start = startFolder, startName = name;
  SplitStartName(startName, start);
  if (TrimmedCopy(name).empty()) startName = "*";
  d->Type = type;
  SetText(d->Edit1, FileTypeMask(startName, type));
  bool refused = false;
  // A start folder that cannot be entered does not end the call: the dialog opens in the
  // remembered folder, after a message naming the refused one.
  if (!start.empty() && ChangeDir(start) != 0) {
    ChangeDir(remembered);
    refused = true;
  }
  d->PickFile = pickFile.empty() ? kDefaultPickFile : pickFile;
  d->LoadRecentFolders();
  if (multiBuf) multiBuf->clear();
  d->MultiBuf = multiBuf;
  caption.clear();
  folder.clear();
  fileName.clear();
  d->CaptionVar = &caption;
  d->FolderVar = &folder;
  d->FileVar = &fileName;
  SetText(d->Label1, MsgText(214) + ":");
  if (refused) MsgBoxHook(MsgText(423), MsgText(139) + " : " + start, kMbOk, 0);
  // Must follow the type, mask and pick file settings, since filling the file list reads type and
  // mask. From ShowModal on, d may no longer be used.
  d->SetFolder(".");
  d->ShowModal();  // frees the dialog and restores the start folder
  // If the way back fails, the error code is reset so that the caller does not find it as its own.
  if (ChangeDir(remembered) != 0) LastIOResult = 0;
  // A dialog that went away without an answer quit.
  if (fileName.empty() && (!multiBuf || multiBuf->empty())) folder.clear();
}

void SelectMapFile(std::string &name, QWidget *owner, int type) {
  std::string caption, folder, file;
  ShowFileExtSel("", name, type, nullptr, false, "", owner, caption, folder, file);
  // The folder already ends in a separator: "/data/maps/" and "a.map" give "/data/maps/a.map".
  // Quitting empties name, whatever it held before.
  name = file.empty() ? std::string() : folder + file;
}
