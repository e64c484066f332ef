// After a window of the program went, the program keeps the keyboard for the keys typed on
// until the window manager has given the focus back. A mouse press anywhere ends that at once,
// also while the program is still busy and also a press the program never gets. So a move or
// resize the person starts then, by the frame's grip or by Alt+drag, takes place: the window
// manager starts one only if it can take the keyboard, and tries once, at the drag's first
// motion, which may be the first pixel moved, a millisecond after the press: the keyboard is
// already free when the window manager gets the press. On a desktop (Xvfb with openbox), the
// mouse and keys through the X server.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <string>

#include "desktop/drag_on_desktop.h"
#include "platform/qt/VxForm.h"
#include "platform/qt/VxKeyHold.h"
#include "platform/qt/VxModal.h"
#include "common/vx_deadlines.h"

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

// A window with a box over it that has the keyboard; Enter takes the box's OK button.
struct WindowAndBox {
  QWidget main;
  QDialog box{&main};

  void Show() {
    main.setWindowTitle("Keyboard kept");
    auto *line = new QLineEdit(&main);
    line->setGeometry(10, 10, 200, 24);
    main.setGeometry(200, 160, 480, 360);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, vxtest::kWindowMs));
    ASSERT_TRUE(wintest::WaitUntil([&] { return main.isActiveWindow(); }, kMs)) << "the window never had the keyboard";
    box.resize(260, 120);
    auto *ok = new QPushButton("OK", &box);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    box.show();
    ASSERT_TRUE(wintest::WaitUntil([&] { return box.isActiveWindow(); }, kMs)) << "the box never had the keyboard";
    ASSERT_TRUE(wintest::WaitUntil([] { return KeyboardFree(); }, kMs));
  }
};

// The box goes while the program is busy, and the person drags the window the way given right
// away.
void DragRightAfterABoxWent(const Way &way) {
  SCOPED_TRACE(way.name);
  WindowAndBox w;
  ASSERT_NO_FATAL_FAILURE(w.Show());
  QWidget &main = w.main;
  QDialog &box = w.box;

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

// The box closed by a key through the X server (Enter, Esc, or Alt+F4, which the window manager
// takes), then afterMs after it left the screen and the key was let go the frame's grip pressed and moved by a pixel at
// a time with no wait, as a fine mouse or a touchpad sends right after the press. The window
// manager begins the drag at the first pixel and tries to take the keyboard there, so it must
// already be free; and it gives up a drag begun while it still took the box for the one with
// the focus, so the press must wait until it is done with the box. (A press before the box left
// the screen is one no person makes: the window manager gives that drag up itself.)
void FineDragRightAfterABoxWent(const char *closeKey, int afterMs) {
  SCOPED_TRACE(std::string(closeKey) + ", " + std::to_string(afterMs) + " ms after");
  WindowAndBox w;
  ASSERT_NO_FATAL_FAILURE(w.Show());
  QWidget &main = w.main;
  QDialog &box = w.box;

  const QRect g = XGeometry(&main);
  const std::array<int, 4> e = FrameExtents(&main);
  const QPoint grip(g.x() + g.width() + e[1] - 1, g.y() + g.height() + e[3] - 1);
  constexpr int kSteps = 40;
  const QRect want(g.topLeft(), Resized(&main, g.size(), QPoint(kSteps, kSteps)));
  Xdo({"mousemove", N(grip.x()), N(grip.y())});
  KeyThenFineDragOnceGone drag(closeKey, box.winId(), afterMs, QPoint(kSteps, kSteps));
  EXPECT_TRUE(wintest::WaitUntil([&] { return !box.isVisible(); }, kMs)) << "the box did not go";
  ASSERT_TRUE(drag.Join()) << "the box stays on the screen";
  QRect at;
  MoveHeld(grip + QPoint(kSteps, kSteps), grip + QPoint(kSteps, kSteps), [&] { return (at = XGeometry(&main)) == want; });
  LetGo({}, 1);
  EXPECT_EQ(at, want) << "window at " << at.x() << "," << at.y() << " " << at.width() << " x " << at.height();
  EXPECT_TRUE(WaitSizesAgree(&main));
}

void EveryFineDrag() {
  static const bool installed = (keyhold::Install(), true);
  (void)installed;
  // The first few milliseconds step by a few: the press then comes as the keep begins.
  for (const char *key : {"Return", "Escape", "alt+F4"})
    for (const int afterMs : {0, 2, 5, 10, 20, 60, 150}) FineDragRightAfterABoxWent(key, afterMs);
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

TEST(KeyboardKeep, FreeBeforeTheWindowManagerGetsAPressSoThatAFineDragRightAfterABoxWentTakesPlaceOnA1600x1200Desktop) {
  if (!OnDesktop())
    return ExpectPassOnDesktop(
        1600, 1200,
        "KeyboardKeep.FreeBeforeTheWindowManagerGetsAPressSoThatAFineDragRightAfterABoxWentTakesPlaceOnA1600x1200Desktop");
  EveryFineDrag();
}

TEST(KeyboardKeep, FreeBeforeTheWindowManagerGetsAPressSoThatAFineDragRightAfterABoxWentTakesPlaceOnA1024x768Desktop) {
  if (!OnDesktop())
    return ExpectPassOnDesktop(
        1024, 768,
        "KeyboardKeep.FreeBeforeTheWindowManagerGetsAPressSoThatAFineDragRightAfterABoxWentTakesPlaceOnA1024x768Desktop");
  EveryFineDrag();
}

// Alt+F4 through the X server right after Enter closed a box, while the program keeps the
// keyboard (the window manager never gets it then): the window the box's answer opens takes
// it and closes as the window manager's close closes it, whatever kind of window it is. A
// message box gives the answer of its Esc button (OK where OK is its only one), a dialog is
// cancelled, a form runs its own close.
class OwnClose : public TForm {
 public:
  OwnClose() : TForm(nullptr, "OwnClose") { resize(300, 160); }
  bool asked = false;

 protected:
  void closeEvent(QCloseEvent *e) override {
    asked = true;
    TForm::closeEvent(e);
  }
};

int Box(QMessageBox::StandardButtons buttons) {
  QMessageBox b;
  b.setText("Next");
  b.setStandardButtons(buttons);
  return RunModal(b);
}

void AltF4RightAfterABoxWent(const char *name, const std::function<int()> &open, int want, int paceMs) {
  SCOPED_TRACE(std::string(name) + ", Alt+F4 " +
               (paceMs == 0 ? std::string("as the box goes") : std::to_string(paceMs) + " ms after the Enter"));
  WindowAndBox w;
  ASSERT_NO_FATAL_FAILURE(w.Show());
  bool done = false;
  int got = -1;
  // Left up when the close was lost: the deadline closes it, so that the row ends.
  QTimer lost;
  lost.setSingleShot(true);
  QObject::connect(&lost, &QTimer::timeout, [] {
    if (QWidget *m = QApplication::activeModalWidget()) m->close();
  });
  QProcess keys, close;
  QObject::connect(&w.box, &QDialog::finished, [&] {
    lost.start(vxtest::kStateMs);
    // Typed as the box goes: the program is busy with the next window meanwhile.
    if (paceMs == 0) close.start("xdotool", {"key", "alt+F4"});
    got = open();
    done = true;
  });
  if (paceMs == 0) keys.start("xdotool", {"key", "Return"});
  else keys.start("xdotool", {"key", "--delay", N(paceMs), "Return", "alt+F4"});
  ASSERT_TRUE(keys.waitForStarted(kMs));
  EXPECT_TRUE(wintest::WaitUntil([&] { return done; }, 2 * vxtest::kStateMs));
  EXPECT_TRUE(lost.isActive()) << "the window stayed up";
  lost.stop();
  EXPECT_EQ(got, want);
  keys.waitForFinished(kMs);
  close.waitForFinished(kMs);
  EXPECT_TRUE(wintest::WaitUntil([] { return KeyboardFree(); }, kMs));
}

TEST(KeyboardKeep, AltF4TypedRightAfterABoxWentClosesTheNextWindowAsTheWindowManagersCloseDoes) {
  if (!OnDesktop())
    return ExpectPassOnDesktop(1600, 1200,
                               "KeyboardKeep.AltF4TypedRightAfterABoxWentClosesTheNextWindowAsTheWindowManagersCloseDoes");
  static const bool installed = (keyhold::Install(), true);
  (void)installed;
  using MB = QMessageBox;
  const struct {
    const char *name;
    std::function<int()> open;
    int want;
  } rows[] = {
      {"message box, OK only", [] { return Box(MB::Ok); }, MB::Ok},
      {"message box, OK and Cancel", [] { return Box(MB::Ok | MB::Cancel); }, MB::Cancel},
      {"message box, Yes and No", [] { return Box(MB::Yes | MB::No); }, MB::No},
      {"message box, Yes, No and Cancel", [] { return Box(MB::Yes | MB::No | MB::Cancel); }, MB::Cancel},
      {"message box, Abort, Retry and Ignore", [] { return Box(MB::Abort | MB::Retry | MB::Ignore); }, MB::Abort},
      {"file picker",
       [] {
         QFileDialog d(nullptr, QString(), QDir::tempPath());
         d.setOption(QFileDialog::DontUseNativeDialog);
         return RunModal(d);
       },
       QDialog::Rejected},
      {"font dialog",
       [] {
         QFontDialog d;
         d.setOption(QFontDialog::DontUseNativeDialog);
         return RunModal(d);
       },
       QDialog::Rejected},
      {"colour dialog",
       [] {
         QColorDialog d;
         d.setOption(QColorDialog::DontUseNativeDialog);
         return RunModal(d);
       },
       QDialog::Rejected},
      {"form with a close of its own",
       [] {
         OwnClose f;
         const int r = f.ShowModal();
         return f.asked ? r : -2;
       },
       mrCancel},
  };
  // As the box goes (0), and 30 ms after the Enter. (Typed with the Enter at once, it reaches
  // the window manager, which closes the box, already closed.)
  for (int pace : {0, 30})
    for (const auto &r : rows) AltF4RightAfterABoxWent(r.name, r.open, r.want, pace);
}

}  // namespace
