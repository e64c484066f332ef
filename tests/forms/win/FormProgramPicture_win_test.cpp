// A form program's picture in the form window under the offscreen platform: the entry
// program of the first record shows a picture in box 198 and gives it a hint.
// The engine headers come first: Qt's "slots" keyword would clash with them.
#include "forms/HDForm6_testutil.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <fstream>
#include <gtest/gtest.h>

#include "forms/win/HDForm6.h"
#include "platform/qt/VxText.h"
#include "support/HWGraph.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"

using namespace formwin;
using wintest::DriveWindow;
using wintest::ModalAnswer;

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
  bool seen = false, drawn = false;
  std::string hint;
  ModalAnswer form("TDBEdit", [&](QWidget *w) {
    auto *box = qobject_cast<QLabel *>(static_cast<TDBEdit *>(w)->ObjectControl(198));
    if (box) {
      seen = true;
      drawn = !box->pixmap().isNull();
      hint = ToWin1252(box->toolTip());
    }
    DriveWindow(w).Click(static_cast<TDBEdit *>(w)->BtAb);
  });
  ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
  EXPECT_TRUE(form.Done());
  ASSERT_TRUE(seen);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(hint, "Abies alba");
  EXPECT_EQ(LastPictureSize, "'x=16 y=12'");
}

}  // namespace
