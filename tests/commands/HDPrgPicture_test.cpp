// Picture statements of programs, the written files read back by ImageMagick.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/HSstr1_test_run.h"
#include "tests/commands/HDPrg_testutil.h"

namespace {

class PictureStatementTest : public prgtest::ProgramTest {
 protected:
  int32_t ErrorOf(const std::string &text) {
    ReleaseSymbols(nullptr, false, 1041);
    EXPECT_EQ(RunText("#ERROR 2\n" + text), 0) << text;
    return std::stoi(Sym("LASTERROR"));
  }
  static std::string Identify(const std::string &file) {
    std::string out;
    EXPECT_EQ(RunProgram({"/usr/bin/identify", "-format", "%m %w %h %Q", file}, out), 0)
        << "identify is needed (scripts/setup.sh test)";
    return out;
  }
};

TEST_F(PictureStatementTest, ResizeWritesAJpegCopy) {
  const std::string src = std::string(VX_FIXTURES) + "/pictures/base.jpg";  // 16 x 12
  const std::filesystem::path out = std::filesystem::current_path() / "HALF.JPG";  // the compiler upper-cases plain operands
  struct Case {
    std::string program;
    int32_t error;
    const char *identified;  // "" when nothing is written
  };
  const Case cases[] = {
      {"IMG.RESIZE " + src + ",half.jpg,0,0,50,80", 0, "JPEG 8 6 80"},
      {"IMG.RESIZE " + src + ",half.jpg,8,0,0,0", 0, "JPEG 8 6 100"},  // quality 0 is full quality
      {"DEFINE W,I,1041,,4\nIMG.RESIZE " + src + ",half.jpg,&W,0,0,90", 0, "JPEG 4 3 90"},
      {"IMG.RESIZE " + src + ",half.jpg,0,0,100,90", 11, ""},
      {"IMG.RESIZE none.jpg,half.jpg,0,0,50,90", 13, ""},
      {"IMG.RESIZE " + src + ",half.jpg,17,0,0,90", 14, ""},
      {"IMG.RESIZE " + src + ",,0,0,50,90", 16, ""},
      {"IMG.RESIZE &NOSUCH,half.jpg,0,0,50,90", 19001, ""},
      {"IMG.RESIZE " + src + ",&NOSUCH,0,0,50,90", 19002, ""},
      {"IMG.RESIZE " + src + ",half.jpg,x,0,50,90", 19003, ""},
      {"IMG.RESIZE " + src + ",half.jpg,0,x,50,90", 19004, ""},
      {"IMG.RESIZE " + src + ",half.jpg,0,0,&NOSUCH,90", 19005, ""},
      {"IMG.RESIZE " + src + ",half.jpg,0,0,50,high", 19006, ""},
  };
  for (const Case &c : cases) {
    std::filesystem::remove(out);
    EXPECT_EQ(ErrorOf(c.program), c.error) << c.program;
    if (*c.identified) {
      EXPECT_EQ(Identify(out.string()), c.identified) << c.program;
    } else {
      EXPECT_FALSE(std::filesystem::exists(out)) << c.program;
    }
  }
}

}  // namespace
