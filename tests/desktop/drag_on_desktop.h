// A window of this test program resized on a real desktop as a person resizes it: Xvfb with
// openbox (the desktop suite's session), the mouse through the X server (xdotool): the frame's
// bottom-right grip dragged, an Alt+right-drag, an Alt+left-drag that moves the window, the
// maximise button. The root window is painted in a marker colour first, so that a strip the
// window leaves unpainted shows in a screenshot.
//
// A test runs itself in a child process on the desktop: the parent (ExpectPassOnDesktop) starts
// the session and the child, the child (OnDesktop() true) shows the window, drags and checks.
#pragma once
#include <xcb/xcb.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>
#include <vector>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "desktop/desktop_session.h"
#include "support/win/win_drive.h"

namespace dragtest {

constexpr int kMs = desktop::kWindowMs;
constexpr QRgb kMarker = qRgb(0x13, 0xf7, 0xa2);  // no window paints this colour

inline bool OnDesktop() { return qEnvironmentVariableIsSet("VX_DRAG_CHILD"); }

// The root window in the marker colour, as xsetroot -solid paints it.
inline void PaintRoot(const std::string &display) {
  xcb_connection_t *c = xcb_connect(display.c_str(), nullptr);
  if (!xcb_connection_has_error(c)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t pixel = kMarker & 0xffffff;
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // done once answered
  } else {
    ADD_FAILURE() << "no X connection to " << display;
  }
  xcb_disconnect(c);
}

// Parent: runs the tests of filter in a child process of this program on a desktop of the size.
inline void ExpectPassOnDesktop(int width, int height, const QString &filter) {
  desktop::Session s(width, height);
  ASSERT_TRUE(s.Ok());
  PaintRoot(s.Display());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(s.Display()));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("VX_DRAG_CHILD", "1");
  env.remove("XAUTHORITY");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
  ASSERT_TRUE(child.waitForStarted());
  // Each of the child's waits has the one deadline; the child as a whole a few of them.
  const bool ended = child.waitForFinished(3 * kMs);
  const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
  if (!ended) {
    child.kill();
    child.waitForFinished();
  }
  ASSERT_TRUE(ended) << out;
  EXPECT_EQ(child.exitCode(), 0) << out;
  EXPECT_NE(out.find("[  PASSED  ]"), std::string::npos) << out;
  EXPECT_EQ(out.find("[  FAILED  ]"), std::string::npos) << out;
}

// Runs a tool to its end while the window goes on handling its events; its output.
inline std::string Tool(const QString &program, const QStringList &args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted()) {
    ADD_FAILURE() << program.toStdString() << " did not start";
    return {};
  }
  if (!wintest::WaitUntil([&] { return p.state() == QProcess::NotRunning; }, kMs))
    ADD_FAILURE() << program.toStdString() << " did not end";
  return QString::fromLocal8Bit(p.readAll()).toStdString();
}

inline std::string Id(QWidget *w) { return std::to_string(w->windowHandle()->winId()); }

// The X window as the X server has it (xwininfo): its place on the screen and its size.
inline QRect XGeometry(QWidget *w) {
  const std::string info = Tool("xwininfo", {"-id", QString::fromStdString(Id(w))});
  auto value = [&](const char *name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? -100000 : std::atoi(info.c_str() + at + std::strlen(name));
  };
  return {value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"), value("Height:")};
}

// The frame's borders: left, right, top (with the title bar), bottom (with the grips).
inline std::array<int, 4> FrameExtents(QWidget *w) {
  const std::string p = Tool("xprop", {"-id", QString::fromStdString(Id(w)), "_NET_FRAME_EXTENTS"});
  std::array<int, 4> e{0, 0, 0, 0};
  const size_t at = p.find('=');
  if (at == std::string::npos) return e;
  std::sscanf(p.c_str() + at + 1, " %d, %d, %d, %d", &e[0], &e[1], &e[2], &e[3]);
  return e;
}

inline bool Maximised(QWidget *w) {
  const std::string p = Tool("xprop", {"-id", QString::fromStdString(Id(w)), "_NET_WM_STATE"});
  return p.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
         p.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}

// Whether a drag holds the pointer (the window manager's, or a press not yet released).
inline bool PointerHeld() {
  xcb_connection_t *c = xcb_connect(nullptr, nullptr);
  bool held = false;
  if (!xcb_connection_has_error(c)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_grab_pointer_reply_t *r = xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, root, XCB_EVENT_MASK_NO_EVENT, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                         XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    held = !r || r->status != XCB_GRAB_STATUS_SUCCESS;
    if (r && r->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    std::free(r);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  xcb_disconnect(c);
  return held;
}

inline void Xdo(const QStringList &args) { Tool("xdotool", args); }
inline QString N(int v) { return QString::number(v); }

// Where the pointer comes when sent to p: xdotool stops it at the screen's edge.
inline QPoint OnScreen(QPoint p) {
  const QRect s = QGuiApplication::primaryScreen()->geometry();
  return {std::clamp(p.x(), s.left(), s.right()), std::clamp(p.y(), s.top(), s.bottom())};
}

// The size a drag of the bottom-right corner by d gives, within the size limits the window
// gives the window manager.
inline QSize Resized(QWidget *w, QSize from, QPoint d) {
  const QSize least = w->windowHandle()->minimumSize(), most = w->windowHandle()->maximumSize();
  return {std::clamp(from.width() + d.x(), least.width(), most.width()),
          std::clamp(from.height() + d.y(), least.height(), most.height())};
}

// Whether another program could take the keyboard now (no program holds it).
inline bool KeyboardFree() { return desktop::KeyboardFreeOn(nullptr); }

// The press that starts a drag: the pointer to from, the key held (empty: none), the button
// pressed. Waits until the press holds the pointer and no program keeps the keyboard: the
// window manager starts a move or resize only if it can take the keyboard at the drag's first
// motion, and a program that kept it for the keys typed after a window went lets it go at the
// press, sooner than a person's hand moves on.
inline void Press(const QString &key, int button, QPoint from) {
  Xdo({"mousemove", N(from.x()), N(from.y())});
  if (!key.isEmpty()) Xdo({"keydown", key});
  Xdo({"mousedown", N(button)});
  if (!wintest::WaitUntil([] { return PointerHeld(); }, kMs)) ADD_FAILURE() << "the press took no hold";
  if (!wintest::WaitUntil([] { return KeyboardFree(); }, kMs)) ADD_FAILURE() << "the keyboard stays kept after the press";
}

// With the button held, the pointer from one screen point to another through a point halfway,
// as a person drags: then, until followed() (when given) shows that what was dragged has
// followed the pointer, on a pixel and back.
inline void MoveHeld(QPoint from, QPoint to, const std::function<bool()> &followed = {}) {
  const QPoint half = (from + to) / 2;
  Xdo({"mousemove", N(half.x()), N(half.y())});
  Xdo({"mousemove", N(to.x()), N(to.y())});
  // A busy window manager may read both moves at once, take them as the start of its drag and
  // wait for the next one: the hand holding the button moves on a pixel and back, as a person's
  // does, until what was dragged has followed.
  const QPoint aside = OnScreen(to + QPoint(1, 0)) != to ? to + QPoint(1, 0) : to - QPoint(1, 0);
  if (followed && !wintest::WaitUntil(
                      [&] {
                        if (followed()) return true;
                        Xdo({"mousemove", N(aside.x()), N(aside.y())});
                        Xdo({"mousemove", N(to.x()), N(to.y())});
                        return followed();
                      },
                      kMs))
    ADD_FAILURE() << "what was dragged did not follow the pointer";
}

// xdotool's arguments for, after afterMs, the first button pressed and the pointer moved by d
// a pixel at a time with no wait, as a fine mouse or a touchpad sends right after the press.
inline QStringList FineDrag(int afterMs, QPoint d) {
  QStringList args;
  if (afterMs > 0) args << "sleep" << QString::number(afterMs / 1000.0);
  args << "mousedown" << "1";
  for (QPoint left = d; !left.isNull();) {
    const QPoint step((left.x() > 0) - (left.x() < 0), (left.y() > 0) - (left.y() < 0));
    args << "mousemove_relative" << "--" << N(step.x()) << N(step.y());
    left -= step;
  }
  return args;
}

// The key typed through the X server, then, once it is let go and the X window has left the
// screen (as the X server has it: what a person sees), after afterMs the fine drag of FineDrag.
// Run apart from the program, which may be busy meanwhile. The drag waits for the key's
// release: a modifier still held (Alt of Alt+F4) would make it the window manager's move.
// Join() waits for the drag to be sent; false when the window never left the screen.
class KeyThenFineDragOnceGone {
 public:
  KeyThenFineDragOnceGone(const QString &key, WId window, int afterMs, QPoint d)
      : key_(key.toStdString()), args_(FineDrag(afterMs, d)), display_(qgetenv("DISPLAY").toStdString()) {
    thread_ = std::thread([this, window] { sent_ = Run(static_cast<xcb_window_t>(window)); });
  }
  ~KeyThenFineDragOnceGone() { Join(); }
  bool Join() {
    if (thread_.joinable()) thread_.join();
    return sent_;
  }

 private:
  static bool Xdotool(std::vector<std::string> words) {
    words.insert(words.begin(), "xdotool");
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  bool Run(xcb_window_t window) {
    if (!Xdotool({"key", key_})) return false;
    xcb_connection_t *c = xcb_connect(display_.c_str(), nullptr);
    bool gone = false;
    QElapsedTimer clock;
    clock.start();
    while (!xcb_connection_has_error(c) && !gone && clock.elapsed() < kMs) {
      xcb_get_window_attributes_reply_t *a =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
      gone = !a || a->map_state != XCB_MAP_STATE_VIEWABLE;
      free(a);
      if (!gone) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    xcb_disconnect(c);
    if (!gone) return false;
    std::vector<std::string> words;
    for (const QString &a : args_) words.push_back(a.toStdString());
    return Xdotool(words);
  }

  std::string key_;
  QStringList args_;
  std::string display_;
  std::thread thread_;
  bool sent_ = false;
};

// The button and the key (empty: none) let go; waits until the drag let the pointer go.
inline void LetGo(const QString &key, int button) {
  Xdo({"mouseup", N(button)});
  if (!key.isEmpty()) Xdo({"keyup", key});
  if (!wintest::WaitUntil([] { return !PointerHeld(); }, kMs)) ADD_FAILURE() << "the drag did not end";
}

// A drag with the button from one screen point to another, with the key held (empty: none):
// pressed, moved and let go as above.
inline void Drag(const QString &key, int button, QPoint from, QPoint to, const std::function<bool()> &followed = {}) {
  Press(key, button, from);
  MoveHeld(from, to, followed);
  LetGo(key, button);
}

// A window dragged by the window manager: the button is held until the window on the screen
// (its X geometry) stands at taken(d), d the way the pointer went. The release alone is no
// sign: the server lets the pointer go at once, while a busy window manager may not yet have
// taken the drag, and the next read of the geometry would find the window where it was.
inline void DragWindow(QWidget *w, const QString &key, int button, QPoint from, QPoint to,
                       const std::function<QRect(QPoint)> &taken) {
  from = OnScreen(from);
  to = OnScreen(to);
  const QRect want = taken(to - from);
  QRect at;
  Drag(key, button, from, to, [&] { return (at = XGeometry(w)) == want; });
  EXPECT_EQ(at, want) << "window at " << at.x() << "," << at.y() << " " << at.width() << " x " << at.height()
                      << ", the drag leads to " << want.x() << "," << want.y() << " " << want.width() << " x "
                      << want.height();
}

// The frame's bottom-right grip dragged by (dx, dy).
inline void DragGrip(QWidget *w, int dx, int dy) {
  const QRect g = XGeometry(w);
  const std::array<int, 4> e = FrameExtents(w);
  const QPoint grip(g.x() + g.width() + e[1] - 1, g.y() + g.height() + e[3] - 1);
  DragWindow(w, {}, 1, grip, grip + QPoint(dx, dy), [&](QPoint d) { return QRect(g.topLeft(), Resized(w, g.size(), d)); });
}

// Alt+right-drag from a point in the window's bottom-right quarter (the corner it resizes).
inline void AltRightDrag(QWidget *w, int dx, int dy) {
  const QRect g = XGeometry(w);
  const QPoint from(g.x() + g.width() * 7 / 8, g.y() + g.height() * 7 / 8);
  DragWindow(w, "alt", 3, from, from + QPoint(dx, dy), [&](QPoint d) { return QRect(g.topLeft(), Resized(w, g.size(), d)); });
}

// Alt+left-drag: moves the window by (dx, dy), grabbed near its bottom.
inline void AltMove(QWidget *w, int dx, int dy) {
  const QRect g = XGeometry(w);
  const QPoint from(g.x() + g.width() / 2, g.y() + g.height() - 10);
  DragWindow(w, "alt", 1, from, from + QPoint(dx, dy), [&](QPoint d) { return g.translated(d); });
}

// Taller than the screen: the window moved up until only its bottom shows, then its grip dragged
// to the bottom of the screen.
inline void DragTallerThanTheScreen(QWidget *w, int screenHeight) {
  const QRect g = XGeometry(w);
  AltMove(w, 0, -(g.y() + g.height() - 20));
  const QRect up = XGeometry(w);
  const std::array<int, 4> e = FrameExtents(w);
  DragGrip(w, 0, screenHeight - 1 - (up.y() + up.height() + e[3] - 1));
}

// A click on the maximise button of the title bar (the middle of the three at its right end).
inline void ClickMaximise(QWidget *w) {
  const QRect g = XGeometry(w);
  const std::array<int, 4> e = FrameExtents(w);
  const int right = g.x() + g.width() + e[1];  // one past the frame
  const QPoint at(right - (e[1] > 0 ? 27 : 26), g.y() - e[2] + e[2] / 2);
  Xdo({"mousemove", N(at.x()), N(at.y()), "click", "1"});
}

// Waits until the window has taken the size the X server gives it and keeps it; the widget's
// size then. False with the deadline.
inline bool WaitSizesAgree(QWidget *w) {
  QRect last;
  int same = 0;
  return wintest::WaitUntil(
      [&] {
        QApplication::processEvents();
        const QRect g = XGeometry(w);
        same = g == last && g.size() == w->size() ? same + 1 : 0;
        last = g;
        return same >= 2;
      },
      kMs);
}

// The window's pixels on the screen (of its part on the screen).
inline QImage Shot(QWidget *w) {
  const QRect g = XGeometry(w) & QGuiApplication::primaryScreen()->geometry();
  QTemporaryDir dir;
  const QString file = dir.path() + "/shot.png";
  Tool("import", {"-window", "root", "-crop",
                  QString("%1x%2+%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y()), "+repage", file});
  QImage img(file);
  return img.convertToFormat(QImage::Format_RGB32);
}

// The pixels in the marker colour: where the window left the screen unpainted. Empty when none.
inline QRect MarkerIn(const QImage &img) {
  QRect r;
  for (int y = 0; y < img.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xffffff) == (kMarker & 0xffffff)) r |= QRect(x, y, 1, 1);
  }
  return r;
}

// Waits until the window shows no marker pixel; the marker's bounds at the deadline.
inline QRect WaitPaintedWhole(QWidget *w) {
  QRect marker;
  wintest::WaitUntil(
      [&] {
        const QImage img = Shot(w);
        marker = img.isNull() ? QRect(0, 0, 1, 1) : MarkerIn(img);
        return marker.isEmpty();
      },
      kMs);
  return marker;
}

// Where the window's pixels on the screen differ from what it draws itself (its own rendering):
// a strip keeping what stood there before (a closed dialog, an older picture). Empty when none.
inline std::string ShownNotAsDrawn(QWidget *w) {
  const QRect g = XGeometry(w);
  const QRect on = g & QGuiApplication::primaryScreen()->geometry();
  const QImage shot = Shot(w);
  const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(on.translated(-g.topLeft()));
  if (shot.isNull() || shot.size() != own.size())
    return "screen " + std::to_string(shot.width()) + " x " + std::to_string(shot.height()) + ", drawn " +
           std::to_string(own.width()) + " x " + std::to_string(own.height());
  QRect r;
  for (int y = 0; y < own.height(); ++y) {
    const auto *a = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
    const auto *b = reinterpret_cast<const QRgb *>(own.constScanLine(y));
    for (int x = 0; x < own.width(); ++x)
      if ((a[x] & 0xffffff) != (b[x] & 0xffffff)) r |= QRect(x, y, 1, 1);
  }
  if (r.isEmpty()) return {};
  return "differs at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
         " x " + std::to_string(r.height()) + " of " + std::to_string(own.width()) + " x " +
         std::to_string(own.height());
}

// Waits until the window on the screen shows what it draws; the difference at the deadline.
inline std::string WaitShownAsDrawn(QWidget *w) {
  std::string diff;
  wintest::WaitUntil(
      [&] {
        QApplication::processEvents();
        diff = ShownNotAsDrawn(w);
        return diff.empty();
      },
      kMs);
  return diff;
}

// Every visible control of the window lies inside it.
inline void ExpectControlsInside(QWidget *w) {
  for (QWidget *c : w->findChildren<QWidget *>()) {
    if (!c->isVisible() || c->isWindow() || c->parentWidget() != w) continue;
    const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
    EXPECT_TRUE(w->rect().contains(r)) << c->objectName().toStdString() << " at " << r.x() << "," << r.y() << " "
                                       << r.width() << " x " << r.height() << " outside " << w->width() << " x "
                                       << w->height();
  }
}

// The checks of every row: the X window and the widget the same size, every pixel painted, the
// controls inside the window.
inline void ExpectWindowWhole(QWidget *w, const std::string &row) {
  SCOPED_TRACE(row);
  EXPECT_TRUE(WaitSizesAgree(w)) << "X window " << XGeometry(w).width() << " x " << XGeometry(w).height()
                                 << ", widget " << w->width() << " x " << w->height();
  const QRect marker = WaitPaintedWhole(w);
  EXPECT_TRUE(marker.isEmpty()) << "unpainted at " << marker.x() << "," << marker.y() << " " << marker.width() << " x "
                                << marker.height() << " of " << w->width() << " x " << w->height();
  ExpectControlsInside(w);
}

// The rows every window is dragged through, each checked by ExpectWindowWhole (and by check,
// when given, with the row's name): wider by the grip, narrower than its least width by
// Alt+right-drag, taller than the screen, in proportion, maximised by the button and back.
inline void WindowRows(QWidget *w, const std::function<void(const std::string &)> &check = {}) {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  auto row = [&](const std::string &name) {
    ExpectWindowWhole(w, name);
    if (check) check(name);
  };
  row("as it opened");
  // Room to grow: the window made smaller (its grip may lie past the screen's edge) and moved
  // to the top left.
  if (w->width() + 200 > screen.width() - 60 || w->height() + 200 > screen.height() - 60)
    AltRightDrag(w, std::min(0, screen.width() - 260 - w->width()), std::min(0, screen.height() - 260 - w->height()));
  const QRect at = XGeometry(w);
  const std::array<int, 4> e = FrameExtents(w);
  if (at.x() - e[0] != 40 || at.y() - e[2] != 40) AltMove(w, 40 - (at.x() - e[0]), 40 - (at.y() - e[2]));
  row("made smaller and moved");
  const QSize first = w->size();
  DragGrip(w, 200, 0);
  row("wider");
  EXPECT_EQ(w->width(), first.width() + 200);
  AltRightDrag(w, 300 - w->width(), 0);
  row("narrower than its least width");
  EXPECT_EQ(w->width(), std::max(300, w->minimumWidth()));
  DragTallerThanTheScreen(w, screen.height());
  row("taller than the screen");
  EXPECT_GT(w->height(), screen.height());
  DragGrip(w, 0, std::max(w->minimumHeight(), screen.height() / 2) - w->height());
  AltMove(w, 0, 60 - XGeometry(w).y());
  row("back on the screen");
  // In proportion, as far as the screen leaves room.
  const QSize before = w->size();
  const QRect on = XGeometry(w);
  const int d = std::max(0, std::min({100, screen.width() - 20 - (on.x() + on.width()),
                                      screen.height() - 40 - (on.y() + on.height())}));
  DragGrip(w, d, d);
  row("in proportion");
  EXPECT_EQ(w->size(), before + QSize(d, d));
  const QSize normal = w->size();
  ClickMaximise(w);
  ASSERT_TRUE(wintest::WaitUntil([&] { return Maximised(w); }, kMs)) << "not maximised";
  row("maximised");
  EXPECT_TRUE(Maximised(w)) << "no longer maximised";
  EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(XGeometry(w))) << "off the screen";
  EXPECT_EQ(w->width(), screen.width());
  ClickMaximise(w);
  ASSERT_TRUE(wintest::WaitUntil([&] { return !Maximised(w); }, kMs)) << "still maximised";
  row("back from maximised");
  EXPECT_EQ(w->size(), normal);
}

}  // namespace dragtest
