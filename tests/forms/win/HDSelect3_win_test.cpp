// The record selection dialog on an offscreen screen: the lines for a start text, OK disabled
// until a line is chosen, the built caption, the recent list with its delete button, the
// placements beside and over the owner, and the hooks of the form runtime and the engine.
#include "tests/forms/HDSelect3_testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

#include "forms/win/HDForm6.h"
#include "forms/win/HDSelect3.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"

using namespace selecttest;

namespace {

class SelectWindow : public SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    Language = 1;
    keepEngine_ = SelectLinkedRecordHook;
    InstallFormWindowHooks();
  }
  void TearDown() override {
    SelectLinkedRecordHook = keepEngine_;
    SelectTest::TearDown();
  }
  static QString Shots() {
    const QString shots = QString::fromStdString(std::string(VX_BIN_DIR) + "/../screenshots");
    QDir().mkpath(shots);
    return shots;
  }
  static std::vector<std::string> Items(QListWidget *l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(ToWin1252(l->item(i)->text()));
    return out;
  }
  SelectLinkedRecordFn keepEngine_ = nullptr;
};

}  // namespace

// The typed character reaches the dialog through the form runtime's hook; OK is disabled
// until a line is chosen; the choice is the result and is written to the recent file.
TEST_F(SelectWindow, TypeAheadChooseAndRecentFile) {
  OpenNames(30);
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<THSelect *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ToWin1252(w->Edit1->text()), "Mu");
    ASSERT_GE(w->ListBox1->count(), 3);
    EXPECT_EQ(ToWin1252(w->ListBox1->item(0)->text()), " Mueller");
    EXPECT_EQ(ToWin1252(w->ListBox1->item(2)->text()), " M\xFC" "ller");
    EXPECT_FALSE(w->BtOK->isEnabled());
    EXPECT_TRUE(w->BtNeu->isEnabled());
    EXPECT_NE(w->Caption().find("NAMES"), std::string::npos) << w->Caption();
    EXPECT_TRUE(w->cbx->isVisible());
    EXPECT_FALSE(w->cbx->isEnabled());  // no recent file yet
    EXPECT_TRUE(w->grab().toImage().save(Shots() + "/select-typeahead.png"));
    w->Edit1->setText("Mul");  // type-ahead refills
    EXPECT_EQ(ToWin1252(w->ListBox1->item(0)->text()), " Mulberry");
    w->ListBox1->setCurrentRow(1);
    w->ListClick(false);
    EXPECT_TRUE(w->BtOK->isEnabled());
    w->BtOK->click();
  });
  EXPECT_EQ(SelectReferenceHook(area_, fRef, "mu", false, nullptr), 20);
  std::ifstream frc(Path("ENTRY@REF.FRC"), std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(frc)), std::istreambuf_iterator<char>());
  EXPECT_EQ(b, (std::vector<char>{20, 0, 0, 0}));

  // Escape cancels: 0 and nothing appended.
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<THSelect *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    w->ListBox1->setCurrentRow(0);
    w->ListClick(false);
    w->BtAbbr->click();
  });
  EXPECT_EQ(SelectReferenceHook(area_, fRef, "", false, nullptr), 0);
  EXPECT_EQ(fs::file_size(Path("ENTRY@REF.FRC")), 4u);
}

// The recent list with its delete button; the engine's hook lists without New or recent list.
TEST_F(SelectWindow, RecentListAndTheEngineHook) {
  OpenNames(30);
  {
    std::ofstream out(Path("ENTRY@REF.FRC"), std::ios::binary);
    for (int32_t n : {26, 3, 26, 3, 3}) out.write(reinterpret_cast<const char *>(&n), 4);
  }
  area_->Field(fRef).recentBoxes = {1, 1, 0};
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<THSelect *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->cbx->isChecked());
    EXPECT_TRUE(w->ListBox2->isVisible());
    EXPECT_TRUE(w->Btdel->isVisible());
    EXPECT_EQ(Items(w->ListBox2), (std::vector<std::string>{" Abies grandis", " Pinus"}));
    EXPECT_TRUE(w->grab().toImage().save(Shots() + "/select-recent.png"));
    w->cbxabund->setChecked(false);  // text order
    EXPECT_EQ(Items(w->ListBox2), (std::vector<std::string>{" Abies grandis", " Pinus"}));
    w->ListBox2->setCurrentRow(1);
    w->ListClick(true);
    w->BtOK->click();
  });
  EXPECT_EQ(SelectReferenceHook(area_, fRef, "", false, nullptr), 26);
  EXPECT_EQ(area_->Field(fRef).recentBoxes[1], 0);

  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<THSelect *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->cbx->isVisible());
    EXPECT_FALSE(w->BtNeu->isEnabled());
    w->ListBox1->setCurrentRow(0);
    w->Choose(false);
  });
  EXPECT_EQ(SelectLinkedRecordHook(area_, fRef, nullptr), 1);
}

// Placements 1, 2 and 5 against the owner's frame.
TEST_F(SelectWindow, Placements) {
  OpenNames(30);
  QWidget owner;
  owner.setGeometry(100, 50, 900, 700);
  owner.show();
  QCoreApplication::processEvents();
  const QRect o = owner.frameGeometry();
  for (int placement : {1, 2, 5}) {
    SCOPED_TRACE(placement);
    SelectionModel m;
    SelectRequest rq = Request();
    rq.placement = placement;
    ASSERT_TRUE(m.Open(rq, "a"));
    THSelect w(&owner, m, placement);
    w.show();
    QCoreApplication::processEvents();
    const QRect g = w.geometry();
    if (placement == 1) {
      EXPECT_EQ(g.right(), o.right());
    } else if (placement == 2) {
      EXPECT_TRUE(g.left() == o.right() + 1 || g.right() == ScreenWidth() - 5);
    } else {
      EXPECT_LE(std::abs(g.center().x() - o.center().x()), 2);
    }
    EXPECT_TRUE(w.grab().toImage().save(Shots() + QString("/select-placement%1.png").arg(placement)));
    w.BtAbbrClick();
    m.Close();
    EXPECT_EQ(m.Result(), 0);
  }
}
