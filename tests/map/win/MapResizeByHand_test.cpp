// The map window resized by a person on a real desktop (Xvfb with openbox, the mouse through
// the X server): wider by the frame's grip or Alt+right-drag, narrower than its least width,
// taller than the screen, in proportion, maximised and back. In each size the X window and the
// window's own size agree, every pixel of it is painted, every status text lies within its
// field and the map area is the largest square that fits inside the window. Made wider, it
// stays so, shown on the screen as it draws itself, through Space, zooms by key and mouse and
// the Open and Options dialogs opened over it, in both views of the world. Right after the
// Options dialog went, a fine drag of the frame's grip (a pixel at a time, from the press on)
// resizes it too.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <fstream>
#include <functional>

#include "desktop/drag_on_desktop.h"
#include "platform/qt/VxText.h"
#include "map/win/MP_start.h"
#include "map/win/map_window_fixture.h"
#include "common/vx_deadlines.h"

namespace {
using namespace maptest;
using namespace dragtest;

class MapResizeByHand : public MapWindowFixture {
 protected:
  // The map drawn again in the size the window has, then the rows' checks.
  static void ExpectMapWhole(TAllMap *w, const std::string &row) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(WaitSizesAgree(w)) << "X window " << XGeometry(w).width() << " x " << XGeometry(w).height()
                                   << ", window " << w->width() << " x " << w->height();
    ASSERT_TRUE(wintest::WaitUntil(
        [&] { return !w->ResizePending() && w->MapImage().size() == w->MapArea()->size(); }, kMs))
        << "the map was not drawn again at " << w->MapArea()->width() << " x " << w->MapArea()->height();
    ExpectWindowWhole(w, row);
    const QWidget *area = w->MapArea();
    const QRect a(area->mapTo(w, QPoint(0, 0)), area->size());
    EXPECT_TRUE(w->rect().contains(a)) << "map area outside the window";
    EXPECT_EQ(a.width(), a.height()) << "map area not square";
    const QWidget *bar = w->StatusField(0)->parentWidget();
    const QRect b(bar->mapTo(w, QPoint(0, 0)), bar->size());
    EXPECT_EQ(b.width(), w->width()) << "the status bar not across the window";
    EXPECT_EQ(b.bottom(), w->height() - 1) << "the status bar not at the window's bottom";
    // The largest square between the tools and the status bar.
    EXPECT_EQ(a.width(), std::min(w->width(), b.top() - a.top())) << "map area not the largest square";
    for (int i = 0; i < 5; ++i) {
      QLabel *f = w->StatusField(i);
      const int need = f->fontMetrics().horizontalAdvance(f->text());
      EXPECT_LE(need, f->contentsRect().width()) << "field " << i << " \"" << f->text().toStdString() << "\"";
      const QRect r(f->mapTo(w, QPoint(0, 0)), f->size());
      EXPECT_TRUE(w->rect().contains(r)) << "field " << i << " outside the window";
    }
    // The longest text each field can show fits it too.
    const std::array<std::vector<std::string>, 5> texts = w->StatusTexts();
    for (int i = 0; i < 5; ++i)
      for (const std::string &t : texts[i])
        EXPECT_LE(w->StatusField(i)->fontMetrics().horizontalAdvance(FromWin1252(t)),
                  w->StatusField(i)->contentsRect().width())
            << "field " << i << " \"" << t << "\"";
  }

  // The map whole (as ExpectMapWhole) and on the screen as the window draws it, the mouse
  // moved off the window first (no hover, no tool tip).
  static void ExpectMapShown(TAllMap *w, const std::string &row) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    Xdo({"mousemove", N(screen.width() - 1), N(screen.height() - 1)});
    ExpectMapWhole(w, row);
    SCOPED_TRACE(row);
    const std::string diff = WaitShownAsDrawn(w);
    EXPECT_TRUE(diff.empty()) << "not shown as drawn: " << diff;
  }

  // Waits until the shown width of the world changed to the side wanted.
  static void ExpectZoomed(TAllMap *w, int32_t before, bool in, const std::string &how) {
    EXPECT_TRUE(wintest::WaitUntil([&] { return in ? w->View().DX < before : w->View().DX > before; }, kMs))
        << how << " did not zoom " << (in ? "in" : "out") << ": width " << w->View().DX << " was " << before;
  }

  // A click through the X server in the middle of a control of the window.
  static void ClickOn(QWidget *c) {
    const QPoint at = c->mapToGlobal(QPoint(c->width() / 2, c->height() / 2));
    Xdo({"mousemove", N(at.x()), N(at.y()), "click", "1"});
  }

  // A dialog opened by open (keys or clicks through the X server), moved by Alt+drag so that
  // it stands over the window's right strip, closed by Esc.
  static void OpenMoveClose(TAllMap *w, const char *name, const std::function<void()> &open) {
    bool over = false, gone = false;
    wintest::ModalAnswer answer(name, [&](QWidget *d) {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(d, vxtest::kWindowMs));
      const QRect win = XGeometry(w), at = XGeometry(d);
      // Grabbed near its bottom left, so that the pointer stays on the screen; held until the
      // dialog stands over the strip (the window manager may stop it a few pixels short of the
      // pointer at an edge).
      const QPoint from(at.x() + 20, at.y() + at.height() - 10);
      const QRect right(win.x() + win.width() - 90, win.y(), 90, win.height());
      Drag("alt", 1, from,
           from + QPoint(win.x() + win.width() - 200 - at.x(),
                         std::max(0, win.y() + win.height() - 100 - (at.y() + at.height()))),
           [&] { return XGeometry(d).intersects(right); });
      over = XGeometry(d).intersects(right);
      Xdo({"key", "Escape"});
      gone = wintest::WaitGone(QPointer<QWidget>(d), kMs);
      if (!gone) wintest::GiveUp(d);
    });
    open();
    ASSERT_TRUE(wintest::WaitUntil([&] { return answer.Done(); }, kMs)) << "no dialog " << name;
    EXPECT_TRUE(over) << name << " not moved over the window's right strip";
    EXPECT_TRUE(gone) << name << " not closed by Esc";
  }

  // After the wider drag: the window stays whole and shown as it draws itself through Space,
  // zooms by key and by mouse, and the Open and Options dialogs opened over it and closed.
  static void StaysWhole(TAllMap *w) {
    Xdo({"key", "space"});
    ExpectMapShown(w, "wider, Space typed");
    struct Step {
      const char *name;
      bool in;
    };
    for (const Step k : {Step{"equal", true}, Step{"minus", false}, Step{"KP_Add", true}, Step{"KP_Subtract", false}}) {
      const int32_t before = w->View().DX;
      Xdo({"key", k.name});
      ExpectZoomed(w, before, k.in, k.name);
      ExpectMapShown(w, std::string("wider, zoomed by the key ") + k.name);
    }
    for (const Step t : {Step{"ImagePlus", true}, Step{"ImageMinus", false}}) {
      const int32_t before = w->View().DX;
      ClickOn(w->findChild<QWidget *>(QString::fromLatin1(t.name)));
      ExpectZoomed(w, before, t.in, t.name);
      ExpectMapShown(w, std::string("wider, zoomed by the tool ") + t.name);
    }
    {
      // A band dragged over the middle of the map.
      const QWidget *a = w->MapArea();
      const int32_t before = w->View().DX;
      Drag({}, 1, a->mapToGlobal(QPoint(a->width() * 3 / 10, a->height() * 3 / 10)),
           a->mapToGlobal(QPoint(a->width() * 6 / 10, a->height() * 6 / 10)));
      ExpectZoomed(w, before, true, "a band");
      ExpectMapShown(w, "wider, zoomed by a band");
    }
    OpenMoveClose(w, "MapFileDialog", [] { Xdo({"key", "ctrl+o"}); });
    ExpectMapShown(w, "wider, the Open dialog closed");
    OpenMoveClose(w, "MapOptions", [w] {
      QMenuBar *bar = w->MenuBar();
      const QRect r = bar->actionGeometry(w->Action("MnOptions2"));
      const QPoint at = bar->mapToGlobal(r.center());
      Xdo({"mousemove", N(at.x()), N(at.y()), "click", "1"});
    });
    ExpectMapShown(w, "wider, the Options dialog closed");
  }

  // The fresh window (in the view with Europe or the Pacific in the middle) made wider; all:
  // then the other sizes too.
  void Rows(bool pacific = false, bool all = true) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const bool large = screen.width() >= 1600;
    TAllMap *w = Start(screen.width(), screen.height());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, vxtest::kWindowMs));
    if (pacific) ChooseView(w, true);
    ExpectMapWhole(w, "fresh start");
    // Wider: the grip (and down a little) on the large screen, Alt+right-drag on the small one.
    const QRect first = XGeometry(w);
    if (large)
      DragGrip(w, 200, 108);
    else
      AltRightDrag(w, 150, 0);
    ExpectMapWhole(w, "wider");
    EXPECT_EQ(w->width(), first.width() + (large ? 200 : 150));
    EXPECT_EQ(w->height(), first.height() + (large ? 108 : 0));
    StaysWhole(w);
    if (!all) return;
    // Narrower than the least width: the window manager stops at it, or the window lays itself
    // out in what it got.
    AltRightDrag(w, 326 - w->width(), 0);
    ExpectMapWhole(w, "narrower than the least width");
    EXPECT_EQ(w->width(), std::max(326, w->minimumWidth()));
    // Taller than the screen, then back to a height on the screen, its top shown again.
    DragTallerThanTheScreen(w, screen.height());
    ExpectMapWhole(w, "taller than the screen");
    EXPECT_GT(w->height(), screen.height());
    DragGrip(w, 0, 600 - w->height());
    AltMove(w, 0, 60 - XGeometry(w).y());
    ExpectMapWhole(w, "back on the screen");
    // In proportion.
    const QSize before = w->size();
    DragGrip(w, 100, 100);
    ExpectMapWhole(w, "in proportion");
    EXPECT_EQ(w->size(), before + QSize(100, 100));
    // Maximised by the button: it stays so, on the screen, drawn whole; and back.
    const QSize normal = w->size();
    ClickMaximise(w);
    ASSERT_TRUE(wintest::WaitUntil([&] { return Maximised(w); }, kMs)) << "not maximised";
    ExpectMapWhole(w, "maximised");
    EXPECT_TRUE(Maximised(w));
    EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(XGeometry(w))) << "off the screen";
    EXPECT_EQ(w->width(), screen.width());
    ClickMaximise(w);
    ASSERT_TRUE(wintest::WaitUntil([&] { return !Maximised(w); }, kMs)) << "still maximised";
    ExpectMapWhole(w, "back from maximised");
    EXPECT_EQ(w->size(), normal);
  }

  // The Options dialog opened by Alt+O and closed by a key (Enter, Esc, or Alt+F4, which the
  // window manager takes), then 0, 60 and 150 ms after it left the screen and the key was let
  // go the frame's grip pressed and moved by a pixel at a time with no wait, as a fine mouse or
  // a touchpad sends: the window takes the size dragged to, also while it draws the map again
  // after the dialog. Smaller and larger in turn.
  void FineDragsRightAfterTheOptions(bool pacific) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    TAllMap *w = Start(screen.width(), screen.height());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, vxtest::kWindowMs));
    if (pacific) ChooseView(w, true);
    constexpr int kSteps = 40;
    int sign = -1;
    for (const char *key : {"Return", "Escape", "alt+F4"})
      for (const int afterMs : {0, 60, 150}) {
        SCOPED_TRACE(std::string(key) + ", " + std::to_string(afterMs) + " ms after");
        const QRect g = XGeometry(w);
        const std::array<int, 4> e = FrameExtents(w);
        const QPoint grip(g.x() + g.width() + e[1] - 1, g.y() + g.height() + e[3] - 1);
        const QPoint by(sign * kSteps, sign * kSteps);
        const QRect want(g.topLeft(), Resized(w, g.size(), by));
        Xdo({"mousemove", N(grip.x()), N(grip.y())});
        // Sent once the dialog has the keyboard; the window goes on meanwhile.
        std::unique_ptr<KeyThenFineDragOnceGone> drag;
        wintest::ModalAnswer answer("MapOptions", [&](QWidget *d) {
          EXPECT_TRUE(wintest::WaitUntil([&] { return d->isActiveWindow() && KeyboardFree(); }, kMs))
              << "the dialog never had the keyboard";
          drag = std::make_unique<KeyThenFineDragOnceGone>(key, d->winId(), afterMs, by);
        });
        Xdo({"key", "alt+o"});
        ASSERT_TRUE(answer.Answered()) << "no Options dialog";
        EXPECT_TRUE(wintest::WaitUntil([] { return !QApplication::activeModalWidget(); }, kMs)) << "the dialog stays";
        ASSERT_TRUE(drag && drag->Join()) << "the dialog stays on the screen";
        QRect at;
        MoveHeld(grip + by, grip + by, [&] { return (at = XGeometry(w)) == want; });
        LetGo({}, 1);
        EXPECT_EQ(at, want) << "window at " << at.x() << "," << at.y() << " " << at.width() << " x " << at.height()
                            << ", the drag leads to " << want.width() << " x " << want.height();
        EXPECT_TRUE(WaitSizesAgree(w));
        EXPECT_EQ(w->size(), want.size());
        sign = -sign;
      }
  }
};

TEST_F(MapResizeByHand, ByTheMouseOnA1600x1200Desktop) {
  if (!OnDesktop()) return ExpectPassOnDesktop(1600, 1200, "MapResizeByHand.ByTheMouseOnA1600x1200Desktop");
  Rows();
}

TEST_F(MapResizeByHand, ByTheMouseOnA1024x768Desktop) {
  if (!OnDesktop()) return ExpectPassOnDesktop(1024, 768, "MapResizeByHand.ByTheMouseOnA1024x768Desktop");
  Rows();
}

TEST_F(MapResizeByHand, WiderWithThePacificInTheMiddleOnA1600x1200Desktop) {
  if (!OnDesktop())
    return ExpectPassOnDesktop(1600, 1200, "MapResizeByHand.WiderWithThePacificInTheMiddleOnA1600x1200Desktop");
  Rows(true, false);
}

TEST_F(MapResizeByHand, WiderWithThePacificInTheMiddleOnA1024x768Desktop) {
  if (!OnDesktop())
    return ExpectPassOnDesktop(1024, 768, "MapResizeByHand.WiderWithThePacificInTheMiddleOnA1024x768Desktop");
  Rows(true, false);
}

TEST_F(MapResizeByHand, FineDragRightAfterTheOptionsWentOnA1600x1200Desktop) {
  if (!OnDesktop()) return ExpectPassOnDesktop(1600, 1200, "MapResizeByHand.FineDragRightAfterTheOptionsWentOnA1600x1200Desktop");
  FineDragsRightAfterTheOptions(false);
}

TEST_F(MapResizeByHand, FineDragRightAfterTheOptionsWentOnA1024x768Desktop) {
  if (!OnDesktop()) return ExpectPassOnDesktop(1024, 768, "MapResizeByHand.FineDragRightAfterTheOptionsWentOnA1024x768Desktop");
  FineDragsRightAfterTheOptions(false);
}

TEST_F(MapResizeByHand, FineDragRightAfterTheOptionsWentWithThePacificInTheMiddleOnA1600x1200Desktop) {
  if (!OnDesktop())
    return ExpectPassOnDesktop(
        1600, 1200, "MapResizeByHand.FineDragRightAfterTheOptionsWentWithThePacificInTheMiddleOnA1600x1200Desktop");
  FineDragsRightAfterTheOptions(true);
}

TEST_F(MapResizeByHand, FineDragRightAfterTheOptionsWentWithThePacificInTheMiddleOnA1024x768Desktop) {
  if (!OnDesktop())
    return ExpectPassOnDesktop(
        1024, 768, "MapResizeByHand.FineDragRightAfterTheOptionsWentWithThePacificInTheMiddleOnA1024x768Desktop");
  FineDragsRightAfterTheOptions(true);
}

// Without a desktop: the size the window is given (as the window manager gives it) is the size
// it lays itself out in, the map area the largest square that fits; where the program sets
// the size itself (start-up, a script's FORMAT), the map area is square with 40 pixels beside.
TEST_F(MapResizeByHand, KeepsTheSizeItIsGivenAndSetsItsOwnByTheMapArea) {
  if (OnDesktop()) GTEST_SKIP() << "runs without a desktop";
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->width(), w->MapArea()->width() + 40) << "start-up";
  const QSize least = w->minimumSize();
  EXPECT_GT(least.width(), 0);
  EXPECT_GT(least.height(), 0);
  for (const QSize size : {QSize(900, 600), QSize(least.width(), 900), QSize(1200, 1150), QSize(700, 1300)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    w->resize(size);
    ASSERT_TRUE(wintest::WaitUntil([&] { return !w->ResizePending(); }));
    EXPECT_EQ(w->size(), size);
    const QWidget *bar = w->StatusField(0)->parentWidget();
    EXPECT_EQ(w->MapArea()->width(), std::min(size.width(), bar->y() - w->MapArea()->y()));
    EXPECT_EQ(w->MapArea()->width(), w->MapArea()->height());
    EXPECT_EQ(bar->width(), size.width());
    EXPECT_EQ(MapCtx.Width, size.width());
    EXPECT_EQ(MapCtx.Height, size.height());
  }
  // A script's FORMAT on the window higher than the screen: the program's own size again,
  // lower than the screen.
  const std::string script = dir_.Path("paper.msf");
  {
    std::ofstream out(script, std::ios::binary);
    out << "FORMAT 300,200\r\n";
  }
  const MapFileDialogFn saved = MapFileDialogHook;
  MapFileDialogHook = [&](QWidget *, const MapFileQuestion &) { return script; };
  EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(w->Action("Script")));
  MapFileDialogHook = saved;
  EXPECT_EQ(w->width(), w->MapArea()->width() + 40);
  EXPECT_EQ(w->height(), 1200 - 28);
}

}  // namespace
