/*
 * Composes the map page as a list of recorded drawing commands, in units of 0.1 mm. RedrawMapPage
 * decides whether a request draws at all, ComposeMapPage then lays down the paper and passes the
 * codes of MapCtx.Layer in order to DrawSlot, and SaveMapMetafile can write the finished page to a
 * file. MapRedrawState carries one-time requests, such as a pending legend or a skipped redraw,
 * from one call to the next. A failing elevation layer is switched off and the page is begun
 * again; other layer errors are shown and the drawing goes on.
 */
#include "map/MapRedraw.h"

#include <algorithm>
#include <cmath>

#include "map/MapContext.h"
#include "map/MapLayers.h"
#include "map/MapTopo.h"
#include "map/MapVectors.h"
#include "platform/gdi/VxMetafile.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using vxgdi::Brush;
using vxgdi::BrushStyle;
using vxgdi::Canvas;
using vxgdi::Pen;
using vxgdi::PenStyle;

// Sizes in millimetres. The position is the format number given to SetMapPaper, so the order
// matters: 1 is A5 LS, and entry 12 also serves numbers out of range.
MapPaper MapPapers[kMapPaperCount] = {
    {"A5", 148.5, 210},     {"A5 LS", 210, 148.5},   {"A4", 210, 297},      {"A4 LS", 297, 210},
    {"A3", 297, 420},       {"A3 LS", 420, 297},     {"A2", 420, 594},      {"A2 LS", 594, 420},
    {"Letter", 216, 279},   {"Letter LS", 279, 216}, {"Tabloid", 279, 432}, {"Tabloid LS", 432, 279},
    {"Wild format", 200, 200}, {"User defined", 100, 100}};

MapBusyFn MapBusyHook = nullptr;

namespace {

// Lower band limits that get a label; bands starting at other heights are drawn in the legend
// without one.
constexpr int32_t kLegendHeights[] = {-400, 0,    101,  201,  301,  401,  501,  751,  1001, 1251, 1501,
                                      1751, 2001, 2501, 3001, 3501, 4001, 5001, 6001, 7001, 8001, 8751};
constexpr const char *kSplashLine = "Maps of the world in arc-seconds";

const MapPaper &PaperOf(int32_t format) { return MapPapers[format >= 0 && format < kMapPaperCount ? format : 12]; }

int32_t Tenths(double mm) { return static_cast<int32_t>(std::nearbyint(mm * 10)); }

void ShowLayerError(const MapRedrawState &state) { ShowError(state.Owner, ShowWarningErrors == 1, false); }

void Busy(bool on) {
  if (MapBusyHook) MapBusyHook(on);
}


void DrawLegend(const MapView &view, Canvas &canvas) {
  const int32_t n = MapCtx.TopoBandCount;
  const int32_t dw = static_cast<int32_t>(view.DrawWidth);
  const int32_t b = LegendBandStepOnPaper(view.DrawHeight, n);
  // The labels are measured: the box grows to the left for the widest; bands lower than a line
  // of text get a smaller font, and where even that does not fit, a label that would touch
  // the one below it is left out.
  canvas.font = vxgdi::Font{};
  canvas.font.name = "Arial";
  int32_t points = 18;
  canvas.font.SetPoints(points);
  while (points > 8 && canvas.TextHeight("0") > b) canvas.font.SetPoints(--points);
  // Measured only after the font size is settled, as the label positions below depend on it.
  const int32_t h = canvas.TextHeight("100");
  int32_t widest = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const TopoBand &band = MapCtx.TopoBands[static_cast<size_t>(i - 1)];
    if (IsLegendHeight(band.LowHeight)) widest = std::max(widest, canvas.TextWidth(LegendLabel(band.LowHeight)));
  }
  // Left edge of the labels. Up to a width of 65 it stays at dw - 89; a widest label of 100 moves
  // it to dw - 124. Tick, colour column and box are all derived from it and move along.
  const int32_t text = std::min(dw - 89, dw - 24 - widest);
  const int32_t tick = text - 10, bar = tick - 15;  // right ends of the tick and the colour column
  canvas.pen = Pen{vxgdi::kBlack, 2, PenStyle::Solid};
  canvas.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
  canvas.Rectangle(bar - 136, 120, dw - 12, 216 + n * b);
  canvas.pen.width = 1;
  // Starting at the maximum lets the first label through whatever its position.
  int32_t free = INT32_MAX;  // the top of the last label, from the lowest band up
  for (int32_t i = 1; i <= n; ++i) {
    const TopoBand &band = MapCtx.TopoBands[static_cast<size_t>(i - 1)];
    const int32_t t = 180 + (n - i + 1) * b;
    // The label's lower edge must not pass the top of the last label drawn. With b = 20, h = 30
    // and every band labelled, the second label would reach 10 units into the first and is left
    // out; the third ends 10 units above it and is drawn.
    if (IsLegendHeight(band.LowHeight) && t - b - h / 2 + h <= free) {
      free = t - b - h / 2;
      canvas.font.colour = vxgdi::kBlack;
      canvas.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
      canvas.MoveTo(tick - 14, t + b / 4);
      canvas.LineTo(tick, t + b / 4);
      canvas.TextOut(text, t - b - h / 2, LegendLabel(band.LowHeight));
    }
    // Two bands high, from the lowest band up: each covers the upper half of the one before.
    canvas.brush = Brush{band.Color, BrushStyle::Solid};
    canvas.FillRect({bar - 100, 180 + (n - i) * b, bar, 180 + (n - i + 2) * b});
  }
}

void DrawScaleBar(const MapView &view, Canvas &canvas) {
  canvas.pen = Pen{vxgdi::kBlack, 2, PenStyle::Solid};
  canvas.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
  canvas.font = vxgdi::Font{};
  canvas.font.name = "Arial";
  canvas.font.SetPoints(20);
  const std::string text = ScaleBarText(view);
  const int32_t tw = canvas.TextWidth(text);
  // The wider of text and bar sets the box width. The text is centred in that width, while the bar
  // starts at its left end.
  const int32_t longest = std::max(tw, view.ScaleBarLength);
  const int32_t w = longest + 12;
  const int32_t x = view.OffsetX, dh = static_cast<int32_t>(view.DrawHeight);
  // The text stands above the bar by its measured height, the box round both.
  const int32_t barTop = dh - 70, textTop = barTop - 10 - canvas.TextHeight(text);
  // The white box is filled first, since it would cover text and bar drawn earlier.
  canvas.Rectangle(x + 25, textTop - 20, x + 70 + w, dh - 25);
  canvas.TextOut(x + 45 + (longest - tw) / 2, textTop, text);
  // The bar is as long as the distance it stands for; the box fits the longer of bar and text.
  const vxgdi::Colour blue = 0xF00000;
  canvas.pen = Pen{blue, 2, PenStyle::Solid};
  canvas.brush = Brush{blue, BrushStyle::Solid};
  canvas.Rectangle(x + 45, barTop, x + 45 + view.ScaleBarLength, dh - 50);
}

void DrawSplash(const MapView &view, MapRedrawState &state, Canvas &canvas) {
  canvas.pen = Pen{vxgdi::kBlack, 5, PenStyle::Solid};
  canvas.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
  canvas.font = vxgdi::Font{};
  canvas.font.name = "Times New Roman";
  canvas.font.style = vxgdi::kBold;
  // Both lines measured; the box holds them with a margin, and on a narrow map (the plug-in's)
  // the type gets smaller until the box fits the drawing.
  const int32_t dw = static_cast<int32_t>(view.DrawWidth), dh = static_cast<int32_t>(view.DrawHeight);
  double scale = 1;
  int32_t big = 48, small = 36, wBig = 0, wSmall = 0, hBig = 0, hSmall = 0;
  // Each round shrinks both fonts by a tenth, from 48 and 36 to 43 and 32 and so on, and measures
  // again. The 100 is the margin around the text, the 20 that around the box. Stopping at size 6
  // ends the loop even when the text never fits.
  for (;;) {
    big = std::max(6, static_cast<int32_t>(48 * scale)), small = std::max(6, static_cast<int32_t>(36 * scale));
    canvas.font.SetPoints(big);
    wBig = canvas.TextWidth(state.Caption), hBig = canvas.TextHeight(state.Caption);
    canvas.font.SetPoints(small);
    wSmall = canvas.TextWidth(kSplashLine), hSmall = canvas.TextHeight(kSplashLine);
    if (std::max(wBig, wSmall) + 100 <= dw - 20 || small <= 6) break;
    scale *= 0.9;
  }
  // Normally 800 wide or the drawing less 20, but wider if the text needs it. In the height, 130
  // covers the gap of 30 between the lines and 100 of margin.
  const int32_t boxW = std::max(std::min(800, dw - 20), std::max(wBig, wSmall) + 100);
  const int32_t boxH = std::max(350, hBig + hSmall + 130);
  const int32_t x0 = (dw - boxW) / 2, y0 = (dh - boxH) / 2;
  canvas.Rectangle(x0, y0, x0 + boxW, y0 + boxH);
  const int32_t top = y0 + (boxH - hBig - hSmall - 30) / 2;
  // Measuring left the small size set, so the big one must be chosen again before the caption is
  // drawn.
  canvas.font.SetPoints(big);
  canvas.font.colour = 0xFF0000;
  canvas.TextOut(x0 + (boxW - wBig) / 2, top, state.Caption);
  canvas.font.SetPoints(small);
  canvas.TextOut(x0 + (boxW - wSmall) / 2, top + hBig + 30, kSplashLine);
  // Leaving state 1 is what keeps DrawOverlays from showing the box again.
  state.DataState = 2;
}

void DrawOverlays(const MapView &view, MapRedrawState &state, Canvas &canvas) {
  // The request stays pending until there are bands to show, and is used up by one drawing.
  if (state.LegendPending && MapCtx.TopoBandCount > 0) {
    DrawLegend(view, canvas);
    state.LegendPending = false;
  }
  if (view.FrameMetres != 0) state.Status[1] = " 1 : " + IntStr(view.FrameMetres);
  if (state.ScaleBarShown && view.ScaleBarValue != 0) DrawScaleBar(view, canvas);
  // Only the first drawing after the map data was opened, however often the window asked.
  if (state.DataState == 1) DrawSplash(view, state, canvas);
}

// Restart tells ComposeMapPage to drop what it has recorded and begin the page again.
enum class SlotResult { Next, Restart };

// A hidden layer has a negative code, matches no case and so draws nothing.
SlotResult DrawSlot(int32_t code, MapView &view, MapRedrawState &state, Canvas &canvas, vxgdi::Colour base,
                    bool &clipped) {
  switch (code) {
    case kLayerBackground:
      DrawFrame(view, canvas, base, true, true);
      // Later layers are kept one unit inside the paper's edge; clipped tells ComposeMapPage that
      // the clip must be removed at the end.
      canvas.SetClipRect({1, 1, static_cast<int32_t>(view.PaperWidth), static_cast<int32_t>(view.PaperHeight)});
      clipped = true;
      break;
    case kLayerElevation:
      if (MapCtx.ShowTopography == 0) break;
      Busy(true);
      if (DrawTopography(view, canvas, state.Owner, &state.TopoDrawn) != 0) {
        ShowLayerError(state);
        // Needed before the restart: the next pass then skips this layer, so the same failure
        // cannot repeat forever.
        MapCtx.ShowTopography = 0;
        state.LegendPending = false;
        Busy(false);
        return SlotResult::Restart;
      }
      Busy(false);
      break;
    case kLayerBitmaps:
      if (MapCtx.BitmapCount > 0 && state.ShowBitmaps && DrawBackgroundBitmaps(view, canvas) != 0)
        ShowLayerError(state);
      break;
    case kLayerPolygons:
      if (DrawPolygons(view, canvas, state.DetailFactor) != 0) ShowLayerError(state);
      break;
    case kLayerCoastlines:
      if (DrawCoastlines(view, canvas, state.DetailFactor) != 0) ShowLayerError(state);
      break;
    case kLayerDetail:
      if (DrawDetailLayer(view, canvas, state.DetailFactor, state.EditMode ? 1 : 0) != 0) ShowLayerError(state);
      // Drawn after the detail layer so that the pending points lie on top of it.
      if (!state.PendingVector.empty()) DrawVectorPoints(view, canvas, state.PendingVector, state.VectorColour);
      break;
    case kLayerGrid:
      if (DrawGrid(view, canvas) != 0) ShowLayerError(state);
      break;
    case kLayerOverlays:
      DrawOverlays(view, state, canvas);
      break;
    default:
      break;
  }
  return SlotResult::Next;
}

}  // namespace

void SetMapPaper(MapView &view, int32_t format) {
  const MapPaper &p = PaperOf(format);
  view.PaperWidth = Tenths(p.width);
  view.PaperHeight = Tenths(p.height);
  // Taken from the rounded sizes, so it matches the page exactly: A4 gives 2100 / 2970, about
  // 0.707.
  view.Aspect = static_cast<double>(view.PaperWidth) / static_cast<double>(view.PaperHeight);
}

bool IsLegendHeight(int32_t lowHeight) {
  return std::find(std::begin(kLegendHeights), std::end(kLegendHeights), lowHeight) != std::end(kLegendHeights);
}

// Positive limits begin one above the round number, so 101 is labelled 100; 0 and -400 stay as
// they are.
std::string LegendLabel(int32_t lowHeight) { return IntStr(lowHeight <= 0 ? lowHeight : lowHeight - 1); }

int32_t LegendBandStep(int64_t drawHeight, int32_t bands) {
  return bands > 0 ? static_cast<int32_t>((drawHeight - 168) / bands) : 0;
}

// Takes the smallest of three steps. For a height of 2100 and 22 bands they are 87, 85 and 82;
// with 82 the lowest cell ends at 2066, while 83 would end at 2089, past the limit of 2088. Paper
// too low for the legend gives 0 instead of a negative step.
int32_t LegendBandStepOnPaper(int64_t drawHeight, int32_t bands) {
  if (bands <= 0) return 0;
  // The box ends at 216 + n x b and the lowest band's cell at 180 + (n + 1) x b; both stay
  // 12 units above the paper's edge, as the box keeps 12 from the right edge.
  const int64_t fitBox = (drawHeight - 12 - 216) / bands, fitCells = (drawHeight - 12 - 180) / (bands + 1);
  return static_cast<int32_t>(std::max<int64_t>(0, std::min({int64_t{LegendBandStep(drawHeight, bands)}, fitBox, fitCells})));
}

// Lists each pair of name and style once. The first three are the fixed fonts of legend, scale bar
// and splash box; the rest come from object types that are shown.
std::vector<vxgdi::Font> MapPageFonts() {
  std::vector<vxgdi::Font> fonts;
  auto add = [&fonts](const std::string &name, uint8_t style) {
    vxgdi::Font f;
    f.name = name.empty() ? "Arial" : name;
    f.style = style;
    // Compared after the empty name has become Arial, so both spellings count as one font.
    for (const vxgdi::Font &g : fonts)
      if (g.name == f.name && g.style == f.style) return;
    fonts.push_back(f);
  };
  add("Arial", 0);
  add("Times New Roman", 0);
  add("Times New Roman", vxgdi::kBold);
  for (const ObjectTypeDef &t : MapCtx.ObjectTypes) {
    if (!t.Show) continue;
    if (t.LabelShow) add(t.TextFont, static_cast<uint8_t>(t.Attribute & 15));
    if (t.DataType == 2 && t.SymbolNum > 0 && t.SymbolNum < 256)
      add(t.SymbolFont, static_cast<uint8_t>(t.SymbolStyle & 15));
  }
  return fonts;
}

// Each pass starts from an empty record list. If the view is not ready, the page is left with its
// size and no records.
void ComposeMapPage(MapView &view, MapRedrawState &state, vxgdi::Page &page) {
  page.width = static_cast<int32_t>(view.PaperWidth);
  page.height = static_cast<int32_t>(view.PaperHeight);
  for (;;) {
    page.records.clear();
    Canvas canvas(page);
    if (!view.Ready) return;
    canvas.brush = Brush{vxgdi::kBlack, BrushStyle::Solid};
    canvas.pen = Pen{vxgdi::kWhite, 1, PenStyle::Solid};
    if (MapCtx.AdaptToCdr)
      canvas.Polygon({{0, 0}, {page.width, 0}, {page.width, page.height}, {0, page.height}});
    else
      canvas.Rectangle(0, 0, page.width, page.height);
    view.OffsetX = view.OffsetY = 0;
    // Must run before the layers, because the overlays print FrameMetres in the status text.
    ComputeFrameMetres(view);
    // Chosen anew in each pass: after a failed elevation layer the ground changes from the sea
    // colour to the plain background colour.
    const vxgdi::Colour base = MapCtx.ShowTopography != 0 ? MapCtx.SeaWaterColour : MapCtx.BackGroundColour;
    bool clipped = false, restart = false;
    for (int32_t code : MapCtx.Layer) {
      if (DrawSlot(code, view, state, canvas, base, clipped) == SlotResult::Restart) {
        restart = true;
        break;
      }
    }
    // The page is drawn anew from the paper up, now without the elevation.
    if (restart) continue;
    // The frame is drawn again after all layers, over whatever they put across it, and before the
    // clip is removed.
    DrawFrame(view, canvas, base, false, true);
    state.LastFrame[0] = static_cast<int32_t>(view.X1);
    state.LastFrame[1] = static_cast<int32_t>(view.Y1);
    state.LastFrame[2] = static_cast<int32_t>(view.DX);
    state.LastFrame[3] = static_cast<int32_t>(view.DY);
    if (clipped) canvas.ClearClip();
    return;
  }
}

bool RedrawMapPage(MapView &view, MapRedrawState &state, vxgdi::Page &page, const std::string &exportFileName) {
  // The first two calls are only counted; the third is the first that can draw.
  if (state.RedrawCount < 2) {
    ++state.RedrawCount;
    return false;
  }
  for (std::string &s : state.Status) s.clear();
  // Skips a single redraw. The status texts have already been cleared by then.
  if (state.SkipRedraw) {
    state.SkipRedraw = false;
    return false;
  }
  ComposeMapPage(view, state, page);
  ++state.RedrawCount;
  // A failed export is shown, but the result stays true because the page itself was drawn.
  if (!exportFileName.empty() && SaveMapMetafile(page, exportFileName) != 0) ShowError(state.Owner, false, false);
  return true;
}

int32_t SaveMapMetafile(vxgdi::Page &page, const std::string &fileName) {
  // No name means nothing to write and counts as success.
  if (fileName.empty()) return 0;
  std::string name = fileName;
  ForceExt(name, "WMF", 255);
  // The page is the paper in 0.1 mm: its size in 0.01 mm follows.
  page.mmWidth = page.width * 10;
  page.mmHeight = page.height * 10;
  if (int32_t r = vxgdi::WritePlaceableWmf(page, name)) return PushErr(r, 60150100, name);
  return 0;
}
