// demtiler: converts GTOPO30 elevation tiles into the map's elevation tiles. One window,
// fixed English texts, no settings and no command line; the program ends when the
// window closes.
#include <QApplication>
#include <QObject>
#include <QTimer>
#include <csignal>

#include "demtiler/win/DTForm1.h"
#include "support/HSstr1.h"

namespace {
volatile std::sig_atomic_t endRequested = 0;
void RequestEnd(int) { endRequested = 1; }
}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  StrLibInit();  // the start folder, the second place where an input is looked for
  auto *form = new TForm1(nullptr);
  form->SetCloseAction(CloseAction::Free);
  QObject::connect(form, &QObject::destroyed, &app, &QCoreApplication::quit);
  // Ctrl+C or a termination request close the window, which cancels a running job.
  std::signal(SIGINT, RequestEnd);
  std::signal(SIGTERM, RequestEnd);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, form, [form] {
    if (endRequested) form->Close();
  });
  poll.start(200);
  form->show();
  return app.exec();
}
