// The SVG converter's core: the subset as a table of cases, the mended faults, the
// settings file "PSVG.CFG", and the written metafiles against rsvg-convert's picture of
// the same drawing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chartapp/SvgConvert.h"
#include "charts/HGrafikLib1.h"
#include "charts/SvgColours.h"
#include "common/vx_tmpdir.h"
#include "chartapp/svg_fixture.h"
#include "platform/gdi/VxGdi.h"
#include "platform/os/osend.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"

using namespace vxgdi;

namespace {

// What the error dialog would have shown since the last clear, one "message | extra" entry a box.
// It is a global because the hook is a plain function with no fixture to write into. SetUp empties
// it, so a test that counts boxes counts its own, and a test that reads a settings file twice has
// to clear it between the two reads.
std::vector<std::string> g_shown;
// Stands in for the error dialog through ErrorDialogHook, so no box waits for an answer during a
// run. The owner and the last flag are dropped. The message and its extra text land in one entry,
// so a search for a value finds it whichever of the two holds it.
void RecordError(void *, const std::string &message, const std::string &extra, bool) {
  g_shown.push_back(message + " | " + extra);
}

// The converter works on process-wide state: page settings, page geometry, the SVG settings, the
// chart run, the error stack, the dialog hook and the user data folder. The fixture puts that
// state at its start values before a test and back again afterwards, so the tests may run in any
// order. The temporary folder belongs to the fixture object, so every test has its own.
class SvgConverter : public ::testing::Test {
 protected:
  // The order matters. The error stack has to exist before it is cleared, and the hook and the
  // data folder are saved before they are replaced, or TearDown would put back the test's own
  // values. With UserDataDir on the temporary folder, a bare "PSVG.CFG" is read and written there
  // and not among the user's files.
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    savedDialog_ = ErrorDialogHook;
    ErrorDialogHook = RecordError;
    g_shown.clear();
    savedUserData_ = UserDataDir;
    UserDataDir = dir_.Path();
    ResetAllPageSettings();
    ResetSvgSettings();
    ResetChartRun();
    // The print area is worked out from the page settings, so this has to follow the resets. Tests
    // that feed SvgTagWatch directly rely on it, because a viewBox is scaled to this area and they
    // do not go through ConvertSvg.
    ComputePageGeometry(false);
  }
  // The settings and the chart run are reset here as well as in SetUp, because tests change
  // margins, frame, target file and metafile kind and leave them so. The next test in the process
  // may belong to another fixture that does no such reset.
  void TearDown() override {
    ErrorDialogHook = savedDialog_;
    UserDataDir = savedUserData_;
    ClearErrorStack();
    ResetAllPageSettings();
    ResetSvgSettings();
    ResetChartRun();
  }
  // Binary mode keeps the bytes as given, which the CRLF settings files, the one-byte encodings
  // and the UTF-16 cases need. The stream is a temporary and closes at the end of its statement,
  // so the file is complete when the path is returned. A second call with the same name replaces
  // the first file.
  std::string Write(const std::string &name, const std::string &text) {
    std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // The elements text draws, read as a whole file, starting at the given scale.
  std::vector<SvgElement> Drawn(const std::string &text, double &scale, std::string *notice = nullptr) {
    // The scale goes in and comes out: the watch starts at the caller's value, a viewBox in the
    // text may change it, and the value at the end is written back. A loop over cases therefore
    // needs a fresh scale for each case, or one case's viewBox would size the shapes of the next.
    SvgTagWatch watch(scale);
    std::vector<SvgElement> out;
    const auto draw = [&out](const SvgElement &e) { out.push_back(e); };
    watch.Feed(text, draw);
    // Finish takes the callback too, because the end of the input can still yield an element: a
    // text cut off before its closing tag is drawn here. The scale and the notice are read after
    // it, since a fault such as "file ends before </g>" is known only once no more input can come.
    watch.Finish(draw);
    scale = watch.Scale();
    if (notice) *notice = watch.NotConverted();
    return out;
  }
  // What text draws fed whole or a byte at a time (each state cut between two pieces).
  std::vector<SvgElement> Fed(const std::string &text, bool bytewise, std::string &notice) {
    // Runs the same text through one of two feedings, so a test can demand equal elements and an
    // equal notice from both. The scale starts at 1 and is not handed back; use Drawn where the
    // scale matters.
    SvgTagWatch watch(1);
    std::vector<SvgElement> out;
    const auto draw = [&out](const SvgElement &e) { out.push_back(e); };
    // The one-byte view points at the loop variable, which is gone after the call. The watch must
    // copy whatever it needs later, so this path would also show a tag, reference or text that was
    // kept as a view into the caller's buffer.
    if (bytewise)
      for (const char ch : text) watch.Feed(std::string_view(&ch, 1), draw);
    else
      watch.Feed(text, draw);
    watch.Finish(draw);
    notice = watch.NotConverted();
    return out;
  }
  // The first element text draws (kind 0 when none).
  SvgElement Parse(const std::string &text, double &scale) {
    const std::vector<SvgElement> v = Drawn(text, scale);
    // A default element instead of a failure lets the tables compare "draws nothing" with the same
    // field checks as a drawn shape. Further elements are ignored here, so a test that cares how
    // many were drawn has to call Drawn.
    return v.empty() ? SvgElement{} : v[0];
  }
  // For tests that do not look at the scale. It starts at 1, so without a viewBox a user unit is
  // one page unit and x="10" reads back as 10.
  SvgElement Parse(const std::string &text) {
    double scale = 1;
    return Parse(text, scale);
  }
  VxTempDir dir_{"svgconv"};
  ErrorDialogFn savedDialog_ = nullptr;
  std::string savedUserData_;
};

// In tenths of a millimetre A4 is 2100 by 2970. The width of 1700 with 250 at the left leaves 150
// at the right, and the height of 2620 with 200 at the top leaves 150 at the bottom. Many expected
// numbers further down (scale 1700/210, offsets 250 and 200) rest on these four values, so a
// changed default margin shows here first.
TEST_F(SvgConverter, PrintAreaOfA4WithTheDefaultMargins) {
  EXPECT_EQ(PageGeometry.printWidth, 1700);
  EXPECT_EQ(PageGeometry.printHeight, 2620);
  EXPECT_EQ(PageGeometry.offsetX, 250);
  EXPECT_EQ(PageGeometry.offsetY, 200);
}

// The scale is the smaller of print width over viewBox width and print height over viewBox height,
// so neither side leaves the print area and proportions stay. For 210 by 297 that is 1700/210 =
// 8.095 against 2620/297 = 8.82, so the width decides.
TEST_F(SvgConverter, ViewBoxSetsTheScaleThatKeepsTheDrawingInThePrintArea) {
  struct Case {
    const char *viewBox;
    double scale;
  };
  // In the second row 1700/191 = 8.90 is larger than 2620/323 = 8.11, so the height decides. In
  // the third row the origin 5 7 has no influence: 1700/100 = 17 against 26.2. In the last row
  // both sides give exactly 20, and commas part the numbers as well as blanks do.
  const Case cases[] = {
      {"0 0 210 297", 1700.0 / 210},  // the width limits
      {"0 0 191 323", 2620.0 / 323},  // the height limits: 323 units fit 2620
      {"5 7 100 100", 17.0},
      {"0,0,85,131", 20.0},
  };
  for (const Case &c : cases) {
    double scale = 1;
    Parse(std::string("<svg viewBox=\"") + c.viewBox + "\">", scale);
    EXPECT_DOUBLE_EQ(scale, c.scale) << c.viewBox;
  }
  // Checks the sizes as well as the factor: a rectangle that fills the viewBox must not outgrow
  // the print area once its sides become whole numbers. Here 323 units become 2620 and 191 units
  // about 1549, and a side rounded up past the limit would fail.
  double scale = 1;
  Parse("<svg viewBox=\"0 0 191 323\">", scale);
  const SvgElement e = Parse("<svg viewBox=\"0 0 191 323\">\n<rect x=\"0\" y=\"0\" width=\"191\" height=\"323\"/>", scale);
  EXPECT_LE(e.height, 2620);
  EXPECT_LE(e.width, 1700);
}

// One drawn element is compared field by field for each row. The scale is that of an A4 viewBox,
// 1700/210 = 8.095, chosen because it is not a whole number: a mistake in cutting or rounding
// shows in the expected values, which a scale of 10 would hide.
TEST_F(SvgConverter, TheSubsetAsATableOfCases) {
  double a4 = 1;
  // Read once from a real svg tag, so the table uses the converter's own factor. The width of
  // 210mm plays no part in it; the viewBox and the print area decide.
  Parse("<svg width=\"210mm\" viewBox=\"0 0 210 297\">", a4);
  struct Case {
    const char *what;
    const char *svg;
    SvgElement expected;
  };
  // Starts from the struct's own defaults, and a row sets just what differs. The comparison below
  // looks at every field named there, so a row also checks that the fields it leaves out keep
  // their default. A changed default in SvgElement therefore shows up in many rows at once.
  auto E = [](int kind) {
    SvgElement e;
    e.kind = kind;
    return e;
  };
  std::vector<Case> cases;
  {
    SvgElement e = E(kSvgRect);
    // Positions and sizes are cut, not rounded: 10 x 8.095 = 80.95 gives 80, and 100 x 8.095 =
    // 809.5 gives 809. The missing y reads as 0.
    e.x = 80, e.width = 809, e.y = 0, e.height = 80;
    cases.push_back({"A4 rect, black without an outline", "<rect x=\"10\" width=\"100\" height=\"10\"/>", e});
  }
  {
    SvgElement e = E(kSvgCircle);
    // Colours are held as 0xBBGGRR, so pure red is 255, and -1 stands for no paint. The centre and
    // the radius are scaled like any length: 20 units are 161.9, cut to 161, and 5 units are 40.5,
    // cut to 40.
    e.x = 80, e.y = 161, e.radius = 40, e.fill = 255, e.stroke = -1;
    cases.push_back({"circle", "<circle cx=\"10\" cy=\"20\" r=\"5\" fill=\"rgb(255,0,0)\" stroke=\"none\"/>", e});
  }
  {
    SvgElement e = E(kSvgLine);
    // For a line, width and height hold the end point x2, y2 and not a distance: x2 = 3 gives
    // 24.3, cut to 24, and y2 = 4 gives 32. Orange (255,165,0) becomes 0x00A5FF in the reversed
    // byte order, and a line has no fill. The pen is scaled too, 2 units to 16.
    e.x = 8, e.y = 16, e.width = 24, e.height = 32, e.stroke = 0x00A5FF, e.penWidth = 16, e.fill = -1;
    cases.push_back({"line", "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" stroke=\"Orange\" stroke-width=\"2\"/>", e});
  }
  // The anchor words are compared without regard to case, as END shows. "start" reads as 0 while
  // "begin" reads as 1, so the two are different values in the element even though both words
  // speak of the beginning of the text.
  static const std::pair<const char *, int> kAnchors[] = {
      {"<text text-anchor=\"begin\" font-size=\"12.9\" font-family=\"Times New Roman\">Hi</text>", 1},
      {"<text text-anchor=\"middle\" font-size=\"12.9\" font-family=\"Times New Roman\">Hi</text>", 2},
      {"<text text-anchor=\"END\" font-size=\"12.9\" font-family=\"Times New Roman\">Hi</text>", 3},
      {"<text text-anchor=\"start\" font-size=\"12.9\" font-family=\"Times New Roman\">Hi</text>", 0},
  };
  for (const auto &[svg, value] : kAnchors) {
    SvgElement e = E(kSvgText);
    e.text = "Hi";
    e.anchor = value;
    e.fontHeight = 104;  // 12.9 user units of 8.095 tenths of a millimetre
    // The size in points comes from the height in tenths of a millimetre: 104 x 72 / 254 = 29.48,
    // so 29. Both values are stored and both are compared, so a change to one of them without the
    // other is noticed.
    e.fontSize = 29;
    e.fontName = "Times New Roman";
    cases.push_back({"anchor", svg, e});
  }
  {
    SvgElement e = E(kSvgText);
    e.x = 8;
    // The line break between the tag and the first letter is no part of the text, so "Hello" comes
    // out without a leading blank.
    e.text = "Hello";
    e.fontHeight = 97, e.fontSize = 27;  // no size given: 12 user units, as rsvg draws it
    cases.push_back({"text on the next line", "<text x=\"1\">\nHello</text>", e});
  }
  {
    SvgElement e = E(kSvgRect);
    // A tag may break between its attributes; the values have to be those of the same tag on one
    // line. Red is 0x0000FF here because the low byte is red.
    e.x = 8, e.y = 16, e.width = 24, e.height = 32, e.fill = 0x0000FF;
    cases.push_back({"three lines", "<rect x=\"1\"\n  y=\"2\" width=\"3\"\n  height=\"4\" fill=\"red\"/>", e});
  }
  // Kind 0 is what Parse returns when the callback was never called. It covers three different
  // reasons: an element outside the subset, the svg element, which sets up the drawing without
  // painting, and a rectangle whose width of 0 leaves nothing to paint.
  cases.push_back({"unknown element", "<ellipse cx=\"1\" cy=\"2\"/>", E(0)});
  cases.push_back({"svg draws nothing", "<svg x=\"5\"/>", E(0)});
  cases.push_back({"a rect without an area", "<rect x=\"5\" width=\"0\" height=\"4\"/>", E(0)});
  {
    SvgElement e = E(kSvgRect);
    // An id or a class that no rule matches must neither stop the reading of the tag nor touch the
    // paint: class="blue" is a name here and not a colour. 5 units are 40.5, cut to 40.
    e.x = 40, e.width = 8, e.height = 8;
    cases.push_back({"unknown attributes skipped", "<rect id=\"a\" class=\"blue\" x=\"5\" width=\"1\" height=\"1\"/>", e});
  }
  {
    SvgElement e = E(kSvgRect);
    e.x = 40, e.width = 8, e.height = 8;
    // Blue is 0xFF0000 and lime 0x00FF00 in the reversed byte order. The declarations carry blanks
    // after ":" and ";" in places and none in others, and the last one has no closing ";".
    e.fill = 0xFF0000;
    e.stroke = 0x00FF00;
    e.penWidth = 16;
    cases.push_back({"a style's declarations as attributes",
                     "<rect style=\"fill:blue; stroke: lime;stroke-width:2\" x=\"5\" width=\"1\" height=\"1\"/>", e});
  }
  {
    SvgElement e = E(kSvgRect);
    // "5zz" is not read as 5: a value with a tail that is no unit is dropped whole, so x stays 0
    // while y = 2 still gives 16. A partly read number would put the shape at a place the file
    // never asked for.
    e.y = 16, e.width = 8, e.height = 8;
    cases.push_back({"a value that is no number is left (and said)", "<rect x=\"5zz\" y=\"2\" width=\"1\" height=\"1\"/>", e});
  }
  {
    SvgElement e = E(kSvgRect);
    // The order in the file is style, id, size, position, and the result must not depend on it.
    // The hexadecimal ff8000 is red, green, blue in the file and turns into 0x0080FF.
    e.x = 8, e.y = 16, e.width = 24, e.height = 32, e.fill = 0x0080FF, e.stroke = -1;
    cases.push_back({"the name alone on its line, each attribute on a line of its own",
                     "<rect\n   style=\"fill:#ff8000;stroke:none\"\n   id=\"rect1\"\n   width=\"3\"\n   height=\"4\"\n"
                     "   x=\"1\"\n   y=\"2\" />",
                     e});
  }
  {
    SvgElement e = E(kSvgRect);
    // CSS ranks a style declaration above a presentation attribute, wherever each stands in the
    // tag. The same expected element is therefore used for both orders; a reader that simply let
    // the later one win would pass one row and fail the other.
    e.fill = 0x0080FF, e.width = 8, e.height = 8;
    cases.push_back({"the style wins over a later attribute", "<rect style=\"fill:#ff8000\" fill=\"blue\" width=\"1\" height=\"1\"/>", e});
    cases.push_back({"the style wins over an earlier attribute", "<rect fill=\"blue\" style=\"fill:#ff8000\" width=\"1\" height=\"1\"/>", e});
  }
  {
    SvgElement e = E(kSvgRect);
    e.x = 8, e.width = 24, e.height = 8, e.fill = 0xFF0000, e.stroke = -1;
    cases.push_back({"values in single quotes",
                     "<rect id='a b' x='1' width='3' height='1' style='fill: #0000FF; stroke: none;'/>", e});
  }
  {
    SvgElement e = E(kSvgText);
    e.x = 8;
    e.anchor = 2;
    e.text = "A";
    // Font heights are rounded while positions are cut: 10 x 8.095 = 80.95 becomes 81 here, but
    // the same 80.95 as a coordinate is 80 in the first row. The points follow from the rounded
    // height, 81 x 72 / 254 = 22.96, so 23. Likewise a height of 97 gives 27.496 and thus 27.
    e.fontHeight = 81, e.fontSize = 23;
    cases.push_back({"a text anchor in the style", "<text style=\"font-size: 10px; text-anchor: middle\" x=\"1\">A</text>", e});
  }
  {
    SvgElement e = E(kSvgText);
    e.text = "Hello";
    e.fontHeight = 97, e.fontSize = 27;
    cases.push_back({"a text of its name alone", "<text>Hello</text>", e});
  }
  {
    SvgElement e = E(kSvgRect);
    // The group's shift is added in user units before scaling: 10 units give 80 and 20 units give
    // 161. The numbers in translate() may be parted by a blank instead of a comma.
    e.x = 80, e.y = 161, e.width = 8, e.height = 8;
    cases.push_back({"moved by its group", "<g transform=\"translate(10 20)\"><rect width=\"1\" height=\"1\"/></g>", e});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row, because Parse writes the scale at the end of the text back into
    // it.
    double scale = a4;
    const SvgElement e = Parse(c.svg, scale);
    EXPECT_EQ(e.kind, c.expected.kind);
    EXPECT_EQ(e.x, c.expected.x);
    EXPECT_EQ(e.y, c.expected.y);
    EXPECT_EQ(e.width, c.expected.width);
    EXPECT_EQ(e.height, c.expected.height);
    EXPECT_EQ(e.radius, c.expected.radius);
    EXPECT_EQ(e.stroke, c.expected.stroke);
    EXPECT_EQ(e.fill, c.expected.fill);
    EXPECT_EQ(e.penWidth, c.expected.penWidth);
    EXPECT_EQ(e.fontName, c.expected.fontName);
    EXPECT_EQ(e.fontSize, c.expected.fontSize);
    EXPECT_EQ(e.fontHeight, c.expected.fontHeight);
    EXPECT_EQ(e.text, c.expected.text);
    EXPECT_EQ(e.anchor, c.expected.anchor);
  }
}

TEST_F(SvgConverter, ColourValues) {
  // The expected values are 0xBBGGRR, with -1 for no paint. A colour with alpha is mixed with
  // white: #f80c is ff8800 at 0.8, so green is 136 x 0.8 + 255 x 0.2 = 159.8, rounded to A0, and
  // blue is 51, which gives 0x33A0FF. Alpha 0 is no paint rather than white, so nothing below it
  // is covered. Channels outside 0 to 255 are clamped, and a hue of -120 is the same as 240.
  const std::vector<std::pair<const char *, int32_t>> cases = {
      {"rgb(255,0,0)", 255},  {"RED", 255},          {"red", 255},       {"none", -1},
      {"NONE", -1},           {"rgb(0, 128, 255)", 0xFF8000}, {"grey", 0x808080},
      {"gray", 0x808080},     {"noSuchColour", 0},   {"#ff0000", 255},     {"rgb(300,-5,0)", 255},
      {"RGB(1,2,3)", 0x030201}, {"rgb(", 0},
      {"#F0E6C8", 0xC8E6F0},  {"#f0E6c8", 0xC8E6F0}, {"#804000", 0x004080}, {"#abc", 0xCCBBAA},
      {" #FFF ", 0xFFFFFF},   {"#12345", 0},         {"#ggg", 0},         {"#", 0},
      // As CSS writes them; transparency as it shows on white paper.
      {"transparent", -1},    {"TRANSPARENT", -1},   {"#0000", -1},       {"#ff000000", -1},
      {"#f80c", 0x33A0FF},    {"#ff8000cc", 0x3399FF}, {"#FF8000FF", 0x0080FF},
      {"rgb(94%,90%,78%)", 0xC7E6F0}, {"rgb(100%, 0%, 50%)", 0x8000FF}, {"rgb(10.4, 20.6, 30)", 0x1E150A},
      {"rgba(255,0,0,0.5)", 0x8080FF}, {"rgba(255,0,0,0)", -1}, {"rgb(255 128 0 / 50%)", 0x80C0FF},
      {"hsl(120,100%,25%)", 0x008000}, {"hsl(0, 100%, 50%)", 0x0000FF}, {"hsl(240deg 100% 50%)", 0xFF0000},
      {"hsl(-120,100%,50%)", 0xFF0000}, {"hsl(0,0%,50%)", 0x808080}, {"hsla(120,100%,50%,0)", -1},
      {"currentColor", 0},
  };
  for (const auto &[text, value] : cases) EXPECT_EQ(SvgColourValue(text), value) << text;
  // What is not understood is drawn black and said.
  // An rgb() or hsl() CSS does not read, not a colour of its other parts.
  for (const char *unknown : {"url(#gradient1)", "noSuchColour", "#12345", "#ggg", "rgb(", "rgb(300,-5,x)",
                              "rgb(2\\35 5,0,0)", "rgb(255,0,0) red", "rgbx(255,0,0)", "rgb(255,0,0,0.5,1)",
                              "hsl(0.5turn,100%,50%)", "rgb(255,0)", "rgb(255,0,0,)", "rgb(,255,0,0)", "rgb(255,,0,0)",
                              "rgb (255,0,0)", "rgb(255,0%,0)", "rgb(255 0% 0)", "rgb(255,0 0)", "rgb(255,0,0/0.5)",
                              "rgb(255 0 0 0.5)", "hsl(120,100,50)", "hsl(120 100% 50)", "hsl(120,100%,50%,)",
                              "rgb(255deg,0,0)"}) {
    // Preset to the opposite of what is expected, so the check fails if the call leaves the flag
    // untouched. Black alone would prove nothing, because "black" and "currentColor" also give 0.
    bool known = true;
    EXPECT_EQ(SvgColourValue(unknown, &known), 0) << unknown;
    EXPECT_FALSE(known) << unknown;
  }
  // The list includes spellings that CSS accepts although they look unfinished or mixed: an rgb()
  // without its closing bracket at the end of the value, a fourth part given as a percentage, and
  // alpha after a "/". They must not be reported to the user as unknown.
  for (const char *understood : {"red", "#abc", "transparent", "none", "hsl(1,2%,3%)", "rgb( 255 ,0 ,0 )", "rgb(255,0,0",
                                  "rgb(100%,0%,0%,50%)", "rgb(255 0 0 / 0.5)", "hsl(120deg 100% 50% / 1)"}) {
    // False beforehand, so the call has to set it to true by itself.
    bool known = false;
    SvgColourValue(understood, &known);
    EXPECT_TRUE(known) << understood;
  }
}

TEST_F(SvgConverter, ColourWordsEqualTheCss3TableOfWebcolors) {
  std::string out;
  // The script prints a name in capitals and then its three channels on each line, which matches
  // the capital letters of the names in SvgColourNames. ASSERT stops the test when Python or the
  // module fails, because the comparison below would then only report a long list of absent names.
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import webcolors\nfor n, h in sorted(webcolors.CSS3_NAMES_TO_HEX.items()):\n"
                        "  r, g, b = webcolors.hex_to_rgb(h)\n  print(n.upper(), r, g, b)\n"},
                       out),
            0)
      << "python3-webcolors (scripts/setup.sh test installs it)";
  std::map<std::string, std::string> theirs, ours;
  std::istringstream in(out);
  std::string name, rgb;
  // The loop reads a name and then three numbers, so it relies on names without blanks. Each
  // colour becomes a string such as "255 0 0", so a mismatch prints readable values.
  while (in >> name) {
    int r, g, b;
    in >> r >> g >> b;
    theirs[name] = std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
  }
  for (const SvgColourName &c : SvgColourNames)
    ours[c.name] = std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
  // The number of names is checked apart from their values, so a shorter list from Python is told
  // from a wrong colour in the table.
  EXPECT_EQ(theirs.size(), 147u);
  EXPECT_EQ(ours, theirs);
  // The standard's order: alphabetical, with GREY directly after GRAY.
  for (int i = 1; i < kSvgColourCount; ++i) {
    // Neighbours are compared in their places in the table. "GREY" sorts after "GREEN", so putting
    // it right behind "GRAY" breaks the alphabet twice: at GRAY, GREY and at GREY, GREEN. Those
    // two pairs are checked by name and the rest must rise strictly, which also rules out a name
    // listed twice.
    const std::string a = SvgColourNames[i - 1].name, b = SvgColourNames[i].name;
    if (b == "GREY") EXPECT_EQ(a, "GRAY");
    else if (a == "GREY") EXPECT_EQ(b, "GREEN");
    else EXPECT_LT(a, b);
  }
  EXPECT_EQ(SvgColourValue("gray"), SvgColourValue("grey"));
}

TEST_F(SvgConverter, ShapesBeforeAnyViewBoxTake96UnitsToTheInch) {
  // Without a viewBox a user unit is 1/96 inch. An inch is 254 tenths of a millimetre, so 96 units
  // are 254 and 48 units are 127.
  double scale = kSvgDefaultScale;
  const SvgElement e = Parse("<svg>\n<rect x=\"96\" width=\"48\" height=\"1\"/>", scale);
  EXPECT_EQ(e.x, 254);
  EXPECT_EQ(e.width, 127);
}

TEST_F(SvgConverter, AViewBoxWithoutWidthOrHeightIsRefusedWithAWarning) {
  // The boxes fail in different ways: no width, no height, a negative width, three numbers instead
  // of four, and no numbers at all. A width or height of 0 would make the scale a division by
  // zero, and a negative one would turn the drawing over.
  for (const char *box : {"0 0 0 297", "0 0 210 0", "0 0 -5 10", "0 0 210", "a b c d"}) {
    ClearErrorStack();
    // A scale no print area would give by chance, so finding 3 afterwards shows that the refused
    // viewBox left the scale alone. The error stack is cleared for each box, so the warning in
    // slot 1 belongs to this one.
    double scale = 3;
    Parse(std::string("<svg viewBox=\"") + box + "\">", scale);
    EXPECT_EQ(scale, 3) << box;
    EXPECT_EQ(ErrorSlot(1).id, kSvgViewBoxRefused) << box;
  }
}

TEST_F(SvgConverter, ValuesWithoutQuotesNeverLoop) {
  struct Case {
    const char *svg;
    int32_t x, width;
    std::string text;
  };
  // An unquoted value ends at the next blank or ">", as x=10 shows, and a word without "=" is
  // passed over. A tag that never reaches its ">" draws nothing, so the third row gives width 0
  // while the fourth, the same tag closed, gives 5. A quote left open to the end of the input
  // behaves like an unclosed tag. A reader that does not move on would hang here instead of
  // failing.
  const Case cases[] = {
      {"<rect x=10 width=\"5\" height=\"1\">", 10, 5, ""},
      {"<rect width=\"5\" x=10 y=\"3\" height=\"1\"/>", 10, 5, ""},
      {"<rect width=\"5\" height=\"1\" junk y", 0, 0, ""},
      {"<rect width=\"5\" height=\"1\" junk y>", 0, 5, ""},
      {"<text x=\"2\" y=1>A</text>", 2, 0, "A"},
      {"<rect x=\"2\" height=\"1\" width=\"5", 0, 0, ""},
      {"<rect x=\"2\" lonely width=\"1\" height=\"1\">", 2, 1, ""},
  };
  for (const Case &c : cases) {
    const SvgElement e = Parse(c.svg);
    EXPECT_EQ(e.x, c.x) << c.svg;
    EXPECT_EQ(e.width, c.width) << c.svg;
    EXPECT_EQ(e.text, c.text) << c.svg;
  }
}

// Picks the records of one type out of a page's list, in drawing order, so tests can check them
// without knowing what else the page holds. The result holds copies and stays valid when the page
// is changed or gone.
template <class T>
std::vector<T> All(const Page &p) {
  std::vector<T> v;
  for (const Record &r : p.records)
    if (auto *x = std::get_if<T>(&r)) v.push_back(*x);
  return v;
}

TEST_F(SvgConverter, ConversionDrawsEachElementOnceAtItsPagePosition) {
  // The viewBox of 170 by 262 makes both 1700/170 and 2620/262 exactly 10, so the expected numbers
  // can be worked out by hand: page position = user units x 10 plus the offset. The first
  // rectangle is spread over three lines to see that it is drawn once and not once a line.
  const std::string svg = Write("a.svg",
                                "<?xml version=\"1.0\"?>\n"
                                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 170 262\">\n"
                                "<rect x=\"10\" y=\"20\"\n width=\"30\"\n height=\"40\" fill=\"red\"/>\n"
                                "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" fill=\"none\" stroke=\"blue\"/>\n"
                                "<circle cx=\"50\" cy=\"60\" r=\"5\" fill=\"none\"/>\n"
                                "<text x=\"5\" y=\"100\" fill=\"none\">invisible</text>\n"
                                "<text x=\"5\" y=\"110\" fill=\"green\" font-family=\"Arial\">seen</text>\n"
                                "</svg>\n");
  Page page;
  ASSERT_EQ(ConvertSvg(svg, false, page), 0);
  // scale 10; offsets 250, 200
  const auto rects = All<RecRectangle>(page);
  ASSERT_FALSE(rects.empty());
  // x = 10 gives 100 + 250 = 350 and y = 20 gives 200 + 200 = 400; 30 by 40 units add 300 and 400,
  // hence 650 and 800. Exactly one such rectangle may be there, while others, such as the paper,
  // may be on the page as well.
  int shapes = 0;
  for (const RecRectangle &r : rects)
    if (r.r == Rect{350, 400, 650, 800}) ++shapes;
  EXPECT_EQ(shapes, 1);
  const auto lines = All<RecLineTo>(page);
  std::vector<Point> outline;
  for (const RecLineTo &l : lines) outline.push_back(l.p);
  // A rectangle without a fill is drawn as four lines. It starts at (260, 220), from x = 1 and y =
  // 2, and that point is a move and not a line, so the list begins at the upper right corner and
  // closes at the start. The search allows for other lines before and after.
  const std::vector<Point> expected = {{290, 220}, {290, 260}, {260, 260}, {260, 220}};
  EXPECT_NE(std::search(outline.begin(), outline.end(), expected.begin(), expected.end()), outline.end());
  const auto ellipses = All<RecEllipse>(page);
  ASSERT_EQ(ellipses.size(), 1u);
  // The centre (50, 60) lies at (750, 800) on the page, and a radius of 5 units is 50 on each
  // side.
  EXPECT_EQ(ellipses[0].r, (Rect{700, 750, 800, 850}));
  // A circle without a fill needs a clear brush, or the ellipse would be filled with whatever
  // brush was chosen before it.
  bool clearBrush = false;
  for (const RecBrush &b : All<RecBrush>(page)) clearBrush |= b.brush.style == BrushStyle::Clear;
  EXPECT_TRUE(clearBrush);
  const auto texts = All<RecText>(page);
  // The text with fill "none" must leave no record at all, so "seen" is the only one.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "seen");
  EXPECT_EQ(texts[0].p.x, 300);
  // SVG gives the baseline, y = 110, which is 1100 + 200 = 1300 on the page. The record's position
  // is the top of the letters, so it has to lie above that; the exact distance depends on the font
  // and is not checked.
  EXPECT_LT(texts[0].p.y, 1300);
}

TEST_F(SvgConverter, HugeNumbersAreHeldBeforeTheyMeetThePageOffsets) {
  // 13 bytes whose y would overflow once the top margin is added.
  Page page;
  ASSERT_EQ(ConvertSvg(VX_FIXTURES "/fuzz/SvgConvert/huge_y.svg", false, page), 0);
  const std::string svg = Write("huge.svg",
                                "<rect x=\"-1E300\" y=\"2E22\" width=\"1E30\" height=\"5\" fill=\"red\"/>\n"
                                "<circle cx=\"1E30\" cy=\"0\" r=\"1E30\"/>\n"
                                "<text x=\"99999999\" y=\"9\" font-size=\"1E30\" fill=\"black\">wide text</text>\n");
  ASSERT_EQ(ConvertSvg(svg, false, page), 0);
  // The offsets are taken from the page and not written as numbers, since only the limit of
  // 100,000,000 is under test here and not the margins.
  const int32_t ox = PageGeometry.offsetX, oy = PageGeometry.offsetY;
  // x and y are held at 100,000,000 either way before the offset is added. The left edge is at
  // -100,000,000, and the width, held at the same limit, brings the right edge back to 0, so it
  // ends at the left offset exactly.
  bool rect = false;
  for (const RecRectangle &r : All<RecRectangle>(page))
    if (r.r.left == -100000000 + ox && r.r.top == 100000000 + oy) {
      rect = true;
      EXPECT_EQ(r.r.right, ox);
    }
  EXPECT_TRUE(rect);
  const auto ellipses = All<RecEllipse>(page);
  ASSERT_EQ(ellipses.size(), 1u);
  // Centre and radius are each held at 100,000,000, so the right edge is 200,000,000 plus the
  // offset. That still fits a 32-bit number, whose limit is about 2,147,000,000.
  EXPECT_EQ(ellipses[0].r.right, 200000000 + ox);
  const auto fonts = All<RecFont>(page);
  ASSERT_FALSE(fonts.empty());
  // The font height has a limit of its own: 10,000 points, which is 10,000 x 254 / 72 = 35,278
  // tenths of a millimetre. The last font record is the one the text is drawn with.
  EXPECT_EQ(fonts.back().font.height, std::lround(10000 * 254.0 / 72.0));
  EXPECT_EQ(All<RecText>(page).size(), 1u);
}

TEST_F(SvgConverter, FrameFollowsItsCheckBoxAndKeepsItsColour) {
  const std::string svg = Write("f.svg", "<svg viewBox=\"0 0 10 10\">\n");
  // Converts the same empty drawing with the frame on or off and counts the pens that have both
  // the odd width and the frame colour. Nothing else in the drawing uses such a pen, so the count
  // is the number of frames. The thickness and colour are set in both runs, so only the check box
  // differs.
  auto framePens = [&](bool on) {
    SvgSettings.frameOn = on;
    PageSettings.frameThickness = 7;
    PageSettings.frameColour = Rgb(255, 0, 0);
    Page page;
    EXPECT_EQ(ConvertSvg(svg, false, page), 0);
    int n = 0;
    for (const RecPen &p : All<RecPen>(page)) n += p.pen.width == 7 && p.pen.colour == Rgb(255, 0, 0);
    return n;
  };
  EXPECT_EQ(framePens(true), 1);
  EXPECT_EQ(framePens(false), 0);
}

TEST_F(SvgConverter, AMissingFileIsReportedAndDrawsNothing) {
  Page page;
  // Writing is asked for as well, to see that a failed read ends the conversion before any output.
  // The returned number has to be the one in slot 1, with the converter's own number as the one
  // that passed it on, so the message can say both what failed and where.
  const int32_t r = ConvertSvg(dir_.Path("missing.svg"), true, page);
  EXPECT_NE(r, 0);
  EXPECT_EQ(ErrorSlot(1).id, r);
  EXPECT_EQ(ErrorSlot(1).passedOnId, kSvgOpenPassedOn);
  EXPECT_TRUE(All<RecText>(page).empty());
}

// ---- "PSVG.CFG"

std::string Slurp(const std::string &name) {
  // Binary, so CR LF and high bytes come back as they are. A file that cannot be opened gives an
  // empty string, so a search in the result then fails and no exception is thrown.
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(SvgConverter, SettingsFileWithoutIdReadsAsUnit86) {
  // A file without the [ID] section is taken as one of this unit. It names four keys only; the
  // reading succeeds without the others and shows no box.
  Write("PSVG.CFG", "[Block 2]\r\nFormat=3\r\nTopMargin=12.9\r\nFrameOn=0\r\nFrameColour=255\r\n");
  EXPECT_TRUE(ReadSvgCfg("PSVG.CFG", nullptr));
  EXPECT_EQ(PageSettings.format, 3);
  EXPECT_EQ(PageSettings.topMargin, 12);  // truncated
  EXPECT_FALSE(SvgSettings.frameOn);
  EXPECT_EQ(PageSettings.frameColour, 255);
  EXPECT_TRUE(g_shown.empty());
}

TEST_F(SvgConverter, SettingsFileOfUnit70IsRefusedAndRewrittenWith86) {
  // The same key is tried in two ways: straight into the table, which returns the error number,
  // and through the file, where the refusal comes before any other row is taken. The format of 5
  // in the file must not arrive; it stays at the start value of 2.
  const std::string file = Write("PSVG.CFG", "[ID]\r\nUnit-ID=70\r\n[Block 2]\r\nFormat=5\r\n");
  EXPECT_EQ(SvgParams().SetParam(0, "70"), 70070401);
  // The refused value has left its error on the stack; it is cleared so the file reading starts
  // from an empty one.
  ClearErrorStack();
  EXPECT_FALSE(ReadSvgCfg("PSVG.CFG", nullptr));
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_NE(g_shown[0].find("70"), std::string::npos);
  EXPECT_EQ(PageSettings.format, 2);  // nothing taken
  // Writing replaces the refused identification, so the next start can read the file. Without this
  // a file with another unit's number would be refused at every start. The list of boxes is
  // emptied first because the earlier refusal is still in it.
  EXPECT_TRUE(WriteSvgCfg("PSVG.CFG"));
  EXPECT_NE(Slurp(file).find("Unit-ID=86"), std::string::npos) << Slurp(file);
  g_shown.clear();
  EXPECT_TRUE(ReadSvgCfg("PSVG.CFG", nullptr));
}

TEST_F(SvgConverter, SettingsRowsAndTheirQuirks) {
  // Row numbers run from 0 to 14 here: -1 and 15 are refused, with different error numbers for too
  // low and too high, and with other numbers for reading than for setting. Someone who adds a row
  // has to move the upper limit in these checks.
  ChartParams &t = SvgParams();
  ASSERT_EQ(t.Count(), kSvgParamCount);
  EXPECT_EQ(t.SetParam(1, "$FF"), 70070301);  // no hexadecimal here
  EXPECT_EQ(t.SetParam(2, "abc"), 70070301);
  // Row 2 accepts a number and answers 0 for success, yet reads back as "0". It still refuses text
  // that is no number, so the row checks its input without keeping the 7.
  EXPECT_EQ(t.SetParam(2, "7"), 0);
  std::string text;
  EXPECT_EQ(t.GetParam(2, text), 0);
  EXPECT_EQ(text, "0");
  EXPECT_EQ(t.GetParam(-1, text), 70080101);
  EXPECT_EQ(t.GetParam(15, text), 70080201);
  EXPECT_EQ(t.SetParam(-1, "1"), 70070101);
  EXPECT_EQ(t.SetParam(15, "1"), 70070201);
  ClearErrorStack();
  // Four different numbers, so a mix-up between any two fields would show. Width 1111 goes out
  // under "FormHeight" and 777 under "FormWidth", and reading crosses them back, so the window
  // keeps its size. Both directions have to stay crossed together, or files already written would
  // swap the two.
  ChartWindowBounds = {1111, 777, 12, 34};
  EXPECT_TRUE(WriteSvgCfg("PSVG.CFG"));
  const std::string s = Slurp(dir_.Path("PSVG.CFG"));
  // "FormHeight" keeps the width and "FormWidth" the height.
  EXPECT_NE(s.find("FormHeight=1111"), std::string::npos) << s;
  EXPECT_NE(s.find("FormWidth=777"), std::string::npos) << s;
  EXPECT_NE(s.find("FrameOn=1"), std::string::npos) << s;
  // Emptied before reading, so the values checked afterwards can only have come from the file.
  ChartWindowBounds = {};
  EXPECT_TRUE(ReadSvgCfg("PSVG.CFG", nullptr));
  EXPECT_EQ(ChartWindowBounds.formWidth, 1111);
  EXPECT_EQ(ChartWindowBounds.formHeight, 777);
  // A file that does not exist is a failed read, and the reading must not leave an empty one
  // behind.
  EXPECT_FALSE(ReadSvgCfg("NOSUCH.CFG", nullptr));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("NOSUCH.CFG")));
}

}  // namespace

namespace {

// ---- outside readers: rsvg-convert draws the fixture, libwmf and emf2svg read our files

constexpr int kPxW = kRsvgWidth, kPxH = kRsvgHeight;

// Raw pixels, three bytes each, row after row without padding. Pixel (x, y) begins at (y x kPxW +
// x) x 3, so the first pixel of the second row is at byte kPxW x 3.
struct Picture {
  std::string rgb;
  // Gives 0xBBGGRR, the same order as the converter's colours, so the two can be compared
  // directly. It answers -1 when the data ends before the pixel, which happens if a program failed
  // and the picture is short. An x of kPxW or more is not caught: it would read from the next row.
  int At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * kPxW + x) * 3;
    if (i + 2 >= rgb.size()) return -1;
    return static_cast<uint8_t>(rgb[i]) | static_cast<uint8_t>(rgb[i + 1]) << 8 |
           static_cast<uint8_t>(rgb[i + 2]) << 16;
  }
};

// Both sides of a comparison go through this function, so they get the same size, the same white
// ground and the same smoothing. White has to be asked for, because the bare paper of an SVG is
// transparent. The checks are EXPECT because the function returns a value; after a failure the
// picture stays short and At answers -1.
Picture Rendered(const std::string &svg, const std::string &png) {
  std::string out;
  EXPECT_EQ(RunProgram({"/usr/bin/rsvg-convert", "-b", "white", "-w", std::to_string(kPxW), "-h",
                        std::to_string(kPxH), "-o", png, svg},
                       out),
            0)
      << "rsvg-convert (librsvg2-bin)";
  Picture p;
  EXPECT_EQ(RunProgram({"/usr/bin/convert", png, "-depth", "8", "rgb:-"}, p.rgb), 0) << "ImageMagick";
  EXPECT_EQ(p.rgb.size(), static_cast<size_t>(kPxW) * kPxH * 3);
  return p;
}

// Within 24 of each channel (smoothing differs between the renderers).
bool Near(int a, int b) {
  // -1 is "no pixel". Without this test two short pictures would agree with each other at every
  // point.
  if (a < 0 || b < 0) return false;
  // Goes through the bytes at shifts 0, 8 and 16. In C++ the shift binds before the "&", so the
  // expression takes the byte out after shifting.
  for (int s = 0; s < 24; s += 8)
    if (std::abs((a >> s & 255) - (b >> s & 255)) > 24) return false;
  return true;
}

TEST_F(SvgConverter, WrittenMetafilesMatchRsvgConvertsPicture) {
  // The page without margins: one user unit is one millimetre on A4. The thin frame along
  // the paper's edge gives libwmf, which draws the drawing's extent, the whole page.
  const std::string svg = Write("fixture.svg", kRsvgFixture);
  // Without margins the print area is the whole sheet, 2100 by 2970, so a millimetre in the
  // drawing is 10 page units and a point has the same place in both pictures.
  PageSettings.topMargin = PageSettings.bottomMargin = 0;
  PageSettings.leftMargin = PageSettings.rightMargin = 0;
  PageSettings.frameThickness = 2;
  // The conversion writes to this name when its second argument is true. ConvertSvg gets no path
  // of its own, so a test that forgets to set it would depend on an earlier one.
  ChartFiles.targetFile = dir_.Path("out.WMF");
  Page page;
  ASSERT_EQ(ConvertSvg(svg, true, page), 0);
  ASSERT_TRUE(std::filesystem::exists(dir_.Path("out.WMF")));
  std::string out;
  // The metafile is turned back into an SVG by an outside program, so the comparison also covers
  // the bytes of the file and not only the records in memory.
  ASSERT_EQ(RunProgram({"/usr/bin/wmf2svg", "-o", dir_.Path("out.svg"), dir_.Path("out.WMF")}, out), 0)
      << "wmf2svg (libwmf-bin)";
  const Picture theirs = Rendered(svg, dir_.Path("theirs.png"));
  const Picture ours = Rendered(dir_.Path("out.svg"), dir_.Path("ours.png"));
  for (const RsvgProbe &p : kRsvgProbes) {
    const int t = theirs.At(p.x, p.y), o = ours.At(p.x, p.y);
    EXPECT_TRUE(Near(t, o)) << p.what << ": rsvg " << std::hex << t << ", ours " << o;
  }
  // Two fixed colours in the reference picture, red and blue. They make sure the reference holds
  // the drawing: two blank pictures would agree with each other at every probe above.
  EXPECT_TRUE(Near(theirs.At(120, 90), 0x0000FF));
  EXPECT_TRUE(Near(theirs.At(300, 120), 0xFF0000));
}

// Fill colours in the notations SVG writers use, as attribute or in a style, read as
// rsvg-convert paints them.
TEST_F(SvgConverter, ColourNotationsReadAsRsvgConvertPaintsThem) {
  const char *const notations[] = {
      "fill=\"#f0e6c8\"",         "fill=\"#F0E6C8\"",          "fill=\"#804000\"",
      "fill=\"#0AF\"",            "fill=\"#c0c\"",             "fill=\"rgb(10,200,30)\"",
      "fill=\"SeaGreen\"",        "style=\"fill:#f0e6c8\"",    "style=\"stroke:black; fill: #3a7\"",
      "style=\"fill:Orange;stroke-width:2\"", "style=\"fill:#ABCDEF\"",
      // Transparency, percentages, hue, the style over the attribute, single quotes.
      "fill=\"transparent\"",     "fill=\"#f80c\"",            "fill=\"#ff8000cc\"",
      "fill=\"#0AF8\"",           "fill=\"#00000000\"",        "fill=\"rgb(94%,90%,78%)\"",
      "fill=\"rgba(10,200,30,0.25)\"", "fill=\"rgb(255 128 0 / 50%)\"", "fill=\"hsl(120,100%,25%)\"",
      "fill=\"hsl(200, 60%, 40%)\"", "fill=\"hsla(30,80%,60%,0.5)\"", "fill=\"hsl(300deg 50% 50%)\"",
      "style=\"fill:#ff8000\" fill=\"blue\"", "fill=\"blue\" style=\"fill:#ff8000\"", "fill='#0AF'",
      "style='fill: rgb(10%, 20%, 30%);'",
  };
  // Every notation goes two ways: rsvg-convert paints it into a small picture, and the converter
  // reads the same tag. The two numbers are then compared channel by channel.
  for (const char *n : notations) {
    SCOPED_TRACE(n);
    // The rectangle fills the 10 by 10 picture and the pixel at (5, 5) is taken from it. That is
    // far enough from the edges that a black outline, which reaches only half its width inwards,
    // cannot colour it.
    const std::string rect = std::string("<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" ") + n + "/>";
    const std::string svg = Write("n.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                                           "height=\"10\">\n" + rect + "\n</svg>\n");
    std::string out, rgb;
    ASSERT_EQ(RunProgram({"/usr/bin/rsvg-convert", "-b", "white", "-o", dir_.Path("n.png"), svg}, out), 0)
        << "rsvg-convert (librsvg2-bin)";
    ASSERT_EQ(RunProgram({"/usr/bin/convert", dir_.Path("n.png"), "-crop", "1x1+5+5", "-depth", "8", "rgb:-"}, rgb), 0);
    ASSERT_EQ(rgb.size(), 3u);
    const int theirs = static_cast<uint8_t>(rgb[0]) | static_cast<uint8_t>(rgb[1]) << 8 |
                       static_cast<uint8_t>(rgb[2]) << 16;
    // The rectangle is read on its own, without the svg around it. Its size and scale do not
    // matter for the paint.
    const int32_t fill = Parse(rect).fill;
    const int ours = fill < 0 ? 0xFFFFFF : fill;  // no paint: the paper shows
    // Mixed with the paper, a channel may round the other way.
    for (int s = 0; s < 24; s += 8)
      EXPECT_LE(std::abs((ours >> s & 255) - (theirs >> s & 255)), 1) << std::hex << ours << " " << theirs;
  }
}

// Drawings as a drawing program and plotting libraries write them (every attribute on a
// line of its own; <defs> with clip paths and masks before or after the shapes; single
// quotes; a style sheet). Written as a WMF and read by wmf2svg, the page is white wherever
// rsvg-convert draws the source white, and the shapes the converter reads have their
// colours; what it does not read is named.
TEST_F(SvgConverter, DrawingsOfOtherProgramsAreWhiteWhereRsvgDrawsThemWhite) {
  struct Probe {
    int x, y;  // pixels, 2 a millimetre
  };
  struct Case {
    const char *file;
    std::vector<Probe> shapes;   // inside the shapes the converter reads
    std::vector<int32_t> fills;  // their colours
    const char *notice;          // what it names
  };
  const Case cases[] = {
      {"drawing_program.svg", {{120, 90}, {300, 120}, {300, 450}}, {0x0080FF, 0xFF0000, 0x80C080}, ""},
      {"plotting_library.svg", {{95, 388}, {208, 335}}, {0xB4771F, 0x0E7FFF}, "clip-path 2, use 1"},
      {"plotting_library_quotes.svg", {{124, 283}, {282, 423}}, {0x595959, 0x009FE6}, "clip-path 2, polyline 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    ClearErrorStack();
    const std::string svg = std::string(VX_FIXTURES) + "/svg/" + c.file;
    // Set again for every file, together with the frame and the target name, because the probes
    // count on 1 mm of the drawing being 1 mm of the page.
    PageSettings.topMargin = PageSettings.bottomMargin = 0;
    PageSettings.leftMargin = PageSettings.rightMargin = 0;
    PageSettings.frameThickness = 2;  // libwmf takes the page's extent from what is drawn
    ChartFiles.targetFile = dir_.Path("drawn.wmf");
    // A new page for each file. Records of an earlier drawing left in it would be found again by
    // the brush check at the end.
    Page page;
    ASSERT_EQ(ConvertSvg(svg, true, page), 0);
    EXPECT_EQ(ErrorSlot(1).id == kSvgNotConverted ? ErrorSlot(1).extra : "", c.notice);
    std::string out;
    ASSERT_EQ(RunProgram({"/usr/bin/wmf2svg", "-o", dir_.Path("drawn.svg"), dir_.Path("drawn.wmf")}, out), 0);
    const Picture theirs = Rendered(svg, dir_.Path("theirs.png"));
    const Picture ours = Rendered(dir_.Path("drawn.svg"), dir_.Path("ours.png"));
    // White in theirs, with 3 pixels of white around (edges are smoothed differently), and
    // away from the paper's edge, where our page has its thin frame.
    auto whiteAround = [&](int x, int y) {
      // Looks at a square of 7 by 7 pixels around the point and demands pure white in all 49.
      // Points near a shape's edge are thus left out, since the two pictures may smooth an edge by
      // a pixel or so differently.
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
          if (theirs.At(x + dx, y + dy) != 0xFFFFFF) return false;
      return true;
    };
    int checked = 0, dark = 0;
    // A grid with a step of 4 pixels is fine enough to meet a stray shape of a few millimetres and
    // much quicker than every pixel. Starting 8 pixels in skips the frame and keeps the 7 by 7
    // square inside the picture.
    for (int y = 8; y < kPxH - 8; y += 4)
      for (int x = 8; x < kPxW - 8; x += 4) {
        if (!whiteAround(x, y)) continue;
        ++checked;
        const int o = ours.At(x, y);
        // "White" is allowed down to 241 in each channel for our picture, while the reference had
        // to be pure white. A value of -1 would pass the byte tests because all its bits are set,
        // so the sign is checked first.
        const bool white = o >= 0 && (o & 255) > 240 && (o >> 8 & 255) > 240 && (o >> 16 & 255) > 240;
        // The counter goes up for each wrong point, but only the first five are written out, so a
        // whole black page does not flood the log. The total is checked after the loop.
        if (!white && ++dark <= 5) ADD_FAILURE() << "drawn at " << x << "," << y << ": " << std::hex << o;
      }
    // Guards against a comparison that passes because it looked at nothing: with a reference that
    // is black or cut short, almost no point would count as white and no fault could be found.
    EXPECT_GT(checked, 5000);
    EXPECT_EQ(dark, 0);
    // The shapes are there in their colours (libwmf names the nearest colour word, so the
    // colours are compared on the page).
    for (const Probe &p : c.shapes) {
      EXPECT_NE(theirs.At(p.x, p.y), 0xFFFFFF) << p.x << "," << p.y;
      EXPECT_NE(ours.At(p.x, p.y), 0xFFFFFF) << p.x << "," << p.y;
    }
    std::vector<int32_t> brushes;
    // The exact colours are looked up among the page's brushes, so a shape that was drawn in a
    // merely similar colour is noticed.
    for (const RecBrush &b : All<RecBrush>(page)) brushes.push_back(b.brush.colour);
    for (const int32_t fill : c.fills)
      EXPECT_NE(std::find(brushes.begin(), brushes.end(), fill), brushes.end()) << std::hex << fill;
  }
}

TEST_F(SvgConverter, NothingInDefsClipPathsOrMasksIsDrawn) {
  // Without a frame the page adds no outline of its own, so the list of rectangles can be compared
  // whole.
  PageSettings.frameThickness = 0;
  // The hidden shapes are chosen so that each would be visible on the page if it slipped through:
  // a clip rectangle as large as the sheet, a circle in a mask, a small rectangle in a symbol and
  // a second blue line. The empty <defs/> closes itself and must hide nothing after it, and the
  // one-line <defs> must end on its own line.
  const std::string svg = Write("hidden.svg",
                                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 170 262\">\n"
                                "<defs>\n<clipPath id=\"c\">\n<rect x=\"0\" y=\"0\" width=\"170\" height=\"262\"/>\n"
                                "</clipPath>\n</defs>\n"
                                "<mask id=\"m\">\n<circle cx=\"5\" cy=\"5\" r=\"5\"/>\n</mask>\n"
                                "<symbol id=\"s\">\n<rect x=\"1\" y=\"1\" width=\"2\" height=\"2\"/>\n</symbol>\n"
                                "<defs/>\n"
                                "<rect x=\"10\" y=\"20\" width=\"30\" height=\"40\" fill=\"red\"/>\n"
                                "<defs><linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient></defs>\n"
                                "<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"10\" stroke=\"blue\"/>\n"
                                "<defs>\n<line x1=\"1\" y1=\"1\" x2=\"9\" y2=\"9\" stroke=\"blue\"/>\n</defs>\n"
                                "</svg>\n");
  Page page;
  ASSERT_EQ(ConvertSvg(svg, false, page), 0);
  EXPECT_FALSE(ErrorPending()) << ErrorSlot(1).extra;  // nothing is left out that would show
  std::vector<Rect> shapes;
  for (const RecRectangle &r : All<RecRectangle>(page))
    if (r.r.left > 0) shapes.push_back(r.r);  // not the paper
  // Scale 10 and offsets 250 and 200 again: the red rectangle from (10, 20) with 30 by 40 units.
  // The paper begins at 0 and is left out by the filter above, so an extra entry here would be a
  // shape from the definitions.
  EXPECT_EQ(shapes, (std::vector<Rect>{{350, 400, 650, 800}}));
  EXPECT_TRUE(All<RecEllipse>(page).empty());
  // Two blue lines are in the file, one of them in definitions. Each drawn line brings its pen, so
  // one blue pen means that only the visible line was drawn.
  int blueLines = 0;
  for (const RecPen &p : All<RecPen>(page)) blueLines += p.pen.colour == 0xFF0000;
  EXPECT_EQ(blueLines, 1);
}

TEST_F(SvgConverter, WhatIsNotConvertedIsNamedWithHowOften) {
  struct Case {
    const char *what;
    const char *body;
    const char *notice;  // "" none
  };
  // The notice lists kinds in the order they first appear, each with its count, so "ellipse 2,
  // polygon 1, image 1" holds although the second ellipse comes last. What shows nothing is not
  // counted: a path in a comment or in definitions, editor data, rotate(0). A reference with a
  // colour behind it, "url(#grad) blue", is silent when the file has no such gradient, because the
  // colour is then the right paint.
  const Case cases[] = {
      {"paths, one in groups, and a text's tspan",
       "<rect x=\"10\" y=\"10\" width=\"40\" height=\"30\" fill=\"red\" />\n"
       "<path d=\"M 60 10 L 100 40 L 60 40 Z\" fill=\"blue\" />\n<path d=\"M 110 10 L 150 40\" stroke=\"black\" />\n"
       "<g>\n<g>\n<path d=\"M 10 60 L 50 90 L 10 90 Z\" fill=\"green\" />\n</g>\n</g>\n"
       "<text x=\"60\" y=\"80\"><tspan>Hello tspan</tspan></text>\n",
       "path 3"},
      {"the subset whole", "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>\n<circle cx=\"5\" cy=\"5\" r=\"2\"/>\n"
       "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>\n<text x=\"1\" y=\"9\">T</text>\n<g id=\"g\">\n</g>\n"
       "<title>A title</title>\n<desc>What it shows</desc>\n<!-- <path d=\"M 0 0\"/> -->\n",
       ""},
      {"shapes of other kinds", "<ellipse cx=\"5\" cy=\"5\" rx=\"2\" ry=\"1\"/>\n<polygon points=\"0,0 1,1 1,0\"/>\n"
       "<image href=\"a.png\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>\n<ellipse cx=\"1\" cy=\"1\" rx=\"1\" ry=\"1\"/>\n",
       "ellipse 2, polygon 1, image 1"},
      {"a shape that does not begin its line is read", "<g><rect x=\"1\" y=\"1\" width=\"2\" height=\"2\"/></g>\n", ""},
      {"transforms and colours it does not know",
       "<g transform=\"rotate(30)\">\n<rect x=\"1\" y=\"1\" width=\"2\" height=\"2\" fill=\"url(#grad)\"/>\n</g>\n"
       "<circle cx=\"5\" cy=\"5\" r=\"2\" fill=\"url(#grad)\" transform=\"scale(2)\"/>\n"
       "<rect x=\"1\" y=\"1\" width=\"2\" height=\"2\" stroke=\"nosuch\"/>\n"
       "<g transform=\"translate(10,0) scale(2) rotate(0)\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" stroke=\"red\"/></g>\n"
       "<rect x=\"1\" y=\"1\" width=\"2\" height=\"2\" fill=\"url(#grad) blue\"/>\n",
       "transform 1, colour url(#grad) 2, colour nosuch 1"},
      {"attributes, values and units it drops",
       "<rect x=\"1vw\" y=\"1\" width=\"2\" height=\"2\" rx=\"1\" stroke-dasharray=\"2 1\" stroke=\"red\"/>\n"
       "<g clip-path=\"url(#c)\" filter=\"url(#f)\"><circle cx=\"5\" cy=\"5\" r=\"abc\"/></g>\n"
       "<rect x=\"1\" y=\"1\" width=\"2\" height=\"2\" fill-opacity=\"half\" stroke-linecap=\"round\" fill-rule=\"evenodd\"/>\n",
       "value x=1vw 1, rx 1, stroke-dasharray 1, clip-path 1, filter 1, value r=abc 1, value fill-opacity=half 1"},
      {"editor data and what lies in definitions",
       "<sodipodi:namedview id=\"n\"/>\n<metadata>\n<rdf:RDF>\n</rdf:RDF>\n</metadata>\n"
       "<defs>\n<path id=\"p\" d=\"M 0 0\"/>\n<style>.a{fill:red}</style>\n</defs>\n",
       ""},
      {"a style sheet is followed, a rule it cannot read named",
       "<style type=\"text/css\">rect{fill:red} g > rect {fill:blue}</style>\n<rect width=\"1\" height=\"1\"/>\n",
       "style rule g > rect 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    const std::string svg = Write("notice.svg", std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 210 297\">\n") +
                                                  c.body + "</svg>\n");
    Page page;
    ASSERT_EQ(ConvertSvg(svg, false, page), 0);
    // An empty expectation means that no error at all may be pending, which is stricter than an
    // empty notice. The checks below would read slot 1 as if a notice were there, so the loop goes
    // on to the next row.
    if (*c.notice == 0) {
      EXPECT_FALSE(ErrorPending()) << ErrorSlot(1).extra;
      continue;
    }
    EXPECT_EQ(ErrorSlot(1).id, kSvgNotConverted);
    EXPECT_EQ(ErrorSlot(1).extra, c.notice);
    // Nothing in the second slot: a notice that fits one error line takes up one, and no other
    // message comes with it.
    EXPECT_EQ(ErrorSlot(2).id, 0);
  }
  // The notice is a warning: the page is drawn.
  EXPECT_EQ(kSvgNotConverted % 100 & 4, 4);
  // The sample is read whole.
  ClearErrorStack();
  Page page;
  // Uses the example drawing delivered with the program, so a sample that runs into a notice of
  // its own would be caught.
  ASSERT_EQ(ConvertSvg(std::string(VX_BIN_DIR) + "/samples/DRAWING.SVG", false, page), 0);
  EXPECT_FALSE(ErrorPending()) << ErrorSlot(1).extra;
}

// Plotting libraries and drawing programs write a path's points on one line, far longer
// than a line the converter reads: its definitions after it stay hidden and the path is
// named, whatever the length, the quote or where the line is cut.
TEST_F(SvgConverter, LongLinesKeepWhatFollowsThemHidden) {
  PageSettings.frameThickness = 0;
  std::string points;
  // Adds points until there are at least 4000 characters. x runs from 10 to 159 and y from 10 to
  // 89, so the path would lie within the 200 by 100 viewBox. The rows cut the string at lengths
  // such as 480 wherever that falls, even inside a number; the path is only named and its points
  // are not read.
  for (int i = 0; points.size() < 4000; ++i) points += " L " + IntStr(10 + i % 150) + " " + IntStr(10 + i * 7 % 80);
  struct Case {
    const char *what;
    std::string body;
    const char *notice;
  };
  const Case cases[] = {
      {"a long path, then a clip rectangle in definitions",
       "<path d=\"M 10 10" + points.substr(0, 480) + " Z\" style=\"fill:none;stroke:#0000ff\"/>\n"
       "<defs>\n<clipPath id=\"c1\">\n<rect x=\"0\" y=\"0\" width=\"200\" height=\"100\"/>\n</clipPath>\n</defs>\n",
       "path 1"},
      {"single quotes, a line of 4000 characters",
       "<path d='M 10 10" + points + "' fill='none'/>\n<defs>\n<clipPath id='c2'>\n"
       "<rect x='0' y='0' width='200' height='100'/>\n</clipPath>\n</defs>\n<path d='M 0 0 L 1 1'/>\n",
       "path 2"},
      {"a definition opened on a long line",
       "<defs><clipPath id=\"c3\"><path d=\"M 0 0" + points.substr(0, 300) + "\"/></clipPath>\n"
       "<rect x=\"0\" y=\"0\" width=\"200\" height=\"100\"/>\n</defs>\n",
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    // The green rectangle stands before the long line. It is the one shape expected, so both
    // losing it and drawing a clip rectangle from behind the path change the count.
    const std::string svg = Write("long.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"100mm\" "
                                              "viewBox=\"0 0 200 100\">\n"
                                              "<rect x=\"10\" y=\"60\" width=\"30\" height=\"20\" style=\"fill:#00ff00\"/>\n" +
                                                  c.body + "</svg>\n");
    Page page;
    ASSERT_EQ(ConvertSvg(svg, false, page), 0);
    std::vector<Rect> shapes;
    for (const RecRectangle &r : All<RecRectangle>(page))
      if (r.r.left > 0) shapes.push_back(r.r);  // not the paper
    EXPECT_EQ(shapes.size(), 1u);  // the green one alone
    if (*c.notice == 0) {
      EXPECT_FALSE(ErrorPending()) << ErrorSlot(1).extra;
    } else {
      EXPECT_EQ(ErrorSlot(1).id, kSvgNotConverted);
      EXPECT_EQ(ErrorSlot(1).extra, c.notice);
    }
  }
}

TEST_F(SvgConverter, AnEmfOutputOpensInEmf2svg) {
  const std::string svg = Write("e.svg", "<svg viewBox=\"0 0 100 100\">\n<circle cx=\"50\" cy=\"50\" r=\"20\" "
                                         "fill=\"teal\"/>\n<text x=\"10\" y=\"90\">EMF</text>\n");
  // The enhanced kind changes the file's ending: the target is named out.WMF and out.EMF is
  // written. The switch is left on here; the fixture's reset of the page settings turns it off for
  // the next test.
  PageSettings.enhancedWmf = true;
  ChartFiles.targetFile = dir_.Path("out.WMF");
  Page page;
  ASSERT_EQ(ConvertSvg(svg, true, page), 0);
  ASSERT_TRUE(std::filesystem::exists(dir_.Path("out.EMF")));
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/emf2svg-conv", "-i", dir_.Path("out.EMF"), "-o", dir_.Path("emf.svg")}, out), 0);
  const std::string text = Slurp(dir_.Path("emf.svg"));
  EXPECT_NE(text.find("<svg"), std::string::npos);
  // The letters are looked for as text in the converted file, which holds only if the metafile
  // stores them as characters and not as outlines.
  EXPECT_NE(text.find("EMF"), std::string::npos);
}

// ---- the file read as a tree

// Lengths with their units on each of the four shapes, on a drawing without a viewBox
// (96 user units to the inch) and on one in millimetres.
TEST_F(SvgConverter, LengthsWithTheirUnitsOnEveryShape) {
  struct Unit {
    const char *unit;
    int32_t tenths;  // of 10 of them, in 0.1 mm
  };
  // Ten of each unit in tenths of a millimetre, at 96 user units to the inch: 10 px are 10 x 254 /
  // 96 = 26.46, so 26; 10 pt are 10 x 254 / 72 = 35.28, so 35; 10 in are 2540. A plain number
  // counts as px.
  const Unit units[] = {{"", 26}, {"px", 26}, {"pt", 35}, {"mm", 100}, {"cm", 1000}, {"in", 2540}};
  for (const Unit &u : units) {
    SCOPED_TRACE(std::string("unit ") + u.unit);
    // The quotes are part of the string, so the same value can be set into every attribute of the
    // four shapes. If one attribute of one shape treated units in its own way, just that
    // comparison would fail.
    const std::string v = std::string("\"10") + u.unit + "\"";
    std::string notice;
    double scale = kSvgDefaultScale;
    const std::vector<SvgElement> drawn =
        Drawn("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\">\n"
              "<rect x=" + v + " y=" + v + " width=" + v + " height=" + v + "/>\n"
              "<circle cx=" + v + " cy=" + v + " r=" + v + "/>\n"
              "<line x1=" + v + " y1=" + v + " x2=" + v + " y2=" + v + " stroke=\"black\"/>\n"
              "<text x=" + v + " y=" + v + " font-size=" + v + ">T</text>\n</svg>\n",
              scale, &notice);
    EXPECT_EQ(notice, "");
    ASSERT_EQ(drawn.size(), 4u);
    const int32_t t = u.tenths;
    // Worked out apart from the table because a font height is rounded and a position is cut. For
    // ten of each of these units both ways give the same number, so the values agree with the
    // table.
    const int32_t font = u.unit == std::string("mm") ? 100 : u.unit == std::string("cm") ? 1000
                       : u.unit == std::string("in") ? 2540 : u.unit == std::string("pt") ? 35 : 26;
    EXPECT_EQ(drawn[0].kind, kSvgRect);
    EXPECT_EQ(std::vector<int32_t>({drawn[0].x, drawn[0].y, drawn[0].width, drawn[0].height}),
              std::vector<int32_t>({t, t, t, t}));
    EXPECT_EQ(std::vector<int32_t>({drawn[1].x, drawn[1].y, drawn[1].radius}), std::vector<int32_t>({t, t, t}));
    // A line keeps its end point in width and height, and both ends are at the same place here, so
    // all four numbers are equal.
    EXPECT_EQ(std::vector<int32_t>({drawn[2].x, drawn[2].y, drawn[2].width, drawn[2].height}),
              std::vector<int32_t>({t, t, t, t}));
    EXPECT_EQ(std::vector<int32_t>({drawn[3].x, drawn[3].y, drawn[3].fontHeight}), std::vector<int32_t>({t, t, font}));
  }
  // In a drawing of millimetres (Inkscape's A4) a plain number is a millimetre, a length
  // with a unit is what 96 user units to the inch make of it, and a font size is in user
  // units: 12 is 12 mm, not 12 points.
  struct Case {
    const char *what, *svg;
    int32_t x, fontHeight;
    const char *notice;
  };
  // One user unit is 10 tenths of a millimetre here. "10mm" is 10 x 96 / 25.4 = 37.795 units,
  // hence 377 and not 100, as SVG has it in a scaled drawing. 12pt are 16 units, so 160; 50% of
  // the viewBox width of 210 is 105 units, so 1050. A value that is dropped leaves x at 0 and is
  // named.
  const Case cases[] = {
      {"a plain number", "<rect x=\"10\" width=\"1\" height=\"1\"/>", 100, 0, ""},
      {"millimetres", "<rect x=\"10mm\" width=\"1\" height=\"1\"/>", 377, 0, ""},
      {"font size 12", "<text x=\"1\" font-size=\"12\">T</text>", 10, 120, ""},
      {"font size 40px", "<text x=\"1\" font-size=\"40px\">T</text>", 10, 400, ""},
      {"font size 12pt", "<text x=\"1\" style=\"font-size:12pt\">T</text>", 10, 160, ""},
      {"font size in em of the parent", "<g font-size=\"10\"><text x=\"1\" font-size=\"2em\">T</text></g>", 10, 200, ""},
      {"font size in per cent of the parent", "<g font-size=\"10\"><text x=\"1\" font-size=\"50%\">T</text></g>", 10, 50, ""},
      {"a per cent of the viewBox", "<rect x=\"50%\" width=\"1\" height=\"1\"/>", 1050, 0, ""},
      {"a unit it does not know", "<rect x=\"3vw\" width=\"1\" height=\"1\"/>", 0, 0, "value x=3vw 1"},
      {"no number", "<text x=\"left\">T</text>", 0, 120, "value x=left 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string notice;
    double scale = 1;
    // On A4 without margins: the viewBox of 210 x 297 gives 10 tenths a unit.
    PageSettings.topMargin = PageSettings.bottomMargin = PageSettings.leftMargin = PageSettings.rightMargin = 0;
    // Changing the margins alone does nothing to the print area; it has to be worked out again.
    // Without this line the scale would be 1700/210 = 8.095 instead of 2100/210 = 10, and all the
    // numbers in the table would be off.
    ComputePageGeometry(false);
    const std::vector<SvgElement> drawn = Drawn(
        std::string("<svg width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\">\n") + c.svg + "\n</svg>\n", scale,
        &notice);
    EXPECT_DOUBLE_EQ(scale, 10);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].x, c.x);
    EXPECT_EQ(drawn[0].fontHeight, c.fontHeight);
    EXPECT_EQ(notice, c.notice);
  }
}

// Paint, opacity, visibility and font as SVG hands them down from the groups.
TEST_F(SvgConverter, ElementsInheritFromTheirAncestors) {
  struct Case {
    const char *what, *svg;
    int drawn;  // how many elements are drawn; the last one's values follow
    int32_t fill, stroke, penWidth;
  };
  const char *r = "<rect width=\"1\" height=\"1\"/>";
  const std::string rect = r;
  // Opacities are multiplied and then mixed with white: 0.5 on the group times fill-opacity 0.5 is
  // 0.25, and black at 0.25 is 255 x 0.75 = 191, or BF. For paint the order of strength is
  // attribute, style sheet, own style, and anything on the element beats what the group hands
  // down. display:none holds for everything below it, while visibility may be turned on again by a
  // child.
  const Case cases[] = {
      {"fill and stroke on the group", "<g fill=\"none\" stroke=\"black\"><rect width=\"1\" height=\"1\"/></g>", 1, -1, 0, 1},
      {"the group's style", "<g style=\"fill:#ff0000\"><rect width=\"1\" height=\"1\"/></g>", 1, 0x0000FF, -1, 0},
      {"nested groups", "<g fill=\"red\" stroke=\"blue\"><g stroke-width=\"3\"><g><rect width=\"1\" height=\"1\"/></g></g></g>",
       1, 0x0000FF, 0xFF0000, 3},
      {"the element's own value wins", "<g fill=\"red\"><rect fill=\"lime\" width=\"1\" height=\"1\"/></g>", 1, 0x00FF00, -1, 0},
      {"its own attribute wins over the group's style",
       "<g style=\"fill:red\"><rect fill=\"lime\" width=\"1\" height=\"1\"/></g>", 1, 0x00FF00, -1, 0},
      {"inherit", "<g fill=\"red\"><rect fill=\"inherit\" width=\"1\" height=\"1\"/></g>", 1, 0x0000FF, -1, 0},
      {"currentColor", "<g color=\"red\"><rect fill=\"currentColor\" width=\"1\" height=\"1\"/></g>", 1, 0x0000FF, -1, 0},
      {"display:none on an ancestor", "<g style=\"display:none\"><g><rect width=\"1\" height=\"1\"/></g></g>", 0, 0, 0, 0},
      {"display:none is not undone by a child",
       "<g display=\"none\"><rect display=\"inline\" width=\"1\" height=\"1\"/></g>", 0, 0, 0, 0},
      {"display:none on the element", "<rect display=\"none\" width=\"1\" height=\"1\"/>", 0, 0, 0, 0},
      {"visibility:hidden on the element", "<rect visibility=\"hidden\" width=\"1\" height=\"1\"/>", 0, 0, 0, 0},
      {"visibility overridden by a child",
       "<g visibility=\"hidden\"><rect width=\"1\" height=\"1\"/><rect visibility=\"visible\" fill=\"blue\" width=\"1\" "
       "height=\"1\"/></g>",
       1, 0xFF0000, -1, 0},
      {"a layer switched off",
       "<g inkscape:groupmode=\"layer\" style=\"display:none\"><rect width=\"210\" height=\"297\"/></g>", 0, 0, 0, 0},
      {"fill-opacity in the style", "<rect style=\"fill:#000000;fill-opacity:0.25\" width=\"1\" height=\"1\"/>", 1, 0xBFBFBF, -1, 0},
      {"opacity on the element", "<rect fill=\"#0000ff\" opacity=\"0.3\" width=\"1\" height=\"1\"/>", 1, 0xFFB3B3, -1, 0},
      {"fill-opacity attribute", "<rect fill=\"black\" fill-opacity=\"0.1\" width=\"1\" height=\"1\"/>", 1, 0xE6E6E6, -1, 0},
      {"fill-opacity from the group", "<g fill-opacity=\"25%\"><rect width=\"1\" height=\"1\"/></g>", 1, 0xBFBFBF, -1, 0},
      {"the group's opacity times the element's",
       "<g opacity=\"0.5\"><rect fill=\"black\" fill-opacity=\"0.5\" width=\"1\" height=\"1\"/></g>", 1, 0xBFBFBF, -1, 0},
      {"stroke-opacity", "<rect fill=\"none\" stroke=\"black\" stroke-opacity=\"0.25\" width=\"1\" height=\"1\"/>", 1, -1, 0xBFBFBF, 1},
      {"a colour with alpha and fill-opacity", "<rect fill=\"#00000080\" fill-opacity=\"0.5\" width=\"1\" height=\"1\"/>",
       1, 0xBFBFBF, -1, 0},
      {"a style sheet's class between attributes and style",
       "<style>.a{fill:red;stroke:blue}</style><rect class=\"b a\" fill=\"lime\" style=\"stroke:lime\" width=\"1\" height=\"1\"/>",
       1, 0x0000FF, 0x00FF00, 1},
      {"a style sheet in the definitions",
       "<defs><style><![CDATA[ rect { fill: #ff8000 } ]]></style></defs><rect width=\"1\" height=\"1\"/>", 1, 0x0080FF, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string notice;
    double scale = 1;
    const std::vector<SvgElement> drawn = Drawn(std::string("<svg>\n") + c.svg + "\n</svg>\n", scale, &notice);
    // None of these may be named: a notice for something the page draws correctly would teach the
    // user to overlook notices.
    EXPECT_EQ(notice, "");
    ASSERT_EQ(static_cast<int>(drawn.size()), c.drawn);
    // With nothing drawn there is no last element to look at; back() on an empty vector is
    // undefined.
    if (drawn.empty()) continue;
    // The last element is compared because one row has two shapes, of which the second is the
    // visible one.
    EXPECT_EQ(drawn.back().fill, c.fill) << std::hex << drawn.back().fill;
    EXPECT_EQ(drawn.back().stroke, c.stroke) << std::hex << drawn.back().stroke;
    EXPECT_EQ(drawn.back().penWidth, c.penWidth);
  }
  (void)rect;
  // The font of the group.
  double scale = 1;
  // Of a list of families the first name is taken, without its quotes. Weight comes from the group
  // and slant from the text itself, so the style holds both flags. The second text uses the font
  // shorthand, whose own size and family replace the group's; "serif" becomes Times New Roman.
  const std::vector<SvgElement> t =
      Drawn("<g font-family=\"'DejaVu Sans', sans-serif\" font-size=\"20\" font-weight=\"bold\" text-anchor=\"middle\">"
            "<text font-style=\"italic\">T</text><text style=\"font: 30px serif\">U</text></g>",
            scale);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].fontName, "DejaVu Sans");
  EXPECT_EQ(t[0].fontHeight, 20);
  EXPECT_EQ(t[0].fontStyle, kBold | kItalic);
  EXPECT_EQ(t[0].anchor, 2);
  EXPECT_EQ(t[1].fontName, "Times New Roman");
  EXPECT_EQ(t[1].fontHeight, 30);
}

// The keywords of CSS for every property but inherit ("initial", "unset") are read otherwise by
// rsvg-convert (as not given) than by a browser: where they decide whether a shape is drawn,
// they are named.
TEST_F(SvgConverter, VisibilityAndDisplayOtherThanByTheirWordsAreNamed) {
  struct Case {
    const char *svg;
    size_t drawn;
    const char *notice;
  };
  // A word that cannot be used counts as not given, and what it covered does not come back. So
  // style="visibility:bogus" over the attribute "hidden" draws the shape, while "unset" under a
  // hidden group still hides it, because the group's value is inherited. The notice gives the word
  // in small letters: UNSET is named as "unset". Words such as block or table-cell show the shape
  // and are not named.
  const Case cases[] = {
      {"<g visibility=\"hidden\"><rect style=\"visibility:unset\" width=\"1\" height=\"1\"/></g>", 0,
       "value visibility=unset 1"},
      {"<g visibility=\"hidden\"><rect style=\"visibility:initial\" width=\"1\" height=\"1\"/></g>", 0,
       "value visibility=initial 1"},
      {"<rect visibility=\"hidden\" style=\"visibility:bogus\" width=\"1\" height=\"1\"/>", 1, "value visibility=bogus 1"},
      {"<rect display=\"none\" style=\"display:initial\" width=\"1\" height=\"1\"/>", 1, "value display=initial 1"},
      {"<rect display=\"none\" style=\"display:UNSET\" width=\"1\" height=\"1\"/>", 1, "value display=unset 1"},
      {"<g visibility=\"hidden\"><rect style=\"visibility:inherit\" width=\"1\" height=\"1\"/>"
       "<rect style=\"visibility:Visible\" width=\"1\" height=\"1\"/></g>", 1, ""},
      // A word no viewer knows over a "none": rsvg-convert drops it and hides the shape.
      {"<rect display=\"none\" style=\"display:bogus\" width=\"1\" height=\"1\"/>", 1, "value display=bogus 1"},
      {"<style>.x{display:blocky}</style><rect class=\"x\" display=\"none\" width=\"1\" height=\"1\"/>", 1,
       "value display=blocky 1"},
      {"<g style=\"display:inline-block\"><rect display=\"block\" width=\"1\" height=\"1\"/></g>"
       "<g display=\"contents\"><rect style=\"display:Table-Cell\" width=\"1\" height=\"1\"/></g>", 2, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.svg);
    std::string notice;
    double scale = 1;
    const std::vector<SvgElement> drawn = Drawn(std::string("<svg>\n") + c.svg + "\n</svg>\n", scale, &notice);
    // Count and notice are checked together: a shape drawn where rsvg hides it is acceptable only
    // when the word that caused it is named.
    EXPECT_EQ(drawn.size(), c.drawn);
    EXPECT_EQ(notice, c.notice);
  }
}

// The font shorthand against the same properties given one by one, wherever each stands:
// the later wins, and the style and weight it leaves out are normal again, as rsvg-convert
// draws them.
TEST_F(SvgConverter, TheFontShorthandAndItsPartsTheLaterWins) {
  struct Case {
    const char *svg, *font;
    int32_t height;
    uint8_t style;
    const char *notice;
  };
  // The shorthand sets size, family, weight and slant in one go. What it leaves out goes back to
  // normal, so a bold attribute or a bold group has no effect under "font:20px serif". A single
  // property given after it changes just that part, and "!important" in a sheet stands against it.
  // A shorthand that cannot be read, such as "caption", changes nothing: size 20 and bold stay,
  // and "font" is named.
  const Case cases[] = {
      {"<text font-family=\"DejaVu Sans\" style=\"font:20px serif\">T</text>", "Times New Roman", 20, 0, ""},
      {"<text font-weight=\"bold\" font-style=\"italic\" style=\"font:20px serif\">T</text>", "Times New Roman", 20, 0, ""},
      {"<g font-weight=\"bold\"><text style=\"font:20px serif\">T</text></g>", "Times New Roman", 20, 0, ""},
      {"<text font-size=\"30\" style=\"font:italic bold 10px serif;font-size:20px\">T</text>", "Times New Roman", 20,
       kBold | kItalic, ""},
      {"<text style=\"font:bold 20px serif;font-family:'DejaVu Sans'\">T</text>", "DejaVu Sans", 20, kBold, ""},
      {"<style>.k{font-family:'DejaVu Sans'}</style><text class=\"k\" style=\"font:20px serif\">T</text>",
       "Times New Roman", 20, 0, ""},
      {"<style>.k{font-weight:bold!important}</style><text class=\"k\" style=\"font:20px serif\">T</text>",
       "Times New Roman", 20, kBold, ""},
      {"<g style=\"font:italic 20px serif\"><text style=\"font:inherit\" font-family=\"DejaVu Sans\">T</text></g>",
       "Times New Roman", 20, kItalic, ""},
      {"<text font-size=\"20\" font-weight=\"bold\" style=\"font:caption\">T</text>", "", 20, kBold, "font 1"},
      {"<style>.k{font-family:&quot;DejaVu Sans&quot;, serif}</style><text class=\"k\" font-size=\"20\">T</text>",
       "DejaVu Sans", 20, 0, ""},
      // A reference is read once: what "&amp;#65;" stands for is the letters "&#65;".
      {"<text font-size=\"20\" font-family=\"&amp;#65;\">T</text>", "&#65;", 20, 0, ""},
      {"<style>.k{font:bold\r\n 20px\n\t'DejaVu Sans'}</style><text class=\"k\">T</text>", "DejaVu Sans", 20, kBold, ""},
      // An escape before the family (its blank is no break): the shorthand is named whole.
      {"<text font-size=\"20\" style=\"font:italic 1\\30 px serif\">T</text>", "", 20, 0, "font 1"},
      {"<text style=\"font:bold 20px D\\65 jaVu\\ Sans\">T</text>", "", 20, kBold, "value font-family=D\\65 jaVu\\ Sans 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.svg);
    std::string notice;
    double scale = 1;
    const std::vector<SvgElement> drawn = Drawn(std::string("<svg>\n") + c.svg + "\n</svg>\n", scale, &notice);
    // Stops the row here if the text vanished, since the next lines read the first element.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].fontName, c.font);
    EXPECT_EQ(drawn[0].fontHeight, c.height);
    EXPECT_EQ(drawn[0].fontStyle, c.style);
    EXPECT_EQ(notice, c.notice);
  }
}

// Texts: the whole content of the element, decoded from the file's encoding into
// Windows-1252, entities replaced; what the page cannot hold is named.
TEST_F(SvgConverter, TextsAreTheWholeContentInWindows1252) {
  // Lengths on both sides of 255 are there to catch a limit of one byte for the length of a text.
  // The 9000 characters are more than kSvgTextMax, so that text is cut there, and the cut is
  // named.
  const std::string hundred(100, 'a'), l255(255, 'b'), l256(256, 'c'), thousand(1000, 'd'), long9000(9000, 'e');
  struct Case {
    std::string what, svg, text, notice;
  };
  // Bytes above 127 are written as escapes, and some literals are split, as in "\xB0" "C", because
  // a hexadecimal escape takes every hex digit that follows and would swallow the C. A line break
  // inside a text is dropped without a blank ("Kalk-" and "stein" join), a tab counts as a blank,
  // a run of blanks shrinks to one and blanks at the ends go. A byte that is no valid UTF-8 is
  // taken as Windows-1252.
  const std::vector<Case> cases = {
      {"UTF-8 without a declaration", "<text>H\xC3\xB6hle 5 \xC2\xB0" "C, 20 \xC2\xB5m</text>",
       "H\xF6hle 5 \xB0" "C, 20 \xB5m", ""},
      {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<text>\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F \xE2\x82\xAC</text>",
       "\xC4\xD6\xDC\xDF \x80", ""},
      {"entities", "<text>A &amp; B &lt; 3 &#176; &#xB5; &quot;q&quot; &apos;s &gt; &unknown;</text>",
       "A & B < 3 \xB0 \xB5 \"q\" 's > &unknown;", "entity &unknown; 1"},
      {"Windows-1252 declared", "<?xml version='1.0' encoding='windows-1252'?>\n<text>H\xF6hle \x80 \x96 \xB5</text>",
       "H\xF6hle \x80 \x96 \xB5", ""},
      {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<text>Ma\xDF</text>", "Ma\xDF", ""},
      {"a Windows-1252 byte in a file said to be UTF-8", "<text>H\xF6hle</text>", "H\xF6hle", ""},
      {"characters outside Windows-1252", "<text>5 \xE2\x88\x92 3 \xF0\x9F\x98\x80 \xE2\x88\x92</text>", "5 ? 3 ? ?",
       "character U+2212 2, character U+1F600 1"},
      {"an encoding it does not read", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\n<text>A</text>", "A",
       "encoding KOI8-R 1"},
      {"100 characters", "<text>" + hundred + "</text>", hundred, ""},
      {"255 characters", "<text>" + l255 + "</text>", l255, ""},
      {"256 characters", "<text>" + l256 + "</text>", l256, ""},
      {"1000 characters", "<text x=\"1\" y=\"2\">" + thousand + "</text>", thousand, ""},
      {"longer than a text is drawn", "<text>" + long9000 + "</text>", long9000.substr(0, kSvgTextMax), "text cut 1"},
      {"text on its own line", "<text x=\"10\" y=\"90\">\n    Sandstein\n  </text>", "Sandstein", ""},
      {"text over lines", "<text>Kalk-\nstein  und\tTon</text>", "Kalk-stein und Ton", ""},
      {"CDATA", "<text><![CDATA[a < b & c]]></text>", "a < b & c", ""},
      {"a tspan", "<text><tspan font-weight=\"bold\">Ton</tspan>stein</text>", "Tonstein", ""},
      {"tspans on lines of their own", "<text><tspan x=\"1\" y=\"1\">A</tspan><tspan x=\"1\" y=\"9\">B</tspan></text>", "A B",
       "tspan line 1"},
      {"a comment inside", "<text>Kalk<!-- <b>x</b> -->stein</text>", "Kalkstein", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string notice;
    double scale = 1;
    const std::vector<SvgElement> drawn = Drawn(c.svg, scale, &notice);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, kSvgText);
    EXPECT_EQ(drawn[0].text, c.text);
    // Characters the page cannot hold are drawn as "?" and counted by kind, so U+2212 appearing
    // twice is one entry with the number 2.
    EXPECT_EQ(notice, c.notice);
    // Fed a byte at a time, as a file read in pieces, it reads the same.
    SvgTagWatch watch(1);
    // Byte by byte, every multi-byte character, reference, tag and "]]>" is split at every
    // possible place. Both the text and the notice have to match the whole feeding; a state that
    // forgets its first half would differ in one of them.
    std::vector<SvgElement> pieces;
    const auto draw = [&pieces](const SvgElement &e) { pieces.push_back(e); };
    for (const char ch : c.svg) watch.Feed(std::string_view(&ch, 1), draw);
    watch.Finish(draw);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].text, c.text);
    EXPECT_EQ(watch.NotConverted(), c.notice);
  }
  // A tspan gives the text its place, paint and font.
  double scale = 1;
  // The text holds nothing but a tspan, so the element takes position, paint and font from that
  // tspan and not from the text tag. At scale 1 the numbers come back unchanged.
  const std::vector<SvgElement> t =
      Drawn("<text x=\"1\" y=\"2\" style=\"font-size:10px;fill:red\"><tspan x=\"5\" y=\"7\" style=\"fill:blue;font-size:20px\">"
            "Ton</tspan></text>",
            scale);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].x, 5);
  EXPECT_EQ(t[0].y, 7);
  EXPECT_EQ(t[0].fill, 0xFF0000);
  EXPECT_EQ(t[0].fontHeight, 20);
}

// wmf2svg writes a text a character at a time, as the WMF holds it (Windows-1252, "&" and
// "<" as they are): the texts in their order, and the file made readable for rsvg-convert.
std::string WmfTexts(const std::string &svgFile) {
  // Does two jobs in one pass: "texts" collects the bare characters and "out" becomes a copy of
  // the file with those characters made valid XML. The pieces are joined without a separator, so a
  // word written a letter at a time can be found as a word.
  std::string in = Slurp(svgFile), out, texts;
  size_t at = 0;
  for (size_t open; (open = in.find("<text", at)) != std::string::npos;) {
    // wmf2svg ends its text tag with a tab before the ">", and that pair marks where the
    // characters begin. Looking for a bare ">" could stop too early. If the pair or the closing
    // tag is not found, the loop ends and the rest of the file is copied unchanged.
    const size_t gt = in.find("\t>", open);
    const size_t close = gt == std::string::npos ? std::string::npos : in.find("</text>", gt);
    if (close == std::string::npos) break;
    out += in.substr(at, gt + 2 - at);
    // The bytes are Windows-1252 and the file is read as XML afterwards, so markup characters
    // become entities and high bytes become numbers. From A0 up the number equals the Unicode
    // character. From 80 to 9F it would be a control character, so U+FFFD stands in; the collected
    // text keeps the original byte.
    for (size_t i = gt + 2; i < close; ++i) {
      const auto c = static_cast<unsigned char>(in[i]);
      texts += static_cast<char>(c);
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else if (c < 0x80) out += static_cast<char>(c);
      else out += "&#" + std::to_string(c >= 0x80 && c < 0xA0 ? 0xFFFD : c) + ";";
    }
    // Goes on at the closing tag itself, so the tag is copied by the next round or by the last
    // copy after the loop.
    at = close;
  }
  out += in.substr(at);
  // Replaces the file, because the renderer reads it next. The function therefore has to run
  // before the picture is made from this file.
  std::ofstream(svgFile, std::ios::binary) << out;
  return texts;
}

double Distance(int a, int b) {
  // The straight-line distance between two colours with red, green and blue as axes. Black to
  // white is the largest, about 441.7, which gives a feeling for the tolerance of 30 used below.
  double d = 0;
  for (int s = 0; s < 24; s += 8) d += std::pow((a >> s & 255) - (b >> s & 255), 2);
  return std::sqrt(d);
}

// libwmf writes each colour as the nearest colour word: ours is as near to rsvg's colour as
// the nearest word is, with the smoothing's tolerance.
bool NearAsAColourWord(int theirs, int ours) {
  // A point outside a picture matches nothing, not even another such point.
  if (theirs < 0 || ours < 0) return false;
  // The allowance depends on the reference colour. For #ff8000 the nearest word is dark orange
  // (255,140,0), 12 away, so our pixel may be up to 42 away. For pure white the nearest word is
  // white itself, at distance 0, so just the 30 for smoothing remain.
  double nearest = 1e9;
  for (const SvgColourName &c : SvgColourNames) nearest = std::min(nearest, Distance(theirs, c.r | c.g << 8 | c.b << 16));
  return Distance(theirs, ours) <= nearest + 30;
}

// A point of the page (pixels, 2 a millimetre) and the cause the notice names where the page
// differs there from rsvg-convert's picture ("": the colours match).
struct RsvgPoint {
  int x, y;
  const char *cause;
};

void ExpectAsRsvgOrNamed(const Picture &theirs, const Picture &ours, const std::vector<RsvgPoint> &points,
                         const std::string &notice) {
  // At a point with a cause the colours are not compared at all; it is enough that the notice
  // contains the word. A cause given without need would therefore switch the picture check off at
  // that point.
  for (const RsvgPoint &p : points) {
    const int t = theirs.At(p.x, p.y), o = ours.At(p.x, p.y);
    if (*p.cause == 0)
      EXPECT_TRUE(NearAsAColourWord(t, o)) << p.x << "," << p.y << ": rsvg " << std::hex << t << ", ours " << o;
    else
      EXPECT_NE(notice.find(p.cause), std::string::npos) << p.x << "," << p.y << " differs: " << p.cause;
  }
}

// Drawings as producers write them, converted, written as a WMF and read back by wmf2svg:
// at a point inside every shape the page has rsvg-convert's colour of the source, unless
// the notice names the cause; the texts are the source's.
TEST_F(SvgConverter, ProducersDrawingsMatchRsvgConvertOrNameTheCause) {
  using Probe = RsvgPoint;
  struct Case {
    std::string file;
    std::vector<Probe> probes;
    std::vector<std::string> texts;  // Windows-1252
    const char *notice;
  };
  // A drawing with units and no viewBox, so it is laid out at 96 units to the inch. The probe (37,
  // 185) is 18.5 mm by 92.5 mm; the blue square runs from 20 px = 5.3 mm to 31.8 mm across and
  // from 79.4 mm to 105.8 mm down, so the point is well inside.
  const std::string mm = Write("issue_mm.svg",
                               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\">\n"
                               "<rect x=\"10mm\" y=\"10mm\" width=\"80mm\" height=\"50mm\" fill=\"#ffcc00\"/>\n"
                               "<rect x=\"20px\" y=\"300px\" width=\"100px\" height=\"100px\" fill=\"#0000ff\"/>\n"
                               "<circle cx=\"150mm\" cy=\"50mm\" r=\"20mm\" fill=\"#ff0000\"/>\n"
                               "<text x=\"20mm\" y=\"200mm\" font-size=\"40px\">Ma\xC3\x9F</text>\n"
                               "</svg>\n");
  const std::string fixtures = std::string(VX_FIXTURES) + "/svg/";
  // Each file has probes inside its shapes and in most cases one on bare paper, such as (300,
  // 500). An entry with "path" marks a place where the source shows a shape the converter does not
  // draw. The texts are listed in the order of the file, which is the order they must have on the
  // page.
  const Case cases[] = {
      {fixtures + "hand_groups.svg",
       {{40, 80, ""}, {100, 80, ""}, {280, 80, ""}, {330, 80, ""}, {100, 200, ""}, {240, 200, ""}, {340, 200, ""},
        {80, 320, ""}, {200, 320, ""}, {320, 320, ""}, {300, 500, ""}},
       {"H\xF6hle 5 \xB0" "C, 20 \xB5m", "A & B < 3\xB0"},
       ""},
      {fixtures + "inkscape_layers.svg",
       {{20, 560, ""}, {120, 100, ""}, {300, 120, ""}, {90, 270, ""}, {230, 270, ""}, {340, 250, ""}, {300, 500, ""}},
       {"Sandstein", "Kalkstein"},
       ""},
      {fixtures + "drawing_export.svg",
       {{120, 90, ""}, {300, 90, ""}, {120, 200, "path"}, {300, 220, ""}, {300, 500, ""}},
       {"Profil A\x96" "B"},
       "clip-path 1, path 1"},
      {fixtures + "matplotlib_fonttype_none.svg",
       {{96, 388, "path"}, {240, 335, ""}, {300, 560, ""}},
       {"Kalk", "Mergel", "Anzahl", "Relative abundance of benthic foraminifera"},
       "path 2, clip-path 1, transform 1"},
      {fixtures + "r_cairo.svg",
       {{113, 388, ""}, {254, 318, ""}, {342, 458, "path"}, {50, 50, ""}},
       {},
       "path 2, clip-path 1, use 2"},
      {mm, {{100, 70, ""}, {37, 185, ""}, {300, 100, ""}, {300, 500, ""}}, {"Ma\xDF"}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    ClearErrorStack();
    PageSettings.topMargin = PageSettings.bottomMargin = 0;
    PageSettings.leftMargin = PageSettings.rightMargin = 0;
    PageSettings.frameThickness = 2;  // libwmf takes the page's extent from what is drawn
    ChartFiles.targetFile = dir_.Path("drawn.wmf");
    Page page;
    ASSERT_EQ(ConvertSvg(c.file, true, page), 0);
    // Slot 1 may hold something else or nothing; the text counts as a notice only under the
    // notice's own number.
    const std::string notice = ErrorSlot(1).id == kSvgNotConverted ? ErrorSlot(1).extra : "";
    EXPECT_EQ(notice, c.notice);
    std::string out;
    ASSERT_EQ(RunProgram({"/usr/bin/wmf2svg", "-o", dir_.Path("drawn.svg"), dir_.Path("drawn.wmf")}, out), 0);
    // Has to come before our picture is rendered: it rewrites drawn.svg so that rsvg-convert can
    // read it, and it returns the letters for the check at the end.
    const std::string written = WmfTexts(dir_.Path("drawn.svg"));
    const Picture theirs = Rendered(c.file, dir_.Path("theirs.png"));
    const Picture ours = Rendered(dir_.Path("drawn.svg"), dir_.Path("ours.png"));
    ExpectAsRsvgOrNamed(theirs, ours, c.probes, notice);
    std::vector<std::string> texts;
    for (const RecText &t : All<RecText>(page)) texts.push_back(t.text);
    // The page must hold exactly these texts. The search in the written file below is looser,
    // because there the letters of neighbouring texts run together.
    EXPECT_EQ(texts, c.texts);
    // The written file holds them too, in their order.
    size_t from = 0;
    for (const std::string &t : c.texts) {
      const size_t found = written.find(t, from);
      EXPECT_NE(found, std::string::npos) << t << " in " << written;
      // The start moves on only after a hit, so one absent text is reported once and the ones
      // after it are still looked for from the right place.
      if (found != std::string::npos) from = found + t.size();
    }
  }
}

// A text's pieces, read whole: each in its own paint and font, one after the other; a
// hidden piece keeps its place; pieces that look alike are one.
TEST_F(SvgConverter, ATextsPiecesKeepTheirOwnPaintAndFont) {
  struct Run {
    std::string text;
    int32_t fill;
    uint8_t style;
  };
  struct Case {
    const char *svg;
    std::string text;
    std::vector<Run> runs;  // empty: one piece, in fill
    int32_t fill;
  };
  // A run's fill of -1 is a piece that takes up room but is not painted. The element's own fill is
  // that of its first painted piece: red in the row where "A" is hidden. Neighbouring pieces of
  // the same look are joined, so the row with an empty blue tspan has no runs at all. A
  // display:none piece is gone from the text, while a hidden one keeps its letters.
  const Case cases[] = {
      {"<text fill=\"blue\">Vor<tspan fill=\"red\" font-weight=\"bold\">rot</tspan>nach</text>", "Vorrotnach",
       {{"Vor", 0xFF0000, 0}, {"rot", 0x0000FF, kBold}, {"nach", 0xFF0000, 0}}, 0xFF0000},
      {"<text>A <tspan font-style=\"italic\">B</tspan> <tspan>C</tspan></text>", "A B C",
       {{"A ", 0, 0}, {"B", 0, kItalic}, {" C", 0, 0}}, 0},
      {"<text>A<tspan visibility=\"hidden\">B</tspan>C</text>", "ABC", {{"A", 0, 0}, {"B", -1, 0}, {"C", 0, 0}}, 0},
      {"<text visibility=\"hidden\">A<tspan visibility=\"visible\" fill=\"red\">B</tspan></text>", "AB",
       {{"A", -1, 0}, {"B", 0x0000FF, 0}}, 0x0000FF},
      {"<text fill=\"red\"><tspan fill=\"blue\"/>x<tspan fill=\"red\">y</tspan></text>", "xy", {}, 0x0000FF},
      {"<text fill=\"red\">x<tspan display=\"none\" fill=\"blue\">hidden</tspan>y</text>", "xy", {}, 0x0000FF},
      {"<text fill=\"currentColor\" color=\"green\">x<tspan color=\"blue\">y</tspan></text>", "xy",
       {{"x", 0x008000, 0}, {"y", 0xFF0000, 0}}, 0x008000},
      {"<text fill=\"none\">x<tspan fill=\"red\"> y </tspan></text>", "x y", {{"x", -1, 0}, {" y", 0x0000FF, 0}},
       0x0000FF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.svg);
    double scale = 1;
    const std::vector<SvgElement> drawn = Drawn(c.svg, scale);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, c.text);
    EXPECT_EQ(drawn[0].fill, c.fill);
    // Asserted before the loop, since the loop reads both lists with the same index.
    ASSERT_EQ(drawn[0].runs.size(), c.runs.size());
    for (size_t i = 0; i < c.runs.size(); ++i) {
      EXPECT_EQ(drawn[0].runs[i].text, c.runs[i].text) << i;
      EXPECT_EQ(drawn[0].runs[i].fill, c.runs[i].fill) << i;
      EXPECT_EQ(drawn[0].runs[i].fontStyle, c.runs[i].style) << i;
    }
  }
}

// A file as UTF-16 with its byte order mark (none: "<?xml" tells it), from UTF-8 text.
std::string Utf16(const std::string &utf8, bool bigEndian, bool mark) {
  std::u16string units;
  // Takes one UTF-8 character a round. The first byte tells how many follow and its remaining bits
  // start the number; each further byte adds six bits. C3 B6 gives 3, then 3 x 64 + 54 = 246,
  // which is F6. Nothing is checked, so the input has to be valid UTF-8, as the literals passed
  // here are.
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = more == 3 ? b & 7 : more == 2 ? b & 15 : more == 1 ? b & 31 : b;
    for (int k = 1; k <= more; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 63);
    i += more + 1;
    // Characters past FFFF take two units. U+1F600 less 10000 is F600; its upper bits, 3D, give
    // D83D, and the lower ten bits, 200, give DE00.
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  // The mark is the number FEFF in the byte order of the file, so a reader can tell the two orders
  // apart. The string holds no zero byte, so the plain literals are copied whole.
  std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (const char16_t u : units) {
    // Each unit is split into its high and low byte first, so the byte order is decided in one
    // place and does not depend on the machine the test runs on.
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 255);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

// What rsvg-convert draws otherwise than the page does without a word: currentColor, a
// tspan's own paint and weight, "!important", outlined and vertical texts, dashes, UTF-16.
// Each drawing on A4 in millimetres, written (WMF, or EMF) and read back by wmf2svg or
// emf2svg: at each probe the page has rsvg-convert's colour of the source unless the
// notice names the cause; in each region both pictures show the colour; the notice is
// exactly as given; the texts are the source's, the bold ones bold.
TEST_F(SvgConverter, WhatIsDrawnOtherwiseThanRsvgDrawsItIsNamed) {
  using Probe = RsvgPoint;
  // The colour has to turn up at one pixel at least between the corners, both corners included.
  // That suits letters and thin lines, whose exact pixels differ between two renderers, where a
  // single probe would be too strict.
  struct Region {
    int x0, y0, x1, y1;  // pixels
    int colour;          // 0xBBGGRR, found in both pictures
  };
  struct Case {
    std::string what, svg;
    std::vector<Probe> probes;
    std::vector<Region> regions;
    std::string notice;
    std::vector<std::string> texts;  // Windows-1252; a leading "*" bold
    // The rows that set this go through the EMF writer and emf2svg, the others through WMF and
    // wmf2svg.
    bool emf = false;
  };
  // A4 in millimetres: one user unit is one millimetre and two pixels. Converting between the
  // drawings and the probes below is therefore a matter of doubling.
  const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" "
                           "viewBox=\"0 0 210 297\">\n";
  // Left open at the end so that a row can add its own paint and close the tag. The shape covers
  // 20 to 80 mm across and 20 to 60 mm down, pixels 40 to 160 and 40 to 120, so (100, 80) is its
  // middle.
  const std::string rect = "<rect x=\"20\" y=\"20\" width=\"60\" height=\"40\" ";  // probe (100, 80)
  const std::string rect2 = "<rect x=\"120\" y=\"20\" width=\"60\" height=\"40\" ";  // probe (300, 80)
  // Boxes of 40 by 30 in four columns and rows of 50 from (10, 10); their middles in pixels.
  const auto Box = [](int col, int row, const std::string &attrs) {
    // Builds a cell of the grid, also counted from 0. Column 3 ends at 10 + 150 + 40 = 200 mm,
    // which still fits the sheet of 210 mm; a column 4 would not.
    return "<rect x=\"" + std::to_string(10 + 50 * col) + "\" y=\"" + std::to_string(10 + 50 * row) +
           "\" width=\"40\" height=\"30\" " + attrs + "/>\n";
  };
  // The middle of a box is 20 mm past its left edge, so 30 mm for column 0, and doubled for
  // pixels: 60, 160, 260 and 360. Rows have their middle at 25 mm, so 50, 150 and 250 pixels.
  const auto BoxX = [](int col) { return 2 * (30 + 50 * col); };
  const auto BoxY = [](int row) { return 2 * (25 + 50 * row); };
  const auto BoxHas = [&](int col, int row, int colour) {
    // Eleven by eleven pixels around the middle, far inside a box of 80 by 60 pixels, so no edge
    // smoothing gets into it.
    return Region{BoxX(col) - 5, BoxY(row) - 5, BoxX(col) + 5, BoxY(row) + 5, colour};
  };
  // Written in UTF-8 and turned into UTF-16 by the rows that use it, in both byte orders and
  // without a mark. U+201A exists in Windows-1252 as byte 82, and U+011A does not, so the text
  // shows one kept and one replaced character.
  const std::string utf16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + head + rect +
                            "fill=\"#00ff00\"/>\n<text x=\"20\" y=\"120\" font-size=\"10\">H\xC3\xB6hle \xE2\x80\x9A "
                            "\xC4\x9A</text>\n</svg>\n";
  // An empty cause demands rsvg's colour at that point, a word demands that the notice contains
  // it. Where a notice outgrows one error line, the expected text has the two lines joined without
  // a blank. An example of the arithmetic: opacity "inherit" under a group of 0.5 gives 0.5 x 0.5
  // = 0.25, so blue becomes FFBFBF; with a plain group in between, that group's own opacity is 1,
  // so 0.5 remains and the result is FF8080.
  const std::vector<Case> cases = {
      {"currentColor with the element's color", head + rect + "fill=\"currentColor\" color=\"red\"/>\n" + rect2 +
                                                    "style=\"fill:currentColor;color:#00ff00\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {200, 300, ""}}, {{90, 70, 110, 90, 0x0000FF}, {290, 70, 310, 90, 0x00FF00}}, ""},
      {"currentColor said by a group, the color of the element that paints",
       head + "<g fill=\"currentColor\" color=\"red\">" + rect + "color=\"blue\"/></g>\n<g color=\"#00ff00\">" + rect2 +
           "fill=\"currentColor\"/></g>\n<g style=\"stroke:currentColor\" color=\"red\"><line x1=\"20\" y1=\"150\" "
           "x2=\"180\" y2=\"150\" stroke-width=\"4\" color=\"blue\"/></g>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {200, 300, ""}},
       {{90, 70, 110, 90, 0xFF0000}, {290, 70, 310, 90, 0x00FF00}, {190, 295, 210, 305, 0xFF0000}},
       ""},
      {"!important over a later declaration and over the style",
       head + "<style>.k{fill:#00ff00!important} .j{fill:#00ff00}</style>\n" + rect +
           "style=\"fill:blue!important;fill:red\"/>\n" + rect2 + "style=\"fill:blue ! IMPORTANT ;fill:red\"/>\n" +
           "<rect class=\"k\" x=\"20\" y=\"120\" width=\"60\" height=\"40\" style=\"fill:red\"/>\n"
           "<rect class=\"j\" x=\"120\" y=\"120\" width=\"60\" height=\"40\" style=\"fill:red\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}, {300, 280, ""}},
       {{90, 70, 110, 90, 0xFF0000}, {290, 70, 310, 90, 0xFF0000}, {90, 270, 110, 290, 0x00FF00},
        {290, 270, 310, 290, 0x0000FF}},
       "", {}, true},
      {"the more particular style rule wins whatever the order of the sheet",
       head + "<metadata><rect class=\"k\" width=\"1\" height=\"1\"/></metadata>\n<defs><style>*{stroke-linejoin:round} "
              "rect.k{fill:red} .k{fill:blue} g rect{fill:#00ff00} rect{fill:black}</style></defs>\n<g><rect class=\"k\" "
              "x=\"20\" y=\"20\" width=\"60\" height=\"40\"/></g>\n<g>" + rect2 + "/></g>\n"
              "<rect x=\"20\" y=\"120\" width=\"60\" height=\"40\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}, {300, 300, ""}},
       {{90, 70, 110, 90, 0x0000FF}, {290, 70, 310, 90, 0x00FF00}, {90, 270, 110, 290, 0x000000}},
       "", {}},
      {"a style sheet after the shapes it colours is named",
       head + rect + "class=\"late\"/>\n" + rect2 + "fill=\"#00ff00\"/>\n<style>.late{fill:red} rect.none{fill:blue}"
              "</style>\n</svg>\n",
       {{100, 80, "style rule after its elements"}, {300, 80, ""}}, {{290, 70, 310, 90, 0x00FF00}},
       "style rule after its elements 1", {}},
      {"of a property given twice the last given wins alone, inherit takes the parent's, an empty value is none",
       head + "<defs><style>.h{display:none}</style></defs>\n<g fill=\"blue\">" + rect +
           "fill=\"red\" style=\"fill:inherit\"/></g>\n" + rect2 + "fill=\"red\" display=\"none\" style=\"display:inline\"/>\n"
           "<rect x=\"20\" y=\"120\" width=\"60\" height=\"40\" fill=\"blue\" opacity=\"0.5\" style=\"opacity:0.5\"/>\n"
           "<g fill=\"#00ff00\"><rect x=\"120\" y=\"120\" width=\"60\" height=\"40\" fill=\"\" style=\"fill:;stroke: \"/></g>\n"
           "<circle class=\"h\" cx=\"150\" cy=\"220\" r=\"20\" fill=\"red\" style=\"display:block\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}, {300, 280, ""}, {300, 440, ""}},
       {{90, 70, 110, 90, 0xFF0000}, {290, 70, 310, 90, 0x0000FF}, {90, 270, 110, 290, 0xFF8080},
        {290, 270, 310, 290, 0x00FF00}, {290, 430, 310, 450, 0x0000FF}},
       "", {}},
      {"a style sheet at the top of the drawing, outside the definitions, with a rule for all elements",
       head + "<style>*{stroke-linejoin:round} rect{fill:#00ff00}</style>\n" + rect + "/>\n</svg>\n",
       {{100, 80, ""}}, {{90, 70, 110, 90, 0x00FF00}}, "", {}},
      {"rules only for the pointer, the focus or a visited link colour nothing in a picture",
       head + "<style>rect{fill:#00ff00} rect:hover, .k:FOCUS{fill:red} a:visited rect{fill:red} .k:active{fill:red}"
              "</style>\n" + rect + "class=\"k\"/>\n</svg>\n",
       {{100, 80, ""}}, {{90, 70, 110, 90, 0x00FF00}}, "", {}},
      {"a tspan in its own paint and weight",
       head + "<text x=\"20\" y=\"40\" font-size=\"20\" font-family=\"Arial\" fill=\"blue\">Vor<tspan fill=\"red\" "
              "font-weight=\"bold\">rot</tspan>nach</text>\n</svg>\n",
       {{300, 300, ""}},
       {{42, 52, 95, 82, 0xFF0000}, {108, 52, 142, 82, 0x0000FF}, {165, 52, 225, 82, 0xFF0000}},
       "",
       {"Vor", "*rot", "nach"}},
      {"a tspan outlined", head + "<text x=\"20\" y=\"40\" font-size=\"20\" fill=\"blue\">Vor<tspan stroke=\"red\">"
                                  "rot</tspan></text>\n</svg>\n",
       {{300, 300, ""}}, {{42, 52, 95, 82, 0xFF0000}}, "text stroke 1", {"Vorrot"}},
      {"outlined text", head + "<text x=\"20\" y=\"80\" font-size=\"20\" fill=\"none\" stroke=\"black\" "
                               "stroke-width=\"0.5\">OUTLINE</text>\n</svg>\n",
       {{300, 300, ""}}, {{42, 132, 200, 160, 0x000000}}, "text stroke 1", {"OUTLINE"}},
      {"vertical text", head + "<g style=\"writing-mode:tb-rl\"><text x=\"150\" y=\"100\" font-size=\"12\">Vertikal"
                               "</text></g>\n<text x=\"20\" y=\"20\" writing-mode=\"lr-tb\">Zeile</text>\n</svg>\n",
       {{300, 150, "writing-mode"}}, {}, "writing-mode tb-rl 1", {"Vertikal", "Zeile"}},
      {"a dash array of one value", head + "<line x1=\"20\" y1=\"200\" x2=\"190\" y2=\"200\" stroke=\"black\" "
                                           "stroke-width=\"2\" stroke-dasharray=\"1\"/>\n" + rect +
                                           "fill=\"gold\" stroke-dasharray=\"none\" fill-opacity=\"1\"/>\n</svg>\n",
       {{101, 400, "stroke-dasharray"}, {100, 80, ""}}, {}, "stroke-dasharray 1"},
      {"shapes inside a title, a description or the metadata are no part of the picture",
       head + "<metadata><rect x=\"0\" y=\"0\" width=\"210\" height=\"297\" fill=\"black\"/></metadata>\n"
              "<title>Profil<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"black\"/></title>\n"
              "<desc><circle cx=\"150\" cy=\"200\" r=\"40\" fill=\"black\"/></desc>\n" + rect + "fill=\"red\"/>\n</svg>\n",
       {{100, 80, ""}, {20, 20, ""}, {300, 400, ""}, {300, 550, ""}}, {{90, 70, 110, 90, 0x0000FF}}, "", {}},
      {"a drawing for the web, 100% wide and high",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" height=\" 100% \" viewBox=\"0 0 210 297\">\n" + rect +
           "fill=\"#00ff00\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 300, ""}}, {{90, 70, 110, 90, 0x00FF00}}, "", {}},
      {"blanks kept under xml:space=\"preserve\", not under a style's white-space",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\">\n"
       "<text xml:space=\"preserve\" x=\"20\" y=\"40\" font-size=\"10\" font-family=\"Arial\">A          B</text>\n"
       "<text x=\"20\" y=\"80\" font-size=\"10\" font-family=\"Arial\"><tspan style=\"white-space: pre\">Kalk     "
       "Mergel</tspan></text>\n<g xml:space=\"preserve\"><text x=\"20\" y=\"120\" font-size=\"10\" "
       "font-family=\"Arial\">\n   Sandstein</text></g>\n</svg>\n",
       {{300, 300, ""}}, {{98, 62, 120, 80, 0x000000}, {90, 222, 110, 240, 0x000000}}, "",
       {"A          B", "Kalk Mergel", "    Sandstein"}},
      {"UTF-16 with its mark", Utf16(utf16, false, true), {{100, 80, ""}, {300, 300, ""}}, {{90, 70, 110, 90, 0x00FF00}},
       "character U+011A 1", {"H\xF6hle \x82 ?"}},
      {"UTF-16 big endian", Utf16(utf16, true, true), {{100, 80, ""}}, {}, "character U+011A 1", {"H\xF6hle \x82 ?"},
       true},
      {"UTF-16 without a mark", Utf16(utf16, false, false), {{100, 80, ""}}, {}, "character U+011A 1",
       {"H\xF6hle \x82 ?"}},
      {"initial and unset are no values to rsvg-convert: the value given before stays, named",
       head + "<g fill=\"blue\">" + rect + "style=\"fill:initial\"/></g>\n" + rect2 +
           "fill=\"#00ff00\" style=\"fill:UNSET\"/>\n<rect x=\"20\" y=\"120\" width=\"60\" height=\"40\" "
           "fill=\"red\" opacity=\"0.5\" style=\"opacity:initial\"/>\n<g font-weight=\"bold\"><text x=\"20\" "
           "y=\"200\" font-size=\"10\" style=\"font-weight:initial\">Fett</text><text x=\"120\" y=\"200\" "
           "font-size=\"10\" font-weight=\"unset\">Auch</text></g>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}},
       {{90, 70, 110, 90, 0xFF0000}, {290, 70, 310, 90, 0x00FF00}, {90, 270, 110, 290, 0x8080FF}},
       "value fill=initial 1, value fill=unset 1, value opacity=initial 1, value font-weight=initial 1, "
       "value font-weight=unset 1",
       {"*Fett", "*Auch"}},
      {"opacity inherit takes the parent's own opacity once more",
       head + "<g opacity=\"0.5\">" + rect + "fill=\"blue\" style=\"opacity:inherit\"/></g>\n<g opacity=\"0.5\"><g>" +
           rect2 + "fill=\"blue\" opacity=\"inherit\"/></g></g>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}}, {{90, 70, 110, 90, 0xFFBFBF}, {290, 70, 310, 90, 0xFF8080}}, "", {}},
      {"a property written in capitals is none, to rsvg-convert as here: named",
       head + rect + "FILL=\"red\"/>\n" + rect2 + "fill=\"#00ff00\" style=\"FILL:red;Fill:blue\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}}, {{90, 70, 110, 90, 0x000000}, {290, 70, 310, 90, 0x00FF00}}, "FILL 2, Fill 1", {}},
      {"a brace or a semicolon inside a quoted value ends no rule",
       head + "<style>.a{font-family:\"x}y\"} .b{fill:#00ff00} .c{font-family:'p;q';fill:blue}</style>\n" + rect +
           "class=\"b\"/>\n" + rect2 + "class=\"c\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}}, {{90, 70, 110, 90, 0x00FF00}, {290, 70, 310, 90, 0xFF0000}}, "", {}},
      {"a comment opens inside no quoted value, and a style's comment hides its semicolon",
       head + "<style>.q{font-family:\"a/*b\"} rect.c{fill:blue} /* \"*/</style>\n" + rect + "class=\"c\"/>\n" +
           rect2 + "style=\"fill:#00ff00 /* ; */\"/>\n<rect x=\"20\" y=\"120\" width=\"60\" height=\"40\" "
           "style=\"/*fill:blue;*/fill:red\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}},
       {{90, 70, 110, 90, 0xFF0000}, {290, 70, 310, 90, 0x00FF00}, {90, 270, 110, 290, 0x0000FF}}, "", {}},
      {"a brace inside a quoted value of a block for a medium ends no block",
       head + "<style>@media print { .a { font-family: \"x}\" } } rect { fill: #00ff00 }</style>\n" + rect +
           "/>\n</svg>\n",
       {{100, 80, ""}}, {{90, 70, 110, 90, 0x00FF00}}, "style rule @media 1", {}},
      {"a \"/*\" inside an unquoted url() opens no comment, in a sheet and in a style",
       head + "<style>rect.a{fill:url(x/*y.svg#g) red} rect.b{fill:blue}</style>\n" + rect + "class=\"a\"/>\n" + rect2 +
           "class=\"b\"/>\n<rect x=\"20\" y=\"120\" width=\"60\" height=\"40\" "
           "style=\"fill:URL( x/*y.svg#g ) #00ff00;stroke:none\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}},
       {{90, 70, 110, 90, 0x0000FF}, {290, 70, 310, 90, 0xFF0000}, {90, 270, 110, 290, 0x00FF00}}, "", {}},
      {"a \";\", \"}\" or quote inside an unquoted url() ends no declaration, rule or block; one with a quote or a "
       "blank inside is no reference",
       head + "<style>rect.a{fill:url(x;y.svg#g) red} @media print{rect.b{fill:url(}.svg#g) red}} rect.b{fill:url(x}y"
              "{z.svg#g) blue} rect.c{fill:url(x\"/*y.svg#g) red} rect.c{fill:#00ff00}</style>\n" + rect +
           "class=\"a\"/>\n" + rect2 + "class=\"b\"/>\n<rect class=\"c\" x=\"20\" y=\"120\" width=\"60\" height=\"40\"/>\n"
           "<rect x=\"120\" y=\"120\" width=\"60\" height=\"40\" style=\"fill:url( x y.svg#g ) red\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}, {300, 280, ""}},
       {{90, 70, 110, 90, 0x0000FF}, {290, 70, 310, 90, 0xFF0000}, {90, 270, 110, 290, 0x00FF00},
        {290, 270, 310, 290, 0x000000}},
       "style rule @media 1, colour url( x y.svg#g ) red 1", {}},
      {"an escaped \")\", quote or \"(\" inside an unquoted url() is part of the address; a quote as written is none",
       head + "<style>rect.a{fill:url(x\\}y\\(z.svg#g) #00ff00} rect.n{fill:url(x\\\ny.svg#g) red}</style>\n" + rect +
           "style=\"fill:url(x\\);y.svg#g) red;stroke:none\"/>\n" + rect2 + "style=\"fill:url(x\\'y.svg#g) blue\"/>\n"
           "<rect class=\"a\" x=\"20\" y=\"120\" width=\"60\" height=\"40\"/>\n"
           "<rect x=\"120\" y=\"120\" width=\"60\" height=\"40\" fill='url(x\"y.svg#g) blue'/>\n"
           "<rect class=\"n\" x=\"20\" y=\"220\" width=\"60\" height=\"40\" stroke=\"none\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}, {300, 280, ""}, {100, 480, ""}},
       {{90, 70, 110, 90, 0x0000FF}, {290, 70, 310, 90, 0xFF0000}, {90, 270, 110, 290, 0x00FF00},
        {290, 270, 310, 290, 0x000000}, {90, 470, 110, 490, 0x000000}},
       "colour url(x\"y.svg#g) blue 1, colour url(x\\ y.svg#g) red 1", {}},
      {"a reference in a style sheet, a style or an attribute is read before the paint: the quote or \")\" it stands "
       "for (with leading zeros too) makes url() no reference; \"&amp;quot;\" is read once",
       head + "<style>rect.a{fill:url(x&quot;y.svg#g) red}</style>\n" + rect + "class=\"a\"/>\n" + rect2 +
           "style=\"fill:url(x&#41;y.svg#g) red\"/>\n<rect x=\"20\" y=\"120\" width=\"60\" height=\"40\" "
           "fill=\"url(x&#x00000000022;y.svg#g) blue\"/>\n<rect x=\"120\" y=\"120\" width=\"60\" height=\"40\" "
           "fill=\"url(x&amp;quot;y.svg#g) #00ff00\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}, {300, 280, ""}},
       {{90, 70, 110, 90, 0x000000}, {290, 70, 310, 90, 0x000000}, {90, 270, 110, 290, 0x000000},
        {290, 270, 310, 290, 0x00FF00}},
       "colour url(x\"y.svg#g) red 1, colour url(x)y.svg#g) red 1, colour url(x\"y.svg#g) blue 1", {}},
      {"references in a colour, a class, a selector, display, a length, a transform, the viewBox and an id",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" viewBox=\"0 0 &#50;10 297\">\n"
       "<defs><linearGradient id=\"g&#49;\"><stop offset=\"0\" stop-color=\"#00ff00\"/></linearGradient></defs>\n"
       "<style>rect.&#98;{fill:blue} rect.c{fill:#00ff00}</style>\n" + rect + "fill=\"&#35;ff0000\"/>\n" + rect2 +
           "class=\"b\"/>\n<rect class=\"&#99;\" x=\"20\" y=\"120\" width=\"60\" height=\"40\"/>\n"
           "<rect x=\"120\" y=\"120\" width=\"60\" height=\"40\" fill=\"red\" display=\"&#110;one\"/>\n"
           "<rect width=\"&#54;0\" height=\"40\" fill=\"blue\" transform=\"translate(20,&#50;20)\"/>\n"
           "<rect x=\"120\" y=\"220\" width=\"60\" height=\"40\" fill=\"url(#g1) red\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}, {300, 280, ""}, {100, 480, ""}, {300, 480, "colour url(#g1) red"}},
       {{90, 70, 110, 90, 0x0000FF}, {290, 70, 310, 90, 0xFF0000}, {90, 270, 110, 290, 0x00FF00},
        {90, 470, 110, 490, 0xFF0000}},
       "colour url(#g1) red 1", {}},
      {"a \"&lt;\" in a style sheet starts no element; CDATA is read as written",
       head + "<style><![CDATA[rect.a{fill:url(x&quot;y.svg#g) red}]]> &lt;rect x=\"20\" y=\"120\" width=\"60\" "
              "height=\"40\" fill=\"blue\"/&gt; rect.b{fill:#00ff00}</style>\n" + rect + "class=\"a\"/>\n" + rect2 +
           "class=\"b\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}},
       {{90, 70, 110, 90, 0x0000FF}, {290, 70, 310, 90, 0x000000}},
       "style rule <rect x=\"20\" y=\"120\" width=\"60... 1", {}},
      {"an entity the document type declares: its character references read where it is declared, its value one "
       "value of the attribute it stands in",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY red \"&#38;#35;ff0000\"> <!ENTITY q 'a\" fill=\"red'> "
       "<!ENTITY u 'x\"y'> <!ENTITY lt \"&#38;#60;\">]>\n" + head + rect + "fill=\"&red;\"/>\n" + rect2 + "class=\"&q;\"/>\n"
           "<rect x=\"20\" y=\"120\" width=\"60\" height=\"40\" fill=\"url(&u;.svg#g) blue\"/>\n"
           "<text x=\"20\" y=\"220\" font-size=\"10\">&red; &lt; &#00000000051;</text>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}},
       {{90, 70, 110, 90, 0x0000FF}, {290, 70, 310, 90, 0x000000}, {90, 270, 110, 290, 0x000000}},
       "colour url(x\"y.svg#g) blue 1", {"#ff0000 < 3"}},
      {"a class list parted by a tab or a line break, written or as a reference",
       head + "<style>rect.b{fill:red}</style>\n" + rect + "class=\"a\tb\"/>\n" + rect2 + "class=\"a&#9;b\"/>\n"
              "<rect class=\"a\nb\" x=\"20\" y=\"120\" width=\"60\" height=\"40\"/>\n"
              "<rect class=\"a&#10;b\" x=\"120\" y=\"120\" width=\"60\" height=\"40\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}, {100, 280, ""}, {300, 280, ""}},
       {{90, 70, 110, 90, 0x0000FF}, {290, 70, 310, 90, 0x0000FF}, {90, 270, 110, 290, 0x0000FF},
        {290, 270, 310, 290, 0x0000FF}},
       "", {}},
      {"SVG's namespace written with a character reference",
       "<svg xmlns=\"http://www.w3.org/2000/sv&#103;\" width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\">\n" +
           rect + "fill=\"red\"/>\n</svg>\n",
       {{100, 80, ""}}, {{90, 70, 110, 90, 0x0000FF}}, "", {}},
      {"an escape in a selector, a property's name or a colour word is read as CSS reads it; one that stays is named",
       head + "<style>.\\61 {fill:red} rect.\\62{fill:blue} \\72 ect.c{fill:#00ff00} .d{f\\ill:none} .k\\,.e{fill:blue} "
              ".f{fill:r\\65 d}</style>\n" + Box(0, 0, "class=\"a\"") + Box(1, 0, "class=\"b\"") + Box(2, 0, "class=\"c\"") +
           Box(3, 0, "class=\"d\"") + Box(0, 1, "class=\"e\"") + Box(1, 1, "class=\"f\"") +
           Box(2, 1, "style=\"d\\isplay:none\"") + Box(3, 1, "style=\"opacit\\y:0\"") +
           Box(0, 2, "style=\"displ\\ay:none\"") + Box(1, 2, "style=\"fill:#\\30 0ff00\"") + "</svg>\n",
       {{BoxX(0), BoxY(0), ""}, {BoxX(1), BoxY(0), ""}, {BoxX(2), BoxY(0), ""}, {BoxX(3), BoxY(0), ""},
        {BoxX(0), BoxY(1), ""}, {BoxX(1), BoxY(1), ""}, {BoxX(2), BoxY(1), ""}, {BoxX(3), BoxY(1), ""},
        {BoxX(0), BoxY(2), ""}, {BoxX(1), BoxY(2), ""}},
       {BoxHas(0, 0, 0x0000FF), BoxHas(1, 0, 0xFF0000), BoxHas(2, 0, 0x00FF00), BoxHas(3, 0, 0xFFFFFF),
        BoxHas(0, 1, 0x000000), BoxHas(1, 1, 0x0000FF), BoxHas(2, 1, 0xFFFFFF), BoxHas(0, 2, 0x000000),
        BoxHas(1, 2, 0x00FF00)},
       "style rule .k\\,.e 1, displ\\ay 1", {}},
      {"a hex escape takes the blank or the CR LF after it, a \")\" in a quoted address ends no url(), a line break "
       "in a style is a blank to escape; the gradient of a quoted or escaped address is named",
       head + "<defs><linearGradient id=\"q\"><stop offset=\"0\" stop-color=\"#00ff00\"/></linearGradient></defs>\n"
              "<style>.g{fill:url(x\\29\r\ny.svg#g) blue}</style>\n" + Box(0, 0, "style=\"fill:url(x\\29 y.svg#g) blue\"") +
           Box(1, 0, "style=\"fill:url('x)y.svg#g') #00ff00\"") + Box(2, 0, "class=\"g\"") +
           Box(3, 0, "fill=\"url(x\\29\ty.svg#g) red\"") + Box(0, 1, "fill=\"url('#q') red\"") +
           Box(1, 1, "style=\"fill:url(#\\71) red\"") + Box(2, 1, "style=\"fill:url(x\\29  y.svg#g) red\"") +
           Box(3, 1, "style=\"fill:url(x\\\r\ny.svg#g) blue\"") + "</svg>\n",
       {{BoxX(0), BoxY(0), ""}, {BoxX(1), BoxY(0), ""}, {BoxX(2), BoxY(0), ""}, {BoxX(3), BoxY(0), ""},
        {BoxX(0), BoxY(1), "colour url('#q') red"}, {BoxX(1), BoxY(1), "colour url(#\\71) red"}, {BoxX(2), BoxY(1), ""},
        {BoxX(3), BoxY(1), ""}},
       {BoxHas(0, 0, 0xFF0000), BoxHas(1, 0, 0x00FF00), BoxHas(2, 0, 0xFF0000), BoxHas(3, 0, 0x0000FF),
        BoxHas(2, 1, 0x000000), BoxHas(3, 1, 0xFF0000)},
       "colour url(x\\29  y.svg#g) red 1, colour url('#q') red 1, colour url(#\\71) red 1", {}},
      {"an escaped quote, \";\", \"{\" or \"!\" outside a string opens or ends nothing; a \"\\\" before CR LF carries a "
       "string on; an rgb() of a part that is no number, or a word after it, is named",
       head + "<style>.a{font-family:O\\'Brien} .b{fill:blue} .c\\{d{fill:red} .f{font-family:'x\\\r\ny';fill:blue} "
              ".g{font-family:'u\nv;fill:#00ff00}</style>\n" +
           Box(0, 0, "style=\"font-family:O\\'Brien;fill:red\"") + Box(1, 0, "class=\"b\"") +
           Box(2, 0, "style=\"fill:red\\;fill:blue\"") + Box(3, 0, "style=\"fill:blue\\!important;fill:red\"") +
           Box(0, 1, "class=\"c{d\"") + Box(1, 1, "class=\"f\"") + Box(2, 1, "class=\"g\"") +
           Box(3, 1, "style=\"fill:rgb(2\\35 5,0,0)\"") + Box(0, 2, "fill=\"rgb(255,0,0) red\"") + "</svg>\n",
       {{BoxX(0), BoxY(0), ""}, {BoxX(1), BoxY(0), ""}, {BoxX(2), BoxY(0), ""}, {BoxX(3), BoxY(0), ""},
        {BoxX(0), BoxY(1), "style rule .c\\{d"}, {BoxX(1), BoxY(1), ""}, {BoxX(2), BoxY(1), ""}, {BoxX(3), BoxY(1), ""},
        {BoxX(0), BoxY(2), ""}},
       {BoxHas(0, 0, 0x0000FF), BoxHas(1, 0, 0xFF0000), BoxHas(2, 0, 0x000000), BoxHas(3, 0, 0x0000FF),
        BoxHas(1, 1, 0xFF0000), BoxHas(2, 1, 0x00FF00), BoxHas(3, 1, 0x000000), BoxHas(0, 2, 0x000000)},
       "style rule .c\\{d 1, value font-family=O\\'Brien 1, colour red\\;fill:blue 1, value font-family='x\\ y' 1,"  // the notice's second line
       "colour rgb(2\\35 5,0,0) 1, colour rgb(255,0,0) red 1",
       {}},
      {"an rgb() or hsl() in a shape CSS does not read (an empty part, a blank before the \"(\", numbers and percentages "
       "mixed, an hsl() without its percentages, four parts without \"/\") is black and named",
       head + Box(0, 0, "style=\"fill:rgb(255,0,0,)\"") + Box(1, 0, "fill=\"rgb (255,0,0)\"") +
           Box(2, 0, "fill=\"rgb(255,0%,0)\"") + Box(3, 0, "style=\"fill:hsl(120,100,50)\"") +
           Box(0, 1, "fill=\"rgb(255 0 0 0.5)\"") + Box(1, 1, "fill=\"rgb(0 0 255 / 50%)\"") + "</svg>\n",
       {{BoxX(0), BoxY(0), ""}, {BoxX(1), BoxY(0), ""}, {BoxX(2), BoxY(0), ""}, {BoxX(3), BoxY(0), ""},
        {BoxX(0), BoxY(1), ""}, {BoxX(1), BoxY(1), ""}},
       {BoxHas(0, 0, 0x000000), BoxHas(1, 0, 0x000000), BoxHas(2, 0, 0x000000), BoxHas(3, 0, 0x000000),
        BoxHas(0, 1, 0x000000)},
       "colour rgb(255,0,0,) 1, colour rgb (255,0,0) 1, colour rgb(255,0%,0) 1, colour hsl(120,100,50) 1, "
       "colour rgb(255 0 0 0.5) 1",
       {}},
      {"a value the notice names is shown as the file means it, in Windows-1252; a character it cannot hold by its "
       "number; a long value cut between characters",
       head + Box(0, 0, "fill=\"&#160;red\"") + Box(1, 0, "fill=\"r\xC3\xA9" "d\"") + Box(2, 0, "fill=\"\xE2\x88\x92red\"") +
           Box(3, 0, "fill=\"x\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
                     "\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\"") + "</svg>\n",
       {{BoxX(0), BoxY(0), ""}, {BoxX(1), BoxY(0), ""}, {BoxX(2), BoxY(0), ""}, {BoxX(3), BoxY(0), ""}},
       {BoxHas(0, 0, 0x000000), BoxHas(1, 0, 0x000000), BoxHas(2, 0, 0x000000), BoxHas(3, 0, 0x000000)},
       "colour \xA0red 1, colour r\xE9" "d 1, colour <U+2212>red 1, colour x\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9"
       "\xE9\xE9\xE9... 1", {}},
      {"a value of an ISO-8859-15 file in the notice",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n" + head + Box(0, 0, "fill=\"\xA4red\"") + "</svg>\n",
       {{BoxX(0), BoxY(0), ""}}, {BoxHas(0, 0, 0x000000)}, "colour \x80red 1", {}},
      {"a list holding one selector that is none drops the whole rule, named; one only not matched here leaves the "
       "others",
       head + "<style>.a, .b:foo{fill:red} .c, {fill:red} .d, #x{fill:red} .f, .1g{fill:red} .h, [x=]{fill:red} "
              ".i, g > > rect{fill:red} .j, .k:hover{fill:red} .m,\n rect::before{fill:red} .n, rect.z:nth-child(2n+1), "
              "rect[x='1' i]{fill:blue}</style>\n" +
           Box(0, 0, "class=\"a\"") + Box(1, 0, "class=\"c\"") + Box(2, 0, "class=\"d\"") + Box(3, 0, "class=\"f\"") +
           Box(0, 1, "class=\"h\"") + Box(1, 1, "class=\"i\"") + Box(2, 1, "class=\"j\"") + Box(3, 1, "class=\"m\"") +
           Box(0, 2, "class=\"n\"") + "</svg>\n",
       {{BoxX(0), BoxY(0), ""}, {BoxX(1), BoxY(0), ""}, {BoxX(2), BoxY(0), ""}, {BoxX(3), BoxY(0), ""},
        {BoxX(0), BoxY(1), ""}, {BoxX(1), BoxY(1), ""}, {BoxX(2), BoxY(1), ""}, {BoxX(3), BoxY(1), ""},
        {BoxX(0), BoxY(2), ""}},
       {BoxHas(0, 0, 0x000000), BoxHas(1, 0, 0x000000), BoxHas(2, 0, 0x0000FF), BoxHas(3, 0, 0x000000),
        BoxHas(0, 1, 0x000000), BoxHas(1, 1, 0x000000), BoxHas(2, 1, 0x000000), BoxHas(3, 1, 0x000000),
        BoxHas(0, 2, 0xFF0000)},
       "style rule .a, .b:foo 1, style rule .c, 1, style rule #x 1, style rule .f, .1g 1, style rule .h, [x=] 1, "
       "style rule .i,"  // the notice's second line
       "g > > rect 1, style rule .j, .k:hover 1, style rule .m, rect::before 1, style rule rect.z:nth-child(2n+1) 1,"
       "style rule rect[x='1' i] 1",
       {}},
      {"a display word written with an escape is read as CSS reads it",
       head + Box(0, 0, "style=\"display:no\\ne\"") + Box(1, 0, "display=\"no\\ne\"") +
           Box(2, 0, "style=\"display:\\6e one\"") + "<g style=\"display:\\4e ONE\">" + Box(3, 0, "") + "</g>\n" +
           Box(0, 1, "style=\"display:inl\\ine\"") + "</svg>\n",
       {{BoxX(0), BoxY(0), ""}, {BoxX(1), BoxY(0), ""}, {BoxX(2), BoxY(0), ""}, {BoxX(3), BoxY(0), ""},
        {BoxX(0), BoxY(1), ""}},
       {BoxHas(0, 0, 0xFFFFFF), BoxHas(1, 0, 0xFFFFFF), BoxHas(2, 0, 0xFFFFFF), BoxHas(3, 0, 0xFFFFFF),
        BoxHas(0, 1, 0x000000)},
       "", {}},
      {"a shape after a text keeps its own paint in the metafile",
       head + Box(0, 0, "fill=\"blue\"") + "<text x=\"10\" y=\"120\" font-size=\"8\">A B</text>\n" +
           Box(1, 0, "fill=\"blue\"") + Box(2, 0, "fill=\"#00ff00\" fill-opacity=\"0.5\"") +
           "<text x=\"10\" y=\"140\" font-size=\"8\" fill=\"red\">C</text>\n" + Box(3, 0, "fill=\"red\"") +
           Box(0, 1, "fill=\"none\" stroke=\"blue\" stroke-width=\"4\"") + "</svg>\n",
       {{BoxX(0), BoxY(0), ""}, {BoxX(1), BoxY(0), ""}, {BoxX(2), BoxY(0), ""}, {BoxX(3), BoxY(0), ""},
        {BoxX(0), BoxY(1), ""}},
       {BoxHas(0, 0, 0xFF0000), BoxHas(1, 0, 0xFF0000), BoxHas(3, 0, 0x0000FF)},
       "", {"A B", "C"}},
      {"a comment or an instruction among the declared entities, holding a quote, a bracket or a \">\", ends nothing",
       "<!DOCTYPE svg [\n<!-- don't -->\n<!ENTITY c \"red\">\n<!-- ] > \" -->\n<?note it's ]> ?>\n<!ENTITY d 'blue'>\n]>\n" +
           head + rect + "fill=\"&c;\"/>\n" + rect2 + "fill=\"&d;\"/>\n</svg>\n",
       {{100, 80, ""}, {300, 80, ""}}, {{90, 70, 110, 90, 0x0000FF}, {290, 70, 310, 90, 0xFF0000}}, "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    // The same file name is used for all rows; each row replaces the source, the metafile and the
    // pictures of the one before. After a failure the folder's contents belong to the last row
    // that got that far.
    const std::string svg = Write("otherwise.svg", c.svg);
    PageSettings.topMargin = PageSettings.bottomMargin = 0;
    PageSettings.leftMargin = PageSettings.rightMargin = 0;
    PageSettings.frameThickness = 2;  // libwmf takes the page's extent from what is drawn
    // Assigned for every row and not just switched on, so a WMF row after an EMF row writes a WMF
    // again.
    PageSettings.enhancedWmf = c.emf;
    ChartFiles.targetFile = dir_.Path("otherwise.wmf");
    Page page;
    ASSERT_EQ(ConvertSvg(svg, true, page), 0);
    std::string notice;
    // A long notice goes on in the following slots. They are joined as they are, up to the first
    // slot with another number, so the expected text shows exactly where the line was broken.
    for (int slot = 1; slot <= kErrorStackSlots && ErrorSlot(slot).id == kSvgNotConverted; ++slot)
      notice += ErrorSlot(slot).extra;
    EXPECT_EQ(notice, c.notice);
    std::string out;
    // The two readers need different care: the file from wmf2svg holds raw Windows-1252 letters
    // and has to be rewritten before rsvg-convert can read it, while the one from emf2svg is used
    // as it comes.
    if (c.emf) {
      ASSERT_EQ(RunProgram({"/usr/bin/emf2svg-conv", "-i", dir_.Path("otherwise.EMF"), "-o", dir_.Path("drawn.svg")}, out),
                0);
    } else {
      ASSERT_EQ(RunProgram({"/usr/bin/wmf2svg", "-o", dir_.Path("drawn.svg"), dir_.Path("otherwise.wmf")}, out), 0);
      WmfTexts(dir_.Path("drawn.svg"));
    }
    const Picture theirs = Rendered(svg, dir_.Path("theirs.png"));
    const Picture ours = Rendered(dir_.Path("drawn.svg"), dir_.Path("ours.png"));
    ExpectAsRsvgOrNamed(theirs, ours, c.probes, notice);
    for (const Region &r : c.regions) {
      // Looks for the colour in both pictures. If it is absent from the reference, the row's own
      // region or colour is wrong, and the message says "rsvg" so that the converter is not
      // blamed.
      for (const Picture *pic : {&theirs, &ours}) {
        bool found = false;
        // Stops at the first pixel that fits. The allowance is the one for colour words, measured
        // from the expected colour, since our picture has been through libwmf's colour words in
        // the WMF rows.
        for (int y = r.y0; y <= r.y1 && !found; ++y)
          for (int x = r.x0; x <= r.x1 && !found; ++x) found = NearAsAColourWord(r.colour, pic->At(x, y));
        EXPECT_TRUE(found) << (pic == &theirs ? "rsvg" : "ours") << " has " << std::hex << r.colour << " in "
                           << std::dec << r.x0 << "," << r.y0 << "-" << r.x1 << "," << r.y1;
      }
    }
    // The texts with their weight, as the page holds them.
    std::vector<std::string> texts;
    bool bold = false;
    // A text record does not carry its font; it is drawn in the font chosen last before it. The
    // loop therefore walks through the records in order and keeps the weight of the latest font
    // record for the texts that follow.
    for (const Record &rec : page.records) {
      if (const auto *f = std::get_if<RecFont>(&rec)) bold = (f->font.style & kBold) != 0;
      if (const auto *t = std::get_if<RecText>(&rec)) texts.push_back((bold ? "*" : "") + t->text);
    }
    EXPECT_EQ(texts, c.texts);
  }
  // Back to the plain kind, as the last EMF row may have left it switched on.
  PageSettings.enhancedWmf = false;
}

TEST_F(SvgConverter, AFileThatDrawsNothingOrEndsInsideATagIsNotShownAsConverted) {
  struct Case {
    const char *what, *text;
  };
  // Three inputs that give an empty or a partial page. In the last one the first rectangle is
  // complete and could pass for the whole drawing, so the error is the only sign that something is
  // lacking.
  const Case cases[] = {
      {"an empty file", ""},
      {"a text file", "Dies ist keine Zeichnung.\nNur Text.\n"},
      {"a file cut inside its last element",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 150\"><rect x=\"10\" y=\"10\" width=\"50\" "
       "height=\"40\" fill=\"red\"/><rect x=\"80\" y=\"10\" width=\"50\" height=\"40\" fill=\"blue\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    Page page;
    ConvertSvg(Write("cut.svg", c.text), false, page);
    // Only that something is pending is asked; the number and the wording are left open here.
    EXPECT_TRUE(ErrorPending());
  }
}

TEST_F(SvgConverter, ALongNoticeKeepsTheNamesAtItsEnd) {
  // More dropped kinds than one error line holds: the last ones are still told.
  const std::string svg = Write(
      "many.svg",
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 150\">\n"
      "<path d=\"M0 0L10 10\"/><ellipse cx=\"5\" cy=\"5\" rx=\"2\" ry=\"1\"/><polygon points=\"0,0 5,5 0,5\"/>\n"
      "<polyline points=\"0,0 5,5\"/><image href=\"x.png\" width=\"5\" height=\"5\"/><use href=\"#a\"/>\n"
      "<foreignObject width=\"5\" height=\"5\"/>\n"
      "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" rx=\"1\" stroke-dasharray=\"2,2\" filter=\"url(#f)\" "
      "clip-path=\"url(#c)\" mask=\"url(#m)\"/>\n"
      "<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\" stroke=\"black\" marker-end=\"url(#m)\"/>\n"
      "</svg>\n");
  Page page;
  ASSERT_EQ(ConvertSvg(svg, false, page), 0);
  std::string told;
  // Goes through the slots until the first empty one and puts a line break between them, so a name
  // cannot be found by chance across the seam of two lines.
  for (int slot = 1; slot <= kErrorStackSlots && ErrorSlot(slot).id != 0; ++slot) told += ErrorSlot(slot).extra + "\n";
  EXPECT_NE(told.find("marker-end"), std::string::npos) << told;
}

// A tspan's dx and dy move its text on from where the text or the tspan's own x and y put
// it, as rsvg draws it; given in the first piece they were dropped without a word.
TEST_F(SvgConverter, TheFirstTspansDxAndDyMoveTheText) {
  struct Case {
    const char *what, *svg;
    int x, y;
  };
  // The shifts add up on the way down and start from the innermost x and y given: 40 + 5 = 45 and
  // 50 - 10 = 40 where the tspan has its own place, and 20 + 2 + 3 = 25 where both the text and
  // the tspan shift. A tspan without letters of its own still hands its shift on to the letters
  // inside it.
  const Case cases[] = {
      {"dx", "<text x=\"20\" y=\"80\"><tspan dx=\"30\">Rechts</tspan></text>", 50, 80},
      {"dy", "<text x=\"20\" y=\"110\"><tspan dy=\"20\">Tiefer</tspan></text>", 20, 130},
      {"x and dx, y and dy", "<text x=\"20\" y=\"30\"><tspan x=\"40\" dx=\"5\" y=\"50\" dy=\"-10\">A</tspan></text>", 45, 40},
      {"in a tspan without characters", "<text x=\"20\" y=\"30\"><tspan dx=\"4\"><tspan>B</tspan></tspan></text>", 24, 30},
      {"on the text and its tspan", "<text x=\"20\" y=\"30\" dx=\"2\"><tspan dx=\"3\" dy=\"1\">C</tspan></text>", 25, 31},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double scale = 1;
    std::string notice;
    const std::vector<SvgElement> t = Drawn(c.svg, scale, &notice);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].x, c.x);
    EXPECT_EQ(t[0].y, c.y);
    // Since the shift is carried out, naming it as dropped would be wrong.
    EXPECT_EQ(notice, "");
  }
}

// Entities the document type declares (<!ENTITY wort "Ammonit">, as drawing programs write
// them) are read as rsvg reads them, in texts and attributes; an entity declared nowhere is
// named, not drawn as written without a word.
TEST_F(SvgConverter, EntitiesTheDocumentTypeDeclaresAreReadAndOthersNamed) {
  // The namespace of the svg element is itself written as an entity. If it were not replaced
  // before the namespace is looked at, the root would count as foreign and nothing would be drawn.
  // A parameter entity, the one with "%", has to be passed over without disturbing those after it.
  const std::string svg =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
      "  <!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n"
      "  <!ENTITY % leer \"\">\n"
      "  <!ENTITY farbe '#ff0000'>\n"
      "  <!ENTITY wort \"Ammonit\">\n"
      "]>\n"
      "<svg xmlns=\"&ns_svg;\">\n"
      "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" fill=\"&farbe;\"/>\n"
      "<text x=\"1\" y=\"20\">&wort; &amp; Bel&#x65;mnit</text>\n"
      "<text x=\"1\" y=\"30\">&wortx; &nbsp;&nbsp;da</text>\n"
      "</svg>\n";
  // The same text whole and byte by byte: a reference, a declaration or a quote is then split
  // between two pieces, and the result must not change.
  for (const bool bytewise : {false, true}) {
    SCOPED_TRACE(bytewise ? "fed byte by byte" : "fed whole");
    std::string notice;
    const std::vector<SvgElement> out = Fed(svg, bytewise, notice);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].fill, 0x0000FF);
    EXPECT_EQ(out[1].text, "Ammonit & Belemnit");
    // Undeclared references stay in the text as they were written, and the notice counts them by
    // name, so &nbsp; has the number 2.
    EXPECT_EQ(out[2].text, "&wortx; &nbsp;&nbsp;da");
    // "&wortx;" must not be taken for the declared "&wort;" with an x behind it: the name is
    // compared up to its ";".
    EXPECT_EQ(notice, "entity &wortx; 1, entity &nbsp; 2");
  }
}

// A character reference to no character XML allows (NUL, a control, a surrogate, a number past
// Unicode, no digits) was drawn as written without a word, in an attribute a surrogate became
// bytes no encoding holds; rsvg refuses such a file. Left as written and named.
TEST_F(SvgConverter, ACharacterReferenceToNoCharacterIsNamedAndLeftAsWritten) {
  struct Case {
    std::string written;  // in a text and in a class
    std::string text;     // as drawn
    std::string notice;
  };
  // Each string is put into a text and into a class, so a reference that is refused is counted
  // twice. In the last row the references are good, and a class is not drawn, so the "?"
  // characters are counted once each. Its blank and tab shrink to one blank, U+0041 with its
  // leading zeros is an A, and five characters outside Windows-1252 follow. The very long number
  // must not wrap round into a valid character.
  const std::vector<Case> cases = {
      {"A&#0;B", "A&#0;B", "reference &#0; 2"},
      {"A&#xD800;B&#xdfff;", "A&#xD800;B&#xdfff;", "reference &#xD800; 2, reference &#xdfff; 2"},
      {"&#x110000;&#99999999999999999999;", "&#x110000;&#99999999999999999999;",
       "reference &#x110000; 2, reference &#9999999999999999999...; 2"},
      {"&#;&#x;", "&#;&#x;", "reference &#; 2, reference &#x; 2"},
      {"A&#X72;B", "A&#X72;B", "reference &#X72; 2"},  // XML writes the x in lower case only
      {"A&#1;B&#x1F;C&#xFFFE;", "A&#1;B&#x1F;C&#xFFFE;", "reference &#1; 2, reference &#x1F; 2, reference &#xFFFE; 2"},
      // the characters at the edges of those allowed are read
      {"A&#x20;&#9;B&#x0000000041;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;", "A BA?????",
       "character U+D7FF 1, character U+E000 1, character U+FFFD 1, character U+10000 1, character U+10FFFF 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.written);
    double scale = 1;
    std::string notice;
    // The class holds the same string as the text but matches no rule, so it can only affect the
    // notice and not the look of the text.
    const std::vector<SvgElement> out =
        Drawn("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 100\"><text x=\"10\" y=\"80\" class=\"" +
                  c.written + "\">" + c.written + "</text></svg>\n",
              scale, &notice);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, c.text);
    EXPECT_EQ(notice, c.notice);
  }
}

// Text or an element after the drawing's end makes the file no XML (rsvg refuses it); the
// drawing was shown whole without a word. It still is, and what follows is named once.
TEST_F(SvgConverter, WhatFollowsTheDrawingsEndIsNamed) {
  struct Case {
    std::string root, after;
    size_t drawn;
    std::string notice;
  };
  // Blanks, line breaks, comments and instructions may follow the root, so the second row is
  // silent. Any other text or element is named under the root's name as written, prefix included,
  // and once however much there is. An extra rectangle after the end is still drawn, hence the 2.
  // A CDATA section counts as content even if it holds just a blank.
  const std::vector<Case> cases = {
      {"svg", "\\\n", 1, "content after </svg> 1"},
      {"svg", "\n  \t\r\n<!-- a \\ note -->\n<?pi x?>\n", 1, ""},
      {"svg", "x y<![CDATA[z]]>&amp;</svg>\n", 1, "content after </svg> 1"},
      {"svg", "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\"/>\n", 2, "content after </svg> 1"},
      {"svg", "<![CDATA[ ]]>", 1, "content after </svg> 1"},
      {"svg:svg", "\\", 1, "content after </svg:svg> 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.root + c.after);
    const bool prefixed = c.root != "svg";
    // Puts the root together with or without a prefix. With one, the namespace is bound to the
    // prefix, and the rectangle needs the prefix as well, or it would belong to no namespace.
    const std::string svg = "<" + c.root + (prefixed ? " xmlns:svg" : " xmlns") +
                            "=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 100\"><" + (prefixed ? "svg:" : "") +
                            "rect x=\"10\" y=\"10\" width=\"50\" height=\"30\"/></" + c.root + ">" + c.after;
    for (const bool bytewise : {false, true}) {
      std::string notice;
      EXPECT_EQ(Fed(svg, bytewise, notice).size(), c.drawn);
      EXPECT_EQ(notice, c.notice);
    }
  }
  // A drawing that is one empty element, then text.
  std::string notice;
  // An svg that closes itself has ended at once, so the "x" on the next line already follows the
  // drawing. There is no closing tag in this file that could mark the end.
  EXPECT_TRUE(Fed("<svg xmlns=\"http://www.w3.org/2000/svg\"/>\nx", false, notice).empty());
  EXPECT_EQ(notice, "content after </svg> 1");
}

// A comment among the document type's declarations was read as declarations and quotes: one
// holding an apostrophe took the rest of the file for the tag (an empty page), one holding
// "<!ENTITY" declared it. rsvg reads the file's comments as comments.
TEST_F(SvgConverter, ACommentAmongTheDeclaredEntitiesDeclaresNothingAndEndsNoTag) {
  // Both comments hold a declaration that would change the result if it were read: the first would
  // make the rectangle blue, the second and the instruction would give &wort; a value. The
  // apostrophe in "don't" and the "]" would end or extend the tag if quotes and brackets counted
  // inside a comment.
  const std::string svg =
      "<!DOCTYPE svg [\n"
      "  <!-- don't: <!ENTITY farbe \"blue\"> ] -->\n"
      "  <!ENTITY farbe \"#ff0000\">\n"
      "  <!-- <!ENTITY wort \"Ammonit\"> -->\n"
      "  <?note <!ENTITY wort 'Belemnit'> ?>\n"
      "]>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 100\">"
      "<rect x=\"10\" y=\"10\" width=\"50\" height=\"30\" fill=\"&farbe;\"/>\n"
      "<text x=\"10\" y=\"80\">&wort;</text></svg>\n";
  for (const bool bytewise : {false, true}) {
    SCOPED_TRACE(bytewise ? "fed byte by byte" : "fed whole");
    std::string notice;
    const std::vector<SvgElement> out = Fed(svg, bytewise, notice);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].fill, 0x0000FF);
    // The name is declared only inside a comment and an instruction, so it counts as undeclared:
    // it stays as written and is named.
    EXPECT_EQ(out[1].text, "&wort;");
    EXPECT_EQ(notice, "entity &wort; 1");
  }
}

// An instruction ends at "?>" only: "<?note it's ?>" took the rest of the drawing for its tag
// (an empty page named "file ends inside a tag"), and "<?pi a>b?>" ended at its first ">".
// One that links a style sheet is named, as the sheet is never read.
TEST_F(SvgConverter, AnInstructionEndsOnlyWhereItIsClosedItsQuotesOpenNothing) {
  // An odd number of quotes, and a ">" inside an instruction, stand before the root, between
  // shapes and inside a text. The two shapes and the text after them show that the reading went on
  // at the right place each time.
  const std::string svg =
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
      "<?note don't ?>\n"
      "<?xml-stylesheet type=\"text/css\" href=\"farben.css\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 100\">"
      "<rect x=\"10\" y=\"10\" width=\"50\" height=\"30\" fill=\"red\"/>\n"
      "<?note \"it's\" ?>\n"
      "<rect x=\"100\" y=\"10\" width=\"50\" height=\"30\" fill=\"blue\"/>\n"
      "<text x=\"10\" y=\"80\">H\xF6<?pi a>b ' ?>hle</text></svg>\n";
  for (const bool bytewise : {false, true}) {
    SCOPED_TRACE(bytewise ? "fed byte by byte" : "fed whole");
    std::string notice;
    const std::vector<SvgElement> out = Fed(svg, bytewise, notice);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].fill, 0x0000FF);
    EXPECT_EQ(out[1].fill, 0xFF0000);
    // The instruction in the middle of the word leaves no gap: the letters before and after it
    // join to one text.
    EXPECT_EQ(out[2].text, "H\xF6hle");
    // Of the four kinds of instruction in the file, only the link to a style sheet changes the
    // picture, so it alone is named.
    EXPECT_EQ(notice, "xml-stylesheet 1");
  }
}

// An entity the document type declares as markup (<!ENTITY box '<rect .../>'>) used between
// elements was dropped without a word, and inside a text drawn as letters; rsvg draws the
// element. Named where it stands, never drawn as letters.
TEST_F(SvgConverter, AnEntityDeclaredAsMarkupIsNamedNotDroppedOrDrawnAsLetters) {
  // "kiste" holds no markup itself but leads to "box", which does, so it has to be followed to be
  // recognised. "zeichen" and "wort" are plain characters between elements, where SVG shows no
  // text, so they are not worth a notice.
  const std::string svg =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE svg [\n"
      "  <!ENTITY box '<rect x=\"100\" y=\"10\" width=\"50\" height=\"30\" fill=\"blue\"/>'>\n"
      "  <!ENTITY wort \"Ammonit\">\n"
      "  <!ENTITY kiste \"&box;\">\n"
      "  <!ENTITY zeichen \"&#169;\">\n"
      "]>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 100\">"
      "<rect x=\"10\" y=\"10\" width=\"50\" height=\"30\" fill=\"red\"/>&box;&kiste;&zeichen;&wort;\n"
      "<g>&box;</g><text x=\"10\" y=\"80\">&wort; &box;</text></svg>\n";
  for (const bool bytewise : {false, true}) {
    SCOPED_TRACE(bytewise ? "fed byte by byte" : "fed whole");
    std::string notice;
    const std::vector<SvgElement> out = Fed(svg, bytewise, notice);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].fill, 0x0000FF);
    EXPECT_EQ(out[1].text, "Ammonit &box;");
    // &box; is counted three times: beside the first rectangle, in the group and in the text.
    // &kiste; is counted under its own name and adds nothing to the count of &box;.
    EXPECT_EQ(notice, "entity &box; 3, entity &kiste; 1");
  }
}

// Rules the document type declares as an entity (<style>&css;</style>) were dropped without a
// word and their shapes drawn black; rsvg applies them. Outside CDATA the entity is read.
TEST_F(SvgConverter, AStyleSheetOfADeclaredEntityColoursItsShapes) {
  const std::string head =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY css \".a{fill:blue}\">]>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 100\">";
  const std::string rect = "<rect class=\"a\" x=\"10\" y=\"10\" width=\"50\" height=\"30\"/></svg>\n";
  // The third row has the same class in CDATA and in the entity; the entity's rule stands later
  // and wins, so blue shows that the pieces are read in the order of the file. The last row uses
  // the same rule without the entity and gives green, which shows that the CDATA part alone is
  // followed.
  const std::pair<std::string, int32_t> cases[] = {
      {"<style>&css;</style>", 0xFF0000},
      {"<style>\n&css;\n<![CDATA[.b{fill:red}]]>\n</style>", 0xFF0000},
      {"<style><![CDATA[.a{fill:green}]]>&css;</style>", 0xFF0000},
      {"<style><![CDATA[.a{fill:green}]]></style>", 0x008000},
  };
  for (const auto &[style, fill] : cases) {
    SCOPED_TRACE(style);
    double scale = 1;
    std::string notice;
    const std::vector<SvgElement> drawn = Drawn(head + style + rect, scale, &notice);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].fill, fill);
    EXPECT_EQ(notice, "");
  }
}

// A block of rules for a medium (@media) or a condition (@supports) is named and the rules
// after it are read on: the rule after it was taken into the block's end and lost without
// a word, its shapes drawn black.
TEST_F(SvgConverter, RulesAfterAnAtRuleBlockAreReadAndTheBlockNamed) {
  struct Case {
    const char *what, *sheet, *notice;
  };
  // The rule for .b always follows the at-rule, and its magenta proves that the reading went on at
  // the right brace or semicolon. In the second row the block holds two rules, so its end is the
  // second closing brace in a row and not the first. @charset changes nothing in the picture and
  // is not named.
  const Case cases[] = {
      {"@media", "@media print { .a{fill:#00ffff} }\n.b{fill:#ff00ff}", "style rule @media 1"},
      {"@media of two rules", "@media screen and (min-width: 10px) { .a{fill:#00ffff} rect{fill:red} } .b{fill:#ff00ff}",
       "style rule @media 1"},
      {"@supports", "@supports (display: grid) { .a{fill:red} }\n.b { fill : #ff00ff }", "style rule @supports 1"},
      {"@charset", "@charset \"UTF-8\";\n.b{fill:#ff00ff}", ""},
      {"@import", "@import url(farben.css);\n.b{fill:#ff00ff}", "style rule @import 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double scale = 1;
    std::string notice;
    const std::vector<SvgElement> drawn =
        Drawn(std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"><style>") + c.sheet +
                  "</style><rect class=\"b\" x=\"1\" y=\"1\" width=\"5\" height=\"5\"/></svg>",
              scale, &notice);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].fill, 0xFF00FF);
    EXPECT_EQ(notice, c.notice);
  }
}

// A text that gives no font size is drawn by rsvg-convert 12 user units high (12 mm in an
// A4 drawing of millimetres), and "2em" is twice that; the page draws 12 points (4.2 mm)
// and 32 user units without a word. Drawn as rsvg draws it: 12 user units, em and per cent
// of them at the top.
TEST_F(SvgConverter, ATextWithoutAFontSizeIsDrawnAsRsvgDrawsItOrNamed) {
  struct Case {
    const char *what, *svg;
    int32_t fontHeight;  // 0.1 mm at 1 mm a user unit
  };
  // At 10 page units a user unit the missing size is 12 units, so 120. "2em" is 24 units, 150% is
  // 18, "1ex" is half an em, so 6, and "medium" is 16. Groups in between that give no size must
  // not change the starting value.
  const Case cases[] = {
      {"no font size", "<text x=\"20\" y=\"30\">Ohne</text>", 120},
      {"2em at the top", "<text x=\"20\" y=\"30\" font-size=\"2em\">Em</text>", 240},
      {"150% at the top", "<text x=\"20\" y=\"30\" style=\"font-size:150%\">Prozent</text>", 180},
      {"no font size in a group", "<g fill=\"blue\"><text x=\"20\" y=\"30\">Gruppe</text></g>", 120},
      {"1ex at the top", "<text x=\"20\" y=\"30\" font-size=\"1ex\">Ex</text>", 60},
      {"2em under a group without one", "<g><g><text x=\"20\" y=\"30\" font-size=\"2em\">Tief</text></g></g>", 240},
      {"a size given stays", "<text x=\"20\" y=\"30\" font-size=\"7\">Sieben</text>", 70},
      {"medium", "<text x=\"20\" y=\"30\" font-size=\"medium\">Mittel</text>", 160},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double scale = 10;
    std::string notice;
    const std::vector<SvgElement> t = Drawn(c.svg, scale, &notice);
    ASSERT_EQ(t.size(), 1u);
    // One tenth of a millimetre either way is allowed, for rounding.
    EXPECT_NEAR(t[0].fontHeight, c.fontHeight, 1);
    EXPECT_EQ(notice, "");
  }
}

// A half transparent shape over another is mixed with white paper, so it hides the shape
// below where rsvg-convert shows both (blue at 0.5 over red: purple there); drawn as rsvg
// draws it, or named.
TEST_F(SvgConverter, ATranslucentShapeOverAnotherIsNamed) {
  struct Case {
    const char *what, *svg;
  };
  // The three rows reach half opacity in different ways: a property of the shape, the opacity of
  // its group and the alpha of the colour itself. The notice has to be the same, whichever way the
  // mixing came about.
  const Case cases[] = {
      {"fill-opacity", "<rect x=\"20\" y=\"20\" width=\"60\" height=\"40\" fill=\"red\"/>"
                       "<rect x=\"50\" y=\"30\" width=\"60\" height=\"40\" fill=\"blue\" fill-opacity=\"0.5\"/>"},
      {"opacity of a group", "<rect x=\"20\" y=\"20\" width=\"60\" height=\"40\" fill=\"red\"/>"
                             "<g opacity=\"0.5\"><circle cx=\"60\" cy=\"40\" r=\"20\" fill=\"blue\"/></g>"},
      {"#rrggbbaa", "<rect x=\"20\" y=\"20\" width=\"60\" height=\"40\" fill=\"red\"/>"
                    "<rect x=\"50\" y=\"30\" width=\"60\" height=\"40\" fill=\"#0000ff80\"/>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double scale = 10;
    std::string notice;
    const std::vector<SvgElement> drawn = Drawn(c.svg, scale, &notice);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(notice, "opacity over other shapes 1") << "the second shape hides the first where rsvg shows both";
  }
  // Where the translucent shape lies on paper alone, or on white, the paper's mixing is
  // rsvg's: nothing to say. Over several shapes it is said once a shape.
  const std::pair<const char *, const char *> more[] = {
      {"over empty paper", "<rect x=\"20\" y=\"20\" width=\"20\" height=\"20\" fill=\"red\"/>"
                           "<rect x=\"50\" y=\"30\" width=\"60\" height=\"40\" fill=\"blue\" fill-opacity=\"0.5\"/>"},
      {"edge to edge", "<rect x=\"20\" y=\"20\" width=\"30\" height=\"20\" fill=\"red\"/>"
                       "<rect x=\"50\" y=\"20\" width=\"30\" height=\"20\" fill=\"blue\" opacity=\"0.5\"/>"},
      {"over a white page", "<rect width=\"210\" height=\"297\" fill=\"white\"/>"
                            "<circle cx=\"60\" cy=\"40\" r=\"20\" fill=\"rgba(0,0,255,0.5)\"/>"},
      {"translucent below, opaque above", "<rect x=\"20\" y=\"20\" width=\"60\" height=\"40\" fill=\"red\" fill-opacity=\"0.5\"/>"
                                          "<rect x=\"50\" y=\"30\" width=\"60\" height=\"40\" fill=\"blue\"/>"},
      {"opaque stroke, translucent fill none", "<rect x=\"20\" y=\"20\" width=\"60\" height=\"40\" fill=\"red\"/>"
                                               "<rect x=\"50\" y=\"30\" width=\"60\" height=\"40\" fill=\"none\" stroke=\"blue\" fill-opacity=\"0.5\"/>"},
  };
  for (const auto &[what, svg] : more) {
    // The counterparts, which must stay silent. In "edge to edge" the first shape ends at x = 50,
    // where the second begins, so they share a line and no area. A translucent shape under an
    // opaque one hides nothing wrongly, and white below a shape is the same as the paper it is
    // mixed with.
    SCOPED_TRACE(what);
    double scale = 10;
    std::string notice;
    const std::vector<SvgElement> drawn = Drawn(svg, scale, &notice);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(notice, "");
  }
  {
    SCOPED_TRACE("translucent line over two shapes, then a translucent dot on paper");
    double scale = 10;
    std::string notice;
    // Five shapes, two notices. The line runs along the diagonal over the green square and the
    // black circle and counts once, although it meets two shapes. The dot at (180, 20) lies on
    // bare paper. The yellow square at 15 to 20 lies inside the green one at 10 to 30, so it is
    // the second.
    const std::vector<SvgElement> drawn = Drawn(
        "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"green\"/>"
        "<circle cx=\"100\" cy=\"100\" r=\"10\" fill=\"black\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"150\" y2=\"150\" stroke=\"#ff000080\" stroke-width=\"3\"/>"
        "<circle cx=\"180\" cy=\"20\" r=\"5\" fill=\"blue\" opacity=\"0.4\"/>"
        "<g style=\"opacity:0.5\"><rect x=\"15\" y=\"15\" width=\"5\" height=\"5\" fill=\"yellow\"/></g>",
        scale, &notice);
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(notice, "opacity over other shapes 2");
  }
}

// A frame (an outlined rectangle without a fill, or filled white) paints only its sides:
// a translucent shape inside it lies on paper, where the page's mixing is rsvg's, and was
// named as over another shape. Over a side it is.
TEST_F(SvgConverter, ATranslucentShapeInsideAFrameLiesOnPaper) {
  // Silent cases. A shape with no fill, or filled white, covers its neighbours' ground without
  // changing it, so only its outline counts as something below. The bounding box alone would
  // report all three rows.
  const std::pair<const char *, const char *> quiet[] = {
      {"dots inside a frame", "<rect x=\"10\" y=\"10\" width=\"180\" height=\"130\" fill=\"none\" stroke=\"black\" stroke-width=\"0.5\"/>"
                              "<circle cx=\"50\" cy=\"50\" r=\"5\" fill=\"blue\" fill-opacity=\"0.3\"/>"
                              "<circle cx=\"150\" cy=\"60\" r=\"5\" fill=\"rgb(0,0,255)\" opacity=\"0.3\"/>"},
      {"a bar inside a white plot area with a border",
       "<rect x=\"10\" y=\"10\" width=\"180\" height=\"130\" fill=\"#ffffff\" stroke=\"black\"/>"
       "<rect x=\"40\" y=\"60\" width=\"20\" height=\"70\" fill=\"#ff000080\"/>"},
      {"a translucent frame around a shape", "<rect x=\"50\" y=\"50\" width=\"20\" height=\"20\" fill=\"red\"/>"
                                              "<rect x=\"10\" y=\"10\" width=\"180\" height=\"130\" fill=\"none\" stroke=\"blue\" "
                                              "stroke-opacity=\"0.5\"/>"},
  };
  for (const auto &[what, svg] : quiet) {
    SCOPED_TRACE(what);
    double scale = 10;
    std::string notice;
    const std::vector<SvgElement> drawn = Drawn(svg, scale, &notice);
    // At least two, because the first row draws three shapes and the others two.
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(notice, "");
  }
  // Cases that must be told, with the overlap on a side of the frame or through a translucent
  // white fill. The dot's centre at x = 10 sits exactly on the frame's left side; the red square
  // from 5 to 25 is crossed by the translucent side at 10; in the last row the white box pales the
  // red square below it.
  const std::pair<const char *, const char *> told[] = {
      {"a dot over the frame's side", "<rect x=\"10\" y=\"10\" width=\"180\" height=\"130\" fill=\"none\" stroke=\"black\" stroke-width=\"2\"/>"
                                      "<circle cx=\"10\" cy=\"50\" r=\"5\" fill=\"blue\" fill-opacity=\"0.3\"/>"},
      {"a translucent frame over a shape", "<rect x=\"5\" y=\"50\" width=\"20\" height=\"20\" fill=\"red\"/>"
                                            "<rect x=\"10\" y=\"10\" width=\"180\" height=\"130\" fill=\"none\" stroke=\"blue\" "
                                            "stroke-width=\"2\" stroke-opacity=\"0.5\"/>"},
      {"a translucent white box over a shape", "<rect x=\"50\" y=\"50\" width=\"20\" height=\"20\" fill=\"red\"/>"
                                                "<rect x=\"10\" y=\"10\" width=\"180\" height=\"130\" fill=\"white\" fill-opacity=\"0.5\"/>"},
  };
  for (const auto &[what, svg] : told) {
    SCOPED_TRACE(what);
    double scale = 10;
    std::string notice;
    Drawn(svg, scale, &notice);
    EXPECT_EQ(notice, "opacity over other shapes 1");
  }
}

// A file cut short between its elements, inside a text, a comment or a CDATA section drew
// what came before the cut as the whole drawing (rsvg refuses such a file): said, with the
// element left open.
TEST_F(SvgConverter, AFileCutBetweenItsElementsIsNotShownAsConverted) {
  // A complete beginning, with the svg element left open, so each body decides by its own end
  // whether the file is whole. Only the last body closes it.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\">\n";
  struct Case {
    const char *what, *body, *notice;
    size_t shapes;
  };
  // The element named is the innermost one still open: </g> when the cut is inside the group,
  // </svg> once the group has been closed. A cut inside a comment or a CDATA section is told as
  // that, since no element's end could be seen there. What was complete before the cut is drawn,
  // and so is a text as far as it goes.
  const Case cases[] = {
      {"cut after a shape in a layer", "  <g id=\"layer1\">\n    <rect x=\"20\" y=\"20\" width=\"80\" height=\"50\" fill=\"red\"/>\n    ",
       "file ends before </g> 1", 1},
      {"cut after the last group", "<g><rect x=\"20\" y=\"20\" width=\"80\" height=\"50\" fill=\"red\"/></g>\n",
       "file ends before </svg> 1", 1},
      {"cut inside a text", "<text x=\"20\" y=\"50\" font-size=\"10\">Hello Wor", "file ends before </text> 1", 1},
      {"cut inside a comment", "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\"/><!-- alt <rect x=\"60\" y=\"60\" width=\"30\" height=\"30\"/>",
       "file ends inside a comment 1", 1},
      {"cut inside CDATA", "<text x=\"10\" y=\"50\">A <![CDATA[ B", "file ends inside CDATA 1", 1},
      {"whole", "<g><rect x=\"20\" y=\"20\" width=\"80\" height=\"50\" fill=\"red\"/></g>\n</svg>\n", "", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double scale = 1;
    std::string notice;
    EXPECT_EQ(Drawn(head + c.body, scale, &notice).size(), c.shapes);
    EXPECT_EQ(notice, c.notice);
  }
  // Through the window's conversion: a box.
  ClearErrorStack();
  Page page;
  // The same cut through the whole conversion, to see that the notice reaches the error stack. It
  // uses the first row of the table, so that row has to stay first or the expected text below has
  // to change with it.
  ConvertSvg(Write("cut.svg", head + cases[0].body), false, page);
  EXPECT_EQ(ErrorSlot(1).id, kSvgNotConverted);
  EXPECT_EQ(ErrorSlot(1).extra, "file ends before </g> 1");
}

// Letters of size 0 are not drawn by rsvg, nor letters far smaller than the page's step of
// 0.1 mm (a text of 5 units in a drawing 200,000 units wide); the page drew both 12 points
// high, its height for a text without a size.
TEST_F(SvgConverter, LettersOfNoSizeOrOfATinySizeAreNotDrawnLarge) {
  {
    SCOPED_TRACE("font-size 0");
    // A size of 0 may stand on the text itself or come from its group; in both cases no element is
    // drawn. That is an ordinary result in SVG and not something the converter dropped.
    double scale = 10;
    std::string notice;
    EXPECT_TRUE(Drawn("<text x=\"20\" y=\"30\" font-size=\"0\">Null</text>", scale, &notice).empty());
    EXPECT_TRUE(Drawn("<g style=\"font-size:0px\"><text x=\"20\" y=\"30\">Null</text></g>", scale, &notice).empty());
    EXPECT_EQ(notice, "");
  }
  {
    SCOPED_TRACE("a piece of size 0 between others");
    double scale = 10;
    const std::vector<SvgElement> t =
        Drawn("<text x=\"20\" y=\"30\" font-size=\"5\">A<tspan font-size=\"0\">nichts</tspan>B</text>", scale);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].fontHeight, 50);
    bool zero = false;
    // A piece of height 0 may be in the list only if it is not painted, with a fill below 0. With
    // a paint it would be drawn at the page's height for a text without a size.
    for (const SvgTextRun &r : t[0].runs) zero = zero || (r.fontHeight == 0 && r.fill >= 0);
    EXPECT_FALSE(zero) << "a piece of no size is drawn (12 points) where rsvg draws nothing";
  }
  {
    SCOPED_TRACE("a tiny size in a huge drawing");
    // The scale is the smaller of 1700/200,000 = 0.0085 and 2620/150,000 = 0.0175. The size of 5
    // comes to 0.04 and is lifted to the least height of 1, while 8000 x 0.0085 = 68 is drawn as
    // it is.
    double scale = 1;
    const std::vector<SvgElement> t = Drawn(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"150mm\" viewBox=\"0 0 200000 150000\">"
        "<text x=\"100000\" y=\"75000\" font-size=\"5\">winzig</text>"
        "<text x=\"20000\" y=\"30000\" font-size=\"8000\">Gross</text></svg>",
        scale);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].fontHeight, 1) << "the page's least height, not 0 (drawn 12 points)";
    EXPECT_EQ(t[1].fontHeight, 68);
  }
}

// "url(#g) blue": rsvg draws the colour after the reference only where the reference names
// no gradient or pattern of the file; where it names one, the shape drawn in the colour is
// said.
TEST_F(SvgConverter, AColourStandingInForAGradientOfTheFileIsNamed) {
  // A gradient and a pattern that the rows put before or after the shape. A reference can point
  // forward in the file, so whether a name exists is settled only when the whole file has been
  // read.
  const std::string defs = "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/>"
                           "<stop offset=\"1\" stop-color=\"yellow\"/></linearGradient>"
                           "<pattern id=\"p\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
                           "<rect width=\"5\" height=\"5\"/></pattern></defs>";
  struct Case {
    const char *what;
    std::string svg;
    const char *notice;
  };
  // The colour behind the reference is right when the reference leads nowhere, so that row is
  // silent. It is also silent when the paint is fully transparent, since nothing in the wrong
  // colour is seen. The notice repeats the value as the file has it, "#00f" included.
  const Case cases[] = {
      {"a gradient of the file", defs + "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" fill=\"url(#g) blue\"/>",
       "colour url(#g) blue 1"},
      {"a pattern defined after it", "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" style=\"fill:url(#p) #00f\"/>" + defs,
       "colour url(#p) #00f 1"},
      {"a stroke", defs + "<line x1=\"1\" y1=\"1\" x2=\"5\" y2=\"5\" stroke=\"url(#g) red\"/>", "colour url(#g) red 1"},
      {"a reference to nothing", defs + "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" fill=\"url(#none) blue\"/>", ""},
      {"not painted", defs + "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" fill=\"url(#g) blue\" fill-opacity=\"0\"/>", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double scale = 10;
    std::string notice;
    const std::vector<SvgElement> drawn = Drawn(c.svg, scale, &notice);
    EXPECT_EQ(notice, c.notice);
  }
}

// A viewBox stretched to a viewport of another shape (preserveAspectRatio="none"): rsvg
// draws a circle as an ellipse, the page keeps it round. Said; the shapes that keep their
// proportions are not.
TEST_F(SvgConverter, AViewBoxStretchedToAnotherShapeIsNamed) {
  // "none" matters only if width and height stretch the viewBox unevenly: 400 by 100 for a box of
  // 100 by 100 is 4 times across and once down. With 100mm by 100mm both directions grow alike,
  // and without a width and height there is no other shape to stretch to. The word is taken
  // without regard to case or blanks around it.
  const std::pair<std::string, const char *> cases[] = {
      {"width=\"400\" height=\"100\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"none\"", "preserveAspectRatio none 1"},
      {"width=\"400\" height=\"100\" viewBox=\"0 0 100 100\" preserveAspectRatio=\" NONE \"", "preserveAspectRatio none 1"},
      {"width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"none\"", ""},
      {"width=\"400\" height=\"100\" viewBox=\"0 0 100 100\"", ""},
      {"width=\"400\" height=\"100\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"xMinYMin meet\"", ""},
      {"viewBox=\"0 0 100 100\" preserveAspectRatio=\"none\"", ""},
  };
  for (const auto &[root, told] : cases) {
    SCOPED_TRACE(root);
    double scale = 1;
    std::string notice;
    Drawn("<svg xmlns=\"http://www.w3.org/2000/svg\" " + root + "><circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"red\"/></svg>",
          scale, &notice);
    EXPECT_EQ(notice, told);
  }
}

// A drawing without a viewBox keeps its size on the page: one of 400 x 300 mm on A4 was
// cut at the print area without a word, where rsvg shows it whole.
TEST_F(SvgConverter, ADrawingWithoutViewBoxPastThePrintAreaIsNamed) {
  struct Case {
    const char *what, *svg, *notice;
  };
  // The print area is 170 by 262 mm with the default margins. In the first row the large
  // rectangle, the circle and the text reach past 170 mm and the small red one does not, so 3. In
  // the third row the blue one lies outside the drawing's own 100 mm, where rsvg does not show it
  // either, so nothing is lost on the page. A viewBox is scaled to fit and cannot run over.
  const Case cases[] = {
      {"400 x 300 mm", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400mm\" height=\"300mm\">"
                       "<rect x=\"10mm\" y=\"10mm\" width=\"380mm\" height=\"280mm\" fill=\"#ffcc00\"/>"
                       "<circle cx=\"350mm\" cy=\"250mm\" r=\"30mm\" fill=\"blue\"/>"
                       "<rect x=\"10mm\" y=\"10mm\" width=\"50mm\" height=\"50mm\" fill=\"red\"/>"
                       "<text x=\"300mm\" y=\"50mm\" font-size=\"20mm\">Rechts</text></svg>",
       "beyond the print area 3"},
      {"inside the print area", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"120mm\">"
                                "<rect x=\"10mm\" y=\"10mm\" width=\"80mm\" height=\"50mm\" fill=\"#ffcc00\"/></svg>",
       ""},
      {"past the drawing's own size as well", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\">"
                                              "<rect x=\"10mm\" y=\"10mm\" width=\"80mm\" height=\"50mm\" fill=\"red\"/>"
                                              "<rect x=\"300mm\" y=\"10mm\" width=\"80mm\" height=\"50mm\" fill=\"blue\"/></svg>",
       ""},
      {"with a viewBox", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400mm\" height=\"300mm\" viewBox=\"0 0 400 300\">"
                         "<rect x=\"10\" y=\"10\" width=\"380\" height=\"280\" fill=\"#ffcc00\"/></svg>",
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    Page page;
    ASSERT_EQ(ConvertSvg(Write("big.svg", c.svg), false, page), 0);
    if (*c.notice == 0) {
      EXPECT_FALSE(ErrorPending()) << ErrorSlot(1).extra;
      continue;
    }
    EXPECT_EQ(ErrorSlot(1).id, kSvgNotConverted);
    EXPECT_EQ(ErrorSlot(1).extra, c.notice);
  }
}

// The end of the program (SIGTERM, SIGINT) asked while a large drawing is converted: the
// conversion read the file to its end first (16 s for 200 MB in the window). It stops
// reading, says nothing and writes nothing.
TEST_F(SvgConverter, TheProgramsEndStopsTheConversion) {
  // The path at the end would be named if the reading got that far, so an empty error stack shows
  // that the tail was never read, beside the number of circles.
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 210 297\">\n";
  for (int i = 0; i < 2000; ++i) svg += "<circle cx=\"100\" cy=\"100\" r=\"5\" fill=\"blue\"/>\n";
  svg += "<path d=\"M0 0L1 1\"/>\n</svg>\n";
  const std::string file = Write("end.svg", svg);
  ChartFiles.targetFile = dir_.Path("end.WMF");
  // Asked before the conversion begins, so the test does not depend on timing. The request stays
  // in force for the whole process until it is cleared.
  RequestProgramEnd();  // what the SIGTERM and SIGINT handler does
  Page page;
  const int32_t r = ConvertSvg(file, true, page);
  // The results are taken while the request is still set and are judged after it is cleared, so
  // later conversions in this process are not stopped by it.
  const bool pending = ErrorPending();
  const size_t circles = All<RecEllipse>(page).size();
  ClearProgramEndRequest();
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(pending) << ErrorSlot(1).extra;
  EXPECT_LT(circles, 2000u);
  // A half-read drawing must not be written: under the target's name it would look like a finished
  // one.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("end.WMF")));
}

// Python's ElementTree writes every element with a prefix bound to SVG's namespace
// ("<ns0:svg xmlns:ns0=...>", "<ns0:rect>"): rsvg draws it as the bare names, the page was
// empty with "no svg element". A prefix bound to another namespace stays an editor's.
TEST_F(SvgConverter, ElementsOfAPrefixBoundToSvgAreDrawn) {
  // Both the group and its attributes carry prefixes, and the layer name has a prefix of its own
  // bound to an editor's namespace. The last rectangle has a prefix bound to a namespace that is
  // not SVG's, on the very tag that uses it, and must be neither drawn nor named.
  const std::string file = Write(
      "etree.svg",
      "<?xml version='1.0' encoding='utf-8'?>\n"
      "<ns0:svg xmlns:ns0=\"http://www.w3.org/2000/svg\" xmlns:ns1=\"http://www.inkscape.org/namespaces/inkscape\" "
      "width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\">\n"
      "<ns0:g ns1:groupmode=\"layer\" ns1:label=\"L1\" fill=\"blue\"><ns0:rect x=\"20\" y=\"20\" width=\"80\" height=\"50\" />\n"
      "<ns0:circle cx=\"150\" cy=\"60\" r=\"30\" fill=\"red\" /><ns0:text x=\"20\" y=\"100\" font-size=\"10\">H\xC3\xB6hle</ns0:text>"
      "</ns0:g><foo:rect xmlns:foo=\"http://example.org/foo\" x=\"1\" y=\"1\" width=\"5\" height=\"5\"/></ns0:svg>\n");
  double scale = 1;
  std::string notice;
  const std::vector<SvgElement> drawn = Drawn(Slurp(file), scale, &notice);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].kind, kSvgRect);
  // The group's paint reaches a prefixed child, so the prefixed elements are part of the same tree
  // as plain ones would be.
  EXPECT_EQ(drawn[0].fill, 0xFF0000) << "blue from the group";
  EXPECT_EQ(drawn[1].kind, kSvgCircle);
  EXPECT_EQ(drawn[2].text, "H\xF6hle");
  EXPECT_EQ(notice, "");
  ClearErrorStack();
  Page page;
  ASSERT_EQ(ConvertSvg(file, false, page), 0);
  EXPECT_FALSE(ErrorPending()) << ErrorSlot(1).extra;
  // The file goes through the whole conversion too, because the message that there is no svg
  // element comes from there.
  EXPECT_EQ(All<RecEllipse>(page).size(), 1u);
}

// Inkscape's flowed text (flowRoot) holds its frame as a rect in a flowRegion: rsvg draws
// nothing of it, as of anything an element of another kind holds; the page drew the frame
// as a black box. Named, and nothing of it drawn; a switch draws what it holds.
TEST_F(SvgConverter, WhatAnElementOfAnotherKindHoldsIsNotDrawn) {
  struct Case {
    const char *what, *svg;
    size_t drawn;
    const char *notice;
  };
  // An unknown element is named once, and whatever lies inside it is neither drawn nor named one
  // by one. A switch draws its first child whose conditions hold: the foreign object with an
  // extension it asks for is passed over silently, and of three plain children only the first is
  // drawn, which makes 2 with the circle behind the switch. If a language is asked for, the
  // converter does not decide: both children are drawn and the switch is named.
  const Case cases[] = {
      {"Inkscape's flowed text",
       "<rect x=\"150\" y=\"150\" width=\"20\" height=\"20\" fill=\"green\"/>"
       "<flowRoot xml:space=\"preserve\" id=\"flowRoot1\" style=\"font-size:10px;fill:#000000;stroke:none\">"
       "<flowRegion id=\"flowRegion3\"><rect id=\"rect5\" width=\"100\" height=\"60\" x=\"20\" y=\"20\" /></flowRegion>"
       "<flowPara id=\"flowPara7\">Flie\xC3\x9Ftext im Rahmen</flowPara></flowRoot>",
       1, "flowRoot 1"},
      {"a foreign object", "<foreignObject x=\"20\" y=\"200\" width=\"100\" height=\"50\">"
                           "<rect width=\"50\" height=\"20\" fill=\"red\"/></foreignObject>",
       0, "foreignObject 1"},
      {"an element of no kind", "<unknownThing><circle cx=\"150\" cy=\"60\" r=\"20\" fill=\"blue\"/><g><text x=\"1\" y=\"9\">T</text></g>"
                                "</unknownThing><circle cx=\"10\" cy=\"10\" r=\"2\"/>",
       1, "unknownThing 1"},
      {"a switch", "<switch><foreignObject requiredExtensions=\"http://ns.adobe.com/AdobeIllustrator/10.0/\" x=\"0\" y=\"0\" "
                   "width=\"1\" height=\"1\"/><g><rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" fill=\"red\"/></g></switch>",
       1, ""},
      // rsvg draws the first child whose conditions hold, and only that one.
      {"a switch's first child", "<switch>\n<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" fill=\"red\"/>\n"
                                 "<g><circle cx=\"50\" cy=\"50\" r=\"5\" fill=\"blue\"/></g><text x=\"1\" y=\"9\">T</text></switch>"
                                 "<circle cx=\"10\" cy=\"10\" r=\"2\"/>",
       2, ""},
      {"a switch asking for a language", "<switch><rect systemLanguage=\"de\" x=\"1\" y=\"1\" width=\"5\" height=\"5\"/>"
                                         "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" fill=\"red\"/></switch>",
       2, "switch 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double scale = 10;
    std::string notice;
    EXPECT_EQ(Drawn(c.svg, scale, &notice).size(), c.drawn);
    EXPECT_EQ(notice, c.notice);
  }
}

// A file declared ISO-8859-15 (Latin-9, the euro sign at byte A4) was read as Windows-1252:
// "5 €, Škoda" drawn "5 ¤, ¦koda" without a word, where rsvg draws the euro sign.
TEST_F(SvgConverter, ALatin9FileKeepsItsEuroSignAndLetters) {
  // The text uses the eight bytes in which ISO-8859-15 differs from ISO-8859-1. Each stands for a
  // letter or sign that Windows-1252 holds at another place, so A4 must become 80 and A6 must
  // become 8A, while under ISO-8859-1 the same bytes stay as they are.
  const std::string body = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 210 297\">"
                           "<text x=\"20\" y=\"50\" font-size=\"10\">Preis 5 \xA4, \xA6koda \xA8 \xB4 \xB8 \xBC\xBD \xBE</text></svg>";
  const std::pair<const char *, const char *> cases[] = {
      {"ISO-8859-15", "Preis 5 \x80, \x8Akoda \x9A \x8E \x9E \x8C\x9C \x9F"},
      {"latin9", "Preis 5 \x80, \x8Akoda \x9A \x8E \x9E \x8C\x9C \x9F"},
      {"ISO-8859-1", "Preis 5 \xA4, \xA6koda \xA8 \xB4 \xB8 \xBC\xBD \xBE"},
  };
  for (const auto &[encoding, page] : cases) {
    SCOPED_TRACE(encoding);
    double scale = 1;
    std::string notice;
    const std::vector<SvgElement> t =
        Drawn(std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n" + body, scale, &notice);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, page);
    EXPECT_EQ(notice, "");
  }
}

// A character reference in a value stands for its character in the file's own encoding:
// the class written as a letter meets the selector written as a reference; one the page
// cannot hold is named where a font is drawn; an entity declared nowhere (rsvg refuses the
// file) is named.
TEST_F(SvgConverter, AReferenceInAValueIsTheCharacterInTheFilesEncoding) {
  struct Case {
    const char *encoding, *e;  // the declaration; "e" with an acute accent as it writes it
  };
  // The accented letter takes two bytes in UTF-8 and one in the others. The selector in the sheet
  // writes it as &#233; and the class writes it as bytes, so the rule matches only if the
  // reference is turned into the bytes of the file's own encoding.
  const Case cases[] = {{"", "\xC3\xA9"}, {"ISO-8859-15", "\xE9"}, {"ISO-8859-1", "\xE9"}, {"windows-1252", "\xE9"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(*c.encoding ? c.encoding : "UTF-8");
    const std::string svg =
        std::string(*c.encoding ? std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>\n" : "") +
        "<svg xmlns=\"http://www.w3.org/2000/svg\">\n<style>.caf&#233;{fill:#0000ff}</style>\n"
        "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" fill=\"&nbsp;red\"/>\n"
        "<text class=\"caf" + c.e + "\" x=\"1\" y=\"20\" font-size=\"10\" font-family=\"Caf&#233; &#8364; &#x4E2D;\">T"
        "</text>\n</svg>\n";
    double scale = 1;
    std::string notice;
    const std::vector<SvgElement> drawn = Drawn(svg, scale, &notice);
    ASSERT_EQ(drawn.size(), 2u);
    // Blue from the sheet is the proof that the selector and the class met. In the font name the
    // euro sign becomes byte 80 and the Chinese character becomes "?", which is named.
    EXPECT_EQ(drawn[1].fill, 0xFF0000);
    EXPECT_EQ(drawn[1].fontName, "Caf\xE9 \x80 ?");
    EXPECT_EQ(notice, "entity &nbsp; 1, colour &nbsp;red 1, character U+4E2D 1");
  }
}

// rsvg paints the outline under the fill where paint-order puts the stroke first (an
// Inkscape choice) and mixes a shape with what lies below by mix-blend-mode; the page
// paints the fill, then the outline, each as it is, and said nothing.
TEST_F(SvgConverter, PaintOrderAndBlendModesRsvgFollowsAreNamed) {
  // The page paints the fill and then the outline. An order is named only if it puts the stroke
  // before the fill and the shape has an outline to show it: "markers stroke" leaves the fill for
  // last and is named, while "markers" on a shape without a stroke makes no difference. "normal"
  // is silent for both properties.
  const std::pair<const char *, const char *> cases[] = {
      {"<rect x=\"20\" y=\"20\" width=\"60\" height=\"60\" style=\"fill:#ffcc00;stroke:#000000;stroke-width:16;"
       "paint-order:stroke fill markers\"/>",
       "paint-order stroke fill markers 1"},
      {"<rect x=\"20\" y=\"20\" width=\"60\" height=\"60\" fill=\"red\" stroke=\"black\" paint-order=\"markers stroke\"/>",
       "paint-order markers stroke 1"},
      {"<rect x=\"20\" y=\"20\" width=\"60\" height=\"60\" fill=\"red\" stroke=\"black\" paint-order=\"fill stroke\"/>", ""},
      {"<rect x=\"20\" y=\"20\" width=\"60\" height=\"60\" fill=\"red\" stroke=\"black\" style=\"paint-order:normal\"/>", ""},
      {"<rect x=\"20\" y=\"20\" width=\"60\" height=\"60\" fill=\"red\" paint-order=\"markers\"/>", ""},
      {"<circle cx=\"50\" cy=\"50\" r=\"15\" fill=\"red\"/><rect x=\"40\" y=\"40\" width=\"30\" height=\"20\" fill=\"blue\" "
       "style=\"mix-blend-mode:multiply\"/>",
       "mix-blend-mode 1"},
      {"<rect x=\"40\" y=\"40\" width=\"30\" height=\"20\" fill=\"blue\" style=\"mix-blend-mode:normal\"/>", ""},
  };
  for (const auto &[svg, told] : cases) {
    SCOPED_TRACE(svg);
    double scale = 10;
    std::string notice;
    Drawn(svg, scale, &notice);
    EXPECT_EQ(notice, told);
  }
}

// An element of another namespace is no SVG element, whatever its name: a default namespace
// declared anew on a group, or a prefix bound elsewhere in one part of the file and to SVG
// in another, drew its rect where rsvg draws nothing; a root of another namespace drew a
// drawing rsvg refuses.
TEST_F(SvgConverter, ElementsOfAnotherNamespaceAreNotDrawnWhateverTheirName) {
  const std::string svgNs = "http://www.w3.org/2000/svg";
  struct Case {
    const char *what;
    std::string svg;
    size_t drawn;
    const char *notice;
  };
  // What decides is the namespace in force at the element and not its name: a declaration on a
  // group holds for that group, and the same prefix may mean SVG in one group and something else
  // in the next. A root without any namespace is still accepted as a drawing. The foreign shapes
  // are blue in these rows, so one that is drawn by mistake can be told by its colour.
  const Case cases[] = {
      {"a default namespace declared anew", "<svg xmlns=\"" + svgNs + "\" viewBox=\"0 0 200 100\">"
       "<rect x=\"10\" y=\"10\" width=\"50\" height=\"30\" fill=\"red\"/>"
       "<g xmlns=\"http://example.org/other\"><rect x=\"100\" y=\"10\" width=\"50\" height=\"30\" fill=\"blue\"/></g>"
       "<circle cx=\"150\" cy=\"80\" r=\"10\" fill=\"green\"/></svg>", 2, ""},
      {"svg's prefix over another default", "<svg:svg xmlns:svg=\"" + svgNs + "\" xmlns=\"http://example.org/x\" viewBox=\"0 0 200 100\">"
       "<svg:rect x=\"10\" y=\"10\" width=\"50\" height=\"30\" fill=\"red\"/>"
       "<rect x=\"100\" y=\"10\" width=\"50\" height=\"30\" fill=\"blue\"/></svg:svg>", 1, ""},
      {"a prefix bound to SVG in one group only", "<svg xmlns=\"" + svgNs + "\" viewBox=\"0 0 200 100\">"
       "<g xmlns:a=\"" + svgNs + "\"><a:rect x=\"10\" y=\"10\" width=\"50\" height=\"30\" fill=\"red\"/></g>"
       "<g xmlns:a=\"http://example.org/a\"><a:rect x=\"100\" y=\"10\" width=\"50\" height=\"30\" fill=\"blue\"/></g></svg>", 1, ""},
      {"a root of another namespace", "<svg xmlns=\"http://example.org/notsvg\" viewBox=\"0 0 200 100\">"
       "<rect x=\"10\" y=\"10\" width=\"50\" height=\"30\" fill=\"red\"/></svg>", 0, ""},
      {"a root without a namespace", "<svg viewBox=\"0 0 200 100\"><rect x=\"10\" y=\"10\" width=\"50\" height=\"30\"/></svg>", 1, ""},
      {"SVG's prefix and the default both", "<svg xmlns=\"" + svgNs + "\" xmlns:s=\"" + svgNs + "\" viewBox=\"0 0 200 100\">"
       "<s:rect x=\"10\" y=\"10\" width=\"50\" height=\"30\" fill=\"red\"/><s:g fill=\"green\"><rect x=\"100\" y=\"10\" "
       "width=\"50\" height=\"30\"/></s:g></svg>", 2, ""},
      {"cut inside a prefixed group", "<ns0:svg xmlns:ns0=\"" + svgNs + "\" viewBox=\"0 0 200 100\"><ns0:g>"
       "<ns0:rect x=\"10\" y=\"10\" width=\"50\" height=\"30\"/>", 1, "file ends before </ns0:g> 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double scale = 1;
    std::string notice;
    const std::vector<SvgElement> drawn = Drawn(c.svg, scale, &notice);
    EXPECT_EQ(drawn.size(), c.drawn);
    for (const SvgElement &e : drawn) EXPECT_NE(e.fill, 0xFF0000) << "the blue rect of another namespace";
    EXPECT_EQ(notice, c.notice);
  }
  // The root of another namespace through the window's conversion: no drawing, said.
  ClearErrorStack();
  Page page;
  // Takes the fourth row of the table by its number, so rows added to the table belong after it.
  // The conversion returns 0 and draws no shape, and the notice is what tells the user why the
  // page is empty.
  ASSERT_EQ(ConvertSvg(Write("other.svg", cases[3].svg), false, page), 0);
  EXPECT_EQ(ErrorSlot(1).id, kSvgNotConverted);
  EXPECT_EQ(ErrorSlot(1).extra, "no svg element 1");
}

// A file written in UTF-16 whose declaration names a one-byte encoding ("Höhle 5 °C" in
// UTF-16 with encoding="ISO-8859-1") was read as that encoding after the UTF-16: drawn
// "HÃ¶hle 5 Â°C" without a word; rsvg refuses the file. Read as UTF-16, the declaration said.
TEST_F(SvgConverter, AUtf16FileDeclaringAOneByteEncodingIsReadAsUtf16) {
  // Little endian, made by putting a zero byte behind each character. That is right only up to
  // U+00FF, where the Latin-1 byte and the Unicode number are the same. The length is given for
  // the mark, and the zero is added as a single character, because a string literal would end at
  // it.
  const auto utf16 = [](const std::string &ascii, const std::string &text, bool bom) {
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (const char c : ascii) out += c, out += '\0';
    for (const unsigned char c : text) out += static_cast<char>(c), out += '\0';  // Latin-1 letters
    return out;
  };
  // A declaration that names a one-byte encoding cannot be true of a file in two-byte units, so it
  // is named and not followed. UTF-16 is the truth, and UTF-8 is passed over silently as well. The
  // text has to be the same in all ten combinations.
  const std::pair<const char *, const char *> cases[] = {
      {"ISO-8859-1", "encoding ISO-8859-1 1"},
      {"windows-1252", "encoding windows-1252 1"},
      {"ISO-8859-15", "encoding ISO-8859-15 1"},
      {"UTF-16", ""},
      {"UTF-8", ""},
  };
  for (const bool bom : {true, false}) {
    for (const auto &[encoding, told] : cases) {
      SCOPED_TRACE(std::string(encoding) + (bom ? " with a byte order mark" : ""));
      const std::string file = utf16(std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
                                         "\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 100\">"
                                         "<text x=\"10\" y=\"50\" font-size=\"10\">",
                                     "H\xF6hle 5 \xB0" "C</text></svg>\n", bom);
      double scale = 1;
      std::string notice;
      const std::vector<SvgElement> t = Drawn(file, scale, &notice);
      ASSERT_EQ(t.size(), 1u);
      EXPECT_EQ(t[0].text, "H\xF6hle 5 \xB0" "C");
      EXPECT_EQ(notice, told);
    }
  }
}

// The end of the program asked while a drawing written on one line (as minifiers write it)
// is read: the line was read to its end first (more than 30 s for 135 MB in the window).
TEST_F(SvgConverter, TheProgramsEndStopsADrawingWrittenOnOneLine) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 210 297\">";
  // A drawing of more than a megabyte without a line break, so stopping between lines would not
  // help. The circles count how far the reading got.
  for (int i = 0; i < 20000; ++i) svg += "<circle cx=\"100\" cy=\"100\" r=\"5\" fill=\"blue\"/>";
  svg += "</svg>\n";
  SvgTagWatch tags;
  size_t drawn = 0;
  const auto draw = [&drawn](const SvgElement &) {
    // The request comes from inside the drawing callback at the first circle, which is the same
    // point in every run. A signal from outside would arrive at a random moment.
    if (++drawn == 1) RequestProgramEnd();  // what the SIGTERM and SIGINT handler does
  };
  // FeedSvgLine hands the line on and looks for the request on the way. What has been passed to
  // the watch already may still be drawn, so the checks ask for fewer than 20,000 circles and not
  // for exactly one.
  FeedSvgLine(tags, svg, draw);
  ClearProgramEndRequest();
  EXPECT_GE(drawn, 1u);
  EXPECT_LT(drawn, 20000u);
  // Without the end asked, the whole line.
  SvgTagWatch again;
  size_t all = 0;
  FeedSvgLine(again, svg, [&all](const SvgElement &) { ++all; });
  EXPECT_EQ(all, 20000u);
}

// The processor time this process has had.
double ProcessSeconds() {
  // Counts the processor time of the whole process and not the clock on the wall. Differences
  // between two calls are what matters; the value itself has no fixed starting point worth using.
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Files made to fill the memory or to take hours (entities naming entities, one entity named
// a million times, nesting, "&" without ";", styles and selectors by the million, prefixes
// declared by the thousand, a colour of a megabyte on a group): each is read in about the
// time an ordinary file of its size takes, and what is left out is named.
TEST_F(SvgConverter, HostileFilesTakeTheTimeOfTheirSizeAndNameWhatIsLeftOut) {
  // Shared by most rows and by the ordinary file they are compared with, so both set up the page
  // in the same way.
  const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 210 297\">\n";
  const std::string box = "<rect x=\"10\" y=\"10\" width=\"50\" height=\"50\" fill=\"red\"/>\n";
  // Repeats a string n times. The room is reserved at once, because some results run to many
  // megabytes. An n of 0 gives an empty string.
  const auto times = [](const std::string &s, size_t n) {
    std::string r;
    r.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
  };
  // Ten references a level, through eight levels.
  std::string laughs = "<!DOCTYPE svg [\n<!ENTITY l0 \"lol\">\n";
  // Each level names the one before it ten times, so l8 stands for ten to the eighth "lol", about
  // 300 MB, out of a file of well under a kilobyte. Writing the value out in full would fill the
  // memory.
  for (int i = 1; i <= 8; ++i) laughs += "<!ENTITY l" + std::to_string(i) + " \"" + times("&l" + std::to_string(i - 1) + ";", 10) + "\">\n";
  laughs += "]>\n";
  // An entity of 64 K named two thousand times: 128 MB.
  const std::string wide = "<!DOCTYPE svg [\n<!ENTITY w \"" + std::string(65536, 'W') + "\">\n]>\n";
  // All 20,000 prefixes stand on the root and are in force for every shape below, so looking each
  // of them up or copying them for each shape would cost 400 million steps in the row that uses
  // them.
  std::string prefixes = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 210 297\"";
  for (int i = 0; i < 20000; ++i) prefixes += " xmlns:p" + std::to_string(i) + "=\"urn:p" + std::to_string(i) + "\"";
  prefixes += ">\n";
  // Ten texts of 6,000 characters each, every one a kind of its own.
  std::string characters = head;
  // Starts at U+4E00, far from anything Windows-1252 holds, so each of the 60,000 characters is a
  // kind of its own. They run up to D7FF, go on from E000 to FFFD and then from 10000 upwards.
  char32_t c = 0x4E00;
  for (int i = 0; i < 60000; ++i, ++c) {
    // Characters only: a reference to a surrogate or U+FFFE is to no character.
    if (c == 0xD800) c = 0xE000;
    // The number is put on 10000 before it is written, so FFFE and FFFF are both left out. A jump
    // after writing would already have put a refused reference into the text.
    if (c == 0xFFFE) c = 0x10000;
    if (i % 6000 == 0) characters += "<text x=\"10\" y=\"20\">";
    characters += "&#" + std::to_string(c) + ";";
    if (i % 6000 == 5999) characters += "</text>\n";
  }
  characters += box + "</svg>\n";
  struct Case {
    std::string what, svg;
    std::string notice;  // a part of the notice
    size_t shapes;       // rects drawn
  };
  // The expected notice is only a part to look for, so an empty one says nothing at all here,
  // unlike in the other tables. In the row of 60,000 characters, "others 59936" means that 64
  // kinds are listed by name and the rest is summed up. In the nested row the rectangle at the
  // bottom lies past the limit of 1024 levels and is left out, so the one after the groups is the
  // single shape counted.
  const std::vector<Case> cases = {
      {"entities ten a level between elements", laughs + head + "&l8;\n" + box + "</svg>\n", "", 1},
      {"one entity named 2000 times in a text", wide + head + "<text x=\"1\" y=\"9\">" + times("&w;", 2000) + "</text>\n" + box + "</svg>\n",
       "entity &w; too large", 1},
      {"in an attribute", wide + head + "<rect x=\"10\" y=\"10\" width=\"50\" height=\"50\" fill=\"red\" class=\"" +
                              times("&w;", 2000) + "\"/>\n</svg>\n",
       "entity &w; too large", 1},
      {"in a style sheet", wide + head + "<style>" + times("&w;", 2000) + "</style>\n" + box + "</svg>\n",
       "entity &w; too large", 1},
      {"\"&\" without \";\" in a text", head + "<text x=\"1\" y=\"9\">" + std::string(400000, '&') + "</text>\n" + box + "</svg>\n",
       "text cut", 1},
      {"a style of 100,000 declarations", head + "<rect x=\"10\" y=\"10\" width=\"50\" height=\"50\" style=\"" +
                                              times("fill:red;", 100000) + "\"/>\n</svg>\n",
       "", 1},
      {"20,000 selectors of 300 declarations", head + "<style>" + times("rect,", 20000) + "rect{" + times("fill:red;", 300) +
                                                   "}</style>\n" + box + "</svg>\n",
       "", 1},
      {"100,000 nested groups", head + times("<g>", 100000) + box + times("</g>", 100000) + box + "</svg>\n",
       "nested past 1024 levels", 1},
      {"20,000 prefixes over 20,000 shapes", prefixes + times(box, 20000) + "</svg>\n", "", 20000},
      {"a colour of a megabyte on a group of 20,000 shapes",
       head + "<g fill=\"" + std::string(1 << 20, 'x') + "\">" + times("<rect width=\"5\" height=\"5\"/>", 20000) + "</g>\n</svg>\n",
       "colour xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... 20000", 20000},
      {"60,000 characters the page cannot hold", characters, ", others 59936", 1},
      {"elements named in a megabyte", head + "<" + std::string(1 << 20, 'a') + "/>\n<" + std::string(1 << 20, 'b') + "/>\n" + box +
                                           "</svg>\n",
       std::string(60, 'b') + "... 1", 1},
      {"20,000 page-size shapes, then translucent ones", head + times("<rect width=\"210\" height=\"297\" fill=\"#eee\"/>", 20000) +
                                                            times("<rect width=\"210\" height=\"297\" fill=\"red\" fill-opacity=\"0.5\"/>", 2000) + "</svg>\n",
       "opacity over other shapes 2000", 22000},
  };
  // Converts one text and returns the processor seconds it took. The notice and the number of
  // rectangles come back through the last two arguments. Writing the source file is done before
  // the clock starts, so the size of the input weighs on the reading alone.
  const auto seconds = [this](const std::string &name, const std::string &svg, std::string &notice, size_t &shapes) {
    const std::string file = Write(name, svg);
    ClearErrorStack();
    // The work done, not the time on the wall: other work on the machine takes the processor
    // from the reading now and then, and the two would compare load, not reading.
    const double t0 = ProcessSeconds();
    Page page;
    EXPECT_EQ(ConvertSvg(file, false, page), 0);
    const double s = ProcessSeconds() - t0;
    // Emptied because the slots are added to it one by one; the caller's string may hold an
    // earlier result.
    notice.clear();
    for (int slot = 1; slot <= kErrorStackSlots && ErrorSlot(slot).id == kSvgNotConverted; ++slot)
      notice += ErrorSlot(slot).extra;
    // Counts every rectangle record, including those the page itself draws. The comparison with
    // the ordinary file below takes these out again.
    shapes = All<RecRectangle>(page).size();
    return s;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string notice, plain;
    size_t shapes = 0, frame = 0;
    const double took = seconds("hostile.svg", c.svg, notice, shapes);
    // An ordinary drawing of the same size, read just before or after: the same load on both.
    const std::string circle = "<circle cx=\"100\" cy=\"100\" r=\"5\" fill=\"blue\"/>\n";
    // Filled with circles up to about the size of the row's file. Circles leave no rectangle
    // records, so "frame" ends up as the number of rectangles the page draws by itself.
    const double ordinary = seconds("ordinary.svg", head + times(circle, c.svg.size() / circle.size()) + "</svg>\n", plain, frame);
    // A bound for a blow-up (a reading that grows with the square of the size or worse takes
    // minutes here), not a speed goal: the sanitizer build at high load takes near 7 s.
    EXPECT_LT(took, 10 * ordinary + 15) << "seconds against " << ordinary << " for an ordinary file";
    EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
    // The notice itself has to stay bounded too: with a megabyte as a name or 60,000 kinds of
    // characters, an uncut list would be as large as the file.
    EXPECT_LE(notice.size(), 4000u);
    // The page's own rectangles (its frame) are in the ordinary file's count, which has none.
    EXPECT_EQ(shapes, c.shapes + frame);
  }
}
}  // namespace
