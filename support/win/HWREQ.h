// Request box: a text of up to several lines, up to four answer buttons and a check box.
#pragma once
#include <cstdint>
#include <string>

#include "platform/qt/VxForm.h"
#include "support/HWpos.h"

class QCheckBox;
class QLabel;

class TMYREQ : public TForm {
  Q_OBJECT
 public:
  explicit TMYREQ(QWidget *owner);

  QLabel *Label1;  // the text
  QPushButton *BtOK;
  QPushButton *BtYes;
  QPushButton *BtNo;
  QPushButton *BtEsc;
  QCheckBox *CheckBox1;
  QLabel *Label2;  // the check box's text

  int32_t *AnswerVar = nullptr;
  int32_t *TickedVar = nullptr;

  void ButtonClick(QPushButton *b);

 protected:
  bool FormKey(QKeyEvent *e) override;
};

// The window behind ShowRequest.
void RunRequestBox(WindowHandle owner, const std::string &caption, const std::string &text, int32_t buttonMask,
                   int32_t &answer, int32_t &ticked);
