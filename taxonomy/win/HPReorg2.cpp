// The reorganisation dialog (TMRV4) and the restore dialog (TMRV3).
#include "taxonomy/win/HPReorg2.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "platform/os/osend.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSFileList.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWTxEcho2.h"
#include "support/win/HWpos.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/win/HAMorvanta4.h"
#include "taxonomy/win/HPMain4.h"

namespace {

// Runs the maintenance of an opened base (TMRV4) and the restore of a base from a backup archive
// (TMRV3), both as modal dialogs. In TMRV4 the check boxes become a plan of steps whose log covers
// them on screen; runState_ governs what the buttons do and carries a stop request to the steps.
// TMRV3 gathers archive, folder and name in variables of its caller, and UpdateRestoreTarget
// brings them into line after a change. Both handle messages during long work, so a QPointer tells
// whether the dialog survived. InstallReorgWindows ties them to the screens that open them.
constexpr int kReorgWidth = 600;
constexpr int kReorgHeight = 470;


// The folder a "C:\" default stands for: the working folder, else the home folder.
std::string DefaultFolder() {
  if (!WorkingDir.empty()) return WorkingDir;
  const char *home = std::getenv("HOME");
  return home ? home : OsCurrentFolder();
}

// Sets the wait cursor for a scope. Qt stacks override cursors, so each set needs its restore,
// which the destructor gives on every way out.
struct Hourglass {
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// ---------------------------------------------------------------- TMRV4

TMRV4::TMRV4(QWidget *owner, const std::string &baseName, const std::string &baseFolderName)
    : TForm(owner, "TMRV4"), baseName_(baseName), baseFolderName_(baseFolderName) {
  // The array index is the box's number: kReorgBoxes must be in the order of the kBox constants
  // used below.
  for (int i = 0; i < kReorgBoxCount; ++i)
    boxes[static_cast<size_t>(i)] = MakeControl<QCheckBox>(this, kReorgBoxes[static_cast<size_t>(i)].name);
  cbReorg = boxes[kBoxReorg];
  cbDelTemp = boxes[kBoxDelTemp];
  cbReorgPlus = boxes[kBoxReorgPlus];
  cbGenIndex = boxes[kBoxGenIndex];
  cbCheckBase = boxes[kBoxCheckBase];
  cbKatastrophe = boxes[kBoxKatastrophe];
  cbConsist = boxes[kBoxConsist];
  cbSikos = boxes[kBoxSikos];
  cbReg = boxes[kBoxReg];
  eSIKO = MakeControl<QLineEdit>(this, "eSIKO");
  Button1 = MakeControl<QPushButton>(this, "Button1");
  BtGo = MakeControl<QPushButton>(this, "BtGo");
  BtAbbr = MakeControl<QPushButton>(this, "BtAbbr");
  BtSt = MakeControl<QPushButton>(this, "BtSt");
  Memo1 = MakeControl<QPlainTextEdit>(this, "Memo1");
  memoLink_ = std::make_unique<TMemoLink>(Memo1);
  for (QPushButton *b : {Button1, BtGo, BtAbbr, BtSt}) b->setAutoDefault(false);
  connect(BtGo, &QPushButton::clicked, this, [this] { BtGoClick(); });
  connect(BtAbbr, &QPushButton::clicked, this, [this] { BtAbbrClick(); });
  connect(BtSt, &QPushButton::clicked, this, [this] { BtStClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(cbSikos, &QCheckBox::clicked, this, [this] { cbSikosClick(); });
  SetKeyPreview(true);
  FormCreate();
}

// Defined here, where TMemoLink is a complete type; the header merely declares it, and unique_ptr
// needs the full type to delete it.
TMRV4::~TMRV4() = default;

// messages: 687, 684
void TMRV4::FormCreate() {
  SetCaption(MsgText(687));
  SetFontNameSize(this, SystemFont, SystemFontSize);
  SetSystemMenuOnly();
  const int bh = SystemBtHeight > 0 ? SystemBtHeight : 26;
  for (QPushButton *b : {BtGo, BtAbbr, BtSt}) SetFontSize(b, SystemButtonPt);
  resize(kReorgWidth, kReorgHeight);
  int y = 12;
  for (int i = 0; i < kReorgBoxCount; ++i) {
    QCheckBox *b = boxes[static_cast<size_t>(i)];
    SetText(b, MsgText(kReorgBoxes[static_cast<size_t>(i)].message));
    b->setGeometry(16, y, kReorgWidth - 32, 24);
    y += 28;
    if (i == kBoxSikos) {
      eSIKO->setGeometry(40, y, kReorgWidth - 40 - 16 - 40, 24);
      // With the width of 600 the edit covers 40 to 544 and this button 550 to 584, which keeps
      // the right margin of 16.
      Button1->setGeometry(kReorgWidth - 16 - 34, y, 34, eSIKO->height());
      y += 32;
    }
  }
  // The backup goes to the working folder until another one is chosen.
  eSIKO->setReadOnly(true);
  eSIKO->setText(FromWin1252(DefaultFolder()));
  SetText(Button1, "...");
  const int by = kReorgHeight - 12 - bh;
  BtGo->setGeometry(16, by, 150, bh);
  BtAbbr->setGeometry(kReorgWidth / 2 - 75, by, 150, bh);
  BtSt->setGeometry(kReorgWidth - 16 - 150, by, 150, bh);
  Memo1->setReadOnly(true);
  // The report's columns line up in a fixed-pitch font.
  Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // With buttons 26 high, by is 432 and the memo is 400 high; it lies over the boxes and ends 24
  // above the buttons.
  Memo1->setGeometry(8, 8, kReorgWidth - 16, by - 24 - 8);
  ResetReorgDialog();
  runState_ = 0;
  const ReorgBoxState s = InitialReorgBoxes(ReorgOptions, ReorgProgramExists, BaseSizeValue);
  for (int i = 0; i < kReorgBoxCount; ++i) {
    boxes[static_cast<size_t>(i)]->setEnabled(s.enabled[static_cast<size_t>(i)]);
    boxes[static_cast<size_t>(i)]->setChecked(s.checked[static_cast<size_t>(i)]);
  }
  // setChecked does not emit clicked, so the folder edit and its button are matched to the box by
  // hand.
  cbSikosClick();
  CenterOnScreen(this);
}

void TMRV4::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  BtGo->setFocus();
}

// messages: 685, 452, 638, 696
void TMRV4::ResetReorgDialog() {
  Memo1->hide();
  Memo1->clear();
  SetText(BtGo, MsgText(685));
  BtGo->setEnabled(true);
  // completed_ picks the caption, so BtGoClick clears it only after calling this method.
  SetText(BtAbbr, MsgText(completed_ ? 452 : 638));
  SetText(BtSt, MsgText(696));
  for (QPushButton *b : {BtAbbr, BtSt}) {
    b->show();
    b->setEnabled(true);
  }
}

void TMRV4::cbSikosClick() {
  eSIKO->setEnabled(cbSikos->isChecked());
  Button1->setEnabled(cbSikos->isChecked());
}

void TMRV4::Button1Click() {
  const std::string folder = SelectFolderHook(DefaultFolder(), static_cast<QWidget *>(this));
  if (!folder.empty()) eSIKO->setText(FromWin1252(folder));
  // Giving up the folder choice also unticks the backup box, though the folder shown stays.
  cbSikos->setChecked(!folder.empty());
  cbSikosClick();
}

void TMRV4::Log(const std::string &line) {
  memoLink_->AddLine(line);
  Memo1->repaint();
}

// messages: 179, 170, 698
void TMRV4::BtGoClick() {
  if (runState_ != 0) return;
  // A visible memo with no run going means a report is being read: this click brings the boxes
  // back, or closes the dialog after a completed run.
  if (Memo1->isVisible()) {
    const bool close = completed_;
    ResetReorgDialog();
    completed_ = false;
    if (close) SetModalResult(mrOk);
    return;
  }
  runState_ = 1;
  completed_ = false;
  Memo1->show();
  Memo1->raise();
  BtGo->setEnabled(false);
  BtAbbr->setEnabled(true);
  // During the run this is the stop button: BtAbbrClick turns state 1 into 2.
  SetText(BtAbbr, MsgText(179));
  BtSt->setEnabled(false);
  repaint();
  ReorgBoxState s;
  for (int i = 0; i < kReorgBoxCount; ++i) {
    s.enabled[static_cast<size_t>(i)] = boxes[static_cast<size_t>(i)]->isEnabled();
    s.checked[static_cast<size_t>(i)] = boxes[static_cast<size_t>(i)]->isChecked();
  }
  // Kept in the setting from which FormCreate fills the boxes next time.
  ReorgOptions = ReorgOptionsOf(s);
  QPointer<TMRV4> self(this);
  ReorgContext cx;
  cx.log = [this](const std::string &l) { Log(l); };
  // Messages are handled first, so a click on the stop button counts in the same call. That
  // handling can also delete the dialog, so self is tested before runState_ is read.
  cx.cancelled = [this, self] {
    ProcessMessages();
    // Between two steps, where a stop leaves the base whole: also for an end request or a
    // break of a step's program (its counter's cancel).
    return !self || runState_ == 2 || StopRequested();
  };
  cx.runProgram = [this](const std::string &n) {
    return RunMaintenanceProgram(n, memoLink_.get(), static_cast<QWidget *>(this));
  };
  cx.owner = static_cast<QWidget *>(this);
  cx.baseName = baseName_;
  cx.baseFolderName = baseFolderName_;
  cx.backupFolder = ToWin1252(eSIKO->text());
  bool done = false;
  {
    StopScope stopScope;  // a break of one step's program holds for the steps after it
    done = RunReorgSteps(PlanReorgSteps(s, ReorgProgramExists), cx);
  }
  if (!self) return;
  // Decides what the next click on BtGo does: with true it closes the dialog with mrOk, with false
  // it goes back to the boxes.
  completed_ = done;
  EndRun();
  if (completed_) Log(MsgText(698));
}

// Leaves the report on screen with BtGo as the one button left; its next click takes the memo
// branch of BtGoClick.
void TMRV4::EndRun() {
  runState_ = 0;
  BtGo->setEnabled(true);
  SetText(BtGo, MsgText(170));
  BtAbbr->hide();
  BtSt->hide();
  BtGo->setFocus();
}

void TMRV4::BtAbbrClick() {
  if (runState_ == 1) {
    // The request is just noted here; cx.cancelled passes it on, so the step in progress is not
    // broken off.
    runState_ = 2;
    return;
  }
  if (runState_ == 0) SetModalResult(mrCancel);
}

void TMRV4::BtStClick() {
  if (runState_ != 0) return;
  Memo1->show();
  Memo1->raise();
  // runState_ stays 0 for a status report; the disabled buttons keep clicks out until EndRun.
  for (QPushButton *b : {BtGo, BtAbbr, BtSt}) b->setEnabled(false);
  std::vector<std::string> lines;
  {
    // The scope ends before ShowError, so a message does not appear under the wait cursor.
    Hourglass wait;
    lines = StatusReportLines(baseName_);
  }
  for (const std::string &l : lines) memoLink_->AddLine(l);
  SaveStatusReport(lines);
  ShowError(static_cast<QWidget *>(this), true, false);
  EndRun();
}

void TMRV4::FormClose(CloseAction &action) {
  // A run owns the dialog until its current step ends: closing asks it to stop.
  if (runState_ != 0) {
    // cx.cancelled answers true from now on. None keeps the dialog alive, since RunReorgSteps
    // still works through callbacks into it; the user has to close it again after the run.
    runState_ = 2;
    action = CloseAction::None;
  }
}

bool TMRV4::FormKey(QKeyEvent *e) {
  if (e->key() != Qt::Key_Escape) return false;
  // Escape does what the button on show would do: stop a run, leave a report or cancel the dialog.
  // In the remaining cases the key is swallowed.
  if (runState_ != 0) {
    BtAbbrClick();
  } else if (Memo1->isVisible()) {
    BtGoClick();
  } else if (BtAbbr->isVisible() && BtAbbr->isEnabled()) {
    BtAbbrClick();
  }
  return true;
}

// ---------------------------------------------------------------- TMRV3

TMRV3::TMRV3(QWidget *owner, std::string &targetFolder, std::string &archiveName, std::string &newName)
    : TForm(owner, "TMRV3"), target_(targetFolder), archive_(archiveName), name_(newName) {
  // target_, archive_ and name_ refer to variables of the caller, so these must outlive the
  // dialog, and a change here reaches the caller at once.
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label2 = MakeControl<QLabel>(this, "Label2");
  Label3 = MakeControl<QLabel>(this, "Label3");
  Label4 = MakeControl<QLabel>(this, "Label4");
  lDatei = MakeControl<QLabel>(this, "lDatei");
  mVerzeichnis = MakeControl<QLineEdit>(this, "mVerzeichnis");
  Edit1 = MakeControl<QLineEdit>(this, "Edit1");
  EdStatus = MakeControl<QLineEdit>(this, "EdStatus");
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button2 = MakeControl<QPushButton>(this, "Button2");
  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtAbbr = MakeControl<QPushButton>(this, "BtAbbr");
  for (QPushButton *b : {Button1, Button2}) b->setAutoDefault(false);
  BtOK->setDefault(true);  // Enter is OK, as on any desktop; a focused Cancel takes its own
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtAbbr, &QPushButton::clicked, this, [this] { BtAbbrClick(); });
  // Checked when the edit is left or Enter is pressed, not at each key, so a half-typed name is
  // not refused.
  connect(Edit1, &QLineEdit::editingFinished, this, [this] { Edit1Change(); });
  SetKeyPreview(true);
  FormCreate();
}

// messages: 670, 671, 672, 673, 689, 674, 405, 179, 679
void TMRV3::FormCreate() {
  SetFontNameSize(this, SystemFont, SystemFontSize);
  SetSystemMenuOnly();
  const int bh = SystemBtHeight > 0 ? SystemBtHeight : 26;
  for (QPushButton *b : {Button1, Button2, BtOK, BtAbbr}) SetFontSize(b, SystemButtonPt);
  SetCaption(MsgText(670));
  const std::pair<QWidget *, int> captions[] = {{Label1, 671}, {Label2, 672},  {Label3, 673}, {Label4, 689},
                                                {Button1, 674}, {Button2, 405}, {BtAbbr, 179}, {BtOK, 679}};
  for (const auto &[w, msg] : captions) SetText(w, MsgText(msg));
  const int w = 620;
  resize(w, 300);
  int y = 12;
  Label1->setGeometry(16, y, w - 32, 20);
  lDatei->setGeometry(16, y + 22, w - 32 - 140, 24);
  Button1->setGeometry(w - 16 - 130, y + 20, 130, bh);
  y += 60;
  Label2->setGeometry(16, y, w - 32, 20);
  mVerzeichnis->setGeometry(16, y + 22, w - 32 - 140, 24);
  Button2->setGeometry(w - 16 - 130, y + 20, 130, bh);
  y += 60;
  Label3->setGeometry(16, y, 300, 20);
  Edit1->setGeometry(16, y + 22, 160, 24);
  y += 60;
  Label4->setGeometry(16, y, w - 32, 20);
  EdStatus->setGeometry(16, y + 22, w - 32, 24);
  BtOK->setGeometry(w / 2 - 10 - 150, 300 - 12 - bh, 150, bh);
  BtAbbr->setGeometry(w / 2 + 10, 300 - 12 - bh, 150, bh);
  lDatei->setFrameShape(QFrame::Panel);
  lDatei->setFrameShadow(QFrame::Sunken);
  mVerzeichnis->setReadOnly(true);
  EdStatus->setReadOnly(true);
  Edit1->setMaxLength(static_cast<int>(kRestoreNameMax));
  // Stays off until UpdateRestoreTarget finds folder, archive and name all present.
  BtOK->setEnabled(false);
  EdStatus->setEnabled(false);
  lDatei->clear();
  const char *names[] = {"NEU", "NEW", "NUEVO"};
  // Language 1 proposes NEW, a Language above 2 NEWBASE. The text is not in name_ yet; that comes
  // with the archive or an edited name.
  Edit1->setText(Language <= 2 ? names[Language] : "NEWBASE");
  programFolder_ = OsCurrentFolder();
  mVerzeichnis->setText(FromWin1252(DefaultFolder()));
  CenterOnScreen(this);
}

// Asks for a free name in the shown folder, testing for folders that exist, then writes the
// outcome to the caller's variables and back to the edits. With no folder shown nothing changes,
// not even BtOK.
void TMRV3::UpdateRestoreTarget() {
  if (mVerzeichnis->text().isEmpty()) return;
  std::string folder = ToWin1252(mVerzeichnis->text());
  name_ = FreeRestoreName(folder, name_, [](const std::string &p) { return OsFolderExists(p); });
  target_ = folder;
  mVerzeichnis->setText(FromWin1252(folder));
  Edit1->setText(FromWin1252(name_));
  OsChangeFolder(programFolder_);
  BtOK->setEnabled(!target_.empty() && !archive_.empty() && !name_.empty());
}

void TMRV3::Button1Click() {
  std::string name = kRestoreMask, folder = DefaultFolder(), shown;
  const bool chosen = ShowFileSelect(name, kFileNameMax, folder, kFileNameMax, shown, kFileNameMax, fsoNames, this,
                                     kRestorePickFile, false, false, nullptr);
  OsChangeFolder(programFolder_);
  if (chosen && !name.empty()) ArchiveChosen(folder + name);
}

void TMRV3::ArchiveChosen(const std::string &path) {
  archive_ = path;
  SetText(lDatei, path);
  // Choosing an archive replaces a name typed before with one derived from the archive's path.
  name_ = ProposedRestoreName(path);
  UpdateRestoreTarget();
}

void TMRV3::Button2Click() {
  const std::string folder =
      SelectFolderHook(target_.empty() ? DefaultFolder() : target_, static_cast<QWidget *>(this));
  if (folder.empty()) return;
  mVerzeichnis->setText(FromWin1252(folder));
  UpdateRestoreTarget();
}

void TMRV3::Edit1Change() {
  std::string name = ToWin1252(Edit1->text());
  // An empty edit is passed over. A refusal below leaves the edit empty too, with name_ cleared
  // and OK off.
  if (name.empty()) return;
  if (AcceptRestoreName(name)) {
    name_ = name;
    UpdateRestoreTarget();
  } else {
    name_.clear();
    Edit1->clear();
    BtOK->setEnabled(false);
  }
}

// messages: 670, 677, 678, 1371
void TMRV3::BtOKClick() {
  // Checked again at the last moment, since a folder of that name may have appeared after the name
  // was proposed; BtOK then tells whether the restore can start.
  UpdateRestoreTarget();
  if (!BtOK->isEnabled()) return;
  // The status callback handles messages during the restore, so both buttons go off to keep out a
  // second start and a cancel; FormKey looks at BtAbbr too.
  BtOK->setEnabled(false);
  BtAbbr->setEnabled(false);
  EdStatus->setEnabled(true);
  QPointer<TMRV3> self(this);
  const ArchiveStatus status = [this, self](const std::string &text) {
    if (!self) return;
    EdStatus->setText(FromWin1252(text));
    EdStatus->repaint();
    ProcessMessages();
  };
  // The stack then holds the cause of this restore only, shown after the box.
  ClearErrorStack();
  {
    Hourglass wait;
    outcome_ = RestoreBase(target_, name_, archive_, &status, nullptr);
  }
  if (!self) return;
  EdStatus->setEnabled(false);
  std::string text;
  if (outcome_.step == 0) {
    text = MsgText(677) + "\n" + IntStr(outcome_.volumes) + " HDA / " + IntStr(outcome_.files) + " files";
    // The series ended after a full volume: a later one may be missing.
    if (outcome_.lastVolumeFull) text += "\n" + MsgText(1371);
  } else {
    // The text ends in step/error, with the error given for step 3 alone: error 5 in step 3 gives
    // "3/5", in step 2 "2/0".
    text = MsgText(678) + IntStr(outcome_.step) + "/" + IntStr(outcome_.step == 3 ? outcome_.error : 0);
  }
  ShowMsgBox(MsgText(670), text, outcome_.step == 0 ? 0x40 : 0x10, reinterpret_cast<intptr_t>(this));
  // The cause, such as the volume that belongs to another backup, by its name.
  if (self && outcome_.step != 0) ShowError(static_cast<QWidget *>(this), true, false);
  ClearErrorStack();
  OsChangeFolder(programFolder_);
  if (!self) return;
  if (outcome_.step == 0) {
    SetModalResult(mrOk);
    return;
  }
  // After a failure the dialog stays open for another try, and UpdateRestoreTarget settles the
  // name and the OK button anew.
  BtAbbr->setEnabled(true);
  UpdateRestoreTarget();
}

void TMRV3::BtAbbrClick() {
  target_.clear();
  name_.clear();
  SetModalResult(mrCancel);
}

bool TMRV3::FormKey(QKeyEvent *e) {
  if (e->key() != Qt::Key_Escape) return false;
  if (BtAbbr->isEnabled()) SetModalResult(mrCancel);
  return true;
}

// ---------------------------------------------------------------- hooks

void InstallReorgWindows() {
  OpenReorgWindowHook = [](TMRV1BXL *screen, const std::string &baseFolder, const std::string &caption) {
    // The constructor takes the caption first, as the base's name, and the folder second, the
    // reverse of the hook's order.
    auto *dialog = new TMRV4(screen, caption, baseFolder);
    // The dialog frees itself on closing, so the pointer must not be used after ShowModal.
    dialog->SetCloseAction(CloseAction::Free);
    dialog->ShowModal();
  };
  OpenRestoreWindowHook = [](TVX2MRV2 *launcher, std::string &targetFolder) {
    // These must live until ShowModal returns, as the dialog holds references to them; the archive
    // is dropped afterwards and the name goes back to the launcher.
    std::string archive, name;
    auto *dialog = new TMRV3(launcher, targetFolder, archive, name);
    dialog->SetCloseAction(CloseAction::Free);
    dialog->ShowModal();
    return name;
  };
}
