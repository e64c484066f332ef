// Text measured with FreeType on the Liberation faces, unhinted: the advances are the
// font's own design widths scaled to the em height.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/VxFonts.h"

using namespace vxgdi;

namespace {

Font Face(const char *name, int height, uint8_t style = 0) {
  Font f;
  f.name = name;
  f.height = height;
  f.style = style;
  return f;
}

TEST(Fonts, WindowsNamesMapCaseBlind) {
  const struct {
    const char *name;
    const char *family;
  } cases[] = {
      {"Arial", "Liberation Sans"},          {"ARIAL", "Liberation Sans"},
      {"arial", "Liberation Sans"},          {"Times New Roman", "Liberation Serif"},
      {"TIMES NEW ROMAN", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
      {"MS Sans Serif", "Liberation Sans"},  {"No Such Face", "Liberation Sans"},
      {"", "Liberation Sans"},               {" Arial ", "Liberation Sans"},
      {"Tahoma", "DejaVu Sans"},             {"MS LineDraw", "DejaVu Sans Mono"},
      {"DejaVu Serif", "DejaVu Serif"},
  };
  for (const auto &k : cases) {
    ResolvedFace r = ResolveFace(k.name, false, false);
    EXPECT_TRUE(r.ok) << k.name;
    EXPECT_EQ(r.family, k.family) << k.name;
  }
}

TEST(Fonts, StylesPickTheirFaces) {
  EXPECT_NE(ResolveFace("Arial", true, false).file.find("Bold"), std::string::npos);
  EXPECT_NE(ResolveFace("Arial", false, true).file.find("Italic"), std::string::npos);
  EXPECT_NE(ResolveFace("Times New Roman", true, true).file.find("BoldItalic"), std::string::npos);
  EXPECT_NE(ResolveFace(Face("Arial", 35, kBold)).file.find("Bold"), std::string::npos);
  Font heavy = Face("Arial", 35);
  heavy.weight = 700;
  EXPECT_NE(ResolveFace(heavy).file.find("Bold"), std::string::npos);
}

TEST(Fonts, AdvancesAreTheDesignWidths) {
  // Liberation Sans has 2048 units to the em; "H" is 1479 wide, "i" 455.
  const Font big = Face("Arial", 2048);
  EXPECT_EQ(TextWidth(big, "H"), 1479);
  EXPECT_EQ(TextAdvances(big, "Hi"), (std::vector<int32_t>{1479, 455}));
  // The monospaced face: 1229 units, so 600 at an em of 1000 (600.1 each, rounded from the sums).
  const Font mono = Face("Courier New", 1000);
  EXPECT_EQ(TextAdvances(mono, "iWiW"), (std::vector<int32_t>{600, 600, 600, 600}));
  EXPECT_EQ(TextWidth(mono, std::string(10, 'x')), 6001);
}

TEST(Fonts, PositionsAreRoundedFromExactSums) {
  const Font f = Face("Arial", 35);
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const auto adv = TextAdvances(f, text);
  ASSERT_EQ(adv.size(), text.size());
  int sum = 0;
  for (int a : adv) sum += a;
  EXPECT_EQ(sum, TextWidth(f, text));
  // Scaling the em scales the width without drift from per-character rounding.
  const int w35 = TextWidth(f, text), w3500 = TextWidth(Face("Arial", 3500), text);
  EXPECT_NEAR(w35 * 100, w3500, 100);
  EXPECT_EQ(TextWidth(f, ""), 0);
  EXPECT_TRUE(TextAdvances(f, "").empty());
}

TEST(Fonts, BoldIsWiderAndFacesDiffer) {
  const std::string text = "Morvanta";
  EXPECT_GT(TextWidth(Face("Arial", 100, kBold), text), TextWidth(Face("Arial", 100), text));
  EXPECT_NE(TextWidth(Face("Times New Roman", 100), text), TextWidth(Face("Arial", 100), text));
  EXPECT_EQ(TextWidth(Face("unknown face", 100), text), TextWidth(Face("Arial", 100), text));
}

TEST(Fonts, VerticalMetricsFromTheWindowsTable) {
  // usWinAscent 1854 and usWinDescent 434 of 2048.
  FontMetrics m = GetFontMetrics(Face("Arial", 2048));
  EXPECT_EQ(m.ascent, 1854);
  EXPECT_EQ(m.descent, 434);
  EXPECT_EQ(m.Height(), 2288);
  EXPECT_GT(m.underlinePos, 0);
  EXPECT_GT(m.underlineSize, 0);
  EXPECT_GT(m.strikeoutPos, 0);
  m = GetFontMetrics(Face("Arial", 35));
  EXPECT_EQ(m.Height(), 32 + 7);
}

TEST(Fonts, Windows1252CharactersHaveTheirGlyphs) {
  const Font f = Face("Arial", 2048);
  // The euro sign (0x80) and a-umlaut (0xE4) are real glyphs, not the missing-glyph box.
  const int notdef = TextWidth(f, "\x81");
  EXPECT_GT(TextWidth(f, "\x80"), 0);
  EXPECT_NE(TextWidth(f, "\x80"), notdef);
  EXPECT_EQ(TextWidth(f, "\xE4"), TextWidth(f, "a"));
}

// One table serves text measured here and the window library: a row's first installed
// face is the one measured with.
TEST(Fonts, OneFaceTableForEveryone) {
  const WindowsFace *arial = FindWindowsFace(" aRiAl ");
  ASSERT_NE(arial, nullptr);
  EXPECT_STREQ(arial->windows, "Arial");
  EXPECT_EQ(arial->kind, FaceKind::Sans);
  EXPECT_EQ(FindWindowsFace("Some Face Nobody Has"), nullptr);
  for (const char *name : {"Arial", "Arial Narrow", "Times New Roman", "Courier New", "MS LineDraw", "Tahoma"}) {
    const WindowsFace *row = FindWindowsFace(name);
    ASSERT_NE(row, nullptr) << name;
    const std::string family = ResolveFace(name, false, false).family;
    bool listed = false;
    for (const char *face : row->installed) listed = listed || (face && family == face);
    EXPECT_TRUE(listed) << name << " measured with " << family;
  }
}

}  // namespace
