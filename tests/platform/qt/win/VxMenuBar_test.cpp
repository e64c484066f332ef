// A window whose own keys move what it shows (arrows, Space), as the map's does, with a menu
// bar: while the person is in the bar (a menu of it open, the bar in keyboard mode after a tap
// of Alt, an item with no menu lit by the arrows), the keys are the bar's and never the
// window's. A click elsewhere, Esc or a chosen item gives the window its keys again; an Alt held
// while the window was moved (the window manager's Alt+drag) was no tap of Alt.
#include "platform/qt/VxMenuBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <string>
#include <vector>

#include "platform/qt/VxForm.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"

namespace {
using wintest::DriveWindow;
using wintest::WaitUntil;

class TMoving : public TForm {
 public:
  TMoving() : TForm(nullptr, "TMoving") {
    SetKeyPreview(true);
    resize(480, 320);
    bar = new TMenuBar(this);
    Menu("&File", "File", {"Open", "Exit"});
    Menu("&Edit", "Edit", {"Copy", "Paste"});
    Menu("&View", "View", {"Zoom in", "Zoom out"});
    Item(bar->addAction(QStringLiteral("&Options")), "Options");
    Item(bar->addAction(QStringLiteral("Info")), "Info");
    bar->setGeometry(0, 0, width(), bar->sizeHint().height());
    area = new QWidget(this);
    area->setObjectName(QStringLiteral("Area"));
    area->setFocusPolicy(Qt::StrongFocus);
    area->setGeometry(0, 60, width(), 200);
    SetActiveControl(area);
  }
  TMenuBar *bar;
  QWidget *area;
  std::vector<int> moves;  // keys the window took as its own
  std::vector<std::string> chosen;

 protected:
  bool FormKey(QKeyEvent *e) override {
    switch (e->key()) {
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Space:
        if (e->modifiers() != Qt::NoModifier) return false;
        moves.push_back(e->key());
        return true;
      default:
        return false;
    }
  }

 private:
  void Item(QAction *a, const char *name) {
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, name] { chosen.push_back(name); });
  }
  void Menu(const char *title, const char *name, std::initializer_list<const char *> items) {
    QMenu *m = bar->addMenu(QString::fromLatin1(title));
    m->setObjectName(QString::fromLatin1(name));
    for (const char *i : items) Item(m->addAction(QString::fromLatin1(i)), i);
  }
};

// What a step of a row does: a key, a tap of Alt, Alt held while the window moves, a click on
// the window's own control, a click on the View menu in the bar.
enum class Do { Key, AltTap, AltDrag, ClickArea, ClickView };
struct Step {
  Do what;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
};
Step K(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { return {Do::Key, key, mods}; }
const Step kAltTap{Do::AltTap};
const Step kAltDrag{Do::AltDrag};
const Step kClickArea{Do::ClickArea};
const Step kClickView{Do::ClickView};

// The window the keys go to, as the window system sends them: an open menu, else the window.
QWindow *KeyWindow(TMoving &w) {
  if (QWidget *popup = QApplication::activePopupWidget()) return popup->windowHandle();
  return w.windowHandle();
}

void Take(TMoving &w, const Step &s) {
  switch (s.what) {
    case Do::Key:
      QTest::keyClick(KeyWindow(w), s.key, s.mods);
      break;
    case Do::AltTap:
      // As X gives them: the modifiers down before each key (Qt adds or takes away Alt itself).
      qt_handleKeyEvent(KeyWindow(w), QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, QString());
      qt_handleKeyEvent(KeyWindow(w), QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, QString());
      break;
    case Do::AltDrag:
      // The press of Alt reaches the window; the window manager takes the drag and moves the
      // window; the release of Alt reaches the window.
      qt_handleKeyEvent(KeyWindow(w), QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, QString());
      for (int i = 1; i <= 3; ++i) {
        w.move(w.pos() + QPoint(10, 5));
        QApplication::processEvents();
      }
      qt_handleKeyEvent(KeyWindow(w), QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, QString());
      break;
    case Do::ClickArea:
      EXPECT_TRUE(DriveWindow::Click(w.area));
      break;
    case Do::ClickView: {
      QAction *view = w.bar->findChild<QMenu *>(QStringLiteral("View"))->menuAction();
      EXPECT_TRUE(DriveWindow::Click(w.bar, Qt::LeftButton, {}, w.bar->actionGeometry(view).center()));
      break;
    }
  }
  QApplication::processEvents();
}

std::string Lit(TMoving &w) {
  QAction *a = w.bar->activeAction();
  if (!a) return {};
  return (a->menu() ? a->menu()->objectName() : a->objectName()).toStdString();
}
// Whether the item lit in the bar is shown so: most of it in the highlight colour.
bool ShownLit(TMoving &w) {
  QAction *a = w.bar->activeAction();
  if (!a) return false;
  const QImage shown = w.bar->grab().toImage().scaled(w.bar->size());
  const QRect r = w.bar->actionGeometry(a).intersected(shown.rect());
  const QRgb lit = w.bar->palette().color(QPalette::Highlight).rgb();
  int inLit = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) inLit += (shown.pixel(x, y) & 0xffffff) == (lit & 0xffffff);
  return inLit * 2 > r.width() * r.height();
}

std::string Open(TMoving &w) {
  QWidget *popup = QApplication::activePopupWidget();
  return popup ? popup->objectName().toStdString() : std::string();
}

struct Row {
  const char *name;
  std::vector<Step> steps;
  const char *lit;     // the item lit in the bar afterwards ("" none)
  const char *open;    // the menu open afterwards ("" none)
  const char *chosen;  // the item chosen ("" none)
};

// From the three places a person is in the bar: a menu open (Alt+E), the bar in keyboard mode
// (a tap of Alt), an item with no menu lit by the arrows (Alt+V, Right: Options).
const Step kAltE = K(Qt::Key_E, Qt::AltModifier), kAltV = K(Qt::Key_V, Qt::AltModifier), kAltF = K(Qt::Key_F, Qt::AltModifier);
const Row kRows[] = {
    {"menu open, Left", {kAltE, K(Qt::Key_Left)}, "File", "File", ""},
    {"menu open, Right", {kAltE, K(Qt::Key_Right)}, "View", "View", ""},
    {"menu open, Down", {kAltE, K(Qt::Key_Down)}, "Edit", "Edit", ""},
    {"menu open, Up", {kAltE, K(Qt::Key_Up)}, "Edit", "Edit", ""},
    {"menu open, Enter", {kAltE, K(Qt::Key_Return)}, "", "", "Copy"},
    {"menu open, Esc", {kAltE, K(Qt::Key_Escape)}, "Edit", "", ""},
    {"a tap of Alt", {kAltTap}, "File", "", ""},
    {"bar in keyboard mode, Left", {kAltTap, K(Qt::Key_Left)}, "Info", "", ""},
    {"bar in keyboard mode, Right", {kAltTap, K(Qt::Key_Right)}, "Edit", "", ""},
    {"bar in keyboard mode, Down", {kAltTap, K(Qt::Key_Down)}, "File", "File", ""},
    {"bar in keyboard mode, Space", {kAltTap, K(Qt::Key_Space)}, "File", "File", ""},
    {"bar in keyboard mode, Esc", {kAltTap, K(Qt::Key_Escape)}, "", "", ""},
    {"item with no menu lit, Left", {kAltV, K(Qt::Key_Right), K(Qt::Key_Left)}, "View", "View", ""},
    {"item with no menu lit, Right", {kAltV, K(Qt::Key_Right), K(Qt::Key_Right)}, "Info", "", ""},
    {"item with no menu lit, Down", {kAltV, K(Qt::Key_Right), K(Qt::Key_Down)}, "Options", "", ""},
    {"item with no menu lit, Up", {kAltV, K(Qt::Key_Right), K(Qt::Key_Up)}, "Options", "", ""},
    {"item with no menu lit, Enter", {kAltV, K(Qt::Key_Right), K(Qt::Key_Return)}, "", "", "Options"},
    {"item with no menu lit, Esc", {kAltV, K(Qt::Key_Right), K(Qt::Key_Escape)}, "", "", ""},
    {"Alt+F, Left, Left", {kAltF, K(Qt::Key_Left), K(Qt::Key_Left)}, "Options", "", ""},
    {"Alt+F, Left three times", {kAltF, K(Qt::Key_Left), K(Qt::Key_Left), K(Qt::Key_Left)}, "View", "View", ""},
    {"item with no menu lit, a click elsewhere", {kAltV, K(Qt::Key_Right), kClickArea}, "", "", ""},
    // A menu opened by a click: the arrows that light an item with no menu leave the keyboard
    // with the window's control, the item stays lit and the keys are still the bar's.
    {"menu opened by a click, Right", {kClickView, K(Qt::Key_Right)}, "Options", "", ""},
    {"menu opened by a click, Right, Left", {kClickView, K(Qt::Key_Right), K(Qt::Key_Left)}, "View", "View", ""},
    {"menu opened by a click, Right, Right", {kClickView, K(Qt::Key_Right), K(Qt::Key_Right)}, "Info", "", ""},
    {"menu opened by a click, Right, Down", {kClickView, K(Qt::Key_Right), K(Qt::Key_Down)}, "Options", "", ""},
    {"menu opened by a click, Right, Space", {kClickView, K(Qt::Key_Right), K(Qt::Key_Space)}, "", "", "Options"},
    {"menu opened by a click, Right, Enter", {kClickView, K(Qt::Key_Right), K(Qt::Key_Return)}, "", "", "Options"},
    {"menu opened by a click, Right, Esc", {kClickView, K(Qt::Key_Right), K(Qt::Key_Escape)}, "", "", ""},
    {"menu opened by a click, Right, a click elsewhere", {kClickView, K(Qt::Key_Right), kClickArea}, "", "", ""},
    {"bar in keyboard mode, a click elsewhere", {kAltTap, kClickArea}, "", "", ""},
    {"Alt held while the window moved", {kAltDrag}, "", "", ""},
};

TEST(MenuBar, ArrowsStayInTheBarWhileThePersonIsInIt) {
  wintest::DesktopWindowEvents desktop;
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.name);
    TMoving w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return w.isActiveWindow() && w.area->hasFocus(); }));
    for (const Step &s : r.steps) Take(w, s);
    EXPECT_EQ(Lit(w), r.lit);
    EXPECT_EQ(Open(w), r.open);
    // The item that has the keys is shown lit, also with no menu open (a tap of Alt).
    if (*r.lit) {
      EXPECT_TRUE(ShownLit(w)) << r.lit << " has the keys but is not shown lit";
    }
    EXPECT_EQ(w.chosen, r.chosen[0] ? std::vector<std::string>{r.chosen} : std::vector<std::string>{});
    EXPECT_EQ(w.moves, std::vector<int>{}) << "the window took a key the person typed in the menu bar";
    // Out of the bar, the window has its keys again.
    if (!*r.lit && !*r.open) {
      Take(w, K(Qt::Key_Left));
      Take(w, K(Qt::Key_Space));
      EXPECT_EQ(w.moves, (std::vector<int>{Qt::Key_Left, Qt::Key_Space})) << "the window's keys did not come back";
      EXPECT_EQ(Lit(w), "");
    }
    while (QWidget *popup = QApplication::activePopupWidget()) popup->close();
  }
}

}  // namespace
