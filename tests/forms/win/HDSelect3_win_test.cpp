// The record selection dialog on an offscreen screen: the lines for a start text, OK disabled
// until a line is chosen, the built caption, the recent list with its delete button, the
// placements beside and over the owner, and the hooks of the form runtime and the engine.
#include "tests/forms/win/select_window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>

#include "forms/win/HDForm6.h"
#include "commands/HDSettings.h"
#include "forms/win/HDSelect3.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/win/win_drive.h"

using namespace selecttest;
using wintest::DriveWindow;

namespace {

class SelectWindow : public SelectWindowTest {
 protected:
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
  // The owner: 900 x 700 at (100, 50), shown; its frame.
  static QRect ShowOwner(QWidget &owner) {
    owner.setGeometry(100, 50, 900, 700);
    owner.show();
    QCoreApplication::processEvents();
    return owner.frameGeometry();
  }
  void WriteRecent(std::initializer_list<int32_t> numbers) {
    std::ofstream out(Path("ENTRY@REF.FRC"), std::ios::binary);
    for (int32_t n : numbers) out.write(reinterpret_cast<const char *>(&n), 4);
  }
  // The dialog as drawn, under a strip with its caption (the offscreen screen draws no frames).
  static QImage Shot(QWidget &w) {
    const QImage body = w.grab().toImage();
    QImage shot(body.width(), body.height() + 24, QImage::Format_RGB32);
    shot.fill(QColor(0xD0, 0xD8, 0xE8));
    QPainter p(&shot);
    p.drawText(QRect(8, 0, body.width() - 16, 24), Qt::AlignVCenter | Qt::AlignLeft, w.windowTitle());
    p.drawImage(0, 24, body);
    return shot;
  }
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
    EXPECT_TRUE(Shot(*w).save(Shots() + "/select-typeahead.png"));
    DriveWindow d(w);
    ASSERT_TRUE(d.ClickAndReplace(w->Edit1, "Mul"));  // type-ahead refills
    EXPECT_EQ(ToWin1252(w->ListBox1->item(0)->text()), " Mulberry");
    ASSERT_TRUE(DriveWindow::ClickRow(w->ListBox1, 1));
    EXPECT_TRUE(w->BtOK->isEnabled());
    d.Click(w->BtOK);
  });
  EXPECT_EQ(SelectReferenceHook(area_, fRef, "mu", false, nullptr), 20);
  std::ifstream frc(Path("ENTRY@REF.FRC"), std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(frc)), std::istreambuf_iterator<char>());
  EXPECT_EQ(b, (std::vector<char>{20, 0, 0, 0}));

  // Escape cancels: 0 and nothing appended.
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<THSelect *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(DriveWindow::ClickRow(w->ListBox1, 0));
    DriveWindow::Click(w->BtAbbr);
  });
  EXPECT_EQ(SelectReferenceHook(area_, fRef, "", false, nullptr), 0);
  EXPECT_EQ(fs::file_size(Path("ENTRY@REF.FRC")), 4u);
}

// The recent list with its delete button; the engine's hook lists without New or recent list.
TEST_F(SelectWindow, RecentListAndTheEngineHook) {
  OpenNames(30);
  WriteRecent({26, 3, 26, 3, 3});
  area_->Field(fRef).recentBoxes = {1, 1, 0};
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<THSelect *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->cbx->isChecked());
    EXPECT_TRUE(w->ListBox2->isVisible());
    EXPECT_TRUE(w->Btdel->isVisible());
    EXPECT_EQ(Items(w->ListBox2), (std::vector<std::string>{" Abies grandis", " Pinus"}));
    EXPECT_TRUE(Shot(*w).save(Shots() + "/select-recent.png"));
    ASSERT_TRUE(w->cbxabund->isChecked());
    ASSERT_TRUE(DriveWindow::Click(w->cbxabund));  // text order
    EXPECT_FALSE(w->cbxabund->isChecked());
    EXPECT_EQ(Items(w->ListBox2), (std::vector<std::string>{" Abies grandis", " Pinus"}));
    ASSERT_TRUE(DriveWindow::ClickRow(w->ListBox2, 1));
    DriveWindow::Click(w->BtOK);
  });
  EXPECT_EQ(SelectReferenceHook(area_, fRef, "", false, nullptr), 26);
  EXPECT_EQ(area_->Field(fRef).recentBoxes[1], 0);

  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<THSelect *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->cbx->isVisible());
    EXPECT_FALSE(w->BtNeu->isEnabled());
    ASSERT_TRUE(DriveWindow::DoubleClickRow(w->ListBox1, 0));
  });
  EXPECT_EQ(SelectLinkedRecordHook(area_, fRef, "", nullptr), 1);
}

// Placements 1, 2 and 5 against the owner's frame, each with the lines from the search text,
// the recent list with its delete button, OK disabled until a choice and the built caption.
TEST_F(SelectWindow, Placements) {
  OpenNames(30);
  WriteRecent({26, 3, 26, 3, 3});
  ForgetSelectWindowPlaces();
  QWidget owner;
  const QRect o = ShowOwner(owner);
  for (int placement : {1, 2, 5}) {
    SCOPED_TRACE(placement);
    area_->Field(fRef).recentBoxes = {1, 1, 0};
    SelectionModel m;
    SelectRequest rq = Request(true, true);
    rq.placement = placement;
    ASSERT_TRUE(m.Open(rq, "fr"));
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
    EXPECT_EQ(ToWin1252(w.Edit1->text()), "Fr");
    const std::vector<std::string> lines = Items(w.ListBox1);
    ASSERT_EQ(lines.size(), 15u);  // from "Fraxinus" to the end in key order
    EXPECT_EQ(lines.front(), " Fraxinus");
    EXPECT_EQ(lines[1], " G\xFC" "nther");
    EXPECT_EQ(lines.back(), " Ulmus");
    EXPECT_EQ(Items(w.ListBox2), (std::vector<std::string>{" Abies grandis", " Pinus"}));
    EXPECT_TRUE(w.ListBox2->isVisible());
    EXPECT_TRUE(w.Btdel->isVisible());
    EXPECT_TRUE(w.Btdel->isEnabled());
    EXPECT_FALSE(w.BtOK->isEnabled());
    EXPECT_TRUE(w.BtNeu->isEnabled());
    EXPECT_EQ(w.Caption(), "Field REF in table ENTRY from NAMES");
    EXPECT_TRUE(Shot(w).save(Shots() + QString("/select-placement%1.png").arg(placement)));
    w.ListBox1->setCurrentRow(2);
    w.ListClick(false);
    EXPECT_TRUE(w.BtOK->isEnabled());
    w.BtAbbrClick();
    m.Close();
    EXPECT_EQ(m.Result(), 0);
  }
}

// Hints follow the current line when ShowHint is 1; keys typed on the recent-list boxes go on
// in the search text (a blank does not toggle the box); Escape there cancels.
TEST_F(SelectWindow, HintsAndTypingOnTheRecentBoxes) {
  OpenNames(30);
  WriteRecent({3, 3});
  area_->Field(fRef).recentBoxes = {1, 0, 0};
  const uint8_t keepHint = ShowHint;
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<THSelect *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    ShowHint = 0;
    w->ListBox1->setFocus();
    QTest::keyClick(w->ListBox1, Qt::Key_Down);
    EXPECT_TRUE(w->ListBox1->toolTip().isEmpty());
    ShowHint = 1;
    QTest::keyClick(w->ListBox1, Qt::Key_Down);
    ASSERT_NE(w->ListBox1->currentItem(), nullptr);
    EXPECT_EQ(w->ListBox1->toolTip(), w->ListBox1->currentItem()->text());
    w->ListBox2->setCurrentRow(0);
    EXPECT_EQ(ToWin1252(w->ListBox2->toolTip()), " Abies grandis");

    ASSERT_TRUE(w->cbx->isChecked());
    w->cbx->setFocus();
    QTest::keyClicks(w->cbx, "mu");
    EXPECT_EQ(ToWin1252(w->Edit1->text()), "mu");
    EXPECT_EQ(ToWin1252(w->ListBox1->item(0)->text()), " Mueller");
    QTest::keyClick(w->cbxabund, Qt::Key_Backspace);
    EXPECT_EQ(ToWin1252(w->Edit1->text()), "m");
    QTest::keyClick(w->cbx, Qt::Key_Space);
    EXPECT_EQ(ToWin1252(w->Edit1->text()), "m ");
    EXPECT_TRUE(w->cbx->isChecked());
    QTest::keyClick(w->cbxabc, Qt::Key_Escape);
  });
  EXPECT_EQ(SelectReferenceHook(area_, fRef, "", false, nullptr), 0);
  ShowHint = keepHint;
  EXPECT_EQ(fs::file_size(Path("ENTRY@REF.FRC")), 8u);
}

// The sizes asked for, the places 3, 4 and 6, and what a closed dialog leaves for the next
// one: its height (placements 5 and 6), its place, its width as a share of the owner's
// (placement 1).
TEST_F(SelectWindow, SizesAndRememberedPlaces) {
  OpenNames(30);
  ForgetSelectWindowPlaces();
  QWidget owner;
  const QRect o = ShowOwner(owner);
  const int sw = ScreenWidth(), sh = ScreenHeight();
  const ScreenClass &size = ScreenClasses[static_cast<size_t>(std::clamp<int32_t>(FormSize, 0, 13))];
  auto open = [&](int placement, int width, int height, const std::function<void(THSelect &)> &check) {
    SCOPED_TRACE(placement);
    SelectionModel m;
    SelectRequest rq = Request();
    rq.placement = placement;
    rq.width = width;
    rq.height = height;
    ASSERT_TRUE(m.Open(rq, ""));
    THSelect w(&owner, m, placement);
    w.show();
    QCoreApplication::processEvents();
    check(w);
    w.Close();
    m.Close();
  };
  const int tall = std::min(700, size.width);  // within the widths the size class allows
  open(3, tall, 500, [&](THSelect &w) {
    EXPECT_EQ(w.geometry(), QRect((sw - tall) / 2, (sh - 500) / 2, tall, 500));
    EXPECT_EQ(w.minimumHeight(), 500);
    EXPECT_EQ(w.maximumHeight(), 500);
    EXPECT_EQ(w.minimumWidth(), size.width / 2);
    EXPECT_EQ(w.maximumWidth(), size.width);
  });
  // Right edge on the screen's, then held 4 pixels inside it.
  open(4, tall, 500, [&](THSelect &w) { EXPECT_EQ(w.geometry(), QRect(sw - tall - 4, o.top(), tall, 500)); });
  // Centred on the owner with the owner's height less 2; any height from 450 on.
  open(5, 0, 0, [&](THSelect &w) {
    EXPECT_EQ(w.height(), 698);
    EXPECT_EQ(w.minimumHeight(), 450);
    EXPECT_LE(std::abs(w.geometry().center().x() - o.center().x()), 1);
    w.setGeometry(300, 120, w.width(), 520);
  });
  open(5, 0, 0, [&](THSelect &w) { EXPECT_EQ(w.height(), 520); });
  open(6, 0, 0, [&](THSelect &w) {
    EXPECT_EQ(w.height(), 520);
    EXPECT_LE(std::abs(w.geometry().center().x() - o.center().x()), 1);  // left by the 5 before
    w.setGeometry(210, 130, w.width(), w.height());
  });
  open(6, 0, 0, [&](THSelect &w) { EXPECT_EQ(w.geometry().topLeft(), QPoint(210, 130)); });
  // Placement 1: the height is not taken over; the width share is.
  open(1, 0, 0, [&](THSelect &w) {
    EXPECT_EQ(w.height(), 698);
    EXPECT_EQ(w.width(), size.width / 2);
    w.resize(tall, w.height());
  });
  open(1, 0, 0, [&](THSelect &w) {
    EXPECT_EQ(w.width(), std::max(size.width / 2, tall * 100 / 900 * 900 / 100));
    EXPECT_EQ(w.geometry().right(), o.right());
  });
  ForgetSelectWindowPlaces();
}
