// Program-running window: tells the user a program runs and offers to stop it. The creator
// puts the program's name into LabPrgName, shows it without waiting and closes it at the end.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/qt/VxForm.h"

class LabelHost;

class QLabel;

class TSmLabel : public TForm {
  Q_OBJECT
 public:
  explicit TSmLabel(QWidget *owner);
  ~TSmLabel() override;

  QLabel *Label1;      // the message; "User Break !" once the user asked to stop
  QLabel *LabPrgName;  // the program's name
  QPushButton *Button1;

  // Shows "User Break !" and sets ProgramBreakRequested; the window stays open.
  void Button1Click();

  // Label1 as programs reach it (LAB.TOC): the host puts this into a symbol before it runs
  // a program, so that the program's next JNEOF sees the user's break.
  int32_t LabelRef() const;

 protected:
  // The window system's close (Alt+F4, the frame) is the Cancel button: the run is asked to
  // stop and the window stays until its creator closes it.
  void closeEvent(QCloseEvent *e) override;

 private:
  std::unique_ptr<LabelHost> labelHost_;
};
