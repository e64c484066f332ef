// Caption and chart kind of chart data files as the file lists show them.
#include <gtest/gtest.h>

#include <fstream>

#include "common/vx_tmpdir.h"
#include "support/HSFileList.h"
#include "support/HSstr1.h"

namespace {

const std::string kPad = "\r\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\r\n";

struct CaptionCase {
  const char *text;  // kPad is appended
  uint8_t language;
  int mode;
  const char *caption;
  int kind;
};

TEST(ReadChartCaption, CasesOfTheHeader) {
  VxTempDir dir("chartcap");
  ASSERT_TRUE(dir.Ok());
  const CaptionCase cases[] = {
      {";C: Deutsch\r\n;C: English\r\n;C: Espanol\r\n;D: 6,A.CFG,,0,0,0", 0, 1, "Deutsch", 6},
      {";C: Deutsch\r\n;C: English\r\n;C: Espanol\r\n;D: 6,A.CFG,,0,0,0", 1, 1, "English", 6},
      {";C: Deutsch\r\n;C: English\r\n;C: Espanol\r\n;D: 6,A.CFG,,0,0,0", 2, 1, "Espanol", 6},
      {";C: Deutsch\r\n;C: English\r\n;D: 6,A.CFG,,0,0,0", 2, 1, "English", 6},  // Spanish falls back
      {";C: Deutsch\r\n;D: 3,A.CFG,,0,0,0", 1, 1, "Deutsch", 3},
      {";C: Deutsch\r\n;D: 80,A.CFG,,0,0,0", 0, 2, "f.mvq : Deutsch", 80},
      {";C:ohne\r\n;D: 6", 0, 1, "f.mvq", 6},             // no blank: the file's name
      {";C: Titel\r\n;D:6,A.CFG", 0, 1, "Titel", 0},       // the list needs ";D: "
      {";C: Titel\r\n\r\n\r\n\r\n\r\n\r\n;D: 6", 0, 1, "Titel", 0},  // line 7 is too late
      {";C: Titel\r\n\r\n\r\n\r\n\r\n;D: 262", 0, 1, "Titel", 6},     // line 6, low 8 bits
      {";C: Titel\r\n;D: abc", 0, 1, "Titel", 0},
      {";C: \x84\x94\x81\xe1", 0, 1, "\xe4\xf6\xfc\xdf", 0},  // code page 437
      {"no header line", 0, 1, "", 0},
      {";D: 6,A.CFG\r\n;C: late", 0, 1, "", 0},
  };
  const uint8_t savedLanguage = Language;
  for (const CaptionCase &c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = dir.Path("f.mvq");
    std::ofstream(file, std::ios::binary) << c.text << kPad;
    Language = c.language;
    std::string caption = "x";
    int kind = -1;
    ReadChartCaption(file, caption, 255, kind, c.mode, true);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(kind, c.kind);
  }
  Language = savedLanguage;

  // Small and missing files give nothing.
  std::string caption = "x";
  int kind = -1;
  const std::string small = dir.Path("s.mvq");
  std::ofstream(small, std::ios::binary) << ";C: Klein\r\n;D: 6,A.CFG,,0,0,0\r\n";
  ReadChartCaption(small, caption, 255, kind, 1, true);
  EXPECT_EQ(caption, "");
  EXPECT_EQ(kind, 0);
  ReadChartCaption(dir.Path("none.mvq"), caption, 255, kind, 1, true);
  EXPECT_EQ(caption, "");

  // A long caption is cut at 250 characters, and to the caller's length.
  const std::string file = dir.Path("long.mvq");
  std::ofstream(file, std::ios::binary) << ";C: " << std::string(300, 'a') << kPad;
  ReadChartCaption(file, caption, 255, kind, 1, true);
  EXPECT_EQ(caption.size(), 250u);
  ReadChartCaption(file, caption, 40, kind, 1, true);
  EXPECT_EQ(caption.size(), 40u);
}

}  // namespace
