/*
 * Connects the support code's requests for dialogs, error boxes and window positions to the
 * functions that show or compute them, and disconnects them again.
 */
#include "support/win/HWhooks.h"

#include <QCoreApplication>

#include "platform/os/osenv.h"
#include "support/HSopen.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "support/win/HWChar2.h"
#include "support/win/HWDialog2.h"
#include "support/win/HWError3.h"
#include "support/win/HWOPT.h"
#include "support/win/HWREQ.h"
#include "support/win/HWpos.h"

void PostOpenerFailure(const std::string &target, int exitCode, const std::string &said) {
  QCoreApplication *app = QCoreApplication::instance();
  if (!app) return;
  // Queued, so the box opens later from the event loop in the application's thread and not inside
  // the caller. The lambda holds copies because the arguments may be gone by then.
  QMetaObject::invokeMethod(
      app, [target, exitCode, said] { ShowOpenerFailure(target, exitCode, said); }, Qt::QueuedConnection);
}

void InstallWindowHooks() {
  HWposInit();
  HWChar2Init();
  WindowOriginHook_Set(&WidgetOrigin);
  AskInputTextHook_Set(&RunInputDialog);
  ShowRequestHook_Set(&RunRequestBox);
  AskMoreOptionsHook_Set(&RunOptionDialog);
  ErrorDialogHook = &ShowErrorDialog;
  OsOpenFailedHook = &PostOpenerFailure;
}

void RemoveWindowHooks() {
  WindowOriginHook_Set(nullptr);
  AskInputTextHook_Set(nullptr);
  ShowRequestHook_Set(nullptr);
  AskMoreOptionsHook_Set(nullptr);
  ErrorDialogHook = nullptr;
  OsOpenFailedHook = nullptr;
}
