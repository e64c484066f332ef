// Error dialog: names the cause of the error on the stack and lists the whole
// chain on request.
#pragma once
#include <cstdint>
#include <string>

#include "platform/qt/VxForm.h"
#include "support/HWpos.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

class TErrorMes : public TForm {
  Q_OBJECT
 public:
  explicit TErrorMes(QWidget *owner);

  QLabel *Label1;  // heading
  QLabel *Fehler;  // label of the message line
  QLabel *Label2;  // message text
  QLabel *Zusatz;  // label of the extra line
  QLabel *Label3;  // extra text
  QPushButton *OKBut;
  QPushButton *DetailBut;
  QCheckBox *cb1;
  QPlainTextEdit *DetailTxt;
  QPushButton *CloseBut;
  QPushButton *BtZW;

  void FormCreate();
  void Position();
  void CallError(const std::string &message, const std::string &extra, bool infoStyle);
  void DetailButClick();
  void DetailLayout();
  void OKButClick();
  void BtZWClick();
  void cb1Click();

 protected:
  bool FormKey(QKeyEvent *e) override;
  void TypedOn() override;
};

// The map program's build: fixed control positions instead of the placement by font size.
extern bool ErrorDialogFixedLayout;

// Shows the dialog modally with the cause's text and extra text; frees it afterwards.
void ShowErrorDialog(WindowHandle owner, const std::string &message, const std::string &extra, bool infoStyle);
