// The data-entry form window: Qt widgets made from the control layouts of the form
// core, filled from and read back into its view model.
#pragma once
#include <array>

#include "forms/HDForm6.h"
#include "platform/qt/VxForm.h"

class QKeyEvent;
class QCheckBox;
class QLabel;
class QTabWidget;
class QWidget;

class TDBEdit : public TForm {
  Q_OBJECT
 public:
  TDBEdit(QWidget *owner, FormSession &session);
  ~TDBEdit() override;

  QTabWidget *PC = nullptr;           // tag 1
  QPushButton *BtSp = nullptr;        // tag 2: Save / Search
  QPushButton *BtAb = nullptr;        // tag 3: Cancel
  QPushButton *BtBw = nullptr;        // tag 4: Back
  QPushButton *BtFw = nullptr;        // tag 5: Next
  QPushButton *BtEdit = nullptr;      // always hidden
  QLabel *Label1 = nullptr;           // help line
  QLabel *Label2 = nullptr;           // breadcrumb headline

  FormSession &Session() { return s_; }
  // The widget of object n, nullptr when it has none.
  QWidget *ObjectControl(int n) const { return controls_[static_cast<size_t>(n)]; }
  // View model -> widgets, and back.
  void ShowValues();
  void TakeValues();

  void BtSpClick();
  void BtAbClick();
  // Back (true) or Next.
  void MoveClick(bool back);
  // Save, Cancel, Back, Next and the caption as the session has them.
  void SyncButtons();

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;

 private:
  void BuildPages();
  QWidget *MakeObjectControl(const FormControlSpec &spec, QWidget *page);

  // After a button: close when the session closed, else show the record it shows now.
  void AfterAction();

  FormSession &s_;
  bool filling_ = false;              // the window itself is filling its controls
  std::array<QWidget *, kFormSlots + 1> controls_{};
};

// The question box: caption, question (+ extra message) and a check box; 6 yes, 7 no, 2 cancel.
class TFormSub1 : public TForm {
  Q_OBJECT
 public:
  explicit TFormSub1(QWidget *owner);
  QLabel *Label1 = nullptr;           // the question
  QCheckBox *Label2 = nullptr;        // the check box
  QPushButton *BtYes = nullptr, *BtNo = nullptr, *BtCancel = nullptr;
};
int AskFormQuestion(int captionMsg, int questionMsg, int extraMsg, int checkMsg, void *owner, int &check);

// Connects the form core to this window (FormWindowHook) and to the screen size.
void InstallFormWindowHooks();
