// demtiler: converts GTOPO30 elevation tiles into the map's elevation tiles. One window,
// fixed English texts, no settings and no command line; the program ends when the
// window closes.
#include <QApplication>
#include <QObject>

#include "demtiler/win/DTForm1.h"
#include "platform/qt/VxEndSignal.h"
#include "support/HSstr1.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  CatchEndSignals();  // a termination request during the start checks is not lost
  StrLibInit();  // the start folder, the second place where an input is looked for
  auto *form = new TForm1(nullptr);
  form->SetCloseAction(CloseAction::Free);
  QObject::connect(form, &QObject::destroyed, &app, &QCoreApplication::quit);
  // Ctrl+C or a termination request close the window, which cancels a running job.
  CloseOnEndSignals(form);
  form->show();
  return app.exec();
}
