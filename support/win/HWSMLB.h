// Program-running window: tells the user a program runs and offers to stop it. The creator
// puts the program's name into LabPrgName, shows it without waiting and closes it at the end.
#pragma once
#include "platform/qt/VxForm.h"

class QLabel;

class TSmLabel : public TForm {
  Q_OBJECT
 public:
  explicit TSmLabel(QWidget *owner);

  QLabel *Label1;      // the message; "User Break !" once the user asked to stop
  QLabel *LabPrgName;  // the program's name
  QPushButton *Button1;

  // Shows "User Break !" and sets ProgramBreakRequested; the window stays open.
  void Button1Click();
};
