/*
 * Lets a person choose one or several files by folder and mask, with an optional preview.
 * ShowFileSelect prepares the TFileSelect, lists the start folder and waits in ShowModal; Confirm
 * and Cancel answer through pointers to its local variables, which it then copies to the caller.
 * The process's current folder serves as the dialog's folder: SetFolder changes it, FillFileList
 * lists it, and it is restored at the end. Rows of ListBox1 and entries_ correspond by index, so
 * they must be filled together.
 */
#include "support/win/HWFileSelect3.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

#include "commands/HDSettings.h"
#include "engine/HDFileInfo.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "platform/qt/VxText.h"
#include "support/HSRtf.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWTEdit2.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"
#include "support/win/HWGraph.h"
#include "support/win/HWListPicks.h"

namespace {
constexpr int kMinWidth = 880, kMinHeight = 640, kPreviewWidth = 1150;

// Until another hook is installed, pictures have no preview: false keeps Image1 hidden.
bool NoPicture(QWidget *, int, int, const std::string &, QWidget *) { return false; }

std::string Cut(const std::string &s, size_t max) { return s.size() > max ? s.substr(0, max) : s; }
int Near(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

FileSelectPictureFn FileSelectPictureHook = NoPicture;
// While false, SetFolder changes the folder but leaves the file list alone, and the caller has to
// fill it.
bool FileSelectRefreshAllowed = true;

// messages: 179, 254, 262, 1650
TFileSelect::TFileSelect(QWidget *owner) : TForm(owner, "TFileSelect") {
  SetCloseAction(CloseAction::Free);
  DriveBox = MakeControl<QComboBox>(this, "DriveBox");
  DLB1 = MakeControl<QListWidget>(this, "DLB1");
  Lb2 = MakeControl<QListWidget>(this, "Lb2");
  Edit1 = MakeControl<QLineEdit>(this, "Edit1");
  ListBox1 = MakeControl<QListWidget>(this, "ListBox1");
  eRealName = MakeControl<QLabel>(this, "eRealName");
  cb1 = MakeControl<QCheckBox>(this, "cb1");
  cb2 = MakeControl<QCheckBox>(this, "cb2");
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button2 = MakeControl<QPushButton>(this, "Button2");
  Memo1 = MakeControl<QPlainTextEdit>(this, "Memo1");
  Image1 = MakeControl<TImage>(this, "Image1");
  RText = MakeControl<QTextEdit>(this, "RText");
  Memo1->setReadOnly(true);
  RText->setReadOnly(true);
  eRealName->setTextFormat(Qt::PlainText);
  DriveBox->addItem(QStringLiteral("/"));  // one file system tree: the root is the only drive
  Preview = false;
  HidePreview();
  SetCaption("");
  cb1->setEnabled(false);
  cb1->setChecked(ShowTruePrfNames == 1);
  SetText(cb1, MsgText(254));
  SetText(cb2, MsgText(1650));
  SetText(Button1, MsgText(262));
  SetText(Button2, MsgText(179));
  ApplyDialogConventions(this, true);
  // Enter chooses (the lists of folders take their own Enter: a folder opens); a focused
  // Cancel takes Enter itself.
  Button1->setDefault(true);
  SetCancelButton(Button2);
  SetKeyPreview(true);
  // Taken before anything changes the folder, because FormClose goes back to it.
  StartDir = OsCurrentFolder();
  SetListItemHeight(Lb2, 0);
  SetListItemHeight(ListBox1, 0);
  FitFormToScreen(this, kMinWidth, kMinHeight, XSelWidth, XSelHeight, false);
  setMinimumSize(kMinWidth, kMinHeight);
  CenterOnOwner(owner, this);
  DoLayout();

  connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int) { ListBox1Click(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) { Confirm(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Cancel(); });
  // editingFinished also comes when the field loses the focus, so leaving the mask lists the files
  // anew.
  connect(Edit1, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
  connect(Lb2, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) { Lb2DblClick(); });
  connect(Lb2, &QListWidget::itemClicked, this,
          [this](QListWidgetItem *it) { Lb2->setToolTip(it ? it->text() : QString()); });
  connect(cb1, &QCheckBox::clicked, this, [this] { cb1Click(); });
  connect(cb2, &QCheckBox::clicked, this, [this] { cb2Click(); });
  connect(DLB1, &QListWidget::itemActivated, this, [this](QListWidgetItem *it) { DLB1Activate(DLB1->row(it)); });
  connect(DriveBox, &QComboBox::activated, this,
          [this](int i) { SetFolder(ToWin1252(DriveBox->itemText(i))); });
}

void TFileSelect::HidePreview() {
  Memo1->hide();
  Image1->hide();
  RText->hide();
}

void FillFolderListBox(QListWidget *list) {
  list->clear();
  const std::string here = OsCurrentFolder();
  // The root "/" has a length of 1 and gets no way up.
  if (here.size() > 1) list->addItem(QStringLiteral(".."));
  std::vector<OsDirEntry> entries;
  OsListFolder(here.empty() ? "/" : here, "", entries);
  for (const OsDirEntry &d : entries)
    if (d.isFolder && !d.name.empty() && d.name[0] != '.') list->addItem(FromWin1252(d.name));
}

void LoadRecentFolderList(QListWidget *list, const std::string &pickFile) {
  ListWidgetPicks picks(list);
  // A list that cannot be loaded is reported, and the dialog goes on with the entries it has.
  if (LoadRecentList(&picks, pickFile, false, false, true) != 0) ShowError(list->window(), true, false);
  PruneRecentFolders(picks);
}

std::string RecentEntryFolder(std::string entry) {
  // Entries of one or two characters stay as they are: "/home/a" becomes "/home/a/", but "/a"
  // remains "/a".
  if (entry.size() > 2 && !IsDirSep(entry.back())) entry += '/';
  return entry;
}

void TFileSelect::FillFolderList() { FillFolderListBox(DLB1); }

bool TFileSelect::SetFolder(const std::string &folder) {
  // If the folder cannot be entered, both lists keep showing the old one.
  if (ChangeDir(folder) != 0) return false;
  FillFolderList();
  if (FileSelectRefreshAllowed) FillFileList();
  return true;
}

void TFileSelect::DLB1Activate(int row) {
  if (row < 0 || row >= DLB1->count()) return;
  const std::string name = ToWin1252(DLB1->item(row)->text());
  // The entry ".." needs no case of its own: it is appended like a name, as in "/home/a/..".
  SetFolder(CurrentFolderWithSep() + name);
}

void TFileSelect::LoadRecentFolders() { LoadRecentFolderList(Lb2, PickFile); }

// messages: 214
void TFileSelect::FillFileList() {
  const std::string folder = CurrentFolderWithSep();
  // The caller's folder is kept up to date here, so Confirm does not have to write it.
  if (FolderVar) *FolderVar = folder;
  SetCaption(folder + Mask);
  // Clearing and filling would otherwise run ListBox1Click while entries_ still holds the old
  // folder. The block lasts to the end of the method, so the first row's click is called by hand
  // below.
  const QSignalBlocker block(ListBox1);
  ListBox1->clear();
  HidePreview();
  SetText(eRealName, MsgText(214) + ":");
  FileListRequest rq;
  rq.folder = folder;
  rq.mask = Mask;
  rq.option = Option;
  rq.language = Language;
  rq.showTrueNames = ShowTruePrfNames == 1;
  // Qt's lists draw '&' as it stands, so shown names are not doubled for drawing.
  rq.tableAlias = [](const std::string &path, std::string &alias) { return FileTableAlias(path, alias); };
  entries_ = ListSelectableFiles(rq);
  for (const FileSelectEntry &e : entries_) ListBox1->addItem(FromWin1252(e.shown));
  if (entries_.empty()) {
    // Confirm tests this button, so a double click or Enter cannot choose from an empty list
    // either.
    Button1->setEnabled(false);
    // The focus moves just in the active window; for the first showing, showEvent sets it. In the
    // compact form the folder list is hidden and the mask gets the focus.
    if (isActiveWindow()) (DLB1->isVisible() ? static_cast<QWidget *>(DLB1) : Edit1)->setFocus();
    return;
  }
  ListBox1->setCurrentRow(0);
  Button1->setEnabled(true);
  ListBox1Click();
  if (isActiveWindow()) ListBox1->setFocus();
}

// messages: 214
void TFileSelect::ListBox1Click() {
  if (busy_) return;
  const int row = ListBox1->currentRow();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  // Keeps a nested call out while a preview loads. It is reset at the end, so the cases below must
  // leave by break and not by return.
  busy_ = true;
  const FileSelectEntry &e = entries_[static_cast<size_t>(row)];
  SetCaption(e.shown);
  SetText(eRealName, MsgText(214) + ": " + e.file);
  if (Preview) {
    const std::string path = CurrentFolderWithSep() + e.file;
    bool memoUsed = false;
    // Hidden first, so that a preview that fails does not leave the previous file's picture or
    // text standing.
    Image1->hide();
    RText->hide();
    switch (FileKindOf(e.file)) {
      case FileKind::Table: {
        std::vector<std::string> lines;
        if (TableStructureLines(path, lines)) {
          std::string text;
          for (const std::string &l : lines) text += l + "\n";
          SetText(Memo1, text);
          memoUsed = true;
        }
        break;
      }
      case FileKind::Text: {
        memoUsed = true;
        // The size is checked before loading, so a huge file costs no more than the notice.
        if (FileSizeOf(path, true) > kTextPreviewMax) {
          SetText(Memo1, kFileTooLarge);
        } else {
          EditLines lines;
          LoadMemoFile(path, lines, this, PreviewAsOem(e.file));
          std::string text;
          for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
          SetText(Memo1, text);
        }
        break;
      }
      case FileKind::Picture:
        Image1->setGeometry(Memo1->geometry());
        Image1->ClearPicture();
        // The picture becomes visible only if the hook reports success.
        Image1->setVisible(FileSelectPictureHook(Image1, Memo1->width(), Memo1->height(), path, this));
        break;
      case FileKind::Rtf: {
        const int64_t size = FileSizeOf(path, true);
        BinFile f;
        std::string name = path;
        std::string data;
        // An unknown size, a file that is too large or one that cannot be opened leaves the
        // preview empty.
        if (size >= 0 && size <= kRtfPreviewMax && OpenBinFile(name, f, false, true, 0) == 0) {
          data.resize(static_cast<size_t>(size));
          int64_t done = 0;
          BlockRead(f, data.data(), size, &done);
          // A short read shortens the text to the bytes that arrived, and a negative count becomes
          // 0.
          data.resize(static_cast<size_t>(std::max<int64_t>(done, 0)));
          CloseFileQuiet(f);
          RText->setGeometry(Memo1->geometry());
          RText->setPlainText(FromWin1252(RtfToText(data)));
          RText->moveCursor(QTextCursor::Start);
          RText->show();
        }
        break;
      }
      case FileKind::Other: break;
    }
    Memo1->setVisible(memoUsed);
    if (memoUsed) Memo1->moveCursor(QTextCursor::Start);
  }
  // Errors from a preview are dropped, so moving past an unreadable file does not surface later as
  // an error.
  ClearErrorStack();
  busy_ = false;
}

void TFileSelect::Confirm() {
  const int row = ListBox1->currentRow();
  if (!Button1->isEnabled() || row < 0 || row >= static_cast<int>(entries_.size())) return;
  const std::string folder = CurrentFolderWithSep();
  // With several files the caller's list takes them, up to kFileSelectMax. If no row is selected
  // it stays empty, which ShowFileSelect treats as cancelled.
  if (Multi) {
    MultiList->clear();
    for (int i = 0; i < ListBox1->count() && static_cast<int>(MultiList->size()) < kFileSelectMax; ++i)
      if (ListBox1->item(i)->isSelected()) MultiList->push_back({folder, entries_[static_cast<size_t>(i)].file});
    Confirmed = !MultiList->empty();
  } else {
    const FileSelectEntry &e = entries_[static_cast<size_t>(row)];
    if (FileVar) *FileVar = e.file;
    if (DisplayVar) *DisplayVar = e.shown;
    // The folder joins the recent ones in the list widget here; FormClose writes them to PickFile.
    ListWidgetPicks picks(Lb2);
    AddRecentEntry(&picks, kRecentFolderMax, RecentFolderEntry(folder), true, true);
    Confirmed = true;
  }
  SetModalResult(mrOk);
}

void TFileSelect::Cancel() {
  if (FolderVar) FolderVar->clear();
  // ShowFileSelect tells the outcome from the file name, so it has to be empty after cancelling.
  if (FileVar) FileVar->clear();
  Confirmed = false;
  SetModalResult(mrCancel);
}

void TFileSelect::Edit1Exit() {
  Mask = CleanMask(ToWin1252(Edit1->text()));
  // The field shows the mask in its cleaned form, which is the one used for listing.
  SetText(Edit1, Mask);
  FillFileList();
}

void TFileSelect::Lb2DblClick() {
  const int row = Lb2->currentRow();
  if (row < 0) return;
  SetFolder(RecentEntryFolder(ToWin1252(Lb2->item(row)->text())));
}

void TFileSelect::cb1Click() {
  // showEvent enables the checkbox, so before the first showing this does nothing.
  if (!cb1->isEnabled()) return;
  ShowTruePrfNames = cb1->isChecked() ? 1 : 0;
  FillFileList();
}

void TFileSelect::cb2Click() {
  Preview = cb2->isChecked();
  if (!Preview) HidePreview();
  // The preview needs a wider window: the switch widens it, and the window manager keeps a
  // person's drag at that width (a resize from the layout would be ignored by it).
  // Raising the least width already widens the window, so its width is read before; it is
  // placed on the screen from the width being set, its frame's borders included.
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  const int frame = std::max(0, frameGeometry().width() - width());
  // The preview width is limited by the screen, but never falls below the minimum: with a frame of
  // 10, a screen of 1920 gives 1150, one of 1000 gives 990 and one of 800 gives 880.
  const int w = std::max(kMinWidth, std::min(kPreviewWidth, screen.width() - frame));
  const bool widen = Preview && Width() < w;
  setMinimumWidth(Preview ? w : kMinWidth);
  if (widen) {
    resize(w, Height());
    // A window that would leave the screen at either side is centred horizontally; its top stays.
    if (x() + w + frame > screen.x() + screen.width() || x() < screen.x())
      move(screen.x() + std::max(0, (screen.width() - w - frame) / 2), y());
  }
  // Needed even without a resize, as when the preview is switched off. It also comes before the
  // preview is filled, because pictures are fitted to the size of Memo1.
  DoLayout();
  if (Preview && ListBox1->currentRow() >= 0) {
    ListBox1Click();
    ListBox1->setFocus();
  }
}

void TFileSelect::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  // Show events can come again, for example after minimizing, and must not move the focus then.
  if (shownOnce_) return;
  shownOnce_ = true;
  cb1->setEnabled(true);
  if (ListBox1->count() > 0) ListBox1->setFocus();
  else (DLB1->isVisible() ? static_cast<QWidget *>(DLB1) : Edit1)->setFocus();
}

void TFileSelect::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  DoLayout();
}

bool TFileSelect::FormKey(QKeyEvent *e) {
  if (e->type() != QEvent::KeyPress) return false;
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (e->key() == Qt::Key_Escape) {
    Cancel();
    return true;
  }
  if (enter && KeyTarget() == ListBox1 && Button1->isEnabled()) {
    Confirm();
    return true;
  }
  // Enter in the mask field lists the files and chooses none.
  if (enter && KeyTarget() == Edit1) {
    Edit1Exit();
    return true;
  }
  // Enter on a folder opens it; it chooses no file.
  if (enter && KeyTarget() == DLB1) {
    if (DLB1->currentRow() >= 0) DLB1Activate(DLB1->currentRow());
    return true;
  }
  if (enter && KeyTarget() == Lb2) {
    if (Lb2->currentItem()) Lb2DblClick();
    return true;
  }
  // Reported as handled though nothing is done, so that Enter in the drive box does not reach the
  // default button.
  if (enter && (KeyTarget() == DriveBox || DriveBox->isAncestorOf(KeyTarget()))) return true;
  return false;
}

void TFileSelect::FormClose(CloseAction &action) {
  ListWidgetPicks picks(Lb2);
  if (SaveRecentList(&picks, PickFile, true, kRecentFolderLast) != 0) ShowError(static_cast<QWidget *>(this), true, false);
  ChangeDir(StartDir);
  // The preview column and its gap are taken off, since the next dialog opens without a preview. A
  // client width of 1150 has a column of 363 and saves 777, which the minimum width then raises to
  // 880.
  XSelWidth = Preview && Memo1 ? Width() - Memo1->width() - 10 : Width();
  XSelHeight = Height();
}

void TFileSelect::DoLayout() {
  const int cw = ClientWidth(), ch = ClientHeight();
  // Heights grow with the window: x is 1 at the minimum height of 640 and 1.5 at 920, where the
  // folder list is 429 high instead of 286.
  const double x = (Height() - 80) / 560.0;
  const int cbH = Near(27 * x), nameH = Near(32 * x), btH = Button1->height();
  if (Compact) {
    Edit1->setGeometry(20, 20, cw - 50, Edit1->height());
    const int listTop = BottomOf(Edit1) + 10;
    // The file list takes what the rows below leave: the 80 are three gaps and a bottom margin of
    // 20 each.
    ListBox1->setGeometry(20, listTop, cw - 50, std::max(20, ch - (listTop + 80 + cbH + nameH + btH)));
    cb1->setGeometry(20, BottomOf(ListBox1) + 20, ListBox1->width() / 2 - 10, cbH);
    eRealName->setGeometry(20, BottomOf(cb1) + 20, ListBox1->width(), nameH);
    const int bw = (ListBox1->width() - 20) / 2;
    Button1->setGeometry(20, BottomOf(eRealName) + 20, bw, btH);
    Button2->setGeometry(RightOf(Button1) + 20, Button1->y(), bw, btH);
    return;
  }
  // Margins and gaps take 60 with three columns and 50 with two, so a client width of 1150 gives
  // 363 each and 880 gives 415 each.
  const int v = Preview ? (cw - 60) / 3 : (cw - 50) / 2;
  DriveBox->setGeometry(20, 20, Preview ? v : std::min(v, 600), DriveBox->height());
  DLB1->setGeometry(20, BottomOf(DriveBox) + 10, DriveBox->width(), Near(286 * x));
  Lb2->setGeometry(20, BottomOf(DLB1) + 20, DriveBox->width(), std::max(20, ch - 30 - (BottomOf(DLB1) + 20)));
  // Without a preview the file list also gets what the limit of 600 takes from the folder column:
  // at 1300 the columns are 600 and 650.
  const int listW = Preview ? v : cw - Lb2->width() - 50;
  ListBox1->setGeometry(RightOf(DLB1) + 10, DLB1->y(), listW, DLB1->height());
  Edit1->setGeometry(ListBox1->x(), DriveBox->y(), listW, Edit1->height());
  cb1->setGeometry(ListBox1->x(), Lb2->y(), listW / 2 - 10, cbH);
  eRealName->setGeometry(ListBox1->x(), BottomOf(cb1) + 20, listW, nameH);
  const int bw = std::min(300, (listW - 20) / 2);
  // The buttons stand on the lower edge of the recent folders, so Lb2 must be placed first.
  Button1->setGeometry(ListBox1->x(), BottomOf(Lb2) - btH, bw, btH);
  Button2->setGeometry(RightOf(Button1) + 20, Button1->y(), bw, btH);
  cb2->setGeometry(Button2->x(), cb1->y(), std::max(80, RightOf(ListBox1) - Button2->x()), cbH);
  if (Preview) {
    Memo1->setGeometry(RightOf(Edit1) + 10, Edit1->y(), v, BottomOf(Button1) - Edit1->y());
    Image1->setGeometry(Memo1->geometry());
    RText->setGeometry(Memo1->geometry());
  }
}

// messages: 139, 423
bool ShowFileSelect(std::string &fileName, size_t fileMax, std::string &folder, size_t folderMax,
                    std::string &display, size_t displayMax, uint8_t option, QWidget *owner,
                    const std::string &pickFile, bool compact, bool multi, std::vector<FileSelectPick> *multiList) {
  // The strings carry the start values in and the answer out, so they are copied before being
  // cleared.
  std::string name = fileName;
  std::string startFolder = folder;
  fileName.clear();
  folder.clear();
  display.clear();
  const std::string remembered = OsCurrentFolder();
  auto *d = new TFileSelect(owner);
  d->Multi = multi && multiList;
  if (d->Multi) d->ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SplitStartName(name, startFolder);
  d->Mask = name;
  bool refused = false;
  if (!startFolder.empty() && ChangeDir(startFolder) != 0) {
    // The dialog then opens in the folder that was current before, and the message waits until the
    // window is laid out.
    ChangeDir(remembered);
    refused = true;
  }
  SetText(d->Edit1, d->Mask);
  d->PickFile = pickFile.empty() ? kDefaultPickFile : pickFile;
  d->Compact = compact;
  d->Option = option;
  if (compact)
    for (QWidget *w : std::initializer_list<QWidget *>{d->cb2, d->DriveBox, d->DLB1, d->Lb2}) w->hide();
  d->LoadRecentFolders();
  SetText(d->eRealName, MsgText(214) + ":");
  std::string chosenFile, chosenFolder, chosenDisplay;
  // Set before the first listing, because FillFileList already writes the folder through
  // FolderVar.
  d->FileVar = &chosenFile;
  d->FolderVar = &chosenFolder;
  d->DisplayVar = &chosenDisplay;
  std::vector<FileSelectPick> picks;
  d->MultiList = &picks;
  d->DoLayout();
  if (refused) MsgBoxHook(MsgText(423), MsgText(139) + " : " + startFolder, kMbOk, 0);
  // SetFolder fills just the folder list here, so the files are listed once, by the call below,
  // even if SetFolder fails.
  FileSelectRefreshAllowed = false;
  d->SetFolder(".");
  FileSelectRefreshAllowed = true;
  d->FillFileList();
  d->ShowModal();  // frees the dialog and restores the start folder
  // The window saw the result; a dialog that went away without an answer cancelled.
  const bool ok = !chosenFile.empty() || !picks.empty();
  // A failed return must not stay behind as an I/O error for the caller to find.
  if (ChangeDir(remembered) != 0) LastIOResult = 0;
  if (!ok) {
    display.clear();
    return false;
  }
  // With several files the names go to the list and fileName stays empty; after cancelling,
  // multiList is not touched.
  if (multi && multiList) {
    *multiList = std::move(picks);
  } else {
    fileName = Cut(chosenFile, fileMax);
    display = Cut(chosenDisplay, displayMax);
  }
  folder = Cut(chosenFolder, folderMax);
  return true;
}

bool SelectFilePath(std::string &fileName, size_t fileMax, QWidget *owner, uint8_t option) {
  std::string folder, display;
  std::string name = fileName;
  if (!ShowFileSelect(name, kFileNameMax, folder, kFileNameMax, display, kFileNameMax, option, owner, "", false,
                      false, nullptr)) {
    fileName.clear();
    return false;
  }
  // The limit applies to folder and name together, so a long folder leaves less room for the name.
  fileName = Cut(folder + name, fileMax);
  return true;
}
