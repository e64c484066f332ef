// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include "commands/win/VDXIDE.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTime>
#include <algorithm>

#include "commands/HAMain2.h"
#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "commands/win/HDPrg.h"
#include "platform/os/osend.h"
#include "platform/os/osfile.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxFonts.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "platform/qt/VxTimer.h"
#include "support/HSFileList.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWTEdit2.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "support/win/HWChar2.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWListPicks.h"
#include "support/win/HWTEdit2.h"
#include "support/win/HWTxEcho2.h"
#include "support/win/HWpos.h"

// Runs an editor window in which a program is typed, saved, compiled and run. The constructor
// builds the controls and FormCreate gives them their starting state. Loading, making a new
// program and compiling all pass through SaveProgram first, so unsaved text is dealt with before
// it is replaced or compiled. A run compiles the file on disk, keeps the compiled program in a
// hidden program window, then shows that window and interprets it. CurrentFile, CompileState, the
// document's modified flag and the enabled state of the buttons carry the state between these
// steps, and FormResize lays out again whenever a part appears or goes.
int32_t IdeRightReserve = 0;
std::string LastLoadMask;

namespace {

constexpr int kMinWidth = 770, kMinHeight = 578;
constexpr int kStatusHeight = 22;
// The first goes to AddRecentEntry while the window is open, the second when FormClose adds the
// last file and writes the list.
constexpr int kPicksOpen = 32, kPicksWritten = 128;

// Dividing drops the milliseconds: 3605900 ms since midnight becomes 3605 seconds.
std::string TimeOfDay() { return TimeText(QTime::currentTime().msecsSinceStartOfDay() / 1000); }

// The full form of a file name: relative names are taken from the current folder.
std::string FullFileName(const std::string &name) {
  // An empty name stays empty, so "no file" is not turned into a folder name. With /home/a as
  // current folder, T.PRF becomes /home/a/T.PRF.
  if (name.empty() || IsDirSep(name[0])) return name;
  return OsCurrentFolder() + "/" + name;
}

std::string NoNameText() {
  switch (Language) {
    case 0: return "(ohne Namen)";
    case 2: return "(sin nombre)";
    default: return "(without name)";
  }
}

}  // namespace

// All controls must exist before FormCreate runs at the end, since it fills, sizes and hides them.
TVDXIDE::TVDXIDE(QWidget *owner) : TForm(owner, "TVDXIDE") {
  setWindowFlags(Qt::Window);
  SetKeyPreview(true);
  SetCloseAction(CloseAction::Free);
  setMinimumSize(kMinWidth, kMinHeight);
  // Smaller than the minimum set above, so Qt raises it to 770 by 578; FormCreate then fits the
  // window to the stored size.
  resize(762, 538);

  QPushButton **buttons[] = {&BtLoad, &BtSave, &BtNew, &BtPick, &BtCompile, &BtRun, &BtEdit, &BtQuit};
  const char *names[] = {"BtLoad", "BtSave", "BtNew", "BtPick", "BtCompile", "BtRun", "BtEdit", "BtQuit"};
  const char *captions[] = {"&Load", "&Save", "&New", "&Pick", "&Compile", "&Run (F9)", "&Font", "&Quit"};
  for (int i = 0; i < 8; ++i) {
    *buttons[i] = MakeControl<QPushButton>(this, names[i]);
    (*buttons[i])->setText(QString::fromLatin1(captions[i]));
    (*buttons[i])->setAutoDefault(false);
  }
  BtSave->setEnabled(false);
  MemPrg = MakeControl<QPlainTextEdit>(this, "MemPrg");
  MemPrg->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemPrg->setTabChangesFocus(false);
  MemPrg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemPrg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemOut = MakeControl<QPlainTextEdit>(this, "MemOut");
  MemOut->setReadOnly(true);
  MemOut->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  StatusBar = MakeControl<QWidget>(this, "StatusBar");
  for (int i = 0; i < 2; ++i) {
    Panels[i] = new QLabel(StatusBar);
    Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
    Panels[i]->setFrameShape(QFrame::Panel);
    Panels[i]->setFrameShadow(QFrame::Sunken);
  }
  Panel1 = MakeControl<QFrame>(this, "Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setAutoFillBackground(true);
  PickBox = MakeControl<QListWidget>(Panel1, "PickBox");
  BtPlOK = MakeControl<QPushButton>(Panel1, "BtPlOK");
  BtSuchen = MakeControl<QPushButton>(Panel1, "BtSuchen");
  BtPlAbbr = MakeControl<QPushButton>(Panel1, "BtPlAbbr");
  BtPlOK->setText(QStringLiteral("OK"));
  BtSuchen->setText(QStringLiteral("Search"));
  for (QPushButton *b : {BtPlOK, BtSuchen, BtPlAbbr}) b->setAutoDefault(false);
  // Wraps PickBox for the recent-list routines. It belongs to this window and is deleted in the
  // destructor.
  picks_ = new ListWidgetPicks(PickBox);
  Timer1 = new TTimer(this, 100);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->OnTimer = [this] { Timer1Timer(); };

  connect(BtLoad, &QPushButton::clicked, this, [this] { BtLoadClick(); });
  connect(BtSave, &QPushButton::clicked, this, [this] { BtSaveClick(); });
  connect(BtNew, &QPushButton::clicked, this, [this] { BtNewClick(); });
  connect(BtPick, &QPushButton::clicked, this, [this] { BtPickClick(); });
  connect(BtCompile, &QPushButton::clicked, this, [this] { BtCompileClick(); });
  connect(BtRun, &QPushButton::clicked, this, [this] { BtRunClick(); });
  connect(BtEdit, &QPushButton::clicked, this, [this] { BtEditClick(); });
  connect(BtQuit, &QPushButton::clicked, this, [this] { Close(); });
  connect(BtPlOK, &QPushButton::clicked, this, [this] { PickOk(); });
  connect(BtSuchen, &QPushButton::clicked, this, [this] { BtLoadClick(); });
  connect(BtPlAbbr, &QPushButton::clicked, Panel1, &QWidget::hide);
  connect(PickBox, &QListWidget::itemDoubleClicked, this, [this] { PickOk(); });
  connect(PickBox, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { PickBox->setToolTip(item->text()); });
  // Any edit makes the file on disk out of date, so Save is offered and Run is withdrawn until the
  // text is saved or compiled.
  connect(MemPrg, &QPlainTextEdit::textChanged, this, [this] {
    if (settingText_) return;  // only the user's edits count
    BtSave->setEnabled(true);
    BtRun->setEnabled(false);
  });
  // Mouse presses in a text edit arrive at its viewport, not at the widget itself, so the filter
  // has to sit there.
  MemPrg->viewport()->installEventFilter(this);
  FormCreate();
}

// The body runs before Qt deletes the child widgets, so PickBox still exists while its wrapper
// goes.
TVDXIDE::~TVDXIDE() { delete picks_; }

void TVDXIDE::ApplyIdeFont(QWidget *w) { ApplyStoredFont(w, IdeFontName, IdeFontSize, IdeFontStyle, IdeFontColour); }

// messages: 421
void TVDXIDE::FormCreate() {
  // BtNewClick also writes this title into the head of each new program.
  InterpreterTitle = "VDX Program Interpreter " + IntStr(VersionMajor) + "." + IntStr(VersionMinor) + "." +
                     IntStr(VersionRelease);
  SetFontNameSize(this, SystemFont, SystemFontSize);
  ProgramWindow = nullptr;
  CtrlQState = 0;
  StatusBar->setEnabled(false);
  StatusBar->hide();
  BtCompile->setEnabled(false);
  CurrentFile.clear();
  PreviousFile.clear();
  SetCaption(MsgText(421));
  ClearEditor();
  BtPlAbbr->setText(QStringLiteral("Cancel"));
  // A list that can't be read is reported, but the window still opens.
  if (LoadRecentList(picks_, kIdePickFile, true, false, true) != 0) ShowError(static_cast<QWidget *>(this), true, false);
  Panel1->hide();
  BtPick->setEnabled(PickBox->count() > 0);
  ApplyIdeFont(MemOut);
  ApplyIdeFont(MemPrg);
  // Holds for as long as this window is open; FormClose takes it back.
  DebugAllowed = true;
  for (QPushButton *b : {BtLoad, BtSave, BtNew, BtPick, BtCompile, BtRun, BtEdit, BtQuit, BtPlOK, BtSuchen, BtPlAbbr})
    SetFontSize(b, SystemButtonPt);
  SetFontSize(PickBox, SystemButtonPt);
  SetListItemHeight(PickBox, 0);
  FitFormToScreen(this, kMinWidth, 580, IdeXSize, IdeYSize, true);
  FormResize();
  // Started last, because a tick reads the editor and may load and run PendingProgram.
  Timer1->SetEnabled(true);
  SetActiveControl(MemPrg);  // the editor takes the keyboard when the window comes up
}

void TVDXIDE::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  // Only the first show starts with an empty editor: later ones (a chart hid the window
  // meanwhile) keep the program.
  if (shownOnce_) return;
  // ClearEditor also empties CurrentFile, so a program loaded before the first show would be lost.
  // Loading of PendingProgram is therefore left to the timer.
  shownOnce_ = true;
  ClearEditor();
  MemPrg->document()->setModified(false);
}

// messages: 139, 423
void TVDXIDE::ChangeToSourceFolder(std::string &folder) {
  // The folder is passed by reference: when it can't be entered, the caller's variable is changed
  // to the one used instead, first WorkingDir, then "/".
  if (ChangeDir(folder) == 0) return;
  // The failed attempt is handled here, so its error must not stay behind for a later report.
  ClearErrorStack();
  // When the folder already is WorkingDir, a second try would fail the same way and is skipped.
  if (folder != WorkingDir) {
    folder = WorkingDir;
    if (ChangeDir(folder) == 0) return;
    ClearErrorStack();
  }
  ShowMsgBox(MsgText(423), MsgText(139) + " : " + UserDataDir, kMbOk, reinterpret_cast<intptr_t>(this));
  folder = "/";
  ChangeDir(folder);
  ClearErrorStack();
}

// Replaces the whole text without it counting as an edit. The text comes in as Windows-1252, as
// the file routines use it.
void TVDXIDE::SetEditorText(const std::string &text) {
  // Qt sends textChanged from inside setPlainText, so the flag needs to be set only around that
  // call.
  settingText_ = true;
  MemPrg->setPlainText(FromWin1252(text));
  settingText_ = false;
}

// Leaves the editor hidden and disabled with no current file. Whoever puts a program in afterwards
// must show and enable it again, as LoadProgram and BtNewClick do.
void TVDXIDE::ClearEditor() {
  MemOut->hide();
  MemOut->setEnabled(false);
  MemPrg->hide();
  MemPrg->setEnabled(false);
  SetEditorText("");
  // A value below 8 counts as not set and is derived from the font: 10 points give 10 * 4 - 4 = 36
  // units, which the next step turns into 36 / 4 = 9 average characters.
  if (IdeTabs < 8) IdeTabs = MemPrg->font().pointSize() * 4 - 4;
  // Dialog units: a quarter of the average character width.
  MemPrg->setTabStopDistance(QFontMetricsF(MemPrg->font()).averageCharWidth() * IdeTabs / 4.0);
  CurrentFile.clear();
  BtRun->setEnabled(false);
}

void TVDXIDE::CloseProgramWindow() {
  if (!ProgramWindow) return;
  THProgram *w = ProgramWindow;
  // Cleared before closing, so code reached from Close already finds no program window.
  ProgramWindow = nullptr;
  w->Close();
  delete w;
}

// Replaces any earlier program window by a new one that stays hidden. Compiling fills its program,
// and ShowProgramWindow brings it up only for a run.
void TVDXIDE::CreateProgramWindow() {
  CloseProgramWindow();
  MemOut->show();
  MemOut->clear();
  auto *w = new THProgram(this);
  w->Prog().ownerComponent = static_cast<QWidget *>(this);
  ProgramWindow = w;
  FormResize();
  ProgramWidth = w->width();
  // Places it near the right edge. With this window at x 100 and 1000 wide, the editor at 8 and a
  // program window 300 wide, x is 100 + 8 + 1000 - 300 - 40 = 768, so it ends 32 pixels inside.
  w->move(x() + MemPrg->x() + width() - ProgramWidth - 40, y() + MemPrg->y());
}

void TVDXIDE::ShowProgramWindow() {
  // FormResize splits the height only when MemOut is visible, so it is shown before the layout.
  MemOut->show();
  MemOut->clear();
  // Narrows the editor so that the program window covers none of it: a program window 300 wide
  // reserves 340 pixels.
  IdeRightReserve = ProgramWindow ? ProgramWindow->width() + 40 : 0;
  FormResize();
  if (ProgramWindow) ProgramWindow->show();
}

// Gives the editor the full width and height again. The program window is left alone, which lets a
// compiled program wait in it for the run.
void TVDXIDE::HideOutput() {
  IdeRightReserve = 0;
  MemOut->hide();
  MemOut->setEnabled(false);
  FormResize();
}

// messages: 402, 406
void TVDXIDE::ShowEditorStatus() {
  StatusBar->setEnabled(true);
  // Must come before HideOutput, whose layout leaves room for the status bar only if it is
  // visible.
  StatusBar->show();
  SetText(Panels[0], MsgText(402) + " " + MsgText(406));
  BtEdit->setEnabled(true);
  HideOutput();
}

void TVDXIDE::AddPick(const std::string &name) {
  AddRecentEntry(picks_, kPicksOpen, name, false, true);
  BtPick->setEnabled(PickBox->count() > 0);
}

// messages: 176, 359, 400, 402
bool TVDXIDE::SaveProgram(bool ask) {
  // With ask, unchanged text returns at once and changed text brings up a question; without it,
  // the text is written unasked. On success the Save button is left as it is, so callers set it
  // themselves.
  if (ask) {
    if (!MemPrg->document()->isModified()) return true;
    CompileState = 0;
    const std::string name = CurrentFile.empty() ? NoNameText() : CurrentFile;
    const int answer = ShowMsgBox(MsgText(359), MsgText(176) + " " + name + " " + MsgText(400), kMbYesNoCancel,
                                  reinterpret_cast<intptr_t>(this));
    // "No" counts as success: the caller may go on and drop the text. Clearing the flag keeps the
    // next call from asking again.
    if (answer == kIdNo) {
      MemPrg->document()->setModified(false);
      return true;
    }
    // Cancel stops the caller's action too, with the text untouched.
    if (answer != kIdYes) return false;
  }
  if (CurrentFile.empty()) {
    if (IdeSourcePath.empty()) IdeSourcePath = WorkingDir;
    QFileDialog dialog(this, QString(), ExistingStartFolder(IdeSourcePath), FromWin1252(MsgText(402)) + " (*.PRF *.prf)");
    dialog.setObjectName(QStringLiteral("TargetSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontResolveSymlinks, true);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    std::string name = ToWin1252(dialog.selectedFiles().first());
    if (name.empty()) return false;
    // A dot in fourth place from the end counts as an extension: "abc.txt" is kept, while "prog"
    // goes to ForceExt for PRF.
    if (!(name.size() > 4 && name[name.size() - 4] == '.')) ForceExt(name, "PRF", static_cast<int>(kFileNameMax));
    CurrentFile = name;
  }
  EditLines lines;
  const QTextDocument *doc = MemPrg->document();
  // An empty document still counts one character, its closing paragraph mark. Without this test it
  // would be saved as one empty line instead of none.
  if (doc->characterCount() > 1)
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines.push_back(ToWin1252(b.text()));
  if (!SaveMemoFile(CurrentFile, lines, this)) {
    // The routine has shown why. The text stays marked changed, so nothing is lost when
    // the window closes; the next save asks for a name again.
    CurrentFile.clear();
    MemPrg->document()->setModified(true);
    BtSave->setEnabled(true);
    return false;
  }
  MemPrg->document()->setModified(false);
  SetCaption(MsgText(402) + " " + CurrentFile);
  AddPick(CurrentFile);
  // The next Load or Save dialog starts in the folder last used.
  IdeSourcePath = DirPart(CurrentFile);
  return true;
}

// messages: 402, 406
void TVDXIDE::LoadProgram(const std::string &name) {
  HideOutput();
  // Taken before SaveProgram, which may give an unnamed program a name. PreviousFile thus gets the
  // name that was open on entry.
  const std::string before = CurrentFile;
  // When the user cancels or the write fails, the old program stays in the editor.
  if (!SaveProgram(true)) return;
  ClearEditor();
  EditLines lines;
  // On failure the editor stays empty and hidden and CurrentFile is empty, which is how
  // Timer1Timer notices it. PreviousFile keeps its old value.
  if (!LoadMemoFile(name, lines, this, true)) {
    ClearEditor();
    return;
  }
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Breaks go between lines only: "a" and "b" give "a\nb". One after the last line would add an
    // empty line with each load and save.
    if (i) text += '\n';
    text += lines[i];
  }
  SetEditorText(text);
  ShowEditorStatus();
  CurrentFile = FullFileName(name);
  PreviousFile = before;
  MemPrg->show();
  MemPrg->setEnabled(true);
  MemPrg->setFocus();
  MemPrg->moveCursor(QTextCursor::Start);
  SetCaption(MsgText(402) + " " + CurrentFile);
  MemPrg->document()->setModified(false);
  SetText(Panels[0], CurrentFile + " " + MsgText(406));
  AddPick(CurrentFile);
  // What an open program window holds was compiled from the earlier text and must not pass for the
  // new file.
  if (ProgramWindow) ProgramWindow->Prog().compiled = false;
  IdeSourcePath = DirPart(CurrentFile);
  BtSave->setEnabled(false);
  BtCompile->setEnabled(true);
  // Run is offered without a compile, since BtRunClick compiles first.
  BtRun->setEnabled(true);
}

// messages: 402, 404
void TVDXIDE::BtLoadClick() {
  Panel1->hide();
  std::string text = LastLoadMask.empty() ? "*.PRF" : LastLoadMask;
  std::string file, folder;
  // Asks until a mask, an existing file or a cancel ends it. "*.PRF" opens the file selection,
  // while "TEST.PRF" is looked up directly.
  for (;;) {
    if (!AskInputText(MsgText(402), MsgText(404), text, static_cast<int32_t>(kFileNameMax), this, -1, -1, true, true,
                      0, 60, 500) ||
        text.empty())
      return;
    if (IdeSourcePath.empty()) IdeSourcePath = WorkingDir;
    // Makes the source folder current, so that a name typed without a folder is found there and
    // FullFileName completes it with the same folder.
    ChangeToSourceFolder(IdeSourcePath);
    LastLoadMask = text;
    // Folder and name are simply joined, so the folder needs its closing separator.
    if (IdeSourcePath.empty() || !IsDirSep(IdeSourcePath.back())) IdeSourcePath += '/';
    if ((IdeSourcePath + text).find_first_of("*?") != std::string::npos) {
      file = text;
      folder = IdeSourcePath;
      std::string display;
      if (!ShowFileSelect(file, kFileNameMax, folder, kFileNameMax, display, kFileNameMax, fsoNames, this,
                          kIdeFolderPickFile, false, false, nullptr))
        file.clear();
      break;
    }
    // A copy is looked up, so the name stays as typed.
    std::string found = text;
    if (FileFound(found, false, true)) {
      file = text;
      folder.clear();
      break;
    }
    // Nothing found: the prompt comes back with the general mask.
    text = "*.PRF";
  }
  if (file.empty()) return;
  // The folder is empty for a typed name, which leaves IdeSourcePath as it was.
  if (!folder.empty()) IdeSourcePath = folder;
  LoadProgram(folder + file);
}

// messages: 214, 406, 422
void TVDXIDE::BtNewClick() {
  Panel1->hide();
  if (!SaveProgram(true)) return;
  ClearEditor();
  const std::string lines[] = {";C: <file info>",
                               ";" + TodayText() + " " + TimeOfDay(),
                               ";" + InterpreterTitle,
                               "; --- settings ...",
                               "#echo off",
                               "#debug off",
                               "#format plain",
                               "; --- defines ...",
                               "",
                               "; --- program ..."};
  std::string text;
  // The break goes in front of each line but the first, which works because the first line isn't
  // empty. The empty ninth entry adds only its break.
  for (const std::string &l : lines) text += (text.empty() ? "" : "\n") + l;
  SetEditorText(text);
  ShowEditorStatus();
  MemPrg->show();
  MemPrg->setEnabled(true);
  MemPrg->setFocus();
  // The template has no file yet, so it counts as changed and SaveProgram will ask about it before
  // a compile or load.
  MemPrg->document()->setModified(true);
  SetText(Panels[0], MsgText(214) + MsgText(406));
  SetCaption(MsgText(422));
  // The first keystroke enables Save through textChanged. Until then FormClose lets an untouched
  // template go without asking.
  BtSave->setEnabled(false);
  BtCompile->setEnabled(false);
  BtRun->setEnabled(false);
}

void TVDXIDE::BtSaveClick() {
  Panel1->hide();
  // Compile and Run are enabled only once the text is on disk, because the compiler reads the
  // file.
  if (SaveProgram(false)) {
    BtSave->setEnabled(false);
    BtCompile->setEnabled(true);
    BtRun->setEnabled(true);
  }
  CompileState = 0;
}

// messages: 163, 407, 408
void TVDXIDE::BtCompileClick() {
  Panel1->hide();
  // Reset first, so that each early return below leaves 0 and BtRunClick doesn't start a run.
  CompileState = 0;
  // CompileFile reads from disk, so changes must be saved first. CurrentFile is still empty when
  // the user answers "No" for an unnamed program.
  if (MemPrg->document()->isEmpty() || !SaveProgram(true) || CurrentFile.empty()) return;
  CreateProgramWindow();
  CompileResult result;
  TMemoLink memo(MemOut);
  HProgram &prog = ProgramWindow->Prog();
  // True means errors. Their text stays visible in MemOut, and the program window is closed
  // because it holds nothing to run.
  if (CompileFile(prog, CurrentFile, result, &memo)) {
    MemOut->setEnabled(true);
    SetText(Panels[0], CurrentFile + " " + MsgText(408));
    CompileState = 2;
    CloseProgramWindow();
    BtRun->setEnabled(false);
    return;
  }
  // The program window stays open but hidden here, holding the compiled program for BtRunClick.
  HideOutput();
  SetText(Panels[0], CurrentFile + " " + MsgText(407) + IntStr(prog.StatementCount()) + " " + MsgText(163) + ".");
  CompileState = 1;
  BtRun->setEnabled(true);
}

// messages: 409, 410, 411, 420
void TVDXIDE::BtRunClick() {
  Panel1->hide();
  // One run at a time: the program window and the editor belong to the run until it ends.
  if (running_) return;
  BtCompileClick();
  // State 1 is the only one with a runnable program; 0 means the compile was given up and 2 that
  // it found errors.
  if (CompileState != 1 || !ProgramWindow) return;
  ShowProgramWindow();
  SetText(Panels[0], CurrentFile + " " + MsgText(409));
  THProgram *window = ProgramWindow;
  HProgram &prog = window->Prog();
  SetRunOptions(prog, 0, ShowProfilError != 0);
  StatusFlag = ListFlag = StepFlag = EchoFlag = false;
  QPushButton *buttons[] = {BtLoad, BtSave, BtNew, BtPick, BtCompile, BtRun, BtEdit, BtQuit};
  for (QPushButton *b : buttons) b->hide();
  MemPrg->setEnabled(false);
  window->activateWindow();
  // While this is set, FormKey refuses to start, load or leave, and FormClose puts off closing.
  // The window and the program referred to by prog therefore outlive the call below.
  running_ = true;
  WorkArea *area = nullptr;
  uint8_t *buffer = nullptr;
  NExType *filter = nullptr;
  std::string errorText;
  TMemoLink memo(MemOut);
  const uint8_t result = InterpretProgram(prog, CurrentFile, area, buffer, filter, "", &memo, errorText, true, true,
                                          true, true, false);
  running_ = false;
  // Result 0 shows message 410, 1 shows 411 and anything else 420.
  SetText(Panels[0], CurrentFile + " " + MsgText(result == 0 ? 410 : result == 1 ? 411 : 420));
  MemOut->setEnabled(true);
  for (QPushButton *b : buttons) b->show();
  MemPrg->setEnabled(true);
  CloseProgramWindow();
  if (closeAfterRun_) {
    // Reset before Close, which may still be cancelled at the save question; otherwise the next
    // run would close the window by itself.
    closeAfterRun_ = false;
    Close();
  }
}

void TVDXIDE::BtEditClick() {
  QFontDialog dialog(this);
  dialog.setObjectName(QStringLiteral("FontDialog1"));
  dialog.setCurrentFont(StyledFont(MemPrg->font(), IdeFontName, IdeFontSize, IdeFontStyle));
  if (RunModal(dialog) != QDialog::Accepted) return;
  const QFont chosen = dialog.selectedFont();
  std::string name = ToWin1252(chosen.family());
  // Cut after the conversion to Windows-1252, where a character is one byte, so none is split.
  if (name.size() > static_cast<size_t>(kShortStrMax)) name.resize(static_cast<size_t>(kShortStrMax));
  IdeFontName = name;
  // Qt gives -1 for a font sized in pixels; the stored size then stays.
  if (chosen.pointSize() > 0) IdeFontSize = chosen.pointSize();
  // The four styles are packed as bits into one byte. The dialog offers no colour, so
  // IdeFontColour is unchanged.
  IdeFontStyle = static_cast<uint8_t>((chosen.bold() ? kStyleBold : 0) | (chosen.italic() ? kStyleItalic : 0) |
                                      (chosen.underline() ? kStyleUnderline : 0) |
                                      (chosen.strikeOut() ? kStyleStrikeOut : 0));
  ApplyIdeFont(MemPrg);
  ApplyIdeFont(MemOut);
}

void TVDXIDE::BtPickClick() {
  const int bh = BtLoad->height();
  int left, w;
  if (width() <= 1400) {
    left = BtSave->x();
    // Spans five buttons and the four gaps of 16 between them, from Save to Run; in a wide window
    // three buttons and two gaps, from New to Compile.
    w = ButtonWidth * 5 + 64;
  } else {
    left = BtNew->x();
    w = ButtonWidth * 3 + 32;
  }
  const int h = height() / 2;
  Panel1->setGeometry(left, BottomOf(BtLoad) + 4, w, h);
  PickBox->setGeometry(10, 10, w - 20, h - 30 - bh);
  // In tenths of the panel width, the buttons cover 1 to 3, 4 to 6 and 7 to 9.
  const int u = w / 10, top = h - bh - 10;
  BtPlOK->setGeometry(u, top, 2 * u, bh);
  BtSuchen->setGeometry(4 * u, top, 2 * u, bh);
  BtPlAbbr->setGeometry(7 * u, top, 2 * u, bh);
  Panel1->show();
  Panel1->raise();
  if (PickBox->count() > 0) PickBox->setCurrentRow(0);
  PickBox->setFocus();
}

void TVDXIDE::PickOk() {
  QListWidgetItem *item = PickBox->currentItem();
  if (!item) return;
  // Copied before loading, because LoadProgram adds to the same list and the item may not survive
  // that.
  const std::string name = ToWin1252(item->text());
  LoadProgram(name);
  Panel1->hide();
}

// Switches between the two files used last. Names are compared without regard to case, and a row
// beyond the end of the list counts as empty.
void TVDXIDE::F6Switch() {
  auto entry = [this](int row) { return row < PickBox->count() ? ToWin1252(PickBox->item(row)->text()) : std::string(); };
  auto same = [](const std::string &a, const std::string &b) { return UpperCopy(a) == UpperCopy(b); };
  // Looks for a file other than the open one. With B open, no previous file and the list B, A, row
  // 0 is B twice and row 1 gives A. If row 1 is no help either, nothing happens.
  if (PreviousFile.empty()) PreviousFile = entry(0);
  if (same(PreviousFile, CurrentFile)) {
    PreviousFile = entry(0);
    if (same(PreviousFile, CurrentFile)) {
      PreviousFile = entry(1);
      if (same(PreviousFile, CurrentFile)) PreviousFile.clear();
    }
  }
  if (PreviousFile.empty()) return;
  // Changes by the user are saved without a question here.
  if (BtSave->isEnabled() && !SaveProgram(false)) return;
  const std::string before = CurrentFile;
  // The argument is a reference to PreviousFile itself, so LoadProgram must finish reading the
  // name before it assigns that member.
  LoadProgram(PreviousFile);
  // Set again even if the load failed, so that F6 can lead back to the file that was open.
  PreviousFile = before;
}

// In the size the window has: the window manager owns it (a drag, the maximise button); a
// resize asked for here would not be carried out, though Qt would lay out for it.
void TVDXIDE::FormResize() {
  const int cw = ClientWidth(), ch = ClientHeight();
  // For a client width of 1000: 984 / 8 - 16 = 107. The buttons then start at 8, 131, 254 and so
  // on, with gaps of 16.
  ButtonWidth = (cw - 16) / 8 - 16;
  QPushButton *buttons[] = {BtLoad, BtSave, BtNew, BtPick, BtCompile, BtRun, BtEdit, BtQuit};
  const int bh = SystemBtHeight > 0 ? SystemBtHeight : 25;
  for (int i = 0; i < 8; ++i) buttons[i]->setGeometry(8 + i * (ButtonWidth + 16), 4, ButtonWidth, bh);
  const int top = BottomOf(BtLoad) + 8;
  const int w = std::max(cw - IdeRightReserve - 16, 0);
  const int statusHeight = StatusBar->isVisible() ? kStatusHeight : 0;
  const int a = ch - top - statusHeight - 16;
  if (MemOut->isVisible()) {
    // Two equal halves with 10 pixels between: 500 pixels give 245 each. The lower bound of 0
    // keeps a very small window from giving negative heights.
    const int half = std::max((a - 10) / 2, 0);
    MemPrg->setGeometry(8, top, w, half);
    MemOut->setGeometry(8, top + half + 10, w, half);
  } else {
    MemPrg->setGeometry(8, top, w, std::max(a, 0));
    MemOut->setGeometry(8, top, w, 0);
  }
  StatusBar->setGeometry(0, ch - kStatusHeight, cw, kStatusHeight);
  const int w0 = width() * 75 / 100;
  Panels[0]->setGeometry(0, 0, w0, kStatusHeight);
  Panels[1]->setGeometry(w0, 0, width() * 25 / 100, kStatusHeight);
}

void TVDXIDE::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  FormResize();
}

// messages: 417
void TVDXIDE::Timer1Timer() {
  EditLines lines;
  const QTextDocument *doc = MemPrg->document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines.push_back(ToWin1252(b.text()));
  int32_t column = 1, line = 1;
  // Turns the caret's offset in the document into line and column, both shown counting from 1.
  // With a selection, its start is shown.
  MemoCaretPos(lines, MemPrg->textCursor().selectionStart(), column, line);
  SetText(Panels[1], MsgText(417) + IntStr(line) + "/" + IntStr(column));
  if (PendingProgram.empty()) return;
  std::string name = PendingProgram;
  // Cleared before loading, since a dialog may open there while the timer goes on ticking, and a
  // second tick would load the program again.
  PendingProgram.clear();
  if (!FileFound(name, true, true)) return;
  LoadProgram(name);
  if (!CurrentFile.empty()) BtRunClick();
}

bool TVDXIDE::FindDialog1Find(const std::string &what, bool matchCase, bool wholeWord) {
  const bool found = FindInMemo(MemPrg, what, matchCase, wholeWord);
  if (!found && FindDialog1) FindDialog1->hide();
  MemPrg->setFocus();
  return found;
}

bool TVDXIDE::EditorKey(QKeyEvent *e) {
  const int key = e->key();
  // Pressing Ctrl or Shift alone must not end a Ctrl+Q sequence, or Ctrl+Q followed by Ctrl+T
  // would never work.
  if (IsModifierKey(key)) return false;
  QTextCursor c = MemPrg->textCursor();
  // Tested before the Ctrl keys, so Ctrl+Q then Ctrl+Y deletes only to the end of the line,
  // whereas Ctrl+Y alone deletes the line.
  if (CtrlQState == 1) {
    // The key after Ctrl+Q: T and Y act and type nothing; any other key ends the sequence.
    CtrlQState = 0;
    if (key == Qt::Key_T) {
      MemPrg->insertPlainText(FromWin1252(TodayText() + " " + TimeOfDay()));
      return true;
    }
    if (key == Qt::Key_Y) {
      c.clearSelection();
      c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      c.removeSelectedText();
      return true;
    }
  }
  if (IsCtrlOnly(e)) {
    switch (key) {
      case Qt::Key_A: MemPrg->selectAll(); return true;
      case Qt::Key_F:
        if (!FindDialog1)
          FindDialog1 = CreateFindDialog(this, [this](const std::string &what, bool matchCase, bool wholeWord) {
            return FindDialog1Find(what, matchCase, wholeWord);
          });
        ShowFindDialog(FindDialog1);
        return true;
      case Qt::Key_N: {
        // This cursor stands at the start of the block, so an empty line appears above and the
        // caret's line isn't split.
        QTextCursor at(c.block());
        at.insertText(QStringLiteral("\n"));
        return true;
      }
      case Qt::Key_Y: DeleteCaretLine(MemPrg); return true;
      case Qt::Key_Q: CtrlQState = 1; return true;
      default: return false;
    }
  }
  if (key == Qt::Key_F2) {
    TCharSet *holder = nullptr;
    ShowCharSet(holder, ToWin1252(MemPrg->font().family()), this, MemPrg, x() + 50, y() + 100, nullptr);
    return true;
  }
  if (key == Qt::Key_F6) {
    F6Switch();
    return true;
  }
  return false;
}

bool TVDXIDE::FormKey(QKeyEvent *e) {
  // F9, Alt+X and Ctrl+O are tested first and work wherever the focus is. Then the pick list takes
  // Enter and Escape, and only after that does the editor get its keys. True means the key is used
  // up.
  const int key = e->key();
  QWidget *t = KeyTarget();
  if (key == Qt::Key_F9 && MemPrg->isVisible()) {
    if (running_) return true;
    // F9 saves edits without asking. A failed or cancelled save also stops the run, which would
    // otherwise use the old file.
    if (BtSave->isEnabled()) {
      if (!SaveProgram(false)) return true;
      BtSave->setEnabled(false);
    }
    BtCompile->setEnabled(true);
    BtRun->setEnabled(true);
    BtRunClick();
    return true;
  }
  if (key == Qt::Key_X && (e->modifiers() & Qt::AltModifier)) {
    // Saving here settles the modified flag, so FormClose doesn't ask a second time.
    if (!running_ && SaveProgram(true)) Close();
    return true;
  }
  if (key == Qt::Key_O && IsCtrlOnly(e) && !running_) {
    BtLoadClick();
    return true;
  }
  if (Panel1->isVisible() && (t == PickBox || (t && PickBox->isAncestorOf(t)))) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      PickOk();
      return true;
    }
    if (key == Qt::Key_Escape) {
      Panel1->hide();
      return true;
    }
    // Other keys, such as the arrows, are left to the list.
    return false;
  }
  if (t == MemPrg) return EditorKey(e);
  return false;
}

bool TVDXIDE::eventFilter(QObject *obj, QEvent *ev) {
  if (MemPrg && obj == MemPrg->viewport() && ev->type() == QEvent::MouseButtonPress) {
    Panel1->hide();
    if (MemOut->isVisible()) HideOutput();
  }
  // The press is passed on, so it still places the caret.
  return TForm::eventFilter(obj, ev);
}

void TVDXIDE::FormClose(CloseAction &action) {
  Panel1->hide();
  if (running_) {
    // The run owns the program window and the editor: it stops as by the user's break and
    // the window closes once it has ended.
    RequestBreak();
    closeAfterRun_ = true;
    // Refuses this close; BtRunClick calls Close again when the interpreter has returned.
    action = CloseAction::None;
    return;
  }
  // A stop's close is not the person's: it asks nothing and saves nothing.
  if (BtSave->isEnabled() && !StopRequested() && !SaveProgram(true)) {
    action = CloseAction::None;
    return;
  }
  // Past this point the close is certain, and no tick may load or run anything while the window is
  // taken down.
  Timer1->SetEnabled(false);
  CloseProgramWindow();
  // ChangeToSourceFolder may have moved the current folder, so it is set back.
  ChangeDir(ProgramDir);
  if (!CurrentFile.empty()) AddRecentEntry(picks_, kPicksWritten, CurrentFile, false, true);
  if (SaveRecentList(picks_, kIdePickFile, false, kPicksWritten - 1) != 0) TellSaveError(static_cast<QWidget *>(this));
  ClearErrorStack();
  DebugAllowed = false;
  // These are globals that outlive the window: a reserve left over would narrow the editor of the
  // next one, and FormCreate reads the stored size.
  IdeRightReserve = 0;
  IdeXPos = x();
  IdeYPos = y();
  IdeXSize = width();
  IdeYSize = height();
  if (QWidget *o = Owner()) {
    o->show();
    o->setEnabled(true);
    if (auto *quit = o->findChild<QWidget *>(QStringLiteral("BT_QUIT"))) quit->setFocus();
  }
  action = CloseAction::Free;
}

// Only stores the name, cut to kFileNameMax characters. The timer is already enabled by the
// constructor but can't tick before control returns to the event loop, so it finds the name set.
TForm *CreateIdeWindow(QWidget *owner, const std::string &pendingProgram) {
  auto *w = new TVDXIDE(owner);
  w->PendingProgram = pendingProgram.substr(0, kFileNameMax);
  return w;
}
