// Drawing on a chart page (0.1 mm units): creating and saving the page, background,
// comment box, text boxes, rotated text and axis ticks.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/VxCanvas.h"

// The clock of the date stamp; tests set a fixed one.
extern std::time_t (*ChartClockHook)();
// "HH:MM" of the clock, whatever the locale.
std::string ChartStampTime();

// A new page of PageWidth x PageHeight with the paper as its physical size.
vxgdi::Page CreatePageMetafile();
// The name SavePageMetafile writes fileName under: as typed when its extension names the
// kind (EMF with EnhancedWMF, else WMF), with the kind's added when it has none (NameOfKind).
std::string PageMetafileName(std::string_view fileName);
// Writes the page as EMF (EnhancedWMF) or placeable WMF under PageMetafileName(fileName);
// mmWidth/mmHeight in 0.01 mm, 0 = the paper's. "" writes nothing (0). A missing folder or
// a failed write is pushed with the file's name; its id is returned.
int32_t SavePageMetafile(vxgdi::Page &page, std::string_view fileName, int32_t mmWidth,
                         int32_t mmHeight);
// A drawn page written as FileFormat 0 EMF, 1 WMF, 2 JPG or 3 BMP: name becomes the name of
// that kind (NameOfKind: as typed when its extension names the kind); JPG and BMP come from
// writeImage (the window's paint box). noPicture is set when a picture is asked for without
// it; the result is the writer's error or 0.
struct ChartPageWrite {
  bool noPicture = false;
  int32_t error = 0;
};
// mmWidth/mmHeight: the metafile's size as SavePageMetafile takes it.
ChartPageWrite WriteChartPage(vxgdi::Page &page, int32_t format, std::string &name,
                              const std::function<int32_t(const std::string &)> &writeImage,
                              int32_t mmWidth = 0, int32_t mmHeight = 0);
// The clip of the page (usePage and (a or b)) or of the whole paper.
void SetPageClip(vxgdi::Canvas &canvas, bool usePage, bool a, bool b);

void DrawPageBackground(vxgdi::Canvas &canvas, bool noFill, int32_t width, int32_t height,
                        int32_t thickness);
void DrawCommentBox(vxgdi::Canvas &canvas);
// Where the comment box goes (empty when none is drawn), and the top for a text spanning
// left..right that would start at top: below the box when it would run into it.
vxgdi::Rect CommentBoxRect(vxgdi::Canvas &canvas);
int32_t BelowCommentBox(vxgdi::Canvas &canvas, int32_t left, int32_t right, int32_t top);
// For a chart laid out in a grid from the top of the print area, whose first row would meet the
// comment box: the print area's top moves below the box and its height shrinks by as much, the
// bottom staying where it was (PageGeometry; call after ComputePageGeometry, only for a page
// that draws the box).
void PrintAreaBelowCommentBox();
// A chart text font: face (empty gives Arial), size in points as drawn, colour, style bits
// (1 bold, 2 italic, 4 underline, 8 strike-out).
void SetChartFont(vxgdi::Canvas &canvas, const std::string &name, int32_t points, int32_t colour,
                  int32_t style = 0);
// A font size of the settings on the page (times the page's font correction), rounded or cut
// as each chart has always drawn it.
int32_t RoundedFontSize(int32_t pt);
int32_t CutFontSize(int32_t pt);
bool DrawTextBox(vxgdi::Canvas &canvas, std::string_view text, bool quiet, double width,
                 double height, double x, double y, bool times10, double scaleX, double scaleY,
                 bool centre, bool vertical);
// An XY diagram's header, centred over area in up to two lines, and under it its Y title from
// yTitleX, shortened to the area's right, both in the canvas font and below the comment box
// where they would meet it. The bottom of the lower one (area.top with neither); draw false
// only measures.
int32_t DrawChartTitles(vxgdi::Canvas &canvas, const std::string &header, const std::string &yTitle,
                        int32_t yTitleX, const vxgdi::Rect &area, bool draw);
// An XY diagram's X title at top, ending at area.right, shortened to the area, in the canvas
// font; its height (0 without one). draw false only measures.
int32_t DrawXTitle(vxgdi::Canvas &canvas, const std::string &title, const vxgdi::Rect &area, int32_t top,
                   bool draw);
void DrawRotatedText(vxgdi::Canvas &canvas, int32_t x, int32_t y, int32_t angle,
                     std::string_view text);
// A value written on a chart (RealStr with those decimals); one past the digits a double
// holds exactly takes an exponent (1E+300): its digits would want more room than a page has.
std::string ChartValueText(double v, int32_t decimals);
void DrawXAxisTicks(vxgdi::Canvas &canvas, int32_t x0, int32_t y0, double min, double max,
                    double step, double range, double scale, int32_t tickLength, int32_t decimals);
// Labels stand right-aligned left of the tick; one without room (off the page, or over the
// label below) is left out.
void DrawYAxisTicks(vxgdi::Canvas &canvas, int32_t x0, int32_t y0, double min, double max,
                    double step, double range, double scale, int32_t tickLength, int32_t decimals,
                    uint8_t excludeMax, int32_t labelOffset);
// The room, in the canvas font, that value labels take: left of a Y axis (tick, gap, widest
// label) and below an X axis (tick, gap, label height). A drawer moves its axes in by the
// shortfall against the room it has, so narrow margins still show every label.
int32_t YAxisLabelRoom(vxgdi::Canvas &canvas, double min, double max, double step,
                       int32_t tickLength, int32_t decimals);
int32_t XAxisLabelRoom(vxgdi::Canvas &canvas, int32_t tickLength);
// Half the widest X value label: the room an axis's ends leave for the labels centred on them.
int32_t XAxisEndRoom(vxgdi::Canvas &canvas, double min, double max, double step, int32_t decimals);
int32_t AxisRoomShortfall(int32_t room, int32_t available);
// A text read into a slot of max characters: one longer is cut to the slot and ends in the
// mark below.
std::string CutToSlot(std::string_view text, size_t max);
// A text too wide for its room ends in this mark (Windows-1252 "…").
constexpr char kShortenedMark = '\x85';
// A shortened text keeps at least this many characters: fewer no longer say what it was.
constexpr size_t kShortestKept = 3;
// The text as it fits room (0.1 mm) across in the canvas font: whole, or cut at its end (at a
// word's end where one is near) and ended with the mark; empty when not even kShortestKept
// characters and the mark fit: the caller makes room or leaves the text out.
std::string ShortenToRoom(const vxgdi::Canvas &canvas, std::string_view text, int32_t room);
// The text broken into lines of room across in the canvas font, where a text box breaks (a
// blank, "-/.;"; a word wider than the room is broken inside), at most maxLines of them; the
// last one shortened with the mark when text is left over. Empty when not even one line fits.
std::vector<std::string> WrapToRoom(const vxgdi::Canvas &canvas, std::string_view text, int32_t room,
                                    int maxLines);
// The ink of a text written at (x, y) in the canvas font: from its capitals' tops to its
// descenders, as wide as it advances (blanks at its end left out).
vxgdi::Rect TextInk(const vxgdi::Canvas &canvas, int32_t x, int32_t y, std::string_view text);

// The print area inside the page frame, one label gap in from it when a frame is drawn:
// where an XY diagram's texts and drawing stay (PageGeometry and PageSettings as they are).
vxgdi::Rect InsideFrame();

// What a page holds so far, for a free label (a point's name, a value over its point) to find
// a place that meets nothing: the ink of its texts, its lines and its filled shapes.
class DrawnRoom {
 public:
  explicit DrawnRoom(const vxgdi::Page &page);
  // Whether r meets nothing drawn and lies inside area.
  bool Free(const vxgdi::Rect &r, const vxgdi::Rect &area) const;
  // A text placed: later ones keep clear of it.
  void Take(const vxgdi::Rect &r) { taken_.push_back(r); }
  // A line drawn after the room was read.
  void AddLine(vxgdi::Point a, vxgdi::Point b, int32_t half) { lines_.push_back({a, b, half}); }

 private:
  struct Segment {
    vxgdi::Point a, b;
    int32_t half;
  };
  std::vector<Segment> lines_;
  std::vector<std::vector<vxgdi::Point>> fills_;
  std::vector<vxgdi::Rect> taken_;
};
// A free label of text in the canvas font beside an anchor box (a point, a line's end): at
// its own place (preferred: the top left corner for a text of that width) when that meets
// nothing drawn, else tried right of the anchor, left, above, below and at its four corners,
// whole, then shortened with the mark, the first place that meets nothing drawn; written
// there (and taken) and true, or nothing written.
bool PlaceFreeLabel(vxgdi::Canvas &canvas, DrawnRoom &room, const vxgdi::Rect &anchor, int32_t gap,
                    std::string_view text, const vxgdi::Rect &area,
                    const std::function<vxgdi::Point(int32_t width)> &preferred = nullptr);
// Where PlaceFreeLabel would write the label, and the label as written; nothing drawn. False
// when no place holds it.
bool FindFreeLabel(const vxgdi::Canvas &canvas, const DrawnRoom &room, const vxgdi::Rect &anchor, int32_t gap,
                   std::string_view text, const vxgdi::Rect &area,
                   const std::function<vxgdi::Point(int32_t width)> &preferred, vxgdi::Point &at, std::string &shown);

// "W x H" at the top right of the page, when the top margin holds it.
void DrawSizeLabel(vxgdi::Canvas &canvas, int32_t w, int32_t h);
