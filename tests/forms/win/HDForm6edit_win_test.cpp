// The layout editor's window under the offscreen platform: dragging with the mouse (the
// 5-pixel threshold, a drop on another tab), the arrow keys, the highlight and the
// property box beside the form, and Save writing the file.
#include "forms/HDForm6_testutil.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "forms/win/HDForm6.h"
#include "forms/win/form_shots.h"
#include "forms/win/HDForm6edit.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"

using namespace formwin;

namespace {

// Allows a difference of up to 11 in each colour channel and ignores alpha, so a green of 0x80
// (128) matches anything from 117 to 139.
bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
}

// Each test works on its own copy of the entry form in dir_, so Save can rewrite the file without
// touching the source that EntryForm() names.
class LayoutEditorWindow : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    // Read before InstallFormWindowHooks runs, so that TearDown puts back the value from before
    // this setup, whatever the installation sets.
    keepEditor_ = LayoutEditorWindowHook;
    Language = 1;
    FormSize = 3;
    LineHeight = 24;
    InstallFormWindowHooks();
    // Without an overwrite option copy_file fails if the target exists, so dir_ must not hold an
    // ENTRY.FRM yet.
    fs::copy_file(EntryForm(), dir_ / "ENTRY.FRM");
    area_->formFile = (dir_ / "ENTRY.FRM").string();
  }
  void TearDown() override {
    LayoutEditorWindowHook = keepEditor_;
    FormWindowTest::TearDown();
  }
  // Opens the editor on ENTRY and runs script while it is shown.
  int32_t WithEditor(std::function<void(TLayoutEdit &)> script) {
    bool ran = false;
    // The timer is queued first because EditFormLayout returns only when editing is over; the
    // timer fires from the event loop that runs meanwhile. The lambda holds references to ran and
    // script, which live in this frame.
    QTimer::singleShot(0, [&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *e = qobject_cast<TLayoutEdit *>(w); e && e->isVisible()) {
          ran = true;
          script(*e);
          // Ends the editing session when the script has left the window open, either because it
          // has no closing step or because a failed ASSERT_ returned early from it. Otherwise
          // EditFormLayout would go on waiting.
          if (e->isVisible()) e->BtAbClick();
          return;
        }
    });
    FormDef *form = nullptr;
    // The tests expect 0 after Save as well as after Cancel, so the result does not tell the two
    // apart; they look at the files for that.
    const int32_t r = EditFormLayout(area_, form, nullptr, "", false, true, false, "");
    // Fails the test if no visible editor was found, since the checks inside the script would then
    // have been skipped silently.
    EXPECT_TRUE(ran);
    return r;
  }
  // A QPlainTextEdit is a scroll area that takes its mouse events on the viewport, so events for a
  // text field go there. Positions passed with them are relative to the returned widget.
  static QWidget *MouseTarget(QWidget *w) {
    if (auto *m = qobject_cast<QPlainTextEdit *>(w)) return m->viewport();
    return w;
  }

  void (*keepEditor_)(LayoutEditor &) = nullptr;
};

TEST_F(LayoutEditorWindow, DraggingStartsAfterFivePixelsAndDropsWhereTheMouseIs) {
  ASSERT_EQ(WithEditor([](TLayoutEdit &w) {
              QWidget *name = w.ObjectControl(2);
              ASSERT_NE(name, nullptr);
              QWidget *m = MouseTarget(name);
              const QRect before = name->geometry();
              const QPoint p0(10, 8);
              // Four pixels: selected, not moved.
              QTest::mousePress(m, Qt::LeftButton, {}, p0);
              QTest::mouseMove(m, p0 + QPoint(4, 0));
              QTest::mouseRelease(m, Qt::LeftButton, {}, p0 + QPoint(4, 0));
              EXPECT_EQ(w.Editor().selected, 2);
              EXPECT_EQ(name->geometry(), before);
              // Forty pixels right and thirty down: the corner goes to the drop point.
              const QPoint drop = m->mapTo(name->parentWidget(), p0 + QPoint(40, 30));
              QTest::mousePress(m, Qt::LeftButton, {}, p0);
              // The first move passes the threshold and the second reaches the target. Both are
              // relative to the widget, as is drop, which was worked out before the press.
              QTest::mouseMove(m, p0 + QPoint(20, 10));
              QTest::mouseMove(m, p0 + QPoint(40, 30));
              QTest::mouseRelease(m, Qt::LeftButton, {}, p0 + QPoint(40, 30));
              // The corner lands on the mouse itself; the grip offset of (10, 8) is not taken off.
              // A viewport starting at (x, y) in the parent gives (x + 50, y + 38), not (x + 40, y
              // + 30).
              EXPECT_EQ(name->pos(), drop);
              // The control, the layout's rectangle and the property box must all show the same
              // left position after a drop.
              EXPECT_EQ(w.Editor().s.layout.Spec(2)->rect.left, drop.x());
              EXPECT_TRUE(w.BtSp->isEnabled());
              EXPECT_EQ(GetText(w.PropertyBox()->mePL), std::to_string(drop.x()));
              // Dropped on the second tab: the field moves to page 2.
              QTabBar *bar = w.PC->tabBar();
              const QPoint tab2 = bar->tabRect(1).center();
              // The tab bar is no ancestor of the field, so the point goes through the window,
              // which contains both. The result may lie outside the field's own area.
              const QPoint from = MouseTarget(name)->mapFrom(&w, bar->mapTo(&w, tab2));
              QTest::mousePress(MouseTarget(name), Qt::LeftButton, {}, QPoint(5, 5));
              QTest::mouseMove(MouseTarget(name), from);
              QTest::mouseRelease(MouseTarget(name), Qt::LeftButton, {}, from);
              // Page numbers start at 1 and tab indexes at 0, so tab 1 is page 2.
              EXPECT_EQ(w.Editor().s.form->Obj(2).Page, 2);
              EXPECT_EQ(name->parentWidget(), w.PC->widget(1));
              EXPECT_EQ(w.PC->currentIndex(), 1);
              w.BtSpClick();
            }),
            0);
  // The arrow key test expects no such file after a Cancel, so its presence here shows that Save
  // wrote.
  EXPECT_TRUE(fs::exists(dir_ / "ENTRY.~FRM1"));
  area_->formFile = (dir_ / "ENTRY.FRM").string();
  FormDef *f = nullptr;
  // Reads the form back from disk, so the page checked below is the one saved and not the editor's
  // state in memory.
  ASSERT_EQ(LoadFormDef(area_, f, nullptr, false, 3), 0);
  EXPECT_EQ(f->Obj(2).Page, 2);
  FreeFormDef(f);
}

TEST_F(LayoutEditorWindow, ArrowKeysMoveAndResizeTheSelectedControl) {
  ASSERT_EQ(WithEditor([](TLayoutEdit &w) {
              QWidget *name = w.ObjectControl(2);
              QTest::mouseClick(MouseTarget(name), Qt::LeftButton, {}, QPoint(5, 5));
              const QRect r = name->geometry();
              // An arrow key moves by 1 pixel, with Shift by 5; Ctrl changes the size instead,
              // with the same steps.
              QTest::keyClick(&w, Qt::Key_Right, Qt::ShiftModifier);
              EXPECT_EQ(name->x(), r.x() + 5);
              QTest::keyClick(&w, Qt::Key_Down);
              EXPECT_EQ(name->y(), r.y() + 1);
              QTest::keyClick(&w, Qt::Key_Right, Qt::ControlModifier);
              EXPECT_EQ(name->width(), r.width() + 1);
              QTest::keyClick(&w, Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier);
              // A step that would leave a height of 7 or less is refused, not shortened: 13
              // becomes 8, but 12 stays 12.
              EXPECT_EQ(name->height(), r.height() - 5 > 7 ? r.height() - 5 : r.height());
              EXPECT_EQ(GetText(w.PropertyBox()->mePL), std::to_string(r.x() + 5));
              QTest::keyClick(&w, Qt::Key_Escape);  // cancels without asking
              EXPECT_FALSE(w.isVisible());
            }),
            0);
  EXPECT_FALSE(fs::exists(dir_ / "ENTRY.~FRM1"));
}

TEST_F(LayoutEditorWindow, HighlightAndPropertyBoxBesideTheForm) {
  ASSERT_EQ(WithEditor([](TLayoutEdit &w) {
              QWidget *name = w.ObjectControl(2);
              QTest::mouseClick(MouseTarget(name), Qt::LeftButton, {}, QPoint(5, 5));
              TEdFormHelp *box = w.PropertyBox();
              ASSERT_NE(box, nullptr);
              // Lets pending show and move events run before the box's visibility and place are
              // read.
              QApplication::processEvents();
              EXPECT_TRUE(box->isVisible());
              // The box stands 2 pixels to the right of the editor: an editor at x 100 and 800
              // wide puts it at 902.
              EXPECT_EQ(box->x(), w.x() + w.width() + 2);
              EXPECT_EQ(box->y(), w.y());
              // A text field: position and font, no captions.
              EXPECT_TRUE(box->mePL->isEnabled());
              EXPECT_TRUE(box->meFS->isEnabled());
              EXPECT_FALSE(box->Edit1->isEnabled());
              EXPECT_TRUE(box->BtDel->isEnabled());
              EXPECT_NE(GetText(box->Label1).find("\"NAME\""), std::string::npos);
              // Taken while the field is still selected; the pixel check below needs the highlight
              // in this picture.
              const QImage shot = w.grab().toImage();
              EXPECT_TRUE(shot.save(FormShots() + "/layout-editor-selected.png"));
              EXPECT_TRUE(box->grab().toImage().save(FormShots() + "/layout-editor-property-box.png"));
              // Mapped to window coordinates because the shot shows the whole editor, not just the
              // field.
              const QPoint inside = name->mapTo(&w, QPoint(name->width() - 4, name->height() / 2));
              EXPECT_TRUE(Near(shot.pixelColor(inside), QColor(0x00, 0x80, 0xFF)))
                  << shot.pixelColor(inside).name().toStdString();
              // A label: captions open, and its text in the highlight colour.
              QTest::mouseClick(w.ObjectControl(1), Qt::LeftButton, {}, QPoint(2, 2));
              EXPECT_TRUE(box->Edit1->isEnabled());
              EXPECT_EQ(GetText(box->Edit2), "Name");
              // A label shows the highlight in its text colour, a field in its background (Base).
              // The palette is compared exactly, as no drawing is involved.
              EXPECT_EQ(w.ObjectControl(1)->palette().color(QPalette::WindowText), QColor(0x00, 0x80, 0xFF));
              // The old selection has its look back.
              EXPECT_FALSE(Near(w.ObjectControl(2)->palette().color(QPalette::Base), QColor(0x00, 0x80, 0xFF)));
              // A page (its tab): no position, size or deletion.
              QTabBar *bar = w.PC->tabBar();
              QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
              EXPECT_FALSE(box->mePL->isEnabled());
              EXPECT_FALSE(box->mePage->isEnabled());
              EXPECT_FALSE(box->BtDel->isEnabled());
              EXPECT_FALSE(box->meFS->isEnabled());
              EXPECT_TRUE(box->Edit1->isEnabled());
              EXPECT_TRUE(box->grab().toImage().save(FormShots() + "/layout-editor-property-box-page.png"));
            }),
            0);
}

TEST_F(LayoutEditorWindow, ThePropertyBoxAppliesAndDeletes) {
  ASSERT_EQ(WithEditor([](TLayoutEdit &w) {
              QWidget *name = w.ObjectControl(2);
              QTest::mouseClick(MouseTarget(name), Qt::LeftButton, {}, QPoint(5, 5));
              TEdFormHelp *box = w.PropertyBox();
              box->mePage->setText("0");
              EXPECT_EQ(GetText(box->mePage), "1");  // a page 0 shows as 1
              box->meFS->setText("14");
              box->mePL->setText("200");
              box->BtOKClick();
              EXPECT_EQ(name->x(), 200);
              EXPECT_EQ(name->font().pointSize(), 14);
              // Deletion acts on the selected object, so object 3 is clicked first; object 2 keeps
              // the values just applied.
              QTest::mouseClick(w.ObjectControl(3), Qt::LeftButton, {}, QPoint(2, 2));
              box->BtDelClick();
              // The deleted control still exists in the window, but disabled; the saved file is
              // where the object is gone.
              EXPECT_FALSE(w.ObjectControl(3)->isEnabled());
              w.BtSpClick();
            }),
            0);
  const auto bytes = tabletest::ReadBytes(dir_ / "ENTRY.FRM");
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find("Menge"), std::string::npos);
  // The 200 is the left position entered in the property box, so this shows that the applied value
  // reached the file.
  EXPECT_NE(text.find("POSOBJ\t1024,200,"), std::string::npos) << text;
}

}  // namespace
