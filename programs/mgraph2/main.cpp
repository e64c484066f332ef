// MGraph2: the chart and statistics program. Its main window lists the recent chart data
// files and runs their charts; the program ends when that window closes.
#include <QApplication>
#include <QPointer>
#include <string>
#include <vector>

#include "chartapp/ClusterRun.h"
#include "chartapp/WmfList.h"
#include "chartapp/win/MGMain.h"
#include "chartapp/win/PSvg.h"
#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/PChart3b.h"
#include "charts/win/PCurve4.h"
#include "charts/win/PPoly2.h"
#include "charts/win/PDia2.h"
#include "charts/win/PBar3.h"
#include "charts/win/MvqTable3.h"
#include "charts/win/PVec2.h"
#include "charts/win/PDendro2.h"
#include "charts/win/PFig.h"
#include "charts/win/PDbs.h"
#include "charts/win/PChartv.h"
#include "charts/win/PEuclid.h"
#include "charts/win/PCorr.h"
#include "charts/win/PFactor.h"
#include "charts/win/PGeo.h"
#include "platform/qt/VxEndSignal.h"
#include "support/HSTxt4.h"
#include "support/HSstr1.h"
#include "support/win/HWCount3.h"
#include "support/win/HWMsgBox.h"
#include "support/win/HWhooks.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  CatchEndSignals();  // a termination request during the start checks is not lost
  StrLibInit();  // the start folder is the current folder at this moment
  const MsgBoxHookFn headlessBox = MsgBoxHook;
  InstallWindowHooks();
  if (MsgBoxHook == headlessBox) MsgBoxHook = ShowWindowMsgBox;
  InstallChartFormatHooks();  // the axis dialog of the diagrams
  StartCountHook_Set(&RunCountWindow);  // progress of long writes (every page of a drawing)
  InstallBarChartWindow();    // chart kind 1
  InstallPointDiagramWindow();  // chart kind 6
  InstallDendrogramWindow();  // chart kind 12
  InstallClusterRun();        // kind 12: distances and merge list before the dendrogram
  InstallEuclidWindow();      // chart kind 80
  InstallVectorWindow();        // chart kind 33
  InstallPercentBarWindow();    // chart kind 8
  InstallSvgWindow();         // chart kind 32
  InstallWmfLister();         // chart kind 34
  InstallFigureWindow();  // chart kind 30
  InstallStructureWindow();  // chart kind 10
  InstallLineDiagramWindow();   // chart kind 3
  InstallPolygonWindow();       // chart kinds 2 and 20
  InstallFactorWindow();        // chart kind 60
  InstallCorrelationWindow();   // chart kinds 4 and 11
  InstallTableWindow();         // chart kind 31
  InstallBarAdjustWindow();     // chart kind 5
  InstallGeoSectionWindow();    // chart kind 7
  QApplication::setApplicationName(QStringLiteral("M/Graph"));
  QApplication::setApplicationDisplayName(QStringLiteral("M/Graph"));

  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  QPointer<Tpmainmenu> mainWindow = new Tpmainmenu(nullptr, args);
  if (mainWindow->StartError() != 0) {
    delete mainWindow.data();
    return 1;
  }
  mainWindow->SetCloseAction(CloseAction::Free);
  QObject::connect(mainWindow, &QObject::destroyed, &app, &QCoreApplication::quit);

  // Ctrl+C or a termination request close the main window, which saves as the exit button.
  CloseOnEndSignals(mainWindow);

  mainWindow->show();
  const int rc = app.exec();
  delete mainWindow.data();
  return rc;
}
