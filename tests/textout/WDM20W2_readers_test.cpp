// The converter's documents read back by real readers: LibreOffice, pandoc and unrtf for
// RTF, tidy for HTML. A reader that is not installed skips its test (scripts/setup.sh test
// installs them all).
#include <gtest/gtest.h>

#include "engine/HDUSE_testutil.h"  // RunProgram: a program with an argument list, no shell
#include "support/HSstr1.h"
#include "textout/RTFSheet.h"
#include "textout/WDM20W2.h"
#include "textout_test_util.h"

using namespace textout_test;
using tabletest::RunProgram;

namespace {

bool Installed(const std::string &program) {
  std::string out;
  return RunProgram({"sh", "-c", "command -v \"$0\" >/dev/null", program}, out) == 0;
}

size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

// Paragraph text in code page 437 with a path, braces and an accented letter, and runs in
// the two character formats of the sheet: 2 bold (switch 23) and 3 italic (switch 4).
const char kSource[] =
    "Plain start|01|1\r\n"
    "A \x17" "bold\x17 word|01|1\r\n"
    "An \x04" "italic\x04 word|01|1\r\n"
    "Path C:\\DATA\\x{y} caf\x82|01|1\r\n";

struct Readers : TempDirTest {
  void SetUp() override {
    TempDirTest::SetUp();
    StyleSheet s;
    NewStyleSheet(s);
    StyleFormat bold;
    bold.type = kFormatCharacter;
    bold.name = "Strong";
    bold.number = 2;
    bold.fontSize = 0;
    bold.bold = 1;
    StyleFormat italic = bold;
    italic.name = "Emphasis";
    italic.number = 3;
    italic.bold = 0;
    italic.italic = 1;
    s.formats.push_back(bold);
    s.formats.push_back(italic);
    ASSERT_EQ(WriteStyleSheetFiles(s, Path("TWO"), true), 0);
    WriteAll(Path("SRC.TXT"), kSource);
    ASSERT_EQ(ConvertTextFile(Path("SRC.TXT"), Path("OUT.RTF"), Path("TWO"), kConvertRtf, 1, nullptr, true, true), 0);
  }
  // LibreOffice converts OUT.RTF to the format into dir/lo, with a profile of its own so
  // that parallel tests do not meet.
  int Office(const std::string &format, std::string &out) {
    return RunProgram({"soffice", "-env:UserInstallation=file://" + dir + "profile", "--headless", "--convert-to",
                       format, "--outdir", dir + "lo", Path("OUT.RTF")},
                      out);
  }
};

TEST_F(Readers, LibreOfficeReadsTheText) {
  if (!Installed("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  std::string out;
  ASSERT_EQ(Office("txt", out), 0) << out;
  std::string text = ReadAll(Path("lo/OUT.txt"));
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  EXPECT_EQ(text, "Plain start\nA bold word\nAn italic word\nPath C:\\DATA\\x{y} caf\xC3\xA9\n");
}

TEST_F(Readers, LibreOfficeWritesAnOdtDocument) {
  if (!Installed("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  std::string out;
  ASSERT_EQ(Office("odt", out), 0) << out;
  const std::string odt = ReadAll(Path("lo/OUT.odt"));
  ASSERT_GT(odt.size(), 1000u) << out;
  EXPECT_EQ(odt.substr(0, 2), "PK");
  EXPECT_NE(odt.find("application/vnd.oasis.opendocument.text"), std::string::npos);
}

TEST_F(Readers, PandocSeesParagraphsAndRuns) {
  if (!Installed("pandoc")) GTEST_SKIP() << "pandoc is not installed";
  std::string json;
  ASSERT_EQ(RunProgram({"pandoc", "-f", "rtf", "-t", "json", Path("OUT.RTF")}, json), 0) << json;
  EXPECT_EQ(Count(json, "{\"t\":\"Para\""), 4u) << json;
  EXPECT_NE(json.find("{\"t\":\"Strong\",\"c\":[{\"t\":\"Str\",\"c\":\"bold\"}]}"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"t\":\"Emph\",\"c\":[{\"t\":\"Str\",\"c\":\"italic\"}]}"), std::string::npos) << json;
  EXPECT_EQ(Count(json, "\"Strong\""), 1u);
  EXPECT_EQ(Count(json, "\"Emph\""), 1u);
  EXPECT_NE(json.find("\"C:\\\\DATA\\\\x{y}\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"caf\xC3\xA9\""), std::string::npos) << json;
}

TEST_F(Readers, UnrtfReadsTheText) {
  if (!Installed("unrtf")) GTEST_SKIP() << "unrtf is not installed";
  std::string text;
  ASSERT_EQ(RunProgram({"unrtf", "--text", Path("OUT.RTF")}, text), 0) << text;
  // The standard font entry is \f0, which the font table leaves to the document's default
  // font; unrtf says so inside the text.
  const std::string notice = "### invalid font number 0\n";
  for (size_t p; (p = text.find(notice)) != std::string::npos;) text.erase(p, notice.size());
  for (const char *line : {"Plain start", "A bold word", "An italic word", "Path C:\\DATA\\x{y} caf"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(Readers, TidyFindsNoErrorsInHtml) {
  if (!Installed("tidy")) GTEST_SKIP() << "tidy is not installed";
  WriteAll(Path("H.TAB"), "; paragraphs and runs\r\na;1;<P>;</P>\r\na;2;<H2>;</H2>\r\nz;2;<B>;</B>\r\nz;3;<I>;</I>\r\n");
  WriteAll(Path("SRC.TXT"), std::string("Heading|01|2\r\n") + kSource + "An <EM>own tag</EM>|01|1\r\n");
  ASSERT_EQ(ConvertTextFile(Path("SRC.TXT"), Path("OUT.HTM"), Path("H.TAB"), kConvertHtml, 1, nullptr, true, true), 0);
  std::string out;
  const int rc = RunProgram({"tidy", "-e", "-q", Path("OUT.HTM")}, out);
  EXPECT_LE(rc, 1) << out;  // 1: warnings only
  EXPECT_EQ(out.find("Error:"), std::string::npos) << out;
}

// The report table that ships with the programs, found by lookup in the program folder.
TEST_F(Readers, ShippedExam14TableConvertsAReport) {
  if (!Installed("pandoc")) GTEST_SKIP() << "pandoc is not installed";
  const std::string saved = ProgramDir;
  ProgramDir = VX_BIN_DIR;
  WriteAll(Path("S.ASC"),
           "Numerical taxonomy|01|1\r\nSourcefile\t:\tDATA.MTX|01|1\r\n |01|3\r\n\t\t1\t2|01|3\r\n"
           "Group A|03|6\r\n\t(1)\t1.5\t -\t|01|3\r\nHeading (A)|06|6\r\n\t(1)\t|01Name one|05|2 |05|2\r\n"
           " |01|3\r\nClusterdiagramm |02|1\r\n |01|1\r\n |01|1\r\n");
  const int32_t r = ConvertTextFile(Path("S.ASC"), Path("SX.RTF"), "EXAM14", kConvertRtf, 1, nullptr, true, true);
  ProgramDir = saved;
  ASSERT_EQ(r, 0);
  std::string json;
  ASSERT_EQ(RunProgram({"pandoc", "-f", "rtf", "-t", "json", Path("SX.RTF")}, json), 0) << json;
  EXPECT_NE(json.find("\"Clusterdiagramm\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"Numerical\""), std::string::npos) << json;
  EXPECT_GE(Count(json, "{\"t\":\"Para\""), 8u) << json;
}

// The word-processor document of marked text, read by libwps.
TEST_F(TempDirTest, Wps2textReadsADocument) {
  if (!Installed("wps2text")) GTEST_SKIP() << "wps2text (libwps-tools) is not installed";
  WriteAll(Path("SRC.TXT"), "First paragraph|01|1\r\nA \x17" "bold\x17 word|01|2\r\nLast one|01|1\r\n");
  ASSERT_EQ(ConvertTextFile(Path("SRC.TXT"), Path("OUT.DOC"), "NORMAL.DFV", kConvertDoc, 1, nullptr, true, true), 0);
  std::string text;
  ASSERT_EQ(RunProgram({"wps2text", Path("OUT.DOC")}, text), 0) << text;
  EXPECT_NE(text.find("First paragraph\nA bold word\nLast one"), std::string::npos) << text;
}

}  // namespace
