// The map window's menu bar by the keyboard: with a menu open, or an item of the bar lit by the
// arrows, Left and Right go along the bar and never move the map; Enter on an item with no menu
// (Options, Info) opens its dialog. The same on a real desktop (Xvfb with openbox, keys through
// the X server at a person's pace), where an Alt+drag of the window leaves the arrows and Space
// to the map.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include "desktop/drag_on_desktop.h"
#include "map/win/MP_start.h"
#include "map/win/map_window_fixture.h"

namespace {
using namespace maptest;

class MapMenuKeys : public MapWindowFixture {
 protected:
  // On a desktop: the keys through the X server, each once the window shows the last one's
  // effect, as a person looks before the next key.
  void Rows() {
    using namespace dragtest;
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    TAllMap *w = Start(screen.width(), screen.height());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_TRUE(wintest::WaitUntil([&] { return w->isActiveWindow() && KeyboardFree(); }, kMs));
    const MapView &v = w->View();
    const int64_t dx0 = v.DX;
    Xdo({"key", "equal"});
    ASSERT_TRUE(wintest::WaitUntil([&] { return v.DX < dx0; }, kMs)) << "= did not zoom in";
    auto in = [&](const char *lit, const char *open) {
      return wintest::WaitUntil([&] { return LitInTheBar(w) == lit && OpenMenu() == open; }, kMs);
    };
    // A key, then the item lit and the menu open it leads to.
    auto key = [&](const char *k, const char *lit, const char *open) {
      Xdo({"key", k});
      EXPECT_TRUE(in(lit, open)) << k << ": " << LitInTheBar(w) << " lit, " << OpenMenu() << " open";
    };
    auto leftMovesTheMap = [&](int64_t x) {
      Xdo({"key", "Left"});
      EXPECT_TRUE(wintest::WaitUntil([&] { return v.X1 < x; }, kMs)) << "Left did not move the map after Esc";
    };
    int64_t x = v.X1;
    Xdo({"key", "alt+f"});
    ASSERT_TRUE(in("MnFile1", "MnFile1")) << "Alt+F: " << LitInTheBar(w) << " lit, " << OpenMenu() << " open";
    for (const char *lit : {"MnInfo", "MnOptions2"}) key("Left", lit, "");
    key("Left", "MnView", "MnView");
    for (const char *lit : {"MnOptions2", "MnInfo"}) key("Right", lit, "");
    EXPECT_EQ(v.X1, x) << "the map moved while the person was in the menu bar";
    key("Escape", "", "");
    leftMovesTheMap(x);
    // Alt+E, Right: the View menu; Esc twice leaves the bar.
    x = v.X1;
    Xdo({"key", "alt+e"});
    ASSERT_TRUE(in("MnEdit1", "MnEdit1"));
    key("Right", "MnView", "MnView");
    key("Escape", "MnView", "");
    key("Escape", "", "");
    EXPECT_EQ(v.X1, x) << "the map moved while the person was in the menu bar";
    // File opened by a click: Left lights Info, where Qt gives the keyboard back to the map's
    // control while Info stays lit; the next Left still goes along the bar, Esc leaves it.
    QMenuBar *bar = w->MenuBar();
    QAction *file = nullptr;
    for (QAction *a : bar->actions())
      if (a->menu() && a->menu()->objectName() == QLatin1String("MnFile1")) file = a;
    ASSERT_NE(file, nullptr);
    const QPoint at = bar->mapToGlobal(bar->actionGeometry(file).center());
    Xdo({"mousemove", N(at.x()), N(at.y()), "click", "1"});
    ASSERT_TRUE(in("MnFile1", "MnFile1")) << "a click on File: " << LitInTheBar(w) << " lit, " << OpenMenu() << " open";
    for (const char *lit : {"MnInfo", "MnOptions2"}) key("Left", lit, "");
    EXPECT_EQ(v.X1, x) << "the map moved while the person was in the menu bar";
    key("Escape", "", "");
    leftMovesTheMap(x);
    // The window moved by Alt+drag: the release of Alt is no tap of it, the arrows and Space
    // are the map's.
    // After what the window manager did with Alt held: nothing lit, Left moves the map.
    auto leftIsTheMaps = [&](const char *after) {
      ASSERT_TRUE(wintest::WaitUntil([] { return KeyboardFree(); }, kMs));
      QApplication::processEvents();
      EXPECT_EQ(LitInTheBar(w), "") << "the bar is lit after the " << after;
      const int64_t at = v.X1;
      Xdo({"key", "Left"});
      EXPECT_TRUE(wintest::WaitUntil([&] { return v.X1 < at; }, kMs)) << "Left did not move the map after the " << after;
    };
    AltMove(w, 40, 30);
    leftIsTheMaps("Alt+drag");
    Xdo({"key", "space"});
    EXPECT_TRUE(in("", "")) << "Space after the Alt+drag: " << LitInTheBar(w) << " lit, " << OpenMenu() << " open";
    AltRightDrag(w, 60, 0);
    QApplication::processEvents();
    x = v.X1;
    Xdo({"key", "Right"});
    EXPECT_TRUE(wintest::WaitUntil([&] { return v.X1 > x; }, kMs)) << "Right did not move the map after the resize";
    EXPECT_TRUE(in("", ""));
    // An Alt+click that moves nothing (the window manager raises the window and keeps the click):
    // no tap of Alt either, with the button pressed and let go at a person's pace.
    const QRect g = XGeometry(w);
    const QPoint mid(g.x() + g.width() / 2, g.y() + g.height() / 2);
    Xdo({"mousemove", N(mid.x()), N(mid.y())});
    Xdo({"keydown", "alt"});
    Xdo({"mousedown", "1"});
    Xdo({"mouseup", "1"});
    Xdo({"keyup", "alt"});
    leftIsTheMaps("Alt+click");
    EXPECT_TRUE(in("", ""));
    // The same with the button pressed in the millisecond of Alt's press (no pause between):
    // a few times, as the two share it only now and then.
    for (int i = 0; i < 5; ++i) {
      Xdo({"keydown", "--delay", "0", "alt", "mousedown", "1", "mouseup", "1", "keyup", "--delay", "0", "alt"});
      ASSERT_TRUE(wintest::WaitUntil([] { return KeyboardFree(); }, kMs));
      QApplication::processEvents();
      const std::string lit = LitInTheBar(w);
      EXPECT_EQ(lit, "") << "the bar is lit after a fast Alt+click (try " << i + 1 << ")";
      if (!lit.empty()) key("Escape", "", "");
    }
    x = v.X1;
    Xdo({"key", "Left"});
    EXPECT_TRUE(wintest::WaitUntil([&] { return v.X1 < x; }, kMs)) << "Left did not move the map after a fast Alt+click";
    EXPECT_TRUE(in("", ""));
    // A tap of Alt alone still puts the bar in keyboard mode.
    key("alt", "MnFile1", "");
    key("Escape", "", "");
  }
};

TEST_F(MapMenuKeys, TheMapProgramsWindow) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  ExpectArrowsStayInTheMenuBar(w);
}

// Alt+V, Right lights Options and Enter opens it; Alt+F, Left lights Info and Enter opens it.
// Each dialog closed, the map has its keys again.
TEST_F(MapMenuKeys, EnterOnAnItemWithNoMenuOpensItsDialog) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Equal));
  wintest::DesktopWindowEvents desktop;
  struct Row {
    const char *dialog;
    Qt::Key menu, arrow;
    const char *lit;
  };
  for (const Row r : {Row{"MapOptions", Qt::Key_V, Qt::Key_Right, "MnOptions2"},
                      Row{"TMrvMapInfo", Qt::Key_F, Qt::Key_Left, "MnInfo"}}) {
    SCOPED_TRACE(r.dialog);
    const MapView &v = w->View();
    const int64_t x = v.X1;
    KeyInTheMap(w, r.menu, Qt::AltModifier);
    KeyInTheMap(w, r.arrow);
    ASSERT_EQ(LitInTheBar(w), r.lit);
    bool shown = false;
    wintest::ModalAnswer answer(r.dialog, [&](QWidget *d) {
      shown = true;
      EXPECT_TRUE(wintest::DriveWindow(d).Key(Qt::Key_Escape));
      EXPECT_TRUE(wintest::WaitGone(QPointer<QWidget>(d)));
    });
    KeyInTheMap(w, Qt::Key_Return);
    ASSERT_TRUE(answer.Answered()) << "Enter did not open " << r.dialog;
    EXPECT_TRUE(shown);
    EXPECT_EQ(v.X1, x) << "the map moved";
    ASSERT_TRUE(wintest::WaitUntil([&] { return w->isActiveWindow(); }));
    EXPECT_EQ(LitInTheBar(w), "");
    EXPECT_EQ(OpenMenu(), "");
    KeyInTheMap(w, Qt::Key_Left);
    EXPECT_LT(v.X1, x) << "Left did not move the map once the dialog went";
  }
}

TEST_F(MapMenuKeys, OnA1600x1200Desktop) {
  if (!dragtest::OnDesktop())
    return dragtest::ExpectPassOnDesktop(1600, 1200, "MapMenuKeys.OnA1600x1200Desktop");
  Rows();
}

TEST_F(MapMenuKeys, OnA1024x768Desktop) {
  if (!dragtest::OnDesktop())
    return dragtest::ExpectPassOnDesktop(1024, 768, "MapMenuKeys.OnA1024x768Desktop");
  Rows();
}

}  // namespace
