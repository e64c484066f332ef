/*
 * Checks how typed text becomes chart page settings and XY format values, and how those are
 * written back as text. The page tests share the global PageSettings: they set a paper format and
 * margins, call a Take or Recheck function, then read the same settings again. The XY tests first
 * work on a local XYFormatValues, field by field, then run a whole Edit call through a scripted
 * dialog hook. In both groups refused input must leave the earlier value standing.
 */
#include "charts/HGrafikFormat.h"

#include <gtest/gtest.h>

#include "charts/HGrafikLib1.h"
#include "support/HSmes3.h"
#include "charts/format_test_util.h"

namespace {

using FormatRules = ChartFormatTest;

TEST_F(FormatRules, PaperListEntriesAndPrintableArea) {
  // The literal is split after \xD7 because a hex escape takes in every hex digit that follows, so
  // the digits of 297 would become part of the escape.
  EXPECT_EQ(PaperListEntry(2), "A4 (210\xD7" "297mm)");
  EXPECT_EQ(PaperListEntry(0), "A5 (148.5\xD7" "210mm)");
  EXPECT_EQ(PaperListEntry(12), "Wild format (200\xD7" "200mm)");
  PageSettings.format = 2;
  PageSettings.topMargin = 20;
  PageSettings.bottomMargin = 15;
  PageSettings.leftMargin = 25;
  PageSettings.rightMargin = 15;
  // Width is 210 - 25 - 15 = 170 and height 297 - 20 - 15 = 262.
  EXPECT_EQ(PrintableAreaText(), "Printable area: 170 \xD7 262 mm");
  PageSettings.format = 0;
  EXPECT_EQ(PrintableAreaText(), "Printable area: 108.5 \xD7 175 mm");
  PageSettings.format = 1;  // A5 landscape: half millimetres
  EXPECT_EQ(PrintableAreaText(), "Printable area: 170 \xD7 113.5 mm");
}

// One typed margin: after is what MarginByTag must return afterwards, the rounded input if
// accepted, else the value from before.
struct MarginCase {
  int tag;
  const char *text;
  bool accepted;
  int32_t after;
};

// A4 with top 20: no margin may leave a page without printable height or width.
TEST_F(FormatRules, MarginsByTag) {
  // The opposite margin sets the limit, and at least something must remain: with top 20 on 297 mm,
  // bottom 276 leaves 1 mm and passes, while 277 leaves 0 and fails. A decimal comma is read and
  // the result rounded, so "12,6" gives 13.
  const MarginCase cases[] = {
      {2, "276", true, 276}, {2, "277", false, 10}, {2, "278", false, 10}, {2, "-1", false, 10},
      {2, "abc", false, 10}, {2, "", false, 10},    {2, "12,6", true, 13},  {4, "199", true, 199},
      {4, "200", false, 10}, {1, "286", true, 286}, {1, "287", false, 20}, {3, "199", true, 199},
      {3, "200", false, 10}, {1, "0", true, 0},
  };
  for (const MarginCase &c : cases) {
    // Without this reset an accepted margin would carry over and shift the limit of the next case.
    ResetAllPageSettings();
    PageSettings.format = 2;
    PageSettings.topMargin = 20;
    SCOPED_TRACE(std::to_string(c.tag) + " '" + c.text + "'");
    EXPECT_EQ(TakeMargin(c.tag, c.text), c.accepted);
    EXPECT_EQ(MarginByTag(c.tag), c.after);
  }
}

// A top margin that a configuration file left over the whole page takes no bottom at all.
TEST_F(FormatRules, NoBottomWhenTheTopFillsThePage) {
  PageSettings.format = 12;  // 200 x 200
  PageSettings.topMargin = 199;
  PageSettings.bottomMargin = 0;
  EXPECT_FALSE(TakeMargin(2, "1"));
  EXPECT_TRUE(TakeMargin(2, "0"));
  PageSettings.topMargin = 200;
  EXPECT_FALSE(TakeMargin(2, "0"));
  EXPECT_FALSE(TakeMargin(2, "5"));
}

TEST_F(FormatRules, PaperChangeRechecksTheMargins) {
  PageSettings.format = 4;  // A3
  PageSettings.topMargin = 150;
  PageSettings.bottomMargin = 150;
  PageSettings.leftMargin = 100;
  PageSettings.rightMargin = 20;
  EXPECT_FALSE(RecheckMarginsForPaper());
  PageSettings.format = 0;  // A5: no height left, the width still fits
  // Top and bottom add up to 300 mm on a 210 mm high sheet, so both go back to 10. Left and right
  // need 120 of 148.5 mm and are kept, since each pair is judged by itself.
  EXPECT_TRUE(RecheckMarginsForPaper());
  EXPECT_EQ(PageSettings.topMargin, 10);
  EXPECT_EQ(PageSettings.bottomMargin, 10);
  EXPECT_EQ(PageSettings.leftMargin, 100);
  EXPECT_EQ(PageSettings.rightMargin, 20);
  PageSettings.leftMargin = 140;
  EXPECT_TRUE(RecheckMarginsForPaper());
  EXPECT_EQ(PageSettings.leftMargin, 10);
  EXPECT_EQ(PageSettings.rightMargin, 10);
}

TEST_F(FormatRules, ScalingRasterAndIntegers) {
  // The text shows a tenth of fontCorrection: 1.31 reads "0.131", and typing "0,2" stores 2.0.
  // Typed values must lie above 0 and not above 1.
  EXPECT_EQ(ScalingText(), "0.131");
  EXPECT_FALSE(TakeScaling("0"));
  EXPECT_FALSE(TakeScaling("1.5"));
  EXPECT_FALSE(TakeScaling("x"));
  EXPECT_DOUBLE_EQ(PageSettings.fontCorrection, 1.31);
  EXPECT_TRUE(TakeScaling("0,2"));
  EXPECT_DOUBLE_EQ(PageSettings.fontCorrection, 2.0);
  EXPECT_TRUE(TakeScaling("1"));
  EXPECT_TRUE(TakeScaling("0.01"));
  int32_t v = 7;
  // Both bounds are inclusive, so 0 passes for 0 to 100 but not for 1 to 100.
  EXPECT_FALSE(TakeIntegerIn("101", 0, 100, v));
  EXPECT_TRUE(TakeIntegerIn("0", 0, 100, v));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(TakeIntegerIn("0", 1, 100, v));
  EXPECT_TRUE(TakeRaster("5"));
  EXPECT_EQ(PageSettings.raster, 5);
  EXPECT_FALSE(TakeRaster("5a"));
  EXPECT_EQ(PageSettings.raster, 5);
  for (int f : {0, 1}) EXPECT_FALSE(FormatForcesMargins(f));
  for (int f : {2, 3, 4}) EXPECT_TRUE(FormatForcesMargins(f));
}

struct XYCase {
  const char *field;
  const char *text;
  bool accepted;
  const char *shown;
};

TEST_F(FormatRules, XYFieldsByName) {
  const XYCase cases[] = {
      {"exdivnum", "10", false, "5"}, {"exdivnum", "9", true, "9"},     {"eydivnum", "0", false, "5"},
      {"exdecim", "0", true, "0"},    {"eydecim", "4", false, "2"},     {"eline", "20", false, "3"},
      {"eline", "19", true, "19"},    {"eline", "0", false, "3"},       {"exdivlen", "99", true, "99"},
      {"eydivlen", "2,6", true, "3"}, {"exOfs", "100", false, "10"},    {"exmin", "2,5", true, "2.5"},
      {"eymax", "-1000,5", true, "-1000.5"}, {"exdiv", "abc", false, "0.25"}, {"eymin", "", false, "0"},
  };
  // Each case starts from fresh values with non-zero numbers in several fields, so a refused entry
  // is recognised by its old number: "10" for exdivnum still shows 5. Integer fields round "2,6"
  // to 3, while real fields keep "2,5" as 2.5.
  for (const XYCase &c : cases) {
    XYFormatValues v;
    v.xDivCount = v.yDivCount = 5;
    v.xDecimals = v.yDecimals = 2;
    v.lineWidth = 3;
    v.leftInnerMargin = 10;
    v.xStep = 0.25;
    const XYFieldRule *r = FindXYField(c.field);
    ASSERT_NE(r, nullptr) << c.field;
    SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
    EXPECT_EQ(TakeXYField(*r, c.text, v), c.accepted);
    EXPECT_EQ(XYFieldText(*r, v), c.shown);
  }
  EXPECT_EQ(FindXYField("nothing"), nullptr);
}

// The scripted dialog: what a user typed, and whether OK closed it.
XYFormatValues g_typed;
bool g_ok = false;
XYDialogOptions g_seen;
XYFormatValues g_shown;
// Stands in for the user. It records the incoming values before overwriting them, so g_shown holds
// what the dialog was opened with; with g_ok false v stays as it came.
bool Scripted(XYFormatValues &v, const XYDialogOptions &o) {
  g_seen = o;
  g_shown = v;
  if (g_ok) v = g_typed;
  return g_ok;
}

using Axis = XYAxisArgs;

TEST_F(FormatRules, EditXYFormatCopiesBackOnOkOnly) {
  XYFormatDialogHook = Scripted;
  PageSettings.leftInnerMargin = 11;
  PageSettings.bottomInnerMargin = 22;
  Axis a;
  a.changed[4] = true;  // set by the caller before: stays
  g_ok = false;
  a.Edit(reinterpret_cast<void *>(0x1234), true);
  EXPECT_EQ(g_shown.leftInnerMargin, 11);
  EXPECT_EQ(g_shown.bottomInnerMargin, 22);
  EXPECT_TRUE(g_seen.offsetsEnabled);
  EXPECT_TRUE(g_seen.xStepEnabled);
  EXPECT_FALSE(g_seen.yStepEnabled);  // a negative step
  EXPECT_EQ(g_seen.owner, reinterpret_cast<void *>(0x1234));
  Axis untouched;
  untouched.changed[4] = true;
  EXPECT_EQ(a.changed, untouched.changed);
  EXPECT_EQ(a.xmin, untouched.xmin);
  EXPECT_EQ(a.fn, "Arial");

  // Starting from the shown values means only the fields assigned below can differ from what the
  // dialog received.
  g_typed = g_shown;
  g_typed.xMin = -5;      // changed
  g_typed.yMax = 20;      // unchanged
  g_typed.xStep = 2.5;    // changed
  g_typed.xDivCount = 9;
  g_typed.lineColour = 0xFF00;
  g_typed.leftInnerMargin = 30;
  g_typed.fontName = "Liberation Serif";
  g_typed.fontSize = 14;
  g_typed.fontColour = 0x0000FF;
  g_ok = true;
  // Passing false disables the offset fields in the options, yet the inner margin returned by the
  // hook is still stored. The last argument limits the font name to 10 characters.
  a.Edit(reinterpret_cast<void *>(0x1234), false, 10);
  EXPECT_FALSE(g_seen.offsetsEnabled);
  EXPECT_EQ(a.xmin, -5);
  EXPECT_EQ(a.xstep, 2.5);
  EXPECT_EQ(a.xn, 9);
  EXPECT_EQ(a.lc, 0xFF00);
  EXPECT_EQ(PageSettings.leftInnerMargin, 30);
  EXPECT_EQ(PageSettings.bottomInnerMargin, 22);
  EXPECT_EQ(a.fn, "Liberation");  // cut to the caller's capacity
  EXPECT_EQ(a.fs, 14);
  EXPECT_EQ(a.fc, 0x0000FF);
  // The new xMin and xStep raise flags 0 and 2, the equal yMax raises none, and flag 4 survives
  // from the caller. Changes of font name and inner margin are not reported here.
  std::array<bool, 6> expect{true, false, true, false, true, false};
  EXPECT_EQ(a.changed, expect);
}

// Needs XYFormatDialogHook to be clear at the start: a leftover Scripted with g_ok true would copy
// g_typed back and turn xmin into -5.
TEST_F(FormatRules, HeadlessDialogAnswersClosed) {
  Axis a;
  a.Edit(reinterpret_cast<void *>(0x1234), true);
  EXPECT_EQ(a.xmin, 0);
  EXPECT_EQ(a.changed, (std::array<bool, 6>{}));
}

}  // namespace
