// Picture statements of programs, the written files read back by ImageMagick.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/HDPrgAlbum.h"
#include "support/HSHost.h"
#include "support/HSstr1_test_run.h"
#include "support/HWGraph.h"
#include "tests/commands/HDPrg_testutil.h"

namespace {

// Runs short picture and album programs and compares the error number each leaves in LASTERROR
// with the one its case expects. Resized files are measured with ImageMagick, pictures and hints
// go to a fake control lent to the program by number, and albums go through replaced
// ProgramAlbumHooks that write to the shared albumLog. The album fixture empties that log before a
// test and resets the hooks after it, so a test has to install the script itself if it wants one.
class PictureStatementTest : public prgtest::ProgramTest {
 protected:
  // The added #ERROR 2 line lets a failing statement be captured, so the run itself must still
  // return 0. Symbols are released before the run and stay afterwards, which is why a test can
  // call Sym on the program's results.
  int32_t ErrorOf(const std::string &text) {
    ReleaseSymbols(nullptr, false, 1041);
    EXPECT_EQ(RunText("#ERROR 2\n" + text), 0) << text;
    return std::stoi(Sym("LASTERROR"));
  }
  // Returns format, width, height and JPEG quality in one string, such as "JPEG 8 6 80".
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
  // A width or height of 0 is left open: 16 x 12 becomes 8 x 6 by 50 percent or by width 8, and 4
  // x 3 by width 4. A scale of 100 percent gives 11, and width 17, wider than the source, gives
  // 14. An operand that cannot be evaluated gives 19000 plus its position, so a bad quality, the
  // sixth operand, gives 19006.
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
    // Without this, a failing case would find the copy written by an earlier successful one.
    std::filesystem::remove(out);
    EXPECT_EQ(ErrorOf(c.program), c.error) << c.program;
    if (*c.identified) {
      EXPECT_EQ(Identify(out.string()), c.identified) << c.program;
    } else {
      EXPECT_FALSE(std::filesystem::exists(out)) << c.program;
    }
  }
}

// A picture control that shows every file as 3 x 2 pixels, as a window's would.
class FakePicture : public HostPicture {
 public:
  void *View() const override { return nullptr; }
  // Keeps the name exactly as the statement passed it and opens no file, so the pictures named in
  // the cases need not exist. The size set here is where the expected "x=3 y=2" comes from.
  bool ShowFile(const std::string &fileName, void *) override {
    files.push_back(fileName);
    LastPictureSize = PictureSizeInfo(3, 2);
    return true;
  }
  void SetHint(const std::string &text) override { hint = text; }
  std::vector<std::string> files;
  std::string hint;
};

TEST_F(PictureStatementTest, ShowAndHintInTheLentControl) {
  FakePicture picture;
  // The program reaches the control through this number, which IMG.TOC takes as its operand.
  const int32_t ref = PublishHostControl(&picture);
  const std::string toc = "IMG.TOC " + std::to_string(ref) + "\n";
  const std::string info = "DEFINE ImageInfo,C,1041,,''\n";
  // ShowFile overwrites this global, so its value is kept and put back at the end for other tests.
  const std::string keepSize = LastPictureSize;
  struct Case {
    std::string program;
    int32_t error;
    const char *shown;  // the file the control got, "" none
    const char *imageInfo;
    const char *hint;
  };
  // A plain operand arrives in upper case, while the value of &PIC keeps its case. IMG.TOC 0 takes
  // the control away again, so IMG.SHOW fails with 17102 just as if none had been lent. In the
  // hint, byte 84 becomes E4, the same letter in the Windows code page.
  const Case cases[] = {
      {info + toc + "IMG.SHOW abies.jpg", 0, "ABIES.JPG", "x=3 y=2", ""},
      {info + "DEFINE PIC,C,1041,,'sub/Pinus.jpg'\n" + toc + "IMG.SHOW &PIC", 0, "sub/Pinus.jpg", "x=3 y=2", ""},
      // Without the symbol the picture is still shown and the run goes on.
      {toc + "IMG.SHOW abies.jpg\nDEFINE N,I,1041,,7", 0, "ABIES.JPG", "<none>", ""},
      {info + "IMG.SHOW abies.jpg", 17102, "", "", ""},
      {info + toc + "IMG.SHOW &NOSUCH", 17101, "", "", ""},
      {info + toc + "IMG.TOC 0\nIMG.SHOW abies.jpg", 17102, "", "", ""},
      {"DEFINE H,C,1041,,'Abies \x84'\n" + toc + "IMG.INFO &H", 0, "", "<none>", "Abies \xe4"},
      {toc + "IMG.INFO &NOSUCH", 19101, "", "<none>", ""},
      {"IMG.INFO 'x'", 19102, "", "<none>", ""},
  };
  for (const Case &c : cases) {
    picture.files.clear();
    picture.hint.clear();
    ReleaseSymbols(nullptr, false, 1041);
    EXPECT_EQ(ErrorOf(c.program), c.error) << c.program;
    EXPECT_EQ(picture.files, *c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{}) << c.program;
    // The imageInfo column counts for successful rows alone; in the failing rows it is not
    // compared.
    if (c.error == 0) {
      EXPECT_EQ(Sym("IMAGEINFO"), c.imageInfo) << c.program;
    }
    EXPECT_EQ(picture.hint, c.hint) << c.program;
    EXPECT_FALSE(ErrorPending()) << c.program;
  }
  // The control is a local object, so its number must be withdrawn before the test returns.
  WithdrawHostControl(ref);
  LastPictureSize = keepSize;
}

// Albums made by a scripted window library: each made, filled, shown and released.
struct AlbumLog {
  // made also numbers the albums: create increments it first, so the first album is 1.
  int32_t made = 0, released = 0;
  std::vector<std::string> lines;
  // Returned by the show hook, and so the value ALB.SHOW assigns to its symbol.
  int32_t answer = 0;
};
// At namespace scope because the hook lambdas capture nothing and reach it by name.
AlbumLog albumLog;

class AlbumStatementTest : public PictureStatementTest {
 protected:
  void SetUp() override {
    PictureStatementTest::SetUp();
    albumLog = AlbumLog{};
  }
  void TearDown() override {
    ProgramAlbumHooks_Reset();
    PictureStatementTest::TearDown();
  }
  // The object behind the void pointer the hooks pass around: allocated by create, deleted by
  // release.
  struct Album {
    int32_t number;
    int32_t pictures = 0;
  };
  static void InstallScript() {
    ProgramAlbumHooks.create = [](void *, int32_t size, const std::string &caption, bool choice) -> void * {
      auto *a = new Album{++albumLog.made};
      albumLog.lines.push_back("create " + std::to_string(a->number) + " " + std::to_string(size) + " " + caption +
                               (choice ? " choice" : ""));
      return a;
    };
    ProgramAlbumHooks.add = [](void *album, const std::string &file, const std::string &caption) {
      auto *a = static_cast<Album *>(album);
      ++a->pictures;
      albumLog.lines.push_back("add " + std::to_string(a->number) + " " + file + " " + caption);
    };
    // With a count of 0, ALB.SHOW does not call the show hook, as the case without a picture
    // expects.
    ProgramAlbumHooks.count = [](void *album) { return static_cast<Album *>(album)->pictures; };
    ProgramAlbumHooks.show = [](void *album) {
      albumLog.lines.push_back("show " + std::to_string(static_cast<Album *>(album)->number));
      return albumLog.answer;
    };
    // Deletes the album, so a second release of the same pointer would be an error; the number is
    // logged while the object still exists.
    ProgramAlbumHooks.release = [](void *album) {
      auto *a = static_cast<Album *>(album);
      albumLog.lines.push_back("release " + std::to_string(a->number));
      ++albumLog.released;
      delete a;
    };
  }
};

TEST_F(AlbumStatementTest, OperandsAndResults) {
  InstallScript();
  albumLog.answer = 2;
  struct Case {
    std::string program;
    int32_t error;
    std::vector<std::string> lines;
  };
  // Sizes 10 and 100 are taken, while 5, 101 and text give 17302 and create nothing. When a later
  // ALB.ADD fails, the album already made is still released. With ALB.SHOW NOSUCH the album is
  // shown first, and the assignment then fails with 17502.
  const Case cases[] = {
      {"DEFINE R,I,1041,,-1\nALB.CR 50,'Conifers',1\nALB.ADD a.jpg,'Abies'\nALB.ADD b.jpg,x\nALB.SHOW R",
       0,
       {"create 1 50 Conifers choice", "add 1 A.JPG Abies", "add 1 B.JPG X", "show 1", "release 1"}},
      // One pair of enclosing quotes goes, of either kind; a quote inside stays.
      {"ALB.CR 30,\"My 'own' album\"\nALB.ADD a.jpg, 'Pic 1' \nALB.ADD b.jpg,\"Pic 2\"\nALB.SHOW",
       0,
       {"create 1 30 My 'own' album", "add 1 A.JPG Pic 1", "add 1 B.JPG Pic 2", "show 1", "release 1"}},
      {"DEFINE C,C,1041,,'Pinus \x84'\nALB.CR 10,&C\nALB.ADD a.jpg,&C\nALB.SHOW",
       0,
       {"create 1 10 Pinus \xe4", "add 1 A.JPG Pinus \xe4", "show 1", "release 1"}},
      {"ALB.CR 100,x,0\nALB.SHOW", 0, {"create 1 100 X", "release 1"}},  // no picture: not shown
      {"ALB.CR 5,x", 17302, {}},
      {"ALB.CR 101,x", 17302, {}},
      {"ALB.CR big,x", 17302, {}},
      {"ALB.CR &NOSUCH,x", 17301, {}},
      {"ALB.CR 20,&NOSUCH", 17303, {}},
      {"ALB.ADD a.jpg,x", 17401, {}},
      {"ALB.CR 20,x\nALB.ADD &NOSUCH,x", 17402, {"create 1 20 X", "release 1"}},
      {"ALB.CR 20,x\nALB.ADD a.jpg,&NOSUCH", 17403, {"create 1 20 X", "release 1"}},
      {"ALB.SHOW", 17501, {}},
      {"ALB.CR 20,x\nALB.ADD a.jpg,x\nALB.SHOW NOSUCH", 17502,
       {"create 1 20 X", "add 1 A.JPG X", "show 1", "release 1"}},
  };
  for (const Case &c : cases) {
    albumLog.lines.clear();
    // Restarts the numbering, since the expected lines of every program begin with album 1.
    albumLog.made = albumLog.released = 0;
    EXPECT_EQ(ErrorOf(c.program), c.error) << c.program;
    EXPECT_EQ(albumLog.lines, c.lines) << c.program;
    // Holds for failing programs too: no album may outlive its run.
    EXPECT_EQ(albumLog.released, albumLog.made) << c.program;
  }
  // R starts at -1, so the 2 can come only from albumLog.answer.
  EXPECT_EQ(ErrorOf("DEFINE R,I,1041,,-1\nALB.CR 50,x\nALB.ADD a.jpg,x\nALB.SHOW R"), 0);
  EXPECT_EQ(Sym("R"), "2");
}

// A second ALB.CR releases the first album at once; ALB.SHOW may be repeated; the last
// album goes with the run.
TEST_F(AlbumStatementTest, EarlierAlbumIsReleased) {
  InstallScript();
  EXPECT_EQ(ErrorOf("ALB.CR 30,one\nALB.ADD a.jpg,x\nALB.CR 40,two\nALB.ADD b.jpg,y\nALB.SHOW\nALB.SHOW"), 0);
  EXPECT_EQ(albumLog.lines, (std::vector<std::string>{"create 1 30 ONE", "add 1 A.JPG X", "release 1",
                                                      "create 2 40 TWO", "add 2 B.JPG Y", "show 2", "show 2",
                                                      "release 2"}));
}

// Without windows the album counts existing pictures only and shows as closed unchosen.
TEST_F(AlbumStatementTest, HeadlessAlbum) {
  const std::string pic = std::string(VX_FIXTURES) + "/pictures/base.jpg";
  // The missing file is not counted, the album stays empty and R keeps its -1. With an existing
  // picture ALB.SHOW does assign, and R becomes 0.
  EXPECT_EQ(ErrorOf("DEFINE R,I,1041,,-1\nALB.CR 50,x\nALB.ADD missing.jpg,x\nALB.SHOW R"), 0);
  EXPECT_EQ(Sym("R"), "-1");  // nothing to show
  EXPECT_EQ(ErrorOf("DEFINE R,I,1041,,-1\nALB.CR 50,x\nALB.ADD " + pic + ",x\nALB.SHOW R"), 0);
  EXPECT_EQ(Sym("R"), "0");
}

}  // namespace
