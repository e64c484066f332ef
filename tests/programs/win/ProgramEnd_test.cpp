// The four programs ended by one termination request (SIGTERM) or Ctrl+C (SIGINT) in each
// state a user can leave them in. A child process runs the program as its main does; a
// driver inside it brings it into the state with clicks and keys through Qt's event loop and
// says so in a file; the test then sends the signal and checks that the program ended at
// once with exit code 0, through its exit procedure (settings written, tables closed), and
// that the sanitizers found nothing.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "commands/HDPrg.h"
#include "platform/qt/VxEndSignal.h"
#include "common/vx_tmpdir.h"
#include "engine/HDUSE_testutil.h"
#include "programs/demtiler/DemtilerProgram.h"
#include "programs/mgraph2/MGraph2Program.h"
#include "programs/mrvmap/MrvMapProgram.h"
#include "programs/vendrix/VendrixProgram.h"
#include "support/win/win_drive.h"
#include "taxonomy/win/HPMain4.h"

namespace {
namespace fs = std::filesystem;
using wintest::DriveWindow;
using wintest::TopLevel;

enum class Program { Vendrix, MGraph2, MrvMap, Demtiler };

// ---- the child: the program and its driver

// Steps run one after another from timers of the program's own message loop. A step may
// stay inside a modal window or a program run it started (a timer does not fire again while
// its own call runs), so each step has a timer of its own, started when the step before
// acts, and whether the state is reached is watched from one more.
class Driver {
 public:
  struct Step {
    std::function<bool()> ready;  // the step may act (a window showed)
    std::function<void()> act;
  };
  Driver(std::vector<Step> steps, std::function<bool()> reached, QString marker)
      : steps_(std::move(steps)), timers_(steps_.size()), reached_(std::move(reached)), marker_(std::move(marker)) {
    for (size_t i = 0; i < steps_.size(); ++i)
      QObject::connect(&timers_[i], &QTimer::timeout, [this, i] { StepTick(i); });
    QObject::connect(&watchTimer_, &QTimer::timeout, [this] { WatchTick(); });
    if (!timers_.empty()) timers_[0].start(20);
    watchTimer_.start(50);
  }
  bool Marked() const { return marked_; }

 private:
  void StepTick(size_t i) {
    AnswerFirstStart();
    if (!steps_[i].ready()) return;
    timers_[i].stop();
    next_ = i + 1;
    if (next_ < steps_.size()) timers_[next_].start(20);
    std::printf("step %zu\n", next_);
    steps_[i].act();  // may return only when the program ends
  }
  void WatchTick() {
    AnswerFirstStart();
    if (!marked_ && ++ticks_ % 40 == 0) ShowWindows();
    if (marked_ || next_ < steps_.size() || !reached_()) return;
    marked_ = true;
    EchoOutput();
    std::ofstream(marker_.toStdString()) << "ready\n";
  }
  // From the state on, every line a run adds to the output of the command window or the
  // interpreter goes to stdout too: how the run ended is on the parent's side of the process.
  static void EchoOutput() {
    const std::pair<const char *, const char *> outputs[] = {{"TVX2CL", "Memo1"}, {"TVDXIDE", "MemOut"}};
    for (const auto &output : outputs) {
      const char *window = output.first, *memo = output.second;
      QWidget *w = TopLevel(QString::fromLatin1(window));
      auto *edit = w ? w->findChild<QPlainTextEdit *>(QString::fromLatin1(memo)) : nullptr;
      if (!edit) continue;
      QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, window] {
        const QString line = edit->document()->lastBlock().text();
        if (!line.isEmpty()) std::printf("output %s: %s\n", window, line.toLocal8Bit().constData());
      });
    }
  }
  // The font dialog of a first start: taken as offered.
  static void AnswerFirstStart() {
    QWidget *font = TopLevel(QStringLiteral("TMRVFont"));
    if (font && QApplication::activeModalWidget() == font) DriveWindow(font).Click(QStringLiteral("BtOK"));
  }

  // Which windows are up, for the parent's report when the state is not reached.
  static void ShowWindows() {
    std::string line = "windows:";
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible()) line += " " + w->objectName().toStdString() + "/" + w->metaObject()->className();
    if (QWidget *m = QApplication::activeModalWidget()) {
      line += "; modal " + m->objectName().toStdString();
      if (auto *box = qobject_cast<QMessageBox *>(m)) line += " \"" + box->text().toStdString() + "\"";
      for (QLabel *l : m->findChildren<QLabel *>())
        if (!l->text().isEmpty()) line += " [" + l->text().toStdString() + "]";
    }
    std::printf("%s\n", line.c_str());
  }

  std::vector<Step> steps_;
  std::vector<QTimer> timers_;
  size_t next_ = 0;
  int ticks_ = 0;
  std::function<bool()> reached_;
  QString marker_;
  bool marked_ = false;
  QTimer watchTimer_;
};

bool Shown(const char *name) { return TopLevel(QString::fromLatin1(name)) != nullptr; }
// The window has been up a moment, as long as a person takes to look at it (what its first
// show sets up is done).
std::function<bool()> WhenShown(const char *name) {
  auto since = std::make_shared<QElapsedTimer>();
  return [name, since] {
    if (!Shown(name)) {
      since->invalidate();
      return false;
    }
    if (!since->isValid()) since->start();
    return since->elapsed() >= 250;
  };
}
// A window shown and the one in front (a modal window of it is not up yet).
std::function<bool()> WhenModal(const char *name) {
  return [name] {
    QWidget *m = QApplication::activeModalWidget();
    return m && m->objectName() == QLatin1String(name) && m->isVisible();
  };
}
// A window shown with no modal window over it.
std::function<bool()> WhenAlone(const char *name) {
  return [shown = WhenShown(name)] { return shown() && !QApplication::activeModalWidget(); };
}
Driver::Step Click(const char *window, const char *control) {
  return {WhenShown(window), [=] { DriveWindow::Shown(QString::fromLatin1(window)).Click(QString::fromLatin1(control)); }};
}
Driver::Step ClickInModal(const char *window, const char *control) {
  return {WhenModal(window), [=] { DriveWindow::Shown(QString::fromLatin1(window)).Click(QString::fromLatin1(control)); }};
}
// A menu item of the window, found by its object name, chosen through the menu bar.
Driver::Step Menu(const char *window, const char *menu, const char *item) {
  return {WhenShown(window), [=] {
            DriveWindow d = DriveWindow::Shown(QString::fromLatin1(window));
            auto *m = d.Find<QMenu>(QString::fromLatin1(menu));
            auto *a = d.Window()->findChild<QAction *>(QString::fromLatin1(item));
            if (m && a) d.ChooseMenu({m->menuAction()->text(), a->text()});
            else ADD_FAILURE() << "no menu " << menu << " / " << item;
          }};
}
Driver::Step MenuBarItem(const char *window, const char *item) {
  return {WhenShown(window), [=] {
            DriveWindow d = DriveWindow::Shown(QString::fromLatin1(window));
            auto *a = d.Window()->findChild<QAction *>(QString::fromLatin1(item));
            if (a) d.ChooseMenu({a->text()});
            else ADD_FAILURE() << "no menu item " << item;
          }};
}

// A double click on the first line of the window's list.
Driver::Step DoubleClickFirstLine(const char *window, const char *list) {
  return {WhenAlone(window), [=] {
            DriveWindow d = DriveWindow::Shown(QString::fromLatin1(window));
            auto *l = d.Find<QListWidget>(QString::fromLatin1(list));
            if (!l || l->count() == 0) {
              ADD_FAILURE() << window << " lists nothing";
              return;
            }
            DriveWindow::DoubleClick(l->viewport(), l->visualItemRect(l->item(0)).center());
          }};
}

// OK on the message or error box in front.
Driver::Step OkTheBox() {
  return {[] {
            QWidget *m = QApplication::activeModalWidget();
            return m && m->isVisible() && (qobject_cast<QMessageBox *>(m) || m->objectName() == QLatin1String("TErrorMes"));
          },
          [] {
            QWidget *m = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(m)) DriveWindow::Click(box->button(QMessageBox::Ok));
            else DriveWindow(m).Click(QStringLiteral("OKBut"));
          }};
}

// A program run that has been going for a while.
std::function<bool()> ProgramLooping() {
  auto since = std::make_shared<QElapsedTimer>();
  return [since] {
    if (ProgramDepth == 0) return false;
    if (!since->isValid()) since->start();
    return since->elapsed() > 400;
  };
}

struct ChildCase {
  const char *name;
  Program program;
  std::function<std::vector<Driver::Step>()> steps;
  std::function<bool()> reached;
};

// The row of the main screen's table list that shows table tableIndex.
Driver::Step ChooseTable(int tableIndex) {
  return {WhenShown("TMRV1BXL"), [=] {
            DriveWindow d = DriveWindow::Shown(QStringLiteral("TMRV1BXL"));
            auto *screen = static_cast<TMRV1BXL *>(d.Window());
            const int row = screen->ListRowOfTable(tableIndex);
            QListWidget *list = screen->ListBox1;
            list->scrollToItem(list->item(row));
            DriveWindow::Click(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
          }};
}

// The command window, and a typed CALL of a program in the documents folder (the command
// window starts in the working folder, not where the program lies).
std::vector<Driver::Step> TypedCall(const char *program) {
  return {Click("TVX2Base", "BT_CL"),
          {WhenShown("TVX2CL"), [=] {
             DriveWindow d = DriveWindow::Shown(QStringLiteral("TVX2CL"));
             const QString file = qEnvironmentVariable("HOME") + "/Documents/" + QString::fromLatin1(program);
             if (d.ClickAndType(QStringLiteral("ComboBox1"), "CALL " + file)) d.Key(Qt::Key_Return);  // runs until the end
           }}};
}

// USE of a table of the documents folder and a second typed command, one line after the
// other over what the input line still holds; the second command's window stays up.
std::vector<Driver::Step> TypedUseThen(const char *table, const char *command) {
  return {Click("TVX2Base", "BT_CL"),
          {WhenShown("TVX2CL"), [=] {
             DriveWindow d = DriveWindow::Shown(QStringLiteral("TVX2CL"));
             QWidget *line = d.Find<QWidget>(QStringLiteral("ComboBox1"));
             const QString use = "USE " + qEnvironmentVariable("HOME") + "/Documents/" + QString::fromLatin1(table);
             if (line && d.ClickAndReplace(line, use) && d.Key(Qt::Key_Return) &&
                 d.ClickAndReplace(line, QString::fromLatin1(command)))
               d.Key(Qt::Key_Return);
           }}};
}

// A typed LIST of T: the listing's echo window waits.
std::vector<Driver::Step> TypedList() { return TypedUseThen("T", "LIST"); }

// A typed DO of a command file in the documents folder.
std::vector<Driver::Step> TypedDo(const char *file) {
  return {Click("TVX2Base", "BT_CL"),
          {WhenShown("TVX2CL"), [=] {
             DriveWindow d = DriveWindow::Shown(QStringLiteral("TVX2CL"));
             const QString path = qEnvironmentVariable("HOME") + "/Documents/" + QString::fromLatin1(file);
             if (d.ClickAndType(QStringLiteral("ComboBox1"), "DO " + path)) d.Key(Qt::Key_Return);  // runs until the end
           }}};
}

// The interpreter, its Load prompt answered with the program of the documents folder, then
// the program run by its Run button or by F9 in the editor.
std::vector<Driver::Step> InterpreterRun(const char *file, bool f9) {
  return {Click("TVX2Base", "BT_IDE"),
          Click("TVDXIDE", "BtLoad"),
          {WhenModal("TPrgDlg"), [=] {
             DriveWindow d = DriveWindow::Shown(QStringLiteral("TPrgDlg"));
             const QString path = qEnvironmentVariable("HOME") + "/Documents/" + QString::fromLatin1(file);
             if (d.Type(path)) d.Key(Qt::Key_Return);  // over the mask, which comes selected
           }},
          {[] {
             QWidget *ide = TopLevel(QStringLiteral("TVDXIDE"));
             auto *editor = ide ? ide->findChild<QPlainTextEdit *>(QStringLiteral("MemPrg")) : nullptr;
             return editor && !QApplication::activeModalWidget() && editor->toPlainText().contains(QLatin1String("LOGT"));
           },
           [=] {
             DriveWindow d = DriveWindow::Shown(QStringLiteral("TVDXIDE"));
             if (!f9) {
               d.Click(QStringLiteral("BtRun"));  // runs until the end
             } else if (d.Click(QStringLiteral("MemPrg"))) {
               d.Key(Qt::Key_F9);
             }
           }}};
}

// A typed EDIT 2 of SPECIES: the form waits.
std::vector<Driver::Step> TypedEdit() { return TypedUseThen("SPECIES", "EDIT 2"); }

// Typed into what has the focus in the modal window name, as a person types.
Driver::Step TypeInModal(const char *name, const char *text) {
  return {WhenModal(name), [=] { DriveWindow::Shown(QString::fromLatin1(name)).Type(QString::fromLatin1(text)); }};
}

// The text typed has arrived in the control that has the focus in the modal window.
std::function<bool()> TypedInModal(const char *name, const char *text) {
  return [=] {
    if (!WhenModal(name)()) return false;
    QWidget *f = QApplication::focusWidget();
    QString now;
    if (auto *l = qobject_cast<QLineEdit *>(f)) now = l->text();
    else if (auto *m = qobject_cast<QPlainTextEdit *>(f)) now = m->toPlainText();
    return now.contains(QLatin1String(text));
  };
}

// The status window's Line edit.
QString StatusLine() {
  QWidget *status = TopLevel(QStringLiteral("THProgram"));
  auto *line = status ? status->findChild<QLineEdit *>(QStringLiteral("EdLine")) : nullptr;
  return line ? line->text() : QString();
}

// The interpreter runs the program named on the command line; Space in its status window
// turns the single steps on, and Step is clicked until the step panel stands before the
// statement of line.
std::vector<Driver::Step> StepUntilLine(const char *line) {
  return {Click("TVX2Base", "BT_IDE"),
          {[looping = ProgramLooping()] { return Shown("THProgram") && looping(); },
           [] { DriveWindow::Shown(QStringLiteral("THProgram")).Key(Qt::Key_Space); }},
          {[=] {
             if (!WhenModal("TPrgSub")()) return false;
             if (StatusLine() == QLatin1String(line)) return true;
             DriveWindow::Shown(QStringLiteral("TPrgSub")).Click(QStringLiteral("Button1"));  // Step
             return false;
           },
           [] {}}};
}

// EDIT 1 of T and a name typed into the form's first field: the record is changed.
std::vector<Driver::Step> TypedIntoForm() {
  std::vector<Driver::Step> steps = TypedUseThen("T", "EDIT 1");
  steps.push_back({WhenModal("TDBEdit"), [] { DriveWindow(QApplication::activeModalWidget()).Type(QStringLiteral("Changed")); }});
  return steps;
}

// A program's question on the screen.
bool QuestionShown() {
  QWidget *m = QApplication::activeModalWidget();
  return ProgramDepth > 0 && m && m->isVisible() && qobject_cast<QMessageBox *>(m);
}

const std::vector<ChildCase> &ChildCases() {
  static const std::vector<ChildCase> cases = {
      {"vendrix-start", Program::Vendrix, [] { return std::vector<Driver::Step>{}; }, WhenAlone("TVX2Base")},
      {"vendrix-command", Program::Vendrix, [] { return std::vector<Driver::Step>{Click("TVX2Base", "BT_CL")}; },
       WhenShown("TVX2CL")},
      {"vendrix-interpreter", Program::Vendrix,
       [] { return std::vector<Driver::Step>{Click("TVX2Base", "BT_IDE")}; }, WhenShown("TVDXIDE")},
      // The editor holds an unsaved program: its close asks, the request answers Cancel.
      {"vendrix-interpreter-unsaved", Program::Vendrix,
       [] { return std::vector<Driver::Step>{Click("TVX2Base", "BT_IDE"), Click("TVDXIDE", "BtNew")}; },
       [] {
         QWidget *ide = TopLevel(QStringLiteral("TVDXIDE"));
         auto *editor = ide ? ide->findChild<QWidget *>(QStringLiteral("MemPrg")) : nullptr;
         return editor && editor->isVisible();
       }},
      // A form on a changed record: its close asks to save, the request answers Cancel.
      // The whole word typed first: the record is changed by its first letter, and a request
      // sent then would end the program while the rest is still being typed.
      {"vendrix-form-changed", Program::Vendrix, [] { return TypedIntoForm(); },
       [] {
         QWidget *form = QApplication::activeModalWidget();
         auto *save = form && form->objectName() == QLatin1String("TDBEdit")
                          ? form->findChild<QPushButton *>(QStringLiteral("BtSp"))
                          : nullptr;
         return save && save->isVisible() && save->isEnabled() && TypedInModal("TDBEdit", "Changed")();
       }},
      {"vendrix-options", Program::Vendrix,
       [] { return std::vector<Driver::Step>{Click("TVX2Base", "BT_MRV"), Click("TVX2MRV2", "BtOpt")}; },
       WhenModal("TMRV6")},
      // Launcher, Options, Tools, the form layout tool on the first table listed: the editor.
      {"vendrix-layout", Program::Vendrix,
       [] {
         return std::vector<Driver::Step>{
             Click("TVX2Base", "BT_MRV"), Click("TVX2MRV2", "BtOpt"),
             {WhenModal("TMRV6"),
              [] {
                DriveWindow d = DriveWindow::Shown(QStringLiteral("TMRV6"));
                auto *pages = d.Find<QTabWidget>(QStringLiteral("PageControl"));
                QWidget *tools = d.Find<QWidget>(QStringLiteral("TabTools"));
                if (!pages || !tools) {
                  ADD_FAILURE() << "no tools page";
                  return;
                }
                DriveWindow::Click(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(pages->indexOf(tools)).center());
                d.Click(QStringLiteral("BtEditForm"));
              }},
             {[] {
                if (!WhenModal("TFileSelect")()) return false;
                auto *list = TopLevel(QStringLiteral("TFileSelect"))->findChild<QListWidget *>(QStringLiteral("ListBox1"));
                return list && list->count() > 0;
              },
              [] {
                DriveWindow d = DriveWindow::Shown(QStringLiteral("TFileSelect"));
                auto *list = d.Find<QListWidget>(QStringLiteral("ListBox1"));
                DriveWindow::Click(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
                d.Click(QStringLiteral("Button1"));
              }}};
       },
       WhenShown("TLayoutEdit")},
      {"vendrix-search-map", Program::Vendrix,
       [] {
         return std::vector<Driver::Step>{Click("TVX2Base", "BT_MRV"),
                                          {WhenShown("TVX2MRV2"),
                                           [] {
                                             DriveWindow d = DriveWindow::Shown(QStringLiteral("TVX2MRV2"));
                                             auto *list = d.Find<QListWidget>(QStringLiteral("ListBox1"));
                                             if (!list || list->count() == 0) {
                                               ADD_FAILURE() << "the launcher lists no base";
                                               return;
                                             }
                                             DriveWindow::Click(list->viewport(), Qt::LeftButton, {},
                                                                list->visualItemRect(list->item(0)).center());
                                             d.Click(QStringLiteral("BtOeffnen"));
                                           }},
                                          ChooseTable(4),
                                          Click("TMRV1BXL", "BtRech"),
                                          Click("TMRV2XL", "rb_SMAll"),
                                          Click("TMRV2XL", "BtSuch"),
                                          Click("TMRV2XL", "bt_VEMap")};
       },
       WhenShown("AllMap")},
      {"vendrix-loop-typed", Program::Vendrix, [] { return TypedCall("LOOP.PRF"); }, ProgramLooping()},
      // A loop whose errors the program takes itself: a stop is no error it can take.
      {"vendrix-loop-error-off", Program::Vendrix, [] { return TypedCall("LOOP.PRF"); }, ProgramLooping()},
      {"vendrix-loop-error-off-ctrl-c", Program::Vendrix, [] { return TypedCall("LOOP.PRF"); }, ProgramLooping()},
      // The request comes while the program asks: the closed question gives no answer.
      {"vendrix-question", Program::Vendrix, [] { return TypedCall("ASK.PRF"); }, QuestionShown},
      {"vendrix-question-ctrl-c", Program::Vendrix, [] { return TypedCall("ASK.PRF"); }, QuestionShown},
      // A listing done, its echo window waiting for the user.
      {"vendrix-list-echo", Program::Vendrix, TypedList, WhenShown("TTextEcho")},
      {"vendrix-list-echo-ctrl-c", Program::Vendrix, TypedList, WhenShown("TTextEcho")},
      {"vendrix-loop-error-ask", Program::Vendrix, [] { return TypedCall("LOOP.PRF"); }, ProgramLooping()},
      // A command file of several CALLs, the first one looping: no later line starts.
      {"vendrix-command-file", Program::Vendrix, [] { return TypedDo("D.HPR"); }, ProgramLooping()},
      {"vendrix-command-file-ctrl-c", Program::Vendrix, [] { return TypedDo("D.HPR"); }, ProgramLooping()},
      // The step panel stands before an APB: the panel's close chooses nothing, the APB does not run.
      {"vendrix-step-panel", Program::Vendrix, [] { return StepUntilLine("5"); },
       [] { return WhenModal("TPrgSub")() && StatusLine() == QLatin1String("5"); }},
      {"vendrix-step-panel-ctrl-c", Program::Vendrix, [] { return StepUntilLine("5"); },
       [] { return WhenModal("TPrgSub")() && StatusLine() == QLatin1String("5"); }},
      // The question of #ERROR 1 after a failed statement: closed, it answers nothing.
      {"vendrix-error-question", Program::Vendrix, [] { return TypedCall("ERR1.PRF"); }, QuestionShown},
      // A counter of a statement in a run (an index build in a loop taking its errors).
      {"vendrix-counter", Program::Vendrix, [] { return TypedCall("CNT.PRF"); }, WhenShown("TCount")},
      // Forms and editors holding what a person typed: their close asks nothing, saves nothing.
      {"vendrix-edt-changed", Program::Vendrix,
       [] {
         auto steps = TypedCall("E.PRF");
         steps.push_back(TypeInModal("TDBEdit", "Zzzgenus"));
         return steps;
       },
       TypedInModal("TDBEdit", "Zzzgenus")},
      {"vendrix-edt-changed-twice", Program::Vendrix,
       [] {
         auto steps = TypedCall("E.PRF");
         steps.push_back(TypeInModal("TDBEdit", "Zzzgenus"));
         return steps;
       },
       TypedInModal("TDBEdit", "Zzzgenus")},
      {"vendrix-edit-changed", Program::Vendrix,
       [] {
         auto steps = TypedEdit();
         steps.push_back(TypeInModal("TDBEdit", "Zzzgenus"));
         return steps;
       },
       TypedInModal("TDBEdit", "Zzzgenus")},
      {"vendrix-edm-typed", Program::Vendrix,
       [] {
         auto steps = TypedCall("M.PRF");
         steps.push_back(TypeInModal("TEditText", "Zzz notes"));
         return steps;
       },
       TypedInModal("TEditText", "Zzz notes")},
      {"vendrix-kbd-typed", Program::Vendrix,
       [] {
         auto steps = TypedCall("KBD.PRF");
         steps.push_back(TypeInModal("TPrgDlg", "Zzz"));
         return steps;
       },
       TypedInModal("TPrgDlg", "Zzz")},
      {"vendrix-browse", Program::Vendrix, [] { return TypedCall("B.PRF"); }, WhenShown("TDBBrowse")},
      {"vendrix-error-question-ctrl-c", Program::Vendrix, [] { return TypedCall("ERR1.PRF"); }, QuestionShown},
      {"vendrix-command-file-twice", Program::Vendrix, [] { return TypedDo("D.HPR"); }, ProgramLooping()},
      {"vendrix-counter-ctrl-c", Program::Vendrix, [] { return TypedCall("CNT.PRF"); }, WhenShown("TCount")},
      {"vendrix-counter-twice", Program::Vendrix, [] { return TypedCall("CNT.PRF"); }, WhenShown("TCount")},
      {"vendrix-step-panel-twice", Program::Vendrix, [] { return StepUntilLine("5"); },
       [] { return WhenModal("TPrgSub")() && StatusLine() == QLatin1String("5"); }},
      // The same states in runs of the interpreter: Run, F9, the program named on the command line.
      {"vendrix-error-question-run", Program::Vendrix, [] { return InterpreterRun("ERR1.PRF", false); }, QuestionShown},
      {"vendrix-error-question-f9", Program::Vendrix, [] { return InterpreterRun("ERR1.PRF", true); }, QuestionShown},
      {"vendrix-edt-changed-f9", Program::Vendrix,
       [] {
         auto steps = InterpreterRun("E.PRF", true);
         steps.push_back(TypeInModal("TDBEdit", "Zzzgenus"));
         return steps;
       },
       TypedInModal("TDBEdit", "Zzzgenus")},
      {"vendrix-kbd-typed-run", Program::Vendrix,
       [] {
         auto steps = InterpreterRun("KBD.PRF", false);
         steps.push_back(TypeInModal("TPrgDlg", "Zzz"));
         return steps;
       },
       TypedInModal("TPrgDlg", "Zzz")},
      {"vendrix-counter-f9", Program::Vendrix, [] { return InterpreterRun("CNT.PRF", true); }, WhenShown("TCount")},

      {"vendrix-error-question-argument", Program::Vendrix, [] { return std::vector<Driver::Step>{Click("TVX2Base", "BT_IDE")}; },
       QuestionShown},
      {"vendrix-edt-changed-argument", Program::Vendrix,
       [] { return std::vector<Driver::Step>{Click("TVX2Base", "BT_IDE"), TypeInModal("TDBEdit", "Zzzgenus")}; },
       TypedInModal("TDBEdit", "Zzzgenus")},
      {"vendrix-edm-typed-argument", Program::Vendrix,
       [] { return std::vector<Driver::Step>{Click("TVX2Base", "BT_IDE"), TypeInModal("TEditText", "Zzz notes")}; },
       TypedInModal("TEditText", "Zzz notes")},
      {"vendrix-kbd-typed-argument", Program::Vendrix,
       [] { return std::vector<Driver::Step>{Click("TVX2Base", "BT_IDE"), TypeInModal("TPrgDlg", "Zzz")}; },
       TypedInModal("TPrgDlg", "Zzz")},
      {"vendrix-browse-argument", Program::Vendrix, [] { return std::vector<Driver::Step>{Click("TVX2Base", "BT_IDE")}; },
       WhenShown("TDBBrowse")},
      {"vendrix-counter-argument", Program::Vendrix, [] { return std::vector<Driver::Step>{Click("TVX2Base", "BT_IDE")}; },
       WhenShown("TCount")},
      {"vendrix-loop-argument", Program::Vendrix,
       [] { return std::vector<Driver::Step>{Click("TVX2Base", "BT_IDE")}; },
       [looping = ProgramLooping()] { return Shown("THProgram") && looping(); }},
      {"mgraph2-main", Program::MGraph2, [] { return std::vector<Driver::Step>{}; }, WhenAlone("Tpmainmenu")},
      {"mgraph2-chart", Program::MGraph2, [] { return std::vector<Driver::Step>{DoubleClickFirstLine("Tpmainmenu", "Lb1")}; },
       WhenModal("Tpdiagr2")},
      // A chart file named on the command line whose data the chart cannot take: a notice,
      // then an error box; once both are answered the chart window is on the screen (or the
      // program is back on its main window), with no box left.
      {"mgraph2-bad-chart-argument", Program::MGraph2, [] { return std::vector<Driver::Step>{OkTheBox(), OkTheBox()}; },
       [chart = WhenShown("Tpdiagr2"), main = WhenShown("Tpmainmenu")] {
         QWidget *m = QApplication::activeModalWidget();
         const bool boxUp = m && (qobject_cast<QMessageBox *>(m) || m->objectName() == QLatin1String("TErrorMes"));
         return !boxUp && (chart() || main());
       }},
      {"mgraph2-chart-format", Program::MGraph2,
       [] {
         return std::vector<Driver::Step>{DoubleClickFirstLine("Tpmainmenu", "Lb1"), ClickInModal("Tpdiagr2", "Button4")};
       },
       WhenModal("TFormat")},
      {"mrvmap-main", Program::MrvMap, [] { return std::vector<Driver::Step>{}; }, WhenShown("AllMap")},
      {"mrvmap-options", Program::MrvMap, [] { return std::vector<Driver::Step>{MenuBarItem("AllMap", "MnOptions2")}; },
       WhenModal("MapOptions")},
      {"mrvmap-frame", Program::MrvMap,
       [] { return std::vector<Driver::Step>{Menu("AllMap", "MnEdit1", "MnFrame1")}; }, WhenModal("TMapFrame")},
      {"demtiler-main", Program::Demtiler, [] { return std::vector<Driver::Step>{}; }, WhenShown("TForm1")},
      {"demtiler-open", Program::Demtiler, [] { return std::vector<Driver::Step>{Click("TForm1", "Button1")}; },
       [] {
         QWidget *m = QApplication::activeModalWidget();
         return m && qobject_cast<QDialog *>(m) && m->objectName() != QLatin1String("TForm1");
       }},
  };
  return cases;
}

int RunProgram(Program p) {
  switch (p) {
    case Program::Vendrix: return RunVendrix();
    case Program::MGraph2: {
      std::vector<std::string> args;
      for (const QString &a : QCoreApplication::arguments()) args.push_back(a.toLocal8Bit().toStdString());
      return RunMGraph2(args);
    }
    case Program::MrvMap: return RunMrvMap();
    case Program::Demtiler: return RunDemtiler();
  }
  return -1;
}

TEST(EndChild, Run) {
  const QString name = qEnvironmentVariable("VX_END_CASE");
  if (name.isEmpty()) GTEST_SKIP() << "the program of a case of ProgramEnd, run in its child process";
  const ChildCase *c = nullptr;
  for (const ChildCase &k : ChildCases())
    if (name == QLatin1String(k.name)) c = &k;
  ASSERT_NE(c, nullptr) << name.toStdString();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // what happened so far, also when the parent gives up
  Driver driver(c->steps(), c->reached, qEnvironmentVariable("VX_END_READY"));
  EXPECT_EQ(RunProgram(c->program), 0);
  EXPECT_TRUE(driver.Marked());
  // Every window closed on its own, or the message loop had to be ended (a second request,
  // a window that kept refusing, the time limit).
  std::printf("end forced: %d\n", EndWasForced() ? 1 : 0);
}

// ---- the parent: the cases, the signal and what the end left behind

struct EndCase {
  const char *name;
  Program program;
  int signal;
  std::vector<const char *> args;  // after the program name
  const char *screen = "screen-1600x1200.json";
  int requests = 1;  // a second request right after the first: the user insists
};

void PrintTo(const EndCase &c, std::ostream *os) { *os << c.name; }

// The run goes on in the interpreter (the program named on the command line, or loaded and run
// by Run or F9), not in the command window.
bool InInterpreter(const EndCase &c) {
  const std::string name = c.name;
  return !c.args.empty() || name.ends_with("-run") || name.ends_with("-f9");
}

// How long a child may take to reach its state, and to end after the request: far beyond
// what any machine needs (a state reached ends the wait at once), within ctest's limit.
constexpr int kStateDeadlineMs = 420000;
constexpr int kEndDeadlineMs = 120000;

std::string Slurp(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class ProgramEnd : public ::testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    prog_ = fs::path(dir_.Path("prog"));
    work_ = fs::path(dir_.Path("home")) / "Documents";
    fs::create_directories(prog_);
    fs::create_directories(work_);
    fs::create_directories(UserFolder());
    // The program's folder is its own: the files beside the program, a link to the test
    // program as the program.
    const fs::path bin = VX_BIN_DIR;
    for (const fs::directory_entry &e : fs::directory_iterator(bin))
      if (e.is_regular_file() && e.path().has_extension()) fs::copy_file(e.path(), prog_ / e.path().filename());
    for (const char *d : {"demo", "MRVDEMO"}) fs::copy(bin / d, prog_ / d, fs::copy_options::recursive);
    const fs::path self = QCoreApplication::applicationFilePath().toStdString();
    std::error_code ec;
    fs::create_hard_link(self, prog_ / "program", ec);
    if (ec) fs::copy_file(self, prog_ / "program");
  }

  fs::path UserFolder() const { return fs::path(dir_.Path("config")) / "Vendrix"; }

  void NeedMapData() {
    fs::copy(fs::path(VX_BIN_DIR) / "map", prog_ / "MAP", fs::copy_options::recursive);
    fs::copy(fs::path(VX_BIN_DIR) / "map", work_ / "MAP", fs::copy_options::recursive);
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "map" / "MRVMAP.MPT", UserFolder() / "MRVMAP.MPT");
  }

  // A program that writes two records and then runs on and on, in the #ERROR mode given
  // (OFF: it takes its errors itself).
  void WriteLoopProgram(const char *mode) {
    fs::copy_file(fs::path(VX_BIN_DIR) / "demo" / "LOCALITY.DBF", work_ / "T.DBF");
    std::ofstream(work_ / "LOOP.PRF", std::ios::binary)
        << "#ERROR " << mode << "\r\n" << "CD " << work_.string() << "\r\n"
        << "FILE T\r\nAPB\r\nMOV NAME,'one'\r\nFLSH\r\nAPB\r\nMOV NAME,'two'\r\nFLSH\r\n"
        << "DEFINE N,I,,,0\r\n:L\r\nINC N\r\nJMP L\r\n";
  }

  // A program that asks before it appends a record with the answer.
  void WriteQuestionProgram() {
    fs::copy_file(fs::path(VX_BIN_DIR) / "demo" / "LOCALITY.DBF", work_ / "T.DBF");
    std::ofstream(work_ / "ASK.PRF", std::ios::binary)
        << "#ERROR OFF\r\nCD " << work_.string() << "\r\n"
        << "DEFINE A,I,,,0\r\nFILE T\r\nREQ 'Continue?',4,A\r\nAPB\r\nMOV NAME,'asked'\r\nFLSH\r\n";
  }

  void WriteChartFile() {
    const fs::path chart = work_ / "probe.mvq";
    std::ofstream(chart, std::ios::binary) << ";C: Probe\r\n;D: 6,P.CFG,,0,0,0\r\nLABEL X;X axis\r\nLABEL Y;Y axis\r\n"
                                              "DATA POINT;1;3;A\r\nDATA POINT;2;4;B\r\n";
    std::ofstream(UserFolder() / "MGRAPH2.PCK", std::ios::binary) << chart.string() << "\r\n";
  }

  // LOGT: one field K N(8) and count records numbered 1, 2, ...
  void WriteLogTable(int count) {
    std::vector<std::string> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
      std::string k = std::to_string(i);
      rows.push_back(" " + std::string(8 - k.size(), ' ') + k);
    }
    tabletest::WriteBytes(work_ / "LOGT.DBF", tabletest::BuildDbf({{"K", 'N', 8, 0}}, rows));
  }

  // What the rows of stops inside runs, command files, forms and editors need: each writes
  // LOGT after the place where the request comes, so that a record there shows a statement
  // or line that ran after it.
  void WriteStopFiles(const std::string &name) {
    const std::string cd = "CD " + work_.string() + "\r\n";
    const std::string logAfter = "FILE LOGT\r\nAPB\r\nMOV K,1\r\nFLSH\r\n";
    auto write = [&](const char *file, const std::string &text) { std::ofstream(work_ / file, std::ios::binary) << text; };
    auto species = [&] {
      for (const char *f : {"SPECIES.DBF", "SPECIES.DBT", "SPECIES.FRM"})
        fs::copy_file(fs::path(VX_BIN_DIR) / "demo" / f, work_ / f);
    };
    if (name.starts_with("vendrix-command-file")) {
      WriteLogTable(0);
      write("D.HPR", cd + "CALL DOLOOP\r\nCALL W\r\nUSE LOGT\r\nAPPEND SDF FROM ONE.TXT\r\nUSE\r\n");
      write("DOLOOP.PRF", "DEFINE N,I,,,0\r\n:L\r\nINC N\r\nJMP L\r\n");
      write("W.PRF", "FILE LOGT\r\nAPB\r\nMOV K,2\r\nFLSH\r\n");
      write("ONE.TXT", "77\r\n");
    } else if (name.starts_with("vendrix-step-panel")) {
      WriteLogTable(0);
      write("STEPE.PRF", "FILE LOGT\r\nDEFINE N,I,,,0\r\n:L\r\nINC N\r\nAPB\r\nMOV K,N\r\nFLSH\r\nJMP L\r\n");
    } else if (name.starts_with("vendrix-error-question")) {
      WriteLogTable(0);
      write("ERR1.PRF", "#ERROR 1\r\n" + cd + "FILE LOGT\r\nFILE NOSUCHTAB\r\nAPB\r\nMOV K,11\r\nFLSH\r\n");
    } else if (name.starts_with("vendrix-counter")) {
      WriteLogTable(200000);
      // The index is deleted first: on a fast build the next round would ask whether to replace
      // it, and that question, not a counter, would be up.
      write("CNT.PRF",
            "#ERROR OFF\r\n" + cd + "FILE LOGT\r\n:L\r\nFDEL BIGI.*\r\nINDEX K,BIGI\r\nCON LASTERROR\r\nJMP L\r\n");
    } else if (name.starts_with("vendrix-edt-changed") || name == "vendrix-edit-changed") {
      WriteLogTable(0);
      species();
      write("E.PRF", cd + "FILE SPECIES\r\nGO 2\r\nEDT\r\n" + logAfter);
    } else if (name.starts_with("vendrix-edm-typed")) {
      WriteLogTable(0);
      species();
      write("M.PRF", cd + "FILE SPECIES\r\nGO 2\r\nEDM NOTES\r\n" + logAfter);
    } else if (name.starts_with("vendrix-kbd-typed")) {
      WriteLogTable(0);
      write("KBD.PRF", cd + "DEFINE A,C,,,''\r\nKBD 'Name?',A\r\n" + logAfter);
    } else if (name.starts_with("vendrix-browse")) {
      WriteLogTable(0);
      species();
      write("B.PRF", cd + "FILE SPECIES\r\nBRW\r\n" + logAfter);
    }
  }

  // The K values of LOGT as dbfread reads them ("[]" for none); empty when dbfread is missing.
  std::string LogTable() {
    std::string rows;
    if (!tabletest::RunDbfread("print([r['K'] for r in dbfread.DBF(sys.argv[1])])", (work_ / "LOGT.DBF").string(), rows))
      return std::string();
    return rows;
  }

  // Starts the child in the case's state; false when it did not get there.
  bool StartInState(const EndCase &c, const QStringList &extraArgs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(dir_.Path("home")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir_.Path("config")));
    env.insert("QT_QPA_PLATFORM", QString("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/" + c.screen);
    env.insert("VX_END_CASE", QString::fromLatin1(c.name));
    env.insert("VX_END_READY", QString::fromStdString(Marker().string()));
    proc_.setProcessEnvironment(env);
    proc_.setWorkingDirectory(QString::fromStdString(work_.string()));
    QStringList args{"--gtest_filter=EndChild.Run"};
    args << extraArgs;
    proc_.start(QString::fromStdString((prog_ / "program").string()), args);
    if (!proc_.waitForStarted(60000)) return false;
    QElapsedTimer clock;
    clock.start();
    // A loaded machine may take minutes to bring a sanitizer build into the state: the
    // deadline only catches a state that never comes.
    while (!fs::exists(Marker()) && proc_.state() == QProcess::Running && clock.elapsed() < kStateDeadlineMs)
      proc_.waitForFinished(50);
    return fs::exists(Marker()) && proc_.state() == QProcess::Running;
  }

  fs::path Marker() const { return fs::path(dir_.Path("ready")); }

  std::string Output() {
    out_ += QString::fromLocal8Bit(proc_.readAllStandardOutput()).toStdString();
    err_ += QString::fromLocal8Bit(proc_.readAllStandardError()).toStdString();
    return out_ + "\n---- stderr\n" + err_;
  }

  VxTempDir dir_{"vxend"};
  fs::path prog_, work_;
  QProcess proc_;
  std::string out_, err_;
};

TEST_P(ProgramEnd, OneRequestEndsTheProgramThroughItsExitProcedure) {
  const EndCase &c = GetParam();
  QStringList args;
  for (const char *a : c.args) args << QString::fromLatin1(a);
  if (c.program == Program::MrvMap || std::string(c.name) == "vendrix-search-map") NeedMapData();
  if (std::string(c.name).find("loop") != std::string::npos)
    WriteLoopProgram(std::string(c.name).find("error-off") != std::string::npos   ? "OFF"
                     : std::string(c.name).find("error-ask") != std::string::npos ? "1"
                                                                                  : "ON");
  WriteStopFiles(c.name);
  if (std::string(c.name).find("question") != std::string::npos) WriteQuestionProgram();
  if (std::string(c.name).find("list-echo") != std::string::npos || std::string(c.name) == "vendrix-form-changed")
    fs::copy_file(fs::path(VX_BIN_DIR) / "demo" / "LOCALITY.DBF", work_ / "T.DBF");
  if (std::string(c.name) == "vendrix-form-changed")
    std::ofstream(work_ / "T.FRM", std::ios::binary) << "PAGES\t1\r\nFLDID\tNAME,2\r\nPOSOBJ\t1024,130,40,300,1,1\r\n";
  if (c.program == Program::MGraph2) WriteChartFile();
  if (std::string(c.name) == "mgraph2-bad-chart-argument") {
    std::ofstream(work_ / "P.MVQ", std::ios::binary) << ";D: 6,,,0,0,0\r\n1,2\r\n";
    args << QString::fromStdString((work_ / "P.MVQ").string());
  }
  if (std::string(c.name) == "vendrix-layout") {
    // The table choice lists the working folder, which the start makes inside the documents.
    fs::create_directories(work_ / "Vendrix");
    for (const char *f : {"SPECIES.DBF", "SPECIES.DBT", "SPECIES.FRM"})
      fs::copy_file(fs::path(VX_BIN_DIR) / "demo" / f, work_ / "Vendrix" / f);
  }
  if (std::string(c.name) == "vendrix-search-map")
    std::ofstream(UserFolder() / "MRV2.PCK", std::ios::binary)
        << "Demonstration base | " << (prog_ / "MRVDEMO" / "MRVDEMO.MRV").string() << " (Morvanta)\r\n";

  const bool reached = StartInState(c, args);
  if (!reached) {
    proc_.kill();
    proc_.waitForFinished(30000);
    FAIL() << "the state was not reached\n" << Output();
  }
  QElapsedTimer clock;
  clock.start();
  const pid_t child = static_cast<pid_t>(proc_.processId());
  ::kill(child, c.signal);
  if (c.requests > 1) {
    // The second request comes once the first is being served: the run it stopped has said so.
    while (proc_.state() == QProcess::Running && Output().find("User break.") == std::string::npos &&
           clock.elapsed() < kEndDeadlineMs)
      proc_.waitForFinished(20);
    if (proc_.state() == QProcess::Running) ::kill(child, c.signal);
  }
  if (!proc_.waitForFinished(kEndDeadlineMs)) {
    proc_.kill();
    proc_.waitForFinished(30000);
    FAIL() << "the request did not end the program\n" << Output();
  }
  const qint64 took = clock.elapsed();
  const std::string out = Output();
  ASSERT_EQ(proc_.exitStatus(), QProcess::NormalExit) << out;
  EXPECT_EQ(proc_.exitCode(), 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  // One request ends the program by each window's own close, never by the time limit, a
  // window that kept refusing or a box nobody answered: as quick as the program is, whatever
  // the machine's load (which a time measured here would tell instead).
  if (c.requests == 1) {
    EXPECT_NE(out.find("end forced: 0\n"), std::string::npos) << "the end took " << took << " ms\n" << out;
  }
  for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
    EXPECT_EQ(err_.find(report), std::string::npos) << out;

  // What the exit procedure writes.
  switch (c.program) {
    case Program::Vendrix:
      EXPECT_NE(Slurp(UserFolder() / "Vendrix26.dat").find("; MORVANTA.Run26"), std::string::npos);
      break;
    case Program::MGraph2:
      EXPECT_NE(Slurp(UserFolder() / "MGRAPH.INI").find("Unit-ID="), std::string::npos);
      break;
    case Program::MrvMap:
      EXPECT_NE(Slurp(UserFolder() / "MrvMap.cfg").find("; Frame.X1"), std::string::npos);
      break;
    case Program::Demtiler: break;  // no settings
  }
  // A program run stopped by the request said so where its output goes, as a user break no
  // error mode captures.
  const std::string name = c.name;
  if (name.find("loop") != std::string::npos || name.find("question") != std::string::npos) {
    const char *window = InInterpreter(c) ? "TVDXIDE" : "TVX2CL";
    EXPECT_NE(out.find(std::string("output ") + window + ": User break.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Captured"), std::string::npos) << out;
    EXPECT_EQ(out.find(": OK.\n"), std::string::npos) << out;
  }
  // The records a broken program wrote before are in its table, which was closed whole.
  if (std::string(c.name).find("loop") != std::string::npos) {
    std::string rows;
    if (!tabletest::RunDbfread("t = list(dbfread.DBF(sys.argv[1], encoding='cp437'))\nprint(len(t), t[-2]['NAME'], t[-1]['NAME'])",
                    (work_ / "T.DBF").string(), rows))
      GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
    EXPECT_EQ(rows, "38 one two\n");
  }
  // Stops inside a command file, a step panel, a question, a counter, a form or an editor: the
  // run or command said "User break." (no error report, nothing captured), no statement or
  // line ran after the request, and nothing the person typed was saved.
  const bool twice = c.requests > 1;
  const bool inside = name.starts_with("vendrix-command-file") || name.starts_with("vendrix-step-panel") ||
                      name.starts_with("vendrix-error-question") || name.starts_with("vendrix-counter") ||
                      name.starts_with("vendrix-edt-changed") || name == "vendrix-edit-changed" ||
                      name.starts_with("vendrix-edm-typed") || name.starts_with("vendrix-kbd-typed") ||
                      name.starts_with("vendrix-browse");
  if (inside && !twice) {
    // The interpreter runs the program named on the command line; a typed CALL or DO runs in
    // the command window.
    const std::string window = InInterpreter(c) ? "TVDXIDE" : "TVX2CL";
    EXPECT_NE(out.find("output " + window + ": User break.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(": Error.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error number"), std::string::npos) << out;
    EXPECT_EQ(out.find("Captured"), std::string::npos) << out;
  }
  if (name.starts_with("vendrix-command-file")) {
    EXPECT_EQ(out.find("2 : CALL W"), std::string::npos) << out;
  }
  if (inside && !name.starts_with("vendrix-counter")) {
    const std::string rows = LogTable();
    if (rows.empty()) GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
    if (name.starts_with("vendrix-step-panel")) {
      // Every record the steps wrote is whole; the APB the panel stood before did not run.
      EXPECT_EQ(rows.find("None"), std::string::npos) << rows.substr(rows.size() > 200 ? rows.size() - 200 : 0);
      EXPECT_NE(rows, "[]\n");
    } else {
      EXPECT_EQ(rows, "[]\n");
    }
  }
  if (name.starts_with("vendrix-edt-changed") || name == "vendrix-edit-changed" || name.starts_with("vendrix-edm-typed") ||
      name.starts_with("vendrix-browse")) {
    for (const char *f : {"SPECIES.DBF", "SPECIES.DBT"})
      EXPECT_EQ(Slurp(work_ / f), Slurp(fs::path(VX_BIN_DIR) / "demo" / f)) << f << " changed";
  }
  // The form's question closed by the request gave no answer: the typed record is not saved.
  if (std::string(c.name) == "vendrix-form-changed") EXPECT_EQ(Slurp(work_ / "T.DBF").find("Changed"), std::string::npos);
  // Nothing written after the request: the question closed by it gave no answer.
  if (std::string(c.name).find("question") != std::string::npos && !name.starts_with("vendrix-error-question")) {
    std::string rows;
    if (!tabletest::RunDbfread("t = list(dbfread.DBF(sys.argv[1], encoding='cp437'))\nprint(len(t), t[-1]['NAME'])",
                               (work_ / "T.DBF").string(), rows))
      GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
    EXPECT_EQ(rows.substr(0, 3), "36 ") << rows;
    EXPECT_EQ(rows.find("asked"), std::string::npos) << rows;
  }
}

const EndCase kCases[] = {
    {"vendrix-start", Program::Vendrix, SIGTERM, {}},
    {"vendrix-command", Program::Vendrix, SIGTERM, {}},
    {"vendrix-interpreter", Program::Vendrix, SIGINT, {}},
    {"vendrix-interpreter-unsaved", Program::Vendrix, SIGTERM, {}},
    {"vendrix-form-changed", Program::Vendrix, SIGTERM, {}},
    {"vendrix-options", Program::Vendrix, SIGTERM, {}},
    {"vendrix-search-map", Program::Vendrix, SIGTERM, {}},
    {"vendrix-loop-typed", Program::Vendrix, SIGTERM, {}},
    {"vendrix-loop-argument", Program::Vendrix, SIGINT, {"X", "LOOP.PRF"}},
    {"vendrix-loop-error-off", Program::Vendrix, SIGTERM, {}},
    {"vendrix-loop-error-off-ctrl-c", Program::Vendrix, SIGINT, {}},
    {"vendrix-question", Program::Vendrix, SIGTERM, {}},
    {"vendrix-question-ctrl-c", Program::Vendrix, SIGINT, {}},
    {"vendrix-list-echo", Program::Vendrix, SIGTERM, {}},
    {"vendrix-list-echo-ctrl-c", Program::Vendrix, SIGINT, {}},
    {"vendrix-loop-error-ask", Program::Vendrix, SIGTERM, {}},
    {"vendrix-command-file", Program::Vendrix, SIGTERM, {}},
    {"vendrix-command-file-ctrl-c", Program::Vendrix, SIGINT, {}},
    {"vendrix-step-panel", Program::Vendrix, SIGTERM, {"X", "STEPE.PRF"}},
    {"vendrix-step-panel-ctrl-c", Program::Vendrix, SIGINT, {"X", "STEPE.PRF"}},
    {"vendrix-error-question", Program::Vendrix, SIGTERM, {}},
    {"vendrix-counter", Program::Vendrix, SIGTERM, {}},
    {"vendrix-edt-changed", Program::Vendrix, SIGTERM, {}},
    {"vendrix-edt-changed-twice", Program::Vendrix, SIGTERM, {}, "screen-1600x1200.json", 2},
    {"vendrix-edit-changed", Program::Vendrix, SIGINT, {}},
    {"vendrix-edm-typed", Program::Vendrix, SIGTERM, {}},
    {"vendrix-kbd-typed", Program::Vendrix, SIGINT, {}},
    {"vendrix-browse", Program::Vendrix, SIGTERM, {}},
    {"vendrix-error-question-ctrl-c", Program::Vendrix, SIGINT, {}},
    {"vendrix-command-file-twice", Program::Vendrix, SIGTERM, {}, "screen-1600x1200.json", 2},
    {"vendrix-counter-ctrl-c", Program::Vendrix, SIGINT, {}},
    {"vendrix-counter-twice", Program::Vendrix, SIGINT, {}, "screen-1600x1200.json", 2},
    {"vendrix-step-panel-twice", Program::Vendrix, SIGTERM, {"X", "STEPE.PRF"}, "screen-1600x1200.json", 2},
    {"vendrix-error-question-argument", Program::Vendrix, SIGINT, {"X", "ERR1.PRF"}},
    {"vendrix-error-question-run", Program::Vendrix, SIGTERM, {}},
    {"vendrix-error-question-f9", Program::Vendrix, SIGINT, {}},
    {"vendrix-edt-changed-f9", Program::Vendrix, SIGINT, {}},
    {"vendrix-kbd-typed-run", Program::Vendrix, SIGTERM, {}},
    {"vendrix-counter-f9", Program::Vendrix, SIGINT, {}},
    {"vendrix-edt-changed-argument", Program::Vendrix, SIGTERM, {"X", "E.PRF"}},
    {"vendrix-edm-typed-argument", Program::Vendrix, SIGINT, {"X", "M.PRF"}},
    {"vendrix-kbd-typed-argument", Program::Vendrix, SIGTERM, {"X", "KBD.PRF"}},
    {"vendrix-browse-argument", Program::Vendrix, SIGINT, {"X", "B.PRF"}},
    {"vendrix-counter-argument", Program::Vendrix, SIGTERM, {"X", "CNT.PRF"}},
    {"mgraph2-main", Program::MGraph2, SIGINT, {}},
    {"mgraph2-chart", Program::MGraph2, SIGTERM, {}},
    {"mgraph2-chart-format", Program::MGraph2, SIGTERM, {}},
    {"mgraph2-bad-chart-argument", Program::MGraph2, SIGTERM, {}, "screen-1280x1024.json"},
    {"mrvmap-main", Program::MrvMap, SIGINT, {}},
    {"mrvmap-options", Program::MrvMap, SIGTERM, {}},
    {"mrvmap-frame", Program::MrvMap, SIGTERM, {}},
    {"demtiler-main", Program::Demtiler, SIGTERM, {}},
    {"demtiler-open", Program::Demtiler, SIGINT, {}},
};

std::string CaseName(const ::testing::TestParamInfo<EndCase> &i) {
  std::string n = i.param.name;
  for (char &ch : n)
    if (ch == '-') ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(States, ProgramEnd, ::testing::ValuesIn(kCases), CaseName);

// The layout editor through Options' tools (its modal run survives Options' hide).
const EndCase kCasesLayoutEditor[] = {
    {"vendrix-layout", Program::Vendrix, SIGTERM, {}},
};
INSTANTIATE_TEST_SUITE_P(LayoutEditor, ProgramEnd, ::testing::ValuesIn(kCasesLayoutEditor), CaseName);
}  // namespace
