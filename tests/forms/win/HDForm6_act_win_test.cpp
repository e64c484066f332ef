// Acting objects in the form window under the offscreen platform: a connection button
// with its count, the connected-records panel in picture mode, a list filled by a program
// in two columns and a reference field in its colour; each checked and grabbed.
// The engine headers come first: Qt's "slots" keyword would clash with them.
#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "forms/HDConnect4.h"
#include "forms/HDForm6_testutil.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

#include "forms/win/HDConnect4.h"
#include "forms/win/HDForm6.h"
#include "platform/qt/VxText.h"
#include "support/HWGraph.h"
#include "support/win/HWGraph.h"
#include "tests/support/win/win_drive.h"

using namespace formwin;

namespace {

QString Shots() {
  const QString shots = QString::fromStdString(std::string(VX_BIN_DIR) + "/../screenshots");
  QDir().mkpath(shots);
  return shots;
}

class ActingObjectsOnScreen : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    keepPanel_ = ConnectionPanelHook;
    keepSelect2_ = ConnectionSelectHook;
    keepFile_ = FormPictureFileHook;
    Language = 1;
    FormSize = 3;
    InstallFormWindowHooks();
    area_->baseArea = 1;
    ASSERT_EQ(DefineFormSymbols(), 0);
    ASSERT_EQ(AddRecord({"Abies alba", "1", "", "T", "1", "1"}), 0);
    // Three connections of record 1, each naming a picture.
    const std::string pictures = std::string(VX_FIXTURES) + "/pictures/";
    tabletest::WriteBytes(dir_ / "CONN.DBF",
                          tabletest::BuildDbf({{"KEY", 'N', 6, 0}, {"FILE", 'C', 120, 0}}, {}));
    ASSERT_EQ(OpenTable("CONN", conn_, true, false, nullptr, 0, 2), 0);
    conn_->Field(1).type = ftPoint;
    for (const char *f : {"base.jpg", "base.gif", "rgb24.bmp"}) {
      std::vector<uint8_t> rec(static_cast<size_t>(conn_->recordLength), ' ');
      PutFieldText(conn_, rec.data(), 1, "1", 255);
      PutFieldText(conn_, rec.data(), 2, pictures + f, 255);
      ASSERT_EQ(WriteRecord(conn_, conn_->recordCount + 1, rec.data()), 0);
    }
    std::ofstream("LIST.PRF") << "LB.TOC LBPARAM\nLB.ADD 'Abies alba'\nLB.ADD 'Picea abies'\nLB.ADD 'Larix decidua'\n"
                                 "LB.ADD 'Pinus cembra'\nLB.ADD 'Taxus baccata'\nLB.ADD 'Juniperus communis'\n"
                                 "LB.ADD 'Betula pendula'\nLB.ADD 'Fagus sylvatica'\n";
    std::ofstream("ACT.FRM") << "PAGES\t2\r\nFLDID\tNAME,2\r\nPOSOBJ\t1024,100,20,300,1,1\r\n"
                                "CONNECT\t30,CONN,KEY,FILE,18\r\nPOSOBJ\t1024,100,60,200,1,1\r\n"
                                "FLDLBL\t1024,\"Bilder\",\"Pictures\"\r\n"
                                "LBOX\t40,LIST.PRF,33\r\nPOSOBJ\t1024,100,100,400,5,1\r\n"
                                "FLDID\tREF,8\r\nPOSOBJ\t1024,100,40,120,1,2\r\n";
    area_->formFile = (dir_ / "ACT.FRM").string();
    CheckConnections = 1;
    ExtCountMode = true;
  }
  void TearDown() override {
    ConnectionPanelHook = keepPanel_;
    ConnectionSelectHook = keepSelect2_;
    FormPictureFileHook = keepFile_;
    FormWindowTest::TearDown();
  }
  WorkArea *conn_ = nullptr;
  decltype(ConnectionPanelHook) keepPanel_ = nullptr;
  decltype(ConnectionSelectHook) keepSelect2_ = nullptr;
  decltype(FormPictureFileHook) keepFile_ = nullptr;
};

// The connection button shows its count in bold; the program-filled list has two columns of
// sorted entries; the reference field has SubFieldColor; the panel opens in picture mode
// with the three pictures listed and the first one shown.
TEST_F(ActingObjectsOnScreen, CountListReferenceAndPicturePanel) {
  static bool panelSeen = false;
  panelSeen = false;
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<TDBEdit *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    auto *button = qobject_cast<QPushButton *>(w->ObjectControl(30));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(GetText(button), "Pictures (3)");
    EXPECT_TRUE(button->font().bold());
    auto *list = qobject_cast<QListWidget *>(w->ObjectControl(40));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 8);
    EXPECT_EQ(ToWin1252(list->item(0)->text()), "Abies alba");
    EXPECT_EQ(ToWin1252(list->item(7)->text()), "Taxus baccata");
    EXPECT_TRUE(list->isWrapping());
    QCoreApplication::processEvents();
    // The second column starts beside the first.
    EXPECT_GT(list->visualItemRect(list->item(7)).left(), list->visualItemRect(list->item(0)).left());
    EXPECT_TRUE(w->grab().toImage().save(Shots() + "/form-count-and-list.png"));
    {
      QImage shot = button->grab().toImage();
      EXPECT_TRUE(shot.save(Shots() + "/form-connection-button-bold.png"));
    }
    QTabBar *bar = w->PC->tabBar();
    ASSERT_TRUE(wintest::DriveWindow::Click(bar, Qt::LeftButton, {}, bar->tabRect(1).center()));
    ASSERT_EQ(w->PC->currentIndex(), 1);
    QCoreApplication::processEvents();
    QWidget *ref = w->ObjectControl(8);
    ASSERT_NE(ref, nullptr);
    const QImage page = w->grab().toImage();
    EXPECT_TRUE(page.save(Shots() + "/form-reference-field.png"));
    const QPoint inside = ref->mapTo(w, QPoint(ref->width() - 4, ref->height() / 2));
    const QColor c = page.pixelColor(inside);
    const QColor want(SubFieldColor & 0xFF, (SubFieldColor >> 8) & 0xFF, (SubFieldColor >> 16) & 0xFF);
    EXPECT_LT(std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()), 30)
        << c.name().toStdString() << " " << want.name().toStdString();
    ASSERT_TRUE(wintest::DriveWindow::Click(bar, Qt::LeftButton, {}, bar->tabRect(0).center()));
    QTimer::singleShot(0, [] {
      auto *p = qobject_cast<THConnect3 *>(QApplication::activeModalWidget());
      ASSERT_NE(p, nullptr);
      panelSeen = true;
      EXPECT_EQ(p->ListBox1->count(), 3);
      EXPECT_TRUE(p->Image->isVisible());
      EXPECT_FALSE(p->Edit1->isVisible());  // the display field is a plain value
      ASSERT_TRUE(wintest::DriveWindow::ClickRow(p->ListBox1, 0));
      QCoreApplication::processEvents();
      EXPECT_FALSE(p->Image->File().empty());
      EXPECT_TRUE(p->grab().toImage().save(Shots() + "/connection-panel-pictures.png"));
      wintest::DriveWindow::Click(p->BtEnde);
    });
    wintest::DriveWindow::Click(button);
    wintest::DriveWindow::Click(w->BtAb);
  });
  ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
  EXPECT_TRUE(panelSeen);
}

// A panel for a record without connections opens the selection at once; cancelling leaves
// an empty, disabled list; choosing adds a line and single connection then closes the door.
TEST_F(ActingObjectsOnScreen, EmptyPanelAsksAtOnce) {
  tabletest::WriteBytes(dir_ / "LINKS.DBF", tabletest::BuildDbf({{"KEY", 'N', 6, 0}, {"LINK", 'N', 6, 0}}, {}));
  WorkArea *links = nullptr;
  ASSERT_EQ(OpenTable("LINKS", links, true, false, nullptr, 0, 2), 0);
  links->Field(1).type = ftPoint;
  links->Field(2).type = ftPoint;
  static int asked = 0;
  static int32_t answer = 0;
  asked = 0;
  ConnectionSelectHook = [](ConnectionPanel &, const std::string &) -> int32_t {
    ++asked;
    return answer;
  };
  for (int32_t chosen : {0, 1}) {
    answer = chosen;
    asked = 0;
    ConnectionRequest r;
    r.ownerRecord = 1;
    r.packedFields = AreaSlotNumber(links) * 65536 + 256 + 2;
    r.singleConnection = true;
    r.caption = "Links";
    ConnectionPanel p;
    ASSERT_EQ(p.Setup(r), 0);
    ASSERT_EQ(p.Fill(), 0);
    static bool listEnabled, addEnabled;
    QTimer::singleShot(0, [] {
      auto *w = qobject_cast<THConnect3 *>(QApplication::activeModalWidget());
      ASSERT_NE(w, nullptr);
      // The selection opens once the panel is on the screen.
      wintest::WaitUntil([] { return asked > 0; }, wintest::kStateMs);
      listEnabled = w->ListBox1->isEnabled();
      addEnabled = w->BtNeu->isEnabled();
      EXPECT_TRUE(wintest::DriveWindow::Click(w->BtEnde));
    });
    ConnectionPanelHook(p);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(listEnabled, chosen != 0);
    EXPECT_EQ(addEnabled, chosen == 0);
  }
  EXPECT_EQ(links->recordCount, 1);
}

// A list not filled when shown is filled by a double click on it, empty as it is, by the
// mouse or by Enter.
TEST_F(ActingObjectsOnScreen, ListFilledOnDemandByDoubleClickOrEnter) {
  std::ofstream("ACT.FRM") << "PAGES\t1\r\nFLDID\tNAME,2\r\nPOSOBJ\t1024,100,20,300,1,1\r\n"
                              "LBOX\t40,LIST.PRF,0\r\nPOSOBJ\t1024,100,100,400,5,1\r\n";
  for (const bool byMouse : {true, false}) {
    SCOPED_TRACE(byMouse ? "double click" : "Enter");
    static int before, after;
    static bool mouse;
    before = after = -1;
    mouse = byMouse;
    QTimer::singleShot(0, [] {
      auto *w = qobject_cast<TDBEdit *>(QApplication::activeModalWidget());
      ASSERT_NE(w, nullptr);
      auto *list = qobject_cast<QListWidget *>(w->ObjectControl(40));
      ASSERT_NE(list, nullptr);
      before = list->count();
      if (mouse) {
        EXPECT_TRUE(wintest::DriveWindow::DoubleClick(list->viewport()));
      } else {
        EXPECT_TRUE(wintest::DriveWindow::Click(list->viewport()));
        EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Return));
      }
      QCoreApplication::processEvents();
      after = list->count();
      wintest::DriveWindow::Click(w->BtAb);
    });
    ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 8);
  }
}

}  // namespace
