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
  // Its end is the program's end, whatever other window is still up.
  QObject::connect(form, &QObject::destroyed, qApp, [] { QCoreApplication::exit(0); });
  // Ctrl+C or a termination request close the window, which cancels a running job.
  CloseOnEndSignals(form);
  form->show();
  return QApplication::exec();
}
