// The rules of the page and axis dialogs, without a window: paper list texts, the
// printable area, which typed values each field takes, and the axis-format exchange
// (EditXYFormat) whose dialog the window library supplies through a hook.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// "A4 (210×297mm)" (× is the Windows-1252 sign 215).
std::string PaperListEntry(int index);
// Message 2306 followed by "<width> × <height> mm" of the current paper and margins.
std::string PrintableAreaText();

// Margin edits by tag (1 top, 2 bottom, 3 left, 4 right). A margin is an integer >= 0 that
// leaves a positive printable height and width, in both page dialogs. True stores the
// value in PageSettings.
bool TakeMargin(int tag, std::string_view text);
int32_t MarginByTag(int tag);
// After a paper change: a pair of margins that leaves no printable width (height) on the
// new paper goes back to the start values of 10 mm. True when something changed.
bool RecheckMarginsForPaper();

// An integer in lo..hi (a comma counts as the decimal point; rounded to the nearest).
bool TakeIntegerIn(std::string_view text, int32_t lo, int32_t hi, int32_t &value);
// Scaling: a real 0.01..1 sets FontCorrection to ten times it.
bool TakeScaling(std::string_view text);
// FontCorrection / 10 in free form (0.131 for 1.31).
std::string ScalingText();
// The raster edit: a number that converts to an integer.
bool TakeRaster(std::string_view text);
// FileFormat values whose pages have margins always (pictures and HTML).
bool FormatForcesMargins(int32_t fileFormat);

// The axis values that the XY-format dialog edits in place.
struct XYFormatValues {
  int32_t xDivLength = 0, yDivLength = 0, xDivCount = 0, yDivCount = 0;
  int32_t xDecimals = 0, yDecimals = 0;
  int32_t leftInnerMargin = 0, bottomInnerMargin = 0;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0, xStep = 0, yStep = 0;
  int32_t lineWidth = 1;
  int32_t lineColour = 0;
  std::string fontName;
  int32_t fontSize = 10;
  int32_t fontColour = 0;
};

// One edit of the XY dialog: its control name and what it accepts.
struct XYFieldRule {
  const char *name;
  char kind;  // 'I' integer in lo..hi, 'R' any real
  int32_t lo, hi;
  int32_t XYFormatValues::*intValue;
  double XYFormatValues::*realValue;
};
extern const std::array<XYFieldRule, 15> XYFieldRules;
const XYFieldRule *FindXYField(std::string_view name);
// Stores a valid text in the field's value; false leaves it.
bool TakeXYField(const XYFieldRule &rule, std::string_view text, XYFormatValues &v);
// What the edit shows for the value in force (reals in free form, up to 12 decimals).
std::string XYFieldText(const XYFieldRule &rule, const XYFormatValues &v);

// The dialog: edits v in place, true when closed with OK. The headless default answers
// as a user who closes it.
struct XYDialogOptions {
  void *owner = nullptr;
  bool offsetsEnabled = false;
  bool xStepEnabled = true, yStepEnabled = true;
};
using XYFormatDialogFn = bool (*)(XYFormatValues &v, const XYDialogOptions &options);
extern XYFormatDialogFn XYFormatDialogHook;

// Edits a diagram's axis settings through the dialog. On OK the values come back, a
// real's Changed flag (0 XMin, 1 XMax, 2 XStep, 3 YMin, 4 YMax, 5 YStep) is set only where
// it differs, the inner margins are set and the font name is cut to fontNameCapacity.
// Without OK nothing changes.
void EditXYFormat(int32_t &xDivLength, int32_t &yDivLength, int32_t &xDivCount, int32_t &yDivCount,
                  int32_t &xDecimals, int32_t &yDecimals, double &xMin, double &yMin, double &xMax,
                  double &yMax, double &xStep, double &yStep, int32_t &lineWidth,
                  int32_t &lineColour, std::string &fontName, int32_t &fontSize,
                  int32_t &fontColour, std::array<bool, 6> &changed, void *owner,
                  bool offsetsEnabled, size_t fontNameCapacity = 255);
