// The interpreter/editor window: programs (.PRF) are written, saved, compiled and run here,
// with compile errors and the program's output below the editor and its status window
// beside it. While it is open, program runs show their window and may be stepped through.
#pragma once
#include <QPointer>
#include <cstdint>
#include <string>

#include "platform/qt/VxForm.h"

class QDialog;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class THProgram;
class TTimer;
class ListWidgetPicks;

constexpr const char *kIdePickFile = "VDX2IDE.PCK";
constexpr const char *kIdeFolderPickFile = "IDEPATH.PCK";

class TVDXIDE : public TForm {
  Q_OBJECT
 public:
  explicit TVDXIDE(QWidget *owner);
  ~TVDXIDE() override;

  QPushButton *BtLoad = nullptr, *BtSave = nullptr, *BtNew = nullptr, *BtPick = nullptr, *BtCompile = nullptr,
              *BtRun = nullptr, *BtEdit = nullptr, *BtQuit = nullptr;
  QPlainTextEdit *MemPrg = nullptr;  // the program
  QPlainTextEdit *MemOut = nullptr;  // compile errors and the program's output
  QWidget *StatusBar = nullptr;
  QLabel *Panels[2] = {};
  QFrame *Panel1 = nullptr;  // the pick panel
  QListWidget *PickBox = nullptr;
  QPushButton *BtPlOK = nullptr, *BtSuchen = nullptr, *BtPlAbbr = nullptr;
  TTimer *Timer1 = nullptr;
  QDialog *FindDialog1 = nullptr;  // made on first use

  std::string CurrentFile;
  uint8_t CompileState = 0;  // 0 not compiled, 1 compiled, 2 compile errors
  QPointer<THProgram> ProgramWindow;
  int32_t ProgramWidth = 0;
  int32_t ButtonWidth = 0;
  int32_t CtrlQState = 0;
  std::string InterpreterTitle;
  std::string PreviousFile;
  std::string PendingProgram;

  void ChangeToSourceFolder(std::string &folder);
  void ClearEditor();
  void CreateProgramWindow();
  void ShowProgramWindow();
  void HideOutput();
  void ShowEditorStatus();
  // False when the user cancelled, chose no name or the file could not be written.
  bool SaveProgram(bool ask);
  void LoadProgram(const std::string &name);

  void BtLoadClick();
  void BtSaveClick();
  void BtNewClick();
  void BtPickClick();
  void BtCompileClick();
  void BtRunClick();
  void BtEditClick();
  void PickOk();
  void F6Switch();
  void FormResize();
  void Timer1Timer();
  // Searches after the selection; false (and the find dialog closed) when nothing is found.
  bool FindDialog1Find(const std::string &what, bool matchCase, bool wholeWord);
  bool Running() const { return running_; }

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;
  bool eventFilter(QObject *obj, QEvent *ev) override;
  void resizeEvent(QResizeEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private:
  void FormCreate();
  bool EditorKey(QKeyEvent *e);
  void AddPick(const std::string &name);
  void CloseProgramWindow();
  void SetEditorText(const std::string &text);
  void ApplyIdeFont(QWidget *w);

  ListWidgetPicks *picks_ = nullptr;
  bool running_ = false;
  bool closeAfterRun_ = false;  // closed during a run
  bool shownOnce_ = false;
  bool settingText_ = false;
};

// Pixels kept free right of the editor while the program window is shown.
extern int32_t IdeRightReserve;
// The text last entered in the Load prompt.
extern std::string LastLoadMask;

// Creates the window with the start screen as owner; pendingProgram is loaded and run once
// the window is up.
TForm *CreateIdeWindow(QWidget *owner, const std::string &pendingProgram);
