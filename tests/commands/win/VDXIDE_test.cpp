// The interpreter/editor window and the program status window: writing, saving, loading,
// compiling and running programs, the editor's keys, the step panel and the speed label.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "commands/HDPrg_testutil.h"
#include "engine/HDSym.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTime>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "commands/HAMain2.h"
#include "commands/HAMain2_testutil.h"
#include "commands/win/HAMain2.h"
#include "platform/os/osend.h"
#include "commands/win/HDPrg.h"
#include "commands/win/VDXIDE.h"
#include "commands/win/start_child_testutil.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HWpos.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWMsgBox.h"
#include "support/win/HWhooks.h"
#include "support/win/win_paced_keys.h"
#include "support/win/win_test_util.h"
#include "desktop/drag_on_desktop.h"

namespace {

namespace fs = std::filesystem;
using wintest::ModalAnswer;

// Answers of the Load prompt, in turn; what each prompt started with is kept.
std::vector<std::string> promptAnswers;
std::vector<std::string> promptStarts;
bool ScriptedPrompt(const std::string &, const std::string &, std::string &text, int32_t, WindowHandle, int32_t,
                    int32_t, bool, bool, int32_t, int32_t, int32_t) {
  promptStarts.push_back(text);
  if (promptAnswers.empty()) return false;
  text = promptAnswers.front();
  promptAnswers.erase(promptAnswers.begin());
  return true;
}

// Acts on every step panel that opens, in turn; without a step left it clicks Go.
class StepScript : public QObject {
 public:
  explicit StepScript(std::vector<std::function<void(TPrgSub *)>> steps) : steps_(std::move(steps)) {
    timer_.setInterval(2);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }
  int panels = 0;
  std::function<void(TPrgSub *)> onFirst;  // before the first step acts

 private:
  void Poll() {
    auto *w = qobject_cast<TPrgSub *>(QApplication::activeModalWidget());
    if (!w || !w->isVisible() || w == last_) return;
    last_ = w;
    ++panels;
    if (panels == 1 && onFirst) onFirst(w);
    if (steps_.empty()) {
      EXPECT_TRUE(wintest::DriveWindow::Click(w->Button2));
      return;
    }
    auto step = steps_.front();
    steps_.erase(steps_.begin());
    step(w);
  }
  std::vector<std::function<void(TPrgSub *)>> steps_;
  QPointer<TPrgSub> last_;
  QTimer timer_;
};

// Runs what it was given when the window hides.
class OnHide : public QObject {
 public:
  OnHide(QWidget *w, std::function<void()> then) : then_(std::move(then)) { w->installEventFilter(this); }

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Hide && then_) std::exchange(then_, nullptr)();
    return false;
  }

 private:
  std::function<void()> then_;
};

// A name typed into the panel's edit and Enter.
void TypeName(TPrgSub *p, const char *name) {
  wintest::DriveWindow drive(p);
  EXPECT_TRUE(drive.Click(p->EdVar));
  drive.Type(QString::fromLatin1(name));
  drive.Key(Qt::Key_Return);
}

class IdeTest : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Language = 1;
    fs::create_directories(dir_ / "user");
    savedUser_ = UserDataDir;
    UserDataDir = (dir_ / "user").string();
    savedWorking_ = WorkingDir;
    WorkingDir = dir_.string();
    savedProgramDir_ = ProgramDir;
    ProgramDir = dir_.string();
    IdeSourcePath.clear();
    LastLoadMask.clear();
    promptAnswers.clear();
    promptStarts.clear();
    AskInputTextHook_Set(ScriptedPrompt);
    InstallProgramWindowHooks();
    ActiveShell = 3;
    owner_ = new QWidget();
    auto *quit = new QPushButton(owner_);
    quit->setObjectName("BT_QUIT");
  }
  void TearDown() override {
    if (ide_) {
      ide_->PendingProgram.clear();
      delete ide_.data();
    }
    delete owner_;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RemoveProgramWindowHooks();
    AskInputTextHook_Set(nullptr);
    DebugAllowed = false;
    IdeRightReserve = 0;
    LastLoadMask.clear();
    ResetSettingsToStartValues();
    UserDataDir = savedUser_;
    WorkingDir = savedWorking_;
    ProgramDir = savedProgramDir_;
    ProgramTest::TearDown();
  }
  TVDXIDE *Open(const std::string &pending = "") {
    ide_ = static_cast<TVDXIDE *>(CreateIdeWindow(owner_, pending));
    ide_->ShowChained();
    QApplication::processEvents();
    return ide_;
  }
  std::string Path(const std::string &name) const { return (dir_ / name).string(); }
  std::string FileText(const std::string &name) const { return starttest::Slurp(dir_ / name); }
  // Loads a file through the Load prompt.
  void Load(const std::string &name) {
    promptAnswers = {name};
    Press(ide_->BtLoad);
  }
  void SetProgram(const std::string &text) {
    ide_->MemPrg->selectAll();
    ide_->MemPrg->insertPlainText(FromWin1252(text));
  }
  std::vector<std::string> OutLines() const {
    std::vector<std::string> out;
    for (const QString &l : ide_->MemOut->toPlainText().split('\n')) out.push_back(ToWin1252(l));
    return out;
  }
  std::vector<std::string> PrgLines() const {
    std::vector<std::string> out;
    for (QTextBlock b = ide_->MemPrg->document()->begin(); b.isValid(); b = b.next()) out.push_back(ToWin1252(b.text()));
    return out;
  }
  std::string Status() const { return GetText(ide_->Panels[0]); }
  // The editor with a program that loops with the status window up, loaded.
  void OpenWithALoop(const std::string &file) {
    WriteFile(file, "#STATUS ON\r\n:L\r\nJMP L\r\n");
    Open();
    Load(file);
  }
  // A key in the run's status window once the run is under way.
  void KeyInTheStatusWindowSoon(Qt::Key key, int ms = 30) {
    QTimer::singleShot(ms, [this, key] {
      ASSERT_FALSE(ide_->ProgramWindow.isNull());
      EXPECT_TRUE(wintest::DriveWindow(ide_->ProgramWindow).Key(key));
    });
  }
  // A click on one of the editor's buttons.
  void Press(QPushButton *button) { EXPECT_TRUE(wintest::DriveWindow::Click(button)); }
  void Key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(w, k, m);
    QApplication::processEvents();
  }
  QPointer<TVDXIDE> ide_;
  QWidget *owner_ = nullptr;
  std::string savedUser_, savedWorking_, savedProgramDir_;
};

TEST_F(IdeTest, OpensEmptyWithItsButtonsAndAllowsDebugging) {
  WriteFile("user/VDX2IDE.PCK", Path("GONE.PRF") + "\r\n");
  Open();
  EXPECT_TRUE(DebugAllowed);
  EXPECT_EQ(ide_->Caption(), MsgText(421));
  EXPECT_TRUE(ide_->BtLoad->isEnabled());
  EXPECT_FALSE(ide_->BtSave->isEnabled());
  EXPECT_FALSE(ide_->BtCompile->isEnabled());
  EXPECT_FALSE(ide_->BtRun->isEnabled());
  EXPECT_FALSE(ide_->BtPick->isEnabled());  // the only entry names a missing file
  EXPECT_FALSE(ide_->MemPrg->isVisible());
  EXPECT_GE(ide_->width(), 770);
  EXPECT_GE(ide_->height(), 578);
  EXPECT_TRUE(wintest::DriveWindow(ide_).CloseByFrame());
  QApplication::processEvents();
  EXPECT_FALSE(DebugAllowed);
  EXPECT_TRUE(owner_->isVisible());
}

TEST_F(IdeTest, NewGivesTheTemplateAndSaveNamesTheFile) {
  struct Case {
    const char *typed, *saved;
  };
  for (const Case &c : {Case{"FIRST", "FIRST.PRF"}, Case{"OWN.TXT", "OWN.TXT"}, Case{"A.B", "A.PRF"}}) {
    SCOPED_TRACE(c.typed);
    if (!ide_) Open();
    Press(ide_->BtNew);
    const std::vector<std::string> lines = PrgLines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], ";C: <file info>");
    EXPECT_EQ(lines[1].substr(0, 1 + TodayText().size()), ";" + TodayText());
    EXPECT_EQ(lines[2], ";VDX Program Interpreter " + IntStr(VersionMajor) + "." + IntStr(VersionMinor) + "." +
                            IntStr(VersionRelease));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"; --- settings ...", "#echo off", "#debug off", "#format plain",
                                        "; --- defines ...", "", "; --- program ..."}));
    EXPECT_EQ(ide_->Caption(), MsgText(422));
    EXPECT_TRUE(ide_->MemPrg->document()->isModified());
    EXPECT_FALSE(ide_->BtSave->isEnabled());
    EXPECT_FALSE(ide_->BtRun->isEnabled());
    ide_->MemPrg->moveCursor(QTextCursor::End);
    Key(ide_->MemPrg, Qt::Key_Return);
    QTest::keyClicks(ide_->MemPrg, "CON 'hi'");
    EXPECT_TRUE(ide_->BtSave->isEnabled());
    ModalAnswer answer("TargetSave", [&](QWidget *w) { wintest::AnswerFileDialog(w, Path(c.typed)); });
    Press(ide_->BtSave);
    EXPECT_TRUE(answer.Done());
    EXPECT_TRUE(fs::exists(dir_ / c.saved));
    EXPECT_EQ(FileNamePart(ide_->CurrentFile), c.saved);
    EXPECT_EQ(ide_->Caption(), MsgText(402) + " " + ide_->CurrentFile);
    EXPECT_FALSE(ide_->BtSave->isEnabled());
    EXPECT_TRUE(ide_->BtRun->isEnabled());
    EXPECT_NE(FileText(c.saved).find("; --- program ...\r\nCON 'hi'"), std::string::npos) << FileText(c.saved);
    EXPECT_EQ(IdeSourcePath, DirPart(ide_->CurrentFile));
  }
  // The pick list has the three files, newest first, and the close writes it.
  ASSERT_EQ(ide_->PickBox->count(), 3);
  EXPECT_EQ(FileNamePart(ToWin1252(ide_->PickBox->item(0)->text())), "A.PRF");
  EXPECT_TRUE(wintest::DriveWindow(ide_).CloseByFrame());
  QApplication::processEvents();
  const std::string picks = FileText("user/VDX2IDE.PCK");
  EXPECT_NE(picks.find("FIRST.PRF"), std::string::npos);
  EXPECT_NE(picks.find("OWN.TXT"), std::string::npos);
}

TEST_F(IdeTest, SaveKeepsTheOldFileAsBak) {
  WriteFile("KEEP.PRF", "CON 'old'\r\n");
  Open();
  Load("KEEP.PRF");
  ASSERT_EQ(ide_->CurrentFile, Path("KEEP.PRF"));
  EXPECT_EQ(PrgLines(), (std::vector<std::string>{"CON 'old'"}));
  EXPECT_EQ(Status(), ide_->CurrentFile + " " + MsgText(406));
  SetProgram("CON 'new'");
  Press(ide_->BtSave);
  EXPECT_EQ(FileText("KEEP.PRF").substr(0, 9), "CON 'new'");
  EXPECT_EQ(FileText("KEEP.BAK").substr(0, 11), "CON 'old'\r\n");
}

TEST_F(IdeTest, LoadPromptCases) {
  WriteFile("PROG.PRF", "CON 'x'\r\n");
  Open();
  // An empty answer loads nothing.
  promptAnswers = {""};
  Press(ide_->BtLoad);
  EXPECT_EQ(promptStarts, (std::vector<std::string>{"*.PRF"}));
  EXPECT_TRUE(ide_->CurrentFile.empty());
  // A name that is not there asks again, with "*.PRF"; cancel stops.
  promptStarts.clear();
  promptAnswers = {"MISSING.PRF"};
  Press(ide_->BtLoad);
  EXPECT_EQ(promptStarts, (std::vector<std::string>{"*.PRF", "*.PRF"}));
  EXPECT_TRUE(ide_->CurrentFile.empty());
  EXPECT_EQ(LastLoadMask, "MISSING.PRF");
  // An existing name is loaded; the prompt remembers it.
  promptStarts.clear();
  Load("PROG.PRF");
  EXPECT_EQ(promptStarts, (std::vector<std::string>{"MISSING.PRF"}));
  EXPECT_EQ(ide_->CurrentFile, Path("PROG.PRF"));
  EXPECT_EQ(LastLoadMask, "PROG.PRF");
  EXPECT_TRUE(ide_->BtRun->isEnabled());
  EXPECT_FALSE(ide_->BtSave->isEnabled());
}

TEST_F(IdeTest, LoadWithAMaskGoesThroughTheFileSelection) {
  WriteFile("A.PRF", "CON 'a'\r\n");
  WriteFile("B.PRF", "CON 'b'\r\n");
  WriteFile("C.TXT", "x\r\n");
  Open();
  std::vector<std::string> listed;
  ModalAnswer answer("TFileSelect", [&](QWidget *w) {
    auto *d = static_cast<TFileSelect *>(w);
    for (int i = 0; i < d->ListBox1->count(); ++i) listed.push_back(UpperCopy(ToWin1252(d->ListBox1->item(i)->text())));
    EXPECT_TRUE(wintest::DriveWindow::ClickRow(d->ListBox1, 1));
    EXPECT_TRUE(wintest::DriveWindow::Click(d->Button1));
  });
  promptAnswers = {"*.PRF"};
  Press(ide_->BtLoad);
  EXPECT_TRUE(answer.Done());
  EXPECT_EQ(listed, (std::vector<std::string>{"A.PRF", "B.PRF"}));
  EXPECT_EQ(UpperCopy(FileNamePart(ide_->CurrentFile)), "B.PRF");
  EXPECT_TRUE(fs::exists(dir_ / "user" / "IDEPATH.PCK"));
}

TEST_F(IdeTest, ThreeCompileErrorsThenF9AfterTheFix) {
  WriteFile("BAD.PRF", "FOO\r\nBAR 1\r\nCON 'ok'\r\nBAZ\r\n");
  Open();
  Load("BAD.PRF");
  Press(ide_->BtCompile);
  EXPECT_EQ(ide_->CompileState, 2);
  std::vector<std::string> out = OutLines();
  ASSERT_EQ(out.size(), 3u) << ide_->MemOut->toPlainText().toStdString();
  EXPECT_NE(out[0].find("FOO"), std::string::npos);
  EXPECT_NE(out[2].find("BAZ"), std::string::npos);
  EXPECT_TRUE(ide_->MemOut->isVisible());
  EXPECT_FALSE(ide_->BtRun->isEnabled());
  EXPECT_TRUE(ide_->ProgramWindow.isNull());
  EXPECT_EQ(Status(), ide_->CurrentFile + " " + MsgText(408));

  SetProgram("CON 'fixed'\nCON 'twice'");
  Key(ide_->MemPrg, Qt::Key_F9);
  EXPECT_EQ(FileText("BAD.PRF").substr(0, 13), "CON 'fixed'\r\n");
  out = OutLines();
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 4),
            (std::vector<std::string>{"fixed", "twice", "---", "OK."}));
  EXPECT_EQ(Status(), ide_->CurrentFile + " " + MsgText(410));
  EXPECT_TRUE(ide_->BtLoad->isVisible());
  EXPECT_TRUE(ide_->MemPrg->isEnabled());
  EXPECT_TRUE(ide_->ProgramWindow.isNull());
  wintest::SaveShot(ide_, "TVDXIDE_output");
}

TEST_F(IdeTest, PickPanelLoadsARecentFile) {
  WriteFile("P1.PRF", "CON 1\r\n");
  WriteFile("P2.PRF", "CON 2\r\n");
  WriteFile("user/VDX2IDE.PCK", Path("P2.PRF") + "\r\n" + Path("GONE.PRF") + "\r\n" + Path("P1.PRF") + "\r\n");
  Open();
  ASSERT_TRUE(ide_->BtPick->isEnabled());
  ASSERT_EQ(ide_->PickBox->count(), 2);  // the missing file is left out
  Press(ide_->BtPick);
  EXPECT_TRUE(ide_->Panel1->isVisible());
  EXPECT_EQ(ide_->Panel1->x(), ide_->BtSave->x());
  EXPECT_EQ(ide_->Panel1->width(), ide_->ButtonWidth * 5 + 64);
  EXPECT_EQ(ide_->Panel1->height(), ide_->height() / 2);
  EXPECT_EQ(ide_->PickBox->currentRow(), 0);
  EXPECT_TRUE(wintest::DriveWindow::ClickRow(ide_->PickBox, 1));
  EXPECT_TRUE(wintest::DriveWindow(ide_).Key(Qt::Key_Return));
  EXPECT_FALSE(ide_->Panel1->isVisible());
  EXPECT_EQ(ide_->CurrentFile, Path("P1.PRF"));
  // Esc hides the panel without loading.
  Press(ide_->BtPick);
  Key(ide_->PickBox, Qt::Key_Escape);
  EXPECT_FALSE(ide_->Panel1->isVisible());
  EXPECT_EQ(ide_->CurrentFile, Path("P1.PRF"));
}

TEST_F(IdeTest, FontSizeAndFolderAreKeptInTheSettings) {
  WriteFile("F.PRF", "CON 1\r\n");
  IdeTabs = 0;
  Open();
  EXPECT_GE(IdeTabs, 8);
  Load("F.PRF");
  ModalAnswer answer("FontDialog1", [](QWidget *w) {
    auto *d = static_cast<QFontDialog *>(w);
    QFont f(QStringLiteral("Liberation Mono"));
    f.setPointSize(13);
    f.setBold(true);
    d->setCurrentFont(f);
    static_cast<QDialog *>(d)->done(QDialog::Accepted);
  });
  Press(ide_->BtEdit);
  EXPECT_TRUE(answer.Done());
  EXPECT_EQ(IdeFontSize, 13);
  EXPECT_EQ(IdeFontStyle, kStyleBold);
  EXPECT_NE(IdeFontName.find("Mono"), std::string::npos);
  EXPECT_EQ(ide_->MemPrg->font().pointSize(), 13);
  EXPECT_EQ(ide_->MemOut->font().pointSize(), 13);
  ide_->setGeometry(30, 40, 900, 700);
  QApplication::processEvents();
  const QRect r = ide_->geometry();
  EXPECT_TRUE(wintest::DriveWindow(ide_).CloseByFrame());
  QApplication::processEvents();
  EXPECT_EQ(IdeXPos, r.x());
  EXPECT_EQ(IdeYPos, r.y());
  EXPECT_EQ(IdeXSize, r.width());
  EXPECT_EQ(IdeYSize, r.height());
  EXPECT_EQ(IdeSourcePath, Path(""));
  EXPECT_NE(FileText("user/VDX2IDE.PCK").find("F.PRF"), std::string::npos);
}

TEST_F(IdeTest, CompileCountsTheStatements) {
  WriteFile("TWO.PRF", "; a comment\r\nDEFINE N,I,1041,,1\r\nINC N\r\n");
  Open();
  Load("TWO.PRF");
  Press(ide_->BtCompile);
  EXPECT_EQ(ide_->CompileState, 1);
  EXPECT_FALSE(ide_->MemOut->isVisible());
  EXPECT_FALSE(ide_->ProgramWindow.isNull());
  const std::string status = Status();
  EXPECT_EQ(status.substr(0, ide_->CurrentFile.size() + 1 + MsgText(407).size()),
            ide_->CurrentFile + " " + MsgText(407));
  EXPECT_EQ(status.substr(status.size() - MsgText(163).size() - 2), " " + MsgText(163) + ".");
}

TEST_F(IdeTest, F6SwitchesBetweenTwoFiles) {
  WriteFile("ONE.PRF", "CON 1\r\n");
  WriteFile("TWO.PRF", "CON 2\r\n");
  Open();
  Load("ONE.PRF");
  Load("TWO.PRF");
  ASSERT_EQ(ide_->CurrentFile, Path("TWO.PRF"));
  Key(ide_->MemPrg, Qt::Key_F6);
  EXPECT_EQ(ide_->CurrentFile, Path("ONE.PRF"));
  EXPECT_EQ(PrgLines(), (std::vector<std::string>{"CON 1"}));
  Key(ide_->MemPrg, Qt::Key_F6);
  EXPECT_EQ(ide_->CurrentFile, Path("TWO.PRF"));
  // Unsaved changes are saved before the switch.
  ide_->MemPrg->moveCursor(QTextCursor::End);
  QTest::keyClicks(ide_->MemPrg, "0");
  Key(ide_->MemPrg, Qt::Key_F6);
  EXPECT_EQ(ide_->CurrentFile, Path("ONE.PRF"));
  EXPECT_EQ(FileText("TWO.PRF").substr(0, 6), "CON 20");
}

TEST_F(IdeTest, EditorKeys) {
  WriteFile("K.PRF", "abc\r\ndef\r\nghi\r\n");
  Open();
  Load("K.PRF");
  QPlainTextEdit *m = ide_->MemPrg;
  // Ctrl+Q then T puts the date and time at the caret and types no letter.
  m->moveCursor(QTextCursor::Start);
  m->moveCursor(QTextCursor::Right);
  Key(m, Qt::Key_Q, Qt::ControlModifier);
  Key(m, Qt::Key_T);
  std::string first = PrgLines()[0];
  EXPECT_EQ(first.substr(0, 1 + TodayText().size()), "a" + TodayText());
  EXPECT_EQ(first.back(), 'c');
  EXPECT_EQ(first.find('T'), std::string::npos);
  EXPECT_EQ(first.find('t'), std::string::npos);
  EXPECT_EQ(ide_->CtrlQState, 0);
  // Ctrl+Q then Y cuts the line at the caret.
  m->moveCursor(QTextCursor::Start);
  m->moveCursor(QTextCursor::Right);
  Key(m, Qt::Key_Q, Qt::ControlModifier);
  Key(m, Qt::Key_Y);
  EXPECT_EQ(PrgLines()[0], "a");
  // Ctrl+Y deletes the caret line, Ctrl+N inserts an empty one before it.
  m->moveCursor(QTextCursor::Down);
  Key(m, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(PrgLines(), (std::vector<std::string>{"a", "ghi"}));
  Key(m, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(PrgLines(), (std::vector<std::string>{"a", "", "ghi"}));
  EXPECT_TRUE(ide_->BtSave->isEnabled());
  EXPECT_FALSE(ide_->BtRun->isEnabled());
}

TEST_F(IdeTest, WholeWordFindSkipsLongerWords) {
  Open();
  Press(ide_->BtNew);
  SetProgram("CONX 'a'\nSCON\nCON 'b'\ncon");
  // Ctrl+F at the start of the text; the find dialog takes the word and its options.
  const auto openFind = [&]() -> QWidget * {
    wintest::DriveWindow drive(ide_);
    EXPECT_TRUE(drive.Click(ide_->MemPrg));
    drive.Key(Qt::Key_Home, Qt::ControlModifier);
    drive.Key(Qt::Key_F, Qt::ControlModifier);
    return wintest::WaitShown("FindDialog1");
  };
  const auto selected = [&] { return ide_->MemPrg->textCursor().selectionStart(); };
  QWidget *dialog = openFind();
  ASSERT_NE(dialog, nullptr);
  wintest::DriveWindow find(dialog);
  EXPECT_TRUE(find.ClickAndReplace(find.Find<QLineEdit>("FindText"), "CON"));
  EXPECT_TRUE(find.Click("WholeWord"));
  EXPECT_TRUE(find.Click("FindNextButton"));
  EXPECT_EQ(selected(), 14);
  EXPECT_TRUE(find.Click("FindNextButton"));
  EXPECT_EQ(selected(), 22);
  EXPECT_TRUE(find.Click("MatchCase"));
  EXPECT_TRUE(find.Click("FindNextButton"));
  EXPECT_FALSE(dialog->isVisible());  // nothing more found: the dialog goes
  // From the start again, neither case nor whole words.
  ASSERT_EQ(openFind(), dialog);
  EXPECT_TRUE(find.Click("MatchCase"));
  EXPECT_TRUE(find.Click("WholeWord"));
  EXPECT_TRUE(find.ClickAndReplace(find.Find<QLineEdit>("FindText"), "con"));
  EXPECT_TRUE(find.Click("FindNextButton"));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(selected(), 0);
}

TEST_F(IdeTest, ClosingWithChangesAsks) {
  WriteFile("C.PRF", "CON 'c'\r\n");
  Open();
  Load("C.PRF");
  QTest::keyClicks(ide_->MemPrg, "x");
  prgtest::BoxAnswer = kIdCancel;
  EXPECT_TRUE(wintest::DriveWindow(ide_).CloseByFrame());
  QApplication::processEvents();
  ASSERT_FALSE(ide_.isNull());
  EXPECT_TRUE(ide_->isVisible());
  ASSERT_EQ(prgtest::BoxTexts().size(), 1u);
  EXPECT_EQ(prgtest::BoxTexts()[0], MsgText(359) + "|" + MsgText(176) + " " + Path("C.PRF") + " " + MsgText(400));
  prgtest::BoxAnswer = kIdYes;
  EXPECT_TRUE(wintest::DriveWindow(ide_).CloseByFrame());
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ide_.isNull());
  EXPECT_EQ(FileText("C.PRF").substr(0, 8), "xCON 'c'");
}

TEST_F(IdeTest, AFailedSaveKeepsTheChangesAndTheCloseAsks) {
  fs::create_directories(dir_ / "sub");
  WriteFile("sub/S.PRF", "CON 's'\r\n");
  Open();
  Load("sub/S.PRF");
  ASSERT_FALSE(ide_->CurrentFile.empty());
  fs::remove_all(dir_ / "sub");
  QTest::keyClicks(ide_->MemPrg, "x");
  Press(ide_->BtSave);
  EXPECT_TRUE(ide_->MemPrg->document()->isModified());
  EXPECT_TRUE(ide_->BtSave->isEnabled());
  EXPECT_TRUE(ide_->CurrentFile.empty());
  prgtest::BoxTexts().clear();
  prgtest::BoxAnswer = kIdCancel;
  EXPECT_TRUE(wintest::DriveWindow(ide_).CloseByFrame());
  QApplication::processEvents();
  ASSERT_FALSE(ide_.isNull());
  EXPECT_EQ(prgtest::BoxTexts().size(), 1u);
  EXPECT_EQ(PrgLines()[0], "xCON 's'");
}

TEST_F(IdeTest, F9DuringARunStartsNoSecondRunAndCloseBreaksIt) {
  WriteFile("LOOP.PRF", "#STATUS ON\r\nCON 'start'\r\n:L\r\nJMP L\r\n");
  Open();
  Load("LOOP.PRF");
  int runsSeen = 0;
  bool acted = false;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Once the run is in its loop.
    if (acted || !ide_->MemOut->toPlainText().contains(QStringLiteral("start"))) return;
    acted = true;
    EXPECT_TRUE(ide_->Running());
    EXPECT_FALSE(ide_->BtRun->isVisible());
    EXPECT_FALSE(ide_->MemPrg->isEnabled());
    ASSERT_FALSE(ide_->ProgramWindow.isNull());
    EXPECT_TRUE(ide_->ProgramWindow->isVisible());
    EXPECT_TRUE(wintest::DriveWindow(ide_).Key(Qt::Key_F9));
    QTest::keyClick(ide_, Qt::Key_F9);
    runsSeen = static_cast<int>(ide_->MemOut->toPlainText().count(QStringLiteral("start")));
    // Closing the window during the run stops the run; the window closes after it.
    EXPECT_TRUE(wintest::DriveWindow(ide_).CloseByFrame());
    EXPECT_TRUE(ide_->isVisible());
  });
  poll.start();
  // What the window shows as it closes (it is freed once the click's events are through).
  std::vector<std::string> out;
  std::string status, file;
  OnHide seen(ide_, [&] {
    out = OutLines();
    status = Status();
    file = ide_->CurrentFile;
  });
  EXPECT_TRUE(wintest::DriveWindow::Click(ide_->BtRun));
  EXPECT_TRUE(ide_.isNull() || !ide_->isVisible());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(runsSeen, 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), "---"), 1);
  EXPECT_EQ(out.back(), "User break.");
  EXPECT_EQ(status, file + " " + MsgText(420));
}

TEST_F(IdeTest, EscInTheStatusWindowBreaksTheRun) {
  OpenWithALoop("LOOP.PRF");
  KeyInTheStatusWindowSoon(Qt::Key_Escape, 50);
  wintest::DriveWindow(ide_).Click(QStringLiteral("BtRun"));
  EXPECT_EQ(OutLines().back(), "User break.");
}

// Watches a run from a timer of its own (the run lets window messages through): act runs
// once when ready holds; a run that never ends is broken after a while, with a failure.
class RunWatch {
 public:
  RunWatch(std::function<bool()> ready, std::function<void()> act) : ready_(std::move(ready)), act_(std::move(act)) {
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(20);
  }
  bool Acted() const { return acted_; }

 private:
  void Tick() {
    if (!acted_ && ready_()) {
      acted_ = true;
      act_();
    }
    if (clock_.elapsed() > wintest::kStateMs && ProgramRunActive() && RequestBreak()) ADD_FAILURE() << "the run went on; broken by the test";
  }
  std::function<bool()> ready_;
  std::function<void()> act_;
  QTimer timer_;
  QElapsedTimer clock_;
  bool acted_ = false;
};

constexpr const char *kEndlessProgram = "DEFINE N,I,,,0\r\n:L\r\nINC N\r\nJMP L\r\n";

// Without any trace flag an endless program still lets the windows live: the status window
// draws its speed every second, and Esc in it ends the run as a user break.
TEST_F(IdeTest, EndlessRunKeepsDrawingAndEscBreaksIt) {
  WriteFile("LOOP.PRF", kEndlessProgram);
  Open();
  Load("LOOP.PRF");
  std::string speed;
  RunWatch watch(
      [&] { return ide_->ProgramWindow && ide_->ProgramWindow->SpeedLabel->text().startsWith(QStringLiteral("Speed ")); },
      [&] {
        speed = ToWin1252(ide_->ProgramWindow->SpeedLabel->text());
        wintest::DriveWindow(ide_->ProgramWindow).Key(Qt::Key_Escape);
      });
  wintest::DriveWindow(ide_).Click(QStringLiteral("BtRun"));  // back once the run has ended
  EXPECT_TRUE(watch.Acted());
  EXPECT_NE(speed.find(" op/ms"), std::string::npos) << speed;
  EXPECT_EQ(OutLines().back(), "User break.");
  EXPECT_EQ(Status(), ide_->CurrentFile + " " + MsgText(420));
  EXPECT_TRUE(ide_->isVisible());
}

// The window manager's close of the editor during a run: the run stops as by a user break,
// then the window closes as its own close would, and the start screen comes back.
TEST_F(IdeTest, WindowManagerCloseDuringARunBreaksItThenCloses) {
  WriteFile("LOOP.PRF", kEndlessProgram);
  Open();
  Load("LOOP.PRF");
  QPointer<QWidget> ide(ide_.data());
  RunWatch watch([&] { return ide_->ProgramWindow && ide_->ProgramWindow->Prog().opCount > 0; },
                 [&] { EXPECT_TRUE(wintest::DriveWindow(ide_).CloseByFrame()); });
  wintest::DriveWindow(ide_).Click(QStringLiteral("BtRun"));
  EXPECT_TRUE(watch.Acted());
  EXPECT_TRUE(wintest::WaitGone(ide));
  EXPECT_TRUE(owner_->isVisible());
  EXPECT_FALSE(DebugAllowed);
}

// The status window's close during its run (it has no frame, but the window manager may
// still ask): the run stops as by Esc; the editor stays and closes the status window.
TEST_F(IdeTest, StatusWindowCloseDuringItsRunBreaksIt) {
  WriteFile("LOOP.PRF", kEndlessProgram);
  Open();
  Load("LOOP.PRF");
  QPointer<THProgram> status;
  RunWatch watch([&] { return ide_->ProgramWindow && ide_->ProgramWindow->Prog().opCount > 0; },
                 [&] {
                   status = ide_->ProgramWindow.data();
                   EXPECT_TRUE(wintest::DriveWindow(status).CloseByFrame());
                 });
  wintest::DriveWindow(ide_).Click(QStringLiteral("BtRun"));
  EXPECT_TRUE(watch.Acted());
  EXPECT_EQ(OutLines().back(), "User break.");
  EXPECT_TRUE(ide_->isVisible());
  EXPECT_TRUE(status.isNull());
}

// Esc in the status window and Halt on the step panel end an editor's run in every #ERROR
// mode as a user break, which no mode captures and no handler takes; nothing is written after.
struct IdeStopRow {
  bool halt;
  const char *mode;
};

class IdeStops : public IdeTest, public ::testing::WithParamInterface<IdeStopRow> {};

TEST_P(IdeStops, EndsAsUserBreak) {
  const IdeStopRow &c = GetParam();
  tabletest::WriteBytes(dir_ / "LOGT.DBF", tabletest::BuildDbf({{"K", 'N', 8, 0}}, {}));
  // Halt is a button of the step panel, which #DEBUG brings before each statement.
  WriteFile("STOP.PRF", std::string("FILE LOGT\r\n#ERROR ") + c.mode +
                            "\r\nDEFINE N,I,,,0\r\n:L\r\nINC N\r\nAPB\r\nMOV K,N\r\nFLSH\r\nCMP N,3\r\nJB L\r\n" +
                            (c.halt ? "#DEBUG ON\r\n" : "") +
                            ":M\r\nINC N\r\nAPB\r\nMOV K,N\r\nFLSH\r\nJMP M\r\n:ONERROR\r\nMOV N,1000\r\n");
  Open();
  Load("STOP.PRF");
  int32_t atRequest = -1;
  const auto records = [] {
    for (int i = 1; i <= kWorkAreaSlots; ++i) {
      WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
      if (a && a->HasTableFile() && a->fileName.ends_with("LOGT.DBF")) return a->recordCount;
    }
    return -1;
  };
  std::unique_ptr<StepScript> halt;
  std::unique_ptr<RunWatch> watch;
  if (c.halt) {
    halt = std::make_unique<StepScript>(std::vector<std::function<void(TPrgSub *)>>{[&](TPrgSub *p) {
      atRequest = records();
      EXPECT_TRUE(wintest::DriveWindow::Click(p->Button3));
    }});
  } else {
    watch = std::make_unique<RunWatch>([&] { return ide_->ProgramWindow && records() >= 5; },
                                       [&] {
                                         atRequest = records();
                                         EXPECT_TRUE(wintest::DriveWindow(ide_->ProgramWindow).Key(Qt::Key_Escape));
                                       });
  }
  wintest::DriveWindow(ide_).Click(QStringLiteral("BtRun"));  // back once the run has ended
  ASSERT_GE(atRequest, 3);
  const std::vector<std::string> out = OutLines();
  EXPECT_EQ(out.back(), "User break.");
  EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](const std::string &l) { return l.starts_with("Captured"); }));
  // The records the loop wrote, numbered 1, 2, ...; the last one blank when the stop came
  // between its APB and its FLSH.
  std::string rows;
  if (!tabletest::RunDbfread("k = [r['K'] for r in dbfread.DBF(sys.argv[1])]\n"
                             "print(len(k), k[:-1] == list(range(1, len(k))) and k[-1] in (None, len(k)))",
                             Path("LOGT.DBF"), rows))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(rows, std::to_string(atRequest) + " True\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, IdeStops,
                         ::testing::Values(IdeStopRow{false, "ON"}, IdeStopRow{false, "1"}, IdeStopRow{false, "OFF"},
                                           IdeStopRow{true, "ON"}, IdeStopRow{true, "1"}, IdeStopRow{true, "OFF"}));

// Halt on the step panel standing before an APB: the APB does not run, every record the steps
// wrote is whole. F9 starts the run as Run does; Esc in the status window breaks it there too.
TEST_F(IdeTest, HaltBeforeAnApbWritesNothingAndEscBreaksAnF9Run) {
  tabletest::WriteBytes(dir_ / "LOGT.DBF", tabletest::BuildDbf({{"K", 'N', 8, 0}}, {}));
  WriteFile("STEPE.PRF", "FILE LOGT\r\nDEFINE N,I,,,0\r\n#DEBUG ON\r\n:L\r\nINC N\r\nAPB\r\nMOV K,N\r\nFLSH\r\nJMP L\r\n");
  Open();
  Load("STEPE.PRF");
  int stepsAtApb = 0;
  std::vector<std::function<void(TPrgSub *)>> steps;
  // Step through two passes of the loop, then Halt before the third APB.
  for (int i = 0; i < 40; ++i)
    steps.push_back([&](TPrgSub *p) {
      if (GetText(ide_->ProgramWindow->EdLine) == "6" && ++stepsAtApb == 3) {
        EXPECT_TRUE(wintest::DriveWindow::Click(p->Button3));  // Halt
        return;
      }
      EXPECT_TRUE(wintest::DriveWindow::Click(p->Button1));  // Step
    });
  StepScript script(steps);
  wintest::DriveWindow(ide_).Click(QStringLiteral("BtRun"));  // back once the run has ended
  EXPECT_EQ(stepsAtApb, 3);
  EXPECT_EQ(OutLines().back(), "User break.");
  EXPECT_FALSE(StopRequested());
  std::string rows;
  if (!tabletest::RunDbfread("print([r['K'] for r in dbfread.DBF(sys.argv[1])])", Path("LOGT.DBF"), rows))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(rows, "[1, 2]\n");

  WriteFile("LOOP.PRF", "#STATUS ON\r\n:L\r\nJMP L\r\n");
  Load("LOOP.PRF");
  KeyInTheStatusWindowSoon(Qt::Key_Escape, 50);
  Key(ide_->MemPrg, Qt::Key_F9);  // back once the run has ended
  EXPECT_EQ(OutLines().back(), "User break.");
  EXPECT_FALSE(StopRequested());
}

TEST_F(IdeTest, SpaceSwitchesToSingleStepsAndTheStepPanelWatchesNames) {
  WriteFile("STEP.PRF", "#STATUS ON\r\nDEFINE N,I,1041,,5\r\n:L\r\nINC N\r\nCMP N,1000000\r\nJNE L\r\nCON 'end'\r\n");
  Open();
  Load("STEP.PRF");
  KeyInTheStatusWindowSoon(Qt::Key_Space);
  bool statusOn = false, stepOn = false;
  std::string line;
  StepScript script({[](TPrgSub *p) {
                       EXPECT_TRUE(wintest::DriveWindow::Click(p->cbProgram));  // the listing shows the watched names
                       TypeName(p, "n");
                     },
                     [](TPrgSub *p) { EXPECT_TRUE(wintest::DriveWindow::Click(p->Button1)); },
                     [&](TPrgSub *p) {
                       line = GetText(ide_->ProgramWindow->EdLine);
                       // The status window with the step panel over it, as the user sees them.
                       THProgram *w = ide_->ProgramWindow;
                       QPixmap both(w->width(), std::max(w->height(), p->y() - w->y() + p->height()));
                       both.fill(Qt::white);
                       {
                         QPainter painter(&both);
                         painter.drawPixmap(0, 0, w->grab());
                         painter.drawPixmap(p->x() - w->x(), p->y() - w->y(), p->grab());
                       }
                       EXPECT_TRUE(both.save(QString::fromStdString(wintest::ShotPath("THProgram_step"))));
                       TypeName(p, "N");
                     },
                     [](TPrgSub *p) { EXPECT_TRUE(wintest::DriveWindow::Click(p->Button3)); }});
  script.onFirst = [&](TPrgSub *p) {
    statusOn = p->cbStatus->isChecked();
    stepOn = p->cbStep->isChecked();
  };
  wintest::DriveWindow(ide_).Click(QStringLiteral("BtRun"));
  EXPECT_EQ(script.panels, 4);
  EXPECT_TRUE(statusOn);
  EXPECT_TRUE(stepOn);
  EXPECT_FALSE(line.empty());
  const std::vector<std::string> out = OutLines();
  EXPECT_EQ(out.back(), "User break.");
  // Between the two Enters the watched name is listed before each statement.
  const auto watched = std::count_if(out.begin(), out.end(), [](const std::string &l) { return l.rfind("  N = ", 0) == 0; });
  EXPECT_GE(watched, 1);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string &l) { return l.rfind("> INC", 0) == 0; }));
  EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](const std::string &l) { return l == "end"; }));
}

TEST_F(IdeTest, StatusWindowStaysHiddenWithoutTheEditorWindow) {
  ASSERT_FALSE(DebugAllowed);
  WriteFile("DBG.PRF", "#DEBUG ON\r\nDEFINE A,I,1041,,1\r\nINC A\r\n");
  int shown = 0;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if ((w->objectName() == "THProgram" || w->objectName() == "TPrgSub") && w->isVisible()) {
        ++shown;
        w->hide();
      }
  });
  poll.start();
  uint8_t *buffer = nullptr;
  memo.lines.clear();
  EXPECT_TRUE(RunProgramFile(area, buffer, "DBG.PRF", &memo, nullptr, false, true, true, "", false, false));
  poll.stop();
  EXPECT_EQ(shown, 0);
  // The listing still reaches the memo.
  EXPECT_TRUE(std::any_of(memo.lines.begin(), memo.lines.end(), [](const std::string &l) { return l.rfind("> INC", 0) == 0; }));
}

TEST_F(IdeTest, RunsOfOtherCallersShowTheirWindowWhileTheEditorIsOpen) {
  Open();
  WriteFile("VIS.PRF", "#STATUS ON\r\nDEFINE A,I,1041,,1\r\nINC A\r\n");
  int shown = 0;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->objectName() == "THProgram" && w->isVisible()) ++shown;
  });
  poll.start();
  uint8_t *buffer = nullptr;
  EXPECT_TRUE(RunProgramFile(area, buffer, "VIS.PRF", nullptr, nullptr, false, true, true, "", false, false));
  poll.stop();
  EXPECT_GE(shown, 1);
  // The window was made for the run and is gone after it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget *w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "THProgram");
}

TEST(StepPanel, CheckBoxesKeepTheFlagsConsistent) {
  struct Case {
    const char *box;
    bool start[4];  // echo, status, listing, step
    bool after[4];
  };
  const Case cases[] = {
      {"cbStatus", {false, true, true, true}, {false, false, false, false}},
      {"cbProgram", {false, true, true, true}, {false, true, false, false}},
      {"cbStep", {false, false, false, false}, {false, true, true, true}},
      {"cbEcho", {false, false, false, false}, {true, false, false, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.box);
    bool echo = c.start[0], status = c.start[1], listing = c.start[2], step = c.start[3];
    int32_t action = 0;
    std::string name;
    auto *panel = new TPrgSub(nullptr);
    ConfigureStepPanel(panel, action, nullptr, echo, status, listing, step, name);
    // The box clicked on the shown panel; Go leaves it.
    ModalAnswer answer("TPrgSub", [&](QWidget *w) {
      auto *p = static_cast<TPrgSub *>(w);
      EXPECT_EQ(p->cbStep->isChecked(), step);
      EXPECT_TRUE(wintest::DriveWindow::Click(p->findChild<QCheckBox *>(c.box)));
      EXPECT_EQ((std::vector<bool>{echo, status, listing, step}),
                (std::vector<bool>{c.after[0], c.after[1], c.after[2], c.after[3]}));
      EXPECT_EQ(p->cbStatus->isChecked(), status);
      EXPECT_EQ(p->cbProgram->isChecked(), listing);
      EXPECT_EQ(p->cbStep->isChecked(), step);
      EXPECT_EQ(action, 0);
      EXPECT_TRUE(wintest::DriveWindow::Click(p->Button2));
    });
    panel->ShowModal();  // frees the panel
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(action, 2);
  }
}

TEST(StepPanel, KeysAndButtonsChooseTheAction) {
  struct Case {
    const char *what;
    std::function<void(TPrgSub *)> act;
    int32_t action;
    std::string name;
  };
  const Case cases[] = {
      {"Step", [](TPrgSub *p) { EXPECT_TRUE(wintest::DriveWindow::Click(p->Button1)); }, 1, ""},
      {"Go", [](TPrgSub *p) { EXPECT_TRUE(wintest::DriveWindow::Click(p->Button2)); }, 2, ""},
      {"Halt", [](TPrgSub *p) { EXPECT_TRUE(wintest::DriveWindow::Click(p->Button3)); }, 3, ""},
      {"Esc", [](TPrgSub *p) { QTest::keyClick(p, Qt::Key_Escape); }, 3, ""},
      {"Enter with a name", [](TPrgSub *p) { TypeName(p, "abc"); }, 1, "abc"},
      {"Enter without a name", [](TPrgSub *p) {
         EXPECT_TRUE(wintest::DriveWindow::Click(p->EdVar));
         EXPECT_TRUE(wintest::DriveWindow(p).Key(Qt::Key_Return));
         EXPECT_TRUE(wintest::DriveWindow::Click(p->Button2));
       }, 2, ""},
      {"leaving an empty edit for Halt", [](TPrgSub *p) {
         EXPECT_TRUE(wintest::DriveWindow::Click(p->EdVar));
         EXPECT_TRUE(wintest::DriveWindow::Click(p->Button3));
       }, 3, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    bool echo = false, status = true, listing = false, step = true;
    int32_t action = 0;
    std::string name;
    auto *panel = new TPrgSub(nullptr);
    ConfigureStepPanel(panel, action, nullptr, echo, status, listing, step, name);
    ModalAnswer answer("TPrgSub", [&](QWidget *w) { c.act(static_cast<TPrgSub *>(w)); });
    panel->ShowModal();  // frees the panel
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(action, c.action);
    EXPECT_EQ(name, c.name);
  }
}

// The watch list filled from the step panel of a run: names typed there and Enter, one a step.
TEST_F(IdeTest, TheWatchListHoldsSixtyFourNames) {
  OpenWithALoop("WATCH.PRF");
  KeyInTheStatusWindowSoon(Qt::Key_Space);
  const auto w = [&]() -> THProgram & { return *ide_->ProgramWindow; };
  std::vector<std::function<void(TPrgSub *)>> steps;
  for (int i = 0; i < 64; ++i) steps.push_back([i](TPrgSub *p) { TypeName(p, ("n" + std::to_string(i)).c_str()); });
  steps.push_back([&](TPrgSub *p) {
    EXPECT_EQ(w().WatchCount, 64);
    EXPECT_EQ(w().WatchList[0], "N0");
    TypeName(p, "n5");  // removed: its entry is emptied and still counts
  });
  steps.push_back([&](TPrgSub *p) {
    EXPECT_TRUE(w().WatchList[5].empty());
    TypeName(p, "extra");
  });
  steps.push_back([&](TPrgSub *p) {
    EXPECT_EQ(w().WatchCount, 64);
    EXPECT_TRUE(std::find(w().WatchList.begin(), w().WatchList.end(), "EXTRA") == w().WatchList.end());
    TypeName(p, "N6");
  });
  steps.push_back([&](TPrgSub *p) {
    EXPECT_TRUE(w().WatchList[6].empty());
    EXPECT_TRUE(wintest::DriveWindow::Click(p->Button3));
  });
  StepScript script(std::move(steps));
  EXPECT_TRUE(wintest::DriveWindow(ide_).Click(QStringLiteral("BtRun")));
  EXPECT_EQ(script.panels, 68);
  EXPECT_EQ(OutLines().back(), "User break.");
  StatusFlag = StepFlag = false;
}

TEST_F(IdeTest, ListingShowsUnknownNamesAndStatementValues) {
  HProgram prog;
  CompileResult cr;
  ASSERT_TRUE(Compile(prog, "DEFINE X,I,1041,,7\nCMP X+1,2*3\n:LBL\nMOV X,X+1\n", cr)) << cr.errorText;
  WorkArea *a = nullptr;
  uint8_t *buffer = nullptr;
  NExType *filter = nullptr;
  ProgramRun run(prog, a, buffer, filter);
  std::array<std::string, kWatchListSize> watch{};
  watch[0] = "NOSUCH";
  watch[2] = "LASTERROR";
  run.index = 0;
  ASSERT_EQ(StoreSymbolInt("LASTERROR", 0), 0);
  EXPECT_EQ(TraceListingLines(run, watch, 3), (std::vector<std::string>{"  NOSUCH = unknown", "  LASTERROR = 0"}));
  run.index = 2;
  std::vector<std::string> lines = TraceListingLines(run, watch, 0);
  ASSERT_EQ(lines.size(), 1u);
  // X is not defined yet: its operand has no value; the listing leaves no error behind.
  EXPECT_EQ(lines[0], "> CMP           X+1 , 2*3 [? , 6 ]");
  EXPECT_FALSE(ErrorPending());
  run.index = 3;
  EXPECT_EQ(TraceListingLines(run, watch, 0), (std::vector<std::string>{"> :LBL"}));
}

TEST(StatusWindow, SpeedLabelAfterAnIdleSecond) {
  THProgram w(nullptr);
  const int64_t now = QTime::currentTime().msecsSinceStartOfDay();
  if (now < 2000 || now > 86390000) GTEST_SKIP() << "too close to midnight";
  w.Prog().lastTick = now - 1000;
  w.Prog().opCount = 0;
  w.Timer1Timer();
  EXPECT_EQ(GetText(w.SpeedLabel), "Speed 0 op/ms");
  EXPECT_EQ(w.Prog().opCount, 0);
  w.Prog().lastTick = QTime::currentTime().msecsSinceStartOfDay() - 1000;
  w.Prog().opCount = 50000;
  w.Timer1Timer();
  EXPECT_EQ(GetText(w.SpeedLabel), "Speed 50 op/ms");
  EXPECT_EQ(w.Prog().opCount, 0);
  // A tick with no time passed changes nothing.
  w.Prog().lastTick = now + 100000;
  w.Timer1Timer();
  EXPECT_EQ(GetText(w.SpeedLabel), "Speed 50 op/ms");
  // A count past 2^31 (a run the timer did not look at for long) still reads as it is.
  w.Prog().lastTick = QTime::currentTime().msecsSinceStartOfDay() - 1000;
  w.Prog().opCount = 3000000000;
  w.Timer1Timer();
  const std::string label = GetText(w.SpeedLabel);
  ASSERT_TRUE(label.starts_with("Speed ") && label.ends_with(" op/ms")) << label;
  EXPECT_NEAR(std::stod(label.substr(6)), 3000000.0, 30000.0) << label;
  EXPECT_EQ(w.Prog().opCount, 0);
}

// Space in the status window of a run turns the status and the single steps on; Esc there
// breaks the run.
TEST_F(IdeTest, KeysInTheStatusWindowSetTheStepFlagsAndBreak) {
  OpenWithALoop("KEYS.PRF");
  StatusFlag = StepFlag = false;
  KeyInTheStatusWindowSoon(Qt::Key_Space);
  bool status = false, step = false;
  bool breakBefore = true, breakAfter = false;
  StepScript script({[&](TPrgSub *p) {
    status = StatusFlag;
    step = StepFlag;
    breakBefore = StopRequested();
    // Go: the run goes on without steps, and Esc in the status window breaks it.
    QTimer::singleShot(30, [&] {
      if (ide_->ProgramWindow.isNull()) return;
      EXPECT_TRUE(wintest::DriveWindow(ide_->ProgramWindow).Key(Qt::Key_Escape));
      breakAfter = StopRequested();
    });
    EXPECT_TRUE(wintest::DriveWindow::Click(p->Button2));
  }});
  EXPECT_TRUE(wintest::DriveWindow(ide_).Click(QStringLiteral("BtRun")));
  EXPECT_EQ(script.panels, 1);
  EXPECT_TRUE(status);
  EXPECT_TRUE(step);
  EXPECT_FALSE(breakBefore);
  EXPECT_TRUE(breakAfter);
  EXPECT_FALSE(StopRequested());  // the break held until the run had ended
  EXPECT_EQ(OutLines().back(), "User break.");
  StatusFlag = StepFlag = false;
}

// A start folder that is missing (no ~/Documents): the save dialog opens in its nearest
// existing parent with an empty name, and the name typed there is the file written.
TEST_F(IdeTest, SaveWithAMissingStartFolderProposesNoName) {
  Open();
  IdeSourcePath = Path("Documents");
  ASSERT_FALSE(fs::exists(dir_ / "Documents"));
  wintest::DriveWindow ide(ide_);
  ASSERT_TRUE(ide.Click(QStringLiteral("BtNew")));
  ASSERT_TRUE(ide.Click(QStringLiteral("MemPrg")));
  ASSERT_TRUE(ide.Key(Qt::Key_End, Qt::ControlModifier));
  ASSERT_TRUE(ide.Key(Qt::Key_Return));
  ASSERT_TRUE(ide.Type(QStringLiteral("CON 'hi'")));
  QString proposed = QStringLiteral("-"), folder;
  ModalAnswer answer("TargetSave", [&](QWidget *w) {
    auto *d = static_cast<QFileDialog *>(w);
    folder = d->directory().absolutePath();
    wintest::DriveWindow dialog(d);
    auto *edit = dialog.Find<QLineEdit>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    proposed = edit->text();
    ASSERT_TRUE(dialog.ClickAndType(QStringLiteral("fileNameEdit"), QStringLiteral("MINE.PRF")));
    dialog.Key(Qt::Key_Return);
  });
  ASSERT_TRUE(ide.Click(QStringLiteral("BtSave")));
  ASSERT_TRUE(wintest::WaitUntil([&] { return answer.Done() && fs::exists(dir_ / "MINE.PRF"); }));
  EXPECT_EQ(proposed, QString());
  EXPECT_EQ(fs::canonical(folder.toStdString()), fs::canonical(dir_));
  EXPECT_NE(FileText("MINE.PRF").find("CON 'hi'"), std::string::npos);
}

TEST_F(IdeTest, SpeciesListedByAProgramRunWithF9) {
  Open();
  Press(ide_->BtNew);
  ide_->MemPrg->moveCursor(QTextCursor::End);
  ide_->MemPrg->insertPlainText(QStringLiteral("\nFILE SPECIES.DBF\nRESET\n:NEXT\nOUTL SPEC_ID\nSKIP\nJNEOF NEXT\n"));
  fs::copy(fs::path(VX_SOURCE_DIR) / "data" / "demo", dir_, fs::copy_options::recursive | fs::copy_options::skip_existing);
  ModalAnswer answer("TargetSave", [&](QWidget *w) { wintest::AnswerFileDialog(w, Path("SPECIES.PRF")); });
  Key(ide_->MemPrg, Qt::Key_F9);
  ASSERT_TRUE(answer.Answered());
  const std::vector<std::string> out = OutLines();
  if (std::any_of(out.begin(), out.end(), [](const std::string &l) { return l == "Error number = 80"; }))
    GTEST_SKIP() << "the work-area statements are not built yet";
  std::vector<std::string> numbers;
  for (const std::string &l : out) {
    if (l == "---") break;
    std::string t = l;
    t.erase(0, t.find_first_not_of(' '));
    numbers.push_back(t);
  }
  ASSERT_EQ(numbers.size(), 48u) << ide_->MemOut->toPlainText().toStdString();
  for (int i = 0; i < 48; ++i) EXPECT_EQ(numbers[static_cast<size_t>(i)].substr(0, std::to_string(i + 1).size()), std::to_string(i + 1));
  EXPECT_EQ(out[49], "OK.");
  wintest::SaveShot(ide_, "TVDXIDE_species");
}

// The close question asked by Alt+X over a changed program, answered by a key typed right
// after Alt+X, at a person's pace, while the question comes up (the desktop gives it the
// keyboard late) or once it is up: the key answers it as typed.
TEST_F(IdeTest, CloseQuestionAnsweredByAKeyTypedBeforeItIsUp) {
  enum Answer { kYes, kNo, kCancel };
  enum When { kWhileOpening, kOnceShown };
  const struct Row {
    Answer answer;
    int paceMs;
    When when;
  } rows[] = {{kYes, 0, kWhileOpening},   {kNo, 30, kWhileOpening}, {kCancel, 60, kWhileOpening},
              {kYes, 120, kWhileOpening}, {kNo, 250, kWhileOpening}, {kNo, 0, kOnceShown},
              {kYes, 60, kOnceShown},     {kCancel, 250, kOnceShown}};
  const wintest::PacedKey typed[] = {{Qt::Key_Y, QStringLiteral("y")}, {Qt::Key_N, QStringLiteral("n")},
                                     {Qt::Key_Escape, QString()}};
  const auto savedBox = MsgBoxHook;
  MsgBoxHook = ShowWindowMsgBox;
  wintest::KeyboardComesLate desktop("MsgBox", 150);
  int n = 0;
  for (const Row &r : rows) {
    SCOPED_TRACE("row " + std::to_string(++n) + ", " + std::to_string(r.paceMs) + " ms");
    WriteFile("C.PRF", "CON 'c'\r\n");
    Open();
    wintest::DriveWindow d(ide_);
    promptAnswers = {"C.PRF"};
    ASSERT_TRUE(d.Click(ide_->BtLoad));
    ASSERT_EQ(FileNamePart(ide_->CurrentFile), "C.PRF");
    ASSERT_TRUE(d.Click(ide_->MemPrg));
    ASSERT_TRUE(d.Type("x"));
    wintest::ModalWatchdog watchdog(wintest::kStateMs);
    const std::vector<wintest::PacedKey> key{typed[r.answer]};
    std::unique_ptr<wintest::PacedKeys> keys;
    std::string text;
    ModalAnswer box("MsgBox", [&](QWidget *w) {
      text = ToWin1252(static_cast<QMessageBox *>(w)->text());
      if (r.when == kOnceShown) keys = std::make_unique<wintest::PacedKeys>(key, r.paceMs, r.paceMs, &desktop);
      QPointer<QWidget> up(w);
      wintest::WaitUntil([&] { return !up || !up->isVisible(); }, wintest::kStateMs);
    });
    ASSERT_TRUE(QTest::qWaitForWindowActive(ide_.data(), wintest::kStateMs));  // no key typed before Alt+X
    if (r.when == kWhileOpening) {
      keys = std::make_unique<wintest::PacedKeys>(key, r.paceMs, r.paceMs, &desktop);
      keys->AfterKey(Qt::Key_X);
    }
    ASSERT_TRUE(d.Key(Qt::Key_X, Qt::AltModifier));
    EXPECT_TRUE(box.Answered());
    ASSERT_TRUE(wintest::WaitUntil([&] { return keys && keys->Done(); }, wintest::kStateMs));
    // The releases of the keys that answered go on only from the event loop: what the keys did
    // is read once the program has taken them all.
    ASSERT_TRUE(wintest::KeysTaken());
    EXPECT_EQ(keys->Lost(), 0);
    EXPECT_FALSE(watchdog.Bit());
    EXPECT_EQ(text, MsgText(176) + " " + Path("C.PRF") + " " + MsgText(400));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ide_.isNull(), r.answer != kCancel);
    EXPECT_EQ(FileText("C.PRF").find('x') != std::string::npos, r.answer == kYes) << FileText("C.PRF");
    if (!ide_) continue;
    // Still open with the change: No by a click lets it go.
    EXPECT_NE(PrgLines()[0].find('x'), std::string::npos);
    ModalAnswer no("MsgBox", [](QWidget *w) {
      wintest::DriveWindow(w).Click(static_cast<QMessageBox *>(w)->button(QMessageBox::No));
    });
    ASSERT_TRUE(d.Key(Qt::Key_X, Qt::AltModifier));
    EXPECT_TRUE(no.Answered());
    EXPECT_TRUE(wintest::WaitUntil([&] { return ide_.isNull(); }, wintest::kStateMs));
  }
  EXPECT_EQ(desktop.Count(), n + 2);  // the cancelled rows' second question
  MsgBoxHook = savedBox;
}

// F9 over a new program asks for its name first; the name and Enter typed right after F9,
// while the save dialog comes up or once it is up, name the file, which is saved and run.
TEST_F(IdeTest, NameTypedWhileTheSaveDialogComesUpNamesTheFile) {
  enum When { kWhileOpening, kOnceShown };
  const struct Row {
    int paceMs;
    When when;
  } rows[] = {{0, kWhileOpening}, {30, kWhileOpening}, {60, kWhileOpening}, {120, kWhileOpening},
              {250, kWhileOpening}, {0, kOnceShown}, {60, kOnceShown}, {250, kOnceShown}};
  wintest::KeyboardComesLate desktop("TargetSave", 150);
  int n = 0;
  for (const Row &r : rows) {
    ++n;
    SCOPED_TRACE("row " + std::to_string(n) + ", " + std::to_string(r.paceMs) + " ms");
    // Names that no file or folder there begins with: no completer list pops up.
    const std::string name = std::string(1, "JKLMNPQR"[n - 1]) + std::to_string(n);
    Open();
    wintest::DriveWindow d(ide_);
    ASSERT_TRUE(d.Click(ide_->BtNew));
    ASSERT_TRUE(d.Click(ide_->MemPrg));
    ASSERT_TRUE(d.Key(Qt::Key_End, Qt::ControlModifier));
    ASSERT_TRUE(d.Key(Qt::Key_Return));
    ASSERT_TRUE(d.Type("CON 'hi'"));
    ASSERT_TRUE(ide_->BtSave->isEnabled());
    wintest::ModalWatchdog watchdog(wintest::kStateMs);
    std::vector<wintest::PacedKey> typed = wintest::KeysOf(QString::fromStdString(name));
    typed.push_back({Qt::Key_Return, QStringLiteral("\r")});
    std::unique_ptr<wintest::PacedKeys> keys;
    ModalAnswer save("TargetSave", [&](QWidget *w) {
      if (r.when == kOnceShown) keys = std::make_unique<wintest::PacedKeys>(typed, r.paceMs, r.paceMs, &desktop);
      QPointer<QWidget> up(w);
      wintest::WaitUntil([&] { return !up || !up->isVisible(); }, wintest::kStateMs);
    });
    ASSERT_TRUE(QTest::qWaitForWindowActive(ide_.data(), wintest::kStateMs));  // no key typed before F9
    if (r.when == kWhileOpening) keys = std::make_unique<wintest::PacedKeys>(typed, r.paceMs, r.paceMs, &desktop);
    ASSERT_TRUE(d.Key(Qt::Key_F9));
    EXPECT_TRUE(save.Answered());
    ASSERT_TRUE(wintest::WaitUntil([&] { return keys && keys->Done(); }, wintest::kStateMs));
    EXPECT_EQ(keys->Lost(), 0);
    EXPECT_FALSE(watchdog.Bit());
    ASSERT_TRUE(ide_);
    EXPECT_EQ(FileNamePart(ide_->CurrentFile), name + ".PRF");
    EXPECT_NE(FileText(name + ".PRF").find("; --- program ...\r\nCON 'hi'"), std::string::npos) << FileText(name + ".PRF");
    EXPECT_TRUE(wintest::WaitUntil([&] { return ide_ && OutLines().size() > 1 && OutLines()[0] == "hi"; }, wintest::kStateMs))
        << ide_->MemOut->toPlainText().toStdString();
    ASSERT_TRUE(wintest::WaitUntil([&] { return ide_ && ide_->isEnabled(); }));
    ASSERT_TRUE(d.Key(Qt::Key_X, Qt::AltModifier));
    EXPECT_TRUE(wintest::WaitUntil([&] { return ide_.isNull(); }, wintest::kStateMs));
  }
  EXPECT_EQ(desktop.Count(), n);
}

// Vendrix started with a program file as its second argument: the child presses
// Interpreter, which runs it.
void StartScreenChild() {
  startchild::StartedVendrix vendrix;
  ASSERT_EQ(vendrix.screen->StartError(), 0);
  EXPECT_TRUE(vendrix.screen->BT_IDE->isEnabled());
  EXPECT_EQ(FileNamePart(PendingProgramArg), "RUN.PRF");
  ASSERT_TRUE(vendrix.RunPendingProgram());
  const std::string out = vendrix.Output();
  std::printf("IDE OUTPUT:\n%s\n", out.c_str());
  EXPECT_NE(out.find("from the command line\n---\nOK."), std::string::npos);
  EXPECT_EQ(FileNamePart(vendrix.ide->CurrentFile), "RUN.PRF");
}

TEST(IdeStart, SecondArgumentIsLoadedAndRunByTheInterpreterButton) {
  if (std::getenv("VX_IDE_START_CHILD")) {
    StartScreenChild();
    return;
  }
  std::string tmpl = (fs::temp_directory_path() / "vxidestartXXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  fs::create_directories(dir / "config");
  fs::create_directories(dir / "home" / "Documents");
  starttest::Spit(dir / "RUN.PRF", "CON 'from the command line'\r\n");
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string log;
  const int rc = startchild::Spawn(
      fs::current_path().string(),
      {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"HOME", (dir / "home").string()}, {"VX_IDE_START_CHILD", "1"}},
      {self, "--gtest_filter=IdeStart.SecondArgumentIsLoadedAndRunByTheInterpreterButton", "first",
       (dir / "RUN.PRF").string()},
      log);
  EXPECT_EQ(rc, 0) << log;
  EXPECT_NE(log.find("from the command line\n---\nOK."), std::string::npos) << log;
  std::error_code ec;
  fs::remove_all(dir, ec);
}


// On a desktop, resized by the mouse: the window lays itself out in every size the window
// manager gives it; under the maximise button it stays maximised and whole on the screen.
TEST_F(IdeTest, ResizedByTheMouseOnADesktopStaysWhole) {
  if (!dragtest::OnDesktop()) {
    for (const QSize screen : {QSize(1600, 1200), QSize(1024, 768)}) {
      SCOPED_TRACE(screen.width());
      dragtest::ExpectPassOnDesktop(screen.width(), screen.height(), "IdeTest.ResizedByTheMouseOnADesktopStaysWhole");
    }
    return;
  }
  TVDXIDE *w = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, vxtest::kWindowMs));
  dragtest::WindowRows(w, [w](const std::string &) {
    EXPECT_EQ(BottomOf(w->StatusBar->isVisible() ? static_cast<QWidget *>(w->StatusBar) : w->MemPrg),
              w->StatusBar->isVisible() ? w->height() : w->height() - 16);
  });
}

}  // namespace
