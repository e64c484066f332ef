// The connected-records panel: the connections of a form's record in a list, with a search
// box that adds through the record selection, buttons to append, edit, remove and open,
// and in picture mode a preview of the picture a line names.
#pragma once
#include <string>

#include "forms/HDConnect4.h"
#include "platform/qt/VxForm.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QResizeEvent;
class QShowEvent;
class TImage;

class THConnect3 : public TForm {
  Q_OBJECT
 public:
  THConnect3(QWidget *owner, ConnectionPanel &panel);

  QLineEdit *Edit1 = nullptr;
  QListWidget *ListBox1 = nullptr;
  TImage *Image = nullptr;
  QLabel *GLabel = nullptr, *Grlabel = nullptr, *GrLabel2 = nullptr;
  QPushButton *BtNeu = nullptr, *BtEdit = nullptr, *BtEras = nullptr, *BtEnde = nullptr, *BtExec = nullptr;
  QWidget *Panel1 = nullptr;
  QPlainTextEdit *Memo1 = nullptr;

  // Steps 4-10 of the set-up; false when an error was shown and the panel is not to be shown.
  bool Setup();

  void Edit1Change();
  void BtNeuClick();
  void BtEditClick();
  void BtErasClick();
  void BtExecClick();
  void ListBox1Click();
  // The picture of the selected line (picture mode).
  void Preview();

 protected:
  bool FormKey(QKeyEvent *e) override;
  void showEvent(QShowEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  void FormClose(CloseAction &action) override;

 private:
  void LayOut();
  void ShowLines();
  // After an add or a remove: the buttons that follow the line count.
  void AfterCountChange();
  ConnectionPanel &p_;
  bool setupDone_ = false;
  bool guard_ = false;
  int lastWidth_ = 0;
  std::string shownLine_;
};

// Sets ConnectionPanelHook and ConnectionSelectHook.
void InstallConnectionPanel();
