// Vendrix after its application object exists.
// Before Qt's headers: the index headers have a member that Qt's "slots" macro would take.
#include "engine/HDIbuild.h"

#include "programs/vendrix/VendrixProgram.h"

#include <QApplication>
#include <QPointer>

#include "chartapp/ChartRun.h"
#include "chartapp/ClusterRun.h"
#include "charts/win/ChartWindows.h"
#include "commands/HAMain2.h"
#include "commands/HDPrg.h"
#include "commands/HDPrgOut.h"
#include "commands/win/HAComline2.h"
#include "commands/win/HDBrowseWin.h"
#include "commands/win/HAMain2.h"
#include "commands/win/HDPrg.h"
#include "commands/win/VDXIDE.h"
#include "commands/win/HDPrgDlg.h"
#include "engine/win/HDMemo.h"
#include "forms/HDFrRW2.h"
#include "forms/win/HDForm6.h"
#include "map/win/MP_start.h"
#include "platform/qt/VxEndSignal.h"
#include "platform/qt/VxText.h"
#include "support/HSstr1.h"
#include "support/win/HWFileHooks.h"
#include "support/win/HWTxHooks.h"
#include "support/win/HWMsgBox.h"
#include "support/win/HWhooks.h"
#include "taxonomy/win/HAMorvanta4.h"
#include "taxonomy/win/HPFont.h"
#include "taxonomy/win/HPOptions3.h"
#include "taxonomy/win/HPOptions3tools.h"
#include "taxonomy/win/HPMain4.h"
#include "taxonomy/win/HPReorg2.h"
#include "taxonomy/win/HPSearch3.h"
#include "taxonomy/win/HPStructure2.h"
#include "taxonomy/win/HDSfld2.h"
#include "textout/WDM20W2.h"
#include "textout/win/HWRTF22.h"

int RunVendrix() {
  CatchEndSignals();  // a termination request during the start checks is not lost
  StrLibInit();  // the start folder is the current folder at this moment
  const MsgBoxHookFn headlessBox = MsgBoxHook;
  InstallWindowHooks();
  InstallTextChannelHooks();  // listings on the screen: echo and progress windows
  ConnectIndexDialogs();      // INDEX ON: progress window and the replace question
  InstallTextEditorHooks();   // memos, ED and field lists in the text editor
  InstallFormFileHooks();     // tables opened with the form-alias flag read their form
  InstallFileSelectHooks();   // DO ?, CALL ?, CD ? and ED with a mask
  InstallFormWindowHooks();   // records shown and edited in their data-entry form
  InstallChartWindows();  // the chart kinds of charts/win and their format dialogs
  InstallClusterRun();        // kind 12: distances and merge list before the dendrogram
  InstallProgramDialogHooks();  // dialogs and pickers of running programs
  InstallBrowseWindowHooks(); // BROWSE and BRW in the browse window
  ConvertTextFileHook = ConvertTextFile;  // CVT of programs
  InstallProgramWindowHooks();            // program runs show their status window
  ProgramChartHooks.run = RunChartFile;   // GRAPH, VECDRAW and VECCHRT of programs
  if (MsgBoxHook == headlessBox) MsgBoxHook = ShowWindowMsgBox;
  QApplication::setApplicationName(QStringLiteral("Vendrix 2.6"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vendrix 2.6"));

  // The windows of the chain that this program holds so far.
  CreateCommandWindowHook = CreateCommandWindow;
  CreateIdeWindowHook = CreateIdeWindow;
  InstallLauncherWindow();  // the launcher of application bases
  InstallFontSettings();    // the font dialog of the first start
  InstallOptionsWindow();   // the launcher's options
  OptionsStyleSheetHook = OpenStyleSheetEditor;  // their style-sheet button
  InstallMainScreen();      // the main screen of an opened base
  InstallReorgWindows();    // its reorganisation and the launcher's restore
  InstallSearchWindow();    // its search window
  InstallFieldPicker();     // chosen field lists of listings, browse and structures
  InstallSearchOutput();    // the outputs of a counted search
  InstallStructureWindows();  // table files and reference fields of the structure editor
  InstallMapPlugin();       // the search window shows found records on the map
  InstallMapBusyCursor();   // the hourglass while the map draws

  QPointer<TVX2Base> startScreen = new TVX2Base(nullptr);
  startScreen->SetCaption("Vendrix 2.6");
  // Ctrl+C or a termination request end the program through its windows; the start screen
  // closes last, so the exit procedure runs.
  const int rc = RunMainWindow(startScreen);
  StopSystem();
  return rc;
}
