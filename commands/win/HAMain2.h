// The start screen of the database program: runs the start sequence when it is created,
// opens the command window, the launcher and the interpreter/editor window, switches the
// language and ends the program through the exit procedure.
#pragma once
#include <string>

#include "platform/qt/VxForm.h"

class QFrame;
class QLabel;

class TVX2Base : public TForm {
  Q_OBJECT
 public:
  explicit TVX2Base(QWidget *owner = nullptr);
  ~TVX2Base() override;

  QLabel *Label1 = nullptr;  // product line
  QLabel *Label2 = nullptr;  // maker's line with the version
  QLabel *Label3 = nullptr;  // start-error text, hidden until a start error
  QFrame *Bevel1 = nullptr;
  QLabel *Image2 = nullptr;  // logo
  QLabel *ImGer = nullptr, *ImEng = nullptr, *ImSpa = nullptr;  // tags 1, 2, 3
  QLabel *lbNet = nullptr;
  QPushButton *BT_CL = nullptr, *BT_MRV = nullptr, *BT_IDE = nullptr, *BT_QUIT = nullptr;

  // The start-error number of the start sequence (0 = started).
  int StartError() const { return startError_; }

  void BT_CLClick();
  void BT_MRVClick();
  void BT_IDEClick();
  void BT_QUITClick();
  void BBgerClick(QObject *sender);
  void lbNetClick();

 protected:
  void FormClose(CloseAction &action) override;
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *obj, QEvent *ev) override;

 private:
  void FormCreate();
  void FormShow();
  void SetStartedCaptions();
  void PlaceButtons();
  // Hides and disables the start screen while the window opened from it is shown.
  void OpenChained(TForm *window);

  int startError_ = 0;
};

// The windows the start screen opens, installed by the modules that build them; a
// button whose window is not installed stays disabled.
using ShellWindowFn = TForm *(*)(QWidget *owner);
extern ShellWindowFn CreateCommandWindowHook;  // BT_CL: the command window
extern ShellWindowFn CreateLauncherHook;       // BT_MRV: the launcher of application bases
// BT_IDE: the interpreter/editor window, handed the pending program.
using IdeWindowFn = TForm *(*)(QWidget *owner, const std::string &pendingProgram);
extern IdeWindowFn CreateIdeWindowHook;
// The font dialog of the first start, shown modally (nothing when not installed).
extern void (*FirstStartFontDialogHook)(QWidget *owner);
// The launcher after BASES.DAT was loaded: its own list-box and button handling.
extern void (*LauncherShownHook)(TForm *launcher);

// Puts the routines of the forms, the launcher and the text converter into the table
// of start checks (the start screen does it before its start sequence).
void InstallStartChecks();
