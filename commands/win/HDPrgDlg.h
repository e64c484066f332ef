// The four dialogs that running programs show (option boxes, choice list, ordered check
// list, record check list) and the pickers, each over the core's model of commands/HDPrgAsk.
// Every dialog closes with OK as its modal result, Cancel included, and frees itself; the
// caller tells OK from Cancel by the flag it bound.
#pragma once
#include <array>
#include <cstdint>

#include "commands/HDPrgAsk.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

// Minimum size of the choice list: a third of the screen, fixed at first use.
extern int32_t ChoiceListMinWidth;
extern int32_t ChoiceListMinHeight;
// Geometry of the record list when it last closed (-1 until then).
extern int32_t RecListLeft, RecListTop, RecListWidth, RecListHeight;

class TPrgOptions : public TForm {
  Q_OBJECT
 public:
  explicit TPrgOptions(QWidget *owner);

  std::array<QCheckBox *, kOptionBoxMax> Boxes{};  // nil when not created
  QPushButton *BtOK;
  QPushButton *BtCancel;

  // Lays the dialog out over the model and creates its boxes; ok receives the OK flag.
  void BuildOptionBoxes(OptionDialogModel &model, bool &ok);
  void BtOKClick();
  void BtCancelClick();

 protected:
  void FormClose(CloseAction &action) override;

 private:
  void BoxClicked(int32_t box, bool ticked);
  void ShowTicks();
  OptionDialogModel *model_ = nullptr;
  bool *ok_ = nullptr;
};

class TPrgList : public TForm {
  Q_OBJECT
 public:
  explicit TPrgList(QWidget *owner);

  QListWidget *ListBox1;
  QPushButton *BtOK;
  QPushButton *BtCancel;

  void SetupChoiceList(ChoiceListModel &model);
  void LayoutChoiceButtons();
  void BtOKClick();
  void BtCancelClick();

 protected:
  void resizeEvent(QResizeEvent *e) override;
  bool FormKey(QKeyEvent *e) override;

 private:
  ChoiceListModel *model_ = nullptr;
};

class TListObjekt : public TForm {
  Q_OBJECT
 public:
  explicit TListObjekt(QWidget *owner);

  QLabel *Label1;
  QListWidget *CBL;
  QFrame *BvUp;
  QFrame *BvDn;
  QToolButton *BtUp;
  QToolButton *BtDn;
  QPushButton *BtOK;
  QPushButton *BtAbbr;

  // Fills the list from the model (texts, ticks, the selected line) and binds the OK flag.
  void Fill(OptionListModel &model, bool &ok);
  void CBLClick();  // arrow states
  void BtUpClick();
  void BtDnClick();
  void BtOKClick();
  void BtAbbrClick();

 protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *obj, QEvent *ev) override;

 private:
  void CBLClickCheck(QListWidgetItem *item);
  void ShowLines();
  OptionListModel *model_ = nullptr;
  bool *ok_ = nullptr;
  bool filling_ = false;
};

class TRecList : public TForm {
  Q_OBJECT
 public:
  explicit TRecList(QWidget *owner);

  QListWidget *CBL;
  QPushButton *Button1;  // OK
  QPushButton *Button2;  // cancel

  void Fill(RecordListModel &model, bool &ok);
  void FormResize();
  void Button1Click();
  void Button2Click();

 protected:
  void resizeEvent(QResizeEvent *e) override;
  void FormClose(CloseAction &action) override;

 private:
  RecordListModel *model_ = nullptr;
  bool *ok_ = nullptr;
  bool filling_ = false;
};

// Sets the core's program dialog hooks (and the style-sheet editor's family boxes) to these
// windows; Remove restores the headless ones.
void InstallProgramDialogHooks();
void RemoveProgramDialogHooks();
