// The whole map page: the layers in the order of the eight layer slots, the height legend,
// the scale bar and the splash box, drawn into a page of the paper's size in 0.1 mm, and
// the page saved as a placeable metafile. No window: the map window stretches the page onto
// itself; exports, tests and benchmarks use it as it is.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "map/MapCoord.h"
#include "map/MapVectors.h"
#include "platform/gdi/VxGdi.h"

struct MapPaper {
  const char *name;
  double width, height;  // mm
};
constexpr int kMapPaperCount = 14;
// Row 13 ("User defined") is set by map scripts.
extern MapPaper MapPapers[kMapPaperCount];

// PaperWidth, PaperHeight (0.1 mm, rounded) and Aspect of paper format (rows 0..13; any
// other value takes row 12).
void SetMapPaper(MapView &view, int32_t format);

// What the redraw reads and writes of its map window.
struct MapRedrawState {
  int32_t DataState = 0;  // 1: opened, the splash box not yet drawn; 2: running
  int32_t RedrawCount = 0;
  bool SkipRedraw = false;
  bool LegendPending = false;
  bool TopoDrawn = false;
  bool EditMode = false;
  bool ScaleBarShown = true;
  bool ShowBitmaps = true;
  double DetailFactor = 1.0;
  std::vector<MapPoint> PendingVector;  // points of the vector being drawn
  vxgdi::Colour VectorColour = vxgdi::Rgb(255, 0, 0);
  std::string Caption = "Morvanta/Map";  // the window caption, shown in the splash box
  std::array<std::string, 5> Status;     // the status bar fields
  int32_t LastFrame[4] = {0, 0, 0, 0};   // X1, Y1, DX, DY of the last drawing
  void *Owner = nullptr;                 // owner of the error dialogs
};

// Called with true before and false after the elevation layer (the hourglass cursor).
using MapBusyFn = void (*)(bool busy);
extern MapBusyFn MapBusyHook;

// Layer codes of Display.Layer1..Layer8.
enum MapLayerCode : int32_t {
  kLayerNothing = 0,
  kLayerBackground = 1,
  kLayerElevation = 2,
  kLayerBitmaps = 3,
  kLayerPolygons = 4,
  kLayerCoastlines = 5,
  kLayerDetail = 6,
  kLayerGrid = 7,
  kLayerOverlays = 8,
};

// The band heights that get a label in the height legend, and a band's label.
bool IsLegendHeight(int32_t lowHeight);
std::string LegendLabel(int32_t lowHeight);
// The legend's band step: as the layout gives it for n bands, and as drawn, lowered when
// needed so that the whole legend stays on the paper.
int32_t LegendBandStep(int64_t drawHeight, int32_t bands);
int32_t LegendBandStepOnPaper(int64_t drawHeight, int32_t bands);

// The faces a map page draws its texts in: the overlays', the splash box's and those of the
// object types shown (each once).
std::vector<vxgdi::Font> MapPageFonts();

// Draws the picture into page (resized to the paper, records replaced): background, the
// slots, the frame outline. A failing elevation layer is shown, switches
// Display.ShowTopography off and the page is drawn anew without it.
void ComposeMapPage(MapView &view, MapRedrawState &state, vxgdi::Page &page);

// The redraw without the stretch onto a window: the first two calls only count, a pending
// skip is only cleared (both false); otherwise the page is composed, the count raised and,
// with exportFileName set, the page saved (true).
bool RedrawMapPage(MapView &view, MapRedrawState &state, vxgdi::Page &page, const std::string &exportFileName = {});

// Saves the page as a placeable Windows metafile under fileName with the extension WMF,
// sized to the page's paper. An empty name does nothing. 0 or an error id (pushed).
int32_t SaveMapMetafile(vxgdi::Page &page, const std::string &fileName);
