// Image boxes, thumbnails and resized copies: the edge cases as tables, the written
// pictures read back by ImageMagick and djpeg.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/oschange.h"
#include "support/HWGraph_test_util.h"

using namespace pictest;

namespace {

// An image box that writes down what it is asked to do.
class ScriptedView : public PictureView {
 public:
  std::vector<std::string> messages;
  std::string message, sizeLabel, captionLabel, hint;
  bool imageShown = false, withLabels = true;
  int32_t imageWidth = 0, imageHeight = 0;
  ShownPicture held;
  std::string heldFile;
  int loads = 0;

  void HideImage() override { imageShown = false; }
  void ShowMessage(const std::string &text) override {
    message = text;
    messages.push_back(text);
  }
  void HideMessage() override { message.clear(); }
  bool HasSizeLabel() const override { return withLabels; }
  void ClearSizeLabel() override { sizeLabel.clear(); }
  void ShowSizeLabel(const std::string &text) override { sizeLabel = text; }
  bool HasCaptionLabel() const override { return withLabels; }
  void ShowCaption(const std::string &text) override { captionLabel = text; }
  void PlaceImage(int32_t w, int32_t h, const std::string &h2) override {
    imageWidth = w;
    imageHeight = h;
    hint = h2;
    imageShown = true;
  }
  void SetImageSize(int32_t w, int32_t h) override {
    imageWidth = w;
    imageHeight = h;
  }
  std::string HeldFile() const override { return heldFile; }
  void SetPicture(const ShownPicture &p, const std::string &file) override {
    held = p;
    heldFile = file;
    ++loads;
  }
  ShownPicture HeldPicture() const override { return held; }
  double PixelRatio() const override { return ratio; }
  double ratio = 1.0;
};

class ShowPicture : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    StartValues();
  }
  bool Show(const std::string &file, int32_t boxW = 200, int32_t boxH = 200, int32_t dpi = 0,
            const std::string &caption = "") {
    return ShowPictureWith(view, boxW, boxH, file, nullptr, caption, dpi);
  }
  // A file of size bytes: the picture's own bytes, then zeros (sparse on disk).
  std::string Padded(const std::string &name, const std::vector<uint8_t> &head, int64_t size) {
    const std::string p = Path(name);
    WriteBytes(p, head);
    std::filesystem::resize_file(p, static_cast<uintmax_t>(size));
    return p;
  }
  ScriptedView view;
};

std::string Up(const std::string &s) { return UpperCopy(s); }
// A name as the texts show it: an existing file as spelled on disk, a missing one as the
// lookup wrote it (upper case) after its folder's spelling.
std::string Shown(const std::string &s) {
  if (std::filesystem::exists(s)) return s;
  const size_t sep = s.rfind('/');
  return s.substr(0, sep + 1) + UpperCopy(s.substr(sep + 1));
}

TEST_F(ShowPicture, EdgeCases) {
  const auto jpeg = ReadBytes(Jpeg("small.jpg", 40, 30));
  std::vector<uint8_t> junk(101, 'x');
  junk[0] = 'B', junk[1] = 'M';
  const std::string emf = Padded("chart.emf", std::vector<uint8_t>(200, 1), 200);
  const std::string bmp100 = Padded("hundred.bmp", std::vector<uint8_t>(100, 'B'), 100);
  WriteBytes(Path("hundred1.bmp"), junk);
  const std::string big = Padded("big.jpg", jpeg, 25 * 1048576 + 5);
  const std::string pic = Bmp("pic.bmp", 400, 300);

  const struct {
    const char *what;
    std::string file;
    bool request;
    bool result;
    std::string message;  // the last text the message label showed
    size_t boxes;         // error boxes shown
  } cases[] = {
      {"EMF is no picture kind shown", emf, false, false, "File not found or not usable : " + Shown(emf), 0},
      {"100 bytes are refused", bmp100, false, false, "File not found or not usable : " + Shown(bmp100), 0},
      {"101 bytes are tried", Path("hundred1.bmp"), false, false,
       "Loading picture : " + Shown(Path("hundred1.bmp")), 1},
      {"missing", Path("none.jpg"), false, false, "File not found or not usable : " + Shown(Path("none.jpg")), 0},
      {"empty name", "", false, false, "File not found or not usable : ", 0},
      {"25 MB over a limit of 20", big, false, false, "The picture is larger than the set limit", 0},
      {"shown", pic, false, true, "Loading picture : " + Shown(pic), 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Boxes().clear();
    view = ScriptedView{};
    GraphSizeRequest = c.request;
    EXPECT_EQ(Show(c.file), c.result);
    EXPECT_EQ(view.messages.empty() ? "" : view.messages.back(), c.message);
    EXPECT_EQ(Boxes().size(), c.boxes);
    EXPECT_EQ(view.imageShown, c.result);
  }
}

TEST_F(ShowPicture, DamagedPicturesShowTheErrorBox) {
  const std::string fixtures = std::string(VX_FIXTURES) + "/pictures/";
  const struct {
    const char *source;
    const char *name;
    size_t keep;  // bytes kept; 0 = all bytes flipped after the header
  } cases[] = {{"rgb24.bmp", "cut.bmp", 300}, {"base.jpg", "cut.jpg", 200},  {"progressive.jpg", "cut2.jpg", 250},
               {"base.gif", "cut.gif", 103},  {"rgb24.bmp", "bad.bmp", 0},   {"base.jpg", "bad.jpeg", 0},
               {"base.gif", "bad.gif", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = ReadBytes(fixtures + c.source);
    ASSERT_GT(bytes.size(), 103u);
    if (c.keep) {
      bytes.resize(std::max<size_t>(c.keep, 101));
    } else {
      for (size_t i = 2; i < 40 && i < bytes.size(); ++i) bytes[i] ^= 0xA5;
    }
    WriteBytes(Path(c.name), bytes);
    Boxes().clear();
    view = ScriptedView{};
    EXPECT_FALSE(Show(Path(c.name)));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Picture error|The picture cannot be loaded: " + Shown(Path(c.name)));
    EXPECT_FALSE(view.imageShown);
    EXPECT_TRUE(view.held.Empty());
  }
}

// Pictures in a folder of mixed case asked for by an upper-cased name: every path the
// messages and the error box show exists on disk.
TEST_F(ShowPicture, ShownPathsExistInAMixedCaseFolder) {
  std::filesystem::create_directories(Path("Data Mixed/Pics"));
  const std::string good = Jpeg("Data Mixed/Pics/Find.JPG", 40, 30);
  auto bytes = ReadBytes(good);
  bytes.resize(200);
  WriteBytes(Path("Data Mixed/Pics/Cut.Jpg"), bytes);
  const auto pathAfter = [](const std::string &text, const std::string &lead) {
    const size_t at = text.find(lead);
    return at == std::string::npos ? std::string() : text.substr(at + lead.size());
  };
  for (const char *name : {"Find.JPG", "Cut.Jpg"}) {
    SCOPED_TRACE(name);
    Boxes().clear();
    view = ScriptedView{};
    const std::string asked = Path("") + Up(std::string("Data Mixed/Pics/") + name);
    const bool whole = std::string(name) == "Find.JPG";
    EXPECT_EQ(Show(asked), whole);
    ASSERT_FALSE(view.messages.empty());
    const std::string loading = pathAfter(view.messages.back(), "Loading picture : ");
    EXPECT_TRUE(std::filesystem::exists(loading)) << view.messages.back();
    EXPECT_EQ(loading, Path(std::string("Data Mixed/Pics/") + name));
    if (whole) continue;
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string boxed = pathAfter(Boxes()[0], "The picture cannot be loaded: ");
    EXPECT_TRUE(std::filesystem::exists(boxed)) << Boxes()[0];
  }
}

TEST_F(ShowPicture, DamagedMetafileIsRefused) {
  // The placeable key followed by nothing but zeros.
  const std::string wmf = Padded("drawing.wmf", {0xD7, 0xCD, 0xC6, 0x9A}, 400);
  EXPECT_FALSE(Show(wmf));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Picture error|The picture cannot be loaded: " + Shown(wmf));
}

TEST_F(ShowPicture, AspectLabelsAndLastPicture) {
  const std::string pic = Bmp("wide.bmp", 400, 300);
  const int64_t size = static_cast<int64_t>(std::filesystem::file_size(pic));
  ASSERT_TRUE(Show(pic, 200, 200, 0, "A caption"));
  EXPECT_EQ(view.imageWidth, 200);
  EXPECT_EQ(view.imageHeight, 150);
  EXPECT_TRUE(view.imageShown);
  EXPECT_EQ(view.hint, "A caption");
  EXPECT_EQ(view.captionLabel, "A caption");
  EXPECT_EQ(view.sizeLabel, "x=400 y=300 (" + RealStr(size / 1024.0, 0, 1) + " KB)");
  EXPECT_EQ(view.messages.back(), "Loading picture : " + Shown(pic));
  EXPECT_EQ(view.message, "");  // hidden once loading starts
  EXPECT_EQ(LastPictureFile, Up(pic));
  EXPECT_EQ(LastPictureSize, "'x=400 y=300'");

  // The same file in the same box is not loaded again; a tall one fills the height.
  ASSERT_TRUE(Show(pic, 300, 100));
  EXPECT_EQ(view.loads, 1);
  EXPECT_EQ(view.imageWidth, 133);
  EXPECT_EQ(view.imageHeight, 100);
  const std::string tall = Jpeg("tall.jpg", 100, 400);
  ASSERT_TRUE(Show(tall, 200, 200, 254));
  EXPECT_EQ(view.loads, 2);
  EXPECT_EQ(view.imageWidth, 50);
  EXPECT_EQ(view.imageHeight, 200);
  EXPECT_EQ(LastPictureSize, "'x=100 y=400'");
  EXPECT_NE(view.sizeLabel.find("\n10.0 x 40.0 mm (254dpi)"), std::string::npos) << view.sizeLabel;

  // A second box asked for the file the first one holds loads it for itself.
  ScriptedView other;
  ASSERT_TRUE(ShowPictureWith(other, 200, 200, tall, nullptr, "", 0));
  EXPECT_EQ(other.loads, 1);

  // Settings off: no size label, no caption label.
  ShowGraphSize = false;
  GraphTextLines = 0;
  view = ScriptedView{};
  ASSERT_TRUE(Show(pic, 200, 200, 0, "Caption"));
  EXPECT_EQ(view.sizeLabel, "");
  EXPECT_EQ(view.captionLabel, "");
}

// A box is given the picture only as large as it shows it; its labels tell the picture's own
// size, and a larger box of the same file decodes it again.
TEST_F(ShowPicture, LargeJpegDecodedForTheBox) {
  const std::string pic = Jpeg("big.jpg", 1600, 1200);
  ASSERT_TRUE(Show(pic, 200, 200));
  ASSERT_NE(view.held.raster, nullptr);
  EXPECT_EQ(view.held.raster->width, 200);  // an eighth
  EXPECT_EQ(view.held.raster->height, 150);
  EXPECT_EQ(view.held.width, 1600);
  EXPECT_EQ(view.held.height, 1200);
  EXPECT_EQ(view.sizeLabel.substr(0, 13), "x=1600 y=1200");
  EXPECT_EQ(LastPictureSize, "'x=1600 y=1200'");
  EXPECT_EQ(view.imageWidth, 200);
  EXPECT_EQ(view.imageHeight, 150);
  ASSERT_TRUE(Show(pic, 150, 150));  // smaller: kept
  EXPECT_EQ(view.loads, 1);
  ASSERT_TRUE(Show(pic, 700, 700));  // larger: a half
  EXPECT_EQ(view.loads, 2);
  EXPECT_EQ(view.held.raster->width, 800);
  EXPECT_EQ(view.held.raster->height, 600);
  EXPECT_EQ(view.imageWidth, 700);
  EXPECT_EQ(view.imageHeight, 525);
  // A box on a screen of two device pixels a unit needs twice the pixels.
  view.ratio = 2.0;
  ASSERT_TRUE(Show(pic, 700, 700));
  EXPECT_EQ(view.loads, 3);
  EXPECT_EQ(view.held.raster->width, 1600);
}

TEST(PictureArithmetic, SizeLabels) {
  const struct {
    int32_t w, h;
    int64_t bytes;
    int32_t dpi;
    const char *want;
  } cases[] = {
      {400, 300, 0, 0, "x=400 y=300"},
      {400, 300, 2048, 0, "x=400 y=300 (2.0 KB)"},
      {400, 300, 1536, 0, "x=400 y=300 (1.5 KB)"},
      {400, 300, 1500 * 1024, 0, "x=400 y=300 (1500.0 KB)"},
      {400, 300, 1537 * 1024, 0, "x=400 y=300 (1.5 MB)"},
      {400, 300, 25 * 1048576, 0, "x=400 y=300 (25.0 MB)"},
      {400, 300, 0, 300, "x=400 y=300\n33.9 x 25.4 mm (300dpi)"},
      {1000, 500, 0, 254, "x=1000 y=500\n100.0 x 50.0 mm (254dpi)"},
      {400, 300, 2048, 96, "x=400 y=300 (2.0 KB)\n10.6 x 7.9 cm (96dpi)"},
      {300, 1200, 0, 300, "x=300 y=1200\n2.5 x 10.2 cm (300dpi)"},
  };
  for (const auto &c : cases) EXPECT_EQ(PictureSizeLabel(c.w, c.h, c.bytes, c.dpi), c.want);
  EXPECT_EQ(PictureSizeInfo(640, 480), "'x=640 y=480'");
}

TEST(PictureArithmetic, AspectInTheBox) {
  const struct {
    int32_t pw, ph, bw, bh, w, h;
  } cases[] = {
      {400, 300, 200, 200, 200, 150}, {300, 400, 200, 200, 150, 200}, {400, 400, 200, 100, 100, 100},
      {1000, 10, 300, 300, 300, 3},   {3, 1, 2, 2, 2, 1},             {10, 10, 10, 10, 10, 10},
      {0, 10, 50, 60, 50, 60},        {10, 10, 0, 60, 0, 60},
  };
  for (const auto &c : cases) {
    int32_t w = -1, h = -1;
    FitPictureToBox(c.pw, c.ph, c.bw, c.bh, w, h);
    EXPECT_EQ(w, c.w) << c.pw << "x" << c.ph << " in " << c.bw << "x" << c.bh;
    EXPECT_EQ(h, c.h) << c.pw << "x" << c.ph << " in " << c.bw << "x" << c.bh;
  }
}

// ---- the size question

struct Answer {
  bool ok;
  const char *limit;
  bool stopAsking;
};
Answer g_answer{false, "", false};
// What the dialog was asked with.
struct Asked {
  int count = 0;
  std::string preset;
  int32_t textMsg = 0, labelMsg = 0;
  bool offered = false;
} g_asked;

bool ScriptedOptions(int32_t, int32_t textMsg, int32_t labelMsg, int32_t, std::string &text, int32_t, bool &,
                     bool &second, WindowHandle) {
  g_asked = {g_asked.count + 1, text, textMsg, labelMsg, second};
  if (!g_answer.ok) return false;
  text = g_answer.limit;
  second = g_answer.stopAsking;
  return true;
}

TEST_F(ShowPicture, SizeQuestion) {
  const auto jpeg = ReadBytes(Jpeg("q.jpg", 64, 48));
  const std::string big = Padded("big.jpg", jpeg, 25 * 1048576 + 5);
  AskMoreOptionsHook_Set(&ScriptedOptions);
  const struct {
    const char *what;
    Answer answer;
    bool result;
    int32_t limit;
    bool request;
  } cases[] = {
      {"cancelled", {false, "", false}, false, 20, true},
      {"not a number", {true, "lots", false}, false, 20, true},
      {"still too low", {true, "22", false}, false, 22, true},
      {"new limit typed", {true, " 30 ", false}, true, 30, true},
      {"stop asking", {true, "20", true}, false, 20, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ShowMaxGraphMB = 20;
    GraphSizeRequest = true;
    LastPictureFile.clear();
    view = ScriptedView{};
    g_answer = c.answer;
    g_asked = Asked{};
    EXPECT_EQ(Show(big), c.result);
    EXPECT_EQ(g_asked.count, 1);
    EXPECT_EQ(g_asked.preset, "20");
    EXPECT_EQ(g_asked.textMsg, kMsgPictureLimitAsk);
    EXPECT_EQ(g_asked.labelMsg, kMsgPictureLimitLabel);
    EXPECT_TRUE(g_asked.offered);
    EXPECT_EQ(ShowMaxGraphMB, c.limit);
    EXPECT_EQ(GraphSizeRequest, c.request);
    if (!c.result) {
      EXPECT_EQ(view.message, "The picture is larger than the set limit");
    }
  }
  // Once the box was ticked nobody is asked again.
  g_answer = {true, "99", false};
  g_asked = Asked{};
  EXPECT_FALSE(Show(big));
  EXPECT_EQ(g_asked.count, 0);
}

TEST_F(ShowPicture, LargeFilesAreLoadedFromALocalCopy) {
  VxTempDir temp("vx_graphtmp_");
  ASSERT_TRUE(temp.Ok());
  TempDir = temp.Path() + "/";
  CopyImage = 1;
  const auto jpeg = ReadBytes(Jpeg("photo.jpeg", 120, 90));
  const std::string big = Padded("photo.jpeg", jpeg, 2 * 1048576 + 10);
  ASSERT_TRUE(Show(big));
  EXPECT_EQ(LastPictureSize, "'x=120 y=90'");
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));  // the copy is gone after loading

  // The copy under the picture's own extension: a metafile is read as a metafile.
  ShownPicture out;
  const std::string wmf = Padded("a.wmf", {0xD7, 0xCD, 0xC6, 0x9A}, 2 * 1048576 + 10);
  // The metafile reader's own id (unit 96, place 8) for a header with nothing behind it.
  EXPECT_EQ(LoadShownPicture(UpperCopy(wmf), 2 * 1048576 + 10, out) / 10000, 9608);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));

  // No room for the copy: nothing loaded, no error box.
  TempDir = temp.Path() + "/missing/";
  LastPictureFile.clear();
  view = ScriptedView{};
  Boxes().clear();
  EXPECT_FALSE(Show(big));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(view.imageShown);

  // At or below the limit the file is read where it is.
  CopyImage = 2;
  EXPECT_TRUE(Show(big));
}

TEST_F(ShowPicture, MissingPictureIsLookedForInThePoolFolder) {
  std::filesystem::create_directory(Path("pool"));
  Jpeg("pool/found.jpg", 30, 20);
  PoolPath = Path("pool") + "/";
  GraphDrive = 3;  // a drive letter means nothing here: the name is not spoiled by it
  ASSERT_TRUE(Show(Path("elsewhere/FOUND.JPG")));
  EXPECT_EQ(LastPictureFile, Up(Path("pool") + "/FOUND.JPG"));
  EXPECT_EQ(LastPictureSize, "'x=30 y=20'");
  PoolPath.clear();
  LastPictureFile.clear();
  EXPECT_FALSE(Show(Path("elsewhere/FOUND.JPG")));
}

// A picture there that cannot be looked at (no read right, a failing disk, a folder in its place)
// is told as unreadable: never stood in for by the pool folder's picture of its name.
TEST_F(ShowPicture, APictureThereThatCannotBeReadIsToldNotLookedForElsewhere) {
  std::filesystem::create_directory(Path("pool"));
  Jpeg("pool/found.jpg", 30, 20);
  PoolPath = Path("pool") + "/";
  struct Cause {
    const char *what;
    int err;  // the first open for reading failing with it; 0: a folder in the picture's place
  };
  for (const Cause &c : {Cause{"no read right", EACCES}, Cause{"a failing disk", EIO}, Cause{"a folder", 0}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Path("here"));
    std::filesystem::create_directory(Path("here"));
    if (c.err) Jpeg("here/FOUND.JPG", 40, 30);
    else std::filesystem::create_directory(Path("here/FOUND.JPG"));
    Boxes().clear();
    view = ScriptedView{};
    LastPictureFile.clear();
    if (c.err) OsFailAtRead(1, c.err);
    EXPECT_FALSE(Show(Path("here/FOUND.JPG")));
    OsFailAtRead(0, 0);
    EXPECT_EQ(view.messages.empty() ? "" : view.messages.back(), "File cannot be read : " + Path("here/FOUND.JPG"));
    EXPECT_FALSE(view.imageShown);
    EXPECT_EQ(view.loads, 0);
    EXPECT_TRUE(LastPictureFile.empty()) << LastPictureFile;
  }
  // A missing one is still found in the pool.
  std::filesystem::remove_all(Path("here"));
  view = ScriptedView{};
  EXPECT_TRUE(Show(Path("here/FOUND.JPG")));
  EXPECT_EQ(LastPictureFile, Up(Path("pool") + "/FOUND.JPG"));
  PoolPath.clear();
  LastPictureFile.clear();
}

// ---- copies

class PictureCopies : public PictureTest {};

TEST_F(PictureCopies, CacheThumbnailResults) {
  Jpeg("photo.jpg", 1000, 500);
  Jpeg("square.jpg", 240, 200);
  Jpeg("tall.jpg", 300, 900);
  Bmp("drawing.bmp", 1000, 500);
  Bmp("line.bmp", 2000, 1);
  Jpeg("edge.jpg", 250, 250);
  WriteBytes(Path("cut.jpg"), std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 16});
  Jpeg("anim.gif", 500, 500);
  const std::string cache = Path("imgcache") + "/";
  const struct {
    std::string name;
    int32_t t;
    uint8_t result;
    std::string after;  // the variable afterwards
    const char *format; // identify's view of the copy, "" when none
  } cases[] = {
      {Path("photo.jpg"), 150, kThumbWritten, cache + "photo.jpg", "JPEG 150 75 100"},
      {Path("tall.jpg"), 150, kThumbWritten, cache + "tall.jpg", "JPEG 50 150 100"},
      {Path("drawing.bmp"), 150, kThumbWritten, cache + "drawing.bmp", "BMP3 150 75"},
      {Path("line.bmp"), 150, kThumbWritten, cache + "line.bmp", "BMP3 150 1"},
      {Path("square.jpg"), 150, kThumbSmallEnough, "", ""},
      {Path("edge.jpg"), 150, kThumbSmallEnough, "", ""},
      {Path("none.jpg"), 150, kThumbMissing, "", ""},
      {Path("anim.gif"), 150, kThumbNotBmpOrJpeg, Path("anim.gif"), ""},
      {Path("cut.jpg"), 150, kThumbUnreadable, Path("cut.jpg"), ""},
      {Path("nofolder/deeper/photo.jpg"), 150, kThumbNoCacheFolder, Path("nofolder/deeper/photo.jpg"), ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    EXPECT_EQ(CacheThumbnail(name, 255, c.t), c.result);
    EXPECT_EQ(name, c.after);
    if (*c.format) {
      const bool jpeg = std::string(c.format).rfind("JPEG", 0) == 0;
      EXPECT_EQ(Identify(jpeg ? "%m %w %h %Q" : "%m %w %h", name), c.format);
    }
  }
  // The copy of a bitmap reads back as a bitmap; the name is cut to the variable's length.
  vxgdi::Picture back;
  EXPECT_EQ(vxgdi::ReadPictureFile(cache + "drawing.bmp", back), 0);
  std::string name = Path("photo.jpg");
  EXPECT_EQ(CacheThumbnail(name, 10, 150), kThumbWritten);
  EXPECT_EQ(name, (cache + "photo.jpg").substr(0, 10));
}

TEST_F(PictureCopies, ResizePictureToJpegResults) {
  const std::string src = Jpeg("photo.jpg", 800, 600);
  const std::string bmp = Bmp("photo.bmp", 800, 600);
  WriteBytes(Path("cut.bmp"), std::vector<uint8_t>{'B', 'M', 1, 2, 3});
  const struct {
    const char *what;
    std::string source, target;
    int32_t w, h, p, q;
    uint8_t result;
    const char *format;  // identify: format, width, height, quality
  } cases[] = {
      {"percent 50", src, Path("half.jpg"), 0, 0, 50, 75, kResizeWritten, "JPEG 400 300 75"},
      {"width", src, Path("w.jpg"), 200, 0, 0, 90, kResizeWritten, "JPEG 200 150 90"},
      {"width wins over height", src, Path("wh.jpg"), 200, 10, 0, 90, kResizeWritten, "JPEG 200 150 90"},
      {"height", src, Path("h.jpg"), 0, 300, 0, 60, kResizeWritten, "JPEG 400 300 60"},
      {"bitmap source", bmp, Path("fromBmp.jpg"), 0, 0, 25, 80, kResizeWritten, "JPEG 200 150 80"},
      {"quality 0 kept at 1", src, Path("q0.jpg"), 0, 0, 10, 0, kResizeWritten, "JPEG 80 60 1"},
      {"quality 250 kept at 100", src, Path("q250.jpg"), 0, 0, 10, 250, kResizeWritten, "JPEG 80 60 100"},
      {"percent 100, no size", src, Path("x.jpg"), 0, 0, 100, 90, kResizeNoSize, ""},
      {"percent 0, no size", src, Path("x.jpg"), 0, 0, 0, 90, kResizeNoSize, ""},
      {"not BMP or JPEG", Path("a.gif"), Path("x.jpg"), 0, 0, 50, 90, kResizeNotBmpOrJpeg, ""},
      {"source missing", Path("none.jpg"), Path("x.jpg"), 0, 0, 50, 90, kResizeMissing, ""},
      {"wider than the picture", src, Path("x.jpg"), 801, 0, 0, 90, kResizeTooSmall, ""},
      {"higher than the picture", src, Path("x.jpg"), 0, 601, 0, 90, kResizeTooSmall, ""},
      {"no usable size", src, Path("x.jpg"), -5, 0, 0, 90, kResizeNoUsableSize, ""},
      {"no target", src, "", 0, 0, 50, 90, kResizeNoTarget, ""},
      {"target is the source", src, UpperCopy(src), 0, 0, 50, 90, kResizeSameFile, ""},
      {"same file by another path", src, Path("sub/../photo.jpg"), 0, 0, 50, 90, kResizeSameFile, ""},
      {"damaged source", Path("cut.bmp"), Path("x.jpg"), 0, 0, 50, 90, kResizeUnreadable, ""},
      {"target folder missing", src, Path("no/such/x.jpg"), 0, 0, 50, 90, kResizeWriteFailed, ""},
  };
  std::filesystem::create_directory(Path("sub"));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ResizePictureToJpeg(c.source, c.target, c.w, c.h, c.p, c.q), c.result);
    if (*c.format) {
      EXPECT_EQ(Identify("%m %w %h %Q", c.target), c.format);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Path("x.jpg")));
  // A size that rounds to nothing, and percent 1 on a tiny picture.
  Jpeg("tiny.jpg", 40, 30);
  EXPECT_EQ(ResizePictureToJpeg(Path("tiny.jpg"), Path("t.jpg"), 0, 0, 1, 90), kResizeNoUsableSize);
  EXPECT_EQ(ResizePictureToJpeg(src, Path("t.jpg"), 800, 0, 0, 90), kResizeWritten);  // same size is allowed
  vxgdi::Picture still;
  ASSERT_EQ(vxgdi::ReadPictureFile(src, still), 0);  // the source is untouched
  EXPECT_EQ(still.width, 800);
}

// djpeg decodes the copies; ImageMagick's own resize of the same picture looks the same.
TEST_F(PictureCopies, CopiesMatchImageMagick) {
  const std::string src = Path("ramp.png");
  RunTool({"/usr/bin/convert", "-size", "800x600", "gradient:red-blue", "(", "-size", "800x600", "radial-gradient:white-black",
       ")", "-compose", "multiply", "-composite", "-quality", "95", Path("ramp.jpg")});
  ASSERT_EQ(ResizePictureToJpeg(Path("ramp.jpg"), Path("half.jpg"), 0, 0, 50, 95), kResizeWritten);
  EXPECT_EQ(RunTool({"/usr/bin/djpeg", "-pnm", "-outfile", Path("half.ppm"), Path("half.jpg")}), "");
  EXPECT_EQ(Identify("%m %w %h", Path("half.ppm")), "PPM 400 300");
  RunTool({"/usr/bin/convert", Path("ramp.jpg"), "-resize", "50%", Path("im_half.png")});
  const double psnr = std::stod(RunTool({"/usr/bin/convert", Path("half.ppm"), Path("im_half.png"), "-metric", "PSNR",
                                     "-compare", "-format", "%[distortion]", "info:"}));
  EXPECT_GT(psnr, 35.0);

  // A thumbnail beside ImageMagick's -thumbnail of the same picture.
  std::string name = Path("ramp.jpg");
  ASSERT_EQ(CacheThumbnail(name, 255, 150), kThumbWritten);
  RunTool({"/usr/bin/convert", Path("ramp.jpg"), "-thumbnail", "150x112!", Path("im_thumb.png")});
  EXPECT_EQ(RunTool({"/usr/bin/djpeg", "-pnm", "-outfile", Path("thumb.ppm"), name}), "");
  EXPECT_EQ(Identify("%w %h", Path("thumb.ppm")), "150 112");
  const double psnr2 = std::stod(RunTool({"/usr/bin/convert", Path("thumb.ppm"), Path("im_thumb.png"), "-metric", "PSNR",
                                      "-compare", "-format", "%[distortion]", "info:"}));
  EXPECT_GT(psnr2, 30.0);
}

// A photograph: soft gradients, grain and a few steps of brightness (as the benchmarks'
// pictures); with hard, saturated stripes as well, the worst a reduced decode meets.
vxgdi::Picture Photo(int32_t w, int32_t h, bool stripes) {
  vxgdi::Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<size_t>(w) * h);
  uint32_t seed = 7;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const uint32_t grain = (seed >> 27) & 15;
      uint32_t r = (x * 200 / w + grain + (y / 97 % 2) * 30) & 255;
      uint32_t g = (y * 180 / h + grain + (x / 131 % 3) * 20) & 255;
      uint32_t b = ((x + y) * 150 / (w + h) + grain) & 255;
      if (stripes && (x / 37) % 5 == 0 && y > h / 2) r = 240, g = 10;
      if (stripes && (x * 3 + y) / 17 % 2) b = 200;
      p.pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  return p;
}

// Largest and mean difference of two pictures of one size, over every channel.
void Compare(const vxgdi::Picture &a, const vxgdi::Picture &b, int &largest, double &mean) {
  largest = 0;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int sh : {0, 8, 16}) {
      const int d = std::abs(static_cast<int>((a.pixels[i] >> sh) & 255) - static_cast<int>((b.pixels[i] >> sh) & 255));
      largest = std::max(largest, d);
      sum += d;
    }
  mean = sum / (3.0 * static_cast<double>(a.pixels.size()));
}

// Thumbnails and smaller copies come from a reduced decode of the JPEG now: their pixels stay
// within a few units of the copies made from the whole picture (scaled, then written at
// quality 100 as the copies are), more only along hard, saturated edges.
TEST_F(PictureCopies, ReducedDecodesKeepThePixels) {
  for (bool stripes : {false, true}) {
    const std::string src = Path(stripes ? "stripes.jpg" : "photo.jpg");
    ASSERT_EQ(vxgdi::WriteJpegFile(Photo(1600, 1200, stripes), 90, src), 0);
    vxgdi::Picture whole;
    ASSERT_EQ(vxgdi::ReadPictureFile(src, whole), 0);
    const struct {
      const char *what;
      int32_t w, h, p;  // 0, 0, 0: the album's thumbnail of 150
      int32_t outW, outH;
      int largest[2];  // photograph, with stripes
      double mean[2];
    } cases[] = {
        {"thumbnail (1/8)", 0, 0, 0, 150, 112, {8, 20}, {1.0, 2.0}},
        {"half (1/2, no stretch)", 0, 0, 50, 800, 600, {8, 20}, {1.0, 2.0}},
        {"30 % (1/2)", 0, 0, 30, 480, 360, {8, 20}, {1.0, 2.0}},
        {"width 300 (1/4)", 300, 0, 0, 300, 225, {8, 20}, {1.0, 2.0}},
        {"height 700 (whole)", 0, 700, 0, 933, 700, {0, 0}, {0.0, 0.0}},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (stripes ? ", stripes" : ", photograph"));
      std::string copy = Path("copy.jpg");
      if (c.outW == 150) {
        copy = src;
        ASSERT_EQ(CacheThumbnail(copy, 255, 150), kThumbWritten);
      } else {
        ASSERT_EQ(ResizePictureToJpeg(src, copy, c.w, c.h, c.p, 100), kResizeWritten);
      }
      vxgdi::Picture got, want, scaled;
      ASSERT_EQ(vxgdi::ReadPictureFile(copy, got), 0);
      ASSERT_EQ(got.width, c.outW);
      ASSERT_EQ(got.height, c.outH);
      // The copy as it was made from the whole picture: scaled, then written at quality 100.
      ASSERT_TRUE(StretchPicture(whole, c.outW, c.outH, scaled));
      std::vector<uint8_t> bytes;
      ASSERT_EQ(vxgdi::EncodeJpeg(scaled, 100, bytes), 0);
      ASSERT_EQ(vxgdi::DecodeJpeg(bytes.data(), bytes.size(), want), 0);
      int largest = 0;
      double mean = 0;
      Compare(got, want, largest, mean);
      EXPECT_LE(largest, c.largest[stripes]);
      EXPECT_LE(mean, c.mean[stripes]);
    }
  }
}

TEST(PictureStretch, AveragesAndEdges) {
  // Two by one halves to the mean; a 4x4 checker shrinks to grey.
  vxgdi::Picture p;
  p.width = 2;
  p.height = 1;
  p.pixels = {0xFF000000u, 0xFFFFFFFFu};
  vxgdi::Picture out;
  ASSERT_TRUE(StretchPicture(p, 1, 1, out));
  EXPECT_EQ(out.pixels[0], 0xFF808080u);
  vxgdi::Picture checker;
  checker.width = checker.height = 4;
  for (int i = 0; i < 16; ++i) checker.pixels.push_back(((i + i / 4) % 2) ? 0xFFFFFFFFu : 0xFF000000u);
  ASSERT_TRUE(StretchPicture(checker, 2, 2, out));
  for (uint32_t px : out.pixels) EXPECT_EQ(px, 0xFF808080u);
  // Enlarging keeps the corner colours; odd factors keep every pixel a mix of its area.
  ASSERT_TRUE(StretchPicture(p, 4, 2, out));
  EXPECT_EQ(out.pixels[0], 0xFF000000u);
  EXPECT_EQ(out.pixels[3], 0xFFFFFFFFu);
  const vxgdi::Picture ramp = Ramp(301, 203);
  ASSERT_TRUE(StretchPicture(ramp, 97, 31, out));
  EXPECT_EQ(out.width, 97);
  EXPECT_EQ(out.height, 31);
  EXPECT_EQ(out.pixels.size(), 97u * 31u);
  // No size, no picture.
  EXPECT_FALSE(StretchPicture(ramp, 0, 5, out));
  EXPECT_FALSE(StretchPicture(vxgdi::Picture{}, 5, 5, out));
}

}  // namespace
