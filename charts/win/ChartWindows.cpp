#include "charts/win/ChartWindows.h"

#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/MvqTable3.h"
#include "charts/win/PBar3.h"
#include "charts/win/PChart3b.h"
#include "charts/win/PChartv.h"
#include "charts/win/PCorr.h"
#include "charts/win/PCurve4.h"
#include "charts/win/PDbs.h"
#include "charts/win/PDendro2.h"
#include "charts/win/PDia2.h"
#include "charts/win/PEuclid.h"
#include "charts/win/PFactor.h"
#include "charts/win/PFig.h"
#include "charts/win/PGeo.h"
#include "charts/win/PPoly2.h"
#include "charts/win/PVec2.h"

void InstallChartWindows() {
  InstallChartFormatHooks();    // the axis dialog of the diagrams
  InstallBarChartWindow();      // chart kind 1
  InstallPointDiagramWindow();  // chart kind 6
  InstallVectorWindow();        // chart kind 33
  InstallPercentBarWindow();    // chart kind 8
  InstallFigureWindow();        // chart kind 30
  InstallStructureWindow();     // chart kind 10
  InstallLineDiagramWindow();   // chart kind 3
  InstallPolygonWindow();       // chart kinds 2 and 20
  InstallFactorWindow();        // chart kind 60
  InstallCorrelationWindow();   // chart kinds 4 and 11
  InstallTableWindow();         // chart kind 31
  InstallBarAdjustWindow();     // chart kind 5
  InstallGeoSectionWindow();    // chart kind 7
  InstallDendrogramWindow();    // chart kind 12
  InstallEuclidWindow();        // chart kind 80
}
