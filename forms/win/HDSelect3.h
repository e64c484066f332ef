// The record selection dialog: shows the lines of a selection model and forwards typing,
// clicks and keys to it.
#pragma once
#include <string>

#include "forms/HDSelect3.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class THSelect : public TForm {
  Q_OBJECT
 public:
  // placement: 1 right edge on the owner's right edge, 2 left edge on it, 3 centred on the
  // screen, 4 right edge on the screen's, 5 centred on the owner, 6 where the last dialog was.
  THSelect(QWidget *owner, SelectionModel &model, int placement);
  QLineEdit *Edit1 = nullptr;
  QLabel *Label1 = nullptr;
  QLineEdit *EditSuchText = nullptr;
  QCheckBox *cbstrict = nullptr;
  QListWidget *ListBox1 = nullptr;
  QListWidget *ListBox2 = nullptr;
  QCheckBox *cbx = nullptr, *cbxabund = nullptr, *cbxabc = nullptr;
  QPushButton *Btdel = nullptr, *BtOK = nullptr, *BtNeu = nullptr, *BtAbbr = nullptr;

  void Edit1Change();
  void EditSuchTextChange(bool leaving);
  void ListClick(bool recent);
  void Choose(bool recent);
  void BtOKClick();
  void BtNeuClick();
  void BtAbbrClick();
  void RecentBoxClick(bool rebuild);
  void BtdelClick();
  void ShowLineHint(QListWidget *list);

 protected:
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;

 private:
  void ShowLines();
  void ShowRecent();
  void Place(QWidget *owner);

  SelectionModel &model_;
  QVBoxLayout *box_ = nullptr;
  QHBoxLayout *recentRow_ = nullptr;
  int placement_ = 1;
  int ownerWidth_ = 0;
  bool typing_ = false;
  bool boxGuard_ = false;
};

// Shows the dialog of a model modally over owner (the active modal window when none).
void ShowSelectWindow(SelectionModel &model, void *owner);
// The height, place and width share that dialogs remember for later openings, back to their
// start (as in a new run).
void ForgetSelectWindowPlaces();
// Sets the selection hooks of the form runtime and the engine to this dialog.
void InstallSelectWindowHooks();
