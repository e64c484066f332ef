// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include "commands/win/HAComline2.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <filesystem>
#include <vector>

#include "commands/HDCom.h"
#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "engine/HDIO.h"
#include "engine/HDUSE.h"
#include "platform/os/osend.h"
#include "platform/os/osenv.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "platform/qt/VxFonts.h"
#include "platform/qt/VxHistoryList.h"
#include "platform/qt/VxKeyHold.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWTxEcho2.h"
#include "support/win/HWpos.h"

namespace {


constexpr int kMinWidth = 680;
constexpr int kMinHeight = 400;
// The longest line the input line takes (its own limit): an earlier line comes back whole, and
// one longer than a command may be is refused whole by the command, never cut (a cut line
// would lose what stands at its end, such as a FOR clause, and run as something else).
constexpr size_t kLineMax = 32767;

void ApplyMemoFont(QWidget *w) { ApplyStoredFont(w, MemoFont, MemoFontPt, MemoStyle, MemoColour); }

bool FolderHoldsTables(const std::string &folder) {
  std::vector<OsDirEntry> found;
  return OsListFolder(folder, "*.DBF", found) == 0 && !found.empty();
}

// Brings the memo's last lines into sight, from their start: appending alone stops following
// them once a line wider than the memo brought the sideways scroll bar (the German hint it
// starts with is one), and the outcome of every command would then go on below unseen.
void ShowMemoEnd(QPlainTextEdit *memo) {
  const auto toEnd = [memo = QPointer<QPlainTextEdit>(memo)] {
    if (!memo) return;
    memo->horizontalScrollBar()->setValue(memo->horizontalScrollBar()->minimum());
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
  };
  toEnd();
  // Once the memo laid the new lines out and its scroll bars took their room.
  QTimer::singleShot(0, memo, toEnd);
}

// Adds the lines of text (ended by CR, LF or both) to the memo, unless they are its last lines
// already (a program run writes its report there before its box shows it).
void KeepInMemo(QPlainTextEdit *memo, const QString &text) {
  const QStringList lines = QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.isEmpty()) return;
  QTextBlock b = memo->document()->lastBlock();
  bool there = true;
  for (auto l = lines.crbegin(); l != lines.crend() && there; ++l, b = b.previous())
    there = b.isValid() && b.text() == *l;
  if (!there) {
    for (const QString &l : lines) memo->appendPlainText(l);
    ShowMemoEnd(memo);
  }
}

}  // namespace

std::string DemoFolder() {
  // The copy in the working folder that the start made: the one beside the program is
  // refreshed by every build.
  std::string dir = WorkingDir;
  if (dir.empty()) return {};
  if (!IsDirSep(dir.back())) dir += '/';
  dir += "demo";
  return OsFolderExists(dir) ? dir : std::string();
}

TVX2CL::TVX2CL(QWidget *owner) : TForm(owner, "TVX2CL") {
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label3 = MakeControl<QLabel>(this, "Label3");
  Label5 = MakeControl<QLabel>(this, "Label5");
  ComboBox1 = MakeControl<QComboBox>(this, "ComboBox1");
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  // The typed line is what runs: no inline completion from the history.
  ComboBox1->setCompleter(nullptr);
  TypingGoesToTheLine(ComboBox1);
  // A line erased key by key is the empty line at rest, as one emptied by Esc: the earlier line
  // recalled into it would stay current, and Down, Up and the list would go on from there. Only
  // the current line goes: setting the line again would take the person's Undo of the erase.
  connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
    if (text.isEmpty() && ComboBox1->currentIndex() >= 0) ComboBox1->setCurrentIndex(-1);
  });
  ComboBox1->setMaxVisibleItems(20);
  Memo1 = MakeControl<QPlainTextEdit>(this, "Memo1");
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  memoLink_ = new TMemoLink(Memo1);
  SetKeyPreview(true);
  SetCloseAction(CloseAction::Free);
  FormCreate();
}

TVX2CL::~TVX2CL() { delete memoLink_; }

void TVX2CL::FormCreate() {
  SetCaption("VDX " + IntStr(VersionMajor) + "." + IntStr(VersionMinor) + " Win - CommandLine");
  FitFormToScreen(this, kMinWidth, kMinHeight, ComLineWidth, ComLineHeight, false);
  move(0, 0);
  area_ = nullptr;
  quit_ = false;
  ComboBox1->setEditText(QString());
  ApplyMemoFont(ComboBox1);
  ApplyMemoFont(Memo1);
  SetListingTabStops(Memo1);
  LoadHistory();
  Memo1->clear();
  OfferDemoFolder();
  UpdateStatus();
  ClearErrorStack();
  FormResize();
  SetActiveControl(ComboBox1);  // typing goes to the input line from the first key on
}

// A first start has no tables in its folder: the window stays there (a table named without
// a folder is found and written in the working folder) and names the demonstration tables
// one CD away.
// messages: 2396
void TVX2CL::OfferDemoFolder() {
  const std::string here = OsCurrentFolder();
  if (FolderHoldsTables(here)) return;
  const std::string demo = DemoFolder();
  std::string demoNative, nearNative;
  std::error_code ec;
  if (demo.empty() || OsResolveExisting(demo, demoNative, OsWant::Folder) != 0 ||
      OsResolveExisting(here + "/demo", nearNative, OsWant::Folder) != 0 ||
      !std::filesystem::equivalent(demoNative, nearNative, ec))
    return;
  Memo1->appendPlainText(FromWin1252(MsgText(2396) + demo));
}

void TVX2CL::LoadHistory() {
  ComboBox1->clear();
  historyUnread_ = false;
  std::string name;
  std::string userFile = UserDataDir.empty() ? std::string() : UserDataDir + "/" + kHistoryFileName;
  bool own = false;
  // A history whose look failed may be there: the one of the current folder does not stand in.
  int32_t io = userFile.empty() ? 0 : OsFileLookup(userFile, own);
  if (io != 0) own = historyUnread_ = true;
  if (own) {
    name = userFile;
  } else {
    name = kHistoryFileName;
    if (!FileFound(name, true, true)) return;
  }
  TextFile f;
  // An unreadable history leaves the list empty; the user's own is then not written over, and
  // the person is told now, not left to find it unsaved at the end.
  const auto tell = [&](bool opened) {
    ClearErrorStack();
    PushUnreadFile(userFile, io, opened);
    TellSaveError(static_cast<QWidget *>(this));
  };
  if (historyUnread_ || OpenTextFile(name, f, false, true, 0) != 0) {
    if (own && !historyUnread_ && !NotThereResult(LastIOResult)) {
      historyUnread_ = true;
      io = LastIOResult;
    }
    if (historyUnread_) tell(false);
    ClearErrorStack();
    return;
  }
  std::string line;
  // An empty line of the file (one edited by hand) is no earlier line: in the list it would end
  // the history written back at close, losing the lines after it, and recalled it would look like
  // the empty line at rest while the arrows went on from its place.
  while (ReadTextLine(f, line, kLineMax))
    if (!line.empty()) ComboBox1->addItem(FromWin1252(line));
  io = own ? f.readError : 0;
  CloseFileQuiet(f);
  if (io != 0) {
    historyUnread_ = true;
    tell(true);
  }
  AtRest();
}

// No earlier line is the current one at rest: the arrows on the closed input line start from the
// newest line (Down), and the open list highlights none until the person moves in it. The first
// line loaded stayed current otherwise, and recall went on from wherever it had moved since (Down,
// Up put QUIT there at a start; Up after two lines gave the older one).
void TVX2CL::AtRest() {
  ComboBox1->setCurrentIndex(-1);
  ComboBox1->setEditText(QString());
}

int32_t TVX2CL::SaveHistory() {
  if (historyUnread_ || UserDataDir.empty() || !OsFolderExists(UserDataDir)) return 0;
  const int n = std::min(ComboBox1->count(), static_cast<int>(MaxHistory));
  std::string text;
  for (int i = 0; i < n; ++i) {
    const std::string entry = ToWin1252(ComboBox1->itemText(i));
    if (entry.empty()) break;
    text += entry + "\r\n";
  }
  // Never left cut short by a full disk; a history that cannot be written is told.
  return SaveListFile(text, UserDataDir + "/" + kHistoryFileName);
}

std::vector<std::string> TVX2CL::History() const {
  std::vector<std::string> out;
  for (int i = 0; i < ComboBox1->count(); ++i) out.push_back(ToWin1252(ComboBox1->itemText(i)));
  return out;
}

void TVX2CL::UpdateStatus() {
  int inUse = 0;
  for (int n = 1; n <= kWorkAreaSlots; ++n) inUse += WorkAreaTable[static_cast<size_t>(n)] != nullptr;
  const bool current = area_ && IsOpenWorkArea(area_);
  SetText(Label1, "Task " + IntStr(current ? WorkAreaNumber(area_) : 0) + "/" + IntStr(inUse));
  if (!current || !area_->HasTableFile()) {
    SetText(Label3, "No file");
    SetText(Label5, "");
    return;
  }
  std::string alias = TableAlias(area_);
  if (alias.empty()) alias = BareTableName(area_->fileName);
  if (area_->fileMode == 0) LowcaseStr(alias);
  TranslateStr(alias, kOemToAnsi);
  SetText(Label3, "File " + alias);
  std::string rec = "Record " + IntStr(area_->currentRecord) + "/" + IntStr(area_->recordCount);
  if (area_->currentRecord >= 1 && area_->currentRecord <= area_->recordCount) {
    std::vector<uint8_t> buf(static_cast<size_t>(area_->recordLength) + 1, ' ');
    const int32_t keep = area_->currentRecord;
    if (ReadRecord(area_, keep, buf.data()) == 0)
      rec += static_cast<char>(buf[0]);
    else
      ClearErrorStack();
    area_->currentRecord = keep;
  }
  SetText(Label5, rec);
}

bool TVX2CL::ComboBox1KeyPress(int key) {
  if (key == Qt::Key_Escape) {
    if (!ComboBox1->currentText().isEmpty()) {
      // Emptied as a key of the person empties it, not set anew: after a slip of the key Undo
      // gives the line back, as it does after any other erase.
      QLineEdit *edit = ComboBox1->lineEdit();
      edit->selectAll();
      edit->del();
      ComboBox1->setCurrentIndex(-1);
      return true;
    }
    ComboBox1->setEditText(QStringLiteral("QUIT"));
    key = Qt::Key_Return;
  }
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  Enter();
  return true;
}

bool TVX2CL::ComboBox1KeyDown(int key) {
  if (key == Qt::Key_F2)
    ComboBox1->setEditText(QStringLiteral("BROW FOR ?"));
  else if (key == Qt::Key_F3)
    ComboBox1->setEditText(QStringLiteral("EDIT FOR ?"));
  else
    return false;
  Enter();
  return true;
}

bool TVX2CL::Memo1KeyPress(int key) {
  if (key != Qt::Key_Escape) return false;
  return ComboBox1KeyPress(key);
}

void TVX2CL::Enter() {
  if (running_) return;
  const std::string text = ToWin1252(ComboBox1->currentText());
  if (text.empty()) {
    ComboBox1->showPopup();
    return;
  }
  if (ComboBox1->count() == 0 || ToWin1252(ComboBox1->itemText(0)) != text)
    ComboBox1->insertItem(0, FromWin1252(text));
  line_ = text;
  Memo1->appendPlainText(FromWin1252(line_));
  ShowMemoEnd(Memo1);
  ComboBox1->hidePopup();
  AtRest();

  running_ = true;
  QPointer<TVX2CL> self(this);
  // Boxes of the command hold the keys typed while they come up; keys typed on after a box
  // wait until this handler is done (it empties the input line below).
  keyhold::Handling handling;
  // What a box of the command says is part of its outcome: it stays in the memo, above the
  // OK or Error, also when typing on closed the box before it was read.
  QPointer<QPlainTextEdit> memo = Memo1;
  keyhold::TypingLine typing(ComboBox1, [memo](const QString &said) {
    if (memo) KeepInMemo(memo, said);
  });
  ShowHourglass();
  int32_t r = 0;
  bool stopped = false;
  {
    // Esc or the close breaks this command (and every run and command file inside it) until
    // it has ended whole.
    StopScope scope;
    r = ExecuteCommandLine(area_, quit_, line_, memoLink_, static_cast<QWidget *>(this));
    stopped = StopRequested();
  }
  HideHourglass();
  if (!self) return;
  keyhold::RunEnded(this);
  running_ = false;
  if (closeAfterRun_) {
    // The window was closed while the command ran: the close goes on now.
    closeAfterRun_ = false;
    ClearErrorStack();
    Close();
    return;
  }
  if (stopped || (r != 0 && StoppedByThePerson(ErrorCauseId()))) {
    // Broken, or stopped by the person at its counter or listing: no error to show (no box to
    // take the next key typed on), and no OK. A program run has said so already.
    ClearErrorStack();
    if (Memo1->document()->lastBlock().text() != QLatin1String(kUserBreakLine))
      Memo1->appendPlainText(QLatin1String(kUserBreakLine));
  } else if (r != 0 && ShownByTheCommand(ErrorCauseId())) {
    // The command showed its failure itself (a CALL whose run failed): it is an error all the same.
    ClearErrorStack();
    Memo1->appendPlainText(QStringLiteral("Error"));
  } else if (r != 0) {
    const int shown = ShowError(static_cast<QWidget *>(this), true, false);
    if (!self) return;
    Memo1->appendPlainText(shown != 0 ? QStringLiteral("Error") : QStringLiteral("OK"));
  } else {
    Memo1->appendPlainText(QStringLiteral("OK"));
  }
  ShowMemoEnd(Memo1);
  if (quit_) {
    ClearErrorStack();
    Close();
    return;
  }
  UpdateStatus();
  setEnabled(true);
  // A window of the command that had the keyboard (a listing) is gone: the keyboard comes
  // back here, also where no window manager hands it on.
  if (!QApplication::activeWindow() && isVisible() && !keyhold::OtherProgramHasKeyboard()) activateWindow();
  ComboBox1->setFocus();
  AtRest();
  ComboBox1->update();
}

bool TVX2CL::FormKey(QKeyEvent *e) {
  // Esc while a command runs breaks the program it runs, as the window's close does; the
  // input line is not touched (QUIT on an empty line is for a window at rest).
  if (running_ && e->key() == Qt::Key_Escape) {
    RequestBreak();
    return true;
  }
  if (running_ && !keyhold::TypingOnInto(ComboBox1) &&
      (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp ||
       e->key() == Qt::Key_PageDown)) {
    // Arrows and Page keys before any character of the next line go nowhere, as an Enter there
    // does (keyhold::PassOn): with that Enter left out they would walk the closed input line through earlier lines the person never saw
    // (Enter, Down, Up typed on put QUIT there for the next Enter to run), where typed at rest
    // they walk the open list and back, and Enter then runs nothing.
    return true;
  }
  if (running_) {
    // The next line, typed while this one runs: typing on has begun (a box of the command
    // closes on it) and it goes into the emptied input line after the run, in the order typed.
    // An Enter before its first character goes nowhere (it must not close a box unread).
    keyhold::PassOn(*e, ComboBox1);
    return true;
  }
  // An Esc of the run that ended (typed to stop it and read only now, or pressed a second time
  // to stop it): at rest it would be QUIT, and the next line typed would go to the start
  // screen, whose Enter ends the program.
  if (keyhold::EscOfTheRun(*e)) return true;
  QWidget *t = KeyTarget();
  // The open history list takes its own keys.
  if (ComboBox1->view() && ComboBox1->view()->isVisible()) return false;
  const bool inInput = t == ComboBox1 || (t && ComboBox1->isAncestorOf(t));
  if (inInput) {
    if (e->key() == Qt::Key_F2 || e->key() == Qt::Key_F3) return ComboBox1KeyDown(e->key());
    return ComboBox1KeyPress(e->key());
  }
  if (t == Memo1 || (t && Memo1->isAncestorOf(t))) return Memo1KeyPress(e->key());
  return false;
}

// In the size the window has: the window manager owns it (a drag, the maximise button); a
// resize asked for here would not be carried out, though Qt would lay out for it.
void TVX2CL::FormResize() {
  const int w = ClientWidth() - 40;
  ComboBox1->setGeometry(25, 55, w, ComboBox1->sizeHint().height());
  const int memoTop = BottomOf(ComboBox1) + 20;
  Memo1->setGeometry(25, memoTop, w, ClientHeight() - memoTop - 16);
  const int lh = Label1->sizeHint().height();
  Label1->setGeometry(25, 8, ClientWidth() / 5 - 25, lh);
  Label3->setGeometry(ClientWidth() / 5, 8, ClientWidth() * 3 / 4 - ClientWidth() / 5, lh);
  Label5->setGeometry(ClientWidth() * 3 / 4, 8, ClientWidth() / 4 - 8, lh);
}

void TVX2CL::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  FormResize();
}

void TVX2CL::FormClose(CloseAction &action) {
  // A command still running keeps the tables it works on: it stops as by the user's break
  // (Esc), and the window closes once it has ended.
  if (running_) {
    RequestBreak();
    closeAfterRun_ = true;
    action = CloseAction::None;
    return;
  }
  if (SaveHistory() != 0) TellSaveError(static_cast<QWidget *>(this));
  CloseAllWorkAreas(area_);
  area_ = nullptr;
  if (QWidget *o = Owner()) {
    o->show();
    o->setEnabled(true);
    if (auto *quit = o->findChild<QWidget *>(QStringLiteral("BT_QUIT"))) quit->setFocus();
  }
  ReleaseSymbols(nullptr, false, kOwnerCommandWindow);
  ComLineWidth = width();
  ComLineHeight = height();
  action = CloseAction::Free;
}

TForm *CreateCommandWindow(QWidget *owner) { return new TVX2CL(owner); }
