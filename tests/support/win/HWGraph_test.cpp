// Pictures in an image box of a window (offscreen): the aspect, the labels, the message
// label, the size question through the option dialog and the picture error box.
#include "support/win/HWGraph.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "platform/gdi/VxCanvas.h"
#include "platform/gdi/VxMetafile.h"
#include "platform/qt/VxText.h"
#include "support/HWGraph_test_util.h"
#include "support/win/HWhooks.h"
#include "win_test_util.h"

namespace {

using namespace pictest;

// The image and the three labels are children of one panel, so the geometry checks and the pixels
// of a grab share the panel's coordinates. Qt deletes the children with the panel; the raw
// pointers only borrow them.
class PictureBox : public PictureTest {
 protected:
  void SetUp() override {
    // The image starts at 50 x 50, a size no test expects afterwards, so 200 x 150 can only come
    // from the picture code. The white fill gives the pixel checks a known colour outside the
    // picture.
    PictureTest::SetUp();
    StartValues();
    panel.setObjectName("Panel");
    panel.setAutoFillBackground(true);
    QPalette pal = panel.palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel.setPalette(pal);
    panel.resize(400, 300);
    image = new TImage(&panel);
    image->setGeometry(20, 20, 50, 50);
    message = new QLabel(&panel);
    message->resize(100, 24);
    sizeLabel = new QLabel(&panel);
    caption = new QLabel(&panel);
    caption->setGeometry(0, 240, 100, 24);
    message->hide();
    sizeLabel->hide();
    caption->hide();
    panel.show();
  }
  void TearDown() override {
    // The hooks are taken out for every test, though only the size question installs them, so that
    // none stays behind for the next test.
    RemoveWindowHooks();
    PictureTest::TearDown();
  }
  // The picture has to fit a box of 200 x 200 in all tests; the file, the dpi and the text are
  // what changes. With the defaults the text is empty and the dpi is 0.
  bool Show(const std::string &file, int32_t dpi = 0, const std::string &text = "") {
    return ShowPictureFile(200, 200, file, image, &panel, message, text, sizeLabel, dpi, caption);
  }
  QWidget panel;
  TImage *image = nullptr;
  QLabel *message = nullptr, *sizeLabel = nullptr, *caption = nullptr;
};

// The limits are wide because JPEG does not keep pure colours exactly: a red of 254, 0, 0 still
// has to count.
bool Reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool Bluish(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }
bool White(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }

TEST_F(PictureBox, JpegWithSizeLabelAndCaption) {
  const std::string file = Path("halves.jpg");
  // The two 200 x 300 halves are joined side by side to 400 x 300. Fitted into 200 x 200 the width
  // decides: factor 0.5 gives 200 x 150, with the colour change at x = 100.
  RunTool({"/usr/bin/convert", "-size", "200x300", "xc:red", "-size", "200x300", "xc:blue", "+append", "-quality", "95",
           file});
  const int64_t bytes = static_cast<int64_t>(std::filesystem::file_size(file));
  ASSERT_TRUE(Show(file, 96, "Two halves"));
  QApplication::processEvents();
  EXPECT_TRUE(image->isVisible());
  EXPECT_EQ(image->geometry(), QRect(20, 20, 200, 150));
  EXPECT_EQ(image->toolTip(), "Two halves");
  // The size in cm is pixels / dpi * 2.54: 400 / 96 * 2.54 = 10.58, shown as 10.6, and 300 / 96 *
  // 2.54 = 7.94, shown as 7.9. The KB come from the real file size, since the encoder decides how
  // many bytes it writes.
  const std::string label = "x=400 y=300 (" + RealStr(bytes / 1024.0, 0, 1) + " KB)\n10.6 x 7.9 cm (96dpi)";
  EXPECT_EQ(GetText(sizeLabel), label);
  EXPECT_TRUE(sizeLabel->isVisible());
  EXPECT_EQ(sizeLabel->pos(), QPoint(20, 20));
  EXPECT_TRUE(caption->isVisible());
  // The caption lies 5 pixels inside the picture on both sides: x = 20 + 5 and width = 200 - 10.
  // Its y and height stay as SetUp placed them.
  EXPECT_EQ(caption->geometry(), QRect(25, 240, 190, 24));
  EXPECT_EQ(GetText(caption), "Two halves");
  EXPECT_FALSE(message->isVisible());
  EXPECT_EQ(LastPictureSize, "'x=400 y=300'");

  // The screenshot: the picture fills 200 x 150 with its halves, white below; the size
  // label's text darkens the top left.
  wintest::SaveShot(&panel, "TImage_jpeg");
  const QImage shot = panel.grab().toImage();
  // The image begins at 20, 20 in the panel, so each point is that offset plus a place in the
  // picture: x = 50 is in the left half, 150 in the right.
  EXPECT_TRUE(Reddish(shot.pixel(20 + 50, 20 + 120)));
  EXPECT_TRUE(Bluish(shot.pixel(20 + 150, 20 + 120)));
  // Close to the lower right corner of 200 x 150, to show that the picture fills its whole
  // rectangle; the next point is 3 pixels below the lower edge and must be white.
  EXPECT_TRUE(Bluish(shot.pixel(20 + 195, 20 + 147)));
  EXPECT_TRUE(White(shot.pixel(20 + 50, 20 + 153)));
  EXPECT_TRUE(White(shot.pixel(20 + 150, 20 + 175)));
  int dark = 0;
  const QRect labelArea = sizeLabel->geometry();
  for (int y = labelArea.top(); y <= labelArea.bottom(); ++y)
    for (int x = labelArea.left(); x <= labelArea.right(); ++x) dark += qGray(shot.pixel(x, y)) < 60 ? 1 : 0;
  EXPECT_GT(dark, 20);
  // Two line heights less 4 pixels of tolerance: a label that had lost its line break would be too
  // low.
  EXPECT_GT(labelArea.height(), 2 * QFontMetrics(sizeLabel->font()).height() - 4);  // two lines
}

TEST_F(PictureBox, RefusedAndDamagedFiles) {
  const std::string emf = Path("chart.emf");
  // The file exists but its 300 equal bytes are no picture, so the refusal comes as text in the
  // message label.
  WriteBytes(emf, std::vector<uint8_t>(300, 1));
  EXPECT_FALSE(Show(emf));
  EXPECT_FALSE(image->isVisible());
  EXPECT_TRUE(message->isVisible());
  EXPECT_EQ(GetText(message), "File not found or not usable : " + emf);
  // The message is inset by 10 pixels from the image's corner and is 20 narrower than the image.
  // The width is measured on the image as it is now.
  EXPECT_EQ(message->geometry(), QRect(30, 30, image->width() - 20, 24));
  wintest::SaveShot(&panel, "TImage_refused");

  auto bytes = ReadBytes(std::string(VX_FIXTURES) + "/pictures/progressive.jpg");
  // The first half keeps the start of the JPEG intact, so the file looks like a picture and fails
  // only on loading. That is reported in a box, and the message label stays hidden.
  bytes.resize(bytes.size() / 2);
  WriteBytes(Path("cut.jpg"), bytes);
  EXPECT_FALSE(Show(Path("cut.jpg")));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Picture error|The picture cannot be loaded: " + Path("cut.jpg"));
  EXPECT_FALSE(image->isVisible());
  EXPECT_FALSE(message->isVisible());
}

TEST_F(PictureBox, SizeQuestionThroughTheOptionDialog) {
  InstallWindowHooks();
  // Set after the hooks are installed, so that RecordBox is the one that stays in place.
  MsgBoxHook = &RecordBox;
  const auto head = ReadBytes(Jpeg("head.jpg", 64, 48));
  const std::string big = Path("big.jpg");
  WriteBytes(big, head);
  // Lengthening the small JPEG gives a file one byte over 25 MB without encoding a large picture.
  // It is above the limit of 20 that the dialog offers and below the 30 typed there, so it is
  // shown after the answer.
  std::filesystem::resize_file(big, 25 * 1048576 + 1);
  // The answer has to be set up before Show, which does not return until the modal dialog is
  // closed.
  wintest::ModalAnswer a("TMoreOpt", [](QWidget *w) {
    auto *edit = w->findChild<QLineEdit *>("Edit1");
    EXPECT_EQ(edit->text(), "20");
    EXPECT_EQ(GetText(w->findChild<QLabel *>("Label1")), MsgText(kMsgPictureLimitAsk));
    auto *stop = w->findChild<QCheckBox *>("CheckBox2");
    EXPECT_TRUE(stop->isVisible());
    edit->setText("30");
    stop->setChecked(true);
    wintest::SaveShot(w, "TImage_limit_question");
    w->findChild<QPushButton *>("BtOK")->click();
  });
  EXPECT_TRUE(Show(big));
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(ShowMaxGraphMB, 30);
  EXPECT_FALSE(GraphSizeRequest);
  // The 64 x 48 picture is enlarged to the box: 200 / 64 = 3.125, and 48 * 3.125 = 150.
  EXPECT_EQ(image->geometry().size(), QSize(200, 150));
}

TEST_F(PictureBox, MetafileShownWithItsAspect) {
  // A page of 100 x 75 mm, red left and blue right, written by the metafile writer.
  vxgdi::Page page{1000, 750, 10000, 7500, {}};
  vxgdi::Canvas canvas(page);
  canvas.brush = vxgdi::Brush{vxgdi::Rgb(255, 0, 0), vxgdi::BrushStyle::Solid};
  // Rectangles are in page units, 1000 across and 750 down, so x = 500 divides the page in the
  // middle.
  canvas.FillRect({0, 0, 500, 750});
  canvas.brush = vxgdi::Brush{vxgdi::Rgb(0, 0, 255), vxgdi::BrushStyle::Solid};
  canvas.FillRect({500, 0, 1000, 750});
  const std::string file = Path("halves.wmf");
  ASSERT_EQ(vxgdi::WritePlaceableWmf(page, file), 0);
  // libwmf reads it as a picture too.
  EXPECT_NE(RunTool({"/usr/bin/wmf2svg", file}).find("<svg"), std::string::npos);

  ASSERT_TRUE(Show(file));
  QApplication::processEvents();
  EXPECT_TRUE(image->isVisible());
  EXPECT_EQ(image->geometry(), QRect(20, 20, 200, 150));
  // The size in pixels follows from the millimetres at 96 dpi: 100 / 25.4 * 96 = 377.95 gives 378,
  // and 75 / 25.4 * 96 = 283.46 gives 283.
  EXPECT_EQ(LastPictureSize, "'x=378 y=283'");
  wintest::SaveShot(&panel, "TImage_wmf");
  const QImage shot = panel.grab().toImage();
  EXPECT_TRUE(Reddish(shot.pixel(20 + 50, 20 + 120)));
  EXPECT_TRUE(Bluish(shot.pixel(20 + 150, 20 + 120)));
  EXPECT_TRUE(White(shot.pixel(20 + 50, 20 + 160)));
}

}  // namespace
