// The program status window of a run: the interpreter's flags, the current record, file,
// output target, statement and speed. Esc breaks the run, Space switches to single steps;
// in single steps the step panel opens before each statement.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/VxForm.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class TTimer;
struct HProgram;
struct ProgramRun;
class TPrgSub;

constexpr int kWatchListSize = 64;

class THProgram : public TForm {
  Q_OBJECT
 public:
  // Without prog the window makes and owns the run state; with it, it only shows it.
  explicit THProgram(QWidget *owner, HProgram *prog = nullptr);
  ~THProgram() override;

  QCheckBox *cbEqual = nullptr, *cbAbove = nullptr, *cbBelow = nullptr, *cbFound = nullptr, *cbEOF = nullptr;
  QLineEdit *EdRecord = nullptr, *EdFile = nullptr, *EdTarget = nullptr, *EdLine = nullptr;
  QLabel *SpeedLabel = nullptr;
  QProgressBar *PBar = nullptr;
  QFrame *canbut = nullptr;
  TTimer *Timer1 = nullptr;
  TPrgSub *StepPanel = nullptr;

  // Names watched in the listing; an entry may be empty (a removed name). A window lives for
  // one run, so the list starts empty with every run.
  std::array<std::string, kWatchListSize> WatchList;
  int WatchCount = 0;

  HProgram &Prog() { return *prog_; }
  bool Running() const;

  void Timer1Timer();
  // Status display, listing and step panel before a statement.
  void ShowTraceStep(ProgramRun &run);
  // A name from the step panel: removed when watched, else added while entries are left.
  void ToggleWatch(const std::string &name);

  // The window that shows prog, nullptr when none does.
  static THProgram *ForProgram(const HProgram &prog);

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;

 private:
  void ShowStatus(ProgramRun &run);
  void Step(ProgramRun &run);

  std::unique_ptr<HProgram> own_;
  HProgram *prog_;
};

// The step panel: Step, Go or Halt, a name to watch and the four trace flags.
class TPrgSub : public TForm {
  Q_OBJECT
 public:
  explicit TPrgSub(QWidget *owner);

  QLineEdit *EdVar = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;  // Step, Go, Halt
  QCheckBox *cbEcho = nullptr, *cbStatus = nullptr, *cbProgram = nullptr, *cbStep = nullptr;

  THProgram *Window = nullptr;
  bool *Echo = nullptr, *Status = nullptr, *Listing = nullptr, *Stepping = nullptr;
  int32_t *Action = nullptr;  // 1 Step, 2 Go, 3 Halt
  std::string *VarName = nullptr;

  // Sets the action and closes the panel.
  void Choose(int32_t action);
  void SyncBoxes();

 protected:
  void keyPressEvent(QKeyEvent *e) override;
  bool eventFilter(QObject *obj, QEvent *ev) override;
  void FormClose(CloseAction &action) override;

 private:
  void BoxClicked(QCheckBox *box);
  void TakeName();
  bool closing_ = false;
};

void ConfigureStepPanel(TPrgSub *panel, int32_t &action, THProgram *window, bool &echo, bool &status,
                        bool &listing, bool &step, std::string &varName);

// The listing lines before a statement: each watched name with its symbol's text, then the
// statement with its operands (and the values MOV, PUT, MMOV, MPUT and CMP work on).
std::vector<std::string> TraceListingLines(ProgramRun &run, const std::array<std::string, kWatchListSize> &watch,
                                           int watchCount);

// Program runs of the whole program get their status window: the core's hooks.
void InstallProgramWindowHooks();
void RemoveProgramWindowHooks();
