// The small dialog that asks for the type and the name of a new style-sheet format.
#pragma once
#include <string>

#include "platform/qt/VxForm.h"

class QLabel;
class QLineEdit;
class QRadioButton;

class TRTFSub : public TForm {
  Q_OBJECT
 public:
  explicit TRTFSub(QWidget *owner);

  QRadioButton *rbAbsatz;
  QRadioButton *rbZeichen;
  QLabel *Label1;
  QLineEdit *Edit1;
  QPushButton *Button1;
  QPushButton *Button2;

  int *TypeVar = nullptr;
  std::string *NameVar = nullptr;

  void Button1Click();
  void Button2Click();
};

// Shows the dialog centred on the owner. type: 1 paragraph, 2 character; 0 and an empty
// name when cancelled.
void AskNewStyleFormat(QWidget *owner, int &type, std::string &name);
