// demtiler after its application object exists.
#include "programs/demtiler/DemtilerProgram.h"

#include <QApplication>
#include <QObject>

#include "demtiler/win/DTForm1.h"
#include "platform/qt/VxEndSignal.h"
#include "support/HSstr1.h"

int RunDemtiler() {
  CatchEndSignals();  // a termination request during the start checks is not lost
  StrLibInit();  // the start folder, the second place where an input is looked for
  auto *form = new TForm1(nullptr);
  form->SetCloseAction(CloseAction::Free);
  // Ctrl+C or a termination request close the window, which cancels a running job.
  return RunMainWindow(form);
}
