// After a window of the program went, the program keeps the keyboard for the keys typed on
// until the window manager has given the focus back. A mouse press anywhere ends that at once,
// also while the program is still busy and also a press the program never gets. So a move or
// resize the person starts then, by the frame's grip or by Alt+drag, takes place: the window
// manager starts one only if it can take the keyboard, and tries once, at the drag's first
// motion. On a desktop (Xvfb with openbox), the mouse and keys through the X server.
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <functional>
#include <string>

#include "desktop/drag_on_desktop.h"
#include "platform/qt/VxKeyHold.h"

namespace {
using namespace dragtest;

// xdotool run to its end while the program stays busy: its events wait meanwhile.
void Busy(const QStringList &args) {
  QProcess p;
  p.start("xdotool", args);
  if (!p.waitForStarted(kMs) || !p.waitForFinished(kMs)) ADD_FAILURE() << "xdotool did not end";
}

// Waits until cond holds while the program stays busy; cond's last answer.
bool WaitBusy(const std::function<bool()> &cond, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!cond()) {
    if (clock.elapsed() > ms) return cond();
    QThread::msleep(5);
  }
  return true;
}

enum class How { Grip, AltRightDrag, AltMove };

struct Way {
  const char *name;
  How how;
};

// A window with a box over it that has the keyboard; the box goes while the program is busy,
// and the person drags the window the way given right away.
void DragRightAfterABoxWent(const Way &way) {
  SCOPED_TRACE(way.name);
  QWidget main;
  main.setWindowTitle("Keyboard kept");
  auto *line = new QLineEdit(&main);
  line->setGeometry(10, 10, 200, 24);
  main.setGeometry(200, 160, 480, 360);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  ASSERT_TRUE(wintest::WaitUntil([&] { return main.isActiveWindow(); }, kMs)) << "the window never had the keyboard";
  QDialog box(&main);
  box.resize(260, 120);
  box.show();
  ASSERT_TRUE(wintest::WaitUntil([&] { return box.isActiveWindow(); }, kMs)) << "the box never had the keyboard";
  ASSERT_TRUE(wintest::WaitUntil([] { return KeyboardFree(); }, kMs));

  const QRect g = XGeometry(&main);
  const std::array<int, 4> e = FrameExtents(&main);
  QString key;
  int button = 1;
  QPoint from, by;
  QRect want;
  switch (way.how) {
    case How::Grip:
      from = QPoint(g.x() + g.width() + e[1] - 1, g.y() + g.height() + e[3] - 1);
      by = QPoint(150, 80);
      want = QRect(g.topLeft(), Resized(&main, g.size(), by));
      break;
    case How::AltRightDrag:
      key = "alt";
      button = 3;
      from = QPoint(g.x() + g.width() * 7 / 8, g.y() + g.height() * 7 / 8);
      by = QPoint(150, 80);
      want = QRect(g.topLeft(), Resized(&main, g.size(), by));
      break;
    case How::AltMove:
      key = "alt";
      from = QPoint(g.x() + g.width() / 2, g.y() + g.height() - 10);
      by = QPoint(120, 60);
      want = g.translated(by);
      break;
  }

  QElapsedTimer since;
  box.hide();
  since.start();
  ASSERT_FALSE(KeyboardFree()) << "the keyboard was not kept for the window after the box went";
  Busy({"mousemove", N(from.x()), N(from.y())});
  if (!key.isEmpty()) Busy({"keydown", key});
  Busy({"mousedown", N(button)});
  const bool freed = WaitBusy([] { return KeyboardFree(); }, kMs);
  const qint64 after = since.elapsed();
  EXPECT_TRUE(freed) << "the keyboard stays kept after the press";
  EXPECT_LT(after, keyhold::kKeyboardKeptAtMostMs) << "let go only where the keep ends by itself, not at the press";

  // The program back at its events: the drag goes on and the window follows it.
  QRect at;
  MoveHeld(from, from + by, [&] { return (at = XGeometry(&main)) == want; });
  LetGo(key, button);
  EXPECT_EQ(at, want) << "window at " << at.x() << "," << at.y() << " " << at.width() << " x " << at.height();
  EXPECT_TRUE(WaitSizesAgree(&main));
  EXPECT_EQ(main.size(), want.size());
}

void EveryWay() {
  static const bool installed = (keyhold::Install(), true);
  (void)installed;
  for (const Way &way : {Way{"the frame's grip", How::Grip}, Way{"Alt+right-drag", How::AltRightDrag},
                         Way{"Alt+drag that moves it", How::AltMove}})
    DragRightAfterABoxWent(way);
}

TEST(KeyboardKeep, LetGoAtAPressSoThatADragByTheWindowManagerRightAfterABoxWentTakesPlaceOnA1600x1200Desktop) {
  if (!OnDesktop())
    return ExpectPassOnDesktop(
        1600, 1200, "KeyboardKeep.LetGoAtAPressSoThatADragByTheWindowManagerRightAfterABoxWentTakesPlaceOnA1600x1200Desktop");
  EveryWay();
}

TEST(KeyboardKeep, LetGoAtAPressSoThatADragByTheWindowManagerRightAfterABoxWentTakesPlaceOnA1024x768Desktop) {
  if (!OnDesktop())
    return ExpectPassOnDesktop(
        1024, 768, "KeyboardKeep.LetGoAtAPressSoThatADragByTheWindowManagerRightAfterABoxWentTakesPlaceOnA1024x768Desktop");
  EveryWay();
}

}  // namespace
