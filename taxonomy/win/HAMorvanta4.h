// The launcher of application bases: lists the bases and the templates of new bases, opens
// a base by its start program, makes new bases and adds bases found on disk.
#pragma once
#include <memory>
#include <string>

#include "platform/qt/VxForm.h"
#include "taxonomy/HAMorvanta4.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class ListWidgetPicks;
class TMemoLink;

class TVX2MRV2;
// Restore of a base from its backup: runs the restore dialog modally with the target folder
// (in: the dialog's start, out: where the base was made); returns the new folder's name, ''
// when nothing was restored. Unset: Restore stays disabled.
using OpenRestoreWindowFn = std::string (*)(TVX2MRV2 *launcher, std::string &targetFolder);
extern OpenRestoreWindowFn OpenRestoreWindowHook;
// The options window, shown modally with the launcher as owner. Unset: Options stays disabled.
extern void (*OpenOptionsWindowHook)(QWidget *owner);

class TVX2MRV2 : public TForm {
  Q_OBJECT
 public:
  explicit TVX2MRV2(QWidget *owner);
  ~TVX2MRV2() override;

  QLabel *Label1 = nullptr, *Label2 = nullptr, *Image1 = nullptr;
  QListWidget *ListBox1 = nullptr;
  QPlainTextEdit *Memo1 = nullptr;  // output of a start program, over the list while it runs
  QPushButton *BtOeffnen = nullptr, *BtSuchen = nullptr, *BtNeu = nullptr, *BtSiko = nullptr, *BtOpt = nullptr,
              *BtEnde = nullptr;

  void Oeffnen();
  void ListBox1DblClick() { Oeffnen(); }
  void Neu();
  void Suchen();
  void BtSikoClick();
  void BtOptClick();
  void Ende();
  void UpdateLauncherButtons();
  // Delete and Enter in the list; true when the key was used.
  bool ListBox1KeyDown(int key);
  // After the start screen loaded BASES.DAT: the focus, and the buttons of an empty list.
  void Shown();

  PickListBox &Entries();
  bool StartProgramRunning() const { return running_; }
  const LauncherRun &Run() const { return run_; }
  // The main screen closed the base: its work areas are gone.
  void BaseClosed();

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;

 private:
  void FormCreate();
  void PlaceControls();

  std::unique_ptr<ListWidgetPicks> picks_;
  TMemoLink *memoLink_ = nullptr;
  LauncherRun run_;
  bool running_ = false;
  bool closeAfterRun_ = false;
  bool basesSaved_ = false;
};

// Creates the launcher with the start screen as owner (not yet shown).
TForm *CreateLauncherWindow(QWidget *owner);
// The launcher behind the start screen's library button.
void InstallLauncherWindow();
