// The data-entry form window: Qt widgets made from the control layouts of the form
// core, filled from and read back into its view model.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "forms/HDForm6.h"
#include "platform/qt/VxForm.h"

class QKeyEvent;
class QListWidget;
class QShowEvent;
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
  // View model -> widgets (only: that object's alone; changedOnly: pictures of graph fields
  // are loaded again only when their file name changed), and back: TakeValues also writes
  // every control into the record buffer, before any action of the session reads it.
  void ShowValues(int only = 0, bool changedOnly = false);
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

  // Buttons of objects: memo, connection, graph and list action buttons.
  void ObjectClick(int object);
  // A list's selection changed: its action buttons follow.
  void ListSelected(int object);
  // Runs a session action between taking and showing the values.
  void Act(const std::function<void()> &action);
  bool eventFilter(QObject *watched, QEvent *e) override;
  // After a button: close when the session closed, else show the record it shows now.
  void AfterAction();
  // After a key: as AfterAction, and the focus where the session put it.
  void AfterKey();
  // Enter, Space, Ctrl+V and characters: 1 swallowed, 0 passed on, -1 no such key.
  int TypedKey(QKeyEvent *e);
  // The object whose control w is (or lies in); 0 none.
  int ObjectOf(const QWidget *w) const;
  // The focus left one control and entered another: the field checks of the session.
  void FocusMoved(QWidget *old, QWidget *now);
  // A page was shown: its first enabled input object takes the focus.
  void PageShown();
  // After a move to another record: the first page.
  void FirstPage();

  FormSession &s_;
  bool filling_ = false;              // the window itself is filling its controls
  bool enteredByPress_ = false;       // the control last given the focus was pressed into
  std::array<QWidget *, kFormSlots + 1> controls_{};
};

// The question box: caption, question (+ extra message) and a check box; 6 yes, 7 no, 2 cancel.
class TFormSub1 : public TForm {
  Q_OBJECT
 public:
  explicit TFormSub1(QWidget *owner);
  QLabel *Label1 = nullptr;           // the question
  QLabel *Label2 = nullptr;           // the text beside the check box
  QCheckBox *cb1 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;  // yes, no, cancel

 protected:
  bool FormKey(QKeyEvent *e) override;
};
int AskFormQuestion(int captionMsg, int questionMsg, int extraMsg, int checkMsg, void *owner, int &check);

// The choice list of F3: the entries in the order given (sorted by the caller); the chosen
// entry becomes the result, closing without a choice leaves it empty.
class TSearchDB : public TForm {
  Q_OBJECT
 public:
  TSearchDB(QWidget *owner, std::string &result);
  QListWidget *ListBox1 = nullptr;
  QPushButton *Button1 = nullptr;     // choose
  QPushButton *Button2 = nullptr;     // close
  void Button1Click();
  void Button2Click();

 protected:
  void showEvent(QShowEvent *e) override;
  bool FormKey(QKeyEvent *e) override;

 private:
  std::string &result_;
};
// Shows the entries centred on the active form window; the chosen entry or "".
std::string ShowChoiceEntries(const std::vector<std::string> &entries, void *owner);

// Connects the form core to this window (FormWindowHook) and to the screen size.
void InstallFormWindowHooks();
