// The new-table window (TMRV9): folder, name and aliases of an empty table of an application
// base, which then opens in the structure editor.
#pragma once
#include <string>

#include "platform/qt/VxForm.h"

class QLabel;
class QLineEdit;

class TMRV9 : public TForm {
  Q_OBJECT
 public:
  explicit TMRV9(QWidget *owner);

  QLabel *Label1 = nullptr, *Lb2 = nullptr, *Lb3 = nullptr, *Lb4 = nullptr, *Lb5 = nullptr;
  QLineEdit *Edit1 = nullptr, *Ed1 = nullptr, *Ed2 = nullptr, *Ed3 = nullptr, *Ed4 = nullptr;
  QPushButton *Bt1 = nullptr, *BtGo = nullptr, *BtExit = nullptr;

  void Bt1Click();
  void Ed1Exit();
  void BtGoClick();
  void UpdateStates();

  // The folder of the last table made in this run of the program.
  static std::string &RememberedFolder();

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private:
  void FormCreate();
};
