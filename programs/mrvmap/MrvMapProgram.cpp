// MRVMap after its application object exists.
#include "programs/mrvmap/MrvMapProgram.h"

#include <QApplication>
#include <QPointer>

#include "map/win/MP_edt.h"
#include "map/win/MP_start.h"
#include "map/win/MP_vec.h"
#include "platform/qt/VxEndSignal.h"
#include "platform/qt/VxScreen.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/HWError3.h"
#include "support/win/HWFileHooks.h"
#include "support/win/HWMsgBox.h"
#include "support/win/HWhooks.h"

int RunMrvMap() {
  CatchEndSignals();  // a termination request during the start is not lost
  StrLibInit();
  const MsgBoxHookFn headlessBox = MsgBoxHook;
  InstallWindowHooks();
  if (MsgBoxHook == headlessBox) MsgBoxHook = ShowWindowMsgBox;
  InstallMapBusyCursor();
  InstallMapObjectExport();
  InstallObjectTypeProperties();
  InstallFileSelectHooks();  // the folder pickers of the options and of data not found
  ErrorDialogFixedLayout = true;  // the map program's build of the error dialog
  QApplication::setApplicationName(QStringLiteral("M/Map"));
  QApplication::setApplicationDisplayName(QStringLiteral("M/Map"));

  MapStartEnv env;
  env.programFolder = ProgramFolder();
  env.screenWidth = ScreenWidth();
  env.screenHeight = ScreenHeight();
  QPointer<TAllMap> mapWindow = new TAllMap(nullptr, env);
  if (mapWindow->StartError() != 0) {
    const int rc = mapWindow->StartError();
    delete mapWindow.data();
    return rc;
  }
  mapWindow->SetCloseAction(CloseAction::Free);
  return RunMainWindow(mapWindow);
}
