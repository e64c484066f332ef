// The layout editor's window: the form window in design mode with dragging, the
// highlight of the selected object and the object property box beside it.
#pragma once
#include <functional>

#include "forms/HDForm6edit.h"
#include "forms/win/HDForm6.h"

class QLabel;
class QLineEdit;
class TClickLabel;

// The property box of the selected object; its fields are the editor's ObjectProperties.
class TEdFormHelp : public TForm {
  Q_OBJECT
 public:
  TEdFormHelp(QWidget *owner, ObjectProperties &props);
  ~TEdFormHelp() override;
  QLabel *Label1 = nullptr;                // object title
  QLabel *Labels[15] = {};                 // Labels[2] .. Labels[14]: field names
  QLineEdit *mePL = nullptr, *mePO = nullptr, *meBR = nullptr, *meHO = nullptr;  // 0..9999
  QLineEdit *meFO = nullptr, *meFS = nullptr;                                    // 0..99
  QLineEdit *mePage = nullptr;             // 1..16
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
  TClickLabel *Label9 = nullptr;           // colour sample
  QPushButton *BtOK = nullptr, *BtDel = nullptr;

  // Shows the editor's properties.
  void Fill();
  void BtOKClick();
  void BtDelClick();
  void Label9Click();
  // Runs when OK or Delete handed a result back (the owner applies it).
  std::function<void()> onResult;

 protected:
  bool FormKey(QKeyEvent *e) override;

 private:
  void Take();
  ObjectProperties &p_;
  bool filling_ = false;
};

class TLayoutEdit : public TDBEdit {
  Q_OBJECT
 public:
  TLayoutEdit(QWidget *owner, LayoutEditor &editor);
  ~TLayoutEdit() override;
  LayoutEditor &Editor() { return ed_; }
  TEdFormHelp *PropertyBox() const { return box_; }

  // Mouse down on an object's control: selects it (a drag may follow).
  void SelectObject(int object);
  // Property box result: apply or delete.
  void ApplyProperties();
  // The control of object n at its place, on its page, in its look.
  void Replace(int object);
  void ApplyLook(int object);

 protected:
  bool FormKey(QKeyEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void ShowPropertyBox();
  void DropAt(QPoint inWindow);
  QWidget *PageWidget(int page) const;
  LayoutEditor &ed_;
  TEdFormHelp *box_ = nullptr;
  int pressed_ = 0;
  QPoint pressAt_;
  bool dragging_ = false;
};

// Sets LayoutEditorWindowHook.
void InstallLayoutEditorHooks();
