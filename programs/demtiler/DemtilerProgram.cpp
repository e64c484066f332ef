// demtiler after its application object exists.
#include "programs/demtiler/DemtilerProgram.h"

#include <QApplication>
#include <QObject>

#include "demtiler/win/DTForm1.h"
#include "platform/qt/VxEndSignal.h"
#include "support/HSmesKeep.h"
#include "support/HSstr1.h"

namespace {
// demtiler reads no message file and its texts are fixed English. The one shared text its
// window shows, the notice of typed characters an edit did not take, gets its words here.
void GiveSharedTexts() {
  const auto texts = SaveMessageTable();
  texts->system[2015] = "Characters missing from code page Windows-1252 were not taken:";
  RestoreMessageTable(*texts);
}
}  // namespace

int RunDemtiler() {
  CatchEndSignals();  // a termination request during the start checks is not lost
  StrLibInit();  // the start folder, the second place where an input is looked for
  GiveSharedTexts();
  auto *form = new TForm1(nullptr);
  form->SetCloseAction(CloseAction::Free);
  // Ctrl+C or a termination request close the window, which cancels a running job.
  return RunMainWindow(form);
}
