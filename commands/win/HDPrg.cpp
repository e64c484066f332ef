// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include "commands/win/HDPrg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTime>
#include <algorithm>

#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "engine/HDUSE.h"
#include "platform/os/osend.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxEdits.h"
#include "platform/qt/VxText.h"
#include "platform/qt/VxTimer.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

namespace {

// The list of windows in existence, made on first use. It does not own them: the constructor of
// THProgram adds a pointer and the destructor removes it.
std::vector<THProgram *> &LiveWindows() {
  static std::vector<THProgram *> windows;
  return windows;
}

QLineEdit *StatusEdit(QWidget *parent, const char *name, const char *caption, int top) {
  auto *label = new QLabel(QString::fromLatin1(caption), parent);
  label->setGeometry(8, top + 3, 44, 18);
  auto *edit = MakeControl<QLineEdit>(parent, name);
  edit->setGeometry(54, top, 140, 22);
  edit->setEnabled(false);
  return edit;
}

// Unchanged boxes are left alone because this may run for each traced statement. A changed one is
// painted at once, without waiting for the event loop to get its turn.
void SetBox(QCheckBox *box, bool on) {
  if (box->isChecked() == on) return;
  box->setChecked(on);
  box->repaint();
}

void SetEdit(QLineEdit *edit, const std::string &text) {
  if (GetText(edit) != text) SetText(edit, text);
}

bool IsKeyword(const ProgramStatement &st, std::initializer_list<const char *> names) {
  // An opcode beyond the table has no keyword; the test also keeps the index below in range.
  if (st.opcode >= kOpcodeCount) return false;
  const std::string_view kw = StatementKeywords[st.opcode];
  return std::any_of(names.begin(), names.end(), [&](const char *n) { return kw == n; });
}

// The value of a cached expression as text; false when there is none or it fails.
bool CachedText(NExType *e, std::string &text) {
  return e && EvaluateExprText(*e, text, kExStringMax) == 0;
}

// Runs of the core's entry (RunProgramFile) get a window of their own while they are visible.
void ShowRunWindow(HProgram &prog, bool visible) {
  // Showing creates a window tied to prog and returns. Hiding looks that window up by the address
  // of prog, so a program without one is left untouched.
  if (visible) {
    auto *w = new THProgram(static_cast<QWidget *>(prog.ownerComponent), &prog);
    w->show();
    return;
  }
  if (THProgram *w = THProgram::ForProgram(prog)) {
    w->Close();
    delete w;  // it must not outlive the run state it shows
  }
}

void TraceStep(ProgramRun &run) {
  if (THProgram *w = THProgram::ForProgram(run.prog)) {
    w->ShowTraceStep(run);
    return;
  }
  // A run without a window still lists into its memo.
  if (ListFlag && run.outputMemo) {
    // There is no window here to supply a watch list, so an empty one with a count of 0 is passed
    // and only the statement is listed.
    const std::array<std::string, kWatchListSize> none{};
    for (const std::string &line : TraceListingLines(run, none, 0)) run.MemoLine(line);
  }
}

void PumpMessages(HProgram &) { ProcessMessages(); }

// A chart window may hide the program window; the chart statements read and set it here.
bool RunWindowShown(HProgram &prog) {
  // A program without a window counts as not shown, so a chart statement finds nothing to hide or
  // bring back.
  const THProgram *w = THProgram::ForProgram(prog);
  return w && w->isVisible();
}
void ShowRunWindowAgain(HProgram &prog, bool visible) {
  if (THProgram *w = THProgram::ForProgram(prog)) w->setVisible(visible);
}

}  // namespace

// ---- the status window

THProgram::THProgram(QWidget *owner, HProgram *prog) : TForm(owner, "THProgram") {
  // Without a program the window makes one and owns it through own_. A program passed in is only
  // borrowed and must live at least as long as the window.
  if (!prog) {
    own_ = std::make_unique<HProgram>();
    prog = own_.get();
  }
  prog_ = prog;
  // From here on ForProgram can find the window, which is how the trace and chart hooks reach it.
  LiveWindows().push_back(this);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  SetCaption("HProgram");
  SetKeyPreview(true);
  SetCloseAction(CloseAction::Free);
  SetFontNameSize(this, SystemFont, SystemFontSize);
  setGeometry(752, 274, 202, 467);

  canbut = MakeControl<QFrame>(this, "canbut");
  canbut->setGeometry(0, 0, 202, 467);
  canbut->setFrameStyle(QFrame::Panel | QFrame::Raised);
  QCheckBox **boxes[] = {&cbEqual, &cbAbove, &cbBelow, &cbFound, &cbEOF};
  const char *names[] = {"cbEqual", "cbAbove", "cbBelow", "cbFound", "cbEOF"};
  const char *captions[] = {"Equal", "Above", "Below", "Found", "EOF"};
  // The boxes sit 24 pixels apart, at y = 10 to 106. They are disabled because they only display
  // the state of the run.
  for (int i = 0; i < 5; ++i) {
    QCheckBox *b = MakeControl<QCheckBox>(this, names[i]);
    b->setText(QString::fromLatin1(captions[i]));
    b->setGeometry(12, 10 + i * 24, 180, 20);
    b->setEnabled(false);
    *boxes[i] = b;
  }
  EdRecord = StatusEdit(this, "EdRecord", "Rec", 140);
  EdFile = StatusEdit(this, "EdFile", "File", 170);
  EdTarget = StatusEdit(this, "EdTarget", "Target", 200);
  EdLine = StatusEdit(this, "EdLine", "Line", 230);
  SpeedLabel = MakeControl<QLabel>(this, "SpeedLabel");
  SpeedLabel->setText(QStringLiteral("..."));
  SpeedLabel->setGeometry(12, 264, 180, 20);
  PBar = MakeControl<QProgressBar>(this, "PBar");
  PBar->setRange(0, 100);
  PBar->setValue(0);
  PBar->setTextVisible(false);
  PBar->setGeometry(12, 440, 178, 16);
  Timer1 = new TTimer(this, 1000);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // The handler is set before the timer is enabled, so the first tick already has something to
  // call.
  Timer1->OnTimer = [this] { Timer1Timer(); };
  Timer1->SetEnabled(true);
}

// A pointer left in the list would make ForProgram read a window that no longer exists.
THProgram::~THProgram() {
  auto &live = LiveWindows();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Programs are compared by address, not by content; the oldest window of the same program wins.
THProgram *THProgram::ForProgram(const HProgram &prog) {
  for (THProgram *w : LiveWindows())
    if (w->prog_ == &prog) return w;
  return nullptr;
}

bool THProgram::Running() const { return prog_->run != nullptr; }

void THProgram::FormClose(CloseAction &action) {
  // The run in progress works on the lists this window owns: it stops as by Esc, and
  // whoever started it closes the window after it.
  if (Running()) {
    RequestBreak();
    action = CloseAction::None;
    return;
  }
  // Stopped before the window goes, since Timer1Timer writes to its controls and handles messages.
  Timer1->SetEnabled(false);
  action = CloseAction::Free;
}

bool THProgram::FormKey(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    RequestBreak();
    return true;
  }
  if (e->key() == Qt::Key_Space) {
    // StatusFlag is set too, so the boxes and fields are up to date when the step panel opens at
    // the next traced statement.
    StepFlag = StatusFlag = true;
    return true;
  }
  return false;
}

void THProgram::Timer1Timer() {
  const int64_t now = QTime::currentTime().msecsSinceStartOfDay();
  const int64_t elapsed = now - prog_->lastTick;
  if (elapsed <= 0) return;  // the tick after midnight
  // The rate is the statements counted since the last tick divided by the milliseconds passed:
  // 250000 in 1000 ms gives "Speed 250 op/ms". Resetting both values afterwards makes each figure
  // cover its own interval only.
  SpeedLabel->setText(FromWin1252("Speed " + RealStr(static_cast<double>(prog_->opCount) / static_cast<double>(elapsed), 0, 0) +
                                  " op/ms"));
  SpeedLabel->repaint();
  ProcessMessages();
  prog_->opCount = 0;
  prog_->lastTick = now;
}

// The order matters because Step waits for an answer: status and listing are brought up to date
// first, so the person decides with the current statement in view.
void THProgram::ShowTraceStep(ProgramRun &run) {
  if (StatusFlag) ShowStatus(run);
  if (ListFlag && run.outputMemo)
    for (const std::string &line : TraceListingLines(run, WatchList, WatchCount)) run.MemoLine(line);
  if (StepFlag && DebugAllowed) Step(run);
}

void THProgram::ShowStatus(ProgramRun &run) {
  SetBox(cbEOF, run.eof);
  SetBox(cbEqual, run.equal);
  SetBox(cbFound, run.found);
  SetBox(cbAbove, run.above);
  // The run keeps no flag for below; it follows from neither of the others being set. The box is
  // therefore also checked when both are still false.
  SetBox(cbBelow, !(run.above || run.equal));
  WorkArea *a = run.currentArea;
  // The area is checked for being open before its members are read. Without an open table both
  // fields are emptied, so no values of an earlier table remain.
  if (a && IsOpenWorkArea(a) && a->HasTableFile()) {
    SetEdit(EdRecord, IntStr(a->currentRecord) + "/" + IntStr(a->recordCount));
    std::string alias = TableAlias(a);
    // A table without an alias is shown by its bare name.
    if (alias.empty()) alias = BareTableName(a->fileName);
    SetEdit(EdFile, FileNamePart(alias));
  } else {
    SetEdit(EdRecord, "");
    SetEdit(EdFile, "");
  }
  SetEdit(EdTarget, prog_->outputTarget);
  SetEdit(EdLine, IntStr(run.index));
}

void THProgram::Step(ProgramRun &run) {
  auto *panel = new TPrgSub(this);
  StepPanel = panel;
  SetFontNameSize(panel, SystemFont, SystemFontSize);
  // Puts the panel 296 pixels below the window's top, just under the speed label. The 6 pixels
  // centre its width of 190 in the window's 202.
  panel->move(x() + 6, y() + SpeedLabel->y() + SpeedLabel->height() + 12);
  int32_t action = 0;
  std::string name;
  // The panel keeps the addresses of action and name, which are locals of this method. That works
  // because ShowModal returns only when the panel is done with them.
  ConfigureStepPanel(panel, action, this, EchoFlag, StatusFlag, ListFlag, StepFlag, name);
  panel->ShowModal();  // frees itself
  StepPanel = nullptr;
  // Closed by a stop (or with its owner): the panel chose nothing, the run reads the stop.
  if (StopRequested()) return;
  // The action stays 0 when the panel was closed without a choice, and the run then goes on as
  // after a plain step.
  switch (action) {
    case 1:
      // Step with a name typed in adds or removes that watch; without a name it only lets the
      // statement run.
      if (!name.empty()) ToggleWatch(name);
      break;
    case 2:
      // Go ends the stepping alone; status display and listing keep their settings.
      StepFlag = false;
      break;
    case 3:
      // The statement does not run: the run reads the break after the panel.
      RequestBreak();
      break;
    default: break;
  }
}

// Names are compared in upper case, so "Total" and "TOTAL" are one watch. Removing a name empties
// its slot and leaves WatchCount as it is: after A, B, C without B the count is still 3, and the
// listing skips the gap.
void THProgram::ToggleWatch(const std::string &name) {
  const std::string upper = UpperCopy(name);
  for (int i = 0; i < WatchCount; ++i) {
    if (WatchList[static_cast<size_t>(i)] == upper) {
      WatchList[static_cast<size_t>(i)].clear();
      return;
    }
  }
  // New names go behind the last used slot. Once WatchCount has reached kWatchListSize the name is
  // not taken.
  if (WatchCount < kWatchListSize) WatchList[static_cast<size_t>(WatchCount++)] = upper;
}

std::vector<std::string> TraceListingLines(ProgramRun &run, const std::array<std::string, kWatchListSize> &watch,
                                           int watchCount) {
  // The lines come back in display order: one for each watched name, then the statement itself, if
  // there is one.
  std::vector<std::string> lines;
  // What the listing evaluates must not look like an error of the statement.
  const bool errorsBefore = ErrorPending();
  for (int i = 0; i < watchCount && i < kWatchListSize; ++i) {
    const std::string &name = watch[static_cast<size_t>(i)];
    if (name.empty()) continue;
    // The name is looked up anew for each listing, in the area current at that moment, so one
    // watch may show another value after the area changes. Slot 0 means that no such symbol is
    // known.
    const int32_t slot = FindSymbolSlot(name, run.currentArea);
    lines.push_back("  " + name + " = " + (slot != 0 ? SymbolSlot(slot)->Text() : std::string("unknown")));
  }
  // Statements are counted from 1, so both 0 and a number past the last one leave just the watch
  // lines.
  if (run.index < 1 || run.index > run.prog.StatementCount()) return lines;
  ProgramStatement &st = *run.prog.Statement(run.index);
  const std::string_view text = st.OperandText();
  std::string line;
  // Operand text that starts with a colon is listed as it stands, without a keyword in front.
  if (!text.empty() && text[0] == ':') {
    line = "> " + std::string(text);
  } else {
    std::string keyword = st.opcode < kOpcodeCount ? StatementKeywords[st.opcode] : IntStr(st.opcode);
    // Shorter keywords are padded to 14 characters so that the operands line up, and longer ones
    // are not cut. "MOV" gets 11 blanks.
    keyword.resize(std::max<size_t>(keyword.size(), 14), ' ');
    line = "> " + keyword;
    for (int i = 1; i <= kMaxOperands; ++i) {
      const std::string op = OperandAt(st, i);
      // The first empty operand ends the list, so later ones are not looked at.
      if (op.empty()) break;
      if (i > 1) line += " , ";
      line += op;
    }
  }
  std::string v;
  // For the moving statements the values of both sides are added, for example "[3 <- 5]". The
  // statement has not run yet, so the left one is the old value. A side that is missing or fails
  // shows as "?".
  if (IsKeyword(st, {"MOV", "PUT", "MMOV", "MPUT"})) {
    line += " [";
    line += CachedText(st.cachedExprA, v) ? v + " <- " : std::string("? <- ");
    line += CachedText(st.cachedExprB, v) ? v + "]" : std::string("?]");
  } else if (IsKeyword(st, {"CMP"})) {
    // A comparison is evaluated from its operand text, not from cached expressions. Both calls
    // write into v, so the first result must be appended before the second call.
    auto eval = [&](int i) {
      const std::string op = OperandAt(st, i);
      return !op.empty() && EvaluateTextOnce(run.currentArea, run.recordBuffer, op, v, kExStringMax) == 0;
    };
    line += " [";
    line += eval(1) ? v + " , " : std::string("? , ");
    line += eval(2) ? v + " ]" : std::string("?]");
  }
  lines.push_back(line);
  // Clears only what the listing itself caused; errors that were waiting before it stay for the
  // run to report.
  if (!errorsBefore && ErrorPending()) ClearErrorStack();
  return lines;
}

// ---- the step panel

TPrgSub::TPrgSub(QWidget *owner) : TForm(owner, "TPrgSub") {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  SetCloseAction(CloseAction::Free);
  resize(190, 150);
  auto *frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setGeometry(0, 0, 190, 150);
  auto *label = new QLabel(QStringLiteral("Add variable :"), this);
  label->setGeometry(8, 6, 174, 18);
  EdVar = MakeControl<QLineEdit>(this, "EdVar");
  EdVar->setGeometry(8, 26, 174, 22);
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button2 = MakeControl<QPushButton>(this, "Button2");
  Button3 = MakeControl<QPushButton>(this, "Button3");
  Button1->setText(QStringLiteral("&Step"));
  Button2->setText(QStringLiteral("&Go"));
  Button3->setText(QStringLiteral("&Halt"));
  int left = 8;
  for (QPushButton *b : {Button1, Button2, Button3}) {
    // The buttons start at 8, 68 and 128; the last one ends at 182, which leaves the same margin
    // of 8 on the right.
    b->setGeometry(left, 56, 54, 26);
    // A dialog may press an auto-default button on Enter, but here Enter belongs to the name in
    // the edit.
    b->setAutoDefault(false);
    left += 60;
  }
  connect(Button1, &QPushButton::clicked, this, [this] { Choose(1); });
  connect(Button2, &QPushButton::clicked, this, [this] { Choose(2); });
  connect(Button3, &QPushButton::clicked, this, [this] { Choose(3); });
  cbEcho = MakeControl<QCheckBox>(this, "cbEcho");
  cbStatus = MakeControl<QCheckBox>(this, "cbStatus");
  cbProgram = MakeControl<QCheckBox>(this, "cbProgram");
  cbStep = MakeControl<QCheckBox>(this, "cbStep");
  const char *captions[] = {"Echo", "Status", "Program", "Step"};
  int i = 0;
  for (QCheckBox *b : {cbEcho, cbStatus, cbProgram, cbStep}) {
    b->setText(QString::fromLatin1(captions[i]));
    // Fills two columns row by row: i = 3 lands at x = 98, y = 116.
    b->setGeometry(8 + (i % 2) * 90, 92 + (i / 2) * 24, 86, 20);
    // The signal must be clicked, not toggled: SyncBoxes checks boxes from code, which does not
    // emit clicked, so BoxClicked is not entered again.
    connect(b, &QCheckBox::clicked, this, [this, b] { BoxClicked(b); });
    ++i;
  }
  EdVar->installEventFilter(this);
}

// Stores addresses, not values, so a click in the panel changes the caller's flags at once. The
// variables must outlive the panel. The boxes are set last, when all the pointers are in place.
void ConfigureStepPanel(TPrgSub *panel, int32_t &action, THProgram *window, bool &echo, bool &status,
                        bool &listing, bool &step, std::string &varName) {
  panel->Window = window;
  panel->Action = &action;
  panel->Echo = &echo;
  panel->Status = &status;
  panel->Listing = &listing;
  panel->Stepping = &step;
  panel->VarName = &varName;
  panel->SyncBoxes();
}

// Each pointer is tested because it may not have been set; such a box keeps its state.
void TPrgSub::SyncBoxes() {
  if (Echo) cbEcho->setChecked(*Echo);
  if (Status) cbStatus->setChecked(*Status);
  if (Listing) cbProgram->setChecked(*Listing);
  if (Stepping) cbStep->setChecked(*Stepping);
}

// Stepping needs both status and listing. Checking Step turns these two on, and turning either of
// them off turns Step off as well. With all on, unchecking Status leaves only Echo. SyncBoxes then
// shows the flags that changed along.
void TPrgSub::BoxClicked(QCheckBox *box) {
  if (!Echo || !Status || !Listing || !Stepping) return;
  const bool on = box->isChecked();
  if (box == cbEcho) {
    *Echo = on;
  } else if (box == cbStatus) {
    *Status = on;
    if (!on) *Stepping = *Listing = false;
  } else if (box == cbProgram) {
    *Listing = on;
    if (!on) *Stepping = false;
  } else if (box == cbStep) {
    *Stepping = on;
    if (on) *Status = *Listing = true;
  }
  SyncBoxes();
}

void TPrgSub::Choose(int32_t action) {
  // Closing the panel can take the focus from the edit and lead back here through TakeName. The
  // first choice counts and later ones are ignored.
  if (closing_) return;
  closing_ = true;
  if (Action) *Action = action;
  SetModalResult(mrOk);
}

void TPrgSub::TakeName() {
  const std::string name = ToWin1252(EdVar->text());
  // An empty name is no choice, so the panel stays open. Otherwise the name must be stored before
  // Choose, which ends the modal loop.
  if (name.empty() || closing_) return;
  if (VarName) *VarName = name;
  Choose(1);
}

void TPrgSub::keyPressEvent(QKeyEvent *e) {
  // Only keys that the focused control has not used arrive here, so a space typed into the edit
  // stays part of the text.
  switch (e->key()) {
    case Qt::Key_Tab: Choose(2); return;
    case Qt::Key_Escape: Choose(3); return;
    case Qt::Key_Space: Choose(1); return;
    default: TForm::keyPressEvent(e);
  }
}

bool TPrgSub::eventFilter(QObject *obj, QEvent *ev) {
  if (obj == EdVar) {
    if (ev->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(ev)->key();
      // With an empty edit Enter is not used here and goes on to the base class, so it neither
      // steps nor closes the panel.
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !EdVar->text().isEmpty()) {
        TakeName();
        return true;
      }
    }
    // Leaving the edit with a name in it counts as Step; an empty edit left for Go or Halt
    // does not.
    if (ev->type() == QEvent::FocusOut && !EdVar->text().isEmpty() && isVisible() && MovedOn(ev)) TakeName();
  }
  return TForm::eventFilter(obj, ev);
}

// The panel frees itself after closing, which is why Step only resets its pointer and deletes
// nothing.
void TPrgSub::FormClose(CloseAction &action) { action = CloseAction::Free; }

// ---- hooks

namespace {
// The screen's values for programs; the program's own go to the interpreter.
bool ScreenOrProgramValue(int32_t number, ExprValue &value) {
  // Three numbers are answered here because the values come from the screen. For any other number
  // the interpreter's own answer is returned, including false.
  switch (number) {
    case 18: value.integerValue = ScreenWidth(); return true;
    case 19: value.integerValue = ScreenHeight(); return true;
    case 26: value.integerValue = ScreenPixelsPerInch(); return true;
    default: return ProgramSystemValue(number, value);
  }
}
}  // namespace

// Has to run before a program starts if its run is to have a window, tracing and message handling.
// RemoveProgramWindowHooks takes back the same six entries.
void InstallProgramWindowHooks() {
  SystemVariableHook = ScreenOrProgramValue;
  ProgramWindowHook = ShowRunWindow;
  TraceStepHook = TraceStep;
  ProgramMessagesHook = PumpMessages;
  ProgramChartHooks.windowShown = RunWindowShown;
  ProgramChartHooks.showWindow = ShowRunWindowAgain;
}

void RemoveProgramWindowHooks() {
  // The hooks get functions that do nothing instead of null, so the interpreter can still call
  // them. System values are then refused for every number, and a program window counts as not
  // shown.
  SystemVariableHook = [](int32_t, ExprValue &) { return false; };
  ProgramWindowHook = [](HProgram &, bool) {};
  TraceStepHook = [](ProgramRun &) {};
  ProgramMessagesHook = [](HProgram &) {};
  ProgramChartHooks.windowShown = [](HProgram &) { return false; };
  ProgramChartHooks.showWindow = [](HProgram &, bool) {};
}
