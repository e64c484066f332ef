// The figure composer without its window: the settings table, the figure file reader, the
// target names and the figure page it records.
#include "charts/PFig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "charts/ChartLineError.h"
#include "charts/HGrafikLib1.h"
#include "common/vx_tmpdir.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using namespace vxgdi;

namespace {

class FigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedFigure_ = Figure;
    savedUserData_ = UserDataDir;
    ResetAllPageSettings();
    ResetChartRun();
    FigureInitialValues();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    UserDataDir = dir_.Path();
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    Figure = savedFigure_;
    UserDataDir = savedUserData_;
    ResetChartRun();
  }
  void Write(const std::string &name, const std::string &body) {
    std::ofstream(dir_.Path(name), std::ios::binary) << body;
  }
  // A plain picture of w x h pixels in one colour.
  void Picture(const std::string &name, int w, int h, uint32_t argb = 0xFF808080) {
    vxgdi::Picture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(static_cast<size_t>(w) * h, argb);
    ASSERT_EQ(WriteBmpFile(p, dir_.Path(name)), 0);
  }
  FigureComposer &Read(const std::string &body, int32_t expect = 0) {
    Write("F.MVQ", body);
    m_.sourceFile = dir_.Path("F.MVQ");
    EXPECT_EQ(m_.ReadFigureFile(), expect) << body;
    return m_;
  }
  int32_t TopError() { return ErrorSlot(1).id; }
  std::vector<std::string> ErrorIds() {
    std::vector<std::string> ids;
    for (int s = 1; s <= kErrorStackSlots && ErrorSlot(s).id != 0; ++s)
      ids.push_back(IntStr(ErrorSlot(s).id) + "/" + IntStr(ErrorSlot(s).passedOnId) + "/" + ErrorSlot(s).extra);
    return ids;
  }
  ChartPageSettings savedPage_;
  FigureSettings savedFigure_;
  std::string savedUserData_;
  VxTempDir dir_{"pfig"};
  FigureComposer m_;
};

TEST_F(FigureTest, SetParamCases) {
  struct Case {
    int row;
    const char *value;
    int32_t result;
    const char *readBack;
  } cases[] = {
      {2, "0.25", 0, "0.25"},        // FrameThick as read
      {4, "4.7", 0, "4"},            // BarHeight: integer part
      {1, "50,9", 0, "50"},          // FrameSize, comma decimal
      {3, "12.5", 0, "12.5"},        // BarWidth as read
      {14, "-2.7", 0, "-2"},         // truncated, not rounded
      {13, "1", 0, "1"},             // BoxLeft
      {13, "0", 0, "0"},
      {15, "3", 0, "3"},             // BMP
      {15, "5", 0, "2"},             // anything else is JPG
      {15, "0", 0, "2"},
      {16, "55", 0, "55"},
      {8, "$FF", 78040301, "10"},    // no hexadecimal here
      {8, "Default", 78040301, "10"},
      {8, "default", 0, "10"},
      {0, "80", 78040401, "83"},
      {17, "1", 78040201, nullptr},
      {-1, "1", 78040101, nullptr},
  };
  for (const Case &c : cases) {
    FigureInitialValues();
    ClearErrorStack();
    EXPECT_EQ(FigureSetParam(c.row, c.value), c.result) << c.row << " " << c.value;
    if (!c.readBack) continue;
    std::string text;
    EXPECT_EQ(FigureParams().GetParam(c.row, text), 0);
    EXPECT_EQ(text, c.readBack) << c.row << " " << c.value;
  }
  std::string text;
  EXPECT_EQ(FigureParams().GetParam(17, text), 78050201);
  EXPECT_EQ(FigureParams().Count(), kFigureParamCount);
}

TEST_F(FigureTest, ConfigurationFiles) {
  // No ID section: read with the table's unit.
  Write("A.CFG", "[Block 2]\r\nFrameSize=60\r\nBarHeight=4.7\r\n[Block 1]\r\nJpg=7\r\n");
  std::string name = "A.CFG";
  EXPECT_TRUE(FigureParams().ReadCFGFile(name));
  EXPECT_EQ(Figure.frameSize, 60);
  EXPECT_EQ(Figure.barHeight, 4);
  EXPECT_EQ(PageSettings.fileFormat, 2);
  // Another unit: nothing taken.
  Write("B.CFG", "[ID]\r\nUnit-ID=80\r\n[Block 2]\r\nFrameSize=30\r\n");
  name = "B.CFG";
  EXPECT_FALSE(FigureParams().ReadCFGFile(name));
  EXPECT_EQ(Figure.frameSize, 60);
  // A missing file is not made by reading.
  name = "NONE.CFG";
  EXPECT_FALSE(FigureParams().ReadCFGFile(name));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("NONE.CFG")));
  // Written and read back by an outside reader.
  Figure.frameThick = 0.25;
  ASSERT_TRUE(FigureParams().WriteCFGFile("W.CFG"));
  std::ifstream in(dir_.Path("W.CFG"));
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(all.find("FrameThick=0.25"), std::string::npos) << all;
  EXPECT_NE(all.find("Unit-ID=83"), std::string::npos) << all;
}

TEST_F(FigureTest, ReadsImagesWithTheirFrameSizes) {
  Read(";comment\tx\nno tab line\nS\t50\nQ\ta.jpg\n1\tten chars and more\n4\tBC\n2\t12.5\nZ\tout1\n"
       "S\t0\nQ\tb.jpg\n3\t7\n");
  ASSERT_EQ(m_.count, 2);
  EXPECT_EQ(m_.images[0].frameSize, 50);
  EXPECT_EQ(m_.images[0].label, "ten chars ");
  EXPECT_EQ(m_.images[0].letter, 'B');
  EXPECT_EQ(m_.images[0].barWidth, 12.5);
  EXPECT_EQ(m_.images[0].output, "out1");
  EXPECT_EQ(m_.images[1].frameSize, 0);
  EXPECT_EQ(m_.images[1].key3, 7);
  EXPECT_EQ(m_.current, 1);
  EXPECT_EQ(Figure.barWidth, 12.5);
  // Before any S line: the setting's frame size.
  Read("Q\tc.jpg\n");
  EXPECT_EQ(m_.images[0].frameSize, 75);
}

TEST_F(FigureTest, SettingKeys) {
  Read("F\t0.5\nA\t5.9\nD\t7\nE\t8\nB\tCourier\nC\t12\nG\tTimes\nH\t14\nQ\ta.jpg\n");
  EXPECT_EQ(Figure.frameThick, 0.5);
  EXPECT_EQ(Figure.barHeight, 5);
  EXPECT_EQ(Figure.boxWidth, 7);
  EXPECT_EQ(Figure.boxHeight, 8);
  EXPECT_EQ(Figure.textBarFont, "Courier");
  EXPECT_EQ(Figure.textBarPt, 12);
  EXPECT_EQ(Figure.textBoxFont, "Times");
  EXPECT_EQ(Figure.textBoxPt, 14);
}

TEST_F(FigureTest, ReadingErrors) {
  struct Case {
    const char *body;
    int32_t id;
    int32_t lineNo;
    const char *line;  // the bad line, named in the error's text
  } cases[] = {
      {"S\tx\n", kFigFrameSize, 1, "S\tx"},      {"F\tx\n", kFigFrameThick, 1, "F\tx"},
      {"A\tx\n", kFigBarHeight, 1, "A\tx"},      {"C\tx\n", kFigBarFontSize, 1, "C\tx"},
      {"D\tx\n", kFigBoxWidth, 1, "D\tx"},       {"E\tx\n", kFigBoxHeight, 1, "E\tx"},
      {"H\tz\n", kFigBoxFontSize, 1, "H\tz"},    {"Q\ta\n2\tx\n", kFigBarWidth, 2, "2\tx"},
      {"Q\ta\n3\tx\n", kFigKey3, 2, "3\tx"},     {"K\t1\n", kFigUnknownKey, 1, "K\t1"},
      {"\tempty key\n", kFigUnknownKey, 1, "\tempty key"}, {"Z\tout\nQ\ta\n", kFigNoImageYet, 1, "Z\tout"},
      {"1\tlabel\n", kFigNoImageYet, 1, "1\tlabel"}, {"4\tA\n", kFigNoImageYet, 1, "4\tA"},
  };
  for (const Case &c : cases) {
    ClearErrorStack();
    Read(c.body, c.id);
    const std::string extra = ChartLineErrorText(30, c.lineNo, c.line);
    bool found = false;
    for (int s = 1; s <= kErrorStackSlots && ErrorSlot(s).id != 0; ++s)
      if ((ErrorSlot(s).id == c.id || ErrorSlot(s).passedOnId == c.id) && ErrorSlot(s).extra == extra) found = true;
    EXPECT_TRUE(found) << c.body << " " << testing::PrintToString(ErrorIds());
  }
  // The lines after an error are not read.
  Read("Q\ta\nS\tbad\nQ\tb\n", kFigFrameSize);
  EXPECT_EQ(m_.count, 1);
  // A missing file.
  m_.sourceFile = dir_.Path("NONE.MVQ");
  EXPECT_EQ(m_.ReadFigureFile(), kFigOpen);
}

TEST_F(FigureTest, AtMost1024Images) {
  std::string body;
  for (int i = 0; i < kFigureMaxImages; ++i) body += "Q\tp" + IntStr(i) + ".jpg\n";
  Read(body);
  EXPECT_EQ(m_.count, kFigureMaxImages);
  ClearErrorStack();
  Read(body + "Q\tone.too.many\n", kFigTooManyImages);
  EXPECT_EQ(TopError(), kFigTooManyImages);
  EXPECT_EQ(m_.count, kFigureMaxImages);
}

TEST_F(FigureTest, RereadingClearsEveryEntry) {
  Read("Q\ta.jpg\n1\tlabel\n4\tA\nZ\tout\n2\t5\n");
  Read("Q\tb.jpg\n");
  EXPECT_EQ(m_.images[0].picture, "b.jpg");
  EXPECT_EQ(m_.images[0].label, "");
  EXPECT_EQ(m_.images[0].letter, '\0');
  EXPECT_EQ(m_.images[0].output, "");
}

TEST_F(FigureTest, TargetNames) {
  const std::string x = dir_.Path("X");
  Read("Q\ta.jpg\nZ\t" + x + "\n");
  EXPECT_EQ(ChartFiles.targetFile, x + ".JPG");
  Write("X.JPG", "x");
  m_.SelectImage(1);
  EXPECT_EQ(ChartFiles.targetFile, x + "_.JPG");
  PageSettings.fileFormat = 3;
  m_.SelectImage(1);
  EXPECT_EQ(ChartFiles.targetFile, x + ".BMP");
  // Without a Z line the picture's name, kept apart from the picture itself.
  PageSettings.fileFormat = 2;
  Picture("P.JPG", 4, 4);
  Read("Q\t" + dir_.Path("P.JPG") + "\n");
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("P_.JPG"));
}

// The records of one drawn figure.
struct Drawn {
  FigureDrawing d;
  std::vector<const RecRectangle *> rects;
  std::vector<const RecText *> texts;
  std::vector<const RecPen *> pens;
  const RecPolyline *frame = nullptr;
  const RecPicture *picture = nullptr;
  void Collect() {
    for (const Record &r : d.page->records) {
      if (auto p = std::get_if<RecRectangle>(&r)) rects.push_back(p);
      if (auto p = std::get_if<RecText>(&r)) texts.push_back(p);
      if (auto p = std::get_if<RecPen>(&r)) pens.push_back(p);
      if (auto p = std::get_if<RecPolyline>(&r)) frame = p;
      if (auto p = std::get_if<RecPicture>(&r)) picture = p;
    }
  }
};

TEST_F(FigureTest, GeometryOfAScaledFigure) {
  Picture("a.bmp", 40, 30);
  for (bool boxLeft : {false, true}) {
    Figure.boxLeft = boxLeft;
    Figure.textBarPt = 4;  // the label fits the bar
    Read("S\t50\nQ\ta.bmp\n4\tA\n1\t1 mm\n2\t10\n");
    Drawn dr;
    ASSERT_EQ(m_.DrawFigure(500, 500, dr.d), 0);
    ASSERT_TRUE(dr.d.page);
    dr.Collect();
    EXPECT_EQ(dr.d.page->width, 500);
    EXPECT_EQ(dr.d.page->height, 500);
    EXPECT_EQ(dr.d.outWidth, 500);
    ASSERT_TRUE(dr.picture);
    EXPECT_EQ(dr.picture->r, (Rect{0, 0, 500, 500}));
    ASSERT_EQ(dr.rects.size(), 2u);
    // Box 4 x 6 mm in the corner, bar 10 mm x 4 mm 2 mm off the edges.
    if (boxLeft) {
      EXPECT_EQ(dr.rects[0]->r, (Rect{0, 440, 40, 500}));
      EXPECT_EQ(dr.rects[1]->r, (Rect{500 - 20 - 100, 500 - 40 - 20, 480, 480}));
    } else {
      EXPECT_EQ(dr.rects[0]->r, (Rect{460, 440, 500, 500}));
      EXPECT_EQ(dr.rects[1]->r, (Rect{20, 440, 120, 480}));
    }
    // Frame 0.3 mm: pen 3, inset by 1.
    ASSERT_TRUE(dr.frame);
    EXPECT_EQ(dr.frame->points.front(), (Point{1, 1}));
    EXPECT_EQ(dr.frame->points[2], (Point{499, 499}));
    // The letter centred in its box, the label centred in the bar.
    ASSERT_EQ(dr.texts.size(), 2u);
    const Rect box = dr.rects[0]->r, bar = dr.rects[1]->r;
    EXPECT_EQ(dr.texts[0]->text, "A");
    const int letterMid = dr.texts[0]->p.x + [&] { int w = 0; for (int a : dr.texts[0]->advances) w += a; return w; }() / 2;
    EXPECT_NEAR(letterMid, (box.left + box.right) / 2, 4);
    EXPECT_GE(dr.texts[0]->p.y, box.top);
    EXPECT_EQ(dr.texts[1]->text, "1 mm");
    int lw = 0;
    for (int a : dr.texts[1]->advances) lw += a;
    EXPECT_NEAR(dr.texts[1]->p.x + lw / 2, (bar.left + bar.right) / 2, 4);
  }
  EXPECT_EQ(FigureComposer::PreviewText(500, 50).substr(FigureComposer::PreviewText(500, 50).find(' ')),
            " 500 px (254 dpi)");
}

TEST_F(FigureTest, ThinFrameAndNoExtras) {
  Picture("a.bmp", 20, 20);
  Figure.frameThick = 0.25;
  Figure.boxWidth = 0;
  Read("S\t40\nQ\ta.bmp\n4\tA\n");
  Drawn dr;
  ASSERT_EQ(m_.DrawFigure(300, 300, dr.d), 0);
  dr.Collect();
  bool pen2 = false;
  for (auto *p : dr.pens) pen2 |= p->pen.width == 2;
  EXPECT_TRUE(pen2);
  EXPECT_EQ(dr.rects.size(), 1u);  // the bar, no box
  EXPECT_TRUE(dr.texts.empty());
}

TEST_F(FigureTest, UnscaledPicturesKeepTheirAspect) {
  Picture("land.bmp", 60, 30);
  Picture("port.bmp", 30, 60);
  Read("S\t0\nQ\tland.bmp\n4\tA\n1\tlabel\nQ\tport.bmp\n");
  Drawn land;
  ASSERT_EQ(m_.DrawFigure(400, 400, land.d), 0);
  land.Collect();
  EXPECT_FALSE(land.d.scaled);
  EXPECT_EQ(land.d.side, 100);
  EXPECT_EQ(land.d.page->width, 1000);
  EXPECT_EQ(land.d.page->height, 500);
  EXPECT_EQ(land.d.outWidth, 400);
  EXPECT_EQ(land.d.outHeight, 200);
  EXPECT_TRUE(land.rects.empty());
  EXPECT_TRUE(land.texts.empty());
  ASSERT_TRUE(land.frame);
  EXPECT_EQ(land.frame->points[2], (Point{999, 499}));
  m_.SelectImage(2);
  Drawn port;
  ASSERT_EQ(m_.DrawFigure(400, 400, port.d), 0);
  EXPECT_EQ(port.d.page->width, 500);
  EXPECT_EQ(port.d.page->height, 1000);
  EXPECT_EQ(port.d.outWidth, 200);
  EXPECT_EQ(port.d.outHeight, 400);
}

// A JPEG is read only as large as the written figure needs it, and again when a larger
// preview asks for more; the aspect comes from the picture's own size.
TEST_F(FigureTest, JpegReadAsLargeAsTheFigure) {
  vxgdi::Picture p;
  p.width = 1601;  // an eighth is 201 x 151, not quite 4:3
  p.height = 1201;
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0xFF406080);
  ASSERT_EQ(WriteJpegFile(p, 90, dir_.Path("photo.jpg")), 0);
  Read("S\t0\nQ\tphoto.jpg\nQ\tphoto.jpg\n");
  const struct {
    int preview;
    int32_t w, h;  // the picture in the page
    int outW, outH;
  } cases[] = {{200, 201, 151, 200, 150}, {100, 201, 151, 100, 75}, {390, 401, 301, 390, 292}, {900, 1601, 1201, 900, 675}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.preview);
    Drawn dr;
    ASSERT_EQ(m_.DrawFigure(c.preview, c.preview, dr.d), 0);
    dr.Collect();
    ASSERT_TRUE(dr.picture);
    EXPECT_EQ(dr.picture->picture->width, c.w);
    EXPECT_EQ(dr.picture->picture->height, c.h);
    EXPECT_EQ(dr.d.outWidth, c.outW);
    EXPECT_EQ(dr.d.outHeight, c.outH);
    EXPECT_EQ(dr.d.page->height, 750);  // 1000 x 1201 / 1601
  }
  // A scaled figure fills its square: the picture must cover the whole side.
  Read("S\t50\nQ\tphoto.jpg\n");
  Drawn sq;
  ASSERT_EQ(m_.DrawFigure(300, 300, sq.d), 0);
  sq.Collect();
  ASSERT_TRUE(sq.picture);
  EXPECT_EQ(sq.picture->picture->width, 401);
  EXPECT_EQ(sq.picture->picture->height, 301);
}

TEST_F(FigureTest, PictureFiles) {
  // Cannot be opened: an error with the name, nothing drawn.
  Read("Q\tmissing.jpg\n");
  FigureDrawing d;
  EXPECT_EQ(m_.DrawFigure(100, 100, d), kFigPictureOpen);
  EXPECT_FALSE(d.page);
  EXPECT_EQ(ErrorSlot(1).passedOnId, kFigPictureOpen);
  EXPECT_EQ(ErrorSlot(1).extra, "missing.jpg");
  // No picture inside, or one of a kind not read: the figure without it and a warning
  // naming the file, once for the image.
  std::string odd(58, '\0');  // 1 x 1 at 7 bits a pixel
  odd[0] = 'B', odd[1] = 'M', odd[14] = 40, odd[18] = 1, odd[22] = 1, odd[26] = 1, odd[28] = 7;
  Write("junk.jpg", "no picture at all");
  Write("odd.bmp", odd);
  for (const char *name : {"junk.jpg", "odd.bmp"}) {
    SCOPED_TRACE(name);
    ClearErrorStack();
    Read(std::string("Q\t") + name + "\n");
    EXPECT_EQ(m_.DrawFigure(100, 100, d), 0);
    ASSERT_TRUE(d.page);
    EXPECT_EQ(d.page->Count<RecPicture>(), 0u);
    EXPECT_EQ(ErrorSlot(1).id, kFigPictureUnread);
    EXPECT_EQ(ErrorSlot(1).extra, name);
    std::string text, extra;
    bool warning = false;
    ASSERT_TRUE(GetErrorCause(text, extra, warning));
    EXPECT_TRUE(warning);
    ClearErrorStack();
    EXPECT_EQ(m_.DrawFigure(100, 100, d), 0);
    EXPECT_EQ(ErrorSlot(1).id, 0);
  }
  // Huge sizes stay inside the page's integers.
  Picture("a.bmp", 4, 4);
  Read("S\t1e300\nQ\ta.bmp\n2\t1e300\n");
  EXPECT_EQ(m_.DrawFigure(100, 100, d), 0);
  EXPECT_EQ(d.page->width, 100000);
}

}  // namespace
