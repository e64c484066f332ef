// The map window on a real desktop (Xvfb with openbox, keys and clicks through the X server):
// the Options dialog opened by Alt+O and closed by Enter, Esc or Alt+F4 (the window manager's),
// then 0 to 100 ms later a click on View in the menu bar. The View menu opens, stays open and
// its item is chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>

#include "desktop/drag_on_desktop.h"
#include "map/win/MP_start.h"
#include "map/win/map_window_fixture.h"

namespace {
using namespace maptest;
using namespace dragtest;

// Counts the presses of the first button that reach the watched widgets.
class Presses : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) ++count;
    return false;
  }
};

class MapMenuRightAfterADialog : public MapWindowFixture {
 protected:
  void Rows() {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    TAllMap *w = Start(screen.width(), screen.height());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QMenuBar *bar = w->MenuBar();
    auto *view = w->findChild<QMenu *>(QStringLiteral("MnView"));
    ASSERT_NE(view, nullptr);
    int shown = 0;
    Presses presses;
    QObject::connect(view, &QMenu::aboutToShow, &presses, [&] { ++shown; });
    bar->installEventFilter(&presses);
    view->installEventFilter(&presses);
    bool in = true;
    for (const char *key : {"Return", "Escape", "alt+F4"})
      for (const int afterMs : {0, 30, 60, 100}) {
        SCOPED_TRACE(std::string(key) + ", " + std::to_string(afterMs) + " ms after");
        const QPoint at = bar->mapToGlobal(bar->actionGeometry(view->menuAction()).center());
        shown = presses.count = 0;
        // The pointer rests on the map: the hand moves it up onto View for the click.
        const QPoint rest = w->MapArea()->mapToGlobal(w->MapArea()->rect().center());
        Xdo({"mousemove", N(rest.x()), N(rest.y())});
        // Typed once the dialog has the keyboard; the window goes on meanwhile.
        QProcess typed;
        wintest::ModalAnswer answer("MapOptions", [&](QWidget *d) {
          EXPECT_TRUE(wintest::WaitUntil([&] { return d->isActiveWindow() && KeyboardFree(); }, kMs))
              << "the dialog never had the keyboard";
          QStringList args{"key", key};
          if (afterMs > 0) args << "sleep" << QString::number(afterMs / 1000.0);
          args << "mousemove" << N(at.x()) << N(at.y()) << "click" << "1";
          typed.start("xdotool", args);
        });
        Xdo({"key", "alt+o"});
        ASSERT_TRUE(answer.Answered()) << "no Options dialog";
        ASSERT_TRUE(wintest::WaitUntil([&] { return typed.state() == QProcess::NotRunning; }, kMs));
        ASSERT_TRUE(wintest::WaitUntil([&] { return presses.count > 0 && shown > 0; }, kMs))
            << "the click on View was not taken (" << presses.count << " presses, shown " << shown << " times)";
        EXPECT_TRUE(view->isVisible()) << "the View menu closed at the click that opened it";
        if (!view->isVisible()) continue;
        // The person chooses Zoom in (or out) in it.
        QAction *item = w->Action(in ? "MnReduce" : "MnEnlarge");
        const int32_t before = w->View().DX;
        const QPoint it = view->mapToGlobal(view->actionGeometry(item).center());
        Xdo({"mousemove", N(it.x()), N(it.y()), "click", "1"});
        EXPECT_TRUE(wintest::WaitUntil([&] { return !view->isVisible() && w->View().DX != before; }, kMs))
            << item->objectName().toStdString() << " was not chosen";
        in = !in;
      }
  }
};

TEST_F(MapMenuRightAfterADialog, OpensAndStaysOnA1600x1200Desktop) {
  if (!OnDesktop()) return ExpectPassOnDesktop(1600, 1200, "MapMenuRightAfterADialog.OpensAndStaysOnA1600x1200Desktop");
  Rows();
}

TEST_F(MapMenuRightAfterADialog, OpensAndStaysOnA1024x768Desktop) {
  if (!OnDesktop()) return ExpectPassOnDesktop(1024, 768, "MapMenuRightAfterADialog.OpensAndStaysOnA1024x768Desktop");
  Rows();
}

}  // namespace
