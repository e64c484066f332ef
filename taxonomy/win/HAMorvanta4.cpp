// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include "taxonomy/win/HAMorvanta4.h"

#include <QKeyEvent>
#include <cmath>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "commands/win/HAMain2.h"
#include "engine/HDUSE.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWListPicks.h"
#include "support/win/HWTxEcho2.h"
#include "support/win/HWpos.h"
#include "platform/os/osend.h"
#include "platform/os/osnames.h"
#include "taxonomy/HPRestore2.h"


// Both pointers are null until other code sets them. FormCreate enables the restore and options
// buttons from their state at that moment, so a hook set after the launcher is built leaves its
// button disabled. The click handlers test the pointer again before calling it.
OpenRestoreWindowFn OpenRestoreWindowHook = nullptr;
void (*OpenOptionsWindowHook)(QWidget *owner) = nullptr;
namespace {

constexpr int kWidth = 940, kHeight = 460;
const QColor kLauncherColour(0, 170, 0);  // 43520

// A shell on a stone: the library's picture beside the list.
QPixmap LauncherPicture(int w, int h) {
  QPixmap pm(w, h);
  pm.fill(QColor(0, 140, 0));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(120, 110, 90));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(w * 0.08, h * 0.62, w * 0.84, h * 0.28), 12, 12);
  QPainterPath spiral;
  const QPointF c(w / 2.0, h * 0.42);
  // The curve is 201 points 0.09 radian apart, ending at 18 radians, a little under three turns.
  // The radius grows with the width: for w = 110 it runs from 1.5 to 1.5 + 18 * 110 / 70, about
  // 29.8 pixels, which stays inside the picture around the centre at x = 55.
  for (int i = 0; i <= 200; ++i) {
    const double a = i * 0.09;
    const double r = 1.5 + a * w / 70.0;
    const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    if (i == 0) spiral.moveTo(pt);
    else spiral.lineTo(pt);
  }
  p.setPen(QPen(QColor(235, 225, 190), 4));
  p.setBrush(Qt::NoBrush);
  p.drawPath(spiral);
  return pm;
}

}  // namespace

// Creates the controls, wraps the list and the memo for the launcher functions, and connects the
// signals. FormCreate has to come last, because it fills the list through picks_ and places
// controls that must exist by then.
TVX2MRV2::TVX2MRV2(QWidget *owner) : TForm(owner, "TVX2MRV2") {
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label2 = MakeControl<QLabel>(this, "Label2");
  Image1 = MakeControl<QLabel>(this, "Image1");
  ListBox1 = MakeControl<QListWidget>(this, "ListBox1");
  Memo1 = MakeControl<QPlainTextEdit>(this, "Memo1");
  Memo1->setReadOnly(true);
  BtOeffnen = MakeControl<QPushButton>(this, "BtOeffnen");
  BtSuchen = MakeControl<QPushButton>(this, "BtSuchen");
  BtNeu = MakeControl<QPushButton>(this, "BtNeu");
  BtSiko = MakeControl<QPushButton>(this, "BtSiko");
  BtOpt = MakeControl<QPushButton>(this, "BtOpt");
  BtEnde = MakeControl<QPushButton>(this, "BtEnde");
  for (QPushButton *b : {BtOeffnen, BtSuchen, BtNeu, BtSiko, BtOpt, BtEnde}) b->setAutoDefault(false);
  picks_ = std::make_unique<ListWidgetPicks>(ListBox1);
  memoLink_ = new TMemoLink(Memo1);
  // run_ borrows the memo link; the form owns it and deletes it in the destructor.
  run_.memo = memoLink_;
  run_.owner = static_cast<QWidget *>(this);

  connect(BtOeffnen, &QPushButton::clicked, this, [this] { Oeffnen(); });
  connect(BtSuchen, &QPushButton::clicked, this, [this] { Suchen(); });
  connect(BtNeu, &QPushButton::clicked, this, [this] { Neu(); });
  connect(BtEnde, &QPushButton::clicked, this, [this] { Ende(); });
  connect(BtSiko, &QPushButton::clicked, this, [this] { BtSikoClick(); });
  connect(BtOpt, &QPushButton::clicked, this, [this] { BtOptClick(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { UpdateLauncherButtons(); });
  SetKeyPreview(true);
  SetCloseAction(CloseAction::Free);
  FormCreate();
}

TVX2MRV2::~TVX2MRV2() { delete memoLink_; }

PickListBox &TVX2MRV2::Entries() { return *picks_; }

// messages: 600, 704, 750, 225, 751, 753, 452, 752, 754, 755, 756, 757, 758, 759
void TVX2MRV2::FormCreate() {
  SetText(Label1, MsgText(600));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kLauncherColour);
  setPalette(pal);
  setAutoFillBackground(true);
  Memo1->hide();
  ListBox1->clear();
  resize(kWidth, kHeight);

  SetFontNameSize(this, SystemFont, SystemFontSize);
  for (QPushButton *b : {BtOeffnen, BtSuchen, BtNeu, BtSiko, BtOpt, BtEnde}) SetFontSize(b, SystemButtonPt);
  PlaceControls();

  SetListItemHeight(ListBox1, 0);
  // A list of bases that cannot be read shows none: the person is told why.
  if (LoadLauncherList(*picks_) != 0) ShowError(static_cast<QWidget *>(this), true, false);

  if (DefineLauncherSymbols() != 0) {
    ShowError(static_cast<QWidget *>(this), true, false);
    // FormCreate runs inside the constructor, so the close waits for the event loop, when the
    // object is complete. With this as context the timer is dropped if the form goes first.
    QTimer::singleShot(0, this, [this] { Close(); });
    return;
  }
  FilterLoadedEntries(*picks_);

  ListBox1->setToolTip(FromWin1252(MsgText(704)));
  // UpdateLauncherButtons changes nothing without a selected row, so with an empty list these two
  // stay as set here.
  BtOeffnen->setEnabled(false);
  BtNeu->setEnabled(false);
  const std::pair<QPushButton *, int> captions[] = {{BtOeffnen, 750}, {BtSuchen, 225}, {BtNeu, 751},
                                                    {BtOpt, 753},     {BtEnde, 452},   {BtSiko, 752}};
  for (const auto &[b, msg] : captions) SetText(b, MsgText(msg));
  const std::pair<QPushButton *, int> hints[] = {{BtOeffnen, 754}, {BtSuchen, 755}, {BtNeu, 756},
                                                 {BtSiko, 757},    {BtOpt, 758},    {BtEnde, 759}};
  for (const auto &[b, msg] : hints) b->setToolTip(FromWin1252(MsgText(msg)));
  BtSiko->setEnabled(OpenRestoreWindowHook != nullptr);
  BtOpt->setEnabled(OpenOptionsWindowHook != nullptr);

  // The build number is appended when it is not zero: 3, 2 and 0 give "V. 3.2", while 3, 2 and 5
  // give "V. 3.2.5".
  std::string version = "V. " + IntStr(VersionMajor) + "." + IntStr(VersionMinor);
  if (VersionBuild != 0) version += "." + IntStr(VersionBuild);
  SetText(Label2, version);

  FindTemplates(*picks_, WorkingDir);
  if (ListBox1->count() > 0) {
    ListBox1->setCurrentRow(0);
    // Qt sends no currentRowChanged when row 0 is already current, so the buttons are updated by a
    // direct call as well.
    UpdateLauncherButtons();
  }
}

void TVX2MRV2::PlaceControls() {
  const int bh = SystemBtHeight > 0 ? SystemBtHeight : 26;
  const int g = bh + ByDpi(5);
  // With these numbers bx is 940 - 150 - 16 = 774. The list is 774 - 140 - 16 = 618 wide and the
  // memo 742; both end at x = 758, so the memo, once shown, covers the picture and the list
  // together.
  const int bw = 150, bx = kWidth - bw - 16;
  Label1->setGeometry(16, 10, 300, 28);
  QFont f = Label1->font();
  // The size is relative to the font in force, so FormCreate sets the form's font before calling
  // PlaceControls. A second call would add another 6 points.
  f.setPointSize(f.pointSize() + 6);
  f.setBold(true);
  Label1->setFont(f);
  Image1->setGeometry(16, 48, 110, 140);
  Image1->setPixmap(LauncherPicture(110, 140));
  ListBox1->setGeometry(140, 48, bx - 140 - 16, kHeight - 48 - 40);
  Memo1->setGeometry(16, 48, bx - 16 - 16, kHeight - 48 - 40);
  Label2->setGeometry(16, kHeight - 30, 200, 20);
  int top = 48;
  for (QPushButton *b : {BtOeffnen, BtSuchen, BtNeu, BtSiko, BtOpt, BtEnde}) {
    b->setGeometry(bx, top, bw, bh);
    top += g;
  }
}

// Without a valid row the buttons keep their state, so a caller that may have emptied the list
// disables them first. A template entry cannot be opened, while the button for a new base depends
// on HasNewBaseProgram alone.
void TVX2MRV2::UpdateLauncherButtons() {
  const int row = ListBox1->currentRow();
  if (row < 0 || row >= ListBox1->count()) return;
  const std::string entry = picks_->Item(row);
  BtOeffnen->setEnabled(!IsTemplateEntry(entry));
  BtNeu->setEnabled(HasNewBaseProgram(entry));
}

void TVX2MRV2::Shown() {
  if (ListBox1->count() == 0) {
    BtOeffnen->setEnabled(false);
    BtNeu->setEnabled(false);
    SetActiveControl(BtSuchen);
  } else {
    SetActiveControl(ListBox1);
  }
}

void TVX2MRV2::Oeffnen() {
  if (running_) return;
  const int row = ListBox1->currentRow();
  // The form may be deleted while OpenSelectedBase handles messages. The guarded pointer then
  // turns null, and no member may be touched after that.
  QPointer<TVX2MRV2> self(this);
  // The start program lets window messages through: the launcher takes no clicks meanwhile.
  running_ = true;
  // The restore and options buttons are not in this list; their handlers return while running_ is
  // set.
  for (QWidget *w : {static_cast<QWidget *>(ListBox1), static_cast<QWidget *>(BtOeffnen),
                     static_cast<QWidget *>(BtSuchen), static_cast<QWidget *>(BtNeu), static_cast<QWidget *>(BtEnde)})
    w->setEnabled(false);
  Memo1->show();
  Memo1->raise();
  const bool opened = OpenSelectedBase(*picks_, row, run_);
  if (!self) return;
  running_ = false;
  // A close asked for during the run is carried out when the open failed. After a successful open
  // the request is dropped, and the flag is reset either way so that it cannot affect a later run.
  const bool closeNow = closeAfterRun_ && !opened;
  closeAfterRun_ = false;
  Memo1->hide();
  ListBox1->setEnabled(true);
  BtSuchen->setEnabled(true);
  BtEnde->setEnabled(true);
  UpdateLauncherButtons();
  if (!opened) {
    UndoFailedOpen(run_);
    if (closeNow) {
      // Closed while the start program ran, which the close broke: the close goes on.
      ClearErrorStack();
      // running_ is already false here, so FormClose takes its full path instead of refusing the
      // close again.
      Close();
      return;
    }
    ShowError(static_cast<QWidget *>(this), true, false);
    return;
  }
  // The base's main screen is the visible window of the chain now.
  setEnabled(false);
  hide();
}

void TVX2MRV2::BaseClosed() {
  // The base may have closed its own work area. Dropping the pointer here keeps FormClose from
  // handing a stale one to CloseAllWorkAreas.
  if (run_.area && !IsOpenWorkArea(run_.area)) run_.area = nullptr;
  run_.mainScreen = nullptr;
  ListBox1->setFocus();
}

void TVX2MRV2::Neu() {
  const int row = ListBox1->currentRow();
  if (NewBaseFromEntry(*picks_, row, static_cast<QWidget *>(this))) {
    ListBox1->setCurrentRow(0);
    UpdateLauncherButtons();
    if (BtOeffnen->isEnabled()) BtOeffnen->setFocus();
  }
}

void TVX2MRV2::Suchen() {
  std::string name = "*.MRV", folder, shown;
  if (!ShowFileSelect(name, kFileNameMax, folder, kFileNameMax, shown, kFileNameMax, fsoNames, this, kLauncherPathFile,
                      false, false, nullptr) ||
      name.empty())
    return;
  // Folder and name are joined without adding a separator, so this relies on the folder ending in
  // one.
  if (!AddFoundBase(*picks_, folder + name, static_cast<QWidget *>(this))) return;
  ListBox1->setCurrentRow(0);
  UpdateLauncherButtons();
  if (BtOeffnen->isEnabled()) BtOeffnen->setFocus();
}

void TVX2MRV2::BtSikoClick() {
  if (!OpenRestoreWindowHook || running_) return;
  std::string target = WorkingDir;
  StandAside();
  QPointer<TVX2MRV2> self(this);
  const std::string name = OpenRestoreWindowHook(this, target);
  // The form may have been destroyed while the restore window was open; ShowAgain and the list are
  // reached only if it still exists.
  if (!self) return;
  ShowAgain();
  // Only a base that came back with its start file is listed: a cancelled or failed restore
  // leaves no entry for a folder that holds nothing.
  if (!name.empty() && !target.empty() &&
      AddRestoredBase(*picks_, target + (OsIsSeparator(target.back()) ? "" : "/") + name, static_cast<QWidget *>(this)))
    ListBox1->setCurrentRow(0);
  UpdateLauncherButtons();
  if (BtOeffnen->isEnabled()) BtOeffnen->setFocus();
}

void TVX2MRV2::BtOptClick() {
  if (!OpenOptionsWindowHook || running_) return;
  setEnabled(false);
  StandAside();
  QPointer<TVX2MRV2> self(this);
  OpenOptionsWindowHook(this);
  if (!self) return;
  setEnabled(true);
  ShowAgain();
  UpdateLauncherButtons();
  if (BtOeffnen->isEnabled()) BtOeffnen->setFocus();
}

void TVX2MRV2::Ende() {
  if (SaveBasesFile() != 0) TellSaveError(this);
  // Set even when saving failed, so that FormClose neither saves a second time nor reports the
  // same error twice.
  basesSaved_ = true;
  Close();
}

// Returns true when the key is used up. A refused deletion returns false and leaves list and
// buttons alone.
bool TVX2MRV2::ListBox1KeyDown(int key) {
  const int row = ListBox1->currentRow();
  if (key == Qt::Key_Delete && row >= 0) {
    if (!DeleteLauncherEntry(*picks_, row, WorkingDir)) return false;
    if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
    // Deleting the last entry leaves no row, and UpdateLauncherButtons would then keep the old
    // state, so both buttons are disabled first.
    BtOeffnen->setEnabled(false);
    BtNeu->setEnabled(false);
    UpdateLauncherButtons();
    return true;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ListBox1->count() > 0 && row >= 0) {
    // Return on a template entry does nothing, as its open button is disabled, but the key still
    // counts as handled.
    if (BtOeffnen->isEnabled()) BtOeffnen->click();
    return true;
  }
  return false;
}

// Escape is used up even while a start program runs, but closes nothing then. Other keys are
// handled when the list is the key target.
bool TVX2MRV2::FormKey(QKeyEvent *e) {
  if (e->type() != QEvent::KeyPress) return false;
  if (e->key() == Qt::Key_Escape) {
    if (!running_) Close();
    return true;
  }
  if (KeyTarget() == ListBox1) return ListBox1KeyDown(e->key());
  return false;
}

void TVX2MRV2::FormClose(CloseAction &action) {
  if (running_) {
    // The base's start program stops as by the user's break; a base it did not open lets
    // the launcher close after it.
    if (RequestBreak()) closeAfterRun_ = true;
    // The form must outlive the running call in Oeffnen, so the close is refused here; Oeffnen
    // calls Close again if the open fails.
    action = CloseAction::None;
    return;
  }
  // Esc and the close box keep the list of bases as the end button does.
  if (!basesSaved_ && SaveBasesFile() != 0) TellSaveError(this);
  basesSaved_ = true;
  ReleaseLauncherSymbols();
  CloseAllWorkAreas(run_.area);
  run_.area = nullptr;
  ChangeDir(ProgramDir);
  if (SaveLauncherList(*picks_) != 0) TellSaveError(static_cast<QWidget *>(this));
  ClearErrorStack();
  // The owner is shown and enabled again before it gets the focus, since a hidden or disabled
  // widget cannot take it.
  if (QWidget *o = Owner()) {
    o->show();
    o->setEnabled(true);
    if (auto *bt = o->findChild<QWidget *>(QStringLiteral("BT_MRV"))) bt->setFocus();
  }
  action = CloseAction::Free;
}

// The caller gets a form that frees itself on closing, through CloseAction::Free, so it must not
// delete it after that.
TForm *CreateLauncherWindow(QWidget *owner) { return new TVX2MRV2(owner); }

void InstallLauncherWindow() {
  CreateLauncherHook = CreateLauncherWindow;
  // The hook receives a plain TForm; the cast gives null for another kind of form, which is then
  // ignored.
  LauncherShownHook = [](TForm *w) {
    if (auto *l = qobject_cast<TVX2MRV2 *>(w)) l->Shown();
  };
}
