// Option dialog: a text, one edit field and two check boxes.
#pragma once
#include <cstdint>
#include <string>

#include "platform/qt/VxForm.h"
#include "support/HWpos.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TMoreOpt : public TForm {
  Q_OBJECT
 public:
  explicit TMoreOpt(QWidget *owner);

  QLabel *Label1;
  QLabel *Label2;
  QLineEdit *Edit1;
  QCheckBox *CheckBox1;
  QCheckBox *CheckBox2;
  QPushButton *BtOK;
  QPushButton *BtAbbr;

  // Targets for the answers, owned by the caller and needed until the dialog closes. A null one is
  // skipped.
  std::string *EditVar = nullptr;
  // Applied when OK stores the text, on top of the fixed limit of 255; 0 stores an empty text.
  int32_t EditMax = 255;
  bool *FirstVar = nullptr;
  bool *SecondVar = nullptr;
  bool *ResultVar = nullptr;

  // Writes the answers before setting the modal result that ends the dialog.
  void BtOKClick();
  void BtAbbrClick();
};

// The window behind AskMoreOptions.
bool RunOptionDialog(int32_t captionMsg, int32_t textMsg, int32_t editLabelMsg, int32_t checkBoxMsg,
                     std::string &editText, int32_t editMax, bool &firstCheck, bool &secondCheck,
                     WindowHandle owner);
