// The map window tests' set-up: a program folder with the messages, error names and map
// sets, message boxes caught, and a started window drawn past its splash box.
#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "map/MapObjects.h"
#include "map/MapStart.h"
#include "map/map_testutil.h"
#include "map/win/MP_start.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "common/vx_deadlines.h"

namespace maptest {
namespace fs = std::filesystem;

constexpr auto CatchBox = CatchBoxAnswer<kIdOk>;

// Share of the pixels in the middle of the map picture that are white: the splash box
// covers the middle, a world map has sea there.
inline double WhiteShareInTheMiddle(const QImage &img) {
  const QRect r(img.width() * 40 / 100, img.height() * 38 / 100, img.width() / 5, img.height() / 10);
  int white = 0, all = 0;
  for (int y = r.top(); y < r.bottom(); ++y)
    for (int x = r.left(); x < r.right(); ++x, ++all) white += img.pixel(x, y) == qRgb(255, 255, 255);
  return all ? static_cast<double>(white) / all : 0;
}

// Shows the page of a tab widget by a click on its tab.
inline void ShowTabPage(QTabWidget *tabs, int page) {
  QTabBar *bar = tabs->tabBar();
  EXPECT_TRUE(wintest::DriveWindow::Click(bar, Qt::LeftButton, {}, bar->tabRect(page).center()));
  EXPECT_EQ(tabs->currentIndex(), page);
}

// Brings the page of a tabbed dialog that holds the control to the front, by its tab.
inline void RevealPage(QWidget *control) {
  for (QWidget *w = control; w && !w->isWindow(); w = w->parentWidget()) {
    auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    if (tabs && tabs->currentWidget() != w) ShowTabPage(tabs, tabs->indexOf(w));
  }
}

// A click on a control, its page shown first.
inline bool PressOnItsPage(QWidget *control) {
  RevealPage(control);
  return wintest::DriveWindow::Click(control);
}

// Options from the menu: "Map with Europe in the middle" ticked for the normal view, cleared
// for the Pacific in the middle; OK.
inline void ChooseView(TAllMap *w, bool pacific) {
  wintest::ModalAnswer answer("MapOptions", [pacific](QWidget *d) {
    auto *box = d->findChild<QCheckBox *>(QStringLiteral("CbCenter"));
    ASSERT_NE(box, nullptr);
    if (box->isChecked() == pacific) {
      EXPECT_TRUE(PressOnItsPage(box));
    }
    EXPECT_EQ(box->isChecked(), !pacific);
    EXPECT_TRUE(PressOnItsPage(d->findChild<QWidget *>(QStringLiteral("Button5"))));
  });
  EXPECT_TRUE(wintest::DriveWindow(w).ChooseMenu({w->Action("MnOptions2")->text()}));
  EXPECT_TRUE(answer.Done());
  EXPECT_EQ(MapCtx.Center, pacific);
}

// Options opened by Alt+O (an item of the menu bar with no menu) and closed by Enter, Esc or
// the frame; at once the pointer from the map onto View and a click: the View menu opens,
// stays open, and its Zoom in or Zoom out is chosen by a click.
inline void ExpectMenuOpensRightAfterOptions(TAllMap *w) {
  QMenuBar *bar = w->MenuBar();
  auto *view = w->findChild<QMenu *>(QStringLiteral("MnView"));
  ASSERT_NE(view, nullptr);
  struct Closer {
    const char *name;
    std::function<void(wintest::DriveWindow &)> close;
  };
  const Closer closers[] = {
      {"Enter", [](wintest::DriveWindow &d) { EXPECT_TRUE(d.Key(Qt::Key_Return)); }},
      {"Esc", [](wintest::DriveWindow &d) { EXPECT_TRUE(d.Key(Qt::Key_Escape)); }},
      {"the frame", [](wintest::DriveWindow &d) { EXPECT_TRUE(d.CloseByFrame()); }},
  };
  for (const Closer &c : closers)
    for (const char *item : {"MnReduce", "MnEnlarge"}) {
      SCOPED_TRACE(std::string("Options closed by ") + c.name + ", then " + item);
      wintest::ModalAnswer answer("MapOptions", [&](QWidget *d) {
        wintest::DriveWindow dialog(d);
        c.close(dialog);
        EXPECT_TRUE(dialog.WaitGone()) << "the Options dialog stays";
      });
      ASSERT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_O, Qt::AltModifier));
      ASSERT_TRUE(answer.Answered()) << "no Options dialog";
      // The pointer comes from the map onto View, as a person's hand moves it.
      const QPoint at = bar->actionGeometry(view->menuAction()).center();
      ASSERT_TRUE(wintest::DriveWindow::Move(w->MapArea(), w->MapArea()->rect().center()));
      ASSERT_TRUE(wintest::DriveWindow::Move(bar, at));
      ASSERT_TRUE(wintest::DriveWindow::Click(bar, Qt::LeftButton, {}, at));
      ASSERT_TRUE(view->isVisible()) << "the View menu did not stay open";
      const int32_t before = w->View().DX;
      ASSERT_TRUE(wintest::DriveWindow::Click(view, Qt::LeftButton, {}, view->actionGeometry(w->Action(item)).center()));
      EXPECT_TRUE(wintest::WaitUntil([&] { return !view->isVisible(); }));
      EXPECT_NE(w->View().DX, before) << item << " did not zoom";
    }
}

// The item lit in the map's menu bar and the menu open ("" none).
inline std::string LitInTheBar(TAllMap *w) {
  QAction *a = w->MenuBar()->activeAction();
  if (!a) return {};
  return (a->menu() ? a->menu()->objectName() : a->objectName()).toStdString();
}
inline std::string OpenMenu() {
  QWidget *popup = QApplication::activePopupWidget();
  return popup ? popup->objectName().toStdString() : std::string();
}

// A key as a person types it in the map window: into the menu open, else into the window.
inline void KeyInTheMap(TAllMap *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget *popup = QApplication::activePopupWidget();
  QTest::keyClick(popup ? popup->windowHandle() : w->windowHandle(), key, mods);
  QApplication::processEvents();
}

// With a menu of the bar open, or an item of the bar lit by the arrows, Left and Right go along
// the bar (File, Edit, View, Options, Info) and never move the map; Esc leaves the bar and the
// arrows move the map again.
inline void ExpectArrowsStayInTheMenuBar(TAllMap *w) {
  wintest::DesktopWindowEvents desktop;
  const MapView &v = w->View();
  ASSERT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Equal));  // zoomed in: the arrows move the map
  struct Row {
    const char *name;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    const char *lit;
    const char *open;
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier, alt = Qt::AltModifier;
  const Row rows[] = {
      {"Alt+F, Left", {{Qt::Key_F, alt}, {Qt::Key_Left, none}}, "MnInfo", ""},
      {"Alt+F, Left, Left", {{Qt::Key_F, alt}, {Qt::Key_Left, none}, {Qt::Key_Left, none}}, "MnOptions2", ""},
      {"Alt+F, Left three times",
       {{Qt::Key_F, alt}, {Qt::Key_Left, none}, {Qt::Key_Left, none}, {Qt::Key_Left, none}},
       "",
       "MnView"},
      {"Alt+F, Right, Right", {{Qt::Key_F, alt}, {Qt::Key_Right, none}, {Qt::Key_Right, none}}, "", "MnEdit1"},
      {"Alt+E, Left", {{Qt::Key_E, alt}, {Qt::Key_Left, none}}, "", "MnFile1"},
      {"Alt+E, Right", {{Qt::Key_E, alt}, {Qt::Key_Right, none}}, "", "MnView"},
      {"Alt+V, Right", {{Qt::Key_V, alt}, {Qt::Key_Right, none}}, "MnOptions2", ""},
      {"Alt+V, Right, Right, Up, Down", {{Qt::Key_V, alt}, {Qt::Key_Right, none}, {Qt::Key_Right, none},
                                         {Qt::Key_Up, none}, {Qt::Key_Down, none}}, "MnInfo", ""},
      {"Alt+V, Right, Right, Right", {{Qt::Key_V, alt}, {Qt::Key_Right, none}, {Qt::Key_Right, none},
                                      {Qt::Key_Right, none}}, "", "MnFile1"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const int64_t x = v.X1, y = v.Y1, dx = v.DX;
    for (const auto &[key, mods] : r.keys) KeyInTheMap(w, key, mods);
    if (*r.lit) {
      EXPECT_EQ(LitInTheBar(w), r.lit);
    }
    EXPECT_EQ(OpenMenu(), r.open);
    EXPECT_TRUE(v.X1 == x && v.Y1 == y && v.DX == dx) << "the map moved";
    // Esc until the person is out of the bar; then the arrows are the map's.
    for (int i = 0; i < 4 && (!OpenMenu().empty() || !LitInTheBar(w).empty()); ++i) KeyInTheMap(w, Qt::Key_Escape);
    EXPECT_EQ(OpenMenu(), "");
    EXPECT_EQ(LitInTheBar(w), "");
    KeyInTheMap(w, Qt::Key_Left);
    EXPECT_LT(v.X1, x) << "Left did not move the map after Esc";
    KeyInTheMap(w, Qt::Key_Right);
  }
}

class MapWindowFixture : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    ASSERT_TRUE(fs::exists(std::string(VX_BIN_DIR) + "/map/D0.TAB")) << "the build makes the sets with gmt";
    program_ = dir_.Path("prog") + "/";
    fs::create_directories(program_);
    for (const char *f : {"HSYSTEM.ERR", "VENDRIX2.MSG", "MMAP222.MSG", "mrvmap.ERR"})
      fs::copy_file(std::string(VX_BIN_DIR) + "/" + f, program_ + f);
    fs::copy(std::string(VX_BIN_DIR) + "/map", program_ + "MAP", fs::copy_options::recursive);
    box_ = MsgBoxHook;
    MsgBoxHook = CatchBox;
    Boxes().clear();
  }
  void TearDown() override {
    win_.reset();
    FreeObjectArray();
    FreeErrorNames();  // each start loads the error names again
    MsgBoxHook = box_;
    Language = language_;  // the start sets the system language
    MapTest::TearDown();
  }
  MapStartEnv Env(int w = 1600, int h = 1200) {
    MapStartEnv e;
    e.programFolder = program_;
    e.screenWidth = w;
    e.screenHeight = h;
    e.userFolderName.clear();
    return e;
  }
  // Starts the window and draws past the splash box.
  TAllMap *Start(int w = 1600, int h = 1200) {
    win_ = std::make_unique<TAllMap>(nullptr, Env(w, h));
    if (win_->StartError() != 0) {
      ADD_FAILURE() << "start error " << win_->StartError() << (Boxes().empty() ? "" : " " + Boxes().front());
      return nullptr;
    }
    win_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(win_.get(), vxtest::kWindowMs));
    win_->RedrawMap();
    win_->RedrawMap();
    QTest::keyClick(win_.get(), Qt::Key_Space);  // the first key only removes the splash box
    return win_.get();
  }
  std::string program_;
  std::unique_ptr<TAllMap> win_;
  MsgBoxHookFn box_ = nullptr;
  uint8_t language_ = Language;
};

}  // namespace maptest
