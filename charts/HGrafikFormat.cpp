/*
 * Checks the texts typed into the page and axis dialogs and stores the valid ones, with no window
 * involved. A page edit is parsed into a local, tested, and only then written to the shared
 * PageSettings, so a refused text leaves the old value in force. Axis edits work the same way on
 * an XYFormatValues, steered by a table that ties each control name to its range and member.
 * EditXYFormat fills such a record from the caller's variables, hands it to the dialog hook and
 * copies it back only when the hook returns true.
 */
#include "charts/HGrafikFormat.h"

#include <cmath>

#include "charts/HGrafikLib1.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"

namespace {
std::string Free(double x) { return RealStr(x, 0, -1); }

// Blank text is refused here, before the parser sees it, so an emptied field never counts as a
// number.
bool HasText(std::string_view text) { return !TrimmedCopy(text).empty(); }

bool ReadInt(std::string_view text, int32_t &n) { return HasText(text) && ParseInt(text, n) == 0; }
bool ReadReal(std::string_view text, double &x) {
  // An infinity or NaN would pass on into the axis arithmetic, so only finite numbers are taken.
  return HasText(text) && ParseReal(text, x) == 0 && std::isfinite(x);
}

// Points straight into PageSettings, so a write through the result changes the live margin; null
// for a tag outside 1 to 4.
int32_t *MarginVar(int tag) {
  ChartPageSettings &p = PageSettings;
  switch (tag) {
    case 1: return &p.topMargin;
    case 2: return &p.bottomMargin;
    case 3: return &p.leftMargin;
    case 4: return &p.rightMargin;
    default: return nullptr;
  }
}

bool XYFormatDialogClosed(XYFormatValues &, const XYDialogOptions &) { return false; }
}  // namespace

XYFormatDialogFn XYFormatDialogHook = XYFormatDialogClosed;

// The index must lie within PaperFormats; it is not checked here.
std::string PaperListEntry(int index) {
  const PaperFormat &f = PaperFormats[static_cast<size_t>(index)];
  return std::string(f.name) + " (" + Free(f.width) + "\xD7" + Free(f.height) + "mm)";
}

std::string PrintableAreaText() {
  // A4 with 10 mm margins all round gives 190 × 277.
  const PaperFormat &f = CurrentPaper();
  const ChartPageSettings &p = PageSettings;
  return MsgText(2306) + Free(f.width - p.leftMargin - p.rightMargin) + " \xD7 " +
         Free(f.height - p.bottomMargin - p.topMargin) + " mm";
}

int32_t MarginByTag(int tag) {
  int32_t *m = MarginVar(tag);
  return m ? *m : 0;
}

bool TakeMargin(int tag, std::string_view text) {
  int32_t *m = MarginVar(tag);
  int32_t v = 0;
  if (!m || !ReadInt(text, v) || v < 0) return false;
  const PaperFormat &f = CurrentPaper();
  const ChartPageSettings &p = PageSettings;
  // Every margin leaves a printable area: a page of no height or width draws the chart as
  // one line, whichever margin takes the last millimetre.
  double left = 0;
  switch (tag) {
    case 1: left = f.height - v - p.bottomMargin; break;
    case 2: left = f.height - p.topMargin - v; break;
    case 3: left = f.width - v - p.rightMargin; break;
    case 4: left = f.width - p.leftMargin - v; break;
  }
  if (left <= 0) return false;
  *m = v;
  return true;
}

bool RecheckMarginsForPaper() {
  const PaperFormat &f = CurrentPaper();
  ChartPageSettings &p = PageSettings;
  bool changed = false;
  // Width and height are judged apart, so a top and bottom pair that still fits keeps its values
  // when left and right are reset.
  if (f.width - p.leftMargin - p.rightMargin <= 0) {
    p.leftMargin = p.rightMargin = 10;
    changed = true;
  }
  if (f.height - p.topMargin - p.bottomMargin <= 0) {
    p.topMargin = p.bottomMargin = 10;
    changed = true;
  }
  return changed;
}

bool TakeIntegerIn(std::string_view text, int32_t lo, int32_t hi, int32_t &value) {
  int32_t v = 0;
  if (!ReadInt(text, v) || v < lo || v > hi) return false;
  value = v;
  return true;
}

bool TakeScaling(std::string_view text) {
  double x = 0;
  // The limits keep fontCorrection within 0.1 to 10; ScalingText divides by the same ten to show
  // the value again.
  if (!ReadReal(text, x) || x < 0.01 || x > 1) return false;
  PageSettings.fontCorrection = x * 10;
  return true;
}

std::string ScalingText() { return Free(PageSettings.fontCorrection / 10); }

bool TakeRaster(std::string_view text) {
  int32_t v = 0;
  if (!ReadInt(text, v)) return false;
  PageSettings.raster = v;
  return true;
}

// 2 to 4 are the positions of JPG, BMP and HTM in OutputExtensions.
bool FormatForcesMargins(int32_t fileFormat) { return fileFormat >= 2 && fileFormat <= 4; }

// ---------------------------------------------------------------------------------------------
// The XY-format dialog's fields, found by control name.
namespace {
using V = XYFormatValues;
// The kind letter decides which member pointer is set; the other one is null and must not be
// followed.
constexpr XYFieldRule IntRule(const char *n, int32_t lo, int32_t hi, int32_t V::*m) {
  return {n, 'I', lo, hi, m, nullptr};
}
constexpr XYFieldRule RealRule(const char *n, double V::*m) { return {n, 'R', 0, 0, nullptr, m}; }
}  // namespace

// Names are compared exactly, capitals included: "exOfs" is found, "exofs" is not.
const std::array<XYFieldRule, 15> XYFieldRules = {{
    IntRule("exdivlen", 0, 99, &V::xDivLength),
    IntRule("eydivlen", 0, 99, &V::yDivLength),
    IntRule("exdivnum", 1, 9, &V::xDivCount),
    IntRule("eydivnum", 1, 9, &V::yDivCount),
    IntRule("exdecim", 0, 3, &V::xDecimals),
    IntRule("eydecim", 0, 3, &V::yDecimals),
    IntRule("exOfs", 0, 99, &V::leftInnerMargin),
    IntRule("eyOfs", 0, 99, &V::bottomInnerMargin),
    RealRule("exmin", &V::xMin),
    RealRule("eymin", &V::yMin),
    RealRule("exmax", &V::xMax),
    RealRule("eymax", &V::yMax),
    RealRule("exdiv", &V::xStep),
    RealRule("eydiv", &V::yStep),
    IntRule("eline", 1, 19, &V::lineWidth),
}};

const XYFieldRule *FindXYField(std::string_view name) {
  for (const XYFieldRule &r : XYFieldRules)
    if (name == r.name) return &r;
  return nullptr;
}

bool TakeXYField(const XYFieldRule &rule, std::string_view text, XYFormatValues &v) {
  // The range counts for integers only; a real's lo and hi are both 0 and are not looked at.
  if (rule.kind == 'I') return TakeIntegerIn(text, rule.lo, rule.hi, v.*rule.intValue);
  double x = 0;
  if (!ReadReal(text, x)) return false;
  v.*rule.realValue = x;
  return true;
}

std::string XYFieldText(const XYFieldRule &rule, const XYFormatValues &v) {
  return rule.kind == 'I' ? IntStr(v.*rule.intValue) : Free(v.*rule.realValue);
}

void EditXYFormat(int32_t &xDivLength, int32_t &yDivLength, int32_t &xDivCount, int32_t &yDivCount,
                  int32_t &xDecimals, int32_t &yDecimals, double &xMin, double &yMin, double &xMax,
                  double &yMax, double &xStep, double &yStep, int32_t &lineWidth,
                  int32_t &lineColour, std::string &fontName, int32_t &fontSize,
                  int32_t &fontColour, std::array<bool, 6> &changed, void *owner,
                  bool offsetsEnabled, size_t fontNameCapacity) {
  XYFormatValues v;
  v.xDivLength = xDivLength;
  v.yDivLength = yDivLength;
  v.xDivCount = xDivCount;
  v.yDivCount = yDivCount;
  v.xDecimals = xDecimals;
  v.yDecimals = yDecimals;
  // The inner margins are no parameters: they are read from PageSettings here and written back
  // there after OK.
  v.leftInnerMargin = PageSettings.leftInnerMargin;
  v.bottomInnerMargin = PageSettings.bottomInnerMargin;
  v.xMin = xMin;
  v.yMin = yMin;
  v.xMax = xMax;
  v.yMax = yMax;
  v.xStep = xStep;
  v.yStep = yStep;
  v.lineWidth = lineWidth;
  v.lineColour = lineColour;
  v.fontName = fontName;
  v.fontSize = fontSize;
  v.fontColour = fontColour;
  XYDialogOptions o;
  o.owner = owner;
  o.offsetsEnabled = offsetsEnabled;
  // A negative step from the caller switches that step's edit off.
  o.xStepEnabled = xStep >= 0;
  o.yStepEnabled = yStep >= 0;
  // The hook is called without a null test, so whoever replaces it must supply a function. It
  // edits only the copy v, which is simply dropped on false.
  if (!XYFormatDialogHook(v, o)) return;
  xDivLength = v.xDivLength;
  yDivLength = v.yDivLength;
  xDivCount = v.xDivCount;
  yDivCount = v.yDivCount;
  xDecimals = v.xDecimals;
  yDecimals = v.yDecimals;
  lineWidth = v.lineWidth;
  lineColour = v.lineColour;
  struct Real {
    double &caller;
    double value;
  };
  // The order is that of the indexes in changed.
  Real reals[6] = {{xMin, v.xMin}, {xMax, v.xMax}, {xStep, v.xStep},
                   {yMin, v.yMin}, {yMax, v.yMax}, {yStep, v.yStep}};
  for (size_t i = 0; i < 6; ++i) {
    // Compared before the caller's value is overwritten. A flag is only ever set here, so one that
    // was already true stays true.
    if (reals[i].caller != reals[i].value) changed[i] = true;
    reals[i].caller = reals[i].value;
  }
  PageSettings.leftInnerMargin = v.leftInnerMargin;
  PageSettings.bottomInnerMargin = v.bottomInnerMargin;
  fontName = v.fontName.substr(0, fontNameCapacity);
  fontColour = v.fontColour;
  fontSize = v.fontSize;
}
