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
// x as shown with Display.Center: the map centred on the 180th meridian.
int64_t CenterShift(int64_t x);
double CenterShift(double x);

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
