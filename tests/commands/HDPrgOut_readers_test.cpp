// Program output read back by real readers: a whole RTF document in format S by unrtf, an
// HTML page in format H by xmllint.
#include <gtest/gtest.h>

#include "tests/commands/HDPrg_testutil.h"

namespace {

using comtest::ReadText;

class OutputReaders : public prgtest::ProgramTest {};

TEST_F(OutputReaders, UnrtfReadsAFormatSDocument) {
  // The control words go out in format P; the text in format S, which escapes what RTF
  // would take for markup.
  ASSERT_EQ(RunText("STRM DOC.RTF,O\n#FORMAT P\nOUTPL '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}'\n"
                    "#FORMAT S\nOUTL 'Gr\xFC\xDF" "e {x} C:\\DATA'\n#FORMAT P\nOUTPL '\\par}'\n"),
            0);
  std::string text;
  ASSERT_EQ(tabletest::RunProgram({"unrtf", "--text", (dir_ / "DOC.RTF").string()}, text), 0) << text;
  EXPECT_NE(text.find("Gr\xFC\xDF" "e {x} C:\\DATA"), std::string::npos) << text;  // unrtf writes Latin-1
}

TEST_F(OutputReaders, XmllintReadsAFormatHPage) {
  // Format H leaves tags to the program and writes the accented letters as references; a
  // '|' code with its two characters is dropped.
  ASSERT_EQ(RunText("#FORMAT H\nSTRM PAGE.HTM,O\nOUTL '<html><head><title>t</title></head><body>'\n"
                    "OUTL '<p>Gr\x81\xE1" "e|02 x</p>'\nOUTL '</body></html>'\n"),
            0);
  std::string out;
  ASSERT_EQ(tabletest::RunProgram({"xmllint", "--html", "--noout", (dir_ / "PAGE.HTM").string()}, out), 0) << out;
  EXPECT_EQ(out, "");
  ASSERT_EQ(tabletest::RunProgram({"xmllint", "--html", "--xpath", "string(//p)", (dir_ / "PAGE.HTM").string()}, out),
            0)
      << out;
  EXPECT_EQ(out, "Gr\xC3\xBC\xC3\x9F" "e x\n");
}

}  // namespace
