// A form program's picture in the form window under the offscreen platform: the entry
// program of the first record shows a picture in box 198 and gives it a hint.
// The engine headers come first: Qt's "slots" keyword would clash with them.
#include "forms/HDForm6_testutil.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

#include "forms/win/HDForm6.h"
#include "platform/qt/VxText.h"
#include "support/HWGraph.h"

using namespace formwin;

namespace {

class ProgramPictureOnScreen : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    InstallFormWindowHooks();
    area_->baseArea = 1;
    ASSERT_EQ(DefineFormSymbols(), 0);
    keepSize_ = LastPictureSize;
  }
  void TearDown() override {
    ReleaseSymbols(nullptr, false, 1041);
    LastPictureSize = keepSize_;
    FormWindowTest::TearDown();
  }
  std::string keepSize_;
};

TEST_F(ProgramPictureOnScreen, EntryProgramOfTheFirstRecordShowsItsPicture) {
  ASSERT_EQ(AddRecord({"Abies alba", "1", "", "T", "1", "1"}), 0);
  const std::string pic = std::string(VX_FIXTURES) + "/pictures/base.jpg";  // 16 x 12
  std::ofstream("ENTRY.ENT") << "DEFINE ImageInfo,C,1041,,''\nDEFINE PIC,C,1041,,'" << pic
                             << "'\nIMG.TOC IMPARAM\nIMG.SHOW &PIC\nIMG.INFO 'Abies alba'\n";
  std::ofstream("PIC.FRM") << "PAGES\t1\r\nFLDID\tNAME,2\r\nPOSOBJ\t1024,100,20,300,1,1\r\n"
                              "IMAGE\t198,100,60,160,120,1\r\n";
  area_->formFile = (dir_ / "PIC.FRM").string();
  static bool seen = false;
  seen = false;
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<TDBEdit *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    auto *box = qobject_cast<QLabel *>(w->ObjectControl(198));
    ASSERT_NE(box, nullptr);
    seen = true;
    EXPECT_FALSE(box->pixmap().isNull());
    EXPECT_EQ(ToWin1252(box->toolTip()), "Abies alba");
    w->BtAb->click();
  });
  ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(LastPictureSize, "'x=16 y=12'");
}

}  // namespace
