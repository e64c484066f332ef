// MGraph2 after its application object exists.
#include "programs/mgraph2/MGraph2Program.h"

#include <QApplication>
#include <QPointer>
#include <string>
#include <vector>

#include "chartapp/ClusterRun.h"
#include "chartapp/WmfList.h"
#include "chartapp/win/MGMain.h"
#include "chartapp/win/PSvg.h"
#include "charts/win/ChartWindows.h"
#include "platform/qt/VxEndSignal.h"
#include "support/HSTxt4.h"
#include "support/HSstr1.h"
#include "support/win/HWCount3.h"
#include "support/win/HWMsgBox.h"
#include "support/win/HWhooks.h"

int RunMGraph2(const std::vector<std::string> &args) {
  CatchEndSignals();  // a termination request during the start checks is not lost
  StrLibInit();  // the start folder is the current folder at this moment
  const MsgBoxHookFn headlessBox = MsgBoxHook;
  InstallWindowHooks();
  if (MsgBoxHook == headlessBox) MsgBoxHook = ShowWindowMsgBox;
  StartCountHook_Set(&RunCountWindow);  // progress of long writes (every page of a drawing)
  InstallChartWindows();  // the chart kinds of charts/win and their format dialogs
  InstallClusterRun();        // kind 12: distances and merge list before the dendrogram
  InstallSvgWindow();         // chart kind 32
  InstallWmfLister();         // chart kind 34
  QApplication::setApplicationName(QStringLiteral("M/Graph"));
  QApplication::setApplicationDisplayName(QStringLiteral("M/Graph"));

  QPointer<Tpmainmenu> mainWindow = new Tpmainmenu(nullptr, args);
  if (mainWindow->StartError() != 0) {
    delete mainWindow.data();
    return 1;
  }
  mainWindow->SetCloseAction(CloseAction::Free);
  // Ctrl+C or a termination request close the main window, which saves as the exit button.
  return RunMainWindow(mainWindow);
}
