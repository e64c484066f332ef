// The image album under the offscreen platform: the grid with captions, ticks, the enlarged
// picture, the thumbnail cache read back by ImageMagick, and the album a form opens.
#include "forms/HDForm6_testutil.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/win/win_drive.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "common/vx_tmpdir.h"
#include "forms/win/HDForm6.h"
#include "forms/win/form_shots.h"
#include "forms/win/HWAlbum3.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSReg1.h"
#include "support/HSstr1_test_run.h"

namespace {

namespace fs = std::filesystem;

std::string RunTool(const std::vector<std::string> &args) {
  std::string out;
  EXPECT_EQ(RunProgram(args, out), 0) << args[0] << " is needed (scripts/setup.sh test)";
  return out;
}

// A JPEG of one colour made by ImageMagick.
std::string MakeJpeg(const VxTempDir &dir, const std::string &name, int w, int h, const std::string &colour) {
  const std::string file = dir.Path(name);
  RunTool({"/usr/bin/convert", "-size", std::to_string(w) + "x" + std::to_string(h), "xc:" + colour, file});
  return file;
}

bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 20 && std::abs(a.green() - b.green()) < 20 && std::abs(a.blue() - b.blue()) < 20;
}

class AlbumWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    keepMemory_ = AlbumMemory;
    keepMess_ = AlbumCacheMess;
    keepAlbumHook_ = FormAlbumHook;
    AlbumMemory = 512;
    AlbumCacheMess = false;
    LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", 0, 'E');
  }
  void TearDown() override {
    ClearMessageTable();
    AlbumMemory = keepMemory_;
    AlbumCacheMess = keepMess_;
    FormAlbumHook = keepAlbumHook_;
  }
  // Runs check while the album is shown modally, then closes it.
  static void WhileShown(TAlbum &a, std::function<void()> check) {
    QTimer::singleShot(0, &a, [&a, check] {
      check();
      if (a.isVisible()) a.Close();
    });
  }

  VxTempDir dir_{"album"};
  int32_t keepMemory_ = 512;
  bool keepMess_ = false;
  decltype(FormAlbumHook) keepAlbumHook_ = nullptr;
};

TEST_F(AlbumWindow, SevenPicturesInTwoRowsOfFourWithCaptions) {
  const std::string red = MakeJpeg(dir_, "red.jpg", 400, 300, "#ff0000");
  TAlbum a(nullptr);
  a.content.title = "Seven";
  for (int i = 0; i < 7; ++i) AddAlbumImage(&a, red, "Picture " + std::to_string(i + 1));
  AddAlbumImage(&a, dir_.Path("missing.jpg"), "gone");  // not counted
  ASSERT_EQ(a.content.pictures.size(), 7u);
  ASSERT_TRUE(a.Build());
  a.show();
  QApplication::processEvents();
  EXPECT_EQ(a.Plan().grid, (AlbumGridShape{2, 4}));
  EXPECT_EQ(a.height(), 960);  // 80 % of 1200
  for (int i = 0; i < 7; ++i) {
    ASSERT_NE(a.Thumbnail(i), nullptr);
    EXPECT_EQ(a.Thumbnail(i)->x(), (i % 4) * (277 + 38) + 19) << i;
    EXPECT_EQ(a.Thumbnail(i)->y(), (i / 4) * (277 + 38) + 48) << i;
    EXPECT_EQ(a.Thumbnail(i)->height(), 208) << i;  // 300 x 277 / 400
    EXPECT_TRUE(a.Caption(i)->isVisible());
    EXPECT_EQ(GetText(a.Caption(i)), "Picture " + std::to_string(i + 1));
    EXPECT_EQ(a.Tick(i), nullptr);
  }
  // The window ends beside the grid.
  EXPECT_EQ(a.width(), 3 * 315 + 19 + 277 + 38 + 100);
  const QImage shot = a.grab().toImage();
  EXPECT_TRUE(shot.save(FormShots() + "/album-seven.png"));
  const QPoint inPicture = a.Thumbnail(5)->geometry().center();
  EXPECT_TRUE(Near(shot.pixelColor(inPicture), QColor(255, 0, 0))) << shot.pixelColor(inPicture).name().toStdString();
  EXPECT_TRUE(Near(shot.pixelColor(5, 900), QColor(0xD6, 0xFF, 0xDE)));  // the panel colour
  EXPECT_TRUE(Near(shot.pixelColor(19 + 277 + 19, 100), QColor(0xD6, 0xFF, 0xDE)));  // between two cells
  EXPECT_TRUE(a.Label2->isHidden());
}

TEST_F(AlbumWindow, ChoiceModeTicksChooseAPicture) {
  const std::string blue = MakeJpeg(dir_, "blue.jpg", 300, 300, "#0000ff");
  TAlbum a(nullptr);
  a.content.choiceMode = true;
  for (int i = 0; i < 3; ++i) AddAlbumImage(&a, blue, "B" + std::to_string(i + 1));
  int32_t result = -1;
  WhileShown(a, [&a] {
    ASSERT_NE(a.Tick(1), nullptr);
    EXPECT_TRUE(a.Tick(1)->isVisible());
    EXPECT_EQ(a.Caption(1)->x(), a.Thumbnail(1)->x() + 45);
    EXPECT_TRUE(a.grab().toImage().save(FormShots() + "/album-choice.png"));
    wintest::DriveWindow::Click(a.Tick(1));
  });
  EXPECT_EQ(ShowAlbum(&a, &result), 2);
  EXPECT_EQ(result, 2);
}

TEST_F(AlbumWindow, AClickEnlargesAndEscGoesBack) {
  const std::string green = MakeJpeg(dir_, "green.jpg", 300, 600, "#00ff00");
  TAlbum a(nullptr);
  for (int i = 0; i < 7; ++i) AddAlbumImage(&a, green, "G");
  int32_t result = -1;
  WhileShown(a, [&a] {
    wintest::DriveWindow::Click(a.Thumbnail(2));
    EXPECT_TRUE(a.Enlarged());
    EXPECT_TRUE(a.LImage->isVisible());
    EXPECT_FALSE(a.Thumbnail(0)->isVisible());
    EXPECT_FALSE(a.Label1->isVisible());
    EXPECT_EQ(GetText(a.Button1), MsgText(1380));
    // Higher than wide: the full height less 40, half as wide.
    EXPECT_EQ(a.LImage->height(), a.height() - 40);
    EXPECT_EQ(a.LImage->width(), (a.height() - 40) / 2);
    const QImage shot = a.grab().toImage();
    EXPECT_TRUE(shot.save(FormShots() + "/album-enlarged.png"));
    EXPECT_TRUE(Near(shot.pixelColor(a.LImage->geometry().center()), QColor(0, 255, 0)));
    wintest::DriveWindow(&a).Key(Qt::Key_Escape);
    EXPECT_FALSE(a.Enlarged());
    EXPECT_TRUE(a.Thumbnail(0)->isVisible());
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(GetText(a.Button1), MsgText(170));
    wintest::DriveWindow(&a).Key(Qt::Key_Escape);  // not enlarged: closes
    EXPECT_FALSE(a.isVisible());
  });
  EXPECT_EQ(ShowAlbum(&a, &result), 0);
  EXPECT_EQ(result, 0);
}

TEST_F(AlbumWindow, OneRowIsNotEnlargedAndSmallSharesAreEighty) {
  const std::string red = MakeJpeg(dir_, "red.jpg", 200, 100, "#ff0000");
  TAlbum a(nullptr);
  a.content.sizePercent = 30;
  AddAlbumImage(&a, red, "");
  AddAlbumImage(&a, red, "");
  ASSERT_TRUE(a.Build());
  EXPECT_EQ(a.height(), 960);
  EXPECT_EQ(a.Plan().grid, (AlbumGridShape{1, 2}));
  EXPECT_EQ(a.Thumbnail(0)->y(), a.Thumbnail(1)->y());  // side by side
  EXPECT_FALSE(a.Caption(0)->isVisible());
  a.Enlarge(0);
  EXPECT_FALSE(a.Enlarged());
  // Nothing to show, or too little memory allowed: the album does not open.
  TAlbum empty(nullptr);
  EXPECT_FALSE(empty.Build());
  AlbumMemory = 249;
  EXPECT_FALSE(a.Build());
}

// A large JPEG is decoded only as large as the album can show it (its window), an eighth,
// a quarter or a half; the cells still take the picture's own aspect, and EXIF turns it.
TEST_F(AlbumWindow, LargePicturesAreDecodedForTheWindow) {
  const std::string big = MakeJpeg(dir_, "big.jpg", 2600, 1950, "#2040c0");
  const std::string small = MakeJpeg(dir_, "small.jpg", 400, 300, "#c04020");
  // The same with an EXIF orientation "turned right" after the start of the file.
  const std::string turned = MakeJpeg(dir_, "turned.jpg", 2600, 1950, "#20c040");
  {
    std::ifstream in(turned, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const char kExif[] = "\xFF\xE1\x00\x22" "Exif\0\0" "MM\0\x2A\0\0\0\x08" "\0\x01"
                                "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0" "\0\0\0\0";
    bytes.insert(2, kExif, sizeof kExif - 1);
    std::ofstream(turned, std::ios::binary | std::ios::trunc) << bytes;
  }
  TAlbum a(nullptr);
  for (const std::string &f : {big, small, big, turned}) AddAlbumImage(&a, f, "");
  ASSERT_TRUE(a.Build());
  a.show();
  QApplication::processEvents();
  // Window 1280 x 960: a half of 2600 x 1950 covers it, a quarter does not.
  EXPECT_EQ(a.LoadedBytes(), (2 * 1300 * 975 + 400 * 300 + 975 * 1300) * 3);
  const int s = a.Plan().cell;
  EXPECT_EQ(a.Thumbnail(0)->width(), s);
  EXPECT_EQ(a.Thumbnail(0)->height(), static_cast<int>(std::nearbyint(1950.0 * s / 2600)));
  EXPECT_EQ(a.Thumbnail(3)->height(), s);  // standing up
  EXPECT_EQ(a.Thumbnail(3)->width(), static_cast<int>(std::nearbyint(1950.0 * s / 2600)));
  const QImage shown = a.Thumbnail(0)->pixmap().toImage();
  EXPECT_TRUE(Near(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0x20, 0x40, 0xc0)));
}

TEST_F(AlbumWindow, TheCacheMakesJpegThumbnailsAndStopsOnAnUnreadablePicture) {
  ASSERT_TRUE(CreateRegistry());
  // The open base: the folder of the table in work area 1 names the entries.
  std::vector<std::string> big;
  for (int i = 0; i < 3; ++i) big.push_back(MakeJpeg(dir_, "big" + std::to_string(i) + ".jpg", 800, 600, "#808000"));
  fs::create_directories(dir_.Path("IMGCACHE"));  // found whatever its case
  const std::string key = "VENDRIX.APP.VOSCA." + UpperCopy(AlbumBaseFolder()) + ".PROGRAM.IMGCACHE.";
  PutRegistryInt(key + "ACTIVE", 1);
  PutRegistryInt(key + "LIMIT", 1);
  PutRegistryInt(key + "TARGETSIZE", 150);
  AlbumCacheMess = true;
  {
    TAlbum a(nullptr);
    for (const std::string &f : big) AddAlbumImage(&a, f, "");
    ASSERT_TRUE(a.Build());
    EXPECT_EQ(a.Cache().state, 1);
    EXPECT_EQ(a.LoadedBytes(), 3 * 150 * 112 * 3);  // the thumbnails were shown
    EXPECT_EQ(GetText(a.Label2).rfind("Image cache activated: ", 0), 0u) << GetText(a.Label2);
  }
  for (int i = 0; i < 3; ++i) {
    const std::string copy = dir_.Path("IMGCACHE/big" + std::to_string(i) + ".jpg");
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(RunTool({"/usr/bin/identify", "-format", "%m %w %h", copy}), "JPEG 150 112");
  }
  // A picture gone after it was added cannot be sized: building stops.
  {
    TAlbum a(nullptr);
    for (const std::string &f : big) AddAlbumImage(&a, f, "");
    fs::remove(dir_.Path("IMGCACHE/big1.jpg"));
    fs::remove(big[1]);
    EXPECT_FALSE(a.Build());
  }
  FreeRegistry();
}

TEST_F(AlbumWindow, WithoutCacheEntriesTheDebugLineSaysSo) {
  ASSERT_TRUE(CreateRegistry());
  const std::string red = MakeJpeg(dir_, "red.jpg", 100, 100, "#ff0000");
  AlbumCacheMess = true;
  TAlbum a(nullptr);
  for (int i = 0; i < 3; ++i) AddAlbumImage(&a, red, "");
  ASSERT_TRUE(a.Build());
  EXPECT_EQ(GetText(a.Label2), "Image cache activated (> 2 images)");
  EXPECT_FALSE(fs::exists(dir_.Path("imgcache")));
  FreeRegistry();
}

TEST_F(AlbumWindow, ShowImageOnAFormOpensTheAlbum) {
  const std::string red = MakeJpeg(dir_, "red.jpg", 200, 100, "#ff0000");
  InstallAlbumHooks();
  FormSession s;
  FormDef *form = new FormDef();
  form->Obj(3).ObjType = fotShowImage;
  s.form = form;
  s.view[3].picture = red;
  bool seen = false;
  QTimer::singleShot(0, [&seen] {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      auto *a = qobject_cast<TAlbum *>(w);
      if (!a || !a->isVisible()) continue;
      seen = true;
      EXPECT_EQ(a->content.sizePercent, 90);
      EXPECT_EQ(a->content.pictures.size(), 1u);
      EXPECT_TRUE(a->content.title.empty());
      // A single small picture is enlarged to the panel.
      EXPECT_GT(a->Thumbnail(0)->width(), a->Plan().cell);
      EXPECT_TRUE(a->grab().toImage().save(FormShots() + "/album-from-form.png"));
      a->Close();
    }
  });
  s.ShowImageClick(3);
  EXPECT_TRUE(seen);
  s.form = nullptr;
  FreeFormDef(form);
}

}  // namespace
