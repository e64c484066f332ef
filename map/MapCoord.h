// Map coordinates in arc-seconds (x = longitude + 648000 from 180 W eastward, y = 324000 -
// latitude from 90 N southward), the view record of a map window and the operations that
// set, zoom and pan its frame and put points onto the paper.
#pragma once
#include <cstdint>
#include <string>

constexpr int64_t kWorldWidth = 1296000;   // x of 180 E
constexpr int64_t kWorldBottom = 648000;   // y of 90 S
constexpr int64_t kFrameTop = 36000;       // 80 N: top of every zoomed or panned frame
constexpr int64_t kFrameBottom = 612000;   // 80 S
constexpr double kEarthRadius = 6377338.569692246;

struct MapFrame {
  int64_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // north-west and south-east corner
};

struct MapView {
  int64_t Y1 = 0, X1 = 0, Y2 = 0, X2 = 0;
  int64_t DY = 0, DX = 0;
  int64_t PaperWidth = 0, PaperHeight = 0;  // 0.1 mm
  double MetresPerSecond = 0;
  int64_t DrawWidth = 0, DrawHeight = 0;    // the paper size the frame was set for
  double MetresPerUnit = 0;
  int32_t ScaleBarLength = 0;  // 0.1 mm
  int32_t ScaleBarValue = 0;   // in ScaleBarUnit
  int32_t FrameMetres = 0;
  std::string ScaleBarUnit;    // "m", "km" or empty
  int32_t ScaleBarMetres = 0;  // the bar's ground length in metres
  bool Ready = false;
  double Aspect = 0;           // PaperWidth / PaperHeight
  double GridSpacing = 0;
  int64_t LongGridStep = 0, LatGridStep = 0;
  int32_t OffsetX = 0, OffsetY = 0;
  int32_t CoastLevel = 0;
};

struct Dms {
  int32_t Deg = 0, Min = 0, Sec = 0;
  char Hemisphere = 'N';
};

int32_t DmsToArcSec(int32_t deg, int32_t min, int32_t sec, char hemisphere, int32_t &arcSec);
// Fractional seconds; the fraction counts toward the hemisphere like the whole seconds.
int32_t DmsToArcSecReal(int32_t deg, int32_t min, char hemisphere, double sec, double &arcSec);
void ArcSecToDms(int32_t value, bool isLatitude, Dms &dms);
// Text of a coordinate in comma form ("48,30,30.750,N") or display form (" 48°30'30.750"N",
// degree sign byte 176). seconds -1: value alone; otherwise seconds is the coordinate with
// its fraction and value is not used.
void ArcSecToText(int32_t value, bool isLatitude, bool withHemisphere, bool commaFormat, double seconds,
                  bool shiftPacific, std::string &text);
// Half a turn: 180 W and 0 swap places. ViewX and MapX below are its only callers.
int64_t CenterShift(int64_t x);
double CenterShift(double x);

// Longitudes as a person types, drags and reads them (the map's own labels, the positions
// objects store: x of 180 W .. 180 E) against the x of the view shown. With the Pacific in
// the middle (Display.Center) the view runs eastward from 0 round to 0, 180 in its middle;
// in the normal view both are the same. Frames, the grid and every drawing work in the view's
// x; everything a person gives or is shown goes through these two.
int64_t ViewX(int64_t mapX);
double ViewX(double mapX);
int64_t MapX(int64_t viewX);
double MapX(double viewX);
// The column (of cells `cellDegrees` wide, counted from 180 W) that holds the view's column
// `viewColumn`.
int64_t MapColumn(int64_t viewColumn, int64_t cellDegrees);

// Where a frame given as a person gives it can be shown: its west edge X1 and east edge X2
// are map longitudes, the frame running eastward from the one to the other.
enum class FrameFit {
  Here,     // one picture in the view shown
  Normal,   // crosses 0 of the Pacific view: only the normal view shows it
  Pacific,  // crosses 180 of the normal view: only the Pacific view shows it
  Nowhere,  // crosses both
  Equal,    // west and east edge on one meridian that neither view has at its edge
};
// The fit of the frame's longitudes in the view shown (center: with the Pacific in the
// middle); when it fits, X1 and X2 become the view's. Latitudes are left as they are.
FrameFit LongitudesToView(MapFrame &frame, bool center);
FrameFit LongitudesToView(MapFrame &frame);
// The view's frame as a person reads it: map longitudes, latitudes as they are.
MapFrame FrameAsRead(const MapView &view);

int32_t ValidateFrame(MapFrame &frame);
int32_t SetMapFrame(MapView &view, const MapFrame &frame, bool snapToGrid, bool computeGrid, bool adjustAspect);
bool SetWorldFrame(MapView &view);
bool PointToPaper(const MapView &view, int64_t &x, int64_t &y);
bool SegmentToPaper(const MapView &view, int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t &pax,
                    int64_t &pay, int64_t &pbx, int64_t &pby);
int32_t ZoomView(MapView &view, int32_t percent);
// key: 37 left, 38 up, 39 right, 40 down.
int32_t PanView(MapView &view, int key, bool byPage, void *owner);
// Steps of SetMapFrame.
void ComputeGridSteps(MapView &view);
void ComputeScaleBar(MapView &view);
// The frame width in scale-bar units, set before each drawing.
void ComputeFrameMetres(MapView &view);
// The scale bar's label with its fraction: "500 m", "5 km", "2.5 km".
std::string ScaleBarText(const MapView &view);
// The grid spinner: each step of the grid-step table moves one entry coarser or finer
// (the table's ends stay); true when either step moved.
bool StepGridSteps(MapView &view, bool finer);
